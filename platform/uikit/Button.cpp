/*
 * Looks up titles by control state and runs the stored actions whose event mask matches, which is
 * also where a finger lifted inside the button leads.
 */
#include "platform/uikit/Button.h"

namespace plat::ui
{
std::string Button::title(uint64_t state) const
{
    auto it = m_Titles.find(state);
    if (it != m_Titles.end())
        return it->second;
    // State 0 supplies the title for states without their own.
    it = m_Titles.find(0);
    return it != m_Titles.end() ? it->second : std::string();
}

void Button::addTarget(std::function<void(Button&)> action, uint64_t events)
{
    m_Actions.emplace_back(events, std::move(action));
}

void Button::sendActionsForControlEvents(uint64_t events)
{
    // Copied: an action may remove the button (and so destroy its list's owner's view tree).
    auto actions = m_Actions;
    // Keeps the button itself alive, since later actions still receive *this.
    auto keep = shared_from_this();
    for (auto& a : actions)
        if ((a.first & events) != 0)
            a.second(*this);
}

void Button::touchesEnded(const TouchSet& touches, const Event&)
{
    for (const auto& t : touches)
        if (pointInside(t->locationInView(this)))
        {
            // Several fingers lifted together send one event.
            sendActionsForControlEvents(kControlEventTouchUpInside);
            return;
        }
}
} // namespace plat::ui
