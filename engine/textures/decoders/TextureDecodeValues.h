#pragma once
// The decode constants (x, y, z, w) shaders get for encoded texture contents,
// by the texture's usage mode, and the sub-image view of an image record.
#include <cstdint>

#include "engine/core/math/Vector4f.h"

class ImageReference;

Vector4f GetTextureDecodeValues(int32_t usageMode, bool linear);
Vector4f GetTextureDecodeValuesWithIntensity(int32_t usageMode, bool linear, bool intensityInSRGB, float intensity);
// The rectangle clamped into the image; no pixels when the image has none.
ImageReference GetSubImage(const ImageReference& image, int32_t x, int32_t y, int32_t width, int32_t height);
