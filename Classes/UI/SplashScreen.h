#pragma once
// The launch art shown between launch and the first engine frame: the
// launch storyboard when the bundle has one of the expected names, else a
// launch image picked by device, screen height, scale and orientation, with
// an optional activity indicator spinning over it. The splash has its own
// view controller, which lets it rotate on iPads and 736-point iPhones and
// keeps it in one orientation otherwise.
#include "Classes/UI/OrvexViewControllerBase.h"
#include "platform/uikit/ImageView.h"

#include <memory>
#include <string>

namespace plat::ui
{
class Window;
}

// Settings fixed when the splash is created.
struct SplashSettings
{
    bool portrait = false;
    bool portraitUpsideDown = false;
    bool landscapeRight = false;
    bool landscapeLeft = false;
    bool rotates = false;
    bool usesStoryboard = false;
    int defaultOrientation = 1;
};

// ---- launch image names (idiom 0 phone, 1 pad; sizes in points)
// "-Portrait", "-Landscape" or "" for orientation `o`.
std::string SplashOrientationSuffix(int o, const SplashSettings& settings);
// The asset-catalog name tried first on 7.0 and newer.
std::string LaunchImageAssetName(int idiom, double width, double height);
// The bundle PNG's name (without ".png").
std::string LaunchImageFileName(int idiom, double width, double height, double scale, bool ios70OrNewer,
                                const std::string& orientationSuffix);

class SplashScreen : public plat::ui::ImageView
{
public:
    using plat::ui::ImageView::ImageView;
    static SplashScreen* Instance();
    std::string className() const override { return "SplashScreen"; }

    // (Re)loads the launch art for an orientation and reports the splash's
    // pixel size to the engine.
    void updateOrientation(int orientation);
    void layoutSubviews() override;
    void FreeSubviews();

    const std::shared_ptr<plat::ui::ImageView>& imageView() const { return m_ImageView; }
    const std::shared_ptr<plat::ui::View>& xibView() const { return m_XibView; }
    // The launch image name last looked up (asset name or file name).
    const std::string& lastImageName() const { return m_LastImageName; }

private:
    std::shared_ptr<plat::ui::ImageView> m_ImageView;
    std::shared_ptr<plat::ui::View> m_XibView;
    std::string m_LastImageName;
};

class SplashScreenController : public OrvexViewControllerBase
{
public:
    SplashScreenController();
    static SplashScreenController* Instance();
    std::string className() const override { return "SplashScreenController"; }
    bool shouldAutorotate() const override { return true; }
    uint32_t supportedInterfaceOrientations() const override;
    void create(const std::shared_ptr<plat::ui::Window>& window);
};

void ShowSplashScreen(const std::shared_ptr<plat::ui::Window>& window);
void HideSplashScreen();
// The splash view while one is shown; null otherwise.
plat::ui::View* SplashScreenView();
const SplashSettings& GetSplashSettings();

class ActivityIndicator : public plat::ui::ActivityIndicatorView
{
public:
    using plat::ui::ActivityIndicatorView::ActivityIndicatorView;
    void show(plat::ui::View* parent);
    void layoutSubviews() override;

private:
    plat::ui::View* _parent = nullptr;
};

// A style below 0 shows none; nothing when one is shown already.
void ShowActivityIndicator(plat::ui::View* parent, int style);
void HideActivityIndicator();
ActivityIndicator* GetActivityIndicator();
