/*
 * Holds reference-counted pixel bytes: Create makes a record with a count of one, and the Release
 * that drops the last reference deletes it. The constructor sizes one buffer for all images, and
 * GetImageData works out where a mip level lies in it. Clone gives a second owner separate bytes
 * to change. The graphics device drops its references through a callback installed at static
 * initialization.
 */
#include "engine/textures/SharedTextureData.h"

#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstring>

#include "engine/core/memory/MemoryManager.h"
#include "engine/textures/TextureFormat.h"
#include "engine/textures/images/ImageMipChain.h"

SharedTextureData::SharedTextureData(MemoryLabel label, int32_t width, int32_t height, int32_t format,
                                     int64_t imageSize, int32_t imageCount, int32_t mipCount, uint32_t flags)
    : m_Label(label), m_Bytes(label), m_Width(width), m_Height(height), m_Format(format), m_ImageSize(imageSize),
      m_ImageCount(imageCount), m_MipCount(mipCount)
{
    if (flags & kAllocateBytes)
    {
        // One extra pixel follows the images when the format reports a pixel size. Two images of
        // 64 bytes at 4 bytes per pixel give 132 bytes, with 128 to 131 as slack.
        const size_t bytes = size_t(imageSize) * size_t(imageCount) + size_t(GetBytesPerPixelIfUncompressed(format));
        m_Bytes.resize_uninitialized(bytes);
        if ((flags & kFillMask) && bytes)
            std::memset(m_Bytes.data(), 205, bytes);
        else if (bytes > size_t(imageSize) * size_t(imageCount))
            // The slack past the images is never pixels; keep it defined.
            std::memset(m_Bytes.data() + size_t(imageSize) * size_t(imageCount), 0,
                        bytes - size_t(imageSize) * size_t(imageCount));
    }
}

SharedTextureData* SharedTextureData::Create(MemoryLabel label, int32_t width, int32_t height, int32_t format,
                                             int64_t imageSize, int32_t imageCount, int32_t mipCount, uint32_t flags)
{
    // The label goes in twice: once for this allocation, once for the constructor, which keeps it
    // so Release can free under the same label.
    return NewWithLabel(SharedTextureData, label, label, width, height, format, imageSize, imageCount, mipCount, flags);
}

void SharedTextureData::Release()
{
    // The last owner sees every other owner's writes before it frees.
    if (m_Count.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        DeleteWithLabel(this, m_Label);
    }
}

SharedTextureData* SharedTextureData::Clone() const
{
    // Flags of 0 leave the new buffer empty, so it is sized once below, to the source's exact size
    // with slack.
    SharedTextureData* copy = Create(m_Label, m_Width, m_Height, m_Format, m_ImageSize, m_ImageCount, m_MipCount, 0);
    if (copy)
    {
        copy->m_Bytes.resize_uninitialized(m_Bytes.size());
        if (!m_Bytes.empty())
            std::memcpy(copy->m_Bytes.data(), m_Bytes.data(), m_Bytes.size());
    }
    return copy;
}

uint8_t* SharedTextureData::GetImageData(int32_t image, int32_t mip)
{
    if (image < 0 || image >= m_ImageCount || mip < 0 || mip >= m_MipCount)
        return nullptr;
    // Skips whole images, then the mips before the wanted one. With 84-byte images whose levels
    // take 64, 16 and 4 bytes, image 1 mip 1 starts at 84 + 64 = 148.
    const int64_t offset = m_ImageSize * image + ComputeMipChainSize(m_Width, m_Height, m_Format, mip);
    const int64_t levelSize = ComputeMipLevelSize(m_Width, m_Height, m_Format, mip);
    // Also catches a record created without kAllocateBytes, whose buffer is still empty.
    if (offset < 0 || uint64_t(offset + levelSize) > m_Bytes.size())
        return nullptr;
    return m_Bytes.data() + offset;
}

namespace
{
// The graphics device drops references through this (in its command order).
const bool s_DeviceReleaseInstalled = []
{
    SetGfxSharedTextureDataRelease([](SharedTextureData* data) { data->Release(); });
    return true;
}();
} // namespace
