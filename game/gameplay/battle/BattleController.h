#pragma once
// The battle controller as the rules see it: the six reward-outcome weights
// of its run and the work slot on its game object. The run itself builds on
// this behaviour.

#include "core/objects/Component.h"

class SlotGridController;

class BattleController final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(BattleController)
    // w0 to w5, set to 10, 10, 10, 1, 1, 2 when a run is set up.
    Ref<zaltro::Array<float>> rewardWeights;
    // The work slot component on the same game object.
    Ref<SlotGridController> slot;

    void ResetRewardWeights();
};
