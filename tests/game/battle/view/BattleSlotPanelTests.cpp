// The battle slot panel's rules: the columns' layout for the screen's shape
// and a notched screen's pieces and edges, the tip line, the keep chance and
// its rolls, the stat ladder's caps, the rewards' stock and money bags, the
// stages 32 to 38 that open the next, and the fee that leaves a slot idle. Expected values are worked from the rules by
// hand (costs: QuadraticReward(998) = round(998 × 998 / 200) = 4980, capped
// at 3000).

#include <gtest/gtest.h>

#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "System/Collections/Generic/List.h"
#include "core/objects/Transform.h"
#include "engine/objects/GameObject.h"
#include "game/battle/view/BattleSlotPanel.h"
#include "game/core/GameState.h"
#include "game/core/data/SaveTables.h"
#include "game/core/platform/PlatformServices.h"
#include "game/scene/AchievementManager.h"
#include "game/scene/GameSystem.h"
#include "tests/support/game/StageFixture.h"
#include "ui-library/layout/RectGeometry.h"
#include "ui-library/text/UIText.h"

#include <algorithm>

namespace
{
using namespace stagetest;
using fieldtest::S;
using fieldtest::U;
using IntList = System::Collections::Generic::List<int32_t>;

// Fixture for the panel's rules that need no battle lanes. One object carries the achievement
// manager and the game system, and both are published through GameState's static pointers, where
// the code under test looks them up. The manager is told that a popup is already showing, so an
// unlock stays in popupQueue, and a test reads the queue as the record of what was unlocked and in
// which order.
class SlotPanel : public StageFixture
{
protected:
    // The last of the tips (row 58) beside the small tables' own rows; the
    // table's last row (59) is a guide page, not a tip.
    void AddMasterRows(std::vector<masterdb::Table>& tables) override
    {
        // The base rows come first: the labels table has to exist before FindTable can return it,
        // and the result is used without a null check.
        StageFixture::AddMasterRows(tables);
        gametest::FindTable(tables, "labels")->rows.push_back({"58", "labels-58-a", "labels-58-b"});
    }
    void SetUp() override
    {
        StageFixture::SetUp();
        Ref<OrvexEngine::GameObject> core = Make("Core");
        achievements = core->AddComponent<AchievementManager>();
        achievements->keyPrefix = S("ach.");
        achievements->popupShowing = true; // popups queue: the queue lists the unlocks
        achievements->popupQueue = zaltro::New<IntList>();
        system = core->AddComponent<GameSystem>();
        system->achievementsRef = achievements;
        // Driven by hand: the scene's start-up is not theirs to run here.
        achievements->set_enabled(false);
        system->set_enabled(false);
        GameState::gameSystem = system;
        GameState::achievements = achievements;
    }
    void TearDown() override
    {
        // These pointers are static and outlive the test, so they are cleared before the base
        // tears its scene down; otherwise the next test could start with pointers to objects of
        // this one.
        GameState::gameSystem = nullptr;
        GameState::achievements = nullptr;
        StageFixture::TearDown();
    }
    // Copies the queue without emptying it, so a test that checks more than one step clears
    // popupQueue in between, or earlier unlocks would show up again.
    std::vector<int> Unlocked()
    {
        std::vector<int> out;
        for (int i = 0; i < achievements->popupQueue->Count(); ++i)
            out.push_back((*achievements->popupQueue)[i]);
        return out;
    }
    static Ref<IntList> List(std::initializer_list<int> ids)
    {
        Ref<IntList> list = zaltro::New<IntList>();
        for (int id : ids)
            list->Add(id);
        return list;
    }
    // Turns the game's list into a std::vector, which EXPECT_EQ can compare by content and print
    // when it fails.
    static std::vector<int> Vec(Ref<IntList> list)
    {
        std::vector<int> out;
        for (int i = 0; i < list->Count(); ++i)
            out.push_back((*list)[i]);
        return out;
    }

    Ref<AchievementManager> achievements;
    Ref<GameSystem> system;
};

TEST_F(SlotPanel, TheLayoutFollowsTheScreenShape)
{
    struct Case
    {
        int w, h;
        bool notched;
        float row, column;
    };
    // The notched row shows that the notch wins over the shape: 2436 × 1125 is wider than 3:2 and
    // would give 2436 / (1125 / 320) = 692.9 by the first row's rule, but the column is fixed at
    // 580. For 1024 × 768 the scale is 1024 / 480 = 2.133, the height 768 / 2.133 = 360, and a
    // quarter of that is the row height 90.
    const Case cases[] = {
        {1334, 750, false, 80.0f, 569.1733f}, // wider than 3:2: 1334 / (750 / 320)
        {1024, 768, false, 90.0f, 480.0f},    // narrower: 768 / (1024 / 480) × 0.25
        {960, 640, false, 80.0f, 480.0f},     // exactly 3:2
        {2436, 1125, true, 80.0f, 580.0f},
    };
    for (const Case& c : cases)
    {
        // ComputeLayout is static and takes the screen as arguments, so this test needs neither a
        // panel nor a frame.
        const BattleSlotPanel::Layout l = BattleSlotPanel::ComputeLayout(c.w, c.h, c.notched);
        // The expected widths are rounded to four decimals, hence the tolerance instead of an
        // exact comparison.
        EXPECT_NEAR(l.rowHeight, c.row, 1e-3) << c.w << "x" << c.h;
        EXPECT_NEAR(l.columnWidth, c.column, 1e-3) << c.w << "x" << c.h;
    }
}

TEST_F(SlotPanel, SetupPlacesTheColumnsAndTheTipLineRotates)
{
    Ref<BattleSlotPanel> panel = Make("Panel")->AddComponent<BattleSlotPanel>();
    // The lists, the tip text, the screen size and the draws must all be in place before Frame(),
    // because the panel reads them in its set-up on that frame.
    panel->columns = zaltro::New<BattleSlotPanel::Objects>();
    panel->columnBacks = zaltro::New<BattleSlotPanel::Objects>();
    for (int i = 0; i < 4; ++i)
    {
        panel->columns->Add(Make("Column"));
        panel->columnBacks->Add(Make("Back"));
    }
    panel->tipText = Make("Tip")->AddComponent<OrvexEngine::UI::UIText>();
    Sounds().screenWidth = 1334;
    Sounds().screenHeight = 750;
    // The int draws choose the tips' rows: 58 for the first tip, the last row that may come up,
    // then 1 for the second.
    Draw({58, 1});
    // The engine sets the panel up on its first frame.
    fieldtest::DeltaTime() = 0.25f;
    Frame();
    // Four rows of height 80 centred on 0: row i lies at (1.5 - i) × 80, so 120, 40, -40 and -120.
    const float ys[4] = {120, 40, -40, -120};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ((*panel->columns)[i]->get_transform()->get_localPosition().y, ys[i]);
        EXPECT_FLOAT_EQ((*panel->columnBacks)[i]->get_transform()->get_localPosition().y, ys[i]);
    }
    EXPECT_NEAR(panel->columnWidth, 569.1733f, 1e-3);
    RunFor(0.5);
    EXPECT_EQ(U(panel->tipText->GetText()), "") << "the first tip waits a second";
    // About 1.5 s after set-up the first tip's one second of waiting is over and its 8 s on show
    // have begun.
    RunFor(1.0);
    EXPECT_EQ(U(panel->tipText->GetText()), "T281L0\nlabels-58-a");
    RunFor(9.0); // 8 s shown, then 1 s to the next tip (row 1)
    EXPECT_EQ(U(panel->tipText->GetText()), "T281L0\nlabels-1-a");
}

TEST_F(SlotPanel, ANotchedScreenShowsTheNotchPiecesAndStepsTheEdgesInward)
{
    namespace Rects = OrvexEngine::UI::RectGeometry;
    std::vector<Ref<OrvexEngine::GameObject>> rects;
    // Anchored positions and size deltas belong to a RectTransform, so these objects are created
    // natively with one and then given their scripting wrapper. The list rects remembers them
    // because the test itself destroys them at the end.
    auto rect = [&](const char* name)
    {
        ::GameObject* native = CreateGameObject(name, "RectTransform", nullptr);
        rects.push_back(Ref<OrvexEngine::GameObject>(reinterpret_cast<OrvexEngine::GameObject*>(
            GetOrCreateScriptingWrapper(reinterpret_cast<::Object*>(native)))));
        return rects.back();
    };
    // The component is there for its isNotchScreen value; it stays disabled so that its own
    // start-up and frame work do not run during the test.
    Ref<PlatformServices> platform = Make("Platform")->AddComponent<PlatformServices>();
    platform->set_enabled(false);
    // The panel is handed no notch flag: it finds the platform through this static pointer, which
    // must be set before the panel's first frame.
    PlatformServices::Instance = platform;
    struct Case
    {
        bool notch;
        int w, h;
        float column, edge, headerY; // headers 30 high: 80 − 30 below the notch
        bool piecesShown;
    } cases[] = {{true, 2436, 1125, 580.0f, 30.0f, 50.0f, true}, {false, 1334, 750, 569.1733f, 0.0f, 0.0f, false}};
    for (const Case& c : cases)
    {
        platform->isNotchScreen = c.notch;
        Sounds().screenWidth = c.w;
        Sounds().screenHeight = c.h;
        // Set-up runs on a panel's first frame, so each case needs a new panel, with the flag and
        // the screen size already changed.
        Ref<BattleSlotPanel> panel = Make("Panel")->AddComponent<BattleSlotPanel>();
        panel->columns = zaltro::New<BattleSlotPanel::Objects>();
        panel->columnBacks = zaltro::New<BattleSlotPanel::Objects>();
        for (int i = 0; i < 4; ++i)
        {
            panel->columns->Add(rect("Column"));
            panel->columnBacks->Add(rect("Back"));
        }
        panel->tipText = Make("Tip")->AddComponent<OrvexEngine::UI::UIText>();
        panel->notchLeft = Make("NotchLeft");
        panel->notchRight = Make("NotchRight");
        // Both pieces start hidden: in the notched case the panel must have shown them, and in the
        // plain case it must have left them hidden.
        panel->notchLeft->SetActive(false);
        panel->notchRight->SetActive(false);
        panel->edgeLeft = rect("EdgeLeft");
        panel->edgeRight = rect("EdgeRight");
        panel->headerRects = zaltro::Array<Ref<OrvexEngine::GameObject>>::New(2);
        // The height of 30 enters the expected place: a row of 80 less 30 puts the header at 50 on
        // the notched screen, while on the plain one it stays at 0.
        for (int i = 0; i < 2; ++i)
        {
            (*panel->headerRects)[i] = rect("Header");
            Rects::SetSizeDelta((*panel->headerRects)[i]->get_transform(), OrvexEngine::Vector2{100, 30});
        }
        Draw({40, 40});
        fieldtest::DeltaTime() = 0.25f;
        Frame();
        SCOPED_TRACE(c.w);
        EXPECT_EQ(panel->notchLeft->get_activeSelf(), c.piecesShown);
        EXPECT_EQ(panel->notchRight->get_activeSelf(), c.piecesShown);
        // Inward means opposite signs: the left edge moves by +30 and the right edge by -30.
        EXPECT_FLOAT_EQ(Rects::AnchoredPosition(panel->edgeLeft->get_transform()).x, c.edge);
        EXPECT_FLOAT_EQ(Rects::AnchoredPosition(panel->edgeRight->get_transform()).x, -c.edge);
        for (int i = 0; i < 2; ++i)
            EXPECT_FLOAT_EQ(Rects::AnchoredPosition((*panel->headerRects)[i]->get_transform()).y, c.headerY);
        const float ys[4] = {120, 40, -40, -120};
        for (int i = 0; i < 4; ++i)
        {
            Ref<OrvexEngine::Transform> t = (*panel->columns)[i]->get_transform();
            EXPECT_FLOAT_EQ(t->get_localPosition().y, ys[i]);
            EXPECT_NEAR(Rects::SizeDelta(t).x, c.column, 1e-3);
            EXPECT_FLOAT_EQ(Rects::SizeDelta(t).y, 80.0f);
        }
    }
    // The pointer is static, so it is cleared here; a later test would otherwise find this test's
    // platform.
    PlatformServices::Instance = nullptr;
    for (const Ref<OrvexEngine::GameObject>& go : rects)
        OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(go.get()));
}

TEST_F(SlotPanel, KeepChances)
{
    struct Case
    {
        int level, member, chance;
    };
    // For member 3 levels 2 and 3 give 25 and level 4 gives 50; member 54 has 25 more at those
    // levels (2 gives 50, 4 gives 75) and still 25 at levels 1 and 5. Where nothing applies the
    // chance is -1 and not 0: a roll equal to the chance keeps the reward, so a chance of 0 would
    // still keep one on a roll of 0.
    const Case cases[] = {{2, 3, 25},  {3, 3, 25},  {4, 3, 50}, {2, 54, 50}, {4, 54, 75},
                          {1, 54, 25}, {5, 54, 25}, {1, 3, -1}, {0, 3, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(BattleSlotPanel::KeepChance(c.level, c.member), c.chance) << c.level << "/" << c.member;
}

TEST_F(SlotPanel, ARollAboveTheChanceDropsTheRewardFromTheLastBackwards)
{
    // Rolls go to the rewards last first: 30 drops 7, 25 keeps 6, 0 keeps 5, 99 drops 4.
    Ref<IntList> rewards = List({4, 5, 6, 7});
    Draw({30, 25, 0, 99});
    // The list is changed in place. A roll of exactly 25 is not above the chance, so 6 stays, and
    // the kept rewards hold their order.
    BattleSlotPanel::RollRewards(rewards, 25);
    EXPECT_EQ(Vec(rewards), (std::vector<int>{5, 6}));
}

TEST_F(SlotPanel, TheStatLadderCapsAndUnlocksTheLevelAchievements)
{
    struct Case
    {
        int stat, level, total, endLevel, endTotal;
        std::vector<int> unlocked;
    };
    // Achievements follow the level the stat ends on, not the steps taken: the second case is one
    // point short of 3000 and does not climb, yet level 998 still unlocks 4 to 7. Achievement 8
    // needs the cap, which is 999 for stat 3 and 9999 for stat 0. Reaching a cap also discards the
    // rest: 3500 - 3000 leaves 500, which becomes 0.
    const Case cases[] = {
        // 998 costs 3000: the step reaches 999, which keeps nothing over.
        {3, 998, 3500, 999, 0, {4, 5, 6, 7, 8}},
        {3, 998, 2999, 998, 2999, {4, 5, 6, 7}},
        // Level 10 costs round(0.5) = 1 (the floor), 11 costs round(0.605 + 0.5) = 1, 12 costs 1.
        {1, 10, 3, 13, 0, {}},
        // Level 49 costs round(12.005) = 12, then 50 costs 13: one step, with 2 left.
        {2, 49, 14, 50, 2, {4}},
        // Hit points climb the fifth ladder: 9998 costs 500 and the cap is 9999.
        {0, 9998, 600, 9999, 0, {4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases)
    {
        // The cases unlock the same achievements again (4 to 7 in both of the first two), so the
        // queue and the stored preferences are emptied to make each case start with nothing
        // unlocked.
        achievements->popupQueue->Clear();
        gametest::FakeEngine::prefs.clear();
        // RaiseStat changes both values through references, so it works on copies and the case
        // keeps its starting numbers for the trace.
        int level = c.level, total = c.total;
        // Pays for one level after another while the total covers the cost: from level 10 with 3
        // points it pays 1 three times and ends on 13 with 0.
        BattleSlotPanel::RaiseStat(c.stat, level, total);
        SCOPED_TRACE(testing::Message() << "stat " << c.stat << " level " << c.level << " total " << c.total);
        EXPECT_EQ(level, c.endLevel);
        EXPECT_EQ(total, c.endTotal);
        EXPECT_EQ(Unlocked(), c.unlocked);
    }
}

TEST_F(SlotPanel, RewardsFillTheStockAndMoneyBagsPayOneRollEach)
{
    SaveTables::Money() = 100;
    (*SaveTables::StockCounts())[7] = 2;
    // One draw serves the whole call: the three bags pay 3 × 12345 = 37035, so the money goes from
    // 100 to 37135. Kind 7 occurs twice and takes its stock from 2 to 4.
    Draw({12345});
    BattleSlotPanel::GrantRewards(List({7, 112, 7, 112, 112}), 3);
    EXPECT_EQ((*SaveTables::StockCounts())[7], 4);
    EXPECT_EQ(SaveTables::Money(), 100 + 3 * 12345);
    EXPECT_EQ((*SaveTables::StockCounts())[112], 0) << "a money bag is not stock";

    // At story step 99 (the guided start is over) the bags pay as at any
    // step, except in the story's own run, area 29, where a bag is the
    // story's token and pays nothing.
    SaveTables::StoryProgress() = 99;
    Draw({50000});
    // The second argument is the area. Here it is 1, so both bags pay the new draw and the money
    // grows by 100000.
    BattleSlotPanel::GrantRewards(List({112, 112}), 1);
    EXPECT_EQ(SaveTables::Money(), 100 + 3 * 12345 + 2 * 50000);
    // A large draw is scripted on purpose: if the bags paid in area 29, the money would rise by
    // 80000 and the check below would fail.
    Draw({40000});
    BattleSlotPanel::GrantRewards(List({112, 112}), 29);
    EXPECT_EQ(SaveTables::Money(), 100 + 3 * 12345 + 2 * 50000);
}

TEST_F(SlotPanel, TechniqueAchievementsAndTheFirstUnmaxedStat)
{
    // Four ids give two achievements, 51 and 57, so the call must also cope with ids that have
    // none.
    for (int id : {201, 431, 999, 350})
        BattleSlotPanel::UnlockTechniqueAchievement(id);
    EXPECT_EQ(Unlocked(), (std::vector<int>{51, 57}));
    achievements->popupQueue->Clear();
    // Stat 0 is at 5 and is passed over: the search covers stats 1 to 5 and stops at stat 3 with
    // 40, without unlocking anything.
    SetMember(3, {5, 999, 999, 40, 999, 999});
    EXPECT_EQ(BattleSlotPanel::FirstUnmaxedStatLevel(3), 40);
    EXPECT_TRUE(Unlocked().empty());
    // With stats 1 to 5 at 999 nothing is left to find: the result is 999 and achievement 9 is
    // unlocked, although stat 0 is still low.
    SetMember(4, {5, 999, 999, 999, 999, 999});
    EXPECT_EQ(BattleSlotPanel::FirstUnmaxedStatLevel(4), 999);
    EXPECT_EQ(Unlocked(), (std::vector<int>{9}));
}
} // namespace

#include "game/battle/BattleController.h"
#include "game/menus/windows/UIManager.h"
#include "game/yard/SlotGridController.h"

namespace
{
// Adds what a battle's result touches: the field, a message window, a result window and four
// lanes, all busy with member 3. Tests call FrameUpdate or ApplyBattleResult by hand and then read
// the windows, the save tables and the lane's slot. Lane 2 stands for any lane where a single one
// is enough.
class SlotResults : public SlotPanel
{
protected:
    void AddMasterRows(std::vector<masterdb::Table>& tables) override
    {
        SlotPanel::AddMasterRows(tables);
        masterdb::Table* traits = gametest::FindTable(tables, "traits");
        traits->columns = {"id", "n0", "n1", "n2", "n3", "d0", "d1", "d2", "d3", "points"};
        // The old rows go because the columns have just been replaced. The new rows have ten cells
        // in the new order, ending with the 100 points that master the technique.
        traits->rows.clear();
        for (int id : {5, 6})
            traits->rows.push_back(
                {std::to_string(id), "Tech" + std::to_string(id), "t", "t", "t", "d", "d", "d", "d", "100"});
        // Areas 31 to 39: the name, then value 23 the flag row a cleared run
        // of the area marks (100 + the area).
        masterdb::Table* areas = gametest::FindTable(tables, "areas");
        // The id takes cell 0, so value n sits in cell n + 1: value 23 is cell 24 of the 31.
        areas->columns = {"id"};
        for (int c = 0; c < 30; ++c)
            areas->columns.push_back("c" + std::to_string(c));
        // The rows already in the table are padded with "0" to the new width, so that reading a
        // high cell of an old row stays inside it.
        for (auto& row : areas->rows)
            row.resize(31, "0");
        for (int id = 31; id < 39; ++id)
        {
            std::vector<std::string> row(31, "0");
            row[0] = std::to_string(id);
            row[1] = "Area" + std::to_string(id);
            row[24] = std::to_string(100 + id);
            areas->rows.push_back(row);
        }
        // Area 39 is changed in its existing row instead of being appended; it needs a name
        // because clearing area 38 announces it.
        for (auto& row : areas->rows)
            if (row[0] == "39")
            {
                row[1] = "Area39";
                row[24] = "139";
            }
        areas->rows.erase(std::unique(areas->rows.begin(), areas->rows.end(),
                                      [](const auto& a, const auto& b) { return a[0] == b[0]; }),
                          areas->rows.end());
        // Sorted by number, since as text "10" would come before "9".
        std::sort(areas->rows.begin(), areas->rows.end(),
                  [](const auto& a, const auto& b) { return std::stoi(a[0]) < std::stoi(b[0]); });
    }
    std::string LastLog()
    {
        // An empty log yields an empty string; without the test the index would be -1.
        return system->logLines->Count() == 0 ? "" : U((*system->logLines)[system->logLines->Count() - 1]);
    }
    void SetUp() override
    {
        SlotPanel::SetUp();
        BuildField();
        // The panel's own game system, with its achievements, stays the scene's.
        GameState::gameSystem = SlotPanel::system;
        Ref<OrvexEngine::GameObject> window = Make("Message");
        Ref<MessageWindow> message = window->AddComponent<MessageWindow>();
        message->titleText = Make("Title")->AddComponent<OrvexEngine::UI::UIText>();
        message->bodyText = Make("Body")->AddComponent<OrvexEngine::UI::UIText>();
        message->footerText = Make("Footer")->AddComponent<OrvexEngine::UI::UIText>();
        system->messageWindow = window;
        // Closed at the start. Its three texts are kept through message_, so tests can read them
        // whether or not the window is open.
        window->SetActive(false);
        ui->battleResultWindow = Make("Result");
        // This one must start closed, because FrameUpdate handles no finished slot while the
        // result window is active.
        ui->battleResultWindow->SetActive(false);
        ui->battleArea = Make("BattleArea");
        panel = ui->battleArea->AddComponent<BattleSlotPanel>();
        // The three lists run in parallel: entry i of each belongs to lane i, and the panel is
        // given the lane's number to find its button and its running mark.
        panel->battleSlots = zaltro::New<System::Collections::Generic::List<Ref<BattleController>>>();
        panel->slotButtons = zaltro::New<BattleSlotPanel::Objects>();
        panel->runningMarks = zaltro::New<BattleSlotPanel::Objects>();
        for (int i = 0; i < 4; ++i)
        {
            Ref<OrvexEngine::GameObject> lane = Make("Lane");
            Ref<SlotGridController> slot = lane->AddComponent<SlotGridController>();
            slot->category = 4;
            slot->column = i;
            slot->workerIndex = 3;
            // Busy from the start, so that a test can see the result put it back to false.
            slot->busy = true;
            Ref<BattleController> c = lane->AddComponent<BattleController>();
            // The link is set by hand, as no run is started here that would set it; the panel's
            // work on the slot is checked through this pointer.
            c->slot = slot;
            panel->battleSlots->Add(c);
            panel->slotButtons->Add(Make("SlotButton"));
            panel->runningMarks->Add(Make("Running"));
        }
        (*Save()->intsB)[0] = -1; // no fee discount
        message_ = message;
    }
    std::string Shown(Ref<OrvexEngine::UI::UIText> t) { return U(t->GetText()); }
    Ref<BattleSlotPanel> panel;
    Ref<MessageWindow> message_;
};

TEST_F(SlotResults, OneFinishedSlotPerFrameLowestFirstAndNoneWhileTheResultShows)
{
    // Both lanes finish before the same frame, so the order in which the panel takes them becomes
    // visible.
    for (int i : {0, 1})
    {
        panel->MarkSlotFinished(i);
        (*panel->showResult)[i] = true;
    }
    (*panel->slotCodes)[0] = (*panel->slotCodes)[1] = 7;
    // Lane 0 is handled: its flag falls, its code goes from 7 to -1 and the result window opens,
    // which blocks lane 1 until the window is closed.
    panel->FrameUpdate();
    EXPECT_FALSE((*panel->isFinished)[0]);
    EXPECT_EQ((*panel->slotCodes)[0], -1);
    EXPECT_TRUE((*panel->isFinished)[1]) << "one slot a frame";
    EXPECT_TRUE(ui->battleResultWindow->get_activeSelf());
    panel->FrameUpdate();
    EXPECT_TRUE((*panel->isFinished)[1]) << "nothing while the result window is open";
    ui->battleResultWindow->SetActive(false);
    panel->FrameUpdate();
    EXPECT_FALSE((*panel->isFinished)[1]);
    EXPECT_EQ((*panel->slotCodes)[1], -1);
}

TEST_F(SlotResults, AResultRaisesStatsMastersTechniquesAndChargesTheFee)
{
    // Member 3: stat 3 at level 998, technique 5 nearly mastered, technique 6 mastered already.
    SetMember(3, {10, 100, 100, 998, 100, 100}, {5, 6});
    (*Save()->state60)[3]->set_Item(8, S("3500"));
    // Writes technique u's row in the save: 60 cells, one per member, with p in member 3's cell
    // and "0" in the others.
    auto points = [&](int u, int p)
    {
        Ref<SaveTableRecord::TextList> row = zaltro::New<SaveTableRecord::TextList>();
        for (int k = 0; k < 60; ++k)
            row->Add(S(k == 3 ? std::to_string(p).c_str() : "0"));
        (*Save()->state600)[u] = row;
    };
    // 95 is 5 short of the technique's 100 points; 999 in the next line is the stored mark of a
    // mastered one.
    points(5, 95);
    points(6, 999);
    SaveTables::Money() = 500;
    Ref<System::Collections::Generic::List<int32_t>> rewards = List({});
    // The arguments are the member, the rewards, the technique points won (10) and lane 2. Stat 3
    // pays 3000 of its 3500 points for level 999 and loses the rest at the cap, which leaves "999"
    // in cell 7 and "0" in cell 8.
    panel->ApplyBattleResult(3, rewards, 10, 2, true, (*panel->battleSlots)[2]);
    Ref<SaveTableRecord::TextList> row = (*Save()->state60)[3];
    EXPECT_EQ(U((*row)[7]), "999");
    EXPECT_EQ(U((*row)[8]), "0");
    const std::vector<int> unlocked = Unlocked();
    // Looks for each one in the list instead of comparing the whole list, so other unlocks of the
    // same result do not matter.
    for (int a : {4, 5, 6, 7, 8})
        EXPECT_NE(std::find(unlocked.begin(), unlocked.end(), a), unlocked.end()) << a;
    // Technique 5: 95 + 10 reaches its 100 points; technique 6 was mastered before and says nothing.
    EXPECT_EQ(U((*(*Save()->state600)[5])[3]), "999");
    EXPECT_EQ(U((*(*Save()->state600)[6])[3]), "999");
    // The window names Tech5 alone; a mastered technique that was announced again would change the
    // body.
    EXPECT_EQ(Shown(message_->titleText), "T77L0");
    EXPECT_EQ(Shown(message_->bodyText), "Member3T76L0Tech5.");
    EXPECT_EQ(Shown(message_->footerText), "T18L0");
    EXPECT_FALSE((*panel->runningMarks)[2]->get_activeSelf());
    // The result ends the lane's work even though the fee was paid.
    EXPECT_FALSE((*panel->battleSlots)[2]->slot->busy);
    // The fee: levels 100, 100, 999, 100, 100 of stats 1 to 5 → 1399 / 5 = 279.
    EXPECT_EQ(SaveTables::Money(), 500 - 279);
    // A second result with too little money shows texts 45, 174, 18 and takes nothing.
    SaveTables::Money() = 100;
    // The fee is again 279 and the money 100, so nothing is taken, not even a part; the refusal
    // goes to the window and, with the member's name, to the log.
    panel->ApplyBattleResult(3, List({}), 0, 2, true, (*panel->battleSlots)[2]);
    EXPECT_EQ(SaveTables::Money(), 100);
    EXPECT_EQ(Shown(message_->titleText), "T45L0");
    EXPECT_EQ(Shown(message_->bodyText), "T174L0");
    EXPECT_EQ(Shown(message_->footerText), "T18L0");
    EXPECT_EQ(LastLog(), "Member3T274L0");
}

TEST_F(SlotResults, AClearedStageOf32To38OpensTheNextWithItsMessage)
{
    // A run of member 3 back from area s: when s is 32 to 38, the member's
    // flag in row 100 + s is set and area s + 1 is not open yet, area s + 1
    // opens (22 cells of "0") and the message reads text 179, then text 182,
    // the name in quotes and text 350 in brackets, then text 74.
    struct Case
    {
        // The flag is what member 3's cell of row 100 + area holds: 135 for area 35. A 0 there
        // must keep the next area closed, as the case of area 34 shows.
        int area, flag;
        bool nextOpen, opens;
    } cases[] = {
        {31, 1, false, false}, {32, 1, false, true},  {35, 1, false, true}, {38, 1, false, true},
        {39, 1, false, false}, {34, 0, false, false}, {36, 1, true, false},
    };
    SetMember(3, {0, 100, 100, 100, 100, 100});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.area);
        // Far more than the fee of 100, so the message about missing money cannot take the window
        // in place of the one checked here.
        SaveTables::Money() = 100000;
        Ref<SaveTables::TextList> flags = zaltro::New<SaveTables::TextList>();
        for (int k = 0; k < 60; ++k)
            flags->Add(S(k == 3 ? std::to_string(c.flag).c_str() : "0"));
        (*SaveTables::FlagRows())[100 + c.area] = flags;
        // Stays null unless the case says otherwise: a null row means that the area is not open
        // yet.
        Ref<SaveTables::TextList> next;
        if (c.nextOpen)
        {
            // One cell with "5" cannot be mistaken for a freshly opened row of 22 cells with "0",
            // so an open area that was overwritten would be noticed.
            next = zaltro::New<SaveTables::TextList>();
            next->Add(S("5"));
        }
        // Area 39 has no successor, and the guard keeps the test from touching a row 40.
        if (c.area + 1 < 40)
            (*SaveTables::CategoryRows())[c.area + 1] = next;
        // The same window serves every case, so an old title would look like a new message.
        message_->titleText->SetText(S(""));
        (*panel->battleSlots)[2]->areaId = c.area;
        panel->ApplyBattleResult(3, List({}), 0, 2, true, (*panel->battleSlots)[2]);
        if (c.area + 1 < 40)
        {
            // The null test comes first because the row of an area that stays closed is still
            // null, and the later parts would read through it.
            Ref<SaveTables::TextList> row = (*SaveTables::CategoryRows())[c.area + 1];
            EXPECT_EQ(row != nullptr && row->Count() == 22 && U((*row)[0]) == "0", c.opens);
        }
        if (!c.opens)
        {
            EXPECT_EQ(Shown(message_->titleText), "");
            continue;
        }
        EXPECT_EQ(Shown(message_->titleText), "T179L0");
        // The name is that of the area just opened, not of the one cleared: after 32 the message
        // says Area33.
        EXPECT_EQ(Shown(message_->bodyText), "T182L0 \u201cArea" + std::to_string(c.area + 1) + "\u201d (T350L0)");
        EXPECT_EQ(Shown(message_->footerText), "T74L0");
    }
}

TEST_F(SlotResults, TooLittleMoneyForTheFeeLeavesTheSlotIdle)
{
    // Stats 1 to 5 at 100: the fee is 500 / 5 = 100. The column's supply
    // place 11 is empty and refills from kind 7 (value 12), of which 2 are
    // stored: a run that goes on takes one; an idle slot takes nothing.
    struct Case
    {
        // The three amounts are one below the fee, exactly the fee and nothing at all: money equal
        // to the fee is enough and leaves 0.
        int money;
        bool runs;
    } cases[] = {{99, false}, {100, true}, {0, false}};
    SetMember(3, {0, 100, 100, 100, 100, 100});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.money);
        // Row 2 belongs to the slot's column, which the fixture sets to the lane's number. It is
        // written anew for each case because a run that goes on fills cell 11.
        Ref<SaveTables::TextList> facility = SaveTables::FacilityRow(2);
        facility->set_Item(11, S("0"));
        facility->set_Item(12, S("7"));
        (*SaveTables::StockCounts())[7] = 2;
        SaveTables::Money() = c.money;
        message_->titleText->SetText(S(""));
        (*panel->battleSlots)[2]->slot->busy = true;
        panel->ApplyBattleResult(3, List({}), 0, 2, true, (*panel->battleSlots)[2]);
        // Busy falls in both outcomes and so does not tell them apart; the money, the stock and
        // the supply place do.
        EXPECT_FALSE((*panel->battleSlots)[2]->slot->busy);
        EXPECT_EQ(SaveTables::Money(), c.runs ? c.money - 100 : c.money);
        EXPECT_EQ((*SaveTables::StockCounts())[7], c.runs ? 1 : 2);
        // The refill moves one piece of kind 7 out of the stock, from 2 to 1, and writes the kind
        // into the empty place.
        EXPECT_EQ(U((*facility)[11]), c.runs ? "7" : "0");
        EXPECT_EQ(Shown(message_->titleText), c.runs ? "" : "T45L0");
        if (!c.runs)
        {
            EXPECT_EQ(Shown(message_->bodyText), "T174L0");
            EXPECT_EQ(Shown(message_->footerText), "T18L0");
        }
    }
}
} // namespace
