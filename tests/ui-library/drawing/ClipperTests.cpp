// Clip rectangles and the registry of clip providers: intersections, and the
// providers running once each, in registration order changed only by removals.

#include <gtest/gtest.h>

#include "tests/ui-library/UiTestSupport.h"
#include "ui-library/drawing/UIClipperRegistry.h"
#include "ui-library/drawing/UIRebuildQueue.h"
#include "zaltro/register.h"

namespace UiTests
{
using namespace OrvexEngine::UI;

// Logs clip calls from a probe into the shared Heard() list and uses that log to check the
// provider registry, next to a table test of rectangle intersection. A probe may also unregister
// another provider from inside its own ApplyClipping, so the registry can shrink while
// UIRebuildQueue::PerformUpdate is running it. Heard() and the registry both outlive a single
// test, so the registry test clears the log first and takes its remaining providers out at the
// end.
class ClipProbe : public System::Object, public ClipRectProvider
{
    ZALTRO_DECLARE(ClipProbe)
public:
    Ref<System::String> tag;
    Ref<ClipProbe> unregisterOnClip;
    void ctor() {}
    void ApplyClipping() override
    {
        Heard().push_back(tag->ToUtf8());
        if (unregisterOnClip.get())
            UIClipperRegistry::Unregister(Ref<ClipRectProvider>(unregisterOnClip.get()));
    }
};
} // namespace UiTests

ZALTRO_CLASS_NAMED(UiTests::ClipProbe, "UiTests", "ClipProbe", "UiLibraryTests.dll", zaltro::TypeAttr::Public)
{
    c.Implements<OrvexEngine::UI::ClipRectProvider>();
    c.Field("tag", &UiTests::ClipProbe::tag);
    c.Field("unregisterOnClip", &UiTests::ClipProbe::unregisterOnClip);
    c.Ctor<&UiTests::ClipProbe::ctor>();
}

namespace
{
using namespace OrvexEngine::UI;
using OrvexEngine::Rect;
using UiTests::Heard;

TEST(ClipRectUtility, IntersectionsOfRectangles)
{
    struct Case
    {
        const char* what;
        Rect a, b, expected;
    };
    // The overlap runs in x from max(0, 5) = 5 to min(10, 15) = 10 and in y from 2 to min(10, 6) =
    // 6, giving width 5 and height 4. Touching rectangles keep their position and height with
    // width 0, while disjoint ones give all zeros and never a negative size.
    const std::vector<Case> cases = {
        {"overlap", {0, 0, 10, 10}, {5, 2, 10, 4}, {5, 2, 5, 4}},
        {"inside", {0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},
        {"touching along an edge: no width", {0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}},
        {"disjoint: the zero rect", {0, 0, 10, 10}, {20, 20, 5, 5}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        const Rect r = ClipRectUtility::Intersect(c.a, c.b);
        EXPECT_FLOAT_EQ(r.m_XMin, c.expected.m_XMin) << c.what;
        EXPECT_FLOAT_EQ(r.m_YMin, c.expected.m_YMin) << c.what;
        EXPECT_FLOAT_EQ(r.m_Width, c.expected.m_Width) << c.what;
        EXPECT_FLOAT_EQ(r.m_Height, c.expected.m_Height) << c.what;
    }
}

TEST(UIClipperRegistry, ProvidersRunOnceEachAfterLayout)
{
    Heard().clear();
    auto probe = [](const char* tag)
    {
        Ref<UiTests::ClipProbe> p = zaltro::New<UiTests::ClipProbe>();
        p->tag = UiTests::S(tag);
        return p;
    };
    Ref<UiTests::ClipProbe> a = probe("a"), b = probe("b"), c = probe("c");
    UIClipperRegistry::Register(Ref<ClipRectProvider>(a.get()));
    // A repeated registration must not add a second entry, or "a" would be heard twice below.
    UIClipperRegistry::Register(Ref<ClipRectProvider>(a.get()));
    UIClipperRegistry::Register(Ref<ClipRectProvider>(b.get()));
    UIClipperRegistry::Register(Ref<ClipRectProvider>(c.get()));
    UIClipperRegistry::Register(nullptr);
    // a removes b while the registry runs: c moves into b's place and still runs.
    a->unregisterOnClip = b;
    UIRebuildQueue::PerformUpdate();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"a", "c"}));
    // b was already removed by a during the update, so only a and c are left to take out.
    UIClipperRegistry::Unregister(Ref<ClipRectProvider>(a.get()));
    UIClipperRegistry::Unregister(Ref<ClipRectProvider>(c.get()));
}
} // namespace
