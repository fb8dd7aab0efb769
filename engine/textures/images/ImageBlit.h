#pragma once
// Copying and converting image records into one another.
#include <cstdint>

class ImageReference;

enum ImageBlitMode : int32_t
{
    kImageBlitCopy = 0,     // the overlapping top-left rectangle, converted
    kImageBlitPoint = 1,    // scaled, nearest pixels
    kImageBlitBilinear = 2, // scaled, bilinear
};

// Mode 0, or equal sizes: copies or converts the overlapping top-left
// rectangle. Modes 1 and 2 with differing sizes scale (half and float images
// always bilinearly). False, with nothing written, for a pair of formats
// without a conversion.
bool BlitImage(const ImageReference& source, ImageReference& destination, int32_t mode);
// The same, reading the source bottom-up.
bool BlitImageFlipped(const ImageReference& source, ImageReference& destination, int32_t mode);
// Places the source at (x, y) in the destination, clipped to it.
bool BlitImageAtOffset(const ImageReference& source, ImageReference& destination, int32_t x, int32_t y);
bool BlitImageAtOffsetFlipped(const ImageReference& source, ImageReference& destination, int32_t x, int32_t y);
