/*
 * Registers the four stage marker behaviours with the runtime, each with the same behaviour base
 * and one data field bound by name. No methods are bound, because the types only carry values for
 * other code.
 */
#include "game/battle/view/BattleFigures.h"

#include "zaltro/register.h"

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
