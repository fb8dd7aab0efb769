#pragma once
// Pixel buffers: CPU images in 32-bit BGRA, the one format the callers
// make. Attributes say which texture caches may wrap the buffer.
#include <cstdint>
#include <memory>
#include <vector>

namespace plat::cv
{
// Result codes as the platform numbers them.
enum Return : int
{
    kReturnSuccess = 0,
    kReturnInvalidArgument = -6661,
    kReturnAllocationFailed = -6662,
    kReturnInvalidPixelFormat = -6680,
    kReturnInvalidSize = -6681,
    kReturnPixelBufferNotOpenGLCompatible = -6683,
    kReturnPixelBufferNotMetalCompatible = -6684,
};

constexpr uint32_t kPixelFormat32BGRA = 1111970369; // 'BGRA'

struct PixelBufferAttributes
{
    bool metalCompatible = false;
    bool openGLESCompatible = false;
    bool ioSurface = false; // an (empty) IOSurface properties dictionary was given
};

class PixelBuffer
{
public:
    // Sizes from 1 to 16384 per side, format 32BGRA only.
    static Return Create(uint32_t width, uint32_t height, uint32_t pixelFormat, const PixelBufferAttributes& attributes,
                         std::shared_ptr<PixelBuffer>* out);

    uint32_t width() const { return m_Width; }
    uint32_t height() const { return m_Height; }
    uint32_t pixelFormat() const { return kPixelFormat32BGRA; }
    size_t bytesPerRow() const { return size_t(m_Width) * 4; }
    const PixelBufferAttributes& attributes() const { return m_Attributes; }

    // The pixels, top row first; shared with the Metal textures made over them.
    const std::shared_ptr<std::vector<uint8_t>>& storage() const { return m_Storage; }
    uint8_t* baseAddress() { return m_Storage->data(); }

private:
    uint32_t m_Width = 0, m_Height = 0;
    PixelBufferAttributes m_Attributes;
    std::shared_ptr<std::vector<uint8_t>> m_Storage;
};
} // namespace plat::cv
