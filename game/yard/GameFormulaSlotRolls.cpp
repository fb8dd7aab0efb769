// GameFormula's rolls of what a work slot yields (values A to D, the variant,
// the stock and extra counts), defined beside the work slot: each reads the
// slot's category and bonus record, and only the slot's completion calls them.

#include "game/core/EngineApi.h"
#include "game/core/GameState.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/data/SaveTables.h"
#include "game/scene/formulas/FormulaMath.h"
#include "game/scene/formulas/GameFormula.h"
#include "game/yard/SlotGridController.h"

using FormulaMath::Trunc;
using GameApi::RandomRange;
using GameApi::RandomRangeInt;
using RowValues::Int;
using RowValues::TextList;

namespace
{
// The tables by tier 0 to 3.
struct Tier
{
    // These weights act on the worker's levels, not on the item's base value. variantC and
    // variantD are used only as a sum, which is 0.3 for both tier 2 and tier 3.
    float sizeA, sizeB, variantC, variantD, refinedVariant, stockChance, extraChance;
};
// The index is the slot's built level minus one, as CompleteJob passes it. A higher tier is not
// better in everything: tier 3 beats tier 2 in sizeA and extraChance but has the lower sizeB and
// stockChance.
const Tier kTiers[4] = {
    {0.5f, 0.5f, 0.05f, 0.05f, 0.15f, 0.1f, 0.05f},
    {0.75f, 0.75f, 0.1f, 0.1f, 0.3f, 0.2f, 0.1f},
    {0.75f, 1.0f, 0.2f, 0.1f, 0.5f, 0.4f, 0.1f},
    {1.0f, 0.75f, 0.1f, 0.2f, 0.5f, 0.2f, 0.2f},
};
bool ValidTier(int32_t t)
{
    return t >= 0 && t <= 3;
}
Ref<TextList> ItemRow(int32_t kind)
{
    return (*GameState::masterData->GetRows1130())[kind];
}
Ref<TextList> MemberRow(int32_t m)
{
    return (*SaveTables::MemberRows(GameState::saveSlot->record))[m];
}
// The level of stat k: entry 2k + 1 of the member row.
int32_t Level(const Ref<TextList>& member, int32_t k)
{
    return Int(member, 2 * k + 1);
}
// The category's own factor: categories 1 and 2 scale what they make.
void ScaleByCategory(SlotGridController* slot, int32_t& value)
{
    // The product is cut to a whole number; slots of other categories keep the value unchanged.
    if (slot->category == 1)
        value = Trunc(float(value) * slot->bonus->kind1Factor);
    else if (slot->category == 2)
        value = Trunc(float(value) * slot->bonus->kind2Factor);
}
// The value the item's kind is driven by: the level of its stat, or entry 9
// for stat 0.
int32_t DrivingLevel(const Ref<TextList>& item, const Ref<TextList>& member)
{
    // Entry 9 is the level of stat 4, the one category 0 trains. Without this case an item marked
    // 0 would read entry 1.
    int32_t s = Int(item, 0);
    return s == 0 ? Int(member, 9) : Int(member, 2 * s + 1);
}
} // namespace

void GameFormula::RollEntryValues(int32_t kindId, int32_t m, int32_t tier, int32_t& outA, int32_t& outB,
                                  Ref<SlotGridController> slot, float x)
{
    // An invalid tier leaves both outputs as the caller had them; the other value rolls do the
    // same.
    if (!ValidTier(tier))
        return;
    const Tier& t = kTiers[tier];
    Ref<TextList> item = ItemRow(kindId), member = MemberRow(m);
    SlotBonus* bonus = slot->bonus.operator->();
    int32_t l = DrivingLevel(item, member), b9 = Int(item, 9);
    // With base 100, level 200, tier 1 and x = 1 this is 100 + 150 = 250. If stat 5 is at level
    // 40, b below becomes 30 + 250 = 280.
    int32_t a = Trunc(float(b9) * x) + Trunc(float(l) * t.sizeA * x);
    if (a >= bonus->capA * b9)
        a = bonus->capA * b9;
    int32_t b = Trunc(t.sizeB * float(Level(member, 5)) * x) + a;
    if (b >= bonus->capB * b9)
        b = bonus->capB * b9;
    // The category factor comes after the caps, so a factor above 1 can lift a value past its cap.
    ScaleByCategory(slot.get(), a);
    ScaleByCategory(slot.get(), b);
    outA = a;
    outB = b;
}

void GameFormula::RollVariantValues(int32_t kindId, int32_t m, int32_t tier, int32_t& outVariant, int32_t& outB,
                                    Ref<SlotGridController> slot, float x)
{
    if (!ValidTier(tier))
        return;
    const Tier& t = kTiers[tier];
    Ref<TextList> item = ItemRow(kindId), member = MemberRow(m);
    int32_t l = DrivingLevel(item, member), b9 = Int(item, 9);
    int32_t variant = RandomRangeInt(0, 6);
    // At tier 2 with x = 1, level 110 adds 110 * 0.3 / 2.5 = 13.2, cut to 13, to the base value.
    // No cap applies here.
    int32_t b = Trunc(float(l) * (t.variantC + t.variantD) * x / 2.5f) + Trunc(float(b9) * x);
    ScaleByCategory(slot.operator->(), b);
    outVariant = variant;
    outB = b;
}

void GameFormula::RollRefinedValues(int32_t kindId, int32_t m, int32_t tier, int32_t& outC, int32_t& outD,
                                    int32_t bonusLevel, Ref<SlotGridController> slot, float x)
{
    if (!ValidTier(tier))
        return;
    const Tier& t = kTiers[tier];
    Ref<TextList> item = ItemRow(kindId), member = MemberRow(m);
    SlotBonus* bonus = slot->bonus.operator->();
    int32_t l = Level(member, 3), b10 = Int(item, 10);
    // A bonusLevel of 1 gives q = 1 and 3 gives 1.4. It scales only the share that comes from the
    // worker's stats, never the item's base.
    float q = 0.2f * float(bonusLevel) + 0.8f;
    int32_t c = Trunc(float(b10) * x) + Trunc(q * (float(l) * 0.7f * t.sizeA * x));
    if (c >= b10 * bonus->capA)
        c = b10 * bonus->capA;
    int32_t d = Trunc(q * (t.sizeB * (float(Level(member, 5)) * 0.7f) * x)) + c;
    if (d >= bonus->capB * b10)
        d = bonus->capB * b10;
    outC = Trunc(float(c) * bonus->refineFactor);
    outD = Trunc(float(d) * bonus->refineFactor);
}

void GameFormula::RollRefinedVariant(int32_t kindId, int32_t m, int32_t tier, int32_t& outVariant, int32_t& outD,
                                     Ref<SlotGridController> slot, float x)
{
    if (!ValidTier(tier))
        return;
    const Tier& t = kTiers[tier];
    Ref<TextList> item = ItemRow(kindId), member = MemberRow(m);
    int32_t l = Level(member, 3), b10 = Int(item, 10);
    int32_t variant = RandomRangeInt(0, 4);
    // The division is between integers, so the level counts in steps of 500: 499 adds nothing,
    // while 500 to 999 add one step. At tier 2 with x = 1 that step turns the factor from 1 into
    // 2.
    float perLevel = float(l / 500) * 2.0f * t.refinedVariant * x + x;
    outVariant = variant;
    outD = Trunc(perLevel * float(b10) * slot->bonus->refineFactor);
}

void GameFormula::RollStockYield(int32_t m, int32_t tier, int32_t& outCount, int32_t& outExtra,
                                 Ref<SlotGridController> slot, float x)
{
    // Set before the tier test, so even an invalid tier yields one item and no extra.
    outCount = 1;
    outExtra = 0;
    if (!ValidTier(tier))
        return;
    const Tier& t = kTiers[tier];
    SlotBonus* bonus = slot->bonus.operator->();
    float l = float(Level(MemberRow(m), 4));
    // With stat 4 at level 200, tier 2, x = 1 and factors of 1, the chance is 0.05 for the extra
    // and 0.2 for a second item. The two are drawn separately and each adds at most one.
    float p = l * (t.extraChance * x) / 400.0f * bonus->extraFactor;
    float q = l * (t.stockChance * x) / 400.0f * bonus->stockFactor;
    if (q > RandomRange(0.0f, 1.0f))
        outCount += 1;
    if (p > RandomRange(0.0f, 1.0f))
        outExtra += 1;
}
