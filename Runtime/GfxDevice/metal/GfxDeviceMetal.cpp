// Sections: translation tables and upload formats, the built-in programs,
// creation, caps and frame, render state and passes, buffers and draws,
// textures and surfaces.
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/MetalClasses.h"

#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/core/log/Console.h"
#include "engine/core/text/FormatString.h"
#include "engine/core/threads/Semaphore.h"
#include "platform/mtl/Texture.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace mtl = plat::mtl;

namespace
{
// Vertex streams take the Metal buffer indices from here up; index 0 of
// each stage is its constant block.
// What a pass clears its colour to when a surface's load hint asks for it.
constexpr float kBlackClear[4] = {0, 0, 0, 1};

uint32_t MetalCompare(int f)
{
    // Engine functions count from "disabled" (0) and "never" (1).
    return f <= 0 ? mtl::kCompareAlways : uint32_t(std::min(f, 8) - 1);
}

// Depth runs reversed on this device (the near plane at 1, the capabilities
// say so): "less" is nearer, which is a greater stored depth. The function
// is read as a signed byte; below "disabled" is "never".
uint32_t MetalDepthCompare(uint8_t function)
{
    static const uint32_t kReversed[9] = {mtl::kCompareAlways,   mtl::kCompareNever,        mtl::kCompareGreater,
                                          mtl::kCompareEqual,    mtl::kCompareGreaterEqual, mtl::kCompareLess,
                                          mtl::kCompareNotEqual, mtl::kCompareLessEqual,    mtl::kCompareAlways};
    const int f = int(int8_t(function));
    return f < 0 ? mtl::kCompareNever : kReversed[std::min(f, 8)];
}

// Operations 0 to 4 have the same numbers on Metal; the logical and
// advanced ones have no Metal counterpart and add.
uint32_t MetalBlendOperation(uint8_t op)
{
    return op <= kBlendOpMax ? uint32_t(op) : uint32_t(mtl::kBlendOpAdd);
}

// The pixel format of a render-texture format (linear / sRGB); 0 for the
// formats this device does not make colour surfaces of.
uint32_t MetalPixelFormatForRenderTextureFormat(int format, bool sRGB)
{
    using namespace mtl;
    switch (format)
    {
    case 0:
    case 20:
        return sRGB ? kPixelFormatBGRA8Unorm_sRGB : kPixelFormatBGRA8Unorm;
    case 2:
        return kPixelFormatRGBA16Float;
    case 4:
        return kPixelFormatB5G6R5Unorm;
    case 5:
        return kPixelFormatABGR4Unorm;
    case 6:
        return kPixelFormatA1BGR5Unorm;
    case 7:
        return sRGB ? kPixelFormatRGBA8Unorm_sRGB : kPixelFormatRGBA8Unorm;
    case 8:
        return kPixelFormatRGB10A2Unorm;
    case 9:
    case 22:
        return kPixelFormatRG11B10Float;
    case 10:
        return kPixelFormatRGBA16Unorm;
    case 11:
        return kPixelFormatRGBA32Float;
    case 12:
        return kPixelFormatRG32Float;
    case 13:
        return kPixelFormatRG16Float;
    case 14:
        return kPixelFormatR32Float;
    case 15:
        return kPixelFormatR16Float;
    case 16:
        return sRGB ? kPixelFormatR8Unorm_sRGB : kPixelFormatR8Unorm;
    case 17:
        return kPixelFormatRGBA32Sint;
    case 18:
        return kPixelFormatRG32Sint;
    case 19:
        return kPixelFormatR32Sint;
    case 23:
        return kPixelFormatRG16Unorm;
    case 24:
        return kPixelFormatRGBA16Uint;
    case 25:
        return sRGB ? kPixelFormatRG8Unorm_sRGB : kPixelFormatRG8Unorm;
    case 26:
        return sRGB ? kPixelFormatBGRA10_XR_sRGB : kPixelFormatBGRA10_XR;
    case 27:
        return sRGB ? kPixelFormatBGR10_XR_sRGB : kPixelFormatBGR10_XR;
    default:
        return kPixelFormatInvalid;
    }
}

// The phone GPUs this device runs on cannot blend 32-bit float colour
// formats; every other colour format it renders to can.
bool MetalFormatSupportsBlending(uint32_t pixelFormat)
{
    switch (pixelFormat)
    {
    case mtl::kPixelFormatR32Float:
    case mtl::kPixelFormatRG32Float:
    case mtl::kPixelFormatRGBA32Float:
    case mtl::kPixelFormatR32Sint:
    case mtl::kPixelFormatRG32Sint:
    case mtl::kPixelFormatRGBA16Uint:
    case mtl::kPixelFormatRGBA32Sint:
        return false;
    default:
    {
        const mtl::FormatInfo* f = mtl::GetFormatInfo(pixelFormat);
        return f && f->renderable && !f->depth && !f->stencil;
    }
    }
}

uint32_t MetalBlendFactor(uint8_t b)
{
    switch (b)
    {
    case kBlendZero:
        return mtl::kBlendZero;
    case kBlendOne:
        return mtl::kBlendOne;
    case kBlendDstColor:
        return mtl::kBlendDestinationColor;
    case kBlendSrcColor:
        return mtl::kBlendSourceColor;
    case kBlendOneMinusDstColor:
        return mtl::kBlendOneMinusDestinationColor;
    case kBlendSrcAlpha:
        return mtl::kBlendSourceAlpha;
    case kBlendOneMinusSrcColor:
        return mtl::kBlendOneMinusSourceColor;
    case kBlendDstAlpha:
        return mtl::kBlendDestinationAlpha;
    case kBlendOneMinusDstAlpha:
        return mtl::kBlendOneMinusDestinationAlpha;
    case kBlendSrcAlphaSaturate:
        return mtl::kBlendSourceAlphaSaturated;
    case kBlendOneMinusSrcAlpha:
        return mtl::kBlendOneMinusSourceAlpha;
    default:
        return mtl::kBlendOne;
    }
}

uint32_t MetalPrimitive(int topology)
{
    switch (topology)
    {
    case kPrimitiveTriangleStrip:
        return mtl::kPrimitiveTriangleStrip;
    case kPrimitiveLines:
        return mtl::kPrimitiveLine;
    case kPrimitiveLineStrip:
        return mtl::kPrimitiveLineStrip;
    case kPrimitivePoints:
        return mtl::kPrimitivePoint;
    default:
        return mtl::kPrimitiveTriangle;
    }
}

// The Metal vertex format of a channel by its format and dimension (1-4);
// invalid where the table has none (one-component half, 8- and 16-bit data).
uint32_t MetalVertexFormat(const ChannelInfo& c)
{
    // Rows by channel format, columns by dimension 1-4.
    static const uint32_t kTable[::kVertexFormatCount][4] = {
        {mtl::kVertexFormatFloat, mtl::kVertexFormatFloat2, mtl::kVertexFormatFloat3, mtl::kVertexFormatFloat4},
        {mtl::kVertexFormatInvalid, mtl::kVertexFormatHalf2, mtl::kVertexFormatHalf3, mtl::kVertexFormatHalf4},
        {mtl::kVertexFormatInvalid, mtl::kVertexFormatUChar2Normalized, mtl::kVertexFormatUChar3Normalized,
         mtl::kVertexFormatUChar4Normalized},
        {mtl::kVertexFormatInvalid, mtl::kVertexFormatUChar2Normalized, mtl::kVertexFormatUChar3Normalized,
         mtl::kVertexFormatUChar4Normalized},
        {mtl::kVertexFormatInvalid, mtl::kVertexFormatChar2Normalized, mtl::kVertexFormatChar3Normalized,
         mtl::kVertexFormatChar4Normalized},
        {mtl::kVertexFormatInvalid, mtl::kVertexFormatUShort2Normalized, mtl::kVertexFormatUShort3Normalized,
         mtl::kVertexFormatUShort4Normalized},
        {mtl::kVertexFormatInvalid, mtl::kVertexFormatShort2Normalized, mtl::kVertexFormatShort3Normalized,
         mtl::kVertexFormatShort4Normalized},
        {mtl::kVertexFormatInvalid, mtl::kVertexFormatUChar2, mtl::kVertexFormatUChar3, mtl::kVertexFormatUChar4},
        {mtl::kVertexFormatInvalid, mtl::kVertexFormatChar2, mtl::kVertexFormatChar3, mtl::kVertexFormatChar4},
        {mtl::kVertexFormatInvalid, mtl::kVertexFormatUShort2, mtl::kVertexFormatUShort3, mtl::kVertexFormatUShort4},
        {mtl::kVertexFormatInvalid, mtl::kVertexFormatShort2, mtl::kVertexFormatShort3, mtl::kVertexFormatShort4},
        {mtl::kVertexFormatUInt, mtl::kVertexFormatUInt2, mtl::kVertexFormatUInt3, mtl::kVertexFormatUInt4},
        {mtl::kVertexFormatInt, mtl::kVertexFormatInt2, mtl::kVertexFormatInt3, mtl::kVertexFormatInt4},
    };
    if (c.format >= ::kVertexFormatCount || c.dimension < 1 || c.dimension > 4)
        return mtl::kVertexFormatInvalid;
    return kTable[c.format][c.dimension - 1];
}

// Texel data of the engine's formats as a Metal format (linear, and the
// sRGB variant taken for sRGB data, 0 where there is none): bytes as they
// are, or widened to RGBA8.
struct UploadFormat
{
    uint32_t pixelFormat;
    int convert; // 0 as is, 1 RGB24 -> RGBA, 2 ARGB32 -> RGBA, 3 BGR24 -> RGBA, 4 ARGB4444 -> RGBA4444
    uint32_t bytesPerPixel;
    uint32_t srgbPixelFormat = 0;
};

bool GetUploadFormat(int format, UploadFormat* out)
{
    using namespace mtl;
    switch (format)
    {
    case kTexFormatAlpha8:
        *out = {kPixelFormatA8Unorm, 0, 1};
        return true;
    case kTexFormatR8:
        *out = {kPixelFormatR8Unorm, 0, 1, kPixelFormatR8Unorm_sRGB};
        return true;
    case kTexFormatRGB24:
        *out = {kPixelFormatRGBA8Unorm, 1, 3, kPixelFormatRGBA8Unorm_sRGB};
        return true;
    case kTexFormatBGR24:
        *out = {kPixelFormatRGBA8Unorm, 3, 3, kPixelFormatRGBA8Unorm_sRGB};
        return true;
    case kTexFormatRGBA32:
        *out = {kPixelFormatRGBA8Unorm, 0, 4, kPixelFormatRGBA8Unorm_sRGB};
        return true;
    case kTexFormatARGB32:
        *out = {kPixelFormatRGBA8Unorm, 2, 4, kPixelFormatRGBA8Unorm_sRGB};
        return true;
    case kTexFormatBGRA32:
        *out = {kPixelFormatBGRA8Unorm, 0, 4, kPixelFormatBGRA8Unorm_sRGB};
        return true;
    case kTexFormatRGBAHalf:
        *out = {kPixelFormatRGBA16Float, 0, 8};
        return true;
    case kTexFormatARGBFloat:
    case kTexFormatRGBAFloat:
        *out = {kPixelFormatRGBA32Float, 0, 16};
        return true;
    case kTexFormatRHalf:
        *out = {kPixelFormatR16Float, 0, 2};
        return true;
    case kTexFormatRGHalf:
        *out = {kPixelFormatRG16Float, 0, 4};
        return true;
    case kTexFormatRGFloat:
        *out = {kPixelFormatRG32Float, 0, 8};
        return true;
    case kTexFormatRGB565:
        *out = {kPixelFormatB5G6R5Unorm, 0, 2};
        return true;
    case kTexFormatRGBA4444:
        *out = {kPixelFormatABGR4Unorm, 0, 2};
        return true;
    case kTexFormatARGB4444:
        *out = {kPixelFormatABGR4Unorm, 4, 2};
        return true;
    case kTexFormatR16:
        *out = {kPixelFormatR16Unorm, 0, 2};
        return true;
    case kTexFormatYUY2:
        *out = {kPixelFormatGBGR422, 0, 0};
        return true;
    case kTexFormatRGB9e5Float:
        *out = {kPixelFormatRGB9E5Float, 0, 4};
        return true;
    case kTexFormatPVRTC2bppRGB:
        *out = {kPixelFormatPVRTC_RGB_2BPP, 0, 0, kPixelFormatPVRTC_RGB_2BPP_sRGB};
        return true;
    case kTexFormatPVRTC2bppRGBA:
        *out = {kPixelFormatPVRTC_RGBA_2BPP, 0, 0, kPixelFormatPVRTC_RGBA_2BPP_sRGB};
        return true;
    case kTexFormatPVRTC4bppRGB:
        *out = {kPixelFormatPVRTC_RGB_4BPP, 0, 0, kPixelFormatPVRTC_RGB_4BPP_sRGB};
        return true;
    case kTexFormatPVRTC4bppRGBA:
        *out = {kPixelFormatPVRTC_RGBA_4BPP, 0, 0, kPixelFormatPVRTC_RGBA_4BPP_sRGB};
        return true;
    case kTexFormatEACFormat41:
        *out = {kPixelFormatEAC_R11Unorm, 0, 0};
        return true;
    case kTexFormatEACFormat42:
        *out = {kPixelFormatEAC_R11Snorm, 0, 0};
        return true;
    case kTexFormatEACFormat43:
        *out = {kPixelFormatEAC_RG11Unorm, 0, 0};
        return true;
    case kTexFormatEACFormat44:
        *out = {kPixelFormatEAC_RG11Snorm, 0, 0};
        return true;
    case kTexFormatRG16:
        *out = {kPixelFormatRG8Unorm, 0, 2, kPixelFormatRG8Unorm_sRGB};
        return true;
    case kTexFormatRFloat:
        *out = {kPixelFormatR32Float, 0, 4};
        return true;
    case kTexFormatETC2RGB:
        *out = {kPixelFormatETC2_RGB8, 0, 0, kPixelFormatETC2_RGB8_sRGB};
        return true;
    case kTexFormatETC2RGBA8:
        *out = {kPixelFormatEAC_RGBA8, 0, 0, kPixelFormatEAC_RGBA8_sRGB};
        return true;
    case kTexFormatETC2RGBA1:
        *out = {kPixelFormatETC2_RGB8A1, 0, 0, kPixelFormatETC2_RGB8A1_sRGB};
        return true;
    case kTexFormatASTCRGB4x4:
    case kTexFormatASTCRGBA4x4:
        *out = {kPixelFormatASTC_4x4_LDR, 0, 0, kPixelFormatASTC_4x4_sRGB};
        return true;
    case kTexFormatASTCRGB5x5:
    case kTexFormatASTCRGBA5x5:
        *out = {kPixelFormatASTC_5x5_LDR, 0, 0, kPixelFormatASTC_5x5_sRGB};
        return true;
    case kTexFormatASTCRGB6x6:
    case kTexFormatASTCRGBA6x6:
        *out = {kPixelFormatASTC_6x6_LDR, 0, 0, kPixelFormatASTC_6x6_sRGB};
        return true;
    case kTexFormatASTCRGB8x8:
    case kTexFormatASTCRGBA8x8:
        *out = {kPixelFormatASTC_8x8_LDR, 0, 0, kPixelFormatASTC_8x8_sRGB};
        return true;
    case kTexFormatASTCRGB10x10:
    case kTexFormatASTCRGBA10x10:
        *out = {kPixelFormatASTC_10x10_LDR, 0, 0, kPixelFormatASTC_10x10_sRGB};
        return true;
    case kTexFormatASTCRGB12x12:
    case kTexFormatASTCRGBA12x12:
        *out = {kPixelFormatASTC_12x12_LDR, 0, 0, kPixelFormatASTC_12x12_sRGB};
        return true;
    default:
        return false;
    }
}

// The pixel format a texture is made in: the sRGB variant for sRGB data
// where the format has one.
uint32_t UploadPixelFormat(const UploadFormat& f, bool sRGB)
{
    return sRGB && f.srgbPixelFormat ? f.srgbPixelFormat : f.pixelFormat;
}

// Uploaded textures are sampled, rendered into and viewed in other formats
// (usage 21) where the descriptor has a usage; formats the device cannot
// render into leave the render-target bit out, which it would refuse.
uint32_t UploadUsage(uint32_t pixelFormat)
{
    if (!GetGfxCaps().metalHasTextureUsage)
        return mtl::kTextureUsageShaderRead;
    const mtl::FormatInfo* f = mtl::GetFormatInfo(pixelFormat);
    return mtl::kTextureUsageShaderRead | mtl::kTextureUsagePixelFormatView |
           (f && f->renderable ? mtl::kTextureUsageRenderTarget : 0u);
}

// The smallest level a format keeps (levels below s x s are not uploaded).
int SmallestTextureSize(int format)
{
    if (format == kTexFormatPVRTC2bppRGB || format == kTexFormatPVRTC2bppRGBA)
        return 16;
    if (format == kTexFormatPVRTC4bppRGB || format == kTexFormatPVRTC4bppRGBA || format == kTexFormatETC1Crunched ||
        format == kTexFormatETC2RGBA8Crunched)
        return 8;
    if ((format >= kTexFormatETC1RGB && format <= kTexFormatATCRGBA) ||
        (format >= kTexFormatEACFormat41 && format <= kTexFormatETC2RGBA8) ||
        (format >= kTexFormatDXT1 && format <= kTexFormatDXT5) || (format >= kTexFormatBC6H && format <= kTexFormatBC5))
        return 4;
    return 1;
}

// Levels made of a texture: the full chain at most, and none below the
// format's smallest size (cube maps in 4-bit PVRTC stop at 16 x 16).
uint32_t UploadLevelCount(int format, bool cube, int width, int height, int depth, int mipCount)
{
    uint32_t full = 1;
    for (int s = std::max({width, height, depth}); s > 1; s >>= 1)
        ++full;
    int smallest = SmallestTextureSize(format);
    if (cube && (format == kTexFormatPVRTC4bppRGB || format == kTexFormatPVRTC4bppRGBA))
        smallest = 16;
    int belowSmallest = 0; // the levels of a smallest x smallest chain after the first
    for (int s = smallest; s > 1; s >>= 1)
        ++belowSmallest;
    return std::min(full, uint32_t(std::max(1, mipCount - belowSmallest)));
}

// The level's bytes in the Metal format.
std::vector<uint8_t> ConvertLevel(const UploadFormat& f, const uint8_t* src, size_t pixels)
{
    if (f.convert == 0)
        return {};
    if (f.convert == 4)
    {
        // Alpha moves from the top nibble to the bottom one.
        std::vector<uint8_t> out(pixels * 2);
        for (size_t i = 0; i < pixels; ++i)
        {
            uint16_t v;
            std::memcpy(&v, src + i * 2, 2);
            v = uint16_t((v << 4) | (v >> 12));
            std::memcpy(&out[i * 2], &v, 2);
        }
        return out;
    }
    std::vector<uint8_t> out(pixels * 4);
    for (size_t i = 0; i < pixels; ++i)
    {
        uint8_t* d = &out[i * 4];
        if (f.convert == 1)
            d[0] = src[i * 3], d[1] = src[i * 3 + 1], d[2] = src[i * 3 + 2], d[3] = 255;
        else if (f.convert == 3)
            d[0] = src[i * 3 + 2], d[1] = src[i * 3 + 1], d[2] = src[i * 3], d[3] = 255;
        else
            d[0] = src[i * 4 + 1], d[1] = src[i * 4 + 2], d[2] = src[i * 4 + 3], d[3] = src[i * 4];
    }
    return out;
}

const char* kBuiltinSource = R"(
#pragma orvex_function vertex vprog
layout(location = 0) in highp vec4 in_pos;
out vec2 texcoord;
void vprog()
{
    gl_Position = vec4(in_pos.xy, 0.0, 1.0);
    texcoord = in_pos.zw;
}
#pragma orvex_function fragment fshader
#pragma orvex_texture tex 0
uniform sampler2D tex;
in vec2 texcoord;
layout(location = 0) out vec4 frag_data;
void fshader() { frag_data = texture(tex, texcoord); }
)";

// The blit's quad: four float4 (clip x, clip y, u, v) and six indices. The
// final blit reads the source bottom row first, as the drawable presents
// (rows here are kept as on OpenGL ES); a copy keeps the rows where they are.
const float kFinalBlitVertices[16] = {-1, 1, 0, 1, -1, -1, 0, 0, 1, -1, 1, 0, 1, 1, 1, 1};
const float kCopyBlitVertices[16] = {-1, 1, 0, 0, -1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0};
const uint16_t kBlitIndices[6] = {0, 1, 2, 2, 3, 0};

std::atomic<int32_t> s_DynamicVBOLockCount{0};
Semaphore s_DynamicVBOLockSemaphore;
} // namespace

void MetalDynamicVBOLock::Enter()
{
    if (s_DynamicVBOLockCount.fetch_add(1, std::memory_order_acquire) > 0)
        s_DynamicVBOLockSemaphore.WaitForSignal();
}

void MetalDynamicVBOLock::Leave()
{
    if (s_DynamicVBOLockCount.fetch_sub(1, std::memory_order_release) > 1)
        s_DynamicVBOLockSemaphore.Signal();
}

namespace
{
class DynamicVBOMetal final : public DynamicVBO
{
public:
    explicit DynamicVBOMetal(GfxDeviceMetal& device) : m_Device(device) {}
    using DynamicVBO::DrawChunk;
    using DynamicVBO::GetChunk;
    using DynamicVBO::ReleaseChunk;
    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int32_t topology, void** vertices,
                  uint16_t** indices) override
    {
        const uint64_t vertexBytes = uint64_t(stride) * vertexCount;
        if (stride == 0 || vertexCount == 0 || vertexBytes > (32u << 20) || indexCount > (4u << 20))
            return false;
        m_Stride = stride;
        m_Topology = topology;
        m_CapacityVertices = vertexCount;
        m_CapacityIndices = indexCount;
        m_Vertices.resize(size_t(vertexBytes));
        m_Indices.resize(indexCount);
        *vertices = m_Vertices.data();
        if (indices)
            *indices = indexCount ? m_Indices.data() : nullptr;
        m_Open = true;
        m_Ready = false;
        return true;
    }
    void ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices) override
    {
        if (!m_Open)
            return;
        m_Open = false;
        m_VertexCount = std::min(actualVertices, m_CapacityVertices);
        m_IndexCount = std::min(actualIndices, m_CapacityIndices);
        if (m_VertexCount == 0)
            return;
        // Into the frame's scratch memory, which the GPU reads at commit.
        const size_t vbytes = size_t(m_VertexCount) * m_Stride;
        m_VertexBuffer = m_Device.Scratch(vbytes, &m_VertexOffset);
        if (!m_VertexBuffer)
            return;
        std::memcpy(static_cast<uint8_t*>(m_VertexBuffer->contents()) + m_VertexOffset, m_Vertices.data(), vbytes);
        if (m_IndexCount)
        {
            m_IndexBuffer = m_Device.Scratch(size_t(m_IndexCount) * 2, &m_IndexOffset);
            if (!m_IndexBuffer)
                return;
            std::memcpy(static_cast<uint8_t*>(m_IndexBuffer->contents()) + m_IndexOffset, m_Indices.data(),
                        size_t(m_IndexCount) * 2);
        }
        GfxDeviceFrameStats& s = m_Device.GetFrameStatsForUpdate();
        s.dynamicVertexBytes += vbytes;
        ++s.dynamicVertexChunks;
        if (m_IndexCount)
        {
            s.dynamicIndexBytes += uint64_t(m_IndexCount) * 2;
            ++s.dynamicIndexChunks;
        }
        m_Ready = true;
    }
    void DrawChunk(const VertexChannelsLayout& layout, uint32_t instanceCount) override
    {
        if (!m_Ready)
            return;
        m_Device.DrawFromBuffer(m_VertexBuffer, m_VertexOffset, m_Stride, layout, m_Topology, m_VertexCount,
                                m_IndexCount ? m_IndexBuffer : nullptr, m_IndexOffset, m_IndexCount,
                                instanceCount ? instanceCount : 1);
    }
    void NewFrame(uint32_t frame) override
    {
        MetalDynamicVBOLock::Scope lock(m_Device.NeedsJobWaitAtFrameEnd());
        // The records of the frame now starting are those of two frames
        // ago: their wrappers go (the ring keeps the memory by its own rule).
        for (const DynamicVBOChunkHandle h : {DynamicVBOChunkHandle{nullptr, nullptr, 0, frame + 1},
                                              DynamicVBOChunkHandle{nullptr, nullptr, 0, 1u << 31}})
        {
            for (DynamicVBOChunkInfo& info : RecordsOf(h))
                ReleaseWrappers(info);
            RecordsOf(h).clear();
        }
        DynamicVBO::NewFrame(frame);
        m_Ready = false;
    }
    ~DynamicVBOMetal() override
    {
        for (uint32_t tag : {0u, 1u, 1u << 31})
            for (DynamicVBOChunkInfo& info : RecordsOf(DynamicVBOChunkHandle{nullptr, nullptr, 0, tag}))
                ReleaseWrappers(info);
    }

protected:
    // Chunks named by handles are carved from the device's scratch ring and
    // drawn from where they landed in it: nothing is copied at release.
    void* AllocateVertexSpace(uint32_t bytes, DynamicVBOChunkHandle& handle) override
    {
        DynamicVBOChunkInfo* info = GetChunkInfo(handle, true);
        void* at = Carve(bytes, kGfxBufferTargetVertex, info->stride, info->vertexBuffer, info->vertexByteOffset);
        if (at)
        {
            GfxDeviceFrameStats& s = m_Device.GetFrameStatsForUpdate();
            s.dynamicVertexBytes += bytes;
            ++s.dynamicVertexChunks;
        }
        return at;
    }
    // Aligned to the vertex stride as well.
    void* AllocateIndexSpace(uint32_t bytes, DynamicVBOChunkHandle& handle) override
    {
        DynamicVBOChunkInfo* info = GetChunkInfo(handle, true);
        void* at = Carve(bytes, kGfxBufferTargetIndex, info->stride, info->indexBuffer, info->indexByteOffset);
        if (at)
        {
            GfxDeviceFrameStats& s = m_Device.GetFrameStatsForUpdate();
            s.dynamicIndexBytes += bytes;
            ++s.dynamicIndexChunks;
        }
        return at;
    }
    DynamicVBOChunkInfo* GetChunkInfo(const DynamicVBOChunkHandle& handle, bool create) override
    {
        MetalDynamicVBOLock::Scope lock(m_Device.NeedsJobWaitAtFrameEnd());
        return DynamicVBO::GetChunkInfo(handle, create);
    }
    // The space was counted as it was allocated: nothing is left to do.
    void ReleaseChunkImpl(DynamicVBOChunkHandle&, uint32_t, uint32_t) override {}
    // Vertex data starts at a multiple of the stride in the ring buffer, so
    // the whole buffer is bound at 0 and each range reaches its data through
    // its base vertex (indexed) or first vertex; one draw takes every range.
    void DrawChunkImpl(const DynamicVBOChunkHandle& handle, uint32_t channelsNeeded, uint32_t channelsProvided,
                       VertexDeclaration* declaration, const DrawBuffersRange* records, int count,
                       uint32_t stride) override
    {
        const DynamicVBOChunkInfo* info = GetChunkInfo(handle, false);
        if (!info || !info->vertexBuffer || stride == 0 || !records || count <= 0)
            return;
        std::vector<DrawBuffersRange> ranges(records, records + count);
        uint64_t largest = 0;
        for (DrawBuffersRange& r : ranges)
        {
            if (info->indexBuffer)
            {
                r.firstIndexByte += info->indexByteOffset;
                r.baseVertex = int32_t((stride - 1u + info->vertexByteOffset + uint32_t(r.baseVertex)) / stride);
            }
            else
                r.firstVertex = (stride - 1u + info->vertexByteOffset + r.firstVertex) / stride;
            largest = std::max(largest, uint64_t(uint32_t(r.baseVertex)) + r.firstVertex + r.vertexCount);
        }
        VertexStreamSource streams[3] = {{info->vertexBuffer, stride, 0}};
        int streamCount = 1;
        // Channels the shader reads and the chunk lacks come from the
        // device's default streams (one for the normal and tangent, one for
        // the others), sized for the largest vertex reached.
        const uint32_t missing = channelsNeeded & ~channelsProvided & GfxDevice::kDefaultStreamChannels;
        bool added[2] = {};
        for (int channel = 0; channel < kShaderChannelCount && largest <= 0xFFFFFFFFu; ++channel)
        {
            if (!(missing & (1u << channel)))
                continue;
            const int kind = channel == kShaderChannelNormal || channel == kShaderChannelTangent ? 1 : 0;
            if (added[kind])
                continue;
            added[kind] = true;
            streams[streamCount++] = VertexStreamSource{m_Device.GetDefaultVertexStream(kind, uint32_t(largest)),
                                                        GfxDevice::DefaultVertexStreamStride(kind), 0};
        }
        m_Device.DrawBuffers(info->indexBuffer, streams, streamCount, ranges.data(), count, declaration);
    }

private:
    void* Carve(uint32_t bytes, uint32_t target, uint32_t alignment, GfxBuffer*& wrapper, uint32_t& offset)
    {
        size_t at = 0;
        std::shared_ptr<mtl::Buffer> ring = m_Device.Scratch(bytes, &at, alignment ? alignment : 1);
        if (!ring || at > 0xFFFFFFFFu)
            return nullptr;
        GfxBufferDesc desc;
        desc.size = bytes;
        desc.target = target;
        desc.mode = kGfxBufferModeDynamic;
        if (wrapper)
            DeleteWithLabel(static_cast<BufferMetal*>(wrapper), kMemGfxDevice);
        wrapper = NewWithLabel(BufferMetal, kMemGfxDevice, desc, ring);
        offset = uint32_t(at);
        // Ring memory, yet a vertex (index) buffer upload of these bytes.
        m_Device.CountBufferUpload(*wrapper, bytes);
        return static_cast<uint8_t*>(ring->contents()) + at;
    }
    static void ReleaseWrappers(DynamicVBOChunkInfo& info)
    {
        for (GfxBuffer** b : {&info.vertexBuffer, &info.indexBuffer})
        {
            if (*b)
                DeleteWithLabel(static_cast<BufferMetal*>(*b), kMemGfxDevice);
            *b = nullptr;
        }
    }
    void CompletePendingGeometryJob() override { m_Device.FinishDynamicVBOGeometryJob(); }

    GfxDeviceMetal& m_Device;
    std::vector<uint8_t> m_Vertices;
    std::vector<uint16_t> m_Indices;
    std::shared_ptr<mtl::Buffer> m_VertexBuffer, m_IndexBuffer;
    size_t m_VertexOffset = 0, m_IndexOffset = 0;
    uint32_t m_Stride = 0, m_CapacityVertices = 0, m_CapacityIndices = 0, m_VertexCount = 0, m_IndexCount = 0;
    int32_t m_Topology = 0;
    bool m_Open = false, m_Ready = false;
};
} // namespace

// ---------------------------------------------------------------- creation, caps, frame

void FillMetalCaps(GraphicsCaps& caps, const mtl::Device& d)
{
    ConsolePrintf("Initializing Metal device caps: %s\n", d.name().c_str());
    const GfxDeviceShellHooks& hooks = GetGfxDeviceShellHooks();
    const int32_t v = hooks.systemVersionNumber ? hooks.systemVersionNumber() : 0;
    const bool f2 = d.supportsFeatureSet(mtl::kFeatureSet_iOS_GPUFamily2_v1);
    const bool f3 = d.supportsFeatureSet(mtl::kFeatureSet_iOS_GPUFamily3_v1);
    const bool f3v2 = d.supportsFeatureSet(mtl::kFeatureSet_iOS_GPUFamily3_v2);

    caps.rendererString = d.name().c_str();
    caps.vendorString = "Apple";
    caps.driverLibraryString = "Metal";
    caps.fixedVersionString = caps.driverLibraryString;
    caps.driverVersionString = caps.fixedVersionString;
    caps.shaderCaps = 0xCFF7;
    caps.activeTier = 1;
    caps.defaultStreamChannels = 134;
    caps.physicalMemoryValue = float(hooks.physicalMemoryRoundedMB ? hooks.physicalMemoryRoundedMB() : 0);
    caps.usesReverseZ = true;
    caps.reservedValue = 0;
    caps.reservedLimit = 1;
    caps.usesOpenGLDepthRange = false;
    caps.maxAnisotropy = 16;
    caps.maxTextureUnits = 31;
    caps.maxTextureSize = caps.maxCubeMapSize = caps.maxRenderTextureSize = 4096;
    caps.max3DTextureSize = 2048;
    caps.maxMRTs = 4;
    caps.maxRandomWriteTargets = 8;
    caps.hasAnisoFilter = caps.hasMipMaxLevel = caps.hasMultisampleBlit = caps.hasSeparateMRTBlend = true;
    caps.hasTimerQuery = false;
    caps.hasMemorylessSurfaces = v > 99999;
    caps.metalOSFlag = v >= 100000 && f3v2;

    // Texture formats the table allows and this device can upload (the
    // table's PVRTC and other formats without an upload path stay false).
    std::memset(caps.textureFormatCaps, 0, sizeof(caps.textureFormatCaps));
    auto allowedTexture = [&](int f)
    {
        if (f >= 48 && f <= 59)
            return f2;
        return (f >= 1 && f <= 9) || (f >= 13 && f <= 22) || (f >= 30 && f <= 33) || (f >= 41 && f <= 47) || f == 62 ||
               f == 63;
    };
    UploadFormat upload;
    for (int f = 0; f < kTexFormatCount; ++f)
        if (allowedTexture(f) && GetUploadFormat(f, &upload) && mtl::GetFormatInfo(upload.pixelFormat))
            caps.textureFormatCaps[f] = kFormatUsageSample;
    for (int f : {kTexFormatRGB24, kTexFormatRGBA32, kTexFormatRGBAHalf, kTexFormatRGBAFloat, kTexFormatRFloat})
        caps.textureFormatCaps[f] |= kFormatUsageRender;
    // Render-texture formats the table allows and this device stores as they
    // are: 0-6, 8, 10-19, 22-25 always, 26 and 27 with family 3 v2.
    std::memset(caps.renderTextureFormatCaps, 0, sizeof(caps.renderTextureFormatCaps));
    for (int f : {0, 1, 2, 3, 4, 5, 6, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 22, 23, 24, 25})
        caps.renderTextureFormatCaps[f] = kFormatUsageRender;
    for (int f : {26, 27})
        caps.renderTextureFormatCaps[f] = f3v2 ? kFormatUsageRender : 0;
    std::memset(caps.formatUsage, 0, sizeof(caps.formatUsage));
    for (int format = 1; format < kTexFormatCount; ++format)
        if (caps.textureFormatCaps[format])
            caps.formatUsage[GetGraphicsFormat(format, false)] |= caps.textureFormatCaps[format];

    // Sample counts: bit n for count n the device supports (every count when
    // it cannot be asked).
    uint64_t mask = 0;
    const bool asks = d.respondsToSupportsTextureSampleCount();
    for (uint32_t n = 1; n <= 32; ++n)
        if (!asks || d.supportsTextureSampleCount(n))
            mask |= uint64_t(1) << n;
    for (uint64_t& m : caps.colorSampleCountMasks)
        m = mask;
    for (uint64_t& m : caps.colorSampleCountMasksSRGB)
        m = mask;
    for (uint64_t& m : caps.depthSampleCountMasks)
        m = mask;
    for (uint64_t& m : caps.extraSampleCountMasks)
        m = mask;

    caps.hasMirrorOnceWrap = false;
    caps.has3DTextures = true;
    caps.npotTextureSupport = 2;
    caps.hasSRGBTextures = true;
    caps.supportsWideColorGamut = f3v2;
    caps.hasVolumeTextureSampling = caps.hasDepthTextures = caps.hasDepthStencilTextures = true;
    caps.isDesktopFeatureLevel = false;
    // Half, 8-bit and 16-bit formats (1-10) need at least two components.
    for (int i = 0; i < 13; ++i)
        caps.vertexFormatDimensionMasks[i] = (i >= 1 && i <= 10) ? 14 : 15;
    caps.singlePassStereoSupport = 0;
    caps.copyImageSupport = 31;
    caps.isOpenGLES2 = false;
    caps.hasNativeRenderPasses = true;

    caps.metalGpuFamily3v2 = f3v2;
    caps.metalBelowGpuFamily3 = !f3v2 && !f3;
    caps.metalHasDepthResolve = f3;
    caps.metalHasIndirectArguments = f3;
    caps.metalOSBefore81 = v < 80100;
    caps.metalHasTextureViewLevelsSlices =
        mtl::Texture::DeclaresMethod("newTextureViewWithPixelFormat:textureType:levels:slices:");
    caps.metalHasTextureUsage = mtl::TextureDescriptor::HasProperty("usage");

    // What the rest of the engine reads of this device besides the table.
    caps.has2DArrayTextures = true;
    caps.maxTextureArraySlices = 2048;
    caps.hasShadowSamplers = true;
    caps.hasStoreActions = true;
    caps.hasRenderLoopFeatures = true;
    caps.hasInstancing = true;
    // Indirect draws read their counts on the GPU from family 3 on and from
    // the buffer's contents when encoded below it.
    caps.hasDrawIndirect = true;
    caps.hasRenderToCubemap = true;
    caps.hasMipMappedRenderTextures = true;
    caps.hasNativeDepthTexture = true;
    caps.hasNativeShadowMap = true;
    caps.hasHalfFloatLinearFiltering = true;
    caps.hasFloatLinearFiltering = false;
    caps.hasRandomWrite = f3;
}

GfxDevice* CreateMetalGfxDevice()
{
    GfxDeviceMetal* device = NewWithLabel(GfxDeviceMetal, kMemGfxDevice);
    if (!device->Init())
    {
        DeleteWithLabel(device, kMemGfxDevice);
        return nullptr;
    }
    return device;
}

const char* GfxDeviceMetal::BuiltinProgramSource()
{
    return kBuiltinSource;
}

GfxDeviceMetal::GfxDeviceMetal() : GfxThreadableDevice(kMemGfxDevice)
{
    std::memset(m_StereoBlocks, 0, sizeof m_StereoBlocks);
    std::memset(&m_SavedStereoBlock, 0, sizeof m_SavedStereoBlock);
    const float combined[4] = {1, 1, 0, 0}, left[4] = {0.5f, 1, 0, 0}, right[4] = {0.5f, 1, 0.5f, 0};
    std::memcpy(m_StereoBlocks[0].eyeScaleOffset[0], combined, 16);
    std::memcpy(m_StereoBlocks[0].eyeScaleOffset[1], combined, 16);
    std::memcpy(m_StereoBlocks[1].eyeScaleOffset[0], left, 16);
    std::memcpy(m_StereoBlocks[1].eyeScaleOffset[1], right, 16);
}

GfxDeviceMetal::~GfxDeviceMetal()
{
    for (GpuProgramMetal*& p : m_ClearPrograms)
    {
        DestroyGpuProgram(p);
        p = nullptr;
    }
    EndComputeEncoder();
    if (m_Encoder)
        m_Encoder->endEncoding();
    if (m_CommandBuffer)
        m_CommandBuffer->commit();
    for (auto& [id, buffer] : m_ComputeBuffers)
        DeleteWithLabel(buffer, kMemGfxDevice);
    m_ComputeBuffers.clear();
    m_ScratchRing.reset();
    if (m_ScratchHost)
        m_ScratchHost->PurgeDeferredChunks(true);
}

bool GfxDeviceMetal::Init()
{
    // The descriptor classes come from the framework by name.
    BindMetalFrameworkClasses();
    const GfxDeviceShellHooks& shell = GetGfxDeviceShellHooks();
    if (shell.initRenderingMetal)
        shell.initRenderingMetal();
    if (shell.metalDevice)
    {
        // The shell's device is the process's one: every object is made from it.
        void* d = shell.metalDevice();
        m_Device = d ? static_cast<mtl::Device*>(d)->shared_from_this() : nullptr;
    }
    else
        m_Device = mtl::CreateSystemDefaultDevice();
    if (!m_Device)
        return false;
    m_Renderer = 16;
    m_ScratchHost = std::make_shared<MetalScratchHost>(m_Device);
    m_ScratchRing = std::make_unique<MetalScratchBuffer>(*m_ScratchHost, 0, 0x400000u, 16, 4u);
    m_ConstantStream.SetRing(m_ScratchRing.get());
    m_OwnQueue = m_Device->newCommandQueue();
    // From a clean record: an OpenGL ES device made before this one leaves
    // its own block and fields behind otherwise.
    ResetGfxCaps();
    FillMetalCaps(GetGfxCaps(), *m_Device);
    // Every descriptor below comes from the framework's classes.
    if (HasMetalClass(kMetalSamplerDescriptor))
        m_DefaultSampler = m_Device->newSamplerState(mtl::SamplerDescriptor{});
    if (HasMetalClass(kMetalTextureDescriptor))
        m_WhiteTexture =
            m_Device->newTexture(mtl::TextureDescriptor::Texture2D(mtl::kPixelFormatRGBA8Unorm, 1, 1, false));
    const uint8_t white[4] = {255, 255, 255, 255};
    if (m_WhiteTexture)
        m_WhiteTexture->replaceRegion(mtl::Region::Make2D(0, 0, 1, 1), 0, white, 4);
    // What a program reads from a channel the mesh lacks: white, so an
    // uncoloured mesh drawn by a colour-reading shader shows its texture.
    const float defaults[4] = {1, 1, 1, 1};
    m_DefaultAttributes = m_Device->newBuffer(defaults, sizeof defaults, 0);
    m_BuiltinLibrary = CompileMetalLibrary(*m_Device, kBuiltinSource, true, kMetalNoRemapKey);
    m_BlitVertexBuffers[0] = m_Device->newBuffer(kFinalBlitVertices, sizeof kFinalBlitVertices, 0);
    m_BlitVertexBuffers[1] = m_Device->newBuffer(kCopyBlitVertices, sizeof kCopyBlitVertices, 0);
    m_BlitIndexBuffer = m_Device->newBuffer(kBlitIndices, sizeof kBlitIndices, 0);

    m_BackBufferColor = AllocRenderSurface(true);
    m_BackBufferColor->backBuffer = true;
    m_BackBufferDepth = AllocRenderSurface(false);
    m_BackBufferDepth->backBuffer = true;
    return true;
}

uint64_t GfxDeviceMetal::CompletedFrames()
{
    std::lock_guard<std::mutex> lock(m_FrameMutex);
    return m_FramesCompleted;
}

void GfxDeviceMetal::BeginFrame()
{
    GfxDevice::BeginFrame();
    // The first frame (and one after the shell's surfaces were dropped)
    // starts here; every later one was started by the present before it.
    if (!m_FrameTargetOpen)
    {
        // The shell points its surfaces at the frame's textures, in order
        // with this device's work (which may run on the graphics thread).
        if (GetGfxDeviceShellHooks().frameStartMetal)
            GetGfxDeviceShellHooks().frameStartMetal();
        BeginFrameTarget(GetBackBufferColorSurface(), GetBackBufferDepthSurface());
    }
}

void GfxDeviceMetal::EndFrame()
{
    EndPass();
    GfxDevice::EndFrame();
}

mtl::CommandBuffer* GfxDeviceMetal::EnsureCommandBuffer()
{
    std::shared_ptr<mtl::CommandQueue> queue = m_OwnQueue;
    if (void* (*shellQueue)() = GetGfxDeviceShellHooks().mainSurfaceCommandQueueMetal)
    {
        void* q = shellQueue();
        queue = q ? static_cast<mtl::CommandQueue*>(q)->shared_from_this() : nullptr;
    }
    // Work recorded for another queue goes to the GPU before any for this one.
    if (queue && m_CurrentQueue && m_CommandBuffer && queue != m_CurrentQueue)
    {
        InvalidateState();
        EndEncoder();
        Commit(0);
    }
    if (queue)
        m_CurrentQueue = queue;
    if (!m_CommandBuffer && queue)
    {
        m_CommandBuffer = queue->commandBuffer();
        m_CommandBuffer->enqueue();
    }
    return m_CommandBuffer.get();
}

void GfxDeviceMetal::Commit(int waitMode)
{
    if (!m_CommandBuffer)
        return;
    EndComputeEncoder();
    std::shared_ptr<mtl::CommandBuffer> buffer = std::move(m_CommandBuffer);
    buffer->commit();
    m_ConstantStream.DropAllocation();
    // The stand-in schedules a buffer as it commits it: scheduled is reached by then.
    if (waitMode == 2)
        buffer->waitUntilCompleted();
    m_PassDirty = true;
}

void GfxDeviceMetal::CommitFrame()
{
    uint64_t frame;
    {
        // A frame slot: the frame kMaxFramesInFlight before this one completed.
        std::unique_lock<std::mutex> lock(m_FrameMutex);
        frame = ++m_FramesCommitted;
        m_FrameDone.wait(lock, [&] { return frame <= m_FramesCompleted + kMaxFramesInFlight; });
    }
    auto release = [this]
    {
        {
            std::lock_guard<std::mutex> lock(m_FrameMutex);
            ++m_FramesCompleted;
        }
        m_FrameDone.notify_all();
    };
    if (!m_CommandBuffer)
    {
        // Nothing of this frame is on the GPU (a flush committed it): the slot is free at once.
        release();
        return;
    }
    const int32_t frameNumber = m_ScratchHost->FrameNumber();
    m_CommandBuffer->addCompletedHandler(
        [host = m_ScratchHost, frameNumber, release](mtl::CommandBuffer&)
        {
            host->FrameCompleted(frameNumber);
            release();
        });
    Commit(0);
}

void GfxDeviceMetal::BeginFrameTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    m_ScratchHost->AdvanceFrame();
    EnsureCommandBuffer();
    // Surfaces other than the device's own records become the back buffer.
    if ((color && color != m_BackBufferColor) || (depth && depth != m_BackBufferDepth))
    {
        SetBackBufferColorDepthSurface(color != m_BackBufferColor ? GetRealRenderSurface(color) : nullptr,
                                       depth != m_BackBufferDepth ? GetRealRenderSurface(depth) : nullptr);
        EndEncoder();
    }
    // The frame's first pass over the back buffer clears it.
    const bool family3 = m_Device->supportsFeatureSet(mtl::kFeatureSet_iOS_GPUFamily3_v1);
    for (RenderSurfaceBase* record : {m_BackBufferColor, m_BackBufferDepth})
    {
        if (!record)
            continue;
        // The hint is read from the surface a pass renders into, the shell's.
        record->loadAction = Real(record)->loadAction = 1;
        if (family3)
            record->flags = 0;
    }
    RenderTargetSetup setup;
    setup.color[0] = m_BackBufferColor;
    setup.depth = m_BackBufferDepth;
    setup.mipLevel = 0;
    setup.cubemapFace = -1;
    SetRenderTargets(setup);
    ResetFrameResources();
    m_FramebufferOnlyAcquired = false;
    m_FrameTargetOpen = true;
}

void GfxDeviceMetal::ResetFrameResources()
{
    m_ScratchRing->OnNewFrame();
    m_ScratchHost->PurgeDeferredChunks(false);
    // The frame's constants start in a fresh allocation; programs still
    // bound lay their block out in it again, with the values they had.
    KeepConstantBlock();
    m_ConstantStream.StartFrame();
    LayOutConstantBlock();
}

void GfxDeviceMetal::PresentFrameImpl()
{
    // The open pass ends and the back buffer is the target again; the
    // shell then blits into the frame's drawable and presents it on the
    // frame's command buffer, which commits after the shell's frame ended.
    EndCurrentRenderPass();
    GfxDevice::PresentFrameImpl();
    const GfxDeviceShellHooks& hooks = GetGfxDeviceShellHooks();
    if (hooks.frameEndMetal)
        hooks.frameEndMetal();
    CommitFrame();
    m_FrameTargetOpen = false;
    if (hooks.frameStartMetal)
        hooks.frameStartMetal();
    BeginFrameTarget(GetBackBufferColorSurface(), GetBackBufferDepthSurface());
}

void GfxDeviceMetal::StampCompletion(mtl::CommandBuffer& buffer)
{
    // Memory of this frame is reused only after a later frame's command
    // buffer completed; this one tells the rings how far the GPU got.
    const int32_t frameNumber = m_ScratchHost->FrameNumber();
    buffer.addCompletedHandler([host = m_ScratchHost, frameNumber](mtl::CommandBuffer&)
                               { host->FrameCompleted(frameNumber); });
}

void GfxDeviceMetal::FlushCommands()
{
    // Only the frame's own command buffer (CommitFrame) tells the rings how
    // far the GPU got: work committed early is not the whole frame.
    EndPass();
    if (!m_CommandBuffer)
        return;
    Commit(0);
}

void GfxDeviceMetal::SubmitAndWait()
{
    EndPass();
    if (!m_CommandBuffer)
        return;
    Commit(2);
}

void GfxDeviceMetal::FinishCommands()
{
    // As a flush (no wait for the GPU), then a fresh, empty command buffer
    // is current; a present commits it.
    FlushCommands();
    EnsureCommandBuffer();
}

std::shared_ptr<mtl::Buffer> GfxDeviceMetal::Scratch(size_t size, size_t* offset, uint32_t alignment)
{
    MetalBufferSlice slice;
    if (size > UINT32_MAX || !m_ScratchRing->Allocate(uint32_t(size), &slice, alignment))
        return nullptr;
    *offset = slice.offset;
    return slice.buffer;
}

// ---------------------------------------------------------------- render state and passes

void GfxDeviceMetal::SetBlendState(const DeviceBlendState* state)
{
    if (state)
        m_CurrentBlend = state;
}

void GfxDeviceMetal::SetDepthState(const DeviceDepthState* state)
{
    if (state && state != m_CurrentDepth)
    {
        m_CurrentDepth = state;
        m_DepthStencilDirty = true;
    }
}

void GfxDeviceMetal::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    const DeviceStencilState* next = state ? state : m_CurrentStencil;
    if (next == m_CurrentStencil && stencilRef == m_StencilRef)
        return;
    m_CurrentStencil = next;
    m_StencilRef = stencilRef;
    m_DepthStencilDirty = true;
}

void GfxDeviceMetal::SetRasterState(const DeviceRasterState* state)
{
    if (state && state != m_CurrentRaster)
    {
        m_CurrentRaster = state;
        m_RasterDirty = true;
    }
}

void GfxDeviceMetal::SetInvertCulling(bool invert)
{
    if (invert == m_InvertCulling)
        return;
    GfxDevice::SetInvertCulling(invert);
    m_StateDirty = true;
    m_RasterDirty = true;
}

void GfxDeviceMetal::SetForcedCullMode(int mode)
{
    if (mode == m_ForcedCullMode)
        return;
    GfxDevice::SetForcedCullMode(mode);
    m_StateDirty = true;
    m_RasterDirty = true;
}

void GfxDeviceMetal::SetMirroredFrontFace(bool mirrored)
{
    if (mirrored == m_MirroredFrontFace)
        return;
    GfxDevice::SetMirroredFrontFace(mirrored);
    m_RasterDirty = true;
}

void GfxDeviceMetal::SetWireframe(bool on)
{
    if (on == GetWireframe())
        return;
    GfxDevice::SetWireframe(on);
    m_RasterDirty = true;
}

void GfxDeviceMetal::SetInvertProjectionMatrix(bool invert)
{
    if (invert == m_InvertProjection)
        return;
    GfxDevice::SetInvertProjectionMatrix(invert);
    // The winding and the depth-stencil faces follow the flip.
    m_RasterDirty = true;
    m_DepthStencilDirty = true;
}

void GfxDeviceMetal::InvalidateState()
{
    GfxDevice::InvalidateState();
    m_LastPipeline = nullptr;
    m_LastComputePipeline = nullptr;
    m_StencilRef = -1;
    m_RasterDirty = true;
    m_DepthStencilDirty = true;
}

void GfxDeviceMetal::SetViewport(const RectInt& rect)
{
    // Side-by-side eyes draw in their own viewports: the rectangle is kept
    // (GetViewport answers it) and applied when the mode is left.
    m_Viewport = rect;
    if (m_SinglePassStereo != 1)
        m_AppliedViewport = rect;
}

void GfxDeviceMetal::SetScissorRect(const RectInt& rect)
{
    m_Scissor = rect;
    m_ScissorEnabled = true;
}

void GfxDeviceMetal::DisableScissor()
{
    m_ScissorEnabled = false;
}

RenderSurfaceBase* GfxDeviceMetal::Real(RenderSurfaceBase* s) const
{
    // The device's back-buffer records stand for the shell's surfaces.
    if (s && s->backBuffer && GetGfxDeviceShellHooks().getBackBufferMetal)
    {
        RenderSurfaceBase *color = nullptr, *depth = nullptr;
        if (GetGfxDeviceShellHooks().getBackBufferMetal(&color, &depth))
            return s->colorSurface ? color : depth;
    }
    return s;
}

std::shared_ptr<mtl::Texture> GfxDeviceMetal::TextureOf(RenderSurfaceBase* s, bool resolve) const
{
    s = Real(s);
    if (!s)
        return nullptr;
    void* raw = resolve ? s->metalResolveTexture : s->metalTexture;
    const auto& owned = resolve ? m_SurfaceResolveTextures : m_SurfaceTextures;
    auto it = owned.find(s);
    if (it != owned.end() && (resolve ? raw == it->second.get() : raw == nullptr || raw == it->second.get()))
        return it->second;
    if (!raw)
        return nullptr;
    // A shell-owned texture: wrapped without taking ownership.
    return std::shared_ptr<mtl::Texture>(std::shared_ptr<mtl::Texture>(), static_cast<mtl::Texture*>(raw));
}

bool GfxDeviceMetal::RendersSingleSample(const RenderSurfaceBase* s) const
{
    return s && (s->surfaceFlags & 4) && !m_Device->supportsFeatureSet(mtl::kFeatureSet_iOS_GPUFamily3_v2);
}

std::shared_ptr<mtl::Texture> GfxDeviceMetal::RenderTextureOf(RenderSurfaceBase* s) const
{
    s = Real(s);
    if (RendersSingleSample(s))
        if (auto single = TextureOf(s, true))
            return single;
    return TextureOf(s);
}

// A texture record that uses a texture owned elsewhere (a surface's, a
// native one): it is not freed with the record, and gets the default
// sampler when it has none.
void GfxDeviceMetal::Lend(TextureMetal& record, std::shared_ptr<mtl::Texture> texture)
{
    record.texture = std::move(texture);
    record.owned = false;
    if (!record.sampler)
        record.sampler = Sampler(TextureSamplerDesc{});
}

bool GfxDeviceMetal::CreateSingleSampleDepth(RenderSurfaceBase* s)
{
    auto main = TextureOf(s);
    if (!main || !HasMetalClass(kMetalTextureDescriptor))
        return false;
    // The surface's own depth format, single-sampled, in 2D; what was
    // memoryless is kept in private storage.
    mtl::TextureDescriptor d =
        mtl::TextureDescriptor::Texture2D(main->pixelFormat(), main->width(), main->height(), false);
    d.usage = mtl::kTextureUsageRenderTarget | mtl::kTextureUsageShaderRead;
    if (main->storageMode() == mtl::kStorageModeMemoryless)
        d.storageMode = mtl::kStorageModePrivate;
    auto single = m_Device->newTexture(d);
    if (!single)
        return false;
    m_SurfaceResolveTextures[s] = single;
    s->metalResolveTexture = single.get();
    if (s->metalStencilTexture)
    {
        d.pixelFormat = mtl::kPixelFormatStencil8;
        auto stencil = m_Device->newTexture(d);
        if (!stencil)
            return false;
        m_SurfaceStencilResolveTextures[s] = stencil;
        s->metalResolveStencilTexture = stencil.get();
    }
    return true;
}

void GfxDeviceMetal::SetSurfaceFlags(RenderSurfaceBase* surface, uint32_t flags)
{
    if (surface)
        surface->surfaceFlags = int32_t(flags);
}

void GfxDeviceMetal::AliasRenderSurface(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (!destination || !source || destination == source)
        return;
    // The same texture at the same size stays the surface it was: its own
    // flags (and depth format) survive taking the source's textures.
    const bool same = destination->textureID == source->textureID && destination->width == source->width &&
                      destination->height == source->height;
    const int32_t flags = destination->surfaceFlags, format = destination->format;
    GfxDevice::AliasRenderSurface(destination, source);
    if (same)
    {
        destination->surfaceFlags = flags;
        if (!destination->colorSurface)
            destination->format = format;
    }
}

void GfxDeviceMetal::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    // Below GPU family 3 a multisampled surface the new targets leave stops
    // rendering single-sample.
    if (!m_Device->supportsFeatureSet(mtl::kFeatureSet_iOS_GPUFamily3_v1) &&
        !m_Device->supportsFeatureSet(mtl::kFeatureSet_iOS_GPUFamily3_v2))
    {
        for (int i = 0; i < std::min(m_Targets.colorCount, 8); ++i)
            if (RenderSurfaceBase* c = m_Targets.color[i];
                c && c->samples > 1 && (i >= setup.colorCount || setup.color[i] != c))
                c->surfaceFlags = 0;
        if (RenderSurfaceBase* d = m_Targets.depth; d && d->samples > 1 && setup.depth != d)
            d->surfaceFlags = 0;
    }
    const bool same = std::equal(std::begin(setup.color), std::end(setup.color), std::begin(m_Targets.color)) &&
                      setup.depth == m_Targets.depth && setup.mipLevel == m_Targets.mipLevel &&
                      setup.cubemapFace == m_Targets.cubemapFace && setup.depthSlice == m_Targets.depthSlice &&
                      setup.colorCount == m_Targets.colorCount;
    if (same && !m_PassDirty && !m_TargetsWithClear)
        return;
    if (!same || m_TargetsWithClear)
        ++m_Stats.renderTargetChanges;
    EndPass();
    m_Targets = setup;
    m_PassDirty = true;
    m_AttachmentFormatIndex = -1;
    // New targets start with the viewport and scissor over the whole of the
    // first one at the bound level.
    if (RenderSurfaceBase* first = Real(setup.color[0] ? setup.color[0] : setup.depth); first && !same)
    {
        const int mip = std::clamp(setup.mipLevel, 0, 30);
        const RectInt whole{0, 0, std::max(1, first->width >> mip), std::max(1, first->height >> mip)};
        SetViewport(whole);
        m_Scissor = whole;
    }
    m_ClearColor = m_ClearDepth = m_ClearStencil = false;
    if (!m_TargetsWithClear)
    {
        // A clear action without clear values (a surface's pending action
        // carried in the setup) clears as the surface hint does: opaque
        // black, the far plane, stencil 0.
        for (auto& colour : m_TargetClearColors)
            std::memcpy(colour, kBlackClear, sizeof kBlackClear);
        m_TargetClearDepth = 1.0f;
        m_TargetClearStencil = 0;
    }
    m_TargetsWithClear = false;
}

void GfxDeviceMetal::SetRenderTargetsWithClear(const RenderTargetSetup& setup, const float* colors,
                                               const float* depthStencil)
{
    if (!colors && !depthStencil)
    {
        SetRenderTargets(setup);
        return;
    }
    for (int i = 0; i < 8; ++i)
        if (colors && i < setup.colorCount)
            std::memcpy(m_TargetClearColors[i], colors + 4 * i, sizeof m_TargetClearColors[i]);
        else
            std::memcpy(m_TargetClearColors[i], kBlackClear, sizeof kBlackClear);
    m_TargetClearDepth = depthStencil ? depthStencil[0] : 1.0f;
    m_TargetClearStencil = depthStencil ? uint32_t(depthStencil[1]) : 0;
    m_TargetsWithClear = true;
    SetRenderTargets(setup);
}

void GfxDeviceMetal::BeginRenderPassImpl(const RenderPassSetup&)
{
    const RenderPassState& pass = m_RenderPass;
    // Every attachment at once: the depth attachment as the depth surface,
    // the others as colour surfaces in their order.
    RenderTargetSetup setup;
    setup.colorCount = 0;
    std::memset(m_TargetClearColors, 0, sizeof m_TargetClearColors);
    m_TargetClearDepth = 0.0f;
    m_TargetClearStencil = 0;
    for (size_t i = 0; i < pass.attachments.size(); ++i)
    {
        const RenderPassAttachment& a = pass.attachments[i];
        if (int32_t(i) == pass.depthAttachment)
        {
            setup.depth = a.surface;
            setup.depthLoadAction = uint8_t(a.loadAction);
            setup.depthStoreAction = uint8_t(a.storeAction);
            m_TargetClearDepth = a.clearValue[0];
            std::memcpy(&m_TargetClearStencil, &a.clearValue[1], sizeof m_TargetClearStencil);
            continue;
        }
        if (setup.colorCount >= 8)
            continue;
        const int c = setup.colorCount++;
        setup.color[c] = a.surface;
        setup.colorLoadAction[c] = uint8_t(a.loadAction);
        setup.colorStoreAction[c] = uint8_t(a.storeAction);
        std::memcpy(m_TargetClearColors[c], a.clearValue, sizeof m_TargetClearColors[c]);
    }
    if (!pass.attachments.empty())
    {
        const RenderPassAttachment& first = pass.attachments[0];
        setup.mipLevel = first.MipLevel();
        setup.cubemapFace = first.CubeFace();
        setup.depthSlice = first.DepthSlice();
    }
    m_DepthAttachmentIndex = pass.depthAttachment;
    m_AttachmentFormatIndex = -1;
    m_TargetsWithClear = true;
    SetRenderTargets(setup);
    NextSubPassImpl();
}

void GfxDeviceMetal::NextSubPassImpl()
{
    const RenderPassState& pass = m_RenderPass;
    if (pass.currentSubPass < 0 || size_t(pass.currentSubPass) >= pass.subPasses.size())
        return;
    const RenderSubPass& sub = pass.subPasses[size_t(pass.currentSubPass)];
    // Eight 4-bit fields per word, field k at bits 4k: attachment indices
    // as the fragment program numbers its inputs (low word) and outputs
    // (high word), counted without the depth attachment. Compared unsigned,
    // so a pass without depth (-1) shifts nothing.
    const uint32_t depth = uint32_t(m_DepthAttachmentIndex);
    auto word = [depth](const dynamic_array<int32_t>& list, bool inputs)
    {
        uint32_t w = 0;
        for (uint32_t k = 0; k < 8; ++k)
        {
            uint32_t field = k;
            if (k < list.size())
            {
                uint32_t c = uint32_t(list[k]);
                if (inputs && c == depth)
                    c = 7;
                field = c > depth ? c - 1 : c;
            }
            w |= (field & 0xFu) << (4 * k);
        }
        return w;
    };
    m_RemapKey = uint64_t(word(sub.inputAttachments, true)) | uint64_t(word(sub.colorAttachments, false)) << 32;
}

void GfxDeviceMetal::EndRenderPassImpl()
{
    m_RemapKey = kMetalNoRemapKey;
}

void GfxDeviceMetal::EndEncoder()
{
    EndComputeEncoder();
    if (m_Encoder)
    {
        m_Encoder->endEncoding();
        m_Encoder.reset();
        m_PassDirty = true;
    }
    // The next pass looks its targets' formats up again.
    m_AttachmentFormatIndex = -1;
}

int32_t GfxDeviceMetal::CurrentAttachmentFormatIndex()
{
    if (m_AttachmentFormatIndex >= 0)
        return m_AttachmentFormatIndex;
    MetalAttachmentFormats f;
    for (int i = 0; i < 8; ++i)
        if (auto t = i < m_Targets.colorCount ? RenderTextureOf(m_Targets.color[i]) : nullptr)
        {
            f.color[i] = t->pixelFormat();
            f.samples = t->sampleCount();
        }
    if (auto t = RenderTextureOf(m_Targets.depth))
    {
        const mtl::FormatInfo* info = mtl::GetFormatInfo(t->pixelFormat());
        f.depth = info && info->depth ? t->pixelFormat() : 0;
        RenderSurfaceBase* depth = Real(m_Targets.depth);
        f.stencil = depth->metalStencilTexture ? static_cast<mtl::Texture*>(depth->metalStencilTexture)->pixelFormat()
                    : info && info->stencil    ? t->pixelFormat()
                                               : 0;
        f.samples = std::max(f.samples, t->sampleCount());
    }
    f.colorCount = uint32_t(std::max(0, m_Targets.colorCount));
    // Indices in order of first sight.
    auto it = m_AttachmentFormats.find(f);
    if (it == m_AttachmentFormats.end())
    {
        it = m_AttachmentFormats.emplace(f, uint16_t(m_AttachmentFormatList.size())).first;
        m_AttachmentFormatList.push_back(f);
    }
    m_AttachmentFormatIndex = it->second;
    return m_AttachmentFormatIndex;
}

void GfxDeviceMetal::EndPass()
{
    const bool passWasOpen = m_Encoder != nullptr;
    EndEncoder();
    if (!passWasOpen)
        return;
    // What the pass drew reaches the lower levels of the targets that keep
    // their mips up to date themselves.
    for (int i = 0; i < std::min(m_Targets.colorCount, 8); ++i)
    {
        RenderSurfaceBase* s = Real(m_Targets.color[i]);
        if (s && (s->flags & (kSurfaceCreateMipmap | kSurfaceCreateAutoGenMips)) ==
                     (kSurfaceCreateMipmap | kSurfaceCreateAutoGenMips))
            GenerateMips(s);
    }
}

void GfxDeviceMetal::GenerateMips(RenderSurfaceBase* surface)
{
    surface = Real(surface);
    if (!surface || !(surface->flags & kSurfaceCreateMipmap))
        return;
    // A multisampled surface's mips live in its single-sample companion.
    std::shared_ptr<mtl::Texture> texture = TextureOf(surface, true);
    if (!texture)
        texture = TextureOf(surface);
    if (!texture || texture->mipmapLevelCount() < 2 || texture->sampleCount() > 1)
        return;
    const mtl::FormatInfo* info = mtl::GetFormatInfo(texture->pixelFormat());
    if (!info || !info->renderable || info->depth || info->stencil)
        return;
    // The targets stay; the next draw opens the pass again.
    EndEncoder();
    if (!EnsureCommandBuffer())
        return;
    auto blit = m_CommandBuffer->blitCommandEncoder();
    if (!blit)
        return;
    blit->generateMipmaps(texture);
    blit->endEncoding();
}

void GfxDeviceMetal::EndCurrentRenderPass()
{
    EndPass();
    RenderTargetSetup setup;
    setup.color[0] = GetBackBufferColorSurface();
    setup.depth = GetBackBufferDepthSurface();
    SetRenderTargets(setup);
}

void GfxDeviceMetal::ApplyAttachmentLevel(mtl::RenderPassAttachment& a) const
{
    // The targets' level, face and slice, kept inside what the attachment's
    // texture has.
    const int32_t levels = a.texture ? int32_t(a.texture->mipmapLevelCount()) : 1;
    a.level = a.texture ? uint32_t(std::clamp(m_Targets.mipLevel, 0, std::max(levels, 1) - 1)) : 0;
    a.slice = 0;
    a.depthPlane = 0;
    const uint32_t type = a.texture ? a.texture->textureType() : mtl::kTextureType2D;
    if (type == mtl::kTextureType3D)
        a.depthPlane = uint32_t(std::max(m_Targets.depthSlice, 0));
    else if (type == mtl::kTextureType2DArray)
        a.slice = uint32_t(std::max(m_Targets.depthSlice, 0));
    else if (type == mtl::kTextureTypeCube)
        a.slice = uint32_t(std::clamp(m_Targets.cubemapFace, 0, 5));
}

mtl::RenderCommandEncoder* GfxDeviceMetal::EnsureRenderPass()
{
    if (m_Encoder)
        return m_Encoder.get();
    RenderSurfaceBase* color = Real(m_Targets.color[0]);
    // The frame's drawable comes the first time a pass targets the back buffer.
    if (color && color->shellSurface && GetGfxDeviceShellHooks().nextDrawableMetal)
    {
        void* drawable = GetGfxDeviceShellHooks().nextDrawableMetal(color->shellSurface);
        color->shellSurface = nullptr;
        if (drawable)
        {
            if (color->samples > 1 || color->metalResolveTexture)
                color->metalResolveTexture = drawable;
            else
                color->metalTexture = drawable;
        }
    }
    if (!HasMetalClass(kMetalRenderPassDescriptor) || !HasMetalClass(kMetalRenderPassColorAttachmentDescriptor))
        return nullptr;
    mtl::RenderPassDescriptor pass;
    bool any = false;
    for (int i = 0; i < std::min(m_Targets.colorCount, 8); ++i)
    {
        RenderSurfaceBase* s = Real(m_Targets.color[i]);
        const bool single = RendersSingleSample(s) && TextureOf(s, true);
        auto t = single ? TextureOf(s, true) : TextureOf(s);
        if (!t)
            continue;
        any = true;
        mtl::RenderPassColorAttachment& a = pass.colorAttachments[size_t(i)];
        a.texture = t;
        ApplyAttachmentLevel(a);
        // A clear asked for; else the targets' own action (1 clear with
        // their clear colour, 2 don't care); else the surface's hint: 1
        // clear (to opaque black), 2 don't care, anything else load.
        const uint8_t own = m_Targets.colorLoadAction[i];
        a.loadAction = m_ClearColor || own == 1 || (own == 0 && PendingLoadAction(*s) == 1) ? mtl::kLoadActionClear
                       : own == 2 || PendingLoadAction(*s) == 2                             ? mtl::kLoadActionDontCare
                                                                                            : mtl::kLoadActionLoad;
        for (int c = 0; c < 4; ++c)
            a.clearColor[c] = m_ClearColor ? m_ClearValues[c] : own == 1 ? m_TargetClearColors[i][c] : kBlackClear[c];
        a.storeAction = m_Targets.colorStoreAction[i] == 3 ? mtl::kStoreActionDontCare : mtl::kStoreActionStore;
        if (auto r = single ? nullptr : TextureOf(s, true); r && t->sampleCount() > 1)
        {
            a.resolveTexture = r;
            a.storeAction = mtl::kStoreActionStoreAndMultisampleResolve;
        }
        SetPendingLoadAction(*s, 0);
    }
    if (RenderSurfaceBase* d = Real(m_Targets.depth))
    {
        if (d->samples >= 2)
        {
            if (RendersSingleSample(d) && !d->metalResolveTexture)
                CreateSingleSampleDepth(d);
            // A multisampled depth surface is never kept past its pass.
            m_Targets.depthStoreAction = 3;
        }
        auto t = d->samples >= 2 && RendersSingleSample(d) && TextureOf(d, true) ? TextureOf(d, true) : TextureOf(d);
        if (t)
        {
            any = true;
            // The targets' own depth actions (the stencil follows them).
            const uint8_t ownDepth = m_Targets.depthLoadAction;
            const uint32_t ownStore =
                m_Targets.depthStoreAction == 3 ? mtl::kStoreActionDontCare : mtl::kStoreActionStore;
            const mtl::FormatInfo* f = mtl::GetFormatInfo(t->pixelFormat());
            if (f && f->depth)
            {
                pass.depthAttachment.texture = t;
                ApplyAttachmentLevel(pass.depthAttachment);
                pass.depthAttachment.loadAction =
                    m_ClearDepth || ownDepth == 1 || (ownDepth == 0 && PendingLoadAction(*d) == 1)
                        ? mtl::kLoadActionClear
                    : ownDepth == 2 || PendingLoadAction(*d) == 2 ? mtl::kLoadActionDontCare
                                                                  : mtl::kLoadActionLoad;
                // Stored reversed, as every depth this device writes; a
                // hinted clear goes to the far plane.
                pass.depthAttachment.clearDepth = 1.0f - (m_ClearDepth    ? m_ClearDepthValue
                                                          : ownDepth == 1 ? m_TargetClearDepth
                                                                          : 1.0f);
                pass.depthAttachment.storeAction = ownStore;
            }
            const bool singleDepth = t.get() == d->metalResolveTexture && d->metalResolveTexture;
            // Family 3 version 1 resolves multisampled depth through the
            // pass; version 2 keeps no depth past it.
            const bool resolvesDepth = m_Device->supportsFeatureSet(mtl::kFeatureSet_iOS_GPUFamily3_v1) &&
                                       !m_Device->supportsFeatureSet(mtl::kFeatureSet_iOS_GPUFamily3_v2);
            if (f && f->depth && d->metalResolveTexture && !singleDepth && resolvesDepth)
            {
                pass.depthAttachment.storeAction = mtl::kStoreActionMultisampleResolve;
                pass.depthAttachment.resolveTexture = TextureOf(d, true);
            }
            void* stencilRaw = singleDepth ? d->metalResolveStencilTexture : d->metalStencilTexture;
            std::shared_ptr<mtl::Texture> stencil =
                stencilRaw        ? std::shared_ptr<mtl::Texture>(std::shared_ptr<mtl::Texture>(),
                                                           static_cast<mtl::Texture*>(stencilRaw))
                : f && f->stencil ? t
                                  : nullptr;
            if (stencil)
            {
                pass.stencilAttachment.texture = stencil;
                ApplyAttachmentLevel(pass.stencilAttachment);
                pass.stencilAttachment.loadAction =
                    m_ClearStencil || ownDepth == 1 || (ownDepth == 0 && PendingLoadAction(*d) == 1)
                        ? mtl::kLoadActionClear
                    : ownDepth == 2 || PendingLoadAction(*d) == 2 ? mtl::kLoadActionDontCare
                                                                  : mtl::kLoadActionLoad;
                pass.stencilAttachment.clearStencil = m_ClearStencil  ? m_ClearStencilValue
                                                      : ownDepth == 1 ? m_TargetClearStencil
                                                                      : 0;
                pass.stencilAttachment.storeAction = ownStore;
                if (d->metalResolveStencilTexture && (d->surfaceFlags & 4) && resolvesDepth)
                    pass.stencilAttachment.loadAction = mtl::kLoadActionClear;
            }
            SetPendingLoadAction(*d, 0);
        }
    }
    if (!any)
        return nullptr;
    if (!EnsureCommandBuffer())
    {
        // No queue to record into: the pass's work, its clears too, is dropped.
        m_ClearColor = m_ClearDepth = m_ClearStencil = false;
        return nullptr;
    }
    EndComputeEncoder();
    m_Encoder = m_CommandBuffer->renderCommandEncoder(pass);
    m_ClearColor = m_ClearDepth = m_ClearStencil = false;
    // The targets' own clears and don't-cares apply to the pass's first
    // opening only: one opened again after a copy or a clear inside it
    // keeps what was drawn.
    std::memset(m_Targets.colorLoadAction, 0, sizeof m_Targets.colorLoadAction);
    m_Targets.depthLoadAction = 0;
    m_PassDirty = false;
    // A new encoder holds none of the state: the first draw binds the
    // pipeline, the depth-stencil and the raster state afresh. What the
    // caller set stays in force (the stencil reference, inverted and forced
    // culling, the immediate-mode values): the pass often opens inside the
    // very draw those were set for.
    m_LastPipeline = nullptr;
    m_RasterDirty = true;
    m_DepthStencilDirty = true;
    m_StateDirty = true;
    return m_Encoder.get();
}

namespace
{
// The clear programs' source: position and colour in, the colour out; the
// two builtin matrices place the quad.
const char* kClearSource = R"(
#pragma orvex_function vertex mtlClearVertexShader
#pragma orvex_buffer VGlobals 0
uniform VGlobals
{
highp mat4 orvex_ObjectToWorld;
highp mat4 orvex_MatrixVP;
} vg;
layout(location = 0) in highp vec4 in_POSITION0;
layout(location = 2) in mediump vec4 in_COLOR0;
out mediump vec4 v_clearColor;
void mtlClearVertexShader()
{
    gl_Position = vg.orvex_MatrixVP * (vg.orvex_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0));
    v_clearColor = in_COLOR0;
}
#pragma orvex_function fragment mtlClearFragmentShader
in mediump vec4 v_clearColor;
layout(location = 0) out mediump vec4 o_clearColor;
void mtlClearFragmentShader() { o_clearColor = v_clearColor; }
)";
} // namespace

bool GfxDeviceMetal::ClearWithDraw(uint32_t flags, const float color[4], uint32_t stencil)
{
    if (!m_ClearPrograms[0])
    {
        static const char* const kEntries[2] = {"mtlClearVertexShader", "mtlClearFragmentShader"};
        for (int i = 0; i < 2; ++i)
        {
            GpuProgramMetal* p = NewWithLabel(GpuProgramMetal, kMemGfxDevice);
            p->name = "Hidden/InternalClearMetal";
            m_ClearPrograms[i] = p;
            if (!p->InitFromSource(*m_Device, i + 1, kClearSource, kEntries[i]))
                m_ClearProgramsFailed = true;
        }
    }
    if (m_ClearProgramsFailed)
        return false;
    // What the caller had in force comes back afterwards.
    const DeviceBlendState* blend = m_CurrentBlend;
    const DeviceDepthState* depthState = m_CurrentDepth;
    const DeviceStencilState* stencilState = m_CurrentStencil;
    const DeviceRasterState* raster = m_CurrentRaster;
    const int stencilRef = m_StencilRef;
    GpuProgramMetal* vertexProgram = m_VertexProgram;
    GpuProgramMetal* fragmentProgram = m_FragmentProgram;
    const bool wireframe = GetWireframe();
    const Matrix4x4f world = GetWorldMatrix(), view = GetViewMatrix(), projection = GetProjectionMatrix();

    const GpuProgramMetal* const fragmentBuffersProgram = m_FragmentBuffersProgram;
    ComputeBufferID fragmentBuffers[31];
    std::copy(std::begin(m_FragmentBuffers), std::end(m_FragmentBuffers), fragmentBuffers);
    // The caller's constant block comes back after the clear's own.
    m_ConstantStream.Save();
    SetShadersThreadable(m_ClearPrograms[0], &m_ClearPrograms[0]->Parameters(), nullptr, 0);
    SetShadersThreadable(m_ClearPrograms[1], &m_ClearPrograms[1]->Parameters(), nullptr, 0);
    BlendStateDesc b;
    for (int i = 0; i < 8; ++i)
    {
        b.renderTarget[i].srcBlend = b.renderTarget[i].srcBlendAlpha = kBlendOne;
        b.renderTarget[i].dstBlend = b.renderTarget[i].dstBlendAlpha = kBlendZero;
        b.renderTarget[i].blendOp = b.renderTarget[i].blendOpAlpha = kBlendOpAdd;
        b.renderTarget[i].writeMask = 15;
    }
    b.renderTarget[0].writeMask = (flags & kGfxClearColor) ? 15 : 0;
    DepthStateDesc d;
    d.depthWrite = (flags & kGfxClearDepth) != 0;
    d.depthFunc = kFuncAlways;
    StencilStateDesc st;
    st.stencilEnable = (flags & kGfxClearStencil) != 0;
    st.readMask = st.writeMask = 0xFF;
    st.stencilFuncFront = st.stencilFuncBack = kFuncAlways;
    // The stencil takes the clear value.
    st.stencilPassOpFront = st.stencilPassOpBack = kStencilOpReplace;
    st.stencilFailOpFront = st.stencilFailOpBack = st.stencilZFailOpFront = st.stencilZFailOpBack = kStencilOpKeep;
    RasterStateDesc r;
    r.cullMode = kCullOff;
    SetBlendState(CreateBlendState(b));
    SetDepthState(CreateDepthState(d));
    SetStencilState(CreateStencilState(st), int(stencil));
    SetRasterState(CreateRasterState(r));
    SetWireframe(false);
    // The viewport as 0..1, the quad on the far plane.
    Matrix4x4f identity, ortho;
    identity.MakeIdentity();
    ortho.MakeOrthographic(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    SetProjectionMatrix(ortho);
    SetViewMatrix(identity);
    SetWorldMatrix(identity);
    ImmediateBegin(kPrimitiveQuads);
    ImmediateColor(color[0], color[1], color[2], color[3]);
    ImmediateVertex(0.0f, 0.0f, -100.0f);
    ImmediateVertex(0.0f, 1.0f, -100.0f);
    ImmediateVertex(1.0f, 1.0f, -100.0f);
    ImmediateVertex(1.0f, 0.0f, -100.0f);
    ImmediateEnd();

    SetWireframe(wireframe);
    m_VertexProgram = vertexProgram;
    m_FragmentProgram = fragmentProgram;
    m_FragmentBuffersProgram = fragmentBuffersProgram;
    std::copy(std::begin(fragmentBuffers), std::end(fragmentBuffers), m_FragmentBuffers);
    m_ConstantStream.Restore();
    RebuildBuiltinBindings();
    SetBlendState(blend);
    SetRasterState(raster);
    SetStencilState(stencilState, stencilRef);
    SetDepthState(depthState);
    SetProjectionMatrix(projection);
    SetViewMatrix(view);
    SetWorldMatrix(world);
    return true;
}

void GfxDeviceMetal::Clear(uint32_t flags, const float color[4], float depth, uint32_t stencil)
{
    // Inside an open pass the clear is drawn, so it keeps to the viewport
    // and the scissor rectangle.
    if (m_Encoder && (flags & (kGfxClearColor | kGfxClearDepth | kGfxClearStencil)) &&
        ClearWithDraw(flags, color, stencil))
        return;
    // Before a pass opens, a clear becomes the load actions of a pass over
    // the bound targets.
    EndEncoder();
    m_PassDirty = true;
    if (flags & kGfxClearColor)
    {
        m_ClearColor = true;
        std::memcpy(m_ClearValues, color, sizeof m_ClearValues);
    }
    if (flags & kGfxClearDepth)
    {
        m_ClearDepth = true;
        m_ClearDepthValue = depth;
    }
    if (flags & kGfxClearStencil)
    {
        m_ClearStencil = true;
        m_ClearStencilValue = stencil;
    }
    // The pass opens now so the clear happens even without draws.
    EnsureRenderPass();
}

std::shared_ptr<mtl::DepthStencilState> GfxDeviceMetal::GetDepthStencilState(const MetalDepthStencilKey& key)
{
    auto it = m_DepthStates.find(key);
    if (it != m_DepthStates.end())
        return it->second;
    if (!HasMetalClass(kMetalDepthStencilDescriptor) || !HasMetalClass(kMetalStencilDescriptor))
        return nullptr;
    const auto* depth = static_cast<const DeviceDepthState*>(key.depthState);
    const auto* stencil = static_cast<const DeviceStencilState*>(key.stencilState);
    // A face whose compare function is 0 has no descriptor: its test passes
    // and writes nothing.
    mtl::StencilDescriptor front, back;
    bool hasFront = false, hasBack = false;
    if (stencil && key.hasStencil)
    {
        const StencilStateDesc& st = stencil->sourceState;
        if (st.stencilFuncFront != 0)
        {
            front = {MetalCompare(st.stencilFuncFront),
                     st.stencilFailOpFront,
                     st.stencilZFailOpFront,
                     st.stencilPassOpFront,
                     st.readMask,
                     st.writeMask};
            hasFront = true;
        }
        if (st.stencilFuncBack != 0)
        {
            back = {MetalCompare(st.stencilFuncBack),
                    st.stencilFailOpBack,
                    st.stencilZFailOpBack,
                    st.stencilPassOpBack,
                    st.readMask,
                    st.writeMask};
            hasBack = true;
        }
    }
    mtl::DepthStencilDescriptor d;
    if (depth)
    {
        d.depthCompareFunction = MetalDepthCompare(depth->sourceState.depthFunc);
        d.depthWriteEnabled = depth->sourceState.depthWrite && key.hasDepth;
    }
    d.stencilEnabled = hasFront || hasBack;
    // Releases before 8.1 take the faces the other way round under a
    // flipped projection.
    const bool swap = GetGfxCaps().metalOSBefore81 && key.flip;
    d.frontFaceStencil = swap ? back : front;
    d.backFaceStencil = swap ? front : back;
    char label[32];
    std::snprintf(label, sizeof label, "DepthState_#%i", int(m_DepthStates.size()));
    d.label = label;
    auto state = m_Device->newDepthStencilState(d);
    m_DepthStates[key] = state;
    return state;
}

size_t MetalPipelineKeyHash::operator()(const MetalPipelineKey& k) const
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](uint64_t v)
    {
        h ^= v;
        h *= 1099511628211ull;
    };
    mix(reinterpret_cast<uintptr_t>(k.vertexProgram));
    mix(reinterpret_cast<uintptr_t>(k.fragmentProgram));
    for (const ChannelInfo& c : k.layout.channels)
        mix(uint64_t(c.stream) | uint64_t(c.offset) << 8 | uint64_t(c.format) << 16 | uint64_t(c.dimension) << 24);
    mix(reinterpret_cast<uintptr_t>(k.blendState));
    mix(k.remapKey);
    mix(k.packed);
    for (uint32_t stride : k.strides)
        mix(stride);
    mix(k.instanceMask);
    return size_t(h);
}

size_t GfxDeviceMetal::PipelineCount() const
{
    size_t made = 0;
    for (const auto& [key, pipeline] : m_Pipelines)
        made += pipeline != nullptr;
    return made;
}

std::shared_ptr<mtl::RenderPipelineState> GfxDeviceMetal::Pipeline(const VertexChannelsLayout& layout,
                                                                   const uint32_t* strides, int streamCount,
                                                                   uint32_t instanceMask)
{
    MetalPipelineKey key;
    key.vertexProgram = m_VertexProgram;
    key.fragmentProgram = m_FragmentProgram;
    key.layout = layout;
    key.blendState = m_CurrentBlend;
    key.remapKey = m_RemapKey;
    // Only streams 0 to 3 carry vertex data.
    for (int i = 0; i < streamCount && i < 4; ++i)
        key.strides[i] = strides[i];
    key.instanceMask = instanceMask & 0xFu;
    const int32_t formatIndex = CurrentAttachmentFormatIndex();
    const uint32_t channelMask = m_VertexProgram->ChannelMask();
    bool needsDefault = false;
    for (int c = 0; c < kShaderChannelCount && c < 8 && (1u << c) <= channelMask; ++c)
        if (((channelMask >> c) & 1u) && layout.channels[c].dimension == 0)
        {
            needsDefault = true;
            break;
        }
    const uint32_t first = FirstVertexStreamIndex(*m_VertexProgram);
    key.packed = (needsDefault ? 1u : 0u) | (first & 31u) << 1 | (channelMask & 0xFFu) << 6 |
                 (uint32_t(formatIndex) & 0xFFu) << 14;
    m_FirstStreamBuffer = first;
    m_DefaultStreamNeeded = needsDefault;
    const MetalAttachmentFormats& f = m_AttachmentFormatList[size_t(formatIndex)];
    uint32_t formats[11] = {};
    std::copy(std::begin(f.color), std::end(f.color), formats);
    formats[8] = f.depth;
    formats[9] = f.stencil;
    formats[10] = f.samples;
    auto it = m_Pipelines.find(key);
    if (it != m_Pipelines.end())
        return it->second;
    // The streams and the default stream after them must stay inside the
    // vertex stage's 31 buffer indices.
    if (first + 4 >= 31)
    {
        ConsolePrintf("Metal: no buffer index is left for the vertex streams of %s\n", m_VertexProgram->name.c_str());
        m_Pipelines[key] = nullptr;
        return nullptr;
    }
    if (!HasMetalClass(kMetalRenderPipelineDescriptor) || !HasMetalClass(kMetalVertexDescriptor))
    {
        m_Pipelines[key] = nullptr;
        return nullptr;
    }
    mtl::RenderPipelineDescriptor d;
    d.label = m_FragmentProgram->name;
    d.vertexFunction = m_VertexProgram->GetFunction(kMetalNoRemapKey);
    d.fragmentFunction = m_FragmentProgram->GetFunction(key.remapKey);
    auto vd = std::make_shared<mtl::VertexDescriptor>();
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!((m_VertexProgram->ChannelMask() >> c) & 1u))
            continue;
        const ChannelInfo& ch = layout.channels[c];
        // Channels the mesh lacks, or that name a stream the draw does not
        // give, read the default stream's (1, 1, 1, 1), stepped as a constant.
        if (ch.dimension == 0 || ch.stream >= streamCount || ch.stream >= 4)
        {
            vd->attributes[size_t(c)] = {mtl::kVertexFormatFloat4, 0, first + 4};
            vd->layouts[first + 4] = {16, mtl::kStepConstant, 0};
            continue;
        }
        // A format without a Metal vertex format stays invalid: the
        // pipeline is refused (and reported once).
        const uint32_t format = MetalVertexFormat(ch);
        const uint32_t buffer = first + ch.stream;
        vd->attributes[size_t(c)] = {format, ch.offset, buffer};
        vd->layouts[buffer].stride = key.strides[ch.stream];
        vd->layouts[buffer].stepFunction =
            (key.instanceMask >> ch.stream) & 1u ? mtl::kStepPerInstance : mtl::kStepPerVertex;
    }
    d.vertexDescriptor = vd;
    for (int i = 0; i < 8; ++i)
    {
        if (!formats[i])
            continue;
        mtl::ColorAttachmentDescriptor& a = d.colorAttachments[size_t(i)];
        a.pixelFormat = formats[i];
        if (!m_CurrentBlend)
            continue;
        const BlendStateDesc& state = m_CurrentBlend->sourceState;
        const RenderTargetBlendDesc& b = state.renderTarget[state.separateMRTBlend ? i : 0];
        // The pass-through combination with every channel written leaves
        // blending off; anything else, a write mask included, needs it on.
        if (b.srcBlend == kBlendOne && b.dstBlend == kBlendZero && b.srcBlendAlpha == kBlendOne &&
            b.dstBlendAlpha == kBlendZero && b.blendOp == kBlendOpAdd && b.blendOpAlpha == kBlendOpAdd &&
            b.writeMask == 15)
            continue;
        if (!MetalFormatSupportsBlending(formats[i]))
        {
            ConsolePrintf("Metal: Blending not supported for format %d\n", int(formats[i]));
            continue;
        }
        a.blendingEnabled = true;
        a.rgbBlendOperation = MetalBlendOperation(b.blendOp);
        a.alphaBlendOperation = MetalBlendOperation(b.blendOpAlpha);
        a.sourceRGBBlendFactor = MetalBlendFactor(b.srcBlend);
        a.sourceAlphaBlendFactor = MetalBlendFactor(b.srcBlendAlpha);
        a.destinationRGBBlendFactor = MetalBlendFactor(b.dstBlend);
        a.destinationAlphaBlendFactor = MetalBlendFactor(b.dstBlendAlpha);
        a.writeMask = b.writeMask; // the engine's mask bits are Metal's
    }
    d.depthAttachmentPixelFormat = formats[8];
    d.stencilAttachmentPixelFormat = formats[9];
    d.sampleCount = std::max(1u, formats[10]);
    d.alphaToCoverageEnabled = d.sampleCount >= 2 && m_CurrentBlend && m_CurrentBlend->sourceState.alphaToMask;
    mtl::Error error;
    auto state = d.vertexFunction && d.fragmentFunction ? m_Device->newRenderPipelineState(d, &error) : nullptr;
    if (!state)
    {
        if (!d.vertexFunction || !d.fragmentFunction)
            error = {"The pipeline has no vertex or no fragment function.", "A stage's program did not compile."};
        // Reported once; the key stays failed.
        ConsolePrintf("%s",
                      FormatString("Metal: Error creating pipeline state (%s): %s\n%s", m_VertexProgram->name.c_str(),
                                   error.localizedDescription.c_str(), error.localizedFailureReason.c_str())
                          .c_str());
    }
    m_Pipelines[key] = state;
    return state;
}

void GfxDeviceMetal::ApplyViewportAndScissor(mtl::RenderCommandEncoder* e)
{
    // Rectangles come with y from the bottom; Metal counts rows from the top.
    const int height = int(e->height());
    const RectInt& v = m_AppliedViewport;
    e->setViewport({double(v.x), double(height - (v.y + v.height)), double(v.width), double(v.height), 0.0, 1.0});
    if (m_ScissorEnabled)
    {
        int x0 = std::clamp(m_Scissor.x, 0, int(e->width())),
            x1 = std::clamp(m_Scissor.x + m_Scissor.width, 0, int(e->width()));
        int top = std::clamp(height - (m_Scissor.y + m_Scissor.height), 0, height);
        int bottom = std::clamp(height - m_Scissor.y, 0, height);
        e->setScissorRect(
            {uint32_t(x0), uint32_t(top), uint32_t(std::max(0, x1 - x0)), uint32_t(std::max(0, bottom - top))});
    }
    else
        e->setScissorRect({0, 0, e->width(), e->height()});
}

bool GfxDeviceMetal::PrepareDraw(const VertexChannelsLayout& layout, const uint32_t* strides, int streamCount,
                                 uint32_t instanceStreamMask)
{
    if (!m_VertexProgram || !m_FragmentProgram)
        return false;
    mtl::RenderCommandEncoder* e = EnsureRenderPass();
    if (!e)
        return false;
    auto pipeline = Pipeline(layout, strides, streamCount, instanceStreamMask);
    if (!pipeline)
        return false;
    if (pipeline.get() != m_LastPipeline)
    {
        e->setRenderPipelineState(pipeline);
        m_LastPipeline = pipeline.get();
    }
    if (m_DepthStencilDirty)
    {
        m_DepthStencilDirty = false;
        // Without depth storage no depth-stencil state is set at all.
        const MetalAttachmentFormats& f = m_AttachmentFormatList[size_t(CurrentAttachmentFormatIndex())];
        RenderSurfaceBase* depthSurface = Real(m_Targets.depth);
        const bool storage = depthSurface && (depthSurface->flags & kSurfaceCreateNeverUsed) == 0;
        MetalDepthStencilKey key;
        key.depthState = m_CurrentDepth;
        key.stencilState = m_CurrentStencil;
        key.flip = m_InvertProjection ? 1 : 0;
        key.hasDepth = storage && f.depth != 0;
        key.hasStencil = storage && f.stencil != 0;
        auto state = GetDepthStencilState(key);
        if (key.hasDepth && state)
            e->setDepthStencilState(state);
        e->setStencilReferenceValue(uint32_t(m_StencilRef));
    }
    if (m_DepthBias != m_AppliedDepthBias[0] || m_SlopeDepthBias != m_AppliedDepthBias[1])
        m_RasterDirty = true;
    if (m_RasterDirty && m_CurrentRaster)
    {
        m_RasterDirty = false;
        m_AppliedDepthBias[0] = m_DepthBias;
        m_AppliedDepthBias[1] = m_SlopeDepthBias;
        const RasterStateDesc& raster = m_CurrentRaster->sourceState;
        const int cull = m_ForcedCullMode >= 0 ? m_ForcedCullMode : raster.cullMode;
        e->setCullMode(cull == kCullFront ? mtl::kCullFront : cull == kCullBack ? mtl::kCullBack : mtl::kCullNone);
        // The engine's front faces wind counter-clockwise in GL's window
        // space (y up); rows here count down, which turns them clockwise. A
        // projection flipped for a render texture turns them back.
        const bool counterClockwise =
            cull != kCullOff && (m_MirroredFrontFace != m_InvertCulling) != m_InvertProjection;
        e->setFrontFacingWinding(counterClockwise ? mtl::kWindingCounterClockwise : mtl::kWindingClockwise);
        // Negated: a bias away from the camera lowers the reversed depth.
        e->setDepthBias(-(float(raster.depthBias) + m_DepthBias), -(raster.slopeScaledDepthBias + m_SlopeDepthBias),
                        0.0f);
        e->setTriangleFillMode(GetWireframe() ? mtl::kFillModeLines : mtl::kFillModeFill);
    }
    ApplyViewportAndScissor(e);
    // Constant blocks: the builtin matrices of this draw, then each stage's memory.
    GpuProgramMetal* const programs[2] = {m_VertexProgram, m_FragmentProgram};
    if (m_VertexProgram->UsesBuiltinMatrices() || m_FragmentProgram->UsesBuiltinMatrices() || m_BuiltinValues.changed)
    {
        float matrices[kBuiltinMatrixSlotCount][16];
        ComputeBuiltinMatrices(matrices);
        // Metal's clip space keeps depth in 0..1: the projection is adjusted
        // as the device reports it (and the view-projection with it).
        const Matrix4x4f projection = GetDeviceProjectionMatrix();
        Matrix4x4f vp;
        MultiplyMatrices4x4(projection, m_ViewMatrix, vp);
        std::memcpy(matrices[kBuiltinMatrixP], projection.m_Data, 64);
        std::memcpy(matrices[kBuiltinMatrixVP], vp.m_Data, 64);
        for (GpuProgramMetal* program : programs)
        {
            // The builtin values written since the stream was prepared,
            // then the matrices where the program's slots say.
            dynamic_array<uint8_t> stream(kMemTempAlloc);
            program->Parameters().PrepareValues(nullptr, nullptr, stream, 0, nullptr, nullptr, &m_BuiltinValues);
            GpuProgramParameters::StreamContents contents;
            const GpuProgramMetal::ConstantTargets targets =
                ConstantTargetsOf(program, program == m_VertexProgram ? 1 : 2);
            program->ApplyParameters(stream.data(), stream.size(), targets, contents, true);
            program->ApplyBuiltinSlots(matrices, targets);
            if (!contents.textures.empty())
                SetTextures(kShaderFragment, int(contents.textures.size()), contents.textures.data());
        }
    }
    // The six builtin matrices straight into the block, for the stages that
    // read them ("orvex_WorldToObject" computed only when one does).
    bool anyBuiltin = false;
    for (const BuiltinMatrixBinding& b : m_BuiltinBindings)
        anyBuiltin = anyBuiltin || b.stageMask != 0;
    if (anyBuiltin)
    {
        float matrices[kBuiltinMatrixSlotCount][16];
        ComputeBuiltinMatrices(matrices);
        const Matrix4x4f world = GetWorldMatrix();
        Matrix4x4f worldToObject;
        worldToObject.MakeIdentity();
        if (m_BuiltinBindings[kBuiltinWorldToObject].stageMask != 0)
            InvertAffine3x4(world, worldToObject);
        std::memcpy(matrices[kBuiltinObjectToWorld], world.m_Data, 64);
        std::memcpy(matrices[kBuiltinWorldToObject], worldToObject.m_Data, 64);
        const Matrix4x4f projection = GetDeviceProjectionMatrix();
        Matrix4x4f vp;
        MultiplyMatrices4x4(projection, m_ViewMatrix, vp);
        std::memcpy(matrices[kBuiltinMatrixP], projection.m_Data, 64);
        std::memcpy(matrices[kBuiltinMatrixVP], vp.m_Data, 64);
        WriteBuiltinMatrices(matrices);
    }
    // The draw's programs have what they read of the matrices.
    ClearMatrixChangeBits();
    // Every constant buffer of the block at its place; the next draw starts
    // from a copy.
    BindConstantBlock(e);
    if (m_DefaultStreamNeeded)
        e->setVertexBuffer(m_DefaultAttributes, 0, m_FirstStreamBuffer + 4);
    for (const auto& t : m_FragmentProgram->Parameters().GetTextureParams())
    {
        const int unit = t.unit;
        if (unit < 0 || unit >= 16)
            continue;
        auto it = m_Textures.find(m_BoundTextures[unit]);
        if (it != m_Textures.end() && it->second->texture)
        {
            e->setFragmentTexture(it->second->texture, uint32_t(unit));
            e->setFragmentSamplerState(it->second->sampler ? it->second->sampler : m_DefaultSampler, uint32_t(unit));
        }
        else
        {
            e->setFragmentTexture(m_WhiteTexture, uint32_t(unit));
            e->setFragmentSamplerState(m_DefaultSampler, uint32_t(unit));
        }
    }
    BindRandomWriteTargets();
    UploadStereoConstants(e);
    m_BuiltinValues.changed = false;
    return true;
}

void GfxDeviceMetal::CountDraw(int topology, uint32_t count, uint32_t vertexCount, uint32_t instances,
                               bool firstOfBatch)
{
    // Primitives by topology, times the instances drawn; one batch for the
    // first range of a call.
    GfxDeviceFrameStats& s = m_Stats;
    ++s.drawCalls;
    if (firstOfBatch)
        ++s.batches;
    const uint32_t primitives = GfxDeviceFrameStats::PrimitiveCount(topology, count);
    s.triangles += primitives * instances;
    s.primitives += primitives * instances;
    s.vertices += uint64_t(vertexCount) * instances;
}

// ---------------------------------------------------------------- buffers and draws

GfxBuffer* GfxDeviceMetal::CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t flags)
{
    // A compute kind is a compute buffer known by its id: counter bytes in
    // front, zero-filled, labelled, in the compute buffer map.
    if (desc.target & kGfxBufferTargetComputeKinds)
    {
        // An id already in use gets a fresh one rather than losing its buffer.
        const ComputeBufferID id = desc.computeBufferID && !m_ComputeBuffers.count(desc.computeBufferID)
                                       ? desc.computeBufferID
                                       : CreateComputeBufferID();
        const uint32_t flags = ((desc.target & kGfxBufferTargetCounterKinds) ? kComputeBufferCounter : 0u) |
                               ((desc.target & 0x40) ? kComputeBufferIndirectArgs : 0u);
        BufferMetal* b =
            NewWithLabel(BufferMetal, kMemGfxDevice, desc.size, desc.stride, flags, id, m_ScratchHost, desc.target);
        if (initialData && desc.size)
        {
            if (uint8_t* p = b->BeginWrite(b->counterBytes, desc.size))
                std::memcpy(p, initialData, desc.size);
            b->EndWrite();
            CountBufferUpload(*b, desc.size);
        }
        m_ComputeBuffers[id] = b;
        RegisterBuffer(b);
        return b;
    }
    BufferMetal* b = NewWithLabel(BufferMetal, kMemGfxDevice, desc, m_ScratchHost, initialData);
    // Contents given at creation are an upload of the whole buffer.
    if (b && initialData)
        CountBufferUpload(*b, desc.size);
    RegisterBuffer(b);
    return b;
}

void* GfxDeviceMetal::BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size)
{
    if (!buffer || uint64_t(offset) + size > buffer->GetSize())
        return nullptr;
    // Size 0: from the offset to the end of the buffer.
    return static_cast<BufferMetal*>(buffer)->BeginWrite(offset, size);
}

void GfxDeviceMetal::EndBufferWrite(GfxBuffer* buffer, uint32_t bytesWritten)
{
    if (!buffer)
        return;
    static_cast<BufferMetal*>(buffer)->EndWrite();
    // A write that wrote nothing is no upload.
    if (bytesWritten)
        CountBufferUpload(*buffer, bytesWritten);
}

void GfxDeviceMetal::UpdateBufferRange(GfxBuffer* buffer, uint32_t offset, uint32_t size, const void* data)
{
    BufferMetal* b = static_cast<BufferMetal*>(buffer);
    if (!b || !data || uint64_t(offset) + size > b->GetSize())
        return;
    if (uint8_t* p = b->BeginWrite(offset, size))
        std::memcpy(p, data, size);
    b->EndWrite();
    if (size)
        CountBufferUpload(*b, size);
}

void GfxDeviceMetal::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags)
{
    if (!buffer || !data)
        return;
    static_cast<BufferMetal*>(buffer)->Update(data);
    CountBufferUpload(*buffer, buffer->GetSize());
}

void GfxDeviceMetal::DeleteBuffer(GfxBuffer* buffer)
{
    if (!buffer)
        return;
    UnregisterBuffer(buffer);
    BufferMetal* b = static_cast<BufferMetal*>(buffer);
    // A compute kind leaves the compute buffer map and gives its id back.
    if (const ComputeBufferID id = b->computeId; id)
    {
        if (auto it = m_ComputeBuffers.find(id); it != m_ComputeBuffers.end() && it->second == b)
            m_ComputeBuffers.erase(it);
        for (ComputeBufferID& rw : m_RandomWriteBuffers)
            if (rw == id)
                rw = 0;
        FreeComputeBufferID(id);
    }
    DeleteWithLabel(b, kMemGfxDevice);
}

uintptr_t GfxDeviceMetal::GetNativeVertexBufferPointer(GfxBuffer* buffer)
{
    // Whoever asked may hand the storage to the GPU this frame: it is stamped
    // with the frame, so a write in the frame takes fresh storage.
    return buffer ? reinterpret_cast<uintptr_t>(static_cast<BufferMetal*>(buffer)->Use().get()) : 0;
}

void GfxDeviceMetal::SetTextureName(TextureID texture, const char* name)
{
    auto it = m_Textures.find(texture.m_ID);
    if (it == m_Textures.end() || !it->second->texture || !name)
        return;
    // A multisampled surface's id names its resolved texture: the surface's
    // own texture takes the name, the resolved one "<label> resolved".
    for (const auto& [surface, resolved] : m_SurfaceResolveTextures)
        if (resolved == it->second->texture)
            if (auto main = m_SurfaceTextures.find(surface); main != m_SurfaceTextures.end() && main->second)
            {
                main->second->setLabel(std::string(name) + (main->second->sampleCount() > 1 ? " MSAA" : ""));
                resolved->setLabel(main->second->label() + " resolved");
                return;
            }
    mtl::Texture& t = *it->second->texture;
    t.setLabel(std::string(name) + (t.sampleCount() > 1 ? " MSAA" : ""));
}

void GfxDeviceMetal::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    // A surface that has no texture of its own keeps no label.
    if (!surface || !name || (surface->flags & kSurfaceCreateNeverUsed))
        return;
    const std::string label = std::string(name) + (surface->samples > 1 ? " MSAA" : "");
    const std::shared_ptr<mtl::Texture> main = TextureOf(surface);
    if (main)
        main->setLabel(label);
    if (!surface->colorSurface)
        if (auto* stencil = static_cast<mtl::Texture*>(Real(surface)->metalStencilTexture))
            stencil->setLabel(label);
    if (const std::shared_ptr<mtl::Texture> resolve = TextureOf(surface, true); resolve && main)
        resolve->setLabel(main->label() + " resolved");
}

void GfxDeviceMetal::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (!buffer || !name)
        return;
    BufferMetal* b = static_cast<BufferMetal*>(buffer);
    b->name = name;
    b->ApplyLabel();
}

void GfxDeviceMetal::WriteDrawCallInfo(int32_t value, uint32_t instanceCount)
{
    mtl::RenderCommandEncoder* e = m_Encoder.get();
    if (!e)
        return;
    // Two int32 at the block's place: the value, then the instances.
    const int32_t info[2] = {value, int32_t(instanceCount) <= 0 ? 1 : int32_t(instanceCount)};
    bool written = false;
    GpuProgramMetal* const programs[2] = {m_VertexProgram, m_FragmentProgram};
    for (int stage = 1; stage <= 2; ++stage)
    {
        GpuProgramMetal* p = programs[stage - 1];
        const int slot = p ? p->DrawCallInfoIndex() : -1;
        if (slot < 0 || !m_ConstantStream.IsReserved(stage, slot))
            continue;
        if (uint8_t* at = m_ConstantStream.SlotAddress(stage, slot))
        {
            std::memcpy(at, info, sizeof info);
            m_ConstantStream.Bind(*this, e, stage, slot);
            written = true;
        }
    }
    // The item's values stay where it reads them: the next item writes into
    // a copy.
    if (written)
        m_ConstantStream.CopyForward();
}

uint32_t GfxDeviceMetal::FirstVertexStreamIndex(GpuProgramMetal& program)
{
    // After every buffer index the vertex function already uses: its own
    // block (0), its per-instance, per-draw and stereo blocks and buffers.
    int highest = program.ConstantsSize(0) == 0 ? -1 : 0;
    for (const GpuProgramMetal::InstancingBlock& block : program.InstancingBlocks())
        if (block.stage == 0)
            highest = std::max(highest, int(block.index));
    for (int index : {program.DrawCallInfoIndex(), program.StereoGlobalsIndex(), program.StereoEyeIndexIndex()})
        highest = std::max(highest, index);
    for (const auto& b : program.Parameters().GetBufferParams())
        highest = std::max(highest, int(b.binding));
    return uint32_t(highest + 1);
}

bool GfxDeviceMetal::BindStreamsAtBaseVertex(mtl::RenderCommandEncoder* e, const VertexStreamSource* streams,
                                             int streamCount, int32_t baseVertex)
{
    for (int s = 0; s < streamCount && s < 4; ++s)
        if (BufferMetal* b = static_cast<BufferMetal*>(streams[s].buffer))
        {
            const int64_t offset =
                int64_t(b->storage.offset) + int64_t(streams[s].offset) + int64_t(baseVertex) * streams[s].stride;
            if (offset < 0)
                return false;
            e->setVertexBuffer(b->Use(), size_t(offset), m_FirstStreamBuffer + uint32_t(s));
        }
    return true;
}

void GfxDeviceMetal::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                 const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration)
{
    if (!declaration || !ranges || rangeCount <= 0 || streamCount < 0 || streamCount > 8)
        return;
    uint32_t strides[8] = {};
    for (int s = 0; s < streamCount; ++s)
        strides[s] = streams[s].stride;
    if (!PrepareDraw(declaration->layout, strides, streamCount))
        return;
    mtl::RenderCommandEncoder* e = m_Encoder.get();
    BufferMetal* ib = static_cast<BufferMetal*>(indexBuffer);
    if (ib)
        ib->Use();
    bool streamsBound = false;
    int32_t boundBaseVertex = 0;
    for (int i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& r = ranges[i];
        if (r.topology == kPrimitiveQuads)
            continue;
        const uint32_t instances = r.instanceCount ? r.instanceCount : 1;
        if (ib && r.indexCount > 0 &&
            (uint64_t(r.firstIndexByte) + uint64_t(r.indexCount) * 2 > ib->storage.size || r.firstIndexByte % 2))
            continue;
        // The streams start at the item's base vertex: rebound only when it
        // differs from the previous item's. An item reaching before a
        // stream's start is not drawn.
        if (!streamsBound || r.baseVertex != boundBaseVertex)
        {
            if (!BindStreamsAtBaseVertex(e, streams, streamCount, r.baseVertex))
            {
                streamsBound = false;
                continue;
            }
            streamsBound = true;
            boundBaseVertex = r.baseVertex;
        }
        WriteDrawCallInfo(r.drawCallValue, r.instanceCount);
        DrawStereo(
            [&](uint32_t shift)
            {
                const bool indexed = ib && r.indexCount > 0;
                if (indexed)
                    e->drawIndexedPrimitives(MetalPrimitive(r.topology), r.indexCount, mtl::kIndexTypeUInt16,
                                             ib->storage.buffer, ib->storage.offset + r.firstIndexByte,
                                             instances << shift);
                else if (r.vertexCount)
                    e->drawPrimitives(MetalPrimitive(r.topology), r.firstVertex, r.vertexCount, instances << shift);
                CountDraw(r.topology, indexed ? r.indexCount : r.vertexCount, r.vertexCount, instances << shift,
                          i == 0);
            });
    }
}

void GfxDeviceMetal::DrawBuffersInstanced(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                          const DrawBuffersRange& range, VertexDeclaration* declaration,
                                          uint32_t instanceChannels)
{
    if (!declaration || range.topology == kPrimitiveQuads || streamCount < 0 || streamCount > 8)
        return;
    uint32_t strides[8] = {};
    uint32_t instanceStreams = 0;
    for (int s = 0; s < streamCount; ++s)
        strides[s] = streams[s].stride;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if ((instanceChannels >> c) & 1u)
            instanceStreams |= 1u << declaration->layout.channels[c].stream;
    if (!PrepareDraw(declaration->layout, strides, streamCount, instanceStreams))
        return;
    mtl::RenderCommandEncoder* e = m_Encoder.get();
    for (int s = 0; s < streamCount && s < 4; ++s)
        if (BufferMetal* b = static_cast<BufferMetal*>(streams[s].buffer))
            e->setVertexBuffer(b->Use(), streams[s].offset, m_FirstStreamBuffer + uint32_t(s));
    const uint32_t instances = range.instanceCount ? range.instanceCount : 1;
    BufferMetal* ib = static_cast<BufferMetal*>(indexBuffer);
    if (ib && range.indexCount > 0)
    {
        if (uint64_t(range.firstIndexByte) + uint64_t(range.indexCount) * 2 > ib->storage.size)
            return;
        ib->Use();
    }
    WriteDrawCallInfo(range.drawCallValue, range.instanceCount);
    DrawStereo(
        [&](uint32_t shift)
        {
            const bool indexed = ib && range.indexCount > 0;
            if (indexed)
                e->drawIndexedPrimitives(MetalPrimitive(range.topology), range.indexCount, mtl::kIndexTypeUInt16,
                                         ib->storage.buffer, range.firstIndexByte, instances << shift,
                                         range.baseVertex);
            else if (range.vertexCount)
                e->drawPrimitives(MetalPrimitive(range.topology), range.firstVertex, range.vertexCount,
                                  instances << shift);
            CountDraw(range.topology, indexed ? range.indexCount : range.vertexCount, range.vertexCount,
                      instances << shift, true);
        });
}

std::shared_ptr<mtl::Buffer> GfxDeviceMetal::UseBuffer(GfxBuffer* buffer)
{
    BufferMetal* b = static_cast<BufferMetal*>(buffer);
    if (!b)
        return nullptr;
    return b->Use();
}

uint32_t GfxDeviceMetal::PrimitiveOf(int topology)
{
    return MetalPrimitive(topology);
}

void GfxDeviceMetal::DrawFromBuffer(const std::shared_ptr<mtl::Buffer>& vertices, size_t vertexOffset, uint32_t stride,
                                    const VertexChannelsLayout& layout, int topology, uint32_t vertexCount,
                                    const std::shared_ptr<mtl::Buffer>& indices, size_t indexOffset,
                                    uint32_t indexCount, uint32_t instanceCount)
{
    if (topology == kPrimitiveQuads)
        return;
    if (!PrepareDraw(layout, &stride, 1))
        return;
    mtl::RenderCommandEncoder* e = m_Encoder.get();
    e->setVertexBuffer(vertices, vertexOffset, m_FirstStreamBuffer);
    const uint32_t instances = instanceCount ? instanceCount : 1;
    DrawStereo(
        [&](uint32_t shift)
        {
            const bool indexed = indices && indexCount;
            if (indexed)
                e->drawIndexedPrimitives(MetalPrimitive(topology), indexCount, mtl::kIndexTypeUInt16, indices,
                                         indexOffset, instances << shift);
            else
                e->drawPrimitives(MetalPrimitive(topology), 0, vertexCount, instances << shift);
            CountDraw(topology, indexed ? indexCount : vertexCount, vertexCount, instances << shift, true);
        });
}

DynamicVBO* GfxDeviceMetal::CreateDynamicVBO()
{
    return NewWithLabel(DynamicVBOMetal, kMemGfxDevice, *this);
}

void GfxDeviceMetal::DrawImmediate(int primitiveType, const float* vertices, uint32_t vertexCount, uint32_t channelMask)
{
    DrawImmediateAsChunk(primitiveType, vertices, vertexCount, channelMask);
}

// ---------------------------------------------------------------- textures and surfaces

std::shared_ptr<mtl::SamplerState> GfxDeviceMetal::Sampler(const TextureSamplerDesc& p)
{
    // Filter, wraps, anisotropy and the flags byte (bit 0: depth comparison).
    const uint64_t compare = p.shadowSamplingMode == 0 ? 1 : 0;
    const uint64_t key = uint64_t(p.filterMode & 0xFF) | uint64_t(p.wrapU & 0xFF) << 8 |
                         uint64_t(p.wrapV & 0xFF) << 16 | uint64_t(p.wrapW & 0xFF) << 24 |
                         uint64_t(std::clamp(p.anisoLevel, 1, 16)) << 32 | compare << 40;
    auto it = m_Samplers.find(key);
    if (it != m_Samplers.end())
        return it->second;
    auto wrap = [](int w)
    {
        return w == kTexWrapRepeat   ? mtl::kAddressRepeat
               : w == kTexWrapMirror ? mtl::kAddressMirrorRepeat
                                     : mtl::kAddressClampToEdge;
    };
    if (!HasMetalClass(kMetalSamplerDescriptor))
        return nullptr;
    mtl::SamplerDescriptor d;
    d.minFilter = d.magFilter = p.filterMode == kTexFilterNearest ? mtl::kFilterNearest : mtl::kFilterLinear;
    d.mipFilter = p.filterMode == kTexFilterTrilinear ? mtl::kMipFilterLinear : mtl::kMipFilterNearest;
    d.sAddressMode = wrap(p.wrapU);
    d.tAddressMode = wrap(p.wrapV);
    d.rAddressMode = wrap(p.wrapW);
    d.maxAnisotropy = uint32_t(std::clamp(p.anisoLevel, 1, 16));
    if (compare)
    {
        d.compare = true;
        d.compareFunction = mtl::kCompareLessEqual;
    }
    auto s = m_Device->newSamplerState(d);
    m_Samplers[key] = s;
    return s;
}

namespace
{
// Compressed data the device cannot sample: warned about once per upload and
// decompressed image by image into `target` (four bytes a pixel; BC6H into
// four half floats where the device samples them).
struct UploadDecompression
{
    bool active = false;
    int source = 0;
    int target = 0;

    explicit UploadDecompression(int format)
    {
        if (!NeedsDecompressionOnDevice(format))
            return;
        active = true;
        source = format;
        target = format == kTexFormatBC6H && GetGfxCaps().SupportsTextureFormat(kTexFormatRGBAHalf) ? kTexFormatRGBAHalf
                                                                                                    : kTexFormatRGBA32;
        if (void (*warn)(int32_t) = GetGfxTextureDecompression().printWarning)
            warn(format);
    }
    // Bytes of one source image.
    size_t SourceBytes(uint32_t w, uint32_t h) const
    {
        return size_t(ComputeGraphicsFormatImageSize(int32_t(w), int32_t(h), GetGraphicsFormat(source, false)));
    }
    // `images` source images one after another, decoded; pixels that cannot
    // be decoded stay 0.
    std::vector<uint8_t> Decode(const uint8_t* src, uint32_t w, uint32_t h, uint32_t images) const
    {
        const size_t targetBytes = size_t(w) * h * (target == kTexFormatRGBAHalf ? 8 : 4);
        std::vector<uint8_t> out(targetBytes * images, 0);
        const auto decompress = GetGfxTextureDecompression().decompress;
        const size_t sourceBytes = SourceBytes(w, h);
        for (uint32_t i = 0; i < images && decompress; ++i)
            decompress(source, target, int32_t(w), int32_t(h), src + sourceBytes * i, sourceBytes,
                       out.data() + targetBytes * i);
        return out;
    }
};
} // namespace

namespace
{
// The engine format and sRGB choice behind the graphics format an upload
// was given; false (with the message) for one no engine format uploads as.
bool EngineFormatOfUpload(GraphicsFormat graphicsFormat, int* format, bool* sRGB)
{
    *format = GetTextureFormatOfUpload(graphicsFormat);
    *sRGB = *format != 0 && IsSRGBFormat(graphicsFormat);
    if (*format == 0)
        ConsolePrintf("Metal: graphics format %u is not supported\n", unsigned(graphicsFormat));
    return *format != 0;
}
} // namespace

void GfxDeviceMetal::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, int width,
                                     int height, GraphicsFormat graphicsFormat, int mipCount, uint32_t)
{
    (void)dimension;
    UploadFormat f;
    if (width <= 0 || height <= 0 || mipCount <= 0 || width > 16384 || height > 16384)
        return;
    int format = 0;
    bool sRGB = false;
    if (!EngineFormatOfUpload(graphicsFormat, &format, &sRGB))
        return;
    const UploadDecompression decompression(format);
    if (decompression.active)
        format = decompression.target;
    if (!GetUploadFormat(format, &f) || !mtl::GetFormatInfo(f.pixelFormat))
    {
        ConsolePrintf("Metal: texture format %d is not supported\n", format);
        return;
    }
    if (!HasMetalClass(kMetalTextureDescriptor))
        return;
    const uint32_t pixelFormat = UploadPixelFormat(f, sRGB);
    mtl::TextureDescriptor d = mtl::TextureDescriptor::Texture2D(pixelFormat, uint32_t(width), uint32_t(height), false);
    d.mipmapLevelCount = UploadLevelCount(format, false, width, height, 1, mipCount);
    d.usage = UploadUsage(pixelFormat);
    auto t = m_Device->newTexture(d);
    if (!t)
        return;
    size_t at = 0;
    for (uint32_t level = 0; level < d.mipmapLevelCount && data; ++level)
    {
        const uint32_t w = std::max(1u, uint32_t(width) >> level), h = std::max(1u, uint32_t(height) >> level);
        const size_t bytes = decompression.active ? decompression.SourceBytes(w, h)
                             : f.bytesPerPixel    ? size_t(w) * h * f.bytesPerPixel
                                                  : mtl::ImageBytes(f.pixelFormat, w, h);
        if (at + bytes > dataSize)
            break;
        const std::vector<uint8_t> decoded =
            decompression.active ? decompression.Decode(data + at, w, h, 1) : std::vector<uint8_t>();
        const uint8_t* level0 = decompression.active ? decoded.data() : data + at;
        std::vector<uint8_t> converted = ConvertLevel(f, level0, size_t(w) * h);
        const uint8_t* src = converted.empty() ? level0 : converted.data();
        const mtl::FormatInfo* info = mtl::GetFormatInfo(pixelFormat);
        const size_t rowBytes = info->blockWidth > 1
                                    ? size_t((w + info->blockWidth - 1) / info->blockWidth) * info->blockBytes
                                    : size_t(w) * info->blockBytes;
        t->replaceRegion(mtl::Region::Make2D(0, 0, w, h), level, src, rowBytes);
        at += bytes;
    }
    TextureMetal& record = m_Textures[texture.m_ID];
    record.texture = t;
    record.owned = true;
    if (!record.sampler)
        record.sampler = Sampler(TextureSamplerDesc{});
}

void GfxDeviceMetal::UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize,
                                       int size, GraphicsFormat graphicsFormat, int mipCount, uint32_t)
{
    int format = 0;
    bool sRGB = false;
    if (EngineFormatOfUpload(graphicsFormat, &format, &sRGB))
        UploadMetalTexture(texture, mtl::kTextureTypeCube, data, dataSize, size, size, 6, format, mipCount,
                           faceDataSize, sRGB);
}

void GfxDeviceMetal::UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height,
                                     int depth, GraphicsFormat graphicsFormat, int mipCount, uint32_t)
{
    int format = 0;
    bool sRGB = false;
    // Volumes are never sRGB.
    if (EngineFormatOfUpload(graphicsFormat, &format, &sRGB))
        UploadMetalTexture(texture, mtl::kTextureType3D, data, dataSize, width, height, depth, format, mipCount, 0,
                           false);
}

void GfxDeviceMetal::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t dataSize, int width,
                                          int height, int elementCount, GraphicsFormat graphicsFormat, int mipCount,
                                          uint32_t)
{
    int format = 0;
    bool sRGB = false;
    if (EngineFormatOfUpload(graphicsFormat, &format, &sRGB))
        UploadMetalTexture(texture, mtl::kTextureType2DArray, data, dataSize, width, height, elementCount, format,
                           mipCount, 0, sRGB);
}

void GfxDeviceMetal::UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t dataSize, int faceSize,
                                            int cubeCount, GraphicsFormat graphicsFormat, int mipCount, uint32_t)
{
    int format = 0;
    bool sRGB = false;
    // Levels one after the other, each holding every face of every cube.
    if (EngineFormatOfUpload(graphicsFormat, &format, &sRGB))
        UploadMetalTexture(texture, mtl::kTextureTypeCubeArray, data, dataSize, faceSize, faceSize, cubeCount, format,
                           mipCount, 0, sRGB);
}

void GfxDeviceMetal::UploadMetalTexture(TextureID texture, uint32_t textureType, const uint8_t* data, size_t dataSize,
                                        int width, int height, int slices, int format, int mipCount, size_t faceStride,
                                        bool sRGB)
{
    UploadFormat f;
    if (width <= 0 || height <= 0 || slices <= 0 || mipCount <= 0 || width > 16384 || height > 16384 || slices > 2048)
        return;
    const UploadDecompression decompression(format);
    if (decompression.active)
        format = decompression.target;
    if (!GetUploadFormat(format, &f) || !mtl::GetFormatInfo(f.pixelFormat))
    {
        ConsolePrintf("Metal: texture format %d is not supported\n", format);
        return;
    }
    if (!HasMetalClass(kMetalTextureDescriptor))
        return;
    const bool volume = textureType == mtl::kTextureType3D, cube = textureType == mtl::kTextureTypeCube;
    // A cube array's `slices` are cubes: six layers each, face by face.
    const bool cubeArray = textureType == mtl::kTextureTypeCubeArray;
    if (cubeArray && slices > 2048 / 6)
        return;
    const uint32_t pixelFormat = UploadPixelFormat(f, sRGB);
    mtl::TextureDescriptor d = mtl::TextureDescriptor::Texture2D(pixelFormat, uint32_t(width), uint32_t(height), false);
    d.textureType = textureType;
    d.mipmapLevelCount = UploadLevelCount(format, cube || cubeArray, width, height, volume ? slices : 1, mipCount);
    d.usage = UploadUsage(pixelFormat);
    if (volume)
        d.depth = uint32_t(slices);
    else if (!cube)
        d.arrayLength = uint32_t(slices);
    auto t = m_Device->newTexture(d);
    if (!t)
        return;
    const mtl::FormatInfo* info = mtl::GetFormatInfo(pixelFormat);
    // One level of one slice (or, for 3D, all of a level's images) at `at`.
    auto levelBytes = [&](uint32_t w, uint32_t h)
    {
        return decompression.active ? decompression.SourceBytes(w, h)
               : f.bytesPerPixel    ? size_t(w) * h * f.bytesPerPixel
                                    : mtl::ImageBytes(f.pixelFormat, w, h);
    };
    auto upload = [&](const uint8_t* src, uint32_t level, uint32_t slice, uint32_t w, uint32_t h, uint32_t images)
    {
        const std::vector<uint8_t> decoded =
            decompression.active ? decompression.Decode(src, w, h, images) : std::vector<uint8_t>();
        if (decompression.active)
            src = decoded.data();
        std::vector<uint8_t> converted = ConvertLevel(f, src, size_t(w) * h * images);
        const uint8_t* bytes = converted.empty() ? src : converted.data();
        const size_t rowBytes = info->blockWidth > 1
                                    ? size_t((w + info->blockWidth - 1) / info->blockWidth) * info->blockBytes
                                    : size_t(w) * info->blockBytes;
        t->replaceRegion(mtl::Region{{0, 0, 0}, {w, h, images}}, level, slice, bytes, rowBytes);
    };
    const uint32_t faces = cube ? 6 : 1;
    for (uint32_t face = 0; face < faces && data; ++face)
    {
        size_t at = cube ? face * faceStride : 0;
        for (uint32_t level = 0; level < d.mipmapLevelCount; ++level)
        {
            const uint32_t w = std::max(1u, uint32_t(width) >> level), h = std::max(1u, uint32_t(height) >> level);
            const uint32_t images = volume ? std::max(1u, uint32_t(slices) >> level) : 1;
            const uint32_t layers = cube || volume ? 1 : cubeArray ? 6 * uint32_t(slices) : uint32_t(slices);
            const size_t bytes = levelBytes(w, h) * images;
            for (uint32_t layer = 0; layer < layers; ++layer)
            {
                if (at + bytes > dataSize)
                    break;
                upload(data + at, level, cube ? face : layer, w, h, images);
                at += bytes;
            }
        }
    }
    TextureMetal& record = m_Textures[texture.m_ID];
    record.texture = t;
    record.owned = true;
    if (!record.sampler)
        record.sampler = Sampler(TextureSamplerDesc{});
}

namespace
{
// Writes a region of one level: the data converted from `format` into the
// texture's layout. False when the id has no texture, the format is not one
// the device uploads, or the region is not inside the level.
bool ReplaceMetalRegion(MetalTextureTable& textures, TextureID texture, const uint8_t* data, size_t dataSize,
                        int mipLevel, int x, int y, int width, int height, int format, bool sRGB)
{
    auto it = textures.find(texture.m_ID);
    UploadFormat f;
    if (it == textures.end() || !it->second->texture || !data || !GetUploadFormat(format, &f) || !f.bytesPerPixel ||
        x < 0 || y < 0 || width <= 0 || height <= 0 || mipLevel < 0)
        return false;
    if (size_t(width) * height * f.bytesPerPixel > dataSize)
        return false;
    mtl::Texture& t = *it->second->texture;
    if (uint32_t(mipLevel) >= t.mipmapLevelCount() || uint32_t(x + width) > std::max(1u, t.width() >> mipLevel) ||
        uint32_t(y + height) > std::max(1u, t.height() >> mipLevel))
        return false;
    std::vector<uint8_t> converted = ConvertLevel(f, data, size_t(width) * height);
    const uint8_t* src = converted.empty() ? data : converted.data();
    const uint32_t layout = sRGB && f.srgbPixelFormat ? f.srgbPixelFormat : f.pixelFormat;
    const uint32_t bpp = mtl::BytesPerPixel(layout);
    t.replaceRegion(mtl::Region::Make2D(uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height)),
                    uint32_t(mipLevel), src, size_t(width) * bpp);
    return true;
}
} // namespace

int32_t MetalReadbackFormat(uint32_t pixelFormat)
{
    switch (pixelFormat)
    {
    case mtl::kPixelFormatRGBA8Unorm:
    case mtl::kPixelFormatRGBA8Unorm_sRGB:
        return kTexFormatRGBA32;
    case mtl::kPixelFormatRGBA16Float:
        return kTexFormatRGBAHalf;
    case mtl::kPixelFormatRGBA32Float:
        return kTexFormatRGBAFloat;
    default:
        return kTexFormatBGRA32;
    }
}

void GfxDeviceMetal::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel,
                                            int x, int y, int width, int height, int format)
{
    ReplaceMetalRegion(m_Textures, texture, data, dataSize, mipLevel, x, y, width, height, format, false);
}

void GfxDeviceMetal::UploadMetalTextureSubRect(TextureID texture, const uint8_t* data, size_t dataSize, int x, int y,
                                               int width, int height, int format, bool sRGB)
{
    ReplaceMetalRegion(m_Textures, texture, data, dataSize, 0, x, y, width, height, format, sRGB);
}

void GfxDeviceMetal::InvokePluginTextureUpdate(RenderingPluginCallback callback,
                                               RenderingPluginTextureUpdateData& update)
{
    TextureID id;
    id.m_ID = int32_t(update.textureID);
    const auto it = m_Textures.find(id.m_ID);
    if (it == m_Textures.end() || !it->second->texture || !callback)
        return;
    // Held here: the callback may delete the texture (the upload looks the
    // id up again).
    const std::shared_ptr<mtl::Texture> held = it->second->texture;
    const mtl::Texture& t = *held;
    const int32_t format = MetalReadbackFormat(t.pixelFormat());
    update.format = uint32_t(format);
    update.width = t.width();
    update.height = t.height();
    // The bytes of one pixel of the readback format.
    update.bytesPerPixel = GetGraphicsFormatDesc(GetGraphicsFormat(format, false)).blockSize;
    update.data = nullptr;
    RunPluginCallback(callback, kRenderingPluginTextureUpdateBegin, &update);
    // Pixels in a layout of another size than the texture's (a format the
    // readback does not name) would land scrambled: they are not written.
    if (update.data && mtl::BytesPerPixel(t.pixelFormat()) == update.bytesPerPixel)
    {
        // The content is sRGB unless it renders in linear colour space.
        const bool sRGB = QueryShaderColorSpace() != 1;
        const size_t bytes = size_t(update.width) * update.height * update.bytesPerPixel;
        UploadMetalTextureSubRect(id, static_cast<const uint8_t*>(update.data), bytes, 0, 0, int(update.width),
                                  int(update.height), format, sRGB);
    }
    RunPluginCallback(callback, kRenderingPluginTextureUpdateEnd, &update);
}

void GfxDeviceMetal::SetTextureParams(TextureID texture, int dimension, const TextureSamplerDesc& params)
{
    (void)dimension;
    MetalTextureRecord& record = m_Textures[texture.m_ID];
    // Shadow sampling modes other than 0 (on) and 1 (off) keep the
    // comparison the texture had.
    TextureSamplerDesc desc = params;
    if (desc.shadowSamplingMode != 0 && desc.shadowSamplingMode != 1)
        desc.shadowSamplingMode = record.sampler && record.sampler->descriptor().compare ? 0 : 1;
    record.sampler = Sampler(desc);
}

const mtl::SamplerState* GfxDeviceMetal::GetTextureSampler(TextureID texture) const
{
    const auto it = m_Textures.find(texture.m_ID);
    return it == m_Textures.end() ? nullptr : it->second->sampler.get();
}

void GfxDeviceMetal::SetTextures(int shaderStage, int count, const GfxTextureParam* textures)
{
    if (shaderStage == kMetalComputeStage)
    {
        // On the compute encoder: texture slot in the unit's low 16 bits,
        // sampler slot in its high 16 (none from 16 up).
        for (int i = 0; i < count && m_ComputeEncoder; ++i)
        {
            const uint32_t unit = uint32_t(textures[i].samplerUnit);
            const uint32_t slot = unit & 0xFFFFu, sampler = unit >> 16;
            auto it = m_Textures.find(textures[i].textureID.m_ID);
            if (it == m_Textures.end() || !it->second->texture || slot >= 31)
                continue;
            m_ComputeEncoder->setTexture(it->second->texture, slot);
            if (sampler < 16)
                m_ComputeEncoder->setSamplerState(it->second->sampler ? it->second->sampler : m_DefaultSampler,
                                                  sampler);
        }
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        const uint32_t unit = uint32_t(textures[i].samplerUnit);
        if (shaderStage == kShaderFragment && (unit & kNoSamplerSlot) == kNoSamplerSlot)
        {
            // A texture alone at its slot, bound on the open pass at once.
            const uint32_t slot = unit & 0xFFFFu;
            auto it = m_Textures.find(textures[i].textureID.m_ID);
            if (m_Encoder && slot < 31 && it != m_Textures.end() && it->second->texture)
                m_Encoder->setFragmentTexture(it->second->texture, slot);
        }
        else if (textures[i].samplerUnit >= 0 && textures[i].samplerUnit < 16)
            m_BoundTextures[textures[i].samplerUnit] = textures[i].textureID.m_ID;
    }
}

void GfxDeviceMetal::DeleteTexture(TextureID texture)
{
    m_Textures.erase(texture.m_ID);
}

void GfxDeviceMetal::RegisterNativeTexture(TextureID texture, uintptr_t nativeTexture, int dimension)
{
    (void)dimension;
    if (!texture.IsValid())
        return;
    // The texture stays its maker's: the record only points at it. A known
    // id takes the new texture in place of its old one.
    auto* native = reinterpret_cast<mtl::Texture*>(nativeTexture);
    Lend(m_Textures[texture.m_ID],
         native ? std::shared_ptr<mtl::Texture>(std::shared_ptr<mtl::Texture>(), native) : nullptr);
}

void GfxDeviceMetal::UnregisterNativeTexture(TextureID texture)
{
    m_Textures.erase(texture.m_ID);
}

uintptr_t GfxDeviceMetal::GetNativeTexturePointer(TextureID texture)
{
    auto it = m_Textures.find(texture.m_ID);
    return it == m_Textures.end() ? 0 : reinterpret_cast<uintptr_t>(it->second->texture.get());
}

bool GfxDeviceMetal::CreateColorSurfacePlatform(RenderSurfaceBase* s, uint32_t createFlags)
{
    if (s->metalTexture)
        return true; // the shell's
    const uint32_t samples = s->samples > 1 ? uint32_t(std::min(s->samples, 4)) : 1u;
    const bool sRGB = (createFlags & kSurfaceCreateSRGB) != 0;
    uint32_t format = MetalPixelFormatForRenderTextureFormat(s->format, sRGB);
    // Formats without a colour form of their own (depth, shadow map) keep
    // plain bytes behind their colour surface.
    if (format == mtl::kPixelFormatInvalid)
        format = sRGB ? mtl::kPixelFormatRGBA8Unorm_sRGB : mtl::kPixelFormatRGBA8Unorm;
    if (!HasMetalClass(kMetalTextureDescriptor))
        return false;
    mtl::TextureDescriptor d =
        mtl::TextureDescriptor::Texture2D(format, uint32_t(std::max(1, s->width)), uint32_t(std::max(1, s->height)),
                                          (createFlags & kSurfaceCreateMipmap) != 0);
    d.usage = mtl::kTextureUsageRenderTarget | mtl::kTextureUsageShaderRead;
    if (createFlags & kSurfaceCreateRandomWrite)
        d.usage |= mtl::kTextureUsageShaderWrite;
    // Volume, cube and array surfaces render into one slice at a time
    // (the targets' depth slice or cube face); they are single-sampled.
    const bool layered = s->dimension == kTexDim3D || s->dimension == kTexDimCUBE || s->dimension == kTexDim2DArray;
    if (s->dimension == kTexDim3D)
    {
        d.textureType = mtl::kTextureType3D;
        d.depth = uint32_t(std::max(1, s->depth));
        if (createFlags & kSurfaceCreateMipmap)
        {
            uint32_t levels = 1;
            for (uint32_t n = std::max({d.width, d.height, d.depth}); n > 1; n >>= 1)
                ++levels;
            d.mipmapLevelCount = levels;
        }
    }
    else if (s->dimension == kTexDimCUBE)
        d.textureType = mtl::kTextureTypeCube;
    else if (s->dimension == kTexDim2DArray)
    {
        d.textureType = mtl::kTextureType2DArray;
        d.arrayLength = uint32_t(std::max(1, s->depth));
    }
    if (samples > 1 && !layered)
    {
        d.textureType = mtl::kTextureType2DMultisample;
        d.sampleCount = samples == 3 ? 2 : samples;
        d.mipmapLevelCount = 1;
    }
    // A memoryless surface lives in the pass's tiles only (system 10 and later).
    if ((createFlags & kSurfaceCreateMemoryless) && GetGfxCaps().hasMemorylessSurfaces)
        d.storageMode = mtl::kStorageModeMemoryless;
    auto t = m_Device->newTexture(d);
    if (!t)
        return false;
    m_SurfaceTextures[s] = t;
    s->metalTexture = t.get();
    std::shared_ptr<mtl::Texture> sampled = t;
    if (samples > 1 && !layered)
    {
        mtl::TextureDescriptor r = mtl::TextureDescriptor::Texture2D(d.pixelFormat, d.width, d.height, false);
        r.usage = d.usage;
        // What it resolves into is kept: private where the surface was memoryless.
        if (d.storageMode == mtl::kStorageModeMemoryless)
            r.storageMode = mtl::kStorageModePrivate;
        sampled = m_Device->newTexture(r);
        if (!sampled)
            return false;
        // Kept here: a multisampled surface without a texture id of its own
        // (a render texture's, resolved into another surface) owns it alone.
        m_SurfaceResolveTextures[s] = sampled;
        s->metalResolveTexture = sampled.get();
    }
    if (s->textureID)
    {
        Lend(m_Textures[s->textureID], sampled);
    }
    return true;
}

mtl::TextureDescriptor GfxDeviceMetal::DepthSurfaceDescriptor(const RenderSurfaceBase& s, uint32_t createFlags,
                                                              uint32_t pixelFormat) const
{
    mtl::TextureDescriptor d = mtl::TextureDescriptor::Texture2D(pixelFormat, uint32_t(std::max(1, s.width)),
                                                                 uint32_t(std::max(1, s.height)), false);
    // A volume's depth is one plane rendered against each slice in turn.
    const bool mipmapped = (createFlags & kSurfaceCreateMipmap) != 0;
    if (s.dimension == kTexDimCUBE)
        d.textureType = mtl::kTextureTypeCube;
    else if (s.dimension == kTexDim2DArray)
    {
        d.textureType = mtl::kTextureType2DArray;
        d.arrayLength = uint32_t(std::max(1, s.depth));
    }
    if (mipmapped)
    {
        uint32_t levels = 1;
        for (uint32_t size = std::max(d.width, d.height); size > 1; size >>= 1)
            ++levels;
        d.mipmapLevelCount = levels;
    }
    // Multisampled depth of a single 2D plane; layered surfaces render one
    // slice at a time, single-sampled, as their colour surfaces do.
    if (s.samples > 1 && d.textureType == mtl::kTextureType2D)
    {
        d.textureType = mtl::kTextureType2DMultisample;
        d.sampleCount = s.samples >= 4 ? 4 : 2;
        d.mipmapLevelCount = 1;
    }
    d.usage = mtl::kTextureUsageRenderTarget | mtl::kTextureUsageShaderRead;
    if (createFlags & kSurfaceCreateRandomWrite)
        d.usage |= mtl::kTextureUsageShaderWrite;
    if ((createFlags & kSurfaceCreateMemoryless) && GetGfxCaps().hasMemorylessSurfaces)
        d.storageMode = mtl::kStorageModeMemoryless;
    return d;
}

bool GfxDeviceMetal::CreateDepthSurfacePlatform(RenderSurfaceBase* s, uint32_t createFlags)
{
    if (s->metalTexture || s->backBuffer)
        return true;
    if (s->format == kDepthFormatNone)
        return true; // no depth asked for
    if (!HasMetalClass(kMetalTextureDescriptor))
        return false;
    // Depth in Depth32Float, and for a format with stencil a Stencil8
    // texture beside it.
    const mtl::TextureDescriptor d = DepthSurfaceDescriptor(*s, createFlags, mtl::kPixelFormatDepth32Float);
    auto t = m_Device->newTexture(d);
    if (!t)
        return false;
    m_SurfaceTextures[s] = t;
    s->metalTexture = t.get();
    const bool withStencil = s->format == kDepthFormatMin24bits_Stencil;
    if (withStencil)
    {
        mtl::TextureDescriptor sd = d;
        sd.pixelFormat = mtl::kPixelFormatStencil8;
        auto stencil = m_Device->newTexture(sd);
        if (!stencil)
            return false;
        m_SurfaceStencilTextures[s] = stencil;
        s->metalStencilTexture = stencil.get();
    }
    // Depth that resolves through the pass (GPU family 3) gets its
    // single-sample textures now; below it they are made when a pass asks
    // for single-sample depth.
    if (d.sampleCount > 1 && m_Device->supportsFeatureSet(mtl::kFeatureSet_iOS_GPUFamily3_v1))
        CreateSingleSampleDepth(s);
    std::shared_ptr<mtl::Texture> sampled = t;
    if (auto it = m_SurfaceResolveTextures.find(s); it != m_SurfaceResolveTextures.end())
        sampled = it->second;
    if (s->textureID)
    {
        Lend(m_Textures[s->textureID], sampled);
    }
    return true;
}

void GfxDeviceMetal::DestroyRenderSurfacePlatform(RenderSurfaceBase* s)
{
    if (m_Targets.depth == s)
        m_Targets.depth = nullptr;
    for (auto& c : m_Targets.color)
        if (c == s)
        {
            EndEncoder();
            c = nullptr;
        }
    auto it = m_SurfaceTextures.find(s);
    if (it != m_SurfaceTextures.end())
    {
        if (s->metalTexture == it->second.get())
            s->metalTexture = nullptr;
        s->metalResolveTexture = nullptr;
        m_SurfaceTextures.erase(it);
    }
    auto resolveIt = m_SurfaceResolveTextures.find(s);
    if (resolveIt != m_SurfaceResolveTextures.end())
    {
        if (s->metalResolveTexture == resolveIt->second.get())
            s->metalResolveTexture = nullptr;
        m_SurfaceResolveTextures.erase(resolveIt);
    }
    if (auto it = m_SurfaceStencilTextures.find(s); it != m_SurfaceStencilTextures.end())
    {
        if (s->metalStencilTexture == it->second.get())
            s->metalStencilTexture = nullptr;
        m_SurfaceStencilTextures.erase(it);
    }
    if (auto it = m_SurfaceStencilResolveTextures.find(s); it != m_SurfaceStencilResolveTextures.end())
    {
        if (s->metalResolveStencilTexture == it->second.get())
            s->metalResolveStencilTexture = nullptr;
        m_SurfaceStencilResolveTextures.erase(it);
    }
}

void GfxDeviceMetal::DiscardContents(RenderSurfaceBase* surface)
{
    // A back-buffer record stands for the shell's surface, whose hint the
    // pass reads.
    if (!surface)
        return;
    surface->loadAction = 2;
    Real(surface)->loadAction = 2;
}

void GfxDeviceMetal::SetSurfaceStoreAction(RenderSurfaceBase* surface, int32_t action)
{
    if (!surface)
        return;
    surface->storeAction = action;
    Real(surface)->storeAction = action;
}

void GfxDeviceMetal::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    source = Real(source);
    destination = Real(destination);
    if (!source || !destination || source == destination)
        return;
    // Multisampled passes resolve through their store actions already.
    std::shared_ptr<mtl::Texture> texture = TextureOf(source, true);
    if (!texture)
        texture = TextureOf(source);
    if (!texture)
        return;
    // Kept alive by the destination's texture record for as long as the
    // destination samples it.
    destination->metalTexture = texture.get();
    if (destination->textureID)
    {
        Lend(m_Textures[destination->textureID], texture);
    }
}

void GfxDeviceMetal::ResolveDepthIntoTexture(RenderSurfaceBase*, RenderSurfaceBase* depthSurface)
{
    std::shared_ptr<mtl::Texture> from = TextureOf(m_Targets.depth);
    std::shared_ptr<mtl::Texture> to = TextureOf(depthSurface);
    if (!from || !to || from == to)
        return;
    // A blit copies only between textures of one format and sample count.
    if (from->pixelFormat() != to->pixelFormat() || from->sampleCount() != to->sampleCount())
        return;
    const uint32_t width = std::min(from->width(), to->width());
    const uint32_t height = std::min(from->height(), to->height());
    EndEncoder();
    if (!EnsureCommandBuffer())
        return;
    auto blit = m_CommandBuffer->blitCommandEncoder();
    if (!blit)
        return;
    blit->copyFromTexture(from, 0, 0, mtl::Origin{}, mtl::Size3{width, height, 1}, to, 0, 0, mtl::Origin{});
    blit->endEncoding();
}
