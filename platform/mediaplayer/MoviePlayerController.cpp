/*
 * Loads a movie's tracks asynchronously, then builds the item and player that play, pause and stop
 * drive. Create makes the controller, prepareToPlay starts the load once, and loaded finishes it
 * on the main queue, posting what it has learned step by step. m_Player stays null until then, so
 * an earlier play is remembered in m_PlayWhenLoaded. Callbacks from the asset and the item hold
 * weak pointers and hop to the main queue before touching the controller.
 */
#include "platform/mediaplayer/MoviePlayerController.h"

#include "platform/darwin/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"

#include <cctype>

namespace plat::mp
{
const char* const kMoviePlayerPlaybackDidFinishNotification = "MPMoviePlayerPlaybackDidFinishNotification";
const char* const kMoviePlayerDidExitFullscreenNotification = "MPMoviePlayerDidExitFullscreenNotification";
const char* const kMovieSourceTypeAvailableNotification = "MPMovieSourceTypeAvailableNotification";
const char* const kMovieMediaTypesAvailableNotification = "MPMovieMediaTypesAvailableNotification";
const char* const kMovieNaturalSizeAvailableNotification = "MPMovieNaturalSizeAvailableNotification";

std::shared_ptr<MoviePlayerController> MoviePlayerController::Create(const ns::URL& url)
{
    if (url.scheme().empty())
        return nullptr;
    // make_shared cannot reach the private constructor. A shared_ptr must own the object before
    // prepareToPlay runs, or weak_from_this would be empty there.
    std::shared_ptr<MoviePlayerController> c(new MoviePlayerController(url));
    c->m_View = std::make_shared<ui::View>();
    c->m_BackgroundView = std::make_shared<ui::View>();
    c->m_View->addSubview(c->m_BackgroundView);
    return c;
}

// player() hands out shared ownership, so the player may outlive this object; pausing keeps it
// from playing on.
MoviePlayerController::~MoviePlayerController()
{
    if (m_Player)
        m_Player->pause();
}

void MoviePlayerController::prepareToPlay()
{
    if (m_Prepared)
        return;
    // Set before the load starts, so repeated calls, such as the one in each play(), start no
    // second load.
    m_Prepared = true;
    m_Asset = av::URLAsset::Create(m_URL, false);
    if (!m_Asset)
        return;
    std::weak_ptr<MoviePlayerController> weak = weak_from_this();
    m_Asset->loadValuesAsynchronously({"tracks", "playable"},
                                      [weak]
                                      {
                                          darwin::MainQueueAsync(
                                              [weak]
                                              {
                                                  if (auto self = weak.lock())
                                                      self->loaded();
                                              });
                                      });
}

void MoviePlayerController::loaded()
{
    auto& center = ns::NotificationCenter::Default();
    std::string scheme = m_URL.scheme();
    for (char& ch : scheme)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const bool opened = m_Asset->statusOfValueForKey("tracks", nullptr) == av::kKeyValueStatusLoaded;
    // Stored before the post, so an observer can read movieSourceType() in its handler. A failed
    // load is announced too, as unknown, and ends without a player.
    m_SourceType =
        !opened ? kMovieSourceTypeUnknown : (m_URL.isFileURL() ? kMovieSourceTypeFile : kMovieSourceTypeStreaming);
    center.post(kMovieSourceTypeAvailableNotification, this);
    if (!opened)
        return;
    m_MediaTypes = 0;
    if (!m_Asset->tracksWithMediaType(av::kMediaTypeVideo).empty())
        m_MediaTypes |= kMovieMediaTypeMaskVideo;
    if (!m_Asset->tracksWithMediaType(av::kMediaTypeAudio).empty())
        m_MediaTypes |= kMovieMediaTypeMaskAudio;
    center.post(kMovieMediaTypesAvailableNotification, this);
    // With neither video nor audio no player is made. Both together give 1 | 2 = 3; audio alone
    // skips the natural size but still gets a player.
    if (m_MediaTypes == 0)
        return;
    const auto videos = m_Asset->tracksWithMediaType(av::kMediaTypeVideo);
    if (!videos.empty())
    {
        m_NaturalSize = {videos[0]->naturalSize().width, videos[0]->naturalSize().height};
        center.post(kMovieNaturalSizeAvailableNotification, this);
    }
    m_Item = av::PlayerItem::CreateWithAsset(m_Asset);
    // m_Item belongs to this object, so a strong capture kept by the item would form a cycle.
    std::weak_ptr<MoviePlayerController> weak = weak_from_this();
    m_Item->observeDidPlayToEnd(
        [weak]
        {
            darwin::MainQueueAsync(
                [weak]
                {
                    if (auto self = weak.lock())
                        ns::NotificationCenter::Default().post(kMoviePlayerPlaybackDidFinishNotification, self.get());
                });
        });
    m_Player = av::Player::Create(m_Item);
    if (m_PlayWhenLoaded)
        m_Player->play();
}

void MoviePlayerController::play()
{
    prepareToPlay();
    m_PlayWhenLoaded = true;
    if (m_Player)
        m_Player->play();
}

void MoviePlayerController::pause()
{
    // Also withdraws a play() made before loading ended; otherwise loaded() would start the movie
    // despite the pause.
    m_PlayWhenLoaded = false;
    if (m_Player)
        m_Player->pause();
}

void MoviePlayerController::stop()
{
    pause();
    if (m_Player)
        m_Player->seekToTime(cm::TimeZero());
}
} // namespace plat::mp
