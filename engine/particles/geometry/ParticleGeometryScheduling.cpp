/*
 * Lays out and schedules the jobs that write one camera's particle geometry. A first pass over the
 * renderers prepares job data, gives it to the renderer and assigns byte offsets, one running
 * total for quads and meshes and another for trails. Each group is then scheduled as one device
 * call over a single block, and the resulting chunk and ticket are stored back into its job data.
 * The entry and job arrays are parallel, so they must grow in step. Scheduling passes its ticket
 * through a static and belongs on the main thread.
 */
#include "engine/particles/geometry/ParticleGeometryScheduling.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/CallbackArray.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/meshes/renderers/BaseRenderer.h"
#include "engine/meshes/renderers/RendererCameraHooks.h"
#include "engine/objects/GameObject.h"
#include "engine/particles/ParticleManager.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/particles/geometry/ParticleGeometry.h"

namespace
{
// One scheduling call's block: its entries first (the device's jobs take the
// block as the entry array), then the job data of each entry (null for the
// shared quad indices). Every entry's user word holds the entry count, so a
// job finds the data behind the entries.
struct JobBlock
{
    // One allocation holds both arrays, so a single free releases them. Returns null when memory
    // runs out.
    static GeometryJobEntry* Allocate(int count)
    {
        const size_t bytes = size_t(count) * (sizeof(GeometryJobEntry) + sizeof(ParticleGeometryJobData*));
        void* memory = ORVEX_MALLOC_ALIGNED(kMemTempJobAlloc, bytes, 16);
        if (!memory)
            return nullptr;
        std::memset(memory, 0, bytes);
        return static_cast<GeometryJobEntry*>(memory);
    }
    // The count must be the one given to Allocate, since it alone fixes where the pointers begin:
    // with 3 entries, the data of entry 2 is the third pointer after the third entry.
    static ParticleGeometryJobData** DataOf(GeometryJobEntry* entries, uint32_t count)
    {
        return reinterpret_cast<ParticleGeometryJobData**>(entries + count);
    }
};

// A null data pointer is passed on as it is, because it marks the entry that writes the shared
// quad indices.
void ParticleGeometryJob(void* block, unsigned index)
{
    GeometryJobEntry* entries = static_cast<GeometryJobEntry*>(block);
    RunParticleGeometryJob(JobBlock::DataOf(entries, entries[index].userWord)[index], entries[index]);
}

void ParticleTrailGeometryJob(void* block, unsigned index)
{
    GeometryJobEntry* entries = static_cast<GeometryJobEntry*>(block);
    if (ParticleGeometryJobData* job = JobBlock::DataOf(entries, entries[index].userWord)[index])
        RunParticleTrailJob(*job, entries[index]);
}

// Once every job of a call has ended: the block goes (the job data stays
// with the renderers and the nodes drawn from it).
void FreeParticleGeometryJobArrays(void* block)
{
    // The label must match the one used in JobBlock::Allocate.
    ORVEX_FREE(kMemTempJobAlloc, block);
}

// The ticket of the call being scheduled (main thread only).
JobTicket s_ScheduledTicket;
// The device calls this from within the scheduling call, which is how Schedule can read the ticket
// as soon as that call returns.
void RememberTicket(const JobTicket& ticket)
{
    s_ScheduledTicket = ticket;
}

// Works for any multiple, not just powers of two: 100 bytes with a stride of 36 gives 135 / 36 =
// 3, so 108. A multiple of zero leaves the value unchanged.
uint64_t RoundUp(uint64_t value, uint32_t multiple)
{
    return multiple ? (value + multiple - 1) / multiple * multiple : value;
}

// Schedules one call over `jobs` (their entries filled in), stores the
// chunk and ticket in each, and answers the ticket.
JobTicket Schedule(const dynamic_array<GeometryJobEntry>& entries, const dynamic_array<ParticleGeometryJobData*>& jobs,
                   bool trails, DynamicVBOChunkHandle& chunk)
{
    const uint32_t count = uint32_t(entries.size());
    GeometryJobEntry* block = JobBlock::Allocate(int(count));
    if (!block)
        return JobTicket();
    ParticleGeometryJobData** data = JobBlock::DataOf(block, count);
    for (uint32_t i = 0; i < count; ++i)
    {
        block[i] = entries[i];
        // Set after the copy, which would otherwise overwrite it; the job bodies need the count to
        // locate their data.
        block[i].userWord = count;
        data[i] = jobs[i];
    }
    chunk = DynamicVBOChunkHandle();
    // Cleared first, so a call that reports no ticket answers an empty one and not that of the
    // previous call.
    s_ScheduledTicket = JobTicket();
    GetGfxDevice().ScheduleDynamicVBOGeometryJobs(trails ? &ParticleTrailGeometryJob : &ParticleGeometryJob,
                                                  &FreeParticleGeometryJobArrays, &RememberTicket, block, int(count),
                                                  trails ? kPrimitiveTriangleStrip : kPrimitiveTriangles, chunk);
    return s_ScheduledTicket;
}
} // namespace

void ScheduleParticleGeometryJobs(BaseRenderer* const* renderers, int count, const RendererCameraParameters* camera,
                                  const Matrix4x4f& view)
{
    if (!GetGfxDevicePtr())
        return;
    dynamic_array<GeometryJobEntry> geometry(kMemTempAlloc), trails(kMemTempAlloc);
    dynamic_array<ParticleGeometryJobData*> geometryJobs(kMemTempAlloc), trailJobs(kMemTempAlloc);
    uint64_t vertexBytes = 0, indexBytes = 0, trailBytes = 0;
    uint32_t largestQuads = 0;
    for (int r = 0; r < count; ++r)
    {
        // The type test must come before the cast below, as the array can hold null and other
        // renderer types.
        if (!renderers[r] || renderers[r]->GetRendererType() != kRendererParticleSystem)
            continue;
        ParticleSystemRenderer& renderer = *static_cast<ParticleSystemRenderer*>(renderers[r]);
        // The previous camera's geometry is given up whatever this one draws.
        renderer.SetFrameGeometry(nullptr);
        GameObject* go = renderer.GetGameObjectPtr();
        ParticleSystem* system = go ? go->QueryComponent<ParticleSystem>() : nullptr;
        if (!system)
            continue;
        ParticleGeometryJobData* job = PrepareParticleGeometryJob(renderer, *system, camera, view);
        if (!job)
            continue;
        // The renderer takes over the one reference here, ahead of the later continue, so job data
        // that ends up without quads or meshes still has an owner to release it.
        renderer.SetFrameGeometry(job);
        // Handled before the particle count is tested, so ribbons are still scheduled for a system
        // that has no particles to draw.
        if (job->trails)
        {
            const uint32_t trailVertices = uint32_t(std::min<size_t>(job->storage->TrailVertexCount(), 1u << 26));
            job->trailVertexCount = trailVertices;
            if (trailVertices > 0)
            {
                GeometryJobEntry e;
                e.vertexCount = trailVertices;
                e.vertexStride = job->trailStride;
                job->firstTrailVertexByte = uint32_t(trailBytes);
                trailBytes += uint64_t(trailVertices) * job->trailStride;
                trails.push_back(e);
                trailJobs.push_back(job);
            }
        }
        if (job->count == 0 || job->vertexStride == 0)
            continue;
        GeometryJobEntry e;
        e.vertexStride = job->vertexStride;
        // Each system starts on a whole multiple of its own stride, so its first byte is also a
        // whole vertex index even when systems with other strides precede it.
        const uint64_t first = RoundUp(vertexBytes, job->vertexStride);
        if (job->meshMode)
        {
            // The last range's end gives the totals for the whole system, as range ends are
            // running sums. A mesh plan must therefore have at least one range here.
            const ParticleMeshRangeEnd& planned = job->mesh.ranges[job->mesh.rangeCount - 1];
            e.vertexCount = planned.vertices;
            e.indexCount = planned.indices;
            job->firstIndexByte = uint32_t(indexBytes);
            // Indices are 16-bit, hence two bytes each.
            indexBytes += uint64_t(planned.indices) * 2;
        }
        else
        {
            // The request is padded to a multiple of four: 10 particles ask for 12 quads and so 48
            // vertices.
            const uint32_t quads = uint32_t(ParticleQuadRequest(job->count));
            largestQuads = std::max(largestQuads, quads);
            e.vertexCount = quads * 4;
        }
        job->firstVertexByte = uint32_t(first);
        job->chunkVertexCount = e.vertexCount;
        job->chunkIndexCount = e.indexCount;
        vertexBytes = first + uint64_t(e.vertexCount) * e.vertexStride;
        geometry.push_back(e);
        geometryJobs.push_back(job);
    }
    ParticleManager& manager = GetParticleManager();
    GfxDevice& device = GetGfxDevice();
    if (largestQuads > 0)
    {
        // The quads share one index block after all mesh indices.
        for (ParticleGeometryJobData* job : geometryJobs)
            if (!job->meshMode)
                job->firstIndexByte = uint32_t(indexBytes);
        GeometryJobEntry e;
        // Sized for the largest system only, since all of them read the same indices: 12 quads
        // need 72, as long as that is within the limit.
        e.indexCount = 6 * std::min(largestQuads, kParticleSharedQuadLimit);
        e.vertexStride = 1;
        // Appended last, to agree with the offset given out above, which lies behind all mesh
        // indices.
        geometry.push_back(e);
        geometryJobs.push_back(nullptr);
    }
    if (!geometry.empty())
    {
        DynamicVBOChunkHandle chunk;
        const JobTicket ticket = Schedule(geometry, geometryJobs, false, chunk);
        for (ParticleGeometryJobData* job : geometryJobs)
            if (job)
            {
                job->chunk = chunk;
                job->ticket = ticket;
            }
        manager.AddGeometryWork(ticket);
        manager.SetGeometryFence(0, device.InsertCPUFence());
    }
    // Trails need a call of their own because they are drawn as strips, not triangle lists. A job
    // can be in both calls, so it keeps a separate chunk and ticket for each, and the fences use
    // separate slots.
    if (!trails.empty())
    {
        DynamicVBOChunkHandle chunk;
        const JobTicket ticket = Schedule(trails, trailJobs, true, chunk);
        for (ParticleGeometryJobData* job : trailJobs)
        {
            job->trailChunk = chunk;
            job->trailTicket = ticket;
        }
        manager.AddGeometryWork(ticket);
        manager.SetGeometryFence(1, device.InsertCPUFence());
    }
}

void PrepareParticleSystemsForRender(BaseRenderer* const* renderers, int count, const RendererCameraParameters* camera,
                                     const Matrix4x4f* view)
{
    // Must run before scheduling, so that the job data is prepared from current emitter
    // transforms.
    ParticleSystemsUpdateEmitterTransforms();
    ScheduleParticleGeometryJobs(renderers, count, camera, view ? *view : Matrix4x4f::identity);
}

// The Contains test keeps a repeated call from adding the hook twice, which would prepare every
// camera's geometry twice.
void RegisterParticleGeometryCallbacks()
{
    if (CallbackArray* list = GetEngineEventCallbacks().GetRendererTypeList(int(kRendererParticleSystem)))
        if (!list->Contains(&PrepareParticleSystemsForRender))
            list->Register(&PrepareParticleSystemsForRender);
}

void UnregisterParticleGeometryCallbacks()
{
    if (CallbackArray* list = GetEngineEventCallbacks().GetRendererTypeList(int(kRendererParticleSystem)))
        list->Unregister(&PrepareParticleSystemsForRender);
}
