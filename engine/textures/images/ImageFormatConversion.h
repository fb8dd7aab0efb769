#pragma once
// Conversion of images between graphics formats: compressed sources are
// decoded in software, uncompressed ones converted by the image blitter. The
// device layer uses it to upload formats it cannot sample and to read render
// surfaces back.
#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GraphicsFormat.h"

class ImageReference;

// `sourceSize` bounds what is read from `source`. A compressed source is
// decoded as one image into a destination of width x 4 bytes per row; the
// slice count and row pitch then do not apply.
void ConvertImageWithRowBytes(GraphicsFormat sourceFormat, const uint8_t* source, size_t sourceSize,
                              GraphicsFormat destinationFormat, uint8_t* destination, int32_t destinationRowBytes,
                              int32_t width, int32_t height, int32_t sliceCount);
void ConvertImage(GraphicsFormat sourceFormat, const uint8_t* source, size_t sourceSize,
                  GraphicsFormat destinationFormat, uint8_t* destination, int32_t width, int32_t height,
                  int32_t sliceCount);
// One console line naming the format that is decompressed.
void WarnFormatDecompressed(GraphicsFormat format);
// Rebuilds full normals from a two-channel normal map (x in alpha, y in green).
void UnpackNormalMapImage(ImageReference& image);
