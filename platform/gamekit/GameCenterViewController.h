#pragma once
// The Game Center view (achievements or leaderboards). It covers the window
// and stays until it finishes: a tap on it (its Done button) or the host's
// "gc close" tells its delegate, which dismisses it. Shown while Game Center
// is unavailable, it says so in the log and finishes on its own at the next
// main-thread pass, so the app behind it goes on.
#include "platform/uikit/ViewController.h"

#include <memory>
#include <string>

namespace plat::gamekit
{
class GameCenterViewController;

class GameCenterControllerDelegate
{
public:
    virtual ~GameCenterControllerDelegate() = default;
    virtual void gameCenterViewControllerDidFinish(GameCenterViewController* controller) = 0;
};

enum GameCenterViewState : int
{
    kViewStateDefault = -1,
    kViewStateLeaderboards = 0,
    kViewStateAchievements = 1,
};

class GameCenterViewController : public ui::ViewController
{
public:
    static std::shared_ptr<GameCenterViewController> Create();

    // Not owned; the delegate outlives the view by contract, as on the platform.
    GameCenterControllerDelegate* gameCenterDelegate() const { return m_Delegate; }
    void setGameCenterDelegate(GameCenterControllerDelegate* d) { m_Delegate = d; }
    int viewState() const { return m_ViewState; }
    void setViewState(int s) { m_ViewState = s; }
    const std::string& leaderboardIdentifier() const { return m_Leaderboard; }
    void setLeaderboardIdentifier(std::string id) { m_Leaderboard = std::move(id); }
    int leaderboardTimeScope() const { return m_TimeScope; }
    void setLeaderboardTimeScope(int t) { m_TimeScope = t; }

    // Host side: tells the delegate of every presented view that it
    // finished, oldest first. Returns how many.
    static int FinishPresented();
    // Tells the delegate that the view finished (its Done button).
    void finish();

    void loadView() override;
    void viewDidAppear(bool animated) override;

private:
    GameCenterControllerDelegate* m_Delegate = nullptr;
    int m_ViewState = kViewStateDefault;
    std::string m_Leaderboard;
    int m_TimeScope = 2;
};
} // namespace plat::gamekit
