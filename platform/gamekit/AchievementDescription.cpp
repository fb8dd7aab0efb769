/*
 * Turns the backend's description records into objects on the GameKit worker, and loads a
 * description's image there on request. Both calls answer through their handler, with either a
 * result or an error.
 */
#include "platform/gamekit/AchievementDescription.h"

#include "platform/gamekit/Backend.h"
#include "platform/uikit/Image.h"

namespace plat::gamekit
{
void AchievementDescription::loadAchievementDescriptionsWithCompletionHandler(ListHandler handler)
{
    if (!handler)
        return;
    detail::Dispatch(
        [handler]
        {
            // No sign-in is needed here, unlike for the player's own progress.
            if (!detail::Available() || detail::Failing("loadAchievementDescriptions"))
            {
                handler({}, MakeError(kErrorUnknown, "The achievement descriptions could not be loaded."));
                return;
            }
            std::vector<std::shared_ptr<AchievementDescription>> out;
            for (const DescriptionRecord& r : detail::Descriptions())
            {
                auto d = std::make_shared<AchievementDescription>();
                d->m_Identifier = r.identifier;
                d->m_Title = r.title;
                d->m_Achieved = r.achievedDescription;
                d->m_Unachieved = r.unachievedDescription;
                d->m_Image = r.image;
                d->m_Hidden = r.hidden;
                d->m_Points = r.maximumPoints;
                out.push_back(std::move(d));
            }
            handler(std::move(out), nullptr);
        });
}

void AchievementDescription::loadImageWithCompletionHandler(ImageHandler handler) const
{
    if (!handler)
        return;
    // The path is copied, so the description may be destroyed before the worker gets to it.
    detail::Dispatch(
        [image = m_Image, handler]
        {
            // An empty path never reaches the file loader and ends in the same error as an
            // unreadable file. Relative paths are resolved against the fixture's folder.
            auto img = image.empty() ? nullptr : ui::Image::WithContentsOfFile(detail::ResolvePath(image));
            if (!img)
                handler(nullptr, MakeError(kErrorUnknown, "The achievement image could not be loaded."));
            else
                handler(std::move(img), nullptr);
        });
}
} // namespace plat::gamekit
