/*
 * Installs a root controller's view to fill the window, and asks the application to recheck the
 * orientation when the window becomes key or a key window's root changes. The window must be owned
 * by a shared_ptr, since addSubview and makeKeyAndVisible rely on it.
 */
#include "platform/uikit/Window.h"

#include "platform/uikit/Application.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/ViewController.h"

namespace plat::ui
{
Window::Window(const cg::Rect& frame) : View(frame)
{
    m_Screen = Screen::Main();
    setHidden(true);
}

void Window::setRootViewController(std::shared_ptr<ViewController> vc)
{
    if (m_Root == vc)
        return;
    // The loaded check avoids building the old root's view just to remove it.
    if (m_Root && m_Root->isViewLoaded())
        m_Root->view()->removeFromSuperview();
    m_Root = std::move(vc);
    if (m_Root)
    {
        // A new root comes up in the interface's current orientation.
        if (isKeyWindow())
            m_Root->setInterfaceOrientation(Application::Shared().statusBarOrientation());
        // view() may load the view, so the orientation is set before it.
        auto v = m_Root->view();
        v->setFrame(bounds());
        addSubview(v);
    }
    setNeedsLayout();
    if (isKeyWindow())
        Application::Shared().rotateToSupportedOrientation();
}

void Window::makeKeyAndVisible()
{
    setHidden(false);
    Application::Shared().setKeyWindow(std::static_pointer_cast<Window>(shared_from_this()));
    Application::Shared().rotateToSupportedOrientation();
}

bool Window::isKeyWindow() const
{
    return Application::Shared().keyWindow().get() == this;
}

void Window::layoutSubviews()
{
    // The base pass runs first; the root view then gets the full bounds whatever its autoresizing
    // mask gave it.
    View::layoutSubviews();
    if (m_Root && m_Root->isViewLoaded())
    {
        m_Root->viewWillLayoutSubviews();
        m_Root->view()->setFrame(bounds());
        m_Root->viewDidLayoutSubviews();
    }
}
} // namespace plat::ui
