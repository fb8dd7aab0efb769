/*
 * Transfers the size by speed settings: the curves go through every kind of transfer, the speed
 * range and axis switch through all but a reference remap, which skips plain values.
 */
#pragma once
#include "engine/particles/MinMaxValuesTransfer.h"
#include "engine/particles/modules/SizeBySpeedModule.h"
#include "engine/transfer/SerializeValueTypes.h"

template <class TransferFunction> void SizeBySpeedModule::Transfer(TransferFunction& transfer)
{
    TransferBase(transfer);
    transfer.Transfer(curve, "curve");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    if constexpr (TransferFunction::kKindID != kTransferKindReferenceRemap)
    {
        transfer.Transfer(range, "range");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
    }
}
