/*
 * Serves one equipment place of the member shown in the status window: it opens a picker for the
 * place, empties it, or shows details of what it holds. The member index is read from the status
 * panel at each press, so the button stores only its place. OpenChooser turns the member's
 * techniques into a picker mode, while ShowInfo reads the saved equipment row and fills the detail
 * panel on the item list window. Both use that window, but only OpenChooser shows the reward
 * window over it.
 */
#include "game/menus/windows/EquipPlaceButton.h"

#include "core/objects/GameObject.h"
#include "core/objects/Transform.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/EntryRecord.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/GroupedDigits.h"
#include "game/core/texts/TextIds.h"
#include "game/core/texts/TextPieces.h"
#include "game/menus/lists/ListTexts.h"
#include "game/menus/windows/UIManager.h"
#include "game/menus/windows/UIStatusPanel.h"
#include "game/menus/windows/WindowControls.h"
#include "game/menus/workshop/EntryDetailPanel.h"
#include "game/menus/workshop/EntryPickerWindow.h"
#include "game/menus/workshop/MenuTexts.h"
#include "game/scene/effects/Setters.h"
#include "game/scene/formulas/GameFormula.h"
#include "graphics/Sprite.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/layout/RectGeometry.h"
#include "ui-library/text/UIText.h"
#include "zaltro/register.h"

using namespace TextPieces;
using namespace WindowControls;
using String = System::String;
using TextList = SaveTables::TextList;
using OrvexEngine::GameObject;
using OrvexEngine::UI::UIText;
using IntList = System::Collections::Generic::List<int32_t>;

namespace
{
// A plain search that also answers false for an empty list.
bool Has(const Ref<IntList>& ids, int32_t id)
{
    for (int32_t i = 0; i < ids->Count(); ++i)
        if ((*ids)[i] == id)
            return true;
    return false;
}

// This needs the status window and its panel to exist, as neither is tested here.
int32_t Member()
{
    return GameState::uiManager->statusWindow->GetComponent<UIStatusPanel>()->memberIndex;
}

Ref<IntList> Techniques(int32_t member)
{
    Ref<IntList> ids = zaltro::New<IntList>();
    Ref<TextList> row = (*SaveTables::MemberRows())[member];
    // Columns 13 to 17 hold the technique ids. 999 marks an empty one and is also the fallback, so
    // both cases are left out and the list may come back empty.
    for (int32_t k = 13; k <= 17; ++k)
        if (const int32_t id = RowValues::ParsedOr(row, k, 999); id != 999)
            ids->Add(id);
    return ids;
}

void ShowParent(const Ref<UIText>& text, bool on)
{
    text->get_transform()->get_parent()->get_gameObject()->SetActive(on);
}

void SizeParent(const Ref<UIText>& text, float w, float h)
{
    OrvexEngine::UI::RectGeometry::SetSizeDelta(text->get_transform()->get_parent(), {w, h});
}
} // namespace

int32_t EquipPlaceButton::PickerMode(int32_t place, const Ref<IntList>& techniques)
{
    // Technique 203 wins over 204 when the member has both.
    if (place == 0)
        return Has(techniques, 203) ? 9 : Has(techniques, 204) ? 4 : 1;
    if (place == 1)
    {
        // Technique 202 counts only together with 201: 201 alone gives 3, both give 4, and 202
        // alone stays at 2. Technique 203 is tested last and overrides them all with 10.
        int32_t mode = 2;
        if (Has(techniques, 201))
            mode = Has(techniques, 202) ? 4 : 3;
        if (Has(techniques, 203))
            mode = 10;
        return mode;
    }
    // Places 2, 3 and 4 give modes 5, 6 and 7 whatever the techniques are.
    return place + 3;
}

int32_t EquipPlaceButton::BandText(int32_t t)
{
    if (t >= 500)
        return TextIds::kTraitClass;
    Ref<GameState::Ints> bands = GameState::paramTableA;
    // Five bounds make four bands, each including its lower bound but not its upper one. If bounds
    // 1 and 2 were 50 and 90, 50 would fall in band 1 and 90 in band 2. An id outside all four
    // bands gets the plain trait text.
    for (int32_t i = 0; i < 4; ++i)
        if ((*bands)[i] <= t && t < (*bands)[i + 1])
            return TextIds::TechniqueCategory(i);
    return TextIds::kTrait;
}

bool EquipPlaceButton::IsVariantKind(int32_t kind)
{
    Ref<GameState::Ints> bounds = GameState::IdBounds();
    // The fixed range includes both ends, 801 and 849, while the range from the bounds table
    // leaves out its upper end.
    return (kind >= 801 && kind <= 849) || ((*bounds)[10] <= kind && kind < (*bounds)[11]);
}

void EquipPlaceButton::OpenChooser()
{
    const int32_t mode = PickerMode(place, Techniques(Member()));
    Ref<UIManager> ui = GameState::uiManager;
    ui->itemListWindow->SetActive(true);
    ui->rewardWindow->SetActive(true);
    Ref<EntryPickerWindow> picker = ui->rewardWindow->GetComponent<EntryPickerWindow>();
    // Mode and place are handed over before Show, so the picker has them when it opens.
    picker->mode = mode;
    picker->targetPlace = place;
    picker->Show(0);
}

void EquipPlaceButton::Remove()
{
    Ref<UIStatusPanel> panel = GameState::uiManager->statusWindow->GetComponent<UIStatusPanel>();
    GameState::uiManager->Unequip(panel->memberIndex, place);
    // The panel is redrawn after the removal so that it no longer shows the old equipment.
    panel->Refresh();
}

void EquipPlaceButton::ShowInfo()
{
    const int32_t m = Member();
    // Equipment rows lie in blocks of five per member: member 2, place 3 is row 13. This needs a
    // place from 0 to 4, or the row of another member would be read.
    const int32_t slot = m * 5 + place;
    Ref<TextList> equip = (*SaveTables::EquipRows())[slot];
    // An empty place has no row, and then no window is opened at all.
    if (equip == nullptr)
        return;
    Ref<UIManager> ui = GameState::uiManager;
    ui->itemListWindow->SetActive(true);
    if (Ref<OrvexEngine::Transform> shade =
            ui->itemListWindow->get_transform()->Find(Lit(ListTexts::kChildItemListShade));
        shade != nullptr)
        if (Ref<OrvexEngine::UI::UIImage> image = shade->get_gameObject()->GetComponent<OrvexEngine::UI::UIImage>();
            image != nullptr)
            image->SetColor({1, 1, 1, 0.5f});
    ui->rewardWindow->SetActive(false);
    Ref<EntryDetailPanel> panel = ui->itemListWindow->GetComponent<EntryDetailPanel>();
    Ref<UIText> refineText = panel->refineText, bonusText = panel->bonusText, techniqueText = panel->techniqueText,
                descriptionText = panel->descriptionText, producerText = panel->producerText,
                actionText = panel->actionText, toggleText = panel->toggleText, titleText = panel->titleText,
                typeText = panel->typeText, nameText = panel->nameText, valueText = panel->valueText,
                priceText = panel->priceText, masteryText = panel->masteryText;
    // The visibility, sizes and positions used here are set on every showing, so they do not
    // depend on how the panel was left.
    refineText->get_gameObject()->SetActive(true);
    ShowParent(bonusText, true);
    ShowParent(techniqueText, true);
    descriptionText->get_gameObject()->SetActive(true);
    producerText->get_gameObject()->SetActive(true);
    SizeParent(actionText, 135, 30);
    ShowParent(toggleText, false);
    panel->get_transform()->set_position({0, -11, 0});
    SizeParent(titleText, 150, 34);
    titleText->get_transform()->get_parent()->set_localPosition({76, 160, 0});
    titleText->SetText(GameState::Text(TextIds::kEquipped));

    const int32_t kind = RowValues::Int(equip, 0);
    Ref<TextList> kindRow = GameState::masterData->KindRow(kind);
    panel->kindId = kind;
    Ref<OrvexEngine::SpriteRenderer> icon = panel->icon;
    icon->set_sprite(SceneAssets::SpriteAt(GameState::assets->sprites, kind));
    // Bound 7 divides the kinds: those below it have a one- or two-handed hold and a strike value,
    // those from it on a guard value.
    const int32_t b7 = (*GameState::IdBounds())[7];
    if (kind < b7)
    {
        const int32_t hold = RowValues::ParsedOr(kindRow, 16, 0);
        if (hold == 2)
            typeText->SetText(GameState::Text(TextIds::kTwoHanded));
        else if (hold == 1)
            typeText->SetText(GameState::Text(TextIds::kOneHanded));
    }
    else
        typeText->SetText(Lit(ListTexts::kTextWrapPoint));
    Ref<EntryRecord> e = zaltro::New<EntryRecord>();
    UIManager::ReadEquipEntry(slot, e);
    nameText->SetText(GameFormula::GetEntryText(e));
    const Ref<String> wrap = Lit(ListTexts::kTextWrapPoint);
    const bool variant = IsVariantKind(kind);
    const int32_t valueLabel = kind < b7 ? TextIds::kStrikeValue : TextIds::kGuardValue;
    // For a variant kind valueA is the number of a stat and valueB its amount; for other kinds the
    // two are the ends of a value range.
    if (variant)
        valueText->SetText(
            Join({GameState::Text(TextIds::StatName(e->valueA)), Lit(ListTexts::kTextStatSep), Dec(e->valueB)}));
    else
        valueText->SetText(
            Join({GameState::Text(valueLabel), wrap, ValueRange(e->valueA, e->valueB, ListTexts::kTextRangeSep)}));
    Ref<MaterialColorSetter> setter = icon->get_gameObject()->GetComponent<MaterialColorSetter>();
    // refineLevel also serves as the element's number, and 0 means none. It counts from 1 while
    // the colours count from 0, so element 3 takes colour 2.
    if (e->refineLevel != 0)
    {
        Ref<String> element = GameState::Text(TextIds::ElementName(e->refineLevel));
        const int32_t language = GameState::languageIndex;
        if (!variant)
            refineText->SetText(Join({ElementValueLabel(element, GameState::Text(valueLabel), language), wrap,
                                      ValueRange(e->valueC, e->valueD, ListTexts::kTextRangeSep)}));
        else if (e->valueC >= 0 && e->valueC <= 3)
        {
            // valueC holds two choices: 0 and 1 mean strike, 2 and 3 guard, and the odd ones add
            // the suffix. A valueC of 3 with a valueD of 12 reads as guard, 12 and the suffix.
            const int32_t label = e->valueC <= 1 ? TextIds::kStrikeValue : TextIds::kGuardValue;
            Ref<String> line =
                Join({ElementValueLabel(element, GameState::Text(label), language), wrap, Dec(e->valueD)});
            if (e->valueC == 1 || e->valueC == 3)
                line = Join({line, Lit(ListTexts::kTextValueSuffix)});
            refineText->SetText(line);
        }
        const OrvexEngine::Color colour = GameState::KindColour(e->refineLevel - 1);
        refineText->SetColor(colour);
        if (setter != nullptr)
        {
            setter->color = colour;
            setter->set_enabled(true);
        }
    }
    else
    {
        refineText->SetText(wrap);
        // The icon object is used again for other equipment, so the tint of an earlier refined
        // piece has to be switched off.
        if (setter != nullptr)
            setter->set_enabled(false);
    }
    bonusText->SetText(Join({GameState::BonusLine(RowValues::ParsedOr(kindRow, 12, 0)), Lit(ListTexts::kTextBonusSep),
                             RowValues::Text(kindRow, 11)}));
    const int32_t t = RowValues::ParsedOr(kindRow, 13, 0);
    panel->techniqueId = t;
    if (Ref<OrvexEngine::UI::UIImage> ti = panel->techniqueIcon;
        ti != nullptr && t >= 0 && t < GameState::assets->techniqueIcons->Count())
        ti->SetSprite(SceneAssets::SpriteAt(GameState::assets->techniqueIcons, t));
    // An id outside the technique table gives a null row, which the lines below turn into an empty
    // name and a 0 as the mastery goal.
    Ref<TextList> techniqueRow = t >= 0 && t < GameState::masterData->GetRows528()->get_Length()
                                     ? GameState::masterData->TechniqueRow(t)
                                     : nullptr;
    techniqueText->SetText(
        Join({GameState::Text(BandText(t)), Lit(ListTexts::kTextLineBreak),
              techniqueRow != nullptr ? RowValues::Text(techniqueRow, GameState::languageIndex) : String::Empty()}));
    descriptionText->SetText(RowValues::Text(kindRow, GameState::languageIndex + 5));
    priceText->SetText(Join({GameState::Text(TextIds::kPriceLabel),
                             GroupedDigits::OfText(RowValues::Text(equip, 9), GameState::languageIndex)}));
    // Column 8 of the equipment row is the index of the member who made it; the name is item 0 of
    // that member's row, or empty if there is no such row.
    Ref<TextList> producer = (*SaveTables::MemberRows())[RowValues::ParsedOr(equip, 8, 0)];
    producerText->SetText(Join({GameState::MakerLabel(RowValues::ParsedOr(equip, 5, 0)), wrap,
                                producer != nullptr ? (*producer)[0] : String::Empty()}));
    actionText->SetText(GameState::Text(TextIds::kClose));
    masteryText->get_gameObject()->SetActive(true);
    // Each technique's saved row holds one progress value per member, here that of the member
    // shown.
    const int32_t p = t >= 0 && t < SaveTables::TechniqueRows()->get_Length()
                          ? RowValues::ParsedOr((*SaveTables::TechniqueRows())[t], m, 0)
                          : 0;
    // 999 is the mark for mastered, not an amount. Otherwise progress is shown against column 8 of
    // the technique row: 30 with a goal of 100 reads as 30 out of 100.
    if (p == 999)
        SetText(masteryText, GameState::Text(TextIds::kMastered), MenuTexts::kParchmentDone);
    else
        SetText(masteryText,
                Join({Lit(ListTexts::kTextMasteryPrefix), Dec(p), Lit(ListTexts::kTextOutOf),
                      techniqueRow != nullptr ? RowValues::Text(techniqueRow, 8) : Dec(0)}),
                MenuTexts::kParchmentInk);
}

ZALTRO_CLASS(EquipPlaceButton, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    // Nothing in this code writes the place, so each button has to be given its own value from
    // outside.
    c.Field("place", &EquipPlaceButton::place);
    c.Method<&EquipPlaceButton::OpenChooser>("OpenChooser");
    c.Method<&EquipPlaceButton::Remove>("Remove");
    c.Method<&EquipPlaceButton::ShowInfo>("ShowInfo");
}
