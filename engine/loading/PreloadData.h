#pragma once
// The small asset stored as local id 1 of a scene's shared-assets file: the
// objects to load before the scene, and the names of the asset bundles they
// need.
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/strings/CoreString.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/persistence/PPtr.h"

class PreloadData : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(PreloadData, NamedObject)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    PreloadData(MemoryLabel label, ObjectCreationMode mode)
        : NamedObject(label, mode), m_Assets(label), m_Dependencies(label)
    {
    }
    // The unused-asset collector passes preload tables by: what they list
    // is kept only by real users.
    bool KeepsReferencesAlive() const override { return true; }

    dynamic_array<PPtr<Object>> m_Assets;
    dynamic_array<CoreString> m_Dependencies;
};

// Registers the loading subsystem's stored classes (once is enough; again is harmless).
void RegisterLoadingClasses();
