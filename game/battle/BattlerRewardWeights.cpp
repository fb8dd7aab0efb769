// BattlerTraitRules::AddRewardWeights, defined beside the battle: it raises
// the battle controller's reward weights by the member's traits and id and by
// the level of the run's work slot, and only the battle's set-up calls it.

#include "game/battle/BattleController.h"
#include "game/core/GameState.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/data/SaveTables.h"
#include "game/scene/formulas/BattlerTraitRules.h"
#include "game/yard/YardSeam.h"

void BattlerTraitRules::AddRewardWeights(Ref<BattleController> controller, Ref<BattlerData> battler)
{
    float* w = controller->rewardWeights->Data();
    struct Add
    {
        int32_t trait, weight;
        float amount;
    };
    const Add adds[] = {{299, 5, 5},  {300, 5, 10}, {301, 2, 10}, {302, 2, 30}, {303, 0, 10},
                        {304, 0, 30}, {305, 1, 10}, {306, 1, 30}, {307, 3, 5}};
    for (const Add& a : adds)
        if (battler->HasTrait(a.trait))
            w[a.weight] += a.amount;
    if (battler->id == 44)
        w[5] += 10.0f;
    else if (battler->id == 43)
        w[0] -= 5.0f;
    else if (battler->id == 17)
        w[0] += 10.0f;
    SlotGridController* slot = controller->slot.get();
    if (!slot)
        return;
    Ref<RowValues::TextList> facility = (*SaveTables::FacilityRows(GameState::saveSlot->record))[slot->column];
    if (facility.get() && RowValues::Int(facility, slot->category) == 3)
        w[3] += 3.0f;
}
