/*
 * Hands the CPU a place to write a GPU buffer's bytes and keeps track of which frame and which
 * command buffers last used them. BeginWrite and EndWrite bracket a CPU write: the first picks or
 * swaps the storage, the second stamps it with the current frame. The Use methods put the same
 * stamp on for GPU access, and BeginWrite later tests it to decide on a swap. Compute callers run
 * WaitForGpuWriters before touching contents that a command buffer may have written.
 */
#include "Runtime/GfxDevice/metal/BufferMetal.h"

#include "Runtime/GfxDevice/ComputeTypes.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "engine/core/log/Console.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace mtl = plat::mtl;

// Gives wrappers something to bind their m_Host reference to, since a reference member cannot stay
// unset.
MetalScratchHost BufferMetal::s_NoHost(nullptr);

BufferMetal::BufferMetal(const GfxBufferDesc& d, std::shared_ptr<MetalScratchHost> host, const void* data)
    : GfxBuffer(d), m_HostRef(std::move(host)), m_Host(*m_HostRef)
{
    uint32_t size = d.size;
    if (size == 0)
    {
        ConsolePrintf("Metal: buffer with 0 size was requested\n");
        size = 1;
    }
    dynamic = d.mode != kGfxBufferModeImmutable;
    ring = std::make_unique<MetalScratchBuffer>(m_Host, 1, size, dynamic ? 16 : 1, dynamic ? 4u : 1u);
    // Dynamic storage with initial data is left to Update, whose BeginWrite finds no buffer and
    // allocates one. BeginWrite does not allocate for a static buffer, so that block must exist
    // before Update runs.
    if (!data || !dynamic)
        ring->Allocate(size, &storage, 1);
    if (data && d.size)
        Update(data);
}

BufferMetal::BufferMetal(uint32_t size, uint32_t stride, uint32_t flags, uint32_t id,
                         std::shared_ptr<MetalScratchHost> host, uint32_t target)
    : GfxBuffer(GfxBufferDesc{size, target, kGfxBufferModeDynamic, stride, id}), m_HostRef(std::move(host)),
      m_Host(*m_HostRef), computeId(id), computeFlags(flags)
{
    if (size == 0)
    {
        ConsolePrintf("Metal: buffer with 0 size was requested\n");
        size = 1;
    }
    hasCounter = ComputeBufferHasCounter(flags);
    dynamic = true;
    counterBytes = 4;
    // The counter shares the block with the data: 64 data bytes ask for 68.
    const uint32_t total = size + counterBytes;
    ring = std::make_unique<MetalScratchBuffer>(m_Host, 4, total, 16, 4u);
    ring->Allocate(total, &storage, 1);
    char label[32];
    std::snprintf(label, sizeof label, "Compute_%u", id);
    name = label;
    ApplyLabel();
    if (storage.contents)
        std::memset(storage.contents + storage.offset, 0, storage.size);
}

BufferMetal::BufferMetal(const GfxBufferDesc& d, std::shared_ptr<mtl::Buffer> buffer) : GfxBuffer(d), m_Host(s_NoHost)
{
    if (buffer)
    {
        storage.contents = static_cast<uint8_t*>(buffer->contents());
        // The slice size is 32 bits wide, so a longer buffer is clamped rather than wrapped.
        storage.size = uint32_t(std::min<size_t>(buffer->length(), UINT32_MAX));
        storage.buffer = std::move(buffer);
    }
}

BufferMetal::~BufferMetal()
{
    storage = MetalBufferSlice();
    writeOffset = writeLength = -1;
    swapped = false;
    dataWriter.reset();
    counterWriter.reset();
    counterBytes = 0;
    ring.reset();
}

uint8_t* BufferMetal::BeginWrite(uint64_t offset, uint64_t length)
{
    if (!ring)
        return nullptr;
    // With a 68-byte minimum and offset 4, length 0 becomes 64.
    if (length == 0)
        length = ring->MinimumSize() - offset;
    // A static buffer skips this and keeps its block. A dynamic one swaps on its first write, or
    // while the frame that last stamped its storage is not complete.
    if (dynamic && (!storage.buffer || !m_Host.IsComplete(storage.frame)))
    {
        ring->OnNewFrame();
        MetalBufferSlice fresh;
        if (ring->Allocate(ring->MinimumSize(), &fresh, 1))
        {
            // A partial write keeps the rest of the contents.
            if (storage.buffer)
                std::memcpy(fresh.contents + fresh.offset, storage.contents + storage.offset,
                            std::min(fresh.size, storage.size));
            storage = fresh;
            swapped = true;
            // The label belongs to the Metal buffer object, so the new one needs it again.
            ApplyLabel();
        }
    }
    if (!storage.buffer)
        return nullptr;
    writeOffset = int64_t(offset);
    writeLength = int64_t(length);
    return storage.contents + storage.offset + offset;
}

void BufferMetal::EndWrite()
{
    storage.frame = m_Host.FrameNumber();
    writeOffset = writeLength = -1;
    swapped = false;
}

void BufferMetal::Update(const void* data)
{
    if (!data)
        return;
    // Starting at counterBytes leaves a compute buffer's counter alone; for other buffers it is 0.
    if (uint8_t* p = BeginWrite(counterBytes, m_Desc.size))
        std::memcpy(p, data, m_Desc.size);
    EndWrite();
}

void BufferMetal::ApplyLabel()
{
    if (storage.buffer && !name.empty())
        storage.buffer->setLabel(name);
}

// The result refers to the storage member itself, so a later swap changes what it names.
const std::shared_ptr<mtl::Buffer>& BufferMetal::Use()
{
    storage.frame = m_Host.FrameNumber();
    return storage.buffer;
}

const std::shared_ptr<mtl::Buffer>& BufferMetal::UseForWriting(const std::shared_ptr<mtl::CommandBuffer>& writer)
{
    dataWriter = writer;
    if (hasCounter)
        counterWriter = writer;
    pending = writer != nullptr;
    return Use();
}

const std::shared_ptr<mtl::Buffer>& BufferMetal::UseForReading(const std::shared_ptr<mtl::CommandBuffer>& writer)
{
    if (hasCounter && writer)
    {
        counterWriter = writer;
        pending = true;
    }
    return Use();
}

// Leaves counterWriter as it was, because only the data area was written.
void BufferMetal::RecordDataWriter(const std::shared_ptr<mtl::CommandBuffer>& writer)
{
    Use();
    dataWriter = writer;
    pending = writer != nullptr;
}

void BufferMetal::WaitForGpuWriters(Writer which, GfxDeviceMetal& device)
{
    // A reference, so the reset at the end clears the member and a second wait returns at once.
    std::shared_ptr<mtl::CommandBuffer>& cb = which == kDataWriter ? dataWriter : counterWriter;
    if (!cb)
        return;
    // Still recording (the device's current buffer): it goes to the GPU now.
    if (cb->status() < mtl::CommandBufferStatus::Committed)
    {
        // Cleared first so that the pending branch below does not submit a second time.
        pending = false;
        device.FinishCommands();
    }
    if (cb->status() <= mtl::CommandBufferStatus::Scheduled)
        cb->waitUntilCompleted();
    // Still set when the writer was already committed on entry.
    if (pending)
    {
        device.SubmitAndWait();
        device.EnsureCommandBuffer();
        pending = false;
    }
    cb.reset();
}
