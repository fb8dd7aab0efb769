/*
 * Shared helpers for layered textures: they allocate, copy and free pixel blocks, check and report
 * bad descriptions, reorder layers for upload and extract a top-level image. The checks return
 * true when the value is acceptable and log an error against the owner otherwise, so callers can
 * chain them and stop at the first failure. Blocks come from AllocateTextureBlock and go back
 * through FreeTextureBlock, which must use the same memory label.
 */
#include "engine/textures/TextureBlocks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/objects/Object.h"
#include "engine/textures/TextureFormat.h"
#include "engine/textures/decoders/TextureDecompression.h"
#include "engine/textures/images/ImageBlit.h"
#include "engine/textures/images/ImageMipChain.h"
#include "engine/textures/images/ImageRecords.h"

// Returns null when memory runs out. The fill covers only the first size bytes; the padding behind
// them is zeroed, and the caller's recorded size should leave it out.
uint8_t* AllocateTextureBlock(uint64_t size, size_t padding, uint8_t fill)
{
    uint8_t* block = static_cast<uint8_t*>(ORVEX_MALLOC_ALIGNED(kMemTexture, size_t(size) + padding, 32));
    if (!block)
        return nullptr;
    std::memset(block, fill, size_t(size));
    if (padding)
        std::memset(block + size, 0, padding);
    return block;
}

void FreeTextureBlock(uint8_t*& block)
{
    if (block)
        ORVEX_FREE(kMemTexture, block);
    // Nulling the caller's pointer makes a second call harmless.
    block = nullptr;
}

uint8_t* CopyStoredTextureBlock(const dynamic_array<uint8_t>& stored, uint64_t claimed, bool sane, size_t padding,
                                uint64_t& size)
{
    // Cleared first so that every failure gives a null block with size 0. Surplus input is
    // ignored: 300 stored bytes with 252 claimed yield a block of 252.
    size = 0;
    if (!sane || claimed == 0 || stored.size() < claimed)
        return nullptr;
    uint8_t* block = AllocateTextureBlock(claimed, padding, 0);
    if (!block)
        return nullptr;
    std::memcpy(block, stored.data(), size_t(claimed));
    size = claimed;
    return block;
}

bool CheckTextureBlockSize(const Object* owner, uint64_t size, const char* message)
{
    // The limit is exclusive: exactly 2^31 bytes, such as 1024x1024x1024 at 2 bytes per pixel, is
    // already refused.
    if (size < 0x80000000ull)
        return true;
    LogReport(message, 0, __FILE__, __LINE__, kLogModeError, owner->GetInstanceID());
    return false;
}

void ReportLayeredTextureError(const Object* owner, const char* message)
{
    LogReport(message, 0, __FILE__, __LINE__, kLogModeError, owner->GetInstanceID());
}

bool CheckLayeredTextureSupported(const Object* owner, bool supported, const char* kind)
{
    if (supported)
        return true;
    char message[160];
    std::snprintf(message, sizeof message, "%s is not supported on this platform/GPU", kind);
    ReportLayeredTextureError(owner, message);
    return false;
}

bool CheckLayeredTextureFormat(const Object* owner, int32_t format, const char* kind)
{
    if (IsValidTextureFormat(format))
        return true;
    char message[160];
    std::snprintf(message, sizeof message, "Invalid texture format (%i) for %s", format, kind);
    ReportLayeredTextureError(owner, message);
    return false;
}

bool CheckLayeredTextureExtent(const Object* owner, const char* kind, const char* what, int32_t value, int32_t maximum)
{
    if (value >= 1 && value <= maximum)
        return true;
    char message[160];
    std::snprintf(message, sizeof message, "%s has out of range %s (got %i max supported %i)", kind, what, value,
                  maximum);
    ReportLayeredTextureError(owner, message);
    return false;
}

void GatherLayersByLevel(const uint8_t* layers, uint64_t layerSize, int32_t layerCount, int32_t width, int32_t height,
                         int32_t format, int32_t mipCount, dynamic_array<uint8_t>& out)
{
    // Room for all layers in full is the most the gathering can write, since it copies each level
    // of a layer at most once.
    out.resize_uninitialized(size_t(layerSize) * size_t(layerCount));
    GatherLayersByLevel(layers, layerSize, layerCount, width, height, format, mipCount, out.data());
}

size_t GatherLayersByLevel(const uint8_t* layers, uint64_t layerSize, int32_t layerCount, int32_t width, int32_t height,
                           int32_t format, int32_t mipCount, uint8_t* out)
{
    size_t written = 0;
    // No chain is longer than the full one, whatever count was stored.
    mipCount = std::min(mipCount, ComputeMipCount(width, height, 1));
    for (int32_t mip = 0; mip < mipCount; ++mip)
    {
        // The offset is the size of all levels before this one. For three 84-byte layers of 4x4 at
        // 4 bytes per pixel, the levels start at 0, 64 and 80, and the output receives 192, then
        // 48, then 12 bytes.
        const uint64_t offset = uint64_t(ComputeMipChainSize(width, height, format, mip));
        const uint64_t bytes = uint64_t(ComputeMipLevelSize(width, height, format, mip));
        // Levels only grow further into the layer: once one does not fit, none after it does.
        if (offset + bytes > layerSize)
            break;
        for (int32_t layer = 0; layer < layerCount; ++layer)
        {
            std::memcpy(out + written, layers + layerSize * uint64_t(layer) + offset, size_t(bytes));
            written += size_t(bytes);
        }
    }
    return written;
}

bool ExtractLayerImage(const uint8_t* layer, uint64_t bytes, int32_t width, int32_t height, int32_t format,
                       ImageReference& destination, int32_t blitMode)
{
    if (!layer || width <= 0 || height <= 0 || !IsValidTextureFormat(format) || !destination.HasPixels())
        return false;
    // Only the top level has to fit, so a block with more levels or layers behind it is accepted
    // as well.
    const int64_t size = ComputeImageSize(width, height, format);
    if (size <= 0 || uint64_t(size) > bytes)
        return false;
    if (!IsCompressedTextureFormat(format))
        return BlitImage(ImageReference(width, height, GetRowBytes(width, format), format, const_cast<uint8_t*>(layer)),
                         destination, blitMode);
    // Decoders write whole blocks: sides rounded up to 4, of which the level's own size is used.
    const int32_t w4 = (width + 3) & ~3, h4 = (height + 3) & ~3;
    // A 5x3 image decodes into 8x4 pixels, or 128 bytes. The blit then takes 5x3 pixels with a row
    // stride of 32 bytes, which skips the extra columns.
    dynamic_array<uint8_t> decoded(kMemTempAlloc);
    decoded.resize_uninitialized(size_t(w4) * size_t(h4) * 4);
    if (!DecompressTextureData(format, kTexFormatRGBA32, width, height, layer, size_t(size), w4, h4, decoded.data()))
        return false;
    return BlitImage(ImageReference(width, height, w4 * 4, kTexFormatRGBA32, decoded.data()), destination, blitMode);
}
