#pragma once
// GI images before they go to the kit: empty texels (alpha 0) next to
// covered ones take the alpha-weighted average of their covered neighbours
// (only those of their own chart when a chart map is given), a number of
// times, and the image is then box-downsampled a number of times. The 8-bit
// variant works on R, G, B, A bytes, the half variant on four half floats.
#include <cstdint>

// Each texel's bytes (b0, b1, b2, b3) become (b1, b2, b3, b0).
void SwizzleARGBToRGBA(uint8_t* pixels, int32_t rowLength, int32_t rowCount);

// One pass from `source` into `destination` (which keeps what it held where
// no neighbour is covered). Rows are `stride` texels apart.
void DilatePassRGBA8(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, int32_t stride,
                     const int32_t* charts);
void DilatePassRGBAHalf(const uint16_t* source, uint16_t* destination, int32_t width, int32_t height, int32_t stride,
                        const int32_t* charts);

// In place: texel (x, y) becomes the average of the 2 x 2 block at (2x, 2y);
// output rows are packed at half the stride.
void Downsample2x2RGBA8(uint8_t* image, int32_t width, int32_t height, int32_t stride);
void Downsample2x2RGBAHalf(uint16_t* image, int32_t width, int32_t height, int32_t stride);

// Dilates `dilations` times, downsamples `downsamples` times and writes the
// (width >> downsamples) x (height >> downsamples) texels to `destination`.
void DilateAndDownsampleRGBA8(const uint8_t* image, int32_t width, int32_t height, int32_t downsamples,
                              int32_t dilations, uint8_t* destination, const int32_t* charts);
void DilateAndDownsampleRGBAHalf(const uint16_t* image, int32_t width, int32_t height, int32_t downsamples,
                                 int32_t dilations, uint16_t* destination, const int32_t* charts);
