// UI texts: the stored font settings clamp on load, setters mark only real
// changes, pixels per unit and the generation settings follow the font kind
// and the canvas, the drawn quads are the generator's (less its last four)
// converted to UI units and snapped to the pixel grid, and a rebuilt font
// texture rebuilds every text that uses the font.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/ui-library/canvas/UiCanvasFixture.h"
#include "ui-library/text/FontRebuildTracker.h"
#include "ui-library/text/UIText.h"
#include "zaltro/register.h"

namespace UiCanvasTests
{
// Counts the drawable's geometry rebuilds: it runs once per pushed mesh.
class RebuildCounter : public OrvexEngine::EventSystems::UIComponentBase, public OrvexEngine::UI::IMeshModifier
{
    ZALTRO_DECLARE(RebuildCounter)
public:
    int32_t rebuilds;
    void ctor() { UIComponentBase::ctor(); }
    void ModifyMesh(Ref<OrvexEngine::Mesh>) override { ++rebuilds; }
    void ModifyMesh(Ref<OrvexEngine::UI::VertexHelper>) override { ++rebuilds; }
};
} // namespace UiCanvasTests

ZALTRO_CLASS_NAMED(UiCanvasTests::RebuildCounter, "UiTests", "RebuildCounter", "GraphicsApiTests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::EventSystems::UIComponentBase>();
    c.Implements<OrvexEngine::UI::IMeshModifier>();
    c.Field("rebuilds", &UiCanvasTests::RebuildCounter::rebuilds);
    c.Ctor<&UiCanvasTests::RebuildCounter::ctor>();
}

namespace
{
using namespace OrvexEngine::UI;
using graphicsapitest::Wrap;
using OrvexEngine::Vector2;
using UiCanvasTests::RebuildCounter;

void UiTestsDestroy(Ref<OrvexEngine::GameObject> g)
{
    OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(g.get()));
}

Ref<System::String> S(const char* text)
{
    return System::String::FromUtf8(text);
}

TEST(UiTextFontSettings, DefaultsAndTheClampingOnLoad)
{
    Ref<TextFontSettings> d = TextFontSettings::CreateDefault();
    EXPECT_EQ(d->pointSize, 14);
    EXPECT_EQ(d->autoSizeMin, 10);
    EXPECT_EQ(d->autoSizeMax, 40);
    EXPECT_TRUE(d->markupEnabled);
    EXPECT_EQ(d->lineSpacingFactor, 1.0f);

    struct Case
    {
        int32_t size, min, max;
        int32_t wantSize, wantMin, wantMax;
    } cases[] = {
        {500, 600, 20, 300, 300, 300}, // size first, then the limits against it
        {-5, 10, 40, 0, 0, 40},        {14, 10, 40, 14, 10, 40}, {20, 30, 10, 20, 20, 20}, {12, -3, 400, 12, 0, 300},
    };
    for (const Case& c : cases)
    {
        Ref<TextFontSettings> s = TextFontSettings::CreateDefault();
        s->pointSize = c.size;
        s->autoSizeMin = c.min;
        s->autoSizeMax = c.max;
        s->OnAfterDeserialize();
        EXPECT_EQ(s->pointSize, c.wantSize) << c.size;
        EXPECT_EQ(s->autoSizeMin, c.wantMin) << c.size;
        EXPECT_EQ(s->autoSizeMax, c.wantMax) << c.size;
    }
}

class UiText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        native = uicanvastest::MakeGridFont(uicanvastest::GridGlyphs());
        font = Wrap<OrvexEngine::Font>(native);
    }
    void TearDown() override
    {
        canvas.Destroy();
        DestroyObjectWithChecks(native);
    }

    // A 100 x 50 text whose top-left corner is its pivot.
    Ref<UIText> Text(const char* value, float x = -100, float y = 50)
    {
        Ref<OrvexEngine::GameObject> g = canvas.Element("Label", x, y, 100, 50);
        Ref<UIText> t = g->AddComponent<UIText>();
        t->SetFont(font);
        t->SetFontSize(10);
        t->SetText(S(value));
        counter = g->AddComponent<RebuildCounter>();
        return t;
    }

    uicanvastest::OverlayCanvas canvas;
    TextRendering::Font* native = nullptr;
    Ref<OrvexEngine::Font> font;
    Ref<RebuildCounter> counter;
};

TEST_F(UiText, SettersMarkOnlyRealChangesAndAlignByGeometryLeavesTheLayout)
{
    Ref<UIText> t = Text("abc");
    UI::WillRenderCanvases();
    int vertices = 0, layout = 0;
    t->AddVerticesDirtyCallback(zaltro::BindLambda<System::Action<>>([&] { ++vertices; }));
    t->AddLayoutDirtyCallback(zaltro::BindLambda<System::Action<>>([&] { ++layout; }));
    struct Case
    {
        const char* what;
        std::function<void()> change;
        int vertices, layout;
    } cases[] = {
        {"same text", [&] { t->SetText(S("abc")); }, 0, 0},
        {"new text", [&] { t->SetText(S("abd")); }, 1, 1},
        {"empty over text: vertices only", [&] { t->SetText(S("")); }, 1, 0},
        {"empty over empty", [&] { t->SetText(nullptr); }, 0, 0},
        {"font size", [&] { t->SetFontSize(12); }, 1, 1},
        {"same font size", [&] { t->SetFontSize(12); }, 0, 0},
        {"style", [&] { t->SetFontStyle(1); }, 1, 1},
        {"best fit", [&] { t->SetBestFit(true); }, 1, 1},
        {"best fit minimum", [&] { t->SetBestFitMinSize(8); }, 1, 1},
        {"best fit maximum", [&] { t->SetBestFitMaxSize(30); }, 1, 1},
        {"alignment", [&] { t->SetAlignment(4); }, 1, 1},
        {"align by geometry", [&] { t->SetAlignByGeometry(true); }, 1, 0},
        {"rich text", [&] { t->SetRichText(false); }, 1, 1},
        {"horizontal overflow", [&] { t->SetHorizontalOverflow(1); }, 1, 1},
        {"vertical overflow", [&] { t->SetVerticalOverflow(1); }, 1, 1},
        {"line spacing", [&] { t->SetLineSpacing(1.5f); }, 1, 1},
        {"same line spacing", [&] { t->SetLineSpacing(1.5f); }, 0, 0},
    };
    for (const Case& c : cases)
    {
        vertices = layout = 0;
        c.change();
        EXPECT_EQ(vertices, c.vertices) << c.what;
        EXPECT_EQ(layout, c.layout) << c.what;
    }
}

TEST_F(UiText, PixelsPerUnitAndGenerationSettingsFollowTheFontKindAndTheCanvas)
{
    // Outside any canvas: 1.
    Ref<OrvexEngine::GameObject> loose =
        Wrap<OrvexEngine::GameObject>(CreateGameObject("Loose", "RectTransform", nullptr));
    Ref<UIText> alone = loose->AddComponent<UIText>();
    alone->SetFont(font);
    EXPECT_EQ(alone->GetPixelsPerUnit(), 1.0f);
    UiTestsDestroy(loose);

    // A font of fixed glyphs drawn at its own size 10: shown at 5 it is 2
    // text pixels per unit; at size 0 it falls back to 1.
    Ref<UIText> t = Text("ab");
    canvas.m_Canvas->SetScaleFactor(3);
    t->SetFontSize(5);
    EXPECT_EQ(t->GetPixelsPerUnit(), 2.0f);
    t->SetFontSize(0);
    EXPECT_EQ(t->GetPixelsPerUnit(), 1.0f);
    // Without a font the canvas's scale factor.
    t->SetFont(nullptr);
    EXPECT_EQ(t->GetPixelsPerUnit(), 3.0f);

    // Fixed glyphs leave the sizes at 0; the rest is copied.
    t->SetFont(font);
    t->SetFontSize(20);
    t->SetBestFit(true);
    t->SetAlignment(5);
    t->SetColor(OrvexEngine::Color{1, 0, 0, 1});
    const OrvexEngine::TextGenerationSettings s = t->MakeGenerationSettings(Vector2{100, 50});
    EXPECT_EQ(s.fontSize, 0);
    EXPECT_EQ(s.resizeTextMinSize, 0);
    EXPECT_EQ(s.resizeTextMaxSize, 0);
    EXPECT_TRUE(s.resizeTextForBestFit);
    EXPECT_EQ(s.textAnchor, 5);
    EXPECT_EQ(s.scaleFactor, 0.5f); // own size 10 over 20
    EXPECT_EQ(s.pivot.x, 0.0f);
    EXPECT_EQ(s.pivot.y, 1.0f);
    EXPECT_EQ(s.color.r, 1.0f);
    EXPECT_EQ(s.generationExtents.x, 100.0f);
    EXPECT_FALSE(s.generateOutOfBounds);
    EXPECT_FALSE(s.updateBounds);
    canvas.m_Canvas->SetScaleFactor(1);
}

TEST_F(UiText, AnchorPivotsOfTheNineAlignments)
{
    const Vector2 want[] = {{0, 1}, {0.5f, 1}, {1, 1}, {0, 0.5f}, {0.5f, 0.5f}, {1, 0.5f}, {0, 0}, {0.5f, 0}, {1, 0}};
    for (int32_t a = 0; a < 9; ++a)
    {
        EXPECT_EQ(UIText::AnchorPivot(a).x, want[a].x) << a;
        EXPECT_EQ(UIText::AnchorPivot(a).y, want[a].y) << a;
    }
    EXPECT_EQ(UIText::AnchorPivot(9).x, 0.0f);
    EXPECT_EQ(UIText::AnchorPivot(9).y, 0.0f);
}

TEST_F(UiText, DrawsTheGeneratorsQuadsWithoutTheLastFour)
{
    // "ab" from the top-left corner: 'a' spans x 1..9, 'b' x 11..19, both
    // y -1..-10; the generator's list ends with four more vertices.
    Ref<UIText> t = Text("ab");
    Ref<VertexHelper> vh = zaltro::New<VertexHelper>();
    t->OnPopulateMesh(vh);
    ASSERT_EQ(vh->VertexCount(), 8);
    ASSERT_EQ(vh->IndexCount(), 12);
    const float want[][2] = {{1, -1}, {9, -10}, {11, -1}, {19, -10}};
    const int32_t at[] = {0, 2, 4, 6};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(vh->positionStream->get_Item(at[k]).x, want[k][0]) << k;
        EXPECT_EQ(vh->positionStream->get_Item(at[k]).y, want[k][1]) << k;
    }
    EXPECT_EQ(vh->indexStream->get_Item(6), 4);
    EXPECT_EQ(vh->indexStream->get_Item(11), 4);

    // One character less: one quad; none: nothing.
    t->SetText(S("a"));
    t->OnPopulateMesh(vh);
    EXPECT_EQ(vh->VertexCount(), 4);
    t->SetText(S(""));
    t->OnPopulateMesh(vh);
    EXPECT_EQ(vh->VertexCount(), 0);
    vh->Release();
}

TEST_F(UiText, APixelPerfectCanvasShiftsTheWholeTextOntoThePixelGrid)
{
    // The text's corner sits at screen x 512 - 100.25 = 411.75; 'a' starts
    // one pixel right of it, at 412.75, which rounds to 413: every vertex
    // moves right by 0.25. Vertically 384 + 50 - 1 = 433 is already whole.
    canvas.m_Canvas->SetPixelPerfect(true);
    Ref<UIText> t = Text("ab", -100.25f, 50);
    Ref<VertexHelper> vh = zaltro::New<VertexHelper>();
    t->OnPopulateMesh(vh);
    ASSERT_EQ(vh->VertexCount(), 8);
    EXPECT_FLOAT_EQ(vh->positionStream->get_Item(0).x, 1.25f);
    EXPECT_FLOAT_EQ(vh->positionStream->get_Item(0).y, -1.0f);
    EXPECT_FLOAT_EQ(vh->positionStream->get_Item(6).x, 19.25f);
    vh->Release();
    canvas.m_Canvas->SetPixelPerfect(false);
}

TEST_F(UiText, PreferredSizesMeasureTheTextWithoutTouchingTheDrawnLayout)
{
    Ref<UIText> t = Text("abc");
    Ref<OrvexEngine::TextGenerator> drawn = t->GetDrawGenerator();
    EXPECT_EQ(t->widthPreferred(), 30.0f);  // three advances of 10
    EXPECT_EQ(t->heightPreferred(), 10.0f); // one line: ascent 8 less descent -2
    EXPECT_NE(t->GetLayoutGenerator().get(), drawn.get());
    EXPECT_EQ(t->widthMin(), 0.0f);
    EXPECT_EQ(t->widthFlexible(), -1.0f);
    EXPECT_EQ(t->sizePriority(), 0);
}

TEST_F(UiText, ARebuiltFontTextureRebuildsEveryTextUsingTheFont)
{
    Ref<UIText> t = Text("ab");
    UI::WillRenderCanvases();
    const int32_t before = counter->rebuilds;
    ASSERT_GT(before, 0);
    ASSERT_TRUE(FontRebuildTracker::IsSubscribed());

    // The notice the font's texture packer raises after a rebuild: the text
    // is marked and rebuilt in the next pass.
    auto notice = [&]
    { TextRendering::FontImpl::TextureRebuiltCallbacks().Invoke<TextRendering::FontImpl*>(&native->GetImpl()); };
    notice();
    EXPECT_TRUE(t->verticesDirty);
    EXPECT_EQ(counter->rebuilds, before);
    UI::WillRenderCanvases();
    EXPECT_EQ(counter->rebuilds, before + 1);
    EXPECT_FALSE(t->verticesDirty);

    // During the text's own generation the notice is ignored.
    t->populating = true;
    notice();
    EXPECT_FALSE(t->verticesDirty);
    t->populating = false;

    // Inside the queue's graphic pass the geometry is rebuilt at once.
    UIRebuildQueue::GetInstance()->performingGraphics = true;
    notice();
    UIRebuildQueue::GetInstance()->performingGraphics = false;
    EXPECT_EQ(counter->rebuilds, before + 2);
    EXPECT_FALSE(t->verticesDirty);

    // A disabled text is no longer tracked: the last one unsubscribes.
    t->set_enabled(false);
    EXPECT_FALSE(FontRebuildTracker::IsSubscribed());
    notice();
    EXPECT_EQ(counter->rebuilds, before + 2);
}

TEST_F(UiText, TheTrackerKeepsOneEntryPerTextAndIgnoresTextsWithoutAFont)
{
    Ref<UIText> t = Text("ab");
    FontRebuildTracker::Track(t);
    FontRebuildTracker::Track(t);
    Ref<FontRebuildTracker::TextSet> set;
    ASSERT_TRUE(FontRebuildTracker::GetInstance()->textsByFont->TryGetValue(font, set));
    EXPECT_EQ(set->get_Count(), 1);
    FontRebuildTracker::Untrack(t);
    EXPECT_FALSE(FontRebuildTracker::IsSubscribed());

    Ref<OrvexEngine::GameObject> g = canvas.Element("Fontless", 0, 0, 10, 10);
    Ref<UIText> fontless = g->AddComponent<UIText>();
    FontRebuildTracker::Track(fontless);
    EXPECT_FALSE(FontRebuildTracker::IsSubscribed());
    FontRebuildTracker::Untrack(fontless);
    EXPECT_FALSE(FontRebuildTracker::IsSubscribed());
}
} // namespace
