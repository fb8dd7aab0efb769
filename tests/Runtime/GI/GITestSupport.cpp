#include "tests/Runtime/GI/GITestSupport.h"

#include "Runtime/GI/GIModule.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"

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
class GIEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllNativeClasses();
        RegisterGIModule();
        TypeRegistry::BuildRuntimeTypeIndices();
        GetGlobalCallbacks().initializeModules.Invoke<>();
        TypeRegistry::InitializeAllClasses();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
    }
    void TearDown() override
    {
        TypeRegistry::CleanupAllClasses();
        GetGlobalCallbacks().shutdownModules.Invoke<>();
    }
};
[[maybe_unused]] testing::Environment* const s_Env = testing::AddGlobalTestEnvironment(new GIEnvironment);
} // namespace
} // namespace gitest
