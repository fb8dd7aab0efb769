/*
 * Moves a noise module's settings through any transfer object in one fixed sequence. The base
 * switch goes first, and the order of the calls is the order of the record, so moving a line
 * changes the layout.
 */
#pragma once
#include "engine/particles/MinMaxValuesTransfer.h"
#include "engine/particles/modules/NoiseModule.h"

template <class TransferFunction> void NoiseModule::Transfer(TransferFunction& transfer)
{
    /* A reference-remap pass still visits the curves but skips the plain numbers and switches. */
    constexpr bool kRemap = TransferFunction::kKindID == kTransferKindReferenceRemap;
    TransferBase(transfer);
    transfer.Transfer(strength, "strength");
    transfer.Transfer(strengthY, "strengthY");
    transfer.Transfer(strengthZ, "strengthZ");
    if constexpr (!kRemap)
    {
        transfer.Transfer(separateAxes, "separateAxes");
        /* Pads after the single bool so that frequency starts on an aligned boundary again. */
        transfer.Align();
        transfer.Transfer(frequency, "frequency");
        transfer.Transfer(damping, "damping");
        transfer.Align();
        transfer.Transfer(octaves, "octaves");
        transfer.Transfer(octaveMultiplier, "octaveMultiplier");
        transfer.Transfer(octaveScale, "octaveScale");
        transfer.Transfer(quality, "quality");
    }
    transfer.Transfer(scrollSpeed, "scrollSpeed");
    transfer.Transfer(remap, "remap");
    transfer.Transfer(remapY, "remapY");
    transfer.Transfer(remapZ, "remapZ");
    if constexpr (!kRemap)
    {
        transfer.Transfer(remapEnabled, "remapEnabled");
        transfer.Align();
    }
    transfer.Transfer(positionAmount, "positionAmount");
    transfer.Transfer(rotationAmount, "rotationAmount");
    transfer.Transfer(sizeAmount, "sizeAmount");
}
