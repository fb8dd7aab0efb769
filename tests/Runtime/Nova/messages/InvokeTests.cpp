// Script methods called by name after a delay: once, repeatedly, cancelled,
// refused repeat rates, and behaviours that go away.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/messages/InvokeEntryPoints.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "tests/Runtime/Nova/ScriptHostFixture.h"
#include "zaltro/exception.h"
#include "zaltro/string.h"

namespace
{
using namespace novatests;

// Drives the shared delayed-call manager with a hand-set clock. Its queue and the ScriptEvents log
// outlive a single test, so SetUp empties both before making a host.
class Invokes : public testing::Test
{
protected:
    void SetUp() override
    {
        GetDelayedCallManager().ClearAll();
        Clock(0.0);
        ScriptEvents().clear();
        host = MakeScriptHost();
    }
    void TearDown() override
    {
        // A test may have destroyed the host already, so the object is looked up by its ID instead
        // of through the stored pointer, which would be stale.
        DestroyObjectWithChecks(PPtrToObject(host.gameObjectID));
        GetDelayedCallManager().ClearAll();
    }
    void Clock(double t)
    {
        time = t;
        GetDelayedCallManager().SetClocks(t, t, t, static_cast<int64_t>(t * 4));
    }
    // Runs frames every quarter second up to `end`; returns "time:event" items.
    std::string RunUntil(double end)
    {
        std::string out;
        // Time carries over between calls, so a second RunUntil continues where the first stopped.
        // The small slack keeps a frame that lands on the end time.
        while (time + 0.25 <= end + 1e-9)
        {
            Clock(time + 0.25);
            GetDelayedCallManager().Update(kDelayedCallFixedClock);
            GetDelayedCallManager().Update(kDelayedCallFrameClock);
            // The cut to four characters keeps two decimals for times below 10 seconds: 0.500000
            // becomes 0.50.
            for (const std::string& e : ScriptEvents())
                out += (out.empty() ? "" : " ") + std::to_string(time).substr(0, 4) + ":" + e;
            ScriptEvents().clear();
        }
        return out;
    }
    void Invoke(const char* name, float delay, float rate)
    {
        ScriptingStringPtr text = ScriptingStringNew(name);
        InvokeDelayed(host.behaviour->coroutines, &text, delay, rate);
    }
    void Cancel(const char* name)
    {
        ScriptingStringPtr text = ScriptingStringNew(name);
        CancelInvokeByName(host.behaviour->coroutines, &text);
    }

    ScriptHost host{};
    double time = 0.0;
};

TEST_F(Invokes, OnceRepeatedlyAndCancelledByName)
{
    struct Case
    {
        float delay, rate;
        const char* expected;
    };
    // A zero delay still waits for the first frame, at 0.25. With delay 0.5 and rate 1, the call
    // after 2.50 would fall at 3.50, past the end.
    const Case cases[] = {
        {1.0f, 0.0f, "1.00:Tick"},
        {0.0f, 0.0f, "0.25:Tick"},
        {0.5f, 1.0f, "0.50:Tick 1.50:Tick 2.50:Tick"},
    };
    for (const Case& c : cases)
    {
        SetUp();
        Invoke("Tick", c.delay, c.rate);
        EXPECT_EQ(RunUntil(3.0), c.expected) << c.delay << " " << c.rate;
        TearDown();
    }
    // The loop's last TearDown destroyed the host; the steps below and the fixture's own TearDown
    // need a live one.
    SetUp();

    // Cancelling by name leaves the invokes of other names and behaviours.
    ScriptHost other = MakeScriptHost("other");
    ScriptingStringPtr tick = ScriptingStringNew("Tick");
    InvokeDelayed(other.behaviour->coroutines, &tick, 0.5f, 0.0f);
    Invoke("Tick", 0.5f, 0.5f);
    Invoke("NoArg", 0.5f, 0.0f);
    Cancel("Tick");
    EXPECT_EQ(RunUntil(1.0), "0.50:Tick 0.50:NoArg");
    // The event text does not name the behaviour, so the tick counters show that the single Tick
    // came from the other host.
    EXPECT_EQ(other.script->ticks, 1);
    EXPECT_EQ(host.script->ticks, 0);
    EXPECT_EQ(GetDelayedCallManager().GetQueuedCount(), 0u);

    CancelAllInvokes(host.behaviour->coroutines);
    DestroyObjectWithChecks(other.gameObject);
}

TEST_F(Invokes, RefusedRepeatRatesRaiseAndScheduleNothing)
{
    // NaN compares false with any limit, so a plain less-than check would let it through.
    for (float rate : {0.000001f, -1.0f, std::nanf("")})
    {
        std::string raised;
        try
        {
            Invoke("Tick", 0.0f, rate);
        }
        catch (const zaltro::ManagedException& e)
        {
            auto* ex = e.As<System::Exception>().get();
            raised = ex->get_Message()->ToUtf8();
        }
        EXPECT_EQ(raised, "Invoke repeat rate has to be larger than 0.00001F)") << rate;
    }
    EXPECT_EQ(GetDelayedCallManager().GetQueuedCount(), 0u);
}

TEST_F(Invokes, MissingMethodsAndLostBehavioursAreSkipped)
{
    Invoke("Missing", 0.25f, 0.0f);
    Invoke("TakesInt", 0.25f, 0.0f); // needs an argument: not a match
    EXPECT_EQ(RunUntil(0.5), "");
    EXPECT_EQ(GetDelayedCallManager().GetQueuedCount(), 0u);

    // The clock stands at 0.50 here, so the first call is due at 1.00 and its repeat at 1.25.
    Invoke("Tick", 0.5f, 0.25f);
    EXPECT_EQ(RunUntil(1.25), "1.00:Tick 1.25:Tick");
    DestroyObjectWithChecks(host.gameObject);
    EXPECT_EQ(RunUntil(2.0), "");
    // The repeating call was still queued when its object was destroyed and nothing cancelled it
    // explicitly; the empty queue shows that it was dropped.
    EXPECT_EQ(GetDelayedCallManager().GetQueuedCount(), 0u);
}
} // namespace
