/*
 * Turns a render pipeline descriptor into a linked GL program plus the tables that say where each
 * shader resource is bound. Make first rejects bad descriptors without touching GL, then does all
 * GL work in one job on the shared GlQueue: link, match attributes to the vertex descriptor,
 * assign block bindings and texture units, create constant samplers. The program name is stored in
 * the state as the last step of that job, so a nonzero m_Program is the sign of success that Make
 * tests afterwards. The destructor gives the GL objects back through the same queue.
 */
#include "platform/mtl/Pipeline.h"

#include "platform/mtl/GlQueue.h"
#include "platform/mtl/GlUtil.h"
#include "platform/mtl/Resources.h"
#include "platform/mtl/Texture.h"

#include <GLES3/gl32.h>

namespace plat::mtl
{
// Linear search of a fixed table; on an unknown format it returns false and leaves *out untouched,
// so callers must test the result before reading it. The third number in a row is the whole
// attribute's size, not one component's: UShort3 is 3 components of 2 bytes, so 6.
bool GetVertexFormatInfo(uint32_t format, VertexFormatInfo* out)
{
    struct Row
    {
        uint32_t format;
        VertexFormatInfo info;
    };
    // No row sets both normalized and integer. Normalized rows reach the shader as floats, integer
    // rows keep their whole-number values, and half and float rows set neither flag. The BGRA row
    // matches UChar4Normalized except for its last flag, which records the swapped component
    // order.
    static const Row kRows[] = {
        {kVertexFormatUChar2, {2, GL_UNSIGNED_BYTE, 2, false, true, false}},
        {kVertexFormatUChar3, {3, GL_UNSIGNED_BYTE, 3, false, true, false}},
        {kVertexFormatUChar4, {4, GL_UNSIGNED_BYTE, 4, false, true, false}},
        {kVertexFormatUChar2Normalized, {2, GL_UNSIGNED_BYTE, 2, true, false, false}},
        {kVertexFormatUChar3Normalized, {3, GL_UNSIGNED_BYTE, 3, true, false, false}},
        {kVertexFormatUChar4Normalized, {4, GL_UNSIGNED_BYTE, 4, true, false, false}},
        {kVertexFormatChar2, {2, GL_BYTE, 2, false, true, false}},
        {kVertexFormatChar3, {3, GL_BYTE, 3, false, true, false}},
        {kVertexFormatChar4, {4, GL_BYTE, 4, false, true, false}},
        {kVertexFormatChar2Normalized, {2, GL_BYTE, 2, true, false, false}},
        {kVertexFormatChar3Normalized, {3, GL_BYTE, 3, true, false, false}},
        {kVertexFormatChar4Normalized, {4, GL_BYTE, 4, true, false, false}},
        {kVertexFormatUShort2, {2, GL_UNSIGNED_SHORT, 4, false, true, false}},
        {kVertexFormatUShort3, {3, GL_UNSIGNED_SHORT, 6, false, true, false}},
        {kVertexFormatUShort4, {4, GL_UNSIGNED_SHORT, 8, false, true, false}},
        {kVertexFormatUShort2Normalized, {2, GL_UNSIGNED_SHORT, 4, true, false, false}},
        {kVertexFormatUShort3Normalized, {3, GL_UNSIGNED_SHORT, 6, true, false, false}},
        {kVertexFormatUShort4Normalized, {4, GL_UNSIGNED_SHORT, 8, true, false, false}},
        {kVertexFormatShort2, {2, GL_SHORT, 4, false, true, false}},
        {kVertexFormatShort3, {3, GL_SHORT, 6, false, true, false}},
        {kVertexFormatShort4, {4, GL_SHORT, 8, false, true, false}},
        {kVertexFormatShort2Normalized, {2, GL_SHORT, 4, true, false, false}},
        {kVertexFormatShort3Normalized, {3, GL_SHORT, 6, true, false, false}},
        {kVertexFormatShort4Normalized, {4, GL_SHORT, 8, true, false, false}},
        {kVertexFormatHalf2, {2, GL_HALF_FLOAT, 4, false, false, false}},
        {kVertexFormatHalf3, {3, GL_HALF_FLOAT, 6, false, false, false}},
        {kVertexFormatHalf4, {4, GL_HALF_FLOAT, 8, false, false, false}},
        {kVertexFormatFloat, {1, GL_FLOAT, 4, false, false, false}},
        {kVertexFormatFloat2, {2, GL_FLOAT, 8, false, false, false}},
        {kVertexFormatFloat3, {3, GL_FLOAT, 12, false, false, false}},
        {kVertexFormatFloat4, {4, GL_FLOAT, 16, false, false, false}},
        {kVertexFormatInt, {1, GL_INT, 4, false, true, false}},
        {kVertexFormatInt2, {2, GL_INT, 8, false, true, false}},
        {kVertexFormatInt3, {3, GL_INT, 12, false, true, false}},
        {kVertexFormatInt4, {4, GL_INT, 16, false, true, false}},
        {kVertexFormatUInt, {1, GL_UNSIGNED_INT, 4, false, true, false}},
        {kVertexFormatUInt2, {2, GL_UNSIGNED_INT, 8, false, true, false}},
        {kVertexFormatUInt3, {3, GL_UNSIGNED_INT, 12, false, true, false}},
        {kVertexFormatUInt4, {4, GL_UNSIGNED_INT, 16, false, true, false}},
        {kVertexFormatUChar4Normalized_BGRA, {4, GL_UNSIGNED_BYTE, 4, true, false, true}},
    };
    for (const Row& r : kRows)
        if (r.format == format)
        {
            *out = r.info;
            return true;
        }
    return false;
}

RenderPipelineState::~RenderPipelineState()
{
    // A state dropped before its GL job made anything owns no GL objects, so it skips the queue
    // altogether; this covers the case where Make found no GPU.
    if (!m_Program && m_ConstantGl.empty())
        return;
    GLuint program = m_Program;
    std::vector<uint32_t> samplers = m_ConstantGl;
    // The lambda refers to this function's locals, so it depends on run having executed it by the
    // time it returns. Make depends on the same thing when it reads its results.
    GlQueue::Shared().run(
        [&]
        {
            // GL ignores a program name of 0, so no separate test is needed when only samplers
            // exist.
            glDeleteProgram(program);
            if (!samplers.empty())
                glDeleteSamplers(GLsizei(samplers.size()), samplers.data());
        });
}

// Returns null at the first check that fails, with the reason in error; on success error is not
// written, so callers should test the pointer and not the string. The order of the checks matters
// where a later one indexes with a value an earlier one has bounded.
std::shared_ptr<RenderPipelineState> RenderPipelineState::Make(const RenderPipelineDescriptor& d, std::string* error)
{
    std::string dummy;
    // Binding to a local string when the caller passed null lets every failure path write its
    // message without a test.
    std::string& err = error ? *error : dummy;
    auto fail = [&](const std::string& why) -> std::shared_ptr<RenderPipelineState>
    {
        err = why;
        return nullptr;
    };
    if (!d.vertexFunction || d.vertexFunction->functionType() != FunctionType::Vertex)
        return fail("no vertex function");
    if (!d.fragmentFunction || d.fragmentFunction->functionType() != FunctionType::Fragment)
        return fail("no fragment function");
    if (d.sampleCount != 1 && d.sampleCount != 2 && d.sampleCount != 4)
        return fail("unsupported sample count " + std::to_string(d.sampleCount));
    // Format 0 marks an unused slot and is accepted. Anything else must be known, renderable and
    // free of depth or stencil, since a depth format can be renderable and still not serve as
    // colour.
    for (int i = 0; i < kMaxColorAttachments; ++i)
    {
        const uint32_t f = d.colorAttachments[size_t(i)].pixelFormat;
        const FormatInfo* info = f ? GetFormatInfo(f) : nullptr;
        if (f && (!info || !info->renderable || info->depth || info->stencil))
            return fail("colour attachment " + std::to_string(i) + " has format " + std::to_string(f) +
                        ", which is not colour-renderable");
    }
    if (d.depthAttachmentPixelFormat)
    {
        // Only the depth flag is tested here and only the stencil flag below, so one combined
        // format can be named for both attachments.
        const FormatInfo* info = GetFormatInfo(d.depthAttachmentPixelFormat);
        if (!info || !info->depth)
            return fail("depth attachment format " + std::to_string(d.depthAttachmentPixelFormat) + " is not depth");
    }
    if (d.stencilAttachmentPixelFormat)
    {
        const FormatInfo* info = GetFormatInfo(d.stencilAttachmentPixelFormat);
        if (!info || !info->stencil)
            return fail("stencil attachment format " + std::to_string(d.stencilAttachmentPixelFormat) +
                        " has no stencil");
    }
    if (d.vertexDescriptor)
        for (int a = 0; a < kMaxVertexAttributes; ++a)
        {
            const VertexAttributeDescriptor& at = d.vertexDescriptor->attributes[size_t(a)];
            // Unused attribute slots are skipped, and the layout checks below are reached only
            // through an attribute, so a layout that no attribute names is never examined.
            if (at.format == kVertexFormatInvalid)
                continue;
            VertexFormatInfo vf;
            if (!GetVertexFormatInfo(at.format, &vf))
                return fail("attribute " + std::to_string(a) + " has unknown format " + std::to_string(at.format));
            // This must come before the layouts lookup below, which uses bufferIndex as an array
            // index; 30 is the largest value accepted.
            if (at.bufferIndex >= uint32_t(kMaxBufferBindings))
                return fail("attribute " + std::to_string(a) + " reads buffer " + std::to_string(at.bufferIndex));
            const VertexBufferLayoutDescriptor& l = d.vertexDescriptor->layouts[at.bufferIndex];
            if (l.stride == 0 || l.stride % 4 != 0)
                return fail("buffer layout " + std::to_string(at.bufferIndex) + " has stride " +
                            std::to_string(l.stride) + ", which is not a nonzero multiple of 4");
            // The attribute must end within one stride. With a stride of 32, a Float3 (12 bytes)
            // at offset 20 ends at 32 and fits, while at offset 24 it would end at 36 and is
            // refused.
            if (at.offset + vf.bytes > l.stride)
                return fail("attribute " + std::to_string(a) + " runs past its buffer's stride");
            if (l.stepFunction == kStepPerInstance && l.stepRate == 0)
                return fail("per-instance layout " + std::to_string(at.bufferIndex) + " with step rate 0");
        }
    auto state = std::shared_ptr<RenderPipelineState>(new RenderPipelineState());
    // The state keeps its own descriptor, so the write masks changed below do not show in the
    // caller's. The functions and the vertex descriptor are held by shared pointer, though, so the
    // vertex descriptor stays one object with the caller's, and editing it later changes what this
    // state reports.
    state->m_Desc = d;
    // Attachments the fragment function has no output for keep what they hold.
    for (int i = 0; i < kMaxColorAttachments; ++i)
        if (!((d.fragmentFunction->colorOutputs() >> i) & 1u))
            state->m_Desc.colorAttachments[size_t(i)].writeMask = kColorWriteNone;
    std::string log;
    // The job reports failure by returning early with m_Program still 0 and the reason in log;
    // run's own result only tells whether the job was executed.
    const bool ran = GlQueue::Shared().run(
        [&]
        {
            // A fragment stage that writes storage is GLSL ES 3.10, and the
            // stages of one program share their version.
            std::string vertexText = d.vertexFunction->glslText();
            const std::string& fragmentText = d.fragmentFunction->glslText();
            const std::string v300 = "#version 300 es\n", v310 = "#version 310 es\n";
            // The vertex text is a copy because it may be edited here. Only the exact first line
            // is matched, and only a 3.00 vertex stage paired with a 3.10 fragment stage is
            // raised.
            if (fragmentText.compare(0, v310.size(), v310) == 0 && vertexText.compare(0, v300.size(), v300) == 0)
                vertexText.replace(0, v300.size(), v310);
            GLuint p = LinkProgram(vertexText, fragmentText, &log);
            if (!p)
                return;
            // Every attribute the vertex function reads must be described.
            GLint count = 0;
            glGetProgramiv(p, GL_ACTIVE_ATTRIBUTES, &count);
            for (GLint i = 0; i < count; ++i)
            {
                char name[256];
                GLint size = 0;
                GLenum type = 0;
                glGetActiveAttrib(p, GLuint(i), sizeof name, nullptr, &size, &type, name);
                const GLint loc = glGetAttribLocation(p, name);
                // Built-in inputs such as gl_VertexID can be listed as active attributes but have
                // no location, so they need no entry in the descriptor.
                if (loc < 0)
                    continue;
                // The range test comes first because loc indexes the attributes array; it also
                // keeps the shift for the mask below 16 bits.
                if (loc >= kMaxVertexAttributes || !d.vertexDescriptor ||
                    d.vertexDescriptor->attributes[size_t(loc)].format == kVertexFormatInvalid)
                {
                    log =
                        "vertex attribute " + std::to_string(loc) + " ('" + name + "') is not in the vertex descriptor";
                    // The state does not own p yet, so its destructor would not free it; it has to
                    // be deleted before leaving.
                    glDeleteProgram(p);
                    return;
                }
                // One bit per location: attributes at 0 and 3 give a mask of 9.
                state->m_AttributeMask |= 1u << loc;
            }
            // glUniform1i below writes to the current program, so p has to be bound before the
            // sampler units are set.
            glUseProgram(p);
            for (const Function* f : {d.vertexFunction.get(), d.fragmentFunction.get()})
            {
                for (const ResourceBinding& b : f->buffers())
                {
                    if (b.storage)
                    {
                        state->m_StorageBuffers.push_back(b.index);
                        continue;
                    }
                    const GLuint idx = glGetUniformBlockIndex(p, b.name.c_str());
                    // The linker may drop a block that no code reads. Such a block gets no entry
                    // in m_Blocks, which therefore lists only blocks present in the program.
                    if (idx == GL_INVALID_INDEX)
                        continue;
                    // The two stages share one set of binding points, so BlockBinding keeps them
                    // apart: vertex buffer 3 goes to 3, fragment buffer 3 to 39.
                    glUniformBlockBinding(p, idx, BlockBinding(f->functionType(), b.index));
                    GLint size = 0;
                    glGetActiveUniformBlockiv(p, idx, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
                    state->m_Blocks.push_back({f->functionType(), b.index, uint32_t(size)});
                }
                for (const ResourceBinding& t : f->textures())
                {
                    // Images are recorded by index alone and skip the sampler path, since they
                    // take no texture unit or sampler object.
                    if (t.image)
                    {
                        state->m_Images.push_back(t.index);
                        continue;
                    }
                    const GLint loc = glGetUniformLocation(p, t.name.c_str());
                    if (loc < 0)
                        continue;
                    const char* names[1] = {t.name.c_str()};
                    GLuint uidx = 0;
                    // A uniform's index is not its location: the type query below takes the index,
                    // while glUniform1i takes the location, so both are looked up.
                    glGetUniformIndices(p, 1, names, &uidx);
                    GLint type = 0;
                    glGetActiveUniformsiv(p, 1, &uidx, GL_UNIFORM_TYPE, &type);
                    // The bind target follows from the sampler type in the linked program. Plain
                    // and shadow 2D samplers have no case of their own and keep this default.
                    GLenum target = GL_TEXTURE_2D;
                    switch (type)
                    {
                    case GL_SAMPLER_CUBE:
                    case GL_SAMPLER_CUBE_SHADOW:
                        target = GL_TEXTURE_CUBE_MAP;
                        break;
                    case GL_SAMPLER_3D:
                        target = GL_TEXTURE_3D;
                        break;
                    case GL_SAMPLER_2D_ARRAY:
                    case GL_SAMPLER_2D_ARRAY_SHADOW:
                        target = GL_TEXTURE_2D_ARRAY;
                        break;
                    case GL_SAMPLER_2D_MULTISAMPLE:
                        target = GL_TEXTURE_2D_MULTISAMPLE;
                        break;
                    default:
                        break;
                    }
                    const uint32_t unit = TextureUnit(f->functionType(), t.index);
                    // Units are fixed once here and stay with the program. Fragment textures use
                    // their own index and vertex textures start at 16, so vertex texture 2 is unit
                    // 18.
                    glUniform1i(loc, GLint(unit));
                    int constant = -1;
                    for (const ConstantSampler& c : f->constantSamplers())
                        if (c.name == t.name)
                        {
                            // Taken before the push_back below, so it is the position the new
                            // sampler will have: 0 for the first, 1 for the next. Without a match
                            // it stays -1.
                            constant = int(state->m_ConstantGl.size());
                            GLuint name = 0;
                            glGenSamplers(1, &name);
                            // A constant sampler has one filter and one address mode, applied to
                            // both filters and all three axes. Neither filter value is a mipmap
                            // one, so only the base level is read.
                            const GLint filter = c.linear ? GL_LINEAR : GL_NEAREST;
                            const GLint wrap = c.address == kAddressRepeat         ? GL_REPEAT
                                               : c.address == kAddressMirrorRepeat ? GL_MIRRORED_REPEAT
                                                                                   : GL_CLAMP_TO_EDGE;
                            glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, filter);
                            glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, filter);
                            glSamplerParameteri(name, GL_TEXTURE_WRAP_S, wrap);
                            glSamplerParameteri(name, GL_TEXTURE_WRAP_T, wrap);
                            glSamplerParameteri(name, GL_TEXTURE_WRAP_R, wrap);
                            state->m_ConstantGl.push_back(name);
                        }
                    state->m_Samplers.push_back({f->functionType(), t.index, unit, constant, target});
                }
            }
            glUseProgram(0);
            // Set only after everything above has succeeded; from here the destructor is
            // responsible for deleting the program.
            state->m_Program = p;
        });
    // Tested before m_Program, which is also 0 when the job never ran and would otherwise be
    // reported as a link failure with an empty log.
    if (!ran)
        return fail("no GPU");
    if (!state->m_Program)
        return fail("the functions '" + d.vertexFunction->name() + "' and '" + d.fragmentFunction->name() +
                    "' do not link: " + log);
    return state;
}
} // namespace plat::mtl
