#pragma once
// The tiling settings a sprite renderer shares with the 2D box colliders on
// its game object: the sprite's border, pivot and own size in units, the
// renderer's target size, and how it fills that size (sliced or tiled).
#include <cstdint>

#include "engine/core/math/Vector2f.h"
#include "engine/core/math/Vector4f.h"

struct SpriteTilingProperty
{
    Vector4f border;      // left, bottom, right, top in units
    Vector2f pivot;       // normalized
    Vector2f oldSize;     // the sprite's own size in units
    Vector2f newSize;     // the renderer's target size
    int32_t drawMode = 0; // 0 simple (no tiling), 1 sliced, otherwise tiled
    bool adaptiveTiling = false;
    float adaptiveTilingThreshold = 0.0f;

    static const char* GetTypeString() { return "SpriteTilingProperty"; }
    // Stored order differs from the order in memory.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(border, "border");
        transfer.Transfer(pivot, "pivot", 0x200000);
        transfer.Transfer(oldSize, "oldSize", 0x200000);
        transfer.Transfer(newSize, "newSize", 0x200000);
        transfer.Transfer(adaptiveTilingThreshold, "adaptiveTilingThreshold");
        transfer.Transfer(drawMode, "drawMode");
        transfer.Transfer(adaptiveTiling, "adaptiveTiling");
        transfer.Align();
    }
    // The ten floats, the draw mode and the tile mode equal, the thresholds within 1e-6.
    bool operator==(const SpriteTilingProperty& o) const;
    bool operator!=(const SpriteTilingProperty& o) const { return !(*this == o); }
};
