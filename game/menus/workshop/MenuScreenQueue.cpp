// The menu screen's job queue: the nine queue places, the make button (which
// pays the fee and the materials and queues the job), the remove buttons
// (which hand the materials back) and the repeat button.

#include "core/objects/Transform.h"
#include "game/core/EngineApi.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/EntryRecord.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/TextIds.h"
#include "game/menus/lists/InventoryViews.h"
#include "game/menus/windows/UIManager.h"
#include "game/menus/workshop/MenuButtons.h"
#include "game/menus/workshop/MenuScreen.h"
#include "game/menus/workshop/MenuTexts.h"
#include "game/menus/workshop/VariantSelector.h"
#include "game/scene/GameSystem.h"
#include "game/scene/effects/Setters.h"
#include "game/scene/formulas/GameFormula.h"
#include "game/yard/YardSeam.h"
#include "ui-library/text/UIText.h"

using namespace MenuTexts;
using System::String;
using TextList = RowValues::TextList;

namespace
{
// The kind id is the row index itself, with no offset and no range check here. The same id also
// picks the kind's sprite in ShowQueue.
Ref<TextList> KindRow(int32_t k)
{
    return (*GameState::masterData->GetRows1130())[k];
}
// Save cells are text and "0" marks an empty one. The match is on the exact text, so a cell such
// as "00" counts as filled.
bool IsZero(const Ref<String>& s)
{
    return String::Equals(s, ZSTR(u"0"));
}
// Gives back the materials of pairs 0 .. pairs − 1 of a kind row; a pair
// that does not read (empty, missing, not a number) is skipped.
void Refund(int32_t kind, int32_t pairs)
{
    Ref<TextList> row = KindRow(kind);
    for (int32_t i = 0; i < pairs; ++i)
    {
        // Pairs start at column 17, the material's index first and its count next to it: pair 0 is
        // columns 17 and 18, pair 1 is 19 and 20, pair 2 is 21 and 22.
        const int32_t c = 17 + 2 * i;
        if (c + 1 >= row->Count() || String::IsNullOrEmpty((*row)[c]) || String::IsNullOrEmpty((*row)[c + 1]))
            continue;
        int32_t m = 0, n = 0;
        if (!System::Int32::TryParse((*row)[c], m) || !System::Int32::TryParse((*row)[c + 1], n))
            continue;
        (*SaveTables::StockCounts())[m] += n;
    }
}
} // namespace

// Queue rows are places and columns are slots, so one slot's queue is read down a single column. A
// cell holds a grid place in category 3 and a kind id in the others.
void MenuScreen::ShowQueue()
{
    // Everything is cleared first because the loop below can skip a place, stop early or throw,
    // and none of those paths hides an old icon.
    for (int32_t j = 0; j < queueSlots->Count(); ++j)
    {
        (*queueSlots)[j]->SetActive(false);
        (*queueIcons)[j]->set_sprite(nullptr);
    }
    (*queueSlots)[0]->SetActive(true);
    queueHeadText->SetText(Text(TextIds::kIdle));
    const int32_t col = SlotColumn();
    // A queue cell that is not a number ends the queue's drawing with one
    // error line; the save tables stay as they are.
    try
    {
        for (int32_t j = 0; j < 9; ++j)
        {
            Ref<String> v = (*SaveTables::QueueRow(j))[col];
            int32_t shown;
            Ref<OrvexEngine::SpriteRenderer> icon = (*queueIcons)[j];
            Ref<MaterialColorSetter> setter = icon->GetComponent<MaterialColorSetter>();
            if (category == 3)
            {
                // An empty cell here skips only its own place, while the other categories stop at
                // their first empty cell.
                if (IsZero(v))
                    continue;
                int32_t place = System::Int32::Parse(v);
                Ref<SaveTables::Rows> grid = SaveTables::GridRows();
                // Field 10 counts from 1001 and the colours repeat every six: 1001 gives 0, 1008
                // gives 7 % 6 = 1. A value just below 1001 would give a negative index.
                int32_t colour = (RowValues::Int((*grid)[place], 10) - 1001) % 6;
                // Once the head job's progress reaches 1, its entry is read from the slot's own
                // grid place, column less 4 (column 5 reads place 1), and the colour comes from
                // field 5, which counts from 1.
                if (j == 0 && slot->progress >= 1.0f)
                {
                    place = col - 4;
                    colour = RowValues::Int((*grid)[place], 5) - 1;
                }
                Ref<EntryRecord> record = zaltro::New<EntryRecord>();
                UIManager::ReadGridEntry(record, place);
                if (j == 0)
                    queueHeadText->SetText(GameFormula::GetEntryText(record));
                (*queueSlots)[j]->SetActive(true);
                icon->set_sprite((*GameState::assets->sprites)[record->kindId]);
                if (setter != nullptr)
                {
                    setter->set_enabled(true);
                    // The colour table is on a 0 to 255 scale, while the setter takes parts from 0
                    // to 1.
                    setter->color = OrvexEngine::Color::Divide((*GameState::KindColours())[colour], 255.0f);
                }
                shown = place;
            }
            else
            {
                if (IsZero(v))
                    break;
                const int32_t kind = System::Int32::Parse(v);
                if (j == 0)
                    queueHeadText->SetText((*KindRow(kind))[GameState::languageIndex + 1]);
                (*queueSlots)[j]->SetActive(true);
                icon->set_sprite((*GameState::assets->sprites)[kind]);
                if (setter != nullptr)
                    setter->set_enabled(false);
                shown = kind;
            }
            // The button gets the same number the cell holds, a grid place or a kind id, which is
            // how RemoveQueued reads its first argument. Place 0 is left out, so the finished
            // entry's substituted place never reaches a button.
            if (j >= 1)
                if (Ref<MenuButtonB> remove = (*queueSlots)[j]->GetComponentInChildren<MenuButtonB>(true);
                    remove != nullptr)
                    remove->kind = shown;
        }
    }
    catch (const zaltro::ManagedException& e)
    {
        GameApi::LogError((std::string("menu: the queue of this slot does not read: ") + e.what()).c_str());
    }
}

void MenuScreen::SayMaterialsShort()
{
    GameState::gameSystem->ShowMessageWindow(
        MakeWord(), GameState::TextPart(TextIds::kTopLevel, TextIds::kPieceShortOfMaterials), Text(TextIds::kClose));
}

// Tests that can refuse the job come before the money is taken, and the job is queued only after
// payment.
void MenuScreen::StartJob()
{
    // This branch does not return: after moving the story on to 4, the same press continues
    // through the checks below.
    if (SaveTables::StoryProgress() == 3)
    {
        GameState::gameSystem->StartValueRoutine(7, 8);
        SaveTables::StoryProgress() = 4;
        get_gameObject()->SetActive(false);
    }
    if (!OrvexEngine::Object::IsAlive(slot->workerObject))
    {
        GameState::gameSystem->ShowMessageWindow(Text(TextIds::kNotice), Text(TextIds::kPutAWorkerFirst),
                                                 Text(TextIds::kClose));
        return;
    }
    // Nothing chosen (a refining job was just queued): nothing to pay for.
    if (selectedEntry < 0)
        return;
    // One cell answers for the whole queue: if the row at the capacity index is filled for this
    // slot, there is no room.
    if (!IsZero((*SaveTables::QueueRow(SaveTables::QueueCapacity()))[SlotColumn()]))
    {
        GameState::gameSystem->ShowMessageWindow(
            MakeWord(), GameState::TextPart(TextIds::kTopLevel, TextIds::kQueueFull), Text(TextIds::kClose));
        return;
    }
    const int32_t w = slot->workerIndex;
    // In category 3 the selection is an owned entry, not a kind, so the fee is worked out with 0.
    const int32_t cost = GameFormula::GetFee(w, category == 3 ? 0 : selectedEntry);
    if (GameSystem::GetMoney() < cost)
    {
        GameState::gameSystem->ShowMessageWindow(MakeWord(), Text(TextIds::kDispatchWaitsForFee),
                                                 Text(TextIds::kClose));
        return;
    }
    if (category == 3)
    {
        // The job needs a grid place for its entry; the slot would refuse it
        // after the payment, so the menu asks first.
        if (!UIManager::HasFreeGridPlace())
        {
            GameApi::LogError("menu: all fifty grid places are in use; the refining job is refused before payment");
            GameState::gameSystem->ShowMessageWindow(Text(TextIds::kNotice), Text(TextIds::kSlotGridFull),
                                                     Text(TextIds::kClose));
            return;
        }
        const int32_t variant = variantSelectorObject->GetComponent<VariantSelector>()->variantKind;
        // Last of the tests, because a true result means the materials are already spent. The
        // materials belong to the chosen variant, not to the selected entry.
        if (!GameSystem::ConsumeMaterials(variant))
        {
            SayMaterialsShort();
            return;
        }
        GameSystem::SetMoney(GameSystem::GetMoney() - cost);
        slot->EnqueueJob(selectedEntry, variant);
        ShowWorker();
        BuildTabs();
        ShowQueue();
        // With the selection cleared, a second press stops at the test above instead of paying for
        // the same entry again. The other categories keep their selection, so a kind can be queued
        // several times in a row.
        selectedEntry = -1;
        return;
    }
    if (!GameSystem::ConsumeMaterials(selectedEntry))
    {
        SayMaterialsShort();
        return;
    }
    GameSystem::SetMoney(GameSystem::GetMoney() - cost);
    inventoryView->RefreshTints();
    slot->EnqueueJob(selectedEntry, 0);
    ShowEntryDetail(selectedEntry);
    ShowQueue();
}

// In category 3, kind is a grid place rather than a kind id. Only materials are handed back; the
// fee is not.
void MenuScreen::RemoveQueued(int32_t kind, int32_t position)
{
    const int32_t col = SlotColumn();
    // A refining job's entry goes back to the owned list; with the list full
    // it has nowhere to go, so the job stays queued and the player is told.
    if (category == 3 && SaveTables::EntryRows()->Count() >= SaveTables::PartyLimit())
    {
        GameState::gameSystem->ShowMessageWindow(Text(TextIds::kNotice), Text(TextIds::kOwnedListFullJobQueued),
                                                 Text(TextIds::kClose));
        return;
    }
    int32_t last = 0;
    // The search stops at row 9 because row 10 holds the repeat kind, which must not move up with
    // the jobs.
    for (int32_t p = 9; p >= 0; --p)
        if (!IsZero((*SaveTables::QueueRow(p))[col]))
        {
            last = p;
            break;
        }
    // Later jobs move up one place to close the gap. With position 2 and last 5, rows 2 to 4 take
    // the cells of rows 3 to 5, then row 5 is set to "0".
    for (int32_t p = position; p < last; ++p)
        (*SaveTables::QueueRow(p))[col] = (*SaveTables::QueueRow(p + 1))[col];
    (*SaveTables::QueueRow(last))[col] = Lit("0");
    ShowQueue();
    if (category != 3)
    {
        Refund(kind, 3);
        ShowEntryDetail(selectedEntry);
        return;
    }
    // The variant whose materials return is read from field 10 of the grid row, so this must run
    // before the entry is taken from that place. Refining hands back two pairs, other jobs three.
    Refund(RowValues::Int((*SaveTables::GridRows())[kind], 10), 2);
    UIManager::TakeFromGridPlace(kind);
    BuildTabs();
}

void MenuScreen::ToggleRepeat()
{
    // Column 12 of the repeat row is a switch for all slots: while it is "0" the button does
    // nothing.
    if (IsZero((*SaveTables::QueueRow(10))[12]))
        return;
    const int32_t col = SlotColumn();
    // Pressing on the kind already repeated turns repeating off; another kind replaces it. With 12
    // repeating, choosing 12 writes "0" and choosing 15 writes "15".
    if (slot->repeatKind == selectedEntry)
    {
        (*SaveTables::QueueRow(10))[col] = Lit("0");
        slot->LoadRepeatKind();
    }
    else
    {
        (*SaveTables::QueueRow(10))[col] = Dec(selectedEntry);
        slot->LoadRepeatKind();
        // An empty queue gets its first job at once. If StartJob refuses it, the repeat kind stays
        // set.
        if (IsZero((*SaveTables::QueueRow(0))[col]))
            StartJob();
    }
    inventoryView->Rebuild(currentTab);
    ShowEntryDetail(selectedEntry);
}
