// A run's set-up (screen offset, consumable, the figure's hands, the
// background) and the per-frame motions and gauges.

#include <gtest/gtest.h>

#include "core/objects/Transform.h"
#include "game/battle/view/BattleFigures.h"
#include "game/battle/view/Fades.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/platform/PlatformServices.h"
#include "game/scene/effects/EffectAnimator.h"
#include "game/scene/effects/Movers.h"
#include "tests/support/game/BattleWorld.h"
#include "ui-library/text/UIText.h"

namespace
{
using battleworld::S;
using battleworld::U;
using gameworld::E;
using OrvexEngine::SpriteRenderer;
using OrvexEngine::Vector3;

// Holds what the set-up tests share: a lane 0 ready to run, with member 3 (100 in stat 0, 20 in
// the other five) placed for area 0. The run itself is not started here, so a test can still
// change texts, settings, equipment or the area before it calls StartRun.
class RunSetup : public battleworld::BattleWorld
{
protected:
    void SetUp() override
    {
        BattleWorld::SetUp();
        Member(3, {100, 20, 20, 20, 20, 20});
        PlaceMember(0, 3, 0);
    }
    Ref<BattleController> C() { return lanes[0].controller; }
    std::string Name(const Ref<OrvexEngine::GameObject>& go) { return U(go->get_name()); }
};

TEST_F(RunSetup, TheLineupOriginFollowsTheScreenShape)
{
    // The first three shapes have no notch and follow half the width / (height / -320) + 6, but
    // not beyond -234 towards the centre: 960 x 640 gives 480 / -2 + 6 = -234 exactly, while 1024
    // x 768 would give -207.33 and is held at -234. With a notch the origin is -284 for both
    // shapes, whatever the formula gives.
    struct Case
    {
        int width, height;
        bool notch;
        float x;
    };
    // 1334 x 750: 667 / (750 / -320) + 6 = -284.5867 + 6.
    const Case cases[] = {{1024, 768, false, -234.0f},
                          {960, 640, false, -234.0f},
                          {1334, 750, false, -278.5867f},
                          {2436, 1125, true, -284.0f},
                          {1024, 768, true, -284.0f}};
    Ref<PlatformServices> facade = Make("Facade")->AddComponent<PlatformServices>();
    // The notch flag reaches the controller through this static instance, so it has to be in place
    // before the offsets are worked out. 1024 x 768 appears with and without the flag to show that
    // the flag alone moves the origin.
    PlatformServices::Instance = facade;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        E().screenWidth = c.width;
        E().screenHeight = c.height;
        facade->isNotchScreen = c.notch;
        C()->ApplyScreenOffsets();
        EXPECT_NEAR(C()->lineupOrigin.x, c.x, 0.001f);
        EXPECT_EQ(C()->lineupOrigin.y, 0.0f);
    }
}

// The setting-out line puts the area where its text's {0} stands, as German
// needs ("... bricht in die Gallumhu-Felder auf"); the text above, with no
// {0}, is followed by the area.
TEST_F(RunSetup, TheSettingOutLineSetsTheAreaAtItsTextsSlot)
{
    (*(*GameState::masterData->GetTexts())[275])[0] = S(" bricht in die {0} auf");
    // The line is logged while the run starts, so the text must be replaced before this call.
    StartRun(0);
    EXPECT_EQ(U(system->logLines->Count() ? (*system->logLines)[system->logLines->Count() - 1] : nullptr),
              "Member3 bricht in die Area0L0 auf.");
}

TEST_F(RunSetup, SetUpFillsTheLaneAndStartsWalkingIn)
{
    (*(*Save()->state4)[0])[11] = S("745");
    // Counted right before the start, so the difference further down is only what StartRun itself
    // creates.
    const int before = LiveObjects();
    StartRun(0);
    // The consumable is kept as text in cell 11 of the lane's settings row and arrives in the
    // controller as a number.
    EXPECT_EQ(C()->slotItemCode, 745);
    EXPECT_EQ((*panel->battleSlots)[0], C());
    EXPECT_TRUE((*panel->keepAllRewards)[0]);
    EXPECT_EQ(U((*panel->statusLabels)[0]->GetText()), "T119L0");
    EXPECT_FALSE((*panel->statusGraphics)[0]->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(lanes[0].grid->runIndicatorA->get_activeSelf());
    EXPECT_TRUE(lanes[0].grid->runIndicatorB->get_activeSelf());
    EXPECT_TRUE(lanes[0].popupParent->get_activeSelf());
    EXPECT_EQ(Message(0), "T72L0");
    EXPECT_EQ(U(system->logLines->Count() ? (*system->logLines)[system->logLines->Count() - 1] : nullptr),
              "Member3T275L0Area0L0.");
    // Ten positions, seven tiles, the horizon and the figure's status icon.
    EXPECT_EQ(C()->positionObjects->Count(), 10);
    EXPECT_EQ(LiveObjects(), before + 10 + 7 + 1 + 1);
    // No frame has passed since StartRun, so this is the state at the very start of the walk in,
    // with the first position still ahead.
    EXPECT_TRUE(C()->isWalking);
    EXPECT_EQ(C()->position, 0);
    EXPECT_EQ(C()->playerObject->get_transform()->get_parent(), lanes[0].stage->get_transform());
    EXPECT_EQ(Ref<BattlerData>(C()->playerStatusIcon->GetComponent<StatusIconCycler>()->battler), C()->player);
}

TEST_F(RunSetup, TheConsumableCodeZeroIsNone)
{
    StartRun(0);
    EXPECT_EQ(C()->slotItemCode, 0);
}

TEST_F(RunSetup, TheHandsShowTheEquippedItemsAndTheirKindColours)
{
    // The sixth value is the item's kind, here 3. Slot 0 is the hand whose prop is propRightA;
    // slot 1 is left without a row.
    SetEquipment(3, 0, {130, 0, 0, 5, 9, 3, 1, 2});
    StartRun(0);
    Ref<EffectAnimator> animator = lanes[0].figure->GetComponent<EffectAnimator>();
    Ref<WeaponGlow> glowA = animator->propRightA->GetComponent<WeaponGlow>();
    EXPECT_TRUE(glowA->get_enabled());
    // Kinds count from 1 and the colour table from 0, so kind 3 is entry 2. The table holds 0 to
    // 255 per channel and the glow 0 to 1, hence the division below.
    const OrvexEngine::Color kind3 = (*GameState::KindColours())[2];
    EXPECT_FLOAT_EQ(glowA->colour.r, kind3.r / 255.0f);
    EXPECT_FLOAT_EQ(glowA->colour.g, kind3.g / 255.0f);
    EXPECT_FLOAT_EQ(glowA->colour.b, kind3.b / 255.0f);
    // No row for hand B: an empty hand whose glow is left as it was.
    EXPECT_TRUE(animator->propLeftA->GetComponent<WeaponGlow>()->get_enabled());
}

// Items from the id bound 660 on (entry 7 of the bounds) are the large ones a
// hand holds: the hand's swing is told so, at each run's dressing.
TEST_F(RunSetup, AHandHoldingALargeItemIsMarkedLarge)
{
    // 659 and 660 stand on either side of the bound. The large cases come before a small one, so
    // the flag must also be cleared again on the same figure, not just set.
    const struct
    {
        int item;
        bool large;
    } cases[] = {{659, false}, {660, true}, {1000, true}, {130, false}};
    StartRun(0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.item);
        SetEquipment(3, 0, {c.item, 0, 0, 5, 9, 0, 1, 2});
        // The other hand gets an item of the opposite size (130 beside a large one, 700 beside a
        // small one), so one flag shared by both hands, or the two mixed up, would fail.
        SetEquipment(3, 1, {c.large ? 130 : 700, 0, 0, 5, 9, 0, 1, 2});
        C()->DressPlayerSprite();
        Ref<EffectAnimator> animator = lanes[0].figure->GetComponent<EffectAnimator>();
        EXPECT_EQ(animator->propRightA->GetComponent<SwingEffect>()->largeItem, c.large);
        EXPECT_EQ(animator->propLeftA->GetComponent<SwingEffect>()->largeItem, !c.large);
    }
}

TEST_F(RunSetup, TheBackgroundTilesComeFromTheAreaGroupsRange)
{
    // paramTableC = {0, 3, 6, 9, 12, 15, 18, 21, 24}; with no draws scripted each tile is the range's first.
    struct Case
    {
        int area;
        const char* tile;
        const char* horizon;
    };
    // The expected names fit a group of the area modulo 8: 31 and 39 leave 7, whose range starts
    // at 21, and 32 leaves 0, whose range starts at 0. The horizon carries the group's own number.
    const Case cases[] = {{31, "Tile 21", "Horizon 7"}, {32, "Tile 0", "Horizon 0"}, {39, "Tile 21", "Horizon 7"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.area);
        PlaceMember(0, 3, c.area);
        StartRun(0);
        ASSERT_EQ(C()->backgroundTiles->Count(), 7);
        for (int i = 0; i < 7; ++i)
        {
            Ref<OrvexEngine::GameObject> tile = (*C()->backgroundTiles)[i];
            // rfind from position 0 matches only at the start of the name, so anything after the
            // prefab's name in the copy's name is ignored.
            EXPECT_EQ(Name(tile).rfind(c.tile, 0), 0u) << Name(tile);
            const Vector3 p = tile->get_transform()->get_localPosition();
            // Tiles are 256 wide and placed by their centres: the first at 128, the second at 384,
            // the seventh at 1664.
            EXPECT_EQ(p.x, 128.0f + 256.0f * float(i));
            EXPECT_EQ(p.y, 48.0f);
        }
        EXPECT_EQ(Name(C()->horizonObject).rfind(c.horizon, 0), 0u);
        // Between the first two tiles.
        EXPECT_FLOAT_EQ(C()->horizonObject->get_transform()->get_position().x,
                        lanes[0].backgroundAnchor->get_transform()->get_position().x + 256.0f);
        C()->EndRun();
        Frame();
    }
}

// Starts a run and then stops its coroutines, so the turn loop cannot change position or begin a
// walk by itself. The per-frame motion still works, and each test sets the flags and progress it
// wants to see moved.
class RunMotion : public RunSetup
{
protected:
    void SetUp() override
    {
        RunSetup::SetUp();
        StartRun(0);
        C()->StopAllCoroutines();
        C()->isWalking = false;
        // Expected places are world coordinates: the stage's position plus the line-up's origin
        // plus the offset under test.
        stage = lanes[0].stage->get_transform()->get_position();
        origin = C()->lineupOrigin;
    }
    Vector3 FigureAt() { return lanes[0].figure->get_transform()->get_position(); }
    Vector3 stage, origin;
};

TEST_F(RunMotion, TheWalkInClampsItsProgress)
{
    // walkFrom -200, walkTo 200: a quarter of the way is -100; past the end it stays at 200.
    struct Case
    {
        float progress, x;
    };
    // -200 + 0.25 x 400 = -100. Unclamped, 1.3 would carry the figure on to 320.
    for (const Case& c : {Case{0.25f, -100.0f}, Case{1.3f, 200.0f}})
    {
        C()->isWalking = true;
        // One frame adds 0.5 / 60 to the progress.
        C()->walkProgress = c.progress - 0.5f / 60.0f;
        Frame();
        EXPECT_NEAR(FigureAt().x, stage.x + origin.x + c.x, 0.01f);
        EXPECT_EQ(FigureAt().y, stage.y);
    }
}

// The position is the scroll's destination. Scrolling to 3 destroys elements 0 and 1 but keeps
// their entries in the list, so the indices of the others hold; element 2, the one just left,
// still slides out to place 1.
TEST_F(RunMotion, TheScrollToPositionThreeDropsTheObjectsBehindAndMovesTheRestOnePlace)
{
    Ref<BattleController::Objects> objects = C()->positionObjects;
    C()->position = 3;
    C()->isScrolling = true;
    C()->scrollProgress = 0.0f;
    Frames(59); // progress 59 / 120
    Frame();    // one half: each object halfway between its two places
    EXPECT_FALSE(OrvexEngine::Object::IsAlive((*objects)[0]));
    EXPECT_FALSE(OrvexEngine::Object::IsAlive((*objects)[1]));
    // Position e moves from element e - 3 + 3 = e to element e - 1 (128 apart).
    for (int e : {2, 3, 9})
    {
        SCOPED_TRACE(e);
        // Halfway, element 2 is at 1.5 x 128 = 192 and element 9 at 8.5 x 128 = 1088 from the
        // origin. The 60 frames after this bring them to 128 and 1024.
        EXPECT_NEAR((*objects)[e]->get_transform()->get_position().x, stage.x + origin.x + 128.0f * (float(e) - 0.5f),
                    0.01f);
    }
    Frames(60);
    for (int e : {2, 3, 9})
        EXPECT_NEAR((*objects)[e]->get_transform()->get_position().x, stage.x + origin.x + 128.0f * float(e - 1),
                    0.01f);
    // The background has moved from 128 * (1 - 3) to -128 * 3 past its offset.
    EXPECT_NEAR(lanes[0].backgroundAnchor->get_transform()->get_position().x, stage.x - 384.0f, 0.01f);
}

TEST_F(RunMotion, TheGaugesShowTheHitPointBands)
{
    Ref<BattlerData> enemy = zaltro::New<BattlerData>();
    (*enemy->stats)[0] = 100;
    // Both battlers have 100 as their full hit points, so one value of hp gives the same share and
    // colour on the enemy's bar and the member's grid bar.
    C()->enemy = enemy;
    struct Case
    {
        int hp;
        bool shown;
        OrvexEngine::Color colour;
    };
    const OrvexEngine::Color green{0, 1, 0, 1}, yellow{1, 0.92156863f, 0.015686275f, 1}, red{1, 0, 0, 1};
    // The bounds belong to the lower band: exactly half is already yellow and exactly a quarter
    // already red.
    const Case cases[] = {{60, true, green}, {50, true, yellow}, {30, true, yellow}, {25, true, red}, {20, true, red}};
    // The bar's parent is what gets shown or hidden; the bar itself is only scaled and coloured.
    Ref<OrvexEngine::GameObject> frame = lanes[0].enemyBar->get_transform()->get_parent()->get_gameObject();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hp);
        enemy->hp = c.hp;
        C()->player->hp = c.hp;
        C()->UpdateGauges();
        EXPECT_TRUE(frame->get_activeSelf());
        EXPECT_FLOAT_EQ(lanes[0].enemyBar->get_transform()->get_localScale().x, float(c.hp) / 100.0f);
        const OrvexEngine::Color got = lanes[0].enemyBar->GetComponent<SpriteRenderer>()->get_color();
        EXPECT_EQ(got.r, c.colour.r);
        EXPECT_EQ(got.g, c.colour.g);
        const OrvexEngine::Color grid = lanes[0].grid->progressBar->GetComponent<SpriteRenderer>()->get_color();
        EXPECT_EQ(grid.g, c.colour.g);
        EXPECT_FLOAT_EQ(lanes[0].grid->progressBar->get_transform()->get_localScale().x, float(c.hp) / 100.0f);
    }
    // At full HP the member's gauge is hidden and the grid bar keeps its last look.
    C()->player->hp = 100;
    C()->UpdateGauges();
    EXPECT_FALSE(lanes[0].playerBar->get_transform()->get_parent()->get_gameObject()->get_activeSelf());
    // 0.2 is left from the last case, 20 of 100, since a full gauge does not rewrite the grid bar.
    EXPECT_FLOAT_EQ(lanes[0].grid->progressBar->get_transform()->get_localScale().x, 0.2f);
    // An emptied enemy gauge collapses and its frame goes 0.5 s later.
    enemy->hp = 0;
    C()->UpdateGauges();
    EXPECT_EQ(lanes[0].enemyBar->get_transform()->get_localScale().x, 0.0f);
    EXPECT_TRUE(frame->get_activeSelf());
    // 0.45 s and then 0.1 s more put the two checks on either side of the half second.
    RunFor(0.45);
    EXPECT_TRUE(frame->get_activeSelf());
    RunFor(0.1);
    EXPECT_FALSE(frame->get_activeSelf());
}

TEST_F(RunMotion, NoPopupWhileTheBattleViewIsClosed)
{
    // The closed view drops the pop-up altogether: nothing is added to the run's list, and opening
    // the view later does not bring it back, so the count after the second call is 1.
    GameState::battleMode = false;
    C()->SpawnPopup(GameState::assets->sparkPrefab, 1, 2, 3);
    EXPECT_EQ(C()->spawnedObjects->Count(), 0);
    GameState::battleMode = true;
    C()->SpawnPopup(GameState::assets->sparkPrefab, 1, 2, 3);
    ASSERT_EQ(C()->spawnedObjects->Count(), 1);
    Ref<OrvexEngine::GameObject> popup = (*C()->spawnedObjects)[0];
    EXPECT_EQ(popup->get_transform()->get_parent(), lanes[0].popupParent->get_transform());
    // The second number is the height in world coordinates, although the pop-up hangs under the
    // lane's own parent.
    EXPECT_EQ(popup->get_transform()->get_position().y, 2.0f);
}
} // namespace
