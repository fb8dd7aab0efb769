/*
 * Exercises the process-wide keyword registry and the 256-bit sets that address keywords by
 * registry index. A global gtest environment runs the engine's initializations before the first
 * test, so builtin names already hold their indices. GetOrCreateShaderKeyword then gives a new
 * name the next free index and a known name its old one. Nothing unregisters a keyword between
 * tests, so the test that fills the registry does it in a child process and answers through the
 * exit code.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log/LogReport.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/shaders/ShaderKeywords.h"

namespace
{
// The engine's start-up list registers the builtin keywords, as the player does.
class EngineStartupEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { RegisterRuntimeInitializeAndCleanup::ExecuteInitializations(); }
    void TearDown() override { RegisterRuntimeInitializeAndCleanup::ExecuteCleanups(); }
};
// gtest takes ownership of the environment and deletes it. Initialization at namespace scope
// registers it ahead of RUN_ALL_TESTS, which calls SetUp.
[[maybe_unused]] ::testing::Environment* const s_Startup =
    ::testing::AddGlobalTestEnvironment(new EngineStartupEnvironment);

// The callback is registered with this object's address, so the object must stay in place while it
// lives. The destructor passes the same function and pointer pair to unregister.
struct CapturedLog
{
    std::vector<std::string> messages;
    static void Capture(void* user, const LogEntry& entry, LogType, bool)
    {
        static_cast<CapturedLog*>(user)->messages.push_back(entry.message);
    }
    CapturedLog() { RegisterLogEntryCallback(&Capture, this); }
    ~CapturedLog() { UnregisterLogEntryCallback(&Capture, this); }
};

// Each test runs in its own process under CTest, so registration order is
// the test's own.
TEST(ShaderKeywords, BuiltinKeywordsHoldFixedIndicesAndNewOnesFollow)
{
    struct Case
    {
        const char* name;
        int32_t index;
    };
    for (Case c : {Case{"SPOT", 0}, Case{"SHADOWS_SCREEN", 6}, Case{"FOG_LINEAR", 16}, Case{"_EMISSION", 19},
                   Case{"INSTANCING_ON", 25}, Case{"EDITOR_VISUALIZATION", 31}})
    {
        EXPECT_EQ(GetOrCreateShaderKeyword(c.name), c.index) << c.name;
        EXPECT_STREQ(GetShaderKeywordName(c.index), c.name);
    }
    const int32_t before = GetShaderKeywordCount();
    EXPECT_GE(before, kBuiltinShaderKeywordCount);
    EXPECT_EQ(GetOrCreateShaderKeyword("MY_FIRST_KEYWORD"), before);
    EXPECT_EQ(GetOrCreateShaderKeyword("MY_FIRST_KEYWORD"), before);
    // An index that no keyword holds yet gives an empty string, not null; this relies on fewer
    // than 201 keywords being registered here.
    EXPECT_STREQ(GetShaderKeywordName(200), "");
}

TEST(ShaderKeywords, SetsParseAndPrintSortedNames)
{
    ShaderKeywordSet set;
    ShaderKeywordSet::FromString("  KW_A  KW_B ", set);
    EXPECT_EQ(set.Count(), 2);
    EXPECT_TRUE(set.IsEnabled(GetOrCreateShaderKeyword("KW_A")));
    EXPECT_TRUE(set.IsEnabled(GetOrCreateShaderKeyword("KW_B")));
    // Parsing replaces the set's content: the two keywords from above are gone after an empty
    // string.
    ShaderKeywordSet::FromString("", set);
    EXPECT_TRUE(set.IsEmpty());

    // ZED registered before ALPHA: the printed order is by name, not index.
    const int32_t zed = GetOrCreateShaderKeyword("ZED");
    const int32_t alpha = GetOrCreateShaderKeyword("ALPHA");
    ASSERT_LT(zed, alpha);
    set.Enable(zed);
    set.Enable(alpha);
    EXPECT_STREQ(ShaderKeywordSet::ToString(set).c_str(), "ALPHA ZED");
    EXPECT_STREQ(ShaderKeywordSet::ToString(ShaderKeywordSet()).c_str(), "");

    ShaderKeywordSet other;
    other.Enable(6);
    other.Enable(255);
    set.Union(other);
    EXPECT_EQ(set.Count(), 4);
    // Index 6 is bit 6 of word 0, hence 0x40. The shifts need zed and alpha below 64.
    EXPECT_EQ(set.GetWord(0), uint64_t(0x40) | (uint64_t(1) << zed) | (uint64_t(1) << alpha));
    // Index 255 = 3 * 64 + 63, the top bit of the last word.
    EXPECT_EQ(set.GetWord(3), uint64_t(1) << 63);
    set.Disable(255);
    EXPECT_FALSE(set.IsEnabled(255));
    EXPECT_FALSE(set == other);
}

TEST(ShaderKeywords, ConcurrentRegistrationGivesOneIndexPerName)
{
    constexpr int kThreads = 6, kNames = 20;
    // Sized before the threads start, so each thread writes only its own row and needs no lock;
    // the rows are read after the joins.
    std::vector<std::vector<int32_t>> seen(kThreads, std::vector<int32_t>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kNames; ++i)
                    seen[size_t(t)][size_t(i)] = GetOrCreateShaderKeyword(("RACE_" + std::to_string(i)).c_str());
            });
    for (std::thread& thread : threads)
        thread.join();
    std::vector<bool> used(kMaxShaderKeywords, false);
    for (int i = 0; i < kNames; ++i)
    {
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(seen[size_t(t)][size_t(i)], seen[0][size_t(i)]);
        EXPECT_FALSE(used[size_t(seen[0][size_t(i)])]) << "two names share an index";
        used[size_t(seen[0][size_t(i)])] = true;
        EXPECT_STREQ(GetShaderKeywordName(seen[0][size_t(i)]), ("RACE_" + std::to_string(i)).c_str());
    }
}
// Fills the registry, so in a child process of its own: the registry is the
// process's, and the suites that run after this one in the same process need
// room for their keywords.
void FillTheRegistryAndCheckTheLimit()
{
    // Starting at the current count, each new name must get exactly the loop index.
    for (int32_t i = GetShaderKeywordCount(); i < kMaxShaderKeywords; ++i)
        EXPECT_EQ(GetOrCreateShaderKeyword(("FILL_" + std::to_string(i)).c_str()), i);
    EXPECT_STREQ(GetShaderKeywordName(255), ("FILL_" + std::to_string(255)).c_str());
    CapturedLog log;
    // Past the limit the answer is 255, the index FILL_255 already holds, and the second request
    // logs nothing more.
    EXPECT_EQ(GetOrCreateShaderKeyword("ONE_TOO_MANY"), 255);
    EXPECT_EQ(GetOrCreateShaderKeyword("ONE_TOO_MANY"), 255);
    ASSERT_EQ(log.messages.size(), 1u);
    const std::string& m = log.messages[0];
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(m.rfind("Maximum number (256) of shader keywords exceeded, keyword ONE_TOO_MANY will be ignored.\nYou "
                      "will have to delete some shaders or make them use less keywords.\nKeywords used in project "
                      "now: ",
                      0),
              0u);
    EXPECT_NE(m.find(" SPOT"), std::string::npos);
    // Existing names still resolve.
    EXPECT_EQ(GetOrCreateShaderKeyword("FOG_EXP2"), 18);
}

TEST(ShaderKeywords, TheLimitAnswersTheLastIndexAndReportsOnce)
{
    // The threadsafe style runs the test binary again for the child, which so builds its own
    // registry.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FillTheRegistryAndCheckTheLimit();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
