// Abilities (ids 401 to 436): an effect, a wait, then a heal, a cure, a
// status, fixed or proportional damage, or a steal; every ability ends with
// the acting side's closing motion. The steal procedure is shared with the
// steal strike.

#include "core/app/Application.h"
#include "core/coroutines/YieldInstruction.h"
#include "core/math/Geometry.h"
#include "core/objects/Transform.h"
#include "game/battle/BattleController.h"
#include "game/battle/view/BattleSlotPanel.h"
#include "game/battle/view/BattlerSprite.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/TraitIds.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/RowValues.h"
#include "game/core/data/SaveSlot.h"
#include "game/core/data/SaveTables.h"
#include "game/core/texts/TextIds.h"

using OrvexEngine::Quaternion;
using OrvexEngine::Random;
using OrvexEngine::Vector3;
using OrvexEngine::WaitForSeconds;

// Carries out the abilities of either side as one coroutine, with the steal kept as a plain
// method. The coroutine first settles who acts and who is hit, then picks one branch by ability
// id, and each wait or nested routine it yields must finish before the next step. Statuses set
// here are counters on the battler that the action routine reads on later actions. The steal
// always takes the first drop, rolls the two others against percentages, turns matching "0" cells
// of the unlock record into "1", and shows the loot.
void BattleController::StealFrom(Ref<BattlerData> defender)
{
    Ref<TextList> row = MasterDataManager::GetRowWithId(defender->id, GameState::masterData->GetRows278());
    Ref<TextList> record = (*SaveTables::UnlockRows(GameState::saveSlot->record))[defender->id];
    Ref<IntList> items = zaltro::New<IntList>();
    items->Add(RowValues::Int(row, kUnitDropCell));
    if (player->id == 10)
        items->Add(RowValues::Int(row, kUnitDropCell + Random::RangeInteger(0, 3)));
    auto mark = [&](int32_t cell)
    {
        if (record != nullptr && String::Equals((*record)[cell], String::FromUtf8("0")))
            (*record)[cell] = String::FromUtf8("1");
    };
    mark(1);
    for (int32_t i = 1; i <= 2; ++i)
        if (Random::RangeInteger(0, 100) < (*GameState::tripleA)[i])
        {
            items->Add(RowValues::Int(row, kUnitDropCell + i));
            mark(i + 1);
        }
    ShowLoot(items);
}

// The enemy's object is looked up by the current position, the player's is a field. With
// selfTarget set, both target and targetObject become the actor's own, so the branches below need
// no special case for it.
zaltro::Iterator BattleController::AbilityRoutine(bool playerSide, bool selfTarget, int32_t ability)
{
    Ref<BattlerData> actor = playerSide ? player : enemy;
    Ref<GameObject> actorObject = playerSide ? playerObject : CurrentPositionObject();
    Ref<BattlerData> target = selfTarget ? actor : (playerSide ? enemy : player);
    Ref<GameObject> targetObject = selfTarget ? actorObject : (playerSide ? CurrentPositionObject() : playerObject);
    const int32_t maxHp = (*actor->stats)[0];
    co_yield zaltro::New<WaitForSeconds>(0.5f);

    // Effect e above an object, then half a second.
    auto show = [this](int32_t effect, const Ref<GameObject>& at)
    {
        SpawnEffectAt(effect, at);
        return zaltro::New<WaitForSeconds>(0.5f);
    };
    // RangeInteger leaves out its upper bound, hence the added one: randomTurns(4, 5) gives 4 or
    // 5.
    auto randomTurns = [](int32_t from, int32_t to) { return Random::RangeInteger(from, to + 1); };

    if (ability >= 401 && ability <= 403)
    {
        // Heals 10, 20 or 30 percent of maximum HP, rounded to nearest: ability 402 with 240 HP
        // gives 48.5, cut to 48.
        co_yield show(0, actorObject);
        co_yield Run(
            HealRoutine(actorObject, actor, int32_t(float(maxHp) * 0.1f * float(ability - 400) + 0.5f), false));
    }
    else if (ability == 404 || ability == 405)
    {
        // The effect plays even when there is nothing to cure. Ability 404 clears status 0 unless
        // a trait makes it permanent, and 405 clears status 2.
        co_yield show(57, actorObject);
        if (ability == 404 && (*actor->statusCounters)[0] > 0)
        {
            if (actor->HasTrait(TraitIds::kPermanentStatus0))
                co_yield Run(MessageRoutine(Text(TextIds::kLastFoeStandsFirm)));
            else
            {
                co_yield Run(MessageRoutine(String::Concat(actor->displayName, Text(TextIds::kGathersStrength))));
                (*actor->statusCounters)[0] = 0;
            }
        }
        else if (ability == 405 && (*actor->statusCounters)[2] >= 1)
        {
            co_yield Run(MessageRoutine(String::Concat(actor->displayName, Text(TextIds::kShakesOffPoison))));
            (*actor->statusCounters)[2] = 0;
        }
    }
    else if (ability >= 406 && ability <= 409)
    {
        co_yield show(52, actorObject);
        // Ids 406 to 409 map to statuses 12 to 15.
        co_yield Run(InflictStatusRoutine(actor, ability - 394, 4));
    }
    else if (ability == 410)
    {
        // For an actor outside the party this branch does nothing. A party member turned on its
        // own side leaves at once, before any effect and without the closing motion.
        if (actor->isPartyMember)
        {
            if (target->isPartyMember)
                co_return;
            co_yield show(58, targetObject);
            co_yield show(58, actorObject);
            if (target->flagC)
                co_yield Run(MessageRoutine(Text(TextIds::kNothingLeftToTake)));
            else
            {
                StealFrom(target);
                co_yield zaltro::New<WaitForSeconds>(0.5f);
                // Marks the target as emptied, so a later steal from it gets the message instead
                // of loot.
                target->flagC = true;
            }
        }
    }
    else if (ability == 412)
    {
        co_yield show(59, actorObject);
        // ActionRoutine reads status 23 at its start: it turns the chosen action into a critical
        // normal attack and then clears the status.
        co_yield Run(InflictStatusRoutine(actor, 23, 2));
    }
    else if (ability == 413 || ability == 414)
    {
        co_yield show(ability == 413 ? 14 : 10, targetObject);
        co_yield Run(InflictStatusRoutine(target, ability == 413 ? 0 : 2, randomTurns(4, 5)));
    }
    else if (ability == 415 || ability == 416)
    {
        co_yield show(60, actorObject);
        co_yield Run(InflictStatusRoutine(actor, 24, 1));
        // The amount is cut rather than rounded, unlike abilities 401 to 403: 20 percent of 99 is
        // 19.8 and heals 19.
        co_yield Run(HealRoutine(actorObject, actor, int32_t(float(maxHp) * (ability == 415 ? 0.2f : 0.5f)), false));
    }
    else if (ability == 418)
    {
        co_yield show(61, targetObject);
        co_yield Run(InflictStatusRoutine(target, 25, randomTurns(3, 4)));
    }
    else if (ability >= 419 && ability <= 421)
    {
        co_yield show(55, actorObject);
        // Ids 419 to 421 map to statuses 26 to 28.
        co_yield Run(InflictStatusRoutine(actor, ability - 393, 1));
    }
    else if (ability >= 422 && ability <= 424)
    {
        co_yield show(62, actorObject);
        // The same offset gives statuses 29 to 31 here. While one of them is counting,
        // ActionRoutine replaces the chosen action with a normal attack.
        co_yield Run(InflictStatusRoutine(actor, ability - 393, 2));
    }
    else if (ability == 425 || ability == 426)
    {
        co_yield show(52, actorObject);
        // Ids 425 and 426 map to statuses 16 and 17.
        co_yield Run(InflictStatusRoutine(actor, ability - 409, 5));
    }
    else if (ability == 427 || ability == 428)
    {
        co_yield show(ability == 427 ? 23 : 63, actorObject);
        co_yield Run(InflictStatusRoutine(actor, ability == 427 ? 32 : 33, 1));
    }
    else if (ability == 429)
    {
        co_yield show(11, targetObject);
        // The draw runs from 0 to 99, so 70 of 100 values inflict the status.
        if (Random::RangeInteger(0, 100) < 70)
            co_yield Run(InflictStatusRoutine(target, 1, randomTurns(2, 3)));
        else
            co_yield Run(MessageRoutine(Text(TextIds::kLastFoeStandsFirm)));
    }
    else if (ability == 430)
    {
        Ref<GameObject> effect = zaltro::Cast<GameObject>(OrvexEngine::InstantiateAt(
            (*GameState::assets->effectPrefabs)[64],
            actorObject->get_transform()->get_position() + Vector3{0.0f, 15.0f, 0.0f}, Quaternion::get_identity()));
        // Keeping the world position while changing parent leaves the effect 15 units above the
        // actor.
        effect->get_transform()->SetParent(menu->get_transform(), true);
        spawnedObjects->Add(effect);
        if (!playerSide)
            effect->get_transform()->set_localScale(Vector3{1.0f, 1.0f, -1.0f});
        co_yield zaltro::New<WaitForSeconds>(0.5f);
        co_yield Run(DamageRoutine(targetObject, actor, target, false, 99, false));
    }
    else if (ability == 431)
    {
        const Vector3 at = targetObject->get_transform()->get_position();
        SpawnPopup((*GameState::assets->effectPrefabs)[65], at.x, at.y, at.z);
        co_yield zaltro::New<WaitForSeconds>(0.5f);
        co_yield Run(DamageRoutine(targetObject, actor, target, false, 999, false));
    }
    else if (ability == 432)
    {
        co_yield show(66, actorObject);
        // Damage equals the actor's current HP, read after the effect's wait, so a wounded actor
        // hits for less.
        co_yield Run(DamageRoutine(targetObject, actor, target, false, actor->hp, false));
    }
    else if (ability >= 433 && ability <= 435)
    {
        co_yield show(67, targetObject);
        int32_t r = Random::RangeInteger(0, 100);
        // A roll of 100 lies above every chance below and so forces a miss. It applies only to the
        // player's side at position 9, when the figure is immune or the area id is above 31; a
        // missing figure leaves the area alone to decide.
        if (playerSide && position == 9)
        {
            Ref<BattlerSprite> figure = CurrentPositionObject()->GetComponent<BattlerSprite>();
            if ((figure != nullptr && figure->fractionImmune) || areaId > 31)
                r = 100;
        }
        const int32_t chance = ability == 433 ? 60 : ability == 434 ? 40 : 20;
        if (r < chance)
        {
            // The share is taken from current HP, not maximum. With 101 HP, ability 433 deals 25,
            // 434 deals 51 and 435 all 101; with 1 HP, 433 rounds down to 0.
            const int32_t hp = target->hp;
            const int32_t amount = ability == 433   ? int32_t(float(hp) * 0.25f + 0.5f)
                                   : ability == 434 ? int32_t(float(hp) * 0.5f + 0.5f)
                                                    : hp;
            co_yield Run(SimpleDamageRoutine(targetObject, actor, target, false, amount));
        }
        else
            co_yield Run(MessageRoutine(Text(TextIds::kLastFoeStandsFirm)));
    }
    else if (ability == 436)
    {
        co_yield show(58, targetObject);
        co_yield Run(InflictStatusRoutine(target, 34, 1));
    }
    // Ids that match no branch, such as 411 and 417, also arrive here after the opening wait.
    PlayAbilityEndMotion(playerSide, 1.0f);
}
