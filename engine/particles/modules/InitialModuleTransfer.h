/*
 * Serialises the start values as version 3 and converts older data on reading. Versions up to 1
 * also supply inheritVelocity, and versions up to 2 hold gravityModifier as a single float, which
 * becomes a constant curve.
 */
#pragma once
#include "engine/particles/MinMaxValuesTransfer.h"
#include "engine/particles/modules/InitialModule.h"

template <class TransferFunction> void InitialModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    /* Set before the base transfer so that a write stores true, and again after it so that a
       stored false has no effect. */
    enabled = true;
    TransferBase(transfer);
    enabled = true;
    transfer.Transfer(startLifetime, "startLifetime");
    transfer.Transfer(startSpeed, "startSpeed");
    transfer.Transfer(startColor, "startColor");
    transfer.Transfer(startSize, "startSize");
    transfer.Transfer(startSizeY, "startSizeY");
    transfer.Transfer(startSizeZ, "startSizeZ");
    transfer.Transfer(startRotationX, "startRotationX");
    transfer.Transfer(startRotationY, "startRotationY");
    transfer.Transfer(startRotation, "startRotation");
    if constexpr (TransferFunction::kKindID != kTransferKindReferenceRemap)
    {
        transfer.Transfer(randomizeRotationDirection, "randomizeRotationDirection");
        transfer.Transfer(maxNumParticles, "maxNumParticles");
        transfer.Transfer(size3D, "size3D");
        transfer.Transfer(rotation3D, "rotation3D");
        transfer.Align();
    }
    if constexpr (TransferFunction::kKindID == kTransferKindConvertingRead)
    {
        if (transfer.IsStoredVersionAtMost(1))
            transfer.Transfer(legacyInheritVelocity, "inheritVelocity");
        if (transfer.IsStoredVersionAtMost(2))
        {
            float g = 0.0f;
            transfer.Transfer(g, "gravityModifier");
            gravityModifier.SetMode(kMinMaxCurveConstant, g);
            /* The old float shares its name with the curve below, so going on would read the same
               field a second time as a curve. */
            return;
        }
    }
    transfer.Transfer(gravityModifier, "gravityModifier");
}
