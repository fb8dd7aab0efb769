#pragma once
// TextRenderingPrivate::TextMesh: a text shown in the 3D scene. It keeps the
// text and its settings, asks the generator cache for the laid-out text, and
// copies that mesh into a hidden mesh of its own, scaled by the character size
// and the font's pixel scale and placed by the anchor and alignment. The mesh
// renderer of its game object draws that mesh.
#include <cstdint>

#include "engine/core/math/Color.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/strings/CoreString.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/Component.h"
#include "engine/objects/persistence/PPtr.h"
#include "engine/objects/persistence/TransferDeclarations.h"
#include "engine/text-and-canvas/Font.h"

class Mesh;

namespace TextRenderingPrivate
{
class TextMesh : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(TextMesh, Orvex::Component)
    ORVEX_DECLARE_TRANSFERS()
public:
    static constexpr int32_t kClassID = kClassID_TextMesh;
    static constexpr int32_t kStoredVersion = 3;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    TextMesh(MemoryLabel label, ObjectCreationMode mode);
    ~TextMesh() override;

    void Reset() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CleanupBeforeDestroy() override;

    const CoreString& GetText() const { return m_Text; }
    // An equal text changes nothing; another one is stored and applied.
    void SetText(const CoreString& text);

    PPtr<TextRendering::Font> GetFontPPtr() const { return m_Font; }
    void SetFont(PPtr<TextRendering::Font> font) { m_Font = font; }
    // "m_Font" when it resolves, else the builtin font (null when there is none).
    TextRendering::Font* GetFont() const;

    float m_OffsetZ = 0.f;
    int16_t m_Alignment = 0;
    int16_t m_Anchor = 0;
    float m_CharacterSize = 1.f;
    float m_LineSpacing = 1.f;
    float m_TabSize = 4.f;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    ColorRGBA32 m_Color{255, 255, 255, 255};
    bool m_RichText = true;

    // The hidden mesh; created on first use.
    Mesh* GetMesh();
    Mesh* GetMeshIfExists() const { return m_Mesh; }
    // Gives the game object's mesh renderer this mesh and, lacking a material,
    // the font's material.
    void SetupMeshRenderer();
    // Lays the text out (through the cache) into the mesh.
    void ApplyToMesh();
    // The generator-to-mesh transform of the last application.
    static Matrix4x4f BuildTransform(float characterSize, float pixelScale, float anchorX, float anchorY,
                                     float offsetZ);

    // Regenerates every live text mesh after the generator cache was emptied
    // (a font texture rebuilt, a device reset).
    static void ApplyAllTextMeshes();
    // Destroys the meshes of text meshes destroyed since the last call (main thread).
    static void DestroyPendingMeshes();
    static void InitializeClass();

private:
    CoreString m_Text{kMemTextRendering};
    PPtr<TextRendering::Font> m_Font;
    Mesh* m_Mesh = nullptr;
};

// Registers the class with its message handler; safe to call again.
void RegisterTextMeshClass();
} // namespace TextRenderingPrivate
