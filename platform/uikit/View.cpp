/*
 * Stores a view's centre, bounds and transform, and derives the frame, hit testing and point
 * conversion from them. A parent owns its children through shared pointers while a child links
 * back weakly, so a view must be held by a shared_ptr before it takes subviews. Size changes set a
 * flag that layoutIfNeeded clears from the parent down. Touches that no override handles climb
 * from view to controller to superview through nextResponder.
 */
#include "platform/uikit/View.h"

#include "platform/core/ClassRegistry.h"
#include "platform/quartzcore/Layer.h"
#include "platform/uikit/Window.h"

#include <algorithm>
#include <atomic>
#include <functional>

namespace plat::ui
{
namespace
{
std::atomic<bool> g_AnimationsEnabled{true};
}

// The four touch handlers pass the event on by default and drop it at the chain's end; an override
// that doesn't call its base version stops it there.
void Responder::touchesBegan(const TouchSet& t, const Event& e)
{
    if (Responder* n = nextResponder())
        n->touchesBegan(t, e);
}
void Responder::touchesMoved(const TouchSet& t, const Event& e)
{
    if (Responder* n = nextResponder())
        n->touchesMoved(t, e);
}
void Responder::touchesEnded(const TouchSet& t, const Event& e)
{
    if (Responder* n = nextResponder())
        n->touchesEnded(t, e);
}
void Responder::touchesCancelled(const TouchSet& t, const Event& e)
{
    if (Responder* n = nextResponder())
        n->touchesCancelled(t, e);
}

View::View() = default;

View::View(const cg::Rect& frame)
{
    setFrame(frame);
}

View::~View() = default;

std::string View::layerClass() const
{
    // className() is virtual, so an override is looked up under the subclass's own name; an empty
    // function in the slot falls through to the default.
    if (auto over = objc::GetMethodAs<std::function<std::string()>>(className(), "layerClass"))
        if (*over)
            return (*over)();
    return layerClassDefault();
}

ca::Layer& View::layer()
{
    if (!m_Layer)
    {
        m_Layer = ca::CreateLayer(layerClass());
        m_Layer->setContentsScale(m_ContentScale);
        propagateFrameToLayer();
    }
    return *m_Layer;
}

void View::resetLayer()
{
    m_Layer.reset();
}

void View::propagateFrameToLayer()
{
    if (!m_Layer)
        return;
    m_Layer->setBounds(m_Bounds);
    m_Layer->setPosition(m_Center);
}

cg::Rect View::frame() const
{
    // The rectangle is centred on the origin so that the transform pivots about the view's centre.
    // Bounds of 100 by 50 with centre (60, 45) and no transform give a frame at (10, 20).
    cg::Rect local =
        cg::MakeRect(-m_Bounds.size.width / 2, -m_Bounds.size.height / 2, m_Bounds.size.width, m_Bounds.size.height);
    cg::Rect r = m_Transform.apply(local);
    r.origin.x += m_Center.x;
    r.origin.y += m_Center.y;
    return r;
}

void View::setFrame(const cg::Rect& r)
{
    // With a non-identity transform the platform leaves frame undefined; we
    // keep the transform and fit the bounds to the untransformed frame.
    m_Center = {r.midX(), r.midY()};
    cg::Size old = m_Bounds.size;
    m_Bounds.size = r.size;
    if (!(old == r.size))
        m_NeedsLayout = true;
    propagateFrameToLayer();
}

void View::setBounds(const cg::Rect& r)
{
    if (!(m_Bounds.size == r.size))
        m_NeedsLayout = true;
    m_Bounds = r;
    propagateFrameToLayer();
}

void View::setContentScaleFactor(double s)
{
    m_ContentScale = s > 0 ? s : 1;
    if (m_Layer)
        m_Layer->setContentsScale(m_ContentScale);
}

void View::addSubview(std::shared_ptr<View> v)
{
    if (!v || v.get() == this || isDescendantOf(v.get()))
        return; // adding an ancestor would make a cycle
    // A view has one parent, so it leaves the old one first; adding an existing child again moves
    // it to the front.
    v->removeFromSuperview();
    v->m_Superview = weak_from_this();
    m_Subviews.push_back(v);
    v->didMoveToWindow();
}

void View::removeFromSuperview()
{
    auto parent = m_Superview.lock();
    if (!parent)
        return;
    auto self = shared_from_this(); // the parent's reference may be the last
    auto& subs = parent->m_Subviews;
    subs.erase(std::remove(subs.begin(), subs.end(), self), subs.end());
    m_Superview.reset();
    didMoveToWindow();
}

void View::bringSubviewToFront(View* v)
{
    auto it = std::find_if(m_Subviews.begin(), m_Subviews.end(), [&](const auto& s) { return s.get() == v; });
    if (it == m_Subviews.end())
        return;
    auto keep = *it;
    m_Subviews.erase(it);
    m_Subviews.push_back(keep);
}

Window* View::window() const
{
    View* s = superview();
    return s ? s->window() : nullptr;
}

bool View::isDescendantOf(const View* v) const
{
    for (const View* p = this; p; p = p->superview())
        if (p == v)
            return true;
    return false;
}

void View::layoutSubviews()
{
    for (auto& s : m_Subviews)
    {
        uint32_t m = s->m_Autoresizing;
        if (m & (kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight))
        {
            cg::Rect f = s->frame();
            // The child keeps its origin and stretches to this view's far edge: at x 20 in a
            // parent 320 wide it becomes 300 wide.
            if (m & kAutoresizingFlexibleWidth)
                f.size.width = m_Bounds.size.width - f.origin.x;
            if (m & kAutoresizingFlexibleHeight)
                f.size.height = m_Bounds.size.height - f.origin.y;
            s->setFrame(f);
        }
    }
}

void View::layoutIfNeeded()
{
    if (m_NeedsLayout)
    {
        // Cleared first, so a setNeedsLayout made during layoutSubviews survives for the next
        // pass.
        m_NeedsLayout = false;
        layoutSubviews();
    }
    auto subs = m_Subviews; // layout may change the tree
    for (auto& s : subs)
        s->layoutIfNeeded();
}

std::shared_ptr<View> View::snapshotViewAfterScreenUpdates(bool)
{
    auto snap = std::make_shared<View>(frame());
    snap->setBounds(m_Bounds);
    snap->setContentScaleFactor(m_ContentScale);
    return snap;
}

void View::setAnimationsEnabled(bool e)
{
    g_AnimationsEnabled = e;
}

bool View::areAnimationsEnabled()
{
    return g_AnimationsEnabled;
}

bool View::respondsTo(const std::string& selector) const
{
    return objc::RespondsTo(className(), selector);
}

cg::Point View::convertToSuperview(cg::Point p) const
{
    // With bounds of 100 by 50 at the origin, centre (60, 45) and no transform, point (0, 0)
    // becomes (-50, -25) here and (10, 20) in the superview.
    cg::Point local{p.x - m_Bounds.midX(), p.y - m_Bounds.midY()};
    cg::Point t = m_Transform.apply(local);
    return {t.x + m_Center.x, t.y + m_Center.y};
}

cg::Point View::convertFromSuperview(cg::Point p) const
{
    cg::Point t = m_Transform.inverted().apply(cg::Point{p.x - m_Center.x, p.y - m_Center.y});
    return {t.x + m_Bounds.midX(), t.y + m_Bounds.midY()};
}

View* View::hitTest(cg::Point p)
{
    // The bounds test comes before the children, so the part of a child that sticks out of its
    // parent can't be hit.
    if (m_Hidden || !m_UserInteraction || !pointInside(p))
        return nullptr;
    for (auto it = m_Subviews.rbegin(); it != m_Subviews.rend(); ++it)
        if (View* hit = (*it)->hitTest((*it)->convertFromSuperview(p)))
            return hit;
    return this;
}

Responder* View::nextResponder() const
{
    if (m_ViewDelegate)
        return m_ViewDelegate;
    return superview();
}

cg::Point ConvertPointToWindow(const View* v, cg::Point p)
{
    // Stops at the root, whose own coordinates are the window's; in a detached tree the result is
    // in the topmost view's coordinates.
    for (; v && v->superview(); v = v->superview())
        p = v->convertToSuperview(p);
    return p;
}

cg::Point ConvertPointFromWindow(const View* v, cg::Point p)
{
    if (!v)
        return p;
    std::vector<const View*> chain;
    for (const View* c = v; c && c->superview(); c = c->superview())
        chain.push_back(c);
    // convertFromSuperview needs a point in the parent's coordinates, so the chain, gathered from
    // the view upwards, is applied outermost first.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        p = (*it)->convertFromSuperview(p);
    return p;
}
} // namespace plat::ui
