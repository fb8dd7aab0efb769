// Reads arbitrary bytes as generic curve bindings and resolves them through
// the binding cache against a fixed hierarchy, then writes and reads what
// they bound: nothing bound, or a value inside the component it names.
// fuzz-libs: animation player
// fuzz-covers: engine/animation/bindings
#include <cstddef>
#include <cstdint>

#include "engine/animation/animator/Animator.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/player/PlayerClasses.h"
#include "tests/support/AnimationBindingFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static BindingFuzzScene* scene = []
    {
        RegisterAllNativeClasses();
        RegisterPlayerClasses();
        RegisterAnimationClasses();
        TypeRegistry::BuildRuntimeTypeIndices();
        TypeRegistry::InitializeAllClasses();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
        return new BindingFuzzScene();
    }();
    FuzzGenericBindingBytes(*scene, data, size);
    return 0;
}
