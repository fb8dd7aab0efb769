/*
 * Runs short timed effects, each a behaviour that acts on its own game object. The engine calls
 * Setup under the registered name Start and FrameUpdate under Update, while Play, Burst and Begin
 * wait for a caller. Where an effect has to wait first, a coroutine does the waiting and then sets
 * a bool, fading or active, that lets FrameUpdate begin its changes. Those changes are scaled by
 * delta time, so their length does not depend on the frame rate.
 */
#include "game/battle/view/Fades.h"

#include "audio/Audio.h"
#include "core/app/Application.h"
#include "core/app/Time.h"
#include "core/coroutines/YieldInstruction.h"
#include "core/math/Color.h"
#include "core/objects/Transform.h"
#include "game/battle/BattleController.h"
#include "game/core/GameKeys.h"
#include "game/core/GameState.h"
#include "game/core/SceneAssets.h"
#include "game/scene/GameSystem.h"
#include "game/scene/effects/Routines.h"
#include "game/scene/formulas/BattlerData.h"
#include "graphics/Sprite.h"
#include "ui-library/drawables/UIDrawable.h"
#include "ui-library/text/MeshEffects.h"
#include "ui-library/text/UIText.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

using OrvexEngine::Color;
using OrvexEngine::GameObject;
using OrvexEngine::Vector2;
using OrvexEngine::Vector3;
using OrvexEngine::WaitForSeconds;

namespace
{
Ref<WaitForSeconds> Wait(float seconds)
{
    return zaltro::New<WaitForSeconds>(seconds);
}
// Only alpha changes, and the result is not clamped here: 0.1 less 0.3 gives -0.2.
Color LessAlpha(Color c, float a)
{
    return Color{c.r, c.g, c.b, c.a - a};
}
} // namespace

// ---- timers

void DelayedHide::Setup()
{
    StartCoroutine(TimerRoutine().AsEnumerator());
}

zaltro::Iterator DelayedHide::TimerRoutine()
{
    co_yield Wait(delay);
    // Deactivates without destroying, so the object still exists and can be shown again.
    get_gameObject()->SetActive(false);
}

void DestroyAfterDelay::Setup()
{
    StartCoroutine(TimerRoutine().AsEnumerator());
}

zaltro::Iterator DestroyAfterDelay::TimerRoutine()
{
    co_yield Wait(delay);
    OrvexEngine::Object::Destroy(get_gameObject());
}

// ---- fades

void SpriteFadeOut::Setup()
{
    StartCoroutine(DelayRoutine().AsEnumerator());
}

zaltro::Iterator SpriteFadeOut::DelayRoutine()
{
    co_yield Wait(delay);
    fading = true;
}

void SpriteFadeOut::FrameUpdate()
{
    if (!fading)
        return;
    // With a frame of 0.02 s and a fadeDuration of 0.5 s the step is 0.04, so an opaque item is
    // clear after about 25 frames. fadeDuration is the divisor and must be above zero.
    const float a = OrvexEngine::Time::get_deltaTime() / fadeDuration;
    for (int32_t i = 0; i < fadeGraphicsA->Count(); ++i)
        (*fadeGraphicsA)[i]->SetColor(LessAlpha((*fadeGraphicsA)[i]->GetColor(), a));
    // Sprites need a loop of their own because they use set_color. A graphic held by both other
    // lists is lowered twice a frame and fades twice as fast.
    for (int32_t i = 0; i < fadeSprites->Count(); ++i)
        (*fadeSprites)[i]->set_color(LessAlpha((*fadeSprites)[i]->get_color(), a));
    for (int32_t i = 0; i < fadeGraphicsB->Count(); ++i)
        (*fadeGraphicsB)[i]->SetColor(LessAlpha((*fadeGraphicsB)[i]->GetColor(), a));
}

void FadeAndRise::Setup()
{
    StartCoroutine(DelayRoutine().AsEnumerator());
}

zaltro::Iterator FadeAndRise::DelayRoutine()
{
    co_yield Wait(5.0f);
    fading = true;
}

void FadeAndRise::FrameUpdate()
{
    const float dt = OrvexEngine::Time::get_deltaTime();
    Ref<OrvexEngine::Transform> t = get_transform();
    // The rise does not wait for the flag: when the text begins to fade after 5 s, the object is
    // already about 75 units up.
    t->set_position(t->get_position() + Vector3{0, 15.0f * dt, 0});
    if (fading)
    {
        Ref<OrvexEngine::UI::UIText> text = GetComponent<OrvexEngine::UI::UIText>();
        text->SetColor(LessAlpha(text->GetColor(), 0.2f * dt));
    }
}

// ---- the burst

void ParticleBurst::Burst()
{
    try
    {
        StartCoroutine(BurstRoutine().AsEnumerator());
    }
    catch (const zaltro::ManagedException&)
    {
    }
}

zaltro::Iterator ParticleBurst::BurstRoutine()
{
    for (int32_t i = 0; i < count; ++i)
    {
        try
        {
            // Read anew on each pass, so the burst follows a moving source. Each axis is drawn
            // separately: x = 10 with a spread of 3 gives 7 to 13.
            const Vector3 p = get_transform()->get_position();
            const float s = float(spread);
            spawnPoint =
                Vector3{OrvexEngine::Random::Range(p.x - s, p.x + s), OrvexEngine::Random::Range(p.y - s, p.y + s),
                        OrvexEngine::Random::Range(p.z - s, p.z + s)};
            Ref<GameObject> clone = zaltro::Cast<GameObject>(OrvexEngine::Object::Instantiate(get_gameObject()));
            clone->get_transform()->set_position(spawnPoint);
            clone->get_transform()->SetParent(get_transform()->get_parent(), true);
            battle->spawnedObjects->Add(clone);
        }
        catch (const zaltro::ManagedException&)
        {
        }
        // Stands outside the try, so a clone that failed still takes its 0.1 s and the loop goes
        // on. A count of zero or less makes no clones.
        co_yield Wait(0.1f);
    }
}

// ---- hits

void HitFlashEffect::Play()
{
    get_transform()->set_localScale(Vector3{1, 1, 1});
    GetComponent<OrvexEngine::SpriteRenderer>()->set_color(Color{1, 1, 1, 1});
    StartCoroutine(FlashRoutine().AsEnumerator());
}

zaltro::Iterator HitFlashEffect::FlashRoutine()
{
    co_yield Wait(0.5f);
    // From here FrameUpdate has one second: scale goes from 1 to about 2 and alpha from 1 to about
    // 0. Destroying the object ends the effect, so the flag needs no reset.
    active = true;
    co_yield Wait(1.0f);
    OrvexEngine::Object::Destroy(get_gameObject());
}

void HitFlashEffect::FrameUpdate()
{
    if (!active)
        return;
    const float dt = OrvexEngine::Time::get_deltaTime();
    Ref<OrvexEngine::Transform> t = get_transform();
    t->set_localScale(t->get_localScale() + Vector3{dt, dt, 0});
    Ref<OrvexEngine::SpriteRenderer> sprite = GetComponent<OrvexEngine::SpriteRenderer>();
    sprite->set_color(LessAlpha(sprite->get_color(), dt));
}

void ScalePulse::Play()
{
    // The flag is off while the start values are written; calling Play during a pulse starts it
    // over.
    active = false;
    get_transform()->set_localScale(Vector3{5, 5, 0});
    GetComponent<OrvexEngine::UI::UIDrawable>()->SetColor(Color{1, 1, 1, 0});
    GetComponent<OrvexEngine::UI::UIShadow>()->SetShadowOffset(Vector2{14, 14});
    active = true;
}

void ScalePulse::FrameUpdate()
{
    if (!active)
        return;
    const float dt = OrvexEngine::Time::get_deltaTime();
    Ref<OrvexEngine::Transform> t = get_transform();
    const Vector3 s = t->get_localScale();
    // All three values share a one-second clock: scale falls from 5 to 1, the shadow offset from
    // 14 to 2, and alpha climbs from 0 to 1.
    t->set_localScale(Vector3{s.x - 4.0f * dt, s.y - 4.0f * dt, 0});
    Ref<OrvexEngine::UI::UIDrawable> graphic = GetComponent<OrvexEngine::UI::UIDrawable>();
    Color c = graphic->GetColor();
    c.a += dt;
    graphic->SetColor(c);
    Ref<OrvexEngine::UI::UIShadow> shadow = GetComponent<OrvexEngine::UI::UIShadow>();
    const Vector2 d = shadow->GetShadowOffset();
    shadow->SetShadowOffset(Vector2{d.x - 12.0f * dt, d.y - 12.0f * dt});
    // Alpha decides the end, and exact values are written because the last step can overshoot.
    // With frames of 0.3 s the fourth gives alpha 1.2, scale 0.2 and offset -0.4, which become 1,
    // 1 and 2.
    if (c.a >= 1.0f)
    {
        t->set_localScale(Vector3{1, 1, 0});
        graphic->SetColor(Color{1, 1, 1, 1});
        shadow->SetShadowOffset(Vector2{2, 2});
        active = false;
    }
}

// ---- statuses

void StatusIconCycler::ctor()
{
    NovaBehaviour::ctor();
    // Language 1 draws some statuses with icons of their own: its script
    // writes the marks of poison, sleep and the stat drops differently.
    static constexpr int32_t kFrom[8] = {0, 1, 2, 5, 8, 9, 12, 13};
    static constexpr int32_t kTo[8] = {14, 15, 16, 17, 18, 19, 20, 21};
    // The two arrays are paired by index: status 5 stands at index 3 of iconFrom and maps to icon
    // 17.
    iconFrom = zaltro::Array<int32_t>::New(8);
    iconTo = zaltro::Array<int32_t>::New(8);
    for (int32_t j = 0; j < 8; ++j)
    {
        (*iconFrom)[j] = kFrom[j];
        (*iconTo)[j] = kTo[j];
    }
}

void StatusIconCycler::Begin(Ref<BattlerData> target)
{
    battler = target;
    StartCoroutine(StatusRoutine(battler).AsEnumerator());
}

void StatusIconCycler::Restart()
{
    // Ends the running pass first, so two routines do not write to one renderer. Begin must have
    // set battler.
    StopAllCoroutines();
    StartCoroutine(StatusRoutine(battler).AsEnumerator());
}

void StatusIconCycler::Halt()
{
    StopAllCoroutines();
}

zaltro::Iterator StatusIconCycler::StatusRoutine(Ref<BattlerData> target)
{
    Ref<OrvexEngine::SpriteRenderer> renderer = GetComponent<OrvexEngine::SpriteRenderer>();
    Ref<SceneAssets> assets = GameState::assets;
    bool shown = false;
    // Counters are read as the loop reaches them, so a status gained during the pass still shows
    // if its index lies ahead. With 3 and 7 active, icon 3 shows for 2 s and icon 7 for 3 s,
    // including the closing wait.
    for (int32_t i = 0; i <= 22; ++i)
    {
        if ((*target->statusCounters)[i] < 1)
            continue;
        shown = true;
        Ref<OrvexEngine::Sprite> sprite = (*assets->statusIcons)[i];
        // Read again for each icon, so a changed setting takes hold with the next one.
        if (OrvexEngine::PlayerPrefs::GetInt(System::String::FromUtf8(PrefKeys::kLanguage)) == 1)
            for (int32_t j = 0; j < 8; ++j)
                if ((*iconFrom)[j] == i)
                    sprite = (*assets->statusIcons)[(*iconTo)[j]];
        renderer->set_sprite(sprite);
        co_yield Wait(2.0f);
    }
    if (!shown)
        renderer->set_sprite(assets->noStatusIcon);
    co_yield Wait(1.0f);
    // Passes a function that builds a fresh StatusRoutine, because an iterator that has run to its
    // end cannot be resumed.
    StartAgain(this, [this, target] { return StatusRoutine(target); });
}

void SoundOnEnable::Setup()
{
    GameSystem::PlaySoundWhenFlagged(GetComponent<OrvexEngine::AudioSource>());
}

ZALTRO_CLASS(DelayedHide, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("delay", &DelayedHide::delay);
    // The engine finds Setup by the text Start, so this string must stay as it is.
    c.Method<&DelayedHide::Setup>("Start");
    c.Method<&DelayedHide::TimerRoutine>("TimerRoutine");
}
ZALTRO_CLASS(DestroyAfterDelay, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("delay", &DestroyAfterDelay::delay);
    c.Method<&DestroyAfterDelay::Setup>("Start");
    c.Method<&DestroyAfterDelay::TimerRoutine>("TimerRoutine");
}
ZALTRO_CLASS(SpriteFadeOut, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = SpriteFadeOut;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("delay", &T::delay);
    c.Field("fadeDuration", &T::fadeDuration);
    c.Field("fading", &T::fading);
    c.Field("fadeGraphicsA", &T::fadeGraphicsA);
    c.Field("fadeSprites", &T::fadeSprites);
    c.Field("fadeGraphicsB", &T::fadeGraphicsB);
    c.Method<&T::Setup>("Start");
    c.Method<&T::FrameUpdate>("Update");
    c.Method<&T::DelayRoutine>("DelayRoutine");
}
ZALTRO_CLASS(FadeAndRise, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("fading", &FadeAndRise::fading);
    c.Method<&FadeAndRise::Setup>("Start");
    c.Method<&FadeAndRise::FrameUpdate>("Update");
    c.Method<&FadeAndRise::DelayRoutine>("DelayRoutine");
}
ZALTRO_CLASS(ParticleBurst, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = ParticleBurst;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("spawnPoint", &T::spawnPoint);
    c.Field("count", &T::count);
    c.Field("spread", &T::spread);
    c.Field("battle", &T::battle);
    // No method is registered as Start, so neither the source nor a clone bursts until Burst is
    // called.
    c.Method<&T::Burst>("Burst");
    c.Method<&T::BurstRoutine>("BurstRoutine");
}
ZALTRO_CLASS(HitFlashEffect, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("active", &HitFlashEffect::active);
    c.Method<&HitFlashEffect::Play>("Play");
    c.Method<&HitFlashEffect::FrameUpdate>("Update");
    c.Method<&HitFlashEffect::FlashRoutine>("FlashRoutine");
}
ZALTRO_CLASS(ScalePulse, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("active", &ScalePulse::active);
    c.Method<&ScalePulse::Play>("Play");
    c.Method<&ScalePulse::FrameUpdate>("Update");
}
ZALTRO_CLASS(StatusIconCycler, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = StatusIconCycler;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("iconFrom", &T::iconFrom);
    c.Field("iconTo", &T::iconTo);
    c.Field("battler", &T::battler);
    // The constructor must have filled iconFrom and iconTo, since StatusRoutine indexes them
    // without a null check.
    c.Ctor<&T::ctor>();
    c.Method<&T::Begin>("Begin");
    c.Method<&T::Restart>("Restart");
    c.Method<&T::Halt>("Halt");
    c.Method<&T::StatusRoutine>("StatusRoutine");
}
ZALTRO_CLASS(SoundOnEnable, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&SoundOnEnable::Setup>("Start");
}
