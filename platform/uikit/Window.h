#pragma once
#include "platform/uikit/View.h"

namespace plat::ui
{
class Screen;
class ViewController;

// The root of a view tree, shown on a screen. Setting a root controller
// installs its view to fill the window.
class Window : public View
{
public:
    explicit Window(const cg::Rect& frame);
    std::string className() const override { return "UIWindow"; }
    Window* window() const override { return const_cast<Window*>(this); }

    std::shared_ptr<Screen> screen() const { return m_Screen; }
    void setScreen(std::shared_ptr<Screen> s) { m_Screen = std::move(s); }
    std::shared_ptr<ViewController> rootViewController() const { return m_Root; }
    void setRootViewController(std::shared_ptr<ViewController> vc);
    // Shows the window and makes it the application's key window.
    void makeKeyAndVisible();
    bool isKeyWindow() const;
    // Gesture recognisers' "delays touches began" flag, kept for the caller.
    bool delaysTouchesBegan() const { return m_DelaysTouchesBegan; }
    void setDelaysTouchesBegan(bool d) { m_DelaysTouchesBegan = d; }
    void layoutSubviews() override;

private:
    std::shared_ptr<Screen> m_Screen;
    std::shared_ptr<ViewController> m_Root;
    bool m_DelaysTouchesBegan = true;
};
} // namespace plat::ui
