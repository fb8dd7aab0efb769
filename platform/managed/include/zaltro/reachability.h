#pragma once
// The managed-heap walk of the unused-asset collector: which objects of a
// class are reachable from the classes' statics or from given roots.
//
// Collector handles are deliberately not roots: every engine object holds a
// strong handle on its wrapper, so counting them would keep every asset alive.

#include <cstdint>

#include "zaltro/object.h"

namespace zaltro
{
struct ReachabilityState;
using ReachabilityFound = void (*)(System::Object** objects, uint32_t count, void* userData);

// Stops the world (after calling `stopWorld`) and returns the walk state.
ReachabilityState* ReachabilityBegin(Class* filter, uint32_t capacity, ReachabilityFound found, void* userData,
                                     void (*stopWorld)(), void (*startWorld)());
void ReachabilityFromStatics(ReachabilityState* state);
void ReachabilityFromRoot(System::Object* root, ReachabilityState* state);
// Reports what is left, restarts the world (then calls `startWorld`) and frees the state.
void ReachabilityEnd(ReachabilityState* state);
} // namespace zaltro
