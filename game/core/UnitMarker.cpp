/*
 * Registers the marker component and its single field with the runtime.
 */
#include "game/core/UnitMarker.h"

#include "zaltro/register.h"

ZALTRO_CLASS(UnitMarker, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("marker", &UnitMarker::marker);
}
