#pragma once
// Destruction at user request: game objects go with their whole hierarchy,
// under the engine's rules and messages.
#include <cstddef>

#include "engine/objects/Object.h"

// Destroys an object, or a game object with its hierarchy and components;
// null is ignored. Answers whether something was destroyed.
bool DestroyObjectWithChecks(Object* object, int flags = 0);
// false (after reporting) while immediate destruction is forbidden.
bool CheckDestroyAllowed(Object* object);
// Schedules the destruction through the delayed-call manager.
void DestroyObjectDelayed(Object* object, float delaySeconds);

// When set, the objects of a destroyed hierarchy (already told and deactivated)
// are handed over for unregistering and deletion in batches; otherwise each is
// destroyed on the spot.
typedef void (*BatchDeleteObjectsFunction)(Object** objects, size_t count);
void SetBatchDeleteObjectsFunction(BatchDeleteObjectsFunction function);
