// The record helpers: areas, the collection, member counters, recruiting
// and the slot grid, crafting checks and the achievements of completed
// entries, on the current slot's record.

#include <gtest/gtest.h>

#include <set>

#include "game/core/GameState.h"
#include "game/core/data/SaveSlot.h"
#include "game/menus/windows/UIManager.h"
#include "game/scene/GameSystem.h"
#include "tests/support/game/GameWorld.h"

namespace
{
using gameworld::PopupsShown;
using gameworld::S;
using gameworld::U;
using TextList = SaveTableRecord::TextList;

class RecordHelpers : public gameworld::GameWorld
{
protected:
    void SetUp() override
    {
        GameWorld::SetUp();
        BuildGameScene();
    }
    static Ref<TextList> Row(std::initializer_list<const char*> cells)
    {
        Ref<TextList> row = zaltro::New<TextList>();
        for (const char* c : cells)
            row->Add(S(c));
        return row;
    }
    static std::vector<std::string> Cells(const Ref<TextList>& row)
    {
        std::vector<std::string> out;
        for (int i = 0; row.get() && i < row->Count(); ++i)
            out.push_back(U((*row)[i]));
        return out;
    }
};

TEST_F(RecordHelpers, OpeningAnAreaTwiceLeavesOneFreshRow)
{
    GameSystem::OpenArea(5);
    (*(*Save()->state40)[5])[3] = S("9");
    GameSystem::OpenArea(5);
    EXPECT_EQ(Cells((*Save()->state40)[5]), std::vector<std::string>(22, "0"));
}

TEST_F(RecordHelpers, TheCollectionIsTickedOnceAndRowsAreMadeWhenMissing)
{
    // Item 61: category 2, collection column 2. Obtained already: nothing
    // changes, also with its mark still "0".
    (*Save()->state15)[2] = Row({"0", "0", "0", "0"});
    (*Save()->flags1001)[61] = true;
    GameSystem::MarkObtainedOnce(61);
    EXPECT_EQ(Cells((*Save()->state15)[2]), (std::vector<std::string>{"0", "0", "0", "0"}));
    (*Save()->flags1001)[61] = false;
    GameSystem::MarkObtainedOnce(61);
    EXPECT_EQ(Cells((*Save()->state15)[2]), (std::vector<std::string>{"0", "0", "1", "0"}));
    EXPECT_TRUE((*Save()->flags1001)[61]);
    // MarkObtained makes the missing row; item 62's column 5 lies beyond a
    // fresh row's four marks, which grows to hold it.
    (*Save()->state15)[2] = nullptr;
    GameSystem::MarkObtained(62);
    EXPECT_EQ(Cells((*Save()->state15)[2]), (std::vector<std::string>{"0", "0", "0", "0", "0", "1"}));
}

TEST_F(RecordHelpers, TheMemberCounterStopsAtFive)
{
    for (const auto& [before, after] : {std::pair{"3", "4"}, {"4", "5"}, {"5", "5"}})
    {
        Ref<TextList> row = zaltro::New<TextList>();
        for (int i = 0; i < 19; ++i)
            row->Add(S(i == 18 ? before : "0"));
        (*Save()->state60)[8] = row;
        GameSystem::BumpMemberCounter(8);
        EXPECT_EQ(U((*row)[18]), after) << before;
    }
}

TEST_F(RecordHelpers, ARecruitWritesTheMemberRowAndTakesTheFirstOpenFreeCell)
{
    GameState::languageIndex = 1;
    // Slot 0: cell 0 taken by member 5, cell 1 closed, cell 2 open and free.
    (*Save()->state4)[0] = Row({"1", "0", "1", "1", "1", "0", "5", "0", "0", "0", "0"});
    system->RecruitMember(3);
    // Name by language, then values 5 to 10 of the character row (43 to 93)
    // each with "0", five empty places "999" and two places open.
    EXPECT_EQ(Cells((*Save()->state60)[3]),
              (std::vector<std::string>{"Name3L1", "43", "0", "53", "0", "63", "0", "73", "0", "83", "0", "93", "0",
                                        "999", "999", "999", "999", "999", "2"}));
    EXPECT_EQ(Cells((*Save()->state4)[0]),
              (std::vector<std::string>{"1", "0", "1", "1", "1", "0", "5", "0", "3", "0", "0"}));
    // A member who has a row is not placed again.
    system->RecruitMember(3);
    EXPECT_EQ(U((*(*Save()->state4)[0])[9]), "0");
    GameState::languageIndex = 0;
}

TEST_F(RecordHelpers, AFullOrClosedGridChangesNothingAndRemovalFreesTheCell)
{
    // Slot 1 missing; slots 0, 2 and 3 all taken or closed.
    (*Save()->state4)[0] = Row({"1", "1", "1", "1", "1", "0", "4", "5", "6", "7", "8"});
    (*Save()->state4)[2] = Row({"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"});
    (*Save()->state4)[3] = Row({"1", "0", "0", "0", "2", "0", "9", "0", "0", "0", "10"});
    const std::vector<std::vector<std::string>> before = {Cells((*Save()->state4)[0]), Cells((*Save()->state4)[2]),
                                                          Cells((*Save()->state4)[3])};
    system->PlaceInGrid(11);
    EXPECT_EQ(before, (std::vector<std::vector<std::string>>{Cells((*Save()->state4)[0]), Cells((*Save()->state4)[2]),
                                                             Cells((*Save()->state4)[3])}));
    (*Save()->state4)[1] = Row({"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"});
    GameSystem::RemoveFromGrid(9);
    EXPECT_EQ(U((*(*Save()->state4)[3])[6]), "0");
    system->PlaceInGrid(11);
    EXPECT_EQ(U((*(*Save()->state4)[3])[6]), "11");
}

TEST_F(RecordHelpers, RemovalPassesOverMissingAndShortRows)
{
    // Row 0 missing, row 1 cut short before its member cells, member 9 in
    // cell 2 of row 2 (entry 8) and again in row 3, which keeps it: removal
    // frees the first cell that holds the member only.
    (*Save()->state4)[0] = nullptr;
    (*Save()->state4)[1] = Row({"1", "1", "0"});
    (*Save()->state4)[2] = Row({"1", "1", "1", "0", "0", "0", "0", "0", "9", "0", "0"});
    (*Save()->state4)[3] = Row({"1", "0", "0", "0", "0", "0", "9", "0", "0", "0", "0"});
    EXPECT_NO_THROW(GameSystem::RemoveFromGrid(9));
    EXPECT_EQ(U((*(*Save()->state4)[2])[8]), "0");
    EXPECT_EQ(U((*(*Save()->state4)[3])[6]), "9");
    // A member in no cell changes nothing.
    EXPECT_NO_THROW(GameSystem::RemoveFromGrid(12));
    EXPECT_EQ(Cells((*Save()->state4)[1]), (std::vector<std::string>{"1", "1", "0"}));
    EXPECT_EQ(U((*(*Save()->state4)[3])[6]), "9");
    // Placing passes over the short row too: the first open free cell is
    // row 2's category 0 (entry 6).
    EXPECT_NO_THROW(system->PlaceInGrid(11));
    EXPECT_EQ(U((*(*Save()->state4)[2])[6]), "11");
}

TEST_F(RecordHelpers, PlacingMemberTwoAtStepTwoAdvancesTheStory)
{
    (*Save()->state4)[0] = Row({"1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"});
    ui->SetGuidedMenuState(8);
    ui->storyStep2Object = Make("Step Two Sign");
    Save()->storyStep = 2;
    system->PlaceInGrid(2);
    EXPECT_EQ(Save()->storyStep, 3);
    EXPECT_EQ(PopupsShown(), std::vector<int>{5});
    EXPECT_EQ(ScreenCode(), 2);
    EXPECT_FALSE(ui->storyStep2Object->get_activeSelf()) << "the step's own object goes with it";
    EXPECT_EQ(U((*(*Save()->state4)[0])[6]), "2");
}

TEST_F(RecordHelpers, CraftingChecksEveryMaterialBeforeTakingAny)
{
    // Item 61 needs 3 of material 1, 1 of 2 and 2 of 3; item 62 has no
    // third material (its entry is not a number).
    auto& counts = *Save()->counts1002;
    struct Case
    {
        int have1, have2, have3;
        bool consumed;
        int left1, left2, left3;
    };
    const Case cases[] = {
        {3, 1, 1, false, 3, 1, 1}, {3, 1, 2, true, 0, 0, 0}, {5, 4, 9, true, 2, 3, 7}, {2, 1, 2, false, 2, 1, 2}};
    for (const Case& c : cases)
    {
        counts[1] = c.have1, counts[2] = c.have2, counts[3] = c.have3;
        EXPECT_EQ(GameSystem::ConsumeMaterials(61), c.consumed);
        EXPECT_EQ((std::vector<int>{counts[1], counts[2], counts[3]}), (std::vector<int>{c.left1, c.left2, c.left3}));
    }
    counts[1] = 3, counts[2] = 1, counts[3] = 0;
    auto ids = zaltro::New<GameSystem::IntList>();
    ids->Add(61);
    ids->Add(62);
    Ref<zaltro::Array<bool>> flags = GameSystem::CraftableFlags(ids);
    EXPECT_FALSE((*flags)[0]);
    EXPECT_TRUE((*flags)[1]);
    EXPECT_EQ(counts[1], 3);
}

TEST_F(RecordHelpers, CompletedEntriesUnlockTheFortyNineAchievementsOnceEach)
{
    std::set<int> unlocked;
    int listed = 0;
    for (int entry = 0; entry < 309; ++entry)
        if (const int id = GameSystem::EntryAchievement(entry); id >= 0)
        {
            ++listed;
            unlocked.insert(id);
        }
    EXPECT_EQ(listed, 49);
    EXPECT_EQ(unlocked.size(), 49u);
    EXPECT_EQ(*unlocked.begin(), 74);
    EXPECT_EQ(*unlocked.rbegin(), 122);
    EXPECT_EQ(GameSystem::EntryAchievement(10), 119);
    EXPECT_EQ(GameSystem::EntryAchievement(307), 122);
    EXPECT_EQ(GameSystem::EntryAchievement(11), -1);
}
} // namespace
