// The duel's shared small operations: the automatic choice of a battler's
// next action, the hit roll of a strike, and the motions that open and close
// an action on the member's figure or on the fought enemy.

#include "audio/Audio.h"
#include "core/app/Application.h"
#include "core/math/Geometry.h"
#include "core/objects/Transform.h"
#include "game/battle/BattleController.h"
#include "game/battle/view/BattleFigures.h"
#include "game/battle/view/BattlerSprite.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/TraitIds.h"
#include "game/scene/GameSystem.h"
#include "game/scene/effects/EffectAnimator.h"
#include "game/scene/effects/EffectNames.h"
#include "game/scene/formulas/BattlerTraitRules.h"
#include "game/scene/formulas/GameFormula.h"

using OrvexEngine::Color;
using OrvexEngine::Quaternion;
using OrvexEngine::Random;

namespace
{
// Callers read a count above zero as the status being active, and zero or less as inactive.
int32_t Status(const Ref<BattlerData>& b, int32_t s)
{
    return (*b->statusCounters)[s];
}

Ref<System::String> Motion(const char* name)
{
    return System::String::FromUtf8(name);
}

// An enemy's motions are its figure's named routines: strike and cast both
// play the attack, whose tint stays on until the closing pose clears it.
const char* const kMotionStrike = EffectNames::kEffect[8];
const char* const kMotionCast = EffectNames::kEffect[8];
const char* const kMotionClosing = EffectNames::kEffect[9];
} // namespace

// Weighted draw: -1 has weight attackWeight and each eligible trait has weight skillWeight. With
// weights 50 and 10 and seven eligible traits, r runs from 0 to 120: up to 50 gives -1, up to 60
// the first trait, up to 90 the fourth, and the remaining 30 all go to the fifth.
int32_t BattleController::ChooseAction(Ref<BattlerData> battler)
{
    const int32_t neverFrom = (*GameState::paramTableA)[2];
    const int32_t neverTo = (*GameState::paramTableA)[3];
    int32_t candidates[5];
    int32_t n = 0;
    // A battler without a trait list yields no candidates, so the draw leaves -1.
    for (int32_t i = 0; battler->traitIds != nullptr && i < battler->traitIds->Count(); ++i)
    {
        const int32_t x = (*battler->traitIds)[i];
        // The parameter range is half-open: neverFrom itself is skipped, neverTo is not.
        if ((x >= neverFrom && x < neverTo) || x > 500 || x == 999)
            continue;
        if (n < 5)
            candidates[n] = x;
        // Counts past the five stored candidates on purpose, since the full count sets the upper
        // end of the draw; only the array write is capped.
        ++n;
    }
    const float w = battler->attackWeight;
    const float s = battler->skillWeight;
    const float r = Random::Range(0.0f, w + s * float(n));
    int32_t choice = -1;
    if (r > w && n > 0)
    {
        // Only the first five can be chosen; the fifth takes the weight of the rest.
        const int32_t shown = n < 5 ? n : 5;
        // Starts from the last stored candidate, so an r beyond every threshold tested below still
        // has a valid result.
        choice = candidates[shown - 1];
        for (int32_t i = 0; i < shown - 1; ++i)
            if (r <= w + float(i + 1) * s)
            {
                choice = candidates[i];
                break;
            }
    }
    // These two traits override the draw while their status is active. The second check runs
    // later, so it wins when both hold.
    if (battler->HasTrait(TraitIds::kActsOnStatus0) && Status(battler, 0) > 0)
        choice = TraitIds::kActsOnStatus0;
    if (battler->HasTrait(TraitIds::kActsOnStatus2) && Status(battler, 2) > 0)
        choice = TraitIds::kActsOnStatus2;
    // The choice is also stored on the battler, so calling this again replaces the earlier one.
    battler->chosenAction = choice;
    return choice;
}

bool BattleController::RollHit(Ref<BattlerData> attacker, Ref<BattlerData> defender, int32_t kind)
{
    int32_t chance = BattlerTraitRules::GetBaseHitChance(attacker->traitIds);
    const float factors[3] = {0.7f, 0.6f, 0.5f};
    // Kinds 0 to 2 scale the base chance and round to the nearest whole number: 85 with kind 2
    // gives 42.5, then 43. Any other kind keeps the base chance.
    if (kind >= 0 && kind <= 2)
        chance = int32_t(float(chance) * factors[kind] + 0.5f);
    const bool hit = GameFormula::RollEffectChance(attacker, defender, chance);
    // Either status turns a successful roll into a miss; neither can turn a miss into a hit.
    return hit && Status(attacker, 4) <= 0 && Status(defender, 24) <= 0;
}

namespace
{
// Plays sound object `index` at the figure; the copy is one of the run's objects.
void PlayBattleSound(BattleController* c, int32_t index)
{
    // The sound is placed at the member's figure even when the enemy acts.
    Ref<OrvexEngine::GameObject> sound = zaltro::Cast<OrvexEngine::GameObject>(
        OrvexEngine::InstantiateAt((*GameState::assets->soundObjects)[index],
                                   c->playerObject->get_transform()->get_position(), Quaternion::get_identity()));
    c->spawnedObjects->Add(sound);
    GameSystem::PlaySoundWhenFlagged(sound->GetComponent<OrvexEngine::AudioSource>());
}

Ref<BattlerSprite> EnemyFigure(BattleController* c)
{
    Ref<OrvexEngine::GameObject> object = c->CurrentPositionObject();
    return object == nullptr ? nullptr : object->GetComponent<BattlerSprite>();
}

void EnemyMotion(BattleController* c, const char* motion, float seconds)
{
    // Without a current position object, or a BattlerSprite on it, the motion is skipped; the
    // callers' sound still plays.
    if (Ref<BattlerSprite> figure = EnemyFigure(c); figure != nullptr)
        figure->Play(Motion(motion), seconds);
}
} // namespace

// The strike flipbook of the figure: hand A swings to the right, hand B to the left.
void BattleController::PlayStrikeMotion(bool playerSide, int32_t hand, float seconds)
{
    // Only the member's motion depends on the hand: 0 passes false, any other value true.
    if (playerSide)
        playerAnimator->PlayAction(true, hand != 0, true, nullptr, seconds);
    else
        EnemyMotion(this, kMotionStrike, seconds);
    PlayBattleSound(this, 2);
}

void BattleController::PlaySkillMotion(bool playerSide, int32_t skillId, float seconds)
{
    if (playerSide)
    {
        Color tint{136.0f / 255.0f, 102.0f / 255.0f, 170.0f / 255.0f, 1.0f};
        if ((skillId >= 108 && skillId <= 112) || skillId == 120)
            tint = Color{0.0f, 1.0f, 0.0f, 1.0f};
        else if ((skillId >= 101 && skillId <= 103) || skillId == 107)
            tint = Color{1.0f, 1.0f, 1.0f, 1.0f};
        else if (skillId >= 104 && skillId <= 106)
        {
            tint = Color{1.0f, 1.0f, 1.0f, 1.0f};
            // mainElement counts from 1, so 3 reads entry 2; zero or less keeps white. The table's
            // channels run to 255 and are scaled to 0..1, so 51 becomes 0.2.
            if (player->mainElement > 0)
            {
                const Color c = (*GameState::KindColours())[player->mainElement - 1];
                tint = Color{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
            }
        }
        playerAnimator->Play(String::FromUtf8(EffectNames::kEffect[10]), seconds);
        if (Ref<FigureTint> figureTint = playerObject->GetComponent<FigureTint>(); figureTint != nullptr)
        {
            // The tint stays on after this method returns; PlaySkillEndMotion switches it off, so
            // the two belong together.
            figureTint->set_enabled(true);
            figureTint->tint = tint;
        }
    }
    else
        EnemyMotion(this, kMotionCast, seconds);
    PlayBattleSound(this, 1);
}

// Unlike a skill, this leaves the member's FigureTint alone, but the enemy plays the same motion
// as for a skill and so needs the closing one afterwards.
void BattleController::PlayAbilityMotion(bool playerSide, float seconds)
{
    if (playerSide)
        playerAnimator->Play(String::FromUtf8(EffectNames::kEffect[12]), seconds);
    else
        EnemyMotion(this, kMotionCast, seconds);
    PlayBattleSound(this, 2);
}

void BattleController::PlaySkillEndMotion(bool playerSide, float seconds)
{
    if (playerSide)
    {
        playerAnimator->Play(String::FromUtf8(EffectNames::kEffect[11]), seconds);
        // Disabling is enough: the next PlaySkillMotion sets the colour afresh.
        if (Ref<FigureTint> figureTint = playerObject->GetComponent<FigureTint>(); figureTint != nullptr)
            figureTint->set_enabled(false);
    }
    else
        EnemyMotion(this, kMotionClosing, seconds);
}

void BattleController::PlayAbilityEndMotion(bool playerSide, float seconds)
{
    if (playerSide)
        playerAnimator->Play(String::FromUtf8(EffectNames::kEffect[22]), seconds);
    else
        EnemyMotion(this, kMotionClosing, seconds);
}
