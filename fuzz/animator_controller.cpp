// Reads arbitrary bytes as a stored animator controller (layers, state
// machines, transitions, blend trees, parameters) and, when the data is
// accepted, runs its state machines for a few updates.
// fuzz-libs: animation player
// fuzz-covers: engine/animation/controller engine/animation/animator engine/transfer
// fuzz-covers: engine/objects/persistence
#include <cstddef>
#include <cstdint>

#include "tests/support/AnimationFuzzBodies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzAnimatorControllerBytes(data, size);
    return 0;
}
