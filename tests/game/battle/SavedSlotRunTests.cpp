// Runs set up from a saved game: the savegen slot of BattleFixtureSlots
// (tests/support/game/BattleFixtureSlots.h) written through the game's own
// save slot and read back as the slot a run starts from, so the members'
// hands and learned ids, the lanes' consumables and the story step come
// through the stored rows: the tutorial line-up, the story's special, area
// 35's replacements, the lures of the traits and of 703, both hands' weapons
// and a member without any.

#include <gtest/gtest.h>

#include <algorithm>

#include "core/objects/Transform.h"
#include "game/battle/view/BattleFigures.h"
#include "game/core/GameState.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/platform/PlatformServices.h"
#include "game/scene/effects/EffectAnimator.h"
#include "tests/support/game/BattleFixtureSlots.h"
#include "tests/support/game/BattleWorld.h"
#include "tools/savegen/SaveGen.h"
#include "ui-library/text/UIText.h"

namespace
{
using battleworld::S;
using battleworld::U;
using IntList = BattleController::IntList;
using gameworld::E;

class SavedSlotRun : public battleworld::BattleWorld
{
protected:
    // The fixture at the story step, as the slot the game plays.
    void UseSave(int storyStep)
    {
        std::string error;
        ASSERT_TRUE(savegen::WriteSlots(gametest::BattleFixtureSlots(storyStep), error)) << error;
        GameState::saveSlot = zaltro::New<SaveSlot>(0);
        ASSERT_EQ(Save()->storyStep, storyStep);
    }
    // Member m's run on the lane in the area, set up as the slot starts it,
    // its turn loop held so that the test drives it.
    Ref<BattleController> Start(int lane, int member, int area)
    {
        PlaceMember(lane, member, area);
        StartRun(lane);
        lanes[lane].controller->StopAllCoroutines();
        return lanes[lane].controller;
    }
    static std::vector<int> Kinds(const Ref<BattleController>& c)
    {
        std::vector<int> out;
        for (int i = 0; i < c->positionKinds->Count(); ++i)
            out.push_back((*c->positionKinds)[i]);
        return out;
    }
};

TEST_F(SavedSlotRun, TheStoredStepAreaAndLaneDecideThePositions)
{
    // paramTableB = {0, 7, 8, 9, 10, 11, 12}: B(1) = 7 point A, B(2) = 8
    // point B, B(3) = 9 point C, B(4) = 10, B(5) = 11 the hazard. The test
    // areas 0, 29 and 35 hold enemies 10 to 14, enemy A 25 and B 26, both at
    // chance 0. Each lane's pick of a kind draws a float of the weights
    // (10, 10, 10, 1, 1, 2 without traits); with none scripted it draws 0,
    // an enemy, whose int draw (none scripted: 0) picks enemy 0. The tenth
    // position's roll is the run's first int draw.
    struct Case
    {
        const char* what;
        int story, lane, member, area;
        std::initializer_list<int> ints;
        std::initializer_list<float> floats;
        std::vector<int> kinds;
        int slotItem;
    };
    const Case cases[] = {
        // Step 9 lays the tutorial's line-up over whatever was drawn.
        {"step 9: the tutorial line-up", 9, 0, 1, 0, {}, {}, {0, 7, 0, 8, 0, 11, 0, 9, 0, 0}, 0},
        // Step 99 in area 29: the tenth is enemy A whatever the chances.
        {"step 99 in area 29: the story's special", 99, 0, 1, 29, {99}, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 5}, 0},
        {"step 99 elsewhere: a pick", 99, 0, 1, 0, {99}, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
        // Area 35 (past 31): the float 31.5 picks B(4) (10 + 10 + 10 + 1 <=
        // 31.5 < 32) ten times; each B(4) becomes an enemy drawn from 0 to 4
        // (the ints after the roll, in place order), and the tenth enemy A.
        {"area 35's replacements",
         50,
         0,
         1,
         35,
         {99, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2},
         {31.5f, 31.5f, 31.5f, 31.5f, 31.5f, 31.5f, 31.5f, 31.5f, 31.5f, 31.5f},
         {1, 2, 3, 0, 1, 2, 3, 0, 1, 5},
         0},
        // Cy's lures: enemy A below 0 + 20, enemy B below 20 + 0 + 20.
        {"trait 309: enemy A at roll 19", 50, 3, 3, 0, {19}, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 5}, 748},
        {"trait 310: enemy B at roll 39", 50, 3, 3, 0, {39}, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 6}, 748},
        {"past both at roll 40", 50, 3, 3, 0, {40}, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 748},
        {"no lure of Ada's at roll 19", 50, 0, 1, 0, {19}, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
        // Lane 2's loaded 703 lures enemy 25, area 0's A.
        {"lane 2's 703 lures enemy A", 50, 2, 1, 0, {99}, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 5}, 703},
        {"lane 1's 745 lures nothing", 50, 1, 1, 0, {99}, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 745},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        UseSave(c.story);
        Draw(c.ints, c.floats);
        const Ref<BattleController> run = Start(c.lane, c.member, c.area);
        EXPECT_EQ(Kinds(run), c.kinds);
        EXPECT_EQ(run->slotItemCode, c.slotItem);
        EXPECT_EQ(run->positionObjects->Count(), 10);
        run->EndRun();
    }
}

TEST_F(SavedSlotRun, BothHandsWeaponsShowTheirKindsAndAMemberWithoutWeaponsOnlyTalks)
{
    UseSave(50);
    // Ada: hand A's row (kind 140, attack 12 to 18, element 1), hand B's
    // (kind 141, 8 to 10, element 2); each hand's glow in its element's
    // colour (kindColours[element - 1]).
    const Ref<BattleController> ada = Start(0, 1, 0);
    EXPECT_EQ(ada->player->mainAttackMin, 12);
    EXPECT_EQ(ada->player->mainAttackMax, 18);
    EXPECT_EQ(ada->player->offAttackMin, 8);
    EXPECT_EQ(ada->player->offAttackMax, 10);
    EXPECT_EQ(ada->player->mainElement, 1);
    EXPECT_EQ(ada->player->offElement, 2);
    Ref<EffectAnimator> animator = lanes[0].figure->GetComponent<EffectAnimator>();
    for (const auto& [prop, element] : {std::pair{animator->propRightA, 1}, std::pair{animator->propLeftA, 2}})
    {
        SCOPED_TRACE(element);
        Ref<WeaponGlow> glow = prop->GetComponent<WeaponGlow>();
        EXPECT_TRUE(glow->get_enabled());
        const OrvexEngine::Color kind = (*GameState::KindColours())[element - 1];
        EXPECT_FLOAT_EQ(glow->colour.r, kind.r / 255.0f);
        EXPECT_FLOAT_EQ(glow->colour.g, kind.g / 255.0f);
        EXPECT_FLOAT_EQ(glow->colour.b, kind.b / 255.0f);
    }

    // Bo: no weapon in either hand, and his trait 210 leaves a normal
    // attack no weight (0 + 1 x his one choosable id, technique 2): any
    // draw above 0 picks 2. Technique 2 with empty hands says texts 68 and
    // 69 and nothing else happens.
    const Ref<BattleController> bo = Start(1, 2, 0);
    EXPECT_EQ(bo->player->mainAttackMin, 0);
    EXPECT_EQ(bo->player->offAttackMin, 0);
    EXPECT_EQ(bo->player->attackWeight, 0.0f);
    Draw({}, {0.01f});
    EXPECT_EQ(bo->ChooseAction(bo->player), 2);
    Ref<BattlerData> foe = zaltro::New<BattlerData>();
    foe->displayName = S("E");
    foe->hp = 30;
    (*foe->stats)[0] = 30;
    bo->enemy = foe;
    std::vector<std::string> shown;
    updates.push_back(
        [&]
        {
            if (!Message(1).empty() && (shown.empty() || shown.back() != Message(1)))
                shown.push_back(Message(1));
        });
    (*panel->messageLabels)[1]->SetText(S(""));
    bo->Run(bo->TechniqueRoutine(true, false, false, 2, false));
    RunFor(3.0);
    updates.clear();
    EXPECT_EQ(shown, (std::vector<std::string>{"<b>Bo</b>T68L0", "<b>Bo</b>T69L0E"}));
    EXPECT_EQ(foe->hp, 30);
}
} // namespace

namespace
{
// The bonus switch: the save holds achievement 29's flag, which the game
// sends on to the platform (the local Game Center) when it starts; the
// switch is the platform's state of that achievement (or the ten keys). On,
// it makes a lane cleared in the area its slot chose for repetition raise
// its restart flag 3 s later; off, the flag stays down.
TEST_F(SavedSlotRun, TheSavedBonusAchievementReachesThePlatformAndTheSwitchRepeatsTheChosenArea)
{
    UseSave(50);
    PlatformServices::Instance = MakeFacade(2);
    E().reported.clear();
    StartGameSystem();
    EXPECT_NE(std::find(E().reported.begin(), E().reported.end(), "29"), E().reported.end());
    for (const bool on : {false, true})
    {
        SCOPED_TRACE(on);
        system->autoRepeat = on;
        const Ref<BattleController> ada = Start(0, 1, 0);
        (*panel->slotCodes)[0] = 0;
        (*panel->applyResult)[0] = false;
        ada->OnAreaCleared();
        RunFor(2.9);
        EXPECT_FALSE((*panel->applyResult)[0]);
        RunFor(0.2);
        EXPECT_EQ(bool((*panel->applyResult)[0]), on);
        ada->EndRun();
    }
}
} // namespace
