// The player refuses a device it cannot run on: a driver that pretends to
// report no OpenGL ES version at all stops start-up with the check's reason.
#include "tests/e2e/E2eSupport.h"
#include "tests/support/BuildTreePath.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(GpuRequirementRun, ADriverWithoutOpenGLES3StopsTheStart)
{
    PlayerRun run =
        RunPlayer({"--bundle=" + std::string(ORVEX_SAMPLE_BUNDLE_DIR), "--home=" + MakeTempDir("gpu-requirement-home"),
                   "--headless", "--frames=3", "--gl-version=0.0"},
                  kFailedStartEnv);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("PlayerInitEngineGraphics: GPU not supported; Your GPU ("), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(") or driver doesn't support OpenGL ES 3\n"), std::string::npos) << run.out;
}

TEST(GpuRequirementRun, ADriverReportingOpenGLES30Starts)
{
    PlayerRun run =
        RunPlayer({"--bundle=" + std::string(ORVEX_SAMPLE_BUNDLE_DIR),
                   "--home=" + MakeTempDir("gpu-requirement-ok-home"), "--headless", "--frames=3", "--gl-version=3.0"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("GPU not supported"), std::string::npos) << run.out;
}
} // namespace
