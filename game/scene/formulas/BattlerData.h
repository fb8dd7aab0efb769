#pragma once
// BattlerData: the record of one combatant, a party member or a monster.
// Statuses are counters of remaining turns (0 = inactive); stats are 0 hit
// points, 1 attack, 2 accuracy, 3 elemental power, 4 defence, 5 luck.

#include "System/Collections/Generic/List.h"

class BattlerData final : public System::Object
{
    ZALTRO_DECLARE(BattlerData)
    using Ints = zaltro::Array<int32_t>;
    using IntList = System::Collections::Generic::List<int32_t>;

    int32_t id;
    Ref<System::String> displayName;
    Ref<System::String> name;
    int32_t hp;
    Ref<Ints> stats;
    Ref<Ints> baseStats;
    Ref<IntList> traitIds;
    int32_t mainAttackMin;
    int32_t mainAttackMax;
    int32_t offAttackMin;
    int32_t offAttackMax;
    int32_t defenceMin;
    int32_t defenceMax;
    int32_t mainElement;
    int32_t offElement;
    int32_t mainElementMin;
    int32_t offElementMin;
    int32_t mainElementMax;
    int32_t offElementMax;
    Ref<IntList> resistMin;
    Ref<IntList> resistMax;
    float attackWeight;
    float skillWeight;
    Ref<Ints> statusCounters;
    bool flagA;
    bool isPartyMember;
    bool mainHandShield;
    bool offHandShield;
    bool flagB;
    bool flagC;
    int32_t chosenAction;

    static constexpr int32_t kStatusCount = 35;

    void ctor();
    bool HasTrait(int32_t trait) { return traitIds.get() && traitIds->Contains(trait); }
};

// RosterEntry: the party-member summary the party lists show.
class RosterEntry final : public System::Object
{
    ZALTRO_DECLARE(RosterEntry)
    int32_t memberIndex;
    Ref<System::String> name;
    int32_t attackLevel;
    int32_t accuracyLevel;
    int32_t elementLevel;
    int32_t defenceLevel;
    bool isAssigned;
    int32_t assignedKind;
    int32_t assignedPosition;

    void ctor() { assignedKind = -1; }
};
