#pragma once
// A script of the lit scene: at its stored update it gives its game object's
// light the stored colour and prints the update it did so in.
#include "core/objects/Component.h"

namespace SampleScripts
{
class LightColorCue : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(LightColorCue)
public:
    float red, green, blue; // stored with the scene
    int32_t atUpdate;       // stored with the scene
    int32_t updates;

    void Update();
};
} // namespace SampleScripts
