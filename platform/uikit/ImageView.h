#pragma once
// Views that show an image, spin an activity indicator, or come from a nib
// in the application bundle. Nothing is drawn: the views keep what they
// would show, so callers and tests can read it back.
#include "platform/uikit/Image.h"
#include "platform/uikit/View.h"

#include <memory>
#include <string>
#include <vector>

namespace plat::ui
{
class ImageView : public View
{
public:
    using View::View;
    explicit ImageView(std::shared_ptr<Image> image);
    std::string className() const override { return "UIImageView"; }
    const std::shared_ptr<Image>& image() const { return m_Image; }
    void setImage(std::shared_ptr<Image> image) { m_Image = std::move(image); }

private:
    std::shared_ptr<Image> m_Image;
};

class ActivityIndicatorView : public View
{
public:
    explicit ActivityIndicatorView(int style) : m_Style(style) {}
    std::string className() const override { return "UIActivityIndicatorView"; }
    int activityIndicatorViewStyle() const { return m_Style; }
    void startAnimating() { m_Animating = true; }
    void stopAnimating() { m_Animating = false; }
    bool isAnimating() const { return m_Animating; }

private:
    int m_Style;
    bool m_Animating = false;
};

// The asset catalog's image of that name: "<main bundle>/AssetCatalog/<name>.png"
// (scale 1). Null when missing or not a PNG.
std::shared_ptr<Image> ImageNamed(const std::string& name);

// The top-level objects of "<main bundle>/<name>.nib". A nib here carries no
// object graph: a present file gives one plain view named after the nib.
// Empty when the file is missing.
std::vector<std::shared_ptr<View>> LoadNibNamed(const std::string& name);
} // namespace plat::ui
