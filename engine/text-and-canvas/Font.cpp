/*
 * Keeps a font object and its run-time FontImpl in step, whether the font is loaded, saved,
 * renamed or reset. Font::Transfer is one template for reading and writing: glyphs, kerning pairs
 * and font bytes pass through local arrays of the Stored types, and when reading, its last block
 * converts them, along with values from older versions, into FontImpl. AwakeAfterLoad then hands
 * over the name, the texture and the fallback fonts before it wakes FontImpl. Texture2DFontTexture
 * stands between FontImpl and a Texture2D, so glyph pixels can be cleared, written and applied.
 * RegisterFontClass ties the class and its start and stop hooks to the type registry.
 */
#include "engine/text-and-canvas/Font.h"
#include "engine/text-and-canvas/TextMesh.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/core/log/LogReport.h"
#include "engine/core/text/FormatString.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/shaders/materials/Material.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/images/ImageRecords.h"
#include "engine/transfer/AllTransfers.h"
#include "engine/transfer/ConvertingReadTransfer.h"

ORVEX_DEFINE_OBJECT_CLASS(TextRendering::Font, "Font", "TextRendering", TextRendering::Font::kClassID, false, true)

namespace TextRendering
{
namespace
{
// One stored glyph; size, style, scale and frame are run-time only.
struct StoredCharacterInfo
{
    uint32_t index = 0;
    Rectf uv;
    Rectf vert;
    float advance = 0.f;
    bool flipped = false;

    // InitializeFontClass registers a field rename under this same type name, so the two strings
    // have to agree.
    static const char* GetTypeString() { return "CharacterInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(index, "index");
        transfer.Transfer(uv, "uv");
        transfer.Transfer(vert, "vert");
        transfer.Transfer(advance, "advance");
        // This runs after vert has been read, as the fallback takes its value from there; when
        // writing, the branch is not compiled.
        if constexpr (TransferFunction::kIsReading)
        {
            // Older glyphs kept their advance as the quad width.
            if (!transfer.IsStoredVersion(2))
                advance = vert.width;
        }
        transfer.Transfer(flipped, "flipped");
        transfer.Align();
    }
};

// One entry of a grid font's per-character advances: the character code
// and its advance in cells.
struct StoredGridKerning
{
    int32_t first = 0;
    float second = 0.f;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// Grid fonts cut their texture into equal cells; more cells than a font has
// characters to address is damaged data.
constexpr int64_t kMaxGridCells = 65536;

// The characters of a grid of `columns` x `rows` cells, row 0 at the top of
// the texture; the cells are completed to pixel sizes once the texture is
// known (the negative pixel scale marks the font until then).
void AppendGridCharacters(FontImpl& impl, int32_t columns, int32_t rows,
                          const dynamic_array<StoredGridKerning>& advances)
{
    // The caller has checked that both counts are positive and that their product is at most
    // kMaxGridCells, so the divisions and the 32-bit product hold. A 16 x 8 grid gives cells
    // 0.0625 wide and 0.125 high, 128 in all.
    const float cellWidth = 1.f / float(columns);
    const float cellHeight = 1.f / float(rows);
    const int32_t count = columns * rows;
    // A cell's advance is the last entry naming its character, else one cell.
    dynamic_array<float> cellAdvance(size_t(count), 1.f, kMemTempAlloc);
    for (const StoredGridKerning& k : advances)
    {
        // Widened to 64 bits because a damaged character code minus the offset could overflow 32.
        // With an offset of 32, code 65 lands in cell 33; codes outside the grid are ignored.
        const int64_t cell = int64_t(k.first) - impl.m_AsciiStartOffset;
        if (cell >= 0 && cell < count)
            cellAdvance[size_t(cell)] = k.second;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        CharacterInfo c;
        // The index is the cell number, without m_AsciiStartOffset added.
        c.index = i;
        // Texture v grows upwards while rows count down from the top, so the cell height is
        // subtracted to reach the cell's lower edge. In a 16 x 8 grid, cell 17 is column 1 of row
        // 1: u is 0.0625 and v is 1 - 0.125 - 0.125 = 0.75.
        c.uv = Rectf(float(i % columns) / float(columns), 1.f - float(i / columns) / float(rows) - cellHeight,
                     cellWidth, cellHeight);
        // One cell wide and one high in cell units, the negative height running down from the top
        // edge at 0.
        c.vert = Rectf(0.f, 0.f, 1.f, -1.f);
        c.advance = cellAdvance[size_t(i)];
        c.scale = 1.f;
        impl.m_CharacterRects.push_back(c);
    }
}

struct StoredKerningKey
{
    uint16_t first = 0;
    uint16_t second = 0;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// The key is a nested pair of its own, so each entry is stored as a pair whose first member is
// again a pair.
struct StoredKerningPair
{
    StoredKerningKey first;
    float second = 0.f;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

void InitializeFontClass()
{
    InitializeFontEngine();
    // Glyph data that names the field "width" is read into advance.
    RegisterFieldRename("CharacterInfo", "width", "advance");
}

void CleanupFontClass()
{
    CleanupFontEngine();
}
} // namespace

// --- Texture2DFontTexture -------------------------------------------------------

int32_t Texture2DFontTexture::GetWidth() const
{
    return m_Texture != nullptr ? m_Texture->GetDataWidth() : 0;
}

int32_t Texture2DFontTexture::GetHeight() const
{
    return m_Texture != nullptr ? m_Texture->GetDataHeight() : 0;
}

// Gives the bound texture a new size with one byte of alpha per pixel and clears it to 0. False
// means there is no texture, a size is not positive, or a texture call failed; in the last case
// the texture may already have been changed.
bool Texture2DFontTexture::Reinitialise(int32_t width, int32_t height)
{
    if (m_Texture == nullptr || width <= 0 || height <= 0)
        return false;
    m_Texture->SetIsReadable(true);
    if (!m_Texture->InitTexture(width, height, kTexFormatAlpha8, 0, 1, 1))
        return false;
    ImageReference image;
    if (!m_Texture->GetImageReference(image, 0, 0))
        return false;
    // Cleared row by row through GetRowPtr, so nothing is assumed about padding between rows; at
    // one byte per pixel the width is also the byte count.
    for (int32_t r = 0; r < image.GetHeight(); ++r)
        std::memset(image.GetRowPtr(r), 0, size_t(image.GetWidth()));
    return true;
}

// Copies a tightly packed block of width x height bytes to (x, y), dropping whatever falls outside
// the image. With x = -2 and width 5, source columns 0 and 1 are skipped and 2 to 4 land in
// texture columns 0 to 2. Without a texture or image it does nothing.
void Texture2DFontTexture::Upload(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* pixels)
{
    ImageReference image;
    if (m_Texture == nullptr || !m_Texture->GetImageReference(image, 0, 0))
        return;
    for (int32_t r = 0; r < height; ++r)
    {
        const int32_t ty = y + r;
        if (ty < 0 || ty >= image.GetHeight())
            continue;
        uint8_t* row = image.GetRowPtr(ty);
        for (int32_t c = 0; c < width; ++c)
        {
            const int32_t tx = x + c;
            if (tx >= 0 && tx < image.GetWidth())
                row[tx] = pixels[size_t(r) * size_t(width) + size_t(c)];
        }
    }
}

// Upload does not call this itself, so several glyphs can be written before one Apply.
void Texture2DFontTexture::Apply()
{
    if (m_Texture != nullptr)
        m_Texture->Apply(false, false);
}

// --- Font -------------------------------------------------------------------------

Font::Font(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    // Owned by the font from here to the destructor, which must free it with the same label; the
    // other methods use it without a null check.
    m_Impl = NewWithLabel(FontImpl, kMemFont);
}

Font::~Font()
{
    DeleteWithLabel(m_Impl, kMemFont);
}

void Font::Reset()
{
    Super::Reset();
    m_Impl->Reset();
}

void Font::SetName(const char* name)
{
    Super::SetName(name);
    m_Impl->m_Name = name != nullptr ? name : "";
}

Texture2D* Font::ResolveTexture2D() const
{
    return dynamic_object_cast<Texture2D>(PPtrToObject(m_Texture.GetInstanceID()));
}

// FontImpl gets the adaptor only while a texture resolves, and null otherwise, so it can test that
// one pointer. The fallback list is rebuilt from empty, so calling this again adds no duplicates.
void Font::BindTexture()
{
    Texture2D* texture = ResolveTexture2D();
    m_TextureAdaptor.Bind(texture);
    m_Impl->m_Texture = texture != nullptr ? &m_TextureAdaptor : nullptr;
    m_Impl->m_FallbackFonts.clear();
    for (const PPtr<Font>& fallback : m_FallbackFonts)
    {
        Font* font = dynamic_object_cast<Font>(PPtrToObject(fallback.GetInstanceID()));
        // References that do not resolve to a font, and a font naming itself, are left out. The
        // stored pointers are borrowed: each FontImpl still belongs to its own font.
        if (font != nullptr && font != this)
            m_Impl->m_FallbackFonts.push_back(&font->GetImpl());
    }
}

void Font::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    m_Impl->m_Name = GetName();
    BindTexture();
    // Comes last, so FontImpl wakes with its name, texture and fallbacks in place. The flag is
    // true for a default awake or whenever the loaded-from-file bit is set.
    m_Impl->AwakeFromLoad(mode == kAwakeDefault || (mode & kAwakeLoadedFromFile) != 0);
}

// The order of these calls, the Align calls included, is the stored layout, shared by reading and
// writing; moving one changes the format.
template <class TransferFunction> void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kStoredVersion);
    FontImpl& impl = *m_Impl;
    transfer.Transfer(impl.m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    // The size is stored as a float but kept as an integer, so it goes through this local and is
    // converted back in the reading block: 12.7 becomes 12.
    float fontSize = float(impl.m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize");
    transfer.Transfer(m_Texture, "m_Texture");
    transfer.Align();
    transfer.Transfer(impl.m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(impl.m_Tracking, "m_Tracking");
    transfer.Transfer(impl.m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(impl.m_CharacterPadding, "m_CharacterPadding");
    transfer.Transfer(impl.m_ConvertCase, "m_ConvertCase");

    // A dynamic font's packed glyphs never persist.
    dynamic_array<StoredCharacterInfo> rects(kMemFont);
    if constexpr (!TransferFunction::kIsReading)
    {
        if (!impl.IsDynamic())
            for (const CharacterInfo& c : impl.m_CharacterRects)
                rects.push_back(StoredCharacterInfo{uint32_t(c.index), c.uv, c.vert, c.advance, c.flipped});
    }
    transfer.Transfer(rects, "m_CharacterRects");
    transfer.Align();

    dynamic_array<StoredKerningPair> kerning(kMemFont);
    if constexpr (!TransferFunction::kIsReading)
    {
        for (const KerningPair& k : impl.m_KerningValues)
            kerning.push_back(StoredKerningPair{StoredKerningKey{k.first, k.second}, k.amount});
    }
    transfer.Transfer(kerning, "m_KerningValues");
    transfer.Transfer(impl.m_PixelScale, "m_PixelScale");
    transfer.Align();
    dynamic_array<char> data(kMemFont);
    if constexpr (!TransferFunction::kIsReading)
        data.assign(reinterpret_cast<const char*>(impl.m_FontData.data()),
                    reinterpret_cast<const char*>(impl.m_FontData.data()) + impl.m_FontData.size());
    transfer.Transfer(data, "m_FontData");
    transfer.Align();
    transfer.Align();
    transfer.Transfer(impl.m_Ascent, "m_Ascent");
    transfer.Transfer(impl.m_Descent, "m_Descent");
    transfer.Transfer(impl.m_DefaultStyle, "m_DefaultStyle");
    transfer.Transfer(impl.m_FontNames, "m_FontNames");
    transfer.Align();
    transfer.Transfer(m_FallbackFonts, "m_FallbackFonts");
    transfer.Align();
    transfer.Align();
    transfer.Transfer(impl.m_FontRenderingMode, "m_FontRenderingMode");

    if constexpr (TransferFunction::kIsReading)
    {
        // Truncated; a stored size no 32-bit number holds is clamped, NaN is 0.
        if (!(fontSize == fontSize))
            impl.m_FontSize = 0;
        else if (fontSize >= 2147483648.f)
            impl.m_FontSize = INT32_MAX;
        else if (fontSize <= -2147483648.f)
            impl.m_FontSize = INT32_MIN;
        else
            impl.m_FontSize = int32_t(fontSize);
        // Must come before the descent step, which uses the corrected spacing; version 1 data goes
        // through both. An ascent of 1 and a stored spacing of 0.25 give a spacing of 1.25 and
        // then a descent of -0.25.
        if (transfer.IsStoredVersionAtMost(1))
            impl.m_LineSpacing += 1.f;
        if (transfer.IsStoredVersionAtMost(4))
            impl.m_Descent = impl.m_Ascent - impl.m_LineSpacing;
        impl.m_CharacterRects.clear();
        if (!impl.IsDynamic())
        {
            for (const StoredCharacterInfo& s : rects)
            {
                // The members that are not stored keep the defaults of CharacterInfo.
                CharacterInfo c;
                c.index = int32_t(s.index);
                c.uv = s.uv;
                c.vert = s.vert;
                c.advance = s.advance;
                c.flipped = s.flipped;
                impl.m_CharacterRects.push_back(c);
            }
        }
        // Other transfer types compile this block out, so the grid fields are not part of the
        // current layout.
        if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
        {
            // Fonts of the third version and before could be a grid of equal
            // cells over their texture instead of a character table.
            bool grid = false;
            if (transfer.IsStoredVersionAtMost(3) && !impl.IsDynamic())
                transfer.Transfer(grid, "m_GridFont");
            if (grid)
            {
                int32_t columns = 0, rows = 0;
                transfer.Transfer(columns, "m_FontCountX");
                transfer.Transfer(rows, "m_FontCountY");
                dynamic_array<StoredGridKerning> advances(kMemFont);
                transfer.Transfer(advances, "m_PerCharacterKerning");
                // The product is taken in 64 bits, as 70000 x 70000 would overflow 32. A 256 x 256
                // grid just passes; a refused one is logged and the rest of the font still loads.
                if (columns <= 0 || rows <= 0 || int64_t(columns) * rows > kMaxGridCells)
                    ErrorString(FormatString("A grid font of %d columns and %d rows cannot be read; it has no "
                                             "characters.",
                                             columns, rows)
                                    .c_str());
                else
                {
                    // Replaces the scale read earlier and also carries the column count: 16
                    // columns are kept as -16.
                    impl.m_PixelScale = -float(columns);
                    AppendGridCharacters(impl, columns, rows, advances);
                }
            }
        }
        impl.m_KerningValues.clear();
        for (const StoredKerningPair& k : kerning)
            impl.m_KerningValues.push_back(KerningPair{k.first.first, k.first.second, k.second});
        // Orders pairs by first character, then second, whatever order they were stored in.
        // Repeated keys are kept, and their order among themselves is not fixed, as std::sort is
        // not stable.
        std::sort(impl.m_KerningValues.begin(), impl.m_KerningValues.end(),
                  [](const KerningPair& a, const KerningPair& b)
                  { return a.first != b.first ? a.first < b.first : a.second < b.second; });
        impl.m_FontData.clear();
        impl.m_FontData.assign(reinterpret_cast<const uint8_t*>(data.data()),
                               reinterpret_cast<const uint8_t*>(data.data()) + data.size());
    }
}
ORVEX_IMPLEMENT_TRANSFERS(Font)

void RegisterFontClass()
{
    // Text meshes are the other stored class of the module; whoever reads or
    // writes fonts reads and writes them too.
    TextRenderingPrivate::RegisterTextMeshClass();
    // A second call stops here, so the font type is registered once.
    if (TypeRegistry::FindByClassID(Font::kClassID) == &Font::s_TypeRecord)
        return;
    TypeRegistrationDesc desc{&Font::s_TypeRecord};
    desc.initialize = &InitializeFontClass;
    desc.cleanup = &CleanupFontClass;
    TypeRegistry::RegisterType(desc);
}
} // namespace TextRendering
