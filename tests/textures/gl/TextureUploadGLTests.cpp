// Texture uploads through the device on llvmpipe: every format of the format
// tables reaches the device (converted or decoded on the CPU where the device
// cannot sample it) and samples back as the colour its texels hold.
#include <gtest/gtest.h>

#include <astcenc.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "engine/core/math/Half.h"
#include "engine/files/AsyncReadManager.h"
#include "engine/files/VirtualFileSystem.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/serialize/PersistentManager.h"
#include "engine/textures/Cubemap.h"
#include "engine/textures/CubemapArray.h"
#include "engine/textures/RenderTexture.h"
#include "engine/textures/SharedTextureData.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/Texture2DArray.h"
#include "engine/textures/Texture3D.h"
#include "engine/textures/TextureCopy.h"
#include "engine/textures/TextureFormat.h"
#include "engine/textures/TexturesModule.h"
#include "tests/Runtime/GfxDevice/GLESTestDevice.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"
#include "tests/support/TempDir.h"
#include "tools/serialize/SerializedFileBuilder.h"

namespace
{
// Samples a texture at one level of detail over the whole target.
std::string LodShader(float lod)
{
    // The shader text is cut at 1023 characters by snprintf, so a longer vertex or sampling macro
    // needs a larger buffer, or the source ends mid-statement and does not compile.
    char source[1024];
    // The format %.1f always prints a decimal point, so level 2 becomes 2.0. GLSL ES does not
    // convert an int literal to the float that textureLod takes.
    std::snprintf(
        source, sizeof source,
        GLESTEST_TEXTURED_VERTEX GLESTEST_SAMPLING_FRAGMENT("highp sampler2D", "textureLod(_MainTex, v_uv, %.1f)"),
        lod);
    return source;
}

// The test device becomes the engine's device, so texture code reaches it
// through the device getters as it does in the player.
class TextureUploadGLTest : public GLESEngineDeviceTest
{
protected:
    // Draws the texture over the whole target and returns one pixel near the centre. The drawn
    // frame stays in the target, so a caller that needs other texels calls ReadPixel afterwards.
    // With a 64-pixel side, pixel 32 lies at 32.5 / 64 of the texture, which is texel 2 of a
    // 4-wide image or texel 4 of an 8-wide one.
    std::array<int, 4> DrawAndRead(TextureID texture, float lod = 0.0f)
    {
        GpuProgram* program = Program(LodShader(lod).c_str());
        m_Device->Clear(kGfxClearAll, kBlack, 1.0f, 0);
        ShaderPropertySheet sheet;
        sheet.SetTexture(FastPropertyName("_MainTex"), texture);
        m_Device->SetShaders(program, &static_cast<GlslGpuProgramGLES*>(program)->GetParameters(), &sheet);
        DrawQuad(*m_Device, Quad(-1, -1, 1, 1, 0, kBlack));
        return ReadPixel(*m_Device, 32, 32);
    }
    // Uploads `texel` repeated over a 4x4 image (or `image` as it stands).
    std::array<int, 4> UploadAndSample(int format, const std::vector<uint8_t>& image, int mipCount = 1,
                                       float lod = 0.0f)
    {
        const TextureID id = GfxDevice::CreateTextureID();
        TextureUploadDesc desc;
        desc.id = id;
        desc.data = image.data();
        // The size covers the whole chain, not just the top level: a 4x4 RGBA32 image with three
        // levels holds 16 + 4 + 1 texels, so 84 bytes.
        desc.dataSize = int64_t(image.size());
        desc.width = 4;
        desc.height = 4;
        desc.format = format;
        desc.mipCount = mipCount;
        UploadTexture2DData(desc);
        TextureSamplerDesc nearest;
        nearest.filterMode = kTexFilterNearest;
        // The flag follows the chain because a GL minifying filter without mipmaps reads the base
        // level whatever level textureLod asks for, and a mipmapped filter on a texture lacking
        // its levels makes it incomplete.
        nearest.hasMipMap = mipCount > 1 ? 1 : 0;
        m_Device->SetTextureParams(id, kTexDim2D, nearest);
        const std::array<int, 4> pixel = DrawAndRead(id, lod);
        // The pixel is already back in CPU memory here, so the texture can go. Each call makes its
        // own texture, and no format or size carries over to the next case.
        m_Device->DeleteTexture(id);
        return pixel;
    }
};

// Joins count copies of the texel's bytes, whatever its size: a 4-byte RGBA32 texel repeated 16
// times gives the 64 bytes of a 4x4 image.
std::vector<uint8_t> Repeat(const std::vector<uint8_t>& texel, int count)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < count; ++i)
        out.insert(out.end(), texel.begin(), texel.end());
    return out;
}

// Copies the floats in the machine's own byte order, four bytes each, so Floats({0.25f, 1.0f}) is
// one 8-byte RG texel ready for Repeat.
std::vector<uint8_t> Floats(std::initializer_list<float> values)
{
    std::vector<uint8_t> out(values.size() * 4);
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
}

std::vector<uint8_t> Halves(std::initializer_list<float> values)
{
    std::vector<uint8_t> out;
    for (float v : values)
    {
        // Each half goes in low byte first: 0.5 is 0x3800 and becomes the bytes 0x00, 0x38.
        const uint16_t h = FloatToHalf(v);
        out.push_back(uint8_t(h));
        out.push_back(uint8_t(h >> 8));
    }
    return out;
}

// One 4x4 block of one colour from the ASTC codec.
std::vector<uint8_t> ASTCBlock(int edge, const uint8_t rgba[4])
{
    // RGBA8 input for the codec, 16 texels of 4 bytes. The index modulo 4 picks the channel, so
    // every texel gets the same colour.
    std::vector<uint8_t> pixels(4 * 4 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = rgba[i % 4];
    astcenc_config config;
    // The edge sets the block footprint, from 4x4 up to 12x12, while the image stays 4x4. A larger
    // footprint reaches past the image, which does not matter here because the image has one
    // colour throughout.
    astcenc_config_init(ASTCENC_PRF_LDR, edge, edge, 1, ASTCENC_PRE_FAST, 0, &config);
    astcenc_context* context = nullptr;
    // The context is made for one thread, so the single compress call below, with thread index 0,
    // does all the work before it returns.
    astcenc_context_alloc(&config, 1, &context);
    // The codec takes one pointer for each depth slice, and this image has one. The pointer refers
    // to the pixels vector, which has to stay alive until the compression is done.
    void* slices[1] = {pixels.data()};
    astcenc_image image{4, 4, 1, ASTCENC_TYPE_U8, slices};
    const astcenc_swizzle swizzle{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    // An ASTC block takes 16 bytes whatever its footprint, and a 4x4 image fits in one block of
    // any of them, so the output size does not depend on the edge.
    std::vector<uint8_t> block(16);
    astcenc_compress_image(context, &image, &swizzle, block.data(), block.size(), 0);
    astcenc_context_free(context);
    return block;
}

// Every image has a single colour, so one pixel decides each case and the image's orientation does
// not matter. What is checked is the byte order, the channel layout and the conversion or decoding
// of each format.
TEST_F(TextureUploadGLTest, EveryTableFormatUploadsAndSamplesBack)
{
    struct Case
    {
        int format;
        // The bytes of the whole 4x4 image in the format's own layout: 16 texels for the plain
        // formats, and one block for ETC and ASTC.
        std::vector<uint8_t> image;
        // The colour as 8-bit channels, worked out by hand. For the ETC1 block, the 4-bit bases 8,
        // 4, 2 expand by 17 to 136, 68, 34, and the modifier +2 gives 138, 70, 36. In the
        // punch-through block the 5-bit bases 17, 8, 4 expand to 140, 66, 33, and +2 gives 142,
        // 68, 35.
        std::array<int, 4> expected;
        // The allowed difference, needed because channels of other widths do not land exactly on
        // 8-bit steps: green 32 of 63 in RGB565 is 129.5 of 255.
        int tolerance;
    };
    // Packed texels are little-endian words. ARGB4444 bytes 0x8F, 0xF0 form 0xF08F: alpha 15, red
    // 0, green 8, blue 15, each times 17. RGB565 bytes 0x00, 0xFC form 0xFC00: red 31, green 32,
    // blue 0. The RGB9e5 word 0x78000100 has exponent 15 and red mantissa 256, so red is 256 / 512
    // = 0.5. Channels that a format lacks read as 0, and a missing alpha as 1, which is why R8
    // expects 255 in alpha.
    std::vector<Case> cases = {
        {kTexFormatAlpha8, Repeat({128}, 16), {0, 0, 0, 128}, 2},
        {kTexFormatARGB4444, Repeat({0x8F, 0xF0}, 16), {0, 136, 255, 255}, 2},
        {kTexFormatRGB24, Repeat({255, 128, 0}, 16), {255, 128, 0, 255}, 2},
        {kTexFormatRGBA32, Repeat({10, 20, 30, 40}, 16), {10, 20, 30, 40}, 2},
        {kTexFormatARGB32, Repeat({40, 10, 20, 30}, 16), {10, 20, 30, 40}, 2},
        // Float ARGB has no device format: converted to RGBA floats.
        {kTexFormatARGBFloat, Repeat(Floats({0.5f, 1.0f, 0.25f, 0.0f}), 16), {255, 64, 0, 128}, 2},
        {kTexFormatRGB565, Repeat({0x00, 0xFC}, 16), {255, 130, 0, 255}, 3},
        // BGR bytes: converted to RGB24.
        {kTexFormatBGR24, Repeat({0, 128, 255}, 16), {255, 128, 0, 255}, 2},
        {kTexFormatRGBA4444, Repeat({0x0F, 0xF8}, 16), {255, 136, 0, 255}, 2},
        {kTexFormatBGRA32, Repeat({30, 20, 10, 40}, 16), {10, 20, 30, 40}, 2},
        {kTexFormatRHalf, Repeat(Halves({0.5f}), 16), {128, 0, 0, 255}, 2},
        {kTexFormatRGHalf, Repeat(Halves({0.25f, 1.0f}), 16), {64, 255, 0, 255}, 2},
        {kTexFormatRGBAHalf, Repeat(Halves({1.0f, 0.5f, 0.25f, 1.0f}), 16), {255, 128, 64, 255}, 2},
        {kTexFormatRFloat, Repeat(Floats({0.5f}), 16), {128, 0, 0, 255}, 2},
        {kTexFormatRGFloat, Repeat(Floats({0.25f, 1.0f}), 16), {64, 255, 0, 255}, 2},
        {kTexFormatRGBAFloat, Repeat(Floats({1.0f, 0.5f, 0.25f, 0.5f}), 16), {255, 128, 64, 128}, 2},
        {kTexFormatRGB9e5Float, Repeat({0x00, 0x01, 0x00, 0x78}, 16), {128, 0, 0, 255}, 2},
        // Three floats: converted to RGBA floats with alpha 1.
        {kTexFormatRGBFloat, Repeat(Floats({0.25f, 0.5f, 1.0f}), 16), {64, 128, 255, 255}, 2},
        // RG16: R in the high byte of the little-endian word; converted to RGBA32.
        {kTexFormatRG16, Repeat({0x40, 0xC0}, 16), {192, 64, 0, 255}, 2},
        {kTexFormatR8, Repeat({77}, 16), {77, 0, 0, 255}, 2},
        // ETC individual mode, both halves (8,4,2) table 0, index 0 (+2).
        {kTexFormatETC1RGB, {0x88, 0x44, 0x22, 0x00, 0, 0, 0, 0}, {138, 70, 36, 255}, 1},
        {kTexFormatETC2RGB, {0x88, 0x44, 0x22, 0x00, 0, 0, 0, 0}, {138, 70, 36, 255}, 1},
        // Punch-through, opaque, differential (17,8,4) with no deltas: +2.
        {kTexFormatETC2RGBA1, {0x88, 0x40, 0x20, 0x02, 0, 0, 0, 0}, {142, 68, 35, 255}, 1},
        // EAC alpha base 200, multiplier 0, then the ETC colour block.
        {kTexFormatETC2RGBA8,
         {0xC8, 0x00, 0, 0, 0, 0, 0, 0, 0x88, 0x44, 0x22, 0x00, 0, 0, 0, 0},
         {138, 70, 36, 200},
         1},
    };
    // PVRTC 4 bpp, four blocks (the 2x2 minimum) of opaque red with no modulation.
    cases.push_back({kTexFormatPVRTC4bppRGB, Repeat({0, 0, 0, 0, 0x00, 0xFC, 0x00, 0xFC}, 4), {255, 0, 0, 255}, 1});
    // This format is tested only where the device reports it; the cases above run on every device.
    // The word 0x8000 is 32768 of 65535, about 0.5, hence 128.
    if (GetGfxCaps().SupportsTextureFormat(kTexFormatR16))
        cases.push_back({kTexFormatR16, Repeat({0x00, 0x80}, 16), {128, 0, 0, 255}, 2});
    const uint8_t astcColour[4] = {200, 40, 90, 255};
    // The loop relies on the ASTC formats having consecutive values from the first RGB one to the
    // last RGBA one. The colour is opaque, so both families expect the same alpha of 255.
    for (int format = kTexFormatASTCRGB4x4; format <= kTexFormatASTCRGBA12x12; ++format)
        cases.push_back({format, ASTCBlock(GetASTCBlockEdge(format), astcColour), {200, 40, 90, 255}, 2});

    // A mismatch does not stop the loop, so one run lists every format that fails, and the message
    // carries the format number.
    for (const Case& c : cases)
    {
        const std::array<int, 4> pixel = UploadAndSample(c.format, c.image);
        EXPECT_TRUE(Near(pixel, c.expected, c.tolerance)) << "format " << c.format << ": " << ToString(pixel);
    }
}

// Gives each level its own colour, so that a level read from a wrong offset in the chain, or
// missing on the device, shows up as a wrong colour.
TEST_F(TextureUploadGLTest, MipChainsReachEveryLevel)
{
    // 4x4 RGBA32 with three levels of distinct colours: 16 + 4 + 1 texels.
    std::vector<uint8_t> chain = Repeat({255, 0, 0, 255}, 16);
    // The levels lie one after another from the largest down with no padding: in RGBA32, level 1
    // starts at byte 64 and level 2 at byte 80.
    const std::vector<uint8_t> level1 = Repeat({0, 255, 0, 255}, 4), level2 = {0, 0, 255, 255};
    chain.insert(chain.end(), level1.begin(), level1.end());
    chain.insert(chain.end(), level2.begin(), level2.end());
    EXPECT_TRUE(Near(UploadAndSample(kTexFormatRGBA32, chain, 3, 0.0f), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(UploadAndSample(kTexFormatRGBA32, chain, 3, 1.0f), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(UploadAndSample(kTexFormatRGBA32, chain, 3, 2.0f), {0, 0, 255, 255}));
    // A converted format keeps its chain: BGR24 levels of blue, green, red.
    std::vector<uint8_t> bgr = Repeat({255, 0, 0}, 16);
    const std::vector<uint8_t> bgr1 = Repeat({0, 255, 0}, 4), bgr2 = {0, 0, 255};
    bgr.insert(bgr.end(), bgr1.begin(), bgr1.end());
    bgr.insert(bgr.end(), bgr2.begin(), bgr2.end());
    // Level 2 starts at byte 60 of the BGR24 chain, after 20 texels of 3 bytes. Its blue-green-red
    // bytes 0, 0, 255 have to come out as red, which shows that the swap was applied below the top
    // level too.
    EXPECT_TRUE(Near(UploadAndSample(kTexFormatBGR24, bgr, 3, 2.0f), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(UploadAndSample(kTexFormatBGR24, bgr, 3, 0.0f), {0, 0, 255, 255}));
}

TEST_F(TextureUploadGLTest, TextureQualityDropsTopLevelsButNotBelowEightPixels)
{
    // Chains whose level k is coloured k: red, green, blue, then white.
    static const uint8_t kLevelColours[5][4] = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
    // Builds a full chain down to 1x1. Halving 1 gives 0, which ends the loop, so a side of 16
    // yields five levels and uses all five rows of the colour table. A larger starting side would
    // need more rows.
    auto chain = [](int side)
    {
        std::vector<uint8_t> bytes;
        for (int level = 0, s = side; s >= 1; ++level, s /= 2)
            for (int i = 0; i < s * s; ++i)
                bytes.insert(bytes.end(), kLevelColours[level], kLevelColours[level] + 4);
        return bytes;
    };
    struct Case
    {
        int side;
        int mips;
        int quality;
        // The colour the device shows at its level 0, which tells how many levels were dropped:
        // red for none, green for one. For 16x16 at quality 3, dropping one level leaves the 8x8
        // one, which is green.
        std::array<int, 4> level0;
    };
    // Quality 3 on 16x16 drops one level (8 is the smallest side kept); on 8x8 none.
    const Case cases[] = {{16, 5, 3, {0, 255, 0, 255}}, {8, 4, 3, {255, 0, 0, 255}}, {16, 5, 0, {255, 0, 0, 255}}};
    for (const Case& c : cases)
    {
        // The bytes and the description always cover the full chain at the original size; leaving
        // out the top levels is up to the upload.
        const std::vector<uint8_t> bytes = chain(c.side);
        const TextureID id = GfxDevice::CreateTextureID();
        TextureUploadDesc desc;
        desc.id = id;
        desc.data = bytes.data();
        desc.dataSize = int64_t(bytes.size());
        desc.width = desc.height = c.side;
        desc.format = kTexFormatRGBA32;
        desc.mipCount = c.mips;
        desc.textureQuality = c.quality;
        UploadTexture2DData(desc);
        TextureSamplerDesc nearest;
        nearest.filterMode = kTexFilterNearest;
        m_Device->SetTextureParams(id, kTexDim2D, nearest);
        const std::array<int, 4> pixel = DrawAndRead(id, 0.0f);
        EXPECT_TRUE(Near(pixel, c.level0)) << c.side << " q" << c.quality << ": " << ToString(pixel);
        m_Device->DeleteTexture(id);
    }
}

// Follows one texture through its life: filled on creation, changed in CPU memory, uploaded by
// Apply, and at last stripped of its CPU pixels.
TEST_F(TextureUploadGLTest, Texture2DPixelsSetAppliedAndRead)
{
    TypeRegistry::RegisterType({&Texture::s_TypeRecord});
    TypeRegistry::RegisterType({&Texture2D::s_TypeRecord});
    Texture2D* texture = CreateObjectFromCode<Texture2D>(kMemTexture);
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 1));
    // New pixels are filled with 205.
    ColorRGBA32 fresh[16];
    ASSERT_TRUE(texture->GetPixels32(0, 0, 4, 4, 0, 0, fresh));
    EXPECT_EQ(fresh[5], ColorRGBA32(205, 205, 205, 205));
    std::vector<ColorRGBAf> colours(16, ColorRGBAf(0.0f, 0.5f, 1.0f, 1.0f));
    texture->SetPixels(0, 0, 4, 4, 16, colours.data(), 0, 0);
    // This has to come after SetPixels, which writes all 16 texels and would overwrite the red
    // one.
    texture->SetPixel(0, 3, 3, ColorRGBAf(1, 0, 0, 1));
    // Exact comparison works because 0 and 1 survive the trip through 8 bits. The 0.5 written
    // above would not: it is stored as 128, which reads back as about 0.502.
    EXPECT_EQ(texture->GetPixel(0, 3, 3), ColorRGBAf(1, 0, 0, 1));
    // SetPixels and SetPixel change the CPU copy; Apply is what carries the pixels to the device,
    // so the draws below depend on it.
    texture->Apply(false, false);
    ASSERT_TRUE(texture->IsUploaded());
    EXPECT_EQ(Texture::FindTextureByID(texture->GetTextureID()), texture);
    // Nearest filtering keeps the single red texel from blending with the ones around it.
    GetGfxDevice().SetTextureParams(texture->GetTextureID(), kTexDim2D,
                                    TextureSamplerDesc{.filterMode = kTexFilterNearest});
    // The centre pixel falls in texel (2, 2), which has the fill colour. The corner read that
    // follows uses the frame this draw leaves behind.
    EXPECT_TRUE(Near(DrawAndRead(texture->GetTextureID()), {0, 128, 255, 255}));
    // The top-right texel (3, 3) is red: read near the target's top-right corner.
    EXPECT_TRUE(Near(ReadPixel(*m_Device, 62, 62), {255, 0, 0, 255})) << ToString(ReadPixel(*m_Device, 62, 62));
    // Apply with make-no-longer-readable drops the CPU pixels for good.
    texture->Apply(false, true);
    EXPECT_FALSE(texture->IsReadable());
    EXPECT_TRUE(texture->IsUnreloadable());
    EXPECT_EQ(texture->GetSharedData(), nullptr);
    Object::DestroyObject(texture);
}

// A texture loaded from a file that is not readable lets its pixels go once
// uploaded. Reloading every texture (what a lost device or a quality change
// does) reads it from its file again and keeps the sampler settings it was
// given since.
TEST_F(TextureUploadGLTest, PixelsLetGoAfterTheUploadAreReadFromTheFileAgainOnAReload)
{
    // Loading produces the texture through its class's factory.
    RegisterTextureClasses();
    RegisterAllNativeClasses();
    TypeRegistry::BuildRuntimeTypeIndices();
    // The managers are brought up from the file system to the object loader and taken down in the
    // reverse order at the end of the test.
    CreateVirtualFileSystem();
    CreateAsyncReadManager();
    CreatePersistentManager();
    {
        // The enclosing braces end the life of the prototype, the temporary directory and the log
        // capture before the managers are destroyed.
        ObjectPtr<Texture2D> prototype = MakeObject<Texture2D>();
        prototype->Reset();
        ASSERT_TRUE(prototype->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, 1));
        const uint8_t texel[4] = {30, 160, 220, 255};
        // Writes straight into the CPU pixels, four texels of 4 bytes, so no upload of the
        // prototype is needed to store it.
        for (int i = 0; i < 4; ++i)
            std::memcpy(prototype->GetSharedData()->GetData() + 4 * i, texel, 4);
        // The flag is stored with the object, and it is what makes the loaded texture let its
        // pixels go after its upload.
        prototype->SetIsReadable(false);
        TypeTree tree = BuildTree(*prototype);
        SerializedFileBuilder builder;
        SerializedFileBuilder::Type type;
        type.classID = Texture2D::s_TypeRecord.classID;
        // The builder is given the address of the local tree, so the tree has to outlive the call
        // to Build.
        type.tree = &tree;
        builder.types.push_back(type);
        SerializedFileBuilder::ObjectEntry entry;
        // The same ID is used below to look the object up by path and local ID.
        entry.localID = 1;
        entry.bytes = WriteObject(*prototype);
        builder.objects.push_back(entry);
        const std::vector<uint8_t> file = builder.Build();
        // The directory has to last until after the reload, which opens the file a second time.
        TempDir dir;
        dir.write("level.assets", std::string(file.begin(), file.end()));
        const std::string path = dir.path + "/level.assets";

        PersistentManager& manager = GetPersistentManager();
        // The path and local ID are turned into an instance ID, and resolving that ID loads the
        // object from the file. The cast holds because the file contains one object, and it is a
        // Texture2D.
        auto* loaded = static_cast<Texture2D*>(PPtrToObject(manager.InstanceIDForPathAndLocalID(path.c_str(), 1)));
        ASSERT_NE(loaded, nullptr);
        // After loading, the texture is on the device, has no CPU pixels left and still counts as
        // having data, because the file can supply it.
        ASSERT_TRUE(loaded->IsUploaded());
        EXPECT_EQ(loaded->GetSharedData(), nullptr);
        EXPECT_TRUE(loaded->IsStoredOnDisk());
        EXPECT_TRUE(loaded->HasDataOnDiskOrInMemory());
        // The filter is changed on the loaded object and not in the file. A reload that took the
        // settings from the file along with the pixels would lose it.
        loaded->SetFilterMode(kTexFilterNearest);
        EXPECT_TRUE(Near(DrawAndRead(loaded->GetTextureID()), {30, 160, 220, 255}));

        // Capturing starts just before the reload, so messages from the first load cannot affect
        // the check on the log.
        LogCapture log;
        Texture::ReloadAllTextures(true, true, false);
        EXPECT_TRUE(loaded->IsUploaded());
        EXPECT_EQ(loaded->GetSharedData(), nullptr);
        EXPECT_EQ(loaded->GetSettings().m_FilterMode, kTexFilterNearest);
        const std::array<int, 4> pixel = DrawAndRead(loaded->GetTextureID());
        EXPECT_TRUE(Near(pixel, {30, 160, 220, 255})) << ToString(pixel);
        EXPECT_EQ(log.Take().find("No texture data"), std::string::npos);
        // The texture is destroyed while the persistent manager that loaded it still exists.
        Object::DestroyObject(loaded);
    }
    DestroyPersistentManager();
    DestroyAsyncReadManager();
    DestroyVirtualFileSystem();
}

TEST_F(TextureUploadGLTest, RenamingATextureLabelsItsDeviceTexture)
{
    GLESApi& api = m_Device->GetApi();
    // Both the capability and the entry point are needed: the first says that labels are set, the
    // second lets the test read one back.
    if (!GetGfxCaps().gles.hasDebugLabel || !api.glGetObjectLabel)
        GTEST_SKIP() << "no debug labels";
    TypeRegistry::RegisterType({&Texture::s_TypeRecord});
    TypeRegistry::RegisterType({&Texture2D::s_TypeRecord});
    Texture2D* texture = CreateObjectFromCode<Texture2D>(kMemTexture);
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 1));
    texture->Apply(false, false);
    ASSERT_TRUE(texture->IsUploaded());
    // The device texture already exists at this point, so the new name has to reach it without
    // another upload.
    texture->SetName("crate albedo");
    char text[64] = {};
    GLsizei length = 0;
    // GL knows the texture by its own name, not by the TextureID, so the ID is translated first.
    api.glGetObjectLabel(GL_TEXTURE, GLuint(m_Device->GetNativeTexturePointer(texture->GetTextureID())), sizeof text,
                         &length, text);
    // GL returns the length without the terminating null, so the string is built from exactly that
    // many characters.
    EXPECT_EQ(std::string(text, size_t(length)), "crate albedo");
    EXPECT_STREQ(texture->GetName(), "crate albedo");
    Object::DestroyObject(texture);
}

TEST_F(TextureUploadGLTest, RestrictedNonPowerOfTwoMakesAScaledAndAnUnscaledTexture)
{
    TypeRegistry::RegisterType({&Texture::s_TypeRecord});
    TypeRegistry::RegisterType({&Texture2D::s_TypeRecord});
    // A device that takes other sides only without mips.
    GetGfxCaps().npotTextureSupport = 1;
    Texture2D* texture = CreateObjectFromCode<Texture2D>(kMemTexture);
    ASSERT_TRUE(texture->InitTexture(6, 6, kTexFormatRGBA32, kTextureInitMipmap, 1, -1));
    // The side 6 is rounded up to 8, the next power of two. The capability is changed before
    // InitTexture so that this choice sees it.
    EXPECT_EQ(texture->GetGLWidth(), 8);
    std::vector<ColorRGBAf> blue(36, ColorRGBAf(0, 0, 1, 1));
    // Pixels are addressed in the texture's own 6x6 size, not the device's 8x8, so 36 colours fill
    // it and (5, 5) is its last texel.
    texture->SetPixels(0, 0, 6, 6, 36, blue.data(), 0, 0);
    texture->SetPixel(0, 5, 5, ColorRGBAf(1, 0, 0, 1));
    texture->Apply(false, false);
    ASSERT_TRUE(texture->IsUnscaledTextureUploaded());
    EXPECT_NE(texture->GetTextureID(), texture->GetScaledTextureID());
    // Both device IDs have to lead back to the same texture object, so a lookup works whichever of
    // the two was bound.
    EXPECT_EQ(Texture::FindTextureByID(texture->GetTextureID()), texture);
    EXPECT_EQ(Texture::FindTextureByID(texture->GetScaledTextureID()), texture);
    // The texel size comes from the 6 texels of content and not from the 8 allocated on the
    // device.
    EXPECT_FLOAT_EQ(texture->GetTexelSize().x, 1.0f / 6.0f);
    TextureSamplerDesc nearest;
    nearest.filterMode = kTexFilterNearest;
    m_Device->SetTextureParams(texture->GetTextureID(), kTexDim2D, nearest);
    // The unscaled copy: 6x6 at the corner of 8x8, its last row and column
    // repeated, so texel (7, 7) repeats the red (5, 5).
    DrawAndRead(texture->GetTextureID());
    // On the 64-pixel target each of the 8 texels covers 8 pixels, so pixel 63 is texel 7, in the
    // repeated border. Pixel 20 below is texel 2, inside the blue content.
    EXPECT_TRUE(Near(ReadPixel(*m_Device, 63, 63), {255, 0, 0, 255})) << ToString(ReadPixel(*m_Device, 63, 63));
    EXPECT_TRUE(Near(ReadPixel(*m_Device, 20, 20), {0, 0, 255, 255})) << ToString(ReadPixel(*m_Device, 20, 20));
    Object::DestroyObject(texture);
}

// Block-compressed pixels the device cannot take at their size: the scaled
// texture is decoded RGBA32 at the device size, the unscaled one keeps the
// blocks at the corner of a device-sized texture of the same format.
TEST_F(TextureUploadGLTest, CompressedPixelsAtAnUnusableSizeAreDecodedForTheScaledTexture)
{
    TypeRegistry::RegisterType({&Texture::s_TypeRecord});
    TypeRegistry::RegisterType({&Texture2D::s_TypeRecord});
    GetGfxCaps().npotTextureSupport = 1;
    GetGfxCaps().compressedTexturesNeedPOT = true;
    Texture2D* texture = CreateObjectFromCode<Texture2D>(kMemTexture);
    ASSERT_TRUE(texture->InitTexture(12, 12, kTexFormatETC2RGB, 0, 1, -1));
    // The side 12 is a multiple of the 4-texel block but not a power of two, so the device side
    // becomes 16.
    EXPECT_EQ(texture->GetGLWidth(), 16);
    // Nine individual-mode blocks, base red 15 and green/blue 0, pixel
    // indices 0 (modifier +2): every pixel (255, 2, 2).
    uint8_t* blocks = texture->GetSharedData()->GetImageData(0, 0);
    // A side of 12 texels is 3 blocks, so the image is 3 x 3 blocks of 8 bytes, 72 bytes in all.
    for (int b = 0; b < 9; ++b)
    {
        // The first byte holds the 4-bit red of both block halves. 15 expands to 255 and stays
        // there when 2 is added, while green and blue go from 0 to 2.
        const uint8_t block[8] = {0xFF, 0x00, 0x00, 0, 0, 0, 0, 0};
        std::memcpy(blocks + 8 * b, block, 8);
    }
    texture->Apply(false, false);
    ASSERT_TRUE(texture->IsUnscaledTextureUploaded());
    EXPECT_NE(texture->GetTextureID(), texture->GetScaledTextureID());
    EXPECT_FLOAT_EQ(texture->GetTexelSize().x, 1.0f / 12.0f);
    TextureSamplerDesc nearest;
    nearest.filterMode = kTexFilterNearest;
    m_Device->SetTextureParams(texture->GetScaledTextureID(), kTexDim2D, nearest);
    DrawAndRead(texture->GetScaledTextureID());
    // These pixels fall in texels 0, 8 and 15 of the 16-wide scaled texture, so they show that the
    // content was stretched over all of it and not left in a corner.
    for (int at : {1, 32, 62})
        EXPECT_TRUE(Near(ReadPixel(*m_Device, at, at), {255, 2, 2, 255}))
            << at << " " << ToString(ReadPixel(*m_Device, at, at));
    // The unscaled texture's first 12 x 12 texels are the blocks' own.
    m_Device->SetTextureParams(texture->GetTextureID(), kTexDim2D, nearest);
    DrawAndRead(texture->GetTextureID());
    // Pixel 20 is texel 5 of 16, within the 12 that hold content. From pixel 48 on, a read would
    // fall outside the texture's own blocks.
    EXPECT_TRUE(Near(ReadPixel(*m_Device, 20, 20), {255, 2, 2, 255})) << ToString(ReadPixel(*m_Device, 20, 20));
    Object::DestroyObject(texture);
}

// Samples one texel of a cube, array or volume texture over the whole target:
// `sampler` is the GLSL sampler type, `lookup` the fetch expression.
std::array<int, 4> SampleLayered(GfxDeviceGLES& device, std::vector<GpuProgram*>& programs, TextureID texture,
                                 int dimension, const char* sampler, const char* lookup, const char* version = "300 es")
{
    char source[1024];
    // The version directive follows the opening of the raw string directly because GLSL wants it
    // before anything but blanks and comments. The lookup is a constant expression, so no texture
    // coordinate is passed and every pixel of the target gets the same texel.
    std::snprintf(source, sizeof source, R"(#version %s
#ifdef VERTEX
in vec4 in_POSITION0;
void main() { gl_Position = in_POSITION0; }
#endif
#ifdef FRAGMENT
uniform highp %s _MainTex;
out vec4 fragColor;
void main() { fragColor = %s; }
#endif
)",
                  version, sampler, lookup);
    GpuProgram* program = MakeProgram(device, source);
    // The program is handed to the caller's list and not destroyed here, so each call adds one
    // more program that lives on after the read.
    programs.push_back(program);
    device.Clear(kGfxClearAll, kBlack, 1.0f, 0);
    ShaderPropertySheet sheet;
    // The dimension has to agree with the sampler type in the shader: a cube bound for a
    // sampler3D, for instance, would not be the texture that the lookup reads.
    sheet.SetTexture(FastPropertyName("_MainTex"), texture, dimension);
    device.SetShaders(program, &static_cast<GlslGpuProgramGLES*>(program)->GetParameters(), &sheet);
    DrawQuad(device, Quad(-1, -1, 1, 1, 0, kBlack));
    return ReadPixel(device, 32, 32);
}

// Can be called by several tests in one process: a type that is already registered is skipped, and
// the runtime indices are rebuilt on every call.
void RegisterLayeredKinds()
{
    for (TypeRecord* r : {&Texture::s_TypeRecord, &Texture2D::s_TypeRecord, &Cubemap::s_TypeRecord,
                          &Texture2DArray::s_TypeRecord, &Texture3D::s_TypeRecord})
        if (!TypeRegistry::FindByClassID(r->classID))
            TypeRegistry::RegisterType({r});
    TypeRegistry::BuildRuntimeTypeIndices();
}

TEST_F(TextureUploadGLTest, CubeMapFacesReachTheDevice)
{
    RegisterLayeredKinds();
    Cubemap* cube = CreateObjectFromCode<Cubemap>(kMemTexture);
    // A cube is six images of one level each; the face is the last argument of SetPixels below.
    ASSERT_TRUE(cube->InitTexture(2, 2, kTexFormatRGBA32, 0, 6, 1));
    const ColorRGBAf faces[6] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}};
    for (int face = 0; face < 6; ++face)
    {
        std::vector<ColorRGBAf> texels(4, faces[face]);
        cube->SetPixels(0, 0, 2, 2, 4, texels.data(), 0, face);
    }
    // A wrap mode other than clamp is set on purpose, to see that Apply replaces it.
    cube->GetSettingsForWrite().m_WrapU = 0;
    cube->Apply(false, false);
    EXPECT_EQ(cube->GetSettings().m_WrapU, kTexWrapClamp) << "cube maps clamp";
    EXPECT_EQ(Texture::FindTextureByID(cube->GetTextureID()), cube);
    // Face order +X, -X, +Y, -Y, +Z, -Z.
    const char* directions[6] = {"vec3(1, 0, 0)",  "vec3(-1, 0, 0)", "vec3(0, 1, 0)",
                                 "vec3(0, -1, 0)", "vec3(0, 0, 1)",  "vec3(0, 0, -1)"};
    for (int face = 0; face < 6; ++face)
    {
        const std::string lookup = std::string("texture(_MainTex, ") + directions[face] + ")";
        const std::array<int, 4> pixel =
            SampleLayered(*m_Device, m_Programs, cube->GetTextureID(), kTexDimCUBE, "samplerCube", lookup.c_str());
        // The face colours consist of 0 and 1 only, so multiplying by 255 gives exact values with
        // nothing lost in the cast.
        const std::array<int, 4> expected = {int(faces[face].r * 255), int(faces[face].g * 255),
                                             int(faces[face].b * 255), 255};
        EXPECT_TRUE(Near(pixel, expected)) << "face " << face << ": " << ToString(pixel);
    }
    Object::DestroyObject(cube);
}

// A texture named before its first upload (as a loaded one is) gets the
// label when the upload makes its device texture.
TEST_F(TextureUploadGLTest, ANameGivenBeforeTheUploadLabelsTheDeviceTexture)
{
    GLESApi& api = m_Device->GetApi();
    if (!GetGfxCaps().gles.hasDebugLabel || !api.glGetObjectLabel)
        GTEST_SKIP() << "no debug labels";
    RegisterLayeredKinds();
    Texture2D* flat = CreateObjectFromCode<Texture2D>(kMemTexture);
    ASSERT_TRUE(flat->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 1));
    // No device texture exists yet, so the name can only be kept by the object until Apply makes
    // one. The volume and the array are named in the same order, since each kind has its own
    // upload.
    flat->SetName("flat");
    flat->Apply(false, false);
    Texture3D* volume = CreateObjectFromCode<Texture3D>(kMemTexture);
    ASSERT_TRUE(volume->InitTexture(2, 2, 2, kTexFormatRGBA32, false));
    volume->SetName("volume");
    volume->Apply(false);
    Texture2DArray* array = CreateObjectFromCode<Texture2DArray>(kMemTexture);
    ASSERT_TRUE(array->InitTexture(2, 2, 2, kTexFormatRGBA32, false));
    array->SetName("array");
    array->Apply(false);
    for (Texture* t : {static_cast<Texture*>(flat), static_cast<Texture*>(volume), static_cast<Texture*>(array)})
    {
        char text[64] = {};
        GLsizei length = 0;
        api.glGetObjectLabel(GL_TEXTURE, GLuint(m_Device->GetNativeTexturePointer(t->GetTextureID())), sizeof text,
                             &length, text);
        EXPECT_EQ(std::string(text, size_t(length)), t->GetName());
        Object::DestroyObject(t);
    }
}

TEST_F(TextureUploadGLTest, ArraySlicesAndTheirMipsReachTheDevice)
{
    RegisterLayeredKinds();
    Texture2DArray* array = CreateObjectFromCode<Texture2DArray>(kMemTexture);
    ASSERT_TRUE(array->InitTexture(2, 2, 3, kTexFormatRGBA32, true));
    ASSERT_EQ(array->GetSliceSize(), 20u); // 2x2 and 1x1 texels of 4 bytes
    // Slice s: level 0 all (40s, 10, 0, 255), level 1 (0, 0, 100 + 50s, 255).
    for (int slice = 0; slice < 3; ++slice)
    {
        // The CPU data is laid out slice by slice, each with its full chain of 20 bytes: slice 2
        // starts at byte 40 and its level 1 at byte 56.
        uint8_t* chain = array->GetData() + 20 * slice;
        for (int texel = 0; texel < 4; ++texel)
        {
            const uint8_t rgba[4] = {uint8_t(40 * slice), 10, 0, 255};
            std::memcpy(chain + 4 * texel, rgba, 4);
        }
        // Level 1 uses blue where level 0 uses red and green, so data taken from the wrong level
        // cannot pass for the right one. For slice 2 the blue is 200.
        const uint8_t level1[4] = {0, 0, uint8_t(100 + 50 * slice), 255};
        std::memcpy(chain + 16, level1, 4);
    }
    array->Apply(false);
    for (int slice = 0; slice < 3; ++slice)
    {
        char lookup[96];
        // The third coordinate of an array lookup is the layer number itself and not a fraction,
        // so 2.0 selects the last of three slices.
        std::snprintf(lookup, sizeof lookup, "textureLod(_MainTex, vec3(0.5, 0.5, %d.0), 0.0)", slice);
        std::array<int, 4> pixel =
            SampleLayered(*m_Device, m_Programs, array->GetTextureID(), kTexDim2DArray, "sampler2DArray", lookup);
        EXPECT_TRUE(Near(pixel, {40 * slice, 10, 0, 255})) << "slice " << slice << ": " << ToString(pixel);
        std::snprintf(lookup, sizeof lookup, "textureLod(_MainTex, vec3(0.5, 0.5, %d.0), 1.0)", slice);
        pixel = SampleLayered(*m_Device, m_Programs, array->GetTextureID(), kTexDim2DArray, "sampler2DArray", lookup);
        EXPECT_TRUE(Near(pixel, {0, 0, 100 + 50 * slice, 255})) << "slice " << slice << " mip 1: " << ToString(pixel);
    }
    Object::DestroyObject(array);
}

TEST_F(TextureUploadGLTest, VolumeSlicesReachTheDevice)
{
    RegisterLayeredKinds();
    Texture3D* volume = CreateObjectFromCode<Texture3D>(kMemTexture);
    ASSERT_TRUE(volume->InitTexture(2, 2, 2, kTexFormatRGBA32, false));
    // Slice 0 red, slice 1 blue.
    for (int texel = 0; texel < 8; ++texel)
    {
        // A 2x2 slice has four texels, so texels 0 to 3 belong to slice 0 and 4 to 7 to slice 1.
        const uint8_t rgba[4] = {uint8_t(texel < 4 ? 255 : 0), 0, uint8_t(texel < 4 ? 0 : 255), 255};
        std::memcpy(volume->GetData() + 4 * texel, rgba, 4);
    }
    volume->GetSettingsForWrite().m_FilterMode = kTexFilterNearest;
    volume->Apply(false);
    // A volume's depth coordinate runs from 0 to 1, unlike an array's layer. With two slices their
    // centres are at 0.25 and 0.75.
    std::array<int, 4> pixel = SampleLayered(*m_Device, m_Programs, volume->GetTextureID(), kTexDim3D, "sampler3D",
                                             "texture(_MainTex, vec3(0.5, 0.5, 0.25))");
    EXPECT_TRUE(Near(pixel, {255, 0, 0, 255})) << ToString(pixel);
    pixel = SampleLayered(*m_Device, m_Programs, volume->GetTextureID(), kTexDim3D, "sampler3D",
                          "texture(_MainTex, vec3(0.5, 0.5, 0.75))");
    EXPECT_TRUE(Near(pixel, {0, 0, 255, 255})) << ToString(pixel);
    Object::DestroyObject(volume);
}

// A 4x4 RGBA32 texture with three levels, each one colour.
Texture2D* MakeLevels(const std::array<ColorRGBAf, 3>& levels)
{
    Texture2D* t = CreateObjectFromCode<Texture2D>(kMemTexture);
    // The check is EXPECT because gtest's ASSERT returns without a value and cannot be used in a
    // function that returns one. The caller owns the returned texture and destroys it.
    EXPECT_TRUE(t->InitTexture(4, 4, kTexFormatRGBA32, kTextureInitMipmap, 1, 3));
    for (int mip = 0; mip < 3; ++mip)
    {
        // The sides are 4, 2 and 1, so 16, 4 and 1 colours are written to the three levels.
        const int side = 4 >> mip;
        std::vector<ColorRGBAf> texels(size_t(side * side), levels[size_t(mip)]);
        t->SetPixels(0, 0, side, side, side * side, texels.data(), mip, 0);
    }
    t->GetSettingsForWrite().m_FilterMode = kTexFilterNearest;
    t->Apply(false, false);
    return t;
}

TEST_F(TextureUploadGLTest, CopiesWholeByMipAndByRegionReachTheDevice)
{
    RegisterLayeredKinds();
    const ColorRGBAf red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1), white(1, 1, 1, 1), grey(0.5f, 0.5f, 0.5f, 1);
    Texture2D* src = MakeLevels({red, green, blue});
    // The target starts out white at every level, so a level that was not copied cannot be
    // mistaken for red, green or blue.
    Texture2D* whole = MakeLevels({white, white, white});
    ASSERT_TRUE(GraphicsCopyTexture(src, whole));
    EXPECT_TRUE(Near(DrawAndRead(whole->GetTextureID(), 0.0f), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(DrawAndRead(whole->GetTextureID(), 1.0f), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(DrawAndRead(whole->GetTextureID(), 2.0f), {0, 0, 255, 255}));

    // Level 1 of the source (2x2 green) becomes level 1 of a grey texture; its other levels stay.
    Texture2D* byMip = MakeLevels({grey, grey, grey});
    // The numbers after each texture are its element and its mip level. Both textures have the
    // same size, so level 1 is 2x2 on either side.
    ASSERT_TRUE(GraphicsCopyTextureElementMip(src, 0, 1, byMip, 0, 1));
    EXPECT_TRUE(Near(DrawAndRead(byMip->GetTextureID(), 1.0f), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(DrawAndRead(byMip->GetTextureID(), 0.0f), {128, 128, 128, 255}));

    // A 2x2 rectangle of red into the top-right quarter of level 0 of a grey texture.
    Texture2D* byRegion = MakeLevels({grey, grey, grey});
    // The source rectangle starts at (0, 0) and is 2 by 2; the last two numbers place it at (2, 2)
    // in the target, so it fills texels 2 and 3 in both directions.
    ASSERT_TRUE(GraphicsCopyTextureRegion(src, 0, 0, 0, 0, 2, 2, byRegion, 0, 0, 2, 2));
    DrawAndRead(byRegion->GetTextureID(), 0.0f);
    // Each texel covers 16 pixels, so pixel 56 is texel 3 and pixel 8 is texel 0. The three reads
    // look at the copied quarter and at the two quarters beside it, which have to stay grey.
    EXPECT_TRUE(Near(ReadPixel(*m_Device, 56, 56), {255, 0, 0, 255})) << ToString(ReadPixel(*m_Device, 56, 56));
    EXPECT_TRUE(Near(ReadPixel(*m_Device, 8, 56), {128, 128, 128, 255})) << ToString(ReadPixel(*m_Device, 8, 56));
    EXPECT_TRUE(Near(ReadPixel(*m_Device, 56, 8), {128, 128, 128, 255})) << ToString(ReadPixel(*m_Device, 56, 8));
    // GetPixel reads the CPU copy, so the copy has to update that as well as the device texture,
    // or the two would disagree.
    EXPECT_EQ(byRegion->GetPixel(0, 3, 3), red) << "the readable pixels follow";
    for (Texture2D* t : {src, whole, byMip, byRegion})
        Object::DestroyObject(t);
}

TEST_F(TextureUploadGLTest, DepthRenderTexturesCopyWholeLevelsOnly)
{
    RegisterLayeredKinds();
    TypeRegistry::RegisterType({&RenderTexture::s_TypeRecord});
    RenderTexture* from = CreateObjectFromCode<RenderTexture>(kMemTexture);
    RenderTexture* into = CreateObjectFromCode<RenderTexture>(kMemTexture);
    // The two sizes differ so that all of the source covers only a quarter of the destination's
    // area.
    from->SetWidth(256);
    from->SetHeight(256);
    into->SetWidth(512);
    into->SetHeight(512);
    for (RenderTexture* t : {from, into})
    {
        t->SetColorFormat(kRTFormatDepth);
        t->SetDepthFormat(kDepthFormatMin16bits_NoStencil);
        ASSERT_TRUE(t->Create());
    }
    {
        LogCapture log;
        // All of the source is copied, but to x = 1 in the destination. For depth textures that
        // offset is enough for the copy to be refused with the message below.
        EXPECT_FALSE(GraphicsCopyTextureRegion(from, 0, 0, 0, 0, 256, 256, into, 0, 0, 1, 0));
        ASSERT_FALSE(log.messages.empty());
        EXPECT_EQ(log.messages.back(),
                  "Graphics.CopyTexture called with depth resource with region not fitting whole subresource");
    }
    // The same rectangle is accepted at the origin, although it leaves the rest of the 512x512
    // destination untouched. The position is all that differs from the refused call.
    EXPECT_TRUE(GraphicsCopyTextureRegion(from, 0, 0, 0, 0, 256, 256, into, 0, 0, 0, 0));
    Object::DestroyObject(from);
    Object::DestroyObject(into);
}

TEST_F(TextureUploadGLTest, CubeArraysUploadEveryFaceOfEveryCube)
{
    if (!GetGfxCaps().hasCubeArrayTextures)
        GTEST_SKIP() << "no cube-map arrays on this device";
    CubemapArray* array = CreateObjectFromCode<CubemapArray>(kMemTexture);
    ASSERT_TRUE(array->InitTexture(2, 2, 2, kTexFormatRGBA32, false));
    // The array was made with 2 cubes, and its elements are counted in faces, 2 x 6 = 12.
    EXPECT_EQ(array->GetElementCount(), 12);
    ASSERT_EQ(array->GetImageSize(), 16u);
    // Face f of cube c: (20f, 100c, 0, 255).
    for (int layer = 0; layer < 12; ++layer)
        for (int texel = 0; texel < 4; ++texel)
        {
            // Layers run face by face through cube 0 and then cube 1: layer 9 is face 9 % 6 = 3 of
            // cube 9 / 6 = 1, coloured (60, 100, 0).
            const uint8_t rgba[4] = {uint8_t(20 * (layer % 6)), uint8_t(100 * (layer / 6)), 0, 255};
            std::memcpy(array->GetData() + 16 * layer + 4 * texel, rgba, 4);
        }
    array->Apply(false);
    ASSERT_TRUE(array->IsUploaded());
    struct Case
    {
        const char* lookup;
        std::array<int, 4> expected;
    };
    // The fourth coordinate is the cube's index and not a face layer; the direction picks the
    // face. Looking towards -Z in cube 1 gives face 5, which is layer 11 with the colour (100,
    // 100, 0).
    const Case cases[] = {
        {"texture(_MainTex, vec4(1, 0, 0, 0))", {0, 0, 0, 255}},
        {"texture(_MainTex, vec4(0, -1, 0, 0))", {60, 0, 0, 255}},
        {"texture(_MainTex, vec4(0, 0, -1, 1))", {100, 100, 0, 255}},
    };
    for (const Case& c : cases)
    {
        // The shader is built as version 320 es because samplerCubeArray belongs to the core
        // language only from that version on.
        const std::array<int, 4> pixel = SampleLayered(*m_Device, m_Programs, array->GetTextureID(), kTexDimCubeArray,
                                                       "samplerCubeArray", c.lookup, "320 es");
        EXPECT_TRUE(Near(pixel, c.expected)) << c.lookup << ": " << ToString(pixel);
    }
    Object::DestroyObject(array);
}
} // namespace
