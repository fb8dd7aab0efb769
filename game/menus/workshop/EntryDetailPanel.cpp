/*
 * Shows one item chosen in the picker and carries out its two buttons. picker->mode steers it: 0
 * sells, 1 to 7 and 9 equip, and 8 handles supplies. Show must run first, because it stores the
 * shownIndex that HandleEvent (the main button) and ToggleView (the second) act on. A sale removes
 * the entry, hands its price to Pay, then refreshes the picker or closes the windows when nothing
 * is left. Positions shift with each removal, so Show and the single sales check their index
 * against the list.
 */
#include "game/menus/workshop/EntryDetailPanel.h"

#include <algorithm>
#include <string>

#include "core/objects/Transform.h"
#include "game/core/EngineApi.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/EntryRecord.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/FieldTexts.h"
#include "game/core/texts/GroupedDigits.h"
#include "game/core/texts/TextIds.h"
#include "game/menus/lists/InventoryViews.h"
#include "game/menus/windows/UIListController.h"
#include "game/menus/windows/UIManager.h"
#include "game/menus/windows/UIStatusPanel.h"
#include "game/menus/windows/WindowControls.h"
#include "game/menus/workshop/EntryPickerWindow.h"
#include "game/menus/workshop/MenuScreen.h"
#include "game/menus/workshop/MenuTexts.h"
#include "game/scene/GameSystem.h"
#include "game/scene/effects/Setters.h"
#include "game/scene/formulas/GameFormula.h"
#include "game/yard/YardSeam.h"
#include "ui-library/controls/Button.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/layout/RectGeometry.h"
#include "ui-library/text/UIText.h"
#include "zaltro/register.h"

using namespace MenuTexts;
using OrvexEngine::GameObject;
using OrvexEngine::Object;
using OrvexEngine::Vector2;
using System::String;
using TextList = RowValues::TextList;
namespace Rects = OrvexEngine::UI::RectGeometry;

namespace
{
int32_t B(int32_t k)
{
    return (*GameState::IdBounds())[k];
}
int32_t Band(int32_t k)
{
    if (GameState::paramTableA == nullptr)
        GameState::InitStatics();
    return (*GameState::paramTableA)[k];
}
Ref<TextList> KindRow(int32_t k)
{
    return (*GameState::masterData->GetRows1130())[k];
}
// Labels sit inside their button or box, so hiding the parent hides the whole control. The label
// must have a parent.
Ref<GameObject> ParentOf(const Ref<OrvexEngine::Component>& c)
{
    return c->get_transform()->get_parent()->get_gameObject();
}
void ButtonSize(const Ref<OrvexEngine::UI::UIText>& label, Vector2 size)
{
    Rects::SetSizeDelta(label->get_transform()->get_parent(), size);
}
bool IsZero(const Ref<String>& s)
{
    return String::Equals(s, ZSTR(u"0"));
}
bool EquipMode(int32_t mode)
{
    return (mode >= 1 && mode <= 7) || mode == 9;
}
} // namespace

// Each band runs from Band(i) up to but not including Band(i + 1), so four bands use five table
// entries. With Band(1) = 10 and Band(2) = 20, ids 10 to 19 fall in band 1 and 20 does not. An id
// outside the bands gets the trait label.
int32_t EntryDetailPanel::TechniqueBandText(int32_t t)
{
    int32_t n = 0;
    for (int32_t i = 0; i < 4; ++i)
        if (Band(i) <= t && t < Band(i + 1))
            n = TextIds::TechniqueCategory(i);
    return n == 0 ? TextIds::kTraitClass : n;
}

// In mode 8 index is a supply kind; otherwise it is a position in SaveTables::EntryRows().
// returnTo is kept for SellAndShowNext, which passes one less than it to the picker's Refresh.
void EntryDetailPanel::Show(int32_t index, int32_t returnTo)
{
    returnIndex = returnTo;
    get_transform()->set_position(OrvexEngine::Vector3{165, -12, 0});
    Ref<OrvexEngine::Transform> title = titleText->get_transform()->get_parent();
    Rects::SetSizeDelta(title, Vector2{250, 34});
    title->set_localPosition(OrvexEngine::Vector3{240, 160, 0});
    const int32_t language = GameState::languageIndex;
    Ref<MaterialColorSetter> setter = icon->GetComponent<MaterialColorSetter>();
    if (picker->mode == 8)
    {
        const int32_t k = index;
        shownIndex = k;
        if (setter != nullptr)
            setter->set_enabled(false);
        titleText->SetText(Text(TextIds::kProvision));
        icon->set_sprite((*GameState::assets->sprites)[k]);
        typeText->SetText(Text(TextIds::kProvision));
        nameText->SetText((*KindRow(k))[language + 1]);
        valueText->SetText((*KindRow(k))[language + 5]);
        // These parts describe owned entries only. The other branch shows them again, because one
        // panel object serves both cases.
        refineText->get_gameObject()->SetActive(false);
        ParentOf(bonusText)->SetActive(false);
        ParentOf(techniqueText)->SetActive(false);
        descriptionText->get_gameObject()->SetActive(false);
        producerText->get_gameObject()->SetActive(false);
        priceText->SetText(Join({Text(TextIds::kInStock), Lit(kTextWrapPoint),
                                 GroupedDigits::Of((*SaveTables::StockCounts())[k], GameState::languageIndex)}));
        actionText->SetText(Text(TextIds::kTakeAlong));
        ButtonSize(actionText, Vector2{135, 30});
        ParentOf(toggleText)->SetActive(false);
        // Unless this cell is "1" there is a single button of width 135; otherwise two of 67.5
        // share that width, the second being the refill toggle.
        if (!String::Equals((*SaveTables::QueueRow(10))[12], ZSTR(u"1")))
            return;
        actionText->SetText(Text(TextIds::kUse));
        ButtonSize(actionText, Vector2{67.5f, 30});
        ParentOf(toggleText)->SetActive(true);
        const int32_t column = MenuScreen::Current()->column;
        // The label depends on whether this kind is already stored in facility cell 12, the same
        // question ToggleView asks before clearing or setting it.
        toggleText->SetText(Text(String::Equals((*SaveTables::FacilityRow(column))[12], Dec(k)) ? 310 : 309));
        return;
    }
    Ref<System::Collections::Generic::List<Ref<TextList>>> owned = SaveTables::EntryRows();
    // A cell whose entry went meanwhile (sold from another window) shows
    // nothing rather than another entry's values.
    if (index < 0 || index >= owned->Count())
    {
        GameApi::LogError(("item list: entry " + std::to_string(index) + " is no longer owned").c_str());
        return;
    }
    refineText->get_gameObject()->SetActive(true);
    ParentOf(bonusText)->SetActive(true);
    ParentOf(techniqueText)->SetActive(true);
    descriptionText->get_gameObject()->SetActive(true);
    producerText->get_gameObject()->SetActive(true);
    titleText->SetText(Text(TextIds::kPiece));
    shownIndex = index;
    Ref<TextList> entryRow = (*owned)[index];
    kindId = RowValues::Int(entryRow, 0);
    Ref<TextList> row = KindRow(kindId);
    icon->set_sprite((*GameState::assets->sprites)[kindId]);
    // Kinds below this bound are labelled with strike values and may be one- or two-handed; the
    // rest get guard values.
    const bool lower = kindId < B(7);
    if (lower)
    {
        const int32_t cls = RowValues::IntOr(row, 16, 0);
        if (cls == 2)
            typeText->SetText(Text(TextIds::kTwoHanded));
        else if (cls == 1)
            typeText->SetText(Text(TextIds::kOneHanded));
    }
    else
        typeText->SetText(Lit(kTextWrapPoint));
    Ref<EntryRecord> e = zaltro::New<EntryRecord>();
    UIManager::ReadEntry(index, e);
    nameText->SetText(GameFormula::GetEntryText(e));
    // For these kinds valueA is a stat number and valueB its amount, where other kinds keep the
    // two ends of a range. B(11) itself is excluded, 849 is included.
    const bool variantKind = (B(10) <= kindId && kindId < B(11)) || (801 <= kindId && kindId <= 849);
    if (variantKind)
        valueText->SetText(Join({Text(TextIds::StatName(e->valueA)), Lit(kTextStatSep), Dec(e->valueB)}));
    else
        valueText->SetText(Join({Text(lower ? TextIds::kStrikeValue : TextIds::kGuardValue), Lit(kTextWrapPoint),
                                 TextPieces::ValueRange(e->valueA, e->valueB, kTextRangeSep)}));
    if (e->refineLevel != 0)
    {
        Ref<String> element = Text(TextIds::ElementName(e->refineLevel));
        const int32_t language = GameState::languageIndex;
        // valueC has two readings as well: the low end of a range for ordinary kinds, a code from
        // 0 to 3 for variant ones. A code below 2 means strike, otherwise guard, and an odd one
        // adds the suffix: 1 is strike with it, 2 is guard without.
        if (!variantKind)
            refineText->SetText(
                Join({TextPieces::ElementValueLabel(element, Text(lower ? TextIds::kStrikeValue : TextIds::kGuardValue),
                                                    language),
                      Lit(kTextWrapPoint), TextPieces::ValueRange(e->valueC, e->valueD, kTextRangeSep)}));
        else if (e->valueC >= 0 && e->valueC <= 3)
            refineText->SetText(Join(
                {TextPieces::ElementValueLabel(
                     element, Text(e->valueC < 2 ? TextIds::kStrikeValue : TextIds::kGuardValue), language),
                 Lit(kTextWrapPoint), Dec(e->valueD), (e->valueC % 2) == 1 ? Lit(kTextValueSuffix) : String::Empty()}));
        // Refine levels count from 1 and colours from 0. Dividing by 255 brings the channels into
        // the range 0 to 1, so 51 becomes 0.2.
        const OrvexEngine::Color c =
            OrvexEngine::Color::Divide((*GameState::KindColours())[e->refineLevel - 1], 255.0f);
        refineText->SetColor(c);
        if (setter != nullptr)
        {
            setter->set_enabled(true);
            setter->color = c;
        }
    }
    else
    {
        refineText->SetText(Lit(kTextWrapPoint));
        // The icon object is reused, so a glow from the entry shown before has to be switched off.
        if (setter != nullptr)
            setter->set_enabled(false);
    }
    bonusText->SetText(Join({GameState::BonusLine(RowValues::IntOr(row, 12, 0)), Lit(kTextBonusSep), (*row)[11]}));
    techniqueId = RowValues::Int(row, 13);
    Ref<TextList> technique = (*GameState::masterData->GetRows528())[techniqueId];
    techniqueText->SetText(Join({Text(TechniqueBandText(techniqueId)), Lit(kTextLineBreak), (*technique)[language]}));
    techniqueIcon->SetSprite((*GameState::assets->techniqueIcons)[techniqueId]);
    descriptionText->SetText((*row)[language + 5]);
    // Cell 9 of the entry's row is its price, the same cell the selling methods read.
    priceText->SetText(
        String::Concat(Text(TextIds::kPriceLabel), GroupedDigits::OfText((*entryRow)[9], GameState::languageIndex)));
    // A maker no longer in the member table leaves the name empty.
    Ref<SaveTables::Rows> members = SaveTables::MemberRows();
    Ref<TextList> maker = e->producer >= 0 && e->producer < members->get_Length() ? (*members)[e->producer] : nullptr;
    producerText->SetText(Join({GameState::MakerLabel(e->refineLevel), Lit(kTextWrapPoint),
                                maker != nullptr ? (*maker)[0] : String::Empty()}));
    const int32_t mode = picker->mode;
    if (mode == 0)
    {
        actionText->SetText(Text(TextIds::kSell));
        ButtonSize(actionText, Vector2{67.5f, 30});
        ParentOf(toggleText)->SetActive(true);
        toggleText->SetText(Text(TextIds::kSellAll));
        masteryText->get_gameObject()->SetActive(false);
    }
    else if (EquipMode(mode))
    {
        actionText->SetText(Text(TextIds::kUse));
        ButtonSize(actionText, Vector2{67.5f, 30});
        ParentOf(toggleText)->SetActive(true);
        toggleText->SetText(Text(TextIds::kSell));
        masteryText->get_gameObject()->SetActive(true);
        const int32_t m = GameState::uiManager->StatusPanel()->memberIndex;
        // One row per technique, one cell per member. A technique without a row is handed to
        // PaddedRow and counts as 0 here, as does a cell that is absent or not a number.
        Ref<SaveTables::Rows> mastery = SaveTables::TechniqueRows();
        int32_t p = 0;
        if ((*mastery)[techniqueId] == nullptr)
            SaveTables::PaddedRow(mastery, techniqueId, 58);
        else if (Ref<TextList> cells = (*mastery)[techniqueId];
                 m >= cells->Count() || !System::Int32::TryParse((*cells)[m], p))
            p = 0;
        // 999 stands for mastered, as in UIStatusPanel. Another count is shown against the
        // technique's cell 8, for example 12 out of 30.
        if (p == 999)
        {
            masteryText->SetText(Text(TextIds::kMastered));
            masteryText->SetColor(kParchmentDone);
        }
        else
        {
            // Named as the technique window names it: a bare count reads as nothing.
            masteryText->SetText(
                Join({Text(TextIds::kMastery), Lit(kTextMasteryGap), Dec(p), Lit(kTextOutOf), (*technique)[8]}));
            masteryText->SetColor(kParchmentInk);
        }
    }
}

// Selling is refused until story progress passes 10. A press that arrives when rewardWindow is
// already hidden only runs Close, so it can no longer sell, equip or load anything.
void EntryDetailPanel::HandleEvent()
{
    const int32_t mode = picker->mode;
    if (SaveTables::StoryProgress() <= 10 && mode == 0)
    {
        SaySellingWaits();
        return;
    }
    Ref<UIManager> ui = GameState::uiManager;
    if (!ui->rewardWindow->get_activeSelf())
    {
        Close();
        return;
    }
    if (mode == 0)
        SellEntry(shownIndex);
    else if (EquipMode(mode))
    {
        Ref<UIStatusPanel> status = GameState::uiManager->StatusPanel();
        // Equip comes before Refresh so that the status window is redrawn with the new piece in
        // place.
        ui->Equip(status->memberIndex, shownIndex, picker->targetPlace);
        status->Refresh();
        Close();
    }
    else
        LoadSupply(shownIndex);
}

// Facility cell 11 holds the loaded kind as text, "0" for none. With 3 of kind 5 and 2 of kind 4
// in stock, loading 5 over a loaded 4 leaves 2 and 3. Loading the same kind again changes no
// count, and without stock nothing happens.
void EntryDetailPanel::LoadSupply(int32_t k)
{
    Ref<SaveTables::Ints> stock = SaveTables::StockCounts();
    if ((*stock)[k] < 1)
        return;
    (*stock)[k] -= 1;
    Ref<MenuScreen> menu = MenuScreen::Current();
    Ref<TextList> facility = SaveTables::FacilityRow(menu->column);
    if (!IsZero((*facility)[11]))
        (*stock)[System::Int32::Parse((*facility)[11])] += 1;
    (*facility)[11] = Dec(k);
    menu->Open();
    Close();
}

// The second button follows the mode: it sells every entry of the shown kind in mode 0, sets or
// clears the refill kind in mode 8, and sells just the shown entry in the equip modes.
void EntryDetailPanel::ToggleView()
{
    const int32_t mode = picker->mode;
    if (mode > 9)
        return;
    if (SaveTables::StoryProgress() <= 10)
    {
        // Here the toggle sells, but in the supply mode, where it picks the
        // refill kind.
        if (mode != 8)
            SaySellingWaits();
        return;
    }
    if (mode == 0)
    {
        // Entries may have been sold since Show ran; an index past the end then sells nothing.
        if (shownIndex >= 0 && shownIndex < SaveTables::EntryRows()->Count())
            SellAllOfKind(RowValues::Int((*SaveTables::EntryRows())[shownIndex], 0));
        return;
    }
    if (mode == 8)
    {
        const int32_t k = shownIndex;
        Ref<TextList> facility = SaveTables::FacilityRow(MenuScreen::Current()->column);
        // Choosing the stored kind again clears the cell and hides the marks on the list rows, and
        // the panel stays open. Parse needs a number in the cell, so no choice is written as "0",
        // not as empty text.
        if (System::Int32::Parse((*facility)[12]) == k)
        {
            (*facility)[12] = Lit("0");
            for (int32_t i = 0; i < picker->cells->Count(); ++i)
                if (Ref<ListRowButton> b = (*picker->cells)[i]->GetComponent<ListRowButton>();
                    b != nullptr && Object::IsAlive(b->repeatMark))
                    b->repeatMark->get_gameObject()->SetActive(false);
            return;
        }
        (*facility)[12] = Dec(k);
        // The refill choice is stored first and stays even if LoadSupply finds no stock.
        LoadSupply(k);
        return;
    }
    if (SaveTables::StoryProgress() != 7)
        SellAndShowNext(shownIndex);
}

void EntryDetailPanel::SaySellingWaits()
{
    UIManager::SayOnGuideBand(GameState::TextPart(TextIds::kTopLevel, TextIds::kSellingAfterGuide));
}

// Show sets kindId only for owned entries, so one must have been shown before. The description
// lies four columns after the name in the same language.
void EntryDetailPanel::ShowTechniqueInfo()
{
    techniqueId = RowValues::Int(KindRow(kindId), 13);
    Ref<TextList> t = (*GameState::masterData->GetRows528())[techniqueId];
    GameState::gameSystem->ShowMessageWindow((*t)[GameState::languageIndex], (*t)[GameState::languageIndex + 4],
                                             Text(TextIds::kClose));
}

// Besides hiding both windows it returns reacting field characters to idle and makes the shade
// fully transparent. A missing parent, shade or image is skipped, and the windows are still
// hidden.
void EntryDetailPanel::Close()
{
    Ref<zaltro::Array<Ref<GameObject>>> characters =
        GameObject::FindGameObjectsWithTag(Lit(FieldTexts::kTagFieldCharacter));
    for (int32_t i = 0; i < characters->get_Length(); ++i)
        if (Ref<CharacterSpriteAnimator> a = (*characters)[i]->GetComponent<CharacterSpriteAnimator>();
            a != nullptr && a->reacting)
            a->RestartIdle();
    if (Ref<OrvexEngine::Transform> parent = get_transform()->get_parent(); parent != nullptr)
        if (Ref<OrvexEngine::Transform> shade = parent->Find(Lit(kChildItemListShade)); shade != nullptr)
            if (Ref<OrvexEngine::UI::UIImage> image = shade->GetComponent<OrvexEngine::UI::UIImage>(); image != nullptr)
                image->SetColor(OrvexEngine::Color{1, 1, 1, 0});
    Ref<UIManager> ui = GameState::uiManager;
    ui->rewardWindow->SetActive(false);
    ui->itemListWindow->SetActive(false);
}

void EntryDetailPanel::Pay(int32_t amount)
{
    // A visitor comes to pay; a scene without the visitors' spawner pays at
    // once, so that no sale goes unpaid.
    if (Ref<CustomerSpawner> spawner = zaltro::IsInst<CustomerSpawner>(GameState::gameSystem->effectSpawner);
        OrvexEngine::Object::IsAlive(spawner))
        spawner->Spawn(amount);
    else
        GameSystem::SetMoney(GameSystem::GetMoney() + amount);
}

void EntryDetailPanel::SellEntry(int32_t index)
{
    Ref<System::Collections::Generic::List<Ref<TextList>>> owned = SaveTables::EntryRows();
    if (index < 0 || index >= owned->Count())
    {
        GameApi::LogError(
            ("item list: entry " + std::to_string(index) + " is no longer owned; nothing is sold").c_str());
        picker->Refresh(0);
        return;
    }
    // Read before RemoveEntry, because afterwards this index belongs to the next entry or to none.
    const int32_t price = RowValues::Int((*owned)[index], 9);
    UIManager::RemoveEntry(index);
    Pay(price);
    // The picker is refreshed with one less than the sold index, but not below zero: selling entry
    // 5 passes 4, selling entry 0 passes 0.
    if (SaveTables::EntryRows()->Count() == 0)
        Close();
    else
        picker->Refresh(std::max(index - 1, 0));
}

void EntryDetailPanel::SellAndShowNext(int32_t index)
{
    Ref<System::Collections::Generic::List<Ref<TextList>>> owned = SaveTables::EntryRows();
    if (index < 0 || index >= owned->Count())
    {
        GameApi::LogError(
            ("item list: entry " + std::to_string(index) + " is no longer owned; nothing is sold").c_str());
        return;
    }
    const int32_t price = RowValues::Int((*owned)[index], 9);
    UIManager::RemoveEntry(index);
    Pay(price);
    if (SaveTables::EntryRows()->Count() == 0)
    {
        Close();
        return;
    }
    // The refresh comes first because cells is read right after it. Show runs only if there is a
    // cell and rewardWindow is still open, and takes the first cell's entry.
    picker->Refresh(returnIndex - 1);
    if (picker->cells->Count() > 0 && GameState::uiManager->rewardWindow->get_activeSelf())
        Show((*picker->cells)[0]->GetComponent<ListRowButton>()->entryId, 0);
}

void EntryDetailPanel::SellAllOfKind(int32_t kind)
{
    Ref<System::Collections::Generic::List<Ref<TextList>>> owned = SaveTables::EntryRows();
    int32_t sum = 0;
    // Runs from the end, since removing row r shifts only rows already checked. With kinds 4, 7, 4
    // at prices 10, 20, 30, selling kind 4 takes row 2, then row 0, and pays 40 in one go.
    for (int32_t r = owned->Count() - 1; r >= 0; --r)
        if (RowValues::Int((*owned)[r], 0) == kind)
        {
            sum += RowValues::Int((*owned)[r], 9);
            UIManager::RemoveEntry(r);
        }
    Pay(sum);
    UIManager::RefreshGridCells();
    GameSystem::CountTaggedObjects();
    if (SaveTables::EntryRows()->Count() == 0)
        Close();
    else
        picker->Refresh(0);
}

ZALTRO_CLASS(EntryDetailPanel, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using P = EntryDetailPanel;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("kindId", &P::kindId);
    c.Field("techniqueId", &P::techniqueId);
    c.Field("picker", &P::picker);
    c.Field("icon", &P::icon);
    c.Field("titleText", &P::titleText);
    c.Field("typeText", &P::typeText);
    c.Field("nameText", &P::nameText);
    c.Field("valueText", &P::valueText);
    c.Field("refineText", &P::refineText);
    c.Field("bonusText", &P::bonusText);
    c.Field("techniqueText", &P::techniqueText);
    c.Field("techniqueIcon", &P::techniqueIcon);
    c.Field("descriptionText", &P::descriptionText);
    c.Field("priceText", &P::priceText);
    c.Field("producerText", &P::producerText);
    c.Field("actionText", &P::actionText);
    c.Field("toggleText", &P::toggleText);
    c.Field("shownIndex", &P::shownIndex);
    c.Field("returnIndex", &P::returnIndex);
    c.Field("masteryText", &P::masteryText);
    c.Method<&P::Show>("Show");
    c.Method<&P::HandleEvent>("HandleEvent");
    c.Method<&P::ToggleView>("ToggleView");
    c.Method<&P::ShowTechniqueInfo>("ShowTechniqueInfo");
    c.Method<&P::Close>("Close");
    c.Method<&P::SellEntry>("SellEntry");
    c.Method<&P::SellAndShowNext>("SellAndShowNext");
    c.Method<&P::SellAllOfKind>("SellAllOfKind");
}
