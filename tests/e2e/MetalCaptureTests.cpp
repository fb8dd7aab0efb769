// The sample bundle through the Metal device: the player picks Metal when the
// framework is there and the bundle lists it first, and its frames match the
// OpenGL ES frames of the same run within the capture tolerance.
#include "tests/e2e/E2eSupport.h"

#include "platform/host/FrameCapture.h"
#include "tests/support/BuildTreePath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
struct Image
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

Image Load(const std::string& path)
{
    Image i;
    EXPECT_TRUE(plat::host::ReadPng(path, &i.width, &i.height, &i.rgba)) << path;
    return i;
}

std::vector<std::string> Args(const std::string& name, const std::string& capture, bool metal)
{
    std::vector<std::string> a = {"--bundle=" + std::string(ORVEX_SAMPLE_BUNDLE_DIR),
                                  "--home=" + MakeTempDir(name + "-home"), "--headless", "--frames=12"};
    if (!capture.empty())
        a.push_back("--capture=" + capture);
    if (metal)
        a.push_back("--frameworks=+Metal");
    return a;
}

const std::vector<std::string> kLlvmpipe = {"LIBGL_ALWAYS_SOFTWARE=1", "GALLIUM_DRIVER=llvmpipe"};

// The frame rule: at least 99.5 % of the pixels within 2 per channel, and
// every larger difference within one pixel of an edge of the reference (a
// pixel whose 3x3 neighbourhood spans more than 16 in a channel).
void ExpectMatches(const Image& metal, const Image& gles, const std::string& what)
{
    ASSERT_EQ(metal.width, gles.width) << what;
    ASSERT_EQ(metal.height, gles.height) << what;
    const int w = gles.width, h = gles.height;
    auto spansEdge = [&](int x, int y)
    {
        for (int c = 0; c < 3; ++c)
        {
            int lo = 255, hi = 0;
            for (int yy = std::max(0, y - 1); yy <= std::min(h - 1, y + 1); ++yy)
                for (int xx = std::max(0, x - 1); xx <= std::min(w - 1, x + 1); ++xx)
                    lo = std::min<int>(lo, gles.at(xx, yy)[c]), hi = std::max<int>(hi, gles.at(xx, yy)[c]);
            if (hi - lo > 16)
                return true;
        }
        return false;
    };
    auto nearEdge = [&](int x, int y)
    {
        for (int yy = std::max(0, y - 1); yy <= std::min(h - 1, y + 1); ++yy)
            for (int xx = std::max(0, x - 1); xx <= std::min(w - 1, x + 1); ++xx)
                if (spansEdge(xx, yy))
                    return true;
        return false;
    };
    size_t off = 0, offAwayFromEdges = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const uint8_t *a = metal.at(x, y), *b = gles.at(x, y);
            const int d = std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
            if (d <= 2)
                continue;
            ++off;
            if (!nearEdge(x, y))
            {
                if (firstX < 0)
                    firstX = x, firstY = y;
                ++offAwayFromEdges;
            }
        }
    EXPECT_LE(double(off), 0.005 * double(w) * double(h)) << what << ": " << off << " pixels differ by more than 2";
    EXPECT_EQ(offAwayFromEdges, 0u) << what << ": first at (" << firstX << ", " << firstY << ")";
}
} // namespace

TEST(MetalCapture, FramesMatchTheOpenGLESFrames)
{
    const std::string metalDir = MakeTempDir("metal-capture"), glesDir = MakeTempDir("gles-capture");
    PlayerRun metal = RunPlayer(Args("metal", metalDir, true), kLlvmpipe);
    PlayerRun gles = RunPlayer(Args("gles", glesDir, false), kLlvmpipe);
    ASSERT_EQ(metal.exitCode, 0) << metal.err;
    ASSERT_EQ(gles.exitCode, 0) << gles.err;
    const std::string log = metal.out + metal.err;
    EXPECT_NE(log.find("Initializing Metal device caps: "), std::string::npos);
    EXPECT_EQ(log.find("OPENGL LOG:"), std::string::npos) << "no OpenGL ES device under Metal";
    EXPECT_NE((gles.out + gles.err).find("OPENGL LOG:"), std::string::npos);
    const std::vector<std::string> m = ListPngs(metalDir), g = ListPngs(glesDir);
    ASSERT_GE(m.size(), 12u);
    ASSERT_GE(g.size(), 12u);
    // Frames 1, 10, 11 and the last of both runs.
    for (size_t frame : {size_t(1), size_t(10), size_t(11), std::min(m.size(), g.size())})
        ExpectMatches(Load(m[frame - 1]), Load(g[frame - 1]), "frame " + std::to_string(frame));
    // Frame 10 shows the scene's blue triangle (apex at (366, 566), base
    // row 636 from x 331 to 403 in the OpenGL ES frame).
    const Image ten = Load(m[9]);
    const uint8_t* p = ten.at(366, 610);
    EXPECT_LT(p[0], 40);
    EXPECT_LT(p[1], 40);
    EXPECT_GT(p[2], 200);
}

TEST(MetalCapture, OpenGLESStaysWhereMetalCannotRun)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> extra;
    };
    const Case cases[] = {
        {"no Metal framework", {}},
        {"a system before Metal's", {"--frameworks=+Metal", "--system-version=7.1"}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> args = Args(std::string("gles-") + c.what, "", false);
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        PlayerRun run = RunPlayer(args, kLlvmpipe);
        ASSERT_EQ(run.exitCode, 0) << c.what << run.err;
        const std::string log = run.out + run.err;
        EXPECT_NE(log.find("OPENGL LOG: Creating OpenGL ES 3.0 graphics device"), std::string::npos) << c.what;
        EXPECT_EQ(log.find("Initializing Metal device caps"), std::string::npos) << c.what;
    }
}

TEST(MetalCapture, NoMetalDeviceWithoutGL)
{
    std::vector<std::string> args = Args("no-gl", "", true);
    args.push_back("--gl=none");
    PlayerRun run = RunPlayer(args, kFailedStartEnv);
    const std::string log = run.out + run.err;
    EXPECT_NE(log.find("Metal: no device: "), std::string::npos) << log.substr(0, 2000);
    EXPECT_EQ(log.find("Initializing Metal device caps"), std::string::npos);
}

TEST(MetalCapture, EveryThreadingModeDrawsTheSameFrames)
{
    // Metal runs behind the threaded client by default; the switches put the
    // client on the main thread or drive the device directly.
    struct Case
    {
        const char* what;
        const char* flag;
        const char* clientLine; // null: no client line
    };
    const Case cases[] = {
        {"threaded by default", nullptr, "GfxDevice: creating device client; threaded=1"},
        {"client on the main thread", "-force-gfx-st", "GfxDevice: creating device client; threaded=0"},
        {"direct", "-force-gfx-direct", nullptr},
    };
    const std::string glesDir = MakeTempDir("modes-gles");
    PlayerRun gles = RunPlayer(Args("modes-gles", glesDir, false), kLlvmpipe);
    ASSERT_EQ(gles.exitCode, 0) << gles.err;
    const std::vector<std::string> g = ListPngs(glesDir);
    ASSERT_GE(g.size(), 12u);
    // Every mode presents the same frames over 30 ticks: as many captures,
    // the same pixels, and the same scene state in the trace's last line
    // (less its present count, which a graphics thread's frame in flight
    // leaves one behind while the tick ends).
    std::vector<Image> first;
    std::string firstTrace;
    for (const Case& c : cases)
    {
        const std::string dir = MakeTempDir(std::string("modes-") + (c.flag ? c.flag + 1 : "default"));
        std::vector<std::string> args = Args(dir, dir, true);
        std::replace(args.begin(), args.end(), std::string("--frames=12"), std::string("--frames=30"));
        args.push_back("--trace=" + dir + "/trace.jsonl");
        if (c.flag)
            args.push_back(c.flag);
        PlayerRun run = RunPlayer(args, kLlvmpipe);
        ASSERT_EQ(run.exitCode, 0) << c.what << run.err;
        const std::string log = run.out + run.err;
        if (c.clientLine)
            EXPECT_NE(log.find(c.clientLine), std::string::npos) << c.what;
        else
            EXPECT_EQ(log.find("creating device client"), std::string::npos) << c.what;
        const std::vector<std::string> m = ListPngs(dir);
        ASSERT_GE(m.size(), 12u) << c.what;
        ExpectMatches(Load(m[9]), Load(g[9]), std::string(c.what) + ", frame 10");
        std::string last;
        {
            std::ifstream in(dir + "/trace.jsonl");
            for (std::string line; std::getline(in, line);)
                last = line;
        }
        ASSERT_NE(last.find("\"tick\":30,"), std::string::npos) << c.what << ": " << last;
        const size_t presents = last.find("\"presents\":");
        ASSERT_NE(presents, std::string::npos) << last;
        last.erase(presents, last.find(',', presents) + 1 - presents);
        if (first.empty())
        {
            for (const std::string& path : m)
                first.push_back(Load(path));
            firstTrace = last;
            continue;
        }
        EXPECT_EQ(last, firstTrace) << c.what;
        ASSERT_EQ(m.size(), first.size()) << c.what;
        for (size_t i = 0; i < m.size(); ++i)
            EXPECT_TRUE(Load(m[i]).rgba == first[i].rgba) << c.what << ", capture " << i + 1;
    }
}

TEST(MetalCapture, TheWindowShowsMetalFramesThatMatchTheOpenGLESFrames)
{
#ifndef ORVEX_WITH_SDL
    GTEST_SKIP() << "the windowed host needs SDL2";
#else
    if (access("/usr/bin/xvfb-run", X_OK) != 0)
        GTEST_SKIP() << "needs xvfb-run (scripts/install-deps)";
    // A windowed Metal run on a virtual display: every present is blitted
    // into the window and captured from the drawable; the run ends by
    // itself and lets the window go cleanly.
    const std::string metalDir = MakeTempDir("metal-window-capture"), glesDir = MakeTempDir("gles-window-reference");
    const std::string log = MakeTempDir("metal-window-log") + "/player.log";
    // The windowing libraries' own leaks are known to a sanitizer build's leak checker.
    std::string command =
        "LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe LSAN_OPTIONS=suppressions=" + std::string(ORVEX_SOURCE_DIR) +
        "/tests/e2e/third-party-leaks.supp /usr/bin/xvfb-run -a -s '-screen 0 1280x1024x24' ";
    command += std::string(ORVEX_PLAYER_PATH) + " --bundle=" + ORVEX_SAMPLE_BUNDLE_DIR +
               " --home=" + MakeTempDir("metal-window-home") + " --window --frames=12 --capture=" + metalDir +
               " --frameworks=+Metal > " + log + " 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << ReadFile(log);
    ASSERT_EQ(WEXITSTATUS(status), 0) << ReadFile(log);
    const std::string out = ReadFile(log);
    EXPECT_NE(out.find("Initializing Metal device caps: "), std::string::npos) << out;
    EXPECT_EQ(out.find("OPENGL LOG:"), std::string::npos);
    PlayerRun gles = RunPlayer(Args("gles-window-reference", glesDir, false), kLlvmpipe);
    ASSERT_EQ(gles.exitCode, 0) << gles.err;
    const std::vector<std::string> m = ListPngs(metalDir), g = ListPngs(glesDir);
    ASSERT_GE(m.size(), 12u);
    ASSERT_GE(g.size(), 12u);
    for (size_t frame : {size_t(1), size_t(10), size_t(11), std::min(m.size(), g.size())})
        ExpectMatches(Load(m[frame - 1]), Load(g[frame - 1]), "windowed frame " + std::to_string(frame));
#endif
}
