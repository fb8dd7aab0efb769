// What a run collects: an enemy's drops, a gathering point's yield (both by
// the three-tier roll with the member's luck and the lane's consumable), the
// loot icons sliding in beside the stage, and the kill achievements.

#include "core/app/Application.h"
#include "core/math/Geometry.h"
#include "core/objects/Transform.h"
#include "game/battle/BattleController.h"
#include "game/battle/view/BattleSlotPanel.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/TextIds.h"
#include "game/scene/GameSystem.h"
#include "game/scene/effects/Movers.h"

using OrvexEngine::Quaternion;
using OrvexEngine::Random;
using OrvexEngine::SpriteRenderer;
using OrvexEngine::Vector3;

namespace
{
SaveTableRecord* Record()
{
    return GameState::saveSlot->record.get();
}

// The values serve as offsets into the unit's drop cells, the bestiary cells and the gathering
// arrays, so they must stay 0, 1 and 2 in this order.
enum Tier
{
    kCommon,
    kUncommon,
    kRare
};

// The draw's rates (a copy: raising them affects this draw only) and its number of rolls.
struct Draw
{
    int32_t uncommon, rare, rolls;
};

// Takes the uncommon and rare rates from elements 1 and 2 of the triple; common is whatever they
// leave. The three item codes each change one thing: c0 gives a fourth roll, c1 a fifth, and c2
// keeps three rolls but adds 25 to both rates.
Draw MakeDraw(const Ref<GameState::Ints>& triple, int32_t item, int32_t c0, int32_t c1, int32_t c2)
{
    Draw d{(*triple)[1], (*triple)[2], 3};
    if (item == c0)
        d.rolls = 4;
    else if (item == c1)
        d.rolls = 5;
    else if (item == c2)
    {
        d.uncommon += 25;
        d.rare += 25;
    }
    return d;
}

// The multiplier m widens both bands. With uncommon 20, rare 5 and m = 2, x from 0 to 9 is rare,
// 10 to 49 uncommon and the rest common. Rare must be tested first, as its range also lies below
// the second limit. Once m times the sum reaches 100, common no longer occurs.
Tier RollTier(const Draw& d, int32_t m)
{
    const int32_t x = Random::RangeInteger(0, 100);
    if (x < m * d.rare)
        return kRare;
    if (x < m * (d.uncommon + d.rare))
        return kUncommon;
    return kCommon;
}

// Marks a bestiary cell of the enemy the first time its drop is won.
void MarkBestiary(int32_t enemyId, int32_t cell)
{
    // The row was created by EncounterRoutine when the enemy was met; this function does not
    // create it.
    Ref<SaveTableRecord::TextList> row = (*SaveTables::UnlockRows(Record()))[enemyId];
    if (System::String::Equals((*row)[cell], System::String::FromUtf8("0")))
        (*row)[cell] = System::String::FromUtf8("1");
}

// Counts in text cells, so the number is read, raised by one and written back as text.
void Count(const Ref<SaveTableRecord::TextList>& row, int32_t cell)
{
    (*row)[cell] = System::Int32::ToString(RowValues::Int(row, cell) + 1);
}
} // namespace

void BattleController::RollDrops(int32_t enemyId)
{
    Ref<IntList> items = zaltro::New<IntList>();
    const Draw d = MakeDraw(GameState::tripleA, slotItemCode, 746, 747, 748);
    // Integer division raises luck in whole steps: stat 4 below 500 gives 1, 500 to 999 gives 2,
    // and 1200 gives 3.
    const int32_t m = (*player->stats)[4] / 500 + 1;
    Ref<TextList> row = MasterDataManager::GetRowWithId(enemyId, GameState::masterData->GetRows278());
    // At this point of the story the rare drop is certain. It comes on top of the rolls, so three
    // rolls yield four items, and bestiary cell 3 is the rare tier's.
    if (areaId == 29 && enemyId == 77 && SaveTables::StoryProgress(Record()) == 99)
    {
        items->Add(RowValues::Int(row, kUnitDropCell + 2));
        MarkBestiary(77, 3);
    }
    for (int32_t i = 0; i < d.rolls; ++i)
    {
        const Tier t = RollTier(d, m);
        items->Add(RowValues::Int(row, kUnitDropCell + int32_t(t)));
        // Cell 0 is the defeat mark, hence the shift by one: a common drop marks cell 1, a rare
        // one cell 3.
        MarkBestiary(enemyId, 1 + int32_t(t));
    }
    ShowLoot(items);
}

// Follows the same steps as RollDrops, but the tag selects the rates, the consumables and the
// cells, the items come from the area's row, and each find is counted for the area.
void BattleController::RollGathering(Ref<String> tag)
{
    Ref<IntList> items = zaltro::New<IntList>();
    int32_t kind;
    if (String::Equals(tag, String::FromUtf8(kTagGatherB)))
        kind = 0;
    else if (String::Equals(tag, String::FromUtf8(kTagGatherA)))
        kind = 1;
    else if (String::Equals(tag, String::FromUtf8(kTagGatherC)))
        kind = 2;
    else
    {
        // An unknown tag yields nothing, yet the lane still gets its message, with no item after
        // the opening words.
        ShowLoot(items);
        return;
    }
    const Draw d = kind == 0   ? MakeDraw(GameState::tripleB, slotItemCode, 740, 741, 742)
                   : kind == 1 ? MakeDraw(GameState::tripleC, slotItemCode, 737, 738, 739)
                               : MakeDraw(GameState::tripleD, slotItemCode, 743, 744, 745);
    const int32_t m = (*player->stats)[4] / 500 + 1;
    // The row is shared with EncounterRoutine, which counts meetings from cell 15 upwards; the
    // finds here stay within 1 to 14.
    Ref<TextList> counters = (*SaveTables::CategoryRows(Record()))[areaId];
    // Item element and counter element by tier (common, uncommon, rare).
    const int32_t itemB[3] = {10, 11, 12}, countB[3] = {1, 2, 3};
    const int32_t itemA[3] = {13, 14, 15}, countA[3] = {6, 5, 4};
    for (int32_t i = 0; i < d.rolls; ++i)
    {
        const Tier t = RollTier(d, m);
        int32_t item, counter;
        if (kind == 0)
        {
            item = itemB[t];
            counter = countB[t];
        }
        else if (kind == 1)
        {
            item = itemA[t];
            counter = countA[t];
        }
        else
        {
            // The upper bound is excluded, so common draws 7 to 9, uncommon 10 to 12 and rare 13
            // or 14. Each tier thus has several items, and f serves both as the counter cell and,
            // plus 9, as the item cell: f = 11 counts in 11 and takes cell 20.
            const int32_t f = t == kRare       ? Random::RangeInteger(13, 15)
                              : t == kUncommon ? Random::RangeInteger(10, 13)
                                               : Random::RangeInteger(7, 10);
            item = f + 9;
            counter = f;
        }
        items->Add(RowValues::Int(areaRow, item));
        Count(counters, counter);
    }
    ShowLoot(items);
}

// Adds the finds to the run's loot, slides their icons in and starts the message. The new spacing
// is worked out before anything is added, so old icons and new ones use the same step.
void BattleController::ShowLoot(Ref<IntList> items)
{
    Ref<String> text = String::Concat(player->displayName, Text(TextIds::kPlus));
    Ref<GameObject> anchor = (*menu->lootAnchors)[slotIndex];
    // The line's pieces: each run of one item once, with its count, one
    // included, so a single find reads as the others do ("1 × ..").
    for (int32_t i = 0; i < items->Count();)
    {
        const int32_t d = (*items)[i];
        int32_t same = 1;
        // Only neighbours are joined: items 5, 5, 8, 5 read as two of 5, one of 8 and one of 5.
        while (i + same < items->Count() && (*items)[i + same] == d)
            ++same;
        Ref<TextList> itemRow = (*GameState::masterData->GetRows1130())[d];
        // Names start at cell 1 of the item's row, one per language, hence the shift.
        Ref<String> name = (*itemRow)[GameState::languageIndex + 1];
        name = String::Concat(System::Int32::ToString(same), String::FromUtf8(kItemCount), name);
        text = String::Concat(text, i == 0 ? String::Empty() : String::FromUtf8(kItemSeparator), name);
        i += same;
    }
    // The row keeps to its band (from its anchor to short of the lane's stop
    // button): past kLootRowLength icons they close up so that the last one
    // still rests kLootRowSpan after the first, and the icons already shown
    // slide to their closer places.
    const float before = LootStep(loot->Count());
    const float step = LootStep(loot->Count() + items->Count());
    if (step != before)
    {
        Ref<OrvexEngine::Transform> stage = StageRoot()->get_transform();
        // The loot list can be longer than the icon list; the surplus fills the leading places.
        // With 6 items and 4 icons, icon 0 belongs at place 2.
        const int32_t first = loot->Count() - lootIcons->Count();
        for (int32_t k = 0; k < lootIcons->Count(); ++k)
        {
            Ref<GameObject> icon = (*lootIcons)[k];
            // A destroyed icon is skipped but keeps its index, so the others do not move into its
            // place.
            if (!Object::IsAlive(icon))
                continue;
            // The mover works in coordinates local to the stage, so the place measured from the
            // anchor has to be converted first.
            const Vector3 rest = stage->InverseTransformPoint(anchor->get_transform()->get_position() +
                                                              Vector3{step * float(first + k), 0.0f, 0.0f});
            icon->GetComponent<LocalMoveLerp>()->Begin(icon->get_transform()->get_localPosition(), rest, 1.0f);
        }
    }
    for (int32_t i = 0; i < items->Count(); ++i)
    {
        const int32_t d = (*items)[i];
        // Taken before the item is added, so it is the new icon's place counted from 0.
        const int32_t n = loot->Count();
        loot->Add(d);
        Ref<GameObject> icon = zaltro::Cast<GameObject>(OrvexEngine::InstantiateAt(
            lootIconPrefab, anchor->get_transform()->get_position() + Vector3{step * float(n) + 100.0f, 0.0f, 0.0f},
            Quaternion::get_identity()));
        icon->get_transform()->SetParent(StageRoot()->get_transform(), true);
        icon->GetComponent<SpriteRenderer>()->set_sprite((*GameState::assets->itemSprites)[d]);
        // Read after SetParent, since only then is the local position relative to the stage. The
        // icon was created 100 to the right of its place and slides left by that amount.
        const Vector3 p = icon->get_transform()->get_localPosition();
        icon->GetComponent<LocalMoveLerp>()->Begin(p, p - Vector3{100.0f, 0.0f, 0.0f}, 1.0f);
        lootIcons->Add(icon);
    }
    // Started without waiting, as this is a plain method: the caller goes on while the message is
    // still showing.
    Run(MessageRoutine(text));
}

float BattleController::LootStep(int32_t count)
{
    if (count <= kLootRowLength)
        return kLootSpacing;
    // With count icons there are count - 1 gaps, so dividing the span by the gaps puts the last
    // icon at the end of the span.
    return kLootRowSpan / float(count - 1);
}

void BattleController::UnlockKillAchievement(int32_t enemyId)
{
    int32_t e = enemyId;
    // Ids 101 to 199 share the achievement of the unit 100 below: 107 counts as 7 and unlocks 10.
    // Unit 178 is left out because it has an entry of its own, apart from 78.
    if (e >= 101 && e <= 199 && e != 178)
        e -= 100;
    static constexpr int32_t kKills[][2] = {
        {7, 10},    {8, 11},    {18, 12},   {21, 18},   {25, 13},   {28, 19},   {32, 14},
        {35, 20},   {39, 15},   {42, 21},   {52, 16},   {59, 22},   {60, 26},   {65, 17},
        {71, 23},   {72, 25},   {73, 24},   {77, 27},   {78, 28},   {178, 29},  {214, 123},
        {221, 124}, {228, 125}, {235, 126}, {242, 127}, {259, 128}, {272, 129}, {277, 130},
    };
    // Pairs of unit id and achievement id. Each unit id occurs once, so the first match is the
    // only one, and a unit without an entry unlocks nothing.
    for (const auto& kill : kKills)
        if (kill[0] == e)
        {
            GameState::gameSystem->UnlockAchievement(kill[1]);
            return;
        }
}
