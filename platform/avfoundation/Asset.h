#pragma once
// URL assets: a movie named by a URL ("file" paths, or a custom scheme whose
// bytes a resource-loader delegate serves), its asynchronously loaded keys
// ("tracks", "playable", "duration"), its tracks with their format
// descriptions, and compositions that play an asset's range time-scaled.
#include "platform/avfoundation/MediaFile.h"
#include "platform/coremedia/CMTime.h"
#include "platform/darwin/Dispatch.h"
#include "platform/foundation/URL.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat::av
{
struct Error
{
    int code = 0;
    std::string domain;
    std::string localizedDescription;
    std::string localizedFailureReason; // empty when none
};

enum KeyValueStatus : int
{
    kKeyValueStatusUnknown = 0,
    kKeyValueStatusLoading = 1,
    kKeyValueStatusLoaded = 2,
    kKeyValueStatusFailed = 3,
    kKeyValueStatusCancelled = 4,
};

extern const char* const kMediaTypeVideo; // "vide"
extern const char* const kMediaTypeAudio; // "soun"

struct FormatDescription
{
    uint32_t mediaSubType = 0; // four-character code
    int32_t width = 0, height = 0;
    int32_t depth = 24;
    uint32_t channelsPerFrame = 0;
    double sampleRate = 0;
};

class AssetTrack
{
public:
    explicit AssetTrack(const TrackInfo& info);
    const std::string& mediaType() const { return m_MediaType; }
    int trackID() const { return m_Info.trackID; }
    struct Size
    {
        double width, height;
    };
    Size naturalSize() const { return {static_cast<double>(m_Info.width), static_cast<double>(m_Info.height)}; }
    int32_t naturalTimeScale() const { return m_Info.timeScale; }
    float nominalFrameRate() const { return static_cast<float>(m_Info.frameRate); }
    cm::CMTimeRange timeRange() const;
    const std::string& languageCode() const { return m_Info.language; }
    const std::vector<FormatDescription>& formatDescriptions() const { return m_Formats; }
    const TrackInfo& info() const { return m_Info; }
    // Index among the asset's tracks of the same media type.
    int typeIndex = 0;

private:
    TrackInfo m_Info;
    std::string m_MediaType;
    std::vector<FormatDescription> m_Formats;
};

// ---- resource loading for custom schemes
class ResourceLoadingRequest
{
public:
    struct ContentInformation
    {
        std::string contentType;
        int64_t contentLength = 0;
        bool byteRangeAccessSupported = false;
    };
    struct DataRequest
    {
        int64_t requestedOffset = 0;
        int64_t requestedLength = 0;
    };
    using Deallocator = std::function<void(void* bytes, size_t length)>;

    ns::URL url;
    ContentInformation* contentInformationRequest() { return m_HasInfo ? &m_Info : nullptr; }
    DataRequest* dataRequest() { return m_HasData ? &m_Data : nullptr; }
    // The bytes are used before the call returns; the deallocator then runs.
    void respondWithData(void* bytes, size_t length, const Deallocator& deallocator);
    void finishLoading() { m_Finished = true; }
    bool isCancelled() const { return false; }

    // Filled by the asset.
    bool m_HasInfo = false, m_HasData = false, m_Finished = false;
    ContentInformation m_Info;
    DataRequest m_Data;
    std::vector<uint8_t> m_Received;
};

class ResourceLoaderDelegate
{
public:
    virtual ~ResourceLoaderDelegate() = default;
    virtual bool shouldWaitForLoadingOfRequestedResource(ResourceLoadingRequest& request) = 0;
    virtual void didCancelLoadingRequest(ResourceLoadingRequest&) {}
};

class URLAsset : public std::enable_shared_from_this<URLAsset>
{
public:
    // Null for a URL that names nothing loadable (no path and no scheme).
    static std::shared_ptr<URLAsset> Create(const ns::URL& url, bool preferPreciseTiming);
    const ns::URL& url() const { return m_URL; }

    // The delegate serves custom-scheme URLs; its calls run on a global
    // queue of the priority. Null clears it.
    void setResourceLoaderDelegate(ResourceLoaderDelegate* delegate, darwin::QueuePriority priority);
    ResourceLoaderDelegate* resourceLoaderDelegate() const;

    // Loads the keys on a global queue, then calls the handler there.
    void loadValuesAsynchronously(const std::vector<std::string>& keys, std::function<void()> handler);
    KeyValueStatus statusOfValueForKey(const std::string& key, Error* error) const;
    bool isPlayable() const;
    cm::CMTime duration() const;
    std::vector<std::shared_ptr<AssetTrack>> tracksWithMediaType(const std::string& mediaType) const;
    std::vector<std::shared_ptr<AssetTrack>> tracks() const;

    // A new decoder over the asset's bytes (each reader of the movie has its own).
    std::unique_ptr<MediaFile> openMediaFile(std::string* error);

private:
    explicit URLAsset(const ns::URL& url) : m_URL(url) {}
    void load();
    ns::URL m_URL;
    mutable std::mutex m_Mutex;
    ResourceLoaderDelegate* m_Delegate = nullptr;
    darwin::QueuePriority m_DelegatePriority = darwin::QueuePriority::Default;
    bool m_Loaded = false;
    std::string m_LoadError;
    double m_Duration = 0;
    std::vector<std::shared_ptr<AssetTrack>> m_Tracks;
};

// An editable movie made of one asset's range, played time-scaled: item time
// = asset time x scaledDuration / assetDuration.
class MutableComposition
{
public:
    bool insertTimeRange(const cm::CMTimeRange& range, std::shared_ptr<URLAsset> asset, const cm::CMTime& at);
    void scaleTimeRange(const cm::CMTimeRange& range, const cm::CMTime& toDuration);
    const std::shared_ptr<URLAsset>& asset() const { return m_Asset; }
    // Asset seconds per item second.
    double assetSecondsPerItemSecond() const;
    double itemDurationSeconds() const;

private:
    std::shared_ptr<URLAsset> m_Asset;
    mutable std::mutex m_Mutex;
    double m_AssetDuration = 0;
    double m_ScaledDuration = 0;
};
} // namespace plat::av
