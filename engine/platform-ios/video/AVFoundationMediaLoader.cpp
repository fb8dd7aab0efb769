/*
 * Opens a movie as an asset, plays it through a composition whose length is rescaled by powers of
 * two, and reports back through plain callbacks. Control runs from OpenWithURL to Open, to Prepare
 * once the keys have loaded, to Readiness as the item becomes current and its tracks are read, and
 * then to ConfigureOutput, which makes the loader ready. Callers speak in clip time; the player
 * runs in composition time, which is clip time divided by m_CompositionRateMultiplier. Close tears
 * all this down so that another clip can be opened.
 */
#include "engine/platform-ios/video/AVFoundationMediaLoader.h"

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/files/FileHelpers.h"
#include "engine/meshes/video/VideoDataFileProvider.h"
#include "platform/darwin/Dispatch.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>

using namespace plat;

namespace
{
const char* const kPitchTimeDomain = "TimeDomain";
const char* const kPitchVarispeed = "Varispeed";

// Lower-cases the scheme first, so "HTTPS" counts too. The cast to unsigned char is needed because
// tolower is undefined for negative char values.
bool SchemeIsHttp(const ns::URL& url)
{
    std::string s = url.scheme();
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s == "http" || s == "https";
}

cm::CMTimeRange WholeRange(const cm::CMTime& duration)
{
    return {cm::TimeZero(), duration};
}
} // namespace

// This and the next three accept a null playback: the questions answer false and the samples are
// dropped.
bool VideoAudioTrackIsEnabled(AVFoundationVideoPlayback* p, uint16_t t)
{
    return p != nullptr && p->AudioTrackIsEnabled(t);
}
bool VideoAudioTrackHasOutput(AVFoundationVideoPlayback* p, uint16_t t)
{
    return p != nullptr && p->AudioTrackHasOutput(t);
}
bool ConfigureVideoAudioTrack(AVFoundationVideoPlayback* p, uint16_t t, uint32_t channels, uint32_t rate)
{
    return p != nullptr && p->ConfigureAudioTrack(t, channels, rate);
}
void QueueVideoAudioSamples(AVFoundationVideoPlayback* p, uint16_t t, const float* samples, uint32_t frames)
{
    if (p != nullptr)
        p->QueueAudioSamples(t, samples, frames);
}

AVFoundationMediaLoader::AVFoundationMediaLoader(PlayerPriv* playerPriv, bool hasSplitAlpha)
    : m_AudioTaps(kMemVideo), m_DirectAudioInfos(kMemVideo), m_HasSplitAlpha(hasSplitAlpha), m_PlayerPriv(playerPriv),
      m_Self(std::make_shared<AVFoundationMediaLoader*>(this))
{
}

AVFoundationMediaLoader::~AVFoundationMediaLoader()
{
    Close();
    // From here on the weak lock in a queued step fails, so the step returns without touching the
    // loader.
    m_Self.reset();
}

// Queues even when already on the main thread, so there the step runs after the current call has
// returned. The generation is not checked: a step posted before Close can still run after it, so
// each step must test the state it uses, as ConfigureOutput does with m_PlayerItem.
void AVFoundationMediaLoader::PostToMain(std::function<void(AVFoundationMediaLoader&)> step)
{
    std::weak_ptr<AVFoundationMediaLoader*> weak = m_Self;
    darwin::MainQueueAsync(
        [weak, step = std::move(step)]
        {
            auto self = weak.lock();
            if (!self || (*self)->IsTerminated())
                return;
            step(**self);
        });
}

// ---------------------------------------------------------------------------
// Opening
void AVFoundationMediaLoader::FailOpen()
{
    // Close sets m_Status to 0, so the failure code has to be written after it. Close also drops
    // the callbacks, so a caller that tries again must register them again.
    Close();
    m_Status = 2;
}

// Chooses between a network and a local clip. Close the current clip before calling this: Open
// refuses while an asset is held, and FailOpen then closes the clip that was there.
bool AVFoundationMediaLoader::OpenWithURL(const CoreString& text)
{
    if (text.empty())
    {
        FailOpen();
        return false;
    }
    std::string original(text.c_str(), text.size());
    std::string s = original;
    if (s.find('\\') != std::string::npos)
    {
        char message[1200];
        std::snprintf(message, sizeof(message),
                      "URL passed to VideoPlayer contains '\\' which is explicitly forbidden by RFC 2396. They were "
                      "changed to '/'.\n%s\n",
                      original.c_str());
        WarningString(message);
        for (char& c : s)
            if (c == '\\')
                c = '/';
    }
    auto url = ns::URL::URLWithString(s);
    bool opened = false;
    // Text that does not parse as a URL, or has a scheme other than http or https, falls through
    // to the local path.
    if (url && SchemeIsHttp(*url))
        opened = Open(*url);
    else
    {
        // A local path, from the text as given (the backslash rewrite is for URLs).
        std::string path = original;
        if (path.size() >= 7)
        {
            std::string head = path.substr(0, 7);
            for (char& c : head)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (head == "file://")
                path = path.substr(7);
        }
        const CoreString resolved = ResolvePath(path.c_str());
        opened = Open(ns::URL::FileURLWithPath(std::string(resolved.c_str(), resolved.size())));
    }
    if (opened)
        return true;
    FailOpen();
    return false;
}

// True means that loading has begun, not that the clip can play; problems found later go to the
// error callback.
bool AVFoundationMediaLoader::Open(const ns::URL& url)
{
    if (m_Asset)
        return false;
    if (!darwin::IsMainThread())
    {
        // The asset is made on the main queue, as the framework wants.
        darwin::Semaphore done(0);
        std::shared_ptr<av::URLAsset> made;
        darwin::MainQueueAsync(
            [&]
            {
                if (!IsTerminated())
                    made = av::URLAsset::Create(url, true);
                done.Signal();
            });
        // The block writes to this function's locals by reference, so the function must not return
        // before it has run. The wait lasts until the main queue is free to run the block. A
        // terminated loader still gets its signal, with no asset made.
        done.Wait();
        m_Asset = made;
    }
    else
        m_Asset = av::URLAsset::Create(url, true);
    if (!m_Asset)
        return false;
    // The delegate must be attached before the keys are loaded below, since that loading may
    // already ask it for bytes.
    if (m_DataProvider != nullptr)
        m_Asset->setResourceLoaderDelegate(this, darwin::QueuePriority::High);
    m_PlayerReady = m_PlayerItemReady = m_AssetTracksReady = false;
    m_TrackWidth = m_TrackHeight = 0;
    m_Duration = 0;
    m_FrameRate = 0;
    m_SourceHasAlpha = false;
    m_Initialized = true;
    std::vector<std::string> keys = {"tracks", "playable"};
    // Prepare fails on any listed key that did not load, so a network clip is not held to having a
    // known duration.
    if (!SchemeIsHttp(url))
        keys.push_back("duration");
    std::weak_ptr<AVFoundationMediaLoader*> weak = m_Self;
    m_Asset->loadValuesAsynchronously(keys,
                                      [weak, keys]
                                      {
                                          darwin::MainQueueAsync(
                                              [weak, keys]
                                              {
                                                  auto self = weak.lock();
                                                  if (!self || (*self)->IsTerminated())
                                                      return;
                                                  (*self)->Prepare((*self)->m_Asset, keys);
                                              });
                                      });
    return true;
}

void AVFoundationMediaLoader::Prepare(std::shared_ptr<av::URLAsset> asset, const std::vector<std::string>& keys)
{
    // A load that finishes after Close, or after a retry has replaced the asset, belongs to an old
    // asset and is ignored.
    if (!asset || asset != m_Asset)
        return;
    for (const std::string& key : keys)
    {
        av::Error error;
        if (asset->statusOfValueForKey(key, &error) == av::kKeyValueStatusLoaded)
            continue;
        // Only "tracks" is retried: failures one to four reopen the same URL and the fifth gives
        // up. m_Asset is emptied first because Open refuses while one is held; the asset parameter
        // keeps the old one alive for the message below.
        if (key == "tracks" && ++m_FailedLoadTracksAttempts <= 4)
        {
            const ns::URL url = asset->url();
            m_Asset.reset();
            if (Open(url))
                return;
        }
        m_Status = 2;
        ReportError("Player failed to load \"%s\"", asset->url().absoluteString().c_str());
        return;
    }
    m_FailedLoadTracksAttempts = 0;
    if (!asset->isPlayable())
        WarningString("Video may not be playable.");

    m_Composition = std::make_shared<av::MutableComposition>();
    const cm::CMTime duration = asset->duration();
    m_Composition->insertTimeRange(WholeRange(duration), asset, cm::TimeZero());
    // Starts the composition at half the clip's length; Readiness scales it again, to the video
    // track's length, when it sets the multiplier to 1.
    m_Composition->scaleTimeRange(WholeRange(duration), cm::TimeMultiplyByRatio(duration, 1, 2));
    m_PlayerItem = av::PlayerItem::CreateWithComposition(m_Composition);
    if (!m_PlayerItem)
    {
        ReportError("Player failed to create playback item for [%s]", asset->url().absoluteString().c_str());
        return;
    }
    m_PlayerItem->setAudioTimePitchAlgorithm(kPitchTimeDomain);
    const uint64_t generation = m_Generation;
    std::weak_ptr<AVFoundationMediaLoader*> weak = m_Self;
    auto onMain = [weak, generation](std::function<void(AVFoundationMediaLoader&)> step)
    {
        darwin::MainQueueAsync(
            [weak, generation, step]
            {
                auto self = weak.lock();
                if (!self || (*self)->IsTerminated() || (*self)->m_Generation != generation)
                    return;
                step(**self);
            });
    };
    m_StatusToken = m_PlayerItem->observeStatus([onMain](av::PlayerItemStatus s)
                                                { onMain([s](AVFoundationMediaLoader& l) { l.OnItemStatus(s); }); });
    m_EndToken = m_PlayerItem->observeDidPlayToEnd(
        [onMain] { onMain([](AVFoundationMediaLoader& l) { l.PlayerReachedEnd(); }); });
    m_StallToken = m_PlayerItem->observeStalled(
        [onMain] { onMain([](AVFoundationMediaLoader& l) { l.HandleStallNotification(); }); });
    // The player is created empty so that the current-item observer is in place before
    // replaceCurrentItem. That notification is what sets m_PlayerItemReady.
    m_Player = av::Player::Create(nullptr);
    if (!m_Player)
    {
        ReportError("Player failed to initialize with [%s]", asset->url().absoluteString().c_str());
        return;
    }
    m_CurrentItemToken = m_Player->observeCurrentItem(
        [onMain](av::PlayerItem* item)
        {
            const bool present = item != nullptr;
            onMain([present](AVFoundationMediaLoader& l) { l.OnCurrentItem(present); });
        });
    m_Player->replaceCurrentItem(m_PlayerItem);
}

void AVFoundationMediaLoader::OnItemStatus(av::PlayerItemStatus status)
{
    Readiness(true, status, false);
}

void AVFoundationMediaLoader::OnCurrentItem(bool present)
{
    Readiness(false, av::kPlayerItemStatusUnknown, present);
}

// Both observers meet here, in either order: the status event reads the tracks and the
// current-item event sets m_PlayerItemReady. The old state is taken first so that ConfigureOutput
// is posted on the change to both being true, not again on repeated events.
void AVFoundationMediaLoader::Readiness(bool statusContext, av::PlayerItemStatus status, bool itemPresent)
{
    const bool was = m_PlayerItemReady && m_AssetTracksReady;
    if (statusContext)
    {
        if (status == av::kPlayerItemStatusFailed)
        {
            const av::Error e = m_PlayerItem ? m_PlayerItem->error() : av::Error{};
            ReportError("Error decoding %s\n%s", m_Asset->url().absoluteString().c_str(),
                        e.localizedDescription.c_str());
        }
        else if (status == av::kPlayerItemStatusReadyToPlay && !m_AssetTracksReady)
        {
            const auto videos = m_Asset->tracksWithMediaType(av::kMediaTypeVideo);
            if (videos.empty())
                ReportError("No video tracks found in %s", m_Asset->url().absoluteString().c_str());
            else
            {
                const auto& track = videos[0];
                if (!track->formatDescriptions().empty())
                {
                    m_TrackWidth = track->formatDescriptions()[0].width;
                    m_TrackHeight = track->formatDescriptions()[0].height;
                }
                else
                {
                    m_TrackWidth = track->naturalSize().width;
                    m_TrackHeight = track->naturalSize().height;
                }
                m_TimeScale = track->naturalTimeScale();
                m_Duration = cm::TimeGetSeconds(track->timeRange().duration);
                // An indefinite duration is not a finite number of seconds, so callers get 0 for
                // it.
                if (!std::isfinite(m_Duration))
                    m_Duration = 0;
                m_FrameRate = track->nominalFrameRate();
                const auto& formats = track->formatDescriptions();
                m_SourceHasAlpha = false;
                if (!formats.empty())
                {
                    const uint32_t sub = formats[0].mediaSubType;
                    // An 'ap4h' track counts as having alpha just at a depth of 32; at 24 it is
                    // treated as opaque.
                    m_SourceHasAlpha = sub == 32 || sub == 0x42475241 /* 'BGRA' */ ||
                                       (sub == 0x61703468 /* 'ap4h' */ && formats[0].depth == 32);
                }
                m_AssetTracksReady = true;
                // At 1, clip time and composition time are the same. Until now the value was 0,
                // which makes copyPixelBufferForItemTime return null.
                m_CompositionRateMultiplier = 1;
                const cm::CMTime d = m_Asset->duration();
                m_Composition->scaleTimeRange(WholeRange(d), track->timeRange().duration);
                // Prepare already set TimeDomain, so going through Varispeed makes the second call
                // a change of value rather than a repeat. SetEffectivePlayerRate does the same
                // after it rescales.
                m_PlayerItem->setAudioTimePitchAlgorithm(kPitchVarispeed);
                m_PlayerItem->setAudioTimePitchAlgorithm(kPitchTimeDomain);
            }
        }
    }
    else if (itemPresent)
        m_PlayerItemReady = true;
    if (m_PlayerItemReady && m_AssetTracksReady && !was)
        PostToMain([](AVFoundationMediaLoader& l) { l.ConfigureOutput(); });
}

void AVFoundationMediaLoader::ConfigureOutput()
{
    // An existing output means this has already run; a missing item means Close ran while the step
    // was queued.
    if (m_VideoOutput || !m_PlayerItem)
        return;
    cv::PixelBufferAttributes attributes;
    attributes.metalCompatible = attributes.openGLESCompatible = attributes.ioSurface = true;
    m_VideoOutput = std::make_shared<av::PlayerItemVideoOutput>(attributes);
    if (!m_VideoOutput)
    {
        ReportError("Player failed to create video output.");
        return;
    }
    m_PlayerItem->addOutput(m_VideoOutput);
    ConfigureAudioOutput();
    bool first = true;
    // With three video tracks the first is enabled and the other two are disabled; tracks of other
    // kinds are left alone by this loop.
    auto& tracks = m_PlayerItem->tracks();
    for (size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i].assetTrack->mediaType() == av::kMediaTypeVideo)
        {
            m_PlayerItem->setTrackEnabled(i, first);
            first = false;
        }
    // Set before the callback, so that the callback can already use Play, SetLoop and the other
    // methods that test IsReady.
    m_PlayerReady = true;
    if (m_ReadyCallback)
        m_ReadyCallback(m_ReadyCallbackTarget);
    // Carries out a Play made before the clip was ready. If the callback closed the loader, the
    // flag is false again and nothing starts.
    if (m_ShouldStartPlaying)
        Play();
}

// ---------------------------------------------------------------------------
// State and transport
bool AVFoundationMediaLoader::IsReady() const
{
    return m_Player && m_PlayerReady;
}

bool AVFoundationMediaLoader::IsPlaying() const
{
    // Both the rate and the flag are needed: a player that pauses at the end of the clip has rate
    // 0 while m_ShouldStartPlaying is still true.
    return IsReady() && m_Player->rate() != 0 && m_ShouldStartPlaying;
}

void AVFoundationMediaLoader::Play()
{
    if (IsReady())
    {
        // The rate starts out as 0, which would leave the picture still, so Play turns 0 into 1
        // and keeps it.
        if (m_PlaybackRate == 0)
            m_PlaybackRate = 1;
        SetEffectivePlayerRate(m_PlaybackRate);
    }
    m_ShouldStartPlaying = true;
}

void AVFoundationMediaLoader::Pause()
{
    if (m_Player)
        m_Player->pause();
    m_ShouldStartPlaying = false;
}

void AVFoundationMediaLoader::Stop()
{
    if (IsReady())
    {
        m_Player->pause();
        // Passing true with no callback also forgets the one from an earlier seek, so the client
        // is not told of this one.
        SeekTo(cm::TimeZero(), true, nullptr, nullptr, cm::TimeZero(), cm::TimeZero());
    }
    m_ShouldStartPlaying = false;
}

void AVFoundationMediaLoader::SetPlaybackRate(float rate)
{
    // Kept even when paused or not ready, for the next Play to apply.
    m_PlaybackRate = rate;
    if (IsReady() && m_ShouldStartPlaying)
        SetEffectivePlayerRate(rate);
}

// Splits the wanted rate in two: the composition is shortened by a power of two, c, and the player
// runs at r / c. Take 3 with a multiplier of 1: 3 is more than 2, log2(3) + 0.5 is about 2.08, so
// c is 4 and the player runs at 0.75. The sign stays with the player, so -3 gives 4 and -0.75.
void AVFoundationMediaLoader::SetEffectivePlayerRate(float r)
{
    if (!m_Player)
        return;
    const int32_t a = m_CompositionRateMultiplier > 0 ? m_CompositionRateMultiplier : 1;
    const float magnitude = std::fabs(r);
    int32_t c = a;
    // The multiplier moves just when the rate is more than double it or at most half of it, which
    // spares rescaling on small changes: at 4, rates above 2 and up to 8 keep it, while 2 lowers
    // it to 2. The max with 0 keeps c at 1 or more, even for rate 0, whose logarithm is minus
    // infinity. While a change is under way c stays put, and the seek's completion calls this
    // method again.
    if (!m_ChangingCompositionRateMultiplier &&
        ((a >= 2 && magnitude <= static_cast<float>(a / 2)) || magnitude > 2.0f * a))
        c = static_cast<int32_t>(
            std::pow(2.0, std::floor(std::max(std::log2(static_cast<double>(magnitude)), 0.0) + 0.5)));
    // Spares running playback a pause and a seek when nothing would change, as when Play is called
    // twice.
    if (c == a && m_Player->rate() == r / static_cast<float>(c))
        return;
    m_Player->pause();
    // A seek still in flight keeps its target. Otherwise the item's time is turned into clip time
    // with the old multiplier a, which must happen before the composition is rescaled.
    if (!cm::TimeIsValid(m_PendingSeekTime))
        m_PendingSeekTime = m_PlayerItem ? cm::TimeMultiplyByRatio(m_PlayerItem->currentTime(), a, 1) : cm::TimeZero();
    if (c != a)
    {
        m_CompositionRateMultiplier = c;
        // Until the seek below completes, GetCurrentTime answers with the pending time and
        // PlayerReachedEnd ignores end events, because the item's own time does not yet match the
        // new scale.
        m_ChangingCompositionRateMultiplier = true;
        const cm::CMTime d = m_Asset->duration();
        m_Composition->scaleTimeRange(WholeRange(d), cm::TimeMultiplyByRatio(d, 1, c));
        m_PlayerItem->setAudioTimePitchAlgorithm(kPitchVarispeed);
        m_PlayerItem->setAudioTimePitchAlgorithm(kPitchTimeDomain);
    }
    // Half a second of playback at the wanted rate, in composition time: rate 3 with c at 4 gives
    // 0.375 s, which is 1.5 s of the clip. The slack lies on the side the clip is moving towards,
    // so forward play does not land before the target.
    const cm::CMTime tolerance = cm::TimeMakeWithSeconds(magnitude * 0.5 / c, GetTimeScale());
    const cm::CMTime before = r > 0 ? cm::TimeZero() : tolerance;
    const cm::CMTime after = r < 0 ? cm::TimeZero() : tolerance;
    SeekTo(m_PendingSeekTime, false, nullptr, nullptr, before, after);
    m_Player->setRate(r / static_cast<float>(c));
}

void AVFoundationMediaLoader::SeekTo(const cm::CMTime& t)
{
    SeekTo(t, false, nullptr, nullptr, cm::TimeZero(), cm::TimeZero());
}

// The target is in clip time but the tolerances are in composition time: with a multiplier of 4, a
// seek to 12 s asks the player for 3 s.
void AVFoundationMediaLoader::SeekTo(const cm::CMTime& t, bool doCallbacks, VideoLoaderCallback completion,
                                     void* target, const cm::CMTime& before, const cm::CMTime& after)
{
    // Seeks made with false leave the client's stored callback in place and do not call it when
    // they finish.
    if (doCallbacks)
    {
        m_SeekCompletedCallback = completion;
        m_SeekCompletedCallbackTarget = completion ? target : nullptr;
    }
    // Without a player the target just waits here; SetEffectivePlayerRate finds it valid and seeks
    // to it when playback first starts.
    m_PendingSeekTime = t;
    if (!m_Player)
        return;
    const int32_t c = m_CompositionRateMultiplier > 0 ? m_CompositionRateMultiplier : 1;
    std::weak_ptr<AVFoundationMediaLoader*> weak = m_Self;
    const uint64_t generation = m_Generation;
    m_Player->seekToTime(cm::TimeMultiplyByRatio(t, 1, c), before, after,
                         [weak, generation, doCallbacks](bool finished)
                         {
                             // A seek cut short by a newer one clears nothing; the pending time
                             // and the change flag are left for the newer one's completion.
                             if (!finished)
                                 return;
                             darwin::MainQueueAsync(
                                 [weak, generation, doCallbacks]
                                 {
                                     auto self = weak.lock();
                                     if (!self || (*self)->IsTerminated() || (*self)->m_Generation != generation)
                                         return;
                                     AVFoundationMediaLoader& l = **self;
                                     l.m_PendingSeekTime = cm::TimeInvalid();
                                     if (l.m_ChangingCompositionRateMultiplier)
                                     {
                                         // Cleared before the call, since SetEffectivePlayerRate
                                         // will not pick a new multiplier while it is set. The
                                         // call catches up with a rate that was asked for during
                                         // the change.
                                         l.m_ChangingCompositionRateMultiplier = false;
                                         l.SetEffectivePlayerRate(l.m_PlaybackRate);
                                     }
                                     if (doCallbacks && l.m_SeekCompletedCallback)
                                         l.m_SeekCompletedCallback(l.m_SeekCompletedCallbackTarget);
                                 });
                         });
}

bool AVFoundationMediaLoader::CanStep() const
{
    return m_PlayerItem && m_PlayerItem->canStepForward();
}

void AVFoundationMediaLoader::StepForwards()
{
    if (CanStep())
        m_PlayerItem->stepByCount(1);
}

cm::CMTime AVFoundationMediaLoader::GetCurrentTime() const
{
    if (!IsReady())
        return cm::TimeZero();
    if (m_ChangingCompositionRateMultiplier)
        return m_PendingSeekTime;
    return cm::TimeMultiplyByRatio(m_PlayerItem->currentTime(), m_CompositionRateMultiplier, 1);
}

std::shared_ptr<cv::PixelBuffer> AVFoundationMediaLoader::copyPixelBufferForItemTime(cm::CMTime* t)
{
    if (t == nullptr || !m_VideoOutput || m_CompositionRateMultiplier <= 0)
        return nullptr;
    *t = cm::TimeMultiplyByRatio(*t, 1, m_CompositionRateMultiplier);
    // The caller's time has been converted by now even if null is returned, so it must be set
    // afresh for each call: 12 s at a multiplier of 4 has become 3 s, and a second pass would
    // divide it again.
    if (!m_VideoOutput->hasNewPixelBufferForItemTime(*t))
        return nullptr;
    return m_VideoOutput->copyPixelBufferForItemTime(*t, nullptr);
}

uint32_t AVFoundationMediaLoader::GetWidth() const
{
    if (!m_AssetTracksReady)
        return 0;
    const uint32_t w = static_cast<uint32_t>(m_TrackWidth);
    // A split-alpha clip reports half its stored width: 1920 gives 960, and an odd width rounds
    // down.
    return m_HasSplitAlpha ? w >> 1 : w;
}

uint32_t AVFoundationMediaLoader::GetHeight() const
{
    return m_AssetTracksReady ? static_cast<uint32_t>(m_TrackHeight) : 0;
}

int32_t AVFoundationMediaLoader::GetPixelFormat() const
{
    // Split alpha is known from the constructor, so this answer holds even before the tracks are
    // read.
    if (m_HasSplitAlpha)
        return 1;
    return m_AssetTracksReady ? (m_SourceHasAlpha ? 1 : 0) : 0;
}

void AVFoundationMediaLoader::SetLoop(bool loop)
{
    // Ignored until the clip is ready, so call it from the ready callback or later, and again for
    // each clip, as Close turns looping off.
    if (!IsReady())
        return;
    m_Looping = loop;
    // With None the player does not pause at the end, which lets PlayerReachedEnd carry on by
    // seeking to zero.
    m_Player->setActionAtItemEnd(loop ? av::kPlayerActionAtItemEndNone : av::kPlayerActionAtItemEndPause);
}

void AVFoundationMediaLoader::SetErrorCallback(VideoLoaderErrorCallback cb, void* target)
{
    m_ErrorCallback = cb;
    m_ErrorCallbackTarget = target;
}
void AVFoundationMediaLoader::SetReadyCallback(VideoLoaderCallback cb, void* target)
{
    m_ReadyCallback = cb;
    m_ReadyCallbackTarget = target;
}
void AVFoundationMediaLoader::SetReachedEndCallback(VideoLoaderCallback cb, void* target)
{
    m_ReachedEndCallback = cb;
    m_ReachedEndCallbackTarget = target;
}

void AVFoundationMediaLoader::PlayerReachedEnd()
{
    if (m_ChangingCompositionRateMultiplier)
        return;
    if (m_Looping)
        SeekTo(cm::TimeZero());
    // Sent on every pass of a looping clip too. The callback is read when the step runs, so a
    // Close in between silences it.
    PostToMain(
        [](AVFoundationMediaLoader& l)
        {
            if (l.m_ReachedEndCallback)
                l.m_ReachedEndCallback(l.m_ReachedEndCallbackTarget);
        });
}

void AVFoundationMediaLoader::HandleStallNotification()
{
    const cm::CMTime t = GetCurrentTime();
    char message[200];
    std::snprintf(message, sizeof(message),
                  "Video playback stalled at %.2fs. Forcing resume.\n\nUnable to maintain real-time playback of clip.",
                  cm::TimeGetSeconds(t));
    WarningString(message);
    // Seeking to the position already reached is what forces the resume; this overload uses no
    // callback, so the client sees no seek completion.
    SeekTo(t);
}

// Text beyond the buffer is cut off. On the main thread the callback runs inside this call and may
// close the loader, so the callers here either return afterwards or test the state again.
void AVFoundationMediaLoader::ReportError(const char* format, ...)
{
    char buffer[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    const CoreString message(buffer);
    if (darwin::IsMainThread())
    {
        if (m_ErrorCallback)
            m_ErrorCallback(m_ErrorCallbackTarget, message);
        return;
    }
    // The message is captured by value because the buffer is gone by the time the step runs.
    PostToMain(
        [message](AVFoundationMediaLoader& l)
        {
            if (l.m_ErrorCallback)
                l.m_ErrorCallback(l.m_ErrorCallbackTarget, message);
        });
}

// ---------------------------------------------------------------------------
// Closing
void AVFoundationMediaLoader::RemoveObservers()
{
    // A token belongs to the object that issued it, so Close must call this while the item and the
    // player still exist.
    if (m_PlayerItem)
    {
        m_PlayerItem->removeObserver(m_StatusToken);
        m_PlayerItem->removeObserver(m_EndToken);
        m_PlayerItem->removeObserver(m_StallToken);
    }
    if (m_Player)
        m_Player->removeObserver(m_CurrentItemToken);
    m_StatusToken = m_EndToken = m_StallToken = m_CurrentItemToken = 0;
}

void AVFoundationMediaLoader::Close()
{
    // Raised before anything is torn down, so that item events already on their way to the main
    // queue are dropped.
    ++m_Generation;
    if (m_Player)
        m_Player->pause();
    // Done before the player's item is replaced with null, so that emptying the player is not
    // reported as an item change.
    RemoveObservers();
    if (m_Asset)
        m_Asset->setResourceLoaderDelegate(nullptr, darwin::QueuePriority::High);
    if (m_PlayerItem && m_VideoOutput)
        m_PlayerItem->removeOutput(m_VideoOutput);
    if (m_Player)
        m_Player->replaceCurrentItem(nullptr);
    // The list holds bare handles, so each tap has to be released before the list is emptied.
    for (size_t i = 0; i < m_AudioTaps.size(); ++i)
        plat::mt::AudioProcessingTapRelease(m_AudioTaps[i]);
    m_AudioTaps.clear_dealloc();
    m_VideoOutput.reset();
    m_Asset.reset();
    m_PlayerItem.reset();
    m_Composition.reset();
    m_CompositionRateMultiplier = 0;
    m_PendingSeekTime = cm::TimeInvalid();
    m_ChangingCompositionRateMultiplier = false;
    // The player's thread is joined here, so no tap runs past this point.
    m_Player.reset();
    // The loader owns the provider and must delete it under the same memory label. It goes after
    // the delegate is detached and the player destroyed, so neither can still be reading from it.
    if (m_DataProvider != nullptr)
    {
        DeleteWithLabel(m_DataProvider, kMemVideo);
        m_DataProvider = nullptr;
    }
    m_TrackWidth = m_TrackHeight = 0;
    m_Duration = 0;
    m_SourceHasAlpha = false;
    // m_FrameRate and m_TimeScale keep their old values, but their getters hide them while
    // m_AssetTracksReady is false. m_PlaybackRate is not reset either, so the chosen rate carries
    // over to the next clip.
    m_PlayerReady = m_PlayerItemReady = m_AssetTracksReady = false;
    m_FailedLoadTracksAttempts = 0;
    m_ShouldStartPlaying = false;
    m_Status = 0;
    m_Looping = false;
    // The callbacks go with the clip, so a client that reuses the loader has to register them
    // after each Close.
    m_ErrorCallback = nullptr;
    m_ErrorCallbackTarget = nullptr;
    m_ReadyCallback = nullptr;
    m_ReadyCallbackTarget = nullptr;
    m_ReachedEndCallback = nullptr;
    m_ReachedEndCallbackTarget = nullptr;
    m_SeekCompletedCallback = nullptr;
    m_SeekCompletedCallbackTarget = nullptr;
    m_Initialized = false;
}
