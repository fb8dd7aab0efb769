/*
 * Loads a controller's view on first use, links it into the responder chain, and presents or
 * dismisses other controllers by moving their views in and out of the window. A presenter holds
 * its presented controller strongly and is held weakly in return, so the pair forms no ownership
 * cycle. The view keeps a raw pointer to its controller, which setView and the destructor clear.
 * Transition blocks are collected and run when finish is called.
 */
#include "platform/uikit/ViewController.h"

#include "platform/uikit/Application.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"

#include <cmath>

namespace plat::ui
{
double InterfaceRotationAngle(int o)
{
    switch (o)
    {
    case kOrientationPortraitUpsideDown:
        return M_PI;
    case kOrientationLandscapeLeft:
        return M_PI / 2;
    case kOrientationLandscapeRight:
        return -M_PI / 2;
    default:
        return 0;
    }
}

void TransitionCoordinator::animateAlongsideTransition(std::function<void()> animation,
                                                       std::function<void()> completion)
{
    if (animation)
        m_Animations.push_back(std::move(animation));
    if (completion)
        m_Completions.push_back(std::move(completion));
}

void TransitionCoordinator::finish()
{
    // Both lists are taken out first, so a block that registers more work while running leaves it
    // for a later finish call.
    auto animations = std::move(m_Animations);
    auto completions = std::move(m_Completions);
    m_Animations.clear();
    m_Completions.clear();
    for (auto& a : animations)
        a();
    for (auto& c : completions)
        c();
}

ViewController::~ViewController()
{
    if (m_View)
        m_View->setViewDelegate(nullptr);
}

std::shared_ptr<View> ViewController::view()
{
    if (!m_View)
    {
        // A loadView override that calls view() before setView would come back here without end,
        // as m_View is still null.
        loadView();
        if (!m_View)
            setView(std::make_shared<View>());
        viewDidLoad();
    }
    return m_View;
}

void ViewController::setView(std::shared_ptr<View> v)
{
    if (m_View)
        m_View->setViewDelegate(nullptr);
    m_View = std::move(v);
    if (m_View)
        m_View->setViewDelegate(this);
}

void ViewController::loadView()
{
    auto key = Application::Shared().keyWindow();
    setView(std::make_shared<View>(key ? key->bounds() : cg::Rect{}));
}

void ViewController::presentViewController(std::shared_ptr<ViewController> vc, bool animated,
                                           std::function<void()> done)
{
    // A refused request makes no appearance calls and doesn't run done.
    if (!vc || m_Presented || vc.get() == this)
        return; // one presented controller at a time, as on the platform
    Window* w = m_View ? m_View->window() : nullptr;
    m_Presented = vc;
    vc->m_Presenting = weak_from_this();
    // Set before view() so that loading code already sees the presenter's orientation.
    vc->setInterfaceOrientation(m_Orientation);
    auto v = vc->view();
    vc->viewWillAppear(animated);
    if (w)
    {
        v->setFrame(w->bounds());
        w->addSubview(v);
    }
    vc->viewDidAppear(animated);
    if (done)
        done();
}

void ViewController::dismissViewController(bool animated, std::function<void()> done)
{
    std::shared_ptr<ViewController> target = m_Presented;
    ViewController* presenter = this;
    if (!target)
    {
        // With nothing presented here, this controller is dismissed through its presenter; when
        // there is no presenter either, done still runs.
        auto parent = m_Presenting.lock();
        if (!parent)
        {
            if (done)
                done();
            return;
        }
        target = parent->m_Presented;
        presenter = parent.get();
    }
    target->viewWillDisappear(animated);
    if (target->isViewLoaded())
        target->view()->removeFromSuperview();
    target->viewDidDisappear(animated);
    target->m_Presenting.reset();
    presenter->m_Presented.reset();
    if (done)
        done();
}

void ViewController::attemptRotationToDeviceOrientation()
{
    Application::Shared().attemptRotationToDeviceOrientation();
}

Responder* ViewController::nextResponder() const
{
    // The superview, not the view itself: the view answers with this controller, so returning it
    // would loop.
    return m_View ? m_View->superview() : nullptr;
}
} // namespace plat::ui
