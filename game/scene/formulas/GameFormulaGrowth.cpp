// GameFormula: experience curves, fees and prices, bands of the id bounds and
// the job-time bonus.

#include "game/core/GameState.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/data/SaveTables.h"
#include "game/scene/formulas/FormulaMath.h"
#include "game/scene/formulas/GameFormula.h"

using FormulaMath::Round;
using FormulaMath::Trunc;
using RowValues::Int;

// The square law is level * level / 200, with a half added before Trunc so it rounds to nearest.
// Level 100 gives 50, and the result stays within 1 to 3000.
int32_t GameFormula::QuadraticReward(int32_t level)
{
    float l = float(level);
    int32_t t = Trunc(l * (l / 200.0f) + 0.5f);
    if (t < 1)
        return 1;
    return t >= 3000 ? 3000 : t;
}

// Dividing the rounded value by 5 drops the remainder: level 100 gives 10, then 2. The result
// stays within 1 to 500.
int32_t GameFormula::QuadraticRewardFifth(int32_t level)
{
    float l = float(level);
    int32_t t = Trunc(l * (l / 1000.0f) + 0.5f);
    if (t < 5)
        return 1;
    return t >= 2505 ? 500 : t / 5;
}

float GameFormula::GrowthBarFill(int32_t level, int32_t points, bool hitPoints)
{
    auto cost = [hitPoints](int32_t l) { return hitPoints ? QuadraticRewardFifth(l) : QuadraticReward(l); };
    const int32_t n = cost(level);
    // Both cost curves return at least 1, so this never divides by zero.
    float fill = float(points) / float(n);
    if (fill > 1.0f)
        fill = 1.0f;
    // At a cost of one point the bar could only be empty or full, so it also shows how near the
    // level is to the first costlier one: level 9 of 18 fills half.
    if (n != 1 || level < 0)
        return fill < 0.0f ? 0.0f : fill;
    // The first level that costs more than one point.
    int32_t costly = level + 1;
    while (costly < 10000 && cost(costly) == 1)
        ++costly;
    const float band = float(level) / float(costly);
    return band > fill ? band : fill;
}

int32_t GameFormula::MultiplyBySquare(int32_t a, int32_t b)
{
    // Unsigned arithmetic makes an overflow wrap, where signed overflow would be undefined.
    uint32_t ua = uint32_t(a), ub = uint32_t(b);
    return int32_t(ua * ub * ub);
}

int32_t GameFormula::GetFee(int32_t m, int32_t id)
{
    if (m == 0)
        return 0;
    Ref<zaltro::Array<int32_t>> bounds = GameState::IdBounds();
    SaveTableRecord* save = GameState::saveSlot->record.get();
    int32_t fee;
    if (id != 0 && (id < (*bounds)[3] || ((*bounds)[11] <= id && id < (*bounds)[12])))
        fee = 5 * Int((*GameState::masterData->GetRows1130())[id], 9);
    else
    {
        Ref<RowValues::TextList> row = (*SaveTables::MemberRows(save))[m];
        int32_t sum = 0;
        // These entries are the levels of stats 1 to 5, averaged below without the remainder.
        for (int32_t k : {3, 5, 7, 9, 11})
            sum += Int(row, k);
        fee = sum / 5;
        if (m == 55)
            fee = Round(float(fee) * 1.05f);
        else if (m == 22)
            fee = Round(float(fee) * 0.9f);
    }
    int32_t discount = (*SaveTables::Counters6(save))[0];
    // A negative counter means no discount, while zero already takes a tenth off.
    if (discount < 0)
        return fee;
    float factor = discount == 1 ? 0.8f : discount == 2 ? 0.7f : discount == 3 ? 0.5f : 0.9f;
    return Trunc(float(fee) * factor);
}

// Finds the band whose lower bound is included and upper excluded. With bounds 0, 10, 20, a value
// of 10 gives 1; values outside all bands give 0, just like the first band.
int32_t GameFormula::LevelForValue(int32_t v)
{
    Ref<zaltro::Array<int32_t>> table = GameState::IdBounds();
    int32_t result = 0;
    for (int32_t i = 0; i + 1 < table->get_Length(); ++i)
        if ((*table)[i] <= v && v < (*table)[i + 1])
            result = i;
    return result;
}

// A bonus of 50 percent turns 60 seconds into 40, not 30.
float GameFormula::DivideByPercentBonus(float percent, float seconds)
{
    return seconds / (percent / 100.0f + 1.0f);
}
