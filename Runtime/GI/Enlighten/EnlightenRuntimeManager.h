#pragma once
// The real-time GI runtime: the one owner of the GI kit's update manager.
// It registers GI systems from their precomputed data with the kit, owns the
// output texels the kit writes each system's irradiance into, and every
// frame (frame step 88) sends the kit the scene's lights and the solve
// parameters of the current lightmap settings and asks for one update.
//
// Systems are known by their radiosity hash (the key of their data) and
// registered with the kit under their input system's GUID. The runtime
// keeps only what it was given: the data a system was added with must stay
// alive until the system is removed.
#include <atomic>
#include <map>
#include <vector>

#include "Runtime/GI/Enlighten/EnlightenUpdates.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/hash/Hash128.h"

class HLRTManager;
class OrvexGPUTexture;

// A system's precomputed data, as the runtime's data cache hands it over.
struct GISystemData
{
    Hash128 radiosityHash;
    const Enlighten::InputWorkspace* input = nullptr;
    const Enlighten::RadSystemCore* core = nullptr;
};

class EnlightenRuntimeManager
{
public:
    // Irradiance output formats: the engine's texture formats 22 (RGB9e5) and 4 (RGBM in RGBA32).
    static constexpr int32_t kOutputRGB9e5 = 22;
    static constexpr int32_t kOutputRGBM = 4;

    EnlightenRuntimeManager(int32_t processorCount, float cpuUsagePercent);
    ~EnlightenRuntimeManager();

    // (Re)creates the kit's update manager with the thread count rule's
    // workers; systems registered before are registered again.
    void CreateUpdateManager();
    HLRTManager* GetUpdateManager() const { return m_UpdateManager; }
    int32_t GetWorkerThreadCount() const { return m_WorkerThreadCount; }
    void SetOutputFormat(int32_t format) { m_OutputFormat = format; }
    bool IsRGB9e5Output() const { return m_OutputFormat == kOutputRGB9e5; }
    // Whether light colours are already linear (the graphics settings' choice).
    void SetLinearLightIntensity(bool linear) { m_LinearLightIntensity = linear; }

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
    bool TakeSystemOutputDirty(const Hash128& radiosityHash);

    // The per-frame step.
    void FrameStep();
    void SuspendUpdates() { m_UpdatesSuspended = true; }
    void ResumeUpdates() { m_UpdatesSuspended = false; }
    // Every registered system holds a valid solution whose texels were taken.
    bool AreGIOutputsReady() const { return m_OutputsReady; }
    int32_t GetUpdateCount() const { return m_UpdateCount; }
    size_t GetLightsPresentCount() const { return m_LightsPresent.size(); }
    // Waits until the kit's worker has run everything queued.
    void Flush();

    struct SystemRecord;

private:
    void UpdateGILights();
    bool RegisterWithKit(SystemRecord& record);
    void ReleaseSystemOutput(SystemRecord& record);
    void DestroyUpdateManager();

    int32_t m_ProcessorCount;
    float m_CpuUsagePercent;
    int32_t m_WorkerThreadCount = 1;
    int32_t m_OutputFormat = kOutputRGB9e5;
    bool m_LinearLightIntensity = false;
    bool m_UpdatesSuspended = false;
    bool m_OutputsReady = false;
    int32_t m_UpdateCount = 0;
    HLRTManager* m_UpdateManager = nullptr;
    GISolveState m_Solve;
    std::map<Hash128, SystemRecord*> m_Systems; // by radiosity hash
    // Lights last sent to the kit: (key, light instance id), sorted by key.
    std::vector<std::pair<Hash128, int32_t>> m_LightsPresent;
};

EnlightenRuntimeManager* GetEnlightenRuntimeManager();
// Installs (or with null removes) the process's runtime; the caller owns it.
void SetEnlightenRuntimeManager(EnlightenRuntimeManager* manager);
// Frame step 88: the installed runtime's per-frame step.
void EnlightenFrameStep();
