#pragma once
// A bar of buttons: system items (Done, Cancel) with an action, or an item
// that carries a custom view (the shell puts its text field in one). The
// host presses items by their system kind.
#include "platform/uikit/View.h"

#include <functional>
#include <memory>
#include <vector>

namespace plat::ui
{
class BarButtonItem
{
public:
    enum SystemItem : int
    {
        kSystemItemDone = 0,
        kSystemItemCancel = 1,
        kSystemItemFlexibleSpace = 5,
        kSystemItemCustomView = -1, // an item made from a view
    };

    static std::shared_ptr<BarButtonItem> WithSystemItem(SystemItem item, std::function<void()> action);
    static std::shared_ptr<BarButtonItem> WithCustomView(std::shared_ptr<View> view);

    int systemItem() const { return m_System; }
    const std::shared_ptr<View>& customView() const { return m_View; }
    // Runs the action (items without one do nothing).
    void press() const;

private:
    int m_System = kSystemItemCustomView;
    std::function<void()> m_Action;
    std::shared_ptr<View> m_View;
};

class Toolbar : public View
{
public:
    using View::View;
    std::string className() const override { return "UIToolbar"; }

    const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return m_Items; }
    // Custom-view items' views become subviews of the bar.
    void setItems(std::vector<std::shared_ptr<BarButtonItem>> items);
    // Presses the first item of that system kind; false when there is none.
    bool pressItem(int systemItem) const;

private:
    std::vector<std::shared_ptr<BarButtonItem>> m_Items;
};
} // namespace plat::ui
