#pragma once
// In-place image operations: set chosen channels of every pixel to a colour,
// and turn an image upside down by exchanging its rows.
#include <cstddef>
#include <cstdint>

class ImageReference;

// Channel flags of ClearImage.
enum
{
    kClearColorChannels = 1, // R, G and B
    kClearAlphaChannel = 2,
};

// `color` holds R in bits 0-7, G 8-15, B 16-23, A 24-31. Integer formats only:
// half and float images are refused with an error and left unchanged.
void ClearImage(ImageReference& image, const uint32_t* color, uint32_t channelFlags);
// Expects a top-down image; bytes after a row's last pixel stay where they are.
void FlipImageY(ImageReference& image);

// Each pixel becomes value | (pixel & keepMask); 3-byte pixels are 24-bit little-endian values.
void FillRowMasked8(uint8_t* row, size_t count, uint32_t value, uint32_t keepMask);
void FillRowMasked16(uint8_t* row, size_t count, uint32_t value, uint32_t keepMask);
void FillRowMasked24(uint8_t* row, size_t count, uint32_t value, uint32_t keepMask);
void FillRowMasked32(uint8_t* row, size_t count, uint32_t value, uint32_t keepMask);
// Exchange `count` units of 1, 2, 3 or 4 bytes between two rows.
void SwapRows8(uint8_t* a, uint8_t* b, size_t count);
void SwapRows16(uint8_t* a, uint8_t* b, size_t count);
void SwapRows24(uint8_t* a, uint8_t* b, size_t count);
void SwapRows32(uint8_t* a, uint8_t* b, size_t count);
