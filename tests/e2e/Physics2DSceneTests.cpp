// The sample bundle's first scene holds a crate with a dynamic 2D body and a
// box collider above a static floor collider. Through the player on the
// 60 Hz headless clock it falls under the project's gravity, comes to rest on
// the floor and goes to sleep; the trace of two runs is the same byte for byte.
// Beside it a lantern hangs from a pin by a joint stored in the scene.
#include "tests/e2e/E2eSupport.h"
#include "tests/support/BuildTreePath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

CratePose ReadBody(const std::string& line, const std::string& name)
{
    CratePose pose;
    const std::string key = "{\"name\":\"" + name + "\",";
    const size_t at = line.find(key);
    if (at == std::string::npos)
        return pose;
    pose.found = std::sscanf(line.c_str() + at + key.size(), "\"x\":%lf,\"y\":%lf,\"awake\":%d}", &pose.x, &pose.y,
                             &pose.awake) == 3;
    return pose;
}

CratePose ReadCrate(const std::string& line)
{
    return ReadBody(line, "Crate");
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

    // The lantern starts level with its pin at (6, 0), 1 m to its left, and
    // swings down under it; the joint keeps it 1 m from the pin all the way.
    double lowest = 0.0;
    for (const std::string& line : first)
    {
        const CratePose lantern = ReadBody(line, "Lantern");
        ASSERT_TRUE(lantern.found) << line;
        const double dx = lantern.x - 6.0, dy = lantern.y;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 1.0, 0.01) << line;
        lowest = std::min(lowest, lantern.y);
    }
    EXPECT_LT(lowest, -0.99);

    const std::vector<std::string> second = RunSample(work, "b");
    EXPECT_EQ(first, second);
}
} // namespace
