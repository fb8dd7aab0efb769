// HP in a duel: every change ends in HpChangeRoutine (clamp, the two traits
// that follow the missing HP, the gauges, the trait that may hold at 1 HP);
// the damage and heal routines with their floating numbers, tints and
// messages, which turn into each other under the reversal status; the
// plain damage of countdowns and abilities, the once-per-battler revival
// and the round-end regeneration.

#include "System/Number.h"
#include "core/app/Application.h"
#include "core/coroutines/YieldInstruction.h"
#include "core/math/Geometry.h"
#include "core/objects/Transform.h"
#include "game/battle/BattleController.h"
#include "game/battle/view/BattleSlotPanel.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/core/TraitIds.h"
#include "game/core/texts/GroupedDigits.h"
#include "game/core/texts/TextIds.h"
#include "game/scene/AchievementManager.h"
#include "game/scene/effects/Movers.h"
#include "ui-library/drawables/UIDrawable.h"
#include "ui-library/text/MeshEffects.h"
#include "ui-library/text/UIText.h"
#include "zaltro/exception.h"

using OrvexEngine::Color;
using OrvexEngine::Quaternion;
using OrvexEngine::Random;
using OrvexEngine::Vector3;
using OrvexEngine::WaitForSeconds;

namespace
{
// Stat 0 is the maximum HP, the upper bound for healing and the base for revival and regeneration.
int32_t MaxHp(const Ref<BattlerData>& b)
{
    return (*b->stats)[0];
}

// Gives the HP that a change would lead to, without storing it. With 30 of 100 HP, a delta of -45
// gives 0 and one of +90 gives 100. HpChangeRoutine calls it both to foresee the new HP and to set
// it.
int32_t Clamped(const Ref<BattlerData>& b, int32_t delta)
{
    const int32_t v = b->hp + delta;
    return v <= 0 ? 0 : (v < MaxHp(b) ? v : MaxHp(b));
}

// A sprite figure takes the tint on its renderer, a UI figure on its drawable.
void Tint(const Ref<OrvexEngine::GameObject>& target, Color c)
{
    if (Ref<OrvexEngine::SpriteRenderer> r = target->GetComponent<OrvexEngine::SpriteRenderer>(); r != nullptr)
    {
        r->set_color(c);
        return;
    }
    if (Ref<OrvexEngine::UI::UIDrawable> d = target->GetComponent<OrvexEngine::UI::UIDrawable>(); d != nullptr)
        d->SetColor(c);
}

void Bounce(const Ref<OrvexEngine::GameObject>& target)
{
    if (Ref<BounceEffect> bounce = target->GetComponent<BounceEffect>(); bounce != nullptr)
        bounce->Shake(3, 0.03f);
}

// Compares by name and id and not by reference, so two objects describing the same battler count
// as one.
bool SameBattler(const Ref<BattlerData>& a, const Ref<BattlerData>& b)
{
    return System::String::Equals(a->displayName, b->displayName) && a->id == b->id;
}
} // namespace

// The number travels from rise to rest above the target: damage passes 25 and 10 and sinks,
// healing passes 10 and 15 and climbs. It is listed in spawnedObjects, and also in damageNumbers
// while that list exists.
void BattleController::ShowNumber(Ref<GameObject> target, int32_t amount, float rise, float rest, int32_t fontSize,
                                  OrvexEngine::Color outline)
{
    const Vector3 p0 = target->get_transform()->get_position() + Vector3{0.0f, rise, 0.0f};
    Ref<GameObject> number = zaltro::Cast<GameObject>(
        OrvexEngine::InstantiateAt(GameState::assets->hpNumberPrefab, p0, Quaternion::get_identity()));
    spawnedObjects->Add(number);
    if (damageNumbers != nullptr)
        damageNumbers->Add(number);
    // The number is placed under the parent of this lane's message label, so it belongs to the
    // lane and not to the figure it floats over.
    number->get_transform()->SetParent((*menu->messageLabels)[slotIndex]->get_transform()->get_parent(), true);
    if (Ref<OrvexEngine::UI::UIText> text = number->GetComponent<OrvexEngine::UI::UIText>(); text != nullptr)
    {
        text->SetText(GroupedDigits::Of(amount, GameState::languageIndex));
        text->SetFontSize(fontSize);
    }
    if (Ref<OrvexEngine::UI::UIShadow> shadow = number->GetComponent<OrvexEngine::UI::UIShadow>(); shadow != nullptr)
        shadow->SetShadowColor(outline);
    if (Ref<WorldMoveLerp> move = number->GetComponent<WorldMoveLerp>(); move != nullptr)
        move->Begin(p0, target->get_transform()->get_position() + Vector3{0.0f, rest, 0.0f}, 1.0f);
}

void BattleController::SpawnEffectAt(int32_t effect, Ref<GameObject> target)
{
    const Vector3 p = target->get_transform()->get_position();
    SpawnPopup((*GameState::assets->effectPrefabs)[effect], p.x, p.y + 15.0f, p.z);
}

// The one place where damage and healing reach the HP. Callers yield it to its end, so by the time
// they go on, the chance to hold at 1 HP has been settled and the duel's knock-out test sees the
// final value.
zaltro::Iterator BattleController::HpChangeRoutine(Ref<BattlerData> battler, int32_t delta, Ref<GameObject> target)
{
    const bool follows236 = battler->HasTrait(TraitIds::kStat1FollowsLostHp);
    const bool follows237 = battler->HasTrait(TraitIds::kStat4FollowsLostHp);
    if (follows236 || follows237)
    {
        const float maxHp = float(MaxHp(battler));
        // m is the share of HP missing after the change, l the share missing now. Both are needed,
        // so this block must run before hp is overwritten.
        const float m = 1.0f - float(Clamped(battler, delta)) / maxHp;
        const float l = 1.0f - float(battler->hp) / maxHp;
        // Dividing by the old factor takes out the earlier bonus before the new one is applied, so
        // bonuses do not pile up. The factor runs from 1 at full HP to 4 at none: a stat of 40
        // becomes 100 when HP falls from 100 to 50 of 100, and 40 again when it is refilled.
        if (follows236)
            (*battler->stats)[1] = int32_t((3.0f * m + 1.0f) * (float((*battler->stats)[1]) / (3.0f * l + 1.0f)));
        // The same scheme with a factor from 1 to 2: 400 at full HP becomes 600 at half. The drop
        // and gathering rolls take their luck from this stat, so a wounded member with the trait
        // can find better loot.
        if (follows237)
            (*battler->stats)[4] = int32_t((m + 1.0f) * (float((*battler->stats)[4]) / (l + 1.0f)));
    }
    battler->hp = Clamped(battler, delta);
    UpdateGauges();
    // Half the rolls from 0 to 99 succeed. Unlike ReviveRoutine, no flag is used up, so the trait
    // can hold again at a later knock-out.
    if (battler->hp == 0 && battler->HasTrait(TraitIds::kReviveByChance) && Random::RangeInteger(0, 100) < 50)
    {
        co_yield Run(TraitAnnounceRoutine(TraitIds::kReviveByChance, battler, target));
        SpawnEffectAt(53, target);
        battler->hp = 1;
        UpdateGauges();
    }
}

// Applies the given damage as it is: no reversal status, no scaling by battler id, no cap at 999
// and no achievement score, which DamageRoutine adds.
zaltro::Iterator BattleController::SimpleDamageRoutine(Ref<GameObject> target, Ref<BattlerData> attacker,
                                                       Ref<BattlerData> defender, bool critical, int32_t damage)
{
    if (critical)
        ShowNumber(target, damage, 25.0f, 10.0f, 30, Color{1.0f, 0.0f, 0.0f, 1.0f});
    else
        ShowNumber(target, damage, 25.0f, 10.0f, 14, Color{0.0f, 0.0f, 0.0f, 1.0f});
    // The roll comes last in the condition, so it is made only for a blow that would fell a
    // battler who has both the trait and a shield. On success the routine returns before
    // HpChangeRoutine: the number has been shown, but the HP stays as it was.
    if (damage >= defender->hp && defender->HasTrait(TraitIds::kShieldLastStand) &&
        (defender->mainHandShield || defender->offHandShield) && Random::RangeInteger(0, 100) < 30)
    {
        co_yield Run(TraitAnnounceRoutine(TraitIds::kShieldLastStand, defender, target));
        co_yield zaltro::New<WaitForSeconds>(0.5f);
        SpawnEffectAt(55, target);
        co_yield Run(MessageRoutine(String::Concat(defender->displayName, Text(TextIds::kStandsAgain))));
        co_return;
    }
    co_yield Run(HpChangeRoutine(defender, -damage, target));
    Bounce(target);
    Tint(target, Color{1.0f, 0.5f, 0.5f, 1.0f});
    co_yield Run(MessageRoutine(DamageLine(attacker, defender, critical, damage)));
    // White restores the untinted look. The tint lasts as long as the message, because the message
    // is yielded between the two calls.
    Tint(target, Color{1.0f, 1.0f, 1.0f, 1.0f});
    co_yield zaltro::New<WaitForSeconds>(0.5f);
}

// Words the blow in one of three ways. A number appears only for damage other than zero; a
// battler's zero damage to itself gets a single line, and zero damage from another gets a second
// line with a remark.
Ref<BattleController::String> BattleController::DamageLine(Ref<BattlerData> attacker, Ref<BattlerData> target,
                                                           bool critical, int32_t damage)
{
    if (damage != 0)
        return String::Concat(String::Concat(target->displayName, Text(TextIds::kTakes)),
                              GroupedDigits::Of(damage, GameState::languageIndex),
                              Text(critical ? TextIds::kCriticalDamage : TextIds::kDamage));
    if (SameBattler(attacker, target))
        return String::Concat(target->displayName, Text(TextIds::kHurtsItself));
    // The remark is drawn at random from consecutive text ids, the end id excluded.
    const int32_t tail = Random::RangeInteger(TextIds::kHitRemarksFirst, TextIds::kHitRemarksEnd);
    return String::Concat(
        String::Concat(target->displayName, Text(TextIds::kHurtsItself), String::FromUtf8(kLineBreak)),
        target->displayName, Text(tail));
}

zaltro::Iterator BattleController::DamageRoutine(Ref<GameObject> target, Ref<BattlerData> attacker,
                                                 Ref<BattlerData> defender, bool critical, int32_t damage,
                                                 bool noReversal)
{
    // Under status 34 the blow heals instead. The swap comes before the scaling and the cap, so
    // the raw damage is healed, and the last argument stops HealRoutine from turning it back,
    // which would go on without end.
    if ((*defender->statusCounters)[34] > 0 && !noReversal)
    {
        co_yield Run(HealRoutine(target, defender, damage, true));
        co_return;
    }
    // Both cases need opposing sides, so a heal turned into damage, where attacker and defender
    // are one, is not scaled. Results are rounded: 57 becomes 51 against member 19, and 63 or 51
    // when member 45 strikes, depending on the foe's flagB.
    if (!attacker->isPartyMember && defender->isPartyMember && defender->id == 19)
        damage = int32_t(float(damage) * 0.9f + 0.5f);
    else if (attacker->isPartyMember && !defender->isPartyMember && attacker->id == 45)
        damage = int32_t(float(damage) * (defender->flagB ? 0.9f : 1.1f) + 0.5f);
    // The cap follows the scaling, so 950 raised to 1045 ends at 999. It also limits a reversed
    // heal, unless the battler itself has the trait.
    if (damage > 999 && !attacker->HasTrait(TraitIds::kNoDamageCap))
        damage = 999;
    if (critical)
        ShowNumber(target, damage, 25.0f, 10.0f, 25, Color{1.0f, 0.0f, 0.0f, 1.0f});
    else
        ShowNumber(target, damage, 25.0f, 10.0f, 14, Color{0.0f, 0.0f, 0.0f, 1.0f});
    if (damage >= defender->hp && defender->HasTrait(TraitIds::kShieldLastStand) &&
        (defender->mainHandShield || defender->offHandShield) && Random::RangeInteger(0, 100) < 30)
    {
        co_yield Run(TraitAnnounceRoutine(TraitIds::kShieldLastStand, defender, target));
        co_yield zaltro::New<WaitForSeconds>(0.5f);
        SpawnEffectAt(55, target);
        co_yield Run(MessageRoutine(String::Concat(defender->displayName, Text(TextIds::kStandsAgain))));
        co_return;
    }
    co_yield Run(HpChangeRoutine(defender, -damage, target));
    // Submits the blow after scaling and cap, not the HP lost: 300 damage to a battler with 20 HP
    // counts as 300. A blow survived by the shield trait has returned earlier and is not
    // submitted.
    if (GameState::achievements != nullptr)
        AchievementManager::SubmitBestA(damage);
    Bounce(target);
    Tint(target, Color{1.0f, 0.5f, 0.5f, 1.0f});
    co_yield Run(MessageRoutine(DamageLine(attacker, defender, critical, damage)));
    Tint(target, Color{1.0f, 1.0f, 1.0f, 1.0f});
    co_yield zaltro::New<WaitForSeconds>(0.5f);
}

zaltro::Iterator BattleController::HealRoutine(Ref<GameObject> target, Ref<BattlerData> battler, int32_t amount,
                                               bool noReversal)
{
    // The mirror of the swap in DamageRoutine. The battler is passed as its own attacker, which
    // selects the self-inflicted wording if the amount is zero.
    if ((*battler->statusCounters)[34] > 0 && !noReversal)
    {
        co_yield Run(DamageRoutine(target, battler, battler, false, amount, true));
        co_return;
    }
    // Number and message give the amount asked for; the clamp comes in HpChangeRoutine. A heal of
    // 50 at 90 of 100 HP shows 50 and ends at 100.
    ShowNumber(target, amount, 10.0f, 15.0f, 14, Color{0.0f, 1.0f, 0.0f, 1.0f});
    co_yield Run(HpChangeRoutine(battler, amount, target));
    Tint(target, Color{0.0f, 0.5f, 0.0f, 1.0f});
    co_yield Run(MessageRoutine(String::Concat(
        String::Concat(battler->displayName, Text(TextIds::kHeals)),
        GroupedDigits::Of(amount, GameState::languageIndex),
        String::Concat(String::FromUtf8(kAmountUnit), Text(TextIds::kHitPoints), String::FromUtf8(kHealClose)))));
    Tint(target, Color{1.0f, 1.0f, 1.0f, 1.0f});
    co_yield zaltro::New<WaitForSeconds>(0.5f);
}

zaltro::Iterator BattleController::ReviveRoutine(Ref<BattlerData> battler, Ref<GameObject> target)
{
    if (battler->flagA)
        co_return;
    // Spends the battler's single revival before the first yield. The duel calls this routine at
    // each knock-out and relies on the early return above to let a second one stand.
    battler->flagA = true;
    co_yield Run(TraitAnnounceRoutine(TraitIds::kRevive, battler, target));
    co_yield zaltro::New<WaitForSeconds>(0.5f);
    SpawnEffectAt(54, target);
    // Asks for the full maximum, and passing false leaves the heal subject to the reversal status.
    co_yield Run(HealRoutine(target, battler, MaxHp(battler), false));
}

zaltro::Iterator BattleController::RegenerationRoutine(Ref<BattlerData> battler, Ref<GameObject> target)
{
    // Trait and fraction are paired by index, so the two arrays must be kept in step.
    const int32_t traits[3] = {270, 271, 272};
    const float fractions[3] = {0.05f, 0.1f, 0.3f};
    // The traits add up, each with its own announcement and heal. With a maximum of 120 HP they
    // give 6, 12 and 36, so a battler with the three regains 54.
    for (int32_t i = 0; i < 3; ++i)
    {
        if (!battler->HasTrait(traits[i]))
            continue;
        co_yield Run(TraitAnnounceRoutine(traits[i], battler, target));
        co_yield zaltro::New<WaitForSeconds>(0.5f);
        SpawnEffectAt(0, target);
        int32_t amount = int32_t(float(MaxHp(battler)) * fractions[i] + 0.5f);
        // A small maximum could round to nothing: 8 HP at 5% gives 0.4 + 0.5, cut to 0, and is
        // raised to 1.
        if (amount < 1)
            amount = 1;
        co_yield Run(HealRoutine(target, battler, amount, false));
    }
}
