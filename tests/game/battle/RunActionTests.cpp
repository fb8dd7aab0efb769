// One battler's action (its statuses in order, the lane's consumables, the
// traits that change a normal attack), the duel's initiative, and landed
// physical strikes.

#include <gtest/gtest.h>

#include "core/objects/Transform.h"
#include "game/battle/view/BattleFigures.h"
#include "game/battle/view/BattlerSprite.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/SaveSlot.h"
#include "tests/support/game/BattleWorld.h"
#include "ui-library/text/UIText.h"

namespace
{
using battleworld::S;
using battleworld::U;
using IntList = BattleController::IntList;

class RunAction : public battleworld::BattleWorld
{
protected:
    void SetUp() override
    {
        BattleWorld::SetUp();
        Member(3, {100, 20, 20, 0, 20, 0});
        SetEquipment(3, 0, {130, 0, 0, 10, 10, 0, 0, 0});
        PlaceMember(0, 3, 7);
        StartRun(0);
        C()->StopAllCoroutines();
        C()->enemy = Enemy({});
    }
    Ref<BattleController> C() { return lanes[0].controller; }
    // Unit 120 as the factory fills it: 30 HP, attack 5 + 5, accuracy 10, defence 2 + 4.
    Ref<BattlerData> Enemy(std::initializer_list<int> traits)
    {
        Ref<BattlerData> e = zaltro::New<BattlerData>();
        e->displayName = S("E");
        e->id = 120;
        e->hp = 30;
        const int stats[6] = {30, 5, 10, 0, 4, 0};
        for (int k = 0; k < 6; ++k)
            (*e->stats)[k] = stats[k];
        e->mainAttackMin = e->mainAttackMax = 5;
        e->defenceMin = e->defenceMax = 2;
        e->traitIds = zaltro::New<IntList>();
        for (int t : traits)
            e->traitIds->Add(t);
        e->resistMin = zaltro::New<IntList>();
        e->resistMax = zaltro::New<IntList>();
        for (int k = 0; k < 6; ++k)
        {
            e->resistMin->Add(0);
            e->resistMax->Add(0);
        }
        return e;
    }
    std::vector<std::string> Play(const zaltro::Iterator& routine, double seconds)
    {
        std::vector<std::string> shown;
        updates.push_back(
            [&]
            {
                if (!Message(0).empty() && (shown.empty() || shown.back() != Message(0)))
                    shown.push_back(Message(0));
            });
        (*panel->messageLabels)[0]->SetText(S(""));
        C()->Run(routine);
        RunFor(seconds);
        updates.clear();
        return shown;
    }
    static std::vector<std::string> Head(std::vector<std::string> lines, size_t n)
    {
        if (lines.size() > n)
            lines.resize(n);
        return lines;
    }
};

TEST_F(RunAction, TheEnemysStatusesComeInOrder)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, int>> statuses;
        std::initializer_list<int> traits;
        int hp, maxHp;
        std::initializer_list<int> draws;
        std::vector<std::string> lines;
        int hpAfter;
        int action = -1;
        std::vector<std::pair<int, int>> after = {}; // status, turns
    };
    const Case cases[] = {
        // The countdown's last turn takes the remaining HP.
        {"the countdown ends", {{7, 1}}, {}, 30, 30, {}, {"T122L0E!", "ET83L030T84L0"}, 0},
        {"the countdown counts", {{7, 3}, {1, 2}}, {}, 30, 30, {}, {"ET123L02T124L0", "ET109L0"}, 30},
        // (int)(30 x 0.1 + 0.5) = 3, none at 1 HP (a zero hit on itself is one line).
        {"damage over time at 1 HP", {{0, 2}, {1, 2}}, {}, 1, 30, {}, {"ET108L0", "ET129L0", "ET109L0"}, 1},
        {"damage over time at 5 of 30", {{0, 2}, {1, 2}}, {}, 5, 30, {}, {"ET108L0", "ET83L03T84L0", "ET109L0"}, 2},
        // 10 of 100 would reach the last HP: 5 - 1 = 4.
        {"damage over time at 5 of 100", {{0, 2}, {1, 2}}, {}, 5, 100, {}, {"ET108L0", "ET83L04T84L0", "ET109L0"}, 1},
        {"trait 292 heals instead",
         {{0, 2}, {3, 2}},
         {292},
         10,
         30,
         {},
         {"ET108L0", "ET125L0", "ET127L03 T314L0", "ET111L0"},
         13},
        {"asleep before stunned", {{3, 2}, {1, 2}}, {}, 30, 30, {}, {"ET111L0"}, 30},
        // The first draw is the critical roll.
        {"confused and turned down", {{2, 2}}, {}, 30, 30, {0, 49}, {"ET110L0", "ET112L0"}, 30},
        {"status 6 only for skills", {{6, 2}, {1, 2}}, {}, 30, 30, {}, {"ET109L0"}, 30},
        // Status 23 turns skill 101 into a critical normal attack and is spent;
        // 29 is left to the strike, which doubles 5 + 5 and spends it: the
        // critical ignores the member's defence, 10 x 2 = 20 (text 85).
        {"23 with 29: a critical normal attack",
         {{23, 1}, {29, 2}},
         {},
         30,
         30,
         {},
         {"ET265L0", "<b>Member3</b>T83L020T85L0"},
         30,
         101,
         {{23, 0}, {29, 0}}},
        // Status 4 makes the strike miss (the taunt, text 134): 29 is still there.
        {"23 with 29 and a missed strike",
         {{23, 1}, {29, 2}, {4, 2}},
         {},
         30,
         30,
         {},
         {"ET265L0", "ET134L0"},
         30,
         101,
         {{23, 0}, {29, 2}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ref<BattlerData> e = Enemy(c.traits);
        e->hp = c.hp;
        (*e->stats)[0] = c.maxHp;
        for (auto [s, turns] : c.statuses)
            (*e->statusCounters)[s] = turns;
        C()->enemy = e;
        Draw(c.draws);
        C()->player->hp = 100;
        EXPECT_EQ(Play(C()->ActionRoutine(false, c.action, false), 6.0), c.lines);
        EXPECT_EQ(e->hp, c.hpAfter);
        for (auto [s, turns] : c.after)
            EXPECT_EQ((*e->statusCounters)[s], turns) << s;
    }
}

TEST_F(RunAction, ACounterActionSkipsTheCountdown)
{
    Ref<BattlerData> e = Enemy({});
    (*e->statusCounters)[7] = 1;
    (*e->statusCounters)[1] = 1;
    C()->enemy = e;
    EXPECT_EQ(Play(C()->ActionRoutine(false, -1, true), 3.0), std::vector<std::string>{"ET109L0"});
    EXPECT_EQ(e->hp, 30);
}

TEST_F(RunAction, TraitsTurnANormalAttackIntoAKindStrike)
{
    Ref<BattlerData> e = Enemy({243, 244, 245});
    (*e->statusCounters)[29] = 2;
    C()->enemy = e;
    const auto lines = Play(C()->ActionRoutine(false, 12, false), 5.0);
    // Status 29 forces the normal attack; the three traits then make it 106.
    EXPECT_EQ(Head(lines, 4), (std::vector<std::string>{"ET126L0\"N243L0\"", "ET126L0\"N244L0\"", "ET126L0\"N245L0\"",
                                                        "ET126L0\"N106L0\""}));
}

TEST_F(RunAction, StatusTwoRollsUnless405AndSkipsTheStatusSixCheck)
{
    struct Case
    {
        int action;
        std::vector<int> statuses;
        int draw;
        std::vector<std::string> head;
    };
    const Case cases[] = {
        {405, {2}, 0, {"ET126L0\"N405L0\""}},
        {150, {2, 6}, 50, {"ET110L0", "ET126L0\"N150L0\""}}, // passed: status 6 is not looked at
        {150, {6}, 0, {"ET114L0"}},
        {-1, {5}, 41, {"ET113L0", "ET265L0"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.action);
        Ref<BattlerData> e = Enemy({});
        for (int s : c.statuses)
            (*e->statusCounters)[s] = 2;
        C()->enemy = e;
        Draw({0, c.draw}); // the critical roll, then the status's
        EXPECT_EQ(Head(Play(C()->ActionRoutine(false, c.action, false), 4.0), c.head.size()), c.head);
    }
}

TEST_F(RunAction, ConsumablesFireAtTheirThresholds)
{
    struct Case
    {
        int item, hp;
        bool fires;
        int hpAfter;
        int status12;
    };
    // (int)(100 x 0.5) = 50, (int)(100 x 0.3) = 30.
    const Case cases[] = {{726, 50, true, 80, 0},  {726, 51, false, 51, 0}, {727, 50, true, 100, 0},
                          {728, 30, true, 100, 0}, {728, 31, false, 31, 0}, {736, 40, true, 70, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.item) + " at " + std::to_string(c.hp));
        C()->player->hp = c.hp;
        (*C()->player->statusCounters)[12] = 0;
        C()->slotItemCode = c.item;
        Play(C()->ActionRoutine(true, -1, false), 8.0);
        EXPECT_EQ(C()->player->hp, c.hpAfter);
        EXPECT_EQ(C()->slotItemCode, c.fires ? -1 : c.item);
        EXPECT_EQ((*C()->player->statusCounters)[12], c.status12);
    }
}

TEST_F(RunAction, Initiative)
{
    struct Case
    {
        int memberAction, enemyAction;
        std::initializer_list<int> memberTraits;
        std::initializer_list<int> draws;
        bool memberFirst;
    };
    // Accuracy 20 against 10, no luck: the member wins the plain contest.
    const Case cases[] = {
        {-1, 415, {}, {}, false}, {419, 415, {}, {}, true},   {-1, -1, {}, {}, true},   {17, -1, {}, {}, false},
        {16, -1, {}, {}, true},   {-1, 415, {206}, {}, true}, {415, 419, {}, {}, true}, {-1, 419, {}, {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.memberAction) + " against " + std::to_string(c.enemyAction));
        C()->player->traitIds = zaltro::New<IntList>();
        for (int t : c.memberTraits)
            C()->player->traitIds->Add(t);
        Draw(c.draws);
        EXPECT_EQ(C()->MemberActsFirst(c.memberAction, c.enemyAction), c.memberFirst);
        EXPECT_EQ((*C()->player->stats)[2], 20); // the contest ran on copies
    }
}

TEST_F(RunAction, LandedStrikes)
{
    struct Case
    {
        const char* what;
        std::initializer_list<int> memberTraits;
        int memberHp;
        std::vector<int> enemyStatuses;
        int damage;
        int enemyHpAfter;
        int memberHpAfter;
    };
    const Case cases[] = {
        {"224 with two statuses doubles", {224}, 100, {0, 5}, 10, 10, 100},
        {"235 at full HP", {235}, 100, {}, 10, 15, 100},
        {"235 below full HP", {235}, 60, {}, 10, 20, 60},
        {"status 32 stops everything", {217}, 60, {32}, 10, 30, 60},
        {"drain 1500 without 205 heals 100", {217}, 50, {}, 1500, 0, 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        C()->player->traitIds = zaltro::New<IntList>();
        for (int t : c.memberTraits)
            C()->player->traitIds->Add(t);
        C()->player->hp = c.memberHp;
        Ref<BattlerData> e = Enemy({});
        e->hp = 30;
        for (int s : c.enemyStatuses)
            (*e->statusCounters)[s] = 2;
        C()->enemy = e;
        Play(C()->PhysicalHitRoutine(true, false, c.damage, false, false), 8.0);
        EXPECT_EQ(e->hp, c.enemyHpAfter);
        EXPECT_EQ(C()->player->hp, c.memberHpAfter);
    }
}

TEST_F(RunAction, BlocksBelongToMembersAndSleepEndsEvasion)
{
    // Both hands always block (chance 120): (int)((int)(20 x 0.5 + 0.5) x 0.5 + 0.5) = 5.
    C()->player->traitIds = zaltro::New<IntList>();
    for (int t : {249, 250, 251})
        C()->player->traitIds->Add(t);
    C()->player->mainHandShield = C()->player->offHandShield = true;
    C()->player->hp = 100;
    Draw({99, 99});
    Play(C()->PhysicalHitRoutine(false, false, 20, false, false), 12.0);
    EXPECT_EQ(C()->player->hp, 95);
    // An enemy with the same traits never blocks.
    Ref<BattlerData> e = Enemy({249, 250, 251});
    e->mainHandShield = e->offHandShield = true;
    C()->enemy = e;
    Play(C()->PhysicalHitRoutine(true, false, 20, false, false), 4.0);
    EXPECT_EQ(e->hp, 10);
    // Asleep with trait 248: no evasion; the hit wakes it with text 143.
    Ref<BattlerData> sleeper = Enemy({248});
    (*sleeper->statusCounters)[3] = 2;
    C()->enemy = sleeper;
    Draw({0});
    const auto lines = Play(C()->PhysicalHitRoutine(true, false, 10, false, false), 4.0);
    EXPECT_EQ(sleeper->hp, 20);
    EXPECT_EQ((*sleeper->statusCounters)[3], 0);
    EXPECT_EQ(lines.back(), "ET143L0");
}
} // namespace

namespace
{
class RunSkill : public RunAction
{
protected:
    void SetUp() override
    {
        RunAction::SetUp();
        foe = Enemy({});
        foe->hp = (*foe->stats)[0] = 500;
        C()->enemy = foe;
        C()->attackerIsPlayer = true;
    }
    Ref<BattlerData> foe;
};

TEST_F(RunSkill, SacrificeTraitsPayInHpAndRaiseTheAmount)
{
    C()->player->traitIds = zaltro::New<IntList>();
    for (int t : {247, 347})
        C()->player->traitIds->Add(t);
    // 100 HP pays 25, then (int)(75 x 0.5) = 37; 100 x 1.5 x 2 = 300.
    Play(C()->SkillHitRoutine(C()->CurrentPositionObject(), C()->playerObject, C()->player, foe, 100, 101, 2), 8.0);
    EXPECT_EQ(C()->player->hp, 38);
    EXPECT_EQ(foe->hp, 200);
}

TEST_F(RunSkill, AbsorptionOnlyForKindSkills)
{
    // The member absorbs the enemy's kind-2 skill with its kind-2 hand B.
    C()->player->traitIds = zaltro::New<IntList>();
    C()->player->traitIds->Add(346);
    C()->player->offHandShield = true;
    C()->player->offElement = 2;
    C()->player->hp = 50;
    foe->mainElement = 2;
    struct Case
    {
        int skill, hpAfter;
    };
    for (const Case& c : {Case{105, 80}, Case{101, 20}})
    {
        SCOPED_TRACE(c.skill);
        C()->player->hp = 50;
        Play(C()->SkillHitRoutine(C()->playerObject, C()->CurrentPositionObject(), foe, C()->player, 30, c.skill, 2),
             4.0);
        EXPECT_EQ(C()->player->hp, c.hpAfter);
    }
}

TEST_F(RunSkill, ReflectionBouncesAtMostTwiceAndTrait349GoesThrough)
{
    struct Case
    {
        const char* what;
        bool memberReflects;
        std::initializer_list<int> traits;
        int memberHp, enemyHp;
    };
    // Skill 101 hits 20.
    const Case cases[] = {
        {"no reflection", false, {}, 100, 480},
        {"back at the member", false, {}, 80, 500},
        {"back and forth, then through at depth 0", true, {}, 100, 480},
        {"trait 349 doubles it", false, {349}, 100, 460},
    };
    int i = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        C()->player->hp = 100;
        C()->player->traitIds = zaltro::New<IntList>();
        for (int t : c.traits)
            C()->player->traitIds->Add(t);
        (*C()->player->statusCounters)[22] = c.memberReflects ? 3 : 0;
        foe->hp = 500;
        (*foe->statusCounters)[22] = i++ == 0 ? 0 : 3;
        Play(C()->SkillRoutine(true, false, 2, 101, false), 10.0);
        EXPECT_EQ(C()->player->hp, c.memberHp);
        EXPECT_EQ(foe->hp, c.enemyHp);
    }
}

TEST_F(RunSkill, TheStatusShowerAndTheKindChanges)
{
    // Fourteen chances of 15 %: entries 0 (2 to 3 turns), 7 (10 turns) and 13 (status 17) land.
    Draw({14, 3, 15, 15, 15, 15, 15, 15, 0, 15, 15, 15, 15, 15, 0, 2});
    Play(C()->SkillRoutine(true, false, 2, 120, false), 6.0);
    EXPECT_EQ((*foe->statusCounters)[0], 3);
    EXPECT_EQ((*foe->statusCounters)[7], 10);
    EXPECT_EQ((*foe->statusCounters)[17], 2);
    EXPECT_EQ((*foe->statusCounters)[1], 0);
    // 121 against a target without a kind.
    EXPECT_EQ(Play(C()->SkillRoutine(true, false, 2, 121, false), 2.0), std::vector<std::string>{"T146L0"});
    // 121 against kind 3: the member's kind becomes the opposite, 4 (text 8).
    foe->mainElement = 3;
    C()->player->mainElement = 1;
    EXPECT_EQ(Play(C()->SkillRoutine(true, false, 2, 121, false), 2.0),
              std::vector<std::string>{"<b>Member3</b>T145L0T8L0"});
    EXPECT_EQ(C()->player->mainElement, 4);
    // 122 against kind 3: entries 0, 1, 3, 4, 5 of the lower bounds join entry 2 of both lists.
    for (int k = 0; k < 6; ++k)
    {
        (*C()->player->resistMin)[k] = k + 1;
        (*C()->player->resistMax)[k] = 0;
    }
    Play(C()->SkillRoutine(true, false, 2, 122, false), 2.0);
    EXPECT_EQ((*C()->player->resistMin)[2], 3 + 1 + 2 + 4 + 5 + 6);
    EXPECT_EQ((*C()->player->resistMax)[2], 1 + 2 + 4 + 5 + 6);
}

TEST_F(RunSkill, ARandomSkillNeedsAnotherSkill)
{
    Ref<BattlerData> e = Enemy({123});
    C()->enemy = e;
    const auto lines = Play(C()->ActionRoutine(false, 123, false), 4.0);
    EXPECT_EQ(lines, (std::vector<std::string>{"ET126L0\"N123L0\"", "T154L0"}));
}
} // namespace

namespace
{
class RunAbility : public RunSkill
{
};

TEST_F(RunAbility, HealsCuresAndStatuses)
{
    struct Case
    {
        int ability, maxHp;
        std::vector<int> statuses;
        std::initializer_list<int> traits;
        int hpAfter;
        std::vector<std::pair<int, int>> after; // status, turns
    };
    const Case cases[] = {
        {402, 55, {}, {}, 11, {}},          // (int)(55 x 0.2 + 0.5)
        {415, 57, {}, {}, 11, {{24, 1}}},   // status 24 first, then (int)(57 x 0.2)
        {404, 50, {}, {}, 0, {}},           // nothing to cure: nothing shown
        {404, 50, {0}, {}, 0, {{0, 0}}},    //
        {404, 50, {0}, {293}, 0, {{0, 3}}}, // trait 293 keeps it (text 157)
        {405, 50, {2}, {}, 0, {{2, 0}}},    //
        {422, 50, {}, {}, 0, {{29, 2}}},    // 422 to 424 give 29 to 31
        {427, 50, {}, {}, 0, {{32, 1}}},    //
        {407, 50, {}, {}, 0, {{13, 4}}},    //
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ability);
        Ref<BattlerData> b = Enemy(c.traits);
        b->hp = 0;
        (*b->stats)[0] = c.maxHp;
        for (int s : c.statuses)
            (*b->statusCounters)[s] = 3;
        C()->enemy = b;
        Play(C()->AbilityRoutine(false, false, c.ability), 4.0);
        EXPECT_EQ(b->hp, c.hpAfter);
        for (auto [s, turns] : c.after)
            EXPECT_EQ((*b->statusCounters)[s], turns) << s;
    }
}

TEST_F(RunAbility, ProportionalDamageAndItsFailures)
{
    struct Case
    {
        int ability, targetHp, draw, position, area;
        int hpAfter;
    };
    const Case cases[] = {
        {433, 3, 59, 0, 3, 2},     // (int)(3 x 0.25 + 0.5) = 1
        {433, 3, 60, 0, 3, 3},     // text 157
        {434, 100, 39, 0, 3, 50},  //
        {435, 100, 19, 0, 3, 0},   //
        {435, 100, 0, 9, 32, 100}, // the tenth position of area 32 never falls
        {435, 100, 0, 9, 3, 0},    // elsewhere it may
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.ability) + " " + std::to_string(c.draw));
        foe->hp = c.targetHp;
        (*foe->stats)[0] = 500;
        C()->position = c.position;
        C()->areaId = c.area;
        Draw({c.draw});
        const auto lines = Play(C()->AbilityRoutine(true, false, c.ability), 4.0);
        EXPECT_EQ(foe->hp, c.hpAfter);
        if (c.hpAfter == c.targetHp)
        {
            EXPECT_EQ(lines.back(), "T157L0");
        }
    }
}

TEST_F(RunAbility, TheStealOnceAndOnlyByTheMember)
{
    // Unit 120 drops 420, 520, 620; drop chances 6 and 9 (tripleA).
    Draw({5, 9});
    Play(C()->AbilityRoutine(true, false, 410), 4.0);
    ASSERT_EQ(C()->loot->Count(), 2);
    EXPECT_EQ((*C()->loot)[0], 420);
    EXPECT_EQ((*C()->loot)[1], 520); // 5 < 6; 9 is not below 9
    EXPECT_TRUE(foe->flagC);
    EXPECT_EQ(U((*(*Save()->state300a)[120])[2]), "1");
    EXPECT_EQ(U((*(*Save()->state300a)[120])[3]), "0");
    EXPECT_EQ(Play(C()->AbilityRoutine(true, false, 410), 3.0).back(), "T159L0");
    EXPECT_EQ(C()->loot->Count(), 2);
    // By an enemy, or by the member against itself: nothing.
    Play(C()->AbilityRoutine(false, false, 410), 3.0);
    Play(C()->AbilityRoutine(true, true, 410), 3.0);
    EXPECT_EQ(C()->loot->Count(), 2);
}

TEST_F(RunAbility, FixedDamageAndTheEnemysTurnedEffect)
{
    GameState::battleMode = true;
    foe->hp = 500;
    Play(C()->AbilityRoutine(true, false, 430), 3.0);
    EXPECT_EQ(foe->hp, 401);
    C()->player->hp = 100;
    (*C()->player->stats)[0] = 2000;
    Play(C()->AbilityRoutine(false, false, 430), 3.0);
    EXPECT_EQ(C()->player->hp, 1);
    int found = 0;
    for (int i = 0; i < C()->spawnedObjects->Count(); ++i)
    {
        Ref<OrvexEngine::GameObject> o = (*C()->spawnedObjects)[i];
        if (OrvexEngine::Object::IsAlive(o) && U(o->get_name()).rfind("Effect 64", 0) == 0)
            found += o->get_transform()->get_localScale().z == -1.0f ? 10 : 1;
    }
    EXPECT_EQ(found, 11); // the member's upright, the enemy's turned
}
} // namespace

namespace
{
class RunTechnique : public RunSkill
{
};

TEST_F(RunTechnique, MultiStrikesByHandAndHalfChance)
{
    // Technique 2 with two weapons: four strikes a hand at half chance. The
    // member's accuracy 20 against 10 scales the chance by 4: 50 x 4 / 100 = 2,
    // so every strike lands; 10 + 20 - 2 - 4 = 24 each.
    C()->player->offAttackMin = C()->player->offAttackMax = 10;
    Play(C()->TechniqueRoutine(true, false, false, 2, false), 40.0);
    EXPECT_EQ(foe->hp, 500 - 8 * 24);
    // A member with no weapon: the two messages and nothing else.
    C()->player->mainAttackMin = C()->player->offAttackMin = 0;
    foe->hp = 500;
    EXPECT_EQ(Play(C()->TechniqueRoutine(true, false, false, 2, false), 3.0),
              (std::vector<std::string>{"<b>Member3</b>T68L0", "<b>Member3</b>T69L0E"}));
    EXPECT_EQ(foe->hp, 500);
    // An enemy with no weapon strikes nothing and says nothing.
    foe->mainAttackMin = 0;
    EXPECT_TRUE(Play(C()->TechniqueRoutine(false, false, false, 2, false), 3.0).empty());
}

TEST_F(RunTechnique, AFlurryThatMissesEveryBlowAndOneThatEndsTheEnemy)
{
    // Every hit roll above the chance: no damage, rising markers, no taunt.
    Draw({}, {1.0f, 1.0f, 1.0f, 1.0f});
    C()->player->traitIds = zaltro::New<IntList>();
    (*C()->player->stats)[2] = 1; // chance 50 x (1 / 5) / 100 = 0.1
    EXPECT_TRUE(Play(C()->TechniqueRoutine(true, false, false, 2, false), 4.0).empty());
    EXPECT_EQ(foe->hp, 500);
    // Knocked out by the second of three strikes: the third never comes.
    (*C()->player->stats)[2] = 20;
    foe->hp = 30;
    const int before = C()->spawnedObjects->Count();
    Play(C()->TechniqueRoutine(true, false, false, 1, false), 10.0);
    EXPECT_EQ(foe->hp, 0);
    int sparks = 0;
    for (int i = before; i < C()->spawnedObjects->Count(); ++i)
        sparks += U((*C()->spawnedObjects)[i]->get_name()).rfind("Spark", 0) == 0;
    EXPECT_EQ(sparks, 2 * 2); // two sparks for each of the two strikes
    EXPECT_EQ(C()->player->hp, 100);
}

TEST_F(RunTechnique, DrainStrikes)
{
    struct Case
    {
        int technique, dealt, healed;
    };
    // A weapon of 1: damage = stat 1 + 1 - 2 - 4; technique 3 heals half rounded up.
    const Case cases[] = {{3, 7, 4}, {3, 1, 1}, {4, 7, 7}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.technique) + " " + std::to_string(c.dealt));
        C()->player->mainAttackMin = C()->player->mainAttackMax = 1;
        (*C()->player->stats)[1] = c.dealt + 5;
        C()->player->hp = 50;
        foe->hp = 500;
        Play(C()->TechniqueRoutine(true, false, false, c.technique, false), 8.0);
        EXPECT_EQ(500 - foe->hp, c.dealt);
        EXPECT_EQ(C()->player->hp, 50 + c.healed);
    }
}
} // namespace

namespace
{
TEST_F(RunTechnique, SpecialTechniques)
{
    struct Case
    {
        const char* what;
        int technique, accuracy, memberHp, foeHp;
        std::initializer_list<int> draws;
        int foeAfter, memberAfter;
        int handB = 0;          // a weapon of this much in hand B
        int criticalDraws = -1; // the 0 to 99 draws the routine makes (-1: not counted)
    };
    // The member: stat 1 = 20, a weapon of 10 in hand A; the foe: defence 2 + 4.
    const Case cases[] = {
        {"15 on a hand of element 0 changes nothing", 15, 20, 100, 500, {}, 476, 100},
        {"16 with accuracy 7: bounds + 4", 16, 7, 100, 500, {}, 472, 100},    // 20 + 14 - 6
        {"17 with accuracy 12: bounds + 12", 17, 12, 100, 500, {}, 464, 100}, // 20 + 22 - 6
        {"29 at full HP: x 0.1", 29, 20, 100, 500, {}, 498, 100},             // (int)(24 x 0.1 + 0.5)
        {"29 one below: x 2.1", 29, 20, 100, 499, {}, 449, 100},              // (int)(24 x 2.1 + 0.5)
        {"23 at 1 HP pays and deals 0", 23, 20, 1, 500, {}, 500, 1},          //
        {"21 pays a quarter and deals it", 21, 20, 100, 500, {}, 475, 75},    //
        {"35 always critical: no defence", 35, 20, 100, 500, {}, 470, 100},   // 30 + 20 - 20 (floor 6)
        {"34 without the critical draw", 34, 20, 100, 500, {60}, 476, 100},   //
        // Hand A's draw (0) makes it critical, 20 + 10 with no defence; hand B
        // is critical without a draw of its own: 20 + 1 = 21.
        {"34: the second hand critical without a draw", 34, 20, 100, 500, {}, 500 - 30 - 21, 100, 1, 1},
        {"18 always gives status 8", 18, 20, 100, 500, {}, 476, 100}, //
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        (*C()->player->stats)[2] = c.accuracy;
        C()->player->hp = c.memberHp;
        foe->hp = c.foeHp;
        for (int& s : *foe->statusCounters)
            s = 0;
        C()->player->offAttackMin = C()->player->offAttackMax = c.handB;
        Draw(c.draws);
        gametest::FakeEngine::intRanges.clear();
        Play(C()->TechniqueRoutine(true, false, false, c.technique, false), 8.0);
        if (c.criticalDraws >= 0)
        {
            int draws = 0;
            for (auto range : gametest::FakeEngine::intRanges)
                draws += range == std::pair<int, int>{0, 100};
            EXPECT_EQ(draws, c.criticalDraws);
        }
        EXPECT_EQ(foe->hp, c.foeAfter);
        EXPECT_EQ(C()->player->hp, c.memberAfter);
        EXPECT_EQ((*C()->player->stats)[2], c.accuracy); // the copy's changes never reach the member
    }
    EXPECT_EQ((*foe->statusCounters)[8], 3);
}

TEST_F(RunTechnique, AFlurryThatMissesEveryBlow)
{
    (*C()->player->stats)[2] = 1; // chance 100 x (1 / 5) / 100 = 0.2
    Draw({}, {1.0f, 1.0f});       // two blows (the count's lowest), both above 0.2
    const auto lines = Play(C()->TechniqueRoutine(true, false, false, 31, false), 5.0);
    ASSERT_GE(lines.size(), 1u);
    EXPECT_EQ(lines[0], "ET138L00T139L0");
    EXPECT_EQ(foe->hp, 500);
}
} // namespace

namespace
{
TEST_F(RunSkill, CountersNeverChain)
{
    // The enemy strikes the member for 10; the member's trait 240 answers
    // with a normal attack (24), which the enemy's own 240 does not answer.
    C()->player->traitIds = zaltro::New<IntList>();
    C()->player->traitIds->Add(240);
    foe->traitIds->Add(240);
    C()->attackerIsPlayer = false;
    Play(C()->PhysicalHitRoutine(false, false, 10, false, false), 12.0);
    EXPECT_EQ(C()->player->hp, 90);
    EXPECT_EQ(foe->hp, 476);
}

TEST_F(RunSkill, WhichHandsStrike)
{
    struct Case
    {
        const char* what;
        bool counterAttack;
        int itemA, itemB; // the hands' save rows (0: no row); ids from 660 on are kind items
        bool kindA, kindB;
        std::initializer_list<int> traits;
        int dealt;
        std::vector<std::string> lines;
    };
    // Hand A strikes with 20 + 10 - 2 - 4 = 24, hand B with 20 + 1 - 2 - 4 = 15.
    const Case cases[] = {
        {"two weapons: A, then B", false, 130, 131, false, false, {}, 24 + 15, {}},
        {"a weapon in B only: B's range", false, 800, 131, true, false, {}, 15, {}},
        {"a weapon in A only", false, 130, 0, false, false, {}, 24, {}},
        {"no weapon: the two messages",
         false,
         800,
         0,
         true,
         false,
         {},
         0,
         {"<b>Member3</b>T68L0", "<b>Member3</b>T69L0E"}},
        {"a kind item in B without 255", false, 130, 800, false, true, {}, 24, {}},
        {"255 strikes with the kind item in B", false, 130, 800, false, true, {255}, 24 + 15, {}},
        {"255 with kind items in both", false, 800, 800, true, true, {255}, 24 + 15, {}},
        // The counter-attack goes by the kind flags alone.
        {"counter with a kind item in A", true, 130, 131, true, false, {}, 24, {}},
        {"counter with kind items in both", true, 0, 0, true, true, {}, 24 + 15, {}},
        {"counter with a kind item in B only: no strike", true, 130, 131, false, true, {}, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto row = [this](int place, int item)
        {
            if (item)
                SetEquipment(3, place, {item, 0, 0, 0, 0, 0, 0, 0});
            else
                (*Save()->state290)[3 * 5 + place] = nullptr;
        };
        row(0, c.itemA);
        row(1, c.itemB);
        C()->player->mainAttackMin = C()->player->mainAttackMax = 10;
        C()->player->offAttackMin = C()->player->offAttackMax = 1;
        C()->player->mainHandShield = c.kindA;
        C()->player->offHandShield = c.kindB;
        C()->player->traitIds = zaltro::New<IntList>();
        for (int t : c.traits)
            C()->player->traitIds->Add(t);
        foe->hp = 500;
        const auto lines = Play(c.counterAttack ? C()->CounterAttackRoutine(true)
                                                : C()->PhysicalAttackRoutine(true, false, false, false),
                                12.0);
        EXPECT_EQ(500 - foe->hp, c.dealt);
        if (!c.lines.empty())
        {
            EXPECT_EQ(lines, c.lines);
        }
    }
    // The enemy strikes once, with hand A, whatever it holds in B: 5 + 5 against
    // the member's defence and stat 4 falls to its floor (int)(10 x 0.2) = 2.
    foe->offAttackMin = foe->offAttackMax = 200;
    C()->player->hp = 100;
    const int before = C()->spawnedObjects->Count();
    Play(C()->PhysicalAttackRoutine(false, false, false, false), 6.0);
    EXPECT_EQ(C()->player->hp, 98);
    int sparks = 0;
    for (int i = before; i < C()->spawnedObjects->Count(); ++i)
        sparks += U((*C()->spawnedObjects)[i]->get_name()).rfind("Spark", 0) == 0;
    EXPECT_EQ(sparks, 2); // one strike's two sparks
}

TEST_F(RunSkill, ARandomSkillCastsAnotherSkillTwice)
{
    // Weights 5 and 1 over the candidates 123 and 101: a roll of 6.5 picks 101,
    // cast twice at the member for 20 each.
    Ref<BattlerData> e = Enemy({123, 101});
    e->hp = (*e->stats)[0] = 500;
    C()->enemy = e;
    C()->attackerIsPlayer = false;
    Draw({}, {6.5f});
    Play(C()->ActionRoutine(false, 123, false), 8.0);
    EXPECT_EQ(C()->player->hp, 60);
}
} // namespace

TEST_F(RunAction, AnEnemysStrikeAndCastTintItsFigureAndTheClosingPoseClearsIt)
{
    // The current position: a still enemy figure with its frames and its overlay.
    Ref<OrvexEngine::GameObject> enemy = Make("Enemy Figure");
    Ref<BattlerSprite> figure = enemy->AddComponent<BattlerSprite>();
    figure->kindId = 7;
    figure->staticPose = true;
    figure->spriteRenderer = enemy->AddComponent<OrvexEngine::SpriteRenderer>();
    for (Ref<BattlerSprite::Sprites>* frames : {&figure->framesA, &figure->framesB})
    {
        *frames = zaltro::New<BattlerSprite::Sprites>();
        for (int k = 0; k < 3; ++k)
            (*frames)->Add(nullptr);
    }
    Ref<FigureTint> overlay = enemy->AddComponent<FigureTint>();
    overlay->set_enabled(false);
    figure->tintOverlay = overlay;
    C()->positionObjects = zaltro::New<BattleController::Objects>();
    C()->positionObjects->Add(enemy);
    C()->position = 0;
    Frames(2); // the figure's own start (its still idle) is behind it

    // The strike is the attack: the ready frame for the given time, then the strike with the overlay on.
    C()->PlayStrikeMotion(false, 0, 0.5f);
    RunFor(0.25);
    EXPECT_FALSE(overlay->get_enabled());
    RunFor(0.5);
    EXPECT_TRUE(overlay->get_enabled());
    // The closing motion is the pose, which clears the overlay at once.
    C()->PlaySkillEndMotion(false, 0.5f);
    Frames(1);
    EXPECT_FALSE(overlay->get_enabled());
    // The cast is the attack too.
    C()->PlaySkillMotion(false, 101, 0.5f);
    RunFor(0.75);
    EXPECT_TRUE(overlay->get_enabled());
    C()->PlayAbilityEndMotion(false, 0.5f);
    Frames(1);
    EXPECT_FALSE(overlay->get_enabled());
}
