/*
 * Answers what a character looks like and how far it advances, from a cache of CharacterInfo
 * sorted by index, size, style and scale. AwakeFromLoad prepares the font: it fills the cache from
 * the stored characters and, for a dynamic font, loads faces and metrics and resets the texture.
 * Lookups then convert the character code and search the cache, while RenderGlyph picks a face by
 * trying the font's own names, the shared fallback names and finally the built-in font. The
 * built-in font, frame source, texture limit and callback lists are shared by all fonts in the
 * process.
 */
#include "engine/text-and-canvas/FontImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/core/log/LogReport.h"
#include "engine/core/strings/CoreString.h"
#include "engine/objects/Object.h"

namespace TextRendering
{
namespace
{
int32_t (*g_FrameSource)() = nullptr;
int32_t g_MaxTextureSize = 4096;
// Borrowed, not owned: nothing here deletes it. The uses below first check that it is set and is
// not the font itself.
FontImpl* g_BuiltinFont = nullptr;

// A function-local static is built on first use, so other code may register callbacks during
// static initialisation.
CallbackArray& RefreshList()
{
    static CallbackArray list;
    return list;
}

CallbackArray& RebuiltList()
{
    static CallbackArray list;
    return list;
}

// Defines the sort order of m_Cache, which CacheLowerBound depends on. Scale is compared exactly,
// so the same glyph at 1.0 and 1.25 takes two entries.
bool KeyLess(const CharacterInfo& a, int32_t index, int32_t size, int32_t style, float scale)
{
    if (a.index != index)
        return a.index < index;
    if (a.size != size)
        return a.size < size;
    if (a.style != style)
        return a.style < style;
    return a.scale < scale;
}

} // namespace

// --- FontTextureImage ---------------------------------------------------------

bool FontTextureImage::Reinitialise(int32_t width, int32_t height)
{
    // A refused size leaves the current image and its dimensions as they were.
    if (width <= 0 || height <= 0)
        return false;
    m_Width = width;
    m_Height = height;
    m_Pixels.clear();
    m_Pixels.resize_initialized(size_t(width) * size_t(height), 0);
    ++m_ReinitialiseCount;
    return true;
}

// The source is tightly packed, width bytes per row, and clipping does not shift it. In an image 8
// wide, a region of width 4 at x = 6 writes its columns 0 and 1 and drops 2 and 3.
void FontTextureImage::Upload(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* pixels)
{
    // Clip to the image: a region hanging over the edge loses what is outside.
    for (int32_t r = 0; r < height; ++r)
    {
        const int32_t ty = y + r;
        if (ty < 0 || ty >= m_Height)
            continue;
        for (int32_t c = 0; c < width; ++c)
        {
            const int32_t tx = x + c;
            if (tx >= 0 && tx < m_Width)
                m_Pixels[size_t(ty) * size_t(m_Width) + size_t(tx)] = pixels[size_t(r) * size_t(width) + size_t(c)];
        }
    }
}

// --- FontImpl ---------------------------------------------------------------

FontImpl::FontImpl()
{
    m_Free.push_back(Position{0, 0});
}

FontImpl::~FontImpl()
{
    // Faces opened from embedded data read m_FontData while they live, so they are closed here
    // before any member is destroyed.
    m_Faces.Clear();
}

void FontImpl::Reset()
{
    m_Tracking = 1.f;
    m_AsciiStartOffset = 0;
    m_ConvertCase = 0;
    m_LineSpacing = 0.1f;
}

void FontImpl::SetFrameCountSource(int32_t (*source)())
{
    g_FrameSource = source;
}

int32_t FontImpl::CurrentFrame()
{
    return g_FrameSource != nullptr ? g_FrameSource() : 0;
}

void FontImpl::SetMaxTextureSize(int32_t size)
{
    g_MaxTextureSize = size;
}

int32_t FontImpl::GetMaxTextureSize()
{
    return g_MaxTextureSize;
}

void FontImpl::SetBuiltinFont(FontImpl* font)
{
    g_BuiltinFont = font;
}

CallbackArray& FontImpl::RefreshTextsCallbacks()
{
    return RefreshList();
}

CallbackArray& FontImpl::TextureRebuiltCallbacks()
{
    return RebuiltList();
}

// Maps a character code to the index stored in the cache: case conversion first, then the start
// offset. With upper-casing and an offset of 32, 'a' (97) becomes 65 and then 33.
int32_t FontImpl::ConvertCharacter(int32_t code) const
{
    if (m_ConvertCase == 1 || m_ConvertCase == 2)
    {
        // Case conversion works on the low byte, read as signed: 0xE9 becomes -23, which falls
        // outside both letter ranges and stays unchanged.
        code = int32_t(int8_t(uint8_t(code & 0xFF)));
        if (m_ConvertCase == 1 && code >= 'a' && code <= 'z')
            code -= 'a' - 'A';
        else if (m_ConvertCase == 2 && code >= 'A' && code <= 'Z')
            code += 'a' - 'A';
    }
    // A stored offset is any 32-bit number: the difference wraps rather
    // than overflow, and a wrapped index simply names no character.
    return int32_t(uint32_t(code) - uint32_t(m_AsciiStartOffset));
}

size_t FontImpl::CacheLowerBound(int32_t index, int32_t size, int32_t style, float scale) const
{
    size_t lo = 0, hi = m_Cache.size();
    while (lo < hi)
    {
        const size_t mid = (lo + hi) / 2;
        if (KeyLess(m_Cache[mid], index, size, style, scale))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The pointer refers into m_Cache and is good only until the next insertion or rebuild.
CharacterInfo* FontImpl::FindCached(int32_t index, int32_t size, int32_t style, float scale)
{
    const size_t i = CacheLowerBound(index, size, style, scale);
    if (i < m_Cache.size())
    {
        CharacterInfo& c = m_Cache[i];
        if (c.index == index && c.size == size && c.style == style && c.scale == scale)
            return &c;
    }
    return nullptr;
}

void FontImpl::InsertCached(const CharacterInfo& info)
{
    const size_t i = CacheLowerBound(info.index, info.size, info.style, info.scale);
    if (i < m_Cache.size())
    {
        const CharacterInfo& c = m_Cache[i];
        if (c.index == info.index && c.size == info.size && c.style == info.style && c.scale == info.scale)
            return; // a later duplicate key is ignored
    }
    m_Cache.insert(m_Cache.begin() + i, info);
}

// Works on copies, so the stored characters keep their -1 and 0 markers. With a font size of 16,
// entry 5 with index -1 and size 0 is cached under index 5, size 16. A later change to m_FontSize
// or m_CharacterRects shows up only after another rebuild.
void FontImpl::RebuildCharacterCache()
{
    m_Cache.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo info = m_CharacterRects[i];
        if (info.index == -1)
            info.index = int32_t(i);
        if (info.size == 0)
            info.size = m_FontSize;
        InsertCached(info);
    }
}

void FontImpl::AwakeFromLoad(bool notifyScripts)
{
    // A legacy grid font waits with minus its column count until its texture is known.
    if (m_PixelScale < 0.f)
    {
        const int32_t width = m_Texture != nullptr ? m_Texture->GetWidth() : 0;
        // With 16 columns, -16 over a texture 256 wide gives 0.0625, so each quad becomes 16 by
        // -16 and an advance of 1 becomes 16. The result is positive, so a second awake does not
        // convert again. This precedes the cache rebuild, which copies the rectangles and
        // advances.
        m_PixelScale = width > 0 ? -m_PixelScale / float(width) : 1.f;
        const float s = m_PixelScale;
        for (CharacterInfo& c : m_CharacterRects)
        {
            c.vert = Rectf(0.f, 0.f, 1.f / s, -1.f / s);
            c.advance /= s;
        }
        m_LineSpacing /= s;
    }
    RebuildCharacterCache();
    if (!IsDynamic())
        return;
    if (m_FontNames.empty())
    {
        ErrorString("Font does not contain font names!");
        m_FontNames.push_back(CoreString("Arial", kMemFont));
    }
    LoadFontData();
    ResetDynamicTexture();
    // Listeners are called last, once the faces are loaded and the texture is reset, so they do
    // not query a half-prepared font.
    if (notifyScripts)
        RebuiltList().Invoke<FontImpl*>(this);
}

// Size 0 stands for the font's own size, which is capped as well. There is no lower bound, so a
// negative size passes through.
int32_t FontImpl::ClampSize(int32_t size) const
{
    if (size == 0)
        size = m_FontSize;
    return std::min(size, kMaxFontSize);
}

// Searches the cache and renders nothing, so a dynamic character that has not been cached gives
// null. Error bits are added to errors without clearing it, and the caller must start it at 0.
const CharacterInfo* FontImpl::FindCharacter(int32_t code, int32_t size, int32_t style, float scale, int32_t& errors)
{
    size = ClampSize(size);
    if (!IsDynamic())
    {
        // A static font has one size and no styles. Asking a 16-pixel font for 24 returns the
        // 16-pixel character with kFontErrorSize set, while a differing scale is replaced without
        // a flag.
        if (size != m_FontSize)
        {
            size = m_FontSize;
            errors |= kFontErrorSize;
        }
        if (style != 0)
        {
            style = 0;
            errors |= kFontErrorStyle;
        }
        scale = 1.f;
    }
    return FindCached(ConvertCharacter(code), size, style, scale);
}

bool FontImpl::LookupCharacter(int32_t code, int32_t size, int32_t style, float scale, int32_t& errors, Rectf& uv,
                               Rectf& vert, bool& flipped)
{
    const CharacterInfo* info = FindCharacter(code, size, style, scale, errors);
    if (info == nullptr)
    {
        uv = Rectf();
        vert = Rectf();
        flipped = false;
        return false;
    }
    uv = info->uv;
    vert = info->vert;
    flipped = info->flipped;
    return true;
}

float FontImpl::GetCharacterAdvance(int32_t code, int32_t size, int32_t style, float scale, int32_t& errors)
{
    const CharacterInfo* info = FindCharacter(code, size, style, scale, errors);
    return info != nullptr ? info->advance * m_Tracking : 0.f;
}

bool FontImpl::HasCharacter(int32_t code)
{
    // A dynamic font claims every code from 32 up without consulting a face, so true does not
    // promise that a glyph can be rendered.
    if (IsDynamic())
        return code >= 32;
    CharacterInfo* info = FindCached(ConvertCharacter(code), m_FontSize, 0, 1.f);
    if (info == nullptr)
        return false;
    info->lastUsedFrame = CurrentFrame();
    return true;
}

// Binary search, so m_KerningValues must be sorted by first and then second character. When there
// is no pair, amount is left untouched and the caller needs its own default.
bool FontImpl::GetKerning(int32_t previous, int32_t code, float& amount) const
{
    // Checked before the casts to 16 bits, which would otherwise turn 0x10041 into 0x41 and match
    // a different pair.
    if (previous < 0 || previous > 0xFFFF || code < 0 || code > 0xFFFF)
        return false;
    const KerningPair key{uint16_t(previous), uint16_t(code), 0.f};
    auto it = std::lower_bound(m_KerningValues.begin(), m_KerningValues.end(), key,
                               [](const KerningPair& a, const KerningPair& b)
                               { return a.first != b.first ? a.first < b.first : a.second < b.second; });
    if (it == m_KerningValues.end() || it->first != key.first || it->second != key.second)
        return false;
    amount = it->amount;
    return true;
}

// --- faces ------------------------------------------------------------------

void FontImpl::LoadFontData()
{
    // Fonts loaded by hosts that skip the class start-up still get their library.
    InitializeFontEngine();
    // Skipped when any face is already open, so a repeated load does not parse the data again. The
    // faces read m_FontData in place, and it must not change while they are open.
    if (!m_FontData.empty() && m_Faces.Empty())
    {
        FT_Face face = OpenFaceFromMemory(m_FontData.data(), m_FontData.size(), 0);
        if (face == nullptr)
            ErrorString("Failed to load font from memory");
        else
        {
            FT_Face second = nullptr;
            const int32_t style = GetFaceStyleBits(face);
            // A bold or italic font is also stored under style 0, so a plain request finds it.
            // This takes a second face, because the map closes each entry and a shared one would
            // be closed twice.
            if (style != 0)
                second = OpenFaceFromMemory(m_FontData.data(), m_FontData.size(), 0);
            CoreString family(GetFaceFamilyName(face), kMemFont);
            // The embedded family goes first in the list, so the name search reaches it before any
            // installed font.
            if (m_FontNames.empty() || !(m_FontNames[0] == family))
                m_FontNames.insert(m_FontNames.begin(), family);
            m_Faces.Insert(family, style, face);
            if (second != nullptr)
                m_Faces.Insert(family, 0, second);
        }
    }
    // An ascent of 0 means not measured yet. The first face found among the own names and then the
    // fallbacks supplies the metrics, and without usable ones the built-in font's values are
    // copied.
    if (m_Ascent == 0.f)
    {
        FT_Face face = nullptr;
        for (size_t i = 0; i < m_FontNames.size() && face == nullptr; ++i)
            face = FindFaceForKey(m_FontNames[i], 0);
        const dynamic_array<CoreString>& fallbacks = GetFallbackFontNames();
        for (size_t i = 0; i < fallbacks.size() && face == nullptr; ++i)
            face = FindFaceForKey(fallbacks[i], 0);
        float ascender = 0.f, height = 0.f;
        if (face != nullptr && GetFaceMetrics(face, m_FontSize, ascender, height))
        {
            m_Ascent = ascender;
            m_LineSpacing = height;
        }
        else if (g_BuiltinFont != nullptr && g_BuiltinFont != this)
        {
            m_Ascent = g_BuiltinFont->m_Ascent;
            m_LineSpacing = g_BuiltinFont->m_LineSpacing;
        }
    }
}

// Fallback fonts contribute only faces they already hold open. The system lookup comes last and
// stores its face in this font's map. The result stays owned by the map it came from, so callers
// must not close it.
FT_Face FontImpl::FindFaceForKey(const CoreString& name, int32_t style)
{
    if (FT_Face face = m_Faces.Find(name, style))
        return face;
    for (FontImpl* fallback : m_FallbackFonts)
    {
        if (fallback == nullptr || fallback == this)
            continue;
        if (FT_Face face = fallback->m_Faces.Find(name, style))
            return face;
    }
    return FindSystemFace(m_Faces, name, style);
}

FT_Face FontImpl::FindFaceForChar(const CoreString& name, int32_t style, uint32_t code)
{
    FT_Face face = FindFaceForKey(name, style);
    if (face != nullptr && FaceHasCharacter(face, code))
        return face;
    // A regular face will do when the styled one is missing or lacks the character, since
    // RenderFaceGlyph synthesises the styles a face does not have.
    if (style != 0)
    {
        face = FindFaceForKey(name, 0);
        if (face != nullptr && FaceHasCharacter(face, code))
            return face;
    }
    return nullptr;
}

// Each name is tried as written and then without its style words before the next name is
// considered. The character must exist in the face, so one text can draw on several families.
FT_Face FontImpl::FindOSFontFace(int32_t style, uint32_t code)
{
    static const char kBold[] = " Bold";
    static const char kItalic[] = " Italic";
    for (size_t i = 0; i < m_FontNames.size(); ++i)
    {
        const CoreString& name = m_FontNames[i];
        if (FT_Face face = FindFaceForChar(name, style, code))
            return face;
        // Style words move from the name into the style bits: "Arial Bold Italic" becomes "Arial"
        // with style 3. The erase lengths use sizeof minus 1 to leave out the terminator.
        std::string shortened(name.c_str(), name.size());
        int32_t newStyle = style;
        size_t at = shortened.find(kBold);
        if (at != std::string::npos)
        {
            shortened.erase(at, sizeof(kBold) - 1);
            newStyle |= kStyleBold;
        }
        at = shortened.find(kItalic);
        if (at != std::string::npos)
        {
            shortened.erase(at, sizeof(kItalic) - 1);
            newStyle |= kStyleItalic;
        }
        if (shortened.size() != name.size())
        {
            if (FT_Face face = FindFaceForChar(CoreString(shortened.c_str(), kMemFont), newStyle, code))
                return face;
        }
    }
    const dynamic_array<CoreString>& fallbacks = GetFallbackFontNames();
    for (size_t i = 0; i < fallbacks.size(); ++i)
        if (FT_Face face = FindFaceForChar(fallbacks[i], style, code))
            return face;
    return nullptr;
}

bool FontImpl::RenderGlyph(uint32_t code, int32_t size, int32_t style, float scale, RenderedGlyph& out)
{
    if (size == 0)
        size = m_FontSize;
    FT_Face face = FindOSFontFace(style, code);
    // The built-in font searches with its own names and keeps any face it opens in its own map.
    // The glyph is still rendered in this font's rendering mode.
    if (face == nullptr && g_BuiltinFont != nullptr && g_BuiltinFont != this)
        face = g_BuiltinFont->FindOSFontFace(style, code);
    if (face == nullptr)
    {
        out = RenderedGlyph();
        return false;
    }
    return RenderFaceGlyph(face, code, size, style, scale, m_FontRenderingMode, out);
}

// Returns the index of the first character that goes past width, the length if all fit, or -1 as
// soon as one is not cached. Three advances of 10 at tracking 1 against a width of 25 sum to 10,
// 20, 30 and give 2. A sum equal to width still fits.
int32_t GetCharacterIndexAtWidth(FontImpl& font, const char16_t* text, size_t length, int32_t size, int32_t style,
                                 float width)
{
    font.CacheCharacters(text, length, font.m_FontSize, 0, nullptr, 1.f);
    float sum = 0.f;
    for (size_t i = 0; i < length; ++i)
    {
        int32_t errors = 0;
        const CharacterInfo* info = font.FindCharacter(text[i], size, style, 1.f, errors);
        if (info == nullptr)
            return -1;
        sum += info->advance * font.m_Tracking;
        if (sum > width)
            return int32_t(i);
    }
    return int32_t(length);
}
} // namespace TextRendering
