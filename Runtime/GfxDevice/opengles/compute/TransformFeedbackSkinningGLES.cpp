// Sections: bone upload methods, pose buffers, generated programs, jobs.
#include "Runtime/GfxDevice/opengles/compute/TransformFeedbackSkinningGLES.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/core/log/Console.h"
#include "engine/core/memory/MemoryManager.h"

namespace
{
// Bone rows: rows 0 to 2 of the column-major matrix, four floats each.
void WriteBoneRows(const Matrix4x4f& m, float* out)
{
    // Element (r, c) sits at r + 4 * c, so the translation of row 1 moves from m_Data[13] to
    // out[7]. The fourth row is not stored; the shader supplies it as (0, 0, 0, 1).
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            out[r * 4 + c] = m.m_Data[r + 4 * c];
}

// Keeps the rows in memory and sends them at Bind, because uniform values belong to a program and
// the program is only known when a job runs. That is why Upload is empty.
class UniformTFMethod final : public TFMethod
{
public:
    explicit UniformTFMethod(GLESApi& api) : TFMethod(api, kUniforms) {}
    float* GetDataPointer(int floatCount) override
    {
        m_Data.resize_initialized(size_t(floatCount), 0.0f);
        return m_Data.data();
    }
    void Upload() override {}
    // Acts on the current program, so Run calls UseProgram first. The count is in vec4s: 8 bones
    // are 96 floats, or 24 vec4s, matching the shader's bones[max_bone_count*3].
    void Bind(GLint location) override { m_Api.glUniform4fv(location, GLsizei(m_Data.size() / 4), m_Data.data()); }
    bool CanHandle(int bones) const override { return UniformsFit(m_Api, bones); }

private:
    dynamic_array<float> m_Data = dynamic_array<float>(kMemGfxDevice);
};

// Sends the rows once per pose update; each job then only binds the buffer.
class UniformBufferTFMethod final : public TFMethod
{
public:
    explicit UniformBufferTFMethod(GLESApi& api) : TFMethod(api, kUniformBuffer) {}
    ~UniformBufferTFMethod() override
    {
        if (m_Buffer)
            m_Api.DeleteBuffer(&m_Buffer);
    }
    float* GetDataPointer(int floatCount) override
    {
        m_Data.resize_initialized(size_t(floatCount), 0.0f);
        return m_Data.data();
    }
    void Upload() override
    {
        // A buffer the GPU may still read is orphaned by the new storage.
        if (!m_Buffer)
            m_Api.glGenBuffers(1, &m_Buffer);
        m_Api.glBindBuffer(GL_UNIFORM_BUFFER, m_Buffer);
        m_Api.glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(m_Data.size() * sizeof(float)), m_Data.data(), GL_STREAM_DRAW);
        m_Api.glBindBuffer(GL_UNIFORM_BUFFER, 0);
    }
    // Slot 0 is the one GetProgram ties MtxBlock to, so the location is not needed.
    void Bind(GLint) override { m_Api.BindUniformBufferBase(0, m_Buffer); }
    bool CanHandle(int bones) const override { return UniformBufferFits(m_Api, bones); }

private:
    GLuint m_Buffer = 0;
    dynamic_array<float> m_Data = dynamic_array<float>(kMemGfxDevice);
};

// Stores each bone as one texture row of three RGBA texels, one texel per matrix row. Three
// textures are used in turn: AfterDraw steps to the next, so the upload that follows a draw writes
// a texture which that draw did not read.
class TextureTFMethod final : public TFMethod
{
public:
    explicit TextureTFMethod(GLESApi& api) : TFMethod(api, kTexture) { m_Api.glGenTextures(3, m_Textures); }
    ~TextureTFMethod() override
    {
        for (GLuint& t : m_Textures)
            m_Api.DeleteTexture(&t);
    }
    float* GetDataPointer(int floatCount) override
    {
        m_Data.resize_initialized(size_t(floatCount), 0.0f);
        return m_Data.data();
    }
    void Upload() override
    {
        // Twelve floats make a bone, so 96 floats give 8 texture rows.
        const int bones = int(m_Data.size() / 12);
        const GLuint texture = m_Textures[m_Current];
        m_Api.BindTexture(0, texture, GL_TEXTURE_2D);
        if (m_Heights[m_Current] < bones)
        {
            m_Api.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 3, bones, 0, GL_RGBA, GL_FLOAT, m_Data.data());
            // Nearest filtering keeps neighbouring bones from blending. It also makes the texture
            // complete without mipmaps, which the default minifying filter would require.
            m_Api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            m_Api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            m_Api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            m_Api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            m_Heights[m_Current] = bones;
        }
        else
            m_Api.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 3, bones, GL_RGBA, GL_FLOAT, m_Data.data());
    }
    void Bind(GLint) override { m_Api.BindTexture(0, m_Textures[m_Current], GL_TEXTURE_2D); }
    void AfterDraw() override
    {
        m_Api.BindTexture(0, 0, GL_TEXTURE_2D);
        m_Current = (m_Current + 1) % 3;
    }
    // Only the height grows with the bone count; the width stays at 3.
    bool CanHandle(int bones) const override { return m_Api.GetInteger(GL_MAX_TEXTURE_SIZE) >= bones; }
    int GetCurrent() const { return m_Current; }

private:
    GLuint m_Textures[3] = {};
    int m_Heights[3] = {0, 0, 0};
    int m_Current = 0;
    dynamic_array<float> m_Data = dynamic_array<float>(kMemGfxDevice);
};

bool CompileShader(GLESApi& api, GLenum type, const CoreString& source, GLuint* shader)
{
    // A failed compile is reported with its source and log; 0 marks it here.
    *shader = api.CompileShader(type == GL_VERTEX_SHADER ? 0 : 4, source.c_str());
    if (api.CheckShader(shader))
        return true;
    *shader = 0;
    return false;
}

void AppendInt(CoreString& s, int value)
{
    // The longest 32-bit value, -2147483648, takes 11 characters and a terminator, so it fits.
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    s += text;
}
} // namespace

// ---- bone upload methods

bool TFMethod::UniformsFit(GLESApi& api, int bones)
{
    // Each bone takes three vec4s, and ten vec4s are left aside. With 1024 components: 256 - 10 =
    // 246, 246 / 3 = 82, and the strict comparison allows 81 bones, so 80 once Update has rounded
    // to eights.
    const int components = api.GetInteger(GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    return bones < (components / 4 - 10) / 3;
}

bool TFMethod::UniformBufferFits(GLESApi& api, int bones)
{
    // A bone is 48 bytes, so a 16384-byte block holds 341 bones, or a rounded capacity of 336. The
    // entry point is tested first because Bind depends on it.
    return api.glBindBufferBase != nullptr && api.GetInteger(GL_MAX_UNIFORM_BLOCK_SIZE) / 48 >= bones;
}

// ---- pose buffers

TransformFeedbackSkinPoseBuffer::~TransformFeedbackSkinPoseBuffer()
{
    // The pose owns its method, whose destructor may delete GL objects, so this must run while the
    // context is usable.
    if (m_Method)
        DeleteWithLabel(m_Method, kMemGfxDevice);
}

void TransformFeedbackSkinPoseBuffer::Update(const Matrix4x4f* bones, int boneCount)
{
    if (boneCount < 0)
        boneCount = 0;
    // Rounds up to a multiple of eight: 9 bones give 16, 17 give 24. The capacity is compiled into
    // the shader, so poses with close bone counts can share one program.
    const int capacity = (boneCount + 7) / 8 * 8;
    // The method is replaced only when it cannot hold the new capacity. A pose that shrinks keeps
    // the one it has, even if an earlier choice below would fit again.
    if (capacity != m_Capacity && m_Method && !m_Method->CanHandle(capacity))
    {
        DeleteWithLabel(m_Method, kMemGfxDevice);
        m_Method = nullptr;
    }
    m_Capacity = capacity;
    if (!m_Method)
    {
        // Tried in order: plain uniforms, then a uniform buffer, with the texture for what neither
        // can hold. After this the pose has a method, which Skin requires.
        if (TFMethod::UniformsFit(m_Api, capacity))
            m_Method = NewWithLabel(UniformTFMethod, kMemGfxDevice, m_Api);
        else if (TFMethod::UniformBufferFits(m_Api, capacity))
            m_Method = NewWithLabel(UniformBufferTFMethod, kMemGfxDevice, m_Api);
        else
            m_Method = NewWithLabel(TextureTFMethod, kMemGfxDevice, m_Api);
    }
    // Sized by capacity and not by boneCount, so the uploaded data has the length the shader
    // declares.
    float* rows = m_Method->GetDataPointer(capacity * 12);
    for (int b = 0; b < boneCount && b < capacity; ++b)
        WriteBoneRows(bones[b], rows + 12 * b);
    m_Method->Upload();
}

// ---- generated programs

TransformFeedbackSkinningGLES::~TransformFeedbackSkinningGLES()
{
    ReleasePrograms();
}

void TransformFeedbackSkinningGLES::ReleasePrograms()
{
    // Entries of failed builds are here too. Their names may be 0, which GL ignores on deletion.
    for (Program* p : m_Programs)
    {
        m_Api.glDeleteProgram(p->program);
        m_Api.glDeleteShader(p->vertexShader);
        DeleteWithLabel(p, kMemGfxDevice);
    }
    m_Programs.clear();
    // Queued jobs point at the programs just deleted, so they are dropped without being run.
    m_Jobs.clear();
    if (m_FragmentShader)
        m_Api.glDeleteShader(m_FragmentShader);
    // Zero makes the next GetProgram compile the fragment shader again; m_VertexArray is reset
    // likewise for Flush.
    m_FragmentShader = 0;
    if (m_VertexArray)
        m_Api.glDeleteVertexArrays(1, &m_VertexArray);
    m_VertexArray = 0;
}

// The text is tied to other methods: attribute locations must match those set in Run, while the
// output names and the names bones and MtxBlock must match GetProgram. With normals, four bones
// and tangents the locations are position 0, normal 1, indices 2, weights 3, tangent 4.
CoreString TransformFeedbackSkinningGLES::VertexShaderSource(bool es, int capacity, int bones, uint32_t channels,
                                                             int method)
{
    const bool normals = (channels & kGPUSkinNormal) != 0;
    const bool tangents = (channels & kGPUSkinTangent) != 0;
    CoreString s(kMemGfxDevice);
    s += "#version ";
    s += es ? "300 es\n" : "150\n";
    s += "\n";
    if (!es)
        s += "#extension GL_ARB_explicit_attrib_location : enable\n";
    s += "const int max_bone_count = ";
    AppendInt(s, capacity);
    s += ";\nconst";
    s += es ? " highp " : " ";
    // These two constants address the centre of a bone's texture row. With capacity 8, bone 2
    // samples at 2/8 + 1/16 = 0.3125, the middle of the third row.
    s += "float max_bone_count_inv = 1.0 / float(max_bone_count); \nconst";
    s += es ? " highp " : " ";
    s += "float half_texel = 0.5 * max_bone_count_inv; \nlayout(location=0) in vec3 in_vertex;\n";
    int location = 1;
    if (normals)
    {
        s += "layout(location=1) in vec3 in_normal;\n";
        location = 2;
    }
    if (bones == 2 || bones == 4)
    {
        const char* type = bones == 2 ? "vec2" : "vec4";
        s += "layout(location=";
        AppendInt(s, location);
        s += ") in ";
        s += type;
        s += " in_boneIndices;\nlayout(location=";
        AppendInt(s, location + 1);
        s += ") in ";
        s += type;
        s += " in_boneWeights;\n";
        location += 2;
    }
    else
    {
        s += "layout(location=";
        AppendInt(s, location);
        s += ") in ";
        s += es ? "highp float" : "float";
        s += " in_boneIndices;\n";
        location += 1;
    }
    if (tangents)
    {
        s += "layout(location=";
        AppendInt(s, location);
        s += ") in vec4 in_tangent;\n";
    }
    s += "out vec3 out_pos;\n";
    if (normals)
        s += "out vec3 out_normal;\n";
    if (tangents)
        s += "out vec4 out_tangent;\n";
    s += "\n";
    // Each GET_MATRIX variant leaves its mat4( open after three rows; the text appended after this
    // chain adds the fourth and closes it. In the texture variant 0.166, 0.5 and 0.833 are the
    // centres of the three texels.
    if (method == TFMethod::kUniforms)
        s += "uniform vec4 bones[max_bone_count*3];\n#define GET_MATRIX(idx) mat4( bones[int(idx)*3 + 0], "
             "bones[int(idx)*3 + 1], bones[int(idx)*3 + 2]";
    else if (method == TFMethod::kUniformBuffer)
        s += "uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n#define GET_MATRIX(idx) mat4( "
             "Matrices.bones[int(idx)*3 + 0], Matrices.bones[int(idx)*3 + 1], Matrices.bones[int(idx)*3 + 2]";
    else
        s += "uniform sampler2D bones;\n#define GET_MATRIX(idx) mat4("
             "textureLod(bones, vec2(0.166, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
             "textureLod(bones, vec2(0.5, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
             "textureLod(bones, vec2(0.833, (float(idx) * max_bone_count_inv) + half_texel), 0.0) ";
    s += ", vec4(0.0, 0.0, 0.0, 1.0))\n\nvoid main(void)\n{\n\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n";
    // A single bone has no weight attribute, so its matrix is used whole.
    if (bones == 1)
        s += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n";
    else
    {
        // Further bones are fetched only when their weight is above zero. The weights are not
        // normalised here, so they should sum to one or the result is scaled.
        s += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights[0];\n";
        s += "\tif(in_boneWeights[1] > 0.0)\n\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.y) * "
             "in_boneWeights[1] ;\n ";
        if (bones == 4)
            s += "\tif(in_boneWeights[2] > 0.0)\n\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.z) * "
                 "in_boneWeights[2] ;\n \tif(in_boneWeights[3] > 0.0)\n\t\tlocalToWorldMatrix += "
                 "GET_MATRIX(in_boneIndices.w) * in_boneWeights[3] ;\n ";
    }
    // The stored rows became the columns of the mat4, so the vector stands on the left to be
    // multiplied with each row. Swapping the operands would apply the transpose.
    s += "\tout_pos = (inpos * localToWorldMatrix).xyz;\n\tgl_Position = vec4(out_pos.xyz, 1.0);\n";
    // A w of 0 keeps translation out of directions. The result is not renormalised, and the
    // tangent's own w is passed through unchanged.
    if (normals)
        s += "\tout_normal = ( vec4(in_normal.xyz, 0.0) * localToWorldMatrix).xyz;\n";
    if (tangents)
        s += "\tout_tangent = vec4( ( vec4(in_tangent.xyz, 0.0) * localToWorldMatrix).xyz, in_tangent.w);\n";
    s += "}\n";
    return s;
}

TransformFeedbackSkinningGLES::Program* TransformFeedbackSkinningGLES::GetProgram(int level, int capacity, int bones,
                                                                                  uint32_t channels, int method)
{
    // Channels take the low 16 bits, bones start at bit 16, method at bit 19 and capacity at bit
    // 25. Four bones, method 1 and capacity 16 give 0x200C0000 plus the channels, which must stay
    // below 0x10000 to keep keys distinct.
    const uint64_t key =
        uint64_t(bones) * 0x10000u + channels + uint64_t(method) * 0x80000u + uint64_t(capacity) * 0x2000000u;
    for (Program* p : m_Programs)
        if (p->key == key)
            return p->program ? p : nullptr;
    const bool es = level >= 1 && level <= 4;
    // One fragment shader is shared by the programs. If it fails to compile it stays 0 and is
    // tried again at the next new key.
    if (!m_FragmentShader)
    {
        CoreString fragment(kMemGfxDevice);
        fragment += "#version ";
        fragment += es ? "300 es" : "150";
        fragment += "\n\n";
        if (es)
            fragment += "precision lowp float;\n";
        fragment += "out vec4 outcol;\nvoid main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n";
        if (!CompileShader(m_Api, GL_FRAGMENT_SHADER, fragment, &m_FragmentShader))
            ConsolePrintf("ERROR: Unable to compile Transform Feedback fragment shader!\n");
    }
    // A failed build is remembered too, so that it is not tried on every request.
    Program* entry = NewWithLabel(Program, kMemGfxDevice);
    entry->key = key;
    // Stored before anything is built, so each early return below leaves an entry whose program is
    // 0, which the lookup above answers with null.
    m_Programs.push_back(entry);
    if (!m_FragmentShader)
        return nullptr;
    if (!CompileShader(m_Api, GL_VERTEX_SHADER, VertexShaderSource(es, capacity, bones, channels, method),
                       &entry->vertexShader))
    {
        ConsolePrintf("ERROR: Unable to compile Transform Feedback vertex shader!\n");
        return nullptr;
    }
    GLuint program = m_Api.glCreateProgram();
    m_Api.glAttachShader(program, entry->vertexShader);
    m_Api.glAttachShader(program, m_FragmentShader);
    const char* varyings[3];
    int count = 0;
    if (channels & kGPUSkinPosition)
        varyings[count++] = "out_pos";
    if (channels & kGPUSkinNormal)
        varyings[count++] = "out_normal";
    if (channels & kGPUSkinTangent)
        varyings[count++] = "out_tangent";
    // Varyings take effect at link time, so they are set before LinkProgram. Interleaved in this
    // order, all three channels write 3 + 3 + 4 floats, the 40 bytes per vertex that SkinOnGPU
    // checks the output for.
    m_Api.glTransformFeedbackVaryings(program, count, varyings, GL_INTERLEAVED_ATTRIBS);
    m_Api.LinkProgram(program);
    if (!m_Api.CheckProgram(&program))
    {
        ConsolePrintf("ERROR: Unable to link Transform Feedback shader!\n");
        return nullptr;
    }
    entry->program = program;
    if (method == TFMethod::kUniformBuffer)
    {
        const GLuint block = m_Api.glGetUniformBlockIndex(program, "MtxBlock");
        entry->location = GLint(block);
        m_Api.glUniformBlockBinding(program, block, 0);
    }
    else
    {
        entry->location = m_Api.glGetUniformLocation(program, "bones");
        if (method == TFMethod::kTexture)
        {
            // glUniform1i writes to the current program, so this one is made current first. Unit 0
            // is where TextureTFMethod binds; the setting stays with the program and is needed
            // once.
            m_Api.UseProgram(program);
            m_Api.glUniform1i(entry->location, 0);
        }
    }
    return entry;
}

// ---- jobs

void TransformFeedbackSkinningGLES::Skin(int level, GLuint input, uint32_t stride, GLuint boneData,
                                         TransformFeedbackSkinPoseBuffer* pose, GLuint output, int vertexCount,
                                         int bonesPerVertex, uint32_t channels, bool flushNow)
{
    // A pose without a method has never been updated. The position channel is required, and 12
    // bytes is the size of one position.
    const bool valid = pose && pose->GetMethod() && input && stride >= 12 && boneData && output && vertexCount > 0 &&
                       (bonesPerVertex == 1 || bonesPerVertex == 2 || bonesPerVertex == 4) &&
                       (channels & kGPUSkinPosition);
    if (valid)
    {
        // A request whose program cannot be built is dropped: its output stays as it was.
        if (Program* program =
                GetProgram(level, pose->GetBoneCapacity(), bonesPerVertex, channels, pose->GetMethod()->GetKind()))
            m_Jobs.push_back({program, input, stride, boneData, output, pose, vertexCount, bonesPerVertex, channels});
    }
    // Runs even when this request was rejected, so jobs queued earlier still get done.
    if (flushNow)
        Flush();
}

void TransformFeedbackSkinningGLES::Flush()
{
    if (m_Jobs.empty())
        return;
    // Puts jobs of one program next to each other, in request order. Jobs of different programs
    // may change places, so one that reads another's output needs a flush between them.
    std::stable_sort(m_Jobs.begin(), m_Jobs.end(),
                     [](const Job& a, const Job& b) { return a.program->program < b.program->program; });
    // The caller's vertex array and array buffer are saved here and restored at the end. The
    // current program is not restored, which is why the device forgets it after skinning.
    GLint previousArray = 0, previousVertexArray = 0;
    m_Api.glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousArray);
    m_Api.glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousVertexArray);
    if (!m_VertexArray)
        m_Api.glGenVertexArrays(1, &m_VertexArray);
    // From here the attribute changes in Run land in this vertex array and leave the caller's
    // untouched.
    m_Api.glBindVertexArray(m_VertexArray);
    m_Api.glEnable(GL_RASTERIZER_DISCARD);
    for (const Job& job : m_Jobs)
        Run(job);
    m_Jobs.clear();
    m_Api.glDisable(GL_RASTERIZER_DISCARD);
    if (GetGfxCaps().gles.hasUniformBuffers)
        m_Api.BindUniformBufferBase(0, 0);
    // Releases the last output buffer from transform feedback so that later draws can read it as
    // vertex data.
    m_Api.BindTransformFeedbackBufferBase(0, 0);
    m_Api.glBindVertexArray(GLuint(previousVertexArray));
    m_Api.glBindBuffer(GL_ARRAY_BUFFER, GLuint(previousArray));
}

void TransformFeedbackSkinningGLES::Run(const Job& job)
{
    m_Api.BindTransformFeedbackBufferBase(0, job.output);
    m_Api.UseProgram(job.program->program);
    // Must follow UseProgram, since the uniform method writes into the current program.
    job.pose->GetMethod()->Bind(job.program->location);
    const GLsizei stride = GLsizei(job.stride);
    const bool normals = (job.channels & kGPUSkinNormal) != 0;
    const bool tangents = (job.channels & kGPUSkinTangent) != 0;
    // The vertex array is shared by all jobs, so attributes enabled by the previous one are
    // switched off. At most five locations, 0 to 4, are used.
    for (GLuint a = 0; a < 6; ++a)
        m_Api.glDisableVertexAttribArray(a);
    auto attribute = [&](GLuint location, GLint size, GLenum type, GLsizei attributeStride, size_t offset)
    {
        m_Api.glEnableVertexAttribArray(location);
        m_Api.glVertexAttribPointer(location, size, type, GL_FALSE, attributeStride,
                                    reinterpret_cast<const void*>(offset));
    };
    // glVertexAttribPointer records the buffer bound at that moment, so the vertex input is bound
    // before its attributes and the bone data before its own.
    m_Api.glBindBuffer(GL_ARRAY_BUFFER, job.input);
    attribute(0, 3, GL_FLOAT, stride, 0);
    GLuint location = 1;
    if (normals)
        attribute(location++, 3, GL_FLOAT, stride, 12);
    // Tangents come after the bone attributes: one location for a single bone, two otherwise.
    // Without normals and with one bone the index is at 1 and the tangent at 2.
    const GLuint tangentLocation = location + (job.bonesPerVertex == 1 ? 1 : 2);
    if (tangents)
        attribute(tangentLocation, 4, GL_FLOAT, stride, normals ? 24 : 12);
    // Bone data: weights first, then 32-bit indices (read as floats).
    m_Api.glBindBuffer(GL_ARRAY_BUFFER, job.boneData);
    // The indices are not normalised, so index 7 reaches the shader as 7.0 and is turned back with
    // int(). For four bones the weights fill bytes 0 to 15 and the indices 16 to 31.
    if (job.bonesPerVertex == 4)
    {
        attribute(location, 4, GL_UNSIGNED_INT, 32, 16);
        attribute(location + 1, 4, GL_FLOAT, 32, 0);
    }
    else if (job.bonesPerVertex == 2)
    {
        attribute(location, 2, GL_UNSIGNED_INT, 16, 8);
        attribute(location + 1, 2, GL_FLOAT, 16, 0);
    }
    else
        attribute(location, 1, GL_UNSIGNED_INT, 4, 0);
    // As points, each input vertex yields exactly one output vertex, in the same order.
    m_Api.DrawArraysWithTransformFeedback(kPrimitivePoints, GLsizei(job.vertexCount));
    job.pose->GetMethod()->AfterDraw();
}
