#pragma once
// View controllers: own a view (loaded on first use), answer the orientation
// and status-bar questions, receive appearance and transition calls, and
// present other controllers modally.
#include "platform/coregraphics/Geometry.h"
#include "platform/uikit/Responder.h"

#include <functional>
#include <memory>
#include <vector>

namespace plat::ui
{
class View;

// Interface orientations as the platform numbers them.
enum InterfaceOrientation : int
{
    kOrientationUnknown = 0,
    kOrientationPortrait = 1,
    kOrientationPortraitUpsideDown = 2,
    kOrientationLandscapeRight = 3,
    kOrientationLandscapeLeft = 4,
};

constexpr uint32_t OrientationMaskOf(int o)
{
    return 1u << unsigned(o);
}
constexpr uint32_t kOrientationMaskAll = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4);
constexpr uint32_t kOrientationMaskAllButUpsideDown = (1u << 1) | (1u << 3) | (1u << 4);

// The rotation of the content when the interface turns to `o`, in radians,
// measured from portrait.
double InterfaceRotationAngle(int o);

// Handed to a controller while the interface size changes: the rotation
// between the old and new orientation, and completions run when the
// transition ends.
class TransitionCoordinator
{
public:
    explicit TransitionCoordinator(cg::AffineTransform target) : m_Target(target) {}
    cg::AffineTransform targetTransform() const { return m_Target; }
    void animateAlongsideTransition(std::function<void()> animation, std::function<void()> completion);
    // Runs the animations, then the completions (the host calls it).
    void finish();

private:
    cg::AffineTransform m_Target;
    std::vector<std::function<void()>> m_Animations;
    std::vector<std::function<void()>> m_Completions;
};

class ViewController : public Responder, public std::enable_shared_from_this<ViewController>
{
public:
    ~ViewController() override;

    std::shared_ptr<View> view();
    void setView(std::shared_ptr<View> v);
    bool isViewLoaded() const { return m_View != nullptr; }

    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual uint32_t supportedInterfaceOrientations() const { return kOrientationMaskAllButUpsideDown; }
    virtual bool shouldAutorotate() const { return true; }
    virtual bool prefersStatusBarHidden() const { return false; }
    virtual int preferredStatusBarStyle() const { return 0; }
    virtual void viewWillAppear(bool) {}
    virtual void viewDidAppear(bool) {}
    virtual void viewWillDisappear(bool) {}
    virtual void viewDidDisappear(bool) {}
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    // System version 8 and later.
    virtual void viewWillTransitionToSize(cg::Size size, TransitionCoordinator& coordinator) {}
    // Before 8.0.
    virtual void willRotateToInterfaceOrientation(int o, double duration) {}
    virtual void didRotateFromInterfaceOrientation(int o) {}

    int interfaceOrientation() const { return m_Orientation; }
    void setInterfaceOrientation(int o) { m_Orientation = o; }

    // Presents `vc` over this one: its view fills this controller's window
    // and appearance calls are made; `done` runs afterwards.
    void presentViewController(std::shared_ptr<ViewController> vc, bool animated, std::function<void()> done);
    // Dismisses the controller this one presented (or itself when it was presented).
    void dismissViewController(bool animated, std::function<void()> done);
    std::shared_ptr<ViewController> presentedViewController() const { return m_Presented; }
    ViewController* presentingViewController() const { return m_Presenting.lock().get(); }

    // Asks the application to check the device orientation against what the
    // controllers allow, and to rotate when they now allow it.
    static void attemptRotationToDeviceOrientation();

    Responder* nextResponder() const override;

private:
    std::shared_ptr<View> m_View;
    std::shared_ptr<ViewController> m_Presented;
    std::weak_ptr<ViewController> m_Presenting;
    int m_Orientation = kOrientationPortrait;
};
} // namespace plat::ui
