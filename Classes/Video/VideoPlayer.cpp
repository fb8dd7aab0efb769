/*
 * Plays one movie through an AVFoundation player, either in a view or as textures decoded frame by
 * frame. Loading is asynchronous: loadVideo leads to prepareAsset on the main queue, which builds
 * the item and its observers, and playback can start only once both the asset and the current item
 * have reported in. Observer callbacks hop to the main queue and are dropped there if the player
 * has gone or, for an item's callbacks, if a newer item or an unload has raised m_Generation. In
 * texture mode the player supplies the clock and sound while a separate asset reader supplies
 * pictures, and curFrameTexture keeps the two in step.
 */
#include "Classes/Video/VideoPlayer.h"

#include "Classes/ShellApi.h"
#include "platform/core/Log.h"
#include "platform/corevideo/GLTextureCache.h"
#include "platform/corevideo/MetalTextureCache.h"
#include "platform/darwin/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"

#include <GLES3/gl3.h>

#include <atomic>
#include <cmath>

using namespace plat;

namespace
{
// Process-wide: an audio route changed since the last texture query.
std::atomic<bool> g_AudioRouteChanged{false};

// Compares the times as values, not field by field, so 1/30 and 20/600 count as the same moment.
bool SameTime(const cm::CMTime& a, const cm::CMTime& b)
{
    return cm::TimeCompare(a, b) == 0;
}
} // namespace

// m_Self is a small shared cell holding this. Queued blocks keep a weak reference to it and give
// up once the destructor has released it.
VideoPlayer::VideoPlayer() : m_Self(std::make_shared<VideoPlayer*>(this)) {}

VideoPlayer::~VideoPlayer()
{
    unloadPlayer();
    m_Self.reset();
}

// Tests whether the video's aspect ratio matches the screen's, by scaling each side by r / s and
// rounding up. The rounding forgives a shrink of under one pixel: 1000x500 on 2001x1000 gives
// 999.5 and 499.75, which round up to 1000 and 500, so true. On 1024x768 a 1920x1080 video gives
// 2560 for the width, so false. A zero height returns false before any division.
bool VideoPlayer::CheckScalingModeAspectFill(cg::Size videoSize, cg::Size screenSize)
{
    if (videoSize.height == 0 || screenSize.height == 0)
        return false;
    const double w = videoSize.width, h = videoSize.height;
    const double s = screenSize.width / screenSize.height;
    const double r = w / h;
    return w == std::ceil(static_cast<float>(w * r / s)) && h == std::ceil(static_cast<float>(h * r / s));
}

// True means only that loading has begun; later failures reach the delegate through prepareAsset.
bool VideoPlayer::loadVideo(const ns::URL& url)
{
    auto asset = av::URLAsset::Create(url, false);
    if (!asset)
        return false;
    const std::vector<std::string> keys = {"tracks", "playable"};
    std::weak_ptr<VideoPlayer*> weak = m_Self;
    asset->loadValuesAsynchronously(keys,
                                    [weak, asset, keys]
                                    {
                                        darwin::MainQueueAsync(
                                            [weak, asset, keys]
                                            {
                                                // The lock keeps the cell alive, not the player
                                                // itself, so the player has to be destroyed on the
                                                // main queue to stay clear of a running block.
                                                if (auto self = weak.lock())
                                                    (*self)->prepareAsset(asset, keys);
                                            });
                                    });
    return true;
}

// Observers come off before the item is released, because someone else, such as the AVPlayer, may
// still hold the item and it could go on calling back.
void VideoPlayer::dropItem()
{
    if (_playerItem)
    {
        _playerItem->removeObserver(m_StatusToken);
        _playerItem->removeObserver(m_EndToken);
        m_StatusToken = m_EndToken = 0;
    }
    _playerItem.reset();
}

void VideoPlayer::prepareAsset(const std::shared_ptr<av::URLAsset>& asset, const std::vector<std::string>& keys)
{
    // Stops at the first key that failed to load, before the current item is touched, so an
    // earlier movie stays in place on error.
    for (const std::string& key : keys)
    {
        av::Error error;
        if (asset->statusOfValueForKey(key, &error) == av::kKeyValueStatusFailed)
        {
            reportError(error, "prepareAsset");
            return;
        }
    }
    if (!asset->isPlayable())
    {
        reportErrorWithString("Item cannot be played", "prepareAsset");
        return;
    }
    dropItem();
    // Steps already queued for the previous item carry the old number and are ignored from here
    // on.
    ++m_Generation;
    _assetReady = false;
    _playerItem = av::PlayerItem::CreateWithAsset(asset);
    std::weak_ptr<VideoPlayer*> weak = m_Self;
    const uint64_t generation = m_Generation;
    // Wraps an item callback: it moves to the main queue and compares generations there, at the
    // time the step runs, not when it was queued.
    auto onMain = [weak, generation](std::function<void(VideoPlayer&)> step)
    {
        darwin::MainQueueAsync(
            [weak, generation, step]
            {
                auto self = weak.lock();
                if (self && (*self)->m_Generation == generation)
                    step(**self);
            });
    };
    m_StatusToken = _playerItem->observeStatus([onMain](av::PlayerItemStatus s)
                                               { onMain([s](VideoPlayer& p) { p.observeStatus(s); }); });
    m_EndToken =
        _playerItem->observeDidPlayToEnd([onMain] { onMain([](VideoPlayer& p) { p.playerItemDidReachEnd(); }); });
    // The AVPlayer is created once and reused for later items until cleanupPlayer releases it, so
    // its observers are added only here.
    if (!_player)
    {
        _player = av::Player::Create(_playerItem);
        m_ItemToken = _player->observeCurrentItem(
            [weak](av::PlayerItem* item)
            {
                // Only the presence of the item crosses to the main queue; the raw pointer might
                // no longer be valid by the time the block runs.
                const bool present = item != nullptr;
                darwin::MainQueueAsync(
                    [weak, present]
                    {
                        if (auto self = weak.lock())
                            (*self)->observeCurrentItem(present);
                    });
            });
        _player->setAllowsExternalPlayback(false);
        // A route change (headphones out) stops the output; the next texture
        // query starts it again.
        ns::NotificationCenter::Default().addObserver(this, av::kAudioSessionRouteChangeNotification, nullptr,
                                                      [](const ns::Notification&) { audioRouteChanged(); });
    }
    // A new player already holds the item and is just set to the start; a reused one still has the
    // previous item and needs the swap.
    if (_player->currentItem() != _playerItem)
        _player->replaceCurrentItem(_playerItem);
    else
        _player->seekToTime(cm::TimeZero());
}

void VideoPlayer::observeCurrentItem(bool present)
{
    if (!present)
        return;
    // The item and status callbacks may come in either order. Each sets its own flag, and
    // whichever completes the pair calls becomeReady.
    _itemReady = true;
    if (_assetReady)
        becomeReady();
}

void VideoPlayer::observeStatus(av::PlayerItemStatus status)
{
    if (status == av::kPlayerItemStatusReadyToPlay)
    {
        const auto videos = _playerItem->asset()->tracksWithMediaType(av::kMediaTypeVideo);
        // Without a video track the size is left as it was.
        if (!videos.empty())
            _videoSize = {videos[0]->naturalSize().width, videos[0]->naturalSize().height};
        _duration = _playerItem ? _playerItem->duration() : cm::TimeZero();
        _assetReady = true;
        if (_itemReady)
            becomeReady();
    }
    else if (status == av::kPlayerItemStatusFailed)
        reportError(_playerItem->error(), "prepareAsset");
}

// Tells the delegate once. _playerReady is cleared only by unloadPlayer, so another loadVideo
// without an unload brings no second onPlayerReady.
void VideoPlayer::becomeReady()
{
    if (_playerReady)
        return;
    _playerReady = true;
    if (m_Delegate)
        m_Delegate->onPlayerReady();
}

// Common start of the three play methods. The prepare step runs only when the player is ready, and
// its failure prevents playback. Both frame stamps return to zero so that frames of the new run
// count as new.
bool VideoPlayer::_playWithPrepareBlock(const std::function<bool()>& prepare)
{
    if (!_playerReady || (prepare && !prepare()))
        return false;
    _lastFrameTimestamp = _curFrameTimestamp = cm::TimeZero();
    _player->play();
    return true;
}

bool VideoPlayer::playToView(VideoPlayerView* view)
{
    return _playWithPrepareBlock(
        [this, view]
        {
            // A null view is accepted: playback starts without being attached to a layer.
            if (view)
                view->setPlayer(_player);
            return true;
        });
}

bool VideoPlayer::playToTexture()
{
    return _playWithPrepareBlock([this] { return prepareReader(); });
}

bool VideoPlayer::playVideoPlayer()
{
    return _playWithPrepareBlock(nullptr);
}

bool VideoPlayer::prepareReader()
{
    if (!_playerReady)
        return false;
    // An asset reader can be started only once, so each texture playback builds a new one.
    cleanupAssetReader();
    const auto& asset = _playerItem->asset();
    if (!asset->url().isFileURL())
    {
        reportErrorWithString("non-file url. no video to texture.", "prepareReader");
        return false;
    }
    av::Error error;
    _reader = av::AssetReader::Create(asset, &error);
    if (!_reader)
    {
        reportError(error, "prepareReader");
        return false;
    }
    // The range and the output must both be set before startReading; AVFoundation does not allow
    // changes after that.
    _reader->setTimeRange({cm::TimeZero(), _duration});
    const auto videos = asset->tracksWithMediaType(av::kMediaTypeVideo);
    if (videos.empty())
    {
        reportErrorWithString("canAddOutput returned false", "prepareReader");
        return false;
    }
    _videoOut = std::make_shared<av::AssetReaderTrackOutput>(videos[0], cv::kPixelFormat32BGRA);
    // Without copying, the sample buffers may be shared with the decoder, so their pixels must be
    // treated as read-only.
    _videoOut->setAlwaysCopiesSampleData(false);
    if (!_reader->canAddOutput(*_videoOut))
    {
        reportErrorWithString("canAddOutput returned false", "prepareReader");
        return false;
    }
    _reader->addOutput(_videoOut);
    if (!_reader->startReading())
    {
        reportError(_reader->error(), "prepareReader");
        return false;
    }
    cleanupCVTextureCache();
    _videoSampling = CMVideoSampling{};
    _videoSampling.cvTextureCache = CreateVideoTextureCache();
    return true;
}

// Returns the texture for the player's current time, decoding only when that time has moved. Call
// it once per displayed frame; repeated calls at the same time return the same handle without
// reading a sample.
uint64_t VideoPlayer::curFrameTexture()
{
    if (!_reader)
        return 0;
    const cm::CMTime t = _player ? _player->currentTime() : cm::TimeZero();
    // The exchange comes first, so the flag is used up even if the player is still running, and by
    // whichever player asks first.
    if (g_AudioRouteChanged.exchange(false) && _player && _player->rate() == 0)
        _player->setRate(1); // playback resumes once after a route change
    auto handle = [this]() -> uint64_t
    {
        const VideoTexture* tex = _videoSampling.cvTextureCacheTexture.get();
        return tex != nullptr ? GetTextureFromVideoTextureCache(tex) : 0;
    };
    if (SameTime(t, _curTime) || _reader->status() != av::kAssetReaderStatusReading)
        return handle();
    _curTime = t;
    // Reads on until a frame lies after the player's time, dropping those passed over. With frames
    // 0.04 s apart, the last at 0.04 and t = 0.09, it reads 0.08 and 0.12 and shows 0.12. A query
    // at 0.11 then reads nothing and keeps that texture.
    while (_reader->status() == av::kAssetReaderStatusReading && cm::TimeCompare(_curFrameTimestamp, t) <= 0)
    {
        _cmSampleBuffer.reset();
        _cmSampleBuffer = _videoOut->copyNextSampleBuffer();
        if (!_cmSampleBuffer)
        {
            // No more samples: the last picture is released too, so later queries return 0.
            cleanupCVTextureCache();
            return 0;
        }
        ++m_SamplesRead;
        _curFrameTimestamp = _cmSampleBuffer->presentationTime;
    }
    if (cm::TimeCompare(_lastFrameTimestamp, _curFrameTimestamp) >= 0)
        return handle();
    _lastFrameTimestamp = _curFrameTimestamp;
    _videoSampling.cvImageBuffer = _cmSampleBuffer->imageBuffer;
    const int w = static_cast<int>(_videoSampling.cvImageBuffer->width());
    const int h = static_cast<int>(_videoSampling.cvImageBuffer->height());
    _videoSize = {double(w), double(h)};
    // The old texture has to be released before the flush, since the cache recycles only textures
    // that nobody holds.
    _videoSampling.cvTextureCacheTexture.reset();
    FlushVideoTextureCache(_videoSampling.cvTextureCache.get());
    _videoSampling.cvTextureCacheTexture =
        CreateTextureFromVideoTextureCache(_videoSampling.cvTextureCache.get(), _videoSampling.cvImageBuffer, w, h);
    const uint64_t result = handle();
    const int api = OrvexSelectedRenderingAPI();
    // Video sizes are seldom powers of two, for which OpenGL ES 2 requires edge clamping and a
    // filter without mipmaps. The earlier binding is put back so the renderer's own state is
    // undisturbed.
    if (result != 0 && (api == apiOpenGLES2 || api == apiOpenGLES3))
    {
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(result));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    }
    return result;
}

bool VideoPlayer::isPlaying() const
{
    // The ready flag is tested first because _player may be null before then.
    return _playerReady && _player->rate() != 0;
}

void VideoPlayer::pause()
{
    if (isPlaying())
        _player->pause();
}

void VideoPlayer::resume()
{
    if (_playerReady && !isPlaying())
        _player->play();
}

void VideoPlayer::rewind()
{
    seekToTimestamp(cm::TimeZero());
}

void VideoPlayer::seekTo(float seconds)
{
    // A timescale of 1 counts whole seconds, so the half in 2.5 is not kept. Use seekToTimestamp
    // for finer positions.
    if (_player)
        _player->seekToTime(cm::TimeMakeWithSeconds(seconds, 1));
}

void VideoPlayer::seekToTimestamp(const cm::CMTime& time)
{
    if (_player)
        _player->seekToTime(time);
    // With both stamps at the target, curFrameTexture makes a new texture only for a frame later
    // than it.
    _lastFrameTimestamp = _curFrameTimestamp = time;
}

float VideoPlayer::durationSeconds() const
{
    const double s = cm::TimeGetSeconds(_duration);
    // An unknown length, as with a live stream, is invalid or not finite and is reported as 0.
    return cm::TimeIsValid(_duration) && std::isfinite(s) ? static_cast<float>(s) : 0.0f;
}

bool VideoPlayer::setAudioVolume(float volume)
{
    if (!_playerReady)
        return false;
    // The volume goes through a mix with one entry per audio track. It belongs to the item and
    // replaces its earlier mix, so a newly loaded item needs the call again.
    auto mix = std::make_shared<av::AudioMix>();
    for (const auto& track : _playerItem->asset()->tracksWithMediaType(av::kMediaTypeAudio))
    {
        auto params = std::make_shared<av::AudioMixInputParameters>();
        params->trackID = track->trackID();
        params->volume = volume;
        mix->inputParameters.push_back(params);
    }
    _playerItem->setAudioMix(mix);
    return true;
}

void VideoPlayer::playerItemDidReachEnd()
{
    if (m_Delegate)
        m_Delegate->onPlayerDidFinishPlayingVideo();
}

void VideoPlayer::audioRouteChanged()
{
    // Touches no player, so the notification may arrive on any thread; curFrameTexture acts on it
    // later.
    g_AudioRouteChanged = true;
}

void VideoPlayer::reportError(const av::Error& error, const char* category)
{
    LogFormat("[%s]Error: %s\n", category, error.localizedDescription.c_str());
    if (!error.localizedFailureReason.empty())
        LogFormat("%s\n", error.localizedFailureReason.c_str());
    // The delegate may use the pointer only during the call, since callers pass local or temporary
    // errors.
    if (m_Delegate)
        m_Delegate->onPlayerError(&error);
}

void VideoPlayer::reportErrorWithString(const char* message, const char* category)
{
    LogFormat("[%s]Error: %s\n", category, message);
    if (m_Delegate)
        m_Delegate->onPlayerError(nullptr);
}

void VideoPlayer::cleanupCVTextureCache()
{
    _cmSampleBuffer.reset();
    _videoSampling.cvImageBuffer.reset();
    _videoSampling.cvTextureCacheTexture.reset();
    _videoSampling.cvTextureCache.reset();
}

void VideoPlayer::cleanupAssetReader()
{
    if (_reader)
        _reader->cancelReading();
    _reader.reset();
    _videoOut.reset();
}

void VideoPlayer::cleanupPlayer()
{
    if (_player)
    {
        ns::NotificationCenter::Default().removeObserver(this, av::kAudioSessionRouteChangeNotification);
        _player->removeObserver(m_ItemToken);
        m_ItemToken = 0;
        // A VideoPlayerView may still share this player, and releasing our reference alone would
        // then leave the sound running.
        _player->pause();
    }
    _player.reset();
    dropItem();
}

// Returns to the state before loadVideo, keeping the delegate, so the object can load again. The
// generation is raised first so that item steps still queued find nothing to do.
void VideoPlayer::unloadPlayer()
{
    ++m_Generation;
    cleanupCVTextureCache();
    cleanupAssetReader();
    cleanupPlayer();
    _videoSize = {};
    _duration = _curTime = _curFrameTimestamp = _lastFrameTimestamp = cm::TimeZero();
    _playerReady = _assetReady = _itemReady = false;
}
