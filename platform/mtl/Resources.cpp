/*
 * Gives buffers and samplers their GL objects on demand and translates the Metal-style enums to GL
 * ones. Constructors touch no GL; glFor and glName create the object on first use and must be
 * called on the GL thread. Destructors send the deletion through GlQueue instead, and do so only
 * if an object was ever made.
 */
#include "platform/mtl/Resources.h"

#include "platform/mtl/GlQueue.h"

#include <GLES3/gl32.h>
// After the core header, whose types it uses.
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstring>

namespace plat::mtl
{
Buffer::Buffer(size_t length, uint32_t options) : m_Bytes(length), m_Options(options) {}

Buffer::~Buffer()
{
    if (m_Gl)
    {
        // The name is copied so that the lambda does not refer to the buffer being destroyed.
        GLuint name = m_Gl;
        GlQueue::Shared().run([name] { glDeleteBuffers(1, &name); });
    }
}

// Uploads the contents at most once per epoch, however many draws use the buffer. Epoch 0 means
// nothing valid has been uploaded, which is also how markWritten forces a new copy, so callers
// must pass nonzero epochs.
uint32_t Buffer::glFor(uint64_t epoch)
{
    if (!m_Gl)
        glGenBuffers(1, &m_Gl);
    if (m_Epoch != epoch)
    {
        // The copy-write target is used for the upload so that vertex, index and uniform bindings
        // are left alone.
        glBindBuffer(GL_COPY_WRITE_BUFFER, m_Gl);
        glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(m_Bytes.size()), m_Bytes.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        m_Epoch = epoch;
    }
    return m_Gl;
}

SamplerState::~SamplerState()
{
    if (m_Gl)
    {
        GLuint name = m_Gl;
        GlQueue::Shared().run([name] { glDeleteSamplers(1, &name); });
    }
}

uint32_t GlCompare(uint32_t f)
{
    // Indexed by the enum's value, so the order must follow CompareFunction: 3 is LessEqual and
    // gives GL_LEQUAL. Values of 8 and up fall back to always passing.
    static const GLenum kTable[8] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                     GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return f < 8 ? kTable[f] : GL_ALWAYS;
}

uint32_t GlStencilOp(uint32_t op)
{
    // Same order as StencilOperation, where the clamping steps (3 and 4) are GL_INCR and GL_DECR
    // and the wrapping ones come after invert.
    static const GLenum kTable[8] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                     GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return op < 8 ? kTable[op] : GL_KEEP;
}

namespace
{
// GL thread: whether the context filters anisotropically.
bool HasAnisotropicFiltering()
{
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const char* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        if (name && std::strcmp(name, "GL_EXT_texture_filter_anisotropic") == 0)
            return true;
    }
    return false;
}
} // namespace

uint32_t SamplerState::glName()
{
    // The descriptor cannot change after construction, so the sampler is configured once and the
    // cached name stays right.
    if (m_Gl)
        return m_Gl;
    glGenSamplers(1, &m_Gl);
    auto wrap = [](uint32_t m) -> GLint
    {
        switch (m)
        {
        case kAddressRepeat:
            return GL_REPEAT;
        case kAddressMirrorRepeat:
            return GL_MIRRORED_REPEAT;
        case kAddressClampToZero:
            // No border colour is set, so GL's default of transparent black supplies the zeros.
            return GL_CLAMP_TO_BORDER;
        default:
            return GL_CLAMP_TO_EDGE;
        }
    };
    const bool linear = m_Desc.minFilter == kFilterLinear;
    GLint minFilter = linear ? GL_LINEAR : GL_NEAREST;
    // GL folds both choices into one enum, the filter within a level first and the one between
    // levels second: linear min with nearest mip gives GL_LINEAR_MIPMAP_NEAREST. Without
    // mipmapping the plain filter stays and only the base level is read.
    if (m_Desc.mipFilter == kMipFilterNearest)
        minFilter = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (m_Desc.mipFilter == kMipFilterLinear)
        minFilter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glSamplerParameteri(m_Gl, GL_TEXTURE_MIN_FILTER, minFilter);
    glSamplerParameteri(m_Gl, GL_TEXTURE_MAG_FILTER, m_Desc.magFilter == kFilterLinear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(m_Gl, GL_TEXTURE_WRAP_S, wrap(m_Desc.sAddressMode));
    glSamplerParameteri(m_Gl, GL_TEXTURE_WRAP_T, wrap(m_Desc.tAddressMode));
    glSamplerParameteri(m_Gl, GL_TEXTURE_WRAP_R, wrap(m_Desc.rAddressMode));
    glSamplerParameterf(m_Gl, GL_TEXTURE_MIN_LOD, m_Desc.lodMinClamp);
    glSamplerParameterf(m_Gl, GL_TEXTURE_MAX_LOD, m_Desc.lodMaxClamp);
    // Metal filters anisotropically up to the descriptor's level on every
    // sampler; GL has it only through the extension, capped by its maximum.
    if (m_Desc.maxAnisotropy > 1 && HasAnisotropicFiltering())
    {
        GLfloat maximum = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maximum);
        // A request for 16 where the context allows 8 is set to 8.
        glSamplerParameterf(m_Gl, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(GLfloat(m_Desc.maxAnisotropy), maximum));
    }
    // When compare is false, GL's default of no comparison stays and compareFunction has no
    // effect.
    if (m_Desc.compare)
    {
        glSamplerParameteri(m_Gl, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glSamplerParameteri(m_Gl, GL_TEXTURE_COMPARE_FUNC, GLint(GlCompare(m_Desc.compareFunction)));
    }
    return m_Gl;
}
} // namespace plat::mtl
