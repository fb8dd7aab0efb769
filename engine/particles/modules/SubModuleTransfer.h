/*
 * Moves the sub-emitter entries and the module's list through a transfer. The current layout is
 * one array of entries; a converting read of stored version 1 or lower instead builds that array
 * from six named references. Entries pass their emitter in every transfer kind, but their type and
 * inherit bits are left out of a reference remap.
 */
#pragma once
#include "engine/objects/persistence/PPtr.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/modules/SubModule.h"
#include "engine/transfer/SerializeTraits.h"

template <class TransferFunction> void SubEmitterData::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    // The id travels as an object reference and is taken back afterwards, because a read or a
    // remap may have replaced it.
    PPtr<ParticleSystem> system(emitter);
    transfer.Transfer(system, "emitter");
    emitter = system.GetInstanceID();
    if constexpr (TransferFunction::kKindID != kTransferKindReferenceRemap)
    {
        transfer.Transfer(type, "type");
        transfer.Transfer(properties, "properties");
        // Old entries knew no lifetime bit.
        if constexpr (TransferFunction::kKindID == kTransferKindConvertingRead)
            if (transfer.IsStoredVersionAtMost(1))
                properties &= ~8;
    }
}

// Lets the array transfer treat each element as a structure and reach the member Transfer above.
template <> struct SerializeTraits<SubEmitterData>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kStructure;
    static const char* GetTypeString() { return "SubEmitterData"; }
    template <class TransferFunction> static void Transfer(SubEmitterData& data, TransferFunction& t)
    {
        data.Transfer(t);
    }
};

template <class TransferFunction> void SubModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TransferBase(transfer);
    bool legacy = false;
    if constexpr (TransferFunction::kKindID == kTransferKindConvertingRead)
        legacy = transfer.IsStoredVersionAtMost(1);
    if (!legacy)
    {
        transfer.Transfer(subEmitters, "subEmitters");
        transfer.Align();
        return;
    }
    if constexpr (TransferFunction::kKindID == kTransferKindConvertingRead)
    {
        // The old fixed fields, two per kind.
        static const char* const kNames[6] = {"subEmitterBirth",      "subEmitterBirth1", "subEmitterCollision",
                                              "subEmitterCollision1", "subEmitterDeath",  "subEmitterDeath1"};
        subEmitters.clear();
        for (int k = 0; k < 6; ++k)
        {
            PPtr<ParticleSystem> system;
            transfer.Transfer(system, kNames[k]);
            if (system.GetInstanceID() != 0)
            {
                // Properties stay 0, so an entry made from the old fields inherits nothing.
                SubEmitterData e;
                e.emitter = system.GetInstanceID();
                // Two names share a type: k = 3, the second collision field, gives 3 / 2 = 1.
                e.type = k / 2;
                subEmitters.push_back(e);
            }
        }
        // The list keeps one empty entry in this case, which SubEmitterCount reports as 0.
        if (subEmitters.empty())
            subEmitters.push_back(SubEmitterData());
    }
}
