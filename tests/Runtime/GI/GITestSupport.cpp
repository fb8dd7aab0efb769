#include "tests/Runtime/GI/GITestSupport.h"

#include "Runtime/GfxDevice/FastPropertyName.h"

#include "Runtime/GI/GIModule.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraModule.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/files/VirtualFileSystem.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/textures/TexturesModule.h"

namespace gitest
{
void LightFixture::TearDown()
{
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        DestroyObjectWithChecks(*it);
    m_Objects.clear();
}

GameObject* LightFixture::MakeObject(const char* name, const Vector3f& position)
{
    GameObject* go = CreateGameObject(name, "Transform", nullptr);
    go->GetTransformPtr()->SetPosition(position);
    m_Objects.push_back(go);
    return go;
}

Light* LightFixture::MakeLight(int32_t type, const Vector3f& position)
{
    GameObject* go = MakeObject("light", position);
    auto* light = static_cast<Light*>(AddComponent(*go, &Light::s_TypeRecord, nullptr, nullptr));
    light->SetType(type);
    return light;
}

namespace
{
int32_t ScreenWidth()
{
    return 640;
}
int32_t ScreenHeight()
{
    return 480;
}

class GIEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        InitializeJobSystem(2);
        // GI data files are read through the virtual file system.
        CreateVirtualFileSystem();
        // Before anything makes a property name: names made earlier wait for
        // the registry by their address, which a temporary's no longer holds.
        InitFastPropertyNames();
        // The texture classes join the native classes registered next.
        RegisterTexturesModule();
        RegisterAllNativeClasses();
        RegisterCameraModule();
        RegisterGIModule();
        TypeRegistry::BuildRuntimeTypeIndices();
        GetGlobalCallbacks().initializeModules.Invoke<>();
        // The module's runtime stays out of the scene events: tests make the
        // runtimes they drive themselves.
        SetEnlightenInterface(nullptr);
        TypeRegistry::InitializeAllClasses();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
        StartCameraModule();
        CameraHostServices& host = GetCameraHostServices();
        host.screenWidth = &ScreenWidth;
        host.screenHeight = &ScreenHeight;
    }
    void TearDown() override
    {
        TypeRegistry::CleanupAllClasses();
        GetGlobalCallbacks().shutdownModules.Invoke<>();
        // The fog keywords the tests register.
        CleanupShaderKeywords();
        CleanupFastPropertyNames();
        ShutdownJobSystem();
        DestroyVirtualFileSystem();
    }
};
[[maybe_unused]] testing::Environment* const s_Env = testing::AddGlobalTestEnvironment(new GIEnvironment);
} // namespace
} // namespace gitest
