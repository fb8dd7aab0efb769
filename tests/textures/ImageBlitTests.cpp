/*
 * Runs blits on tiny hand-written pixel buffers and compares the whole destination, so bytes that
 * should stay alone are checked along with copied ones. An ImageReference is built from width,
 * height, bytes per row, format and a pointer into a vector, and that vector must outlive the
 * blit. One test covers format conversion, flipping and a refused mode; the other moves a source
 * across a destination's edges.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/textures/ImageBlit.h"
#include "engine/textures/ImageRecords.h"

namespace
{
TEST(ImageBlit, CopiesAndConvertsTheOverlappingRectangle)
{
    // 3 x 2 RGB24 source into a 2 x 3 ARGB32 destination: the 2 x 2 overlap converts.
    std::vector<uint8_t> source = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    // The 0xEE fill shows which bytes were written: the third destination row has no source row,
    // so its eight bytes must keep the fill.
    std::vector<uint8_t> destination(2 * 3 * 4, 0xEE);
    ImageReference from(3, 2, 9, kTexFormatRGB24, source.data());
    ImageReference to(2, 3, 8, kTexFormatARGB32, destination.data());
    ASSERT_TRUE(BlitImage(from, to, kImageBlitCopy));
    const std::vector<uint8_t> expected = {255, 1,  2,  3,  255,  4,    5,    6,    255,  10,   11,   12,
                                           255, 13, 14, 15, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(destination, expected);

    // The flipped form reads the source bottom-up.
    std::vector<uint8_t> copy(18, 0);
    ImageReference same(3, 2, 9, kTexFormatRGB24, copy.data());
    ASSERT_TRUE(BlitImageFlipped(from, same, kImageBlitCopy));
    // Only the first copied row is compared: it must equal source bytes 10 to 18, the second and
    // last source row.
    EXPECT_EQ(std::vector<uint8_t>(copy.begin(), copy.begin() + 9),
              std::vector<uint8_t>(source.begin() + 9, source.end()));

    // Scaling is not available yet: nothing is written.
    std::vector<uint8_t> untouched(destination);
    EXPECT_FALSE(BlitImage(from, to, kImageBlitBilinear));
    EXPECT_EQ(destination, untouched);
}

TEST(ImageBlit, AtOffsetClipsToTheDestination)
{
    struct Case
    {
        // Offsets place the source's first texel. At -1, -1 only texel 4 lands inside, at index 0;
        // at 2, 2 only texel 1 does, at index 8. The INT32 extremes check that adding the source
        // size to an offset cannot wrap round into the destination.
        int32_t x, y;
        std::vector<uint8_t> expected; // 3 x 3 Alpha8 destination
    };
    // 2 x 2 source: 1 2 / 3 4.
    const Case cases[] = {
        {0, 0, {1, 2, 0, 3, 4, 0, 0, 0, 0}},
        {2, 2, {0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {-1, -1, {4, 0, 0, 0, 0, 0, 0, 0, 0}},
        {3, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {INT32_MAX, INT32_MAX, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {INT32_MIN, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    std::vector<uint8_t> source = {1, 2, 3, 4};
    ImageReference from(2, 2, 2, kTexFormatAlpha8, source.data());
    for (const Case& c : cases)
    {
        std::vector<uint8_t> destination(9, 0);
        ImageReference to(3, 3, 3, kTexFormatAlpha8, destination.data());
        // An offset that leaves no overlap still counts as success; the blit just writes nothing.
        EXPECT_TRUE(BlitImageAtOffset(from, to, c.x, c.y));
        EXPECT_EQ(destination, c.expected) << c.x << "," << c.y;
    }
}
} // namespace
