/*
 * Carries the speed-driven rotation settings through a transfer object, the base switch first. A
 * reference-remap pass visits just the three curves, and Align pads the bool before range.
 */
#pragma once
#include "engine/particles/MinMaxValuesTransfer.h"
#include "engine/particles/modules/RotationBySpeedModule.h"
#include "engine/transfer/SerializeValueTypes.h"

template <class TransferFunction> void RotationBySpeedModule::Transfer(TransferFunction& transfer)
{
    TransferBase(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(curve, "curve");
    if constexpr (TransferFunction::kKindID != kTransferKindReferenceRemap)
    {
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
        transfer.Transfer(range, "range");
    }
}
