// The renderer's custom bindings: the paths each accepts and the attribute it
// gives them, and an animator driving a renderer's receive-shadows flag, a
// float of its own property sheet and the material in one of its slots.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Nova/objects/ScriptingDestroy.h"
#include "engine/animation/animator/Animator.h"
#include "engine/animation/bindings/RendererAnimationBindings.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/core/registration/IEnlighten.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/meshes/renderers/MeshRenderer.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "tests/animation/animator/AnimatorTestControllers.h"

namespace
{
// CRC-32 (reflected 0xEDB88320) of a text, worked out bit by bit here.
uint32_t TextCrc(const char* text)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const char* p = text; *p; ++p)
    {
        crc ^= uint8_t(*p);
        for (int i = 0; i < 8; ++i)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
} // namespace

TEST(RendererBindings, PathsAndTheirAttributes)
{
    const RendererAnimationBinding slots;
    const RendererMaterialAnimationBinding material;
    struct Row
    {
        const char* path;
        bool pptr;
        int binding; // 21 slot, 22 material property
        bool accepted;
        uint32_t attribute;
    };
    const uint32_t color = TextCrc("_Color") & 0x0FFFFFFF, st = TextCrc("_MainTex_ST") & 0x0FFFFFFF,
                   glow = TextCrc("_Glow") & 0x0FFFFFFF;
    const Row rows[] = {
        {"m_Materials.Array.data[2]", true, 21, true, 2},
        {"m_Materials.Array.data[2]", false, 21, false, 0}, // a float curve does not bind a slot
        {"m_Materials.Array.data[-1]", true, 21, false, 0},
        {"m_Materials.data[0]", true, 21, false, 0},
        {"material._Color.a", false, 22, true, color | (3u << 28) | (1u << 30)},
        {"material._MainTex_ST.z", false, 22, true, st | (2u << 28)},
        {"material._Glow", false, 22, true, glow | (2u << 30)},
        {"material._Color.alpha", false, 22, false, 0},
        {"material._Color.q", false, 22, false, 0},
        {"material._Color.a", true, 22, false, 0},
        {"m_Color.a", false, 22, false, 0},
    };
    for (const Row& r : rows)
    {
        GenericBinding b;
        const IAnimationBinding& binding = r.binding == 21 ? static_cast<const IAnimationBinding&>(slots)
                                                           : static_cast<const IAnimationBinding&>(material);
        EXPECT_EQ(binding.GenerateBinding(r.path, r.pptr, b), r.accepted) << r.path;
        if (r.accepted)
        {
            EXPECT_EQ(b.attribute, r.attribute) << r.path;
        }
    }
}

namespace
{
float s_Step = 0.25f;

void Frame()
{
    gFrameSteps.directorPreFrame();
    gFrameSteps.directorStage2();
    gFrameSteps.directorStage3();
    gFrameSteps.directorStage4();
    gFrameSteps.directorUpdate();
    gFrameSteps.directorLateStages();
}

FloatCurve Curve(const char* attribute, std::initializer_list<std::pair<float, float>> keys, float slope)
{
    FloatCurve f;
    for (const auto& [t, v] : keys)
    {
        Keyframe k;
        k.time = t;
        k.value = v;
        k.inSlope = k.outSlope = slope;
        f.curve.GetKeysForEditing().push_back(k);
    }
    f.path = CoreString("Body");
    f.attribute = CoreString(attribute);
    f.classID = MeshRenderer::s_TypeRecord.classID;
    return f;
}
} // namespace

// Receive shadows off below 0.001 and on above; the glow rises 0 to 2 over
// a second in the renderer's own sheet; slot 1 takes the second material id
// from 0.5 s on. The state enters at 0 as the controller is set, so the
// frames of 0.25 s show 0.25, 0.5, 0.75 and then, the state looping, the
// clip's start again (the clip loops). Deactivation clears the sheet the material properties
// were written into.
TEST(RendererBindings, AnAnimatorDrivesFlagsSheetFloatsAndMaterialSlots)
{
    if (!AreFastPropertyNamesInitialized())
        InitFastPropertyNames();
    InitializePlayableSystem();
    GetDirectorHostServices() = DirectorHostServices();
    GetDirectorHostServices().frameDeltaTime = [] { return s_Step; };
    GameObject* hero = CreateGameObject("Hero", "Transform", nullptr);
    GameObject* body = CreateGameObject("Body", "Transform", nullptr);
    body->QueryComponent<Transform>()->SetParent(hero->QueryComponent<Transform>());
    CoreString error;
    MeshRenderer* renderer =
        static_cast<MeshRenderer*>(AddComponent(*body, &MeshRenderer::s_TypeRecord, nullptr, &error));
    ASSERT_NE(renderer, nullptr) << error.c_str();
    renderer->SetMaterialCount(2);
    renderer->SetMaterialInstanceID(1001, 0);
    renderer->SetMaterialInstanceID(1002, 1);

    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    // 0.0005 at 0.25 s, -0.5 from 0.5 s (stepped), 0 from 1 s.
    FloatCurve shadows = Curve("m_ReceiveShadows", {{0.0f, 1.0f}, {0.25f, 0.0005f}, {0.5f, -0.5f}, {1.0f, 0.0f}},
                               std::numeric_limits<float>::infinity());
    clip->m_FloatCurves.push_back(shadows);
    clip->m_FloatCurves.push_back(Curve("material._Glow", {{0.0f, 0.0f}, {1.0f, 2.0f}}, 2.0f));
    clip->m_FloatCurves.push_back(Curve("material._Rim", {{0.0f, 1.0f}, {1.0f, 1.0f}}, 0.0f));
    PPtrCurve swap;
    swap.path = CoreString("Body");
    swap.attribute = CoreString("m_Materials.Array.data[1]");
    swap.classID = MeshRenderer::s_TypeRecord.classID;
    swap.curve.push_back(PPtrKeyframe{0.0f, 1002});
    swap.curve.push_back(PPtrKeyframe{0.5f, 1003});
    swap.curve.push_back(PPtrKeyframe{1.0f, 1003});
    clip->m_PPtrCurves.push_back(swap);
    clip->BuildMuscleClipFromCurves(true);
    for (const GenericBinding& b : clip->m_ClipBindingConstant.genericBindings)
        EXPECT_NE(b.customType, 0) << b.attribute; // all three found their binding

    AnimatorController* controller = animatortest::OneStateController(clip);
    Animator* animator = static_cast<Animator*>(AddComponent(*hero, &Animator::s_TypeRecord, nullptr, &error));
    ASSERT_NE(animator, nullptr) << error.c_str();
    animator->SetController(controller);
    const struct
    {
        bool shadows;
        float glow;
        InstanceID slot1;
    } expected[] = {{false, 0.5f, 1002}, {true, 1.0f, 1003}, {true, 1.5f, 1003}, {true, 0.0f, 1002}};
    const FastPropertyName glow("_Glow");
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        Frame();
        EXPECT_EQ((renderer->GetFlags() & RendererFlags::kReceiveShadows) != 0, expected[i].shadows) << i;
        const ShaderPropertySheet* sheet = renderer->GetPropertySheet();
        ASSERT_NE(sheet, nullptr) << i;
        int32_t count = 0;
        const float* v = sheet->GetValues(glow, ShaderPropertySheet::kFloat, &count);
        ASSERT_NE(v, nullptr) << i;
        EXPECT_NEAR(v[0], expected[i].glow, 1e-4f) << i;
        EXPECT_EQ(renderer->GetMaterial(1), expected[i].slot1) << i;
        EXPECT_EQ(renderer->GetMaterial(0), 1001) << i; // the other slot is left alone
    }
    // A reset rebind puts back the material the binding found in slot 1
    // (1002), as it puts back the floats: two frames more show 1003 first.
    Frame();
    Frame();
    ASSERT_EQ(renderer->GetMaterial(1), 1003);
    animator->Rebind(true);
    EXPECT_EQ(renderer->GetMaterial(1), 1002);
    EXPECT_EQ(renderer->GetMaterial(0), 1001);
    // Both material properties are the one renderer's: it is listed once, and
    // deactivating the animator's object takes its sheet away.
    ASSERT_EQ(animator->GetMaterialRenderers().size(), 1u);
    EXPECT_EQ(animator->GetMaterialRenderers()[0], renderer->GetInstanceID());
    hero->SetActive(false);
    EXPECT_EQ(renderer->GetPropertySheet(), nullptr);
    EXPECT_TRUE(animator->GetMaterialRenderers().empty());
    DestroyImmediateChecked(hero);
    GetPlayableGraphRegistry().ProcessCommands();
    Object::DestroyObject(controller);
    Object::DestroyObject(clip);
    CleanupPlayableSystem();
    GetDirectorHostServices() = DirectorHostServices();
}

namespace
{
// Records the emission colours the real-time GI is given.
class EmissionRecorder final : public IEnlighten
{
public:
    bool SetRendererEmissiveColor(Renderer* renderer, const ColorRGBAf& color) override
    {
        calls.push_back({renderer, color});
        return true;
    }
    bool UpdateMaterialsForRenderer(int32_t) override { return false; }
    void OnSceneLightingLoaded(int32_t, uint32_t) override {}
    void LoadSceneSystems(int32_t, bool, const char*, bool) override {}
    bool LoadSceneSystemsBudgeted(int, int32_t, LightmapSettings*, uint32_t) override { return true; }
    void UpdateAllMaterials() override {}
    void UpdateEnvironment() override {}
    void SuspendUpdates() override {}
    std::vector<std::pair<Renderer*, ColorRGBAf>> calls;
};
} // namespace

// Writing the blue (third) component of the emission colour on a renderer
// lit in real time hands the whole colour to the real-time GI; another
// component, another property, or a renderer without a real-time lightmap
// (index 0xFFFE) reaches nothing.
TEST(RendererBindings, AnAnimatedEmissionColourReachesTheRealtimeGI)
{
    if (!AreFastPropertyNamesInitialized())
        InitFastPropertyNames();
    struct Case
    {
        const char* path;
        uint16_t realtimeLightmap;
        bool reaches;
    };
    const Case cases[] = {{"material._EmissionColor.b", 0, true},
                          {"material._EmissionColor.z", 0xFFFD, true},
                          {"material._EmissionColor.b", 0xFFFE, false},
                          {"material._EmissionColor.g", 0, false},
                          {"material._Color.b", 0, false}};
    EmissionRecorder recorder;
    IEnlighten* saved = GetEnlightenInterface();
    SetEnlightenInterface(&recorder);
    const RendererMaterialAnimationBinding binding;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.realtimeLightmap));
        GameObject* go = CreateGameObject("Glowing", "Transform", nullptr);
        CoreString error;
        MeshRenderer* renderer =
            static_cast<MeshRenderer*>(AddComponent(*go, &MeshRenderer::s_TypeRecord, nullptr, &error));
        ASSERT_NE(renderer, nullptr) << error.c_str();
        renderer->SetLightmapIndexDynamic(c.realtimeLightmap);
        GenericBinding generic;
        ASSERT_TRUE(binding.GenerateBinding(c.path, false, generic));
        BoundValue bound;
        ASSERT_TRUE(binding.Resolve(*renderer, generic, bound));
        recorder.calls.clear();
        binding.SetFloatValue(bound, 0.75f);
        if (c.reaches)
        {
            ASSERT_EQ(recorder.calls.size(), 1u);
            EXPECT_EQ(recorder.calls[0].first, renderer);
            EXPECT_FLOAT_EQ(recorder.calls[0].second.r, 0.0f);
            EXPECT_FLOAT_EQ(recorder.calls[0].second.b, 0.75f);
            EXPECT_FLOAT_EQ(recorder.calls[0].second.a, 0.0f);
        }
        else
            EXPECT_TRUE(recorder.calls.empty());
        DestroyImmediateChecked(go);
    }
    SetEnlightenInterface(saved);
}
