#pragma once
// The shell's view controllers: the base controller, which posts the
// view-controller notifications and carries the rotation handlers, the
// autorotating controller and the four fixed-orientation controllers; the
// notifications' listener registration; and the installation of rotation
// handlers on a controller class by name.
#include "platform/coregraphics/Geometry.h"
#include "platform/uikit/ViewController.h"

#include <any>
#include <functional>
#include <set>
#include <string>

namespace plat::ns
{
struct Notification;
}

extern const char* const kOrvexViewWillLayoutSubviews;         // "kOrvexViewWillLayoutSubviews"
extern const char* const kOrvexViewDidLayoutSubviews;          // "kOrvexViewDidLayoutSubviews"
extern const char* const kOrvexViewWillDisappear;              // "kOrvexViewWillDisappear"
extern const char* const kOrvexViewDidDisappear;               // "kOrvexViewDidDisappear"
extern const char* const kOrvexViewWillAppear;                 // "kOrvexViewWillAppear"
extern const char* const kOrvexViewDidAppear;                  // "kOrvexViewDidAppear"
extern const char* const kOrvexInterfaceWillChangeOrientation; // "kOrvexInterfaceWillChangeOrientation"
extern const char* const kOrvexInterfaceDidChangeOrientation;  // "kOrvexInterfaceDidChangeOrientation"

// Rotation handlers a controller class carries: before 8.0 the will/did
// pair, from 8.0 the size transition.
using WillRotateHandler = std::function<void(plat::ui::ViewController&, int toOrientation, double duration)>;
using DidRotateHandler = std::function<void(plat::ui::ViewController&, int fromOrientation)>;
using TransitionHandler =
    std::function<void(plat::ui::ViewController&, plat::cg::Size, plat::ui::TransitionCoordinator*)>;

// Replaces the method behind `selector` of the named class; the class must
// already answer the selector (assertion "m" otherwise).
void ObjCSetKnownInstanceMethod(const std::string& className, const std::string& selector, std::any impl);
// With a transition handler on 8.0 and newer only the transition is
// installed; otherwise the will/did pair.
void InstallRotationHandlers(const std::string& className, WillRotateHandler willRotate, DidRotateHandler didRotate,
                             TransitionHandler transition);

// Posts the notification with the root view controller as sender.
void PostViewControllerNotification(const char* name);

// Objects that follow the view controllers: each answers some of the eight
// listener selectors ("viewWillLayoutSubviews:", ..., "interfaceDidChangeOrientation:").
class ViewControllerListener
{
public:
    explicit ViewControllerListener(std::set<std::string> answered) : m_Answered(std::move(answered)) {}
    virtual ~ViewControllerListener();
    bool respondsTo(const std::string& selector) const { return m_Answered.count(selector) != 0; }
    // Called with the notification's name for every registered selector.
    virtual void onNotification(const plat::ns::Notification& notification) = 0;

private:
    std::set<std::string> m_Answered;
};
void ShellRegisterViewControllerListener(ViewControllerListener* listener);
void ShellUnregisterViewControllerListener(ViewControllerListener* listener);

class OrvexViewControllerBase : public plat::ui::ViewController
{
public:
    OrvexViewControllerBase();
    // The class name the rotation handlers are looked up under.
    virtual std::string className() const { return "OrvexViewControllerBase"; }

    bool shouldAutorotate() const override { return true; }
    // "UIStatusBarHidden" (YES when absent), read once per process.
    bool prefersStatusBarHidden() const override;
    // 1 for "UIStatusBarStyleLightContent", else 0; read once per process.
    int preferredStatusBarStyle() const override;

    void viewWillLayoutSubviews() override;
    void viewDidLayoutSubviews() override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    void viewWillTransitionToSize(plat::cg::Size size, plat::ui::TransitionCoordinator& coordinator) override;
    void willRotateToInterfaceOrientation(int orientation, double duration) override;
    void didRotateFromInterfaceOrientation(int orientation) override;
};

// Follows the device within the orientations the engine allows; only used
// while the engine asks for auto-rotation.
class OrvexDefaultViewController : public OrvexViewControllerBase
{
public:
    uint32_t supportedInterfaceOrientations() const override;
};

class OrvexPortraitOnlyViewController : public OrvexViewControllerBase
{
public:
    uint32_t supportedInterfaceOrientations() const override { return 1u << 1; }
    void viewWillAppear(bool animated) override;
};

class OrvexPortraitUpsideDownOnlyViewController : public OrvexViewControllerBase
{
public:
    uint32_t supportedInterfaceOrientations() const override { return 1u << 2; }
    void viewWillAppear(bool animated) override;
};

class OrvexLandscapeLeftOnlyViewController : public OrvexViewControllerBase
{
public:
    uint32_t supportedInterfaceOrientations() const override { return 1u << 4; }
    void viewWillAppear(bool animated) override;
};

class OrvexLandscapeRightOnlyViewController : public OrvexViewControllerBase
{
public:
    uint32_t supportedInterfaceOrientations() const override { return 1u << 3; }
    void viewWillAppear(bool animated) override;
};

// Forgets the cached Info.plist answers (between tests).
void ResetStatusBarSettingsForTests();
