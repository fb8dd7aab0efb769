#pragma once
// The working part of a font asset: the character table and its sorted cache,
// kerning, the faces of a dynamic font and the packer of its font texture.
// Main thread only.
#include <cstddef>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Rectf.h"
#include "engine/core/registration/CallbackArray.h"
#include "engine/core/strings/CoreString.h"
#include "engine/text-and-canvas/FontEngine.h"
#include "engine/text-and-canvas/RichText.h"

namespace TextRendering
{
struct CharacterInfo
{
    int32_t index = 0;
    Rectf uv;
    Rectf vert;
    float advance = 0.f;
    int32_t size = 0;
    int32_t style = 0;
    float scale = 1.f;
    int32_t lastUsedFrame = 0;
    bool flipped = false;
};

struct KerningPair
{
    uint16_t first = 0;
    uint16_t second = 0;
    float amount = 0.f;
};

// The texture a dynamic font draws into: one byte of alpha per texel.
class IFontTexture
{
public:
    virtual ~IFontTexture() = default;
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    // Makes it width x height, cleared to zero; false on failure.
    virtual bool Reinitialise(int32_t width, int32_t height) = 0;
    // Writes a tight block of rows; when the texture keeps a CPU image the
    // caller applies once after a batch of uploads.
    virtual void Upload(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* pixels) = 0;
    virtual bool KeepsCPUImage() const = 0;
    virtual void Apply() = 0;
};

// A font texture held in memory (the image the device copy is made from).
class FontTextureImage : public IFontTexture
{
public:
    FontTextureImage() : m_Pixels(kMemFont) {}
    int32_t GetWidth() const override { return m_Width; }
    int32_t GetHeight() const override { return m_Height; }
    bool Reinitialise(int32_t width, int32_t height) override;
    void Upload(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* pixels) override;
    bool KeepsCPUImage() const override { return true; }
    void Apply() override { ++m_ApplyCount; }

    uint8_t At(int32_t x, int32_t y) const { return m_Pixels[size_t(y) * size_t(m_Width) + size_t(x)]; }
    const uint8_t* Pixels() const { return m_Pixels.data(); }
    int32_t ApplyCount() const { return m_ApplyCount; }
    int32_t ReinitialiseCount() const { return m_ReinitialiseCount; }

private:
    dynamic_array<uint8_t> m_Pixels;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_ApplyCount = 0;
    int32_t m_ReinitialiseCount = 0;
};

// Error bits of a lookup from a static font.
enum FontLookupErrors : int32_t
{
    kFontErrorSize = 1,
    kFontErrorStyle = 2,
};

constexpr int32_t kMaxFontSize = 500;
constexpr int32_t kConvertCaseDynamic = -2;

class FontImpl
{
public:
    FontImpl();
    ~FontImpl();
    FontImpl(const FontImpl&) = delete;
    FontImpl& operator=(const FontImpl&) = delete;

    // --- the font's own values (kept here so that layout needs only this record)
    CoreString m_Name{kMemFont};
    float m_LineSpacing = 0.1f;
    int32_t m_FontSize = 0;
    IFontTexture* m_Texture = nullptr; // not owned

    // --- stored fields
    dynamic_array<KerningPair> m_KerningValues{kMemFont}; // sorted by (first, second)
    float m_Tracking = 1.f;
    int32_t m_CharacterSpacing = 0;
    int32_t m_CharacterPadding = 1;
    int32_t m_AsciiStartOffset = 0;
    int32_t m_ConvertCase = 0;
    float m_PixelScale = 0.1f;
    dynamic_array<CharacterInfo> m_CharacterRects{kMemFont};
    dynamic_array<uint8_t> m_FontData = dynamic_array<uint8_t>(kMemFont);
    dynamic_array<CoreString> m_FontNames{kMemFont};
    dynamic_array<FontImpl*> m_FallbackFonts{kMemFont};
    uint32_t m_DefaultStyle = 0;
    float m_Ascent = 0.f;
    float m_Descent = 0.f;
    int32_t m_FontRenderingMode = 0;

    bool IsDynamic() const { return m_ConvertCase == kConvertCaseDynamic; }
    // Tracking 1, offset 0, no case conversion, line spacing 0.1.
    void Reset();

    int32_t ConvertCharacter(int32_t code) const;
    // Awake step: the sorted cache from the table (index -1 = position, size 0 = font size).
    void RebuildCharacterCache();
    // The whole awake: cache; dynamic fonts load their data and reset the texture.
    void AwakeFromLoad(bool notifyScripts);

    bool LookupCharacter(int32_t code, int32_t size, int32_t style, float scale, int32_t& errors, Rectf& uv,
                         Rectf& vert, bool& flipped);
    float GetCharacterAdvance(int32_t code, int32_t size, int32_t style, float scale, int32_t& errors);
    // The cached glyph a lookup answers (null when not cached); its advance is without tracking.
    const CharacterInfo* FindCharacter(int32_t code, int32_t size, int32_t style, float scale, int32_t& errors);
    bool HasCharacter(int32_t code);
    bool GetKerning(int32_t previous, int32_t code, float& amount) const;
    const dynamic_array<CharacterInfo>& GetCharacterCache() const { return m_Cache; }

    // --- glyphs through FreeType
    void LoadFontData();
    FT_Face FindFaceForKey(const CoreString& name, int32_t style);
    FT_Face FindOSFontFace(int32_t style, uint32_t code);
    bool RenderGlyph(uint32_t code, int32_t size, int32_t style, float scale, RenderedGlyph& out);
    FontFaceMap& GetFaces() { return m_Faces; }

    // --- the dynamic texture
    bool CacheCharacters(const char16_t* codes, size_t count, int32_t size, int32_t style,
                         const dynamic_array<RichTextFormatChange>* changes, float scale);
    bool AddGlyphToTexture(int32_t code, int32_t size, int32_t style, float scale);
    void GrowDynamicTexture(int32_t glyphSize);
    bool ResetDynamicTexture();

    int32_t GetTextureWidth() const { return m_TexWidth; }
    int32_t GetTextureHeight() const { return m_TexHeight; }
    int32_t GetBlockSize() const { return m_BlockSize; }
    int32_t GetBlockIndex() const { return m_BlockIndex; }
    void SetTextureSize(int32_t width, int32_t height)
    {
        m_TexWidth = width;
        m_TexHeight = height;
    }

    // The frame count stamped on glyphs a layout asks for.
    static void SetFrameCountSource(int32_t (*source)());
    static int32_t CurrentFrame();
    // The largest texture side the device takes (at most 4096 is used).
    static void SetMaxTextureSize(int32_t size);
    static int32_t GetMaxTextureSize();
    // The builtin font used when no face has a character.
    static void SetBuiltinFont(FontImpl* font);
    // Called after a rebuild: every text that used a font is regenerated
    // (list of void(FontImpl*)), and once per outermost rebuild scripts are told
    // (list of void(FontImpl*)).
    static CallbackArray& RefreshTextsCallbacks();
    static CallbackArray& TextureRebuiltCallbacks();

private:
    struct Position
    {
        int32_t x, y;
    };
    struct PlacedRect
    {
        int32_t x, y, width, height;
    };
    size_t CacheLowerBound(int32_t index, int32_t size, int32_t style, float scale) const;
    CharacterInfo* FindCached(int32_t index, int32_t size, int32_t style, float scale);
    void InsertCached(const CharacterInfo& info);
    int32_t ClampSize(int32_t size) const;
    bool FitsAt(int32_t x, int32_t y, int32_t width, int32_t height) const;
    void InsertPosition(int32_t x, int32_t y);
    size_t PositionLowerBound(const Position& p) const;
    FT_Face FindFaceForChar(const CoreString& name, int32_t style, uint32_t code);
    void ResetPacker();

    dynamic_array<CharacterInfo> m_Cache{kMemFont};
    FontFaceMap m_Faces;
    int32_t m_TexWidth = 256;
    int32_t m_TexHeight = 256;
    int32_t m_BlockIndex = 0;
    int32_t m_BlockSize = 1;
    dynamic_array<PlacedRect> m_Placed{kMemFont};
    dynamic_array<Position> m_Free{kMemFont}; // by x + y, ties by smaller x
    size_t m_Cursor = 0;
    dynamic_array<uint8_t> m_Scratch = dynamic_array<uint8_t>(kMemFont);
};
// The index of the character whose advance makes the sum pass width (the
// text's own size when none does), -1 when a character is not in the font.
// The characters are first cached at the font's own size, style 0.
int32_t GetCharacterIndexAtWidth(FontImpl& font, const char16_t* text, size_t length, int32_t size, int32_t style,
                                 float width);
} // namespace TextRendering
