// A run's reward weights: the member's traits and id, and the level of the
// workshop slot the run sets out from.

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>

#include "game/battle/BattleController.h"
#include "game/scene/formulas/BattlerTraitRules.h"
#include "game/yard/SlotGridController.h"
#include "tests/support/game/GameplayFixture.h"

namespace
{
// Runs the reward weights through a reset and AddRewardWeights for several trait and id
// combinations, then once more with another slot level. One controller serves the whole test, so
// its weights are reset before each calculation; the battler is built anew each time from the
// traits and id given.
Ref<BattlerData> Battler(std::initializer_list<int> traits = {}, int id = 0)
{
    auto b = zaltro::New<BattlerData>();
    b->id = id;
    b->traitIds = zaltro::New<BattlerData::IntList>();
    for (int t : traits)
        b->traitIds->Add(t);
    return b;
}

class RewardWeights : public gametest::GameplayFixture
{
};

TEST_F(RewardWeights, TraitsMembersAndTheSlotLevel)
{
    auto controller = zaltro::New<BattleController>();
    controller->slot = zaltro::New<SlotGridController>();
    controller->slot->column = 1;
    controller->slot->category = 2;
    auto facility = zaltro::New<SaveTableRecord::TextList>();
    // The third cell holds the level: at 3 it lifts w3 from 1 to 4, which the first case shows,
    // and at 2 the last check finds w3 still at 1.
    for (const char* cell : {"0", "0", "3", "0"})
        facility->Add(System::String::FromUtf8(cell));
    (*Save()->state4)[1] = facility;
    struct Case
    {
        std::initializer_list<int> traits;
        int id;
        std::array<float, 6> weights;
    };
    const Case cases[] = {
        {{}, 0, {10, 10, 10, 4, 1, 2}},
        {{299, 302, 307}, 43, {5, 10, 40, 9, 1, 7}},
        {{300, 301, 303, 304, 305, 306}, 44, {50, 50, 20, 4, 1, 22}},
        {{}, 17, {20, 10, 10, 4, 1, 2}},
    };
    for (const Case& c : cases)
    {
        // Without the reset the second case would start from the weights the first one left
        // behind.
        controller->ResetRewardWeights();
        BattlerTraitRules::AddRewardWeights(controller, Battler(c.traits, c.id));
        for (int i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ((*controller->rewardWeights)[i], c.weights[size_t(i)]) << c.id << " w" << i;
    }
    // Another slot level leaves w3 alone.
    (*facility)[2] = System::String::FromUtf8("2");
    controller->ResetRewardWeights();
    BattlerTraitRules::AddRewardWeights(controller, Battler());
    EXPECT_FLOAT_EQ((*controller->rewardWeights)[3], 1.0f);
}
} // namespace
