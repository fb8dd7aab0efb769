// The player executable as a user runs it: start-up failures with their exit
// code, the scripted headless run and its trace, determinism, and windowed
// runs on SDL's offscreen driver and under a virtual X server.
#include "tests/e2e/E2eSupport.h"

#include "platform/host/FrameCapture.h"
#include "tests/support/BuildTreePath.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace
{
// Each line holds a tick, then what happens at it. The tests read the trace at these same ticks,
// so moving a line here means changing the numbers in CliTwinOfTheLaunchRun. The touch point (100,
// 200) comes out as (200.00, 934.00) in the trace, which fits a scale of 2 and a y counted from
// the bottom: 1334 - 2 * 200 = 934.
const char* const kTouchScript = "5  touch down 0 100 200\n"
                                 "6  touch up   0 100 200\n"
                                 "8  resign\n"
                                 "9  activate\n";

// True for a folder as well as a file. stat follows links, so a link whose target is gone counts
// as missing.
bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The trace line of a tick ("tick":N is the first member).
std::string TraceLine(const std::vector<std::string>& lines, int tick)
{
    // The comma after the number matters: without it, a search for tick 1 would also match the
    // line of tick 10.
    const std::string prefix = "{\"tick\":" + std::to_string(tick) + ",";
    for (const std::string& l : lines)
        if (l.compare(0, prefix.size(), prefix) == 0)
            return l;
    // A tick that was not traced gives an empty string, in which Has finds no text, so the
    // caller's expectation fails with an empty line in its message.
    return {};
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A captured frame shows the device's clear: the sample scene's camera clears
// the whole screen to its background colour (0.2, 0.4, 0.6), not whatever the
// host's surface held.
void ExpectEngineClearColour(const std::string& png)
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // A failed ASSERT leaves this helper but not the test that called it, which records the
    // failure and carries on.
    ASSERT_TRUE(plat::host::ReadPng(png, &width, &height, &rgba)) << png;
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    // The camera's colour in bytes: 0.2 * 255 = 51, 0.4 * 255 = 102, 0.6 * 255 = 153, with full
    // alpha. The comparison below allows 2 either way for rounding.
    const int expected[4] = {51, 102, 153, 255};
    // The centre and two opposite corners together show that the clear covered the whole picture
    // and not just a part of it.
    for (const auto& [x, y] : {std::pair{width / 2, height / 2}, std::pair{0, 0}, std::pair{width - 1, height - 1}})
    {
        // Pixels are stored row by row, four bytes each. In a picture 640 wide, pixel (3, 2)
        // starts at byte (2 * 640 + 3) * 4 = 5132.
        const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(p[c], expected[c], 2) << png << " pixel " << x << "," << y << " channel " << c;
    }
}

// Gives each test its own bundle and work folder, so nothing that one test writes or removes
// reaches another.
class PlayerProcess : public ::testing::Test
{
protected:
    // A failed ASSERT in here makes gtest skip the test body, so the tests can count on a complete
    // bundle and script.
    void SetUp() override
    {
        bundle = MakeTempDir("bundle");
        ASSERT_EQ(WriteFixtureBundle(bundle, FixtureOptions{}), "");
        work = MakeTempDir("work");
        ASSERT_TRUE(WriteFile(work + "/t.txt", kTouchScript));
    }
    // The name keeps the home, trace and captures of several runs in one test apart; the script is
    // shared. The bundle is read at the time of the call, so a test that assigns another one must
    // do so before calling this.
    std::vector<std::string> HeadlessArgs(const std::string& name)
    {
        // Twelve frames are enough to carry the run past the script's last event at tick 9, and
        // tick 10 can still be checked after it.
        return {"--bundle=" + bundle,
                "--home=" + work + "/home-" + name,
                "--headless",
                "--frames=12",
                "--script=" + work + "/t.txt",
                "--trace=" + work + "/" + name + ".jsonl",
                "--capture=" + work + "/cap-" + name};
    }
    // A test may point the bundle member at another folder, and later HeadlessArgs calls then use
    // that one.
    std::string bundle, work;
};

TEST_F(PlayerProcess, CliTwinOfTheLaunchRun)
{
    PlayerRun run = RunPlayer(HeadlessArgs("a"));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(Has(run.out, "-> applicationDidFinishLaunching()")) << run.out;
    EXPECT_TRUE(Has(run.out, "Initialize engine version: 7.3.0f1 (")) << run.out;
    EXPECT_TRUE(Has(run.out, "-> applicationWillTerminate()")) << run.out;

    std::vector<std::string> trace = ReadLines(work + "/a.jsonl");
    ASSERT_EQ(trace.size(), 12u);
    // Ticks 4 to 7 follow one touch through its life: none yet, phase 0 on the tick it goes down,
    // phase 3 on the tick it lifts, and gone again one tick later.
    EXPECT_TRUE(Has(TraceLine(trace, 4), "\"touchCount\":0,"));
    EXPECT_TRUE(Has(TraceLine(trace, 5), "\"snapshot\":[{\"id\":0,\"phase\":0,\"x\":200.00,\"y\":934.00}]"))
        << TraceLine(trace, 5);
    EXPECT_TRUE(Has(TraceLine(trace, 6), "\"snapshot\":[{\"id\":0,\"phase\":3,\"x\":200.00,\"y\":934.00}]"))
        << TraceLine(trace, 6);
    EXPECT_TRUE(Has(TraceLine(trace, 7), "\"touchCount\":0,"));
    // The script's resign shows as pause state 2 in the line of its own tick, and activate brings
    // it back to 0 one tick later.
    EXPECT_TRUE(Has(TraceLine(trace, 8), "\"pause\":2,")) << TraceLine(trace, 8);
    EXPECT_TRUE(Has(TraceLine(trace, 9), "\"pause\":0,")) << TraceLine(trace, 9);
    const std::string tenth = TraceLine(trace, 10);
    EXPECT_TRUE(Has(tenth, "\"refreshes\":20,")) << tenth;
    EXPECT_TRUE(Has(tenth, "\"presents\":11,")) << tenth;
    EXPECT_TRUE(Has(tenth, "\"frames\":12,")) << tenth;

    const std::vector<std::string> pngs = ListPngs(work + "/cap-a");
    ASSERT_FALSE(pngs.empty());
    ExpectEngineClearColour(pngs.back());
    // The preferences must land under the home folder given on the command line.
    EXPECT_TRUE(FileExists(work + "/home-a/Library/Preferences/org.orvex.sample.plist"));
}

TEST_F(PlayerProcess, TwoHeadlessRunsOfOneScriptTraceTheSame)
{
    // Each run has its own home, so the second cannot start from preferences that the first one
    // saved.
    PlayerRun a = RunPlayer(HeadlessArgs("a"));
    PlayerRun b = RunPlayer(HeadlessArgs("b"));
    ASSERT_EQ(a.exitCode, 0) << a.out << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.out << b.err;
    const std::string ta = ReadFile(work + "/a.jsonl");
    // Two empty traces would compare equal, so the first must be shown to hold something before
    // the comparison means anything.
    EXPECT_FALSE(ta.empty());
    EXPECT_EQ(ta, ReadFile(work + "/b.jsonl"));
    // Just the number of pictures is compared here, not their pixels.
    EXPECT_EQ(ListPngs(work + "/cap-a").size(), ListPngs(work + "/cap-b").size());
}

// The sample packed into the player data archive, stored or LZ4 blocks, with
// its loose data files gone, runs exactly as it does from loose files.
TEST_F(PlayerProcess, RunsFromItsDataArchiveAsFromLooseFiles)
{
    PlayerRun loose = RunPlayer(HeadlessArgs("loose"));
    ASSERT_EQ(loose.exitCode, 0) << loose.out << loose.err;
    // The trace of the loose run is the reference that both packed runs must match byte for byte.
    const std::string looseTrace = ReadFile(work + "/loose.jsonl");
    ASSERT_FALSE(looseTrace.empty());
    const struct
    {
        const char* name;
        int codec;
    } archives[] = {{"stored", 0}, {"lz4", 2}};
    for (const auto& a : archives)
    {
        SCOPED_TRACE(a.name);
        // Replaces the fixture's bundle, which HeadlessArgs picks up below.
        bundle = MakeTempDir(std::string("packed-") + a.name);
        ASSERT_EQ(WriteFixtureBundle(bundle, FixtureOptions{}), "");
        ASSERT_EQ(PackBundleData(bundle, a.codec), "");
        // Shows that packing took the loose file away; if it were still there, the run could read
        // it and prove nothing about the archive.
        ASSERT_FALSE(FileExists(bundle + "/Data/globalgamemanagers"));
        PlayerRun run = RunPlayer(HeadlessArgs(a.name));
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_FALSE(Has(run.out, "Player data archive")) << run.out;
        EXPECT_EQ(ReadFile(work + "/" + a.name + ".jsonl"), looseTrace);
    }
}

// Saves that fail and paths that name the wrong thing are told about with
// the path; nothing is saved over what could not be read.
TEST_F(PlayerProcess, FailedSavesAndWrongPathsAreNamed)
{
    // Starts with a slash because it is appended directly to a home folder.
    const std::string prefs = "/Library/Preferences/org.orvex.sample.plist";
    struct Case
    {
        const char* name;
        // Prepares the case in `home` and the bundle; may change the arguments.
        std::function<void(const std::string& home, std::vector<std::string>& args)> prepare;
        // Most of these faults are reported while the run still ends with 0; a script path that
        // cannot be used ends it with 1.
        int exitCode;
        std::string message; // "HOME" and "BUNDLE" stand for the case's folders
    };
    // The lambdas hold the fixture's members by reference, so a case that unlinks a file acts on
    // the bundle made for it in the loop, not on the one from SetUp.
    const Case cases[] = {
        {"preferences file is a folder",
         [&](const std::string& home, std::vector<std::string>&)
         { ASSERT_EQ(system(("mkdir -p '" + home + prefs + "'").c_str()), 0); },
         0, "preferences HOME" + prefs + " could not be read: HOME" + prefs + " is a folder, not a property list"},
        {"home is a file",
         [](const std::string& home, std::vector<std::string>&) { ASSERT_TRUE(WriteFile(home, "not a folder")); }, 0,
         "preferences could not be saved to HOME" + prefs + ": cannot make the folder HOME/Library/Preferences"},
        {"disk full",
         [&](const std::string& home, std::vector<std::string>&)
         {
             ASSERT_EQ(system(("mkdir -p '" + home + "/Library/Preferences'").c_str()), 0);
             // The save goes through a .tmp file beside the real one. With that name linked to
             // /dev/full, opening it works but writing fails for lack of space, so a full disk is
             // imitated without filling one.
             ASSERT_EQ(symlink("/dev/full", (home + prefs + ".tmp").c_str()), 0);
         },
         0, "preferences could not be saved to HOME" + prefs + ": cannot write HOME" + prefs + ".tmp: No space"},
        {"script is a folder",
         [&](const std::string&, std::vector<std::string>& args) { args.push_back("--script=" + work); }, 1,
         work + " is a folder, not an input script"},
        {"first scene missing",
         [&](const std::string&, std::vector<std::string>&)
         { ASSERT_EQ(unlink((bundle + "/Data/level0").c_str()), 0); },
         0, "The first scene's file was not found at BUNDLE/Data/level0"},
        {"Info.plist missing",
         [&](const std::string&, std::vector<std::string>&) { ASSERT_EQ(unlink((bundle + "/Info.plist").c_str()), 0); },
         0, "Info.plist was not found at BUNDLE/Info.plist"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The pointer difference is the case's index, 0 for the first, which gives folder names
        // without the spaces found in the case names.
        bundle = MakeTempDir(std::string("bundle-") + std::to_string(&c - cases));
        ASSERT_EQ(WriteFixtureBundle(bundle, FixtureOptions{}), "");
        // This path is only put together, not created, so a case can place a file or a folder
        // there itself.
        const std::string home = work + "/home-case-" + std::to_string(&c - cases);
        std::vector<std::string> args = {"--bundle=" + bundle, "--home=" + home, "--headless", "--frames=3"};
        // Runs once the bundle is complete and the arguments are built, since a case may remove a
        // file from the one or add to the other.
        c.prepare(home, args);
        std::string message = c.message;
        // Each search goes on behind the text just inserted. Starting again from the front would
        // never end if a folder's own path contained the token.
        for (const auto& [token, value] : {std::pair<std::string, std::string>{"HOME", home}, {"BUNDLE", bundle}})
            for (size_t at = message.find(token); at != std::string::npos; at = message.find(token, at + value.size()))
                message.replace(at, token.size(), value);
        PlayerRun run = RunPlayer(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
        // The two streams are joined because the table does not say which of them carries a
        // message.
        EXPECT_TRUE(Has(run.out + run.err, message)) << message << "\n" << run.out << run.err;
    }
}

TEST_F(PlayerProcess, HelpListsTheHostOptionsAndBadOptionsFail)
{
    PlayerRun help = RunPlayer({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option : {"--bundle=", "--home=", "--headless", "--window",
                               "--frames=", "--script=", "--capture=", "--trace=", "--help"})
        EXPECT_TRUE(Has(help.out, option)) << option;
    // A frame count that is not a number must be refused with exit code 1.
    PlayerRun bad = RunPlayer({"--frames=lots"});
    EXPECT_EQ(bad.exitCode, 1);
}

struct FailureCase
{
    // Also becomes part of the gtest test name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    BundleFault fault;
};

// gtest finds this by argument type and prints the case's name in its messages; without it, the
// raw bytes of the struct would appear.
void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class StartupFailure : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(StartupFailure, PrintsTheFixedMessageAndExitsWithOne)
{
    const std::string bundle = MakeTempDir("bundle");
    FixtureOptions options;
    // The one fault is built into an otherwise ordinary bundle, so the failure can be put down to
    // it.
    options.fault = GetParam().fault;
    ASSERT_EQ(WriteFixtureBundle(bundle, options), "");
    PlayerRun run =
        RunPlayer({"--bundle=" + bundle, "--home=" + MakeTempDir("home"), "--headless", "--frames=3"}, kFailedStartEnv);
    EXPECT_EQ(run.exitCode, 1);
    // The text is matched exactly, including the leading spaces and the line end.
    EXPECT_TRUE(Has(run.out, "   engine intialization failed\n")) << run.out;
    // The start must stop early: neither the version line nor the activation callback may have
    // been printed.
    EXPECT_FALSE(Has(run.out, "Initialize engine version")) << run.out;
    EXPECT_FALSE(Has(run.out, "-> applicationDidBecomeActive()")) << run.out;
}

const FailureCase kFailures[] = {
    {"noGlobalGameManagers", kBundleFaultMissingGlobalGameManagers},
    {"incompatibleFileVersion", kBundleFaultHeaderVersion18},
    {"incompatibleBuildTarget", kBundleFaultBuildTarget8},
};

INSTANTIATE_TEST_SUITE_P(e2e, StartupFailure, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(PlayerProcess, NoRenderingApiEndsTheStartWithTheDeviceMessage)
{
    // The bundle is intact here and only the rendering API is taken away, so the message differs
    // from that of a broken bundle while the exit code is the same.
    PlayerRun run = RunPlayer(
        {"--bundle=" + bundle, "--home=" + work + "/home", "--headless", "--gl=none", "--frames=3"}, kFailedStartEnv);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(Has(run.out, "   gfx device intialization failed\n")) << run.out;
}

// A headless run never uses the window system's library nor the transfer
// library (no web request here): neither is mapped, by linking or by opening
// at run time. The loader's own record lists every object it maps.
TEST_F(PlayerProcess, HeadlessRunMapsNeitherTheWindowNorTheTransferLibrary)
{
    // LD_DEBUG=files makes the glibc loader write what it maps to standard error, which is why the
    // checks look in run.err.
    PlayerRun run =
        RunPlayer({"--bundle=" + bundle, "--home=" + work + "/home", "--headless", "--frames=2"}, {"LD_DEBUG=files"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    // Without this, a loader that wrote no record would let the two checks below pass, as a name
    // missing from an empty log proves nothing.
    ASSERT_TRUE(Has(run.err, "file=libc.so.6")) << "the loader's record is missing:\n" << run.err;
    EXPECT_FALSE(Has(run.err, "file=libSDL2")) << run.err;
    EXPECT_FALSE(Has(run.err, "file=libcurl")) << run.err;
}

// ---- windowed

bool HasSdl()
{
#ifdef ORVEX_WITH_SDL
    // Decided when the tests are built, so it tells whether SDL was compiled in, not whether a
    // display is there.
    return true;
#else
    return false;
#endif
}

TEST_F(PlayerProcess, WindowedOnSdlOffscreenDriver)
{
    if (!HasSdl())
        GTEST_SKIP() << "built without SDL2";
    // The offscreen driver needs no display, so the window code can run on a machine without one.
    PlayerRun run =
        RunPlayer({"--bundle=" + bundle, "--home=" + work + "/home", "--window", "--device=iPhone3,1", "--frames=12",
                   "--script=" + work + "/t.txt", "--trace=" + work + "/w.jsonl", "--capture=" + work + "/cap"},
                  {"SDL_VIDEODRIVER=offscreen"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    std::vector<std::string> pngs = ListPngs(work + "/cap");
    ASSERT_FALSE(pngs.empty());
    struct stat st;
    ASSERT_EQ(stat(pngs.front().c_str(), &st), 0);
    EXPECT_GT(st.st_size, 0);
    ExpectEngineClearColour(pngs.back());
    // The whole trace is searched for the start of a touch, with neither tick nor position fixed,
    // unlike the headless test.
    EXPECT_TRUE(Has(ReadFile(work + "/w.jsonl"), "\"snapshot\":[{\"id\":0,\"phase\":0,"))
        << ReadFile(work + "/w.jsonl");
}

// Runs a program and waits for it; the exit code, or -1.
int RunAndWait(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    pid_t pid = fork();
    if (pid == 0)
    {
        // putenv keeps the pointer instead of copying the text. That works because the strings in
        // env outlive the call to execvp.
        for (const std::string& e : env)
            putenv(const_cast<char*>(e.c_str()));
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0)
        {
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        // The pointers refer to the strings in args, which stay untouched until execvp; the null
        // entry at the end is how the new program finds the end of its arguments.
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only if execvp failed. _exit leaves without running the test program's exit
        // handlers or flushing its copied output buffers a second time; 127 is the shell's code
        // for a command not found.
        _exit(127);
    }
    int status = 0;
    // A failed fork, a failed wait and a program killed by a signal all give -1, so 0 means a
    // normal, successful end.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Starts a program; its output goes to `output` (or nowhere).
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::string& output = "/dev/null")
{
    // The parent does not wait, so the caller has to end the process and collect it with waitpid.
    // A program that could not be started still gives a valid pid here and shows up later as exit
    // code 127.
    pid_t pid = fork();
    if (pid == 0)
    {
        for (const std::string& e : env)
            putenv(const_cast<char*>(e.c_str()));
        int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0)
        {
            dup2(out, 1);
            dup2(out, 2);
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

TEST_F(PlayerProcess, WindowedUnderXvfbTakesAClick)
{
    if (!HasSdl() || access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/xdotool", X_OK) != 0)
        GTEST_SKIP() << "needs SDL2, Xvfb and xdotool";
    // A display number nobody uses.
    int display = 0;
    // Starting from the process id makes test processes running side by side likely to try
    // different numbers: id 1234 starts at 100 + 34 = 134. A number counts as free when it has
    // neither a socket nor a lock file, and display stays 0 if none up to 999 is.
    for (int n = 100 + getpid() % 400; n < 1000; ++n)
        if (access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) != 0 &&
            access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) != 0)
        {
            display = n;
            break;
        }
    ASSERT_NE(display, 0);
    const std::string name = ":" + std::to_string(display);
    pid_t xvfb = Spawn({"Xvfb", name, "-screen", "0", "800x600x24", "-nolisten", "tcp"}, {});
    ASSERT_GT(xvfb, 0);
    // The server is up once its socket exists.
    for (int i = 0; i < 200 && access(("/tmp/.X11-unix/X" + std::to_string(display)).c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Shared by the player and the xdotool calls, so both talk to the same private display.
    const std::vector<std::string> env = {"DISPLAY=" + name,
                                          "LSAN_OPTIONS=suppressions=" + std::string(ORVEX_SOURCE_DIR) +
                                              "/tests/e2e/third-party-leaks.supp"};

    const std::string trace = work + "/x.jsonl";
    pid_t player =
        Spawn({ORVEX_PLAYER_PATH, "--bundle=" + bundle, "--home=" + work + "/home", "--window", "--device=iPhone3,1",
               "--frames=3600", "--trace=" + trace, "--capture=" + work + "/xcap", "--capture-every=30"},
              env, work + "/x.log");
    ASSERT_GT(player, 0);
    // Wait for the window, then click on it until a touch reaches the engine.
    bool touched = false;
    if (RunAndWait({"xdotool", "search", "--sync", "--onlyvisible", "--name", "Orvex"}, env) == 0)
        for (int attempt = 0; attempt < 100 && !touched; ++attempt)
        {
            // %1 is the first window the search found, and 60 80 is a point inside it. The button
            // is held for 0.1 s so that press and release do not fall together.
            RunAndWait({"xdotool", "search", "--onlyvisible", "--name", "Orvex", "mousemove", "--window", "%1", "60",
                        "80", "mousedown", "1", "sleep", "0.1", "mouseup", "1"},
                       env);
            // The trace is read while the player is still running, and an attempt that leaves no
            // touch in it is simply repeated, up to 100 times.
            touched = Has(ReadFile(trace), "\"snapshot\":[{\"id\":0,");
        }
    // The window runs on the real clock, which a loaded machine (or a
    // sanitizer build) slows in ticks: the frame bound is only a backstop, and
    // the run ends as a user's would, by closing, once the click has landed.
    for (int i = 0; i < 400 && touched && ListPngs(work + "/xcap").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The player is stopped and collected before the X server, which it needs until it has closed
    // its window.
    kill(player, SIGTERM);
    int status = 0;
    waitpid(player, &status, 0);
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    // Checked after both processes have been collected, so a click that never landed does not
    // leave them running.
    EXPECT_TRUE(touched);
    // Being killed by the signal would fail here: the player has to take SIGTERM as a request to
    // close and return 0 by itself.
    ASSERT_TRUE(WIFEXITED(status)) << ReadFile(work + "/x.log");
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(work + "/x.log");
    const std::vector<std::string> xpngs = ListPngs(work + "/xcap");
    ASSERT_FALSE(xpngs.empty());
    ExpectEngineClearColour(xpngs.back());
}
} // namespace
