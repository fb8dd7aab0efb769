#pragma once
// The work animations of the slot grid: while a job runs, the slot object's
// animation for its category drives the worker's effect animator, shows and
// hides objects, spawns bursts and plays sounds, and at the end of each
// cycle starts itself again, until it is stopped. Category 0 shows the
// ingredients popping in (PopInPanel), 1 a hammered work piece with a
// pulsing glow (ColorFadePanel), 3 an item spun about the anvil
// (SlideInPanel).

#include "System/Collections/Generic/List.h"
#include "core/math/Color.h"
#include "core/math/Vector.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "graphics/Sprite.h"
#include "zaltro/iterator.h"

namespace OrvexEngine
{
class AudioSource;
}
class EffectAnimator;

class ColorFadePanel final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(ColorFadePanel)
    OrvexEngine::Vector3 offsetA;
    OrvexEngine::Vector3 offsetB;
    Ref<OrvexEngine::GameObject> pulseObject;
    Ref<OrvexEngine::Sprite> workSprite;
    Ref<OrvexEngine::GameObject> iconObject;
    bool fadingOut;
    bool fadingIn;
    float pulseAlpha;
    Ref<OrvexEngine::AudioSource> workSound;
    Ref<OrvexEngine::AudioSource> finishSound;

    void StartWork();
    void Stop();
    void FrameUpdate();
    zaltro::Iterator Routine();
};

class PopInPanel final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(PopInPanel)
    Ref<OrvexEngine::GameObject> popObjectA;
    Ref<OrvexEngine::GameObject> popObjectB;
    Ref<OrvexEngine::GameObject> panelObject;
    Ref<OrvexEngine::AudioSource> soundIngredient;
    Ref<OrvexEngine::AudioSource> soundPassEnd;
    Ref<OrvexEngine::AudioSource> soundWork;

    void StartWork();
    void Stop();
    zaltro::Iterator Routine();
};

class SlideInPanel final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(SlideInPanel)
    Ref<OrvexEngine::GameObject> objectA;
    Ref<OrvexEngine::GameObject> objectB;
    Ref<OrvexEngine::GameObject> carrier;
    Ref<OrvexEngine::Transform> anchor;
    Ref<OrvexEngine::Transform> home;
    Ref<OrvexEngine::GameObject> itemObject;
    Ref<OrvexEngine::AudioSource> soundStart;
    Ref<OrvexEngine::AudioSource> soundItem;
    Ref<OrvexEngine::AudioSource> soundSpin;
    Ref<OrvexEngine::AudioSource> soundReveal;

    void StartWork();
    void Stop();
    zaltro::Iterator Routine();
    static OrvexEngine::Color RandomColor();
};

// Category 2: per material, raise it, work it with three bursts and hand
// over the result; then from the first material again.
class PanelEffectSequence final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(PanelEffectSequence)
    Ref<OrvexEngine::GameObject> workPiece;
    Ref<OrvexEngine::Sprite> burstSprite;
    Ref<OrvexEngine::GameObject> burstPoint;
    Ref<OrvexEngine::GameObject> startEffectObject;
    Ref<OrvexEngine::GameObject> finishEffectObject;
    Ref<OrvexEngine::Sprite> handOverSprite;
    Ref<OrvexEngine::AudioSource> burstSound;
    Ref<OrvexEngine::AudioSource> startSound;
    Ref<OrvexEngine::AudioSource> handOverSound;

    void Begin();
    void Stop();
    zaltro::Iterator Routine();
};

// A walk cycle or an idle pose routine on the object's sprite renderer,
// chosen by the effect animator's names.
class SpriteCycleEffect final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(SpriteCycleEffect)
    using Sprites = System::Collections::Generic::List<Ref<OrvexEngine::Sprite>>;
    Ref<Sprites> spritesA;
    Ref<Sprites> spritesB;
    Ref<Sprites> spritesC;
    float frameTime;
    Ref<OrvexEngine::AudioSource> idleSound;

    void Play(Ref<System::String> name);
    zaltro::Iterator WalkCycle(Ref<Sprites> frames);
    zaltro::Iterator IdleRoutine();
};

// Category 4: the worker walks in beside the slot with its companion, and
// out again to a dispatch.
class ItemGetEffect final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(ItemGetEffect)
    OrvexEngine::Vector3 companionOffset;
    OrvexEngine::Vector3 companionReturnOffset;
    OrvexEngine::Vector3 spotOffset;
    Ref<OrvexEngine::GameObject> companionObject;
    Ref<OrvexEngine::AudioSource> stopSound;
    Ref<OrvexEngine::AudioSource> startSound;

    void StartWork();
    void Stop();
    zaltro::Iterator WalkIn();
    zaltro::Iterator WalkOut();

    static constexpr const char* kSortLayerCast = "Cast";
};

namespace WorkAnimation
{
// The worker's animator on the slot of the behaviour's object.
Ref<EffectAnimator> Worker(OrvexEngine::Component* self);
int32_t JobKind(OrvexEngine::Component* self);
// Spawns burst prefab k at p.
void Burst(int32_t k, OrvexEngine::Vector3 p);
void Play(const Ref<OrvexEngine::AudioSource>& source);
// Puts the worker back into its idle life (a missing worker is not an error
// of a stop).
void ResetWorker(OrvexEngine::Component* self, bool whitenProp);
} // namespace WorkAnimation
