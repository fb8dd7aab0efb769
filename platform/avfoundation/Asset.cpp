#include "platform/avfoundation/Asset.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat::av
{
const char* const kMediaTypeVideo = "vide";
const char* const kMediaTypeAudio = "soun";

namespace
{
uint32_t FourCC(const char* s)
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

// The bytes of a custom-scheme asset, asked of its resource-loader delegate
// on the delegate's queue; the decoding thread waits for each answer.
class LoaderByteSource final : public ByteSource
{
public:
    explicit LoaderByteSource(std::weak_ptr<URLAsset> asset) : m_Asset(std::move(asset)) {}

    int64_t size() override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_SizeKnown)
            return m_Size;
        ResourceLoadingRequest request;
        request.m_HasInfo = true;
        if (!ask(request))
            m_Size = -1;
        else
            m_Size = request.m_Info.contentLength >= 0 ? request.m_Info.contentLength : -1;
        m_SizeKnown = true;
        return m_Size;
    }

    int64_t read(int64_t position, void* dst, int64_t length) override
    {
        const int64_t total = size();
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (position < 0 || length <= 0)
            return 0;
        if (total >= 0)
        {
            if (position >= total)
                return 0;
            length = std::min(length, total - position);
        }
        ResourceLoadingRequest request;
        request.m_HasData = true;
        request.m_Data.requestedOffset = position;
        request.m_Data.requestedLength = length;
        const bool answered = ask(request);
        if (request.m_Received.empty())
            return answered ? 0 : -1;
        const int64_t n = std::min<int64_t>(length, static_cast<int64_t>(request.m_Received.size()));
        std::memcpy(dst, request.m_Received.data(), static_cast<size_t>(n));
        return n;
    }

private:
    bool ask(ResourceLoadingRequest& request)
    {
        auto asset = m_Asset.lock();
        if (!asset)
            return false;
        request.url = asset->url();
        ResourceLoaderDelegate* delegate = asset->resourceLoaderDelegate();
        if (delegate == nullptr)
            return false;
        darwin::Semaphore done(0);
        bool answer = false;
        darwin::GlobalQueueAsync(darwin::QueuePriority::High,
                                 [&]
                                 {
                                     answer = delegate->shouldWaitForLoadingOfRequestedResource(request);
                                     done.Signal();
                                 });
        done.Wait();
        return answer;
    }

    std::weak_ptr<URLAsset> m_Asset;
    std::mutex m_Mutex;
    int64_t m_Size = -1;
    bool m_SizeKnown = false;
};

bool SchemeIs(const ns::URL& url, const char* scheme)
{
    const std::string& s = url.scheme();
    if (s.size() != std::strlen(scheme))
        return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != scheme[i])
            return false;
    return true;
}
} // namespace

void ResourceLoadingRequest::respondWithData(void* bytes, size_t length, const Deallocator& deallocator)
{
    if (bytes != nullptr && length > 0)
        m_Received.insert(m_Received.end(), static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + length);
    if (deallocator)
        deallocator(bytes, length);
}

AssetTrack::AssetTrack(const TrackInfo& info) : m_Info(info)
{
    FormatDescription f;
    if (info.kind == TrackKind::Video)
    {
        m_MediaType = kMediaTypeVideo;
        f.mediaSubType = info.hasAlpha ? FourCC("BGRA") : FourCC("avc1");
        f.width = info.width;
        f.height = info.height;
        f.depth = info.hasAlpha ? 32 : 24;
        m_Formats.push_back(f);
    }
    else if (info.kind == TrackKind::Audio)
    {
        m_MediaType = kMediaTypeAudio;
        f.mediaSubType = FourCC("lpcm");
        f.channelsPerFrame = static_cast<uint32_t>(std::max(0, info.channels));
        f.sampleRate = info.sampleRate;
        m_Formats.push_back(f);
    }
    else
        m_MediaType = "meta";
}

cm::CMTimeRange AssetTrack::timeRange() const
{
    const int32_t scale = m_Info.timeScale > 0 ? m_Info.timeScale : 600;
    return {cm::TimeMakeWithSeconds(m_Info.startSeconds, scale),
            cm::TimeMakeWithSeconds(m_Info.durationSeconds, scale)};
}

std::shared_ptr<URLAsset> URLAsset::Create(const ns::URL& url, bool)
{
    if (url.absoluteString().empty())
        return nullptr;
    return std::shared_ptr<URLAsset>(new URLAsset(url));
}

void URLAsset::setResourceLoaderDelegate(ResourceLoaderDelegate* delegate, darwin::QueuePriority priority)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Delegate = delegate;
    m_DelegatePriority = priority;
}

ResourceLoaderDelegate* URLAsset::resourceLoaderDelegate() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Delegate;
}

std::unique_ptr<MediaFile> URLAsset::openMediaFile(std::string* error)
{
    if (m_URL.isFileURL() || m_URL.scheme().empty())
        return MediaFile::OpenPath(m_URL.isFileURL() ? m_URL.path() : m_URL.absoluteString(), error);
    if (SchemeIs(m_URL, "http") || SchemeIs(m_URL, "https"))
        return MediaFile::OpenPath(m_URL.absoluteString(), error);
    if (resourceLoaderDelegate() == nullptr)
    {
        if (error)
            *error = "no resource loader for the URL scheme \"" + m_URL.scheme() + "\"";
        return nullptr;
    }
    return MediaFile::OpenSource(std::make_shared<LoaderByteSource>(weak_from_this()), error);
}

void URLAsset::load()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Loaded)
            return;
    }
    std::string error;
    auto file = openMediaFile(&error);
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Loaded = true;
    if (!file)
    {
        m_LoadError = error.empty() ? "The file could not be opened." : error;
        return;
    }
    m_Duration = file->durationSeconds();
    int videos = 0, audios = 0;
    for (const TrackInfo& t : file->tracks())
    {
        auto track = std::make_shared<AssetTrack>(t);
        track->typeIndex = t.kind == TrackKind::Video ? videos++ : (t.kind == TrackKind::Audio ? audios++ : 0);
        m_Tracks.push_back(track);
    }
}

void URLAsset::loadValuesAsynchronously(const std::vector<std::string>&, std::function<void()> handler)
{
    auto self = shared_from_this();
    darwin::GlobalQueueAsync(darwin::QueuePriority::Default,
                             [self, handler = std::move(handler)]
                             {
                                 self->load();
                                 if (handler)
                                     handler();
                             });
}

KeyValueStatus URLAsset::statusOfValueForKey(const std::string& key, Error* error) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Loaded)
        return kKeyValueStatusUnknown;
    if (key != "tracks" && key != "playable" && key != "duration")
        return kKeyValueStatusUnknown;
    if (!m_LoadError.empty())
    {
        if (error)
        {
            error->code = -11828;
            error->domain = "AVFoundationErrorDomain";
            error->localizedDescription = "Cannot Open";
            error->localizedFailureReason = m_LoadError;
        }
        return kKeyValueStatusFailed;
    }
    return kKeyValueStatusLoaded;
}

bool URLAsset::isPlayable() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (const auto& t : m_Tracks)
        if (t->info().decodable)
            return true;
    return false;
}

cm::CMTime URLAsset::duration() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return cm::TimeMakeWithSeconds(m_Duration, 600000);
}

std::vector<std::shared_ptr<AssetTrack>> URLAsset::tracksWithMediaType(const std::string& mediaType) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<std::shared_ptr<AssetTrack>> out;
    for (const auto& t : m_Tracks)
        if (t->mediaType() == mediaType)
            out.push_back(t);
    return out;
}

std::vector<std::shared_ptr<AssetTrack>> URLAsset::tracks() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Tracks;
}

bool MutableComposition::insertTimeRange(const cm::CMTimeRange& range, std::shared_ptr<URLAsset> asset,
                                         const cm::CMTime&)
{
    if (!asset)
        return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Asset = std::move(asset);
    const double d = cm::TimeGetSeconds(range.duration);
    m_AssetDuration = std::isfinite(d) && d > 0 ? d : 0;
    m_ScaledDuration = m_AssetDuration;
    return true;
}

void MutableComposition::scaleTimeRange(const cm::CMTimeRange&, const cm::CMTime& toDuration)
{
    const double d = cm::TimeGetSeconds(toDuration);
    if (!std::isfinite(d) || d <= 0)
        return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_ScaledDuration = d;
}

double MutableComposition::assetSecondsPerItemSecond() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_ScaledDuration > 0 ? m_AssetDuration / m_ScaledDuration : 1;
}

double MutableComposition::itemDurationSeconds() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_ScaledDuration;
}
} // namespace plat::av
