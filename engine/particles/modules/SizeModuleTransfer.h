/*
 * Passes the base fields, the three curves and, in every kind but the reference remap, the axis
 * flag through one transfer in a fixed order.
 */
#pragma once
#include "engine/particles/MinMaxValuesTransfer.h"
#include "engine/particles/modules/SizeModule.h"

template <class TransferFunction> void SizeModule::Transfer(TransferFunction& transfer)
{
    TransferBase(transfer);
    transfer.Transfer(curve, "curve");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    if constexpr (TransferFunction::kKindID != kTransferKindReferenceRemap)
    {
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
    }
}
