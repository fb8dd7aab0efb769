#pragma once
// The vertex of older sprite data: the texture coordinate was only stored by
// its first version.
#include "engine/core/math/Vector2f.h"
#include "engine/core/math/Vector3f.h"

struct SpriteVertex
{
    Vector3f pos;
    Vector2f uv;
    static const char* GetTypeString() { return "SpriteVertex"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(pos, "pos");
        if (transfer.IsStoredVersion(1))
            transfer.Transfer(uv, "uv");
    }
};
