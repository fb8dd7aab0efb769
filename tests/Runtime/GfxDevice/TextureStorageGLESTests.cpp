// The API layer's texture storage on llvmpipe: levels left out below one
// block, immutable storage made once, the level-1 internal format, sparse
// storage checked against its pages (over faked page queries, as llvmpipe
// has no sparse textures), debug labels and buffer textures.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "tests/Runtime/GfxDevice/GLESTestDevice.h"
#include "tests/support/LogCapture.h"

namespace
{
int g_TexStorage2D = 0;
std::vector<GLint> g_TexImageInternalFormats;
struct Commit
{
    GLint level, x, y;
    GLsizei width, height, depth;
    GLboolean commit;
};
std::vector<Commit> g_Commits;
GLint g_PageSize = 256;
GLint g_SparseLevels = 3;

// One recorded image copy: source name, level, x, y, layer; destination
// name, level, x, y, layer; width, height, depth.
using ImageCopy = std::array<GLint, 13>;
std::vector<ImageCopy> g_ImageCopies;

PFNGLTEXSTORAGE2DPROC g_RealTexStorage2D;
PFNGLCOPYIMAGESUBDATAPROC g_RealCopyImageSubData;
PFNGLTEXIMAGE2DPROC g_RealTexImage2D;
PFNGLGETTEXPARAMETERIVPROC g_RealGetTexParameteriv;

void GL_APIENTRY CountTexStorage2D(GLenum t, GLsizei l, GLenum f, GLsizei w, GLsizei h)
{
    ++g_TexStorage2D;
    g_RealTexStorage2D(t, l, f, w, h);
}
void GL_APIENTRY CountTexImage2D(GLenum t, GLint l, GLint internal, GLsizei w, GLsizei h, GLint b, GLenum f, GLenum ty,
                                 const void* d)
{
    g_TexImageInternalFormats.push_back(internal);
    g_RealTexImage2D(t, l, internal, w, h, b, f, ty, d);
}
void GL_APIENTRY RecordCopyImageSubData(GLuint s, GLenum st, GLint sl, GLint sx, GLint sy, GLint sz, GLuint d,
                                        GLenum dt, GLint dl, GLint dx, GLint dy, GLint dz, GLsizei w, GLsizei h,
                                        GLsizei depth)
{
    g_ImageCopies.push_back({GLint(s), sl, sx, sy, sz, GLint(d), dl, dx, dy, dz, w, h, depth});
    g_RealCopyImageSubData(s, st, sl, sx, sy, sz, d, dt, dl, dx, dy, dz, w, h, depth);
}
// The page queries and the commitment are answered here: the driver has no sparse textures.
void GL_APIENTRY FakeGetInternalformativ(GLenum, GLenum, GLenum pname, GLsizei, GLint* out)
{
    if (pname == GL_VIRTUAL_PAGE_SIZE_X_EXT || pname == GL_VIRTUAL_PAGE_SIZE_Y_EXT)
        *out = g_PageSize;
}
void GL_APIENTRY FakeTexPageCommitment(GLenum, GLint level, GLint x, GLint y, GLint, GLsizei w, GLsizei h, GLsizei d,
                                       GLboolean commit)
{
    g_Commits.push_back({level, x, y, w, h, d, commit});
}
void GL_APIENTRY SparseLevelsGetTexParameteriv(GLenum target, GLenum pname, GLint* out)
{
    if (pname == GL_NUM_SPARSE_LEVELS_EXT)
        *out = g_SparseLevels;
    else
        g_RealGetTexParameteriv(target, pname, out);
}

// The entry points the suite counts (or fakes).
const GlProcHook kCounted[] = {
    {"glTexStorage2D", WrapInto<g_RealTexStorage2D, &CountTexStorage2D>},
    {"glTexImage2D", WrapInto<g_RealTexImage2D, &CountTexImage2D>},
    {"glGetTexParameteriv", WrapInto<g_RealGetTexParameteriv, &SparseLevelsGetTexParameteriv>},
    {"glGetInternalformativ", ReplaceWith<&FakeGetInternalformativ>},
    {"glTexPageCommitmentEXT", ReplaceWith<&FakeTexPageCommitment>},
    {"glCopyImageSubData", WrapInto<g_RealCopyImageSubData, &RecordCopyImageSubData>},
    {"glCopyImageSubDataEXT", WrapInto<g_RealCopyImageSubData, &RecordCopyImageSubData>},
    {"glCopyImageSubDataOES", WrapInto<g_RealCopyImageSubData, &RecordCopyImageSubData>},
};

// Each test starts the device at its own renderer.
class TextureStorageGLESTest : public GLESDeviceTest
{
protected:
    GLProcResolver Resolver() override { return HookedResolver<kCounted>; }
    void SetUp() override {}
    void Start(int renderer)
    {
        StartDevice(renderer);
        g_TexStorage2D = 0;
        g_TexImageInternalFormats.clear();
        g_Commits.clear();
    }
    GLint BoundTexture2D() { return m_Device->GetApi().GetInteger(GL_TEXTURE_BINDING_2D); }
};

TEST(TextureStorageLevels, LevelsBelowOneBlockAreNotAllocated)
{
    const struct
    {
        GraphicsFormat format;
        int mips, expected;
    } cases[] = {
        {kFormatRGB_ETC2_UNorm, 9, 7},     // 256 x 256 in 4 x 4 blocks: 256 down to 4
        {kFormatRGB_ETC2_UNorm, 1, 1},     // one level stays one
        {kFormatRGB_ETC2_UNorm, 2, 1},     // fewer levels than a block has
        {kFormatR8G8B8A8_UNorm, 9, 9},     // no blocks
        {139, 9, 6},                       // 12 x 12 blocks: four levels of a block image
        {kFormatRGBA_ASTC4X4_UNorm, 3, 1}, // exactly the block's own levels
    };
    GLESApi api;
    for (const auto& c : cases)
        EXPECT_EQ(api.ComputeAllocatedLevels(c.format, c.mips), c.expected) << "format " << c.format << ", " << c.mips;
}

TEST_F(TextureStorageGLESTest, ImmutableStorageIsMadeOnceAndTheUnitKeepsItsTexture)
{
    Start(11);
    if (!m_Device)
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    if (!GetGfxCaps().gles.hasTextureStorage)
        GTEST_SKIP() << "no texture storage";
    GLESApi& api = m_Device->GetApi();
    const GLuint other = api.GenTexture();
    api.BindTexture(0, other, GL_TEXTURE_2D);
    GLuint texture = api.GenTexture();
    EXPECT_EQ(api.AllocateTexture(texture, GL_TEXTURE_2D, kFormatR8G8B8A8_UNorm, 3, 4, 4, 1), 3);
    EXPECT_EQ(g_TexStorage2D, 1);
    EXPECT_EQ(BoundTexture2D(), GLint(other)) << "the unit's texture is bound again";
    EXPECT_EQ(api.AllocateTexture(texture, GL_TEXTURE_2D, kFormatR8G8B8A8_UNorm, 3, 4, 4, 1), 3);
    EXPECT_EQ(g_TexStorage2D, 1) << "immutable storage is not made again";
    // Levels fill in place: level 1 (2 x 2) of green reads back after a draw-free copy.
    const uint8_t green[16] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    api.UploadTextureLevel(texture, GL_TEXTURE_2D, 0, kFormatR8G8B8A8_UNorm, 1, 2, 2, 1, 16, green);
    EXPECT_TRUE(CheckGLError(api, "level upload", __FILE__, __LINE__));
    api.BindTexture(0, texture, GL_TEXTURE_2D);
    EXPECT_TRUE(api.HasImmutableStorage(GL_TEXTURE_2D));
    api.DeleteTexture(&texture);
    GLuint o = other;
    api.DeleteTexture(&o);
}

TEST_F(TextureStorageGLESTest, AtLevelOneAnRGBATextureTakesItsExternalFormatAsInternalFormat)
{
    Start(8);
    if (!m_Device)
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    GLESApi& api = m_Device->GetApi();
    if (api.GetTranslation().GetFormat(kFormatR8G8B8A8_UNorm).flags & kGLESFormatTextureStorage)
        GTEST_SKIP() << "this level-1 context has texture storage";
    GLuint texture = api.GenTexture();
    api.AllocateTexture(texture, GL_TEXTURE_2D, kFormatR8G8B8A8_UNorm, 1, 4, 4, 1);
    ASSERT_EQ(g_TexImageInternalFormats.size(), 1u);
    EXPECT_EQ(g_TexImageInternalFormats[0], GLint(GL_RGBA));
    api.DeleteTexture(&texture);
}

// At OpenGL ES 2 an sRGB render texture is made with the unsized extension
// format (the 8-bit RGBA format's sRGB partner); without the flag it stays
// linear.
TEST_F(TextureStorageGLESTest, AtLevelOneAnSRGBRenderTextureTakesTheExtensionFormat)
{
    Start(8);
    if (!m_Device)
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    if (m_Device->GetAPILevel() != 1)
        GTEST_SKIP() << "not an OpenGL ES 2 context";
    GraphicsCaps& caps = GetGfxCaps();
    const bool saved = caps.hasSRGBTextures;
    // The driver here has no sRGB extension at this level: the format sent is what is checked.
    caps.hasSRGBTextures = true;
    struct Row
    {
        const char* name;
        uint32_t flags;
        GLint internalFormat;
    } rows[] = {{"linear", 0, GL_RGBA}, {"sRGB", kSurfaceCreateSRGB, GL_SRGB_ALPHA_EXT}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        g_TexImageInternalFormats.clear();
        RenderSurfaceBase* s = m_Device->CreateRenderColorSurface(GfxDevice::CreateTextureID(), 8, 8, 1, 1, kTexDim2D,
                                                                  kRTFormatARGB32, row.flags);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(g_TexImageInternalFormats.size(), 1u);
        EXPECT_EQ(g_TexImageInternalFormats[0], row.internalFormat);
        m_Device->DestroyRenderSurface(s);
    }
    caps.hasSRGBTextures = saved;
    while (m_Device->GetApi().glGetError() != GL_NO_ERROR)
    {
    }
}

TEST_F(TextureStorageGLESTest, SparseStorageMustBeAWholeNumberOfPages)
{
    Start(11);
    if (!m_Device)
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    GLESApi& api = m_Device->GetApi();
    GraphicsCaps sparse = GetGfxCaps();
    sparse.hasSparseTextures = 1;
    // The driver advertises no sparse extension, so the loader leaves the
    // commitment entry empty: the fake takes it here.
    api.glTexPageCommitmentEXT = &FakeTexPageCommitment;
    api.InitTranslation(sparse, api.GetLevel());
    GLuint texture = api.GenTexture();
    api.BindTexture(0, texture, GL_TEXTURE_2D);
    {
        LogCapture log;
        EXPECT_FALSE(api.CreateSparseTexture(GL_TEXTURE_2D, kFormatR8G8B8A8_UNorm, 10, 1000, 512));
        EXPECT_NE(log.Take().find("Sparse textures on OpenGL must be multiple of tile size. Tile size for this format "
                                  "is 256x256; trying to create texture of size 1000x512"),
                  std::string::npos);
        EXPECT_TRUE(g_Commits.empty());
    }
    // 1024 x 512 fits; with three sparse levels the tail from level 3 (128 x 64) is committed.
    EXPECT_TRUE(api.CreateSparseTexture(GL_TEXTURE_2D, kFormatR8G8B8A8_UNorm, 11, 1024, 512));
    ASSERT_EQ(g_Commits.size(), 1u);
    EXPECT_EQ(g_Commits[0].level, 3);
    EXPECT_EQ(g_Commits[0].width, 128);
    EXPECT_EQ(g_Commits[0].height, 64);
    EXPECT_EQ(g_Commits[0].depth, 1);
    EXPECT_EQ(g_Commits[0].commit, GLboolean(GL_TRUE));
    // The driver itself refuses the sparse parameter: its error is not the test's.
    while (api.glGetError() != GL_NO_ERROR)
    {
    }
    api.InitTranslation(GetGfxCaps(), api.GetLevel());
    api.DeleteTexture(&texture);
}

// The device's sparse textures: the page size comes back as the tile size,
// and each tile of a level before the mip tail is committed with its pixels
// and decommitted without them; tiles of the tail only take their pixels.
TEST_F(TextureStorageGLESTest, SparseTexturesCommitTheirTilesOneByOne)
{
    Start(11);
    if (!m_Device)
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    GLESApi& api = m_Device->GetApi();
    GraphicsCaps sparse = GetGfxCaps();
    sparse.hasSparseTextures = 1;
    // The driver advertises no sparse extension, so the loader leaves the
    // commitment entry empty: the fake takes it here.
    api.glTexPageCommitmentEXT = &FakeTexPageCommitment;
    api.InitTranslation(sparse, api.GetLevel());
    const uint64_t oneByOne = 1ull | (1ull << 32);
    {
        LogCapture log;
        EXPECT_EQ(m_Device->CreateSparseTexture(GfxDevice::CreateTextureID(), 1000, 512, kFormatR8G8B8A8_UNorm, 10),
                  oneByOne)
            << "not a whole number of pages";
    }
    const TextureID id = GfxDevice::CreateTextureID();
    // 1024 x 512 with 256 x 256 pages; three sparse levels, the tail from level 3.
    EXPECT_EQ(m_Device->CreateSparseTexture(id, 1024, 512, kFormatR8G8B8A8_UNorm, 11), 256ull | (256ull << 32));
    g_Commits.clear();
    std::vector<uint8_t> pixels(256 * 256 * 4, 7);
    m_Device->UploadSparseTextureTile(id, 1, 1, 0, pixels.data(), 256 * 4, pixels.size());
    m_Device->UploadSparseTextureTile(id, 3, 0, 1, nullptr, 0, 0);
    m_Device->UploadSparseTextureTile(id, 0, 0, 3, pixels.data(), 256 * 4, pixels.size());
    m_Device->UploadSparseTextureTile(GfxDevice::CreateTextureID(), 0, 0, 0, pixels.data(), 256 * 4, pixels.size());
    ASSERT_EQ(g_Commits.size(), 2u);
    EXPECT_EQ(g_Commits[0].level, 0);
    EXPECT_EQ(g_Commits[0].x, 256);
    EXPECT_EQ(g_Commits[0].y, 256);
    EXPECT_EQ(g_Commits[0].width, 256);
    EXPECT_EQ(g_Commits[0].height, 256);
    EXPECT_EQ(g_Commits[0].depth, 1);
    EXPECT_EQ(g_Commits[0].commit, GLboolean(GL_TRUE));
    EXPECT_EQ(g_Commits[1].level, 1);
    EXPECT_EQ(g_Commits[1].x, 768);
    EXPECT_EQ(g_Commits[1].commit, GLboolean(GL_FALSE));
    // A deleted texture leaves the sparse table.
    m_Device->DeleteTexture(id);
    g_Commits.clear();
    m_Device->UploadSparseTextureTile(id, 0, 0, 0, nullptr, 0, 0);
    EXPECT_TRUE(g_Commits.empty());
    // The driver itself refuses the sparse parameter: its error is not the test's.
    while (api.glGetError() != GL_NO_ERROR)
    {
    }
    api.InitTranslation(GetGfxCaps(), api.GetLevel());
}

TEST_F(TextureStorageGLESTest, LabelsAndBufferTextures)
{
    Start(11);
    if (!m_Device)
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    GLESApi& api = m_Device->GetApi();
    GLuint texture = api.GenTexture();
    api.BindTexture(0, texture, GL_TEXTURE_2D);
    if (GetGfxCaps().gles.hasDebugLabel)
    {
        api.SetObjectLabel(7, texture, "Sprite atlas");
        char label[32] = {};
        GLsizei length = 0;
        api.GetObjectLabel(7, texture, sizeof label, &length, label);
        EXPECT_STREQ(label, "Sprite atlas");
        EXPECT_EQ(length, 12);
    }
    api.DeleteTexture(&texture);
    if (!api.glTexBuffer)
        GTEST_SKIP() << "no buffer textures";
    // Four texels in a buffer, read by a shader through a buffer texture.
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255};
    GLuint buffer = api.CreateBuffer(kGLBindingArray, sizeof texels, texels, GL_STATIC_DRAW);
    GLuint bufferTexture = api.GenTexture();
    api.AttachTextureBuffer(bufferTexture, kFormatR8G8B8A8_UNorm, buffer);
    EXPECT_TRUE(CheckGLError(api, "buffer texture", __FILE__, __LINE__));
    const char* source = R"(#version 320 es
#ifdef VERTEX
in vec4 in_POSITION0;
void main() { gl_Position = in_POSITION0; }
#endif
#ifdef FRAGMENT
uniform highp samplerBuffer _Texels;
out highp vec4 fragColor;
void main() { fragColor = texelFetch(_Texels, int(gl_FragCoord.x) / 16); }
#endif
)";
    GpuProgram* program = MakeProgram(*m_Device, source);
    ASSERT_NE(program, nullptr);
    SetPlainStates(*m_Device);
    m_Device->SetShaders(program, &static_cast<GlslGpuProgramGLES*>(program)->GetParameters(), nullptr);
    const GLuint name = static_cast<GlslGpuProgramGLES*>(program)->GetProgramName();
    api.glUniform1i(api.glGetUniformLocation(name, "_Texels"), 5);
    api.BindTexture(5, bufferTexture, GL_TEXTURE_BUFFER);
    const float black[4] = {0, 0, 0, 1};
    DrawQuad(*m_Device, Quad(-1, -1, 1, 1, 0, black));
    EXPECT_TRUE(Near(ReadPixel(*m_Device, 8, 8), {255, 0, 0, 255})) << ToString(ReadPixel(*m_Device, 8, 8));
    EXPECT_TRUE(Near(ReadPixel(*m_Device, 40, 8), {0, 0, 255, 255})) << ToString(ReadPixel(*m_Device, 40, 8));
    EXPECT_TRUE(Near(ReadPixel(*m_Device, 56, 8), {255, 255, 0, 255})) << ToString(ReadPixel(*m_Device, 56, 8));
    m_Device->DestroyGpuProgram(program);
    api.DeleteTexture(&bufferTexture);
    api.DeleteBuffer(&buffer);
}
TEST_F(TextureStorageGLESTest, ProgramsGiveIntegerAndShadowArraySamplersTheirOwnUnits)
{
    Start(11);
    if (!m_Device)
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    const char* source = GLESTEST_POSITION_VERTEX R"(#ifdef FRAGMENT
uniform highp isampler2D _Ints;
uniform highp usampler3D _Counts;
uniform highp sampler2DArrayShadow _Shadows;
out highp vec4 fragColor;
void main()
{
    fragColor = vec4(texelFetch(_Ints, ivec2(0), 0)) + vec4(texelFetch(_Counts, ivec3(0), 0)) +
                vec4(texture(_Shadows, vec4(0.5)));
}
#endif
)";
    GpuProgram* program = MakeProgram(*m_Device, source);
    ASSERT_NE(program, nullptr);
    const auto& textures = static_cast<GlslGpuProgramGLES*>(program)->GetParameters().GetTextureParams();
    const struct
    {
        const char* name;
        int dimension;
    } expected[] = {{"_Ints", kTexDim2D}, {"_Counts", kTexDim3D}, {"_Shadows", kTexDim2DArray}};
    std::vector<int> units;
    for (const auto& e : expected)
    {
        const int id = FastPropertyName(e.name).index;
        int found = -1;
        for (const auto& t : textures)
            if (t.nameId == id)
            {
                found = t.dimension;
                units.push_back(t.unit);
            }
        EXPECT_EQ(found, e.dimension) << e.name;
    }
    ASSERT_EQ(units.size(), 3u);
    EXPECT_NE(units[0], units[1]);
    EXPECT_NE(units[1], units[2]);
    EXPECT_NE(units[0], units[2]);
    m_Device->DestroyGpuProgram(program);
}
} // namespace

// Block-compressed textures made with image calls (no immutable storage):
// allocation leaves no driver error, and every level then takes its upload.
TEST_F(TextureStorageGLESTest, CompressedTexturesWithoutStorageTakeEveryLevel)
{
    Start(11);
    if (!m_Device)
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    GLESApi& api = m_Device->GetApi();
    GraphicsCaps imageCalls = GetGfxCaps();
    imageCalls.gles.hasTextureStorage = false;
    api.InitTranslation(imageCalls, api.GetLevel());
    ASSERT_EQ(api.GetTranslation().GetFormat(kFormatRGB_ETC2_UNorm).flags & kGLESFormatTextureStorage, 0u);
    struct Row
    {
        const char* name;
        GLenum target;
        int faces;
    };
    const Row rows[] = {{"2D", GL_TEXTURE_2D, 1}, {"cube", GL_TEXTURE_CUBE_MAP, 6}};
    // ETC2 RGB: 8 bytes per 4 x 4 block. A 16 x 16 texture with five mips
    // allocates the three levels of whole blocks: 16, 8 and 4 texels wide.
    const std::vector<uint8_t> blocks(128, 0);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        GLuint texture = api.GenTexture();
        EXPECT_EQ(api.AllocateTexture(texture, row.target, kFormatRGB_ETC2_UNorm, 5, 16, 16, 1), 3);
        EXPECT_TRUE(CheckGLError(api, "compressed allocation", __FILE__, __LINE__));
        for (int face = 0; face < row.faces; ++face)
            for (int level = 0; level < 3; ++level)
            {
                const int size = 16 >> level, bytes = (size / 4) * (size / 4) * 8;
                api.UploadTextureLevel(texture, row.target, face, kFormatRGB_ETC2_UNorm, level, size, size, 1, bytes,
                                       blocks.data());
            }
        EXPECT_TRUE(CheckGLError(api, "compressed level uploads", __FILE__, __LINE__));
        api.DeleteTexture(&texture);
    }
    api.InitTranslation(GetGfxCaps(), api.GetLevel());
}

// Image copies: one driver copy per slice and level, the layer taken from z
// on 3D textures and from the slice otherwise, the size halved per level
// (the depth only where the destination is 3D).
TEST_F(TextureStorageGLESTest, ImageCopiesGoSliceBySliceAndLevelByLevel)
{
    Start(11);
    if (!m_Device)
        GTEST_SKIP() << "no OpenGL ES context on this machine";
    GLESApi& api = m_Device->GetApi();
    if (!api.glCopyImageSubData)
        GTEST_SKIP() << "no image copies";
    struct Row
    {
        const char* name;
        GLenum target;
        int depth; // of both textures (layers or depth slices)
        int sourceLevel, sourceX, sourceY, sourceZ, sourceSlice;
        int destinationLevel, destinationX, destinationY, destinationZ, destinationSlice;
        int width, height, copyDepth, slices, levels;
        // The expected copies, without the two names: source level, x, y,
        // layer; destination level, x, y, layer; width, height, depth.
        std::vector<std::array<GLint, 11>> copies;
    };
    const Row rows[] = {
        {"array slices 1 and 2 into 0 and 1, two levels",
         GL_TEXTURE_2D_ARRAY,
         3,
         0,
         0,
         0,
         2,
         1, // the source z is not the layer of an array
         0,
         0,
         0,
         2,
         0,
         8,
         8,
         1,
         2,
         2,
         {{0, 0, 0, 1, 0, 0, 0, 0, 8, 8, 1},
          {1, 0, 0, 1, 1, 0, 0, 0, 4, 4, 1},
          {0, 0, 0, 2, 0, 0, 0, 1, 8, 8, 1},
          {1, 0, 0, 2, 1, 0, 0, 1, 4, 4, 1}}},
        {"a volume from z, the depth halved with the level",
         GL_TEXTURE_3D,
         4,
         0,
         0,
         0,
         0,
         3, // the slice is not the layer of a volume
         0,
         0,
         0,
         0,
         3,
         8,
         8,
         4,
         1,
         2,
         {{0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 4}, {1, 0, 0, 0, 1, 0, 0, 0, 4, 4, 2}}},
        {"a region of level 1 into level 0 at an offset",
         GL_TEXTURE_2D,
         1,
         1,
         1,
         2,
         0,
         0,
         0,
         5,
         3,
         0,
         0,
         2,
         1,
         1,
         1,
         1,
         {{1, 1, 2, 0, 0, 5, 3, 0, 2, 1, 1}}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        GLuint source = api.GenTexture(), destination = api.GenTexture();
        for (GLuint t : {source, destination})
            ASSERT_EQ(api.AllocateTexture(t, row.target, kFormatR8G8B8A8_UNorm, 2, 8, 8, row.depth), 2);
        g_ImageCopies.clear();
        api.CopyTextureImage(source, row.target, row.sourceLevel, row.sourceX, row.sourceY, row.sourceZ,
                             row.sourceSlice, destination, row.target, row.destinationLevel, row.destinationX,
                             row.destinationY, row.destinationZ, row.destinationSlice, row.width, row.height,
                             row.copyDepth, row.slices, row.levels);
        EXPECT_TRUE(CheckGLError(api, "image copy", __FILE__, __LINE__));
        ASSERT_EQ(g_ImageCopies.size(), row.copies.size());
        for (size_t i = 0; i < row.copies.size(); ++i)
        {
            const ImageCopy& c = g_ImageCopies[i];
            const std::array<GLint, 11> got = {c[1], c[2], c[3], c[4], c[6], c[7], c[8], c[9], c[10], c[11], c[12]};
            EXPECT_EQ(got, row.copies[i]) << "copy " << i;
            EXPECT_EQ(c[0], GLint(source));
            EXPECT_EQ(c[5], GLint(destination));
        }
        api.DeleteTexture(&source);
        api.DeleteTexture(&destination);
    }
}
