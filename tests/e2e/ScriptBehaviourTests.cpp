// A script behaviour stored in the sample bundle's first scene runs in the
// player: its script asset resolves through the script manager, the
// behaviour's stored field comes back, and the player loop delivers Awake,
// Start and then Update once per frame; a coroutine that Start starts waits a
// tenth of a second of game time and an Invoke from Start comes due after a
// twentieth, both counted in updates of the 60 Hz headless clock.
#include "tests/e2e/E2eSupport.h"
#include "tests/support/BuildTreePath.h"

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
// A behaviour whose script asset names a class the scripts lack is told
// about with its game object's name, though it is read before it meets it.
TEST(ScriptBehaviour, MissingScriptWarningNamesTheGameObject)
{
    const std::string bundle = MakeTempDir("missing-script-bundle");
    FixtureOptions options;
    // The engine splash stays off: behind it the scene loads on the loading
    // thread, and a run of a few frames on a busy machine can end before it is in.
    options.description = R"({
  "infoPlist": ")" + std::string(ORVEX_DATA_DIR) +
                          R"(/Info.plist", "bootConfig": ")" + std::string(ORVEX_DATA_DIR) + R"(/boot.config",
  "managers": {"PlayerSettings": {"m_ShowOrvexSplashScreen": false}, "NovaManager": {
    "m_AssemblyNames": ["OrvexEngine.dll", "OrvexEngine.CoreModule.dll", "Assembly-Tests.dll"],
    "m_AssemblyTypes": [0, 0, 0]}},
  "scripts": [{"name": "Vanished", "assembly": "Assembly-Tests.dll", "namespace": "SampleScripts",
               "class": "Vanished"}],
  "scenes": [{"path": "Assets/Scenes/Main.orvex", "gameObjects": [
    {"name": "Holder", "components": [{"script": "Vanished"}]}]}]
})";
    ASSERT_EQ(WriteFixtureBundle(bundle, options), "");
    PlayerRun run =
        RunPlayer({"--bundle=" + bundle, "--home=" + MakeTempDir("missing-script-home"), "--headless", "--frames=3"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string warning = "The referenced script on this Behaviour (Game Object 'Holder') is missing!";
    const size_t at = run.out.find(warning);
    ASSERT_NE(at, std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Game Object '<null>'"), std::string::npos) << run.out;
    const std::string line = run.out.substr(at, run.out.find('\n', at) - at);
    EXPECT_NE(line.find("(Filename: "), std::string::npos) << line;
    EXPECT_NE(line.find("NovaBehaviour.cpp Line: "), std::string::npos) << line;
}
} // namespace
