// The positions of a run: the weighted kind roll, the area-0 rule, the
// tenth position (consumables, chances, traits, the story) and what is
// spawned for each kind.

#include <gtest/gtest.h>

#include "core/objects/Transform.h"
#include "game/battle/view/BattleFigures.h"
#include "game/battle/view/BattlerSprite.h"
#include "game/core/GameState.h"
#include "game/core/data/SaveSlot.h"
#include "tests/support/game/BattleWorld.h"

namespace
{
using battleworld::S;
using battleworld::U;
using IntList = BattleController::IntList;

// Sets up member 3 in slot 0 of area 3, then freezes the run, so that each test can call one step
// of the position building by hand with its own area, player and scripted draws.
class RunPositions : public battleworld::BattleWorld
{
protected:
    void SetUp() override
    {
        BattleWorld::SetUp();
        Member(3, {100, 20, 20, 20, 20, 20});
        PlaceMember(0, 3, 3);
        StartRun(0);
        // StartRun leaves the run's coroutines going. They are stopped here so that the run does
        // not go on by itself while a test changes the controller and scripts its draws.
        C()->StopAllCoroutines();
    }
    Ref<BattleController> C() { return lanes[0].controller; }
    // Puts the given cells in place of the controller's area row only. areaId is a separate field,
    // which a test sets itself when the area matters.
    void UseAreaRow(const std::vector<std::string>& row)
    {
        auto list = zaltro::New<BattleController::TextList>();
        for (const std::string& cell : row)
            list->Add(S(cell.c_str()));
        C()->areaRow = list;
    }
    // Base stats 1 to 4 get 20 each, a sum of 80, which is above the limit of the weak-member
    // rule. The id doubles as the member's class in the tenth-position cases.
    Ref<BattlerData> Player(std::initializer_list<int> traits, int id = 3)
    {
        Ref<BattlerData> b = zaltro::New<BattlerData>();
        b->id = id;
        b->traitIds = zaltro::New<IntList>();
        for (int t : traits)
            b->traitIds->Add(t);
        for (int s = 1; s <= 4; ++s)
            (*b->baseStats)[s] = 20;
        return b;
    }
    std::string Spawned(int x) { return U((*C()->positionObjects)[x]->get_name()); }
};

TEST_F(RunPositions, TheWeightedRollAtTheStartWeights)
{
    // Weights 10, 10, 10, 1, 1, 2 (sum 34); paramTableB = {0, 7, 8, 9, 10, 11, 12}.
    struct Case
    {
        float r;
        // The integer drawn after the float when the roll lands on an enemy; it becomes the kind
        // itself. -1 scripts no integer, as the other kinds come from the float alone.
        int enemyDraw, kind;
    };
    // The running sums are 10, 20, 30, 31, 32 and 34. A roll equal to a bound belongs to the next
    // band: 9.99 is still an enemy, 10.0 is already kind 7. The full sum, 34.0, has no next band
    // and stays with the last kind, 11.
    const Case cases[] = {{0.0f, 3, 3},    {9.99f, 4, 4},    {10.0f, -1, 7},  {19.99f, -1, 7},
                          {20.0f, -1, 8},  {29.99f, -1, 8},  {30.0f, -1, 9},  {30.99f, -1, 9},
                          {31.0f, -1, 10}, {31.99f, -1, 10}, {32.0f, -1, 11}, {34.0f, -1, 11}};
    // One reset serves all the cases, so the bounds in the table count on a pick leaving the
    // weights as they are.
    C()->ResetRewardWeights();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.r);
        Ref<IntList> kinds = zaltro::New<IntList>();
        if (c.enemyDraw >= 0)
            Draw({c.enemyDraw}, {c.r});
        else
            Draw({}, {c.r});
        C()->PickPositionKind(kinds);
        ASSERT_EQ(kinds->Count(), 1);
        EXPECT_EQ((*kinds)[0], c.kind);
    }
}

TEST_F(RunPositions, WeakMembersMeetOnlyTheFirstEnemyEarlyInTheFirstArea)
{
    struct Case
    {
        // already is how many positions are filled before the pick. The rule covers the first
        // five: with 4 filled the weak member still gets kind 0, with 5 the drawn 3 stands.
        int area, statSum, already, kind;
    };
    // Draw 3 is the enemy rolled; stats 1 to 4 add to statSum.
    const Case cases[] = {{0, 59, 0, 0}, {0, 59, 4, 0}, {0, 59, 5, 3}, {0, 60, 0, 3}, {3, 20, 0, 3}};
    // A sum of 59 is weak and 60 is not; in area 3 even a sum of 20 leaves the draw alone.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.area) + "/" + std::to_string(c.statSum) + "/" + std::to_string(c.already));
        C()->areaId = c.area;
        // Stats 2 to 4 keep their 60, so stat 1 takes the rest: a sum of 59 makes it -1, a sum of
        // 20 makes it -40.
        C()->player = Player({});
        (*C()->player->baseStats)[1] = c.statSum - 60;
        Ref<IntList> kinds = zaltro::New<IntList>();
        // Only the number of these entries matters here; the 9 is a filler.
        for (int i = 0; i < c.already; ++i)
            kinds->Add(9);
        // The float 0.0 falls in the enemy band, so the integer 3 is read as the enemy.
        Draw({3}, {0.0f});
        C()->PickPositionKind(kinds);
        EXPECT_EQ((*kinds)[c.already], c.kind);
    }
}

TEST_F(RunPositions, TheTenthPosition)
{
    struct Case
    {
        const char* what;
        int item, idA, idB, chanceA, chanceB;
        std::initializer_list<int> traits;
        // roll is compared with the two chances laid end to end: with 10 and 10, 0 to 9 gives kind
        // 5, 10 to 19 gives 6, and 20 a normal pick. Traits and class widen the bands; with 309,
        // 310 and class 42 together they end at 80. lureDraw is the choice between 5 and 6, or -1
        // for none.
        int memberClass, story, area, roll, lureDraw, tenth;
    };
    // With no float scripted every pick is an enemy (kind 0) and a fallback pick gives 0.
    const Case cases[] = {
        {"703 lures A", 703, 125, 26, 0, 0, {}, 3, 50, 3, 99, -1, 5},
        {"703 lures B", 703, 30, 25, 0, 0, {}, 3, 50, 3, 99, -1, 6},
        {"702 matches neither", 702, 30, 25, 0, 0, {}, 3, 50, 3, 99, -1, 0},
        {"701 picks 5 or 6", 701, 107, 25, 0, 0, {}, 3, 50, 3, 99, 6, 6},
        {"701 needs A", 701, 30, 7, 0, 0, {}, 3, 50, 3, 99, -1, 0},
        {"706 by its second pair", 706, 154, 25, 0, 0, {}, 3, 50, 3, 99, -1, 5},
        {"chance A", 0, 30, 31, 10, 10, {}, 3, 50, 3, 9, -1, 5},
        {"chance B from 10", 0, 30, 31, 10, 10, {}, 3, 50, 3, 10, -1, 6},
        {"chance B to 19", 0, 30, 31, 10, 10, {}, 3, 50, 3, 19, -1, 6},
        {"a normal pick from 20", 0, 30, 31, 10, 10, {}, 3, 50, 3, 20, -1, 0},
        {"trait 309", 0, 30, 31, 10, 10, {309}, 3, 50, 3, 29, -1, 5},
        {"trait 310", 0, 30, 31, 10, 10, {310}, 3, 50, 3, 39, -1, 6},
        {"class 42", 0, 30, 31, 10, 10, {}, 42, 50, 3, 39, -1, 6},
        {"both lures and class 42", 0, 30, 31, 10, 10, {309, 310}, 42, 50, 3, 79, -1, 6},
        {"past both lures and class 42", 0, 30, 31, 10, 10, {309, 310}, 42, 50, 3, 80, -1, 0},
        {"story step 99 in area 29", 703, 30, 25, 0, 0, {}, 3, 99, 29, 99, -1, 5},
        {"story step 99 elsewhere", 0, 30, 25, 0, 0, {}, 3, 99, 3, 99, -1, 0},
    };
    // The item cases have chances of 0, so a 5 or 6 there comes from the item. Story step 99 in
    // area 29 goes before the item: with ids 30 and 25, item 703 alone gives 6, but there the
    // result is 5.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        UseAreaRow(AreaRow(c.area, {10, 11, 12, 13, 14}, c.idA, c.idB, c.chanceA, c.chanceB));
        C()->areaId = c.area;
        C()->slotItemCode = c.item;
        C()->player = Player(c.traits, c.memberClass);
        Save()->storyStep = c.story;
        C()->ResetRewardWeights();
        // The order matters: the tenth position's roll is drawn first, then one enemy for each of
        // the first nine positions, and the choice between 5 and 6 last.
        if (c.lureDraw >= 0)
            Draw({c.roll, 0, 0, 0, 0, 0, 0, 0, 0, 0, c.lureDraw});
        else
            Draw({c.roll});
        Ref<IntList> kinds = zaltro::New<IntList>();
        C()->BuildPositionKinds(kinds);
        ASSERT_EQ(kinds->Count(), 10);
        EXPECT_EQ((*kinds)[9], c.tenth);
    }
}

TEST_F(RunPositions, EachKindSpawnsItsObject)
{
    struct Case
    {
        const char* what;
        int area, story;
        // At story step 9 these are ignored: ten times kind 4 still gives the fixed line-up.
        std::vector<int> kinds;
        // Integers used up while spawning, such as the row of a hazard (7 in the first case) or
        // the enemies that stand in for kind 10 in area 35 (2 and 3 give Enemy 12 and 13).
        std::initializer_list<int> draws;
        std::vector<std::string> names;
    };
    // Area rows: enemies 10 to 14, specials 25 and 26, point prefabs A 0 and B 1.
    const Case cases[] = {
        {"the tutorial line-up at step 9",
         3,
         9,
         {4, 4, 4, 4, 4, 4, 4, 4, 4, 4},
         {7},
         {"Enemy 10", "Point A 0", "Enemy 10", "Point B 1", "Enemy 10", "Hazard", "Enemy 10", "Point C 1", "Enemy 10",
          "Enemy 10"}},
        {"area 35 replaces the fixed enemies and ends with enemy A",
         35,
         50,
         {10, 10, 0, 1, 2, 3, 4, 0, 0, 11},
         {2, 3},
         {"Enemy 12", "Enemy 13", "Enemy 10", "Enemy 11", "Enemy 12", "Enemy 13", "Enemy 14", "Enemy 10", "Enemy 10",
          "Enemy 25"}},
        {"the fixed enemy by area and the specials",
         3,
         50,
         {10, 5, 6, 9, 9, 9, 9, 9, 9, 9},
         {},
         {"Enemy 1", "Enemy 25", "Enemy 26", "Point C 1", "Point C 1", "Point C 1", "Point C 1", "Point C 1",
          "Point C 1", "Point C 1"}},
        {"area 0 takes a fixed enemy as enemy 0", 0, 50, {10, 0, 0, 0, 0, 0, 0, 0, 0, 9}, {}, {"Enemy 10"}},
        // Past the guide (step 99) the first area's first foe, the guided
        // start's own, gives its places to the second; other areas keep theirs.
        {"area 0 past the guide meets its second enemy for its first",
         0,
         99,
         {10, 0, 1, 2, 0, 0, 0, 0, 0, 9},
         {},
         {"Enemy 11", "Enemy 11", "Enemy 11", "Enemy 12", "Enemy 11"}},
        {"area 3 past the guide keeps its first enemy",
         3,
         99,
         {0, 1, 0, 0, 0, 0, 0, 0, 0, 9},
         {},
         {"Enemy 10", "Enemy 11"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        C()->areaId = c.area;
        UseAreaRow(AreaRow(c.area, {10, 11, 12, 13, 14}, 25, 26, 0, 0));
        Save()->storyStep = c.story;
        C()->positionKinds = zaltro::New<IntList>();
        for (int k : c.kinds)
            C()->positionKinds->Add(k);
        Draw(c.draws);
        C()->SpawnPositionObjects();
        ASSERT_EQ(C()->positionObjects->Count(), 10);
        // A case may name fewer than ten objects; then only the leading positions are compared.
        for (size_t x = 0; x < c.names.size(); ++x)
        {
            SCOPED_TRACE(x);
            // rfind with position 0 matches only at the start, so this tests a prefix and ignores
            // whatever follows it in the object's name.
            EXPECT_EQ(Spawned(int(x)).rfind(c.names[x], 0), 0u) << Spawned(int(x));
            EXPECT_EQ((*C()->positionObjects)[int(x)]->get_transform()->get_parent(), lanes[0].stage->get_transform());
        }
    }
}

TEST_F(RunPositions, AHazardKnowsItsRowAndAFixedEnemyItsId)
{
    C()->areaId = 3; // fixed enemy 101 on prefab 1
    C()->positionKinds = zaltro::New<IntList>();
    for (int k : {11, 10, 0, 0, 0, 0, 0, 0, 0, 0})
        C()->positionKinds->Add(k);
    // The hazard's row is the one integer scripted; it must reach both the marker and the hazard's
    // own component.
    Draw({17});
    C()->SpawnPositionObjects();
    Ref<OrvexEngine::GameObject> hazard = (*C()->positionObjects)[0];
    EXPECT_EQ(hazard->GetComponent<PositionMarker>()->index, 17);
    EXPECT_EQ(hazard->GetComponent<HazardInfo>()->hazardId, 17);
    EXPECT_EQ((*C()->positionObjects)[1]->GetComponent<BattlerSprite>()->kindId, 101);
    // Enemies up to 100 keep their prefab's id.
    EXPECT_EQ((*C()->positionObjects)[2]->GetComponent<BattlerSprite>()->kindId, 10);
    // The object of position x stands at element x + 2 of the row.
    const float x0 = lanes[0].stage->get_transform()->get_position().x + C()->lineupOrigin.x;
    // Elements are 128 apart, so position 3 stands at element 5, 640 to the right of the line-up's
    // origin.
    EXPECT_FLOAT_EQ((*C()->positionObjects)[3]->get_transform()->get_position().x, x0 + 128.0f * 5);
}
} // namespace
