// The loader's audio output (processing taps feeding the engine, or direct
// playback with per-track volume and mute) and its file-range loading
// through the "orvexvideo" scheme.
#include "engine/core/memory/MemoryManager.h"
#include "engine/meshes/video/VideoDataFileProvider.h"
#include "engine/platform-ios/video/AVFoundationMediaLoader.h"
#include "engine/platform-ios/video/VideoReadBufferPool.h"

#include <algorithm>
#include <cstring>

using namespace plat;

namespace
{
const char* const kVideoScheme = "orvexvideo";
constexpr int64_t kMaxAnswerBeforeTracks = 0x800000;

// What each tap keeps: the client, a buffer for interleaved samples sized in
// Prepare, the track it serves and whether output was stopped.
struct TapStorage
{
    PlayerPriv* playerPriv = nullptr;
    dynamic_array<float> samples = dynamic_array<float>(kMemVideo);
    uint16_t track = 0;
    std::atomic<bool> stopped{false};
};

void TapInit(mt::AudioProcessingTapRef, void* clientInfo, void** storageOut)
{
    auto* s = NewWithLabel(TapStorage, kMemVideo);
    s->playerPriv = static_cast<PlayerPriv*>(clientInfo);
    *storageOut = s;
}

void TapFinalize(mt::AudioProcessingTapRef tap)
{
    DeleteWithLabel(static_cast<TapStorage*>(mt::AudioProcessingTapGetStorage(tap)), kMemVideo);
}

void TapPrepare(mt::AudioProcessingTapRef tap, long maxFrames, const mt::AudioStreamBasicDescription* format)
{
    auto* s = static_cast<TapStorage*>(mt::AudioProcessingTapGetStorage(tap));
    if (s == nullptr || format == nullptr || maxFrames <= 0)
        return;
    s->samples.resize_initialized(static_cast<size_t>(maxFrames) * format->channelsPerFrame);
}

void TapProcess(mt::AudioProcessingTapRef tap, long frames, uint32_t, mt::AudioBufferList* list, long* framesOut,
                uint32_t* flagsOut)
{
    auto* s = static_cast<TapStorage*>(mt::AudioProcessingTapGetStorage(tap));
    long got = 0;
    if (mt::AudioProcessingTapGetSourceAudio(tap, frames, list, flagsOut, nullptr, &got) != 0)
    {
        *framesOut = 0;
        return;
    }
    *framesOut = got;
    const size_t buffers = list->numberBuffers;
    if (s == nullptr || s->samples.size() < buffers * static_cast<size_t>(got))
        return; // left as fetched: the player outputs it
    for (size_t b = 0; b < buffers; ++b)
    {
        const auto* src = static_cast<const float*>(list->buffers[b].data);
        for (long k = 0; k < got; ++k)
            s->samples[static_cast<size_t>(k) * buffers + b] = src[k];
        list->buffers[b].dataByteSize = 0;
    }
    *framesOut = 0; // the player itself outputs silence
    if (!s->stopped.load(std::memory_order_acquire) && s->playerPriv != nullptr)
        QueueVideoAudioSamples(s->playerPriv->playback, s->track, s->samples.data(), static_cast<uint32_t>(got));
}
} // namespace

bool AVFoundationMediaLoader::ConfigureAudioOutput()
{
    if (!m_Asset || !m_PlayerItem)
        return false;
    const auto tracks = m_Asset->tracksWithMediaType(av::kMediaTypeAudio);
    const size_t n = tracks.size();
    if (n == 0)
        return true;
    m_AudioTaps.resize_initialized(n, nullptr);
    auto mix = std::make_shared<av::AudioMix>();
    bool direct = false;
    AVFoundationVideoPlayback* playback = m_PlayerPriv ? m_PlayerPriv->playback : nullptr;
    for (size_t i = 0; i < n; ++i)
    {
        const uint16_t index = static_cast<uint16_t>(i);
        const bool enabled = VideoAudioTrackIsEnabled(playback, index);
        auto& itemTracks = m_PlayerItem->tracks();
        for (size_t k = 0; k < itemTracks.size(); ++k)
            if (itemTracks[k].assetTrack == tracks[i] && itemTracks[k].assetTrack->mediaType() == av::kMediaTypeAudio)
                m_PlayerItem->setTrackEnabled(k, enabled);
        if (enabled && VideoAudioTrackHasOutput(playback, index))
        {
            const auto& formats = tracks[i]->formatDescriptions();
            if (formats.empty())
                return false;
            if (!ConfigureVideoAudioTrack(playback, index, formats[0].channelsPerFrame,
                                          static_cast<uint32_t>(formats[0].sampleRate)))
                return false;
            mt::AudioProcessingTapCallbacks callbacks;
            callbacks.version = 0;
            callbacks.clientInfo = m_PlayerPriv;
            callbacks.init = &TapInit;
            callbacks.finalize = &TapFinalize;
            callbacks.prepare = &TapPrepare;
            callbacks.process = &TapProcess;
            if (mt::AudioProcessingTapCreate(nullptr, &callbacks, mt::kAudioProcessingTapCreationFlagPostEffects,
                                             &m_AudioTaps[i]) != 0 ||
                m_AudioTaps[i] == nullptr)
                return false;
            static_cast<TapStorage*>(mt::AudioProcessingTapGetStorage(m_AudioTaps[i]))->track = index;
            auto params = std::make_shared<av::AudioMixInputParameters>();
            params->trackID = tracks[i]->trackID();
            params->setAudioTapProcessor(m_AudioTaps[i]);
            mix->inputParameters.push_back(params);
        }
        else if (enabled)
            direct = true;
    }
    if (direct)
        m_DirectAudioInfos.resize_initialized(n, DirectAudioInfo{});
    m_PlayerItem->setAudioMix(mix);
    return true;
}

void AVFoundationMediaLoader::StopOutput()
{
    m_PlayerPriv = nullptr;
    if (!m_PlayerItem)
        return;
    if (auto mix = m_PlayerItem->audioMix())
        for (const auto& p : mix->inputParameters)
            if (p->audioTapProcessor != nullptr)
                if (auto* s = static_cast<TapStorage*>(mt::AudioProcessingTapGetStorage(p->audioTapProcessor)))
                    s->stopped.store(true, std::memory_order_release);
}

CoreString AVFoundationMediaLoader::GetAudioLanguageCode(uint16_t track) const
{
    CoreString code(kMemVideo);
    if (!m_Asset)
        return code;
    const auto tracks = m_Asset->tracksWithMediaType(av::kMediaTypeAudio);
    if (track < tracks.size())
        code = tracks[track]->languageCode().c_str();
    return code;
}

uint16_t AVFoundationMediaLoader::GetNumAudioChannels(uint16_t track) const
{
    if (!m_Asset)
        return 0;
    const auto tracks = m_Asset->tracksWithMediaType(av::kMediaTypeAudio);
    if (track >= tracks.size() || tracks[track]->formatDescriptions().empty())
        return 0;
    return static_cast<uint16_t>(tracks[track]->formatDescriptions()[0].channelsPerFrame);
}

namespace
{
void SetSingleTrackMix(av::PlayerItem* item, const std::shared_ptr<av::URLAsset>& asset, uint16_t track, float volume)
{
    if (item == nullptr || !asset)
        return;
    const auto tracks = asset->tracksWithMediaType(av::kMediaTypeAudio);
    if (track >= tracks.size())
        return;
    auto mix = std::make_shared<av::AudioMix>();
    auto params = std::make_shared<av::AudioMixInputParameters>();
    params->trackID = tracks[track]->trackID();
    params->volume = volume;
    mix->inputParameters.push_back(params);
    item->setAudioMix(mix);
}
} // namespace

void AVFoundationMediaLoader::SetDirectAudioVolume(float volume, uint16_t track)
{
    if (track >= m_DirectAudioInfos.size() || m_DirectAudioInfos[track].volume == volume)
        return;
    m_DirectAudioInfos[track].volume = volume;
    if (m_DirectAudioInfos[track].mute != 0.0f)
        return;
    SetSingleTrackMix(m_PlayerItem.get(), m_Asset, track, volume);
}

float AVFoundationMediaLoader::GetDirectAudioVolume(uint16_t track) const
{
    return track < m_DirectAudioInfos.size() ? m_DirectAudioInfos[track].volume : 0.0f;
}

void AVFoundationMediaLoader::SetDirectAudioMute(bool mute, uint16_t track)
{
    if (track >= m_DirectAudioInfos.size() || (m_DirectAudioInfos[track].mute != 0.0f) == mute)
        return;
    m_DirectAudioInfos[track].mute = mute ? 1.0f : 0.0f;
    SetSingleTrackMix(m_PlayerItem.get(), m_Asset, track, mute ? 0.0f : m_DirectAudioInfos[track].volume);
}

bool AVFoundationMediaLoader::GetDirectAudioMute(uint16_t track) const
{
    return track < m_DirectAudioInfos.size() && m_DirectAudioInfos[track].mute != 0.0f;
}

bool AVFoundationMediaLoader::SchemeSupported(const std::string& scheme)
{
    return scheme == kVideoScheme;
}

bool AVFoundationMediaLoader::OpenWithFile(const CoreString& path, uint64_t offset, uint64_t size)
{
    if (m_DataProvider == nullptr && !path.empty())
    {
        m_DataProvider = NewWithLabel(VideoDataFileProvider, kMemVideo);
        if (m_DataProvider->Init(path.c_str(), offset, size))
        {
            const std::string text =
                std::string(kVideoScheme) + "://" + ns::URL::AddPercentEscapes(std::string(path.c_str(), path.size()));
            auto url = ns::URL::URLWithString(text);
            if (url && Open(*url))
                return true;
        }
    }
    FailOpen();
    return false;
}

bool AVFoundationMediaLoader::shouldWaitForLoadingOfRequestedResource(av::ResourceLoadingRequest& request)
{
    if (!SchemeSupported(request.url.scheme()) || m_DataProvider == nullptr)
        return false;
    if (auto* info = request.contentInformationRequest())
    {
        info->contentType = "public.mpeg-4";
        info->contentLength = static_cast<int64_t>(m_DataProvider->GetSize());
        info->byteRangeAccessSupported = true;
    }
    auto* data = request.dataRequest();
    if (data == nullptr)
        return true;
    if (data->requestedOffset < 0 || data->requestedLength < 0)
        return false;
    int64_t remaining = data->requestedLength;
    uint64_t position = static_cast<uint64_t>(data->requestedOffset);
    bool ok = true;
    for (;;)
    {
        const uint64_t chunk = static_cast<uint64_t>(std::min<int64_t>(remaining, kVideoReadBufferSize));
        void* buffer = AcquireVideoReadBuffer();
        const uint64_t got = m_DataProvider->ReadAt(position, buffer, chunk);
        ok = chunk == 0 || got != 0;
        if (ok)
        {
            request.respondWithData(buffer, static_cast<size_t>(got),
                                    [](void* bytes, size_t) { ReleaseVideoReadBuffer(bytes); });
            remaining -= static_cast<int64_t>(got);
            position += got;
        }
        else
            ReleaseVideoReadBuffer(buffer);
        if (!ok || m_AssetTracksReady || remaining == 0 || request.isCancelled() ||
            data->requestedLength - remaining >= kMaxAnswerBeforeTracks)
            break;
    }
    if (!ok)
        return false;
    request.finishLoading();
    return true;
}
