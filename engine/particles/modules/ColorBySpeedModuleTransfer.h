/*
 * Serializes the speed tint; a reference remap stops after the base and the gradient, since the
 * range holds only plain numbers.
 */
#pragma once
#include "engine/particles/MinMaxValuesTransfer.h"
#include "engine/particles/modules/ColorBySpeedModule.h"
#include "engine/transfer/SerializeValueTypes.h"

template <class TransferFunction> void ColorBySpeedModule::Transfer(TransferFunction& transfer)
{
    TransferBase(transfer);
    transfer.Transfer(gradient, "gradient");
    if constexpr (TransferFunction::kKindID != kTransferKindReferenceRemap)
        transfer.Transfer(range, "range");
}
