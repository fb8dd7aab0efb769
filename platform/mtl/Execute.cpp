// The executor: replays a committed command buffer's recording on the GL
// thread. Each render pass becomes a framebuffer of its attachments with the
// load actions applied, its draws with Metal's binding model mapped onto GL
// (buffer and texture indices per stage, see Library.h and Pipeline.h), and
// its store actions (multisample resolves) at the end. Blits run in order
// between passes.
#include "platform/core/Log.h"
#include "platform/mtl/CommandQueue.h"
#include "platform/mtl/Commands.h"
#include "platform/mtl/Compute.h"
#include "platform/mtl/GlUtil.h"

#include <GLES3/gl32.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat::mtl
{
namespace
{
// GL objects and counters that outlive a single command buffer: the one vertex array, the scratch
// buffer for inline data, the fallback sampler and the attribute arrays now enabled. There is no
// locking, so the GL thread alone may touch it.
struct GlThreadState
{
    bool ready = false;
    GLuint vao = 0;
    GLuint scratch = 0;
    size_t scratchSize = 0, scratchAt = 0;
    // Counts how often the scratch storage was replaced. It starts at 1 while a binding's
    // placedGeneration starts at 0, so a fresh binding never looks as if it were already placed.
    uint64_t scratchGeneration = 1;
    GLuint defaultSampler = 0;
    GLint uboAlign = 256;
    // Mirrors which attribute arrays are enabled in vao. It must change together with the
    // glEnableVertexAttribArray and glDisableVertexAttribArray calls in prepareDraw, since later
    // command buffers reuse the same vertex array and trust this mask.
    uint32_t enabledAttributes = 0;
    uint64_t epoch = 0;

    void init()
    {
        // run calls this for every command buffer. Only the first call makes the objects, and it
        // needs a current GL context.
        if (ready)
            return;
        ready = true;
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &scratch);
        glGenSamplers(1, &defaultSampler);
        // GL's default minifying filter reads mipmaps, which makes a texture without a full chain
        // incomplete. GL_NEAREST reads the base level alone, so a texture bound without a sampler
        // can still be sampled.
        glSamplerParameteri(defaultSampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glSamplerParameteri(defaultSampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glSamplerParameteri(defaultSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(defaultSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &uboAlign);
        // put divides by this value and prepareDraw takes a remainder by it, so it must not be
        // zero. At least 4 also keeps vertex data placed in the stream on 4-byte boundaries.
        if (uboAlign < 4)
            uboAlign = 4;
    }
    // Copies bytes into the scratch stream; the range stays valid for this
    // execution (a full stream is orphaned, which GL keeps for draws issued).
    size_t put(const void* data, size_t length, size_t padTo)
    {
        // padTo is a minimum size for the range, not an alignment. With length 12 and padTo 32 the
        // range takes 32 bytes, 20 of them zeros; with padTo 0 it is just as long as the data.
        const size_t size = std::max(length, padTo);
        // Rounds the write position up to the uniform offset alignment, so that each range can be
        // bound as a constant block. With scratchAt 300 and an alignment of 256 this gives 555 /
        // 256 * 256 = 512.
        size_t at = (scratchAt + size_t(uboAlign) - 1) / size_t(uboAlign) * size_t(uboAlign);
        glBindBuffer(GL_COPY_WRITE_BUFFER, scratch);
        if (at + size > scratchSize)
        {
            // The first allocation is at least 1 MiB. After that the size stays as it is unless
            // twice the request is larger: a 600 KiB request against a 1 MiB stream makes it 1200
            // KiB.
            scratchSize = std::max<size_t>(scratchSize ? scratchSize : (1u << 20), size * 2);
            glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(scratchSize), nullptr, GL_STREAM_DRAW);
            // Offsets handed out earlier now point into storage that was replaced. The new number
            // tells locate to place a binding's bytes again before using its old offset.
            ++scratchGeneration;
            at = 0;
        }
        if (length)
            glBufferSubData(GL_COPY_WRITE_BUFFER, GLintptr(at), GLsizeiptr(length), data);
        // New storage from glBufferData has undefined contents, and a reused stream may hold older
        // data, so the padding is written out as zeros.
        if (size > length)
        {
            std::vector<uint8_t> zeros(size - length);
            glBufferSubData(GL_COPY_WRITE_BUFFER, GLintptr(at + length), GLsizeiptr(zeros.size()), zeros.data());
        }
        scratchAt = at + size;
        return at;
    }
};

GlThreadState& Gl()
{
    static GlThreadState s;
    return s;
}

// What one buffer index of one stage holds: a buffer with an offset, or a range of the command
// buffer's inline bytes, or nothing. The setters reset the whole struct first, so buffer and bytes
// are not set together. The buffer pointer is borrowed from the recording.
struct BufferBinding
{
    Buffer* buffer = nullptr;
    size_t offset = 0;
    bool bytes = false;
    size_t bytesAt = 0, bytesLength = 0;
    // Where inline bytes went in the scratch stream (for vertex data).
    uint64_t placedGeneration = 0;
    // Meaningful only while placedGeneration equals the stream's scratchGeneration; see locate.
    size_t placedAt = 0;
    bool bound() const { return buffer || bytes; }
};

// Maps a recorded primitive type to GL's. A value outside the four cases draws as a triangle list.
GLenum GlPrimitive(uint64_t type)
{
    switch (type)
    {
    case kPrimitivePoint:
        return GL_POINTS;
    case kPrimitiveLine:
        return GL_LINES;
    case kPrimitiveLineStrip:
        return GL_LINE_STRIP;
    case kPrimitiveTriangleStrip:
        return GL_TRIANGLE_STRIP;
    default:
        return GL_TRIANGLES;
    }
}

GLenum GlBlendFactor(uint32_t f)
{
    // Indexed by the recorded factor's number, so the order of the entries is the mapping: 4 gives
    // GL_SRC_ALPHA and 5 gives GL_ONE_MINUS_SRC_ALPHA. A number of 15 or more falls back to GL_ONE
    // instead of reading past the table.
    static const GLenum kTable[15] = {GL_ZERO,
                                      GL_ONE,
                                      GL_SRC_COLOR,
                                      GL_ONE_MINUS_SRC_COLOR,
                                      GL_SRC_ALPHA,
                                      GL_ONE_MINUS_SRC_ALPHA,
                                      GL_DST_COLOR,
                                      GL_ONE_MINUS_DST_COLOR,
                                      GL_DST_ALPHA,
                                      GL_ONE_MINUS_DST_ALPHA,
                                      GL_SRC_ALPHA_SATURATE,
                                      GL_CONSTANT_COLOR,
                                      GL_ONE_MINUS_CONSTANT_COLOR,
                                      GL_CONSTANT_ALPHA,
                                      GL_ONE_MINUS_CONSTANT_ALPHA};
    return f < 15 ? kTable[f] : GL_ONE;
}

GLenum GlBlendOp(uint32_t op)
{
    // The position is the recorded operation's number, so 2 gives GL_FUNC_REVERSE_SUBTRACT.
    // Numbers from 5 up fall back to plain addition.
    static const GLenum kTable[5] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    return op < 5 ? kTable[op] : GL_FUNC_ADD;
}

// Replays one command buffer. Set commands mostly store a pointer and raise a dirty flag;
// prepareDraw turns the flagged state into GL calls when a draw needs it, so several changes
// between two draws cost one update. Raster commands go to GL at once. The recording holds untyped
// pointers, so each case must cast to the type that was recorded for its kind.
class Executor
{
public:
    explicit Executor(CommandBuffer& cb) : m_Cb(cb), m_Gl(Gl()) {}

    void run()
    {
        m_Gl.init();
        // One number for the whole execution, different from that of every earlier one. Each glFor
        // call made during this replay passes it along.
        m_Epoch = ++m_Gl.epoch;
        for (const RecordedCommand& c : m_Cb.m_Recorded)
        {
            // While a pass has no complete framebuffer its commands are dropped, but kCmdEndRender
            // must still get through: endPass deletes the framebuffer and clears the flag, and
            // without it the rest of the recording would be skipped too.
            if (m_SkipPass && c.kind != kCmdEndRender)
                continue;
            dispatch(c);
        }
        // Leaves no vertex array or framebuffer of this execution bound for later GL code. glFlush
        // hands the work to the driver but does not wait for it to finish.
        glBindVertexArray(0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glFlush();
    }

private:
    // Raster commands that repeat what is set are dropped before the driver.
    bool same(const RecordedCommand& c)
    {
        // This range test relies on the raster kinds standing next to each other in the command
        // enumeration, from kCmdBlendColor to kCmdScissor. A new kind put between them is filtered
        // as well, so its whole meaning must lie in u and f.
        if (c.kind >= kCmdBlendColor && c.kind <= kCmdScissor)
        {
            RecordedCommand& last = m_LastRaster[c.kind - kCmdBlendColor];
            if (last.kind == c.kind && std::memcmp(last.u, c.u, sizeof c.u) == 0 &&
                std::memcmp(last.f, c.f, sizeof c.f) == 0)
                return true;
            // The newest command of each kind is kept, so only an immediate repeat of that kind is
            // dropped: cull back, cull none, cull back reaches the driver three times.
            last = c;
        }
        return false;
    }

    void dispatch(const RecordedCommand& c)
    {
        if (same(c))
            return;
        switch (c.kind)
        {
        case kCmdBeginRender:
            beginPass(*static_cast<RenderPassDescriptor*>(c.p[0]), uint32_t(c.u[0]), uint32_t(c.u[1]));
            break;
        case kCmdEndRender:
            endPass();
            break;
        case kCmdSetPipeline:
            // Setting what is set already changes nothing.
            if (m_Pipeline == c.p[0])
                break;
            m_Pipeline = static_cast<RenderPipelineState*>(c.p[0]);
            // A new pipeline may read other attributes from other buffers and have other blocks
            // and samplers, so the vertex setup and the resources must be redone along with the
            // program, even if no binding changed.
            m_PipelineDirty = m_VertexDirty = m_ResourcesDirty = true;
            break;
        case kCmdSetDepthStencil:
            if (m_DepthStencil == c.p[0] && !m_DepthDirty)
                break;
            m_DepthStencil = static_cast<DepthStencilState*>(c.p[0]);
            m_DepthDirty = true;
            break;
        case kCmdStencilRef:
            // The two values are the front and back face references. GL takes the reference
            // together with the compare function, so a change goes through m_DepthDirty and sets
            // the stencil state again.
            if (m_StencilRef[0] == uint32_t(c.u[0]) && m_StencilRef[1] == uint32_t(c.u[1]))
                break;
            m_StencilRef[0] = uint32_t(c.u[0]);
            m_StencilRef[1] = uint32_t(c.u[1]);
            m_DepthDirty = true;
            break;
        case kCmdBlendColor:
            glBlendColor(float(c.f[0]), float(c.f[1]), float(c.f[2]), float(c.f[3]));
            break;
        case kCmdCull:
            if (c.u[0] == kCullNone)
                glDisable(GL_CULL_FACE);
            else
            {
                glEnable(GL_CULL_FACE);
                glCullFace(c.u[0] == kCullFront ? GL_FRONT : GL_BACK);
            }
            break;
        case kCmdWinding:
            // Window coordinates are Metal's with rows counted the same way,
            // so Metal's clockwise is the GL's counter-clockwise.
            glFrontFace(c.u[0] == kWindingClockwise ? GL_CCW : GL_CW);
            break;
        case kCmdFillMode:
            break; // OpenGL ES draws filled triangles only
        case kCmdDepthBias:
            // The first recorded number is the constant bias and the second the slope scale, while
            // glPolygonOffset takes the slope factor first. That is why the two arguments appear
            // swapped below.
            if (c.f[0] == 0.0 && c.f[1] == 0.0)
                glDisable(GL_POLYGON_OFFSET_FILL);
            else
            {
                glEnable(GL_POLYGON_OFFSET_FILL);
                glPolygonOffset(float(c.f[1]), float(c.f[0]));
            }
            break;
        case kCmdViewport:
            // GL ES viewports are whole pixels, so the recorded fractions are rounded to the
            // nearest: a width of 99.6 becomes 100.
            glViewport(GLint(std::lround(c.f[0])), GLint(std::lround(c.f[1])), GLsizei(std::lround(c.f[2])),
                       GLsizei(std::lround(c.f[3])));
            glDepthRangef(float(c.f[4]), float(c.f[5]));
            break;
        case kCmdScissor:
            // beginPass turns the scissor test off, so until a pass sets its first rectangle its
            // draws may cover the whole target.
            glEnable(GL_SCISSOR_TEST);
            glScissor(GLint(c.u[0]), GLint(c.u[1]), GLsizei(c.u[2]), GLsizei(c.u[3]));
            break;
        case kCmdSetBuffer:
        {
            BufferBinding& b = m_Buffers[c.stage][c.index];
            if (b.buffer == c.p[0] && b.offset == size_t(c.u[0]) && !b.bytes)
                break;
            b = BufferBinding{};
            b.buffer = static_cast<Buffer*>(c.p[0]);
            b.offset = size_t(c.u[0]);
            markBinding(c.stage);
            break;
        }
        case kCmdSetBufferOffset:
            // Only the offset changes; the buffer bound before stays. Inline bytes are located
            // through bytesAt and do not look at this offset.
            m_Buffers[c.stage][c.index].offset = size_t(c.u[0]);
            markBinding(c.stage);
            break;
        case kCmdSetBytes:
        {
            BufferBinding& b = m_Buffers[c.stage][c.index];
            // The same bytes again (constants that did not change) keep their place.
            if (b.bytes && b.bytesLength == size_t(c.u[1]) &&
                std::memcmp(m_Cb.m_Bytes.data() + b.bytesAt, m_Cb.m_Bytes.data() + c.u[0], b.bytesLength) == 0)
                break;
            b = BufferBinding{};
            b.bytes = true;
            b.bytesAt = size_t(c.u[0]);
            b.bytesLength = size_t(c.u[1]);
            markBinding(c.stage);
            break;
        }
        case kCmdSetTexture:
            if (m_Textures[c.stage][c.index] == c.p[0])
                break;
            m_Textures[c.stage][c.index] = static_cast<Texture*>(c.p[0]);
            m_ResourcesDirty = true;
            break;
        case kCmdSetSampler:
            if (m_Samplers[c.stage][c.index] == c.p[0])
                break;
            m_Samplers[c.stage][c.index] = static_cast<SamplerState*>(c.p[0]);
            m_ResourcesDirty = true;
            break;
        case kCmdDraw:
            // The counts are tested first, so an empty draw neither touches GL nor logs about
            // missing bindings. prepareDraw has to succeed before the draw call, because it is
            // what brings the program, attributes and resources up to date.
            if (c.u[3] && c.u[2] && prepareDraw(uint32_t(c.u[4])))
            {
                glDrawArraysInstanced(GlPrimitive(c.u[0]), GLint(c.u[1]), GLsizei(c.u[2]), GLsizei(c.u[3]));
                afterDraw();
            }
            break;
        case kCmdDrawIndexed:
            // The recorded u words are taken up by the other arguments here, so the base instance
            // travels in c.index, unlike kCmdDraw, where it is u[4].
            if (c.u[4] && c.u[1] && prepareDraw(c.index))
            {
                Buffer* ib = static_cast<Buffer*>(c.p[0]);
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->glFor(m_Epoch));
                glDrawElementsInstancedBaseVertex(GlPrimitive(c.u[0]), GLsizei(c.u[1]),
                                                  c.u[2] == kIndexTypeUInt32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                                  reinterpret_cast<const void*>(uintptr_t(c.u[3])), GLsizei(c.u[4]),
                                                  GLint(int64_t(c.u[5])));
                afterDraw();
            }
            break;
        case kCmdDrawIndirect:
        case kCmdDrawIndexedIndirect:
            drawIndirect(c);
            break;
        case kCmdBeginBlit:
        case kCmdEndBlit:
            break;
        case kCmdCopyTexture:
            copyTexture(c);
            break;
        case kCmdCopyBufferToTexture:
        {
            Buffer* s = static_cast<Buffer*>(c.p[0]);
            Texture* d = static_cast<Texture*>(c.p[1]);
            // The copy runs on the CPU and reads the buffer's contents, not its GL copy. It
            // therefore depends on runDispatch and afterDraw having copied shader writes back into
            // the contents. u[0] is the byte offset in the buffer.
            d->replaceRegion(Region::Make2D(Lo(c.u[4]), Hi(c.u[4]), Lo(c.u[2]), Hi(c.u[2])), Hi(c.u[3]), Lo(c.u[3]),
                             static_cast<uint8_t*>(s->contents()) + c.u[0], size_t(c.u[1]));
            break;
        }
        case kCmdCopyTextureToBuffer:
        {
            Texture* s = static_cast<Texture*>(c.p[0]);
            Buffer* d = static_cast<Buffer*>(c.p[1]);
            std::string why;
            if (!ReadTextureRegion(*s, *GetFormatInfo(s->pixelFormat()),
                                   Region::Make2D(Lo(c.u[4]), Hi(c.u[4]), Lo(c.u[2]), Hi(c.u[2])), Hi(c.u[3]),
                                   Lo(c.u[3]), static_cast<uint8_t*>(d->contents()) + c.u[0], size_t(c.u[1]), &why))
                LogLine("Metal: copy from texture '" + s->label() + "' to a buffer failed: " + why);
            // The bytes were written to the CPU contents, so the buffer has to be told before a
            // later glFor hands it to GL.
            d->markWritten();
            break;
        }
        case kCmdCopyBuffer:
        {
            Buffer* s = static_cast<Buffer*>(c.p[0]);
            Buffer* d = static_cast<Buffer*>(c.p[1]);
            // Source and destination may be the same buffer with overlapping ranges, such as 16
            // bytes from offset 0 to offset 8, which memcpy does not allow.
            std::memmove(static_cast<uint8_t*>(d->contents()) + c.u[1], static_cast<uint8_t*>(s->contents()) + c.u[0],
                         size_t(c.u[2]));
            d->markWritten();
            break;
        }
        case kCmdFillBuffer:
        {
            Buffer* b = static_cast<Buffer*>(c.p[0]);
            // u[0] is the start, u[1] the length and u[2] the value; memset uses only the value's
            // low byte.
            std::memset(static_cast<uint8_t*>(b->contents()) + c.u[0], int(c.u[2]), size_t(c.u[1]));
            b->markWritten();
            break;
        }
        case kCmdBeginCompute:
        case kCmdEndCompute:
            // Each compute section starts and ends without a pipeline, so a dispatch recorded
            // before one is set does nothing; see runDispatch.
            m_ComputePipeline = nullptr;
            break;
        case kCmdSetComputePipeline:
            m_ComputePipeline = static_cast<ComputePipelineState*>(c.p[0]);
            break;
        case kCmdDispatch:
        case kCmdDispatchIndirect:
            runDispatch(c);
            break;
        case kCmdGenerateMipmaps:
        {
            Texture* t = static_cast<Texture*>(c.p[0]);
            // This uses whichever texture unit is active and leaves it empty. The next pass is not
            // harmed, since beginPass marks all resources dirty and they are bound again.
            glBindTexture(t->glTarget(), t->glName());
            glGenerateMipmap(t->glTarget());
            glBindTexture(t->glTarget(), 0);
            break;
        }
        default:
            break;
        }
    }

    // An indirect draw: the GPU reads the counts from the buffer as this
    // recording left it (the contents, or what a kernel wrote there). The
    // base instance and the indices named are checked against the same
    // bytes first: a draw that would read past its index buffer, or ask for
    // a base instance the GL cannot give, draws nothing.
    void drawIndirect(const RecordedCommand& c)
    {
        Buffer* arguments = static_cast<Buffer*>(c.p[0]);
        const bool indexed = c.kind == kCmdDrawIndexedIndirect;
        uint32_t counts[5] = {};
        // Reads 16 bytes (vertex count, instance count, first vertex, base instance) or, for an
        // indexed draw, 20 bytes (index count, instance count, first index, base vertex, base
        // instance). The base instance is thus entry 3 or entry 4.
        std::memcpy(counts, static_cast<const uint8_t*>(arguments->contents()) + c.u[1], indexed ? 20 : 16);
        if (counts[indexed ? 4 : 3] != 0 || !prepareDraw(0))
            return;
        const GLenum mode = GlPrimitive(c.u[0]);
        // GL reads the same arguments that were checked above, this time from the buffer's GL copy
        // at the same byte offset u[1]. Indirect draws also need a vertex array object bound,
        // which beginPass has done.
        glBindBuffer(GL_DRAW_INDIRECT_BUFFER, arguments->glFor(m_Epoch));
        if (!indexed)
            glDrawArraysIndirect(mode, reinterpret_cast<const void*>(uintptr_t(c.u[1])));
        else
        {
            Buffer* ib = static_cast<Buffer*>(c.p[1]);
            const size_t indexSize = c.u[2] == kIndexTypeUInt32 ? 4 : 2;
            const GLenum type = c.u[2] == kIndexTypeUInt32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
            // The first byte after the last index read, in 64 bits so that large counts cannot
            // wrap. With an index buffer offset of 4, first index 6, 12 indices and 2 bytes each
            // it is 4 + 18 * 2 = 40, so a buffer of 40 bytes or more passes.
            const uint64_t end = c.u[3] + (uint64_t(counts[2]) + counts[0]) * indexSize;
            if (end <= ib->length())
            {
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->glFor(m_Epoch));
                if (c.u[3] == 0)
                    glDrawElementsIndirect(mode, type, reinterpret_cast<const void*>(uintptr_t(c.u[1])));
                else if (counts[0] && counts[1])
                    // The GL's indirect form starts at index byte 0: an
                    // offset index buffer draws from the same counts directly.
                    glDrawElementsInstancedBaseVertex(
                        mode, GLsizei(counts[0]), type,
                        reinterpret_cast<const void*>(uintptr_t(c.u[3] + uint64_t(counts[2]) * indexSize)),
                        GLsizei(counts[1]), GLint(int32_t(counts[3])));
            }
        }
        // The binding is cleared because direct and indirect draws share this context, and a
        // buffer left here would stay bound after the command.
        glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
        afterDraw();
    }

    // One dispatch: the kernel's blocks, samplers and images at their
    // indices, the dispatch, a barrier that makes its writes visible to all
    // that follows, and the storage buffers it had bound copied back into
    // their contents.
    void runDispatch(const RecordedCommand& c)
    {
        ComputePipelineState* pipeline = m_ComputePipeline;
        if (!pipeline)
            return;
        // The three numbers recorded with the dispatch help choose the program, so one pipeline
        // can yield different programs. A result of 0 means there is none, and the dispatch is
        // dropped.
        const GLuint program = pipeline->glProgramFor(uint32_t(c.u[3]), uint32_t(c.u[4]), uint32_t(c.u[5]));
        if (!program)
            return;
        glUseProgram(program);
        // The program, the uniform blocks and the texture units are about to be replaced by the
        // kernel's. Raising these flags makes the next draw set up its own again.
        m_PipelineDirty = m_ResourcesDirty = m_VertexDirty = true;
        const Function& f = *pipeline->function();
        std::vector<Buffer*> storage;
        for (const ResourceBinding& b : f.buffers())
        {
            const BufferBinding& bound = m_Buffers[kStageCompute][b.index];
            const GLenum target = b.storage ? GL_SHADER_STORAGE_BUFFER : GL_UNIFORM_BUFFER;
            size_t blockSize = 0;
            if (!b.storage)
            {
                // GL wants the range bound to a uniform block to cover the block's whole data
                // size, so that size is asked for here. A block the linker removed has no index
                // and leaves the size at 0.
                const GLuint block = glGetUniformBlockIndex(program, b.name.c_str());
                GLint size = 0;
                if (block != GL_INVALID_INDEX)
                    glGetActiveUniformBlockiv(program, block, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
                blockSize = size_t(std::max(size, 0));
            }
            // An offset at or past the end would give an empty range, which GL refuses, so such a
            // binding is passed over.
            if (bound.buffer && bound.offset < bound.buffer->length())
            {
                glBindBufferRange(target, b.index, bound.buffer->glFor(m_Epoch), GLintptr(bound.offset),
                                  GLsizeiptr(bound.buffer->length() - bound.offset));
                if (b.storage)
                    storage.push_back(bound.buffer);
            }
            else if (bound.bytes)
            {
                // Inline bytes shorter than a uniform block are padded with zeros: 12 bytes for a
                // 32-byte block occupy and bind 32. A storage block passes 0 and gets just the
                // bytes that were given.
                const size_t at =
                    m_Gl.put(m_Cb.m_Bytes.data() + bound.bytesAt, bound.bytesLength, b.storage ? 0 : blockSize);
                glBindBufferRange(target, b.index, m_Gl.scratch, GLintptr(at),
                                  GLsizeiptr(std::max(bound.bytesLength, blockSize)));
            }
        }
        for (const ResourceBinding& t : f.textures())
        {
            Texture* texture = m_Textures[kStageCompute][t.index];
            if (!texture)
                continue;
            if (t.image)
            {
                const FormatInfo* info = GetFormatInfo(texture->pixelFormat());
                // Anything but a plain 2D texture is bound layered, so the kernel can reach all
                // its slices or planes at level 0. The access is read and write whatever the
                // kernel does with the image.
                glBindImageTexture(t.index, texture->glName(), 0,
                                   texture->glTarget() == GL_TEXTURE_2D ? GL_FALSE : GL_TRUE, 0, GL_READ_WRITE,
                                   info ? info->glInternal : GL_RGBA8);
                continue;
            }
            // A texture is paired with the sampler at its own index. The sampler table has 16
            // entries per stage while the texture table is sized by kMaxBufferBindings, so the
            // index is checked first.
            SamplerState* sampler = t.index < 16 ? m_Samplers[kStageCompute][t.index] : nullptr;
            glActiveTexture(GL_TEXTURE0 + t.index);
            glBindTexture(texture->glTarget(), texture->glName());
            glBindSampler(t.index, sampler ? sampler->glName() : m_Gl.defaultSampler);
        }
        if (c.kind == kCmdDispatch)
        {
            if (c.u[0] && c.u[1] && c.u[2])
                glDispatchCompute(GLuint(c.u[0]), GLuint(c.u[1]), GLuint(c.u[2]));
        }
        else
        {
            Buffer* arguments = static_cast<Buffer*>(c.p[0]);
            glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, arguments->glFor(m_Epoch));
            glDispatchComputeIndirect(GLintptr(c.u[0]));
            glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, 0);
        }
        // Shader writes to storage buffers and images are not ordered with later GL work by
        // themselves. The barrier must come before the mapping below, or the copy could pick up
        // old bytes.
        glMemoryBarrier(GL_ALL_BARRIER_BITS);
        for (Buffer* b : storage)
        {
            glBindBuffer(GL_COPY_READ_BUFFER, b->glFor(m_Epoch));
            if (const void* mapped = glMapBufferRange(GL_COPY_READ_BUFFER, 0, GLsizeiptr(b->length()), GL_MAP_READ_BIT))
            {
                // The whole buffer is copied, not only the bound range, so the contents match GL's
                // copy for later CPU steps such as buffer copies and the checks in drawIndirect.
                // Mapping for reading also makes the CPU wait for the dispatch. If it fails, the
                // contents stay as they were.
                std::memcpy(b->contents(), mapped, b->length());
                glUnmapBuffer(GL_COPY_READ_BUFFER);
            }
            glBindBuffer(GL_COPY_READ_BUFFER, 0);
        }
    }

    void markBinding(uint16_t stage)
    {
        // A vertex stage buffer can feed attributes as well as a constant block, so it raises both
        // flags. For the other stages only the resources depend on it.
        if (stage == kStageVertex)
            m_VertexDirty = true;
        m_ResourcesDirty = true;
    }

    // The GL layer an attachment names: a 3D texture's depth plane, else its slice.
    static uint32_t LayerOf(const RenderPassAttachment& a)
    {
        return a.texture && a.texture->textureType() == kTextureType3D ? a.depthPlane : a.slice;
    }

    // Makes the pass's framebuffer, applies the load actions and puts all state back to a known
    // start. The order matters: the attachments must be complete before anything is cleared, and
    // masks and scissor must be open before the clears, since they limit those too. If the
    // framebuffer is incomplete it returns early, and run skips up to the end of the pass.
    void beginPass(RenderPassDescriptor& pass, uint32_t width, uint32_t height)
    {
        m_Pass = &pass;
        m_SkipPass = false;
        glGenFramebuffers(1, &m_Fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m_Fbo);
        GLenum drawBuffers[kMaxColorAttachments];
        int drawCount = 0;
        for (int i = 0; i < kMaxColorAttachments; ++i)
        {
            const RenderPassColorAttachment& a = pass.colorAttachments[size_t(i)];
            drawBuffers[i] = GL_NONE;
            if (!a.texture)
                continue;
            a.texture->syncOutsideStorage();
            AttachTexture(GL_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT0 + i), *a.texture, a.level, LayerOf(a));
            drawBuffers[i] = GLenum(GL_COLOR_ATTACHMENT0 + i);
            // GL ES lets entry i name only colour attachment i or GL_NONE, so gaps are kept and
            // the count runs to the last slot in use. With textures at 0 and 2 the list is
            // attachment 0, GL_NONE, attachment 2 and the count is 3.
            drawCount = i + 1;
        }
        glDrawBuffers(drawCount, drawBuffers);
        Texture* depth = pass.depthAttachment.texture.get();
        Texture* stencil = pass.stencilAttachment.texture.get();
        if (depth)
        {
            const FormatInfo* f = GetFormatInfo(depth->pixelFormat());
            // Depth32Float carries a stencil plane; a separate Stencil8
            // attachment is drawn into it (see Texture.cpp).
            const bool both = f->stencil || (stencil && f->glInternal == GL_DEPTH32F_STENCIL8);
            AttachTexture(GL_FRAMEBUFFER, both ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, *depth,
                          pass.depthAttachment.level, LayerOf(pass.depthAttachment));
            m_StencilInDepth = both;
        }
        else
            m_StencilInDepth = false;
        if (stencil && !m_StencilInDepth)
            AttachTexture(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, *stencil, pass.stencilAttachment.level,
                          LayerOf(pass.stencilAttachment));
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE)
        {
            LogLine("Metal: the render pass's attachments make no complete framebuffer (GL status " +
                    std::to_string(status) + "); its draws are skipped");
            m_SkipPass = true;
            return;
        }
        // Load actions.
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_RASTERIZER_DISCARD);
        for (int i = 0; i < kMaxColorAttachments; ++i)
        {
            const RenderPassColorAttachment& a = pass.colorAttachments[size_t(i)];
            // The last pipeline's write mask is still set from earlier draws. It would hold back
            // channels of the clear, so all four are opened, for every slot.
            glColorMaski(GLuint(i), GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            // Only the clear action does any work; under any other load action the attachment
            // keeps what it held.
            if (a.texture && a.loadAction == kLoadActionClear)
            {
                const float c[4] = {float(a.clearColor[0]), float(a.clearColor[1]), float(a.clearColor[2]),
                                    float(a.clearColor[3])};
                // Integer targets clear with integer values (the colour's channels as numbers).
                const FormatInfo* info = GetFormatInfo(a.texture->pixelFormat());
                const bool integer = info && (info->glFormat == GL_RED_INTEGER || info->glFormat == GL_RG_INTEGER ||
                                              info->glFormat == GL_RGBA_INTEGER);
                if (integer && info->glType == GL_INT)
                {
                    const GLint v[4] = {GLint(c[0]), GLint(c[1]), GLint(c[2]), GLint(c[3])};
                    glClearBufferiv(GL_COLOR, i, v);
                }
                else if (integer)
                {
                    // Negative channels are raised to 0 before the cast, because turning a
                    // negative float into an unsigned integer is undefined in C++. A clear of 3.7
                    // gives 3 and one of -1 gives 0.
                    const GLuint v[4] = {GLuint(std::max(0.0f, c[0])), GLuint(std::max(0.0f, c[1])),
                                         GLuint(std::max(0.0f, c[2])), GLuint(std::max(0.0f, c[3]))};
                    glClearBufferuiv(GL_COLOR, i, v);
                }
                else
                    glClearBufferfv(GL_COLOR, i, c);
            }
        }
        // Depth and stencil clears obey the write masks the last draw left behind. With depth
        // writes still off, the clear below would do nothing.
        glDepthMask(GL_TRUE);
        glStencilMask(0xFF);
        if (depth && pass.depthAttachment.loadAction == kLoadActionClear)
        {
            const float d = float(pass.depthAttachment.clearDepth);
            glClearBufferfv(GL_DEPTH, 0, &d);
        }
        if (stencil && pass.stencilAttachment.loadAction == kLoadActionClear)
        {
            const GLint s = GLint(pass.stencilAttachment.clearStencil);
            glClearBufferiv(GL_STENCIL, 0, &s);
        }
        // Metal's state at the start of every pass.
        glViewport(0, 0, GLsizei(width), GLsizei(height));
        glDepthRangef(0.0f, 1.0f);
        glDisable(GL_CULL_FACE);
        // Counter-clockwise here stands for Metal's clockwise, the same mapping kCmdWinding uses.
        glFrontFace(GL_CCW);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glBlendColor(0, 0, 0, 0);
        glBindVertexArray(m_Gl.vao);
        m_Pipeline = nullptr;
        m_DepthStencil = nullptr;
        m_StencilRef[0] = m_StencilRef[1] = 0;
        // Everything is flagged because the pointers were just cleared and the clears changed the
        // masks. The first draw of the pass therefore sets all its state anew and inherits nothing
        // from the pass before.
        m_PipelineDirty = m_DepthDirty = m_VertexDirty = m_ResourcesDirty = true;
        for (auto& stage : m_Buffers)
            for (auto& b : stage)
                b = BufferBinding{};
        for (auto& stage : m_Textures)
            for (auto& t : stage)
                t = nullptr;
        for (auto& stage : m_Samplers)
            for (auto& s : stage)
                s = nullptr;
        m_BaseInstance = ~0u;
        // The raster state was reset above without going through same, so its memory must be
        // emptied as well. Otherwise a pass setting the same blend colour as the last one would
        // have its command dropped and draw with the zero colour.
        for (RecordedCommand& r : m_LastRaster)
            r.kind = 0;
    }

    // Resolves the multisampled attachments that ask for it, then drops the framebuffer. It runs
    // for skipped passes too, where it only cleans up, and does nothing when no pass is open.
    void endPass()
    {
        if (!m_Pass)
            return;
        if (!m_SkipPass)
        {
            // The scissor test also clips framebuffer blits, so a rectangle left from the pass's
            // last draw would cut the resolve short.
            glDisable(GL_SCISSOR_TEST);
            GLuint resolveFb = 0;
            auto resolve = [&](const RenderPassAttachment& a, GLenum attachment, GLbitfield mask, int colorIndex)
            {
                if (!a.texture || !a.resolveTexture ||
                    (a.storeAction != kStoreActionMultisampleResolve &&
                     a.storeAction != kStoreActionStoreAndMultisampleResolve))
                    return;
                // One extra framebuffer is made when the first resolve needs it and shared by the
                // rest, so a pass without resolves makes none.
                if (!resolveFb)
                    glGenFramebuffers(1, &resolveFb);
                glBindFramebuffer(GL_READ_FRAMEBUFFER, m_Fbo);
                // A depth resolve passes -1 and leaves the read and draw buffers alone. For
                // colour, the read buffer picks the source slot, while the target is always slot 0
                // of the resolve framebuffer.
                if (colorIndex >= 0)
                    glReadBuffer(GLenum(GL_COLOR_ATTACHMENT0 + colorIndex));
                glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFb);
                AttachTexture(GL_DRAW_FRAMEBUFFER, attachment, *a.resolveTexture, a.resolveLevel, a.resolveSlice);
                const GLenum zero = GL_COLOR_ATTACHMENT0;
                if (colorIndex >= 0)
                    glDrawBuffers(1, &zero);
                // The size of the chosen mip level, never below 1: a width of 5 is 2 at level 1
                // and would be 0 at level 3, where 1 is used.
                const GLint w = GLint(std::max(1u, a.resolveTexture->width() >> a.resolveLevel));
                const GLint h = GLint(std::max(1u, a.resolveTexture->height() >> a.resolveLevel));
                // A blit from a multisampled framebuffer to a single-sampled one does the
                // averaging. GL ES wants both rectangles to be the same then, and depth allows
                // only GL_NEAREST.
                glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, mask, GL_NEAREST);
                // The resolve framebuffer is used again, so the target is taken off at once.
                // Otherwise the depth resolve would still find a colour texture attached, perhaps
                // of another size.
                AttachTextureNone(attachment);
            };
            for (int i = 0; i < kMaxColorAttachments; ++i)
                resolve(m_Pass->colorAttachments[size_t(i)], GL_COLOR_ATTACHMENT0, GL_COLOR_BUFFER_BIT, i);
            resolve(m_Pass->depthAttachment, GL_DEPTH_ATTACHMENT, GL_DEPTH_BUFFER_BIT, -1);
            if (resolveFb)
                glDeleteFramebuffers(1, &resolveFb);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &m_Fbo);
        m_Fbo = 0;
        m_Pass = nullptr;
        m_SkipPass = false;
    }

    static void AttachTextureNone(GLenum attachment)
    {
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_2D, 0, 0);
    }

    // Where a binding's bytes are for GL, placing inline bytes (and, for
    // constant blocks, data at an offset GL cannot bind) in the scratch stream.
    bool locate(BufferBinding& b, GLuint* name, size_t* offset)
    {
        if (b.buffer)
        {
            *name = b.buffer->glFor(m_Epoch);
            *offset = b.offset;
            return true;
        }
        if (!b.bytes)
            return false;
        // Inline bytes are uploaded once and then reused by later draws until the stream's storage
        // is replaced. The generation is read again after put, because put itself may have
        // replaced it.
        if (b.placedGeneration != m_Gl.scratchGeneration)
        {
            b.placedAt = m_Gl.put(m_Cb.m_Bytes.data() + b.bytesAt, b.bytesLength, 0);
            b.placedGeneration = m_Gl.scratchGeneration;
        }
        *name = m_Gl.scratch;
        *offset = b.placedAt;
        return true;
    }

    // Brings GL in line with the recorded state, one dirty flag at a time: pipeline, depth and
    // stencil, vertex attributes, then resources. False means the draw must not be issued, because
    // there is no pipeline or something it needs is not bound.
    bool prepareDraw(uint32_t baseInstance)
    {
        if (!m_Pipeline)
            return false;
        RenderPipelineState& p = *m_Pipeline;
        if (m_PipelineDirty)
        {
            m_PipelineDirty = false;
            glUseProgram(p.glProgram());
            if (p.descriptor().alphaToCoverageEnabled)
                glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
            else
                glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
            for (int i = 0; i < kMaxColorAttachments; ++i)
            {
                const ColorAttachmentDescriptor& a = p.descriptor().colorAttachments[size_t(i)];
                // A slot without a pixel format is not drawn to by this pipeline, so its blend
                // state and write mask are left as they are.
                if (!a.pixelFormat)
                    continue;
                if (a.blendingEnabled)
                {
                    glEnablei(GL_BLEND, GLuint(i));
                    glBlendEquationSeparatei(GLuint(i), GlBlendOp(a.rgbBlendOperation),
                                             GlBlendOp(a.alphaBlendOperation));
                    glBlendFuncSeparatei(
                        GLuint(i), GlBlendFactor(a.sourceRGBBlendFactor), GlBlendFactor(a.destinationRGBBlendFactor),
                        GlBlendFactor(a.sourceAlphaBlendFactor), GlBlendFactor(a.destinationAlphaBlendFactor));
                }
                else
                    glDisablei(GL_BLEND, GLuint(i));
                glColorMaski(GLuint(i), (a.writeMask & kColorWriteRed) != 0, (a.writeMask & kColorWriteGreen) != 0,
                             (a.writeMask & kColorWriteBlue) != 0, (a.writeMask & kColorWriteAlpha) != 0);
            }
        }
        if (m_DepthDirty)
        {
            m_DepthDirty = false;
            DepthStencilDescriptor d = m_DepthStencil ? m_DepthStencil->descriptor() : DepthStencilDescriptor{};
            // GL writes depth only while the depth test is enabled. The test can therefore be
            // turned off only if every fragment passes and nothing is written; an always-pass
            // state that writes depth keeps it on.
            if (d.depthCompareFunction == kCompareAlways && !d.depthWriteEnabled)
                glDisable(GL_DEPTH_TEST);
            else
            {
                glEnable(GL_DEPTH_TEST);
                glDepthFunc(GlCompare(d.depthCompareFunction));
            }
            glDepthMask(d.depthWriteEnabled ? GL_TRUE : GL_FALSE);
            if (!d.stencilEnabled)
                glDisable(GL_STENCIL_TEST);
            else
            {
                glEnable(GL_STENCIL_TEST);
                const StencilDescriptor* faces[2] = {&d.frontFaceStencil, &d.backFaceStencil};
                const GLenum glFaces[2] = {GL_FRONT, GL_BACK};
                for (int i = 0; i < 2; ++i)
                {
                    const StencilDescriptor& s = *faces[i];
                    // Each face has its own reference, compare function and masks, with index 0
                    // for the front and 1 for the back in faces, glFaces and m_StencilRef alike.
                    glStencilFuncSeparate(glFaces[i], GlCompare(s.stencilCompareFunction), GLint(m_StencilRef[i]),
                                          s.readMask);
                    glStencilOpSeparate(glFaces[i], GlStencilOp(s.stencilFailureOperation),
                                        GlStencilOp(s.depthFailureOperation), GlStencilOp(s.depthStencilPassOperation));
                    glStencilMaskSeparate(glFaces[i], s.writeMask);
                }
            }
        }
        // GL ES draws take no base instance, so it is worked into the attribute offsets below. A
        // draw with another base instance thus needs the pointers set again even if no binding
        // changed.
        if (m_VertexDirty || baseInstance != m_BaseInstance)
        {
            m_VertexDirty = false;
            m_BaseInstance = baseInstance;
            uint32_t enabled = 0;
            const auto& vd = p.descriptor().vertexDescriptor;
            for (int a = 0; a < kMaxVertexAttributes; ++a)
            {
                // Attributes outside the pipeline's mask are passed over, so a layout may describe
                // more than the program reads without needing those buffers bound.
                if (!((p.attributeMask() >> a) & 1u) || !vd)
                    continue;
                const VertexAttributeDescriptor& at = vd->attributes[size_t(a)];
                const VertexBufferLayoutDescriptor& l = vd->layouts[at.bufferIndex];
                VertexFormatInfo vf;
                GetVertexFormatInfo(at.format, &vf);
                GLuint name = 0;
                size_t offset = 0;
                if (!locate(m_Buffers[kStageVertex][at.bufferIndex], &name, &offset))
                    return false;
                offset += at.offset;
                if (l.stepFunction == kStepPerInstance)
                    offset += size_t(baseInstance / l.stepRate) * l.stride;
                glBindBuffer(GL_ARRAY_BUFFER, name);
                const void* ptr = reinterpret_cast<const void*>(uintptr_t(offset));
                if (vf.integer)
                    glVertexAttribIPointer(GLuint(a), GLint(vf.components), vf.type, GLsizei(l.stride), ptr);
                else
                    glVertexAttribPointer(GLuint(a), GLint(vf.components), vf.type, vf.normalized ? GL_TRUE : GL_FALSE,
                                          GLsizei(l.stride), ptr);
                // A divisor of 0 steps per vertex, and the step rate steps per instance. For
                // constant data the divisor is so large that no ordinary draw reaches its second
                // element, so each vertex and instance reads the first.
                glVertexAttribDivisor(GLuint(a), l.stepFunction == kStepPerInstance ? l.stepRate
                                                 : l.stepFunction == kStepConstant  ? 0x7FFFFFFFu
                                                                                    : 0u);
                enabled |= 1u << a;
            }
            for (int a = 0; a < kMaxVertexAttributes; ++a)
            {
                // Only the differences reach GL: with 0, 1 and 2 enabled and 0 and 2 wanted, the
                // one call made turns off 1. An array left enabled could read from a buffer the
                // new pipeline knows nothing of.
                const bool want = (enabled >> a) & 1u, have = (m_Gl.enabledAttributes >> a) & 1u;
                if (want && !have)
                    glEnableVertexAttribArray(GLuint(a));
                else if (!want && have)
                    glDisableVertexAttribArray(GLuint(a));
            }
            m_Gl.enabledAttributes = enabled;
        }
        if (m_ResourcesDirty)
        {
            m_ResourcesDirty = false;
            for (const RenderPipelineState::Block& blk : p.blocks())
            {
                const int stage = blk.stage == FunctionType::Vertex ? kStageVertex : kStageFragment;
                BufferBinding& b = m_Buffers[stage][blk.index];
                if (!b.bound())
                {
                    LogLine(std::string("Metal: pipeline '") + p.label() + "' reads " +
                            (stage == kStageVertex ? "vertex" : "fragment") + " buffer " + std::to_string(blk.index) +
                            ", which is not bound; the draw is skipped");
                    // The flag was lowered before the loop and the resources are only partly bound
                    // now. Raising it again makes the next draw start over instead of drawing with
                    // what is there.
                    m_ResourcesDirty = true;
                    return false;
                }
                GLuint name = 0;
                size_t offset = 0;
                const uint8_t* cpu = b.buffer ? static_cast<const uint8_t*>(b.buffer->contents()) + b.offset
                                              : m_Cb.m_Bytes.data() + b.bytesAt;
                const size_t available = b.buffer ? b.buffer->length() - b.offset : b.bytesLength;
                // A buffer is bound in place only if its offset fits GL's alignment and the whole
                // block lies inside it. At an alignment of 256, offset 512 can be bound and offset
                // 64 cannot. Inline bytes always take the copy.
                if (b.buffer && b.offset % size_t(m_Gl.uboAlign) == 0 && available >= blk.size)
                    locate(b, &name, &offset);
                else
                {
                    // Too short or at an offset GL cannot bind: a padded copy.
                    name = m_Gl.scratch;
                    // Copies no more than the source has and fills up to the block's size with
                    // zeros: 48 available bytes for a 64-byte block are followed by 16 zeros.
                    offset = m_Gl.put(cpu, std::min(available, size_t(blk.size)), blk.size);
                }
                glBindBufferRange(GL_UNIFORM_BUFFER, RenderPipelineState::BlockBinding(blk.stage, blk.index), name,
                                  GLintptr(offset), GLsizeiptr(blk.size));
            }
            for (const RenderPipelineState::Sampler& s : p.samplers())
            {
                const int stage = s.stage == FunctionType::Vertex ? kStageVertex : kStageFragment;
                Texture* t = m_Textures[stage][s.index];
                glActiveTexture(GLenum(GL_TEXTURE0 + s.unit));
                if (t && t->glTarget() != s.target)
                {
                    LogLine("Metal: texture '" + t->label() + "' at index " + std::to_string(s.index) +
                            " is not of the kind pipeline '" + p.label() + "' samples");
                    // GL would not accept the name on another target. The unit gets no texture
                    // instead, and unlike a missing buffer this does not stop the draw.
                    t = nullptr;
                }
                if (t)
                {
                    if (t->overOutsideStorage())
                        t->syncOutsideStorage();
                    glBindTexture(s.target, t->glName());
                }
                else
                    glBindTexture(s.target, 0);
                GLuint sampler = m_Gl.defaultSampler;
                // A sampler built into the shader goes before one set by the encoder, and the
                // nearest, edge-clamped default serves if neither is there. The index test guards
                // the 16-entry table.
                if (s.constant >= 0)
                    sampler = p.constantSamplerGl(s.constant);
                else if (s.index < 16 && m_Samplers[stage][s.index])
                    sampler = m_Samplers[stage][s.index]->glName();
                glBindSampler(s.unit, sampler);
            }
            for (uint32_t index : p.fragmentStorageBuffers())
            {
                const BufferBinding& b = m_Buffers[kStageFragment][index];
                // Only a real buffer will do here, since afterDraw copies the shader's writes back
                // into a buffer's contents and inline bytes have none.
                if (!b.buffer || b.offset >= b.buffer->length())
                {
                    LogLine(std::string("Metal: pipeline '") + p.label() + "' writes fragment buffer " +
                            std::to_string(index) + ", which is not bound to a buffer; the draw is skipped");
                    m_ResourcesDirty = true;
                    return false;
                }
                glBindBufferRange(GL_SHADER_STORAGE_BUFFER, index, b.buffer->glFor(m_Epoch), GLintptr(b.offset),
                                  GLsizeiptr(b.buffer->length() - b.offset));
            }
            for (uint32_t index : p.fragmentImages())
            {
                Texture* t = m_Textures[kStageFragment][index];
                const FormatInfo* info = t ? GetFormatInfo(t->pixelFormat()) : nullptr;
                if (!info)
                {
                    LogLine(std::string("Metal: pipeline '") + p.label() + "' writes fragment texture " +
                            std::to_string(index) + ", which is not bound; the draw is skipped");
                    m_ResourcesDirty = true;
                    return false;
                }
                // Binds level 0, layered for anything but a plain 2D texture, just as runDispatch
                // does for a kernel's images.
                glBindImageTexture(index, t->glName(), 0, t->glTarget() == GL_TEXTURE_2D ? GL_FALSE : GL_TRUE, 0,
                                   GL_READ_WRITE, info->glInternal);
            }
        }
        return true;
    }

    // After a draw whose fragment function wrote storage: its writes are
    // made visible to what follows, and the buffers' contents take them.
    void afterDraw()
    {
        // Most of the cost below is the wait for the GPU, so a pipeline whose fragment function
        // writes neither buffers nor images leaves here.
        if (!m_Pipeline || (m_Pipeline->fragmentStorageBuffers().empty() && m_Pipeline->fragmentImages().empty()))
            return;
        glMemoryBarrier(GL_ALL_BARRIER_BITS);
        for (uint32_t index : m_Pipeline->fragmentStorageBuffers())
            if (Buffer* b = m_Buffers[kStageFragment][index].buffer)
            {
                glBindBuffer(GL_COPY_READ_BUFFER, b->glFor(m_Epoch));
                if (const void* mapped =
                        glMapBufferRange(GL_COPY_READ_BUFFER, 0, GLsizeiptr(b->length()), GL_MAP_READ_BIT))
                {
                    // Takes the whole buffer, beyond the bound range as well, so that later copies
                    // and indirect draws, which read the contents on the CPU, see what the shader
                    // wrote.
                    std::memcpy(b->contents(), mapped, b->length());
                    glUnmapBuffer(GL_COPY_READ_BUFFER);
                }
                glBindBuffer(GL_COPY_READ_BUFFER, 0);
            }
    }

    // Copies between textures on the GPU. The sizes and positions are packed two to a u word and
    // taken out with Lo and Hi; the target's z origin comes in c.index.
    void copyTexture(const RecordedCommand& c)
    {
        Texture* s = static_cast<Texture*>(c.p[0]);
        Texture* d = static_cast<Texture*>(c.p[1]);
        auto z = [](Texture* t, uint32_t slice, uint32_t originZ) {
            // GL has a single z for what Metal splits into slice and depth: the plane for a 3D
            // texture, 0 for a plain 2D one, and the slice for the rest, which for a cube is the
            // face.
            return GLint(t->textureType() == kTextureType3D ? originZ : t->textureType() == kTextureType2D ? 0 : slice);
        };
        auto target = [](Texture* t)
        { return t->textureType() == kTextureTypeCube ? GLenum(GL_TEXTURE_CUBE_MAP) : GLenum(t->glTarget()); };
        glCopyImageSubData(s->glName(), target(s), GLint(Hi(c.u[0])), GLint(Lo(c.u[1])), GLint(Hi(c.u[1])),
                           z(s, Lo(c.u[0]), Lo(c.u[2])), d->glName(), target(d), GLint(Hi(c.u[4])), GLint(Lo(c.u[5])),
                           GLint(Hi(c.u[5])), z(d, Lo(c.u[4]), c.index), GLsizei(Hi(c.u[2])), GLsizei(Lo(c.u[3])),
                           GLsizei(Hi(c.u[3])));
    }

    CommandBuffer& m_Cb;
    GlThreadState& m_Gl;
    uint64_t m_Epoch = 0;
    // Borrowed from the recording and null outside a pass, which is how endPass knows there is
    // nothing to close.
    RenderPassDescriptor* m_Pass = nullptr;
    GLuint m_Fbo = 0;
    bool m_SkipPass = false;
    bool m_StencilInDepth = false;
    RenderPipelineState* m_Pipeline = nullptr;
    DepthStencilState* m_DepthStencil = nullptr;
    uint32_t m_StencilRef[2] = {0, 0};
    bool m_PipelineDirty = true, m_DepthDirty = true, m_VertexDirty = true, m_ResourcesDirty = true;
    uint32_t m_BaseInstance = ~0u;
    // One slot for each raster kind, found by its distance from kCmdBlendColor; the size follows
    // the enumeration's order.
    RecordedCommand m_LastRaster[kCmdScissor - kCmdBlendColor + 1];
    // The first index of these three tables is the recorded stage: vertex, fragment or compute.
    // The pointers in them are borrowed, so the command buffer must keep its objects alive until
    // run returns.
    BufferBinding m_Buffers[3][kMaxBufferBindings];
    Texture* m_Textures[3][kMaxBufferBindings] = {};
    SamplerState* m_Samplers[3][16] = {};
    ComputePipelineState* m_ComputePipeline = nullptr;
};
} // namespace

void ExecuteRecording(CommandBuffer& buffer)
{
    // Bindings and dirty flags start fresh with each command buffer because the executor is a
    // temporary; only what Gl() holds carries over to the next.
    Executor(buffer).run();
}
} // namespace plat::mtl
