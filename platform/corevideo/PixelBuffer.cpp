/*
 * Validates a request and allocates its pixels, setting the output only once everything has
 * succeeded; on failure it stays null.
 */
#include "platform/corevideo/PixelBuffer.h"

#include <new>

namespace plat::cv
{
namespace
{
constexpr uint32_t kMaxSide = 16384;
}

Return PixelBuffer::Create(uint32_t width, uint32_t height, uint32_t pixelFormat,
                           const PixelBufferAttributes& attributes, std::shared_ptr<PixelBuffer>* out)
{
    if (!out)
        return kReturnInvalidArgument;
    out->reset();
    if (pixelFormat != kPixelFormat32BGRA)
        return kReturnInvalidPixelFormat;
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return kReturnInvalidSize;
    auto b = std::make_shared<PixelBuffer>();
    b->m_Width = width;
    b->m_Height = height;
    b->m_Attributes = attributes;
    try
    {
        // Rows are packed without padding and start zero-filled: 4 by 2 pixels take 32 bytes. The
        // largest allowed size takes 1 GiB, so a failed allocation is a real case and becomes a
        // result code.
        b->m_Storage = std::make_shared<std::vector<uint8_t>>(size_t(width) * height * 4);
    }
    catch (const std::bad_alloc&)
    {
        return kReturnAllocationFailed;
    }
    *out = std::move(b);
    return kReturnSuccess;
}
} // namespace plat::cv
