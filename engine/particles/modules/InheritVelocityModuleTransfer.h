/*
 * Serialises the base fields, the mode and the curve; a reference-remapping pass skips the mode, a
 * plain integer.
 */
#pragma once
#include "engine/particles/MinMaxValuesTransfer.h"
#include "engine/particles/modules/InheritVelocityModule.h"

template <class TransferFunction> void InheritVelocityModule::Transfer(TransferFunction& transfer)
{
    TransferBase(transfer);
    if constexpr (TransferFunction::kKindID != kTransferKindReferenceRemap)
        transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Curve, "m_Curve");
}
