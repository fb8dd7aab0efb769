/*
 * Fills the status window for the member at memberIndex from the save tables and master data.
 * Refresh is the hub: it redraws the window from the tables, so StepMember only changes
 * memberIndex and then calls it, and whatever was drawn for the previous member has to be
 * overwritten or switched off there. ToggleDetail swaps the equipment places for the element page
 * and back, and Refresh always returns to the places. Both take their combat figures from a newly
 * filled BattlerData, so no calculated value is kept between calls.
 */
#include "game/menus/windows/UIStatusPanel.h"

#include "core/objects/Transform.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/EntryRecord.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveTables.h"
#include "game/core/platform/PlatformServices.h"
#include "game/core/texts/TextIds.h"
#include "game/core/texts/TextPieces.h"
#include "game/menus/lists/ListTexts.h"
#include "game/menus/windows/UIManager.h"
#include "game/menus/windows/WindowControls.h"
#include "game/menus/workshop/MenuTexts.h"
#include "game/scene/GameSystem.h"
#include "game/scene/effects/Setters.h"
#include "game/scene/formulas/BattlerData.h"
#include "game/scene/formulas/BattlerFactory.h"
#include "game/scene/formulas/GameFormula.h"
#include "game/story/StorySeam.h"
#include "game/yard/YardSeam.h"
#include "graphics/Sprite.h"
#include "ui-library/controls/Button.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/input/UIInputField.h"
#include "ui-library/text/UIText.h"
#include "zaltro/register.h"

using namespace TextPieces;
using namespace WindowControls;
using String = System::String;
using TextList = SaveTables::TextList;
using OrvexEngine::GameObject;

namespace
{
Ref<BattlerData> FilledBattler(int32_t member)
{
    Ref<BattlerData> b = zaltro::New<BattlerData>();
    BattlerFactory::Fill(b, member);
    return b;
}

// The row belongs to the technique and each member has one cell in it. Exactly 999 marks mastery;
// a cell that cannot be read falls back to 0, not mastered.
bool Mastered(int32_t member, int32_t technique)
{
    return RowValues::ParsedOr((*SaveTables::TechniqueRows())[technique], member, 0) == 999;
}

// The colour is written only when switching on. A slot without a MaterialColorSetter is passed
// over.
void SetGlow(const Ref<OrvexEngine::SpriteRenderer>& slot, bool on, OrvexEngine::Color colour)
{
    Ref<MaterialColorSetter> glow = slot->get_gameObject()->GetComponent<MaterialColorSetter>();
    if (glow == nullptr)
        return;
    if (on)
        glow->color = colour;
    glow->set_enabled(on);
}
// The i (what the place holds) and X (take it off) beside a place, by name
// under `parent` with the place's number: lit only while the place holds
// something.
constexpr const char* kPlaceButtonNames[2] = {"Status Place Info ", "Status Place Off "};
constexpr const char* kTechniqueButtonNames[2] = {"Status Technique Info ", "Status Technique Off "};
// The child name is the prefix plus the number, so k = 3 looks for "Status Place Info 3". A
// missing parent, child or button is skipped without an error.
void LightPlaceButtons(const Ref<OrvexEngine::Transform>& parent, const char* const (&names)[2], int32_t k, bool on)
{
    if (parent == nullptr)
        return;
    for (const char* name : names)
        if (Ref<OrvexEngine::Transform> t = parent->Find(String::FromUtf8(std::string(name) + std::to_string(k)));
            t != nullptr)
            if (Ref<OrvexEngine::UI::UIButton> b = t->get_gameObject()->GetComponent<OrvexEngine::UI::UIButton>();
                b != nullptr)
                b->SetInteractable(on);
}
} // namespace

// Hides the window's own object. Neither Refresh nor ToggleDetail switches it back on, so whoever
// opens the window has to.
void UIStatusPanel::Setup()
{
    get_gameObject()->SetActive(false);
}

void UIStatusPanel::SetButtons(const Ref<Buttons>& buttons, bool on)
{
    for (int32_t i = 0; buttons != nullptr && i < buttons->Count(); ++i)
        (*buttons)[i]->SetInteractable(on);
}

void UIStatusPanel::Refresh()
{
    // ToggleDetail hides these objects while its page is open. Refresh closes that page further
    // down, so without this loop the places would stay hidden.
    for (int32_t k = 0; k < equipSlots->Count(); ++k)
        (*equipSlots)[k]->get_gameObject()->SetActive(true);
    const int32_t step = SaveTables::StoryProgress();
    // Before the equip step the status opens as a plain window: the guide's
    // equip and technique pages wait for their own steps, so a player who
    // looks at a member early is not sent ahead to a place with nothing to hold.
    if (!GuidePager::SwitchedOff() && step <= 7)
    {
        if (step == 7)
            GameState::gameSystem->OpenPopup(17);
        SetButtons(guidedButtonsA, false);
    }
    else if (!GuidePager::SwitchedOff() && step <= 8)
    {
        GameState::gameSystem->OpenPopup(20);
        SetButtons(guidedButtonsB, false);
        SetButtons(guidedButtonsA, true);
    }
    else
    {
        SetButtons(guidedButtonsA, true);
        SetButtons(guidedButtonsB, true);
    }
    // Runs after the guide branches so that it overrides them: a member working in a busy slot has
    // both button groups locked, whatever the story step.
    Ref<zaltro::Array<Ref<GameObject>>> slots = GameObject::FindGameObjectsWithTag(Lit(ListTexts::kTagWorkSlot4));
    for (int32_t i = 0; i < slots->get_Length(); ++i)
        if (Ref<SlotGridController> s = (*slots)[i]->GetComponent<SlotGridController>();
            s != nullptr && s->busy && s->workerIndex == memberIndex)
        {
            SetButtons(guidedButtonsA, false);
            SetButtons(guidedButtonsB, false);
        }
    detailPanel->SetActive(false);
    // The element page is closed on every refresh, so its toggle reads what
    // it opens again, however the window was left.
    if (OrvexEngine::Object::IsAlive(detailToggleText))
        detailToggleText->SetText(GameState::Text(TextIds::kStatus));

    Ref<TextList> row = (*SaveTables::MemberRows())[memberIndex];
    Ref<String> name = (*row)[0];
    if (Ref<OrvexEngine::Transform> label = nameInput->get_transform()->Find(Lit(ListTexts::kChildNameLabel));
        label != nullptr)
        if (Ref<OrvexEngine::UI::UIText> t = label->get_gameObject()->GetComponent<OrvexEngine::UI::UIText>();
            t != nullptr)
            t->SetText(name);
    nameInput->SetText(name);
    if (GameState::assets->memberSprites != nullptr && memberIndex < GameState::assets->memberSprites->Count())
        portraitImage->SetSprite(SceneAssets::SpriteAt(GameState::assets->memberSprites, memberIndex));
    Ref<BattlerData> battler = FilledBattler(memberIndex);
    const int32_t language = GameState::languageIndex;
    // A character row without its descriptions shows none.
    Ref<MasterTables::Table> characters = GameState::masterData->GetRows164();
    descriptionText->SetText(RowValues::TextOr(
        memberIndex < characters->get_Length() ? (*characters)[memberIndex] : nullptr, language + 22));
    descriptionText->SetFontSize(language == 0 ? 10 : 12);
    // Row 178 has one cell per member; a missing row or an unreadable cell leaves the badge
    // hidden.
    Ref<TextList> flags = (*SaveTables::FlagRows())[178];
    badge->SetActive(flags != nullptr && RowValues::ParsedOr(flags, memberIndex, 0) > 0);

    for (int32_t j = 0; j < 6; ++j)
    {
        // b is the base value and s the battler's resulting one; only a gain is shown. With b = 40
        // and s = 46 the main text reads 40 and the bonus text gives 6 after its prefix.
        const int32_t b = (*battler->baseStats)[j];
        const int32_t s = (*battler->stats)[j];
        Ref<OrvexEngine::UI::UIText> bonus = (*bonusTexts)[j];
        if (b < s)
        {
            bonus->get_gameObject()->SetActive(true);
            SetText(bonus, Join({Lit(ListTexts::kTextLevelUpPrefix), Dec(s - b)}), MenuTexts::kGreen);
        }
        else
            bonus->get_gameObject()->SetActive(false);
        // The six stats begin at entry 2. White also clears the green left by an earlier member,
        // so this must come before the equipment loop colours boosted stats.
        SetText((*statTexts)[j + 2], Dec(b), MenuTexts::kWhite);
        // Growth values sit in every second column: stat 0 reads column 2, stat 1 column 4, stat 5
        // column 12.
        const int32_t p = RowValues::ParsedOr(row, 2 + 2 * j, 0);
        Ref<OrvexEngine::UI::UIImage> bar = (*growthBars)[j];
        bar->SetFillFraction(GameFormula::GrowthBarFill(b, p, j == 0));
        bar->SetColor(MenuTexts::kGreen);
    }

    for (int32_t k = 0; k < 5; ++k)
    {
        Ref<OrvexEngine::SpriteRenderer> slot = (*equipSlots)[k];
        // Off first, since the glow may still be lit from the member shown before; only a refine
        // value above zero lights it again.
        SetGlow(slot, false, MenuTexts::kWhite);
        // All members share one table with five rows each: place 3 of member 2 is row 2 * 5 + 3 =
        // 13. A null row is an empty place.
        const int32_t place = memberIndex * 5 + k;
        Ref<TextList> r = (*SaveTables::EquipRows())[place];
        if (r != nullptr)
        {
            const int32_t kind = RowValues::Int(r, 0);
            slot->set_sprite(SceneAssets::SpriteAt(GameState::assets->sprites, kind));
            const int32_t refine = RowValues::Int(r, 5);
            // Refine values count from 1 and colours from 0, so 1 takes colour 0.
            if (refine > 0)
                SetGlow(slot, true, GameState::KindColour(refine - 1));
            Ref<EntryRecord> e = zaltro::New<EntryRecord>();
            UIManager::ReadEquipEntry(place, e);
            (*equipTexts)[k]->SetText(GameFormula::GetEntryText(e));
            // Column 12 gives the stat this kind boosts, with -1 when there is none to read. Stat
            // 5 colours entry 7; the bounds check keeps other values out of statTexts.
            const int32_t boosted = RowValues::ParsedOr(GameState::masterData->KindRow(kind), 12, -1);
            if (boosted >= 0 && boosted + 2 < statTexts->Count())
                (*statTexts)[boosted + 2]->SetColor(MenuTexts::kGreen);
        }
        else
        {
            slot->set_sprite(SceneAssets::SpriteAt(emptySlotSprites, k));
            (*equipTexts)[k]->SetText(GameState::Text(TextIds::kNothingHeld));
        }
        // An empty place has nothing to show or take off: its i and X are unlit.
        LightPlaceButtons(get_transform(), kPlaceButtonNames, k, r != nullptr);
    }

    Ref<System::Collections::Generic::List<int32_t>> learned = BattlerFactory::GetLearnedIds(memberIndex);
    for (int32_t m = 0; m < techniqueRowObjects->Count(); ++m)
        (*techniqueRowObjects)[m]->SetActive(false);
    // Column 18 is the number of open technique places. Rows beyond it stay hidden by the loop
    // above, and learned must hold an id for each open one.
    const int32_t open = RowValues::ParsedOr(row, 18, 0);
    for (int32_t m = 0; m < open && m < 5 && m < techniqueRowObjects->Count(); ++m)
    {
        (*techniqueRowObjects)[m]->SetActive(true);
        const int32_t id = (*learned)[m];
        LightPlaceButtons((*techniqueRowObjects)[m]->get_transform(), kTechniqueButtonNames, m, id != 999);
        // As a learned id, 999 means an empty place and must not reach the technique tables as an
        // index. The 999 that Mastered looks for is a cell's count instead.
        if (id == 999)
        {
            // An empty technique place reads as an empty equipment place does.
            (*techniqueIcons)[m]->SetSprite(SceneAssets::SpriteAt(emptyTechniqueSprites, m));
            (*techniqueTexts)[m]->SetText(GameState::Text(TextIds::kNothingHeld));
            continue;
        }
        (*techniqueIcons)[m]->SetSprite(SceneAssets::SpriteAt(GameState::assets->techniqueIcons, id));
        Ref<String> techniqueName = RowValues::Text(GameState::masterData->TechniqueRow(id), language);
        if (Mastered(memberIndex, id))
            techniqueName = Join({Lit(ListTexts::kTextMarkHead), techniqueName, Lit(ListTexts::kTextMarkTail)});
        (*techniqueTexts)[m]->SetText(techniqueName);
    }
    // The name can be edited only while this counter is zero or more; otherwise the field is
    // locked and the button hidden.
    const bool renaming = (*SaveTables::Counters6())[5] >= 0;
    nameInput->SetInteractable(renaming);
    renameButton->SetActive(renaming);
}

// The panel's own active state decides the direction, so no separate flag has to be kept in step
// with it.
void UIStatusPanel::ToggleDetail()
{
    if (detailPanel->get_activeSelf())
    {
        detailPanel->SetActive(false);
        detailToggleText->SetText(GameState::Text(TextIds::kStatus));
        for (int32_t k = 0; k < equipSlots->Count(); ++k)
            (*equipSlots)[k]->get_gameObject()->SetActive(true);
        return;
    }
    for (int32_t k = 0; k < equipSlots->Count(); ++k)
        (*equipSlots)[k]->get_gameObject()->SetActive(false);
    Ref<BattlerData> b = FilledBattler(memberIndex);
    detailPanel->SetActive(true);
    detailToggleText->SetText(GameState::Text(TextIds::kClose));
    // "0", not "0 - 0": a range whose ends meet reads as its one value.
    auto range = [](int32_t lo, int32_t hi) { return ValueRange(lo, hi, ListTexts::kTextValueSep); };
    // Rows 0 to 5 hold the attack per element, elements counting from 1. Each hand adds its range
    // only to its own element: main element 3 with 4 to 6 and off element 3 with 1 to 2 give row 2
    // the range 5 to 8. Element 0 matches no row.
    for (int32_t i = 0; i < 6; ++i)
    {
        const int32_t e = i + 1;
        SetText((*detailLabels)[i],
                Join({GameState::Text(TextIds::ElementName(1 + i)), GameState::Text(TextIds::kAttackSuffix)}),
                GameState::KindColour(i));
        const int32_t lo = (b->mainElement == e ? b->mainElementMin : 0) + (b->offElement == e ? b->offElementMin : 0);
        const int32_t hi = (b->mainElement == e ? b->mainElementMax : 0) + (b->offElement == e ? b->offElementMax : 0);
        (*detailValues)[i]->SetText(range(lo, hi));
    }
    // Rows 6 to 11 are the resistances of the same six elements. Row 8 names element 8 - 5 = 3 but
    // reads index 8 - 6 = 2 of the resistance and colour lists.
    for (int32_t r = 6; r < 12; ++r)
    {
        SetText((*detailLabels)[r],
                Join({GameState::Text(TextIds::ElementName(r - 5)), GameState::Text(TextIds::kResistanceSuffix)}),
                GameState::KindColour(r - 6));
        (*detailValues)[r]->SetText(range((*b->resistMin)[r - 6], (*b->resistMax)[r - 6]));
    }
    (*detailLabels)[12]->SetText(Join({GameState::Text(TextIds::kWeapon), GameState::Text(TextIds::kAttackSuffix)}));
    (*detailValues)[12]->SetText(range(b->mainAttackMin + b->offAttackMin, b->mainAttackMax + b->offAttackMax));
    (*detailLabels)[13]->SetText(
        Join({GameState::Text(TextIds::kWeapon), GameState::Text(TextIds::kResistanceSuffix)}));
    (*detailValues)[13]->SetText(range(b->defenceMin, b->defenceMax));
}

// Null rows are gaps in the roster and are skipped. If no other member exists, memberIndex stays
// as it is and the window is just redrawn.
void UIStatusPanel::StepMember(int32_t direction)
{
    Ref<SaveTables::Rows> members = SaveTables::MemberRows();
    const int32_t n = members->get_Length();
    for (int32_t step = 1; step < n; ++step)
    {
        // A negative number has a negative remainder in C++, so n is added before the second one:
        // from member 0 of 6, direction -1 gives (-1 + 6) % 6 = 5.
        const int32_t i = ((memberIndex + direction * step) % n + n) % n;
        if ((*members)[i] != nullptr)
        {
            memberIndex = i;
            break;
        }
    }
    Refresh();
}

void UIStatusPanel::NextMember()
{
    StepMember(1);
}

void UIStatusPanel::PreviousMember()
{
    StepMember(-1);
}

// Stores the name in cell 0 of the member's row, where Refresh reads it. Nothing is redrawn here,
// so a change made by the filter appears with the next Refresh.
void UIStatusPanel::ApplyName()
{
    Ref<String> typed = nameInput->GetText();
    if (typed == nullptr)
        typed = String::Empty();
    // Without platform services the text is stored as typed. Null becomes empty text before and
    // after filtering, so the row never receives null.
    Ref<String> filtered =
        PlatformServices::Instance != nullptr ? PlatformServices::Instance->FilterText(typed) : typed;
    if (filtered == nullptr)
        filtered = String::Empty();
    (*SaveTables::MemberRows())[memberIndex]->set_Item(0, filtered);
}

void UIStatusPanel::ShowRenameHelp()
{
    GameState::gameSystem->ShowMessageWindow(GameState::Text(TextIds::kRenaming),
                                             GameState::Text(TextIds::kRenameHowTo),
                                             GameState::Text(TextIds::kTapToClose));
}

ZALTRO_CLASS(UIStatusPanel, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = UIStatusPanel;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("memberIndex", &T::memberIndex);
    c.Field("portraitImage", &T::portraitImage);
    c.Field("statTexts", &T::statTexts);
    c.Field("bonusTexts", &T::bonusTexts);
    c.Field("growthBars", &T::growthBars);
    c.Field("equipSlots", &T::equipSlots);
    c.Field("equipTexts", &T::equipTexts);
    c.Field("techniqueIcons", &T::techniqueIcons);
    c.Field("techniqueTexts", &T::techniqueTexts);
    c.Field("detailPanel", &T::detailPanel);
    c.Field("detailToggleText", &T::detailToggleText);
    c.Field("detailLabels", &T::detailLabels);
    c.Field("detailValues", &T::detailValues);
    c.Field("techniqueRowObjects", &T::techniqueRowObjects);
    c.Field("guidedButtonsB", &T::guidedButtonsB);
    c.Field("guidedButtonsA", &T::guidedButtonsA);
    c.Field("renameButton", &T::renameButton);
    c.Field("nameInput", &T::nameInput);
    c.Field("badge", &T::badge);
    c.Field("descriptionText", &T::descriptionText);
    c.Field("emptySlotSprites", &T::emptySlotSprites);
    c.Field("emptyTechniqueSprites", &T::emptyTechniqueSprites);
    c.Method<&T::Setup>("Setup");
    c.Method<&T::Refresh>("Refresh");
    c.Method<&T::NextMember>("NextMember");
    c.Method<&T::PreviousMember>("PreviousMember");
    c.Method<&T::ToggleDetail>("ToggleDetail");
    c.Method<&T::ApplyName>("ApplyName");
    c.Method<&T::ShowRenameHelp>("ShowRenameHelp");
}
