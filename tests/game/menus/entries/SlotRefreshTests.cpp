// The work slots a completion refreshes: every slot object once owned units
// were paid (through the game system and through the list's action), and,
// when the repeat row's cell 12 is "1", the idle slots that repeat a job.
//
// A slot here is of category 0 without a worker, its progress at 0.5 and its
// job marker shown. Its refresh decides its job state: with no worker the job
// goes on from progress 0 with its marker hidden. So a refreshed slot reads
// (0, hidden) and one left alone (0.5, shown).

#include <gtest/gtest.h>

#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/TagManager.h"
#include "game/core/GameKeys.h"
#include "game/yard/SlotGridController.h"
#include "tests/support/game/EntriesWorld.h"

namespace
{
using gameworld::S;

class SlotRefresh : public entriestest::EntriesWorld
{
protected:
    // A slot object of category 0, column `column`, tagged as a work slot or not.
    Ref<SlotGridController> MakeSlot(int column, bool tagged, bool busy, int repeatKind)
    {
        Ref<GameObject> go = Make(("Slot " + std::to_string(column)).c_str());
        if (tagged)
            reinterpret_cast<::GameObject*>(
                GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(go.get())))
                ->SetTag(uint16_t(GetTagManager().StringToTag(GameLiterals::kTagSlot)));
        Ref<SlotGridController> slot = go->AddComponent<SlotGridController>();
        slot->category = 0;
        slot->column = column;
        slot->busy = busy;
        slot->repeatKind = repeatKind;
        slot->progress = 0.5f;
        slot->jobMarker = Make("Marker", go);
        slot->jobMarker->SetActive(true);
        slots.push_back(slot);
        return slot;
    }
    // One letter a slot, in the order made: R refreshed, - left alone, ? neither.
    std::string Refreshed()
    {
        std::string out;
        for (const Ref<SlotGridController>& s : slots)
        {
            const bool shown = s->jobMarker->get_activeSelf();
            out += s->progress == 0.0f && !shown ? 'R' : s->progress == 0.5f && shown ? '-' : '?';
        }
        return out;
    }
    void TearDown() override
    {
        slots.clear();
        EntriesWorld::TearDown();
    }
    std::vector<Ref<SlotGridController>> slots;
};

TEST_F(SlotRefresh, PayingWithUnitsRefreshesEveryTaggedSlot)
{
    struct Case
    {
        const char* name;
        int entry;
        int units;             // units of id 10 with elements 4 and 5 at 10 and 1
        int unitsLeft;         // after the completion
        const char* refreshed; // busy tagged, idle tagged, idle untagged
    };
    const Case cases[] = {
        // Entry 23 (W10 x2 M1 A10) takes two of the three units, then every
        // slot object, busy or not, refreshes; the untagged object is no slot.
        {"units paid", 23, 3, 1, "RR-"},
        // Entry 54 (W10 x3) finds none to take: the refresh follows all the same.
        {"no unit to take", 54, 0, 0, "RR-"},
        // Entry 20 (C500) pays money: the slots are left alone.
        {"money paid", 20, 0, 0, "---"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        Save()->money = 600;
        for (int i = 0; i < c.units; ++i)
            AddUnit(10, 10, 1, 0);
        MakeSlot(0, true, true, -1);
        MakeSlot(1, true, false, -1);
        MakeSlot(2, false, false, -1);
        system->CompleteEntry(c.entry);
        EXPECT_EQ(Save()->stateList->Count(), c.unitsLeft);
        EXPECT_EQ(Refreshed(), c.refreshed);
        TearDown();
    }
}

TEST_F(SlotRefresh, TheListsActionPayingUnitsRefreshesTheSlots)
{
    // Entry 23 open on tab 0 with its two units: the row's action completes it.
    BuildList();
    (*Save()->counts350)[23] = 1;
    AddUnit(10, 10, 1, 0);
    AddUnit(10, 11, 1, 0);
    MakeSlot(0, true, false, -1);
    MakeSlot(1, true, true, 2);
    list->ShowCategory(0);
    ASSERT_EQ(Ids().at(0), 23);
    Rows().at(0)->Execute();
    EXPECT_EQ((*Save()->counts350)[23], 2);
    EXPECT_EQ(Save()->stateList->Count(), 0);
    EXPECT_EQ(Refreshed(), "RR");
}

TEST_F(SlotRefresh, TheRepeatCellOnePlaysTheEffectOfIdleRepeatingSlots)
{
    struct Case
    {
        const char* name;
        int cells;        // the repeat row's length, 0 for no row
        const char* cell; // its cell 12
        const char* refreshed;
    };
    // The slots: idle repeating kind 0, idle repeating kind 3, busy repeating
    // kind 0, idle repeating nothing (-1), and an untagged idle one repeating 0.
    const Case cases[] = {
        {"cell 12 is 1", 16, "1", "RR---"},
        {"cell 12 is 0", 16, "0", "-----"},
        // The cell is compared as text: "01" is not "1".
        {"cell 12 is 01", 16, "01", "-----"},
        {"a row without cell 12", 12, "", "-----"},
        {"no repeat row", 0, "", "-----"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.cells > 0)
        {
            std::vector<std::string> row(size_t(c.cells), "0");
            if (c.cells > 12)
                row[12] = c.cell;
            (*Save()->state11)[10] = Row(row);
        }
        else
            (*Save()->state11)[10] = nullptr;
        MakeSlot(0, true, false, 0);
        MakeSlot(1, true, false, 3);
        MakeSlot(2, true, true, 0);
        MakeSlot(3, true, false, -1);
        MakeSlot(0, false, false, 0);
        // Entry 20 pays money (600 - 500 + 100), so only the repeat rule refreshes.
        Save()->money = 600;
        system->CompleteEntry(20);
        EXPECT_EQ(Save()->money, 200);
        EXPECT_EQ(Refreshed(), c.refreshed);
        TearDown();
    }
}
} // namespace
