// The OpenGL ES translation tables, checked against the values written out
// by hand: the format rows at the usual ES3 context and their adjustments
// for level 1 and for missing capabilities, the reverse format look-up, the
// sampler-type dimensions, vertex formats, label ids and framebuffer targets.
#include <gtest/gtest.h>

#include <memory>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/TranslationGLES.h"

namespace
{
// An ES3-level record with sRGB, swizzles, 24-bit depth, packed depth-stencil
// and texture storage.
std::unique_ptr<GraphicsCaps> FullCaps()
{
    // Each call builds a fresh record, so a test can flip single flags without touching another
    // test's setup. Flags not set here keep the defaults of GraphicsCaps.
    auto caps = std::make_unique<GraphicsCaps>();
    caps->hasSRGBTextures = true;
    caps->gles.hasTextureSwizzle = true;
    caps->gles.hasDepth24 = true;
    caps->gles.hasPackedDepthStencil = true;
    caps->gles.hasTextureStorage = true;
    caps->gles.hasSeparateReadDrawFramebuffers = true;
    return caps;
}

// One expected table row. The allocation flags are not part of it, so the tests check those
// separately through GetFormat(...).flags. Three zeros stand for a row without a format.
struct RowCase
{
    GraphicsFormat format;
    GLenum internalFormat, externalFormat, type;
};

// EXPECT rather than ASSERT lets one run report every wrong row instead of stopping at the first.
// The context string matters because the same row number is checked under several configurations
// with different answers.
void ExpectRows(const GLESTranslation& t, std::initializer_list<RowCase> rows, const char* context)
{
    for (const RowCase& r : rows)
    {
        const GLESFormatRow& row = t.GetFormat(r.format);
        EXPECT_EQ(row.internalFormat, r.internalFormat) << context << ": row " << r.format;
        EXPECT_EQ(row.externalFormat, r.externalFormat) << context << ": row " << r.format;
        EXPECT_EQ(row.type, r.type) << context << ": row " << r.format;
    }
}

TEST(TranslationGLES, FormatRowsOfAnES3Context)
{
    GLESTranslation t;
    // The temporary record is destroyed as soon as this statement ends, so every look-up below has
    // to be answered from what Init stored, not from the caps.
    t.Init(*FullCaps(), 2);
    // Rows 61, 64 and 66 appear in red or RGBA form because FullCaps sets hasTextureSwizzle; the
    // next test clears it and expects other values. Block rows have zero external format and type
    // because compressed uploads pass a byte size instead of a pixel layout.
    ExpectRows(t,
               {
                   {0, 0, 0, 0},
                   {1, 0x8FBD, GL_RED, GL_UNSIGNED_BYTE}, // sRGB R8
                   {3, GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE},
                   {4, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE},
                   {8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
                   {12, GL_RGBA8_SNORM, GL_RGBA, GL_BYTE},
                   {16, GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE},
                   {20, GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE},
                   {21, 0x822A, GL_RED, GL_UNSIGNED_SHORT}, // R16
                   {28, 0x8F9B, GL_RGBA, GL_SHORT},         // RGBA16 signed normalized
                   {36, GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT},
                   {40, GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT},
                   {44, GL_RGBA32I, GL_RGBA_INTEGER, GL_INT},
                   {48, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT},
                   {52, GL_RGBA32F, GL_RGBA, GL_FLOAT},
                   {53, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
                   {57, GL_RGB10_A2UI, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV},
                   {58, 0, 0, 0},
                   {60, GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV},
                   {61, GL_R8, GL_RED, GL_UNSIGNED_BYTE},
                   {62, 0x822A, GL_RED, GL_UNSIGNED_SHORT},
                   {64, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE},
                   {66, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
                   {72, GL_RGBA32I, GL_RGBA_INTEGER, GL_BYTE},
                   {75, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
                   {80, 0, 0, 0},
                   {84, GL_SRGB8, GL_RGBA, GL_UNSIGNED_BYTE},
                   {86, GL_RGBA32F, GL_RGBA, GL_FLOAT},
                   {87, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT},
                   {88, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT},
                   {89, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8},
                   {91, GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV},
                   {92, GL_STENCIL_INDEX8, 0x1901, GL_UNSIGNED_BYTE},
                   // Block formats carry the internal format only.
                   {93, 0x8C4C, 0, 0},
                   {94, 0x83F0, 0, 0},
                   {98, 0x83F3, 0, 0},
                   {99, 0x8DBB, 0, 0},
                   {102, 0x8DBE, 0, 0},
                   {103, 0x8E8F, 0, 0},
                   {106, 0x8E8C, 0, 0},
                   {107, 0x8A54, 0, 0},
                   {110, 0x8C00, 0, 0},
                   {114, 0x8C02, 0, 0},
                   {115, 0x8C92, 0, 0},
                   {116, 0x87EE, 0, 0},
                   {117, GL_COMPRESSED_RGB8_ETC2, 0, 0},
                   {118, GL_COMPRESSED_SRGB8_ETC2, 0, 0},
                   {121, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0},
                   {123, GL_COMPRESSED_RGBA8_ETC2_EAC, 0, 0},
                   {127, GL_COMPRESSED_SIGNED_RG11_EAC, 0, 0},
                   {128, 0x93D0, 0, 0}, // sRGB 4x4
                   {129, 0x93B0, 0, 0}, // linear 4x4
                   {136, 0x93DB, 0, 0}, // sRGB 10x10
                   {139, 0x93BD, 0, 0}, // linear 12x12
                   {140, 0, 0, 0},
                   {141, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
                   {144, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
                   {145, 0, 0, 0},
               },
               "ES3");
    // With texture storage every row that has a format allocates immutably.
    EXPECT_EQ(t.GetFormat(8).flags, kGLESFormatTextureStorage);
    // A block format and an alpha row are sampled besides plain RGBA8. The whole flags value is
    // compared, so an extra bit would fail as well as a missing one.
    EXPECT_EQ(t.GetFormat(94).flags, kGLESFormatTextureStorage);
    EXPECT_EQ(t.GetFormat(61).flags, kGLESFormatTextureStorage);
}

// Init is called repeatedly on one object here, which also checks that it rebuilds rows rather
// than patching them: an adjustment left over from an earlier configuration would show up in a
// later block.
TEST(TranslationGLES, RowsFollowTheLevelAndTheCapabilities)
{
    // Level 1 without storage: unsized sRGB, the extension's external forms
    // with sRGB and plain ones without; OES half floats; the ETC1 format.
    auto caps = FullCaps();
    caps->gles.hasTextureStorage = false;
    GLESTranslation t;
    t.Init(*caps, 1);
    // In rows 3, 4 and 63 the external format repeats the internal one, since ES 2 texture uploads
    // require the two to match. The sized sRGB names of the ES3 test give way to the unsized EXT
    // ones.
    ExpectRows(t,
               {
                   {3, GL_SRGB_EXT, GL_SRGB_EXT, GL_UNSIGNED_BYTE},
                   {4, GL_SRGB_ALPHA_EXT, GL_SRGB_ALPHA_EXT, GL_UNSIGNED_BYTE},
                   {63, GL_SRGB_EXT, GL_SRGB_EXT, GL_UNSIGNED_BYTE},
                   {64, GL_SRGB_ALPHA_EXT, GL_RGBA, GL_UNSIGNED_BYTE},
                   {84, GL_SRGB_EXT, GL_RGBA, GL_UNSIGNED_BYTE},
                   {66, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE},
                   {45, GL_R16F, GL_RED, GL_HALF_FLOAT_OES},
                   {48, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT_OES},
                   {117, GL_ETC1_RGB8_OES, 0, 0},
               },
               "level 1 with sRGB");
    EXPECT_EQ(t.GetFormat(8).flags, 0u);
    caps->hasSRGBTextures = false;
    // Only the sRGB flag changed. Row 4 keeps GL_SRGB_ALPHA_EXT as internal format, while its
    // external format goes from GL_SRGB_ALPHA_EXT to GL_RGBA.
    t.Init(*caps, 1);
    ExpectRows(t, {{4, GL_SRGB_ALPHA_EXT, GL_RGBA, GL_UNSIGNED_BYTE}, {3, GL_SRGB_EXT, GL_RGB, GL_UNSIGNED_BYTE}},
               "level 1 without sRGB");

    // No swizzles: alpha-only and blue-first rows take the driver's own forms.
    caps = FullCaps();
    // Starting again from FullCaps brings texture storage and sRGB back, so the differences from
    // the ES3 rows come from the missing swizzle alone.
    caps->gles.hasTextureSwizzle = false;
    t.Init(*caps, 2);
    ExpectRows(t,
               {
                   {61, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE},
                   {64, GL_SRGB8_ALPHA8, GL_BGRA_EXT, GL_UNSIGNED_BYTE},
                   {66, GL_BGRA8_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE},
               },
               "ES3 without swizzles");
    EXPECT_EQ(t.GetFormat(61).flags, 0u) << "swizzle-less alpha is not allocated immutably";
    caps->gles.hasTextureStorage = false;
    // Immutable allocation needs a sized format, so row 66 is GL_BGRA8_EXT while storage is
    // available and drops to the unsized GL_BGRA_EXT without it.
    t.Init(*caps, 2);
    EXPECT_EQ(t.GetFormat(66).internalFormat, GLenum(GL_BGRA_EXT));
    // Same record, only the level differs: at level 5 row 66 is GL_RGBA8 even though swizzle and
    // storage are both still off.
    t.Init(*caps, 5);
    EXPECT_EQ(t.GetFormat(66).internalFormat, GLenum(GL_RGBA8)) << "desktop";

    // Depth: the non-linear 16-bit form, and each missing depth format falls
    // back to the one below it.
    caps = FullCaps();
    caps->gles.hasNVDepthNonlinear = true;
    caps->gles.hasDepth24 = false;
    caps->gles.hasPackedDepthStencil = false;
    t.Init(*caps, 2);
    // The fallbacks chain. Row 89 lacks packed depth-stencil and takes row 88, which lacks 24-bit
    // depth and takes row 87, which is the non-linear form. External format and type must follow
    // too: row 88 ends with GL_UNSIGNED_SHORT, not GL_UNSIGNED_INT.
    ExpectRows(t,
               {
                   {87, GL_DEPTH_COMPONENT16_NONLINEAR_NV, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT},
                   {88, GL_DEPTH_COMPONENT16_NONLINEAR_NV, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT},
                   {89, GL_DEPTH_COMPONENT16_NONLINEAR_NV, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT},
               },
               "depth fallbacks");

    // Vivante drivers allocate S3TC the old way.
    caps = FullCaps();
    caps->gles.isVivante = true;
    t.Init(*caps, 2);
    // Texture storage is still on in this record, so the zero flags come from isVivante. Row 99
    // after the loop marks where the exception ends.
    for (GraphicsFormat f = 93; f <= 98; ++f)
        EXPECT_EQ(t.GetFormat(f).flags, 0u) << "row " << f;
    EXPECT_EQ(t.GetFormat(99).flags, kGLESFormatTextureStorage);
}

// The look-up is not an exact inverse of the table. Level 2 gives row 117 the format
// GL_COMPRESSED_RGB8_ETC2, but looking that up returns 119; GL_SRGB8_ALPHA8 serves rows 4 and 64
// and returns 4.
TEST(TranslationGLES, ReverseFormatLookUp)
{
    // An unlisted value such as 0x8DBC yields 8, the same answer as a real GL_RGBA8, so a caller
    // cannot tell the two apart from the result.
    const struct
    {
        GLenum internalFormat;
        GraphicsFormat expected;
    } cases[] = {
        {GL_SRGB8, 3},
        {GL_SRGB_ALPHA_EXT, 4},
        {GL_SRGB8_ALPHA8, 4},
        {GL_RG8, 6},
        {0x805B, 24}, // RGBA16
        {GL_RGB16F, 47},
        {GL_RGBA32F, 52},
        {GL_RGB10_A2, 56},
        {GL_R11F_G11F_B10F, 60},
        {GL_ALPHA8_EXT, 61},
        {0x803E, 62}, // alpha 16
        {GL_BGRA8_EXT, 66},
        {GL_DEPTH_COMPONENT16_NONLINEAR_NV, 87},
        {GL_DEPTH24_STENCIL8, 89},
        {0x8C4F, 97}, // sRGB DXT5
        {0x8DBD, 101},
        {0x8DBC, 8}, // signed RGTC1 is not listed
        {0x8E8E, 104},
        {0x8C03, 112}, // RGBA PVRTC 2 bpp
        {0x87EE, 116},
        {GL_ETC1_RGB8_OES, 119},
        {GL_COMPRESSED_RGB8_ETC2, 119},
        {GL_COMPRESSED_RGBA8_ETC2_EAC, 123},
        {GL_COMPRESSED_SIGNED_R11_EAC, 125},
        {0x93D0, 128},
        {0x93B7, 135}, // linear 8x8
        {0x93DD, 138}, // sRGB 12x12
        {GL_RGBA8, 8},
        {GL_COMPRESSED_SRGB8_ETC2, 8},
    };
    // No capability record or level is handed to this object before the look-ups, unlike the
    // GLESTranslation tests, which call Init first.
    GLESApi api;
    for (const auto& c : cases)
        EXPECT_EQ(api.GetGraphicsFormatFromInternalFormat(c.internalFormat), c.expected)
            << "0x" << std::hex << c.internalFormat;
}

TEST(TranslationGLES, SamplerTypesTargetsVertexFormatsLabelsAndFramebufferTargets)
{
    GLESTranslation t;
    auto caps = FullCaps();
    t.Init(*caps, 3);
    // For 2D, 3D and cube, the shadow, integer and multisample variants listed share the dimension
    // of the plain sampler. Arrays are stricter: GL_SAMPLER_2D_ARRAY gives 5, but its shadow and
    // integer variants give -1, as does a type that is no sampler at all.
    const struct
    {
        GLenum type;
        int dimension;
    } samplers[] = {
        {GL_SAMPLER_2D, 2},
        {GL_SAMPLER_2D_SHADOW, 2},
        {GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE, 2},
        {GL_INT_SAMPLER_3D, 3},
        {GL_SAMPLER_CUBE_SHADOW, 4},
        {GL_UNSIGNED_INT_SAMPLER_CUBE, 4},
        {GL_SAMPLER_2D_ARRAY, 5},
        {GL_SAMPLER_CUBE_MAP_ARRAY, 6},
        {GL_UNSIGNED_INT_SAMPLER_BUFFER, 7},
        {GL_SAMPLER_2D_ARRAY_SHADOW, -1},
        {GL_INT_SAMPLER_2D_ARRAY, -1},
        {GL_FLOAT_VEC4, -1},
    };
    for (const auto& s : samplers)
        EXPECT_EQ(t.GetSamplerDimension(s.type), s.dimension) << "0x" << std::hex << s.type;

    // Ordered by dimension, starting at 2, so targets[d - 2] belongs to dimension d; dimension 4
    // is the cube map at index 2.
    const GLenum targets[] = {
        GL_TEXTURE_2D,    GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_2D_ARRAY, GL_TEXTURE_CUBE_MAP_ARRAY,
        GL_TEXTURE_BUFFER};
    // Checks the round trip: dimension to target and back to the same dimension. Each dimension
    // has one target, so 0 is the index used.
    for (int d = 2; d <= 7; ++d)
    {
        EXPECT_EQ(t.GetTarget(d, 0), targets[d - 2]);
        EXPECT_EQ(t.GetTargetCount(d), 1);
        EXPECT_EQ(t.GetTextureDimension(targets[d - 2]), d);
    }
    // The multisample texture target has no dimension here, although the multisample sampler type
    // above resolves to 2.
    EXPECT_EQ(t.GetTextureDimension(GL_TEXTURE_2D_MULTISAMPLE), -1);
    EXPECT_EQ(t.GetTargetCount(8), 0);
    GLESApi api;
    EXPECT_EQ(api.GetTextureTarget(8, 5), 0u) << "dimensions outside 2 to 7 are not resolved";

    // A vertex format packs the GL component type and a flag into one 64-bit value, so a plain
    // comparison covers both. Floats carry neither flag, and formats 2 and 3 share one value.
    const uint64_t I = kGLESVertexFormatInteger, N = kGLESVertexFormatNormalized;
    const uint64_t vertexFormats[13] = {GL_FLOAT,    GL_HALF_FLOAT,         GL_UNSIGNED_BYTE | N, GL_UNSIGNED_BYTE | N,
                                        GL_BYTE | N, GL_UNSIGNED_SHORT | N, GL_SHORT | N,         GL_UNSIGNED_BYTE | I,
                                        GL_BYTE | I, GL_UNSIGNED_SHORT | I, GL_SHORT | I,         GL_UNSIGNED_INT | I,
                                        GL_INT | I};
    for (int v = 0; v < 13; ++v)
        EXPECT_EQ(t.GetVertexFormat(v), vertexFormats[v]) << "vertex format " << v;
    GLESTranslation es2;
    // The record is unchanged and only the level drops to 1, where half floats use the OES enum,
    // which has a different numeric value from GL_HALF_FLOAT.
    es2.Init(*caps, 1);
    EXPECT_EQ(es2.GetVertexFormat(1), uint64_t(GL_HALF_FLOAT_OES));

    // The position in this array is the object type passed to GetLabelIdentifier, so reordering
    // the entries changes what is being checked.
    const GLenum labels[10] = {0x9151, 0x8B48, 0x8B40, 0x9154, 0x9153, 0x8E22, 0x82E6, 0x1702, 0x8D41, 0x8D40};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(t.GetLabelIdentifier(i), labels[i]) << "object type " << i;

    EXPECT_EQ(t.GetFramebufferTarget(0), GLenum(GL_DRAW_FRAMEBUFFER));
    EXPECT_EQ(t.GetFramebufferTarget(1), GLenum(GL_READ_FRAMEBUFFER));
    // With a single framebuffer binding point, selectors 0 and 1 both resolve to GL_FRAMEBUFFER.
    // Init has to run again for the changed record to be taken into account.
    caps->gles.hasSeparateReadDrawFramebuffers = false;
    t.Init(*caps, 1);
    EXPECT_EQ(t.GetFramebufferTarget(0), GLenum(GL_FRAMEBUFFER));
    EXPECT_EQ(t.GetFramebufferTarget(1), GLenum(GL_FRAMEBUFFER));
}
} // namespace
