/*
 * Puts launch art over the window, keeps it turned the right way and takes it down on request.
 * ShowSplashScreen builds a controller, whose create reads the supported orientations from the
 * bundle into the settings, adds the splash view to the window and has it load its art. Rotation
 * events reach free functions installed under the controller's class name, which act on the splash
 * through the same file-level pointers and settings. HideSplashScreen releases the view and the
 * controller, while the activity indicator has its own pointer and lifetime.
 */
#include "Classes/UI/SplashScreen.h"

#include "Classes/Orvex/DisplayManager.h"
#include "Classes/ShellFlags.h"
#include "Classes/UI/OrientationSupport.h"
#include "engine/platform-ios/EngineShellApi.h"
#include "platform/core/ClassRegistry.h"
#include "platform/foundation/Bundle.h"
#include "platform/uikit/Device.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/Window.h"

#include <algorithm>
#include <cmath>

namespace ui = plat::ui;

namespace
{
// Owning references. Instance() and the getters hand out raw pointers, which callers must not keep
// past the matching Hide call.
std::shared_ptr<SplashScreen> s_Splash;
std::shared_ptr<SplashScreenController> s_Controller;
std::shared_ptr<ActivityIndicator> s_Indicator;
// Written by create and not cleared by HideSplashScreen, so GetSplashSettings still answers after
// the splash is gone.
SplashSettings s_Settings;

int Idiom()
{
    return ui::Device::Current().userInterfaceIdiom();
}

// A missing key and a value that is not a string both give "", so callers need no null check.
std::string InfoString(const char* key)
{
    const plat::ns::PlistValue* v = plat::ns::Bundle::Main()->objectForInfoDictionaryKey(key);
    return v && v->kind() == plat::ns::PlistValue::Kind::String ? v->asString() : std::string();
}

// An idiom other than 0 and 1 gets an empty name, which sends updateOrientation straight to the
// launch images.
std::string StoryboardNameForIdiom(int idiom)
{
    if (idiom == 0)
        return "LaunchScreen-iPhone";
    if (idiom == 1)
        return "LaunchScreen-iPad";
    return {};
}

// Either side may match, so 320 x 568 and 568 x 320 count as the same screen. The test is exact
// and expects points, not pixels.
bool HasSide(double w, double h, double side)
{
    return w == side || h == side;
}

void RegisterSplashClass()
{
    // The initializer of a function-local static runs once, so building several controllers
    // registers the class a single time.
    static const bool s_Registered = []
    {
        plat::objc::ClassInfo info;
        info.name = "SplashScreenController";
        info.base = "OrvexViewControllerBase";
        plat::objc::RegisterClass(info);
        return true;
    }();
    (void)s_Registered;
}

// ---- the splash controller's rotation handlers

void SplashWillRotate(ui::ViewController&, int to, double)
{
    // A rotation can arrive after HideSplashScreen, hence the null test.
    if (s_Settings.rotates && s_Splash)
        s_Splash->updateOrientation(ClampOrientation(to));
}

void SplashDidRotate(ui::ViewController& vc, int)
{
    // A splash with a fixed orientation is turned back to it once the interface has rotated.
    if (!s_Settings.rotates && s_Splash)
        OrientView(&vc, s_Splash.get(), s_Settings.defaultOrientation);
}

void SplashTransition(ui::ViewController& vc, plat::cg::Size, ui::TransitionCoordinator* coordinator)
{
    const plat::cg::AffineTransform t =
        coordinator ? coordinator->targetTransform() : plat::cg::AffineTransform{0, 0, 0, 0, 0, 0};
    // The size transition carries no orientation, so the target is worked out from the current one
    // and the transition's transform.
    const int target = OrientationAfterTransform(ClampOrientation(vc.interfaceOrientation()), t);
    if (s_Settings.rotates && s_Splash)
        s_Splash->updateOrientation(target);
    if (!coordinator)
        return;
    // Held weakly so that a pending transition does not keep a dismissed controller alive.
    std::weak_ptr<ui::ViewController> weak = vc.weak_from_this();
    coordinator->animateAlongsideTransition(nullptr,
                                            [weak]
                                            {
                                                auto c = weak.lock();
                                                // Tested again here because the splash may have been
                                                // hidden while the transition ran.
                                                if (c && !s_Settings.rotates && s_Splash)
                                                    OrientView(c.get(), s_Splash.get(), s_Settings.defaultOrientation);
                                            });
}
} // namespace

// With portrait as the only supported family, orientation 3 misses both tests and falls through to
// "-Portrait", so the name stays within the supported art.
std::string SplashOrientationSuffix(int o, const SplashSettings& s)
{
    if (!s.rotates)
        return {};
    const bool portrait = s.portrait || s.portraitUpsideDown;
    const bool landscape = s.landscapeLeft || s.landscapeRight;
    if ((o == 1 || o == 2) && portrait)
        return "-Portrait";
    if ((o == 3 || o == 4) && landscape)
        return "-Landscape";
    return portrait ? "-Portrait" : "-Landscape";
}

std::string LaunchImageAssetName(int idiom, double w, double h)
{
    if (idiom == 1)
        return "LaunchImage~iPad";
    if (idiom != 0)
        return "LaunchImage";
    if (HasSide(w, h, 568))
        return "LaunchImage~568h";
    if (HasSide(w, h, 667))
        return "LaunchImage~667h";
    if (HasSide(w, h, 736))
        return "LaunchImage~736h";
    return "LaunchImage";
}

// Examples with 7.0 or newer: a 320 x 568 phone at scale 2 without suffix gives
// "LaunchImage-700-568h@2x"; a 736-point phone at scale 3 in landscape gives
// "LaunchImage-800-Landscape-736h@3x"; a pad at scale 2 in portrait gives
// "LaunchImage-700-Portrait@2x~ipad".
std::string LaunchImageFileName(int idiom, double w, double h, double scale, bool ios70OrNewer,
                                const std::string& orientationSuffix)
{
    std::string version = ios70OrNewer ? "-700" : "";
    if (idiom == 1)
    {
        const double s = std::min(scale, 2.0);
        return "LaunchImage" + version + orientationSuffix + (s > 1 ? "@2x" : "") + "~ipad";
    }
    const double s = std::min(scale, 3.0);
    std::string scalePart = s > 2 ? "@3x" : s > 1 ? "@2x" : "";
    std::string height;
    if (HasSide(w, h, 568))
        height = "-568h";
    else if (HasSide(w, h, 667))
    {
        height = "-667h";
        // The 667 and 736 sizes replace the version part whatever ios70OrNewer says.
        version = "-800";
        if (scale > 2)
            scalePart = "@2x"; // the zoomed display of a larger phone
    }
    else if (HasSide(w, h, 736))
    {
        height = "-736h";
        version = "-800";
    }
    return "LaunchImage" + version + orientationSuffix + height + scalePart;
}

// ---------------------------------------------------------------- SplashScreen

SplashScreen* SplashScreen::Instance()
{
    return s_Splash.get();
}

void SplashScreen::updateOrientation(int orientation)
{
    auto main = ui::Screen::Main();
    const float native = ScreenNativeScale(*main);
    // Points times native scale, cut to whole pixels: 375 x 667 at 2 reports 750 x 1334. This
    // comes before the early return below, so the engine gets the size with storyboard art too.
    EngineSetScreenSize(int(bounds().size.width * native), int(bounds().size.height * native), orientation);

    const std::string storyboard = StoryboardNameForIdiom(Idiom());
    // The nib must also be in the bundle; otherwise the launch images serve as fallback.
    if (!storyboard.empty() && s_Settings.usesStoryboard &&
        !plat::ns::Bundle::Main()->pathForResource(storyboard, "nib").empty())
    {
        // Loaded once and kept, since layoutSubviews fits the same view to each new size. A nib
        // without objects leaves this null and falls through to the images.
        if (!m_XibView)
        {
            auto objects = ui::LoadNibNamed(storyboard);
            if (!objects.empty())
            {
                m_XibView = objects.front();
                addSubview(m_XibView);
            }
        }
        if (m_XibView)
            return;
    }

    const double w = main->bounds().size.width, h = main->bounds().size.height;
    std::shared_ptr<ui::Image> image;
    if (g_ShellFlags.ios70OrNewer)
    {
        // The asset name ignores the orientation; only the file name tried next depends on it.
        m_LastImageName = LaunchImageAssetName(Idiom(), w, h);
        image = ui::ImageNamed(m_LastImageName);
    }
    if (!image)
    {
        m_LastImageName = LaunchImageFileName(Idiom(), w, h, main->scale(), g_ShellFlags.ios70OrNewer,
                                              SplashOrientationSuffix(orientation, s_Settings));
        const std::string path = plat::ns::Bundle::Main()->pathForResource(m_LastImageName, "png");
        if (!path.empty())
            image = ui::Image::WithContentsOfFile(path, main->scale());
    }
    // The image view is created on the first call and reused afterwards, so a rotation swaps the
    // picture without stacking views.
    if (!m_ImageView)
    {
        m_ImageView = std::make_shared<ui::ImageView>(image);
        addSubview(m_ImageView);
    }
    else
        m_ImageView->setImage(image);
    setNeedsLayout();
}

void SplashScreen::layoutSubviews()
{
    if (m_XibView)
        m_XibView->setFrame(bounds());
    else if (m_ImageView)
        m_ImageView->setFrame(bounds());
    ImageView::layoutSubviews();
}

void SplashScreen::FreeSubviews()
{
    // Detached before the references are dropped, because a superview keeps its own reference to
    // its subviews.
    if (m_ImageView)
        m_ImageView->removeFromSuperview();
    if (m_XibView)
        m_XibView->removeFromSuperview();
    m_ImageView.reset();
    m_XibView.reset();
}

// ---------------------------------------------------------------- SplashScreenController

SplashScreenController::SplashScreenController()
{
    // The class must be registered first, as the handlers are installed by its name.
    RegisterSplashClass();
    InstallRotationHandlers("SplashScreenController", &SplashWillRotate, &SplashDidRotate, &SplashTransition);
}

SplashScreenController* SplashScreenController::Instance()
{
    return s_Controller.get();
}

uint32_t SplashScreenController::supportedInterfaceOrientations() const
{
    uint32_t mask = 0;
    if (s_Settings.portrait)
        mask |= OrientationMaskBit(1);
    if (s_Settings.portraitUpsideDown)
        mask |= OrientationMaskBit(2);
    if (s_Settings.landscapeRight)
        mask |= OrientationMaskBit(3);
    if (s_Settings.landscapeLeft)
        mask |= OrientationMaskBit(4);
    return mask;
}

void SplashScreenController::create(const std::shared_ptr<ui::Window>& window)
{
    SplashSettings s;
    if (const plat::ns::PlistValue* list =
            plat::ns::Bundle::Main()->objectForInfoDictionaryKey("UISupportedInterfaceOrientations"))
        for (const plat::ns::PlistValue& v : list->asArray())
        {
            // Entries that are not strings are skipped. The flags below only accumulate, so order
            // and duplicates do not matter.
            if (v.kind() != plat::ns::PlistValue::Kind::String)
                continue;
            const std::string& name = v.asString();
            s.portrait |= name == "UIInterfaceOrientationPortrait";
            s.portraitUpsideDown |= name == "UIInterfaceOrientationPortraitUpsideDown";
            s.landscapeRight |= name == "UIInterfaceOrientationLandscapeRight";
            s.landscapeLeft |= name == "UIInterfaceOrientationLandscapeLeft";
        }
    const int idiom = Idiom();
    auto main = ui::Screen::Main();
    const plat::cg::Rect screenBounds = main->bounds();
    // Pads rotate, and among phones only the 736-point size: 414 x 736 does, 375 x 667 does not.
    s.rotates = idiom != 0 || HasSide(screenBounds.size.width, screenBounds.size.height, 736);
    const std::string storyboard = InfoString("UILaunchStoryboardName");
    s.usesStoryboard = !storyboard.empty() && g_ShellFlags.ios80OrNewer &&
                       storyboard == (idiom == 1 ? "LaunchScreen-iPad" : "LaunchScreen-iPhone");
    // Starts at 3 only for a storyboard with no portrait orientation at all; the block below may
    // still change it to 4.
    s.defaultOrientation = s.usesStoryboard && !s.portrait && !s.portraitUpsideDown ? 3 : 1;

    s_Splash = std::make_shared<SplashScreen>(screenBounds);
    s_Splash->setContentScaleFactor(main->scale());
    if (s.rotates)
        s_Splash->setAutoresizingMask(ui::kAutoresizingFlexibleWidth | ui::kAutoresizingFlexibleHeight);
    else
    {
        // A fixed splash keeps one family, and portrait wins: with portrait and both landscapes
        // listed, supportedInterfaceOrientations reports portrait alone.
        if (s.portrait || s.portraitUpsideDown)
            s.landscapeLeft = s.landscapeRight = false;
        if (s.landscapeLeft && s.usesStoryboard)
        {
            // With both landscapes the right one is kept and the default stays 3; with the left
            // one alone the default becomes 4.
            if (s.landscapeRight)
                s.landscapeLeft = false;
            else
                s.defaultOrientation = 4;
        }
    }
    // Published before the view and the controller are attached, because updateOrientation, the
    // rotation handlers and supportedInterfaceOrientations all read s_Settings.
    s_Settings = s;

    setView(s_Splash);
    window->addSubview(s_Splash);
    window->setRootViewController(shared_from_this());
    window->bringSubviewToFront(s_Splash.get());

    const int o = ClampOrientation(interfaceOrientation());
    s_Splash->updateOrientation(o);
    OrientView(this, s_Splash.get(), s.rotates ? o : s.defaultOrientation);
}

void ShowSplashScreen(const std::shared_ptr<ui::Window>& window)
{
    // The controller must already be owned by a shared_ptr, since create calls shared_from_this.
    s_Controller = std::make_shared<SplashScreenController>();
    s_Controller->create(window);
}

void HideSplashScreen()
{
    if (!s_Splash)
        return;
    s_Splash->removeFromSuperview();
    s_Splash->FreeSubviews();
    // The controller also refers to the splash through its view, so that is cleared before both
    // owners are reset.
    if (s_Controller)
        s_Controller->setView(nullptr);
    s_Splash.reset();
    s_Controller.reset();
}

ui::View* SplashScreenView()
{
    return s_Splash.get();
}

const SplashSettings& GetSplashSettings()
{
    return s_Settings;
}

// ---------------------------------------------------------------- ActivityIndicator

void ActivityIndicator::show(ui::View* parent)
{
    // A plain pointer that layoutSubviews uses for centring; the indicator does not own its
    // parent.
    _parent = parent;
    if (_parent)
        _parent->addSubview(shared_from_this());
    startAnimating();
}

void ActivityIndicator::layoutSubviews()
{
    if (_parent)
        setCenter({_parent->bounds().size.width / 2, _parent->bounds().size.height / 2});
    ActivityIndicatorView::layoutSubviews();
}

void ShowActivityIndicator(ui::View* parent, int style)
{
    if (s_Indicator || style < 0)
        return;
    // Made as a shared_ptr because show passes shared_from_this to the parent.
    s_Indicator = std::make_shared<ActivityIndicator>(style);
    s_Indicator->setContentScaleFactor(ui::Screen::Main()->scale());
    s_Indicator->show(parent);
}

void HideActivityIndicator()
{
    if (!s_Indicator)
        return;
    s_Indicator->stopAnimating();
    s_Indicator->removeFromSuperview();
    s_Indicator.reset();
}

ActivityIndicator* GetActivityIndicator()
{
    return s_Indicator.get();
}
