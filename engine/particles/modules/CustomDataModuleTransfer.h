/*
 * Moves the two custom data streams through a transfer under numbered field names, such as "mode1"
 * or "vector0_3". A reference-remap pass skips the plain integers and visits just the gradients
 * and curves.
 */
#pragma once
#include <string>

#include "engine/particles/MinMaxValuesTransfer.h"
#include "engine/particles/modules/CustomDataModule.h"

template <class TransferFunction> void CustomDataModule::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::kKindID != kTransferKindReferenceRemap)
        TransferBase(transfer);
    for (int i = 0; i < kStreams; ++i)
    {
        /* The stream index is part of each stored name, so renumbering streams would lose existing
           data. */
        const std::string n = std::to_string(i);
        if constexpr (TransferFunction::kKindID != kTransferKindReferenceRemap)
        {
            transfer.Transfer(mode[i], ("mode" + n).c_str());
            transfer.Transfer(vectorComponentCount[i], ("vectorComponentCount" + n).c_str());
        }
        transfer.Transfer(color[i], ("color" + n).c_str());
        for (int j = 0; j < kComponents; ++j)
            transfer.Transfer(vector[i][j], ("vector" + n + "_" + std::to_string(j)).c_str());
    }
}
