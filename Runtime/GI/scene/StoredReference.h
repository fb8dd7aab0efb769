#pragma once
// An object reference the lighting managers keep as a bare instance id,
// stored under the type name the reference is given ("PPtr<Material>").
#include "engine/objects/InstanceIDMap.h"

template <const char* const& TypeName> struct StoredReference
{
    InstanceID* id;
    static const char* GetTypeString() { return TypeName; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(*id); }
};
