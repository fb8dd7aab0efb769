#include "platform/mtl/Texture.h"

#include <algorithm>

namespace plat::mtl
{
uint32_t BytesPerPixel(uint32_t f)
{
    switch (f)
    {
    case kPixelFormatRGBA8Unorm:
    case kPixelFormatBGRA8Unorm:
    case kPixelFormatBGRA8Unorm_sRGB:
    case kPixelFormatDepth32Float:
        return 4;
    case kPixelFormatStencil8:
        return 1;
    case kPixelFormatBGRA10_XR:
    case kPixelFormatBGRA10_XR_sRGB:
        return 8;
    default:
        return 0;
    }
}

TextureDescriptor TextureDescriptor::Texture2D(uint32_t pixelFormat, uint32_t width, uint32_t height, bool mipmapped)
{
    TextureDescriptor d;
    d.pixelFormat = pixelFormat;
    d.width = width;
    d.height = height;
    if (mipmapped)
    {
        uint32_t levels = 1;
        for (uint32_t s = std::max(width, height); s > 1; s >>= 1)
            ++levels;
        d.mipmapLevelCount = levels;
    }
    return d;
}

bool TextureDescriptor::HasProperty(const std::string& name)
{
    static const char* const kProperties[] = {"textureType",      "pixelFormat", "width",       "height", "depth",
                                              "mipmapLevelCount", "arrayLength", "sampleCount", "usage"};
    return std::any_of(std::begin(kProperties), std::end(kProperties), [&](const char* p) { return name == p; });
}

Texture::Texture(const TextureDescriptor& d, std::shared_ptr<std::vector<uint8_t>> storage)
    : m_Desc(d), m_Storage(std::move(storage))
{
}

std::vector<uint8_t>& Texture::bytes()
{
    if (!m_Storage)
        m_Storage = std::make_shared<std::vector<uint8_t>>(size_t(m_Desc.width) * m_Desc.height *
                                                           BytesPerPixel(m_Desc.pixelFormat) * m_Desc.sampleCount);
    return *m_Storage;
}
} // namespace plat::mtl
