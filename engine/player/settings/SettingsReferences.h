#pragma once
// Object references the settings managers store under the names of classes
// that need not be registered in this build (textures, sprites): in memory the
// instance id, stored as "m_FileID" and "m_PathID" under "PPtr<Class>".
#include "engine/objects/Object.h"

#define ORVEX_SETTINGS_REFERENCE(Name, TypeText)                                                                       \
    struct Name                                                                                                        \
    {                                                                                                                  \
        InstanceID id = 0;                                                                                             \
        static const char* GetTypeString() { return TypeText; }                                                        \
        template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(id); }     \
        bool operator==(const Name& o) const { return id == o.id; }                                                    \
    };

ORVEX_SETTINGS_REFERENCE(TextureReference, "PPtr<Texture2D>")
ORVEX_SETTINGS_REFERENCE(SpriteReference, "PPtr<Sprite>")
ORVEX_SETTINGS_REFERENCE(ObjectReference, "PPtr<Object>")

#undef ORVEX_SETTINGS_REFERENCE
