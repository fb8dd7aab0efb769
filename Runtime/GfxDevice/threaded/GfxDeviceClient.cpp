// Sections: records shared with the worker, creation, construction and the
// command writer, frame, render state, stereo, viewport, buffers and draws,
// dynamic geometry, textures, render surfaces, programs, readback, fences
// and thread ownership, the rest.
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/threaded/ThreadedVertexDeclaration.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "Runtime/GfxDevice/GfxThreadableDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/PluginInterfaces.h"
#include "Runtime/GfxDevice/RenderPass.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceCommandRecords.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "engine/core/log/Console.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"

namespace
{
// Turns device calls into a stream of commands for the API device, run by a worker thread reading
// a ring or at once on the calling thread. A call usually updates the base class's state, writes
// an id and operands with PutCommand and Put, and closes with Done, or DoneAndWait when an answer
// is needed; the reader depends on the operand order. The current stream is the ring, the local
// buffer that RunLocalCommands plays, or the display-list stream while recording.
// AcquireThreadOwnership and ReleaseThreadOwnership move the API device between threads and switch
// the stream with it.
uint64_t NowNanoseconds()
{
    return uint64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

void RingWaitHook(void* user, int waiting);
} // namespace

// ---------------------------------------------------------------- the client's dynamic geometry

// The open chunk is written into scratch memory here and travels with its
// release. Chunks named by handles are written into scratch memory too and
// travel with their handle: the API device's store keeps the client's chunk
// number (both take numbers from the same id set and the worker's store is
// on the frame of the commands it runs), so a later draw finds the chunk.
// While the client does not serialize, both kinds go straight to the API
// device's store.
class ThreadedDynamicVBO final : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client) : m_Client(client) {}

    // Vertices and indices share one scratch block, the indices right behind the room for all
    // requested vertices. With stride 32, 100 vertices and 150 indices the block has 3200 + 300 =
    // 3500 bytes and the indices start at byte 3200.
    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int32_t topology, void** vertices,
                  uint16_t** indices) override
    {
        const uint64_t bytes = uint64_t(stride) * vertexCount + uint64_t(indexCount) * 2;
        // The sum is made in 64 bits, so a large request cannot wrap to a small one. Above 64 MiB,
        // or without vertices, the request fails before any field changes, so a chunk already open
        // stays as it was.
        if (stride == 0 || vertexCount == 0 || bytes > (64u << 20))
            return false;
        m_OpenStride = stride;
        m_OpenTopology = topology;
        m_MaxVertices = vertexCount;
        m_MaxIndices = indexCount;
        m_OpenScratch.resize_uninitialized(size_t(bytes));
        *vertices = m_OpenScratch.data();
        if (indices)
            *indices = indexCount ? reinterpret_cast<uint16_t*>(m_OpenScratch.data() + uint64_t(stride) * vertexCount)
                                  : nullptr;
        // Only an open chunk can be released: ReleaseChunk clears the flag, so a second release,
        // or one after a failed request, sends nothing.
        m_Open = true;
        return true;
    }
    void ReleaseChunk(uint32_t actualVertices, uint32_t actualIndices) override
    {
        if (!m_Open)
            return;
        m_Open = false;
        // The counts are held to what was asked for, so a caller reporting too many cannot make
        // the copies below read past the scratch block.
        actualVertices = actualVertices > m_MaxVertices ? m_MaxVertices : actualVertices;
        actualIndices = actualIndices > m_MaxIndices ? m_MaxIndices : actualIndices;
        ChunkReleaseRecord r{m_OpenStride, actualVertices, actualIndices, m_OpenTopology};
        m_Client.PutCommand(GfxCmdDynamicVBOReleaseOpenChunk);
        m_Client.Put(r);
        // Only the vertices in use travel, but the indices are read from behind the room for all
        // requested ones. With stride 32, 100 vertices asked for and 60 written, 1920 vertex bytes
        // are sent and the indices are still taken from byte 3200.
        m_Client.WriteBufferData(m_OpenScratch.data(), m_OpenStride * actualVertices);
        if (actualIndices)
            m_Client.WriteBufferData(m_OpenScratch.data() + uint64_t(m_OpenStride) * m_MaxVertices, actualIndices * 2);
        m_Client.Done(true);
    }
    void DrawChunk(const VertexChannelsLayout& layout, uint32_t instanceCount) override
    {
        // The draw state goes ahead of the draw command, because the worker applies commands in
        // order and the draw uses whatever matrices are set when it runs. The chunk itself is not
        // named: it is the open chunk released last.
        m_Client.SendDrawState();
        m_Client.PutCommand(GfxCmdDynamicVBODrawOpenChunk);
        ChunkDrawRecord r{layout, instanceCount};
        m_Client.Put(r);
        m_Client.Done(true);
    }

    // ---- chunks named by handles
    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int32_t topology,
                  DynamicVBOChunkHandle& handle) override
    {
        // A geometry job may still be writing into the scratch arrays for the previous chunk. It
        // is completed first, because the resizing below can move that memory away from under it.
        CompletePendingGeometryJob();
        // Without serializing, this thread drives the API device, so its store hands out the
        // memory directly and nothing needs to be copied through a stream.
        if (!m_Client.IsSerializing())
            return m_Client.m_Real->GetDynamicVBO().GetChunk(stride, vertexCount, indexCount, topology, handle);
        m_Stride = stride;
        m_Topology = topology;
        AllocateChunkHandle(handle);
        m_IndicesAsked = indexCount != 0;
        const uint64_t vertexBytes = uint64_t(stride) * vertexCount;
        // Both byte counts must fit 32 bits, since WriteBufferData takes a 32-bit size. A request
        // beyond that leaves both pointers null and marks the chunk invalid, and its release then
        // sends no command.
        bool ok = vertexBytes <= 0xFFFFFFFFu && uint64_t(indexCount) * 2 <= 0xFFFFFFFFu;
        if (ok && vertexCount != 0)
        {
            m_VertexScratch.resize_uninitialized(size_t(vertexBytes));
            handle.vertices = m_VertexScratch.data();
        }
        if (ok && indexCount != 0)
        {
            m_IndexScratch.resize_uninitialized(indexCount);
            handle.indices = m_IndexScratch.data();
        }
        if (!ok)
        {
            handle.vertices = nullptr;
            handle.indices = nullptr;
        }
        // Remembered for ReleaseChunk, which has only the handle and the counts and must know
        // whether the scratch arrays were sized for this request.
        m_ChunkValid = ok;
        return ok;
    }
    void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) override
    {
        // The route is chosen again here and not stored with the chunk, so the serializing mode
        // must not change between getting a chunk and releasing it.
        if (!m_Client.IsSerializing())
        {
            m_Client.m_Real->GetDynamicVBO().ReleaseChunk(handle, vertexCount, indexCount);
            return;
        }
        // A producer cannot have written more than it was given.
        vertexCount = std::min<uint64_t>(vertexCount, m_Stride ? m_VertexScratch.size() / m_Stride : 0);
        indexCount = std::min<uint64_t>(indexCount, m_IndexScratch.size());
        // DrawChunk reads the vertex count later to decide whether a draw of the whole chunk has
        // anything to show, so the counts are stored even when no command is sent.
        m_WrittenVertices = vertexCount;
        m_WrittenIndices = indexCount;
        const bool valid = m_ChunkValid;
        m_ChunkValid = false;
        // Nothing is sent for a chunk without vertices, nor for one that asked for indices and got
        // none, because the latter would otherwise reach the device as a non-indexed chunk.
        if (valid && vertexCount != 0 && !(indexCount == 0 && m_IndicesAsked))
        {
            const HandleChunkReleaseRecord r{m_Stride, vertexCount, indexCount, m_Topology, handle};
            m_Client.PutCommand(GfxCmdDynamicVBOReleaseChunk);
            m_Client.Put(r);
            m_Client.WriteBufferData(m_VertexScratch.data(), vertexCount * m_Stride);
            if (indexCount != 0)
                m_Client.WriteBufferData(m_IndexScratch.data(), indexCount * 2);
            m_Client.Done(true);
        }
        // The bytes have been copied into the stream by now, so the memory can be given back. The
        // pointers in the handle are dead from here on.
        m_VertexScratch.clear();
        m_VertexScratch.shrink_to_fit();
        m_IndexScratch.clear();
        m_IndexScratch.shrink_to_fit();
    }
    void DrawChunk(const DynamicVBOChunkHandle& handle, uint32_t shaderChannels, uint32_t chunkChannels,
                   VertexDeclaration* declaration, const DynamicVBODrawRange* ranges, int rangeCount) override
    {
        // A job still filling a chunk ends first, so that the chunk's release stands in the stream
        // before the draw that reads it.
        CompletePendingGeometryJob();
        if (!m_Client.IsSerializing())
        {
            // The transforms the draw is made under reach the API device first.
            m_Client.SendDrawState();
            m_Client.SubmitCommands();
            GfxDevice& api = *m_Client.m_Real;
            // The caller holds the client's proxy of the declaration. The API store is called
            // directly here, with no worker in between to translate it, so the device's own
            // declaration is looked up first.
            api.GetDynamicVBO().DrawChunk(handle, shaderChannels, chunkChannels,
                                          ResolveAPIDeclaration(api, declaration), ranges, rangeCount);
            return;
        }
        m_Client.BeforeDrawCall();
        // Null ranges or a count of 0 or less mean the whole chunk, sent as a range count of 0
        // with no ranges behind it. With real ranges, the count in the record tells the reader how
        // many follow.
        if (!ranges || rangeCount <= 0)
        {
            // The whole of the last released chunk, as the API device's store recorded it.
            if (m_WrittenVertices == 0)
                return;
            ranges = nullptr;
            rangeCount = 0;
        }
        else if (ranges[0].vertexCount == 0)
            return;
        const HandleChunkDrawRecord r{shaderChannels, chunkChannels, declaration, handle, uint32_t(rangeCount), 0};
        m_Client.PutCommand(GfxCmdDynamicVBODrawChunk);
        m_Client.Put(r);
        for (int i = 0; i < rangeCount; ++i)
            m_Client.Put(ranges[i]);
        m_Client.Done(true);
    }

protected:
    // Ties the base class's wait to the client's geometry job, so the store and the client agree
    // on which job is pending.
    void CompletePendingGeometryJob() override { m_Client.FinishDynamicVBOGeometryJob(); }

private:
    GfxDeviceClient& m_Client;
    // The open chunk.
    dynamic_array<uint8_t> m_OpenScratch = dynamic_array<uint8_t>(kMemGfxThread);
    // The layout of the open chunk is kept from GetChunk, since ReleaseChunk and the record it
    // sends need it and the release call brings only counts.
    uint32_t m_OpenStride = 0;
    int32_t m_OpenTopology = 0;
    // The requested counts bound the release, and this one also fixes where the indices begin in
    // the scratch block.
    uint32_t m_MaxVertices = 0;
    uint32_t m_MaxIndices = 0;
    bool m_Open = false;
    // The chunk named by a handle being written, and the counts of the last one released.
    dynamic_array<uint8_t, 32> m_VertexScratch = dynamic_array<uint8_t, 32>(kMemTempAlloc);
    dynamic_array<uint16_t, 32> m_IndexScratch = dynamic_array<uint16_t, 32>(kMemTempAlloc);
    // Kept after the release frees the scratch arrays, so they describe the last released chunk,
    // whichever handle a later draw names.
    uint32_t m_WrittenVertices = 0;
    uint32_t m_WrittenIndices = 0;
    uint32_t m_Stride = 0;
    int32_t m_Topology = 0;
    // Tells a chunk that never wanted indices from one that wanted them and got none; ReleaseChunk
    // sends the first and drops the second.
    bool m_IndicesAsked = false;
    bool m_ChunkValid = false;
};

// ---------------------------------------------------------------- creation

GfxDevice* CreateAPIGfxDevice(int renderer)
{
    // The factory is asked first, and a device it returns wins over the renderer number. The
    // numbers are looked at only when it returns null.
    extern GfxDevice* CreateFactoryGfxDevice();
    if (GfxDevice* made = CreateFactoryGfxDevice())
        return made;
    // The hook is optional, and without it the selected API counts as 0. For the three renderers
    // below a value of 2 or 3 is passed on; any other value gives 2 for renderer 8 and 3 for
    // renderers 11 and 17.
    const int api = GetGfxDeviceShellHooks().selectedRenderingAPI ? GetGfxDeviceShellHooks().selectedRenderingAPI() : 0;
    if (renderer == 8 || renderer == 11 || renderer == 17)
        return CreateGLESDevice(renderer, api == 2 || api == 3 ? api : renderer == 8 ? 2 : 3);
    if (renderer == 16)
        return CreateMetalGfxDevice();
    // No back-end supports any other renderer: the creation fails.
    return nullptr;
}

// Builds the client first and the API device second, then joins them with SetRealDevice. With
// kFlagNoClient the bare API device is returned and no client exists. Null means no API device
// could be made, and by then the threading modes have been put back.
GfxDevice* CreateGfxDeviceClient(int renderer, int flags)
{
    // A device made for its caller alone leaves the process's registrations
    // (real device, its thread, the threading mode) to the process's device.
    const bool registers = (flags & kCreateGfxDeviceUnregistered) == 0;
    if (flags & GfxDeviceClient::kFlagNoClient)
    {
        // The device may be null here, and it is registered all the same; the caller learns of the
        // failure from the returned null.
        GfxDevice* device = CreateAPIGfxDevice(renderer);
        if (registers)
        {
            SetRealGfxDevice(device);
            SetRealGfxDeviceThread(std::this_thread::get_id());
            SetGfxThreadingMode(0);
            SetGfxDeviceClientMode(0);
        }
        return device;
    }
    const bool threaded = (flags & GfxDeviceClient::kFlagThreaded) != 0;
    ConsolePrintf("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    // Saved before the modes change, for a device that does not register: the modes are global and
    // must read as before once it is made, whether or not the creation succeeds.
    const int previousMode = GetGfxThreadingMode();
    const int previousClientMode = GetGfxDeviceClientMode();
    // The modes are set before the client and the API device are constructed, so code that asks
    // for them during construction already sees the mode the new device will run in.
    SetGfxThreadingMode(threaded ? 1 : 2);
    SetGfxDeviceClientMode(threaded ? 1 : 2);
    GfxDeviceClient* client =
        NewWithLabel(GfxDeviceClient, kMemGfxDevice, kMemGfxDevice, flags, GfxDeviceClient::kDefaultRingCapacity);
    GfxDevice* device = CreateAPIGfxDevice(renderer);
    if (!device)
    {
        // The client has no real device yet, so its destructor skips the quit handshake and only
        // frees its own objects.
        DeleteWithLabel(client, kMemGfxDevice);
        SetGfxThreadingMode(registers ? 0 : previousMode);
        SetGfxDeviceClientMode(registers ? 0 : previousClientMode);
        return nullptr;
    }
    if (registers)
    {
        SetRealGfxDevice(device);
        SetRealGfxDeviceThread(std::this_thread::get_id());
    }
    // The client owns the device from here and destroys it in its destructor. In threaded mode the
    // worker thread is running when this returns, so the device may be touched from this thread
    // only between the two ownership calls below.
    client->SetRealDevice(device, true);
    client->AcquireThreadOwnership();
    // A device that is not a GfxThreadableDevice is left alone. In threaded mode the ownership
    // calls around this make the worker let go of the device first; without threads they return at
    // once.
    if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(device))
        threadable->SetRunningOnWorkerThread(false);
    client->ReleaseThreadOwnership();
    if (!registers)
    {
        // In the registering case the modes set above stay in force for the process; here they go
        // back to those of the process's own device.
        SetGfxThreadingMode(previousMode);
        SetGfxDeviceClientMode(previousClientMode);
    }
    return client;
}

// ---------------------------------------------------------------- construction and the command writer

namespace
{
// Adapts the ring's plain function callback to the client method; user is the client pointer given
// to SetWriterWaitHook in the constructor.
void RingWaitHook(void* user, int waiting)
{
    GfxDeviceClient* client = static_cast<GfxDeviceClient*>(user);
    client->NoteRingWait(waiting != 0);
}
} // namespace

GfxDeviceClient::GfxDeviceClient(MemoryLabel label, int flags, uint32_t ringCapacity)
    : GfxDevice(label), m_Flags(flags), m_Threaded((flags & kFlagThreaded) != 0), m_Serialize(m_Threaded),
      m_Local(kMemGfxThread), m_DisplayListStream(kMemGfxThread)
{
    m_Local.Create(ThreadedStreamBuffer::kModeGrowable, 0);
    m_DisplayListStream.Create(ThreadedStreamBuffer::kModeGrowable, 0);
    if (m_Threaded)
    {
        m_Ring = NewWithLabel(ThreadedStreamBuffer, kMemGfxThread, label);
        m_Ring->Create(ThreadedStreamBuffer::kModeRing, ringCapacity);
        // The hook lets time spent waiting for room in the ring count as blocked time, which
        // EndStatsTimer takes off the frame time.
        m_Ring->SetWriterWaitHook(RingWaitHook, this);
    }
    m_Stream = m_Serialize ? m_Ring : &m_Local;
    m_Worker = NewWithLabel(GfxDeviceWorker, kMemGfxThread, *this, m_Ring);
    // These records stand for the API device's back buffers, so callers can hold a surface before
    // the device exists. CopyBackBufferRecords fills in their sizes later, and
    // GetRealRenderSurface swaps them for the device's own.
    m_BackBufferColor = NewWithLabel(RenderSurfaceBase, kMemNewDelete);
    m_BackBufferColor->colorSurface = true;
    m_BackBufferColor->backBuffer = true;
    // Declarations are proxies from the cache every client shares.
    m_ThreadedDeclarations = ThreadedVertexDeclarationCache::Acquire();
    m_DeclarationCache = m_ThreadedDeclarations;
    m_BackBufferDepth = NewWithLabel(RenderSurfaceBase, kMemNewDelete);
    m_BackBufferDepth->colorSurface = false;
    m_BackBufferDepth->backBuffer = true;
    // The back buffer is the active target from the start, with one colour surface, so a query of
    // the active target has an answer before any target is set.
    m_ActiveColor[0] = m_BackBufferColor;
    m_ActiveDepth = m_BackBufferDepth;
    m_ActiveColorCount = 1;
}

// Takes the client apart in an order that keeps what later steps need: the shared cache first,
// then device-held resources while commands still run, then the worker thread, and the API device
// last.
GfxDeviceClient::~GfxDeviceClient()
{
    // What was made since the last sync point is published before this
    // client lets go of the shared cache.
    m_ThreadedDeclarations->Publish();
    // The base class must not keep pointing at the shared cache once the reference to it is given
    // back, so it gets its own basic cache first.
    m_DeclarationCache = &m_BasicDeclarations;
    ThreadedVertexDeclarationCache::Release(m_ThreadedDeclarations);
    m_ThreadedDeclarations = nullptr;
    // The base's own buffers and dynamic geometry go through this client
    // while the API device still runs behind it.
    ReleaseDeviceHeldResources();
    if (m_Real)
    {
        if (m_Threaded && m_Worker->IsThreadRunning())
        {
            if (m_OwnershipCount > 0)
            {
                // Nested acquisitions still open are collapsed to one, so that the single release
                // below really hands the device back to the worker, which has to own it to run the
                // quit command.
                m_OwnershipCount = 1;
                ReleaseThreadOwnership();
            }
            // Quit must go through the ring, the only stream the worker thread reads, whatever
            // stream was current.
            m_Stream = m_Ring;
            PutCommand(GfxCmdQuit);
            SubmitCommands();
            // The reply shows that the worker has handled the quit command, and the wait for the
            // thread's exit that it no longer uses the ring or the worker object, which are
            // deleted below.
            m_Worker->GetReplySemaphore().WaitForSignal();
            m_Worker->WaitForThreadExit();
            // The API device comes back to this thread to be destroyed here.
            m_Real->AcquireThreadOwnership();
            SetRealGfxDeviceThread(std::this_thread::get_id());
        }
        else
            RunLocalCommands();
    }
    // The worker was given the ring when it was made, so it goes first.
    DeleteWithLabel(m_Worker, kMemGfxThread);
    if (m_Ring)
        DeleteWithLabel(m_Ring, kMemGfxThread);
    DeleteWithLabel(m_BackBufferColor, kMemNewDelete);
    DeleteWithLabel(m_BackBufferDepth, kMemNewDelete);
    m_BackBufferColor = m_BackBufferDepth = nullptr;
    if (m_Real)
    {
        // A registered device that the client owns goes through DestroyRealGfxDevice. If it is
        // registered but not owned, only the registration is cleared; if it is owned but not
        // registered, it is deleted here.
        const bool registered = GetRealGfxDevicePtr() == m_Real;
        if (registered && m_OwnsReal)
            DestroyRealGfxDevice();
        else
        {
            if (registered)
                SetRealGfxDevice(nullptr);
            if (m_OwnsReal)
                DeleteWithLabel(m_Real, kMemGfxDevice);
        }
        m_Real = nullptr;
    }
}

// Joins the API device to this client and copies the state that the client answers for itself. The
// device must not be null, and the reads below need no synchronisation because the worker thread
// is not started until the end.
void GfxDeviceClient::SetRealDevice(GfxDevice* device, bool owned)
{
    m_Real = device;
    m_OwnsReal = owned;
    m_Worker->SetRealDevice(device);
    m_Renderer = device->GetRenderer();
    m_SharedObjectOwner = device;
    m_DeviceIdentity = device->GetDeviceIdentityValue();
    m_AsyncUploadTimeSlice = device->GetAsyncUploadTimeSlice();
    m_AsyncUploadBufferSize = device->GetAsyncUploadBufferSize();
    CopyBackBufferRecords();
    m_Viewport = device->GetViewport();
    // The sent matrices start equal to the device's and to the client's own, so the first
    // SendDrawState sends only what has changed since.
    m_SentWorld = device->GetWorldMatrix();
    m_SentView = device->GetViewMatrix();
    m_SentProjection = device->GetProjectionMatrix();
    m_WorldMatrix = m_SentWorld;
    m_ViewMatrix = m_SentView;
    m_ProjectionMatrix = m_SentProjection;
    m_BuiltinValues = device->GetBuiltinValues();
    m_DrawStateSent = true;
    // The API device's store starts on the frame the client is on; from then
    // on it follows the frames its commands carry.
    device->GetDynamicVBO();
    // Starting the thread comes last: after this the worker may use the device, and the plain
    // reads above would race with it.
    if (m_Threaded)
        m_Worker->StartThread();
}

// The ring calls this in pairs, nonzero when a wait begins and 0 when it ends. The start time is
// kept between the two calls, and their difference is added to the blocked time.
void GfxDeviceClient::NoteRingWait(bool waiting)
{
    if (waiting)
        m_BlockStart = NowNanoseconds();
    else
        m_BlockedNanoseconds.fetch_add(NowNanoseconds() - m_BlockStart);
}

void GfxDeviceClient::PutCommand(GfxCommand id)
{
    // Commands whose effect must not repeat keep a recorded list from being
    // replayed.
    switch (id)
    {
    case GfxCmdUploadTexture2D:
    case GfxCmdUploadTextureSubData2D:
    case GfxCmdUploadTextureCube:
    case GfxCmdUploadTexture3D:
    case GfxCmdUploadTexture2DArray:
    case GfxCmdUploadTextureCubeArray:
    case GfxCmdCreateSparseTexture:
    case GfxCmdUploadSparseTextureTile:
    case GfxCmdCopyTexture:
    case GfxCmdCopyTextureElement:
    case GfxCmdCopyTextureRegion:
    case GfxCmdDestroyGpuProgram:
    case GfxCmdSetTextureName:
    case GfxCmdSetRenderSurfaceName:
    case GfxCmdSetBufferName:
    case GfxCmdSetGpuProgramName:
    case GfxCmdSetComputeProgramName:
    // A chunk named by a handle lapses with its frame.
    case GfxCmdDynamicVBOReleaseChunk:
    // A geometry job writes through its caller's record once.
    case GfxCmdScheduleGeometryJobs:
    case GfxCmdEndGeometryJob:
    case GfxCmdFinishGeometryJobsForFrame:
        // Outside a recording these commands need no mark. Inside one, the flag makes
        // EndDisplayListRecording run the list once and then refuse to hand it out for replay.
        if (m_RecordingDepth > 0)
            m_RecordedOneTimeCommands = true;
        break;
    default:
        break;
    }
    // The id is written as 32 bits ahead of the operands. The reader has nothing else to tell it
    // which operands follow, so each command must be written out completely.
    Put<int32_t>(id);
}

// Makes the commands written so far run: the ring publishes them to the worker, the local buffer
// is played here. While a list is recorded it does nothing, as the commands belong to the list.
void GfxDeviceClient::SubmitCommands()
{
    if (m_RecordingDepth > 0)
        return;
    if (m_Stream == m_Ring)
        m_Ring->WriteSubmitData();
    else
        RunLocalCommands();
}

// Ends one command. In the ring, publish false leaves the command unseen by the worker until a
// later publish, which saves waking it for small state changes. In the local buffer the argument
// makes no difference: the command has run when this returns.
void GfxDeviceClient::Done(bool publish)
{
    if (m_RecordingDepth > 0)
        return;
    if (m_Stream != m_Ring)
        RunLocalCommands();
    else if (publish)
        m_Ring->WriteSubmitData();
}

// Ends a command whose effect the caller needs before going on. The worker's reply semaphore is
// signalled once for such a command, so a waiting command and its reply must stay paired or a
// later caller would wake on the wrong one.
void GfxDeviceClient::DoneAndWait()
{
    // A recorded synchronous command answers when the list runs.
    if (m_RecordingDepth > 0)
        return;
    if (m_Stream != m_Ring)
    {
        RunLocalCommands();
        return;
    }
    m_Ring->WriteSubmitData();
    // The wait is timed so that EndStatsTimer can leave it out of this thread's frame time.
    const uint64_t start = NowNanoseconds();
    m_Worker->GetReplySemaphore().WaitForSignal();
    m_BlockedNanoseconds.fetch_add(NowNanoseconds() - start);
}

void GfxDeviceClient::RunLocalCommands()
{
    const uint32_t size = m_Local.GetWritePosition();
    // Without a device the bytes stay in the buffer, so commands written before SetRealDevice are
    // not lost.
    if (size == 0 || !m_Real)
        return;
    // The commands run from a copy: what the API device asks of the engine's
    // device while they run is written and run behind them.
    dynamic_array<uint8_t> bytes(kMemGfxThread);
    bytes.assign(reinterpret_cast<const uint8_t*>(m_Local.GetBuffer()),
                 reinterpret_cast<const uint8_t*>(m_Local.GetBuffer()) + size);
    // The write position goes back to the start before the copy is played, so a command written by
    // a nested call lands in an empty buffer and is not run a second time with the old ones.
    m_Local.ResetWritePosition();
    ThreadedStreamBuffer reader(bytes.data(), size);
    m_Worker->RunCommands(reader, size);
}

// Puts a block of caller data behind the current command. By default the bytes are copied, so the
// caller may reuse them on return; with pointerOnly only the address is written and the memory has
// to stay valid until the command has run.
void GfxDeviceClient::WriteBufferData(const void* data, uint32_t size, bool pointerOnly)
{
    if (pointerOnly)
    {
        // The caller keeps the bytes until the command ran: only their
        // address travels, and the worker reads them where they are.
        Put<const void*>(data);
        if (m_Stream == m_Ring)
            m_Ring->WriteSubmitData();
        return;
    }
    // A block larger than half the ring is not asked for in one piece but streamed in pieces of up
    // to 4096 bytes while the worker reads them out. This applies to the ring alone, since the
    // other two streams can grow.
    if (m_Stream == m_Ring && size > m_Ring->GetHalfCapacity())
    {
        m_Ring->WriteStreamingData(data, size, 4, 4096);
        return;
    }
    // The command written so far is published before room for the block is requested, and the
    // block itself after the copy, so the worker never sees bytes that are not yet filled in.
    if (m_Stream == m_Ring)
        m_Ring->WriteSubmitData();
    void* p = m_Stream->GetWriteDataPointer(size, 4);
    if (p && size)
        std::memcpy(p, data, size);
    if (m_Stream == m_Ring)
        m_Ring->WriteSubmitData();
}

void GfxDeviceClient::PutName(const char* name)
{
    // The length counts the terminating zero: a three-letter name writes the number 4 and then 4
    // bytes. A null name is sent with length 1, so a length and a block are always there for the
    // reader.
    const uint32_t length = name ? uint32_t(std::strlen(name)) + 1 : 1;
    Put<int32_t>(int32_t(length));
    void* p = m_Stream->GetWriteDataPointer(length, 4);
    if (p)
        std::memcpy(p, name ? name : "", length);
}

// Switches between the ring and the local buffer as the device changes threads. It is called with
// no unfinished command in either stream, as a command cannot be split between them.
void GfxDeviceClient::SetSerializing(bool serialize)
{
    m_Serialize = serialize;
    m_Stream = serialize ? m_Ring : &m_Local;
}

// Sends the draw state that differs from what the API device was last given, so setting a matrix
// many times between two draws costs one command. The draws call it before they write their own
// command, since the state must stand ahead of the draw in the stream.
void GfxDeviceClient::SendDrawState()
{
    // The projection first; the view after it makes the view-projection
    // there and starts from the identity world, so the world follows.
    const bool projection = std::memcmp(&m_SentProjection, &m_ProjectionMatrix, sizeof(Matrix4x4f)) != 0;
    if (projection)
    {
        PutCommand(GfxCmdSetProjectionMatrix);
        Put(m_ProjectionMatrix);
        m_SentProjection = m_ProjectionMatrix;
    }
    // A new projection forces the view to be sent as well, even if it has not changed, because the
    // device combines the two when it receives the view.
    if (projection || std::memcmp(&m_SentView, &m_ViewMatrix, sizeof(Matrix4x4f)) != 0)
    {
        PutCommand(GfxCmdSetViewMatrix);
        Put(m_ViewMatrix);
        m_SentView = m_ViewMatrix;
        // The record of the sent world follows what the device does on a new view. If the client's
        // world is the identity, the comparison below then finds no difference and sends nothing;
        // any other world is sent again.
        m_SentWorld.MakeIdentity();
    }
    if (std::memcmp(&m_SentWorld, &m_WorldMatrix, sizeof(Matrix4x4f)) != 0)
    {
        PutCommand(GfxCmdSetWorldMatrix);
        Put(m_WorldMatrix);
        m_SentWorld = m_WorldMatrix;
    }
    if (m_SentDepthBias[0] != m_DepthBias || m_SentDepthBias[1] != m_SlopeDepthBias)
    {
        PutCommand(GfxCmdSetDepthBias);
        Put(m_DepthBias);
        Put(m_SlopeDepthBias);
        m_SentDepthBias[0] = m_DepthBias;
        m_SentDepthBias[1] = m_SlopeDepthBias;
    }
    if (m_BuiltinValues.changed)
    {
        PutCommand(GfxCmdSetBuiltinValues);
        WriteBufferData(&m_BuiltinValues, sizeof(m_BuiltinValues));
        // Cleared once the values are written, so later draws skip the block until something marks
        // the values as changed again.
        m_BuiltinValues.changed = false;
    }
}

// ---------------------------------------------------------------- frame

int GfxDeviceClient::GetAPILevel() const
{
    return m_Real ? m_Real->GetAPILevel() : 0;
}

bool GfxDeviceClient::IsValidState() const
{
    return m_Real ? m_Real->IsValidState() : true;
}

bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    const bool wasInside = m_InsideFrame;
    // An open frame is closed before the reset. It is reopened only after a successful recovery,
    // so a failed one leaves the client outside a frame.
    if (wasInside)
        EndFrame();
    // Plug-ins hear of the reset while this thread drives the API device.
    AcquireThreadOwnership();
    NotifyGfxDeviceEvent(kOrvexGfxDeviceEventBeforeReset, m_Renderer);
    const bool recovered = m_Real->HandleInvalidState();
    if (recovered)
        NotifyGfxDeviceEvent(kOrvexGfxDeviceEventAfterReset, m_Renderer);
    ReleaseThreadOwnership();
    if (wasInside && recovered)
        BeginFrame();
    return recovered;
}

int GfxDeviceClient::IsRenderingAllowed() const
{
    // In threaded mode the answer is 1 without asking, because the API device is driven by the
    // worker and is not questioned from this thread.
    return m_Threaded ? 1 : (m_Real ? m_Real->IsRenderingAllowed() : 1);
}

void GfxDeviceClient::InvalidateState()
{
    GfxDevice::InvalidateState();
    PutCommand(GfxCmdInvalidateState);
    Done(false);
}

void GfxDeviceClient::BeginFrame()
{
    GfxDevice::BeginFrame();
    // The wait for the last present happens here and not in PresentFrame, so the client can go on
    // working after it presents and is held back only when it starts another frame.
    if (m_Serialize && m_PresentPending)
    {
        const uint64_t start = NowNanoseconds();
        m_Worker->GetPresentSemaphore().WaitForSignal();
        m_BlockedNanoseconds.fetch_add(NowNanoseconds() - start);
        m_PresentPending = false;
    }
    PutCommand(GfxCmdBeginFrame);
    Done(false);
    // The API device may have been recreated or reset since the last frame.
    if (m_Real)
        m_DeviceIdentity = m_Real->GetDeviceIdentityValue();
}

void GfxDeviceClient::EndFrame()
{
    // A call without an open frame sends nothing, so frame begins and ends stay balanced on the
    // worker.
    if (!m_InsideFrame)
        return;
    GfxDevice::EndFrame();
    PutCommand(GfxCmdEndFrame);
    Done(false);
    // With graphics jobs the sync point comes with the jobs' wait instead.
    if (ShouldAdvanceDynamicVBOFrame())
        OnFrameSyncPoint();
}

void GfxDeviceClient::OnFrameSyncPoint()
{
    // Declarations made since the last sync point become visible in the shared cache here, at a
    // moment when no render job is looking anything up.
    m_ThreadedDeclarations->Publish();
}

void GfxDeviceClient::PresentFrame(int displayIndex)
{
    ++m_Counters.presents;
    PresentRecord r{};
    r.signal = 0;
    if (m_Serialize)
    {
        // A present asks for a signal only when none is outstanding. Two presents before the next
        // BeginFrame send 1 and then 0, which matches the single wait there; a second signal would
        // let a later frame start too early.
        r.signal = m_PresentPending ? 0 : 1;
        m_PresentPending = true;
    }
    r.argument = displayIndex;
    r.count = int32_t(++m_PresentCount);
    PutCommand(GfxCmdPresentFrame);
    Put(r);
    Done(true);
}

void GfxDeviceClient::SetCurrentDisplay(int displayIndex)
{
    GfxDevice::SetCurrentDisplay(displayIndex);
    PutCommand(GfxCmdSetCurrentDisplay);
    Put<int32_t>(displayIndex);
    Done(true);
}

void GfxDeviceClient::SetStereoTarget(int eye)
{
    GfxDevice::SetStereoTarget(eye);
    PutCommand(GfxCmdSetStereoTarget);
    Put<int32_t>(eye);
    Done(false);
}

void GfxDeviceClient::SetSRGBWrite(bool on)
{
    GfxDevice::SetSRGBWrite(on);
    PutCommand(GfxCmdSetSRGBWrite);
    Put<uint8_t>(on ? 1 : 0);
    Done(false);
}

void GfxDeviceClient::EndRenderingFrame()
{
    GfxDevice::EndRenderingFrame();
    PutCommand(GfxCmdEndRenderingFrame);
    Done(false);
}

bool GfxDeviceClient::ShouldAdvanceDynamicVBOFrame() const
{
    return m_Real ? m_Real->ShouldAdvanceDynamicVBOFrame() : true;
}

bool GfxDeviceClient::NeedsJobWaitAtFrameEnd() const
{
    return m_Real ? m_Real->NeedsJobWaitAtFrameEnd() : false;
}

void GfxDeviceClient::AdvanceDynamicVBOFrame(uint32_t frame)
{
    // Geometry jobs filling a chunk of the client's store finish first: its
    // release streams their bytes to the worker.
    FinishDynamicVBOGeometryJob();
    // The process-wide chunk ids advance here once; the worker only
    // recycles the API device's store.
    m_DynamicVBOFrame = frame;
    // The id set shared by both stores advances once per frame, here. The number of the ended
    // frame goes to the client's store and travels in the command, so both stores recycle the same
    // chunks.
    const uint32_t ended = DynamicVBO::AdvanceMainFrame();
    // The store is made on demand and may not exist yet; the worker is still told about the frame.
    if (DynamicVBO* vbo = m_DynamicVBO.load(std::memory_order_acquire))
        vbo->NewFrame(ended);
    PutCommand(GfxCmdAdvanceDynamicVBOFrame);
    Put<uint32_t>(frame);
    Put<uint32_t>(ended);
    Done(true);
}

void GfxDeviceClient::SetInvertProjectionMatrix(bool invert)
{
    // An unchanged value is not sent, unlike in most setters here, which forward each call.
    if (invert == m_InvertProjection)
        return;
    GfxDevice::SetInvertProjectionMatrix(invert);
    PutCommand(GfxCmdSetInvertProjectionMatrix);
    Put<uint8_t>(invert ? 1 : 0);
    Done(false);
}

void GfxDeviceClient::ResetFrameStats()
{
    GfxDevice::ResetFrameStats();
    PutCommand(GfxCmdResetFrameStats);
    Done(false);
}

void GfxDeviceClient::SetAsyncUploadSettings(int timeSliceMs, int bufferSizeMB, int reserved)
{
    GfxDevice::SetAsyncUploadSettings(timeSliceMs, bufferSizeMB, reserved);
    PutCommand(GfxCmdSetAsyncUploadSettings);
    Put<int32_t>(timeSliceMs);
    Put<int32_t>(bufferSizeMB);
    Put<int32_t>(reserved);
    Done(false);
}

bool GfxDeviceClient::SupportsAsyncUpload() const
{
    return m_Real ? m_Real->SupportsAsyncUpload() : false;
}

void GfxDeviceClient::AsyncResourceUpload(int timeSliceMs, int stagingMB, TextureID stopAt)
{
    PutCommand(GfxCmdAsyncResourceUpload);
    Put<int32_t>(timeSliceMs);
    Put<int32_t>(stagingMB);
    Put<int32_t>(stopAt.m_ID);
    Done(true);
}

void GfxDeviceClient::UploadTextureAsyncWait(TextureID texture, const AsyncUploadRequest* request, int32_t counter,
                                             int stagingMB)
{
    // The caller goes on only once the request has finished.
    PutCommand(GfxCmdUploadTextureAsyncWait);
    Put<int32_t>(texture.m_ID);
    // The request travels as a pointer. The wait at the end keeps the caller, and so the request,
    // in place until the worker is done with it.
    Put(request);
    Put<int32_t>(counter);
    Put<int32_t>(stagingMB);
    DoneAndWait();
}

void GfxDeviceClient::BeginStatsTimer()
{
    GfxDevice::BeginStatsTimer();
    // The blocked time restarts with the timer, so EndStatsTimer subtracts only the waits that
    // fall inside the measured span.
    m_BlockedNanoseconds.store(0);
    PutCommand(GfxCmdBeginStatsTimer);
    Done(false);
}

float GfxDeviceClient::EndStatsTimer()
{
    // Read before the base call, which ends the timer and may clear the flag.
    const bool frameTimer = m_Stats.timerRunning;
    float total = GfxDevice::EndStatsTimer();
    if (frameTimer && m_Threaded)
    {
        // The blocked time is in nanoseconds and the frame time in seconds. A frame of 0.016 s
        // with 6,000,000 ns of waiting gives 0.016 - 0.006 = 0.010 s of the thread's own work.
        // Should the waits exceed the total, the result is held at 0.
        m_Stats.frameTime -= float(double(m_BlockedNanoseconds.load()) * 1e-9);
        if (m_Stats.frameTime < 0)
            m_Stats.frameTime = 0;
        total = m_Stats.frameTime;
    }
    PutCommand(GfxCmdEndStatsTimer);
    Done(false);
    return total;
}

void GfxDeviceClient::SaveStats()
{
    GfxDevice::SaveStats();
    PutCommand(GfxCmdSaveStats);
    Done(false);
}

void GfxDeviceClient::RestoreStats()
{
    GfxDevice::RestoreStats();
    PutCommand(GfxCmdRestoreStats);
    Done(false);
}

void GfxDeviceClient::FlushCommands()
{
    PutCommand(GfxCmdFlushCommands);
    Done(true);
}

void GfxDeviceClient::FinishCommands()
{
    // Unlike FlushCommands, which publishes and returns, this comes back only after the worker has
    // run the command.
    PutCommand(GfxCmdFinishCommands);
    DoneAndWait();
}

// ---------------------------------------------------------------- render state

void GfxDeviceClient::SetBlendState(const DeviceBlendState* state)
{
    // The render-state setters share one pattern: the base class keeps the client's copy for
    // queries, then the command carries the change to the API device. For state objects the
    // pointer travels and not the contents, so the object has to live until the worker has used
    // it.
    GfxDevice::SetBlendState(state);
    PutCommand(GfxCmdSetBlendState);
    Put(state);
    Done(false);
}

void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    GfxDevice::SetDepthState(state);
    PutCommand(GfxCmdSetDepthState);
    Put(state);
    Done(false);
}

void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    GfxDevice::SetStencilState(state, stencilRef);
    PutCommand(GfxCmdSetStencilState);
    Put(state);
    Put<int32_t>(stencilRef);
    Done(false);
}

void GfxDeviceClient::SetStencilRefOnly(int reference)
{
    // The reference is sent together with the current stencil state, so there is one command for
    // both and the worker needs no state of its own to complete it.
    SetStencilState(m_CurrentStencil, reference);
}

void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    GfxDevice::SetRasterState(state);
    PutCommand(GfxCmdSetRasterState);
    Put(state);
    Done(false);
}

void GfxDeviceClient::SetInvertCulling(bool invert)
{
    GfxDevice::SetInvertCulling(invert);
    PutCommand(GfxCmdSetInvertCulling);
    Put<uint8_t>(invert ? 1 : 0);
    Done(false);
}

void GfxDeviceClient::SetForcedCullMode(int mode)
{
    GfxDevice::SetForcedCullMode(mode);
    PutCommand(GfxCmdSetForcedCullMode);
    Put<int32_t>(mode);
    Done(false);
}

void GfxDeviceClient::SetMirroredFrontFace(bool mirrored)
{
    GfxDevice::SetMirroredFrontFace(mirrored);
    PutCommand(GfxCmdSetMirroredFrontFace);
    Put<uint8_t>(mirrored ? 1 : 0);
    Done(false);
}

void GfxDeviceClient::SetWireframe(bool on)
{
    GfxDevice::SetWireframe(on);
    PutCommand(GfxCmdSetWireframe);
    Put<uint8_t>(on ? 1 : 0);
    Done(false);
}

// ---------------------------------------------------------------- stereo

void GfxDeviceClient::SetStereoMatrix(int eye, int kind, const Matrix4x4f& matrix)
{
    GfxDevice::SetStereoMatrix(eye, kind, matrix);
    PutCommand(GfxCmdSetStereoMatrix);
    Put<int32_t>(eye);
    Put<int32_t>(kind);
    Put(matrix);
    Done(false);
}

void GfxDeviceClient::UpdateStereoViewProjection(int eye)
{
    GfxDevice::UpdateStereoViewProjection(eye);
    PutCommand(GfxCmdUpdateStereoViewProjection);
    Put<int32_t>(eye);
    Done(false);
}

void GfxDeviceClient::SetStereoViewport(int eye, const RectInt& rect)
{
    GfxDevice::SetStereoViewport(eye, rect);
    PutCommand(GfxCmdSetStereoViewport);
    Put<int32_t>(eye);
    Put(rect);
    Done(false);
}

void GfxDeviceClient::SetStereoScissorRects(const RectInt& left, const RectInt& right)
{
    GfxDevice::SetStereoScissorRects(left, right);
    PutCommand(GfxCmdSetStereoScissorRects);
    Put(left);
    Put(right);
    Done(false);
}

void GfxDeviceClient::SetStereoActiveEye(int mask)
{
    // The mask is compared with the client's copy first, so switching to the eye already active
    // costs no command.
    if (mask == m_StereoActiveEye)
        return;
    GfxDevice::SetStereoActiveEye(mask);
    PutCommand(GfxCmdSetStereoActiveEye);
    Put<int32_t>(mask);
    Done(false);
}

void GfxDeviceClient::SaveStereoConstants()
{
    GfxDevice::SaveStereoConstants();
    PutCommand(GfxCmdSaveStereoConstants);
    Done(false);
}

void GfxDeviceClient::RestoreStereoConstants()
{
    GfxDevice::RestoreStereoConstants();
    PutCommand(GfxCmdRestoreStereoConstants);
    Done(false);
}

void GfxDeviceClient::SetSinglePassStereo(int mode)
{
    GfxDevice::SetSinglePassStereo(mode);
    PutCommand(GfxCmdSetSinglePassStereo);
    Put<int32_t>(mode);
    Done(false);
}

void GfxDeviceClient::SetStereoEnabled(bool enabled)
{
    GfxDevice::SetStereoEnabled(enabled);
    PutCommand(GfxCmdSetStereoEnabled);
    Put<uint8_t>(enabled ? 1 : 0);
    Done(false);
}

void GfxDeviceClient::UpdateStereoEyeConstants()
{
    // No base call here: the client has nothing of its own to update, and the work is done on the
    // API device alone.
    PutCommand(GfxCmdUpdateStereoEyeConstants);
    Done(false);
}

// ---------------------------------------------------------------- viewport, scissor, clear

void GfxDeviceClient::SetViewport(const RectInt& rect)
{
    GfxDevice::SetViewport(rect);
    PutCommand(GfxCmdSetViewport);
    Put(rect);
    Done(false);
}

void GfxDeviceClient::SetScissorRect(const RectInt& rect)
{
    GfxDevice::SetScissorRect(rect);
    PutCommand(GfxCmdSetScissorRect);
    Put(rect);
    Done(false);
}

void GfxDeviceClient::DisableScissor()
{
    GfxDevice::DisableScissor();
    PutCommand(GfxCmdDisableScissor);
    Done(false);
}

void GfxDeviceClient::Clear(uint32_t flags, const float color[4], float depth, uint32_t stencil)
{
    ClearRecord r{};
    r.flags = flags;
    // The record starts zeroed, so a null colour clears to zeros. The colour is copied by value,
    // which leaves the caller's array free on return.
    if (color)
        std::memcpy(r.color, color, sizeof(r.color));
    r.depth = depth;
    r.stencil = stencil;
    PutCommand(GfxCmdClear);
    Put(r);
    Done(true);
}

// ---------------------------------------------------------------- buffers and draws

GfxBuffer* GfxDeviceClient::CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t flags)
{
    // An empty buffer is refused with null, and the update, write and delete calls below accept
    // null and do nothing.
    if (desc.size == 0)
        return nullptr;
    // The proxy is usable at once, although the worker creates the API buffer later. Commands name
    // the proxy, and since they run in order the creation comes before any use.
    ThreadedBuffer* proxy = NewWithLabel(ThreadedBuffer, kMemGfxThread, desc);
    PutCommand(GfxCmdCreateBuffer);
    Put(static_cast<ThreadedBuffer*>(proxy));
    Put<uint8_t>(initialData ? 1 : 0);
    Put<int32_t>(int32_t(flags));
    // With kGfxBufferDataByPointer only the address is queued, and the caller has to keep the data
    // until the command has run; otherwise desc.size bytes are copied now.
    if (initialData)
        WriteBufferData(initialData, desc.size, (flags & kGfxBufferDataByPointer) != 0);
    Done(true);
    RegisterBuffer(proxy);
    return proxy;
}

void GfxDeviceClient::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags)
{
    if (!buffer)
        return;
    PutCommand(GfxCmdUpdateBuffer);
    BufferUpdateRecord r{static_cast<ThreadedBuffer*>(buffer), int32_t(flags), data ? 1 : 0};
    Put(r);
    // An update covers the whole buffer, so data must hold GetSize() bytes. With null data the
    // record's flag is 0 and no block follows.
    if (data)
        WriteBufferData(data, buffer->GetSize(), (flags & kGfxBufferDataByPointer) != 0);
    Done(true);
}

void GfxDeviceClient::UpdateBufferRange(GfxBuffer* buffer, uint32_t offset, uint32_t size, const void* data)
{
    if (!buffer || size == 0)
        return;
    // A range update and a finished mapped write are the same command: buffer, offset, size and
    // the bytes. EndBufferWrite relies on this and calls this method with its staging memory.
    PutCommand(GfxCmdEndBufferWrite);
    BufferWriteRecord r{static_cast<ThreadedBuffer*>(buffer), offset, size};
    Put(r);
    WriteBufferData(data, size);
    Done(true);
}

// Gives the caller staging memory in place of the API buffer's own, which belongs to the worker.
// The bytes reach the buffer only through EndBufferWrite. Null is returned for a null buffer, for
// a range beyond the end and when there is nothing to write.
void* GfxDeviceClient::BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size)
{
    // The sum is made in 64 bits, so an offset near the 32-bit limit cannot wrap around and pass
    // the test.
    if (!buffer || uint64_t(offset) + size > buffer->GetSize())
        return nullptr;
    ThreadedBuffer* proxy = static_cast<ThreadedBuffer*>(buffer);
    // Offset and size 0: the whole buffer; size 0 elsewhere: to its end.
    if (size == 0)
        size = uint32_t(buffer->GetSize() - offset);
    // A write still open on this buffer is dropped: its memory is freed and its bytes are never
    // sent, so the earlier pointer must not be used any more.
    if (proxy->stagingData)
        ORVEX_FREE(kMemGfxThread, proxy->stagingData);
    proxy->stagingData = size ? ORVEX_MALLOC_ALIGNED(kMemGfxThread, size, 32) : nullptr;
    proxy->stagingOffset = offset;
    proxy->stagingSize = proxy->stagingData ? size : 0;
    return proxy->stagingData;
}

void GfxDeviceClient::EndBufferWrite(GfxBuffer* buffer, uint32_t bytesWritten)
{
    if (!buffer)
        return;
    ThreadedBuffer* proxy = static_cast<ThreadedBuffer*>(buffer);
    if (!proxy->stagingData)
        return;
    // The count written is held to the staging size, and the bytes are taken from the start of the
    // range. Ending with 0 sends nothing and only closes the write.
    const uint32_t size = uint32_t(std::min<uint64_t>(bytesWritten, proxy->stagingSize));
    if (size)
        UpdateBufferRange(buffer, uint32_t(proxy->stagingOffset), size, proxy->stagingData);
    // The range update has copied the bytes into the stream, so the memory can go. Clearing the
    // fields makes a second EndBufferWrite return early.
    ORVEX_FREE(kMemGfxThread, proxy->stagingData);
    proxy->stagingData = nullptr;
    proxy->stagingOffset = 0;
    proxy->stagingSize = 0;
}

void GfxDeviceClient::DeleteBuffer(GfxBuffer* buffer)
{
    if (!buffer)
        return;
    // The worker frees the proxy: it leaves the list here, on this thread.
    UnregisterBuffer(buffer);
    // A write still open goes with the buffer.
    if (ThreadedBuffer* proxy = static_cast<ThreadedBuffer*>(buffer); proxy->stagingData)
    {
        ORVEX_FREE(kMemGfxThread, proxy->stagingData);
        proxy->stagingData = nullptr;
    }
    PutCommand(GfxCmdDeleteBuffer);
    Put(static_cast<ThreadedBuffer*>(buffer));
    Done(true);
}

void GfxDeviceClient::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                  const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration)
{
    // The counts are checked before anything is written. Zero ranges are allowed and send a draw
    // with no ranges behind the record.
    if (streamCount < 0 || rangeCount < 0 || streamCount > 16)
        return;
    SendDrawState();
    PutCommand(GfxCmdDrawBuffers);
    DrawRecord r{static_cast<ThreadedBuffer*>(indexBuffer), streamCount, rangeCount, declaration, 0, 0};
    Put(r);
    // Streams come first and ranges second, both without their own counts: the reader takes the
    // numbers from the record.
    for (int i = 0; i < streamCount; ++i)
        Put(streams[i]);
    for (int i = 0; i < rangeCount; ++i)
        Put(ranges[i]);
    Done(true);
}

void GfxDeviceClient::DrawBuffersInstanced(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                           const DrawBuffersRange& range, VertexDeclaration* declaration,
                                           uint32_t instanceChannels)
{
    if (streamCount < 0 || streamCount > 16)
        return;
    SendDrawState();
    PutCommand(GfxCmdDrawBuffersInstanced);
    // Shares the record of the plain draw with a fixed range count of 1; the instance channels
    // fill the last field, which DrawBuffers sets to 0.
    DrawRecord r{static_cast<ThreadedBuffer*>(indexBuffer), streamCount, 1, declaration, 0, instanceChannels};
    Put(r);
    for (int i = 0; i < streamCount; ++i)
        Put(streams[i]);
    Put(range);
    Done(true);
}

DynamicVBO* GfxDeviceClient::CreateDynamicVBO()
{
    return NewWithLabel(ThreadedDynamicVBO, m_Label, *this);
}

void GfxDeviceClient::DrawImmediate(int primitiveType, const float* vertices, uint32_t vertexCount,
                                    uint32_t channelMask)
{
    // The vertices are copied into the stream, vertexCount times the size of ImmediateVertexData,
    // so the caller may reuse its array straight away.
    SendDrawState();
    PutCommand(GfxCmdImmediateEnd);
    Put<int32_t>(primitiveType);
    Put<uint32_t>(vertexCount);
    Put<uint32_t>(channelMask);
    WriteBufferData(vertices, uint32_t(vertexCount * sizeof(ImmediateVertexData)));
    Done(true);
}

void GfxDeviceClient::DrawNullGeometry(int topology, uint32_t vertexCount, uint32_t instanceCount)
{
    SendDrawState();
    PutCommand(GfxCmdDrawNullGeometry);
    Put<int32_t>(topology);
    Put<uint32_t>(vertexCount);
    Put<uint32_t>(instanceCount);
    Done(true);
}

void GfxDeviceClient::DrawNullGeometryIndirect(int topology, GfxBuffer* argsBuffer, uint32_t argsOffset)
{
    SendDrawState();
    PutCommand(GfxCmdDrawNullGeometryIndirect);
    Put<int32_t>(topology);
    // The proxy is queued and not its API buffer, which the worker may not have created yet at
    // this point.
    Put(static_cast<ThreadedBuffer*>(argsBuffer));
    Put<uint32_t>(argsOffset);
    Done(true);
}

void GfxDeviceClient::DrawNullGeometryIndexed(int topology, GfxBuffer* indexBuffer, uint32_t indexCount,
                                              uint32_t instanceCount, int firstIndex)
{
    SendDrawState();
    PutCommand(GfxCmdDrawNullGeometryIndexed);
    Put<int32_t>(topology);
    Put(static_cast<ThreadedBuffer*>(indexBuffer));
    Put<uint32_t>(indexCount);
    Put<uint32_t>(instanceCount);
    Put<int32_t>(firstIndex);
    Done(true);
}

// ---------------------------------------------------------------- textures

void GfxDeviceClient::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, int width,
                                      int height, GraphicsFormat format, int mipCount, uint32_t uploadFlags)
{
    // The record holds the size in 32 bits. A larger upload is dropped whole, since a cut-off size
    // would no longer match the data that follows.
    if (dataSize > 0xFFFFFFFFu)
        return;
    TextureUploadRecord r{texture.m_ID,    dimension, uint32_t(dataSize), width, height, 0,
                          int32_t(format), mipCount,  uploadFlags,        0,     0};
    PutCommand(GfxCmdUploadTexture2D);
    Put(r);
    // The flag tells the reader whether a block follows. A null pointer still sends the command,
    // so the texture can be set up without contents.
    Put<uint8_t>(data ? 1 : 0);
    if (data)
        WriteBufferData(data, uint32_t(dataSize));
    Done(true);
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel,
                                             int x, int y, int width, int height, int format)
{
    if (dataSize > 0xFFFFFFFFu)
        return;
    // The record type is shared by the upload commands, and its second field changes meaning: here
    // it holds the mip level, in UploadTexture2D the dimension. The last two fields are the
    // position inside the level and are 0 in the full uploads.
    TextureUploadRecord r{texture.m_ID, mipLevel, uint32_t(dataSize), width, height, 0, format, 0, 0, x, y};
    PutCommand(GfxCmdUploadTextureSubData2D);
    Put(r);
    Put<uint8_t>(data ? 1 : 0);
    if (data)
        WriteBufferData(data, uint32_t(dataSize));
    Done(true);
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize,
                                        int size, GraphicsFormat format, int mipCount, uint32_t uploadFlags)
{
    if (dataSize > 0xFFFFFFFFu || faceDataSize > 0xFFFFFFFFu)
        return;
    // The second field holds the byte size of one face, which is why that value too must pass the
    // 32-bit test. Width and height are both the face's edge length.
    TextureUploadRecord r{texture.m_ID,
                          int32_t(faceDataSize),
                          uint32_t(dataSize),
                          size,
                          size,
                          0,
                          int32_t(format),
                          mipCount,
                          uploadFlags,
                          0,
                          0};
    PutCommand(GfxCmdUploadTextureCube);
    Put(r);
    Put<uint8_t>(data ? 1 : 0);
    if (data)
        WriteBufferData(data, uint32_t(dataSize));
    Done(true);
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height,
                                      int depth, GraphicsFormat format, int mipCount, uint32_t uploadFlags)
{
    if (dataSize > 0xFFFFFFFFu)
        return;
    // The sixth field holds the depth. The two array uploads put their element or cube count in
    // the same place, and the 2D and cube uploads leave it at 0.
    TextureUploadRecord r{texture.m_ID,    0,        uint32_t(dataSize), width, height, depth,
                          int32_t(format), mipCount, uploadFlags,        0,     0};
    PutCommand(GfxCmdUploadTexture3D);
    Put(r);
    Put<uint8_t>(data ? 1 : 0);
    if (data)
        WriteBufferData(data, uint32_t(dataSize));
    Done(true);
}

void GfxDeviceClient::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t dataSize, int width,
                                           int height, int elementCount, GraphicsFormat format, int mipCount,
                                           uint32_t uploadFlags)
{
    if (dataSize > 0xFFFFFFFFu)
        return;
    TextureUploadRecord r{texture.m_ID,    0,        uint32_t(dataSize), width, height, elementCount,
                          int32_t(format), mipCount, uploadFlags,        0,     0};
    PutCommand(GfxCmdUploadTexture2DArray);
    Put(r);
    Put<uint8_t>(data ? 1 : 0);
    if (data)
        WriteBufferData(data, uint32_t(dataSize));
    Done(true);
}

void GfxDeviceClient::UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t dataSize, int faceSize,
                                             int cubeCount, GraphicsFormat format, int mipCount, uint32_t uploadFlags)
{
    if (dataSize > 0xFFFFFFFFu)
        return;
    TextureUploadRecord r{texture.m_ID,    0,        uint32_t(dataSize), faceSize, faceSize, cubeCount,
                          int32_t(format), mipCount, uploadFlags,        0,        0};
    PutCommand(GfxCmdUploadTextureCubeArray);
    Put(r);
    Put<uint8_t>(data ? 1 : 0);
    if (data)
        WriteBufferData(data, uint32_t(dataSize));
    Done(true);
}

void GfxDeviceClient::SetTextureParams(TextureID texture, int dimension, const TextureSamplerDesc& params)
{
    // The record carries the dimension: the id and the 40 bytes are all the
    // worker needs.
    TextureSamplerDesc desc = params;
    desc.dimension = dimension;
    PutCommand(GfxCmdSetTextureParams);
    Put<int32_t>(texture.m_ID);
    Put(desc);
    Done(true);
}

void GfxDeviceClient::SetTextures(int shaderStage, int count, const GfxTextureParam* textures)
{
    // A count outside 0 to 64 is dropped before anything is written, which leaves the former
    // bindings in place.
    if (count < 0 || count > 64)
        return;
    PutCommand(GfxCmdSetTextures);
    Put<int32_t>(shaderStage);
    Put<int32_t>(count);
    // A count of 0 is still sent, as a complete command without a block behind it.
    if (count == 0)
    {
        Done(false);
        return;
    }
    // One block of bindings, read back one binding at a time.
    static_assert(sizeof(GfxTextureParam) % 4 == 0 && alignof(GfxTextureParam) <= 4);
    uint8_t* at = static_cast<uint8_t*>(m_Stream->GetWriteDataPointer(uint32_t(count * sizeof(GfxTextureParam)), 4));
    if (at)
        std::memcpy(at, textures, size_t(count) * sizeof(GfxTextureParam));
    Done(false);
}

void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    // Render jobs running for another thread may still use the texture, so they are waited for
    // before the deletion is queued.
    SyncAsyncCommands();
    PutCommand(GfxCmdDeleteTexture);
    Put<int32_t>(texture.m_ID);
    Done(false);
}

void GfxDeviceClient::CopyTexture(TextureID source, TextureID destination)
{
    PutCommand(GfxCmdCopyTexture);
    Put<int32_t>(source.m_ID);
    Put<int32_t>(destination.m_ID);
    Done(false);
}

bool GfxDeviceClient::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination,
                                         int destinationElement, int destinationMip)
{
    // The command carries the address of a local result. In a recorded list that address would be
    // dead when the list runs, so the call is refused before anything is written.
    if (RefuseWhileRecording())
        return false;
    bool result = false;
    PutCommand(GfxCmdCopyTextureElement);
    const int32_t values[6] = {source.m_ID,      sourceElement,      sourceMip,
                               destination.m_ID, destinationElement, destinationMip};
    Put(values);
    // The worker writes its answer through this pointer, which is valid because DoneAndWait keeps
    // this frame alive until the reply. The false set above is what comes back if nothing is
    // written.
    Put(&result);
    DoneAndWait();
    return result;
}

bool GfxDeviceClient::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceX, int sourceY,
                                        int width, int height, TextureID destination, int destinationElement,
                                        int destinationMip, int destinationX, int destinationY)
{
    if (RefuseWhileRecording())
        return false;
    bool result = false;
    PutCommand(GfxCmdCopyTextureRegion);
    const int32_t values[12] = {
        source.m_ID, sourceElement,    sourceMip,          sourceX,        sourceY,      width,
        height,      destination.m_ID, destinationElement, destinationMip, destinationX, destinationY};
    Put(values);
    Put(&result);
    DoneAndWait();
    return result;
}

void GfxDeviceClient::GenerateMips(RenderSurfaceBase* surface)
{
    PutCommand(GfxCmdGenerateMips);
    Put(surface);
    Done(false);
}

void GfxDeviceClient::RegisterNativeTexture(TextureID texture, uintptr_t nativeTexture, int dimension)
{
    PutCommand(GfxCmdRegisterNativeTexture);
    Put<int32_t>(texture.m_ID);
    Put<uint64_t>(nativeTexture);
    Put<int32_t>(dimension);
    Done(true);
}

void GfxDeviceClient::UnregisterNativeTexture(TextureID texture)
{
    PutCommand(GfxCmdUnregisterNativeTexture);
    Put<int32_t>(texture.m_ID);
    Done(true);
}

uintptr_t GfxDeviceClient::GetNativeTexturePointer(TextureID texture)
{
    // The question is put to the device directly, so the worker lets go of it first. Taking
    // ownership also waits for the commands queued so far, which means that a texture uploaded
    // just before is already there.
    AcquireThreadOwnership();
    const uintptr_t p = m_Real ? m_Real->GetNativeTexturePointer(texture) : 0;
    ReleaseThreadOwnership();
    return p;
}

void GfxDeviceClient::FreeTextureID(TextureID texture)
{
    PutCommand(GfxCmdFreeTextureID);
    Put<int32_t>(texture.m_ID);
    Done(false);
}

uint64_t GfxDeviceClient::CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount)
{
    if (RefuseWhileRecording())
        return 1ull | (1ull << 32);
    // The same value as in the refusal above, 1 in the low and 1 in the high 32 bits, stands as
    // the answer unless the worker writes another.
    uint64_t result = 1ull | (1ull << 32);
    PutCommand(GfxCmdCreateSparseTexture);
    const int32_t values[5] = {texture.m_ID, width, height, format, mipCount};
    Put(values);
    Put(&result);
    DoneAndWait();
    return result;
}

void GfxDeviceClient::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel,
                                              const uint8_t* pixels, int rowPitch, size_t dataSize)
{
    if (dataSize > 0xFFFFFFFFu)
        return;
    PutCommand(GfxCmdUploadSparseTextureTile);
    const int32_t values[6] = {texture.m_ID, tileX, tileY, mipLevel, int32_t(dataSize), rowPitch};
    Put(values);
    // The flag needs both a pointer and a size above 0, and the same test guards the block, so
    // flag and block cannot disagree.
    Put<uint8_t>(pixels && dataSize ? 1 : 0);
    if (pixels && dataSize)
        WriteBufferData(pixels, uint32_t(dataSize));
    Done(true);
}

// ---------------------------------------------------------------- render surfaces

RenderSurfaceBase* GfxDeviceClient::AllocRenderSurface(bool color)
{
    // The API device's record, zeroed and without platform objects: only its
    // allocation happens here, all that fills it runs on the worker.
    return m_Real ? m_Real->AllocRenderSurface(color) : GfxDevice::AllocRenderSurface(color);
}

void GfxDeviceClient::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    // The two back-buffer records belong to this client and are deleted in its destructor, so a
    // request to free them is ignored.
    if (!surface || surface == m_BackBufferColor || surface == m_BackBufferDepth)
        return;
    PutCommand(GfxCmdDeallocRenderSurface);
    Put(surface);
    Done(false);
}

void GfxDeviceClient::CopyStateFrom(const GfxDevice& other)
{
    GfxDevice::CopyStateFrom(other);
    // The targets of the other device are not carried over. The active colour and depth pointers
    // are emptied and the count is set to 0, so this device names no target until one is set on
    // it.
    for (RenderSurfaceBase*& color : m_ActiveColor)
        color = nullptr;
    m_ActiveDepth = nullptr;
    m_ActiveColorCount = 0;
    m_SRGBWrite = other.GetSRGBWrite();
}

RenderSurfaceBase* GfxDeviceClient::GetRealRenderSurface(RenderSurfaceBase* surface)
{
    // Only the client's two back-buffer records are exchanged. Any other surface, a null pointer
    // included, comes back unchanged, as does a back buffer when the device has no surface for it.
    RenderSurfaceBase* real = nullptr;
    if (m_Real && surface && surface == m_BackBufferColor)
        real = m_Real->GetBackBufferColorSurface();
    else if (m_Real && surface && surface == m_BackBufferDepth)
        real = m_Real->GetBackBufferDepthSurface();
    return real ? real : surface;
}

void GfxDeviceClient::CopyBackBufferRecords()
{
    if (!m_Real)
        return;
    // Only the size, sample count and format are taken over. The client's record stays a separate
    // object, so pointers handed out earlier stay valid. A side the device does not have keeps its
    // old values.
    for (int side = 0; side < 2; ++side)
    {
        const RenderSurfaceBase* real =
            side == 0 ? m_Real->GetBackBufferColorSurface() : m_Real->GetBackBufferDepthSurface();
        RenderSurfaceBase* mine = side == 0 ? m_BackBufferColor : m_BackBufferDepth;
        if (real)
        {
            mine->width = real->width;
            mine->height = real->height;
            mine->samples = real->samples;
            mine->format = real->format;
        }
    }
}

size_t GfxDeviceClient::GetRenderSurfaceRecordSize(bool color) const
{
    return m_Real ? m_Real->GetRenderSurfaceRecordSize(color) : sizeof(RenderSurfaceBase);
}

bool GfxDeviceClient::CreateColorSurfacePlatform(RenderSurfaceBase* surface, uint32_t createFlags)
{
    // Threaded, a failure is not reported back: the caller goes on at once.
    bool result = true;
    PutCommand(GfxCmdCreateColorSurfacePlatform);
    Put(surface);
    Put<uint32_t>(createFlags);
    // The address of the local result is sent only with the local stream, where Done runs the
    // command before this returns. With the ring or a recording the command runs later, so null is
    // sent and the caller gets true.
    Put(m_Stream == &m_Local ? &result : static_cast<bool*>(nullptr));
    Done(true);
    return result;
}

bool GfxDeviceClient::CreateDepthSurfacePlatform(RenderSurfaceBase* surface, uint32_t createFlags)
{
    bool result = true;
    PutCommand(GfxCmdCreateDepthSurfacePlatform);
    Put(surface);
    Put<uint32_t>(createFlags);
    Put(m_Stream == &m_Local ? &result : static_cast<bool*>(nullptr));
    Done(true);
    return result;
}

void GfxDeviceClient::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    PutCommand(GfxCmdDestroyRenderSurfacePlatform);
    Put(surface);
    Done(false);
}

void GfxDeviceClient::SetRenderTargetsImpl(const RenderTargetSetup& setup)
{
    RenderSurfaceBase* color0 = setup.colorCount > 0 ? setup.color[0] : nullptr;
    // A mismatch, such as 512x512 colour with 512x256 depth, is reported but still sent. The test
    // looks at the first colour surface alone and leaves out the back buffer.
    if (color0 && setup.depth && !color0->backBuffer &&
        (color0->width != setup.depth->width || color0->height != setup.depth->height))
        ErrorString("Dimensions of color surface does not match dimensions of depth surface");
    PutCommand(GfxCmdSetRenderTargets);
    Put(setup);
    Done(true);
}

void GfxDeviceClient::BeginRenderPassImpl(const RenderPassSetup& setup)
{
    // Without native passes the base class emulates the pass through ordinary target changes on
    // this device. NextSubPassImpl and EndRenderPassImpl make the same test, so a pass begun one
    // way is also continued and ended that way.
    if (!GetGfxCaps().hasNativeRenderPasses)
        return GfxDevice::BeginRenderPassImpl(setup);
    // The pass as the checks left it in this device: per sub-pass its input
    // and colour attachment lists and its flag, then the attachments (the
    // worker puts its own surfaces in) and the depth attachment index.
    const RenderPassState& pass = m_RenderPass;
    PutCommand(GfxCmdBeginRenderPass);
    // Each list is preceded by its length, as the reader has no other way to find its end. A pass
    // with one sub-pass, no inputs and two colours writes 1, then 0, then 2 and the two indices,
    // then the flag.
    Put<uint64_t>(pass.subPasses.size());
    for (const RenderSubPass& sub : pass.subPasses)
    {
        Put<uint64_t>(sub.inputAttachments.size());
        for (int32_t index : sub.inputAttachments)
            Put<int32_t>(index);
        Put<uint64_t>(sub.colorAttachments.size());
        for (int32_t index : sub.colorAttachments)
            Put<int32_t>(index);
        Put<uint8_t>(sub.flag ? 1 : 0);
    }
    // The attachments are written by value, so the client may change its pass state for the next
    // pass while the worker is still reading this one.
    Put<uint64_t>(pass.attachments.size());
    for (const RenderPassAttachment& a : pass.attachments)
        Put(a);
    Put<int32_t>(pass.depthAttachment);
    Done(true);
}

void GfxDeviceClient::NextSubPassImpl()
{
    if (!GetGfxCaps().hasNativeRenderPasses)
        return GfxDevice::NextSubPassImpl();
    PutCommand(GfxCmdNextSubPass);
    Done(true);
}

void GfxDeviceClient::EndRenderPassImpl()
{
    if (!GetGfxCaps().hasNativeRenderPasses)
        return GfxDevice::EndRenderPassImpl();
    PutCommand(GfxCmdEndRenderPass);
    Done(true);
}

void GfxDeviceClient::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    PutCommand(GfxCmdResolveColorSurface);
    Put(source);
    Put(destination);
    Done(false);
}

void GfxDeviceClient::ResolveDepthIntoTexture(RenderSurfaceBase* colorSurface, RenderSurfaceBase* depthSurface)
{
    PutCommand(GfxCmdResolveDepthIntoTexture);
    Put(colorSurface);
    Put(depthSurface);
    Done(false);
}

void GfxDeviceClient::GrabIntoRenderTexture(RenderSurfaceBase* destination, RenderSurfaceBase* resolve, int x, int y,
                                            int width, int height)
{
    PutCommand(GfxCmdGrabIntoRenderTexture);
    Put(destination);
    Put(resolve);
    const int32_t values[4] = {x, y, width, height};
    Put(values);
    Done(true);
}

void GfxDeviceClient::ReleaseTemporaryColorSurface(RenderSurfaceBase* surface)
{
    PutCommand(GfxCmdReleaseTemporaryColorSurface);
    Put(surface);
    Done(false);
}

void GfxDeviceClient::ReleaseTemporaryDepthSurface(RenderSurfaceBase* surface)
{
    PutCommand(GfxCmdReleaseTemporaryDepthSurface);
    Put(surface);
    Done(false);
}

void GfxDeviceClient::ReuseTemporaryColorSurface(RenderSurfaceBase* surface, uint32_t clearHints)
{
    PutCommand(GfxCmdReuseTemporaryColorSurface);
    Put(surface);
    Put<uint32_t>(clearHints);
    Done(false);
}

void GfxDeviceClient::ReuseTemporaryDepthSurface(RenderSurfaceBase* surface, int depthOrStencil, uint32_t clearHints)
{
    PutCommand(GfxCmdReuseTemporaryDepthSurface);
    Put(surface);
    Put<int32_t>(depthOrStencil);
    Put<uint32_t>(clearHints);
    Done(false);
}

void GfxDeviceClient::AliasRenderSurface(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    PutCommand(GfxCmdAliasRenderSurface);
    Put(destination);
    Put(source);
    Done(false);
}

void GfxDeviceClient::SetSurfaceTextureLevel(RenderSurfaceBase* surface, TextureID previous)
{
    PutCommand(GfxCmdSetSurfaceTextureLevel);
    Put(surface);
    Put<int32_t>(previous.m_ID);
    Done(false);
}

void GfxDeviceClient::SetSurfaceFlags(RenderSurfaceBase* surface, uint32_t flags)
{
    PutCommand(GfxCmdSetSurfaceFlags);
    Put(surface);
    Put<uint32_t>(flags);
    Done(false);
}

void GfxDeviceClient::DiscardContents(RenderSurfaceBase* surface)
{
    PutCommand(GfxCmdDiscardContents);
    Put(surface);
    Done(false);
}

void GfxDeviceClient::SetNoLoadHintOnCurrentTarget()
{
    PutCommand(GfxCmdSetNoLoadHintOnCurrentTarget);
    Done(false);
}

void GfxDeviceClient::SetNoLoadHintOnSurface(RenderSurfaceBase* surface)
{
    PutCommand(GfxCmdSetNoLoadHintOnSurface);
    Put(surface);
    Done(false);
}

void GfxDeviceClient::SetSurfaceStoreAction(RenderSurfaceBase* surface, int32_t action)
{
    if (!surface)
        return;
    // The lambda passes the surface straight to the API device, which does not know the client's
    // back-buffer records, so they are exchanged for the device's own first.
    RenderSurfaceBase* real = GetRealRenderSurface(surface);
    RunOnRealDevice([&](GfxDevice& d) { d.SetSurfaceStoreAction(real, action); });
}

// ---------------------------------------------------------------- programs

GpuProgram* GfxDeviceClient::CreateGpuProgram(int programType, const CoreString& source, CreateGpuProgramOutput& output)
{
    if (!m_Real)
        return nullptr;
    // The program can be made on this thread when there is no worker, when the client holds the
    // device and no list is being recorded, or when this already is the device's thread, which
    // would otherwise wait for itself.
    if (!m_Threaded || (!m_Serialize && m_RecordingDepth == 0) || IsRealGfxDeviceThread())
    {
        // Earlier commands reach the device first.
        RunLocalCommands();
        return m_Real->CreateGpuProgram(programType, source, output);
    }
    GpuProgram* program = nullptr;
    // The source is copied into the request, but output and result are the addresses of the
    // caller's object and of a local. They stay valid because this thread waits on the request's
    // semaphore below.
    GpuProgramCreationRequest* request = NewWithLabel(GpuProgramCreationRequest, kMemTempJobAlloc);
    request->programType = programType;
    request->bytes.assign(source.data(), source.size());
    request->output = &output;
    request->result = &program;
    request->done = NewWithLabel(Semaphore, kMemTempJobAlloc);
    // The request is queued before the command that makes the worker look for it; the other way
    // round the worker could find the queue empty and this thread would wait on.
    m_Worker->QueueCreationRequest(request);
    // Always into the ring, also while a display list is recorded.
    m_Ring->WriteValueType<int32_t>(GfxCmdProcessCreationRequests);
    m_Ring->WriteSubmitData();
    const uint64_t start = NowNanoseconds();
    request->done->WaitForSignal();
    m_BlockedNanoseconds.fetch_add(NowNanoseconds() - start);
    // The request is freed here and not by the worker, after the signal that ends the worker's use
    // of it.
    DeleteWithLabel(request->done, kMemTempJobAlloc);
    DeleteWithLabel(request, kMemTempJobAlloc);
    return program;
}

void GfxDeviceClient::DestroyGpuProgram(GpuProgram* program)
{
    // The client's bindings are cleared before the deletion is queued, so no later call on this
    // side compares with or uses a program that the worker has destroyed.
    if (program == m_BoundProgram)
    {
        m_BoundProgram = nullptr;
        m_BoundParams = nullptr;
    }
    if (program == m_BoundFragmentProgram)
    {
        m_BoundFragmentProgram = nullptr;
        m_BoundFragmentParams = nullptr;
    }
    if (!program)
        return;
    PutCommand(GfxCmdDestroyGpuProgram);
    Put(program);
    Done(false);
}

// Binds a program with its parameter values, copied behind the record. It also keeps two pieces of
// client bookkeeping: the value patches of a display list being recorded, and the flags of the
// active shader stages.
void GfxDeviceClient::SetShadersThreadable(GpuProgram* program, const GpuProgramParameters* params,
                                           const uint8_t* valueStream, size_t valueStreamSize)
{
    if (valueStreamSize > 0x7FFFFFFFu)
        return;
    PutCommand(GfxCmdSetShaders);
    // The program in its stage's slot; a binding of no program leaves all
    // six empty and carries no values.
    ShadersRecord record{};
    if (program)
    {
        const int slot = ShaderStageSlotOf(program);
        record.programs[slot] = program;
        record.params[slot] = params;
    }
    Put(record);
    if (program)
        Put<int32_t>(int32_t(valueStreamSize));
    if (program && valueStreamSize)
    {
        uint8_t* p = static_cast<uint8_t*>(m_Stream->GetWriteDataPointer(uint32_t(valueStreamSize), 4));
        if (p)
            std::memcpy(p, valueStream, valueStreamSize);
        // The stream's patches, moved to where the stream lands in the list.
        if (p && m_RecordingDepth > 0)
        {
            // Patch offsets count from the start of the value stream and are moved to count from
            // the start of the list. If the values land at byte 256 of the list, a patch at offset
            // 16 becomes 272. Offsets outside the stream are skipped.
            const int64_t base = int64_t(p - reinterpret_cast<const uint8_t*>(m_DisplayListStream.GetBuffer()));
            for (int kind = 0; kind < kPatchKindCount; ++kind)
                for (DisplayListPatch patch : m_StreamPatches.patches[kind])
                    if (patch.offset >= 0 && uint64_t(patch.offset) < valueStreamSize)
                    {
                        patch.offset += base;
                        m_Patches.Add(DisplayListPatchKind(kind), patch);
                    }
        }
    }
    // Cleared whether or not a list is being recorded, so that patches left from this binding
    // cannot be applied to the next one's values.
    m_StreamPatches.Clear();
    // The stages the binding leaves active: a fragment program joins the
    // bound vertex program, any other binding starts anew.
    const int stage = program ? program->GetStage() : -1;
    // With stage 1 active, binding stage 2 keeps it and leaves both active. Binding stage 1 again
    // resets the flags and leaves only stage 1. Stage 6 marks 1 and 2 together, and a null program
    // leaves none active.
    if (stage != 2 || !m_StageActive[1])
        for (bool& active : m_StageActive)
            active = false;
    if (stage == 6)
        m_StageActive[1] = m_StageActive[2] = true;
    else if (stage >= 0 && stage < 6)
        m_StageActive[stage] = true;
    if (m_RecordingDepth > 0)
        m_ShadersSet = true;
    Done(true);
}

void GfxDeviceClient::ApplyShaderProperties(const ShaderPropertySheet& sheet)
{
    // A sheet without entries sends nothing, so the reader can count on a non-empty image behind
    // the size.
    if (sheet.GetEntryCount() == 0)
        return;
    const size_t size = sheet.GetFlatSize();
    if (size > 0xFFFFFFFFu)
        return;
    PutCommand(GfxCmdApplyShaderProperties);
    Put<uint64_t>(uint64_t(size));
    // The sheet can only be flattened into one continuous block, and one this large is not
    // requested from the ring in a single piece. It is therefore built in temporary memory and
    // copied out by WriteBufferData.
    if (m_Stream == m_Ring && size > m_Ring->GetHalfCapacity())
    {
        // Streamed in pieces from an image made here.
        dynamic_array<uint8_t> image(kMemTempAlloc);
        image.resize_uninitialized(size);
        sheet.WriteFlat(image.data());
        WriteBufferData(image.data(), uint32_t(size));
    }
    else
    {
        // Flattened straight into the stream, between two publishes as
        // WriteBufferData places a block.
        if (m_Stream == m_Ring)
            m_Ring->WriteSubmitData();
        if (void* p = m_Stream->GetWriteDataPointer(uint32_t(size), 4))
            sheet.WriteFlat(p);
        if (m_Stream == m_Ring)
            m_Ring->WriteSubmitData();
    }
    Done(false);
}

void GfxDeviceClient::UpdateConstantBuffer(int nameId, uint32_t size, const void* data)
{
    PutCommand(GfxCmdUpdateConstantBuffer);
    Put<int32_t>(nameId);
    Put<uint32_t>(size);
    // The size is written even for null data, and the flag alone says whether that many bytes
    // follow.
    Put<uint8_t>(data ? 1 : 0);
    if (data)
        WriteBufferData(data, size);
    Done(false);
}

void GfxDeviceClient::LinkStereoConstantBuffers(int eye0NameId, int eye1NameId, int linkedNameId, uint32_t size)
{
    PutCommand(GfxCmdLinkStereoConstantBuffers);
    const int32_t values[4] = {eye0NameId, eye1NameId, linkedNameId, int32_t(size)};
    Put(values);
    Done(false);
}

void GfxDeviceClient::SetBatchingMode(int mode)
{
    GfxDevice::SetBatchingMode(mode);
    PutCommand(GfxCmdSetBatchingMode);
    Put<int32_t>(mode);
    Done(false);
}

// ---------------------------------------------------------------- readback

bool GfxDeviceClient::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba)
{
    // Both the pixel pointer and the result pointer would outlive this call in a recorded list, so
    // recording is refused here as well.
    if (RefuseWhileRecording())
        return false;
    bool result = false;
    PutCommand(GfxCmdCaptureScreenshot);
    const int32_t values[4] = {x, y, width, height};
    Put(values);
    // The worker writes the pixels straight into the caller's memory, which needs no copy back
    // because the caller is held until the reply.
    Put(rgba);
    Put(&result);
    DoneAndWait();
    return result;
}

bool GfxDeviceClient::ReadbackImage(GfxImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    if (RefuseWhileRecording())
        return false;
    bool result = false;
    PutCommand(GfxCmdReadbackImage);
    Put(&image);
    const int32_t values[6] = {x, y, width, height, destX, destY};
    Put(values);
    Put(&result);
    DoneAndWait();
    return result;
}

// ---------------------------------------------------------------- fences and thread ownership

uint32_t GfxDeviceClient::InsertCPUFence()
{
    if (!m_Threaded)
        return 0;
    // Fence numbers run from 1 to 0xFFFFFFFF and then start again at 1. Zero is left out, as it is
    // the answer of a client without a worker.
    m_LastFence = m_LastFence == 0xFFFFFFFFu ? 1 : m_LastFence + 1;
    PutCommand(GfxCmdInsertCPUFence);
    Done(true);
    return m_LastFence;
}

uint32_t GfxDeviceClient::GetNextCPUFence()
{
    if (!m_Threaded)
        return 0;
    // The same step as in InsertCPUFence but without storing it, so the number is right only as
    // long as no other fence is inserted in between.
    return m_LastFence == 0xFFFFFFFFu ? 1 : m_LastFence + 1;
}

void GfxDeviceClient::WaitOnCPUFence(uint32_t fence)
{
    if (!m_Threaded)
        return;
    // The signed difference keeps the order across the wrap: with the last fence at 3, fence 5
    // gives 2 and is refused as not yet inserted, while fence 2 gives -1 and passes. After a wrap
    // to 1, fence 0xFFFFFFFF gives -2 and still counts as earlier.
    if (int32_t(fence - m_LastFence) > 0)
    {
        ErrorString("CPU fence is invalid or very old!");
        return;
    }
    // Commands written without a publish must reach the worker first.
    if (m_Stream == m_Ring)
        m_Ring->WriteSubmitData();
    const uint64_t start = NowNanoseconds();
    // One signal may belong to an earlier fence, so the counter is tested again after each
    // wake-up. A fence already passed does not wait at all.
    while (int32_t(fence - m_Worker->GetFenceCounter()) > 0)
        m_Worker->GetFenceSemaphore().WaitForSignal();
    m_BlockedNanoseconds.fetch_add(NowNanoseconds() - start);
}

// Brings the API device to the calling thread. Calls may nest: only the first does the handover
// and the others just count, and each needs its own release. Without a worker or a device nothing
// happens.
void GfxDeviceClient::AcquireThreadOwnership()
{
    if (!m_Threaded || !m_Real)
        return;
    if (m_OwnershipCount++ > 0)
        return;
    // The worker has to let go before this thread takes the device, and the wait ensures that.
    // Since the command runs after all those queued earlier, the device has caught up when this
    // thread gets it.
    PutCommand(GfxCmdReleaseThreadOwnership);
    DoneAndWait();
    m_Real->AcquireThreadOwnership();
    SetRealGfxDeviceThread(std::this_thread::get_id());
    // From here commands go to the local buffer and run at once on this thread. The switch comes
    // after the handover command, which still had to travel through the ring.
    SetSerializing(false);
}

// Gives the device back on the last matching release. A release too many finds the count at 0 and
// is ignored.
void GfxDeviceClient::ReleaseThreadOwnership()
{
    if (!m_Threaded || !m_Real || m_OwnershipCount == 0)
        return;
    if (--m_OwnershipCount > 0)
        return;
    // The local commands are finished while this thread still owns the device; after the next line
    // it may no longer use it.
    RunLocalCommands();
    m_Real->ReleaseThreadOwnership();
    // The stream goes back to the ring before the command that makes the worker take the device,
    // because the worker does not read the local buffer.
    SetSerializing(true);
    PutCommand(GfxCmdAcquireThreadOwnership);
    DoneAndWait();
}

void GfxDeviceClient::RestoreStateAfterExternalRendering()
{
    PutCommand(GfxCmdRestoreStateAfterExternalRendering);
    DoneAndWait();
}

void GfxDeviceClient::SynchronizeStats()
{
    // The worker takes its snapshot once it has run everything before, so
    // the counts are those of the calls made so far.
    const GfxDeviceFrameStats mine = m_Stats;
    PutCommand(GfxCmdSynchronizeStats);
    DoneAndWait();
    // The wait above ended with the worker's snapshot, so it can be read here without racing with
    // the worker's counting.
    m_Worker->CopyStats(m_Stats);
    // The set-pass calls, the cameras' clear time and the frame timer are
    // counted here, the rest by the API device.
    m_Stats.setPassCalls = mine.setPassCalls;
    m_Stats.clearTime = mine.clearTime;
    m_Stats.timerStart = mine.timerStart;
    m_Stats.frameTime = mine.frameTime;
    m_Stats.timerRunning = mine.timerRunning;
}

// ---------------------------------------------------------------- the rest

void GfxDeviceClient::SetMaxBufferedFrames(int count)
{
    GfxDevice::SetMaxBufferedFrames(count);
    PutCommand(GfxCmdSetMaxBufferedFrames);
    Put<int32_t>(count);
    Done(false);
}

void GfxDeviceClient::BlendBarrier()
{
    PutCommand(GfxCmdBlendBarrier);
    Done(false);
}

int GfxDeviceClient::GetRenderJobCount(uint32_t items) const
{
    return m_Real ? m_Real->GetRenderJobCount(items) : GfxDevice::GetRenderJobCount(items);
}

int GfxDeviceClient::GetMinItemsPerRenderJob() const
{
    return m_Real ? m_Real->GetMinItemsPerRenderJob() : GfxDevice::GetMinItemsPerRenderJob();
}

void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    PutCommand(GfxCmdSetTextureName);
    Put<int32_t>(texture.m_ID);
    PutName(name);
    // The name was copied into the stream, so the caller's string is free once this returns. The
    // other name setters send the same layout of object, length and characters.
    Done(false);
}

void GfxDeviceClient::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    PutCommand(GfxCmdSetRenderSurfaceName);
    Put(surface);
    PutName(name);
    Done(false);
}

void GfxDeviceClient::SetBufferName(GfxBuffer* buffer, const char* name)
{
    PutCommand(GfxCmdSetBufferName);
    Put(static_cast<ThreadedBuffer*>(buffer));
    PutName(name);
    Done(false);
}

void GfxDeviceClient::SetGpuProgramName(GpuProgram* program, const char* name)
{
    PutCommand(GfxCmdSetGpuProgramName);
    Put(program);
    PutName(name);
    Done(false);
}

void GfxDeviceClient::SetComputeProgramName(ComputeProgramHandle program, const char* name)
{
    PutCommand(GfxCmdSetComputeProgramName);
    Put(program);
    PutName(name);
    Done(false);
}

int GfxDeviceClient::GetDefaultRenderTextureFormat() const
{
    return m_Real ? m_Real->GetDefaultRenderTextureFormat() : GfxDevice::GetDefaultRenderTextureFormat();
}

int GfxDeviceClient::GetDefaultHDRRenderTextureFormat() const
{
    return m_Real ? m_Real->GetDefaultHDRRenderTextureFormat() : GfxDevice::GetDefaultHDRRenderTextureFormat();
}

void* GfxDeviceClient::GetNativeDevicePointer()
{
    AcquireThreadOwnership();
    void* p = m_Real ? m_Real->GetNativeDevicePointer() : nullptr;
    ReleaseThreadOwnership();
    return p;
}

uintptr_t GfxDeviceClient::GetNativeVertexBufferPointer(GfxBuffer* buffer)
{
    if (!buffer || !m_Real)
        return 0;
    AcquireThreadOwnership();
    // The API buffer hangs on the proxy and exists only after the creation command has run. With a
    // worker, taking ownership has waited for that; without one, this call runs whatever is left
    // in the local buffer.
    RunLocalCommands();
    const uintptr_t p = m_Real->GetNativeVertexBufferPointer(static_cast<ThreadedBuffer*>(buffer)->real);
    ReleaseThreadOwnership();
    return p;
}

uintptr_t GfxDeviceClient::GetNativeIndexBufferPointer(GfxBuffer* buffer)
{
    if (!buffer || !m_Real)
        return 0;
    AcquireThreadOwnership();
    RunLocalCommands();
    const uintptr_t p = m_Real->GetNativeIndexBufferPointer(static_cast<ThreadedBuffer*>(buffer)->real);
    ReleaseThreadOwnership();
    return p;
}

void GfxDeviceClient::SetStereoTargetReset(bool reset)
{
    PutCommand(GfxCmdSetStereoTargetReset);
    Put<int32_t>(reset ? 1 : 0);
    Done(false);
}

void GfxDeviceClient::ForwardToStereoDevice(int request, intptr_t value)
{
    PutCommand(GfxCmdForwardToStereoDevice);
    Put<int32_t>(request);
    // The value is widened to 64 bits, so it has the same size in the stream whatever the
    // platform's pointer size.
    Put<int64_t>(value);
    Done(false);
}

// ---------------------------------------------------------------- display lists

bool GfxDeviceClient::RefuseWhileRecording()
{
    // A result the caller waits for cannot come from a list that runs later.
    if (m_RecordingDepth == 0)
        return false;
    ErrorString("A device operation with a result cannot be recorded into a display list");
    return true;
}

// Redirects the commands that follow into the display-list stream; nothing reaches the device
// until EndDisplayListRecording. It returns false and changes nothing if a recording is already
// open.
bool GfxDeviceClient::BeginDisplayListRecording()
{
    // One recording at a time.
    if (m_RecordingDepth > 0)
        return false;
    // Local commands still waiting run now, so the list starts from a device that has caught up
    // with the calls made before it.
    RunLocalCommands();
    m_RecordingDepth = 1;
    m_RecordedOneTimeCommands = false;
    m_Patches.Clear();
    m_ShadersSet = false;
    // Value patches are collected here while recording; SetShadersThreadable moves them into the
    // list's own set once it knows where their values landed.
    m_PendingPatches = &m_StreamPatches;
    m_StreamBeforeRecording = m_Stream;
    m_SerializeBeforeRecording = m_Serialize;
    m_Stream = &m_DisplayListStream;
    // Code that asks whether the client serializes must write commands now, even if this thread
    // owns the API device. Otherwise chunks named by handles would go straight to the device and
    // be missing from the list.
    m_Serialize = true;
    return true;
}

// Closes the recording, runs the new list once and hands it out if it may be replayed. On false
// the caller gets no list and has nothing to release, though the recorded commands have been run
// if a recording was open.
bool GfxDeviceClient::EndDisplayListRecording(ThreadedDisplayList** list)
{
    if (list)
        *list = nullptr;
    if (m_RecordingDepth == 0)
        return false;
    // The end mark is written straight into the stream while it is still the list's, so it becomes
    // the last command of the copied bytes.
    Put<int32_t>(GfxCmdEndDisplayList);
    ThreadedDisplayList* made = NewWithLabel(ThreadedDisplayList, kMemGfxDevice, m_DisplayListStream.GetBuffer(),
                                             m_DisplayListStream.GetWritePosition());
    // The stage flags and the stencil reference as they stand now are stored with the list, and
    // CallDisplayList restores them in the client after each run.
    made->Init(m_Patches, m_ShadersSet, m_StageActive, m_StencilRef);
    m_Patches.Clear();
    m_ShadersSet = false;
    m_PendingPatches = nullptr;
    // The recorded bytes were handed to the new list above, so the stream can be emptied for the
    // next recording.
    m_DisplayListStream.ResetWritePosition();
    m_RecordingDepth = 0;
    m_Stream = m_StreamBeforeRecording;
    m_Serialize = m_SerializeBeforeRecording;
    const bool oneTime = m_RecordedOneTimeCommands;
    m_RecordedOneTimeCommands = false;
    // The depth and the stream are restored before this call, which would otherwise return at
    // once. It stands ahead of the test below because even a list that cannot be kept has to take
    // effect once.
    CallDisplayList(made);
    if (oneTime || !list)
    {
        // This drops the reference the list was made with. If the list went to the ring, the
        // reference taken for the worker keeps it alive until it has been run.
        made->Release();
        return false;
    }
    *list = made;
    return true;
}

void GfxDeviceClient::CallDisplayList(ThreadedDisplayList* list, const ShaderPropertySheet* properties)
{
    // A list cannot be played into another recording: such a call is dropped.
    if (!list || m_RecordingDepth > 0)
        return;
    if (m_Serialize)
    {
        // The worker drops this reference once it has run the list; the
        // fresh values follow the pointer (a flag says whether they do).
        list->AddRef();
        PutCommand(GfxCmdCallDisplayList);
        Put(list);
        Put<uint8_t>(properties ? 1 : 0);
        if (properties)
            list->WritePatchValues(*m_Stream, properties, m_BuiltinValues);
        Done(true);
    }
    else
    {
        // Nothing else runs the API device now: the values go straight into
        // the list, which plays here.
        RunLocalCommands();
        // Changing the list itself is possible only on this path. With a worker, an earlier call
        // of the same list may still be waiting in the ring, so there the new values travel beside
        // the list.
        if (properties)
            list->PatchInPlace(properties, m_BuiltinValues);
        m_Worker->PlayDisplayList(*list);
    }
    // The commands inside the list did not pass through this client's setters on this call, so the
    // stage flags are copied from the list. A list that bound no shaders leaves them alone.
    if (list->GetShadersSet())
        for (int stage = 0; stage < 6; ++stage)
            m_StageActive[stage] = list->GetStageActive(stage);
    // The list may have changed the stencil reference on the device, so its final value is set
    // again through the client, and the client's copy and the device agree.
    SetStencilRefOnly(list->GetStencilRef());
}
