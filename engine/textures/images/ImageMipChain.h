#pragma once
// Size arithmetic of images and mip chains for every texture format, mip
// generation, and the padding helpers used when a texture is stored larger
// than its content.
#include <cstdint>

class ImageReference;

int32_t ComputeMipCount(int32_t width, int32_t height, int32_t depth);
int64_t ComputeImageSize(int32_t width, int32_t height, int32_t format);
int64_t ComputeMipChainSize(int32_t width, int32_t height, int32_t format, int32_t levelCount);
int64_t ComputeFullMipChainSize(int32_t width, int32_t height, int32_t format);
int64_t ComputeMipLevelSize(int32_t width, int32_t height, int32_t format, int32_t level);

// Regenerates levels 1.. of a chain stored level after level from `data`,
// each level scaled from the one above (slices averaged in pairs for depth
// above 1). `dataSize` bounds the chain: nothing is written past it.
void CreateMipMap(uint8_t* data, int64_t dataSize, int32_t width, int32_t height, int32_t depth, int32_t format);

void CopyBlockRowsWithPadding(int32_t format, const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight,
                              uint8_t* destination, int32_t destinationWidth, int32_t destinationHeight, bool clear);
// Repeats the last valid column and row over the rest of the image.
void PadImageEdges(ImageReference& image, int32_t validWidth, int32_t validHeight);
