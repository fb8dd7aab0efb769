// The binding cache on native classes: field tables from type trees (dotted
// hashes, the not-animatable and byte-as-bool flags, native and managed
// offsets), the active state of child game objects, the animator's own
// curves, custom bindings through their slots, a native behaviour's enabled
// flag, and an animator driving a rect transform's nested field and a
// child's active state.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <limits>

#include "Runtime/Nova/objects/ScriptingDestroy.h"
#include "engine/animation/AnimationBindingCache.h"
#include "engine/animation/animator/Animator.h"
#include "engine/animation/bindings/BehaviourAnimationBinding.h"
#include "engine/animation/bindings/RendererAnimationBindings.h"
#include "engine/animation/controller/ControllerBuilder.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "engine/camera/Camera.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/meshes/renderers/MeshRenderer.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/transfer/TypeTree.h"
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

// Nodes are added in pre-order: a node, then its children, then its next sibling.
TypeTreeIterator Node(TypeTree& tree, const TypeTreeIterator& parent, const char* name, const char* type, uint32_t meta,
                      uint32_t offset)
{
    TypeTreeIterator n = tree.AddChild(parent);
    TypeTreeNode& node = tree.GetNode(n.GetIndex());
    node.typeNameOffset = tree.InternString(type);
    node.fieldNameOffset = tree.InternString(name);
    node.metaFlags = meta;
    if (offset != kUnknownByteOffset)
        tree.SetByteOffset(n.GetIndex(), offset);
    return n;
}

const BoundFieldEntry* FindEntry(const dynamic_array<BoundFieldEntry>& entries, const char* path)
{
    for (const BoundFieldEntry& e : entries)
        if (e.hash == TextCrc(path))
            return &e;
    return nullptr;
}
} // namespace

TEST(BoundFieldTables, TypeTreesGiveDottedHashesOffsetsAndTypes)
{
    constexpr uint32_t kManaged = 0x80000000u;
    TypeTree tree;
    const TypeTreeIterator root = tree.Root();
    const TypeTreeIterator color = Node(tree, root, "m_Color", "ColorRGBA", 0, 8);
    Node(tree, color, "r", "float", 0, 8);
    Node(tree, color, "g", "float", 0, 12);
    Node(tree, root, "m_Alpha", "float", 0x800000, 24);          // not animatable
    Node(tree, root, "m_Flag", "UInt8", 0x100, 28);              // a byte used as a bool
    Node(tree, root, "m_Count", "UInt8", 0, 29);                 // a plain byte
    Node(tree, root, "m_On", "bool", 0, 30);                     // a bool
    Node(tree, root, "m_Loose", "float", 0, kUnknownByteOffset); // no fixed place
    const TypeTreeIterator speed = Node(tree, root, "speed", "float", 0, kManaged | 16);
    Node(tree, speed, "inner", "float", 0, kManaged | 20);
    Node(tree, root, "lit", "UInt8", 0x100, kManaged | 24);

    struct Row
    {
        const char* path;
        bool native, script;
        uint32_t offset, type;
    };
    const Row rows[] = {
        {"m_Color.r", true, false, 8, kBoundValueFloat},
        {"m_Color.g", true, false, 12, kBoundValueFloat},
        {"m_Color", false, false, 0, 0}, // a structure is no value
        {"r", false, false, 0, 0},       // found only by its dotted path
        {"m_Alpha", false, false, 0, 0},
        {"m_Flag", true, false, 28, kBoundValueBool},
        {"m_Count", false, false, 0, 0},
        {"m_On", true, false, 30, kBoundValueBool},
        {"m_Loose", false, false, 0, 0},
        {"speed", false, true, 16, kBoundValueFloat},
        {"speed.inner", false, true, 20, kBoundValueFloat},
        {"lit", false, true, 24, kBoundValueBool},
    };
    dynamic_array<BoundFieldEntry> native(kMemTempAlloc), script(kMemTempAlloc);
    CollectBoundFieldEntries(tree, false, nullptr, native);
    CollectBoundFieldEntries(tree, true, nullptr, script);
    for (const Row& r : rows)
    {
        for (bool isScript : {false, true})
        {
            const BoundFieldEntry* e = FindEntry(isScript ? script : native, r.path);
            const bool expected = isScript ? r.script : r.native;
            ASSERT_EQ(e != nullptr, expected) << r.path << " script " << isScript;
            if (e)
            {
                EXPECT_EQ(e->offset, r.offset) << r.path;
                EXPECT_EQ(e->type, r.type) << r.path;
            }
        }
    }
    EXPECT_EQ(native.size(), 4u);
    EXPECT_EQ(script.size(), 3u);

    // The table keeps them sorted by hash and finds each by binary search.
    BoundFieldTable* table = CreateBoundFieldTable(native, nullptr, nullptr);
    for (int64_t i = 1; i < table->count; ++i)
        EXPECT_LT(table->Entries()[i - 1].hash, table->Entries()[i].hash);
    for (const Row& r : rows)
        EXPECT_EQ(table->Find(TextCrc(r.path)) != nullptr, r.native) << r.path;
    DestroyBoundFieldTable(table);
}

namespace
{
// A custom binding over one registered property: the rect transform's
// pivot x, read and written through accessors as the property binding does.
float PivotX(Object& o)
{
    return static_cast<UI::RectTransform&>(o).GetPivot().x;
}
void SetPivotX(Object& o, float v)
{
    UI::RectTransform& t = static_cast<UI::RectTransform&>(o);
    t.SetPivot(Vector2f(v, t.GetPivot().y));
}

class BindingCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = CreateGameObject("Hud", "Transform", nullptr);
        panel = CreateGameObject("Panel", "RectTransform", nullptr);
        badge = CreateGameObject("Badge", "Transform", nullptr);
        panel->QueryComponent<Transform>()->SetParent(root->QueryComponent<Transform>());
        badge->QueryComponent<Transform>()->SetParent(panel->QueryComponent<Transform>());
    }
    void TearDown() override { DestroyImmediateChecked(root); }

    GenericBinding Binding(const char* path, int32_t classID, const char* attribute, uint8_t custom = 0)
    {
        GenericBinding b;
        b.path = path[0] ? TextCrc(path) : 0;
        b.attribute = TextCrc(attribute);
        b.typeID = classID;
        b.customType = custom;
        return b;
    }

    AnimationBindingCache cache;
    GameObject *root = nullptr, *panel = nullptr, *badge = nullptr;
};
} // namespace

TEST_F(BindingCacheTest, NativeFieldsActiveStatesAndTheAnimatorsOwnCurves)
{
    Transform& panelT = *panel->QueryComponent<Transform>();
    Transform& badgeT = *badge->QueryComponent<Transform>();
    Transform& rootT = *root->QueryComponent<Transform>();
    struct Row
    {
        const char* what;
        GenericBinding binding;
        Transform* target;
        bool bound;
        int32_t type;
    };
    const Row rows[] = {
        {"nested float", Binding("Panel", kClassID_RectTransform, "m_AnchoredPosition.x"), &panelT, true,
         kBoundValueFloat},
        {"unknown field", Binding("Panel", kClassID_RectTransform, "m_AnchoredPosition.w"), &panelT, false, 0},
        {"class absent", Binding("Badge", kClassID_RectTransform, "m_AnchoredPosition.x"), &badgeT, false, 0},
        {"child active", Binding("Panel/Badge", kClassID_GameObject, "m_IsActive"), &badgeT, true,
         kBoundValueActiveState},
        {"own active", Binding("", kClassID_GameObject, "m_IsActive"), &rootT, false, 0},
        {"other field", Binding("Panel/Badge", kClassID_GameObject, "m_Layer"), &badgeT, false, 0},
        {"animator", Binding("", kClassID_Animator, "speed"), &rootT, true, kBoundValueNone},
        {"no custom", Binding("Panel", kClassID_RectTransform, "m_Pivot.x", 28), &panelT, false, 0},
    };
    for (const Row& r : rows)
    {
        BoundValue v;
        EXPECT_EQ(cache.BindFloatValue(r.binding, *r.target, v), r.bound) << r.what;
        EXPECT_EQ(v.type, r.type) << r.what;
    }

    // Writes report a change only when the stored value changed; the
    // animator's own curves never write.
    BoundValue x;
    ASSERT_TRUE(cache.BindFloatValue(rows[0].binding, panelT, x));
    UI::RectTransform& rect = static_cast<UI::RectTransform&>(panelT);
    EXPECT_TRUE(SetBoundFloat(x, 3.5f));
    EXPECT_EQ(rect.GetAnchoredPosition().x, 3.5f);
    EXPECT_FALSE(SetBoundFloat(x, 3.5f));
    EXPECT_EQ(GetBoundFloat(x), 3.5f);
    BoundValue animator;
    cache.BindFloatValue(rows[6].binding, rootT, animator);
    EXPECT_FALSE(SetBoundFloat(animator, 2.0f));

    // Active states switch by the 0.001 threshold and report no change.
    BoundValue active;
    ASSERT_TRUE(cache.BindFloatValue(rows[3].binding, badgeT, active));
    const struct
    {
        float value;
        bool on;
    } steps[] = {{0.0f, false}, {0.0015f, true}, {0.0005f, false}, {-0.002f, true}, {-0.0009f, false}};
    for (const auto& s : steps)
    {
        EXPECT_FALSE(SetBoundFloat(active, s.value));
        EXPECT_EQ(badge->IsSelfActive(), s.on) << s.value;
        EXPECT_EQ(GetBoundFloat(active), s.on ? 1.0f : 0.0f);
    }
}

// A camera's "m_Enabled" binds through the behaviour slot and switches the
// camera by the 0.001 threshold; the same curve on the animator binds
// nothing, so its clips never switch the animator itself.
TEST_F(BindingCacheTest, ANativeBehavioursEnabledFlagBindsAndTheAnimatorsDoesNot)
{
    RegisterBehaviourAnimationBinding(cache);
    CoreString error;
    Camera* camera = static_cast<Camera*>(AddComponent(*panel, &Camera::s_TypeRecord, nullptr, &error));
    ASSERT_NE(camera, nullptr) << error.c_str();
    Animator* animator = static_cast<Animator*>(AddComponent(*root, &Animator::s_TypeRecord, nullptr, &error));
    ASSERT_NE(animator, nullptr) << error.c_str();

    GenericBinding onCamera = Binding("Panel", kClassID_Camera, "m_Enabled");
    ASSERT_TRUE(cache.GenerateCustomBinding(kClassID_Camera, "m_Enabled", false, onCamera));
    EXPECT_EQ(onCamera.customType, kBehaviourEnabledBinding);
    BoundValue v;
    ASSERT_TRUE(cache.BindFloatValue(onCamera, *panel->QueryComponent<Transform>(), v));
    EXPECT_EQ(v.target, camera);
    const struct
    {
        float value;
        bool on;
    } steps[] = {{0.0005f, false}, {0.002f, true}, {-0.0009f, false}, {-0.5f, true}};
    for (const auto& s : steps)
    {
        SetBoundFloat(v, s.value);
        EXPECT_EQ(camera->GetEnabled(), s.on) << s.value;
        EXPECT_EQ(GetBoundFloat(v), s.on ? 1.0f : 0.0f) << s.value;
    }

    GenericBinding onAnimator = Binding("", kClassID_Animator, "m_Enabled");
    ASSERT_TRUE(cache.GenerateCustomBinding(kClassID_Animator, "m_Enabled", false, onAnimator));
    BoundValue none;
    EXPECT_FALSE(cache.BindFloatValue(onAnimator, *root->QueryComponent<Transform>(), none));
    EXPECT_EQ(none.type, kBoundValueNone);
    EXPECT_TRUE(animator->GetEnabled());
}

TEST_F(BindingCacheTest, CustomBindingsResolveThroughTheirSlot)
{
    GenericPropertyBinding pivot;
    pivot.RegisterProperty("m_Pivot.x", &PivotX, &SetPivotX);
    uint32_t hash = 0;
    EXPECT_TRUE(pivot.LookupAttribute("m_Pivot.x", hash));
    EXPECT_EQ(hash, TextCrc("m_Pivot.x"));
    EXPECT_FALSE(pivot.LookupAttribute("m_Pivot.y", hash));

    EXPECT_FALSE(cache.RegisterCustomBinding(&UI::RectTransform::s_TypeRecord, 31, &pivot));
    ASSERT_TRUE(cache.RegisterCustomBinding(&UI::RectTransform::s_TypeRecord, 28, &pivot));
    Transform& panelT = *panel->QueryComponent<Transform>();
    BoundValue v;
    ASSERT_TRUE(cache.BindFloatValue(Binding("Panel", kClassID_RectTransform, "m_Pivot.x", 28), panelT, v));
    EXPECT_EQ(v.type, 28);
    EXPECT_EQ(v.custom, &pivot);
    EXPECT_EQ(v.target, panelT.GetGameObject().QueryComponent<Transform>());
    EXPECT_FALSE(SetBoundFloat(v, 0.25f)); // the binding's target sees its own writes
    EXPECT_EQ(static_cast<UI::RectTransform&>(panelT).GetPivot().x, 0.25f);
    EXPECT_EQ(GetBoundFloat(v), 0.25f);
    // Another slot, or a name the binding does not know: nothing bound.
    EXPECT_FALSE(cache.BindFloatValue(Binding("Panel", kClassID_RectTransform, "m_Pivot.x", 27), panelT, v));
    EXPECT_FALSE(cache.BindFloatValue(Binding("Panel", kClassID_RectTransform, "m_Pivot.y", 28), panelT, v));
    EXPECT_EQ(v.type, kBoundValueNone);
    // A later registration for the slot replaces the earlier one.
    GenericPropertyBinding other;
    cache.RegisterCustomBinding(&UI::RectTransform::s_TypeRecord, 28, &other);
    EXPECT_EQ(cache.GetCustomBinding(28), &other);
}

// A slot's accessors treat the component as the class the slot was
// registered for, so a curve naming another class (the transform under a
// renderer's or a rect transform's slot) binds nothing; a component of the
// slot's class or a class derived from it binds.
// A binding holds at most 16 properties: the first 16 get the indices 0 to
// 15, a 17th is refused with -1 and cannot be looked up.
TEST(GenericPropertyBindingLimit, ASeventeenthPropertyIsRefused)
{
    GenericPropertyBinding binding;
    const char* names[17] = {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8",
                             "p9", "pa", "pb", "pc", "pd", "pe", "pf", "pg"};
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(binding.RegisterProperty(names[i], &PivotX, &SetPivotX), i) << names[i];
    EXPECT_EQ(binding.RegisterProperty(names[16], &PivotX, &SetPivotX), -1);
    uint32_t hash = 0;
    EXPECT_TRUE(binding.LookupAttribute("pf", hash));
    EXPECT_FALSE(binding.LookupAttribute("pg", hash));
}

TEST_F(BindingCacheTest, ACustomSlotReachesOnlyComponentsOfItsRegisteredClass)
{
    GenericPropertyBinding pivot;
    pivot.RegisterProperty("m_Pivot.x", &PivotX, &SetPivotX);
    ASSERT_TRUE(cache.RegisterCustomBinding(&UI::RectTransform::s_TypeRecord, 28, &pivot));
    RegisterRendererAnimationBindings(cache);
    CoreString error;
    ASSERT_NE(AddComponent(*badge, &MeshRenderer::s_TypeRecord, nullptr, &error), nullptr) << error.c_str();
    Transform& rootT = *root->QueryComponent<Transform>();
    Transform& panelT = *panel->QueryComponent<Transform>();
    Transform& badgeT = *badge->QueryComponent<Transform>();
    const int32_t meshRenderer = MeshRenderer::s_TypeRecord.classID;
    struct Row
    {
        const char* what;
        GenericBinding binding;
        Transform* target;
        bool bound;
    };
    const Row rows[] = {
        {"plain transform, rect slot", Binding("", kClassID_Transform, "m_Pivot.x", 28), &rootT, false},
        {"rect transform named as transform", Binding("Panel", kClassID_Transform, "m_Pivot.x", 28), &panelT, true},
        {"rect transform, renderer slot",
         Binding("Panel", kClassID_Transform, "m_ReceiveShadows", kRendererPropertyBinding), &panelT, false},
        {"badge transform, renderer slot",
         Binding("Panel/Badge", kClassID_Transform, "m_ReceiveShadows", kRendererPropertyBinding), &badgeT, false},
        {"mesh renderer, renderer slot",
         Binding("Panel/Badge", meshRenderer, "m_ReceiveShadows", kRendererPropertyBinding), &badgeT, true},
    };
    for (const Row& r : rows)
    {
        BoundValue v;
        EXPECT_EQ(cache.BindFloatValue(r.binding, *r.target, v), r.bound) << r.what;
        EXPECT_EQ(v.type, r.bound ? int32_t(r.binding.customType) : int32_t(kBoundValueNone)) << r.what;
        if (r.bound)
        {
            const TypeRecord* slotClass =
                r.binding.customType == 28 ? &UI::RectTransform::s_TypeRecord : &Renderer::s_TypeRecord;
            EXPECT_TRUE(v.target->IsDerivedFrom(slotClass)) << r.what;
        }
    }
}

namespace
{
float s_Step = 0.25f;

// Panel's anchored x rises 0 to 8 over a second; Badge is off for the first
// half second and on after.
AnimationClip* PopUpClip()
{
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    auto curve = [&](const char* path, int32_t classID, const char* attribute,
                     std::initializer_list<std::pair<float, float>> keys, bool stepped)
    {
        FloatCurve f;
        for (const auto& [t, v] : keys)
        {
            Keyframe k;
            k.time = t;
            k.value = v;
            if (stepped)
                k.inSlope = k.outSlope = std::numeric_limits<float>::infinity();
            else
                k.inSlope = k.outSlope = 8.0f;
            f.curve.GetKeysForEditing().push_back(k);
        }
        f.path = CoreString(path);
        f.attribute = CoreString(attribute);
        f.classID = classID;
        clip->m_FloatCurves.push_back(f);
    };
    curve("Panel", kClassID_RectTransform, "m_AnchoredPosition.x", {{0.0f, 0.0f}, {1.0f, 8.0f}}, false);
    curve("Panel/Badge", kClassID_GameObject, "m_IsActive", {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 1.0f}}, true);
    clip->BuildMuscleClipFromCurves(true);
    return clip;
}
} // namespace

TEST_F(BindingCacheTest, AnAnimatorDrivesNestedNativeFieldsAndChildActiveStates)
{
    InitializePlayableSystem();
    GetDirectorHostServices() = DirectorHostServices();
    GetDirectorHostServices().frameDeltaTime = [] { return s_Step; };
    AnimationClip* clip = PopUpClip();
    AnimatorController* controller = animatortest::BoolSwitchedController("open", "Open", "Closed", 0, clip, clip);
    CoreString error;
    Animator* animator = static_cast<Animator*>(AddComponent(*root, &Animator::s_TypeRecord, nullptr, &error));
    ASSERT_NE(animator, nullptr) << error.c_str();
    animator->SetController(controller);
    auto frame = []
    {
        gFrameSteps.directorPreFrame();
        gFrameSteps.directorStage2();
        gFrameSteps.directorStage3();
        gFrameSteps.directorStage4();
        gFrameSteps.directorUpdate();
        gFrameSteps.directorLateStages();
    };
    const UI::RectTransform& rect = *static_cast<UI::RectTransform*>(panel->QueryComponent<Transform>());
    // Frames of 0.25 s from the state's entry at 0 when the controller was
    // set, so frame k shows t = 0.25 (k + 1): x = 8 t; the badge is off
    // before 0.5 s and on from it.
    const struct
    {
        float x;
        bool badge;
    } expected[] = {{2.0f, false}, {4.0f, true}, {6.0f, true}};
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        frame();
        EXPECT_NEAR(rect.GetAnchoredPosition().x, expected[i].x, 1e-4f) << i;
        EXPECT_EQ(badge->IsSelfActive(), expected[i].badge) << i;
    }
    DestroyImmediateChecked(animator);
    GetPlayableGraphRegistry().ProcessCommands();
    Object::DestroyObject(controller);
    Object::DestroyObject(clip);
    CleanupPlayableSystem();
    GetDirectorHostServices() = DirectorHostServices();
}
