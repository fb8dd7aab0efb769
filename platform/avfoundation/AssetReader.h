#pragma once
// Asset readers: decode a track of an asset in order, sample by sample, for
// a time range (video as 32-bit BGRA image buffers).
#include "platform/avfoundation/Asset.h"
#include "platform/coremedia/SampleBuffer.h"

#include <memory>

namespace plat::av
{
enum AssetReaderStatus : int
{
    kAssetReaderStatusUnknown = 0,
    kAssetReaderStatusReading = 1,
    kAssetReaderStatusCompleted = 2,
    kAssetReaderStatusFailed = 3,
    kAssetReaderStatusCancelled = 4,
};

class AssetReader;

class AssetReaderTrackOutput
{
public:
    // Video tracks with the 'BGRA' pixel format only.
    AssetReaderTrackOutput(std::shared_ptr<AssetTrack> track, uint32_t pixelFormat)
        : m_Track(std::move(track)), m_PixelFormat(pixelFormat)
    {
    }
    void setAlwaysCopiesSampleData(bool copies) { m_Copies = copies; }
    bool alwaysCopiesSampleData() const { return m_Copies; }
    // Null at the end of the range or when not reading.
    std::shared_ptr<cm::SampleBuffer> copyNextSampleBuffer();

private:
    friend class AssetReader;
    std::shared_ptr<AssetTrack> m_Track;
    uint32_t m_PixelFormat;
    bool m_Copies = true;
    AssetReader* m_Reader = nullptr;
};

class AssetReader
{
public:
    // Null with the error when the asset's bytes cannot be read.
    static std::unique_ptr<AssetReader> Create(std::shared_ptr<URLAsset> asset, Error* error);
    ~AssetReader();
    void setTimeRange(const cm::CMTimeRange& range) { m_Range = range; }
    bool canAddOutput(const AssetReaderTrackOutput& output) const;
    void addOutput(std::shared_ptr<AssetReaderTrackOutput> output);
    bool startReading();
    void cancelReading();
    AssetReaderStatus status() const { return m_Status; }
    const Error& error() const { return m_Error; }

private:
    friend class AssetReaderTrackOutput;
    AssetReader() = default;
    std::shared_ptr<URLAsset> m_Asset;
    std::unique_ptr<MediaFile> m_File;
    std::shared_ptr<AssetReaderTrackOutput> m_Output;
    cm::CMTimeRange m_Range{cm::TimeZero(), cm::TimeInvalid()};
    AssetReaderStatus m_Status = kAssetReaderStatusUnknown;
    Error m_Error;
};
} // namespace plat::av
