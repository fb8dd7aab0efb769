// Scripts change what renderers draw with: a script takes its renderer's own
// material and changes its colour, texture and keywords, sets a property
// block, and re-sorts the renderer; the engine's renderer and materials see
// every change, and the shared material stays as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "System/Exception.h"
#include "core/objects/GameObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/materials/Material.h"
#include "engine/textures/Texture2D.h"
#include "graphics/Material.h"
#include "graphics/Mesh.h"
#include "graphics/Renderer.h"
#include "tests/scripting-api-graphics/GraphicsApiSupport.h"
#include "tests/scripting-api-graphics/RendererSupport.h"
#include "tests/scripts/SceneChanger.h"
#include "tests/shaders/materials/MaterialTestSupport.h"
#include "zaltro/exception.h"
#include "zaltro/metadata.h"

namespace GraphicsApiTests
{
using OrvexEngine::Color;

// A script that tints its renderer: its own material red with a texture and
// a keyword, and a property block that makes it glow.
class Painter : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(Painter)
public:
    Ref<OrvexEngine::Texture> texture;

    void Paint()
    {
        Ref<OrvexEngine::Renderer> renderer = GetComponent<OrvexEngine::Renderer>();
        Ref<OrvexEngine::Material> material = renderer->get_material();
        material->set_color(Color{1.0f, 0.0f, 0.0f, 1.0f});
        material->set_mainTexture(texture);
        material->EnableKeyword(System::String::FromUtf8("GLOW_ON"));
        material->SetInt(System::String::FromUtf8("_Steps"), 4);
        Ref<OrvexEngine::MaterialPropertyBlock> block = zaltro::New<OrvexEngine::MaterialPropertyBlock>();
        block->SetFloat(System::String::FromUtf8("_Glow"), 2.0f);
        block->SetColor(OrvexEngine::Shader::PropertyToID(System::String::FromUtf8("_Tint")),
                        Color{0.0f, 0.0f, 1.0f, 1.0f});
        renderer->SetPropertyBlock(block);
        renderer->set_sortingOrder(40000);
    }
};
} // namespace GraphicsApiTests

ZALTRO_CLASS_NAMED(GraphicsApiTests::Painter, "GraphicsApiTests", "Painter", "GraphicsApiTests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("texture", &GraphicsApiTests::Painter::texture);
    c.Method<&GraphicsApiTests::Painter::Paint>("Paint");
}

namespace
{
using graphicsapitest::LogCapture;
using graphicsapitest::TestRenderer;
using graphicsapitest::Wrap;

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

Ref<System::String> S(const char* text)
{
    return System::String::FromUtf8(text);
}

class MaterialRendererApi : public testing::Test
{
protected:
    void SetUp() override
    {
        FakeShader& shader = m_Link.Add(9201, "Test/Tinted");
        const float white[4] = {1, 1, 1, 1};
        shader.defaults.SetVector(FastPropertyName("_Color"), white);
        shader.defaults.SetFloat(FastPropertyName("_Steps"), 1.0f);
        ShaderTexturePropertyName mainTex(FastPropertyName("_MainTex"));
        shader.defaults.AddTextureProperty(mainTex);
        m_Shared = Material::CreateMaterial(shader.AsShader(), 0);
        m_Shared->SetName("Stone");
        m_Objects.push_back(m_Shared);
        GameObject* go = CreateGameObject("Statue", "Transform", nullptr);
        m_GameObjects.push_back(go);
        m_Renderer = static_cast<TestRenderer*>(AddComponent(*go, &TestRenderer::s_TypeRecord, nullptr, nullptr));
        m_Renderer->SetMaterialCount(1);
        m_Renderer->SetMaterialInstanceID(m_Shared->GetInstanceID(), 0);
    }
    void TearDown() override
    {
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            DestroyObjectWithChecks(*it);
        for (Object* o : m_Objects)
            Object::DestroyObject(o);
        // Instances the renderer made.
        for (Material* m : m_Instances)
            Object::DestroyObject(m);
    }
    Material* SlotMaterial(int slot)
    {
        return dynamic_object_cast<Material>(InstanceIDToObject(m_Renderer->GetMaterial(slot)));
    }

    FakeShaderLink m_Link;
    Material* m_Shared = nullptr;
    TestRenderer* m_Renderer = nullptr;
    std::vector<GameObject*> m_GameObjects;
    std::vector<Object*> m_Objects;
    std::vector<Material*> m_Instances;
};

// The renderer's own instance of a slot: made once from the slot's material
// and kept in the slot; a slot past the list's end grows the list to reach
// it and starts from the default material, the slots between staying empty.
Material* s_DefaultForInstances = nullptr;
TEST_F(MaterialRendererApi, TheRenderersOwnInstanceOfASlotIsMadeOnceAndAFarSlotGrowsTheList)
{
    Material* own = m_Renderer->GetInstantiatedMaterial(0, 0);
    ASSERT_NE(own, nullptr);
    m_Instances.push_back(own);
    EXPECT_NE(own, m_Shared);
    EXPECT_STREQ(own->GetName(), "Stone (Instance)");
    EXPECT_EQ(m_Renderer->GetMaterial(0), own->GetInstanceID());
    EXPECT_EQ(m_Renderer->GetInstantiatedMaterial(0, 0), own) << "the renderer's own is returned as it is";
    EXPECT_EQ(m_Renderer->GetMaterialCount(), 1);

    s_DefaultForInstances = Material::CreateMaterial(m_Shared->GetShader(), 0);
    s_DefaultForInstances->SetName("Default");
    m_Objects.push_back(s_DefaultForInstances);
    SetDefaultMaterialHook([] { return s_DefaultForInstances; });
    Material* far = m_Renderer->GetInstantiatedMaterial(2, 0);
    SetDefaultMaterialHook(nullptr);
    ASSERT_NE(far, nullptr);
    m_Instances.push_back(far);
    EXPECT_STREQ(far->GetName(), "Default (Instance)");
    ASSERT_EQ(m_Renderer->GetMaterialCount(), 3);
    EXPECT_EQ(m_Renderer->GetMaterial(0), own->GetInstanceID());
    EXPECT_EQ(m_Renderer->GetMaterial(1), 0);
    EXPECT_EQ(m_Renderer->GetMaterial(2), far->GetInstanceID());
}

TEST_F(MaterialRendererApi, AScriptTintsItsOwnMaterialAndSetsAPropertyBlock)
{
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    m_Objects.push_back(texture);
    Ref<OrvexEngine::GameObject> go = Wrap<OrvexEngine::GameObject>(m_Renderer->GetGameObjectPtr());
    Ref<GraphicsApiTests::Painter> painter = go->AddComponent<GraphicsApiTests::Painter>();
    painter->texture = Wrap<OrvexEngine::Texture>(texture);
    go->SendMessage(S("Paint"));

    // The renderer's slot now holds its own copy; the shared material is untouched.
    Material* own = SlotMaterial(0);
    ASSERT_NE(own, nullptr);
    m_Instances.push_back(own);
    EXPECT_NE(own, m_Shared);
    EXPECT_STREQ(own->GetName(), "Stone (Instance)");
    const ColorRGBAf red = own->GetColor(FastPropertyName("_Color"));
    EXPECT_EQ(red.r, 1.0f);
    EXPECT_EQ(red.g, 0.0f);
    EXPECT_EQ(m_Shared->GetColor(FastPropertyName("_Color")).g, 1.0f);
    EXPECT_EQ(own->GetTexture(FastPropertyName("_MainTex")), texture->GetInstanceID());
    EXPECT_NE(own->GetShaderKeywords().find("GLOW_ON"), std::string::npos);
    EXPECT_EQ(own->GetFloat(FastPropertyName("_Steps")), 4.0f);
    // Asking again gives the same instance, not a copy of the copy.
    Ref<OrvexEngine::Renderer> renderer = Wrap<OrvexEngine::Renderer>(m_Renderer);
    EXPECT_EQ(renderer->get_material().get(), Wrap<OrvexEngine::Material>(own).get());
    EXPECT_EQ(renderer->get_material()->get_mainTexture().get(), painter->texture.get());
    EXPECT_EQ(renderer->get_material()->get_color().r, 1.0f);
    EXPECT_TRUE(renderer->get_material()->HasProperty(S("_Color")));
    EXPECT_FALSE(renderer->get_material()->HasProperty(S("_Nothing")));
    renderer->get_material()->DisableKeyword(S("GLOW_ON"));
    EXPECT_EQ(own->GetShaderKeywords().find("GLOW_ON"), std::string::npos);

    // The block's values reached the renderer's own sheet; by name and by id alike.
    const ShaderPropertySheet* sheet = m_Renderer->GetPropertySheet();
    ASSERT_NE(sheet, nullptr);
    int32_t count = 0;
    const float* glow = sheet->GetValues(FastPropertyName("_Glow"), ShaderPropertySheet::kFloat, &count);
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow[0], 2.0f);
    const float* tint = sheet->GetValues(FastPropertyName("_Tint"), ShaderPropertySheet::kVector, &count);
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(tint[2], 1.0f);

    // Reading the block back copies it; a null block clears the renderer's.
    Ref<OrvexEngine::MaterialPropertyBlock> copy = zaltro::New<OrvexEngine::MaterialPropertyBlock>();
    renderer->GetPropertyBlock(copy);
    auto* copied = reinterpret_cast<ShaderPropertySheet*>(copy->m_Ptr);
    EXPECT_NE(copied->GetValues(FastPropertyName("_Glow"), ShaderPropertySheet::kFloat, &count), nullptr);
    renderer->SetPropertyBlock(nullptr);
    EXPECT_EQ(m_Renderer->GetPropertySheet(), nullptr);
    renderer->GetPropertyBlock(copy);
    EXPECT_EQ(copied->GetValues(FastPropertyName("_Glow"), ShaderPropertySheet::kFloat, &count), nullptr);
    EXPECT_EQ(Raised([&] { renderer->GetPropertyBlock(nullptr); }),
              "NullReferenceException: dest property block is null");

    // A released block has no sheet any more and refuses values.
    copy->Finalize();
    EXPECT_EQ(copy->m_Ptr, 0);
    EXPECT_EQ(Raised([&] { copy->SetFloat(S("_Glow"), 1.0f); }), "NullReferenceException: GetRef");

    // 40000 keeps its low 16 bits, sign-extended.
    EXPECT_EQ(m_Renderer->GetSortingOrder(), -25536);
    EXPECT_EQ(renderer->get_sortingOrder(), -25536);
}

TEST_F(MaterialRendererApi, MaterialSlotsCopiesSortingLayersAndBounds)
{
    Ref<OrvexEngine::Renderer> renderer = Wrap<OrvexEngine::Renderer>(m_Renderer);
    // set_material on three slots replaces the first and keeps three.
    m_Renderer->SetMaterialCount(3);
    Material* other = Material::CreateMaterial(m_Shared->GetShader(), 0);
    m_Objects.push_back(other);
    renderer->set_material(Wrap<OrvexEngine::Material>(other));
    EXPECT_EQ(m_Renderer->GetMaterialCount(), 3);
    EXPECT_EQ(m_Renderer->GetMaterial(0), other->GetInstanceID());
    renderer->set_material(nullptr);
    EXPECT_EQ(m_Renderer->GetMaterial(0), 0);

    // Every slot gets the renderer's own instance, empty ones a new material.
    Ref<zaltro::Array<Ref<OrvexEngine::Material>>> materials = renderer->get_materials();
    ASSERT_EQ(materials->get_Length(), 3);
    for (int i = 0; i < 3; ++i)
    {
        Material* slot = SlotMaterial(i);
        ASSERT_NE(slot, nullptr) << i;
        m_Instances.push_back(slot);
        EXPECT_EQ((*materials)[i].get(), Wrap<OrvexEngine::Material>(slot).get());
    }

    // A script-made copy of a material is a new material with the same values.
    m_Shared->SetColor(FastPropertyName("_Color"), ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    Ref<OrvexEngine::Material> copy = zaltro::New<OrvexEngine::Material>(Wrap<OrvexEngine::Material>(m_Shared));
    auto* nativeCopy = reinterpret_cast<Material*>(copy->m_CachedPtr);
    ASSERT_NE(nativeCopy, nullptr);
    m_Objects.push_back(nativeCopy);
    EXPECT_NE(nativeCopy, m_Shared);
    EXPECT_EQ(copy->GetColor(S("_Color")).g, 1.0f);

    // An id that names no sorting layer is refused in the log; the layer stays.
    LogCapture log;
    renderer->set_sortingLayerID(123456);
    EXPECT_TRUE(log.Has("Invalid layer id. Please use the unique id of the layer (which is not the same as its "
                        "index in the list)."));
    EXPECT_EQ(renderer->get_sortingLayerID(), 0);

    // Bounds in the world: the local box moved with the object.
    m_Renderer->GetGameObjectPtr()->GetTransformPtr()->SetPosition({5, 0, 0});
    m_Renderer->SetLocalBounds(AABB({0, 1, 0}, {1, 2, 3}));
    const OrvexEngine::Bounds bounds = renderer->get_bounds();
    EXPECT_NEAR(bounds.m_Center.x, 5.0f, 1e-5f);
    EXPECT_NEAR(bounds.m_Center.y, 1.0f, 1e-5f);
    EXPECT_NEAR(bounds.m_Extents.z, 3.0f, 1e-5f);

    // Disabling reaches the engine's renderer.
    renderer->set_enabled(false);
    EXPECT_FALSE(m_Renderer->GetEnabled());
}
} // namespace

namespace
{
// The end-to-end tests' scene changer acts once, on its frame: the main
// camera moves, its renderer's own material takes the colour, and the mesh
// becomes a double-sided triangle.
TEST_F(MaterialRendererApi, TheSceneChangerActsOnItsFrame)
{
    GameObject* cameraObject = CreateGameObject("Main", "Transform", "Camera", nullptr);
    m_GameObjects.push_back(cameraObject);
    cameraObject->SetTag(kMainCameraTag);
    Ref<OrvexEngine::Mesh> mesh = zaltro::New<OrvexEngine::Mesh>();
    m_Objects.push_back(reinterpret_cast<Object*>(mesh->m_CachedPtr));

    Ref<OrvexEngine::GameObject> go = Wrap<OrvexEngine::GameObject>(m_Renderer->GetGameObjectPtr());
    Ref<SampleScripts::SceneChanger> changer = go->AddComponent<SampleScripts::SceneChanger>();
    changer->changeAtFrame = 2;
    changer->cameraPosition = OrvexEngine::Vector3{1, 2, -10};
    changer->color = OrvexEngine::Color{0, 0, 1, 1};
    changer->mesh = mesh;

    changer->Update();
    EXPECT_EQ(cameraObject->GetTransformPtr()->GetPosition().x, 0.0f);
    EXPECT_EQ(mesh->get_vertexCount(), 0);
    changer->Update();
    const Vector3f moved = cameraObject->GetTransformPtr()->GetPosition();
    EXPECT_EQ(moved.x, 1.0f);
    EXPECT_EQ(moved.y, 2.0f);
    Material* own = SlotMaterial(0);
    ASSERT_NE(own, m_Shared);
    m_Instances.push_back(own);
    EXPECT_EQ(own->GetColor(FastPropertyName("_Color")).b, 1.0f);
    EXPECT_EQ(mesh->get_vertexCount(), 3);
    EXPECT_EQ(mesh->GetIndices(0)->get_Length(), 6);
    // Later frames change nothing more.
    own->SetColor(FastPropertyName("_Color"), ColorRGBAf(1, 1, 1, 1));
    changer->Update();
    EXPECT_EQ(own->GetColor(FastPropertyName("_Color")).b, 1.0f);
    EXPECT_EQ(own->GetColor(FastPropertyName("_Color")).r, 1.0f);
}
} // namespace
