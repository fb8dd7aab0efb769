// The dynamic font texture: requested glyphs rendered and packed into square
// blocks that fill the texture in rows; a full texture grows and is rebuilt
// with the glyphs still in use.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/log/LogReport.h"
#include "engine/core/text/FormatString.h"
#include "engine/objects/Object.h"
#include "engine/text-and-canvas/FontImpl.h"

namespace TextRendering
{
namespace
{
// Counts rebuild notifications in progress, over all fonts. CacheCharacters collects distinct
// glyph keys, asks AddGlyphToTexture for those not cached, and on a failed placement enlarges and
// clears the texture and starts its keys again. Texts refreshed afterwards may request glyphs and
// cause a nested rebuild: the outer call raises the depth to 1, the inner to 2 and back to 1, so
// only the outer one reaches 0 and tells scripts.
int32_t g_RebuildDepth = 0;

// Identity of one rendered glyph. Scale is compared exactly, so the same character at scales 1 and
// 1.25 gives two keys and two places in the texture.
struct GlyphKey
{
    int32_t index, size, style;
    float scale;
    bool operator<(const GlyphKey& o) const
    {
        if (index != o.index)
            return index < o.index;
        if (size != o.size)
            return size < o.size;
        if (style != o.style)
            return style < o.style;
        return scale < o.scale;
    }
    bool operator==(const GlyphKey& o) const
    {
        return index == o.index && size == o.size && style == o.style && scale == o.scale;
    }
};

// Keeps the array sorted and free of duplicates. The result tells callers whether the key was new,
// so that they add its area only once.
bool InsertKey(dynamic_array<GlyphKey>& set, const GlyphKey& key)
{
    auto it = std::lower_bound(set.begin(), set.end(), key);
    if (it != set.end() && *it == key)
        return false;
    set.insert(it, key);
    return true;
}

// Gives 1 for zero or negative input, keeps exact powers (128 stays 128) and rounds 160 to 256.
// Stopping at 2^30 keeps the result within int32_t.
int32_t NextPowerOfTwo(int64_t v)
{
    int64_t p = 1;
    while (p < v && p < (int64_t(1) << 30))
        p <<= 1;
    return int32_t(p);
}
} // namespace

// Orders by distance from the block's origin corner, so the search tries positions near it first.
// The sums are 64-bit so that they cannot overflow.
size_t FontImpl::PositionLowerBound(const Position& p) const
{
    auto less = [](const Position& a, const Position& b)
    {
        const int64_t sa = int64_t(a.x) + a.y, sb = int64_t(b.x) + b.y;
        return sa != sb ? sa < sb : a.x < b.x;
    };
    return size_t(std::lower_bound(m_Free.begin(), m_Free.end(), p, less) - m_Free.begin());
}

void FontImpl::InsertPosition(int32_t x, int32_t y)
{
    const Position p{x, y};
    const size_t i = PositionLowerBound(p);
    if (i < m_Free.size() && m_Free[i].x == x && m_Free[i].y == y)
        return;
    m_Free.insert(m_Free.begin() + i, p);
    // An insert before the cursor shifts the entry it refers to by one. An insert exactly at the
    // cursor leaves it alone, so the new position is tried next.
    if (i < m_Cursor)
        ++m_Cursor;
}

// Coordinates are relative to the current block, and only that block's rectangles are in m_Placed.
// Edges may touch: a rectangle at x 0 with width 10 leaves x 10 usable.
bool FontImpl::FitsAt(int32_t x, int32_t y, int32_t width, int32_t height) const
{
    if (x < 0 || y < 0 || int64_t(x) + width > m_BlockSize || int64_t(y) + height > m_BlockSize)
        return false;
    for (const PlacedRect& r : m_Placed)
    {
        const bool overlapX = x < r.x + r.width && r.x < x + width;
        const bool overlapY = y < r.y + r.height && r.y < y + height;
        if (overlapX && overlapY)
            return false;
    }
    return true;
}

void FontImpl::ResetPacker()
{
    m_Placed.clear();
    m_Free.clear();
    m_Free.push_back(Position{0, 0});
    m_Cursor = 0;
    m_BlockIndex = 0;
}

// False makes CacheCharacters grow or clear the texture. A glyph that cannot be rendered is no
// such failure: it is stored empty with zero advance, so later requests find it in the cache.
bool FontImpl::AddGlyphToTexture(int32_t code, int32_t size, int32_t style, float scale)
{
    if (m_Texture == nullptr || !(scale > 0.f))
        return false;
    RenderedGlyph glyph;
    // The default style affects only the rendering. The entry below keeps the requested style,
    // because cache searches use that one.
    if (!RenderGlyph(uint32_t(code), size, style | int32_t(m_DefaultStyle), scale, glyph))
    {
        glyph.width = 0;
        glyph.rows = 0;
        glyph.advance = 0.f;
        glyph.bitmap = nullptr;
    }
    int32_t width = glyph.width, rows = glyph.rows;
    const uint8_t* pixels = glyph.bitmap;
    bool flipped = false;
    if (pixels != nullptr && width > rows)
    {
        // Stored across the anti-diagonal so that wide glyphs pack as tall ones.
        m_Scratch.resize_uninitialized(size_t(width) * size_t(rows));
        const int32_t newWidth = rows, newRows = width;
        // Output row r, column c reads source row rows-1-c, column width-1-r. For a glyph 3 wide
        // and 2 high, output (0,0) is the source's last row and last column. The flipped flag
        // tells users of the uv about the swap.
        for (int32_t r = 0; r < newRows; ++r)
            for (int32_t c = 0; c < newWidth; ++c)
                m_Scratch[size_t(r) * size_t(newWidth) + size_t(c)] =
                    pixels[size_t(rows - 1 - c) * size_t(glyph.pitch) + size_t(width - 1 - r)];
        width = newWidth;
        rows = newRows;
        pixels = m_Scratch.data();
        flipped = true;
    }
    else if (pixels != nullptr && glyph.pitch != width)
    {
        // Upload takes tightly packed rows, so the bytes between width and pitch have to be
        // dropped.
        m_Scratch.resize_uninitialized(size_t(width) * size_t(rows));
        for (int32_t r = 0; r < rows; ++r)
            std::memcpy(&m_Scratch[size_t(r) * size_t(width)], pixels + size_t(r) * size_t(glyph.pitch), size_t(width));
        pixels = m_Scratch.data();
    }
    Rectf quad = glyph.quad;
    // Padding is in texels and the quad is not, hence the division: padding 1 at scale 2 gives
    // 0.5. With d = 1, y 10 and height -8 become 11 and -10, so the edges 10 and 2 move out to 11
    // and 1.
    const float d = float(m_CharacterPadding) / scale;
    quad.x -= d;
    quad.y += d;
    quad.width += 2.f * d;
    quad.height -= 2.f * d;

    const int32_t pad = m_CharacterPadding;
    // Spacing is added once and padding on both sides: width 10, spacing 0 and padding 1 reserve
    // 12 texels.
    const int32_t rectWidth = width + m_CharacterSpacing + 2 * pad;
    const int32_t rectHeight = rows + m_CharacterSpacing + 2 * pad;
    const int32_t texWidth = m_TexWidth, texHeight = m_TexHeight;
    if (texWidth <= 0 || texHeight <= 0 || m_BlockSize <= 0)
        return false;

    int32_t placedX = 0, placedY = 0;
    for (;;)
    {
        // Only a scan that began at position 0 proves the block has no place for this rectangle. A
        // scan begun later wraps round once first.
        const bool fromFirst = m_Cursor == 0;
        bool placed = false;
        for (size_t i = m_Cursor; i < m_Free.size(); ++i)
        {
            int32_t x = m_Free[i].x, y = m_Free[i].y;
            if (!FitsAt(x, y, rectWidth, rectHeight))
                continue;
            // Slides towards the origin, first in x and then in y, to close gaps that the free
            // position left.
            while (FitsAt(x - 1, y, rectWidth, rectHeight))
                --x;
            while (FitsAt(x, y - 1, rectWidth, rectHeight))
                --y;
            m_Placed.push_back(PlacedRect{x, y, rectWidth, rectHeight});
            m_Free.erase(m_Free.begin() + i);
            m_Cursor = i; // the position after the used one now sits at i
            // New candidates lie beside and beyond the placed rectangle, taken from its position
            // after the slide. Those on or past the block's edge could hold nothing and are left
            // out.
            if (x + rectWidth < m_BlockSize)
                InsertPosition(x + rectWidth, y);
            if (y + rectHeight < m_BlockSize)
                InsertPosition(x, y + rectHeight);
            placedX = x;
            placedY = y;
            placed = true;
            break;
        }
        if (placed)
            break;
        if (fromFirst)
        {
            // A 256x256 texture with blocks of 64 has 16 blocks, so index 15 is the last. Blocks
            // already left are not searched again until the packer is reset.
            const int64_t blocks = int64_t(texHeight / m_BlockSize) * int64_t(texWidth / m_BlockSize);
            if (int64_t(m_BlockIndex) + 1 >= blocks)
                return false;
            ++m_BlockIndex;
            m_Placed.clear();
            m_Free.clear();
            m_Free.push_back(Position{0, 0});
        }
        m_Cursor = 0;
    }

    // Turns the block index into texels. With block 64, texture width 256 and index 5, e is 320,
    // giving x offset 64 and y offset 64. The block size must divide the texture width, as powers
    // of two no larger than it do.
    const int64_t e = int64_t(m_BlockSize) * m_BlockIndex;
    const int32_t texelX = placedX + int32_t(e % texWidth);
    const int32_t texelY = placedY + m_BlockSize * int32_t(e / texWidth);
    if (pixels != nullptr)
        m_Texture->Upload(texelX + pad, texelY + pad, width, rows, pixels);

    CharacterInfo info;
    info.index = ConvertCharacter(code);
    // The uv starts at the far row and has negative height: texelY 64, rows 14, padding 1 and
    // texture height 256 give y 80/256 and height -16/256. Padding is covered, spacing is not.
    info.uv = Rectf(float(texelX) / float(texWidth), float(texelY + rows + 2 * pad) / float(texHeight),
                    float(width + 2 * pad) / float(texWidth), -float(rows + 2 * pad) / float(texHeight));
    info.vert = quad;
    info.advance = glyph.advance;
    info.size = size != 0 ? size : m_FontSize;
    info.style = style;
    info.scale = scale;
    info.lastUsedFrame = CurrentFrame();
    info.flipped = flipped;
    // The stored table and the sorted cache both receive the entry, and ResetDynamicTexture clears
    // both together.
    m_CharacterRects.push_back(info);
    InsertCached(info);
    return true;
}

// Doubles the shorter side, or the height when equal: 256x256, 256x512, 512x512. Only the numbers
// change here, so ResetDynamicTexture must follow before anything is placed.
void FontImpl::GrowDynamicTexture(int32_t glyphSize)
{
    if (m_TexWidth < m_TexHeight)
        m_TexWidth *= 2;
    else
        m_TexHeight *= 2;
    // Glyph size 20 asks for 80, rounded to a block of 128. A larger existing block is kept,
    // within the texture width.
    m_BlockSize = std::min(m_TexWidth, std::max(m_BlockSize, NextPowerOfTwo(int64_t(4) * glyphSize)));
}

bool FontImpl::ResetDynamicTexture()
{
    if (!IsDynamic())
        return true;
    const int32_t maxSize = std::min(GetMaxTextureSize(), 4096);
    // Checked before anything is cleared, so on this failure the cached glyphs remain.
    if (m_TexWidth > maxSize || m_TexHeight > maxSize)
    {
        const CoreString message = FormatString(
            "Failed to update dynamic font (%s) texture; all the needed characters do not fit onto a single texture "
            "(max size %i). Try using less text or a smaller font size.",
            m_Name.c_str(), maxSize);
        ErrorString(message.c_str());
        m_TexWidth = maxSize;
        m_TexHeight = maxSize;
        return false;
    }
    // Every stored uv refers to the old texture contents, so no entry may outlive them.
    m_CharacterRects.clear();
    m_Cache.clear();
    if (m_Texture == nullptr)
        return false;
    // Reinitialise clears to zero as well.
    if (!m_Texture->Reinitialise(m_TexWidth, m_TexHeight))
        return false;
    if (m_Texture->KeepsCPUImage())
        m_Texture->Apply();
    ResetPacker();
    // The block size may change only while the packer is empty, since it is what turns a block
    // index into texels.
    m_BlockSize = std::min(m_TexWidth, std::max(m_BlockSize, NextPowerOfTwo(int64_t(8) * m_FontSize)));
    return true;
}

bool FontImpl::CacheCharacters(const char16_t* codes, size_t count, int32_t size, int32_t style,
                               const dynamic_array<RichTextFormatChange>* changes, float scale)
{
    if (!IsDynamic())
        return true;
    if (m_Texture == nullptr && !ResetDynamicTexture())
        return false;
    if (m_Texture == nullptr)
        return false;
    // Held through the callbacks at the end. From here on, failures leave the loop with break
    // instead of returning, so that the saved state is restored.
    const uint32_t savedDestroy = SetImmediateDestroyForbidden(kImmediateDestroyForbiddenInCallback);

    dynamic_array<GlyphKey> keys(kMemFont);
    dynamic_array<TextFormatState> stack(kMemFont);
    stack.push_back(TextFormatState{style, {255, 255, 255, 255}, size, 0});
    double area = 0.0;
    int32_t largest = 0;
    size_t nextChange = 0;
    constexpr uint32_t kRecentKeys = 256;
    GlyphKey recentKeys[kRecentKeys];
    for (GlyphKey& k : recentKeys)
        k = GlyphKey{-0x7FFFFFFF, 0, 0, 0.f};
    for (size_t i = 0; i < count; ++i)
    {
        bool skip = false;
        if (changes != nullptr)
        {
            // Relies on changes being ordered by start. All that begin at or before this character
            // are applied before its key is formed.
            while (nextChange < changes->size() && size_t((*changes)[nextChange].start) <= i)
            {
                const RichTextFormatChange& change = (*changes)[nextChange++];
                ApplyFormatChange(change, stack);
            }
            // The characters a change itself spans are not drawn. With start 0 and length 3,
            // characters 0 to 2 are skipped and character 3 is the first to use the new format.
            for (const RichTextFormatChange& change : *changes)
                if (i >= size_t(change.start) && i < size_t(change.start) + size_t(change.length))
                {
                    skip = true;
                    break;
                }
        }
        if (skip)
            continue;
        int32_t keySize = stack.back().size != 0 ? stack.back().size : m_FontSize;
        keySize = std::min(keySize, kMaxFontSize);
        const GlyphKey key{ConvertCharacter(codes[i]), keySize, stack.back().style, scale};
        // Repeated characters skip the set: a small table remembers the last key per code.
        GlyphKey& recent = recentKeys[uint32_t(key.index) & (kRecentKeys - 1)];
        if (recent == key)
            continue;
        recent = key;
        if (InsertKey(keys, key))
        {
            area += double(keySize) * keySize;
            largest = std::max(largest, keySize);
        }
    }

    const int32_t frame = CurrentFrame();
    bool added = false, failedBefore = false, didReset = false, ok = true;
    // The glyph size of every growth: raised at the first failure by the
    // glyphs in use this frame, and kept for the later failures.
    int32_t growSize = int32_t(std::floor(float(largest) * scale + 0.5f));
    size_t k = 0;
    while (k < keys.size())
    {
        // Copied, because InsertKey below may move the array's elements.
        const GlyphKey key = keys[k++];
        // Keys hold converted indices. Adding the offset gives the code to render, which
        // AddGlyphToTexture converts again for its entry. Control characters below 32 get no
        // glyph.
        const int32_t code = (key.index + m_AsciiStartOffset) & 0xFFFF;
        if (code < 32)
            continue;
        if (CharacterInfo* cached = FindCached(key.index, key.size, key.style, key.scale))
        {
            // The stamp also protects the glyph: should a later key fail to fit, entries of this
            // frame are put back into the keys.
            cached->lastUsedFrame = frame;
            continue;
        }
        if (AddGlyphToTexture(code, key.size, key.style, key.scale))
        {
            added = true;
            continue;
        }
        if (!failedBefore)
        {
            failedBefore = true;
            // Glyphs used this frame by other texts are re-added after the rebuild.
            double total = area;
            for (const CharacterInfo& c : m_Cache)
            {
                if (c.lastUsedFrame != frame)
                    continue;
                if (InsertKey(keys, GlyphKey{c.index, c.size, c.style, c.scale}))
                {
                    total += double(c.size) * c.size;
                    largest = std::max(largest, c.size);
                }
            }
            growSize = int32_t(std::floor(float(largest) * scale + 0.5f));
            double used = 0.0;
            for (const CharacterInfo& c : m_Cache)
                used += double(c.size) * c.size;
            // Density is how much glyph area the current texture took. With 32768 used of 65536
            // texels it is 0.5, so a total of 40000 needs 88000 and 256x256 grows to 256x512. If
            // the texture is already large enough it keeps its size, and the reset merely drops
            // glyphs not used this frame.
            const double density = m_Cache.empty() ? 2.0 : used / (double(m_TexWidth) * double(m_TexHeight));
            const double needed = double(int64_t((total / density) * 1.1 + 0.5));
            // A side may pass 4096 here, which makes ResetDynamicTexture report the failure and
            // end the loop.
            while (double(m_TexWidth) * double(m_TexHeight) < needed && m_TexWidth <= 4096 && m_TexHeight <= 4096)
                GrowDynamicTexture(growSize);
        }
        else
            GrowDynamicTexture(growSize);
        if (!ResetDynamicTexture())
        {
            ok = false;
            break;
        }
        didReset = true;
        // The reset dropped the glyphs placed so far, and new keys may have been inserted earlier
        // in the order, so all keys are gone through again.
        k = 0;
    }
    if (ok && added && m_Texture->KeepsCPUImage())
        m_Texture->Apply();
    if (ok && didReset)
    {
        ++g_RebuildDepth;
        // Texts laid out before the reset hold uvs that no longer match. The final Apply comes
        // first, so the image is complete when they are regenerated.
        RefreshTextsCallbacks().Invoke<FontImpl*>(this);
        --g_RebuildDepth;
        if (g_RebuildDepth == 0)
            TextureRebuiltCallbacks().Invoke<FontImpl*>(this);
    }
    RestoreImmediateDestroyForbidden(savedDestroy);
    return ok;
}
} // namespace TextRendering
