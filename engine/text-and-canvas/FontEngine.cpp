/*
 * Turns font data or installed font files into FreeType faces, and faces into coverage bitmaps, on
 * top of one library whose memory comes from the engine's allocator. InitializeFontEngine has to
 * run first, since opening a face or rendering a glyph fails while g_Library is null. A family
 * name goes through FindSystemFace, which asks the platform once per family and style, remembers
 * the answer in a process-wide registry, and stores the opened face in the caller's FontFaceMap,
 * which then owns it. RenderFaceGlyph takes such a face and hands back a bitmap it still owns, so
 * callers copy the pixels before rendering again.
 */
#include "engine/text-and-canvas/FontEngine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_MODULE_H

#include <cmath>
#include <cstring>

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "platform/services/SystemFonts.h"

namespace TextRendering
{
namespace
{
FT_Library g_Library = nullptr;
FT_Memory g_Memory = nullptr;
// Counts blocks obtained through the three FreeType callbacks. g_Memory itself is allocated
// directly and is not included.
int64_t g_LiveBlocks = 0;
// Shared target for glyphs that FreeType does not deliver as 8-bit grey. It is initialised on
// first use, and its buffer belongs to the library's allocator.
FT_Bitmap g_ConvertBitmap;
bool g_ConvertBitmapUsed = false;
dynamic_array<CoreString>* g_FallbackNames = nullptr;
const char* const* (*s_DeviceFallbackNames)() = nullptr;

// The null-on-failure option matters: FreeType checks for null and turns it into an error code,
// which the callers here report as a failed open or render.
void* FontAlloc(FT_Memory, long size)
{
    void* p = AllocateWithLabel(size_t(size), 16, kMemFont, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (p != nullptr)
        ++g_LiveBlocks;
    return p;
}

void FontFree(FT_Memory, void* block)
{
    if (block == nullptr)
        return;
    --g_LiveBlocks;
    FreeWithLabel(block, kMemFont);
}

void* FontRealloc(FT_Memory, long, long newSize, void* block)
{
    void* p = ReallocateWithLabel(block, size_t(newSize), 16, kMemFont, kAllocateOptionReturnNullIfOutOfMemory,
                                  __FILE__, __LINE__);
    // A null block makes this a first allocation, so it is counted. Resizing a block that already
    // exists leaves the count alone.
    if (block == nullptr && p != nullptr)
        ++g_LiveBlocks;
    return p;
}

// The scanned-file registry: (family, style) -> (path, face index); an empty
// path remembers a family the machine does not have.
struct RegistryEntry
{
    CoreString family;
    int32_t style;
    CoreString path;
    int32_t faceIndex;
};

// Keys are unique because entries are added through AddIfMissing, so the first file that supplies
// a family and style keeps it. Pointers from Find last only until the next push_back, which may
// move the array.
struct OSFontRegistry
{
    dynamic_array<RegistryEntry> entries{kMemFont};
    dynamic_array<CoreString> scanned{kMemFont};
    int32_t lookups = 0;

    RegistryEntry* Find(const CoreString& family, int32_t style)
    {
        for (RegistryEntry& e : entries)
            if (e.style == style && e.family == family)
                return &e;
        return nullptr;
    }
    void AddIfMissing(const CoreString& family, int32_t style, const CoreString& path, int32_t faceIndex)
    {
        if (Find(family, style) == nullptr)
            entries.push_back(
                RegistryEntry{CoreString(family, kMemFont), style, CoreString(path, kMemFont), faceIndex});
    }
    bool IsScanned(const CoreString& path) const
    {
        for (const CoreString& s : scanned)
            if (s == path)
                return true;
        return false;
    }
};

OSFontRegistry* g_Registry = nullptr;

OSFontRegistry& Registry()
{
    if (g_Registry == nullptr)
        g_Registry = NewWithLabel(OSFontRegistry, kMemFont);
    return *g_Registry;
}

// Registers every scalable face of a file under its own family name and style, so one lookup also
// answers later requests for its sibling faces.
void ScanFontFile(OSFontRegistry& registry, const CoreString& path)
{
    FT_Long faceCount = 1;
    for (FT_Long i = 0; i < faceCount; ++i)
    {
        FT_Face face = OpenFaceFromFile(path.c_str(), int32_t(i));
        if (face == nullptr)
            break;
        // The number of faces is known only once face 0 is open, so the loop starts with a bound
        // of 1. A collection of 4 faces then raises it and indices 1 to 3 follow.
        if (i == 0)
            faceCount = face->num_faces;
        if (FT_IS_SCALABLE(face) && face->family_name != nullptr)
            registry.AddIfMissing(CoreString(face->family_name, kMemFont), GetFaceStyleBits(face), path, int32_t(i));
        CloseFace(face);
    }
    // Recorded even when no face could be opened, so a bad file is not parsed again for each
    // family that leads to it.
    registry.scanned.push_back(CoreString(path, kMemFont));
}
} // namespace

bool InitializeFontEngine()
{
    if (g_Library != nullptr)
        return true;
    g_Memory = static_cast<FT_Memory>(
        AllocateWithLabel(sizeof(*g_Memory), 16, kMemFont, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (g_Memory == nullptr)
    {
        ErrorString("FT_Init_FreeType: cannot allocate memory manager");
        ErrorString("Could not initialize FreeType");
        return false;
    }
    g_Memory->user = nullptr;
    g_Memory->alloc = FontAlloc;
    g_Memory->free = FontFree;
    g_Memory->realloc = FontRealloc;
    // FT_New_Library takes our allocator but registers no modules. Without FT_Add_Default_Modules
    // below, the library would have no font drivers or rasterisers.
    if (FT_New_Library(g_Memory, &g_Library) != 0)
    {
        g_Library = nullptr;
        FreeWithLabel(g_Memory, kMemFont);
        g_Memory = nullptr;
        ErrorString("Could not initialize FreeType");
        return false;
    }
    FT_Add_Default_Modules(g_Library);
    FT_Set_Default_Properties(g_Library);
    if (g_FallbackNames == nullptr)
        g_FallbackNames = NewWithLabel(dynamic_array<CoreString>, kMemFont, kMemFont);
    return true;
}

// The order matters: the conversion bitmap needs the library to be freed, and the library frees
// its own blocks through g_Memory, so that goes after both. Clearing the globals lets
// InitializeFontEngine start afresh.
void CleanupFontEngine()
{
    if (g_Library != nullptr)
    {
        if (g_ConvertBitmapUsed)
            FT_Bitmap_Done(g_Library, &g_ConvertBitmap);
        g_ConvertBitmapUsed = false;
        FT_Done_Library(g_Library);
        g_Library = nullptr;
    }
    if (g_Memory != nullptr)
    {
        FreeWithLabel(g_Memory, kMemFont);
        g_Memory = nullptr;
    }
    DeleteWithLabel(g_Registry, kMemFont);
    g_Registry = nullptr;
    DeleteWithLabel(g_FallbackNames, kMemFont);
    g_FallbackNames = nullptr;
}

FT_Library GetFontLibrary()
{
    return g_Library;
}

int64_t GetFontEngineLiveBlocks()
{
    return g_LiveBlocks;
}

// Modes 0 and 3 share the same flags. Mode 2 selects hinting for one-bit output and pairs with the
// mono render mode in RenderFaceGlyph. An unknown mode still gets usable flags after the error.
int32_t GetFontRenderingLoadFlags(int32_t mode)
{
    switch (mode)
    {
    case 0:
    case 3:
        return FT_LOAD_NO_HINTING;
    case 1:
        return FT_LOAD_DEFAULT;
    case 2:
        return FT_LOAD_TARGET_MONO;
    default:
        ErrorString("Unknown font rendering mode.");
        return FT_LOAD_NO_HINTING;
    }
}

FT_Face OpenFaceFromMemory(const uint8_t* data, size_t size, int32_t faceIndex)
{
    if (g_Library == nullptr || data == nullptr || size == 0)
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(g_Library, data, FT_Long(size), faceIndex, &face) != 0)
        return nullptr;
    return face;
}

FT_Face OpenFaceFromFile(const char* path, int32_t faceIndex)
{
    if (g_Library == nullptr || path == nullptr)
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(g_Library, path, faceIndex, &face) != 0)
        return nullptr;
    return face;
}

// Does nothing once the library is gone, because FT_Done_Library has already destroyed its
// remaining faces. A FontFaceMap may therefore be destroyed after CleanupFontEngine.
void CloseFace(FT_Face face)
{
    if (face != nullptr && g_Library != nullptr)
        FT_Done_Face(face);
}

int32_t GetFaceStyleBits(FT_Face face)
{
    int32_t bits = 0;
    if (face->style_flags & FT_STYLE_FLAG_BOLD)
        bits |= kStyleBold;
    if (face->style_flags & FT_STYLE_FLAG_ITALIC)
        bits |= kStyleItalic;
    return bits;
}

bool FaceHasCharacter(FT_Face face, uint32_t code)
{
    return face != nullptr && FT_Get_Char_Index(face, code) != 0;
}

const char* GetFaceFamilyName(FT_Face face)
{
    return (face != nullptr && face->family_name != nullptr) ? face->family_name : "Unreadeable font name.";
}

bool GetFaceMetrics(FT_Face face, int32_t pixelSize, float& ascent, float& lineSpacing)
{
    // Faces with bitmap strikes only can have no design units, and the division below would then
    // be by zero.
    if (face == nullptr || face->units_per_EM == 0)
        return false;
    // Design units scale by size over em: with 2048 units per em, an ascender of 1854 at size 16
    // gives 1854 * 16 / 2048 = 14.48 pixels.
    const float perUnit = float(pixelSize) / float(face->units_per_EM);
    ascent = float(face->ascender) * perUnit;
    lineSpacing = float(face->height) * perUnit;
    return true;
}

float GetFaceDescent(FT_Face face, int32_t pixelSize)
{
    if (face == nullptr || face->units_per_EM == 0)
        return 0.f;
    return float(face->descender) * float(pixelSize) / float(face->units_per_EM);
}

// Binary search for the first entry not below (family, style), ordered by family and then style.
// Find and Insert both rely on that order, and the result equals the entry count when every key is
// smaller.
size_t FontFaceMap::LowerBound(const CoreString& family, int32_t style) const
{
    size_t lo = 0, hi = m_Entries.size();
    while (lo < hi)
    {
        const size_t mid = (lo + hi) / 2;
        const Entry& e = m_Entries[mid];
        const bool less = e.family < family || (e.family == family && e.style < style);
        if (less)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

FT_Face FontFaceMap::Find(const CoreString& family, int32_t style) const
{
    const size_t i = LowerBound(family, style);
    if (i < m_Entries.size() && m_Entries[i].style == style && m_Entries[i].family == family)
        return m_Entries[i].face;
    return nullptr;
}

// Takes ownership of the face in every case. Since a taken key closes the new face, callers should
// fetch the usable one with Find afterwards.
void FontFaceMap::Insert(const CoreString& family, int32_t style, FT_Face face)
{
    const size_t i = LowerBound(family, style);
    if (i < m_Entries.size() && m_Entries[i].style == style && m_Entries[i].family == family)
    {
        // The same face inserted twice must stay open, as the map still refers to it.
        if (m_Entries[i].face != face)
            CloseFace(face);
        return;
    }
    m_Entries.insert(m_Entries.begin() + i, Entry{CoreString(family, kMemFont), style, face});
}

void FontFaceMap::Clear()
{
    for (Entry& e : m_Entries)
        CloseFace(e.face);
    m_Entries.clear();
}

void SetDeviceFallbackFontNamesSource(const char* const* (*source)())
{
    s_DeviceFallbackNames = source;
}

const dynamic_array<CoreString>& GetFallbackFontNames()
{
    if (g_FallbackNames == nullptr)
        g_FallbackNames = NewWithLabel(dynamic_array<CoreString>, kMemFont, kMemFont);
    // The list is filled once, so a device source set after this point has no effect until
    // CleanupFontEngine drops the list. That call also ends the life of the returned reference.
    if (g_FallbackNames->empty())
    {
        static const char* const kNames[] = {
            "Arial",         "Arial Unicode MS", "Helvetica Neue", "Microsoft Sans Serif", "Microsoft YaHei", "Gulim",
            "Malgun Gothic", "MS Gothic",        "Nirmala UI"};
        for (const char* n : kNames)
            g_FallbackNames->push_back(CoreString(n, kMemFont));
        if (s_DeviceFallbackNames != nullptr)
            if (const char* const* device = s_DeviceFallbackNames())
                for (; *device != nullptr; ++device)
                    g_FallbackNames->push_back(CoreString(*device, kMemFont));
        g_FallbackNames->push_back(CoreString("LastResort", kMemFont));
    }
    return *g_FallbackNames;
}

FT_Face FindSystemFace(FontFaceMap& faces, const CoreString& family, int32_t style)
{
    OSFontRegistry& registry = Registry();
    RegistryEntry* entry = registry.Find(family, style);
    // An entry with an empty path counts as known, so a missing family costs one platform lookup
    // and not one per character.
    if (entry == nullptr)
    {
        ++registry.lookups;
        const plat::services::SystemFont found = plat::services::FindSystemFont(
            std::string(family.c_str()), (style & kStyleBold) != 0, (style & kStyleItalic) != 0);
        const CoreString empty(kMemFont);
        if (!found.found || found.path.empty())
        {
            registry.AddIfMissing(family, style, empty, 0);
            return nullptr;
        }
        const CoreString path(found.path.c_str(), kMemFont);
        if (!registry.IsScanned(path))
            ScanFontFile(registry, path);
        const CoreString reported(found.family.c_str(), kMemFont);
        if (reported == family)
        {
            // The scan may have found the family without the wanted style, for instance no bold
            // face. The empty entry records that, and the caller can ask again with style 0.
            if (registry.Find(family, style) == nullptr)
                registry.AddIfMissing(family, style, empty, 0);
        }
        else
        {
            // The key becomes an alias of what the machine reported.
            const int32_t reportedStyle = (found.bold ? kStyleBold : 0) | (found.italic ? kStyleItalic : 0);
            RegistryEntry* target = registry.Find(reported, reportedStyle);
            if (target != nullptr)
            {
                // Copied out first because AddIfMissing may grow the array and leave target
                // dangling. If "A" bold is answered with "B" regular, ("A", 1) gets the path and
                // face index of ("B", 0).
                const CoreString targetPath(target->path, kMemFont);
                const int32_t targetIndex = target->faceIndex;
                registry.AddIfMissing(family, style, targetPath, targetIndex);
            }
            else
            {
                registry.AddIfMissing(family, style, empty, 0);
                registry.AddIfMissing(reported, reportedStyle, empty, 0);
            }
        }
        // Searched again because the entries added above may have moved the array.
        entry = registry.Find(family, style);
    }
    if (entry == nullptr || entry->path.empty())
        return nullptr;
    // The registry shares paths, not faces: each map opens its own face. A file that fails to open
    // here keeps its path and is tried again on the next call.
    FT_Face face = OpenFaceFromFile(entry->path.c_str(), entry->faceIndex);
    if (face != nullptr)
        faces.Insert(family, style, face);
    return faces.Find(family, style);
}

void ResetOSFontRegistry()
{
    DeleteWithLabel(g_Registry, kMemFont);
    g_Registry = nullptr;
}

int32_t GetOSFontLookupCount()
{
    return g_Registry != nullptr ? g_Registry->lookups : 0;
}

bool RenderFaceGlyph(FT_Face face, uint32_t code, int32_t size, int32_t style, float scale, int32_t renderingMode,
                     RenderedGlyph& out)
{
    out = RenderedGlyph();
    // Written as !(scale > 0) so that NaN is refused along with zero and negative scales.
    if (face == nullptr || g_Library == nullptr || size <= 0 || !(scale > 0.f))
        return false;
    const int32_t faceStyle = GetFaceStyleBits(face);
    FT_Matrix m;
    // Styles the face lacks are synthesised in 16.16 fixed point: 81920 / 65536 widens by 1.25 for
    // bold, and 16384 / 65536 slants by 0.25 for italic. The matrix is set on every call because
    // the face keeps it between glyphs.
    m.xx = ((style & kStyleBold) && !(faceStyle & kStyleBold)) ? 81920 : 65536;
    m.xy = ((style & kStyleItalic) && !(faceStyle & kStyleItalic)) ? 16384 : 0;
    m.yx = 0;
    m.yy = 65536;
    FT_Set_Transform(face, &m, nullptr);
    // Sizes are in 1/64 point, and at 72 dpi a point is a pixel. Size 16 at scale 2 gives 2048, an
    // em of 32 pixels.
    const FT_F26Dot6 charSize = FT_F26Dot6(std::lround(double(size) * scale * 64.0));
    if (FT_Set_Char_Size(face, charSize, charSize, 72, 72) != 0)
        return false;
    const FT_UInt glyphIndex = FT_Get_Char_Index(face, code);
    // Index 0 is the face's missing-glyph box. Failing here avoids drawing that box as if it were
    // the character.
    if (glyphIndex == 0)
        return false;
    const int32_t loadFlags = GetFontRenderingLoadFlags(renderingMode);
    if (FT_Load_Glyph(face, glyphIndex, loadFlags) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP)
    {
        const FT_Render_Mode mode = renderingMode == 2 ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL;
        if (FT_Render_Glyph(slot, mode) != 0)
            return false;
    }
    const FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        if (!g_ConvertBitmapUsed)
        {
            FT_Bitmap_Init(&g_ConvertBitmap);
            g_ConvertBitmapUsed = true;
        }
        // Expands the bitmap to one byte per pixel with rows padded to 4 bytes, so a width of 10
        // has a pitch of 12. Readers must step by pitch and not by width.
        if (FT_Bitmap_Convert(g_Library, bitmap, &g_ConvertBitmap, 4) != 0)
            return false;
        // Converted levels run 0..levels-1: stretch them to full coverage.
        if (g_ConvertBitmap.num_grays != 256 && g_ConvertBitmap.num_grays > 1)
        {
            // A one-bit glyph has 2 levels, so 1 becomes 255. With 4 levels, 2 becomes 2 * 255 / 3
            // = 170.
            const uint32_t levels = g_ConvertBitmap.num_grays;
            for (uint32_t r = 0; r < g_ConvertBitmap.rows; ++r)
            {
                uint8_t* row = g_ConvertBitmap.buffer + size_t(r) * size_t(std::abs(g_ConvertBitmap.pitch));
                for (uint32_t c = 0; c < g_ConvertBitmap.width; ++c)
                    row[c] = uint8_t(uint32_t(row[c]) * 255u / (levels - 1));
            }
            g_ConvertBitmap.num_grays = 256;
        }
        bitmap = &g_ConvertBitmap;
    }
    out.width = int32_t(bitmap->width);
    out.rows = int32_t(bitmap->rows);
    out.pitch = bitmap->pitch;
    // Dividing by scale returns to unscaled units: at scale 2, a top of 24 and 28 rows become 12
    // and -14. The height is negative because the quad runs down from its top edge.
    out.quad = Rectf(float(slot->bitmap_left) / scale, float(slot->bitmap_top) / scale, float(out.width) / scale,
                     -float(out.rows) / scale);
    // The advance is in 1/64 pixel and is rounded to a whole unit after unscaling: 1184 is 18.5
    // pixels, 9.25 at scale 2, and gives 9. FreeType does not apply the matrix to these metrics,
    // so synthetic bold keeps the regular advance.
    out.advance = std::floor(float(slot->metrics.horiAdvance) / 64.f / scale + 0.5f);
    out.bitmap = (out.width * out.rows != 0) ? bitmap->buffer : nullptr;
    return true;
}
} // namespace TextRendering
