// A duel at an enemy position: the encounter (the enemy's battler, the
// meeting records, the announcement), the rounds (initiative, one action a
// side, knock-out checks, round end) and the enemy's defeat (records,
// reward points, drops, kill achievements, the story's step).

#include "System/Number.h"
#include "core/math/Geometry.h"
#include "core/objects/Transform.h"
#include "game/battle/BattleController.h"
#include "game/battle/view/BattleSlotPanel.h"
#include "game/battle/view/BattlerSprite.h"
#include "game/battle/view/Fades.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/TraitIds.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/TextIds.h"
#include "game/menus/MenusSeam.h"
#include "game/scene/GameSystem.h"
#include "game/scene/SoundPlayer.h"
#include "game/scene/effects/Movers.h"
#include "game/scene/formulas/BattlerFactory.h"
#include "game/scene/formulas/BattlerTraitRules.h"
#include "game/scene/formulas/GameFormula.h"
#include "game/yard/YardSeam.h"
#include "ui-library/drawables/UIDrawable.h"
#include "zaltro/exception.h"

using OrvexEngine::Color;
using OrvexEngine::Object;
using OrvexEngine::Quaternion;
using OrvexEngine::Vector3;

namespace
{
// The record is fetched from the save slot at each use here and is not kept across a yield.
SaveTableRecord* Record()
{
    return GameState::saveSlot->record.get();
}

// Cells are stored as text and a new row needs "0" in each: RowValues::Int reads them as numbers
// for counting, and the bestiary code compares with the literal "0" to find a mark not yet set.
Ref<SaveTableRecord::TextList> Zeros(int32_t count)
{
    auto row = zaltro::New<SaveTableRecord::TextList>();
    for (int32_t i = 0; i < count; ++i)
        row->Add(System::String::FromUtf8("0"));
    return row;
}

// Reads the text cell as a number, adds one and writes it back as text, so "7" becomes "8". The
// row and the cell must already exist, as nothing is added here.
void CountCell(const Ref<SaveTableRecord::TextList>& row, int32_t cell)
{
    (*row)[cell] = System::Int32::ToString(RowValues::Int(row, cell) + 1);
}

bool In(int32_t x, std::initializer_list<int32_t> set)
{
    for (int32_t v : set)
        if (v == x)
            return true;
    return false;
}

// Action 17 drops stat 2 to 0, while 16 halves it with halves rounded up: 7 gives 3.5 + 0.5 = 4.
// The result is written into the battler's own array, so pass a FullCopy and not a live battler.
void SlowInitiative(const Ref<BattlerData>& copy, int32_t action)
{
    if (action == 17)
        (*copy->stats)[2] = 0;
    else if (action == 16)
        (*copy->stats)[2] = int32_t(float((*copy->stats)[2]) * 0.5f + 0.5f);
}
} // namespace

// A full copy with a stats array of its own: the factory's copy leaves the
// name, the flags and the chosen action at their defaults (which would drop
// the party-member flag), and shares the stats.
Ref<BattlerData> BattleController::FullCopy(Ref<BattlerData> source)
{
    Ref<BattlerData> copy = zaltro::New<BattlerData>();
    BattlerFactory::CopyFrom(copy, source);
    copy->name = source->name;
    copy->flagA = source->flagA;
    copy->isPartyMember = source->isPartyMember;
    copy->mainHandShield = source->mainHandShield;
    copy->offHandShield = source->offHandShield;
    copy->flagB = source->flagB;
    copy->flagC = source->flagC;
    copy->chosenAction = source->chosenAction;
    // Stats are indexed 0 to 5. A seventh stat would need both this size and the loop bound
    // raised, or the copies would lack it.
    copy->stats = BattlerData::Ints::New(6);
    for (int32_t k = 0; k < 6; ++k)
        (*copy->stats)[k] = (*source->stats)[k];
    return copy;
}

// The enemy's id is kept on the figure standing at the current position, so this works only while
// that figure exists. EnemyDefeatedRoutine reads it before destroying the object.
int32_t BattleController::CurrentUnitId()
{
    return CurrentPositionObject()->GetComponent<BattlerSprite>()->kindId;
}

// Prepares one enemy and hands over to the rounds. The battler is filled before its name is used,
// its start traits are applied before the gauges are drawn, and both save rows exist before the
// duel starts, since the defeat and drop code index into them without a null test.
zaltro::Iterator BattleController::EncounterRoutine()
{
    DressPlayerSprite();
    // The give-up count belongs to one duel; empty rounds against an earlier enemy must not
    // shorten this one.
    harmlessRounds = 0;
    Ref<GameObject> object = CurrentPositionObject();
    const int32_t u = CurrentUnitId();
    Ref<TextList> meetings = (*SaveTables::CategoryRows(Record()))[areaId];
    // Area cells 5 to 9 map to counters 15 to 19: a unit matching cell 7 raises counter 17. The
    // loop does not stop at a match, so a unit listed twice raises both counters.
    for (int32_t i = 0; i < 5; ++i)
        if (u == RowValues::Int(areaRow, 5 + i))
            CountCell(meetings, 15 + i);
    // Cells 24 and 25, the rare foe and the master, go to counters 20 and 21. RollGathering counts
    // in cells 1 to 14 of the same row, so the ranges must stay apart.
    for (int32_t j = 0; j < 2; ++j)
        if (u == RowValues::Int(areaRow, 24 + j))
            CountCell(meetings, 20 + j);

    enemy = zaltro::New<BattlerData>();
    BattlerFactory::FillEnemy(enemy, u);
    const Color red{1.0f, 0.0f, 0.0f, 1.0f};
    // This wording stays unless a match at position 9 replaces it. It also decides in MeetingLine
    // whether the lead words are added.
    int32_t meeting = TextIds::kMeets;
    // Units 0 and 100 get a red log line at any position; another unit gets one only at position
    // 9, and only if it matches area cell 24 or 25. The lane's message further down is shown in
    // each case.
    if (u != 0 && u != 100)
    {
        if (position == 9)
        {
            int32_t text = 0;
            if (u == RowValues::Int(areaRow, 24))
                text = TextIds::kSpotsTheRare;
            else if (u == RowValues::Int(areaRow, 25))
                text = TextIds::kComesUponTheMaster;
            if (text != 0)
            {
                meeting = text;
                GameState::gameSystem->LogColoured(MeetingLine(player->name, text, enemy->displayName), red);
                (*menu->slotEntries)[slotIndex] = u;
                // DamageRoutine reads this flag later: blows from the party member with id 45 are
                // scaled by 0.9 against a marked foe instead of 1.1.
                enemy->flagB = true;
                GameState::soundPlayer->UpdateForBattleSlots();
                if (Ref<OrvexEngine::UI::UIDrawable> graphic = object->GetComponent<OrvexEngine::UI::UIDrawable>();
                    graphic != nullptr)
                    graphic->SetColor(Color{1.0f, 1.0f, 1.0f, 1.0f});
            }
        }
    }
    else
        GameState::gameSystem->LogColoured(MeetingLine(player->name, TextIds::kMeets, enemy->displayName), red);

    BattlerTraitRules::ApplyStartTraits(enemy);
    SpawnStatusIcon(enemy, object);
    Ref<GameObject> marker = zaltro::Cast<GameObject>(OrvexEngine::InstantiateAt(
        GameState::assets->markerPrefab, object->get_transform()->get_position() + Vector3{0.0f, 40.0f, 0.0f},
        Quaternion::get_identity()));
    if (Ref<BattlerSprite> figure = object->GetComponent<BattlerSprite>(); figure != nullptr)
        figure->Play(String::FromUtf8(BattlerSprite::kEffectVoice), 1.0f); // the newcomer's cry
    spawnedObjects->Add(marker);
    marker->get_transform()->SetParent(StageRoot()->get_transform(), true);
    UpdateGauges();

    // Created only when absent, so later meetings keep the marks already won. Cell 0 marks a
    // defeat, cells 1 to 3 the drops by tier.
    if ((*SaveTables::UnlockRows(Record()))[u] == nullptr)
        (*SaveTables::UnlockRows(Record()))[u] = Zeros(4);
    // A missing row means this save has not met the enemy before, which is why the new-entry
    // indicator is lit here too. Defeats are later counted in the cell of the member's index.
    if ((*SaveTables::FlagRows(Record()))[u] == nullptr)
    {
        (*SaveTables::FlagRows(Record()))[u] = Zeros(58);
        if (Ref<GameObject> indicator = GameState::uiManager->newEntryIndicator; Object::IsAlive(indicator))
            indicator->SetActive(true);
    }
    if (player->HasTrait(TraitIds::kRecordsBestiary))
    {
        // The trait reveals the three drop tiers at the meeting, before any is won. Cell 0 is left
        // out because it still waits for a defeat.
        Ref<TextList> bestiary = (*SaveTables::UnlockRows(Record()))[u];
        for (int32_t cell = 1; cell <= 3; ++cell)
            if (String::Equals((*bestiary)[cell], String::FromUtf8("0")))
                (*bestiary)[cell] = String::FromUtf8("1");
    }
    co_yield Run(MessageRoutine(MeetingLine(player->displayName, meeting, enemy->displayName)));
    // Starts only after the announcement has finished. Each round yields the next, so this routine
    // stays open until the duel ends or the coroutines are stopped.
    co_yield Run(DuelRoundRoutine());
}

Ref<System::String> BattleController::MeetingLine(Ref<System::String> who, int32_t text, Ref<System::String> foe)
{
    // A foe met in the field is named by its kind ("Sod Mite"), which takes
    // an article that would need the name's gender in French, German and
    // Spanish: the words before it name it as a wild creature of the kind
    // instead ("a wild ", "un monstre sauvage : "). A table without them
    // reads as before.
    Ref<String> lead =
        text == TextIds::kMeets ? GameState::TextPartOrEmpty(TextIds::kTopLevel, TextIds::kMeetsAFoe) : String::Empty();
    // The pieces join as opening mark, who, text, lead, foe, line end. A part that does not apply
    // is an empty string, so the joining needs no special cases.
    Ref<String> open = GameState::TextPartOrEmpty(TextIds::kTopLevel, TextIds::kExclamationOpen);
    Ref<String> lineEnd = String::FromUtf8(GameState::languageIndex == 1 ? kLineEndFrench : kLineEnd);
    Ref<String> named = String::Concat(open, who, Text(text));
    return String::Concat(named, lead, foe, lineEnd);
}

// The chosen actions decide first, and the contest is rolled only when neither side picked one
// from the two lists. With p = 5 and e = 420 the enemy starts; with p = 419 and e = 420 both are
// quick and the member starts. The trait is applied last and overrides a lost contest.
bool BattleController::MemberActsFirst(int32_t p, int32_t e)
{
    const std::initializer_list<int32_t> absolute = {415, 416};
    const std::initializer_list<int32_t> quick = {419, 420, 421, 427, 428, 436};
    bool first;
    if (In(p, absolute))
        first = true;
    else if (In(e, absolute) || In(e, quick) || In(p, quick))
        first = In(p, quick);
    else if (p == 16 || p == 17 || e == 16 || e == 17)
    {
        // The handicap goes on copies: written to the player or the enemy itself, the lowered stat
        // would last beyond this one roll.
        Ref<BattlerData> mine = FullCopy(player);
        Ref<BattlerData> theirs = FullCopy(enemy);
        SlowInitiative(mine, p);
        SlowInitiative(theirs, e);
        first = GameFormula::RollContest(mine, theirs);
    }
    else
        first = GameFormula::RollContest(player, enemy);
    return first || player->HasTrait(TraitIds::kAlwaysActsFirst);
}

// Plays one round and yields the next, so a duel is a chain of nested rounds ended by a stop, a
// knock-out or a give-up. Both actions are chosen before either is carried out, so the second side
// does not react to the first side's move.
zaltro::Iterator BattleController::DuelRoundRoutine()
{
    Ref<GameObject> object = CurrentPositionObject();
    // Places are kept relative to the stage, which may stand elsewhere by the end of the round;
    // restoring absolute positions would then leave the figures beside it.
    const Vector3 stage = StageRoot()->get_transform()->get_position();
    const Vector3 enemyOffset = object->get_transform()->get_position() - stage;
    const Vector3 playerOffset = playerObject->get_transform()->get_position() - stage;
    // The request is looked at between rounds, so a round under way is played out.
    // StopAllCoroutines must come before Run, or it would also end the ReturnRoutine just started.
    if (stopRequested)
    {
        StopAllCoroutines();
        Run(ReturnRoutine());
        co_return;
    }
    const int32_t p = ChooseAction(player);
    const int32_t e = ChooseAction(enemy);
    // Noted before the actions and compared before regeneration, so healing at the round's end
    // does not disguise an empty round.
    const int32_t memberHpBefore = player->hp;
    const int32_t enemyHpBefore = enemy->hp;
    const bool memberFirst = MemberActsFirst(p, e);
    for (int32_t turn = 0; turn < 2; ++turn)
    {
        // With memberFirst false, turn 0 compares false with true and the enemy acts; turn 1
        // compares false with false and the member acts.
        const bool memberActs = memberFirst == (turn == 0);
        co_yield Run(ActionRoutine(memberActs, memberActs ? p : e, false));
        // Revival must precede the defeat test. ReviveRoutine does nothing the second time, so a
        // later knock-out falls through to defeat. The member is tested before the enemy: if one
        // action fells both, the run ends as a defeat and no reward is given.
        if (player->hp < 1 && player->HasTrait(TraitIds::kRevive))
            co_yield Run(ReviveRoutine(player, playerObject));
        if (player->hp < 1)
        {
            OnDefeated();
            co_return;
        }
        if (enemy->hp < 1 && enemy->HasTrait(TraitIds::kRevive))
            co_yield Run(ReviveRoutine(enemy, object));
        if (enemy->hp < 1)
        {
            // The enemy's object is destroyed in there, so the steps that follow deal with the
            // player alone.
            co_yield Run(EnemyDefeatedRoutine());
            BattlerTraitRules::TickStatuses(player);
            playerStatusIcon->GetComponent<StatusIconCycler>()->Restart();
            co_yield Run(RegenerationRoutine(player, playerObject));
            co_return;
        }
    }
    // A member with nothing to strike with against a foe that cannot hurt
    // it would trade empty rounds for ever: after a few such rounds in a row
    // the member gives up and turns back home, as if stopped.
    if (!MemberCanStrike() && player->hp == memberHpBefore && enemy->hp == enemyHpBefore)
        ++harmlessRounds;
    else
        harmlessRounds = 0;
    if (harmlessRounds >= kHarmlessRoundsToTurnBack)
    {
        harmlessRounds = 0;
        // The run is over, as after a defeat: a tap on the gate (or the
        // lane's STOP) then takes its result, as after any other end.
        slot->progress = 1.0f;
        StopAllCoroutines();
        Run(ReturnRoutine());
        co_return;
    }
    co_yield Run(RegenerationRoutine(player, playerObject));
    co_yield Run(RegenerationRoutine(enemy, object));
    BattlerTraitRules::TickStatuses(player);
    BattlerTraitRules::TickStatuses(enemy);
    playerStatusIcon->GetComponent<StatusIconCycler>()->Restart();
    object->get_transform()->set_position(StageRoot()->get_transform()->get_position() + enemyOffset);
    playerObject->get_transform()->set_position(StageRoot()->get_transform()->get_position() + playerOffset);
    co_yield Run(DuelRoundRoutine());
}

zaltro::Iterator BattleController::EnemyDefeatedRoutine()
{
    Ref<GameObject> object = CurrentPositionObject();
    const int32_t u = CurrentUnitId();
    Ref<TextList> bestiary = (*SaveTables::UnlockRows(Record()))[u];
    if (String::Equals((*bestiary)[0], String::FromUtf8("0")))
        (*bestiary)[0] = String::FromUtf8("1");
    // Kills are counted per member. This must precede the story test below, which reads the same
    // row: the third kill of unit 2 by member index 2 takes the cell from 2 to 3 and passes at
    // once.
    CountCell((*SaveTables::FlagRows(Record()))[u], memberIndex);
    if (Ref<BounceEffect> bounce = object->GetComponent<BounceEffect>(); bounce != nullptr)
        bounce->Shake(50, 0.03f);
    Ref<TextList> unitRow = MasterDataManager::GetRowWithId(u, GameState::masterData->GetRows278());
    rewardPoints += RowValues::Int(unitRow, kUnitRewardCell);
    // The lane's line is a sentence, as the log's beside it: its full stop.
    co_yield Run(MessageRoutine(
        String::Concat(player->displayName, Text(TextIds::kDefeats), enemy->displayName, String::FromUtf8(kLogEnd))));
    GameState::gameSystem->AddLogLine(
        String::Concat(player->name, Text(TextIds::kBeat), enemy->displayName, String::FromUtf8(kLogEnd)));
    Object::Destroy(object);
    co_yield Run(MessageRoutine(String::Concat(enemy->displayName, Text(TextIds::kLeavesSomethingBehind))));
    // Neither call waits: RollDrops starts the loot message by itself, so the achievement and the
    // story step follow without a pause.
    RollDrops(u);
    UnlockKillAchievement(u);
    // Fires once, as progress leaves 9 here. The game system's coroutines are stopped before the
    // popup opens; the other way round, one started there by the popup would be ended too.
    if (u == 2 && SaveTables::StoryProgress(Record()) == 9 && (*SaveTables::FlagRows(Record()))[2] != nullptr &&
        RowValues::Int((*SaveTables::FlagRows(Record()))[2], 2) >= 3)
    {
        SaveTables::StoryProgress(Record()) = 10;
        GameState::gameSystem->StopAllCoroutines();
        GameState::gameSystem->OpenPopup(32);
        GameState::uiManager->SetGuidedMenuState(3);
    }
}
