#pragma once
// UnitMarker: the component on objects that carry the unit-marker tag; it
// holds the marker object shown while the owned units reach their limit.

#include "core/objects/Component.h"
#include "core/objects/GameObject.h"

class UnitMarker final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(UnitMarker)
    Ref<OrvexEngine::GameObject> marker;
};
