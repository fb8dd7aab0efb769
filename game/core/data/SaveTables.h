#pragma once
// SaveTables: the current slot's save record reached by the roles the field,
// the workshop and the windows give its fields. The record keeps the names it
// is stored under (a save file carries them), so every behaviour goes through
// these accessors instead of spelling a stored name:
//
//   role                  stored field       shape
//   StockCounts()         counts1002         int32[1002], count per kind id
//   EntryStates()         counts350          int32[350], a state per entry id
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
//   SlotLabel()           slotLabel          the slot's shown name
//   AchievementFlags()    achievementFlags   bool[131], achievements recorded
//   GuideClosed()         guideOff           the player closed the guide
//
// Each role also takes a record (`MemberRows(record)`) for a slot that is not
// the current one. Only this folder spells the stored names; scripts/layers.conf
// has the layer check refuse them elsewhere in the game.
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

// Each role of a given record (a slot being read, converted or made), then
// of the current slot's.
inline Ref<Ints>& StockCounts(SaveTableRecord* r)
{
    return r->counts1002;
}
inline Ref<Ints>& StockCounts(const Ref<SaveTableRecord>& r)
{
    return r->counts1002;
}
inline Ref<Ints>& EntryStates(SaveTableRecord* r)
{
    return r->counts350;
}
inline Ref<Ints>& EntryStates(const Ref<SaveTableRecord>& r)
{
    return r->counts350;
}
inline Ref<SaveTableRecord::Flags>& KindKnown(SaveTableRecord* r)
{
    return r->flags1001;
}
inline Ref<SaveTableRecord::Flags>& KindKnown(const Ref<SaveTableRecord>& r)
{
    return r->flags1001;
}
inline Ref<Rows>& CategoryRows(SaveTableRecord* r)
{
    return r->state40;
}
inline Ref<Rows>& CategoryRows(const Ref<SaveTableRecord>& r)
{
    return r->state40;
}
inline Ref<System::Collections::Generic::List<Ref<TextList>>>& EntryRows(SaveTableRecord* r)
{
    return r->stateList;
}
inline Ref<System::Collections::Generic::List<Ref<TextList>>>& EntryRows(const Ref<SaveTableRecord>& r)
{
    return r->stateList;
}
inline Ref<Rows>& TabUnlockRows(SaveTableRecord* r)
{
    return r->state15;
}
inline Ref<Rows>& TabUnlockRows(const Ref<SaveTableRecord>& r)
{
    return r->state15;
}
inline Ref<Rows>& LookRows(SaveTableRecord* r)
{
    return r->state20;
}
inline Ref<Rows>& LookRows(const Ref<SaveTableRecord>& r)
{
    return r->state20;
}
inline Ref<Rows>& UnlockRows(SaveTableRecord* r)
{
    return r->state300a;
}
inline Ref<Rows>& UnlockRows(const Ref<SaveTableRecord>& r)
{
    return r->state300a;
}
inline Ref<Rows>& GridRows(SaveTableRecord* r)
{
    return r->state50;
}
inline Ref<Rows>& GridRows(const Ref<SaveTableRecord>& r)
{
    return r->state50;
}
inline Ref<Rows>& EquipRows(SaveTableRecord* r)
{
    return r->state290;
}
inline Ref<Rows>& EquipRows(const Ref<SaveTableRecord>& r)
{
    return r->state290;
}
inline Ref<Rows>& QueueRows(SaveTableRecord* r)
{
    return r->state11;
}
inline Ref<Rows>& QueueRows(const Ref<SaveTableRecord>& r)
{
    return r->state11;
}
inline Ref<Rows>& MemberRows(SaveTableRecord* r)
{
    return r->state60;
}
inline Ref<Rows>& MemberRows(const Ref<SaveTableRecord>& r)
{
    return r->state60;
}
inline Ref<Rows>& FlagRows(SaveTableRecord* r)
{
    return r->state300b;
}
inline Ref<Rows>& FlagRows(const Ref<SaveTableRecord>& r)
{
    return r->state300b;
}
inline Ref<Rows>& TechniqueRows(SaveTableRecord* r)
{
    return r->state600;
}
inline Ref<Rows>& TechniqueRows(const Ref<SaveTableRecord>& r)
{
    return r->state600;
}
inline Ref<Rows>& FacilityRows(SaveTableRecord* r)
{
    return r->state4;
}
inline Ref<Rows>& FacilityRows(const Ref<SaveTableRecord>& r)
{
    return r->state4;
}
inline Ref<Ints>& MenuLook(SaveTableRecord* r)
{
    return r->intsA;
}
inline Ref<Ints>& MenuLook(const Ref<SaveTableRecord>& r)
{
    return r->intsA;
}
inline Ref<Ints>& Counters6(SaveTableRecord* r)
{
    return r->intsB;
}
inline Ref<Ints>& Counters6(const Ref<SaveTableRecord>& r)
{
    return r->intsB;
}
inline Ref<Ints>& CategoryTiers(SaveTableRecord* r)
{
    return r->intsC;
}
inline Ref<Ints>& CategoryTiers(const Ref<SaveTableRecord>& r)
{
    return r->intsC;
}
inline Ref<System::String>& SlotLabel(SaveTableRecord* r)
{
    return r->slotLabel;
}
inline Ref<System::String>& SlotLabel(const Ref<SaveTableRecord>& r)
{
    return r->slotLabel;
}
inline Ref<SaveTableRecord::Flags>& AchievementFlags(SaveTableRecord* r)
{
    return r->achievementFlags;
}
inline Ref<SaveTableRecord::Flags>& AchievementFlags(const Ref<SaveTableRecord>& r)
{
    return r->achievementFlags;
}
inline int32_t& Money(SaveTableRecord* r)
{
    return r->money;
}
inline int32_t& Money(const Ref<SaveTableRecord>& r)
{
    return r->money;
}
inline int32_t& StoryProgress(SaveTableRecord* r)
{
    return r->storyStep;
}
inline int32_t& StoryProgress(const Ref<SaveTableRecord>& r)
{
    return r->storyStep;
}
inline int32_t& QueueCapacity(SaveTableRecord* r)
{
    return r->valueA;
}
inline int32_t& QueueCapacity(const Ref<SaveTableRecord>& r)
{
    return r->valueA;
}
inline int32_t& LookGroupsOpen(SaveTableRecord* r)
{
    return r->valueB;
}
inline int32_t& LookGroupsOpen(const Ref<SaveTableRecord>& r)
{
    return r->valueB;
}
inline int32_t& PartyLimit(SaveTableRecord* r)
{
    return r->valueC;
}
inline int32_t& PartyLimit(const Ref<SaveTableRecord>& r)
{
    return r->valueC;
}
inline int32_t& PartnerKind(SaveTableRecord* r)
{
    return r->valueD;
}
inline int32_t& PartnerKind(const Ref<SaveTableRecord>& r)
{
    return r->valueD;
}
inline int32_t& LeadKind(SaveTableRecord* r)
{
    return r->valueE;
}
inline int32_t& LeadKind(const Ref<SaveTableRecord>& r)
{
    return r->valueE;
}
inline bool& GuideClosed(SaveTableRecord* r)
{
    return r->guideOff;
}
inline bool& GuideClosed(const Ref<SaveTableRecord>& r)
{
    return r->guideOff;
}
inline Ref<Ints> StockCounts()
{
    return StockCounts(Record());
}
inline Ref<Ints> EntryStates()
{
    return EntryStates(Record());
}
inline Ref<SaveTableRecord::Flags> KindKnown()
{
    return KindKnown(Record());
}
inline Ref<Rows> CategoryRows()
{
    return CategoryRows(Record());
}
inline Ref<System::Collections::Generic::List<Ref<TextList>>> EntryRows()
{
    return EntryRows(Record());
}
inline Ref<Rows> TabUnlockRows()
{
    return TabUnlockRows(Record());
}
inline Ref<Rows> LookRows()
{
    return LookRows(Record());
}
inline Ref<Rows> UnlockRows()
{
    return UnlockRows(Record());
}
inline Ref<Rows> GridRows()
{
    return GridRows(Record());
}
inline Ref<Rows> EquipRows()
{
    return EquipRows(Record());
}
inline Ref<Rows> QueueRows()
{
    return QueueRows(Record());
}
inline Ref<Rows> MemberRows()
{
    return MemberRows(Record());
}
inline Ref<Rows> FlagRows()
{
    return FlagRows(Record());
}
inline Ref<Rows> TechniqueRows()
{
    return TechniqueRows(Record());
}
inline Ref<Rows> FacilityRows()
{
    return FacilityRows(Record());
}
inline Ref<Ints> MenuLook()
{
    return MenuLook(Record());
}
inline Ref<Ints> Counters6()
{
    return Counters6(Record());
}
inline Ref<Ints> CategoryTiers()
{
    return CategoryTiers(Record());
}
inline Ref<System::String> SlotLabel()
{
    return SlotLabel(Record());
}
inline Ref<SaveTableRecord::Flags> AchievementFlags()
{
    return AchievementFlags(Record());
}
inline int32_t& Money()
{
    return Money(Record());
}
inline int32_t& StoryProgress()
{
    return StoryProgress(Record());
}
inline int32_t& QueueCapacity()
{
    return QueueCapacity(Record());
}
inline int32_t& LookGroupsOpen()
{
    return LookGroupsOpen(Record());
}
inline int32_t& PartyLimit()
{
    return PartyLimit(Record());
}
inline int32_t& PartnerKind()
{
    return PartnerKind(Record());
}
inline int32_t& LeadKind()
{
    return LeadKind(Record());
}
inline bool& GuideClosed()
{
    return GuideClosed(Record());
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
