/*
 * Converts rows of pixels between the integer, float and half formats, one pixel at a time,
 * through a common form. ConvertPixelRow first asks CanConvertPixelFormats, then picks one of four
 * routes by whether each end is float. Integer pixels pass through Argb8 and float pixels through
 * FloatPixel, each read and written by the format's channel layout. Luminance8 takes its own
 * branch and relies on a static weight table that is built on first use.
 */
#include "engine/textures/images/PixelConversion.h"

#include <cmath>
#include <cstring>

#include "engine/core/math/Half.h"
#include "engine/textures/images/ImageRecords.h"

namespace
{
// Row is the 8-bit channel value; columns 0 to 2 hold its red, green and blue share of the
// luminance.
uint8_t s_Luminance[256][4];
bool s_LuminanceBuilt = false;

bool IsIntegerListFormat(int32_t f)
{
    switch (f)
    {
    case kTexFormatLuminance8:
    case kTexFormatAlpha8:
    case kTexFormatRGB565:
    case kTexFormatRGB24:
    case kTexFormatARGB1555:
    case kTexFormatARGB4444:
    case kTexFormatARGB32:
    case kTexFormatBGR24:
    case kTexFormatABGR32:
    case kTexFormatRGBA4444:
    case kTexFormatBGRA32:
    case kTexFormatRGBA32:
        return true;
    default:
        return false;
    }
}

bool IsFloatListFormat(int32_t f)
{
    return IsFloatTextureFormat(f) || IsHalfTextureFormat(f);
}

int32_t BytesOf(int32_t f)
{
    // Luminance8 is answered here because the general layouts do not cover it.
    return f == kTexFormatLuminance8 ? 1 : GetImageBytesPerPixel(f);
}

// Widens an s-bit value to d bits by repeating it from the top, or narrows
// it to its top d bits.
uint32_t Rescale(uint32_t v, int s, int d)
{
    // Narrowing keeps the top bits, so it undoes a widening: 181 from 8 to 5 bits is 181 >> 3 =
    // 22.
    if (d <= s)
        return v >> (s - d);
    uint32_t r = 0;
    // `s` must not be 0 or the loop never advances; Channel8 rules out empty channels before
    // calling.
    for (int filled = 0; filled < d; filled += s)
    {
        // A negative shift means only the top of the last copy still fits. Widening 22 (10110)
        // from 5 to 8 bits gives 10110000, then 22 >> 2 adds 101, making 181.
        const int shift = d - filled - s;
        r |= shift >= 0 ? v << shift : v >> -shift;
    }
    return r;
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

struct Argb8
{
    uint8_t a, r, g, b;
};

uint8_t Channel8(uint32_t pixel, const FormatChannel& c, uint8_t missing)
{
    if (c.bits == 0)
        return missing;
    return uint8_t(Rescale((pixel & c.mask) >> c.shift, c.bits, 8));
}

Argb8 ReadInteger(int32_t format, const uint8_t* p)
{
    if (format == kTexFormatLuminance8)
        return Argb8{255, p[0], p[0], p[0]};
    const FormatPixelLayout& l = GetFormatPixelLayout(format);
    const uint32_t v = ReadLE(p, l.bytesPerPixel);
    return Argb8{Channel8(v, l.alpha, 255), Channel8(v, l.red, 0), Channel8(v, l.green, 0), Channel8(v, l.blue, 0)};
}

uint32_t Place(uint8_t v8, const FormatChannel& c)
{
    // A channel the destination lacks adds no bits, so its value is dropped.
    return c.bits == 0 ? 0 : (Rescale(v8, 8, c.bits) << c.shift) & c.mask;
}

void WriteInteger(int32_t format, uint8_t* p, const Argb8& c)
{
    if (format == kTexFormatLuminance8)
    {
        p[0] = LuminanceOf(c.r, c.g, c.b);
        return;
    }
    const FormatPixelLayout& l = GetFormatPixelLayout(format);
    WriteLE(p, l.bytesPerPixel, Place(c.a, l.alpha) | Place(c.r, l.red) | Place(c.g, l.green) | Place(c.b, l.blue));
}

// Channels by name: a, r, g, b; `present` says which the format has.
struct FloatPixel
{
    float v[4]; // a, r, g, b
    bool present[4];
};

// Absent channels are left at 0, so callers must look at `present` before using a value.
void ReadFloat(int32_t format, const uint8_t* p, FloatPixel& out)
{
    const FormatPixelLayout& l = GetFormatPixelLayout(format);
    const FormatChannel* channels[4] = {&l.alpha, &l.red, &l.green, &l.blue};
    for (int i = 0; i < 4; ++i)
    {
        out.present[i] = channels[i]->bits != 0;
        out.v[i] = 0.0f;
        if (!out.present[i])
            continue;
        // For float formats the layout's shift is an element index, not a bit position: element 3
        // starts at byte 6 in a half format and at byte 12 in a float one.
        const int element = channels[i]->shift;
        if (l.isHalf)
        {
            uint16_t h;
            std::memcpy(&h, p + 2 * element, 2);
            out.v[i] = HalfToFloat(h);
        }
        else
            std::memcpy(&out.v[i], p + 4 * element, 4);
    }
}

void WriteFloat(int32_t format, uint8_t* p, const float v[4])
{
    const FormatPixelLayout& l = GetFormatPixelLayout(format);
    const FormatChannel* channels[4] = {&l.alpha, &l.red, &l.green, &l.blue};
    for (int i = 0; i < 4; ++i)
    {
        if (channels[i]->bits == 0)
            continue;
        const int element = channels[i]->shift;
        if (l.isHalf)
        {
            const uint16_t h = FloatToHalf(v[i]);
            std::memcpy(p + 2 * element, &h, 2);
        }
        else
            std::memcpy(p + 4 * element, &v[i], 4);
    }
}

uint8_t FloatToByte(float c)
{
    // Written as a negated test because every comparison with NaN is false, which sends NaN here
    // too.
    if (!(c >= 0.0f))
        return 0; // negative or NaN
    const float clamped = c < 1.0f ? c : 1.0f;
    const float scaled = clamped * 255.0f;
    const float rounded = scaled + 0.5f;
    // The cast truncates, so the added 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0
    // gives 255.5, stored as 255.
    return uint8_t(rounded);
}
} // namespace

void BuildLuminanceTable()
{
    if (s_LuminanceBuilt)
        return;
    for (int i = 0; i < 256; ++i)
    {
        // Each share is truncated on its own, before the sum. White gives 76 + 149 + 29 = 254, so
        // the sum of three shares cannot overflow a byte.
        s_Luminance[i][0] = uint8_t(float(i) * 0.299f);
        s_Luminance[i][1] = uint8_t(float(i) * 0.587f);
        s_Luminance[i][2] = uint8_t(float(i) * 0.114f);
        s_Luminance[i][3] = 0;
    }
    s_LuminanceBuilt = true;
}

uint8_t LuminanceOf(uint8_t r, uint8_t g, uint8_t b)
{
    BuildLuminanceTable();
    return uint8_t(s_Luminance[r][0] + s_Luminance[g][1] + s_Luminance[b][2]);
}

bool CanConvertPixelFormats(int32_t source, int32_t destination)
{
    const bool s = IsIntegerListFormat(source) || IsFloatListFormat(source);
    const bool d = IsIntegerListFormat(destination) || IsFloatListFormat(destination);
    // Equal formats are refused, so a plain copy has to be made by the caller.
    return s && d && source != destination;
}

bool ConvertPixelRow(int32_t source, int32_t destination, const PixelRowJob& job)
{
    if (!CanConvertPixelFormats(source, destination))
        return false;
    const int32_t sb = BytesOf(source), db = BytesOf(destination);
    const bool sourceFloat = IsFloatListFormat(source), destinationFloat = IsFloatListFormat(destination);
    const float k = 1.0f / 255.0f;
    for (uint64_t i = 0; i < job.pixelCount; ++i)
    {
        const uint8_t* in = job.sourceRow0 + i * uint64_t(sb);
        uint8_t* out = job.destination + i * uint64_t(db);
        if (!sourceFloat && !destinationFloat)
            WriteInteger(destination, out, ReadInteger(source, in));
        else if (!sourceFloat)
        {
            const Argb8 c = ReadInteger(source, in);
            // ReadInteger has already filled missing channels, so a missing alpha arrives as 1.0
            // and a missing colour as 0.
            const float v[4] = {float(c.a) * k, float(c.r) * k, float(c.g) * k, float(c.b) * k};
            WriteFloat(destination, out, v);
        }
        else
        {
            FloatPixel p;
            ReadFloat(source, in, p);
            if (destinationFloat)
            {
                float v[4];
                for (int c = 0; c < 4; ++c)
                    v[c] = p.present[c] ? p.v[c] : 1.0f;
                WriteFloat(destination, out, v);
            }
            else
            {
                Argb8 c;
                // A channel missing from a float source becomes full, colours included: a source
                // with only red gives green, blue and alpha 255. Integer sources differ, since
                // their missing colours become 0.
                c.a = p.present[0] ? FloatToByte(p.v[0]) : 255;
                c.r = p.present[1] ? FloatToByte(p.v[1]) : 255;
                c.g = p.present[2] ? FloatToByte(p.v[2]) : 255;
                c.b = p.present[3] ? FloatToByte(p.v[3]) : 255;
                WriteInteger(destination, out, c);
            }
        }
    }
    return true;
}
