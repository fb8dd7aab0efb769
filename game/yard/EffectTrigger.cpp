/*
 * Setup passes the call on to the visitor's Resolve; CustomerSpawner::Spawn sets the visitor,
 * which must happen first.
 */
#include "game/yard/EffectTrigger.h"

#include "game/yard/Customers.h"
#include "zaltro/register.h"

void EffectTrigger::Setup()
{
    visitor->Resolve();
}

ZALTRO_CLASS(EffectTrigger, "", "Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("visitor", &EffectTrigger::visitor);
    c.Method<&EffectTrigger::Setup>("Setup");
}
