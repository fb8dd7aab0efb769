#pragma once
// Small movers of their own game object: two lerp movers, a constant-velocity
// mover, a corner-to-corner drifter, a three-phase scale pop, a swing or
// slide step and three shakes. Each frame update uses the scaled frame time;
// every wait is in scaled game time.
//
// Sections: lerp and constant movers; DriftMover; ScaleGrow; SwingEffect;
// HopEffect, BounceEffect, WobbleEffect.

#include "System/Collections/Generic/List.h"
#include "core/math/Vector.h"
#include "core/objects/Component.h"
#include "graphics/Sprite.h"
#include "zaltro/iterator.h"

namespace OrvexEngine::UI
{
class UIImage;
}

// Moves the local position from `from` to `to`; once begun it stays pinned
// at `to` (nothing clears `started`).
class LocalMoveLerp final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(LocalMoveLerp)
    bool started;
    OrvexEngine::Vector3 from;
    OrvexEngine::Vector3 to;
    float speed;
    float progress;

    void Begin(OrvexEngine::Vector3 from, OrvexEngine::Vector3 to, float speed);
    void FrameUpdate();
};

// The same on the world position.
class WorldMoveLerp final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(WorldMoveLerp)
    bool started;
    OrvexEngine::Vector3 from;
    OrvexEngine::Vector3 to;
    float speed;
    float progress;

    void Begin(OrvexEngine::Vector3 from, OrvexEngine::Vector3 to, float speed);
    void FrameUpdate();
};

class ConstantMover final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(ConstantMover)
    // Units per second along the object's own axes.
    OrvexEngine::Vector3 velocity;

    void FrameUpdate();
};

// Drifts diagonally at 8 units per second per axis between the corners of
// the 64-unit square about the origin, never choosing the corner it is on.
class DriftMover final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(DriftMover)
    bool drifting;
    OrvexEngine::Vector3 driftFrom;
    OrvexEngine::Vector3 driftTo;

    void Setup();
    void ChooseTarget();
    void FrameUpdate();
};

// Grows to `grownScale`, settles to `settleScale`, returns to 1 and disables
// itself; enabling it again replays the pop.
class ScaleGrow final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(ScaleGrow)
    OrvexEngine::Vector3 grownScale;
    OrvexEngine::Vector3 settleScale;
    bool growing;
    bool settling;
    float growSpeed;

    void ctor();
    void Begin();
    void Cancel();
    void FrameUpdate();
};

// One quarter-turn swing (snapped to exactly ±90 degrees at its end) or a
// one-unit slide of a prop.
class SwingEffect final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(SwingEffect)
    float speedFactor;
    bool active;
    bool reverse;
    bool slideMode;
    // The hand holds a large item (the battle figure's dressing sets it).
    bool largeItem;
    OrvexEngine::Vector3 swingRestPosition;
    OrvexEngine::Vector3 slideRestPosition;

    void Begin(float speedFactor);
    void ResetPose();
    void Cancel();
    void FrameUpdate();
    zaltro::Iterator SwingRoutine();
};

// Hops two units up for 0.1 s, a few times a second, without end.
class HopEffect final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(HopEffect)
    OrvexEngine::Vector3 origin;

    void Setup();
    void HandleEvent();
    zaltro::Iterator HopRoutine();
};

// `count` shakes of one unit right, back and left, `interval` seconds a step.
class BounceEffect final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(BounceEffect)
    float interval;
    int32_t count;
    OrvexEngine::Vector3 origin;

    void Shake(int32_t count, float interval);
    zaltro::Iterator ShakeRoutine();
};

// A figure on a UI image that walks 190 units left and back, slowly near
// the ends, when its category's first area row exists.
class WobbleEffect final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(WobbleEffect)
    Ref<OrvexEngine::UI::UIImage> image;
    Ref<System::Collections::Generic::List<Ref<OrvexEngine::Sprite>>> sprites;
    bool active;
    bool rising;
    float progress;
    int32_t categoryIndex;
    Ref<OrvexEngine::Sprite> fallbackSprite;

    void Setup();
    void FrameUpdate();
};
