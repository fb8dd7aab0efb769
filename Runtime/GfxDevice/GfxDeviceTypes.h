#pragma once
// Value types shared by the graphics device and its callers: rectangles,
// clear flags, render-state descriptors, formats, vertex layouts, buffer
// descriptions and draw ranges. Numbers are stored data: keep them as they are.
#include <bit>
#include <cstdint>

struct RectInt
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const RectInt&) const = default;
};

enum GfxClearFlags : uint32_t
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
    kGfxClearAll = 7,
};

enum CompareFunction : uint8_t
{
    kFuncDisabled = 0, // behaves as always
    kFuncNever = 1,
    kFuncLess = 2,
    kFuncEqual = 3,
    kFuncLEqual = 4,
    kFuncGreater = 5,
    kFuncNotEqual = 6,
    kFuncGEqual = 7,
    kFuncAlways = 8,
};

enum BlendMode : uint8_t
{
    kBlendZero = 0,
    kBlendOne = 1,
    kBlendDstColor = 2,
    kBlendSrcColor = 3,
    kBlendOneMinusDstColor = 4,
    kBlendSrcAlpha = 5,
    kBlendOneMinusSrcColor = 6,
    kBlendDstAlpha = 7,
    kBlendOneMinusDstAlpha = 8,
    kBlendSrcAlphaSaturate = 9,
    kBlendOneMinusSrcAlpha = 10,
};

enum BlendOp : uint8_t
{
    kBlendOpAdd = 0,
    kBlendOpSub = 1,
    kBlendOpRevSub = 2,
    kBlendOpMin = 3,
    kBlendOpMax = 4,
    // 5 to 20 logical operations, 21 to 35 advanced equations.
};

enum StencilOp : uint8_t
{
    kStencilOpKeep = 0,
    kStencilOpZero = 1,
    kStencilOpReplace = 2,
    kStencilOpIncrSat = 3,
    kStencilOpDecrSat = 4,
    kStencilOpInvert = 5,
    kStencilOpIncrWrap = 6,
    kStencilOpDecrWrap = 7,
};

enum CullMode : int32_t
{
    kCullOff = 0,
    kCullFront = 1,
    kCullBack = 2,
};

// Colour write mask bits.
enum : uint8_t
{
    kColorWriteA = 1,
    kColorWriteB = 2,
    kColorWriteG = 4,
    kColorWriteR = 8,
    kColorWriteAll = 15,
};

struct RenderTargetBlendDesc
{
    uint8_t writeMask = kColorWriteAll;
    uint8_t srcBlend = kBlendOne;
    uint8_t dstBlend = kBlendZero;
    uint8_t srcBlendAlpha = kBlendOne;
    uint8_t dstBlendAlpha = kBlendZero;
    uint8_t blendOp = kBlendOpAdd;
    uint8_t blendOpAlpha = kBlendOpAdd;
    bool operator==(const RenderTargetBlendDesc&) const = default;
};

struct BlendStateDesc
{
    RenderTargetBlendDesc renderTarget[8];
    bool separateMRTBlend = false;
    bool alphaToMask = false;
    bool operator==(const BlendStateDesc&) const = default;
};

struct DepthStateDesc
{
    bool depthWrite = true;
    uint8_t depthFunc = kFuncLEqual;
    bool operator==(const DepthStateDesc&) const = default;
};

struct StencilStateDesc
{
    bool stencilEnable = false;
    uint8_t readMask = 0xFF;
    uint8_t writeMask = 0xFF;
    uint8_t stencilFuncFront = kFuncAlways;
    uint8_t stencilPassOpFront = kStencilOpKeep;
    uint8_t stencilFailOpFront = kStencilOpKeep;
    uint8_t stencilZFailOpFront = kStencilOpKeep;
    uint8_t stencilFuncBack = kFuncAlways;
    uint8_t stencilPassOpBack = kStencilOpKeep;
    uint8_t stencilFailOpBack = kStencilOpKeep;
    uint8_t stencilZFailOpBack = kStencilOpKeep;
    bool operator==(const StencilStateDesc&) const = default;
};

struct RasterStateDesc
{
    int32_t cullMode = kCullBack;
    int32_t depthBias = 0;
    float slopeScaledDepthBias = 0.0f;
    bool depthClip = true;
    bool operator==(const RasterStateDesc&) const = default;
};

// Immutable state objects: one per distinct descriptor, alive as long as the
// device. The descriptor comes first; back-ends read it when binding.
struct DeviceBlendState
{
    BlendStateDesc sourceState;
};
struct DeviceDepthState
{
    DepthStateDesc sourceState;
};
struct DeviceStencilState
{
    StencilStateDesc sourceState;
};
struct DeviceRasterState
{
    RasterStateDesc sourceState;
};

// Engine texture formats: stored numbers, never renumbered. The device uploads
// the uncompressed ones it marks in the capabilities; the texture classes
// convert or decode the others first. 1000-1002 exist only for the image
// converters and are not texture formats.
enum TextureFormat : int32_t
{
    kTexFormatNone = 0,
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatR16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatRHalf = 15,
    kTexFormatRGHalf = 16,
    kTexFormatRGBAHalf = 17,
    kTexFormatRFloat = 18,
    kTexFormatRGFloat = 19,
    kTexFormatRGBAFloat = 20,
    kTexFormatYUY2 = 21,
    kTexFormatRGB9e5Float = 22,
    kTexFormatRGBFloat = 23,
    kTexFormatBC6H = 24,
    kTexFormatBC7 = 25,
    kTexFormatBC4 = 26,
    kTexFormatBC5 = 27,
    kTexFormatDXT1Crunched = 28,
    kTexFormatDXT5Crunched = 29,
    kTexFormatPVRTC2bppRGB = 30,
    kTexFormatPVRTC2bppRGBA = 31,
    kTexFormatPVRTC4bppRGB = 32,
    kTexFormatPVRTC4bppRGBA = 33,
    kTexFormatETC1RGB = 34,
    kTexFormatATCRGB = 35,
    kTexFormatATCRGBA = 36,
    kTexFormatEACFormat41 = 41,
    kTexFormatEACFormat42 = 42,
    kTexFormatEACFormat43 = 43,
    kTexFormatEACFormat44 = 44,
    kTexFormatETC2RGB = 45,
    kTexFormatETC2RGBA1 = 46,
    kTexFormatETC2RGBA8 = 47,
    kTexFormatASTCRGB4x4 = 48,
    kTexFormatASTCRGB5x5 = 49,
    kTexFormatASTCRGB6x6 = 50,
    kTexFormatASTCRGB8x8 = 51,
    kTexFormatASTCRGB10x10 = 52,
    kTexFormatASTCRGB12x12 = 53,
    kTexFormatASTCRGBA4x4 = 54,
    kTexFormatASTCRGBA5x5 = 55,
    kTexFormatASTCRGBA6x6 = 56,
    kTexFormatASTCRGBA8x8 = 57,
    kTexFormatASTCRGBA10x10 = 58,
    kTexFormatASTCRGBA12x12 = 59,
    kTexFormatETC1Crunched = 60,
    kTexFormatETC2RGBA8Crunched = 61,
    kTexFormatRG16 = 62,
    kTexFormatR8 = 63,
    kTexFormatCount = 64,
    kTexFormatABGR32 = 1000,
    kTexFormatLuminance8 = 1001,
    kTexFormatARGB1555 = 1002,
};

// Render-texture formats of colour surfaces.
enum RenderTextureFormat : int32_t
{
    kRTFormatARGB32 = 0,
    kRTFormatDepth = 1,
    kRTFormatARGBHalf = 2,
    kRTFormatShadowMap = 3,
    kRTFormatRGB565 = 4,
    kRTFormatARGB4444 = 5,
    kRTFormatARGB1555 = 6,
    kRTFormatDefault = 7,
    kRTFormatARGB2101010 = 8,
    kRTFormatDefaultHDR = 9,
    kRTFormatARGBFloat = 11,
    kRTFormatRGFloat = 12,
    kRTFormatRGHalf = 13,
    kRTFormatRFloat = 14,
    kRTFormatRHalf = 15,
    kRTFormatR8 = 16,
    kRTFormatCount = 64,
};

enum DepthBufferFormat : int32_t
{
    kDepthFormatNone = 0,
    kDepthFormatMin16bits_NoStencil = 1,
    kDepthFormatMin24bits_Stencil = 2,
};

enum TextureDimension : int32_t
{
    kTexDimUnknown = -1,
    kTexDimNone = 0,
    kTexDimAny = 1,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCUBE = 4,
    kTexDim2DArray = 5,
    kTexDimCubeArray = 6,
};

// A texture id: process-wide, first id 11, never reused. 0 is none.
struct TextureID
{
    int32_t m_ID = 0;
    bool IsValid() const { return m_ID != 0; }
    bool operator==(const TextureID&) const = default;
};

enum TextureFilterMode : int32_t
{
    kTexFilterNearest = 0,
    kTexFilterBilinear = 1,
    kTexFilterTrilinear = 2,
};

enum TextureWrapMode : int32_t
{
    kTexWrapRepeat = 0,
    kTexWrapClamp = 1,
    kTexWrapMirror = 2,
};

// How a texture is sampled, as the texture module resolves its settings for
// the device: 40 bytes, carried byte for byte through the threaded stream.
// Shadow sampling mode: 0 depth comparison on, 1 off, other values leave the
// texture's comparison as it is. Colour space 1: the texture holds sRGB data
// that sampling decodes.
struct TextureSamplerDesc
{
    int32_t dimension = kTexDim2D;
    int32_t filterMode = kTexFilterBilinear;
    int32_t wrapU = kTexWrapClamp;
    int32_t wrapV = kTexWrapClamp;
    int32_t wrapW = kTexWrapClamp;
    int32_t anisoLevel = 1;
    float mipBias = 0.0f;
    uint8_t hasMipMap = 0;
    uint8_t padding[3] = {0, 0, 0}; // kept zero: the record is compared and sent as bytes
    int32_t colorSpace = 0;
    int32_t shadowSamplingMode = 2;
};
static_assert(sizeof(TextureSamplerDesc) == 40, "the sampler record is 40 bytes");

// One texture bound to a sampler unit of a shader stage.
struct GfxTextureParam
{
    int32_t samplerUnit = 0;
    TextureID textureID;
    int32_t dimension = kTexDim2D;
};

enum ShaderType : int32_t
{
    kShaderNone = 0,
    kShaderVertex = 1,
    kShaderFragment = 2,
};

// Vertex channels and formats.
enum ShaderChannel : int32_t
{
    kShaderChannelVertex = 0,
    kShaderChannelNormal = 1,
    kShaderChannelColor = 2,
    kShaderChannelTexCoord0 = 3,
    kShaderChannelTexCoord1 = 4,
    kShaderChannelTexCoord2 = 5,
    kShaderChannelTexCoord3 = 6,
    kShaderChannelTangent = 7,
    kShaderChannelCount = 8,
};

// `mask` with every channel between the lowest and the highest of colour and
// the four texture coordinates (bits 2 to 6) added, so that a batch's layout
// of those channels has no holes.
constexpr uint32_t FillChannelMaskGaps(uint32_t mask)
{
    const uint32_t range = mask & 0x7Cu;
    if (range == 0)
        return mask;
    const int low = std::countr_zero(range), high = 31 - std::countl_zero(range);
    return mask | (((1u << (high + 1)) - 1) & ~((1u << low) - 1));
}

// Element formats of vertex channels; stored in mesh data, so the numbers
// are fixed. Formats 2 and 3 are both unsigned normalized bytes: 2 is the
// colour channel's own format.
enum VertexChannelFormat : uint8_t
{
    kVertexFormatFloat = 0,
    kVertexFormatFloat16 = 1,
    kVertexFormatColor = 2,
    kVertexFormatUNorm8 = 3,
    kVertexFormatSNorm8 = 4,
    kVertexFormatUNorm16 = 5,
    kVertexFormatSNorm16 = 6,
    kVertexFormatUInt8 = 7,
    kVertexFormatSInt8 = 8,
    kVertexFormatUInt16 = 9,
    kVertexFormatSInt16 = 10,
    kVertexFormatUInt32 = 11,
    kVertexFormatSInt32 = 12,
    kVertexFormatCount = 13,
};

// One channel of a vertex layout; dimension 0 means the channel is absent.
struct ChannelInfo
{
    uint8_t stream = 0;
    uint8_t offset = 0;
    uint8_t format = kVertexFormatFloat;
    uint8_t dimension = 0;
    bool operator==(const ChannelInfo&) const = default;
};

struct VertexChannelsLayout
{
    ChannelInfo channels[kShaderChannelCount];
    bool operator==(const VertexChannelsLayout&) const = default;
};

enum GfxPrimitiveType : int32_t
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5,
};

// Upload flags of the texture upload operations: the caller's note that the
// data is sRGB-encoded colour. The graphics format it maps to carries this to
// the device, which does not read the flag.
enum TextureUploadFlags : uint32_t
{
    kTextureUploadSRGB = 0x100,
};

// Render-surface creation flags.
enum RenderSurfaceFlags : uint32_t
{
    kSurfaceCreateMipmap = 0x2,
    kSurfaceCreateSRGB = 0x4,
    kSurfaceCreateShadowMap = 0x8,
    // A dummy surface, or one whose creation failed: never attached.
    kSurfaceCreateNeverUsed = 0x40,
    kSurfaceCreateAutoGenMips = 0x80,
    // Kernels write the texture as an image: its storage is made immutable.
    kSurfaceCreateRandomWrite = 0x100,
    // Lives only in tile memory while bound, where the GPU allows it.
    kSurfaceCreateMemoryless = 0x2000,
};

// Pixels in CPU memory that a readback writes: rows bottom-up, `rowBytes` apart.
struct GfxImageReference
{
    int32_t format = kTexFormatRGBA32; // RGBA32, ARGB32, BGRA32, RGB24, Alpha8 or RGBAFloat
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;
    uint8_t* data = nullptr;
};

enum GfxBufferTarget : uint32_t
{
    kGfxBufferTargetVertex = 1,
    kGfxBufferTargetIndex = 2,
    kGfxBufferTargetConstant = 4,
    // The compute kinds of a buffer's target flags (Metal makes such a buffer
    // a compute buffer), and among them the kinds that carry a counter.
    kGfxBufferTargetComputeKinds = 0x7C,
    kGfxBufferTargetCounterKinds = 0x30,
};

enum GfxBufferMode : uint32_t
{
    kGfxBufferModeImmutable = 0,
    kGfxBufferModeDynamic = 1,
};

// Flags of a buffer's creation and update. With the data-by-pointer bit the
// caller keeps the data unchanged until the device has read it (on the
// threaded device: until the command ran), so only its address travels to
// the worker; without it the bytes are copied on the way.
enum GfxBufferDataFlags : uint32_t
{
    kGfxBufferDataByPointer = 1u << 0,
};

struct GfxBufferDesc
{
    uint32_t size = 0;
    uint32_t target = kGfxBufferTargetVertex;
    uint32_t mode = kGfxBufferModeImmutable;
    uint32_t stride = 0;
    // A compute kind's compute buffer id (0: the device hands out one).
    uint32_t computeBufferID = 0;
};

// One sub-mesh draw: topology, first index byte, index count, base vertex,
// first vertex, vertex count, instance count, and the caller's per-draw value
// (handed to programs that read the per-draw information block).
struct DrawBuffersRange
{
    int32_t topology = kPrimitiveTriangles;
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    int32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t instanceCount = 0;
    int32_t drawCallValue = 0;
};

class GfxBuffer;

struct VertexStreamSource
{
    GfxBuffer* buffer = nullptr;
    uint32_t stride = 0;
    uint32_t offset = 0;
};

// Vertex-declaration base; the back-end keeps its own binding data.
class VertexDeclaration
{
public:
    virtual ~VertexDeclaration() = default;
    VertexChannelsLayout layout;
};
