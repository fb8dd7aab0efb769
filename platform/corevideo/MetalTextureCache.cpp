/*
 * Makes Metal textures by handing a pixel buffer's storage pointer to the texture, with no upload
 * and no release queue. Output pointers are cleared before the other checks, so a failed call
 * leaves null and not an earlier object. The stored device takes no part in making textures.
 */
#include "platform/corevideo/MetalTextureCache.h"

#include "platform/mtl/Device.h"
#include "platform/mtl/Texture.h"

namespace plat::cv
{
Return MetalTextureCache::Create(std::shared_ptr<mtl::Device> device, std::shared_ptr<MetalTextureCache>* out)
{
    if (!out)
        return kReturnInvalidArgument;
    out->reset();
    if (!device)
        return kReturnInvalidArgument;
    auto c = std::make_shared<MetalTextureCache>();
    c->m_Device = std::move(device);
    *out = std::move(c);
    return kReturnSuccess;
}

Return MetalTextureCache::createTextureFromImage(const std::shared_ptr<PixelBuffer>& buffer, uint32_t pixelFormat,
                                                 uint32_t width, uint32_t height, size_t plane,
                                                 std::shared_ptr<MetalTexture>* out)
{
    if (!out)
        return kReturnInvalidArgument;
    out->reset();
    // The texture lies directly over the buffer's rows, so the size must match: width 64 over a
    // buffer 128 wide would describe 256-byte rows where the buffer has 512.
    if (!buffer || plane != 0 || width != buffer->width() || height != buffer->height())
        return kReturnInvalidArgument;
    if (!buffer->attributes().metalCompatible)
        return kReturnPixelBufferNotMetalCompatible;
    // Both formats use four bytes per pixel in BGRA order, so either fits the same storage.
    if (pixelFormat != mtl::kPixelFormatBGRA8Unorm && pixelFormat != mtl::kPixelFormatBGRA8Unorm_sRGB)
        return kReturnInvalidPixelFormat;
    mtl::TextureDescriptor d = mtl::TextureDescriptor::Texture2D(pixelFormat, width, height, false);
    d.usage = mtl::kTextureUsageShaderRead | mtl::kTextureUsageRenderTarget;
    *out = std::make_shared<MetalTexture>(std::make_shared<mtl::Texture>(d, buffer->storage()));
    return kReturnSuccess;
}
} // namespace plat::cv
