// Hands arbitrary bytes to FreeType as a dynamic font's embedded file through
// the font's own paths: loading the data, metrics, rendering and packing a few
// characters into its texture, and laying them out.
// fuzz-libs: textcanvas
// fuzz-covers: engine/text-and-canvas/Font.cpp engine/text-and-canvas/FontImpl.cpp
// fuzz-covers: engine/text-and-canvas/FontTexture.cpp engine/text-and-canvas/TextGenerator.cpp
#include <cstddef>
#include <cstdint>

#include "engine/text-and-canvas/FontImpl.h"
#include "engine/text-and-canvas/TextGenerator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = TextRendering::InitializeFontEngine();
    if (!started || size < 4)
        return 0;
    // The first byte picks the rendering mode and style, the rest is the file.
    const int32_t mode = data[0] & 3;
    const int32_t style = (data[0] >> 2) & 3;
    TextRendering::FontTextureImage texture;
    TextRendering::FontImpl font;
    font.m_ConvertCase = TextRendering::kConvertCaseDynamic;
    font.m_FontSize = 8 + (data[1] & 15);
    font.m_FontRenderingMode = mode;
    // Only the embedded face: no installed families are searched.
    font.m_FontNames.push_back(CoreString("Fuzzed Face Only", kMemFont));
    font.m_FontData.assign(data + 2, data + size);
    font.m_Texture = &texture;
    font.LoadFontData();
    font.ResetDynamicTexture();
    const char16_t text[] = u"Ag\u00e9\u0416 _-\t\n";
    const size_t length = sizeof(text) / sizeof(text[0]) - 1;
    font.CacheCharacters(text, length, font.m_FontSize, style, nullptr, 1.f);
    dynamic_array<TextRendering::UIVertex> vertices(kMemFont);
    TextRendering::TextLayoutSettings settings;
    settings.text = text;
    settings.length = length;
    settings.font = &font;
    settings.extentsWidth = 40.f;
    settings.style = style;
    TextRendering::TextLayout layout(settings, vertices);
    layout.Prepare();
    layout.Layout();
    return 0;
}
