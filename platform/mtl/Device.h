#pragma once
// The Metal device: made only while the Metal framework is loaded (as the
// shell reaches the creation function by name), it makes command queues
// and textures and validates every texture request strictly, answering
// null for one a device would refuse.
#include "platform/mtl/Texture.h"

#include <memory>
#include <string>

namespace plat::mtl
{
class CommandQueue;

class Device : public std::enable_shared_from_this<Device>
{
public:
    const std::string& name() const { return m_Name; }
    std::shared_ptr<CommandQueue> newCommandQueue();
    // Null (with a log line saying why) for a descriptor a device refuses:
    // unknown format, empty or oversized extent, a sample count it does not
    // support, a multisampled texture that is not of the multisample type
    // (or the reverse), or mipmaps on a multisampled texture.
    std::shared_ptr<Texture> newTexture(const TextureDescriptor& d);
    bool supportsTextureSampleCount(uint32_t count) const;

    static constexpr uint32_t kMaxTextureSize = 16384;

private:
    std::string m_Name = "Orvex Software GPU";
};

// "MTLCreateSystemDefaultDevice": the device while the Metal framework is
// present and loaded, else null. One device per process.
std::shared_ptr<Device> CreateSystemDefaultDevice();
// Looks a Metal function up by name, as the shell does in the running
// program; only "MTLCreateSystemDefaultDevice" exists. Null otherwise.
using CreateDeviceFn = std::shared_ptr<Device> (*)();
CreateDeviceFn LookUpFunction(const std::string& name);
} // namespace plat::mtl
