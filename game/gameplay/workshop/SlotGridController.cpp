#include "game/gameplay/workshop/SlotGridController.h"

#include "zaltro/register.h"

void SlotBonus::ctor()
{
    kind1Factor = 1.0f;
    kind2Factor = 1.0f;
    refineFactor = 1.0f;
    capA = 3;
    capB = 4;
    extraFactor = 1.0f;
    stockFactor = 1.0f;
}

ZALTRO_CLASS(SlotBonus, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Field("kind1Factor", &SlotBonus::kind1Factor);
    c.Field("kind2Factor", &SlotBonus::kind2Factor);
    c.Field("refineFactor", &SlotBonus::refineFactor);
    c.Field("capA", &SlotBonus::capA);
    c.Field("capB", &SlotBonus::capB);
    c.Field("extraFactor", &SlotBonus::extraFactor);
    c.Field("stockFactor", &SlotBonus::stockFactor);
    c.Ctor<&SlotBonus::ctor>();
}

ZALTRO_CLASS(SlotGridController, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("category", &SlotGridController::category);
    c.Field("column", &SlotGridController::column);
    c.Field("bonus", &SlotGridController::bonus);
}
