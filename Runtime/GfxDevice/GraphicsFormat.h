#pragma once
// Graphics formats: the number of every pixel layout a GPU texture, render
// surface or CPU image can have (0 to 145, 0 = none), with one constant
// descriptor row each. Everything below the asset level speaks these numbers;
// asset texture formats and render-texture formats map onto them.
#include <cstdint>

#include "engine/core/strings/CoreString.h"

using GraphicsFormat = uint32_t;

// The members the engine names in code; every other member is known by its
// number and display name.
enum : GraphicsFormat
{
    kFormatNone = 0,
    kFormatR8G8B8_SRGB = 3,
    kFormatR8G8B8A8_SRGB = 4,
    kFormatR8_UNorm = 5,
    kFormatR8G8_UNorm = 6,
    kFormatR8G8B8_UNorm = 7,
    kFormatR8G8B8A8_UNorm = 8,
    kFormatR16_UNorm = 21,
    kFormatR16_SFloat = 45,
    kFormatR16G16_SFloat = 46,
    kFormatR16G16B16A16_SFloat = 48,
    kFormatR32_SFloat = 49,
    kFormatR32G32_SFloat = 50,
    kFormatR32G32B32_SFloat = 51,
    kFormatR32G32B32A32_SFloat = 52,
    kFormatR5G6B5_UNormPack16 = 53,
    kFormatRGBA4_UNormPack16 = 55,
    kFormatE5B9G9R9_UFloatPack32 = 59,
    kFormatA8_UNorm = 61,
    kFormatA16_UNorm = 62,
    kFormatB8G8R8_SRGB = 63,
    kFormatB8G8R8A8_SRGB = 64,
    kFormatB8G8R8_UNorm = 65,
    kFormatB8G8R8A8_UNorm = 66,
    kFormatB4G4R4A4_UNormPack16 = 75,
    kFormatA8R8G8B8_SRGB = 84,
    kFormatA8R8G8B8_UNorm = 85,
    kFormatA32R32G32B32_SFloat = 86,
    kFormatD16_UNorm = 87,
    kFormatD24_UNorm_S8_UInt = 89,
    kFormatRGBA_DXT1_UNorm = 94,
    kFormatRGB_PVRTC_2Bpp_UNorm = 108,
    kFormatRGB_ETC_UNorm = 117,
    kFormatRGB_ETC2_UNorm = 119,
    kFormatRGB_A1_ETC2_UNorm = 121,
    kFormatRGBA_ETC2_UNorm = 123,
    kFormatRGBA_ASTC4X4_UNorm = 129,
    kFormatYUV2 = 140,
    kFormatVideo = 145,
    kGraphicsFormatCount = 146,
};

// Flag bits of a descriptor row.
enum : uint32_t
{
    kFormatFlagCompressed = 0x1,
    kFormatFlagPacked = 0x2,
    kFormatFlagSRGB = 0x4,
    kFormatFlagNormalized = 0x8,
    kFormatFlagUnsigned = 0x10,
    kFormatFlagSigned = 0x20,
    kFormatFlagInteger = 0x40,
    kFormatFlagIEEE754 = 0x80,
    kFormatFlagDepth = 0x100,
    kFormatFlagStencil = 0x200,
    kFormatFlagBlockPadded = 0x400,
};

// Swizzle entries: stored channel 0..3, or a constant.
enum : int32_t
{
    kFormatSwizzleR = 0,
    kFormatSwizzleG = 1,
    kFormatSwizzleB = 2,
    kFormatSwizzleA = 3,
    kFormatSwizzle0 = 4,
    kFormatSwizzle1 = 5,
};

struct GraphicsFormatDesc
{
    uint8_t blockSize; // bytes of one block (of one pixel when uncompressed)
    uint8_t blockWidth;
    uint8_t blockHeight;
    uint8_t blockDepth;
    int32_t swizzle[4];          // for the red, green, blue, alpha a shader reads
    int32_t fallbackFormat;      // next format to try; 0 ends the chain
    int32_t alphaFormat;         // the variant with alpha; 0 where there is none
    int32_t textureFormat;       // asset texture format with this layout; 0 none
    int32_t renderTextureFormat; // 28 when none
    uint8_t colorComponents;
    uint8_t alphaComponents;
    const char* name; // base name of packed and compressed formats
    uint32_t flags;
};

// `format` must be a member (0..145); no query checks it.
const GraphicsFormatDesc& GetGraphicsFormatDesc(GraphicsFormat format);
uint8_t GetColorComponentCount(GraphicsFormat format);
uint8_t GetAlphaComponentCount(GraphicsFormat format);
bool IsCompressedFormat(GraphicsFormat format);
bool IsAlphaOnlyFormat(GraphicsFormat format);
bool IsDepthFormat(GraphicsFormat format);
bool IsStencilFormat(GraphicsFormat format);
bool IsIEEE754Format(GraphicsFormat format);
bool IsFloat32Format(GraphicsFormat format);
bool IsHalfFormat(GraphicsFormat format);
bool IsNonNormalizedFormat(GraphicsFormat format);
bool IsSRGBFormat(GraphicsFormat format);
uint32_t GetFormatBlockSize(GraphicsFormat format);
uint32_t GetFormatMinimumDimension(GraphicsFormat format);
int64_t ComputeGraphicsFormatImageSize(int32_t width, int32_t height, GraphicsFormat format);
int64_t ComputeGraphicsFormatVolumeSize(int32_t width, int32_t height, int32_t depth, GraphicsFormat format);
int32_t GraphicsFormatToTextureFormat(GraphicsFormat format);
CoreString GetFormatName(GraphicsFormat format);

struct SampleCountCapability
{
    int32_t capabilityBit;
    int32_t sampleCount;
};
// Rows 0..3 of the usage table: which usage bit of a format's capability word
// says it renders with that many samples.
SampleCountCapability GetSampleCountCapability(int index);

// The graphics format an asset texture format (0..63) uploads as, linear or
// sRGB; formats without an sRGB variant answer their linear one, values that
// are not texture formats answer 0.
GraphicsFormat GetGraphicsFormat(int32_t textureFormat, bool sRGB);
// The other way round, for the device's uploads: the texture format that
// uploads as `format`, linear or sRGB (the row's own texture format where it
// does, else the first in number order); 0 when no texture format does.
// Whether the upload is sRGB is `IsSRGBFormat`.
int32_t GetTextureFormatOfUpload(GraphicsFormat format);
