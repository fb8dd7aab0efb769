// Colour and float tweens (values, channels, clamping, how the runner starts
// them), the selectable colour set's equality, and the property change
// helpers' notion of a change.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/events/Pools.h"
#include "tests/ui-library/UiTestSupport.h"
#include "ui-library/drawing/PropertyChangeHelper.h"
#include "ui-library/drawing/Tweens.h"
#include "ui-library/layout/LayoutElement.h"
#include "zaltro/delegate.h"

namespace
{
using namespace OrvexEngine::UI;
using OrvexEngine::Color;
using UiTests::DestroyNow;
using UiTests::MakeObject;

// Checks tweens, the change helpers, VertexHelper and object destruction against values worked out
// by hand. Tweens deliver through static listener functions, which append to the static lists
// behind Colours() and Values(). Those lists live for the whole run, so a test clears them before
// each delivery it measures. The VertexHelper tests need no listener and read the streams, records
// and indices directly.
std::vector<Color>& Colours()
{
    static std::vector<Color> seen;
    return seen;
}
// BindStatic takes its target as a template argument, so the listener is a free function and has
// to leave its result in static storage.
void HearColour(Color c)
{
    Colours().push_back(c);
}
std::vector<float>& Values()
{
    static std::vector<float> seen;
    return seen;
}
void HearValue(float v)
{
    Values().push_back(v);
}

ColorTween ColourTween(ColorTweenChannels mode)
{
    ColorTween t{};
    // Start and target differ in red, green and alpha but share blue 0, so a delivered colour
    // shows which channels moved.
    t.startColor = Color{1, 0, 0, 0};
    t.targetColor = Color{0, 1, 0, 1};
    t.channelMode = mode;
    t.AddListener(zaltro::BindStatic<OrvexEngine::Events::ActionCallback<Color>, &HearColour>());
    return t;
}

TEST(ColorTween, ChannelsAndClampedProgress)
{
    struct Case
    {
        ColorTweenChannels mode;
        float progress;
        Color expected;
    };
    // At progress 0.5 red falls from 1 to 0.5 and green rises from 0 to 0.5. A channel outside the
    // mode keeps its start value: AlphaOnly leaves red at 1 and ColourOnly leaves alpha at 0.
    // Progress is held within 0 to 1, so 1.5 delivers the target and -2 the start.
    const std::vector<Case> cases = {
        {ColorTweenChannels::AllChannels, 0.5f, {0.5f, 0.5f, 0, 0.5f}},
        {ColorTweenChannels::AlphaOnly, 0.5f, {1, 0, 0, 0.5f}},
        {ColorTweenChannels::ColourOnly, 0.5f, {0.5f, 0.5f, 0, 0}},
        {ColorTweenChannels::AllChannels, 1.5f, {0, 1, 0, 1}},
        {ColorTweenChannels::AllChannels, -2.0f, {1, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        Colours().clear();
        ColourTween(c.mode).TweenValue(c.progress);
        // Must stop the test on failure, because the next lines read element 0.
        ASSERT_EQ(Colours().size(), 1u);
        EXPECT_FLOAT_EQ(Colours()[0].r, c.expected.r) << int(c.mode) << " at " << c.progress;
        EXPECT_FLOAT_EQ(Colours()[0].g, c.expected.g) << int(c.mode) << " at " << c.progress;
        EXPECT_FLOAT_EQ(Colours()[0].b, c.expected.b) << int(c.mode) << " at " << c.progress;
        EXPECT_FLOAT_EQ(Colours()[0].a, c.expected.a) << int(c.mode) << " at " << c.progress;
    }
    // Without a target nothing is delivered.
    Colours().clear();
    ColorTween none{};
    none.TweenValue(0.5f);
    EXPECT_TRUE(Colours().empty());
}

TEST(FloatTween, RunnerDeliversTheEndAtOnceForZeroDurationOrAnInactiveHost)
{
    Ref<OrvexEngine::GameObject> host = MakeObject("host");
    // Any behaviour hosts the coroutine; a layout element is at hand.
    Ref<OrvexEngine::NovaBehaviour> behaviour(host->AddComponent<LayoutElement>().get());
    Ref<TweenRunner<FloatTween>> runner(zaltro::AllocRaw<TweenRunner<FloatTween>>());
    // The runner needs its host before the first StartTween, since the host's state decides how a
    // tween starts.
    runner->Init(behaviour);
    FloatTween t{};
    t.startValue = 10;
    t.targetValue = 20;
    t.AddListener(zaltro::BindStatic<OrvexEngine::Events::ActionCallback<float>, &HearValue>());

    // With no time to spread the tween over, StartTween delivers the target before it returns. The
    // one value heard is 20; the start value 10 is never delivered.
    for (float duration : {0.0f, -1.0f})
    {
        Values().clear();
        t.duration = duration;
        runner->StartTween(t);
        EXPECT_EQ(Values(), std::vector<float>{20}) << "duration " << duration;
    }
    Values().clear();
    // A duration of 5 rules out the zero-duration path, so the immediate 20 below can only come
    // from the host being inactive.
    t.duration = 5;
    host->SetActive(false);
    runner->StartTween(t);
    EXPECT_EQ(Values(), std::vector<float>{20});
    DestroyNow(host);
}

TEST(SelectableColors, DefaultsAndEquality)
{
    const SelectableColors d = SelectableColors::Default();
    // The expected tints are whole steps of 255: 245 / 255 = 0.9607843, 200 / 255 = 0.78431374 and
    // 128 / 255 = 0.5019608.
    EXPECT_FLOAT_EQ(d.highlightTint.r, 0.9607843f);
    EXPECT_FLOAT_EQ(d.pressedTint.g, 0.78431374f);
    EXPECT_FLOAT_EQ(d.disabledTint.a, 0.5019608f);
    EXPECT_FLOAT_EQ(d.tintMultiplier, 1.0f);
    EXPECT_FLOAT_EQ(d.fadeSeconds, 0.1f);
    SelectableColors tiny = d;
    // Equality of the set allows a small difference per tint: 0.000001 still counts as equal,
    // whereas 0.01 on the fade time below does not.
    tiny.pressedTint.b += 0.000001f;
    EXPECT_TRUE(tiny == d);
    SelectableColors slower = d;
    slower.fadeSeconds += 0.01f;
    EXPECT_TRUE(slower != d);
}

TEST(PropertyChangeHelper, OnlyRealChangesAreStored)
{
    float f = 1;
    // Under the language's own == NaN differs even from itself, so a plain comparison would report
    // a change on every call. Here 1 to NaN is a change and NaN to NaN is none.
    EXPECT_TRUE(PropertyChangeHelper::SetValue(f, std::nanf("")));
    EXPECT_FALSE(PropertyChangeHelper::SetValue(f, std::nanf(""))); // NaN equals NaN here
    Color c{1, 1, 1, 1};
    EXPECT_TRUE(PropertyChangeHelper::SetColor(c, Color{1, 1, 1, 0.9999999f})); // any difference counts
    EXPECT_FALSE(PropertyChangeHelper::SetColor(c, Color{1, 1, 1, 0.9999999f}));
    SelectableColors colours = SelectableColors::Default();
    SelectableColors near = colours;
    // The same tiny step that SetColor would store is ignored here, because SetValue asks the
    // set's tolerant ==. The caller sees false and colours keeps its old tint.
    near.normalTint.r -= 0.000001f;
    EXPECT_FALSE(PropertyChangeHelper::SetValue(colours, near)); // the record's own equality

    Ref<OrvexEngine::GameObject> none;
    EXPECT_FALSE(PropertyChangeHelper::SetReference(none, Ref<OrvexEngine::GameObject>()));
    Ref<OrvexEngine::GameObject> stored = MakeObject("gone");
    Ref<OrvexEngine::GameObject> keep = stored;
    DestroyNow(keep);
    // A destroyed object compares equal to null, so going from it to a null reference is no change
    // and nothing is written. The next line therefore compares raw pointers, as == on the
    // references could not tell the two apart.
    EXPECT_FALSE(PropertyChangeHelper::SetReference(stored, Ref<OrvexEngine::GameObject>()));
    EXPECT_TRUE(stored.get() == keep.get()); // the destroyed reference stays as it was
}
} // namespace

#include "ui-library/drawing/VertexHelper.h"

namespace
{
TEST(VertexHelper, ChannelsStayInStepAndTheShortFormFillsDefaults)
{
    Ref<VertexHelper> vh = zaltro::New<VertexHelper>();
    EXPECT_EQ(vh->VertexCount(), 0);
    EXPECT_EQ(vh->IndexCount(), 0);
    vh->AppendVertex(OrvexEngine::Vector3{1, 2, 3}, OrvexEngine::Color32{10, 20, 30, 40},
                     OrvexEngine::Vector2{0.5f, 0.25f});
    vh->AppendVertex(OrvexEngine::Vector3{4, 5, 6}, OrvexEngine::Color32{1, 2, 3, 4}, OrvexEngine::Vector2{1, 1},
                     OrvexEngine::Vector2{7, 8}, OrvexEngine::Vector3{0, 1, 0}, OrvexEngine::Vector4{0, 0, 1, 1});
    vh->AppendTriangle(0, 1, 0);
    EXPECT_EQ(vh->VertexCount(), 2);
    EXPECT_EQ(vh->IndexCount(), 3);
    // Index n must address the same vertex in every stream, so each append adds one entry to all
    // of them, whichever form is used. The triangle adds indices only: three indices against two
    // entries here.
    for (int32_t n : {vh->colorStream->get_Count(), vh->uv0Stream->get_Count(), vh->uv1Stream->get_Count(),
                      vh->uv2Stream->get_Count(), vh->uv3Stream->get_Count(), vh->normalStream->get_Count(),
                      vh->tangentStream->get_Count()})
        EXPECT_EQ(n, 2);
    // The short form: uv1 zero, normal (0, 0, -1), tangent (1, 0, 0, -1).
    EXPECT_FLOAT_EQ(vh->uv1Stream->get_Item(0).x, 0);
    EXPECT_FLOAT_EQ(vh->normalStream->get_Item(0).z, -1);
    EXPECT_FLOAT_EQ(vh->tangentStream->get_Item(0).x, 1);
    EXPECT_FLOAT_EQ(vh->tangentStream->get_Item(0).w, -1);
    // Channels 2 and 3 are always zero.
    EXPECT_FLOAT_EQ(vh->uv2Stream->get_Item(1).x, 0);
    EXPECT_FLOAT_EQ(vh->uv1Stream->get_Item(1).y, 8);

    // Reset empties the helper but leaves it usable. After Release even reading the count throws,
    // so Release has to be the last call.
    vh->Reset();
    EXPECT_EQ(vh->VertexCount(), 0);
    vh->Release();
    EXPECT_THROW(vh->VertexCount(), zaltro::ManagedException);
}

// A vertex record with every channel set to something of its own.
OrvexEngine::UIVertex Record(float k)
{
    OrvexEngine::UIVertex v{};
    // k tells the records apart: Record(5) has position (5, 6, 0), red 5, uv0 (5, 0) and uv1 (0,
    // 5). Channels 2 and 3 are fixed but not zero, so a dropped channel shows up as 0.
    v.position = OrvexEngine::Vector3{k, k + 1, 0};
    v.normal = OrvexEngine::Vector3{0, 1, 0};
    v.color = OrvexEngine::Color32{uint8_t(k), 2, 3, 4};
    v.uv0 = OrvexEngine::Vector2{k, 0};
    v.uv1 = OrvexEngine::Vector2{0, k};
    v.uv2 = OrvexEngine::Vector2{9, 9};
    v.uv3 = OrvexEngine::Vector2{8, 8};
    v.tangent = OrvexEngine::Vector4{0, 0, 1, 1};
    return v;
}

TEST(VertexHelper, RecordsGoInAndOutChannelByChannel)
{
    Ref<VertexHelper> vh = zaltro::New<VertexHelper>();
    // Appended records keep neither channel 2 nor 3.
    vh->AppendVertex(Record(5));
    OrvexEngine::UIVertex back{};
    vh->ReadVertex(back, 0);
    EXPECT_EQ(back.position.y, 6.0f);
    EXPECT_EQ(back.uv1.y, 5.0f);
    EXPECT_EQ(back.uv2.x, 0.0f);
    EXPECT_EQ(back.uv3.y, 0.0f);
    // Written records keep every channel.
    vh->WriteVertex(Record(7), 0);
    vh->ReadVertex(back, 0);
    EXPECT_EQ(back.uv2.x, 9.0f);
    EXPECT_EQ(back.color.r, 7);
    // The helper holds one vertex, so index 1 is just past the end and is refused.
    EXPECT_THROW(vh->ReadVertex(back, 1), zaltro::ManagedException);

    // Quads index from the vertices already there: 1, 2, 3, 3, 4, 1 after one vertex.
    auto quad = zaltro::Array<OrvexEngine::UIVertex>::New(4);
    for (int32_t i = 0; i < 4; ++i)
        (*quad)[i] = Record(float(i));
    vh->AppendQuad(quad);
    std::vector<int32_t> indices;
    for (int32_t i = 0; i < vh->IndexCount(); ++i)
        indices.push_back(vh->indexStream->get_Item(i));
    EXPECT_EQ(indices, (std::vector<int32_t>{1, 2, 3, 3, 4, 1}));
    // AppendQuad needs four records and fails on reaching the third of these two. The first two
    // are not rolled back: 1 + 4 + 2 = 7 vertices, so a caller that catches the exception is left
    // with a partly extended mesh.
    EXPECT_THROW(vh->AppendQuad(zaltro::Array<OrvexEngine::UIVertex>::New(2)), zaltro::ManagedException);
    EXPECT_EQ(vh->VertexCount(), 7) << "the records before the missing one were appended";

    // A quad as a triangle list: six records, the first and sixth the same.
    Ref<VertexHelper> q = zaltro::New<VertexHelper>();
    q->AppendQuad(quad);
    Ref<VertexHelper::VertexList> list = zaltro::New<VertexHelper::VertexList>();
    // The list gets one record per index, so shared corners are repeated. Indices 0, 1, 2, 2, 3, 0
    // give x positions 0, 1, 2, 2, 3, 0, which makes items 0 and 5 equal and puts x = 2 at item 2.
    q->ToTriangleList(list);
    ASSERT_EQ(list->get_Count(), 6);
    EXPECT_EQ(list->get_Item(0).position.x, list->get_Item(5).position.x);
    EXPECT_EQ(list->get_Item(2).position.x, 2.0f);

    EXPECT_EQ(list->get_Item(0).uv2.x, 0.0f) << "the quad was appended without channel 2";

    // Loading streams replaces the vertices and appends to the old indices;
    // the split keeps every channel of the records.
    Ref<VertexHelper::VertexList> records = zaltro::New<VertexHelper::VertexList>();
    for (int32_t i = 0; i < 6; ++i)
        records->Add(Record(float(i)));
    Ref<System::Collections::Generic::List<int32_t>> more = zaltro::New<System::Collections::Generic::List<int32_t>>();
    more->Add(0);
    // The quad's 4 vertices give way to 6 records, while its 6 indices stay and gain one: 6 + 1 =
    // 7.
    q->LoadStreams(records, more);
    EXPECT_EQ(q->VertexCount(), 6);
    EXPECT_EQ(q->IndexCount(), 7);
    EXPECT_EQ(q->uv2Stream->get_Item(0).x, 9.0f);
    EXPECT_EQ(q->positionStream->get_Item(5).x, 5.0f);
    // Unlike LoadStreams, this replaces the indices as well, with one for each record, so the
    // count falls from 7 to 6 and the last index is 5.
    q->LoadTriangleList(records);
    EXPECT_EQ(q->IndexCount(), 6);
    EXPECT_EQ(q->indexStream->get_Item(5), 5);
    q->LoadStreams(nullptr, nullptr);
    EXPECT_EQ(q->VertexCount(), 6) << "absent lists change nothing";
    vh->Release();
    q->Release();
}
} // namespace

#include "ui-library/drawing/UIObjectUtility.h"

namespace
{
TEST(UIObjectUtility, WhilePlayingAGameObjectLeavesItsParentAtOnce)
{
    Ref<OrvexEngine::GameObject> parent = MakeObject("list");
    Ref<OrvexEngine::GameObject> item = MakeObject("item", parent);
    UIObjectUtility::Destroy(Ref<OrvexEngine::Object>(item.get()));
    // Detached now; the destroy itself is deferred to the end of the frame.
    EXPECT_EQ(parent->get_transform()->get_childCount(), 0);
    EXPECT_TRUE(item->get_transform()->get_parent() == nullptr);
    UIObjectUtility::Destroy(nullptr); // nothing to do
    // Once detached, the item is no longer below the parent and has to be destroyed on its own.
    DestroyNow(item);
    DestroyNow(parent);
}
} // namespace
