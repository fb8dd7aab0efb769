// A scene's precomputed GI data: file names, the GI stream's cached window,
// the readers on missing and damaged files, the data cache's loads within a
// budget, and the runtime registering and dropping systems and probe sets as
// scenes load additively and unload.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIDataCache.h"
#include "Runtime/GI/Enlighten/OrvexGeoStream.h"
#include "Runtime/GI/probes/LightProbes.h"
#include "Runtime/GI/scene/LightmapSettings.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/files/FileHelpers.h"
#include "engine/loading/LoadSceneOperation.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/textures/BuiltinTextures.h"
#include "engine/textures/SharedTextureData.h"
#include "engine/textures/Texture2D.h"
#include "tests/Runtime/GI/GITestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace
{
Hash128 Hex(const char* digits)
{
    Hash128 h;
    StringToHash128(digits, 32, h);
    return h;
}

TEST(GIDataFiles, NamesFollowTheHashTheKindAndTheSolver)
{
    const Hash128 h = Hex("00112233445566778899aabbccddeeff");
    EXPECT_EQ(GetGIFileRelativePath(h, kGIFileSystemCore, -1), "00/00112233445566778899aabbccddeeff.rsc.neo");
    EXPECT_EQ(GetGIFileRelativePath(h, kGIFileVisibility, -1), "00/00112233445566778899aabbccddeeff.vis");
    struct Case
    {
        GIFileKind kind;
        int32_t solver;
        const char* extension;
    };
    const Case cases[] = {
        {kGIFileInputWorkspace, 0, "iws.ref"}, {kGIFileInputWorkspace, 1, "iws.sse"},
        {kGIFileProbeSetCore, 2, "rpc.nil"},   {kGIFileProbeSetCore, 4, "rpc.nil"},
        {kGIFileSystemCore, 5, "rsc.neo"},     {kGIFileSystemCore, 6, "rsc.nil"},
        {kGIFileMaterialData, 5, "caw"},       {kGIFileRGBXTexture, 0, "rgb"},
        {kGIFileChartImage, 0, "ecm"},         {kGIFileProbePositions, 0, "pos"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetGIFileExtension(c.kind, c.solver), c.extension) << c.kind << " " << c.solver;
    EXPECT_EQ(EnlightenRuntimeManager::GetGIFolderOfScenePath("a/b/Level.ext"), "a/b/GI/Level");
    EXPECT_EQ(EnlightenRuntimeManager::GetGIFolderOfScenePath("Level.scene"), "GI/Level");
}

// A file of bytes i & 0xFF: reads inside one aligned 4096-byte block come
// from the cache, a read across a block's end goes to the file.
TEST(GIDataFiles, TheStreamReadsThroughItsCacheUnlessARequestCrossesABlock)
{
    TempDir dir;
    std::string bytes(10000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i & 0xFF);
    dir.write("data", bytes);
    FileAccessor file;
    ASSERT_TRUE(file.Open((dir.path + "/data").c_str(), kFileRead));
    OrvexGeoStream stream(file);
    uint8_t got[16] = {};
    EXPECT_EQ(stream.Read(got, 2, 0), 0u); // nothing asked, nothing moves
    EXPECT_EQ(stream.Tell(), 0u);
    EXPECT_EQ(stream.Read(got, 4, 1), 1u);
    EXPECT_EQ(got[3], 3);
    EXPECT_FALSE(stream.BypassedCache());
    stream.Seek(4090); // 4090 + 10 passes 4096
    EXPECT_EQ(stream.Read(got, 1, 10), 10u);
    EXPECT_TRUE(stream.BypassedCache());
    EXPECT_EQ(got[0], 4090 & 0xFF);
    EXPECT_EQ(got[9], 4099 & 0xFF);
    EXPECT_EQ(stream.Tell(), 4100u);
    EXPECT_TRUE(stream.IsOk());
    stream.Seek(9995); // 5 bytes are left
    EXPECT_EQ(stream.Read(got, 8, 1), 0u);
    EXPECT_FALSE(stream.IsOk());
    file.Close();
}

TEST(GIDataFiles, MissingAndDamagedFilesAreReported)
{
    TempDir dir;
    const Hash128 h = Hex("00112233445566778899aabbccddeeff");
    const CoreString folder = dir.path.c_str();
    LogCapture log;
    Enlighten::RadSystemCore* core = nullptr;
    EXPECT_FALSE(ReadRadSystemCoreFile(core, folder, h, false, -1));
    const std::string relative = "00/00112233445566778899aabbccddeeff.rsc.neo";
    EXPECT_EQ(log.Take(), "Failed opening GI file at relative path: '" + relative + "'. Absolute path: '" + dir.path +
                              "/" + relative + "'.\n\n");
    // A base in an archive is retried under "Lightmaps" two folders up.
    LogCapture archived;
    EXPECT_FALSE(ReadRadSystemCoreFile(core, "archive:/CAB-1/GI/Level", h, false, -1));
    EXPECT_EQ(archived.Take(), "Failed opening GI file at relative path: '" + relative +
                                   "'. Absolute path: 'archive:/CAB-1/Lightmaps/" + relative + "'.\n\n");

    // Eight bytes that are no core: reported, unless quiet (then true, and nothing).
    const uint8_t junk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(WriteGIDataFile(folder, h, kGIFileSystemCore, -1, junk, sizeof junk));
    LogCapture damaged;
    EXPECT_FALSE(ReadRadSystemCoreFile(core, folder, h, false, -1));
    EXPECT_EQ(core, nullptr);
    EXPECT_EQ(damaged.Take(), "Failed reading from: '" + relative + "'.\n\n");
    LogCapture quiet;
    EXPECT_TRUE(ReadRadSystemCoreFile(core, folder, h, true, -1));
    EXPECT_EQ(core, nullptr);
    EXPECT_EQ(quiet.Take(), "");

    // Chart images: a negative side or a size beyond the file is refused.
    for (int32_t height : {-1, 1000})
    {
        const int32_t image[3] = {2, height, 0};
        ASSERT_TRUE(WriteGIDataFile(folder, h, kGIFileChartImage, -1, reinterpret_cast<const uint8_t*>(image), 12));
        GIFloatImage* chart = nullptr;
        LogCapture bad;
        EXPECT_FALSE(ReadFloatImageFile(chart, folder, h, false)) << height;
        EXPECT_EQ(chart, nullptr);
    }
}

// --- a scene's GI data written by hand ---
// System s (s = 1, 2, ...): radiosity hash (s, 0xD0), kit GUID (s, 0x60).
// Two input points: the panel (point 0, at (0, 0, 1) facing down) and the
// wall (point 1, at the origin, in output texel 0). One output texel that
// sees the panel at weight 0.25. The probe set of system 1 has one probe at
// the origin that sees the panel at weight 0.5.
Hash128 SystemHash(uint64_t s)
{
    return Hash128(s, 0xD0);
}
const Hash128 kProbeSetHash(77, 0xE0);

template <class T, class Write> void WriteCore(const CoreString& folder, const Hash128& hash, GIFileKind kind, Write w)
{
    Geo::GeoMemoryStream s;
    ASSERT_TRUE(w(s));
    ASSERT_TRUE(WriteGIDataFile(folder, hash, kind, -1, s.Bytes().data(), s.Bytes().size()));
}

struct SceneData
{
    // Which files of a system are left out.
    bool withMaterial = true;
    bool withChart = true;
};

void WriteSystem(const CoreString& folder, uint64_t s, const SceneData& what = SceneData())
{
    const Hash128 hash = SystemHash(s);
    const Geo::GeoGuid guid{s, 0x60};
    Enlighten::InputWorkspace input;
    input.guid = guid;
    input.points.resize(2);
    input.points[0].position[2] = 1;
    input.points[0].normal[2] = -1;
    input.points[1].albedoTexel = 1;
    input.points[1].outputTexel = 0;
    WriteCore<int>(folder, hash, kGIFileInputWorkspace,
                   [&](Geo::IGeoStream& o) { return WriteInputWorkspace(o, input); });
    Enlighten::PrecomputedVisibilityData vis;
    WriteCore<int>(folder, hash, kGIFileVisibility,
                   [&](Geo::IGeoStream& o) { return Enlighten::WritePrecomputedVisibilityData(o, vis); });
    Enlighten::RadSystemCore core;
    core.guid = guid;
    core.outputWidth = core.outputHeight = 1;
    core.albedoWidth = 2;
    core.albedoHeight = 1;
    core.texelStart = {0, 1};
    core.entries = {{0, 0.25f}};
    WriteCore<int>(folder, hash, kGIFileSystemCore, [&](Geo::IGeoStream& o) { return WriteRadSystemCore(o, core); });
    Geo::GeoRGBXTexture rgbx;
    rgbx.width = rgbx.height = 1;
    rgbx.texels = {128, 128, 255, 255};
    WriteCore<int>(folder, hash, kGIFileRGBXTexture, [&](Geo::IGeoStream& o) { return rgbx.Write(o); });
    if (what.withChart)
    {
        GIFloatImage chart;
        chart.width = 2;
        chart.height = 1;
        chart.texels.push_back(0);
        chart.texels.push_back(1);
        WriteCore<int>(folder, hash, kGIFileChartImage, [&](Geo::IGeoStream& o) { return chart.Write(o); });
    }
    if (what.withMaterial)
    {
        Enlighten::ClusterAlbedoWorkspaceMaterialData material;
        material.system = guid;
        material.materials = {Geo::GeoGuid{9, 9}};
        material.pointMaterial = {0, 0};
        WriteCore<int>(folder, hash, kGIFileMaterialData,
                       [&](Geo::IGeoStream& o) { return WriteClusterAlbedoWorkspaceMaterialData(o, material); });
    }
}

void WriteProbeSet(const CoreString& folder, bool withPositions = true)
{
    Enlighten::RadProbeSetCore core;
    core.guid = Geo::GeoGuid{77, 0x70};
    core.system = Geo::GeoGuid{1, 0x60};
    core.probeCount = 1;
    core.probeStart = {0, 1};
    core.entries = {{0, 0.5f}};
    core.environmentWeights.assign(6, 0.0f);
    WriteCore<int>(folder, kProbeSetHash, kGIFileProbeSetCore,
                   [&](Geo::IGeoStream& o) { return WriteRadProbeSetCore(o, core); });
    if (withPositions)
    {
        ProbeSetPositions positions;
        positions.positions.push_back(Vector4f(0, 0, 0, 1));
        WriteCore<int>(folder, kProbeSetHash, kGIFileProbePositions,
                       [&](Geo::IGeoStream& o) { return positions.Write(o); });
    }
}

HashSet128<HashSetKey> Keys(std::initializer_list<Hash128> keys)
{
    HashSet128<HashSetKey> set;
    for (const Hash128& k : keys)
        set.Add(HashSetKey{k});
    return set;
}

TEST(HashSet128, SortedUniqueKeysAndTheirContentHash)
{
    // Word order: (1, 5) before (2, 0) whatever their bytes say.
    HashSet128<HashSetKey> a = Keys({Hash128(2, 0), Hash128(1, 5), Hash128(2, 0)});
    ASSERT_EQ(a.Size(), 2u);
    EXPECT_EQ(a.Entries()[0].key, Hash128(1, 5));
    HashSet128<HashSetKey> b = Keys({Hash128(1, 5), Hash128(2, 0)});
    EXPECT_EQ(a.ContentHash(), b.ContentHash());
    EXPECT_EQ(HashSet128<HashSetKey>().ContentHash(), Hash128());
    b.Add(HashSetKey{Hash128(3, 0)});
    EXPECT_NE(a.ContentHash(), b.ContentHash());
    dynamic_array<Hash128> added(kMemTempAlloc);
    dynamic_array<HashSetKey> removed(kMemTempAlloc);
    HashSet128<HashSetKey>::Difference(Keys({Hash128(1, 5), Hash128(4, 0)}), b, added, removed);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0], Hash128(2, 0));
    EXPECT_EQ(added[1], Hash128(3, 0));
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].key, Hash128(4, 0));
}

TEST(GIDataCache, ASystemLoadsWholeOrIsReportedOnce)
{
    TempDir dir;
    const CoreString folder = dir.path.c_str();
    WriteSystem(folder, 1);
    SceneData noMaterial;
    noMaterial.withMaterial = false;
    WriteSystem(folder, 2, noMaterial);
    SceneData noChart;
    noChart.withChart = false;
    WriteSystem(folder, 3, noChart);
    GIDataCache cache;
    LogCapture log;
    cache.LoadRequestedSystems(folder, Keys({SystemHash(1), SystemHash(2), SystemHash(3)}), GIDataCache::kNoTimeLimit);
    // 1 is whole; 2 lacks its material data but keeps the rest; 3's core went
    // with its missing chart, leaving the parts read outside the core group.
    const RadiosityData* one = cache.FindSystem(SystemHash(1));
    ASSERT_NE(one, nullptr);
    EXPECT_TRUE(one->inputWorkspace && one->visibilityData && one->systemCore && one->materialData &&
                one->rgbxTexture && one->chartImage);
    EXPECT_EQ(one->systemCore->guid, (Geo::GeoGuid{1, 0x60}));
    const RadiosityData* two = cache.FindSystem(SystemHash(2));
    ASSERT_NE(two, nullptr);
    EXPECT_NE(two->systemCore, nullptr);
    EXPECT_EQ(two->materialData, nullptr);
    const RadiosityData* three = cache.FindSystem(SystemHash(3));
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->systemCore, nullptr);
    EXPECT_NE(three->materialData, nullptr);
    EXPECT_EQ(cache.GetSystemsNewlyLoaded().Size(), 2u);
    int failures = 0;
    for (const std::string& m : log.messages)
        failures += m.rfind("Failed loading Enlighten system data for hash: 0x", 0) == 0;
    EXPECT_EQ(failures, 2);
    // Entries that exist are not read again.
    LogCapture again;
    cache.LoadRequestedSystems(folder, Keys({SystemHash(1), SystemHash(2), SystemHash(3)}), GIDataCache::kNoTimeLimit);
    EXPECT_EQ(again.Take(), "");
    cache.FoldNewlyLoaded();
    EXPECT_EQ(cache.GetSystemsPresent().Size(), 2u);
    EXPECT_EQ(cache.GetSystemsNewlyLoaded().Size(), 0u);
    cache.ReleaseUnrequestedSystems(Keys({SystemHash(2)}));
    EXPECT_EQ(cache.FindSystem(SystemHash(1)), nullptr);
    EXPECT_NE(cache.FindSystem(SystemHash(2)), nullptr);

    // A probe set without its positions leaves no entry.
    WriteProbeSet(folder, false);
    LogCapture probes;
    EXPECT_EQ(cache.LoadRequestedProbeSets(folder, Keys({kProbeSetHash}), GIDataCache::kNoTimeLimit),
              GIDataCache::kNoTimeLimit);
    EXPECT_EQ(cache.FindProbeSet(kProbeSetHash), nullptr);
    ASSERT_EQ(probes.messages.size(), 1u); // only the opening of the missing file
    EXPECT_EQ(probes.messages[0].rfind("Failed opening GI file", 0), 0u);
}

// Each reading of the clock moves it on by 1 ms.
double s_Now = 0;
double TickingClock()
{
    return s_Now += 1;
}

TEST(GIDataCache, TheBudgetStopsAfterTheSystemThatUsedItUp)
{
    TempDir dir;
    const CoreString folder = dir.path.c_str();
    for (uint64_t s = 1; s <= 3; ++s)
        WriteSystem(folder, s);
    GIDataCache cache;
    cache.SetClock(&TickingClock);
    const HashSet128<HashSetKey> all = Keys({SystemHash(1), SystemHash(2), SystemHash(3)});
    // Start at t, system 1 ends at t + 1 (1 < 2 goes on), system 2 at t + 2: out of budget.
    EXPECT_EQ(cache.LoadRequestedSystems(folder, all, 2), -1);
    EXPECT_EQ(cache.GetSystemEntryCount(), 2u);
    // The next call reads only system 3 (t + 1) and ends at t + 2: 2 - 2 = 0 left.
    EXPECT_EQ(cache.LoadRequestedSystems(folder, all, 2), 0);
    EXPECT_EQ(cache.GetSystemEntryCount(), 3u);
    // Nothing left to read: start t, end t + 1, 5 - 1 = 4.
    EXPECT_EQ(cache.LoadRequestedSystems(folder, all, 5), 4);
}

// --- the runtime over scenes ---
class GIScenes : public gitest::LightFixture
{
protected:
    void SetUp() override
    {
        m_Settings = CreateObjectFromCode<LightmapSettings>();
        m_Settings->Reset();
        SetGameManager(kManagerLightmapSettings, m_Settings);
        m_Folder = m_Dir.path.c_str();
    }
    void TearDown() override
    {
        m_Manager.reset();
        SetGameManager(kManagerLightmapSettings, nullptr);
        DestroyObjectWithChecks(m_Settings);
        if (m_Probes)
            DestroyObjectWithChecks(m_Probes);
        gitest::LightFixture::TearDown();
    }
    // Appends system s to the active mapping.
    void MapSystem(uint64_t s)
    {
        EnlightenSystemInformation info;
        info.inputSystemHash = Hash128(s, 0x60);
        info.radiositySystemHash = SystemHash(s);
        m_Settings->GetEnlightenSceneMapping().m_Systems.push_back(info);
    }
    void MakeProbes()
    {
        m_Probes = CreateObjectFromCode<LightProbes>();
        ProbeTetrahedralization& d = m_Probes->GetWritableTetrahedralization();
        d.positions.push_back(Vector3f{0, 0, 0});
        d.hullRays.push_back(Vector3f{0, 0, 1});
        m_Probes->GetWritableBakedCoefficients().push_back(SphericalHarmonicsL2());
        d.probeSets.push_back({kProbeSetHash, 0, 1});
        m_Settings->SetLightProbesID(m_Probes->GetInstanceID());
        m_Settings->GetEnlightenSceneMapping().m_Probesets.push_back(kProbeSetHash);
    }
    EnlightenRuntimeManager& Manager()
    {
        if (!m_Manager)
            m_Manager = std::make_unique<EnlightenRuntimeManager>(2, 100);
        return *m_Manager;
    }

    TempDir m_Dir;
    CoreString m_Folder;
    LightmapSettings* m_Settings = nullptr;
    LightProbes* m_Probes = nullptr;
    std::unique_ptr<EnlightenRuntimeManager> m_Manager;
};

// Scene 1 brings system 1 and the probe set, scene 2 (added) system 2; when
// scene 2 goes, its system goes with it and the probe sets are dropped.
TEST_F(GIScenes, AdditiveLoadsKeepTheSystemsAndUnloadsDropThem)
{
    WriteSystem(m_Folder, 1);
    WriteSystem(m_Folder, 2);
    WriteProbeSet(m_Folder);
    MapSystem(1);
    MakeProbes();
    m_Settings->GetEnlightenSceneMapping().ResetSceneRanges(1);
    EnlightenRuntimeManager& m = Manager();
    m.LoadSceneSystems(1, false, m_Folder.c_str(), false);
    EXPECT_TRUE(m.HasSystem(SystemHash(1)));
    EXPECT_EQ(m.GetSystemCount(), 1u);
    EXPECT_TRUE(m.HasProbeSet(kProbeSetHash));
    EXPECT_EQ(m.GetProbeOutput().size(), 1u);
    EXPECT_EQ(m_Probes->GetRealtimeCoefficients(), &m.GetProbeOutput());
    EXPECT_EQ(m.GetDataCache().GetSystemsPresent().Size(), 1u);

    // The second scene's share of the mapping, as an additive load appends it.
    MapSystem(2);
    AddSceneRange(m_Settings->GetEnlightenSceneMapping().m_SceneRanges, 2, 1, 1);
    m.LoadSceneSystems(2, true, m_Folder.c_str(), false);
    EXPECT_TRUE(m.HasSystem(SystemHash(1)));
    EXPECT_TRUE(m.HasSystem(SystemHash(2)));
    EXPECT_EQ(m.GetDataCache().GetSystemsPresent().Size(), 2u);

    // Nothing new asked: nothing added or removed.
    m.LoadSceneSystems(2, true, m_Folder.c_str(), false);
    EXPECT_EQ(m.GetSystemCount(), 2u);

    // Unloading scene 2 cut its range out of the mapping first.
    m_Settings->GetEnlightenSceneMapping().RemoveSceneRange(m_Settings->GetEnlightenSceneMapping().FindSceneRange(2));
    m.LoadSceneSystems(2, false, "", true);
    EXPECT_TRUE(m.HasSystem(SystemHash(1)));
    EXPECT_FALSE(m.HasSystem(SystemHash(2)));
    EXPECT_EQ(m.GetDataCache().FindSystem(SystemHash(2)), nullptr);
    EXPECT_EQ(m.GetProbeSetCount(), 0u);
    EXPECT_EQ(m.GetDataCache().FindProbeSet(kProbeSetHash), nullptr);
}

// The panel's emission (1, 0, 0) reaches the wall's texel at weight 0.25 and
// the probe at 0.5: red irradiance 0.25 x the indirect output scale 1, and the
// probe's red harmonics 0.5 x the basis towards the panel (0, 0, 1).
TEST_F(GIScenes, LoadedSystemsAndProbeSetsSolve)
{
    WriteSystem(m_Folder, 1);
    WriteProbeSet(m_Folder);
    MapSystem(1);
    MakeProbes();
    EnlightenRuntimeManager& m = Manager();
    m.LoadSceneSystems(1, false, m_Folder.c_str(), false);
    Enlighten::SystemAlbedoData albedo;
    albedo.albedo = {0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 0};
    albedo.emission = {1, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(m.SetSystemAlbedo(SystemHash(1), albedo));
    int notices = 0;
    auto count = [](void* n) { ++*static_cast<int*>(n); };
    GetEngineEventCallbacks().lightProbesChanged().Register(+count, &notices);
    m.FrameStep();
    m.Flush();
    m.FrameStep(); // sees the probe set's new output
    m.Flush();
    GetEngineEventCallbacks().lightProbesChanged().Unregister(+count, &notices);
    EXPECT_EQ(notices, 1);
    const dynamic_array<uint8_t>* texels = m.GetSystemOutput(SystemHash(1));
    ASSERT_NE(texels, nullptr);
    uint32_t packed;
    std::memcpy(&packed, texels->data(), 4);
    float rgb[3];
    Enlighten::DecodeRGB9E5(packed, rgb);
    EXPECT_NEAR(rgb[0], 0.25f, 1e-3f);
    EXPECT_EQ(rgb[1], 0.0f);
    // Y00 = 0.2820948, Y10 = 0.4886025 z, Y20 = 0.3153916 (3z^2 - 1): halved.
    const SphericalHarmonicsL2& sh = m.GetProbeOutput()[0];
    EXPECT_NEAR(sh.sh[0], 0.1410474f, 1e-5f);
    EXPECT_NEAR(sh.sh[2], 0.2443013f, 1e-5f);
    EXPECT_NEAR(sh.sh[6], 0.3153916f, 1e-5f);
    EXPECT_EQ(sh.sh[9], 0.0f);
    EXPECT_NEAR(m_Probes->GetCoefficients()[0].sh[0], 0.1410474f, 1e-5f);
}

// A load spread over frames: each call reads what is still missing within
// its budget, and only the last registers the systems and lets updates run.
TEST_F(GIScenes, TheBudgetedLoadResumesUntilEverythingIsRead)
{
    for (uint64_t s = 1; s <= 3; ++s)
    {
        WriteSystem(m_Folder, s);
        MapSystem(s);
    }
    EnlightenRuntimeManager& m = Manager();
    m.GetDataCache().SetClock(&TickingClock);
    m.SuspendUpdates();
    EXPECT_FALSE(m.LoadSystemsBudgeted(2, m_Folder, m_Settings, 0));
    EXPECT_EQ(m.GetSystemCount(), 0u);
    EXPECT_TRUE(m.AreUpdatesSuspended());
    // System 3 alone (read between two clock readings: 2 ms of the 4), then
    // the pass over the probe sets (none) takes 1 ms more: 1 ms is left.
    EXPECT_TRUE(m.LoadSystemsBudgeted(4, m_Folder, m_Settings, 0));
    EXPECT_EQ(m.GetSystemCount(), 3u);
    EXPECT_FALSE(m.AreUpdatesSuspended());
    EXPECT_EQ(m.GetUpdateCount(), 1);
}

// A system whose material data ("caw") is missing still loads and is
// reported once; its materials are not drawn (nothing reaches the meta pass,
// which would report the missing device here).
TEST_F(GIScenes, ASystemWithoutMaterialDataIsReportedOnceAndDrawsNoMaterials)
{
    SceneData noMaterial;
    noMaterial.withMaterial = false;
    WriteSystem(m_Folder, 2, noMaterial);
    MapSystem(2);
    EnlightenRuntimeManager& m = Manager();
    LogCapture log;
    m.LoadSceneSystems(1, false, m_Folder.c_str(), false);
    ASSERT_TRUE(m.HasSystem(SystemHash(2)));
    int reports = 0;
    for (const std::string& message : log.messages)
        reports += message.rfind("Failed loading Enlighten system data for hash: 0x", 0) == 0;
    EXPECT_EQ(reports, 1);
    LogCapture drawing;
    EXPECT_FALSE(m.RenderSystemMaterials(Hash128(2, 0x60), true));
    EXPECT_EQ(drawing.Take(), "");
}

// Releasing what is not held: entries whose system the caller no longer
// holds go, the others stay.
TEST(GIDataCache, ReleaseNotHeldDropsTheEntriesNobodyHolds)
{
    TempDir dir;
    const CoreString folder = dir.path.c_str();
    WriteSystem(folder, 1);
    WriteSystem(folder, 2);
    GIDataCache cache;
    cache.LoadRequestedSystems(folder, Keys({SystemHash(1), SystemHash(2)}), GIDataCache::kNoTimeLimit);
    ASSERT_NE(cache.FindSystem(SystemHash(2)), nullptr);
    static const Hash128 kHeld = SystemHash(1);
    cache.ReleaseNotHeld([](void*, const Hash128& hash) { return hash == kHeld; }, nullptr);
    EXPECT_NE(cache.FindSystem(SystemHash(1)), nullptr);
    EXPECT_EQ(cache.FindSystem(SystemHash(2)), nullptr);
}

TEST_F(GIScenes, ProbeSetsWithoutDataOrAPlaceAreLeftOut)
{
    MakeProbes();
    // A second probe set the light probes do not list is skipped quietly.
    m_Settings->GetEnlightenSceneMapping().m_Probesets.push_back(Hash128(78, 0xE0));
    WriteProbeSet(m_Folder);
    Enlighten::RadProbeSetCore other;
    other.guid = Geo::GeoGuid{78, 0x70};
    other.probeCount = 0;
    other.probeStart = {0};
    Geo::GeoMemoryStream s;
    ASSERT_TRUE(WriteRadProbeSetCore(s, other));
    ASSERT_TRUE(
        WriteGIDataFile(m_Folder, Hash128(78, 0xE0), kGIFileProbeSetCore, -1, s.Bytes().data(), s.Bytes().size()));
    ProbeSetPositions none;
    Geo::GeoMemoryStream p;
    ASSERT_TRUE(none.Write(p));
    ASSERT_TRUE(
        WriteGIDataFile(m_Folder, Hash128(78, 0xE0), kGIFileProbePositions, -1, p.Bytes().data(), p.Bytes().size()));
    // The scene's own system is missing altogether.
    MapSystem(5);
    EnlightenRuntimeManager& m = Manager();
    LogCapture log;
    m.LoadSceneSystems(1, false, m_Folder.c_str(), false);
    EXPECT_TRUE(m.HasProbeSet(kProbeSetHash));
    EXPECT_FALSE(m.HasProbeSet(Hash128(78, 0xE0)));
    EXPECT_EQ(m.GetSystemCount(), 0u);
    const std::string all = log.Take();
    EXPECT_NE(all.find("Failed loading Enlighten system data for hash: 0x0500000000000000d000000000000000"),
              std::string::npos);
    EXPECT_NE(
        all.find("Error adding Enlighten system data: 0500000000000000d000000000000000. RadiosityData is missing."),
        std::string::npos);
    EXPECT_EQ(all.find("probe"), std::string::npos);
}
} // namespace

namespace
{
float DecodeTexel(const Texture2D& texture, const uint8_t* texel)
{
    float rgb[3];
    if (texture.GetTextureFormat() == kTexFormatRGB9e5Float)
    {
        uint32_t packed;
        std::memcpy(&packed, texel, 4);
        Enlighten::DecodeRGB9E5(packed, rgb);
        return rgb[0];
    }
    return float(texel[0]) / 255.0f * 5.0f * float(texel[3]) / 255.0f; // RGBM, range 5
}

// System 1 sits at (1, 2) of a 4 x 4 atlas; atlas 2's first system (3) has no
// data. After a solve the panel's 0.25 is in the atlas at (1, 2), the rest of
// the atlas is black, and the renderers' real-time table holds the atlas
// texture at index 0 and the black texture at index 1, with a warning.
TEST_F(GIScenes, SystemsWriteIntoTheirAtlasWhichRenderersSample)
{
    WriteSystem(m_Folder, 1);
    MapSystem(1);
    MapSystem(3);
    EnlightenSceneMapping& mapping = m_Settings->GetEnlightenSceneMapping();
    mapping.m_Systems[0].atlasIndex = 0;
    mapping.m_Systems[0].atlasOffsetX = 1;
    mapping.m_Systems[0].atlasOffsetY = 2;
    mapping.m_Systems[1].atlasIndex = 1;
    EnlightenSystemAtlasInformation a0, a1;
    a0.atlasSize = 4;
    a0.atlasHash = Hash128(0xA7, 0);
    a0.firstSystemId = 0;
    a1.atlasSize = 2;
    a1.atlasHash = Hash128(0xA8, 0);
    a1.firstSystemId = 1;
    mapping.m_SystemAtlases.push_back(a0);
    mapping.m_SystemAtlases.push_back(a1);
    EnlightenRuntimeManager& m = Manager();
    LogCapture log;
    m.LoadSceneSystems(1, false, m_Folder.c_str(), false);
    EXPECT_NE(log.Take().find(
                  "GI output for inputsystem: 03000000000000006000000000000000 (0300000000000000d000000000000000) "
                  "is missing."),
              std::string::npos);
    const EnlightenRuntimeManager::AtlasTextures* atlas = m.FindAtlas(Hash128(0xA7, 0));
    ASSERT_NE(atlas, nullptr);
    Texture2D* texture = atlas->GetIrradiance();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDataWidth(), 4);
    EXPECT_EQ(m.FindAtlas(Hash128(0xA8, 0)), nullptr);
    SharedLightmapSettingsData* shared = m_Settings->AcquireSharedData();
    ASSERT_EQ(shared->realtimeCount, 2);
    EXPECT_EQ(shared->realtime[0].lightmap, texture->GetTextureID());
    EXPECT_EQ(shared->realtime[1].lightmap, GetBlackTextureID());
    shared->Release();

    Enlighten::SystemAlbedoData albedo;
    albedo.albedo = {0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 0};
    albedo.emission = {1, 0, 0, 0, 0, 0, 0, 0};
    m.SetSystemAlbedo(SystemHash(1), albedo);
    // The texels a frame's solve wrote reach the atlas in that frame or the
    // next; later solves change nothing, so there is one upload.
    m.FrameStep();
    m.Flush();
    m.FrameStep();
    m.Flush();
    EXPECT_EQ(m.GetOutputVersion(), 1);
    EXPECT_TRUE(atlas->ready);
    const uint8_t* pixels = texture->GetSharedData()->GetData();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_NEAR(DecodeTexel(*texture, pixels + (y * 4 + x) * 4), x == 1 && y == 2 ? 0.25f : 0.0f, 2e-3f)
                << x << " " << y;

    // The system goes, and its atlas with it at the next frame.
    m.LoadSceneSystems(1, false, "", true);
    EXPECT_TRUE(m.HasSystem(SystemHash(1)));
    m_Settings->GetEnlightenSceneMapping().m_Systems.clear();
    m_Settings->GetEnlightenSceneMapping().m_SystemAtlases.clear();
    m.LoadSceneSystems(1, false, "", true);
    EXPECT_FALSE(m.HasSystem(SystemHash(1)));
    m.FrameStep();
    m.Flush();
    EXPECT_EQ(m.FindAtlas(Hash128(0xA7, 0)), nullptr);
}
} // namespace

namespace
{
// The scene-load operation's GI steps reach the registered runtime: loading
// begins (updates wait), the data is read within the frame's budget (updates
// resume once all of it is in), and after reading the environment is sent again.
TEST_F(GIScenes, TheSceneLoadStepsReachTheRegisteredRuntime)
{
    const SceneLoadHooks& hooks = GetSceneLoadHooks();
    ASSERT_TRUE(hooks.giSceneLoadBegins && hooks.giIntegrateScene && hooks.giRefreshSystems &&
                hooks.giRealtimeLightmapsEnabled);
    EnlightenRuntimeManager& m = Manager();
    SetEnlightenInterface(&m);
    hooks.giSceneLoadBegins();
    EXPECT_TRUE(m.AreUpdatesSuspended());
    EXPECT_TRUE(hooks.giRealtimeLightmapsEnabled());
    // A scene without GI systems finishes at once.
    EXPECT_TRUE(hooks.giIntegrateScene(8, 1, m_Settings, 0));
    EXPECT_FALSE(m.AreUpdatesSuspended());
    hooks.giRefreshSystems();
    EXPECT_TRUE(m.IsEnvironmentResendRequested());
    m_Settings->GetWritableGISettings().m_EnableRealtimeLightmaps = false;
    EXPECT_FALSE(hooks.giRealtimeLightmapsEnabled());
    SetEnlightenInterface(nullptr);
}
} // namespace
