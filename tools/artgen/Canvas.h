#pragma once
// Indexed pictures and the painter that draws them in the house style.
// A picture holds palette indices (kClear for nothing), rows from the top.
// The painter fills shapes as parts, each with a ramp; when it renders, a
// part's pixels facing the light (up and left) take the ramp's light tone,
// those facing away its shadow, the rest its base, and every empty pixel next
// to a drawn one becomes the ink outline.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "tools/artgen/ArtGenerator.h"
#include "tools/artgen/Palette.h"

namespace artgen
{
struct Sprite8
{
    int32_t w = 0, h = 0;
    std::vector<uint8_t> px;

    Sprite8() = default;
    Sprite8(int32_t width, int32_t height, uint8_t fill = kClear)
        : w(width), h(height), px(size_t(width) * size_t(height), fill)
    {
    }
    bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    uint8_t Get(int32_t x, int32_t y) const { return Inside(x, y) ? px[size_t(y) * size_t(w) + size_t(x)] : kClear; }
    void Set(int32_t x, int32_t y, uint8_t c)
    {
        if (Inside(x, y))
            px[size_t(y) * size_t(w) + size_t(x)] = c;
    }
    void Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t c); // inclusive corners
    // Copies the drawn cells of `s` with its top-left corner at (x, y).
    void Stamp(const Sprite8& s, int32_t x, int32_t y);
    Sprite8 Mirrored() const;
    // Each cell becomes a k x k block.
    Sprite8 Scaled(int32_t k) const;
    // Every empty cell beside a drawn one (four neighbours) becomes `colour`.
    void Outline(uint8_t colour = kInk);
    int32_t CountDrawn() const;
};

// The picture in RGBA (rows bottom-up, as the encoder and the textures take them).
Picture ToPicture(const Sprite8& s);

class Painter
{
public:
    Painter(int32_t w, int32_t h);
    // A new part shaded with `ramp`; parts drawn later cover earlier ones.
    int NewPart(Ramp ramp);
    void Ellipse(float cx, float cy, float rx, float ry, int part);
    void Rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int part); // inclusive corners
    void Line(float x0, float y0, float x1, float y1, float thickness, int part);
    void Polygon(std::initializer_list<float> xy, int part);
    void Polygon(const std::vector<float>& xy, int part);
    void Erase(int32_t x, int32_t y) { SetPart(x, y, 0); }
    void EraseEllipse(float cx, float cy, float rx, float ry);
    void SetPart(int32_t x, int32_t y, int part);
    int PartAt(int32_t x, int32_t y) const;
    // A detail pixel of a fixed colour, drawn over the shaded parts.
    void Dot(int32_t x, int32_t y, uint8_t colour);
    void DotLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t colour);
    Sprite8 Render(bool outline = true) const;
    int32_t Width() const { return w_; }
    int32_t Height() const { return h_; }

private:
    int32_t w_, h_;
    std::vector<uint8_t> part_;
    std::vector<uint8_t> detail_;
    std::vector<Ramp> ramps_;
};

// Our own 3 x 5 numerals and a few marks, for badges, icons and labels.
void DrawDigits(Sprite8& s, int32_t x, int32_t y, int value, uint8_t colour, bool outline = true);
int32_t DigitsWidth(int value);
// Our own 5 x 7 capitals for the wordmark and labels (A-Z and space).
void DrawLetters(Sprite8& s, int32_t x, int32_t y, const char* text, uint8_t colour, int32_t scale = 1);
int32_t LettersWidth(const char* text, int32_t scale = 1);
} // namespace artgen
