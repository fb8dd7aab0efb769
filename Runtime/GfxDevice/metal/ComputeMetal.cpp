// The Metal device's compute side: compute buffers (a 4-byte counter in
// front of the data), compute programs made from kernel data, their
// constants and resources, direct and indirect dispatches on a compute
// encoder of the frame's command buffer, counter copies, and the
// random-write targets. Each dispatch closes its encoder; the next one needs
// SetComputeProgram again.
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "engine/core/log/Console.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/text/FormatString.h"

#include <algorithm>
#include <cstring>

namespace mtl = plat::mtl;

namespace
{
constexpr uint32_t kCounterBytes = 4;
constexpr size_t kKernelTrailer = 12;
} // namespace

// ---------------------------------------------------------------- buffers

BufferMetal* GfxDeviceMetal::FindComputeBuffer(ComputeBufferID id)
{
    auto it = m_ComputeBuffers.find(id);
    return it == m_ComputeBuffers.end() || !it->second->storage.buffer ? nullptr : it->second;
}

ComputeBufferID GfxDeviceMetal::CreateComputeBuffer(uint32_t size, uint32_t stride, uint32_t flags)
{
    if (size == 0 || size_t(size) + kCounterBytes > mtl::Device::kMaxBufferLength)
        return 0;
    const ComputeBufferID id = CreateComputeBufferID();
    BufferMetal* b = NewWithLabel(BufferMetal, kMemGfxDevice, size, stride, flags, id, m_ScratchHost);
    if (!b->storage.buffer)
    {
        DeleteWithLabel(b, kMemGfxDevice);
        return 0;
    }
    m_ComputeBuffers[id] = b;
    return id;
}

void GfxDeviceMetal::DestroyComputeBuffer(ComputeBufferID id)
{
    // Command buffers that bound it keep its storage alive until they
    // complete; a chunk the GPU may still read goes to the deferred queue.
    auto it = m_ComputeBuffers.find(id);
    if (it != m_ComputeBuffers.end())
    {
        DeleteWithLabel(it->second, kMemGfxDevice);
        m_ComputeBuffers.erase(it);
    }
    for (ComputeBufferID& rw : m_RandomWriteBuffers)
        if (rw == id)
            rw = 0;
}

void GfxDeviceMetal::SetComputeBufferData(ComputeBufferID id, const void* data, uint32_t size, uint32_t offset)
{
    BufferMetal* b = FindComputeBuffer(id);
    if (!b || !data)
        return;
    const uint32_t dataSize = b->GetSize();
    if (size == 0)
        size = dataSize, offset = 0;
    if (offset > dataSize || size > dataSize - offset)
        return;
    b->WaitForGpuWriters(BufferMetal::kDataWriter, *this);
    b->WaitForGpuWriters(BufferMetal::kCounterWriter, *this);
    if (uint8_t* p = b->BeginWrite(uint64_t(offset) + kCounterBytes, size))
        std::memcpy(p, data, size);
    b->EndWrite();
}

void GfxDeviceMetal::GetComputeBufferData(ComputeBufferID id, void* destination, uint32_t size, uint32_t offset)
{
    BufferMetal* b = FindComputeBuffer(id);
    if (!b || !destination)
        return;
    b->WaitForGpuWriters(BufferMetal::kDataWriter, *this);
    // A read past the end is cut at the end; the counter in front of the
    // data is never part of it.
    const uint32_t dataSize = b->DataSize();
    if (offset >= dataSize)
        return;
    std::memcpy(destination, b->DataContents() + offset, std::min(size, dataSize - offset));
}

void GfxDeviceMetal::SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value)
{
    BufferMetal* b = FindComputeBuffer(id);
    if (!b || !b->hasCounter)
        return;
    b->WaitForGpuWriters(BufferMetal::kCounterWriter, *this);
    if (uint8_t* p = b->BeginWrite(0, 4))
        std::memcpy(p, &value, 4);
    b->EndWrite();
}

void GfxDeviceMetal::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset)
{
    BufferMetal* s = FindComputeBuffer(source);
    BufferMetal* d = FindComputeBuffer(destination);
    // The four counter bytes land at data byte `offset` of the destination.
    if (!s || !d || offset > d->GetSize() || d->GetSize() - offset < 4)
        return;
    EndPass();
    if (!EnsureCommandBuffer())
        return;
    auto blit = m_CommandBuffer->blitCommandEncoder();
    blit->copyFromBuffer(s->Use(), s->storage.offset, d->storage.buffer, d->storage.offset + kCounterBytes + offset, 4);
    blit->endEncoding();
    d->RecordDataWriter(m_CommandBuffer);
}

uintptr_t GfxDeviceMetal::GetNativeComputeBufferPointer(ComputeBufferID id)
{
    BufferMetal* b = FindComputeBuffer(id);
    // The caller may hand the storage to the GPU: stamped as in use this frame.
    return b ? reinterpret_cast<uintptr_t>(b->Use().get()) : 0;
}

// ---------------------------------------------------------------- programs

ComputeProgramHandle GfxDeviceMetal::CreateComputeProgram(const CoreString& source)
{
    if (!(GetGfxCaps().shaderCaps & 0x4000u))
        return nullptr;
    if (source.size() < kKernelTrailer)
    {
        ConsolePrintf("Metal: Compute program data of %zu bytes is shorter than its threadgroup sizes\n",
                      source.size());
        return nullptr;
    }
    const size_t textSize = source.size() - kKernelTrailer;
    auto library = CompileMetalLibrary(*m_Device, std::string(source.data(), textSize), false, kMetalNoRemapKey);
    if (!library)
    {
        ConsolePrintf("Metal: Failed to create compute library\n");
        return nullptr;
    }
    auto function = library->newFunctionWithName("computeMain");
    if (!function)
    {
        ConsolePrintf("Metal: Failed to get shader entry point\n");
        return nullptr;
    }
    // One pipeline per function, a failure cached as well.
    auto it = m_ComputePipelines.find(function.get());
    if (it == m_ComputePipelines.end())
    {
        mtl::Error error;
        auto made = m_Device->newComputePipelineStateWithFunction(function, &error);
        if (!made)
            ConsolePrintf("%s", FormatString("Metal: Error creating compute pipeline state: %s\n%s\n",
                                             error.localizedDescription.c_str(), error.localizedFailureReason.c_str())
                                    .c_str());
        it = m_ComputePipelines.emplace(function.get(), made).first;
    }
    if (!it->second)
        return nullptr;
    ComputeProgramMetal* program = NewWithLabel(ComputeProgramMetal, kMemGfxDevice);
    program->pipeline = it->second;
    std::memcpy(program->threads, source.data() + textSize, sizeof program->threads);
    const int32_t threads = int32_t(program->threads[0] * program->threads[1] * program->threads[2]);
    const int32_t max = int32_t(program->pipeline->maxTotalThreadsPerThreadgroup());
    if (threads > max || threads <= 0)
    {
        // A product that wraps past 31 bits, or a zero size, can never run either.
        ConsolePrintf("Metal: Compute shader has %d threads in a threadgroup which is more than the supported max of "
                      "%d in this device\n",
                      threads, max);
        ComputeProgramHandle handle = program;
        DestroyComputeProgram(handle);
        return nullptr;
    }
    return program;
}

void GfxDeviceMetal::DestroyComputeProgram(ComputeProgramHandle& handle)
{
    if (!handle)
        return;
    ComputeProgramMetal* program = static_cast<ComputeProgramMetal*>(handle);
    for (auto it = m_ComputePipelines.begin(); it != m_ComputePipelines.end();)
        it = it->second == program->pipeline ? m_ComputePipelines.erase(it) : std::next(it);
    if (m_ComputeProgram == program)
        m_ComputeProgram = nullptr;
    if (m_LastComputePipeline == program->pipeline.get())
        m_LastComputePipeline = nullptr;
    DeleteWithLabel(program, kMemGfxDevice);
    handle = nullptr;
}

void GfxDeviceMetal::CreateComputeConstantBuffers(int count, const uint32_t* sizes, ComputeConstantBufferID* ids)
{
    // Compute constants go to the frame's scratch memory with each update.
    (void)sizes;
    for (int i = 0; i < count && ids; ++i)
        ids[i] = 0;
}

// ---------------------------------------------------------------- dispatch

void GfxDeviceMetal::EndComputeEncoder()
{
    if (!m_ComputeEncoder)
        return;
    m_ComputeEncoder->endEncoding();
    m_ComputeEncoder.reset();
    m_LastComputePipeline = nullptr;
}

void GfxDeviceMetal::SetComputeProgram(ComputeProgramHandle handle)
{
    if (!handle)
        return;
    EndPass();
    if (!EnsureCommandBuffer())
        return;
    m_ComputeEncoder = m_CommandBuffer->computeCommandEncoder();
    InvalidateState();
    m_ComputeProgram = static_cast<ComputeProgramMetal*>(handle);
    m_LastComputePipeline = nullptr;
}

bool GfxDeviceMetal::PrepareComputeEncoder()
{
    if (!m_ComputeProgram || !m_ComputeEncoder)
        return false;
    if (m_ComputeProgram->pipeline.get() != m_LastComputePipeline)
    {
        m_LastComputePipeline = m_ComputeProgram->pipeline.get();
        m_ComputeEncoder->setComputePipelineState(m_ComputeProgram->pipeline);
    }
    return true;
}

void GfxDeviceMetal::UpdateComputeConstantBuffers(int count, const ComputeConstantBufferID* ids, uint32_t dirtyMask,
                                                  const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                                                  const int32_t* bindIndices)
{
    (void)ids;
    (void)dirtyMask;
    if (count <= 0 || !data || !sizes || !offsets || !bindIndices)
        return;
    bool any = false;
    for (int i = 0; i < count; ++i)
        any = any || (bindIndices[i] >= 0 && bindIndices[i] < MetalConstantStream::kSlotCount);
    if (!any)
        return;
    // One block of the constant stream holds the kernel's buffers, each at
    // its compute slot, bound on the compute encoder (when there is one).
    KeepConstantBlock();
    m_ConstantStream.NextBlock();
    for (int i = 0; i < count; ++i)
        if (bindIndices[i] >= 0)
            m_ConstantStream.Reserve(0, sizes[i], bindIndices[i]);
    m_ConstantStream.FinishReservations();
    for (int i = 0; i < count; ++i)
    {
        if (bindIndices[i] < 0 || !m_ConstantStream.IsReserved(0, bindIndices[i]))
            continue;
        uint8_t* at = m_ConstantStream.SlotAddress(0, bindIndices[i]);
        if (!at)
            return;
        std::memcpy(at, data + offsets[i], sizes[i]);
        m_ConstantStream.Bind(*this, nullptr, 0, bindIndices[i]);
    }
    // The programs still bound for drawing get their block back behind it.
    LayOutConstantBlock();
}

void GfxDeviceMetal::BindComputeBuffer(ComputeBufferID id, int32_t index, int stage, bool written)
{
    BufferMetal* b = FindComputeBuffer(id);
    if (!b || index < 0 || index >= 31)
        return;
    // Only a written binding makes CPU access to the data wait for this
    // command buffer; a counter may change through any binding.
    const std::shared_ptr<mtl::Buffer>& storage =
        written ? b->UseForWriting(m_CommandBuffer) : b->UseForReading(m_CommandBuffer);
    const int kind = stage == kMetalComputeStage ? 0 : stage == kShaderVertex ? 1 : 2;
    SetBuffer(kind, m_Encoder.get(), storage, b->storage.offset, uint32_t(index));
}

void GfxDeviceMetal::UpdateComputeResources(const ComputeResourceBindings& r)
{
    if (!PrepareComputeEncoder())
        return;
    const int kMax = ComputeResourceBindings::kMax;
    // Textures through SetTextures for the compute stage: the binding word
    // (texture slot, sampler slot above it) as each record's unit.
    for (int i = 0; i < std::min(r.textureCount, kMax); ++i)
    {
        if (!r.textures[i].m_ID)
            continue;
        GfxTextureParam binding;
        binding.samplerUnit = r.textureUnits[i];
        binding.textureID = r.textures[i];
        SetTextures(kMetalComputeStage, 1, &binding);
    }
    for (int i = 0; i < std::min(r.bufferCount, kMax); ++i)
        BindComputeBuffer(r.buffers[i], r.bufferBindings[i], kMetalComputeStage, false);
    for (int i = 0; i < std::min(r.outputCount, kMax); ++i)
    {
        const uint32_t unit = r.outputUnits[i];
        if (unit & 0x80000000u)
        {
            // No sampler for a random-write texture.
            GfxTextureParam binding;
            binding.samplerUnit = int32_t((unit & 0x7FFFu) | 0xFFFF0000u);
            binding.textureID = r.outputTextures[i];
            if ((unit & 0x7FFFFFFFu) <= 0x7FFFu)
                SetTextures(kMetalComputeStage, 1, &binding);
        }
        else
            BindComputeBuffer(r.outputBuffers[i], int32_t(unit), kMetalComputeStage, true);
    }
}

void GfxDeviceMetal::DispatchComputeProgram(ComputeProgramHandle handle, uint32_t x, uint32_t y, uint32_t z)
{
    if (!handle)
        return;
    // A second dispatch after one SetComputeProgram finds no encoder and records nothing.
    if (m_ComputeEncoder && handle == m_ComputeProgram && PrepareComputeEncoder())
    {
        const ComputeProgramMetal& p = *m_ComputeProgram;
        m_ComputeEncoder->dispatchThreadgroups({x, y, z}, {p.threads[0], p.threads[1], p.threads[2]});
    }
    EndComputeEncoder();
}

void GfxDeviceMetal::DispatchComputeProgramIndirect(ComputeProgramHandle handle, ComputeBufferID arguments,
                                                    uint32_t offset)
{
    if (!handle)
        return;
    BufferMetal* args = FindComputeBuffer(arguments);
    // The three counts must lie inside the data, 4-byte aligned.
    const bool inside = args && offset % 4 == 0 && offset <= args->GetSize() && args->GetSize() - offset >= 12;
    if (inside && m_ComputeEncoder && handle == m_ComputeProgram && PrepareComputeEncoder())
    {
        const ComputeProgramMetal& p = *m_ComputeProgram;
        const mtl::Size3 threads{p.threads[0], p.threads[1], p.threads[2]};
        if (m_Device->supportsFeatureSet(mtl::kFeatureSet_iOS_GPUFamily3_v1))
        {
            // The GPU reads the counts when the command runs.
            m_ComputeEncoder->dispatchThreadgroupsWithIndirectBuffer(
                args->Use(), size_t(args->storage.offset) + kCounterBytes + offset, threads);
        }
        else
        {
            // Counts as the buffer holds them now.
            uint32_t groups[3];
            std::memcpy(groups, args->DataContents() + offset, sizeof groups);
            m_ComputeEncoder->dispatchThreadgroups({groups[0], groups[1], groups[2]}, threads);
        }
    }
    EndComputeEncoder();
}

// ---------------------------------------------------------------- random-write targets

void GfxDeviceMetal::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    if (uint32_t(index) > 7)
    {
        LogReport("Random write target index out of bounds", 0, "", 0, kLogModeScriptingWarning);
        return;
    }
    m_HighestRandomWrite = std::max(m_HighestRandomWrite, index);
    m_RandomWriteTextures[index] = texture.m_ID;
    m_RandomWriteBuffers[index] = 0;
}

void GfxDeviceMetal::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    if (uint32_t(index) > 7)
    {
        LogReport("Random write target index out of bounds", 0, "", 0, kLogModeScriptingWarning);
        return;
    }
    m_HighestRandomWrite = std::max(m_HighestRandomWrite, index);
    m_RandomWriteBuffers[index] = buffer;
    m_RandomWriteTextures[index] = 0;
}

void GfxDeviceMetal::SetShaderBuffers(int count, const GfxBufferParam* buffers)
{
    for (int i = 0; i < count; ++i)
        if (buffers[i].binding >= 0 && buffers[i].binding < 31)
            m_FragmentBuffers[buffers[i].binding] = buffers[i].buffer;
}

void GfxDeviceMetal::BindRandomWriteTargets()
{
    // The fragment program's buffer properties first; a random-write target
    // at the same index takes its place.
    for (int32_t i = 0; i < 31; ++i)
        if (m_FragmentBuffers[i])
            BindComputeBuffer(m_FragmentBuffers[i], i, kShaderFragment, true);
    // Index i is fragment texture i (no sampler) or fragment buffer i (the
    // whole storage, its counter first), written by the draw.
    for (int i = 0; i <= m_HighestRandomWrite && i < 8; ++i)
    {
        if (m_RandomWriteTextures[i] != 0)
        {
            GfxTextureParam binding;
            binding.samplerUnit = int32_t(uint32_t(i) | kNoSamplerSlot);
            binding.textureID.m_ID = m_RandomWriteTextures[i];
            SetTextures(kShaderFragment, 1, &binding);
        }
        else if (m_RandomWriteBuffers[i])
            BindComputeBuffer(m_RandomWriteBuffers[i], i, kShaderFragment, true);
    }
}

void GfxDeviceMetal::ClearRandomWriteTargets()
{
    std::fill(std::begin(m_RandomWriteTextures), std::end(m_RandomWriteTextures), 0);
    std::fill(std::begin(m_RandomWriteBuffers), std::end(m_RandomWriteBuffers), 0u);
    m_HighestRandomWrite = -1;
}
