// Weapon techniques: the hands of the acting battler, the no-weapon
// messages, the multi-strikes (techniques 0 to 2) and the drain strikes
// (3 and 4); the special techniques 8 to 36 are in BattleTechniqueSpecial.cpp.

#include "core/coroutines/YieldInstruction.h"
#include "core/math/Geometry.h"
#include "core/objects/Transform.h"
#include "game/battle/BattleController.h"
#include "game/battle/view/BattleSlotPanel.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/TraitIds.h"
#include "game/core/texts/TextIds.h"
#include "game/scene/effects/Movers.h"
#include "game/scene/formulas/GameFormula.h"

using OrvexEngine::Quaternion;
using OrvexEngine::Vector3;
using OrvexEngine::WaitForSeconds;

// Runs a weapon technique from the choice of hands to the last hit. It settles who strikes whom,
// turns the armed hands into the loop range first to last (0 is the main hand, 1 the off hand),
// then plays ids 0 to 4 here or passes the range on to SpecialTechniqueRoutine for 8 to 36. Each
// hit waits for PhysicalHitRoutine to end before the sequence goes on, and a miss costs that one
// blow, not the rest. ShowBlowMissed marks the misses of the multi-strikes here and of the
// flurries among the special techniques.
zaltro::Iterator BattleController::TechniqueRoutine(bool playerSide, bool critical, bool selfTarget, int32_t technique,
                                                    bool counter)
{
    Ref<BattlerData> attacker = playerSide ? player : enemy;
    Ref<GameObject> attackerObject = playerSide ? playerObject : CurrentPositionObject();
    Ref<BattlerData> defender = selfTarget ? attacker : (playerSide ? enemy : player);
    Ref<GameObject> defenderObject =
        selfTarget ? attackerObject : (playerSide ? CurrentPositionObject() : playerObject);
    // A hand counts as armed from a minimum attack of 1, so a range of 0 to 5 leaves it out of the
    // loops below.
    const bool handA = attacker->mainAttackMin >= 1;
    const bool handB = attacker->offAttackMin >= 1;
    int32_t first, last;
    if (playerSide)
    {
        if (!handA && !handB)
        {
            co_yield Run(MessageRoutine(String::Concat(player->displayName, Text(TextIds::kStrikesEmptyHanded))));
            co_yield Run(MessageRoutine(
                String::Concat(player->displayName, Text(TextIds::kGetsTheFirstMove), enemy->displayName)));
            co_yield zaltro::New<WaitForSeconds>(0.5f);
            co_return;
        }
        // At least one hand is armed here: main alone gives 0 to 0, off alone 1 to 1, both 0 to 1.
        first = handA ? 0 : 1;
        last = handA && handB ? 1 : (handA ? 0 : 1);
    }
    else
    {
        // With neither hand armed this gives first 1 and last 0, an empty range, so the enemy side
        // strikes no blow and shows no message.
        first = handA ? 0 : 1;
        last = handB ? 1 : 0;
    }

    if (technique >= 0 && technique <= 2)
    {
        // Ids 0, 1 and 2 give 2, 3 and 4 strikes per hand, so id 2 with both hands armed makes up
        // to 8.
        const int32_t strikes = technique + 2;
        for (int32_t h = first; h <= last; ++h)
            for (int32_t n = 0; n < strikes; ++n)
            {
                PlayStrikeMotion(playerSide, h, 0.5f);
                if (!RollHit(attacker, defender, technique))
                {
                    co_yield zaltro::New<WaitForSeconds>(0.5f);
                    ShowBlowMissed(defenderObject);
                    continue;
                }
                co_yield Run(HitSparksRoutine(defenderObject, critical));
                const int32_t damage = GameFormula::ComputeDamage(attacker, defender, critical, h == 0);
                if (damage < 1)
                {
                    co_yield Run(MessageRoutine(Text(TextIds::kNoDamage)));
                    co_yield zaltro::New<WaitForSeconds>(0.8f);
                    continue;
                }
                co_yield Run(PhysicalHitRoutine(playerSide, selfTarget, damage, critical, counter));
                // Both battlers are tested after a hit, since a technique turned on oneself can
                // bring down the attacker. The revive runs before the second hp test: a battler
                // raised above 0 lets the sequence go on, otherwise the remaining blows of both
                // hands are dropped.
                if (player->hp < 1 && player->HasTrait(TraitIds::kRevive))
                    co_yield Run(ReviveRoutine(player, playerObject));
                if (player->hp < 1)
                    co_return;
                if (enemy->hp < 1 && enemy->HasTrait(TraitIds::kRevive))
                    co_yield Run(ReviveRoutine(enemy, CurrentPositionObject()));
                if (enemy->hp < 1)
                    co_return;
                co_yield zaltro::New<WaitForSeconds>(0.8f);
            }
        co_return;
    }
    if (technique == 3 || technique == 4)
    {
        for (int32_t h = first; h <= last; ++h)
        {
            PlayStrikeMotion(playerSide, h, 1.0f);
            if (!RollHit(attacker, defender, technique))
            {
                co_yield Run(MissRoutine(defenderObject, attacker->displayName));
                continue;
            }
            const int32_t damage = GameFormula::ComputeDamage(attacker, defender, critical, h == 0);
            // Id 4 heals the full damage, id 3 half of it rounded: 7 gives 3.5 + 0.5 = 4. The
            // figure is the formula's result, not the hp the defender really lost.
            const int32_t heal = technique == 4 ? damage : int32_t(float(damage) * 0.5f + 0.5f);
            co_yield zaltro::New<WaitForSeconds>(0.5f);
            co_yield Run(HitSparksRoutine(defenderObject, critical));
            co_yield Run(PhysicalHitRoutine(playerSide, selfTarget, damage, critical, counter));
            SpawnEffectAt(0, attackerObject);
            co_yield Run(HealRoutine(attackerObject, attacker, heal, false));
        }
        co_return;
    }
    // The hand range goes along because the routine may zero the attack values on its copy, after
    // which they no longer tell which hands are armed.
    if (technique >= 8 && technique <= 36)
        co_yield Run(SpecialTechniqueRoutine(playerSide, critical, selfTarget, technique, counter, first, last));
    // Any other id ends at once.
}

void BattleController::ShowBlowMissed(Ref<GameObject> defenderObject)
{
    // Both ends of the rise come from this one point, taken before the marker gets its new parent:
    // 15 above the defender up to 25 above.
    const Vector3 from = defenderObject->get_transform()->get_position() + Vector3{0.0f, 15.0f, 0.0f};
    Ref<GameObject> marker = zaltro::Cast<GameObject>(
        OrvexEngine::InstantiateAt(GameState::assets->missPrefab, from, Quaternion::get_identity()));
    spawnedObjects->Add(marker);
    marker->get_transform()->SetParent(StageRoot()->get_transform(), true);
    if (Ref<WorldMoveLerp> rise = marker->GetComponent<WorldMoveLerp>(); rise != nullptr)
        rise->Begin(from, from + Vector3{0.0f, 10.0f, 0.0f}, 1.0f);
    if (Ref<BounceEffect> bounce = defenderObject->GetComponent<BounceEffect>(); bounce != nullptr)
        bounce->Shake(1, 0.5f);
}
