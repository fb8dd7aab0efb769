#pragma once
// Dereferences of object references for the loading code beside PPtrToObject
// (which lives with the object model): the level-manager form.
#include "engine/objects/InstanceIDMap.h"

class Object;

// PPtrToObject (live or loaded on demand), but null unless the object is a
// per-scene manager (derives from LevelGameManager).
Object* LevelManagerFromID(InstanceID id);
