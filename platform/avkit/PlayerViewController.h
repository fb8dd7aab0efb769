#pragma once
// The player view controller: a full-screen controller showing a player's
// picture with optional playback controls. Its class is reached by name
// ("AVPlayerViewController") after the framework's bundle was loaded, and
// two of its methods can be replaced at run time, as callers do to follow
// the application's orientation and status-bar rules.
#include "platform/avfoundation/Player.h"
#include "platform/uikit/ViewController.h"

#include <functional>
#include <memory>
#include <string>

namespace plat::avkit
{
extern const char* const kLayerVideoGravityResizeAspect;     // "AVLayerVideoGravityResizeAspect"
extern const char* const kLayerVideoGravityResizeAspectFill; // "AVLayerVideoGravityResizeAspectFill"
extern const char* const kLayerVideoGravityResize;           // "AVLayerVideoGravityResize"

class PlayerViewController;

class TransitioningDelegate
{
public:
    virtual ~TransitioningDelegate() = default;
    // Answers the animator for the dismissal; null for the default.
    virtual void* animationControllerForDismissedController(ui::ViewController* dismissed) = 0;
};

// Replacements installed on the class (shared by every instance).
struct PlayerViewControllerOverrides
{
    std::function<uint32_t()> supportedInterfaceOrientations;
    std::function<bool()> prefersStatusBarHidden;
};
PlayerViewControllerOverrides& ClassOverrides();

class PlayerViewController : public ui::ViewController
{
public:
    // Null when the framework's class is not available.
    static std::shared_ptr<PlayerViewController> Create();

    const std::shared_ptr<av::Player>& player() const { return m_Player; }
    void setPlayer(std::shared_ptr<av::Player> player) { m_Player = std::move(player); }
    bool showsPlaybackControls() const { return m_ShowsControls; }
    void setShowsPlaybackControls(bool shows) { m_ShowsControls = shows; }
    const std::string& videoGravity() const { return m_Gravity; }
    void setVideoGravity(const std::string& gravity) { m_Gravity = gravity; }
    void setAllowsPictureInPicturePlayback(bool allows) { m_PictureInPicture = allows; }
    bool allowsPictureInPicturePlayback() const { return m_PictureInPicture; }
    void setTransitioningDelegate(TransitioningDelegate* delegate) { m_Transitioning = delegate; }
    bool isBeingPresented() const { return m_BeingPresented; }
    bool isBeingDismissed() const { return m_BeingDismissed; }

    uint32_t supportedInterfaceOrientations() const override;
    bool prefersStatusBarHidden() const override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    std::shared_ptr<av::Player> m_Player;
    bool m_ShowsControls = true;
    std::string m_Gravity = kLayerVideoGravityResizeAspect;
    bool m_PictureInPicture = true;
    TransitioningDelegate* m_Transitioning = nullptr;
    bool m_BeingPresented = false;
    bool m_BeingDismissed = false;
};
} // namespace plat::avkit
