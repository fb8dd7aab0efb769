#pragma once
// A script of the end-to-end tests that changes what the cameras show while
// the player runs: on its chosen frame it moves its camera (the main camera
// when none is set), tints its
// own renderer's material and rebuilds a mesh asset as a triangle, then logs
// that it did.
#include "core/math/Color.h"
#include "core/math/Vector.h"
#include "core/objects/Component.h"
#include "graphics/Camera.h"
#include "graphics/Mesh.h"

namespace SampleScripts
{
class SceneChanger : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(SceneChanger)
public:
    // Stored with the scene.
    int32_t changeAtFrame;
    Ref<OrvexEngine::Camera> view;
    OrvexEngine::Vector3 cameraPosition;
    OrvexEngine::Color color;
    Ref<OrvexEngine::Mesh> mesh;
    int32_t frames;

    void Update();

private:
    void Change();
};
} // namespace SampleScripts
