// Trait rules: blocked statuses, buffs and debuffs cancelling each other,
// expiry and renewal, start-of-battle traits.

#include <gtest/gtest.h>

#include "game/scene/formulas/BattlerTraitRules.h"

namespace
{
using Rules = BattlerTraitRules;

// Makes a battler that carries exactly the given traits. The new list replaces whatever the
// constructor made, so there are no 999 fillers as in a battler filled by the factory.
Ref<BattlerData> Battler(std::initializer_list<int> traits = {}, int id = 0)
{
    auto b = zaltro::New<BattlerData>();
    b->id = id;
    b->traitIds = zaltro::New<BattlerData::IntList>();
    for (int t : traits)
        b->traitIds->Add(t);
    return b;
}
// Returns a reference into the battler's own array, so a test can set a counter as well as read
// it. A new battler has 35 counters, so s runs from 0 to 34.
int& Counter(Ref<BattlerData>& b, int s)
{
    return (*b->statusCounters)[s];
}
int& Stat(Ref<BattlerData>& b, int k)
{
    return (*b->stats)[k];
}

TEST(TraitRules, BaseHitChance)
{
    EXPECT_EQ(Rules::GetBaseHitChance(Battler()->traitIds), 100);
    // Trait 225 adds 25 to the base of 100, and it is found although it is not the first in the
    // list.
    EXPECT_EQ(Rules::GetBaseHitChance(Battler({1, 225})->traitIds), 125);
}

TEST(TraitRules, BlockedStatuses)
{
    struct Case
    {
        // The arrays behind these lists live as long as cases, because they are made in its
        // initializer. A Case assigned from a temporary list later would point at an array that is
        // gone.
        std::initializer_list<int> traits;
        int id, status, result;
    };
    const Case cases[] = {
        {{291}, 0, 0, 0}, {{291}, 0, 7, 0}, {{291}, 0, 11, 0}, {{291}, 0, 16, 1}, {{291}, 0, 17, 1}, {{291}, 0, 12, 1},
        {{273}, 0, 0, 0}, {{273}, 0, 1, 1}, {{286}, 0, 7, 0},  {{284}, 0, 16, 0}, {{285}, 0, 17, 0}, {{}, 47, 4, 0},
        {{}, 47, 5, 0},   {{}, 47, 6, 1},   {{278}, 0, 4, 0},  {{}, 0, 30, 1},    {{290}, 0, 0, 1},  {{290}, 0, 1, 0},
    };
    for (const Case& c : cases)
    {
        auto b = Battler(c.traits, c.id);
        SCOPED_TRACE(std::to_string(c.status));
        EXPECT_EQ(Rules::ApplyStatus(b, c.status, 3), c.result);
        // A refused status must leave its counter at 0 as well as return 0. The cases with id 47
        // have no traits: there the battler's id alone refuses statuses 4 and 5.
        EXPECT_EQ(Counter(b, c.status), c.result ? 3 : 0);
    }
}

TEST(TraitRules, BuffsAndDebuffsCancel)
{
    auto b = Battler();
    Stat(b, 1) = 100;
    Rules::ApplyStatus(b, 12, 3);
    EXPECT_EQ(Stat(b, 1), 125);
    // The debuff ends the buff (125 / 1.25 = 100), then applies: 75.
    Rules::ApplyStatus(b, 8, 2);
    EXPECT_EQ(Stat(b, 1), 75);
    EXPECT_EQ(Counter(b, 12), 0);
    EXPECT_EQ(Counter(b, 8), 2);
    // And back: 75 / 0.75 = 100, x 1.25 = 125.
    Rules::ApplyStatus(b, 12, 3);
    EXPECT_EQ(Stat(b, 1), 125);
    EXPECT_EQ(Counter(b, 8), 0);
    // An active status keeps its turns and changes nothing.
    Counter(b, 12) = 2;
    EXPECT_EQ(Rules::ApplyStatus(b, 12, 3), 1);
    EXPECT_EQ(Counter(b, 12), 2);
    EXPECT_EQ(Stat(b, 1), 125);
}

TEST(TraitRules, ExpiryUndoesAndTraitsRenew)
{
    auto b = Battler({294});
    Stat(b, 2) = 51;
    Stat(b, 4) = 11;
    Rules::ApplyStatus(b, 16, 1);
    EXPECT_EQ(Stat(b, 2), 25); // 25.5 cut
    EXPECT_EQ(Stat(b, 4), 16); // 16.5 cut
    // Expires: 25 x 2 = 50, 16 / 1.5 = 10.67 -> 10; renewed for good: 25 and 15.
    Rules::TickStatuses(b);
    EXPECT_EQ(Stat(b, 2), 25);
    // Undoing with a cut loses a point: 16 / 1.5 gives 10 and not the original 11, so the renewed
    // status reaches 10 x 1.5 = 15 instead of 16.
    EXPECT_EQ(Stat(b, 4), 15);
    EXPECT_EQ(Counter(b, 16), Rules::kPermanent);

    auto c = Battler();
    Stat(c, 1) = 10;
    Stat(c, 4) = 10;
    Rules::ApplyStatus(c, 17, 1);
    Rules::ApplyStatus(c, 25, 2);
    Rules::ApplyStatus(c, 9, 1);
    EXPECT_EQ(Stat(c, 1), 15);
    EXPECT_EQ(Stat(c, 4), 5);
    EXPECT_FLOAT_EQ(c->attackWeight, 10.0f);
    // Written after status 9 was applied, so 75 stands for a stat of 100 that the status has
    // already lowered. The tick then has an exact value to restore.
    Stat(c, 2) = 75;
    Rules::TickStatuses(c);
    EXPECT_EQ(Stat(c, 1), 15);  // 17 is not undone
    EXPECT_EQ(Stat(c, 2), 100); // 75 / 0.75
    // Status 25 was given two turns. The first tick only counts down, and the second ends it and
    // brings the attack weight back from 10 to 5.
    EXPECT_EQ(Counter(c, 25), 1);
    Rules::TickStatuses(c);
    EXPECT_FLOAT_EQ(c->attackWeight, 5.0f);
    EXPECT_EQ(Counter(c, 25), 0);
}

TEST(TraitRules, StartTraits)
{
    auto b = Battler({234, 293});
    Stat(b, 1) = 8;
    Stat(b, 4) = 20;
    Rules::ApplyStartTraits(b);
    EXPECT_EQ(Counter(b, 12), 3);
    EXPECT_EQ(Counter(b, 15), 3);
    // The statuses given at the start change the stats at once, like those applied in battle: 8 x
    // 1.25 = 10 and 20 x 1.25 = 25.
    EXPECT_EQ(Stat(b, 1), 10);
    EXPECT_EQ(Stat(b, 4), 25);
    EXPECT_EQ(Counter(b, 0), Rules::kPermanent);
    EXPECT_EQ(Counter(b, 13), 0);
}
} // namespace
