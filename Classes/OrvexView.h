#pragma once
// The view the engine draws into and that receives the game's touches. Its
// layer class is chosen once for the process (an OpenGL ES or Metal layer);
// the view reports its pixel size and content orientation to the engine and
// decides when the main display's surface is rebuilt.
#include "platform/uikit/View.h"

class OrvexRenderingView : public plat::ui::View
{
public:
    using plat::ui::View::View;
    std::string className() const override { return "OrvexRenderingView"; }
    // No layer class until InitializeForAPI ran.
    std::string layerClassDefault() const override { return ""; }

    // Makes every rendering view answer the layer class of `api`: the
    // OpenGL ES layer for 2 and 3, the Metal layer for 4, none otherwise.
    static void InitializeForAPI(int api);
};

// A subview that resizes itself whenever the game view lays out (overlays).
class OrvexViewLayoutObserver
{
public:
    virtual ~OrvexViewLayoutObserver() = default;
    virtual void onOrvexUpdateViewLayout() = 0;
};

class OrvexView : public OrvexRenderingView
{
public:
    // A frame alone draws at scale 1.
    explicit OrvexView(const plat::cg::Rect& frame, double scale = 1.0);
    // Frame = the main screen's bounds, scale = its native scale.
    static std::shared_ptr<OrvexView> InitFromMainScreen();
    std::string className() const override { return "OrvexView"; }

    void onUpdateSurfaceSize(plat::cg::Size size);
    void layoutSubviews() override;
    // Rebuilds the main display's surface when the layout, the requested
    // size, anti-aliasing, colour space, gamut or depth setting changed.
    void recreateRenderingSurfaceIfNeeded();
    void recreateRenderingSurface();
    void recreateGLESSurfaceIfNeeded() { recreateRenderingSurfaceIfNeeded(); }
    void recreateGLESSurface() { recreateRenderingSurface(); }
    int contentOrientation() const { return _curOrientation; }
    // The content turns with the interface: `to` from `from` (0: set directly).
    void willRotateToOrientationFromOrientation(int to, int from);
    void didRotate();
    bool shouldRecreateView() const { return _shouldRecreateView; }

    void touchesBegan(const plat::ui::TouchSet& touches, const plat::ui::Event& event) override;
    void touchesMoved(const plat::ui::TouchSet& touches, const plat::ui::Event& event) override;
    void touchesEnded(const plat::ui::TouchSet& touches, const plat::ui::Event& event) override;
    void touchesCancelled(const plat::ui::TouchSet& touches, const plat::ui::Event& event) override;

private:
    int _curOrientation = 0;
    bool _shouldRecreateView = false;
    plat::cg::Size _surfaceSize;
};
