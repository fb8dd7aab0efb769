#pragma once
// OrvexEngine.ParticleSystem: scripts stop particle effects. The engine does
// the work; this side adds the overload's defaults.
#include "core/objects/Component.h"

namespace OrvexEngine
{
enum class ParticleSystemStopBehavior : int32_t
{
    StopEmittingAndClear = 0,
    StopEmitting = 1,
};
ZALTRO_DECLARE_ENUM(ParticleSystemStopBehavior)

class ParticleSystem : public Component
{
    ZALTRO_DECLARE(ParticleSystem)
public:
    // Stops this system and its children's, letting the living particles run out.
    void Stop();
    void Stop(bool withChildren, ParticleSystemStopBehavior stopBehavior);
};
} // namespace OrvexEngine
