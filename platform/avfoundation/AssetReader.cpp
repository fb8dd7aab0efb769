/*
 * Pulls BGRA video frames out of an asset for a chosen time range, one sample per call. A reader
 * opens its own decoder over the asset's bytes, accepts a single output, and goes from unknown to
 * reading when started. The output's copy call then drives the decoding and moves the reader to
 * completed or failed. Reader and output point at each other, and the output must be added before
 * reading starts.
 */
#include "platform/avfoundation/AssetReader.h"

#include <cmath>

namespace plat::av
{
std::unique_ptr<AssetReader> AssetReader::Create(std::shared_ptr<URLAsset> asset, Error* error)
{
    if (!asset)
        return nullptr;
    std::unique_ptr<AssetReader> reader(new AssetReader());
    std::string message;
    reader->m_File = asset->openMediaFile(&message);
    if (!reader->m_File)
    {
        if (error)
        {
            error->code = -11800;
            error->domain = "AVFoundationErrorDomain";
            error->localizedDescription = "The operation could not be completed";
            error->localizedFailureReason = message;
        }
        return nullptr;
    }
    reader->m_Asset = std::move(asset);
    return reader;
}

AssetReader::~AssetReader()
{
    // The output is shared and may outlive the reader; with the pointer cleared, its next copy
    // call returns null instead of touching a destroyed reader.
    if (m_Output)
        m_Output->m_Reader = nullptr;
}

bool AssetReader::canAddOutput(const AssetReaderTrackOutput& output) const
{
    return m_Status == kAssetReaderStatusUnknown && !m_Output && output.m_Track &&
           output.m_Track->mediaType() == kMediaTypeVideo && output.m_PixelFormat == cv::kPixelFormat32BGRA &&
           output.m_Reader == nullptr;
}

void AssetReader::addOutput(std::shared_ptr<AssetReaderTrackOutput> output)
{
    if (!output || !canAddOutput(*output))
        return;
    output->m_Reader = this;
    m_Output = std::move(output);
}

bool AssetReader::startReading()
{
    if (m_Status != kAssetReaderStatusUnknown || !m_Output)
    {
        m_Status = kAssetReaderStatusFailed;
        m_Error.localizedDescription = "Cannot start reading without an output";
        return false;
    }
    // The seek may land on a key frame before the start; copyNextSampleBuffer drops the early
    // frames.
    const double start = cm::TimeGetSeconds(m_Range.start);
    if (std::isfinite(start) && start > 0)
        m_File->seekVideo(start);
    m_Status = kAssetReaderStatusReading;
    return true;
}

void AssetReader::cancelReading()
{
    if (m_Status == kAssetReaderStatusReading || m_Status == kAssetReaderStatusUnknown)
        m_Status = kAssetReaderStatusCancelled;
}

std::shared_ptr<cm::SampleBuffer> AssetReaderTrackOutput::copyNextSampleBuffer()
{
    AssetReader* r = m_Reader;
    if (r == nullptr || r->m_Status != kAssetReaderStatusReading)
        return nullptr;
    const double start =
        std::max(0.0, std::isfinite(cm::TimeGetSeconds(r->m_Range.start)) ? cm::TimeGetSeconds(r->m_Range.start) : 0.0);
    const double length = cm::TimeGetSeconds(r->m_Range.duration);
    // A length that is not finite leaves the range open-ended. With start 2 and length 3, frames
    // from 1.9999 up to, but not including, 4.9999 are kept.
    const double end = std::isfinite(length) ? start + length : INFINITY;
    VideoFrame frame;
    while (r->m_File->nextVideoFrame(&frame))
    {
        if (frame.seconds + 1e-4 < start)
            continue;
        if (frame.seconds >= end - 1e-4)
            break;
        auto sample = std::make_shared<cm::SampleBuffer>();
        sample->presentationTime =
            cm::TimeMakeWithSeconds(frame.seconds, m_Track->naturalTimeScale() > 0 ? m_Track->naturalTimeScale() : 600);
        sample->imageBuffer = std::move(frame.pixels);
        return sample;
    }
    // The range end and a decoding error both return null; the file's error text, cleared by each
    // nextVideoFrame call, tells them apart.
    if (!r->m_File->lastError().empty())
    {
        r->m_Status = kAssetReaderStatusFailed;
        r->m_Error.localizedDescription = r->m_File->lastError();
    }
    else
        r->m_Status = kAssetReaderStatusCompleted;
    return nullptr;
}
} // namespace plat::av
