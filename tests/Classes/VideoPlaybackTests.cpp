// The shell's video player into textures of both rendering APIs (pixels
// read back at known bars), its refusal of non-file URLs for textures, the
// aspect-fill rule, and full-screen movies that pause the engine, play,
// end or cancel on a lifted finger, and resume the engine once.
#include "Classes/OrvexAppController.h"
#include "Classes/ShellApi.h"
#include "Classes/Video/FullScreenVideoPlayback.h"
#include "Classes/Video/VideoPlayer.h"
#include "platform/core/Log.h"
#include "platform/darwin/Clock.h"
#include "platform/darwin/Dispatch.h"
#include "platform/eagl/Context.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/frameworks/FrameworkRegistry.h"
#include "platform/host/HeadlessHost.h"
#include "platform/mtl/Texture.h"
#include "platform/quartzcore/Layer.h"
#include "platform/uikit/Application.h"
#include "tests/Classes/ShellTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/VideoClips.h"
#include "tests/support/fakes/engine_fake_c_api/FakeEngine.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace
{
// Drives the shell's video classes on a headless host: a test picks the rendering APIs, loads a
// test clip, moves the host clock by hand and pumps the main queue until the awaited callback or
// state change lands. Results are read from a recording delegate, from texture pixels, and from
// the fake engine's call log, where OrvexPause(1) and OrvexPause(0) bracket a full-screen movie.
// Frameworks and allowed APIs must be in place before the launch that uses them. Tests that launch
// a host let the global queue go idle before they terminate it, so no background work outlives the
// host.
std::unique_ptr<plat::host::HeadlessHost> Launch(std::vector<int> apis, const char* frameworks = "")
{
    auto host = MakeShellHost("iPhone9,1");
    if (*frameworks)
    {
        EXPECT_TRUE(plat::frameworks::ApplyList(frameworks));
    }
    fake_engine::Get().allowedApis = std::move(apis);
    EXPECT_TRUE(host->launch("OrvexAppController"));
    return host;
}

// Turns seconds into whole nanoseconds, so 0.5 becomes 500,000,000. It does not pump the main
// queue itself: a test that expects a callback from the new time has to follow it with
// PumpMainQueueUntil.
void Advance(plat::host::HeadlessHost& host, double seconds)
{
    host.clock()->AdvanceNanoseconds(static_cast<int64_t>(seconds * 1e9));
}

// Turns callbacks into counters that a pump condition can poll. The tests declare it before the
// VideoPlayer that points to it, so it is destroyed after the player.
struct RecordingDelegate : VideoPlayerDelegate
{
    void onPlayerReady() override { ++ready; }
    void onPlayerDidFinishPlayingVideo() override { ++finished; }
    // A null error still adds an entry, the text "(nil)", so an error reported without details can
    // be told from no error at all.
    void onPlayerError(const plat::av::Error* e) override { errors.push_back(e ? e->localizedDescription : "(nil)"); }
    int ready = 0, finished = 0;
    std::vector<std::string> errors;
};

// The texture's pixel at the centre of column c of the 128x64 bars, as RGBA.
std::array<int, 4> TexturePixel(int api, uint64_t handle, int column)
{
    // Each bar is 32 pixels wide, so column 2 is sampled at x = 16 + 64 = 80. Taking y at
    // mid-height keeps the result the same whichever way up the image is stored.
    const int x = 16 + 32 * column, y = 32;
    if (api == apiMetal)
    {
        auto* t = reinterpret_cast<plat::mtl::Texture*>(handle);
        // Rows are stepped by bytesPerRow rather than by width times 4, because a row may be
        // padded. The bytes lie in BGRA order, so the first and third are swapped on return to
        // give RGBA.
        const uint8_t* p = t->bytes().data() + y * t->bytesPerRow() + x * 4;
        return {p[2], p[1], p[0], p[3]};
    }
    // OpenGL ES has no direct read of a texture, so it is attached to a temporary framebuffer and
    // read from there. This needs a current GL context in which the handle is valid, and it leaves
    // framebuffer 0 bound whatever was bound before.
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, static_cast<GLuint>(handle), 0);
    uint8_t p[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    return {p[0], p[1], p[2], p[3]};
}

// Frame greys are 10 apart, so 4 tells neighbours apart; the colour bars
// pass through 4:2:0 chroma and get more room.
void ExpectNear(const std::array<int, 4>& got, std::array<int, 3> want)
{
    // Equal channels select the tight tolerance: a wanted 76 accepts 72 to 80 and so rejects the
    // neighbouring frames' 66 and 86. A wanted {255, 0, 0} accepts red from 243 and the other
    // channels up to 12. Alpha is not compared.
    const bool grey = want[0] == want[1] && want[1] == want[2];
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[static_cast<size_t>(i)], want[static_cast<size_t>(i)], grey ? 4 : 12) << "channel " << i;
}

// One rendering API to play into: the allowed API list and the framework list steer the choice at
// launch, and api is both the choice expected and the way the pixels are then read.
struct TextureCase
{
    const char* name;
    std::vector<int> apis;
    const char* frameworks;
    int api;
};

class VideoToTexture : public ::testing::TestWithParam<TextureCase>
{
};

TEST_P(VideoToTexture, FramesReachTexturesWithTheirBars)
{
    const TextureCase& c = GetParam();
    auto host = Launch(c.apis, c.frameworks);
    // This has to stop the test on a mismatch, since TexturePixel casts the handle to a Metal
    // texture or a GL name purely on c.api.
    ASSERT_EQ(OrvexSelectedRenderingAPI(), c.api);
    RecordingDelegate delegate;
    VideoPlayer player;
    player.setDelegate(&delegate);
    EXPECT_EQ(player.durationSeconds(), 0.0f); // not ready yet
    ASSERT_TRUE(player.loadVideo(plat::ns::URL::FileURLWithPath(TestVideoClips().bars)));
    // The wait also ends on an error, so a clip that fails to load fails at the next line instead
    // of using up the whole wait.
    ASSERT_TRUE(PumpMainQueueUntil([&] { return delegate.ready > 0 || !delegate.errors.empty(); }));
    ASSERT_EQ(delegate.ready, 1);
    EXPECT_NEAR(player.durationSeconds(), 2.0f, 0.01f);
    EXPECT_EQ(player.videoSize(), (plat::cg::Size{128, 64}));
    if (c.api != apiMetal)
    {
        // Texture queries come from the frame loop, with the main context current.
        ASSERT_TRUE(plat::eagl::Context::SetCurrent(ShellGetMainDisplaySurfaceGLES()));
    }
    ASSERT_TRUE(player.playToTexture());
    Advance(*host, 0.55);
    const uint64_t handle = player.curFrameTexture();
    ASSERT_NE(handle, 0u);
    // The reader stops at the first sample after the player time: at 0.55 s
    // that is frame 6, grey 16 + 10 * 6 = 76; then pure red, green and blue.
    ExpectNear(TexturePixel(c.api, handle, 0), {76, 76, 76});
    ExpectNear(TexturePixel(c.api, handle, 1), {255, 0, 0});
    ExpectNear(TexturePixel(c.api, handle, 2), {0, 255, 0});
    ExpectNear(TexturePixel(c.api, handle, 3), {0, 0, 255});
    // The same player time again: the same texture, no sample read.
    const uint64_t read = player.samplesRead();
    EXPECT_EQ(player.curFrameTexture(), handle);
    // The handle alone would not prove this, as a newly read frame could come back under the same
    // handle; the sample count shows that nothing was decoded.
    EXPECT_EQ(player.samplesRead(), read);
    Advance(*host, 0.5);
    const uint64_t later = player.curFrameTexture();
    ASSERT_NE(later, 0u);
    ExpectNear(TexturePixel(c.api, later, 0), {126, 126, 126}); // 1.05 s: frame 11
    // Past the last sample the texture state is released.
    Advance(*host, 1.0);
    // The clock now stands at 0.55 + 0.5 + 1.0 = 2.05 s, just past the 2 s clip. The finish
    // callback arrives through the main queue, so it has to be pumped before the texture is
    // queried again.
    ASSERT_TRUE(PumpMainQueueUntil([&] { return delegate.finished == 1; }));
    EXPECT_EQ(player.curFrameTexture(), 0u);
    player.unloadPlayer();
    EXPECT_FALSE(player.readyToPlay());
    plat::darwin::GlobalQueueWaitIdle();
    host->terminate();
}

// The allowed list {3, 2} with no extra framework must end in OpenGL ES 3, while {4} is paired
// with Metal being added to the host's frameworks.
const TextureCase kTextureCases[] = {
    {"OpenGLES3", {3, 2}, "", apiOpenGLES3},
    {"Metal", {4}, "+Metal", apiMetal},
};
// The case name becomes the suffix of the test name, so each must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Apis, VideoToTexture, ::testing::ValuesIn(kTextureCases),
                         [](const ::testing::TestParamInfo<TextureCase>& info) { return info.param.name; });

// Serves the bars clip with byte ranges, as a streaming server would.
void ServeClip(LoopbackHttpServer& server, const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    const std::string bytes = s.str();
    // The handler outlives this function, so it captures its own copy of the clip's bytes.
    server.On("/bars.mp4",
              [bytes](const LoopbackRequest& r, const LoopbackHttpServer::Responder& out)
              {
                  // A request for "bytes=1000-" gives from = 1000, as the number parse stops at
                  // the dash. The start is capped at the clip's size because substr throws for a
                  // position beyond the end. The body then runs from there to the last byte.
                  size_t from = 0;
                  const std::string range = r.Header("Range");
                  if (range.rfind("bytes=", 0) == 0)
                      from = std::min(bytes.size(), static_cast<size_t>(std::stoull(range.substr(6))));
                  const std::string body = bytes.substr(from);
                  std::string head = range.empty() ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 206 Partial Content\r\n";
                  head += "Content-Type: video/mp4\r\nAccept-Ranges: bytes\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n";
                  // For a clip of 5000 bytes and a start of 1000, the length is 4000 and this line
                  // reads "bytes 1000-4999/5000": the last position is inclusive, hence the minus
                  // one.
                  if (!range.empty())
                      head += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(bytes.size() - 1) +
                              "/" + std::to_string(bytes.size()) + "\r\n";
                  out.Send(head + "Connection: close\r\n\r\n" + body);
              });
}

// A streamed clip loads and becomes ready like a file; the refusal comes only when playback into a
// texture is asked for, and it must leave the player usable for a view.
TEST(VideoToTextureRefusal, AStreamedURLReportsNonFileAndPlaysNothing)
{
    auto host = Launch({3, 2});
    LoopbackHttpServer server;
    ServeClip(server, TestVideoClips().bars);
    std::vector<std::string> lines;
    RecordingDelegate delegate;
    VideoPlayer player;
    player.setDelegate(&delegate);
    ASSERT_TRUE(player.loadVideo(*plat::ns::URL::URLWithString(server.URL("/bars.mp4"))));
    ASSERT_TRUE(PumpMainQueueUntil([&] { return delegate.ready > 0 || !delegate.errors.empty(); }));
    ASSERT_EQ(delegate.ready, 1) << (delegate.errors.empty() ? "" : delegate.errors[0]);
    EXPECT_FALSE(VideoPlayer::CanPlayToTexture(*plat::ns::URL::URLWithString(server.URL("/bars.mp4"))));
    EXPECT_FALSE(player.playToTexture());
    // The refusal reports exactly one error, and with a null error object. Comparing the whole
    // list also catches a second report.
    ASSERT_EQ(delegate.errors, std::vector<std::string>({"(nil)"}));
    EXPECT_EQ(player.curFrameTexture(), 0u);
    // Playing into a view still works.
    auto view = std::make_shared<VideoPlayerView>(plat::cg::Rect{{0, 0}, {128, 64}});
    EXPECT_TRUE(player.playToView(view.get()));
    // The view is given the VideoPlayer's own underlying player, not a second one, which is why
    // pausing through the VideoPlayer governs what the view shows.
    EXPECT_EQ(view->player(), player.player());
    EXPECT_TRUE(player.isPlaying());
    player.pause();
    EXPECT_FALSE(player.isPlaying());
    plat::darwin::GlobalQueueWaitIdle();
    host->terminate();
}

TEST(VideoPlayerRules, AspectFillOnlyWhenTheAspectsMatch)
{
    struct Case
    {
        plat::cg::Size video, screen;
        bool fill;
    } cases[] = {
        {{1920, 1080}, {1920, 1080}, true}, // r / s = 1: both sides unchanged
        {{1920, 1080}, {1024, 768}, false}, // 16:9 on 4:3: w r / s = 2560
        {{1280, 720}, {568, 320}, false},   // s = 1.775: w r / s = 1282.25, rounded up 1283
        {{640, 480}, {1024, 768}, true},
    };
    for (const Case& k : cases)
        EXPECT_EQ(VideoPlayer::CheckScalingModeAspectFill(k.video, k.screen), k.fill)
            << k.video.width << "x" << k.video.height << " on " << k.screen.width << "x" << k.screen.height;
}

// Runs AVKit movies over a launched app. Each test starts with an empty engine call log and no
// movie, and the teardown removes whatever playback a failed test left current.
struct FullScreen : ::testing::Test
{
    void SetUp() override
    {
        host = Launch({3, 2}, "+AVKit");
        AVKitVideoPlayback::initialize();
        // The host reset unloads run-time frameworks; the class comes back with the bundle.
        ASSERT_TRUE(plat::frameworks::Load("AVKit"));
        ASSERT_TRUE(AVKitVideoPlayback::IsSupported());
        // Cleared after the launch, so that the exact OrvexPause lists compared later hold only
        // calls made by the movie.
        fake_engine::Calls().clear();
    }
    void TearDown() override
    {
        // The order matters: dropping the current playback comes first, then background work is
        // allowed to finish, then whatever it queued for the main thread runs, all while the host
        // still exists.
        AVKitVideoPlayback::SetCurrent(nullptr);
        plat::darwin::GlobalQueueWaitIdle();
        plat::darwin::DrainMainQueue();
        host->terminate();
    }
    // Starts the bars clip and returns once its controller is on top. The playback is made current
    // before it starts, because the tests tell that a movie has ended by Current() going back to
    // null.
    std::shared_ptr<AVKitVideoPlayback> Start(bool cancelOnTouch, bool showControls = false)
    {
        auto p = std::make_shared<AVKitVideoPlayback>();
        AVKitVideoPlayback::SetCurrent(p);
        p->initAndPlay(plat::ns::URL::FileURLWithPath(TestVideoClips().bars), plat::ui::Color::Black(), showControls,
                       plat::avkit::kLayerVideoGravityResizeAspect, cancelOnTouch);
        // Checked before any pumping: the engine must already be paused when initAndPlay returns,
        // not only when the movie appears.
        EXPECT_EQ(fake_engine::CallsStartingWith("OrvexPause"), std::vector<std::string>({"OrvexPause(1)"}));
        EXPECT_TRUE(PumpMainQueueUntil(
            [&] {
                // The controller is tested for null first, so that a missing controller cannot
                // match a missing top-most one.
                return p->videoViewController() &&
                       GetAppController()->topMostController() == p->videoViewController().get();
            }));
        return p;
    }
    std::unique_ptr<plat::host::HeadlessHost> host;
};

TEST_F(FullScreen, AMoviePlaysToItsEndAndTheEngineResumesOnce)
{
    auto p = Start(false, true);
    ASSERT_NE(p->videoPlayer(), nullptr);
    EXPECT_TRUE(p->videoPlayer()->isPlaying());
    EXPECT_EQ(p->videoViewController()->player(), p->videoPlayer()->player());
    EXPECT_FALSE(p->videoViewController()->prefersStatusBarHidden()); // controls shown
    EXPECT_FALSE(p->videoViewController()->allowsPictureInPicturePlayback());
    const plat::cg::Color background = p->videoViewController()->view()->layer().backgroundColor();
    EXPECT_EQ(std::vector<double>({background.r, background.g, background.b, background.a}),
              std::vector<double>({0, 0, 0, 1})); // the black asked for
    p->handleTap(AVKitVideoPlayback::kGestureStateEnded);
    EXPECT_EQ(AVKitVideoPlayback::Current(), p.get()) << "a tap cancels only with cancel-on-touch";
    // The clip lasts 2 s, so 2.1 s carries playback past its end; the end itself is noticed while
    // the main queue is pumped.
    Advance(*host, 2.1);
    ASSERT_TRUE(PumpMainQueueUntil([] { return AVKitVideoPlayback::Current() == nullptr; }));
    // The test's own shared pointer keeps the playback alive after it stops being current, so its
    // controller can still be compared here.
    EXPECT_NE(GetAppController()->topMostController(), p->videoViewController().get());
    EXPECT_EQ(fake_engine::CallsStartingWith("OrvexPause"),
              std::vector<std::string>({"OrvexPause(1)", "OrvexPause(0)"}));
    p->finish(); // a second finish finds nothing to do
    EXPECT_EQ(fake_engine::CallsStartingWith("OrvexPause").size(), 2u);
}

// Sends touches through the application, as a real finger would, to show that the cancel view
// receives them and that only the lifted finger acts.
TEST_F(FullScreen, ALiftedFingerCancelsWhenCancelOnTouchIsSet)
{
    auto p = Start(true);
    ASSERT_NE(p->cancelOnTouchView(), nullptr);
    EXPECT_TRUE(p->videoViewController()->prefersStatusBarHidden()); // controls hidden
    auto& app = plat::ui::Application::Shared();
    app.handleTouch(0, plat::ui::TouchPhase::Began, {100, 100});
    app.handleTouch(0, plat::ui::TouchPhase::Moved, {120, 140});
    // Drained so that a cancel wrongly queued by the move would show up in the next check.
    plat::darwin::DrainMainQueue();
    EXPECT_EQ(AVKitVideoPlayback::Current(), p.get()); // moving does not cancel
    EXPECT_TRUE(p->videoPlayer()->isPlaying());
    app.handleTouch(0, plat::ui::TouchPhase::Ended, {120, 140});
    // No pumping stands between the lift and this check: the cancel is complete when handleTouch
    // returns, with the player released and the engine resumed.
    EXPECT_EQ(AVKitVideoPlayback::Current(), nullptr);
    EXPECT_EQ(p->videoPlayer(), nullptr);
    EXPECT_NE(GetAppController()->topMostController(), p->videoViewController().get());
    EXPECT_EQ(fake_engine::CallsStartingWith("OrvexPause"),
              std::vector<std::string>({"OrvexPause(1)", "OrvexPause(0)"}));
}

// Calls the gesture handler directly with each state in turn. Of the three states tried, just the
// ended one cancels; the others must leave the movie running.
TEST_F(FullScreen, AnEndedTapCancelsWhenCancelOnTouchIsSet)
{
    auto p = Start(true);
    p->handleTap(1); // began
    p->handleTap(2); // changed
    EXPECT_EQ(AVKitVideoPlayback::Current(), p.get());
    p->handleTap(AVKitVideoPlayback::kGestureStateEnded);
    EXPECT_EQ(AVKitVideoPlayback::Current(), nullptr);
    EXPECT_EQ(fake_engine::CallsStartingWith("OrvexPause"),
              std::vector<std::string>({"OrvexPause(1)", "OrvexPause(0)"}));
}

// Starts the playback by hand, since Start() waits for the movie's controller to be on top, which
// a file that cannot open need not reach. The engine was paused before the failure was known, so
// the failure path has to resume it.
TEST_F(FullScreen, AMovieThatCannotOpenEndsThePlaybackAndResumes)
{
    auto p = std::make_shared<AVKitVideoPlayback>();
    AVKitVideoPlayback::SetCurrent(p);
    p->initAndPlay(plat::ns::URL::FileURLWithPath(TestVideoClips().missing), plat::ui::Color::Black(), true,
                   plat::avkit::kLayerVideoGravityResizeAspect, false);
    ASSERT_TRUE(PumpMainQueueUntil([] { return AVKitVideoPlayback::Current() == nullptr; }));
    EXPECT_EQ(fake_engine::CallsStartingWith("OrvexPause"),
              std::vector<std::string>({"OrvexPause(1)", "OrvexPause(0)"}));
}
} // namespace

namespace
{
// The same checks for MPVideoPlayback, which here needs no extra framework. Its movie is a view
// inside the app's root view rather than a controller presented on top.
struct MovieFullScreen : ::testing::Test
{
    void SetUp() override
    {
        host = Launch({3, 2});
        fake_engine::Calls().clear();
    }
    void TearDown() override
    {
        // Playback is dropped before the queues are emptied and the host ends, so that late
        // callbacks find no current movie.
        MPVideoPlayback::SetCurrent(nullptr);
        plat::darwin::GlobalQueueWaitIdle();
        plat::darwin::DrainMainQueue();
        host->terminate();
    }
    // Returns as soon as the engine is paused, without waiting for playback, so it also serves for
    // a file that does not exist. Tests that need a running movie call WaitPlaying next.
    std::shared_ptr<MPVideoPlayback> Start(const std::string& path, bool cancelOnTouch)
    {
        auto p = std::make_shared<MPVideoPlayback>();
        MPVideoPlayback::SetCurrent(p);
        p->initAndPlay(plat::ns::URL::FileURLWithPath(path), plat::ui::Color::Black(), plat::mp::kMovieControlStyleNone,
                       plat::mp::kMovieScalingModeAspectFit, cancelOnTouch);
        EXPECT_EQ(fake_engine::CallsStartingWith("OrvexPause"), std::vector<std::string>({"OrvexPause(1)"}));
        return p;
    }
    bool WaitPlaying(MPVideoPlayback& p)
    {
        // The player is looked up anew on each poll and checked for null, as a playback has no
        // player once it has finished.
        return PumpMainQueueUntil([&] { return p.moviePlayer() && p.moviePlayer()->isPlaying(); });
    }
    std::unique_ptr<plat::host::HeadlessHost> host;
};

TEST_F(MovieFullScreen, PlaysOverTheRootViewUntilItsEnd)
{
    auto p = Start(TestVideoClips().bars, false);
    ASSERT_TRUE(WaitPlaying(*p));
    auto& root = *GetAppController()->rootView();
    // Without cancel-on-touch the movie's view sits directly in the root view and fills it; with
    // it, a cancel view comes between the two.
    EXPECT_EQ(p->moviePlayer()->view()->superview(), &root);
    EXPECT_EQ(p->moviePlayer()->view()->frame(), root.bounds());
    EXPECT_EQ(p->moviePlayer()->naturalSize(), (plat::cg::Size{128, 64}));
    EXPECT_EQ(p->scalingMode(), plat::mp::kMovieScalingModeAspectFit); // 2:1 on a phone screen stays fit
    Advance(*host, 2.1);
    ASSERT_TRUE(PumpMainQueueUntil([] { return MPVideoPlayback::Current() == nullptr; }));
    EXPECT_EQ(fake_engine::CallsStartingWith("OrvexPause"),
              std::vector<std::string>({"OrvexPause(1)", "OrvexPause(0)"}));
}

TEST_F(MovieFullScreen, TwoFinishNotificationsFinishOnceAndResumeOnce)
{
    auto p = Start(TestVideoClips().bars, false);
    ASSERT_TRUE(WaitPlaying(*p));
    // Taken before the posts because the first one leaves moviePlayer() null. The address serves
    // as the notification's sender, so that both posts name the same movie.
    const void* movie = p->moviePlayer().get();
    auto& center = plat::ns::NotificationCenter::Default();
    center.post(plat::mp::kMoviePlayerPlaybackDidFinishNotification, movie);
    center.post(plat::mp::kMoviePlayerPlaybackDidFinishNotification, movie);
    // Checked without pumping: the finish is handled inside post(). The second notice must
    // therefore meet an already finished playback and not add another OrvexPause(0).
    EXPECT_EQ(MPVideoPlayback::Current(), nullptr);
    EXPECT_EQ(p->moviePlayer(), nullptr);
    EXPECT_EQ(fake_engine::CallsStartingWith("OrvexPause"),
              std::vector<std::string>({"OrvexPause(1)", "OrvexPause(0)"}));
}

TEST_F(MovieFullScreen, ALiftedFingerCancelsAndAMovingOneDoesNot)
{
    auto p = Start(TestVideoClips().bars, true);
    ASSERT_TRUE(WaitPlaying(*p));
    ASSERT_NE(p->cancelOnTouchView(), nullptr);
    // The movie lies inside the cancel view, so a touch anywhere over it can reach that view.
    EXPECT_EQ(p->moviePlayer()->view()->superview(), p->cancelOnTouchView());
    auto& app = plat::ui::Application::Shared();
    app.handleTouch(1, plat::ui::TouchPhase::Began, {50, 60});
    app.handleTouch(1, plat::ui::TouchPhase::Moved, {70, 90});
    EXPECT_EQ(MPVideoPlayback::Current(), p.get());
    // The lift ends the movie inside this call; the began and moved touches before it left the
    // playback current.
    app.handleTouch(1, plat::ui::TouchPhase::Ended, {70, 90});
    EXPECT_EQ(MPVideoPlayback::Current(), nullptr);
    EXPECT_EQ(fake_engine::CallsStartingWith("OrvexPause"),
              std::vector<std::string>({"OrvexPause(1)", "OrvexPause(0)"}));
}

// A missing file must not leave the engine paused: the playback clears itself from current, and
// the pause made by Start() is matched by one resume.
TEST_F(MovieFullScreen, AnUnknownSourceEndsPlayback)
{
    auto p = Start(TestVideoClips().missing, false);
    ASSERT_TRUE(PumpMainQueueUntil([] { return MPVideoPlayback::Current() == nullptr; }));
    EXPECT_EQ(fake_engine::CallsStartingWith("OrvexPause"),
              std::vector<std::string>({"OrvexPause(1)", "OrvexPause(0)"}));
}
} // namespace

namespace
{
// Checks two transitions of one long-lived player: recovery of texture playback after an audio
// route change, and replacement of the clip by a second load.
TEST(VideoPlayerTransport, ARouteChangeRestartsTexturePlaybackOnceAndASecondMovieBecomesCurrent)
{
    auto host = Launch({4}, "+Metal");
    RecordingDelegate delegate;
    VideoPlayer player;
    player.setDelegate(&delegate);
    ASSERT_TRUE(player.loadVideo(plat::ns::URL::FileURLWithPath(TestVideoClips().bars)));
    ASSERT_TRUE(PumpMainQueueUntil([&] { return delegate.ready == 1; }));
    ASSERT_TRUE(player.playToTexture());
    Advance(*host, 0.2);
    EXPECT_NE(player.curFrameTexture(), 0u);
    // The route change stopped the output: the next query restarts it once.
    player.pause();
    plat::ns::NotificationCenter::Default().post(plat::av::kAudioSessionRouteChangeNotification);
    Advance(*host, 0.1);
    // Called for its effect, not its result: the query made by the frame loop is what notices the
    // route change and starts playback again.
    player.curFrameTexture();
    EXPECT_TRUE(player.isPlaying());
    player.pause();
    Advance(*host, 0.1);
    // The restart was used up by the earlier query, so this one must respect the pause. If the
    // request stayed set, the player could never be paused again after a route change.
    player.curFrameTexture();
    EXPECT_FALSE(player.isPlaying()); // a later pause stays paused
    // A second movie in the same player becomes its current item.
    const auto first = player.player();
    ASSERT_TRUE(player.loadVideo(plat::ns::URL::FileURLWithPath(TestVideoClips().tone)));
    // The old item may still be current while the new clip loads, so the wait compares the item's
    // path and not just its presence.
    ASSERT_TRUE(PumpMainQueueUntil(
        [&]
        {
            return player.player()->currentItem() &&
                   player.player()->currentItem()->asset()->url().path() == TestVideoClips().tone;
        }));
    EXPECT_EQ(player.player(), first); // one player per VideoPlayer
    plat::darwin::GlobalQueueWaitIdle();
    host->terminate();
}
} // namespace
