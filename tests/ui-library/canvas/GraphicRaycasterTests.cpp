// UI drawables on real canvases: what the graphic raycaster hits under a
// pointer (deepest first, skipping elements never drawn, not receiving,
// turned away or filtered out), and what a drawable pushes and marks. Built
// into the graphics API suite, which runs the canvas classes and a 1024 x 768
// screen.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/objects/GameObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"
#include "engine/text-and-canvas/canvas/Canvas.h"
#include "engine/text-and-canvas/canvas/CanvasDrawing.h"
#include "engine/text-and-canvas/canvas/CanvasGroup.h"
#include "tests/scripting-api-graphics/GraphicsApiSupport.h"
#include "tests/support/ScannedFixture.h"
#include "ui-library/drawables/GraphicRaycaster.h"
#include "ui-library/events/EventSystem.h"
#include "ui-library/layout/CanvasScaler.h"
#include "ui-library/layout/RectGeometry.h"
#include "zaltro/gc.h"
#include "zaltro/icall.h"
#include "zaltro/register.h"

namespace UiCanvasTests
{
using namespace OrvexEngine::UI;
using OrvexEngine::Vector2;

// The plainest drawable: the default quad over its rect.
class PlainPanel : public UIDrawable
{
    ZALTRO_DECLARE(PlainPanel)
public:
    void ctor() { UIDrawable::ctor(); }
};

// A raycast filter that accepts or refuses every point, and counts its calls.
class FixedFilter : public OrvexEngine::NovaBehaviour, public RaycastLocationFilter
{
    ZALTRO_DECLARE(FixedFilter)
public:
    bool accepts;
    int32_t asked;
    void ctor() { NovaBehaviour::ctor(); }
    bool AcceptsRaycastAt(Vector2, Ref<OrvexEngine::Camera>) override
    {
        ++asked;
        return accepts;
    }
};

// A drawable on the vertex-helper path.
class HelperPanel : public UIDrawable
{
    ZALTRO_DECLARE(HelperPanel)
public:
    void ctor()
    {
        UIDrawable::ctor();
        SetLegacyMeshPath(false);
    }
};

// A mesh modifier that notes how many vertices each call hands it.
class VertexCountModifier : public OrvexEngine::NovaBehaviour, public IMeshModifier
{
    ZALTRO_DECLARE(VertexCountModifier)
public:
    int32_t calls;
    int32_t lastVertexCount;
    void ctor() { NovaBehaviour::ctor(); }
    void ModifyMesh(Ref<OrvexEngine::Mesh>) override { ++calls; }
    void ModifyMesh(Ref<VertexHelper> vh) override
    {
        ++calls;
        lastVertexCount = vh->VertexCount();
    }
};

// A queued layout element that resizes another rect while the layout pass
// runs, and notes what that resize marked on the drawable there.
class ResizeDuringLayout : public System::Object, public RebuildableElement
{
    ZALTRO_DECLARE(ResizeDuringLayout)
public:
    Ref<OrvexEngine::Transform> place;
    Ref<UIDrawable> drawable;
    int32_t layoutMarks;
    bool verticesMarked;
    int32_t layoutMarksDuringPass;
    void ctor() {}
    void HeardLayoutMark() { ++layoutMarks; }
    void PerformStage(RebuildStage stage) override
    {
        if (stage != RebuildStage::Layout)
            return;
        RectGeometry::SetSizeDelta(drawable->get_transform(), Vector2{64, 32});
        verticesMarked = drawable->verticesDirty;
        layoutMarksDuringPass = layoutMarks;
    }
    Ref<OrvexEngine::Transform> GetTransform() override { return place; }
    void LayoutPassDone() override {}
    void GraphicPassDone() override {}
    bool IsDestroyedElement() override { return false; }
};
} // namespace UiCanvasTests

ZALTRO_CLASS_NAMED(UiCanvasTests::PlainPanel, "UiTests", "PlainPanel", "GraphicsApiTests.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::UI::UIDrawable>();
    c.Ctor<&UiCanvasTests::PlainPanel::ctor>();
}
ZALTRO_CLASS_NAMED(UiCanvasTests::FixedFilter, "UiTests", "FixedFilter", "GraphicsApiTests.dll",
                   zaltro::TypeAttr::Public)
{
    using T = UiCanvasTests::FixedFilter;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Implements<OrvexEngine::UI::RaycastLocationFilter>();
    c.Field("accepts", &T::accepts);
    c.Field("asked", &T::asked);
    c.Ctor<&T::ctor>();
}
ZALTRO_CLASS_NAMED(UiCanvasTests::HelperPanel, "UiTests", "HelperPanel", "GraphicsApiTests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::UI::UIDrawable>();
    c.Ctor<&UiCanvasTests::HelperPanel::ctor>();
}
ZALTRO_CLASS_NAMED(UiCanvasTests::VertexCountModifier, "UiTests", "VertexCountModifier", "GraphicsApiTests.dll",
                   zaltro::TypeAttr::Public)
{
    using T = UiCanvasTests::VertexCountModifier;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Implements<OrvexEngine::UI::IMeshModifier>();
    c.Field("calls", &T::calls);
    c.Field("lastVertexCount", &T::lastVertexCount);
    c.Ctor<&T::ctor>();
}
ZALTRO_CLASS_NAMED(UiCanvasTests::ResizeDuringLayout, "UiTests", "ResizeDuringLayout", "GraphicsApiTests.dll",
                   zaltro::TypeAttr::Public)
{
    using T = UiCanvasTests::ResizeDuringLayout;
    c.Implements<OrvexEngine::UI::RebuildableElement>();
    c.Field("place", &T::place);
    c.Field("drawable", &T::drawable);
    c.Ctor<&T::ctor>();
}

namespace
{
using namespace OrvexEngine::UI;
using namespace OrvexEngine::EventSystems;

// The display query: by default no multi-display mapping (all zero), as the
// player answers on one screen; a test may claim another display.
int32_t s_PointerDisplay = 0;
int32_t ScreenWidth()
{
    return graphicsapitest::kScreenWidth;
}
int32_t ScreenHeight()
{
    return graphicsapitest::kScreenHeight;
}
int32_t RelativeMouseAtStandIn(int32_t x, int32_t y, int32_t* rx, int32_t* ry)
{
    *rx = s_PointerDisplay ? x : 0;
    *ry = s_PointerDisplay ? y : 0;
    return s_PointerDisplay;
}
using RelativeMouseAtCall =
    zaltro::ICall<zaltro::FixedName("OrvexEngine.Display::RelativeMouseAtImpl(System.Int32,System.Int32,"
                                    "System.Int32&,System.Int32&)"),
                  int32_t (*)(int32_t, int32_t, int32_t*, int32_t*)>;
using graphicsapitest::Wrap;
using OrvexEngine::Vector2;
using UiCanvasTests::FixedFilter;
using UiCanvasTests::HelperPanel;
using UiCanvasTests::PlainPanel;
using UiCanvasTests::ResizeDuringLayout;
using UiCanvasTests::VertexCountModifier;

class UiGraphicRaycast : public ::testing::Test, public testsupport::ScannedFixture
{
protected:
    // An overlay canvas covering the screen, its centre at (512, 384): a
    // child rect at anchored position (x, y) of size (w, h) covers screen
    // x in [512 + x - w/2, 512 + x + w/2].
    void SetUp() override
    {
        // Other suites register their own display query: use this one and
        // let the call site look it up again afterwards.
        s_PointerDisplay = 0;
        zaltro::AddInternalCall("OrvexEngine.Display::RelativeMouseAtImpl",
                                reinterpret_cast<void*>(&RelativeMouseAtStandIn));
        RelativeMouseAtCall::slot.store(nullptr);
        if (zaltro::ResolveInternalCall("OrvexEngine.Screen::get_width") == nullptr)
        {
            zaltro::AddInternalCall("OrvexEngine.Screen::get_width", reinterpret_cast<void*>(&ScreenWidth));
            zaltro::AddInternalCall("OrvexEngine.Screen::get_height", reinterpret_cast<void*>(&ScreenHeight));
        }
        m_Root = CreateGameObject("Canvas", "RectTransform", nullptr);
        CoreString error(kMemTempAlloc);
        m_Canvas = static_cast<UI::Canvas*>(AddComponent(*m_Root, &UI::Canvas::s_TypeRecord, nullptr, &error));
        ASSERT_NE(m_Canvas, nullptr) << error.c_str();
        m_Canvas->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
        root = Wrap<OrvexEngine::GameObject>(m_Root);
        Ref<OrvexEngine::Transform> rt = root->get_transform();
        rt->set_position(OrvexEngine::Vector3{512, 384, 0});
        RectGeometry::SetSizeDelta(rt, Vector2{1024, 768});
        caster = root->AddComponent<GraphicRaycaster>();
    }
    void TearDown() override
    {
        DestroyObjectWithChecks(m_Root);
        RelativeMouseAtCall::slot.store(nullptr);
    }

    Ref<OrvexEngine::GameObject> Child(const char* name, Ref<OrvexEngine::GameObject> parent, float x, float y, float w,
                                       float h)
    {
        Ref<OrvexEngine::GameObject> g =
            Wrap<OrvexEngine::GameObject>(CreateGameObject(name, "RectTransform", nullptr));
        Ref<OrvexEngine::Transform> t = g->get_transform();
        t->SetParent(parent->get_transform(), false);
        RectGeometry::SetAnchorMin(t, Vector2{0.5f, 0.5f});
        RectGeometry::SetAnchorMax(t, Vector2{0.5f, 0.5f});
        RectGeometry::SetAnchoredPosition(t, Vector2{x, y});
        RectGeometry::SetSizeDelta(t, Vector2{w, h});
        return g;
    }
    Ref<PlainPanel> Panel(const char* name, Ref<OrvexEngine::GameObject> parent, float x, float y, float w, float h)
    {
        Ref<OrvexEngine::GameObject> g = Child(name, parent, x, y, w, h);
        g->AddComponent<OrvexEngine::CanvasRenderer>();
        return g->AddComponent<PlainPanel>();
    }
    // One frame of the canvases: the rebuild queue pushes meshes, the
    // canvases number their elements.
    static void Frame() { UI::WillRenderCanvases(); }

    std::vector<std::string> Cast(float x, float y, int32_t already = 0)
    {
        Ref<PointerEventRecord> record = zaltro::New<PointerEventRecord>(Ref<EventSystem>());
        record->pointerPosition = Vector2{x, y};
        results = zaltro::New<RaycastResultListOf>();
        for (int32_t i = 0; i < already; ++i)
            results->Add(RaycastResult{});
        caster->Raycast(record, results);
        std::vector<std::string> names;
        for (int32_t i = already; i < results->get_Count(); ++i)
            names.push_back(results->get_Item(i).m_GameObject->get_name()->ToUtf8());
        return names;
    }

    GameObject* m_Root = nullptr;
    UI::Canvas* m_Canvas = nullptr;
    Ref<OrvexEngine::GameObject> root;
    Ref<GraphicRaycaster> caster;
    Ref<RaycastResultListOf> results;
};
} // namespace

namespace
{
TEST_F(UiGraphicRaycast, HitsComeDeepestFirstWithConsecutiveIndicesAfterThoseAlreadyListed)
{
    // back covers x 412..612, y 334..434; front (drawn after it, deeper)
    // covers x 492..532, y 374..394; side covers x 712..752 only.
    Panel("back", root, 0, 0, 200, 100);
    Panel("front", root, 0, 0, 40, 20);
    Panel("side", root, 220, 0, 40, 20);
    m_Canvas->SetSortingOrder(7);
    Frame();

    struct Case
    {
        float x, y;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {512, 384, {"front", "back"}}, // both under the point
        {420, 340, {"back"}},          // inside back only
        {720, 384, {"side"}},
        {300, 384, {}}, // over the canvas, over no element
    };
    for (const Case& c : cases)
        EXPECT_EQ(Cast(c.x, c.y), c.expected) << c.x << "," << c.y;

    ASSERT_EQ(Cast(512, 384, 2).size(), 2u);
    const RaycastResult first = results->get_Item(2), second = results->get_Item(3);
    EXPECT_EQ(first.hitIndex, 2.0f);
    EXPECT_EQ(second.hitIndex, 3.0f);
    EXPECT_GT(first.drawDepth, second.drawDepth);
    EXPECT_EQ(first.hitDistance, 0.0f); // overlay canvases have no distance
    EXPECT_EQ(first.sortOrderInLayer, 7);
    EXPECT_EQ(first.hitScreenPoint.x, 512.0f);
    EXPECT_EQ(first.raycaster.get(), static_cast<RaycasterBase*>(caster.get()));
    EXPECT_EQ(caster->GetSortOrderPriority(), 7);
    EXPECT_EQ(caster->GetEventCamera(), nullptr);

    // The pointer on display 1 is not this overlay's (display 0).
    s_PointerDisplay = 1;
    EXPECT_TRUE(Cast(512, 384).empty());
    m_Canvas->SetTargetDisplay(1);
    EXPECT_EQ(Cast(512, 384), (std::vector<std::string>{"front", "back"}));
}

TEST_F(UiGraphicRaycast, TheLastHitsOutliveACollectionAfterTheCast)
{
    // Once a cast has returned, only the fixture names its hit list: a
    // collection before the test reads it must leave the hits in place.
    Panel("back", root, 0, 0, 200, 100);
    Frame();
    ASSERT_EQ(Cast(512, 384), std::vector<std::string>{"back"});
    const uint64_t weak = zaltro::GCHandleNewWeak(results.get());
    zaltro::Collect();
    const bool kept = zaltro::GCHandleTarget(weak) != nullptr;
    zaltro::GCHandleFree(weak);
    ASSERT_TRUE(kept) << "the fixture's hit list was collected";
    ASSERT_EQ(results->get_Count(), 1);
    EXPECT_EQ(results->get_Item(0).m_GameObject->get_name()->ToUtf8(), "back");
}

TEST_F(UiGraphicRaycast, ElementsNeverDrawnNotReceivingOrTurnedAwayAreNotHit)
{
    Ref<PlainPanel> silent = Panel("silent", root, 0, 0, 100, 100);
    silent->SetReceivesRaycasts(false);
    Ref<PlainPanel> turned = Panel("turned", root, 0, 0, 100, 100);
    // Half a turn about the vertical axis: it faces away from the viewer.
    turned->get_transform()->set_rotation(OrvexEngine::Quaternion{0, 1, 0, 0});
    Panel("drawn", root, 0, 0, 100, 100);
    Frame();
    Panel("late", root, 0, 0, 100, 100); // not drawn by any frame yet

    EXPECT_EQ(Cast(512, 384), std::vector<std::string>{"drawn"});
    caster->SetIgnoreReversed(false);
    EXPECT_EQ(Cast(512, 384), (std::vector<std::string>{"drawn", "turned"}));
    Frame();
    EXPECT_EQ(Cast(512, 384), (std::vector<std::string>{"late", "drawn", "turned"}));
}

TEST_F(UiGraphicRaycast, FiltersAboveAnElementDecideUpToACanvasThatOverridesSorting)
{
    // root > holder (filter) > inner (canvas, sorting overridden, filter) > panel (filter)
    Ref<OrvexEngine::GameObject> holder = Child("holder", root, 0, 0, 400, 400);
    Ref<OrvexEngine::GameObject> inner = Child("inner", holder, 0, 0, 400, 400);
    Ref<OrvexEngine::Canvas> nested = inner->AddComponent<OrvexEngine::Canvas>();
    Ref<PlainPanel> panel = Panel("panel", inner, 0, 0, 100, 100);
    Ref<FixedFilter> own = panel->get_gameObject()->AddComponent<FixedFilter>();
    Ref<FixedFilter> atInner = inner->AddComponent<FixedFilter>();
    Ref<FixedFilter> atHolder = holder->AddComponent<FixedFilter>();

    struct Case
    {
        bool override_, own, inner, holder;
        bool accepted;
        int holderAsked;
    };
    const Case cases[] = {
        {false, true, true, true, true, 1},   {false, true, true, false, false, 1}, // a refusal further up counts
        {false, false, true, true, false, 0}, // the walk ends at the first refusal
        {true, true, true, false, true, 0},   // the overriding canvas's level is the last
        {true, true, false, true, false, 0},  // ...but its own filters are still asked
    };
    for (const Case& c : cases)
    {
        nested->set_overrideSorting(c.override_);
        own->accepts = c.own;
        atInner->accepts = c.inner;
        atHolder->accepts = c.holder;
        atHolder->asked = 0;
        EXPECT_EQ(panel->AcceptsRaycast(Vector2{512, 384}, nullptr), c.accepted) << c.override_ << c.own << c.inner;
        EXPECT_EQ(atHolder->asked, c.holderAsked) << c.override_ << c.own << c.inner;
    }
    panel->set_enabled(false);
    EXPECT_FALSE(panel->AcceptsRaycast(Vector2{512, 384}, nullptr));
}

TEST_F(UiGraphicRaycast, TheRegistryFollowsEnableAndDisable)
{
    Ref<PlainPanel> a = Panel("a", root, 0, 0, 10, 10);
    Ref<PlainPanel> b = Panel("b", root, 0, 0, 10, 10);
    Ref<OrvexEngine::Canvas> canvas = Wrap<OrvexEngine::Canvas>(m_Canvas);
    EXPECT_EQ(UIDrawableRegistry::GetForCanvas(canvas)->get_Count(), 2);
    a->set_enabled(false);
    ASSERT_EQ(UIDrawableRegistry::GetForCanvas(canvas)->get_Count(), 1);
    EXPECT_EQ(UIDrawableRegistry::GetForCanvas(canvas)->get_Item(0).get(), b.get());
    b->set_enabled(false);
    EXPECT_EQ(UIDrawableRegistry::GetInstance()->drawablesByCanvas->ContainsKey(canvas), false);
    EXPECT_EQ(UIDrawableRegistry::GetForCanvas(canvas)->get_Count(), 0);
    EXPECT_EQ(UIDrawableRegistry::GetForCanvas(nullptr)->get_Count(), 0);
}

TEST_F(UiGraphicRaycast, ACanvasEnabledOrDisabledAboveADrawableMovesItToItsNearestCanvas)
{
    // root canvas > holder > panel: a canvas added to the holder takes the
    // panel into its registry; disabled, it hands it back to the root.
    Ref<OrvexEngine::GameObject> holder = Child("holder", root, 0, 0, 100, 100);
    Ref<PlainPanel> panel = Panel("panel", holder, 0, 0, 10, 10);
    Ref<OrvexEngine::Canvas> rootCanvas = Wrap<OrvexEngine::Canvas>(m_Canvas);
    ASSERT_EQ(UIDrawableRegistry::GetForCanvas(rootCanvas)->get_Count(), 1);
    ASSERT_EQ(UIDrawableRegistry::GetForCanvas(rootCanvas)->get_Item(0).get(), panel.get());
    Ref<OrvexEngine::Canvas> nested = holder->AddComponent<OrvexEngine::Canvas>();
    ASSERT_TRUE(nested);
    EXPECT_EQ(UIDrawableRegistry::GetForCanvas(nested)->get_Count(), 1) << "the new canvas holds the panel";
    EXPECT_EQ(UIDrawableRegistry::GetForCanvas(rootCanvas)->get_Count(), 0);
    nested->set_enabled(false);
    EXPECT_EQ(UIDrawableRegistry::GetForCanvas(rootCanvas)->get_Count(), 1) << "back under the root";
    EXPECT_EQ(UIDrawableRegistry::GetForCanvas(nested)->get_Count(), 0);
}

TEST_F(UiGraphicRaycast, TheDefaultQuadCoversTheRectWithTheTintInBytes)
{
    // Size 100 x 50 about a centred pivot: corners at (-50, -25) and (50, 25).
    Ref<PlainPanel> panel = Panel("quad", root, 30, 0, 100, 50);
    panel->SetColor(OrvexEngine::Color{1.0f, 0.5f, 0.0f, 2.0f});
    Ref<VertexHelper> vh = zaltro::New<VertexHelper>();
    panel->OnPopulateMesh(vh);
    ASSERT_EQ(vh->VertexCount(), 4);
    const float expected[4][4] = {{-50, -25, 0, 0}, {-50, 25, 0, 1}, {50, 25, 1, 1}, {50, -25, 1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        const OrvexEngine::Vector3 p = vh->positionStream->get_Item(i);
        const Vector2 uv = vh->uv0Stream->get_Item(i);
        EXPECT_EQ(p.x, expected[i][0]) << i;
        EXPECT_EQ(p.y, expected[i][1]) << i;
        EXPECT_EQ(uv.x, expected[i][2]) << i;
        EXPECT_EQ(uv.y, expected[i][3]) << i;
        const OrvexEngine::Color32 c = vh->colorStream->get_Item(i);
        // 0.5 x 255 = 127.5 truncates to 127; 2 clamps to 1.
        EXPECT_EQ((std::vector<int>{c.r, c.g, c.b, c.a}), (std::vector<int>{255, 127, 0, 255}));
    }
    std::vector<int32_t> indices;
    for (int32_t i = 0; i < vh->IndexCount(); ++i)
        indices.push_back(vh->indexStream->get_Item(i));
    EXPECT_EQ(indices, (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
}

TEST_F(UiGraphicRaycast, SettersMarkOnlyRealChangesAndACulledElementKeepsItsMarks)
{
    Ref<PlainPanel> panel = Panel("p", root, 0, 0, 10, 10);
    Frame();
    EXPECT_FALSE(panel->verticesDirty);
    EXPECT_FALSE(panel->materialDirty);
    panel->SetColor(OrvexEngine::Color{1, 1, 1, 1}); // same value
    EXPECT_FALSE(panel->verticesDirty);
    panel->SetColor(OrvexEngine::Color{1, 1, 0.5f, 1});
    EXPECT_TRUE(panel->verticesDirty);
    EXPECT_FALSE(panel->materialDirty);
    panel->SetMaterial(nullptr); // already none
    EXPECT_FALSE(panel->materialDirty);
    EXPECT_EQ(panel->GetMaterial(), UIDrawable::GetSharedDefaultMaterial());

    panel->MarkMaterialDirty();
    EXPECT_TRUE(panel->materialDirty);
    panel->GetCanvasRenderer()->set_cull(true);
    panel->PerformStage(RebuildStage::BeforeRender);
    EXPECT_TRUE(panel->verticesDirty);
    EXPECT_TRUE(panel->materialDirty);
    panel->GetCanvasRenderer()->set_cull(false);
    panel->PerformStage(RebuildStage::Layout); // only the render stage works
    EXPECT_TRUE(panel->verticesDirty);
    panel->PerformStage(RebuildStage::BeforeRender);
    EXPECT_FALSE(panel->verticesDirty);
    EXPECT_FALSE(panel->materialDirty);
}

TEST_F(UiGraphicRaycast, FadesChangeTheRendererColourNotTheTint)
{
    Ref<PlainPanel> panel = Panel("p", root, 0, 0, 10, 10);
    Ref<OrvexEngine::CanvasRenderer> renderer = panel->GetCanvasRenderer();
    // On an object not active in the hierarchy a fade lands at once.
    root->SetActive(false);
    renderer->SetColor(OrvexEngine::Color{0.25f, 0.5f, 0.75f, 1});
    panel->FadeColor(OrvexEngine::Color{0, 0, 0, 0}, 1, true, false, false); // neither part: nothing
    EXPECT_EQ(renderer->GetColor().a, 1.0f);
    panel->FadeAlpha(0.5f, 1, true);
    const OrvexEngine::Color c = renderer->GetColor();
    EXPECT_EQ((std::vector<float>{c.r, c.g, c.b, c.a}), (std::vector<float>{0.25f, 0.5f, 0.75f, 0.5f}));
    panel->FadeColor(OrvexEngine::Color{1, 0, 0, 0.25f}, 1, true, true);
    const OrvexEngine::Color d = renderer->GetColor();
    EXPECT_EQ((std::vector<float>{d.r, d.g, d.b, d.a}), (std::vector<float>{1, 0, 0, 0.25f}));
    EXPECT_EQ(panel->GetColor().a, 1.0f);
}
} // namespace

namespace
{
TEST_F(UiGraphicRaycast, CanvasGroupsThatDoNotBlockLetThePointerThrough)
{
    // root > outer (group) > inner (group) > panel
    Ref<OrvexEngine::GameObject> outerObject = Child("outer", root, 0, 0, 400, 400);
    Ref<OrvexEngine::GameObject> innerObject = Child("inner", outerObject, 0, 0, 400, 400);
    Panel("panel", innerObject, 0, 0, 100, 100);
    auto* outer =
        static_cast<UI::CanvasGroup*>(AddComponent(*static_cast<GameObject*>(GetCachedPtrFromScriptingWrapper(
                                                       reinterpret_cast<ScriptingObjectPtr>(outerObject.get()))),
                                                   &UI::CanvasGroup::s_TypeRecord, nullptr, nullptr));
    auto* inner =
        static_cast<UI::CanvasGroup*>(AddComponent(*static_cast<GameObject*>(GetCachedPtrFromScriptingWrapper(
                                                       reinterpret_cast<ScriptingObjectPtr>(innerObject.get()))),
                                                   &UI::CanvasGroup::s_TypeRecord, nullptr, nullptr));
    Frame();
    struct Case
    {
        bool outerBlocks, innerBlocks, innerIgnoresParents;
        bool hit;
    };
    const Case cases[] = {
        {true, true, false, true},   {false, true, false, false}, // any group above that does not block
        {true, false, false, false}, {false, true, true, true},   // the inner group ignores the groups above it
        {false, false, true, false},
    };
    for (const Case& c : cases)
    {
        outer->SetBlocksRaycasts(c.outerBlocks);
        inner->SetBlocksRaycasts(c.innerBlocks);
        inner->SetIgnoreParentGroups(c.innerIgnoresParents);
        EXPECT_EQ(!Cast(512, 384).empty(), c.hit) << c.outerBlocks << c.innerBlocks << c.innerIgnoresParents;
    }
}
} // namespace

namespace
{
TEST_F(UiGraphicRaycast, PixelSnappingAppliesOnlyOnAPixelPerfectScreenSpaceCanvas)
{
    // The panel's rect is 10.25 x 10.25 about a centred pivot at the canvas
    // centre: corners at -5.125 and 5.125. Snapped, its corners land on whole
    // screen pixels (the canvas centre 512, 384 is one): -5 and 5, or -6 and 6
    // depending on rounding, but never the fractional input.
    Ref<PlainPanel> panel = Panel("p", root, 0, 0, 10.25f, 10.25f);
    const Vector2 point{3.3f, 4.6f};
    struct Case
    {
        int32_t renderMode;
        bool pixelPerfect;
        bool snaps;
    };
    const Case cases[] = {
        {UI::kRenderModeScreenSpaceOverlay, true, true},
        {UI::kRenderModeWorldSpace, true, false},
        {UI::kRenderModeScreenSpaceOverlay, false, false},
        {UI::kRenderModeScreenSpaceOverlay, true, true},
    };
    // (A native canvas keeps its scale factor above a small minimum, so the
    // scale-0 rule is not reachable from here.)
    for (const Case& c : cases)
    {
        m_Canvas->SetRenderMode(c.renderMode);
        m_Canvas->SetPixelPerfect(c.pixelPerfect);
        const Vector2 p = panel->SnapPointToPixels(point);
        const OrvexEngine::Rect r = panel->GetPixelSnappedRect();
        if (c.snaps)
        {
            EXPECT_EQ(p.x, 3.0f) << c.renderMode;
            EXPECT_EQ(p.y, 5.0f) << c.renderMode;
            EXPECT_EQ(r.m_XMin, std::round(r.m_XMin)) << c.renderMode;
            EXPECT_NE(r.m_XMin, -5.125f) << c.renderMode;
        }
        else
        {
            EXPECT_EQ(p.x, 3.3f) << c.renderMode << c.pixelPerfect;
            EXPECT_EQ(p.y, 4.6f) << c.renderMode << c.pixelPerfect;
            EXPECT_EQ((std::vector<float>{r.m_XMin, r.m_YMin, r.m_Width, r.m_Height}),
                      (std::vector<float>{-5.125f, -5.125f, 10.25f, 10.25f}))
                << c.renderMode << c.pixelPerfect;
        }
    }
}

TEST_F(UiGraphicRaycast, ANegativeRectGivesAnEmptyHelperThatTheModifiersStillSee)
{
    struct Case
    {
        float w, h;
        int32_t vertices;
    };
    const Case cases[] = {{20, 10, 4}, {-1, 10, 0}, {20, -1, 0}, {0, 0, 4}};
    for (const Case& c : cases)
    {
        Ref<OrvexEngine::GameObject> g = Child("p", root, 0, 0, c.w, c.h);
        g->AddComponent<OrvexEngine::CanvasRenderer>();
        Ref<HelperPanel> panel = g->AddComponent<HelperPanel>();
        Ref<VertexCountModifier> modifier = g->AddComponent<VertexCountModifier>();
        // Fill the shared helper first, so an empty one is emptied by this push.
        Panel("full", root, 0, 0, 5, 5)->OnPopulateMesh(UIDrawable::GetSharedVertexHelper());
        modifier->lastVertexCount = -1;
        panel->PushGeometry();
        EXPECT_EQ(modifier->calls, 1) << c.w << "x" << c.h;
        EXPECT_EQ(modifier->lastVertexCount, c.vertices) << c.w << "x" << c.h;
        EXPECT_EQ(UIDrawable::GetWorkMesh()->get_vertexCount(), c.vertices) << c.w << "x" << c.h;
    }
}

TEST_F(UiGraphicRaycast, AResizeDuringTheLayoutPassMarksVerticesButAsksForNoLayout)
{
    Ref<PlainPanel> panel = Panel("p", root, 0, 0, 10, 10);
    Frame();
    Ref<ResizeDuringLayout> resizer = zaltro::New<ResizeDuringLayout>();
    resizer->place = root->get_transform();
    resizer->drawable = panel;
    panel->AddLayoutDirtyCallback(zaltro::Bind<System::Action<>, &ResizeDuringLayout::HeardLayoutMark>(resizer));

    // Outside a layout pass a resize marks both.
    RectGeometry::SetSizeDelta(panel->get_transform(), Vector2{20, 20});
    EXPECT_TRUE(panel->verticesDirty);
    EXPECT_EQ(resizer->layoutMarks, 1);
    Frame();
    ASSERT_FALSE(panel->verticesDirty);

    UIRebuildQueue::RegisterForLayoutRebuild(Ref<RebuildableElement>(resizer.get()));
    Frame();
    EXPECT_TRUE(resizer->verticesMarked);
    EXPECT_EQ(resizer->layoutMarksDuringPass, 1);
    EXPECT_EQ(resizer->layoutMarks, 1);
    EXPECT_EQ(RectGeometry::GetRect(panel->get_transform()).m_Width, 64.0f);
}

// A running fade advances by a tenth of a second a step.
float TenthOfASecond()
{
    return 0.1f;
}
using UnscaledDeltaCall = zaltro::ICall<zaltro::FixedName("OrvexEngine.Time::get_unscaledDeltaTime()"), float (*)()>;

TEST_F(UiGraphicRaycast, FadingToTheRenderersCurrentColourStopsTheRunningFade)
{
    zaltro::AddInternalCall("OrvexEngine.Time::get_unscaledDeltaTime", reinterpret_cast<void*>(&TenthOfASecond));
    UnscaledDeltaCall::slot.store(nullptr);
    Ref<PlainPanel> panel = Panel("p", root, 0, 0, 10, 10);
    Ref<OrvexEngine::CanvasRenderer> renderer = panel->GetCanvasRenderer();
    renderer->SetColor(OrvexEngine::Color{1, 1, 1, 1});
    panel->FadeColor(OrvexEngine::Color{1, 0, 0, 1}, 10, true, true);
    ASSERT_NE(panel->colorTweenRunner->m_Tween.get(), nullptr); // a fade runs on an active object
    // Its first step, 0.1 s of 10: green and blue 1 - 0.01.
    EXPECT_FLOAT_EQ(renderer->GetColor().g, 0.99f);
    renderer->SetColor(OrvexEngine::Color{1, 1, 1, 1});
    panel->FadeColor(OrvexEngine::Color{1, 1, 1, 1}, 10, true, true);
    EXPECT_EQ(panel->colorTweenRunner->m_Tween.get(), nullptr);
    const OrvexEngine::Color c = renderer->GetColor();
    EXPECT_EQ((std::vector<float>{c.r, c.g, c.b, c.a}), (std::vector<float>{1, 1, 1, 1}));
    UnscaledDeltaCall::slot.store(nullptr);
}
// A component asks for its companions on its game object: those missing are
// added before it, those already there are not added again.
TEST_F(UiGraphicRaycast, AddingAComponentFirstAddsTheCompanionsItRequires)
{
    struct Case
    {
        const char* what;
        bool rendererFirst;
        std::vector<std::string> components;
        const char* transform = "RectTransform";
    };
    const Case cases[] = {
        {"raycaster", false, {"RectTransform", "Canvas", "NovaBehaviour"}},
        {"scaler", false, {"RectTransform", "Canvas", "NovaBehaviour"}},
        {"panel", false, {"RectTransform", "CanvasRenderer", "NovaBehaviour"}},
        {"panel", true, {"RectTransform", "CanvasRenderer", "NovaBehaviour"}},
        // The one transform an object has stays, though the drawable asks for a rect.
        {"panel", false, {"Transform", "CanvasRenderer", "NovaBehaviour"}, "Transform"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.what) + (c.rendererFirst ? " with a renderer" : ""));
        ::GameObject* native = CreateGameObject("Bare", c.transform, nullptr);
        Ref<OrvexEngine::GameObject> g = Wrap<OrvexEngine::GameObject>(native);
        if (c.rendererFirst)
            g->AddComponent<OrvexEngine::CanvasRenderer>();
        const std::string what = c.what;
        bool added = false;
        if (what == "raycaster")
            added = g->AddComponent<GraphicRaycaster>() != nullptr;
        else if (what == "scaler")
            added = g->AddComponent<CanvasScaler>() != nullptr;
        else
            added = g->AddComponent<PlainPanel>() != nullptr;
        EXPECT_TRUE(added);
        std::vector<std::string> names;
        for (size_t i = 0; i < native->GetComponentCount(); ++i)
            names.push_back(native->GetComponentAtIndex(i)->GetTypeRecord()->className);
        EXPECT_EQ(names, c.components);
        DestroyObjectWithChecks(native);
    }
}
} // namespace
