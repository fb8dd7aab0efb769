/*
 * Checks ClearImage and FlipImageY on small images laid over vectors that the tests own, so the
 * result of a call is read straight from the vector. The clear tests fill chosen channels in
 * several formats and expect a float image to be refused with a logged message, which CapturedLog
 * collects while it is in scope. The flip test follows the bytes of a padded image through two
 * flips, then tries a single row and a 16-bit format.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/log/LogReport.h"
#include "engine/textures/images/ImageClearFlip.h"
#include "engine/textures/images/ImageRecords.h"

namespace
{
struct CapturedLog
{
    std::vector<std::string> messages;
    static void Capture(void* user, const LogEntry& entry, LogType, bool)
    {
        static_cast<CapturedLog*>(user)->messages.push_back(entry.message);
    }
    // The callback is registered with this object's address, so a capture must stay where it was
    // built; the destructor passes the same function and pointer to end the registration.
    CapturedLog() { RegisterLogEntryCallback(&Capture, this); }
    ~CapturedLog() { UnregisterLogEntryCallback(&Capture, this); }
};

TEST(ImageClear, ChosenChannelsTakeTheTopBitsOfTheColour)
{
    struct Case
    {
        int32_t format;
        uint32_t flags;
        std::vector<uint8_t> before; // one pixel
        std::vector<uint8_t> after;
    };
    // Colour R 0xFF, G 0x80, B 0x01, A 0x80.
    const uint32_t color = 0xFFu | (0x80u << 8) | (0x01u << 16) | (0x80u << 24);
    // RGB565 keeps the top 5, 6 and 5 bits: 0xFF gives 31, 0x80 gives 32 and 0x01 gives 0, so the
    // pixel is 0xFC00, stored low byte first. With alpha alone, ARGB1555 0x1234 gains bit 15 and
    // becomes 0x9234.
    const Case cases[] = {
        {kTexFormatRGB565, kClearColorChannels, {0x00, 0x00}, {0x00, 0xFC}},
        {kTexFormatARGB32, kClearAlphaChannel, {1, 2, 3, 4}, {0x80, 2, 3, 4}},
        {kTexFormatARGB32, kClearColorChannels | kClearAlphaChannel, {1, 2, 3, 4}, {0x80, 0xFF, 0x80, 0x01}},
        {kTexFormatARGB1555, kClearAlphaChannel, {0x34, 0x12}, {0x34, 0x92}},
        {kTexFormatAlpha8, kClearColorChannels, {7}, {7}},
        {kTexFormatRGB24, kClearAlphaChannel, {1, 2, 3}, {1, 2, 3}},
        {kTexFormatRGB24, kClearColorChannels, {1, 2, 3}, {0xFF, 0x80, 0x01}},
    };
    for (const Case& c : cases)
    {
        const size_t bpp = c.before.size();
        std::vector<uint8_t> pixels;
        for (int i = 0; i < 4; ++i) // 2 x 2
            pixels.insert(pixels.end(), c.before.begin(), c.before.end());
        ImageReference image(2, 2, int32_t(2 * bpp), c.format, pixels.data());
        ClearImage(image, &color, c.flags);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + i * bpp, pixels.begin() + (i + 1) * bpp), c.after)
                << "format " << c.format << " pixel " << i;
    }
}

TEST(ImageClear, FloatImagesAreRefused)
{
    std::vector<uint8_t> pixels(8, 0x11);
    ImageReference image(1, 1, 8, kTexFormatRGBAHalf, pixels.data());
    CapturedLog log;
    const uint32_t color = 0xFFFFFFFF;
    ClearImage(image, &color, 3);
    EXPECT_EQ(pixels, std::vector<uint8_t>(8, 0x11));
    // Stops the test here if nothing was logged, since the next line reads the first message.
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], "Clearing float images not supported in player");
}

TEST(ImageFlip, RowsExchangeAndPaddingStays)
{
    // RGB24, 2 pixels per row (6 bytes) plus 2 padding bytes, 3 rows.
    std::vector<uint8_t> pixels(24);
    // No two bytes are equal (row 2 starts at 32), so a byte that lands in the wrong row or column
    // shows up.
    for (int r = 0; r < 3; ++r)
        for (int b = 0; b < 8; ++b)
            pixels[size_t(r * 8 + b)] = uint8_t(r * 16 + b);
    const std::vector<uint8_t> original = pixels;
    ImageReference image(2, 3, 8, kTexFormatRGB24, pixels.data());
    FlipImageY(image);
    // Rows 0 and 2 trade places, and the middle row is its own mirror.
    for (int b = 0; b < 6; ++b)
    {
        EXPECT_EQ(pixels[size_t(b)], original[size_t(16 + b)]);
        EXPECT_EQ(pixels[size_t(8 + b)], original[size_t(8 + b)]);
        EXPECT_EQ(pixels[size_t(16 + b)], original[size_t(b)]);
    }
    for (int r = 0; r < 3; ++r)
        for (int b = 6; b < 8; ++b)
            EXPECT_EQ(pixels[size_t(r * 8 + b)], original[size_t(r * 8 + b)]) << "padding moved";
    FlipImageY(image);
    EXPECT_EQ(pixels, original);

    std::vector<float> oneRow = {1, 2, 3, 4};
    ImageReference single(1, 1, 16, kTexFormatRGBAFloat, oneRow.data());
    FlipImageY(single);
    EXPECT_EQ(oneRow, (std::vector<float>{1, 2, 3, 4}));

    std::vector<uint16_t> halves = {1, 2, 3, 4};
    ImageReference halfImage(1, 2, 4, kTexFormatRGHalf, halves.data());
    FlipImageY(halfImage);
    EXPECT_EQ(halves, (std::vector<uint16_t>{3, 4, 1, 2}));
}
} // namespace
