#pragma once
// EntryDetailPanel: the detail half of the item list window, beside the
// entry picker's grid. It shows one owned entry (values, refinement, bonus,
// technique, price and maker) or, in the picker's supply mode, one stock kind
// with its count; its buttons sell, equip, or load the supply of the dispatch
// slot's column and choose its refill kind.

#include "core/objects/Component.h"
#include "graphics/Sprite.h"

namespace OrvexEngine::UI
{
class UIImage;
class UIText;
} // namespace OrvexEngine::UI
class EntryPickerWindow;

class EntryDetailPanel final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(EntryDetailPanel)
    using UIText = OrvexEngine::UI::UIText;

    int32_t kindId;
    int32_t techniqueId;
    Ref<EntryPickerWindow> picker;
    Ref<OrvexEngine::SpriteRenderer> icon;
    Ref<UIText> titleText;
    Ref<UIText> typeText;
    Ref<UIText> nameText;
    Ref<UIText> valueText;
    Ref<UIText> refineText;
    Ref<UIText> bonusText;
    Ref<UIText> techniqueText;
    Ref<OrvexEngine::UI::UIImage> techniqueIcon;
    Ref<UIText> descriptionText;
    Ref<UIText> priceText;
    Ref<UIText> producerText;
    Ref<UIText> actionText;
    Ref<UIText> toggleText;
    int32_t shownIndex;
    int32_t returnIndex;
    Ref<UIText> masteryText;

    void Show(int32_t index, int32_t returnTo);
    void HandleEvent();
    // Selling waits for the end of the guided start: the tasks need what
    // the workshop makes until then. The guide's band says so.
    static void SaySellingWaits();
    void ToggleView();
    void ShowTechniqueInfo();
    void Close();
    void SellEntry(int32_t index);
    void SellAndShowNext(int32_t index);
    void SellAllOfKind(int32_t kind);

    // The band text of a technique id: 12 + i inside band i of the technique
    // table's bounds 0..4, else 346.
    static int32_t TechniqueBandText(int32_t technique);

private:
    void LoadSupply(int32_t k);
    void Pay(int32_t amount);
};
