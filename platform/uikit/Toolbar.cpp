/*
 * Builds bar items and keeps a toolbar's subviews in step with its item list. The host's press
 * arrives at pressItem, which finds the item by kind and runs its action.
 */
#include "platform/uikit/Toolbar.h"

namespace plat::ui
{
std::shared_ptr<BarButtonItem> BarButtonItem::WithSystemItem(SystemItem item, std::function<void()> action)
{
    auto b = std::make_shared<BarButtonItem>();
    b->m_System = item;
    b->m_Action = std::move(action);
    return b;
}

std::shared_ptr<BarButtonItem> BarButtonItem::WithCustomView(std::shared_ptr<View> view)
{
    auto b = std::make_shared<BarButtonItem>();
    b->m_View = std::move(view);
    return b;
}

void BarButtonItem::press() const
{
    if (m_Action)
        m_Action();
}

void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items)
{
    // Old views go before new ones are added, so a view present in both lists ends up in the bar.
    // One that has since moved to another superview is left there.
    for (const auto& old : m_Items)
        if (old && old->customView() && old->customView()->superview() == this)
            old->customView()->removeFromSuperview();
    m_Items = std::move(items);
    for (const auto& item : m_Items)
        if (item && item->customView())
            addSubview(item->customView());
}

bool Toolbar::pressItem(int systemItem) const
{
    // Custom-view items share one kind and cannot be told apart by it, so that kind is never
    // pressed.
    for (const auto& item : m_Items)
        if (item && item->systemItem() == systemItem && systemItem != BarButtonItem::kSystemItemCustomView)
        {
            // Copied: the action may replace the bar's items.
            std::shared_ptr<BarButtonItem> keep = item;
            keep->press();
            return true;
        }
    return false;
}
} // namespace plat::ui
