/*
 * Maps Metal pixel formats onto OpenGL ES storage and keeps each texture as a descriptor, an
 * optional CPU buffer and a GL name made on demand. The format table drives the rest: size
 * arithmetic, view compatibility, storage allocation, and the conversions on upload. CPU-side
 * calls check their arguments on the calling thread, then hand the GL work to the shared GlQueue,
 * while glName and syncOutsideStorage touch GL directly and belong on its thread. Storage is
 * immutable once made, which is what lets a view share its parent's memory under another format or
 * type.
 */
#include "platform/mtl/Texture.h"

#include "platform/core/Log.h"
#include "platform/eagl/GlHost.h"
#include "platform/mtl/GlQueue.h"
#include "platform/mtl/GlUtil.h"

#include <GLES3/gl32.h>

#include <algorithm>
#include <cstring>

namespace plat::mtl
{
namespace
{
// Extension formats the OpenGL ES 3.2 header leaves out: sRGB one- and
// two-channel bytes, 16-bit normalised channels.
constexpr uint32_t GL_SR8_EXT = 0x8FBD, GL_SRG8_EXT = 0x8FBE, GL_R16_EXT = 0x822A, GL_RG16_EXT = 0x822C,
                   GL_RGBA16_EXT = 0x805B;

// Rows are positional and must follow the member order of FormatInfo; two swapped bools would
// still compile. A block width above 1 is what the upload and readback code takes as "compressed",
// and the zero format and type of those rows are harmless because their uploads go through the
// glCompressedTexSubImage calls. BGRA formats use RGBA storage in GL, so swapRB tells the CPU
// paths to exchange red and blue.
constexpr FormatInfo kFormats[] = {
    // format, bytes, bw, bh, depth, stencil, renderable, srgb, swapRB, internal, format, type
    {kPixelFormatA8Unorm, 1, 1, 1, false, false, false, false, false, GL_R8, GL_RED, GL_UNSIGNED_BYTE},
    {kPixelFormatR8Unorm, 1, 1, 1, false, false, true, false, false, GL_R8, GL_RED, GL_UNSIGNED_BYTE},
    {kPixelFormatR8Unorm_sRGB, 1, 1, 1, false, false, false, true, false, GL_SR8_EXT, GL_RED, GL_UNSIGNED_BYTE},
    {kPixelFormatR16Unorm, 2, 1, 1, false, false, true, false, false, GL_R16_EXT, GL_RED, GL_UNSIGNED_SHORT},
    {kPixelFormatR16Float, 2, 1, 1, false, false, true, false, false, GL_R16F, GL_RED, GL_HALF_FLOAT},
    {kPixelFormatRG8Unorm, 2, 1, 1, false, false, true, false, false, GL_RG8, GL_RG, GL_UNSIGNED_BYTE},
    {kPixelFormatRG8Unorm_sRGB, 2, 1, 1, false, false, false, true, false, GL_SRG8_EXT, GL_RG, GL_UNSIGNED_BYTE},
    {kPixelFormatB5G6R5Unorm, 2, 1, 1, false, false, true, false, false, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {kPixelFormatA1BGR5Unorm, 2, 1, 1, false, false, true, false, false, GL_RGB5_A1, GL_RGBA,
     GL_UNSIGNED_SHORT_5_5_5_1},
    {kPixelFormatABGR4Unorm, 2, 1, 1, false, false, true, false, false, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {kPixelFormatR32Sint, 4, 1, 1, false, false, true, false, false, GL_R32I, GL_RED_INTEGER, GL_INT},
    {kPixelFormatR32Float, 4, 1, 1, false, false, true, false, false, GL_R32F, GL_RED, GL_FLOAT},
    {kPixelFormatRG16Unorm, 4, 1, 1, false, false, true, false, false, GL_RG16_EXT, GL_RG, GL_UNSIGNED_SHORT},
    {kPixelFormatRG16Float, 4, 1, 1, false, false, true, false, false, GL_RG16F, GL_RG, GL_HALF_FLOAT},
    {kPixelFormatRGBA8Unorm, 4, 1, 1, false, false, true, false, false, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {kPixelFormatRGBA8Unorm_sRGB, 4, 1, 1, false, false, true, true, false, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {kPixelFormatBGRA8Unorm, 4, 1, 1, false, false, true, false, true, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {kPixelFormatBGRA8Unorm_sRGB, 4, 1, 1, false, false, true, true, true, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {kPixelFormatRGB10A2Unorm, 4, 1, 1, false, false, true, false, false, GL_RGB10_A2, GL_RGBA,
     GL_UNSIGNED_INT_2_10_10_10_REV},
    {kPixelFormatRG11B10Float, 4, 1, 1, false, false, true, false, false, GL_R11F_G11F_B10F, GL_RGB,
     GL_UNSIGNED_INT_10F_11F_11F_REV},
    {kPixelFormatRGB9E5Float, 4, 1, 1, false, false, false, false, false, GL_RGB9_E5, GL_RGB,
     GL_UNSIGNED_INT_5_9_9_9_REV},
    {kPixelFormatRG32Sint, 8, 1, 1, false, false, true, false, false, GL_RG32I, GL_RG_INTEGER, GL_INT},
    {kPixelFormatRG32Float, 8, 1, 1, false, false, true, false, false, GL_RG32F, GL_RG, GL_FLOAT},
    {kPixelFormatRGBA16Unorm, 8, 1, 1, false, false, true, false, false, GL_RGBA16_EXT, GL_RGBA, GL_UNSIGNED_SHORT},
    {kPixelFormatRGBA16Uint, 8, 1, 1, false, false, true, false, false, GL_RGBA16UI, GL_RGBA_INTEGER,
     GL_UNSIGNED_SHORT},
    {kPixelFormatRGBA16Float, 8, 1, 1, false, false, true, false, false, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT},
    {kPixelFormatRGBA32Sint, 16, 1, 1, false, false, true, false, false, GL_RGBA32I, GL_RGBA_INTEGER, GL_INT},
    {kPixelFormatRGBA32Float, 16, 1, 1, false, false, true, false, false, GL_RGBA32F, GL_RGBA, GL_FLOAT},
    {kPixelFormatEAC_R11Unorm, 8, 4, 4, false, false, false, false, false, GL_COMPRESSED_R11_EAC, 0, 0},
    {kPixelFormatEAC_R11Snorm, 8, 4, 4, false, false, false, false, false, GL_COMPRESSED_SIGNED_R11_EAC, 0, 0},
    {kPixelFormatEAC_RG11Unorm, 16, 4, 4, false, false, false, false, false, GL_COMPRESSED_RG11_EAC, 0, 0},
    {kPixelFormatEAC_RG11Snorm, 16, 4, 4, false, false, false, false, false, GL_COMPRESSED_SIGNED_RG11_EAC, 0, 0},
    {kPixelFormatEAC_RGBA8, 16, 4, 4, false, false, false, false, false, GL_COMPRESSED_RGBA8_ETC2_EAC, 0, 0},
    {kPixelFormatETC2_RGB8, 8, 4, 4, false, false, false, false, false, GL_COMPRESSED_RGB8_ETC2, 0, 0},
    {kPixelFormatETC2_RGB8A1, 8, 4, 4, false, false, false, false, false, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2,
     0, 0},
    {kPixelFormatEAC_RGBA8_sRGB, 16, 4, 4, false, false, false, true, false, GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, 0, 0},
    {kPixelFormatETC2_RGB8_sRGB, 8, 4, 4, false, false, false, true, false, GL_COMPRESSED_SRGB8_ETC2, 0, 0},
    {kPixelFormatETC2_RGB8A1_sRGB, 8, 4, 4, false, false, false, true, false,
     GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0},
    {kPixelFormatASTC_4x4_sRGB, 16, 4, 4, false, false, false, true, false, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4, 0, 0},
    {kPixelFormatASTC_5x5_sRGB, 16, 5, 5, false, false, false, true, false, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5, 0, 0},
    {kPixelFormatASTC_6x6_sRGB, 16, 6, 6, false, false, false, true, false, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6, 0, 0},
    {kPixelFormatASTC_8x8_sRGB, 16, 8, 8, false, false, false, true, false, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8, 0, 0},
    {kPixelFormatASTC_10x10_sRGB, 16, 10, 10, false, false, false, true, false, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10,
     0, 0},
    {kPixelFormatASTC_12x12_sRGB, 16, 12, 12, false, false, false, true, false, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12,
     0, 0},
    {kPixelFormatASTC_4x4_LDR, 16, 4, 4, false, false, false, false, false, GL_COMPRESSED_RGBA_ASTC_4x4, 0, 0},
    {kPixelFormatASTC_5x5_LDR, 16, 5, 5, false, false, false, false, false, GL_COMPRESSED_RGBA_ASTC_5x5, 0, 0},
    {kPixelFormatASTC_6x6_LDR, 16, 6, 6, false, false, false, false, false, GL_COMPRESSED_RGBA_ASTC_6x6, 0, 0},
    {kPixelFormatASTC_8x8_LDR, 16, 8, 8, false, false, false, false, false, GL_COMPRESSED_RGBA_ASTC_8x8, 0, 0},
    {kPixelFormatASTC_10x10_LDR, 16, 10, 10, false, false, false, false, false, GL_COMPRESSED_RGBA_ASTC_10x10, 0, 0},
    {kPixelFormatASTC_12x12_LDR, 16, 12, 12, false, false, false, false, false, GL_COMPRESSED_RGBA_ASTC_12x12, 0, 0},
    // Two pixels a block, bytes G0 B G1 R, sharing red and blue; kept as RGBA8.
    {kPixelFormatGBGR422, 4, 2, 1, false, false, false, false, false, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {kPixelFormatDepth16Unorm, 2, 1, 1, true, false, true, false, false, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT,
     GL_UNSIGNED_SHORT},
    // Depth32Float keeps a stencil plane, so a pass pairing it with a
    // separate Stencil8 texture (as the phone's surfaces do) can attach one
    // depth-stencil image, which is all OpenGL ES promises to support.
    {kPixelFormatDepth32Float, 4, 1, 1, true, false, true, false, false, GL_DEPTH32F_STENCIL8, GL_DEPTH_COMPONENT,
     GL_FLOAT},
    {kPixelFormatStencil8, 1, 1, 1, false, true, true, false, false, GL_STENCIL_INDEX8, GL_STENCIL_INDEX,
     GL_UNSIGNED_BYTE},
    {kPixelFormatDepth24Unorm_Stencil8, 4, 1, 1, true, true, true, false, false, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL,
     GL_UNSIGNED_INT_24_8},
    {kPixelFormatDepth32Float_Stencil8, 8, 1, 1, true, true, true, false, false, GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL,
     GL_FLOAT_32_UNSIGNED_INT_24_8_REV},
    {kPixelFormatBGRA10_XR, 8, 1, 1, false, false, true, false, true, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT},
    {kPixelFormatBGRA10_XR_sRGB, 8, 1, 1, false, false, true, true, true, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT},
    {kPixelFormatBGR10_XR, 8, 1, 1, false, false, true, false, true, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT},
    {kPixelFormatBGR10_XR_sRGB, 8, 1, 1, false, false, true, true, true, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT},
};

// The XR formats carry swapRB like BGRA8, but their pixels are 8 bytes wide, so the exchange of
// bytes 0 and 2 in replaceRegion must not be applied to them; this test steers them to their own
// conversion.
bool IsXr(uint32_t f)
{
    return f == kPixelFormatBGRA10_XR || f == kPixelFormatBGRA10_XR_sRGB || f == kPixelFormatBGR10_XR ||
           f == kPixelFormatBGR10_XR_sRGB;
}

// Length of a full mip chain, found by halving the largest side until it reaches 1. For 10x4 the
// side goes 10, 5, 2, 1, giving 4 levels: 10x4, 5x2, 2x1 and 1x1. A size of zero still gives one
// level.
uint32_t MaxLevels(uint32_t w, uint32_t h, uint32_t d)
{
    uint32_t levels = 1;
    for (uint32_t s = std::max({w, h, d}); s > 1; s >>= 1)
        ++levels;
    return levels;
}
} // namespace

// A linear search by format value. The pointer leads into the constant table, so it stays valid
// for the life of the program and callers neither free it nor copy the entry.
const FormatInfo* GetFormatInfo(uint32_t pixelFormat)
{
    for (const FormatInfo& f : kFormats)
        if (f.format == pixelFormat)
            return &f;
    return nullptr;
}

// Relies on the PVRTC values being one unbroken run, 160 to 167. None of them has a row in the
// table, so GetFormatInfo answers null for them and this range test is what tells them from other
// unknown formats.
bool IsPvrtcFormat(uint32_t f)
{
    return f >= kPixelFormatPVRTC_RGB_2BPP && f <= kPixelFormatPVRTC_RGBA_4BPP_sRGB;
}

// The packed 4:2:2 format also gives 0, since its block is two pixels wide; a caller that divides
// by the result or uses it as a pitch has to allow for that.
uint32_t BytesPerPixel(uint32_t pixelFormat)
{
    const FormatInfo* f = GetFormatInfo(pixelFormat);
    return f && f->blockWidth == 1 ? f->blockBytes : 0;
}

size_t ImageBytes(uint32_t pixelFormat, uint32_t width, uint32_t height)
{
    const FormatInfo* f = GetFormatInfo(pixelFormat);
    if (!f)
        return 0;
    // Rounds partial blocks up, since a block is stored whole even when the image covers part of
    // it. A 12x7 image in ASTC 5x5 takes (12+4)/5 = 3 by (7+4)/5 = 2 blocks, so 6 * 16 = 96 bytes.
    // The size_t products keep large images from wrapping at 32 bits.
    const size_t bx = (width + f->blockWidth - 1) / f->blockWidth, by = (height + f->blockHeight - 1) / f->blockHeight;
    return bx * by * f->blockBytes;
}

TextureDescriptor TextureDescriptor::Texture2D(uint32_t pixelFormat, uint32_t width, uint32_t height, bool mipmapped)
{
    TextureDescriptor d;
    d.pixelFormat = pixelFormat;
    d.width = width;
    d.height = height;
    // Without mipmaps the count keeps the descriptor's default of 1. With them a 256x256 texture
    // gets 9 levels, down to 1x1.
    if (mipmapped)
        d.mipmapLevelCount = MaxLevels(width, height, 1);
    return d;
}

TextureDescriptor TextureDescriptor::TextureCube(uint32_t pixelFormat, uint32_t size, bool mipmapped)
{
    // The array length stays 1 because it counts whole cubes; the six faces come in through
    // sliceCount().
    TextureDescriptor d = Texture2D(pixelFormat, size, size, mipmapped);
    d.textureType = kTextureTypeCube;
    return d;
}

bool TextureDescriptor::HasProperty(const std::string& name)
{
    static const char* const kProperties[] = {"textureType", "pixelFormat",      "width",       "height",
                                              "depth",       "mipmapLevelCount", "arrayLength", "sampleCount",
                                              "usage",       "storageMode"};
    // Comparing a std::string with a char pointer compares the text, so the match is exact and
    // case-sensitive.
    return std::any_of(std::begin(kProperties), std::end(kProperties), [&](const char* p) { return name == p; });
}

bool Texture::DeclaresMethod(const std::string& selector)
{
    static const char* const kMethods[] = {"textureType",
                                           "pixelFormat",
                                           "width",
                                           "height",
                                           "depth",
                                           "arrayLength",
                                           "sampleCount",
                                           "usage",
                                           "mipmapLevelCount",
                                           "label",
                                           "setLabel:",
                                           "replaceRegion:mipmapLevel:withBytes:bytesPerRow:",
                                           "replaceRegion:mipmapLevel:slice:withBytes:bytesPerRow:bytesPerImage:",
                                           "getBytes:bytesPerRow:fromRegion:mipmapLevel:",
                                           "getBytes:bytesPerRow:bytesPerImage:fromRegion:mipmapLevel:slice:",
                                           "newTextureViewWithPixelFormat:textureType:levels:slices:"};
    // The colons are part of a selector: "setLabel:" matches and "setLabel" does not.
    return std::any_of(std::begin(kMethods), std::end(kMethods), [&](const char* m) { return selector == m; });
}

// The flag reads m_Storage and not the parameter, which has been moved from by then. This works
// because m_Storage is declared before m_OutsideStorage and members are initialised in declaration
// order. The flag is fixed here, so a buffer made later by bytes() is never mistaken for outside
// storage.
Texture::Texture(const TextureDescriptor& d, std::shared_ptr<std::vector<uint8_t>> storage)
    : m_Desc(d), m_Storage(std::move(storage)), m_OutsideStorage(m_Storage != nullptr)
{
}

// A texture that never got a GL name has nothing to release and skips the queue. The name is
// captured by value so that the closure does not refer to the object being destroyed. Deleting a
// view's name leaves the parent's image intact, as GL frees shared storage only with its last
// user.
Texture::~Texture()
{
    if (m_Gl)
    {
        GLuint name = m_Gl;
        GlQueue::Shared().run([name] { glDeleteTextures(1, &name); });
    }
}

// Cube faces count as slices, so a cube has 6 and an array of 4 cubes has 24. The range checks in
// replaceRegion, getBytes and NewTextureView all use this number.
uint32_t Texture::sliceCount() const
{
    const bool cube = m_Desc.textureType == kTextureTypeCube || m_Desc.textureType == kTextureTypeCubeArray;
    return cube ? 6 * m_Desc.arrayLength : m_Desc.arrayLength;
}

// The block is sized for all samples: 64x64 RGBA8 with 4 samples takes 64 * 64 * 4 * 4 = 65536
// bytes. Filling it does not reach the GPU, because syncOutsideStorage uploads only storage that
// was given to the constructor.
std::vector<uint8_t>& Texture::bytes()
{
    if (!m_Storage)
        m_Storage = std::make_shared<std::vector<uint8_t>>(ImageBytes(m_Desc.pixelFormat, m_Desc.width, m_Desc.height) *
                                                           m_Desc.sampleCount);
    return *m_Storage;
}

// Plain 2D and any unlisted type value fall to GL_TEXTURE_2D. For a cube this is the target to
// bind; uploads need one of the face targets instead.
uint32_t Texture::glTarget() const
{
    switch (m_Desc.textureType)
    {
    case kTextureType2DArray:
        return GL_TEXTURE_2D_ARRAY;
    case kTextureType2DMultisample:
        return GL_TEXTURE_2D_MULTISAMPLE;
    case kTextureTypeCube:
        return GL_TEXTURE_CUBE_MAP;
    case kTextureTypeCubeArray:
        return GL_TEXTURE_CUBE_MAP_ARRAY;
    case kTextureType3D:
        return GL_TEXTURE_3D;
    default:
        return GL_TEXTURE_2D;
    }
}

// Builds only the descriptor and the link to the parent and makes no GL call, so a driver without
// texture views shows up later, as a zero from glName(). Equal block bytes let RGBA8 be seen as
// R32Float, both 4 bytes, but not as RGBA16Float with 8. Slice ranges count cube faces, so slice 5
// of a cube is its last face. A null parent leaves `from` null and is refused before anything
// reads it.
std::shared_ptr<Texture> NewTextureView(const std::shared_ptr<Texture>& parent, uint32_t pixelFormat,
                                        uint32_t textureType, uint32_t firstLevel, uint32_t levelCount,
                                        uint32_t firstSlice, uint32_t sliceCount)
{
    const FormatInfo* from = parent ? GetFormatInfo(parent->pixelFormat()) : nullptr;
    const FormatInfo* to = GetFormatInfo(pixelFormat);
    // Views keep the texel size and the block shape; multisampled and
    // 3D textures are not viewed slice by slice.
    if (!from || !to || from->blockBytes != to->blockBytes || from->blockWidth != to->blockWidth ||
        parent->sampleCount() > 1 || parent->textureType() == kTextureType3D || levelCount == 0 || sliceCount == 0 ||
        firstLevel + levelCount > parent->mipmapLevelCount() || firstSlice + sliceCount > parent->sliceCount() ||
        (textureType != kTextureType2D && textureType != kTextureType2DArray))
        return nullptr;
    TextureDescriptor d = parent->descriptor();
    d.pixelFormat = pixelFormat;
    d.textureType = textureType;
    // Level 0 of the view is the parent's firstLevel, so the size shrinks to match: a 256x128
    // parent viewed from level 2 becomes 64x32. The floor of 1 covers a side that has already
    // shrunk away.
    d.width = std::max(1u, d.width >> firstLevel);
    d.height = std::max(1u, d.height >> firstLevel);
    d.mipmapLevelCount = levelCount;
    d.arrayLength = sliceCount;
    auto view = std::make_shared<Texture>(d);
    // The shared pointer keeps the parent, and with it the GL storage, alive as long as the view.
    // The view gets no CPU storage of its own, so syncOutsideStorage does nothing on it.
    view->m_Parent = parent;
    view->m_ViewLevel = firstLevel;
    view->m_ViewSlice = firstSlice;
    return view;
}

// Makes the texture on the first call and returns the cached name afterwards. m_Gl is set only
// once the work is done, so an unknown format or a failed view returns 0 and leaves the next call
// free to try again.
uint32_t Texture::glName()
{
    if (m_Gl)
        return m_Gl;
    const FormatInfo* f = GetFormatInfo(m_Desc.pixelFormat);
    if (!f)
        return 0;
    GLuint name = 0;
    glGenTextures(1, &name);
    const GLenum target = glTarget();
    if (m_Parent)
    {
        // The driver's texture views (OES or EXT) over the parent's immutable storage.
        using TextureView = void(GL_APIENTRYP)(GLuint, GLenum, GLuint, GLenum, GLuint, GLuint, GLuint, GLuint);
        // Looked up once, on the first view made, and kept for all later ones, a null result
        // included. Both extensions give the function the same signature, so one pointer type
        // serves either.
        static const auto view = []
        {
            void* p = eagl::CurrentGlHost().getProcAddress("glTextureViewOES");
            if (!p)
                p = eagl::CurrentGlHost().getProcAddress("glTextureViewEXT");
            return reinterpret_cast<TextureView>(p);
        }();
        // Creates the parent's storage if nothing has used it yet, since a view can only be made
        // over existing immutable storage. For a view of a view this recurses up the chain, and GL
        // adds up the level and layer offsets.
        const GLuint parent = m_Parent->glName();
        if (!view || !parent)
        {
            glDeleteTextures(1, &name);
            return 0;
        }
        // The new name must not have been bound before this call: glTextureView wants a name from
        // glGenTextures that has no target yet, so the bind comes after it. A plain 2D view must
        // cover exactly one layer, hence the 1.
        view(name, target, parent, f->glInternal, m_ViewLevel, m_Desc.mipmapLevelCount, m_ViewSlice,
             m_Desc.textureType == kTextureType2DArray ? m_Desc.arrayLength : 1);
        glBindTexture(target, name);
        // GL's default filters blend texels and mip levels, and under them an integer texture
        // counts as incomplete and does not sample properly. Nearest filtering works for the
        // integer and 32-bit float formats too.
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        m_Gl = name;
        return m_Gl;
    }
    // Allocates with the glTexStorage family and not glTexImage, because immutable storage is what
    // glTextureView requires. The size, level count and format cannot change after this.
    glBindTexture(target, name);
    const GLsizei w = GLsizei(m_Desc.width), h = GLsizei(m_Desc.height), levels = GLsizei(m_Desc.mipmapLevelCount);
    switch (target)
    {
    case GL_TEXTURE_2D_MULTISAMPLE:
        glTexStorage2DMultisample(target, GLsizei(m_Desc.sampleCount), f->glInternal, w, h, GL_TRUE);
        break;
    case GL_TEXTURE_2D_ARRAY:
        glTexStorage3D(target, levels, f->glInternal, w, h, GLsizei(m_Desc.arrayLength));
        break;
    case GL_TEXTURE_CUBE_MAP_ARRAY:
        // GL counts the depth of a cube array in faces, so 4 cubes ask for 24 layers.
        glTexStorage3D(target, levels, f->glInternal, w, h, GLsizei(6 * m_Desc.arrayLength));
        break;
    case GL_TEXTURE_3D:
        glTexStorage3D(target, levels, f->glInternal, w, h, GLsizei(m_Desc.depth));
        break;
    default:
        glTexStorage2D(target, levels, f->glInternal, w, h);
        break;
    }
    // Multisample textures have a single level and no filtering state; setting a filter on that
    // target is a GL error.
    if (target != GL_TEXTURE_2D_MULTISAMPLE)
    {
        glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels - 1);
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        if (m_Desc.pixelFormat == kPixelFormatA8Unorm)
        {
            // A8 is stored in the red channel of an R8 texture. The swizzle makes shaders read it
            // as (0, 0, 0, a), as an alpha-only format should look.
            const GLint swizzle[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
            glTexParameteri(target, GL_TEXTURE_SWIZZLE_R, swizzle[0]);
            glTexParameteri(target, GL_TEXTURE_SWIZZLE_G, swizzle[1]);
            glTexParameteri(target, GL_TEXTURE_SWIZZLE_B, swizzle[2]);
            glTexParameteri(target, GL_TEXTURE_SWIZZLE_A, swizzle[3]);
        }
        // Sampling a texture with a stencil part returns depth by default, so a stencil-only one
        // has to be switched to its stencil index.
        if (f->stencil && !f->depth)
            glTexParameteri(target, GL_DEPTH_STENCIL_TEXTURE_MODE, GL_STENCIL_INDEX);
    }
    glBindTexture(target, 0);
    m_Gl = name;
    return m_Gl;
}

// Uploads the whole of level 0 on each call, with no record of whether the bytes changed. It
// assumes a plain 2D texture whose storage holds tightly packed rows.
void Texture::syncOutsideStorage()
{
    if (!m_OutsideStorage || !m_Storage)
        return;
    const FormatInfo* f = GetFormatInfo(m_Desc.pixelFormat);
    GLuint name = glName();
    // Works on a copy because the storage belongs to someone else, who expects its BGRA order to
    // stay as it was.
    std::vector<uint8_t> rgba(m_Storage->begin(), m_Storage->end());
    if (f->swapRB)
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            std::swap(rgba[i], rgba[i + 2]);
    // Comes after glName(), which unbinds the target when it has just created the texture.
    glBindTexture(GL_TEXTURE_2D, name);
    // GL assumes rows padded to 4 bytes unless told otherwise. A 5-pixel-wide R8 image has 5-byte
    // rows, and with the default GL would step 8 and skew the picture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(m_Desc.width), GLsizei(m_Desc.height), f->glFormat, f->glType,
                    rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Checks the request, copies the rows into a tight buffer, converts them to what the GL storage
// expects, then uploads on the GL thread. The caller's memory is read only during the copy, so the
// queued work never touches it.
bool Texture::replaceRegion(const Region& r, uint32_t level, uint32_t slice, const void* bytes, size_t bytesPerRow)
{
    const FormatInfo* f = GetFormatInfo(m_Desc.pixelFormat);
    // Logs the reason and returns false, so a failed check can leave in one statement.
    auto refuse = [this](const std::string& why)
    {
        LogLine("Metal: replaceRegion on texture '" + m_Label + "' refused: " + why);
        return false;
    };
    if (!f || !bytes)
        return refuse("no format or no bytes");
    if (m_Desc.textureType == kTextureType2DMultisample || f->depth || f->stencil)
        return refuse("multisampled, depth and stencil textures are written by the GPU only");
    if (level >= m_Desc.mipmapLevelCount || slice >= sliceCount())
        return refuse("level or slice out of range");
    // Level sizes halve with a floor of 1: level 3 of a 10x4 texture is 1x1. Depth shrinks only
    // for 3D textures; for the others it is 1, so the region must have z 0 and depth 1, and
    // `slice` picks the layer.
    const uint32_t lw = std::max(1u, m_Desc.width >> level), lh = std::max(1u, m_Desc.height >> level);
    const uint32_t ld = m_Desc.textureType == kTextureType3D ? std::max(1u, m_Desc.depth >> level) : 1;
    if (r.size.width == 0 || r.size.height == 0 || r.size.depth == 0 || r.origin.x + r.size.width > lw ||
        r.origin.y + r.size.height > lh || r.origin.z + r.size.depth > ld)
        return refuse("region outside the level");
    // Also true for packed 4:2:2, whose blocks are 2x1, so its regions must start on an even x.
    const bool compressed = f->blockWidth > 1;
    if (compressed && (r.origin.x % f->blockWidth || r.origin.y % f->blockHeight))
        return refuse("a compressed region starts on a block edge");
    // A region's width may end inside a block, which still takes its full bytes: 20 pixels in ASTC
    // 8x8 are 3 blocks, 48 bytes. Rows are counted in blocks the same way.
    const size_t rowBytes = compressed ? size_t((r.size.width + f->blockWidth - 1) / f->blockWidth) * f->blockBytes
                                       : size_t(r.size.width) * f->blockBytes;
    const size_t rows = compressed ? (r.size.height + f->blockHeight - 1) / f->blockHeight : r.size.height;
    if (bytesPerRow < rowBytes)
        return refuse("bytesPerRow " + std::to_string(bytesPerRow) + " below the row's " + std::to_string(rowBytes));
    // Tight rows, in the GL's byte order.
    std::vector<uint8_t> tight(rowBytes * rows * r.size.depth);
    const uint8_t* src = static_cast<const uint8_t*>(bytes);
    // Drops any padding between source rows. Images of a volume follow one another with no extra
    // gap, so with 4 rows an image, row 1 of image 2 starts at 9 * bytesPerRow. The source has to
    // hold all rows of all images at that pitch.
    for (size_t z = 0; z < r.size.depth; ++z)
        for (size_t y = 0; y < rows; ++y)
            std::memcpy(tight.data() + (z * rows + y) * rowBytes, src + (z * rows + y) * bytesPerRow, rowBytes);
    if (f->swapRB && !IsXr(m_Desc.pixelFormat))
        for (size_t i = 0; i + 3 < tight.size(); i += 4)
            std::swap(tight[i], tight[i + 2]);
    // The table uploads XR as four half floats, so the converted buffer must hold 8 bytes a pixel.
    if (IsXr(m_Desc.pixelFormat))
        tight = XrToHalfRGBA(tight);
    // Packed 4:2:2 pairs become two RGBA8 pixels: (R, G0, B, 1), (R, G1, B, 1).
    const bool packed = m_Desc.pixelFormat == kPixelFormatGBGR422;
    if (packed)
    {
        // Sized by the region's width in pixels, not blocks, so an odd width simply leaves out the
        // second pixel of the last pair.
        std::vector<uint8_t> rgba(size_t(r.size.width) * rows * r.size.depth * 4);
        for (size_t line = 0; line < rows * r.size.depth; ++line)
            for (size_t x = 0; x < r.size.width; ++x)
            {
                // Two neighbouring pixels share a block. For x = 5 the block is 5 / 2 = 2, at byte
                // 8; green comes from byte 8 + 2 = 10, while blue (9) and red (11) are the same as
                // for x = 4.
                const uint8_t* b = tight.data() + line * rowBytes + (x / 2) * 4;
                uint8_t* d = rgba.data() + (line * r.size.width + x) * 4;
                d[0] = b[3], d[1] = b[(x % 2) * 2], d[2] = b[1], d[3] = 255;
            }
        tight.swap(rgba);
    }
    // The 4:2:2 data is plain RGBA8 by now, so it takes the uncompressed upload despite its block
    // width.
    const bool blocks = compressed && !packed;
    // The closure borrows locals by reference, `tight` among them, so it relies on run finishing
    // the work before it returns.
    const bool ok = GlQueue::Shared().run(
        [&]
        {
            const GLenum target = glTarget();
            glBindTexture(target, glName());
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            const GLint x = GLint(r.origin.x), y = GLint(r.origin.y);
            const GLsizei w = GLsizei(r.size.width), h = GLsizei(r.size.height);
            if (target == GL_TEXTURE_2D_ARRAY || target == GL_TEXTURE_CUBE_MAP_ARRAY || target == GL_TEXTURE_3D)
            {
                // In a volume z is the image the region starts at; in an array it is the slice.
                // Cube arrays number layers by face, so slice 8 is face 2 of cube 1.
                const GLint z = target == GL_TEXTURE_3D ? GLint(r.origin.z) : GLint(slice);
                const GLsizei d = target == GL_TEXTURE_3D ? GLsizei(r.size.depth) : 1;
                if (blocks)
                    glCompressedTexSubImage3D(target, GLint(level), x, y, z, w, h, d, f->glInternal,
                                              GLsizei(tight.size()), tight.data());
                else
                    glTexSubImage3D(target, GLint(level), x, y, z, w, h, d, f->glFormat, f->glType, tight.data());
            }
            else
            {
                // The six face targets are consecutive values in the order +X, -X, +Y, -Y, +Z, -Z,
                // so slice 3 selects -Y.
                const GLenum face = target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + slice : target;
                if (blocks)
                    glCompressedTexSubImage2D(face, GLint(level), x, y, w, h, f->glInternal, GLsizei(tight.size()),
                                              tight.data());
                else
                    glTexSubImage2D(face, GLint(level), x, y, w, h, f->glFormat, f->glType, tight.data());
            }
            glBindTexture(target, 0);
        });
    return ok || refuse("no GPU");
}

// Applies checks like those of replaceRegion but lets depth and stencil formats through, and
// leaves the reading and any conversion to ReadTextureRegion on the GL thread. Packed 4:2:2 is
// refused along with the compressed formats, as its block is wider than one pixel.
bool Texture::getBytes(void* out, size_t bytesPerRow, const Region& r, uint32_t level, uint32_t slice)
{
    const FormatInfo* f = GetFormatInfo(m_Desc.pixelFormat);
    auto refuse = [this](const std::string& why)
    {
        LogLine("Metal: getBytes on texture '" + m_Label + "' refused: " + why);
        return false;
    };
    if (!f || !out)
        return refuse("no format or no destination");
    if (f->blockWidth > 1)
        return refuse("compressed textures are not read back");
    if (level >= m_Desc.mipmapLevelCount || slice >= sliceCount())
        return refuse("level or slice out of range");
    const uint32_t lw = std::max(1u, m_Desc.width >> level), lh = std::max(1u, m_Desc.height >> level);
    if (r.size.width == 0 || r.size.height == 0 || r.origin.x + r.size.width > lw || r.origin.y + r.size.height > lh)
        return refuse("region outside the level");
    if (bytesPerRow < size_t(r.size.width) * f->blockBytes)
        return refuse("bytesPerRow below the row");
    // A volume is read one depth slice at a time, the one the region starts at.
    uint32_t layer = slice;
    if (m_Desc.textureType == kTextureType3D)
    {
        // The depth limit shrinks with the level: a volume 16 deep has 4 images at level 2, so z
        // may be 0 to 3.
        if (r.size.depth > 1 || r.origin.z >= std::max(1u, m_Desc.depth >> level))
            return refuse("region outside the level");
        layer = r.origin.z;
    }
    std::string why;
    bool ok = false;
    // If the work never runs, `ok` stays false and `why` stays empty, which is then reported as a
    // missing GPU; otherwise the reader's own reason is logged.
    GlQueue::Shared().run([&] { ok = ReadTextureRegion(*this, *f, r, level, layer, out, bytesPerRow, &why); });
    return ok || refuse(why.empty() ? "no GPU" : why);
}
} // namespace plat::mtl
