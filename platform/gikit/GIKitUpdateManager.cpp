// The update manager: commands, the worker, and the solve over systems and
// probe sets (the order of work is described in GIKit.h).
#include <algorithm>
#include <cmath>

#include "platform/gikit/GIKit.h"

namespace Enlighten
{
namespace
{
// A zero vector is left as it is, so two coinciding points give a zero direction and not a NaN.
void Normalize3(float v[3])
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f)
        for (int i = 0; i < 3; ++i)
            v[i] /= length;
}

// The light arriving at (x, n) from one light, rgb.
void DirectLight(const LightRecord& record, const float x[3], const float n[3], float out[3])
{
    out[0] = out[1] = out[2] = 0.0f;
    const Spotlight& light = record.light;
    float l[3];
    float attenuation = 1.0f;
    if (record.kind == kLightDirectional)
    {
        // l points from the surface towards the light, the reverse of the way the light shines.
        for (int i = 0; i < 3; ++i)
            l[i] = -light.direction[i];
        Normalize3(l);
    }
    else
    {
        float d2 = 0.0f;
        for (int i = 0; i < 3; ++i)
        {
            l[i] = light.position[i] - x[i];
            d2 += l[i] * l[i];
        }
        // At the light's own position there is no direction to normalise, and a range of zero
        // would divide by zero below; both give no light.
        if (d2 <= 0.0f || light.range <= 0.0f)
            return;
        Normalize3(l);
        // Squared distance over squared range, the form SampleFalloff takes. At distance 5 with
        // range 10 it is 0.25. Without a 16-entry table the light keeps full strength up to its
        // range and then stops.
        const float ratio = d2 / (light.range * light.range);
        attenuation =
            record.falloff.size() == 16 ? SampleFalloff(record.falloff.data(), ratio) : (ratio < 1.0f ? 1.0f : 0.0f);
        if (record.kind == kLightSpot)
        {
            float axis[3] = {light.direction[0], light.direction[1], light.direction[2]};
            Normalize3(axis);
            // l runs from the point back to the light, so the sign is turned to compare it with
            // the light's axis; a point straight ahead of the light gives 1.
            const float cosToPoint = -(l[0] * axis[0] + l[1] * axis[1] + l[2] * axis[2]);
            attenuation *= SpotConeFactor(cosToPoint, light.outerAngle, light.innerAngle);
        }
    }
    const float facing = std::max(0.0f, n[0] * l[0] + n[1] * l[1] + n[2] * l[2]) * attenuation;
    for (int i = 0; i < 3; ++i)
        out[i] = light.colour[i] * facing;
}

// The order must match the faces of SampleEnvironment and the six environment weights of a probe:
// axis f reads face f and is scaled by weight f.
const float kAxes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

// The work of one task: a range of systems or probe sets, one per step.
struct SolveTask
{
    std::function<void(size_t)> solve;
    // A half-open range. Progress is kept here between steps, so each task carries its own and
    // needs no lock.
    size_t next = 0, end = 0;
};
// Returns false together with the last item, so no empty step follows: a range of 2 to 4 solves
// item 2 and returns true, then solves item 3 and returns false. The check at the top covers a
// range that was empty from the start.
bool SolveStep(void* data)
{
    auto* task = static_cast<SolveTask*>(data);
    if (task->next >= task->end)
        return false;
    task->solve(task->next++);
    return task->next < task->end;
}
} // namespace

// Only a manager with a thread group gets a worker; without one, Post runs each command on the
// caller's thread. The worker starts in the body, once the members it uses have been built.
MultithreadCpuUpdateManager::MultithreadCpuUpdateManager(const UpdateManagerProperties& properties)
    : m_Properties(properties)
{
    if (m_Properties.m_ThreadGroup)
    {
        m_Properties.m_ThreadGroup->CreateThreads();
        m_Worker = std::thread([this] { WorkerLoop(); });
    }
}

// Lets the worker finish the queue, then takes the thread group down. The group must go last,
// because a queued update still runs its tasks on it. Calling this twice does no harm: the thread
// is no longer joinable and the group pointer is null, which is what the destructor relies on.
void MultithreadCpuUpdateManager::ShutDown()
{
    if (m_Worker.joinable())
    {
        {
            // The flag is set under the lock so that the worker cannot miss it between testing its
            // condition and going to sleep.
            std::lock_guard<std::mutex> lock(m_QueueLock);
            m_Quit = true;
        }
        m_QueueWake.notify_all();
        m_Worker.join();
        // Commands posted while the worker drained ran there; later ones run at once.
    }
    if (m_Properties.m_ThreadGroup)
        m_Properties.m_ThreadGroup->DestroyThreads();
    m_Properties.m_ThreadGroup = nullptr;
}

// The worker is stopped first, so no command can touch the maps while they are emptied. Systems
// that were added are owned here along with their solution spaces, as are added probe sets; the
// space is deleted first because it is reached through the system.
MultithreadCpuUpdateManager::~MultithreadCpuUpdateManager()
{
    ShutDown();
    for (auto& [guid, system] : m_Systems)
    {
        delete system->GetSolutionSpace();
        delete system;
    }
    for (auto& [guid, probeSet] : m_ProbeSets)
        delete probeSet;
}

// Commands run one at a time in the order posted, and that order is what guards the system, light,
// probe set and environment maps, which have no lock of their own. With a worker the command runs
// later, so it must hold copies of whatever the caller may free.
void MultithreadCpuUpdateManager::Post(std::function<void()> command)
{
    if (!m_Worker.joinable())
    {
        command();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_QueueLock);
        m_Queue.push_back(std::move(command));
    }
    m_QueueWake.notify_one();
}

void MultithreadCpuUpdateManager::WorkerLoop()
{
    std::unique_lock<std::mutex> lock(m_QueueLock);
    for (;;)
    {
        // Quitting alone does not end the loop: commands left in the queue run first.
        m_QueueWake.wait(lock, [this] { return m_Quit || !m_Queue.empty(); });
        if (m_Queue.empty())
            return; // quitting with nothing left
        std::function<void()> command = std::move(m_Queue.front());
        m_Queue.pop_front();
        // Marks the gap in which the queue may look empty while its last command is still at work;
        // Flush would return too early without it.
        m_Running = true;
        // The lock is given up while the command runs, so that others can go on posting. Update's
        // command also takes this mutex itself and would deadlock if it were still held.
        lock.unlock();
        command();
        lock.lock();
        m_Running = false;
        if (m_Queue.empty())
            m_QueueIdle.notify_all();
    }
}

// Waits until the queue is empty and the last command has finished. Without a worker there is
// nothing to wait for, as commands ran inside Post. It must not be called from within a command on
// the worker, since that command would wait for its own end.
void MultithreadCpuUpdateManager::Flush()
{
    if (!m_Worker.joinable())
        return;
    std::unique_lock<std::mutex> lock(m_QueueLock);
    m_QueueIdle.wait(lock, [this] { return m_Queue.empty() && !m_Running; });
}

// Counts updates posted and not yet finished. This is advice to the caller: Update does not refuse
// when the limit is reached.
bool MultithreadCpuUpdateManager::IsBusy() const
{
    std::lock_guard<std::mutex> lock(m_QueueLock);
    return m_PendingUpdates >= kMaxPendingUpdates;
}

void MultithreadCpuUpdateManager::Update()
{
    {
        // Counted before posting, so that IsBusy sees the update while it waits and the count
        // cannot drop below zero when Post runs it at once.
        std::lock_guard<std::mutex> lock(m_QueueLock);
        ++m_PendingUpdates;
    }
    Post(
        [this]
        {
            RunUpdate();
            // Taken only after the solve, so that posting stays possible during a long update.
            std::lock_guard<std::mutex> lock(m_QueueLock);
            --m_PendingUpdates;
        });
}

CpuSystem* MultithreadCpuUpdateManager::CreateSystem(const InputWorkspace* workspace, const void* visibility)
{
    return new CpuSystem(workspace, visibility);
}

// The caller owns the result until AddSystem accepts it.
CpuSystem* MultithreadCpuUpdateManager::AllocateSystem(const InputWorkspace* workspace, const void* visibility, int32_t)
{
    return workspace ? CreateSystem(workspace, visibility) : nullptr;
}

// Returns null unless the irradiance texture has the format asked for. Any format other than
// RGB9E5 is taken as RGBM. WriteSolutionSpace chooses its encoding by asking the texture, so a
// mismatch has to be caught here. The directional texture may be null.
SystemSolutionSpace* MultithreadCpuUpdateManager::AllocateSystemSolutionSpace(const RadSystemCore* core,
                                                                              IGpuTexture* irradiance,
                                                                              IGpuTexture* directional,
                                                                              int32_t outputFormat)
{
    if (core == nullptr || irradiance == nullptr || irradiance->GetTextureUpdater() == nullptr)
        return nullptr;
    const int32_t code = outputFormat == kIrradianceOutputRGB9E5 ? kTextureFormatRGB9E5 : kTextureFormatRGBM;
    if (!irradiance->GetTextureUpdater()->IsFormat(code))
        return nullptr;
    return new SystemSolutionSpace(core, irradiance, directional, outputFormat);
}

// Checks and claims the GUID on the caller's thread, so a refusal is known at once, while the map
// itself changes on the queue. On false the system still belongs to the caller; on true it belongs
// to the manager.
bool MultithreadCpuUpdateManager::AddSystem(CpuSystem* system)
{
    if (system == nullptr || system->GetInputWorkspace() == nullptr)
        return false;
    const SystemSolutionSpace* space = system->GetSolutionSpace();
    // SolveSystem reads points through the core's entries without range checks, so a core that
    // does not fit this workspace is refused here. A system with no space yet is accepted.
    if (space && !space->GetCore()->IsValid(system->GetInputWorkspace()->points.size()))
        return false;
    const GeoGuid guid = system->GetGuid();
    {
        std::lock_guard<std::mutex> lock(m_RegisteredLock);
        if (m_Registered.count(guid))
            return false;
        m_Registered[guid] = true;
    }
    Post([this, system, guid] { m_Systems[guid] = system; });
    return true;
}

// The GUID is free at once, and a system added under it right away is queued behind this removal,
// so it finds the old one gone. Deletion happens on the queue, where no solve can be using the
// system; its space goes with it. An unknown GUID does nothing.
void MultithreadCpuUpdateManager::RemoveSystem(const GeoGuid& guid, int32_t)
{
    {
        std::lock_guard<std::mutex> lock(m_RegisteredLock);
        m_Registered.erase(guid);
    }
    Post(
        [this, guid]
        {
            auto it = m_Systems.find(guid);
            if (it == m_Systems.end())
                return;
            delete it->second->GetSolutionSpace();
            delete it->second;
            m_Systems.erase(it);
        });
}

void MultithreadCpuUpdateManager::ReleaseSolutionSpaces(SystemSolutionSpace** spaces, int32_t count)
{
    // The pointers are copied out because the caller's array may be gone when the command runs. A
    // negative count gives an empty list.
    std::vector<SystemSolutionSpace*> list(spaces, spaces + std::max(0, count));
    Post(
        [this, list]
        {
            for (SystemSolutionSpace* space : list)
            {
                // The space is detached from its system before it is deleted; otherwise the next
                // solve would use freed memory and RemoveSystem would delete it again.
                for (auto& [guid, system] : m_Systems)
                    if (system->GetSolutionSpace() == space)
                        system->SetSolutionSpace(nullptr);
                delete space;
            }
        });
}

// Answers from the calls made and not from the worker's progress: true as soon as AddSystem has
// returned true, even if the system is not in the map yet.
bool MultithreadCpuUpdateManager::IsSystemRegistered(const GeoGuid& guid) const
{
    std::lock_guard<std::mutex> lock(m_RegisteredLock);
    return m_Registered.count(guid) != 0;
}

// Each probe needs 27 floats, nine coefficients for each of three colour channels, so 10 probes
// need 10 x 27 x 4 = 1080 bytes. The stride counts floats, not bytes, and must cover the three of
// a position.
BaseProbeSet* MultithreadCpuUpdateManager::AllocateProbeSet(const RadProbeSetCore* core, int32_t,
                                                            const float* positions, int32_t outputKind, float* output,
                                                            size_t outputBytes, int32_t positionStride)
{
    if (core == nullptr || positions == nullptr || output == nullptr || outputKind != 9 || core->probeCount < 0 ||
        outputBytes < size_t(core->probeCount) * 27 * sizeof(float) || positionStride < 3)
        return nullptr;
    return new BaseProbeSet(core, positions, output, outputBytes, positionStride);
}

// The core is not checked against its system here. SolveProbeSet does that at each update, since
// the system may be added or removed at any time.
bool MultithreadCpuUpdateManager::AddProbeSet(BaseProbeSet* probeSet)
{
    if (probeSet == nullptr)
        return false;
    {
        // A second probe set under a GUID already held is refused.
        std::lock_guard<std::mutex> lock(m_RegisteredLock);
        if (!m_RegisteredProbeSets.insert(probeSet->GetGuid()).second)
            return false;
    }
    Post([this, probeSet] { m_ProbeSets[probeSet->GetGuid()] = probeSet; });
    return true;
}

// Works like RemoveSystem: the GUID is released at once and the probe set deleted in queue order.
void MultithreadCpuUpdateManager::RemoveProbeSet(const GeoGuid& guid, int32_t)
{
    {
        std::lock_guard<std::mutex> lock(m_RegisteredLock);
        m_RegisteredProbeSets.erase(guid);
    }
    Post(
        [this, guid]
        {
            auto it = m_ProbeSets.find(guid);
            if (it == m_ProbeSets.end())
                return;
            delete it->second;
            m_ProbeSets.erase(it);
        });
}

void MultithreadCpuUpdateManager::UpdateLight(const DirectionalLight& light)
{
    LightRecord record;
    record.kind = kLightDirectional;
    // All kinds of light share one record built around a spotlight, so only the common base is
    // assigned here and the direction is copied on its own. The falloff stays empty, as
    // DirectLight does not read it for this kind.
    static_cast<BaseLight&>(record.light) = light;
    std::copy(light.direction, light.direction + 3, record.light.direction);
    // Records are keyed by GUID, so updating a known light replaces it.
    Post([this, record] { m_Lights[record.light.guid] = record; });
}

void MultithreadCpuUpdateManager::UpdateLight(const PointLight& light)
{
    LightRecord record;
    record.kind = kLightPoint;
    static_cast<PointLight&>(record.light) = light;
    // The record is read long after this call returns, so the 16 entries are copied and the
    // caller's pointer is cleared below. With no table the copy stays empty and DirectLight cuts
    // the light off at its range.
    if (light.falloffTable)
        record.falloff.assign(light.falloffTable, light.falloffTable + 16);
    record.light.falloffTable = nullptr;
    Post([this, record] { m_Lights[record.light.guid] = record; });
}

// Keeps its own copy of the falloff table, as for a point light; the cone angles come along with
// the whole record.
void MultithreadCpuUpdateManager::UpdateLight(const Spotlight& light)
{
    LightRecord record;
    record.kind = kLightSpot;
    record.light = light;
    if (light.falloffTable)
        record.falloff.assign(light.falloffTable, light.falloffTable + 16);
    record.light.falloffTable = nullptr;
    Post([this, record] { m_Lights[record.light.guid] = record; });
}

void MultithreadCpuUpdateManager::RemoveLight(const GeoGuid& guid)
{
    Post([this, guid] { m_Lights.erase(guid); });
}

// Values hold resolution x resolution texels for six faces, four floats each: resolution 4 needs 4
// x 4 x 6 x 4 = 384. A resolution of zero or less, or null values, stores an empty environment,
// which FindEnvironment treats as none.
void MultithreadCpuUpdateManager::UpdateEnvironment(const GeoGuid& guid, int32_t resolution, const float* values)
{
    Environment e;
    if (resolution > 0 && values)
    {
        e.resolution = resolution;
        e.values.assign(values, values + size_t(resolution) * size_t(resolution) * 6 * 4);
    }
    Post(
        [this, guid, e]
        {
            m_Environments[guid] = e;
            // Whatever uses the environment solves again in full.
            for (auto& [g, system] : m_Systems)
                if (system->environment == guid)
                    system->fullUpdate = true;
            for (auto& [g, probeSet] : m_ProbeSets)
                if (probeSet->environment == guid)
                    probeSet->fullUpdate = true;
        });
}

// Users of the environment keep its GUID, so one stored later under the same GUID lights them
// again. Removing an unknown GUID marks nothing for solving.
void MultithreadCpuUpdateManager::RemoveEnvironment(const GeoGuid& guid)
{
    Post(
        [this, guid]
        {
            if (m_Environments.erase(guid) == 0)
                return;
            for (auto& [g, system] : m_Systems)
                if (system->environment == guid)
                    system->fullUpdate = true;
            for (auto& [g, probeSet] : m_ProbeSets)
                if (probeSet->environment == guid)
                    probeSet->fullUpdate = true;
        });
}

// Takes effect only if the system is already in the map when the command runs, so this call has to
// follow AddSystem.
void MultithreadCpuUpdateManager::SetSystemEnvironment(const GeoGuid& system, const GeoGuid& environment)
{
    Post(
        [this, system, environment]
        {
            if (auto it = m_Systems.find(system); it != m_Systems.end())
                it->second->environment = environment;
        });
}

void MultithreadCpuUpdateManager::SetProbeSetEnvironment(const GeoGuid& probeSet, const GeoGuid& environment)
{
    Post(
        [this, probeSet, environment]
        {
            if (auto it = m_ProbeSets.find(probeSet); it != m_ProbeSets.end())
                it->second->environment = environment;
        });
}

// Queued like the rest, so an update in progress sees one set of parameters from start to end.
void MultithreadCpuUpdateManager::SetSolveParameters(const SolveParameters& parameters)
{
    Post([this, parameters] { m_Solve = parameters; });
}

// A positive counter is the number of updates still to solve, zero leaves only full updates, and a
// negative one solves at every update because RunUpdate counts down only from above zero. Systems
// and probe sets added later are not affected.
void MultithreadCpuUpdateManager::SetAllUpdateCounters(int32_t counter)
{
    Post(
        [this, counter]
        {
            for (auto& [g, system] : m_Systems)
                system->updateCounter = counter;
            for (auto& [g, probeSet] : m_ProbeSets)
                probeSet->updateCounter = counter;
        });
}

// Blocks until the queue is drained. Negative counters are not reported: they never run out, so a
// caller waiting for false would wait forever.
bool MultithreadCpuUpdateManager::HasSystemUpdatesPending()
{
    // Once flushed the worker is idle: the systems are read where only
    // commands write them.
    Flush();
    std::lock_guard<std::mutex> lock(m_QueueLock);
    for (const auto& [g, system] : m_Systems)
        if (system->updateCounter > 0)
            return true;
    return false;
}

// Only sets marks. The next update solves what is marked whatever its counter says, and the
// systems then write all their texels regardless of the temporal threshold.
void MultithreadCpuUpdateManager::FullUpdate()
{
    Post(
        [this]
        {
            for (auto& [g, system] : m_Systems)
                system->fullUpdate = true;
            for (auto& [g, probeSet] : m_ProbeSets)
                probeSet->fullUpdate = true;
        });
}

// The data travels by copy in the command and is dropped if the system is not in the map by then.
// SolveSystem reads both textures as four floats a texel.
void MultithreadCpuUpdateManager::SetSystemAlbedo(const GeoGuid& system, const SystemAlbedoData& data)
{
    Post(
        [this, system, data]
        {
            if (auto it = m_Systems.find(system); it != m_Systems.end())
                it->second->Albedo() = data;
        });
}

// Gives null for an unknown or empty environment, which the solvers take as no environment light.
// The pointer leads into the map, so it holds only until a command changes that map; RunUpdate
// uses it within a single command.
const MultithreadCpuUpdateManager::Environment* MultithreadCpuUpdateManager::FindEnvironment(const GeoGuid& guid) const
{
    auto it = m_Environments.find(guid);
    return it != m_Environments.end() && it->second.resolution > 0 ? &it->second : nullptr;
}

// First finds the light leaving each input point, then gathers it into the output texels by the
// core's weights. Light bounces once more with each update, because a point is also lit by the
// output of the previous one. Several systems may be solved at the same time: each call writes
// only to its own system and its space, and the shared lights, environments and parameters are
// only read.
void MultithreadCpuUpdateManager::SolveSystem(CpuSystem& system, const Environment* environment)
{
    const InputWorkspace& input = *system.GetInputWorkspace();
    const size_t points = input.points.size();
    SystemSolutionSpace* space = system.GetSolutionSpace();
    const RadSystemCore* core = space ? space->GetCore() : nullptr;
    const SystemAlbedoData& albedo = system.Albedo();
    std::vector<float> previous;
    if (space)
        previous = space->Solved();
    std::vector<float>& radiance = system.WritableRadiance();
    radiance.assign(points * 3, 0.0f);
    for (size_t i = 0; i < points; ++i)
    {
        const InputPoint& p = input.points[i];
        float direct[3] = {0, 0, 0}, one[3];
        for (const auto& [guid, light] : m_Lights)
        {
            DirectLight(light, p.position, p.normal, one);
            for (int c = 0; c < 3; ++c)
                direct[c] += one[c];
        }
        if (environment)
        {
            SampleEnvironment(environment->values.data(), environment->resolution, p.normal, one);
            for (int c = 0; c < 3; ++c)
                direct[c] += one[c];
        }
        const size_t texel = size_t(std::max(0, p.albedoTexel));
        const bool hasAlbedo = albedo.albedo.size() >= (texel + 1) * 4;
        const bool hasEmission = albedo.emission.size() >= (texel + 1) * 4;
        // The bounce is there only if the point maps to an output texel and an earlier solve has
        // filled it, so the first solve has direct light alone.
        const bool hasPrevious = core && p.outputTexel >= 0 && previous.size() >= (size_t(p.outputTexel) + 1) * 3;
        for (int c = 0; c < 3; ++c)
        {
            const float bounce =
                hasPrevious ? m_Solve.bounceScale * previous[size_t(p.outputTexel) * 3 + size_t(c)] : 0;
            const float a = hasAlbedo ? albedo.albedo[texel * 4 + size_t(c)] : 0.0f;
            const float e = hasEmission ? albedo.emission[texel * 4 + size_t(c)] : 0.0f;
            // With albedo 0.5, direct light 2, bounce 0.4 and emission 0.1 this gives 0.5 x 2.4 +
            // 0.1 = 1.3. Missing albedo counts as black, so such a point only emits.
            radiance[i * 3 + size_t(c)] = a * (direct[c] + bounce) + e;
        }
    }
    // A system without a solution space has no output to fill, but its radiance is still there for
    // the probe sets.
    if (core == nullptr)
        return;
    const size_t texels = size_t(core->outputWidth) * size_t(core->outputHeight);
    std::vector<float>& solved = space->Solved();
    solved.assign(texels * 3, 0.0f);
    // Each texel sums its own range of entries: weights 0.25 and 0.5 on radiances 2 and 1 give 1.0
    // at an output scale of 1. AddSystem's validity check is what keeps the indices in range.
    for (size_t t = 0; t < texels; ++t)
        for (int32_t e = core->texelStart[t]; e < core->texelStart[t + 1]; ++e)
        {
            const PointWeight& pw = core->entries[size_t(e)];
            for (int c = 0; c < 3; ++c)
                solved[t * 3 + size_t(c)] +=
                    m_Solve.indirectOutputScale * pw.weight * radiance[size_t(pw.point) * 3 + size_t(c)];
        }
    // Must come before WriteOutputs, which encodes the directions together with the irradiance.
    if (space->GetDirectional() && m_Properties.m_SolveType == 1)
        SolveDirections(input, *core, radiance, space->SolvedDirections());
    system.WriteOutputs(m_Solve.temporalCoherenceThreshold);
    // Cleared only after the write, which reads the flag to decide whether to write all texels.
    system.fullUpdate = false;
}

// Finds for each texel the average direction its light comes from, weighted by how much each point
// contributes, and a length telling how far those directions agree. Four floats a texel: unit
// direction, then length.
void MultithreadCpuUpdateManager::SolveDirections(const InputWorkspace& input, const RadSystemCore& core,
                                                  const std::vector<float>& radiance, std::vector<float>& out)
{
    const size_t texels = size_t(core.outputWidth) * size_t(core.outputHeight);
    // Each texel's own point, where the directions start.
    std::vector<int32_t> pointOfTexel(texels, -1);
    // If several points name the same texel, the last one becomes its starting place. A texel that
    // no point names keeps zeros.
    for (size_t i = 0; i < input.points.size(); ++i)
        if (input.points[i].outputTexel >= 0 && size_t(input.points[i].outputTexel) < texels)
            pointOfTexel[size_t(input.points[i].outputTexel)] = int32_t(i);
    out.assign(texels * 4, 0.0f);
    for (size_t t = 0; t < texels; ++t)
    {
        if (pointOfTexel[t] < 0)
            continue;
        const InputPoint& at = input.points[size_t(pointOfTexel[t])];
        float sum[3] = {0, 0, 0}, total = 0;
        for (int32_t e = core.texelStart[t]; e < core.texelStart[t + 1]; ++e)
        {
            const PointWeight& pw = core.entries[size_t(e)];
            const InputPoint& from = input.points[size_t(pw.point)];
            const float* r = &radiance[size_t(pw.point) * 3];
            // The contribution is the entry's weight times the mean of the three colour channels.
            const float factor = pw.weight * (r[0] + r[1] + r[2]) / 3.0f;
            float d[3] = {from.position[0] - at.position[0], from.position[1] - at.position[1],
                          from.position[2] - at.position[2]};
            Normalize3(d);
            for (int c = 0; c < 3; ++c)
                sum[c] += factor * d[c];
            total += factor;
        }
        // No light means no average; the texel stays zero, and a NaN total stops here too.
        if (!(total > 0.0f))
            continue;
        float* o = &out[t * 4];
        for (int c = 0; c < 3; ++c)
            o[c] = sum[c] / total;
        // Equal light from +X and +Y averages to (0.5, 0.5, 0), so the length is 0.707 and the
        // direction (0.707, 0.707, 0). Equal light from opposite sides cancels to length 0, which
        // is not divided by.
        o[3] = std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2]);
        if (o[3] > 0.0f)
            for (int c = 0; c < 3; ++c)
                o[c] /= o[3];
    }
}

// Projects the radiance of the system's points, and the environment, onto nine harmonics per
// colour channel for each probe. It reads what SolveSystem left in the system, so RunUpdate
// finishes the systems first.
void MultithreadCpuUpdateManager::SolveProbeSet(BaseProbeSet& probeSet, const Environment* environment)
{
    const RadProbeSetCore& core = *probeSet.GetCore();
    auto it = m_Systems.find(core.system);
    const std::vector<float>* radiance = it != m_Systems.end() ? &it->second->Radiance() : nullptr;
    const size_t points = it != m_Systems.end() ? it->second->GetInputWorkspace()->points.size() : 0;
    // Checked at every update because the system can come and go. With the system absent the point
    // count is 0, so a core with entries fails; the output and the full update flag then stay as
    // they were.
    if (!core.IsValid(points))
        return;
    bool changed = probeSet.fullUpdate;
    for (int32_t p = 0; p < core.probeCount; ++p)
    {
        const float* at = probeSet.GetPositions() + size_t(p) * size_t(probeSet.GetPositionStride());
        float sh[27] = {};
        float basis[9];
        for (int32_t e = core.probeStart[size_t(p)]; e < core.probeStart[size_t(p) + 1]; ++e)
        {
            const PointWeight& pw = core.entries[size_t(e)];
            // A system that has not been solved yet may have no radiance to read, so its points
            // add nothing.
            if (radiance == nullptr || radiance->size() < (size_t(pw.point) + 1) * 3)
                continue;
            const InputPoint& point = it->second->GetInputWorkspace()->points[size_t(pw.point)];
            float d[3] = {point.position[0] - at[0], point.position[1] - at[1], point.position[2] - at[2]};
            Normalize3(d);
            HarmonicsBasis(d, basis);
            for (int c = 0; c < 3; ++c)
                for (int k = 0; k < 9; ++k)
                    sh[c * 9 + k] += pw.weight * (*radiance)[size_t(pw.point) * 3 + size_t(c)] * basis[k];
        }
        if (environment)
            for (int f = 0; f < 6; ++f)
            {
                const float w = core.environmentWeights[size_t(p) * 6 + size_t(f)];
                // Faces the probe does not see are skipped before the environment is sampled.
                if (w == 0.0f)
                    continue;
                float value[3];
                SampleEnvironment(environment->values.data(), environment->resolution, kAxes[f], value);
                HarmonicsBasis(kAxes[f], basis);
                for (int c = 0; c < 3; ++c)
                    for (int k = 0; k < 9; ++k)
                        sh[c * 9 + k] += w * value[c] * basis[k];
            }
        float* out = probeSet.GetOutput() + size_t(p) * 27;
        for (int k = 0; k < 27; ++k)
        {
            // Any difference at all counts, with no threshold. The new version is announced once,
            // after the last probe is written, and not at all when nothing changed and no full
            // update was asked for.
            changed = changed || out[k] != sh[k];
            out[k] = sh[k];
        }
    }
    probeSet.fullUpdate = false;
    if (changed)
        probeSet.BumpOutputVersion();
}

// Runs as a command, so the maps cannot change and the collected pointers stay good until it
// returns. A system with counter 2 is solved in two updates and then rests.
void MultithreadCpuUpdateManager::RunUpdate()
{
    std::vector<CpuSystem*> systems;
    for (auto& [guid, system] : m_Systems)
        if (system->updateCounter != 0 || system->fullUpdate)
        {
            systems.push_back(system);
            if (system->updateCounter > 0)
                --system->updateCounter;
        }
    std::vector<BaseProbeSet*> probeSets;
    for (auto& [guid, probeSet] : m_ProbeSets)
        if (probeSet->updateCounter != 0 || probeSet->fullUpdate)
        {
            probeSets.push_back(probeSet);
            if (probeSet->updateCounter > 0)
                --probeSet->updateCounter;
        }
    // Systems first (each task a range of them), then the probe sets that
    // read the systems' radiance.
    auto run = [this](size_t count, const std::function<void(size_t)>& solve)
    {
        IThreadGroup* group = m_Properties.m_ThreadGroup;
        const int32_t threads = group ? std::max(1, group->GetThreadCount()) : 1;
        // Never more tasks than items, so no task gets an empty range.
        const size_t taskCount = std::min(count, size_t(threads));
        if (taskCount == 0)
            return;
        // Both vectors get their full size at once: the tasks point into the work items, which
        // must not move.
        std::vector<SolveTask> work(taskCount);
        std::vector<Task> tasks(taskCount);
        for (size_t i = 0; i < taskCount; ++i)
        {
            work[i].solve = solve;
            // Neighbouring ranges share their boundary, so nothing is missed or done twice. Ten
            // items over four tasks split at 0, 2, 5, 7 and 10.
            work[i].next = count * i / taskCount;
            work[i].end = count * (i + 1) / taskCount;
            tasks[i].step = &SolveStep;
            tasks[i].data = &work[i];
        }
        if (group)
            group->RunTasks(tasks.data(), int32_t(taskCount));
        else
            for (Task& task : tasks)
                RunTaskToEnd(task);
    };
    run(systems.size(), [&](size_t i) { SolveSystem(*systems[i], FindEnvironment(systems[i]->environment)); });
    run(probeSets.size(), [&](size_t i) { SolveProbeSet(*probeSets[i], FindEnvironment(probeSets[i]->environment)); });
    // Counted last, so a thread that reads the new count with acquire ordering also sees this
    // update's results. An update with nothing to solve counts as well.
    m_UpdatesRun.fetch_add(1, std::memory_order_acq_rel);
}
} // namespace Enlighten
