#pragma once
// Resizing images: the resizer library over the formats it takes, and the
// blit that resizes between any two formats through a working format.
#include <cstdint>

class ImageReference;

// Filter number of the lifted Mitchell kernel added to the resizer's table.
constexpr int kResizeFilterMitchellLifted = 6;

// Resizes `source` into `destination` (same format, one of Alpha8, RGB24,
// BGR24, RGBA32, BGRA32, ARGB32, ARGBFloat, RGBAFloat, RGBFloat); false for
// other formats.
bool ResizeImage(const ImageReference& source, ImageReference& destination, bool sRGB);
// Blit mode 3: resizes between formats through a working format.
bool BlitImageResized(const ImageReference& source, ImageReference& destination);
