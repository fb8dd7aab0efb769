// Feeds arbitrary UTF-16 text to the rich-text parser and through layout with
// markup on, against a font with a small fixed character table.
// fuzz-libs: textcanvas
// fuzz-covers: engine/text-and-canvas/RichText.cpp engine/text-and-canvas/TextGenerator.cpp
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/text-and-canvas/RichText.h"
#include "engine/text-and-canvas/TextGenerator.h"

// Sends the same text down two paths: a direct parse whose format changes are replayed on a stack,
// then a full layout. Byte 0 picks the layout settings and the bytes after it are the UTF-16
// units. No result is compared, so a fault shows only as a crash or a sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    dynamic_array<char16_t> text(kMemFont);
    // Rounds down to whole units: size 2 gives an empty text, and size 4 gives one unit with the
    // last byte dropped.
    text.resize_uninitialized((size - 1) / 2);
    if (!text.empty())
        std::memcpy(text.data(), data + 1, text.size() * 2);

    dynamic_array<TextRendering::RichTextFormatChange> changes(kMemFont);
    TextRendering::ParseRichText(text.data(), text.size(), changes);
    dynamic_array<TextRendering::TextFormatState> stack(kMemFont);
    stack.push_back(TextRendering::TextFormatState());
    for (const TextRendering::RichTextFormatChange& change : changes)
        TextRendering::ApplyFormatChange(change, stack);

    // Built on the first input that gets here and shared by later ones, so layout must leave it
    // unchanged for runs to be repeatable.
    static TextRendering::FontImpl* font = []
    {
        auto* f = new TextRendering::FontImpl();
        f->m_FontSize = 10;
        f->m_Ascent = 8.f;
        f->m_Descent = -2.f;
        f->m_LineSpacing = 12.f;
        for (int32_t c = 32; c < 127; ++c)
        {
            TextRendering::CharacterInfo info;
            info.index = c;
            info.uv = Rectf(0.f, 0.f, 0.1f, 0.1f);
            info.vert = Rectf(0.f, 8.f, 6.f, -10.f);
            info.advance = 7.f;
            f->m_CharacterRects.push_back(info);
        }
        f->RebuildCharacterCache();
        return f;
    }();
    dynamic_array<TextRendering::UIVertex> vertices(kMemFont);
    TextRendering::TextLayoutSettings settings;
    settings.text = text.data();
    settings.length = text.size();
    settings.font = font;
    settings.richText = true;
    // One byte drives every choice: 7 gives width 7, height 30, alignment 1 and both flags on.
    settings.extentsWidth = float(data[0]);
    settings.extentsHeight = data[0] & 1 ? 30.f : 3.402823466e+38f;
    settings.alignment = data[0] % 3;
    settings.generateOutOfBounds = (data[0] & 2) != 0;
    settings.alignByGeometry = (data[0] & 4) != 0;
    TextRendering::TextLayout layout(settings, vertices);
    layout.Prepare();
    layout.Layout();
    layout.Bounds();
    return 0;
}
