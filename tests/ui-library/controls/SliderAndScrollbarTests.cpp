// Sliders and scrollbars without a pointer: the slider's clamping, whole
// numbers and notifications, its fill and handle anchors in each direction,
// its arrow-key steps; the scrollbar's quantised value, handle size and
// handle anchors. Expected values are worked out by hand in the comments.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/objects/GameObject.h"
#include "tests/ui-library/UiTestSupport.h"
#include "ui-library/controls/Scrollbar.h"
#include "ui-library/controls/Slider.h"
#include "ui-library/layout/RectGeometry.h"

namespace
{
using namespace OrvexEngine::UI;
using namespace OrvexEngine::EventSystems;
using OrvexEngine::Vector2;
using UiTests::DestroyNow;
namespace Rects = OrvexEngine::UI::RectGeometry;

// Builds a native object with a rect transform and returns its scripting wrapper. The size is set
// as a size delta, so w and h are the real size only while both anchors coincide; along an axis
// where the anchors are spread they are added to the anchored span. A null parent leaves the
// object a root, which the caller must destroy.
Ref<OrvexEngine::GameObject> MakeRect(const char* name, Ref<OrvexEngine::GameObject> parent, float w, float h)
{
    ::GameObject* native = CreateGameObject(name, "RectTransform", nullptr);
    Ref<OrvexEngine::GameObject> go(static_cast<OrvexEngine::GameObject*>(GetOrCreateScriptingWrapper(native)));
    if (parent != nullptr)
        go->get_transform()->SetParent(parent->get_transform(), false);
    Rects::SetSizeDelta(go->get_transform(), Vector2{w, h});
    return go;
}

// One list shared by every test here. It outlives each test, so whoever starts recording has to
// clear it first, as both rigs do.
std::vector<float>& Values()
{
    static std::vector<float> values;
    return values;
}
// Works for any event that takes a float callback, so sliders and scrollbars share it. The lambda
// captures nothing and writes to the shared list, so values from two recorded controls would be
// mixed in one sequence.
template <class E> void Record(const Ref<E>& e)
{
    e->AddListener(
        zaltro::BindLambda<OrvexEngine::Events::ActionCallback<float>>([](float v) { Values().push_back(v); }));
}

// A slider 200 x 20 with a fill inside a fill area and a handle inside a
// handle area, both areas stretched over the slider.
struct SliderRig
{
    Ref<OrvexEngine::GameObject> root;
    Ref<UISlider> slider;
    Ref<OrvexEngine::Transform> fill, handle;
    SliderRig()
    {
        root = MakeRect("slider", nullptr, 200, 20);
        Ref<OrvexEngine::GameObject> fillArea = MakeRect("fill area", root, 0, 0);
        Ref<OrvexEngine::GameObject> handleArea = MakeRect("handle area", root, 0, 0);
        // Anchors 0..1 with a zero size delta make each area exactly as large as the slider, so
        // the anchors of the fill and the handle read as fractions of the slider itself.
        for (const auto& area : {fillArea, handleArea})
        {
            Rects::SetAnchorMin(area->get_transform(), Vector2{0, 0});
            Rects::SetAnchorMax(area->get_transform(), Vector2{1, 1});
        }
        fill = MakeRect("fill", fillArea, 0, 0)->get_transform();
        handle = MakeRect("handle", handleArea, 20, 0)->get_transform();
        slider = root->AddComponent<UISlider>();
        slider->SetFillTarget(fill);
        slider->SetHandleTarget(handle);
        // Clearing and listening come last, after the targets are set, so a test sees only the
        // events it causes itself.
        Values().clear();
        Record(slider->GetValueChanged());
    }
    // Only the root is named; the areas, the fill and the handle are its descendants.
    ~SliderRig() { DestroyNow(root); }
};

// The normalised value is (stored - low) / (high - low): 1 in -4..4 gives 5 / 8 = 0.625. For the
// empty range 5..5 that would be 0 / 0, and the expected answer is 0.
TEST(Slider, ValuesAreClampedAndWholeNumbersRoundHalvesToEven)
{
    SliderRig rig;
    struct Case
    {
        float low, high;
        bool whole;
        float assigned, stored, normalised;
    };
    const Case cases[] = {
        {0, 10, true, 2.5f, 2, 0.2f}, {0, 10, true, 3.5f, 4, 0.4f},
        {0, 10, true, -2.5f, 0, 0}, // clamped first
        {0, 10, false, 12, 10, 1},    {-4, 4, false, 1, 1, 0.625f},
        {5, 5, false, 7, 5, 0}, // an empty range sits at the low end
    };
    for (const Case& c : cases)
    {
        // One rig serves all cases, so the ends change while the previous value is still stored.
        // Going from -4..4 to 5..5 even puts the low end above the high end for a moment. The
        // value is therefore assigned last, and only the state after that is checked.
        rig.slider->SetLowValue(c.low);
        rig.slider->SetHighValue(c.high);
        rig.slider->SetIntegerSteps(c.whole);
        rig.slider->SetValue(c.assigned);
        EXPECT_FLOAT_EQ(rig.slider->GetValue(), c.stored) << c.assigned;
        EXPECT_FLOAT_EQ(rig.slider->GetNormalised(), c.normalised) << c.assigned;
    }
}

TEST(Slider, EachChangeNotifiesOnceAndANarrowerRangeClampsAndNotifies)
{
    SliderRig rig;
    rig.slider->SetValue(0.3f);
    rig.slider->SetValue(0.3f);
    rig.slider->SetValue(5); // stores 1
    rig.slider->SetValue(1);
    // The stored 1 lies above the new high end, so narrowing the range itself stores 0.5 and
    // reports it.
    rig.slider->SetHighValue(0.5f);
    // The false argument suppresses the event but not the store: the list ends at 0.5 while the
    // value reads 0.1.
    rig.slider->Assign(0.1f, false); // silent
    EXPECT_EQ(Values(), (std::vector<float>{0.3f, 1, 0.5f}));
    EXPECT_FLOAT_EQ(rig.slider->GetValue(), 0.1f);
}

// The fill reaches from the edge where the direction starts to t. The handle's two anchors
// coincide along the axis, so only its position follows the value and its length comes from its
// size delta. Across the axis both span 0..1.
TEST(Slider, FillAndHandleAnchorsFollowTheDirection)
{
    SliderRig rig;
    rig.slider->SetValue(0.25f);
    struct Case
    {
        SliderFillDirection direction;
        Vector2 fillMin, fillMax, handleMin, handleMax;
    };
    // t = 0.25; reversed directions place it at 1 - t = 0.75.
    const Case cases[] = {
        {SliderFillDirection::GrowRight, {0, 0}, {0.25f, 1}, {0.25f, 0}, {0.25f, 1}},
        {SliderFillDirection::GrowLeft, {0.75f, 0}, {1, 1}, {0.75f, 0}, {0.75f, 1}},
        {SliderFillDirection::GrowUp, {0, 0}, {1, 0.25f}, {0, 0.25f}, {1, 0.25f}},
        {SliderFillDirection::GrowDown, {0, 0.75f}, {1, 1}, {0, 0.75f}, {1, 0.75f}},
    };
    for (const Case& c : cases)
    {
        // The value is not touched inside the loop, so changing the direction has to move the
        // anchors by itself.
        rig.slider->SetFillDirection(c.direction);
        const int d = int(c.direction);
        EXPECT_EQ(Rects::AnchorMin(rig.fill), c.fillMin) << d;
        EXPECT_EQ(Rects::AnchorMax(rig.fill), c.fillMax) << d;
        EXPECT_EQ(Rects::AnchorMin(rig.handle), c.handleMin) << d;
        EXPECT_EQ(Rects::AnchorMax(rig.handle), c.handleMax) << d;
    }
}

// A continuous slider on 0..1 steps by 0.1. A reversed direction flips the sign, so Left raises a
// slider that grows left and Up lowers one that grows down.
TEST(Slider, ArrowKeysAlongTheAxisStepTheValue)
{
    SliderRig rig;
    struct Case
    {
        SliderFillDirection direction;
        bool whole;
        float start;
        AxisDirection key;
        float expected;
    };
    const Case cases[] = {
        {SliderFillDirection::GrowRight, false, 0.95f, AxisDirection::Right, 1}, // 1.05 clamped
        {SliderFillDirection::GrowRight, false, 0.5f, AxisDirection::Left, 0.4f},
        {SliderFillDirection::GrowLeft, false, 0.5f, AxisDirection::Left, 0.6f}, // reversed
        {SliderFillDirection::GrowUp, false, 0.5f, AxisDirection::Up, 0.6f},
        {SliderFillDirection::GrowDown, false, 0.5f, AxisDirection::Up, 0.4f},
        {SliderFillDirection::GrowRight, false, 0.5f, AxisDirection::Up, 0.5f}, // across: leaves, no change
        {SliderFillDirection::GrowRight, false, 0.5f, AxisDirection::None, 0.5f},
        {SliderFillDirection::GrowRight, true, 0, AxisDirection::Right, 1}, // whole numbers step by 1
    };
    Ref<AxisEventRecord> move = zaltro::New<AxisEventRecord>(nullptr);
    for (const Case& c : cases)
    {
        // Range and rounding are set before the start value, so that 0.95 or 0.5 is not clamped or
        // rounded by what the previous case left behind.
        rig.slider->SetHighValue(c.whole ? 10.0f : 1.0f);
        rig.slider->SetIntegerSteps(c.whole);
        rig.slider->SetFillDirection(c.direction);
        rig.slider->SetValue(c.start);
        move->axisDirection = c.key;
        rig.slider->HandleMove(move);
        EXPECT_NEAR(rig.slider->GetValue(), c.expected, 1e-6f) << int(c.direction) << " key " << int(c.key);
    }
}

// A horizontal scrollbar 200 x 20 whose handle sits in a sliding area.
struct ScrollbarRig
{
    Ref<OrvexEngine::GameObject> root;
    Ref<UIScrollbar> bar;
    Ref<OrvexEngine::Transform> handle;
    ScrollbarRig()
    {
        root = MakeRect("scrollbar", nullptr, 200, 20);
        Ref<OrvexEngine::GameObject> area = MakeRect("sliding area", root, 0, 0);
        Rects::SetAnchorMin(area->get_transform(), Vector2{0, 0});
        Rects::SetAnchorMax(area->get_transform(), Vector2{1, 1});
        // With a zero size delta the handle's rect is exactly the span between its anchors, which
        // is how the bar expresses both position and size.
        handle = MakeRect("handle", area, 0, 0)->get_transform();
        bar = root->AddComponent<UIScrollbar>();
        bar->SetHandleTarget(handle);
        Values().clear();
        Record(bar->GetValueChanged());
    }
    ~ScrollbarRig() { DestroyNow(root); }
};

// With n steps the value reads as round(v x (n - 1)) / (n - 1), and an arrow key moves by 1 / (n -
// 1): five steps leave four gaps of 0.25. Counts of 0 and 1 have no gap to divide by, so the value
// stays continuous and the arrow step is 0.1.
TEST(Scrollbar, StepsQuantiseTheValueAndSetTheArrowStep)
{
    ScrollbarRig rig;
    struct Case
    {
        int32_t steps;
        float stored, read, arrowStep;
    };
    const Case cases[] = {
        {5, 0.3f, 0.25f, 0.25f}, // round(1.2) / 4
        {3, 0.75f, 1.0f, 0.5f},  // round(1.5) = 2, halves to even
        {3, 0.25f, 0.0f, 0.5f},  // round(0.5) = 0
        {0, 0.3f, 0.3f, 0.1f},   // continuous
        {1, 0.3f, 0.3f, 0.1f},   // continuous
        {11, 0.44f, 0.4f, 0.1f}, // round(4.4) / 10
    };
    for (const Case& c : cases)
    {
        rig.bar->SetStepCount(c.steps);
        rig.bar->SetValue(c.stored);
        EXPECT_FLOAT_EQ(rig.bar->GetValue(), c.read) << c.steps << " " << c.stored;
        EXPECT_FLOAT_EQ(rig.bar->StepSize(), c.arrowStep) << c.steps;
    }
}

// The bar keeps the assigned value unrounded and rounds it when it is read. A second assignment
// can therefore report again although the value read, 0.25, is the same both times.
TEST(Scrollbar, TheStoredValueIsComparedWithTheNewQuantisedOne)
{
    ScrollbarRig rig;
    rig.bar->SetStepCount(5);
    // Leaves only the events of the two assignments below in the list.
    Values().clear();
    rig.bar->SetValue(0.3f);
    rig.bar->SetValue(0.31f); // 0.3 stored before differs from the new 0.25
    EXPECT_EQ(Values(), (std::vector<float>{0.25f, 0.25f}));
    rig.bar->SetValue(7); // clamped to 1
    EXPECT_FLOAT_EQ(rig.bar->GetValue(), 1);
}

// The handle's lower anchor is v x (1 - size) and its upper one lies a size further on. Reversed
// directions use 1 - v: 0.75 x 0.8 = 0.6, up to 0.8.
TEST(Scrollbar, HandleSizeIsClampedAndTheHandleSpansItsShareOfTheTrack)
{
    ScrollbarRig rig;
    rig.bar->SetHandleSize(1.5f);
    EXPECT_FLOAT_EQ(rig.bar->GetHandleSize(), 1);
    rig.bar->SetHandleSize(-1);
    EXPECT_FLOAT_EQ(rig.bar->GetHandleSize(), 0);

    rig.bar->SetHandleSize(0.2f);
    rig.bar->SetValue(0.25f);
    struct Case
    {
        ScrollbarDirection direction;
        Vector2 min, max;
    };
    // The handle moves over 1 - 0.2 of the track: 0.25 of that is 0.2.
    const Case cases[] = {
        {ScrollbarDirection::GrowRight, {0.2f, 0}, {0.4f, 1}},
        {ScrollbarDirection::GrowLeft, {0.6f, 0}, {0.8f, 1}},
        {ScrollbarDirection::GrowUp, {0, 0.2f}, {1, 0.4f}},
        {ScrollbarDirection::GrowDown, {0, 0.6f}, {1, 0.8f}},
    };
    for (const Case& c : cases)
    {
        rig.bar->SetDirection(c.direction);
        EXPECT_EQ(Rects::AnchorMin(rig.handle), c.min) << int(c.direction);
        EXPECT_EQ(Rects::AnchorMax(rig.handle), c.max) << int(c.direction);
    }
    // A full-size handle fills the track.
    rig.bar->SetHandleSize(1);
    // At size 1 the free part of the track is 0, so the value 0.25 and the direction left by the
    // last case no longer affect the anchors.
    EXPECT_EQ(Rects::AnchorMin(rig.handle), (Vector2{0, 0}));
    EXPECT_EQ(Rects::AnchorMax(rig.handle), (Vector2{1, 1}));
}

TEST(Scrollbar, ArrowKeysStepAlongItsAxis)
{
    ScrollbarRig rig;
    // Five steps make the arrow step 0.25, so the moves run 0.5, 0.75 and back to 0.5.
    rig.bar->SetStepCount(5);
    rig.bar->SetValue(0.5f);
    Ref<AxisEventRecord> move = zaltro::New<AxisEventRecord>(nullptr);
    move->axisDirection = AxisDirection::Right;
    rig.bar->HandleMove(move);
    EXPECT_FLOAT_EQ(rig.bar->GetValue(), 0.75f);
    // The key stays Right; only the bar is reversed, so the same event now lowers the value.
    rig.bar->SetDirection(ScrollbarDirection::GrowLeft);
    rig.bar->HandleMove(move);
    EXPECT_FLOAT_EQ(rig.bar->GetValue(), 0.5f);
    move->axisDirection = AxisDirection::Up; // across the axis: no change
    rig.bar->HandleMove(move);
    EXPECT_FLOAT_EQ(rig.bar->GetValue(), 0.5f);
}
// A scrollbar whose handle is left unset (the entry list's is a bare track)
// takes a press and its release on the track: the page steps need a handle
// to compare the pointer with, so without one the press pages nothing and
// nothing is thrown.
TEST(Scrollbar, APressOnATrackWithoutAHandlePagesNothingAndThrowsNothing)
{
    // Built by hand, because the rig always assigns a handle.
    Ref<OrvexEngine::GameObject> root = MakeRect("bare scrollbar", nullptr, 20, 200);
    Ref<UIScrollbar> bar = root->AddComponent<UIScrollbar>();
    // The middle of the range leaves room both ways, so a page step in either direction would show
    // in the final check.
    bar->SetValue(0.5f);
    // Has to exist before the press to catch what the press and the release log.
    UiTests::LogCapture log;
    Ref<PointerEventRecord> press = zaltro::New<PointerEventRecord>(nullptr);
    press->pointerButton = PointerButton::Left;
    press->pointerPosition = Vector2{10, 20};
    bar->HandlePress(press);
    bar->HandleRelease(press);
    // On failure the first captured entry is printed; the emptiness check keeps front() from being
    // called on an empty list.
    EXPECT_EQ(log.Count("Exception"), 0) << (log.entries.empty() ? "" : log.entries.front());
    EXPECT_FLOAT_EQ(bar->GetValue(), 0.5f);
    DestroyNow(root);
}
} // namespace
