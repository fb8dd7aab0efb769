#pragma once
// A script of the lit scene: at its stored update it loads the stored scene
// beside the ones already open and prints the update it did so in.
#include "core/objects/Component.h"

namespace SampleScripts
{
class SceneLoadCue : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(SceneLoadCue)
public:
    Ref<System::String> scene; // stored with the scene
    int32_t atUpdate;          // stored with the scene
    int32_t updates;

    void Update();
};
} // namespace SampleScripts
