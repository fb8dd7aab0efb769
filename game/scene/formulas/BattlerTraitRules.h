#pragma once
// BattlerTraitRules: statuses applied, blocked, counted down and renewed, and
// the traits that start a battle with a status or raise reward weights. The
// operations are static; the behaviour holds no state.

#include "core/objects/Component.h"
#include "game/scene/formulas/BattlerData.h"

class BattleController;

class BattlerTraitRules final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(BattlerTraitRules)

    static int32_t GetBaseHitChance(Ref<BattlerData::IntList> traitIds);
    // 0 when a trait or the battler's id blocks the status, else 1.
    static int32_t ApplyStatus(Ref<BattlerData>& battler, int32_t status, int32_t turns);
    static void TickStatuses(Ref<BattlerData>& battler);
    static void ApplyStartTraits(Ref<BattlerData>& battler);
    // Defined beside the battle, its one caller (game/battle/BattlerRewardWeights.cpp).
    static void AddRewardWeights(Ref<BattleController> controller, Ref<BattlerData> battler);

    static constexpr int32_t kPermanent = 999999;
};
