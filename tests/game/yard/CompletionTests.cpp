// A finished job on the virtual clock: the quality factor's thresholds and
// the worker traits on it, gems that pick the refine colour, the held entry
// when the owned list is full, the growth points and levels of the trained
// stat, and growth shared with another slot.

#include <gtest/gtest.h>

#include "tests/support/game/SlotFixture.h"

namespace
{
using namespace fieldtest;

class Completion : public SlotFixture
{
protected:
    // Runs one stock job of kind 16 on a fresh slot with the quality factor
    // drawn as x (luck 0: the middle band, whose float the fake answers).
    void StockJobWith(int worker, float x)
    {
        Ref<SlotGridController> slot = MakeSlot(0, 0, 1, worker);
        SetQueue(0, {"16", "0"});
        slot->UpdateJobState();
        Draw({1000}, {x});
        SoundsPlayed() = 0;
        slot->progress = 1.0f;
        slot->FrameUpdate();
        EXPECT_FALSE(slot->busy);
    }
    int PoorResults() { return gametest::FakeEngine::prefs[PrefKeys::kCounterF]; }
    // A piece of kind 300 finished on a forge of its own (column `column`)
    // with the story at `step` and the guide's band on `page`.
    void FinishAPieceWithTheGuideOn(int step, int page, int column)
    {
        SaveTables::StoryProgress() = step;
        switches->currentPage = page;
        switches->pages->Clear();
        Ref<SlotGridController> slot = MakeSlot(1, column, 1, 6);
        SetQueue(slot->Cell(), {"300", "0"});
        slot->UpdateJobState();
        ASSERT_TRUE(slot->busy);
        Draw({1000}, {1.0f});
        slot->progress = 1.0f;
        slot->FrameUpdate();
        ASSERT_NE(slot->result, nullptr);
    }
};

TEST_F(Completion, TheQualityFactorShowsAGreatOrPoorResultOnlyBeyondItsThresholds)
{
    struct Case
    {
        int worker;
        float x;
        int resultSounds; // great or poor, beside the job-done sound
        bool poor;
    } cases[] = {
        {3, 1.2f, 0, false}, {3, 1.21f, 1, false}, {3, 0.7f, 0, false},
        {3, 0.69f, 1, true}, {48, 1.1f, 1, false}, // 1.1 × 1.1 = 1.21 before the group factors
        {3, 1.1f, 0, false},
    };
    for (const Case& c : cases)
    {
        const int poorBefore = PoorResults();
        StockJobWith(c.worker, c.x);
        EXPECT_EQ(SoundsPlayed(), 1 + c.resultSounds) << c.worker << " " << c.x;
        EXPECT_EQ(PoorResults() - poorBefore, c.poor ? 1 : 0) << c.worker << " " << c.x;
    }
}

TEST_F(Completion, TheQualityFactorIsCutAtTwo)
{
    // An entry job of kind 300 (value 9: 10) on a forge whose worker's stats
    // are at 0: value A = trunc(10 × X) + trunc(0 × 0.5 × X) = trunc(10 × X),
    // capped at 3 × 10; value B = trunc(0.5 × 0 × X) + A. So A shows X after
    // the cut: drawn 1.9 → 19, 2.5 → 20 (not 25), worker 48's 1.1 × 1.9 = 2.09
    // → 20 (not 20.9), 3.5 → 20 (not the cap 30).
    struct Case
    {
        int worker;
        float x;
        int value;
    } cases[] = {{3, 1.9f, 19}, {3, 2.5f, 20}, {48, 1.9f, 20}, {3, 3.5f, 20}};
    for (const Case& c : cases)
    {
        Ref<SlotGridController> slot = MakeSlot(1, 0, 1, c.worker);
        SetQueue(slot->Cell(), {"300", "0"});
        slot->UpdateJobState();
        ASSERT_TRUE(slot->busy) << c.worker << " " << c.x;
        Draw({1000}, {c.x});
        slot->progress = 1.0f;
        slot->FrameUpdate();
        ASSERT_NE(slot->result, nullptr) << c.worker << " " << c.x;
        EXPECT_EQ(slot->result->valueA, c.value) << c.worker << " " << c.x;
        EXPECT_EQ(slot->result->valueB, c.value) << c.worker << " " << c.x;
        SaveTables::EntryRows()->Clear();
    }
}

TEST_F(Completion, AStockJobAddsItsCountAndLogsTheLine)
{
    StockJobWith(3, 1.0f);
    // Stat level 0: the yield is 1 and no byproduct.
    EXPECT_EQ((*SaveTables::StockCounts())[16], 1);
    EXPECT_EQ(LastLog(), "Member3T86L01T88L0Kind16.");
    EXPECT_EQ(Queue(0, 2), "0,0") << "a stock job always pops";
}

TEST_F(Completion, GemsPickTheRefineLevel)
{
    // The gem's number past 1000 counts down by 6 while it is 7 or more, one
    // more refine count n for each step: 1001 → level 1, n 1; 1007 → 1, 2;
    // 1012 → 6, 2. The count shows in the refined values: with worker 5's
    // stats at 10, X 1.0, kind 300's value 10 of 20 and the level-1 tier's
    // sizes 0.5, q = 0.2 n + 0.8 and
    //   C = 20 + trunc(q × 10 × 0.7 × 0.5) = 20 + trunc(q × 3.5): n 1 → 23, n 2 → 24;
    //   D = trunc(q × 0.5 × 10 × 0.7) + C:                       n 1 → 26, n 2 → 28.
    struct Case
    {
        int gem, refineLevel, n, valueC, valueD;
    } cases[] = {{1001, 1, 1, 23, 26}, {1007, 1, 2, 24, 28}, {1012, 6, 2, 24, 28}};
    for (const Case& c : cases)
    {
        Ref<SlotGridController> slot = MakeSlot(3, 1, 1, 5, 10);
        auto row = zaltro::New<SaveTables::TextList>();
        for (const char* v : {"300", "1", "0", "5", "6", "0", "0", "0", "4", "90"})
            row->Add(S(v));
        row->Add(System::Int32::ToString(c.gem));
        (*SaveTables::GridRows())[40] = row;
        SetQueue(slot->Cell(), {"40", "0"});
        slot->UpdateJobState();
        ASSERT_TRUE(slot->busy) << c.gem;
        Draw({1000}, {1.0f});
        slot->progress = 1.0f;
        slot->FrameUpdate();
        ASSERT_NE(slot->result, nullptr);
        EXPECT_EQ(slot->result->refineLevel, c.refineLevel) << c.gem;
        EXPECT_EQ(slot->result->valueC, c.valueC) << c.gem << ": n " << c.n;
        EXPECT_EQ(slot->result->valueD, c.valueD) << c.gem << ": n " << c.n;
        EXPECT_EQ(slot->result->producer, 5);
        EXPECT_EQ((*SaveTables::GridRows())[40].get(), nullptr) << "the place is cleared";
        EXPECT_EQ(SaveTables::EntryRows()->Count(), 1) << "the refined entry joins the list";
        SaveTables::EntryRows()->Clear();
    }
}

TEST_F(Completion, AFullOwnedListHoldsTheEntryAndLogsTheRedLine)
{
    SaveTables::PartyLimit() = 0;
    Ref<SlotGridController> slot = MakeSlot(1, 2, 1, 6);
    SetQueue(slot->Cell(), {"300", "12", "0"});
    slot->UpdateJobState();
    Draw({1000}, {1.0f});
    slot->progress = 1.0f;
    slot->FrameUpdate();
    EXPECT_TRUE(UIManager::IsGridPlaceActive(2, 1));
    EXPECT_EQ(LastLog(), "T287L0");
    const OrvexEngine::Color red = (*system->logColours)[system->logColours->Count() - 1];
    EXPECT_EQ(red.r, 1.0f);
    EXPECT_EQ(red.g, 0.0f);
    EXPECT_EQ(Queue(slot->Cell(), 2), "300,12") << "the queue head stays";
    EXPECT_EQ(SaveTables::EntryRows()->Count(), 0);
}

TEST_F(Completion, GrowthPointsFollowTheSlotLevelAndTraits)
{
    // Kind 17 has base 23: level 2 gives 4 × (23 div 5) = 16.
    Ref<SlotGridController> slot = MakeSlot(0, 0, 2, 3);
    EXPECT_EQ(slot->ComputeExperience(17), 16);
    SetMember(3, {0, 0, 0, 0, 0, 0}, {519, 521});
    EXPECT_EQ(slot->ComputeExperience(17), 22) << "truncate(truncate(16 × 1.1) × 1.3)";
    Ref<SlotGridController> top = MakeSlot(0, 1, 4, 4);
    EXPECT_EQ(top->ComputeExperience(17), 36) << "levels 3 and above: 9 × 4";
}

TEST_F(Completion, GrowthRaisesTheTrainedStatAndShowsThePopUp)
{
    struct Case
    {
        int level, points, amount;
        int levelAfter, pointsAfter;
        const char* shown;
        bool achievement4;
    } cases[] = {
        {10, 0, 10, 19, 0, "+9", false},
        {49, 0, 30, 51, 5, "+2", true},
        {998, 0, 1, 998, 1, nullptr, true}, // 998 costs more than 1 point (4 stays unlocked)
    };
    for (const Case& c : cases)
    {
        // A category-0 slot trains stat 4: level in column 9, points in 10.
        Ref<SlotGridController> slot = MakeSlot(0, 2, 1, 7);
        Ref<SaveTables::TextList> row = (*SaveTables::MemberRows())[7];
        row->set_Item(9, System::Int32::ToString(c.level));
        row->set_Item(10, System::Int32::ToString(c.points));
        slot->GrantExperience(c.amount, false);
        EXPECT_EQ(U((*row)[9]), std::to_string(c.levelAfter)) << c.level;
        EXPECT_EQ(U((*row)[10]), std::to_string(c.pointsAfter)) << c.level;
        EXPECT_EQ(Unlocked(4), c.achievement4) << c.level;
        DeltaTime() = 0.25f;
        RunFor(1.0);
        Ref<OrvexEngine::Transform> popup;
        Ref<OrvexEngine::Transform> root = ui->get_transform();
        for (int i = 0; i < root->get_childCount(); ++i)
            if (root->GetChild(i)->Find(S(SlotGridController::kChildLevelUpCount)) != nullptr)
                popup = root->GetChild(i);
        if (c.shown == nullptr)
        {
            EXPECT_EQ(popup.get(), nullptr) << c.level;
            continue;
        }
        ASSERT_NE(popup.get(), nullptr) << c.level;
        EXPECT_EQ(U(popup->get_gameObject()->GetComponent<OrvexEngine::UI::UIText>()->GetText()), "T318L0");
        EXPECT_EQ(U(popup->Find(S(SlotGridController::kChildLevelUpCount))
                        ->get_gameObject()
                        ->GetComponent<OrvexEngine::UI::UIText>()
                        ->GetText()),
                  c.shown);
        OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(popup->get_gameObject().get()));
    }
}

TEST_F(Completion, SharedGrowthReachesTheNeighboursAndADispatchSlotTrainsStatZero)
{
    Ref<SlotGridController> sharing = MakeSlot(3, 0, 1, 8);
    SetMember(8, {0, 0, 0, 0, 0, 0}, {526}); // along the column
    MakeSlot(4, 0, 1, 9);
    MakeSlot(4, 1, 1, 10);
    sharing->GrantExperience(3, false);
    // Level 0 costs 1 point: 3 points give three levels.
    EXPECT_EQ(U((*(*SaveTables::MemberRows())[9])[1]), "3") << "stat 0's level";
    EXPECT_EQ(U((*(*SaveTables::MemberRows())[8])[7]), "3") << "the sharer trains stat 3";
    EXPECT_EQ(U((*(*SaveTables::MemberRows())[10])[1]), "0") << "another column shares nothing";
}
// A piece made at the equip step (story step 7) while the guide says no
// blade is owned yet (page 22) takes the guide back to the equip step's
// first page (15, the members list); on any other page or step the guide
// stays where it is.
TEST_F(Completion, APieceMadeWhileTheGuideSaysNoBladeIsOwnedLeadsBackToTheEquipStep)
{
    struct Case
    {
        int step;
        int pageShown;
        std::vector<int> opened;
    } cases[] = {{7, 22, {15}}, {7, 17, {}}, {8, 22, {}}, {6, 22, {}}};
    // (The fixture's stand-in menus carry no menu bar to light: the piece
    // waits in a full list, which needs none.)
    const Ref<UIManager> menus = GameState::uiManager;
    GameState::uiManager = nullptr;
    SaveTables::PartyLimit() = 0;
    int column = 0; // each case on a workshop of its own: a held piece keeps its place
    for (const Case& c : cases)
    {
        SCOPED_TRACE("step " + std::to_string(c.step) + " page " + std::to_string(c.pageShown));
        FinishAPieceWithTheGuideOn(c.step, c.pageShown, column++);
        EXPECT_EQ(PagesOpened(), c.opened);
    }
    GameState::uiManager = menus;
}

// The guide's first piece (story step 4) opens its pages (10, then 11)
// five seconds apart; a second piece made while they show, or after the
// guide has gone on, leaves the band where it is.
TEST_F(Completion, OnlyTheGuidesFirstPieceOpensItsPages)
{
    struct Case
    {
        int pageShown;
        std::vector<int> opened;
    } cases[] = {{9, {10}}, {10, {}}, {11, {}}, {12, {}}};
    const Ref<UIManager> menus = GameState::uiManager;
    GameState::uiManager = nullptr;
    SaveTables::PartyLimit() = 0;
    int column = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE("page " + std::to_string(c.pageShown));
        FinishAPieceWithTheGuideOn(4, c.pageShown, column++);
        RunFor(5.5);
        EXPECT_EQ(PagesOpened(), c.opened);
        system->StopRoutines();
    }
    GameState::uiManager = menus;
}
} // namespace
