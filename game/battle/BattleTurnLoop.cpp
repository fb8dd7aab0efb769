// The run's turn loop, one position per pass, and the position sequences
// that need no duel: the third kind of gathering point and the hazard with
// its rounds; the walk back out of a stopped run; the restart request of
// automatic repetition; the status announcement the action routines share.

#include "System/Number.h"
#include "audio/Audio.h"
#include "core/app/Application.h"
#include "core/coroutines/YieldInstruction.h"
#include "core/math/Geometry.h"
#include "core/objects/Transform.h"
#include "game/battle/BattleController.h"
#include "game/battle/view/BattleFigures.h"
#include "game/battle/view/BattleSlotPanel.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/TraitIds.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/texts/TextIds.h"
#include "game/menus/MenusSeam.h"
#include "game/scene/GameSystem.h"
#include "game/scene/effects/EffectAnimator.h"
#include "game/scene/effects/Flipbooks.h"
#include "game/scene/effects/Movers.h"
#include "game/scene/effects/Setters.h"
#include "game/scene/formulas/BattlerTraitRules.h"
#include "game/yard/YardSeam.h"

using OrvexEngine::Object;
using OrvexEngine::Quaternion;
using OrvexEngine::Random;
using OrvexEngine::Vector3;
using OrvexEngine::WaitForSeconds;

namespace
{
// The status number is used directly as the row and the language as the column, with no range
// check. The hazard rounds ask for rows 0 to 22, so the table has to reach that far.
Ref<System::String> StatusName(int32_t status)
{
    return (*(*GameState::masterData->GetRows35())[status])[GameState::languageIndex];
}
} // namespace

// Handles one position per call and then starts itself again for the next. A pass walks in or
// scrolls on, clears the movement flags, sets a marker over the player, and waits for the routine
// that matches the tag of the object there. Ahead of the scroll, and again at the start of the
// gathering and hazard routines, a requested stop swaps the loop for ReturnRoutine.
zaltro::Iterator BattleController::TurnLoopRoutine()
{
    // Positions 0 to 9 hold the events; reaching 10 means that all ten are passed, and no new pass
    // is started.
    if (position == 10)
    {
        OnAreaCleared();
        co_return;
    }
    if (position == 0)
    {
        // The first position is walked to, while the later ones are reached by scrolling the row.
        // Both take 2.5 seconds.
        walkProgress = 0.0f;
        PlayEffect(1);
        isWalking = true;
        co_yield zaltro::New<WaitForSeconds>(2.5f);
    }
    if (stopRequested)
    {
        // The return is started after the stop, as StopAllCoroutines would otherwise end it as
        // well.
        StopAllCoroutines();
        Run(ReturnRoutine());
        co_return;
    }
    if (position != 0)
    {
        // The beaten foe's numbers go as the row moves on to the next
        // event; they stay among the run's pop-ups until the run ends.
        for (int32_t i = 0; damageNumbers != nullptr && i < damageNumbers->Count(); ++i)
            if (OrvexEngine::Object::IsAlive((*damageNumbers)[i]))
                (*damageNumbers)[i]->SetActive(false);
        if (damageNumbers != nullptr)
            damageNumbers->Clear();
        PlayEffect(1);
        scrollProgress = 0.0f;
        isScrolling = true;
        co_yield zaltro::New<WaitForSeconds>(2.5f);
    }
    // Both flags are cleared because either may be up: walking after the first pass, scrolling
    // after the later ones.
    isWalking = false;
    isScrolling = false;
    (*menu->showResult)[slotIndex] = false;
    PlayEffect(16);

    Ref<GameObject> marker = zaltro::Cast<GameObject>(OrvexEngine::InstantiateAt(
        GameState::assets->markerPrefab, playerObject->get_transform()->get_position() + Vector3{0.0f, 40.0f, 0.0f},
        Quaternion::get_identity()));
    // Objects made during the run are entered in this list.
    spawnedObjects->Add(marker);
    marker->get_transform()->SetParent(playerObject->get_transform(), true);

    // A position whose object is gone, or whose tag matches none of these, is passed without an
    // event.
    if (Ref<GameObject> object = CurrentPositionObject(); Object::IsAlive(object))
    {
        Ref<String> tag = object->get_tag();
        if (String::Equals(tag, String::FromUtf8(kTagEnemySlot)))
            co_yield Run(EncounterRoutine());
        else if (String::Equals(tag, String::FromUtf8(kTagGatherA)))
            co_yield Run(GatherRoutineA());
        else if (String::Equals(tag, String::FromUtf8(kTagGatherB)))
            co_yield Run(GatherRoutineB());
        else if (String::Equals(tag, String::FromUtf8(kTagGatherC)))
            co_yield Run(GatherRoutineC());
        else if (String::Equals(tag, String::FromUtf8(kTagHazardSlot)))
            co_yield Run(HazardSlotRoutine());
    }
    // The position moves on after the event's routine has ended, since those routines ask for the
    // current object again while they run.
    ++position;
    // Ten positions of 0.1 bring the slot's progress up by 1.
    slot->progress += 0.1f;
    // Started without waiting for it, so this pass ends here and the passes do not pile up inside
    // one another.
    Run(TurnLoopRoutine());
}

zaltro::Iterator BattleController::GatherRoutineC()
{
    // A stop requested during the scroll is caught here, because the loop's own test came before
    // it. Stopping every coroutine also ends the turn loop that waits for this routine; a mere
    // return would let it move on to the next position.
    if (stopRequested)
    {
        StopAllCoroutines();
        Run(ReturnRoutine());
        co_return;
    }
    co_yield Run(
        MessageRoutine(String::Concat(player->displayName, Text(TextIds::kMeets), Text(TextIds::kAGatheringPoint))));
    // The log line uses the plain name, the message above the display name.
    GameState::gameSystem->AddLogLine(
        String::Concat(player->name, Text(TextIds::kMeets), Text(TextIds::kAGatheringPoint)));
    PlayEffect(17);
    if (Ref<SpriteFlipbook> flipbook = CurrentPositionObject()->GetComponent<SpriteFlipbook>(); flipbook != nullptr)
        flipbook->Play();
    co_yield zaltro::New<WaitForSeconds>(2.0f);
    PlayEffect(7);
    RollGathering(String::FromUtf8(kTagGatherC));
    co_yield zaltro::New<WaitForSeconds>(1.0f);
}

// Not a coroutine itself: it hands the iterator of the shared routine to the caller, who runs it.
// True selects kind A, with its tools 737 to 739, sound 3 and tag.
zaltro::Iterator BattleController::GatherRoutineA()
{
    return GatherRoutine(true);
}

zaltro::Iterator BattleController::GatherRoutineB()
{
    return GatherRoutine(false);
}

// The two gathering points differ in their message, tool, sound and tag only.
zaltro::Iterator BattleController::GatherRoutine(bool kindA)
{
    if (stopRequested)
    {
        StopAllCoroutines();
        Run(ReturnRoutine());
        co_return;
    }
    // A plain sentence, as the log's other lines: it ends with its full stop.
    co_yield Run(MessageRoutine(String::Concat(player->displayName, Text(TextIds::kMeets),
                                               Text(kindA ? TextIds::kARareGuest : TextIds::kAWanderingMaster),
                                               String::FromUtf8(kLogEnd))));
    // The equipped item is shown if it is one of the two special tools of this kind; any other
    // code falls back to the basic one, 737 or 740. The number then indexes the item sprites.
    int32_t tool;
    if (kindA)
        tool = slotItemCode == 738 || slotItemCode == 739 ? slotItemCode : 737;
    else
        tool = slotItemCode == 741 || slotItemCode == 742 ? slotItemCode : 740;
    Ref<GameObject> point = CurrentPositionObject();
    // The point must carry a SpriteSetter, which is used without a null test, unlike the glow,
    // swing and bounce components.
    Ref<SpriteSetter> setter = point->GetComponent<SpriteSetter>();
    const int32_t frames = setter->sprites == nullptr ? 0 : setter->sprites->Count();
    // Each stage but the last sprite is worked off with three strikes and one step of the setter.
    // Four sprites make 3 stages and 9 strikes, about 7.8 seconds; with one sprite or none, the
    // work is skipped and the roll follows directly.
    for (int32_t frame = 0; frame < frames - 1; ++frame)
    {
        co_yield zaltro::New<WaitForSeconds>(0.5f);
        for (int32_t strikes = 0; strikes <= 2;)
        {
            Ref<GameObject> hand = playerAnimator->propRightA;
            // The weapon's glow and slide motion are switched off on the hand that now swings the
            // tool.
            if (Ref<WeaponGlow> glow = hand->GetComponent<WeaponGlow>(); glow != nullptr)
                glow->set_enabled(false);
            if (Ref<SwingEffect> swing = hand->GetComponent<SwingEffect>(); swing != nullptr)
                swing->slideMode = false;
            playerAnimator->PlayAction(true, false, true, (*GameState::assets->itemSprites)[tool], 0.4f);
            // The sound and the shake come 0.2 seconds into the swing, so they follow the start of
            // the motion.
            co_yield zaltro::New<WaitForSeconds>(0.2f);
            Ref<GameObject> sound = zaltro::Cast<GameObject>(
                OrvexEngine::InstantiateAt((*GameState::assets->soundObjects)[kindA ? 3 : 4],
                                           playerObject->get_transform()->get_position(), Quaternion::get_identity()));
            spawnedObjects->Add(sound);
            GameSystem::PlaySoundWhenFlagged(sound->GetComponent<OrvexEngine::AudioSource>());
            if (Ref<BounceEffect> bounce = point->GetComponent<BounceEffect>(); bounce != nullptr)
                bounce->Shake(3, 0.03f);
            ++strikes;
            co_yield zaltro::New<WaitForSeconds>(0.5f);
        }
        setter->Next();
    }
    if (player->HasTrait(TraitIds::kRandomGrowth))
    {
        // Exactly 25 points are spread at random over stats 1 to 5, and they are written to the
        // player's own stats. Entry 0, the maximum hp, is left alone.
        int32_t gains[5] = {0, 0, 0, 0, 0};
        for (int32_t i = 0; i < 25; ++i)
        {
            // The upper bound is exclusive, so s is 1 to 5 and s - 1 stays inside the five
            // counters.
            const int32_t s = Random::RangeInteger(1, 6);
            ++(*player->stats)[s];
            ++gains[s - 1];
        }
        Ref<String> text = String::FromUtf8("");
        // Stats that drew no point are left out of the message.
        for (int32_t i = 0; i < 5; ++i)
            if (gains[i] > 0)
                text = String::Concat(
                    String::Concat(text, Text(TextIds::StatName(1 + i)), String::FromUtf8(kGainSeparator)),
                    System::Int32::ToString(gains[i]), String::FromUtf8(kGainClose));
        co_yield Run(MessageRoutine(String::Concat(player->displayName, Text(TextIds::kTrains), text)));
    }
    RollGathering(String::FromUtf8(kindA ? kTagGatherA : kTagGatherB));
    co_yield zaltro::New<WaitForSeconds>(0.5f);
}

zaltro::Iterator BattleController::HazardSlotRoutine()
{
    if (stopRequested)
    {
        StopAllCoroutines();
        Run(ReturnRoutine());
        co_return;
    }
    Ref<GameObject> hazard = CurrentPositionObject();
    const int32_t hazardId = hazard->GetComponent<HazardInfo>()->hazardId;
    Ref<String> hazardName = (*(*GameState::masterData->GetRows33())[hazardId])[GameState::languageIndex];
    co_yield Run(MessageRoutine(
        String::Concat(player->displayName, Text(TextIds::kMeets), Text(TextIds::kAHazard), hazardName)));
    // The trait ends the event before any round, so no status is drawn and the hazard object is
    // not destroyed here.
    if (player->HasTrait(TraitIds::kHazardProof))
    {
        co_yield Run(MessageRoutine(String::Concat(player->displayName, Text(TextIds::kKnowsThisTrick))));
        co_return;
    }
    const int32_t rounds = player->HasTrait(TraitIds::kTwoHazardRounds) ? 2 : 1;
    for (int32_t k = 1;; ++k)
    {
        PlayEffect(17);
        if (Ref<OrvexEngine::SpriteRenderer> r = hazard->GetComponent<OrvexEngine::SpriteRenderer>(); r != nullptr)
            r->set_sortingOrder(3);
        // The hazard is moved to the player's hand at the start of each round, 4 to the side and 5
        // below it.
        hazard->get_transform()->set_position(playerAnimator->propRightA->get_transform()->get_position() +
                                              Vector3{4.0f, -5.0f, 0.0f});
        if (Ref<BounceEffect> bounce = hazard->GetComponent<BounceEffect>(); bounce != nullptr)
            bounce->Shake(3, 0.5f);
        Ref<GameObject> sound = zaltro::Cast<GameObject>(
            OrvexEngine::InstantiateAt((*GameState::assets->soundObjects)[5],
                                       playerObject->get_transform()->get_position(), Quaternion::get_identity()));
        spawnedObjects->Add(sound);
        GameSystem::PlaySoundWhenFlagged(sound->GetComponent<OrvexEngine::AudioSource>());
        co_yield zaltro::New<WaitForSeconds>(0.5f);
        // When the round ends early, because the trait against ailments applies, control still
        // comes back here and the steps below follow.
        co_yield Run(HazardRoundRoutine());
        if (player->HasTrait(TraitIds::kHazardStrengthens))
        {
            co_yield Run(MessageRoutine(String::Concat(player->displayName, Text(TextIds::kSensesTheDanger))));
            // Stats 1 to 5 grow by a tenth after each round, with the fraction cut off: 25 becomes
            // 27, and 29 after a second round, while values from 1 to 9 stay as they are.
            for (int32_t s = 1; s <= 5; ++s)
                (*player->stats)[s] = int32_t(float((*player->stats)[s]) * 1.1f);
        }
        co_yield zaltro::New<WaitForSeconds>(0.5f);
        // With one round this holds at k = 1, with two at k = 2.
        if (rounds < k + 1)
        {
            PlayEffect(16);
            // The object is destroyed after the last round, because each round reads the hazard's
            // id from it again.
            Object::Destroy(hazard);
            co_return;
        }
    }
}

zaltro::Iterator BattleController::HazardRoundRoutine()
{
    const int32_t high = 5;
    // The weight of the statuses 0 to 11 against the fixed 5 of those from 12 up. The trait and
    // the guided run are tested last, so their 0 replaces the 2 of id 2.
    int32_t low = 5;
    if (player->id == 2)
        low = 2;
    // The guided first dispatch must be won every time: its member has two
    // hit points, and a status of the harmful group (a member that strikes
    // himself, a countdown) would end the run and lose the money bags the
    // guide's next step hands in. Its hazard keeps to the harmless group,
    // as for a member who knows the trait that favours boons.
    if (player->HasTrait(TraitIds::kHazardFavoursBoons) || guidedLineup)
        low = 0;
    // With low at 5 the draw is 0 to 9 and half of the results fall below high; with 2 it is 5 in
    // 7; with 0 the draw ends at 4, so the first branch is certain. That branch picks 12 to 22,
    // the other 0 to 11, drawing again on 1 and 3.
    const int32_t d = Random::RangeInteger(0, high + low);
    int32_t e;
    if (d < high)
        e = Random::RangeInteger(12, 23);
    else
        do
            e = Random::RangeInteger(0, 12);
        while (e == 1 || e == 3);
    Ref<GameObject> hazard = CurrentPositionObject();
    const int32_t hazardId = hazard->GetComponent<HazardInfo>()->hazardId;
    Ref<String> hazardName = (*(*GameState::masterData->GetRows33())[hazardId])[GameState::languageIndex];
    Ref<String> name = player->displayName;
    int32_t turns;
    if (e < 12)
    {
        co_yield Run(MessageRoutine(String::Concat(hazardName, Text(TextIds::kSprings))));
        // The trait guards against statuses 0 to 11 and leaves before ApplyStatus; those from 12
        // up are not held back by it.
        if (player->HasTrait(TraitIds::kHazardAilmentProof))
        {
            co_yield Run(MessageRoutine(String::Concat(name, Text(TextIds::kStepsAroundIt))));
            co_return;
        }
        co_yield Run(MessageRoutine(String::Concat(name, Text(TextIds::kGetsThroughUnharmed))));
        co_yield Run(MessageRoutine(
            String::Concat(String::Concat(name, Text(TextIds::kPlus)), StatusName(e), Text(TextIds::kEnds))));
        // Status 7 lasts a fixed 10 turns, the others 2 to 4, as the upper bound is exclusive.
        turns = e == 7 ? 10 : Random::RangeInteger(2, 5);
    }
    else
    {
        co_yield Run(MessageRoutine(String::Concat(hazardName, Text(TextIds::kFadesAway))));
        co_yield Run(MessageRoutine(String::Concat(name, Text(TextIds::kIsCaught))));
        co_yield Run(MessageRoutine(
            String::Concat(String::Concat(name, Text(TextIds::kPlus)), StatusName(e), Text(TextIds::kEnds))));
        turns = Random::RangeInteger(2, 5);
    }
    // ApplyStatus returns 0 when the status did not take, and the player is then said to shrug it
    // off.
    if (BattlerTraitRules::ApplyStatus(player, e, turns) != 0)
        co_return;
    co_yield Run(MessageRoutine(String::Concat(name, Text(TextIds::kShrugsOff), StatusName(e))));
}

zaltro::Iterator BattleController::InflictStatusRoutine(Ref<BattlerData> battler, int32_t status, int32_t turns)
{
    // The result is not looked at here, unlike in the hazard round, so the announcement follows in
    // either case.
    BattlerTraitRules::ApplyStatus(battler, status, turns);
    co_yield Run(MessageRoutine(String::Concat(String::Concat(battler->displayName, Text(TextIds::kPlus)),
                                               StatusName(status), Text(TextIds::kEnds))));
}

zaltro::Iterator BattleController::ResultFlagRoutine()
{
    // Three seconds pass before the flag goes up. The panel is looked up after the wait, and
    // nothing but this slot's entry is changed; acting on the flag is left to its reader.
    co_yield zaltro::New<WaitForSeconds>(3.0f);
    Ref<BattleSlotPanel> panel = GameState::uiManager->battleArea->GetComponent<BattleSlotPanel>();
    (*panel->applyResult)[slotIndex] = true;
}

// Started on its own once the other coroutines are stopped, so nothing else of the run is waiting
// for it. The walking picture is reset, the player's gauge hidden, and the result shown after the
// message and one more second.
zaltro::Iterator BattleController::ReturnRoutine()
{
    CountReturn();
    PlayEffect(0);
    (*menu->playerGauges)[slotIndex]->get_transform()->get_parent()->get_gameObject()->SetActive(false);
    walkProgress = 0.0f;
    isReturning = true;
    co_yield Run(MessageRoutine(String::Concat(player->displayName, Text(TextIds::kTurnsBackHome))));
    co_yield zaltro::New<WaitForSeconds>(1.0f);
    // All three flags are cleared because the stopped loop had no chance to do so: a stop on the
    // first pass comes after the walk but before the loop lowers isWalking.
    isReturning = false;
    isWalking = false;
    isScrolling = false;
    (*menu->showResult)[slotIndex] = true;
    // Comes last, when the movement flags are down and the result is already marked for showing.
    TellTheGuideTheRunEnded();
}
