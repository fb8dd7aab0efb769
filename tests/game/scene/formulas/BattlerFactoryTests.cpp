// The battler factory: party members from their save rows and equipment,
// monsters from the unit table, and shared copies.

#include <gtest/gtest.h>

#include "game/scene/formulas/BattlerFactory.h"
#include "game/scene/formulas/BattlerTraitRules.h"
#include "tests/support/game/GameplayFixture.h"

namespace
{
std::string U(const Ref<System::String>& s)
{
    return zaltro::ToUtf8(s);
}
// Copies exactly Count() elements from the list's storage, so a comparison fails on a wrong length
// as well as on a wrong value. The list must not be null.
std::vector<int> Ints(const Ref<BattlerData::IntList>& list)
{
    return std::vector<int>(list->Data(), list->Data() + list->Count());
}

// Each test starts with member 3 in the save, with known stats and no techniques. A test then
// writes equipment or member rows and has the factory build a battler from them, so the expected
// numbers follow from the rows alone.
class Factory : public gametest::GameplayFixture
{
protected:
    void SetUp() override
    {
        GameplayFixture::SetUp();
        SetMember(3, {100, 8, 9, 10, 9, 9});
    }
    // Builds a new record from the rows as they are now. A battler made earlier does not follow a
    // later SetEquipment or SetMember, so a test calls this again after changing a row.
    Ref<BattlerData> Party(int member)
    {
        auto b = zaltro::New<BattlerData>();
        BattlerFactory::Fill(b, member);
        return b;
    }
};

TEST(BattlerRecord, Construction)
{
    auto b = zaltro::New<BattlerData>();
    // The weights 5 and 1 are the starting point for the trait cases below, where an unchanged
    // weight shows as 5 or 1.
    EXPECT_FLOAT_EQ(b->attackWeight, 5.0f);
    EXPECT_FLOAT_EQ(b->skillWeight, 1.0f);
    EXPECT_EQ(b->statusCounters->get_Length(), 35);
    EXPECT_EQ(b->stats->get_Length(), 6);
    EXPECT_EQ(zaltro::New<RosterEntry>()->assignedKind, -1);
}

TEST_F(Factory, MemberWithoutEquipment)
{
    auto b = Party(3);
    EXPECT_EQ(U(b->displayName), "<b>Member3</b>");
    EXPECT_EQ(b->hp, 100);
    EXPECT_EQ(std::vector<int>(b->stats->begin(), b->stats->end()), (std::vector<int>{100, 8, 9, 10, 9, 9}));
    // With nothing equipped and no techniques, the list still has five entries, each holding the
    // filler 999. Code that walks the list has to expect fillers rather than a shorter list.
    EXPECT_EQ(Ints(b->traitIds), (std::vector<int>{999, 999, 999, 999, 999}));
    EXPECT_EQ(Ints(b->resistMin), (std::vector<int>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(b->mainAttackMax, 0);
    EXPECT_TRUE(b->isPartyMember);
    EXPECT_FALSE(b->mainHandShield);
}

TEST_F(Factory, EquipmentAndAccessory)
{
    // Weapon 130 in the main hand: attack 5..9, element 1 at 3..6.
    SetEquipment(3, 0, {130, 0, 0, 5, 9, 1, 3, 6});
    // Armour 700: defence 2..4, element 3 affinity 5..7.
    SetEquipment(3, 2, {700, 0, 0, 2, 4, 3, 5, 7});
    // Accessory: stat 0 + 50; element 1, mode 0, + 4.
    SetEquipment(3, 4, {900, 0, 0, 0, 50, 1, 0, 4});
    auto b = Party(3);
    EXPECT_EQ(b->mainAttackMin, 5);
    EXPECT_EQ(b->mainAttackMax, 9);
    EXPECT_EQ(b->mainElement, 1);
    // The accessory's + 4 for element 1 goes on both ends of the weapon's range: 3 + 4 = 7 and 6 +
    // 4 = 10.
    EXPECT_EQ(b->mainElementMin, 7);
    EXPECT_EQ(b->mainElementMax, 10);
    EXPECT_EQ(b->defenceMin, 2);
    EXPECT_EQ(b->defenceMax, 4);
    // Elements count from 1 and the resist lists from 0, so the armour's element 3 lands at index
    // 2.
    EXPECT_EQ(Ints(b->resistMin), (std::vector<int>{0, 0, 5, 0, 0, 0}));
    EXPECT_EQ(Ints(b->resistMax), (std::vector<int>{0, 0, 7, 0, 0, 0}));
    EXPECT_EQ((*b->stats)[0], 150);
    // The hit points follow stat 0 with the accessory included, 100 + 50 = 150, while baseStats
    // keeps the 100 of the save row.
    EXPECT_EQ(b->hp, 150);
    EXPECT_EQ((*b->baseStats)[0], 100);

    // Mode 1 scales the element range: (3..6) x 1.5 = 4..9.
    SetEquipment(3, 4, {900, 0, 0, 1, 0, 1, 1, 50});
    b = Party(3);
    // The low end is 3 x 1.5 = 4.5, cut to 4. The new accessory row replaces the old one, so the
    // earlier + 4 no longer counts.
    EXPECT_EQ(b->mainElementMin, 4);
    EXPECT_EQ(b->mainElementMax, 9);
}

TEST_F(Factory, AGuardInAHandIsAShield)
{
    // The same guard row as in the test above, now in slot 0. Defence and resistance count as they
    // did from slot 2, and the hand also gets the shield flag and the guard's element.
    SetEquipment(3, 0, {700, 0, 0, 2, 4, 3, 5, 7});
    auto b = Party(3);
    EXPECT_EQ(b->defenceMin, 2);
    EXPECT_EQ((*b->resistMin)[2], 5);
    EXPECT_TRUE(b->mainHandShield);
    EXPECT_EQ(b->mainElement, 3);
    EXPECT_FALSE(b->offHandShield);
}

TEST_F(Factory, TraitBonuses)
{
    struct Case
    {
        std::vector<int> techniques;
        // The case with 330, 331 and 332 fixes an order: the flat 10 and 100 come first, then 30
        // percent of the sum, 118 + 35 = 153. Taking the percentage from the bare 8 would give 8 +
        // 2 + 110 = 120.
        int mainMin, mainMax, stat1, stat2;
        float attackWeight, skillWeight;
    };
    // Weapon 130 (kind 1) alone in the main hand, attack 5..9; stats 1 = 8, 2 = 9.
    const Case cases[] = {
        {{203}, 7, 13, 8, 9, 5, 1},            // x 1.5 cut
        {{211}, 6, 10, 8, 9, 5, 1},            // rounded x 1.1: 5.5 -> 6, 9.9 -> 10
        {{211, 212}, 7, 12, 8, 9, 5, 1},       // then x 1.2: 7.2 -> 7, 12
        {{226}, 5, 9, 10, 11, 5, 1},           // stats x 1.25 cut
        {{207, 208, 209}, 5, 9, 8, 9, 7, 4},   // weights
        {{330, 331, 332}, 5, 9, 153, 9, 5, 1}, // 8 + 10 + 100 = 118, + cut(35.4)
        {{345}, 5, 9, 10, 11, 5, 1},           // + cut(2.4), + cut(2.7)
        {{214}, 5, 9, 8, 9, 5, 1},             // kind 2 only
    };
    // Element and element range are 0 here, so the cases see the attack range alone.
    SetEquipment(3, 0, {130, 0, 0, 5, 9, 0, 0, 0});
    for (const Case& c : cases)
    {
        // Writes the whole member row again, so each case has its own techniques and nothing
        // carries over from the case before.
        SetMember(3, {100, 8, 9, 10, 9, 9}, c.techniques);
        auto b = Party(3);
        SCOPED_TRACE(c.techniques[0]);
        EXPECT_EQ(b->mainAttackMin, c.mainMin);
        EXPECT_EQ(b->mainAttackMax, c.mainMax);
        EXPECT_EQ((*b->stats)[1], c.stat1);
        EXPECT_EQ((*b->stats)[2], c.stat2);
        EXPECT_FLOAT_EQ(b->attackWeight, c.attackWeight);
        EXPECT_FLOAT_EQ(b->skillWeight, c.skillWeight);
    }
    // A kind-2 weapon with trait 216: x 1.3 cut: 6..11.
    SetEquipment(3, 0, {131, 0, 0, 5, 9, 0, 0, 0});
    // The loop ends with trait 214 on the member, which is for kind 2 weapons. Writing the row
    // again leaves 216 as the only trait acting on this one.
    SetMember(3, {100, 8, 9, 10, 9, 9}, {216});
    auto b = Party(3);
    EXPECT_EQ(b->mainAttackMin, 6);
    EXPECT_EQ(b->mainAttackMax, 11);
}

TEST_F(Factory, Monsters)
{
    auto m = zaltro::New<BattlerData>();
    BattlerFactory::FillEnemy(m, 178);
    EXPECT_EQ(U(m->displayName), "<b>Mon178</b>");
    EXPECT_EQ(m->hp, 60);
    EXPECT_EQ(std::vector<int>(m->stats->begin(), m->stats->end()), (std::vector<int>{60, 12, 8, 6, 5, 3}));
    EXPECT_EQ(m->mainAttackMin, 11);
    EXPECT_EQ(m->defenceMax, 4);
    EXPECT_EQ(m->mainElement, 2);
    EXPECT_EQ(m->mainElementMax, 7);
    EXPECT_EQ(Ints(m->resistMin), (std::vector<int>{0, 9, 0, 0, 0, 0}));
    // The five usual entries come first, then 205 and 242 are appended, so a monster's list can be
    // longer than a member's.
    EXPECT_EQ(Ints(m->traitIds), (std::vector<int>{301, 999, 999, 999, 999, 205, 242}));
    EXPECT_FLOAT_EQ(m->skillWeight, 1.5f);
    EXPECT_EQ(m->offAttackMax, 0);
    EXPECT_FALSE(m->isPartyMember);

    // 250 gets 205 and 210 after its bonuses: its attack weight stays; 226 applied.
    auto n = zaltro::New<BattlerData>();
    BattlerFactory::FillEnemy(n, 250);
    EXPECT_EQ(Ints(n->traitIds), (std::vector<int>{999, 999, 999, 999, 226, 205, 210}));
    EXPECT_FLOAT_EQ(n->attackWeight, 5.0f);
    EXPECT_EQ((*n->stats)[1], 15); // 12 x 1.25
    EXPECT_EQ(n->defenceMin, 2);   // 4 x 0.5
    auto low = zaltro::New<BattlerData>();
    BattlerFactory::FillEnemy(low, 10);
    // Unit 10 gets no appended traits: its list stays at five entries where 178 and 250 have
    // seven.
    EXPECT_EQ(low->traitIds->Count(), 5);
}

TEST_F(Factory, CopiesShareTheirArrays)
{
    auto source = Party(3);
    auto copy = zaltro::New<BattlerData>();
    BattlerFactory::CopyFrom(copy, source);
    // The source is a party member, yet the copy is not marked as one: the flag is not carried
    // over.
    EXPECT_FALSE(copy->isPartyMember);
    EXPECT_EQ(copy->name.get(), nullptr);
    // The status is put on the copy and read back on the source. Both hold the same arrays, so
    // stat 1 of the source becomes 8 x 1.25 = 10 and its counter 12 becomes 3. A change to either
    // battler's arrays shows in the other.
    BattlerTraitRules::ApplyStatus(copy, 12, 3);
    EXPECT_EQ((*source->stats)[1], 10);
    EXPECT_EQ((*source->statusCounters)[12], 3);
    // Five entries come back even though this member was set up without techniques.
    EXPECT_EQ(BattlerFactory::GetLearnedIds(3)->Count(), 5);
}
} // namespace
