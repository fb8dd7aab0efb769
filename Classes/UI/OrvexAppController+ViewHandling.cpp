// View handling of the application delegate: the engine view, the root view
// controller, the user interface at launch and the game view at start.
#include "Classes/Orvex/DisplayManager.h"
#include "Classes/Orvex/GlesHelper.h"
#include "Classes/OrvexAppController.h"
#include "Classes/OrvexView.h"
#include "Classes/ShellFlags.h"
#include "Classes/UI/OrvexViewControllers.h"
#include "engine/platform-ios/EngineShellApi.h"
#include "platform/core/AssertionHandler.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewController.h"
#include "platform/uikit/Window.h"

namespace ui = plat::ui;

namespace
{
int ClampOrientation(int o)
{
    return o > 4 ? 1 : o;
}
}

std::shared_ptr<OrvexView> OrvexAppController::createOrvexView()
{
    return OrvexView::InitFromMainScreen();
}

std::shared_ptr<ui::ViewController> OrvexAppController::createOrvexViewControllerDefault()
{
    return std::make_shared<OrvexDefaultViewController>();
}

std::shared_ptr<ui::ViewController> OrvexAppController::createRootViewController()
{
    // The engine's orientation requests pick among fixed-orientation
    // controllers once they are followed; until then the autorotating one
    // is the root.
    if (!_viewControllerForOrientation[0])
        _viewControllerForOrientation[0] = createOrvexViewControllerDefault();
    std::shared_ptr<ui::ViewController> controller = _viewControllerForOrientation[0];
    if (_curOrientation == 0)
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
        _orvexView->setContentOrientation(orientation);
}

void OrvexAppController::createUI()
{
    PLAT_ASSERT(_orvexView != nullptr, "_orvexView should be inited at this point");
    PLAT_ASSERT(_window != nullptr, "_window should be inited at this point");
    _rootController = createRootViewController();
    willStartWithViewController(_rootController);
    PLAT_ASSERT(_rootView != nullptr, "_rootView  should be inited at this point");
    PLAT_ASSERT(_rootController != nullptr, "_rootController should be inited at this point");
    _window->makeKeyAndVisible();
    ui::View::setAnimationsEnabled(false);
}

void OrvexAppController::showGameUI()
{
    _orvexView->recreateRenderingSurface();
    _window->addSubview(_rootView);
    _window->setRootViewController(_rootController);
    _window->bringSubviewToFront(_rootView.get());

    g_ShellFlags.engineStarted = true;
    g_ShellFlags.skipPresent = true;
    if (!EngineIsPausedByApplication())
        RunOneFrame();
    g_ShellFlags.skipPresent = false;

    repaint();
    ui::View::setAnimationsEnabled(true);
}

ui::ViewController* OrvexAppController::topMostController() const
{
    ui::ViewController* top = _window ? _window->rootViewController().get() : nullptr;
    while (top && top->presentedViewController())
        top = top->presentedViewController().get();
    return top;
}
