// Copies between textures without a device: the checks in their order with
// their messages, and the readable pixels kept in step.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/textures/Cubemap.h"
#include "engine/textures/RenderTexture.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/Texture2DArray.h"
#include "engine/textures/TextureCopy.h"
#include "engine/textures/images/ImageRecords.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
// Builds a square RGBA32 texture with every requested level filled with one colour, so a later
// read tells which texture a texel came from. It uses EXPECT because ASSERT cannot be used in a
// function that returns a value.
ObjectPtr<Texture2D> Make2D(int side, int mips, const ColorRGBAf& colour)
{
    ObjectPtr<Texture2D> t = MakeObject<Texture2D>();
    t->Reset();
    EXPECT_TRUE(t->InitTexture(side, side, kTexFormatRGBA32, mips > 1 ? kTextureInitMipmap : 0u, 1, mips));
    for (int mip = 0; mip < mips; ++mip)
    {
        // Each level halves the side, and the clamp keeps it at 1 where the shift would reach 0,
        // as side 2 at mip 2 would.
        const int s = std::max(1, side >> mip);
        std::vector<ColorRGBAf> texels(size_t(s * s), colour);
        t->SetPixels(0, 0, s, s, s * s, texels.data(), mip, 0);
    }
    return t;
}

TEST(TextureCopy, ChecksInOrderWithTheirMessages)
{
    // This writes to the global capabilities, which the reset at the end of the test puts back.
    GetGfxCaps().npotTextureSupport = 2;
    ObjectPtr<Texture2D> a = Make2D(8, 4, ColorRGBAf(1, 0, 0, 1));
    ObjectPtr<Texture2D> b = Make2D(8, 4, ColorRGBAf(0, 1, 0, 1));
    ObjectPtr<Texture2D> small = Make2D(4, 3, ColorRGBAf(0, 0, 1, 1));
    ObjectPtr<Texture2D> oneMip = Make2D(8, 1, ColorRGBAf(0, 0, 1, 1));
    ObjectPtr<Cubemap> cube = MakeObject<Cubemap>();
    cube->Reset();
    // The cube has A's size but one level instead of four. Copying A to it must still complain
    // about the types, which shows that types are compared before mip counts.
    ASSERT_TRUE(cube->InitTexture(8, 8, kTexFormatRGBA32, 0, 6, 1));
    Texture2D* A = a.get();
    Texture2D* B = b.get();
    struct Case
    {
        std::function<bool()> copy;
        // Null marks a copy that must succeed without logging.
        const char* message;
    };
    // Rows that break two rules pin the order of the checks. A and small differ in size and in mip
    // count: the whole-texture copy reports the size, the element copy the mip count. For the
    // regions, mip 1 of an 8x8 texture is 4x4, so x 1 plus width 4 reaches 5 and is refused on
    // either side. In the last row that same 4x4 level goes to (4, 4) of level 0, where 4 + 4 = 8
    // just fits. The lambdas capture by reference, so the textures must outlive the table.
    const Case cases[] = {
        {[&] { return GraphicsCopyTexture(nullptr, B); }, "Graphics.CopyTexture called with null source texture"},
        {[&] { return GraphicsCopyTexture(A, nullptr); }, "Graphics.CopyTexture called with null destination texture"},
        {[&] { return GraphicsCopyTexture(A, cube.get()); },
         "Graphics.CopyTexture called with mismatching texture types (src=2 dst=4)"},
        {[&] { return GraphicsCopyTexture(A, small.get()); },
         "Graphics.CopyTexture called with mismatching texture sizes (src 8x8x1 dst 4x4x1)"},
        {[&] { return GraphicsCopyTexture(A, oneMip.get()); },
         "Graphics.CopyTexture called with mismatching mip counts (src 4 dst 1)"},
        {[&] { return GraphicsCopyTexture(A, A); },
         "Graphics.CopyTexture(Texture, Texture) called with identical source and destination texture."},
        {[&] { return GraphicsCopyTextureElementMip(A, 0, 4, B, 0, 0); },
         "Graphics.CopyTexture called with invalid source mip level (got 4, have 4 mips)"},
        // The destination's mip level is checked before any element index.
        {[&] { return GraphicsCopyTextureElementMip(A, 5, 0, B, 0, -1); },
         "Graphics.CopyTexture called with invalid destination mip level (got -1, have 4 mips)"},
        {[&] { return GraphicsCopyTextureElementMip(A, 1, 0, B, 0, 0); },
         "Graphics.CopyTexture called with invalid source element index (got 1, have 1 elements/layers)"},
        {[&] { return GraphicsCopyTextureElementMip(A, 0, 0, cube.get(), 6, 0); },
         "Graphics.CopyTexture called with invalid destination element index (got 6, have 6 elements/layers)"},
        {[&] { return GraphicsCopyTextureElementMip(A, 0, 1, A, 0, 1); },
         "Graphics.CopyTexture called with identical source and destination element (srcElement 0, srcMip 1, "
         "dstElement 0, dstMip 1)."},
        {[&] { return GraphicsCopyTextureElementMip(A, 0, 0, B, 0, 1); },
         "Graphics.CopyTexture called with mismatching sizes (src 8x8 dst 4x4)"},
        {[&] { return GraphicsCopyTextureElement(A, 0, small.get(), 0); },
         "Graphics.CopyTexture called with mismatching mip counts (src 4 dst 3)"},
        {[&] { return GraphicsCopyTextureRegion(A, 0, 0, 0, -1, 2, 2, B, 0, 0, 0, 0); },
         "Graphics.CopyTexture called with negative region coordinate or size (srcX 0, srcY -1, srcWidth 2, "
         "srcHeight 2, dstX 0, dstY 0)"},
        {[&] { return GraphicsCopyTextureRegion(A, 0, 1, 1, 0, 4, 2, B, 0, 0, 0, 0); },
         "Graphics.CopyTexture called with region not fitting in source element (srcX 1, srcY 0, srcWidth 4, "
         "srcHeight 2, srcMip 1)"},
        {[&] { return GraphicsCopyTextureRegion(A, 0, 0, 0, 0, 4, 4, B, 0, 1, 1, 0); },
         "Graphics.CopyTexture called with region not fitting in destination element (dstX 1, dstY 0, srcWidth 4, "
         "srcHeight 4, dstMip 1)"},
        // A region reaching exactly the level's right edge fits.
        {[&] { return GraphicsCopyTextureRegion(A, 0, 1, 0, 0, 4, 4, B, 0, 0, 4, 4); }, nullptr},
    };
    for (const Case& c : cases)
    {
        // Opened before the copy runs and closed with the iteration, so it holds the messages of
        // this row alone.
        LogCapture log;
        EXPECT_EQ(c.copy(), c.message == nullptr) << (c.message ? c.message : "fits");
        if (c.message)
        {
            // Exactly one message means that the first failed check ends the call. The assertion
            // also guards the index on the next line.
            ASSERT_EQ(log.messages.size(), 1u) << c.message;
            EXPECT_EQ(log.messages[0], c.message);
        }
        else
            EXPECT_TRUE(log.messages.empty()) << log.Take();
    }
    ResetGfxCaps();
}

TEST(TextureCopy, ReadablePixelsFollowTheCopies)
{
    ObjectPtr<Texture2D> src = Make2D(4, 3, ColorRGBAf(1, 0, 0, 1));
    // One blue texel at the corner of the rectangle makes its position visible; in a plain red
    // source a shifted copy would look the same.
    src->SetPixel(0, 1, 1, ColorRGBAf(0, 0, 1, 1));
    ObjectPtr<Texture2D> dst = Make2D(4, 3, ColorRGBAf(0, 1, 0, 1));
    // A rectangle: source (1, 1, 2, 2) to destination (2, 0).
    ASSERT_TRUE(GraphicsCopyTextureRegion(src.get(), 0, 0, 1, 1, 2, 2, dst.get(), 0, 0, 2, 0));
    EXPECT_EQ(dst->GetPixel(0, 2, 0), ColorRGBAf(0, 0, 1, 1)) << "source (1, 1) lands at (2, 0)";
    // The offset is (+1, -1), so this texel comes from source (2, 2), the far corner of the
    // rectangle.
    EXPECT_EQ(dst->GetPixel(0, 3, 1), ColorRGBAf(1, 0, 0, 1));
    // The rectangle covers x 2 to 3 and y 0 to 1. The two texels checked here lie directly left of
    // it and directly above it.
    EXPECT_EQ(dst->GetPixel(0, 1, 0), ColorRGBAf(0, 1, 0, 1)) << "outside the rectangle";
    EXPECT_EQ(dst->GetPixel(0, 2, 2), ColorRGBAf(0, 1, 0, 1));

    // One level: source mip 1 (2 x 2, red) over destination mip 1 only.
    ObjectPtr<Texture2D> other = Make2D(4, 3, ColorRGBAf(0, 1, 0, 1));
    ASSERT_TRUE(GraphicsCopyTextureElementMip(src.get(), 0, 1, other.get(), 0, 1));
    ColorRGBA32 level1[4];
    ASSERT_TRUE(other->GetPixels32(0, 0, 2, 2, 1, 0, level1));
    // Index 3 is the last texel of the 2x2 level, so the copy reached its far corner.
    EXPECT_EQ(level1[3], ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(other->GetPixel(0, 0, 0), ColorRGBAf(0, 1, 0, 1)) << "level 0 untouched";

    // The whole texture: every byte.
    ASSERT_TRUE(GraphicsCopyTexture(src.get(), other.get()));
    EXPECT_EQ(other->GetPixel(0, 1, 1), ColorRGBAf(0, 0, 1, 1));

    // Face 0 of a cube over face 1 of the same cube at the same level is allowed.
    ObjectPtr<Cubemap> cube = MakeObject<Cubemap>();
    cube->Reset();
    ASSERT_TRUE(cube->InitTexture(2, 2, kTexFormatRGBA32, 0, 6, 1));
    std::vector<ColorRGBAf> yellow(4, ColorRGBAf(1, 1, 0, 1));
    cube->SetPixels(0, 0, 2, 2, 4, yellow.data(), 0, 0);
    ASSERT_TRUE(GraphicsCopyTextureElement(cube.get(), 0, cube.get(), 1));
    // The first argument picks the image, so this reads texel (1, 1) of face 1, which nothing but
    // the copy has written.
    EXPECT_EQ(cube->GetPixel(1, 1, 1), ColorRGBAf(1, 1, 0, 1));
}

TEST(TextureCopy, ArraysCopyOneLayer)
{
    // Arrays must be enabled and given a slice limit before InitTexture, which refuses to make one
    // otherwise.
    GetGfxCaps().has2DArrayTextures = true;
    GetGfxCaps().maxTextureArraySlices = 16;
    ObjectPtr<Texture2DArray> a = MakeObject<Texture2DArray>();
    ObjectPtr<Texture2DArray> b = MakeObject<Texture2DArray>();
    ASSERT_TRUE(a->InitTexture(2, 2, 3, kTexFormatRGBA32, false));
    ASSERT_TRUE(b->InitTexture(2, 2, 3, kTexFormatRGBA32, false));
    // Each of the 48 bytes holds its own index, so a copied value names the source offset it came
    // from. A layer is 2 x 2 x 4 = 16 bytes, which puts layer 2 at bytes 32 to 47.
    for (uint64_t i = 0; i < a->GetDataSize(); ++i)
        a->GetData()[i] = uint8_t(i);
    ASSERT_TRUE(GraphicsCopyTextureElementMip(a.get(), 2, 0, b.get(), 0, 0));
    EXPECT_EQ(b->GetData()[0], 32) << "layer 2 starts at byte 32";
    EXPECT_EQ(b->GetData()[15], 47);
    // Byte 16 is the first one past the copied layer and must keep the fill that InitTexture gave
    // it.
    EXPECT_EQ(b->GetData()[16], 0xFF) << "layer 1 untouched";
    ResetGfxCaps();
}

TEST(TextureCopy, AStoreShorterThanItsDescriptionIsNotCopiedFrom)
{
    GetGfxCaps().has2DArrayTextures = true;
    GetGfxCaps().maxTextureArraySlices = 16;
    ObjectPtr<Texture2DArray> small = MakeObject<Texture2DArray>();
    ASSERT_TRUE(small->InitTexture(2, 2, 1, kTexFormatRGBA32, false));
    std::vector<uint8_t> bytes = WriteObject(*small);
    // The stored width (after the empty name's length) claims 64 pixels; the store keeps 2 x 2.
    const int32_t wide = 64;
    std::memcpy(bytes.data() + 4, &wide, 4);
    ObjectPtr<Texture2DArray> claimed = MakeObject<Texture2DArray>();
    ReadObject(*claimed, bytes);
    // Both checks are needed to set the scene: the description now speaks of 64 x 2 x 4 = 512
    // bytes while the store holds 16.
    ASSERT_EQ(claimed->GetDataWidth(), 64);
    ASSERT_EQ(claimed->GetDataSize(), 16u);
    ObjectPtr<Texture2DArray> dst = MakeObject<Texture2DArray>();
    // Made as wide as the claim, so the size comparison passes and the length of the source store
    // is what has to stop the copy.
    ASSERT_TRUE(dst->InitTexture(64, 2, 1, kTexFormatRGBA32, false));
    // Both forms answer true although no readable byte moves; the return value does not tell
    // whether the stores were brought into step.
    EXPECT_TRUE(GraphicsCopyTextureElementMip(claimed.get(), 0, 0, dst.get(), 0, 0));
    EXPECT_TRUE(GraphicsCopyTextureRegion(claimed.get(), 0, 0, 0, 0, 64, 2, dst.get(), 0, 0, 0, 0));
    // The destination still holds its initial fill of 0xFF in every byte, including the first 16,
    // which the short store could have supplied.
    for (uint64_t i = 0; i < dst->GetDataSize(); ++i)
        ASSERT_EQ(dst->GetData()[i], 0xFF) << "byte " << i << " was written from past the store";
    ResetGfxCaps();
}
} // namespace

namespace
{
// A 2 x 2 texture's texels 0..3 (rows bottom-up) into a 3 x 3 image by a
// plain copy: the copy covers the first two columns and rows, the third
// column repeats the second, the third row the second. Into a 2 x 2 RGB24
// image the same texels lose their alpha. A texture without pixels answers
// false with its message.
TEST(TextureExtract, TheTopImageIsCopiedAndItsEdgesRepeated)
{
    ObjectPtr<Texture2D> t = MakeObject<Texture2D>();
    t->Reset();
    ASSERT_TRUE(t->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, 1));
    const ColorRGBA32 texels[4] = {{10, 20, 30, 255}, {40, 50, 60, 255}, {70, 80, 90, 255}, {100, 110, 120, 255}};
    ASSERT_TRUE(t->SetPixels32(0, texels, 4));
    uint8_t big[36] = {};
    ImageReference wide(3, 3, 12, kTexFormatRGBA32, big);
    ASSERT_TRUE(t->ExtractImage(wide, 0));
    // For each destination texel, row by row, the index of the source texel it must equal. Index
    // 5, the end of the second row, repeats texel 3, and the last row is the second one again.
    const int expected[9] = {0, 1, 1, 2, 3, 3, 2, 3, 3};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(std::memcmp(big + 4 * i, &texels[expected[i]], 4), 0) << i;
    // Three bytes per pixel and rows of 6 bytes without padding; each source alpha of 255 must be
    // dropped, not carried into the next pixel.
    uint8_t rgb[12] = {};
    ImageReference packed(2, 2, 6, kTexFormatRGB24, rgb);
    ASSERT_TRUE(t->ExtractImage(packed, 0));
    const uint8_t expectedRGB[12] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    EXPECT_EQ(std::memcmp(rgb, expectedRGB, 12), 0);

    ObjectPtr<Texture2D> empty = MakeObject<Texture2D>();
    empty->Reset();
    // Opened after the successful extractions, so the message can come from the failing call
    // alone.
    LogCapture log;
    EXPECT_FALSE(empty->ExtractImage(wide, 0));
    EXPECT_NE(log.Take().find("Texture is not accessible."), std::string::npos);
}

// A 4 x 4 mipmapped texture of two images: with `matchSize` a 2 x 2
// destination takes mip 1 of the image asked for; without it, mip 0's
// top-left 2 x 2 of image 0.
TEST(TextureExtract, MatchingTheSizeReadsTheNearestMipOfTheChosenImage)
{
    ObjectPtr<Texture2D> t = MakeObject<Texture2D>();
    t->Reset();
    // The last two arguments ask for two images of three levels each: 4x4, 2x2 and 1x1.
    ASSERT_TRUE(t->InitTexture(4, 4, kTexFormatRGBA32, 1, 2, 3));
    // Each colour marks one place: grey is level 0 of image 0, green level 1 of image 0, and blue
    // level 1 of image 1. The colour that comes out therefore tells which level and image were
    // read.
    const ColorRGBAf grey(0.2f, 0.2f, 0.2f, 1.0f), green(0, 1, 0, 1), blue(0, 0, 1, 1);
    ColorRGBAf level0[16], level1[4];
    for (ColorRGBAf& c : level0)
        c = grey;
    for (ColorRGBAf& c : level1)
        c = green;
    t->SetPixels(0, 0, 4, 4, 16, level0, 0, 0);
    t->SetPixels(0, 0, 2, 2, 4, level1, 1, 0);
    for (ColorRGBAf& c : level1)
        c = blue;
    t->SetPixels(0, 0, 2, 2, 4, level1, 1, 1);

    uint8_t small[16] = {};
    // The three extractions share this buffer, so each must overwrite what the one before left in
    // it.
    ImageReference two(2, 2, 8, kTexFormatRGBA32, small);
    ASSERT_TRUE(t->ExtractImage(two, 0, true, 0));
    EXPECT_EQ(small[0], 0);
    EXPECT_EQ(small[1], 255);
    ASSERT_TRUE(t->ExtractImage(two, 0, true, 1));
    EXPECT_EQ(small[2], 255);
    // Byte 13 is the green channel of the last texel. It was 255 after the first extraction, so 0
    // shows that the whole destination was rewritten.
    EXPECT_EQ(small[13], 0);
    ASSERT_TRUE(t->ExtractImage(two, 0));
    EXPECT_EQ(small[0], 51); // 0.2 x 255 + 0.5
    EXPECT_EQ(small[12], 51);
    // An image the texture does not have is not accessible.
    LogCapture log;
    // Images 0 and 1 exist, so 2 is the first index out of range.
    EXPECT_FALSE(t->ExtractImage(two, 0, true, 2));
    EXPECT_NE(log.Take().find("Texture is not accessible."), std::string::npos);
}

// The readable-pixels gate tells each of its texts once per texture.
TEST(TextureExtract, TheReadableGateReportsOncePerTexture)
{
    ObjectPtr<Texture2D> t = MakeObject<Texture2D>();
    // The texture is never initialised, so each pixel access below meets the gate.
    t->Reset();
    t->SetName("gate");
    LogCapture log;
    t->GetPixel(0, 0, 0);
    t->GetPixel(0, 1, 1);
    ColorRGBAf out[1];
    // Although the text has already been logged by GetPixel, this call must still answer false:
    // silencing the repeat does not let the access through.
    EXPECT_FALSE(t->GetPixels(0, 0, 1, 1, 0, 0, out));
    int told = 0;
    for (const std::string& m : log.messages)
        told += m.find("Texture 'gate' has no data") != std::string::npos;
    // Three refused accesses through two different methods add up to one report.
    EXPECT_EQ(told, 1);
}
} // namespace
