#pragma once
// Shared pieces of the camera suite: a renderer of a test type whose local
// box the tests set, counting its visibility notifications, and a fixture
// that builds game objects with cameras and renderers and destroys them.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/Camera.h"
#include "engine/camera/gui/GUILayer.h"
#include "engine/meshes/renderers/Renderer.h"
#include "engine/objects/GameObject.h"

namespace cameratest
{
// The renderer type the suite registers with the update manager.
constexpr uint32_t kTestRendererType = 2;

class TestRenderer : public Renderer
{
    ORVEX_DECLARE_OBJECT_CLASS(TestRenderer, Renderer)
public:
    TestRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kTestRendererType, label, mode) {}
    void SendBecameVisible() override
    {
        ++becameVisible;
        if (visibleOrder)
            visibleOrder->push_back(this);
        Renderer::SendBecameVisible();
    }
    void SendBecameInvisible() override
    {
        ++becameInvisible;
        Renderer::SendBecameInvisible();
    }
    void SetLocalBounds(const AABB& box)
    {
        GetWritableTransformInfo().localAABB = box;
        SetTransformDirty();
    }
    int becameVisible = 0;
    int becameInvisible = 0;
    // When set, every renderer told it became visible is appended, in the order told.
    static inline std::vector<TestRenderer*>* visibleOrder = nullptr;
    static void Register();
};

// A GUI element of a fixed screen rectangle that records its draws.
class TestGUIElement : public GUIElement
{
    ORVEX_DECLARE_OBJECT_CLASS(TestGUIElement, GUIElement)
public:
    using GUIElement::GUIElement;
    void RenderGUIElement(const Rectf& cameraRect, ShaderPassContext&) override
    {
        if (drawn)
            drawn->push_back(this);
        lastCameraRect = cameraRect;
        srgbWhileDrawn = GetGfxDevice().GetSRGBWrite();
    }
    Rectf GetScreenRect(const Camera&) override { return rect; }
    Rectf rect;
    Rectf lastCameraRect;
    bool srgbWhileDrawn = true;
    // When set, every element drawn is appended, in drawing order.
    static inline std::vector<TestGUIElement*>* drawn = nullptr;
    static void Register();
};

// Clears the device was asked for: colour and the viewport in force.
struct RecordedClear
{
    uint32_t flags;
    float color[4];
    int32_t viewport[4];
    bool scissor;
};
std::vector<RecordedClear>& RecordedClears();
// The renderer id the suite's device reports (a device of another kind).
void SetRecordingDeviceRenderer(int renderer);

// Called from every camera's "OnPreRender" while set (the camera as argument).
extern void (*g_OnPreRender)(Camera& camera);
// The same for "OnPreCull".
extern void (*g_OnPreCull)(Camera& camera);

// Screen size the camera module sees in this suite.
constexpr int32_t kScreenWidth = 1024;
constexpr int32_t kScreenHeight = 768;

class SceneFixture : public ::testing::Test
{
protected:
    void TearDown() override;
    GameObject* MakeObject(const char* name, const Vector3f& position, int layer = 0);
    Camera* AddCamera(GameObject& go);
    TestRenderer* AddRenderer(GameObject& go, const AABB& localBounds);
    // An orthographic camera at (0, 0, -10) looking along +Z (a camera looks
    // along its transform's forward axis), size 5, far 100.
    Camera* MakeOrthographicCamera(const char* name, float depth = 0.0f);

    std::vector<GameObject*> m_Objects;
};
} // namespace cameratest
