// GameFormula: weapon and elemental damage, the critical, hit and contest rolls.

#include <algorithm>

#include "game/core/EngineApi.h"
#include "game/core/GameState.h"
#include "game/core/TraitIds.h"
#include "game/scene/formulas/FormulaMath.h"
#include "game/scene/formulas/GameFormula.h"
#include "zaltro/register.h"

using FormulaMath::Round;
using FormulaMath::Trunc;
using GameApi::RandomRange;
using GameApi::RandomRangeInt;

namespace
{
// A reference, unlike Stat below, because ComputeDamage sets used-up counters back to 0.
int32_t& Counter(BattlerData* b, int32_t k)
{
    return (*b->statusCounters)[k];
}
int32_t Stat(BattlerData* b, int32_t k)
{
    return (*b->stats)[k];
}

// What differs between weapon and ability element damage: a1 and a2 go with the attacker's two
// traits for the element, a3 with kAttackAffinityScale, and d1 with the defender's
// kDefenceAffinityScale. With ability set, stat 3 of both sides enters each affinity's share.
struct ElementConstants
{
    float a1, a2, d1, a3;
    bool ability;
};
const ElementConstants kWeapon{1.2f, 1.4f, 0.7f, 1.15f, false};
const ElementConstants kAbility{1.1f, 1.2f, 0.6f, 1.3f, true};

// Splits power p of element e over the defender's affinities, weighted by their lower bounds, then
// applies trait and member factors. Elements count from 1, array entries from 0.
int32_t ElementDamage(BattlerData* a, BattlerData* d, int32_t e, int32_t p, const ElementConstants& k)
{
    // 1. The defender's affinities as this computation sees them.
    int32_t lo[6], hi[6];
    for (int32_t j = 0; j < 6; ++j)
    {
        // Adjusted in local copies, so the defender's lists stay unchanged. Status 21 takes
        // precedence over 19, while 33 multiplies on top: a party member's 10 becomes 5, then 10
        // with 21, then 20 with 33.
        lo[j] = (*d->resistMin)[j];
        hi[j] = (*d->resistMax)[j];
        if (d->isPartyMember)
        {
            lo[j] = Trunc(float(lo[j]) * 0.5f);
            hi[j] = Trunc(float(hi[j]) * 0.5f);
        }
        if (Counter(d, 21) >= 1)
        {
            lo[j] *= 2;
            hi[j] *= 2;
        }
        else if (Counter(d, 19) > 0)
        {
            lo[j] = Trunc(float(lo[j]) * 1.5f);
            hi[j] = Trunc(float(hi[j]) * 1.5f);
        }
        if (Counter(d, 33) > 0)
        {
            lo[j] *= 2;
            hi[j] *= 2;
        }
    }
    // 2. The partner element's index and the weakness factor.
    int32_t o = (e % 2 == 1) ? e : e - 2;
    // Elements pair up as 1-2, 3-4 and 5-6, and o is the partner's array index: element 1 gives 1,
    // element 2 gives 0.
    int32_t m = a->HasTrait(TraitIds::kDoubledAffinityWeight) ? 4 : 2;
    // 3 to 5. Spread over the affinities the defender has.
    int32_t sum = 0;
    for (int32_t j = 0; j < 6; ++j)
        sum += lo[j];
    int32_t c = 0;
    // Without affinities there is nothing to weigh by, and the division by sum below would be by
    // zero, so power and stat 3 settle it alone.
    if (sum == 0)
        c = std::max(0, p + Stat(a, 3) - Stat(d, 3));
    else
        for (int32_t j = 0; j < 6; ++j)
        {
            if (lo[j] == 0)
                continue;
            int32_t r = RandomRangeInt(lo[j], hi[j]);
            // Worked example for a weapon, e = 1, p = 40, lower bounds 10 and 30 for elements 1
            // and 2, drawn as such: the own element gives 30 / 2 = 15, weighted 10/40, so 3; the
            // partner gives 10 * 2 = 20, weighted 30/40, so 15. Together that is 18.
            int32_t x = k.ability ? p + Stat(a, 3) - r - Stat(d, 3) : p - r;
            if (j == e - 1)
                x = x / 2;
            else if (j == o)
                x = x * m;
            // A share below 0 counts as 0, so a strong affinity cannot eat into the damage of the
            // others.
            c += Trunc(float(std::max(x, 0)) * (float(lo[j]) / float(sum)));
        }
    // 6. Traits and members, each rounding the running value.
    auto scale = [&c](float f) { c = Round(float(c) * f); };
    if (e >= 1 && e <= 4)
    {
        int32_t partner = (e % 2 == 1) ? e + 1 : e - 1;
        // For e = 3 the attacker's traits are 315 and 316, the partner's 317 and 318, and the
        // defender's protection 324 and 325. A defender holding the partner element's attack
        // traits takes more damage.
        int32_t pFirst = 309 + 2 * e, pSecond = 310 + 2 * e;
        int32_t qFirst = 309 + 2 * partner, qSecond = 310 + 2 * partner;
        int32_t rFirst = 318 + 2 * e, rSecond = 319 + 2 * e;
        if (a->HasTrait(pFirst))
            scale(k.a1);
        if (a->HasTrait(pSecond))
            scale(k.a2);
        if (d->HasTrait(qFirst))
            scale(1.1f);
        if (d->HasTrait(qSecond))
            scale(1.2f);
        if (d->HasTrait(rFirst))
            scale(0.8f);
        if (d->HasTrait(rSecond))
            scale(0.6f);
        if (e == 2 && a->isPartyMember && a->id == 18)
            scale(1.1f);
        if (d->HasTrait(TraitIds::kDefenceAffinityScale))
            scale(k.d1);
        if (a->HasTrait(TraitIds::kAttackAffinityScale))
            scale(k.a3);
    }
    if (e == 5 && a->isPartyMember && a->id == 27)
        scale(1.2f);
    if (d->HasTrait(TraitIds::kHalvesElementDamageTaken))
        scale(0.5f);
    if (a->isPartyMember && a->id == 53)
        scale(1.05f);
    else if (d->isPartyMember && d->id == 20)
        scale(0.85f);
    return std::max(c, 0);
}
} // namespace

// Not a mere calculation: it draws random numbers and uses up one of the attacker's counters 29 to
// 31.
int32_t GameFormula::ComputeDamage(Ref<BattlerData> attacker, Ref<BattlerData> defender, bool ignoreDefence,
                                   bool useMainWeapon)
{
    BattlerData* a = attacker.operator->();
    BattlerData* d = defender.operator->();
    int32_t w = useMainWeapon ? RandomRangeInt(a->mainAttackMin, a->mainAttackMax)
                              : RandomRangeInt(a->offAttackMin, a->offAttackMax);
    int32_t def = RandomRangeInt(d->defenceMin, d->defenceMax);
    // Rounded half up, so a party member's roll of 7 counts as 4.
    if (d->isPartyMember)
        def = Round(float(def) * 0.5f);
    if (Counter(d, 20) >= 1)
        def = Trunc(float(def) * 2.0f);
    else if (Counter(d, 18) >= 1)
        def = Trunc(float(def) * 1.5f);
    int32_t g = Stat(a, 1) + w;
    // Only the first active counter is used and cleared; the others wait for a later call.
    if (Counter(a, 29) >= 1)
    {
        g = g * 2;
        Counter(a, 29) = 0;
    }
    else if (Counter(a, 30) >= 1)
    {
        g = Trunc(float(g) * 2.5f);
        Counter(a, 30) = 0;
    }
    else if (Counter(a, 31) >= 1)
    {
        g = g * 3;
        Counter(a, 31) = 0;
    }
    // A minimum share of the attack, taken after the multipliers and before defence. With g = 100,
    // a draw of 0.3, defence 60 and stat 4 at 25, 15 would remain, so the floor of 30 counts
    // instead.
    int32_t floor = Trunc(float(g) * RandomRange(0.2f, 0.4f));
    if (ignoreDefence)
    {
        if (a->isPartyMember && a->id == 33)
            floor = Trunc(float(floor) * 1.1f);
    }
    else
        g = g - (Counter(d, 33) > 0 ? def << 1 : def) - Stat(d, 4);
    int32_t base = std::max(std::max(g, floor), 1);
    int32_t e = useMainWeapon ? a->mainElement : a->offElement;
    int32_t lo = useMainWeapon ? a->mainElementMin : a->offElementMin;
    int32_t hi = useMainWeapon ? a->mainElementMax : a->offElementMax;
    int32_t p = RandomRangeInt(lo, hi);
    // The trait adds a second independent draw, not a doubled first one.
    if (a->HasTrait(TraitIds::kExtraWeaponElementDamage))
        p += RandomRangeInt(lo, hi);
    return base + ComputeWeaponElementDamage(attacker, defender, e, p);
}

int32_t GameFormula::ComputeWeaponElementDamage(Ref<BattlerData> attacker, Ref<BattlerData> defender, int32_t element,
                                                int32_t power)
{
    return ElementDamage(attacker.operator->(), defender.operator->(), element, power, kWeapon);
}

int32_t GameFormula::ComputeAbilityElementDamage(Ref<BattlerData> attacker, Ref<BattlerData> defender, int32_t element,
                                                 int32_t power)
{
    return ElementDamage(attacker.operator->(), defender.operator->(), element, power, kAbility);
}

bool GameFormula::RollSpecialHit(Ref<BattlerData> attacker, Ref<BattlerData> defender)
{
    BattlerData* a = attacker.operator->();
    BattlerData* d = defender.operator->();
    float x = float(RandomRangeInt(0, 100));
    if (a->isPartyMember && (a->id == 56 || a->id == 30))
        x *= 1.1f;
    // With stat 5 at 120 against 20 the limit is (120 - 10) / 11 = 10, so an unscaled draw below
    // 10 succeeds. A limit of 0 or less cannot be met.
    return x < (float(Stat(a, 5)) - 0.5f * float(Stat(d, 5))) / 11.0f;
}

bool GameFormula::RollEffectChance(Ref<BattlerData> attacker, Ref<BattlerData> defender, int32_t chance)
{
    BattlerData* a = attacker.operator->();
    BattlerData* d = defender.operator->();
    if (d->isPartyMember && (d->id == 56 || d->id == 35))
        chance = Trunc(float(chance) * 0.9f);
    // Stat 2 at 100 and stat 5 at 40 against stat 2 at 110 give 110 / 55 = 2, which turns a chance
    // of 30 into 60 percent.
    float ratio = (float(Stat(a, 2)) + 0.25f * float(Stat(a, 5))) / (0.5f * float(Stat(d, 2)));
    return RandomRange(0.0f, 1.0f) <= float(chance) * ratio / 100.0f;
}

bool GameFormula::RollContest(Ref<BattlerData> attacker, Ref<BattlerData> defender)
{
    BattlerData* a = attacker.operator->();
    BattlerData* d = defender.operator->();
    float mine = float(Stat(a, 2) + RandomRangeInt(0, Stat(a, 5) + 1));
    float theirs = float(Stat(d, 2) + RandomRangeInt(0, Stat(d, 5) + 1));
    // A tie goes to the attacker.
    return mine >= theirs;
}

namespace
{
// The shared state's formula field is of this class.
const GameState::FieldType kGameFormulaField{"formula", [] { return zaltro::TypeOf<Ref<GameFormula>>(); }};
} // namespace

ZALTRO_CLASS(GameFormula, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
}
