/*
 * Turns a declaration's channel layout and a draw's vertex streams into GL attribute state. The
 * cache shares nothing: each create makes a new record holding a layout, and that record goes back
 * through the same cache. SetVertexStateGLES walks the channels in the program's mask in rising
 * order, gives each the next attribute index, and points it at a given stream or the device's
 * constant stream, or leaves it on a constant value. It then disables the attributes it did not
 * feed, so that a leftover pointer from an earlier draw is not read. The divisor state kept in
 * m_AttribDivisors and m_AttribDivisorsKnown carries over from draw to draw.
 */
#include "Runtime/GfxDevice/opengles/VertexDeclarationGLES.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "engine/core/log/Console.h"

VertexDeclaration* VertexDeclarationCacheGLES::CreateVertexDeclaration(const VertexChannelsLayout& layout)
{
    VertexDeclarationGLES* declaration = NewWithLabel(VertexDeclarationGLES, kMemGfxDevice);
    declaration->layout = layout;
    return declaration;
}

void VertexDeclarationCacheGLES::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    DeleteWithLabel(static_cast<VertexDeclarationGLES*>(declaration), kMemGfxDevice);
}

int DefaultVertexStreamKindGLES(int channel, int format)
{
    if (channel == kShaderChannelNormal || channel == kShaderChannelTangent)
        return format == kVertexFormatFloat ? 2 : 1;
    return 0;
}

namespace
{
struct VertexFormatGL
{
    GLenum type;
    bool normalized;
    bool integer;
};

// Indexed by the declaration's vertex format number, so the row order is part of the contract.
// Normalized rows scale to the unit range (row 2 reads byte 255 as 1.0), while integer rows keep
// the value (row 7 reads it as 255).
const VertexFormatGL kVertexFormats[kVertexFormatCount] = {
    {GL_FLOAT, false, false},        {GL_HALF_FLOAT, false, false},
    {GL_UNSIGNED_BYTE, true, false}, {GL_UNSIGNED_BYTE, true, false},
    {GL_BYTE, true, false},          {GL_UNSIGNED_SHORT, true, false},
    {GL_SHORT, true, false},         {GL_UNSIGNED_BYTE, false, true},
    {GL_BYTE, false, true},          {GL_UNSIGNED_SHORT, false, true},
    {GL_SHORT, false, true},         {GL_UNSIGNED_INT, false, true},
    {GL_INT, false, true},
};
} // namespace

void GfxDeviceGLES::SetVertexStateGLES(uint32_t channelMask, const VertexDeclarationGLES* declaration,
                                       const VertexStreamSource* streams, int32_t firstVertex, int streamCount,
                                       uint32_t defaultStreamVertexCount, uint32_t divisorMask)
{
    const int maxAttributes = GetGfxCaps().gles.maxVertexAttributes;
    // The attribute index advances for every channel the program reads,
    // present or not: the program bound its attribute names in that order.
    int attribute = 0;
    uint32_t used = 0;
    // With mask 0b1001, channel 0 gets attribute 0 and channel 3 gets attribute 1. The walk ends
    // once a channel's bit is above the mask.
    for (int channel = 0; channel < kShaderChannelCount && (1u << channel) <= channelMask; ++channel)
    {
        if (!(channelMask & (1u << channel)))
            continue;
        const int index = attribute++;
        const ChannelInfo c = declaration ? declaration->layout.channels[channel] : ChannelInfo();
        GfxBuffer* buffer = nullptr;
        uint32_t stride = 0;
        uint32_t streamOffset = 0;
        if (c.dimension != 0 && c.format < kVertexFormatCount && int(c.stream) <= streamCount)
        {
            if (int(c.stream) == streamCount)
            {
                // Past the given streams: the device's constant stream, made
                // long enough for the vertices the draw reads from it.
                if (defaultStreamVertexCount != 0)
                {
                    const int kind = DefaultVertexStreamKindGLES(channel, c.format);
                    // Summed in 64 bits so that a large count cannot wrap: 3 vertices from
                    // firstVertex 100 need 103. A sum beyond 32 bits yields no buffer, and the
                    // channel falls back to the constant.
                    const uint64_t vertices =
                        uint64_t(defaultStreamVertexCount) + uint64_t(firstVertex > 0 ? firstVertex : 0);
                    buffer = vertices <= 0xFFFFFFFFu ? GetDefaultVertexStream(kind, uint32_t(vertices)) : nullptr;
                    stride = DefaultVertexStreamStride(kind);
                }
            }
            else if (streams)
            {
                buffer = streams[c.stream].buffer;
                stride = streams[c.stream].stride;
                streamOffset = streams[c.stream].offset;
            }
        }
        // firstVertex is folded into the pointer: stream offset 16, channel offset 12, first
        // vertex 10 and stride 32 give 348. A negative firstVertex can push the sum below zero,
        // which counts as not fed.
        const int64_t offset = int64_t(streamOffset) + int64_t(c.offset) + int64_t(firstVertex) * int64_t(stride);
        if (!buffer || offset < 0)
        {
            // Not fed: the attribute is left disabled below and reads this
            // constant (white for colours, zero with w 1 otherwise).
            if (index < maxAttributes)
            {
                const float v = channel == kShaderChannelColor ? 1.0f : 0.0f;
                m_Api.glVertexAttrib4f(GLuint(index), v, v, v, 1.0f);
            }
            continue;
        }
        if (index >= maxAttributes)
        {
            ConsolePrintf("OpenGL warning: Trying to bind too many vertex attributes (got %i max is %i).\n", index,
                          maxAttributes);
            continue;
        }
        BufferGLES* vb = static_cast<BufferGLES*>(buffer);
        vb->MarkUsed();
        m_Api.BindBuffer(kGLBindingArray, vb->GetName());
        m_Api.EnableVertexAttrib(index);
        used |= 1u << index;
        const VertexFormatGL& f = kVertexFormats[c.format];
        // Integer formats go in as integers only where glVertexAttribIPointer exists; elsewhere
        // the same data is read as unnormalized floats.
        m_Api.VertexAttribPointer(index, c.dimension, f.type, f.normalized, f.integer && m_Api.glVertexAttribIPointer,
                                  GLsizei(stride), reinterpret_cast<const void*>(uintptr_t(offset)));
        // Divisors are sent only when they change: most draws have none.
        const uint32_t wanted = (divisorMask & (1u << channel)) ? 1u << index : 0u;
        // divisorMask is indexed by channel, but the remembered bits are indexed by attribute. An
        // attribute whose divisor has not been sent yet gets it even when it is 0.
        if (m_Api.glVertexAttribDivisor &&
            (!(m_AttribDivisorsKnown & (1u << index)) || (m_AttribDivisors & (1u << index)) != wanted))
        {
            m_AttribDivisorsKnown |= 1u << index;
            m_Api.glVertexAttribDivisor(GLuint(index), wanted ? 1 : 0);
            m_AttribDivisors = (m_AttribDivisors & ~(1u << index)) | wanted;
        }
    }
    // Everything this draw does not feed, earlier programs' attributes
    // included; attribute 0 stays enabled (some drivers draw nothing without
    // it).
    for (int i = 1; i < maxAttributes && i < 32; ++i)
        if (!(used & (1u << i)))
            m_Api.DisableVertexAttrib(i);
}
