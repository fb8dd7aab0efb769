// A script behaviour stored in the sample bundle's first scene runs in the
// player: its script asset resolves through the script manager, the
// behaviour's stored field comes back, and the player loop delivers Awake,
// Start and then Update once per frame; a coroutine that Start starts waits a
// tenth of a second of game time and an Invoke from Start comes due after a
// twentieth, both counted in updates of the 60 Hz headless clock.
#include "tests/e2e/E2eSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
std::vector<std::string> ScriptLines(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("script ", 0) == 0)
            lines.push_back(line);
    return lines;
}

TEST(ScriptBehaviour, StoredBehaviourReceivesAwakeStartAndUpdatesInOrder)
{
    const std::string bundle = MakeTempDir("script-bundle");
    ASSERT_EQ(WriteFixtureBundle(bundle, FixtureOptions{}), "");
    const std::string home = MakeTempDir("script-home");
    PlayerRun run = RunPlayer({"--bundle=" + bundle, "--home=" + home, "--headless", "--frames=10"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::vector<std::string> expected = {
        "script sample: Awake",
        "script sample: Start",
        "script sample: Update 1",
        "script sample: Update 2",
        "script sample: Update 3",
        "script sample: Invoked after update 3",
        "script sample: Waited after update 5",
    };
    EXPECT_EQ(ScriptLines(run.out), expected) << run.out;
    EXPECT_EQ(run.out.find("is missing!"), std::string::npos) << run.out;
}
} // namespace
