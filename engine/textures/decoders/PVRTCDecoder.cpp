/*
 * Rebuilds each pixel from its own block's modulation bits and from the colours of the four blocks
 * around it. DecodePVRTCImage checks the input and fills a Decoder, then calls Pixel for each
 * output position; Pixel asks Interpolate for two colours and blends them by a weight of 0 to 8.
 * Block fetches wrap at the image edges, so opposite edges influence each other. Because
 * neighbours are needed, the whole source must be present even when the output is cropped.
 */
#include "engine/textures/decoders/PVRTCDecoder.h"

#include <algorithm>
#include <vector>

namespace
{
// Interpolate walks the fields through a pointer to r, so they must stay four adjacent int32_t in
// output channel order.
struct Colour
{
    int32_t r, g, b, a; // 5-bit colour, 4-bit alpha
};

bool IsPow2(int32_t v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

// Interleaves the block coordinates, y in the even bits and x in the odd ones, then puts the
// longer side's remaining bits on top. Both counts must be powers of two. In an 8x2 grid, block
// (5, 1) gives 3 from the interleaved bits and 2 << 2 = 8 from the rest, so index 11.
uint32_t Twiddle(uint32_t bx, uint32_t by, uint32_t nx, uint32_t ny)
{
    const uint32_t smaller = std::min(nx, ny);
    uint32_t bits = 0;
    while ((1u << bits) < smaller)
        ++bits;
    uint32_t index = 0;
    for (uint32_t i = 0; i < bits; ++i)
    {
        index |= ((by >> i) & 1u) << (2 * i);
        index |= ((bx >> i) & 1u) << (2 * i + 1);
    }
    const uint32_t rest = (nx > ny ? bx : by) >> bits;
    return index | (rest << (2 * bits));
}

Colour UnpackColour(uint32_t c, bool isB)
{
    // The top bit marks an opaque colour with 5-bit channels; otherwise three alpha bits are
    // followed by 4-bit channels.
    if (c & 0x8000)
    {
        Colour out{int32_t((c >> 10) & 31), int32_t((c >> 5) & 31), int32_t(c & 31), 15};
        if (isB)
        {
            // The lowest bit of the second colour is the block's mode flag, so blue has one bit
            // less and its top bit is repeated in the gap: 16 becomes 17 and 30 becomes 31.
            const int32_t v = int32_t(c & 0x1E);
            out.b = v | (v >> 4);
        }
        return out;
    }
    auto widen4 = [](int32_t v) { return (v << 1) | (v >> 3); };
    Colour out{widen4(int32_t((c >> 8) & 15)), widen4(int32_t((c >> 4) & 15)), widen4(int32_t(c & 15)),
               int32_t(((c >> 12) & 7) << 1)};
    if (isB)
    {
        const int32_t v = int32_t((c >> 1) & 7);
        out.b = (v << 2) | (v >> 1);
    }
    return out;
}

struct Decoder
{
    const uint8_t* data;
    uint32_t nx, ny;    // blocks
    int32_t blockWidth; // 4 or 8
    int32_t width, height;

    // Bytes are read little-endian: the low 32 bits are modulation and the high 32 bits the two
    // colours. The modulo lets callers pass neighbours past the edge.
    uint64_t Block(uint32_t bx, uint32_t by) const
    {
        const uint8_t* p = data + size_t(Twiddle(bx % nx, by % ny, nx, ny)) * 8;
        uint64_t v = 0;
        for (int i = 7; i >= 0; --i)
            v = (v << 8) | p[i];
        return v;
    }

    // The two interpolated colours of pixel (x, y), 8-bit scale.
    void Interpolate(int32_t x, int32_t y, int32_t out[2][4]) const
    {
        const int32_t w = blockWidth;
        // Block colours belong to block centres, hence the shift by half a block. At 4 bits per
        // pixel in a 16 wide image, x = 0 becomes 14, giving blocks 3 and 0 with u = 2, halfway
        // between them.
        const uint32_t bx0 = uint32_t(((x - w / 2) % width + width) % width) / uint32_t(w);
        const uint32_t by0 = uint32_t(((y - 2) % height + height) % height) / 4u;
        const uint32_t bx1 = (bx0 + 1) % nx, by1 = (by0 + 1) % ny;
        const uint64_t blocks[4] = {Block(bx0, by0), Block(bx1, by0), Block(bx0, by1), Block(bx1, by1)};
        const int32_t u = (x + w / 2) % w, v = (y + 2) % 4;
        for (int which = 0; which < 2; ++which)
        {
            Colour c[4];
            for (int k = 0; k < 4; ++k)
            {
                const uint32_t colours = uint32_t(blocks[k] >> 32);
                c[k] = which == 0 ? UnpackColour(colours >> 16, false) : UnpackColour(colours & 0xFFFF, true);
            }
            const int32_t* P = &c[0].r;
            const int32_t* Q = &c[1].r;
            const int32_t* R = &c[2].r;
            const int32_t* S = &c[3].r;
            for (int ch = 0; ch < 4; ++ch)
            {
                const int32_t top = P[ch] * w + u * (Q[ch] - P[ch]);
                const int32_t bottom = R[ch] * w + u * (S[ch] - R[ch]);
                // The sum carries a factor of w * 4, which the divisions reduce so that both block
                // widths share one scale. A 5-bit 31 reaches 248 and then 248 + 7 = 255; a 4-bit
                // alpha of 15 reaches 240 and then 255.
                int32_t value = (bottom - top) * v + top * 4;
                if (w == 4)
                    value = ch < 3 ? value / 2 : value;
                else
                    value = ch < 3 ? value / 4 : value / 2;
                out[which][ch] = ch < 3 ? value + (value >> 5) : value + (value >> 4);
            }
        }
    }

    // Weight (0..8) of a pixel that holds a stored modulation value in 2 bpp
    // punch-through blocks, with the block's bit replacements applied.
    int32_t StoredWeight2bpp(int32_t x, int32_t y) const
    {
        x = (x % width + width) % width;
        y = (y % height + height) % height;
        const uint64_t block = Block(uint32_t(x / 8), uint32_t(y / 4));
        uint32_t mod = uint32_t(block);
        if (mod & 1)
        {
            mod = (mod & ~(1u << 20)) | (((mod >> 21) & 1u) << 20);
            mod = (mod & ~1u) | ((mod >> 1) & 1u);
        }
        const int32_t lx = x % 8, ly = y % 4;
        // Just every second pixel has a stored value, in a checkerboard, so two columns share one
        // slot: pixel (5, 1) uses slot 6, bits 13 and 12.
        const int32_t k = ly * 4 + lx / 2;
        static const int32_t kWeights[4] = {0, 3, 5, 8};
        return kWeights[(mod >> (2 * k)) & 3];
    }

    void Pixel(int32_t x, int32_t y, uint8_t* out) const
    {
        int32_t colours[2][4];
        Interpolate(x, y, colours);
        const uint64_t block = Block(uint32_t(x / blockWidth), uint32_t(y / 4));
        const uint32_t mod = uint32_t(block);
        const bool modeBit = ((block >> 32) & 1) != 0;
        const int32_t lx = x % blockWidth, ly = y % 4;
        int32_t weight = 0;
        bool transparent = false;
        if (blockWidth == 4)
        {
            const uint32_t value = (mod >> ((ly * 4 + lx) * 2)) & 3;
            // In punch-through mode values 1 and 2 are both an even blend; value 2 also clears
            // alpha at the end of the method.
            static const int32_t kNormal[4] = {0, 3, 5, 8}, kPunch[4] = {0, 4, 4, 8};
            weight = modeBit ? kPunch[value] : kNormal[value];
            transparent = modeBit && value == 2;
        }
        else if (!modeBit)
            weight = ((mod >> (ly * 8 + lx)) & 1) ? 8 : 0;
        else if (((x ^ y) & 1) == 0)
            weight = StoredWeight2bpp(x, y);
        else
        {
            // Pixels of odd parity have no value of their own. One step along either axis reaches
            // even parity, the positions StoredWeight2bpp indexes.
            const int32_t left = StoredWeight2bpp(x - 1, y), right = StoredWeight2bpp(x + 1, y);
            const int32_t up = StoredWeight2bpp(x, y - 1), down = StoredWeight2bpp(x, y + 1);
            // Bit 0 selects averaging along one axis and bit 20 says which. Weights round up at
            // half: 3 and 8 give 12 / 2 = 6.
            if (mod & 1)
                weight = (mod & (1u << 20)) ? (up + down + 1) / 2 : (left + right + 1) / 2;
            else
                weight = (left + right + up + down + 2) / 4;
        }
        for (int ch = 0; ch < 4; ++ch)
        {
            const int32_t a = colours[0][ch], b = colours[1][ch];
            // Weight 0 yields the first colour and 8 the second; 100 and 200 at weight 3 give 1100
            // >> 3 = 137.
            const int32_t v = (a * 8 + (b - a) * weight) >> 3;
            out[ch] = uint8_t(std::clamp(v, 0, 255));
        }
        if (transparent)
            out[3] = 0;
    }
};
} // namespace

bool DecodePVRTCImage(uint8_t* destination, const uint8_t* source, size_t sourceSize, int32_t width, int32_t height,
                      int32_t destinationWidth, int32_t destinationHeight, bool twoBitsPerPixel)
{
    if (!destination || !source || !IsPow2(width) || !IsPow2(height) || destinationWidth <= 0 || destinationHeight <= 0)
        return false;
    Decoder d;
    d.data = source;
    d.blockWidth = twoBitsPerPixel ? 8 : 4;
    // Interpolation needs two blocks per axis, so even a 1x1 image at 4 bits per pixel reads four
    // blocks, 32 bytes.
    d.nx = uint32_t(std::max(width / d.blockWidth, 2));
    d.ny = uint32_t(std::max(height / 4, 2));
    if (size_t(d.nx) * size_t(d.ny) > sourceSize / 8)
        return false;
    // Pixels are addressed over the padded block grid, so small images wrap
    // within their two blocks.
    d.width = int32_t(d.nx) * d.blockWidth;
    d.height = int32_t(d.ny) * 4;
    // Destination pixels beyond the image's own size are left untouched.
    const int32_t rows = std::min(height, destinationHeight), columns = std::min(width, destinationWidth);
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < columns; ++x)
            d.Pixel(x, y, destination + (size_t(y) * size_t(destinationWidth) + size_t(x)) * 4);
    return true;
}
