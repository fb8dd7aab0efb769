// The window layer's transfers of owned entries between the loose list, the
// slot grid's held places and the members' equipment places, keeping the
// members' techniques consistent with what they hold. They keep no state:
// everything is in the current slot's save tables.

#include "System/Number.h"
#include "core/objects/GameObject.h"
#include "game/core/GameState.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/WorkshopTexts.h"
#include "game/menus/windows/UIManager.h"
#include "game/scene/GameSystem.h"
#include "game/scene/formulas/BattlerFactory.h"
#include "game/yard/YardSeam.h"

#include "game/core/texts/TextIds.h"
#include "game/menus/workshop/EntryPickerWindow.h"
#include "game/menus/workshop/MenuScreen.h"

using System::String;
using TextList = SaveTables::TextList;

namespace
{
// The scans for a free place start at index 49, so the grid table must have at least this many
// rows, with a null row standing for an empty place.
constexpr int32_t kGridPlaces = 50;

Ref<TextList> RowOf(Ref<EntryRecord> e)
{
    Ref<TextList> row = zaltro::New<TextList>();
    // The order of these ten values is the stored format: Decode reads them back by position, and
    // KindAt relies on the kind being cell 0. A change here must be made in Decode too, and would
    // misread rows already saved.
    for (int32_t v : {e->kindId, e->grade, e->refineLabel, e->valueA, e->valueB, e->refineLevel, e->valueC, e->valueD,
                      e->producer, e->price})
        row->Add(System::Int32::ToString(v));
    return row;
}

void Decode(const Ref<TextList>& row, Ref<EntryRecord> e)
{
    int32_t* fields[10] = {&e->kindId,      &e->grade,  &e->refineLabel, &e->valueA,   &e->valueB,
                           &e->refineLevel, &e->valueC, &e->valueD,      &e->producer, &e->price};
    // A row stored before the maker and the price were kept ends after its
    // eighth cell: what it lacks reads as none.
    for (int32_t k = 0; k < 10; ++k)
        *fields[k] = k < row->Count() ? RowValues::Int(row, k) : 0;
}

Ref<TextList> KindRow(int32_t kind)
{
    return (*GameState::masterData->GetRows1130())[kind];
}

// The hold class of a kind: -1 when the cell is empty.
int32_t HoldClass(int32_t kind)
{
    return RowValues::IntOr(KindRow(kind), 16, -1);
}

// The bound itself is excluded: a kind equal to it is not a lower kind.
bool IsLowerKind(int32_t kind)
{
    return kind < (*GameState::IdBounds())[7];
}

// Cells 13 to 17 of a member's row are the five technique places, the same ones ClearTechnique
// addresses as 13 + p.
bool HasTechnique(int32_t member, int32_t id)
{
    Ref<TextList> row = (*SaveTables::MemberRows())[member];
    for (int32_t k = 13; k <= 17; ++k)
        if (RowValues::Int(row, k) == id)
            return true;
    return false;
}

// The place must be filled: callers test Occupied first, or have just put a piece there.
int32_t KindAt(int32_t place)
{
    return RowValues::Int((*SaveTables::EquipRows())[place], 0);
}

bool Occupied(int32_t place)
{
    return (*SaveTables::EquipRows())[place] != nullptr;
}

// Puts the equipment place's row back on the loose list and empties the place.
void ReturnToList(int32_t place)
{
    // The row goes to the end of the loose list, so indices a caller already holds stay valid;
    // Equip depends on this. The list's limit is not looked at here, as Unequip checks it before
    // calling.
    SaveTables::EntryRows()->Add((*SaveTables::EquipRows())[place]);
    (*SaveTables::EquipRows())[place] = nullptr;
    UIManager::FollowTheStorehouseRoom();
}
} // namespace

// ---- entries and the grid

void UIManager::AddEntry(Ref<EntryRecord> entry)
{
    // The row is stored before anything else, so the counts and windows refreshed below already
    // include it.
    SaveTables::EntryRows()->Add(RowOf(entry));
    GameSystem::CountTaggedObjects();
    FollowTheStorehouseRoom();
    // The open picker and the menu's refining tab follow the list.
    Ref<UIManager> ui = GameState::uiManager;
    // Without a window layer the entry is still stored; just the refresh of open windows is
    // skipped.
    if (ui == nullptr)
        return;
    if (OrvexEngine::Object::IsAlive(ui->rewardWindow) && ui->rewardWindow->get_activeSelf())
        if (Ref<EntryPickerWindow> picker = ui->rewardWindow->GetComponent<EntryPickerWindow>();
            picker != nullptr && picker->mode != 8)
            picker->Refresh(-1);
    if (OrvexEngine::Object::IsAlive(ui->menuWindow) && ui->menuWindow->get_activeSelf())
        if (Ref<MenuScreen> menu = ui->menuWindow->GetComponent<MenuScreen>(); menu != nullptr && menu->category == 3)
            menu->SelectTab(0, 0);
}

void UIManager::RemoveEntry(int32_t index)
{
    // Entries after this index move down by one, so an index kept from before the call may now
    // name another piece.
    SaveTables::EntryRows()->RemoveAt(index);
    RefreshGridCells();
    GameSystem::CountTaggedObjects();
    FollowTheStorehouseRoom();
}

void UIManager::FollowTheStorehouseRoom()
{
    // A sale, a sell-all, a piece equipped or made: whatever changes the
    // loose list while the window is open changes the count it shows.
    Ref<UIManager> ui = GameState::uiManager;
    if (ui == nullptr || !OrvexEngine::Object::IsAlive(ui->rewardWindow) || !ui->rewardWindow->get_activeSelf())
        return;
    Ref<EntryPickerWindow> picker = ui->rewardWindow->GetComponent<EntryPickerWindow>();
    if (picker == nullptr || !OrvexEngine::Object::IsAlive(picker->header))
        return;
    if (Ref<PickerHeader> header = picker->header->GetComponent<PickerHeader>(); header != nullptr)
        header->ShowRoom(SaveTables::EntryRows()->Count(), SaveTables::PartyLimit());
}

void UIManager::ReadEntry(int32_t index, Ref<EntryRecord> entry)
{
    // The caller's record is overwritten in all ten fields. It is a copy of the row: changing it
    // afterwards does not change the save table.
    Decode((*SaveTables::EntryRows())[index], entry);
}

// The place must hold a row, since Decode asks it for its cell count; the same goes for
// ReadEquipEntry.
void UIManager::ReadGridEntry(Ref<EntryRecord> entry, int32_t place)
{
    Decode((*SaveTables::GridRows())[place], entry);
}

void UIManager::ReadEquipEntry(int32_t place, Ref<EntryRecord> entry)
{
    Decode((*SaveTables::EquipRows())[place], entry);
}

void UIManager::PutEntryInGrid(Ref<EntryRecord> entry, int32_t column, int32_t category)
{
    Ref<TextList> row = RowOf(entry);
    // RowOf writes cells 0 to 9, so this lands in cell 10, which IsGridPlaceActive tests for a
    // value above zero. Categories count from 1: column 2 of category 3 is place 2 + 4 * 2 = 10.
    // Whatever row the place held is replaced.
    row->Add(String::FromUtf8("1"));
    (*SaveTables::GridRows())[column + 4 * (category - 1)] = row;
}

bool UIManager::HasFreeGridPlace()
{
    Ref<SaveTables::Rows> grid = SaveTables::GridRows();
    for (int32_t p = kGridPlaces - 1; p >= 0; --p)
        if ((*grid)[p] == nullptr)
            return true;
    return false;
}

bool UIManager::MoveEntryToGrid(int32_t index, int32_t value, int32_t& place)
{
    Ref<SaveTables::Rows> grid = SaveTables::GridRows();
    place = -1;
    // The highest free place wins: with 49 and 48 in use and 47 empty, the entry goes to 47.
    for (int32_t p = kGridPlaces - 1; p >= 0; --p)
        if ((*grid)[p] == nullptr)
        {
            place = p;
            break;
        }
    // With every place in use nothing may be overwritten: the entry stays loose.
    if (place < 0)
        return false;
    // The row object itself moves, not a copy. It is fetched and put in the grid before
    // RemoveEntry, because afterwards the index names a different entry.
    Ref<TextList> row = (*SaveTables::EntryRows())[index];
    row->Add(System::Int32::ToString(value));
    (*grid)[place] = row;
    RemoveEntry(index);
    RefreshGridCells();
    return true;
}

void UIManager::TakeFromGrid(int32_t column, int32_t category)
{
    TakeFromGridPlace(column + 4 * (category - 1));
}

void UIManager::TakeFromGridPlace(int32_t place)
{
    // Going through a record sheds the grid's extra cell: AddEntry builds a new row from the ten
    // fields alone, so the piece returns to the loose list without its grid value. The place must
    // be filled.
    Ref<EntryRecord> entry = zaltro::New<EntryRecord>();
    ReadGridEntry(entry, place);
    AddEntry(entry);
    (*SaveTables::GridRows())[place] = nullptr;
}

// The row is dropped without going back to the loose list, unlike in TakeFromGridPlace.
void UIManager::ClearGridPlace(int32_t place)
{
    (*SaveTables::GridRows())[place] = nullptr;
}

bool UIManager::IsGridPlaceActive(int32_t column, int32_t category)
{
    Ref<TextList> row = (*SaveTables::GridRows())[column + 4 * (category - 1)];
    return row != nullptr && RowValues::Int(row, 10) > 0;
}

void UIManager::RefreshGridCells()
{
    Ref<zaltro::Array<Ref<GameObject>>> slots =
        GameObject::FindGameObjectsWithTag(String::FromUtf8(WorkshopTexts::kTagWorkSlot));
    for (int32_t i = 0; i < slots->get_Length(); ++i)
        if (Ref<SlotGridController> slot = (*slots)[i]->GetComponent<SlotGridController>(); slot != nullptr)
            slot->CollectIfHeld();
}

// ---- equipment

void UIManager::Equip(int32_t member, int32_t index, int32_t k)
{
    // Each member owns five consecutive places: member 2 has 10 to 14, and k picks one of them.
    const int32_t base = member * 5;
    auto exchange = [&](int32_t place)
    {
        // The old piece must leave first, or the assignment would overwrite it. With three loose
        // entries and index 1, it is appended as entry 3 and index 1 still names the new piece.
        // One row in and one out leaves the loose count as it was.
        if (Occupied(place))
            ReturnToList(place);
        (*SaveTables::EquipRows())[place] = (*SaveTables::EntryRows())[index];
        RemoveEntry(index);
    };
    if (k == 1)
    {
        exchange(base + 1);
        // Places 0 and 1 constrain each other: a lower kind of hold class 2 in place 0 cannot stay
        // beside a piece in place 1 unless the member has technique 202. The piece just equipped
        // stays and the other one goes back to the list.
        if (Occupied(base) && IsLowerKind(KindAt(base)) && HoldClass(KindAt(base)) == 2 && !HasTechnique(member, 202))
            ReturnToList(base);
    }
    else if (k >= 2 && k <= 4)
        exchange(base + k);
    else if (k == 0)
    {
        exchange(base);
        // The same rule from the other side, tested after the exchange so that KindAt reads the
        // new piece in place 0.
        if (IsLowerKind(KindAt(base)) && HoldClass(KindAt(base)) == 2 && Occupied(base + 1) &&
            !HasTechnique(member, 202))
            ReturnToList(base + 1);
    }
    if (SaveTables::StoryProgress() == 7)
        SaveTables::StoryProgress() = 8;
    else if (SaveTables::StoryProgress() == 9 && OrvexEngine::Object::IsAlive(GameState::gameSystem))
        GameState::gameSystem->GuidePieceEquippedAtTheDispatch();
    // This runs last because it judges techniques by what the places finally hold, including any
    // piece sent back above.
    RecheckTechniques(member);
}

// True means the place is empty on return, even if it was empty before. False means the loose list
// was full: the piece stays and the player is told to make room.
bool UIManager::Unequip(int32_t member, int32_t k)
{
    const int32_t place = member * 5 + k;
    if (!Occupied(place))
    {
        RecheckTechniques(member);
        return true;
    }
    if (SaveTables::EntryRows()->Count() < SaveTables::PartyLimit())
    {
        ReturnToList(place);
        RecheckTechniques(member);
        return true;
    }
    GameState::gameSystem->ShowMessageWindow(GameState::Text(TextIds::kNotice),
                                             GameState::Text(TextIds::kListFullMakeRoom),
                                             GameState::Text(TextIds::kClose));
    return false;
}

Ref<System::Collections::Generic::List<int32_t>> UIManager::GetEquipTechniques(int32_t member)
{
    auto ids = zaltro::New<System::Collections::Generic::List<int32_t>>();
    // One id for each filled place, so the result may be shorter than five and may hold repeats,
    // or 0 where the kind's cell is empty.
    for (int32_t k = 0; k < 5; ++k)
        if (Occupied(member * 5 + k))
            ids->Add(RowValues::IntOr(KindRow(KindAt(member * 5 + k)), 13, 0));
    return ids;
}

void UIManager::RecheckTechniques(int32_t member)
{
    // A technique stays if the member's mastery cell for it reads 999 or if an equipped piece
    // grants it; others are handed to ClearTechnique.
    Ref<System::Collections::Generic::List<int32_t>> learned = BattlerFactory::GetLearnedIds(member);
    for (int32_t p = 0; p < 5; ++p)
    {
        const int32_t id = (*learned)[p];
        // 999 marks an empty technique place, as ClearTechnique writes it, and must be skipped
        // before the id is used as a row index.
        if (id == 999)
            continue;
        Ref<TextList> mastery = (*SaveTables::TechniqueRows())[id];
        if (mastery != nullptr && RowValues::Int(mastery, member) == 999)
            continue;
        // Read anew on each pass, since ClearTechnique may have taken pieces off the member in the
        // pass before.
        Ref<System::Collections::Generic::List<int32_t>> granted = GetEquipTechniques(member);
        bool supported = false;
        for (int32_t i = 0; i < granted->Count(); ++i)
            supported = supported || (*granted)[i] == id;
        if (!supported)
            ClearTechnique(p, member);
    }
}

// Pieces that depend on the technique come off first, and false means one could not because the
// loose list is full, so the technique stays. Unequip calls RecheckTechniques, which can come back
// here for the same technique; this ends because the place is emptied before that recheck.
bool UIManager::ClearTechnique(int32_t p, int32_t member)
{
    Ref<TextList> row = (*SaveTables::MemberRows())[member];
    const int32_t t = RowValues::Int(row, 13 + p);
    const int32_t base = member * 5;
    if (t == 999)
        return true;
    if (t == 204 && Occupied(base) && !IsLowerKind(KindAt(base)) && !Unequip(member, 0))
        return false;
    bool keepSecondHand = false;
    if (t == 202)
    {
        if (Occupied(base))
        {
            const int32_t hold = HoldClass(KindAt(base));
            if (hold < 0)
                return true; // the technique stays
            // Just place 0 is emptied here, which already breaks up the pair; place 1 is then
            // judged on its own below.
            if (hold == 2 && Occupied(base + 1) && !Unequip(member, 0))
                return false;
        }
        // Occupied is asked again rather than remembered, as the Unequip above may have led to
        // further pieces coming off.
        if (Occupied(base + 1))
        {
            const int32_t hold = HoldClass(KindAt(base + 1));
            if (hold < 0)
                keepSecondHand = true;
            else if (hold == 2 && !Unequip(member, 1))
                return false;
        }
    }
    if (t == 201 && !keepSecondHand && Occupied(base + 1) && IsLowerKind(KindAt(base + 1)) && !Unequip(member, 1))
        return false;
    row->set_Item(13 + p, String::FromUtf8("999"));
    SlotGridController::CollectTaggedEntries();
    return true;
}
