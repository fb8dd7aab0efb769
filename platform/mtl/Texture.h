#pragma once
// Metal textures and their descriptors. A texture's pixels live in an
// OpenGL ES texture on the GL thread (made on first use, so textures nothing
// draws with cost no GPU memory), stored as Metal stores them: row 0 is the
// top row, BGRA formats keep their byte order in replaceRegion and getBytes.
// A texture can also sit over CPU storage owned elsewhere (a pixel buffer):
// its bytes are what draws sample, uploaded when a command buffer runs.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat::mtl
{
enum PixelFormat : uint32_t
{
    kPixelFormatInvalid = 0,
    kPixelFormatA8Unorm = 1,
    kPixelFormatR8Unorm = 10,
    kPixelFormatR8Unorm_sRGB = 11,
    kPixelFormatR16Unorm = 20,
    kPixelFormatR16Float = 25,
    kPixelFormatRG8Unorm = 30,
    kPixelFormatRG8Unorm_sRGB = 31,
    kPixelFormatB5G6R5Unorm = 40,
    kPixelFormatA1BGR5Unorm = 41,
    kPixelFormatABGR4Unorm = 42,
    kPixelFormatR32Sint = 53,
    kPixelFormatR32Float = 55,
    kPixelFormatRG16Unorm = 60,
    kPixelFormatRG16Float = 65,
    kPixelFormatRGBA8Unorm = 70,
    kPixelFormatRGBA8Unorm_sRGB = 71,
    kPixelFormatBGRA8Unorm = 80,
    kPixelFormatBGRA8Unorm_sRGB = 81,
    kPixelFormatRGB10A2Unorm = 90,
    kPixelFormatRG11B10Float = 92,
    kPixelFormatRGB9E5Float = 93,
    kPixelFormatRG32Sint = 103,
    kPixelFormatRG32Float = 105,
    kPixelFormatRGBA16Unorm = 110,
    kPixelFormatRGBA16Uint = 113,
    kPixelFormatRGBA16Float = 115,
    kPixelFormatRGBA32Sint = 123,
    kPixelFormatRGBA32Float = 125,
    kPixelFormatPVRTC_RGB_2BPP = 160,
    kPixelFormatPVRTC_RGB_2BPP_sRGB = 161,
    kPixelFormatPVRTC_RGB_4BPP = 162,
    kPixelFormatPVRTC_RGB_4BPP_sRGB = 163,
    kPixelFormatPVRTC_RGBA_2BPP = 164,
    kPixelFormatPVRTC_RGBA_2BPP_sRGB = 165,
    kPixelFormatPVRTC_RGBA_4BPP = 166,
    kPixelFormatPVRTC_RGBA_4BPP_sRGB = 167,
    kPixelFormatEAC_R11Unorm = 170,
    kPixelFormatEAC_R11Snorm = 172,
    kPixelFormatEAC_RG11Unorm = 174,
    kPixelFormatEAC_RG11Snorm = 176,
    kPixelFormatEAC_RGBA8 = 178,
    kPixelFormatEAC_RGBA8_sRGB = 179,
    kPixelFormatETC2_RGB8 = 180,
    kPixelFormatETC2_RGB8_sRGB = 181,
    kPixelFormatETC2_RGB8A1 = 182,
    kPixelFormatETC2_RGB8A1_sRGB = 183,
    kPixelFormatASTC_4x4_sRGB = 186,
    kPixelFormatASTC_5x5_sRGB = 188,
    kPixelFormatASTC_6x6_sRGB = 190,
    kPixelFormatASTC_8x8_sRGB = 194,
    kPixelFormatASTC_10x10_sRGB = 198,
    kPixelFormatASTC_12x12_sRGB = 200,
    kPixelFormatASTC_4x4_LDR = 204,
    kPixelFormatASTC_5x5_LDR = 206,
    kPixelFormatASTC_6x6_LDR = 208,
    kPixelFormatASTC_8x8_LDR = 212,
    kPixelFormatASTC_10x10_LDR = 216,
    kPixelFormatASTC_12x12_LDR = 218,
    kPixelFormatGBGR422 = 240,
    kPixelFormatDepth16Unorm = 250,
    kPixelFormatDepth32Float = 252,
    kPixelFormatStencil8 = 253,
    kPixelFormatDepth24Unorm_Stencil8 = 255,
    kPixelFormatDepth32Float_Stencil8 = 260,
    kPixelFormatBGRA10_XR = 552,
    kPixelFormatBGRA10_XR_sRGB = 553,
    kPixelFormatBGR10_XR = 554,
    kPixelFormatBGR10_XR_sRGB = 555,
};

enum TextureUsage : uint32_t
{
    kTextureUsageUnknown = 0,
    kTextureUsageShaderRead = 1,
    kTextureUsageShaderWrite = 2,
    kTextureUsageRenderTarget = 4,
    kTextureUsagePixelFormatView = 16,
};

// Where a texture's memory lives; memoryless textures exist only in the
// tiles of a pass (the stand-in keeps the mode and stores them as any other).
enum StorageMode : uint32_t
{
    kStorageModeShared = 0,
    kStorageModePrivate = 2,
    kStorageModeMemoryless = 3,
};

enum TextureType : uint32_t
{
    kTextureType2D = 2,
    kTextureType2DArray = 3,
    kTextureType2DMultisample = 4,
    kTextureTypeCube = 5,
    kTextureTypeCubeArray = 6,
    kTextureType3D = 7,
};

// What the stand-in knows of a format: its block size (1x1 for
// uncompressed), bytes per block, and what kind of attachment it makes.
struct FormatInfo
{
    uint32_t format = 0;
    uint32_t blockBytes = 0;
    uint32_t blockWidth = 1, blockHeight = 1;
    bool depth = false, stencil = false;
    bool renderable = false; // as a colour or depth attachment
    bool srgb = false;
    bool swapRB = false; // BGRA byte order in memory
    // The GL storage: sized internal format, and the upload format and type
    // (zero for compressed formats).
    uint32_t glInternal = 0, glFormat = 0, glType = 0;
};
// Null for a format the stand-in does not have (PVRTC among them: the
// driver underneath cannot sample it).
const FormatInfo* GetFormatInfo(uint32_t pixelFormat);
// Bytes per pixel of an uncompressed format; 0 for an unknown or compressed one.
uint32_t BytesPerPixel(uint32_t pixelFormat);
// Bytes of one image of the given size (whole blocks for compressed formats).
size_t ImageBytes(uint32_t pixelFormat, uint32_t width, uint32_t height);
bool IsPvrtcFormat(uint32_t pixelFormat);

struct TextureDescriptor
{
    uint32_t textureType = kTextureType2D;
    uint32_t pixelFormat = kPixelFormatRGBA8Unorm;
    uint32_t width = 1, height = 1, depth = 1;
    uint32_t mipmapLevelCount = 1;
    uint32_t arrayLength = 1;
    uint32_t sampleCount = 1;
    uint32_t usage = kTextureUsageShaderRead;
    uint32_t storageMode = kStorageModeShared;

    static TextureDescriptor Texture2D(uint32_t pixelFormat, uint32_t width, uint32_t height, bool mipmapped);
    static TextureDescriptor TextureCube(uint32_t pixelFormat, uint32_t size, bool mipmapped);
    // Whether the descriptor class has a property by that name ("usage" and
    // the fields above do).
    static bool HasProperty(const std::string& name);
};

struct Origin
{
    uint32_t x = 0, y = 0, z = 0;
};
struct Size3
{
    uint32_t width = 0, height = 0, depth = 1;
};
struct Region
{
    Origin origin;
    Size3 size;
    static Region Make2D(uint32_t x, uint32_t y, uint32_t w, uint32_t h) { return {{x, y, 0}, {w, h, 1}}; }
};

class Texture
{
public:
    Texture(const TextureDescriptor& d, std::shared_ptr<std::vector<uint8_t>> storage = nullptr);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    uint32_t textureType() const { return m_Desc.textureType; }
    uint32_t pixelFormat() const { return m_Desc.pixelFormat; }
    uint32_t width() const { return m_Desc.width; }
    uint32_t height() const { return m_Desc.height; }
    uint32_t depth() const { return m_Desc.depth; }
    uint32_t arrayLength() const { return m_Desc.arrayLength; }
    uint32_t sampleCount() const { return m_Desc.sampleCount; }
    uint32_t usage() const { return m_Desc.usage; }
    uint32_t storageMode() const { return m_Desc.storageMode; }
    // A drawable's texture from a framebuffer-only layer: rendered into and
    // presented only; the CPU may not read it back.
    bool isFramebufferOnly() const { return m_FramebufferOnly; }
    void setFramebufferOnly(bool only) { m_FramebufferOnly = only; }
    uint32_t mipmapLevelCount() const { return m_Desc.mipmapLevelCount; }
    const TextureDescriptor& descriptor() const { return m_Desc; }
    const std::string& label() const { return m_Label; }
    void setLabel(std::string l) { m_Label = std::move(l); }
    // Slices a level has: faces x array length for cubes, the array length
    // otherwise (3D textures have one slice of `depth` images).
    uint32_t sliceCount() const;
    // Whether the texture protocol declares an instance method of that
    // selector (texture views are not among them).
    static bool DeclaresMethod(const std::string& selector);

    // Row pitch of level 0.
    size_t bytesPerRow() const { return size_t(m_Desc.width) * BytesPerPixel(m_Desc.pixelFormat); }
    // CPU storage: the outside storage a texture was made over, or (for any
    // other texture) a zeroed level-0 block made on first call, which the GPU
    // copy does not see. Pixel-buffer textures are the ones that use it.
    std::vector<uint8_t>& bytes();
    bool hasStorage() const { return m_Storage != nullptr; }
    bool overOutsideStorage() const { return m_OutsideStorage; }

    // Writes a region of one level and slice (for 3D textures the region's
    // z range picks the images). Rows are `bytesPerRow` apart (block rows for
    // compressed formats). False (with a "Metal: " line) for a region outside
    // the level, or a texture the GPU cannot write this way (multisampled,
    // depth or stencil).
    bool replaceRegion(const Region& region, uint32_t level, uint32_t slice, const void* bytes, size_t bytesPerRow);
    bool replaceRegion(const Region& region, uint32_t level, const void* bytes, size_t bytesPerRow)
    {
        return replaceRegion(region, level, 0, bytes, bytesPerRow);
    }
    // Reads a region back, row 0 first. Colour formats read their bytes;
    // Depth32Float (and the depth of Depth32Float_Stencil8) read floats as
    // stored; Stencil8 reads bytes. Multisampled textures are resolved first.
    bool getBytes(void* out, size_t bytesPerRow, const Region& region, uint32_t level, uint32_t slice = 0);

    // GL thread only: the GL texture name (made on first call) and target.
    uint32_t glName();
    uint32_t glTarget() const;
    // GL thread only: uploads outside storage before a draw samples it.
    void syncOutsideStorage();

    // A view of `parent`'s levels and slices (null when the parent's format,
    // type or ranges do not allow one): a texture of its own over the same
    // storage, in `pixelFormat` (of the parent's size class) and
    // `textureType`.
    friend std::shared_ptr<Texture> NewTextureView(const std::shared_ptr<Texture>& parent, uint32_t pixelFormat,
                                                   uint32_t textureType, uint32_t firstLevel, uint32_t levelCount,
                                                   uint32_t firstSlice, uint32_t sliceCount);
    bool isView() const { return m_Parent != nullptr; }

private:
    std::shared_ptr<Texture> m_Parent;
    uint32_t m_ViewLevel = 0, m_ViewSlice = 0;
    TextureDescriptor m_Desc;
    std::string m_Label;
    std::shared_ptr<std::vector<uint8_t>> m_Storage;
    bool m_OutsideStorage = false;
    bool m_FramebufferOnly = false;
    uint32_t m_Gl = 0;
};
std::shared_ptr<Texture> NewTextureView(const std::shared_ptr<Texture>& parent, uint32_t pixelFormat,
                                        uint32_t textureType, uint32_t firstLevel, uint32_t levelCount,
                                        uint32_t firstSlice, uint32_t sliceCount);
} // namespace plat::mtl
