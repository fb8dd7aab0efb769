// The seeded soak player (tests/game/e2e/soak/SoakPlayer.h) through the
// player on the game's soak bundle, from an empty home: three seeds of
// twenty minutes of game time each. Every seed's scripts, and so its
// taps, drags, keys, kills and restarts, follow from the seed alone; the
// loads end at frames that follow the frames alone, so a seed plays the
// same game each time. A fault names its seed, segment and frame, with the
// log's lines around it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "tests/game/e2e/soak/SoakPlayer.h"
#include "tests/support/BuildTreePath.h"

namespace
{
class SoakPlayerRun : public testing::TestWithParam<uint32_t>
{
};

TEST_P(SoakPlayerRun, TwentyMinutesOfTappingEverythingFromAnEmptyHomeFindNoFault)
{
    soak::Options o;
    o.player = ORVEX_PLAYER_PATH;
    o.bundle = ORVEX_GAME_SOAK_BUNDLE_DIR;
    o.seed = GetParam();
    o.root = (std::filesystem::temp_directory_path() /
              ("orvex-soak-" + std::to_string(o.seed) + "-" + std::to_string(::getpid())))
                 .string();
    o.gameSeconds = 1200;
    // Twenty minutes at speed 3 are 12,000 ticks; the road into the yard,
    // the guided start (whose speed keys do nothing) and the restarts take
    // more at speed 1.
    o.maxTicks = 40000;
    soak::Report report = soak::Run(o);
    soak::SetKnownApart(&report);
    std::printf("%s", report.Text().c_str());
    EXPECT_GE(report.gameSeconds, 1200.0);
    EXPECT_GT(report.tapsOnButtons, 100);
    EXPECT_GT(report.segments, 1);
    EXPECT_TRUE(report.faults.empty()) << report.Text();
}

INSTANTIATE_TEST_SUITE_P(Seeds, SoakPlayerRun, testing::Values(11u, 23u, 37u));
} // namespace
