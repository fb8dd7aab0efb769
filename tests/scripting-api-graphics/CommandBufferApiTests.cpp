// Scripts record command buffers and hand them to camera events: what they
// record is what the camera replays (a global value, plug-in calls in
// order), the camera holds the buffer until it is removed, a released buffer
// refuses every later call, and bad arguments raise.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "System/Exception.h"
#include "engine/camera/Camera.h"
#include "engine/camera/commandbuffers/RenderingCommandBuffer.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/shaders/ShaderPassContext.h"
#include "graphics/Camera.h"
#include "graphics/CommandBuffer.h"
#include "graphics/Material.h"
#include "tests/scripting-api-graphics/GraphicsApiSupport.h"
#include "zaltro/exception.h"

namespace
{
using graphicsapitest::Wrap;
using OrvexEngine::Rendering::CommandBuffer;

// Runs fn and turns its outcome into one comparable string: the short class name of the managed
// exception, a colon and its message, or "nothing raised" when fn returns normally. A call that
// wrongly succeeds therefore fails the comparison with readable text. Only ManagedException is
// caught; other C++ exceptions pass through to the test framework.
template <class F> std::string Raised(F fn)
{
    try
    {
        fn();
    }
    catch (const zaltro::ManagedException& e)
    {
        auto* ex = e.As<System::Exception>().get();
        return ex->klass->name + ": " + ex->get_Message()->ToUtf8();
    }
    return "nothing raised";
}

// Kept at file scope because the plug-in callback is a plain function pointer and can carry no
// fixture with it. SetUp empties it, so one test never sees the calls of another.
std::vector<std::pair<int32_t, void*>> s_Calls;
void RecordCall(int32_t eventId, void* data)
{
    s_Calls.emplace_back(eventId, data);
}

// Gives each test a camera in m_Camera and a registered callback id in m_Callback. A graphics
// device that already exists is shared and left alone; otherwise one is made here and taken down
// again.
class CommandBufferApi : public testing::Test
{
protected:
    void SetUp() override
    {
        // The replay needs a device: the plain one does, made by the factory.
        if (!IsGfxDeviceCreated())
        {
            m_SavedHooks = GetGfxDeviceShellHooks();
            // The change is made on a copy, so the other hooks keep their current values and
            // m_SavedHooks stays intact for TearDown.
            GfxDeviceShellHooks hooks = m_SavedHooks;
            hooks.selectedRenderingAPI = [] { return 1; };
            SetGfxDeviceShellHooks(hooks);
            // The plain device, direct (no client over it).
            SetGfxDeviceFactory([]() -> GfxDevice* { return NewWithLabel(GfxDevice, kMemGfxDevice); });
            SetGfxThreadingMode(0);
            ASSERT_TRUE(CreateGfxDevice());
            // Set only after creation has succeeded, since TearDown uses it to decide whether
            // there is a device of its own to destroy.
            m_MadeDevice = true;
        }
        GameObject* go = CreateGameObject("Eye", "Transform", "Camera", nullptr);
        m_Objects.push_back(go);
        m_Camera = go->QueryComponent<Camera>();
        s_Calls.clear();
        m_Callback = RegisterRenderingPluginCallback(&RecordCall);
    }
    void TearDown() override
    {
        UnregisterRenderingPluginCallback(m_Callback);
        // Objects go in reverse order of creation, and before the device, which must still exist
        // while they are torn down.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectWithChecks(*it);
        if (m_MadeDevice)
        {
            // The device goes first; only then are the factory and the hooks it was created under
            // put back.
            DestroyGfxDevice();
            SetGfxDeviceFactory(nullptr);
            SetGfxDeviceShellHooks(m_SavedHooks);
        }
    }
    GfxDeviceShellHooks m_SavedHooks;
    std::vector<GameObject*> m_Objects;
    Camera* m_Camera = nullptr;
    // Id returned by the registration; scripts pass this number, not a function pointer, to the
    // plug-in event calls.
    int32_t m_Callback = 0;
    bool m_MadeDevice = false;
};

// Records through the script API, replays through the native event list, and then checks that the
// camera's hold on the buffer outlasts the script's release.
TEST_F(CommandBufferApi, AScriptsBufferReplaysAtItsCameraEventInOrder)
{
    Ref<CommandBuffer> buffer = zaltro::New<CommandBuffer>();
    buffer->set_name(System::String::FromUtf8("scripted"));
    EXPECT_EQ(buffer->get_name()->ToUtf8(), "scripted");
    EXPECT_EQ(buffer->get_sizeInBytes(), 0);
    const int32_t value = FastPropertyName("_ScriptedValue").index;
    // Only its address matters: it is the data pointer expected back in the callback. It has to
    // outlive both replays below.
    int token = 0;
    buffer->IssuePluginEvent(m_Callback, 5);
    // Placed between the two plug-in events, so the replay has to carry on past a command of
    // another kind to reach event 6.
    buffer->SetGlobalFloat(value, 3.0f);
    buffer->IssuePluginEventAndData(m_Callback, 6, reinterpret_cast<intptr_t>(&token));
    EXPECT_GT(buffer->get_sizeInBytes(), 0);
    Ref<OrvexEngine::Camera> camera = Wrap<OrvexEngine::Camera>(m_Camera);
    camera->AddCommandBuffer(10, buffer);
    EXPECT_EQ(camera->get_commandBufferCount(), 1);

    // The camera's event replays what the script recorded.
    RenderEventCommandBuffers& events = GetCameraCommandBuffers(*m_Camera);
    ShaderPassContext context;
    // Runs the event directly instead of rendering a frame. The mask has all bits set, so it
    // excludes nothing, and the global value lands in this context's property sheet.
    events.Execute(10, 0xFFFFFFFFu, context, nullptr);
    ASSERT_EQ(s_Calls.size(), 2u);
    // The event issued without data reaches the callback with a null pointer; the one issued with
    // data brings back the token's address.
    EXPECT_EQ(s_Calls[0], std::make_pair(5, static_cast<void*>(nullptr)));
    EXPECT_EQ(s_Calls[1], std::make_pair(6, static_cast<void*>(&token)));
    FastPropertyName name;
    name.index = value;
    EXPECT_EQ(context.properties.GetFloatAt(context.properties.FindPropertyIndex(name, ShaderPropertySheet::kFloat)),
              3.0f);

    // Released by the script, the buffer stays with the camera until removed.
    buffer->Release();
    EXPECT_EQ(Raised([&] { buffer->Clear(); }), "NullReferenceException: GetRef");
    EXPECT_EQ(Raised([&] { camera->AddCommandBuffer(11, buffer); }), "NullReferenceException: GetRef");
    // Without this the second replay would bring the total to 4, and the count of 2 below could
    // not show that exactly two new calls arrived.
    s_Calls.clear();
    events.Execute(10, 0xFFFFFFFFu, context, nullptr);
    EXPECT_EQ(s_Calls.size(), 2u);
    camera->RemoveCommandBuffers(10);
    EXPECT_EQ(camera->get_commandBufferCount(), 0);
}

// Each case breaks one argument, and the test then checks that the refused calls left neither a
// recorded command nor an attached buffer behind.
TEST_F(CommandBufferApi, BadArgumentsRaise)
{
    Ref<CommandBuffer> buffer = zaltro::New<CommandBuffer>();
    Ref<OrvexEngine::Camera> camera = Wrap<OrvexEngine::Camera>(m_Camera);
    const OrvexEngine::Matrix4x4 identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    struct Case
    {
        const char* what;
        // Deferred so that the call runs inside Raised. The lambdas capture by reference, so the
        // buffer, camera and matrix must stay alive until the loop is done.
        std::function<void()> call;
        const char* raised;
    } cases[] = {
        {"a mesh draw without a mesh", [&] { buffer->DrawMesh(nullptr, identity, nullptr); },
         "ArgumentNullException: Value cannot be null.\nParameter name: mesh"},
        {"a renderer draw without a renderer", [&] { buffer->DrawRenderer(nullptr, nullptr); },
         "ArgumentNullException: Value cannot be null.\nParameter name: renderer"},
        {"a procedural draw without a material", [&] { buffer->DrawProcedural(identity, nullptr, 0, 0, 3); },
         "ArgumentNullException: Value cannot be null.\nParameter name: material"},
        {"a copy without a source", [&] { buffer->CopyTexture(nullptr, nullptr); },
         "ArgumentNullException: Value cannot be null.\nParameter name: src"},
        {"a random-write target without a texture",
         [&] { buffer->SetRandomWriteTarget(1, Ref<OrvexEngine::RenderTexture>()); },
         "ArgumentNullException: Value cannot be null.\nParameter name: rt"},
        {"a callback never registered", [&] { buffer->IssuePluginEvent(m_Callback + 1, 1); },
         "ArgumentException: Invalid plug-in callback: no rendering plug-in callback is registered under that id"},
        {"no callback at all", [&] { buffer->IssuePluginEvent(0, 1); },
         "ArgumentException: Invalid plug-in callback: no rendering plug-in callback is registered under that id"},
        {"a camera event past the last", [&] { camera->AddCommandBuffer(25, buffer); },
         "ArgumentException: Invalid CameraEvent value"},
        {"no buffer for an event", [&] { camera->AddCommandBuffer(3, nullptr); },
         "ArgumentNullException: Value cannot be null.\nParameter name: buffer"},
    };
    // A non-fatal check, so one wrong case does not hide the rest; the case's description is
    // printed with the mismatch.
    for (const Case& c : cases)
        EXPECT_EQ(Raised(c.call), c.raised) << c.what;
    // A new buffer has size 0, so any command written before its arguments were checked would show
    // up here.
    EXPECT_EQ(buffer->get_sizeInBytes(), 0) << "nothing was recorded";
    EXPECT_EQ(camera->get_commandBufferCount(), 0);
    buffer->Release();
}
} // namespace
