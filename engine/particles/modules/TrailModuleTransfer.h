/*
 * Carries the trail settings through a transfer in a fixed order, with the flags grouped ahead of
 * one alignment. A reference remap visits just the curves and gradients and returns early. A read
 * that changes the point space also leaves a request for RecordPoints to empty the rings.
 */
#pragma once
#include "engine/particles/MinMaxValuesTransfer.h"
#include "engine/particles/modules/TrailModule.h"

template <class TransferFunction> void TrailModule::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::kKindID == kTransferKindReferenceRemap)
    {
        transfer.Transfer(lifetime, "lifetime");
        transfer.Transfer(colorOverLifetime, "colorOverLifetime");
        transfer.Transfer(widthOverTrail, "widthOverTrail");
        transfer.Transfer(colorOverTrail, "colorOverTrail");
        return;
    }
    /* Taken before the transfer, which may overwrite worldSpace when reading. */
    const bool wasWorld = worldSpace;
    TransferBase(transfer);
    transfer.Transfer(ratio, "ratio");
    transfer.Transfer(lifetime, "lifetime");
    transfer.Transfer(minVertexDistance, "minVertexDistance");
    transfer.Transfer(textureMode, "textureMode");
    transfer.Transfer(worldSpace, "worldSpace");
    transfer.Transfer(dieWithParticles, "dieWithParticles");
    transfer.Transfer(sizeAffectsWidth, "sizeAffectsWidth");
    transfer.Transfer(sizeAffectsLifetime, "sizeAffectsLifetime");
    transfer.Transfer(inheritParticleColor, "inheritParticleColor");
    transfer.Transfer(generateLightingData, "generateLightingData");
    transfer.Align();
    transfer.Transfer(colorOverLifetime, "colorOverLifetime");
    transfer.Transfer(widthOverTrail, "widthOverTrail");
    transfer.Transfer(colorOverTrail, "colorOverTrail");
    /* The flag is raised here and never lowered, so a second read before the next step cannot
       cancel a pending clear. */
    if constexpr (TransferFunction::kIsReading)
        if (wasWorld != worldSpace)
            clearRequested = true;
}
