#pragma once
// Metal display surfaces over the view's Metal layer: the layer's format
// and colour space, a ring of three proxy textures of the layer size, the
// optional target and multisampled textures, depth and stencil textures,
// the engine render surfaces over them, and the per-frame bracket (start,
// next drawable, present, end).
#include "Classes/Orvex/GlesHelper.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace plat::ca
{
class MetalLayer;
}
namespace plat::mtl
{
class CommandQueue;
class Device;
class Drawable;
class Texture;
} // namespace plat::mtl

struct OrvexDisplaySurfaceMTL : OrvexDisplaySurfaceBase
{
    plat::ca::MetalLayer* metalLayer = nullptr;
    std::shared_ptr<plat::mtl::Device> metalDevice;
    std::shared_ptr<plat::mtl::CommandQueue> renderQueue;
    std::shared_ptr<plat::mtl::CommandQueue> presentQueue;
    std::shared_ptr<plat::mtl::Drawable> currentDrawable;
    std::shared_ptr<plat::mtl::Texture> proxyTextures[3];
    int32_t proxyReserved = 0;
    std::atomic<int32_t> frameIndex{0};
    std::atomic<int32_t> proxyGeneration{0};
    std::atomic<int32_t> proxySlots[3] = {-1, -1, -1};
    std::shared_ptr<plat::mtl::Texture> systemColorTexture;
    std::shared_ptr<plat::mtl::Texture> targetColorRT;
    std::shared_ptr<plat::mtl::Texture> targetAAColorRT;
    std::shared_ptr<plat::mtl::Texture> depthTexture;
    std::shared_ptr<plat::mtl::Texture> stencilTexture;
    uint32_t colorStorageFormat = 0;
    uint32_t depthStorageFormat = 0;
    int framebufferOnly = 0;
    // Stands for the layer object's lock while the proxy ring is rebuilt.
    std::mutex layerLock;
};

// From the graphics start: multisampling on, and whether texture
// descriptors take a usage.
void CheckMetalFeatures();
bool MetalTextureUsageSupported();
// The layer's pixel format for the surface's colour settings.
uint32_t MetalColorFormat(bool wideColor, bool srgb);

void BuildSystemSurfaceMTL(OrvexDisplaySurfaceMTL* surface);
void ReleaseSystemSurfaceMTL(OrvexDisplaySurfaceMTL* surface);
void BuildTargetTexturesMTL(OrvexDisplaySurfaceMTL* surface);
void ReleaseTargetTexturesMTL(OrvexDisplaySurfaceMTL* surface);
void BuildDepthStencilMTL(OrvexDisplaySurfaceMTL* surface);
void ReleaseDepthStencilMTL(OrvexDisplaySurfaceMTL* surface);
void BindEngineSurfacesMTL(OrvexDisplaySurfaceMTL* surface);
void ReleaseEngineSurfacesMTL(OrvexDisplaySurfaceMTL* surface);
// The device's answer when it has one, else true only for 1 and 4.
bool DeviceSupportsSampleCount(plat::mtl::Device* device, int count);
void StartFrameMTL(OrvexDisplaySurfaceMTL* surface);
void EndFrameMTL(OrvexDisplaySurfaceMTL* surface);
void PreparePresentMTL(OrvexDisplaySurfaceMTL* surface);
void PresentSurfaceMTL(OrvexDisplaySurfaceMTL* surface);
