#pragma once
// The small behaviours of the battle stage that the battle controller drives:
// an enemy figure's motions, the markers of hazard and generic positions,
// the status icon's battler, a held item's glow, a figure's tint, the result
// label's pulse, the hit flash of an icon, and two sprite sequencers of
// gathering points. Each does what the controller needs of it and no more.

#include "System/Collections/Generic/List.h"
#include "core/math/Color.h"
#include "core/objects/Component.h"
#include "graphics/Sprite.h"
#include "zaltro/iterator.h"

class BattlerData;

// An enemy figure: the unit it shows and the motion it last played.
class BattlerSprite final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(BattlerSprite)
    using Sprites = System::Collections::Generic::List<Ref<OrvexEngine::Sprite>>;
    int32_t unitId;
    // Proportional-damage abilities fail against it (the specials and final-stage enemies).
    bool fractionImmune;
    // Motion frames by motion: idle, strike, cast, closing, encounter.
    Ref<Sprites> motionSprites;
    Ref<System::String> lastMotion;
    int32_t motionsPlayed;
    float lastSeconds;

    void PlayMotion(Ref<System::String> name, Ref<OrvexEngine::Sprite> sprite, float seconds);

    static constexpr const char* kMotionIdle = "idle";
    static constexpr const char* kMotionStrike = "strike";
    static constexpr const char* kMotionCast = "cast";
    static constexpr const char* kMotionClosing = "closing";
    static constexpr const char* kMotionEncounter = "encounter";
};

// The hazard's row of the hazard table, on a hazard position.
class HazardInfo final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(HazardInfo)
    int32_t hazardId;
};

// The sprite index a generic position was given when it was spawned.
class PositionMarker final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(PositionMarker)
    int32_t index;
};

// The status icon over a battler: it keeps the battler whose statuses it shows.
class StatusIconCycler final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(StatusIconCycler)
    Ref<BattlerData> battler;
    int32_t restarts;
    void Bind(Ref<BattlerData> battler);
    void Restart();
};

// A held item's glow in its kind's colour (the behaviour's enabled flag lights it).
class WeaponGlow final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(WeaponGlow)
    OrvexEngine::Color colour;
};

// A battle figure's tint while it casts.
class FigureTint final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(FigureTint)
    OrvexEngine::Color tint;
};

// The scale-and-colour pulse of a result label; Restart counts its restarts.
class ScalePulse final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(ScalePulse)
    int32_t restarts;
    void Restart();
};

// An icon that flashes white, then grows and fades, and is gone 1.5 s later.
class HitFlashEffect final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(HitFlashEffect)
    void Play();
    zaltro::Iterator FlashRoutine();
};

// Cycles its sprites, from the first, while it lives.
class SpriteFlipbook final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(SpriteFlipbook)
    using Sprites = System::Collections::Generic::List<Ref<OrvexEngine::Sprite>>;
    Ref<Sprites> sprites;
    float interval;
    int32_t shown;
    void Play();
    zaltro::Iterator CycleRoutine();
};

// Steps through its sprites one at a time (a gathering point being used up).
class SpriteSetter final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(SpriteSetter)
    using Sprites = System::Collections::Generic::List<Ref<OrvexEngine::Sprite>>;
    Ref<Sprites> sprites;
    int32_t index;
    void ShowNext();
};
