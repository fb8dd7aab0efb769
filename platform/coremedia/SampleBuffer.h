#pragma once
// A decoded video sample: its presentation time and its image buffer.
#include "platform/coremedia/CMTime.h"
#include "platform/corevideo/PixelBuffer.h"

#include <memory>

namespace plat::cm
{
struct SampleBuffer
{
    CMTime presentationTime;
    std::shared_ptr<cv::PixelBuffer> imageBuffer;
};
} // namespace plat::cm
