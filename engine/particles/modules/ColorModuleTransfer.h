/*
 * Serializes the base settings and then the gradient, alike for every transfer kind.
 */
#pragma once
#include "engine/particles/MinMaxValuesTransfer.h"
#include "engine/particles/modules/ColorModule.h"

template <class TransferFunction> void ColorModule::Transfer(TransferFunction& transfer)
{
    TransferBase(transfer);
    transfer.Transfer(gradient, "gradient");
}
