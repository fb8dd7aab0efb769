#pragma once
// Skinning with transform feedback (OpenGL ES 3): a generated vertex shader
// blends each vertex's bone matrices and writes the skinned vertex into the
// output buffer while rasterisation is discarded. Bone matrices reach the
// shader through plain uniforms, a uniform buffer or a float texture,
// whichever the device's limits allow for the bone count.
#include "Runtime/GfxDevice/GpuSkinning.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Matrix4x4.h"

// How a pose buffer hands its bone rows to the shader.
class TFMethod
{
public:
    enum Kind
    {
        kUniforms = 0,
        kUniformBuffer = 1,
        kTexture = 2,
    };
    TFMethod(GLESApi& api, Kind kind) : m_Api(api), m_Kind(kind) {}
    virtual ~TFMethod() = default;
    Kind GetKind() const { return m_Kind; }
    virtual float* GetDataPointer(int floatCount) = 0;
    virtual void Upload() = 0;
    // A uniform location (uniforms) or unused (the others bind fixed slots).
    virtual void Bind(GLint location) = 0;
    virtual void AfterDraw() {}
    virtual bool CanHandle(int bones) const = 0;

    // Whether each method fits `bones` on this device.
    static bool UniformsFit(GLESApi& api, int bones);
    static bool UniformBufferFits(GLESApi& api, int bones);

protected:
    GLESApi& m_Api;
    Kind m_Kind;
};

class TransformFeedbackSkinPoseBuffer final : public GPUSkinPoseBuffer
{
public:
    explicit TransformFeedbackSkinPoseBuffer(GLESApi& api) : m_Api(api) {}
    ~TransformFeedbackSkinPoseBuffer() override;
    int GetBoneCapacity() const override { return m_Capacity; }
    void Update(const Matrix4x4f* bones, int boneCount);
    TFMethod* GetMethod() const { return m_Method; }

private:
    GLESApi& m_Api;
    int m_Capacity = 0;
    TFMethod* m_Method = nullptr;
};

class TransformFeedbackSkinningGLES
{
public:
    explicit TransformFeedbackSkinningGLES(GLESApi& api) : m_Api(api) {}
    ~TransformFeedbackSkinningGLES();

    // `level` is the device's context level (1 to 4: OpenGL ES).
    // Buffers by GL name; `stride` of the input vertices.
    void Skin(int level, GLuint input, uint32_t stride, GLuint boneData, TransformFeedbackSkinPoseBuffer* pose,
              GLuint output, int vertexCount, int bonesPerVertex, uint32_t channels, bool flushNow);
    void Flush();
    // Deletes the shared fragment shader and every cached program.
    void ReleasePrograms();
    size_t GetProgramCount() const { return m_Programs.size(); }

    // The generated vertex shader's text (exposed for tests of its shape).
    static CoreString VertexShaderSource(bool es, int capacity, int bonesPerVertex, uint32_t channels, int method);

private:
    struct Program
    {
        uint64_t key = 0;
        GLuint program = 0;
        GLuint vertexShader = 0;
        GLint location = -1;
    };
    struct Job
    {
        Program* program;
        GLuint input;
        uint32_t stride;
        GLuint boneData;
        GLuint output;
        TransformFeedbackSkinPoseBuffer* pose;
        int vertexCount;
        int bonesPerVertex;
        uint32_t channels;
    };
    Program* GetProgram(int level, int capacity, int bonesPerVertex, uint32_t channels, int method);
    void Run(const Job& job);

    GLESApi& m_Api;
    GLuint m_FragmentShader = 0;
    GLuint m_VertexArray = 0;
    // Few programs live at once: looked up by key in order.
    dynamic_array<Program*> m_Programs = dynamic_array<Program*>(kMemGfxDevice);
    // Run in program order (stable within one program) at the flush.
    dynamic_array<Job> m_Jobs = dynamic_array<Job>(kMemGfxDevice);
};
