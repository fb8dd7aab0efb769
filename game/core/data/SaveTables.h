#pragma once
// SaveTables: the current slot's save record reached by the roles the field,
// the workshop and the windows give its fields. The record keeps the names it
// is stored under (a save file carries them), so every behaviour goes through
// these accessors instead of spelling a stored name:
//
//   role                  stored field       shape
//   StockCounts()         counts1002         int32[1002], count per kind id
//   KindKnown()           flags1001          bool[1001], kind seen
//   CategoryRows()        state40            40 area rows
//   EntryRows()           stateList          growable list of loose entry rows
//   TabUnlockRows()       state15            15 rows, list tab unlocks
//   LookRows()            state20            20 rows, look options chosen per menu icon
//   UnlockRows()          state300a          300 rows, sub-item unlocks per entry
//   GridRows()            state50            50 held places of the slot grid
//   EquipRows()           state290           290 rows, five equipment places per member
//   QueueRows()           state11            11 rows of job queues, row 10 the repeat kinds
//   MemberRows()          state60            60 member rows
//   FlagRows()            state300b          300 rows of per-member flags
//   TechniqueRows()       state600           600 rows of mastery points
//   FacilityRows()        state4             4 rows, one per slot column
//   Money()               money
//   StoryProgress()       storyStep
//   QueueCapacity()       valueA             the queue row that marks a full queue
//   LookGroupsOpen()      valueB
//   PartyLimit()          valueC             most loose entries
//   MenuLook()            intsA              int32[8], chosen look per menu icon
//   Counters6()           intsB              int32[6], permanent upgrades
//   CategoryTiers()       intsC              int32[8], tier reached per category
//   PartnerKind()         valueD             the companion's kind
//   LeadKind()            valueE             the lead character's kind, 0 or 1
//
// Rows read through the Row helpers are padded as the tables promise: a
// missing queue row comes back as 16 "0" texts, a missing facility row as 13.

#include "System/Collections/Generic/List.h"
#include "System/Number.h"
#include "game/core/GameState.h"
#include "game/core/data/SaveSlot.h"

namespace SaveTables
{
using TextList = SaveTableRecord::TextList;
using Rows = SaveTableRecord::Rows;
using Ints = SaveTableRecord::Ints;

inline SaveTableRecord* Record()
{
    return GameState::saveSlot->record.get();
}

inline Ref<Ints> StockCounts()
{
    return Record()->counts1002;
}
inline Ref<SaveTableRecord::Flags> KindKnown()
{
    return Record()->flags1001;
}
inline Ref<Rows> CategoryRows()
{
    return Record()->state40;
}
inline Ref<System::Collections::Generic::List<Ref<TextList>>> EntryRows()
{
    return Record()->stateList;
}
inline Ref<Rows> TabUnlockRows()
{
    return Record()->state15;
}
inline Ref<Rows> LookRows()
{
    return Record()->state20;
}
inline Ref<Rows> UnlockRows()
{
    return Record()->state300a;
}
inline Ref<Rows> GridRows()
{
    return Record()->state50;
}
inline Ref<Rows> EquipRows()
{
    return Record()->state290;
}
inline Ref<Rows> QueueRows()
{
    return Record()->state11;
}
inline Ref<Rows> MemberRows()
{
    return Record()->state60;
}
inline Ref<Rows> FlagRows()
{
    return Record()->state300b;
}
inline Ref<Rows> TechniqueRows()
{
    return Record()->state600;
}
inline Ref<Rows> FacilityRows()
{
    return Record()->state4;
}
inline Ref<Ints> MenuLook()
{
    return Record()->intsA;
}
inline Ref<Ints> Counters6()
{
    return Record()->intsB;
}
inline Ref<Ints> CategoryTiers()
{
    return Record()->intsC;
}
inline int32_t& Money()
{
    return Record()->money;
}
inline int32_t& StoryProgress()
{
    return Record()->storyStep;
}
inline int32_t& QueueCapacity()
{
    return Record()->valueA;
}
inline int32_t& LookGroupsOpen()
{
    return Record()->valueB;
}
inline int32_t& PartyLimit()
{
    return Record()->valueC;
}
inline int32_t& PartnerKind()
{
    return Record()->valueD;
}
inline int32_t& LeadKind()
{
    return Record()->valueE;
}

// Row `r` of an array of rows, created with `width` "0" texts when missing
// and padded to `width` when shorter. An index outside the array raises the
// runtime's range error.
inline Ref<TextList> PaddedRow(const Ref<Rows>& rows, int32_t r, int32_t width)
{
    Ref<TextList> row = (*rows)[r];
    if (row == nullptr)
    {
        row = zaltro::New<TextList>();
        (*rows)[r] = row;
    }
    while (row->Count() < width)
        row->Add(System::String::FromUtf8("0"));
    return row;
}
inline Ref<TextList> QueueRow(int32_t r)
{
    return PaddedRow(QueueRows(), r, 16);
}
inline Ref<TextList> FacilityRow(int32_t column)
{
    return PaddedRow(FacilityRows(), column, 13);
}
} // namespace SaveTables
