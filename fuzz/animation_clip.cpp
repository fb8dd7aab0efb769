// Reads arbitrary bytes as a stored animation clip (curves, the runtime clip
// constant, bindings, events), then samples it and walks its events.
// fuzz-libs: animation player
// fuzz-covers: engine/animation/clips engine/transfer engine/objects/persistence
#include <cstddef>
#include <cstdint>

#include "tests/support/AnimationFuzzBodies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzAnimationClipBytes(data, size);
    return 0;
}
