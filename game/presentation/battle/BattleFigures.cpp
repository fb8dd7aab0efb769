/*
 * Holds the state and runs the short effects of the battle stage's figures. Some types just record
 * what they are told: a motion's name, a battler, a count of restarts. HitFlashEffect and
 * SpriteFlipbook each run a coroutine that Play starts afresh, while SpriteSetter moves on by one
 * sprite a call. Those that draw look up the renderer on their own object each time and pass over
 * a missing one.
 */
#include "game/presentation/battle/BattleFigures.h"

#include "core/app/Time.h"
#include "core/coroutines/YieldInstruction.h"
#include "core/objects/GameObject.h"
#include "core/objects/Transform.h"
#include "game/gameplay/battle/BattlerData.h"
#include "zaltro/register.h"

using OrvexEngine::Vector3;

// The sprite argument is unnamed and unused, so a call changes no picture. The count rises even
// when the same name is played twice running, which lastMotion alone could not show.
void BattlerSprite::PlayMotion(Ref<System::String> name, Ref<OrvexEngine::Sprite>, float seconds)
{
    lastMotion = name;
    lastSeconds = seconds;
    ++motionsPlayed;
}

// Binding the same battler again still counts as a restart.
void StatusIconCycler::Bind(Ref<BattlerData> battler_)
{
    battler = battler_;
    Restart();
}

void StatusIconCycler::Restart()
{
    ++restarts;
}

void ScalePulse::Restart()
{
    ++restarts;
}

void HitFlashEffect::Play()
{
    // An earlier run may have been cut off half grown and half faded, and FlashRoutine works from
    // the present scale and colour, so both are put back first.
    get_transform()->set_localScale(Vector3{1.0f, 1.0f, 1.0f});
    if (Ref<OrvexEngine::SpriteRenderer> r = get_gameObject()->GetComponent<OrvexEngine::SpriteRenderer>();
        r != nullptr)
        r->set_color(OrvexEngine::Color{1.0f, 1.0f, 1.0f, 1.0f});
    // Two routines at once would grow and fade the icon at double speed, and the older one would
    // destroy it before the newer had finished.
    StopAllCoroutines();
    StartCoroutine(FlashRoutine().AsEnumerator());
}

zaltro::Iterator HitFlashEffect::FlashRoutine()
{
    // The icon stands still at full size and full white for this half second.
    co_yield zaltro::New<OrvexEngine::WaitForSeconds>(0.5f);
    // Grows by 1 per second and loses 1 per second of alpha, for one second.
    float grown = 0.0f;
    while (grown < 1.0f)
    {
        co_yield nullptr;
        const float dt = OrvexEngine::Time::get_deltaTime();
        // The sum can pass 1 by part of a frame. With frames of 0.3 s it runs 0.3, 0.6, 0.9, 1.2,
        // so a flash begun at scale 1 ends at 2.2.
        grown += dt;
        Vector3 s = get_transform()->get_localScale();
        get_transform()->set_localScale(Vector3{s.x + dt, s.y + dt, s.z});
        if (Ref<OrvexEngine::SpriteRenderer> r = get_gameObject()->GetComponent<OrvexEngine::SpriteRenderer>();
            r != nullptr)
        {
            OrvexEngine::Color c = r->get_color();
            c.a -= dt;
            r->set_color(c);
        }
    }
    // The whole object goes, not only this behaviour, so an icon can't be played again once its
    // flash has run out.
    OrvexEngine::Object::Destroy(get_gameObject());
}

void SpriteFlipbook::Play()
{
    shown = 0;
    // CycleRoutine takes a remainder by the count and has no check of its own, so it is not
    // started without at least one sprite.
    if (sprites == nullptr || sprites->Count() == 0)
        return;
    if (Ref<OrvexEngine::SpriteRenderer> r = get_gameObject()->GetComponent<OrvexEngine::SpriteRenderer>();
        r != nullptr)
        r->set_sprite((*sprites)[0]);
    StopAllCoroutines();
    StartCoroutine(CycleRoutine().AsEnumerator());
}

zaltro::Iterator SpriteFlipbook::CycleRoutine()
{
    for (;;)
    {
        // The interval is read anew for each wait, so a change takes effect from the next sprite
        // on. Zero or less falls back to 0.1 s.
        co_yield zaltro::New<OrvexEngine::WaitForSeconds>(interval > 0.0f ? interval : 0.1f);
        // Three sprites are shown as 0, 1, 2, 0 and so on; Play has already set sprite 0.
        shown = (shown + 1) % sprites->Count();
        if (Ref<OrvexEngine::SpriteRenderer> r = get_gameObject()->GetComponent<OrvexEngine::SpriteRenderer>();
            r != nullptr)
            r->set_sprite((*sprites)[shown]);
    }
}

void SpriteSetter::ShowNext()
{
    // The index is raised before it is used: from 0 the first call shows sprite 1, and sprite 0
    // comes first only from -1. Past the end the last sprite stays on while the index goes on
    // counting.
    ++index;
    if (sprites == nullptr || index < 0 || index >= sprites->Count())
        return;
    if (Ref<OrvexEngine::SpriteRenderer> r = get_gameObject()->GetComponent<OrvexEngine::SpriteRenderer>();
        r != nullptr)
        r->set_sprite((*sprites)[index]);
}

ZALTRO_CLASS(BattlerSprite, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = BattlerSprite;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("unitId", &T::unitId);
    c.Field("fractionImmune", &T::fractionImmune);
    c.Field("motionSprites", &T::motionSprites);
    c.Field("lastMotion", &T::lastMotion);
    c.Field("motionsPlayed", &T::motionsPlayed);
    c.Field("lastSeconds", &T::lastSeconds);
    c.Method<&T::PlayMotion>("PlayMotion");
}
ZALTRO_CLASS(HazardInfo, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("hazardId", &HazardInfo::hazardId);
}
ZALTRO_CLASS(PositionMarker, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("index", &PositionMarker::index);
}
ZALTRO_CLASS(StatusIconCycler, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = StatusIconCycler;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("battler", &T::battler);
    c.Field("restarts", &T::restarts);
    c.Method<&T::Bind>("Bind");
    c.Method<&T::Restart>("Restart");
}
ZALTRO_CLASS(WeaponGlow, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("colour", &WeaponGlow::colour);
}
ZALTRO_CLASS(FigureTint, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("tint", &FigureTint::tint);
}
ZALTRO_CLASS(ScalePulse, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("restarts", &ScalePulse::restarts);
    c.Method<&ScalePulse::Restart>("Restart");
}
ZALTRO_CLASS(HitFlashEffect, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&HitFlashEffect::Play>("Play");
    c.Method<&HitFlashEffect::FlashRoutine>("FlashRoutine");
}
ZALTRO_CLASS(SpriteFlipbook, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = SpriteFlipbook;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("sprites", &T::sprites);
    c.Field("interval", &T::interval);
    c.Field("shown", &T::shown);
    c.Method<&T::Play>("Play");
    c.Method<&T::CycleRoutine>("CycleRoutine");
}
ZALTRO_CLASS(SpriteSetter, "", "Game.dll", zaltro::TypeAttr::Public)
{
    using T = SpriteSetter;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("sprites", &T::sprites);
    c.Field("index", &T::index);
    c.Method<&T::ShowNext>("ShowNext");
}
