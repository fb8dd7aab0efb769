#pragma once
// A GPU buffer on Metal: its storage comes from its own ring. A dynamic
// buffer written while the GPU may still read its storage takes a fresh
// block (a storage swap) instead of waiting; a static buffer is written in
// place. Each block is the ring's minimum size, the buffer's size, so it
// fills a chunk of its own and always starts at offset 0.
//
// Compute buffers are dynamic, keep a 4-byte counter in front of their
// data (the data area starts after it), start zero-filled, are labelled
// "Compute_<id>", and remember the command buffers that last bound them for
// GPU writing: a CPU read or write first waits for those.
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/metal/ScratchBufferMetal.h"

#include <memory>
#include <string>

class GfxDeviceMetal;

class BufferMetal final : public GfxBuffer
{
public:
    BufferMetal(const GfxBufferDesc& d, std::shared_ptr<MetalScratchHost> host, const void* data);
    // A compute buffer of `size` data bytes (`flags` its compute kind).
    // `target`: the target flags it was asked for with (its compute kinds).
    BufferMetal(uint32_t size, uint32_t stride, uint32_t flags, uint32_t computeId,
                std::shared_ptr<MetalScratchHost> host, uint32_t target = 0);
    // A wrapper over memory someone else carved (the dynamic geometry's
    // chunks in the device ring): no ring, the whole buffer as storage,
    // never written through the buffer.
    BufferMetal(const GfxBufferDesc& d, std::shared_ptr<plat::mtl::Buffer> buffer);
    ~BufferMetal() override;

    // Length 0 means up to the end; null when there is no storage.
    uint8_t* BeginWrite(uint64_t offset, uint64_t length);
    void EndWrite();
    void Update(const void* data);
    void ApplyLabel();
    // What the GPU reads: stamps the storage with the recording frame.
    const std::shared_ptr<plat::mtl::Buffer>& Use();
    // What the GPU writes: stamped, and `writer` (the current command
    // buffer) recorded as the data's writer, and as the counter's too when
    // the buffer has one; the buffer is pending until the CPU waited.
    const std::shared_ptr<plat::mtl::Buffer>& UseForWriting(const std::shared_ptr<plat::mtl::CommandBuffer>& writer);
    // What the GPU reads: stamped, and for a buffer with a counter (which a
    // kernel may change through any binding) `writer` is recorded as the
    // counter's writer.
    const std::shared_ptr<plat::mtl::Buffer>& UseForReading(const std::shared_ptr<plat::mtl::CommandBuffer>& writer);
    // A counter copied into the data by `writer`.
    void RecordDataWriter(const std::shared_ptr<plat::mtl::CommandBuffer>& writer);
    // Before the CPU touches what a command buffer wrote: one not yet
    // committed is committed (the device begins a new one), then waited for.
    enum Writer
    {
        kDataWriter,
        kCounterWriter,
    };
    void WaitForGpuWriters(Writer which, GfxDeviceMetal& device);

    // Compute data: the CPU side, after the counter bytes.
    uint8_t* DataContents() const { return storage.contents + storage.offset + counterBytes; }
    uint32_t DataSize() const { return storage.size > counterBytes ? storage.size - counterBytes : 0; }

    // Wrappers answer to a host of their own that no ring uses.
    static MetalScratchHost s_NoHost;
    std::shared_ptr<MetalScratchHost> m_HostRef;
    MetalScratchHost& m_Host;
    MetalBufferSlice storage;
    std::unique_ptr<MetalScratchBuffer> ring;
    int64_t writeOffset = -1, writeLength = -1;
    bool swapped = false;
    bool dynamic = false;
    std::string name;
    // Compute buffers.
    uint32_t computeId = 0;
    uint32_t computeFlags = 0;
    uint32_t counterBytes = 0;
    bool hasCounter = false;
    std::shared_ptr<plat::mtl::CommandBuffer> dataWriter, counterWriter;
    bool pending = false;
};
