/*
 * Animates a figure by stepping sprite frames in coroutines, with props that appear for some
 * actions. Play turns a name into a number, Routine turns the number into a coroutine, and
 * PlayAction builds its coroutine directly; both call Stop first and keep the new enumerator in
 * currentRoutine. The coroutines show frames through Show and take most of their waits from Units,
 * so speed and timeScale stretch them together. Some loop until stopped, others end and leave
 * their last frame on screen.
 */
#include "game/scene/effects/EffectAnimator.h"

#include <string>

#include "core/app/Application.h"
#include "core/coroutines/YieldInstruction.h"
#include "core/math/Color.h"
#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/core/data/MasterDataManager.h"
#include "game/core/data/SaveTables.h"
#include "game/scene/effects/EffectNames.h"
#include "game/scene/effects/Movers.h"
#include "game/scene/effects/Routines.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

using OrvexEngine::Random;
using OrvexEngine::WaitForSeconds;
using System::String;

namespace
{
// The upper bound is exclusive: R(0, 6) gives 0 to 5.
int32_t R(int32_t a, int32_t b)
{
    return Random::RangeInteger(a, b);
}
} // namespace

int32_t EffectAnimator::AnimationNumber(Ref<String> name)
{
    // Built once and shared by every animator; plain texts, no managed state.
    static const std::u16string* table = []
    {
        // Each char is widened on its own, which is right only for ASCII names.
        static std::u16string names[EffectNames::kEffectCount];
        for (int32_t k = 0; k < EffectNames::kEffectCount; ++k)
            for (const char* c = EffectNames::kEffect[k]; *c; ++c)
                names[k].push_back(char16_t(*c));
        return names;
    }();
    if (name == nullptr)
        return -1;
    // The position in EffectNames::kEffect is the number that Routine switches on, so reordering
    // that table changes which animation a name plays.
    for (int32_t k = 0; k < EffectNames::kEffectCount; ++k)
        if (table[k] == name->View())
            return k;
    return -1;
}

Ref<System::Object> EffectAnimator::Units(float k, float speed)
{
    // Speed multiplies the wait, so a larger value is slower: k 0.5, speed 0.2 and timeScale 1
    // give 0.1 seconds.
    return zaltro::New<WaitForSeconds>(k * speed * timeScale);
}

void EffectAnimator::Show(const Ref<Sprites>& frames, int32_t index)
{
    // A figure whose data leaves the renderer unset animates its own.
    if (spriteRenderer == nullptr)
        spriteRenderer = GetComponent<OrvexEngine::SpriteRenderer>();
    // The index is not checked, so each list must be long enough for its routine: WalkCycle needs
    // three frames, LeadReverse four.
    spriteRenderer->set_sprite((*frames)[index]);
}

void EffectAnimator::Play(Ref<String> name, float speed)
{
    // Stop leaves currentRoutine set, and the fallback for unknown names below depends on that.
    Stop();
    const int32_t number = AnimationNumber(name);
    if (number >= 0)
    {
        // The enumerator is kept because it holds the position reached; starting it again
        // continues from there.
        currentRoutine = Routine(number, speed).AsEnumerator();
        StartCoroutine(currentRoutine);
    }
    else if (currentRoutine != nullptr)
    {
        // An unknown name picks the interrupted animation up again.
        StartCoroutine(currentRoutine);
    }
}

void EffectAnimator::Stop()
{
    // Until a first animation has been started through Play or PlayAction, the props are left as
    // they are.
    if (currentRoutine == nullptr)
        return;
    StopAllCoroutines();
    try
    {
        // An action cut off halfway would otherwise leave its prop showing, so the tint goes back
        // to white and the props are hidden.
        propRightA->GetComponent<OrvexEngine::SpriteRenderer>()->set_color(OrvexEngine::Color{1, 1, 1, 1});
        propRightA->SetActive(false);
        propRightB->SetActive(false);
        propLeftA->SetActive(false);
        propLeftB->SetActive(false);
    }
    catch (const zaltro::ManagedException&)
    {
        // A figure without props stops all the same.
    }
}

void EffectAnimator::PlayAction(bool variantA, bool left, bool swing, Ref<OrvexEngine::Sprite> prop, float speed)
{
    // Stop has to run before currentRoutine is replaced, so that two coroutines never drive the
    // same renderer and props.
    Stop();
    currentRoutine = Action(variantA, left, swing, prop, speed).AsEnumerator();
    StartCoroutine(currentRoutine);
}

void EffectAnimator::SetSorting(Ref<String> layerName, int32_t order)
{
    for (int32_t i = 0; i < sortedRenderers->Count(); ++i)
    {
        (*sortedRenderers)[i]->set_sortingLayerName(layerName);
        (*sortedRenderers)[i]->set_sortingOrder(order);
    }
    // The figure's own renderer goes one step below the listed ones: order 10 puts them at 10 and
    // this one at 9. It comes last, so it also wins if the list contains that renderer.
    get_gameObject()->GetComponent<OrvexEngine::Renderer>()->set_sortingOrder(order - 1);
}

Ref<System::Collections::IEnumerator>
EffectAnimator::MakeTimedWalk(Ref<Sprites> frames, Ref<System::Collections::Generic::List<float>> factors, float speed)
{
    // Nothing is started or stopped here: the caller gets the enumerator and runs it, and
    // currentRoutine does not track it.
    return TimedWalk(frames, factors, speed).AsEnumerator();
}

zaltro::Iterator EffectAnimator::Routine(int32_t number, float speed)
{
    // The case numbers are positions in EffectNames::kEffect and must be kept in step with it;
    // default takes all numbers from 26 up.
    switch (number)
    {
    case 0:
        return WalkCycle(framesLeft, speed);
    case 1:
        return WalkCycle(framesRight, speed);
    case 2:
        return WalkCycle(framesDown, speed);
    case 3:
        return WalkCycle(framesUp, speed);
    case 4:
        return Pose(framesPose, 0);
    case 5:
        return WalkCycle(framesGestureA, speed);
    case 6:
        return WalkCycle(framesGestureB, speed);
    case 7:
        return WalkCycle(framesGestureC, speed);
    case 8:
        return SwingStart(speed);
    case 9:
    case 11:
        return Finish(speed);
    case 10:
        return Raise(speed);
    case 12:
        // The lead plays its special frames through once, while any other figure loops over the
        // first three.
        return isLead ? LeadForward(speed) : WalkCycle(framesSpecial, speed);
    case 13:
    case 14:
        return LeadReverse(speed);
    case 15:
        return IdleLife(speed);
    case 16:
        return Pose(framesRight, 1);
    case 17:
        return Pose(framesRight, 0);
    case 18:
        return IdlePattern(speed);
    case 19:
        return Pose(framesDown, 1);
    case 20:
        return Pose(framesUp, 1);
    case 21:
        return Pose(framesLeft, 1);
    case 22:
        return Pose(framesRight, 1);
    case 23:
        return WalkCycle(framesExtra2, speed);
    case 24:
        return WalkCycle(framesExtra3, speed);
    case 25:
        return WalkCycle(framesExtra1, speed);
    default:
        return WalkCycle(framesExtra4, speed);
    }
}

zaltro::Iterator EffectAnimator::WalkCycle(Ref<Sprites> frames, float speed)
{
    for (;;)
    {
        // The middle frame comes between both steps, so a round lasts four units. The loop has no
        // end of its own and runs until its coroutine is stopped.
        for (int32_t index : {0, 1, 2, 1})
        {
            Show(frames, index);
            co_yield Units(1, speed);
        }
    }
}

zaltro::Iterator EffectAnimator::Pose(Ref<Sprites> frames, int32_t index)
{
    Show(frames, index);
    // This wait is a fixed second, untouched by speed and timeScale. The sprite stays after the
    // routine ends.
    co_yield zaltro::New<WaitForSeconds>(1.0f);
}

zaltro::Iterator EffectAnimator::SwingStart(float speed)
{
    Show(framesRight, 1);
    co_yield Units(1, speed);
    Show(framesRight, 2);
    co_yield Units(1, speed);
    Ref<SwingEffect> swing = propRightA->GetComponent<SwingEffect>();
    // The pose is reset while the prop is still hidden, so it first appears in its starting
    // position. It then rests for one unit before the swing begins.
    swing->ResetPose();
    propRightA->SetActive(true);
    co_yield Units(1, speed);
    swing->Begin(speed);
}

zaltro::Iterator EffectAnimator::Raise(float speed)
{
    Show(framesRight, 1);
    co_yield Units(1, speed);
    Show(framesRight, 2);
    co_yield Units(1, speed);
    // Unlike SwingStart, this leaves the prop raised without starting a swing. No wait separates
    // showing and resetting, so both happen in the same step.
    propRightA->SetActive(true);
    propRightA->GetComponent<SwingEffect>()->ResetPose();
}

zaltro::Iterator EffectAnimator::Finish(float speed)
{
    // The frame last shown is held for one more unit before the figure returns to the middle
    // frame.
    co_yield Units(1, speed);
    Show(framesRight, 1);
    propRightA->SetActive(false);
}

zaltro::Iterator EffectAnimator::LeadForward(float speed)
{
    // Follows the list's real length, whereas LeadReverse counts back from a fixed index 3.
    for (int32_t i = 0; i < framesSpecial->Count(); ++i)
    {
        Show(framesSpecial, i);
        co_yield Units(1, speed);
    }
}

zaltro::Iterator EffectAnimator::LeadReverse(float speed)
{
    // A figure that is not the lead ends at once and keeps its current sprite.
    if (!isLead)
        co_return;
    for (int32_t index : {3, 2, 1, 0})
    {
        Show(framesSpecial, index);
        co_yield Units(1, speed);
    }
}

zaltro::Iterator EffectAnimator::IdlePattern(float speed)
{
    // Six equally likely patterns: 0 faces down, 1 and 2 turn round in opposite directions, and 3
    // to 5 step in place facing left, right or up.
    const int32_t p = R(0, 6);
    if (p == 0)
    {
        for (int32_t n = 0; n < 50; ++n)
        {
            Show(framesDown, 1);
            co_yield Units(1, speed);
            Show(framesDown, 0);
            co_yield Units(0.5f, speed);
            Show(framesDown, 2);
            // R(2, 4) gives 2 or 3, so a round lasts 3.5 or 4.5 units.
            co_yield Units(float(R(2, 4)), speed);
        }
    }
    else if (p <= 2)
    {
        const Ref<Sprites> order[4] = {p == 1 ? framesDown : framesUp, framesLeft, p == 1 ? framesUp : framesDown,
                                       framesRight};
        for (int32_t n = 0; n < 50; ++n)
            for (const Ref<Sprites>& frames : order)
            {
                Show(frames, 1);
                co_yield Units(1, speed);
            }
    }
    else
    {
        const Ref<Sprites> frames = p == 3 ? framesLeft : p == 4 ? framesRight : framesUp;
        // Facing up steps twice as fast as left or right.
        const float step = p == 5 ? 0.5f : 1.0f;
        int32_t cycles = 0;
        // The limit is drawn afresh at each test and lies between 10 and 14, so at least 10 cycles
        // run and the 14th is always the last.
        do
        {
            Show(frames, 0);
            co_yield Units(step, speed);
            Show(frames, 2);
            co_yield Units(step, speed);
            ++cycles;
        } while (cycles < R(10, 15));
    }
}

zaltro::Iterator EffectAnimator::IdleLife(float speed)
{
    Show(framesDown, 1);
    // The random first wait, 20 to 99 units, keeps figures started together from moving in unison.
    co_yield Units(float(R(20, 100)), speed);
    const bool chatter = OrvexEngine::PlayerPrefs::GetInt(String::FromUtf8(PrefKeys::kToggleC)) != 0;
    // Action 4, the remark, can only be drawn when the setting is on; otherwise the range stops at
    // 3.
    const int32_t action = chatter ? R(0, 5) : R(0, 4);
    if (action == 0)
    {
        const int32_t n = R(1, 5);
        for (int32_t i = 0; i < n; ++i)
            for (const Ref<Sprites>& frames : {framesDown, framesLeft, framesUp, framesRight})
            {
                Show(frames, 1);
                co_yield Units(4, speed);
            }
    }
    else if (action == 1)
    {
        // Draws 3, 4 or 5 rounds; only the longest run is followed by the pose.
        const int32_t n = R(3, 6);
        for (int32_t i = 0; i < n; ++i)
            for (int32_t index : {0, 1, 2, 1})
            {
                Show(framesGestureA, index);
                co_yield Units(0.5f, speed);
            }
        if (n == 5)
        {
            Show(framesPose, 0);
            co_yield Units(4, speed);
        }
    }
    else if (action == 2)
    {
        Show(framesGestureC, 0);
        co_yield Units(2, speed);
        Show(framesGestureC, 1);
        co_yield Units(2, speed);
        const int32_t n = R(2, 5);
        for (int32_t i = 0; i < n; ++i)
        {
            Show(framesGestureC, 2);
            co_yield Units(2, speed);
            Show(framesGestureC, 1);
            co_yield Units(2, speed);
        }
    }
    else if (action == 3)
    {
        // 20 to 39 rounds of three units each, so 60 to 117 units in all.
        const int32_t n = R(20, 40);
        for (int32_t i = 0; i < n; ++i)
        {
            Show(framesGestureB, 0);
            co_yield Units(1.5f, speed);
            Show(framesGestureB, 1);
            co_yield Units(1.5f, speed);
        }
    }
    else if (!remarkHeld())
    {
        // Reached only for action 4 while no remark is held back; a held one falls through to the
        // restart. When sayRemark returns false, the routine ends here and skips that restart.
        const int32_t j = R(0, 3);
        if (!sayRemark(*get_gameObject(), isLead, j))
            co_return;
        co_yield zaltro::New<WaitForSeconds>(1.0f);
    }
    Show(framesDown, 1);
    // The lambda builds a new IdleLife, because a finished coroutine cannot be run again. Speed is
    // captured by value, since this frame does not outlive the routine.
    StartAgain(this, [this, speed] { return IdleLife(speed); });
}

zaltro::Iterator EffectAnimator::Action(bool variantA, bool left, bool swing, Ref<OrvexEngine::Sprite> prop,
                                        float speed)
{
    const Ref<Sprites> frames = left ? framesLeft : framesRight;
    // Side and variant together pick one of four props, and the variant also picks the frame shown
    // with it, 2 or 0.
    const Ref<GameObject> propObject = left ? (variantA ? propLeftA : propLeftB) : (variantA ? propRightA : propRightB);
    Show(frames, 1);
    co_yield Units(1, speed);
    Show(frames, variantA ? 2 : 0);
    co_yield Units(1, speed);
    propObject->SetActive(true);
    // Without a sprite from the caller the prop keeps the one it already has.
    if (prop != nullptr)
        propObject->GetComponent<OrvexEngine::SpriteRenderer>()->set_sprite(prop);
    Ref<SwingEffect> effect = propObject->GetComponent<SwingEffect>();
    effect->ResetPose();
    // The prop is visible for six units whether it swings or not; with the two opening waits the
    // action lasts eight, or 0.8 seconds at speed 0.1 and timeScale 1.
    co_yield Units(3, speed);
    if (swing)
        effect->Begin(speed);
    co_yield Units(3, speed);
    Show(frames, 1);
    propObject->SetActive(false);
}

zaltro::Iterator EffectAnimator::TimedWalk(Ref<Sprites> frames, Ref<System::Collections::Generic::List<float>> factors,
                                           float speed)
{
    // Counts waits separately because frame index 1 occurs twice. Factors must hold at least four
    // entries: 1, 2, 1, 2 at speed 0.1 and timeScale 1 wait 0.1, 0.2, 0.1 and 0.2 seconds.
    int32_t step = 0;
    for (int32_t index : {0, 1, 2, 1})
    {
        Show(frames, index);
        co_yield zaltro::New<WaitForSeconds>(speed * timeScale * (*factors)[step]);
        ++step;
    }
}

ZALTRO_CLASS(EffectAnimator, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = EffectAnimator;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("framesDown", &T::framesDown);
    c.Field("framesUp", &T::framesUp);
    c.Field("framesLeft", &T::framesLeft);
    c.Field("framesRight", &T::framesRight);
    c.Field("framesPose", &T::framesPose);
    c.Field("framesGestureA", &T::framesGestureA);
    c.Field("framesGestureB", &T::framesGestureB);
    c.Field("framesGestureC", &T::framesGestureC);
    c.Field("framesSpecial", &T::framesSpecial);
    c.Field("framesExtra1", &T::framesExtra1);
    c.Field("framesExtra2", &T::framesExtra2);
    c.Field("framesExtra3", &T::framesExtra3);
    c.Field("framesExtra4", &T::framesExtra4);
    c.Field("spriteRenderer", &T::spriteRenderer);
    c.Field("timeScale", &T::timeScale);
    c.Field("currentRoutine", &T::currentRoutine).Private();
    c.Field("propRightA", &T::propRightA);
    c.Field("propRightB", &T::propRightB);
    c.Field("propLeftA", &T::propLeftA);
    c.Field("propLeftB", &T::propLeftB);
    c.Field("sortedRenderers", &T::sortedRenderers);
    c.Field("isLead", &T::isLead);
    // The single coroutines are not registered; by name they are reached through Play and the
    // effect table.
    c.Method<&T::Play>("Play");
    c.Method<&T::Stop>("Stop");
    c.Method<&T::PlayAction>("PlayAction");
    c.Method<&T::SetSorting>("SetSorting");
    c.Method<&T::MakeTimedWalk>("MakeTimedWalk");
}
