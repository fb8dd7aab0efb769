// The rendering side of the delegate: the frame interval the display link is
// created with, the rendering-API choice with its fall-backs, and the fixed
// assertion texts of misuse.
#include "Classes/Orvex/DisplayManager.h"
#include "Classes/Orvex/GlesHelper.h"
#include "Classes/Orvex/MetalSurface.h"
#include "Classes/OrvexAppController.h"
#include "Classes/ShellApi.h"
#include "Classes/ShellFlags.h"
#include "platform/core/AssertionHandler.h"
#include "platform/frameworks/FrameworkRegistry.h"
#include "platform/host/HeadlessHost.h"
#include "platform/quartzcore/DisplayLink.h"
#include "tests/Classes/ShellTestSupport.h"
#include "tests/support/fakes/engine_fake_c_api/FakeEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
// One row of the display-link table. The expected interval and pumping flag follow from the model,
// the engine's target rate and an optional explicit rate.
struct IntervalCase
{
    const char* name;
    const char* model; // processor count comes from the model
    // The value -1 means that no explicit rate is given, and the test then leaves
    // callbackFramerateChange uncalled.
    int frameRateArgument;
    int engineTarget; // what the engine answers for its target frame rate
    int interval;
    bool pumping;
};

// The expected intervals match 60 divided by the rate with the fraction dropped: 60/45 gives 1 and
// 60/20 gives 3. A rate of 120 would give 0 that way, but the row expects 1, so the interval has a
// floor. Pumping is expected where the interval is 1, except on the iPhone3,1 row, which has the
// same target of 60 and still expects false.
const IntervalCase kIntervalCases[] = {
    {"noTargetGives30fps", "iPhone9,1", -1, 30, 2, false},   {"target60Pumps", "iPhone9,1", -1, 60, 1, true},
    {"target45Truncates", "iPhone9,1", -1, 45, 1, true},     {"target20", "iPhone9,1", -1, 20, 3, false},
    {"explicitRateWins", "iPhone9,1", 30, 60, 2, false},     {"above60GivesOne", "iPhone9,1", 120, 30, 1, true},
    {"singleCoreNeverPumps", "iPhone3,1", -1, 60, 1, false},
};

// GoogleTest finds this overload through the argument's namespace and prints the row's name in
// failures instead of its raw bytes.
void PrintTo(const IntervalCase& c, std::ostream* os)
{
    *os << c.name;
}

class FrameInterval : public ::testing::TestWithParam<IntervalCase>
{
};

// Creating the link applies the engine's target first. An explicit rate then comes through the
// callback and must replace it, as in the row with target 60 and argument 30, which ends at
// interval 2.
TEST_P(FrameInterval, FollowsTheTargetRateAndProcessorCount)
{
    const IntervalCase& c = GetParam();
    auto host = MakeShellHost(c.model);
    // Set after MakeShellHost, because that call resets the fake engine.
    fake_engine::Get().targetFrameRate = c.engineTarget;
    OrvexAppController app;
    app.createDisplayLink();
    if (c.frameRateArgument != -1)
        app.callbackFramerateChange(c.frameRateArgument);
    EXPECT_EQ(app.displayLink()->frameInterval(), c.interval);
    EXPECT_EQ(g_ShellFlags.inputPumpingEnabled, c.pumping);
    app.destroyDisplayLink();
    EXPECT_EQ(app.displayLink(), nullptr);
}

// The lambda turns the row name into part of the test name, so names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, FrameInterval, ::testing::ValuesIn(kIntervalCases),
                         [](const ::testing::TestParamInfo<IntervalCase>& info) { return info.param.name; });

// One row of the API table: what the engine allows, what the platform offers, and which code must
// come out, with 0 for none.
struct ApiCase
{
    const char* name;
    std::vector<int> allowed;
    const char* systemVersion;
    plat::GlMode gl;
    // Passed to ApplyList, where "+Metal" adds that framework to the ones present.
    const char* frameworks; // edit of the present set
    int selected;
    bool metalBundleKept;
};

// The allowed codes are tried in list order. With {4, 2} on 7.1.2, code 4 is passed over although
// Metal is present, and 2 is selected. With {7, 2} the unknown 7 is skipped rather than ending the
// search.
const ApiCase kApiCases[] = {
    {"metalAbsentFallsToEs3", {4, 3, 2}, "10.3.3", plat::GlMode::Egl, "", 3, false},
    {"metalPresentWins", {4, 3, 2}, "10.3.3", plat::GlMode::Egl, "+Metal", 4, true},
    {"metalOnlyBefore8GivesNone", {4}, "7.1.2", plat::GlMode::Egl, "+Metal", 0, false},
    {"metalThenEs2Before8", {4, 2}, "7.1.2", plat::GlMode::Egl, "+Metal", 2, false},
    {"es3SkippedBefore7", {3, 2}, "6.1.6", plat::GlMode::Egl, "", 2, false},
    {"noGlGivesNone", {3, 2}, "10.3.3", plat::GlMode::None, "", 0, false},
    {"unknownCodesSkipped", {7, 2}, "10.3.3", plat::GlMode::Egl, "", 2, false},
};

void PrintTo(const ApiCase& c, std::ostream* os)
{
    *os << c.name;
}

class RenderingApiChoice : public ::testing::TestWithParam<ApiCase>
{
};

TEST_P(RenderingApiChoice, FirstThatInitialisesWins)
{
    const ApiCase& c = GetParam();
    auto host = MakeShellHost("iPhone9,1", c.gl);
    if (*c.frameworks)
    {
        ASSERT_TRUE(plat::frameworks::ApplyList(c.frameworks));
    }
    // The version flags must be in place before the selection, since the 7.1.2 and 6.1.6 rows
    // expect the system version to rule out an API.
    ComputeSystemVersionFlags(c.systemVersion);
    fake_engine::Get().allowedApis = c.allowed;
    OrvexAppController app;
    app.selectRenderingAPI();
    EXPECT_EQ(app.renderingAPI(), c.selected);
    EXPECT_EQ(OrvexSelectedRenderingAPI(), c.selected);
    // A GL context may exist only for the two ES results, so a failed or passed-over attempt must
    // not leave one behind. The Metal bundle and device below are held to the same rule.
    EXPECT_EQ(ShellGetMainEAGLContext() != nullptr, c.selected == apiOpenGLES2 || c.selected == apiOpenGLES3);
    EXPECT_EQ(ShellGetMetalBundle() != nullptr, c.metalBundleKept);
    EXPECT_EQ(ShellGetMetalDevice() != nullptr, c.selected == apiMetal);
}

INSTANTIATE_TEST_SUITE_P(Table, RenderingApiChoice, ::testing::ValuesIn(kApiCases),
                         [](const ::testing::TestParamInfo<ApiCase>& info) { return info.param.name; });

// Rendering and presenting are counted separately, so that a skipped present can be told from a
// skipped frame.
TEST(Presenting, WhileSkipPresentIsSetFramesRenderButNothingIsPresented)
{
    auto host = MakeShellHost();
    fake_engine::Get().allowedApis = {3, 2};
    ASSERT_TRUE(host->launch("OrvexAppController"));
    // Counts the whole call log anew at each use. Launching may already have logged frames, hence
    // the comparison of differences further down.
    const auto frames = []
    {
        const auto& calls = fake_engine::Calls();
        return std::count(calls.begin(), calls.end(), std::string("EngineRunFrame"));
    };
    const auto framesBefore = frames();
    const int64_t presentsBefore = host->presents();
    g_ShellFlags.skipPresent = true;
    host->runTicks(4);
    g_ShellFlags.skipPresent = false;
    EXPECT_EQ(frames() - framesBefore, 4);
    EXPECT_EQ(host->presents(), presentsBefore);
    // One tick after the flag is cleared adds one frame and one present, so the four skipped
    // presents are not made up later.
    host->runTicks(1);
    EXPECT_EQ(frames() - framesBefore, 5);
    EXPECT_EQ(host->presents(), presentsBefore + 1);
    host->terminate();
}

TEST(MainSurfaceEntryPoints, EachAnswersTheMainSurfacesObject)
{
    auto host = MakeShellHost();
    // Metal has to be present and allowed before the launch, as the selected API is checked right
    // after it.
    ASSERT_TRUE(plat::frameworks::ApplyList("+Metal"));
    fake_engine::Get().allowedApis = {4};
    ASSERT_TRUE(host->launch("OrvexAppController"));
    ASSERT_EQ(OrvexSelectedRenderingAPI(), apiMetal);
    OrvexDisplaySurfaceMTL* surface = DisplayManager::Instance().mainDisplay()->surfaceMTL();
    ASSERT_NE(surface, nullptr);
    ASSERT_NE(surface->renderColorBuffer, nullptr);
    ASSERT_NE(surface->renderDepthBuffer, nullptr);
    ASSERT_NE(surface->presentQueue, nullptr);
    // If both queues were the same object, the first row below could not tell which of them the
    // entry point returned.
    ASSERT_NE(surface->presentQueue, surface->renderQueue);
    // Clears what frames during launch may have recorded, so that the last two rows see values set
    // by their own ShellAcquireDrawableMetal call.
    fake_engine::Observed().renderTargetColor = nullptr;
    fake_engine::Observed().renderTargetDepth = nullptr;

    // The expected pointer is read when the table is built, while the answer is a function that
    // runs later, inside the loop.
    struct Row
    {
        const char* name;
        std::function<const void*()> answer;
        const void* expected;
    };
    // The order of the last two rows matters: the colour row calls ShellAcquireDrawableMetal, and
    // the depth row just reads what that call recorded.
    const Row rows[] = {
        {"second command queue", [] { return static_cast<const void*>(ShellGetMainSurfaceSecondCommandQueue()); },
         surface->presentQueue.get()},
        {"render colour surface", [] { return static_cast<const void*>(ShellGetMainSurface()); },
         surface->renderColorBuffer},
        {"render depth surface", [] { return static_cast<const void*>(ShellGetMainSurfaceLayer()); },
         surface->renderDepthBuffer},
        {"acquired drawable: colour target",
         []
         {
             ShellAcquireDrawableMetal();
             return static_cast<const void*>(fake_engine::Observed().renderTargetColor);
         },
         surface->renderColorBuffer},
        {"acquired drawable: depth target",
         [] { return static_cast<const void*>(fake_engine::Observed().renderTargetDepth); },
         surface->renderDepthBuffer},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.answer(), row.expected) << row.name;
    host->terminate();
}

// Relies on the throwing assertion handler that MakeShellHost installs, which turns a failed
// assertion into an exception whose text can be compared.
TEST(RenderingMisuse, AssertionTexts)
{
    auto host = MakeShellHost();
    OrvexAppController app;
    // Returns the assertion text, or an empty string if the action finishes without one, so a
    // missing assertion shows up as a text mismatch.
    auto message = [](auto&& action) -> std::string
    {
        try
        {
            action();
        }
        catch (const plat::AssertionFailed& e)
        {
            return e.what();
        }
        return "";
    };
    EXPECT_EQ(message([&] { (void)app.renderingAPI(); }),
              "[OrvexAppController renderingAPI] called before [OrvexAppController selectRenderingApi]");
    // The first selection must pass without an assertion; it is what makes the next call the
    // second one.
    app.selectRenderingAPI();
    EXPECT_EQ(message([&] { app.selectRenderingAPI(); }), "[OrvexAppController selectRenderingApi] called twice");
}
} // namespace
