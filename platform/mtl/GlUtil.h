#pragma once
// Helpers of the stand-in's GL thread: half floats and the extended-range
// encoding, attaching texture images to framebuffers, and reading a
// texture region back in the texture's own byte layout.
#include "platform/mtl/Texture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plat::mtl
{
uint16_t FloatToHalf(float f);
float HalfToFloat(uint16_t h);
// Extended-range 10-bit values (BGRA order, each in the top 10 bits of 16)
// to RGBA half floats, and back.
std::vector<uint8_t> XrToHalfRGBA(const std::vector<uint8_t>& xr);
// Red and green as 11-bit, blue as 10-bit unsigned floats in one word.
uint32_t PackRG11B10(const float rgb[3]);
uint16_t FloatToXr(float f);

// GL thread: attaches one image (level, slice) of a texture to the bound
// framebuffer at `attachment`.
void AttachTexture(uint32_t framebufferTarget, uint32_t attachment, Texture& texture, uint32_t level, uint32_t slice);
// GL thread: reads a region of a level and slice as the texture's format stores it.
bool ReadTextureRegion(Texture& texture, const FormatInfo& f, const Region& r, uint32_t level, uint32_t slice,
                       void* out, size_t bytesPerRow, std::string* why);
// GL thread: compiles and links a program of vertex and fragment text; 0 and
// the GL's log on failure.
uint32_t LinkProgram(const std::string& vertex, const std::string& fragment, std::string* log);
} // namespace plat::mtl
