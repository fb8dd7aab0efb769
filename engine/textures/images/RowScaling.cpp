/*
 * Produces one destination row by stepping a 16.16 position through source columns, its high half
 * naming the column and its low half the fraction. ScaleRowPoint copies the column under the
 * position, while the bilinear kernels blend two neighbouring columns in each of two source rows
 * and then blend the two results. The integer kernel blends packed fields with weights of a few
 * bits taken from WeightBits; the float kernel works in single precision. The caller must choose
 * start, step and count so that the columns read stay inside the rows.
 */
#include "engine/textures/images/RowScaling.h"

#include <cstring>

#include "engine/core/math/Half.h"
#include "engine/textures/images/ImageRecords.h"

namespace
{
// Weight bits per working format; 0: no bilinear kernel.
int WeightBits(int32_t format)
{
    switch (format)
    {
    case kTexFormatLuminance8:
    case kTexFormatAlpha8:
    case kTexFormatRGB24:
    case kTexFormatBGR24:
    case kTexFormatARGB32:
    case kTexFormatABGR32:
    case kTexFormatBGRA32:
    case kTexFormatRGBA32:
        return 8;
    case kTexFormatRGB565:
        // One weight size serves all fields, so the 6-bit green is blended with 5-bit weights too.
        return 5;
    case kTexFormatARGB4444:
    case kTexFormatRGBA4444:
        return 4;
    default:
        return 0;
    }
}

uint32_t ReadLE(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}

void WriteLE(uint8_t* p, int bytes, uint32_t v)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
} // namespace

void ScaleRowPoint(int32_t bytesPerPixel, const PixelRowJob& job)
{
    uint32_t p = job.xPosition;
    // The step is added as unsigned, so a negative one walks backwards by wrapping. From 0 with a
    // step of 0x8000, the columns copied are 0, 0, 1, 1.
    for (uint64_t k = 0; k < job.pixelCount; ++k, p += uint32_t(job.xStep))
        std::memcpy(job.destination + k * uint64_t(bytesPerPixel),
                    job.sourceRow0 + uint64_t(p >> 16) * uint64_t(bytesPerPixel), size_t(bytesPerPixel));
}

bool HasIntegerBilinearKernel(int32_t format)
{
    return WeightBits(format) != 0;
}

bool ScaleRowBilinearInteger(int32_t format, const PixelRowJob& job)
{
    const int w = WeightBits(format);
    if (w == 0)
        return false;
    const uint32_t W = 1u << w;
    // Luminance8 has no layout of its own: one 8-bit field, like Alpha8.
    const FormatPixelLayout& l =
        GetFormatPixelLayout(format == kTexFormatLuminance8 ? int32_t(kTexFormatAlpha8) : format);
    const int bytes = l.bytesPerPixel;
    const FormatChannel* fields[4] = {&l.alpha, &l.red, &l.green, &l.blue};
    // The y fraction must stay below 0x10000, or `b` would reach W and W - b would run out of
    // range. With 8 weight bits, 0x8000 gives 128, an even blend.
    const uint32_t b = job.yFraction >> (16 - w);
    uint32_t p = job.xPosition;
    for (uint64_t k = 0; k < job.pixelCount; ++k, p += uint32_t(job.xStep))
    {
        const uint32_t i = p >> 16;
        const uint32_t a = (p & 0xFFFF) >> (16 - w);
        // Column i + 1 is read only when it weighs something.
        const uint32_t i1 = a ? i + 1 : i;
        const uint32_t p00 = ReadLE(job.sourceRow0 + uint64_t(i) * bytes, bytes);
        const uint32_t p01 = ReadLE(job.sourceRow0 + uint64_t(i1) * bytes, bytes);
        // The second row is read even when `b` is 0, so sourceRow1 must always point to a readable
        // row.
        const uint32_t p10 = ReadLE(job.sourceRow1 + uint64_t(i) * bytes, bytes);
        const uint32_t p11 = ReadLE(job.sourceRow1 + uint64_t(i1) * bytes, bytes);
        uint32_t out = 0;
        for (const FormatChannel* f : fields)
        {
            if (f->bits == 0)
                continue;
            auto field = [f](uint32_t v) { return (v & f->mask) >> f->shift; };
            // Fields are blended one by one so that no carry spills into a neighbour. Each of the
            // three blends truncates: 10 and 20 with a = 64 of 256 give 3200 >> 8 = 12.
            const uint32_t r0 = (field(p00) * (W - a) + field(p01) * a) >> w;
            const uint32_t r1 = (field(p10) * (W - a) + field(p11) * a) >> w;
            const uint32_t r = (r0 * (W - b) + r1 * b) >> w;
            out |= (r << f->shift) & f->mask;
        }
        WriteLE(job.destination + k * uint64_t(bytes), bytes, out);
    }
    return true;
}

// Every element of the pixel, alpha included, is blended the same way.
bool ScaleRowBilinearFloat(int32_t format, const PixelRowJob& job)
{
    const bool half = IsHalfTextureFormat(format);
    if (!half && !IsFloatTextureFormat(format))
        return false;
    const int32_t bytes = GetImageBytesPerPixel(format);
    const int elements = half ? bytes / 2 : bytes / 4;
    float a;
    // Here yFraction carries the bit pattern of a float, not 16.16 as in the integer kernel, so
    // the bits are copied rather than converted.
    std::memcpy(&a, &job.yFraction, sizeof a);
    auto load = [half](const uint8_t* p, int e)
    {
        if (half)
        {
            uint16_t h;
            std::memcpy(&h, p + 2 * e, 2);
            return HalfToFloat(h);
        }
        float f;
        std::memcpy(&f, p + 4 * e, 4);
        return f;
    };
    uint32_t p = job.xPosition;
    for (uint64_t k = 0; k < job.pixelCount; ++k, p += uint32_t(job.xStep))
    {
        const uint32_t i = p >> 16;
        const float d = float(p & 0xFFFF) * (1.0f / 65536.0f);
        // The test uses all 16 fraction bits, the same ones as `d`, so the next column is left
        // unread only when its weight is exactly 0.
        const uint32_t i1 = (p & 0xFFFF) ? i + 1 : i;
        const uint8_t* r00 = job.sourceRow0 + uint64_t(i) * bytes;
        const uint8_t* r01 = job.sourceRow0 + uint64_t(i1) * bytes;
        const uint8_t* r10 = job.sourceRow1 + uint64_t(i) * bytes;
        const uint8_t* r11 = job.sourceRow1 + uint64_t(i1) * bytes;
        uint8_t* out = job.destination + k * uint64_t(bytes);
        for (int e = 0; e < elements; ++e)
        {
            // Plain single-precision steps; the baseline x86-64 target has
            // no fused multiply-add to contract them into.
            const float s0 = (1.0f - d) * load(r00, e) + d * load(r01, e);
            const float s1 = (1.0f - d) * load(r10, e) + d * load(r11, e);
            const float r = (1.0f - a) * s0 + a * s1;
            if (half)
            {
                // Half formats are blended as floats and rounded back once, after both directions.
                const uint16_t h = FloatToHalf(r);
                std::memcpy(out + 2 * e, &h, 2);
            }
            else
                std::memcpy(out + 4 * e, &r, 4);
        }
    }
    return true;
}
