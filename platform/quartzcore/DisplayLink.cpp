/*
 * Calls each link's target from the main run loop's refresh sources. Create enters the link in a
 * process-wide set, addToRunLoop installs a source that leads to onRefresh, and onRefresh thins
 * refreshes by the frame interval before calling the target. The set holds raw pointers, so the
 * destructor takes the link out again.
 */
#include "platform/quartzcore/DisplayLink.h"

#include "platform/darwin/Clock.h"
#include "platform/foundation/RunLoop.h"

#include <atomic>
#include <mutex>
#include <set>

namespace plat::ca
{
namespace
{
std::atomic<double> g_RefreshRate{60.0};
std::atomic<int64_t> g_TotalFires{0};
std::mutex g_LinksMutex;
// Never destroyed: a link owned by another static (the application's
// delegate) is released during static destruction and still unregisters.
std::set<DisplayLink*>& Links()
{
    static auto* links = new std::set<DisplayLink*>();
    return *links;
}
} // namespace

int DisplayLink::ActiveCount()
{
    std::lock_guard<std::mutex> lock(g_LinksMutex);
    int n = 0;
    for (DisplayLink* l : Links())
        if (l->m_Source && l->m_Valid && !l->m_Paused)
            ++n;
    return n;
}

int64_t DisplayLink::TotalFires()
{
    return g_TotalFires.load();
}

double DisplayRefreshRate()
{
    return g_RefreshRate.load();
}

void SetDisplayRefreshRate(double hz)
{
    // Zero, negative and NaN rates leave the old one, so duration() never divides by zero.
    if (hz > 0)
        g_RefreshRate.store(hz);
}

std::shared_ptr<DisplayLink> DisplayLink::Create(Target target)
{
    auto link = std::shared_ptr<DisplayLink>(new DisplayLink(std::move(target)));
    std::lock_guard<std::mutex> lock(g_LinksMutex);
    Links().insert(link.get());
    return link;
}

DisplayLink::~DisplayLink()
{
    {
        std::lock_guard<std::mutex> lock(g_LinksMutex);
        Links().erase(this);
    }
    if (m_Source)
        ns::RunLoop::Main().removeRefreshSource(m_Source);
}

void DisplayLink::setFrameInterval(int interval)
{
    m_FrameInterval = interval < 1 ? 1 : interval;
}

void DisplayLink::addToRunLoop(const std::string& mode)
{
    // Attaches once: a second call does nothing, even with another mode, and an invalidated link
    // stays detached.
    if (!m_Valid || m_Source)
        return;
    // A strong capture would let the source keep the link alive, and the destructor that removes
    // the source would not run.
    std::weak_ptr<DisplayLink> weak = weak_from_this();
    m_Source = ns::RunLoop::Main().addRefreshSource(mode,
                                                    [weak]
                                                    {
                                                        if (auto self = weak.lock())
                                                            self->onRefresh();
                                                    });
}

void DisplayLink::invalidate()
{
    m_Valid = false;
    if (m_Source)
        ns::RunLoop::Main().removeRefreshSource(m_Source);
    // Zero means unattached, so the destructor does not remove the source twice.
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
    // Paused refreshes never reach this count. With interval 3 it goes 1, 2, then 3 fires and
    // resets.
    if (++m_SinceFire < m_FrameInterval)
        return;
    m_SinceFire = 0;
    m_Timestamp = darwin::SystemUptime();
    ++m_Fires;
    g_TotalFires.fetch_add(1);
    // Keep ourselves alive: the target may drop its last reference.
    auto keep = shared_from_this();
    if (m_Target)
        m_Target(*this);
}
} // namespace plat::ca
