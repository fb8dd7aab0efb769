// A script behaviour stored in the sample bundle's first scene runs in the
// player: its script asset resolves through the script manager, the
// behaviour's stored field comes back, and the player loop delivers Awake,
// Start and then Update once per frame; a coroutine that Start starts waits a
// tenth of a second of game time and an Invoke from Start comes due after a
// twentieth, both counted in updates of the 60 Hz headless clock.
#include "tests/e2e/E2eSupport.h"

#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/NovaScript.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"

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
    options.addContent = [](DataBuilder& builder, std::string& error)
    {
        DataFile& level = *builder.FindFile("level0");
        GameObject* holder = level.Create<GameObject>();
        Transform* transform = level.Create<Transform>();
        auto* behaviour = static_cast<NovaBehaviour*>(level.Create("NovaBehaviour"));
        if (holder == nullptr || transform == nullptr || behaviour == nullptr)
            return error = "cannot make the holder", false;
        holder->SetName("Holder");
        holder->AddComponentInternal(transform);
        holder->AddComponentInternal(behaviour);
        // A script asset whose class the scripts do not have.
        auto* script = static_cast<NovaScript*>(builder.FindFile("globalgamemanagers.assets")->Create("NovaScript"));
        if (script == nullptr)
            return error = "cannot make the script asset", false;
        script->SetName("Vanished");
        script->Init(CoreString(), CoreString("Vanished"), CoreString("SampleScripts"),
                     CoreString("Assembly-Tests.dll"), false);
        behaviour->SetScript(script->GetInstanceID());
        holder->SetActive(true);
        return true;
    };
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
