/*
 * Finds images and nibs in the main bundle and wraps them for display. Image lookups go through
 * Image::WithContentsOfFile, while a nib is only checked for presence and its contents are not
 * read.
 */
#include "platform/uikit/ImageView.h"

#include "platform/foundation/Bundle.h"

namespace plat::ui
{
namespace
{
class NibView : public View
{
public:
    explicit NibView(std::string name) : m_Name(std::move(name)) {}
    std::string className() const override { return "UIView"; }
    const std::string& nibName() const { return m_Name; }

private:
    std::string m_Name;
};
} // namespace

ImageView::ImageView(std::shared_ptr<Image> image) : m_Image(std::move(image))
{
    // Bounds are in points: a 200 by 100 pixel image at scale 2 gives 100 by 50. A later setImage
    // leaves them alone.
    if (m_Image)
        setBounds(cg::MakeRect(0, 0, m_Image->size().width, m_Image->size().height));
}

std::shared_ptr<Image> ImageNamed(const std::string& name)
{
    // A slash is refused, so a name cannot select a subfolder of the catalog.
    if (name.empty() || name.find('/') != std::string::npos)
        return nullptr;
    auto bundle = ns::Bundle::Main();
    const std::string path = bundle ? bundle->pathForResource("AssetCatalog/" + name, "png") : std::string();
    return path.empty() ? nullptr : Image::WithContentsOfFile(path);
}

std::vector<std::shared_ptr<View>> LoadNibNamed(const std::string& name)
{
    auto bundle = ns::Bundle::Main();
    if (!bundle || bundle->pathForResource(name, "nib").empty())
        return {};
    return {std::make_shared<NibView>(name)};
}
} // namespace plat::ui
