#pragma once
// The phone back end of the engine's video playback: opens a movie (a URL,
// a local file, or a byte range of a file through the "orvexvideo" scheme),
// plays it through a player on a time-scalable composition, reports ready,
// errors, the end of the clip and seek completion through plain callbacks,
// implements any playback rate (reverse too) by rescaling the composition by
// powers of two, hands out decoded frames, and routes each audio track either
// through a processing tap to the engine or straight to the player.
//
// Sections: types and the client interface; the loader; audio and file
// ranges (in AVFoundationMediaLoaderAudio.cpp).
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"
#include "platform/avfoundation/Player.h"
#include "platform/coremedia/CMTime.h"

#include <cstdint>
#include <memory>

class Texture2D;
class VideoDataFileProvider;

// ---- the client (the engine's video playback object)
class AVFoundationVideoPlayback
{
public:
    virtual ~AVFoundationVideoPlayback() = default;
    virtual bool AudioTrackIsEnabled(uint16_t track) = 0;
    virtual bool AudioTrackHasOutput(uint16_t track) = 0;
    virtual bool ConfigureAudioTrack(uint16_t track, uint32_t channels, uint32_t sampleRate) = 0;
    virtual void QueueAudioSamples(uint16_t track, const float* interleaved, uint32_t frames) = 0;
};
bool VideoAudioTrackIsEnabled(AVFoundationVideoPlayback* playback, uint16_t track);
bool VideoAudioTrackHasOutput(AVFoundationVideoPlayback* playback, uint16_t track);
bool ConfigureVideoAudioTrack(AVFoundationVideoPlayback* playback, uint16_t track, uint32_t channels,
                              uint32_t sampleRate);
void QueueVideoAudioSamples(AVFoundationVideoPlayback* playback, uint16_t track, const float* interleaved,
                            uint32_t frames);

struct PixelBufferBlitter
{
    uint32_t format = 0;
    char name[32] = {};
    Texture2D* texture = nullptr;
};

struct PlayerPriv
{
    void* object = nullptr;
    AVFoundationVideoPlayback* playback = nullptr;
    bool flag = false;
    PixelBufferBlitter blitter;
};

struct DirectAudioInfo
{
    float volume = 1.0f;
    float mute = 0.0f;
};

typedef void (*VideoLoaderCallback)(void* target);
typedef void (*VideoLoaderErrorCallback)(void* target, const CoreString& message);

class AVFoundationMediaLoader : public plat::av::ResourceLoaderDelegate
{
public:
    AVFoundationMediaLoader(PlayerPriv* playerPriv, bool hasSplitAlpha);
    ~AVFoundationMediaLoader() override;
    AVFoundationMediaLoader(const AVFoundationMediaLoader&) = delete;
    AVFoundationMediaLoader& operator=(const AVFoundationMediaLoader&) = delete;

    // ---- opening and closing
    bool OpenWithURL(const CoreString& text);
    bool OpenWithFile(const CoreString& path, uint64_t offset, uint64_t size);
    bool Open(const plat::ns::URL& url);
    void Close();

    // ---- state and transport
    bool IsReady() const;
    bool IsPlaying() const;
    bool IsTerminated() const { return m_PlayerPriv == nullptr; }
    void Play();
    void Pause();
    void Stop();
    void SeekTo(const plat::cm::CMTime& t);
    void SeekTo(const plat::cm::CMTime& t, bool doCallbacks, VideoLoaderCallback completion, void* target,
                const plat::cm::CMTime& toleranceBefore, const plat::cm::CMTime& toleranceAfter);
    bool CanStep() const;
    void StepForwards();
    void SetPlaybackRate(float rate);
    float GetPlaybackRate() const { return m_PlaybackRate; }

    // ---- properties
    double GetFrameRate() const { return m_AssetTracksReady ? m_FrameRate : 0; }
    int32_t GetTimeScale() const { return m_AssetTracksReady ? m_TimeScale : 1000000000; }
    double GetDuration() const { return m_AssetTracksReady ? m_Duration : 0; }
    uint32_t GetWidth() const;
    uint32_t GetHeight() const;
    int32_t GetPixelFormat() const;
    bool HasSplitAlpha() const { return m_HasSplitAlpha; }
    plat::cm::CMTime GetCurrentTime() const;
    bool GetLoop() const { return m_Looping; }
    void SetLoop(bool loop);
    int32_t GetStatus() const { return m_Status; }
    void SetStatus(int32_t status) { m_Status = status; }
    int32_t GetCompositionRateMultiplier() const { return m_CompositionRateMultiplier; }
    // A seek is in flight (its completion has not reached the main queue yet).
    bool IsSeekPending() const { return plat::cm::TimeIsValid(m_PendingSeekTime); }

    void SetErrorCallback(VideoLoaderErrorCallback cb, void* target);
    void SetReadyCallback(VideoLoaderCallback cb, void* target);
    void SetReachedEndCallback(VideoLoaderCallback cb, void* target);

    // The newest frame for the item time (converted in place from asset
    // time by the composition's multiplier); null when there is none.
    std::shared_ptr<plat::cv::PixelBuffer> copyPixelBufferForItemTime(plat::cm::CMTime* t);

    // ---- audio (AVFoundationMediaLoaderAudio.cpp)
    bool ConfigureAudioOutput();
    void StopOutput();
    uint16_t GetNumAudioTracks() const { return static_cast<uint16_t>(m_AudioTaps.size()); }
    CoreString GetAudioLanguageCode(uint16_t track) const;
    uint16_t GetNumAudioChannels(uint16_t track) const;
    void SetDirectAudioVolume(float volume, uint16_t track);
    float GetDirectAudioVolume(uint16_t track) const;
    void SetDirectAudioMute(bool mute, uint16_t track);
    bool GetDirectAudioMute(uint16_t track) const;
    const dynamic_array<DirectAudioInfo>& DirectAudioInfos() const { return m_DirectAudioInfos; }
    static bool SchemeSupported(const std::string& scheme);
    bool shouldWaitForLoadingOfRequestedResource(plat::av::ResourceLoadingRequest& request) override;
    void didCancelLoadingRequest(plat::av::ResourceLoadingRequest&) override {}

    // ---- the player's events (public for the observers)
    void Prepare(std::shared_ptr<plat::av::URLAsset> asset, const std::vector<std::string>& keys);
    void ConfigureOutput();
    void PlayerReachedEnd();
    void HandleStallNotification();
    void ReportError(const char* format, ...);
    void SetEffectivePlayerRate(float rate);
    const std::shared_ptr<plat::av::Player>& player() const { return m_Player; }

private:
    void FailOpen();
    void OnItemStatus(plat::av::PlayerItemStatus status);
    void OnCurrentItem(bool present);
    void Readiness(bool statusContext, plat::av::PlayerItemStatus status, bool itemPresent);
    // Runs a step on the main queue unless the loader is terminated or gone.
    void PostToMain(std::function<void(AVFoundationMediaLoader&)> step);
    void RemoveObservers();

    std::shared_ptr<plat::av::URLAsset> m_Asset;
    std::shared_ptr<plat::av::PlayerItem> m_PlayerItem;
    std::shared_ptr<plat::av::MutableComposition> m_Composition;
    int32_t m_CompositionRateMultiplier = 0;
    plat::cm::CMTime m_PendingSeekTime = plat::cm::TimeInvalid();
    bool m_ChangingCompositionRateMultiplier = false;
    std::shared_ptr<plat::av::Player> m_Player;
    std::shared_ptr<plat::av::PlayerItemVideoOutput> m_VideoOutput;
    VideoDataFileProvider* m_DataProvider = nullptr;
    dynamic_array<plat::mt::AudioProcessingTapRef> m_AudioTaps;
    dynamic_array<DirectAudioInfo> m_DirectAudioInfos;
    bool m_Initialized = false;
    bool m_PlayerReady = false;
    bool m_PlayerItemReady = false;
    bool m_AssetTracksReady = false;
    int32_t m_FailedLoadTracksAttempts = 0;
    bool m_ShouldStartPlaying = false;
    double m_TrackWidth = 0, m_TrackHeight = 0;
    int32_t m_TimeScale = 0;
    double m_Duration = 0;
    float m_PlaybackRate = 0;
    double m_FrameRate = 0;
    bool m_SourceHasAlpha = false;
    bool m_HasSplitAlpha = false;
    int32_t m_Status = 0;
    VideoLoaderErrorCallback m_ErrorCallback = nullptr;
    void* m_ErrorCallbackTarget = nullptr;
    VideoLoaderCallback m_ReadyCallback = nullptr;
    void* m_ReadyCallbackTarget = nullptr;
    VideoLoaderCallback m_ReachedEndCallback = nullptr;
    void* m_ReachedEndCallbackTarget = nullptr;
    VideoLoaderCallback m_SeekCompletedCallback = nullptr;
    void* m_SeekCompletedCallbackTarget = nullptr;
    bool m_Looping = false;
    PlayerPriv* m_PlayerPriv = nullptr;

    // Observation tokens.
    int m_StatusToken = 0, m_EndToken = 0, m_StallToken = 0, m_CurrentItemToken = 0;
    // Main-queue steps hold this weakly, so a step queued before the loader
    // went away does nothing.
    std::shared_ptr<AVFoundationMediaLoader*> m_Self;
    // Bumped by every Close, so observers of an old item are ignored.
    uint64_t m_Generation = 0;
};
