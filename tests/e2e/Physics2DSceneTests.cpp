// The sample bundle's first scene holds a crate with a dynamic 2D body and a
// box collider above a static floor collider. Through the player on the
// 60 Hz headless clock it falls under the project's gravity, comes to rest on
// the floor and goes to sleep; the trace of two runs is the same byte for byte.
#include "tests/e2e/E2eSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
struct CratePose
{
    bool found = false;
    double x = 0.0;
    double y = 0.0;
    int awake = -1;
};

CratePose ReadCrate(const std::string& line)
{
    CratePose pose;
    const size_t at = line.find("{\"name\":\"Crate\",");
    if (at == std::string::npos)
        return pose;
    pose.found = std::sscanf(line.c_str() + at, "{\"name\":\"Crate\",\"x\":%lf,\"y\":%lf,\"awake\":%d}", &pose.x,
                             &pose.y, &pose.awake) == 3;
    return pose;
}

std::vector<std::string> RunSample(const std::string& work, const std::string& name)
{
    const std::string home = MakeTempDir(name + "-home");
    PlayerRun run = RunPlayer({"--bundle=" + std::string(ORVEX_SAMPLE_BUNDLE_DIR), "--home=" + home, "--headless",
                               "--frames=180", "--trace=" + work + "/" + name + ".jsonl"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    return ReadLines(work + "/" + name + ".jsonl");
}

TEST(Physics2DScene, CrateFallsSettlesOnTheFloorAndSleepsTheSameOnEveryRun)
{
    const std::string work = MakeTempDir("physics2d-scene");
    const std::vector<std::string> first = RunSample(work, "a");
    ASSERT_EQ(first.size(), 180u);

    // Starts near its stored height of 2 and falls; ten ticks in it is on
    // its way down, above where it will come to rest.
    const CratePose start = ReadCrate(first[0]);
    ASSERT_TRUE(start.found) << first[0];
    EXPECT_NEAR(start.y, 2.0, 0.05);
    EXPECT_EQ(start.awake, 1);
    const CratePose falling = ReadCrate(first[9]);
    ASSERT_TRUE(falling.found);
    EXPECT_LT(falling.y, start.y);
    EXPECT_GT(falling.y, -1.5);

    // The floor's top is at -3 + 0.5; the crate's centre rests half its size
    // above it, give or take the two shapes' contact skins.
    const CratePose rest = ReadCrate(first.back());
    ASSERT_TRUE(rest.found) << first.back();
    EXPECT_NEAR(rest.x, 0.0, 1e-3);
    EXPECT_NEAR(rest.y, -2.0, 0.03);
    EXPECT_EQ(rest.awake, 0) << "the crate should be asleep once it has settled";
    // It never sinks into the floor on the way down.
    for (const std::string& line : first)
        EXPECT_GT(ReadCrate(line).y, -2.05) << line;

    const std::vector<std::string> second = RunSample(work, "b");
    EXPECT_EQ(first, second);
}
} // namespace
