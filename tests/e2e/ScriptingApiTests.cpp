// The scripting API end to end: the exercise script of the bundle the data
// tools write from "ApiExerciseBundle.json" runs in the player with scripted
// touches and a fixed random seed; the test reads the "api ..." lines it printed and the engine's log
// lines its logging made. A second run with the same home folder sees the
// preference the first one stored.
#include "tests/e2e/E2eSupport.h"
#include "tests/support/BuildTreePath.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace
{
std::vector<std::string> ApiLines(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("api ", 0) == 0 && line.rfind("api async ", 0) != 0 && line.rfind("api scene progress ", 0) != 0)
            lines.push_back(line);
    return lines;
}

// The progress lines of each scene load, in order: "<progress> <done>" each.
std::vector<std::vector<std::string>> SceneProgress(const std::string& out)
{
    std::vector<std::vector<std::string>> loads;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
    {
        if (line.rfind("api load ", 0) == 0)
            loads.emplace_back();
        else if (line.rfind("api scene progress ", 0) == 0 && !loads.empty())
            loads.back().push_back(line.substr(19));
    }
    return loads;
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The numbers the exercise draws with seed 1234, worked out from the
// generator's definition: the seed's words, then one xorshift step per draw.
std::string ExpectedRandomLine()
{
    uint32_t x = 1234u, y = x * 1812433253u + 1u, z = y * 1812433253u + 1u, w = z * 1812433253u + 1u;
    auto next = [&]
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    };
    const uint32_t a = next() % 100u;
    const uint32_t b = next() % 100u;
    const float f = static_cast<float>(next() & 0x7FFFFFu) * 1.1920930376163597e-07f;
    const float c = f * 0.0f + (1.0f - f) * 1.0f;
    char text[96];
    std::snprintf(text, sizeof(text), "api random %u %u %.6f", a, b, double(c));
    return text;
}

class ScriptingApi : public testing::Test
{
protected:
    void SetUp() override
    {
        bundle = MakeTempDir("api-bundle");
        FixtureOptions options;
        options.descriptionFile = std::string(ORVEX_DATA_DIR) + "/ApiExerciseBundle.json";
        ASSERT_EQ(WriteFixtureBundle(bundle, options), "");
        work = MakeTempDir("api-work");
        ASSERT_TRUE(WriteFile(work + "/touches.txt", "5  touch down 0 100 200\n6  touch up   0 100 200\n"));
    }
    PlayerRun Run()
    {
        return RunPlayer({"--bundle=" + bundle, "--home=" + work + "/home", "--headless", "--frames=24",
                          "--script=" + work + "/touches.txt", "-randomSeed", "1234"});
    }
    std::string bundle, work;
};

TEST_F(ScriptingApi, ExerciseRunsThroughEveryGroup)
{
    PlayerRun run = Run();
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::vector<std::string> expected = {
        // Lookup and creation.
        "api found self yes",
        "api find World/Party/Hero -> Hero",
        "api probe awake on Spawned",
        "api GetComponent finds the probe yes",
        "api GetComponentInChildren from World finds World",
        "api probe awake on Spawned(Clone)",
        "api instantiated Spawned(Clone)",
        "api clone alive right after Destroy: yes",
        // Party sits at (2, 1); the hero at the world origin. A quarter turn of
        // the party about z carries the companion's local (-3.5, -1) to (1, -3.5).
        "api hero world (0.00, 0.00, 0.00) local (-2.00, -1.00, 0.00)",
        "api companion world after turning the party (3.00, -2.50, 0.00)",
        "api hero detached: parent null, local (3.00, -1.00, 0.00)",
        "api hero back under Party, world (3.00, 4.00, 0.00)",
        "api party children 2",
        // Script logs reach the console with the script's stack trace; then
        // preferences, random numbers and resources.
        "api log: a plain message SampleScripts.ApiExercise:Start()",
        "api log: an error SampleScripts.ApiExercise:Start()",
        "api prefs visits=1 volume=0.75 volume as int=-1 missing=\"\"",
        ExpectedRandomLine(),
        "api resource Props\\Crate -> Crate",
        "api same entry by another spelling yes",
        "api missing resource -> null",
        // The player makes an OpenGL ES 3.0 device: its capability bits cover
        // the second feature group whole (0xFF7), and the driver's geometry
        // and tessellation extensions add theirs (0x1000, 0x30000): 46.
        "api system graphics device llvmpipe, shader level 46, ids 0 0, device type 1",
        // Destroy takes effect by the next frame; time on the headless clock.
        "api clone found after a frame: no",
        "api time update 1 delta 0.0200 time 0.0000",
        "api time update 2 delta 0.0200 time 0.0200",
        "api time update 3 delta 0.0167 time 0.0367",
        // 200 is refused and 0.5 stays.
        "api time scale 0.50 delta 0.0167 unscaled 0.0333",
        // The scripted touch: down at tick 5, up at tick 6 (y flipped to the bottom-left origin).
        "api touch update 7 finger 0 phase 0 at (200, 934)",
        "api touch past the count: Index out of bounds.",
        "api touch update 8 finger 0 phase 3 at (200, 934)",
        // By name, then by build index, each with its operation's progress.
        "api load Field by name started: yes",
        "api active scene Field",
        "api field object Signpost",
        "api load index 0 started: yes",
        "api active scene Main",
        "api field object null",
        "api done",
    };
    EXPECT_EQ(ApiLines(run.out), expected) << run.out;
    EXPECT_TRUE(Has(run.out, "api log: an error SampleScripts.ApiExercise:Start()\n"
                             "(Filename: DebugBindings.gen Line: 51)"))
        << run.out;
    // The exception's entry: its class, message, its own trace and the trace where it was logged.
    EXPECT_TRUE(Has(run.out, "InvalidOperationException: the party has no leader SampleScripts.ApiExercise:Start()\n"
                             "SampleScripts.ApiExercise:Start()\n"))
        << run.out;
    EXPECT_TRUE(Has(run.out, "Time.timeScale is out of range. Needs to be between 0 and 100.")) << run.out;
    // Each load's progress climbs frame by frame, as the preload thread gets to
    // it, and ends done at 1.
    const auto loads = SceneProgress(run.out);
    ASSERT_EQ(loads.size(), 2u) << run.out;
    for (const std::vector<std::string>& progress : loads)
    {
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), "1.00 done yes");
        for (size_t i = 0; i + 1 < progress.size(); ++i)
        {
            EXPECT_NE(progress[i].find("done no"), std::string::npos) << progress[i];
            EXPECT_LE(std::stof(progress[i]), std::stof(progress[i + 1]));
        }
    }
    // The asynchronous load ends on the preload thread's schedule, so its line stands apart.
    EXPECT_TRUE(Has(run.out, "api async resource Crate progress 1.00")) << run.out;
    // Every class the exercise uses has its managed class.
    for (const char* klass : {"OrvexEngine.GameObject ", "OrvexEngine.Transform ", "OrvexEngine.Application ",
                              "OrvexEngine.AsyncOperation ", "OrvexEngine.Vector3 ", "OrvexEngine.Quaternion "})
        EXPECT_FALSE(Has(run.out, std::string("Unable to find type [OrvexEngine.CoreModule.dll]") + klass)) << klass;

    // The system's open-URL service got the script's address, once.
    {
        std::ifstream urls(work + "/home/Outbox/urls.txt");
        std::stringstream text;
        text << urls.rdbuf();
        EXPECT_EQ(text.str(), "https://example.invalid/news?from=api\n");
    }

    // A second run reads what the first stored.
    PlayerRun again = Run();
    ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
    EXPECT_TRUE(Has(again.out, "api prefs visits=2 volume=0.75")) << again.out;
}
} // namespace
