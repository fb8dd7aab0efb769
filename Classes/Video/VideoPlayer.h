#pragma once
// The shell's video player for one movie: loads the asset asynchronously,
// becomes ready once both the asset's tracks and the player's current item
// are known, then plays into a view (a VideoPlayerView) or into textures
// (an asset reader decodes the video track into pixel buffers, which the
// CoreVideo texture cache turns into one texture per displayed frame).
// Readiness, the end of the movie and errors go to its delegate.
#include "Classes/Orvex/CVTextureCache.h"
#include "platform/avfoundation/AssetReader.h"
#include "platform/avfoundation/Player.h"
#include "platform/uikit/View.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class VideoPlayerDelegate
{
public:
    virtual ~VideoPlayerDelegate() = default;
    virtual void onPlayerReady() = 0;
    virtual void onPlayerDidFinishPlayingVideo() = 0;
    // Null when the failure has no error object.
    virtual void onPlayerError(const plat::av::Error* error) = 0;
};

// A view whose layer shows a player.
class VideoPlayerView : public plat::ui::View
{
public:
    using View::View;
    ~VideoPlayerView() override { setPlayer(nullptr); }
    std::string className() const override { return "VideoPlayerView"; }
    std::string layerClassDefault() const override { return "AVPlayerLayer"; }
    const std::shared_ptr<plat::av::Player>& player() const { return m_Player; }
    void setPlayer(std::shared_ptr<plat::av::Player> player) { m_Player = std::move(player); }

private:
    std::shared_ptr<plat::av::Player> m_Player;
};

struct CMVideoSampling
{
    std::shared_ptr<VideoTextureCache> cvTextureCache;
    std::shared_ptr<VideoTexture> cvTextureCacheTexture;
    std::shared_ptr<plat::cv::PixelBuffer> cvImageBuffer;
};

class VideoPlayer
{
public:
    VideoPlayer();
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    static bool CanPlayToTexture(const plat::ns::URL& url) { return url.isFileURL(); }
    static bool CheckScalingModeAspectFill(plat::cg::Size videoSize, plat::cg::Size screenSize);

    bool loadVideo(const plat::ns::URL& url);
    bool playToView(VideoPlayerView* view);
    bool playToTexture();
    bool playVideoPlayer();
    bool isPlaying() const;
    void pause();
    void resume();
    void rewind();
    void seekTo(float seconds);
    void seekToTimestamp(const plat::cm::CMTime& time);
    // A texture handle for the current frame: the GL name, or the Metal
    // texture's address; 0 when there is none.
    uint64_t curFrameTexture();
    bool setAudioVolume(float volume);
    void unloadPlayer();

    bool readyToPlay() const { return _playerReady; }
    plat::cg::Size videoSize() const { return _videoSize; }
    plat::cm::CMTime duration() const { return _duration; }
    float durationSeconds() const;
    VideoPlayerDelegate* delegate() const { return m_Delegate; }
    void setDelegate(VideoPlayerDelegate* d) { m_Delegate = d; }
    const std::shared_ptr<plat::av::Player>& player() const { return _player; }
    // Number of samples the reader handed out (for tests of the no-work path).
    uint64_t samplesRead() const { return m_SamplesRead; }

    // Handlers.
    void playerItemDidReachEnd();
    static void audioRouteChanged();
    void observeStatus(plat::av::PlayerItemStatus status);
    void observeCurrentItem(bool present);

private:
    void prepareAsset(const std::shared_ptr<plat::av::URLAsset>& asset, const std::vector<std::string>& keys);
    bool prepareReader();
    bool _playWithPrepareBlock(const std::function<bool()>& prepare);
    void becomeReady();
    void cleanupCVTextureCache();
    void cleanupAssetReader();
    void cleanupPlayer();
    void reportError(const plat::av::Error& error, const char* category);
    void reportErrorWithString(const char* message, const char* category);
    void dropItem();

    VideoPlayerDelegate* m_Delegate = nullptr;
    std::shared_ptr<plat::av::PlayerItem> _playerItem;
    std::shared_ptr<plat::av::Player> _player;
    std::unique_ptr<plat::av::AssetReader> _reader;
    std::shared_ptr<plat::av::AssetReaderTrackOutput> _videoOut;
    std::shared_ptr<plat::cm::SampleBuffer> _cmSampleBuffer;
    CMVideoSampling _videoSampling;
    plat::cm::CMTime _duration = plat::cm::TimeZero();
    plat::cm::CMTime _curTime = plat::cm::TimeZero();
    plat::cm::CMTime _curFrameTimestamp = plat::cm::TimeZero();
    plat::cm::CMTime _lastFrameTimestamp = plat::cm::TimeZero();
    plat::cg::Size _videoSize;
    bool _playerReady = false;
    bool _assetReady = false;
    bool _itemReady = false;
    int m_StatusToken = 0, m_EndToken = 0, m_ItemToken = 0;
    uint64_t m_SamplesRead = 0;
    // Main-queue steps hold this weakly.
    std::shared_ptr<VideoPlayer*> m_Self;
    uint64_t m_Generation = 0;
};
