// Stencil masks and rectangular clippers in a canvas hierarchy: the stencil
// state of masks and of the elements below them at each depth, which masks
// count, the refused ninth mask; the rectangle a rect mask gives its
// elements, when it gives it again, whom it culls, whose points it refuses,
// and how canvases that sort on their own cut the search short.

#include <string>
#include <vector>

#include "engine/objects/DelayedCallManager.h"
#include "engine/shaders/materials/Material.h"
#include "engine/text-and-canvas/canvas/CanvasRenderer.h"
#include "graphics/Material.h"
#include "tests/shaders/materials/MaterialTestSupport.h"
#include "tests/ui-library/canvas/OverlayCanvasFixture.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/drawing/UIClipperRegistry.h"
#include "ui-library/masking/MaskHelpers.h"
#include "ui-library/masking/StencilMaterialCache.h"
#include "ui-library/masking/UIMask.h"
#include "ui-library/masking/UIRectMask2D.h"
#include "zaltro/icall.h"

namespace
{
using namespace OrvexEngine::UI;
using graphicsapitest::Wrap;
using OrvexEngine::Rect;
using OrvexEngine::Vector2;

bool NotEditor()
{
    return false;
}

// The stencil state of a material: reference, operation, comparison, read
// mask, write mask, colour mask.
using Stencil = std::vector<int>;

class UiMasking : public uicanvastest::OverlayCanvasFixture
{
protected:
    void SetUp() override
    {
        OverlayCanvasFixture::SetUp();
        if (zaltro::ResolveInternalCall("OrvexEngine.Application::get_isEditor") == nullptr)
            zaltro::AddInternalCall("OrvexEngine.Application::get_isEditor", reinterpret_cast<void*>(&NotEditor));
        FakeShader& shader = m_Link.Add(9311, "Test/MaskableUI");
        for (const char* name :
             {"_Stencil", "_StencilOp", "_StencilComp", "_StencilReadMask", "_StencilWriteMask", "_ColorMask"})
            shader.defaults.SetFloat(FastPropertyName(name), 0.0f);
        m_Base = Material::CreateMaterial(shader.AsShader(), 0);
        base = Wrap<OrvexEngine::Material>(m_Base);
    }
    void TearDown() override
    {
        OverlayCanvasFixture::TearDown();
        StencilMaterialCache::ClearAll();
        Object::DestroyObject(m_Base);
    }

    // An image drawn with the maskable test material.
    Ref<UIImage> Image(const char* name, Ref<OrvexEngine::GameObject> parent, float x, float y, float w, float h)
    {
        Ref<UIImage> image = Element(name, parent, x, y, w, h)->AddComponent<UIImage>();
        image->SetMaterial(base);
        return image;
    }
    Ref<UIMask> Mask(const char* name, Ref<OrvexEngine::GameObject> parent)
    {
        Ref<UIImage> image = Image(name, parent, -200, -200, 400, 400);
        return image->get_gameObject()->AddComponent<UIMask>();
    }
    static Stencil StateOf(const Ref<OrvexEngine::Material>& m)
    {
        auto* native =
            static_cast<Material*>(GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(m.get())));
        Stencil out;
        for (const char* name :
             {"_Stencil", "_StencilOp", "_StencilComp", "_StencilReadMask", "_StencilWriteMask", "_ColorMask"})
            out.push_back(int(native->GetFloat(FastPropertyName(name))));
        return out;
    }
    static UI::CanvasRenderer& NativeRenderer(const Ref<UIDrawable>& d)
    {
        return *static_cast<UI::CanvasRenderer*>(
            GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(d->GetCanvasRenderer().get())));
    }

    // Live materials the stencil cache made (they carry its name prefix).
    static int StencilCopies()
    {
        dynamic_array<Object*> materials(kMemTempAlloc);
        Object::FindAllObjectsOfType(&Material::s_TypeRecord, materials, false);
        int n = 0;
        for (Object* m : materials)
            n += std::string(m->GetName()).rfind("UI stencil", 0) == 0;
        return n;
    }

    FakeShaderLink m_Link;
    Material* m_Base = nullptr;
    Ref<OrvexEngine::Material> base;
};

// A scene unload destroys each root with checks: the objects are
// deactivated first, the masks and masked elements give their stencil
// copies back, and the last use of each copy destroys it (deferred, as the
// player destroys), with no refusal and nothing left once the calls run.
TEST_F(UiMasking, TearingDownNestedMasksFreesEveryStencilCopy)
{
    Ref<UIMask> outer = Mask("outer", root);
    Ref<UIMask> inner = Mask("inner", outer->get_gameObject());
    Image("under two", inner->get_gameObject(), 0, 0, 10, 10);
    Frame();
    ASSERT_GE(StencilCopies(), 5) << "each mask's push and pop copies, the image's own";
    graphicsapitest::LogCapture log;
    DestroyObjectWithChecks(m_Root);
    m_Root = nullptr;
    EXPECT_FALSE(log.Has("is not allowed at this time"));
    GetDelayedCallManager().Update(kDelayedCallFrameClock);
    EXPECT_EQ(StencilCopies(), 0);
}

TEST_F(UiMasking, MasksWriteOneStencilBitPerLevelAndElementsTestAllBitsAbove)
{
    Ref<UIMask> outer = Mask("outer", root);
    Ref<UIMask> inner = Mask("inner", outer->get_gameObject());
    Ref<UIMask> third = Mask("third", inner->get_gameObject());
    Ref<UIImage> underTwo = Image("under two", inner->get_gameObject(), 0, 0, 10, 10);
    Ref<UIImage> free = Image("free", root, 0, 0, 10, 10);
    Frame();

    // Reference, operation (Keep 0, Zero 1, Replace 2), comparison (Equal 3,
    // Always 8), read mask, write mask, colour mask.
    EXPECT_EQ(StateOf(outer->GetDrawable()->GetRenderMaterial()), (Stencil{1, 2, 8, 255, 255, 15}));
    EXPECT_EQ(StateOf(outer->unmaskMaterial), (Stencil{1, 1, 8, 255, 255, 0}));
    EXPECT_EQ(StateOf(inner->GetDrawable()->GetRenderMaterial()), (Stencil{3, 2, 3, 1, 3, 15}));
    EXPECT_EQ(StateOf(inner->unmaskMaterial), (Stencil{1, 2, 3, 1, 3, 0}));
    // At depth 2 the mask writes 7 where the stencil holds 3, and its pop
    // material writes 3 back.
    EXPECT_EQ(StateOf(third->GetDrawable()->GetRenderMaterial()), (Stencil{7, 2, 3, 3, 7, 15}));
    EXPECT_EQ(StateOf(third->unmaskMaterial), (Stencil{3, 2, 3, 3, 7, 0}));
    EXPECT_EQ(StateOf(underTwo->GetRenderMaterial()), (Stencil{3, 0, 3, 3, 0, 15}));
    EXPECT_EQ(free->GetRenderMaterial().get(), base.get()) << "no mask above: the base material";
    EXPECT_TRUE(NativeRenderer(third->GetDrawable()).GetHasPopInstruction());
    EXPECT_EQ(NativeRenderer(outer->GetDrawable()).GetPopMaterialCount(), 1);

    // Hidden mask graphics write the stencil without colour.
    inner->SetShowMaskDrawable(false);
    EXPECT_EQ(StateOf(inner->GetDrawable()->GetRenderMaterial())[5], 0);

    // A mask whose drawable is disabled does not count below it.
    inner->GetDrawable()->set_enabled(false);
    underTwo->RefreshMasking();
    EXPECT_EQ(StateOf(underTwo->GetRenderMaterial()), (Stencil{1, 0, 3, 1, 0, 15}));
    // Masking switched off: the next material push draws unmasked.
    underTwo->SetMaskingEnabled(false);
    EXPECT_EQ(underTwo->GetRenderMaterial().get(), base.get());

    // Disabling a mask clears its renderer's pop state and gives its materials back.
    outer->set_enabled(false);
    EXPECT_FALSE(NativeRenderer(outer->GetDrawable()).GetHasPopInstruction());
    EXPECT_EQ(NativeRenderer(outer->GetDrawable()).GetPopMaterialCount(), 0);
    EXPECT_EQ(outer->maskMaterial.get(), nullptr);
}

TEST_F(UiMasking, ANinthNestedMaskIsRefusedAndDrawsWithItsBaseMaterial)
{
    Ref<OrvexEngine::GameObject> parent = root;
    std::vector<Ref<UIMask>> masks;
    for (int i = 0; i < 9; ++i)
    {
        masks.push_back(Mask(("mask " + std::to_string(i)).c_str(), parent));
        parent = masks.back()->get_gameObject();
    }
    graphicsapitest::LogCapture log;
    EXPECT_EQ(StateOf(masks[7]->GetDrawable()->GetRenderMaterial())[0], 255) << "depth 7 writes all eight bits";
    EXPECT_EQ(masks[8]->GetDrawable()->GetRenderMaterial().get(), base.get());
    EXPECT_TRUE(log.Has("Masks nest at most 8 deep"));
}

TEST_F(UiMasking, MasksAboveACanvasThatSortsOnItsOwnDoNotCount)
{
    Ref<UIMask> outer = Mask("outer", root);
    Ref<OrvexEngine::GameObject> nested = Element("nested canvas", outer->get_gameObject(), 0, 0, 100, 100);
    CoreString error(kMemTempAlloc);
    GameObject* nativeNested =
        static_cast<GameObject*>(GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(nested.get())));
    auto* canvas = static_cast<UI::Canvas*>(AddComponent(*nativeNested, &UI::Canvas::s_TypeRecord, nullptr, &error));
    ASSERT_NE(canvas, nullptr) << error.c_str();
    Ref<UIImage> inside = Image("inside", nested, 0, 0, 10, 10);
    EXPECT_EQ(
        MaskHelpers::GetStencilDepth(inside->get_transform(), MaskHelpers::FindRootSortCanvas(inside->get_transform())),
        1)
        << "the nested canvas does not sort on its own: the root canvas is the stop";
    canvas->SetOverrideSorting(true);
    EXPECT_EQ(MaskHelpers::FindRootSortCanvas(inside->get_transform()).get(), nested->get_transform().get());
    EXPECT_EQ(
        MaskHelpers::GetStencilDepth(inside->get_transform(), MaskHelpers::FindRootSortCanvas(inside->get_transform())),
        0);
    // A mask on the stop's own level counts.
    nested->AddComponent<UIImage>();
    nested->AddComponent<UIMask>();
    EXPECT_EQ(MaskHelpers::GetStencilDepth(inside->get_transform(), nested->get_transform()), 1);
}

TEST_F(UiMasking, ARectMaskClipsToTheIntersectionOfTheMasksAboveAndCullsWhatLiesOutside)
{
    // outer covers canvas x -100..100, y -50..50; inner x 0..150, y -200..200.
    Ref<OrvexEngine::GameObject> outerObject = Element("outer", root, -100, -50, 200, 100);
    Ref<UIRectMask2D> outer = outerObject->AddComponent<UIRectMask2D>();
    Ref<OrvexEngine::GameObject> innerObject = Element("inner", outerObject, 0, -200, 150, 400);
    // The child's anchors are at the outer's centre (0, 0) in canvas space.
    Ref<UIRectMask2D> inner = innerObject->AddComponent<UIRectMask2D>();
    Ref<UIImage> seen = Image("seen", innerObject, 10, 0, 20, 20);
    Ref<UIImage> outside = Image("outside", innerObject, 120, 0, 20, 20);
    Frame();

    UI::CanvasRenderer& seenRenderer = NativeRenderer(seen);
    ASSERT_TRUE(seenRenderer.GetRectClipping());
    const Rectf clip = seenRenderer.GetClipRect();
    EXPECT_EQ(clip.x, 0.0f);
    EXPECT_EQ(clip.y, -50.0f);
    EXPECT_EQ(clip.width, 100.0f);
    EXPECT_EQ(clip.height, 100.0f);
    EXPECT_FALSE(seenRenderer.GetCull());
    EXPECT_TRUE(NativeRenderer(outside).GetCull()) << "x 120..140 lies right of the clip";
    EXPECT_TRUE(outer->clipTargets->get_Count() == 0) << "each element attaches to its nearest mask only";
    EXPECT_EQ(inner->clipTargets->get_Count(), 2);

    // A culled element reports its new state once.
    std::vector<bool> states;
    outside->GetCullStateChanged()->AddListener(zaltro::BindLambda<OrvexEngine::Events::ActionCallback<bool>>(
        [&states](bool culled) { states.push_back(culled); }));
    // Into the clip: its pivot to canvas (20, 0), 200 above the inner mask's pivot.
    outside->get_transform()->set_localPosition(OrvexEngine::Vector3{20, 200, 0});
    Frame();
    EXPECT_EQ(states, std::vector<bool>{false});
    Frame();
    EXPECT_EQ(states, std::vector<bool>{false}) << "nothing moved: no second report";

    // Adding twice keeps one entry; removing clears the element's clipping.
    inner->AddClippable(Ref<ClippableElement>(seen.get()));
    EXPECT_EQ(inner->clipTargets->get_Count(), 2);
    inner->RemoveClippable(Ref<ClippableElement>(seen.get()));
    EXPECT_FALSE(seenRenderer.GetRectClipping());
    EXPECT_TRUE(inner->forceClip);

    // Points outside the mask are refused; a disabled mask refuses none.
    EXPECT_TRUE(inner->AcceptsRaycastAt(Vector2{512 + 50, 384}, nullptr));
    EXPECT_FALSE(inner->AcceptsRaycastAt(Vector2{512 - 50, 384}, nullptr));
    inner->set_enabled(false);
    EXPECT_TRUE(inner->AcceptsRaycastAt(Vector2{512 - 50, 384}, nullptr));
    EXPECT_EQ(outer->clipTargets->get_Count(), 2) << "the elements moved on to the outer mask";
}

TEST_F(UiMasking, TheCommonClipOfMasksIsValidOnlyWithAnAreaLeft)
{
    // Canvas rects: left x -100..0, y -50..50; right x 0..100 (touches left
    // along x = 0); above y 50..90 over x -100..0 (touches left along y = 50);
    // middle x -40..60, y -20..20 (overlaps left in x -40..0).
    Ref<UIRectMask2D> left = Element("left", root, -100, -50, 100, 100)->AddComponent<UIRectMask2D>();
    Ref<UIRectMask2D> right = Element("right", root, 0, -50, 100, 100)->AddComponent<UIRectMask2D>();
    Ref<UIRectMask2D> above = Element("above", root, -100, 50, 100, 40)->AddComponent<UIRectMask2D>();
    Ref<UIRectMask2D> middle = Element("middle", root, -40, -20, 100, 40)->AddComponent<UIRectMask2D>();
    struct Case
    {
        const char* what;
        std::vector<Ref<UIRectMask2D>> masks;
        bool valid;
        OrvexEngine::Rect expected;
    };
    const Case cases[] = {
        {"no masks", {}, false, {0, 0, 0, 0}},
        {"one mask", {left}, true, {-100, -50, 100, 100}},
        {"overlapping", {left, middle}, true, {-40, -20, 40, 40}},
        {"touching along a vertical edge", {left, right}, false, {0, 0, 0, 0}},
        {"touching along a horizontal edge", {left, above}, false, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        auto list = zaltro::New<System::Collections::Generic::List<Ref<UIRectMask2D>>>();
        for (const Ref<UIRectMask2D>& m : c.masks)
            list->Add(m);
        bool valid = !c.valid;
        const OrvexEngine::Rect r = ClipRectUtility::FindCullAndClipWorldRect(list, valid);
        EXPECT_EQ(valid, c.valid) << c.what;
        EXPECT_EQ((std::vector<float>{r.m_XMin, r.m_YMin, r.m_Width, r.m_Height}),
                  (std::vector<float>{c.expected.m_XMin, c.expected.m_YMin, c.expected.m_Width, c.expected.m_Height}))
            << c.what;
    }
}

TEST_F(UiMasking, AClipperAboveACanvasThatSortsOnItsOwnDoesNotClipBelowIt)
{
    Ref<OrvexEngine::GameObject> clipperObject = Element("clipper", root, -100, -100, 200, 200);
    Ref<UIRectMask2D> clipper = clipperObject->AddComponent<UIRectMask2D>();
    Ref<OrvexEngine::GameObject> nested = Element("nested", clipperObject, 0, 0, 50, 50);
    CoreString error(kMemTempAlloc);
    GameObject* nativeNested =
        static_cast<GameObject*>(GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(nested.get())));
    auto* canvas = static_cast<UI::Canvas*>(AddComponent(*nativeNested, &UI::Canvas::s_TypeRecord, nullptr, &error));
    ASSERT_NE(canvas, nullptr) << error.c_str();
    canvas->SetOverrideSorting(true);
    Ref<UIImage> below = Image("below", nested, 0, 0, 10, 10);
    EXPECT_EQ(MaskHelpers::GetClipperFor(Ref<ClippableElement>(below.get())).get(), nullptr);
    // A clipper under that canvas still clips there.
    Ref<UIRectMask2D> local = Element("local", nested, 0, 0, 20, 20)->AddComponent<UIRectMask2D>();
    Ref<UIImage> deeper = Image("deeper", local->get_gameObject(), 0, 0, 5, 5);
    EXPECT_EQ(MaskHelpers::GetClipperFor(Ref<ClippableElement>(deeper.get())).get(), local.get());
    Ref<MaskHelpers::ClipperList> chain = zaltro::New<MaskHelpers::ClipperList>();
    MaskHelpers::GetClippersFor(local, chain);
    ASSERT_EQ(chain->get_Count(), 1) << "the clipper above the sorting canvas is left out";
    EXPECT_EQ(chain->get_Item(0).get(), local.get());
    (void)clipper;
}
} // namespace
