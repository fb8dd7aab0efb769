/*
 * Transfers the base fields and the multiplier; a reference-remap pass does nothing, as the
 * multiplier is a plain number.
 */
#pragma once
#include "engine/particles/modules/ExternalForcesModule.h"

template <class TransferFunction> void ExternalForcesModule::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::kKindID == kTransferKindReferenceRemap)
        return;
    else
    {
        TransferBase(transfer);
        transfer.Transfer(multiplier, "multiplier");
    }
}
