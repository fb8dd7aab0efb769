#pragma once
// Row scaling kernels: one destination row from one or two source rows of
// the same format, stepping through source columns in 16.16 fixed point.
#include <cstdint>

#include "engine/textures/images/PixelConversion.h"

// Point sampling for 1 to 4 bytes per pixel.
void ScaleRowPoint(int32_t bytesPerPixel, const PixelRowJob& job);
// Bilinear between two rows of an integer format; false when the format has
// no bilinear kernel (ARGB1555, R8, RG16 and formats off the integer list).
bool ScaleRowBilinearInteger(int32_t format, const PixelRowJob& job);
bool HasIntegerBilinearKernel(int32_t format);
// Bilinear for the float and half formats; the y fraction is a float in [0, 1).
bool ScaleRowBilinearFloat(int32_t format, const PixelRowJob& job);
