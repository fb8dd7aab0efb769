/*
 * Chooses a software decoder for a compressed texture format and offers the result to the graphics
 * device. DecompressTextureData validates the sizes and dispatches to the ETC, PVRTC or ASTC code,
 * each writing four bytes per pixel in R, G, B, A order. ASTC goes through the astcenc library
 * with cached contexts shared under one lock; the other decoders take no lock. A static
 * initialiser installs the device hooks, so nobody has to call a setup function.
 */
#include "engine/textures/decoders/TextureDecompression.h"

#include <astcenc.h>

#include <cstring>
#include <mutex>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/log/Console.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/textures/TextureFormat.h"
#include "engine/textures/decoders/ETCDecoders.h"
#include "engine/textures/decoders/PVRTCDecoder.h"

// Chooses only the wording. DXT, ATC, BC and Crunch are named here although DecompressTextureData
// has no case for them, so a family name does not promise a decoder.
void PrintDecompressionWarning(int32_t format)
{
    const char* family = nullptr;
    if (format >= 10 && format <= 12)
        family = "DXT";
    else if (format >= 30 && format <= 33)
        family = "PVRTC";
    else if (format == 34)
        family = "ETC";
    else if (format == 35 || format == 36)
        family = "ATC";
    else if (format >= 41 && format <= 44)
        family = "EAC";
    else if (format >= 45 && format <= 47)
        family = "ETC2";
    else if (format >= 48 && format <= 59)
        family = "ASTC";
    else if (format == 24 || format == 25)
        family = "BC6H/BC7";
    else if (format == 26 || format == 27)
        family = "BC4/BC5";
    else if (format == 28 || format == 29)
        family = "Crunch";
    if (family)
        ConsolePrintf("WARNING: %s texture format is not supported, decompressing texture\n", family);
    else
        ConsolePrintf("WARNING: Compressed texture format (%d) is not supported, decompressing texture\n", format);
}

namespace
{
// One decompress-only codec context per block edge (4, 5, 6, 8, 10, 12),
// made on first use. The codec's context is used by one thread at a time, so
// the lock is held for the whole decode.
std::mutex gASTCLock;
// Read and filled only under gASTCLock. A null slot means that block size has not been set up yet.
astcenc_context* gASTCContexts[6] = {};

// The results index gASTCContexts, so a new edge needs a larger array too; -1 makes DecodeASTC
// refuse the block size.
int ASTCSlot(int32_t edge)
{
    switch (edge)
    {
    case 4:
        return 0;
    case 5:
        return 1;
    case 6:
        return 2;
    case 8:
        return 3;
    case 10:
        return 4;
    case 12:
        return 5;
    default:
        return -1;
    }
}

bool DecodeASTC(int32_t edge, int32_t width, int32_t height, const uint8_t* source, size_t sourceSize,
                int32_t destinationWidth, int32_t destinationHeight, uint8_t* destination)
{
    const int slot = ASTCSlot(edge);
    if (slot < 0)
        return false;
    // Partial blocks count as whole ones: 10x10 pixels with edge 4 need 3 * 3 = 9 blocks of 16
    // bytes, 144 in all.
    const size_t blocks = ((size_t(width) + edge - 1) / edge) * ((size_t(height) + edge - 1) / edge);
    if (blocks > sourceSize / 16)
        return false;
    std::lock_guard<std::mutex> lock(gASTCLock);
    if (!gASTCContexts[slot])
    {
        astcenc_config config;
        // On failure the slot stays null, so the next call tries the setup again.
        if (astcenc_config_init(ASTCENC_PRF_LDR, unsigned(edge), unsigned(edge), 1, ASTCENC_PRE_FASTEST,
                                ASTCENC_FLG_DECOMPRESS_ONLY, &config) != ASTCENC_SUCCESS)
            return false;
        // The context is made for one thread, which is why the decode call below passes thread
        // index 0.
        if (astcenc_context_alloc(&config, 1, &gASTCContexts[slot]) != ASTCENC_SUCCESS)
        {
            // Clears whatever the failed call may have left, or a later decode would take the slot
            // for a finished context.
            gASTCContexts[slot] = nullptr;
            return false;
        }
    }
    // The codec writes the full image tightly packed, while the destination may be smaller or have
    // another row length, so decoding goes through a temporary buffer.
    const size_t imageBytes = size_t(width) * size_t(height) * 4;
    uint8_t* pixels = static_cast<uint8_t*>(ORVEX_MALLOC(kMemTempAlloc, imageBytes));
    if (!pixels)
        return false;
    void* slices[1] = {pixels};
    astcenc_image image{unsigned(width), unsigned(height), 1, ASTCENC_TYPE_U8, slices};
    const astcenc_swizzle identity{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    // The length passed is exactly the blocks needed, so extra source bytes are ignored.
    const astcenc_error result =
        astcenc_decompress_image(gASTCContexts[slot], source, blocks * 16, &image, &identity, 0);
    // The context must be reset before it can decode another image, so this runs after a failed
    // decode as well.
    astcenc_decompress_reset(gASTCContexts[slot]);
    // A failed decode leaves the destination unchanged.
    if (result == ASTCENC_SUCCESS)
    {
        const int32_t rows = height < destinationHeight ? height : destinationHeight;
        const int32_t columns = width < destinationWidth ? width : destinationWidth;
        for (int32_t y = 0; y < rows; ++y)
            std::memcpy(destination + size_t(y) * size_t(destinationWidth) * 4, pixels + size_t(y) * size_t(width) * 4,
                        size_t(columns) * 4);
    }
    // Reached on success and failure alike; a return added between the allocation and here would
    // leak the buffer.
    ORVEX_FREE(kMemTempAlloc, pixels);
    return result == ASTCENC_SUCCESS;
}
} // namespace

// Must stay in step with the switch in DecompressTextureData: a format accepted here without a
// case there would be announced as decodable and then fail. The range tests also depend on the
// format values staying consecutive.
bool HasTextureDecompressor(int32_t format)
{
    return format == kTexFormatETC1RGB || (format >= 45 && format <= 47) || IsASTCTextureFormat(format) ||
           (format >= kTexFormatPVRTC2bppRGB && format <= kTexFormatPVRTC4bppRGBA);
}

bool DecompressTextureData(int32_t format, int32_t destinationFormat, int32_t width, int32_t height,
                           const uint8_t* source, size_t sourceSize, int32_t destinationWidth,
                           int32_t destinationHeight, uint8_t* destination)
{
    // Hostile sizes: nothing larger than a texture can be, nothing empty.
    if (!source || !destination || width <= 0 || height <= 0 || width > 16384 || height > 16384 ||
        destinationWidth <= 0 || destinationHeight <= 0)
        return false;
    switch (format)
    {
    case kTexFormatETC1RGB:
    case kTexFormatETC2RGB:
        // ETC2 RGB extends ETC1, so one decoder serves both.
        return DecodeETC2RGBImage(destination, source, sourceSize, width, height, destinationWidth, destinationHeight);
    case kTexFormatETC2RGBA1:
        return DecodeETC2PunchthroughImage(destination, source, sourceSize, width, height, destinationWidth,
                                           destinationHeight);
    case kTexFormatETC2RGBA8:
        return DecodeETC2RGBA8Image(destination, source, sourceSize, width, height, destinationWidth,
                                    destinationHeight);
    case kTexFormatPVRTC2bppRGB:
    case kTexFormatPVRTC2bppRGBA:
    case kTexFormatPVRTC4bppRGB:
    case kTexFormatPVRTC4bppRGBA:
        // The comparison picks 2 bits per pixel and relies on both 2bpp formats being numbered
        // before the 4bpp ones.
        return DecodePVRTCImage(destination, source, sourceSize, width, height, destinationWidth, destinationHeight,
                                format <= kTexFormatPVRTC2bppRGBA);
    default:
        if (IsASTCTextureFormat(format))
            return DecodeASTC(GetASTCBlockEdge(format), width, height, source, sourceSize, destinationWidth,
                              destinationHeight, destination);
        return false;
    }
}

namespace
{
// Passes the image size as the destination size too, so nothing is cropped and the device's buffer
// must hold width * height * 4 bytes.
bool DecompressForDevice(int32_t format, int32_t target, int32_t width, int32_t height, const uint8_t* source,
                         size_t sourceSize, uint8_t* destination)
{
    return DecompressTextureData(format, target, width, height, source, sourceSize, width, height, destination);
}

// Devices that decompress on upload use these decoders and warnings.
const bool s_DeviceDecompressionInstalled = []
{
    // Runs during static initialisation, in an unspecified order relative to other source files,
    // so it should not depend on their dynamically initialised globals. The bool exists just to
    // make the lambda run once.
    GfxTextureDecompression decompression;
    decompression.printWarning = PrintDecompressionWarning;
    decompression.decompress = DecompressForDevice;
    SetGfxTextureDecompression(decompression);
    return true;
}();
} // namespace
