/*
 * Gives tests a ready dynamic font: it reads a DejaVu file, fills in a FontImpl, attaches the
 * caller's texture and runs the load step, with a settable frame counter behind the font code's
 * notion of the current frame. The texture is attached by address, so it has to outlive its use by
 * the font.
 */
#pragma once
// A dynamic font over the packaged DejaVu Sans, drawing into a texture in memory.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/text-and-canvas/FontImpl.h"

namespace fonttest
{
inline std::string FontDir()
{
    const char* dir = std::getenv("ORVEX_FONT_DIR");
    return dir != nullptr ? dir : "/usr/share/fonts/truetype/dejavu";
}

inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb"))
    {
        uint8_t buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return bytes;
}

// Shared by all source files that include this header. A test that changes it puts it back to 1,
// since the frame decides which glyphs count as in use.
inline int32_t g_Frame = 1;
inline int32_t Frame()
{
    return g_Frame;
}

// Makes font a dynamic DejaVu Sans of the given size drawing into texture.
inline bool MakeDynamicFont(TextRendering::FontImpl& font, TextRendering::FontTextureImage& texture, int32_t size,
                            const char* file = "DejaVuSans.ttf")
{
    TextRendering::InitializeFontEngine();
    // Set before the load so that glyphs are stamped with the test's frame from the start.
    TextRendering::FontImpl::SetFrameCountSource(&Frame);
    const std::vector<uint8_t> data = ReadFile(FontDir() + "/" + file);
    if (data.empty())
        return false;
    font.m_Name = "TestFont";
    font.m_ConvertCase = TextRendering::kConvertCaseDynamic;
    font.m_FontSize = size;
    // The family name has to fit the file, because tests look the face up under it; the file name
    // containing "Mono" decides between the two.
    font.m_FontNames.push_back(
        CoreString(std::strstr(file, "Mono") != nullptr ? "DejaVu Sans Mono" : "DejaVu Sans", kMemFont));
    font.m_FontData.assign(data.data(), data.data() + data.size());
    font.m_Texture = &texture;
    font.AwakeFromLoad(false);
    // A texture 256 texels wide is taken as the sign that the load set up the dynamic texture;
    // otherwise the caller gets false.
    return texture.GetWidth() == 256;
}
} // namespace fonttest
