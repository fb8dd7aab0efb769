#pragma once
// The real-time GI runtime: the one owner of the GI kit's update manager.
// It registers GI systems from their precomputed data with the kit, owns the
// output texels the kit writes each system's irradiance into, and every
// frame (frame step 88) sends the kit the scene's lights and the solve
// parameters of the current lightmap settings and asks for one update.
//
// Systems are known by their radiosity hash (the key of their data) and
// registered with the kit under their input system's GUID. Scenes bring
// their systems and probe sets through the lightmap settings' GI mapping:
// their precomputed data is read from the scene's GI folder into the data
// cache (within a time budget while a scene load integrates), and the
// systems and probe sets registered with the kit are kept in step with what
// the loaded scenes ask for. Probe sets write the light probes' harmonics
// into one buffer the scene's light probes read. Data added directly with
// AddSystem must stay alive until the system is removed.
#include <atomic>
#include <map>
#include <vector>

#include "Runtime/GI/Enlighten/EnlightenUpdates.h"
#include "Runtime/GI/Enlighten/GIDataCache.h"
#include "Runtime/GI/lights/SharedLightData.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/hash/Hash128.h"
#include "engine/core/math/SphericalHarmonics.h"
#include "engine/core/registration/IEnlighten.h"
#include "engine/objects/InstanceIDMap.h"
#include "platform/gikit/GIKitFiles.h"

class HLRTManager;
class OrvexGPUTexture;
class LightProbes;
class Texture2D;

// A system's precomputed data, as the runtime's data cache hands it over.
struct GISystemData
{
    Hash128 radiosityHash;
    const Enlighten::InputWorkspace* input = nullptr;
    const Enlighten::RadSystemCore* core = nullptr;
    // The directionality base the atlas's third texture takes; optional.
    const Geo::GeoRGBXTexture* rgbx = nullptr;
    // Which material each input point takes; emission changes of single
    // renderers need it.
    const Enlighten::ClusterAlbedoWorkspaceMaterialData* materials = nullptr;
};

class EnlightenRuntimeManager final : public IEnlighten
{
public:
    // Irradiance output formats: the engine's texture formats 22 (RGB9e5) and 4 (RGBM in RGBA32).
    static constexpr int32_t kOutputRGB9e5 = 22;
    static constexpr int32_t kOutputRGBM = 4;
    // The environment's GUID with the kit, given to every system and probe set.
    static constexpr Geo::GeoGuid kEnvironmentGuid{0, 8};

    EnlightenRuntimeManager(int32_t processorCount, float cpuUsagePercent);
    ~EnlightenRuntimeManager();

    // (Re)creates the kit's update manager with the thread count rule's
    // workers; systems registered before are registered again.
    void CreateUpdateManager();
    HLRTManager* GetUpdateManager() const { return m_UpdateManager; }
    // Updates the current update manager ran since it was made (0 without one).
    int32_t GetKitUpdatesRun() const;
    int32_t GetWorkerThreadCount() const { return m_WorkerThreadCount; }
    // Takes effect at the next frame step, which then makes a new update manager.
    void SetOutputFormat(int32_t format) { m_OutputFormat = format; }
    void SetCpuUsagePercent(float usage) { m_CpuUsagePercent = usage; }
    bool IsRGB9e5Output() const { return m_OutputFormat == kOutputRGB9e5; }
    // The lights' falloff table, made on first use; the manager keeps one
    // reference for its lifetime, each light's GI input another.
    OrvexInputLightFalloffTable* GetLightFalloffTable();
    // Whether light colours are already linear (the graphics settings' choice).
    void SetLinearLightIntensity(bool linear) { m_LinearLightIntensity = linear; }
    bool GetLinearLightIntensity() const { return m_LinearLightIntensity; }

    // Registers a system (creating the update manager when there is none):
    // its output texels, a kit system over its input, its solution space
    // over its output core. False with a message when the kit refuses it.
    bool AddSystem(const GISystemData& data);
    // Removes a system and frees its output once the kit let go of it.
    void RemoveSystem(const Hash128& radiosityHash);
    // Sends a system's albedo and emission (4 floats a texel each).
    bool SetSystemAlbedo(const Hash128& radiosityHash, const Enlighten::SystemAlbedoData& data);
    size_t GetSystemCount() const { return m_Systems.size(); }

    // The system's irradiance texels (4 bytes each, `width` a row), in the
    // output format; null for an unknown system. The dirty flag is set by
    // the kit's worker whenever it wrote new texels; Take clears it.
    const dynamic_array<uint8_t>* GetSystemOutput(const Hash128& radiosityHash, int32_t* width = nullptr) const;
    // The kit's handle of a system's output (kind 0 irradiance, 1 directionality), or null.
    OrvexGPUTexture* GetSystemOutputTexture(const Hash128& radiosityHash, int32_t kind) const;
    bool TakeSystemOutputDirty(const Hash128& radiosityHash);

    // --- scenes (the engine's GI interface) ---
    // Albedo and emission: a system's renderers are drawn again with their
    // materials' Meta passes (the material queue, a few each frame), and
    // what they gave is sent to the kit (the albedo queue). A renderer's
    // emission colour (gamma, turned linear) can also be set straight into
    // its material's points; false when the renderer is in no system or its
    // material data is missing.
    bool SetRendererEmissiveColor(Renderer* renderer, const ColorRGBAf& color) override;
    bool UpdateMaterialsForRenderer(int32_t rendererInstanceID) override;
    void UpdateAllMaterials() override;
    // System GUIDs (as hashes) waiting to be drawn, and to be sent; ascending.
    const std::vector<Hash128>& GetMaterialQueue() const { return m_MaterialQueue; }
    const std::vector<Hash128>& GetAlbedoQueue() const { return m_AlbedoQueue; }
    // Incremented once per pass over the albedo queue.
    int32_t GetAlbedoVersion() const { return m_AlbedoVersion; }
    // Draws the system's materials into its albedo and emission; false when
    // the system, its data or the device is not there.
    bool RenderSystemMaterials(const Hash128& guid, bool emission);
    // Sends the system's drawn albedo and emission to the kit.
    bool ApplyAlbedo(const Hash128& guid);
    // Works through the material queue until it is empty (true) or the
    // budget in milliseconds ran out (false).
    bool ProcessMaterialQueue(int budgetMs);
    // A texture of the system's data for inspection: 1 albedo, 2 emission
    // (both at the albedo size, once drawn), 3 irradiance and 4 directionality
    // (the system's rectangle of its atlas), 7 the input points' lit colours
    // (w = max(1, trunc(sqrt n)), h = trunc(n / w + 1), black beyond); null
    // for other kinds or missing data. The caller owns it.
    Texture2D* BuildSystemDebugTexture(const Hash128& guid, int32_t kind);
    // Loads the scene's systems from its GI folder; an additive load keeps
    // the systems of the scenes loaded before.
    void OnSceneLightingLoaded(int32_t sceneHandle, uint32_t loadMode) override;
    // Brings the registered systems and probe sets in step with the active
    // lightmap settings' mapping: the scene's range of systems (additive) or
    // all of them, and all probe sets unless skipped.
    void LoadSceneSystems(int32_t sceneHandle, bool additive, const char* giDataFolder, bool skipProbeSets) override;
    // The loading scene's systems and probe sets, within the budget; true
    // once all of them were read and registered (updates then resume).
    bool LoadSceneSystemsBudgeted(int budgetMs, int32_t sceneHandle, LightmapSettings* settings,
                                  uint32_t loadMode) override;
    // The same with the GI folder given.
    bool LoadSystemsBudgeted(int budgetMs, const CoreString& giDataFolder, LightmapSettings* settings,
                             uint32_t loadMode);
    void UpdateEnvironment() override;
    // The scene load asks for these from its loading thread too.
    void SuspendUpdates() override { m_UpdatesSuspended.store(true, std::memory_order_release); }
    void ResumeUpdates() { m_UpdatesSuspended.store(false, std::memory_order_release); }
    bool AreUpdatesSuspended() const { return m_UpdatesSuspended.load(std::memory_order_acquire); }
    // Whether the environment is to be sent again at the next frame step.
    bool IsEnvironmentResendRequested() const { return m_EnvironmentResend.load(std::memory_order_acquire); }
    // The scene's GI data folder: <scene folder>/GI/<scene name>, the scene's
    // path taken from the build list by its build index (its own path
    // without one); empty for an unknown scene.
    static CoreString GetSceneGIFolder(int32_t sceneHandle);
    // a/b/Level.ext gives a/b/GI/Level.
    static CoreString GetGIFolderOfScenePath(const CoreString& scenePath);

    GIDataCache& GetDataCache() { return m_DataCache; }
    // Whether a system of that radiosity hash is registered.
    bool HasSystem(const Hash128& radiosityHash) const { return m_Systems.count(radiosityHash) != 0; }
    // Probe sets registered with the kit, by probe-set hash.
    size_t GetProbeSetCount() const { return m_ProbeSets.size(); }
    bool HasProbeSet(const Hash128& hash) const { return m_ProbeSets.count(hash) != 0; }
    // The harmonics of every light probe, written by the probe sets.
    const dynamic_array<SphericalHarmonicsL2>& GetProbeOutput() const { return m_ProbeOutput; }

    // The per-frame step.
    void FrameStep();
    // Every registered system holds a valid solution whose texels were taken.
    bool AreGIOutputsReady() const { return m_OutputsReady; }
    int32_t GetUpdateCount() const { return m_UpdateCount; }
    // With force convergence a frame's update goes on until no system has an
    // update pending, and a worker full of pending updates does not stop it.
    void SetForceConvergence(bool force) { m_ForceConvergence = force; }
    bool GetForceConvergence() const { return m_ForceConvergence; }
    size_t GetLightsPresentCount() const { return m_LightsPresent.size(); }
    // The kit keys of the lights present with their instance ids, in key order.
    const std::vector<std::pair<Hash128, int32_t>>& GetLightsPresent() const { return m_LightsPresent; }
    const Hash128& GetEnvironmentVersion() const { return m_EnvironmentVersion; }
    // Waits until the kit's worker has run everything queued.
    void Flush();

    struct SystemRecord;
    struct ProbeSetRecord;

    // The irradiance texture of an atlas of the mapping, shared by the
    // systems placed in it; made when its first system is added.
    struct AtlasTextures
    {
        // Held by id: at shut-down the engine's objects may go first.
        InstanceID irradiance = 0, directionality = 0, directionalityBase = 0;
        Texture2D* GetIrradiance() const;
        Texture2D* GetDirectionality() const;
        Texture2D* GetDirectionalityBase() const;
        // Destroys the three textures.
        void DestroyTextures();
        int32_t size = 0;
        int32_t refCount = 0;
        bool dirty = false; // texels changed since the last upload
        bool ready = false; // texels were written at least once
    };
    const AtlasTextures* FindAtlas(const Hash128& atlasHash) const;
    // Incremented whenever atlas textures were uploaded.
    int32_t GetOutputVersion() const { return m_OutputVersion; }

private:
    OrvexInputLightFalloffTable* m_LightFalloffTable = nullptr;
    typedef HashSet128<HashSetKey> KeySet;
    void UpdateGILights();
    // Sends the ambient environment when its version changed, or removes it
    // when it is not lit in real time.
    void UpdateGIEnvironment();
    // Registers the requested systems the kit lacks from the data cache and,
    // when `exact`, removes the others (releasing their data when asked).
    void SynchroniseSystems(const KeySet& requested, bool exact, bool releaseData);
    void SynchroniseProbeSets(const KeySet& requested, bool releaseData, LightProbes* probes);
    bool AddProbeSet(const Hash128& hash, LightProbes* probes);
    void RemoveProbeSet(const Hash128& hash);
    // Sizes the probe output for the light probes when their count or the
    // probe sets changed; probe sets writing into the old buffer go first.
    void ResizeProbeOutput(LightProbes* probes, const KeySet& probeSets);
    void AttachProbeOutput(LightProbes* probes);
    KeySet PresentSystems() const;
    // The atlas the active mapping places the system in, acquired for it.
    void AcquireAtlas(SystemRecord& record, const LightmapSettings* settings);
    void ReleaseAtlas(SystemRecord& record);
    // Copies the systems' new texels into their atlases and uploads them.
    bool UpdateAtlases();
    // The atlases' textures to the lightmap settings, by real-time lightmap index.
    void AssignOutputTextures(LightmapSettings& settings);
    KeySet PresentProbeSets() const;
    bool RegisterWithKit(SystemRecord& record);
    void ReleaseSystemOutput(SystemRecord& record);
    void DestroyUpdateManager();

    int32_t m_ProcessorCount;
    float m_CpuUsagePercent;
    int32_t m_WorkerThreadCount = 1;
    int32_t m_OutputFormat = kOutputRGB9e5;
    // What the current update manager was made with.
    int32_t m_KitOutputFormat = kOutputRGB9e5;
    int32_t m_KitLightmapsMode = 0;
    bool m_LinearLightIntensity = false;
    std::atomic<bool> m_UpdatesSuspended{false};
    std::atomic<bool> m_EnvironmentResend{false};
    bool m_OutputsReady = false;
    int32_t m_UpdateCount = 0;
    bool m_ForceConvergence = false;
    HLRTManager* m_UpdateManager = nullptr;
    GISolveState m_Solve;
    std::map<Hash128, SystemRecord*> m_Systems;                       // by radiosity hash
    std::map<Hash128, ProbeSetRecord*, Hash128WordOrder> m_ProbeSets; // by probe-set hash
    GIDataCache m_DataCache;
    std::map<Hash128, AtlasTextures*, Hash128WordOrder> m_Atlases;
    int32_t m_OutputVersion = 0;
    dynamic_array<SphericalHarmonicsL2> m_ProbeOutput = dynamic_array<SphericalHarmonicsL2>(kMemGI);
    // The light probes reading the probe output, 0 for none.
    InstanceID m_ProbeOutputOwner = 0;
    // The version of the environment last sent; all bits set sends it again.
    Hash128 m_EnvironmentVersion;
    int32_t m_EnvironmentResolution = 8;
    dynamic_array<float> m_EnvironmentBuffer = dynamic_array<float>(kMemGI);
    // Lights last sent to the kit: (key, light instance id), sorted by key.
    std::vector<std::pair<Hash128, int32_t>> m_LightsPresent;
    std::vector<Hash128> m_MaterialQueue, m_AlbedoQueue;
    int32_t m_AlbedoVersion = 0;
    SystemRecord* FindSystemByGuid(const Hash128& guid) const;
    void ProcessAlbedoQueue();
};

EnlightenRuntimeManager* GetEnlightenRuntimeManager();
// Installs (or with null removes) the process's runtime; the caller owns it.
void SetEnlightenRuntimeManager(EnlightenRuntimeManager* manager);
// Frame step 88: the installed runtime's per-frame step.
void EnlightenFrameStep();
