// Automatic GUI layout: groups gather their entries' sizes and hand the space
// out. Every expected rectangle below was worked out by hand from the group
// rules (sums along a group, maxima across it, margins, padding, spacing,
// interpolation between minimum and maximum, surplus by stretch shares,
// rounding halves to even).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Nova/ScriptingRuntime.h"
#include "core/objects/GameObject.h"
#include "engine/objects/GameObject.h"
#include "engine/text-and-canvas/gui/GUIBindings.h"
#include "engine/text-and-canvas/gui/GUIManager.h"
#include "engine/text-and-canvas/gui/GUIStyle.h"
#include "engine/text-and-canvas/gui/GUIUtility.h"
#include "engine/text-and-canvas/gui/GUIWindows.h"
#include "graphics/SendMouseEvents.h"
#include "imgui/GUILayout.h"
#include "tests/physics2d/module/Physics2DTestSupport.h"
#include "tests/scripting-api-graphics/GraphicsApiSupport.h"
#include "zaltro/box.h"
#include "zaltro/delegate.h"
#include "zaltro/metadata.h"

using OrvexEngine::GUILayoutEntry;
using OrvexEngine::GUILayoutGroup;
using OrvexEngine::GUILayoutOption;
using OrvexEngine::GUILayoutOptions;
using OrvexEngine::GUILayoutUtility;

namespace GraphicsApiTests
{
// The list is a static inside the function, so the probes and the tests share one list and it
// outlives each test; SetUp empties it. Its order is the order in which the callbacks ran, which
// the window test compares as well.
std::vector<std::string>& LayoutSeen()
{
    static std::vector<std::string> seen;
    return seen;
}

// Each number is cut to an int before printing, so 30.9 and 30 give the same text. An expected
// string therefore does not prove that a fraction is absent.
std::string RectText(const OrvexEngine::Rect& r)
{
    auto n = [](float v) { return std::to_string(int(v)); };
    return "(" + n(r.m_XMin) + "," + n(r.m_YMin) + "," + n(r.m_Width) + "," + n(r.m_Height) + ")";
}

// Declares two fixed entries in the layout pass and reports, in every other
// pass, the rectangles the layout gave them.
class LayoutProbe : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(LayoutProbe)
public:
    // The layout pass adds entries to the top-level group and returns. A later pass adds none and
    // reads back the rectangles worked out for those entries, so it depends on the layout pass
    // having run first.
    void OnGUI()
    {
        Ref<OrvexEngine::Event> e = OrvexEngine::Event::get_current();
        Ref<GUILayoutGroup> top = GUILayoutUtility::get_current()->topLevel;
        if (e->get_type() == 8)
        {
            auto fixed = [](float w, float h)
            {
                // The minimum and maximum are the same in each direction, so interpolation has
                // nothing to share out.
                Ref<GUILayoutEntry> entry = zaltro::New<GUILayoutEntry>(w, w, h, h, OrvexEngine::GUIStyle::get_none());
                // Without stretch the 60-wide entry keeps its width in the 80-wide column; a
                // stretching entry would be widened to the column.
                entry->stretchWidth = 0;
                return entry;
            };
            top->Add(fixed(80, 20));
            top->Add(fixed(60, 30));
            return;
        }
        // The text opens with the event type, which ties the rectangles to their pass. A repaint
        // gives "7:(0,0,80,20)(0,20,60,30)".
        std::string text = std::to_string(e->get_type()) + ":";
        for (int32_t i = 0; i < top->entries->get_Count(); ++i)
            text += RectText(top->entries->get_Item(i)->rect);
        LayoutSeen().push_back(text);
    }
};

// Declares two overlapping windows; each window is one big button and
// writes down the mouse events it is called back with and its clicks.
class WindowProbe : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(WindowProbe)
public:
    // Both windows share this callback, and the id passed in tells them apart in the list. It is
    // static because the delegate is bound to a plain function, so it has no access to the
    // behaviour.
    static void Contents(int32_t id)
    {
        const int32_t type = OrvexEngine::Event::get_current()->get_type();
        // Types 0 and 1 are mouse down and mouse up. The other passes also call the window back,
        // and writing those down would put extra strings into the exact lists the test expects.
        if (type == 0 || type == 1)
            LayoutSeen().push_back(std::to_string(id) + ":" + std::to_string(type));
        // The button's rectangle is in the window's own coordinates and covers its whole 100 x 80,
        // so a press anywhere in the window lands on it. The click is reported on the release,
        // hence "2:1" before "2:click".
        if (OrvexEngine::GUI::Button(OrvexEngine::Rect{0, 0, 100, 80}, System::String::FromUtf8("Inside")))
            LayoutSeen().push_back(std::to_string(id) + ":click");
    }
    void OnGUI()
    {
        using OrvexEngine::GUI;
        // One delegate serves both Window calls below, so the windows differ by id, rectangle and
        // title alone.
        Ref<GUI::WindowFunction> contents = zaltro::BindStatic<GUI::WindowFunction, &WindowProbe::Contents>();
        GUI::Window(1, OrvexEngine::Rect{10, 10, 100, 80}, contents, System::String::FromUtf8("One"));
        // The windows overlap in 60..110 x 40..90, and a point there has to be settled by which
        // one is in front.
        const OrvexEngine::Rect second =
            GUI::Window(2, OrvexEngine::Rect{60, 40, 100, 80}, contents, System::String::FromUtf8("Two"));
        // Window returns the rectangle after its own handling. Nothing here drags the window, so a
        // different left edge or width adds a string that no expected list contains, and the test
        // fails.
        if (second.m_XMin != 60 || second.m_Width != 100)
            LayoutSeen().push_back("window 2 moved");
    }
};
} // namespace GraphicsApiTests

ZALTRO_CLASS_NAMED(GraphicsApiTests::WindowProbe, "GraphicsApiTests", "WindowProbe", "GraphicsApiTests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    // Contents is not registered: it is reached through the delegate bound to its address, while
    // OnGUI is registered under its name.
    c.Method<&GraphicsApiTests::WindowProbe::OnGUI>("OnGUI");
}

ZALTRO_CLASS_NAMED(GraphicsApiTests::LayoutProbe, "GraphicsApiTests", "LayoutProbe", "GraphicsApiTests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&GraphicsApiTests::LayoutProbe::OnGUI>("OnGUI");
}

namespace
{
using GraphicsApiTests::RectText;

// The order is left, right, top, bottom, which is how to read the bare brace lists below:
// Style({3, 5, 0, 0}) has a left margin of 3 and a right margin of 5.
struct Offsets
{
    int32_t left, right, top, bottom;
};

// A constant size keeps the expected rectangles independent of the machine's display. This has to
// be a plain function because its address is registered as the internal call.
int32_t ScreenWidth()
{
    return graphicsapitest::kScreenWidth;
}
int32_t ScreenHeight()
{
    return graphicsapitest::kScreenHeight;
}

// The scene is set up before the GUI module and also torn down before it, so the scene's teardown
// runs while the module is still initialised.
class GUILayoutFixture : public physics2dtest::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        RegisterIMGUIInternalCalls();
        // The screen the top-level layout is limited to (the player binds the real one).
        RegisterInternalCall("OrvexEngine.Screen::get_width", reinterpret_cast<const void*>(&ScreenWidth));
        RegisterInternalCall("OrvexEngine.Screen::get_height", reinterpret_cast<const void*>(&ScreenHeight));
        InitializeIMGUIModule();
        // The hot control is global state. One left by an earlier test could claim the mouse
        // events of the next.
        GetGUIUtilityState().hotControl = 0;
        GraphicsApiTests::LayoutSeen().clear();
    }
    void TearDown() override
    {
        // A button that used the mouse told the mouse messages so; later tests start afresh.
        OrvexEngine::SendMouseEvents::S().mouseUsed = false;
        SceneFixture::TearDown();
        CleanupIMGUIModule();
    }

    // A style that neither stretches nor has a fixed size, with these margins and padding.
    static Ref<OrvexEngine::GUIStyle> Style(Offsets margin, Offsets padding = {0, 0, 0, 0})
    {
        Ref<OrvexEngine::GUIStyle> style = zaltro::New<OrvexEngine::GUIStyle>();
        // A new style starts with stretchWidth on, so it has to be switched off explicitly.
        style->set_stretchWidth(false);
        // The offsets are changed in place: get_margin and get_padding hand out the style's own
        // objects, so writing to them alters the style and nothing has to be set back.
        auto fill = [](Ref<OrvexEngine::RectOffset> o, Offsets v)
        {
            o->set_left(v.left);
            o->set_right(v.right);
            o->set_top(v.top);
            o->set_bottom(v.bottom);
        };
        fill(style->get_margin(), margin);
        fill(style->get_padding(), padding);
        return style;
    }
    // Without a style the entry uses the shared none style. Both stretch values are set after
    // construction, so the arguments decide them; a test that wants vertical stretch sets
    // stretchHeight itself.
    static Ref<GUILayoutEntry> Entry(float minW, float maxW, float minH, float maxH, int32_t stretchW = 0,
                                     Ref<OrvexEngine::GUIStyle> style = nullptr)
    {
        Ref<GUILayoutEntry> e = zaltro::New<GUILayoutEntry>(minW, maxW, minH, maxH,
                                                            style.get() ? style : OrvexEngine::GUIStyle::get_none());
        e->stretchWidth = stretchW;
        e->stretchHeight = 0;
        return e;
    }
    static Ref<GUILayoutGroup> Group(bool vertical, float spacing = 0, Ref<OrvexEngine::GUIStyle> style = nullptr)
    {
        Ref<GUILayoutGroup> g = zaltro::New<GUILayoutGroup>();
        g->isVertical = vertical;
        g->spacing = spacing;
        // A group given no style keeps the none style, and that changes the layout: its children's
        // outer margins then go to the group's own margin instead of being absorbed into padding.
        if (style.get())
            g->set_style(style);
        return g;
    }
    static Ref<zaltro::Array<Ref<GUILayoutOption>>> Options(std::vector<Ref<GUILayoutOption>> list)
    {
        Ref<GUILayoutOptions> options = GUILayoutOptions::New(int64_t(list.size()));
        for (size_t i = 0; i < list.size(); ++i)
            options->Data()[i] = list[i];
        return options;
    }
    // The kind is a plain number, so a test can also pass one that no option uses, such as 9. The
    // box type matters as much as the value: sizes must be boxed floats, while stretch and spacing
    // go through IntOption.
    static Ref<GUILayoutOption> FloatOption(int32_t kind, float v)
    {
        return zaltro::New<GUILayoutOption>(kind, zaltro::Box<float>(v));
    }
    static Ref<GUILayoutOption> IntOption(int32_t kind, int32_t v)
    {
        return zaltro::New<GUILayoutOption>(kind, zaltro::Box<int32_t>(v));
    }
    // x and width of each entry, after the group was given [0, width).
    static std::string Horizontal(Ref<GUILayoutGroup> g, float width)
    {
        // CalcWidth has to run first: it gathers the children's minimum and maximum widths, and
        // SetHorizontal shares the given width out between them.
        g->CalcWidth();
        g->SetHorizontal(0, width);
        std::string text;
        for (int32_t i = 0; i < g->entries->get_Count(); ++i)
        {
            const OrvexEngine::Rect r = g->entries->get_Item(i)->rect;
            // Each entry ends in a space, the last one included, so the expected strings do too.
            text += std::to_string(int(r.m_XMin)) + "+" + std::to_string(int(r.m_Width)) + " ";
        }
        return text;
    }
};

// Returns the class name of a managed exception without its message. An exception of another kind
// passes through and fails the test, and a call that raises nothing gives a text that reads
// clearly in a failed comparison.
std::string Raised(const std::function<void()>& fn)
{
    try
    {
        fn();
    }
    catch (const zaltro::ManagedException& e)
    {
        return e.As<System::Exception>()->klass->name;
    }
    return "nothing raised";
}
} // namespace

TEST_F(GUILayoutFixture, HorizontalGroupsShareTheirWidth)
{
    struct Child
    {
        float min, max;
        int32_t stretch;
    };
    struct Case
    {
        const char* name;
        std::vector<Child> children;
        float spacing, width;
        const char* placed; // x+width of each child
    };
    // Interpolation: the minima add up to 20 and the maxima to 100, so a width of 60 is (60 - 20)
    // / (100 - 20) = 0.5 of the way and each child gets 10 + 0.5 x 40 = 30. Shares: the maxima add
    // up to 60, so 100 leaves 40; shares of 1 and 3 give 10 and 30 on top of 30, hence 40 and 60.
    // Positions round as well: in the 2.5 case the second child's left edge of 2.5 becomes 2.
    const Case cases[] = {
        {"two fixed children with spacing", {{50, 50, 0}, {50, 50, 0}}, 4, 200, "0+50 54+50 "},
        {"halfway between minimum and maximum", {{10, 50, 0}, {10, 50, 0}}, 0, 60, "0+30 30+30 "},
        {"less than the minimum keeps the minimum", {{10, 50, 0}, {10, 50, 0}}, 0, 5, "0+10 10+10 "},
        {"surplus without stretch stays unused", {{10, 50, 0}, {10, 50, 0}}, 0, 300, "0+50 50+50 "},
        {"one stretching child takes the surplus", {{20, 20, 1}, {20, 20, 0}}, 0, 100, "0+80 80+20 "},
        {"surplus by stretch shares", {{10, 30, 1}, {10, 30, 3}}, 0, 100, "0+40 40+60 "},
        {"halves round to even: 2.5 down", {{2.5f, 2.5f, 0}, {1, 1, 0}}, 0, 3.5f, "0+2 2+1 "},
        {"halves round to even: 3.5 up", {{3.5f, 3.5f, 0}, {1, 1, 0}}, 0, 4.5f, "0+4 4+1 "},
    };
    for (const Case& c : cases)
    {
        Ref<GUILayoutGroup> g = Group(false, c.spacing);
        for (const Child& ch : c.children)
            g->Add(Entry(ch.min, ch.max, 0, 0, ch.stretch));
        EXPECT_EQ(Horizontal(g, c.width), c.placed) << c.name;
    }

    Ref<GUILayoutGroup> g = Group(false, 4);
    g->Add(Entry(50, 50, 0, 0));
    g->Add(Entry(50, 50, 0, 0));
    g->CalcWidth();
    // 50 + 4 + 50: the spacing counts between the children and not after the last.
    EXPECT_EQ(g->m_ChildMinWidth, 104);
    EXPECT_EQ(g->m_ChildMaxWidth, 104);
    EXPECT_EQ(g->m_StretchableCountX, 0);
}

TEST_F(GUILayoutFixture, MarginsAndPaddingSeparateEntries)
{
    // Margins between neighbours collapse to the larger one; the group's own
    // padding grows to the outer entries' margins.
    auto children = [&](Ref<GUILayoutGroup> g)
    {
        g->Add(Entry(10, 10, 0, 0, 0, Style({3, 5, 0, 0})));
        g->Add(Entry(10, 10, 0, 0, 0, Style({7, 2, 0, 0})));
        return g;
    };
    Ref<GUILayoutGroup> bare = children(Group(false));
    // The gap is the larger of 5 and 7, so the second entry starts at 10 + 7 = 17 and the group
    // needs 10 + 7 + 10 = 27. The outer margins of 3 and 2 are not part of that width.
    EXPECT_EQ(Horizontal(bare, 27), "0+10 17+10 ");
    EXPECT_EQ(bare->minWidth, 27);
    // Without a style the outer margins become the group's margin.
    EXPECT_EQ(bare->get_margin()->get_left(), 3);
    EXPECT_EQ(bare->get_margin()->get_right(), 2);

    Ref<GUILayoutGroup> padded = children(Group(false, 0, Style({0, 0, 0, 0}, {4, 1, 0, 0})));
    // The left side is max(4, 3) = 4 and the right side max(1, 2) = 2. The second entry starts at
    // 4 + 10 + 7 = 21, and the total is 4 + 10 + 7 + 10 + 2 = 33.
    EXPECT_EQ(Horizontal(padded, 33), "4+10 21+10 ");
    EXPECT_EQ(padded->minWidth, 33);

    // Across a vertical group each entry gets the width less its margins.
    auto column = [&](Ref<GUILayoutGroup> g)
    {
        g->Add(Entry(10, 40, 0, 0, 0, Style({3, 5, 0, 0})));
        g->Add(Entry(20, 30, 0, 0, 0, Style({7, 2, 0, 0})));
        g->Add(Entry(20, 30, 0, 0, 1, Style({7, 2, 0, 0})));
        return g;
    };
    Ref<GUILayoutGroup> bareColumn = column(Group(true));
    // The smallest margins, 3 left and 2 right, belong to the group, and each entry is inset by
    // what it has beyond them. The first gets 43 - 3 = 40. The other two start at 7 - 3 = 4 with
    // 39 available: one stops at its maximum of 30, the stretching one takes all 39.
    EXPECT_EQ(Horizontal(bareColumn, 43), "0+40 4+30 4+39 ");
    // The second entry decides the minimum, 20 + 4 = 24, and the first the maximum, 40 + 3 = 43.
    EXPECT_EQ(bareColumn->minWidth, 24);
    EXPECT_EQ(bareColumn->maxWidth, 43);
    Ref<GUILayoutGroup> paddedColumn = column(Group(true, 0, Style({0, 0, 0, 0}, {4, 6, 0, 0})));
    // Each side uses the larger of padding and margin: 50 - 4 - 6 = 40 for the first entry and 50
    // - 7 - 6 = 37 for the others, of which the one without stretch stops at 30.
    EXPECT_EQ(Horizontal(paddedColumn, 50), "4+40 7+30 7+37 ");

    // An empty group is as large as its padding.
    Ref<GUILayoutGroup> empty = Group(true, 0, Style({0, 0, 0, 0}, {4, 6, 2, 3}));
    empty->CalcWidth();
    empty->CalcHeight();
    EXPECT_EQ(empty->minWidth, 10);
    EXPECT_EQ(empty->maxWidth, 10);
    EXPECT_EQ(empty->minHeight, 5);
    EXPECT_EQ(empty->maxHeight, 5);
}

TEST_F(GUILayoutFixture, NestedGroupsLayOutBothAxes)
{
    // A column holding a row of two fixed 50 x 20 entries (spacing 4) and a
    // 30-wide entry between 10 and 40 high, in 200 x 45.
    Ref<GUILayoutGroup> column = Group(true);
    Ref<GUILayoutGroup> row = Group(false, 4);
    row->Add(Entry(50, 50, 20, 20));
    row->Add(Entry(50, 50, 20, 20));
    column->Add(row);
    column->Add(Entry(30, 30, 10, 40));
    // The widths are settled completely before the heights are calculated, and on each axis the
    // calculation comes before the space is handed out. Keep this order when adding a case.
    column->CalcWidth();
    column->SetHorizontal(0, 200);
    column->CalcHeight();
    column->SetVertical(0, 45);

    // Along the column the heights add up: 20 + 10 at least and 20 + 40 at most.
    EXPECT_EQ(column->minHeight, 30);
    EXPECT_EQ(column->maxHeight, 60);
    // The row takes the full 200 although its entries need 104. Neither entry stretches, so both
    // stay 50 wide and the rest of the row is unused.
    EXPECT_EQ(RectText(row->rect), "(0,0,200,20)");
    EXPECT_EQ(RectText(row->entries->get_Item(0)->rect), "(0,0,50,20)");
    EXPECT_EQ(RectText(row->entries->get_Item(1)->rect), "(54,0,50,20)");
    // Heights interpolate halfway: (45 - 30) / (60 - 30).
    EXPECT_EQ(RectText(column->entries->get_Item(1)->rect), "(0,20,30,25)");
}

TEST_F(GUILayoutFixture, OptionsSetSizesStretchAndFlags)
{
    struct Case
    {
        const char* name;
        int32_t kind;
        float value;
        float minW, maxW, minH, maxH;
        int32_t stretchW, stretchH;
    };
    // Every entry starts at width 10..20, height 10..20, stretching both ways.
    const Case cases[] = {
        {"fixed width", GUILayoutOption::kFixedWidth, 15, 15, 15, 10, 20, 0, 1},
        {"fixed height", GUILayoutOption::kFixedHeight, 15, 10, 20, 15, 15, 1, 0},
        {"minimum width raises the maximum, keeps stretch", GUILayoutOption::kMinWidth, 30, 30, 30, 10, 20, 1, 1},
        {"maximum width lowers the minimum, clears stretch", GUILayoutOption::kMaxWidth, 5, 5, 5, 10, 20, 0, 1},
        {"minimum height", GUILayoutOption::kMinHeight, 25, 10, 20, 25, 25, 1, 1},
        {"maximum height", GUILayoutOption::kMaxHeight, 12, 10, 20, 10, 12, 1, 0},
        {"unknown kinds are skipped", 9, 99, 10, 20, 10, 20, 1, 1},
    };
    for (const Case& c : cases)
    {
        // ApplyOptions changes the entry in place, so each case starts from a new one.
        Ref<GUILayoutEntry> e = Entry(10, 20, 10, 20, 1);
        // Entry() switches vertical stretch off; it is turned on here so that the cases can show
        // which options clear it.
        e->stretchHeight = 1;
        e->ApplyOptions(Options({FloatOption(c.kind, c.value)}));
        EXPECT_EQ(e->minWidth, c.minW) << c.name;
        EXPECT_EQ(e->maxWidth, c.maxW) << c.name;
        EXPECT_EQ(e->minHeight, c.minH) << c.name;
        EXPECT_EQ(e->maxHeight, c.maxH) << c.name;
        EXPECT_EQ(e->stretchWidth, c.stretchW) << c.name;
        EXPECT_EQ(e->stretchHeight, c.stretchH) << c.name;
    }

    Ref<GUILayoutEntry> e = Entry(10, 20, 10, 20);
    // Kind 7 is the vertical counterpart of kStretchWidth, as the second check shows. The value is
    // stored as a share, so it can be more than 1.
    e->ApplyOptions(Options({IntOption(GUILayoutOption::kStretchWidth, 3), IntOption(7, 2)}));
    EXPECT_EQ(e->stretchWidth, 3);
    EXPECT_EQ(e->stretchHeight, 2);
    e->ApplyOptions(nullptr); // no options

    // A value of the wrong boxed type is refused.
    EXPECT_EQ(Raised([&] { e->ApplyOptions(Options({IntOption(GUILayoutOption::kFixedWidth, 3)})); }),
              "InvalidCastException");
    EXPECT_EQ(Raised([&] { e->ApplyOptions(Options({FloatOption(GUILayoutOption::kStretchWidth, 1)})); }),
              "InvalidCastException");

    // On a group: spacing, and a fixed width marks the width option, which
    // makes the height calculation (not the width one) use the style padding.
    Ref<GUILayoutGroup> g = Group(true);
    // Width(40) sets the minimum and the maximum together and marks the width option alone.
    g->ApplyOptions(Options({OrvexEngine::GUILayout::Width(40), IntOption(GUILayoutOption::kSpacing, 6)}));
    EXPECT_TRUE(g->m_WidthOptionGiven);
    EXPECT_FALSE(g->m_HeightOptionGiven);
    EXPECT_EQ(g->spacing, 6);
    EXPECT_EQ(g->minWidth, 40);
    EXPECT_EQ(g->maxWidth, 40);
    g->m_Style->get_padding()->set_top(3); // the none style's own padding, put back below
    g->Add(Entry(10, 10, 10, 10, 0, Style({0, 0, 2, 0})));
    g->CalcHeight();
    EXPECT_EQ(g->minHeight, 13); // max(padding 3, margin 2) above, nothing below
    // The none style is shared, so a padding left at 3 would leak into later layouts. The check
    // above is an EXPECT, which does not leave the test when it fails, so this line still runs.
    g->m_Style->get_padding()->set_top(0);
}

TEST_F(GUILayoutFixture, FreeGroupsRejectPlainEntriesAndKeepTheirSizeRange)
{
    Ref<GUILayoutGroup> windows = Group(true);
    Ref<GUILayoutGroup> inner = Group(false);
    inner->Add(Entry(30, 30, 12, 12));
    // The position is an input that the layout keeps; the zero size is replaced, which gives
    // (5,7,100,100).
    inner->rect = OrvexEngine::Rect{5, 7, 0, 0};
    // A free group keeps to the range it had before the calculation.
    inner->maxWidth = 100;
    inner->maxHeight = 100;
    windows->Add(inner);
    // Any value other than 0 will do: it shows that the layout rewinds the cursor, so that a later
    // pass starts again at the first group.
    windows->m_Cursor = 3;
    GUILayoutUtility::LayoutFreeGroup(windows);
    EXPECT_EQ(RectText(inner->rect), "(5,7,100,100)");
    // The entry's rectangle starts at the group's 5, 7 and not at 0, 0, so the two share one
    // coordinate space. Its size is fixed, so the group's 100 x 100 does not enlarge it.
    EXPECT_EQ(RectText(inner->entries->get_Item(0)->rect), "(5,7,30,12)");
    EXPECT_EQ(windows->m_Cursor, 0);

    // The members of a free group must themselves be groups. A plain entry is accepted by Add and
    // refused when the layout casts it.
    windows->Add(Entry(1, 1, 1, 1));
    EXPECT_EQ(Raised([&] { GUILayoutUtility::LayoutFreeGroup(windows); }), "InvalidCastException");
}

TEST_F(GUILayoutFixture, ScriptLayoutIsComputedInTheLayoutPassAndReplayedAfter)
{
    GameObject* go = MakeObject("Panel", {0, 0, 0}, false, false);
    graphicsapitest::Wrap<OrvexEngine::GameObject>(go)->AddComponent<GraphicsApiTests::LayoutProbe>();
    InputEvent e(0);
    e.type = InputEvent::kRepaint;
    // This one call runs OnGUI twice: first as layout (type 8), which declares the entries and
    // records nothing, then as repaint (type 7), which records the single string expected below.
    DoGUIEvent(e, false);
    // The column is 80 wide: the first entry fills it, the second keeps its 60.
    EXPECT_EQ(GraphicsApiTests::LayoutSeen(), (std::vector<std::string>{"7:(0,0,80,20)(0,20,60,30)"}));
}

TEST_F(GUILayoutFixture, ScriptWindowsTakeClicksAndFocusTheWindowClicked)
{
    GameObject* go = MakeObject("Windows", {0, 0, 0}, false, false);
    graphicsapitest::Wrap<OrvexEngine::GameObject>(go)->AddComponent<GraphicsApiTests::WindowProbe>();
    // Returns the event's type after the dispatch: kUsed if something took it, otherwise the type
    // that was sent.
    auto deliver = [](int32_t type, float x, float y)
    {
        InputEvent e(0);
        e.type = type;
        e.mousePosition = Vector2f(x, y);
        DoGUIEvent(e, type != InputEvent::kRepaint);
        return e.type;
    };
    // The ids run from front to back. Before there is any window state the list is empty.
    auto order = []
    {
        std::vector<int32_t> ids;
        GUIWindowState* ws = GetGUIManager().GetKeyboardState(0).windowState;
        if (ws != nullptr)
            for (GUIWindow* w : ws->windows)
                ids.push_back(w->id);
        return ids;
    };
    // Unlike order(), this reads the window state without a null check, so call it after a pass
    // that has declared the windows.
    auto focused = [] { return GetGUIManager().GetKeyboardState(0).windowState->focusedWindowID; };
    using Seen = std::vector<std::string>;

    // Window 1 (10..110 x 10..90) opened first and is in front of window 2 (60..160 x 40..120).
    deliver(InputEvent::kMouseMove, 400, 400); // the layout pass before it declares the windows
    EXPECT_EQ(order(), (std::vector<int32_t>{1, 2}));

    struct Case
    {
        const char* name;
        float x, y;
        Seen seen;
        std::vector<int32_t> order;
        int32_t focused;
    };
    // The cases build on each other and must stay in this order. At 150, 100 there is just window
    // 2, and the press brings it to the front. The point 70, 50 lies in both windows and goes to
    // window 2 because of the first case; with the starting order, window 1 would be in front
    // there.
    const Case cases[] = {
        {"only the back window is there: it comes to the front", 150, 100, {"2:0", "2:1", "2:click"}, {2, 1}, 2},
        {"the overlap goes to the window now in front", 70, 50, {"2:0", "2:1", "2:click"}, {2, 1}, 2},
        {"window 1 alone", 20, 20, {"1:0", "1:1", "1:click"}, {1, 2}, 1},
    };
    for (const Case& c : cases)
    {
        GraphicsApiTests::LayoutSeen().clear();
        EXPECT_EQ(deliver(InputEvent::kMouseDown, c.x, c.y), InputEvent::kUsed) << c.name;
        EXPECT_EQ(deliver(InputEvent::kMouseUp, c.x, c.y), InputEvent::kUsed) << c.name;
        EXPECT_EQ(GraphicsApiTests::LayoutSeen(), c.seen) << c.name;
        EXPECT_EQ(order(), c.order) << c.name;
        EXPECT_EQ(focused(), c.focused) << c.name;
    }

    // A window given its rectangle is laid out at that size, in its own coordinates.
    EXPECT_EQ(RectText(GUILayoutUtility::SelectIDList(2, true)->topLevel->rect), "(0,0,100,80)");

    // Outside both windows nobody takes the click and the focus goes.
    GraphicsApiTests::LayoutSeen().clear();
    // Nothing takes the press, so the event keeps its type instead of becoming kUsed.
    EXPECT_EQ(deliver(InputEvent::kMouseDown, 400, 400), InputEvent::kMouseDown);
    EXPECT_EQ(GraphicsApiTests::LayoutSeen(), Seen{});
    // -1 stands for no focused window; the case before left the focus on window 1.
    EXPECT_EQ(focused(), -1);
}

TEST_F(GUILayoutFixture, ScrollGroupsLayOutTheirContentsAtFullSizeWhenTheSpaceIsShort)
{
    // A horizontal scrollbar 12 high with a top margin of 2; a vertical one 15 wide.
    Ref<OrvexEngine::GUIStyle> horizontalBar = Style({0, 0, 2, 0});
    // The size is written to the engine's record behind the managed style. The leading :: picks
    // that engine type, as OrvexEngine has a GUIStyle of its own.
    GetHandleNativePtr<::GUIStyle>(reinterpret_cast<ScriptingObjectPtr>(horizontalBar.get()))->fixedHeight = 12;
    Ref<OrvexEngine::GUIStyle> verticalBar = Style({0, 0, 0, 0});
    GetHandleNativePtr<::GUIStyle>(reinterpret_cast<ScriptingObjectPtr>(verticalBar.get()))->fixedWidth = 15;

    struct Case
    {
        const char* name;
        float width, height;
        bool needsHorizontal;
        float clientWidth, clientHeight, minWidth, minHeight;
        const char* child;
    };
    // The contents are 200 x 300.
    const Case cases[] = {
        {"too small both ways: the contents keep their size", 100, 150, true, 200, 300, 200, 32, "(0,0,200,300)"},
        {"room enough: the client area is the space given", 250, 400, false, 250, 400, 200, 300, "(0,0,200,300)"},
    };
    for (const Case& c : cases)
    {
        // A new group for each case, since the calculation writes its results into the group. The
        // two bar styles are shared by both cases.
        Ref<OrvexEngine::GUIScrollGroup> g = zaltro::New<OrvexEngine::GUIScrollGroup>();
        g->horizontalScrollbar = horizontalBar;
        g->verticalScrollbar = verticalBar;
        g->Add(Entry(200, 200, 300, 300));
        g->CalcWidth();
        g->SetHorizontal(0, c.width);
        g->CalcHeight();
        g->SetVertical(0, c.height);
        // The bar is needed at a width of 100, which is less than the 200 of the contents, and not
        // at 250.
        EXPECT_EQ(g->needsHorizontalScrollbar, c.needsHorizontal) << c.name;
        EXPECT_EQ(g->clientWidth, c.clientWidth) << c.name;
        EXPECT_EQ(g->clientHeight, c.clientHeight) << c.name;
        EXPECT_EQ(g->minWidth, c.minWidth) << c.name;
        EXPECT_EQ(g->minHeight, c.minHeight) << c.name;
        // The group's own rectangle is the space it was given, even when the client area is
        // larger: 100 x 150 against 200 x 300 in the first case.
        EXPECT_EQ(g->rect.m_Width, c.width) << c.name;
        EXPECT_EQ(g->rect.m_Height, c.height) << c.name;
        EXPECT_EQ(RectText(g->entries->get_Item(0)->rect), c.child) << c.name;
    }
}
