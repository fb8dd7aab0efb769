// Physical strikes: the normal attack (one strike per usable hand), the
// counter-attack of a member whose trait fired, and the resolution of one
// landed strike (boosts, evasion, blocks, guards, the damage, drain,
// weakening and the target's answer).

#include "audio/Audio.h"
#include "core/app/Application.h"
#include "core/coroutines/YieldInstruction.h"
#include "core/math/Geometry.h"
#include "core/objects/Transform.h"
#include "game/battle/BattleController.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/TraitIds.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/TextIds.h"
#include "game/scene/GameSystem.h"
#include "game/scene/effects/EffectAnimator.h"
#include "game/scene/formulas/GameFormula.h"

using OrvexEngine::Quaternion;
using OrvexEngine::Random;
using OrvexEngine::WaitForSeconds;

namespace
{
// A counter above 0 means the status is active. The strike code below counts 0 to 11 as ailments
// and 12 to 22 as boons.
int32_t Status(const Ref<BattlerData>& b, int32_t s)
{
    return (*b->statusCounters)[s];
}

int32_t Times(int32_t d, float f)
{
    return int32_t(float(d) * f + 0.5f);
}

// The upper bound is exclusive, so results run from 0 to 99: R() <= 29 and R() < 30 are the same
// 30 in 100 chance.
int32_t R()
{
    return Random::RangeInteger(0, 100);
}
} // namespace

// Equipment rows lie flat, five per member, so member 2's hand 1 is row 11. A missing row counts
// as not usable instead of raising an error.
bool BattleController::HandUsable(int32_t hand)
{
    Ref<SaveTableRecord::Rows> rows = SaveTables::EquipRows(GameState::saveSlot->record);
    const int32_t index = memberIndex * 5 + hand;
    if (index < 0 || index >= rows->get_Length() || (*rows)[index] == nullptr)
        return false;
    return RowValues::Int((*rows)[index], 0) < (*GameState::IdBounds())[7];
}

// Keeps the same conditions as the choice of hands in PhysicalAttackRoutine. Change both together,
// or a member reported as able to strike ends up in the empty-handed branch there.
bool BattleController::MemberCanStrike()
{
    if (HandUsable(0) || HandUsable(1))
        return true;
    return player->HasTrait(TraitIds::kStrikesWithShields) && player->isPartyMember &&
           (player->mainHandShield || player->offHandShield);
}

// Runs one strike per hand from first to last and waits for each step's routine before going on.
// The critical flag comes from the caller and holds for both hands, while hit and damage are
// worked out per hand.
zaltro::Iterator BattleController::PhysicalAttackRoutine(bool playerSide, bool critical, bool selfTarget, bool counter)
{
    Ref<BattlerData> attacker = playerSide ? player : enemy;
    Ref<GameObject> attackerObject = playerSide ? playerObject : CurrentPositionObject();
    Ref<BattlerData> target = selfTarget ? attacker : (playerSide ? enemy : player);
    Ref<GameObject> targetObject = selfTarget ? attackerObject : (playerSide ? CurrentPositionObject() : playerObject);
    // The enemy side keeps this default range of 0 to 0, which is a single strike.
    int32_t first = 0, last = 0;
    if (playerSide)
    {
        bool a = HandUsable(0), b = HandUsable(1);
        if (attacker->HasTrait(TraitIds::kStrikesWithShields) && attacker->isPartyMember)
        {
            a = a || attacker->mainHandShield;
            b = b || attacker->offHandShield;
        }
        // Both hands give the range 0 to 1, hand 0 alone 0 to 0, hand 1 alone 1 to 1. With
        // neither, the turn ends after the messages, without a hit roll.
        if (a)
            last = b ? 1 : 0;
        else if (b)
            first = last = 1;
        else
        {
            co_yield Run(MessageRoutine(String::Concat(player->displayName, Text(TextIds::kStrikesEmptyHanded))));
            co_yield Run(MessageRoutine(
                String::Concat(player->displayName, Text(TextIds::kGetsTheFirstMove), enemy->displayName)));
            co_yield zaltro::New<WaitForSeconds>(0.5f);
            co_return;
        }
    }
    for (int32_t h = first; h <= last; ++h)
    {
        PlayStrikeMotion(playerSide, h, 1.0f);
        // A miss ends only this hand's strike; the other hand still gets its own roll.
        if (!RollHit(attacker, target, -1))
        {
            co_yield Run(MissRoutine(targetObject, attacker->displayName));
            continue;
        }
        const int32_t damage = GameFormula::ComputeDamage(attacker, target, critical, h == 0);
        co_yield zaltro::New<WaitForSeconds>(0.5f);
        co_yield Run(HitSparksRoutine(targetObject, critical));
        co_yield Run(PhysicalHitRoutine(playerSide, selfTarget, damage, critical, counter));
        // Applies only between the two strikes of a two-handed attack. Both sides are checked
        // because the target's answer to the first strike may have knocked out the attacker. After
        // the last strike nothing is revived here.
        if (h == 0 && first == 0 && last == 1)
        {
            if (player->hp <= 0 && player->HasTrait(TraitIds::kRevive))
            {
                co_yield Run(ReviveRoutine(player, playerObject));
                // A revival that leaves hp at 0 ends the attack before the second hand.
                if (player->hp <= 0)
                    co_return;
            }
            if (enemy->hp <= 0 && enemy->HasTrait(TraitIds::kRevive))
            {
                co_yield Run(ReviveRoutine(enemy, CurrentPositionObject()));
                if (enemy->hp <= 0)
                    co_return;
            }
            // A knocked-out side takes no second strike.
            if (player->hp <= 0 || enemy->hp <= 0)
                co_return;
        }
    }
}

zaltro::Iterator BattleController::CounterAttackRoutine(bool playerSide)
{
    Ref<BattlerData> attacker = playerSide ? player : enemy;
    Ref<BattlerData> target = playerSide ? enemy : player;
    Ref<GameObject> targetObject = playerSide ? CurrentPositionObject() : playerObject;
    int32_t first = 0, last = 0;
    if (playerSide)
    {
        // A member holding a kind item in hand B only makes no strike, as before.
        first = attacker->mainHandShield ? 0 : 1;
        // Hand 0 alone gives the range 0 to 0 and both hands 0 to 1. Without hand 0 the range is 1
        // to 0, so the loop body does not run.
        last = attacker->mainHandShield && attacker->offHandShield ? 1 : 0;
    }
    // Rolled once before the loop, so both counter strikes share the result.
    const bool critical = GameFormula::RollSpecialHit(attacker, target);
    for (int32_t h = first; h <= last; ++h)
    {
        PlayStrikeMotion(playerSide, h, 1.0f);
        if (RollHit(attacker, target, -1))
        {
            const int32_t damage = GameFormula::ComputeDamage(attacker, target, critical, h == 0);
            co_yield zaltro::New<WaitForSeconds>(0.5f);
            co_yield Run(HitSparksRoutine(targetObject, critical));
            co_yield zaltro::New<WaitForSeconds>(0.8f);
            // Passing true for counter keeps this hit from being parried or answered, which stops
            // two battlers from countering each other without end.
            co_yield Run(PhysicalHitRoutine(playerSide, false, damage, critical, true));
        }
        else
            co_yield Run(MissRoutine(targetObject, attacker->displayName));
    }
}

// Resolves a strike that has already passed its hit roll. The order matters: the attacker's boosts
// raise d, the target may then cancel the strike, blocks and guards cut what is left, and only
// then come damage, drain, weakening and answer. Factors compound on the running value: 100 with
// the full health and ailing boosts becomes 150, then 300, and one block makes it 150.
zaltro::Iterator BattleController::PhysicalHitRoutine(bool playerSide, bool selfTarget, int32_t damage, bool critical,
                                                      bool counter)
{
    Ref<BattlerData> attacker = playerSide ? player : enemy;
    Ref<GameObject> attackerObject = playerSide ? playerObject : CurrentPositionObject();
    Ref<BattlerData> target = selfTarget ? attacker : (playerSide ? enemy : player);
    Ref<GameObject> targetObject = selfTarget ? attackerObject : (playerSide ? CurrentPositionObject() : playerObject);
    int32_t d = damage;

    if (playerSide && player->id == 3 && enemy->flagB)
        d = Times(d, 1.1f);
    // Each active ailment on the target adds half the damage again: with three of them the factor
    // is 2.5, so 40 becomes 100.
    if (attacker->HasTrait(TraitIds::kHitsHarderPerTargetAilment))
    {
        int32_t n = 0;
        for (int32_t s = 0; s <= 11; ++s)
            n += Status(target, s) > 0 ? 1 : 0;
        if (n > 0)
        {
            d = Times(d, float(n) * 0.5f + 1.0f);
            co_yield Run(TraitAnnounceRoutine(TraitIds::kHitsHarderPerTargetAilment, attacker, attackerObject));
            co_yield Run(MessageRoutine(String::Concat(attacker->displayName, Text(TextIds::kStrikesHarder))));
        }
    }
    // Needs hp exactly at the maximum. An answer to the first hand's strike can therefore cost the
    // second hand this boost.
    if (attacker->HasTrait(TraitIds::kFullHealthStrike) && attacker->hp == (*attacker->stats)[0])
    {
        SpawnEffectAt(52, attackerObject);
        d = Times(d, 1.5f);
        co_yield Run(TraitAnnounceRoutine(TraitIds::kFullHealthStrike, attacker, attackerObject));
        co_yield Run(MessageRoutine(String::Concat(attacker->displayName, Text(TextIds::kStrikesHarder))));
    }
    // Doubles once, however many ailments the attacker has, unlike the boosts that count statuses.
    if (attacker->HasTrait(TraitIds::kDoublesWhileAiling))
    {
        bool any = false;
        for (int32_t s = 0; s <= 11; ++s)
            any = any || Status(attacker, s) > 0;
        if (any)
        {
            d *= 2;
            co_yield Run(TraitAnnounceRoutine(TraitIds::kDoublesWhileAiling, attacker, attackerObject));
            co_yield Run(MessageRoutine(String::Concat(attacker->displayName, Text(TextIds::kStrikesHarder))));
        }
    }
    // Counts the attacker's own statuses 12 to 22 at half the damage each, so two of them double
    // the hit.
    if (attacker->HasTrait(TraitIds::kHitsHarderPerOwnBoon))
    {
        int32_t n = 0;
        for (int32_t s = 12; s <= 22; ++s)
            n += Status(attacker, s) > 0 ? 1 : 0;
        if (n > 0)
        {
            d = Times(d, float(n) * 0.5f + 1.0f);
            co_yield Run(TraitAnnounceRoutine(TraitIds::kHitsHarderPerOwnBoon, attacker, attackerObject));
            co_yield Run(MessageRoutine(String::Concat(attacker->displayName, Text(TextIds::kStrikesHarder))));
        }
    }

    // Ends the strike before any damage, so drain, weakening and answer do not happen either. The
    // boosts above have already been announced by then.
    if (Status(target, 32) > 0)
    {
        SpawnEffectAt(23, targetObject);
        co_yield Run(MessageRoutine(String::Concat(target->displayName, Text(TextIds::kStandsAgain))));
        co_return;
    }
    // Statuses 1 and 3 each rule out the parry and the dodge below, but not the shield blocks.
    const bool awake = Status(target, 1) < 1 && Status(target, 3) < 1;
    // A 20 in 100 chance, rolled last so that no number is drawn unless the other conditions hold.
    // The isPartyMember test belongs with CounterAttackRoutine(true), which strikes from the
    // player's side.
    if (target->HasTrait(TraitIds::kShieldParry) && !counter && !selfTarget && awake && target->isPartyMember &&
        (target->mainHandShield || target->offHandShield) && R() <= 19)
    {
        co_yield Run(TraitAnnounceRoutine(TraitIds::kShieldParry, target, targetObject));
        co_yield zaltro::New<WaitForSeconds>(0.5f);
        co_yield Run(MessageRoutine(String::Concat(target->displayName, Text(TextIds::kDodges))));
        co_yield Run(CounterAttackRoutine(true));
        co_return;
    }
    // Has no counter test, so a counter strike can be dodged too, at 30 in 100.
    if (target->HasTrait(TraitIds::kDodges) && awake && R() < 30)
    {
        co_yield Run(TraitAnnounceRoutine(TraitIds::kDodges, target, targetObject));
        co_yield zaltro::New<WaitForSeconds>(0.5f);
        SpawnEffectAt(55, targetObject);
        co_yield Run(MessageRoutine(String::Concat(target->displayName, Text(TextIds::kStandsAgain))));
        co_return;
    }
    if ((target->HasTrait(TraitIds::kShieldBlockLight) || target->HasTrait(TraitIds::kShieldBlockMedium) ||
         target->HasTrait(TraitIds::kShieldBlockHeavy)) &&
        target->isPartyMember)
    {
        // The chances of the block traits add up: light and heavy together give 80. All three give
        // 120, which is above any roll, so each shield held then blocks.
        const int32_t chance = (target->HasTrait(TraitIds::kShieldBlockLight) ? 20 : 0) +
                               (target->HasTrait(TraitIds::kShieldBlockMedium) ? 40 : 0) +
                               (target->HasTrait(TraitIds::kShieldBlockHeavy) ? 60 : 0);
        // Only the strongest trait owned is announced, even when several add to the chance.
        const int32_t blockTrait = target->HasTrait(TraitIds::kShieldBlockHeavy)    ? TraitIds::kShieldBlockHeavy
                                   : target->HasTrait(TraitIds::kShieldBlockMedium) ? TraitIds::kShieldBlockMedium
                                                                                    : TraitIds::kShieldBlockLight;
        // The off hand goes first and each shield makes its own roll. Two blocks quarter the
        // damage: 100 becomes 50, then 25.
        for (int32_t hand = 1; hand >= 0; --hand)
        {
            const bool holds = hand == 1 ? target->offHandShield : target->mainHandShield;
            if (!holds || R() >= chance)
                continue;
            co_yield Run(TraitAnnounceRoutine(blockTrait, target, targetObject));
            playerAnimator->PlayAction(true, hand == 1, true, nullptr, 0.5f);
            Ref<GameObject> sound = zaltro::Cast<GameObject>(
                OrvexEngine::InstantiateAt((*GameState::assets->soundObjects)[0],
                                           targetObject->get_transform()->get_position(), Quaternion::get_identity()));
            // Listed so that EndRun removes the sound object with the rest of the run.
            spawnedObjects->Add(sound);
            GameSystem::PlaySoundWhenFlagged(sound->GetComponent<OrvexEngine::AudioSource>());
            d = Times(d, 0.5f);
            co_yield Run(MessageRoutine(String::Concat(target->displayName, Text(TextIds::kBlocks))));
            // Only an off-hand block grants these. The status goes to the blocker, not the
            // attacker, and both 15 and 12 lie in the range that kHitsHarderPerOwnBoon counts.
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

    // Only one guard applies. With 27 and 28 both active, 27 wins and the damage drops by a
    // quarter, not by half.
    if (Status(target, 27) > 0)
    {
        d = Times(d, 0.75f);
        co_yield Run(MessageRoutine(String::Concat(target->displayName, Text(TextIds::kHoldsBack))));
    }
    else if (Status(target, 28) > 0)
    {
        d = Times(d, 0.5f);
        co_yield Run(MessageRoutine(String::Concat(target->displayName, Text(TextIds::kHoldsBack))));
    }
    co_yield Run(DamageRoutine(targetObject, attacker, target, critical, d, false));
    // Cleared after the damage, so the target could neither parry nor dodge this hit, and before
    // the traits below, so that a status 3 inflicted by the same strike is not wiped at once.
    if (Status(target, 3) > 0)
    {
        (*target->statusCounters)[3] = 0;
        co_yield Run(MessageRoutine(String::Concat(target->displayName, Text(TextIds::kWakesUp))));
    }

    // An attacker with no hp left is not healed, so a drain cannot bring it back.
    if (attacker->hp >= 1)
    {
        // Shares for traits 217 to 220 in that order, indexed by t - 217.
        const float drains[4] = {0.1f, 0.2f, 0.3f, 0.5f};
        bool drains_ = playerSide && attacker->id == 34;
        for (int32_t t = 217; t <= 220; ++t)
            drains_ = drains_ || attacker->HasTrait(t);
        if (drains_)
        {
            SpawnEffectAt(50, targetObject);
            // The drain is based on the strike's damage, capped at 999 unless the attacker has
            // kNoDamageCap, and not on the hp the target really lost.
            int32_t drained = d > 998 && !attacker->HasTrait(TraitIds::kNoDamageCap) ? 999 : d;
            int32_t total = 0;
            // Shares add up: 200 damage with traits 217 and 219 heals 20 + 60 = 80.
            for (int32_t t = 217; t <= 220; ++t)
                if (attacker->HasTrait(t))
                    total += Times(drained, drains[t - 217]);
            if (playerSide && attacker->id == 34)
                total += Times(drained, 0.1f);
            co_yield Run(HealRoutine(attackerObject, attacker, total, false));
        }
        // A second, separate heal of half the attacker's maximum hp, whatever damage the strike
        // did.
        if (attacker->HasTrait(TraitIds::kCriticalHitHeals) && critical)
            co_yield Run(HealRoutine(attackerObject, attacker, Times((*attacker->stats)[0], 0.5f), false));
    }

    if (attacker->HasTrait(TraitIds::kHitLowersDefence) && R() <= 29)
    {
        SpawnEffectAt(9, targetObject);
        // Takes a tenth of the present value, so repeats shrink: 100, 90, 81. Because of the
        // rounding in Times, a value of 4 or less no longer falls.
        target->defenceMin -= Times(target->defenceMin, 0.1f);
        target->defenceMax -= Times(target->defenceMax, 0.1f);
        co_yield Run(MessageRoutine(String::Concat(target->displayName, Text(TextIds::kLosesSomeGuard))));
    }
    if (attacker->HasTrait(TraitIds::kHitLowersStat3) && R() < 30)
    {
        SpawnEffectAt(9, targetObject);
        (*target->stats)[3] -= Times((*target->stats)[3], 0.1f);
        co_yield Run(MessageRoutine(String::Concat(target->displayName, Text(TextIds::kLosesSomeSpeed))));
    }
    if (attacker->HasTrait(TraitIds::kHitInflictsStatus0) && R() <= 39)
    {
        SpawnEffectAt(14, targetObject);
        co_yield Run(InflictStatusRoutine(target, 0, Random::RangeInteger(3, 6)));
    }
    // This trait and the next roll separately for the same status, so an attacker with both has
    // two chances per strike.
    if (attacker->HasTrait(TraitIds::kHitInflictsStatus3A) && R() <= 29)
    {
        SpawnEffectAt(47, targetObject);
        co_yield Run(InflictStatusRoutine(target, 3, Random::RangeInteger(2, 5)));
    }
    if (attacker->HasTrait(TraitIds::kHitInflictsStatus3B) && R() <= 29)
    {
        SpawnEffectAt(51, targetObject);
        co_yield Run(InflictStatusRoutine(target, 3, Random::RangeInteger(2, 5)));
    }

    // Counters and self-inflicted strikes get no answer, which keeps exchanges finite, and a
    // target without hp cannot give one.
    if (counter || selfTarget || target->hp <= 0)
        co_return;
    // The first trait found answers with a whole action and ends the routine, so the status
    // answers below are skipped.
    for (int32_t trait : {240, 242})
        if (target->HasTrait(trait))
        {
            co_yield Run(TraitAnnounceRoutine(trait, target, targetObject));
            co_yield Run(ActionRoutine(!playerSide, -1, true));
            co_return;
        }
    // Each pair is a status and the trait id announced for it, with the return factor at the same
    // index. The lowest active status wins.
    const int32_t answers[3][2] = {{26, 419}, {27, 420}, {28, 421}};
    const float factors[3] = {1.0f, 1.5f, 2.0f};
    for (int32_t i = 0; i < 3; ++i)
        if (Status(target, answers[i][0]) > 0)
        {
            co_yield Run(TraitAnnounceRoutine(answers[i][1], target, targetObject));
            // Returns d as it stands after the target's own guard: under status 27, 80 drops to 60
            // and 90 goes back; under 28, 80 drops to 40 and 80 goes back. It calls DamageRoutine
            // directly, so the attacker gets no parry, dodge or block from this routine.
            co_yield Run(DamageRoutine(attackerObject, target, attacker, false, Times(d, factors[i]), false));
            co_return;
        }
}
