/*
 * Checks the host layer without a window, from option and script parsing through key tables,
 * picture fitting and PNG files to whole headless runs. The parsers are tested with tables of
 * rows, and refused scripts are compared by the start of their message. The whole runs go through
 * RunScripted, which points g_Game at a Game on its stack, lets UIApplicationMain launch
 * GameDelegate, and returns the host's counts and output files in a RunResult. The application,
 * main run loop, main queue, board and key sink are shared by the process, so the tests that use
 * them reset them around their work.
 */
#include "platform/core/FrameDrawing.h"
#include "platform/core/ScriptBoard.h"
#include "platform/darwin/Clock.h"
#include "platform/darwin/Dispatch.h"
#include "platform/eagl/Context.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/frameworks/FrameworkRegistry.h"
#include "platform/gamekit/GameCenterViewController.h"
#include "platform/host/FrameCapture.h"
#include "platform/host/FrameTimes.h"
#include "platform/host/HeadlessHost.h"
#include "platform/host/HostOptions.h"
#include "platform/host/InputScript.h"
#include "platform/host/KeyInput.h"
#include "platform/host/ScriptDelivery.h"
#include "platform/host/WindowFit.h"
#include "platform/mtl/CommandQueue.h"
#include "platform/mtl/Device.h"
#include "platform/mtl/Drawable.h"
#include "platform/quartzcore/DisplayLink.h"
#include "platform/quartzcore/Layer.h"
#include "platform/sensors/Controller.h"
#include "platform/sensors/MotionManager.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sstream>

#include <GLES3/gl3.h>
#include <cstdlib>

using namespace plat;
using namespace plat::host;

TEST(HostOptions, StripsHostOptionsAndPassesTheRestInOrder)
{
    struct Case
    {
        // Holds a whole argv, with the program's name first; that name is not expected back in
        // rest.
        std::vector<const char*> args;
        ParseResult result;
        std::vector<std::string> rest;
        // Looks at the filled config; null in the rows where the result alone, or with the rest,
        // is what matters.
        std::function<void(const HostConfig&)> check;
    };
    // In the help row the bad --frames after --help does not turn the result into an error, and
    // the -x before it is still passed on. The error rows mark the limits: 0 is refused for
    // --window, --capture-every and --draw-every, -1 for --frames, and -1 and 100001 for
    // --icloud-latency. The twenty-digit frame count does not fit 64 bits and must be refused
    // rather than wrapped.
    const Case cases[] = {
        {{"p", "--bundle=/b", "-batchmode", "--home=/h", "--frames=12", "-force-gfx-st", "--headless"},
         ParseResult::Ok,
         {"-batchmode", "-force-gfx-st"},
         [](const HostConfig& c)
         {
             EXPECT_EQ(c.bundle, "/b");
             EXPECT_EQ(c.home, "/h");
             EXPECT_EQ(c.frames, 12);
             EXPECT_EQ(c.kind, HostKind::Headless);
         }},
        {{"p", "--window=2", "--gl=none", "--device=iPad2,1", "--capture=/c", "--capture-every=3", "--trace=t",
          "--frame-times=f", "--script=s", "--end=none", "--frameworks=+Metal,-GameKit", "--unknown=1",
          "--draw-every=8"},
         ParseResult::Ok,
         {"--unknown=1"},
         [](const HostConfig& c)
         {
             EXPECT_EQ(c.kind, HostKind::Windowed);
             EXPECT_EQ(c.windowScale, 2);
             EXPECT_EQ(c.gl, GlMode::None);
             EXPECT_EQ(c.device.model, "iPad2,1");
             EXPECT_EQ(c.captureDir, "/c");
             EXPECT_EQ(c.captureEvery, 3);
             EXPECT_EQ(c.drawEvery, 8);
             EXPECT_EQ(c.trace, "t");
             EXPECT_EQ(c.frameTimes, "f");
             EXPECT_EQ(c.script, "s");
             EXPECT_FALSE(c.terminateAtEnd);
             // The option edits the default list instead of replacing it: GameKit and
             // GameController lose GameKit, then Metal goes on the end.
             EXPECT_EQ(c.frameworks, (std::vector<std::string>{"GameController", "Metal"}));
         }},
        {{"p", "--", "--frames=3", "x"},
         ParseResult::Ok,
         {"--frames=3", "x"},
         [](const HostConfig& c)
         {
             // The --frames=3 after the bare "--" belongs to the application, so the host keeps
             // its defaults.
             EXPECT_EQ(c.frames, -1);
             EXPECT_EQ(c.drawEvery, 1);
         }},
        {{"p", "-x", "--help", "--frames=bad"}, ParseResult::Help, {"-x"}, nullptr},
        {{"p", "--frames=bad"}, ParseResult::Error, {}, nullptr},
        {{"p", "--frames=-1"}, ParseResult::Error, {}, nullptr},
        {{"p", "--frames=99999999999999999999"}, ParseResult::Error, {}, nullptr},
        {{"p", "--capture-every=0"}, ParseResult::Error, {}, nullptr},
        {{"p", "--draw-every=0"}, ParseResult::Error, {}, nullptr},
        {{"p", "--draw-every=x"}, ParseResult::Error, {}, nullptr},
        {{"p", "--bundle="}, ParseResult::Error, {}, nullptr},
        {{"p", "--device=Nokia"}, ParseResult::Error, {}, nullptr},
        {{"p", "--gl=vulkan"}, ParseResult::Error, {}, nullptr},
        {{"p", "--window=0"}, ParseResult::Error, {}, nullptr},
        {{"p", "--frameworks=+Glide"}, ParseResult::Error, {}, nullptr},
        {{"p", "--gamecenter=/g.json", "--icloud=/kvs.plist", "--icloud-latency=4", "--frameworks=+Metal"},
         ParseResult::Ok,
         {},
         [](const HostConfig& c)
         {
             EXPECT_EQ(c.gameCenter, "/g.json");
             EXPECT_EQ(c.icloud, "/kvs.plist");
             EXPECT_EQ(c.icloudLatency, 4);
             EXPECT_EQ(c.frameworks, (std::vector<std::string>{"GameKit", "GameController", "Metal"}));
         }},
        {{"p", "--icloud-latency=-1"}, ParseResult::Error, {}, nullptr},
        {{"p", "--icloud-latency=100001"}, ParseResult::Error, {}, nullptr},
        {{"p", "--gamecenter="}, ParseResult::Error, {}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "");
        // A fresh config for each row, so a value set by one row cannot satisfy the check of the
        // next.
        HostConfig cfg;
        std::vector<std::string> rest;
        std::string error;
        EXPECT_EQ(ParseHostOptions(int(c.args.size()), c.args.data(), &cfg, &rest, &error), c.result);
        // The error text and the Error result go together both ways: Ok and Help must leave the
        // text empty.
        EXPECT_EQ(c.result == ParseResult::Error, !error.empty());
        // What rest holds after an error is left open; callers should not count on it.
        if (c.result != ParseResult::Error)
        {
            EXPECT_EQ(rest, c.rest);
        }
        if (c.check)
            c.check(cfg);
    }
    EXPECT_NE(HelpText().find("--script=FILE"), std::string::npos);
    EXPECT_NE(HelpText().find("--draw-every=N"), std::string::npos);
}

TEST(InputScript, ParsesEventsAndRejectsMalformedLines)
{
    InputScript s;
    std::string error;
    // The line for tick 6 stands before those for tick 5: lines may come in any order of ticks,
    // while lines of the same tick keep the order they were written in, here down before move.
    ASSERT_TRUE(s.parse("# comment\n"
                        "6  touch up   0 104 206\n"
                        "5  touch down 0 100 200   # finger, x, y\n"
                        "5  touch move 0 104.5 206\n"
                        "\n"
                        "8 resign\n"
                        "10 rotate 3\n"
                        "10 screen connect 1920x1080\n"
                        "11 key type \"a \\\"b\\\"\"\n",
                        &error))
        << error;
    auto at5 = s.eventsAt(5);
    ASSERT_EQ(at5.size(), 2u);
    EXPECT_EQ(at5[0].kind, ScriptEvent::Kind::TouchDown);
    EXPECT_EQ(at5[1].x, 104.5);
    EXPECT_EQ(s.eventsAt(6)[0].kind, ScriptEvent::Kind::TouchUp);
    // The size "1920x1080" is split, and its width travels in x, the field a touch uses for its
    // point.
    EXPECT_EQ(s.eventsAt(10)[1].x, 1920);
    // Quotes keep the blank inside one argument, and a backslash lets a quote stand within it.
    EXPECT_EQ(s.eventsAt(11)[0].text, "a \"b\"");
    EXPECT_TRUE(s.eventsAt(7).empty());

    const std::pair<const char*, const char*> bad[] = {
        {"x resign", "line 1: bad tick"},
        {"-1 resign", "line 1: bad tick"},
        {"1", "line 1: missing event"},
        {"1 resign\n2 explode", "line 2: unknown event"},
        {"1 resign now", "line 1: \"resign\" takes no arguments"},
        {"1 touch down 0 1", "line 1: touch needs"},
        {"1 touch press 0 1 2", "line 1: unknown touch phase"},
        {"1 touch down 99 1 2", "line 1: bad finger"},
        {"1 touch down 0 nan 2", "line 1: bad point"},
        {"1 touch down 0 1e300 2", "line 1: bad point"},
        {"1 rotate 9", "line 1: rotate needs"},
        {"1 screen connect 0x5", "line 1: screen connect needs"},
        {"1 key type \"open", "line 1: unterminated quote"},
        {"99999999999999999999 resign", "line 1: bad tick"},
        {"wait \"window 6\"", "line 1: wait needs a name and a value"},
        {"wait \"\" open", "line 1: wait needs a name and a value"},
        {"+x resign", "line 1: bad tick"},
        {"+-2 resign", "line 1: bad tick"},
        {"+1", "line 1: missing event"},
        {"1 capture ../shot", "line 1: capture needs a picture name"},
        {"1 capture", "line 1: capture needs a picture name"},
    };
    for (const auto& [text, want] : bad)
    {
        // A new parser for each row, so nothing from an earlier script can affect this one.
        InputScript t;
        std::string why;
        EXPECT_FALSE(t.parse(text, &why)) << text;
        // Finding the text at position 0 means the message starts with it; what follows, such as
        // the offending word, is free to change.
        EXPECT_EQ(why.rfind(want, 0), 0u) << text << " gave " << why;
    }
}

// The chain of waits and "+N" lines, driven tick by tick against the board
// as the host does; the ticks are worked out in the comments.
TEST(InputScript, WaitsHoldTheChainUntilTheBoardShowsTheirValue)
{
    // The board belongs to the process: a "window 6" left by another test would change the pending
    // text expected at tick 3, or meet the wait early.
    plat::ResetBoard();
    InputScript s;
    std::string error;
    ASSERT_TRUE(s.parse("2 touch down 0 1 1\n"     // apart from the chain
                        "+1 key press a\n"         // tick 1 (down) and 2 (up)
                        "wait \"window 6\" open\n" // looked at from tick 3 on
                        "+2 touch down 0 5 5\n"    // two ticks after the wait is met
                        "+0 capture shot\n"        // the same tick
                        "wait step 1\n"            // looked at once tick 7 is through
                        "+1 touch up 0 5 5\n",
                        &error))
        << error;
    // Advancing comes first, because only then are the waits looked at and the "+N" lines given
    // their ticks; eventsAt reads what has been placed. Ticks must be passed in rising order.
    auto advance = [&](int64_t tick)
    {
        s.advance(tick);
        return s.eventsAt(tick);
    };
    ASSERT_EQ(advance(1).size(), 1u);
    // The chain counts from tick 0, so "+1" at its head is tick 1.
    EXPECT_EQ(s.eventsAt(1)[0].kind, ScriptEvent::Kind::KeyStateDown);
    ASSERT_EQ(advance(2).size(), 2u); // the plain tick's touch, then the key's up (line order)
    EXPECT_EQ(s.eventsAt(2)[0].kind, ScriptEvent::Kind::TouchDown);
    EXPECT_EQ(s.eventsAt(2)[1].kind, ScriptEvent::Kind::KeyStateUp);
    EXPECT_TRUE(advance(3).empty());
    // The pending text tells a value nobody has posted from one that is posted but different, as
    // the check after tick 4 shows.
    EXPECT_EQ(s.pendingWait(), "line 3 waits for window 6 = open (it is not posted)");
    plat::SetBoardValue("window 6", "closed");
    EXPECT_TRUE(advance(4).empty());
    EXPECT_EQ(s.pendingWait(), "line 3 waits for window 6 = open (it is closed)");
    plat::SetBoardValue("window 6", "open");
    EXPECT_TRUE(advance(5).empty());  // met at 5: the touch and the capture at 7
    plat::SetBoardValue("step", "1"); // too early: the chain's events are not through
    EXPECT_TRUE(advance(6).empty());
    // The wait was met at 5, so "+2" lands on 7, and "+0" puts the capture in the same tick,
    // behind the touch because its line comes later.
    const auto at7 = advance(7);
    ASSERT_EQ(at7.size(), 2u);
    EXPECT_EQ(at7[0].kind, ScriptEvent::Kind::TouchDown);
    EXPECT_EQ(at7[1].kind, ScriptEvent::Kind::Capture);
    EXPECT_EQ(at7[1].text, "shot");
    EXPECT_TRUE(advance(8).empty()); // met at 8: the touch up at 9
    // With the last wait met nothing is pending, although the touch up has still to be delivered.
    EXPECT_EQ(s.pendingWait(), "");
    ASSERT_EQ(advance(9).size(), 1u);
    EXPECT_EQ(s.eventsAt(9)[0].kind, ScriptEvent::Kind::TouchUp);
    plat::ResetBoard();
}

TEST(FrameCapture, PngRoundTripsUprightAndRefusesBadSizes)
{
    TempDir dir;
    // 2x2, bottom row first: red, green / blue, white; the alpha the frame
    // carries (here 0 and 128) is not what the screen shows, so it reads back opaque.
    std::vector<uint8_t> px = {255, 0, 0, 0, 0, 255, 0, 128, 0, 0, 255, 255, 255, 255, 255, 0};
    // The rows are given bottom first and the file has to be upright, so the two rows change
    // places on the way.
    ASSERT_TRUE(WritePng(dir.path + "/f.png", 2, 2, px, true));
    int w = 0, h = 0;
    std::vector<uint8_t> back;
    ASSERT_TRUE(ReadPng(dir.path + "/f.png", &w, &h, &back));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    // Blue and white, the second row given, now lead, and the fourth byte of each pixel is 255
    // whatever went in.
    std::vector<uint8_t> upright = {0, 0, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255};
    EXPECT_EQ(back, upright);
    // A 3 x 2 picture needs 24 bytes and px has 16; writing it would read past the end.
    EXPECT_FALSE(WritePng(dir.path + "/g.png", 3, 2, px, true)) << "size does not match the pixels";
    EXPECT_FALSE(WritePng(dir.path + "/g.png", 0, 0, {}, true));
    // The file exists, so the refusal has to come from its contents and not from a failed open.
    dir.write("junk.png", "not a png");
    EXPECT_FALSE(ReadPng(dir.path + "/junk.png", &w, &h, &back));
}

namespace
{
// A small application: a window whose view has a GL layer, a display link at
// interval 2 that clears to a colour and presents, and a record of touches.
struct Game
{
    std::unique_ptr<eagl::Context> context;
    std::shared_ptr<ca::DisplayLink> link;
    std::shared_ptr<ui::Window> window;
    // GL names made at launch and deleted in applicationWillTerminate, both with the context
    // current.
    uint32_t rb = 0, fbo = 0;
    int frames = 0; // display-link callbacks (the game's updates)
    int draws = 0;  // of them, those that cleared and presented
};
// The delegate is created from its registered name and cannot be handed a Game, so it finds the
// one of the current run here. RunScripted sets it before the launch and clears it after the run.
Game* g_Game = nullptr;

class GameView : public ui::View
{
public:
    using View::View;
    // This name decides the class of the view's layer; the cast to EAGLLayer at launch relies on
    // it.
    std::string layerClassDefault() const override { return "CAEAGLLayer"; }
};

class GameDelegate : public ui::ApplicationDelegate
{
public:
    bool applicationDidFinishLaunching(ui::Application&) override
    {
        Game& g = *g_Game;
        auto vc = std::make_shared<ui::ViewController>();
        auto view = std::make_shared<GameView>(ui::Screen::Main()->bounds());
        // Gives one pixel for each point, so a captured frame is 320 x 480 although the device's
        // screen has a scale of 2. It has to be set before the renderbuffer takes its size from
        // the layer.
        view->setContentScaleFactor(1);
        vc->setView(view);
        g.window = std::make_shared<ui::Window>(ui::Screen::Main()->bounds());
        g.window->setRootViewController(vc);
        g.window->makeKeyAndVisible();
        g.context = eagl::Context::Create(3);
        // The GL calls below need a current context; without one the launch is reported as failed.
        if (!g.context || !eagl::Context::SetCurrent(g.context.get()))
            return false;
        glGenRenderbuffers(1, &g.rb);
        glBindRenderbuffer(GL_RENDERBUFFER, g.rb);
        // The storage comes from the view's layer and goes to the renderbuffer bound at that
        // moment, so the bind above must come first.
        g.context->renderbufferStorageFromDrawable(GL_RENDERBUFFER, static_cast<ca::EAGLLayer*>(&view->layer()));
        glGenFramebuffers(1, &g.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, g.rb);
        g.link = ca::DisplayLink::Create(
            [](ca::DisplayLink&)
            {
                Game& game = *g_Game;
                // Counted before the question whether to draw, so a skipped frame still counts as
                // an update: ten ticks with --draw-every=3 give 10 here but fewer draws.
                ++game.frames;
                if (!HostWantsFrameDrawn())
                    return;
                ++game.draws;
                // Green follows the frame's number: odd frames are 255 and even ones 0. The tests
                // read it back from a picture to tell which frame was captured.
                glClearColor(0, float(game.frames % 2), 1, 1);
                glClear(GL_COLOR_BUFFER_BIT);
                game.context->presentRenderbuffer(GL_RENDERBUFFER);
            });
        // The link fires on every second refresh, which is why an active tick shows 2 refreshes in
        // the trace.
        g.link->setFrameInterval(2);
        g.link->addToRunLoop(ns::kRunLoopCommonModes);
        return true;
    }
    // A paused link leaves the host nothing to wait for, so the inactive ticks pass with a single
    // refresh and no present.
    void applicationWillResignActive(ui::Application&) override { g_Game->link->setPaused(true); }
    void applicationDidBecomeActive(ui::Application&) override
    {
        // A launch that fails for want of a context returns before the link is made.
        if (g_Game->link)
            g_Game->link->setPaused(false);
    }
    void applicationWillTerminate(ui::Application&) override
    {
        // The link is stopped before the buffers go, as its callback draws into them. The context
        // is let go last, because the deletes need it current; RunScripted destroys it later.
        g_Game->link->invalidate();
        glDeleteFramebuffers(1, &g_Game->fbo);
        glDeleteRenderbuffers(1, &g_Game->rb);
        eagl::Context::SetCurrent(nullptr);
    }
};

// Registered once while the program starts, since several tests launch the same class. The tests
// that run it check this value, so a refused name shows up there and not as a puzzling launch
// failure.
const bool g_Registered = ui::RegisterDelegateClass<GameDelegate>("TestGameController");

struct RunResult
{
    // Stays -1 when the host cannot be prepared, so a check for 0 catches that as well.
    int exitCode = -1;
    int64_t presents = 0, refreshes = 0, captures = 0;
    int frames = 0, draws = 0;
    // The contents of the run's trace and frame-time files, not their paths.
    std::string trace, frameTimes;
};

// Runs the small application for ten ticks under the given script and returns what it left behind.
// The tag names the trace, the times and the capture directory, so two runs can share one
// directory without overwriting each other. The default script touches in ticks 3 and 4 and is
// inactive from 5 to 7.
RunResult
RunScripted(const TempDir& dir, const std::string& tag,
            const std::string& script = "3 touch down 0 100 200\n4 touch up 0 100 200\n5 resign\n7 activate\n",
            int drawEvery = 1, int captureEvery = 4)
{
    // Mesa reads these when it sets up, so they must be in place before the first context:
    // software rendering, and EGL without a display.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    setenv("EGL_PLATFORM", "surfaceless", 1);
    // An application, timers or queued work left by an earlier test would run inside this one and
    // change its counts, so all three are cleared before the host exists.
    ui::Application::Shared().reset();
    ns::RunLoop::Main().reset();
    darwin::ResetMainQueue();
    dir.write("script.txt", script);
    HostConfig cfg;
    cfg.home = dir.path;
    cfg.bundle = dir.path;
    DeviceProfile::Named("iPhone3,1", &cfg.device); // 320x480 @2 -> small frames
    cfg.frames = 10;
    cfg.script = dir.path + "/script.txt";
    cfg.trace = dir.path + "/" + tag + ".jsonl";
    cfg.frameTimes = dir.path + "/" + tag + ".times";
    cfg.captureDir = dir.path + "/" + tag;
    cfg.captureEvery = captureEvery;
    cfg.drawEvery = drawEvery;
    // Declared outside the host's block because the application reaches it through g_Game until
    // the run is over.
    Game game;
    g_Game = &game;
    RunResult r;
    {
        // The block ends the host's life before its trace and times are read back below; its
        // counters have to be copied out before that.
        HeadlessHost host(cfg);
        std::string error;
        if (!host.prepare(&error))
            return r;
        // UIApplicationMain launches the delegate and then calls this runner for its loop. The
        // runner refers to the local host, so it is taken away again before the host is destroyed.
        ui::SetApplicationRunner([&] { return host.run(); });
        r.exitCode = ui::UIApplicationMain(0, nullptr, nullptr, "TestGameController");
        ui::SetApplicationRunner(nullptr);
        r.presents = host.presents();
        r.refreshes = host.clock()->Refreshes();
        r.captures = host.captures();
    }
    r.frames = game.frames;
    r.draws = game.draws;
    r.trace = dir.read(tag + ".jsonl");
    r.frameTimes = dir.read(tag + ".times");
    g_Game = nullptr;
    // The link goes first, as its callback uses the context; the context goes after the window
    // whose layer gave it storage.
    game.link.reset();
    game.window.reset();
    game.context.reset();
    ui::Application::Shared().reset();
    return r;
}
} // namespace

TEST(InputScript, KeyLinesNameKeysByTheEnginesNamesOrCodes)
{
    InputScript s;
    std::string error;
    ASSERT_TRUE(s.parse("3 key down escape\n"
                        "4 key up \"left shift\"\n"
                        "5 key press a\n"
                        "7 key press 27   # escape by its code\n"
                        "9 key press 1    # the key marked 1 (code 49), not code 1\n"
                        "10 key down \"mouse 1\"\n"
                        "11 key press f12\n",
                        &error))
        << error;
    using K = ScriptEvent::Kind;
    struct Want
    {
        int64_t tick;
        K kind;
        // The key's code, which the parser stores in the event's finger field.
        int code;
    };
    // A press goes down in its tick and up in the next.
    const Want want[] = {{3, K::KeyStateDown, 27},   {4, K::KeyStateUp, 304},  {5, K::KeyStateDown, 97},
                         {6, K::KeyStateUp, 97},     {7, K::KeyStateDown, 27}, {8, K::KeyStateUp, 27},
                         {9, K::KeyStateDown, 49},   {10, K::KeyStateUp, 49},  {10, K::KeyStateDown, 324},
                         {11, K::KeyStateDown, 293}, {12, K::KeyStateUp, 293}};
    // Stops here on a wrong count, because the loop indexes the events by the length of the table.
    // The order is checked too: in tick 10 the release of the press from tick 9 comes before
    // "mouse 1", whose line is later. That key is 323 + 1 = 324, and f12 is 282 + 11 = 293.
    ASSERT_EQ(s.events().size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i)
    {
        EXPECT_EQ(s.events()[i].tick, want[i].tick) << i;
        EXPECT_EQ(s.events()[i].kind, want[i].kind) << i;
        EXPECT_EQ(s.events()[i].finger, want[i].code) << i;
    }

    // The long tick is the last one a script may name. A press there is refused because its
    // release would need the tick after it.
    const std::pair<const char*, const char*> bad[] = {
        {"1 key down", "line 1: key down needs one key name or code"},
        {"1 key up a b", "line 1: key up needs one key name or code"},
        {"1 key press nokey", "line 1: unknown key \"nokey\""},
        {"1 key press A", "line 1: unknown key \"A\""}, // names are lower case
        {"1 key press 37", "line 1: unknown key"},      // codes without a key
        {"1 key press 298", "line 1: unknown key"},
        {"1 key press 670", "line 1: unknown key"},
        {"1 key press -27", "line 1: unknown key"},
        {"1099511627776 key press a", "line 1: key press needs a tick before the last"},
        {"1 key hold a", "line 1: key needs type"},
    };
    for (const auto& [text, why] : bad)
    {
        InputScript t;
        std::string got;
        EXPECT_FALSE(t.parse(text, &got)) << text;
        EXPECT_EQ(got.rfind(why, 0), 0u) << text << " gave " << got;
    }
}

TEST(KeyInput, NamesAndCodesFollowTheEnginesTable)
{
    // The rows sit at the ends of the table's ranges, where a shifted start or a wrong length
    // would show. Each numbered joystick has 20 codes from 350 on, so joystick 16 button 19 is 350
    // + 15 * 20 + 19 = 669, the last key.
    const std::pair<int, const char*> named[] = {
        {8, "backspace"},
        {13, "return"},
        {27, "escape"},
        {32, "space"},
        {49, "1"},
        {91, "["},
        {97, "a"},
        {122, "z"},
        {127, "delete"},
        {160, "world 0"},
        {256, "[0]"},
        {271, "enter"},
        {273, "up"},
        {281, "page down"},
        {282, "f1"},
        {296, "f15"},
        {304, "left shift"},
        {322, "undo"},
        {323, "mouse 0"},
        {329, "mouse 6"},
        {330, "joystick button 0"},
        {350, "joystick 1 button 0"},
        {669, "joystick 16 button 19"},
    };
    for (const auto& [code, name] : named)
    {
        EXPECT_EQ(host::KeyNameOf(code), name) << code;
        // Each row is checked in both directions, so a name that is printed can also be written in
        // a script.
        EXPECT_EQ(host::KeyCodeFromName(name), code) << name;
    }
    // Codes without a key: none, control characters, '%', capitals, the
    // gaps of the table and codes past it.
    for (int code : {-1, 0, 1, 7, 37, 65, 90, 128, 159, 297, 299, 670})
        EXPECT_EQ(host::KeyNameOf(code), "") << code;
    // Code 0 stands for no key. Names match whole and in lower case, so "shift" without its side
    // fails, as do f16 and mouse 7, one past the end of their ranges.
    for (const char* name : {"", "Escape", "A", "shift", "mouse", "f16", "mouse 7"})
        EXPECT_EQ(host::KeyCodeFromName(name), 0) << name;
}

TEST(KeyInput, ScriptKeysReachTheSinkAndStrayCodesDoNot)
{
    std::vector<std::pair<int, bool>> seen;
    // The sink is shared by the process and this one writes to a local vector, so it has to be
    // removed before the test returns.
    host::SetKeyStateSink([&](int code, bool down) { seen.push_back({code, down}); });
    ScriptEvent e;
    e.kind = ScriptEvent::Kind::KeyStateDown;
    e.finger = 27;
    // A scripted key takes the same way to the sink as one reported directly, so both kinds end up
    // in one list.
    DeliverScriptEvent(e);
    e.kind = ScriptEvent::Kind::KeyStateUp;
    DeliverScriptEvent(e);
    host::ReportKeyState(0, true);
    // One past the last key, 669. Codes without a key are dropped before the sink, so it never
    // sees this one or the 0 above.
    host::ReportKeyState(670, true);
    host::ReportKeyState(324, true);
    host::SetKeyStateSink(nullptr);
    host::ReportKeyState(27, true); // no sink: nowhere, and no crash
    EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{27, true}, {27, false}, {324, true}}));
}

TEST(WindowFit, ThePictureKeepsItsProportionsAndPointsMapThroughIt)
{
    struct Case
    {
        int areaW, areaH, picW, picH;
        // Left, top, width and height of the picture within the window.
        host::DrawnArea want;
    };
    // The side that limits the picture is filled and the other is rounded to the nearest pixel,
    // with the spare room split evenly into two bars. A window or a picture without width expects
    // an empty area, as there is no proportion to keep.
    const Case cases[] = {
        // The window in the view's shape: the picture fills it.
        {667, 375, 1334, 750, {0, 0, 667, 375}},
        // 1001 x 563 at scale 1.5: 1001 * 750 / 1334 = 562.78 -> 563 high.
        {1001, 563, 1334, 750, {0, 0, 1001, 563}},
        // A landscape picture in a portrait window: 375 * 750 / 1334 =
        // 210.8 -> 211 high, (667 - 211) / 2 = 228 from the top.
        {375, 667, 1334, 750, {0, 228, 375, 211}},
        // A window wider than the picture: 300 * 1334 / 750 = 533.6 -> 534
        // wide, (800 - 534) / 2 = 133 from the left.
        {800, 300, 1334, 750, {133, 0, 534, 300}},
        {0, 300, 1334, 750, {}},
        {800, 300, 0, 750, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::FitPicture(c.areaW, c.areaH, c.picW, c.picH), c.want)
            << c.areaW << "x" << c.areaH << " for " << c.picW << "x" << c.picH;

    // The middle of a bar-framed picture is the middle of the view.
    cg::Point p = host::WindowPointToView(187.5, 333.5, {0, 228, 375, 211}, {667, 375});
    // Across, 187.5 / 375 * 667 = 333.5; down, the bar comes off first: (333.5 - 228) / 211 * 375
    // = 187.5.
    EXPECT_DOUBLE_EQ(p.x, 333.5);
    EXPECT_DOUBLE_EQ(p.y, 187.5);
    // At scale 1.5: (150, 82.5) is (150 * 667 / 1001, 82.5 * 375 / 563).
    p = host::WindowPointToView(150, 82.5, {0, 0, 1001, 563}, {667, 375});
    EXPECT_NEAR(p.x, 99.950, 1e-3);
    EXPECT_NEAR(p.y, 54.951, 1e-3);
    // On a bar: outside the view.
    p = host::WindowPointToView(10, 100, {0, 228, 375, 211}, {667, 375});
    // (100 - 228) / 211 * 375 is about -227. The point is not clamped to the edge, so a click on a
    // bar can be told from one on the picture.
    EXPECT_LT(p.y, 0);
}

// The window's line a second: presents over the stretch's real time, the
// medians to two places, the stretch itself.
TEST(FrameTimes, TheLineGivesPresentsPerSecondAndTheMainThreadsMedians)
{
    struct Case
    {
        // In order: seconds, ticks, presents, the median wall time and the median main thread time
        // in milliseconds. The line prints the last two the other way round.
        FrameTimeSummary summary;
        const char* line;
    };
    // Ticks and presents differ in the second row so that swapping them would show: 62 / 2.5 would
    // print 24.8. Its thread time of 12.346 also shows rounding, to 12.35, rather than cutting
    // off.
    const Case cases[] = {
        {{1.0, 30, 30, 6.024, 4.211},
         "frame times: 30.0 presents/s, main thread 4.21 ms a tick (wall 6.02 ms), 30 "
         "ticks in 1.00 s"},
        // 59 presents in 2.5 s are 23.6 a second.
        {{2.5, 62, 59, 41.5, 12.346},
         "frame times: 23.6 presents/s, main thread 12.35 ms a tick (wall 41.50 ms), 62 "
         "ticks in 2.50 s"},
        // A stretch without time (never taken so) gives no rate rather than a division by zero.
        {{0, 0, 0, 0, 0}, "frame times: 0.0 presents/s, main thread 0.00 ms a tick (wall 0.00 ms), 0 ticks in 0.00 s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameTimeLine(c.summary), c.line);
}

TEST(InputScript, ParsesDeviceLinesApartFromApplicationEvents)
{
    InputScript s;
    std::string error;
    ASSERT_TRUE(s.parse("3 accel 0 -1 0.5\n"
                        "3 resign\n"
                        "3 attitude 0 0 0.7 0.7\n"
                        "4 pad connect 1 extended+motion\n"
                        "4 pad 1 button A 1\n"
                        "4 pad 1 axis leftx -0.5\n"
                        "4 pad 1 pause\n"
                        "4 pad disconnect 1\n"
                        "5 gc close\n"
                        "5 key toolbar cancel\n"
                        "5 key frame 0 300 375 216\n"
                        "5 key done\n",
                        &error))
        << error;
    using D = DeviceEvent::Kind;
    // Of the three lines for tick 3 only the resign is an application event; the sensor lines are
    // kept in a list of their own.
    ASSERT_EQ(s.eventsAt(3).size(), 1u);
    auto at3 = s.deviceEventsAt(3);
    ASSERT_EQ(at3.size(), 2u);
    EXPECT_EQ(at3[0].kind, D::Acceleration);
    EXPECT_EQ(at3[0].v[2], 0.5);
    // A device event remembers the script line it came from, counted from 1.
    EXPECT_EQ(at3[0].line, 1);
    EXPECT_EQ(at3[1].kind, D::Attitude);
    EXPECT_EQ(at3[1].v[3], 0.7);
    std::vector<D> kinds;
    for (const DeviceEvent& e : s.deviceEventsAt(4))
        kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<D>{D::PadConnect, D::PadButton, D::PadAxis, D::PadPause, D::PadDisconnect}));
    // Profiles joined by "+" are collected as bits of one number: 2 | 4 = 6.
    EXPECT_EQ(s.deviceEventsAt(4)[0].profiles, 6u);
    EXPECT_EQ(s.deviceEventsAt(4)[2].name, "leftx");
    // The "key" lines are divided: toolbar and frame are device events, next to the gc line, while
    // done is an application event.
    EXPECT_EQ(s.deviceEventsAt(5).size(), 3u);
    EXPECT_EQ(s.eventsAt(5)[0].kind, ScriptEvent::Kind::KeyDone);

    // Numbers must be finite, and pads end before 16. An unknown profile fails the whole line
    // rather than connecting a pad without it.
    const std::pair<const char*, const char*> bad[] = {
        {"1 accel 1 2", "line 1: accel needs 3 numbers"},
        {"1 gyro 1 2 inf", "line 1: bad number"},
        {"1 pad connect 0 wheel", "line 1: unknown pad profile"},
        {"1 pad connect 16 extended", "line 1: pad needs"},
        {"1 pad 0 button A", "line 1: pad N needs"},
        {"1 pad 0 axis leftx x", "line 1: bad value"},
        {"1 gc open", "line 1: gc needs close"},
        {"1 key toolbar next", "line 1: key toolbar needs"},
        {"1 key frame 1 2 3", "line 1: key frame needs"},
    };
    for (const auto& [text, want] : bad)
    {
        InputScript t;
        std::string why;
        EXPECT_FALSE(t.parse(text, &why)) << text;
        EXPECT_EQ(why.rfind(want, 0), 0u) << text << " gave " << why;
    }
}

TEST(HeadlessHost, ScriptedRunIsPacedByTheDisplayLinkAndRepeatsExactly)
{
    ASSERT_TRUE(g_Registered);
    TempDir dir;
    RunResult a = RunScripted(dir, "a");
    EXPECT_EQ(a.exitCode, 0);
    // Ticks 1-4 and 8-10 fire the interval-2 link (2 refreshes each); ticks 5-7
    // start inactive with the link paused (tick 5 still fires: the resign
    // arrives in its first refresh, after which nothing fires), 1 refresh each.
    EXPECT_EQ(a.frames, a.presents);
    EXPECT_GT(a.presents, 0);
    EXPECT_LT(a.presents, 10) << "the paused ticks ran frames";
    // The first present is captured and then every fourth, so the count is a quarter rounded up: 7
    // presents give (7 + 3) / 4 = 2, the first and the fifth.
    EXPECT_EQ(a.captures, (a.presents + 3) / 4);
    std::vector<std::string> lines;
    for (size_t start = 0; start < a.trace.size();)
    {
        size_t nl = a.trace.find('\n', start);
        lines.push_back(a.trace.substr(start, nl - start));
        start = nl + 1;
    }
    // Every tick leaves a line, also those in which the link is paused. The checks below index by
    // tick, so lines[2] is tick 3.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "{\"tick\":1,\"refreshes\":2,\"presents\":1,\"touches\":0,\"state\":\"active\"}");
    EXPECT_NE(lines[2].find("\"touches\":1"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("\"touches\":0"), std::string::npos) << lines[3];
    // Tick 6 lies between the resign in 5 and the activate in 7, so it is inactive from end to
    // end.
    EXPECT_NE(lines[5].find("\"state\":\"inactive\""), std::string::npos) << lines[5];
    EXPECT_NE(lines[9].find("\"state\":\"active\""), std::string::npos) << lines[9];

    int w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(ReadPng(dir.path + "/a/frame-000001.png", &w, &h, &px));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[1], 255); // first frame: green 1
    EXPECT_EQ(px[2], 255);
    EXPECT_EQ(px[3], 255) << "captures are opaque";

    // The frame times: a header, then per tick its number, a time, no
    // collections (nothing managed runs here), the main thread's CPU time,
    // the presents so far (none in the paused ticks) and the time since the
    // start, which grows by at least each tick's wall time.
    std::istringstream times(a.frameTimes);
    std::string header;
    std::getline(times, header);
    EXPECT_EQ(header, "tick wall_ns collections pause_ns thread_ns presents at_ns");
    int64_t tick = 0, wall = 0, collections = 0, pause = 0, thread = 0, presents = 0, at = 0, rows = 0, lastAt = 0,
            lastPresents = 0;
    // The loop ends at the first row that does not parse as seven numbers; the count of rows
    // afterwards shows that none was cut short.
    while (times >> tick >> wall >> collections >> pause >> thread >> presents >> at)
    {
        ++rows;
        EXPECT_EQ(tick, rows);
        EXPECT_GT(wall, 0);
        EXPECT_EQ(collections, 0);
        EXPECT_EQ(pause, 0);
        EXPECT_GT(thread, 0);
        EXPECT_GE(presents, lastPresents);
        // The column is a running total, and a tick adds at most one present to it.
        EXPECT_LE(presents, lastPresents + 1);
        EXPECT_GE(at, lastAt + wall);
        lastAt = at;
        lastPresents = presents;
    }
    EXPECT_EQ(rows, 10);
    EXPECT_EQ(lastPresents, a.presents);

    // The same script once more under another tag. The trace must match byte for byte; the frame
    // times are not compared, as they hold measured durations that differ between runs.
    RunResult b = RunScripted(dir, "b");
    EXPECT_EQ(b.trace, a.trace);
    EXPECT_EQ(b.refreshes, a.refreshes);
}

// --draw-every=3: every tick still runs the game's frame (its update), but
// only ticks 1, 4, 7 and 10 draw and present, and tick 6, a skipped one,
// because the script captures it.
TEST(HeadlessHost, ASkippedFrameUpdatesWithoutDrawingAndACapturedFrameIsDrawn)
{
    ASSERT_TRUE(g_Registered);
    TempDir dir;
    // The script replaces the default one, so nothing pauses the link. The huge capture interval
    // leaves the first present as the only periodic picture, and any other must come from the
    // script.
    RunResult r = RunScripted(dir, "skip", "6 capture shot\n", 3, 1000000);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.frames, 10);
    EXPECT_EQ(r.draws, 5);
    EXPECT_EQ(r.presents, 5);
    EXPECT_EQ(r.captures, 2); // frame-000001 (the first present) and shot
    std::vector<int64_t> presentsByTick;
    std::istringstream trace(r.trace);
    for (std::string line; std::getline(trace, line);)
    {
        const size_t at = line.find("\"presents\":");
        ASSERT_NE(at, std::string::npos) << line;
        // Skips the 11 characters of the key with its quotes and colon; atoll stops at the comma
        // after the number.
        presentsByTick.push_back(std::atoll(line.c_str() + at + 11));
    }
    // Running totals: they rise in ticks 1, 4, 6, 7 and 10 and stand still where the frame was
    // only updated.
    EXPECT_EQ(presentsByTick, (std::vector<int64_t>{1, 1, 1, 2, 2, 3, 4, 4, 4, 5}));
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(ReadPng(dir.path + "/skip/shot.png", &w, &h, &px));
    EXPECT_EQ(px[1], 0) << "the picture is tick 6's frame (green 0), not tick 7's (green 255)";
    ASSERT_TRUE(ReadPng(dir.path + "/skip/frame-000001.png", &w, &h, &px));
    EXPECT_EQ(px[1], 255);
    EXPECT_TRUE(HostWantsFrameDrawn()) << "the host's query ends with it";
}

TEST(HeadlessHost, DeviceLinesReachSensorsPadsAndGameCenterInTickOrder)
{
    TempDir dir;
    // Metal needs GL underneath (llvmpipe).
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    // No application is launched here: the test gives the host a parsed script and steps it with
    // runTicks, so it can look at the state between ticks.
    HostConfig cfg = HostConfig::Headless();
    cfg.home = dir.path;
    cfg.frameworks = {"GameKit", "GameController", "Metal"};
    // A score service is there, so the shown view stays up until the
    // script's line closes it (without one it would close itself at once).
    dir.write("gc.json", "{\"authenticate\": \"ok\"}");
    cfg.gameCenter = dir.path + "/gc.json";
    HeadlessHost host(cfg);
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.parse("2 accel 0.25 0 -1\n"
                             "3 pad connect 0 extended\n"
                             "3 pad 0 button B 1\n"
                             "4 pad 0 pause\n"
                             "4 gc close\n",
                             &error))
        << error;
    host.setScript(script);

    // A motion queue at 60 samples a second (one per refresh, and no display
    // link here, so one refresh per tick): a tick starts by running the
    // samples of the refresh before it, taken with the vector then in force.
    auto manager = sensors::MotionManager::Create();
    std::vector<double> xs;
    // The handler notes the x of each sample, which is enough to tell the vector at rest, 0, from
    // the scripted 0.25.
    manager->startAccelerometerUpdatesToQueue(std::make_shared<ns::OperationQueue>(),
                                              [&](const sensors::AccelerometerData& d)
                                              { xs.push_back(d.acceleration.x); });
    manager->setAccelerometerUpdateInterval(1.0 / 60);
    ASSERT_TRUE(frameworks::Load("GameController"));
    int pauses = 0;
    // Counts the finish and takes the view down itself, since being told of the finish does not
    // dismiss it.
    struct Finish : gamekit::GameCenterControllerDelegate
    {
        int finished = 0;
        void gameCenterViewControllerDidFinish(gamekit::GameCenterViewController* vc) override
        {
            ++finished;
            vc->presentingViewController()->dismissViewController(false, nullptr);
        }
    } delegate;
    auto root = std::make_shared<ui::ViewController>();
    auto gc = gamekit::GameCenterViewController::Create();
    // The controller gets only a pointer to the delegate, which is declared before it and so
    // outlives it.
    gc->setGameCenterDelegate(&delegate);
    root->presentViewController(gc, false, nullptr);

    host.runTicks(3);
    // Three ticks give two samples, because the first tick has no refresh before it.
    EXPECT_EQ(xs, (std::vector<double>{0, 0.25})) << "tick 2's line reaches tick 3's sample";
    auto pads = sensors::Controller::controllers();
    ASSERT_EQ(pads.size(), 1u);
    EXPECT_TRUE(pads[0]->extendedGamepad()->buttonB.pressed);
    // Set between ticks 3 and 4: the pad exists only after its connect line, and the pause comes
    // in the next tick.
    pads[0]->setControllerPausedHandler([&](sensors::Controller*) { ++pauses; });
    EXPECT_EQ(delegate.finished, 0);
    host.runTicks(1);
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(delegate.finished, 1);

    // Metal presents count as the host's presents.
    ASSERT_TRUE(frameworks::Load("Metal"));
    auto device = mtl::CreateSystemDefaultDevice();
    ASSERT_TRUE(device);
    // The class name makes this a Metal layer, which is what allows the cast.
    auto layer = std::static_pointer_cast<ca::MetalLayer>(ca::CreateLayer("CAMetalLayer"));
    layer->setDevice(device.get());
    layer->setDrawableSize({320, 480});
    auto buffer = device->newCommandQueue()->commandBuffer();
    buffer->presentDrawable(mtl::Drawable::Next(*layer));
    // Read after the present is scheduled and just before the commit, so the one present counted
    // comes from committing the buffer.
    int64_t before = host.presents();
    buffer->commit();
    EXPECT_EQ(host.presents(), before + 1);
    // The sample handler writes to a local vector, so the updates end before the test's variables
    // go.
    manager->stopAccelerometerUpdates();
}

// A touch whose point the board gives: the list's name and the pick, or the
// finger's last point moved by an offset; and the kill line.
TEST(InputScript, BoardTouchesNameTheirListAndPickAndKillEndsTheProcess)
{
    InputScript s;
    std::string error;
    // The quotes are needed for the blank in the list's name. A lone "@" names no list and refers
    // to where the finger last was.
    ASSERT_TRUE(s.parse("5 touch down 0 \"@soak buttons\" 7\n"
                        "7 touch move 0 @ 15\n"
                        "8 touch up 0 @ 0\n"
                        "9 kill\n",
                        &error))
        << error;
    ASSERT_EQ(s.eventsAt(5).size(), 1u);
    EXPECT_EQ(s.eventsAt(5)[0].board, "@soak buttons");
    // The number after the board name travels in y: the pick 7 for a list, the offset 15 for a
    // lone "@".
    EXPECT_EQ(s.eventsAt(5)[0].y, 7);
    EXPECT_EQ(s.eventsAt(7)[0].board, "@");
    EXPECT_EQ(s.eventsAt(7)[0].y, 15);
    EXPECT_EQ(s.eventsAt(9)[0].kind, ScriptEvent::Kind::Kill);
    // The number is checked while parsing, so a negative or unreadable pick fails there and not in
    // the tick that would use it.
    const std::pair<const char*, const char*> bad[] = {
        {"1 touch down 0 @list -1", "line 1: a board point needs"},
        {"1 touch down 0 @list x", "line 1: a board point needs"},
        {"1 kill now", "line 1: \"kill\" takes no arguments"},
    };
    for (const auto& [text, want] : bad)
    {
        InputScript t;
        std::string why;
        EXPECT_FALSE(t.parse(text, &why)) << text;
        EXPECT_EQ(why.rfind(want, 0), 0u) << text << " gave " << why;
    }
}

// The points of a board list, picked round; an empty or malformed list
// gives none.
TEST(InputScript, ABoardListsPointIsPickedRoundAndAMalformedListGivesNone)
{
    struct Case
    {
        // Points as "x y", separated by semicolons.
        const char* list;
        // Counted from 0 and taken round the number of points: pick 4 of three is 4 % 3 = 1, the
        // second point. An empty entry is passed over and not counted, so in "10 20;;30 40" pick 1
        // is 30 40.
        int64_t pick;
        bool found;
        double x, y;
    } cases[] = {
        {"10 20;30 40;50 60", 0, true, 10, 20},
        {"10 20;30 40;50 60", 2, true, 50, 60},
        {"10 20;30 40;50 60", 4, true, 30, 40},
        {"10 20;;30 40", 1, true, 30, 40},
        {"", 0, false, 0, 0},
        {"10", 0, false, 0, 0},
        {"10 20 30", 0, false, 0, 0},
        {"10 nan", 0, false, 0, 0},
        {"1e300 5", 0, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        double x = -1, y = -1;
        EXPECT_EQ(BoardListPoint(c.list, c.pick, &x, &y), c.found) << c.list << " pick " << c.pick;
        // Without a point only the false result counts; what x and y hold then is left open.
        if (c.found)
        {
            EXPECT_EQ(x, c.x) << c.list;
            EXPECT_EQ(y, c.y) << c.list;
        }
    }
}
