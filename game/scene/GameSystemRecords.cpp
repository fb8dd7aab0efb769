// The record helpers of GameSystem: the operations that change the current
// slot's record in the game's own terms (areas, the collection, crafting,
// members and the slot grid, the unit-limit markers, entry achievements). The
// work slots' records and bonuses are defined beside the slots
// (game/yard/GameSystemSlots.cpp).

#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/core/UnitMarker.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/data/SaveTables.h"
#include "game/scene/GameSystem.h"

using RowValues::Int;
using System::String;
using TextList = RowValues::TextList;

namespace
{
SaveTableRecord* Record()
{
    return GameState::saveSlot->record.get();
}
Ref<TextList> ItemRow(int32_t id)
{
    return (*GameState::masterData->GetRows1130())[id];
}
Ref<TextList> Texts(int32_t count, const char16_t* text)
{
    auto row = zaltro::New<TextList>(count);
    for (int32_t i = 0; i < count; ++i)
        row->Add(String::FromUtf16(text));
    return row;
}
bool Is(const Ref<String>& s, const char16_t* text)
{
    return String::Equals(s, String::FromUtf16(text));
}
// Sets entry c of the category's collection row to "1" when it reads "0".
void TickCollection(int32_t id)
{
    const int32_t k = GameSystem::CategoryOf(id);
    const int32_t c = Int(ItemRow(id), 0);
    Ref<TextList> row = (*SaveTables::TabUnlockRows(Record()))[k];
    if (Is((*row)[c], u"0"))
        row->set_Item(c, String::FromUtf16(u"1"));
}

// The achievement of each entry whose completion unlocks one.
constexpr int32_t kEntryAchievements[][2] = {
    {10, 119},  {17, 93},   {24, 78},   {28, 79},   {34, 84},   {50, 80},   {55, 87},   {64, 114},  {79, 109},
    {87, 89},   {95, 97},   {99, 92},   {110, 88},  {114, 115}, {121, 101}, {127, 83},  {130, 77},  {136, 91},
    {141, 85},  {146, 116}, {152, 113}, {165, 90},  {169, 81},  {182, 75},  {185, 112}, {192, 102}, {205, 74},
    {208, 111}, {211, 103}, {214, 76},  {217, 95},  {221, 118}, {225, 108}, {234, 105}, {239, 104}, {244, 98},
    {247, 99},  {251, 117}, {255, 100}, {259, 106}, {265, 94},  {269, 86},  {273, 82},  {277, 107}, {281, 110},
    {285, 96},  {291, 120}, {304, 121}, {307, 122}};

// Material need k (0 to 2) of an item row: its id and count, false when the
// entry is empty or not a number.
bool Material(const Ref<TextList>& row, int32_t k, int32_t& id, int32_t& need)
{
    Ref<String> text = (*row)[17 + 2 * k];
    if (String::IsNullOrEmpty(text) || !System::Int32::TryParse(text, id))
        return false;
    need = Int(row, 18 + 2 * k);
    return true;
}
bool HasMaterials(int32_t item)
{
    Ref<TextList> row = ItemRow(item);
    for (int32_t k = 0; k < 3; ++k)
    {
        int32_t id = 0, need = 0;
        if (Material(row, k, id, need) && (*SaveTables::StockCounts(Record()))[id] < need)
            return false;
    }
    return true;
}
} // namespace

void GameSystem::OpenArea(int32_t area)
{
    (*SaveTables::CategoryRows(Record()))[area] = Texts(22, u"0");
}

int32_t GameSystem::CategoryOf(int32_t id)
{
    Ref<zaltro::Array<int32_t>> bounds = GameState::IdBounds();
    for (int32_t k = 0; k < 14; ++k)
        if ((*bounds)[k] <= id && id < (*bounds)[k + 1])
            return k;
    return 0;
}

void GameSystem::MarkObtainedOnce(int32_t id)
{
    if ((*SaveTables::KindKnown(Record()))[id])
        return;
    (*SaveTables::KindKnown(Record()))[id] = true;
    TickCollection(id);
}

void GameSystem::MarkObtained(int32_t id)
{
    (*SaveTables::KindKnown(Record()))[id] = true;
    const int32_t k = CategoryOf(id);
    Ref<TextList>& row = (*SaveTables::TabUnlockRows(Record()))[k];
    if (!row.get())
        row = Texts(4, u"0");
    // A fresh row has four marks; an item whose collection column lies beyond
    // them gets the row lengthened with unmarked entries, so its mark can be set.
    const int32_t c = Int(ItemRow(id), 0);
    while (c >= 0 && row->Count() <= c)
        row->Add(String::FromUtf16(u"0"));
    TickCollection(id);
}

void GameSystem::BumpMemberCounter(int32_t member)
{
    Ref<TextList> row = (*SaveTables::MemberRows(Record()))[member];
    const int32_t v = Int(row, 18);
    if (v <= 4)
        row->set_Item(18, System::Int32::ToString(v + 1));
}

int32_t GameSystem::EntryAchievement(int32_t entry)
{
    for (const auto& pair : kEntryAchievements)
        if (pair[0] == entry)
            return pair[1];
    return -1;
}

void GameSystem::UnlockEntryAchievement(int32_t entry)
{
    if (const int32_t id = EntryAchievement(entry); id >= 0)
        UnlockAchievement(id);
}

void GameSystem::CountTaggedObjects()
{
    auto objects = OrvexEngine::GameObject::FindGameObjectsWithTag(String::FromUtf8(GameLiterals::kTagUnitMarker));
    const bool show = SaveTables::EntryRows(Record())->Count() >= SaveTables::PartyLimit(Record());
    for (int32_t i = 0; objects.get() && i < objects->get_Length(); ++i)
        (*objects)[i]->GetComponent<UnitMarker>()->marker->SetActive(show);
}

void GameSystem::RecruitMember(int32_t member)
{
    Ref<TextList> r = MasterDataManager::GetRowWithId(member, GameState::masterData->GetRows164());
    Ref<TextList>& slot = (*SaveTables::MemberRows(Record()))[member];
    if (slot.get())
        return;
    auto row = zaltro::New<TextList>(19);
    row->Add((*r)[GameState::languageIndex + 1]);
    for (int32_t k = 5; k <= 10; ++k)
    {
        row->Add((*r)[k]);
        row->Add(String::FromUtf16(u"0"));
    }
    for (int32_t k = 0; k < 5; ++k)
        row->Add(String::FromUtf16(u"999"));
    row->Add(String::FromUtf16(u"2"));
    slot = row;
    PlaceInGrid(member);
}

void GameSystem::PlaceInGrid(int32_t member)
{
    SaveTableRecord* r = Record();
    if (member == 2 && SaveTables::StoryProgress(r) == 2)
    {
        SaveTables::StoryProgress(r) = 3;
        OpenPopup(5);
        windowCalls.secondMemberGuide();
    }
    for (int32_t i = 0; i < 4; ++i)
    {
        Ref<TextList> row = (*SaveTables::FacilityRows(r))[i];
        if (!row.get())
            continue;
        for (int32_t c = 0; c < 5 && c + 6 < row->Count(); ++c)
            if (Int(row, c) > 0 && Is((*row)[c + 6], u"0"))
            {
                row->set_Item(c + 6, System::Int32::ToString(member));
                fieldCalls.spawnAt(i, c);
                return;
            }
    }
}

void GameSystem::RemoveFromGrid(int32_t member)
{
    const Ref<String> text = System::Int32::ToString(member);
    for (int32_t i = 0; i < 4; ++i)
    {
        // A column not built yet has no row, and a row from an old or damaged
        // save may stop before its member cells: neither holds the member.
        Ref<TextList> row = (*SaveTables::FacilityRows(Record()))[i];
        if (!row.get())
            continue;
        for (int32_t c = 0; c < 5 && c + 6 < row->Count(); ++c)
            if (String::Equals((*row)[c + 6], text))
            {
                row->set_Item(c + 6, String::FromUtf16(u"0"));
                fieldCalls.removeAt(i, c);
                return;
            }
    }
}

bool GameSystem::ConsumeMaterials(int32_t item)
{
    if (!HasMaterials(item))
        return false;
    Ref<TextList> row = ItemRow(item);
    for (int32_t k = 0; k < 3; ++k)
    {
        int32_t id = 0, need = 0;
        if (Material(row, k, id, need))
            (*SaveTables::StockCounts(Record()))[id] -= need;
    }
    return true;
}

Ref<zaltro::Array<bool>> GameSystem::CraftableFlags(Ref<IntList> ids)
{
    auto flags = zaltro::Array<bool>::New(ids->Count());
    for (int32_t i = 0; i < ids->Count(); ++i)
        (*flags)[i] = HasMaterials((*ids)[i]);
    return flags;
}
