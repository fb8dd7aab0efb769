// A 3D rigid body through the player (data/Physics3DBundle.json): the ball
// falls under the project's gravity in the fixed update, and interpolation
// draws it between its last two simulated poses in every frame. Its probe script's
// rays and refused rotation show in the log, and two runs trace the same.
#include "tests/e2e/E2eSupport.h"
#include "tests/support/BuildTreePath.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
struct Ball
{
    bool found = false;
    double y = 0, simulatedY = 0, x = 0;
    int asleep = -1;
};

Ball ReadBall(const std::string& line)
{
    Ball b;
    const std::string key = "\"bodies3D\":[{\"name\":\"Ball\",";
    const size_t at = line.find(key);
    if (at == std::string::npos)
        return b;
    b.found = std::sscanf(line.c_str() + at + key.size(), "\"y\":%lf,\"simulatedY\":%lf,\"x\":%lf,\"asleep\":%d}", &b.y,
                          &b.simulatedY, &b.x, &b.asleep) == 4;
    return b;
}

struct BallRun
{
    std::vector<std::string> trace;
    std::string log;
};

BallRun RunBall(const std::string& name)
{
    const std::string bundle = MakeTempDir(name + "-bundle");
    FixtureOptions options;
    options.descriptionFile = std::string(ORVEX_DATA_DIR) + "/Physics3DBundle.json";
    EXPECT_EQ(WriteFixtureBundle(bundle, options), "");
    const std::string work = MakeTempDir(name + "-work");
    PlayerRun player = RunPlayer({"--bundle=" + bundle, "--home=" + work + "/home", "--headless", "--frames=60",
                                  "--trace=" + work + "/trace.jsonl"});
    EXPECT_EQ(player.exitCode, 0) << player.out << player.err;
    return {ReadLines(work + "/trace.jsonl"), player.out + player.err};
}
} // namespace

TEST(Physics3DRun, TheBallFallsInFixedStepsAndIsDrawnBetweenThem)
{
    const BallRun first = RunBall("physics3d-a");
    ASSERT_EQ(first.trace.size(), 60u);
    const Ball start = ReadBall(first.trace[0]);
    ASSERT_TRUE(start.found) << first.trace[0];
    EXPECT_NEAR(start.y, 5.0, 0.05);
    // Sixty ticks of the player at its 30 frames a second: 2 s of fixed
    // steps of 0.02 s, about g t^2 / 2 = 19.6 m down (g = 9.81; the steps'
    // integration falls a little further), never rising, x untouched.
    const Ball end = ReadBall(first.trace.back());
    ASSERT_TRUE(end.found);
    EXPECT_NEAR(end.y, 5.0 - 19.62, 0.5);
    EXPECT_NEAR(end.x, 0.0, 1e-4);
    EXPECT_EQ(end.asleep, 0);
    // Interpolation draws the ball between its last two simulated poses: on
    // the way down, at or above the newest one and moving every frame.
    int between = 0;
    for (size_t i = 1; i < first.trace.size(); ++i)
    {
        const Ball a = ReadBall(first.trace[i - 1]), b = ReadBall(first.trace[i]);
        ASSERT_TRUE(b.found) << first.trace[i];
        EXPECT_LT(b.y, a.y) << i;
        EXPECT_GE(b.y, b.simulatedY - 1e-4) << i;
        if (b.y > b.simulatedY + 1e-4)
            ++between;
    }
    EXPECT_GE(between, 50);

    EXPECT_NE(first.log.find("physics probe: a ray down hits nothing"), std::string::npos) << first.log;
    EXPECT_NE(first.log.find("physics probe: a ray of no direction finds 0 hits"), std::string::npos) << first.log;
    EXPECT_NE(first.log.find("physics probe: the body is there"), std::string::npos) << first.log;
    EXPECT_NE(first.log.find("Rotation quaternions must be unit length."), std::string::npos) << first.log;

    const BallRun second = RunBall("physics3d-b");
    EXPECT_EQ(first.trace, second.trace);
}
