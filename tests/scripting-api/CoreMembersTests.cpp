// The render pipeline's managed end, tracked references, the analytics
// session callback and the inspector attributes' defaults.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Runtime/Nova/ModuleCallWrappers.h"
#include "System/Exception.h"
#include "core/app/Keyboard.h"
#include "core/app/RenderPipeline.h"
#include "tests/support/LogCapture.h"
#include "zaltro/exception.h"
#include "zaltro/icall.h"
#include "zaltro/register.h"

namespace ApiTests
{
using namespace OrvexEngine::Experimental::Rendering;

// Tests small managed classes by recording what reaches them and comparing the record. Fake
// pipelines and assets append lines to one shared list, so that making, rendering and destroying
// are checked as a single sequence; the session handlers do the same with a list of their own.
// These lists, the call counter and the platform number are globals that outlive a test, so the
// lists are cleared at the start and handlers are taken off again. The last test replaces an
// internal call and puts its number back to 8 at the end.
std::vector<std::string>& PipelineEvents()
{
    static std::vector<std::string> events;
    return events;
}

// The test sets the disposed flag directly, and the manager reads it through get_disposed. The
// number ties each render line to the pipeline that drew it, which shows whether a pipeline was
// reused or replaced.
class TestPipeline : public System::Object, public IRenderPipeline
{
    ZALTRO_DECLARE(TestPipeline)
public:
    bool disposed;
    int32_t number;
    bool get_disposed() override { return disposed; }
    void Render(RenderLoopContext context, Ref<zaltro::Array<Ref<System::Object>>>) override
    {
        PipelineEvents().push_back("render " + std::to_string(number) + " at " + std::to_string(context.m_Ptr));
    }
};

class TestPipelineAsset : public System::Object, public IRenderPipelineAsset
{
    ZALTRO_DECLARE(TestPipelineAsset)
public:
    int32_t made;
    Ref<TestPipeline> last;
    // Only records the call: the count is not reset and the last pipeline is not dropped. The
    // number logged is how many pipelines this asset has made so far.
    void DestroyCreatedInstances() override { PipelineEvents().push_back("destroy " + std::to_string(made)); }
    Ref<IRenderPipeline> CreatePipeline() override
    {
        // Kept in a field so that the test can reach the newest pipeline and mark it disposed.
        last = zaltro::New<TestPipeline>();
        last->number = ++made;
        PipelineEvents().push_back("make " + std::to_string(made));
        return Ref<IRenderPipeline>(last.get());
    }
};
} // namespace ApiTests

ZALTRO_CLASS_NAMED(ApiTests::TestPipeline, "ApiTests", "TestPipeline", "ScriptingApiTests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Implements<OrvexEngine::Experimental::Rendering::IRenderPipeline>();
    c.Field("disposed", &ApiTests::TestPipeline::disposed);
    c.Field("number", &ApiTests::TestPipeline::number);
}
ZALTRO_CLASS_NAMED(ApiTests::TestPipelineAsset, "ApiTests", "TestPipelineAsset", "ScriptingApiTests.dll",
                   zaltro::TypeAttr::Public)
{
    c.Implements<OrvexEngine::Experimental::Rendering::IRenderPipelineAsset>();
    c.Field("made", &ApiTests::TestPipelineAsset::made);
    c.Field("last", &ApiTests::TestPipelineAsset::last);
}

namespace
{
using namespace OrvexEngine::Experimental::Rendering;
using ApiTests::PipelineEvents;

TEST(RenderPipelineManager, MakesOncePerAssetAndReplacesDisposedPipelines)
{
    PipelineEvents().clear();
    // The list is empty before this call and must stay so: a cleanup with no test asset in use
    // destroys nothing.
    RenderPipelineManager::CleanupRenderPipeline();
    EXPECT_TRUE(PipelineEvents().empty());
    auto first = zaltro::New<ApiTests::TestPipelineAsset>();
    auto second = zaltro::New<ApiTests::TestPipelineAsset>();
    Ref<IRenderPipelineAsset> a(first.get()), b(second.get());
    RenderPipelineManager::DoRenderLoop_Internal(a, nullptr, 7);
    RenderPipelineManager::DoRenderLoop_Internal(a, nullptr, 8);
    // The asset stays the same, so the next loop makes pipeline 2 without a "destroy" line before
    // it.
    first->last->disposed = true;
    RenderPipelineManager::DoRenderLoop_Internal(a, nullptr, 9);
    RenderPipelineManager::DoRenderLoop_Internal(b, nullptr, 10);
    RenderPipelineManager::CleanupRenderPipeline();
    // Switching to the second asset first destroys what the first one made ("destroy 2"), then
    // numbering restarts at 1 because each asset counts for itself. The closing "destroy 1" comes
    // from the cleanup.
    EXPECT_EQ(PipelineEvents(),
              (std::vector<std::string>{"make 1", "render 1 at 7", "render 1 at 8", "make 2", "render 2 at 9",
                                        "destroy 2", "make 1", "render 1 at 10", "destroy 1"}));
    EXPECT_TRUE(RenderPipelineManager::get_currentPipeline().get() == nullptr);
}

TEST(TrackedReference, ComparesNativeAddresses)
{
    auto x = zaltro::New<OrvexEngine::TrackedReference>();
    auto y = zaltro::New<OrvexEngine::TrackedReference>();
    // A new reference has address 0 and so equals null, although the object itself exists.
    EXPECT_TRUE(OrvexEngine::TrackedReference::Equal(x.get(), nullptr));
    x->m_Ptr = 0x1000;
    y->m_Ptr = 0x1000;
    EXPECT_TRUE(OrvexEngine::TrackedReference::Equal(x.get(), y.get()));
    EXPECT_FALSE(OrvexEngine::TrackedReference::Equal(x.get(), nullptr));
    EXPECT_FALSE(x->Equals(System::String::FromUtf8("text").get()));
    y->m_Ptr = 0;
    // An argument that is not a tracked reference counts as null. The string therefore equals y,
    // whose address is now 0, but not x at 0x1000.
    EXPECT_TRUE(y->Equals(System::String::FromUtf8("text").get()));
    EXPECT_EQ(x->GetHashCode(), 0x1000);
}

std::vector<std::string> s_Sessions;
void OnSession(OrvexEngine::Analytics::AnalyticsSessionState state, int64_t id, int64_t elapsed, bool changed)
{
    s_Sessions.push_back(std::to_string(int(state)) + " " + std::to_string(id) + " " + std::to_string(elapsed) + " " +
                         (changed ? "new" : "same"));
}

TEST(Analytics, SessionStateChangesReachSubscribers)
{
    using OrvexEngine::Analytics::AnalyticsSessionInfo;
    using OrvexEngine::Analytics::AnalyticsSessionState;
    s_Sessions.clear();
    // Raised before anyone subscribes: it must neither fail nor leave an entry, so the final list
    // holds only the second call.
    AnalyticsSessionInfo::CallSessionStateChanged(AnalyticsSessionState::kSessionStarted, 1, 0, true);
    // The handler is kept in a variable because the same one is needed again to unsubscribe.
    auto handler = zaltro::BindStatic<AnalyticsSessionInfo::SessionStateChanged, &OnSession>();
    AnalyticsSessionInfo::add_sessionStateChanged(handler);
    AnalyticsSessionInfo::CallSessionStateChanged(AnalyticsSessionState::kSessionResumed, 42, 1500, false);
    AnalyticsSessionInfo::remove_sessionStateChanged(handler);
    EXPECT_EQ(s_Sessions, std::vector<std::string>{"3 42 1500 same"});
}

bool s_SessionRaises = false;
void OnSessionMayRaise(OrvexEngine::Analytics::AnalyticsSessionState state, int64_t id, int64_t elapsed, bool changed)
{
    // Throws before recording, so a call that raises leaves no entry: neither call with state 2
    // appears in the final list.
    if (s_SessionRaises)
        zaltro::Throw<System::InvalidOperationException>(u"the session handler gave up");
    OnSession(state, id, elapsed, changed);
}

// The engine's typed call reaches the scripts' subscribers; an exception is
// logged, unless the caller takes it in its own slot.
TEST(ModuleCallWrappers, SessionStateChangesReachScriptsAndTheirExceptionsGoToTheSlotWhenGiven)
{
    using OrvexEngine::Analytics::AnalyticsSessionInfo;
    s_Sessions.clear();
    s_SessionRaises = false;
    auto handler = zaltro::BindStatic<AnalyticsSessionInfo::SessionStateChanged, &OnSessionMayRaise>();
    AnalyticsSessionInfo::add_sessionStateChanged(handler);
    InvokeSessionStateChanged(1, 7, 250, true);
    EXPECT_EQ(s_Sessions, std::vector<std::string>{"1 7 250 new"});

    s_SessionRaises = true;
    {
        LogCapture log;
        InvokeSessionStateChanged(2, 7, 300, false);
        EXPECT_NE(log.Take().find("the session handler gave up"), std::string::npos);
    }
    {
        // A fresh capture, so the message logged in the block above cannot be found here; with a
        // slot given, the exception must not be logged as well.
        LogCapture log;
        ScriptingExceptionPtr exception = nullptr;
        InvokeSessionStateChanged(2, 7, 300, false, &exception);
        EXPECT_NE(exception, nullptr);
        EXPECT_EQ(log.Take().find("the session handler gave up"), std::string::npos);
    }
    s_SessionRaises = false;
    // The slot starts out non-null, so the null check below proves that a successful call clears
    // it. The address is only compared, never followed.
    ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(&s_Sessions); // stale value
    InvokeSessionStateChanged(3, 8, 0, true, &exception);
    EXPECT_EQ(exception, nullptr);
    AnalyticsSessionInfo::remove_sessionStateChanged(handler);
    EXPECT_EQ(s_Sessions, (std::vector<std::string>{"1 7 250 new", "3 8 0 new"}));
}

TEST(InspectorAttributes, SpaceDefaultsToEight)
{
    EXPECT_EQ(zaltro::New<OrvexEngine::InspectorSpaceAttribute>()->height, 8.0f);
    EXPECT_EQ(zaltro::New<OrvexEngine::InspectorSpaceAttribute>(6.0f)->height, 6.0f);
}
} // namespace

#include "Runtime/Nova/internal-calls/AnalyticsCallbackList.h"

namespace
{
int s_AnalyticsCalls = 0;
void CountAnalyticsCall()
{
    ++s_AnalyticsCalls;
}

TEST(AnalyticsCallbackList, ExistsOnFirstUseAndRunsItsEntries)
{
    CallbackArray& list = GetAnalyticsCallbackList();
    // Two calls must return the same list, or callbacks registered through one would not run
    // through the other.
    EXPECT_EQ(&list, &GetAnalyticsCallbackList());
    ASSERT_TRUE(list.Register(&CountAnalyticsCall));
    list.Invoke();
    EXPECT_EQ(s_AnalyticsCalls, 1);
    // The list outlives the test, so the entry has to come off; the second Invoke leaves the count
    // at 1, which shows that it did.
    list.Unregister(&CountAnalyticsCall);
    list.Invoke();
    EXPECT_EQ(s_AnalyticsCalls, 1);
}
} // namespace

namespace
{
int32_t s_PlatformNumber = 8;
int32_t PlatformNumber()
{
    return s_PlatformNumber;
}
} // namespace

// The on-screen keyboard is supported on exactly the platform numbers 8, 11,
// 23, 26, 30, 31 and 32 (the platform number is stood in for here; this
// player's is 8).
TEST(TouchScreenKeyboardSupport, FollowsThePlatformNumber)
{
    constexpr zaltro::FixedName kPlatform("OrvexEngine.Application::get_platform()");
    zaltro::AddInternalCall(kPlatform.View(), reinterpret_cast<void*>(&PlatformNumber));
    // The slot holds the function already looked up for this name. Emptying it makes the next call
    // look the name up again and find PlatformNumber; otherwise an earlier result could stay in
    // use.
    zaltro::ICall<kPlatform, int32_t (*)()>::slot.store(nullptr);
    const std::set<int32_t> supported = {8, 11, 23, 26, 30, 31, 32};
    // The range runs past both ends of the set and through its gaps, such as 9, 10 and 24, so
    // unsupported numbers are checked as well.
    for (int32_t platform = -1; platform <= 40; ++platform)
    {
        s_PlatformNumber = platform;
        EXPECT_EQ(OrvexEngine::TouchScreenKeyboard::get_isSupported(), supported.count(platform) == 1) << platform;
    }
    // The player's own number again, for whatever runs next.
    s_PlatformNumber = 8;
}
