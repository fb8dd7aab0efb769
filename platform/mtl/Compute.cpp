/*
 * Makes compute pipelines from kernel functions and records compute work into a command buffer.
 * Make links a 1x1x1 program at once, on the GL queue, so a kernel that does not link is refused
 * at creation; glProgramFor links other threadgroup sizes when they are first asked for. The
 * encoder methods check their arguments and append commands, and nothing reaches the GPU until the
 * recording is executed. A pipeline must be set before a dispatch, since the thread limit is read
 * from it.
 */
#include "platform/mtl/Compute.h"

#include "platform/core/AssertionHandler.h"
#include "platform/core/Log.h"
#include "platform/mtl/Commands.h"
#include "platform/mtl/GlQueue.h"

#include <GLES3/gl32.h>

#include <atomic>
#include <cstring>

namespace plat::mtl
{
namespace
{
// 0 means no override. Make reads it once per pipeline, so a change does not reach pipelines
// already made.
std::atomic<uint32_t> s_MaxThreadsOverride{0};

// Links the compute text of one threadgroup size; 0 with the log on failure.
GLuint LinkKernel(const Function& f, uint32_t x, uint32_t y, uint32_t z, std::string* log)
{
    // GLSL fixes the threadgroup size at compile time, so the size is part of the text and each
    // size needs a program of its own.
    GLuint shader = glCreateShader(GL_COMPUTE_SHADER);
    const std::string text = f.kernelText(x, y, z);
    const char* src = text.c_str();
    glShaderSource(shader, 1, &src, nullptr);
    glCompileShader(shader);
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    char buf[4096] = {};
    if (!status)
    {
        glGetShaderInfoLog(shader, sizeof buf - 1, nullptr, buf);
        *log = buf;
        glDeleteShader(shader);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    glLinkProgram(program);
    // An attached shader is only marked for deletion here and goes away with the program, so both
    // outcomes of the link are covered.
    glDeleteShader(shader);
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (!status)
    {
        glGetProgramInfoLog(program, sizeof buf - 1, nullptr, buf);
        *log = buf;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}
} // namespace

void SetMaxTotalThreadsPerThreadgroup(uint32_t threads)
{
    s_MaxThreadsOverride.store(threads);
}

std::shared_ptr<ComputePipelineState> ComputePipelineState::Make(const std::shared_ptr<Function>& function,
                                                                 std::string* error)
{
    std::string dummy;
    std::string& err = error ? *error : dummy;
    if (!function || function->functionType() != FunctionType::Kernel)
    {
        err = "the compute function is no kernel";
        return nullptr;
    }
    auto state = std::make_shared<ComputePipelineState>();
    state->m_Function = function;
    GLint limit = 0;
    GLuint program = 0;
    std::string log;
    // The closure fills limit, program and log by reference and they are read right below, so this
    // relies on run finishing it before returning.
    if (!GlQueue::Shared().run(
            [&]
            {
                glGetIntegerv(GL_MAX_COMPUTE_WORK_GROUP_INVOCATIONS, &limit);
                program = LinkKernel(*function, 1, 1, 1, &log);
            }))
    {
        err = "no GPU";
        return nullptr;
    }
    if (!program)
    {
        err = "kernel '" + function->name() + "' does not link: " + log;
        return nullptr;
    }
    state->m_Programs[{1u, 1u, 1u}] = program;
    const uint32_t override = s_MaxThreadsOverride.load();
    // The max keeps the limit at 1 or more even if the query left it at 0, so a one-thread group
    // can be dispatched.
    state->m_MaxThreads = override ? override : uint32_t(std::max(limit, 1));
    return state;
}

ComputePipelineState::~ComputePipelineState()
{
    // Empty when Make gave up before a program was linked; no GL work is queued then.
    if (m_Programs.empty())
        return;
    std::vector<GLuint> programs;
    for (const auto& [size, p] : m_Programs)
        if (p)
            programs.push_back(p);
    // The names are copied into the closure, so it never touches the pipeline being destroyed.
    GlQueue::Shared().run(
        [programs]
        {
            for (GLuint p : programs)
                glDeleteProgram(p);
        });
}

// Calls GL directly where Make goes through GlQueue, hence the need to be on the GL thread
// already.
uint32_t ComputePipelineState::glProgramFor(uint32_t x, uint32_t y, uint32_t z)
{
    auto it = m_Programs.find({x, y, z});
    if (it != m_Programs.end())
        return it->second;
    std::string log;
    const GLuint program = LinkKernel(*m_Function, x, y, z, &log);
    if (!program)
        LogLine("Metal: kernel '" + m_Function->name() + "' does not link for " + std::to_string(x) + "x" +
                std::to_string(y) + "x" + std::to_string(z) + " threads: " + log);
    // A failure is stored too, as 0, so a size that does not link is compiled and logged once and
    // not at every dispatch.
    m_Programs[{x, y, z}] = program;
    return program;
}

void ComputeCommandEncoder::setComputePipelineState(const std::shared_ptr<ComputePipelineState>& state)
{
    require("setComputePipelineState");
    if (!state)
        AssertFail("setComputePipelineState with no state", __FILE__, __LINE__);
    // The command holds a bare pointer, so the state is also passed to retain, to outlast the
    // caller's reference.
    add(kCmdSetComputePipeline).p[0] = state.get();
    m_Pipeline = state.get();
    retain(state);
}

void ComputeCommandEncoder::setBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, uint32_t index)
{
    recordBuffer("setBuffer", "compute", kStageCompute, buffer, offset, index);
}

void ComputeCommandEncoder::setBytes(const void* bytes, size_t length, uint32_t index)
{
    recordBytes(kStageCompute, bytes, length, index);
}

void ComputeCommandEncoder::setTexture(const std::shared_ptr<Texture>& texture, uint32_t index)
{
    recordTexture("setTexture", kStageCompute, texture, index);
}

void ComputeCommandEncoder::setSamplerState(const std::shared_ptr<SamplerState>& sampler, uint32_t index)
{
    recordSampler("setSamplerState", kStageCompute, sampler, index);
}

void ComputeCommandEncoder::requireDispatch(Size3 threads)
{
    require("dispatchThreadgroups");
    if (!m_Pipeline)
        AssertFail("dispatch without a compute pipeline", __FILE__, __LINE__);
    // The cast makes the product 64-bit: 65536x65536x1 gives 4294967296 and is refused, where 32
    // bits would wrap to 0.
    const uint64_t total = uint64_t(threads.width) * threads.height * threads.depth;
    if (total == 0 || total > m_Pipeline->maxTotalThreadsPerThreadgroup())
        AssertFail("dispatch with " + std::to_string(total) + " threads in a threadgroup", __FILE__, __LINE__);
}

void ComputeCommandEncoder::dispatchThreadgroups(Size3 groups, Size3 threads)
{
    requireDispatch(threads);
    RecordedCommand& c = add(kCmdDispatch);
    c.u[0] = groups.width, c.u[1] = groups.height, c.u[2] = groups.depth;
    c.u[3] = threads.width, c.u[4] = threads.height, c.u[5] = threads.depth;
    ++m_Dispatches;
    ++m_Buffer->m_Draws;
}

void ComputeCommandEncoder::dispatchThreadgroupsWithIndirectBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset,
                                                                   Size3 threads)
{
    requireDispatch(threads);
    // The 12 bytes are three uint32 group counts. In a 16-byte buffer, offset 4 is the last one
    // accepted (4 + 12 = 16).
    if (!buffer || offset % 4 != 0 || offset + 12 > buffer->length())
        AssertFail("indirect dispatch arguments outside their buffer or not 4-byte aligned", __FILE__, __LINE__);
    RecordedCommand& c = add(kCmdDispatchIndirect);
    c.p[0] = buffer.get();
    c.u[0] = offset;
    // The thread counts take the same slots as in a direct dispatch; u[1] and u[2] stay 0.
    c.u[3] = threads.width, c.u[4] = threads.height, c.u[5] = threads.depth;
    retain(buffer);
    ++m_Dispatches;
    ++m_Buffer->m_Draws;
}

std::shared_ptr<ComputeCommandEncoder> CommandBuffer::computeCommandEncoder()
{
    requireRecording("computeCommandEncoder");
    if (m_OpenEncoder)
        AssertFail("computeCommandEncoder while another encoder is open", __FILE__, __LINE__);
    auto encoder = std::make_shared<ComputeCommandEncoder>(*this);
    m_Recorded.emplace_back();
    m_Recorded.back().kind = kCmdBeginCompute;
    // A bare pointer: the caller owns the encoder, and while this is set a second compute encoder
    // is refused.
    m_OpenEncoder = encoder.get();
    return encoder;
}
} // namespace plat::mtl
