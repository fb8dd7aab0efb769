#pragma once
// Decompression of block-compressed texture data the device cannot sample:
// the decoder dispatch by texture format, the ASTC path over the ASTC codec,
// and the console warning. Output is 4 bytes (R, G, B, A) per pixel.
#include <cstddef>
#include <cstdint>

void PrintDecompressionWarning(int32_t format);

// Decodes one width x height image of `format` from `source` (`sourceSize`
// bytes available) into `destination`, whose rows are destinationWidth
// pixels long and which holds destinationWidth x destinationHeight pixels.
// True for the ETC, ETC2, PVRTC and ASTC formats; false, with the destination
// untouched, for formats without a decoder and for data too short for the
// claimed size.
bool DecompressTextureData(int32_t format, int32_t destinationFormat, int32_t width, int32_t height,
                           const uint8_t* source, size_t sourceSize, int32_t destinationWidth,
                           int32_t destinationHeight, uint8_t* destination);
bool HasTextureDecompressor(int32_t format);
