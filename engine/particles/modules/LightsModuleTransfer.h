/*
 * Moves the lights module's settings through any transfer kind with one template. The light is
 * held as a bare instance id, so a local typed reference carries it through the transfer and the
 * result is copied back into the field.
 */
#pragma once
#include "engine/objects/persistence/PPtr.h"
#include "engine/particles/MinMaxValuesTransfer.h"
#include "engine/particles/modules/LightsModule.h"

namespace lights_refs
{
struct Record
{
    const char* className;
};
// Stands for the lighting module's Light in the stored reference's type name.
struct Light
{
    static inline const Record s_TypeRecord{"Light"};
};
} // namespace lights_refs

template <class TransferFunction> void LightsModule::Transfer(TransferFunction& transfer)
{
    PPtr<lights_refs::Light> reference(light);
    if constexpr (TransferFunction::kKindID == kTransferKindReferenceRemap)
    {
        // A remap visits just the reference and the two curves, then leaves before the scalars.
        transfer.Transfer(reference, "light");
        light = reference.GetInstanceID();
        transfer.Transfer(rangeCurve, "rangeCurve");
        transfer.Transfer(intensityCurve, "intensityCurve");
        return;
    }
    TransferBase(transfer);
    transfer.Transfer(ratio, "ratio");
    transfer.Transfer(reference, "light");
    light = reference.GetInstanceID();
    transfer.Transfer(randomDistribution, "randomDistribution");
    transfer.Transfer(color, "color");
    transfer.Transfer(range, "range");
    transfer.Transfer(intensity, "intensity");
    // Four bools precede this, so the stream is realigned before the curves.
    transfer.Align();
    transfer.Transfer(rangeCurve, "rangeCurve");
    transfer.Transfer(intensityCurve, "intensityCurve");
    transfer.Transfer(maxLights, "maxLights");
}
