/*
 * Replaces the weight array with a new six-element one at each reset, so a reference taken earlier
 * keeps the old values, and registers the weights and the slot as fields.
 */
#include "game/gameplay/battle/BattleController.h"

#include "game/gameplay/workshop/SlotGridController.h"
#include "zaltro/register.h"

void BattleController::ResetRewardWeights()
{
    const float initial[6] = {10.0f, 10.0f, 10.0f, 1.0f, 1.0f, 2.0f};
    rewardWeights = zaltro::Array<float>::New(6);
    for (int32_t i = 0; i < 6; ++i)
        rewardWeights->Data()[i] = initial[i];
}

ZALTRO_CLASS(BattleController, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("rewardWeights", &BattleController::rewardWeights);
    c.Field("slot", &BattleController::slot);
}
