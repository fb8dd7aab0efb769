/*
 * Filters the ordinary id lookup by type, so a mismatch reads like a missing object.
 */
#include "engine/loading/ObjectLookup.h"

#include "engine/objects/GameManager.h"
#include "engine/objects/Object.h"

Object* LevelManagerFromID(InstanceID id)
{
    Object* object = PPtrToObject(id);
    return dynamic_object_cast<LevelGameManager>(object) ? object : nullptr;
}
