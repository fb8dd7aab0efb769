/*
 * Checks the process-wide basics of the platform layer: device profiles found by model name,
 * process exit, assertions, logging and a registry that finds classes by name. Exit, assertion and
 * log behaviour sit behind setters that hand back the previous handler, so a test installs its
 * own, runs, and puts the old one back. Throwing handlers turn an exit or a failed assertion into
 * an exception the test can catch. The registry is shared state too, so its fixture registers two
 * classes before a test and unregisters them after it.
 */
#include "platform/core/AssertionHandler.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/DeviceProfile.h"
#include "platform/core/ExitProcess.h"
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace plat;

TEST(DeviceProfile, NamedModelsCarryTheirScreens)
{
    struct Case
    {
        const char* model;
        // Compared with EXPECT_EQ, so the profile must hold exactly these doubles. On iPhone7,1
        // scale is 3 while nativeScale is 2.608, so one cannot stand in for the other.
        double w, h, scale, nativeScale;
        int idiom, major;
    };
    const Case cases[] = {
        {"iPhone3,1", 320, 480, 2, 2, 0, 7},
        {"iPhone7,1", 414, 736, 3, 2.608, 0, 10},
        {"iPhone9,1", 375, 667, 2, 2, 0, 10},
        {"iPad2,1", 768, 1024, 1, 1, 1, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.model);
        DeviceProfile p;
        ASSERT_TRUE(DeviceProfile::Named(c.model, &p));
        EXPECT_EQ(p.model, c.model);
        EXPECT_EQ(p.pointsWidth, c.w);
        EXPECT_EQ(p.pointsHeight, c.h);
        EXPECT_EQ(p.scale, c.scale);
        EXPECT_EQ(p.nativeScale, c.nativeScale);
        EXPECT_EQ(p.idiom, c.idiom);
        EXPECT_EQ(p.SystemMajorVersion(), c.major);
    }
    // A failed lookup must leave the caller's profile as it was; the model set beforehand shows
    // whether anything was written.
    DeviceProfile untouched;
    untouched.model = "keep";
    EXPECT_FALSE(DeviceProfile::Named("iPhone99,9", &untouched));
    EXPECT_EQ(untouched.model, "keep");
}

TEST(DeviceProfile, MajorVersionOfOddText)
{
    // The major version is the number before the first dot, or the whole text if there is none.
    // Empty text, text that does not start with a digit and a number too large for an int give 0
    // instead of an error.
    const std::pair<const char*, int> cases[] = {{"11.4", 11}, {"8", 8}, {"", 0}, {"x.1", 0}, {"99999999999999.1", 0}};
    for (auto& [text, major] : cases)
    {
        DeviceProfile p;
        p.systemVersion = text;
        EXPECT_EQ(p.SystemMajorVersion(), major) << text;
    }
}

TEST(ExitProcess, HookTurnsExitIntoException)
{
    auto previous = SetExitProcessHook(ThrowingExitHook);
    try
    {
        ExitProcess(3);
        // Reached only if ExitProcess came back to its caller.
        FAIL() << "returned";
    }
    catch (const ProcessExited& e)
    {
        EXPECT_EQ(e.code, 3);
    }
    SetExitProcessHook(previous);
}

TEST(ExitProcess, WaitsRunOnceEachMostRecentFirstBeforeTheHook)
{
    std::vector<std::string> seen;
    AddExitWait([&] { seen.push_back("first"); });
    AddExitWait([&] { seen.push_back("second"); });
    // Running the waits also uses them up: "second" and "first" are recorded here, and the exit
    // below finds just the two added after this line.
    RunExitWaits();
    AddExitWait([&] { seen.push_back("third"); });
    AddExitWait([&] { seen.push_back("fourth"); });
    auto previous = SetExitProcessHook(
        [&](int code)
        {
            seen.push_back("hook " + std::to_string(code));
            // The throw brings control back to the test once the exit code is recorded.
            throw ProcessExited(code);
        });
    EXPECT_THROW(ExitProcess(5), ProcessExited);
    // No waits are left by now, so this exit adds "hook 6" and nothing else.
    EXPECT_THROW(ExitProcess(6), ProcessExited);
    SetExitProcessHook(previous);
    EXPECT_EQ(seen, (std::vector<std::string>{"second", "first", "fourth", "third", "hook 5", "hook 6"}));
}

TEST(AssertionHandler, ThrowingHandlerCarriesExactText)
{
    auto previous = SetAssertionHandler(ThrowingAssertionHandler);
    try
    {
        // The condition is false, so the handler throws. The text must be the message alone, with
        // no expression or file name added, because it is compared in full.
        PLAT_ASSERT(1 + 1 == 3, "[OrvexAppController startOrvex:] called after Orvex has been initialized");
        FAIL() << "passed";
    }
    catch (const AssertionFailed& e)
    {
        EXPECT_STREQ(e.what(), "[OrvexAppController startOrvex:] called after Orvex has been initialized");
        EXPECT_GT(e.line, 0);
    }
    // A true condition must not reach the handler, whose exception would escape the test here.
    PLAT_ASSERT(true, "never");
    SetAssertionHandler(previous);
}

TEST(Log, SinkSeesOneLinePerCallWithoutTrailingNewline)
{
    std::vector<std::string> lines;
    // The sink holds a reference to lines, so it has to be taken out before that vector goes away.
    auto previous = SetLogSink([&](const std::string& l) { lines.push_back(l); });
    LogFormat("-> %s()\n", "applicationDidBecomeActive");
    LogFormat("%d%%", 50);
    LogLine("plain");
    SetLogSink(previous);
    EXPECT_EQ(lines, (std::vector<std::string>{"-> applicationDidBecomeActive()", "50%", "plain"}));
}

// TBase has no base, no factory and two selectors. TDerived names TBase as its base, adds one
// selector and has a factory that makes a shared int of 7. The throwing assertion handler lets a
// test catch a registry assertion.
class ClassRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Previous = SetAssertionHandler(ThrowingAssertionHandler);
        ASSERT_TRUE(objc::RegisterClass({"TBase", "", nullptr, {"viewDidLoad", "layerClass"}}));
        ASSERT_TRUE(objc::RegisterClass(
            {"TDerived", "TBase", [] { return std::make_shared<int>(7); }, {"onOrvexUpdateViewLayout"}}));
    }
    void TearDown() override
    {
        // The loop classes are registered by one test alone; after the others these calls meet
        // names that are not there.
        for (const char* n : {"TBase", "TDerived", "TLoopA", "TLoopB"})
            objc::UnregisterClass(n);
        SetAssertionHandler(m_Previous);
    }
    AssertionHandlerFn m_Previous;
};

TEST_F(ClassRegistryTest, LooksUpByNameThroughBases)
{
    EXPECT_FALSE(objc::RegisterClass({"TBase", "", nullptr, {}})) << "duplicate name must be refused";
    EXPECT_TRUE(objc::IsSubclassOf("TDerived", "TBase"));
    EXPECT_FALSE(objc::IsSubclassOf("TBase", "TDerived"));
    // TDerived does not list layerClass itself, so the answer comes from its base. The search goes
    // up and not down: TBase does not answer for a selector of TDerived.
    EXPECT_TRUE(objc::RespondsTo("TDerived", "layerClass"));
    EXPECT_FALSE(objc::RespondsTo("TBase", "onOrvexUpdateViewLayout"));
    EXPECT_FALSE(objc::RespondsTo("Missing", "layerClass"));
    auto made = objc::CreateInstance("TDerived");
    ASSERT_TRUE(made);
    // The instance comes back without its type, so the cast must name what the factory made, here
    // an int.
    EXPECT_EQ(*static_cast<int*>(made.get()), 7);
    // A class registered with a null factory yields a null instance.
    EXPECT_EQ(objc::CreateInstance("TBase"), nullptr);
}

TEST_F(ClassRegistryTest, MethodSlotsReplaceOnlyKnownSelectors)
{
    using Fn = std::function<int()>;
    // The method is set on the base and fetched through the derived class. It comes back only when
    // asked for with the type it was stored as.
    objc::SetMethod("TBase", "layerClass", Fn([] { return 42; }));
    auto viaBase = objc::GetMethodAs<Fn>("TDerived", "layerClass");
    ASSERT_TRUE(viaBase);
    EXPECT_EQ((*viaBase)(), 42);
    EXPECT_FALSE(objc::GetMethodAs<std::function<void()>>("TDerived", "layerClass")) << "wrong type";
    try
    {
        objc::SetMethod("TBase", "noSuchSelector", Fn([] { return 0; }));
        FAIL() << "unknown slot accepted";
    }
    catch (const AssertionFailed& e)
    {
        EXPECT_STREQ(e.what(), "m");
    }
}

TEST_F(ClassRegistryTest, BaseCycleDoesNotHang)
{
    // TLoopB does not exist yet, and registering is still accepted, so a base is a name resolved
    // at lookup.
    ASSERT_TRUE(objc::RegisterClass({"TLoopA", "TLoopB", nullptr, {}}));
    ASSERT_TRUE(objc::RegisterClass({"TLoopB", "TLoopA", nullptr, {}}));
    // The walk from TLoopA to TLoopB and back has to stop by itself. Neither class lists "x" and
    // TBase is not on the ring, so both answers are false.
    EXPECT_FALSE(objc::RespondsTo("TLoopA", "x"));
    EXPECT_FALSE(objc::IsSubclassOf("TLoopA", "TBase"));
}
