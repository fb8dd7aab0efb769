#pragma once
// A script of the animation show's scene: at its stored update it sets a
// trigger of its game object's animator and prints the update it did so in.
#include "core/objects/Component.h"
#include "zaltro/string.h"

namespace SampleScripts
{
class AnimatorCue : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(AnimatorCue)
public:
    Ref<System::String> trigger; // stored with the scene
    int32_t atUpdate;            // stored with the scene
    int32_t updates;

    void Update();
};
} // namespace SampleScripts
