#pragma once
// Full-screen movies while the engine is paused: AVKitVideoPlayback shows
// the platform's player view controller driving a VideoPlayer; a clear
// CancelOnTouchView laid over the picture ends playback when a finger lifts
// anywhere on the screen. A playback is started with initAndPlay and kept by
// its caller as the current one of its class.
#include "Classes/UI/OrvexViewControllerBase.h"
#include "Classes/Video/VideoPlayer.h"
#include "platform/avkit/PlayerViewController.h"
#include "platform/mediaplayer/MoviePlayerController.h"
#include "platform/uikit/Button.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

class CancelOnTouchView : public plat::ui::View
{
public:
    CancelOnTouchView(const plat::cg::Rect& bounds, std::function<void()> onTouch);
    std::string className() const override { return "CancelOnTouchView"; }
    void touchesBegan(const plat::ui::TouchSet&, const plat::ui::Event&) override {}
    void touchesMoved(const plat::ui::TouchSet&, const plat::ui::Event&) override {}
    void touchesEnded(const plat::ui::TouchSet& touches, const plat::ui::Event& event) override;
    void touchesCancelled(const plat::ui::TouchSet&, const plat::ui::Event&) override {}
    // Fits itself and its subviews to the root view's bounds.
    void onOrvexUpdateViewLayout();
    const plat::ui::Color& backgroundColor() const { return m_Background; }

private:
    std::function<void()> m_OnTouch;
    plat::ui::Color m_Background = plat::ui::Color::Clear();
};

// The movie player controller variant: the movie view over the root view,
// optionally inside a cancel view; it follows the root view's layout.
class MPVideoPlayback : public ViewControllerListener
{
public:
    static MPVideoPlayback* Current();
    static void SetCurrent(std::shared_ptr<MPVideoPlayback> playback);

    MPVideoPlayback();
    ~MPVideoPlayback() override;
    void initAndPlay(const plat::ns::URL& url, const plat::ui::Color& bgColor, int64_t controls, int64_t scaling,
                     bool cancelOnTouch);
    void actuallyStartTheMovie(const plat::ns::URL& url);
    void finish();

    void moviePlayBackDidFinish();
    void moviePlayBackSourceTypeAvailable();
    void moviePlayBackMediaTypesAvailable();
    void moviePlayBackNaturalSizeAvailable();
    void audioRouteChanged();
    void onNotification(const plat::ns::Notification& notification) override;

    const std::shared_ptr<plat::mp::MoviePlayerController>& moviePlayer() const { return m_MoviePlayer; }
    CancelOnTouchView* cancelOnTouchView() const { return m_CancelOnTouchView.get(); }
    int64_t scalingMode() const { return m_ScalingMode; }

private:
    std::shared_ptr<plat::mp::MoviePlayerController> m_MoviePlayer;
    std::shared_ptr<CancelOnTouchView> m_CancelOnTouchView;
    plat::ui::Color m_BgColor;
    int64_t m_ControlMode = 0;
    int64_t m_ScalingMode = 1;
    bool m_CancelOnTouch = false;
    std::recursive_mutex m_Mutex;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};

class AVKitVideoPlayback : public VideoPlayerDelegate, public plat::avkit::TransitioningDelegate
{
public:
    // Loads the framework once and installs the controller's replacements.
    static void initialize();
    static bool IsSupported();
    static AVKitVideoPlayback* Current();
    static void SetCurrent(std::shared_ptr<AVKitVideoPlayback> playback);

    AVKitVideoPlayback() = default;
    ~AVKitVideoPlayback() override;
    void initAndPlay(const plat::ns::URL& url, const plat::ui::Color& bgColor, bool showControls,
                     const std::string& videoGravity, bool cancelOnTouch);
    void actuallyStartTheMovie(const plat::ns::URL& url);
    void finish();

    void onPlayerReady() override;
    void onPlayerDidFinishPlayingVideo() override { finish(); }
    void onPlayerError(const plat::av::Error*) override { finish(); }
    void* animationControllerForDismissedController(plat::ui::ViewController* dismissed) override;
    // A tap recogniser's action: an ended tap (state 3) cancels when cancel-on-touch is set.
    static constexpr int kGestureStateEnded = 3;
    void handleTap(int gestureState);

    const std::shared_ptr<plat::avkit::PlayerViewController>& videoViewController() const
    {
        return m_VideoViewController;
    }
    VideoPlayer* videoPlayer() const { return m_VideoPlayer.get(); }
    CancelOnTouchView* cancelOnTouchView() const { return m_CancelOnTouchView.get(); }

private:
    std::shared_ptr<plat::avkit::PlayerViewController> m_VideoViewController;
    std::unique_ptr<VideoPlayer> m_VideoPlayer;
    std::shared_ptr<CancelOnTouchView> m_CancelOnTouchView;
    plat::ui::Color m_BgColor;
    std::string m_VideoGravity;
    bool m_ShowControls = true;
    bool m_CancelOnTouch = false;
    std::recursive_mutex m_Mutex;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};
