/*
 * Lays out a text as textured quads, four vertices per UTF-16 unit, and hands the result to a
 * NativeTextGenerator. Populate builds a TextLayout for a trial font size, calls Prepare, then
 * Layout, then reads the results, repeating this while best fit narrows the size. Layout works
 * with y growing downwards and x measured from the alignment column; characters are placed on a
 * provisional line and moved once that line is finished. Populate finally shifts everything to the
 * anchor and pivot and turns y upwards. Vertices, cursor positions, advances and sizes share one
 * character index, so every step must keep them aligned.
 */
#include "engine/text-and-canvas/TextGenerator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/core/log/LogReport.h"
#include "engine/core/strings/UnicodeConversion.h"
#include "engine/core/text/FormatString.h"
#include "engine/objects/Object.h"

namespace TextRendering
{
namespace
{
// With the extra entry for the end of the text this gives 4 * 16383 = 65532 vertices, which 16-bit
// indices can still address.
constexpr size_t kMaxCharacters = 16382;
}

// The text is copied, but the vertex array is held by reference: it has to outlive the layout and
// is written in place.
TextLayout::TextLayout(const TextLayoutSettings& settings, dynamic_array<UIVertex>& vertices)
    : m_Settings(settings), m_Vertices(vertices)
{
    for (auto& list : m_Indices)
        list.set_memory_label(kMemFont);
    if (settings.text != nullptr && settings.length > 0)
        m_Text.assign(settings.text, settings.text + settings.length);
}

float TextLayout::Snap(float v) const
{
    if (!m_Settings.pixelSnapping)
        return v;
    const float unit = m_Settings.unitScale;
    // Rounds to the nearest multiple of 1 / unitScale, halves upwards: with a unit of 2, 0.3
    // becomes floor(1.1) / 2 = 0.5.
    return std::floor(v * unit + 0.5f) / unit;
}

float TextLayout::ScaledMetric(float value, int32_t size) const
{
    const int32_t fontSize = m_Settings.font->m_FontSize;
    // A size of 0 on either side means there is no ratio to scale by, so the font's own value is
    // used.
    if (size == 0 || fontSize == 0)
        return Snap(value);
    return Snap(value * float(std::min(size, kMaxFontSize)) / float(fontSize));
}

void TextLayout::MetricsAt(int32_t size, float& ascent, float& descent, float& lineHeight) const
{
    // Every character asks; sizes change only at markup.
    if (size != m_MetricsSize)
    {
        // Holds the metrics of one size only, which relies on the font and settings staying
        // unchanged during a layout. Descent is negative below the baseline.
        const FontImpl& font = *m_Settings.font;
        m_MetricsSize = size;
        m_Metrics[0] = ScaledMetric(font.m_Ascent, size);
        m_Metrics[1] = ScaledMetric(font.m_Descent, size);
        m_Metrics[2] = ScaledMetric(font.m_LineSpacing, size);
    }
    ascent = m_Metrics[0];
    descent = m_Metrics[1];
    lineHeight = m_Metrics[2];
}

// Must run before Layout: it parses the markup, has the font cache the glyphs and sizes the
// per-character arrays.
void TextLayout::Prepare()
{
    FontImpl& font = *m_Settings.font;
    m_Changes.clear();
    if (m_Settings.richText)
    {
        ParseRichText(m_Text.data(), m_Text.size(), m_Changes);
        int32_t highest = 0;
        for (RichTextFormatChange& change : m_Changes)
        {
            if (change.flags & kFormatSize)
            {
                // Sizes given in tags follow the best-fit ratio, so they shrink along with the
                // rest: 40 at scale 1 and ratio 0.75 becomes 30.
                if (change.size != 0)
                    change.size = int32_t(float(change.size) * m_Settings.scaleFactor * m_Settings.bestFitRatio);
                else
                    change.size = int32_t(float(m_Settings.pixelSize) * m_Settings.scaleFactor);
            }
            if (change.flags & (kFormatMaterial | kFormatQuad))
            {
                // The material later indexes m_Indices, so an out-of-range number falls back to 0.
                // The warning is given for the opening record only, not again for its closing
                // partner.
                if (change.material > kMaxTextMaterials - 1 || change.material < 0)
                {
                    if ((change.flags & kFormatClosing) == 0)
                    {
                        const CoreString message =
                            FormatString("Only %d materials are allowed per TextMesh.", kMaxTextMaterials);
                        WarningString(message.c_str());
                    }
                    change.material = 0;
                }
                highest = std::max(highest, change.material);
            }
        }
        m_MaterialCount = highest + 1;
    }

    // Immediate destruction stays forbidden while the font caches characters. A return added
    // between here and the restore would leave the ban in force.
    const uint32_t savedDestroy = SetImmediateDestroyForbidden(kImmediateDestroyForbiddenInCallback);
    // The space is cached on its own because the tab width depends on its advance even when the
    // text contains none.
    const char16_t space = u' ';
    font.CacheCharacters(&space, 1, m_Settings.pixelSize, m_Settings.style, nullptr, m_Settings.unitScale);
    font.CacheCharacters(m_Text.data(), m_Text.size(), m_Settings.pixelSize, m_Settings.style,
                         m_Changes.empty() ? nullptr : &m_Changes, m_Settings.unitScale);
    RestoreImmediateDestroyForbidden(savedDestroy);

    int32_t errors = 0;
    const float spaceAdvance =
        font.GetCharacterAdvance(' ', m_Settings.pixelSize, m_Settings.style, m_Settings.unitScale, errors);
    // Truncated to whole units: four spaces of 5.6 give 22. A space without an advance counts as
    // 4.
    m_TabWidth = int32_t(float(m_Settings.tabSize) * (spaceAdvance != 0.f ? spaceAdvance : 4.f));

    m_Limit = m_Text.size();
    if (4 * m_Limit + 4 > 65535)
    {
        WarningString("String too long for TextMeshGenerator. Cutting off characters.");
        m_Limit = kMaxCharacters;
    }
    // One entry more than the text has, for the line break that Layout adds at index m_Limit.
    m_Positions.resize_initialized(m_Limit + 1, Vector2f());
    m_Advances.resize_initialized(m_Limit + 1, 0.f);
    m_Sizes.resize_initialized(m_Limit + 1, 0);
    // The array is only grown here; m_VertexCount tells how much of it is in use.
    if (m_Vertices.size() < 4 * (m_Limit + 1))
        m_Vertices.resize_initialized(4 * (m_Limit + 1), UIVertex());
}

void TextLayout::WriteQuad(size_t n, float left, float top, float right, float bottom, const Rectf& uv, bool flipped,
                           const TextFormatState& state, bool visible)
{
    UIVertex* v = &m_Vertices[4 * n];
    const float z = 0.f;
    // Corners run top left, top right, bottom right, bottom left. AlignLine relies on this when it
    // reads corner 0 as the left edge and corner 1 as the right.
    v[0].position = Vector3f(m_PenX + left, m_Baseline + top, z);
    v[1].position = Vector3f(m_PenX + right, m_Baseline + top, z);
    v[2].position = Vector3f(m_PenX + right, m_Baseline + bottom, z);
    v[3].position = Vector3f(m_PenX + left, m_Baseline + bottom, z);
    v[0].uv0 = Vector2f(uv.x, uv.y + uv.height);
    v[1].uv0 = Vector2f(uv.x + uv.width, uv.y + uv.height);
    v[2].uv0 = Vector2f(uv.x + uv.width, uv.y);
    v[3].uv0 = Vector2f(uv.x, uv.y);
    // Exchanging the coordinates of two opposite corners swaps the texture's axes, for glyphs
    // stored turned in the texture.
    if (flipped)
        std::swap(v[0].uv0, v[2].uv0);
    for (int i = 0; i < 4; ++i)
        v[i].color = state.colour;
    m_VertexCount = std::max(m_VertexCount, 4 * n + 4);
    if (visible)
    {
        dynamic_array<uint16_t>& list = m_Indices[state.material];
        const uint16_t base = uint16_t(4 * n);
        // StartNewLine trims these lists in steps of six and reads the third index as the quad's
        // base, so neither the count nor that place may change alone.
        const uint16_t tri[6] = {uint16_t(base + 1), uint16_t(base + 2), base,
                                 uint16_t(base + 2), uint16_t(base + 3), base};
        for (uint16_t i : tri)
            list.push_back(i);
    }
}

// Collapses a character's quad to one point and adds no indices. It draws nothing but keeps vertex
// 4 * n belonging to character n.
void TextLayout::WriteFlat(size_t n, float x, float y)
{
    UIVertex* v = &m_Vertices[4 * n];
    for (int i = 0; i < 4; ++i)
    {
        v[i].position = Vector3f(x, y, 0.f);
        v[i].uv0 = Vector2f();
        v[i].color = m_Stack.back().colour;
    }
    m_VertexCount = std::max(m_VertexCount, 4 * n + 4);
}

// Both ends are inclusive. Vertices and cursor positions move together, or the cursor would part
// from its glyph.
void TextLayout::MoveCharacters(size_t first, size_t last, float dx, float dy)
{
    if (last > m_Limit)
        last = m_Limit;
    for (size_t n = first; n <= last && first <= last; ++n)
    {
        for (int i = 0; i < 4; ++i)
        {
            m_Vertices[4 * n + i].position.x += dx;
            m_Vertices[4 * n + i].position.y += dy;
        }
        m_Positions[n].x += dx;
        m_Positions[n].y += dy;
    }
}

// The measured and moved ranges differ because spaces at a wrap are shifted with their line but do
// not count towards its width.
void TextLayout::AlignLine(size_t first, size_t measuredLast, size_t movedLast, bool hasMeasured, bool hasMoved)
{
    if (!hasMoved || (m_Settings.alignment == kAlignLeft && !hasMeasured))
        return;
    float left = 0.f, right = 0.f;
    if (hasMeasured)
    {
        if (m_Settings.alignByGeometry)
        {
            left = m_Vertices[4 * first].position.x;
            right = m_Vertices[4 * measuredLast + 1].position.x;
        }
        else
        {
            left = m_Positions[first].x;
            right = m_Positions[measuredLast].x + m_Advances[measuredLast];
        }
    }
    float shift = 0.f;
    // Lines are placed around x = 0, which Populate later puts on the alignment column. A line
    // from 0 to 30 shifts by -15 when centred and by -30 when right-aligned.
    switch (m_Settings.alignment)
    {
    case kAlignCenter:
        shift = Snap(-(left + right) / 2.f);
        break;
    case kAlignRight:
        shift = Snap(-right);
        break;
    default:
        shift = Snap(-left);
        break;
    }
    if (shift != 0.f)
        MoveCharacters(first, movedLast, shift, 0.f);
}

// Finishes the line made of the characters from first up to, but excluding, end. They were placed
// against the previous baseline; once the tallest size is known they move down by the line's
// advance. False means the line fell below the box and was dropped.
bool TextLayout::StartNewLine(size_t first, size_t end)
{
    int32_t size = 0;
    for (size_t n = first; n < end && n <= m_Limit; ++n)
        size = std::max(size, m_Sizes[n]);
    float ascent, descent, lineHeight;
    MetricsAt(size, ascent, descent, lineHeight);
    const float leading = lineHeight - (ascent - descent);
    // With ascent 12, descent -4 and line height 18 the leading is 2: the first baseline lies at
    // 12, and the next line of that size at spacing 1 follows 2 + 12 + 4 = 18 lower.
    const float advance =
        m_Lines.empty() ? ascent : Snap(m_Settings.lineSpacing * (leading + ascent - m_PreviousDescent));
    if (end > first)
        MoveCharacters(first, end - 1, 0.f, advance);
    m_Baseline += advance;
    if (m_Settings.extentsHeight < m_Baseline - descent)
    {
        // Recorded even when the line is kept, because best fit needs to know that this size was
        // too large.
        m_Fits = false;
        if (!m_Settings.generateOutOfBounds)
        {
            // Lines below the box are dropped with their characters.
            for (size_t n = first; n <= m_Limit; ++n)
            {
                for (int i = 0; i < 4; ++i)
                    m_Vertices[4 * n + i] = UIVertex();
                m_Positions[n] = Vector2f();
                m_Advances[n] = 0.f;
                m_Sizes[n] = 0;
            }
            m_VertexCount = std::min(m_VertexCount, 4 * first);
            for (auto& list : m_Indices)
            {
                size_t keep = 0;
                // Quads are appended in character order, so the first base at or beyond the
                // dropped range ends the part to keep.
                while (keep < list.size() && size_t(list[keep + 2]) < 4 * first)
                    keep += 6;
                list.resize_uninitialized(keep);
            }
            return false;
        }
    }
    if (!m_Settings.alignByGeometry)
    {
        m_MinY = std::min(m_MinY, m_Baseline - ascent);
        m_MaxY = std::max(m_MaxY, m_Baseline - descent);
    }
    else
    {
        for (size_t n = first; n < end && n <= m_Limit; ++n)
            for (int i = 0; i < 4; ++i)
            {
                m_MinY = std::min(m_MinY, m_Vertices[4 * n + i].position.y);
                m_MaxY = std::max(m_MaxY, m_Vertices[4 * n + i].position.y);
            }
    }
    m_PreviousDescent = descent;
    UILineInfo line;
    line.startCharIdx = int32_t(first);
    const FontImpl& font = *m_Settings.font;
    const float height = (size == 0 || font.m_FontSize == 0)
                             ? font.m_LineSpacing
                             : font.m_LineSpacing * float(std::min(size, kMaxFontSize)) / float(font.m_FontSize);
    // Computed from the unsnapped font value and then truncated, so it can differ from the snapped
    // line height used for placing.
    line.height = int32_t(height);
    line.topY = m_Baseline - ascent;
    line.leading = leading;
    m_Lines.push_back(line);
    return true;
}

// Called once character n has been written past the right edge. The line is closed before the
// current word, and the word, n included, is carried to the next line. In "aa bb" with advances of
// 10 and a width of 45, the second b overflows at pen 40; the word began at 30, so its letters
// move to 0 and 10 and the pen returns to 10.
bool TextLayout::BreakLine(size_t n)
{
    if (m_WordStart == m_LineStart)
    {
        // One word fills the line: break before the character that does not fit.
        m_WordStart = n;
        m_WordWidth = 0.f;
        m_PenXAtWordStart = m_PenX;
        m_LastWordEnd = int64_t(n) - 1;
        m_Fits = false;
    }
    const bool hasMeasured = m_LastWordEnd >= int64_t(m_LineStart);
    const bool hasMoved = m_WordStart > m_LineStart;
    AlignLine(m_LineStart, hasMeasured ? size_t(m_LastWordEnd) : m_LineStart, hasMoved ? m_WordStart - 1 : m_LineStart,
              hasMeasured, hasMoved);
    m_LargestLineWidth = std::max(m_LargestLineWidth, m_PenXAtWordStart);
    const float baselineBefore = m_Baseline;
    if (!StartNewLine(m_LineStart, m_WordStart))
        return false;
    // StartNewLine moved just the finished line, so the carried word still needs the same step
    // down.
    const float lineAdvance = m_Baseline - baselineBefore;
    MoveCharacters(m_WordStart, n, -m_PenXAtWordStart, lineAdvance);
    m_PenX -= m_PenXAtWordStart;
    // The width of character n is not included yet; the caller adds it after this returns.
    m_LineWidth = m_WordWidth;
    m_LineStart = m_WordStart;
    m_LastWordEnd = int64_t(m_WordStart);
    m_PenXAtWordStart = 0.f;
    return true;
}

// Has to run after kerning and before the pen advances, because BreakLine subtracts the pen
// position stored here.
void TextLayout::StartWordIfAfterSpaces(size_t n)
{
    if (m_SpaceRun > 0)
    {
        m_SpaceRun = 0;
        m_WordStart = n;
        m_PenXAtWordStart = m_PenX;
    }
}

const CharacterInfo* TextLayout::LookupGlyph(int32_t code, const TextFormatState& state)
{
    FontImpl& font = *m_Settings.font;
    if (code < 0 || code >= kGlyphTableSize)
        return font.FindCharacter(code, state.size, state.style, m_Settings.unitScale, m_Errors);
    // The table serves one size and style at a time, so a change of either forgets every entry.
    if (state.size != m_GlyphTableFontSize || state.style != m_GlyphTableStyle)
    {
        std::fill(std::begin(m_GlyphKnown), std::end(m_GlyphKnown), false);
        m_GlyphTableFontSize = state.size;
        m_GlyphTableStyle = state.style;
    }
    if (!m_GlyphKnown[code])
    {
        m_GlyphTable[code] = font.FindCharacter(code, state.size, state.style, m_Settings.unitScale, m_Errors);
        // A separate flag marks what has been looked up, so a missing glyph, stored as null, is
        // not searched for again.
        m_GlyphKnown[code] = true;
    }
    return m_GlyphTable[code];
}

bool TextLayout::Glyph(size_t n, int32_t code)
{
    FontImpl& font = *m_Settings.font;
    const TextFormatState& state = m_Stack.back();
    Rectf uv, quad;
    bool flipped = false;
    float advance = 0.f;
    if (const CharacterInfo* info = LookupGlyph(code, state))
    {
        uv = info->uv;
        quad = info->vert;
        flipped = info->flipped;
        advance = Snap(info->advance * font.m_Tracking);
    }
    // A glyph without a picture still gets a quad as wide as its advance, with no height.
    if (quad.width == 0.f)
    {
        quad.width = advance;
        quad.height = 0.f;
    }
    const float unit = m_Settings.unitScale;
    // Each edge is snapped by itself rather than adding a snapped width: x 0.4 and width 10.3 give
    // edges 0 and 11. The font's y grows upwards, hence the negation.
    float left = Snap(quad.x), right = Snap(quad.x + quad.width), top = Snap(-quad.y);
    float bottom =
        m_Settings.pixelSnapping ? std::floor(0.5f - (quad.y + quad.height) * unit) / unit : -(quad.y + quad.height);
    float kern = 0.f;
    if (!font.m_KerningValues.empty() && m_PreviousGlyph >= 0 && font.GetKerning(m_PreviousGlyph, code, kern))
    {
        // Kerning values are in units of the font's own size and are scaled to the size in use
        // here.
        if (m_Settings.pixelSize != 0 && state.size != 0 && font.m_FontSize != 0)
            kern *= float(state.size) / float(font.m_FontSize);
        kern = Snap(kern);
        m_PenX += kern;
        m_LineWidth += kern;
        m_WordWidth += kern;
    }
    if (font.m_CharacterPadding == 0 && font.m_Texture != nullptr && font.m_Texture->GetWidth() > 0 &&
        font.m_Texture->GetHeight() > 0)
    {
        // Glyphs without padding grow by half a unit on each side, and their texture area by half
        // a texel.
        left -= 0.5f;
        right += 0.5f;
        top -= 0.5f;
        bottom += 0.5f;
        const float tx = 0.5f / float(font.m_Texture->GetWidth());
        const float ty = 0.5f / float(font.m_Texture->GetHeight());
        // Texture extents may be negative; the sign makes them grow outwards as well. From 0.5
        // with width -0.25 and a half texel of 0.01, the area becomes 0.51 with width -0.27.
        const float sx = uv.width < 0.f ? -1.f : 1.f;
        const float sy = uv.height < 0.f ? -1.f : 1.f;
        uv.x -= sx * tx;
        uv.width += 2.f * sx * tx;
        uv.y -= sy * ty;
        uv.height += 2.f * sy * ty;
    }
    StartWordIfAfterSpaces(n);
    WriteQuad(n, left, top, right, bottom, uv, flipped, state, true);
    m_Advances[n] = advance;
    // The quad and advance are written before this test because BreakLine moves character n too.
    // The pen is advanced afterwards, from its new place on the new line.
    if (m_Settings.extentsWidth > 0.f && m_PenX + advance > m_Settings.extentsWidth)
    {
        if (!BreakLine(n))
            return false;
    }
    m_PenX += advance;
    m_LineWidth += advance;
    m_WordWidth += advance;
    m_PreviousGlyph = code;
    return true;
}

bool TextLayout::Layout()
{
    FontImpl& font = *m_Settings.font;
    m_Stack.clear();
    m_Stack.push_back(TextFormatState{m_Settings.style, m_Settings.color, m_Settings.pixelSize, 0});
    size_t nextChange = 0;
    // Index m_Limit stands for a line break after the text, which closes the last line and gives
    // an empty text one line.
    for (size_t n = 0; n <= m_Limit; ++n)
    {
        // Markup at this index: its characters get invisible quads (a quad tag draws its image).
        while (nextChange < m_Changes.size() && size_t(m_Changes[nextChange].start) <= n && n < m_Limit)
        {
            const RichTextFormatChange& change = m_Changes[nextChange++];
            ApplyFormatChange(change, m_Stack);
            if (change.length == 0)
                continue;
            const size_t tagEnd = std::min(m_Limit, size_t(change.start) + size_t(change.length));
            size_t first = n;
            if ((change.flags & kFormatQuad) && !(change.flags & kFormatClosing))
            {
                const TextFormatState& state = m_Stack.back();
                float f = float(state.size);
                if (f == 0.f)
                    f = float(font.m_FontSize != 0 ? font.m_FontSize : font.m_Ascent);
                f = Snap(f);
                // The image is as high as the current size and keeps its proportions: size 20 with
                // width 2 and height 1 is 40 wide.
                const float w = Snap(change.quadHeight != 0.f ? f * change.quadWidth / change.quadHeight : 0.f);
                m_Positions[n] = Vector2f(m_PenX, m_Baseline);
                StartWordIfAfterSpaces(n);
                const Rectf uv(change.quadX, change.quadY, change.quadWidth, change.quadHeight);
                WriteQuad(n, 0.f, -f, w, 0.f, uv, false, state, true);
                m_Advances[n] = w;
                m_Sizes[n] = int32_t(f);
                if (m_Settings.extentsWidth > 0.f && m_PenX + w > m_Settings.extentsWidth && !BreakLine(n))
                    return m_Fits = false, false;
                m_PenX += w;
                m_LineWidth += w;
                m_WordWidth += w;
                m_PreviousGlyph = 0;
                // The image belongs to the first character of the tag; the others are flattened
                // below.
                first = n + 1;
            }
            for (size_t i = first; i < tagEnd; ++i)
            {
                float ascent, descent, lineHeight;
                MetricsAt(m_Stack.back().size, ascent, descent, lineHeight);
                m_Positions[i] = Vector2f(m_PenX, m_Baseline - ascent);
                WriteFlat(i, m_PenX, m_Baseline);
                m_Advances[i] = 0.f;
                // Size 0 keeps tag characters from raising the line height, which follows the
                // largest size in the line.
                m_Sizes[i] = 0;
            }
            n = std::max(n, tagEnd);
        }
        if (n > m_Limit)
            break;
        const int32_t code = n < m_Limit ? int32_t(m_Text[n]) : '\n';
        const int32_t size = m_Stack.back().size;
        {
            float ascent, descent, lineHeight;
            MetricsAt(size, ascent, descent, lineHeight);
            m_Positions[n] = Vector2f(m_PenX, m_Baseline - ascent);
        }
        m_Sizes[n] = size;
        bool ok = true;
        if (code == '\t')
        {
            if (m_SpaceRun++ == 0)
                m_LastWordEnd = int64_t(n);
            // At least 1, so the division below cannot be by zero.
            const float tab = float(std::max(m_TabWidth, 1));
            // Goes to the next stop strictly beyond the pen: with stops every 20, a pen at 7 moves
            // to 20 and a pen at 20 to 40.
            const float stop = Snap(tab * (std::floor(m_PenX / tab) + 1.f));
            m_Advances[n] = stop - m_PenX;
            m_PenX = stop;
            m_LineWidth = stop;
            WriteFlat(n, m_PenX, m_Baseline);
            m_WordWidth = 0.f;
            if (m_Settings.extentsWidth > 0.f && m_Settings.extentsWidth < stop)
                ok = BreakLine(n);
        }
        else if (code == ' ')
        {
            // Kept apart from m_Errors, so a missing space is not reported.
            int32_t errors = 0;
            const float advance = Snap(
                font.GetCharacterAdvance(' ', m_Stack.back().size, m_Stack.back().style, m_Settings.unitScale, errors));
            UIVertex* v = &m_Vertices[4 * n];
            v[0].position = v[3].position = Vector3f(m_PenX, m_Baseline, 0.f);
            v[1].position = v[2].position = Vector3f(m_PenX + advance, m_Baseline, 0.f);
            for (int i = 0; i < 4; ++i)
            {
                v[i].uv0 = Vector2f();
                v[i].color = m_Stack.back().colour;
            }
            m_VertexCount = std::max(m_VertexCount, 4 * n + 4);
            // Marks the last character before the run of spaces, where AlignLine stops measuring
            // if the line wraps here. Spaces themselves never cause a wrap; the next visible
            // character does.
            if (m_SpaceRun++ == 0)
                m_LastWordEnd = int64_t(n) - 1;
            m_Advances[n] = advance;
            m_LineWidth += advance;
            m_WordWidth = 0.f;
            m_PenX += advance;
        }
        else if (code == '\n')
        {
            WriteFlat(n, m_PenX, m_Baseline);
            m_Advances[n] = 0.f;
            const bool hasLine = n > m_LineStart;
            AlignLine(m_LineStart, hasLine ? n - 1 : m_LineStart, hasLine ? n - 1 : m_LineStart, hasLine, hasLine);
            m_LargestLineWidth = std::max(m_LargestLineWidth, m_LineWidth);
            // The range includes the line break itself, so an empty line still takes its height
            // from the current size.
            ok = StartNewLine(m_LineStart, n + 1);
            if (ok)
            {
                m_PenX = 0.f;
                m_LineWidth = 0.f;
                m_SpaceRun = 0;
                m_LineStart = m_WordStart = n + 1;
                m_LastWordEnd = int64_t(n + 1);
                m_PreviousGlyph = -1;
            }
            else if (m_Settings.generateOutOfBounds)
                ok = true;
        }
        else
            ok = Glyph(n, code);
        if (!ok)
            return false;
    }
    return m_Fits;
}

Rectf TextLayout::Bounds() const
{
    Rectf r;
    // The largest float means that no finished line has lowered the minimum yet.
    const float minY = m_MinY == 3.402823466e+38f ? 0.f : m_MinY;
    r.y = minY;
    r.height = Snap(m_MaxY - minY);
    switch (m_Settings.alignment)
    {
    case kAlignLeft:
        r.x = 0.f;
        r.width = m_LargestLineWidth;
        break;
    case kAlignCenter:
        r.x = -m_LargestLineWidth / 2.f;
        r.width = m_LargestLineWidth;
        break;
    case kAlignRight:
        r.x = -m_LargestLineWidth;
        r.width = std::fabs(m_LargestLineWidth);
        break;
    default:
        r.x = 0.f;
        r.width = 0.f;
        break;
    }
    return r;
}

void Populate(NativeTextGenerator& generator, const char* utf8, size_t length, const TextGenerationSettings& s,
              int32_t& errors)
{
    errors = 0;
    // Results are reset first, so the early return for a missing font leaves success false and no
    // vertices counted.
    generator.success = false;
    generator.vertexCount = 0;
    generator.characters.clear();
    generator.lines.clear();
    if (s.font == nullptr)
    {
        errors |= 4;
        return;
    }
    FontImpl& font = *s.font;
    // Anchors count row by row: 5 is row 1, column 2, the right end of the middle row. Anything
    // outside 0 to 8 is laid out from the left.
    const int32_t column = (s.anchor >= 0 && s.anchor <= 8) ? s.anchor % 3 : 0;
    const int32_t alignment = column == 1 ? kAlignCenter : column == 2 ? kAlignRight : kAlignLeft;

    // The caller's rectangle. Overflow lifts the limit the layout keeps to,
    // not the rectangle: the text is still aligned in it and the rectangle
    // is what the generator reports (an input field measures its visible
    // window against it; the largest float there would never scroll).
    const float rectWidth = s.extents.x * s.scaleFactor + 0.0001f;
    // The small surplus keeps rounding from rejecting a line that fits exactly. It also keeps a
    // zero width above 0, which the layout would read as no wrapping.
    const float rectHeight = s.extents.y * s.scaleFactor + 0.0001f;
    const float boxHeight = s.verticalOverflow == 1 ? FLT_MAX : rectHeight;
    int32_t fontSize = s.fontSize;
    if (fontSize == 0 && font.IsDynamic())
        fontSize = font.m_FontSize;

    const bool bestFit = s.bestFit && !(s.verticalOverflow == 1 && s.horizontalOverflow == 1);
    int32_t lo = std::min(int32_t(std::floor(float(s.minSize) * s.scaleFactor)), kMaxFontSize);
    int32_t hi = std::min(int32_t(std::floor(float(std::max(s.minSize, s.maxSize)) * s.scaleFactor)), kMaxFontSize);
    int32_t tried = std::min(int32_t(std::floor(float(fontSize) * s.scaleFactor)), kMaxFontSize);
    // The upper bound may lie below the lower one, and clamp requires ordered bounds.
    if (bestFit)
        tried = std::clamp(tried, lo, std::max(lo, hi));
    const int32_t first = tried;

    dynamic_array<char16_t> text(kMemUTF16String);
    ConvertUtf8ToUtf16(utf8 != nullptr ? utf8 : "", utf8 != nullptr ? length : 0, text);

    Rectf bounds;
    size_t vertexCount = 0;
    dynamic_array<Vector2f> positions(kMemFont);
    dynamic_array<float> advances = dynamic_array<float>(kMemFont);
    dynamic_array<UILineInfo> lines(kMemFont);
    int32_t layoutErrors = 0;
    // Bisects for the largest size that fits. From 10 to 20, starting at 20: no fit tries 15, a
    // fit tries 17, no fit tries 16. The exit test follows the layout, so the results kept belong
    // to the final size. The lower bound is accepted even if it does not fit.
    for (;;)
    {
        generator.vertices.clear();
        // Every attempt starts from blank vertices, so nothing remains of the previous size. The
        // byte count serves as an estimate that Prepare enlarges if needed.
        generator.vertices.resize_initialized(4 * length + 4, UIVertex());
        TextLayoutSettings ls;
        ls.text = text.data();
        ls.length = text.size();
        ls.font = &font;
        ls.color = s.color;
        ls.pixelSize = tried;
        ls.extentsWidth = s.horizontalOverflow == 1 ? 0.f : rectWidth; // 0: no wrapping
        ls.extentsHeight = boxHeight;
        ls.richText = s.richText;
        ls.style = s.style;
        ls.scaleFactor = s.scaleFactor;
        ls.lineSpacing = s.lineSpacing;
        ls.bestFitRatio = first != 0 ? float(tried) / float(first) : 1.f;
        ls.alignment = alignment;
        ls.tabSize = 4;
        ls.pixelSnapping = true;
        ls.generateOutOfBounds = s.generateOutOfBounds;
        ls.alignByGeometry = s.alignByGeometry;
        ls.unitScale = 1.f;
        TextLayout layout(ls, generator.vertices);
        layout.Prepare();
        const bool fits = layout.Layout();
        bounds = layout.Bounds();
        vertexCount = layout.GetVertexCount();
        positions = layout.GetPositions();
        advances = layout.GetAdvances();
        lines = layout.GetLines();
        layoutErrors = layout.GetErrors();
        if (!(bestFit && lo < hi))
            break;
        if (fits)
            lo = tried;
        else
            hi = tried - 1;
        // Rounding up makes the search move on when the bounds are one apart; rounding down would
        // try the lower one forever.
        tried = (lo + hi + 1) / 2;
    }
    // Only the two low bits come from the layout; 4 is used above for a missing font.
    errors |= layoutErrors & 3;
    generator.fontSizeUsed = tried;

    const float width = (s.updateBounds && s.horizontalOverflow == 1) ? bounds.width : rectWidth;
    const float height = (s.updateBounds && s.verticalOverflow == 1) ? bounds.height : rectHeight;
    generator.rectSize = Vector2f(width, height);
    const int32_t row = (s.anchor >= 0 && s.anchor <= 8) ? s.anchor / 3 : -1;
    float x0 = 0.f, y0 = 0.f;
    if (row >= 0)
    {
        x0 = column == 0 ? 0.f : column == 1 ? width / 2.f : width;
        // Puts the text's top, middle or bottom on that of the rectangle; subtracting bounds.y
        // allows for text that does not start at 0.
        y0 = row == 0   ? -bounds.y
             : row == 1 ? (height - bounds.height) / 2.f - bounds.y
                        : height - (bounds.y + bounds.height);
    }
    x0 -= s.pivot.x * width;
    // The pivot is measured from the bottom while y still grows downwards here. At height 100,
    // text 20 high in the middle row starts at 40, and a pivot of 0.5 makes that -10.
    y0 -= (1.f - s.pivot.y) * height;
    // A whole-number offset keeps the snapped glyph edges on whole units.
    x0 = std::floor(x0 + 0.5f);
    y0 = std::floor(y0 + 0.5f);

    for (size_t i = 0; i < vertexCount; ++i)
    {
        UIVertex& v = generator.vertices[i];
        v.position.x += x0;
        v.position.y = -(y0 + v.position.y);
    }
    generator.vertexCount = vertexCount;
    // Characters cut off below the box are left out. A text of two characters that fits yields
    // three entries, the last being the cursor place at its end.
    const size_t characters = std::min(positions.size(), vertexCount / 4);
    generator.characters.resize_initialized(characters, UICharInfo());
    for (size_t i = 0; i < characters; ++i)
    {
        generator.characters[i].cursorPos = Vector2f(positions[i].x + x0, -(y0 + positions[i].y));
        generator.characters[i].charWidth = advances[i];
    }
    for (const UILineInfo& line : lines)
    {
        UILineInfo out = line;
        out.topY = -(line.topY + y0);
        generator.lines.push_back(out);
    }
    generator.success = true;
}
} // namespace TextRendering
