// Every way the player refuses to start ends the process with its exit code
// and its line, in every run. A refusal comes while the engine's threads
// (jobs, loading, the display's driver, fonts) are still at work, so a fault
// in the way out shows in some runs only: each refusal is run many times,
// the runs side by side.
#include "tests/e2e/E2eSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace
{
constexpr int kRuns = 20;

struct Refusal
{
    const char* name;
    BundleFault fault;
    const char* buildVersion; // empty: the sample's
    // Host options besides the bundle, the home and --headless; "WORK" stands
    // for a folder of the test's.
    std::vector<std::string> options;
    const char* line; // found in the run's output or error stream
};

std::string Replace(std::string text, const std::string& token, const std::string& value)
{
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
        text.replace(at, token.size(), value);
    return text;
}

TEST(StartupRefusal, EachEndsWithCodeOneAndItsLineInEveryRun)
{
    const Refusal refusals[] = {
        {"build settings older than the oldest readable",
         kBundleFaultNone,
         "4.7.2f1",
         {},
         "Incompatible build settings."},
        {"build settings version not readable", kBundleFaultNone, "4.9.9x9", {}, "Incompatible build settings."},
        {"no global game managers", kBundleFaultMissingGlobalGameManagers, "", {}, "   engine intialization failed\n"},
        {"made for another build target", kBundleFaultBuildTarget8, "", {}, "   engine intialization failed\n"},
        {"no rendering interface", kBundleFaultNone, "", {"--gl=none"}, "   gfx device intialization failed\n"},
        {"input script is a folder", kBundleFaultNone, "", {"--script=WORK"}, "WORK is a folder, not an input script"},
        {"unreadable host option", kBundleFaultNone, "", {"--frames=lots"}, "orvex-player: --frames must be a count\n"},
    };
    const std::string work = MakeTempDir("refusal-work");
    std::map<std::string, std::string> bundles; // by fault and version
    for (const Refusal& r : refusals)
    {
        SCOPED_TRACE(r.name);
        const std::string key = std::to_string(r.fault) + "/" + r.buildVersion;
        std::string& bundle = bundles[key];
        if (bundle.empty())
        {
            bundle = MakeTempDir("refusal-bundle-" + std::to_string(bundles.size()));
            FixtureOptions options;
            options.fault = r.fault;
            options.buildVersion = r.buildVersion;
            ASSERT_EQ(WriteFixtureBundle(bundle, options), "");
        }
        std::vector<std::string> args = {"--bundle=" + bundle, "--home=" + work + "/home", "--headless", "--frames=3"};
        for (const std::string& o : r.options)
            args.push_back(Replace(o, "WORK", work));
        const std::string line = Replace(r.line, "WORK", work);

        // A count of each ending, and one wrong run's streams to look at.
        std::map<int, int> codes;
        int withoutLine = 0;
        std::string wrongRun;
        for (const PlayerRun& run : RunPlayerTogether(kRuns, args, kFailedStartEnv))
        {
            ++codes[run.exitCode];
            const bool hasLine = (run.out + run.err).find(line) != std::string::npos;
            withoutLine += hasLine ? 0 : 1;
            if ((run.exitCode != 1 || !hasLine) && wrongRun.empty())
                wrongRun = "exit " + std::to_string(run.exitCode) + "\n" + run.out + run.err;
        }
        std::ostringstream seen;
        for (const auto& [code, count] : codes)
            seen << " exit " << code << " x" << count << ";";
        EXPECT_EQ(codes[1], kRuns) << "endings:" << seen.str() << "\n" << wrongRun;
        EXPECT_EQ(withoutLine, 0) << line << "\n" << wrongRun;
    }
}
} // namespace
