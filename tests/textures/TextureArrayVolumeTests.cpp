// Texture arrays and volume textures: creation limits, fills, mip rebuilds,
// upload bookkeeping and their stored forms.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/textures/Texture2DArray.h"
#include "engine/textures/Texture3D.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
struct CapsScope
{
    CapsScope(int npot, bool arrays)
    {
        GraphicsCaps& caps = GetGfxCaps();
        caps.npotTextureSupport = npot;
        caps.has2DArrayTextures = arrays;
        caps.maxTextureArraySlices = arrays ? 256 : 0;
        caps.has3DTextures = true;
        caps.maxTextureSize = 2048;
    }
    ~CapsScope() { ResetGfxCaps(); }
};

TEST(Texture3D, LimitsAndFill)
{
    struct Case
    {
        int npot, w, h, d, format;
        bool mips, ok;
    };
    const Case cases[] = {
        {1, 3, 4, 4, kTexFormatRGBA32, true, false}, // restricted non-power-of-two with mips
        {1, 3, 4, 4, kTexFormatRGBA32, false, true},
        {2, 2049, 1, 1, kTexFormatAlpha8, false, false},
        {2, 1024, 1024, 2048, kTexFormatAlpha8, false, false}, // exactly 2 GiB
        {2, 4, 4, 4, kTexFormatDXT1, false, false},
        {2, 4, 4, 4, 38, false, false},
    };
    for (const Case& c : cases)
    {
        CapsScope caps(c.npot, true);
        ObjectPtr<Texture3D> t = MakeObject<Texture3D>();
        t->Reset();
        EXPECT_EQ(t->InitTexture(c.w, c.h, c.d, c.format, c.mips), c.ok) << c.w << "x" << c.h << "x" << c.d;
        if (c.ok)
        {
            ASSERT_NE(t->GetData(), nullptr);
            EXPECT_EQ(t->GetData()[0], 0xCD);
            EXPECT_EQ(t->GetDataSize(), uint64_t(c.w) * c.h * c.d * 4);
        }
    }
}

TEST(Texture3D, MipRebuildAveragesSlicePairs)
{
    CapsScope caps(2, true);
    ObjectPtr<Texture3D> t = MakeObject<Texture3D>();
    t->Reset();
    ASSERT_TRUE(t->InitTexture(2, 2, 2, kTexFormatAlpha8, true));
    ASSERT_EQ(t->GetDataSize(), 8u + 1u); // 2x2x2 + 1x1x1
    for (int i = 0; i < 4; ++i)
    {
        t->GetData()[i] = 100;
        t->GetData()[4 + i] = 50;
    }
    t->Apply(true);
    EXPECT_EQ(t->GetData()[8], 75);
}

TEST(Texture2DArray, LimitsFillAndUpload)
{
    {
        CapsScope caps(2, false);
        ObjectPtr<Texture2DArray> t = MakeObject<Texture2DArray>();
        t->Reset();
        EXPECT_FALSE(t->InitTexture(4, 4, 2, kTexFormatRGBA32, false));
    }
    CapsScope caps(2, true);
    ObjectPtr<Texture2DArray> t = MakeObject<Texture2DArray>();
    t->Reset();
    EXPECT_FALSE(t->InitTexture(4, 4, 257, kTexFormatRGBA32, false));
    EXPECT_FALSE(t->InitTexture(4, 4, 2, 28, false));
    EXPECT_FALSE(t->InitTexture(0, 4, 2, kTexFormatRGBA32, false));
    ASSERT_TRUE(t->InitTexture(4, 4, 3, kTexFormatRGBA32, true));
    // A slice holds its chain: 4x4 + 2x2 + 1x1 pixels of 4 bytes.
    EXPECT_EQ(t->GetSliceSize(), (16u + 4u + 1u) * 4u);
    EXPECT_EQ(t->GetDataSize(), t->GetSliceSize() * 3);
    EXPECT_EQ(t->GetData()[0], 0xFF);
    t->SetIsReadable(false);
    t->Apply(false);
    EXPECT_EQ(t->GetData(), nullptr);
    EXPECT_EQ(t->GetDataSize(), 0u);
    Texture::UnregisterTextureIDOwner(t->GetTextureID());
}

TEST(TextureArrayVolumeStoredForm, RoundTripsKeepTheirBlocks)
{
    CapsScope caps(2, true);
    ObjectPtr<Texture2DArray> array = MakeObject<Texture2DArray>();
    array->Reset();
    ASSERT_TRUE(array->InitTexture(2, 2, 2, kTexFormatRGB24, false));
    for (uint64_t i = 0; i < array->GetDataSize(); ++i)
        array->GetData()[i] = uint8_t(i);
    const std::vector<uint8_t> bytes = WriteObject(*array);
    ObjectPtr<Texture2DArray> loaded = MakeObject<Texture2DArray>();
    EXPECT_EQ(ReadObject(*loaded, bytes), bytes.size());
    ASSERT_EQ(loaded->GetDataSize(), 24u);
    EXPECT_EQ(loaded->GetSliceSize(), 12u);
    EXPECT_EQ(loaded->GetData()[23], 23);

    ObjectPtr<Texture3D> volume = MakeObject<Texture3D>();
    volume->Reset();
    ASSERT_TRUE(volume->InitTexture(2, 2, 2, kTexFormatAlpha8, false));
    volume->GetData()[7] = 99;
    const std::vector<uint8_t> vbytes = WriteObject(*volume);
    ObjectPtr<Texture3D> vloaded = MakeObject<Texture3D>();
    EXPECT_EQ(ReadObject(*vloaded, vbytes), vbytes.size());
    ASSERT_EQ(vloaded->GetDataSize(), 8u);
    EXPECT_EQ(vloaded->GetData()[7], 99);
    EXPECT_EQ(vloaded->GetDataDepth(), 2);
}

// Stored descriptions are outside input: a claimed depth or level count the
// pixels cannot back leaves the rebuild with nothing to do, at once.
TEST(TextureArrayVolumeStoredForm, ClaimsBeyondTheStoredPixelsRebuildNothing)
{
    CapsScope caps(2, true);
    ObjectPtr<Texture2DArray> array = MakeObject<Texture2DArray>();
    array->Reset();
    ASSERT_TRUE(array->InitTexture(2, 2, 1, kTexFormatRGBA32, true));
    for (uint64_t i = 0; i < array->GetDataSize(); ++i)
        array->GetData()[i] = uint8_t(i);
    struct Case
    {
        size_t offset; // after the empty name: width 4, height 8, depth 12, format 16, mip count 20
        int32_t value;
    };
    const Case cases[] = {{12, 1 << 30}, {20, 1 << 30}, {20, 3}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = WriteObject(*array);
        std::memcpy(bytes.data() + c.offset, &c.value, 4);
        ObjectPtr<Texture2DArray> loaded = MakeObject<Texture2DArray>();
        ReadObject(*loaded, bytes);
        loaded->RebuildMipMaps();
        for (uint64_t i = 0; loaded->GetData() && i < loaded->GetDataSize(); ++i)
        {
            ASSERT_EQ(loaded->GetData()[i], uint8_t(i)) << "offset " << c.offset << " byte " << i;
        }
    }
    // A volume whose stored sides claim far more than its pixels.
    ObjectPtr<Texture3D> volume = MakeObject<Texture3D>();
    volume->Reset();
    ASSERT_TRUE(volume->InitTexture(2, 2, 2, kTexFormatAlpha8, true));
    for (uint64_t i = 0; i < volume->GetDataSize(); ++i)
        volume->GetData()[i] = uint8_t(i);
    std::vector<uint8_t> bytes = WriteObject(*volume);
    const int32_t huge = 1 << 30;
    std::memcpy(bytes.data() + 4, &huge, 4);
    ObjectPtr<Texture3D> claimed = MakeObject<Texture3D>();
    ReadObject(*claimed, bytes);
    ASSERT_EQ(claimed->GetDataWidth(), huge);
    claimed->RebuildMipMaps();
    for (uint64_t i = 0; claimed->GetData() && i < claimed->GetDataSize(); ++i)
    {
        ASSERT_EQ(claimed->GetData()[i], uint8_t(i)) << "volume byte " << i;
    }
}
} // namespace
