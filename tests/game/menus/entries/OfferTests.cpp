// The two timed offers: which unit is asked for, its conditions, the price
// and the count, drawn from scripted draws into their preferences.

#include <gtest/gtest.h>

#include "System/DateTime.h"
#include "game/core/entries/EntryKeys.h"
#include "tests/support/game/EntriesWorld.h"

namespace
{
using gametest::FakeEngine;
using gameworld::E;
using gameworld::S;
using Ranges = std::vector<std::pair<int, int>>;
using FloatRanges = std::vector<std::pair<float, float>>;

class Offers : public entriestest::EntriesWorld
{
};

struct Case
{
    const char* name;
    bool offerB;
    std::vector<int> obtained;
    int state4, state5; // counts350[4] and [5]
    std::vector<int> ints;
    std::vector<float> floats;
    Ranges intRanges;
    FloatRanges floatRanges;
    const char* requirement;
    const char* reward;
    int icon;
};

TEST_F(Offers, EachDrawGivesItsRequirementAndPrice)
{
    // Items: 130 price 50, 300 price 400 with bases 100 (entry 9) and 500
    // (entry 10), 351 price 80, 910 price 50 (at or above the kind bound 900).
    const Case cases[] = {
        // Two candidates: the draw is from 0 to 0, the first. b = 50 < 200:
        // price 50 + 150; kind drawn from 0 only.
        {"A b below 200, kind 0",
         false,
         {130, 300},
         0,
         0,
         {120, 0, 150, 0},
         {},
         {{100, 164}, {0, 1}, {100, 200}, {0, 1}},
         {},
         "W130@N1",
         "C200",
         120},
        // b = 400: R(400, 0.5, 1.5) from 200 to 599: 250; kind 2: V(100) with x
        // from 45 to 90 (90 = 100 + 90); R(400, 0.2, 0.5) from 80 to 199: 100.
        {"A b at 400, kind 2",
         false,
         {300},
         1,
         0,
         {163, 0, 250, 2, 100},
         {90.0f},
         {{100, 164}, {0, 0}, {200, 600}, {0, 4}, {80, 200}},
         {{45.0f, 90.0f}},
         "W300@N1@A190",
         "C750",
         163},
        // Kind 3: mode 1 to 6 (counts350[5] set), V(500): x from 125 to 250,
        // two increments 80 and 199: 400 + 300 + 80 + 199.
        {"A kind 3",
         false,
         {300},
         1,
         1,
         {100, 0, 300, 3, 6, 80, 199},
         {125.0f},
         {{100, 164}, {0, 0}, {200, 600}, {0, 4}, {1, 7}, {80, 200}, {80, 200}},
         {{125.0f, 250.0f}},
         "W300@N1@M6@I625",
         "C979",
         100},
        // Kind 1 with counts350[5] clear: mode 1 to 4; 50 + 199 + 100.
        {"A kind 1",
         false,
         {130, 300},
         1,
         0,
         {101, 0, 199, 1, 4, 100},
         {},
         {{100, 164}, {0, 1}, {100, 200}, {0, 4}, {1, 5}, {100, 200}},
         {},
         "W130@N1@M4",
         "C349",
         101},
        // No obtained id in range: the draw fails and unit 351 is asked for.
        {"A no candidate",
         false,
         {5, 960},
         0,
         0,
         {140, 0, 100, 0},
         {},
         {{100, 164}, {0, -1}, {100, 200}, {0, 1}},
         {},
         "W351@N1",
         "C180",
         140},
        // At or above the kind bound: kind 0 without a draw.
        {"A unit 910",
         false,
         {910},
         1,
         1,
         {150, 0, 120},
         {},
         {{100, 164}, {0, 0}, {100, 200}},
         {},
         "W910@N1",
         "C170",
         150},
        // Offer B: m from 5 to 19; (50 + 150) x (19 + 2).
        {"B count 19",
         true,
         {130, 300},
         0,
         0,
         {110, 0, 150, 19, 0},
         {},
         {{100, 164}, {0, 1}, {100, 200}, {5, 20}, {0, 1}},
         {},
         "W130@N19",
         "C4200",
         110},
        // (400 + 250) x (5 + 2) = 4550, kind 2 with V(100) at its lower bound
        // 45, then + 80.
        {"B kind 2",
         true,
         {300},
         1,
         0,
         {111, 0, 250, 5, 2, 80},
         {45.0f},
         {{100, 164}, {0, 0}, {200, 600}, {5, 20}, {0, 4}, {80, 200}},
         {{45.0f, 90.0f}},
         "W300@N5@A145",
         "C4630",
         111},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        for (int id : c.obtained)
            (*Save()->flags1001)[id] = true;
        (*Save()->counts350)[4] = c.state4;
        (*Save()->counts350)[5] = c.state5;
        FakeEngine::ints.assign(c.ints.begin(), c.ints.end());
        FakeEngine::floats.assign(c.floats.begin(), c.floats.end());
        FakeEngine::prefs[OfferKeys::kOffers[c.offerB].claimed] = 1;
        const System::DateTime before = System::DateTime::get_Now();
        if (c.offerB)
            GameSystem::RollOfferB();
        else
            GameSystem::RollOfferA();
        const OfferKeys::Keys& keys = OfferKeys::kOffers[c.offerB];
        EXPECT_EQ(FakeEngine::intRanges, c.intRanges);
        EXPECT_EQ(FakeEngine::floatRanges, c.floatRanges);
        EXPECT_EQ(Pref(keys.requirement), c.requirement);
        EXPECT_EQ(Pref(keys.reward), c.reward);
        EXPECT_EQ(FakeEngine::prefs[keys.icon], c.icon);
        EXPECT_EQ(FakeEngine::prefs[keys.claimed], 0);
        // The stamp reads back in the fixed culture, to the second of the draw.
        System::DateTime stamp{};
        ASSERT_TRUE(System::DateTime::TryParse(S(Pref(keys.stamp).c_str()), stamp)) << Pref(keys.stamp);
        EXPECT_LE((before - stamp).get_TotalSeconds(), 1.0);
        EXPECT_GE((before - stamp).get_TotalSeconds(), -2.0);
        EXPECT_TRUE(FakeEngine::ints.empty());
        TearDown();
    }
}
} // namespace
