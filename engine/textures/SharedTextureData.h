#pragma once
// SharedTextureData: a texture's CPU pixels (all images back to back, each
// image its mip chain), reference-counted so that uploads in flight can keep
// them while the texture changes its own copy.
#include <atomic>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"

class SharedTextureData
{
public:
    enum : uint32_t
    {
        kFillMask = 0xFF,       // non-zero: fill the new bytes with 205
        kAllocateBytes = 0x100, // allocate image size x image count (+ slack)
    };
    SharedTextureData(MemoryLabel label, int32_t width, int32_t height, int32_t format, int64_t imageSize,
                      int32_t imageCount, int32_t mipCount, uint32_t flags);

    static SharedTextureData* Create(MemoryLabel label, int32_t width, int32_t height, int32_t format,
                                     int64_t imageSize, int32_t imageCount, int32_t mipCount, uint32_t flags);
    void Acquire() { m_Count.fetch_add(1, std::memory_order_relaxed); }
    // The last release frees the record and its bytes.
    void Release();
    int32_t GetRefCount() const { return m_Count.load(std::memory_order_relaxed); }
    SharedTextureData* Clone() const;

    MemoryLabel GetLabel() const { return m_Label; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetFormat() const { return m_Format; }
    int64_t GetImageSize() const { return m_ImageSize; }
    int32_t GetImageCount() const { return m_ImageCount; }
    int32_t GetMipCount() const { return m_MipCount; }
    uint8_t* GetData() { return m_Bytes.data(); }
    const uint8_t* GetData() const { return m_Bytes.data(); }
    size_t GetDataSize() const { return m_Bytes.size(); }
    dynamic_array<uint8_t>& GetBytes() { return m_Bytes; }
    // Start of mip `mip` of image `image`; null when out of range.
    uint8_t* GetImageData(int32_t image, int32_t mip);

private:
    MemoryLabel m_Label;
    std::atomic<int32_t> m_Count{1};
    dynamic_array<uint8_t> m_Bytes;
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_Format;
    int64_t m_ImageSize;
    int32_t m_ImageCount;
    int32_t m_MipCount;
};
