// Growth, fee, band and harvest formulas. Every expected value is worked out
// by hand from the formulas in single precision, cut toward zero or rounded
// half up where the formula says so.

#include <gtest/gtest.h>

#include "game/scene/formulas/GameFormula.h"
#include "tests/support/game/GameplayFixture.h"
#include "zaltro/gc.h"

namespace
{
std::string U(const Ref<System::String>& s)
{
    return zaltro::ToUtf8(s);
}

TEST(GrowthFormulas, ExperienceCurves)
{
    struct Case
    {
        int level, reward, fifth;
    };
    // reward: L x (L / 200) + 0.5 cut, 1 below 1, at most 3000.
    // fifth: L x (L / 1000) + 0.5 cut; 1 below 5, 500 from 2505, else / 5.
    const Case cases[] = {
        {0, 1, 1},                     // 0.5 -> 0 -> 1; 0.5 -> 0 -> 1
        {10, 1, 1},                    // 10 x 0.05 = 0.5, + 0.5 = 1; 0.1 + 0.5 -> 0 -> 1
        {50, 13, 1},                   // 12.5 + 0.5 = 13; 2.5 + 0.5 = 3 -> 1
        {70, 25, 1},                   // 24.5 + 0.5 = 25; 4.9 + 0.5 -> 5 -> 1
        {100, 50, 2},                  // 50; 10 -> 2
        {500, 1250, 50},               // 1250; 250 -> 50
        {774, 2995, 119},              // 2995.38 + 0.5 -> 2995; 599.076 + 0.5 -> 599 -> 119
        {775, 3000, 120},              // 3003.1 capped; 600.6 + 0.5 -> 601 -> 120
        {1583, 3000, 500},             // 2505.9 + 0.5 -> 2506 >= 2505
        {9999, 3000, 500}, {-5, 1, 1}, // 0.125 + 0.5 -> 0 -> 1
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(GameFormula::QuadraticReward(c.level), c.reward);
        EXPECT_EQ(GameFormula::QuadraticRewardFifth(c.level), c.fifth);
    }
}

TEST(GrowthFormulas, SquaresWrapAndPercentBonuses)
{
    EXPECT_EQ(GameFormula::MultiplyBySquare(3, 4), 48);
    EXPECT_EQ(GameFormula::MultiplyBySquare(-2, 3), -18);
    EXPECT_EQ(GameFormula::MultiplyBySquare(2, 65536), 0);           // 2^33 wraps to 0
    EXPECT_EQ(GameFormula::MultiplyBySquare(1, 46341), -2147479015); // 2147488281 - 2^32
    EXPECT_FLOAT_EQ(GameFormula::DivideByPercentBonus(0, 60), 60.0f);
    EXPECT_FLOAT_EQ(GameFormula::DivideByPercentBonus(50, 60), 40.0f);
    EXPECT_FLOAT_EQ(GameFormula::DivideByPercentBonus(100, 90), 45.0f);
}

class Formulas : public gametest::GameplayFixture
{
protected:
    void SetUp() override
    {
        GameplayFixture::SetUp();
        // Levels of stats 0 to 5; stats 1 to 5 average (8 + 9 + 10 + 9 + 9) / 5 = 9.
        SetMember(3, {100, 8, 9, 10, 9, 9});
        SetMember(4, {100, 20, 9, 1000, 9, 9});
        SetMember(22, {1, 20, 20, 20, 20, 20});
        SetMember(55, {1, 20, 20, 20, 20, 20});
    }
    Ref<EntryRecord> Entry(int kind, int a, int b, int refineLevel = 0, int c = 0, int d = 0, int producer = 0)
    {
        auto e = zaltro::New<EntryRecord>();
        e->kindId = kind;
        e->valueA = a;
        e->valueB = b;
        e->refineLevel = refineLevel;
        e->valueC = c;
        e->valueD = d;
        e->producer = producer;
        return e;
    }
};

TEST_F(Formulas, BandsOfTheIdBounds)
{
    // Bounds 0, 1, 60, 120, 300, 420, 540, 660, 800, 850, 900, 950, 1000, 1060, 1130.
    const std::pair<int, int> cases[] = {{0, 0},    {59, 1}, {60, 2},   {500, 5},  {1129, 13},
                                         {1130, 0}, {-1, 0}, {5000, 0}, {1060, 13}};
    for (auto [value, band] : cases)
        EXPECT_EQ(GameFormula::LevelForValue(value), band) << value;
}

TEST_F(Formulas, FeesAndPrices)
{
    struct Case
    {
        int member, item, discount, fee;
    };
    const Case cases[] = {
        {0, 5, -1, 0},    // member 0 pays nothing
        {3, 0, -1, 9},    // (8 + 9 + 10 + 9 + 9) / 5
        {3, 0, 0, 8},     // 9 x 0.9 = 8.1
        {3, 0, 1, 7},     // 9 x 0.8 = 7.2
        {3, 0, 2, 6},     // 6.3
        {3, 0, 3, 4},     // 4.5
        {3, 0, 7, 8},     // any other level: x 0.9
        {3, 130, -1, 9},  // a weapon has no price of its own: the member's fee
        {3, 5, -1, 50},   // 5 x base 10
        {3, 5, 0, 45},    // 50 x 0.9
        {3, 960, -1, 60}, // 5 x base 12
        {55, 0, -1, 21},  // 20 x 1.05 = 20.999 + 0.5 -> 21
        {22, 0, -1, 18},  // 20 x 0.9 = 18 + 0.5 -> 18
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.member) + "/" + std::to_string(c.item) + "/" + std::to_string(c.discount));
        (*Save()->intsB)[0] = c.discount;
        EXPECT_EQ(GameFormula::GetFee(c.member, c.item), c.fee);
    }
}

TEST_F(Formulas, WorkerFactor)
{
    // Luck 9, no upgrade: h = 25.5, g = 200. The fake's float draw answers the lower end.
    const std::pair<int, float> draws[] = {{0, 1.7f}, {100, 1.3f}, {209, 1.3f}, {1000, 0.85f}, {1900, 0.0f}};
    for (auto [r, factor] : draws)
    {
        Draw({r});
        EXPECT_FLOAT_EQ(GameFormula::RollWorkerFactor(3), factor) << r;
    }
    // Upgrade 0: g = 400, so 300 is a good day.
    (*Save()->intsB)[2] = 0;
    Draw({300});
    EXPECT_FLOAT_EQ(GameFormula::RollWorkerFactor(3), 1.3f);
    Save()->storyStep = 4;
    EXPECT_FLOAT_EQ(GameFormula::RollWorkerFactor(3), 1.0f);
}

TEST_F(Formulas, Grades)
{
    struct Case
    {
        int kind, a, b, refineLevel, c, d, grade, label;
    };
    // Ordinary kind 5 (base 10, refined 20); special kinds 910 and 820.
    const Case cases[] = {
        {5, 10, 10, 0, 0, 0, 8, -1},
        {5, 20, 30, 0, 0, 0, 0, -1},
        {5, 20, 25, 0, 0, 0, 1, -1},
        {5, 20, 24, 0, 0, 0, 2, -1},
        {5, 15, 25, 0, 0, 0, 3, -1},
        {5, 15, 20, 0, 0, 0, 4, -1},
        {5, 15, 19, 0, 0, 0, 5, -1},
        {5, 9, 50, 0, 0, 0, 9, -1},
        {5, 10, 20, 0, 0, 0, 6, -1},
        {5, 10, 15, 0, 0, 0, 7, -1},
        // Refined: valueC / 20 above 2, 1.75, 1.5, 1.25, else; below 20 none.
        {5, 10, 10, 2, 19, 0, 8, 99},
        {5, 10, 10, 2, 41, 0, 8, 25},
        {5, 10, 10, 2, 36, 0, 8, 19},
        {5, 10, 10, 2, 31, 0, 8, 13},
        {5, 10, 10, 2, 26, 0, 8, 7},
        {5, 10, 10, 2, 25, 0, 8, 1},
        // Special: below base 9; else valueA + 6 h + 30.
        {910, 2, 5, 0, 0, 0, 9, -1},
        {910, 2, 10, 0, 0, 0, 32, -1},
        {910, 2, 25, 0, 0, 0, 38, -1},
        {910, 2, 35, 0, 0, 0, 44, -1},
        {910, 2, 40, 0, 0, 0, 50, -1},
        {820, 1, 19, 0, 0, 0, 31, -1},
        {910, 2, 10, 1, 0, 19, 32, 99},
        {910, 2, 10, 1, 0, 29, 32, 0},
        {910, 2, 10, 1, 0, 39, 32, 6},
        {910, 2, 10, 1, 0, 49, 32, 12},
        {910, 2, 10, 1, 0, 59, 32, 18},
        {910, 2, 10, 1, 0, 60, 32, 24},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.kind) + ": " + std::to_string(c.a) + "," + std::to_string(c.b) + "," +
                     std::to_string(c.c) + "," + std::to_string(c.d));
        auto e = Entry(c.kind, c.a, c.b, c.refineLevel, c.c, c.d);
        e->refineLabel = -1;
        GameFormula::GradeEntry(e);
        EXPECT_EQ(e->grade, c.grade);
        EXPECT_EQ(e->refineLabel, c.label);
    }
}

TEST_F(Formulas, EntryPrices)
{
    struct Case
    {
        int kind, b, refineLevel, d, producer, upgrade, price;
    };
    // Base price 50, base 10, refined base 20.
    const Case cases[] = {
        {5, 22, 0, 0, 0, -1, 74},      // 50 + 12 x 2
        {5, 22, 0, 0, 0, 1, 89},       // 74 x 1.2 = 88.8 rounded
        {5, 22, 0, 0, 0, 0, 81},       // 74 x 1.1 = 81.4 rounded
        {5, 22, 0, 0, 16, -1, 81},     // producer 16: x 1.1
        {5, 22, 0, 0, 24, -1, 89},     // producer 24: x 1.2
        {5, 22, 0, 0, 50, 1, 107},     // 89 then x 1.2 = 106.8 rounded
        {5, 0, 0, 0, 0, -1, 30},       // 50 - 20
        {5, -100, 0, 0, 0, -1, 1},     // never below 1
        {5, -100, 1, 0, 0, -1, 1},     // 1 - 40, again at least 1
        {5, 22, 1, 30, 0, -1, 94},     // 74 + 20
        {910, 22, 0, 0, 0, -1, 98},    // 50 + 12 x 4
        {910, 22, 1, 30, 0, -1, 138},  // + 10 x 4
        {910, 22, 1, 30, 0, 3, 207},   // x 1.5
        {910, 22, 1, 30, 0, 2, 179},   // 179.4 cut
        {910, 22, 1, 30, 16, -1, 138}, // no producer bonus for these kinds
        {910, -100, 0, 0, 0, 0, 1},    // 1 x 1.1 cut
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.b) + "/" + std::to_string(c.upgrade));
        (*Save()->intsB)[3] = c.upgrade;
        auto e = Entry(c.kind, 0, c.b, c.refineLevel, 0, c.d, c.producer);
        GameFormula::ComputeEntryPrice(e);
        EXPECT_EQ(e->price, c.price);
    }
}

TEST_F(Formulas, EntryTexts)
{
    struct Case
    {
        int kind, grade, a, refineLevel, label;
        const char* text;
    };
    const Case cases[] = {
        {5, 8, 0, 0, 0, "★ G8L0Item5"},           // n = rounded(0.5) = 1
        {5, 0, 0, 0, 0, "★★★ G0L0Item5"},         // rounded(4.5) = 5
        {5, 9, 0, 0, 0, "★ G9L0Item5"},           // grade 9 adds nothing
        {5, 0, 0, 2, 25, "★★★★★ R25L0G0L0Item5"}, // (25 - 2 + 1) / 6 + 1 = 5, + 5
        {5, 9, 0, 2, 99, "★ G10L0G9L0Item5"},     // a light refinement (label 99) adds no star
        {5, 0, 0, 2, 99, "★★★ G10L0G0L0Item5"},   // nor to a masterwork: rounded(4.5) = 5
        {910, 44, 2, 0, 0, "★★ G44L0Item910"},    // (44 - 2 - 30) / 6 + 1 = 3
        {910, 32, 2, 0, 0, "★ G32L0Item910"},     // 1
    };
    for (const Case& c : cases)
    {
        auto e = Entry(c.kind, c.a, 0, c.refineLevel);
        e->grade = c.grade;
        e->refineLabel = c.label;
        EXPECT_EQ(U(GameFormula::GetEntryText(e)), c.text);
    }
    GameState::languageIndex = 2;
    auto e = Entry(5, 0, 0, 2);
    e->grade = 8;
    e->refineLabel = 7;
    // n = 1 + 1; German sets the refinement after the name, in brackets
    EXPECT_EQ(U(GameFormula::GetEntryText(e)), "★★ G8L2Item5_de (R7L2)");
}
} // namespace
