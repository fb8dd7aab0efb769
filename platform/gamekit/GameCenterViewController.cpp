#include "platform/gamekit/GameCenterViewController.h"

#include "platform/core/Log.h"
#include "platform/darwin/Dispatch.h"
#include "platform/gamekit/Backend.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"

#include <vector>

namespace plat::gamekit
{
namespace
{
// Every view made, weakly; main thread only.
std::vector<std::weak_ptr<GameCenterViewController>>& Made()
{
    static std::vector<std::weak_ptr<GameCenterViewController>> made;
    return made;
}
} // namespace

std::shared_ptr<GameCenterViewController> GameCenterViewController::Create()
{
    auto vc = std::make_shared<GameCenterViewController>();
    auto& made = Made();
    std::erase_if(made, [](const auto& w) { return w.expired(); });
    made.push_back(vc);
    return vc;
}

namespace
{
// What the view covers the window with: a finger lifted anywhere on it is
// the Done button, so the touches under it never reach the app's view.
class GameCenterView : public ui::View
{
public:
    GameCenterView(cg::Rect frame, std::weak_ptr<GameCenterViewController> controller)
        : ui::View(frame), m_Controller(std::move(controller))
    {
    }
    void touchesEnded(const ui::TouchSet&, const ui::Event&) override
    {
        // Both stay alive through the delegate's dismissal.
        std::shared_ptr<ui::View> self = shared_from_this();
        if (auto vc = m_Controller.lock(); vc && vc->presentingViewController())
            vc->finish();
    }

private:
    std::weak_ptr<GameCenterViewController> m_Controller;
};
} // namespace

void GameCenterViewController::loadView()
{
    auto key = ui::Application::Shared().keyWindow();
    setView(std::make_shared<GameCenterView>(key ? key->bounds() : cg::Rect{},
                                             std::static_pointer_cast<GameCenterViewController>(shared_from_this())));
}

void GameCenterViewController::viewDidAppear(bool)
{
    if (detail::Available())
        return;
    LogLine("Game Center is unavailable");
    std::weak_ptr<GameCenterViewController> weak =
        std::static_pointer_cast<GameCenterViewController>(shared_from_this());
    darwin::MainQueueAsync(
        [weak]
        {
            if (auto vc = weak.lock(); vc && vc->presentingViewController())
                vc->finish();
        });
}

void GameCenterViewController::finish()
{
    auto keep = std::static_pointer_cast<GameCenterViewController>(shared_from_this());
    if (m_Delegate)
        m_Delegate->gameCenterViewControllerDidFinish(this);
}

int GameCenterViewController::FinishPresented()
{
    // Collected first: a delegate dismisses, and may show another view.
    std::vector<std::shared_ptr<GameCenterViewController>> shown;
    for (const auto& w : Made())
        if (auto vc = w.lock(); vc && vc->presentingViewController())
            shown.push_back(vc);
    for (const auto& vc : shown)
        if (vc->m_Delegate)
            vc->m_Delegate->gameCenterViewControllerDidFinish(vc.get());
    return int(shown.size());
}
} // namespace plat::gamekit
