// How a run ends (cleared, defeated, stopped), what the end of a run
// removes, the loot a run collects and the combat helpers of the duel.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/objects/Transform.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/data/SaveTables.h"
#include "game/menus/windows/UIManager.h"
#include "game/scene/AchievementManager.h"
#include "tests/support/game/BattleWorld.h"
#include "tests/support/game/FakeEngine.h"
#include "ui-library/text/MeshEffects.h"
#include "ui-library/text/UIText.h"

namespace
{
using battleworld::S;
using battleworld::U;
using gametest::FakeEngine;
using IntList = BattleController::IntList;

class RunOutcome : public battleworld::BattleWorld
{
protected:
    void SetUp() override
    {
        BattleWorld::SetUp();
        Member(3, {100, 20, 20, 20, 20, 20}, {266});
        PlaceMember(0, 3, 3);
        before = LiveObjects();
        StartRun(0);
    }
    Ref<BattleController> C() { return lanes[0].controller; }
    std::string Cell(Ref<SaveTableRecord::Rows> rows, int row, int cell) { return U((*(*rows)[row])[cell]); }
    bool Unlocked(int id) { return FakeEngine::prefs.count(U(achievements->keyPrefix) + std::to_string(id)) != 0; }
    int before = 0;
};

TEST_F(RunOutcome, ACleanedAreaShowsTheGreenResultAndMayRaiseTheRestart)
{
    struct Case
    {
        bool autoRepeat;
        int chosenArea;
        bool restart;
    };
    for (const Case& c : {Case{true, 3, true}, Case{true, 4, false}, Case{false, 3, false}})
    {
        SCOPED_TRACE(std::to_string(c.autoRepeat) + "/" + std::to_string(c.chosenArea));
        system->autoRepeat = c.autoRepeat;
        (*panel->slotCodes)[0] = c.chosenArea;
        (*panel->applyResult)[0] = false;
        C()->StopAllCoroutines();
        C()->OnAreaCleared();
        EXPECT_TRUE(lanes[0].cleared->get_activeSelf());
        EXPECT_EQ(Message(0), "T116L0");
        Ref<OrvexEngine::UI::UIText> graphic = (*panel->statusGraphics)[0];
        EXPECT_TRUE(graphic->get_gameObject()->get_activeSelf());
        EXPECT_EQ(U(graphic->GetText()), "T116L0");
        const OrvexEngine::Color outline =
            graphic->get_gameObject()->GetComponent<OrvexEngine::UI::UIShadow>()->GetShadowColor();
        EXPECT_FLOAT_EQ(outline.g, 0.5f); // green, in its deep shade (half of it)
        EXPECT_EQ(outline.r, 0.0f);
        EXPECT_EQ(U((*panel->statusLabels)[0]->GetText()), "T118L0");
        EXPECT_TRUE((*panel->showResult)[0]);
        EXPECT_EQ(lanes[0].grid->progress, 1.0f);
        EXPECT_TRUE(lanes[0].grid->clearedIndicator->get_activeSelf());
        EXPECT_FALSE(lanes[0].grid->runIndicatorA->get_activeSelf());
        EXPECT_EQ(U((*system->logLines)[system->logLines->Count() - 1]), "Member3T273L0");
        RunFor(2.9);
        EXPECT_FALSE((*panel->applyResult)[0]);
        RunFor(0.2);
        EXPECT_EQ((*panel->applyResult)[0], c.restart);
    }
}

TEST_F(RunOutcome, ADefeatWithTrait266GivesTenPointsAndStopsTheRun)
{
    C()->rewardPoints = 5;
    C()->OnDefeated();
    EXPECT_EQ(C()->rewardPoints, 15);
    EXPECT_EQ(Message(0), "<b>Member3</b>T120L0");
    EXPECT_TRUE(lanes[0].defeat->get_activeSelf());
    EXPECT_FALSE((*panel->keepAllRewards)[0]);
    EXPECT_TRUE((*panel->showResult)[0]);
    EXPECT_TRUE(lanes[0].grid->defeatedIndicator->get_activeSelf());
    const OrvexEngine::Color outline =
        (*panel->statusGraphics)[0]->get_gameObject()->GetComponent<OrvexEngine::UI::UIShadow>()->GetShadowColor();
    EXPECT_FLOAT_EQ(outline.r, 0.5f); // red, in its deep shade (half of it)
    EXPECT_EQ(outline.g, 0.0f);
    // The turn loop was stopped with the rest: the member never walks on.
    RunFor(6.0);
    EXPECT_EQ(C()->position, 0);
    EXPECT_EQ(Message(0), "<b>Member3</b>T120L0");
}

// An empty lane says what it is in its middle; a run's set-up takes the
// line away and the run's end brings it back, lane by lane.
TEST_F(RunOutcome, AnEmptyLaneShowsItsIdleWordUntilARunTakesIt)
{
    EXPECT_FALSE(lanes[0].idleWord->get_activeSelf()); // the fixture's run on lane 0
    EXPECT_TRUE(lanes[1].idleWord->get_activeSelf());
    C()->EndRun();
    Frame();
    EXPECT_TRUE(lanes[0].idleWord->get_activeSelf());
    StartRun(0);
    EXPECT_FALSE(lanes[0].idleWord->get_activeSelf());
    EXPECT_TRUE(lanes[1].idleWord->get_activeSelf());
}

TEST_F(RunOutcome, EndRunCountsTheRunRemovesWhatItSpawnedAndUsesUpTheConsumable)
{
    struct Case
    {
        const char* counter;
        const char* item;
        const char* counterAfter;
    };
    for (const Case& c : {Case{"0", "0", "1"}, Case{"6", "738", "7"}, Case{"x", "738", "x"}})
    {
        SCOPED_TRACE(c.counter);
        (*(*Save()->state40)[3])[0] = S(c.counter);
        (*(*Save()->state4)[0])[11] = S(c.item);
        GameState::battleMode = true;
        C()->SpawnPopup(GameState::assets->sparkPrefab, 0, 0, 0);
        Ref<BattleController::IntList> items = zaltro::New<IntList>();
        items->Add(310);
        C()->ShowLoot(items);
        RunFor(1.0);
        C()->EndRun();
        Frame();
        EXPECT_EQ(Cell(Save()->state40, 3, 0), c.counterAfter);
        EXPECT_EQ(Cell(Save()->state4, 0, 11), "0");
        EXPECT_EQ(LiveObjects(), before);
        EXPECT_FALSE(lanes[0].cleared->get_activeSelf());
        EXPECT_FALSE(lanes[0].grid->runIndicatorA->get_activeSelf());
        EXPECT_EQ(lanes[0].grid->progress, 0.0f);
        EXPECT_FALSE(C()->isWalking);
        // The lane starts again after any ending.
        StartRun(0);
        EXPECT_TRUE(C()->isWalking);
    }
}

// A guided run (story step 9) that ends before the third win, however it
// ends, turns the guide to the page that leads back to the gate (59); at
// any other step a run's end leaves the guide's page as it was.
TEST_F(RunOutcome, AGuidedRunThatEndsShortOfTheThirdWinTurnsTheGuideBackToTheGate)
{
    struct Case
    {
        const char* name;
        std::function<void()> finish;
    } cases[] = {
        {"cleared", [this] { C()->OnAreaCleared(); }},
        {"defeated", [this] { C()->OnDefeated(); }},
        {"turned back", [this] { C()->StartCoroutine(C()->ReturnRoutine().AsEnumerator()); }},
    };
    system->autoRepeat = false;
    for (const int step : {9, 50})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + " at step " + std::to_string(step));
            C()->StopAllCoroutines();
            Save()->storyStep = step;
            gameworld::PopupsShown().clear();
            c.finish();
            RunFor(4.0);
            EXPECT_EQ(gameworld::PopupsShown(), step == 9 ? std::vector<int>{59} : std::vector<int>{});
            C()->EndRun();
            StartRun(0);
        }
    Save()->storyStep = 50;
}

// Once its result is taken the lane is empty again: neither its line
// ("Area cleared!", "Defeated...") nor its status stays at its top.
TEST_F(RunOutcome, AnEmptiedLaneKeepsNoWordOfItsResult)
{
    struct Case
    {
        const char* name;
        std::function<void()> finish;
    } cases[] = {
        {"cleared", [this] { C()->OnAreaCleared(); }},
        {"defeated", [this] { C()->OnDefeated(); }},
    };
    system->autoRepeat = false;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        C()->StopAllCoroutines();
        c.finish();
        ASSERT_NE(Message(0), ""); // the result's line, while the result waits
        C()->EndRun();
        Frame();
        EXPECT_EQ(Message(0), "");
        EXPECT_EQ(U((*panel->statusLabels)[0]->GetText()), "");
        EXPECT_FALSE((*panel->statusGraphics)[0]->get_gameObject()->get_activeSelf());
        StartRun(0);
    }
}

// What a run spawns while the battle view is away (a place's marker and
// effect, met before the player looked in) stays the run's when the view
// comes in: the run's end, or the view's close, takes it away with the rest.
TEST_F(RunOutcome, WhatARunSpawnedBeforeTheViewOpenedGoesWithItsEndOrTheViewsClose)
{
    struct Case
    {
        const char* name;
        std::function<void()> end;
    } cases[] = {
        {"the run's end", [this] { C()->EndRun(); }},
        {"the view's close", [this] { ui->CloseBattleView(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        ui->battleViewRoot = Make("Battle View");
        GameState::battleMode = false;
        C()->StopAllCoroutines();
        const int running = LiveObjects();
        C()->PlaceEffect(3, OrvexEngine::Vector3{10.0f, 0.0f, 0.0f}, false);
        Ref<GameObject> marker = zaltro::Cast<GameObject>(
            OrvexEngine::InstantiateAt(GameState::assets->markerPrefab, OrvexEngine::Vector3{10.0f, 40.0f, 0.0f},
                                       OrvexEngine::Quaternion::get_identity()));
        C()->spawnedObjects->Add(marker);
        Frame();
        ASSERT_EQ(LiveObjects(), running + 2);
        ui->OpenBattleView();
        c.end();
        Frame();
        EXPECT_FALSE(OrvexEngine::Object::IsAlive(marker));
        // The end takes the whole run away (all but the view's root made
        // here is as before the run); the close only what the run spawned.
        EXPECT_EQ(LiveObjects(), std::string(c.name) == "the run's end" ? before + 1 : running);
        GameState::battleMode = false;
        TearDown();
    }
}

// A result the panel applies at once (the quick-result bonus) ends the run as
// the result panel's close does: the run is counted, what it spawned goes and
// the lane shows its idle look before the slot starts again.
TEST_F(RunOutcome, AResultAppliedAtOnceEndsTheRun)
{
    (*(*Save()->state40)[3])[0] = S("4");
    GameState::battleMode = true;
    Ref<BattleController::IntList> items = zaltro::New<IntList>();
    items->Add(310);
    C()->ShowLoot(items);
    RunFor(1.0);
    C()->StopAllCoroutines();
    C()->OnAreaCleared();
    ASSERT_TRUE(lanes[0].cleared->get_activeSelf());
    // The result itself (experience, techniques, the fee) is another test's:
    // here the member holds nothing and has no techniques to train.
    const int m = C()->memberIndex;
    for (int p = 0; p < 5; ++p)
        (*Save()->state290)[m * 5 + p] = nullptr;
    Ref<SaveTableRecord::TextList> member = (*Save()->state60)[m];
    for (int k = 13; k <= 17; ++k)
        member->set_Item(k, S("999"));
    SaveTables::Money() = 100000;
    panel->ApplyBattleResult(m, zaltro::New<IntList>(), 0, 0, true, C());
    Frame();
    EXPECT_EQ(Cell(Save()->state40, 3, 0), "5");
    EXPECT_EQ(LiveObjects(), before);
    EXPECT_FALSE(lanes[0].cleared->get_activeSelf());
    EXPECT_FALSE(C()->isWalking);
}

TEST_F(RunOutcome, AStopWalksTheMemberOutAndMarksTheLaneFinished)
{
    // The member's HP gauge frame, shown while the member is hurt, and the
    // count of returns for the achievements.
    Ref<GameObject> gaugeFrame = (*panel->playerGauges)[0]->get_transform()->get_parent()->get_gameObject();
    C()->player->hp = (*C()->player->stats)[0] - 1;
    C()->UpdateGauges();
    EXPECT_TRUE(gaugeFrame->get_activeSelf());
    const int32_t returns = AchievementManager::GetCounterD();
    panel->MarkSlotFinished(0);
    EXPECT_TRUE(C()->stopRequested);
    EXPECT_TRUE((*panel->isFinished)[0]);
    // The stop is seen after the walk-in.
    RunFor(2.5 + 1.0 / 60);
    EXPECT_TRUE(C()->isReturning);
    EXPECT_EQ(Message(0), "<b>Member3</b>T175L0");
    EXPECT_FALSE((*panel->showResult)[0]);
    RunFor(1.85);
    EXPECT_TRUE((*panel->showResult)[0]);
    EXPECT_FALSE(C()->isReturning);
    EXPECT_FALSE(C()->isWalking);
    EXPECT_FALSE(C()->isScrolling);
    EXPECT_EQ(C()->position, 0);
    EXPECT_FALSE(gaugeFrame->get_activeSelf());
    EXPECT_EQ(AchievementManager::GetCounterD(), returns + 1);
    // Walking in and back at once doubles the progress: out 40 past the start after 1 s.
    EXPECT_NEAR(lanes[0].figure->get_transform()->get_position().x, C()->walkFrom.x + C()->lineupOrigin.x - 40.0f,
                0.01f);
    C()->EndRun();
    Frame();
    EXPECT_EQ(LiveObjects(), before);
}

TEST_F(RunOutcome, DropsUseTheThreeTierRoll)
{
    // Enemy 7 drops 407 (common), 507 (uncommon), 607 (rare).
    struct Case
    {
        const char* what;
        int item, stat4;
        std::initializer_list<int> draws;
        std::vector<int> loot;
    };
    const Case cases[] = {
        {"m = 2 with rates 10 and 5", 0, 600, {9, 10, 30}, {607, 507, 407}},
        {"m = 2 uncommon to 29", 0, 600, {29, 0, 99}, {507, 607, 407}},
        {"748: rare below 30, uncommon below 65", 748, 20, {29, 64, 65}, {607, 507, 407}},
        {"746 rolls four times", 746, 20, {0, 0, 0, 99}, {607, 607, 607, 407}},
        {"747 rolls five times", 747, 20, {99, 99, 99, 99, 5}, {407, 407, 407, 407, 507}},
    };
    (*GameState::tripleA)[1] = 10;
    (*GameState::tripleA)[2] = 5;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        C()->loot->Clear();
        C()->slotItemCode = c.item;
        (*C()->player->stats)[4] = c.stat4;
        Draw(c.draws);
        C()->RollDrops(7);
        std::vector<int> got;
        for (int i = 0; i < C()->loot->Count(); ++i)
            got.push_back((*C()->loot)[i]);
        EXPECT_EQ(got, c.loot);
    }
    // The bestiary marks the tiers won.
    EXPECT_EQ(Cell(Save()->state300a, 7, 1), "1");
    EXPECT_EQ(Cell(Save()->state300a, 7, 3), "1");
    EXPECT_EQ((*GameState::tripleA)[1], 10); // the raise of 748 was on a copy
}

TEST_F(RunOutcome, GatheringCountsTheTiersInTheAreasRow)
{
    (*GameState::tripleC)[1] = 10;
    (*GameState::tripleC)[2] = 5;
    (*C()->player->stats)[4] = 20;
    // Tag A: rare element 15 (item 315) counted in 4, uncommon 14 in 5, common 13 in 6.
    Draw({0, 10, 50});
    C()->RollGathering(S(BattleController::kTagGatherA));
    ASSERT_EQ(C()->loot->Count(), 3);
    EXPECT_EQ((*C()->loot)[0], 315);
    EXPECT_EQ((*C()->loot)[1], 314);
    EXPECT_EQ((*C()->loot)[2], 313);
    EXPECT_EQ(Cell(Save()->state40, 3, 4), "1");
    EXPECT_EQ(Cell(Save()->state40, 3, 5), "1");
    EXPECT_EQ(Cell(Save()->state40, 3, 6), "1");
    EXPECT_EQ(Message(0), "<b>Member3</b>T141L01 × Item315L0, 1 × Item314L0, 1 × Item313L0");
    // An unknown tag yields nothing but the message.
    C()->RollGathering(S("Elsewhere"));
    EXPECT_EQ(C()->loot->Count(), 3);
    EXPECT_EQ(Message(0), "<b>Member3</b>T141L0");
}

// A loot line names its items with ", " between them, and a run of one item
// once with its count, a single find's "1 ×" too, so every find on the line
// reads alike; the icons and the loot keep every item.
TEST_F(RunOutcome, ALootLineSeparatesItsItemsAndCountsARunOfOne)
{
    const struct
    {
        std::vector<int> items;
        const char* line;
    } cases[] = {
        {{}, "<b>Member3</b>T141L0"},
        {{313}, "<b>Member3</b>T141L01 × Item313L0"},
        {{310, 310, 310}, "<b>Member3</b>T141L03 × Item310L0"},
        {{310, 310, 311, 310}, "<b>Member3</b>T141L02 × Item310L0, 1 × Item311L0, 1 × Item310L0"},
        {{311, 312, 312}, "<b>Member3</b>T141L01 × Item311L0, 2 × Item312L0"},
    };
    for (const auto& c : cases)
    {
        C()->loot->Clear();
        Ref<IntList> items = zaltro::New<IntList>();
        for (int id : c.items)
            items->Add(id);
        C()->ShowLoot(items);
        EXPECT_EQ(Message(0), c.line);
        EXPECT_EQ(C()->loot->Count(), int(c.items.size()));
    }
}

TEST_F(RunOutcome, LootIconsComeToRestOneAfterAnother)
{
    C()->loot->Add(1);
    C()->loot->Add(2);
    Ref<IntList> items = zaltro::New<IntList>();
    for (int id : {310, 311, 312})
        items->Add(id);
    C()->ShowLoot(items);
    RunFor(1.05);
    ASSERT_EQ(C()->lootIcons->Count(), 3);
    const float anchor = lanes[0].lootAnchor->get_transform()->get_position().x;
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR((*C()->lootIcons)[i]->get_transform()->get_position().x, anchor + 32.0f + 16.0f * float(i), 0.01f);
}

// A long run's row keeps to its band: up to 17 icons rest 16 apart (the
// 17th 256 after the first); a longer row closes up so that its last icon
// rests 268 after the first (the lane's stop button begins past it), and
// the icons already shown slide to their closer places.
TEST_F(RunOutcome, ALongLootRowClosesUpWithinItsBand)
{
    struct Case
    {
        std::vector<int> calls;                      // the icons each ShowLoot brings
        std::vector<std::pair<int, float>> expected; // icon, its rest right of the anchor
    };
    const Case cases[] = {
        {{17}, {{0, 0.0f}, {1, 16.0f}, {16, 256.0f}}},
        // 268 / 17 = 15.7647 apart.
        {{17, 1}, {{1, 15.7647f}, {16, 252.2353f}, {17, 268.0f}}},
        // 268 / 29 = 9.24138 apart.
        {{30}, {{1, 9.24138f}, {10, 92.4138f}, {29, 268.0f}}},
        {{12, 18}, {{5, 46.2069f}, {11, 101.6552f}, {12, 110.8966f}, {29, 268.0f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.calls.size()) + " calls, " + std::to_string(c.calls.back()) + " last");
        C()->loot->Clear();
        C()->lootIcons->Clear();
        for (int n : c.calls)
        {
            Ref<IntList> items = zaltro::New<IntList>();
            for (int k = 0; k < n; ++k)
                items->Add(310);
            C()->ShowLoot(items);
            RunFor(0.5);
        }
        RunFor(1.05);
        const float anchor = lanes[0].lootAnchor->get_transform()->get_position().x;
        for (const auto& [icon, x] : c.expected)
        {
            ASSERT_LT(icon, C()->lootIcons->Count());
            EXPECT_NEAR((*C()->lootIcons)[icon]->get_transform()->get_position().x, anchor + x, 0.01f) << icon;
        }
    }
}

TEST_F(RunOutcome, KillAchievements)
{
    struct Case
    {
        int enemy, achievement;
    };
    for (const Case& c : {Case{107, 10}, Case{178, 29}, Case{74, -1}, Case{277, 130}})
    {
        SCOPED_TRACE(c.enemy);
        const size_t keys = FakeEngine::prefs.size();
        BattleController::UnlockKillAchievement(c.enemy);
        if (c.achievement < 0)
            EXPECT_EQ(FakeEngine::prefs.size(), keys);
        else
            EXPECT_TRUE(Unlocked(c.achievement));
    }
}

TEST_F(RunOutcome, TheActionChoice)
{
    struct Case
    {
        std::initializer_list<int> traits;
        float r;
        std::initializer_list<int> statuses;
        int choice;
    };
    // Weights 5 and 1; 301 is a passive trait (200 to 400), 650 a support id, 999 empty.
    const Case cases[] = {
        {{301, 12, 999, 650}, 5.0f, {}, -1},
        {{301, 12, 999, 650}, 5.01f, {}, 12},
        {{1, 2, 3, 4, 5, 6, 7, 8}, 8.5f, {}, 4},
        {{1, 2, 3, 4, 5, 6, 7, 8}, 9.5f, {}, 5},
        {{1, 2, 3, 4, 5, 6, 7, 8}, 13.0f, {}, 5},
        {{1, 2, 3, 4, 5, 6, 7, 8}, 6.5f, {}, 2},
        {{404}, 0.0f, {0}, 404},
        {{404, 405}, 0.0f, {0, 2}, 405},
        {{404, 405}, 0.0f, {2}, 405},
        {{404}, 0.0f, {}, -1},
    };
    for (const Case& c : cases)
    {
        Ref<BattlerData> b = zaltro::New<BattlerData>();
        b->attackWeight = 5;
        b->skillWeight = 1;
        b->traitIds = zaltro::New<IntList>();
        for (int t : c.traits)
            b->traitIds->Add(t);
        for (int s : c.statuses)
            (*b->statusCounters)[s] = 2;
        Draw({}, {c.r});
        EXPECT_EQ(BattleController::ChooseAction(b), c.choice) << c.r;
        EXPECT_EQ(b->chosenAction, c.choice);
    }
}

TEST_F(RunOutcome, TheHitRoll)
{
    struct Case
    {
        int kind;
        bool trait225;
        float draw;
        int attackerStatus, defenderStatus;
        bool hit;
    };
    // Accuracy 10 against 40: the chance is scaled by 10 / (0.5 x 40) = 0.5.
    const Case cases[] = {
        {1, true, 0.375f, -1, -1, true},   // int(125 x 0.6 + 0.5) = 75
        {1, true, 0.376f, -1, -1, false},  //
        {5, true, 0.625f, -1, -1, true},   // 125 unchanged
        {0, false, 0.35f, -1, -1, true},   // 70
        {0, false, 0.351f, -1, -1, false}, //
        {-1, false, 0.5f, -1, -1, true},   // 100
        {-1, false, 0.0f, 4, -1, false},   // the attacker's status 4
        {-1, false, 0.0f, -1, 24, false},  // the defender's status 24
    };
    for (const Case& c : cases)
    {
        Ref<BattlerData> a = zaltro::New<BattlerData>(), d = zaltro::New<BattlerData>();
        a->traitIds = zaltro::New<IntList>();
        d->traitIds = zaltro::New<IntList>();
        if (c.trait225)
            a->traitIds->Add(225);
        (*a->stats)[2] = 10;
        (*d->stats)[2] = 40;
        if (c.attackerStatus >= 0)
            (*a->statusCounters)[c.attackerStatus] = 1;
        if (c.defenderStatus >= 0)
            (*d->statusCounters)[c.defenderStatus] = 1;
        Draw({}, {c.draw});
        EXPECT_EQ(BattleController::RollHit(a, d, c.kind), c.hit) << c.kind << " " << c.draw;
    }
}
} // namespace
