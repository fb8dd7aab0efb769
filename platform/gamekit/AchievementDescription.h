/*
 * Carries the read-only texts, points and image path of one achievement; the static load fills the
 * objects, and the image itself is read separately, when asked for.
 */
#pragma once
// The game's achievements as the service describes them, each with an image.
#include "platform/gamekit/Error.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat::ui
{
// Declared only, which is enough for the shared_ptr in ImageHandler; code that uses the image must
// include its header.
class Image;
}

namespace plat::gamekit
{
class AchievementDescription
{
public:
    using ListHandler =
        std::function<void(std::vector<std::shared_ptr<AchievementDescription>> descriptions, ErrorPtr error)>;
    using ImageHandler = std::function<void(std::shared_ptr<ui::Image> image, ErrorPtr error)>;

    const std::string& identifier() const { return m_Identifier; }
    const std::string& title() const { return m_Title; }
    const std::string& achievedDescription() const { return m_Achieved; }
    const std::string& unachievedDescription() const { return m_Unachieved; }
    bool isHidden() const { return m_Hidden; }
    int64_t maximumPoints() const { return m_Points; }

    static void loadAchievementDescriptionsWithCompletionHandler(ListHandler handler);
    // An error when the description has no readable image.
    void loadImageWithCompletionHandler(ImageHandler handler) const;

private:
    // m_Image is a file path, not image data, and may be empty.
    std::string m_Identifier, m_Title, m_Achieved, m_Unachieved, m_Image;
    bool m_Hidden = false;
    int64_t m_Points = 0;
};
} // namespace plat::gamekit
