// Reads arbitrary bytes as a stored light-probe proxy volume (its bounds,
// resolution, refresh and probe-position modes, custom resolution, density,
// size and origin), through the binary read and the converting read of its
// own type tree, then checks it, works out its grid, and writes it again.
// Damaged values are brought into range, never read past.
// fuzz-libs: gi
// fuzz-seeds
// fuzz-covers: Runtime/GI/probes engine/transfer engine/objects/persistence
#include "fuzz/SeedCorpus.h"
#include "fuzz/StoredLightingFuzz.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/GI/probes/LightProbeProxyVolume.h"

namespace
{
ObjectPtr<LightProbeProxyVolume> FreshVolume()
{
    ObjectPtr<LightProbeProxyVolume> volume = MakeObject<LightProbeProxyVolume>();
    volume->Reset();
    return volume;
}

// Seeds: each bounding-box mode, the custom one with a custom resolution and
// an infinite size.
void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    int n = 0;
    for (int32_t mode : {kProxyVolumeAutomaticLocal, kProxyVolumeAutomaticWorld, kProxyVolumeCustomBounds})
    {
        ObjectPtr<LightProbeProxyVolume> volume = FreshVolume();
        volume->boundingBoxMode = mode;
        volume->refreshMode = mode;
        volume->probeDensity = 0.25f * float(mode + 1);
        if (mode == kProxyVolumeCustomBounds)
        {
            volume->resolutionMode = kProxyVolumeCustomResolution;
            volume->customResolution[0] = 8;
            volume->customSize.x = std::numeric_limits<float>::infinity();
            volume->probePositionMode = kProxyVolumeProbesAtCellCenters;
        }
        const std::vector<uint8_t> bytes = WriteObject(*volume);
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
    return storedlighting::ReadTwoWays(
        data, size, &FreshVolume,
        [](LightProbeProxyVolume& volume)
        {
            volume.CheckConsistency();
            // The grid of what was read stays within its texture.
            int32_t res[3];
            for (int axis = 0; axis < 3; ++axis)
                res[axis] = volume.resolutionMode == kProxyVolumeAutomaticResolution
                                ? ComputeProxyVolumeAxisResolution(volume.customSize.x, volume.probeDensity)
                                : ClampProxyVolumeCustomResolution(volume.customResolution[axis]);
            for (int32_t& r : res)
                r = r > kProxyVolumeMaxResolution ? kProxyVolumeMaxResolution : r;
            int32_t texels[4];
            ComputeProxyVolumeTexels(res, res[0] - 1, res[1] - 1, res[2] - 1, texels);
            if (texels[3] >= 4 * res[0] * res[1] * res[2])
                std::abort();
        });
}
