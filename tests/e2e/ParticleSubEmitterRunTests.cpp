// Sub-emitter targets in the player: a target named by two playing spawners
// (a child of the first) is a wiring fault the player reports and survives,
// within a bounded run.
#include "tests/e2e/E2eSupport.h"
#include "tests/support/BuildTreePath.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A spawner with a birth sub-emitter naming "Shared Puff".
std::string Spawner(const std::string& name, int seed, const std::string& children)
{
    return R"({"name": ")" + name + R"(", "components": [
      {"class": "ParticleSystem", "fields": {"lengthInSec": 1, "autoRandomSeed": false, "randomSeed": )" +
           std::to_string(seed) + R"(,
        "InitialModule": {"startLifetime": {"minMaxState": 0, "scalar": 1}, "startSpeed": {"minMaxState": 0, "scalar": 1}},
        "EmissionModule": {"rateOverTime": {"minMaxState": 0, "scalar": 30}},
        "SubModule": {"enabled": true, "subEmitters": [
          {"emitter": {"gameObject": "Shared Puff", "component": "ParticleSystem"}, "type": 0, "properties": 0}]}}}])" +
           children + "}";
}

std::string SharedTargetBundle()
{
    const std::string puff = R"(, "children": [{"name": "Shared Puff", "components": [
      {"class": "ParticleSystem", "fields": {"lengthInSec": 1, "playOnAwake": false, "autoRandomSeed": false, "randomSeed": 3,
        "InitialModule": {"startLifetime": {"minMaxState": 0, "scalar": 0.5}},
        "EmissionModule": {"rateOverTime": {"minMaxState": 0, "scalar": 0}}}}]}])";
    return R"({
  "infoPlist": ")" +
           std::string(ORVEX_DATA_DIR) + R"(/Info.plist", "bootConfig": ")" + std::string(ORVEX_DATA_DIR) +
           R"(/boot.config",
  "managers": {"NovaManager": {"m_AssemblyNames": ["OrvexEngine.dll", "OrvexEngine.CoreModule.dll"],
                               "m_AssemblyTypes": [0, 0]}},
  "scenes": [{"path": "Assets/Scenes/Main.orvex", "gameObjects": [)" +
           Spawner("Spawner A", 1, puff) + ",\n    " + Spawner("Spawner B", 2, "") + R"(]}]
})";
}
} // namespace

TEST(ParticleSubEmitterRun, ASubEmitterSharedByTwoSpawnersIsReportedAndThePlayerRunsOn)
{
    const std::string bundle = MakeTempDir("shared-target-bundle");
    FixtureOptions options;
    options.description = SharedTargetBundle();
    ASSERT_EQ(WriteFixtureBundle(bundle, options), "");
    // Lockstep loading brings the scene in at a frame the frames alone fix,
    // so the run reaches the scene's particle frames on any machine. The run
    // must end, and end well: 120 frames take a second or two, a minute is
    // far past any slow machine.
    const PlayerRun run = RunPlayerWithin(60.0, {"--bundle=" + bundle, "--home=" + MakeTempDir("shared-target-home"),
                                                 "--headless", "--lockstep-loading", "--frames=120"});
    ASSERT_NE(run.exitCode, kPlayerTimedOut) << "the player hung\n" << run.out << run.err;
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const bool reported =
        (run.out + run.err).find("Sub-emitters must be children of the system that spawns them") != std::string::npos;
    EXPECT_TRUE(reported) << "the run did not report the shared sub-emitter\n" << run.out << run.err;
}
