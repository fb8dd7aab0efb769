/*
 * Runs the timed statuses of a battler, each kept as a count of remaining turns in statusCounters,
 * indexed by status number. ApplyStatus starts a count and changes stats or the attack weight at
 * once; TickStatuses lowers the counts and, for several statuses, takes that change back when a
 * count runs out. The factors in the two methods therefore have to be altered together.
 * ApplyStartTraits feeds the statuses a battler begins with through ApplyStatus, so blocking
 * applies to them too.
 */
#include "game/scene/formulas/BattlerTraitRules.h"

#include <initializer_list>

#include "game/core/GameState.h"
#include "game/core/TraitIds.h"
#include "game/scene/formulas/FormulaMath.h"
#include "zaltro/register.h"

using FormulaMath::Trunc;

namespace
{
struct Block
{
    int32_t status;
    std::initializer_list<int32_t> traits;
};
// Any one listed trait is enough to block its status. Statuses without a row, such as 12 to 15,
// cannot be blocked by a trait.
const Block kBlocks[] = {
    {0, {273, 287, 289, 291}},
    {1, {275, 290, 291}},
    {2, {276, 288, 290, 291}},
    {3, {274, 287, 289, 291}},
    {4, {278, 290, 291}},
    {5, {277, 288, 290, 291}},
    {6, {279, 289, 291}},
    {7, {289, 291, 286}},
    {8, {280, 291}},
    {9, {281, 291}},
    {10, {282, 291}},
    {11, {283, 291}},
    {16, {284}},
    {17, {285}},
};

bool Blocked(BattlerData* b, int32_t s)
{
    for (const Block& block : kBlocks)
    {
        if (block.status != s)
            continue;
        for (int32_t t : block.traits)
            if (b->HasTrait(t))
                return true;
    }
    return (s == 4 || s == 5) && b->id == 47;
}

// Returns a reference, because the callers write the changed stat back through it.
int32_t& Stat(BattlerData* b, int32_t k)
{
    return (*b->stats)[k];
}
} // namespace

int32_t BattlerTraitRules::GetBaseHitChance(Ref<BattlerData::IntList> traitIds)
{
    return traitIds->Contains(TraitIds::kSureAim) ? 125 : 100;
}

// Blocking is tested before anything is written, so a return of 0 leaves the battler as it was.
int32_t BattlerTraitRules::ApplyStatus(Ref<BattlerData>& battler, int32_t s, int32_t n)
{
    BattlerData* b = battler.get();
    if (Blocked(b, s))
        return 0;
    int32_t& counter = (*b->statusCounters)[s];
    if (counter == 0)
        counter = n;
    // Handles a status still running with a different count: asking for 3 turns while 2 remain
    // keeps the 2, leaves the stats alone and still returns 1, since nothing blocked it.
    if (counter != n)
        return 1;
    // Statuses 8 to 11 lower stats 1 to 4, and 12 to 15 raise the same stats. The two cancel: the
    // opposite status is cleared and its factor divided out first. A stat of 100 raised to 125
    // goes back to 100 and then down to 75.
    if (s >= 8 && s <= 11)
    {
        int32_t k = s - 7;
        int32_t& buff = (*b->statusCounters)[s + 4];
        if (buff >= 1)
        {
            buff = 0;
            Stat(b, k) = Trunc(float(Stat(b, k)) / 1.25f);
        }
        Stat(b, k) = Trunc(float(Stat(b, k)) * 0.75f);
    }
    else if (s >= 12 && s <= 15)
    {
        // The mirror case: status 13 acts on stat 2 and clears status 9. A stat lowered from 100
        // to 75 returns to 100 and then rises to 125.
        int32_t k = s - 11;
        int32_t& debuff = (*b->statusCounters)[s - 4];
        if (debuff >= 1)
        {
            debuff = 0;
            Stat(b, k) = Trunc(float(Stat(b, k)) / 0.75f);
        }
        Stat(b, k) = Trunc(float(Stat(b, k)) * 1.25f);
    }
    else if (s == 16)
    {
        Stat(b, 2) = Trunc(float(Stat(b, 2)) * 0.5f);
        Stat(b, 4) = Trunc(float(Stat(b, 4)) * 1.5f);
    }
    else if (s == 17)
    {
        Stat(b, 1) = Trunc(float(Stat(b, 1)) * 1.5f);
        Stat(b, 4) = Trunc(float(Stat(b, 4)) * 0.5f);
    }
    else if (s == 25)
        b->attackWeight += 5.0f;
    return 1;
}

// A count of 3 ends on the third call. The work below runs only on the call that brings a count to
// 0; counts already at 0 are skipped and so do not go negative.
void BattlerTraitRules::TickStatuses(Ref<BattlerData>& battler)
{
    int32_t count = battler->statusCounters->get_Length();
    for (int32_t i = 0; i < count; ++i)
    {
        BattlerData* b = battler.get();
        int32_t& counter = (*b->statusCounters)[i];
        if (counter < 1)
            continue;
        if (--counter != 0)
            continue;
        if (i >= 8 && i <= 11)
            Stat(b, i - 7) = Trunc(float(Stat(b, i - 7)) / 0.75f);
        else if (i >= 12 && i <= 15)
            Stat(b, i - 11) = Trunc(float(Stat(b, i - 11)) / 1.25f);
        else if (i == 16)
        {
            // The stats are restored before the renewal, because ApplyStatus applies the factors
            // of status 16 again; otherwise they would pile up.
            Stat(b, 2) = Trunc(float(Stat(b, 2)) * 2.0f);
            Stat(b, 4) = Trunc(float(Stat(b, 4)) / 1.5f);
            // The count is 0 here, so ApplyStatus accepts the new length. Permanent is just a very
            // large count that is ticked like the others.
            if (b->HasTrait(TraitIds::kPermanentStatus16))
                ApplyStatus(battler, 16, kPermanent);
        }
        else if (i == 17 && b->HasTrait(TraitIds::kPermanentStatus17))
            ApplyStatus(battler, 17, kPermanent);
        else if (i == 18 && b->HasTrait(TraitIds::kPermanentStatus18))
            ApplyStatus(battler, 18, kPermanent);
        else if (i == 19 && b->HasTrait(TraitIds::kPermanentStatus19))
            ApplyStatus(battler, 19, kPermanent);
        else if (i == 22 && b->HasTrait(TraitIds::kPermanentStatus22))
            ApplyStatus(battler, 22, kPermanent);
        else if (i == 25)
            b->attackWeight -= 5.0f;
        else if (i == 0 && b->HasTrait(TraitIds::kPermanentStatus0))
            ApplyStatus(battler, 0, kPermanent);
    }
}

void BattlerTraitRules::ApplyStartTraits(Ref<BattlerData>& battler)
{
    struct Start
    {
        int32_t trait, status, turns;
    };
    // Trait 234 has two rows because it starts two statuses, 12 and 15.
    const Start starts[] = {
        {230, 12, 3},          {231, 13, 3},          {232, 14, 3},          {233, 15, 3},
        {234, 12, 3},          {234, 15, 3},          {293, 0, kPermanent},  {294, 16, kPermanent},
        {295, 17, kPermanent}, {296, 18, kPermanent}, {297, 19, kPermanent}, {298, 22, kPermanent},
    };
    for (const Start& s : starts)
        if (battler->HasTrait(s.trait))
            ApplyStatus(battler, s.status, s.turns);
}

namespace
{
// The shared state's traitRules field is of this class.
const GameState::FieldType kBattlerTraitRulesField{"traitRules",
                                                   [] { return zaltro::TypeOf<Ref<BattlerTraitRules>>(); }};
} // namespace

ZALTRO_CLASS(BattlerTraitRules, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
}
