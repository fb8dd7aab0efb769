#pragma once
// Small timed looks of the battle view and its prefabs: two timers, two
// fades, a burst of clones, two hit effects, the status icon cycler and a
// sound that plays once on start.

#include "System/Collections/Generic/List.h"
#include "core/math/Vector.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "zaltro/iterator.h"

namespace OrvexEngine
{
class SpriteRenderer;
}
namespace OrvexEngine::UI
{
class UIDrawable;
}
class BattleController;
class BattlerData;

// Hides its object after `delay` seconds.
class DelayedHide final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(DelayedHide)
    float delay;
    void Setup();
    zaltro::Iterator TimerRoutine();
};

// Destroys its object after `delay` seconds.
class DestroyAfterDelay final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(DestroyAfterDelay)
    float delay;
    void Setup();
    zaltro::Iterator TimerRoutine();
};

// After `delay`, lowers the alpha of its graphics and sprites by 1 every `fadeDuration` seconds.
class SpriteFadeOut final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(SpriteFadeOut)
    using Graphics = System::Collections::Generic::List<Ref<OrvexEngine::UI::UIDrawable>>;
    float delay;
    float fadeDuration;
    bool fading;
    Ref<Graphics> fadeGraphicsA;
    Ref<System::Collections::Generic::List<Ref<OrvexEngine::SpriteRenderer>>> fadeSprites;
    Ref<Graphics> fadeGraphicsB;
    void Setup();
    void FrameUpdate();
    zaltro::Iterator DelayRoutine();
};

// Rises 15 units a second; after 5 s its text fades out over 5 s.
class FadeAndRise final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(FadeAndRise)
    bool fading;
    void Setup();
    void FrameUpdate();
    zaltro::Iterator DelayRoutine();
};

// Clones its object `count` times around itself, 0.1 s apart. Only `Burst`
// starts it: the clones carry the behaviour too, and a clone that burst on
// its own start would multiply without end.
class ParticleBurst final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(ParticleBurst)
    OrvexEngine::Vector3 spawnPoint;
    int32_t count;
    int32_t spread;
    Ref<BattleController> battle;
    void Burst();
    zaltro::Iterator BurstRoutine();
};

// A sprite that waits half a second, then grows and fades for one and is gone.
class HitFlashEffect final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(HitFlashEffect)
    bool active;
    void Play();
    void FrameUpdate();
    zaltro::Iterator FlashRoutine();
};

// A UI number that starts five times too large and clear and settles in a second.
class ScalePulse final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(ScalePulse)
    bool active;
    void Play();
    void FrameUpdate();
};

// Shows a battler's active statuses 0..22 in turn, 2 s each, or the none icon.
class StatusIconCycler final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(StatusIconCycler)
    Ref<zaltro::Array<int32_t>> iconFrom;
    Ref<zaltro::Array<int32_t>> iconTo;
    Ref<BattlerData> battler;
    void ctor();
    void Begin(Ref<BattlerData> target);
    void Restart();
    void Halt();
    zaltro::Iterator StatusRoutine(Ref<BattlerData> target);
};

// Plays its object's sound once at start, only while the battle view shows.
class SoundOnEnable final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(SoundOnEnable)
    void Setup();
};
