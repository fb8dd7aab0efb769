// Reads arbitrary bytes as a stored lens-flare asset (its texture
// reference, layout, elements and fog flag), through the binary read and
// the converting read of its own type tree, then checks it and writes it
// again. Element counts beyond the data are refused, a layout outside the
// table and elements that are not numbers are mended with a message.
// fuzz-libs: gi
// fuzz-seeds
// fuzz-covers: engine/camera/flares engine/transfer engine/objects/persistence
#include "fuzz/SeedCorpus.h"
#include "fuzz/StoredLightingFuzz.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/camera/flares/Flare.h"

namespace
{
ObjectPtr<Flare> FreshFlare()
{
    ObjectPtr<Flare> flare = MakeObject<Flare>();
    flare->Reset();
    return flare;
}

// Seeds: one flare per layout, with one element more each time.
void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    for (int32_t layout = 0; layout < kFlareLayoutCount; ++layout)
    {
        ObjectPtr<Flare> flare = FreshFlare();
        flare->SetTextureLayout(layout);
        flare->SetUseFog(layout % 2 == 0);
        for (int32_t i = 0; i <= layout; ++i)
        {
            FlareElement e;
            e.imageIndex = uint32_t(i);
            e.position = 0.2f * float(i);
            e.size = 5.0f + float(i);
            e.rotate = i % 2 == 1;
            e.zoom = i % 2 == 0;
            flare->GetWritableElements().push_back(e);
        }
        const std::vector<uint8_t> bytes = WriteObject(*flare);
        WriteSeed(dir, layout + 1, std::string(bytes.begin(), bytes.end()));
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
    return storedlighting::ReadTwoWays(data, size, &FreshFlare,
                                       [](Flare& flare)
                                       {
                                           flare.CheckConsistency();
                                           // What drawing reads: every element's rectangle.
                                           for (const FlareElement& e : flare.GetElements())
                                               (void)FlareImageRect(flare.GetTextureLayout(), e.imageIndex, 0.01f,
                                                                    0.01f);
                                       });
}
