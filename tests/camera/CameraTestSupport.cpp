/*
 * Sets up the engine once for the whole camera suite and builds the small scenes its tests use. A
 * global environment registers classes and message hooks, starts the modules and creates a device
 * whose Clear only records the request. The fixture remembers each game object it makes and
 * destroys them after every test. Camera messages pass through the hooks to two function pointers
 * that tests may set. These pointers and the recorded clears are shared by all tests and are not
 * reset here.
 */
#include "tests/camera/CameraTestSupport.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/camera/CameraModule.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/meshes/renderers/RendererUpdateManager.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/textures/Texture2D.h"

ORVEX_DEFINE_OBJECT_CLASS(cameratest::TestRenderer, "CameraTestRenderer", "", 906, false, false)
ORVEX_DEFINE_OBJECT_CLASS(cameratest::TestGUIElement, "CameraTestGUIElement", "", 915, false, false)

namespace cameratest
{
// CameraEnvironment::SetUp calls this before BuildRuntimeTypeIndices, so the type is known when
// the indices are built.
void TestRenderer::Register()
{
    TypeRegistry::RegisterType({&s_TypeRecord});
}

void TestGUIElement::Register()
{
    TypeRegistry::RegisterType({&s_TypeRecord});
}

void SceneFixture::TearDown()
{
    // Objects go in reverse order of creation. A test that destroys one of them itself must also
    // take it out of m_Objects, or it would be destroyed again here.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        DestroyObjectWithChecks(*it);
    m_Objects.clear();
}

GameObject* SceneFixture::MakeObject(const char* name, const Vector3f& position, int layer)
{
    // The object is created with a Transform because the next line dereferences it.
    GameObject* go = CreateGameObject(name, "Transform", nullptr);
    go->GetTransformPtr()->SetPosition(position);
    go->SetLayer(layer);
    m_Objects.push_back(go);
    return go;
}

Camera* SceneFixture::AddCamera(GameObject& go)
{
    return static_cast<Camera*>(AddComponent(go, &Camera::s_TypeRecord, nullptr, nullptr));
}

TestRenderer* SceneFixture::AddRenderer(GameObject& go, const AABB& localBounds)
{
    auto* r = static_cast<TestRenderer*>(AddComponent(go, &TestRenderer::s_TypeRecord, nullptr, nullptr));
    // SetLocalBounds also marks the transform dirty, so the new box does not go unnoticed.
    r->SetLocalBounds(localBounds);
    return r;
}

Camera* SceneFixture::MakeOrthographicCamera(const char* name, float depth)
{
    // From z = -10 with a far distance of 100, the far plane lies at z = 90.
    GameObject* go = MakeObject(name, {0, 0, -10});
    Camera* camera = AddCamera(*go);
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5.0f);
    camera->SetFar(100.0f);
    camera->SetDepth(depth);
    return camera;
}

// A test that sets one of these must put it back to null, or cameras of later tests will still
// call it.
void (*g_OnPreRender)(Camera& camera) = nullptr;
void (*g_OnPreCull)(Camera& camera) = nullptr;

std::vector<RecordedClear>& RecordedClears()
{
    // The list is created on first use and keeps growing, so a test that counts clears has to
    // empty it first.
    static std::vector<RecordedClear> s_Clears;
    return s_Clears;
}

namespace
{
class RecordingDevice : public GfxDevice
{
public:
    void SetRenderer(int renderer) { m_Renderer = renderer; }
    void Clear(uint32_t flags, const float color[4], float, uint32_t) override
    {
        RecordedClear c;
        c.flags = flags;
        for (int i = 0; i < 4; ++i)
            c.color[i] = color[i];
        // Viewport and scissor state are read during the call, since they may change before a test
        // looks at the record.
        const RectInt& v = GetViewport();
        c.viewport[0] = v.x;
        c.viewport[1] = v.y;
        c.viewport[2] = v.width;
        c.viewport[3] = v.height;
        c.scissor = IsScissorEnabled();
        RecordedClears().push_back(c);
    }
};
// Filled in by the factory, so SetRecordingDeviceRenderer may be called only while the device
// exists, between CreateGfxDevice and DestroyGfxDevice.
RecordingDevice* s_Device = nullptr;
GfxDevice* MakeRecordingDevice()
{
    s_Device = NewWithLabel(RecordingDevice, kMemGfxDevice);
    return s_Device;
}

} // namespace

void SetRecordingDeviceRenderer(int renderer)
{
    s_Device->SetRenderer(renderer);
}

namespace
{
// The cast from void* holds because SetUp registers this hook for the Camera type.
void PreRenderHook(void* receiver, int32_t, MessageData&)
{
    if (g_OnPreRender)
        g_OnPreRender(*static_cast<Camera*>(receiver));
}

void PreCullHook(void* receiver, int32_t, MessageData&)
{
    if (g_OnPreCull)
        g_OnPreCull(*static_cast<Camera*>(receiver));
}

int SelectedApi()
{
    return 3;
}

int32_t Width()
{
    return kScreenWidth;
}
int32_t Height()
{
    return kScreenHeight;
}

class CameraEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        InitializeJobSystem(3);
        RegisterAllNativeClasses();
        RegisterCameraModule();
        TestRenderer::Register();
        TestGUIElement::Register();
        // Textures that command buffers and materials bind.
        for (TypeRecord* r : {&Texture::s_TypeRecord, &Texture2D::s_TypeRecord})
            if (!TypeRegistry::FindByClassID(r->classID))
                TypeRegistry::RegisterType({r});
        // The hooks must be registered before BuildHandlerTables below, which builds the dispatch
        // tables.
        MessageDispatcher::RegisterMessageCallback(&Camera::s_TypeRecord, kPreRender, &PreRenderHook, nullptr, nullptr);
        MessageDispatcher::RegisterMessageCallback(&Camera::s_TypeRecord, kPreCull, &PreCullHook, nullptr, nullptr);
        TypeRegistry::BuildRuntimeTypeIndices();
        GetGlobalCallbacks().initializeModules.Invoke<>();
        TypeRegistry::InitializeAllClasses();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
        StartCameraModule();
        GetRendererUpdateManager().RegisterRendererType(
            kTestRendererType, &UpdateRendererTransformsWithOwnBounds, &CreateRendererUpdateJobData,
            &CreateRendererUpdateJobDataForOne, &DestroyRendererUpdateJobData);
        GfxDeviceShellHooks hooks;
        hooks.selectedRenderingAPI = &SelectedApi;
        SetGfxDeviceShellHooks(hooks);
        // The factory and the shell hooks have to be in place before CreateGfxDevice, which uses
        // them to make the recording device.
        SetGfxDeviceFactory(&MakeRecordingDevice);
        ASSERT_TRUE(CreateGfxDevice());
        // The recording device clears what its viewport covers (each clear
        // is recorded with that viewport), as devices of that kind do: a
        // camera of part of the screen clears with the device, not a quad.
        GetGfxCaps().clearsOnlyViewport = true;
        // The services are held by reference, so these assignments give the camera module a 1024
        // by 768 screen.
        CameraHostServices& host = GetCameraHostServices();
        host.screenWidth = &Width;
        host.screenHeight = &Height;
    }
    void TearDown() override
    {
        // Shutdown runs roughly opposite to SetUp: the device, created late, goes first, and the
        // job system, started first, goes last.
        DestroyGfxDevice();
        TypeRegistry::CleanupAllClasses();
        GetGlobalCallbacks().shutdownModules.Invoke<>();
        ShutdownJobSystem();
    }
};
// Registration happens during static initialisation, before any test runs. GoogleTest takes
// ownership of the environment and deletes it, so nothing here may.
[[maybe_unused]] testing::Environment* const s_Env = testing::AddGlobalTestEnvironment(new CameraEnvironment);
} // namespace
} // namespace cameratest
