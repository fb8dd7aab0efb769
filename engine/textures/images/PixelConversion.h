#pragma once
// Row conversion between pixel formats. Every conversion follows the same
// channel rules whether it runs directly or through ARGB32, so any path
// gives the same pixels:
//   - integer channels narrow by keeping their top bits and widen by
//     repeating their bits from the top; a missing alpha is opaque, a
//     missing colour channel 0; a Luminance8 source gives R = G = B;
//   - integer to float is v x (1/255); float to integer clamps negatives and
//     NaN to 0 and rounds min(c, 1) x 255 + 0.5 down;
//   - float to float copies channels by name, a missing one becoming 1.0.
#include <cstddef>
#include <cstdint>

// The argument record of every row kernel.
struct PixelRowJob
{
    uint8_t* destination;
    const uint8_t* sourceRow0;
    const uint8_t* sourceRow1; // scaling kernels only
    uint64_t pixelCount;
    uint32_t xPosition; // 16.16, scaling kernels only
    int32_t xStep;      // 16.16, scaling kernels only
    uint32_t yFraction; // scaling kernels only
};

// True when a conversion from `source` to `destination` exists (the formats
// of the integer list, Luminance8 included, and the float and half formats).
bool CanConvertPixelFormats(int32_t source, int32_t destination);
// Converts `job.pixelCount` tightly packed pixels; false (nothing written)
// when no conversion exists.
bool ConvertPixelRow(int32_t source, int32_t destination, const PixelRowJob& job);

// The luminance weights per 8-bit value: (i x 0.299, i x 0.587, i x 0.114) truncated.
void BuildLuminanceTable();
uint8_t LuminanceOf(uint8_t r, uint8_t g, uint8_t b);
