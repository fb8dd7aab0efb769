// The player in a window under a virtual X server, as a user meets it: the
// landscape controls scene opens a landscape window whose picture matches
// the headless capture, clicks land on the controls where the capture shows
// them, and keys and the other mouse buttons reach the scripts; the input
// script's key lines reach them headless too; --frame-times works in the
// window as headless.
#include "tests/e2e/E2eSupport.h"

#include "engine/player/input/InputManager.h"
#include "platform/host/FrameCapture.h"
#include "platform/host/KeyInput.h"
#include "tests/support/BuildTreePath.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Starts a program with its output in `output`, and its errors too unless
// `errorsApart` (then they go nowhere).
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::string& output = "/dev/null", bool errorsApart = false)
{
    pid_t pid = fork();
    if (pid == 0)
    {
        for (const std::string& e : env)
            putenv(const_cast<char*>(e.c_str()));
        int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0)
        {
            dup2(out, 1);
            const int errors = errorsApart ? open("/dev/null", O_WRONLY) : out;
            if (errors >= 0)
                dup2(errors, 2);
        }
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Runs a program to its end; its exit code, or -1.
int RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
               const std::string& output = "/dev/null")
{
    pid_t pid = Spawn(args, env, output);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Waits up to `seconds` for `done`.
bool WaitFor(const std::function<bool()>& done, double seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

bool Installed(const char* path)
{
    return access(path, X_OK) == 0;
}

bool HasSdl()
{
#ifdef ORVEX_WITH_SDL
    return true;
#else
    return false;
#endif
}

// A virtual X server for one test. The server picks a display number
// nobody uses and writes it once it takes connections.
class VirtualDisplay
{
public:
    VirtualDisplay(int width, int height)
    {
        const std::string numberFile = MakeTempDir("xvfb") + "/display";
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        m_Server = Spawn({"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"}, {}, numberFile, true);
        m_Up = m_Server > 0 && WaitFor(
                                   [&]
                                   {
                                       const std::string text = ReadFile(numberFile);
                                       if (text.find('\n') == std::string::npos)
                                           return false;
                                       m_Number = std::atoi(text.c_str());
                                       return true;
                                   },
                                   10);
    }
    ~VirtualDisplay()
    {
        if (m_Server > 0)
        {
            kill(m_Server, SIGTERM);
            waitpid(m_Server, nullptr, 0);
        }
    }
    bool up() const { return m_Up; }
    std::string name() const { return ":" + std::to_string(m_Number); }
    // The windowed player runs on the real clock and the clicks and drags
    // are timed against it: it draws with llvmpipe's own thread count, one
    // per processor, not the fewer threads the test presets give the runs
    // on the virtual clock.
    std::vector<std::string> env() const
    {
        return {"DISPLAY=" + name(),
                "LSAN_OPTIONS=suppressions=" + std::string(ORVEX_SOURCE_DIR) + "/tests/e2e/third-party-leaks.supp",
                "LP_NUM_THREADS=" + std::to_string(std::max(1u, std::thread::hardware_concurrency()))};
    }

private:
    int m_Number = 0;
    pid_t m_Server = -1;
    bool m_Up = false;
};

// A running windowed player; ended by SIGTERM (which SDL turns into the
// window's quit) when the test is done with it.
class WindowedPlayer
{
public:
    // Its output goes to `dir`/window.log.
    WindowedPlayer(const VirtualDisplay& display, const std::vector<std::string>& args, const std::string& dir)
        : m_Env(display.env()), m_Log(dir + "/window.log"), m_Dir(dir)
    {
        std::vector<std::string> all = {ORVEX_PLAYER_PATH};
        all.insert(all.end(), args.begin(), args.end());
        m_Pid = Spawn(all, m_Env, m_Log);
    }
    ~WindowedPlayer() { end(); }
    // The window's id once it shows, else empty.
    std::string waitForWindow()
    {
        const std::string ids = m_Dir + "/ids";
        if (RunProgram({"xdotool", "search", "--sync", "--onlyvisible", "--name", "Orvex"}, m_Env, ids) != 0)
            return {};
        std::string id = ReadFile(ids);
        return id.substr(0, id.find('\n'));
    }
    bool waitForLine(const std::string& line, double seconds = 20)
    {
        return WaitFor([&] { return Has(ReadFile(m_Log), line); }, seconds);
    }
    // xdotool with the environment of the display.
    int xdotool(std::vector<std::string> args)
    {
        args.insert(args.begin(), "xdotool");
        return RunProgram(args, m_Env);
    }
    const std::vector<std::string>& env() const { return m_Env; }
    // Waits for the player to end by itself; false when it is still running.
    bool waitForExit(double seconds)
    {
        return WaitFor(
            [&]
            {
                int status = 0;
                if (m_Pid <= 0 || waitpid(m_Pid, &status, WNOHANG) != m_Pid)
                    return m_Pid <= 0;
                m_Pid = -1;
                m_Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return true;
            },
            seconds);
    }
    // Ends the player; its exit code (-1 when it did not exit by itself).
    int end()
    {
        if (m_Pid <= 0)
            return m_Code;
        kill(m_Pid, SIGTERM);
        int status = 0;
        waitpid(m_Pid, &status, 0);
        m_Pid = -1;
        m_Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return m_Code;
    }

private:
    std::vector<std::string> m_Env;
    std::string m_Log, m_Dir;
    pid_t m_Pid = -1;
    int m_Code = -1;
};

struct Picture
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // The pixel at (x, y) from the top left.
    const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

bool ReadPicture(const std::string& png, Picture& p)
{
    return plat::host::ReadPng(png, &p.width, &p.height, &p.rgba);
}

// The controls' bundle with the player settings' own default orientation
// (auto-rotation, which starts landscape).
std::string WriteControlsBundle(const std::string& name)
{
    const std::string bundle = MakeTempDir(name);
    FixtureOptions options;
    options.descriptionFile = std::string(ORVEX_DATA_DIR) + "/UiControlsBundle.json";
    options.defaultScreenOrientation = 4;
    const std::string error = WriteFixtureBundle(bundle, options);
    return error.empty() ? bundle : std::string();
}

// A camera and the key probe; no splash, so that the scene runs from the
// first frames.
const std::string kKeyProbeDescription = R"({
  "infoPlist": ")" + std::string(ORVEX_DATA_DIR) +
                                         R"(/Info.plist", "bootConfig": ")" + std::string(ORVEX_DATA_DIR) +
                                         R"(/boot.config",
  "managers": {"PlayerSettings": {"m_ShowOrvexSplashScreen": false},
               "NovaManager": {"m_AssemblyNames": ["OrvexEngine.dll", "OrvexEngine.CoreModule.dll", "Assembly-Tests.dll"],
                               "m_AssemblyTypes": [0, 0, 0]}},
  "scripts": [{"name": "KeyProbe", "assembly": "Assembly-Tests.dll", "namespace": "SampleScripts", "class": "KeyProbe"}],
  "shaders": [],
  "scenes": [{"path": "Assets/Scenes/Main.orvex", "assets": [],
    "gameObjects": [
      {"name": "Main Camera", "position": [0, 0, -10], "components": [{"class": "Camera", "fields": {
        "m_ClearFlags": 2, "m_BackGroundColor": [0.2, 0.4, 0.6, 1], "orthographic": true, "orthographic size": 5,
        "near clip plane": 0.3, "far clip plane": 100}}]},
      {"name": "Key Probe", "components": [{"script": "KeyProbe"}]}
    ]}]
})";

std::vector<std::string> ProbeLines(const std::string& out)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while ((at = out.find("key probe: ", at)) != std::string::npos)
    {
        const size_t end = out.find('\n', at);
        lines.push_back(out.substr(at, end - at));
        at = end;
    }
    return lines;
}

// "key probe: NAME down at F": NAME down, and F.
std::pair<std::string, int> Event(const std::string& line)
{
    const size_t at = line.rfind(" at ");
    return {line.substr(11, at - 11), std::atoi(line.c_str() + at + 4)};
}

TEST(WindowRun, ControlsSceneOpensLandscapeShowsTheCapturedPictureAndTakesClicks)
{
    if (!HasSdl() || !Installed("/usr/bin/Xvfb") || !Installed("/usr/bin/xdotool") || !Installed("/usr/bin/xwd") ||
        !Installed("/usr/bin/convert"))
        GTEST_SKIP() << "needs SDL2, Xvfb, xdotool, xwd and ImageMagick (scripts/install-deps)";
    const std::string bundle = WriteControlsBundle("window-controls-bundle");
    ASSERT_FALSE(bundle.empty());
    const std::string work = MakeTempDir("window-controls");

    // The headless picture of the scene at rest: 1334 x 750 pixels, the view
    // of 667 x 375 points at twice the points.
    PlayerRun headless = RunPlayer({"--bundle=" + bundle, "--home=" + work + "/home-headless", "--headless",
                                    "--frames=12", "--capture=" + work + "/headless"});
    ASSERT_EQ(headless.exitCode, 0) << headless.out << headless.err;
    const std::vector<std::string> captures = ListPngs(work + "/headless");
    ASSERT_FALSE(captures.empty());
    Picture capture;
    ASSERT_TRUE(ReadPicture(captures.back(), capture));
    ASSERT_EQ(capture.width, 1334);
    ASSERT_EQ(capture.height, 750);

    // At one and a half times the view's points the window is
    // 667 x 1.5 = 1000.5 -> 1001 by 375 x 1.5 = 562.5 -> 563 pixels.
    VirtualDisplay display(1280, 1024);
    ASSERT_TRUE(display.up());
    WindowedPlayer player(
        display, {"--bundle=" + bundle, "--home=" + work + "/home-window", "--window=1.5", "--frames=3600"}, work);
    const std::string window = player.waitForWindow();
    ASSERT_FALSE(window.empty()) << ReadFile(work + "/window.log");
    ASSERT_TRUE(player.waitForLine("ui: ready")) << ReadFile(work + "/window.log");
    // The window shows the scene drawn at rest once a frame has been
    // presented at the window's new shape: on a slow machine (two processors,
    // a sanitizer build) the first pictures may still be the ones drawn before
    // the window turned, so the screenshot is taken again until the drawn
    // area fills the window's width, for at most twenty seconds.
    Picture shot;
    int left = 0, right = -1, top = 0, bottom = -1;
    for (int attempt = 0; attempt < 40; ++attempt)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_EQ(RunProgram({"xwd", "-silent", "-id", window, "-out", work + "/window.xwd"}, player.env()), 0);
        ASSERT_EQ(RunProgram({"/usr/bin/convert", "xwd:" + work + "/window.xwd", "png:" + work + "/window.png"}, {}),
                  0);
        ASSERT_TRUE(ReadPicture(work + "/window.png", shot));
        // The drawn area: the scene's dark blue and all that is on it, not
        // the black of bars.
        left = shot.width, right = -1, top = shot.height, bottom = -1;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
            {
                const uint8_t* p = shot.At(x, y);
                if (p[0] + p[1] + p[2] > 30)
                {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        if (right - left + 1 > 990)
            break;
    }
    EXPECT_EQ(shot.width, 1001);
    EXPECT_EQ(shot.height, 563);
    // The drawn area has the landscape proportions 1334 : 750 = 1.779.
    ASSERT_GT(right, left);
    ASSERT_GT(bottom, top);
    const double drawnWidth = right - left + 1, drawnHeight = bottom - top + 1;
    EXPECT_NEAR(drawnWidth / drawnHeight, 1334.0 / 750.0, 0.01) << drawnWidth << " x " << drawnHeight;
    EXPECT_GT(drawnWidth, 990);

    // Pixels of the capture, from the top left, inside flat areas away from
    // text (so that the window's scaling leaves them whole): the backdrop,
    // the Play plate left of its label, the Sound toggle's box, the
    // dropdown's plate left of its caption and the list's first two rows. The window shows each where the capture has
    // it, scaled by 1001 / 1334 across and 563 / 750 down.
    struct Spot
    {
        const char* what;
        int x, y;
    };
    const Spot spots[] = {{"backdrop", 850, 330},   {"Play plate", 110, 140},  {"Sound box", 126, 252},
                          {"dropdown", 910, 110},   {"list row 1", 1100, 385}, {"list row 2", 1100, 445},
                          {"backdrop low", 60, 720}};
    int distinct = 0;
    for (const Spot& s : spots)
    {
        const uint8_t* want = capture.At(s.x, s.y);
        const int wx = int(std::lround((s.x + 0.5) * 1001.0 / 1334.0 - 0.5));
        const int wy = int(std::lround((s.y + 0.5) * 563.0 / 750.0 - 0.5));
        const uint8_t* got = shot.At(wx, wy);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got[c], want[c], 6) << s.what << " at " << wx << "," << wy << " channel " << c;
        distinct += want[0] != capture.At(850, 330)[0] || want[2] != capture.At(850, 330)[2];
    }
    // The spots are not all backdrop: the plates, the box and the rows differ from it.
    EXPECT_GE(distinct, 5);

    // Clicks at the middle of each control as the capture shows it, in
    // window pixels: Play's plate (200, 110), the Sound box (140, 260), the
    // dropdown's plate (1050, 110) and then its third row (1050, 302) once
    // the list is open, and a drag on the list's first row from (1170, 400)
    // down by 60 pixels.
    auto windowX = [](int x) { return std::to_string(int(std::lround(x * 1001.0 / 1334.0))); };
    auto windowY = [](int y) { return std::to_string(int(std::lround(y * 563.0 / 750.0))); };
    auto click = [&](int x, int y) {
        return player.xdotool({"mousemove", "--window", window, windowX(x), windowY(y), "click", "1"});
    };
    ASSERT_EQ(click(200, 110), 0);
    EXPECT_TRUE(player.waitForLine("ui: button Play clicked\n", 10)) << ReadFile(work + "/window.log");
    ASSERT_EQ(click(140, 260), 0);
    EXPECT_TRUE(player.waitForLine("ui: toggle Sound on\n", 10)) << ReadFile(work + "/window.log");
    ASSERT_EQ(click(1050, 110), 0);
    EXPECT_TRUE(player.waitForLine("ui: dropdown list open\n", 10)) << ReadFile(work + "/window.log");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_EQ(click(1050, 302), 0);
    EXPECT_TRUE(player.waitForLine("ui: dropdown Speed chose 2\n", 10)) << ReadFile(work + "/window.log");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<std::string> drag = {"mousemove", "--window", window, windowX(1170), windowY(400), "mousedown", "1"};
    for (int step = 1; step <= 6; ++step)
        for (const std::string& w : {std::string("sleep"), std::string("0.05"), std::string("mousemove"),
                                     std::string("--window"), window, windowX(1170), windowY(400 + 10 * step)})
            drag.push_back(w);
    for (const char* w : {"sleep", "0.1", "mouseup", "1"})
        drag.push_back(w);
    ASSERT_EQ(player.xdotool(drag), 0);
    EXPECT_TRUE(player.waitForLine("ui: list y ", 10)) << ReadFile(work + "/window.log");

    // Made taller by hand, the window keeps the picture's proportions: 1001
    // x 563 in the middle of 1001 x 700, black bars of (700 - 563) / 2 = 68
    // rows above and below, and clicks still land where the picture shows:
    // Quit's plate (500, 110) is at (375, 68 + 83).
    ASSERT_EQ(player.xdotool({"windowsize", "--sync", window, "1001", "700"}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(RunProgram({"xwd", "-silent", "-id", window, "-out", work + "/tall.xwd"}, player.env()), 0);
    ASSERT_EQ(RunProgram({"/usr/bin/convert", "xwd:" + work + "/tall.xwd", "png:" + work + "/tall.png"}, {}), 0);
    Picture tall;
    ASSERT_TRUE(ReadPicture(work + "/tall.png", tall));
    ASSERT_EQ(tall.width, 1001);
    ASSERT_EQ(tall.height, 700);
    for (int y : {0, 60, 640, 699})
        EXPECT_EQ(tall.At(500, y)[0] + tall.At(500, y)[1] + tall.At(500, y)[2], 0) << "bar row " << y;
    // What the clicks left alone looks as captured; the Sound box now
    // shows its green check (0, 255, 0) at its middle (140, 260).
    const Spot unchanged[] = {spots[0], spots[1], spots[6], {"Sound check", 140, 260}};
    for (const Spot& s : unchanged)
    {
        const uint8_t want[3] = {0, 255, 0};
        const uint8_t* expected = std::string(s.what) == "Sound check" ? want : capture.At(s.x, s.y);
        const int wx = int(std::lround((s.x + 0.5) * 1001.0 / 1334.0 - 0.5));
        const int wy = 68 + int(std::lround((s.y + 0.5) * 563.0 / 750.0 - 0.5));
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(tall.At(wx, wy)[c], expected[c], 6) << s.what << " in the tall window, channel " << c;
    }
    ASSERT_EQ(player.xdotool({"mousemove", "--window", window, "375", "151", "click", "1"}), 0);
    EXPECT_TRUE(player.waitForLine("ui: button Quit clicked\n", 10)) << ReadFile(work + "/window.log");

    EXPECT_EQ(player.end(), 0) << ReadFile(work + "/window.log");
    // Each click reached its control once.
    const std::string log = ReadFile(work + "/window.log");
    for (const char* line : {"ui: button Play clicked\n", "ui: toggle Sound on\n", "ui: dropdown Speed chose 2\n",
                             "ui: button Quit clicked\n"})
    {
        const size_t first = log.find(line);
        EXPECT_NE(first, std::string::npos) << line;
        EXPECT_EQ(log.find(line, first + 1), std::string::npos) << line << " twice";
    }
}

// The hosts name and number keys on their own (the platform does not reach
// into the engine); the two tables must agree on every code.
TEST(WindowRun, TheHostsKeyTableIsTheEngines)
{
    for (int code = -1; code <= plat::host::kKeyCodeCount; ++code)
    {
        const std::string engine = KeyToString(code).c_str();
        EXPECT_EQ(plat::host::KeyNameOf(code), engine) << code;
        if (!engine.empty())
        {
            EXPECT_EQ(plat::host::KeyCodeFromName(engine), StringToKey(core::string(engine.c_str()))) << engine;
        }
    }
    EXPECT_EQ(plat::host::kMouseButtonKeyBase, kMouseButtonKeyBase);
    EXPECT_EQ(plat::host::kKeyCodeCount, kKeyCodeCount);
}

TEST(WindowRun, ScriptKeyLinesReachTheScripts)
{
    const std::string bundle = MakeTempDir("keys-bundle");
    FixtureOptions options;
    options.description = kKeyProbeDescription;
    ASSERT_EQ(WriteFixtureBundle(bundle, options), "");
    const std::string work = MakeTempDir("keys");
    ASSERT_TRUE(WriteFile(work + "/input.txt", "4 key press escape\n"
                                               "8 key down \"left shift\"\n"
                                               "12 key up \"left shift\"\n"
                                               "14 key press 97   # a\n"
                                               "16 key press 1    # the key marked 1\n"
                                               "18 key down \"mouse 1\"\n"
                                               "20 key up \"mouse 1\"\n"));
    PlayerRun run = RunPlayer({"--bundle=" + bundle, "--home=" + work + "/home", "--headless", "--frames=26",
                               "--script=" + work + "/input.txt"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::vector<std::string> lines = ProbeLines(run.out);
    std::vector<std::string> names;
    for (const std::string& l : lines)
        names.push_back(Event(l).first);
    // Escape by name and by its code in one frame; each press goes down once.
    EXPECT_EQ(names, (std::vector<std::string>{"escape down", "code 27 down", "left shift down", "a down", "1 down",
                                               "mouse 1 down", "mouse 1 up"}))
        << run.out;
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(Event(lines[0]).second, Event(lines[1]).second);
    for (size_t i = 2; i < lines.size(); ++i)
        EXPECT_LT(Event(lines[i - 1]).second, Event(lines[i]).second) << lines[i];
}

TEST(WindowRun, WindowKeysAndOtherMouseButtonsReachTheScripts)
{
    if (!HasSdl() || !Installed("/usr/bin/Xvfb") || !Installed("/usr/bin/xdotool"))
        GTEST_SKIP() << "needs SDL2, Xvfb and xdotool";
    const std::string bundle = MakeTempDir("window-keys-bundle");
    FixtureOptions options;
    options.description = kKeyProbeDescription;
    ASSERT_EQ(WriteFixtureBundle(bundle, options), "");
    const std::string work = MakeTempDir("window-keys");
    VirtualDisplay display(800, 800);
    ASSERT_TRUE(display.up());
    WindowedPlayer player(display, {"--bundle=" + bundle, "--home=" + work + "/home", "--window", "--frames=3600"},
                          work);
    const std::string window = player.waitForWindow();
    ASSERT_FALSE(window.empty()) << ReadFile(work + "/window.log");
    // Keys go to the window with the focus.
    player.xdotool({"windowfocus", "--sync", window});
    ASSERT_EQ(player.xdotool({"mousemove", "--window", window, "50", "50"}), 0);
    const std::string log = work + "/window.log";
    // The first key may come while the engine still starts: sent until seen.
    EXPECT_TRUE(WaitFor(
        [&]
        {
            player.xdotool({"key", "--window", window, "Escape"});
            return Has(ReadFile(log), "key probe: escape down");
        },
        20))
        << ReadFile(log);
    ASSERT_EQ(player.xdotool({"key", "--window", window, "a"}), 0);
    EXPECT_TRUE(player.waitForLine("key probe: a down", 10)) << ReadFile(log);
    ASSERT_EQ(player.xdotool({"click", "3"}), 0);
    EXPECT_TRUE(player.waitForLine("key probe: mouse 1 up", 10)) << ReadFile(log);
    ASSERT_EQ(player.xdotool({"click", "2"}), 0);
    EXPECT_TRUE(player.waitForLine("key probe: mouse 2 up", 10)) << ReadFile(log);
    EXPECT_EQ(player.end(), 0) << ReadFile(log);
    const std::string out = ReadFile(log);
    EXPECT_TRUE(Has(out, "key probe: mouse 1 down")) << out;
    EXPECT_TRUE(Has(out, "key probe: mouse 2 down")) << out;
}

// --frame-times in a window: the same file as headless (a line per tick with
// its times, the presents so far and the time since the start), and once a
// second a line on the error stream saying how the frame keeps up.
TEST(WindowRun, FrameTimesAreWrittenInAWindowWithALineASecond)
{
    if (!HasSdl() || !Installed("/usr/bin/Xvfb"))
        GTEST_SKIP() << "needs SDL2 and Xvfb";
    const std::string bundle = MakeTempDir("window-times-bundle");
    FixtureOptions options;
    options.description = kKeyProbeDescription;
    ASSERT_EQ(WriteFixtureBundle(bundle, options), "");
    const std::string work = MakeTempDir("window-times");
    VirtualDisplay display(800, 800);
    ASSERT_TRUE(display.up());
    WindowedPlayer player(display,
                          {"--bundle=" + bundle, "--home=" + work + "/home", "--window", "--frames=120",
                           "--frame-times=" + work + "/times"},
                          work);
    const std::string log = work + "/window.log";
    // It ends by itself after its frames.
    ASSERT_TRUE(player.waitForExit(120)) << ReadFile(log);
    EXPECT_EQ(player.end(), 0) << ReadFile(log);

    const std::string text = ReadFile(work + "/times");
    std::istringstream times(text);
    std::string header;
    std::getline(times, header);
    EXPECT_EQ(header, "tick wall_ns collections pause_ns thread_ns presents at_ns");
    int64_t rows = 0, lastPresents = 0, lastAt = 0;
    for (std::string line; std::getline(times, line);)
    {
        std::istringstream fields(line);
        int64_t tick = 0, wall = 0, collections = -1, pause = -1, thread = -1, presents = -1, at = -1;
        ASSERT_TRUE(fields >> tick >> wall >> collections >> pause >> thread >> presents >> at) << line;
        ++rows;
        EXPECT_EQ(tick, rows) << line;
        EXPECT_GT(wall, 0) << line;
        EXPECT_GE(collections, 0) << line;
        EXPECT_GE(pause, 0) << line;
        EXPECT_GT(thread, 0) << line;
        EXPECT_GE(presents, lastPresents) << line;
        EXPECT_GT(at, lastAt) << line;
        lastPresents = presents;
        lastAt = at;
    }
    EXPECT_EQ(rows, 120);
    // The camera draws every tick once the scene runs.
    EXPECT_GT(lastPresents, 60);

    const std::string out = ReadFile(log);
    const std::regex summary(
        R"(frame times: \d+\.\d presents/s, main thread \d+\.\d\d ms a tick \(wall \d+\.\d\d ms\), )"
        R"(\d+ ticks in \d+\.\d\d s)");
    EXPECT_TRUE(std::regex_search(out, summary)) << out;
}
} // namespace
