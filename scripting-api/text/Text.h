#pragma once
// The text module's script face: fonts (with the notice that a dynamic font's
// texture was rebuilt), text meshes' texts, and text generators that lay a
// string out through the native generator and hand back vertices, character
// and line records, keeping the last result while text and settings stay.
#include <cstdint>

#include "System/Collections/Generic/List.h"
#include "core/math/Color.h"
#include "core/math/Geometry.h"
#include "core/math/Vector.h"
#include "core/objects/Component.h"
#include "core/objects/Object.h"
#include "graphics/Material.h"
#include "zaltro/delegate.h"
#include "zaltro/gc.h"

namespace OrvexEngine
{
class Font : public Object
{
    ZALTRO_DECLARE(Font)
public:
    class FontTextureRebuildCallback final : public zaltro::DelegateOf<void()>
    {
        ZALTRO_DECLARE(FontTextureRebuildCallback)
    };
    class TextureRebuiltHandler final : public zaltro::DelegateOf<void(Ref<Font>)>
    {
        ZALTRO_DECLARE(TextureRebuiltHandler)
    };
    struct Statics
    {
        Ref<TextureRebuiltHandler> textureRebuilt;
    };
    ZALTRO_STATICS(Statics)

    // Never set in this program; invoked after the static event.
    Ref<FontTextureRebuildCallback> m_FontTextureRebuildCallback;

    void ctor() {}
    Ref<Material> get_material();
    bool HasCharacter(char16_t c);
    bool get_dynamic();
    int32_t get_fontSize();

    static void add_textureRebuilt(Ref<TextureRebuiltHandler> handler);
    static void remove_textureRebuilt(Ref<TextureRebuiltHandler> handler);
    // The engine's notice after a rebuild of the font's texture.
    static void InvokeTextureRebuilt_Internal(Ref<Font> font);
};

class TextMesh : public Component
{
    ZALTRO_DECLARE(TextMesh)
public:
    void ctor() {}
    Ref<System::String> get_text();
    void set_text(Ref<System::String> value);
};

// The records the native generator fills; layouts shared with native code.
struct UIVertex
{
    ZALTRO_DECLARE(UIVertex)
    Vector3 position;
    Vector3 normal;
    Color32 color;
    Vector2 uv0;
    Vector2 uv1;
    Vector2 uv2;
    Vector2 uv3;
    Vector4 tangent;
};
static_assert(sizeof(UIVertex) == 76, "UIVertex is read by native code");

struct UICharInfo
{
    ZALTRO_DECLARE(UICharInfo)
    Vector2 cursorPos;
    float charWidth;
};
static_assert(sizeof(UICharInfo) == 12, "UICharInfo is filled by native code");

struct UILineInfo
{
    ZALTRO_DECLARE(UILineInfo)
    int32_t startCharIdx;
    int32_t height;
    float topY;
    float leading;
};
static_assert(sizeof(UILineInfo) == 16, "UILineInfo is filled by native code");

struct TextGenerationSettings
{
    ZALTRO_DECLARE(TextGenerationSettings)
    Ref<Font> font;
    Color color;
    int32_t fontSize;
    float lineSpacing;
    bool richText;
    float scaleFactor;
    int32_t fontStyle;
    int32_t textAnchor;
    bool alignByGeometry;
    bool resizeTextForBestFit;
    int32_t resizeTextMinSize;
    int32_t resizeTextMaxSize;
    bool updateBounds;
    int32_t verticalOverflow;
    int32_t horizontalOverflow;
    Vector2 generationExtents;
    Vector2 pivot;
    bool generateOutOfBounds;

    // Whether a generator may reuse a result made with `other`: the numbers
    // compared approximately, the font by engine-object equality, the
    // out-of-bounds flag not at all.
    bool Equals(const TextGenerationSettings& other) const;
    static bool CompareColors(Color a, Color b);
    static bool CompareVector2(Vector2 a, Vector2 b);
};

class TextGenerator : public System::Object
{
    ZALTRO_DECLARE(TextGenerator)
public:
    // The native generator; 0 once disposed.
    intptr_t m_Ptr;
    Ref<System::String> m_LastString;
    TextGenerationSettings m_LastSettings;
    bool m_HasGenerated;
    int32_t m_LastValid;
    Ref<System::Collections::Generic::List<UIVertex>> m_Verts;
    Ref<System::Collections::Generic::List<UICharInfo>> m_Characters;
    Ref<System::Collections::Generic::List<UILineInfo>> m_Lines;
    bool m_CachedVerts;
    bool m_CachedCharacters;
    bool m_CachedLines;

    void ctor() { ctor(50); }
    void ctor(int32_t initialCapacity);
    void Finalize() override;
    void Dispose();

    bool Populate(Ref<System::String> text, TextGenerationSettings settings);
    // 0 on success, else the error bits (4: no font).
    int32_t PopulateWithError(Ref<System::String> text, TextGenerationSettings settings);
    // As Populate, logging the generator's errors against the context.
    bool PopulateWithErrors(Ref<System::String> text, TextGenerationSettings settings,
                            Ref<OrvexEngine::Object> context);
    // Only dynamic fonts take a size, a style or best fit: the settings a
    // generation really uses, with a warning for each override dropped.
    static TextGenerationSettings ValidatedSettings(TextGenerationSettings settings);
    float GetPreferredWidth(Ref<System::String> text, TextGenerationSettings settings);
    float GetPreferredHeight(Ref<System::String> text, TextGenerationSettings settings);
    void Invalidate() { m_HasGenerated = false; }

    Rect get_rectExtents();
    int32_t get_characterCount();
    int32_t get_characterCountVisible() { return get_characterCount() - 1; }
    int32_t get_lineCount();
    void GetVertices(Ref<System::Collections::Generic::List<UIVertex>> vertices);
    void GetCharacters(Ref<System::Collections::Generic::List<UICharInfo>> characters);
    void GetLines(Ref<System::Collections::Generic::List<UILineInfo>> lines);
    Ref<System::Collections::Generic::List<UIVertex>> get_verts();

private:
    int32_t PopulateAlways(Ref<System::String> text, const TextGenerationSettings& settings);
};
} // namespace OrvexEngine
