#pragma once
// Glyph rasterisation: one FreeType library per process, its memory under the
// "Font" label; faces from embedded font data or from installed font files
// found by family name; one character at one pixel size and style rendered
// into an 8-bit coverage bitmap with its quad and advance.
#include <cstddef>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Rectf.h"
#include "engine/core/strings/CoreString.h"

typedef struct FT_FaceRec_* FT_Face;
typedef struct FT_LibraryRec_* FT_Library;

namespace TextRendering
{
enum FontStyleBits : int32_t
{
    kStyleBold = 1,
    kStyleItalic = 2,
};

// Creates the library (reporting "Could not initialize FreeType" on failure);
// false when it could not be made. Idempotent.
bool InitializeFontEngine();
void CleanupFontEngine();
FT_Library GetFontLibrary();
// Blocks the library holds from the memory manager right now.
int64_t GetFontEngineLiveBlocks();

// Load flags of a rendering mode (0 smooth, 1 hinted smooth, 2 hinted raster,
// 3 system default); other modes report and render smooth.
int32_t GetFontRenderingLoadFlags(int32_t mode);

// Faces: the data must outlive the face. Null on failure.
FT_Face OpenFaceFromMemory(const uint8_t* data, size_t size, int32_t faceIndex);
FT_Face OpenFaceFromFile(const char* path, int32_t faceIndex);
void CloseFace(FT_Face face);
int32_t GetFaceStyleBits(FT_Face face);
bool FaceHasCharacter(FT_Face face, uint32_t code);
// The family name, "Unreadeable font name." for a face without one.
const char* GetFaceFamilyName(FT_Face face);
// Ascender and line height of a face at a pixel size (pixels per em); false
// for a face without design units.
bool GetFaceMetrics(FT_Face face, int32_t pixelSize, float& ascent, float& lineSpacing);
// Distance from the baseline to the bottom at a pixel size (negative below it).
float GetFaceDescent(FT_Face face, int32_t pixelSize);

// An open face per (family, style), closed with the map.
class FontFaceMap
{
public:
    FontFaceMap() : m_Entries(kMemFont) {}
    ~FontFaceMap() { Clear(); }
    FontFaceMap(const FontFaceMap&) = delete;
    FontFaceMap& operator=(const FontFaceMap&) = delete;

    FT_Face Find(const CoreString& family, int32_t style) const;
    // Keeps an existing entry (and closes the new face) when the key is taken.
    void Insert(const CoreString& family, int32_t style, FT_Face face);
    bool Empty() const { return m_Entries.empty(); }
    size_t Size() const { return m_Entries.size(); }
    void Clear();

private:
    struct Entry
    {
        CoreString family;
        int32_t style;
        FT_Face face;
    };
    size_t LowerBound(const CoreString& family, int32_t style) const;
    dynamic_array<Entry> m_Entries;
};

// The process-wide fallback family names, built on first use: the desktop
// names, then every name of the device's fallback list (from the source set
// below; none without one), then "LastResort".
const dynamic_array<CoreString>& GetFallbackFontNames();
// The device's fallback font list, a null-terminated array of family names
// (the shell's); set before the first text is laid out.
void SetDeviceFallbackFontNamesSource(const char* const* (*source)());

// Finds the face of an installed family through the machine's font lookup and
// the registry of scanned files; the face is stored in faces under the key.
FT_Face FindSystemFace(FontFaceMap& faces, const CoreString& family, int32_t style);
// Forgets every scanned file and missing family (tests and shut-down).
void ResetOSFontRegistry();
// How many times the machine was asked for a family (tests of the registry).
int32_t GetOSFontLookupCount();

struct RenderedGlyph
{
    const uint8_t* bitmap = nullptr; // null when width x rows is 0
    int32_t width = 0;
    int32_t rows = 0;
    int32_t pitch = 0;
    Rectf quad{0, 0, 0, 0};
    float advance = 0.f;
};

// Renders one character of a face; false when the face has no glyph for it
// or FreeType fails. The bitmap stays valid until the next render.
bool RenderFaceGlyph(FT_Face face, uint32_t code, int32_t size, int32_t style, float scale, int32_t renderingMode,
                     RenderedGlyph& out);
} // namespace TextRendering
