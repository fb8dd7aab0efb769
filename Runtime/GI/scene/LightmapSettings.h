#pragma once
// LightmapSettings (manager-table entry 26, one per scene): the baked
// lightmaps of the loaded scenes, the GI settings, the scene's real-time GI
// mapping and its light probes. The active scene's instance holds the
// lightmaps of every additively loaded scene in ranges keyed by scene
// handle; loads append (moving the new renderers' indices past the ones in
// use), unloads cut a scene's share out and move the others back.
//
// Render jobs read a reference-counted snapshot (SharedLightmapSettingsData)
// that the main thread never changes while another holder has it: a change
// copies it first.
#include <atomic>
#include <cstdint>

#include "Runtime/GI/scene/EnlightenSceneMapping.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "engine/core/math/Vector4f.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/InstanceIDMap.h"

class AwakeAfterLoadQueue;
class SceneRecord;

struct LightmapData
{
    InstanceID m_Lightmap = 0;
    InstanceID m_DirLightmap = 0;
    InstanceID m_ShadowMask = 0;
};

struct GISettings
{
    float m_BounceScale = 1.0f;
    float m_IndirectOutputScale = 1.0f;
    float m_AlbedoBoost = 1.0f;
    float m_TemporalCoherenceThreshold = 1.0f;
    // 0 real-time environment lighting, 1 baked.
    uint32_t m_EnvironmentLightingMode = 0;
    bool m_EnableBakedLightmaps = true;
    bool m_EnableRealtimeLightmaps = true;
};

struct LightmapTextureIDs
{
    TextureID lightmap;
    TextureID dirLightmap;
    TextureID shadowMask;
};

enum LightmapsMode : int32_t
{
    kLightmapsModeNonDirectional = 0,
    kLightmapsModeDirectional = 1,
};
// "Non-Directional" or "Directional".
const char* GetLightmapsModeName(int32_t mode);

// The snapshot render passes take. Holders release it with Release().
struct SharedLightmapSettingsData
{
    MemoryLabel label;
    std::atomic<int32_t> refCount{1};
    int32_t lightmapsMode = kLightmapsModeDirectional;
    bool hasShadowMasks = false;
    int32_t bakedCount = 0;
    LightmapTextureIDs* baked = nullptr;
    int32_t realtimeCount = 0;
    LightmapTextureIDs* realtime = nullptr;

    explicit SharedLightmapSettingsData(MemoryLabel l) : label(l) {}
    void AddRef() { refCount.fetch_add(1, std::memory_order_acq_rel); }
    // The holder that drops the last reference frees the record.
    void Release();
};

class LightmapSettings : public LevelGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager)
    ORVEX_DECLARE_TRANSFERS()
public:
    static constexpr int32_t kClassID = 157;
    static constexpr int32_t kTransferVersion = 11;
    // Index values 0xFFFE and 0xFFFF mean none, so 0xFFFD lightmaps at most.
    static constexpr int32_t kMaxLightmaps = 0xFFFD;

    LightmapSettings(MemoryLabel label, ObjectCreationMode mode);
    ~LightmapSettings() override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void Reset() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // A GI scene mapping whose indices leave their arrays is dropped with a message.
    void CheckConsistency() override;

    // --- lightmaps ---
    void AppendLightmaps(int32_t sceneHandle, const dynamic_array<LightmapData>& lightmaps);
    IndexShift RemoveLightmapsForScene(int32_t sceneHandle);
    void UpdateLightmapTextureIDs();
    void SetRealtimeLightmapTextureIDs(const LightmapTextureIDs* ids, int32_t count);
    const dynamic_array<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    void SetLightmaps(const dynamic_array<LightmapData>& lightmaps);
    const SceneIndexRanges& GetLightmapSceneRanges() const { return m_LightmapSceneRanges; }
    int32_t GetLightmapsMode() const { return m_SharedData->lightmapsMode; }
    void SetLightmapsMode(int32_t mode);

    // The snapshot with one more reference; the caller releases it.
    SharedLightmapSettingsData* AcquireSharedData();
    Vector4f GetLightmapDecodeValues() const;
    Vector4f GetRealtimeLightmapDecodeValues() const;

    // --- GI ---
    EnlightenSceneMapping& GetEnlightenSceneMapping() { return m_EnlightenSceneMapping; }
    const EnlightenSceneMapping& GetEnlightenSceneMapping() const { return m_EnlightenSceneMapping; }
    const GISettings& GetGISettings() const { return m_GISettings; }
    GISettings& GetWritableGISettings() { return m_GISettings; }
    bool GetUseShadowmask() const { return m_UseShadowmask; }

    // --- light probes ---
    InstanceID GetLightProbesID() const { return m_LightProbes; }
    void SetLightProbesID(InstanceID id) { m_LightProbes = id; }
    Object* GetLightProbes() const;
    // Whether the light probes resolve and hold data. The light-probe class
    // installs the query of what holding data means for it; without one the
    // answer is false.
    bool HasLightProbesWithData() const;
    typedef bool (*LightProbesHoldDataQuery)(Object* lightProbes);
    static void SetLightProbesHoldDataQuery(LightProbesHoldDataQuery query);
    // Whether the GI output is in the shared-exponent format; set by the GI
    // runtime, false without one.
    typedef bool (*RGB9e5OutputQuery)();
    static void SetRGB9e5OutputQuery(RGB9e5OutputQuery query);

    // --- scene events ---
    static void OnSceneLoaded(int32_t sceneHandle, AwakeAfterLoadQueue& loaded, uint32_t loadMode);
    static void OnSceneUnloadedLightmaps(int32_t sceneHandle);
    static void OnActiveSceneChangedLightmaps(SceneRecord* previous, SceneRecord* next);
    // Adds the two scene callbacks to the engine's event lists, and removes them.
    static void InitializeClass();
    static void CleanupClass();

private:
    void MergeAdditiveScene(int32_t sceneHandle, AwakeAfterLoadQueue& loaded);
    void UnshareSharedData();
    void CopyStateFrom(const LightmapSettings& previous);

    InstanceID m_LightProbes = 0;
    dynamic_array<LightmapData> m_Lightmaps;
    SceneIndexRanges m_LightmapSceneRanges;
    GISettings m_GISettings;
    EnlightenSceneMapping m_EnlightenSceneMapping;
    bool m_UseShadowmask = true;
    SharedLightmapSettingsData* m_SharedData = nullptr;
};

// The active scene's lightmap settings, or null.
LightmapSettings* GetLightmapSettings();
// What a forward pass draws lightmaps with: the active scene's snapshot (one
// reference the pass releases) and its decode values; none without settings.
struct ForwardLightmaps;
void AcquireForwardLightmaps(ForwardLightmaps& out);
// The texture's id, or the builtin black texture's for null.
TextureID GetTextureIDOrBlack(class Texture* texture);
