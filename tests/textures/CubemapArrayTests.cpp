// The cube-map array's stored form: its description in a fixed order before
// the pixel block, read back into an equal texture.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/textures/CubemapArray.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
int32_t IntAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

TEST(CubemapArray, StoresItsDescriptionInOrderBeforeItsPixels)
{
    ResetGfxCaps();
    GraphicsCaps& caps = GetGfxCaps();
    caps.hasCubeArrayTextures = true;
    caps.maxCubeMapSize = 1024;
    caps.maxTextureArraySlices = 2048;
    ObjectPtr<CubemapArray> written = MakeObject<CubemapArray>();
    written->Reset();
    // Two cubes of 4 x 4 RGBA32 faces without mips: 12 faces of 64 bytes.
    ASSERT_TRUE(written->InitTexture(4, 4, 2, kTexFormatRGBA32, false));
    written->GetData()[0] = 7;
    const std::vector<uint8_t> bytes = WriteObject(*written);
    // Empty name (a 4-byte length), then width, cube count, format, mip count, data size.
    EXPECT_EQ(IntAt(bytes, 4), 4);
    EXPECT_EQ(IntAt(bytes, 8), 2);
    EXPECT_EQ(IntAt(bytes, 12), kTexFormatRGBA32);
    EXPECT_EQ(IntAt(bytes, 16), 1);
    EXPECT_EQ(IntAt(bytes, 20), 12 * 64);
    const std::string tree = DescribeTree(BuildTree(*written));
    const char* const order[] = {"m_Width",           "m_CubemapCount", "m_Format",     "m_MipCount",  "m_DataSize",
                                 "m_TextureSettings", "m_ColorSpace",   "m_IsReadable", "m_StreamData"};
    for (size_t i = 1; i < std::size(order); ++i)
        EXPECT_LT(tree.find(std::string(" ") + order[i - 1] + " "), tree.find(std::string(" ") + order[i] + " "))
            << order[i - 1] << " before " << order[i] << "\n"
            << tree;

    ObjectPtr<CubemapArray> read = MakeObject<CubemapArray>();
    read->Reset();
    ASSERT_EQ(ReadObject(*read, bytes), bytes.size());
    EXPECT_EQ(read->GetDataWidth(), 4);
    EXPECT_EQ(read->GetCubemapCount(), 2);
    EXPECT_EQ(read->GetFormat(), kTexFormatRGBA32);
    EXPECT_EQ(read->GetDataSize(), 12u * 64u);
    EXPECT_EQ(read->GetImageSize(), 64u);
    ASSERT_NE(read->GetData(), nullptr);
    EXPECT_EQ(read->GetData()[0], 7);
    EXPECT_EQ(read->GetData()[1], 255) << "a new array is filled with 255";
    ResetGfxCaps();
}

// Two cubes of 16 x 16 RGBA32 faces with mips: 5 levels of 1024 + 256 + 64 +
// 16 + 4 = 1364 bytes a face, 12 faces, every byte 255. With room for 20
// layers only 20 / 6 = 3 cubes fit, so 4 are refused with that maximum.
TEST(CubemapArray, ANewArrayHoldsEveryFaceWithItsMipsAndFitsTheLayerLimit)
{
    ResetGfxCaps();
    GraphicsCaps& caps = GetGfxCaps();
    caps.hasCubeArrayTextures = true;
    caps.maxCubeMapSize = 1024;
    caps.maxTextureArraySlices = 20;
    ObjectPtr<CubemapArray> t = MakeObject<CubemapArray>();
    t->Reset();
    ASSERT_TRUE(t->InitTexture(16, 16, 2, kTexFormatRGBA32, true));
    EXPECT_EQ(t->GetMipmapCount(), 5);
    EXPECT_EQ(t->GetImageSize(), 1364u);
    ASSERT_EQ(t->GetDataSize(), 12u * 1364u);
    size_t not255 = 0;
    for (uint64_t i = 0; i < t->GetDataSize(); ++i)
        not255 += t->GetData()[i] != 255;
    EXPECT_EQ(not255, 0u);

    LogCapture log;
    EXPECT_FALSE(t->InitTexture(16, 16, 4, kTexFormatRGBA32, false));
    EXPECT_NE(log.Take().find("TextureCubeArray has out of range cubemap count (got 4 max supported 3)"),
              std::string::npos);
    EXPECT_TRUE(t->InitTexture(16, 16, 3, kTexFormatRGBA32, false));

    // One level: nothing to rebuild, and nothing said.
    log.messages.clear();
    t->RebuildMipMaps();
    EXPECT_EQ(log.Take(), "");
    ResetGfxCaps();
}
} // namespace
