#pragma once
// Views: a tree of rectangles with a centre, bounds and transform, each backed
// by a layer made from the view's layer class. Frame is derived from centre,
// bounds size and transform, as on the platform.
#include "platform/coregraphics/Geometry.h"
#include "platform/uikit/Responder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat::ca
{
class Layer;
}

namespace plat::ui
{
class Window;

enum AutoresizingMask : uint32_t
{
    kAutoresizingNone = 0,
    kAutoresizingFlexibleWidth = 1 << 1,
    kAutoresizingFlexibleHeight = 1 << 4,
};

class View : public Responder, public std::enable_shared_from_this<View>
{
public:
    View();
    explicit View(const cg::Rect& frame);
    ~View() override;

    // The class name used for by-name look-ups (layer class overrides,
    // selector checks). Subclasses answer their own.
    virtual std::string className() const { return "UIView"; }
    // The layer class: an override installed on the class's "layerClass"
    // slot (a std::function<std::string()>) wins, else layerClassDefault().
    std::string layerClass() const;
    virtual std::string layerClassDefault() const { return "CALayer"; }
    // Created from layerClass() on first use.
    ca::Layer& layer();
    // Makes the next layer() call build the layer again (after the layer class changed).
    void resetLayer();

    cg::Rect frame() const;
    void setFrame(const cg::Rect& r);
    cg::Rect bounds() const { return m_Bounds; }
    void setBounds(const cg::Rect& r);
    cg::Point center() const { return m_Center; }
    void setCenter(cg::Point c) { m_Center = c; }
    cg::AffineTransform transform() const { return m_Transform; }
    void setTransform(const cg::AffineTransform& t) { m_Transform = t; }
    double contentScaleFactor() const { return m_ContentScale; }
    void setContentScaleFactor(double s);
    uint32_t autoresizingMask() const { return m_Autoresizing; }
    void setAutoresizingMask(uint32_t m) { m_Autoresizing = m; }
    bool isMultipleTouchEnabled() const { return m_MultipleTouch; }
    void setMultipleTouchEnabled(bool e) { m_MultipleTouch = e; }
    bool isExclusiveTouch() const { return m_ExclusiveTouch; }
    void setExclusiveTouch(bool e) { m_ExclusiveTouch = e; }
    bool isUserInteractionEnabled() const { return m_UserInteraction; }
    void setUserInteractionEnabled(bool e) { m_UserInteraction = e; }
    bool isHidden() const { return m_Hidden; }
    void setHidden(bool h) { m_Hidden = h; }
    uint64_t accessibilityTraits() const { return m_AccessibilityTraits; }
    void setAccessibilityTraits(uint64_t t) { m_AccessibilityTraits = t; }

    // ---- tree
    View* superview() const { return m_Superview.lock().get(); }
    const std::vector<std::shared_ptr<View>>& subviews() const { return m_Subviews; }
    void addSubview(std::shared_ptr<View> v);
    void removeFromSuperview();
    void bringSubviewToFront(View* v);
    virtual Window* window() const;
    bool isDescendantOf(const View* v) const;

    // ---- layout
    virtual void layoutSubviews();
    void setNeedsLayout() { m_NeedsLayout = true; }
    bool needsLayout() const { return m_NeedsLayout; }
    // Lays out this view (when flagged) and then its subviews.
    void layoutIfNeeded();
    std::shared_ptr<View> snapshotViewAfterScreenUpdates(bool afterUpdates);
    static void setAnimationsEnabled(bool e);
    static bool areAnimationsEnabled();

    // ---- selectors and hit testing
    // True when the class answers `selector` in the class registry.
    virtual bool respondsTo(const std::string& selector) const;
    // Point in this view's coordinates; the deepest visible, interactive view
    // containing it, front-most first. Null when outside.
    View* hitTest(cg::Point p);
    bool pointInside(cg::Point p) const { return m_Bounds.contains(p); }

    // Maps a point of this view into its superview's coordinates, and back.
    cg::Point convertToSuperview(cg::Point p) const;
    cg::Point convertFromSuperview(cg::Point p) const;

    Responder* nextResponder() const override;
    // The controller whose view this is (its next responder).
    Responder* viewDelegate() const { return m_ViewDelegate; }
    void setViewDelegate(Responder* r) { m_ViewDelegate = r; }

protected:
    virtual void didMoveToWindow() {}

private:
    void propagateFrameToLayer();
    cg::Point m_Center;
    cg::Rect m_Bounds;
    cg::AffineTransform m_Transform;
    double m_ContentScale = 1;
    uint32_t m_Autoresizing = 0;
    bool m_MultipleTouch = false;
    bool m_ExclusiveTouch = false;
    bool m_UserInteraction = true;
    bool m_Hidden = false;
    bool m_NeedsLayout = true;
    uint64_t m_AccessibilityTraits = 0;
    std::weak_ptr<View> m_Superview;
    std::vector<std::shared_ptr<View>> m_Subviews;
    std::shared_ptr<ca::Layer> m_Layer;
    Responder* m_ViewDelegate = nullptr;
};
} // namespace plat::ui
