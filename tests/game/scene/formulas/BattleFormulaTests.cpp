// Battle formulas: weapon and elemental damage and the three rolls, with the
// generator's draws scripted and every expected value worked out by hand.

#include <gtest/gtest.h>

#include <functional>

#include "game/scene/formulas/GameFormula.h"
#include "tests/support/game/FakeEngine.h"
#include "zaltro/gc.h"

using gametest::FakeEngine;

namespace
{
// Builds a battler without traits or affinities. Tests write to the affinity lists by index, so
// all six entries must exist first; a pair left at 0 and 0 counts as no affinity.
Ref<BattlerData> Battler()
{
    auto b = zaltro::New<BattlerData>();
    b->traitIds = zaltro::New<BattlerData::IntList>();
    b->resistMin = zaltro::New<BattlerData::IntList>();
    b->resistMax = zaltro::New<BattlerData::IntList>();
    for (int j = 0; j < 6; ++j)
    {
        b->resistMin->Add(0);
        b->resistMax->Add(0);
    }
    return b;
}
// Replaces the whole script instead of adding to it, so draws left from an earlier call cannot
// leak into the next. Leaving out the floats empties that queue too.
void Draw(std::initializer_list<int> ints, std::initializer_list<float> floats = {})
{
    FakeEngine::ints.assign(ints.begin(), ints.end());
    FakeEngine::floats.assign(floats.begin(), floats.end());
}

// Gives each test an attacker and a defender with known values. Tests also call SetUp themselves
// to begin again with new battlers in the middle of a test.
class BattleFormulas : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FakeEngine::Reset();
        // The fixture lives in memory the collector does not scan: both
        // battlers stay on the stack until they are rooted, so making the
        // second cannot collect the first.
        Ref<BattlerData> a = Battler();
        Ref<BattlerData> d = Battler();
        // Assigning swaps the roots in one step; after a repeated SetUp the earlier pair is no
        // longer held here.
        roots_ = {a, d};
        a_ = a;
        d_ = d;
        (*a_->stats)[1] = 20;
        // The ranges surround the scripted rolls: weapon 7 lies in 5 to 9 and defence 5 in 4 to 6.
        a_->mainAttackMin = 5;
        a_->mainAttackMax = 9;
        d_->defenceMin = 4;
        d_->defenceMax = 6;
        (*d_->stats)[4] = 3;
    }
    Ref<BattlerData> a_, d_;
    // This is what keeps the battlers alive. a_ and d_ are handles inside the fixture, which the
    // collector does not look through.
    zaltro::RootVector<Ref<BattlerData>> roots_;
};

// Draws: weapon 7, defence 5, floor factor 0.3, elemental power 0 unless said.
// Base: g = 20 + 7 = 27, floor = cut(27 x 0.3) = 8, g = 27 - 5 - 3 = 19.
TEST_F(BattleFormulas, WeaponDamage)
{
    struct Case
    {
        const char* what;
        std::function<void(BattlerData*, BattlerData*)> setup;
        // The list only points at its numbers. They live as long as the table because it is
        // brace-initialised in place; a Case copied out of it must not outlive it.
        std::initializer_list<int> ints;
        bool ignoreDefence, main;
        int damage;
    };
    // Floor wins: 27 - 5 - 30 = -8, so the floor of 8 stands. At least 1: the attack and the floor
    // are both 0. Guard x2 and the doubled roll double the defence roll alone: 27 - 10 - 3 = 14.
    // Guard x1.5 cuts 7.5 to 7: 27 - 7 - 3 = 17.
    const Case cases[] = {
        {"plain", [](BattlerData*, BattlerData*) {}, {7, 5, 0}, false, true, 19},
        {"floor wins", [](BattlerData*, BattlerData* d) { (*d->stats)[4] = 30; }, {7, 5, 0}, false, true, 8},
        {"at least 1", [](BattlerData* a, BattlerData*) { (*a->stats)[1] = 0; }, {0, 5, 0}, false, true, 1},
        // A party defender's roll halves, rounded: 2.5 -> 3.
        {"party defender", [](BattlerData*, BattlerData* d) { d->isPartyMember = true; }, {7, 5, 0}, false, true, 21},
        {"guard x2", [](BattlerData*, BattlerData* d) { (*d->statusCounters)[20] = 1; }, {7, 5, 0}, false, true, 14},
        {"guard x1.5", [](BattlerData*, BattlerData* d) { (*d->statusCounters)[18] = 2; }, {7, 5, 0}, false, true, 17},
        {"doubled roll",
         [](BattlerData*, BattlerData* d) { (*d->statusCounters)[33] = 1; },
         {7, 5, 0},
         false,
         true,
         14},
        // Charged: 27 x 2 = 54 - 8 = 46; cut(27 x 2.5) = 67 - 8 = 59; 81 - 8 = 73.
        {"charge x2", [](BattlerData* a, BattlerData*) { (*a->statusCounters)[29] = 1; }, {7, 5, 0}, false, true, 46},
        {"charge x2.5", [](BattlerData* a, BattlerData*) { (*a->statusCounters)[30] = 1; }, {7, 5, 0}, false, true, 59},
        {"charge x3", [](BattlerData* a, BattlerData*) { (*a->statusCounters)[31] = 4; }, {7, 5, 0}, false, true, 73},
        // A critical keeps g whole; the defence roll is drawn all the same.
        {"critical", [](BattlerData*, BattlerData* d) { (*d->stats)[4] = 100; }, {7, 5, 0}, true, true, 27},
        {"critical, member 33",
         [](BattlerData* a, BattlerData*)
         {
             // With the attack stat at 0 only the weapon roll is left, 0 + 7 = 7, and the critical
             // passes it on without taking off the defence.
             a->isPartyMember = true;
             a->id = 33;
             (*a->stats)[1] = 0;
         },
         {7, 5, 0},
         true,
         true,
         7},
        // The second hand: roll 3 from its own range: 23 - 8 = 15.
        {"off hand", [](BattlerData* a, BattlerData*) { a->offAttackMax = 4; }, {3, 5, 0}, false, false, 15},
        // Element without defender affinities: power 6 + 4 - 1 = 9.
        {"element",
         [](BattlerData* a, BattlerData* d)
         {
             // The elemental part comes on top of the weapon damage: 19 + 9 = 28.
             a->mainElement = 1;
             (*a->stats)[3] = 4;
             (*d->stats)[3] = 1;
         },
         {7, 5, 6},
         false,
         true,
         28},
        // Trait 348 draws the power twice: 6 + 3 + 4 - 1 = 12.
        {"power twice",
         [](BattlerData* a, BattlerData* d)
         {
             // The fourth scripted draw feeds the second power roll, and the total is 19 + 12 =
             // 31.
             a->mainElement = 1;
             a->traitIds->Add(348);
             (*a->stats)[3] = 4;
             (*d->stats)[3] = 1;
         },
         {7, 5, 6, 3},
         false,
         true,
         31},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Setups change stats, counters and traits, and the computation itself uses up charge
        // counters, so each case needs new battlers.
        SetUp();
        c.setup(a_.get(), d_.get());
        // The single float is the floor factor; the integers are taken in the order weapon,
        // defence, power.
        Draw(c.ints, {0.3f});
        EXPECT_EQ(GameFormula::ComputeDamage(a_, d_, c.ignoreDefence, c.main), c.damage);
        // Catches a roll that was skipped although the damage came out right. It also shows that
        // the power is drawn in cases that set no element.
        EXPECT_TRUE(FakeEngine::ints.empty()) << "draws left over";
    }
}

// A charge is spent as a side effect of the damage computation, so the returned damage is ignored
// and only the counters are checked.
TEST_F(BattleFormulas, ChargeUsesOnlyTheFirstActiveCounter)
{
    (*a_->statusCounters)[29] = 2;
    (*a_->statusCounters)[30] = 3;
    Draw({7, 5, 0}, {0.3f});
    GameFormula::ComputeDamage(a_, d_, false, true);
    // The counter drops from 2 straight to 0 rather than by one, while the second charge keeps its
    // 3 for a later attack.
    EXPECT_EQ((*a_->statusCounters)[29], 0);
    EXPECT_EQ((*a_->statusCounters)[30], 3);
}

TEST_F(BattleFormulas, ElementalAffinities)
{
    struct Case
    {
        const char* what;
        std::function<void(BattlerData*, BattlerData*)> setup;
        std::initializer_list<int> ints;
        // The weapon and ability results differ only where stat 3 is set: the ability formula adds
        // the attacker's stat 3 less the defender's to the power, the weapon formula does not.
        int element, power, weapon, ability;
    };
    // Sets the range from which the affinity at index j is rolled. Index 0 belongs to element 1,
    // so indexes run one below the element numbers.
    auto affinity = [](BattlerData* d, int j, int lo, int hi)
    {
        (*d->resistMin)[j] = lo;
        (*d->resistMax)[j] = hi;
    };
    const Case cases[] = {
        // Same element: x = 30 - 10 = 20, halved: 10. Ability adds A3 - D3 = 4 first: 24 / 2 = 12.
        {"same element",
         [&](BattlerData* a, BattlerData* d)
         {
             // Equal ends leave 10 as the only value in the range, which matches the scripted
             // draw.
             affinity(d, 0, 10, 10);
             (*a->stats)[3] = 4;
         },
         {10},
         1,
         30,
         10,
         12},
        // Partner element (2 pairs with 1, index 0): x = 20 x 2 = 40; 24 x 2 = 48.
        {"partner",
         [&](BattlerData* a, BattlerData* d)
         {
             affinity(d, 0, 10, 10);
             (*a->stats)[3] = 4;
         },
         {10},
         2,
         30,
         40,
         48},
        {"partner, trait 246",
         [&](BattlerData* a, BattlerData* d)
         {
             affinity(d, 0, 10, 10);
             // The trait doubles the partner bonus once more: 20 x 2 x 2 = 80. Stat 3 stays 0
             // here, so both formulas agree.
             a->traitIds->Add(246);
         },
         {10},
         2,
         30,
         80,
         80},
        // Two affinities 10 and 30, no element: 20 x 0.25 = 5, and 0.
        {"spread",
         [&](BattlerData*, BattlerData* d)
         {
             // Two affinities use two draws, in index order: 10 for index 0, then 30 for index 2.
             // The second takes the whole power of 30 and adds nothing.
             affinity(d, 0, 10, 12);
             affinity(d, 2, 30, 40);
         },
         {10, 30},
         0,
         30,
         5,
         5},
        // A negative share counts as 0.
        {"negative", [&](BattlerData*, BattlerData* d) { affinity(d, 4, 10, 10); }, {10}, 0, 5, 0, 0},
        // A party defender's affinities halve for the computation: 5..7, draw 6, x = 24 / 2 = 12.
        {"party halves",
         [&](BattlerData*, BattlerData* d)
         {
             d->isPartyMember = true;
             affinity(d, 0, 10, 14);
         },
         {6},
         1,
         30,
         12,
         12},
        // Status 21 doubles: 20..20, draw 20, x = 10 / 2 = 5 (ability the same, stats 0).
        {"status 21",
         [&](BattlerData*, BattlerData* d)
         {
             (*d->statusCounters)[21] = 1;
             // The doubling applies to the range before the roll, which is why the script offers
             // 20 and not 10.
             affinity(d, 0, 10, 10);
         },
         {20},
         1,
         30,
         5,
         5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetUp();
        c.setup(a_.get(), d_.get());
        Draw(c.ints);
        EXPECT_EQ(GameFormula::ComputeWeaponElementDamage(a_, d_, c.element, c.power), c.weapon);
        // The weapon computation has used up the script, and the ability computation rolls the
        // affinities again for itself.
        Draw(c.ints);
        EXPECT_EQ(GameFormula::ComputeAbilityElementDamage(a_, d_, c.element, c.power), c.ability);
    }
    // The stored affinities keep their values.
    SetUp();
    // The halving for a party defender must not stay in the battler, or 10 would become 5 on the
    // first attack and shrink again on the next.
    d_->isPartyMember = true;
    (*d_->resistMin)[0] = 10;
    Draw({6});
    GameFormula::ComputeWeaponElementDamage(a_, d_, 1, 30);
    EXPECT_EQ((*d_->resistMin)[0], 10);
}

// Without affinities the damage is power 20; each modifier rounds 20 x factor.
TEST_F(BattleFormulas, ElementTraitsAndMembers)
{
    struct Case
    {
        const char* what;
        int element;
        std::function<void(BattlerData*, BattlerData*)> setup;
        int weapon, ability;
    };
    // The inner lambda copies t, because the parameter is gone by the time a case runs its setup.
    auto attacker = [](int t) { return [t](BattlerData* a, BattlerData*) { a->traitIds->Add(t); }; };
    auto defender = [](int t) { return [t](BattlerData*, BattlerData* d) { d->traitIds->Add(t); }; };
    // Marks one side as a party member with the given id: the attacker when attacking is true,
    // otherwise the defender.
    auto member = [](bool attacking, int id)
    {
        return [attacking, id](BattlerData* a, BattlerData* d)
        {
            BattlerData* b = attacking ? a : d;
            b->isPartyMember = true;
            b->id = id;
        };
    };
    // The expected values as factors of 20: own element 1.2 and 1.4 for weapons but 1.1 and 1.2
    // for abilities; resisting 0.8 and 0.6 for both. Trait 319 gives 1.15 and 1.3, trait 328 gives
    // 0.7 and 0.6. Traits 315 and 327 do for elements 3 and 4 what 311 and 321 do for element 1.
    const Case cases[] = {
        {"none", 1, [](BattlerData*, BattlerData*) {}, 20, 20},
        {"own element, first", 1, attacker(311), 24, 22},
        {"own element, second", 1, attacker(312), 28, 24},
        {"defender of the partner, first", 1, defender(313), 22, 22},
        {"defender of the partner, second", 1, defender(314), 24, 24},
        {"resisting, first", 1, defender(320), 16, 16},
        {"resisting, second", 1, defender(321), 12, 12},
        {"element 3 own trait", 3, attacker(315), 24, 22},
        {"element 4 resisted", 4, defender(327), 12, 12},
        {"trait 328", 2, defender(328), 14, 12},
        {"trait 319", 1, attacker(319), 23, 26},
        {"member 18 on element 2", 2, member(true, 18), 22, 22},
        {"member 18 on element 1", 1, member(true, 18), 20, 20},
        {"member 27 on element 5", 5, member(true, 27), 24, 24},
        {"trait 329", 6, defender(329), 10, 10},
        {"member 53", 0, member(true, 53), 21, 21},
        {"defending member 20", 0, member(false, 20), 17, 17},
        {"element 5 ignores element traits", 5, attacker(311), 20, 20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetUp();
        c.setup(a_.get(), d_.get());
        // No draws are scripted because the six affinities are 0. Both formulas run on the same
        // battlers, so the first must leave them as they were.
        EXPECT_EQ(GameFormula::ComputeWeaponElementDamage(a_, d_, c.element, 20), c.weapon);
        EXPECT_EQ(GameFormula::ComputeAbilityElementDamage(a_, d_, c.element, 20), c.ability);
    }
}

TEST_F(BattleFormulas, Rolls)
{
    // Critical: draw x < (48 - 0) / 11 = 4.36.
    (*a_->stats)[5] = 48;
    // The draws 4 and 5 lie on either side of 4.36.
    Draw({4});
    EXPECT_TRUE(GameFormula::RollSpecialHit(a_, d_));
    Draw({5});
    EXPECT_FALSE(GameFormula::RollSpecialHit(a_, d_));
    a_->isPartyMember = true;
    // The member's factor raises the draw, not the limit: 4.4 is no longer below 4.36, so the draw
    // that succeeded above now fails.
    a_->id = 56; // 4 x 1.1 = 4.4
    Draw({4});
    EXPECT_FALSE(GameFormula::RollSpecialHit(a_, d_));
    // Luck at most half the defender's never succeeds.
    (*a_->stats)[5] = 10;
    (*d_->stats)[5] = 20;
    // Luck 10 is exactly half of 20, and even the lowest draw fails there.
    Draw({0});
    EXPECT_FALSE(GameFormula::RollSpecialHit(a_, d_));

    // Hit: (40 + 20 x 0.25) / (0.5 x 50) = 1.8; chance 50 -> 0.9.
    SetUp();
    (*a_->stats)[2] = 40;
    (*a_->stats)[5] = 20;
    (*d_->stats)[2] = 50;
    // At chance 100 the limit is 1.8, so the highest draw of 1 still hits. At chance 50 the other
    // two draws lie just below and just above 0.9.
    const std::tuple<int, float, bool> hits[] = {{100, 1.0f, true}, {50, 0.89f, true}, {50, 0.91f, false}};
    for (auto [chance, draw, hit] : hits)
    {
        Draw({}, {draw});
        EXPECT_EQ(GameFormula::RollEffectChance(a_, d_, chance), hit) << chance << " " << draw;
    }
    d_->isPartyMember = true;
    d_->id = 35; // cut(50 x 0.9) = 45 -> 0.81
    // 0.85 lies between the two limits: it would hit at 0.9 but misses at 0.81, so the result
    // depends on the member's reduction.
    Draw({}, {0.85f});
    EXPECT_FALSE(GameFormula::RollEffectChance(a_, d_, 50));
    (*d_->stats)[2] = 0; // an unguarded defender is always hit
    // The defender's stat is the divisor of the hit formula, so 0 needs a path of its own; the
    // highest draw shows that it hits regardless.
    Draw({}, {1.0f});
    EXPECT_TRUE(GameFormula::RollEffectChance(a_, d_, 100));

    // Contest: 10 + draw against 12 + draw, ties to the attacker.
    SetUp();
    (*a_->stats)[2] = 10;
    (*a_->stats)[5] = 5;
    (*d_->stats)[2] = 12;
    // The attacker draws first: 10 + 2 against 12 + 0 is a tie at 12 and succeeds. One less gives
    // 11 against 12 and fails.
    Draw({2, 0});
    EXPECT_TRUE(GameFormula::RollContest(a_, d_));
    Draw({1, 0});
    EXPECT_FALSE(GameFormula::RollContest(a_, d_));
}
} // namespace
