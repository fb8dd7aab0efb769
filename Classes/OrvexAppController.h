#pragma once
// The application delegate: owns the window, the engine view, the root view
// controller, the main display and the frame clock, and turns the
// application's life-cycle callbacks into calls of the engine's entry points.
// Rendering (display link, API choice) and view handling live in their own
// source files of the same class.
#include "platform/uikit/Application.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace plat::ca
{
class DisplayLink;
}
namespace plat::ui
{
class View;
class ViewController;
class Window;
} // namespace plat::ui

class OrvexView;
class DisplayConnection;
class RenderPluginDelegate;

class OrvexAppController : public plat::ui::ApplicationDelegate
{
public:
    // Raises an assertion failure for each retired customisation point a
    // subclass still answers (see answersRetiredSelector).
    OrvexAppController();
    ~OrvexAppController() override;

    // ---- life cycle
    bool applicationWillFinishLaunching(plat::ui::Application&) override;
    bool applicationDidFinishLaunching(plat::ui::Application&) override;
    void applicationWillResignActive(plat::ui::Application&) override;
    void applicationDidEnterBackground(plat::ui::Application&) override;
    void applicationWillEnterForeground(plat::ui::Application&) override;
    void applicationDidBecomeActive(plat::ui::Application&) override;
    void applicationDidReceiveMemoryWarning(plat::ui::Application&) override;
    void applicationWillTerminate(plat::ui::Application&) override;
    // A window's close: the engine's scripts hear the quit request and may
    // keep the application running.
    bool applicationShouldTerminate(plat::ui::Application&) override;
    uint32_t supportedInterfaceOrientationsForWindow(plat::ui::Application&, plat::ui::Window*) override;
    bool openURL(plat::ui::Application&, const std::string& url, const std::string* sourceApplication,
                 const std::any* annotation) override;
    void didReceiveLocalNotification(plat::ui::Application&, const std::string& body) override;

    void startOrvex(plat::ui::Application* application);

    // ---- customisation points
    virtual void preStartOrvex() {}
    virtual void shouldAttachRenderDelegate() {}
    virtual void willTransitionToViewControllerFromViewController(plat::ui::ViewController*, plat::ui::ViewController*)
    {
    }
    virtual std::shared_ptr<OrvexView> createOrvexView();
    virtual void willStartWithViewController(const std::shared_ptr<plat::ui::ViewController>& controller);
    // Retired customisation points: a subclass that still provides one says
    // so here ("createOrvexViewImpl", "createViewHierarchyImpl", "createViewHierarchy").
    virtual bool answersRetiredSelector(const std::string& selector) const { return false; }

    // ---- rendering
    void selectRenderingAPI();
    int renderingAPI() const;
    void createDisplayLink();
    void destroyDisplayLink();
    void repaintDisplayLink();
    void repaint();
    void processTouchEvents();
    void callbackGfxInited();
    void callbackPresent(const void* frameStats);
    void callbackFramerateChange(int frameRate);
    bool paused() const;
    void setPaused(bool paused);

    // ---- view handling
    std::shared_ptr<plat::ui::ViewController> createOrvexViewControllerDefault();
    // 1..4: the fixed controller of that orientation; else an assertion failure and null.
    std::shared_ptr<plat::ui::ViewController> createOrvexViewControllerForOrientation(int orientation);
    // The fixed controller of 1..4, made once and kept; 0 is an assertion failure.
    std::shared_ptr<plat::ui::ViewController> createRootViewControllerForOrientation(int orientation);
    std::shared_ptr<plat::ui::ViewController> createRootViewController();
    void createUI();
    void showGameUI();
    void transitionToViewController(const std::shared_ptr<plat::ui::ViewController>& controller);
    // Carries out the engine's pending orientation request, then clears it.
    void checkOrientationRequest();
    void orientInterface(int orientation);
    void orientOrvex(int orientation) { orientInterface(orientation); }
    void updateAppOrientation(int orientation);
    // Before the graphics device starts: the game view takes the orientation
    // and size its controller will come up in.
    void takeLaunchOrientation();
    void interfaceWillChangeOrientationTo(int orientation);
    void interfaceDidChangeOrientationFrom(int orientation);
    plat::ui::ViewController* topMostController() const;

    // ---- snapshot shown while inactive
    std::shared_ptr<plat::ui::View> createSnapshotView();
    void removeSnapshotView();

    // ---- accessors
    const std::shared_ptr<OrvexView>& orvexView() const { return _orvexView; }
    const std::shared_ptr<plat::ui::Window>& window() const { return _window; }
    const std::shared_ptr<plat::ui::View>& rootView() const { return _rootView; }
    const std::shared_ptr<plat::ui::ViewController>& rootViewController() const { return _rootController; }
    const std::shared_ptr<DisplayConnection>& mainDisplay() const { return _mainDisplay; }
    const std::shared_ptr<plat::ca::DisplayLink>& displayLink() const { return _displayLink; }
    const std::shared_ptr<plat::ui::View>& snapshotView() const { return _snapshotView; }
    int64_t interfaceOrientation() const { return _curOrientation; }
    const std::shared_ptr<plat::ui::ViewController>& viewControllerForOrientation(int slot) const
    {
        return _viewControllerForOrientation[size_t(slot)];
    }
    const std::shared_ptr<RenderPluginDelegate>& renderDelegate() const { return _renderDelegate; }
    void setRenderDelegate(std::shared_ptr<RenderPluginDelegate> d) { _renderDelegate = std::move(d); }
    const std::function<void()>& quitHandler() const { return _quitHandler; }
    void setQuitHandler(std::function<void()> handler) { _quitHandler = std::move(handler); }

private:
    std::shared_ptr<OrvexView> _orvexView;
    std::shared_ptr<plat::ca::DisplayLink> _displayLink;
    std::shared_ptr<plat::ui::Window> _window;
    std::shared_ptr<plat::ui::View> _rootView;
    std::shared_ptr<plat::ui::ViewController> _rootController;
    std::shared_ptr<plat::ui::View> _snapshotView;
    std::shared_ptr<DisplayConnection> _mainDisplay;
    std::array<std::shared_ptr<plat::ui::ViewController>, 5> _viewControllerForOrientation;
    int64_t _curOrientation = 0;
    std::shared_ptr<RenderPluginDelegate> _renderDelegate;
    std::function<void()> _quitHandler;
    bool _startScheduled = false;
};

// The delegate the application created; null before launch.
OrvexAppController* GetAppController();
