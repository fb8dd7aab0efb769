// Sections: the thread, reading helpers, the command dispatch.
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedVertexDeclaration.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/RenderPass.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceCommandRecords.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/ThreadedStreamBuffer.h"

namespace
{
// Reads the steady clock, which never runs backwards, so the difference of two readings is a valid
// unsigned length even if the system time is changed between them.
uint64_t NowNanoseconds()
{
    return uint64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Declared ahead of its definition because the constructor below already hands it to the ring.
void ReaderWaitHook(void* user, int waiting);

// Reads the next item by value and moves the reader past it. The stream carries no type tags, so
// each read must name the type the writer wrote, in the same order; one wrong size shifts
// everything read afterwards. The copy stays good after the stream's space is released, unlike
// what Peek returns.
template <typename T> T Get(ThreadedStreamBuffer& s)
{
    return s.ReadValueType<T>();
}

// An item read in place (valid until the worker hands the space back).
template <typename T> const T* Peek(ThreadedStreamBuffer& s)
{
    // The alignment asked for is never below 4: a type aligned to 1 or 2 is read at 4, one aligned
    // to 8 at 8. The writer has to pad the same way, or the reader would look at the wrong bytes.
    return static_cast<const T*>(s.GetReadDataPointer(sizeof(T), alignof(T) > 4 ? alignof(T) : 4));
}

// Flags travel as one byte, and any non-zero value counts as true.
bool GetBool(ThreadedStreamBuffer& s)
{
    return s.ReadValueType<uint8_t>() != 0;
}

// Commands after which the consumed space goes back to the writer at once:
// those that carry large data or end a frame's work, so the client can refill
// the ring while the device works.
bool PublishesAfter(int32_t id)
{
    // RunCommand asks this after the command's device call has returned, so block pointers into
    // the stream are no longer in use when the space is released. A command added here must not
    // leave the device holding such a pointer.
    switch (id)
    {
    case GfxCmdUpdateConstantBuffer:
    case GfxCmdReleaseTemporaryColorSurface:
    case GfxCmdReleaseTemporaryDepthSurface:
    case GfxCmdReuseTemporaryColorSurface:
    case GfxCmdReuseTemporaryDepthSurface:
    case GfxCmdPresentFrame:
    case GfxCmdFlushCommands:
    case GfxCmdFinishCommands:
    case GfxCmdDrawBuffersIndirect:
    case GfxCmdBeginRenderPass:
    case GfxCmdNextSubPass:
    case GfxCmdEndRenderPass:
        return true;
    default:
        return false;
    }
}
} // namespace

// ---------------------------------------------------------------- the thread

GfxDeviceWorker::GfxDeviceWorker(GfxDeviceClient& client, ThreadedStreamBuffer* ring)
    : m_Client(client), m_Ring(ring), m_CreationRequests(LockFreeQueue::Create(kMemThread))
{
    // The ring calls the hook when the reader starts and stops waiting, which feeds the wait
    // totals. A worker made without a ring can still run RunCommands, but StartThread will not
    // start a thread for it.
    if (m_Ring)
        m_Ring->SetReaderWaitHook(ReaderWaitHook, this);
}

GfxDeviceWorker::~GfxDeviceWorker()
{
    // The thread leaves its loop only when RunCommand returns true, so an ending command must have
    // been written before this point; otherwise the wait here does not finish.
    if (m_Thread.IsRunning())
        m_Thread.WaitForExit(false);
    // Every request's caller waits for its program, so none is left; a node
    // still queued would only be freed here.
    while (LockFreeQueueNode* node = m_CreationRequests->Dequeue())
        ORVEX_FREE(kMemThread, node);
    LockFreeQueue::Destroy(m_CreationRequests, kMemThread);
}

namespace
{
// Turns the ring's plain callback into a method call; `user` is the worker that the constructor
// registered.
void ReaderWaitHook(void* user, int waiting)
{
    GfxDeviceWorker* worker = static_cast<GfxDeviceWorker*>(user);
    worker->NoteReaderWait(waiting != 0);
}
} // namespace

// Called in pairs, with true as the reader goes to sleep and false as it wakes. If the wait starts
// at 1,000 ns and ends at 4,000 ns, the second call adds 3,000 to both totals. The running total
// is atomic so it can be read from elsewhere, while the timer total is a plain field that
// GfxCmdBeginStatsTimer resets and GfxCmdEndStatsTimer reads.
void GfxDeviceWorker::NoteReaderWait(bool waiting)
{
    const uint64_t now = NowNanoseconds();
    if (!waiting)
    {
        m_WaitNanoseconds.fetch_add(now - m_WaitStart);
        m_TimerWaitNanoseconds += now - m_WaitStart;
    }
    // Set on both calls, though only the value stored at the start of a wait is used for a length.
    m_WaitStart = now;
}

// Does nothing without a ring or a real device, and nothing when the thread already runs, so a
// repeated call is harmless. Name, scratch size and priority are set before Run.
void GfxDeviceWorker::StartThread()
{
    if (!m_Ring || !m_Real || m_Thread.IsRunning())
        return;
    m_Thread.SetName(kThreadName);
    // The back-end code that runs on the worker takes its scratch here.
    m_Thread.SetScratchSize(kScratchSize);
    // The worker takes the device over from the thread that made it.
    m_Real->ReleaseThreadOwnership();
    // An empty id means that no thread owns the real device. It stays empty until RunLoop, on the
    // new thread, has acquired the device and stores its own id.
    SetRealGfxDeviceThread(std::thread::id());
    m_Thread.SetPriority(GetThreadPriority());
    m_Thread.Run(ThreadEntry, this, 0, GetThreadProcessorMask());
}

// Only waits. The loop has to be ended by a command in the ring, normally GfxCmdQuit, whose reply
// comes before the thread itself is done.
void GfxDeviceWorker::WaitForThreadExit()
{
    m_Thread.WaitForExit(false);
}

void* GfxDeviceWorker::ThreadEntry(void* self)
{
    static_cast<GfxDeviceWorker*>(self)->RunLoop();
    return nullptr;
}

// The body of the worker thread: it takes the device over, then runs ring commands one by one
// until one of them ends the stream. Ownership is acquired before the first command, because each
// command may call the graphics API.
void GfxDeviceWorker::RunLoop()
{
    // What the API device asks of the engine's device on this thread is the
    // API device itself, never the client.
    SetThreadGfxDevice(m_Real);
    m_Real->AcquireThreadOwnership();
    SetRealGfxDeviceThread(std::this_thread::get_id());
    if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(m_Real))
        threadable->SetRunningOnWorkerThread(true);
    uint32_t sinceRelease = 0;
    for (;;)
    {
        // Reading a command blocks while the ring is empty, and the wait hook measures that time.
        const bool ends = RunCommand(*m_Ring, true);
        // Space goes back to the writer before the worker could sleep, and
        // every 64 commands while it keeps reading.
        if (ends || ++sinceRelease >= 64 || !m_Ring->HasData())
        {
            // Consumed space is invisible to the writer until this call. If the worker slept
            // without it, a client waiting for room and a worker waiting for data could block each
            // other. Releasing in batches of up to 64 avoids doing it for each small command.
            m_Ring->ReadReleaseData();
            sinceRelease = 0;
        }
        if (ends)
            break;
    }
    // GfxCmdQuit has already released the device by now, so the thread also stops naming it as its
    // current device.
    SetThreadGfxDevice(nullptr);
}

// Plays the list through a reader of its own over the list's bytes, so the position in the calling
// stream is untouched. The size test ends the loop if the bytes run out before an ending command
// is met.
void GfxDeviceWorker::PlayDisplayList(ThreadedDisplayList& list)
{
    ThreadedStreamBuffer reader(list.GetData(), list.GetSize());
    // The list's last command ends its replay.
    while (reader.GetReadPosition() < list.GetSize() && !RunCommand(reader, false))
    {
    }
}

// Runs commands on whichever thread calls it, with `ring` false: no waiting client is signalled
// through m_Reply and the worker's command count stays as it is. It stops at `size` or at the
// first command that ends a stream.
void GfxDeviceWorker::RunCommands(ThreadedStreamBuffer& stream, uint32_t size)
{
    while (stream.GetReadPosition() < size)
        if (RunCommand(stream, false))
            break;
}

// Gives the figures of the latest SnapshotStats, not live ones. The lock keeps a reader from
// seeing half of one frame's figures and half of the next.
void GfxDeviceWorker::CopyStats(GfxDeviceFrameStats& destination)
{
    std::lock_guard<std::mutex> lock(m_StatsLock);
    destination = m_Stats;
}

// Runs as part of a command, where the device's figures can be read without racing the calls that
// change them. Only the copy is shared with other threads, under the lock.
void GfxDeviceWorker::SnapshotStats()
{
    std::lock_guard<std::mutex> lock(m_StatsLock);
    m_Stats = m_Real->GetFrameStats();
}

namespace
{
// Queue nodes are interchangeable (a dequeued node need not be the one its
// payload came in), so every one has this size and the label "Thread".
constexpr size_t kCreationRequestNodeSize = 32;
static_assert(sizeof(LockFreeQueueNode) <= kCreationRequestNodeSize, "a request node holds the queue's link");
} // namespace

// The node belongs to the queue from here on and is freed by whoever dequeues it. The request
// stays the caller's and must live until its `done` is signalled. Queuing starts no work by
// itself: the GfxCmdProcessCreationRequests command drains the queue.
void GfxDeviceWorker::QueueCreationRequest(GpuProgramCreationRequest* request)
{
    LockFreeQueueNode* node = static_cast<LockFreeQueueNode*>(ORVEX_MALLOC(kMemThread, kCreationRequestNodeSize));
    m_CreationRequests->Enqueue(node, request);
}

// Drains the whole queue, so one command may serve several requests, and a later one may find
// nothing left to do. Results are written before the signal, so a woken caller finds both the
// program and its output complete.
void GfxDeviceWorker::ProcessCreationRequests()
{
    while (LockFreeQueueNode* node = m_CreationRequests->Dequeue())
    {
        GpuProgramCreationRequest* request = static_cast<GpuProgramCreationRequest*>(node->payload);
        *request->result = m_Real->CreateGpuProgram(request->programType, request->bytes, *request->output);
        // The caller frees the request once woken: nothing of it is read after.
        request->done->Signal();
        // The node is separate from the request, so it can still be freed after the caller has
        // been woken and has released its request.
        ORVEX_FREE(kMemThread, node);
    }
}

void GfxDeviceWorker::OnUnhandledCommand(int32_t id, ThreadedStreamBuffer& stream)
{
    (void)stream;
    // The fixed text is 42 characters and two 32-bit numbers take at most 11 each, so with the
    // final zero the longest message needs 65 of the 96 bytes.
    char message[96];
    std::snprintf(message, sizeof message, "Gfx command not handled: %d (Last command: %d)", id, m_LastCommand);
    ErrorString(message);
}

// ---------------------------------------------------------------- reading helpers

GfxBuffer* GfxDeviceWorker::RealBuffer(GfxBuffer* buffer) const
{
    return buffer ? static_cast<ThreadedBuffer*>(buffer)->real : nullptr;
}

// The client has back buffer records of its own, which the API device does not know, so those two
// are swapped for the device's current ones. Other surfaces are shared between both sides and pass
// through, null included.
RenderSurfaceBase* GfxDeviceWorker::RealSurface(RenderSurfaceBase* surface) const
{
    if (surface && surface == m_Client.m_BackBufferColor)
        return m_Real->GetBackBufferColorSurface();
    if (surface && surface == m_Client.m_BackBufferDepth)
        return m_Real->GetBackBufferDepthSurface();
    return surface;
}

// Fetches a command's data block in one of three ways: by pointer, copied through scratch, or in
// place. In all three the space read so far may be handed back, so the caller must hold its
// earlier values as copies, and an earlier in-place block must be finished with. The result is
// good until the next ReadStreamData or ReleaseStreamData.
const void* GfxDeviceWorker::ReadStreamData(ThreadedStreamBuffer& stream, bool ring, uint32_t size, bool pointerOnly)
{
    if (pointerOnly)
    {
        // Only the address is in the stream. The memory belongs to the writer's side and has to
        // stay valid until the command has used it.
        const void* data = Get<const void*>(stream);
        stream.ReadReleaseData();
        return data;
    }
    // A block larger than half the ring may never fit there in one piece, so it is gathered in
    // parts into scratch. In a ring of 8 MB, a block of 5 MB goes this way and one of 3 MB is read
    // in place. Other streams already hold their bytes in memory and skip the test.
    if (ring && size > stream.GetHalfCapacity())
    {
        m_Scratch.resize_uninitialized(size);
        stream.ReadStreamingData(m_Scratch.data(), size, 4, 4096);
        return m_Scratch.data();
    }
    // What the command read before the block is no longer needed: the writer
    // may refill that space while the block is awaited.
    stream.ReadReleaseData();
    return stream.GetReadDataPointer(size, 4);
}

// Called once the device has taken the data. It also frees the scratch memory, so one very large
// texture does not keep that much memory held; commands that skip this call leave the scratch for
// the next block to reuse.
void GfxDeviceWorker::ReleaseStreamData(ThreadedStreamBuffer& stream)
{
    stream.ReadReleaseData();
    m_Scratch.clear_dealloc();
}

// ---------------------------------------------------------------- the command dispatch

bool GfxDeviceWorker::RunCommand(ThreadedStreamBuffer& s, bool ring)
{
    GfxDevice& d = *m_Real;
    const int32_t id = Get<int32_t>(s);
    // Counts ring commands only, so a display list of 100 commands adds one, for its call. Relaxed
    // order is enough because the count guards no other data.
    if (ring)
        m_CommandsRun.fetch_add(1, std::memory_order_relaxed);
    switch (id)
    {
    case GfxCmdInvalidateState:
        d.InvalidateState();
        break;
    case GfxCmdSetMaxBufferedFrames:
        d.SetMaxBufferedFrames(Get<int32_t>(s));
        break;
    case GfxCmdClear:
    {
        const ClearRecord r = Get<ClearRecord>(s);
        d.Clear(r.flags, r.color, r.depth, r.stencil);
        break;
    }
    case GfxCmdSetInvertCulling:
        d.SetInvertCulling(GetBool(s));
        break;
    case GfxCmdSetForcedCullMode:
        d.SetForcedCullMode(Get<int32_t>(s));
        break;
    case GfxCmdSetInvertProjectionMatrix:
        d.SetInvertProjectionMatrix(GetBool(s));
        break;
    case GfxCmdBlendBarrier:
        d.BlendBarrier();
        break;
    case GfxCmdSetBlendState:
        d.SetBlendState(Get<const DeviceBlendState*>(s));
        break;
    case GfxCmdSetDepthState:
        d.SetDepthState(Get<const DeviceDepthState*>(s));
        break;
    case GfxCmdSetStencilState:
    {
        // The first value goes into a local before the second is read. C++ does not fix the order
        // in which call arguments are evaluated, so two reads inside one call could take the
        // values in the wrong order. The other cases with several arguments follow the same
        // pattern.
        const DeviceStencilState* state = Get<const DeviceStencilState*>(s);
        d.SetStencilState(state, Get<int32_t>(s));
        break;
    }
    case GfxCmdSetRasterState:
        d.SetRasterState(Get<const DeviceRasterState*>(s));
        break;
    case GfxCmdSetSRGBWrite:
        d.SetSRGBWrite(GetBool(s));
        break;
    case GfxCmdSetWorldMatrix:
        d.SetWorldMatrix(Get<Matrix4x4f>(s));
        break;
    case GfxCmdSetViewMatrix:
        d.SetViewMatrix(Get<Matrix4x4f>(s));
        break;
    case GfxCmdSetProjectionMatrix:
        d.SetProjectionMatrix(Get<Matrix4x4f>(s));
        break;
    case GfxCmdSetStereoMatrix:
    {
        const int32_t eye = Get<int32_t>(s);
        const int32_t kind = Get<int32_t>(s);
        d.SetStereoMatrix(eye, kind, Get<Matrix4x4f>(s));
        break;
    }
    case GfxCmdUpdateStereoViewProjection:
        d.UpdateStereoViewProjection(Get<int32_t>(s));
        break;
    case GfxCmdSetStereoActiveEye:
        d.SetStereoActiveEye(Get<int32_t>(s));
        break;
    case GfxCmdSaveStereoConstants:
        d.SaveStereoConstants();
        break;
    case GfxCmdRestoreStereoConstants:
        d.RestoreStereoConstants();
        break;
    case GfxCmdSetMirroredFrontFace:
        d.SetMirroredFrontFace(GetBool(s));
        break;
    case GfxCmdSetViewport:
        d.SetViewport(Get<RectInt>(s));
        break;
    case GfxCmdSetStereoViewport:
    {
        const int32_t eye = Get<int32_t>(s);
        d.SetStereoViewport(eye, Get<RectInt>(s));
        break;
    }
    case GfxCmdSetStereoScissorRects:
    {
        const RectInt left = Get<RectInt>(s);
        d.SetStereoScissorRects(left, Get<RectInt>(s));
        break;
    }
    case GfxCmdSetScissorRect:
        d.SetScissorRect(Get<RectInt>(s));
        break;
    case GfxCmdDisableScissor:
        d.DisableScissor();
        break;
    case GfxCmdSetTextures:
    {
        const int32_t stage = Get<int32_t>(s);
        const int32_t count = Get<int32_t>(s);
        GfxTextureParam textures[64];
        for (int i = 0; i < count && i < 64; ++i)
            textures[i] = Get<GfxTextureParam>(s);
        d.SetTextures(stage, count, textures);
        break;
    }
    case GfxCmdSetTextureParams:
    {
        TextureID texture;
        texture.m_ID = Get<int32_t>(s);
        const TextureSamplerDesc desc = Get<TextureSamplerDesc>(s);
        d.SetTextureParams(texture, desc.dimension, desc);
        break;
    }
    case GfxCmdSetShaders:
    {
        // The programs in the record decide what follows: a stage without one has no size and no
        // bytes in the stream, so skipping it must not read anything. A stage with a size of zero
        // or less passes null and 0.
        const ShadersRecord r = Get<ShadersRecord>(s);
        // Each stage with a program: its values' size and the values, in place.
        const uint8_t* values[GfxDevice::kShaderStageSlots] = {};
        uint32_t sizes[GfxDevice::kShaderStageSlots] = {};
        for (int stage = 0; stage < GfxDevice::kShaderStageSlots; ++stage)
        {
            if (!r.programs[stage])
                continue;
            const int32_t size = Get<int32_t>(s);
            sizes[stage] = size > 0 ? uint32_t(size) : 0;
            // Read directly and not through ReadStreamData, which would release the space of the
            // earlier stages' values while their pointers are still needed for the call below.
            values[stage] = sizes[stage] ? static_cast<const uint8_t*>(s.GetReadDataPointer(sizes[stage], 4)) : nullptr;
        }
        d.SetShadersThreadable(r.programs, r.params, values, sizes);
        // The draws that follow write the builtin matrices their programs
        // read: no change is left pending past a binding.
        d.ClearMatrixChangeBits();
        break;
    }
    case GfxCmdApplyShaderProperties:
    {
        const uint64_t size = Get<uint64_t>(s);
        // The image is used where it lies and the sheet is only a view of it, so both must last
        // until ApplyShaderProperties returns. Nothing else may be read from the stream before
        // then.
        const void* image = ReadStreamData(s, ring, uint32_t(size));
        // A read-only view of the image for the call; an image that holds no
        // whole sheet applies nothing.
        ShaderPropertySheet sheet;
        if (image && sheet.ReadFlatView(const_cast<void*>(image), size_t(size)))
            d.ApplyShaderProperties(sheet);
        break;
    }
    case GfxCmdUpdateConstantBuffer:
    {
        // All three values are copied out before the block is fetched, since fetching it gives
        // their space back. Without data the device gets null together with the size.
        const int32_t nameId = Get<int32_t>(s);
        const uint32_t size = Get<uint32_t>(s);
        const bool hasData = GetBool(s);
        d.UpdateConstantBuffer(nameId, size, hasData ? ReadStreamData(s, ring, size) : nullptr);
        break;
    }
    case GfxCmdLinkStereoConstantBuffers:
    {
        // Used in place without a copy, because nothing is read or released between this and the
        // device call.
        const int32_t* v = Peek<int32_t[4]>(s)[0];
        d.LinkStereoConstantBuffers(v[0], v[1], v[2], uint32_t(v[3]));
        break;
    }
    case GfxCmdCreateColorSurfacePlatform:
    case GfxCmdCreateDepthSurfacePlatform:
    {
        RenderSurfaceBase* surface = Get<RenderSurfaceBase*>(s);
        const uint32_t flags = Get<uint32_t>(s);
        bool* result = Get<bool*>(s);
        const bool ok = id == GfxCmdCreateColorSurfacePlatform ? d.CreateColorSurfacePlatform(surface, flags)
                                                               : d.CreateDepthSurfacePlatform(surface, flags);
        // The caller went on without the answer: the record says it failed,
        // so it is never attached.
        if (!ok && surface)
            surface->flags |= kSurfaceCreateNeverUsed;
        if (result)
            *result = ok;
        break;
    }
    case GfxCmdReleaseTemporaryColorSurface:
        d.ReleaseTemporaryColorSurface(Get<RenderSurfaceBase*>(s));
        break;
    case GfxCmdReleaseTemporaryDepthSurface:
        d.ReleaseTemporaryDepthSurface(Get<RenderSurfaceBase*>(s));
        break;
    case GfxCmdReuseTemporaryColorSurface:
    {
        RenderSurfaceBase* surface = Get<RenderSurfaceBase*>(s);
        d.ReuseTemporaryColorSurface(surface, Get<uint32_t>(s));
        break;
    }
    case GfxCmdReuseTemporaryDepthSurface:
    {
        RenderSurfaceBase* surface = Get<RenderSurfaceBase*>(s);
        const int32_t which = Get<int32_t>(s);
        d.ReuseTemporaryDepthSurface(surface, which, Get<uint32_t>(s));
        break;
    }
    case GfxCmdSetSurfaceTextureLevel:
    {
        RenderSurfaceBase* surface = Get<RenderSurfaceBase*>(s);
        TextureID previous;
        previous.m_ID = Get<int32_t>(s);
        d.SetSurfaceTextureLevel(surface, previous);
        break;
    }
    case GfxCmdDestroyRenderSurfacePlatform:
    {
        RenderSurfaceBase* surface = Get<RenderSurfaceBase*>(s);
        // A destroyed surface stops being one of the API device's targets.
        for (RenderSurfaceBase*& active : d.m_ActiveColor)
            if (active == surface)
                active = nullptr;
        if (d.m_ActiveDepth == surface)
            d.m_ActiveDepth = nullptr;
        d.DestroyRenderSurfacePlatform(surface);
        break;
    }
    case GfxCmdBeginRenderPass:
    {
        // Rebuilt here with the API device's surfaces; the pass's own checks
        // run again on it.
        RenderPassSetup setup;
        // Each list is preceded by its count: the sub-passes first, each with its inputs, colours
        // and flag, then the attachments, and last the index of the depth attachment. A field
        // added to the pass must be written and read at the same place in this order.
        const uint64_t subPasses = Get<uint64_t>(s);
        for (uint64_t i = 0; i < subPasses; ++i)
        {
            RenderSubPass sub;
            const uint64_t inputs = Get<uint64_t>(s);
            for (uint64_t k = 0; k < inputs; ++k)
                sub.inputAttachments.push_back(Get<int32_t>(s));
            const uint64_t colors = Get<uint64_t>(s);
            for (uint64_t k = 0; k < colors; ++k)
                sub.colorAttachments.push_back(Get<int32_t>(s));
            sub.flag = GetBool(s);
            setup.subPasses.push_back(sub);
        }
        const uint64_t attachments = Get<uint64_t>(s);
        for (uint64_t i = 0; i < attachments; ++i)
        {
            RenderPassAttachment a = Get<RenderPassAttachment>(s);
            // Attachments are copied out of the stream first, so the surface is replaced in the
            // copy and never in the recorded bytes, which a display list may play again.
            a.surface = RealSurface(a.surface);
            setup.attachments.push_back(a);
        }
        setup.depthAttachment = Get<int32_t>(s);
        BeginRenderPass(d, setup);
        break;
    }
    case GfxCmdNextSubPass:
        NextSubPass(d);
        break;
    case GfxCmdEndRenderPass:
        EndRenderPass(d);
        break;
    case GfxCmdDiscardContents:
        d.DiscardContents(RealSurface(Get<RenderSurfaceBase*>(s)));
        break;
    case GfxCmdSetRenderTargets:
    {
        // The setup is a copy as well, so a recorded list keeps the client's surfaces and finds
        // the current back buffer each time it is played.
        RenderTargetSetup setup = Get<RenderTargetSetup>(s);
        for (RenderSurfaceBase*& c : setup.color)
            c = RealSurface(c);
        setup.depth = RealSurface(setup.depth);
        d.SetRenderTargets(setup);
        break;
    }
    case GfxCmdResolveColorSurface:
    {
        RenderSurfaceBase* source = RealSurface(Get<RenderSurfaceBase*>(s));
        d.ResolveColorSurface(source, RealSurface(Get<RenderSurfaceBase*>(s)));
        break;
    }
    case GfxCmdResolveDepthIntoTexture:
    {
        RenderSurfaceBase* color = RealSurface(Get<RenderSurfaceBase*>(s));
        d.ResolveDepthIntoTexture(color, RealSurface(Get<RenderSurfaceBase*>(s)));
        break;
    }
    case GfxCmdSetSurfaceFlags:
    {
        RenderSurfaceBase* surface = Get<RenderSurfaceBase*>(s);
        d.SetSurfaceFlags(surface, Get<uint32_t>(s));
        break;
    }
    case GfxCmdGenerateMips:
        d.GenerateMips(RealSurface(Get<RenderSurfaceBase*>(s)));
        break;
    case GfxCmdRegisterNativeTexture:
    {
        TextureID texture;
        texture.m_ID = Get<int32_t>(s);
        // The handle always travels as 64 bits and is narrowed to the size of a pointer only here,
        // so the record has one layout on every platform.
        const uint64_t native = Get<uint64_t>(s);
        d.RegisterNativeTexture(texture, uintptr_t(native), Get<int32_t>(s));
        break;
    }
    case GfxCmdUnregisterNativeTexture:
    {
        TextureID texture;
        texture.m_ID = Get<int32_t>(s);
        d.UnregisterNativeTexture(texture);
        break;
    }
    case GfxCmdUploadTexture2D:
    case GfxCmdUploadTextureSubData2D:
    case GfxCmdUploadTextureCube:
    case GfxCmdUploadTexture3D:
    case GfxCmdUploadTexture2DArray:
    case GfxCmdUploadTextureCubeArray:
    {
        // Six uploads share one record, and some fields change meaning with the command:
        // `dimensionOrLevel` is the dimension for a 2D upload, the mip level for a sub-data upload
        // and a size for a cube. The record is copied because reading the pixels releases its
        // space.
        const TextureUploadRecord r = Get<TextureUploadRecord>(s);
        const bool hasData = GetBool(s);
        const uint8_t* data = hasData ? static_cast<const uint8_t*>(ReadStreamData(s, ring, r.dataSize)) : nullptr;
        TextureID texture;
        texture.m_ID = r.texture;
        // Full uploads take the format as a GraphicsFormat, while the sub-data upload passes the
        // record's plain number on.
        const GraphicsFormat format = GraphicsFormat(uint32_t(r.format));
        if (id == GfxCmdUploadTexture2D)
            d.UploadTexture2D(texture, r.dimensionOrLevel, data, r.dataSize, r.width, r.height, format, r.mipCount,
                              r.uploadFlags);
        else if (id == GfxCmdUploadTextureSubData2D)
            d.UploadTextureSubData2D(texture, data, r.dataSize, r.dimensionOrLevel, r.x, r.y, r.width, r.height,
                                     r.format);
        else if (id == GfxCmdUploadTextureCube)
            d.UploadTextureCube(texture, data, r.dataSize, size_t(uint32_t(r.dimensionOrLevel)), r.width, format,
                                r.mipCount, r.uploadFlags);
        else if (id == GfxCmdUploadTexture3D)
            d.UploadTexture3D(texture, data, r.dataSize, r.width, r.height, r.depth, format, r.mipCount, r.uploadFlags);
        else if (id == GfxCmdUploadTexture2DArray)
            d.UploadTexture2DArray(texture, data, r.dataSize, r.width, r.height, r.depth, format, r.mipCount,
                                   r.uploadFlags);
        else
            d.UploadTextureCubeArray(texture, data, r.dataSize, r.width, r.depth, format, r.mipCount, r.uploadFlags);
        // Only after the upload call has returned, because `data` may point into the ring or into
        // the scratch memory that is freed here.
        ReleaseStreamData(s);
        break;
    }
    case GfxCmdDeleteTexture:
    {
        TextureID texture;
        texture.m_ID = Get<int32_t>(s);
        d.DeleteTexture(texture);
        break;
    }
    case GfxCmdFreeTextureID:
    {
        TextureID texture;
        texture.m_ID = Get<int32_t>(s);
        d.FreeTextureID(texture);
        break;
    }
    case GfxCmdCreateSparseTexture:
    {
        int32_t v[5];
        std::memcpy(v, Peek<int32_t[5]>(s), sizeof v);
        // The result lives with the caller, which waits on m_Reply. It is therefore written before
        // the signal; afterwards the pointer may no longer be valid. The copy, screenshot and
        // readback commands work the same way.
        uint64_t* result = Get<uint64_t*>(s);
        TextureID texture;
        texture.m_ID = v[0];
        *result = d.CreateSparseTexture(texture, v[1], v[2], v[3], v[4]);
        if (ring)
            m_Reply.Signal();
        break;
    }
    case GfxCmdUploadSparseTextureTile:
    {
        int32_t v[6];
        // Copied and not kept as a pointer: v[4] is the byte count of the block that follows, and
        // v[0] to v[5] are used after that block's read has released this space.
        std::memcpy(v, Peek<int32_t[6]>(s), sizeof v);
        const bool hasData = GetBool(s);
        const uint8_t* data = hasData ? static_cast<const uint8_t*>(ReadStreamData(s, ring, uint32_t(v[4]))) : nullptr;
        TextureID texture;
        texture.m_ID = v[0];
        d.UploadSparseTextureTile(texture, v[1], v[2], v[3], data, v[5], hasData ? size_t(uint32_t(v[4])) : 0);
        ReleaseStreamData(s);
        break;
    }
    case GfxCmdCopyTexture:
    {
        TextureID source, destination;
        source.m_ID = Get<int32_t>(s);
        destination.m_ID = Get<int32_t>(s);
        d.CopyTexture(source, destination);
        break;
    }
    case GfxCmdCopyTextureElement:
    {
        int32_t v[6];
        std::memcpy(v, Peek<int32_t[6]>(s), sizeof v);
        bool* result = Get<bool*>(s);
        TextureID source, destination;
        source.m_ID = v[0];
        destination.m_ID = v[3];
        *result = d.CopyTextureElement(source, v[1], v[2], destination, v[4], v[5]);
        if (ring)
            m_Reply.Signal();
        break;
    }
    case GfxCmdCopyTextureRegion:
    {
        int32_t v[12];
        std::memcpy(v, Peek<int32_t[12]>(s), sizeof v);
        // Read after the twelve numbers, in the order written, and filled before the reply that
        // lets the caller go on.
        bool* result = Get<bool*>(s);
        TextureID source, destination;
        source.m_ID = v[0];
        destination.m_ID = v[7];
        *result =
            d.CopyTextureRegion(source, v[1], v[2], v[3], v[4], v[5], v[6], destination, v[8], v[9], v[10], v[11]);
        if (ring)
            m_Reply.Signal();
        break;
    }
    case GfxCmdBeginFrame:
        d.BeginFrame();
        break;
    case GfxCmdEndFrame:
        d.EndFrame();
        break;
    case GfxCmdPresentFrame:
    {
        const PresentRecord r = Get<PresentRecord>(s);
        // -1 is the present of every display, the back-end's own.
        if (r.argument == -1)
            d.PresentFrameImpl();
        else
            d.PresentFrame(r.argument);
        // Taken after the present and before the signal, so a client woken by m_Present copies the
        // figures of the frame just shown.
        SnapshotStats();
        // The record itself says whether a client waits for this present, so the signal does not
        // depend on `ring` as the replies do.
        if (r.signal)
            m_Present.Signal();
        break;
    }
    case GfxCmdFlushCommands:
        d.FlushCommands();
        break;
    case GfxCmdFinishCommands:
        d.FinishCommands();
        // Signalled when the device's finish has returned, so a waiting client knows that the work
        // written before this command has been dealt with.
        if (ring)
            m_Reply.Signal();
        break;
    case GfxCmdInsertCPUFence:
    {
        // Only this thread advances the count; 0 never names a passed fence.
        uint32_t passed = m_FenceCounter.load(std::memory_order_relaxed) + 1;
        // The count wraps: after 4,294,967,295 the sum is 0, which is skipped, and the next fence
        // is number 1. Code that numbers fences on the other side has to skip 0 in the same way to
        // stay in step.
        if (passed == 0)
            passed = 1;
        // Stored before the signal and with release order, so a thread that wakes and loads the
        // count with acquire order also sees what this thread did before the fence.
        m_FenceCounter.store(passed, std::memory_order_release);
        m_Fence.Signal();
        break;
    }
    case GfxCmdImmediateEnd:
    {
        const int32_t primitive = Get<int32_t>(s);
        const uint32_t count = Get<uint32_t>(s);
        const uint32_t channels = Get<uint32_t>(s);
        // The byte size is worked out from the vertex count, so both sides must agree on the size
        // of ImmediateVertexData. The device is given the same bytes as plain floats.
        const void* vertices = ReadStreamData(s, ring, uint32_t(count * sizeof(GfxDevice::ImmediateVertexData)));
        d.DrawImmediate(primitive, static_cast<const float*>(vertices), count, channels);
        break;
    }
    case GfxCmdRunOnRealDevice:
    {
        // Runs any function with the real device on the thread playing the stream, which is the
        // worker for ring commands. `argument` is passed through untouched and must stay valid
        // until the function has run. The function must not wait for the client, which may itself
        // be waiting for this reply.
        void (*function)(GfxDevice&, void*) = Get<void (*)(GfxDevice&, void*)>(s);
        void* argument = Get<void*>(s);
        function(d, argument);
        if (ring)
            m_Reply.Signal();
        break;
    }
    case GfxCmdCaptureScreenshot:
    {
        int32_t v[4];
        std::memcpy(v, Peek<int32_t[4]>(s), sizeof v);
        uint8_t* rgba = Get<uint8_t*>(s);
        bool* result = Get<bool*>(s);
        *result = d.CaptureScreenshot(v[0], v[1], v[2], v[3], rgba);
        if (ring)
            m_Reply.Signal();
        break;
    }
    case GfxCmdReadbackImage:
    {
        GfxImageReference* image = Get<GfxImageReference*>(s);
        int32_t v[6];
        std::memcpy(v, Peek<int32_t[6]>(s), sizeof v);
        bool* result = Get<bool*>(s);
        *result = d.ReadbackImage(*image, v[0], v[1], v[2], v[3], v[4], v[5]);
        if (ring)
            m_Reply.Signal();
        break;
    }
    case GfxCmdGrabIntoRenderTexture:
    {
        RenderSurfaceBase* destination = RealSurface(Get<RenderSurfaceBase*>(s));
        RenderSurfaceBase* resolve = RealSurface(Get<RenderSurfaceBase*>(s));
        int32_t v[4];
        std::memcpy(v, Peek<int32_t[4]>(s), sizeof v);
        d.GrabIntoRenderTexture(destination, resolve, v[0], v[1], v[2], v[3]);
        break;
    }
    case GfxCmdRestoreStateAfterExternalRendering:
        d.RestoreStateAfterExternalRendering();
        // Rendering done elsewhere may have remade the back buffer.
        m_Client.CopyBackBufferRecords();
        // The records are copied before the reply, so the waiting client goes on with the new back
        // buffer.
        if (ring)
            m_Reply.Signal();
        break;
    case GfxCmdResetFrameStats:
        d.ResetFrameStats();
        break;
    case GfxCmdBeginStatsTimer:
        d.BeginStatsTimer();
        // Begins a fresh total of waiting time for this timer. m_WaitNanoseconds keeps counting
        // across timers and is not reset here.
        m_TimerWaitNanoseconds = 0;
        break;
    case GfxCmdEndStatsTimer:
    {
        // Asked before the timer is ended, because ending it may change the flag that tells which
        // of the two times is being measured.
        const bool frameTimer = d.GetFrameStats().timerRunning;
        d.EndStatsTimer();
        // The statistics show the time the worker was busy, not the time it
        // slept waiting for commands.
        GfxDeviceFrameStats& stats = d.GetFrameStatsForUpdate();
        // Nanoseconds to seconds: a wait of 2,000,000 ns gives 0.002, so a measured 0.010 becomes
        // 0.008 seconds of work.
        const float slept = float(double(m_TimerWaitNanoseconds) * 1e-9);
        (frameTimer ? stats.frameTime : stats.secondaryTime) -= slept;
        break;
    }
    case GfxCmdSaveStats:
        d.SaveStats();
        break;
    case GfxCmdRestoreStats:
        d.RestoreStats();
        break;
    case GfxCmdSynchronizeStats:
        SnapshotStats();
        if (ring)
            m_Reply.Signal();
        break;
    case GfxCmdSetDepthBias:
    {
        const float bias = Get<float>(s);
        d.SetDepthBias(bias, Get<float>(s));
        break;
    }
    case GfxCmdSetWireframe:
        d.SetWireframe(GetBool(s));
        break;
    case GfxCmdQuit:
        // The device is given up before the reply, so the waiting thread can acquire it at once.
        // RunLoop still touches the ring after the reply, so ring and worker must live until
        // WaitForThreadExit has returned.
        d.ReleaseThreadOwnership();
        if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(m_Real))
            threadable->SetRunningOnWorkerThread(false);
        m_Reply.Signal();
        return true;
    case GfxCmdCreateBuffer:
    {
        // The client already holds the proxy and may write commands that use it before the real
        // buffer exists. Stream order makes this work: the later commands run after `real` has
        // been set here.
        ThreadedBuffer* proxy = Get<ThreadedBuffer*>(s);
        const bool hasData = GetBool(s);
        const uint32_t flags = Get<uint32_t>(s);
        const void* data =
            hasData ? ReadStreamData(s, ring, proxy->GetSize(), (flags & kGfxBufferDataByPointer) != 0) : nullptr;
        proxy->real = d.CreateBuffer(proxy->GetDesc(), data, flags);
        break;
    }
    case GfxCmdScheduleGeometryJobs:
    {
        const JobFunc job = Get<JobFunc>(s);
        const int32_t count = Get<int32_t>(s);
        dynamic_array<GeometryJobDesc> descs(kMemTempAlloc);
        descs.resize_uninitialized(size_t(count > 0 ? count : 0));
        for (int32_t i = 0; i < count; ++i)
        {
            descs[i] = Get<GeometryJobDesc>(s);
            // The API device maps the buffers behind the proxies.
            descs[i].vertexBuffer = RealBuffer(descs[i].vertexBuffer);
            descs[i].indexBuffer = RealBuffer(descs[i].indexBuffer);
        }
        d.ScheduleGeometryJobs(job, descs.data(), count);
        break;
    }
    case GfxCmdEndGeometryJob:
        // The client checked the handle in its own table, and waits: its
        // caller may reuse the job's record once the end returns.
        d.EndGeometryJobSlot(uint32_t(Get<int32_t>(s)) & 0xFFFFFFu);
        if (ring)
            m_Reply.Signal();
        break;
    case GfxCmdFinishGeometryJobsForFrame:
        d.FinishGeometryJobsForFrame();
        break;
    case GfxCmdReleaseSharedMeshData:
        d.ReleaseSharedMeshData(Get<SharedMeshData*>(s));
        break;
    case GfxCmdReleaseSharedTextureData:
        d.ReleaseSharedTextureData(Get<SharedTextureData*>(s));
        break;
    case GfxCmdCreateGPUSkinPoseBuffer:
    {
        ThreadedGPUSkinPoseBuffer* proxy = Get<ThreadedGPUSkinPoseBuffer*>(s);
        proxy->real = d.CreateGPUSkinPoseBuffer();
        break;
    }
    case GfxCmdDeleteGPUSkinPoseBuffer:
    {
        ThreadedGPUSkinPoseBuffer* proxy = Get<ThreadedGPUSkinPoseBuffer*>(s);
        // The real buffer may be missing if the device made none. The proxy is freed in any case,
        // and here on purpose: commands written before this one still named it, and by now they
        // have all run.
        if (proxy->real)
            d.DeleteGPUSkinPoseBuffer(proxy->real);
        DeleteWithLabel(proxy, kMemGfxThread);
        break;
    }
    case GfxCmdUpdateSkinPoseBuffer:
    {
        ThreadedGPUSkinPoseBuffer* proxy = Get<ThreadedGPUSkinPoseBuffer*>(s);
        const int32_t bones = Get<int32_t>(s);
        // With no bones the stream holds no block, so none may be read and the device gets null
        // with a count of 0. Otherwise the block is one matrix for each bone.
        const void* data = bones ? ReadStreamData(s, ring, uint32_t(bones) * uint32_t(sizeof(Matrix4x4f))) : nullptr;
        if (proxy->real)
            d.UpdateSkinPoseBuffer(proxy->real, static_cast<const Matrix4x4f*>(data), bones);
        break;
    }
    case GfxCmdSkinOnGPU:
    {
        const SkinOnGPURecord r = Get<SkinOnGPURecord>(s);
        GPUSkinVertexStream input;
        input.buffer = RealBuffer(r.input);
        input.stride = r.inputStride;
        // Buffers and pose are proxies and are each exchanged for the real one. The pose is
        // optional, and null is passed on when the record has none.
        d.SkinOnGPU(input, RealBuffer(r.boneData), r.pose ? r.pose->real : nullptr, RealBuffer(r.output), r.vertexCount,
                    r.bonesPerVertex, r.channels, r.flushNow != 0);
        break;
    }
    case GfxCmdDeleteBuffer:
    {
        // Deletion goes through the stream like any other use, so the draws and updates written
        // earlier have finished with the proxy when it is freed. No command after this one may
        // name it.
        ThreadedBuffer* proxy = Get<ThreadedBuffer*>(s);
        if (proxy->real)
            d.DeleteBuffer(proxy->real);
        DeleteWithLabel(proxy, kMemGfxThread);
        break;
    }
    case GfxCmdUpdateBuffer:
    {
        const BufferUpdateRecord r = Get<BufferUpdateRecord>(s);
        const uint32_t flags = uint32_t(r.flags);
        // The block's size is not in the record: it is the proxy's whole size, so an update
        // replaces the complete buffer. With the by-pointer flag only an address is read from the
        // stream.
        const void* data =
            r.hasData ? ReadStreamData(s, ring, r.buffer->GetSize(), (flags & kGfxBufferDataByPointer) != 0) : nullptr;
        if (r.buffer->real)
            d.UpdateBuffer(r.buffer->real, data, flags);
        break;
    }
    case GfxCmdEndBufferWrite:
    {
        const BufferWriteRecord r = Get<BufferWriteRecord>(s);
        const void* data = ReadStreamData(s, ring, uint32_t(r.size));
        GfxBuffer* real = r.buffer->real;
        // For a buffer of 4,096 bytes, a write of 200 at offset 4,000 would end at 4,200, so it is
        // reported and dropped. With no real buffer the data is dropped without a message.
        if (real && uint64_t(r.offset) + uint64_t(r.size) > real->GetSize())
            // The bytes are read past; the buffer is left as it was.
            ErrorString("Illegal offset/size in BeginBufferWrite()");
        else if (real)
            d.UpdateBufferRange(real, uint32_t(r.offset), uint32_t(r.size), data);
        break;
    }
    case GfxCmdDrawBuffers:
    case GfxCmdDrawBuffersInstanced:
    {
        const DrawRecord r = Get<DrawRecord>(s);
        VertexStreamSource streams[16];
        for (int i = 0; i < r.streamCount && i < 16; ++i)
        {
            streams[i] = Get<VertexStreamSource>(s);
            streams[i].buffer = RealBuffer(streams[i].buffer);
        }
        DrawBuffersRange ranges[64];
        dynamic_array<DrawBuffersRange> many(kMemTempAlloc);
        DrawBuffersRange* rangeData = ranges;
        // Up to 64 ranges stay on the stack and a larger draw takes temporary memory. `rangeData`
        // points at whichever is in use and must not be used after this case.
        if (r.rangeCount > 64)
        {
            many.resize_uninitialized(size_t(r.rangeCount));
            rangeData = many.data();
        }
        for (int i = 0; i < r.rangeCount; ++i)
            rangeData[i] = Get<DrawBuffersRange>(s);
        GfxBuffer* index = RealBuffer(reinterpret_cast<GfxBuffer*>(r.indexBuffer));
        // The client's declaration is exchanged for one the API device made, as the buffers are.
        // The instanced draw below takes just the first range.
        VertexDeclaration* declaration = ResolveAPIDeclaration(d, r.declaration);
        if (id == GfxCmdDrawBuffers)
            d.DrawBuffers(index, streams, r.streamCount, rangeData, r.rangeCount, declaration);
        else
            d.DrawBuffersInstanced(index, streams, r.streamCount, rangeData[0], declaration, r.instanceChannels);
        break;
    }
    case GfxCmdDrawBuffersIndirect:
    {
        const DrawIndirectRecord r = Get<DrawIndirectRecord>(s);
        VertexStreamSource streams[16];
        const int32_t count = r.streamCount < 0 ? 0 : r.streamCount > 16 ? 16 : r.streamCount;
        for (int i = 0; i < count; ++i)
        {
            streams[i] = Get<VertexStreamSource>(s);
            streams[i].buffer = RealBuffer(streams[i].buffer);
        }
        const DrawBuffersRange range = Get<DrawBuffersRange>(s);
        d.DrawBuffersIndirect(RealBuffer(reinterpret_cast<GfxBuffer*>(r.indexBuffer)), streams, count, range,
                              ResolveAPIDeclaration(d, r.declaration), r.arguments, r.offset);
        break;
    }
    case GfxCmdDynamicVBOReleaseChunk:
    {
        // A changeable copy, because GetChunk fills in the handle's vertex and index pointers for
        // the copying below.
        HandleChunkReleaseRecord r = Get<HandleChunkReleaseRecord>(s);
        DynamicVBO& vbo = d.GetDynamicVBO();
        // A lost device takes no geometry: the bytes are only consumed. The
        // store keeps the handle's chunk number, so the client's later draws
        // of the handle find the chunk.
        const bool ok = d.IsValidState() && vbo.GetChunk(r.stride, r.vertexCount, r.indexCount, r.topology, r.handle);
        // Null pointers make the copies below skip while the blocks are still read, which keeps
        // the stream in step with the next command.
        if (!ok)
            r.handle.vertices = r.handle.indices = nullptr;
        if (r.vertexCount)
        {
            const void* bytes = ReadStreamData(s, ring, r.stride * r.vertexCount);
            // The vertices are copied before the index block is read, because that read may hand
            // the vertex block's space back to the writer. With a stride of 24 and 4 vertices this
            // is 96 bytes.
            if (r.handle.vertices)
                std::memcpy(r.handle.vertices, bytes, size_t(r.stride) * r.vertexCount);
        }
        if (r.indexCount)
        {
            // Indices are 16 bits each, so 36 of them take 72 bytes.
            const void* bytes = ReadStreamData(s, ring, r.indexCount * 2);
            if (r.handle.indices)
                std::memcpy(r.handle.indices, bytes, size_t(r.indexCount) * 2);
        }
        if (ok)
            vbo.ReleaseChunk(r.handle, r.vertexCount, r.indexCount);
        break;
    }
    case GfxCmdDynamicVBODrawChunk:
    {
        const HandleChunkDrawRecord r = Get<HandleChunkDrawRecord>(s);
        DynamicVBODrawRange stackRanges[16];
        dynamic_array<DynamicVBODrawRange> many(kMemTempAlloc);
        DynamicVBODrawRange* ranges = stackRanges;
        // Up to 16 ranges stay on the stack. They are read even when the device is lost, since
        // only the draw is skipped and the next command has to be found after them.
        if (r.rangeCount > 16)
        {
            many.resize_uninitialized(r.rangeCount);
            ranges = many.data();
        }
        for (uint32_t i = 0; i < r.rangeCount; ++i)
            ranges[i] = Get<DynamicVBODrawRange>(s);
        // Without ranges the store gets null and 0 rather than a pointer to unset entries.
        if (d.IsValidState())
            d.GetDynamicVBO().DrawChunk(r.handle, r.shaderChannels, r.chunkChannels,
                                        ResolveAPIDeclaration(d, r.declaration), r.rangeCount ? ranges : nullptr,
                                        int(r.rangeCount));
        break;
    }
    case GfxCmdDynamicVBOReleaseOpenChunk:
    {
        const ChunkReleaseRecord r = Get<ChunkReleaseRecord>(s);
        DynamicVBO& vbo = d.GetDynamicVBO();
        void* vertices = nullptr;
        uint16_t* indices = nullptr;
        // A lost device takes no geometry: the bytes are only consumed.
        const bool ok = d.IsValidState() && vbo.GetChunk(r.stride, r.vertexCount, r.indexCount, r.topology, &vertices,
                                                         r.indexCount ? &indices : nullptr);
        // As with handle chunks, the bytes are read whether or not there is memory to copy them
        // to, and the vertex copy is finished before the index block is fetched.
        const void* vertexBytes = ReadStreamData(s, ring, r.stride * r.vertexCount);
        if (ok && vertices)
            std::memcpy(vertices, vertexBytes, size_t(r.stride) * r.vertexCount);
        if (r.indexCount)
        {
            const void* indexBytes = ReadStreamData(s, ring, r.indexCount * 2);
            if (ok && indices)
                std::memcpy(indices, indexBytes, size_t(r.indexCount) * 2);
        }
        if (ok)
            vbo.ReleaseChunk(r.vertexCount, r.indexCount);
        break;
    }
    case GfxCmdDynamicVBODrawOpenChunk:
    {
        const ChunkDrawRecord r = Get<ChunkDrawRecord>(s);
        // Draws with the chunk that the store last released, so this command must follow its
        // GfxCmdDynamicVBOReleaseOpenChunk with no other open chunk in between.
        if (d.IsValidState())
            d.GetDynamicVBO().DrawChunk(r.layout, r.instanceCount);
        break;
    }
    case GfxCmdAdvanceDynamicVBOFrame:
    {
        const uint32_t frame = Get<uint32_t>(s);
        const uint32_t ended = Get<uint32_t>(s);
        d.m_DynamicVBOFrame = frame;
        // The pointer is loaded directly instead of through GetDynamicVBO, so a device that has no
        // store yet is left without one. The frame number is set before the store is told of the
        // new frame.
        if (DynamicVBO* vbo = d.m_DynamicVBO.load(std::memory_order_acquire))
            vbo->NewFrame(ended);
        break;
    }
    case GfxCmdDeallocRenderSurface:
        d.DeallocRenderSurface(Get<RenderSurfaceBase*>(s));
        break;
    case GfxCmdAliasRenderSurface:
    {
        RenderSurfaceBase* destination = Get<RenderSurfaceBase*>(s);
        // The destination is passed as written, and only the source may be the client's back
        // buffer record.
        d.AliasRenderSurface(destination, RealSurface(Get<RenderSurfaceBase*>(s)));
        break;
    }
    case GfxCmdReleaseThreadOwnership:
        d.ReleaseThreadOwnership();
        // While the id is empty the device belongs to no thread. The reply comes after both steps,
        // so the waiting thread can acquire the device straight away; GfxCmdAcquireThreadOwnership
        // must run before the worker makes further device calls.
        SetRealGfxDeviceThread(std::thread::id());
        if (ring)
            m_Reply.Signal();
        break;
    case GfxCmdAcquireThreadOwnership:
        d.AcquireThreadOwnership();
        SetRealGfxDeviceThread(std::this_thread::get_id());
        if (ring)
            m_Reply.Signal();
        break;
    case GfxCmdDrawNullGeometry:
    {
        const int32_t topology = Get<int32_t>(s);
        const uint32_t count = Get<uint32_t>(s);
        d.DrawNullGeometry(topology, count, Get<uint32_t>(s));
        break;
    }
    case GfxCmdDrawNullGeometryIndirect:
    {
        const int32_t topology = Get<int32_t>(s);
        GfxBuffer* args = RealBuffer(Get<GfxBuffer*>(s));
        d.DrawNullGeometryIndirect(topology, args, Get<uint32_t>(s));
        break;
    }
    case GfxCmdDrawNullGeometryIndexed:
    {
        const int32_t topology = Get<int32_t>(s);
        GfxBuffer* index = RealBuffer(Get<GfxBuffer*>(s));
        const uint32_t count = Get<uint32_t>(s);
        const uint32_t instances = Get<uint32_t>(s);
        d.DrawNullGeometryIndexed(topology, index, count, instances, Get<int32_t>(s));
        break;
    }
    case GfxCmdDestroyGpuProgram:
        d.DestroyGpuProgram(Get<GpuProgram*>(s));
        break;
    case GfxCmdSetStereoTarget:
        d.SetStereoTarget(Get<int32_t>(s));
        break;
    case GfxCmdSetStereoTargetReset:
        // This flag travels as a 32-bit number, unlike those read with GetBool, so the writer has
        // to use the same width.
        d.SetStereoTargetReset(Get<int32_t>(s) != 0);
        break;
    case GfxCmdSetSinglePassStereo:
        d.SetSinglePassStereo(Get<int32_t>(s));
        break;
    case GfxCmdForwardToStereoDevice:
    {
        const int32_t request = Get<int32_t>(s);
        // The argument is written as 64 bits on every platform and cut to pointer size here.
        d.ForwardToStereoDevice(request, intptr_t(Get<int64_t>(s)));
        break;
    }
    case GfxCmdProcessCreationRequests:
    {
        ProcessCreationRequests();
        break;
    }
    case GfxCmdSetTextureName:
    case GfxCmdSetRenderSurfaceName:
    case GfxCmdSetBufferName:
    case GfxCmdSetGpuProgramName:
    case GfxCmdSetComputeProgramName:
    {
        TextureID texture;
        void* object = nullptr;
        // A texture is named by its number and the other objects by a pointer, so the width of
        // this field depends on the command.
        if (id == GfxCmdSetTextureName)
            texture.m_ID = Get<int32_t>(s);
        else
            object = Get<void*>(s);
        const int32_t length = Get<int32_t>(s);
        // The name is used in place and its length is not passed on, so the block must include the
        // terminating zero.
        const char* name = static_cast<const char*>(s.GetReadDataPointer(uint32_t(length), 4));
        if (!name)
            break;
        if (id == GfxCmdSetTextureName)
            d.SetTextureName(texture, name);
        else if (id == GfxCmdSetRenderSurfaceName)
            d.SetRenderSurfaceName(RealSurface(static_cast<RenderSurfaceBase*>(object)), name);
        else if (id == GfxCmdSetBufferName)
            d.SetBufferName(RealBuffer(static_cast<GfxBuffer*>(object)), name);
        else if (id == GfxCmdSetComputeProgramName)
            d.SetComputeProgramName(static_cast<ComputeProgramHandle>(object), name);
        else
            d.SetGpuProgramName(static_cast<GpuProgram*>(object), name);
        break;
    }
    case GfxCmdSetCurrentDisplay:
        d.SetCurrentDisplay(Get<int32_t>(s));
        break;
    case GfxCmdAsyncResourceUpload:
    {
        const int32_t slice = Get<int32_t>(s);
        const int32_t staging = Get<int32_t>(s);
        TextureID stopAt;
        stopAt.m_ID = Get<int32_t>(s);
        d.AsyncResourceUpload(slice, staging, stopAt);
        break;
    }
    case GfxCmdUploadTextureAsyncWait:
    {
        TextureID texture;
        texture.m_ID = Get<int32_t>(s);
        const AsyncUploadRequest* request = Get<const AsyncUploadRequest*>(s);
        const int32_t counter = Get<int32_t>(s);
        d.UploadTextureAsyncWait(texture, request, counter, Get<int32_t>(s));
        if (ring)
            m_Reply.Signal();
        break;
    }
    case GfxCmdSetBuiltinValues:
    {
        const void* values = ReadStreamData(s, ring, sizeof(BuiltinShaderValues));
        BuiltinShaderValues copy;
        // Copied because the block is only aligned to 4 bytes, which may be less than the
        // structure needs, and because the device is given a whole object and not a view of the
        // stream.
        std::memcpy(static_cast<void*>(&copy), values, sizeof(copy));
        d.SetBuiltinValues(copy);
        break;
    }
    case GfxCmdCallDisplayList:
    {
        ThreadedDisplayList* list = Get<ThreadedDisplayList*>(s);
        // The flag says that patch data follows in this stream. It must be consumed before the
        // list is played, both to change the list's bytes in time and to leave the stream at the
        // next command.
        if (GetBool(s))
            list->ApplyStreamPatches(s);
        PlayDisplayList(*list);
        // The list's bytes are read in place while it plays, so this reference is dropped only
        // afterwards.
        list->Release();
        break;
    }
    case GfxCmdSetShaderBuffers:
    {
        const int32_t count = Get<int32_t>(s);
        GfxBufferParam buffers[64];
        const int32_t n = count < 0 ? 0 : count > 64 ? 64 : count;
        if (n > 0)
            std::memcpy(buffers, s.GetReadDataPointer(uint32_t(n) * sizeof(GfxBufferParam), 4),
                        size_t(n) * sizeof(GfxBufferParam));
        d.SetShaderBuffers(n, buffers);
        break;
    }
    case GfxCmdEndDisplayList:
        s.ReadReleaseData();
        // Ends the loop of whoever is running this stream. It belongs at the end of a list:
        // written straight into the ring, it would end RunLoop as well.
        return true;
    case GfxCmdRunNestedStream:
    {
        // Its commands run here until one ends the loop over it; none
        // without a stream.
        if (ThreadedStreamBuffer* nested = Get<ThreadedStreamBuffer*>(s))
            while (!RunCommand(*nested, false))
            {
            }
        break;
    }
    case GfxCmdSetStereoEnabled:
        d.SetStereoEnabled(GetBool(s));
        break;
    case GfxCmdSetAsyncUploadSettings:
    {
        const int32_t slice = Get<int32_t>(s);
        const int32_t size = Get<int32_t>(s);
        d.SetAsyncUploadSettings(slice, size, Get<int32_t>(s));
        break;
    }
    case GfxCmdEndRenderingFrame:
        d.EndRenderingFrame();
        break;
    case GfxCmdUpdateStereoEyeConstants:
        d.UpdateStereoEyeConstants();
        break;
    case GfxCmdSetNoLoadHintOnCurrentTarget:
        d.SetNoLoadHintOnCurrentTarget();
        break;
    case GfxCmdSetNoLoadHintOnSurface:
        d.SetNoLoadHintOnSurface(RealSurface(Get<RenderSurfaceBase*>(s)));
        break;
    case GfxCmdSetBatchingMode:
        d.SetBatchingMode(Get<int32_t>(s));
        break;
    default:
        OnUnhandledCommand(id, s);
        // The layout of what follows is unknown: nothing after it can be
        // read, so the loop over this stream ends here.
        return true;
    }
    // Reached only by commands that do not end their stream, and after their device call, so no
    // block pointer is still in use.
    if (PublishesAfter(id))
        s.ReadReleaseData();
    // Commands replayed on the caller's thread leave the worker's own record alone.
    if (ring)
        m_LastCommand = id;
    return false;
}
