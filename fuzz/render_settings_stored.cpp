// Reads arbitrary bytes as a scene's stored render settings (fog, ambient
// colours and the ambient probe's harmonics record, halo, flares, skybox,
// reflection), through the binary read and the converting read of its own
// type tree, then checks them, works out the fog and ambient probe, and
// writes them again. Damaged data is refused or clamped, never read past.
// fuzz-libs: gi
// fuzz-seeds
// fuzz-covers: Runtime/GI/scene engine/transfer engine/objects/persistence
#include "fuzz/SeedCorpus.h"
#include "fuzz/StoredLightingFuzz.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/GI/scene/RenderSettings.h"

namespace
{
ObjectPtr<RenderSettings> FreshSettings()
{
    ObjectPtr<RenderSettings> settings = MakeObject<RenderSettings>();
    settings->Reset();
    return settings;
}

// Seeds: the defaults, then each fog mode with flat, trilight and custom ambient.
void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    int n = 0;
    for (int variant = 0; variant < 4; ++variant)
    {
        ObjectPtr<RenderSettings> s = FreshSettings();
        if (variant > 0)
        {
            s->m_Fog = true;
            s->m_FogMode = variant;
            s->m_AmbientMode = variant;
            s->m_AmbientProbe.sh[variant] = 0.5f;
        }
        const std::vector<uint8_t> bytes = WriteObject(*s);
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
    return storedlighting::ReadTwoWays(data, size, &FreshSettings,
                                       [](RenderSettings& settings)
                                       {
                                           settings.CheckConsistency();
                                           settings.UpdateAmbientProbe();
                                       });
}
