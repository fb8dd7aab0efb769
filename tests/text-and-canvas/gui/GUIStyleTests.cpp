/*
 * Checks how a style picks its state, places image and text, draws a label and turns mouse events
 * into a button click, without a real renderer. The fixture swaps the global painter's function
 * pointers for fakes with fixed sizes, and the drawing fakes append to g_Calls in the order they
 * are called. Tests set up the state and event, call GUIStyleDrawing, then read the record. Both
 * the painter and g_Calls outlive a single test, so SetUp saves the one and clears the other, and
 * TearDown puts the painter back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text-and-canvas/gui/GUIStyle.h"
#include "engine/text-and-canvas/gui/GUIUtility.h"

namespace
{
// Texture ids 1..99 stand for 16 x 16 textures, 64 for a 64 x 64 image;
// everything else does not resolve.
Vector2f FakeTextureSize(InstanceID id)
{
    // Must come before the range check, since 64 also lies within 1..99 and would otherwise come
    // out as 16 x 16.
    if (id == 64)
        return Vector2f(64.0f, 64.0f);
    return id > 0 && id < 100 ? Vector2f(16.0f, 16.0f) : Vector2f(0.0f, 0.0f);
}

// One recorded painter call. Text calls have "text:" plus the string in what and 0 as the texture,
// so one list can hold both kinds and show their order.
struct Call
{
    std::string what;
    Rectf rect;
    InstanceID texture;
    ColorRGBA32 color;
};
std::vector<Call> g_Calls;

void RecordTexture(const Rectf& r, InstanceID t, const ColorRGBA32& c, const RectOffset&)
{
    g_Calls.push_back({"texture", r, t, c});
}
void RecordText(const GUIStyle&, const GUIState&, const Rectf& r, const char* text, const ColorRGBA32& c)
{
    g_Calls.push_back({std::string("text:") + text, r, 0, c});
}
// Every character is 10 wide and 12 high.
Vector2f MeasureText(const GUIStyle&, const GUIState&, const char* text, float)
{
    // "Hi" measures 20 x 12. The last argument is ignored, so a long string stays one line and
    // only gets wider.
    return Vector2f(10.0f * float(std::strlen(text)), 12.0f);
}

// The state keeps pointers to the utility state and the event, which is why all of them are
// members that live as long as the test. A test can change the event in place and the state sees
// it.
struct StyleFixture : ::testing::Test
{
    GUIUtilityState utility;
    GUIState state;
    InputEvent event;
    GUIStylePainter saved;

    void SetUp() override
    {
        // Copied before anything is changed, because GetGUIStylePainter returns a reference to the
        // shared painter. Without the copy, later tests would go on drawing through these fakes.
        saved = GetGUIStylePainter();
        GUIStylePainter& p = GetGUIStylePainter();
        // Resets every hook first, so one left by earlier code can't run in place of the fakes.
        p = GUIStylePainter{};
        p.textureSize = &FakeTextureSize;
        p.drawTexture = &RecordTexture;
        p.drawText = &RecordText;
        p.measureText = &MeasureText;
        state.utility = &utility;
        state.SetCurrentEvent(&event);
        // The type is set before the clip starts, because BeginTopLevel is given the event.
        event.type = InputEvent::kRepaint;
        GUIClip::BeginTopLevel(state.clipState, event);
        g_Calls.clear();
    }
    void TearDown() override { GetGUIStylePainter() = saved; }
};

// A style whose states have backgrounds by a mask: bit i = state i has one
// (its texture id is i + 1).
GUIStyle StyleWithBackgrounds(uint32_t mask)
{
    GUIStyle s;
    // Mask 1 gives state 0 texture 1 and leaves the others at 0, meaning no background. The ids
    // start at 1 for that reason, and they stay in the range that FakeTextureSize resolves to 16 x
    // 16.
    for (int32_t i = 0; i < kStyleStateCount; ++i)
        s.states[i].background = (mask >> i) & 1 ? i + 1 : 0;
    return s;
}
} // namespace

TEST_F(StyleFixture, StateChoice)
{
    const uint32_t all = 0xFF;
    // Clearing one bit removes a single state's art, which forces the choice to fall back to
    // another state.
    const uint32_t noHover = all & ~(1u << kStyleHover);
    const uint32_t hoverNoFocused = all & ~(1u << kStyleFocused);
    const uint32_t onNormalOnly = (1u << kStyleNormal) | (1u << kStyleOnNormal);
    struct Case
    {
        const char* name;
        uint32_t backgrounds;
        bool enabled, mouseUsable, hover, active, on, focus;
        int32_t expected;
    };
    // A state needs both its flags and its art to be chosen. The "disabled" row also sets hover,
    // active and focus, so it shows that being disabled outranks all three. In the last row only
    // bit 0 is set, so even an "on" control ends at the normal state.
    const Case cases[] = {
        {"plain", all, true, true, false, false, false, false, kStyleNormal},
        {"hover", all, true, true, true, false, false, false, kStyleHover},
        {"hover without a background shows normal", noHover, true, true, true, false, false, false, kStyleNormal},
        {"hover needs a usable mouse", all, true, false, true, false, false, false, kStyleNormal},
        {"hover and active", all, true, true, true, true, false, false, kStyleActive},
        {"active without hover is not active", all, true, true, false, true, false, false, kStyleNormal},
        {"focus", all, true, true, false, false, false, true, kStyleFocused},
        {"focus without focused art falls to hover art", hoverNoFocused, true, true, false, false, false, true,
         kStyleHover},
        {"disabled draws normal", all, false, true, true, true, false, true, kStyleNormal},
        {"on and hovered", all, true, true, true, false, true, false, kStyleOnHover},
        {"on and plain", all, true, true, false, false, true, false, kStyleOnNormal},
        {"on and disabled", all, false, true, true, false, true, false, kStyleOnNormal},
        {"on hover without art shows on normal", onNormalOnly, true, true, true, false, true, false, kStyleOnNormal},
        {"on without any on art shows normal", 1u, true, true, false, false, true, false, kStyleNormal},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GUIStyleDrawing::ChooseState(StyleWithBackgrounds(c.backgrounds), c.enabled, c.mouseUsable, c.hover,
                                               c.active, c.on, c.focus),
                  c.expected)
            << c.name;
}

TEST_F(StyleFixture, ContentLayout)
{
    struct Case
    {
        const char* name;
        Rectf content;
        Vector2f image, text;
        // Alignment 0 is upper left, 4 is the centre and 8 is lower right.
        int32_t position, alignment;
        Rectf imageRect, textRect;
        Vector2f total;
    };
    // Centred text starts at x = 10 + (100 - 30) / 2 = 45 and y = 10 + (40 - 12) / 2 = 24. Lower
    // right gives 100 - 30 = 70 and 40 - 12 = 28. Beside an image the text starts one unit past
    // it, at 21, while the total stays 20 + 20 = 40 wide. Its y is (20 - 12) / 2 = 4. Above the
    // text, the 28 wide image is centred in 30, so x = 1, and the total height is 28 + 12 = 40.
    const Case cases[] = {
        // s = min((40 - 20) / 64, 32 / 64) = 0.3125: the image is 20 x 20.
        {"image left scales to fit",
         Rectf(0, 0, 40, 32),
         {64, 64},
         {20, 12},
         kImageLeft,
         0,
         Rectf(0, 0, 20, 20),
         Rectf(21, 4, 20, 12),
         {40, 20}},
        {"text only centred",
         Rectf(10, 10, 100, 40),
         {0, 0},
         {30, 12},
         kTextOnly,
         4,
         Rectf(),
         Rectf(45, 24, 30, 12),
         {30, 12}},
        {"text lower right",
         Rectf(0, 0, 100, 40),
         {0, 0},
         {30, 12},
         kTextOnly,
         8,
         Rectf(),
         Rectf(70, 28, 30, 12),
         {30, 12}},
        // s = min(100 / 64, (40 - 12) / 64) = 0.4375: 28 x 28, centred over the text.
        {"image above",
         Rectf(0, 0, 100, 40),
         {64, 64},
         {30, 12},
         kImageAbove,
         0,
         Rectf(1, 0, 28, 28),
         Rectf(0, 28, 30, 12),
         {30, 40}},
        {"image only never grows",
         Rectf(0, 0, 100, 100),
         {16, 16},
         {30, 12},
         kImageOnly,
         0,
         Rectf(0, 0, 16, 16),
         Rectf(),
         {16, 16}},
    };
    for (const Case& c : cases)
    {
        const GUIContentLayout l =
            GUIStyleDrawing::LayoutContent(c.content, c.image, c.text, c.position, c.alignment, Vector2f(0, 0));
        // Index 0 is the image and 1 is the text, which is the "rect" number in a failure message.
        const Rectf got[2] = {l.imageRect, l.textRect};
        const Rectf want[2] = {c.imageRect, c.textRect};
        for (int k = 0; k < 2; ++k)
        {
            EXPECT_FLOAT_EQ(got[k].x, want[k].x) << c.name << " rect " << k;
            EXPECT_FLOAT_EQ(got[k].y, want[k].y) << c.name << " rect " << k;
            EXPECT_FLOAT_EQ(got[k].width, want[k].width) << c.name << " rect " << k;
            EXPECT_FLOAT_EQ(got[k].height, want[k].height) << c.name << " rect " << k;
        }
        EXPECT_FLOAT_EQ(l.totalSize.x, c.total.x) << c.name;
        EXPECT_FLOAT_EQ(l.totalSize.y, c.total.y) << c.name;
    }
}

TEST_F(StyleFixture, DrawingBackgroundTextAndDisabledAlpha)
{
    // Only the normal state has a background, texture 1, so that id is expected in the record.
    GUIStyle style = StyleWithBackgrounds(1u);
    // Offsets are given as left, right, top, bottom. The text therefore moves 4 across and 2 down.
    style.padding = RectOffset{4, 4, 2, 2};
    style.overflow = RectOffset{1, 1, 1, 1};
    style.states[kStyleNormal].textColor = ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f);
    GUIContent content;
    content.text = "Hi";
    state.backgroundColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);

    // The x of 10.2 is there to exercise the snapping; whole numbers would pass without it.
    GUIStyleDrawing::Label(state, Rectf(10.2f, 20.0f, 50.0f, 20.0f), content, style);
    // An assert, because the entries are indexed next. The background comes before the text, so
    // the text lies on top.
    ASSERT_EQ(g_Calls.size(), 2u);
    EXPECT_EQ(g_Calls[0].what, "texture");
    EXPECT_EQ(g_Calls[0].texture, 1);
    // Snapped to (10, 20, 50, 20), then grown by the overflow.
    EXPECT_FLOAT_EQ(g_Calls[0].rect.x, 9.0f);
    // 50 plus one unit of overflow on either side.
    EXPECT_FLOAT_EQ(g_Calls[0].rect.width, 52.0f);
    EXPECT_EQ(g_Calls[0].color.r, 128); // 0.5 x 255 + 0.5, truncated
    EXPECT_EQ(g_Calls[0].color.a, 255);
    EXPECT_EQ(g_Calls[1].what, "text:Hi");
    // Upper left inside the padding: (14, 22), 20 x 12.
    EXPECT_FLOAT_EQ(g_Calls[1].rect.x, 14.0f);
    EXPECT_FLOAT_EQ(g_Calls[1].rect.y, 22.0f);
    // The text keeps its full red. The half grey background colour tints the texture alone,
    // otherwise this would be 128.
    EXPECT_EQ(g_Calls[1].color.r, 255);
    EXPECT_EQ(g_Calls[1].color.g, 0);

    g_Calls.clear();
    // A disabled control is drawn at half alpha, background and text alike: 0.5 x 255 + 0.5 = 128.
    state.enabled = 0;
    GUIStyleDrawing::Label(state, Rectf(10.0f, 20.0f, 50.0f, 20.0f), content, style);
    ASSERT_EQ(g_Calls.size(), 2u);
    EXPECT_EQ(g_Calls[0].color.a, 128);
    EXPECT_EQ(g_Calls[1].color.a, 128);

    // Labels draw only on repaint.
    g_Calls.clear();
    event.type = InputEvent::kLayout;
    GUIStyleDrawing::Label(state, Rectf(10.0f, 20.0f, 50.0f, 20.0f), content, style);
    EXPECT_TRUE(g_Calls.empty());
}

TEST_F(StyleFixture, ClippedContentOutsideTheVisibleRectDrawsOnlyTheBackground)
{
    GUIStyle style = StyleWithBackgrounds(1u);
    style.textClipping = 1;
    GUIContent content;
    content.text = "much too long";
    Vector2f scroll(0.0f, 0.0f);
    // The clip is 100 x 100 and the label starts at x = 200, so no part of it is visible.
    GUIClip::Push(state.clipState, event, Rectf(0, 0, 100, 100), scroll, Vector2f(0, 0));
    GUIStyleDrawing::Label(state, Rectf(200.0f, 0.0f, 20.0f, 10.0f), content, style);
    // The background is still handed to the painter; only the text is dropped.
    ASSERT_EQ(g_Calls.size(), 1u);
    EXPECT_EQ(g_Calls[0].what, "texture");
}

TEST_F(StyleFixture, ButtonClicksOnlyWhenReleasedInside)
{
    GUIStyle style;
    GUIContent content;
    IDList list;
    state.currentIDList = &list;
    const Rectf rect(0, 0, 50, 20);
    // Plays one event through the button as a pass of its own. The type is written anew each time
    // because the button may have turned the last event into kUsed, and the event is filled in
    // before the clip receives it.
    auto run = [&](int32_t type, float x)
    {
        event.type = type;
        event.mousePosition = Vector2f(x, 5.0f);
        GUIClip::BeginTopLevel(state.clipState, event);
        // Restarts the id list for every event, so the button can be the same control from press
        // to release. The hot control set by the press is compared across these passes.
        list.BeginOnGUI();
        return GUIStyleDrawing::Button(state, rect, content, style);
    };
    struct Step
    {
        int32_t type;
        float x;
        bool clicked;
        int32_t typeAfter;
    };
    // First, a press inside that is dragged out and released outside: no click, yet the button
    // uses all three events because it holds the mouse. Second, press and release inside: a click
    // on the release. Third, a press outside and a release inside: the button never took the
    // mouse, so both events keep their type for other controls.
    const std::vector<std::vector<Step>> sequences = {
        {{InputEvent::kMouseDown, 10, false, InputEvent::kUsed},
         {InputEvent::kMouseDrag, 80, false, InputEvent::kUsed},
         {InputEvent::kMouseUp, 80, false, InputEvent::kUsed}},
        {{InputEvent::kMouseDown, 10, false, InputEvent::kUsed}, {InputEvent::kMouseUp, 12, true, InputEvent::kUsed}},
        {{InputEvent::kMouseDown, 90, false, InputEvent::kMouseDown},
         {InputEvent::kMouseUp, 12, false, InputEvent::kMouseUp}},
    };
    for (size_t s = 0; s < sequences.size(); ++s)
    {
        // Reset between sequences only. Within one, the hot control has to carry over from step to
        // step.
        state.changed = 0;
        utility.hotControl = 0;
        bool anyClick = false;
        for (const Step& step : sequences[s])
        {
            const bool clicked = run(step.type, step.x);
            EXPECT_EQ(clicked, step.clicked) << "sequence " << s;
            EXPECT_EQ(event.type, step.typeAfter) << "sequence " << s;
            anyClick = anyClick || clicked;
        }
        // The changed flag follows the click itself and isn't set by a press that comes to
        // nothing.
        EXPECT_EQ(state.changed, anyClick ? 1 : 0) << "sequence " << s;
        // The mouse must be let go after every sequence, including the release outside the button.
        EXPECT_EQ(utility.hotControl, 0) << "sequence " << s;
    }
}
