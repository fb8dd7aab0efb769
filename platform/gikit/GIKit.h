#pragma once
// The GI kit: real-time indirect lighting solved on the CPU from precomputed
// data. Nothing of the engine is included here.
//
// Sections: 1. identities and releasable objects; 2. the precomputed cores
// (input points, output texels, probe sets); 3. output textures; 4. lights,
// environment and solve parameters; 5. systems, probe sets and solution
// spaces; 6. the thread group; 7. the update manager; 8. the solve's
// building blocks (falloff, environment lookup, encodings, harmonics).
//
// The solve, per update, for every system whose update counter allows it:
//  1. Direct light at each input point x with normal n: for each light its
//     colour x max(0, n . l) (l towards the light), for point and spot
//     lights times the light's 16-entry falloff table at d^2 / r^2, for spot
//     lights times the cone factor between the inner and outer angles; plus
//     the environment cube's value in n's direction.
//  2. Radiance = albedo x (direct + bounce scale x the point's previous
//     output) + emission; albedo and emission come from the system's albedo
//     data at the point's texel.
//  3. Each output texel's irradiance = indirect output scale x the sum of
//     weight x radiance over its (input point, weight) pairs (visibility is
//     folded into the weights). It is written into the irradiance texture's
//     memory in the updater's format (RGB9e5 or RGBM with range 5) when it
//     changed by more than the temporal coherence threshold / 256 in some
//     channel since the texel was last written, or always on a full update.
//     With a directionality texture and the directional solve type (1), the
//     texel's mean direction of arrival goes beside it: over its pairs, the
//     sum of weight x the mean of the radiance's r, g and b x the unit
//     direction from the texel's own input point to the pair's point, over
//     the sum of those factors; written as 4 bytes, (d x 0.5 + 0.5) x 255 in
//     r, g, b and the mean direction's length x 255 in a ((128, 128, 128, 0)
//     without light), whenever the irradiance texel is written.
//  4. Each probe's 27 harmonics floats (red's nine, green's, blue's) = the sum
//     over its pairs of weight x radiance x the basis in the direction from
//     the probe to the point, plus for each of the six axis directions its
//     environment weight x the environment's value there x the basis there.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace Geo
{
// ---------------------------------------------------------------------------
// 1. Identities and releasable objects
struct GeoGuid
{
    uint64_t A = 0, B = 0;
    bool operator==(const GeoGuid& o) const { return A == o.A && B == o.B; }
    bool operator!=(const GeoGuid& o) const { return !(*this == o); }
    bool operator<(const GeoGuid& o) const { return A != o.A ? A < o.A : B < o.B; }
};

class IGeoReleasable
{
public:
    virtual void Release() = 0;

protected:
    virtual ~IGeoReleasable() = default;
};
} // namespace Geo

namespace Enlighten
{
using Geo::GeoGuid;

// ---------------------------------------------------------------------------
// 2. Precomputed cores
struct InputPoint
{
    float position[3] = {};
    float normal[3] = {0, 0, 1};
    // The point's texel in the system's albedo and emission buffers.
    int32_t albedoTexel = 0;
    // The output texel the point lies in (its previous output feeds the
    // bounce), or -1.
    int32_t outputTexel = -1;
};

// A system's input points.
struct InputWorkspace
{
    GeoGuid guid;
    std::vector<InputPoint> points;
    // Kept with the workspace for inspection: the points' bounds (min xyz,
    // max xyz, or empty), a cluster per point (or empty) and extra bytes.
    std::vector<float> bounds;
    std::vector<int32_t> pointClusters;
    std::vector<uint8_t> extra;
};

struct PointWeight
{
    int32_t point = 0;
    float weight = 0;
};

// A system's output texels: each texel's (input point, weight) pairs, texel
// t's being entries [texelStart[t], texelStart[t + 1]).
struct RadSystemCore
{
    GeoGuid guid;
    int32_t outputWidth = 0, outputHeight = 0;
    // The system's albedo and emission textures.
    int32_t albedoWidth = 0, albedoHeight = 0;
    std::vector<int32_t> texelStart; // width x height + 1 offsets
    std::vector<PointWeight> entries;
    // Whether the offsets stay inside the entries and the points inside `pointCount`.
    bool IsValid(size_t pointCount) const;
};

// A probe set's probes: per probe its (input point, weight) pairs over one
// system's points and six environment weights (+x, -x, +y, -y, +z, -z).
struct RadProbeSetCore
{
    GeoGuid guid;
    GeoGuid system;
    int32_t probeCount = 0;
    std::vector<int32_t> probeStart; // probeCount + 1 offsets
    std::vector<PointWeight> entries;
    std::vector<float> environmentWeights; // 6 per probe
    // Kept for inspection: a radius per probe (or empty) and extra bytes.
    std::vector<float> radii;
    std::vector<uint8_t> extra;
    bool IsValid(size_t pointCount) const;
};
// ---------------------------------------------------------------------------
// 3. Output textures. The kit writes texels straight into the memory an
// updater describes.
enum TextureFormatCode : int32_t
{
    kTextureFormatRGBM = 3,   // 4 bytes: rgb / (5 a), a the range over 5
    kTextureFormatRGB9E5 = 11 // 4 bytes: shared-exponent floats
};

class IGpuTextureUpdater : public Geo::IGeoReleasable
{
public:
    virtual void* GetTexelAddress() = 0;
    virtual int32_t GetRowBytes() = 0;
    virtual int32_t GetLockedMipLevel() = 0;
    virtual int32_t GetMipLevelCount() = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual bool IsFormat(int32_t formatCode) = 0;
};

class IGpuTexture : public Geo::IGeoReleasable
{
public:
    virtual IGpuTextureUpdater* GetTextureUpdater() = 0;
};

// ---------------------------------------------------------------------------
// 4. Lights, environment and solve parameters
enum LightKind : int32_t
{
    kLightSpot = 0,
    kLightPoint = 1,
    kLightDirectional = 2,
};

struct BaseLight
{
    GeoGuid guid;
    float colour[4] = {};
};
struct DirectionalLight : BaseLight
{
    // The direction the light travels: points are lit from -direction.
    float direction[3] = {0, 0, -1};
};
struct PointLight : BaseLight
{
    float position[4] = {0, 0, 0, 1};
    float range = 10;
    // 16 entries; entry i holds the falloff at d^2 / r^2 = (15 - i) / (14 i),
    // so entry 15 is the light's own place and entry 1 its range.
    const float* falloffTable = nullptr;
};
struct Spotlight : PointLight
{
    float direction[3] = {0, 0, -1};
    float outerAngle = 1; // the whole cone, radians
    float innerAngle = 0.5f;
};

// A light as the kit keeps it.
struct LightRecord
{
    LightKind kind = kLightDirectional;
    Spotlight light; // the fields the kind uses
    std::vector<float> falloff;
};

struct SolveParameters
{
    int32_t version = 2;
    float indirectOutputScale = 1;
    float bounceScale = 1;
    float temporalCoherenceThreshold = 1;
    float fifth = 0.2f;
    float sixth = 1.0f;
    int32_t reserved = 0;
    uint8_t flags = 0x3C;
};
static_assert(sizeof(SolveParameters) == 32, "the solve parameters record is 32 bytes");

// Albedo and emission per albedo texel: 4 floats each (rgb, unused).
struct SystemAlbedoData
{
    std::vector<float> albedo;
    std::vector<float> emission;
};

// ---------------------------------------------------------------------------
// 5. Systems, probe sets and solution spaces
class SystemSolutionSpace
{
public:
    SystemSolutionSpace(const RadSystemCore* core, IGpuTexture* irradiance, IGpuTexture* directional,
                        int32_t outputFormat)
        : m_Core(core), m_Irradiance(irradiance), m_Directional(directional), m_OutputFormat(outputFormat)
    {
    }
    const RadSystemCore* GetCore() const { return m_Core; }
    IGpuTexture* GetIrradiance() const { return m_Irradiance; }
    IGpuTexture* GetDirectional() const { return m_Directional; }
    int32_t GetOutputFormat() const { return m_OutputFormat; }
    // The last irradiance solved per texel (rgb), and per texel what was
    // last written into the texture.
    std::vector<float>& Solved() { return m_Solved; }
    std::vector<float>& Written() { return m_Written; }
    // Per texel the mean direction (xyz) and its length, when solved.
    std::vector<float>& SolvedDirections() { return m_SolvedDirections; }
    bool HasOutput(int32_t kind) const { return kind == 0 ? m_HasIrradiance : kind == 1 ? m_HasDirectional : false; }
    void SetHasOutput() { m_HasIrradiance = true; }
    void SetHasDirectionalOutput() { m_HasDirectional = true; }

private:
    const RadSystemCore* m_Core;
    IGpuTexture* m_Irradiance;
    IGpuTexture* m_Directional;
    int32_t m_OutputFormat;
    std::vector<float> m_Solved, m_Written, m_SolvedDirections;
    bool m_HasIrradiance = false, m_HasDirectional = false;
};

class BaseSystem
{
public:
    virtual ~BaseSystem() = default;
    GeoGuid GetGuid() const { return m_Workspace ? m_Workspace->guid : GeoGuid{}; }
    GeoGuid environment;
    int32_t updateCounter = -1; // -1: every update
    bool fullUpdate = true;

protected:
    const InputWorkspace* m_Workspace = nullptr;
};

class CpuSystem : public BaseSystem
{
public:
    explicit CpuSystem(const InputWorkspace* workspace, const void* visibility);
    const InputWorkspace* GetInputWorkspace() const { return m_Workspace; }
    void SetSolutionSpace(SystemSolutionSpace* space) { m_Space = space; }
    SystemSolutionSpace* GetSolutionSpace() const { return m_Space; }
    SystemAlbedoData& Albedo() { return m_Albedo; }
    // The radiance solved per input point (rgb), read by this system's next
    // bounce and by the probe sets over it.
    const std::vector<float>& Radiance() const { return m_Radiance; }
    std::vector<float>& WritableRadiance() { return m_Radiance; }
    // Writes the space's solved irradiance into its texture; whether any
    // texel was written. Subclasses may do more once output is written.
    virtual bool WriteOutputs(float temporalThreshold);
    // Whether the system holds a valid solution.
    bool IsValid() const { return m_Space && m_Space->HasOutput(0); }

protected:
    bool WriteSolutionSpace(SystemSolutionSpace& space, float temporalThreshold);
    SystemSolutionSpace* m_Space = nullptr;
    SystemAlbedoData m_Albedo;
    std::vector<float> m_Radiance;
};

class BaseProbeSet
{
public:
    BaseProbeSet(const RadProbeSetCore* core, const float* positions, float* output, size_t outputBytes,
                 int32_t positionStride = 3)
        : m_Core(core), m_Positions(positions), m_Output(output), m_OutputBytes(outputBytes),
          m_PositionStride(positionStride)
    {
    }
    GeoGuid GetGuid() const { return m_Core->guid; }
    const RadProbeSetCore* GetCore() const { return m_Core; }
    const float* GetPositions() const { return m_Positions; }
    // Probe p stands at GetPositions() + p x this.
    int32_t GetPositionStride() const { return m_PositionStride; }
    float* GetOutput() const { return m_Output; }
    size_t GetOutputBytes() const { return m_OutputBytes; }
    int32_t GetOutputVersion() const { return m_OutputVersion.load(std::memory_order_acquire); }
    void BumpOutputVersion() { m_OutputVersion.fetch_add(1, std::memory_order_acq_rel); }
    GeoGuid environment;
    int32_t updateCounter = -1;
    bool fullUpdate = true;

private:
    const RadProbeSetCore* m_Core;
    const float* m_Positions;
    float* m_Output;
    size_t m_OutputBytes;
    int32_t m_PositionStride;
    std::atomic<int32_t> m_OutputVersion{0};
};

// ---------------------------------------------------------------------------
// 6. The thread group the update manager hands its tasks to.
struct Task
{
    // Called again while it answers true (more work) and `stop` is not set.
    bool (*step)(void* data) = nullptr;
    void* data = nullptr;
    const std::atomic<bool>* stop = nullptr;
};
// Runs a task's steps to the end.
void RunTaskToEnd(Task& task);

class IThreadGroup : public Geo::IGeoReleasable
{
public:
    virtual void CreateThreads() = 0;
    virtual void DestroyThreads() = 0;
    virtual int32_t GetThreadCount() = 0;
    // Runs task i on thread i, for `count` (at most the thread count) tasks,
    // and returns once every one has finished.
    virtual void RunTasks(Task* tasks, int32_t count) = 0;
};

// ---------------------------------------------------------------------------
// 7. The update manager. Every change is a command: with a thread group the
// kit's worker runs the commands in posting order (updates split over the
// group's threads), without one each runs at once in the caller.
enum IrradianceOutputFormat : int32_t
{
    kIrradianceOutputRGB9E5 = 5,
    kIrradianceOutputRGBM = 6,
};

struct UpdateManagerProperties
{
    int32_t m_IrradianceOutputFormat = kIrradianceOutputRGBM;
    int32_t m_CubemapOutputFormat = 0;
    int32_t m_OutputFormatByteOrder = 1;
    int32_t m_SolveType = 0;
    IThreadGroup* m_ThreadGroup = nullptr;
    int64_t m_WorkerThreadAffinity = -1;
    int32_t m_InputLightingPrecisionHint = 0;
    bool m_UseEntireProbeSetSolver = false;
    bool m_UseProbeSetLod = false;
};

class MultithreadCpuUpdateManager
{
public:
    // Updates the worker keeps queued at most before the busy query says so.
    static constexpr int32_t kMaxPendingUpdates = 2;

    explicit MultithreadCpuUpdateManager(const UpdateManagerProperties& properties);
    virtual ~MultithreadCpuUpdateManager();
    virtual void Release() { delete this; }

    // Runs what is queued, stops the worker and ends the thread group's
    // threads; later commands run at once. The destructor does it too, so a
    // subclass owning the thread group calls it before letting the group go.
    void ShutDown();
    // Returns once every queued command has run.
    void Flush();
    bool IsBusy() const;
    // Queues one update of every system, probe set and output.
    virtual void Update();

    // Systems: a new system for the workspace (through the factory below),
    // or null for a null workspace.
    CpuSystem* AllocateSystem(const InputWorkspace* workspace, const void* visibility, int32_t flags);
    // Null for a null core, or an output texture whose updater is missing or
    // not in the format the manager writes.
    SystemSolutionSpace* AllocateSystemSolutionSpace(const RadSystemCore* core, IGpuTexture* irradiance,
                                                     IGpuTexture* directional, int32_t outputFormat);
    bool AddSystem(CpuSystem* system);
    void RemoveSystem(const GeoGuid& guid, int32_t flags);
    void ReleaseSolutionSpaces(SystemSolutionSpace** spaces, int32_t count);
    bool IsSystemRegistered(const GeoGuid& guid) const;

    // Probe sets: output kind 9 (27 floats per probe) into `output`, which
    // must hold them all; null otherwise. Probe p's position is the three
    // floats at positions + p x stride (3 or more).
    BaseProbeSet* AllocateProbeSet(const RadProbeSetCore* core, int32_t flags, const float* positions,
                                   int32_t outputKind, float* output, size_t outputBytes, int32_t positionStride = 3);
    bool AddProbeSet(BaseProbeSet* probeSet);
    void RemoveProbeSet(const GeoGuid& guid, int32_t flags);

    // Lights: added, or replaced under the same GUID.
    void UpdateLight(const DirectionalLight& light);
    void UpdateLight(const PointLight& light);
    void UpdateLight(const Spotlight& light);
    void RemoveLight(const GeoGuid& guid);

    // The environment: `resolution`^2 values of 4 floats per cube face (+x,
    // -x, +y, -y, +z, -z), copied.
    void UpdateEnvironment(const GeoGuid& guid, int32_t resolution, const float* values);
    void RemoveEnvironment(const GeoGuid& guid);
    void SetSystemEnvironment(const GeoGuid& system, const GeoGuid& environment);
    void SetProbeSetEnvironment(const GeoGuid& probeSet, const GeoGuid& environment);

    void SetSolveParameters(const SolveParameters& parameters);
    void SetAllUpdateCounters(int32_t counter);
    // Waits for the queued commands, then tells whether a system still has
    // updates counted out to it (an update counter above 0).
    bool HasSystemUpdatesPending();
    void FullUpdate();
    // Sends a system's albedo and emission (copied).
    void SetSystemAlbedo(const GeoGuid& system, const SystemAlbedoData& data);

    // The number of updates run so far (for tests and statistics).
    int32_t GetUpdatesRun() const { return m_UpdatesRun.load(std::memory_order_acquire); }

protected:
    // The system class new systems get.
    virtual CpuSystem* CreateSystem(const InputWorkspace* workspace, const void* visibility);

private:
    struct Environment
    {
        int32_t resolution = 0;
        std::vector<float> values;
    };
    void Post(std::function<void()> command);
    void WorkerLoop();
    void RunUpdate();
    void SolveSystem(CpuSystem& system, const Environment* environment);
    void SolveProbeSet(BaseProbeSet& probeSet, const Environment* environment);
    static void SolveDirections(const InputWorkspace& input, const RadSystemCore& core,
                                const std::vector<float>& radiance, std::vector<float>& out);
    const Environment* FindEnvironment(const GeoGuid& guid) const;

    UpdateManagerProperties m_Properties;
    // The kit's state, touched only by commands.
    std::map<GeoGuid, CpuSystem*> m_Systems;
    std::map<GeoGuid, BaseProbeSet*> m_ProbeSets;
    std::map<GeoGuid, LightRecord> m_Lights;
    std::map<GeoGuid, Environment> m_Environments;
    SolveParameters m_Solve;
    // Registered systems as the caller sees them (answered at once).
    mutable std::mutex m_RegisteredLock;
    std::map<GeoGuid, bool> m_Registered;
    std::set<GeoGuid> m_RegisteredProbeSets;

    mutable std::mutex m_QueueLock;
    std::condition_variable m_QueueWake, m_QueueIdle;
    std::deque<std::function<void()>> m_Queue;
    int32_t m_PendingUpdates = 0;
    bool m_Running = false, m_Quit = false;
    std::thread m_Worker;
    std::atomic<int32_t> m_UpdatesRun{0};
};

// ---------------------------------------------------------------------------
// 8. Building blocks of the solve
// The falloff at x = d^2 / r^2 from a 16-entry table: 0 from x = 1 on; else
// at table position 15 / (1 + 14 x), linearly between neighbouring entries.
float SampleFalloff(const float table[16], float x);
// The unlit-to-lit factor of a spot cone: 1 inside the inner angle, 0 outside
// the outer one, linear in the cosine between (angles are whole cones).
float SpotConeFactor(float cosToPoint, float outerAngle, float innerAngle);
// The environment's value (rgb) in direction n: the texel of the cube face
// of n's largest axis that n passes through.
void SampleEnvironment(const float* values, int32_t resolution, const float n[3], float out[3]);
uint32_t EncodeRGB9E5(const float rgb[3]);
void DecodeRGB9E5(uint32_t packed, float rgb[3]);
// RGBM with range 5: a = ceil(255 max / 5) / 255 (at least 1 / 255), rgb = c / (5 a).
void EncodeRGBM(const float rgb[3], uint8_t out[4]);
// The nine basis values of the order-2 harmonics in unit direction d.
void HarmonicsBasis(const float d[3], float out[9]);
// A directionality texel: (d x 0.5 + 0.5) x 255 rounded in r, g, b and
// length x 255 in a (d and length as the solve gives them).
void EncodeDirectionality(const float direction[3], float length, uint8_t out[4]);
} // namespace Enlighten
