/*
 * Serializes the texture sheet settings and the sprite list. Reference remapping visits just the
 * sprites, since nothing else here holds a reference; other transfers write or read every field in
 * a fixed order. Each list element goes through SerializeTraits to ParticleSpriteData::Transfer,
 * which wraps its ID in a PPtr.
 */
#pragma once
#include "engine/objects/persistence/PPtr.h"
#include "engine/particles/MinMaxValuesTransfer.h"
#include "engine/particles/modules/UVModule.h"

namespace uv_refs
{
struct Record
{
    const char* className;
};
// Supplies the pointee type for the PPtr below; its record names the general "Object", so the
// reference is not declared as a sprite.
struct Object
{
    static inline const Record s_TypeRecord{"Object"};
};
} // namespace uv_refs

template <class TransferFunction> void ParticleSpriteData::Transfer(TransferFunction& transfer)
{
    PPtr<uv_refs::Object> reference(sprite);
    transfer.Transfer(reference, "sprite");
    // Read back because the transfer may have changed the reference.
    sprite = reference.GetInstanceID();
}

template <> struct SerializeTraits<ParticleSpriteData>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kStructure;
    static const char* GetTypeString() { return "SpriteData"; }
    template <class TransferFunction> static void Transfer(ParticleSpriteData& data, TransferFunction& t)
    {
        data.Transfer(t);
    }
};

template <class TransferFunction> void UVModule::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::kKindID == kTransferKindReferenceRemap)
    {
        transfer.Transfer(sprites, "sprites");
        return;
    }
    else
    {
        TransferBase(transfer);
        transfer.Transfer(mode, "mode");
        transfer.Transfer(frameOverTime, "frameOverTime");
        transfer.Transfer(startFrame, "startFrame");
        transfer.Transfer(tilesX, "tilesX");
        transfer.Transfer(tilesY, "tilesY");
        transfer.Transfer(animationType, "animationType");
        transfer.Transfer(rowIndex, "rowIndex");
        transfer.Transfer(cycles, "cycles");
        transfer.Transfer(uvChannelMask, "uvChannelMask");
        transfer.Transfer(flipU, "flipU");
        transfer.Transfer(flipV, "flipV");
        transfer.Transfer(randomRow, "randomRow");
        // The preceding bool can leave the stream unaligned, so padding comes before the list.
        // Moving a call in this sequence changes the layout of sequential data.
        transfer.Align();
        transfer.Transfer(sprites, "sprites");
        transfer.Align();
    }
}
