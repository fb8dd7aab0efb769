// Reads arbitrary bytes as a stored reflection probe (its shape, source,
// refresh and slicing, box, clip planes, clear settings, texture references
// and flags), through the binary read and the converting read of its own
// type tree, then checks it and writes it again. Damaged values are clamped
// into range, never read past.
// fuzz-libs: gi
// fuzz-seeds
// fuzz-covers: Runtime/GI/probes engine/transfer engine/objects/persistence
#include "fuzz/SeedCorpus.h"
#include "fuzz/StoredLightingFuzz.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/GI/probes/ReflectionProbe.h"

namespace
{
ObjectPtr<ReflectionProbe> FreshProbe()
{
    ObjectPtr<ReflectionProbe> probe = MakeObject<ReflectionProbe>();
    probe->Reset();
    return probe;
}

// Seeds: each source, then a card with box projection.
void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    int n = 0;
    for (int32_t source : {kProbeBakedSource, kProbeRealtimeSource, kProbeCustomSource})
    {
        ObjectPtr<ReflectionProbe> probe = FreshProbe();
        probe->source = source;
        probe->slicing = source;
        probe->resolution = 16 << source;
        if (source == kProbeCustomSource)
        {
            probe->shape = kProbeCardShape;
            probe->parallaxCorrection = true;
            probe->cullingMask = ~(1u << 9);
        }
        const std::vector<uint8_t> bytes = WriteObject(*probe);
        WriteSeed(dir, ++n, std::string(bytes.begin(), bytes.end()));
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
    return storedlighting::ReadTwoWays(data, size, &FreshProbe,
                                       [](ReflectionProbe& probe) { probe.CheckConsistency(); });
}
