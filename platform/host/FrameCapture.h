#pragma once
// Frame captures as PNG files.
#include <cstdint>
#include <string>
#include <vector>

namespace plat::mtl
{
class Drawable;
}

namespace plat::host
{
// A presented Metal drawable's pixels as 8-bit RGBA, top row first.
bool ReadDrawablePixels(const mtl::Drawable& drawable, std::vector<uint8_t>* rgba);
// Writes RGBA8 pixels as a PNG. `bottomUp` rows (as GL reads them) are
// flipped so the file shows the frame upright. False on any failure.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, bool bottomUp);
// Reads an 8-bit RGBA PNG back (tests); false when it is not one.
bool ReadPng(const std::string& path, int* width, int* height, std::vector<uint8_t>* rgba);
} // namespace plat::host
