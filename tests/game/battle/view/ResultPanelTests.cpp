// The battle result panel: experience through the equipment, level-ups with
// their achievements and gauges, frozen stats, the loot grid and money bags,
// the lane's rank, the two buttons and the next area.

#include <gtest/gtest.h>

#include "core/objects/Transform.h"
#include "game/battle/view/BattleResultPanel.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/SaveSlot.h"
#include "game/menus/windows/UIManager.h"
#include "game/scene/AchievementManager.h"
#include "game/yard/WorkAnimations.h"
#include "tests/support/game/BattleWorld.h"
#include "tests/support/game/FakeEngine.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/text/UIText.h"

namespace
{
using battleworld::S;
using battleworld::U;
using gametest::FakeEngine;
using IntList = BattleController::IntList;
using OrvexEngine::UI::UIImage;
using OrvexEngine::UI::UIText;

class ResultPanel : public battleworld::BattleWorld
{
protected:
    void SetUp() override
    {
        BattleWorld::SetUp();
        Ref<OrvexEngine::GameObject> go = Make("Result Panel");
        result = go->AddComponent<BattleResultPanel>();
        result->nameText = Make("Name", go)->AddComponent<UIText>();
        for (int i = 0; i < 6; ++i)
        {
            const std::string n = " " + std::to_string(i);
            result->levelTexts->Add(Make(("Level" + n).c_str(), go)->AddComponent<UIText>());
            result->gauges->Add(Make(("Gauge" + n).c_str(), go)->AddComponent<UIImage>());
            result->plusTexts->Add(Make(("Plus" + n).c_str(), go)->AddComponent<UIText>());
            result->levelUpMarks->Add(Make(("Mark" + n).c_str(), go));
        }
        result->lootTitle = Make("Loot Title", go)->AddComponent<UIText>();
        result->lootIconPrefab = Make("Loot Icon Template");
        result->lootIconPrefab->AddComponent<LootItem>();
        Make("Icon", result->lootIconPrefab)->AddComponent<UIImage>();
        for (int i = 0; i < 4; ++i)
            result->slotObjects->Add(Make(("Slot Object " + std::to_string(i)).c_str()));
        (*Save()->intsB)[0] = -1; // no fee discount
    }
    Ref<BattleController> C() { return lanes[0].controller; }
    void Run(int member, std::initializer_list<int> loot, int points, bool keepAll, int area = 3,
             std::initializer_list<int> draws = {})
    {
        PlaceMember(0, member, area);
        StartRun(0);
        C()->StopAllCoroutines();
        Draw(draws);
        Ref<IntList> list = zaltro::New<IntList>();
        for (int id : loot)
            list->Add(id);
        result->ShowResult(member, list, points, 0, keepAll, C());
    }
    std::string Cell(int member, int k) { return U((*(*Save()->state60)[member])[k]); }
    bool Unlocked(int id) { return FakeEngine::prefs.count(U(achievements->keyPrefix) + std::to_string(id)) != 0; }
    std::string WindowTitle()
    {
        return messageWindow->get_activeSelf() ? U(messageWindow->GetComponent<MessageWindow>()->titleText->GetText())
                                               : "";
    }
    Ref<BattleResultPanel> result;
};

TEST_F(ResultPanel, ASecondaryStatAt998EndsAt999AndUnlocksTheLevelAchievements)
{
    Member(3, {100, 998, 20, 0, 20, 0});
    SetEquipment(3, 0, {140, 0, 0, 0, 0, 0, 0, 0}); // stat 1, bonus 2
    // 1000 x 2 x 2 = 4000 against the 3000 that level 998 needs.
    Run(3, {}, 1000, true);
    EXPECT_EQ(Cell(3, 3), "999");
    EXPECT_EQ(Cell(3, 4), "0");
    for (int a = 4; a <= 8; ++a)
        EXPECT_TRUE(Unlocked(a)) << a;
    EXPECT_FALSE(Unlocked(9));
    EXPECT_EQ((*result->pendingLevels)[1], 1);
    EXPECT_EQ(U((*result->levelTexts)[1]->GetText()), "998");
    // The gauge fills at 0.8 a second, then turns the level green with "+1".
    RunFor(1.3);
    EXPECT_EQ(U((*result->levelTexts)[1]->GetText()), "999");
    EXPECT_EQ(U((*result->plusTexts)[1]->GetText()), "+1");
    EXPECT_TRUE((*result->levelUpMarks)[1]->get_activeSelf());
    EXPECT_EQ((*result->pendingLevels)[1], 0);
}

// A fresh member's stats sit where each level costs one point (below 18,
// HP below 98: 17 x 17 / 200 and a fifth of 97 x 97 / 1000 round to 1): the
// gauges show how far each stat has come through those levels, before the
// run's gains and after them.
TEST_F(ResultPanel, TheGaugesShowAFreshMembersStatsFromTheFirstLevel)
{
    Member(3, {18, 3, 9, 1, 1, 1});
    SetEquipment(3, 0, {140, 0, 0, 0, 0, 0, 0, 0}); // stat 1, bonus 2
    // 1 x 2 x 2 = 4 points on stat 1: levels 3 to 7, one point each.
    Run(3, {}, 1, true);
    EXPECT_EQ(Cell(3, 3), "7");
    EXPECT_EQ((*result->pendingLevels)[1], 4);
    const float before[] = {18.0f / 98.0f, 3.0f / 18.0f, 9.0f / 18.0f, 1.0f / 18.0f, 1.0f / 18.0f, 1.0f / 18.0f};
    const float after[] = {18.0f / 98.0f, 7.0f / 18.0f, 9.0f / 18.0f, 1.0f / 18.0f, 1.0f / 18.0f, 1.0f / 18.0f};
    for (int j = 0; j < 6; ++j)
    {
        EXPECT_FLOAT_EQ((*result->gauges)[j]->GetFillFraction(), before[j]) << j;
        EXPECT_FLOAT_EQ((*result->targetFills)[j], after[j]) << j;
    }
}

TEST_F(ResultPanel, GainsByMemberAndFrozenStats)
{
    struct Case
    {
        int member;
        std::vector<int> learned;
        int item, points, cell;
        std::string after;
    };
    // Stat 0 at level 1000 needs (int)(1000 x 1000 / 1000 + 0.5) / 5 = 200.
    const Case cases[] = {
        {4, {}, 141, 10, 2, "11"},   // member 4's stat-0 gain x 1.1: (int)(10 x 1.1 + 0.5)
        {5, {}, 141, 10, 2, "10"},   // anyone else keeps 10
        {4, {}, 141, 0, 2, "0"},     //
        {3, {351}, 140, 10, 4, "0"}, // 351 freezes stat 1: nothing stored
        {3, {356}, 141, 10, 2, "0"}, // 356 freezes stat 0
        {3, {}, 140, 10, 4, "40"},   // 10 x 2 x 2 on stat 1
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.member) + " " + std::to_string(c.item));
        Member(c.member, {1000, 300, 20, 0, 20, 0}, c.learned);
        SetEquipment(c.member, 0, {c.item, 0, 0, 0, 0, 0, 0, 0});
        Run(c.member, {}, c.points, true);
        if (c.cell == 4 && c.learned.empty())
        {
            // Level 300 needs (int)(300 x 1.5 + 0.5) = 450: 40 stays below it.
            EXPECT_EQ(Cell(c.member, 3), "300");
        }
        EXPECT_EQ(Cell(c.member, c.cell), c.after);
        C()->EndRun();
        Frame();
    }
}

TEST_F(ResultPanel, TheLaneRankDecidesWhatLootIsKept)
{
    Member(3, {100, 20, 20, 0, 20, 0});
    struct Case
    {
        const char* rank;
        std::initializer_list<int> draws;
        int kept;
        const char* title;
    };
    // Three items, walked from the last: a draw above the keep chance drops it.
    const Case cases[] = {{"5", {}, 0, "T187L0"}, {"2", {26, 25, 0}, 2, "T73L0"}, {"4", {51, 50, 99}, 1, "T73L0"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rank);
        (*(*Save()->state4)[0])[4] = S(c.rank);
        const int before = (*Save()->counts1002)[310] + (*Save()->counts1002)[311] + (*Save()->counts1002)[312];
        PlaceMember(0, 3, 3);
        StartRun(0);
        C()->StopAllCoroutines();
        Ref<IntList> loot = zaltro::New<IntList>();
        for (int id : {310, 311, 312})
            loot->Add(id);
        Draw(c.draws);
        result->ShowResult(3, loot, 0, 0, false, C());
        const int after = (*Save()->counts1002)[310] + (*Save()->counts1002)[311] + (*Save()->counts1002)[312];
        EXPECT_EQ(after - before, c.kept);
        EXPECT_EQ(result->lootIcons->Count(), c.kept);
        EXPECT_EQ(U(result->lootTitle->GetText()), c.title);
        C()->EndRun();
        Frame();
    }
}

TEST_F(ResultPanel, TheLootGridAndMoneyBags)
{
    Member(3, {100, 20, 20, 0, 20, 0});
    Save()->money = 1000;
    Run(3, {310, 310, 310, 310, 310, 310, 112, 310, 310, 310, 310, 310, 310, 112, 311}, 0, true, 3, {50000});
    ASSERT_EQ(result->lootIcons->Count(), 13);
    const OrvexEngine::Vector3 first = (*result->lootIcons)[0]->get_transform()->get_position();
    EXPECT_EQ(first.x, -145.0f);
    EXPECT_EQ(first.y, -50.0f);
    const OrvexEngine::Vector3 twelfth = (*result->lootIcons)[11]->get_transform()->get_position();
    EXPECT_EQ(twelfth.x, 26.0f * 11 - 145.0f);
    const OrvexEngine::Vector3 thirteenth = (*result->lootIcons)[12]->get_transform()->get_position();
    EXPECT_EQ(thirteenth.x, -145.0f);
    EXPECT_EQ(thirteenth.y, -76.0f);
    EXPECT_EQ((*result->lootIcons)[12]->GetComponent<LootItem>()->itemId, 311);
    EXPECT_EQ((*Save()->counts1002)[310], 12);
    // Two bags pay twice one draw.
    EXPECT_EQ(Save()->money, 1000 + 2 * 50000);
    EXPECT_EQ(WindowTitle(), "T97L0");
    // Its body is a sentence: text 98, the grouped amount, the unit and a full stop.
    EXPECT_EQ(U(messageWindow->GetComponent<MessageWindow>()->bodyText->GetText()), "T98L0100,000 G.");
}

// After the guided start (story step 99, until a later task) the guided
// foe's bags found in an area pay and say so; only in the story's own run
// (area 29) is a bag the story's token: no money, no message, the story's
// event after the panel closes.
TEST_F(ResultPanel, AtStoryStep99BagsPayOutsideTheStorysOwnRun)
{
    struct Case
    {
        int area;
        int money;
        const char* title;
        bool token;
    } cases[] = {{3, 1000 + 3 * 30000, "T97L0", false}, {0, 1000 + 3 * 30000, "T97L0", false}, {29, 1000, "", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.area);
        messageWindow->SetActive(false);
        Member(3, {100, 20, 20, 0, 20, 0});
        Save()->money = 1000;
        Save()->storyStep = 99;
        Run(3, {112, 112, 112}, 0, true, c.area, {30000});
        EXPECT_EQ(Save()->money, c.money);
        EXPECT_EQ(WindowTitle(), c.title);
        EXPECT_EQ(result->specialDrop, c.token);
        C()->EndRun();
        Frame();
    }
}

// The grid's places are the open battle view's: a result taken while the
// view is slid away (above the screen) puts its icons there with it, not
// over the field.
TEST_F(ResultPanel, TheLootGridGoesWithTheBattleView)
{
    Member(3, {100, 20, 20, 0, 20, 0});
    ui->battleViewRoot = Make("Battle View");
    ui->battleViewRoot->get_transform()->set_position({0.0f, 750.0f, 0.0f});
    Run(3, {310, 112, 311}, 0, true, 3, {20000});
    ASSERT_EQ(result->lootIcons->Count(), 2);
    for (int k = 0; k < 2; ++k)
    {
        const OrvexEngine::Vector3 at = (*result->lootIcons)[k]->get_transform()->get_position();
        EXPECT_EQ(at.x, 26.0f * float(k) - 145.0f) << k;
        EXPECT_EQ(at.y, 750.0f - 50.0f) << k;
    }
}

TEST_F(ResultPanel, RunAgainPaysTheFeeOrKeepsThePanel)
{
    // Fee: levels of stats 1 to 5 (20 + 20 + 0 + 20 + 0) / 5 = 12.
    Member(3, {100, 20, 20, 0, 20, 0});
    (*(*Save()->state4)[0])[12] = S("745");
    (*Save()->counts1002)[745] = 2;
    Save()->money = 11;
    Run(3, {}, 0, true);
    result->RunAgain();
    EXPECT_EQ(WindowTitle(), "T45L0");
    EXPECT_EQ(U(messageWindow->GetComponent<MessageWindow>()->bodyText->GetText()), "T174L0");
    EXPECT_TRUE(result->get_gameObject()->get_activeSelf());
    EXPECT_EQ(Save()->money, 11);
    EXPECT_EQ(U((*system->logLines)[system->logLines->Count() - 1]), "Member3T274L0");
    Save()->money = 20;
    Run(3, {}, 0, true);
    result->RunAgain();
    EXPECT_EQ(Save()->money, 8);
    EXPECT_EQ(U((*(*Save()->state4)[0])[11]), "745");
    EXPECT_EQ((*Save()->counts1002)[745], 1);
    EXPECT_FALSE(result->get_gameObject()->get_activeSelf());
}

TEST_F(ResultPanel, CloseEndsTheRunAndTheNextAreaOpensAfterTheSpecialEnemy)
{
    Member(3, {100, 20, 20, 0, 20, 0});
    (*Save()->state40)[34] = nullptr;
    auto beaten = zaltro::New<SaveTableRecord::TextList>();
    for (int i = 0; i < 58; ++i)
        beaten->Add(S(i == 3 ? "1" : "0"));
    (*Save()->state300b)[25] = beaten;
    const int before = LiveObjects();
    Run(3, {}, 0, true, 33);
    EXPECT_NE((*Save()->state40)[34], nullptr);
    EXPECT_EQ(WindowTitle(), "T179L0");
    EXPECT_EQ(U(messageWindow->GetComponent<MessageWindow>()->bodyText->GetText()), "T182L0 [Area34L0] (T350L0)");
    const std::string runs = U((*(*Save()->state40)[33])[0]);
    result->Dismiss();
    Frame();
    EXPECT_EQ(U((*(*Save()->state40)[33])[0]), std::to_string(std::stoi(runs) + 1));
    EXPECT_FALSE(result->get_gameObject()->get_activeSelf());
    EXPECT_FALSE((*result->slotObjects)[0]->get_activeSelf());
    EXPECT_LE(LiveObjects(), before);
}

TEST_F(ResultPanel, TheResultStopsTheLanesWorkWithoutSettingAnotherRunUp)
{
    // The lane's work stops when its result shows: the companion goes back,
    // and no run starts on the lane while the result waits for the player.
    Member(3, {100, 20, 20, 0, 20, 0});
    Ref<ItemGetEffect> walk = AddWorkAnimation(0);
    const OrvexEngine::Vector3 back =
        lanes[0].slotObject->get_transform()->get_position() + OrvexEngine::Vector3{-70, -4, 0};
    Run(3, {}, 0, true);
    const int32_t setUps = AchievementManager::GetCounterE();
    RunFor(3.0);
    EXPECT_EQ(walk->companionObject->get_transform()->get_position(), back);
    EXPECT_EQ(AchievementManager::GetCounterE(), setUps);
    EXPECT_FALSE(lanes[0].grid->busy);
}
} // namespace

TEST_F(ResultPanel, TheSlotPanelHandsAFinishedLaneToTheResultWindowsPanel)
{
    Member(3, {100, 20, 20, 0, 20, 0});
    PlaceMember(0, 3, 3);
    StartRun(0);
    C()->StopAllCoroutines();
    C()->loot = zaltro::New<IntList>();
    C()->rewardPoints = 0;
    ui->battleResultWindow = result->get_gameObject();
    ui->battleResultWindow->SetActive(false);
    (*panel->isFinished)[0] = (*panel->showResult)[0] = true;
    (*panel->slotCodes)[0] = 3;
    panel->FrameUpdate();
    EXPECT_TRUE(ui->battleResultWindow->get_activeSelf());
    EXPECT_EQ(result->member, 3);
    EXPECT_EQ(result->slot, 0);
    EXPECT_EQ(Ref<BattleController>(result->battle), C());
    EXPECT_FALSE((*panel->isFinished)[0]);
    EXPECT_FALSE((*panel->showResult)[0]);
    EXPECT_EQ((*panel->slotCodes)[0], -1);
}
