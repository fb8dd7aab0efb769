// Chunks of per-frame transient geometry named by handles: the two id sets,
// the chunk records, the quad-to-triangle conversion and the store over
// ordinary device buffers; and the device's buffer writes they go through.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/ThreadId.h"

namespace
{
// Source of handle ids: counter gives the next chunk index and restarts at 0 each frame, frame
// numbers the frames. Both are atomic because stores on different threads may draw from them.
struct IdSet
{
    std::atomic<uint32_t> counter{0};
    std::atomic<uint32_t> frame{0};
};
IdSet s_MainSet;
IdSet s_SecondSet;
constexpr uint32_t kSecondSetBit = 0x80000000u;
constexpr int kStackRanges = 62;
} // namespace

// ---- id sets and handles

uint32_t DynamicVBO::AdvanceMainFrame()
{
    s_MainSet.counter.store(0, std::memory_order_relaxed);
    // Returns the number before the increment. NewFrame adds one to its argument, so passing it
    // this value brings m_Frame level with the new main frame.
    return s_MainSet.frame.fetch_add(1, std::memory_order_acq_rel);
}

uint32_t DynamicVBO::GetMainFrame()
{
    return s_MainSet.frame.load(std::memory_order_acquire);
}

// The constructing thread decides the id set for the store's whole life: a store made off the main
// thread numbers its chunks from the second set, so its indices cannot collide with the main
// set's.
DynamicVBO::DynamicVBO()
    : m_QuadScratch(kMemTempAlloc), m_MainRecords{dynamic_array<DynamicVBOChunkInfo>(kMemRenderer),
                                                  dynamic_array<DynamicVBOChunkInfo>(kMemRenderer)},
      m_SecondRecords(kMemRenderer), m_UsesSecondIdSet(!CurrentThreadIsMainThread()),
      m_Frame(s_MainSet.frame.load(std::memory_order_acquire))
{
    for (auto* records : {&m_MainRecords[0], &m_MainRecords[1], &m_SecondRecords})
        records->reserve(64);
}

DynamicVBO::~DynamicVBO() = default;

void DynamicVBO::NewFrame(uint32_t frame)
{
    // Only the second set restarts here; the main set's counter is reset by AdvanceMainFrame.
    // Changing m_Frame is what makes the handles of the previous frame invalid.
    s_SecondSet.counter.store(0, std::memory_order_relaxed);
    s_SecondSet.frame.store(frame + 1, std::memory_order_release);
    m_Frame = frame + 1;
}

bool DynamicVBO::IsHandleValid(const DynamicVBOChunkHandle& handle) const
{
    if (handle.chunkIndex == -1)
        return false;
    // Both id sets carry the main set's frame number.
    return (handle.frameId & ~kSecondSetBit) == m_Frame;
}

// Takes the next index of the store's set and stamps it with the frame. In frame 7 a main-set
// handle carries 7 and a second-set handle 0x80000007; IsHandleValid strips the top bit and
// accepts both.
void DynamicVBO::AllocateChunkHandle(DynamicVBOChunkHandle& handle) const
{
    IdSet& set = m_UsesSecondIdSet ? s_SecondSet : s_MainSet;
    handle.chunkIndex = static_cast<int32_t>(set.counter.fetch_add(1, std::memory_order_relaxed));
    handle.frameId = m_Frame | (m_UsesSecondIdSet ? kSecondSetBit : 0u);
    handle.vertices = nullptr;
    handle.indices = nullptr;
}

dynamic_array<DynamicVBOChunkInfo>& DynamicVBO::RecordsOf(const DynamicVBOChunkHandle& handle)
{
    if (handle.frameId & kSecondSetBit)
        return m_SecondRecords;
    // Main-set records alternate by frame parity: frame 6 uses array 0 and frame 7 array 1, so the
    // previous frame's records outlive the start of a new one.
    return m_MainRecords[handle.frameId & 1];
}

// Finds the record by chunk index. With create set, the array grows to index + 1 and any gap is
// filled with default records. Growth can move the array, so a returned pointer holds only until a
// higher index is created.
DynamicVBOChunkInfo* DynamicVBO::GetChunkInfo(const DynamicVBOChunkHandle& handle, bool create)
{
    if (handle.chunkIndex < 0)
        return nullptr;
    dynamic_array<DynamicVBOChunkInfo>& records = RecordsOf(handle);
    const size_t index = static_cast<size_t>(handle.chunkIndex);
    if (index >= records.size())
    {
        if (!create)
            return nullptr;
        records.resize_initialized(index + 1, DynamicVBOChunkInfo());
    }
    return &records[index];
}

// ---- get, release, draw

bool DynamicVBO::GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int32_t primitive,
                          DynamicVBOChunkHandle& handle)
{
    // A chunk still being filled by geometry jobs has to be released first: the quad scratch and
    // the current write position exist once per store, and a new chunk would take them over.
    CompletePendingGeometryJob();
    // A handle from this frame keeps its index, and its record is started afresh; a stale or empty
    // one gets a new index.
    if (!IsHandleValid(handle))
        AllocateChunkHandle(handle);
    DynamicVBOChunkInfo* info = GetChunkInfo(handle, true);
    *info = DynamicVBOChunkInfo();
    info->hasIndices = indexCount != 0;
    info->stride = stride;
    info->vertexCount = vertexCount;
    info->indexCount = indexCount;
    info->primitive = primitive;
    handle.vertices = nullptr;
    handle.indices = nullptr;

    uint64_t indexBytes = 0;
    if (primitive != kPrimitiveQuads || DeviceDrawsQuads())
        indexBytes = uint64_t(indexCount) * 2;
    else
    {
        // The quads' indices are gathered here and become triangles at release.
        m_QuadScratch.resize_uninitialized(indexCount);
        // Null for quads without indices; the conversion then numbers the vertices itself.
        handle.indices = indexCount ? m_QuadScratch.data() : nullptr;
    }
    // Computed in 64 bits so that an oversized request is refused instead of wrapping: stride 32
    // with 0x08000000 vertices is 0x100000000 bytes, one more than the limit allows. A size of
    // zero is no failure and leaves its pointer null.
    const uint64_t vertexBytes = uint64_t(stride) * vertexCount;
    bool ok = vertexBytes <= 0xFFFFFFFFu && indexBytes <= 0xFFFFFFFFu;
    if (ok && vertexBytes != 0)
        ok = (handle.vertices = AllocateVertexSpace(static_cast<uint32_t>(vertexBytes), handle)) != nullptr;
    if (ok && indexBytes != 0)
        ok = (handle.indices = static_cast<uint16_t*>(AllocateIndexSpace(static_cast<uint32_t>(indexBytes), handle))) !=
             nullptr;
    if (!ok)
    {
        // The vertex space may have been granted before the index space failed. Releasing with
        // zero counts closes whatever was opened without keeping any of its data.
        ReleaseChunkImpl(handle, 0, 0);
        handle.vertices = nullptr;
        handle.indices = nullptr;
    }
    m_LastGetSucceeded = ok;
    return ok;
}

// Rewrites the chunk as an indexed triangle list, taking indices from the scratch or, without
// them, counting vertices in order. Leftovers short of a whole quad are dropped: 10 vertices give
// 2 quads, 12 indices and 24 bytes of index space.
void DynamicVBO::ConvertQuadsToTriangles(DynamicVBOChunkHandle& handle, DynamicVBOChunkInfo& info)
{
    const uint32_t n = info.hasIndices ? info.indexCount : info.vertexCount;
    if (n == 0)
        return;
    const uint32_t quads = n / 4;
    uint16_t* out = nullptr;
    if (quads > 0)
        out = static_cast<uint16_t*>(AllocateIndexSpace(quads * 12, handle));
    handle.indices = out;
    for (uint32_t q = 0; out && q < quads; ++q)
    {
        uint16_t i[4];
        for (uint32_t k = 0; k < 4; ++k)
            i[k] = info.hasIndices && q * 4 + k < m_QuadScratch.size() ? m_QuadScratch[q * 4 + k]
                                                                       : static_cast<uint16_t>(q * 4 + k);
        // Both triangles share the diagonal from corner 0 to corner 2 and keep the quad's winding;
        // the second quad of an unindexed chunk becomes 4, 5, 6, 4, 6, 7.
        const uint16_t triangles[6] = {i[0], i[1], i[2], i[0], i[2], i[3]};
        memcpy(out + q * 6, triangles, sizeof triangles);
    }
    // If no index space was granted, a count of 0 together with hasIndices makes DrawChunk skip
    // the chunk, rather than draw its quad vertices as triangles.
    info.indexCount = out ? quads * 6 : 0;
    info.primitive = kPrimitiveTriangles;
    info.hasIndices = true;
}

// Closes the chunk with the counts really written, which may be lower than those asked for. The
// record must already exist, and later draws rely on the counts stored here.
void DynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t actualVertices, uint32_t actualIndices)
{
    DynamicVBOChunkInfo* info = GetChunkInfo(handle, false);
    if (!info)
        return;
    // A producer cannot have written more than it was given.
    info->vertexCount = std::min(actualVertices, info->vertexCount);
    info->indexCount = std::min(actualIndices, info->indexCount);
    if (info->primitive == kPrimitiveQuads && !DeviceDrawsQuads())
    {
        // Has to come before ReleaseChunkImpl, since it opens the index write that call ends and
        // turns every 4 indices into 6. The scratch can go only after it has been read.
        ConvertQuadsToTriangles(handle, *info);
        m_QuadScratch.clear();
        m_QuadScratch.shrink_to_fit();
    }
    ReleaseChunkImpl(handle, info->vertexCount, info->indexCount);
}

void DynamicVBO::DrawChunk(const DynamicVBOChunkHandle& handle, uint32_t shaderChannels, uint32_t chunkChannels,
                           VertexDeclaration* declaration, const DynamicVBODrawRange* ranges, int rangeCount)
{
    // The chunk to draw may be the one geometry jobs are still filling; finishing them also
    // releases it, which settles its counts and offsets before they are read.
    CompletePendingGeometryJob();
    DynamicVBOChunkInfo* info = IsHandleValid(handle) ? GetChunkInfo(handle, false) : nullptr;
    if (!info || info->vertexCount == 0 || (info->hasIndices && info->indexCount == 0))
        return;
    // Stands in when the caller gives no ranges: one range over all the vertices and indices kept
    // at release.
    DynamicVBODrawRange whole{info->stride, 0, info->vertexCount, 0, info->indexCount};
    if (!ranges || rangeCount <= 0)
    {
        ranges = &whole;
        rangeCount = 1;
    }
    DrawBuffersRange stackRecords[kStackRanges];
    dynamic_array<DrawBuffersRange> heapRecords(kMemTempAlloc);
    DrawBuffersRange* records = stackRecords;
    // Up to 62 ranges are built on the stack; from the 63rd on, all of them go to a temporary heap
    // array.
    if (rangeCount > kStackRanges)
    {
        heapRecords.resize_initialized(size_t(rangeCount), DrawBuffersRange());
        records = heapRecords.data();
    }
    for (int i = 0; i < rangeCount; ++i)
    {
        DrawBuffersRange r;
        r.topology = info->primitive;
        r.vertexCount = ranges[i].vertexCount;
        if (info->hasIndices)
        {
            r.firstIndexByte = ranges[i].firstIndexByte;
            r.indexCount = ranges[i].indexCount;
            // Still a byte offset at this point, despite the field's name, as is firstVertex
            // below. DrawChunkFromRecord divides both by the stride to get vertex numbers.
            r.baseVertex = static_cast<int32_t>(ranges[i].firstVertexByte);
        }
        else
            r.firstVertex = ranges[i].firstVertexByte;
        r.instanceCount = 1;
        records[i] = r;
    }
    // The stride of the first range is applied to all of them, so the ranges of one call must
    // share it.
    DrawChunkImpl(handle, shaderChannels, chunkChannels, declaration, records, rangeCount, ranges[0].vertexStride);
}

// ---- the store over device buffers

GenericDynamicVBO::~GenericDynamicVBO()
{
    for (BufferList* list : {&m_Vertices, &m_Indices})
        for (GfxBuffer* b : list->buffers)
            m_Device.DeleteBuffer(b);
}

// Makes the buffer at the list's current position exactly the wanted size. It is reused only when
// the size matches, otherwise replaced. A failed creation is stored as null too, which keeps
// positions and array indices in step; the next request at that position tries again.
bool GenericDynamicVBO::EnsureBuffer(BufferList& list, uint32_t size, uint32_t target)
{
    const size_t at = static_cast<size_t>(list.position);
    if (at < list.buffers.size() && list.buffers[at] && list.buffers[at]->GetSize() == size)
        return true;
    GfxBufferDesc desc;
    desc.size = size;
    desc.target = target;
    desc.mode = kGfxBufferModeDynamic;
    GfxBuffer* made = m_Device.CreateBuffer(desc, nullptr);
    if (at < list.buffers.size())
    {
        m_Device.DeleteBuffer(list.buffers[at]);
        list.buffers[at] = made;
    }
    else
        list.buffers.push_back(made);
    return made && made->GetSize() >= size;
}

// Gives each request a buffer of its own by stepping to the next position, so writing always
// starts at offset 0. The buffer goes into the chunk's record before the write begins, where
// ReleaseChunkImpl finds it to end that write.
void* GenericDynamicVBO::NextSpace(BufferList& list, uint32_t bytes, uint32_t target, GfxBuffer*& out)
{
    ++list.position;
    list.writeOffset = 0;
    if (!EnsureBuffer(list, bytes, target))
        return nullptr;
    out = list.buffers[static_cast<size_t>(list.position)];
    return m_Device.BeginBufferWrite(out, list.writeOffset, bytes);
}

void* GenericDynamicVBO::AllocateVertexSpace(uint32_t bytes, DynamicVBOChunkHandle& handle)
{
    DynamicVBOChunkInfo* info = GetChunkInfo(handle, true);
    return NextSpace(m_Vertices, bytes, kGfxBufferTargetVertex, info->vertexBuffer);
}

void* GenericDynamicVBO::AllocateIndexSpace(uint32_t bytes, DynamicVBOChunkHandle& handle)
{
    DynamicVBOChunkInfo* info = GetChunkInfo(handle, true);
    return NextSpace(m_Indices, bytes, kGfxBufferTargetIndex, info->indexBuffer);
}

void GenericDynamicVBO::ReleaseChunkImpl(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount)
{
    // The offsets are taken before they advance, so they name the chunk's first byte. Releasing
    // the same chunk twice would record an offset past its data.
    DynamicVBOChunkInfo* info = GetChunkInfo(handle, true);
    info->vertexByteOffset = m_Vertices.writeOffset;
    m_Vertices.writeOffset += info->stride * vertexCount;
    info->indexByteOffset = m_Indices.writeOffset;
    m_Indices.writeOffset += indexCount * 2;
    // Only the bytes in use are passed on: 100 vertices of stride 24 end the write with 2400
    // bytes, however much was reserved.
    if (info->vertexBuffer)
        m_Device.EndBufferWrite(info->vertexBuffer, info->stride * vertexCount);
    if (info->indexBuffer)
        m_Device.EndBufferWrite(info->indexBuffer, indexCount * 2);
}

// Turns the byte offsets DrawChunk left in the records into vertex numbers, adds constant streams
// for missing channels, then issues one draw per range.
void DrawChunkFromRecord(GfxDevice& device, const DynamicVBOChunkInfo& info, VertexDeclaration* declaration,
                         const DrawBuffersRange* records, int count, uint32_t vertexStride, uint32_t missingChannels)
{
    if (!info.vertexBuffer || vertexStride == 0)
        return;
    // Ranges rebased onto the chunk: the chunk's vertices start at its byte
    // offset in the shared buffer, and the device draws indexed ranges without
    // a base vertex, so the stream moves to the range's first vertex instead.
    DrawBuffersRange stackRanges[kStackRanges];
    dynamic_array<DrawBuffersRange> heapRanges(kMemTempAlloc);
    DrawBuffersRange* rebased = stackRanges;
    if (count > kStackRanges)
    {
        heapRanges.resize_initialized(size_t(count), DrawBuffersRange());
        rebased = heapRanges.data();
    }
    uint64_t defaultVertices = 0;
    for (int i = 0; i < count; ++i)
    {
        DrawBuffersRange r = records[i];
        if (info.indexBuffer)
        {
            // Index offsets stay in bytes, while vertex offsets are divided by the stride and
            // rounded up: with stride 32 and chunk offset 0, byte 96 gives vertex 3 and byte 100
            // gives vertex 4. The unsigned cast keeps byte offsets above 2 GB from turning
            // negative.
            r.firstIndexByte += info.indexByteOffset;
            r.baseVertex =
                int32_t((uint64_t(vertexStride) + info.vertexByteOffset + uint32_t(r.baseVertex) - 1) / vertexStride);
        }
        else
            r.firstVertex =
                uint32_t((uint64_t(vertexStride) + info.vertexByteOffset + r.firstVertex - 1) / vertexStride);
        rebased[i] = r;
        // The highest vertex end over all ranges, so that one constant stream is long enough for
        // every draw below.
        defaultVertices = std::max(defaultVertices, uint64_t(uint32_t(r.baseVertex)) + r.firstVertex + r.vertexCount);
    }
    // Shader channels the chunk lacks read the device's constant streams,
    // numbered after the chunk's own stream in channel order: one stream for
    // the normal and tangent, one for every other channel.
    VertexStreamSource streams[3];
    // Stream 0 is the chunk's own and is filled in per range; at most two constant streams follow,
    // which is why the array holds three.
    int streamCount = 1;
    int defaultStream[2] = {-1, -1};
    missingChannels &= GfxDevice::kDefaultStreamChannels;
    for (int channel = 0; channel < kShaderChannelCount && defaultVertices <= 0xFFFFFFFFu; ++channel)
    {
        if (!(missingChannels & (1u << channel)))
            continue;
        const int kind = channel == kShaderChannelNormal || channel == kShaderChannelTangent ? 1 : 0;
        // A second channel of the same kind shares the stream already made: if both normal and
        // tangent are missing, one stream is added for the two.
        if (defaultStream[kind] >= 0)
            continue;
        defaultStream[kind] = streamCount;
        streams[streamCount++] = VertexStreamSource{device.GetDefaultVertexStream(kind, uint32_t(defaultVertices)),
                                                    GfxDevice::DefaultVertexStreamStride(kind), 0};
    }
    for (int i = 0; i < count; ++i)
    {
        DrawBuffersRange r = rebased[i];
        // The chunk's stream starts at the chunk; an indexed range's base
        // vertex is counted from there.
        streams[0] = VertexStreamSource{info.vertexBuffer, vertexStride, 0};
        if (info.indexBuffer)
        {
            // The base vertex becomes a stream offset, for example vertex 4 of stride 32 starts at
            // byte 128. It is then zeroed so that it is not counted twice. Since the offset
            // differs by range, each range needs its own draw call.
            streams[0].offset = uint32_t(r.baseVertex) * vertexStride;
            r.baseVertex = 0;
        }
        device.DrawBuffers(info.indexBuffer, streams, streamCount, &r, 1, declaration);
    }
}

void GenericDynamicVBO::DrawChunkImpl(const DynamicVBOChunkHandle& handle, uint32_t shaderChannels,
                                      uint32_t chunkChannels, VertexDeclaration* declaration,
                                      const DrawBuffersRange* records, int count, uint32_t vertexStride)
{
    // The last argument holds the channels the shader reads but the chunk does not supply.
    if (const DynamicVBOChunkInfo* info = GetChunkInfo(handle, false))
        DrawChunkFromRecord(m_Device, *info, declaration, records, count, vertexStride,
                            shaderChannels & ~chunkChannels);
}

void GenericDynamicVBO::NewFrame(uint32_t frame)
{
    DynamicVBO::NewFrame(frame);
    // The main set's records of the frame now starting are the ones of two frames ago.
    RecordsOf(DynamicVBOChunkHandle{nullptr, nullptr, 0, frame + 1}).clear();
    // Only the second-set bit matters for the lookup. This set has a single array, so its records
    // last one frame, while the main set's previous frame stays readable.
    RecordsOf(DynamicVBOChunkHandle{nullptr, nullptr, 0, kSecondSetBit}).clear();
    // The buffers themselves are kept and handed out again from the first, so a frame that asks
    // for the same sizes in the same order creates none.
    for (BufferList* list : {&m_Vertices, &m_Indices})
    {
        if (list->position != -1)
            list->position = -1;
        list->writeOffset = 0;
    }
}

void GenericDynamicVBO::CompletePendingGeometryJob()
{
    m_Device.FinishDynamicVBOGeometryJob();
}

// ---- geometry jobs filling one chunk

namespace
{
// Euclid's method: 24 and 32 step through (32, 24), (24, 8) and (8, 0) to give 8.
uint64_t GreatestCommonDivisor(uint64_t a, uint64_t b)
{
    while (b)
    {
        const uint64_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}
// The common stride stays small enough to be a vertex size.
constexpr uint64_t kMaxCommonStride = 0xFFFFu;
} // namespace

// Packs the output of all entries into one chunk: a first pass sums the sizes, a second hands out
// pointers, then the jobs start and the chunk is left pending until FinishDynamicVBOGeometryJob.
// jobData must be an array of count GeometryJobEntry. The jobs are submitted even when no space
// was granted, and the entries' pointers are null then.
void GfxDevice::ScheduleDynamicVBOGeometryJobs(GeometryJobFunction job, JobCompletionFunc completion,
                                               void (*cleanup)(const JobTicket& ticket), void* jobData, int count,
                                               int32_t topology, DynamicVBOChunkHandle& chunk)
{
    // There is room for one pending chunk only, so the earlier one is completed before its record
    // is overwritten.
    FinishDynamicVBOGeometryJob();
    GeometryJobEntry* entries = static_cast<GeometryJobEntry*>(jobData);
    if (count < 0)
        count = 0;
    // Each entry's vertices start at a multiple of its own stride; the chunk
    // counts in the least common multiple of them all.
    uint64_t common = 1, vertexBytes = 0, indexCount = 0;
    bool fits = true;
    for (int i = 0; i < count; ++i)
    {
        GeometryJobEntry& e = entries[i];
        e.vertices = nullptr;
        e.indices = nullptr;
        // Counted before the skip below, because an entry without vertices can still have indices.
        indexCount += e.indexCount;
        if (e.vertexCount == 0 || e.vertexStride == 0)
            continue;
        // Strides 24 and 32 give 24 / 8 * 32 = 96. With 3 and 2 vertices the first entry ends at
        // byte 72, the second starts at 96 and ends at 160, and the chunk needs 2 units of 96
        // bytes.
        common = common / GreatestCommonDivisor(common, e.vertexStride) * e.vertexStride;
        fits = fits && common <= kMaxCommonStride;
        vertexBytes = (vertexBytes + e.vertexStride - 1) / e.vertexStride * e.vertexStride +
                      uint64_t(e.vertexStride) * e.vertexCount;
    }
    const uint64_t vertexCount = (vertexBytes + common - 1) / common;
    fits = fits && vertexCount * common <= 0xFFFFFFFFu && indexCount * 2 <= 0xFFFFFFFFu;
    bool granted = false;
    if (fits && (vertexCount != 0 || indexCount != 0))
    {
        DynamicVBO& vbo = GetDynamicVBO();
        granted = vbo.GetChunk(uint32_t(common), uint32_t(vertexCount), uint32_t(indexCount), topology, chunk);
        if (granted)
        {
            uint8_t* vertexBase = static_cast<uint8_t*>(chunk.vertices);
            uint64_t at = 0, firstIndex = 0;
            for (int i = 0; i < count; ++i)
            {
                GeometryJobEntry& e = entries[i];
                if (e.vertexCount != 0 && e.vertexStride != 0 && vertexBase)
                {
                    // Must round exactly as the sizing pass did, or an entry could run past the
                    // space that was reserved.
                    at = (at + e.vertexStride - 1) / e.vertexStride * e.vertexStride;
                    e.vertices = vertexBase + at;
                    at += uint64_t(e.vertexStride) * e.vertexCount;
                }
                if (e.indexCount != 0 && chunk.indices)
                    e.indices = chunk.indices + firstIndex;
                firstIndex += e.indexCount;
            }
        }
    }
    // With no entries there is no job to carry the completion, so it is called directly here.
    JobTicket ticket;
    if (count > 0)
        SubmitParallelJob(ticket, job, jobData, count, completion);
    else if (completion)
        completion(jobData);
    if (granted)
    {
        // Released by whoever next needs the store, once the jobs are done.
        m_PendingGeometryJob.chunk = chunk;
        // The full requested counts are kept, since the later release has no report of how much
        // each job wrote.
        m_PendingGeometryJob.vertexCount = uint32_t(vertexCount);
        m_PendingGeometryJob.indexCount = uint32_t(indexCount);
        m_PendingGeometryJob.ticket = ticket;
        m_PendingGeometryJob.pending = true;
    }
    if (cleanup)
        cleanup(ticket);
}

void GfxDevice::FinishDynamicVBOGeometryJob()
{
    if (!m_PendingGeometryJob.pending)
        return;
    // Cleared before the store is touched, so a nested call returns at once. The wait has to
    // precede the release, which reads the bytes the jobs write.
    m_PendingGeometryJob.pending = false;
    WaitForJobTicket(m_PendingGeometryJob.ticket);
    DynamicVBO& vbo = GetDynamicVBO();
    // If a new frame has begun since, the handle no longer matches and the chunk is not released.
    if (vbo.IsHandleValid(m_PendingGeometryJob.chunk))
        vbo.ReleaseChunk(m_PendingGeometryJob.chunk, m_PendingGeometryJob.vertexCount, m_PendingGeometryJob.indexCount);
}

// ---- geometry jobs writing into mapped buffers

void GfxDevice::ScheduleGeometryJobs(JobFunc job, const GeometryJobDesc* descs, int count)
{
    if (!job || !descs || count <= 0)
        return;
    // The slot array is grown once for the highest handle index, before any reference into it is
    // taken, because growing may move the slots.
    uint32_t highest = 0;
    for (int i = 0; i < count; ++i)
        highest = std::max(highest, HandleTable::IndexOf(descs[i].handle));
    if (m_GeometryJobSlots.size() <= highest)
        m_GeometryJobSlots.resize_initialized(highest + 1);
    for (int i = 0; i < count; ++i)
    {
        const GeometryJobDesc& d = descs[i];
        GeometryJobSlot& slot = m_GeometryJobSlots[HandleTable::IndexOf(d.handle)];
        // A slot scheduled again before it was ended ends its earlier job
        // first, so that job's writes are not lost.
        if (slot.scheduled)
            FinishGeometryJobSlot(slot);
        GeometryJobOutput* out = d.output;
        void* vertices = nullptr;
        void* indices = nullptr;
        if (d.vertexBuffer && d.vertexSize)
            vertices = BeginBufferWrite(d.vertexBuffer, d.vertexOffset, d.vertexSize);
        // The slot records only writes that really began, so finishing it ends no write that was
        // refused.
        if (vertices)
        {
            slot.vertexBuffer = d.vertexBuffer;
            slot.vertexMapped = d.vertexSize;
        }
        if (d.indexBuffer && d.indexSize)
            indices = BeginBufferWrite(d.indexBuffer, d.indexOffset, d.indexSize);
        if (indices)
        {
            slot.indexBuffer = d.indexBuffer;
            slot.indexMapped = d.indexSize;
        }
        // Filled before the job is submitted, as it may start at once. The sizes are the requested
        // ones even if a mapping failed, so a null pointer is the only sign of that.
        if (out)
        {
            out->vertices = vertices;
            out->indices = indices;
            out->vertexSize = d.vertexSize;
            out->indexSize = d.indexSize;
        }
        SubmitJob(slot.ticket, job, out);
        slot.scheduled = true;
    }
}

void GfxDevice::FinishGeometryJobSlot(GeometryJobSlot& slot)
{
    // The job is waited for even when it mapped nothing: it may still be
    // using its caller's record.
    if (slot.scheduled)
        WaitForJobTicket(slot.ticket);
    if (slot.vertexBuffer)
        EndBufferWrite(slot.vertexBuffer, slot.vertexMapped);
    if (slot.indexBuffer)
        EndBufferWrite(slot.indexBuffer, slot.indexMapped);
    // An empty slot makes a second finish do nothing, so ending a job by handle and again at the
    // frame's end is harmless.
    slot = GeometryJobSlot();
}

void GfxDevice::EndGeometryJob(uint32_t handle)
{
    if (!m_GeometryJobHandles.IsLive(handle))
        return;
    m_GeometryJobHandles.FreeHandle(handle);
    // The index is part of the handle's value and can still be taken after the handle is freed. A
    // handle that was never scheduled may lie beyond the slot array.
    const uint32_t index = HandleTable::IndexOf(handle);
    if (index < m_GeometryJobSlots.size())
        FinishGeometryJobSlot(m_GeometryJobSlots[index]);
}

void GfxDevice::EndGeometryJobSlot(uint32_t index)
{
    if (index < m_GeometryJobSlots.size())
        FinishGeometryJobSlot(m_GeometryJobSlots[index]);
}

void GfxDevice::FinishGeometryJobsForFrame()
{
    // Slots are finished whether or not their handles were ended; all handles are freed last, so
    // none carries over into the next frame.
    for (GeometryJobSlot& slot : m_GeometryJobSlots)
        FinishGeometryJobSlot(slot);
    FinishDynamicVBOGeometryJob();
    m_GeometryJobHandles.FreeAll();
}

// ---- the device's buffer writes

void* GfxDevice::BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size)
{
    // Added in 64 bits: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32 bits and pass
    // the test.
    if (!buffer || uint64_t(offset) + size > buffer->GetSize())
        return nullptr;
    // Size 0: from the offset to the end of the buffer.
    if (size == 0)
        size = uint32_t(buffer->GetSize() - offset);
    PendingBufferWrite* write = nullptr;
    for (PendingBufferWrite* w : m_BufferWrites)
        if (w->buffer == buffer)
            write = w;
    if (!write)
    {
        write =
            NewWithLabel(PendingBufferWrite, m_Label, PendingBufferWrite{buffer, 0, dynamic_array<uint8_t>(m_Label)});
        m_BufferWrites.push_back(write);
    }
    // A buffer has at most one open write. Beginning again moves its offset and resizes the same
    // bytes, so a pointer from the earlier call must not be used any more.
    write->offset = offset;
    write->bytes.resize_uninitialized(size);
    // This is memory of the device object, uninitialised, and the buffer sees nothing of it until
    // EndBufferWrite. A writer has to fill every byte it later reports as written.
    return write->bytes.data();
}

void GfxDevice::CountBufferUpload(const GfxBuffer& buffer, uint64_t bytes)
{
    // The target is a set of bits, so a buffer usable for both vertices and indices is counted
    // under both.
    const uint32_t target = buffer.GetDesc().target;
    if (target & kGfxBufferTargetVertex)
    {
        ++m_Stats.vertexBufferUploads;
        m_Stats.vertexBufferUploadBytes += bytes;
    }
    if (target & kGfxBufferTargetIndex)
    {
        ++m_Stats.indexBufferUploads;
        m_Stats.indexBufferUploadBytes += bytes;
    }
}

uint32_t GfxDevice::PendingBufferWriteBytes(const GfxBuffer* buffer) const
{
    for (const PendingBufferWrite* w : m_BufferWrites)
        if (w->buffer == buffer)
            return uint32_t(w->bytes.size());
    return 0;
}

void GfxDevice::EndBufferWrite(GfxBuffer* buffer, uint32_t bytesWritten)
{
    for (size_t i = 0; i < m_BufferWrites.size(); ++i)
    {
        PendingBufferWrite* w = m_BufferWrites[i];
        if (w->buffer != buffer)
            continue;
        // Uploads only the leading part that was written, never more than was opened; 0 drops the
        // write without an upload. A buffer with no open write is left alone.
        const uint32_t size = std::min<uint32_t>(bytesWritten, static_cast<uint32_t>(w->bytes.size()));
        if (size)
            UpdateBufferRange(buffer, w->offset, size, w->bytes.data());
        m_BufferWrites.erase(m_BufferWrites.begin() + i);
        DeleteWithLabel(w, m_Label);
        // Leaves at once, since the erase shifted the array and no other entry can belong to this
        // buffer.
        return;
    }
}
