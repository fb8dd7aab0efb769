#pragma once
// A script of the end-to-end tests that moves its object along x by a
// stored step every update, so that a world-space particle system on it
// leaves its particles behind.
#include "core/objects/Component.h"

namespace SampleScripts
{
class EffectMover : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(EffectMover)
public:
    float step; // stored with the scene

    void Update();
};
} // namespace SampleScripts
