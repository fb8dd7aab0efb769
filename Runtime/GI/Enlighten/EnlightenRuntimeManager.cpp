/*
 * Drives real-time global illumination through the Enlighten kit: it keeps a record for each
 * system and probe set, feeds the kit materials, lights and environment, and copies what it solves
 * into atlas textures. Scene loads fetch data through the cache and synchronise the records with
 * the requested hashes; FrameStep then advances the work once a frame. The kit writes into buffers
 * the records and the manager own and reports through atomic flags, so it must let go of a system
 * or probe set before its buffer is freed or moved. The records outlive the kit, which can be
 * rebuilt over them.
 */
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "Runtime/GI/Enlighten/GIEnvironment.h"
#include "Runtime/GI/Enlighten/GISystemTextures.h"
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"
#include "Runtime/GI/Enlighten/OrvexGPUTexture.h"
#include "Runtime/GI/lights/Light.h"
#include "Runtime/GI/meta/GIMetaPass.h"
#include "Runtime/GI/probes/LightProbes.h"
#include "Runtime/GI/scene/LightmapSettings.h"
#include "Runtime/GI/scene/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Half.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/text/FormatString.h"
#include "engine/core/text/PathText.h"
#include "engine/loading/RuntimeSceneManager.h"
#include "engine/meshes/renderers/Renderer.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/textures/SharedTextureData.h"
#include "engine/textures/Texture2D.h"

// A kit system whose written output marks the runtime's record.
class AtlasedSystem : public Enlighten::CpuSystem
{
public:
    AtlasedSystem(const Enlighten::InputWorkspace* input, const void* visibility) : CpuSystem(input, visibility) {}
    // These three point at the atomics of the SystemRecord and are set by RegisterWithKit. While
    // one of them is null, WriteOutputs still writes the texels but reports nothing.
    std::atomic<bool>* dirty = nullptr;
    std::atomic<bool>* ready = nullptr;
    std::atomic<bool>* directionalReady = nullptr;
    // The write goes through the solution space into the record's texel arrays. A system without a
    // space writes nothing and returns false, and its record's flags stay as they were.
    bool WriteOutputs(float temporalThreshold) override
    {
        const bool wrote = m_Space && WriteSolutionSpace(*m_Space, temporalThreshold);
        if (wrote && dirty && ready && directionalReady)
        {
            // Stored before ready, because FrameStep reads ready first and dirty second. With
            // release and acquire, a reader that sees the ready stored below also sees this dirty
            // or a later value, so fresh output does not count as ready until something has taken
            // it.
            dirty->store(true, std::memory_order_release);
            ready->store(m_Space->HasOutput(0), std::memory_order_release);
            directionalReady->store(m_Space->HasOutput(1), std::memory_order_release);
        }
        return wrote;
    }
};

// The kit's update manager, making the runtime's systems.
class HLRTManager : public Enlighten::MultithreadCpuUpdateManager
{
public:
    // Takes ownership of the group: the destructor deletes it, so the caller must not.
    HLRTManager(const Enlighten::UpdateManagerProperties& properties, HLRTThreadGroup* group)
        : MultithreadCpuUpdateManager(properties), m_Group(group)
    {
    }
    ~HLRTManager() override
    {
        // The kit's worker and threads stop in the base; the group goes after.
        ShutDown();
        DeleteWithLabel(m_Group, kMemGI);
    }

protected:
    // RegisterWithKit casts what AllocateSystem gives it to AtlasedSystem without a check. This
    // override must go on returning that type or one derived from it.
    Enlighten::CpuSystem* CreateSystem(const Enlighten::InputWorkspace* input, const void* visibility) override
    {
        return new AtlasedSystem(input, visibility);
    }

private:
    HLRTThreadGroup* m_Group;
};

// What the runtime keeps of one system while it stands in m_Systems. The kit's system pointer and
// the two GPU textures last as long as one kit and are dropped by ReleaseSystemOutput; the data,
// the drawn textures and the albedo survive, so that RegisterWithKit can start again on a new kit.
// The record is held by pointer and must not move, since the kit's system points at its flags.
struct EnlightenRuntimeManager::SystemRecord
{
    // When filled by SynchroniseSystems, the pointers inside lead to data the cache holds.
    // RemoveSystem therefore has to come before ReleaseSystemData.
    GISystemData data;
    Geo::GeoGuid guid;
    // Irradiance, 4 bytes a texel, in the format the kit was made with. The texture updater holds
    // this array's address, so it must not be resized while the kit has the system.
    dynamic_array<uint8_t> texels;
    // The directionality the kit writes beside the irradiance (4 bytes a texel).
    dynamic_array<uint8_t> directionTexels;
    OrvexGPUTexture* texture = nullptr;
    OrvexGPUTexture* directionTexture = nullptr;
    // Belongs to the kit. Null means the system is not registered, which other methods test before
    // they use the GUID with the kit.
    AtlasedSystem* system = nullptr;
    // Set by the kit's system in WriteOutputs and read by the frame step. Taking dirty clears it,
    // so a write is told once, to whichever of UpdateAtlases and TakeSystemOutputDirty asks first.
    std::atomic<bool> dirty{false}, ready{false}, directionalReady{false};
    // The last floats given to SetSystemAlbedo, kept so that a rebuilt kit gets them back without
    // the materials being drawn again.
    Enlighten::SystemAlbedoData albedo;
    // What the meta pass drew last, per albedo texel: R, G, B, A bytes and
    // four half floats; empty until drawn.
    dynamic_array<uint8_t> albedoTexture = dynamic_array<uint8_t>(kMemGI);
    // Linear half floats. SetRendererEmissiveColor writes single texels here between draws; the
    // next successful draw replaces the whole array.
    dynamic_array<uint16_t> emissiveTexture = dynamic_array<uint16_t>(kMemGI);
    // Where the mapping places the system's output; no atlas without one.
    bool hasAtlas = false;
    // This and the offsets mean something only while hasAtlas is true. The offsets are in texels
    // from the atlas's origin.
    Hash128 atlasHash;
    int32_t atlasX = 0, atlasY = 0;
};

// One probe set known to the kit. The set pointer belongs to the kit and is nulled when the kit
// goes; the hash that keys m_ProbeSets is enough to make the set again from the cache's data.
struct EnlightenRuntimeManager::ProbeSetRecord
{
    Geo::GeoGuid guid;
    Enlighten::BaseProbeSet* set = nullptr; // the kit's once added
    // The version last seen. FrameStep compares it with the set's own to tell whether probe
    // lighting moved.
    int32_t outputVersion = 0;
};

namespace
{
// Not owned: setting another manager or null here destroys nothing, and EnlightenFrameStep does
// nothing while it is null.
EnlightenRuntimeManager* s_Manager = nullptr;

void ReportError(const CoreString& message)
{
    LogReport(message.c_str(), 0, "", 0, kLogModeError);
}

// The same 128 bits, first word to A and second to B. The way back, used for the queues, is
// Hash128(guid.A, guid.B), so the word order has to match in both directions.
Geo::GeoGuid ToGuid(const Hash128& h)
{
    return Geo::GeoGuid{h.hashData.u64[0], h.hashData.u64[1]};
}

// The budgets of the material and albedo passes run on the machine's clock.
double GetTimeSinceStartup()
{
    // The steady clock does not jump when the system time is set, so a difference of two readings
    // cannot be negative or spend a budget by accident.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Sorted and unique: a GUID already queued stays where it is.
void InsertSorted(std::vector<Hash128>& queue, const Hash128& guid)
{
    // Insertion and removal both search by halves with Hash128WordOrder. An entry put in by
    // another order could be missed by EraseSorted or queued twice.
    auto it = std::lower_bound(queue.begin(), queue.end(), guid, Hash128WordOrder());
    if (it == queue.end() || !(*it == guid))
        queue.insert(it, guid);
}

// A GUID that is not queued is left as it is, so RemoveSystem can call this on both queues without
// asking first.
void EraseSorted(std::vector<Hash128>& queue, const Hash128& guid)
{
    auto it = std::lower_bound(queue.begin(), queue.end(), guid, Hash128WordOrder());
    if (it != queue.end() && *it == guid)
        queue.erase(it);
}

void ReportSystemError(const Hash128& hash, const char* what)
{
    LogReport(FormatString("Error adding Enlighten system %s: %s", Hash128ToString(hash).c_str(), what).c_str(), 0, "",
              0, kLogModeError);
}
} // namespace

EnlightenRuntimeManager* GetEnlightenRuntimeManager()
{
    return s_Manager;
}

void SetEnlightenRuntimeManager(EnlightenRuntimeManager* manager)
{
    s_Manager = manager;
}

void EnlightenFrameStep()
{
    if (s_Manager)
        s_Manager->FrameStep();
}

EnlightenRuntimeManager::EnlightenRuntimeManager(int32_t processorCount, float cpuUsagePercent)
    : m_ProcessorCount(processorCount), m_CpuUsagePercent(cpuUsagePercent)
{
}

// Made on the first call and returned again after that. The manager keeps a reference of its own
// until its destructor releases it.
OrvexInputLightFalloffTable* EnlightenRuntimeManager::GetLightFalloffTable()
{
    if (!m_LightFalloffTable)
    {
        OrvexInputLightFalloffTable* table = NewWithLabel(OrvexInputLightFalloffTable, kMemGI);
        table->data = static_cast<float*>(ORVEX_MALLOC(kMemGI, 16 * sizeof(float)));
        std::copy(GetInputLightFalloffTable(), GetInputLightFalloffTable() + 16, table->data);
        m_LightFalloffTable = table;
    }
    return m_LightFalloffTable;
}

EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    // Lights that still hold the table keep it; the manager's own reference goes.
    ReleaseLightFalloffTable(m_LightFalloffTable);
    // The light probes stop reading our buffer; the kit frees its systems,
    // solution spaces and probe sets, and the textures over our texels go
    // once it has stopped.
    if (auto* probes = dynamic_object_cast<LightProbes>(InstanceIDToLoadedObject(m_ProbeOutputOwner)))
        probes->ClearRealtimeProbeCoefficients();
    DestroyUpdateManager();
    for (auto& [hash, record] : m_Systems)
        DeleteWithLabel(record, kMemGI);
    for (auto& [hash, record] : m_ProbeSets)
        DeleteWithLabel(record, kMemGI);
    for (auto& [hash, atlas] : m_Atlases)
    {
        atlas->DestroyTextures();
        DeleteWithLabel(atlas, kMemGI);
    }
}

// Takes the kit down but keeps the records. Pending work is flushed before the kit is deleted, and
// the records' links to it are cleared after that. With no kit it just clears the links, so a
// second call does no harm.
void EnlightenRuntimeManager::DestroyUpdateManager()
{
    if (m_UpdateManager)
    {
        m_UpdateManager->Flush();
        DeleteWithLabel(m_UpdateManager, kMemGI);
        m_UpdateManager = nullptr;
    }
    // Has to follow the kit's deletion: its solution spaces were made over these textures and its
    // systems over the record's flags.
    for (auto& [hash, record] : m_Systems)
        ReleaseSystemOutput(*record);
    for (auto& [hash, record] : m_ProbeSets)
        record->set = nullptr;
}

int32_t EnlightenRuntimeManager::GetKitUpdatesRun() const
{
    return m_UpdateManager ? m_UpdateManager->GetUpdatesRun() : 0;
}

void EnlightenRuntimeManager::Flush()
{
    if (m_UpdateManager)
        m_UpdateManager->Flush();
}

// Drops what ties a record to one kit. The pointers are nulled, so calling it again is harmless.
// The kit must have stopped using the system first, since it writes through these textures.
void EnlightenRuntimeManager::ReleaseSystemOutput(SystemRecord& record)
{
    if (record.texture)
        record.texture->Release();
    if (record.directionTexture)
        record.directionTexture->Release();
    record.texture = record.directionTexture = nullptr;
    record.system = nullptr;
}

// Replaces the kit, if there is one, and registers the kept systems and probe sets with the new
// one. The settings it was built with are stored in m_WorkerThreadCount, m_KitOutputFormat and
// m_KitLightmapsMode, which FrameStep compares with the current ones to decide on the next
// rebuild.
void EnlightenRuntimeManager::CreateUpdateManager()
{
    DestroyUpdateManager();
    // The new kit knows no lights and no environment. Emptying the list makes UpdateGILights send
    // the wanted lights again, and a zero version makes UpdateGIEnvironment send an environment
    // again if there is one.
    m_LightsPresent.clear();
    m_EnvironmentVersion = Hash128();
    m_Solve = GISolveState();
    m_WorkerThreadCount = GetGIWorkerThreadCount(m_ProcessorCount, m_CpuUsagePercent);
    m_KitOutputFormat = m_OutputFormat;
    const LightmapSettings* settings = GetLightmapSettings();
    m_KitLightmapsMode = settings ? settings->GetLightmapsMode() : 0;
    Enlighten::UpdateManagerProperties properties;
    properties.m_IrradianceOutputFormat =
        m_KitOutputFormat == kOutputRGB9e5 ? Enlighten::kIrradianceOutputRGB9E5 : Enlighten::kIrradianceOutputRGBM;
    properties.m_SolveType = m_KitLightmapsMode;
    HLRTThreadGroup* group = NewWithLabel(HLRTThreadGroup, kMemGI, m_WorkerThreadCount);
    properties.m_ThreadGroup = group;
    // From here the group belongs to the manager, which deletes it after its own shutdown.
    m_UpdateManager = NewWithLabel(HLRTManager, kMemGI, properties, group);
    UpdateSolveParameters(*m_UpdateManager, m_Solve, settings ? &settings->GetGISettings() : nullptr, true);
    // A record that fails to register stays in the map with a null system, and the frame step then
    // reports the outputs as not ready.
    for (auto& [hash, record] : m_Systems)
        RegisterWithKit(*record);
    // The old kit freed its probe sets; they are made again over the same data.
    dynamic_array<Hash128> probeSets(kMemTempAlloc);
    // The hashes are copied out first, because AddProbeSet inserts into the same map and would
    // disturb a walk over it.
    for (auto& [hash, record] : m_ProbeSets)
    {
        probeSets.push_back(hash);
        DeleteWithLabel(record, kMemGI);
    }
    m_ProbeSets.clear();
    // Null when the light probes that owned the buffer are gone. AddProbeSet then finds no place
    // for the sets and they are not made again here.
    LightProbes* probes = dynamic_object_cast<LightProbes>(InstanceIDToLoadedObject(m_ProbeOutputOwner));
    for (const Hash128& hash : probeSets)
        AddProbeSet(hash, probes);
}

// Makes the kit's side of a record: cleared texels, textures over them, a solution space over the
// textures, and a system that reports into the record's flags. It needs an update manager and a
// non-null core. On failure it reports, leaves the record without system or textures, and returns
// false; the caller decides what becomes of the record.
bool EnlightenRuntimeManager::RegisterWithKit(SystemRecord& record)
{
    const Enlighten::RadSystemCore& core = *record.data.core;
    // The texels are written in the format the kit was made with.
    const bool rgb9e5 = m_KitOutputFormat == kOutputRGB9e5;
    const int32_t formatCode = rgb9e5 ? Enlighten::kTextureFormatRGB9E5 : Enlighten::kTextureFormatRGBM;
    // Clearing first makes the resize fill the whole array, so old output does not show when the
    // size is unchanged. An output of 64 by 32 texels takes 8192 bytes. The arrays get their final
    // size before their addresses go to the updaters below.
    record.texels.clear();
    record.texels.resize_initialized(size_t(core.outputWidth) * size_t(core.outputHeight) * 4, uint8_t(0));
    record.directionTexels.clear();
    record.directionTexels.resize_initialized(record.texels.size(), uint8_t(0));
    record.dirty.store(false);
    record.ready.store(false);
    record.directionalReady.store(false);
    AtlasedSystem* system = static_cast<AtlasedSystem*>(m_UpdateManager->AllocateSystem(record.data.input, nullptr, 1));
    if (system == nullptr)
        return ReportSystemError(record.data.radiosityHash, "Failed to allocate system."), false;
    // The updaters carry the project's active colour space (-1 when it is not known).
    const int32_t colourSpace = QueryShaderColorSpace();
    record.texture = CreateGPUTexture(CreateGPUTextureUpdater(formatCode, core.outputWidth * 4, record.texels.data(),
                                                              core.outputWidth, core.outputHeight, colourSpace, 0));
    record.directionTexture = CreateGPUTexture(
        CreateGPUTextureUpdater(Enlighten::kTextureFormatRGBM, core.outputWidth * 4, record.directionTexels.data(),
                                core.outputWidth, core.outputHeight, colourSpace, 1));
    Enlighten::SystemSolutionSpace* space = m_UpdateManager->AllocateSystemSolutionSpace(
        &core, record.texture, record.directionTexture,
        rgb9e5 ? Enlighten::kIrradianceOutputRGB9E5 : Enlighten::kIrradianceOutputRGBM);
    // The space may be null here. The system is still added, but WriteOutputs finds no space and
    // writes nothing; the error is reported further down.
    system->SetSolutionSpace(space);
    system->dirty = &record.dirty;
    system->ready = &record.ready;
    system->directionalReady = &record.directionalReady;
    if (!m_UpdateManager->AddSystem(system))
    {
        // Both are the kit's own objects, made by its allocation.
        delete space;
        delete system;
        // After the space, which was made over these textures.
        ReleaseSystemOutput(record);
        return ReportSystemError(record.data.radiosityHash, "Failed to add system to manager."), false;
    }
    if (space == nullptr)
        ReportSystemError(record.data.radiosityHash, "Failed to allocate system solution space.");
    // Set once the kit has accepted the system, so a non-null pointer means it is registered.
    record.system = system;
    record.guid = system->GetGuid();
    m_UpdateManager->SetSystemEnvironment(record.guid, kEnvironmentGuid);
    // Filled when the record comes from an earlier kit. A new system has none yet and gets it
    // through the material and albedo queues.
    if (!record.albedo.albedo.empty())
        m_UpdateManager->SetSystemAlbedo(record.guid, record.albedo);
    m_UpdateManager->SetAllUpdateCounters(-1);
    return true;
}

// Registers a system and keeps a record of it under its radiosity hash. Returns true with nothing
// done when the hash is already there, so two scenes that ask for the same system share one
// record; there is no count of who asked. Returns false when data is missing or the kit refuses.
bool EnlightenRuntimeManager::AddSystem(const GISystemData& data)
{
    // The core is dereferenced without a test in RegisterWithKit and in the output methods, so no
    // record may be made without it.
    if (data.input == nullptr || data.core == nullptr)
    {
        LogReport(FormatString("Error adding Enlighten system data: %s. RadiosityData is missing.",
                               Hash128ToString(data.radiosityHash).c_str())
                      .c_str(),
                  0, "", 0, kLogModeError);
        return false;
    }
    if (m_Systems.count(data.radiosityHash))
        return true;
    // Has to come before the record is put in m_Systems: CreateUpdateManager registers whatever is
    // in the map, and this system is registered just below.
    if (!m_UpdateManager)
        CreateUpdateManager();
    SystemRecord* record = NewWithLabel(SystemRecord, kMemGI);
    record->data = data;
    if (!RegisterWithKit(*record))
    {
        DeleteWithLabel(record, kMemGI);
        return false;
    }
    m_Systems[data.radiosityHash] = record;
    // Does nothing while no settings are active. AssignOutputTextures tries again for records
    // still without an atlas.
    AcquireAtlas(*record, GetLightmapSettings());
    // Its albedo and emission are drawn on a later frame.
    InsertSorted(m_MaterialQueue, Hash128(record->guid.A, record->guid.B));
    return true;
}

// Undoes AddSystem. When it returns, the kit has let go of the system and the caller may release
// the data behind it. An unknown hash is ignored.
void EnlightenRuntimeManager::RemoveSystem(const Hash128& radiosityHash)
{
    auto it = m_Systems.find(radiosityHash);
    if (it == m_Systems.end())
        return;
    if (m_UpdateManager && it->second->system)
    {
        m_UpdateManager->RemoveSystem(it->second->guid, 0);
        // The kit frees the system on its worker; our texels go after.
        m_UpdateManager->Flush();
    }
    // The queues hold GUIDs, while m_Systems is keyed by radiosity hash. Entries left in a queue
    // would name a system that can no longer be found.
    const Hash128 guid(it->second->guid.A, it->second->guid.B);
    EraseSorted(m_MaterialQueue, guid);
    EraseSorted(m_AlbedoQueue, guid);
    ReleaseSystemOutput(*it->second);
    ReleaseAtlas(*it->second);
    DeleteWithLabel(it->second, kMemGI);
    m_Systems.erase(it);
}

// The data is stored in the record even when no kit has the system, so RegisterWithKit can pass it
// on later. False means the hash is unknown.
bool EnlightenRuntimeManager::SetSystemAlbedo(const Hash128& radiosityHash, const Enlighten::SystemAlbedoData& data)
{
    auto it = m_Systems.find(radiosityHash);
    if (it == m_Systems.end())
        return false;
    it->second->albedo = data;
    if (m_UpdateManager && it->second->system)
        m_UpdateManager->SetSystemAlbedo(it->second->guid, data);
    return true;
}

// Gives the record's own array, not a copy: the pointer ends with RemoveSystem, and a kit rebuild
// clears the contents. The width is written only when the system is found.
const dynamic_array<uint8_t>* EnlightenRuntimeManager::GetSystemOutput(const Hash128& radiosityHash,
                                                                       int32_t* width) const
{
    auto it = m_Systems.find(radiosityHash);
    if (it == m_Systems.end())
        return nullptr;
    if (width)
        *width = it->second->data.core->outputWidth;
    return &it->second->texels;
}

// Kind 0 is the irradiance and any other value the directionality. The result is null for an
// unknown system and also for one that is not registered with a kit.
OrvexGPUTexture* EnlightenRuntimeManager::GetSystemOutputTexture(const Hash128& radiosityHash, int32_t kind) const
{
    auto it = m_Systems.find(radiosityHash);
    if (it == m_Systems.end())
        return nullptr;
    return kind == 0 ? it->second->texture : it->second->directionTexture;
}

// Clears the flag that UpdateAtlases reads too: a write taken here is not copied to the atlas by
// the next frame step.
bool EnlightenRuntimeManager::TakeSystemOutputDirty(const Hash128& radiosityHash)
{
    auto it = m_Systems.find(radiosityHash);
    return it != m_Systems.end() && it->second->dirty.exchange(false, std::memory_order_acq_rel);
}

// Brings the kit's lights in line with the scene by comparing two sorted lists, m_LightsPresent
// and the lights wanted now. The key is made from a light's GI state, so a light that changes
// shows up as an old key to remove and a new one to send; there is no separate update of a light
// in place.
void EnlightenRuntimeManager::UpdateGILights()
{
    const LightmapSettings* settings = GetLightmapSettings();
    const bool realtime = !settings || settings->GetGISettings().m_EnableRealtimeLightmaps;
    struct Wanted
    {
        Hash128 key;
        int32_t id;
        GILightRecord record;
    };
    std::vector<Wanted> wanted;
    // The lights of real-time GI: scene lights that are on and lit, whose
    // lightmapping mask has the real-time bit; keyed by their GI state.
    std::vector<Light*> lights;
    CollectGILights(lights, realtime ? 0x10000u : 0u);
    // The lights' colours follow the graphics settings' intensity rule when
    // the project has them (the sky's GI sun reads the same flag).
    const GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    // Without graphics settings the flag keeps its last value.
    if (graphics != nullptr)
        m_LinearLightIntensity = graphics->GetLightsUseLinearIntensity();
    const bool temperature = graphics != nullptr && graphics->GetLightsUseColorTemperature();
    for (Light* light : lights)
    {
        // Has to precede the read of the shared data, from which both the key and the record are
        // made.
        light->FlushTransformChanges();
        const SharedLightData& data = light->GetSharedData();
        GILightRecord record = MakeGILightRecord(data, m_LinearLightIntensity);
        // A light left out here that the kit still has is removed by the walk below.
        if (!record.send)
            continue;
        wanted.push_back({GetGILightKey(data, m_LinearLightIntensity, temperature), light->GetInstanceID(), record});
    }
    // The walk needs ascending keys without repeats. Lights with the same key count as one and are
    // sent once.
    std::sort(wanted.begin(), wanted.end(), [](const Wanted& a, const Wanted& b) { return a.key < b.key; });
    wanted.erase(
        std::unique(wanted.begin(), wanted.end(), [](const Wanted& a, const Wanted& b) { return a.key == b.key; }),
        wanted.end());
    // One merge walk: keys only present go, keys only wanted come.
    std::vector<std::pair<Hash128, int32_t>> present;
    // Index i runs over the present lights and j over the wanted ones. With A and C present and B
    // and C wanted, A is smaller than B and is removed, B is smaller than C and is sent, and C
    // matches and stays without a call to the kit.
    size_t i = 0, j = 0;
    while (i < m_LightsPresent.size() || j < wanted.size())
    {
        if (j == wanted.size() || (i < m_LightsPresent.size() && m_LightsPresent[i].first < wanted[j].key))
            m_UpdateManager->RemoveLight(ToGuid(m_LightsPresent[i++].first));
        else if (i == m_LightsPresent.size() || wanted[j].key < m_LightsPresent[i].first)
        {
            Wanted& w = wanted[j++];
            // The key becomes the light's GUID in the kit, which is how the removal above can name
            // the light from its key alone.
            w.record.light.guid = ToGuid(w.key);
            if (w.record.kind == Enlighten::kLightDirectional)
            {
                // The record holds its light in one general type. A directional light is put
                // together from the base part and the three direction values.
                Enlighten::DirectionalLight d;
                static_cast<Enlighten::BaseLight&>(d) = w.record.light;
                std::copy(w.record.light.direction, w.record.light.direction + 3, d.direction);
                m_UpdateManager->UpdateLight(d);
            }
            else if (w.record.kind == Enlighten::kLightPoint)
                m_UpdateManager->UpdateLight(static_cast<const Enlighten::PointLight&>(w.record.light));
            else
                m_UpdateManager->UpdateLight(w.record.light);
            // Both branches append in key order, so the list that becomes m_LightsPresent is
            // already sorted for the next walk.
            present.emplace_back(w.key, w.id);
        }
        else
        {
            present.push_back(m_LightsPresent[i++]);
            ++j;
        }
    }
    m_LightsPresent.swap(present);
}

// Sends the sky environment when its hash differs from the one last sent. A zero hash stands for
// no environment, which is also the state of a new kit, so nothing is removed from a kit that
// never had one.
void EnlightenRuntimeManager::UpdateGIEnvironment()
{
    const LightmapSettings* lightmaps = GetLightmapSettings();
    const RenderSettings* render = GetRenderSettings();
    const bool realtime = IsGIEnvironmentRealtime(lightmaps ? lightmaps->GetGISettings() : GISettings());
    const Hash128 version = realtime ? GetGIEnvironmentHash(render) : Hash128();
    // A version of all ones is a marker meant to match neither a zero hash nor a computed one, so
    // the comparison below fails and the environment is sent or removed again. The exchange makes
    // one request count once.
    if (m_EnvironmentResend.exchange(false, std::memory_order_acq_rel))
        m_EnvironmentVersion = Hash128(~uint64_t(0), ~uint64_t(0));
    if (version == m_EnvironmentVersion)
        return;
    const int32_t n = m_EnvironmentResolution;
    if (version.IsValid())
    {
        // Six faces of n by n texels with 4 values each: a resolution of 16 takes 6144 values.
        m_EnvironmentBuffer.resize_uninitialized(size_t(6) * size_t(n) * size_t(n) * 4, true);
        if (RenderGIEnvironment(render, n, m_EnvironmentBuffer.data()))
            m_UpdateManager->UpdateEnvironment(kEnvironmentGuid, n, m_EnvironmentBuffer.data());
        else
            m_UpdateManager->RemoveEnvironment(kEnvironmentGuid);
    }
    else
        m_UpdateManager->RemoveEnvironment(kEnvironmentGuid);
    m_UpdateManager->FullUpdate();
    // Recorded even when rendering failed and the environment was removed, so a failure is not
    // repeated each frame; a new hash or UpdateEnvironment brings the next try.
    m_EnvironmentVersion = version;
}

// One frame of GI work on the calling thread. It stops early when real-time GI is off, no kit
// exists, updates are suspended, the kit is busy or the material budget is spent; the work left
// over stays queued. Inputs go to the kit before its update, and outputs are copied after it.
void EnlightenRuntimeManager::FrameStep()
{
    const LightmapSettings* settings = GetLightmapSettings();
    if ((settings && !settings->GetGISettings().m_EnableRealtimeLightmaps) || !m_UpdateManager)
        return;
    // A new thread count, output format or lightmaps mode takes a new kit;
    // systems and probe sets are made again over the same data.
    if (GetGIWorkerThreadCount(m_ProcessorCount, m_CpuUsagePercent) != m_WorkerThreadCount ||
        m_OutputFormat != m_KitOutputFormat || (settings ? settings->GetLightmapsMode() : 0) != m_KitLightmapsMode)
        CreateUpdateManager();
    // Worked out before the early returns below, so m_OutputsReady is fresh even on frames that do
    // nothing more. Each system must be registered, have written, and have had its output taken;
    // directional mode needs directions too. With no systems the result is true.
    bool ready = true;
    for (const auto& [hash, record] : m_Systems)
        ready = ready && record->system && record->ready.load(std::memory_order_acquire) &&
                !record->dirty.load(std::memory_order_acquire) &&
                (m_KitLightmapsMode != kLightmapsModeDirectional ||
                 record->directionalReady.load(std::memory_order_acquire));
    m_OutputsReady = ready;
    if (AreUpdatesSuspended() || (!m_ForceConvergence && m_UpdateManager->IsBusy()))
        return;
    // Materials drawn again within 8 ms; the rest waits for the next frame.
    if (!ProcessMaterialQueue(8))
        return;
    // Environment, lights, solve settings and albedo come before the update so that it works with
    // this frame's inputs.
    UpdateGIEnvironment();
    UpdateGILights();
    UpdateSolveParameters(*m_UpdateManager, m_Solve, settings ? &settings->GetGISettings() : nullptr, false);
    if (!m_AlbedoQueue.empty())
        ProcessAlbedoQueue();
    if (m_ForceConvergence)
    {
        // Forced convergence runs the kit until no system has an update pending, and holds the
        // caller for that long. Each round counts in m_UpdateCount.
        m_UpdateManager->SetAllUpdateCounters(1);
        while (m_UpdateManager->HasSystemUpdatesPending())
        {
            m_UpdateManager->Update();
            ++m_UpdateCount;
        }
    }
    else
    {
        m_UpdateManager->Update();
        ++m_UpdateCount;
    }
    if (UpdateAtlases())
        ++m_OutputVersion;
    // Atlases no system uses any more go with their textures.
    for (auto it = m_Atlases.begin(); it != m_Atlases.end();)
        if (it->second->refCount <= 0)
        {
            // The textures are engine objects found by ID, so they go before the entry that holds
            // the IDs. The count is lowered by ReleaseAtlas and tested only here, so an atlas
            // released and acquired again before this point keeps its textures.
            it->second->DestroyTextures();
            DeleteWithLabel(it->second, kMemGI);
            it = m_Atlases.erase(it);
        }
        else
            ++it;
    // Probe sets whose output moved since the last frame: whatever keeps probe
    // lighting hears of it.
    bool probesChanged = false;
    // The new version is stored for each set before the event is raised, so several changed sets
    // lead to one event, and an unchanged version to none in the next frame.
    for (auto& [hash, record] : m_ProbeSets)
        if (record->set && record->set->GetOutputVersion() != record->outputVersion)
        {
            record->outputVersion = record->set->GetOutputVersion();
            probesChanged = true;
        }
    if (probesChanged)
        GetEngineEventCallbacks().lightProbesChanged().Invoke<>();
}

// ---------------------------------------------------------------------------
// Scenes: their systems and probe sets from the GI mapping and the data cache
bool EnlightenRuntimeManager::SetRendererEmissiveColor(Renderer* renderer, const ColorRGBAf& color)
{
    // Sets a renderer's emission without drawing its material: the colour is written over the
    // emissive texels of its points and the system is queued for ApplyAlbedo. It lasts until
    // RenderSystemMaterials succeeds for the system, which replaces the whole emissive texture.
    // False means the renderer has no mapping entry, its system is not loaded or its material
    // instance is not found.
    const LightmapSettings* settings = GetLightmapSettings();
    if (renderer == nullptr || settings == nullptr)
        return false;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    const EnlightenRendererInformation* info = mapping.FindRendererInformation(renderer->GetInstanceID());
    if (info == nullptr || info->systemId < 0 || size_t(info->systemId) >= mapping.m_Systems.size())
        return false;
    // The mapping's input system hash holds the same words as the kit's GUID for the system, which
    // is what FindSystemByGuid compares.
    const Hash128 guid = mapping.m_Systems[size_t(info->systemId)].inputSystemHash;
    SystemRecord* record = FindSystemByGuid(guid);
    const Enlighten::ClusterAlbedoWorkspaceMaterialData* materials = record ? record->data.materials : nullptr;
    // Testing materials covers a missing record too, since the pointer is null in that case; the
    // other two tests may then use the record.
    if (materials == nullptr || record->data.input == nullptr || record->data.core == nullptr)
        return false;
    // The renderer's material instance among the system's materials.
    const Geo::GeoGuid instance{info->instanceHash.hashData.u64[0], info->instanceHash.hashData.u64[1]};
    int32_t index = -1;
    for (size_t m = 0; m < materials->materials.size() && index < 0; ++m)
        if (materials->materials[m] == instance)
            index = int32_t(m);
    if (index < 0)
        return false;
    int32_t w = 0, h = 0;
    Enlighten::GetTextureSize(*record->data.core, w, h);
    const size_t values = size_t(w) * size_t(h) * 4;
    // Before the first draw the system's albedo is black.
    if (record->albedoTexture.size() != values)
        record->albedoTexture.resize_initialized(values, uint8_t(0));
    // Both arrays get the same number of values because ApplyAlbedo refuses a record whose two
    // sizes differ.
    if (record->emissiveTexture.size() != values)
        record->emissiveTexture.resize_initialized(values, uint16_t(0));
    // The kit works with linear emission, so the colour channels are converted from gamma; alpha
    // is stored unconverted.
    const uint16_t linear[4] = {FloatToHalf(GammaToLinearSpace(color.r)), FloatToHalf(GammaToLinearSpace(color.g)),
                                FloatToHalf(GammaToLinearSpace(color.b)), FloatToHalf(color.a)};
    const std::vector<Enlighten::InputPoint>& points = record->data.input->points;
    // Only points of this material that map to an albedo texel are written, and the bound keeps
    // all four values inside the array. Texel 5, for example, fills values 20 to 23. Points that
    // share a texel write the same colour.
    for (size_t p = 0; p < points.size() && p < materials->pointMaterial.size(); ++p)
        if (materials->pointMaterial[p] == index && points[p].albedoTexel >= 0 &&
            size_t(points[p].albedoTexel) * 4 + 4 <= values)
            std::memcpy(&record->emissiveTexture[size_t(points[p].albedoTexel) * 4], linear, sizeof linear);
    InsertSorted(m_AlbedoQueue, guid);
    return true;
}

// Only queues the renderer's system; the drawing happens in a later frame step. True means queued,
// not drawn: if the system is not loaded, the draw fails and the entry leaves the queue.
bool EnlightenRuntimeManager::UpdateMaterialsForRenderer(int32_t rendererInstanceID)
{
    const LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return false;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    const EnlightenRendererInformation* info = mapping.FindRendererInformation(rendererInstanceID);
    if (info == nullptr || info->systemId < 0 || size_t(info->systemId) >= mapping.m_Systems.size())
        return false;
    InsertSorted(m_MaterialQueue, mapping.m_Systems[size_t(info->systemId)].inputSystemHash);
    return true;
}

// Queues the registered systems. Those already waiting are not queued twice.
void EnlightenRuntimeManager::UpdateAllMaterials()
{
    for (const auto& [hash, record] : m_Systems)
        if (record->system)
            InsertSorted(m_MaterialQueue, Hash128(record->guid.A, record->guid.B));
}

// A walk over the records, since the map is keyed by radiosity hash and not by GUID. Null when no
// record matches.
EnlightenRuntimeManager::SystemRecord* EnlightenRuntimeManager::FindSystemByGuid(const Hash128& guid) const
{
    for (const auto& [hash, record] : m_Systems)
        if (record->guid.A == guid.hashData.u64[0] && record->guid.B == guid.hashData.u64[1])
            return record;
    return nullptr;
}

// Draws queued systems from the front until the queue is empty or the budget is spent. The clock
// is read after each system, so at least one is handled per call however small the budget. With 8
// ms, a first draw of 9 ms returns false even if the queue is then empty; true means FrameStep may
// go on.
bool EnlightenRuntimeManager::ProcessMaterialQueue(int budgetMs)
{
    const LightmapSettings* settings = GetLightmapSettings();
    const bool emission = !settings || settings->GetGISettings().m_EnableRealtimeLightmaps;
    const double start = GetTimeSinceStartup();
    for (;;)
    {
        if (m_MaterialQueue.empty())
            return true;
        // A copy, since EraseSorted removes the element it was read from.
        const Hash128 guid = m_MaterialQueue.front();
        if (RenderSystemMaterials(guid, emission))
            InsertSorted(m_AlbedoQueue, guid);
        // A system whose draw failed keeps what it had and leaves the queue.
        EraseSorted(m_MaterialQueue, guid);
        // A budget spent is a frame's share of the work, even when the last
        // system it drew emptied the queue: the rest of the frame's GI work
        // waits for the next one.
        if (int64_t((GetTimeSinceStartup() - start) * 1000.0) >= budgetMs)
            return false;
    }
}

// Draws the albedo and emission of a system's renderers. Both go to temporary buffers first and
// reach the record together after both draws succeeded, so a failure leaves the earlier contents
// whole. On success the caller queues the system for ApplyAlbedo.
bool EnlightenRuntimeManager::RenderSystemMaterials(const Hash128& guid, bool emission)
{
    SystemRecord* record = FindSystemByGuid(guid);
    const LightmapSettings* settings = GetLightmapSettings();
    if (record == nullptr || record->data.core == nullptr || settings == nullptr)
        return false;
    // The kit takes a system's albedo through its material data: a system
    // whose material file was missing has nothing to draw its materials into.
    const RadiosityData* data = m_DataCache.FindSystem(record->data.radiosityHash);
    if (data == nullptr || data->materialData == nullptr)
        return false;
    const Enlighten::RadSystemCore& core = *record->data.core;
    int32_t w = 0, h = 0;
    // The size of the albedo textures, which is asked of the kit and kept apart from outputWidth
    // and outputHeight.
    Enlighten::GetTextureSize(core, w, h);
    if (w <= 0 || h <= 0)
        return false;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    const int systemIndex = mapping.FindSystemIndex(guid);
    if (systemIndex < 0)
        return false;
    dynamic_array<GIMetaRendererEntry> entries(kMemTempAlloc);
    // The renderers of a system lie next to each other in the mapping, so the first one and a
    // count are enough. A null first gives an empty list.
    const EnlightenRendererInformation* first = mapping.GetRendererInformationOfSystem(systemIndex);
    for (uint32_t i = 0; first && i < mapping.GetRendererCountOfSystem(systemIndex); ++i)
    {
        GIMetaRendererEntry entry;
        entry.instanceID = first[i].renderer;
        entry.lightmapST = first[i].dynamicLightmapSTInSystem;
        entries.push_back(entry);
    }
    // Drawn at twice the size, dilated once within each chart and halved.
    const int32_t rw = w * 2, rh = h * 2;
    dynamic_array<int32_t> charts(kMemTempAlloc);
    const GIFloatImage* chartImage = data->chartImage;
    // A chart image of another size cannot be matched to the texels and is left out; the draws
    // then get a null chart map.
    if (chartImage && chartImage->width == w && chartImage->height == h)
    {
        charts.resize_initialized(size_t(rw) * size_t(rh), 0);
        // Each chart texel is repeated over 2 by 2 pixels to match the doubled size. With a width
        // of 4, pixel (5, 3) reads chart texel (2, 1), index 6, and stores it at index 3 * 8 + 5 =
        // 29.
        for (int32_t y = 0; y < rh; ++y)
            for (int32_t x = 0; x < rw; ++x)
                charts[size_t(y) * size_t(rw) + size_t(x)] =
                    int32_t(chartImage->texels[size_t(y / 2) * size_t(w) + size_t(x / 2)]);
    }
    const int32_t* chartMap = charts.empty() ? nullptr : charts.data();
    dynamic_array<uint8_t> albedo(size_t(w) * size_t(h) * 4, uint8_t(0), kMemTempAlloc);
    if (!RenderGIAlbedo(rw, rh, entries.data(), int32_t(entries.size()), albedo.data(), 1, 1, kGIMetaAlbedo, true,
                        chartMap))
        return false;
    // Starts as zeros and stays so when emission is not wanted. The record then gets black
    // emission of the full size, as ApplyAlbedo needs both arrays to match.
    dynamic_array<uint16_t> emissive(size_t(w) * size_t(h) * 4, uint16_t(0), kMemTempAlloc);
    if (emission &&
        !RenderGIEmission(rw, rh, entries.data(), int32_t(entries.size()), reinterpret_cast<uint8_t*>(emissive.data()),
                          1, 1, kGIMetaRealtimeEmissive, true, chartMap))
        return false;
    record->albedoTexture.assign(albedo.begin(), albedo.end());
    record->emissiveTexture.assign(emissive.begin(), emissive.end());
    return true;
}

// Turns the drawn textures into the float arrays the kit takes and hands them to SetSystemAlbedo.
// It fails with a report when the system is gone or has not been drawn yet.
bool EnlightenRuntimeManager::ApplyAlbedo(const Hash128& guid)
{
    SystemRecord* record = FindSystemByGuid(guid);
    if (record == nullptr)
    {
        ReportError(
            FormatString("Failed to apply albedo. SystemCoreData %s not found.", Hash128ToString(guid).c_str()));
        return false;
    }
    if (record->albedoTexture.empty() || record->emissiveTexture.size() != record->albedoTexture.size())
    {
        ReportError(FormatString("ApplyAlbedo: missing buffer... albedo:%p emissive:%p materialWS:%p materialData:%p.",
                                 static_cast<const void*>(record->albedoTexture.data()),
                                 static_cast<const void*>(record->emissiveTexture.data()),
                                 static_cast<const void*>(record), static_cast<const void*>(record->data.core)));
        return false;
    }
    // The kit takes four floats a texel: albedo from the drawn bytes
    // (decoded from sRGB in linear colour space), emission from the halves.
    const bool linear = QueryShaderColorSpace() == 1;
    Enlighten::SystemAlbedoData out;
    const size_t texels = record->albedoTexture.size() / 4;
    out.albedo.resize(texels * 4);
    out.emission.resize(texels * 4);
    for (size_t t = 0; t < texels; ++t)
        for (int c = 0; c < 4; ++c)
        {
            // Byte 128 becomes about 0.502, and about 0.216 after the conversion for linear colour
            // space. Alpha, channel 3, is not converted, and the emission is passed on as stored
            // since it is linear already.
            const float a = float(record->albedoTexture[t * 4 + size_t(c)]) / 255.0f;
            out.albedo[t * 4 + size_t(c)] = linear && c < 3 ? GammaToLinearSpace(a) : a;
            out.emission[t * 4 + size_t(c)] = HalfToFloat(record->emissiveTexture[t * 4 + size_t(c)]);
        }
    // SetSystemAlbedo looks systems up by radiosity hash, so the GUID cannot be passed on.
    const Hash128 radiosity = record->data.radiosityHash;
    return SetSystemAlbedo(radiosity, out);
}

// Copies one of a system's images into a new texture: kind 1 is albedo, 2 emission, 3 and 4 the
// system's rectangle of the irradiance and directionality atlases, 7 the points' radiance. Other
// kinds, and images that do not exist yet, give null. Each branch only sets size, source pointer,
// texel size and source row length; the copy at the end is shared.
Texture2D* EnlightenRuntimeManager::BuildSystemDebugTexture(const Hash128& guid, int32_t kind)
{
    SystemRecord* record = FindSystemByGuid(guid);
    if (record == nullptr || record->data.core == nullptr)
        return nullptr;
    const Enlighten::RadSystemCore& core = *record->data.core;
    int32_t w = 0, h = 0;
    const uint8_t* bytes = nullptr;
    // sourceRow is the byte distance between rows in the source. It exceeds the copied row when
    // the source is a rectangle inside a wider atlas.
    size_t texelBytes = 4, sourceRow = 0;
    dynamic_array<uint8_t> scratch(kMemTempAlloc);
    if (kind == 1 || kind == 2)
    {
        Enlighten::GetTextureSize(core, w, h);
        const size_t texels = size_t(w) * size_t(h);
        if (kind == 1 && record->albedoTexture.size() == texels * 4)
            bytes = record->albedoTexture.data();
        if (kind == 2 && record->emissiveTexture.size() == texels * 4)
        {
            bytes = reinterpret_cast<const uint8_t*>(record->emissiveTexture.data());
            // Four half floats make 8 bytes a texel.
            texelBytes = 8;
        }
        sourceRow = size_t(w) * texelBytes;
    }
    else if (kind == 3 || kind == 4)
    {
        w = core.outputWidth;
        h = core.outputHeight;
        auto it = record->hasAtlas ? m_Atlases.find(record->atlasHash) : m_Atlases.end();
        Texture2D* atlas = it == m_Atlases.end() ? nullptr
                           : kind == 3           ? it->second->GetIrradiance()
                                                 : it->second->GetDirectionality();
        SharedTextureData* pixels = atlas ? atlas->GetSharedData() : nullptr;
        if (pixels)
        {
            // Rows are as long as the atlas is wide. In an atlas of 512 with the system at (32,
            // 16), a row is 2048 bytes and the rectangle starts at byte 16 * 2048 + 32 * 4 =
            // 32896.
            sourceRow = size_t(it->second->size) * 4;
            bytes = pixels->GetData() + size_t(record->atlasY) * sourceRow + size_t(record->atlasX) * 4;
        }
    }
    else if (kind == 7)
    {
        // The points' lit colours as the kit last solved them.
        Flush();
        const size_t n = record->data.input ? record->data.input->points.size() : 0;
        if (n == 0 || record->system == nullptr)
            return nullptr;
        // The points are laid out in a nearly square image. Ten points give a width of 3 and a
        // height of 10 / 3 + 1 = 4, so there are 12 texels and the last two stay zero. The added
        // row makes sure the points fit.
        w = std::max(1, int32_t(std::sqrt(double(n))));
        h = int32_t(n / size_t(w) + 1);
        scratch.resize_initialized(size_t(w) * size_t(h) * 4, uint8_t(0));
        const std::vector<float>& radiance = record->system->Radiance();
        // Stops early when the kit has solved fewer points than the input holds; the remaining
        // texels stay zero.
        for (size_t i = 0; i < n && radiance.size() >= (i + 1) * 3; ++i)
        {
            const ColorRGBA32 c = ColorRGBAf(radiance[i * 3], radiance[i * 3 + 1], radiance[i * 3 + 2], 1.0f).ToBytes();
            std::memcpy(&scratch[i * 4], &c, 4);
        }
        bytes = scratch.data();
        sourceRow = size_t(w) * 4;
    }
    if (bytes == nullptr || w <= 0 || h <= 0)
        return nullptr;
    Texture2D* texture = BuildSystemTexture(w, h, kind);
    SharedTextureData* out = texture ? texture->GetSharedData() : nullptr;
    if (out == nullptr)
        return texture;
    // Copied row by row, because the target's rows are packed while the source's may not be.
    const size_t row = size_t(w) * texelBytes;
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(out->GetData() + size_t(y) * row, bytes + size_t(y) * sourceRow, row);
    if (GetGfxDevicePtr())
        texture->UploadToGPU();
    return texture;
}

// Gives the kit the albedo of queued systems, oldest position first by hash order, until the queue
// is empty or 8 ms have passed. An entry that fails stays at the front and ends the pass for this
// frame.
void EnlightenRuntimeManager::ProcessAlbedoQueue()
{
    const double start = GetTimeSinceStartup();
    while (!m_AlbedoQueue.empty())
    {
        if (ApplyAlbedo(m_AlbedoQueue.front()))
            m_AlbedoQueue.erase(m_AlbedoQueue.begin());
        else
        {
            ReportError("Failed to issue albedo update.");
            break;
        }
        if ((GetTimeSinceStartup() - start) * 1e9 > 7999999.0)
            break;
    }
    // The full update is asked for once the queue has run empty, so it is not started anew for
    // each part of a long queue.
    if (m_AlbedoQueue.empty())
        m_UpdateManager->FullUpdate();
    ++m_AlbedoVersion;
}

void EnlightenRuntimeManager::UpdateEnvironment()
{
    // Read by the next frame step: the scene load may ask from its own thread.
    m_EnvironmentResend.store(true, std::memory_order_release);
}

// An unknown handle gives an empty path. Otherwise the folder is derived from the scene's path,
// which yields the same result for a load by handle and a load by path.
CoreString EnlightenRuntimeManager::GetSceneGIFolder(int32_t sceneHandle)
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManagerPtr();
    SceneRecord* scene = scenes ? scenes->GetSceneByHandle(sceneHandle) : nullptr;
    if (scene == nullptr)
        return CoreString();
    CoreString path = scene->GetPath();
    const BuildSceneList* list = GetBuildSceneList();
    // For a scene in the build list the listed path wins over the scene's own. An index of -1 or
    // one past the list keeps the scene's path.
    if (scene->GetBuildIndex() != -1 && list && scene->GetBuildIndex() < list->GetSceneCount())
        path = list->GetScenePath(scene->GetBuildIndex());
    return GetGIFolderOfScenePath(path);
}

// Names a folder after the scene inside a GI folder beside it: Levels/Town.scene leads to
// Levels/GI/Town.
CoreString EnlightenRuntimeManager::GetGIFolderOfScenePath(const CoreString& path)
{
    return JoinPath(JoinPath(ParentDirectory(path), "GI"), StripPathExtension(LastPathComponent(path)));
}

void EnlightenRuntimeManager::OnSceneLightingLoaded(int32_t sceneHandle, uint32_t loadMode)
{
    const CoreString folder = GetSceneGIFolder(sceneHandle);
    // Bit 4 is masked off before the mode is tested, so modes 1 and 5 load additively and 0 and 4
    // replace what is there.
    LoadSceneSystems(sceneHandle, (loadMode & ~4u) == 1, folder.c_str(), false);
}

namespace
{
// Collects the hashes a mapping asks for. With sceneOnly the systems come from that scene's range
// alone, and a scene without a range asks for none; the probe sets are taken from the whole
// mapping in either case.
void RequestedOf(const EnlightenSceneMapping& mapping, int32_t sceneHandle, bool sceneOnly, bool probeSets,
                 HashSet128<HashSetKey>& systems, HashSet128<HashSetKey>& sets)
{
    int32_t first = 0, count = int32_t(mapping.m_Systems.size());
    if (sceneOnly)
    {
        const int range = mapping.FindSceneRange(sceneHandle);
        count = 0;
        if (range >= 0)
        {
            // Damaged ranges were cut to the systems when the mapping was read.
            first = std::clamp(mapping.m_SceneRanges[size_t(range)].first, 0, int32_t(mapping.m_Systems.size()));
            // The count is cut against what follows first, so the loop below stays inside the
            // array. With 10 systems, a first of 8 and a count of 5 become a count of 2.
            count =
                std::clamp(mapping.m_SceneRanges[size_t(range)].count, 0, int32_t(mapping.m_Systems.size()) - first);
        }
    }
    for (int32_t i = first; i < first + count; ++i)
        systems.Add(HashSetKey{mapping.m_Systems[size_t(i)].radiositySystemHash});
    if (probeSets)
        for (const Hash128& h : mapping.m_Probesets)
            sets.Add(HashSetKey{h});
}

LightProbes* ProbesOf(LightmapSettings* settings)
{
    return settings ? dynamic_object_cast<LightProbes>(settings->GetLightProbes()) : nullptr;
}
} // namespace

// Loads a scene's GI data and brings the kit in line with it, without a time limit. The order
// matters: data first, then the probe buffer, then systems and probe sets that use both, and last
// the links to light probes and lightmap settings. A replacing load drops systems that were not
// asked for; an additive one keeps them.
void EnlightenRuntimeManager::LoadSceneSystems(int32_t sceneHandle, bool additive, const char* giDataFolder,
                                               bool skipProbeSets)
{
    Flush();
    LightmapSettings* settings = GetLightmapSettings();
    KeySet systems, probeSets;
    if (settings)
        RequestedOf(settings->GetEnlightenSceneMapping(), sceneHandle, additive, !skipProbeSets, systems, probeSets);
    const CoreString folder(giDataFolder ? giDataFolder : "");
    m_DataCache.LoadRequestedSystems(folder, systems, GIDataCache::kNoTimeLimit);
    m_DataCache.LoadRequestedProbeSets(folder, probeSets, GIDataCache::kNoTimeLimit);
    LightProbes* probes = ProbesOf(settings);
    // Before the synchronisation, because probe sets are made with raw addresses inside this
    // buffer.
    ResizeProbeOutput(probes, probeSets);
    // The kit's threads start with the first scene that brings GI.
    if (!m_UpdateManager && (systems.Empty() && probeSets.Empty() && m_Systems.empty() && m_ProbeSets.empty()))
        return;
    if (!m_UpdateManager)
        CreateUpdateManager();
    // A replacing load removes unrequested systems and their data; an additive load only adds. The
    // probe set call below takes out unrequested sets in both cases, but releases their data only
    // when replacing.
    SynchroniseSystems(systems, !additive, !additive);
    SynchroniseProbeSets(probeSets, !additive, probes);
    m_DataCache.FoldNewlyLoaded();
    if (!additive)
    {
        m_DataCache.ReleaseUnrequestedSystems(systems);
        m_DataCache.ReleaseUnrequestedProbeSets(probeSets);
    }
    // The second pass follows the cache instead of this scene's request. After an additive load it
    // makes probe sets again that the first pass took out but whose data the cache still reports,
    // provided the light probes list them.
    SynchroniseSystems(m_DataCache.GetSystemsPresent(), true, false);
    SynchroniseProbeSets(m_DataCache.GetProbeSetsPresent(), false, probes);
    AttachProbeOutput(probes);
    if (settings)
        AssignOutputTextures(*settings);
}

bool EnlightenRuntimeManager::LoadSceneSystemsBudgeted(int budgetMs, int32_t sceneHandle, LightmapSettings* settings,
                                                       uint32_t loadMode)
{
    return LoadSystemsBudgeted(budgetMs, GetSceneGIFolder(sceneHandle), settings, loadMode);
}

// The same load in slices. False means the budget ran out: no system or probe set has been
// touched, and the caller is to call again. True means the load is finished and updates are
// resumed. It takes the systems of the whole mapping, not of one scene.
bool EnlightenRuntimeManager::LoadSystemsBudgeted(int budgetMs, const CoreString& folder, LightmapSettings* settings,
                                                  uint32_t loadMode)
{
    KeySet systems, probeSets;
    if (settings)
        RequestedOf(settings->GetEnlightenSceneMapping(), 0, false, true, systems, probeSets);
    int remaining = m_DataCache.LoadRequestedSystems(folder, systems, budgetMs);
    if (remaining <= 0)
        return false;
    // The call for systems returns the time it left over, and the probe sets get that: of 5 ms
    // with 3 used, 2 remain. A remainder of zero counts as spent even if the systems are complete.
    remaining = m_DataCache.LoadRequestedProbeSets(folder, probeSets, remaining);
    if (remaining <= 0)
        return false;
    LightProbes* probes = ProbesOf(settings);
    ResizeProbeOutput(probes, probeSets);
    const bool additive = (loadMode & ~4u) == 1;
    // A project part without GI does not start the kit's threads. If a kit is already there, it is
    // synchronised even with empty requests, so that old systems can go.
    if (m_UpdateManager || !systems.Empty() || !probeSets.Empty())
    {
        if (!m_UpdateManager)
            CreateUpdateManager();
        SynchroniseSystems(systems, !additive, !additive);
        SynchroniseProbeSets(probeSets, !additive, probes);
        m_UpdateManager->FullUpdate();
        m_UpdateManager->Update();
        ++m_UpdateCount;
    }
    // Reached for loads without GI too; FrameStep does no work while updates are suspended.
    ResumeUpdates();
    return true;
}

EnlightenRuntimeManager::KeySet EnlightenRuntimeManager::PresentSystems() const
{
    KeySet present;
    for (const auto& [hash, record] : m_Systems)
        present.Add(HashSetKey{hash});
    return present;
}

EnlightenRuntimeManager::KeySet EnlightenRuntimeManager::PresentProbeSets() const
{
    KeySet present;
    for (const auto& [hash, record] : m_ProbeSets)
        present.Add(HashSetKey{hash});
    return present;
}

// Moves m_Systems towards the requested set. With A and B present and B and C requested, C is
// added, and A is removed only if exact is true. releaseData takes effect only together with
// exact.
void EnlightenRuntimeManager::SynchroniseSystems(const KeySet& requested, bool exact, bool releaseData)
{
    const KeySet present = PresentSystems();
    // Equal content hashes stand for equal sets, so the common case ends here without a comparison
    // by element.
    if (present.ContentHash() == requested.ContentHash())
        return;
    dynamic_array<Hash128> added(kMemTempAlloc);
    dynamic_array<HashSetKey> removed(kMemTempAlloc);
    KeySet::Difference(present, requested, added, removed);
    bool changed = false;
    if (exact)
        for (const HashSetKey& k : removed)
        {
            // RemoveSystem waits for the kit to let go before the data goes.
            RemoveSystem(k.key);
            if (releaseData)
                m_DataCache.ReleaseSystemData(k.key);
            changed = true;
        }
    for (const Hash128& k : added)
    {
        // When the cache has no data for the hash, null pointers go to AddSystem, which reports
        // the system and returns false.
        const RadiosityData* data = m_DataCache.FindSystem(k);
        GISystemData system;
        system.radiosityHash = k;
        system.input = data ? data->inputWorkspace : nullptr;
        system.core = data ? data->systemCore : nullptr;
        system.rgbx = data ? data->rgbxTexture : nullptr;
        system.materials = data ? data->materialData : nullptr;
        // The call stands on the left of the or, so that it runs for each system even after
        // changed has become true.
        changed = AddSystem(system) || changed;
    }
    if (changed && m_UpdateManager)
        m_UpdateManager->SetAllUpdateCounters(-1);
}

// Makes the kit's probe sets match the request exactly: sets not requested go, with their data if
// releaseData is true. Without a kit it does nothing, so the kit has to be made first.
void EnlightenRuntimeManager::SynchroniseProbeSets(const KeySet& requested, bool releaseData, LightProbes* probes)
{
    const KeySet present = PresentProbeSets();
    if (present.ContentHash() == requested.ContentHash() || !m_UpdateManager)
        return;
    dynamic_array<Hash128> added(kMemTempAlloc);
    dynamic_array<HashSetKey> removed(kMemTempAlloc);
    KeySet::Difference(present, requested, added, removed);
    bool changed = false;
    for (const HashSetKey& k : removed)
    {
        RemoveProbeSet(k.key);
        if (releaseData)
        {
            // RemoveProbeSet does not wait for the kit, unlike RemoveSystem, so the wait is needed
            // here before the data goes.
            m_UpdateManager->Flush();
            m_DataCache.ReleaseProbeSetData(k.key);
        }
        changed = true;
    }
    for (const Hash128& k : added)
        changed = AddProbeSet(k, probes) || changed;
    if (changed)
        m_UpdateManager->SetAllUpdateCounters(-1);
}

// Makes a probe set in the kit that writes straight into m_ProbeOutput, at the place the light
// probes give it. Missing data and kit failures are reported; a set the light probes do not list
// is refused without a report.
bool EnlightenRuntimeManager::AddProbeSet(const Hash128& hash, LightProbes* probes)
{
    const CoreString hex = Hash128ToString(hash);
    const ProbeSetData* data = m_DataCache.FindProbeSet(hash);
    if (data == nullptr || data->core == nullptr)
        return ReportError(FormatString("Error adding Enlighten probeset %s: Data not available.", hex.c_str())), false;
    // A probe set the light probes do not list has nowhere to write.
    int32_t first = -1;
    if (probes)
        for (const ProbeSetEntry& e : probes->GetTetrahedralization().probeSets)
            if (e.id == hash)
            {
                first = e.firstProbe;
                break;
            }
    if (first < 0 || m_UpdateManager == nullptr)
        return false;
    const Enlighten::RadProbeSetCore& core = *data->core;
    // Stays null, and is reported below, if the first probe lies past the buffer's end or there
    // are too few positions. A probe takes 27 floats, 9 coefficients for each of 3 colour
    // channels: a set starting at probe 10 writes from float 270, and of a buffer of 100 probes it
    // is told that 90 are left.
    Enlighten::BaseProbeSet* set = nullptr;
    // The set writes probes [first, first + its count) of the buffer and reads a position for each.
    if (size_t(first) <= m_ProbeOutput.size() && data->positions &&
        data->positions->positions.size() >= size_t(core.probeCount))
        set =
            m_UpdateManager->AllocateProbeSet(&core, 0, &data->positions->positions.data()->x, 9,
                                              reinterpret_cast<float*>(m_ProbeOutput.data()) + size_t(first) * 27,
                                              (m_ProbeOutput.size() - size_t(first)) * sizeof(SphericalHarmonicsL2), 4);
    if (set == nullptr)
        return ReportError(
                   FormatString("Error adding Enlighten probe set: Failed to allocate probe set %s.", hex.c_str())),
               false;
    if (!m_UpdateManager->AddProbeSet(set))
    {
        delete set; // the kit's own object, never handed over
        return ReportError(FormatString(
                   "Error adding Enlighten probe set: Failed to add probe set %s to update manager.", hex.c_str())),
               false;
    }
    m_UpdateManager->SetProbeSetEnvironment(set->GetGuid(), kEnvironmentGuid);
    ProbeSetRecord* record = NewWithLabel(ProbeSetRecord, kMemGI);
    record->guid = set->GetGuid();
    record->set = set;
    // Starts at the set's current version, so FrameStep raises the event for output that comes
    // later and not for the set's arrival.
    record->outputVersion = set->GetOutputVersion();
    m_ProbeSets[hash] = record;
    return true;
}

// Takes the set from the kit and forgets it, without waiting. A caller that goes on to free the
// probe data or move the output buffer has to Flush first.
void EnlightenRuntimeManager::RemoveProbeSet(const Hash128& hash)
{
    auto it = m_ProbeSets.find(hash);
    if (it == m_ProbeSets.end())
        return;
    if (m_UpdateManager && it->second->set)
        m_UpdateManager->RemoveProbeSet(it->second->guid, 0);
    DeleteWithLabel(it->second, kMemGI);
    m_ProbeSets.erase(it);
}

// Fits the output buffer to the light probes. It is left alone when the probe count is unchanged
// and the requested sets are the ones the cache holds. Otherwise the sets are removed, the reader
// detached and the buffer made anew; SynchroniseProbeSets and AttachProbeOutput have to follow to
// restore both.
void EnlightenRuntimeManager::ResizeProbeOutput(LightProbes* probes, const KeySet& probeSets)
{
    const int32_t count = probes ? probes->GetProbeCount() : 0;
    if (size_t(count) == m_ProbeOutput.size() &&
        probeSets.ContentHash() == m_DataCache.GetProbeSetsPresent().ContentHash())
        return;
    // The kit's probe sets write into the buffer: they go before it moves and
    // are made again over the new one by the next synchronisation.
    Flush();
    // Copied out because RemoveProbeSet erases from the map.
    dynamic_array<Hash128> held(kMemTempAlloc);
    for (const auto& [hash, record] : m_ProbeSets)
        held.push_back(hash);
    for (const Hash128& hash : held)
        RemoveProbeSet(hash);
    // Waits for the removals just requested, so that no set still writes when the buffer is
    // resized.
    Flush();
    // The light probes hold the buffer's address and have to stop reading before its contents go.
    if (auto* owner = dynamic_object_cast<LightProbes>(InstanceIDToLoadedObject(m_ProbeOutputOwner)))
        owner->ClearRealtimeProbeCoefficients();
    m_ProbeOutputOwner = 0;
    m_ProbeOutput.clear();
    // Null light probes give a count of 0 and so an empty buffer.
    m_ProbeOutput.resize_initialized(size_t(count), SphericalHarmonicsL2());
}

// Lets the given light probes read the output buffer. One object reads it at a time, and
// m_ProbeOutputOwner holds its ID so that it can be detached later.
void EnlightenRuntimeManager::AttachProbeOutput(LightProbes* probes)
{
    if (probes == nullptr)
        return;
    if (probes->GetInstanceID() == m_ProbeOutputOwner && probes->GetRealtimeCoefficients() == &m_ProbeOutput)
        return;
    if (auto* owner = dynamic_object_cast<LightProbes>(InstanceIDToLoadedObject(m_ProbeOutputOwner)))
        if (owner != probes)
            owner->ClearRealtimeProbeCoefficients();
    // The owner is recorded only if the probes accept the buffer; 0 means nobody reads it, and the
    // next call tries again.
    m_ProbeOutputOwner = probes->SetRealtimeProbeCoefficients(&m_ProbeOutput) ? probes->GetInstanceID() : 0;
}

// ---------------------------------------------------------------------------
// Atlases: the engine textures renderers sample by real-time lightmap index
Texture2D* EnlightenRuntimeManager::AtlasTextures::GetIrradiance() const
{
    // Looked up by instance ID on each call, so a texture destroyed elsewhere gives null here, and
    // AcquireAtlas can replace it.
    return dynamic_object_cast<Texture2D>(InstanceIDToLoadedObject(irradiance));
}

Texture2D* EnlightenRuntimeManager::AtlasTextures::GetDirectionality() const
{
    return dynamic_object_cast<Texture2D>(InstanceIDToLoadedObject(directionality));
}

Texture2D* EnlightenRuntimeManager::AtlasTextures::GetDirectionalityBase() const
{
    return dynamic_object_cast<Texture2D>(InstanceIDToLoadedObject(directionalityBase));
}

void EnlightenRuntimeManager::AtlasTextures::DestroyTextures()
{
    for (Texture2D* texture : {GetIrradiance(), GetDirectionality(), GetDirectionalityBase()})
        if (texture)
            DestroyObjectWithChecks(texture);
    irradiance = directionality = directionalityBase = 0;
}

const EnlightenRuntimeManager::AtlasTextures* EnlightenRuntimeManager::FindAtlas(const Hash128& atlasHash) const
{
    auto it = m_Atlases.find(atlasHash);
    return it == m_Atlases.end() ? nullptr : it->second;
}

// Gives a system its place in an atlas, making the atlas and its textures when needed. It returns
// quietly without settings, without a mapping entry or when the rectangle does not fit; hasAtlas
// then stays false and a later call can try again. A record that has an atlas is not counted
// twice.
void EnlightenRuntimeManager::AcquireAtlas(SystemRecord& record, const LightmapSettings* settings)
{
    if (settings == nullptr || record.data.core == nullptr || record.hasAtlas)
        return;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    const EnlightenSystemInformation* system = mapping.FindSystem(Hash128(record.guid.A, record.guid.B));
    const EnlightenSystemAtlasInformation* atlas = system ? mapping.GetSystemAtlas(system) : nullptr;
    if (atlas == nullptr)
        return;
    // The system's rectangle must lie inside its atlas.
    const int32_t w = record.data.core->outputWidth, h = record.data.core->outputHeight;
    // The sums are made in 64 bits, so a large offset cannot wrap round and pass. In an atlas of
    // 512, offset 480 with width 32 ends at 512 and fits; width 33 does not.
    if (system->atlasOffsetX < 0 || system->atlasOffsetY < 0 || atlas->atlasSize <= 0 ||
        int64_t(system->atlasOffsetX) + w > atlas->atlasSize || int64_t(system->atlasOffsetY) + h > atlas->atlasSize)
        return;
    // The lookup inserts a null pointer for a new hash, and entry refers to the slot in the map,
    // so the assignment below fills it.
    AtlasTextures*& entry = m_Atlases[atlas->atlasHash];
    if (entry == nullptr)
    {
        entry = NewWithLabel(AtlasTextures, kMemGI);
        entry->size = atlas->atlasSize;
    }
    // Each texture is tested by itself, since one can have been destroyed while the atlas entry
    // remained.
    if (entry->GetIrradiance() == nullptr)
    {
        Texture2D* texture = BuildSystemTexture(entry->size, entry->size, kGITextureIrradiance);
        entry->irradiance = texture ? texture->GetInstanceID() : 0;
    }
    if (entry->GetDirectionality() == nullptr)
    {
        Texture2D* texture = BuildSystemTexture(entry->size, entry->size, kGITextureDirectionality);
        entry->directionality = texture ? texture->GetInstanceID() : 0;
    }
    if (entry->GetDirectionalityBase() == nullptr)
    {
        Texture2D* texture = BuildSystemTexture(entry->size, entry->size, kGITextureDirectionality);
        entry->directionalityBase = texture ? texture->GetInstanceID() : 0;
    }
    // The system's rectangle of the base takes its precomputed RGBX texels.
    Texture2D* base = entry->GetDirectionalityBase();
    SharedTextureData* basePixels = base ? base->GetSharedData() : nullptr;
    const Geo::GeoRGBXTexture* rgbx = record.data.rgbx;
    // The precomputed texels must have exactly the output's size; otherwise the rectangle of the
    // base texture is left as it is.
    if (basePixels && rgbx && rgbx->width == w && rgbx->height == h && rgbx->texels.size() == size_t(w) * size_t(h) * 4)
    {
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(basePixels->GetData() +
                            (size_t(system->atlasOffsetY + y) * size_t(entry->size) + size_t(system->atlasOffsetX)) * 4,
                        rgbx->texels.data() + size_t(y) * size_t(w) * 4, size_t(w) * 4);
        if (GetGfxDevicePtr())
            base->UploadToGPU();
    }
    // One count for each record with hasAtlas set, taken back by ReleaseAtlas.
    ++entry->refCount;
    record.hasAtlas = true;
    record.atlasHash = atlas->atlasHash;
    record.atlasX = system->atlasOffsetX;
    record.atlasY = system->atlasOffsetY;
}

// Only lowers the count. The atlas and its textures are destroyed by a later FrameStep if nobody
// has acquired them by then, which spares a system that is removed and added again from building
// them anew.
void EnlightenRuntimeManager::ReleaseAtlas(SystemRecord& record)
{
    if (!record.hasAtlas)
        return;
    if (auto it = m_Atlases.find(record.atlasHash); it != m_Atlases.end())
        --it->second->refCount;
    record.hasAtlas = false;
}

// Copies new system output into the atlas pixels and uploads the atlases that changed. Returns
// true if at least one did, also when there is no device to upload to; FrameStep then raises
// m_OutputVersion.
bool EnlightenRuntimeManager::UpdateAtlases()
{
    const bool kitRGB9e5 = m_KitOutputFormat == kOutputRGB9e5;
    for (auto& [hash, record] : m_Systems)
    {
        // hasAtlas is tested first, so a system without an atlas keeps its dirty flag and is
        // copied once it gets one.
        if (!record->hasAtlas || !record->dirty.exchange(false, std::memory_order_acq_rel))
            continue;
        auto it = m_Atlases.find(record->atlasHash);
        Texture2D* texture = it != m_Atlases.end() ? it->second->GetIrradiance() : nullptr;
        SharedTextureData* pixels = texture ? texture->GetSharedData() : nullptr;
        if (pixels == nullptr)
            continue;
        const bool textureRGB9e5 = texture->GetTextureFormat() == kTexFormatRGB9e5Float;
        const int32_t w = record->data.core->outputWidth, h = record->data.core->outputHeight;
        // A row of the atlas, whereas rows in the record's texels are w * 4 bytes long.
        const size_t rowBytes = size_t(it->second->size) * 4;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
            {
                const uint8_t* from = record->texels.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
                uint8_t* to =
                    pixels->GetData() + size_t(record->atlasY + y) * rowBytes + size_t(record->atlasX + x) * 4;
                if (kitRGB9e5 == textureRGB9e5)
                {
                    std::memcpy(to, from, 4);
                    continue;
                }
                // The device took the other format: the texel is turned over.
                float rgb[3];
                if (kitRGB9e5)
                {
                    uint32_t packed;
                    std::memcpy(&packed, from, 4);
                    Enlighten::DecodeRGB9E5(packed, rgb);
                    Enlighten::EncodeRGBM(rgb, to);
                }
                else
                {
                    // Undoes RGBM: a colour byte of 255 with a multiplier byte of 51 gives 1 * 5 *
                    // 0.2 = 1.0. The largest value is 5.
                    for (int c = 0; c < 3; ++c)
                        rgb[c] = float(from[c]) / 255.0f * 5.0f * float(from[3]) / 255.0f;
                    const uint32_t packed = Enlighten::EncodeRGB9E5(rgb);
                    std::memcpy(to, &packed, 4);
                }
            }
        // The directions are bytes in both formats: copied as they are.
        Texture2D* directionality = it->second->GetDirectionality();
        if (SharedTextureData* dirPixels = directionality ? directionality->GetSharedData() : nullptr)
            for (int32_t y = 0; y < h; ++y)
                std::memcpy(dirPixels->GetData() + size_t(record->atlasY + y) * rowBytes + size_t(record->atlasX) * 4,
                            record->directionTexels.data() + size_t(y) * size_t(w) * 4, size_t(w) * 4);
        it->second->dirty = true;
        // One system with irradiance is enough to make the atlas ready, and it stays so when
        // another system in it has none.
        it->second->ready = it->second->ready || record->ready.load(std::memory_order_acquire);
    }
    bool uploaded = false;
    // A pass of its own, so that an atlas shared by several changed systems is uploaded once. The
    // base directionality is not included, as it is written and uploaded in AcquireAtlas.
    for (auto& [hash, atlas] : m_Atlases)
        if (atlas->dirty)
        {
            atlas->dirty = false;
            for (Texture2D* texture : {atlas->GetIrradiance(), atlas->GetDirectionality()})
                if (texture && GetGfxDevicePtr())
                    texture->UploadToGPU();
            uploaded = true;
        }
    return uploaded;
}

// Hands the settings one triple of texture IDs for each atlas of the mapping, in the mapping's
// order. Renderers pick by index, so a missing atlas still gets an entry, made of black textures,
// to keep the following ones in place.
void EnlightenRuntimeManager::AssignOutputTextures(LightmapSettings& settings)
{
    const EnlightenSceneMapping& mapping = settings.GetEnlightenSceneMapping();
    // Systems added while no scene's settings were active take their atlas now.
    for (auto& [hash, record] : m_Systems)
        AcquireAtlas(*record, &settings);
    dynamic_array<LightmapTextureIDs> ids(kMemTempAlloc);
    for (const EnlightenSystemAtlasInformation& atlas : mapping.m_SystemAtlases)
    {
        Texture2D *irradiance = nullptr, *directionality = nullptr, *base = nullptr;
        // The atlas's first system stands for it: the textures are found through that system's
        // record. An ID outside the mapping gives black textures without a warning.
        const EnlightenSystemInformation* system =
            atlas.firstSystemId >= 0 && size_t(atlas.firstSystemId) < mapping.m_Systems.size()
                ? &mapping.m_Systems[size_t(atlas.firstSystemId)]
                : nullptr;
        if (system)
        {
            auto it = m_Systems.find(system->radiositySystemHash);
            if (it != m_Systems.end() && it->second->hasAtlas)
                if (const AtlasTextures* textures = FindAtlas(it->second->atlasHash))
                {
                    irradiance = textures->GetIrradiance();
                    directionality = textures->GetDirectionality();
                    base = textures->GetDirectionalityBase();
                }
            if (irradiance == nullptr)
                LogReport(FormatString("GI output for inputsystem: %s (%s) is missing.",
                                       Hash128ToString(system->inputSystemHash).c_str(),
                                       Hash128ToString(system->radiositySystemHash).c_str())
                              .c_str(),
                          0, "", 0, kLogModeScriptingWarning);
        }
        ids.push_back(LightmapTextureIDs{GetTextureIDOrBlack(irradiance), GetTextureIDOrBlack(directionality),
                                         GetTextureIDOrBlack(base)});
    }
    settings.SetRealtimeLightmapTextureIDs(ids.data(), int32_t(ids.size()));
}
