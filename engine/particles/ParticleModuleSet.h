#pragma once
// The fixed set of the 22 particle modules one system owns, in memory and
// construction order. The stored record keeps another order (see
// TransferModules); the set lives exactly as long as its storage.
#include "engine/particles/modules/ClampVelocityModule.h"
#include "engine/particles/modules/CollisionModule.h"
#include "engine/particles/modules/ColorBySpeedModule.h"
#include "engine/particles/modules/ColorModule.h"
#include "engine/particles/modules/CustomDataModule.h"
#include "engine/particles/modules/EmissionModule.h"
#include "engine/particles/modules/ExternalForcesModule.h"
#include "engine/particles/modules/ForceModule.h"
#include "engine/particles/modules/InheritVelocityModule.h"
#include "engine/particles/modules/InitialModule.h"
#include "engine/particles/modules/LightsModule.h"
#include "engine/particles/modules/NoiseModule.h"
#include "engine/particles/modules/ParticleSystemModule.h"
#include "engine/particles/modules/RotationBySpeedModule.h"
#include "engine/particles/modules/RotationModule.h"
#include "engine/particles/modules/ShapeModule.h"
#include "engine/particles/modules/SizeBySpeedModule.h"
#include "engine/particles/modules/SizeModule.h"
#include "engine/particles/modules/SubModule.h"
#include "engine/particles/modules/TrailModule.h"
#include "engine/particles/modules/TriggerModule.h"
#include "engine/particles/modules/UVModule.h"
#include "engine/particles/modules/VelocityModule.h"

class ParticleStorage;
struct ParticleSystemSettings;

struct ParticleModuleSet
{
    InitialModule initial;
    ShapeModule shape;
    EmissionModule emission;
    SizeModule size;
    RotationModule rotation;
    ColorModule color;
    UVModule uv;
    VelocityModule velocity;
    InheritVelocityModule inheritVelocity;
    ForceModule force;
    ExternalForcesModule externalForces;
    ClampVelocityModule clampVelocity;
    NoiseModule noise;
    SizeBySpeedModule sizeBySpeed;
    RotationBySpeedModule rotationBySpeed;
    ColorBySpeedModule colorBySpeed;
    CollisionModule collision;
    TrailModule trail;
    TriggerModule trigger;
    SubModule sub;
    LightsModule lights;
    CustomDataModule customData;

    // Every module's reset, in stored order.
    void ResetAll();
    // The checks that loading and Play run against the system's settings.
    void CheckConsistency(const ParticleSystemSettings& settings);
    // Reseeds the module generators at a restart.
    void ResetRandom(uint32_t seed);
    // The frame's drawn colours: the stored colours times colour over
    // lifetime, then colour by speed, while they are enabled.
    void PrepareRenderColors(const ParticleStorage& particles, dynamic_array<uint32_t>& colors) const;
};
