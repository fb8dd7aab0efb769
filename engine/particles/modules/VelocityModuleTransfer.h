/*
 * Serializes the velocity module: base and axis curves go through every transfer, the world-space
 * flag and its padding through all but reference remapping.
 */
#pragma once
#include "engine/particles/MinMaxValuesTransfer.h"
#include "engine/particles/modules/VelocityModule.h"

template <class TransferFunction> void VelocityModule::Transfer(TransferFunction& transfer)
{
    TransferBase(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    if constexpr (TransferFunction::kKindID != kTransferKindReferenceRemap)
    {
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
    }
}
