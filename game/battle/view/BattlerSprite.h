#pragma once
// BattlerSprite: the picture of one combatant in the battle view, a world
// sprite or a UI image. An endless idle blinks, turns and looks about; the
// battle controller plays the hit, the attack, a held pose and the voice by
// name. One routine at a time: a new one stops the last.

#include "System/Collections/Generic/List.h"
#include "System/Collections/IEnumerator.h"
#include "core/math/Color.h"
#include "core/objects/Component.h"
#include "graphics/Sprite.h"
#include "zaltro/iterator.h"

namespace OrvexEngine::UI
{
class UIImage;
}

class BattlerSprite final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(BattlerSprite)
    using String = System::String;
    using Sprites = System::Collections::Generic::List<Ref<OrvexEngine::Sprite>>;

    int32_t kindId;
    Ref<Sprites> framesA;
    Ref<Sprites> framesB;
    Ref<Sprites> framesC;
    Ref<Sprites> framesD;
    Ref<Sprites> extraFrames;
    Ref<OrvexEngine::SpriteRenderer> spriteRenderer;
    Ref<OrvexEngine::UI::UIImage> image;
    // A behaviour whose first field is its colour: on with a colour, off.
    Ref<OrvexEngine::NovaBehaviour> tintOverlay;
    float idleStep;
    float speed;
    Ref<System::Collections::IEnumerator> routine;
    bool useImage;
    bool staticPose;
    bool useExtraFrames;
    // Prefab data: proportional-damage abilities fail against this combatant.
    bool fractionImmune;

    void ctor();
    void Play(Ref<String> name, float speed);
    void Setup();
    void Stop();
    zaltro::Iterator IdleRoutine();
    zaltro::Iterator HitRoutine();
    zaltro::Iterator AttackRoutine();
    zaltro::Iterator PoseRoutine();
    zaltro::Iterator VoiceRoutine();

    // The attack's tint for an element number: its game colour, white for none.
    static OrvexEngine::Color ElementTint(int32_t element);

    static constexpr const char* kEffectHit = "battler_hit";
    static constexpr const char* kEffectVoice = "battler_voice";

private:
    void Show(Ref<OrvexEngine::Sprite> frame);
    // A fresh idle for the idle's own restart (a routine that names itself
    // reads to the compiler as recursion without end).
    Ref<System::Collections::IEnumerator> NextIdle();
    void Overlay(bool on, OrvexEngine::Color colour);
};
