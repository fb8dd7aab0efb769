#pragma once
// Markup inside laid-out texts: tags in angle brackets switch bold and italic,
// set colour, size and material, and place inline images (quads). The tag
// characters stay in the text so that character indices, vertices and cursor
// positions keep a one-to-one relation with the source.
#include <cstddef>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/text/HtmlColor.h"

namespace TextRendering
{
// Kinds in matching order; 0..5 are tags, 6..9 attributes of a quad.
enum RichTextKind : int32_t
{
    kRichBold = 0,
    kRichItalic,
    kRichColor,
    kRichSize,
    kRichMaterial,
    kRichQuad,
    kRichX,
    kRichY,
    kRichWidth,
    kRichHeight,
    kRichKindCount
};

enum RichTextFlags : int32_t
{
    kFormatBold = 1 << 0,
    kFormatItalic = 1 << 1,
    kFormatColor = 1 << 2,
    kFormatSize = 1 << 3,
    kFormatMaterial = 1 << 4,
    kFormatQuad = 1 << 5,
    kFormatClosing = 0x8000,
};

struct RichTextFormatChange
{
    int32_t start = 0;
    int32_t length = 0; // '<' through the character that ended the tag; 0 for a quad's closing record
    ColorRGBA32 colour{255, 255, 255, 255};
    int32_t size = 0;
    int32_t material = 0;
    float quadX = 0.f, quadY = 0.f, quadWidth = 1.f, quadHeight = 1.f;
    int32_t flags = 0;
};

struct TextFormatState
{
    int32_t style = 0;
    ColorRGBA32 colour{255, 255, 255, 255};
    int32_t size = 0;
    int32_t material = 0;
};

// Recognises a tag at pos; on success pos moves past the name.
int32_t ParseRichTextTag(const char16_t* text, size_t length, size_t& pos, bool& closing);
// An attribute name followed by '='; on success pos lands on the '='.
int32_t ParseRichTextAttribute(const char16_t* text, size_t length, size_t& pos);
// The value after '=' (low byte of each character); pos ends on the stopping character.
void ParseRichTextValue(const char16_t* text, size_t length, size_t& pos, bool stopAtSpace, dynamic_array<char>& value);
// The records of a text; empty when the markup is unbalanced.
void ParseRichText(const char16_t* text, size_t length, dynamic_array<RichTextFormatChange>& changes);

// Applies one record to a format stack whose first entry is the base state.
void ApplyFormatChange(const RichTextFormatChange& change, dynamic_array<TextFormatState>& stack);
} // namespace TextRendering
