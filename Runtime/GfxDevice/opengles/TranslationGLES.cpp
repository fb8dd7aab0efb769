// Sections: format table, vertex formats and labels, targets and samplers,
// reverse format look-up.
#include "Runtime/GfxDevice/opengles/TranslationGLES.h"

#include <algorithm>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

namespace
{
// Enums the OpenGL ES headers do not carry.
constexpr GLenum kGL_ALPHA16 = 0x803E;

// One line of the format table, indexed by graphics format number: position is the only link
// between a row and its format, so a row added or dropped in the middle shifts all the formats
// after it.
struct Row
{
    // The three enums that glTexImage2D takes. A zero internal format means that GL has no form
    // for the format. Block-compressed rows fill only the first field, since compressed uploads
    // take neither an external format nor a type.
    GLenum internalFormat, externalFormat, type;
};

// The rows for levels 2 and up with sRGB, swizzles, 24-bit depth and packed
// depth-stencil; Init adjusts them for the context.
const Row kBaseRows[kGraphicsFormatCount] = {
    {0, 0, 0},
    // 1 to 4: sRGB bytes
    {GL_SR8_EXT, GL_RED, GL_UNSIGNED_BYTE},
    {GL_SRG8_EXT, GL_RG, GL_UNSIGNED_BYTE},
    {GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE},
    {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE},
    // 5 to 12: unsigned and signed normalized bytes
    {GL_R8, GL_RED, GL_UNSIGNED_BYTE},
    {GL_RG8, GL_RG, GL_UNSIGNED_BYTE},
    {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE},
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_R8_SNORM, GL_RED, GL_BYTE},
    {GL_RG8_SNORM, GL_RG, GL_BYTE},
    {GL_RGB8_SNORM, GL_RGB, GL_BYTE},
    {GL_RGBA8_SNORM, GL_RGBA, GL_BYTE},
    // 13 to 20: integer bytes
    {GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE},
    {GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE},
    {GL_RGB8UI, GL_RGB_INTEGER, GL_UNSIGNED_BYTE},
    {GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE},
    {GL_R8I, GL_RED_INTEGER, GL_BYTE},
    {GL_RG8I, GL_RG_INTEGER, GL_BYTE},
    {GL_RGB8I, GL_RGB_INTEGER, GL_BYTE},
    {GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE},
    // 21 to 36: 16-bit channels
    {GL_R16_EXT, GL_RED, GL_UNSIGNED_SHORT},
    {GL_RG16_EXT, GL_RG, GL_UNSIGNED_SHORT},
    {GL_RGB16_EXT, GL_RGB, GL_UNSIGNED_SHORT},
    {GL_RGBA16_EXT, GL_RGBA, GL_UNSIGNED_SHORT},
    {GL_R16_SNORM_EXT, GL_RED, GL_SHORT},
    {GL_RG16_SNORM_EXT, GL_RG, GL_SHORT},
    {GL_RGB16_SNORM_EXT, GL_RGB, GL_SHORT},
    {GL_RGBA16_SNORM_EXT, GL_RGBA, GL_SHORT},
    {GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT},
    {GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT},
    {GL_RGB16UI, GL_RGB_INTEGER, GL_UNSIGNED_SHORT},
    {GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT},
    {GL_R16I, GL_RED_INTEGER, GL_SHORT},
    {GL_RG16I, GL_RG_INTEGER, GL_SHORT},
    {GL_RGB16I, GL_RGB_INTEGER, GL_SHORT},
    {GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT},
    // 37 to 44: 32-bit integers
    {GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT},
    {GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT},
    {GL_RGB32UI, GL_RGB_INTEGER, GL_UNSIGNED_INT},
    {GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT},
    {GL_R32I, GL_RED_INTEGER, GL_INT},
    {GL_RG32I, GL_RG_INTEGER, GL_INT},
    {GL_RGB32I, GL_RGB_INTEGER, GL_INT},
    {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT},
    // 45 to 52: floats
    {GL_R16F, GL_RED, GL_HALF_FLOAT},
    {GL_RG16F, GL_RG, GL_HALF_FLOAT},
    {GL_RGB16F, GL_RGB, GL_HALF_FLOAT},
    {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT},
    {GL_R32F, GL_RED, GL_FLOAT},
    {GL_RG32F, GL_RG, GL_FLOAT},
    {GL_RGB32F, GL_RGB, GL_FLOAT},
    {GL_RGBA32F, GL_RGBA, GL_FLOAT},
    // 53 to 60: packed
    {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
    {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV},
    {GL_RGB10_A2UI, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV},
    {0, 0, 0},
    {GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV},
    {GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV},
    // 61, 62: alpha only (read through a swizzle)
    {GL_R8, GL_RED, GL_UNSIGNED_BYTE},
    {GL_R16_EXT, GL_RED, GL_UNSIGNED_SHORT},
    // 63 to 72: blue-first bytes
    {GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE},
    {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE},
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_RGB16_SNORM_EXT, GL_RGB, GL_BYTE},
    {GL_RGBA16_SNORM_EXT, GL_RGBA, GL_BYTE},
    {GL_RGB32UI, GL_RGB_INTEGER, GL_UNSIGNED_BYTE},
    {GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE},
    {GL_RGB32I, GL_RGB_INTEGER, GL_BYTE},
    {GL_RGBA32I, GL_RGBA_INTEGER, GL_BYTE},
    // 73 to 77: blue-first packed, stored as their red-first forms
    {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
    {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV},
    {GL_RGB10_A2UI, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV},
    // 78 to 83: none
    {0, 0, 0},
    {0, 0, 0},
    {0, 0, 0},
    {0, 0, 0},
    {0, 0, 0},
    {0, 0, 0},
    // 84 to 86: alpha-first
    {GL_SRGB8, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {GL_RGBA32F, GL_RGBA, GL_FLOAT},
    // 87 to 92: depth and stencil
    {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT},
    {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
    {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8},
    {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT},
    {GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV},
    {GL_STENCIL_INDEX8, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE},
    // 93 to 98: S3TC
    {GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, 0, 0},
    {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0},
    {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, 0, 0},
    {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0},
    {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 0, 0},
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0},
    // 99 to 106: RGTC and BPTC
    {GL_COMPRESSED_RED_RGTC1_EXT, 0, 0},
    {GL_COMPRESSED_SIGNED_RED_RGTC1_EXT, 0, 0},
    {GL_COMPRESSED_RED_GREEN_RGTC2_EXT, 0, 0},
    {GL_COMPRESSED_SIGNED_RED_GREEN_RGTC2_EXT, 0, 0},
    {GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT_EXT, 0, 0},
    {GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT_EXT, 0, 0},
    {GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM_EXT, 0, 0},
    {GL_COMPRESSED_RGBA_BPTC_UNORM_EXT, 0, 0},
    // 107 to 114: PVRTC
    {GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT, 0, 0},
    {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0, 0},
    {GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT, 0, 0},
    {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0, 0},
    {GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT, 0, 0},
    {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0, 0},
    {GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT, 0, 0},
    {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, 0},
    // 115, 116: ATC
    {GL_ATC_RGB_AMD, 0, 0},
    {GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, 0, 0},
    // 117 to 127: ETC and EAC (ETC1 data decodes as ETC2)
    {GL_COMPRESSED_RGB8_ETC2, 0, 0},
    {GL_COMPRESSED_SRGB8_ETC2, 0, 0},
    {GL_COMPRESSED_RGB8_ETC2, 0, 0},
    {GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0},
    {GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0},
    {GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, 0, 0},
    {GL_COMPRESSED_RGBA8_ETC2_EAC, 0, 0},
    {GL_COMPRESSED_R11_EAC, 0, 0},
    {GL_COMPRESSED_SIGNED_R11_EAC, 0, 0},
    {GL_COMPRESSED_RG11_EAC, 0, 0},
    {GL_COMPRESSED_SIGNED_RG11_EAC, 0, 0},
    // 128 to 139: ASTC, sRGB then linear per square block size
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR, 0, 0},
    {GL_COMPRESSED_RGBA_ASTC_4x4_KHR, 0, 0},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR, 0, 0},
    {GL_COMPRESSED_RGBA_ASTC_5x5_KHR, 0, 0},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR, 0, 0},
    {GL_COMPRESSED_RGBA_ASTC_6x6_KHR, 0, 0},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR, 0, 0},
    {GL_COMPRESSED_RGBA_ASTC_8x8_KHR, 0, 0},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR, 0, 0},
    {GL_COMPRESSED_RGBA_ASTC_10x10_KHR, 0, 0},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR, 0, 0},
    {GL_COMPRESSED_RGBA_ASTC_12x12_KHR, 0, 0},
    // 140 to 145: video, the automatic formats
    {0, 0, 0},
    {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {0, 0, 0},
};
} // namespace

// ---------------------------------------------------------------- format table

void GLESTranslation::InitFormats(const GraphicsCaps& caps, int level)
{
    // Copies the base rows first and then patches single rows for this context. Later steps build
    // on earlier ones, most of all in the depth rows at the end, so their order matters.
    const GraphicsCapsGLES& g = caps.gles;
    const bool storage = g.hasTextureStorage;
    // Desktop levels are numbered above the OpenGL ES ones, so this is true for them too, while
    // the OpenGL ES 2.0 test below is an exact match.
    const bool es3Up = level >= kGLESApiLevelES30;
    const bool es2 = level == kGLESApiLevelES20;
    const bool desktop = level >= kGLESApiLevelGL32;
    const bool swizzle = g.hasTextureSwizzle;
    for (int i = 0; i < int(kGraphicsFormatCount); ++i)
    {
        // Every row is rewritten from the constant table, so a second Init for another context
        // inherits nothing from the adjustments of the first.
        m_Formats[i] = {kBaseRows[i].internalFormat, kBaseRows[i].externalFormat, kBaseRows[i].type, 0};
        // Formats without a GL form never get the storage flag, even where the context has texture
        // storage.
        if (storage && m_Formats[i].internalFormat != 0)
            m_Formats[i].flags = kGLESFormatTextureStorage;
    }
    // On this GPU the S3TC rows keep their formats but lose the storage flag.
    if (g.isVivante)
        for (int i = 93; i <= 98; ++i)
            m_Formats[i].flags &= ~kGLESFormatTextureStorage;
    // Without swizzles this format becomes plain GL_ALPHA further down. That is an unsized format,
    // and glTexStorage accepts only sized ones. The row written there takes over the flags as
    // cleared here.
    if (!swizzle)
        m_Formats[kFormatA8_UNorm].flags &= ~kGLESFormatTextureStorage;

    // sRGB: sized formats at level 2 and up or with storage; the level 1
    // extension's unsized forms otherwise, with an sRGB external format
    // where the extension takes one.
    const bool sized = es3Up || storage;
    // On OpenGL ES 2.0 the external format has to equal the internal one, so the sRGB enum goes in
    // both places. With texture storage the formats are sized and the external one stays linear.
    const bool unsizedSRGBExternal = es2 && !storage && caps.hasSRGBTextures;
    for (int i : {3, 63, 84})
        m_Formats[i].internalFormat = sized ? GLenum(GL_SRGB8) : GLenum(GL_SRGB_EXT);
    for (int i : {3, 63})
        m_Formats[i].externalFormat = unsizedSRGBExternal ? GLenum(GL_SRGB_EXT) : GLenum(GL_RGB);
    // For row 4, OpenGL ES 3.0 ends up with GL_SRGB8_ALPHA8 and GL_RGBA, while OpenGL ES 2.0 with
    // the sRGB extension and no texture storage gets GL_SRGB_ALPHA_EXT for both.
    for (int i : {4, 64})
        m_Formats[i].internalFormat = sized ? GLenum(GL_SRGB8_ALPHA8) : GLenum(GL_SRGB_ALPHA_EXT);
    m_Formats[4].externalFormat = unsizedSRGBExternal ? GLenum(GL_SRGB_ALPHA_EXT) : GLenum(GL_RGBA);

    // Blue-first four bytes: without swizzles the driver must take BGRA itself.
    if (!swizzle)
    {
        m_Formats[64].externalFormat = GL_BGRA_EXT;
        m_Formats[66].externalFormat = GL_BGRA_EXT;
        // Desktop GL takes BGRA only as an external format, so it stores RGBA8 and is tested
        // first. Elsewhere texture storage needs the sized BGRA enum, and without storage the
        // internal format must repeat the unsized external one.
        m_Formats[66].internalFormat = desktop   ? GLenum(GL_RGBA8)
                                       : storage ? GLenum(GL_BGRA8_EXT)
                                                 : GLenum(GL_BGRA_EXT);
        // With no swizzle to move red into alpha, the format uses GL's own alpha format in place
        // of the single red channel of the base row.
        m_Formats[kFormatA8_UNorm] = {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, m_Formats[kFormatA8_UNorm].flags};
    }
    else
        m_Formats[66].internalFormat = sized ? GLenum(GL_RGBA8) : GLenum(GL_RGBA);

    if (es2)
    {
        // The half-float extension of OpenGL ES 2.0 has its own enum for the type, with a value
        // other than that of the core GL_HALF_FLOAT. Rows 45 to 48 are the 16-bit float formats
        // with one to four channels.
        for (int i = 45; i <= 48; ++i)
            m_Formats[i].type = GL_HALF_FLOAT_OES;
        // OpenGL ES 2.0 has no ETC2, so the base row's trick of passing ETC1 data off as ETC2 does
        // not work there.
        m_Formats[kFormatRGB_ETC_UNorm].internalFormat = GL_ETC1_RGB8_OES;
    }
    // Must come before the fallbacks below: where 24-bit depth is absent, row 88 is copied from
    // this row and should take the nonlinear form as well.
    if (g.hasNVDepthNonlinear)
        m_Formats[87].internalFormat = GL_DEPTH_COMPONENT16_NONLINEAR_NV;
    if (!g.hasDepth24)
    {
        // Falls back to 16-bit depth. The copy replaces the whole row, so the row's own flags are
        // saved and put back.
        const uint32_t flags = m_Formats[88].flags;
        m_Formats[88] = m_Formats[87];
        m_Formats[88].flags = flags;
    }
    // Runs after the 24-bit fallback because it copies that row's result: a context with neither
    // feature ends with 16-bit depth in rows 87, 88 and 89. The substitute has no stencil bits, so
    // stencil needs a separate surface.
    if (!g.hasPackedDepthStencil)
    {
        const uint32_t flags = m_Formats[89].flags;
        m_Formats[89] = m_Formats[88];
        m_Formats[89].flags = flags;
    }
}

// Fills all the look-up tables for one context, and the look-ups below only read them. It has to
// run again when the capabilities or the API level change, since formats, the half-float type and
// the framebuffer targets depend on them.
void GLESTranslation::Init(const GraphicsCaps& caps, int level)
{
    InitFormats(caps, level);

    // Kept sorted by type for the binary search.
    const SamplerDimension samplers[] = {
        {GL_SAMPLER_2D, kGLESTexDim2D},
        {GL_SAMPLER_2D_SHADOW, kGLESTexDim2D},
        {GL_SAMPLER_2D_MULTISAMPLE, kGLESTexDim2D},
        {GL_INT_SAMPLER_2D, kGLESTexDim2D},
        {GL_INT_SAMPLER_2D_MULTISAMPLE, kGLESTexDim2D},
        {GL_UNSIGNED_INT_SAMPLER_2D, kGLESTexDim2D},
        {GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE, kGLESTexDim2D},
        {GL_SAMPLER_3D, kGLESTexDim3D},
        {GL_INT_SAMPLER_3D, kGLESTexDim3D},
        {GL_UNSIGNED_INT_SAMPLER_3D, kGLESTexDim3D},
        {GL_SAMPLER_CUBE, kGLESTexDimCube},
        {GL_SAMPLER_CUBE_SHADOW, kGLESTexDimCube},
        {GL_INT_SAMPLER_CUBE, kGLESTexDimCube},
        {GL_UNSIGNED_INT_SAMPLER_CUBE, kGLESTexDimCube},
        {GL_SAMPLER_2D_ARRAY, kGLESTexDim2DArray},
        {GL_SAMPLER_CUBE_MAP_ARRAY, kGLESTexDimCubeArray},
        {GL_SAMPLER_BUFFER, kGLESTexDimBuffer},
        {GL_INT_SAMPLER_BUFFER, kGLESTexDimBuffer},
        {GL_UNSIGNED_INT_SAMPLER_BUFFER, kGLESTexDimBuffer},
    };
    // The count comes from the list itself, so a new sampler type needs only a new entry, as long
    // as the member array has room: std::copy checks no bounds.
    m_SamplerDimensionCount = int(sizeof samplers / sizeof samplers[0]);
    std::copy(samplers, samplers + m_SamplerDimensionCount, m_SamplerDimensions);
    // The list above is grouped by dimension, not by enum value, so it has to be sorted here
    // before GetSamplerDimension can search it.
    std::sort(m_SamplerDimensions, m_SamplerDimensions + m_SamplerDimensionCount,
              [](const SamplerDimension& a, const SamplerDimension& b) { return a.type < b.type; });

    // The same choice as for the half-float texture rows: OpenGL ES 2.0 knows only the extension's
    // enum.
    const GLenum halfType = level == kGLESApiLevelES20 ? GLenum(GL_HALF_FLOAT_OES) : GLenum(GL_HALF_FLOAT);
    const uint64_t I = kGLESVertexFormatInteger, N = kGLESVertexFormatNormalized;
    const uint64_t vertexFormats[kGLESVertexFormatCount] = {
        GL_FLOAT,
        halfType,
        GL_UNSIGNED_BYTE | N,
        GL_UNSIGNED_BYTE | N,
        GL_BYTE | N,
        GL_UNSIGNED_SHORT | N,
        GL_SHORT | N,
        GL_UNSIGNED_BYTE | I,
        GL_BYTE | I,
        GL_UNSIGNED_SHORT | I,
        GL_SHORT | I,
        GL_UNSIGNED_INT | I,
        GL_INT | I,
    };
    // The position in the list is the vertex format number, so entries must not be reordered.
    // Slots 2 and 3 hold the same value on purpose of position: each format number needs its own
    // slot.
    std::copy(vertexFormats, vertexFormats + kGLESVertexFormatCount, m_VertexFormats);

    // Indexed by label type, so the order is fixed. The names ending in EXT come from the debug
    // label extension, which takes the ordinary enums for the remaining object kinds.
    const GLenum labels[kGLESLabelTypeCount] = {
        GL_BUFFER_OBJECT_EXT,
        GL_SHADER_OBJECT_EXT,
        GL_PROGRAM_OBJECT_EXT,
        GL_VERTEX_ARRAY_OBJECT_EXT,
        GL_QUERY_OBJECT_EXT,
        GL_TRANSFORM_FEEDBACK,
        GL_SAMPLER,
        GL_TEXTURE,
        GL_RENDERBUFFER,
        GL_FRAMEBUFFER,
    };
    std::copy(labels, labels + kGLESLabelTypeCount, m_LabelIds);

    // Slot 0 is for drawing and slot 1 for reading. Without separate targets both hold
    // GL_FRAMEBUFFER, and a bind through either slot then replaces the framebuffer used for both.
    const bool separate = caps.gles.hasSeparateReadDrawFramebuffers;
    m_FramebufferTargets[0] = separate ? GLenum(GL_DRAW_FRAMEBUFFER) : GLenum(GL_FRAMEBUFFER);
    m_FramebufferTargets[1] = separate ? GLenum(GL_READ_FRAMEBUFFER) : GLenum(GL_FRAMEBUFFER);
}

// ---------------------------------------------------------------- targets and samplers

GLenum DefaultTextureTargetGLES(int dimension)
{
    // Unknown dimensions give 0 and not GL_TEXTURE_2D. GetTargetCount relies on that to tell a
    // dimension without a target from a real one.
    switch (dimension)
    {
    case kGLESTexDim2D:
        return GL_TEXTURE_2D;
    case kGLESTexDim3D:
        return GL_TEXTURE_3D;
    case kGLESTexDimCube:
        return GL_TEXTURE_CUBE_MAP;
    case kGLESTexDim2DArray:
        return GL_TEXTURE_2D_ARRAY;
    case kGLESTexDimCubeArray:
        return GL_TEXTURE_CUBE_MAP_ARRAY;
    case kGLESTexDimBuffer:
        return GL_TEXTURE_BUFFER;
    default:
        return 0;
    }
}

int GLESTranslation::GetTextureDimension(GLenum target) const
{
    // Inverts DefaultTextureTargetGLES by trying each dimension in turn, so the two cannot drift
    // apart. This needs the dimension constants to be consecutive from 2D to buffer. The target of
    // a single cube face matches nothing and gives -1.
    for (int d = kGLESTexDim2D; d <= kGLESTexDimBuffer; ++d)
        if (DefaultTextureTargetGLES(d) == target)
            return d;
    return -1;
}

int GLESTranslation::GetTargetCount(int dimension) const
{
    // A dimension has one target at most, so a loop from 0 to this count over GetTarget runs once
    // or not at all.
    return DefaultTextureTargetGLES(dimension) != 0 ? 1 : 0;
}

GLenum GLESTranslation::GetTarget(int dimension, int i) const
{
    // An index other than 0 gives 0, the same answer as for an unknown dimension.
    return i == 0 ? DefaultTextureTargetGLES(dimension) : 0;
}

int GLESTranslation::GetSamplerDimension(GLenum samplerType) const
{
    const SamplerDimension* end = m_SamplerDimensions + m_SamplerDimensionCount;
    // The comparison must order by type just as the sort in Init does, or the binary search could
    // miss entries that are present.
    const SamplerDimension* it = std::lower_bound(m_SamplerDimensions, end, samplerType,
                                                  [](const SamplerDimension& s, GLenum t) { return s.type < t; });
    // lower_bound stops at the first type that is not smaller, which may be a different one, so
    // equality is checked as well. -1 means that the type is not in the list; image types, for
    // instance, are not.
    return it != end && it->type == samplerType ? it->dimension : -1;
}

// ---------------------------------------------------------------- reverse format look-up

GraphicsFormat GetGraphicsFormatFromInternalFormatGLES(GLenum internalFormat)
{
    // The numbers returned are row indexes of the format table. Several rows can share one
    // internal format, so this is no exact inverse: GL_R8 gives 5 even when the texture was made
    // from the alpha-only row 61.
    switch (internalFormat)
    {
    case GL_SRGB8:
        return 3;
    // The unsized and the sized enum name the same format. Which of them a texture has depends on
    // the choice made in InitFormats.
    case GL_SRGB_ALPHA_EXT:
    case GL_SRGB8_ALPHA8:
        return 4;
    case GL_R8:
        return 5;
    case GL_RG8:
        return 6;
    case GL_RGB8:
        return 7;
    case GL_R16_EXT:
        return 21;
    case GL_RG16_EXT:
        return 22;
    case GL_RGB16_EXT:
        return 23;
    case GL_RGBA16_EXT:
        return 24;
    case GL_R16F:
        return 45;
    case GL_RG16F:
        return 46;
    case GL_RGB16F:
        return 47;
    case GL_RGBA16F:
        return 48;
    case GL_R32F:
        return 49;
    case GL_RG32F:
        return 50;
    case GL_RGB32F:
        return 51;
    case GL_RGBA32F:
        return 52;
    case GL_RGB565:
        return 53;
    case GL_RGB5_A1:
        return 54;
    case GL_RGBA4:
        return 55;
    case GL_RGB10_A2:
        return 56;
    case GL_RGB9_E5:
        return 59;
    case GL_R11F_G11F_B10F:
        return 60;
    // GL_ALPHA is what the alpha-only row holds when the context has no swizzles, so such textures
    // do come back as alpha.
    case GL_ALPHA:
    case GL_ALPHA8_EXT:
        return 61;
    case kGL_ALPHA16:
        return 62;
    // The sized form that InitFormats picks for row 66 when there is texture storage but no
    // swizzle.
    case GL_BGRA8_EXT:
        return 66;
    // The nonlinear variant replaces the plain one in row 87, so both lead back there. A 24-bit
    // request that fell back to 16 bits is reported as 87 too, since only the storage is known
    // here.
    case GL_DEPTH_COMPONENT16:
    case GL_DEPTH_COMPONENT16_NONLINEAR_NV:
        return 87;
    case GL_DEPTH_COMPONENT24:
        return 88;
    case GL_DEPTH24_STENCIL8:
        return 89;
    case GL_COMPRESSED_SRGB_S3TC_DXT1_EXT:
        return 93;
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT:
        return 94;
    case GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT:
        return 95;
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT:
        return 96;
    case GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT:
        return 97;
    case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT:
        return 98;
    case GL_COMPRESSED_RED_RGTC1_EXT:
        return 99;
    case GL_COMPRESSED_RED_GREEN_RGTC2_EXT:
        return 101;
    case GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT_EXT:
        return 103;
    case GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT_EXT:
        return 104;
    case GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM_EXT:
        return 105;
    case GL_COMPRESSED_RGBA_BPTC_UNORM_EXT:
        return 106;
    case GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT:
        return 107;
    case GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG:
        return 108;
    case GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT:
        return 109;
    case GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG:
        return 110;
    case GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT:
        return 111;
    case GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG:
        return 112;
    case GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT:
        return 113;
    case GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG:
        return 114;
    case GL_ATC_RGB_AMD:
        return 115;
    case GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD:
        return 116;
    // ETC1 and ETC2 both give 119, though the table also uses the ETC2 enum for ETC1 data in row
    // 117. The storage enum cannot tell which of the two was asked for.
    case GL_ETC1_RGB8_OES:
    case GL_COMPRESSED_RGB8_ETC2:
        return 119;
    case GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2:
        return 121;
    case GL_COMPRESSED_RGBA8_ETC2_EAC:
        return 123;
    case GL_COMPRESSED_R11_EAC:
        return 124;
    case GL_COMPRESSED_SIGNED_R11_EAC:
        return 125;
    case GL_COMPRESSED_RG11_EAC:
        return 126;
    case GL_COMPRESSED_SIGNED_RG11_EAC:
        return 127;
    default:
        break;
    }
    // The six square ASTC block sizes, sRGB then linear, in block-size order.
    const GLenum astcLinear[6] = {GL_COMPRESSED_RGBA_ASTC_4x4_KHR,   GL_COMPRESSED_RGBA_ASTC_5x5_KHR,
                                  GL_COMPRESSED_RGBA_ASTC_6x6_KHR,   GL_COMPRESSED_RGBA_ASTC_8x8_KHR,
                                  GL_COMPRESSED_RGBA_ASTC_10x10_KHR, GL_COMPRESSED_RGBA_ASTC_12x12_KHR};
    const GLenum astcSRGB[6] = {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR,   GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR,
                                GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR,   GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR,
                                GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR};
    // Each block size owns two neighboring rows from 128 on. For 8 x 8, i is 3, so sRGB gives 128
    // + 6 = 134 and linear gives 135. Both arrays must keep the block order of the table for this
    // to hold.
    for (int i = 0; i < 6; ++i)
    {
        if (internalFormat == astcSRGB[i])
            return GraphicsFormat(128 + 2 * i);
        if (internalFormat == astcLinear[i])
            return GraphicsFormat(129 + 2 * i);
    }
    // Every enum not matched above ends here. GL_RGBA8 itself has no case and relies on this line,
    // so the result alone does not tell an unknown format from real RGBA8.
    return kFormatR8G8B8A8_UNorm;
}

// Sorts a shader uniform's type into 1 for images backed by textures, 2 for images backed by
// buffers and 0 for everything else, such as samplers. The float, signed and unsigned forms of a
// shape share one answer.
int GLSLImageKind(GLenum type)
{
    switch (type)
    {
    case GL_IMAGE_2D:
    case GL_IMAGE_3D:
    case GL_IMAGE_CUBE:
    case GL_IMAGE_2D_ARRAY:
    case GL_INT_IMAGE_2D:
    case GL_INT_IMAGE_3D:
    case GL_INT_IMAGE_CUBE:
    case GL_INT_IMAGE_2D_ARRAY:
    case GL_UNSIGNED_INT_IMAGE_2D:
    case GL_UNSIGNED_INT_IMAGE_3D:
    case GL_UNSIGNED_INT_IMAGE_CUBE:
    case GL_UNSIGNED_INT_IMAGE_2D_ARRAY:
        return 1;
    // Buffer images are kept apart because a buffer texture has no mip levels or layers to choose
    // from.
    case GL_IMAGE_BUFFER:
    case GL_INT_IMAGE_BUFFER:
    case GL_UNSIGNED_INT_IMAGE_BUFFER:
        return 2;
    default:
        return 0;
    }
}
