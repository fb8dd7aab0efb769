#pragma once
// Software decoders for the ETC family: ETC1 and ETC2 RGB, ETC2 RGB with
// punch-through alpha, and ETC2 RGBA8 (an EAC alpha block before each colour
// block). Blocks are read as big-endian 64-bit words; the destination holds
// 4 bytes per pixel (R, G, B, A) with rows destinationWidth * 4 bytes apart.
#include <cstddef>
#include <cstdint>

void DecodeETC2RGBBlock(uint64_t block, uint8_t* destination, int32_t rowPitch, int32_t columns, int32_t rows);
void DecodeETC2PunchthroughBlock(uint64_t block, uint8_t* destination, int32_t rowPitch, int32_t columns, int32_t rows);
// Writes red, green and blue only; alpha bytes stay as they are.
void DecodeETC2ColorBlock(uint64_t block, uint8_t* destination, int32_t rowPitch, int32_t columns, int32_t rows);
// `destination` points at the first pixel's alpha byte.
void DecodeEACAlphaBlock(uint64_t block, uint8_t* destination, int32_t rowPitch, int32_t columns, int32_t rows);

// Image decoders. `sourceSize` is the number of source bytes available: an
// image whose blocks would not all fit is refused (false, nothing written).
// The destination must hold destinationWidth x destinationHeight pixels.
bool DecodeETC2RGBImage(uint8_t* destination, const uint8_t* source, size_t sourceSize, int32_t width, int32_t height,
                        int32_t destinationWidth, int32_t destinationHeight);
bool DecodeETC2PunchthroughImage(uint8_t* destination, const uint8_t* source, size_t sourceSize, int32_t width,
                                 int32_t height, int32_t destinationWidth, int32_t destinationHeight);
bool DecodeETC2RGBA8Image(uint8_t* destination, const uint8_t* source, size_t sourceSize, int32_t width, int32_t height,
                          int32_t destinationWidth, int32_t destinationHeight);
