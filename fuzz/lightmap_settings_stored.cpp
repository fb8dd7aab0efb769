// The scenes' lightmap settings read from any bytes, through the binary and
// the converting read: a mapping whose indices leave their arrays is
// dropped by the consistency check, and what remains answers lookups,
// additive appends and scene removals without reading outside its arrays.
// fuzz-libs: gi objects serialize
// fuzz-seeds
// fuzz-covers: Runtime/GI/scene engine/transfer engine/objects/persistence
#include "fuzz/SeedCorpus.h"
#include "tests/support/SerializeTestUtil.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Runtime/GI/scene/LightmapSettings.h"

namespace
{
void Exercise(LightmapSettings& settings)
{
    settings.CheckConsistency();
    EnlightenSceneMapping& mapping = settings.GetEnlightenSceneMapping();
    for (const EnlightenRendererInformation& r : mapping.m_Renderers)
    {
        mapping.FindRendererInformation(r.renderer);
        mapping.GetSystemHashOfRenderer(r.renderer);
        int32_t first = 0;
        mapping.FindTerrainOfRenderer(r.renderer, &first);
        Vector4f st;
        if (!mapping.m_Systems.empty())
            mapping.GetTerrainChunkScaleOffset(r.renderer, mapping.m_Systems[0].inputSystemHash, st);
    }
    for (size_t s = 0; s < mapping.m_Systems.size(); ++s)
    {
        mapping.GetRendererInformationOfSystem(int(s));
        mapping.FindSystemAtlas(mapping.m_Systems[s].inputSystemHash);
    }
    // The mapping joins another scene's and both leave again.
    EnlightenSceneMapping copy = mapping;
    mapping.ResetSceneRanges(1);
    mapping.AppendSceneMapping(2, copy);
    mapping.RemoveSceneRange(0);
    mapping.RemoveSceneRange(0);
    settings.AppendLightmaps(3, dynamic_array<LightmapData>(settings.GetLightmaps()));
    settings.RemoveLightmapsForScene(3);
    settings.UpdateLightmapTextureIDs();
}

void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    ObjectPtr<LightmapSettings> s = MakeObject<LightmapSettings>();
    s->Reset();
    dynamic_array<LightmapData> lightmaps;
    lightmaps.push_back(LightmapData{});
    lightmaps.push_back(LightmapData{});
    s->SetLightmaps(lightmaps);
    EnlightenSceneMapping& m = s->GetEnlightenSceneMapping();
    for (int i = 0; i < 3; ++i)
    {
        EnlightenRendererInformation r;
        r.renderer = 10 + i;
        r.systemId = i / 2;
        m.m_Renderers.push_back(r);
    }
    m.m_Systems.push_back(EnlightenSystemInformation{0, 2, 0, 0, 0, Hash128(1, 0), Hash128(2, 0)});
    m.m_Systems.push_back(EnlightenSystemInformation{2, 1, 1, 4, 4, Hash128(3, 0), Hash128(4, 0)});
    m.m_SystemAtlases.push_back(EnlightenSystemAtlasInformation{64, Hash128(5, 0), 0});
    m.m_SystemAtlases.push_back(EnlightenSystemAtlasInformation{64, Hash128(6, 0), 1});
    m.m_TerrainChunks.push_back(EnlightenTerrainChunksInformation{0, 2, 1});
    m.m_Probesets.push_back(Hash128(7, 0));
    const std::vector<uint8_t> bytes = WriteObject(*s);
    // The first byte picks the read.
    WriteSeed(dir, 1, std::string(1, '\0') + std::string(bytes.begin(), bytes.end()));
    WriteSeed(dir, 2, std::string(1, '\1') + std::string(bytes.begin(), bytes.end()));
    std::exit(0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteSeedsIfAsked();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    ObjectPtr<LightmapSettings> settings = MakeObject<LightmapSettings>();
    if (data[0] % 2 == 0)
        ReadObject(*settings, bytes);
    else
    {
        ObjectPtr<LightmapSettings> shape = MakeObject<LightmapSettings>();
        ConvertRead(*settings, BuildTree(*shape), bytes);
    }
    Exercise(*settings);
    return 0;
}
