/*
 * Passes the settings to a transfer object in a fixed order, which together with the names forms
 * the stored layout. A reference remap visits the base and the curves but skips the plain values.
 */
#pragma once
#include "engine/particles/MinMaxValuesTransfer.h"
#include "engine/particles/modules/ClampVelocityModule.h"

template <class TransferFunction> void ClampVelocityModule::Transfer(TransferFunction& transfer)
{
    TransferBase(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(magnitude, "magnitude");
    if constexpr (TransferFunction::kKindID != kTransferKindReferenceRemap)
    {
        transfer.Transfer(separateAxis, "separateAxis");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Transfer(multiplyDragByParticleSize, "multiplyDragByParticleSize");
        transfer.Transfer(multiplyDragByParticleVelocity, "multiplyDragByParticleVelocity");
        /* Closes the run of four bools before the float that follows. */
        transfer.Align();
        transfer.Transfer(dampen, "dampen");
    }
    transfer.Transfer(drag, "drag");
}
