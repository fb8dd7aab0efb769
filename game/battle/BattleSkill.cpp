// Skills: the skill routine (reflection, the skill's effects and amount,
// statuses and kind changes, knock-outs, the target's echo) and the
// resolution of a skill's amount (sacrifice traits, heals, absorption,
// blocks, reflected-damage amplification, counter-strikes).

#include "audio/Audio.h"
#include "core/app/Application.h"
#include "core/coroutines/YieldInstruction.h"
#include "core/math/Geometry.h"
#include "core/objects/Transform.h"
#include "game/battle/BattleController.h"
#include "game/battle/view/BattleSlotPanel.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/TraitIds.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/texts/TextIds.h"
#include "game/scene/GameSystem.h"
#include "game/scene/effects/EffectAnimator.h"
#include "game/scene/formulas/GameFormula.h"

using OrvexEngine::Quaternion;
using OrvexEngine::Random;
using OrvexEngine::Vector3;
using OrvexEngine::WaitForSeconds;

namespace
{
// Carries out one skill, from reflection to its after-effects, as a chain of coroutines that wait
// for each other. SkillRoutine chooses actor and target, settles reflection and branches on the
// skill id: damage and healing skills pass a raw amount to SkillHitRoutine, while status and kind
// skills act on the battlers directly. SkillHitRoutine then applies costs, healing, absorption,
// blocks and the reflection boost in that order, and DamageRoutine or HealRoutine takes the
// result. Kinds come in pairs of an odd number and the next even one, so 3 and 4 are opposites; 0
// means no kind and must not reach Opposite.
int32_t Opposite(int32_t kind)
{
    return kind % 2 == 1 ? kind + 1 : kind - 1;
}

// The ids left out, 108 to 117 and 121 to 122, work on the caster, so there is nothing to throw
// back. The same test decides which skills can be countered.
bool Reflectable(int32_t skill)
{
    return (skill >= 101 && skill <= 107) || (skill >= 118 && skill <= 120);
}
} // namespace

// The random shift of up to 10 units each way keeps the repeated sparks of one skill from piling
// up on a single spot, centred 15 above the target.
void BattleController::SpawnJittered(int32_t effect, Ref<GameObject> target)
{
    const float x = float(Random::RangeInteger(-10, 10));
    const float y = float(Random::RangeInteger(-10, 10));
    const Vector3 p = target->get_transform()->get_position();
    SpawnPopup((*GameState::assets->effectPrefabs)[effect], p.x + x, p.y + 15.0f + y, p.z);
}

// The effect hangs on the menu, not on a battler, and is entered in spawnedObjects so that the run
// keeps hold of it. Turning it half round the y axis mirrors it for a caster on the enemy's side.
void BattleController::PlaceEffect(int32_t effect, Vector3 at, bool turned)
{
    Ref<GameObject> placed = zaltro::Cast<GameObject>(
        OrvexEngine::InstantiateAt((*GameState::assets->effectPrefabs)[effect], at, Quaternion::get_identity()));
    placed->get_transform()->SetParent(menu->get_transform(), true);
    spawnedObjects->Add(placed);
    if (turned)
        placed->get_transform()->set_eulerDegrees(Vector3{0.0f, 180.0f, 0.0f});
}

Ref<BattleController::String> BattleController::QuotedName(int32_t id)
{
    // The skill id is used directly as the row index, and the names start at column 0, unlike the
    // area rows in Setup, whose names start at column 1.
    Ref<TextList> names = (*GameState::masterData->GetRows528())[id];
    return String::Concat(String::FromUtf8(kQuoteOpen), (*names)[GameState::languageIndex],
                          String::FromUtf8(kQuoteClose));
}

// playerSide names the caster. reflectDepth is the number of reflections still allowed, with 2
// standing for a cast that has not been thrown back yet. counter marks a strike in answer to a
// skill; such a strike can be neither reflected nor countered, which ends the exchange.
zaltro::Iterator BattleController::SkillRoutine(bool playerSide, bool selfTarget, int32_t reflectDepth, int32_t skillId,
                                                bool counter)
{
    Ref<BattlerData> actor = playerSide ? player : enemy;
    Ref<GameObject> actorObject = playerSide ? playerObject : CurrentPositionObject();
    Ref<BattlerData> target = selfTarget ? actor : (playerSide ? enemy : player);
    Ref<GameObject> targetObject = selfTarget ? actorObject : (playerSide ? CurrentPositionObject() : playerObject);
    int32_t m = 1;
    co_yield zaltro::New<WaitForSeconds>(0.5f);

    // Counter 22 belongs to the status that skill 117 gives its caster, since 18 + (117 - 113) =
    // 22.
    if (Reflectable(skillId) && !counter && (*target->statusCounters)[22] >= 1)
    {
        // This trait is tested before the depth, so its owner's skill is never thrown back; it
        // goes through with m doubling the damage.
        if (actor->HasTrait(TraitIds::kDoublesReflectedSkills))
        {
            SpawnEffectAt(21, targetObject);
            co_yield Run(TraitAnnounceRoutine(TraitIds::kDoublesReflectedSkills, actor, actorObject));
            m = 2;
        }
        else if (reflectDepth >= 1)
        {
            SpawnEffectAt(21, targetObject);
            co_yield Run(
                MessageRoutine(String::Concat(target->displayName, Text(TextIds::kReflects), QuotedName(skillId))));
            // The sides swap and the depth drops by one. If both battlers reflect, a cast goes 2,
            // 1, 0 and then lands, since depth 0 falls through to the effects. The new caster's
            // own kind and power are used, and the return leaves the closing motion and knock-out
            // checks to the inner call.
            co_yield Run(SkillRoutine(!playerSide, selfTarget, reflectDepth - 1, skillId, false));
            co_return;
        }
    }

    const int32_t kind = actor->mainElement;
    const Vector3 actorAt = actorObject->get_transform()->get_position();
    const Vector3 side{playerSide ? 15.0f : -15.0f, 15.0f, 0.0f};
    // Rolls within the actor's main element range and adds the skill's fixed part, so a range of
    // 10 to 20 with skill 104 starts from 50.
    auto power = [&](int32_t extra)
    { return Random::RangeInteger(actor->mainElementMin, actor->mainElementMax) + extra; };
    switch (skillId)
    {
    case 101:
        SpawnEffectAt(20, targetObject);
        co_yield zaltro::New<WaitForSeconds>(0.5f);
        co_yield Run(SkillHitRoutine(targetObject, actorObject, actor, target, m * 20, skillId, reflectDepth));
        break;
    case 102:
    case 103:
        // Skills 102 and 103 deal flat amounts, 100 and 500, with no formula or roll; the number
        // of sparks is just for show.
        for (int32_t i = 0; i < (skillId == 102 ? 3 : 5); ++i)
        {
            SpawnJittered(20, targetObject);
            co_yield zaltro::New<WaitForSeconds>(0.2f);
        }
        co_yield zaltro::New<WaitForSeconds>(0.5f);
        co_yield Run(SkillHitRoutine(targetObject, actorObject, actor, target, m * (skillId == 102 ? 100 : 500),
                                     skillId, reflectDepth));
        break;
    case 104:
    case 105:
    case 106:
    {
        const int32_t extra = skillId == 104 ? 40 : skillId == 105 ? 100 : 200;
        if (kind != 0)
        {
            // Each kind has three effects in a row, one for each of skills 104 to 106. Kind 1 with
            // skill 104 gives 24, and kind 6 with skill 106 gives 41.
            const int32_t effect = 3 * kind + 21 + (skillId - 104);
            // Skill 106 strikes at the target's place, while 104 and 105 start 15 units in front
            // of the caster and face the other way for the enemy.
            if (skillId == 106)
                PlaceEffect(effect, targetObject->get_transform()->get_position(), false);
            else
                PlaceEffect(effect, actorAt + side, !playerSide);
        }
        else if (skillId == 104)
            SpawnEffectAt(20, targetObject);
        else
            for (int32_t i = 0; i < (skillId == 105 ? 3 : 5); ++i)
            {
                SpawnJittered(20, targetObject);
                co_yield zaltro::New<WaitForSeconds>(0.2f);
            }
        const int32_t amount = GameFormula::ComputeAbilityElementDamage(actor, target, kind, power(extra));
        co_yield zaltro::New<WaitForSeconds>(0.5f);
        co_yield Run(SkillHitRoutine(targetObject, actorObject, actor, target, m * amount, skillId, reflectDepth));
        break;
    }
    case 107:
    {
        const Vector3 at = targetObject->get_transform()->get_position();
        SpawnPopup((*GameState::assets->effectPrefabs)[42], at.x, at.y, at.z);
        co_yield zaltro::New<WaitForSeconds>(0.5f);
        for (int32_t i = 0; i < 5; ++i)
        {
            SpawnJittered(43, targetObject);
            co_yield zaltro::New<WaitForSeconds>(0.4f);
        }
        // Kind 0 goes into the formula even when the caster has a kind, though the power is still
        // rolled from the main element range.
        const int32_t amount = GameFormula::ComputeAbilityElementDamage(actor, target, 0, power(500));
        co_yield zaltro::New<WaitForSeconds>(0.5f);
        co_yield Run(SkillHitRoutine(targetObject, actorObject, actor, target, m * amount, skillId, reflectDepth));
        break;
    }
    case 108:
    case 109:
    case 110:
    case 111:
    case 112:
    {
        const int32_t maxHp = (*actor->stats)[0];
        // Half of the maximum is rounded to the nearest whole number, halves upward: 151 gives 76.
        // Skill 112 heals the full maximum.
        const int32_t heals[5] = {50, 200, 600, int32_t(float(maxHp) * 0.5f + 0.5f), maxHp};
        SpawnEffectAt(skillId <= 110 ? 44 : 45, actorObject);
        co_yield zaltro::New<WaitForSeconds>(0.5f);
        // The caster is passed as both actor and target, so healing reaches the caster whatever
        // selfTarget says.
        co_yield Run(
            SkillHitRoutine(actorObject, actorObject, actor, actor, heals[skillId - 108], skillId, reflectDepth));
        break;
    }
    case 113:
    case 114:
    case 115:
    case 116:
    case 117:
    {
        const int32_t effects[5] = {23, 22, 23, 22, 21};
        SpawnEffectAt(effects[skillId - 113], actorObject);
        co_yield zaltro::New<WaitForSeconds>(0.5f);
        // Skills 113 to 117 map in order to statuses 18 to 22.
        co_yield Run(InflictStatusRoutine(actor, 18 + (skillId - 113), 3));
        break;
    }
    case 118:
        SpawnEffectAt(47, targetObject);
        co_yield zaltro::New<WaitForSeconds>(0.5f);
        co_yield Run(InflictStatusRoutine(target, 3, Random::RangeInteger(2, 5)));
        break;
    case 119:
        SpawnEffectAt(46, targetObject);
        co_yield zaltro::New<WaitForSeconds>(0.5f);
        co_yield Run(InflictStatusRoutine(target, 7, 10));
        break;
    case 120:
        PlaceEffect(48, actorAt + Vector3{0.0f, 15.0f, 0.0f}, !playerSide);
        co_yield zaltro::New<WaitForSeconds>(0.5f);
        // Fourteen separate rolls, each passing on 0 to 14, so one cast can inflict several
        // statuses or none. The loop index is the status number up to 11; 12 and 13 stand for
        // statuses 16 and 17.
        for (int32_t i = 0; i <= 13; ++i)
        {
            if (Random::RangeInteger(0, 100) > 14)
                continue;
            if (i == 1)
                co_yield Run(InflictStatusRoutine(target, 1, Random::RangeInteger(1, 3)));
            else if (i == 7)
                co_yield Run(InflictStatusRoutine(target, 7, 10));
            else if (i < 12)
                co_yield Run(InflictStatusRoutine(target, i, Random::RangeInteger(2, 4)));
            else
                co_yield Run(InflictStatusRoutine(target, i == 12 ? 16 : 17, Random::RangeInteger(2, 4)));
        }
        break;
    case 121:
    case 122:
    {
        SpawnEffectAt(49, actorObject);
        co_yield zaltro::New<WaitForSeconds>(0.5f);
        const int32_t d = target->mainElement;
        // A target without a kind ends the skill with a message. The break leaves the switch, so
        // the closing motion and the checks below still run.
        if (d == 0)
        {
            co_yield Run(MessageRoutine(Text(TextIds::kNothingHappens)));
            break;
        }
        if (skillId == 121)
        {
            // The change is shown once (a second identical pass would repeat the line).
            const bool hadKind = actor->mainElement != 0 || actor->offElement != 0;
            // The caster takes the opposite of the target's kind: against kind 3 it becomes 4. A
            // hand without a kind stays without one.
            const int32_t e = Opposite(d);
            if (actor->mainElement != 0)
                actor->mainElement = e;
            if (actor->offElement != 0)
                actor->offElement = e;
            if (hadKind)
                co_yield Run(
                    MessageRoutine(String::Concat(String::Concat(actor->displayName, Text(TextIds::kTakesOnTheKind)),
                                                  Text(TextIds::ElementName(e)))));
            else
                co_yield Run(MessageRoutine(Text(TextIds::kNoKindToTake)));
        }
        else
        {
            // The other five minimum resistances are added to both ends of the range for the
            // target's kind and are not themselves reduced. With d = 2 and minimums 5, 10, 0, 3,
            // 2, 0, the second minimum rises from 10 to 20 and its maximum by the same 10.
            for (int32_t i = 0; i < 6; ++i)
            {
                if (i == d - 1)
                    continue;
                const int32_t add = (*actor->resistMin)[i];
                (*actor->resistMin)[d - 1] += add;
                (*actor->resistMax)[d - 1] += add;
            }
            co_yield Run(MessageRoutine(String::Concat(String::Concat(actor->displayName, Text(TextIds::kDropsTheKind)),
                                                       Text(TextIds::ElementName(d)))));
        }
        break;
    }
    default:
        break;
    }

    PlaySkillEndMotion(playerSide, 1.0f);
    // Both sides are checked because trait costs and ripostes can fell the caster too. Revival
    // gets its chance first; a battler still below 1 hp ends the routine, so no counter follows.
    if (player->hp < 1 && player->HasTrait(TraitIds::kRevive))
        co_yield Run(ReviveRoutine(player, playerObject));
    if (player->hp < 1)
        co_return;
    if (enemy->hp < 1 && enemy->HasTrait(TraitIds::kRevive))
        co_yield Run(ReviveRoutine(enemy, CurrentPositionObject()));
    if (enemy->hp < 1)
        co_return;
    // Depth 2 restricts this to casts that were not reflected. Having the first of the two counter
    // traits is enough to announce that one.
    if (!counter && !selfTarget && reflectDepth == 2 && Reflectable(skillId) &&
        (target->HasTrait(TraitIds::kCountersSkillsA) || target->HasTrait(TraitIds::kCountersSkillsB)))
    {
        co_yield Run(TraitAnnounceRoutine(target->HasTrait(TraitIds::kCountersSkillsA) ? TraitIds::kCountersSkillsA
                                                                                       : TraitIds::kCountersSkillsB,
                                          target, targetObject));
        // The target answers with the same skill from its own side, and the true flag stops a
        // counter to the counter.
        co_yield Run(ActionRoutine(!playerSide, skillId, true));
    }
}

zaltro::Iterator BattleController::SkillHitRoutine(Ref<GameObject> targetObject, Ref<GameObject> actorObject,
                                                   Ref<BattlerData> actor, Ref<BattlerData> target, int32_t amount,
                                                   int32_t skillId, int32_t reflectDepth)
{
    // The costs come before everything else, so they are paid and raise the amount even for
    // healing skills. An actor at 80 hp is charged 20, and an amount of 100 becomes 150.
    if (actor->HasTrait(TraitIds::kSkillCostsQuarterHp))
    {
        co_yield Run(TraitAnnounceRoutine(TraitIds::kSkillCostsQuarterHp, actor, actorObject));
        co_yield Run(DamageRoutine(actorObject, actor, actor, false, int32_t(float(actor->hp) * 0.25f), false));
        amount = int32_t(float(amount) * 1.5f);
    }
    // With both traits the second cost is taken from the hp left after the first, and the gains
    // multiply: 100 becomes 150 and then 300.
    if (actor->HasTrait(TraitIds::kSkillCostsHalfHp))
    {
        co_yield Run(TraitAnnounceRoutine(TraitIds::kSkillCostsHalfHp, actor, actorObject));
        co_yield Run(DamageRoutine(actorObject, actor, actor, false, int32_t(float(actor->hp) * 0.5f), false));
        amount *= 2;
    }
    // Healing leaves here, before guards, blocks, the reflection boost and the riposte.
    if (skillId >= 108 && skillId <= 112)
    {
        co_yield Run(HealRoutine(targetObject, actor, amount, false));
        co_return;
    }
    const int32_t kind = actor->mainElement;
    // A party member whose shield has the kind of the attack is healed by the amount instead of
    // hurt. The kind is compared hand by hand, so a shield in one hand does not count with the
    // other hand's kind.
    if (target->HasTrait(TraitIds::kShieldElementGuard) && kind != 0 && skillId >= 104 && skillId <= 106 &&
        target->isPartyMember &&
        ((target->mainHandShield && target->mainElement == kind) ||
         (target->offHandShield && target->offElement == kind)))
    {
        co_yield Run(TraitAnnounceRoutine(TraitIds::kShieldElementGuard, target, targetObject));
        co_yield Run(HealRoutine(targetObject, target, amount, false));
        co_return;
    }
    if ((target->HasTrait(TraitIds::kShieldBlockLight) || target->HasTrait(TraitIds::kShieldBlockMedium) ||
         target->HasTrait(TraitIds::kShieldBlockHeavy)) &&
        target->isPartyMember)
    {
        // The chances add up when several traits are held: light and heavy together give 60, all
        // three give 90. The announcement names the strongest one.
        const int32_t chance = (target->HasTrait(TraitIds::kShieldBlockLight) ? 20 : 0) +
                               (target->HasTrait(TraitIds::kShieldBlockMedium) ? 30 : 0) +
                               (target->HasTrait(TraitIds::kShieldBlockHeavy) ? 40 : 0);
        const int32_t blockTrait = target->HasTrait(TraitIds::kShieldBlockHeavy)    ? TraitIds::kShieldBlockHeavy
                                   : target->HasTrait(TraitIds::kShieldBlockMedium) ? TraitIds::kShieldBlockMedium
                                                                                    : TraitIds::kShieldBlockLight;
        // The off hand is tried before the main hand, and each shield rolls for itself. Two blocks
        // halve the amount twice, so 100 becomes 50 and then 25.
        for (int32_t hand = 1; hand >= 0; --hand)
        {
            const bool holds = hand == 1 ? target->offHandShield : target->mainHandShield;
            if (!holds || Random::RangeInteger(0, 100) >= chance)
                continue;
            co_yield Run(TraitAnnounceRoutine(blockTrait, target, targetObject));
            playerAnimator->PlayAction(true, hand == 1, true, nullptr, 0.5f);
            Ref<GameObject> sound = zaltro::Cast<GameObject>(
                OrvexEngine::InstantiateAt((*GameState::assets->soundObjects)[0],
                                           targetObject->get_transform()->get_position(), Quaternion::get_identity()));
            spawnedObjects->Add(sound);
            GameSystem::PlaySoundWhenFlagged(sound->GetComponent<OrvexEngine::AudioSource>());
            // Halves are rounded up, so 25 becomes 13.
            amount = int32_t(float(amount) * 0.5f + 0.5f);
            co_yield Run(MessageRoutine(String::Concat(target->displayName, Text(TextIds::kBlocks))));
            // An off-hand block can also bring statuses on the blocker itself: trait 257 gives
            // status 15 and trait 258 gives status 12, both if both traits are held.
            if (hand == 1)
                for (auto [trait, status] : {std::pair{257, 15}, std::pair{258, 12}})
                    if (target->HasTrait(trait))
                    {
                        co_yield Run(TraitAnnounceRoutine(trait, target, targetObject));
                        co_yield zaltro::New<WaitForSeconds>(0.5f);
                        SpawnEffectAt(52, targetObject);
                        co_yield Run(InflictStatusRoutine(target, status, 2));
                    }
        }
    }
    // The side comes from attackerIsPlayer, not from this call's actor, who after a reflection is
    // the battler that threw the skill back.
    Ref<BattlerData> side = attackerIsPlayer ? player : enemy;
    // A depth of 1 or 0 means the skill was reflected at least once. One reflection doubles the
    // amount and two quadruple it: 100 becomes 200 at depth 1 and 400 at depth 0.
    if (side->HasTrait(TraitIds::kReflectBoost) && reflectDepth <= 1)
        amount = (2 - reflectDepth) * amount * 2;
    co_yield Run(DamageRoutine(targetObject, actor, target, false, amount, false));
    // A target that survives strikes back once for each shield held. Each riposte is a fifth of
    // the amount after blocks and boost, cut to a whole number, so 100 with two shields returns 20
    // twice. It goes straight to DamageRoutine and so meets none of the guards and blocks above.
    if (target->hp > 0 && target->HasTrait(TraitIds::kShieldRiposte) && target->isPartyMember &&
        (target->mainHandShield || target->offHandShield))
    {
        for (int32_t hand = 0; hand < 2; ++hand)
        {
            if (!(hand == 0 ? target->mainHandShield : target->offHandShield))
                continue;
            co_yield Run(TraitAnnounceRoutine(TraitIds::kShieldRiposte, target, targetObject));
            co_yield zaltro::New<WaitForSeconds>(0.5f);
            playerAnimator->PlayAction(true, hand == 1, true, nullptr, 0.5f);
            SpawnEffectAt(21, targetObject);
            co_yield Run(DamageRoutine(actorObject, target, actor, false, int32_t(float(amount) * 0.2f), false));
        }
    }
}
