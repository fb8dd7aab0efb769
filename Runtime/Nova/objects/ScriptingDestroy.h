#pragma once
// Destruction requested by scripts: at once, or after a delay through the
// delayed-call queue.

#include <cstdint>

class Object;

// Destroys at once when the object system allows it at this moment.
void DestroyImmediateChecked(Object* object);
// With no positive delay, the behaviours stop at once (for a game object, those
// on it and on its direct children) so they get no further callbacks before
// the destruction runs.
void DestroyDelayed(int32_t instanceID, float delaySeconds);
