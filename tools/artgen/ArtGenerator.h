#pragma once
// The placeholder-art generator: the sample game's pictures drawn in code
// (shapes, gradients, outlines, an icon atlas, a nine-slice panel), the same
// bytes on every run. Pictures are RGBA, rows from the bottom up, and are
// written as PNG through the engine's own encoder.
#include <cstdint>
#include <string>
#include <vector>

namespace artgen
{
struct Picture
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba; // rows bottom-up

    Picture() = default;
    Picture(int32_t w, int32_t h) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 0) {}
    uint8_t* At(int32_t x, int32_t y) { return rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4; }
};

// Names of every picture the generator draws, in a fixed order.
const std::vector<std::string>& PictureNames();
// Draws the named picture; false for an unknown name. "sheet:PATH" reads a
// sheet that artgen --sheets wrote (a PNG file) instead, and
// "sheet:PATH#x,y,w,h;..." only those frames of it (rectangles with y from the
// bottom), packed anew as artgen::LayoutFrames lays them out.
bool DrawPicture(const std::string& name, Picture& out);
// The picture as PNG bytes.
bool EncodePicturePNG(const Picture& picture, std::vector<uint8_t>& png);
// Nine-slice borders (left, bottom, right, top) of the pictures that have them.
bool PictureBorder(const std::string& name, int32_t border[4]);
} // namespace artgen
