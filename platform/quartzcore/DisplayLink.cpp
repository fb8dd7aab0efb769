#include "platform/quartzcore/DisplayLink.h"

#include "platform/darwin/Clock.h"
#include "platform/foundation/RunLoop.h"

#include <atomic>

namespace plat::ca
{
namespace
{
std::atomic<double> g_RefreshRate{60.0};
}

double DisplayRefreshRate()
{
    return g_RefreshRate.load();
}

void SetDisplayRefreshRate(double hz)
{
    if (hz > 0)
        g_RefreshRate.store(hz);
}

std::shared_ptr<DisplayLink> DisplayLink::Create(Target target)
{
    return std::shared_ptr<DisplayLink>(new DisplayLink(std::move(target)));
}

DisplayLink::~DisplayLink()
{
    if (m_Source)
        ns::RunLoop::Main().removeRefreshSource(m_Source);
}

void DisplayLink::setFrameInterval(int interval)
{
    m_FrameInterval = interval < 1 ? 1 : interval;
}

void DisplayLink::addToRunLoop(const std::string& mode)
{
    if (!m_Valid || m_Source)
        return;
    std::weak_ptr<DisplayLink> weak = weak_from_this();
    m_Source = ns::RunLoop::Main().addRefreshSource(mode, [weak] {
        if (auto self = weak.lock())
            self->onRefresh();
    });
}

void DisplayLink::invalidate()
{
    m_Valid = false;
    if (m_Source)
        ns::RunLoop::Main().removeRefreshSource(m_Source);
    m_Source = 0;
}

double DisplayLink::duration() const
{
    return 1.0 / DisplayRefreshRate();
}

void DisplayLink::onRefresh()
{
    if (!m_Valid)
        return;
    ++m_Refreshes;
    if (m_Paused)
        return;
    if (++m_SinceFire < m_FrameInterval)
        return;
    m_SinceFire = 0;
    m_Timestamp = darwin::SystemUptime();
    ++m_Fires;
    // Keep ourselves alive: the target may drop its last reference.
    auto keep = shared_from_this();
    if (m_Target)
        m_Target(*this);
}
}
