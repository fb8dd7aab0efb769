// View handling of the application delegate: the engine view, the root view
// controller (autorotating, or fixed to the orientation the engine asks
// for), the user interface at launch with the splash screen, the game view
// at start, and the orientation requests the engine makes.
#include "Classes/Orvex/DisplayManager.h"
#include "Classes/Orvex/GlesHelper.h"
#include "Classes/OrvexAppController.h"
#include "Classes/OrvexView.h"
#include "Classes/ShellFlags.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/OrvexViewControllerBase.h"
#include "Classes/UI/SplashScreen.h"
#include "engine/platform-ios/EngineShellApi.h"
#include "platform/core/AssertionHandler.h"
#include "platform/foundation/Bundle.h"
#include "platform/quartzcore/Layer.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"

namespace ui = plat::ui;

std::shared_ptr<OrvexView> OrvexAppController::createOrvexView()
{
    return OrvexView::InitFromMainScreen();
}

std::shared_ptr<ui::ViewController> OrvexAppController::createOrvexViewControllerDefault()
{
    return std::make_shared<OrvexDefaultViewController>();
}

std::shared_ptr<ui::ViewController> OrvexAppController::createOrvexViewControllerForOrientation(int orientation)
{
    switch (orientation)
    {
    case 1:
        return std::make_shared<OrvexPortraitOnlyViewController>();
    case 2:
        return std::make_shared<OrvexPortraitUpsideDownOnlyViewController>();
    case 3:
        return std::make_shared<OrvexLandscapeRightOnlyViewController>();
    case 4:
        return std::make_shared<OrvexLandscapeLeftOnlyViewController>();
    default:
        plat::AssertFail("bad UIInterfaceOrientation provided", __FILE__, __LINE__);
        return nullptr;
    }
}

std::shared_ptr<ui::ViewController> OrvexAppController::createRootViewControllerForOrientation(int orientation)
{
    if (orientation < 1 || orientation > 4)
    {
        plat::AssertFail("Bad UIInterfaceOrientation provided", __FILE__, __LINE__);
        return nullptr;
    }
    auto& slot = _viewControllerForOrientation[size_t(orientation)];
    if (!slot)
        slot = createOrvexViewControllerForOrientation(orientation);
    return slot;
}

std::shared_ptr<ui::ViewController> OrvexAppController::createRootViewController()
{
    std::shared_ptr<ui::ViewController> controller;
    if (EngineAutorotationEnabled())
    {
        if (!_viewControllerForOrientation[0])
            _viewControllerForOrientation[0] = createOrvexViewControllerDefault();
        controller = _viewControllerForOrientation[0];
        if (!controller)
            controller = createRootViewControllerForOrientation(ClampOrientation(EngineRequestedOrientation()));
    }
    else
    {
        controller = createRootViewControllerForOrientation(ClampOrientation(EngineRequestedOrientation()));
    }
    if (_curOrientation == 0 && controller)
        updateAppOrientation(ClampOrientation(controller->interfaceOrientation()));
    return controller;
}

void OrvexAppController::willStartWithViewController(const std::shared_ptr<ui::ViewController>& controller)
{
    _orvexView->setContentScaleFactor(ScreenNativeScale(*ui::Screen::Main()));
    _orvexView->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
    _rootView = _orvexView;
    controller->setView(_rootView);
}

void OrvexAppController::updateAppOrientation(int orientation)
{
    _curOrientation = orientation;
    if (_orvexView)
    {
        _orvexView->willRotateToOrientationFromOrientation(orientation, 0);
        _orvexView->didRotate();
    }
}

// By now the launch has turned the interface: the splash's controller brought
// the window to an orientation the bundle supports. When the game's root
// controller supports that orientation too, it comes up in it once installed
// (and the window keeps its size), so the game view takes that orientation and
// the window's size now: the graphics device's start then builds the rendering
// surface at the size it keeps, instead of upright first and again when the
// controller turns. Otherwise the controller turns the interface when it is
// installed, as before.
void OrvexAppController::takeLaunchOrientation()
{
    if (!_rootController || !_orvexView || !_window || _rootView != _orvexView)
        return;
    ui::Application& app = ui::Application::Shared();
    const int launch = ClampOrientation(app.statusBarOrientation());
    const uint32_t allowed =
        _rootController->supportedInterfaceOrientations() & supportedInterfaceOrientationsForWindow(app, _window.get());
    if (!(allowed & OrientationMaskBit(launch)))
        return;
    _rootController->setInterfaceOrientation(launch);
    if (launch != int(_curOrientation))
        updateAppOrientation(launch);
    _orvexView->setFrame(_window->bounds());
    _orvexView->layoutIfNeeded();
}

void OrvexAppController::interfaceWillChangeOrientationTo(int orientation)
{
    const int old = int(_curOrientation);
    _curOrientation = orientation;
    if (_orvexView)
        _orvexView->willRotateToOrientationFromOrientation(orientation, old);
}

void OrvexAppController::interfaceDidChangeOrientationFrom(int)
{
    if (_orvexView)
        _orvexView->didRotate();
}

void OrvexAppController::createUI()
{
    PLAT_ASSERT(_orvexView != nullptr, "_orvexView should be inited at this point");
    PLAT_ASSERT(_window != nullptr, "_window should be inited at this point");
    _rootController = createRootViewController();
    if (_rootController)
        willStartWithViewController(_rootController);
    PLAT_ASSERT(_rootView != nullptr, "_rootView  should be inited at this point");
    PLAT_ASSERT(_rootController != nullptr, "_rootController should be inited at this point");
    _window->makeKeyAndVisible();
    ui::View::setAnimationsEnabled(false);

    ShowSplashScreen(_window);
    const plat::ns::PlistValue* style =
        plat::ns::Bundle::Main()->objectForInfoDictionaryKey("Orvex_LoadingActivityIndicatorStyle");
    ShowActivityIndicator(SplashScreenView(), style ? int(style->asInteger(-1)) : -1);
}

void OrvexAppController::showGameUI()
{
    HideActivityIndicator();
    HideSplashScreen();
    checkOrientationRequest();
    _orvexView->recreateRenderingSurface();
    _window->addSubview(_rootView);
    _window->setRootViewController(_rootController);
    _window->bringSubviewToFront(_rootView.get());
    // The splash may have turned the interface since the root controller
    // was made: the game view starts in the orientation it finds.
    if (const int o = ClampOrientation(_rootController->interfaceOrientation()); o != _curOrientation)
        updateAppOrientation(o);

    g_ShellFlags.engineStarted = true;
    RunOneFrameUnpresented();

    repaint();
    ui::View::setAnimationsEnabled(true);
}

void OrvexAppController::transitionToViewController(const std::shared_ptr<ui::ViewController>& controller)
{
    willTransitionToViewControllerFromViewController(controller.get(), _rootController.get());
    _window->setHidden(true);
    if (_rootController)
        _rootController->setView(nullptr);
    _window->setRootViewController(nullptr);
    // The new controller comes up in the interface's current orientation.
    if (controller && _rootController)
        controller->setInterfaceOrientation(_rootController->interfaceOrientation());
    _rootController = controller;
    if (_rootController)
    {
        _rootController->setView(_rootView);
        _window->setRootViewController(_rootController);
    }
    _window->makeKeyAndVisible();
    _window->layoutSubviews();
}

void OrvexAppController::checkOrientationRequest()
{
    if (!EngineHasOrientationRequest())
        return;
    if (EngineAutorotationEnabled())
    {
        if (_rootController != _viewControllerForOrientation[0])
        {
            transitionToViewController(createRootViewController());
            ui::ViewController::attemptRotationToDeviceOrientation();
        }
    }
    else
    {
        orientInterface(ClampOrientation(EngineRequestedOrientation()));
    }
    EngineClearOrientationRequest();
}

void OrvexAppController::orientInterface(int orientation)
{
    if (orientation == _curOrientation && _rootController != _viewControllerForOrientation[0])
        return;
    if (g_ShellFlags.engineStarted)
        EngineNotifyOrientationChanged();
    KeyboardDelegate::StartReorientation();
    plat::ca::Transaction::begin();
    const int old = int(_curOrientation);
    interfaceWillChangeOrientationTo(orientation);
    // The fixed controller allows only this orientation: showing it turns
    // the interface.
    if (std::shared_ptr<ui::ViewController> controller = createRootViewControllerForOrientation(orientation))
        transitionToViewController(controller);
    interfaceDidChangeOrientationFrom(old);
    ui::Application::Shared().setStatusBarOrientation(orientation);
    plat::ca::Transaction::commit();
    KeyboardDelegate::FinishReorientation();
}

ui::ViewController* OrvexAppController::topMostController() const
{
    ui::ViewController* top = _window ? _window->rootViewController().get() : nullptr;
    while (top && top->presentedViewController())
        top = top->presentedViewController().get();
    return top;
}

extern "C" void ShellAttemptRotationToDeviceOrientation(void)
{
    ui::ViewController::attemptRotationToDeviceOrientation();
}
