#pragma once
// A script of the end-to-end tests: each frame it asks the input for the
// keys that went down (by name and by code) and the mouse buttons 1 and 2
// that went down or up, and prints one line for each, with the number of
// the frame (its own Update count, from 1).
#include "core/objects/Component.h"

namespace SampleScripts
{
class KeyProbe : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(KeyProbe)
public:
    void Update();

private:
    int32_t frame = 0;
};
} // namespace SampleScripts
