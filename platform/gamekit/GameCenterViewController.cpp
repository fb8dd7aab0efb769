#include "platform/gamekit/GameCenterViewController.h"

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
