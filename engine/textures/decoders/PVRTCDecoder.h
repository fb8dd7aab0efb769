#pragma once
// Software decoder for PVRTC (version 1) at 2 and 4 bits per pixel: blocks
// in twiddled order, two low-resolution colour images interpolated to every
// pixel and blended by per-pixel modulation. Output is 4 bytes (R, G, B, A)
// per pixel, rows destinationWidth pixels apart.
#include <cstddef>
#include <cstdint>

// The source must hold max(width / block width, 2) x max(height / 4, 2)
// blocks of 8 bytes; false (nothing written) when it does not or the sides
// are not powers of two.
bool DecodePVRTCImage(uint8_t* destination, const uint8_t* source, size_t sourceSize, int32_t width, int32_t height,
                      int32_t destinationWidth, int32_t destinationHeight, bool twoBitsPerPixel);
