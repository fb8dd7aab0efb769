/*
 * Carries view controller callbacks to the rest of the shell. Appearance and layout callbacks go
 * out as named notifications, which a listener receives for the selectors it answers to. Rotation
 * callbacks look up a handler by class name and selector in the class registry, and the handlers
 * installed here update the application controller, the keyboard and the view animations in a
 * fixed order. The controllers also decide the status bar's look from the bundle's settings and
 * which orientations are allowed.
 */
#include "Classes/UI/OrvexViewControllerBase.h"

#include "Classes/OrvexAppController.h"
#include "Classes/ShellApi.h"
#include "Classes/ShellFlags.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/OrientationSupport.h"
#include "engine/platform-ios/EngineShellApi.h"
#include "platform/core/AssertionHandler.h"
#include "platform/core/ClassRegistry.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/View.h"

#include <optional>

namespace ui = plat::ui;

// These names are used both when posting and in the listener table below, so the two sides match
// through the same constants.
const char* const kOrvexViewWillLayoutSubviews = "kOrvexViewWillLayoutSubviews";
const char* const kOrvexViewDidLayoutSubviews = "kOrvexViewDidLayoutSubviews";
const char* const kOrvexViewWillDisappear = "kOrvexViewWillDisappear";
const char* const kOrvexViewDidDisappear = "kOrvexViewDidDisappear";
const char* const kOrvexViewWillAppear = "kOrvexViewWillAppear";
const char* const kOrvexViewDidAppear = "kOrvexViewDidAppear";
const char* const kOrvexInterfaceWillChangeOrientation = "kOrvexInterfaceWillChangeOrientation";
const char* const kOrvexInterfaceDidChangeOrientation = "kOrvexInterfaceDidChangeOrientation";

namespace
{
// Keys into the class registry. Registration, installation and the lookups in the overrides must
// use the same strings, or a handler is not found.
constexpr const char* kSelWillRotate = "willRotateToInterfaceOrientation:duration:";
constexpr const char* kSelDidRotate = "didRotateFromInterfaceOrientation:";
constexpr const char* kSelTransition = "viewWillTransitionToSize:withTransitionCoordinator:";

// An empty optional means the bundle has not been asked yet; once filled, the value is kept for
// later queries.
struct StatusBarSettings
{
    std::optional<bool> hidden;
    std::optional<int> style;
};

// One set of values shared by all controllers, created on first use.
StatusBarSettings& StatusBar()
{
    static StatusBarSettings s_Settings;
    return s_Settings;
}

// The controller classes whose rotation handlers are looked up by name.
void RegisterControllerClasses()
{
    // The static's initializer runs once, however often handlers are installed.
    static const bool s_Registered = []
    {
        plat::objc::ClassInfo base;
        base.name = "UIViewController";
        base.selectors = {kSelWillRotate, kSelDidRotate, kSelTransition};
        plat::objc::RegisterClass(base);
        plat::objc::ClassInfo orvex;
        orvex.name = "OrvexViewControllerBase";
        // This class lists no selectors of its own; the three rotation selectors are declared on
        // the base named here.
        orvex.base = "UIViewController";
        plat::objc::RegisterClass(orvex);
        return true;
    }();
    (void)s_Registered;
}

// ---- the base class's rotation handlers

void WillRotate(ui::ViewController&, int to, double)
{
    // The turn is animated if the engine leaves autorotation to the system; DidRotate switches
    // animations back on in either case.
    ui::View::setAnimationsEnabled(EngineUseOSAutorotation());
    if (OrvexAppController* app = GetAppController())
        app->interfaceWillChangeOrientationTo(to);
    // Opens the keyboard's reorientation, which DidRotate closes with FinishReorientation. A
    // handler that replaces one of the two has to keep the pair together.
    KeyboardDelegate::StartReorientation();
    PostViewControllerNotification(kOrvexInterfaceWillChangeOrientation);
}

// Lays the view out first, so the application controller hears of the finished turn after the view
// has had its layout pass. Observers are notified last, when the keyboard is done and animations
// are on again.
void DidRotate(ui::ViewController& vc, int from)
{
    if (vc.isViewLoaded())
        vc.view()->layoutSubviews();
    if (OrvexAppController* app = GetAppController())
        app->interfaceDidChangeOrientationFrom(from);
    KeyboardDelegate::FinishReorientation();
    ui::View::setAnimationsEnabled(true);
    PostViewControllerNotification(kOrvexInterfaceDidChangeOrientation);
}

// The newer form of the rotation callbacks: it is given a transform instead of an orientation, so
// the target is worked out from the current orientation and the angle. One call covers both halves
// of the turn, with the second half in the coordinator's completion.
void Transition(ui::ViewController& vc, plat::cg::Size, ui::TransitionCoordinator* coordinator)
{
    const int cur = ClampOrientation(vc.interfaceOrientation());
    const plat::cg::AffineTransform t =
        coordinator ? coordinator->targetTransform() : plat::cg::AffineTransform{0, 0, 0, 0, 0, 0};
    // With cur 1 and a quarter turn of 90 degrees the target is 3, and the check below wants bit 1
    // << 3 = 8 in the controller's mask. A resize without rotation gives the target cur.
    const int target = ClampOrientation(OrientationAfterTransform(cur, t));
    // Leaves before any state is touched, so a refused target needs nothing undone.
    if (!(vc.supportedInterfaceOrientations() & OrientationMaskBit(target)))
        return;
    ui::View::setAnimationsEnabled(EngineUseOSAutorotation());
    // The keyboard keeps its request through the hide notifications the
    // rotation sends.
    KeyboardDelegate::StartReorientation();
    if (OrvexAppController* app = GetAppController())
        app->interfaceWillChangeOrientationTo(target);
    if (!coordinator)
    {
        KeyboardDelegate::FinishReorientation();
        return;
    }
    // The completion runs later and must not keep the controller alive or use it after it is gone,
    // hence the weak reference.
    std::weak_ptr<ui::ViewController> weak = vc.weak_from_this();
    coordinator->animateAlongsideTransition(nullptr,
                                            [weak, cur]
                                            {
                                                if (auto c = weak.lock(); c && c->isViewLoaded())
                                                    c->view()->setNeedsLayout();
                                                // Done even if the controller has gone meanwhile, as
                                                // the application controller and the keyboard were
                                                // already told that the turn began.
                                                if (OrvexAppController* app = GetAppController())
                                                    app->interfaceDidChangeOrientationFrom(cur);
                                                KeyboardDelegate::FinishReorientation();
                                                ui::View::setAnimationsEnabled(true);
                                            });
}

void Post(const char* name)
{
    PostViewControllerNotification(name);
}
} // namespace

// Sets the implementation for a selector the class is known to answer. The classes are registered
// first, since the check below consults the registry and a misspelt selector is meant to stop
// there.
void ObjCSetKnownInstanceMethod(const std::string& className, const std::string& selector, std::any impl)
{
    RegisterControllerClasses();
    PLAT_ASSERT(plat::objc::RespondsTo(className, selector), "m");
    plat::objc::SetMethod(className, selector, std::move(impl));
}

// Installs either the transition handler or the older pair, not both, so one rotation is not
// handled twice. The pair is used before iOS 8 or when no transition handler is given. The
// handlers are passed on in their declared types, and the overrides ask for those same types in
// GetMethodAs.
void InstallRotationHandlers(const std::string& className, WillRotateHandler willRotate, DidRotateHandler didRotate,
                             TransitionHandler transition)
{
    if (transition && g_ShellFlags.ios80OrNewer)
    {
        ObjCSetKnownInstanceMethod(className, kSelTransition, std::move(transition));
        return;
    }
    ObjCSetKnownInstanceMethod(className, kSelWillRotate, std::move(willRotate));
    ObjCSetKnownInstanceMethod(className, kSelDidRotate, std::move(didRotate));
}

void PostViewControllerNotification(const char* name)
{
    // The object sent along is the shell's root view controller, which need not be the controller
    // whose callback led to the post.
    plat::ns::NotificationCenter::Default().post(name, ShellGetRootViewController());
}

namespace
{
struct ListenerEntry
{
    const char* selector;
    const char* notification;
};
// Drives both registering and unregistering, so a notification added here is covered by both. Each
// selector is what a listener is asked about; the name beside it is what it then observes.
const ListenerEntry kListenerEntries[] = {
    {"viewWillLayoutSubviews:", kOrvexViewWillLayoutSubviews},
    {"viewDidLayoutSubviews:", kOrvexViewDidLayoutSubviews},
    {"viewWillDisappear:", kOrvexViewWillDisappear},
    {"viewDidDisappear:", kOrvexViewDidDisappear},
    {"viewWillAppear:", kOrvexViewWillAppear},
    {"viewDidAppear:", kOrvexViewDidAppear},
    {"interfaceWillChangeOrientation:", kOrvexInterfaceWillChangeOrientation},
    {"interfaceDidChangeOrientation:", kOrvexInterfaceDidChangeOrientation},
};
} // namespace

// The observers hold a plain pointer to the listener, so they have to go before the object does.
ViewControllerListener::~ViewControllerListener()
{
    ShellUnregisterViewControllerListener(this);
}

// Observes just the notifications whose selectors the listener answers at this moment; a null
// listener is ignored. The listener also serves as the observer key that removal passes back.
void ShellRegisterViewControllerListener(ViewControllerListener* listener)
{
    if (!listener)
        return;
    for (const ListenerEntry& e : kListenerEntries)
        if (listener->respondsTo(e.selector))
            plat::ns::NotificationCenter::Default().addObserver(listener, e.notification, nullptr,
                                                                [listener](const plat::ns::Notification& n)
                                                                { listener->onNotification(n); });
}

void ShellUnregisterViewControllerListener(ViewControllerListener* listener)
{
    // Goes through the whole table without asking respondsTo, so removal does not depend on what
    // the listener answers by now, for instance while it is being destroyed.
    for (const ListenerEntry& e : kListenerEntries)
        plat::ns::NotificationCenter::Default().removeObserver(listener, e.notification);
}

// ---------------------------------------------------------------- OrvexViewControllerBase

OrvexViewControllerBase::OrvexViewControllerBase()
{
    // Runs at each construction, but the handlers belong to the class name, not to the instance.
    InstallRotationHandlers("OrvexViewControllerBase", &WillRotate, &DidRotate, &Transition);
}

bool OrvexViewControllerBase::prefersStatusBarHidden() const
{
    StatusBarSettings& s = StatusBar();
    if (!s.hidden)
    {
        const plat::ns::PlistValue* v = plat::ns::Bundle::Main()->objectForInfoDictionaryKey("UIStatusBarHidden");
        // A missing key counts as hidden.
        s.hidden = v ? v->asBool(true) : true;
    }
    return *s.hidden;
}

int OrvexViewControllerBase::preferredStatusBarStyle() const
{
    StatusBarSettings& s = StatusBar();
    if (!s.style)
    {
        const plat::ns::PlistValue* v = plat::ns::Bundle::Main()->objectForInfoDictionaryKey("UIStatusBarStyle");
        // The kind is checked before the string is read, and a missing key, another kind or
        // another string gives style 0.
        s.style =
            v && v->kind() == plat::ns::PlistValue::Kind::String && v->asString() == "UIStatusBarStyleLightContent" ? 1
                                                                                                                    : 0;
    }
    return *s.style;
}

// This override and the five after it call the base class first and then post, so observers run
// when the base class has done its part.
void OrvexViewControllerBase::viewWillLayoutSubviews()
{
    ViewController::viewWillLayoutSubviews();
    Post(kOrvexViewWillLayoutSubviews);
}

void OrvexViewControllerBase::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    Post(kOrvexViewDidLayoutSubviews);
}

void OrvexViewControllerBase::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    Post(kOrvexViewWillDisappear);
}

void OrvexViewControllerBase::viewDidDisappear(bool animated)
{
    ViewController::viewDidDisappear(animated);
    Post(kOrvexViewDidDisappear);
}

void OrvexViewControllerBase::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    Post(kOrvexViewWillAppear);
}

void OrvexViewControllerBase::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    Post(kOrvexViewDidAppear);
}

void OrvexViewControllerBase::viewWillTransitionToSize(plat::cg::Size size, ui::TransitionCoordinator& coordinator)
{
    // The lookup uses the object's own class name. The handler runs before the base class passes
    // the transition on, and when none is found the base call still happens.
    if (auto handler = plat::objc::GetMethodAs<TransitionHandler>(className(), kSelTransition))
        (*handler)(*this, size, &coordinator);
    ViewController::viewWillTransitionToSize(size, coordinator);
}

void OrvexViewControllerBase::willRotateToInterfaceOrientation(int orientation, double duration)
{
    // Finds a handler where the older pair was installed; see InstallRotationHandlers.
    if (auto handler = plat::objc::GetMethodAs<WillRotateHandler>(className(), kSelWillRotate))
        (*handler)(*this, orientation, duration);
    ViewController::willRotateToInterfaceOrientation(orientation, duration);
}

void OrvexViewControllerBase::didRotateFromInterfaceOrientation(int orientation)
{
    if (auto handler = plat::objc::GetMethodAs<DidRotateHandler>(className(), kSelDidRotate))
        (*handler)(*this, orientation);
    ViewController::didRotateFromInterfaceOrientation(orientation);
}

uint32_t OrvexDefaultViewController::supportedInterfaceOrientations() const
{
    // With autorotation off the root controller is one fixed to a single orientation, so being
    // asked here then means the wrong controller is in use.
    PLAT_ASSERT(EngineAutorotationEnabled(),
                "OrvexDefaultViewController should be used only if orvex is set to autorotate");
    uint32_t mask = 0;
    // With 1 and 4 allowed the mask is 2 + 16 = 18. Bit 0 is not set, so Transition refuses a
    // target of 0.
    for (int o = 1; o <= 4; ++o)
        if (EngineIsOrientationAllowed(o))
            mask |= OrientationMaskBit(o);
    return mask;
}

namespace
{
// Does nothing when there is no application controller.
void UpdateAppOrientation(int orientation)
{
    if (OrvexAppController* app = GetAppController())
        app->updateAppOrientation(orientation);
}
} // namespace

void OrvexPortraitOnlyViewController::viewWillAppear(bool animated)
{
    // Goes before the base call, which posts the will-appear notification: observers then find the
    // application controller already at the new orientation. The three controllers below keep the
    // same order.
    UpdateAppOrientation(1);
    OrvexViewControllerBase::viewWillAppear(animated);
}

void OrvexPortraitUpsideDownOnlyViewController::viewWillAppear(bool animated)
{
    UpdateAppOrientation(2);
    OrvexViewControllerBase::viewWillAppear(animated);
}

void OrvexLandscapeLeftOnlyViewController::viewWillAppear(bool animated)
{
    // Landscape left is 4 and landscape right is 3, the numbers
    // createOrvexViewControllerForOrientation uses to choose these classes.
    UpdateAppOrientation(4);
    OrvexViewControllerBase::viewWillAppear(animated);
}

void OrvexLandscapeRightOnlyViewController::viewWillAppear(bool animated)
{
    UpdateAppOrientation(3);
    OrvexViewControllerBase::viewWillAppear(animated);
}

void ResetStatusBarSettingsForTests()
{
    // Empties both cached values, so the next query reads the bundle again.
    StatusBar() = StatusBarSettings{};
}
