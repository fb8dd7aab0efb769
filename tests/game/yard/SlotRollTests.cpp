// The rolls of what a work slot yields: values A to D and the variant, by
// tier, the slot's category and its bonus record, and the stock and extra
// counts. Every expected value is worked out by hand in single precision, cut
// toward zero.

#include <gtest/gtest.h>

#include "game/scene/formulas/GameFormula.h"
#include "game/yard/SlotGridController.h"
#include "tests/support/game/GameplayFixture.h"
#include "zaltro/gc.h"

namespace
{
class SlotRolls : public gametest::GameplayFixture
{
protected:
    void SetUp() override
    {
        GameplayFixture::SetUp();
        // Levels of stats 0 to 5.
        SetMember(3, {100, 8, 9, 10, 9, 9});
        SetMember(4, {100, 20, 9, 1000, 9, 9});
        slot_ = zaltro::New<SlotGridController>();
        slot_->bonus = zaltro::New<SlotBonus>();
        // The fixture lives in memory the collector does not scan.
        root_ = zaltro::GCHandle(slot_.get());
    }
    Ref<SlotGridController> slot_;
    zaltro::GCHandle root_;
};

TEST_F(SlotRolls, EntryValues)
{
    // Item 5: driving stat 1, base 10, refined base 20. Member 3: stat 1 level 8,
    // stat 3 level 10, stat 5 level 9. Member 4: stat 1 level 20, stat 3 level 1000.
    struct Case
    {
        int member, tier, category;
        float x, kind1;
        int a, b;
    };
    const Case cases[] = {
        // A = 10 + cut(8 x 0.75) = 16; B = cut(0.75 x 9) + 16 = 22.
        {3, 1, 0, 1.0f, 1.0f, 16, 22},
        // A = 20 + 16 = 36 -> cap 3 x 10; B = cut(13.5) + 30 = 43 -> cap 4 x 10.
        {3, 3, 0, 2.0f, 1.0f, 30, 40},
        // A = 10 + 20 = 30 exactly at the cap; B = cut(6.75) + 30 = 36.
        {4, 3, 0, 1.0f, 1.0f, 30, 36},
        // Category 1 scales both: 16 x 1.5 = 24, 22 x 1.5 = 33.
        {3, 1, 1, 1.0f, 1.5f, 24, 33},
        // Invalid tiers set nothing.
        {3, -1, 0, 1.0f, 1.0f, -7, -7},
        {3, 4, 0, 1.0f, 1.0f, -7, -7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.member) + "/" + std::to_string(c.tier));
        slot_->category = c.category;
        slot_->bonus->kind1Factor = c.kind1;
        int a = -7, b = -7;
        GameFormula::RollEntryValues(5, c.member, c.tier, a, b, slot_, c.x);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
    }

    slot_->category = 0;
    int c = -7, d = -7;
    GameFormula::RollRefinedValues(5, 3, 2, c, d, 1, slot_, 1.0f);
    // Tier 2: size A 0.75, size B 1.0. C = 20 + cut(10 x 0.7 x 0.75 = 5.25) = 25;
    // D = cut(1.0 x 9 x 0.7 = 6.3) + 25 = 31.
    EXPECT_EQ(c, 25);
    EXPECT_EQ(d, 31);
    // bonus level 0: q = 0.8. C = 20 + cut(0.8 x 5.25 = 4.2) = 24; D = cut(0.8 x 6.3 = 5.04) + 24 = 29;
    // refine factor 2: 48 and 58.
    slot_->bonus->refineFactor = 2.0f;
    GameFormula::RollRefinedValues(5, 3, 2, c, d, 0, slot_, 1.0f);
    EXPECT_EQ(c, 48);
    EXPECT_EQ(d, 58);
    slot_->bonus->refineFactor = 1.0f;

    // Variants: the variant is drawn, B = cut(L x 0.3 / 2.5) + 10.
    int variant = -7, vb = -7;
    Draw({4});
    GameFormula::RollVariantValues(5, 3, 2, variant, vb, slot_, 1.0f);
    EXPECT_EQ(variant, 4);
    EXPECT_EQ(vb, 10); // 8 x 0.3 / 2.5 = 0.96 -> 0
    Draw({1});
    GameFormula::RollVariantValues(5, 4, 2, variant, vb, slot_, 1.0f);
    EXPECT_EQ(vb, 12); // 20 x 0.3 / 2.5 = 2.4 -> 2

    // Refined variant: D = cut((L / 500 x 2 x 0.5 x x + x) x 20).
    Draw({3});
    GameFormula::RollRefinedVariant(5, 4, 2, variant, d, slot_, 1.0f);
    EXPECT_EQ(variant, 3);
    EXPECT_EQ(d, 60); // (2 x 2 x 0.5 + 1) x 20
    Draw({0});
    GameFormula::RollRefinedVariant(5, 3, 2, variant, d, slot_, 1.0f);
    EXPECT_EQ(d, 20); // 10 / 500 = 0
}

TEST_F(SlotRolls, StockYield)
{
    // Member 3, stat 4 level 9, tier 2: q = 9 x 0.4 / 400 = 0.009, p = 9 x 0.1 / 400 = 0.00225.
    struct Case
    {
        int tier;
        float q, p;
        int count, extra;
    };
    const Case cases[] = {{2, 0.005f, 0.002f, 2, 1}, {2, 0.5f, 0.5f, 1, 0}, {2, 0.01f, 0.001f, 1, 1}, {7, 0, 0, 1, 0}};
    for (const Case& c : cases)
    {
        Draw({}, {c.q, c.p});
        int count = -1, extra = -1;
        GameFormula::RollStockYield(3, c.tier, count, extra, slot_, 1.0f);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(extra, c.extra);
    }
}
} // namespace
