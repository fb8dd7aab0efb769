#pragma once
// Text layout: a UTF-16 text, a font and settings become four vertices per
// character (markup and white space included), one index list per material,
// per-character pen positions and advances, line records and bounds. The
// generator adds best-fit sizing and anchoring in a rectangle.
#include <cstddef>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Rectf.h"
#include "engine/core/math/Vector2f.h"
#include "engine/core/math/Vector3f.h"
#include "engine/core/math/Vector4f.h"
#include "engine/text-and-canvas/FontImpl.h"
#include "engine/text-and-canvas/RichText.h"

namespace TextRendering
{
// The vertex record shared with managed code (76 bytes).
struct UIVertex
{
    Vector3f position{0.f, 0.f, 0.f};
    Vector3f normal{0.f, 0.f, -1.f};
    ColorRGBA32 color{255, 255, 255, 255};
    Vector2f uv0{0.f, 0.f};
    Vector2f uv1{0.f, 0.f};
    Vector2f uv2{0.f, 0.f};
    Vector2f uv3{0.f, 0.f};
    Vector4f tangent{1.f, 0.f, 0.f, -1.f};
};
static_assert(sizeof(UIVertex) == 76, "UIVertex crosses to managed code by layout");

struct UICharInfo
{
    Vector2f cursorPos;
    float charWidth = 0.f;
};
static_assert(sizeof(UICharInfo) == 12, "UICharInfo crosses to managed code by layout");

struct UILineInfo
{
    int32_t startCharIdx = 0;
    int32_t height = 0;
    float topY = 0.f;
    float leading = 0.f;
};
static_assert(sizeof(UILineInfo) == 16, "UILineInfo crosses to managed code by layout");

constexpr int32_t kMaxTextMaterials = 8;

enum TextAlignment : int32_t
{
    kAlignLeft = 0,
    kAlignCenter = 1,
    kAlignRight = 2,
};

struct TextLayoutSettings
{
    const char16_t* text = nullptr;
    size_t length = 0;
    FontImpl* font = nullptr;
    ColorRGBA32 color{255, 255, 255, 255};
    int32_t pixelSize = 0;
    float extentsWidth = 0.f; // 0 or less: no wrapping
    float extentsHeight = 3.402823466e+38f;
    bool richText = false;
    int32_t style = 0;
    float scaleFactor = 1.f;
    float lineSpacing = 1.f;
    float bestFitRatio = 1.f;
    int32_t alignment = kAlignLeft;
    int32_t tabSize = 4;
    bool pixelSnapping = true;
    bool generateOutOfBounds = false;
    bool alignByGeometry = false;
    float unitScale = 1.f;
};

// One pass of layout over a text into a caller's vertex array (sized by the
// caller to at least 4 x (length + 1)).
class TextLayout
{
public:
    TextLayout(const TextLayoutSettings& settings, dynamic_array<UIVertex>& vertices);

    void Prepare();
    bool Layout(); // the fits flag
    Rectf Bounds() const;

    size_t GetVertexCount() const { return m_VertexCount; }
    size_t GetCharacterCount() const { return m_Limit + 1; }
    const dynamic_array<uint16_t>& GetIndices(int32_t material) const { return m_Indices[material]; }
    int32_t GetMaterialCount() const { return m_MaterialCount; }
    const dynamic_array<Vector2f>& GetPositions() const { return m_Positions; }
    const dynamic_array<float>& GetAdvances() const { return m_Advances; }
    const dynamic_array<UILineInfo>& GetLines() const { return m_Lines; }
    bool Fits() const { return m_Fits; }
    int32_t GetErrors() const { return m_Errors; }

private:
    float Snap(float v) const;
    float ScaledMetric(float value, int32_t size) const;
    void MetricsAt(int32_t size, float& ascent, float& descent, float& lineHeight) const;
    void WriteQuad(size_t n, float left, float top, float right, float bottom, const Rectf& uv, bool flipped,
                   const TextFormatState& state, bool visible);
    void WriteFlat(size_t n, float x, float y);
    void MoveCharacters(size_t first, size_t last, float dx, float dy); // inclusive, clipped
    void AlignLine(size_t first, size_t measuredLast, size_t movedLast, bool hasMeasured, bool hasMoved);
    bool StartNewLine(size_t first, size_t end); // [first, end)
    bool BreakLine(size_t n);
    bool Glyph(size_t n, int32_t code);
    // The font's glyph for a code at the format's size and style; ASCII codes
    // are remembered for the pass, since the font's cache does not change
    // while a pass runs (every glyph was made present before it).
    const CharacterInfo* LookupGlyph(int32_t code, const TextFormatState& state);
    void StartWordIfAfterSpaces(size_t n);

    TextLayoutSettings m_Settings;
    dynamic_array<UIVertex>& m_Vertices;
    dynamic_array<char16_t> m_Text = dynamic_array<char16_t>(kMemUTF16String);
    dynamic_array<RichTextFormatChange> m_Changes{kMemFont};
    dynamic_array<uint16_t> m_Indices[kMaxTextMaterials];
    dynamic_array<Vector2f> m_Positions{kMemFont};
    dynamic_array<float> m_Advances = dynamic_array<float>(kMemFont);
    dynamic_array<int32_t> m_Sizes = dynamic_array<int32_t>(kMemFont);
    dynamic_array<UILineInfo> m_Lines{kMemFont};
    dynamic_array<TextFormatState> m_Stack{kMemFont};
    int32_t m_MaterialCount = 1;
    int32_t m_TabWidth = 0;
    size_t m_Limit = 0;
    size_t m_VertexCount = 0;
    int32_t m_Errors = 0;

    float m_PenX = 0.f, m_Baseline = 0.f;
    size_t m_LineStart = 0, m_WordStart = 0;
    int64_t m_LastWordEnd = -1;
    float m_PenXAtWordStart = 0.f, m_LineWidth = 0.f, m_WordWidth = 0.f;
    int32_t m_SpaceRun = 0;
    float m_LargestLineWidth = 0.f;
    float m_MinY = 3.402823466e+38f, m_MaxY = 0.f;
    float m_PreviousDescent = 0.f;
    int32_t m_PreviousGlyph = -1;
    bool m_Fits = true;
    static constexpr int32_t kGlyphTableSize = 128;
    const CharacterInfo* m_GlyphTable[kGlyphTableSize] = {};
    bool m_GlyphKnown[kGlyphTableSize] = {};
    int32_t m_GlyphTableFontSize = -0x7FFFFFFF;
    int32_t m_GlyphTableStyle = -0x7FFFFFFF;
    mutable int32_t m_MetricsSize = -0x7FFFFFFF;
    mutable float m_Metrics[3] = {0.f, 0.f, 0.f};
};

// The generator's last result.
struct NativeTextGenerator
{
    dynamic_array<UIVertex> vertices{kMemFont};
    dynamic_array<UICharInfo> characters{kMemFont};
    dynamic_array<UILineInfo> lines{kMemFont};
    Vector2f rectSize;
    size_t vertexCount = 0;
    int32_t fontSizeUsed = 0;
    bool success = false;
};

struct TextGenerationSettings
{
    FontImpl* font = nullptr;
    ColorRGBA32 color{255, 255, 255, 255};
    int32_t fontSize = 0;
    int32_t style = 0;
    bool richText = false;
    bool bestFit = false;
    int32_t minSize = 10;
    int32_t maxSize = 40;
    int32_t verticalOverflow = 0;   // 1 overflow, 0 truncate
    int32_t horizontalOverflow = 0; // 1 overflow, 0 wrap
    bool updateBounds = false;
    int32_t anchor = 0; // 0..8, rows top/middle/bottom, columns left/centre/right
    Vector2f extents;
    Vector2f pivot{0.5f, 0.5f};
    bool generateOutOfBounds = false;
    bool alignByGeometry = false;
    float scaleFactor = 1.f;
    float lineSpacing = 1.f;
};

// Lays out UTF-8 text; error bits: 1 size and 2 style asked of a static font, 4 no font.
void Populate(NativeTextGenerator& generator, const char* utf8, size_t length, const TextGenerationSettings& settings,
              int32_t& errors);
} // namespace TextRendering
