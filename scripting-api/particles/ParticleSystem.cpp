/*
 * Forwards stop requests from scripts to the engine and registers the class and its stop
 * behaviours with the runtime; the short Stop only fills in arguments for the long one.
 */
#include "particles/ParticleSystem.h"

#include "zaltro/icall.h"
#include "zaltro/metadata.h"

namespace OrvexEngine
{
void ParticleSystem::Stop()
{
    Stop(true, ParticleSystemStopBehavior::StopEmitting);
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior stopBehavior)
{
    // The enum crosses as a plain int32_t, so StopEmitting reaches the engine as 1.
    ZALTRO_ICALL("OrvexEngine.ParticleSystem::Stop(System.Boolean,OrvexEngine.ParticleSystemStopBehavior)",
                 void (*)(ParticleSystem*, bool, int32_t))
    (this, withChildren, int32_t(stopBehavior));
}

ZALTRO_ENUM(ParticleSystemStopBehavior, "OrvexEngine", "ParticleSystemStopBehavior",
            "OrvexEngine.ParticleSystemModule.dll")
{
    c.Value("StopEmittingAndClear", 0);
    c.Value("StopEmitting", 1);
}
} // namespace OrvexEngine

ZALTRO_CLASS_NAMED(OrvexEngine::ParticleSystem, "OrvexEngine", "ParticleSystem", "OrvexEngine.ParticleSystemModule.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Base<OrvexEngine::Component>();
}
