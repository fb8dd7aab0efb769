#pragma once
// Sub-emitters: other particle systems that receive particles when this
// system's particles are born (continuously while they live), collide or die,
// with what each child inherits from the parent particle.
#include <cstddef>
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"
#include "engine/objects/InstanceIDMap.h"
#include "engine/particles/modules/ParticleSystemModule.h"

class ParticleSystem;
struct ParticleUpdateContext;

struct SubEmitterData
{
    InstanceID emitter = 0;
    int32_t type = 0;       // 0 birth, 1 collision, 2 death
    int32_t properties = 0; // inherit bits: 1 colour, 2 size, 4 rotation, 8 lifetime

    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

class SubModule : public ParticleSystemModule
{
public:
    SubModule() { Reset(); }
    void Reset()
    {
        enabled = false;
        subEmitters.clear();
    }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // The usable sub-emitters, ordered by type then emitter id, without
    // repeats of the same type and emitter; 0 with all counts 0 when disabled.
    int32_t CollectSubEmitters(dynamic_array<ParticleSystem*>& systems, dynamic_array<int32_t>* properties,
                               int32_t& births, int32_t& collisions, int32_t& deaths) const;
    // The entries; a single entry without a resolving emitter counts 0.
    int32_t SubEmitterCount() const;
    bool InheritsSize() const;
    // The continuous birth emission of the particles [first, end).
    void EmitBirth(ParticleSystem& system, size_t first, size_t end, const float dt[4]) const;

    dynamic_array<SubEmitterData> subEmitters{kMemParticles};
};

// Collects the system's sub-emitters into its update context and prepares each child.
void CollectSubEmittersForUpdate(ParticleSystem& system, ParticleUpdateContext& context);
