/*
 * Turns compressed 4x4 blocks into 8-bit RGBA pixels in software. The image functions go through
 * DecodeImage, which checks sizes, walks the blocks row by row and hands each one, as a 64-bit
 * word, to a block function. Colour words end up in DecodeColor, where ChooseMode picks one of
 * five layouts and WritePixel clamps and stores the result; alpha words are handled apart by
 * DecodeEACAlphaBlock. No state is kept between calls.
 */
#include "engine/textures/decoders/ETCDecoders.h"

#include <algorithm>

namespace
{
// Intensity modifiers (a, b) of the individual and differential modes.
constexpr int32_t kModifiers[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};
// Distances of the T and H modes.
constexpr int32_t kDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};
// The row is the block's 4-bit table number and the column is the pixel's 3-bit index. Columns 0
// to 3 lower the base alpha; 4 to 7 raise it or leave it alone.
constexpr int32_t kEACModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11},  {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10},  {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},   {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},   {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8},
};

// Both bit positions are inclusive: Bits(word, 63, 59) gives the top five bits as 0 to 31. The
// field must be narrower than 64 bits, or the shift that builds the mask is undefined.
inline uint32_t Bits(uint64_t word, int high, int low)
{
    return uint32_t((word >> low) & ((uint64_t(1) << (high - low + 1)) - 1));
}
inline uint8_t Clamp255(int32_t v)
{
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}
// Multiplying by 17 repeats the nibble, so the full range is reached: 0xA becomes 0xAA and 15
// becomes 255.
inline int32_t Extend4(uint32_t v)
{
    return int32_t(v * 17);
}
// The top bits are repeated at the bottom so that 31 maps to 255 and not 248; 16 becomes 128 | 4 =
// 132.
inline int32_t Extend5(uint32_t v)
{
    return int32_t((v << 3) | (v >> 2));
}
inline int32_t Extend6(uint32_t v)
{
    return int32_t((v << 2) | (v >> 4));
}
inline int32_t Extend7(uint32_t v)
{
    return int32_t((v << 1) | (v >> 6));
}
// Moves the field's top bit into the sign bit and shifts back arithmetically: 5 (binary 101)
// becomes -3. The range is -4 to 3.
inline int32_t SignExtend3(uint32_t v)
{
    return int32_t(v << 29) >> 29;
}
// 2-bit index of pixel (x, y): most significant bit from the high half.
inline uint32_t PixelIndex(uint64_t word, int x, int y)
{
    // Indices are stored column by column, not row by row: pixel (1, 2) uses bit 6 for the low
    // index bit and bit 22 for the high one.
    const int bit = x * 4 + y;
    return (((word >> (bit + 16)) & 1) << 1) | ((word >> bit) & 1);
}

struct RGB
{
    int32_t r, g, b;
};

enum class Mode
{
    kIndividual,
    kDifferential,
    kT,
    kH,
    kPlanar,
};

// `differentialBit` is the block's diff bit (the opaque bit for punch-through,
// which has no individual mode).
Mode ChooseMode(uint64_t word, bool differential)
{
    if (!differential)
        return Mode::kIndividual;
    // The mode is signalled by overflow: a 5-bit base plus its signed 3-bit delta must stay in 0
    // to 31 for a differential block. A red base of 30 with delta 3 gives 33, so the block is kT.
    // The checks must run red, green, blue, because the first channel out of range decides and
    // later ones may then hold any bits.
    const int32_t r = int32_t(Bits(word, 63, 59)) + SignExtend3(Bits(word, 58, 56));
    const int32_t g = int32_t(Bits(word, 55, 51)) + SignExtend3(Bits(word, 50, 48));
    const int32_t b = int32_t(Bits(word, 47, 43)) + SignExtend3(Bits(word, 42, 40));
    if (r < 0 || r > 31)
        return Mode::kT;
    if (g < 0 || g > 31)
        return Mode::kH;
    if (b < 0 || b > 31)
        return Mode::kPlanar;
    return Mode::kDifferential;
}

// With writeAlpha false the fourth byte is left untouched, which lets colour and alpha of an RGBA8
// block be written by separate passes. Colours may arrive outside 0 to 255 and are clamped here.
void WritePixel(uint8_t* destination, int32_t rowPitch, int x, int y, RGB c, bool writeAlpha, uint8_t alpha)
{
    uint8_t* p = destination + ptrdiff_t(y) * rowPitch + x * 4;
    p[0] = Clamp255(c.r);
    p[1] = Clamp255(c.g);
    p[2] = Clamp255(c.b);
    if (writeAlpha)
        p[3] = alpha;
}

// punchthrough: the block may mark pixels transparent (opaque bit clear).
void DecodeColor(uint64_t word, uint8_t* destination, int32_t rowPitch, int32_t columns, int32_t rows,
                 bool punchthrough, bool writeAlpha)
{
    // Smaller counts crop the block at the image edge; zero or negative counts make the loops
    // write nothing.
    columns = std::min(columns, 4);
    rows = std::min(rows, 4);
    const bool diffBit = Bits(word, 33, 33) != 0;
    // Bit 33 has two roles. In ordinary blocks it chooses individual or differential coding; in
    // punch-through blocks it says whether the block is opaque, and the mode choice then goes
    // ahead as if it were set.
    const bool opaque = punchthrough ? diffBit : true;
    const Mode mode = ChooseMode(word, punchthrough ? true : diffBit);
    const RGB black{0, 0, 0};
    if (mode == Mode::kIndividual || mode == Mode::kDifferential)
    {
        RGB base[2];
        if (mode == Mode::kIndividual)
        {
            // Individual mode stores two independent 4-bit colours, with the nibbles of the first
            // and second colour alternating per channel.
            base[0] = {Extend4(Bits(word, 63, 60)), Extend4(Bits(word, 55, 52)), Extend4(Bits(word, 47, 44))};
            base[1] = {Extend4(Bits(word, 59, 56)), Extend4(Bits(word, 51, 48)), Extend4(Bits(word, 43, 40))};
        }
        else
        {
            const uint32_t r = Bits(word, 63, 59), g = Bits(word, 55, 51), b = Bits(word, 47, 43);
            base[0] = {Extend5(r), Extend5(g), Extend5(b)};
            // ChooseMode has already proved that these sums lie in 0 to 31, so the cast back to
            // unsigned cannot wrap.
            base[1] = {Extend5(uint32_t(int32_t(r) + SignExtend3(Bits(word, 58, 56)))),
                       Extend5(uint32_t(int32_t(g) + SignExtend3(Bits(word, 50, 48)))),
                       Extend5(uint32_t(int32_t(b) + SignExtend3(Bits(word, 42, 40))))};
        }
        const uint32_t table[2] = {Bits(word, 39, 37), Bits(word, 36, 34)};
        const bool flip = Bits(word, 32, 32) != 0;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
            {
                // Without flip the halves are left and right (2 wide, 4 high); with flip they are
                // top and bottom. Each half has its own base colour and modifier row.
                const int sub = flip ? (y >= 2) : (x >= 2);
                const uint32_t index = PixelIndex(word, x, y);
                // In a non-opaque block index 2 means a transparent black pixel, so alpha is
                // written as 0 whatever writeAlpha says.
                if (!opaque && index == 2)
                {
                    WritePixel(destination, rowPitch, x, y, black, true, 0);
                    continue;
                }
                const int32_t a = kModifiers[table[sub]][0], b = kModifiers[table[sub]][1];
                // The high index bit gives the sign and the low bit the size. With modifier row 0,
                // indices 0, 1, 2, 3 give 2, 8, -2, -8.
                int32_t m = index == 0 ? a : index == 1 ? b : index == 2 ? -a : -b;
                // Index 0 of a non-opaque block is the plain base colour, so the small positive
                // modifier is dropped.
                if (!opaque && index == 0)
                    m = 0;
                const RGB c{base[sub].r + m, base[sub].g + m, base[sub].b + m};
                WritePixel(destination, rowPitch, x, y, c, writeAlpha, 255);
            }
        return;
    }
    if (mode == Mode::kPlanar)
    {
        const int32_t ro = Extend6(Bits(word, 62, 57));
        // Fields are pieced together around the bits that ChooseMode relies on: bit 55 is skipped
        // here, as are 63, 47 to 45 and 42 for the other origin channels and bit 33 for horizontal
        // red.
        const int32_t go = Extend7((Bits(word, 56, 56) << 6) | Bits(word, 54, 49));
        const int32_t bo = Extend6((Bits(word, 48, 48) << 5) | (Bits(word, 44, 43) << 3) | Bits(word, 41, 39));
        const int32_t rh = Extend6((Bits(word, 38, 34) << 1) | Bits(word, 32, 32));
        const int32_t gh = Extend7(Bits(word, 31, 25));
        const int32_t bh = Extend6(Bits(word, 24, 19));
        const int32_t rv = Extend6(Bits(word, 18, 13));
        const int32_t gv = Extend7(Bits(word, 12, 6));
        const int32_t bv = Extend6(Bits(word, 5, 0));
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
            {
                // The three colours sit at pixel (0, 0), four pixels to the right and four pixels
                // down. Adding 2 before the shift rounds. With ro = 0, rh = 255 and rv = 0, pixel
                // x = 3 gets (765 + 2) >> 2 = 191. Extrapolation near the far corner can leave 0
                // to 255, and WritePixel clamps it.
                const RGB c{(x * (rh - ro) + y * (rv - ro) + 4 * ro + 2) >> 2,
                            (x * (gh - go) + y * (gv - go) + 4 * go + 2) >> 2,
                            (x * (bh - bo) + y * (bv - bo) + 4 * bo + 2) >> 2};
                WritePixel(destination, rowPitch, x, y, c, writeAlpha, 255);
            }
        return;
    }
    RGB paint[4];
    if (mode == Mode::kT)
    {
        // The red nibble is split around bit 58, which takes part in the red overflow that selects
        // this mode.
        const RGB c1{Extend4((Bits(word, 60, 59) << 2) | Bits(word, 57, 56)), Extend4(Bits(word, 55, 52)),
                     Extend4(Bits(word, 51, 48))};
        const RGB c2{Extend4(Bits(word, 47, 44)), Extend4(Bits(word, 43, 40)), Extend4(Bits(word, 39, 36))};
        const int32_t d = kDistances[(Bits(word, 35, 34) << 1) | Bits(word, 32, 32)];
        paint[0] = c1;
        // One colour stands alone at index 0, while the second is spread into three shades by the
        // distance; clamping waits until WritePixel.
        paint[1] = {c2.r + d, c2.g + d, c2.b + d};
        paint[2] = c2;
        paint[3] = {c2.r - d, c2.g - d, c2.b - d};
    }
    else
    {
        const RGB c1{Extend4(Bits(word, 62, 59)), Extend4((Bits(word, 58, 56) << 1) | Bits(word, 52, 52)),
                     Extend4((Bits(word, 51, 51) << 3) | Bits(word, 49, 47))};
        const RGB c2{Extend4(Bits(word, 46, 43)), Extend4(Bits(word, 42, 39)), Extend4(Bits(word, 38, 35))};
        // H mode stores just two of the three distance bits; the lowest comes from the order of
        // the two colours. With bit 34 set, bit 32 clear and c1 >= c2 the index is 4 + 0 + 1 = 5,
        // a distance of 32. Comparing the widened colours gives the same order as comparing the
        // 4-bit ones.
        const uint32_t v1 = uint32_t(c1.r) << 16 | uint32_t(c1.g) << 8 | uint32_t(c1.b);
        const uint32_t v2 = uint32_t(c2.r) << 16 | uint32_t(c2.g) << 8 | uint32_t(c2.b);
        const int32_t d = kDistances[(Bits(word, 34, 34) << 2) | (Bits(word, 32, 32) << 1) | (v1 >= v2 ? 1 : 0)];
        paint[0] = {c1.r + d, c1.g + d, c1.b + d};
        paint[1] = {c1.r - d, c1.g - d, c1.b - d};
        paint[2] = {c2.r + d, c2.g + d, c2.b + d};
        paint[3] = {c2.r - d, c2.g - d, c2.b - d};
    }
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
        {
            const uint32_t index = PixelIndex(word, x, y);
            // Transparency takes precedence over paint[2], which is thus used in opaque blocks
            // alone.
            if (!opaque && index == 2)
                WritePixel(destination, rowPitch, x, y, black, true, 0);
            else
                WritePixel(destination, rowPitch, x, y, paint[index], writeAlpha, 255);
        }
}

// Byte 0 lands in bits 63 to 56 whatever the host's byte order, and the source needs no alignment.
inline uint64_t ReadBigEndian64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

enum class ImageKind
{
    kRGB,
    kPunchthrough,
    kRGBA8,
};

bool DecodeImage(ImageKind kind, uint8_t* destination, const uint8_t* source, size_t sourceSize, int32_t width,
                 int32_t height, int32_t destinationWidth, int32_t destinationHeight)
{
    if (!destination || !source || width <= 0 || height <= 0 || destinationWidth <= 0 || destinationHeight <= 0)
        return false;
    const size_t blockBytes = kind == ImageKind::kRGBA8 ? 16 : 8;
    const size_t blockRows = (size_t(height) + 3) / 4;
    const size_t blockColumns = (size_t(width) + 3) / 4;
    // Dividing the available bytes, not multiplying the block count, avoids overflow. A 5x5 image
    // rounds up to 2x2 blocks, so it needs 32 bytes, or 64 for RGBA8.
    if (blockRows * blockColumns > sourceSize / blockBytes)
        return false;
    const int32_t pitch = destinationWidth * 4;
    const uint8_t* block = source;
    // The source pointer advances in the loop header, so a block skipped by continue is still
    // consumed and the following ones stay aligned.
    for (size_t i = 0; i < blockRows; ++i)
        for (size_t j = 0; j < blockColumns; ++j, block += blockBytes)
        {
            // Cropping follows the destination, not the image: a 5 pixel wide image in an 8 pixel
            // wide destination also gets the padding columns 5 to 7 of its last block.
            const int32_t columns = std::min<int32_t>(destinationWidth - int32_t(4 * j), 4);
            const int32_t rows = std::min<int32_t>(destinationHeight - int32_t(4 * i), 4);
            if (columns <= 0 || rows <= 0)
                continue;
            uint8_t* out = destination + (size_t(4 * i) * size_t(destinationWidth) + 4 * j) * 4;
            switch (kind)
            {
            case ImageKind::kRGB:
                DecodeETC2RGBBlock(ReadBigEndian64(block), out, pitch, columns, rows);
                break;
            case ImageKind::kPunchthrough:
                DecodeETC2PunchthroughBlock(ReadBigEndian64(block), out, pitch, columns, rows);
                break;
            case ImageKind::kRGBA8:
                // The alpha word comes first in the 16 bytes and the colour word second. The two
                // calls write different bytes of each pixel, so their order does not matter.
                DecodeETC2ColorBlock(ReadBigEndian64(block + 8), out, pitch, columns, rows);
                DecodeEACAlphaBlock(ReadBigEndian64(block), out + 3, pitch, columns, rows);
                break;
            }
        }
    return true;
}
} // namespace

void DecodeETC2RGBBlock(uint64_t block, uint8_t* destination, int32_t rowPitch, int32_t columns, int32_t rows)
{
    DecodeColor(block, destination, rowPitch, columns, rows, false, true);
}

void DecodeETC2PunchthroughBlock(uint64_t block, uint8_t* destination, int32_t rowPitch, int32_t columns, int32_t rows)
{
    DecodeColor(block, destination, rowPitch, columns, rows, true, true);
}

void DecodeETC2ColorBlock(uint64_t block, uint8_t* destination, int32_t rowPitch, int32_t columns, int32_t rows)
{
    DecodeColor(block, destination, rowPitch, columns, rows, false, false);
}

void DecodeEACAlphaBlock(uint64_t block, uint8_t* destination, int32_t rowPitch, int32_t columns, int32_t rows)
{
    columns = std::min(columns, 4);
    rows = std::min(rows, 4);
    const int32_t base = int32_t(Bits(block, 63, 56));
    const int32_t multiplier = int32_t(Bits(block, 55, 52));
    const int32_t* table = kEACModifiers[Bits(block, 51, 48)];
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
        {
            // Sixteen 3-bit indices run down the columns from the top: pixel (0, 0) uses bits 47
            // to 45 and pixel (3, 3) bits 2 to 0.
            const int k = 4 * x + y;
            const uint32_t index = Bits(block, 47 - 3 * k, 45 - 3 * k);
            // For base 128, multiplier 2, table row 0 and index 7 the alpha is 128 + 14 * 2 = 156.
            // A multiplier of 0 makes the whole block equal to the base.
            destination[ptrdiff_t(y) * rowPitch + x * 4] = Clamp255(base + table[index] * multiplier);
        }
}

bool DecodeETC2RGBImage(uint8_t* destination, const uint8_t* source, size_t sourceSize, int32_t width, int32_t height,
                        int32_t destinationWidth, int32_t destinationHeight)
{
    return DecodeImage(ImageKind::kRGB, destination, source, sourceSize, width, height, destinationWidth,
                       destinationHeight);
}

bool DecodeETC2PunchthroughImage(uint8_t* destination, const uint8_t* source, size_t sourceSize, int32_t width,
                                 int32_t height, int32_t destinationWidth, int32_t destinationHeight)
{
    return DecodeImage(ImageKind::kPunchthrough, destination, source, sourceSize, width, height, destinationWidth,
                       destinationHeight);
}

bool DecodeETC2RGBA8Image(uint8_t* destination, const uint8_t* source, size_t sourceSize, int32_t width, int32_t height,
                          int32_t destinationWidth, int32_t destinationHeight)
{
    return DecodeImage(ImageKind::kRGBA8, destination, source, sourceSize, width, height, destinationWidth,
                       destinationHeight);
}
