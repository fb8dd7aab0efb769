/*
 * Turns save rows, equipment rows and monster rows into the numbers a battle works with. Fill and
 * FillEnemy load raw stats and trait ids, then run the shared ApplyTraitBonuses, whose multipliers
 * act on whatever is loaded by then, so the order of steps decides the result. For a party member,
 * equipment comes before the accessory, the accessory before the traits, and the shield marks come
 * last. Most products are cut toward zero as they are made, so swapping two multipliers can shift
 * a value by a point. CopyFrom takes finished numbers from another battler and recalculates
 * nothing.
 */
#include "game/scene/formulas/BattlerFactory.h"

#include "game/core/GameState.h"
#include "game/core/TraitIds.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/data/SaveTables.h"
#include "game/scene/formulas/FormulaMath.h"
#include "zaltro/register.h"

using FormulaMath::Round;
using FormulaMath::Times;
using RowValues::Int;
using System::String;
using TextList = RowValues::TextList;

namespace
{
// Looked up afresh at each call instead of being kept, so it follows a change of
// GameState::saveSlot.
SaveTableRecord* Save()
{
    return GameState::saveSlot->record.get();
}
// Item ids are sorted into ranges by these limits. Here entry 3 opens the weapon range, and entry
// 7 closes it and opens the ids treated as shields.
int32_t Bound(int32_t k)
{
    return (*GameState::IdBounds())[k];
}
bool IsWeapon(int32_t id)
{
    return Bound(3) <= id && id < Bound(7);
}
// The equipment row of a member's place 0 to 4, null when the place is empty.
Ref<TextList> EquipRow(int32_t member, int32_t place)
{
    // Members lie one after another, five places each: member 2, place 4 is row 2 * 5 + 4 = 14.
    return (*SaveTables::EquipRows(Save()))[member * 5 + place];
}
// Entry 16 of the item's master row: the weapon kind of what a hand holds, 0 for an empty hand.
int32_t HandKind(const Ref<TextList>& row)
{
    if (!row.get())
        return 0;
    // Column 0 of an equipment row is the item id, used directly as the index into the master
    // rows.
    Ref<TextList> item = (*GameState::masterData->GetRows1130())[Int(row, 0)];
    return Int(item, 16);
}
// Scales both ends of a range in place, each cut toward zero on its own: 5 to 9 times 1.5 becomes
// 7 to 13.
void ScaleRange(int32_t& min, int32_t& max, float f)
{
    min = Times(min, f);
    max = Times(max, f);
}
} // namespace

// The stats, baseStats and statusCounters arrays must exist already, because they are written
// element by element. The id and the party flag are set first since ApplyTraitBonuses reads both
// to find the hand rows.
void BattlerFactory::Fill(Ref<BattlerData>& battler, int32_t m)
{
    battler->id = m;
    battler->isPartyMember = true;
    battler->flagA = false;
    Ref<TextList> row = (*SaveTables::MemberRows(Save()))[m];
    battler->displayName = String::Concat(String::FromUtf8(kTextNameOpen), (*row)[0], String::FromUtf8(kTextMarkTail));
    battler->name = (*row)[0];
    // Column 1 feeds both hp and stats[0], so a later step that changes stats[0] has to change hp
    // as well, as ApplyAccessory does.
    battler->hp = Int(row, 1);
    // Stats sit in the odd columns: k = 2 reads column 5. baseStats keeps the values from before
    // equipment and traits.
    for (int32_t k = 0; k < 6; ++k)
    {
        (*battler->stats)[k] = Int(row, 2 * k + 1);
        (*battler->baseStats)[k] = (*battler->stats)[k];
    }
    battler->traitIds = GetLearnedIds(m);
    ApplyEquipment(battler, m);
    ApplyAccessory(battler, m);
    ApplyTraitBonuses(battler);
    for (int32_t& counter : *battler->statusCounters)
        counter = 0;
    // Must follow ApplyAccessory. This step puts a shield's element into the hand's element field,
    // and an accessory run afterwards would match that element and change the hand's elemental
    // range.
    ApplyShieldSlots(battler, m);
    battler->flagB = false;
}

Ref<BattlerFactory::IntList> BattlerFactory::GetLearnedIds(int32_t m)
{
    Ref<TextList> row = (*SaveTables::MemberRows(Save()))[m];
    auto ids = zaltro::New<IntList>(5);
    // Columns 13 to 17 are added unfiltered and in order, so the list has five entries whatever
    // they hold.
    for (int32_t k = 13; k <= 17; ++k)
        ids->Add(Int(row, k));
    return ids;
}

// Weapon values are assigned, while armour and shield values are summed into defence. The sums
// build on what the defence fields already hold, and a hand without a weapon leaves its attack
// fields as they were.
void BattlerFactory::ApplyEquipment(Ref<BattlerData>& battler, int32_t m)
{
    battler->resistMin = zaltro::New<IntList>(6);
    battler->resistMax = zaltro::New<IntList>(6);
    // One zero per element must be in place before the loop below, and later the accessory and
    // trait steps, can add by index.
    for (int32_t j = 0; j < 6; ++j)
    {
        battler->resistMin->Add(0);
        battler->resistMax->Add(0);
    }
    // Stops before place 4, whose row has a different column layout and belongs to ApplyAccessory.
    for (int32_t s = 0; s < 4; ++s)
    {
        Ref<TextList> row = EquipRow(m, s);
        if (!row.get())
            continue;
        int32_t id = Int(row, 0);
        // Columns 3 to 7 mean attack for a weapon in a hand and defence for other pieces. A shield
        // in place 0 or 1 fails this test and falls through to the defence sums.
        if (s <= 1 && IsWeapon(id))
        {
            if (s == 0)
            {
                battler->mainAttackMin = Int(row, 3);
                battler->mainAttackMax = Int(row, 4);
                // Element 0 means none; the element fields then stay untouched.
                if (Int(row, 5) > 0)
                {
                    battler->mainElement = Int(row, 5);
                    battler->mainElementMin = Int(row, 6);
                    battler->mainElementMax = Int(row, 7);
                }
            }
            else
            {
                battler->offAttackMin = Int(row, 3);
                battler->offAttackMax = Int(row, 4);
                if (Int(row, 5) > 0)
                {
                    battler->offElement = Int(row, 5);
                    battler->offElementMin = Int(row, 6);
                    battler->offElementMax = Int(row, 7);
                }
            }
            continue;
        }
        battler->defenceMin += Int(row, 3);
        battler->defenceMax += Int(row, 4);
        // Elements count from 1 and the lists from 0, so element 3 adds to entry 2. The check on e
        // also keeps 0 from indexing entry -1.
        int32_t e = Int(row, 5);
        if (e > 0)
        {
            (*battler->resistMin)[e - 1] += Int(row, 6);
            (*battler->resistMax)[e - 1] += Int(row, 7);
        }
    }
}

// Needs ApplyEquipment to have run: it compares with the weapon elements set there and changes the
// affinity lists created there.
void BattlerFactory::ApplyAccessory(Ref<BattlerData>& battler, int32_t m)
{
    Ref<TextList> row = EquipRow(m, 4);
    if (!row.get())
        return;
    int32_t stat = Int(row, 3);
    (*battler->stats)[stat] += Int(row, 4);
    // hp is held apart from stats[0], so a bonus to stat 0 is given to both.
    if (stat == 0)
        battler->hp += Int(row, 4);
    int32_t e = Int(row, 5);
    if (e <= 0)
        return;
    int32_t mode = Int(row, 6), t = Int(row, 7);
    // A percentage as a multiplier: t = 25 gives 1.25, which turns an affinity of 10 into 12 after
    // the cut.
    float factor = float(t) / 100.0f + 1.0f;
    BattlerData* b = battler.get();
    switch (mode)
    {
    // Modes 0 and 1 strengthen the hands whose weapon already has element e, by a flat amount or a
    // percentage; without a match they do nothing.
    case 0:
        if (b->mainElement == e)
        {
            b->mainElementMin += t;
            b->mainElementMax += t;
        }
        if (b->offElement == e)
        {
            b->offElementMin += t;
            b->offElementMax += t;
        }
        break;
    case 1:
        if (b->mainElement == e)
            ScaleRange(b->mainElementMin, b->mainElementMax, factor);
        if (b->offElement == e)
            ScaleRange(b->offElementMin, b->offElementMax, factor);
        break;
    // Modes 2 and 3 change the wearer's affinity to e. The percentage in mode 3 has no effect on
    // an affinity of 0, whereas the flat amount in mode 2 does.
    case 2:
        (*b->resistMin)[e - 1] += t;
        (*b->resistMax)[e - 1] += t;
        break;
    case 3:
        (*b->resistMin)[e - 1] = Times((*b->resistMin)[e - 1], factor);
        (*b->resistMax)[e - 1] = Times((*b->resistMax)[e - 1], factor);
        break;
    default:
        break;
    }
}

// Works on the battler's current values and leaves baseStats alone. Without the party flag the
// hand rows stay null and both kinds 0, so the blocks about held items are passed over.
void BattlerFactory::ApplyTraitBonuses(Ref<BattlerData>& battler)
{
    BattlerData* b = battler.get();
    bool party = b->isPartyMember;
    Ref<TextList> main = party ? EquipRow(b->id, 0) : Ref<TextList>();
    Ref<TextList> off = party ? EquipRow(b->id, 1) : Ref<TextList>();
    int32_t mainKind = party ? HandKind(main) : 0;
    int32_t offKind = party ? HandKind(off) : 0;

    // 1. A lone main-hand weapon of kind 1.
    if (party && b->HasTrait(TraitIds::kSoleMainWeaponBoost) && main.get() && Int(main, 0) < Bound(7) &&
        mainKind == 1 && !off.get())
        ScaleRange(b->mainAttackMin, b->mainAttackMax, 1.5f);
    // 2, 3. Members with a favoured weapon kind.
    auto favoured = [&](int32_t kind, float f)
    {
        // The kind test keeps a bonus to the hand that holds that kind. It multiplies what block 1
        // left: member 57 with a lone kind-1 weapon goes from 10 to 15, then to 16.
        if (b->mainAttackMin > 0 && mainKind == kind)
            ScaleRange(b->mainAttackMin, b->mainAttackMax, f);
        if (b->offAttackMin >= 1 && offKind == kind)
            ScaleRange(b->offAttackMin, b->offAttackMax, f);
    };
    if (party && b->id == 37)
        favoured(2, 1.1f);
    if (party && b->id == 57)
        favoured(1, 1.1f);
    // 4. Action weights.
    if (b->HasTrait(TraitIds::kLeansToSkills))
        b->skillWeight += 1.0f;
    if (b->HasTrait(TraitIds::kLeansToAttacks))
        b->attackWeight += 2.0f;
    if (b->HasTrait(TraitIds::kLeansStronglyToSkills))
        b->skillWeight += 2.0f;
    // Checked last so that it overrides the additions above: 2.0 gained from kLeansToAttacks still
    // ends as 0.
    if (b->HasTrait(TraitIds::kNeverAttacks))
        b->attackWeight = 0.0f;
    // 5. Every attack bound, rounded.
    const float allBounds[3] = {1.1f, 1.2f, 1.3f};
    // The three traits stack, and rounding happens after each one: 10 becomes 11, then 13, then
    // 17.
    for (int32_t i = 0; i < 3; ++i)
        if (b->HasTrait(TraitIds::kAttackBoundsUpFirst + i))
            for (int32_t* bound : {&b->mainAttackMin, &b->mainAttackMax, &b->offAttackMin, &b->offAttackMax})
                *bound = Round(float(*bound) * allBounds[i]);
    // 6. Kind-2 weapons.
    for (int32_t i = 0; i < 3; ++i)
        if (party && b->HasTrait(TraitIds::kKind2WeaponsUpFirst + i))
            favoured(2, allBounds[i]);
    // 7. Guard down, aim and attack up.
    if (b->HasTrait(TraitIds::kDefenceForStat2))
    {
        // Halving comes before block 8, so the extra share a guard gives there is not halved.
        ScaleRange(b->defenceMin, b->defenceMax, 0.5f);
        (*b->stats)[2] = Times((*b->stats)[2], 1.25f);
        (*b->stats)[1] = Times((*b->stats)[1], 1.25f);
    }
    // 8. Guards held in the hands count towards defence and affinity.
    if (party)
    {
        const bool apply[4] = {b->id == 38, b->HasTrait(TraitIds::kGuardsCountHalf),
                               b->HasTrait(TraitIds::kGuardsCountThreeQuarters),
                               b->HasTrait(TraitIds::kGuardsCountFully)};
        // These shares come on top of the full value ApplyEquipment already added: a guard worth
        // 20 gives 20 + 10 with the half trait. Entries that apply together add up.
        const float q[4] = {0.1f, 0.5f, 0.75f, 1.0f};
        for (int32_t i = 0; i < 4; ++i)
        {
            if (!apply[i])
                continue;
            for (const Ref<TextList>& hand : {main, off})
            {
                // Ids from entry 7 upwards are the guards. Weapons are skipped because their
                // columns 3 to 7 hold attack values.
                if (!hand.get() || Int(hand, 0) < Bound(7))
                    continue;
                b->defenceMin += Times(Int(hand, 3), q[i]);
                b->defenceMax += Times(Int(hand, 4), q[i]);
                int32_t e = Int(hand, 5);
                if (e >= 1)
                {
                    (*b->resistMin)[e - 1] += Times(Int(hand, 6), q[i]);
                    (*b->resistMax)[e - 1] += Times(Int(hand, 7), q[i]);
                }
            }
        }
    }
    // 9. Stat traits, three per stat: +10, +100, +30 %.
    for (int32_t k = 1; k <= 5; ++k)
    {
        // Trait ids run in threes: stat 1 has 330 to 332, stat 5 has 342 to 344. Flat gains come
        // before the percentage, so 100 with all three becomes 110, 210 and then 273; block 10
        // raises that to 354. Stat 0 is left out of both blocks, so hp needs no matching change.
        int32_t first = 330 + 3 * (k - 1);
        int32_t& stat = (*b->stats)[k];
        if (b->HasTrait(first))
            stat += 10;
        if (b->HasTrait(first + 1))
            stat += 100;
        if (b->HasTrait(first + 2))
            stat += Times(stat, 0.3f);
    }
    // 10. Every stat +30 %.
    if (b->HasTrait(TraitIds::kStatsUpThirtyPercent))
        for (int32_t k = 1; k <= 5; ++k)
            (*b->stats)[k] += Times((*b->stats)[k], 0.3f);
}

// The two hands are handled independently. Only the element and the mark are written; the
// elemental range keeps its earlier values.
void BattlerFactory::ApplyShieldSlots(Ref<BattlerData>& battler, int32_t m)
{
    battler->mainHandShield = false;
    battler->offHandShield = false;
    Ref<TextList> off = EquipRow(m, 1);
    if (off.get() && Int(off, 0) >= Bound(7))
    {
        battler->offHandShield = true;
        battler->offElement = Int(off, 5);
    }
    Ref<TextList> main = EquipRow(m, 0);
    if (main.get() && Int(main, 0) >= Bound(7))
    {
        battler->mainHandShield = true;
        battler->mainElement = Int(main, 5);
    }
}

void BattlerFactory::FillEnemy(Ref<BattlerData>& battler, int32_t a)
{
    battler->id = a;
    Ref<TextList> row = MasterDataManager::GetRowWithId(a, GameState::masterData->GetRows278());
    // Names start at column 1, one column per language.
    battler->displayName = String::Concat(String::FromUtf8(kTextMonsterNameOpen), (*row)[GameState::languageIndex + 1],
                                          String::FromUtf8(kTextMarkTail));
    // Column 18 is read twice, as hp and as stats[0]; the six stats fill columns 18 to 23.
    battler->hp = Int(row, 18);
    for (int32_t k = 0; k < 6; ++k)
    {
        (*battler->stats)[k] = Int(row, 18 + k);
        (*battler->baseStats)[k] = (*battler->stats)[k];
    }
    // A monster has single values where a member has ranges, so both ends are set alike.
    battler->mainAttackMin = battler->mainAttackMax = Int(row, 13);
    battler->defenceMin = battler->defenceMax = Int(row, 14);
    battler->mainElement = Int(row, 15);
    battler->mainElementMin = battler->mainElementMax = Int(row, 16);
    battler->resistMin = zaltro::New<IntList>(6);
    battler->resistMax = zaltro::New<IntList>(6);
    for (int32_t j = 0; j < 6; ++j)
    {
        // Only the monster's own element gets an affinity: element 3 fills entry 2 and the rest
        // stay 0. With element 0 the whole list is 0.
        int32_t affinity = battler->mainElement == j + 1 ? Int(row, 17) : 0;
        battler->resistMin->Add(affinity);
        battler->resistMax->Add(affinity);
    }
    // Room for the five ids from the row and at most two of those added at the end.
    battler->traitIds = zaltro::New<IntList>(7);
    for (int32_t k = 24; k <= 28; ++k)
        battler->traitIds->Add(RowValues::IntOr(row, k, 999));
    // Assigned before ApplyTraitBonuses, which adds to it; parsing afterwards would wipe out those
    // gains.
    battler->skillWeight = System::Single::Parse((*row)[29]);
    for (int32_t& counter : *battler->statusCounters)
        counter = 0;
    ApplyTraitBonuses(battler);
    battler->flagA = false;
    battler->isPartyMember = false;
    battler->mainHandShield = false;
    battler->offHandShield = false;
    battler->flagB = false;
    if (a >= 78)
        battler->traitIds->Add(TraitIds::kNoDamageCap);
    // One of these two at most, in addition to the id given from 78 upwards: monster 178 ends with
    // seven ids, monster 100 with six.
    if (a == 178)
        battler->traitIds->Add(TraitIds::kCountersSkillsB);
    else if (a >= 200)
        battler->traitIds->Add(TraitIds::kNeverAttacks);
}

// Not everything is assigned: name, isPartyMember, flagA, flagB and the two shield marks stay as
// battler had them.
void BattlerFactory::CopyFrom(Ref<BattlerData>& battler, Ref<BattlerData> source)
{
    BattlerData* b = battler.get();
    BattlerData* s = source.operator->();
    b->id = s->id;
    b->displayName = s->displayName;
    b->hp = s->hp;
    b->stats = s->stats;
    b->baseStats = s->baseStats;
    b->traitIds = s->traitIds;
    b->mainAttackMin = s->mainAttackMin;
    b->mainAttackMax = s->mainAttackMax;
    b->offAttackMin = s->offAttackMin;
    b->offAttackMax = s->offAttackMax;
    b->defenceMin = s->defenceMin;
    b->defenceMax = s->defenceMax;
    b->mainElement = s->mainElement;
    b->offElement = s->offElement;
    b->mainElementMin = s->mainElementMin;
    b->offElementMin = s->offElementMin;
    b->mainElementMax = s->mainElementMax;
    b->offElementMax = s->offElementMax;
    b->resistMin = s->resistMin;
    b->resistMax = s->resistMax;
    b->attackWeight = s->attackWeight;
    b->skillWeight = s->skillWeight;
    b->statusCounters = s->statusCounters;
}

namespace
{
// The shared state's battlerFactory field is of this class.
const GameState::FieldType kBattlerFactoryField{"battlerFactory", [] { return zaltro::TypeOf<Ref<BattlerFactory>>(); }};
} // namespace

ZALTRO_CLASS(BattlerFactory, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
}
