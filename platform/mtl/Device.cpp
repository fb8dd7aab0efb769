/*
 * Checks descriptors and makes the Metal objects that drawing and compute work need. A refused
 * texture, buffer, sampler or depth-stencil descriptor logs a "Metal: " line and gives null, while
 * libraries and pipelines report through their error argument. The answers about feature sets are
 * process-wide, not per device, and can be replaced under one mutex. CreateSystemDefaultDevice
 * makes the device once and hands the same one to later callers; LookUpFunction finds that
 * function by name.
 */
#include "platform/mtl/Device.h"

#include "platform/core/Log.h"
#include "platform/frameworks/FrameworkRegistry.h"
#include "platform/mtl/CommandQueue.h"
#include "platform/mtl/GlQueue.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace plat::mtl
{
namespace
{
// Guards both g_RespondsToSampleCount and the set behind FeatureSets().
std::mutex g_FeatureMutex;
bool g_RespondsToSampleCount = true;
std::set<uint32_t> DefaultFeatureSets()
{
    return {kFeatureSet_iOS_GPUFamily1_v1, kFeatureSet_iOS_GPUFamily2_v1, kFeatureSet_iOS_GPUFamily1_v2,
            kFeatureSet_iOS_GPUFamily2_v2, kFeatureSet_iOS_GPUFamily3_v1, kFeatureSet_iOS_GPUFamily1_v3,
            kFeatureSet_iOS_GPUFamily2_v3, kFeatureSet_iOS_GPUFamily3_v2, kFeatureSet_iOS_GPUFamily1_v4,
            kFeatureSet_iOS_GPUFamily2_v4, kFeatureSet_iOS_GPUFamily3_v3};
}
// Returns a reference to the shared set, so callers must hold g_FeatureMutex for as long as they
// use it.
std::set<uint32_t>& FeatureSets()
{
    static std::set<uint32_t> sets = DefaultFeatureSets();
    return sets;
}
} // namespace

void SetSupportedFeatureSets(std::set<uint32_t> sets)
{
    std::lock_guard<std::mutex> lock(g_FeatureMutex);
    FeatureSets() = std::move(sets);
}

void ResetSupportedFeatureSets()
{
    // Takes no lock here: SetSupportedFeatureSets locks the mutex itself, and std::mutex cannot be
    // locked twice by one thread.
    SetSupportedFeatureSets(DefaultFeatureSets());
}

void SetRespondsToSampleCountQuery(bool responds)
{
    std::lock_guard<std::mutex> lock(g_FeatureMutex);
    g_RespondsToSampleCount = responds;
}

bool Device::respondsToSupportsTextureSampleCount() const
{
    std::lock_guard<std::mutex> lock(g_FeatureMutex);
    return g_RespondsToSampleCount;
}

bool Device::supportsFeatureSet(uint32_t featureSet) const
{
    std::lock_guard<std::mutex> lock(g_FeatureMutex);
    return FeatureSets().count(featureSet) != 0;
}

std::shared_ptr<CommandQueue> Device::newCommandQueue()
{
    // shared_from_this needs a device already owned by a shared_ptr. The queue keeps that
    // reference, so the device lives at least as long as its queues.
    return std::make_shared<CommandQueue>(shared_from_this());
}

bool Device::supportsTextureSampleCount(uint32_t count) const
{
    // A fixed answer that does not depend on the respondsTo setting; newTexture applies the same
    // test.
    return count == 1 || count == 2 || count == 4;
}

std::shared_ptr<Texture> Device::newTexture(const TextureDescriptor& d)
{
    auto refuse = [](const std::string& why) -> std::shared_ptr<Texture>
    {
        LogLine("Metal: texture refused: " + why);
        return nullptr;
    };
    // Tested before the format lookup, so these formats get their own message whatever the lookup
    // would say.
    if (IsPvrtcFormat(d.pixelFormat))
        return refuse("PVRTC format " + std::to_string(d.pixelFormat) + " cannot be sampled by this GPU");
    const FormatInfo* f = GetFormatInfo(d.pixelFormat);
    if (!f)
        return refuse("unknown pixel format " + std::to_string(d.pixelFormat));
    const bool is3D = d.textureType == kTextureType3D;
    const bool isArray = d.textureType == kTextureType2DArray || d.textureType == kTextureTypeCubeArray;
    // Depth may differ from 1 only for 3D textures, and arrayLength only for array types. A 2D
    // texture of depth 2 is refused, and so is a plain cube with arrayLength 6, as its faces are
    // not counted there.
    if (d.width == 0 || d.height == 0 || d.width > kMaxTextureSize || d.height > kMaxTextureSize || d.depth == 0 ||
        (!is3D && d.depth != 1) || (is3D && d.depth > 2048) || d.arrayLength == 0 || (!isArray && d.arrayLength != 1) ||
        d.arrayLength > 2048)
        return refuse("bad extent " + std::to_string(d.width) + "x" + std::to_string(d.height) + "x" +
                      std::to_string(d.depth) + " of " + std::to_string(d.arrayLength));
    if (!supportsTextureSampleCount(d.sampleCount))
        return refuse("unsupported sample count " + std::to_string(d.sampleCount));
    const bool multisample = d.textureType == kTextureType2DMultisample;
    if (d.textureType != kTextureType2D && !multisample && !is3D && !isArray && d.textureType != kTextureTypeCube)
        return refuse("unsupported texture type " + std::to_string(d.textureType));
    // Works both ways: a multisample type with 1 sample is refused, and so is a plain 2D type with
    // 4.
    if (multisample != (d.sampleCount > 1))
        return refuse("sample count " + std::to_string(d.sampleCount) + " does not match the texture type");
    if (multisample && d.mipmapLevelCount != 1)
        return refuse("a multisampled texture cannot have mipmaps");
    if (multisample && f->blockWidth > 1)
        return refuse("a compressed texture cannot be multisampled");
    if ((d.textureType == kTextureTypeCube || d.textureType == kTextureTypeCubeArray) && d.width != d.height)
        return refuse("a cube texture must be square");
    if (is3D && (f->depth || f->stencil || f->blockWidth > 1))
        return refuse("a 3D texture cannot have a depth, stencil or compressed format");
    uint32_t maxLevels = 1;
    // Counts the halvings down to 1: 256x64 goes 256, 128, and so on to 1, which makes 9 levels.
    // Only the largest side matters, and depth counts for 3D textures alone.
    for (uint32_t s = std::max({d.width, d.height, is3D ? d.depth : 1u}); s > 1; s >>= 1)
        ++maxLevels;
    if (d.mipmapLevelCount == 0 || d.mipmapLevelCount > maxLevels)
        return refuse("bad mipmap level count " + std::to_string(d.mipmapLevelCount));
    // Only textures that ask for render target usage need a renderable format; the others may
    // still be made with it.
    if ((d.usage & kTextureUsageRenderTarget) && !f->renderable)
        return refuse("format " + std::to_string(d.pixelFormat) + " cannot be rendered to");
    return std::make_shared<Texture>(d);
}

std::shared_ptr<Buffer> Device::newBuffer(size_t length, uint32_t options)
{
    if (length == 0 || length > kMaxBufferLength)
    {
        LogLine("Metal: buffer of " + std::to_string(length) + " bytes refused");
        return nullptr;
    }
    return std::make_shared<Buffer>(length, options);
}

std::shared_ptr<Buffer> Device::newBuffer(const void* bytes, size_t length, uint32_t options)
{
    auto b = newBuffer(length, options);
    // b is null when the length was refused. Null bytes skip the copy and still give a buffer;
    // otherwise length bytes must be readable.
    if (b && bytes)
        std::memcpy(b->contents(), bytes, length);
    return b;
}

std::shared_ptr<SamplerState> Device::newSamplerState(const SamplerDescriptor& d)
{
    // Each enum is compared with its highest accepted value. The clamp test is a negated <=, so a
    // NaN clamp is refused along with a reversed range.
    if (d.minFilter > kFilterLinear || d.magFilter > kFilterLinear || d.mipFilter > kMipFilterLinear ||
        d.sAddressMode > kAddressClampToZero || d.tAddressMode > kAddressClampToZero ||
        d.rAddressMode > kAddressClampToZero || d.maxAnisotropy < 1 || d.maxAnisotropy > 16 ||
        d.compareFunction > kCompareAlways || !(d.lodMinClamp <= d.lodMaxClamp))
    {
        LogLine("Metal: sampler descriptor refused");
        return nullptr;
    }
    return std::make_shared<SamplerState>(d);
}

std::shared_ptr<DepthStencilState> Device::newDepthStencilState(const DepthStencilDescriptor& d)
{
    auto bad = [](const StencilDescriptor& s)
    {
        return s.stencilCompareFunction > kCompareAlways || s.stencilFailureOperation > kStencilDecrementWrap ||
               s.depthFailureOperation > kStencilDecrementWrap || s.depthStencilPassOperation > kStencilDecrementWrap;
    };
    // Both faces are checked, even if a caller means to use one, so unused stencil fields must
    // hold valid values too.
    if (d.depthCompareFunction > kCompareAlways || bad(d.frontFaceStencil) || bad(d.backFaceStencil))
    {
        LogLine("Metal: depth-stencil descriptor refused");
        return nullptr;
    }
    return std::make_shared<DepthStencilState>(d);
}

std::shared_ptr<Library> Device::newLibraryWithSource(const std::string& source, std::string* error)
{
    return Library::Compile(source, error);
}

std::shared_ptr<RenderPipelineState> Device::newRenderPipelineState(const RenderPipelineDescriptor& d,
                                                                    std::string* error)
{
    return RenderPipelineState::Make(d, error);
}

std::shared_ptr<ComputePipelineState> Device::newComputePipelineStateWithFunction(const std::shared_ptr<Function>& f,
                                                                                  std::string* error)
{
    return ComputePipelineState::Make(f, error);
}

std::shared_ptr<RenderPipelineState> Device::newRenderPipelineState(const RenderPipelineDescriptor& d, Error* error)
{
    std::string reason;
    // Make writes its reason to a local string, so the caller's Error is changed only on failure
    // and may be null.
    auto state = RenderPipelineState::Make(d, &reason);
    if (!state && error)
        *error = {"The render pipeline state could not be made.", reason};
    return state;
}

std::shared_ptr<ComputePipelineState> Device::newComputePipelineStateWithFunction(const std::shared_ptr<Function>& f,
                                                                                  Error* error)
{
    std::string reason;
    auto state = ComputePipelineState::Make(f, &reason);
    if (!state && error)
        *error = {"The compute pipeline state could not be made.", reason};
    return state;
}

std::shared_ptr<Device> CreateSystemDefaultDevice()
{
    // Checked on every call, ahead of the cached device, so a device made earlier is not handed
    // out while the framework is not loaded.
    if (!frameworks::IsLoaded("Metal"))
        return nullptr;
    static std::mutex mutex;
    static std::shared_ptr<Device> device;
    // Held through creation, so two threads making the first call get the same device.
    std::lock_guard<std::mutex> lock(mutex);
    if (device)
        return device;
    std::string why;
    // A failure is not remembered: device stays null and the next call asks the GL queue again.
    if (!GlQueue::Shared().available(&why))
    {
        LogLine("Metal: no device: " + why);
        return nullptr;
    }
    device = std::make_shared<Device>();
    return device;
}

CreateDeviceFn LookUpFunction(const std::string& name)
{
    // A known name also gives null while the framework is not loaded, and the function found
    // repeats that check when called.
    if (name == "MTLCreateSystemDefaultDevice" && frameworks::IsLoaded("Metal"))
        return &CreateSystemDefaultDevice;
    return nullptr;
}
} // namespace plat::mtl
