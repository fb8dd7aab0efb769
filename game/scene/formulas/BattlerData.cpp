/*
 * Sets up the fixed-size arrays and starting weights of a combatant record and registers its
 * fields and those of the party-list record by name. Both are plain data objects and not
 * components, so no engine message drives them. Code that creates a record has to fill in the
 * remaining values itself.
 */
#include "game/scene/formulas/BattlerData.h"

#include "zaltro/register.h"

// Leaves traitIds and the resistance lists unmade; HasTrait accepts a null traitIds and answers
// false.
void BattlerData::ctor()
{
    // Six entries, indices 0 to 5, one for each stat; baseStats has the same layout but is a
    // separate array, so changing one leaves the other alone.
    stats = Ints::New(6);
    baseStats = Ints::New(6);
    // A new array holds zeros, so every status starts inactive.
    statusCounters = Ints::New(kStatusCount);
    attackWeight = 5.0f;
    skillWeight = 1.0f;
}

ZALTRO_CLASS(BattlerData, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using B = BattlerData;
    c.Field("id", &B::id);
    c.Field("displayName", &B::displayName);
    c.Field("name", &B::name);
    c.Field("hp", &B::hp);
    c.Field("stats", &B::stats);
    c.Field("baseStats", &B::baseStats);
    c.Field("traitIds", &B::traitIds);
    c.Field("mainAttackMin", &B::mainAttackMin);
    c.Field("mainAttackMax", &B::mainAttackMax);
    c.Field("offAttackMin", &B::offAttackMin);
    c.Field("offAttackMax", &B::offAttackMax);
    c.Field("defenceMin", &B::defenceMin);
    c.Field("defenceMax", &B::defenceMax);
    c.Field("mainElement", &B::mainElement);
    c.Field("offElement", &B::offElement);
    c.Field("mainElementMin", &B::mainElementMin);
    c.Field("offElementMin", &B::offElementMin);
    c.Field("mainElementMax", &B::mainElementMax);
    c.Field("offElementMax", &B::offElementMax);
    c.Field("resistMin", &B::resistMin);
    c.Field("resistMax", &B::resistMax);
    c.Field("attackWeight", &B::attackWeight);
    c.Field("skillWeight", &B::skillWeight);
    c.Field("statusCounters", &B::statusCounters);
    c.Field("flagA", &B::flagA);
    c.Field("isPartyMember", &B::isPartyMember);
    c.Field("mainHandShield", &B::mainHandShield);
    c.Field("offHandShield", &B::offHandShield);
    c.Field("flagB", &B::flagB);
    c.Field("flagC", &B::flagC);
    c.Field("chosenAction", &B::chosenAction);
    c.Ctor<&B::ctor>();
}

ZALTRO_CLASS(RosterEntry, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using R = RosterEntry;
    c.Field("memberIndex", &R::memberIndex);
    c.Field("name", &R::name);
    c.Field("attackLevel", &R::attackLevel);
    c.Field("accuracyLevel", &R::accuracyLevel);
    c.Field("elementLevel", &R::elementLevel);
    c.Field("defenceLevel", &R::defenceLevel);
    c.Field("isAssigned", &R::isAssigned);
    c.Field("assignedKind", &R::assignedKind);
    c.Field("assignedPosition", &R::assignedPosition);
    // The constructor sets assignedKind to -1, which keeps a fresh entry apart from kind 0.
    c.Ctor<&R::ctor>();
}
