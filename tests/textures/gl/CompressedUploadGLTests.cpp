// Block-compressed textures on llvmpipe: a format the driver samples goes up
// as its blocks (one compressed image call, no plain image call) and draws
// the texels its blocks hold, the same as its CPU-decoded form; a format
// the driver cannot sample is still decoded on the CPU.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"
#include "engine/textures/decoders/TextureDecompression.h"
#include "tests/Runtime/GfxDevice/GLESTestDevice.h"

namespace
{
int g_CompressedImages = 0;
int g_PlainImages = 0;
PFNGLCOMPRESSEDTEXIMAGE2DPROC g_CompressedTexImage2D;
PFNGLTEXIMAGE2DPROC g_TexImage2D;

void GL_APIENTRY CountCompressedTexImage2D(GLenum target, GLint level, GLenum internalFormat, GLsizei width,
                                           GLsizei height, GLint border, GLsizei size, const void* data)
{
    ++g_CompressedImages;
    g_CompressedTexImage2D(target, level, internalFormat, width, height, border, size, data);
}
void GL_APIENTRY CountTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                                 GLint border, GLenum format, GLenum type, const void* data)
{
    ++g_PlainImages;
    g_TexImage2D(target, level, internalFormat, width, height, border, format, type, data);
}

int g_CompressedVolumes = 0;
PFNGLCOMPRESSEDTEXIMAGE3DPROC g_CompressedTexImage3D;
void GL_APIENTRY CountCompressedTexImage3D(GLenum target, GLint level, GLenum internalFormat, GLsizei width,
                                           GLsizei height, GLsizei depth, GLint border, GLsizei size, const void* data)
{
    ++g_CompressedVolumes;
    g_CompressedTexImage3D(target, level, internalFormat, width, height, depth, border, size, data);
}

// The entry points the suite counts (or fakes).
const GlProcHook kCounted[] = {
    {"glCompressedTexImage3D", WrapInto<g_CompressedTexImage3D, &CountCompressedTexImage3D>},
    {"glCompressedTexImage2D", WrapInto<g_CompressedTexImage2D, &CountCompressedTexImage2D>},
    {"glTexImage2D", WrapInto<g_TexImage2D, &CountTexImage2D>},
};

using Texels = std::array<std::array<int, 4>, 4>; // one colour per column of the 4x4 block

class CompressedUploadGLTest : public GLESEngineDeviceTest
{
protected:
    GLProcResolver Resolver() override { return HookedResolver<kCounted>; }
    void SetUpDevice() override { m_Program = Program(kLevelZeroShader); }
    // Uploads a 4x4 image and reads the texel centres of its bottom row
    // (the 64-pixel target shows each texel as 16 x 16 pixels).
    std::array<std::array<int, 4>, 4> UploadAndDraw(int format, const std::vector<uint8_t>& image)
    {
        const TextureID id = GfxDevice::CreateTextureID();
        TextureUploadDesc desc;
        desc.id = id;
        desc.data = image.data();
        desc.dataSize = int64_t(image.size());
        desc.width = 4;
        desc.height = 4;
        desc.format = format;
        desc.mipCount = 1;
        UploadTexture2DData(desc);
        TextureSamplerDesc nearest;
        nearest.filterMode = kTexFilterNearest;
        m_Device->SetTextureParams(id, kTexDim2D, nearest);
        m_Device->Clear(kGfxClearAll, kBlack, 1.0f, 0);
        ShaderPropertySheet sheet;
        sheet.SetTexture(FastPropertyName("_MainTex"), id);
        m_Device->SetShaders(m_Program, &static_cast<GlslGpuProgramGLES*>(m_Program)->GetParameters(), &sheet);
        DrawQuad(*m_Device, Quad(-1, -1, 1, 1, 0, kBlack));
        std::array<std::array<int, 4>, 4> row;
        for (int x = 0; x < 4; ++x)
            row[x] = ReadPixel(*m_Device, 8 + 16 * x, 8);
        m_Device->DeleteTexture(id);
        return row;
    }

    GpuProgram* m_Program = nullptr;
};

// ETC2 RGB, individual mode: both halves (8, 4, 2) widened to (136, 68, 34),
// modifier table 0 (+2, +8, -2, -8). Index planes: most significant 0xF000
// (column 3), least significant 0x00FF (columns 0 and 1): columns 0 and 1
// take index 1 (+8), column 2 index 0 (+2), column 3 index 2 (-2).
const std::vector<uint8_t> kETC2Block = {0x88, 0x44, 0x22, 0x00, 0xF0, 0x00, 0x00, 0xFF};
const Texels kETC2Texels = {{{144, 76, 42, 255}, {144, 76, 42, 255}, {138, 70, 36, 255}, {134, 66, 32, 255}}};
// DXT1 with colour 0 = pure red (0xF800) above colour 1 = pure blue
// (0x001F): four-colour mode. Every row's index byte 0xE4 gives columns
// 0 to 3 the indices 0, 1, 2, 3: red, blue, 2/3 red + 1/3 blue, 1/3 red + 2/3 blue.
const std::vector<uint8_t> kDXT1Block = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
const Texels kDXT1Texels = {{{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}}};

TEST_F(CompressedUploadGLTest, SampledBlockFormatsGoUpAsTheyAreAndDrawTheirTexels)
{
    struct Case
    {
        int format;
        const std::vector<uint8_t>* block;
        const Texels* expected;
    };
    const Case cases[] = {{kTexFormatETC2RGB, &kETC2Block, &kETC2Texels},
                          {kTexFormatETC1RGB, &kETC2Block, &kETC2Texels},
                          {kTexFormatDXT1, &kDXT1Block, &kDXT1Texels}};
    int checked = 0;
    for (const Case& c : cases)
    {
        if (!GetGfxCaps().SupportsTextureFormat(c.format))
            continue;
        ++checked;
        g_CompressedImages = g_PlainImages = 0;
        const auto row = UploadAndDraw(c.format, *c.block);
        EXPECT_EQ(g_CompressedImages, 1) << "format " << c.format;
        EXPECT_EQ(g_PlainImages, 0) << "format " << c.format;
        for (int x = 0; x < 4; ++x)
            EXPECT_TRUE(Near(row[x], (*c.expected)[x], 1))
                << "format " << c.format << " column " << x << ": " << ToString(row[x]);
    }
    if (checked == 0)
        GTEST_SKIP() << "the driver samples none of these block formats";
}

TEST_F(CompressedUploadGLTest, TheDriversDecodingMatchesTheCPUDecoding)
{
    if (!GetGfxCaps().SupportsTextureFormat(kTexFormatETC2RGB))
        GTEST_SKIP() << "the driver does not sample ETC2";
    std::vector<uint8_t> decoded(4 * 4 * 4);
    ASSERT_TRUE(DecompressTextureData(kTexFormatETC2RGB, kTexFormatRGBA32, 4, 4, kETC2Block.data(), kETC2Block.size(),
                                      4, 4, decoded.data()));
    const auto asDecoded = UploadAndDraw(kTexFormatRGBA32, decoded);
    const auto asBlocks = UploadAndDraw(kTexFormatETC2RGB, kETC2Block);
    for (int x = 0; x < 4; ++x)
        EXPECT_TRUE(Near(asBlocks[x], asDecoded[x], 0))
            << "column " << x << ": " << ToString(asBlocks[x]) << " vs " << ToString(asDecoded[x]);
}

TEST_F(CompressedUploadGLTest, ArrayLayersOfBlocksGoUpInOneCallAndKeepTheirOwnTexels)
{
    if (!GetGfxCaps().SupportsTextureFormat(kTexFormatETC2RGB))
        GTEST_SKIP() << "the driver does not sample ETC2";
    // Layer 0 the block above; layer 1 the same colours with every index 0 (+2).
    std::vector<uint8_t> layers = kETC2Block;
    layers.insert(layers.end(), {0x88, 0x44, 0x22, 0x00, 0, 0, 0, 0});
    const TextureID id = GfxDevice::CreateTextureID();
    g_CompressedVolumes = 0;
    m_Device->UploadTexture2DArray(id, layers.data(), layers.size(), 4, 4, 2,
                                   GetGraphicsFormat(kTexFormatETC2RGB, false), 1, 0);
    EXPECT_EQ(g_CompressedVolumes, 1);
    TextureSamplerDesc nearest;
    nearest.filterMode = kTexFilterNearest;
    m_Device->SetTextureParams(id, kTexDim2DArray, nearest);
    const std::array<int, 4> expected[2] = {{144, 76, 42, 255}, {138, 70, 36, 255}};
    for (int layer = 0; layer < 2; ++layer)
    {
        char source[640];
        std::snprintf(source, sizeof source, GLESTEST_TEXTURED_VERTEX R"(#ifdef FRAGMENT
uniform highp sampler2DArray _MainTex;
in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, vec3(v_uv, %d.0)); }
#endif
)",
                      layer);
        GpuProgram* program = MakeProgram(*m_Device, source);
        ASSERT_NE(program, nullptr);
        m_Device->Clear(kGfxClearAll, kBlack, 1.0f, 0);
        ShaderPropertySheet sheet;
        sheet.SetTexture(FastPropertyName("_MainTex"), id);
        m_Device->SetShaders(program, &static_cast<GlslGpuProgramGLES*>(program)->GetParameters(), &sheet);
        DrawQuad(*m_Device, Quad(-1, -1, 1, 1, 0, kBlack));
        const std::array<int, 4> pixel = ReadPixel(*m_Device, 8, 8);
        EXPECT_TRUE(Near(pixel, expected[layer], 1)) << "layer " << layer << ": " << ToString(pixel);
        m_Device->DestroyGpuProgram(program);
    }
    m_Device->DeleteTexture(id);
}

TEST_F(CompressedUploadGLTest, AFormatTheDriverCannotSampleIsDecodedFirst)
{
    // PVRTC is not among llvmpipe's formats: it goes up decoded, as plain RGBA.
    if (GetGfxCaps().SupportsTextureFormat(kTexFormatPVRTC4bppRGB))
        GTEST_SKIP() << "this driver samples PVRTC";
    // Four blocks (the 2x2 minimum) of opaque red with no modulation.
    std::vector<uint8_t> blocks;
    for (int i = 0; i < 4; ++i)
        blocks.insert(blocks.end(), {0, 0, 0, 0, 0x00, 0xFC, 0x00, 0xFC});
    g_CompressedImages = g_PlainImages = 0;
    const auto row = UploadAndDraw(kTexFormatPVRTC4bppRGB, blocks);
    EXPECT_EQ(g_CompressedImages, 0);
    EXPECT_EQ(g_PlainImages, 1);
    EXPECT_TRUE(Near(row[0], {255, 0, 0, 255}, 1)) << ToString(row[0]);
}
} // namespace
