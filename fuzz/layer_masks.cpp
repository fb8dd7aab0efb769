// Reads arbitrary bytes as a stored animator controller whose layers carry
// skeleton masks and blending modes, and plays what is accepted over fixed
// clips, so that each mask is matched against the bound transforms and the
// layers blend: masks whose counts their elements do not fill and modes out
// of range are refused, and nothing is read past a mask's elements.
// fuzz-libs: animation player
// fuzz-seeds
// fuzz-covers: engine/animation/controller engine/animation/animator engine/transfer
// fuzz-covers: engine/objects/persistence
#include "fuzz/SeedCorpus.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/animation/animator/Animator.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "engine/core/log/Console.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/player/PlayerClasses.h"
#include "tests/support/LayerMaskFuzzBody.h"
#include "tests/support/LayerMaskSeeds.h"

namespace
{
void Quiet(void*, const char*, size_t) {}

LayerMaskFuzzClips* s_Clips = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConsolePrintHook(&Quiet);
    RegisterAllNativeClasses();
    RegisterPlayerClasses();
    RegisterAnimationClasses();
    TypeRegistry::BuildRuntimeTypeIndices();
    TypeRegistry::InitializeAllClasses();
    MessageDispatcher::Initialize();
    MessageDispatcher::BuildHandlerTables();
    InitializePlayableSystem();
    if (const char* dir = SeedFolderIfAsked())
    {
        for (int variant = 0; variant < 3; ++variant)
        {
            const std::vector<uint8_t> bytes = LayerMaskSeedBytes(variant);
            WriteSeed(dir, variant, std::string(bytes.begin(), bytes.end()));
        }
        // The build runs the target once to write its seeds; that run fuzzes nothing.
        std::exit(0);
    }
    s_Clips = new LayerMaskFuzzClips();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzLayerMaskBytes(*s_Clips, data, size);
    return 0;
}
