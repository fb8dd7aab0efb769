/*
 * Routes a conversion by the kind of source. A compressed image goes whole to the software
 * decompressor, while other formats are wrapped slice by slice in image references and passed to
 * the blitter. The entry point without a pitch derives a tight one and forwards to the other.
 * Graphics formats are translated to texture formats just before the decoder or blitter is called.
 * The normal map helper stands apart from this path and rewrites pixels in place.
 */
#include "engine/textures/images/ImageFormatConversion.h"

#include <cmath>

#include "engine/core/log/Console.h"
#include "engine/textures/decoders/TextureDecompression.h"
#include "engine/textures/images/ImageBlit.h"
#include "engine/textures/images/ImageRecords.h"

namespace
{
// Scales the block size by the width, so a format of 4 bytes per 1-wide block gives 40 bytes for
// width 10. A zero block width returns 0 instead of dividing by it.
int32_t TightRowBytes(GraphicsFormat format, int32_t width)
{
    const GraphicsFormatDesc& d = GetGraphicsFormatDesc(format);
    return d.blockWidth ? int32_t(d.blockSize) * width / d.blockWidth : 0;
}
} // namespace

void ConvertImageWithRowBytes(GraphicsFormat sourceFormat, const uint8_t* source, size_t sourceSize,
                              GraphicsFormat destinationFormat, uint8_t* destination, int32_t destinationRowBytes,
                              int32_t width, int32_t height, int32_t sliceCount)
{
    if (!source || !destination || sourceFormat >= kGraphicsFormatCount || destinationFormat >= kGraphicsFormatCount)
        return;
    if (IsCompressedFormat(sourceFormat))
    {
        DecompressTextureData(GraphicsFormatToTextureFormat(sourceFormat),
                              GraphicsFormatToTextureFormat(destinationFormat), width, height, source, sourceSize,
                              width, height, destination);
        return;
    }
    const int64_t sourceSlice = ComputeGraphicsFormatImageSize(width, height, sourceFormat);
    const int64_t destinationSlice = ComputeGraphicsFormatImageSize(width, height, destinationFormat);
    for (int32_t i = 0; i < sliceCount; ++i)
    {
        // Checked per slice, so a short buffer still converts the slices that fit: with 400-byte
        // slices and 1000 bytes, slices 0 and 1 are written and slice 2 ends the loop.
        if (sourceSlice <= 0 || uint64_t(sourceSlice) * uint64_t(i + 1) > sourceSize)
            return;
        ImageReference src(width, height, TightRowBytes(sourceFormat, width),
                           GraphicsFormatToTextureFormat(sourceFormat), const_cast<uint8_t*>(source + sourceSlice * i));
        ImageReference dst(width, height, destinationRowBytes, GraphicsFormatToTextureFormat(destinationFormat),
                           destination + destinationSlice * i);
        BlitImage(src, dst, kImageBlitCopy);
    }
}

void ConvertImage(GraphicsFormat sourceFormat, const uint8_t* source, size_t sourceSize,
                  GraphicsFormat destinationFormat, uint8_t* destination, int32_t width, int32_t height,
                  int32_t sliceCount)
{
    // Must come before the call: TightRowBytes looks the format up while the arguments are
    // evaluated, ahead of the callee's own range check.
    if (destinationFormat >= kGraphicsFormatCount)
        return;
    ConvertImageWithRowBytes(sourceFormat, source, sourceSize, destinationFormat, destination,
                             TightRowBytes(destinationFormat, width), width, height, sliceCount);
}

void WarnFormatDecompressed(GraphicsFormat format)
{
    ConsolePrintf("WARNING: %s format is not supported, decompressing texture\n", GetFormatName(format).c_str());
}

// Walks the image as one run of 4-byte pixels, so it needs a 4-byte format without row padding.
void UnpackNormalMapImage(ImageReference& image)
{
    const int64_t count = int64_t(image.GetWidth()) * image.GetHeight();
    uint8_t* p = image.GetImageData();
    if (count <= 0 || !p)
        return;
    for (int64_t i = 0; i < count; ++i, p += 4)
    {
        // Both are read before the writes below overwrite the alpha byte.
        const uint8_t x = p[3], y = p[1];
        const float fx = float(x) / 255.0f * 2.0f - 1.0f;
        const float fy = float(y) / 255.0f * 2.0f - 1.0f;
        // Solves for the third component of a unit vector. Bytes 128 and 128 give about 254.996,
        // stored as 254; 255 and 255 make the argument -1, which ends up as 0.
        const float z = std::sqrt(1.0f - fx * fx - fy * fy) * 255.0f;
        // NaN (negative argument) and negatives become 0; the cast truncates.
        const uint8_t zb = !(z > 0.0f) ? 0 : z > 255.0f ? 255 : uint8_t(z);
        p[0] = x;
        p[2] = zb;
        p[3] = 255;
    }
}
