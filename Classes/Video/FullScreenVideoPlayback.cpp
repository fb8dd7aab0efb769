/*
 * Plays a video over the game while the engine is paused, in two variants: one presents an AVKit
 * player controller, the other adds a movie player's view to the root view. In both, initAndPlay
 * pauses the engine, stores the options and queues actuallyStartTheMovie on the main queue. Player
 * events, a touch on the cancel view and destruction lead to finish, which takes the views down,
 * releases the player and resumes the engine. File-level pointers own the current playback, and
 * finish hands that reference to a later main-queue turn so the object outlives the call.
 */
#include "Classes/Video/FullScreenVideoPlayback.h"

#include "Classes/OrvexAppController.h"
#include "engine/platform-ios/EngineShellApi.h"
#include "platform/darwin/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/frameworks/FrameworkRegistry.h"
#include "platform/quartzcore/Layer.h"

using namespace plat;

namespace
{
// These references keep a playback alive while it runs; Current() only lends a raw pointer, which
// is null once finish has run.
std::shared_ptr<AVKitVideoPlayback> g_CurrentAVKit;
std::shared_ptr<MPVideoPlayback> g_CurrentMP;
// Stays false until initialize has found the AVKit class, so IsSupported answers false before
// that.
bool g_PlayerViewControllerClass = false;

// Null while there is no app controller or it has no root view; callers must check.
ui::View* RootView()
{
    OrvexAppController* app = GetAppController();
    return app ? app->rootView().get() : nullptr;
}
} // namespace

// ---------------------------------------------------------------------------
CancelOnTouchView::CancelOnTouchView(const cg::Rect& bounds, std::function<void()> onTouch)
    : View(bounds), m_OnTouch(std::move(onTouch))
{
}

void CancelOnTouchView::touchesEnded(const ui::TouchSet& touches, const ui::Event&)
{
    // The first touch that ended inside the view fires the block and the loop stops, so lifting
    // several fingers at once cancels once.
    for (const auto& t : touches)
        if (pointInside(t->locationInView(this)))
        {
            // Copied: the block may end the playback that owns this view.
            auto block = m_OnTouch;
            // finish drops the playback's reference to this view, so this one keeps the view alive
            // until the block has returned.
            auto keep = shared_from_this();
            if (block)
                block();
            return;
        }
}

// Children get the root's bounds as well, which resizes a movie view placed inside this one.
void CancelOnTouchView::onOrvexUpdateViewLayout()
{
    ui::View* root = RootView();
    if (root == nullptr)
        return;
    setFrame(root->bounds());
    for (const auto& v : subviews())
        v->setFrame(root->bounds());
}

// ---------------------------------------------------------------------------
void AVKitVideoPlayback::initialize()
{
    static std::once_flag once;
    // The framework is loaded at run time and a single time, however often initialize is called.
    std::call_once(once,
                   []
                   {
                       const std::string name =
                           frameworks::FrameworkForPath("/System/Library/Frameworks/AVKit.framework");
                       if (name.empty() || !frameworks::Load(name))
                           return;
                       g_PlayerViewControllerClass = frameworks::ClassAvailable("AVPlayerViewController");
                       if (!g_PlayerViewControllerClass)
                       {
                           // Without the player class the framework is of no use here, so it is
                           // released and the flag stays false.
                           frameworks::Unload(name);
                           return;
                       }
                       // The player follows the orientations of the game's root controller, so
                       // presenting it does not open up others. Without a root controller, all but
                       // upside down are allowed.
                       avkit::ClassOverrides().supportedInterfaceOrientations = []
                       {
                           OrvexAppController* app = GetAppController();
                           return app && app->rootViewController()
                                      ? app->rootViewController()->supportedInterfaceOrientations()
                                      : uint32_t(ui::kOrientationMaskAllButUpsideDown);
                       };
                       // The status bar goes with the playback controls: hidden when they are
                       // hidden.
                       avkit::ClassOverrides().prefersStatusBarHidden = []
                       {
                           AVKitVideoPlayback* current = Current();
                           // With no current playback the controls are taken as shown.
                           return current && current->m_VideoViewController
                                      ? !current->m_VideoViewController->showsPlaybackControls()
                                      : false;
                       };
                   });
}

bool AVKitVideoPlayback::IsSupported()
{
    return g_PlayerViewControllerClass;
}

AVKitVideoPlayback* AVKitVideoPlayback::Current()
{
    return g_CurrentAVKit.get();
}

// If this drops the last reference to the previous playback, its destructor runs finish. The new
// playback is already stored by then, so the identity test in finish leaves it in place.
void AVKitVideoPlayback::SetCurrent(std::shared_ptr<AVKitVideoPlayback> playback)
{
    g_CurrentAVKit = std::move(playback);
}

AVKitVideoPlayback::~AVKitVideoPlayback()
{
    *m_Alive = false;
    finish();
}

void AVKitVideoPlayback::initAndPlay(const ns::URL& url, const ui::Color& bgColor, bool showControls,
                                     const std::string& videoGravity, bool cancelOnTouch)
{
    // Paused at once, before the queued start, so the game does not run on in between.
    OrvexPause(1);
    m_BgColor = bgColor;
    m_ShowControls = showControls;
    m_VideoGravity = videoGravity;
    m_CancelOnTouch = cancelOnTouch;
    // After the current event has finished.
    std::weak_ptr<bool> alive = m_Alive;
    // The block holds a bare this, and the weak reference guards it: if the playback is destroyed
    // before the block runs, lock fails and nothing starts.
    darwin::MainQueueAsyncAfter(0,
                                [this, alive, url]
                                {
                                    if (alive.lock())
                                        actuallyStartTheMovie(url);
                                });
}

void AVKitVideoPlayback::actuallyStartTheMovie(const ns::URL& url)
{
    m_VideoViewController = avkit::PlayerViewController::Create();
    if (!m_VideoViewController)
        return;
    m_VideoViewController->setShowsPlaybackControls(m_ShowControls);
    m_VideoViewController->view()->layer().setBackgroundColor({m_BgColor.r, m_BgColor.g, m_BgColor.b, m_BgColor.a});
    m_VideoViewController->setVideoGravity(m_VideoGravity);
    // Makes a dismissal of the player reach animationControllerForDismissedController, which is
    // how the playback learns that the user closed it.
    m_VideoViewController->setTransitioningDelegate(this);
    m_VideoViewController->setAllowsPictureInPicturePlayback(false);
    if (m_CancelOnTouch)
    {
        ui::View* root = RootView();
        // The block looks up the current playback when touched instead of capturing this, so it
        // holds no pointer to one that has ended. Without a root view the bounds are empty.
        m_CancelOnTouchView = std::make_shared<CancelOnTouchView>(root ? root->bounds() : cg::Rect{},
                                                                  []
                                                                  {
                                                                      if (AVKitVideoPlayback* current = Current())
                                                                          current->finish();
                                                                  });
        m_VideoViewController->view()->addSubview(m_CancelOnTouchView);
    }
    m_VideoPlayer = std::make_unique<VideoPlayer>();
    // Set before loading starts, so that the ready callback has a receiver.
    m_VideoPlayer->setDelegate(this);
    m_VideoPlayer->loadVideo(url);
}

void AVKitVideoPlayback::onPlayerReady()
{
    // finish may have released either object before the player became ready.
    if (!m_VideoViewController || !m_VideoPlayer)
        return;
    m_VideoViewController->setPlayer(m_VideoPlayer->player());
    ui::View* root = RootView();
    // Only the aspect-fit gravity is widened to aspect-fill; any other gravity the caller chose is
    // kept.
    if (root && VideoPlayer::CheckScalingModeAspectFill(m_VideoPlayer->videoSize(), root->bounds().size) &&
        m_VideoGravity == avkit::kLayerVideoGravityResizeAspect)
        m_VideoViewController->setVideoGravity(avkit::kLayerVideoGravityResizeAspectFill);
    m_VideoPlayer->playVideoPlayer();
    OrvexAppController* app = GetAppController();
    ui::ViewController* top = app ? app->topMostController() : nullptr;
    // Skips presenting when the player controller is already on top or on its way there, as it
    // cannot be presented twice.
    if (top != nullptr && top != m_VideoViewController.get() && !m_VideoViewController->isBeingPresented())
        top->presentViewController(m_VideoViewController, false, nullptr);
}

void AVKitVideoPlayback::handleTap(int gestureState)
{
    // A gesture passes through several states; acting on the ended one alone makes a tap count
    // once.
    if (m_CancelOnTouch && gestureState == kGestureStateEnded)
        finish();
}

// Used only as a signal that the player is being dismissed. Returning null leaves the standard
// animation in place.
void* AVKitVideoPlayback::animationControllerForDismissedController(ui::ViewController* dismissed)
{
    if (dismissed == m_VideoViewController.get())
        finish();
    return nullptr;
}

void AVKitVideoPlayback::finish()
{
    // Recursive, because the calls below can lead back into finish on the same thread.
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    OrvexAppController* app = GetAppController();
    // Dismisses only a controller that is on top and not already leaving; when finish is reached
    // from the dismissal callback, the dismissal is under way.
    if (m_VideoViewController && app && app->topMostController() == m_VideoViewController.get() &&
        !m_VideoViewController->isBeingDismissed())
    {
        // Cleared first, otherwise this dismissal would call
        // animationControllerForDismissedController and enter finish again.
        m_VideoViewController->setTransitioningDelegate(nullptr);
        m_VideoViewController->dismissViewController(false, nullptr);
    }
    if (m_CancelOnTouchView)
        m_CancelOnTouchView->removeFromSuperview();
    if (m_VideoPlayer)
        m_VideoPlayer->unloadPlayer();
    m_CancelOnTouchView.reset();
    // Moved into a local, so m_VideoPlayer is already null while the player itself lives until the
    // end of this function.
    std::unique_ptr<VideoPlayer> player = std::move(m_VideoPlayer);
    m_VideoViewController.reset();
    if (g_CurrentAVKit.get() == this)
    {
        // Dropped after this call returns: finish may run from inside the playback's own callbacks.
        auto self = std::move(g_CurrentAVKit);
        // The queued block holds the reference taken from the global. This also keeps m_Mutex
        // valid until the lock above is released.
        darwin::MainQueueAsync([self] {});
    }
    // Undoes the pause made in initAndPlay, and only while the engine still counts as paused by
    // the application.
    if (EngineIsPausedByApplication())
        OrvexPause(0);
}

// ---------------------------------------------------------------------------
MPVideoPlayback* MPVideoPlayback::Current()
{
    return g_CurrentMP.get();
}

void MPVideoPlayback::SetCurrent(std::shared_ptr<MPVideoPlayback> playback)
{
    g_CurrentMP = std::move(playback);
}

// Answers a single listener selector, the one sent after the root view has been laid out.
MPVideoPlayback::MPVideoPlayback() : ViewControllerListener({"viewDidLayoutSubviews:"}) {}

MPVideoPlayback::~MPVideoPlayback()
{
    *m_Alive = false;
    finish();
    ShellUnregisterViewControllerListener(this);
}

void MPVideoPlayback::initAndPlay(const ns::URL& url, const ui::Color& bgColor, int64_t controls, int64_t scaling,
                                  bool cancelOnTouch)
{
    OrvexPause(1);
    m_BgColor = bgColor;
    m_ControlMode = controls;
    m_ScalingMode = scaling;
    m_CancelOnTouch = cancelOnTouch;
    // Registered before the movie exists, so onNotification has to cope with a null m_MoviePlayer.
    ShellRegisterViewControllerListener(this);
    std::weak_ptr<bool> alive = m_Alive;
    // Same guard as in the AVKit variant: a playback destroyed before its turn comes is not
    // started.
    darwin::MainQueueAsyncAfter(0,
                                [this, alive, url]
                                {
                                    if (alive.lock())
                                        actuallyStartTheMovie(url);
                                });
}

void MPVideoPlayback::actuallyStartTheMovie(const ns::URL& url)
{
    m_MoviePlayer = mp::MoviePlayerController::Create(url);
    if (!m_MoviePlayer)
        return;
    m_MoviePlayer->setBackgroundColor(m_BgColor);
    m_MoviePlayer->prepareToPlay();
    m_MoviePlayer->setControlStyle(static_cast<mp::MovieControlStyle>(m_ControlMode));
    m_MoviePlayer->setScalingMode(static_cast<mp::MovieScalingMode>(m_ScalingMode));
    auto& center = ns::NotificationCenter::Default();
    const void* movie = m_MoviePlayer.get();
    // Observers are filtered by this movie as sender and capture a bare this. They are keyed by
    // this as well, so finish can remove them all with one call.
    center.addObserver(this, mp::kMoviePlayerPlaybackDidFinishNotification, movie,
                       [this](const ns::Notification&) { moviePlayBackDidFinish(); });
    center.addObserver(this, mp::kMoviePlayerDidExitFullscreenNotification, movie,
                       [this](const ns::Notification&) { moviePlayBackDidFinish(); });
    center.addObserver(this, mp::kMovieSourceTypeAvailableNotification, movie,
                       [this](const ns::Notification&) { moviePlayBackSourceTypeAvailable(); });
    center.addObserver(this, mp::kMovieMediaTypesAvailableNotification, movie,
                       [this](const ns::Notification&) { moviePlayBackMediaTypesAvailable(); });
    center.addObserver(this, mp::kMovieNaturalSizeAvailableNotification, movie,
                       [this](const ns::Notification&) { moviePlayBackNaturalSizeAvailable(); });
    // No sender filter here, since the audio session posts this notification and not the movie.
    center.addObserver(this, av::kAudioSessionRouteChangeNotification, nullptr,
                       [this](const ns::Notification&) { audioRouteChanged(); });
    ui::View* root = RootView();
    if (root == nullptr)
        return;
    m_MoviePlayer->view()->setFrame(root->bounds());
    if (m_CancelOnTouch)
    {
        m_CancelOnTouchView = std::make_shared<CancelOnTouchView>(root->bounds(),
                                                                  []
                                                                  {
                                                                      if (MPVideoPlayback* current = Current())
                                                                          current->finish();
                                                                  });
        // The movie view goes inside the touch view, so both are shown and resized together. The
        // AVKit variant does the reverse and lays the touch view over the player's view.
        m_CancelOnTouchView->addSubview(m_MoviePlayer->view());
        root->addSubview(m_CancelOnTouchView);
    }
    else
        root->addSubview(m_MoviePlayer->view());
    m_MoviePlayer->play();
}

void MPVideoPlayback::moviePlayBackDidFinish()
{
    finish();
}

void MPVideoPlayback::moviePlayBackSourceTypeAvailable()
{
    // A source still unknown at this point is treated as unplayable, and ending here also resumes
    // the engine.
    if (m_MoviePlayer && m_MoviePlayer->movieSourceType() == mp::kMovieSourceTypeUnknown)
        finish();
}

void MPVideoPlayback::moviePlayBackMediaTypesAvailable()
{
    // The types form a bit mask; 0 means neither audio nor video was found, so there is nothing to
    // play.
    if (m_MoviePlayer && m_MoviePlayer->movieMediaTypes() == 0)
        finish();
}

void MPVideoPlayback::moviePlayBackNaturalSizeAvailable()
{
    ui::View* root = RootView();
    if (m_MoviePlayer && root &&
        VideoPlayer::CheckScalingModeAspectFill(m_MoviePlayer->naturalSize(), root->bounds().size) &&
        m_MoviePlayer->scalingMode() == mp::kMovieScalingModeAspectFit)
    {
        m_MoviePlayer->setScalingMode(mp::kMovieScalingModeAspectFill);
        // Keeps the stored option in step with the player.
        m_ScalingMode = mp::kMovieScalingModeAspectFill;
    }
}

void MPVideoPlayback::audioRouteChanged()
{
    // Playback goes on after the route changes.
    if (m_MoviePlayer)
        m_MoviePlayer->play();
}

void MPVideoPlayback::onNotification(const ns::Notification& notification)
{
    ui::View* root = RootView();
    // Refits the movie to the root view after each layout pass, for example after a rotation.
    if (notification.name == kOrvexViewDidLayoutSubviews && m_MoviePlayer && root)
        m_MoviePlayer->view()->setFrame(root->bounds());
}

void MPVideoPlayback::finish()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (m_MoviePlayer)
    {
        // Done before pause and stop below, so that a notification raised by those calls does not
        // come back into finish.
        ns::NotificationCenter::Default().removeObserver(this);
        m_MoviePlayer->view()->removeFromSuperview();
    }
    if (m_CancelOnTouchView)
        m_CancelOnTouchView->removeFromSuperview();
    m_CancelOnTouchView.reset();
    if (m_MoviePlayer)
    {
        m_MoviePlayer->pause();
        m_MoviePlayer->stop();
    }
    // Null from here on, so a second call, such as the one from the destructor, skips the player
    // steps.
    m_MoviePlayer.reset();
    ShellUnregisterViewControllerListener(this);
    if (g_CurrentMP.get() == this)
    {
        // As in the AVKit variant, the last reference may go only after this call has returned,
        // since finish also runs from the movie's notifications and the touch block.
        auto self = std::move(g_CurrentMP);
        darwin::MainQueueAsync([self] {});
    }
    if (EngineIsPausedByApplication())
        OrvexPause(0);
}
