#pragma once
// The texture side of streamed uploads: bringing a source mip chain into an
// upload image of another size (the level that fits, copied, converted or
// decoded), the cube upload of a finished request, and the hooks through
// which the graphics device's upload manager reaches these.
#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class ImageReference;
struct GLTextureSettings;

// The packed description of a streamed request: mip count, dimension, the
// sampler settings and the colour space.
uint32_t PackAsyncUploadDescription(int32_t mipCount, int32_t dimension, const GLTextureSettings& settings, bool sRGB);

struct AsyncUploadSource
{
    const uint8_t* pixels = nullptr;
    uint64_t bytesPerImage = 0; // one face or slice with its whole mip chain
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = 0;
    int32_t mipCount = 1;
};

// The first level of the chain not larger than the destination.
int32_t ComputeAsyncUploadFitLevel(int32_t width, int32_t height, int32_t mipCount, int32_t destinationWidth,
                                   int32_t destinationHeight);

// Copies the fitting level of image `imageIndex` into destination rows of
// the destination size (block rows for compressed formats), zeroing the bytes
// past the source. False, with nothing written, when the level lies outside
// the source image.
bool CopyMipForAsyncUpload(const AsyncUploadSource& source, uint8_t* destinationPixels, int32_t destinationWidth,
                           int32_t destinationHeight, int32_t imageIndex);

// Blits level 0 (or the fitting level with `fitLevel`) into the destination,
// decoding compressed formats first. Blit mode 0 copies and then repeats the
// last column and row over the rest. False, with the destination untouched,
// when the format has no decoder or the level lies outside the source.
bool ConvertMipForAsyncUpload(const AsyncUploadSource& source, ImageReference& destination, int32_t blitMode,
                              bool fitLevel, int32_t imageIndex);

bool UploadCubeForAsyncRequest(TextureID texture, const uint8_t* pixels, size_t totalBytes, size_t faceBytes,
                               int32_t faceWidth, int32_t mipCount, int32_t format, uint32_t uploadFlags, bool sRGB,
                               GfxDevice& device);

// Installs the hooks of the device's upload manager (the texture module's start-up).
void InstallAsyncTextureUploadHooks();
