#pragma once
// Compute pipelines and compute command encoders.
//
// A compute pipeline holds one kernel function (see Library.h); the GL
// program of each threadgroup size it is dispatched with is linked on first
// use and kept. A compute encoder records pipeline, buffer, texture and
// sampler bindings at Metal's indices and dispatches; the executor runs them
// in order with the render passes and blits of the same command buffer,
// makes the kernels' writes visible to what follows, and copies the buffers
// a kernel had bound back into their contents, so the CPU reads what the
// GPU wrote once the command buffer completed.
#include "platform/mtl/CommandQueue.h"
#include "platform/mtl/Library.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

namespace plat::mtl
{
class ComputePipelineState
{
public:
    // Null with `error` set for a function that is no kernel or does not link.
    static std::shared_ptr<ComputePipelineState> Make(const std::shared_ptr<Function>& function, std::string* error);
    ~ComputePipelineState();
    const std::shared_ptr<Function>& function() const { return m_Function; }
    // The most threads one threadgroup may have on this device.
    uint32_t maxTotalThreadsPerThreadgroup() const { return m_MaxThreads; }
    // GL thread: the program of a threadgroup size (0 when it does not link).
    uint32_t glProgramFor(uint32_t x, uint32_t y, uint32_t z);

private:
    std::shared_ptr<Function> m_Function;
    uint32_t m_MaxThreads = 0;
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, uint32_t> m_Programs;
};

// Test hook: the threadgroup limit pipelines report (0: the GL's own).
void SetMaxTotalThreadsPerThreadgroup(uint32_t threads);

class ComputeCommandEncoder : public CommandEncoder
{
public:
    explicit ComputeCommandEncoder(CommandBuffer& buffer) : CommandEncoder(buffer) {}
    void setComputePipelineState(const std::shared_ptr<ComputePipelineState>& state);
    void setBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, uint32_t index);
    // Small constant data (at most 4 KiB) copied into the recording.
    void setBytes(const void* bytes, size_t length, uint32_t index);
    void setTexture(const std::shared_ptr<Texture>& texture, uint32_t index);
    void setSamplerState(const std::shared_ptr<SamplerState>& sampler, uint32_t index);
    // A dispatch without a pipeline, or with more threads in a group than
    // the pipeline allows, is a programming error (an assertion failure).
    void dispatchThreadgroups(Size3 groups, Size3 threadsPerThreadgroup);
    // The three uint32 group counts are read from the buffer when the
    // command runs.
    void dispatchThreadgroupsWithIndirectBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset,
                                                Size3 threadsPerThreadgroup);
    uint64_t dispatches() const { return m_Dispatches; }

private:
    void requireDispatch(Size3 threads);
    ComputePipelineState* m_Pipeline = nullptr;
    uint64_t m_Dispatches = 0;
};
} // namespace plat::mtl
