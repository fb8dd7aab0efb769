// Reads arbitrary bytes as a stored light (its settings, shadows, cookie,
// baking record and flare), through the binary read and the converting read
// of its own type tree, then checks it and writes it again. Damaged counts
// and values are refused or clamped, never read past.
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

#include "Runtime/GI/lights/Light.h"

namespace
{
ObjectPtr<Light> FreshLight()
{
    ObjectPtr<Light> light = MakeObject<Light>();
    light->Reset();
    return light;
}

// Seeds: each light type, then one with shadows, a halo and a mask.
void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    int n = 0;
    for (int32_t type : {kLightSpot, kLightDirectional, kLightPoint, kLightArea})
    {
        ObjectPtr<Light> light = FreshLight();
        SharedLightData& d = *light->GetSharedDataPtr();
        d.type = type;
        d.range = 5.0f + float(type);
        if (type == kLightDirectional)
        {
            d.shadows.type = 1;
            d.drawHalo = true;
            d.cullingMask = ~(1u << 9);
        }
        const std::vector<uint8_t> bytes = WriteObject(*light);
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
    return storedlighting::ReadTwoWays(data, size, &FreshLight,
                                       [](Light& light)
                                       {
                                           light.CheckConsistency();
                                           light.RefreshDerivedState();
                                       });
}
