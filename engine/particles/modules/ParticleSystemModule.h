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
