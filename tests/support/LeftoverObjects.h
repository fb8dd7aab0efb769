#pragma once
// What a suite's tests left behind (game objects, components, assets) is
// destroyed at its end, before the modules under it shut down, as the
// player's end does; the leak check then sees only real leaks.
#include "engine/core/containers/dynamic_array.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/Object.h"
#include "engine/objects/ObjectDestruction.h"

inline void DestroyObjectsLeftByTests(Object* keep = nullptr)
{
    auto idsOf = [keep](const TypeRecord* type)
    {
        dynamic_array<Object*> found(kMemTempAlloc);
        Object::FindAllObjectsOfType(type, found, true);
        dynamic_array<InstanceID> ids(kMemTempAlloc);
        for (Object* object : found)
            if (object != keep)
                ids.push_back(object->GetInstanceID());
        return ids;
    };
    // Game objects go with their hierarchies and components, as scripts
    // destroy them; each is looked up again, since a parent takes its children.
    for (InstanceID id : idsOf(&GameObject::s_TypeRecord))
        if (Object* object = InstanceIDToLoadedObject(id))
            DestroyObjectWithChecks(object);
    for (InstanceID id : idsOf(&Object::s_TypeRecord))
        if (Object* object = InstanceIDToLoadedObject(id))
            Object::DestroyObjectWithPersistenceMode(object, 0);
}
