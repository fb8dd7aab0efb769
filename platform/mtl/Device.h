#pragma once
// The Metal device: made only while the Metal framework is loaded (as the
// shell reaches the creation function by name) and OpenGL ES can be had for
// its GPU. It makes every other object and validates each request strictly,
// answering null (with a "Metal: " line saying why) for one a device would
// refuse.
#include "platform/mtl/CommandQueue.h"
#include "platform/mtl/Compute.h"
#include "platform/mtl/Library.h"
#include "platform/mtl/Pipeline.h"
#include "platform/mtl/Resources.h"
#include "platform/mtl/Texture.h"

#include <memory>
#include <set>
#include <string>

namespace plat::mtl
{
class CommandQueue;

// Feature sets a device can be asked about (the phone families' numbers).
enum FeatureSet : uint32_t
{
    kFeatureSet_iOS_GPUFamily1_v1 = 0,
    kFeatureSet_iOS_GPUFamily2_v1 = 1,
    kFeatureSet_iOS_GPUFamily1_v2 = 2,
    kFeatureSet_iOS_GPUFamily2_v2 = 3,
    kFeatureSet_iOS_GPUFamily3_v1 = 4,
    kFeatureSet_iOS_GPUFamily1_v3 = 5,
    kFeatureSet_iOS_GPUFamily2_v3 = 6,
    kFeatureSet_iOS_GPUFamily3_v2 = 7,
    kFeatureSet_iOS_GPUFamily1_v4 = 8,
    kFeatureSet_iOS_GPUFamily2_v4 = 9,
    kFeatureSet_iOS_GPUFamily3_v3 = 10,
    kFeatureSet_iOS_GPUFamily4_v1 = 11,
};

// What a refused creation answers: what failed, and why.
struct Error
{
    std::string localizedDescription;
    std::string localizedFailureReason;
};

class Device : public std::enable_shared_from_this<Device>
{
public:
    const std::string& name() const { return m_Name; }
    std::shared_ptr<CommandQueue> newCommandQueue();
    // Null for a descriptor a device refuses: unknown or PVRTC format, empty
    // or oversized extent, a sample count it does not support, a
    // multisampled texture that is not of the multisample type (or the
    // reverse), mipmaps on a multisampled texture, a cube that is not square,
    // a depth or compressed 3D texture.
    std::shared_ptr<Texture> newTexture(const TextureDescriptor& d);
    // Zeroed memory of `length` bytes (at least 1, at most 256 MiB).
    std::shared_ptr<Buffer> newBuffer(size_t length, uint32_t options);
    std::shared_ptr<Buffer> newBuffer(const void* bytes, size_t length, uint32_t options);
    std::shared_ptr<SamplerState> newSamplerState(const SamplerDescriptor& d);
    std::shared_ptr<DepthStencilState> newDepthStencilState(const DepthStencilDescriptor& d);
    // Compile errors come back in `error` with the GL's log.
    std::shared_ptr<Library> newLibraryWithSource(const std::string& source, std::string* error);
    std::shared_ptr<RenderPipelineState> newRenderPipelineState(const RenderPipelineDescriptor& d, std::string* error);
    std::shared_ptr<ComputePipelineState> newComputePipelineStateWithFunction(const std::shared_ptr<Function>& function,
                                                                              std::string* error);
    // The same, answering a refusal as an error's description and the
    // reason behind it.
    std::shared_ptr<RenderPipelineState> newRenderPipelineState(const RenderPipelineDescriptor& d, Error* error);
    std::shared_ptr<ComputePipelineState> newComputePipelineStateWithFunction(const std::shared_ptr<Function>& function,
                                                                              Error* error);
    bool supportsTextureSampleCount(uint32_t count) const;
    // Whether the device answers `supportsTextureSampleCount:` at all (older
    // systems' devices do not; see the test hook below).
    bool respondsToSupportsTextureSampleCount() const;
    bool supportsFeatureSet(uint32_t featureSet) const;

    static constexpr uint32_t kMaxTextureSize = 16384;
    static constexpr size_t kMaxBufferLength = size_t(256) << 20;

private:
    std::string m_Name = "Orvex GL GPU";
};

// "MTLCreateSystemDefaultDevice": the device while the Metal framework is
// present and loaded and a GL context can be had, else null. One device per
// process.
std::shared_ptr<Device> CreateSystemDefaultDevice();
// Looks a Metal function up by name, as the shell does in the running
// program; only "MTLCreateSystemDefaultDevice" exists. Null otherwise.
using CreateDeviceFn = std::shared_ptr<Device> (*)();
CreateDeviceFn LookUpFunction(const std::string& name);

// Test hook: the feature sets the device answers yes to (by default the
// families 1 to 3 up to their latest versions, and no family 4).
void SetSupportedFeatureSets(std::set<uint32_t> sets);
void ResetSupportedFeatureSets();
// Test hook: whether the device responds to `supportsTextureSampleCount:`
// (by default it does).
void SetRespondsToSampleCountQuery(bool responds);
} // namespace plat::mtl
