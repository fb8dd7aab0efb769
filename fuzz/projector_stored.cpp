// Reads arbitrary bytes as a stored projector (its ignored layers, material
// reference, clip planes, field of view, aspect and orthographic size),
// through the binary read and the converting read of its own type tree, then
// checks it, works out its matrices and writes it again. Damaged values are
// brought into range, never read past.
// fuzz-libs: gi
// fuzz-seeds
// fuzz-covers: Runtime/GI/lights engine/transfer engine/objects/persistence
#include "fuzz/SeedCorpus.h"
#include "fuzz/StoredLightingFuzz.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/GI/lights/Projector.h"

namespace
{
ObjectPtr<Projector> FreshProjector()
{
    ObjectPtr<Projector> projector = MakeObject<Projector>();
    projector->Reset();
    return projector;
}

// Seeds: a perspective projector, then an orthographic one that ignores a layer.
void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    for (int n = 1; n <= 2; ++n)
    {
        ObjectPtr<Projector> projector = FreshProjector();
        projector->orthographic = n == 2;
        projector->ignoreLayers = n == 2 ? 1u << 10 : 0u;
        projector->fieldOfView = 30.0f * float(n);
        const std::vector<uint8_t> bytes = WriteObject(*projector);
        WriteSeed(dir, n, std::string(bytes.begin(), bytes.end()));
    }
    std::exit(0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    storedlighting::Start(&WriteSeedsIfAsked);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return storedlighting::ReadTwoWays(data, size, &FreshProjector,
                                       [](Projector& projector)
                                       {
                                           projector.CheckConsistency();
                                           ProjectorMatrices matrices;
                                           ComputeProjectorMatrices(projector, matrices);
                                       });
}
