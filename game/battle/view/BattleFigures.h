#pragma once
// The small markers of the battle stage that the battle controller reads or
// switches: a hazard position's hazard, a generic position's sprite index, a
// held item's glow and a figure's tint while it casts.

#include "core/math/Color.h"
#include "core/objects/Component.h"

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
