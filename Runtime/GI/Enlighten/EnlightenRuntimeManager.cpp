#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include <algorithm>

#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"
#include "Runtime/GI/Enlighten/OrvexGPUTexture.h"
#include "Runtime/GI/lights/Light.h"
#include "Runtime/GI/scene/LightmapSettings.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/text/FormatString.h"

// A kit system whose written output marks the runtime's record.
class AtlasedSystem : public Enlighten::CpuSystem
{
public:
    AtlasedSystem(const Enlighten::InputWorkspace* input, const void* visibility) : CpuSystem(input, visibility) {}
    std::atomic<bool>* dirty = nullptr;
    std::atomic<bool>* ready = nullptr;
    bool WriteOutputs(float temporalThreshold) override
    {
        const bool wrote = m_Space && WriteSolutionSpace(*m_Space, temporalThreshold);
        if (wrote && dirty && ready)
        {
            dirty->store(true, std::memory_order_release);
            ready->store(m_Space->HasOutput(0), std::memory_order_release);
        }
        return wrote;
    }
};

// The kit's update manager, making the runtime's systems.
class HLRTManager : public Enlighten::MultithreadCpuUpdateManager
{
public:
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
    Enlighten::CpuSystem* CreateSystem(const Enlighten::InputWorkspace* input, const void* visibility) override
    {
        return new AtlasedSystem(input, visibility);
    }

private:
    HLRTThreadGroup* m_Group;
};

struct EnlightenRuntimeManager::SystemRecord
{
    GISystemData data;
    Geo::GeoGuid guid;
    dynamic_array<uint8_t> texels;
    OrvexGPUTexture* texture = nullptr;
    AtlasedSystem* system = nullptr;
    std::atomic<bool> dirty{false}, ready{false};
    Enlighten::SystemAlbedoData albedo;
};

namespace
{
EnlightenRuntimeManager* s_Manager = nullptr;

Geo::GeoGuid ToGuid(const Hash128& h)
{
    return Geo::GeoGuid{h.hashData.u64[0], h.hashData.u64[1]};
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

EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    // The kit frees its systems and solution spaces; the textures over our
    // texels go once it has stopped.
    DestroyUpdateManager();
    for (auto& [hash, record] : m_Systems)
        DeleteWithLabel(record, kMemGI);
}

void EnlightenRuntimeManager::DestroyUpdateManager()
{
    if (m_UpdateManager)
    {
        m_UpdateManager->Flush();
        DeleteWithLabel(m_UpdateManager, kMemGI);
        m_UpdateManager = nullptr;
    }
    for (auto& [hash, record] : m_Systems)
        ReleaseSystemOutput(*record);
}

void EnlightenRuntimeManager::Flush()
{
    if (m_UpdateManager)
        m_UpdateManager->Flush();
}

void EnlightenRuntimeManager::ReleaseSystemOutput(SystemRecord& record)
{
    if (record.texture)
        record.texture->Release();
    record.texture = nullptr;
    record.system = nullptr;
}

void EnlightenRuntimeManager::CreateUpdateManager()
{
    DestroyUpdateManager();
    m_LightsPresent.clear();
    m_Solve = GISolveState();
    m_WorkerThreadCount = GetGIWorkerThreadCount(m_ProcessorCount, m_CpuUsagePercent);
    Enlighten::UpdateManagerProperties properties;
    properties.m_IrradianceOutputFormat =
        IsRGB9e5Output() ? Enlighten::kIrradianceOutputRGB9E5 : Enlighten::kIrradianceOutputRGBM;
    const LightmapSettings* settings = GetLightmapSettings();
    properties.m_SolveType = settings ? settings->GetLightmapsMode() : 0;
    HLRTThreadGroup* group = NewWithLabel(HLRTThreadGroup, kMemGI, m_WorkerThreadCount);
    properties.m_ThreadGroup = group;
    m_UpdateManager = NewWithLabel(HLRTManager, kMemGI, properties, group);
    UpdateSolveParameters(*m_UpdateManager, m_Solve, settings ? &settings->GetGISettings() : nullptr, true);
    for (auto& [hash, record] : m_Systems)
        RegisterWithKit(*record);
}

bool EnlightenRuntimeManager::RegisterWithKit(SystemRecord& record)
{
    const Enlighten::RadSystemCore& core = *record.data.core;
    const int32_t formatCode = IsRGB9e5Output() ? Enlighten::kTextureFormatRGB9E5 : Enlighten::kTextureFormatRGBM;
    record.texels.clear();
    record.texels.resize_initialized(size_t(core.outputWidth) * size_t(core.outputHeight) * 4, uint8_t(0));
    record.dirty.store(false);
    record.ready.store(false);
    AtlasedSystem* system = static_cast<AtlasedSystem*>(m_UpdateManager->AllocateSystem(record.data.input, nullptr, 1));
    if (system == nullptr)
        return ReportSystemError(record.data.radiosityHash, "Failed to allocate system."), false;
    record.texture = CreateGPUTexture(CreateGPUTextureUpdater(formatCode, core.outputWidth * 4, record.texels.data(),
                                                              core.outputWidth, core.outputHeight, 1, 0));
    Enlighten::SystemSolutionSpace* space = m_UpdateManager->AllocateSystemSolutionSpace(
        &core, record.texture, nullptr,
        IsRGB9e5Output() ? Enlighten::kIrradianceOutputRGB9E5 : Enlighten::kIrradianceOutputRGBM);
    system->SetSolutionSpace(space);
    system->dirty = &record.dirty;
    system->ready = &record.ready;
    if (!m_UpdateManager->AddSystem(system))
    {
        // Both are the kit's own objects, made by its allocation.
        delete space;
        delete system;
        ReleaseSystemOutput(record);
        return ReportSystemError(record.data.radiosityHash, "Failed to add system to manager."), false;
    }
    if (space == nullptr)
        ReportSystemError(record.data.radiosityHash, "Failed to allocate system solution space.");
    record.system = system;
    record.guid = system->GetGuid();
    if (!record.albedo.albedo.empty())
        m_UpdateManager->SetSystemAlbedo(record.guid, record.albedo);
    m_UpdateManager->SetAllUpdateCounters(-1);
    return true;
}

bool EnlightenRuntimeManager::AddSystem(const GISystemData& data)
{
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
    return true;
}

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
    ReleaseSystemOutput(*it->second);
    DeleteWithLabel(it->second, kMemGI);
    m_Systems.erase(it);
}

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

bool EnlightenRuntimeManager::TakeSystemOutputDirty(const Hash128& radiosityHash)
{
    auto it = m_Systems.find(radiosityHash);
    return it != m_Systems.end() && it->second->dirty.exchange(false, std::memory_order_acq_rel);
}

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
    if (realtime)
        for (Light* light : GetLightManager().GetLights())
        {
            if (light == nullptr || GetLightBakeMode(light->GetSharedData()) == 2)
                continue;
            light->FlushTransformChanges();
            const SharedLightData& data = light->GetSharedData();
            GILightRecord record = MakeGILightRecord(data, m_LinearLightIntensity);
            if (!record.send)
                continue;
            wanted.push_back({GetGILightKey(data, record), light->GetInstanceID(), record});
        }
    std::sort(wanted.begin(), wanted.end(), [](const Wanted& a, const Wanted& b) { return a.key < b.key; });
    wanted.erase(
        std::unique(wanted.begin(), wanted.end(), [](const Wanted& a, const Wanted& b) { return a.key == b.key; }),
        wanted.end());
    // One merge walk: keys only present go, keys only wanted come.
    std::vector<std::pair<Hash128, int32_t>> present;
    size_t i = 0, j = 0;
    while (i < m_LightsPresent.size() || j < wanted.size())
    {
        if (j == wanted.size() || (i < m_LightsPresent.size() && m_LightsPresent[i].first < wanted[j].key))
            m_UpdateManager->RemoveLight(ToGuid(m_LightsPresent[i++].first));
        else if (i == m_LightsPresent.size() || wanted[j].key < m_LightsPresent[i].first)
        {
            Wanted& w = wanted[j++];
            w.record.light.guid = ToGuid(w.key);
            if (w.record.kind == Enlighten::kLightDirectional)
            {
                Enlighten::DirectionalLight d;
                static_cast<Enlighten::BaseLight&>(d) = w.record.light;
                std::copy(w.record.light.direction, w.record.light.direction + 3, d.direction);
                m_UpdateManager->UpdateLight(d);
            }
            else if (w.record.kind == Enlighten::kLightPoint)
                m_UpdateManager->UpdateLight(static_cast<const Enlighten::PointLight&>(w.record.light));
            else
                m_UpdateManager->UpdateLight(w.record.light);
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

void EnlightenRuntimeManager::FrameStep()
{
    const LightmapSettings* settings = GetLightmapSettings();
    if ((settings && !settings->GetGISettings().m_EnableRealtimeLightmaps) || !m_UpdateManager)
        return;
    bool ready = true;
    for (const auto& [hash, record] : m_Systems)
        ready = ready && record->system && record->ready.load(std::memory_order_acquire) &&
                !record->dirty.load(std::memory_order_acquire);
    m_OutputsReady = ready;
    if (m_UpdatesSuspended || m_UpdateManager->IsBusy())
        return;
    UpdateGILights();
    UpdateSolveParameters(*m_UpdateManager, m_Solve, settings ? &settings->GetGISettings() : nullptr, false);
    m_UpdateManager->Update();
    ++m_UpdateCount;
}
