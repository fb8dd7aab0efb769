/*
 * Shows the shop's upgrade page and sells from it. Refresh reads the counters and the repeat flag
 * and passes a table row for each of the seven positions to Show, which fills the texts and sets
 * the buy button. Buy works with entry numbers, not display positions, and needs two presses on
 * the same entry, remembered in armed. Any Refresh clears armed, so the order of the calls in Buy
 * matters.
 */
#include "game/menus/lists/ScrollListPanel.h"

#include "core/objects/Transform.h"
#include "game/core/GameState.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/GroupedDigits.h"
#include "game/core/texts/TextIds.h"
#include "game/core/texts/TextPieces.h"
#include "game/menus/windows/WindowControls.h"
#include "game/scene/GameSystem.h"
#include "ui-library/text/UIText.h"
#include "zaltro/register.h"

using namespace TextPieces;
using namespace WindowControls;
using String = System::String;
using TextList = SaveTables::TextList;

namespace
{
// A negative counter means not bought yet, so the first purchase leads to level 0: -1 gives 0, and
// 2 gives 3.
int32_t NextLevel(int32_t level)
{
    return level >= 0 ? level + 1 : 0;
}
// The offer counts as owned as soon as the flag's text is anything but zero; Buy writes "1".
bool RepeatOwned()
{
    return !RowValues::IsZeroText((*SaveTables::QueueRow(ScrollListPanel::kRepeatRow))[ScrollListPanel::kRepeatValue]);
}
} // namespace

void ScrollListPanel::OnShown()
{
    Refresh();
}

void ScrollListPanel::Show(int32_t position, int32_t row, bool soldOut)
{
    // One row holds the titles from value 0, the descriptions from value 4, each by language, and
    // the price in value 8.
    Ref<TextList> r = GameState::masterData->UpgradeRow(row);
    (*entryTitles)[position]->SetText(RowValues::Text(r, GameState::languageIndex));
    (*entryDescriptions)[position]->SetText(RowValues::Text(r, GameState::languageIndex + 4));
    Ref<OrvexEngine::UI::UIText> price = (*entryPrices)[position];
    price->SetText(soldOut ? RowValues::Text(GameState::masterData->OfferRow(7), GameState::languageIndex)
                           : GroupedDigits::OfText(RowValues::Text(r, 8), GameState::languageIndex));
    SetObjectInteractable(price->get_transform()->get_parent()->get_gameObject(), !soldOut);
}

// Turns kUpgradeOrder around: entry 4 stands at position 2. Offers 5 and 6 are not in the table
// and stand at their own number.
int32_t ScrollListPanel::PositionOf(int32_t entry)
{
    for (int32_t i = 0; i < 5; ++i)
        if (kUpgradeOrder[i] == entry)
            return i;
    return entry;
}

void ScrollListPanel::Refresh()
{
    armed = 0;
    Ref<SaveTables::Ints> levels = SaveTables::Counters6();
    for (int32_t i = 0; i < 5; ++i)
    {
        const int32_t k = kUpgradeOrder[i];
        const int32_t level = (*levels)[k];
        // Each upgrade has four rows, one per level. Upgrade 2 at level 1 offers row 10 (4 * 2 +
        // 2); at level 3 its last row, 11, stays up as sold out. The five upgrades fill rows 0 to
        // 19, and the offers follow.
        if (level >= 3)
            Show(i, 4 * k + 3, true);
        else
            Show(i, 4 * k + NextLevel(level), false);
    }
    Show(5, kOfferARow, (*levels)[5] >= 0);
    Show(6, kOfferBRow, RepeatOwned());
    // Has to come after the Show calls, which switch the buttons of unsold entries on again.
    if (SaveTables::StoryProgress() <= 49)
        for (int32_t i = 0; i < 7; ++i)
            SetObjectInteractable((*entryPrices)[i]->get_transform()->get_parent()->get_gameObject(), false);
    SetScrollbarValue(scrollbarObject, 1.0f);
}

// Both presses run through the same checks, so ownership, price and money are tested again before
// the second one buys.
void ScrollListPanel::Buy(int32_t entry)
{
    Ref<SaveTables::Ints> levels = SaveTables::Counters6();
    int32_t price = 0;
    if (entry >= 0 && entry <= 4)
    {
        // A level above 3 (a damaged save) would reach the next upgrade's rows.
        if ((*levels)[entry] >= 3)
            return;
        price = RowValues::Int(GameState::masterData->UpgradeRow(4 * entry + NextLevel((*levels)[entry])), 8);
    }
    else if (entry == 5)
    {
        if ((*levels)[5] >= 0)
            return;
        price = RowValues::Int(GameState::masterData->UpgradeRow(kOfferARow), 8);
    }
    else if (entry == 6)
    {
        if (RepeatOwned())
            return;
        price = RowValues::Int(GameState::masterData->UpgradeRow(kOfferBRow), 8);
    }
    else
        return;
    Ref<GameSystem> system = GameState::gameSystem;
    if (GameSystem::GetMoney() < price)
    {
        armed = 0;
        if (system != nullptr)
            system->ShowMessageWindow(GameState::Text(TextIds::kUpgrade),
                                      GameState::TextPart(TextIds::kTopLevel, TextIds::kUpgradeShortOfMoney),
                                      GameState::Text(TextIds::kClose));
        return;
    }
    const int32_t position = PositionOf(entry);
    // A press on another entry moves the question there. Refresh goes first: it puts the old price
    // back and clears armed, so arming and the confirm text must follow it.
    if (armed != entry + 1)
    {
        Refresh();
        armed = entry + 1;
        (*entryPrices)[position]->SetText(GameState::Text(TextIds::kConfirm));
        return;
    }
    // What is bought, read before the page moves on to the next level.
    const Ref<String> name = (*entryTitles)[position]->GetText();
    const Ref<String> description = (*entryDescriptions)[position]->GetText();
    GameSystem::SetMoney(GameSystem::GetMoney() - price);
    if (entry <= 4)
    {
        const int32_t next = NextLevel((*levels)[entry]);
        (*levels)[entry] = next;
        // Upgrade 4 also sets the queue's capacity from its new level: level 0 gives 2 places,
        // level 3 gives 8.
        if (entry == 4)
            SaveTables::QueueCapacity() = 2 * next + 2;
    }
    else if (entry == 5)
        (*levels)[5] = 0;
    else
        SaveTables::QueueRow(kRepeatRow)->set_Item(kRepeatValue, Lit("1"));
    // Moves the page to the next level and clears armed, so a further level takes two presses
    // again.
    Refresh();
    if (system != nullptr)
        system->ShowMessageWindow(name, description, GameState::Text(TextIds::kClose));
}

void ScrollResetter::Setup()
{
    SetScrollbarValue(scrollbarObject, 1.0f);
}

ZALTRO_CLASS(ScrollListPanel, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("entryTitles", &ScrollListPanel::entryTitles);
    c.Field("entryDescriptions", &ScrollListPanel::entryDescriptions);
    c.Field("entryPrices", &ScrollListPanel::entryPrices);
    c.Field("scrollbarObject", &ScrollListPanel::scrollbarObject);
    c.Field("armed", &ScrollListPanel::armed);
    c.Method<&ScrollListPanel::OnShown>("OnShown");
    // The same function under a second name, so the engine's enable message refreshes the page at
    // each showing.
    c.Method<&ScrollListPanel::OnShown>("OnEnable");
    c.Method<&ScrollListPanel::Refresh>("Refresh");
    c.Method<&ScrollListPanel::Buy>("Buy");
}

ZALTRO_CLASS(ScrollResetter, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("scrollbarObject", &ScrollResetter::scrollbarObject);
    c.Method<&ScrollResetter::Setup>("Setup");
    // Enabling the object is what puts the scrollbar back.
    c.Method<&ScrollResetter::Setup>("OnEnable");
}
