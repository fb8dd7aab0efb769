// Sections: formats and estimates, owner map and list, construction and
// life cycle, description setters, creation, release and transfers between
// surfaces, stored form.
#include "engine/textures/RenderTexture.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/core/containers/HashMap.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/objects/ClassIDs.h"
#include "engine/textures/TextureFormat.h"
#include "engine/textures/images/ImageMipChain.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(RenderTexture, "RenderTexture", "", kClassID_RenderTexture, false, false)

// ---------------------------------------------------------------- formats and estimates

namespace
{
// Indexed directly by colour format value, so the entries must stay in the order of the format
// enumeration and grow with it.
constexpr int32_t kColorBytesPerPixel[kRTFormatLastValid + 1] = {4, 4, 8, 4,  2, 2, 2, 4, 4, 8, 8, 16, 8, 4,
                                                                 4, 2, 1, 16, 8, 4, 4, 4, 4, 4, 8, 2,  8, 4};
constexpr int32_t kDepthBytesPerPixel[3] = {0, 2, 4};

// Sum of m_MemoryEstimate over the textures that have surfaces: CreateSurfaces adds to it and
// DestroySurfaces takes the same amount off again.
int64_t s_RenderTextureMemory = 0;
uint32_t s_GrabCount = 0;
// Head of an intrusive doubly linked list; the links live in the textures themselves, so listing
// one allocates nothing.
RenderTexture* s_ListHead = nullptr;
void (*s_SurfaceReleaseHook)(RenderSurfaceBase*, RenderTexture*) = nullptr;
void (*s_TextureReleaseHook)(RenderTexture*) = nullptr;

bool IsPow2(int32_t v)
{
    // A power of two has one bit set, and subtracting 1 clears it: 8 & 7 is 0, while 12 & 11 is 8.
    // Zero and negative values are rejected first.
    return v > 0 && (v & (v - 1)) == 0;
}

// Bit n set when n samples may be used: every power of two up to the device's maximum.
// Bit n is set when n samples are supported; counts run up to 32, so the
// mask is 64 bits wide.
uint64_t SampleCountMask()
{
    const int32_t maximum = std::max(1, GetGfxCaps().gles.maxSamples);
    uint64_t mask = 0;
    // With a maximum of 8 the loop sets bits 1, 2, 4 and 8, giving 0x116. The second bound holds
    // whatever larger maximum the device reports.
    for (int32_t n = 1; n <= maximum && n <= 32; n *= 2)
        mask |= uint64_t(1) << n;
    return mask;
}
} // namespace

// Replaces the two placeholder formats with the device's concrete ones; other values pass through
// unchanged, even invalid ones. Before a device exists fixed fallbacks are used, so the answer may
// differ once there is one.
int32_t ResolveRenderTextureFormat(int32_t format)
{
    if (format != kRTFormatDefault && format != kRTFormatDefaultHDR)
        return format;
    if (!IsGfxDeviceCreated())
        return format == kRTFormatDefault ? int32_t(kRTFormatARGB32) : int32_t(kRTFormatARGBHalf);
    return format == kRTFormatDefault ? GetGfxDevice().GetDefaultRenderTextureFormat()
                                      : GetGfxDevice().GetDefaultHDRRenderTextureFormat();
}

namespace
{
// Stored sizes are outside input: products saturate instead of wrapping.
int64_t SaturatingMul(int64_t a, int64_t b)
{
    if (a <= 0 || b <= 0)
        return 0;
    // Dividing the limit tests for overflow before the product is formed, as signed overflow would
    // be undefined behaviour.
    return a > INT64_MAX / b ? INT64_MAX : a * b;
}

int64_t SaturatingAdd(int64_t a, int64_t b)
{
    // Relies on b not being negative, which holds for the products and mip shares added here.
    return a > INT64_MAX - b ? INT64_MAX : a + b;
}
} // namespace

// Estimates the bytes of one sample per pixel; GetMemoryFootprint applies the sample count.
// Example: 256x256 with 4 byte colour is 262144, mips add 87381, and a 4 byte depth buffer adds
// 262144, in all 611669.
int64_t EstimateRenderTextureMemory(const RenderTextureDesc& desc)
{
    const GraphicsCaps& caps = GetGfxCaps();
    const int32_t format = desc.colorFormat;
    int64_t colorBpp = format >= 0 && format <= kRTFormatLastValid ? kColorBytesPerPixel[format] : 0;
    // Where the device supports these formats natively the pixels live in the depth surface, and
    // CreateSurfaces makes a colour surface without storage, so colour costs nothing.
    if ((format == kRTFormatShadowMap && caps.hasNativeShadowMap) ||
        (format == kRTFormatDepth && caps.hasNativeDepthTexture))
        colorBpp = 0;
    const int64_t pixels = SaturatingMul(std::max(desc.width, 0), std::max(desc.height, 0));
    int64_t color = SaturatingMul(pixels, colorBpp);
    if (desc.dimension == kTexDim3D || desc.dimension == kTexDim2DArray || desc.dimension == kTexDimCubeArray)
        color = SaturatingMul(color, std::max(desc.volumeDepth, 1));
    if (desc.dimension == kTexDimCUBE)
        color = SaturatingMul(color, 6);
    // Each level has a quarter of the pixels of the one before, and 1/4 + 1/16 + ... approaches
    // 1/3.
    if ((desc.flags & kRTFlagMipMap) && caps.hasMipMappedRenderTextures)
        color = SaturatingAdd(color, color / 3);
    const int32_t depthFormat = desc.depthFormat;
    const int64_t depthBpp = depthFormat >= 0 && depthFormat <= 2 ? kDepthBytesPerPixel[depthFormat] : 0;
    // Depth is counted once, without slices, faces or mips.
    return SaturatingAdd(color, SaturatingMul(pixels, depthBpp));
}

int64_t GetRenderTextureMemoryTotal()
{
    return s_RenderTextureMemory;
}

void SetRenderTextureReleaseHooks(void (*surfaceHook)(RenderSurfaceBase* surface, RenderTexture* texture),
                                  void (*textureHook)(RenderTexture* texture))
{
    // The hooks are stored as a pair, so a call replaces both. Either may be null, as callers test
    // before use.
    s_SurfaceReleaseHook = surfaceHook;
    s_TextureReleaseHook = textureHook;
}

// ---------------------------------------------------------------- owner map and list

namespace
{
struct SurfaceKeyHash
{
    size_t operator()(const RenderSurfaceBase* p) const
    {
        // Aligned pointers have low bits that are always zero, so higher bits are folded in to
        // spread the keys over the table.
        const uintptr_t v = reinterpret_cast<uintptr_t>(p);
        return size_t(v ^ (v >> 7) ^ (v >> 17));
    }
};
typedef HashMap<const RenderSurfaceBase*, RenderTexture*, SurfaceKeyHash> OwnerMap;
OwnerMap* s_Owners = nullptr;

const RenderSurfaceBase* EmptyKey()
{
    // The two highest address values mark empty and deleted slots. No surface object can start
    // there, and null is not needed as a marker because Register and Find turn it away.
    return reinterpret_cast<const RenderSurfaceBase*>(~uintptr_t(0));
}
const RenderSurfaceBase* DeletedKey()
{
    return reinterpret_cast<const RenderSurfaceBase*>(~uintptr_t(0) - 1);
}
} // namespace

namespace RenderSurfaceOwnerMap
{
void Create()
{
    // Repeated calls keep the existing map, which lets Register call this each time instead of
    // depending on start-up order.
    if (!s_Owners)
        s_Owners = NewWithLabel(OwnerMap, kMemTexture, EmptyKey(), DeletedKey(), kMemTexture);
}

void Destroy()
{
    DeleteWithLabel(s_Owners, kMemTexture);
    s_Owners = nullptr;
}

void Register(RenderSurfaceBase* surface, RenderTexture* owner)
{
    if (!surface)
        return;
    Create();
    auto inserted = s_Owners->Insert(surface, owner);
    // A surface already in the map gets the new owner, so the latest registration wins.
    if (!inserted.second)
        inserted.first->second = owner;
}

void Unregister(RenderSurfaceBase* surface)
{
    if (surface && s_Owners)
        s_Owners->Erase(surface);
}

RenderTexture* Find(const RenderSurfaceBase* surface)
{
    if (!surface || !s_Owners)
        return nullptr;
    // Null means that no render texture owns the surface, which callers such as GetActiveTexture
    // pass on as an ordinary result.
    auto it = s_Owners->Find(surface);
    return it == s_Owners->end() ? nullptr : it->second;
}
} // namespace RenderSurfaceOwnerMap

RenderTexture* RenderTexture::GetFirstInList()
{
    return s_ListHead;
}

uint32_t RenderTexture::GetGrabCount()
{
    return s_GrabCount;
}

void RenderTexture::AddToList()
{
    // Unlinking first makes a second call harmless: the texture moves to the front instead of
    // being linked twice, which would break the chain.
    RemoveFromList();
    m_Next = s_ListHead;
    m_Prev = nullptr;
    if (s_ListHead)
        s_ListHead->m_Prev = this;
    s_ListHead = this;
    m_InList = true;
}

void RenderTexture::RemoveFromList()
{
    // The links cannot tell whether a texture is listed, since a sole entry has both null just
    // like an unlisted one. Hence the separate flag.
    if (!m_InList)
        return;
    // Without a predecessor this texture is the head, so the head itself has to move on.
    if (m_Prev)
        m_Prev->m_Next = m_Next;
    else
        s_ListHead = m_Next;
    if (m_Next)
        m_Next->m_Prev = m_Prev;
    m_Prev = m_Next = nullptr;
    m_InList = false;
}

// ---------------------------------------------------------------- construction and life cycle

RenderTexture::RenderTexture(MemoryLabel label, ObjectCreationMode mode)
    : Texture(label, mode), m_DepthTextureID(GfxDevice::CreateTextureID())
{
    UpdateTexelSizeAndMipCount(false);
}

RenderTexture::~RenderTexture()
{
    // Also done in CleanupBeforeDestroy. Repeating it costs nothing, and it keeps the global list
    // from pointing at a dead object when the destructor runs without that cleanup.
    RemoveFromList();
    if (IsGfxDeviceCreated())
        GetGfxDevice().FreeTextureID(m_DepthTextureID);
}

void RenderTexture::CleanupBeforeDestroy()
{
    // Cameras drawing into this texture go back to the screen first.
    if (s_TextureReleaseHook)
        s_TextureReleaseHook(this);
    // Surfaces go before the base class cleanup, while the texture is still complete: Release may
    // switch render targets, and the surface hook receives this object.
    Release();
    RemoveFromList();
    UnregisterTextureIDOwner(m_DepthTextureID);
    Super::CleanupBeforeDestroy();
}

void RenderTexture::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Stored values are brought into range before anything is derived from them, so a stored width
    // of 0 becomes 1 and a sample count of 100 becomes 32.
    m_Width = std::max(m_Width, 1);
    m_Height = std::max(m_Height, 1);
    m_VolumeDepth = std::max(m_VolumeDepth, 1);
    m_AntiAliasing = std::clamp(m_AntiAliasing, 1, 32);
    // Depth formats get neither mips nor wrapping, whatever was stored.
    if (IsDepthRenderTextureFormat(m_ColorFormat))
    {
        m_Flags &= ~kRTFlagMipMap;
        m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = kTexWrapClamp;
    }
    // A cube's faces are square; the width wins when the stored sizes disagree.
    if (m_Dimension == kTexDimCUBE)
        m_Height = m_Width;
    AddToList();
    // Comes last, since it reads the corrected sizes and the mipmap flag that may just have been
    // cleared.
    UpdateTexelSizeAndMipCount((m_Flags & kRTFlagMipMap) != 0);
}

size_t RenderTexture::GetMemoryFootprint() const
{
    // Multisampling multiplies the whole estimate, depth included: the 611669 bytes of a
    // single-sampled texture become 2446676 with 4 samples.
    return size_t(SaturatingMul(EstimateRenderTextureMemory(GetRenderTextureDesc()), std::max(m_AntiAliasing, 1)));
}

// Differs from GetElementCount for cube arrays: with a volume depth of 2 this returns 2, while the
// element count is 12.
int32_t RenderTexture::GetDataDepth() const
{
    if (m_Dimension == kTexDim3D || m_Dimension == kTexDim2DArray || m_Dimension == kTexDimCubeArray)
        return m_VolumeDepth;
    return m_Dimension == kTexDimCUBE ? 6 : 1;
}

int32_t RenderTexture::GetElementCount() const
{
    // Volumes and arrays count their slices, a cube its six faces; a cube
    // array's volume depth counts its cubes, as the device allocates it.
    switch (m_Dimension)
    {
    case kTexDimCUBE:
        return 6;
    case kTexDim3D:
    case kTexDim2DArray:
        return m_VolumeDepth;
    case kTexDimCubeArray:
        return m_VolumeDepth * 6;
    default:
        return 1;
    }
}

void RenderTexture::UpdateTexelSizeAndMipCount(bool mipmapped)
{
    // The count falls back to 1 even when a side is 0; the texel size then keeps its former value
    // rather than dividing by zero.
    m_MipCount = 1;
    if (m_Width != 0 && m_Height != 0)
    {
        // The sign of the texel height says which way up the texture was rendered: keep it.
        const float sign = m_TexelSize.y < 0.0f ? -1.0f : 1.0f;
        m_TexelSize = Vector2f(1.0f / float(m_Width), sign / float(m_Height));
        m_MipCount = mipmapped ? ComputeMipCount(m_Width, m_Height, 1) : 1;
    }
}

void RenderTexture::SetTexelHeightSign(bool positive)
{
    // Works from the magnitude, so setting the same sign twice does not flip it back.
    const float magnitude = m_TexelSize.y < 0.0f ? -m_TexelSize.y : m_TexelSize.y;
    m_TexelSize.y = positive ? magnitude : -magnitude;
}

// Sends filter, wrap and colour space settings to the device for the texture and, when depth has a
// texture of its own, for that one too, so both sample alike. It has to run again after a setting
// changes, as SetShadowSamplingMode does.
void RenderTexture::ApplySettings()
{
    if (IsDepthRenderTextureFormat(m_ColorFormat) || m_DepthHasOwnTexture || (m_Flags & kRTFlagNoAniso))
        m_TextureSettings.m_Aniso = 0;
    ValidateRenderTextureSettingsForFormat(m_TextureSettings, m_ColorFormat);
    // The stored colour space counts just when the shader colour space query gives 1; otherwise 0
    // is sent.
    const int32_t colorSpace = QueryShaderColorSpace() == 1 ? m_ColorSpace : 0;
    const bool npot = !IsPow2(m_Width) || !IsPow2(m_Height);
    ApplyTextureSettingsOnDevice(m_TextureSettings, GetTextureID(), m_Dimension, HasMipMap(), colorSpace,
                                 m_ShadowSamplingMode, npot);
    if (m_DepthHasOwnTexture)
        ApplyTextureSettingsOnDevice(m_TextureSettings, m_DepthTextureID, m_Dimension, HasMipMap(), colorSpace,
                                     m_ShadowSamplingMode, npot);
}

bool RenderTexture::IsSRGBConversionActive() const
{
    // Three conditions must hold together: the texture asks for conversion, the shader colour
    // space query gives 1, and the format is not the device's default HDR one.
    return (m_Flags & kRTFlagSRGB) && QueryShaderColorSpace() == 1 &&
           m_ColorFormat != ResolveRenderTextureFormat(kRTFormatDefaultHDR);
}

// ---------------------------------------------------------------- description setters

void RenderTexture::Refuse(const char* message) const
{
    LogReport(message, 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
}

// Guard for the setters: reports the message and returns true when surfaces exist, because the
// description must keep matching them. A setter has to call it before changing anything.
bool RenderTexture::RefuseIfCreated(const char* message)
{
    if (!IsCreated())
        return false;
    Refuse(message);
    return true;
}

void RenderTexture::SetWidth(int32_t width)
{
    // Refused on a created texture even when the width stays the same, unlike the setters below
    // that compare first.
    if (RefuseIfCreated("Setting width of already created render texture is not supported!"))
        return;
    m_Width = width;
    UpdateTexelSizeAndMipCount((m_Flags & kRTFlagMipMap) != 0);
}

void RenderTexture::SetHeight(int32_t height)
{
    if (RefuseIfCreated("Setting height of already created render texture is not supported!"))
        return;
    m_Height = height;
    UpdateTexelSizeAndMipCount((m_Flags & kRTFlagMipMap) != 0);
}

void RenderTexture::SetAntiAliasing(int32_t samples)
{
    if (samples < 1)
    {
        Refuse("Invalid antiAliasing value (must be at least 1)");
        return;
    }
    // Setting the present value again is accepted on a created texture, so code that reapplies a
    // whole configuration raises no error.
    if (samples != m_AntiAliasing &&
        RefuseIfCreated("Setting anti-aliasing of already created render texture is not supported!"))
        return;
    m_AntiAliasing = samples;
}

void RenderTexture::SetVolumeDepth(int32_t depth)
{
    if (depth != m_VolumeDepth &&
        RefuseIfCreated("Setting volume depth of already created render texture is not supported!"))
        return;
    m_VolumeDepth = depth;
}

void RenderTexture::SetColorFormat(int32_t format)
{
    // The default is made concrete at once, so m_ColorFormat holds what the device answered at
    // this moment.
    if (format == kRTFormatDefault)
        format = ResolveRenderTextureFormat(format);
    if (format < 0 || format > kRTFormatLastValid)
    {
        ErrorString("Invalid RenderTextureFormat!");
        return;
    }
    if (RefuseIfCreated("Setting color format of already created render texture is not supported!"))
        return;
    m_ColorFormat = format;
    if (IsDepthRenderTextureFormat(format) || (m_Flags & kRTFlagNoAniso))
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDepthFormat(int32_t format)
{
    if (format < 0 || format > 2)
    {
        ErrorString("Invalid DepthBufferFormat!");
        return;
    }
    if (format != m_DepthFormat &&
        RefuseIfCreated("Setting depth format of already created render texture is not supported!"))
        return;
    m_DepthFormat = format;
}

void RenderTexture::SetDimension(int32_t dimension)
{
    if (dimension < kTexDim2D || dimension > kTexDimCubeArray)
    {
        char message[160];
        std::snprintf(message, sizeof message,
                      "Setting unsupported RenderTexture dimension %d (only 2D, Cube, 3D, 2DArray, CubeArray are "
                      "supported)",
                      dimension);
        Refuse(message);
        return;
    }
    if (dimension != m_Dimension &&
        RefuseIfCreated("Setting dimension of already created render texture is not supported!"))
        return;
    m_Dimension = dimension;
}

void RenderTexture::SetMipMap(bool mipmap)
{
    if (RefuseIfCreated("Setting mipmap mode of already created render texture is not supported!"))
        return;
    const GraphicsCaps& caps = GetGfxCaps();
    // An unsupported request is dropped without an error; the flag read back afterwards tells
    // whether mips were granted.
    const bool allowed =
        caps.hasMipMappedRenderTextures && (m_Dimension != kTexDim3D || !caps.excludes3DRenderTextureMips);
    m_Flags = (mipmap && allowed) ? (m_Flags | kRTFlagMipMap) : (m_Flags & ~kRTFlagMipMap);
    UpdateTexelSizeAndMipCount((m_Flags & kRTFlagMipMap) != 0);
}

void RenderTexture::SetGenerateMips(bool generate)
{
    if (generate != ((m_Flags & kRTFlagGenerateMips) != 0) &&
        RefuseIfCreated("Setting mipmap generation of already created render texture is not supported!"))
        return;
    m_Flags = generate ? (m_Flags | kRTFlagGenerateMips) : (m_Flags & ~kRTFlagGenerateMips);
}

void RenderTexture::SetSRGB(bool srgb)
{
    if (srgb != ((m_Flags & kRTFlagSRGB) != 0) &&
        RefuseIfCreated("Setting sRGB mode of already created render texture is not supported!"))
        return;
    m_Flags = srgb ? (m_Flags | kRTFlagSRGB) : (m_Flags & ~kRTFlagSRGB);
}

void RenderTexture::SetShadowSamplingMode(int32_t mode)
{
    // Sampling state is not part of the surfaces, so this may change after creation and takes
    // effect at once. Formats other than the shadow map ignore it.
    if (m_ColorFormat != kRTFormatShadowMap || mode == m_ShadowSamplingMode)
        return;
    m_ShadowSamplingMode = mode;
    ApplySettings();
}

void RenderTexture::SetRenderTextureDesc(const RenderTextureDesc& desc)
{
    if (RefuseIfCreated("Setting render texture desc of already created render texture is not supported!"))
        return;
    // All fields are taken over first, so the setters below already see the complete description;
    // SetMipMap, for one, looks at m_Dimension.
    m_Width = desc.width;
    m_Height = desc.height;
    m_AntiAliasing = desc.antiAliasing;
    m_VolumeDepth = desc.volumeDepth;
    m_ColorFormat = desc.colorFormat;
    m_DepthFormat = desc.depthFormat;
    m_Dimension = desc.dimension;
    m_ShadowSamplingMode = desc.shadowSamplingMode;
    m_VRUsage = desc.vrUsage;
    m_Flags = desc.flags;
    m_MemorylessMode = desc.memorylessMode;
    // The setters repeat the values for their side effects: texel size and mip count are derived,
    // the default format becomes concrete, and the mipmap flag is dropped where the device cannot
    // honour it.
    SetWidth(desc.width);
    SetHeight(desc.height);
    SetColorFormat(desc.colorFormat);
    SetDepthFormat(desc.depthFormat);
    SetMipMap((desc.flags & kRTFlagMipMap) != 0);
    SetSRGB((desc.flags & kRTFlagSRGB) != 0);
    m_Flags =
        (m_Flags & ~kRTFlagDepthKeepsTextureWhenMultisampled) | (desc.flags & kRTFlagDepthKeepsTextureWhenMultisampled);
    SetAntiAliasing(desc.antiAliasing);
    SetDimension(desc.dimension);
}

RenderTextureDesc RenderTexture::GetRenderTextureDesc() const
{
    RenderTextureDesc d;
    d.width = m_Width;
    d.height = m_Height;
    d.antiAliasing = m_AntiAliasing;
    d.volumeDepth = m_VolumeDepth;
    d.colorFormat = m_ColorFormat;
    d.depthFormat = m_DepthFormat;
    d.dimension = m_Dimension;
    d.shadowSamplingMode = m_ShadowSamplingMode;
    d.vrUsage = m_VRUsage;
    d.flags = m_Flags;
    d.memorylessMode = m_MemorylessMode;
    return d;
}

// ---------------------------------------------------------------- creation

bool RenderTexture::Create()
{
    // Without aliases both surfaces get storage of their own.
    return CreateSurfaces(nullptr, nullptr);
}

// Checks the description against the device, chooses sample count and texture IDs, then makes the
// colour, resolved and depth surfaces. It may adjust the description on the way: size, depth
// format and memoryless mode. A texture that is already created returns true untouched, and a
// failure at the device leaves no surfaces behind.
bool RenderTexture::CreateSurfaces(RenderSurfaceBase* aliasColor, RenderSurfaceBase* aliasDepth)
{
    if (IsCreated())
        return true;
    DestroySurfaces();
    if (!IsGfxDeviceCreated())
        return false;
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGfxCaps();
    char message[200];

    if (m_Width < 1 || m_Height < 1)
    {
        Refuse("RenderTexture.Create failed: width & height must be larger than 0");
        return false;
    }
    if (m_Dimension == kTexDimCUBE && (!IsPow2(m_Width) || !IsPow2(m_Height) || m_Width != m_Height))
    {
        Refuse("RenderTexture.Create failed: cube maps must be power of two and width must match height");
        return false;
    }
    // Power-of-two sizes are halved until the device accepts them, and the smaller size stays in
    // the description: 8192x8192 becomes 4096x4096 on a device that stops there. Other sizes are
    // refused instead.
    while (!device.IsRenderTextureSizeSupported(m_Width, m_Height))
    {
        if (!IsPow2(m_Width) || !IsPow2(m_Height))
        {
            Refuse("RenderTexture.Create failed: requested size is too large.");
            return false;
        }
        // Sides stop shrinking at 4, so a device limit below that has to end the loop here;
        // otherwise it would never finish.
        if (caps.maxRenderTextureSize < 4)
        {
            std::snprintf(message, sizeof message, "RenderTexture.Create failed: maxRenderTextureSize(%d) is too small",
                          caps.maxRenderTextureSize);
            Refuse(message);
            return false;
        }
        m_Width = std::max(m_Width / 2, 4);
        m_Height = std::max(m_Height / 2, 4);
    }
    if (!caps.SupportsRenderTextureFormat(m_ColorFormat))
    {
        std::snprintf(message, sizeof message, "RenderTexture.Create failed: format unsupported - %d.", m_ColorFormat);
        Refuse(message);
        return false;
    }
    // Comes after the general format check, so that m_ColorFormat has been accepted before it
    // indexes the capability table.
    if (caps.hasRandomWrite && (m_Flags & kRTFlagRandomWrite) &&
        (caps.renderTextureFormatCaps[m_ColorFormat] & kFormatUsageRandomWrite) == 0)
    {
        std::snprintf(message, sizeof message,
                      "RenderTexture.Create failed: format unsupported for random writes - %d.", m_ColorFormat);
        Refuse(message);
        return false;
    }
    const bool npot = !IsPow2(m_Width) || !IsPow2(m_Height);
    if (npot && caps.npotTextureSupport == 0)
    {
        Refuse("RenderTexture.Create failed: non-power-of-two sizes not supported.");
        return false;
    }
    if (m_Dimension == kTexDimCUBE && (!caps.hasRenderToCubemap || IsDepthRenderTextureFormat(m_ColorFormat)))
    {
        Refuse("RenderTexture.Create failed: cubemap not supported.");
        return false;
    }
    if (m_Dimension == kTexDimCubeArray && !caps.hasCubeArrayTextures)
    {
        Refuse("RenderTexture.Create failed: CubeArray textures are not supported.");
        return false;
    }
    if (m_Dimension == kTexDim2DArray && !caps.has2DArrayTextures)
    {
        Refuse("RenderTexture.Create failed: 2DArray textures are not supported.");
        return false;
    }
    // A volume can be filled by drawing into its slices or by random writes, so having either one
    // is enough.
    if (m_Dimension == kTexDim3D &&
        (!caps.has3DTextures || (!caps.hasRenderTo3D && (m_Flags & kRTFlagRandomWrite) == 0)))
    {
        Refuse("RenderTexture.Create failed: volume texture not supported.");
        return false;
    }

    // Random writes need real storage behind the colour surface, which a memoryless one lacks; the
    // memoryless request gives way with a warning.
    if ((m_Flags & kRTFlagRandomWrite) && (m_MemorylessMode & kRTMemorylessColor))
    {
        LogReport("RenderTexture.Create: enableRandomWrite and RenderTextureMemoryless.Color are not compatible, "
                  "excluding RenderTextureMemoryles.Color.",
                  0, __FILE__, __LINE__, kLogModeScriptingWarning, GetInstanceID());
        m_MemorylessMode &= ~kRTMemorylessColor;
    }
    if (m_AntiAliasing >= 2)
        m_MemorylessMode &= ~kRTMemorylessColor;
    // No device of this build keeps multisampled surfaces memoryless.
    m_MemorylessMode &= ~kRTMemorylessMSAA;

    const bool depthOnly = (m_ColorFormat == kRTFormatShadowMap && caps.hasNativeShadowMap) ||
                           (m_ColorFormat == kRTFormatDepth && caps.hasNativeDepthTexture);
    if (depthOnly && m_DepthFormat == kDepthFormatNone)
    {
        LogReport("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. Changing to "
                  "a 16 bit depth buffer.",
                  0, __FILE__, __LINE__, kLogModeScriptingWarning, GetInstanceID());
        m_DepthFormat = kDepthFormatMin16bits_NoStencil;
    }

    // The flag expresses a wish; this is what the surfaces really get. A non-power-of-two size
    // needs support level 2 or higher for mips.
    bool mipmapped = (m_Flags & kRTFlagMipMap) && caps.hasMipMappedRenderTextures &&
                     (m_Dimension != kTexDim3D || !caps.excludes3DRenderTextureMips) &&
                     (!npot || caps.npotTextureSupport >= 2);
    const int32_t concreteFormat = ResolveRenderTextureFormat(m_ColorFormat);

    int32_t samples = 1;
    bool sampledDirectly = false;
    const bool canMultisample = caps.gles.maxSamples > 1;
    const bool multisampledArray = m_Dimension == kTexDim2DArray && caps.hasMultisampled2DArrayRenderTextures;
    if (canMultisample && (m_Dimension == kTexDim2D || multisampledArray))
    {
        samples = std::clamp(m_AntiAliasing, 1, 32);
        // The device's counts for the colour format (its sRGB form when the
        // texture converts) and for the depth format; a format it gave no
        // answer for takes every power of two up to its maximum.
        const uint64_t fallback = SampleCountMask();
        // A zero mask means that the device gave no answer, not that it supports no sample count.
        auto known = [&](uint64_t mask) { return mask ? mask : fallback; };
        const uint64_t* colorMasks =
            IsSRGBConversionActive() ? caps.colorSampleCountMasksSRGB : caps.colorSampleCountMasks;
        const uint64_t colorMask =
            concreteFormat >= 0 && concreteFormat < 28 ? known(colorMasks[concreteFormat]) : fallback;
        const uint64_t depthMask =
            m_DepthFormat >= 0 && m_DepthFormat < 28 ? known(caps.depthSampleCountMasks[m_DepthFormat]) : fallback;
        const uint64_t mask = colorMask & depthMask;
        // Steps down to the nearest count that colour and depth both support. With 2, 4 and 8
        // available a request for 6 tries 6, then 5, and settles on 4. A count of 1 needs no bit
        // and always ends the search.
        while (samples > 1 && (mask & (uint64_t(1) << samples)) == 0)
            --samples;
    }
    if (samples > 1)
    {
        // Multisampled surfaces are made without mips, whatever was decided above.
        mipmapped = false;
        // Shaders read the samples themselves where the device lets them;
        // otherwise the texture resolves into a single-sampled surface.
        sampledDirectly =
            m_Dimension == kTexDim2D ? caps.samplesMultisampled2DTextures : caps.samplesMultisampled2DArrayTextures;
    }

    // The texture's own ID goes to the surface that shaders are to sample: depth for a depth-only
    // texture, colour when its samples can be read directly, otherwise the resolved surface.
    const TextureID ownID = GetTextureID();
    TextureID colorID, resolvedID, depthID;
    if (depthOnly)
    {
        // A multisampled depth-only texture gets no ID unless flagged to keep it, and its depth
        // then cannot be sampled through this texture.
        if (samples <= 1 || (m_Flags & kRTFlagDepthKeepsTextureWhenMultisampled))
            depthID = ownID;
    }
    else
    {
        if (samples <= 1 || sampledDirectly)
            colorID = ownID;
        else
            resolvedID = ownID;
        // Depth beside colour becomes a second texture under m_DepthTextureID. That is limited to
        // single-sampled 2D textures and to arrays meant for VR.
        const bool depthTexture =
            (m_Dimension == kTexDim2D && samples <= 1) ||
            (m_Dimension == kTexDim2DArray && (samples <= 1 || sampledDirectly) && m_VRUsage != 0);
        if (m_DepthFormat != kDepthFormatNone && caps.hasDepthTextures && depthTexture)
        {
            depthID = m_DepthTextureID;
            m_DepthHasOwnTexture = true;
        }
    }

    uint32_t colorFlags = 0;
    if (mipmapped)
        colorFlags |= kSurfaceCreateMipmap;
    if (m_Flags & kRTFlagGenerateMips)
        colorFlags |= kSurfaceCreateAutoGenMips;
    if (IsSRGBConversionActive())
        colorFlags |= kSurfaceCreateSRGB;
    if (m_Flags & kRTFlagRandomWrite)
        colorFlags |= kSurfaceCreateRandomWrite;
    if (m_MemorylessMode & (kRTMemorylessColor | kRTMemorylessMSAA))
        colorFlags |= 0x2000;
    // Marks a surface that is intended to have no storage. The success check below uses the same
    // bit to tell this case from a failed allocation.
    if (depthOnly || (samples <= 1 && !colorID.IsValid()))
        colorFlags |= kSurfaceCreateNeverUsed;
    if (m_VRUsage != 0)
        colorFlags |= 0x200;

    if (aliasColor)
    {
        // The texture still gets a surface object of its own that refers to the given surface's
        // storage; just the texture ID is replaced by the one chosen above.
        m_ColorSurface = device.AllocRenderSurface(true);
        device.AliasRenderSurface(m_ColorSurface, aliasColor);
        m_ColorSurface->textureID = colorID.m_ID;
    }
    else if (depthOnly)
    {
        // Nothing is drawn into the colour of a depth texture: a surface without storage stands in.
        m_ColorSurface = device.AllocRenderSurface(true);
        m_ColorSurface->width = m_Width;
        m_ColorSurface->height = m_Height;
        m_ColorSurface->format = concreteFormat;
        m_ColorSurface->dimension = m_Dimension;
        m_ColorSurface->flags = colorFlags;
    }
    else
        m_ColorSurface = device.CreateRenderColorSurface(colorID, m_Width, m_Height, samples, m_VolumeDepth,
                                                         m_Dimension, concreteFormat, colorFlags);
    // Needed when drawing is multisampled and shaders cannot read the samples. It has one sample
    // and carries the texture's own ID; ResolveAntiAliasedSurface fills it.
    if (m_ColorSurface && samples > 1 && !sampledDirectly && !depthOnly && (m_Flags & kRTFlagNoAutoResolve) == 0)
        m_ResolvedSurface = device.CreateRenderColorSurface(resolvedID, m_Width, m_Height, 1, m_VolumeDepth,
                                                            m_Dimension, concreteFormat, colorFlags);

    uint32_t depthFlags = 0;
    if (m_ColorFormat == kRTFormatShadowMap)
    {
        depthFlags |= kSurfaceCreateShadowMap;
        // Creation resets the sampling mode, so a caller wanting another one sets it after Create.
        m_ShadowSamplingMode = 0;
    }
    if (m_Flags & kRTFlagDepthSurfaceHint)
        depthFlags |= 0x20;
    if (m_MemorylessMode & kRTMemorylessDepth)
        depthFlags |= 0x2000;
    // A depth surface is made even without a depth buffer, so that a created texture has both
    // surfaces. Unless it has a texture ID, it is marked as having no storage.
    if (m_DepthFormat == kDepthFormatNone)
    {
        depthFlags |= 0x1000;
        if (!depthID.IsValid())
            depthFlags |= kSurfaceCreateNeverUsed;
    }
    if (aliasDepth)
    {
        m_DepthSurface = device.AllocRenderSurface(false);
        device.AliasRenderSurface(m_DepthSurface, aliasDepth);
        m_DepthSurface->textureID = depthID.m_ID;
    }
    else
    {
        if (m_VRUsage != 0)
            depthFlags |= 0x200;
        m_DepthSurface = device.CreateRenderDepthSurface(depthID, m_Width, m_Height, samples, m_Dimension,
                                                         m_DepthFormat, depthFlags, m_VolumeDepth);
    }

    // The device hands out a surface it could not make, flagged as having no
    // storage; one that was not asked to be storage-less has failed.
    auto made = [](const RenderSurfaceBase* surface, uint32_t requested)
    { return surface && ((surface->flags & kSurfaceCreateNeverUsed) == 0 || (requested & kSurfaceCreateNeverUsed)); };
    // A missing resolved surface counts as failure just in the cases where one was due.
    const bool resolvedOk = samples <= 1 || sampledDirectly || depthOnly || (m_Flags & kRTFlagNoAutoResolve) ||
                            (m_ResolvedSurface != nullptr && made(m_ResolvedSurface, colorFlags));
    if (made(m_ColorSurface, colorFlags) && made(m_DepthSurface, depthFlags) && resolvedOk)
    {
        // The amount is remembered so that DestroySurfaces subtracts exactly what was added, even
        // if the description changes in between.
        m_MemoryEstimate = int64_t(GetMemoryFootprint());
        s_RenderTextureMemory += m_MemoryEstimate;
        RegisterTextureIDOwner(ownID, this);
        if (m_DepthHasOwnTexture)
            RegisterTextureIDOwner(m_DepthTextureID, this);
        const char* name = GetName();
        for (RenderSurfaceBase* s : {m_ColorSurface, m_ResolvedSurface, m_DepthSurface})
            if (s)
            {
                device.SetRenderSurfaceName(s, name);
                // From here on a bound surface can be traced back to this texture, which
                // GetActiveTexture depends on.
                RenderSurfaceOwnerMap::Register(s, this);
            }
        // Has to come before ApplySettings, which sends the colour space to the device together
        // with the other settings.
        SetStoredColorSpaceNoApply(IsSRGBConversionActive() ? 1 : 0);
        // Uses the mips really made, not the flag, so the mip count does not promise levels that a
        // multisampled texture lacks.
        UpdateTexelSizeAndMipCount(mipmapped);
        ApplySettings();
        return true;
    }
    Refuse("RenderTexture.Create failed");
    // One surface may have succeeded while another failed; this frees the survivors and leaves the
    // texture uncreated.
    DestroySurfaces();
    return false;
}

// Frees the surfaces that exist and skips null ones, so it can be called on an uncreated or
// half-created texture. The device may already be gone; the map and the hook are still served
// then.
void RenderTexture::DestroySurfaces()
{
    GfxDevice* device = IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr;
    for (RenderSurfaceBase** s : {&m_ColorSurface, &m_ResolvedSurface, &m_DepthSurface})
    {
        if (!*s)
            continue;
        // The map entry goes first, so that a lookup can no longer reach a surface about to
        // disappear. The hook runs before the device destroys it and can still read it.
        RenderSurfaceOwnerMap::Unregister(*s);
        if (s_SurfaceReleaseHook)
            s_SurfaceReleaseHook(*s, this);
        if (device)
            device->DestroyRenderSurface(*s);
        *s = nullptr;
    }
    s_RenderTextureMemory -= m_MemoryEstimate;
    // Zeroed so that a second call subtracts nothing from the total.
    m_MemoryEstimate = 0;
    m_DepthHasOwnTexture = false;
}

// ---------------------------------------------------------------- release and transfers between surfaces

void RenderTexture::Release()
{
    // The device must not keep drawing into surfaces that are about to be destroyed, so the back
    // buffer is bound first. The error tells the caller that its target has changed.
    if (IsGfxDeviceCreated() && GetActiveTexture(0) == this)
    {
        Refuse("Releasing render texture that is set to be RenderTexture.active!");
        SetActiveTarget(nullptr, 0, -1, 0, 0);
    }
    DestroySurfaces();
}

void RenderTexture::ReleaseAll()
{
    if (IsGfxDeviceCreated())
        SetActiveTarget(nullptr, 0, -1, 0, 0);
    // Releasing leaves the list alone, so walking on through m_Next is valid; the textures stay
    // listed and can be created again.
    for (RenderTexture* t = s_ListHead; t; t = t->m_Next)
        t->Release();
}

void RenderTexture::RecreateAll()
{
    if (!IsGfxDeviceCreated())
        return;
    // Unbinding first spares the texture that is current the error Release would report for an
    // active target.
    SetActiveTarget(nullptr, 0, -1, 0, 0);
    for (RenderTexture* t = s_ListHead; t; t = t->m_Next)
        if (t->IsCreated())
        {
            // The pixels are lost here: the surfaces come back empty of what was drawn and have to
            // be rendered anew. Textures that were not created stay that way.
            t->Release();
            t->Create();
        }
}

namespace
{
// What the device's resource reload runs for textures and render textures.
const bool s_ResourceReloadInstalled = []
{
    // Runs during static initialisation for its side effect; the bool exists so that there is
    // something to initialise.
    GfxResourceReload reload;
    reload.textures = [] { Texture::ReloadAllTextures(true, true, true); };
    reload.renderTextures = RenderTexture::RecreateAll;
    SetGfxResourceReload(reload);
    return true;
}();
} // namespace

void RenderTexture::DiscardContents(bool color, bool depth)
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    if (color)
    {
        // Colour covers the drawn surface and its resolved copy, since keeping one of them would
        // keep the old image alive.
        device.DiscardContents(m_ColorSurface);
        device.DiscardContents(m_ResolvedSurface);
    }
    if (depth)
        device.DiscardContents(m_DepthSurface);
}

void RenderTexture::DiscardContentsIfCreated(bool color, bool depth)
{
    if (IsCreated())
        DiscardContents(color, depth);
}

void RenderTexture::ClipRectToSize(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const
{
    // A negative origin moves to 0 and the size shrinks by the part cut off. On a 64 wide texture
    // x = -10 with width 100 becomes x = 0, width 90, then 64.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, m_Width);
    height = std::min(height, m_Height);
}

void RenderTexture::GrabIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int32_t x, int32_t y,
                                    int32_t width, int32_t height)
{
    if (!IsGfxDeviceCreated())
        return;
    GetGfxDevice().GrabIntoRenderTexture(color, depth, x, y, width, height);
    // Counts grabs handed to the device; a call without a device returns earlier and is not
    // counted.
    ++s_GrabCount;
}

void RenderTexture::GrabPixels(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // Creates the surfaces on demand, so a grab may target a texture that was merely described so
    // far.
    if (!Create())
        return;
    // The pixels go where shaders will read them: into the resolved surface of a multisampled
    // texture if it has one, else straight into the colour surface.
    RenderSurfaceBase* target = m_AntiAliasing > 1 && m_ResolvedSurface ? m_ResolvedSurface : m_ColorSurface;
    if (!target)
        return;
    ClipRectToSize(x, y, width, height);
    GrabIntoTexture(target, m_DepthSurface, x, y, width, height);
}

void RenderTexture::ResolveAntiAliasedSurface()
{
    // Textures without a resolved surface, such as single-sampled ones, need no work, so callers
    // may call this without checking.
    if (m_ResolvedSurface && IsGfxDeviceCreated())
        GetGfxDevice().ResolveColorSurface(m_ColorSurface, m_ResolvedSurface);
}

void RenderTexture::ResolveInto(RenderTexture* destination)
{
    // The destination must already be created; it is not created on demand, and without a colour
    // surface the call does nothing.
    if (destination && destination->m_ColorSurface && IsGfxDeviceCreated())
        GetGfxDevice().ResolveColorSurface(m_ColorSurface, destination->m_ColorSurface);
}

void RenderTexture::SetAsTextureProperty(int32_t propertyNameID, ShaderPropertySheet& sheet)
{
    FastPropertyName name;
    name.index = propertyNameID;
    // Publishes the texture's own ID, which CreateSurfaces gave to the surface meant for sampling,
    // so multisampled and depth-only textures need no special case.
    sheet.SetTexture(name, GetTextureID(), m_Dimension);
}

// ---------------------------------------------------------------- stored form

template <class TransferFunction> void RenderTexture::Transfer(TransferFunction& transfer)
{
    // One routine serves reading and writing, so the order and names of the calls define the
    // stored form. Changing either affects data that is already stored.
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_AntiAliasing, "m_AntiAliasing");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    // The three switches travel as bools; every other flag bit stays as it is.
    bool mipMap = (m_Flags & kRTFlagMipMap) != 0;
    bool generateMips = (m_Flags & kRTFlagGenerateMips) != 0;
    bool srgb = (m_Flags & kRTFlagSRGB) != 0;
    transfer.Transfer(mipMap, "m_MipMap");
    transfer.Transfer(generateMips, "m_GenerateMips");
    transfer.Transfer(srgb, "m_SRGB");
    transfer.Align();
    // Clears the three bits and sets them again from the bools. When writing this changes nothing;
    // when reading it takes over the stored values without disturbing the other flags.
    m_Flags = (m_Flags & ~uint32_t(kRTFlagMipMap | kRTFlagGenerateMips | kRTFlagSRGB)) | (mipMap ? kRTFlagMipMap : 0u) |
              (generateMips ? kRTFlagGenerateMips : 0u) | (srgb ? kRTFlagSRGB : 0u);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_Dimension, "m_Dimension");
    transfer.Transfer(m_VolumeDepth, "m_VolumeDepth");
}
ORVEX_IMPLEMENT_TRANSFERS(RenderTexture)
ORVEX_INSTANTIATE_TRANSFER_ROUTINE(RenderTexture)
