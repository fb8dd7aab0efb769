#pragma once
// The movie player controller: plays a movie file or URL in its own view,
// with a control style and a scaling mode, and announces through the default
// notification centre (with itself as the object) when the source type, the
// media types and the natural size become known, and when playback finished.
// Notifications are posted on the main queue.
#include "platform/avfoundation/Player.h"
#include "platform/foundation/URL.h"
#include "platform/uikit/Button.h"
#include "platform/uikit/View.h"

#include <memory>

namespace plat::mp
{
extern const char* const kMoviePlayerPlaybackDidFinishNotification;
extern const char* const kMoviePlayerDidExitFullscreenNotification;
extern const char* const kMovieSourceTypeAvailableNotification;
extern const char* const kMovieMediaTypesAvailableNotification;
extern const char* const kMovieNaturalSizeAvailableNotification;

enum MovieControlStyle : int64_t
{
    kMovieControlStyleNone = 0,
    kMovieControlStyleEmbedded = 1,
    kMovieControlStyleFullscreen = 2,
};
enum MovieScalingMode : int64_t
{
    kMovieScalingModeNone = 0,
    kMovieScalingModeAspectFit = 1,
    kMovieScalingModeAspectFill = 2,
    kMovieScalingModeFill = 3,
};
enum MovieSourceType : int64_t
{
    kMovieSourceTypeUnknown = 0,
    kMovieSourceTypeFile = 1,
    kMovieSourceTypeStreaming = 2,
};
enum MovieMediaTypeMask : int64_t
{
    kMovieMediaTypeMaskNone = 0,
    kMovieMediaTypeMaskVideo = 1,
    kMovieMediaTypeMaskAudio = 2,
};

class MoviePlayerController : public std::enable_shared_from_this<MoviePlayerController>
{
public:
    // Null for a URL without a scheme.
    static std::shared_ptr<MoviePlayerController> Create(const ns::URL& url);
    ~MoviePlayerController();

    const std::shared_ptr<ui::View>& view() const { return m_View; }
    const std::shared_ptr<ui::View>& backgroundView() const { return m_BackgroundView; }
    void setBackgroundColor(const ui::Color& c) { m_Background = c; }
    const ui::Color& backgroundColor() const { return m_Background; }
    MovieControlStyle controlStyle() const { return m_ControlStyle; }
    void setControlStyle(MovieControlStyle s) { m_ControlStyle = s; }
    MovieScalingMode scalingMode() const { return m_ScalingMode; }
    void setScalingMode(MovieScalingMode m) { m_ScalingMode = m; }
    MovieSourceType movieSourceType() const { return m_SourceType; }
    int64_t movieMediaTypes() const { return m_MediaTypes; }
    cg::Size naturalSize() const { return m_NaturalSize; }

    // Loads the movie; the availability notifications follow.
    void prepareToPlay();
    void play();
    void pause();
    void stop();
    bool isPlaying() const { return m_Player && m_Player->rate() != 0; }
    const std::shared_ptr<av::Player>& player() const { return m_Player; }

private:
    explicit MoviePlayerController(const ns::URL& url) : m_URL(url) {}
    void loaded();
    ns::URL m_URL;
    std::shared_ptr<ui::View> m_View, m_BackgroundView;
    ui::Color m_Background = ui::Color::Black();
    MovieControlStyle m_ControlStyle = kMovieControlStyleEmbedded;
    MovieScalingMode m_ScalingMode = kMovieScalingModeAspectFit;
    MovieSourceType m_SourceType = kMovieSourceTypeUnknown;
    int64_t m_MediaTypes = kMovieMediaTypeMaskNone;
    cg::Size m_NaturalSize;
    std::shared_ptr<av::URLAsset> m_Asset;
    std::shared_ptr<av::PlayerItem> m_Item;
    std::shared_ptr<av::Player> m_Player;
    bool m_Prepared = false;
    bool m_PlayWhenLoaded = false;
};
} // namespace plat::mp
