/*
 * Checks the GUI clip stack by driving an InputEvent through a GUIClipState and comparing
 * rectangles, scroll offsets and mouse positions with hand-worked numbers. BeginTopLevel lays the
 * bottom entry, Push and Pop nest clips above it, and EndTopLevel gives the event its original
 * values back. Push, Pop and SetMatrix rewrite the mouse position in that same event, so an
 * expectation holds only at its place in the sequence. Refused calls and unbalanced stacks are
 * observed through captured log messages, compared word for word.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/text-and-canvas/gui/GUIClip.h"
#include "tests/support/LogCapture.h"

namespace
{
// The type matters as well as the position: a drag's delta is transformed by the GUI matrix, a
// scroll wheel's is not, and the stack checks stay silent for some types.
InputEvent MouseEvent(float x, float y, int32_t type = InputEvent::kMouseDown, Vector2f delta = {0.0f, 0.0f})
{
    InputEvent e;
    e.type = type;
    e.mousePosition = Vector2f(x, y);
    e.delta = delta;
    return e;
}

void ExpectRect(const Rectf& actual, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(actual.x, x);
    EXPECT_FLOAT_EQ(actual.y, y);
    EXPECT_FLOAT_EQ(actual.width, w);
    EXPECT_FLOAT_EQ(actual.height, h);
}

// Maps x to sx * x + tx and y to sy * y + ty, with the translation in the last column. A zero in
// any of the three scales makes the matrix singular, which the refusal test relies on.
Matrix4x4f ScaleTranslate(float sx, float sy, float sz, float tx, float ty)
{
    Matrix4x4f m;
    m.MakeIdentity();
    m.Get(0, 0) = sx;
    m.Get(1, 1) = sy;
    m.Get(2, 2) = sz;
    m.Get(0, 3) = tx;
    m.Get(1, 3) = ty;
    return m;
}
} // namespace

// Each case pushes `outer` under the top-level entry, then `inner` (both with
// the given scroll offsets); the expected values were worked out by hand from
// the clipping rules: a child's position is its parent's physical position
// plus the parent's scroll plus its own position, cut to the parent.
struct NestedClipCase
{
    const char* name;
    Rectf outer;
    Vector2f outerScroll;
    Rectf inner;
    Vector2f innerScroll;
    Vector2f mouse;
    Rectf physical;     // inner's physical rectangle
    Vector2f scrollOut; // inner's corrected scroll offset
    Vector2f local;     // mouse in inner's coordinates
    // Whether the mouse falls within the physical rectangle, after the cut to the parent.
    bool inside;
    // The part of inner that shows, in inner's own coordinates. It starts at the corrected scroll
    // offset negated.
    Rectf visible;
};

TEST(GUIClipTests, NestedClipsIntersectAndUnclip)
{
    // Take the child starting 20 left. Its left edge is 100 - 20 = 80, cut to the parent's 100, so
    // 80 of its 100 units remain and the scroll becomes -20 to keep the content in place. The
    // mouse at 150 is then local 150 - 100 + 20 = 70. A child wholly outside keeps its position
    // and gets size 0, never a negative one.
    const NestedClipCase cases[] = {
        {"child inside parent",
         {100, 50, 300, 200},
         {0, 0},
         {10, 20, 100, 50},
         {0, 0},
         {150, 90},
         {110, 70, 100, 50},
         {0, 0},
         {40, 20},
         true,
         {0, 0, 100, 50}},
        {"child starting 20 left of parent is cut",
         {100, 50, 300, 200},
         {0, 0},
         {-20, 30, 100, 50},
         {0, 0},
         {150, 60},
         {100, 80, 80, 50},
         {-20, 0},
         {70, -20},
         false,
         {20, 0, 80, 50}},
        {"child overhanging right and bottom",
         {100, 50, 300, 200},
         {0, 0},
         {250, 150, 100, 100},
         {0, 0},
         {390, 240},
         {350, 200, 50, 50},
         {0, 0},
         {40, 40},
         true,
         {0, 0, 50, 50}},
        {"child entirely outside",
         {100, 50, 300, 200},
         {0, 0},
         {400, 0, 50, 50},
         {0, 0},
         {150, 60},
         {500, 50, 0, 50},
         {0, 0},
         {-350, 10},
         false,
         {0, 0, 0, 50}},
        {"child below and right of parent",
         {100, 50, 300, 200},
         {0, 0},
         {500, 400, 10, 10},
         {0, 0},
         {600, 450},
         {600, 450, 0, 0},
         {0, 0},
         {0, 0},
         false,
         {0, 0, 0, 0}},
        {"inside a scrolled parent",
         {110, 70, 200, 100},
         {-30, -40},
         {50, 50, 300, 300},
         {0, 0},
         {150, 100},
         {130, 80, 180, 90},
         {0, 0},
         {20, 20},
         true,
         {0, 0, 180, 90}},
    };
    for (const NestedClipCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        GUIClipState state;
        InputEvent e = MouseEvent(c.mouse.x, c.mouse.y);
        GUIClip::BeginTopLevel(state, e);
        // Push takes the offset by reference and writes the corrected value back, so each case
        // needs copies that can change.
        Vector2f outerScroll = c.outerScroll;
        GUIClip::Push(state, e, c.outer, outerScroll, Vector2f(0, 0));
        Vector2f innerScroll = c.innerScroll;
        GUIClip::Push(state, e, c.inner, innerScroll, Vector2f(0, 0));

        // The top-level entry, outer and inner. The assertion also guards the call to back()
        // below.
        ASSERT_EQ(state.entries.size(), 3u);
        ExpectRect(state.entries.back().physicalRect, c.physical.x, c.physical.y, c.physical.width, c.physical.height);
        EXPECT_FLOAT_EQ(innerScroll.x, c.scrollOut.x);
        EXPECT_FLOAT_EQ(innerScroll.y, c.scrollOut.y);
        EXPECT_FLOAT_EQ(e.mousePosition.x, c.local.x);
        EXPECT_FLOAT_EQ(e.mousePosition.y, c.local.y);
        // Inside is stored as -1, not 1, so a comparison with 1 would fail.
        EXPECT_EQ(state.mouseInClip, c.inside ? -1 : 0);
        ExpectRect(state.visibleRect, c.visible.x, c.visible.y, c.visible.width, c.visible.height);

        GUIClip::Pop(state, e);
        GUIClip::Pop(state, e);
        GUIClip::EndTopLevel(state, e);
        // The event was rewritten by each Push and Pop. Once the stack is closed it must hold the
        // absolute position again.
        EXPECT_FLOAT_EQ(e.mousePosition.x, c.mouse.x);
        EXPECT_FLOAT_EQ(e.mousePosition.y, c.mouse.y);
    }
}

TEST(GUIClipTests, ScrollAreaUnclipsPointsAndRectsAndShowsItsVisibleContent)
{
    GUIClipState state;
    InputEvent e = MouseEvent(150, 100);
    GUIClip::BeginTopLevel(state, e);
    // At the top level local and absolute coordinates agree.
    EXPECT_FLOAT_EQ(e.mousePosition.x, 150);
    EXPECT_FLOAT_EQ(e.mousePosition.y, 100);
    Vector2f zero(0, 0);
    GUIClip::Push(state, e, Rectf(100, 50, 300, 200), zero, Vector2f(0, 0));
    Vector2f scroll(-30, -40);
    // The last argument is the render offset. It is kept on the entry but does not move the mouse:
    // 150 - 110 + 30 = 70 has no trace of the 5.
    GUIClip::Push(state, e, Rectf(10, 20, 200, 100), scroll, Vector2f(5, 6));

    // This refers to the entry on top of the stack, so it is good only until the Pop below.
    const GUIClipEntry& top = state.entries.back();
    ExpectRect(top.physicalRect, 110, 70, 200, 100);
    EXPECT_FLOAT_EQ(top.renderOffset.x, 5);
    EXPECT_FLOAT_EQ(top.renderOffset.y, 6);
    // Content scrolled by (30, 40): the absolute mouse lies at content (70, 70).
    EXPECT_FLOAT_EQ(e.mousePosition.x, 70);
    EXPECT_FLOAT_EQ(e.mousePosition.y, 70);
    // Subtracts the physical position and the scroll: 110 - 110 + 30 = 30 and 70 - 70 + 40 = 40.
    // UnclipRect moves a rectangle the same way and leaves its size alone.
    const Vector2f p = GUIClip::Unclip(state, Vector2f(110, 70));
    EXPECT_FLOAT_EQ(p.x, 30);
    EXPECT_FLOAT_EQ(p.y, 40);
    ExpectRect(GUIClip::UnclipRect(state, Rectf(150, 100, 10, 5)), 70, 70, 10, 5);
    // The content from (30, 40) to (230, 140) shows through the scroll view.
    ExpectRect(state.visibleRect, 30, 40, 200, 100);
    EXPECT_EQ(state.mouseInClip, -1);

    // Pop works out the mouse and the visible rectangle again for the clip below: 150 - 100 = 50
    // and 100 - 50 = 50.
    GUIClip::Pop(state, e);
    EXPECT_FLOAT_EQ(e.mousePosition.x, 50);
    EXPECT_FLOAT_EQ(e.mousePosition.y, 50);
    ExpectRect(state.visibleRect, 0, 0, 300, 200);
    GUIClip::Pop(state, e);
    GUIClip::EndTopLevel(state, e);
}

TEST(GUIClipTests, GUIMatrixTransformsMouseAndScale)
{
    GUIClipState state;
    InputEvent e = MouseEvent(250, 160, InputEvent::kMouseDrag, Vector2f(4, 6));
    GUIClip::BeginTopLevel(state, e);
    EXPECT_FLOAT_EQ(GUIClip::GetTopScale(state), 1.0f);

    GUIClip::SetMatrix(state, e, ScaleTranslate(2, 2, 1, 10, 20));
    // (250, 160) through the inverse: ((250 - 10) / 2, (160 - 20) / 2).
    EXPECT_FLOAT_EQ(e.mousePosition.x, 120);
    EXPECT_FLOAT_EQ(e.mousePosition.y, 70);
    // A delta is a distance, so only the scale applies and the translation does not: 4 / 2 and 6 /
    // 2.
    EXPECT_FLOAT_EQ(e.delta.x, 2);
    EXPECT_FLOAT_EQ(e.delta.y, 3);
    EXPECT_FLOAT_EQ(GUIClip::GetTopScale(state), 2.0f);

    Vector2f zero(0, 0);
    GUIClip::Push(state, e, Rectf(100, 50, 300, 200), zero, Vector2f(0, 0));
    // The clip is laid out in the matrix's space, so its position comes off the transformed mouse:
    // 120 - 100 and 70 - 50.
    EXPECT_FLOAT_EQ(e.mousePosition.x, 20);
    EXPECT_FLOAT_EQ(e.mousePosition.y, 20);
    EXPECT_EQ(state.mouseInClip, -1);
    EXPECT_FLOAT_EQ(GUIClip::GetTopScale(state), 2.0f);
    // The top-level rectangle through the inverse spans -5005..14995 in x and
    // -5010..14990 in y, far beyond the clip: the clip itself is visible.
    ExpectRect(state.visibleRect, 0, 0, 300, 200);
    GUIClip::Pop(state, e);

    // The new matrix replaces the old one and does not build on it. The mouse starts from the
    // absolute position again: 250 / 0.5 = 500 and 160 / 0.25 = 640.
    GUIClip::SetMatrix(state, e, ScaleTranslate(0.5f, 0.25f, 1, 0, 0));
    EXPECT_FLOAT_EQ(e.mousePosition.x, 500);
    EXPECT_FLOAT_EQ(e.mousePosition.y, 640);
    // The scale is the mean of the two axes, (0.5 + 0.25) / 2. The equal scales used before could
    // not show this.
    EXPECT_FLOAT_EQ(GUIClip::GetTopScale(state), 0.375f);

    // The matrix is still set at this point, and both the mouse and the delta must come back
    // untouched by it.
    GUIClip::EndTopLevel(state, e);
    EXPECT_FLOAT_EQ(e.mousePosition.x, 250);
    EXPECT_FLOAT_EQ(e.mousePosition.y, 160);
    EXPECT_FLOAT_EQ(e.delta.x, 4);
    EXPECT_FLOAT_EQ(e.delta.y, 6);
}

// A wheel's delta is an amount of scrolling, not a distance on the screen. The position is halved
// by the matrix while the 3 stays 3.
TEST(GUIClipTests, ScrollWheelKeepsItsDelta)
{
    GUIClipState state;
    InputEvent e = MouseEvent(250, 160, InputEvent::kScrollWheel, Vector2f(0, 3));
    GUIClip::BeginTopLevel(state, e);
    GUIClip::SetMatrix(state, e, ScaleTranslate(2, 2, 1, 0, 0));
    EXPECT_FLOAT_EQ(e.mousePosition.x, 125);
    EXPECT_FLOAT_EQ(e.delta.x, 0);
    EXPECT_FLOAT_EQ(e.delta.y, 3);
    GUIClip::EndTopLevel(state, e);
}

TEST(GUIClipTests, SingularMatrixIsRefusedAndThePreviousOneStays)
{
    // One matrix for each axis, as a zero scale on any single one is enough to rule out an
    // inverse.
    const Matrix4x4f singular[] = {ScaleTranslate(0, 1, 1, 0, 0), ScaleTranslate(1, 0, 1, 0, 0),
                                   ScaleTranslate(1, 1, 0, 0, 0)};
    for (const Matrix4x4f& m : singular)
    {
        GUIClipState state;
        InputEvent e = MouseEvent(40, 60);
        GUIClip::BeginTopLevel(state, e);
        // A matrix other than identity is set first, so that keeping it can be told from falling
        // back to identity.
        GUIClip::SetMatrix(state, e, ScaleTranslate(2, 2, 1, 0, 0));
        // Capture begins after the accepted matrix, so the single message belongs to the refused
        // one.
        LogCapture log;
        GUIClip::SetMatrix(state, e, m);
        ASSERT_EQ(log.messages.size(), 1u);
        EXPECT_EQ(log.messages[0], "Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be "
                                   "invertible. Did you scale by 0 on Z-axis?");
        EXPECT_FLOAT_EQ(state.matrix.Get(0, 0), 2);
        EXPECT_FLOAT_EQ(state.inverseMatrix.Get(0, 0), 0.5f);
        // Still 40 / 2: the refused call left the mouse as the previous matrix placed it.
        EXPECT_FLOAT_EQ(e.mousePosition.x, 20);
        GUIClip::EndTopLevel(state, e);
    }
}

TEST(GUIClipTests, StackMisuseIsReportedAndTheNextEventStartsClean)
{
    struct Case
    {
        const char* name;
        int32_t eventType;
        int pushes;          // pushes before the pops
        int pops;            // pops before EndTopLevel
        bool clearFirst;     // stack emptied before EndTopLevel
        const char* message; // nullptr: silent
    };
    // With two pushes and one pop, one clip is left above the top level when the event ends. That
    // is reported for a mouse-down but not for a used or ignored event. Popping the top level is
    // reported by its own message, and the end of the event must not add a second.
    const Case cases[] = {
        {"balanced repaint", InputEvent::kRepaint, 1, 1, false, nullptr},
        {"popping the top level", InputEvent::kMouseDown, 0, 1, false, "Invalid GUIClip stack popping"},
        {"one push too many", InputEvent::kMouseDown, 2, 1, false,
         "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)"},
        {"one push too many on a used event", InputEvent::kUsed, 2, 1, false, nullptr},
        {"one push too many on an ignored event", InputEvent::kNone, 2, 1, false, nullptr},
        {"stack emptied", InputEvent::kMouseDown, 0, 0, true,
         "GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GUIClipState state;
        InputEvent e = MouseEvent(30, 40, c.eventType);
        GUIClip::BeginTopLevel(state, e);
        LogCapture log;
        for (int i = 0; i < c.pushes; ++i)
        {
            Vector2f scroll(0, 0);
            GUIClip::Push(state, e, Rectf(10, 10, 100, 100), scroll, Vector2f(0, 0));
        }
        for (int i = 0; i < c.pops; ++i)
            GUIClip::Pop(state, e);
        // Clear removes the top-level entry as well, so EndTopLevel finds nothing to close.
        if (c.clearFirst)
            GUIClip::Clear(state);
        GUIClip::EndTopLevel(state, e);
        if (c.message)
        {
            ASSERT_EQ(log.messages.size(), 1u);
            EXPECT_EQ(log.messages[0], c.message);
        }
        else
            EXPECT_TRUE(log.messages.empty()) << log.Take();

        // The same state is used again on purpose. Whatever the last event left behind, a new one
        // must start with just the top-level entry and an unshifted mouse.
        InputEvent next = MouseEvent(30, 40);
        GUIClip::BeginTopLevel(state, next);
        EXPECT_EQ(state.entries.size(), 1u);
        EXPECT_FLOAT_EQ(next.mousePosition.x, 30);
        GUIClip::EndTopLevel(state, next);
    }
}

TEST(GUIClipTests, PushOnAnEmptyStackIsRefused)
{
    GUIClipState state;
    InputEvent e = MouseEvent(30, 40);
    LogCapture log;
    // BeginTopLevel was never called, so there is no parent to clip against. The offset is not
    // zero, so a refused Push that wrote to it would be noticed.
    Vector2f scroll(7, 8);
    GUIClip::Push(state, e, Rectf(10, 10, 100, 100), scroll, Vector2f(0, 0));
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], "GUIClip pushing empty stack not allowed.");
    EXPECT_TRUE(state.entries.empty());
    EXPECT_FLOAT_EQ(scroll.x, 7);
    // With no entry to work from, the result is the origin and not the point passed in. The scale
    // falls back to 1.
    const Vector2f p = GUIClip::Unclip(state, Vector2f(5, 5));
    EXPECT_FLOAT_EQ(p.x, 0);
    EXPECT_FLOAT_EQ(p.y, 0);
    EXPECT_FLOAT_EQ(GUIClip::GetTopScale(state), 1.0f);
}

TEST(GUIClipTests, ClipTextureMatrixMapsTheRectangleInsideTheBorder)
{
    // (10, 20, 100, 50): scale 0.875 / size, offsets 1/16 - position * scale.
    const Matrix4x4f m = GUIClip::ComputeClipTextureMatrix(Rectf(10, 20, 100, 50));
    // 0.875 / 100 across and 0.875 / 50 down. The offsets follow as 0.0625 - 10 * 0.00875 = -0.025
    // and 0.0625 - 20 * 0.0175 = -0.2875.
    EXPECT_FLOAT_EQ(m.Get(0, 0), 0.00875f);
    EXPECT_FLOAT_EQ(m.Get(1, 1), 0.0175f);
    EXPECT_FLOAT_EQ(m.Get(0, 3), -0.025f);
    EXPECT_FLOAT_EQ(m.Get(1, 3), -0.2875f);
    // The z row has scale 0 and offset 1, so the result's z is 1 whatever depth goes in.
    EXPECT_FLOAT_EQ(m.Get(2, 2), 0.0f);
    EXPECT_FLOAT_EQ(m.Get(2, 3), 1.0f);
    EXPECT_FLOAT_EQ(m.Get(3, 3), 1.0f);
    // The rectangle's corners land on texels 1/16 and 15/16.
    EXPECT_FLOAT_EQ(m.Get(0, 0) * 10 + m.Get(0, 3), 0.0625f);
    EXPECT_FLOAT_EQ(m.Get(0, 0) * 110 + m.Get(0, 3), 0.9375f);
    EXPECT_FLOAT_EQ(m.Get(1, 1) * 70 + m.Get(1, 3), 0.9375f);

    // A clip cut down to nothing has width 0, and 0.875 / 0 gives positive infinity in floating
    // point. The height of 10 is worked out on its own and still gives 0.0875.
    const Matrix4x4f empty = GUIClip::ComputeClipTextureMatrix(Rectf(5, 5, 0, 10));
    EXPECT_TRUE(std::isinf(empty.Get(0, 0)) && empty.Get(0, 0) > 0);
    EXPECT_FLOAT_EQ(empty.Get(1, 1), 0.0875f);
}
