#pragma once
// The Metal texture cache: Metal textures over pixel buffers, sharing their
// memory (both are CPU memory here), so a texture sees every later write to
// its buffer.
#include "platform/corevideo/PixelBuffer.h"

#include <memory>

namespace plat::mtl
{
class Device;
class Texture;
} // namespace plat::mtl

namespace plat::cv
{
class MetalTexture
{
public:
    explicit MetalTexture(std::shared_ptr<mtl::Texture> t) : m_Texture(std::move(t)) {}
    const std::shared_ptr<mtl::Texture>& texture() const { return m_Texture; }

private:
    std::shared_ptr<mtl::Texture> m_Texture;
};

class MetalTextureCache
{
public:
    // Fails (kReturnInvalidArgument) without a device.
    static Return Create(std::shared_ptr<mtl::Device> device, std::shared_ptr<MetalTextureCache>* out);
    // Checks the buffer (Metal compatible, the asked size equal to its
    // size, plane 0, a BGRA8 format) and wraps it.
    Return createTextureFromImage(const std::shared_ptr<PixelBuffer>& buffer, uint32_t pixelFormat, uint32_t width,
                                  uint32_t height, size_t plane, std::shared_ptr<MetalTexture>* out);
    // Nothing is cached beyond the textures callers hold.
    void flush() {}
    const std::shared_ptr<mtl::Device>& device() const { return m_Device; }

private:
    std::shared_ptr<mtl::Device> m_Device;
};
} // namespace plat::cv
