#pragma once
// The base of every particle module: its on/off switch, stored first in every
// module record and followed by alignment to 4 bytes.
#include "engine/transfer/TransferFlags.h"

class ParticleSystemModule
{
public:
    ParticleSystemModule() = default;
    virtual ~ParticleSystemModule() = default;
    ParticleSystemModule(const ParticleSystemModule&) = default;
    ParticleSystemModule& operator=(const ParticleSystemModule&) = default;

    bool GetEnabled() const { return enabled; }
    void SetEnabled(bool on) { enabled = on; }

    template <class TransferFunction> void TransferBase(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::kKindID != kTransferKindReferenceRemap)
        {
            transfer.Transfer(enabled, "enabled");
            transfer.Align();
        }
    }

    bool enabled = false;
};

// Modules whose work comes with the other modules: until then each keeps its
// switch, stored in its place in the record, and is never enabled by a reset.
#define ORVEX_PARTICLE_SWITCH_MODULE(Name)                                                                             \
    class Name : public ParticleSystemModule                                                                           \
    {                                                                                                                  \
    public:                                                                                                            \
        Name() { Reset(); }                                                                                            \
        void Reset() { enabled = false; }                                                                              \
        template <class TransferFunction> void Transfer(TransferFunction& transfer) { TransferBase(transfer); }        \
    };

ORVEX_PARTICLE_SWITCH_MODULE(CollisionModule)
ORVEX_PARTICLE_SWITCH_MODULE(TriggerModule)
ORVEX_PARTICLE_SWITCH_MODULE(SubModule)
#undef ORVEX_PARTICLE_SWITCH_MODULE
