// One battler's action: its statuses in a fixed order (forced normal
// attacks, the death countdown, damage over time, lost turns), the lane's
// consumable when its condition holds, the three traits that turn a normal
// attack into a kind strike, the checks that cancel or turn the action, the
// announcement and the sequence that performs it.

#include "System/Number.h"
#include "core/app/Application.h"
#include "core/coroutines/YieldInstruction.h"
#include "core/objects/Transform.h"
#include "game/battle/BattleController.h"
#include "game/battle/view/Fades.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/TraitIds.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/texts/TextIds.h"
#include "game/scene/effects/EffectAnimator.h"
#include "game/scene/formulas/GameFormula.h"

using OrvexEngine::Random;
using OrvexEngine::WaitForSeconds;

namespace
{
// Runs one battler's action as a coroutine that narrows a requested action step by step and then
// hands it to the routine that performs it. Statuses are plain counters on the battler, where zero
// means absent, and the order in which they are examined decides which of them wins. The player's
// single held item is tried just before the status it cures would take effect, so a cure can save
// the action. Whatever survives is a normal attack (-1), a technique, a skill or an ability, told
// apart by id ranges.
int32_t& Status(const Ref<BattlerData>& b, int32_t s)
{
    return (*b->statusCounters)[s];
}
} // namespace

void BattleController::RestartStatusBlink()
{
    playerStatusIcon->GetComponent<StatusIconCycler>()->Restart();
}

// ActionRoutine calls this with the code held in slotItemCode. That field selects the sprite and
// the name row, while the argument selects what the item does.
zaltro::Iterator BattleController::UseItemRoutine(int32_t effect)
{
    const int32_t item = slotItemCode;
    playerAnimator->PlayAction(true, false, false, (*GameState::assets->itemSprites)[item], 1.0f);
    Ref<TextList> row = (*GameState::masterData->GetRows1130())[item];
    co_yield Run(MessageRoutine(
        String::Concat(player->displayName, Text(TextIds::kShows), (*row)[GameState::languageIndex + 1])));
    SpawnEffectAt(0, playerObject);
    PlayEffect(16);
    const int32_t maxHp = (*player->stats)[0];
    switch (effect)
    {
    case 735:
        // Clears statuses 0 to 6, where each of the other cures clears one.
        for (int32_t s = 0; s <= 6; ++s)
            Status(player, s) = 0;
        RestartStatusBlink();
        break;
    case 729:
        Status(player, 0) = 0;
        RestartStatusBlink();
        break;
    case 734:
        Status(player, 3) = 0;
        RestartStatusBlink();
        break;
    case 731:
        Status(player, 1) = 0;
        RestartStatusBlink();
        break;
    case 726:
        // The amount is cut to a whole number: 30 percent of 105 is 31.5 and heals 31.
        co_yield Run(HealRoutine(playerObject, player, int32_t(float(maxHp) * 0.3f), false));
        break;
    case 727:
        co_yield Run(HealRoutine(playerObject, player, int32_t(float(maxHp) * 0.5f), false));
        break;
    case 728:
        co_yield Run(HealRoutine(playerObject, player, maxHp, false));
        break;
    case 730:
        Status(player, 2) = 0;
        RestartStatusBlink();
        break;
    case 732:
        Status(player, 4) = 0;
        RestartStatusBlink();
        break;
    case 733:
        Status(player, 6) = 0;
        RestartStatusBlink();
        break;
    case 736:
        co_yield Run(HealRoutine(playerObject, player, int32_t(float(maxHp) * 0.3f), false));
        co_yield Run(InflictStatusRoutine(player, 12, 3));
        break;
    default:
        break;
    }
    // The item is used up even if no case matched. With -1 no later check finds an item, and the
    // sprite is dressed again after the slot has changed.
    slotItemCode = -1;
    DressPlayerSprite();
}

// Covers the items tried at the general point in ActionRoutine. Codes 729, 731, 734 and 735 are
// tested there beside their own statuses, so they give false here.
bool BattleController::ItemConditionHolds(int32_t item)
{
    const int32_t hp = player->hp;
    const int32_t maxHp = (*player->stats)[0];
    switch (item)
    {
    case 726:
    case 727:
    case 736:
        // The threshold is cut before comparing: with a maximum of 101 it is 50, so 50 HP
        // qualifies and 51 does not.
        return hp <= int32_t(float(maxHp) * 0.5f);
    case 728:
        return hp <= int32_t(float(maxHp) * 0.3f);
    case 730:
        return Status(player, 2) >= 1;
    case 732:
        return Status(player, 4) >= 1;
    case 733:
        return Status(player, 6) >= 1;
    default:
        return false;
    }
}

zaltro::Iterator BattleController::ActionRoutine(bool playerSide, int32_t actionId, bool counter)
{
    if (stopRequested)
    {
        // The stop comes before the return routine is started, since the other order would stop
        // that routine too.
        StopAllCoroutines();
        Run(ReturnRoutine());
        co_return;
    }
    // Once a status sets this to false it stays false, and the later checks that need an able
    // actor are passed over.
    bool canAct = true;
    attackerIsPlayer = playerSide;
    bool selfTarget = false;
    Ref<BattlerData> actor = playerSide ? player : enemy;
    Ref<BattlerData> target = playerSide ? enemy : player;
    Ref<GameObject> actorObject = playerSide ? playerObject : CurrentPositionObject();
    bool critical = GameFormula::RollSpecialHit(actor, target);
    int32_t action = actionId;
    Ref<String> name = actor->displayName;
    // These bounds sort the ids: below a1 are techniques, from a1 up to but not including a2
    // skills, and from a2 on abilities.
    const int32_t a1 = (*GameState::paramTableA)[1];
    const int32_t a2 = (*GameState::paramTableA)[2];

    // Status 23 is spent here and forces a critical. Statuses 29 to 31 only force the normal
    // attack, keeping the roll made above and their counters.
    if (Status(actor, 23) >= 1)
    {
        action = -1;
        critical = true;
        Status(actor, 23) = 0;
    }
    else if (Status(actor, 29) >= 1 || Status(actor, 30) >= 1 || Status(actor, 31) >= 1)
        action = -1;

    // Tried ahead of the status checks below, so that they already see counters 0 to 6 cleared.
    // With none of them set the item is kept.
    if (playerSide && slotItemCode == 735)
    {
        bool any = false;
        for (int32_t s = 0; s <= 6; ++s)
            any = any || Status(actor, s) >= 1;
        if (any)
            co_yield Run(UseItemRoutine(735));
    }

    // A counterattack skips the countdown and the status 0 step, so neither is applied again
    // outside the battler's own action.
    if (!counter)
    {
        // At 1 the battler takes damage equal to its remaining HP and the action ends. Higher
        // values only announce the count less one, so 3 shows 2; the counter itself is not changed
        // here.
        if (Status(actor, 7) == 1)
        {
            co_yield zaltro::New<WaitForSeconds>(0.5f);
            co_yield Run(
                MessageRoutine(String::Concat(Text(TextIds::kALureDrawsOut), name, String::FromUtf8(kLineEnd))));
            co_yield Run(SimpleDamageRoutine(actorObject, actor, actor, false, actor->hp));
            co_return;
        }
        if (Status(actor, 7) >= 2)
            co_yield Run(MessageRoutine(String::Concat(String::Concat(name, Text(TextIds::kCountsDown)),
                                                       System::Int32::ToString(Status(actor, 7) - 1),
                                                       Text(TextIds::kTurnsLeft))));
        if (Status(actor, 0) > 0)
        {
            if (playerSide && slotItemCode == 729)
                co_yield Run(UseItemRoutine(729));
            else
            {
                co_yield zaltro::New<WaitForSeconds>(0.5f);
                co_yield Run(MessageRoutine(String::Concat(name, Text(TextIds::kCannotMove))));
                const int32_t maxHp = (*actor->stats)[0];
                // With this trait the status heals a tenth of maximum HP instead of hurting.
                if (actor->HasTrait(TraitIds::kRegeneration))
                {
                    co_yield Run(MessageRoutine(String::Concat(name, Text(TextIds::kKeepsItsFooting))));
                    co_yield Run(HealRoutine(actorObject, actor, int32_t(float(maxHp) * 0.1f + 0.5f), false));
                }
                else
                {
                    // A tenth of maximum HP, at least 1, but capped to leave 1 HP: with 200
                    // maximum and 8 left, 20 becomes 7. At 1 HP the damage is 0.
                    int32_t d = int32_t(float(maxHp) * 0.1f + 0.5f);
                    if (d < 1)
                        d = 1;
                    if (actor->hp == 1)
                        d = 0;
                    else if (d >= actor->hp)
                        d = actor->hp - 1;
                    co_yield Run(DamageRoutine(actorObject, actor, actor, false, d, false));
                    if (actor->hp <= 0)
                        co_return;
                }
            }
        }
    }

    // Only one of these two statuses is handled per action, status 3 first. Using the matching
    // item leaves canAct true, so the action goes on.
    if (Status(actor, 3) >= 1)
    {
        if (playerSide && slotItemCode == 734)
            co_yield Run(UseItemRoutine(734));
        else
        {
            co_yield zaltro::New<WaitForSeconds>(0.5f);
            canAct = false;
            co_yield Run(MessageRoutine(String::Concat(name, Text(TextIds::kIsFrozen))));
        }
    }
    else if (Status(actor, 1) >= 1)
    {
        if (playerSide && slotItemCode == 731)
            co_yield Run(UseItemRoutine(731));
        else
        {
            co_yield zaltro::New<WaitForSeconds>(0.5f);
            canAct = false;
            co_yield Run(MessageRoutine(String::Concat(name, Text(TextIds::kIsAsleep))));
        }
    }

    // Placed after the statuses that cost the turn, since a battler that cannot act uses no item
    // here, and before statuses 2 and 6, so that items 730 and 733 can cure them in time.
    if (playerSide && canAct && ItemConditionHolds(slotItemCode))
        co_yield Run(UseItemRoutine(slotItemCode));

    // This also covers attacks forced to -1 above. The loop does not stop at the first match, so
    // with several of the traits the highest one decides.
    if (action == -1)
        for (int32_t trait : {243, 244, 245})
            if (actor->HasTrait(trait))
            {
                co_yield Run(TraitAnnounceRoutine(trait, actor, actorObject));
                action = trait - 139; // 104, 105, 106
            }

    // Ability 405 is let through because it is the one that clears status 2.
    if (Status(actor, 2) > 0 && action != 405 && canAct)
    {
        co_yield zaltro::New<WaitForSeconds>(0.5f);
        co_yield Run(MessageRoutine(String::Concat(name, Text(TextIds::kIsConfused))));
        // Values 0 to 49 of 0 to 99 lose the turn, an even chance.
        if (Random::RangeInteger(0, 100) <= 49)
        {
            canAct = false;
            co_yield Run(MessageRoutine(String::Concat(name, Text(TextIds::kIsStunned))));
        }
    }
    else if (Status(actor, 6) > 0 && action >= a1 && action < a2 && canAct)
    {
        co_yield zaltro::New<WaitForSeconds>(0.5f);
        canAct = false;
        co_yield Run(MessageRoutine(String::Concat(name, Text(TextIds::kIsScaredStiff))));
    }

    if (Status(actor, 5) > 0 && canAct)
    {
        co_yield zaltro::New<WaitForSeconds>(0.5f);
        co_yield Run(MessageRoutine(String::Concat(name, Text(TextIds::kIsCharmed))));
        // Values 41 to 99 turn the action on the actor itself, a 59 percent chance.
        selfTarget = Random::RangeInteger(0, 100) > 40;
    }

    if (!canAct)
        co_return;
    if (action == -1)
    {
        // Picks one of four texts, 265 to 268, as the upper bound is left out.
        co_yield Run(MessageRoutine(String::Concat(name, Text(Random::RangeInteger(265, 269)))));
        co_yield Run(PhysicalAttackRoutine(playerSide, critical, selfTarget, counter));
        co_return;
    }
    co_yield Run(TraitAnnounceRoutine(action, actor, actorObject));
    if (action >= a1 && action < a2 && action != 123)
    {
        PlaySkillMotion(playerSide, action, 1.0f);
        co_yield Run(SkillRoutine(playerSide, selfTarget, 2, action, counter));
    }
    else if (action == 123)
    {
        // Action 123 casts another skill twice, so the actor's list must hold a different id in
        // the skill range. Without one, or with no list, it fails here, before the redraw loop
        // below is entered.
        bool another = false;
        for (int32_t i = 0; actor->traitIds != nullptr && i < actor->traitIds->Count(); ++i)
        {
            const int32_t id = (*actor->traitIds)[i];
            another = another || (id != 123 && id >= a1 && id < a2);
        }
        if (!another)
        {
            co_yield Run(MessageRoutine(Text(TextIds::kSkillFails)));
            co_yield zaltro::New<WaitForSeconds>(0.5f);
            co_return;
        }
        // Drawn once ahead of the casting loop, so both casts repeat the same skill; a draw of 123
        // itself is thrown back.
        int32_t skill = ChooseAction(actor);
        while (skill == 123)
            skill = ChooseAction(actor);
        SpawnEffectAt(56, actorObject);
        co_yield zaltro::New<WaitForSeconds>(0.5f);
        for (int32_t cast = 0; cast < 2; ++cast)
        {
            PlaySkillMotion(playerSide, skill, 1.0f);
            co_yield Run(SkillRoutine(playerSide, selfTarget, 2, skill, counter));
        }
    }
    else if (action >= a2)
    {
        PlayAbilityMotion(playerSide, 1.0f);
        // Abilities receive neither the critical roll nor the counter flag.
        co_yield Run(AbilityRoutine(playerSide, selfTarget, action));
    }
    else
        co_yield Run(TechniqueRoutine(playerSide, critical, selfTarget, action, counter));
}
