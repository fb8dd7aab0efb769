#pragma once
// A script of the end-to-end tests: on each frame a touch begins, it casts
// the main camera's ray through the touch point into the 2D world and prints
// the name of the collider's game object it hits first ("nothing" when none).
// The camera is the one it is given, else the main camera.
#include "core/objects/Component.h"
#include "graphics/Camera.h"

namespace SampleScripts
{
class TouchProbe : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(TouchProbe)
public:
    // Stored with the scene.
    Ref<OrvexEngine::Camera> view;

    void Update();
};
} // namespace SampleScripts
