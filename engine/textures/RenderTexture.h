#pragma once
// RenderTexture: the texture the GPU renders into. It keeps a description of
// the surfaces it wants (size, formats, shape, samples, flags) and, once
// created, up to three device surfaces: colour, a resolved colour surface
// for multisampling, and depth. The description is frozen while surfaces
// exist. Beside the class: the list of every awake render texture and the
// map from a surface back to the render texture that owns it.
//
// Sections: description, class, surface owner map, memory estimate.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureFormat.h"

struct RenderSurfaceBase;
class ShaderPropertySheet;

// ---------------------------------------------------------------- description

// Render texture flag bits (the same in RenderTextureDesc::flags).
enum : uint32_t
{
    kRTFlagMipMap = 0x1,
    kRTFlagGenerateMips = 0x2,
    kRTFlagSRGB = 0x4,
    kRTFlagNoAniso = 0x8,
    kRTFlagRandomWrite = 0x10,
    kRTFlagPoolOnly = 0x20,
    kRTFlagDepthSurfaceHint = 0x40,
    kRTFlagAllowVerticalFlip = 0x80,
    kRTFlagNoAutoResolve = 0x100,
    kRTFlagDepthKeepsTextureWhenMultisampled = 0x200,
};

constexpr int32_t kRTFormatLastValid = 27;

// Memoryless bits.
enum : uint32_t
{
    kRTMemorylessColor = 0x1,
    kRTMemorylessDepth = 0x2,
    kRTMemorylessMSAA = 0x4,
};

struct RenderTextureDesc
{
    int32_t width = 256;
    int32_t height = 256;
    int32_t antiAliasing = 1;
    int32_t volumeDepth = 1;
    int32_t colorFormat = kRTFormatARGB32;
    int32_t depthFormat = kDepthFormatMin24bits_Stencil;
    int32_t dimension = kTexDim2D;
    int32_t shadowSamplingMode = 2;
    int32_t vrUsage = 0;
    uint32_t flags = kRTFlagGenerateMips | kRTFlagAllowVerticalFlip;
    uint32_t memorylessMode = 0;
};

// 7 and 9 resolved through the device (its defaults when none exists).
int32_t ResolveRenderTextureFormat(int32_t format);

// ---------------------------------------------------------------- class

class RenderTexture : public Texture
{
    ORVEX_DECLARE_OBJECT_CLASS(RenderTexture, Texture)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    RenderTexture(MemoryLabel label, ObjectCreationMode mode);
    ~RenderTexture() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    size_t GetMemoryFootprint() const override;
    void ApplySettings() override;

    int32_t GetShadowSamplingMode() const override { return m_ShadowSamplingMode; }
    bool HasDepthFormat() const override { return IsDepthRenderTextureFormat(m_ColorFormat); }
    bool IsColorMemoryless() const override { return (m_MemorylessMode & kRTMemorylessColor) != 0; }
    int32_t GetDataWidth() const override { return m_Width; }
    int32_t GetDataHeight() const override { return m_Height; }
    int32_t GetDataDepth() const override;
    int32_t GetDimension() const override { return m_Dimension; }
    int32_t GetElementCount() const override;
    bool IsDepthTexture() const override { return HasDepthFormat(); }
    int32_t GetVRUsage() const { return m_VRUsage; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}

    // Description setters: each refuses (with a logged error) to change a
    // created texture, as listed with each.
    void SetWidth(int32_t width);
    void SetHeight(int32_t height);
    void SetAntiAliasing(int32_t samples);
    void SetVolumeDepth(int32_t depth);
    void SetColorFormat(int32_t format);
    void SetDepthFormat(int32_t format);
    void SetDimension(int32_t dimension);
    void SetMipMap(bool mipmap);
    void SetGenerateMips(bool generate);
    void SetSRGB(bool srgb);
    void SetShadowSamplingMode(int32_t mode);
    void SetRenderTextureDesc(const RenderTextureDesc& desc);
    RenderTextureDesc GetRenderTextureDesc() const;

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetAntiAliasing() const { return m_AntiAliasing; }
    int32_t GetVolumeDepth() const { return m_VolumeDepth; }
    int32_t GetColorFormat() const { return m_ColorFormat; }
    int32_t GetDepthFormat() const { return m_DepthFormat; }
    uint32_t GetFlags() const { return m_Flags; }
    void SetFlags(uint32_t flags) { m_Flags = flags; }
    uint32_t GetMemorylessMode() const { return m_MemorylessMode; }
    int64_t GetMemoryEstimate() const { return m_MemoryEstimate; }
    TextureID GetDepthTextureID() const { return m_DepthTextureID; }
    bool DepthHasOwnTexture() const { return m_DepthHasOwnTexture; }

    bool IsCreated() const { return m_ColorSurface != nullptr || m_DepthSurface != nullptr; }
    bool Create();
    // Colour or depth surface to alias, or none.
    bool CreateSurfaces(RenderSurfaceBase* aliasColor, RenderSurfaceBase* aliasDepth);
    void DestroySurfaces();
    void Release();
    static void ReleaseAll();
    // The back buffer becomes the active target and every created render
    // texture is released and created again (a device that lost them).
    static void RecreateAll();

    RenderSurfaceBase* GetColorSurface() const { return m_ColorSurface; }
    RenderSurfaceBase* GetResolvedSurface() const { return m_ResolvedSurface; }
    RenderSurfaceBase* GetDepthSurface() const { return m_DepthSurface; }

    void DiscardContents(bool color, bool depth);
    void DiscardContentsIfCreated(bool color, bool depth);
    void DiscardAllIfCreated() { DiscardContentsIfCreated(true, true); }
    // Copies a rectangle of the current target into this texture (created when needed).
    void GrabPixels(int32_t x, int32_t y, int32_t width, int32_t height);
    void ClipRectToSize(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const;
    static void GrabIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int32_t x, int32_t y, int32_t width,
                                int32_t height);
    void ResolveAntiAliasedSurface();
    void ResolveInto(RenderTexture* destination);
    void SetAsTextureProperty(int32_t propertyNameID, ShaderPropertySheet& sheet);
    bool IsSRGBConversionActive() const;
    // The surface that holds the pixels to sample or grab: the resolved one when multisampled.
    RenderSurfaceBase* GetSampledColorSurface() const
    {
        return m_AntiAliasing > 1 && m_ResolvedSurface ? m_ResolvedSurface : m_ColorSurface;
    }

    // Makes a render texture (created on the way; none or uncreatable: the
    // back buffer) the current target. Flags: bit 0 keep the viewport, bit 1
    // resolve even targets that stay bound, bit 2 colour contents need not
    // be loaded, bit 3 depth contents need not be loaded.
    static bool SetActiveTarget(RenderTexture* texture, int32_t mipLevel, int32_t cubeFace, int32_t depthSlice,
                                uint32_t flags);
    // The owner of the device's active colour surface at `index` (or of the
    // active depth surface when there is no colour surface there).
    static RenderTexture* GetActiveTexture(int32_t index);
    bool NeedsInvertedProjection() const;

    // The negated texel height marks a texture rendered upside down.
    void SetTexelHeightSign(bool positive);

    // Newest first.
    RenderTexture* GetNextInList() const { return m_Next; }
    static RenderTexture* GetFirstInList();

    // How many grabs were made into render textures (device statistics).
    static uint32_t GetGrabCount();

private:
    void UpdateTexelSizeAndMipCount(bool mipmapped);
    bool RefuseIfCreated(const char* message);
    void AddToList();
    void RemoveFromList();
    void Refuse(const char* message) const;

    int32_t m_Width = 256;
    int32_t m_Height = 256;
    int32_t m_AntiAliasing = 1;
    int32_t m_VolumeDepth = 1;
    int32_t m_ColorFormat = kRTFormatARGB32;
    int32_t m_DepthFormat = kDepthFormatMin24bits_Stencil;
    int32_t m_Dimension = kTexDim2D;
    int32_t m_ShadowSamplingMode = 2;
    int32_t m_VRUsage = 0;
    uint32_t m_Flags = kRTFlagGenerateMips | kRTFlagAllowVerticalFlip;
    uint32_t m_MemorylessMode = 0;
    TextureID m_DepthTextureID;
    RenderSurfaceBase* m_ColorSurface = nullptr;
    RenderSurfaceBase* m_ResolvedSurface = nullptr;
    RenderSurfaceBase* m_DepthSurface = nullptr;
    int64_t m_MemoryEstimate = 0;
    RenderTexture* m_Prev = nullptr;
    RenderTexture* m_Next = nullptr;
    bool m_InList = false;
    bool m_DepthHasOwnTexture = false;
};

// ---------------------------------------------------------------- surface owner map

// Which render texture owns a surface: made when the main device is made,
// dropped after it is destroyed (the textures module registers both).
namespace RenderSurfaceOwnerMap
{
void Create();
void Destroy();
void Register(RenderSurfaceBase* surface, RenderTexture* owner);
void Unregister(RenderSurfaceBase* surface);
RenderTexture* Find(const RenderSurfaceBase* surface);
} // namespace RenderSurfaceOwnerMap

// ---------------------------------------------------------------- memory estimate

int64_t EstimateRenderTextureMemory(const RenderTextureDesc& desc);
// Bytes counted into the device's render-texture total by created textures.
int64_t GetRenderTextureMemoryTotal();

// What cameras need to hear when a render texture lets a surface go, and when
// the texture itself is cleaned up; the camera module installs both.
void SetRenderTextureReleaseHooks(void (*surfaceHook)(RenderSurfaceBase* surface, RenderTexture* texture),
                                  void (*textureHook)(RenderTexture* texture));
