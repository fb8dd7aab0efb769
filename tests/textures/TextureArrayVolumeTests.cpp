// Texture arrays and volume textures: creation limits, fills, mip rebuilds,
// upload bookkeeping and their stored forms.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/textures/Texture2DArray.h"
#include "engine/textures/Texture3D.h"
#include "engine/textures/images/ImageBlit.h"
#include "engine/textures/images/ImageRecords.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
// Overrides the process-wide device capabilities and resets them in its destructor. An ASSERT that
// fails returns from the test at once, and the destructor still runs then, so no later test
// inherits the override. It has to be a named local; an unnamed temporary would reset the values
// at the end of its own statement.
struct CapsScope
{
    CapsScope(int npot, bool arrays)
    {
        GraphicsCaps& caps = GetGfxCaps();
        caps.npotTextureSupport = npot;
        caps.has2DArrayTextures = arrays;
        // With arrays on, 256 slices is the limit that makes 257 the first refused count below.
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
    // Each refused row breaks a limit: 2049 is one past the side limit of 2048 set by CapsScope,
    // and 1024 x 1024 x 2048 single bytes is 2^31, one more than a signed 32-bit size can hold.
    // The first two rows differ in the mip flag alone, so the flag decides the outcome for a width
    // of 3.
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
        // Made anew for each row, so one row's setting is reset before the next is applied.
        CapsScope caps(c.npot, true);
        ObjectPtr<Texture3D> t = MakeObject<Texture3D>();
        t->Reset();
        EXPECT_EQ(t->InitTexture(c.w, c.h, c.d, c.format, c.mips), c.ok) << c.w << "x" << c.h << "x" << c.d;
        // The single accepted row is RGBA32 without mips, so the size is 4 bytes per pixel with no
        // chain added: 3 x 4 x 4 x 4 = 192.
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
    // Bytes 0 to 3 are the first slice and 4 to 7 the second. The one pixel of level 1 follows at
    // byte 8 and takes (100 + 50) / 2 = 75, which neither slice alone would give.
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
        // The braces end this override, and its reset runs, before the second one below is set up.
        CapsScope caps(2, false);
        ObjectPtr<Texture2DArray> t = MakeObject<Texture2DArray>();
        t->Reset();
        EXPECT_FALSE(t->InitTexture(4, 4, 2, kTexFormatRGBA32, false));
    }
    CapsScope caps(2, true);
    ObjectPtr<Texture2DArray> t = MakeObject<Texture2DArray>();
    t->Reset();
    // Three refusals on one object: a slice count over the limit, a format number that is not
    // valid, and a side of zero. The accepted call after them shows that a refused InitTexture
    // leaves the object usable.
    EXPECT_FALSE(t->InitTexture(4, 4, 257, kTexFormatRGBA32, false));
    EXPECT_FALSE(t->InitTexture(4, 4, 2, 28, false));
    EXPECT_FALSE(t->InitTexture(0, 4, 2, kTexFormatRGBA32, false));
    ASSERT_TRUE(t->InitTexture(4, 4, 3, kTexFormatRGBA32, true));
    // A slice holds its chain: 4x4 + 2x2 + 1x1 pixels of 4 bytes.
    EXPECT_EQ(t->GetSliceSize(), (16u + 4u + 1u) * 4u);
    EXPECT_EQ(t->GetDataSize(), t->GetSliceSize() * 3);
    EXPECT_EQ(t->GetData()[0], 0xFF);
    // Readability is dropped before Apply. After both calls the pixel block is gone, and pointer
    // and size agree on that: null and 0.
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
    // Rows of RGB24 are packed without padding, so a slice is 2 x 2 x 3 = 12 bytes and the pair
    // 24. Since byte i holds i, finding 23 in the last byte shows that the second slice came
    // through as well.
    ASSERT_TRUE(array->InitTexture(2, 2, 2, kTexFormatRGB24, false));
    for (uint64_t i = 0; i < array->GetDataSize(); ++i)
        array->GetData()[i] = uint8_t(i);
    const std::vector<uint8_t> bytes = WriteObject(*array);
    ObjectPtr<Texture2DArray> loaded = MakeObject<Texture2DArray>();
    // The count returned by the read must equal the whole buffer, so writer and reader agree on
    // the length of the stored form.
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
    // The store is 16 bytes for level 0 and 4 for level 1, numbered 0 to 19. A rebuild that ran
    // would show: the first channel of level 0 holds 0, 4, 8 and 12, which average to 6, while
    // byte 16 holds 16.
    ASSERT_TRUE(array->InitTexture(2, 2, 1, kTexFormatRGBA32, true));
    for (uint64_t i = 0; i < array->GetDataSize(); ++i)
        array->GetData()[i] = uint8_t(i);
    struct Case
    {
        size_t offset; // after the empty name: width 4, height 8, depth 12, format 16, mip count 20
        int32_t value;
    };
    // The third row is the subtle one: a 2x2 texture has two levels, so a claim of 3 is just one
    // more than the sides allow.
    const Case cases[] = {{12, 1 << 30}, {20, 1 << 30}, {20, 3}};
    for (const Case& c : cases)
    {
        // Written afresh for each row, so that one patched field is wrong at a time.
        std::vector<uint8_t> bytes = WriteObject(*array);
        std::memcpy(bytes.data() + c.offset, &c.value, 4);
        ObjectPtr<Texture2DArray> loaded = MakeObject<Texture2DArray>();
        ReadObject(*loaded, bytes);
        loaded->RebuildMipMaps();
        // The null check lets a load that kept no pixels pass too; what is ruled out is a changed
        // byte.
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
    // The width follows the 4-byte length of the empty name. The real store is 8 + 1 bytes, and
    // its last byte holds 8, which no average of the values 0 to 7 can reach.
    std::memcpy(bytes.data() + 4, &huge, 4);
    ObjectPtr<Texture3D> claimed = MakeObject<Texture3D>();
    ReadObject(*claimed, bytes);
    // Confirms that the load kept the claimed width, so the rebuild below really faces it.
    ASSERT_EQ(claimed->GetDataWidth(), huge);
    claimed->RebuildMipMaps();
    for (uint64_t i = 0; claimed->GetData() && i < claimed->GetDataSize(); ++i)
    {
        ASSERT_EQ(claimed->GetData()[i], uint8_t(i)) << "volume byte " << i;
    }
}
// The top level of the first slice (array) or depth layer (volume) comes out
// as an image; compressed slices are decoded; without a pixel block nothing
// comes out.
TEST(TextureArrayVolumeExtract, TheFirstLayersTopLevelIsTheImage)
{
    CapsScope caps(2, true);
    // An ETC1 block in differential mode: base colour (31, 0, 0) in 5 bits,
    // (255, 0, 0) in 8, no deltas, table 0 (+-2, +-8), every pixel index 0
    // (+2): each texel (255, 2, 2), alpha 255.
    const uint8_t red[4] = {255, 2, 2, 255};
    const uint8_t redBlock[8] = {0xF8, 0x00, 0x00, 0x02, 0, 0, 0, 0};
    ObjectPtr<Texture3D> volume = MakeObject<Texture3D>();
    ASSERT_TRUE(volume->InitTexture(2, 2, 2, kTexFormatRGBA32, false));
    // Layer 0 texels (i, 10 i, 20, 255), layer 1 all (99, 99, 99, 99).
    for (int i = 0; i < 4; ++i)
    {
        const uint8_t texel[4] = {uint8_t(i), uint8_t(10 * i), 20, 255};
        std::memcpy(volume->GetData() + 4 * i, texel, 4);
    }
    std::memset(volume->GetData() + 16, 99, 16);
    ObjectPtr<Texture2DArray> array = MakeObject<Texture2DArray>();
    ASSERT_TRUE(array->InitTexture(2, 2, 2, kTexFormatRGBA32, true));
    // Slice 0: level 0 texels (i, 10 i, 20, 255), level 1 (7, 7, 7, 7); slice 1 all 99.
    for (int i = 0; i < 4; ++i)
    {
        const uint8_t texel[4] = {uint8_t(i), uint8_t(10 * i), 20, 255};
        std::memcpy(array->GetData() + 4 * i, texel, 4);
    }
    // Inside a slice level 1 follows level 0, so it sits at byte 16 and slice 1 starts at byte 20.
    // The fills 7 and 99 would give away a read from the wrong level or slice.
    std::memset(array->GetData() + 16, 7, 4);
    std::memset(array->GetData() + array->GetSliceSize(), 99, size_t(array->GetSliceSize()));
    ObjectPtr<Texture2DArray> compressed = MakeObject<Texture2DArray>();
    // The 4x4 block is larger than the 2x2 destination. All its texels are equal, so the result
    // does not depend on which part is taken.
    ASSERT_TRUE(compressed->InitTexture(4, 4, 1, kTexFormatETC1RGB, false));
    std::memcpy(compressed->GetData(), redBlock, 8);
    ObjectPtr<Texture3D> empty = MakeObject<Texture3D>();

    std::vector<uint8_t> layer0;
    for (int i = 0; i < 4; ++i)
        layer0.insert(layer0.end(), {uint8_t(i), uint8_t(10 * i), 20, 255});
    std::vector<uint8_t> allRed;
    for (int i = 0; i < 4; ++i)
        allRed.insert(allRed.end(), red, red + 4);
    struct Case
    {
        const char* what;
        // Borrowed from the ObjectPtr locals above, which outlive the table.
        Texture* texture;
        bool ok;
        std::vector<uint8_t> pixels;
    };
    const Case cases[] = {
        {"volume", volume.get(), true, layer0},
        {"array with mips", array.get(), true, layer0},
        {"compressed array", compressed.get(), true, allRed},
        {"no block", empty.get(), false, std::vector<uint8_t>(16, 0xAB)},
    };
    for (const Case& c : cases)
    {
        // The prefill doubles as the expected result of the failing row: an extraction that
        // answers false must leave the destination untouched.
        std::vector<uint8_t> out(16, 0xAB);
        ImageReference destination(2, 2, 8, kTexFormatRGBA32, out.data());
        EXPECT_EQ(c.texture->ExtractImage(destination, kImageBlitCopy), c.ok) << c.what;
        EXPECT_EQ(out, c.pixels) << c.what;
    }
}
} // namespace
