/*
 * Draws small pictures as palette indices, one byte a pixel, and turns them into RGBA. A Painter
 * holds two layers of equal size: shapes write part numbers into one, dots write finished colours
 * into the other, and Render shades both into a Sprite8. That sprite can then be stamped,
 * mirrored, scaled or outlined before ToPicture looks its colours up. Later shapes replace earlier
 * ones, so drawing order matters, and a part number has to come from NewPart because Render uses
 * it to find the ramp. Numerals and capitals skip the Painter and go onto a sprite directly.
 */
#include "tools/artgen/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace artgen
{
// Both corners are inclusive, so (0, 0, 3, 3) covers 16 pixels. The range is clipped to the
// sprite, and reversed corners fill nothing, unlike Painter::Rect.
void Sprite8::Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t c)
{
    for (int32_t y = std::max(0, y0); y <= std::min(h - 1, y1); ++y)
        for (int32_t x = std::max(0, x0); x <= std::min(w - 1, x1); ++x)
            px[size_t(y) * size_t(w) + size_t(x)] = c;
}

void Sprite8::Stamp(const Sprite8& s, int32_t x, int32_t y)
{
    for (int32_t j = 0; j < s.h; ++j)
        for (int32_t i = 0; i < s.w; ++i)
            if (uint8_t c = s.Get(i, j); c != kClear)
                Set(x + i, y + j, c);
}

Sprite8 Sprite8::Mirrored() const
{
    Sprite8 out(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            out.Set(w - 1 - x, y, Get(x, y));
    return out;
}

// Nearest-pixel enlargement: with k = 3, output columns 0 to 2 read source column 0 and columns 3
// to 5 read column 1.
Sprite8 Sprite8::Scaled(int32_t k) const
{
    Sprite8 out(w * k, h * k);
    for (int32_t y = 0; y < out.h; ++y)
        for (int32_t x = 0; x < out.w; ++x)
            out.Set(x, y, Get(x / k, y / k));
    return out;
}

void Sprite8::Outline(uint8_t colour)
{
    // Marks first and paints afterwards: painting during the scan would make each new outline
    // pixel count as drawn, and the line would spread right and down across the clear area.
    std::vector<uint8_t> mark(px.size(), 0);
    // Only the four direct neighbours count, so diagonal corners stay open. The line takes clear
    // pixels inside the sprite, so a shape touching the border gets none on that side.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (Get(x, y) == kClear && (Get(x - 1, y) != kClear || Get(x + 1, y) != kClear || Get(x, y - 1) != kClear ||
                                        Get(x, y + 1) != kClear))
                mark[size_t(y) * size_t(w) + size_t(x)] = 1;
    for (size_t i = 0; i < px.size(); ++i)
        if (mark[i])
            px[i] = colour;
}

int32_t Sprite8::CountDrawn() const
{
    return int32_t(std::count_if(px.begin(), px.end(), [](uint8_t c) { return c != kClear; }));
}

Picture ToPicture(const Sprite8& s)
{
    Picture p(s.w, s.h);
    for (int32_t y = 0; y < s.h; ++y)
        for (int32_t x = 0; x < s.w; ++x)
        {
            const uint8_t c = s.Get(x, y);
            // Sprite rows run from the top down and Picture rows from the bottom up: in a sprite
            // 16 high, row 0 lands in row 15.
            uint8_t* d = p.At(x, s.h - 1 - y);
            // Clear pixels, and indices beyond the palette, keep the transparent zeros the Picture
            // was created with.
            if (c == kClear || c >= kPaletteSize)
                continue;
            d[0] = kPalette[c].r;
            d[1] = kPalette[c].g;
            d[2] = kPalette[c].b;
            d[3] = 255;
        }
    return p;
}

// Part 0 is the background. Its placeholder ramp lets part numbers index ramps_ directly, so the
// first NewPart returns 1.
Painter::Painter(int32_t w, int32_t h)
    : w_(w), h_(h), part_(size_t(w) * size_t(h), 0), detail_(size_t(w) * size_t(h), kClear), ramps_(1)
{
}

int Painter::NewPart(Ramp ramp)
{
    // Part numbers are stored in a byte. Once 254 is handed out, further calls return it again and
    // their ramp is dropped.
    if (ramps_.size() >= 255)
        return int(ramps_.size()) - 1; // a picture never needs so many; the last part is reused
    ramps_.push_back(ramp);
    return int(ramps_.size()) - 1;
}

void Painter::SetPart(int32_t x, int32_t y, int part)
{
    if (x >= 0 && y >= 0 && x < w_ && y < h_)
    {
        // Erasing also removes the details on the pixel, but painting another part keeps them, so
        // an earlier Dot still shows over a later shape.
        part_[size_t(y) * size_t(w_) + size_t(x)] = uint8_t(part);
        if (part == 0)
            detail_[size_t(y) * size_t(w_) + size_t(x)] = kClear;
    }
}

// Outside the canvas counts as background, so Render shades a part at the canvas border as it does
// at any other edge.
int Painter::PartAt(int32_t x, int32_t y) const
{
    return x >= 0 && y >= 0 && x < w_ && y < h_ ? part_[size_t(y) * size_t(w_) + size_t(x)] : 0;
}

void Painter::Ellipse(float cx, float cy, float rx, float ry, int part)
{
    if (rx <= 0 || ry <= 0)
        return;
    for (int32_t y = int32_t(std::floor(cy - ry)); y <= int32_t(std::ceil(cy + ry)); ++y)
        for (int32_t x = int32_t(std::floor(cx - rx)); x <= int32_t(std::ceil(cx + rx)); ++x)
        {
            // A pixel belongs if its centre is inside: cx = 8 and rx = 2 reach columns 6 to 9 at
            // most.
            const float dx = (float(x) + 0.5f - cx) / rx, dy = (float(y) + 0.5f - cy) / ry;
            if (dx * dx + dy * dy <= 1.0f)
                SetPart(x, y, part);
        }
}

void Painter::EraseEllipse(float cx, float cy, float rx, float ry)
{
    Ellipse(cx, cy, rx, ry, 0);
}

void Painter::Rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int part)
{
    for (int32_t y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
        for (int32_t x = std::min(x0, x1); x <= std::max(x0, x1); ++x)
            SetPart(x, y, part);
}

void Painter::Line(float x0, float y0, float x1, float y1, float thickness, int part)
{
    // A radius below half a pixel could pass between pixel centres and leave gaps.
    const float r = std::max(thickness * 0.5f, 0.5f);
    const float minx = std::min(x0, x1) - r, maxx = std::max(x0, x1) + r;
    const float miny = std::min(y0, y1) - r, maxy = std::max(y0, y1) + r;
    const float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    for (int32_t y = int32_t(std::floor(miny)); y <= int32_t(std::ceil(maxy)); ++y)
        for (int32_t x = int32_t(std::floor(minx)); x <= int32_t(std::ceil(maxx)); ++x)
        {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            // t is the nearest point along the segment; clamping it gives round ends. A line of no
            // length keeps t at 0 and becomes a disc.
            float t = len2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / len2 : 0.0f;
            t = std::clamp(t, 0.0f, 1.0f);
            const float ex = px - (x0 + t * dx), ey = py - (y0 + t * dy);
            if (ex * ex + ey * ey <= r * r)
                SetPart(x, y, part);
        }
}

void Painter::Polygon(std::initializer_list<float> xy, int part)
{
    Polygon(std::vector<float>(xy), part);
}

// Takes x, y pairs and closes the outline itself; a leftover single value is ignored.
void Painter::Polygon(const std::vector<float>& xy, int part)
{
    const size_t n = xy.size() / 2;
    if (n < 3)
        return;
    float miny = xy[1], maxy = xy[1], minx = xy[0], maxx = xy[0];
    for (size_t i = 0; i < n; ++i)
    {
        minx = std::min(minx, xy[2 * i]);
        maxx = std::max(maxx, xy[2 * i]);
        miny = std::min(miny, xy[2 * i + 1]);
        maxy = std::max(maxy, xy[2 * i + 1]);
    }
    for (int32_t y = int32_t(std::floor(miny)); y <= int32_t(std::ceil(maxy)); ++y)
        for (int32_t x = int32_t(std::floor(minx)); x <= int32_t(std::ceil(maxx)); ++x)
        {
            // Even-odd rule at the pixel's centre.
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            // Each edge crossed to the right of the centre flips this, so areas the outline covers
            // twice become holes.
            bool in = false;
            for (size_t i = 0, j = n - 1; i < n; j = i++)
            {
                const float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
                // The first test skips horizontal edges, which keeps the division from meeting
                // zero, and counts a corner shared by two edges once.
                if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
                    in = !in;
            }
            if (in)
                SetPart(x, y, part);
        }
}

void Painter::Dot(int32_t x, int32_t y, uint8_t colour)
{
    if (x >= 0 && y >= 0 && x < w_ && y < h_)
        detail_[size_t(y) * size_t(w_) + size_t(x)] = colour;
}

void Painter::DotLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t colour)
{
    // One dot per step of the longer axis leaves no gaps: (0, 0) to (4, 2) gives (0, 0), (1, 1),
    // (2, 1), (3, 2), (4, 2).
    const int32_t steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int32_t i = 0; i <= steps; ++i)
    {
        const float t = steps ? float(i) / float(steps) : 0.0f;
        Dot(int32_t(std::lround(float(x0) + float(x1 - x0) * t)), int32_t(std::lround(float(y0) + float(y1 - y0) * t)),
            colour);
    }
}

Sprite8 Painter::Render(bool outline) const
{
    Sprite8 out(w_, h_);
    for (int32_t y = 0; y < h_; ++y)
        for (int32_t x = 0; x < w_; ++x)
        {
            const size_t i = size_t(y) * size_t(w_) + size_t(x);
            const int k = part_[i];
            // A detail replaces the shading and shows even where there is no part.
            if (detail_[i] != kClear)
            {
                out.px[i] = detail_[i];
                continue;
            }
            if (k == 0)
                continue;
            const Ramp& r = ramps_[size_t(k)];
            // Light from the upper left: the edge a part turns to the light is
            // lit, the edge turned away is in shadow.
            const bool lit = PartAt(x - 1, y) != k || PartAt(x, y - 1) != k;
            const bool dark = PartAt(x + 1, y) != k || PartAt(x, y + 1) != k;
            // A pixel both lit and dark takes the base colour. A lone 3 x 3 block is light at its
            // top-left, top and left, shade at its right, bottom and bottom-right, and base
            // elsewhere.
            out.px[i] = lit && !dark ? r.light : dark && !lit ? r.shade : r.base;
        }
    if (outline)
        out.Outline(kInk);
    return out;
}

namespace
{
// Numerals 0-9, 3 x 5, one row per entry, bit 2 the left column.
const uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 2, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};
// Capitals A-Z, 5 x 7, bit 4 the left column; drawn for this game.
const uint8_t kLetters[26][7] = {
    {14, 17, 17, 31, 17, 17, 17}, {30, 17, 17, 30, 17, 17, 30}, {14, 17, 16, 16, 16, 17, 14},
    {30, 17, 17, 17, 17, 17, 30}, {31, 16, 16, 30, 16, 16, 31}, {31, 16, 16, 30, 16, 16, 16},
    {14, 17, 16, 23, 17, 17, 15}, {17, 17, 17, 31, 17, 17, 17}, {14, 4, 4, 4, 4, 4, 14},
    {7, 2, 2, 2, 2, 18, 12},      {17, 18, 20, 24, 20, 18, 17}, {16, 16, 16, 16, 16, 16, 31},
    {17, 27, 21, 21, 17, 17, 17}, {17, 25, 21, 19, 17, 17, 17}, {14, 17, 17, 17, 17, 17, 14},
    {30, 17, 17, 30, 16, 16, 16}, {14, 17, 17, 17, 21, 18, 13}, {30, 17, 17, 30, 20, 18, 17},
    {15, 16, 16, 14, 1, 1, 30},   {31, 4, 4, 4, 4, 4, 4},       {17, 17, 17, 17, 17, 17, 14},
    {17, 17, 17, 17, 17, 10, 4},  {17, 17, 17, 21, 21, 21, 10}, {17, 17, 10, 4, 10, 17, 17},
    {17, 17, 10, 4, 4, 4, 4},     {31, 1, 2, 4, 8, 16, 31},
};
} // namespace

// Three columns and a gap per numeral, less the last gap: 407 is 11 wide. The sign is neither
// counted nor drawn.
int32_t DigitsWidth(int value)
{
    int n = 1;
    for (int v = std::abs(value); v >= 10; v /= 10)
        ++n;
    return n * 4 - 1;
}

void DrawDigits(Sprite8& s, int32_t x, int32_t y, int value, uint8_t colour, bool outline)
{
    // One spare pixel on every side gives the outline room; stamping at (x - 1, y - 1) puts the
    // numerals themselves at (x, y).
    Sprite8 glyphs(DigitsWidth(value) + 2, 7);
    char text[16];
    int n = 0;
    for (int v = std::abs(value);; v /= 10)
    {
        // Collects the lowest digit first, 407 as 7, 0, 4, so the drawing loop reads backwards.
        // Testing after the store gives 0 its one numeral.
        text[n++] = char('0' + v % 10);
        if (v < 10)
            break;
    }
    for (int i = 0; i < n; ++i)
    {
        const int d = text[n - 1 - i] - '0';
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
                if (kDigits[d][row] & (4 >> col))
                    glyphs.Set(1 + i * 4 + col, 1 + row, colour);
    }
    if (outline)
        glyphs.Outline(kInk);
    s.Stamp(glyphs, x - 1, y - 1);
}

// Each character takes five columns and a gap, less the last gap: three at scale 2 are 34 wide.
int32_t LettersWidth(const char* text, int32_t scale)
{
    return int32_t(std::strlen(text)) * 6 * scale - scale;
}

void DrawLetters(Sprite8& s, int32_t x, int32_t y, const char* text, uint8_t colour, int32_t scale)
{
    for (int32_t i = 0; text[i]; ++i)
    {
        const char c = text[i];
        // Anything but a capital draws nothing yet keeps its cell, so a space works as a gap.
        if (c < 'A' || c > 'Z')
            continue;
        // Each set bit becomes a block of scale x scale pixels; the - 1 is there because Fill
        // includes its far corner.
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (kLetters[c - 'A'][row] & (16 >> col))
                    s.Fill(x + (i * 6 + col) * scale, y + row * scale, x + (i * 6 + col) * scale + scale - 1,
                           y + row * scale + scale - 1, colour);
    }
}
} // namespace artgen
