/*
 * Declares components that each carry the references and numbers for one visual change and a
 * method that applies it. The highlight component is the only one with paired on and off handling;
 * the others apply their value once per call. The engine reaches the methods through the names
 * registered in the source file, so the C++ names here need not match its messages.
 */
#pragma once
// Setters and fitters: the sprite highlight through a material property
// block (read by the sprite-highlight shader) and the background's scale to
// screens wider than 16:9.

#include "System/Collections/Generic/List.h"
#include "core/math/Color.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "graphics/Sprite.h"

class MaterialColorSetter final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(MaterialColorSetter)
    OrvexEngine::Color color;
    // Found on the component's own object by Setup or SwitchOn, whichever runs first.
    Ref<OrvexEngine::SpriteRenderer> targetRenderer;
    // A whole number here, turned into a float when handed to the shader.
    int32_t amount;

    void ctor();
    void Setup();
    void SwitchOn();
    void SwitchOff();
    // Passing false still writes color and amount; only the switch value differs.
    void Apply(bool on);

    // The shader's three properties (data/shaders/SpriteHighlight.shader).
    static constexpr const char* kShaderPropSwitch = "_HighlightOn";
    static constexpr const char* kShaderPropColor = "_HighlightColor";
    static constexpr const char* kShaderPropAmount = "_HighlightAmount";
};

namespace OrvexEngine::UI
{
class UIImage;
class UIText;
} // namespace OrvexEngine::UI

// A list row: the kind's icon, name and stock count.
class TextSetter final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(TextSetter)
    Ref<OrvexEngine::UI::UIImage> image;
    Ref<OrvexEngine::UI::UIText> nameText;
    Ref<OrvexEngine::UI::UIText> countText;
    void Fill(int32_t kind);
};

class SpriteSetter final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(SpriteSetter)
    Ref<System::Collections::Generic::List<Ref<OrvexEngine::Sprite>>> sprites;
    // Index of the entry last shown; Next raises it before reading the list.
    int32_t spriteIndex;
    void Next();
};

class RectSizeFitter final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(RectSizeFitter)
    Ref<OrvexEngine::GameObject> sizeSource;
    void Setup();
    void HandleEvent();
};

class SavedSpriteSwitch final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(SavedSpriteSwitch)
    Ref<OrvexEngine::Sprite> defaultSprite;
    Ref<OrvexEngine::Sprite> language1Sprite;
    void Setup();
    // Works for a scene sprite and a UI image alike.
    void ApplySprite(Ref<OrvexEngine::Sprite> sprite);
};

class SavedFlagActivator final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(SavedFlagActivator)
    void Setup();
};

class InfoButtonA final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(InfoButtonA)
    int32_t entryId;
    // Picks the table that entryId is a row of, so the two must be set together.
    bool monsterEntry;
    void Setup();
};

class InfoButtonB final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(InfoButtonB)
    int32_t entryId;
    void Setup();
};

class TableLabelSetter final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(TableLabelSetter)
    Ref<OrvexEngine::UI::UIText> label;
    void ShowEntry(int32_t entry);
    // Does nothing, but is registered by name, so a call by that name has a target.
    void Idle() {}
};

class BackgroundScaler final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(BackgroundScaler)
    void Setup();
};
