#pragma once
// The font asset: a static font's fixed character table into a prepared
// texture, or a dynamic font's font file (or family names) rendered on demand
// into its own texture. The working state lives in FontImpl.
#include "engine/objects/ClassIDs.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/persistence/PPtr.h"
#include "engine/text-and-canvas/FontImpl.h"
#include "engine/transfer/TransferMacros.h"

class Material;
class Texture;
class Texture2D;

namespace TextRendering
{
// Draws a dynamic font's glyphs into a Texture2D of one-byte alpha, keeping
// its CPU image so that a request applies once.
class Texture2DFontTexture : public IFontTexture
{
public:
    void Bind(Texture2D* texture) { m_Texture = texture; }
    Texture2D* GetBound() const { return m_Texture; }
    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
    bool Reinitialise(int32_t width, int32_t height) override;
    void Upload(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* pixels) override;
    bool KeepsCPUImage() const override { return true; }
    void Apply() override;

private:
    Texture2D* m_Texture = nullptr;
};

class Font : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Font, NamedObject)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    Font(MemoryLabel label, ObjectCreationMode mode);
    ~Font() override;

    static constexpr int kClassID = kClassID_Font;
    static constexpr int kStoredVersion = 5;

    void Reset() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void SetName(const char* name) override;

    FontImpl& GetImpl() { return *m_Impl; }
    const FontImpl& GetImpl() const { return *m_Impl; }
    // "m_Texture" as a Texture2D; null when it names none.
    Texture2D* ResolveTexture2D() const;

    PPtr<Material> m_DefaultMaterial;
    PPtr<Texture> m_Texture;
    dynamic_array<PPtr<Font>> m_FallbackFonts{kMemFont};

private:
    void BindTexture();
    FontImpl* m_Impl = nullptr;
    Texture2DFontTexture m_TextureAdaptor;
};

// Registers the font class with its start-up (FreeType, the field rename of
// stored characters) and shut-down, and the text mesh class beside it.
void RegisterFontClass();
} // namespace TextRendering
