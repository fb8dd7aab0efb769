/*
 * Records rendering and blit work into a command buffer, then hands it over and completes it on
 * commit. Encoders check their arguments and append commands that hold raw pointers, while the
 * buffer's retain list keeps the objects behind those pointers alive until completion. One encoder
 * may be open at a time, and it must be ended before the next one is opened or the buffer is
 * committed. Commit passes the recording to the executor hook, then to ExecuteRecording through
 * the shared GlQueue, and finally to complete(). A global hold can park executed buffers so that
 * their completion is released later, in order.
 */
#include "platform/mtl/CommandQueue.h"

#include "platform/core/AssertionHandler.h"
#include "platform/core/Log.h"
#include "platform/mtl/Commands.h"
#include "platform/mtl/Drawable.h"
#include "platform/mtl/GlQueue.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

namespace plat::mtl
{
namespace
{
// Guards the two hooks below. Users copy a hook under this lock and call the copy after letting
// go, so a hook may itself install another one without deadlocking.
std::mutex g_HookMutex;
CommandExecutor g_Executor;
PresentHandler g_Present;

// State shared by all queues for delaying completion. The mutex guards both the flag and the list;
// held keeps strong references, so a parked buffer survives even if its client has dropped it.
struct Hold
{
    std::mutex mutex;
    std::condition_variable changed;
    bool on = false;
    std::deque<std::shared_ptr<CommandBuffer>> held;
};
// The function-local static is built on first use, so it does not depend on the initialisation
// order of other globals.
Hold& GetHold()
{
    static Hold h;
    return h;
}
} // namespace

void SetCommandExecutor(CommandExecutor executor)
{
    std::lock_guard<std::mutex> lock(g_HookMutex);
    g_Executor = std::move(executor);
}

void SetPresentHandler(PresentHandler handler)
{
    std::lock_guard<std::mutex> lock(g_HookMutex);
    g_Present = std::move(handler);
}

// shared_from_this means the queue must itself be owned by a shared_ptr. The new buffer is given
// that reference because commit() reaches back to the queue.
std::shared_ptr<CommandBuffer> CommandQueue::commandBuffer()
{
    return std::make_shared<CommandBuffer>(shared_from_this());
}

// ---------------------------------------------------------------- encoders

void CommandEncoder::require(const char* what) const
{
    if (m_Ended)
        AssertFail(std::string(what) + " on an encoder that has ended", __FILE__, __LINE__);
}

// Appends an empty command and returns it for the caller to fill. Finish with the reference before
// adding another command, since growing the list may move its elements.
RecordedCommand& CommandEncoder::add(uint16_t kind)
{
    m_Buffer->m_Recorded.emplace_back();
    RecordedCommand& c = m_Buffer->m_Recorded.back();
    c.kind = kind;
    return c;
}

// Keeps an object alive as long as the recording that points to it. Null is ignored, and only a
// repeat of the latest entry is dropped: binding A, A, B, A stores A, B, A. That costs one
// comparison per call, and an extra reference does no harm.
void CommandEncoder::retain(std::shared_ptr<void> object)
{
    auto& r = m_Buffer->m_Retained;
    if (object && (r.empty() || r.back() != object))
        r.push_back(std::move(object));
}

// Shared path for the vertex and fragment bindings. A null buffer is recorded as a null pointer,
// with its offset unchecked; for a real buffer, an offset equal to the length is still accepted.
void CommandEncoder::recordBuffer(const char* what, const char* stageName, uint16_t stage,
                                  const std::shared_ptr<Buffer>& buffer, size_t offset, uint32_t index)
{
    require(what);
    if (index >= uint32_t(kMaxBufferBindings))
        AssertFail(std::string(stageName) + " buffer index " + std::to_string(index) + " out of range", __FILE__,
                   __LINE__);
    if (buffer && offset > buffer->length())
        AssertFail(std::string(stageName) + " buffer offset past the buffer's end", __FILE__, __LINE__);
    RecordedCommand& c = add(kCmdSetBuffer);
    c.stage = stage;
    c.index = index;
    c.p[0] = buffer.get();
    c.u[0] = offset;
    retain(buffer);
}

// Copies the caller's bytes into the buffer's arena, so the source may be reused as soon as the
// call returns.
void CommandEncoder::recordBytes(uint16_t stage, const void* bytes, size_t length, uint32_t index)
{
    require("setBytes");
    if (index >= uint32_t(kMaxBufferBindings) || length == 0 || length > 4096 || !bytes)
        AssertFail("setBytes takes 1 to 4096 bytes at an index below 31", __FILE__, __LINE__);
    auto& arena = m_Buffer->m_Bytes;
    // Rounds the start up to a multiple of 16: with 20 bytes in use, (20 + 15) & ~15 gives 32,
    // leaving 12 bytes of padding.
    const size_t at = (arena.size() + 15) & ~size_t(15);
    arena.resize(at + length);
    std::memcpy(arena.data() + at, bytes, length);
    RecordedCommand& c = add(kCmdSetBytes);
    c.stage = stage;
    c.index = index;
    // An offset is stored rather than a pointer, because a later setBytes resizes the arena and
    // may move its storage.
    c.u[0] = at;
    c.u[1] = length;
}

void CommandEncoder::recordTexture(const char* what, uint16_t stage, const std::shared_ptr<Texture>& texture,
                                   uint32_t index)
{
    require(what);
    if (index >= uint32_t(kMaxBufferBindings))
        AssertFail("texture index out of range", __FILE__, __LINE__);
    RecordedCommand& c = add(kCmdSetTexture);
    c.stage = stage;
    c.index = index;
    c.p[0] = texture.get();
    retain(texture);
}

void CommandEncoder::recordSampler(const char* what, uint16_t stage, const std::shared_ptr<SamplerState>& sampler,
                                   uint32_t index)
{
    require(what);
    if (index >= 16)
        AssertFail("sampler index out of range", __FILE__, __LINE__);
    RecordedCommand& c = add(kCmdSetSampler);
    c.stage = stage;
    c.index = index;
    c.p[0] = sampler.get();
    retain(sampler);
}

// Closes the encoder. The ended check runs first, so a second call asserts instead of adding a
// second end marker.
void CommandEncoder::endEncoding()
{
    require("endEncoding");
    m_Ended = true;
    // The end marker is picked from the dynamic type; an encoder that is neither render nor blit
    // gets the compute marker.
    add(dynamic_cast<RenderCommandEncoder*>(this) ? kCmdEndRender
        : dynamic_cast<BlitCommandEncoder*>(this) ? kCmdEndBlit
                                                  : kCmdEndCompute);
    // Clearing this lets the command buffer open another encoder or be committed.
    m_Buffer->m_OpenEncoder = nullptr;
}

RenderCommandEncoder::RenderCommandEncoder(CommandBuffer& buffer, const RenderPassDescriptor& pass, uint32_t width,
                                           uint32_t height, uint32_t samples)
    : CommandEncoder(buffer), m_Pass(pass), m_Width(width), m_Height(height), m_Samples(samples)
{
    // The recording is read after the caller's descriptor, and perhaps this encoder, has gone. It
    // therefore points to a heap copy that the retain list owns.
    auto stored = std::make_shared<RenderPassDescriptor>(pass);
    RecordedCommand& c = add(kCmdBeginRender);
    c.p[0] = stored.get();
    c.u[0] = width;
    c.u[1] = height;
    retain(stored);
}

// Checks the pipeline against the pass before recording it, so a mismatch is reported at this call
// and not when the commands are executed.
void RenderCommandEncoder::setRenderPipelineState(const std::shared_ptr<RenderPipelineState>& state)
{
    require("setRenderPipelineState");
    if (!state)
        AssertFail("setRenderPipelineState with no state", __FILE__, __LINE__);
    // The pipeline must have been made for this pass's attachments.
    const RenderPipelineDescriptor& d = state->descriptor();
    // Every slot is compared, not just the used ones. A slot without a texture counts as format 0,
    // so a pipeline that declares a format in slot 1 fails in a pass that fills only slot 0.
    for (int i = 0; i < kMaxColorAttachments; ++i)
    {
        const auto& t = m_Pass.colorAttachments[size_t(i)].texture;
        const uint32_t passFormat = t ? t->pixelFormat() : 0;
        if (passFormat != d.colorAttachments[size_t(i)].pixelFormat)
            AssertFail("pipeline '" + d.label + "' colour attachment " + std::to_string(i) + " format " +
                           std::to_string(d.colorAttachments[size_t(i)].pixelFormat) + " does not match the pass's " +
                           std::to_string(passFormat),
                       __FILE__, __LINE__);
    }
    const auto& dt = m_Pass.depthAttachment.texture;
    const auto& st = m_Pass.stencilAttachment.texture;
    if ((dt ? dt->pixelFormat() : 0) != d.depthAttachmentPixelFormat ||
        (st ? st->pixelFormat() : 0) != d.stencilAttachmentPixelFormat)
        AssertFail("pipeline '" + d.label + "' depth or stencil format does not match the pass's", __FILE__, __LINE__);
    if (d.sampleCount != m_Samples)
        AssertFail("pipeline '" + d.label + "' sample count " + std::to_string(d.sampleCount) +
                       " does not match the pass's " + std::to_string(m_Samples),
                   __FILE__, __LINE__);
    // This raw pointer is what validateDraw reads later; the retain call below keeps it valid for
    // the life of the recording.
    m_Pipeline = state.get();
    add(kCmdSetPipeline).p[0] = state.get();
    retain(state);
}

// A null state is allowed here and is recorded as a null pointer.
void RenderCommandEncoder::setDepthStencilState(const std::shared_ptr<DepthStencilState>& state)
{
    require("setDepthStencilState");
    add(kCmdSetDepthStencil).p[0] = state.get();
    retain(state);
}

void RenderCommandEncoder::setStencilFrontReferenceValue(uint32_t front, uint32_t back)
{
    require("setStencilReferenceValue");
    RecordedCommand& c = add(kCmdStencilRef);
    c.u[0] = front;
    c.u[1] = back;
}

void RenderCommandEncoder::setBlendColor(float r, float g, float b, float a)
{
    require("setBlendColor");
    RecordedCommand& c = add(kCmdBlendColor);
    c.f[0] = r, c.f[1] = g, c.f[2] = b, c.f[3] = a;
}

void RenderCommandEncoder::setCullMode(uint32_t mode)
{
    require("setCullMode");
    add(kCmdCull).u[0] = mode;
}

void RenderCommandEncoder::setFrontFacingWinding(uint32_t winding)
{
    require("setFrontFacingWinding");
    add(kCmdWinding).u[0] = winding;
}

void RenderCommandEncoder::setTriangleFillMode(uint32_t mode)
{
    require("setTriangleFillMode");
    add(kCmdFillMode).u[0] = mode;
}

void RenderCommandEncoder::setDepthBias(float bias, float slopeScale, float clamp)
{
    require("setDepthBias");
    RecordedCommand& c = add(kCmdDepthBias);
    c.f[0] = bias, c.f[1] = slopeScale, c.f[2] = clamp;
}

void RenderCommandEncoder::setViewport(const Viewport& v)
{
    require("setViewport");
    RecordedCommand& c = add(kCmdViewport);
    c.f[0] = v.originX, c.f[1] = v.originY, c.f[2] = v.width, c.f[3] = v.height, c.f[4] = v.znear, c.f[5] = v.zfar;
}

void RenderCommandEncoder::setScissorRect(const ScissorRect& r)
{
    require("setScissorRect");
    // The sums are made in 64 bits so that they cannot wrap: x = 4294967295 with width 2 would
    // come to 1 in 32 bits and pass. The limits are the size of the attachments at their chosen
    // mip level, and a rect that ends exactly on the edge is accepted.
    if (uint64_t(r.x) + r.width > m_Width || uint64_t(r.y) + r.height > m_Height)
        AssertFail("scissor rect (" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " +
                       std::to_string(r.width) + ", " + std::to_string(r.height) + ") leaves the " +
                       std::to_string(m_Width) + "x" + std::to_string(m_Height) + " attachments",
                   __FILE__, __LINE__);
    RecordedCommand& c = add(kCmdScissor);
    c.u[0] = r.x, c.u[1] = r.y, c.u[2] = r.width, c.u[3] = r.height;
}

void RenderCommandEncoder::setVertexBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, uint32_t index)
{
    recordBuffer("setVertexBuffer", "vertex", kStageVertex, buffer, offset, index);
    // Must follow recordBuffer, which has checked the index against the array's limit. Binding
    // null marks the slot unbound, so later draws that need it assert.
    m_VertexBound[index] = buffer != nullptr;
}

// Changes only the offset, so something must already be bound at the index. Bytes set through
// setVertexBytes count as bound too.
void RenderCommandEncoder::setVertexBufferOffset(size_t offset, uint32_t index)
{
    require("setVertexBufferOffset");
    if (index >= uint32_t(kMaxBufferBindings) || !m_VertexBound[index])
        AssertFail("setVertexBufferOffset on an unbound index", __FILE__, __LINE__);
    RecordedCommand& c = add(kCmdSetBufferOffset);
    c.stage = kStageVertex;
    c.index = index;
    c.u[0] = offset;
}

void RenderCommandEncoder::setFragmentBuffer(const std::shared_ptr<Buffer>& buffer, size_t offset, uint32_t index)
{
    recordBuffer("setFragmentBuffer", "fragment", kStageFragment, buffer, offset, index);
}

// Vertex bytes fill the same slots as vertex buffers, so they satisfy the binding check in
// validateDraw. As in setVertexBuffer, the slot is marked only after the index has been checked.
void RenderCommandEncoder::setBytes(int stage, const void* bytes, size_t length, uint32_t index)
{
    recordBytes(uint16_t(stage), bytes, length, index);
    if (stage == kStageVertex)
        m_VertexBound[index] = true;
}

void RenderCommandEncoder::setVertexBytes(const void* bytes, size_t length, uint32_t index)
{
    setBytes(kStageVertex, bytes, length, index);
}

void RenderCommandEncoder::setFragmentBytes(const void* bytes, size_t length, uint32_t index)
{
    setBytes(kStageFragment, bytes, length, index);
}

void RenderCommandEncoder::setVertexTexture(const std::shared_ptr<Texture>& texture, uint32_t index)
{
    recordTexture("setVertexTexture", kStageVertex, texture, index);
}

void RenderCommandEncoder::setFragmentTexture(const std::shared_ptr<Texture>& texture, uint32_t index)
{
    recordTexture("setFragmentTexture", kStageFragment, texture, index);
}

void RenderCommandEncoder::setVertexSamplerState(const std::shared_ptr<SamplerState>& sampler, uint32_t index)
{
    recordSampler("setVertexSamplerState", kStageVertex, sampler, index);
}

void RenderCommandEncoder::setFragmentSamplerState(const std::shared_ptr<SamplerState>& sampler, uint32_t index)
{
    recordSampler("setFragmentSamplerState", kStageFragment, sampler, index);
}

// Common checks for all four draw calls, made before the draw is recorded. It also counts the draw
// in m_Draws, which the blit commands increase as well.
void RenderCommandEncoder::validateDraw(uint32_t type, uint32_t instanceCount)
{
    (void)instanceCount;
    if (!m_Pipeline)
        AssertFail("draw without a render pipeline state", __FILE__, __LINE__);
    if (type > kPrimitiveTriangleStrip)
        AssertFail("unknown primitive type " + std::to_string(type), __FILE__, __LINE__);
    // Without a vertex descriptor there are no attributes to check, and the draw goes on with no
    // test of its bindings.
    const auto& vd = m_Pipeline->descriptor().vertexDescriptor;
    if (vd)
        for (int a = 0; a < kMaxVertexAttributes; ++a)
        {
            const VertexAttributeDescriptor& at = vd->attributes[size_t(a)];
            // Only attributes whose bit is set in the pipeline's mask need a buffer: a mask of
            // binary 101 checks attributes 0 and 2 and skips 1. Several attributes may name the
            // same buffer index.
            if ((m_Pipeline->attributeMask() >> a) & 1u)
                if (!m_VertexBound[at.bufferIndex])
                    AssertFail("draw with pipeline '" + m_Pipeline->label() + "': vertex buffer " +
                                   std::to_string(at.bufferIndex) + " of attribute " + std::to_string(a) +
                                   " is not bound",
                               __FILE__, __LINE__);
        }
    ++m_Buffer->m_Draws;
}

void RenderCommandEncoder::drawPrimitives(uint32_t type, uint32_t vertexStart, uint32_t vertexCount,
                                          uint32_t instanceCount, uint32_t baseInstance)
{
    require("drawPrimitives");
    validateDraw(type, instanceCount);
    RecordedCommand& c = add(kCmdDraw);
    c.u[0] = type, c.u[1] = vertexStart, c.u[2] = vertexCount, c.u[3] = instanceCount, c.u[4] = baseInstance;
}

void RenderCommandEncoder::drawIndexedPrimitives(uint32_t type, uint32_t indexCount, uint32_t indexType,
                                                 const std::shared_ptr<Buffer>& indexBuffer, size_t indexBufferOffset,
                                                 uint32_t instanceCount, int32_t baseVertex, uint32_t baseInstance)
{
    require("drawIndexedPrimitives");
    validateDraw(type, instanceCount);
    const size_t indexSize = indexType == kIndexTypeUInt32 ? 4 : 2;
    // The offset must be a multiple of the index size and the whole range must fit. Six 16-bit
    // indices at offset 12 need 12 + 2 * 6 = 24 bytes; for 32-bit indices an offset of 2 is
    // refused as misaligned. An unknown index type gets size 2 above but is rejected here.
    if (!indexBuffer || indexType > kIndexTypeUInt32 || indexBufferOffset % indexSize != 0 ||
        indexBufferOffset + indexSize * indexCount > indexBuffer->length())
        AssertFail("indexed draw: the indices leave the index buffer or are misaligned", __FILE__, __LINE__);
    RecordedCommand& c = add(kCmdDrawIndexed);
    c.u[0] = type, c.u[1] = indexCount, c.u[2] = indexType, c.u[3] = indexBufferOffset, c.u[4] = instanceCount;
    // Widening through int64_t keeps the sign, so a base vertex of -1 is stored with all 64 bits
    // set and comes back as -1 when cast to a signed type.
    c.u[5] = uint64_t(int64_t(baseVertex));
    // u[0] to u[5] are taken by the other arguments, so the base instance travels in the index
    // field.
    c.index = baseInstance;
    c.p[0] = indexBuffer.get();
    retain(indexBuffer);
}

void RenderCommandEncoder::drawPrimitives(uint32_t type, const std::shared_ptr<Buffer>& indirectBuffer,
                                          size_t indirectBufferOffset)
{
    require("drawPrimitives");
    // The real instance count lies in the indirect buffer and is not read here; 1 is only a
    // placeholder that validateDraw ignores.
    validateDraw(type, 1);
    // The 16 bytes of arguments must lie wholly inside the buffer: at offset 16 it has to be at
    // least 32 bytes long.
    if (!indirectBuffer || indirectBufferOffset % 4 != 0 || indirectBufferOffset + 16 > indirectBuffer->length())
        AssertFail("indirect draw arguments outside their buffer or not 4-byte aligned", __FILE__, __LINE__);
    RecordedCommand& c = add(kCmdDrawIndirect);
    c.u[0] = type, c.u[1] = indirectBufferOffset;
    c.p[0] = indirectBuffer.get();
    retain(indirectBuffer);
}

void RenderCommandEncoder::drawIndexedPrimitives(uint32_t type, uint32_t indexType,
                                                 const std::shared_ptr<Buffer>& indexBuffer, size_t indexBufferOffset,
                                                 const std::shared_ptr<Buffer>& indirectBuffer,
                                                 size_t indirectBufferOffset)
{
    require("drawIndexedPrimitives");
    validateDraw(type, 1);
    const size_t indexSize = indexType == kIndexTypeUInt32 ? 4 : 2;
    // The index count is in the indirect buffer, so unlike the direct draw this can check only
    // where the indices start, not where they end.
    if (!indexBuffer || indexType > kIndexTypeUInt32 || indexBufferOffset % indexSize != 0 ||
        indexBufferOffset > indexBuffer->length())
        AssertFail("indexed indirect draw: the index offset leaves the index buffer or is misaligned", __FILE__,
                   __LINE__);
    if (!indirectBuffer || indirectBufferOffset % 4 != 0 || indirectBufferOffset + 20 > indirectBuffer->length())
        AssertFail("indirect draw arguments outside their buffer or not 4-byte aligned", __FILE__, __LINE__);
    RecordedCommand& c = add(kCmdDrawIndexedIndirect);
    c.u[0] = type, c.u[1] = indirectBufferOffset, c.u[2] = indexType, c.u[3] = indexBufferOffset;
    // Here p[0] is the indirect buffer and p[1] the index buffer, whereas the direct indexed draw
    // keeps its index buffer in p[0].
    c.p[0] = indirectBuffer.get();
    c.p[1] = indexBuffer.get();
    retain(indirectBuffer);
    retain(indexBuffer);
}

// ---------------------------------------------------------------- blits

void BlitCommandEncoder::copyFromTexture(const std::shared_ptr<Texture>& s, uint32_t sSlice, uint32_t sLevel, Origin so,
                                         Size3 size, const std::shared_ptr<Texture>& d, uint32_t dSlice,
                                         uint32_t dLevel, Origin dO)
{
    require("copyFromTexture");
    if (!s || !d || s->pixelFormat() != d->pixelFormat() || s->sampleCount() != d->sampleCount())
        AssertFail("copyFromTexture: textures of different formats or sample counts", __FILE__, __LINE__);
    // Tests a region against the size of the chosen mip level, where each side halves per level
    // but never drops below 1: a 256x64 texture at level 7 is 2x1. Only 3D textures have a depth
    // above 1. The sums are 64-bit so that a huge origin cannot wrap back into range.
    auto fits = [](const Texture& t, uint32_t slice, uint32_t level, Origin o, Size3 sz)
    {
        if (level >= t.mipmapLevelCount() || slice >= t.sliceCount())
            return false;
        const uint32_t w = std::max(1u, t.width() >> level), h = std::max(1u, t.height() >> level);
        const uint32_t dd = t.textureType() == kTextureType3D ? std::max(1u, t.depth() >> level) : 1;
        return uint64_t(o.x) + sz.width <= w && uint64_t(o.y) + sz.height <= h && uint64_t(o.z) + sz.depth <= dd;
    };
    if (!fits(*s, sSlice, sLevel, so, size) || !fits(*d, dSlice, dLevel, dO, size))
        AssertFail("copyFromTexture: the region leaves a texture", __FILE__, __LINE__);
    RecordedCommand& c = add(kCmdCopyTexture);
    c.p[0] = s.get(), c.p[1] = d.get();
    // Thirteen numbers have to fit in six u slots and the index field, so they are packed in pairs
    // and the destination z goes alone into index. Any change to this layout must be matched where
    // the command is read.
    c.u[0] = Pack(sSlice, sLevel), c.u[1] = Pack(so.x, so.y), c.u[2] = Pack(so.z, size.width);
    c.u[3] = Pack(size.height, size.depth), c.u[4] = Pack(dSlice, dLevel), c.u[5] = Pack(dO.x, dO.y);
    c.index = dO.z;
    retain(s);
    retain(d);
    ++m_Buffer->m_Draws;
}

// Copies every slice and every mip level that both textures have, using one region copy for each.
// With 6 slices and 3 shared levels that makes 18 commands, each counted in m_Draws.
void BlitCommandEncoder::copyFromTexture(const std::shared_ptr<Texture>& s, const std::shared_ptr<Texture>& d)
{
    // The null test is needed here because the sizes are read before the region overload runs.
    // Format, sample count and the ended check are left to that overload.
    if (!s || !d || s->width() != d->width() || s->height() != d->height() || s->sliceCount() != d->sliceCount())
        AssertFail("copyFromTexture: textures of different sizes", __FILE__, __LINE__);
    const uint32_t levels = std::min(s->mipmapLevelCount(), d->mipmapLevelCount());
    for (uint32_t slice = 0; slice < s->sliceCount(); ++slice)
        for (uint32_t level = 0; level < levels; ++level)
        {
            const Size3 size{std::max(1u, s->width() >> level), std::max(1u, s->height() >> level),
                             s->textureType() == kTextureType3D ? std::max(1u, s->depth() >> level) : 1u};
            copyFromTexture(s, slice, level, {}, size, d, slice, level, {});
        }
}

void BlitCommandEncoder::copyFromBuffer(const std::shared_ptr<Buffer>& s, size_t offset, size_t bytesPerRow, Size3 size,
                                        const std::shared_ptr<Texture>& d, uint32_t slice, uint32_t level, Origin o)
{
    require("copyFromBuffer");
    // Bytes in one row of blocks. The null guards on these lines let a missing texture reach the
    // assertion below instead of being dereferenced.
    const size_t need = d ? ImageBytes(d->pixelFormat(), size.width, 1) : 0;
    const FormatInfo* f = d ? GetFormatInfo(d->pixelFormat()) : nullptr;
    // Block-compressed formats store several pixel rows in one row of blocks, so the height is
    // rounded up: with blocks 4 high, 10 pixel rows take (10 + 3) / 4 = 3 rows.
    const size_t rows = f ? (size.height + f->blockHeight - 1) / f->blockHeight : 0;
    // The last row needs only its own bytes, not the full stride: 3 rows with a stride of 256 and
    // 200 bytes of content need 2 * 256 + 200 = 712 bytes after the offset.
    if (!s || !d || !f || bytesPerRow < need || size.depth != 1 ||
        offset + bytesPerRow * (rows - 1) + need > s->length())
        AssertFail("copyFromBuffer: the source leaves the buffer", __FILE__, __LINE__);
    RecordedCommand& c = add(kCmdCopyBufferToTexture);
    c.p[0] = s.get(), c.p[1] = d.get();
    c.u[0] = offset, c.u[1] = bytesPerRow, c.u[2] = Pack(size.width, size.height), c.u[3] = Pack(slice, level);
    c.u[4] = Pack(o.x, o.y);
    retain(s);
    retain(d);
    ++m_Buffer->m_Draws;
}

void BlitCommandEncoder::copyFromTextureToBuffer(const std::shared_ptr<Texture>& s, uint32_t slice, uint32_t level,
                                                 Origin o, Size3 size, const std::shared_ptr<Buffer>& d, size_t offset,
                                                 size_t bytesPerRow)
{
    require("copyFromTextureToBuffer");
    const size_t row = s ? size_t(size.width) * BytesPerPixel(s->pixelFormat()) : 0;
    // Zero height is refused before height - 1 is used, as the unsigned subtraction would wrap.
    // For 100x10 pixels of 4 bytes with a stride of 512, the end is 512 * 9 + 400 = 5008 bytes
    // past the offset.
    if (!s || !d || row == 0 || bytesPerRow < row || size.height == 0 ||
        offset + bytesPerRow * (size.height - 1) + row > d->length())
        AssertFail("copyFromTexture to a buffer: the destination leaves the buffer", __FILE__, __LINE__);
    RecordedCommand& c = add(kCmdCopyTextureToBuffer);
    c.p[0] = s.get(), c.p[1] = d.get();
    c.u[0] = offset, c.u[1] = bytesPerRow, c.u[2] = Pack(size.width, size.height), c.u[3] = Pack(slice, level);
    c.u[4] = Pack(o.x, o.y);
    retain(s);
    retain(d);
    ++m_Buffer->m_Draws;
}

void BlitCommandEncoder::copyFromBuffer(const std::shared_ptr<Buffer>& s, size_t sOffset,
                                        const std::shared_ptr<Buffer>& d, size_t dOffset, size_t size)
{
    require("copyFromBuffer");
    if (!s || !d || sOffset + size > s->length() || dOffset + size > d->length())
        AssertFail("copyFromBuffer: the range leaves a buffer", __FILE__, __LINE__);
    RecordedCommand& c = add(kCmdCopyBuffer);
    c.p[0] = s.get(), c.p[1] = d.get();
    c.u[0] = sOffset, c.u[1] = dOffset, c.u[2] = size;
    retain(s);
    retain(d);
    ++m_Buffer->m_Draws;
}

void BlitCommandEncoder::fillBuffer(const std::shared_ptr<Buffer>& b, size_t offset, size_t length, uint8_t value)
{
    require("fillBuffer");
    if (!b || offset + length > b->length())
        AssertFail("fillBuffer: the range leaves the buffer", __FILE__, __LINE__);
    RecordedCommand& c = add(kCmdFillBuffer);
    c.p[0] = b.get();
    c.u[0] = offset, c.u[1] = length, c.u[2] = value;
    retain(b);
    ++m_Buffer->m_Draws;
}

void BlitCommandEncoder::generateMipmaps(const std::shared_ptr<Texture>& t)
{
    require("generateMipmaps");
    // f is null both for a missing texture and for a format without an entry, so the single test
    // below covers the two cases.
    const FormatInfo* f = t ? GetFormatInfo(t->pixelFormat()) : nullptr;
    if (!f || !f->renderable || f->depth || f->stencil || t->sampleCount() > 1)
        AssertFail("generateMipmaps on a texture that is not a colour-renderable, single-sample one", __FILE__,
                   __LINE__);
    add(kCmdGenerateMipmaps).p[0] = t.get();
    retain(t);
    ++m_Buffer->m_Draws;
}

// ---------------------------------------------------------------- command buffers

void CommandBuffer::requireRecording(const char* what) const
{
    if (m_Status.load() >= CommandBufferStatus::Committed)
        AssertFail(std::string(what) + " on a command buffer that was already committed", __FILE__, __LINE__);
}

void CommandBuffer::enqueue()
{
    requireRecording("enqueue");
    m_Status = CommandBufferStatus::Enqueued;
}

// Misuse, such as a second open encoder, asserts, but an unsuitable pass is logged and answered
// with a null pointer, so callers must test the result.
std::shared_ptr<RenderCommandEncoder> CommandBuffer::renderCommandEncoder(const RenderPassDescriptor& pass)
{
    requireRecording("renderCommandEncoder");
    if (m_OpenEncoder)
        AssertFail("renderCommandEncoder while another encoder is open", __FILE__, __LINE__);
    auto refuse = [](const std::string& why) -> std::shared_ptr<RenderCommandEncoder>
    {
        LogLine("Metal: render pass refused: " + why);
        return nullptr;
    };
    uint32_t width = 0, height = 0, samples = 0;
    // Returns an empty string when the attachment is absent or acceptable, otherwise the reason
    // for refusing it. kind is 0 for colour, 1 for depth and 2 for stencil.
    auto check = [&](const RenderPassAttachment& a, const char* what, int kind) -> std::string
    {
        if (!a.texture)
            return {};
        const Texture& t = *a.texture;
        const FormatInfo* f = GetFormatInfo(t.pixelFormat());
        if (!f || !f->renderable)
            return std::string(what) + " texture format " + std::to_string(t.pixelFormat()) + " is not renderable";
        if ((kind == 0 && (f->depth || f->stencil)) || (kind == 1 && !f->depth) || (kind == 2 && !f->stencil))
            return std::string(what) + " texture has the wrong kind of format";
        if (t.usage() != kTextureUsageUnknown && !(t.usage() & kTextureUsageRenderTarget))
            return std::string(what) + " texture was not made for rendering";
        if (a.level >= t.mipmapLevelCount() || a.slice >= t.sliceCount())
            return std::string(what) + " level or slice out of range";
        const uint32_t w = std::max(1u, t.width() >> a.level), h = std::max(1u, t.height() >> a.level);
        // A width of 0 means no attachment has been seen yet, since a real one is at least 1 wide.
        // The first one found sets the size and sample count that the others must match.
        if (width == 0)
            width = w, height = h, samples = t.sampleCount();
        else if (w != width || h != height || t.sampleCount() != samples)
            return std::string(what) + " differs in size or sample count from the other attachments";
        // A resolve goes from a multisample texture to a single-sample one of the same format. The
        // sizes are compared at the chosen levels, so a 256-wide attachment may resolve into level
        // 2 of a 1024-wide texture.
        if (a.storeAction == kStoreActionMultisampleResolve || a.storeAction == kStoreActionStoreAndMultisampleResolve)
        {
            if (!a.resolveTexture || t.sampleCount() == 1)
                return std::string(what) + " resolves without a resolve texture or from a single-sample texture";
            const Texture& r = *a.resolveTexture;
            if (r.pixelFormat() != t.pixelFormat() || r.sampleCount() != 1 ||
                std::max(1u, r.width() >> a.resolveLevel) != w || std::max(1u, r.height() >> a.resolveLevel) != h)
                return std::string(what) + " resolve texture differs in format or size";
        }
        return {};
    };
    for (size_t i = 0; i < pass.colorAttachments.size(); ++i)
    {
        const std::string why = check(pass.colorAttachments[i], ("colour attachment " + std::to_string(i)).c_str(), 0);
        if (!why.empty())
            return refuse(why);
    }
    std::string why = check(pass.depthAttachment, "depth attachment", 1);
    if (why.empty())
        why = check(pass.stencilAttachment, "stencil attachment", 2);
    if (!why.empty())
        return refuse(why);
    // Still 0 after all the checks, so no attachment had a texture and the pass has no size.
    if (width == 0)
        return refuse("no attachments");
    auto encoder = std::make_shared<RenderCommandEncoder>(*this, pass, width, height, samples);
    // A raw pointer, so the buffer does not own its encoder; the caller does, and endEncoding()
    // resets this.
    m_OpenEncoder = encoder.get();
    return encoder;
}

std::shared_ptr<BlitCommandEncoder> CommandBuffer::blitCommandEncoder()
{
    requireRecording("blitCommandEncoder");
    if (m_OpenEncoder)
        AssertFail("blitCommandEncoder while another encoder is open", __FILE__, __LINE__);
    auto encoder = std::make_shared<BlitCommandEncoder>(*this);
    // The begin marker is added here, whereas the render encoder records its own in its
    // constructor. It has to come before any blit command.
    m_Recorded.emplace_back();
    m_Recorded.back().kind = kCmdBeginBlit;
    m_OpenEncoder = encoder.get();
    return encoder;
}

// Presents are kept apart from the recorded commands and are carried out in complete(), after the
// recording has been executed, wherever among the encoders this was called.
void CommandBuffer::presentDrawable(std::shared_ptr<Drawable> drawable)
{
    requireRecording("presentDrawable");
    if (drawable)
        m_Commands.push_back({Command::Kind::PresentDrawable, std::move(drawable)});
}

void CommandBuffer::addCompletedHandler(std::function<void(CommandBuffer&)> handler)
{
    requireRecording("addCompletedHandler");
    if (handler)
        m_Completed.push_back(std::move(handler));
}

void CommandBuffer::addScheduledHandler(std::function<void(CommandBuffer&)> handler)
{
    requireRecording("addScheduledHandler");
    if (handler)
        m_Scheduled.push_back(std::move(handler));
}

// Finishes the buffer: presents its drawables, runs the completed handlers, then drops the
// recording. The status is set first so that handlers already see Completed.
void CommandBuffer::complete()
{
    PresentHandler present;
    {
        std::lock_guard<std::mutex> lock(g_HookMutex);
        present = g_Present;
    }
    m_Status = CommandBufferStatus::Completed;
    // The isPresented test means that a drawable queued twice is shown once. It is marked even
    // when no present handler is installed.
    for (const Command& c : m_Commands)
        if (c.kind == Command::Kind::PresentDrawable && !c.drawable->isPresented())
        {
            if (present)
                present(*c.drawable);
            c.drawable->markPresented();
        }
    for (auto& h : m_Completed)
        h(*this);
    // Clearing the handlers frees whatever they captured, which could otherwise include this very
    // buffer and keep it alive in a cycle.
    m_Completed.clear();
    // The resources the recording kept alive are released with it.
    m_Retained.clear();
    m_Recorded.clear();
    m_Bytes.clear();
}

void CommandBuffer::commit()
{
    requireRecording("commit");
    if (m_OpenEncoder)
        AssertFail("commit with an encoder still open", __FILE__, __LINE__);
    // Set before the executor and the handlers run, so any attempt by them to record more into
    // this buffer asserts.
    m_Status = CommandBufferStatus::Committed;
    ++m_Queue->m_Committed;
    CommandExecutor executor;
    {
        std::lock_guard<std::mutex> lock(g_HookMutex);
        executor = g_Executor;
    }
    // The executor sees the recording while it is still whole, because complete() clears it later.
    if (executor)
        executor(*this);
    // The hold list needs an owning reference, so the buffer must have been created as a
    // shared_ptr, as commandBuffer() does.
    std::shared_ptr<CommandBuffer> self = shared_from_this();
    Hold& hold = GetHold();
    // Captures locals by reference, so it depends on run() being done with the task before
    // commit() returns. It runs the scheduled handlers first, then the recording, then either
    // parks the buffer or completes it.
    auto task = [&]
    {
        for (auto& h : m_Scheduled)
            h(*this);
        m_Scheduled.clear();
        ExecuteRecording(*this);
        // The flag is tested and the buffer is parked under one lock, so SetCompletionHold cannot
        // switch the hold off between the two steps and leave the buffer behind.
        std::unique_lock<std::mutex> lock(hold.mutex);
        if (hold.on)
        {
            hold.held.push_back(self);
            return;
        }
        // Completed handlers may call functions that take this mutex, such as HeldCompletionCount,
        // and it is not recursive, so it must be released first.
        lock.unlock();
        complete();
    };
    if (!GlQueue::Shared().run(task))
    {
        // No GPU: nothing is drawn, the buffer still completes.
        m_Recorded.clear();
        complete();
    }
}

// Returns at once if the buffer has completed. For a held buffer, some other thread has to release
// it, as this one is blocked.
void CommandBuffer::waitUntilCompleted()
{
    Hold& hold = GetHold();
    std::unique_lock<std::mutex> lock(hold.mutex);
    hold.changed.wait(lock, [&] { return m_Status == CommandBufferStatus::Completed; });
}

void SetCompletionHold(bool on)
{
    Hold& hold = GetHold();
    {
        // The flag is cleared before the list is drained, so no new buffers are parked behind the
        // drain. The lock ends with this block because ReleaseHeldCompletions takes the same
        // mutex.
        std::lock_guard<std::mutex> lock(hold.mutex);
        hold.on = on;
    }
    if (!on)
        ReleaseHeldCompletions(SIZE_MAX);
}

// Completes up to count held buffers, oldest first, and returns how many it did: with 3 held, a
// count of 2 returns 2 and leaves one, while a count of 5 returns 3.
size_t ReleaseHeldCompletions(size_t count)
{
    Hold& hold = GetHold();
    size_t released = 0;
    while (released < count)
    {
        std::shared_ptr<CommandBuffer> next;
        {
            std::lock_guard<std::mutex> lock(hold.mutex);
            if (hold.held.empty())
                break;
            next = hold.held.front();
            hold.held.pop_front();
        }
        // Runs without the hold mutex, which a completed handler may need. If the queue cannot run
        // it, the buffer is completed on the calling thread.
        if (!GlQueue::Shared().run([&] { next->complete(); }))
            next->complete();
        ++released;
        {
            // The empty locked block matters: complete() changes the status without this mutex, so
            // a waiter may have just read the old value. Taking the lock waits until that waiter
            // is really asleep, so the notification below reaches it.
            std::lock_guard<std::mutex> lock(hold.mutex);
        }
        // One condition variable serves all buffers, so everyone is woken and each waiter checks
        // its own buffer's status again.
        hold.changed.notify_all();
    }
    return released;
}

// The count is a snapshot; it may already have changed when the caller reads it.
size_t HeldCompletionCount()
{
    Hold& hold = GetHold();
    std::lock_guard<std::mutex> lock(hold.mutex);
    return hold.held.size();
}
} // namespace plat::mtl
