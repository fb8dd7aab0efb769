/*
 * Reads or writes the records of a whole module set, driven by whichever TransferFunction is
 * passed in. The macro gives each module class a SerializeTraits specialisation that forwards to
 * the module's own Transfer, and TransferModules then hands the modules over one by one under
 * fixed names. Where a module has a check here, it runs right after that module's transfer, so
 * later steps see checked values. A converting read has one extra step, which moves an old
 * velocity factor from the initial module into the inherit-velocity module.
 */
#pragma once
// The stored frame of the module set: each module as a child node whose
// field and type names are both its class name, in stored order, each
// followed by its check.
#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleSystemTypes.h"
#include "engine/particles/modules/ClampVelocityModuleTransfer.h"
#include "engine/particles/modules/CollisionModuleTransfer.h"
#include "engine/particles/modules/ColorBySpeedModuleTransfer.h"
#include "engine/particles/modules/ColorModuleTransfer.h"
#include "engine/particles/modules/CustomDataModuleTransfer.h"
#include "engine/particles/modules/EmissionModuleTransfer.h"
#include "engine/particles/modules/ExternalForcesModuleTransfer.h"
#include "engine/particles/modules/ForceModuleTransfer.h"
#include "engine/particles/modules/InheritVelocityModuleTransfer.h"
#include "engine/particles/modules/InitialModuleTransfer.h"
#include "engine/particles/modules/LightsModuleTransfer.h"
#include "engine/particles/modules/NoiseModuleTransfer.h"
#include "engine/particles/modules/RotationBySpeedModuleTransfer.h"
#include "engine/particles/modules/RotationModuleTransfer.h"
#include "engine/particles/modules/ShapeModuleTransfer.h"
#include "engine/particles/modules/SizeBySpeedModuleTransfer.h"
#include "engine/particles/modules/SizeModuleTransfer.h"
#include "engine/particles/modules/SubModuleTransfer.h"
#include "engine/particles/modules/TrailModuleTransfer.h"
#include "engine/particles/modules/TriggerModuleTransfer.h"
#include "engine/particles/modules/UVModuleTransfer.h"
#include "engine/particles/modules/VelocityModuleTransfer.h"

// The # operator turns the macro argument into the type string, so renaming a module class also
// changes the type name given to the serializer. The field names in TransferModules are separate
// literals and have to be changed by hand to stay equal.
#define ORVEX_PARTICLE_MODULE_TRAITS(Name)                                                                             \
    template <> struct SerializeTraits<Name>                                                                           \
    {                                                                                                                  \
        static constexpr SerializeCategory kCategory = SerializeCategory::kStructure;                                  \
        static const char* GetTypeString() { return #Name; }                                                           \
        template <class TransferFunction> static void Transfer(Name& data, TransferFunction& t) { data.Transfer(t); }  \
    };
// A specialisation must be declared before the first use that would instantiate it, so this list
// stands ahead of TransferModules. A new module needs a line here as well as a Transfer call
// below.
ORVEX_PARTICLE_MODULE_TRAITS(InitialModule)
ORVEX_PARTICLE_MODULE_TRAITS(ShapeModule)
ORVEX_PARTICLE_MODULE_TRAITS(EmissionModule)
ORVEX_PARTICLE_MODULE_TRAITS(SizeModule)
ORVEX_PARTICLE_MODULE_TRAITS(RotationModule)
ORVEX_PARTICLE_MODULE_TRAITS(ColorModule)
ORVEX_PARTICLE_MODULE_TRAITS(UVModule)
ORVEX_PARTICLE_MODULE_TRAITS(VelocityModule)
ORVEX_PARTICLE_MODULE_TRAITS(InheritVelocityModule)
ORVEX_PARTICLE_MODULE_TRAITS(ForceModule)
ORVEX_PARTICLE_MODULE_TRAITS(ExternalForcesModule)
ORVEX_PARTICLE_MODULE_TRAITS(ClampVelocityModule)
ORVEX_PARTICLE_MODULE_TRAITS(NoiseModule)
ORVEX_PARTICLE_MODULE_TRAITS(SizeBySpeedModule)
ORVEX_PARTICLE_MODULE_TRAITS(RotationBySpeedModule)
ORVEX_PARTICLE_MODULE_TRAITS(ColorBySpeedModule)
ORVEX_PARTICLE_MODULE_TRAITS(CollisionModule)
ORVEX_PARTICLE_MODULE_TRAITS(TriggerModule)
ORVEX_PARTICLE_MODULE_TRAITS(SubModule)
ORVEX_PARTICLE_MODULE_TRAITS(LightsModule)
ORVEX_PARTICLE_MODULE_TRAITS(TrailModule)
ORVEX_PARTICLE_MODULE_TRAITS(CustomDataModule)
#undef ORVEX_PARTICLE_MODULE_TRAITS

template <class TransferFunction>
void TransferModules(ParticleModuleSet& m, const ParticleSystemSettings& settings, TransferFunction& transfer)
{
    // The order of these calls is the stored order, which differs from the member order of
    // ParticleModuleSet: trail, for example, comes after lights here but before trigger in memory.
    transfer.Transfer(m.initial, "InitialModule");
    m.initial.CheckConsistency();
    transfer.Transfer(m.shape, "ShapeModule");
    m.shape.CheckConsistency();
    transfer.Transfer(m.emission, "EmissionModule");
    // The emission check takes the system's duration, so on a read the settings must already be
    // loaded when TransferModules is called.
    m.emission.CheckConsistency(settings.lengthInSec);
    transfer.Transfer(m.size, "SizeModule");
    transfer.Transfer(m.rotation, "RotationModule");
    transfer.Transfer(m.color, "ColorModule");
    transfer.Transfer(m.uv, "UVModule");
    transfer.Transfer(m.velocity, "VelocityModule");
    transfer.Transfer(m.inheritVelocity, "InheritVelocityModule");
    m.inheritVelocity.CheckConsistency();
    // Old records kept the factor in the main module: a positive one becomes this module.
    if constexpr (TransferFunction::kKindID == kTransferKindConvertingRead)
        if (m.initial.legacyInheritVelocity > 0.0f)
        {
            // This runs after both modules have been transferred, so the old factor replaces what
            // was just read instead of being overwritten by it. A factor of 0.5 gives an enabled
            // module with a constant curve of 0.5; zero or a negative factor changes nothing.
            m.inheritVelocity.enabled = true;
            m.inheritVelocity.m_Curve.SetMode(kMinMaxCurveConstant, m.initial.legacyInheritVelocity);
            // The check above saw the curve before it was replaced, so it runs again on the
            // converted one.
            m.inheritVelocity.CheckConsistency();
            // Clearing the old factor keeps it from being converted a second time over a curve
            // that has been edited since.
            m.initial.legacyInheritVelocity = 0.0f;
        }
    transfer.Transfer(m.force, "ForceModule");
    transfer.Transfer(m.externalForces, "ExternalForcesModule");
    transfer.Transfer(m.clampVelocity, "ClampVelocityModule");
    m.clampVelocity.CheckConsistency();
    transfer.Transfer(m.noise, "NoiseModule");
    m.noise.CheckConsistency();
    transfer.Transfer(m.sizeBySpeed, "SizeBySpeedModule");
    m.sizeBySpeed.CheckConsistency();
    transfer.Transfer(m.rotationBySpeed, "RotationBySpeedModule");
    m.rotationBySpeed.CheckConsistency();
    transfer.Transfer(m.colorBySpeed, "ColorBySpeedModule");
    m.colorBySpeed.CheckConsistency();
    transfer.Transfer(m.collision, "CollisionModule");
    m.collision.CheckConsistency();
    transfer.Transfer(m.trigger, "TriggerModule");
    m.trigger.CheckConsistency();
    transfer.Transfer(m.sub, "SubModule");
    transfer.Transfer(m.lights, "LightsModule");
    m.lights.CheckConsistency();
    transfer.Transfer(m.trail, "TrailModule");
    m.trail.CheckConsistency();
    transfer.Transfer(m.customData, "CustomDataModule");
}
