// Reads arbitrary bytes as generic curve bindings and resolves them through
// the binding cache against a fixed hierarchy, then writes and reads what
// they bound: nothing bound, or a value inside the component it names.
// fuzz-libs: animation player camera
// fuzz-seeds
// fuzz-covers: engine/animation/bindings
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/animation/animator/Animator.h"
#include "engine/camera/CameraModule.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/player/PlayerClasses.h"
#include "fuzz/SeedCorpus.h"
#include "tests/support/AnimationBindingFuzzBody.h"

namespace
{
BindingFuzzScene* s_Scene = nullptr;

// Records (12 bytes each, as the body reads them) that bind each road once,
// and inputs that found faults, kept so that every run starts from them.
void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    const std::string seeds[] = {
        // Panel's anchored x as a float curve, value 3.0.
        std::string("\x01\x02\x01\x00\x00\x00\x00\x00\x00\x00\x40\x40", 12),
        // Badge's active state, then its renderer's receive-shadows flag
        // through the renderer's property slot (custom type 26).
        std::string("\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x3f"
                    "\x02\x05\x05\x6a\x00\x00\x00\x00\x00\x00\x80\x3f",
                    24),
        // Panel's transform under the renderer's property slot.
        std::string("\xa1\xa1\xa1\x6a\x00\x68\x52\xae\xae\x7f\xae\xae\xae\xae", 14),
    };
    int n = 0;
    for (const std::string& seed : seeds)
        WriteSeed(dir, n++, seed);
    // The build runs the target once to write its seeds; that run fuzzes nothing.
    std::exit(0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteSeedsIfAsked();
    // The hierarchy's badge carries a mesh renderer: the renderer's own
    // slots are among what the records bind.
    RegisterAllNativeClasses();
    RegisterCameraModule();
    RegisterPlayerClasses();
    RegisterAnimationClasses();
    TypeRegistry::BuildRuntimeTypeIndices();
    TypeRegistry::InitializeAllClasses();
    MessageDispatcher::Initialize();
    MessageDispatcher::BuildHandlerTables();
    s_Scene = new BindingFuzzScene();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzGenericBindingBytes(*s_Scene, data, size);
    return 0;
}
