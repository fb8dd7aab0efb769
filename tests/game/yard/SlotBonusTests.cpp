// A work slot's bonus from its worker's learned ids and its neighbours':
// the multiplied factors, the first matching cap rule, the special worker's
// length factor and the three neighbour rules by category and column.

#include <gtest/gtest.h>

#include <vector>

#include "game/yard/SlotGridController.h"
#include "tests/support/game/FieldFixture.h"

namespace
{
using namespace fieldtest;

Ref<WorkSlotRecord> Record(int category, int column, int worker, std::vector<int> learned)
{
    Ref<WorkSlotRecord> r = zaltro::New<WorkSlotRecord>();
    r->category = category;
    r->column = column;
    r->workerId = worker;
    r->learnedIds = zaltro::New<System::Collections::Generic::List<int32_t>>();
    for (int id : learned)
        r->learnedIds->Add(id);
    return r;
}

class SlotBonuses : public FieldFixture
{
};

TEST_F(SlotBonuses, TheWorkersTraitsSetFactorsAndCaps)
{
    struct Case
    {
        int worker;
        std::vector<int> learned;
        int capA, capB;
        float length;
    } cases[] = {
        {3, {}, 3, 4, 1.0f},         {3, {504, 506}, 6, 7, 1.0f},
        {3, {504}, 4, 5, 1.0f},      {3, {505, 504}, 5, 6, 1.0f},
        {3, {517}, 3, 4, 0.9f},      {32, {517}, 3, 4, 0.8f},
        {32, {518}, 3, 4, 0.7f},     {3, {517, 518}, 3, 4, 0.9f * 0.8f},
        {0, {506, 517}, 3, 4, 1.0f}, // no worker: nothing applies
    };
    for (const Case& c : cases)
    {
        Ref<SlotBonus> b = zaltro::New<SlotBonus>();
        b->ApplyTraits(Record(1, 0, c.worker, c.learned));
        EXPECT_EQ(b->capA, c.capA) << c.worker;
        EXPECT_EQ(b->capB, c.capB) << c.worker;
        EXPECT_FLOAT_EQ(b->lengthFactor, c.length) << c.worker;
    }
    Ref<SlotBonus> b = zaltro::New<SlotBonus>();
    b->ApplyTraits(Record(1, 0, 3, {501, 502, 503, 507, 508, 509, 516}));
    EXPECT_FLOAT_EQ(b->kind1Factor, 1.05f);
    EXPECT_FLOAT_EQ(b->kind2Factor, 1.05f);
    EXPECT_FLOAT_EQ(b->refineFactor, 1.05f);
    EXPECT_FLOAT_EQ(b->extraFactor, 1.1f);
    EXPECT_FLOAT_EQ(b->stockFactor, 1.1f);
    EXPECT_FLOAT_EQ(b->qualityGroupA, 1.05f);
    EXPECT_FLOAT_EQ(b->qualityGroupB, 1.05f);
    EXPECT_FLOAT_EQ(b->qualityFlagged, 1.0f);
}

TEST_F(SlotBonuses, NeighboursShareTheirTraitsAlongTheirRule)
{
    // The own slot is category 2, column 1. Each neighbour carries its rule
    // trait and 517, so a shared trait shows as a length factor of 0.9.
    struct Case
    {
        int rule, category, column;
        bool shares;
    } cases[] = {
        {522, 2, 3, true}, {522, 1, 1, false}, // along the category only
        {523, 0, 1, true}, {523, 2, 0, false}, // along the column only
        {524, 1, 0, true}, {524, 3, 2, true},  {524, 2, 3, false}, {524, 0, 1, false},
    };
    for (const Case& c : cases)
    {
        Ref<WorkSlotRecord> own = Record(2, 1, 4, {});
        auto records = zaltro::New<SlotBonus::Records>();
        records->Add(own);
        records->Add(Record(c.category, c.column, 9, {c.rule, 517}));
        records->Add(Record(c.category, c.column, 0, {c.rule, 518})); // an empty slot shares nothing
        Ref<SlotBonus> b = SlotBonus::Compute(own, records);
        EXPECT_FLOAT_EQ(b->lengthFactor, c.shares ? 0.9f : 1.0f) << c.rule << " " << c.category << " " << c.column;
    }
}

TEST_F(SlotBonuses, SpreadGrowthReachesItsRulesCellsOnAFourByFiveGrid)
{
    // The source is category 1, column 2 of four categories by five columns.
    // Each map marks the cells (category row, column) that its rule reaches;
    // S is the source, which nothing reaches.
    struct Case
    {
        std::vector<int> learned;
        const char* reach[4];
    } cases[] = {
        {{525}, {".....", "XXSXX", ".....", "....."}},      {{526}, {"..X..", "..S..", "..X..", "..X.."}},
        {{527}, {".XXX.", ".XSX.", ".XXX.", "....."}},      {{525, 526}, {"..X..", "XXSXX", "..X..", "..X.."}},
        {{524, 517}, {".....", "..S..", ".....", "....."}}, // collection rules spread nothing
    };
    for (const Case& c : cases)
    {
        auto learned = zaltro::New<System::Collections::Generic::List<int32_t>>();
        for (int id : c.learned)
            learned->Add(id);
        for (int category = 0; category < 4; ++category)
            for (int column = 0; column < 5; ++column)
            {
                if (category == 1 && column == 2)
                    continue;
                const bool expected = c.reach[category][column] == 'X';
                EXPECT_EQ(SlotGridController::SpreadReaches(learned, category - 1, column - 2), expected)
                    << c.learned[0] << " at " << category << ", " << column;
            }
    }
}
} // namespace
