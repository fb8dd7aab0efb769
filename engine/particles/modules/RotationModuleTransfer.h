/*
 * Transfers the rotation settings in record order, the base switch first. A reference-remap pass
 * visits the three curves and skips the bool with its padding.
 */
#pragma once
#include "engine/particles/MinMaxValuesTransfer.h"
#include "engine/particles/modules/RotationModule.h"

template <class TransferFunction> void RotationModule::Transfer(TransferFunction& transfer)
{
    TransferBase(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(curve, "curve");
    if constexpr (TransferFunction::kKindID != kTransferKindReferenceRemap)
    {
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
    }
}
