#pragma once
// UIStatusPanel: one member of the roster: the editable name, portrait and
// description, the six stats with their equipment bonus and growth bars,
// the five equipment places, the technique places, and on request a page of
// element attack and resistance ranges. It steps through the members and
// keeps its buttons locked while the guided start or a running battle says so.

#include "System/Collections/Generic/List.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "graphics/Sprite.h"

namespace OrvexEngine::UI
{
class UIText;
class UIImage;
class UIButton;
class UIInputField;
} // namespace OrvexEngine::UI

class UIStatusPanel final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(UIStatusPanel)
    template <class T> using List = System::Collections::Generic::List<Ref<T>>;
    using Texts = List<OrvexEngine::UI::UIText>;
    using Images = List<OrvexEngine::UI::UIImage>;
    using Buttons = List<OrvexEngine::UI::UIButton>;
    using Sprites = List<OrvexEngine::Sprite>;

    int32_t memberIndex;
    Ref<OrvexEngine::UI::UIImage> portraitImage;
    Ref<Texts> statTexts; // entries 2 to 7 the six stats
    Ref<Texts> bonusTexts;
    Ref<Images> growthBars;
    // Each place's object also carries its glow (a MaterialColorSetter).
    Ref<List<OrvexEngine::SpriteRenderer>> equipSlots;
    Ref<Texts> equipTexts;
    Ref<Images> techniqueIcons;
    Ref<Texts> techniqueTexts;
    Ref<OrvexEngine::GameObject> detailPanel;
    Ref<OrvexEngine::UI::UIText> detailToggleText;
    Ref<Texts> detailLabels;
    Ref<Texts> detailValues;
    Ref<List<OrvexEngine::GameObject>> techniqueRowObjects;
    Ref<Buttons> guidedButtonsB;
    Ref<Buttons> guidedButtonsA;
    Ref<OrvexEngine::GameObject> renameButton;
    Ref<OrvexEngine::UI::UIInputField> nameInput;
    Ref<OrvexEngine::GameObject> badge;
    Ref<OrvexEngine::UI::UIText> descriptionText;
    Ref<Sprites> emptySlotSprites;
    Ref<Sprites> emptyTechniqueSprites;

    void Setup();
    void Refresh();
    void NextMember();
    void PreviousMember();
    void ToggleDetail();
    void ApplyName();
    void ShowRenameHelp();

private:
    void SetButtons(const Ref<Buttons>& buttons, bool on);
    void StepMember(int32_t direction);
};
