#include "platform/mtl/Device.h"

#include "platform/core/Log.h"
#include "platform/frameworks/FrameworkRegistry.h"
#include "platform/mtl/CommandQueue.h"

#include <mutex>

namespace plat::mtl
{
std::shared_ptr<CommandQueue> Device::newCommandQueue()
{
    return std::make_shared<CommandQueue>(shared_from_this());
}

bool Device::supportsTextureSampleCount(uint32_t count) const
{
    return count == 1 || count == 2 || count == 4;
}

std::shared_ptr<Texture> Device::newTexture(const TextureDescriptor& d)
{
    auto refuse = [](const std::string& why) -> std::shared_ptr<Texture>
    {
        LogLine("Metal: texture refused: " + why);
        return nullptr;
    };
    if (BytesPerPixel(d.pixelFormat) == 0)
        return refuse("unknown pixel format " + std::to_string(d.pixelFormat));
    if (d.width == 0 || d.height == 0 || d.width > kMaxTextureSize || d.height > kMaxTextureSize || d.depth != 1 ||
        d.arrayLength != 1)
        return refuse("bad extent " + std::to_string(d.width) + "x" + std::to_string(d.height));
    if (!supportsTextureSampleCount(d.sampleCount))
        return refuse("unsupported sample count " + std::to_string(d.sampleCount));
    bool multisample = d.textureType == kTextureType2DMultisample;
    if (d.textureType != kTextureType2D && !multisample)
        return refuse("unsupported texture type " + std::to_string(d.textureType));
    if (multisample != (d.sampleCount > 1))
        return refuse("sample count " + std::to_string(d.sampleCount) + " does not match the texture type");
    if (multisample && d.mipmapLevelCount != 1)
        return refuse("a multisampled texture cannot have mipmaps");
    uint32_t maxLevels = 1;
    for (uint32_t s = std::max(d.width, d.height); s > 1; s >>= 1)
        ++maxLevels;
    if (d.mipmapLevelCount == 0 || d.mipmapLevelCount > maxLevels)
        return refuse("bad mipmap level count " + std::to_string(d.mipmapLevelCount));
    return std::make_shared<Texture>(d);
}

std::shared_ptr<Device> CreateSystemDefaultDevice()
{
    if (!frameworks::IsLoaded("Metal"))
        return nullptr;
    static std::once_flag once;
    static std::shared_ptr<Device> device;
    std::call_once(once, [] { device = std::make_shared<Device>(); });
    return device;
}

CreateDeviceFn LookUpFunction(const std::string& name)
{
    if (name == "MTLCreateSystemDefaultDevice" && frameworks::IsLoaded("Metal"))
        return &CreateSystemDefaultDevice;
    return nullptr;
}
} // namespace plat::mtl
