// The special weapon techniques 8 to 36: element strikes and range
// conversions on a copy of the attacker, status strikes, sacrifice strikes,
// the sure, finishing and armour-piercing strikes, flurries, critical
// strikes and the steal strike.

#include "System/Number.h"
#include "core/app/Application.h"
#include "core/coroutines/YieldInstruction.h"
#include "core/objects/Transform.h"
#include "game/battle/BattleController.h"
#include "game/battle/view/BattleFigures.h"
#include "game/core/GameState.h"
#include "game/core/texts/TextIds.h"
#include "game/scene/effects/EffectAnimator.h"
#include "game/scene/formulas/BattlerTraitRules.h"
#include "game/scene/formulas/GameFormula.h"

using OrvexEngine::Color;
using OrvexEngine::Random;
using OrvexEngine::WaitForSeconds;

namespace
{
// Techniques 8 to 13 turn the weapon into element k.
constexpr int32_t kElementOf[6] = {1, 3, 4, 2, 6, 5};
// Status strikes: effect, status, turns, the highest draw that lands (99 = always).
struct StatusStrike
{
    // The draw runs from 0 to 99 and lands when it is not above the limit, so 59 means 60 in 100
    // and 49 means 50 in 100.
    int32_t technique, effect, status, turns, below;
};
constexpr StatusStrike kStatusStrikes[] = {{18, 9, 8, 3, 99},  {19, 9, 11, 3, 99}, {20, 9, 9, 3, 99},
                                           {24, 10, 2, 4, 59}, {25, 13, 4, 3, 49}, {26, 12, 6, 3, 49},
                                           {27, 11, 6, 1, 59}};

// A hand without a WeaponGlow is passed over. The colour is written only when the glow goes on,
// which is why callers that switch it off can pass an empty Color.
void Glow(const Ref<OrvexEngine::GameObject>& hand, bool on, Color colour)
{
    if (Ref<WeaponGlow> glow = hand->GetComponent<WeaponGlow>(); glow != nullptr)
    {
        glow->set_enabled(on);
        if (on)
            glow->colour = colour;
    }
}
} // namespace

// Works in two stages. Before the loop, the technique's changes are made once on copies, so that
// both hands strike with the same altered values. Then each hand in the range takes one of three
// paths: the flurries 31 to 33, the strikes 28 and 36 that skip the hit roll, or the standard
// strike, into which the other techniques hook their extras.
zaltro::Iterator BattleController::SpecialTechniqueRoutine(bool playerSide, bool critical, bool selfTarget,
                                                           int32_t technique, bool counter, int32_t first, int32_t last)
{
    Ref<BattlerData> attacker = playerSide ? player : enemy;
    Ref<GameObject> attackerObject = playerSide ? playerObject : CurrentPositionObject();
    Ref<BattlerData> defender = selfTarget ? attacker : (playerSide ? enemy : player);
    Ref<GameObject> defenderObject =
        selfTarget ? attackerObject : (playerSide ? CurrentPositionObject() : playerObject);
    // The id handed to RollHit. It stays -1 for the standard strikes that set nothing here, such
    // as 29, 30 and 34; 8 to 20 and 24 to 27 pass their own id.
    int32_t k = -1;
    Ref<BattlerData> striker = attacker;         // the attacker in the hit roll and the formula
    Ref<BattlerData> formulaDefender = defender; // the defender in the formula

    if (technique >= 8 && technique <= 17)
    {
        // The conversions rewrite attack, element and stat values, so they work on a copy; on the
        // attacker itself they would outlast the technique.
        striker = FullCopy(attacker);
        BattlerData* c = striker.get();
        k = technique;
        if (technique <= 13)
        {
            // Technique 8 reads entry 0 and gets element 1, technique 9 entry 1 and element 3,
            // technique 13 entry 5 and element 5.
            const int32_t element = kElementOf[technique - 8];
            // The attack range is added to the element range before it is cleared below; the other
            // way round the damage would be lost. Attack 5 to 8 with element 2 to 3 becomes
            // element 7 to 11 and attack 0 to 0.
            c->mainElementMin += c->mainAttackMin;
            c->mainElementMax += c->mainAttackMax;
            c->offElementMin += c->offAttackMin;
            c->offElementMax += c->offAttackMax;
            c->mainElement = c->offElement = element;
            c->mainAttackMin = c->mainAttackMax = c->offAttackMin = c->offAttackMax = 0;
            if (playerSide)
            {
                // Elements count from 1 and the colour list from 0. The stored channels run up to
                // 255 and are scaled to the range 0 to 1.
                const Color raw = (*GameState::KindColours())[element - 1];
                const Color colour{raw.r / 255.0f, raw.g / 255.0f, raw.b / 255.0f, raw.a / 255.0f};
                Glow(playerAnimator->propRightA, true, colour);
                Glow(playerAnimator->propLeftA, true, colour);
            }
        }
        else if (technique == 14)
        {
            // The reverse of the element strikes: element damage moves into the attack range and
            // the hands lose their glow.
            c->mainAttackMin += c->mainElementMin;
            c->mainAttackMax += c->mainElementMax;
            c->offAttackMin += c->offElementMin;
            c->offAttackMax += c->offElementMax;
            c->mainElementMin = c->mainElementMax = c->offElementMin = c->offElementMax = 0;
            if (playerSide)
            {
                Glow(playerAnimator->propRightA, false, Color{});
                Glow(playerAnimator->propLeftA, false, Color{});
            }
        }
        else if (technique == 15)
        {
            // Each hand is converted on its own. A hand without an element keeps its plain attack,
            // since there is no element to carry the damage.
            if (c->mainElement > 0)
            {
                c->mainElementMin += c->mainAttackMin;
                c->mainElementMax += c->mainAttackMax;
                c->mainAttackMin = c->mainAttackMax = 0;
            }
            if (c->offElement >= 1)
            {
                c->offElementMin += c->offAttackMin;
                c->offElementMax += c->offAttackMax;
                c->offAttackMin = c->offAttackMax = 0;
            }
        }
        else
        {
            // Technique 16 moves half of stat 2 into the attack, 17 all of it. From 15, technique
            // 16 gets int(7.5 + 0.5) = 8 and leaves the copy with 8, while 17 adds 15 and leaves
            // 0. An empty off hand is raised too, but the caller's hand range keeps it from
            // striking. The stat is written through the stats array, so the attacker keeps its own
            // value only as long as FullCopy duplicates that array.
            const int32_t b = technique == 16 ? int32_t(float((*c->stats)[2]) * 0.5f + 0.5f) : (*c->stats)[2];
            c->mainAttackMin += b;
            c->mainAttackMax += b;
            c->offAttackMin += b;
            c->offAttackMax += b;
            (*c->stats)[2] = technique == 16 ? b : 0;
        }
    }
    else if (technique == 30)
    {
        // Only the formula sees the defender without defence. The hit roll, the effects and the
        // hit itself go on using the real one, otherwise the damage would land on the copy.
        formulaDefender = FullCopy(defender);
        formulaDefender->defenceMin = formulaDefender->defenceMax = 0;
    }
    else if ((technique >= 18 && technique <= 20) || (technique >= 24 && technique <= 27))
        k = technique;

    for (int32_t h = first; h <= last; ++h)
    {
        const bool handA = h == 0;
        if (technique == 31 || technique == 32 || technique == 33)
        {
            PlayStrikeMotion(playerSide, h, 1.0f);
            co_yield zaltro::New<WaitForSeconds>(0.3f);
            // The upper bound is exclusive: 31 strikes 2 or 3 blows, 32 from 2 to 4, and 33 from 2
            // to 5.
            const int32_t blows = Random::RangeInteger(2, technique - 27);
            SpawnEffectAt(17, defenderObject);
            co_yield zaltro::New<WaitForSeconds>(0.3f);
            const float low = technique == 31 ? 0.4f : technique == 32 ? 0.5f : 0.6f;
            int32_t sum = 0, landed = 0;
            for (int32_t n = 0; n < blows; ++n)
            {
                // Each blow rolls for itself, and a miss adds nothing to the sum or to the count
                // in the message.
                if (!RollHit(attacker, defender, -1))
                {
                    ShowBlowMissed(defenderObject);
                    continue;
                }
                ++landed;
                const float scale = Random::Range(low, low + 0.2f);
                // Each blow is scaled and rounded before it is added. With technique 31 a blow of
                // 20 at a scale of 0.5 adds 10.
                sum += int32_t(float(GameFormula::ComputeDamage(attacker, defender, critical, handA)) * scale + 0.5f);
                co_yield Run(HitSparksRoutine(defenderObject, critical));
            }
            co_yield Run(
                MessageRoutine(String::Concat(String::Concat(defender->displayName, Text(TextIds::kIsStruck)),
                                              System::Int32::ToString(landed), Text(TextIds::kTimesExclaimed))));
            // The blows arrive as one hit with their sum, so hp changes once per hand and not blow
            // by blow. If every blow missed, the sum is 0 and the message counts 0.
            co_yield Run(PhysicalHitRoutine(playerSide, selfTarget, sum, critical, counter));
            continue;
        }
        if (technique == 28 || technique == 36)
        {
            if (technique == 28)
                SpawnEffectAt(18, attackerObject);
            PlayStrikeMotion(playerSide, h, 1.0f);
            // No RollHit comes before this, so 28 and 36 cannot miss.
            const int32_t damage = GameFormula::ComputeDamage(attacker, defender, critical, handA);
            co_yield zaltro::New<WaitForSeconds>(0.5f);
            co_yield Run(HitSparksRoutine(defenderObject, critical));
            co_yield Run(PhysicalHitRoutine(playerSide, selfTarget, damage, critical, counter));
            if (technique == 28)
                continue;
            // A party member cannot be stolen from. This leaves the whole routine, so a second
            // hand does not strike either.
            if (defender->isPartyMember)
                co_return;
            SpawnEffectAt(58, defenderObject);
            co_yield zaltro::New<WaitForSeconds>(0.5f);
            SpawnEffectAt(58, attackerObject);
            co_yield zaltro::New<WaitForSeconds>(0.5f);
            if (defender->flagC)
                co_yield Run(MessageRoutine(Text(TextIds::kNothingLeftToTake)));
            else
            {
                StealFrom(defender);
                co_yield zaltro::New<WaitForSeconds>(0.5f);
                // Marks the defender as emptied. With both hands armed, the first steals and the
                // second gets the message that nothing is left.
                defender->flagC = true;
            }
            continue;
        }

        // The standard strike with the technique's preparation and additions.
        PlayStrikeMotion(playerSide, h, 1.0f);
        // The roll uses the altered striker but the real defender. A miss skips the technique's
        // extras as well, so a sacrifice strike that misses costs no hp.
        if (!RollHit(striker, defender, k))
        {
            co_yield Run(MissRoutine(defenderObject, attacker->displayName));
            continue;
        }
        if (technique == 34 || technique == 35)
        {
            // Technique 35 is always critical, 34 in 60 of 100 draws, and a strike that already is
            // critical draws nothing. The parameter itself is changed, so once the first hand
            // turns critical the second is critical too.
            if (!critical && (technique == 35 || Random::RangeInteger(0, 100) <= 59))
                critical = true;
            if (critical)
                SpawnEffectAt(16, attackerObject);
        }
        if (technique >= 21 && technique <= 23)
        {
            // The same amount is charged to the attacker and dealt to the defender, without the
            // damage formula. From 30 hp, 21 gives 7, 22 gives 15, and 23 gives 29, which spares
            // the last point. It is worked out before DamageRoutine touches the hp, and anew for
            // the second hand.
            const int32_t hp = attacker->hp;
            const int32_t amount = technique == 21   ? int32_t(float(hp) * 0.25f)
                                   : technique == 22 ? int32_t(float(hp) * 0.5f)
                                                     : hp - 1;
            SpawnEffectAt(15, attackerObject);
            co_yield zaltro::New<WaitForSeconds>(0.5f);
            co_yield Run(HitSparksRoutine(defenderObject, critical));
            co_yield Run(DamageRoutine(attackerObject, attacker, attacker, false, amount, false));
            co_yield zaltro::New<WaitForSeconds>(0.5f);
            co_yield Run(PhysicalHitRoutine(playerSide, selfTarget, amount, critical, counter));
            continue;
        }
        int32_t damage = GameFormula::ComputeDamage(striker, formulaDefender, critical, handA);
        if (technique == 29)
        {
            const int32_t maxHp = (*defender->stats)[0];
            // The test keeps a maximum of 0 from causing a division by zero.
            const int32_t q = maxHp == 0 ? 0 : defender->hp / maxHp;
            damage = int32_t(float(damage) * (float(1 - q) * 2.0f + 0.1f) + 0.5f);
        }
        // Techniques 8 to 14 map to effects 1 to 7 in order.
        if (technique >= 8 && technique <= 14)
            SpawnEffectAt(technique - 7, defenderObject);
        else if (technique == 15)
        {
            // Technique 15 leaves the element of each hand as it was, so the effect follows the
            // striking hand, and a hand without one shows none.
            const int32_t element = handA ? striker->mainElement : striker->offElement;
            if (element != 0)
                SpawnEffectAt(element, defenderObject);
        }
        else if (technique == 16 || technique == 17)
            SpawnEffectAt(8, defenderObject);
        co_yield zaltro::New<WaitForSeconds>(0.5f);
        co_yield Run(HitSparksRoutine(defenderObject, critical));
        for (const StatusStrike& s : kStatusStrikes)
            if (s.technique == technique)
            {
                // Each technique has one row at most, so there is a single draw per landed strike.
                // The status is applied before the damage below, and to the real defender.
                const int32_t r = Random::RangeInteger(0, 100);
                if (r <= s.below)
                {
                    SpawnEffectAt(s.effect, defenderObject);
                    BattlerTraitRules::ApplyStatus(defender, s.status, s.turns);
                }
            }
        if (technique == 29)
            SpawnEffectAt(19, defenderObject);
        else if (technique == 30)
            SpawnEffectAt(8, defenderObject);
        co_yield Run(PhysicalHitRoutine(playerSide, selfTarget, damage, critical, counter));
    }
    // The glows changed for techniques 8 to 14 are not put back inside the loop, as the second
    // hand still strikes with them. The sprite is dressed again once, after the last hand.
    if (playerSide && technique >= 8 && technique <= 17)
        DressPlayerSprite();
}
