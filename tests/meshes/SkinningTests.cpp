// A two-bone mesh skinned on the CPU and with transform feedback on the
// OpenGL ES device, against positions, normals and tangents worked by hand,
// through each of the three ways bone matrices reach the shader.
#include "engine/meshes/Skinning.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/meshes/Mesh.h"
#include "tests/Runtime/GfxDevice/GLESTestDevice.h"

namespace
{
// Position, normal, tangent.
struct SkinVertex
{
    float p[3];
    float n[3];
    float t[4];
};

// Bone 0 moves one unit along x; bone 1 turns a quarter about z (x -> y,
// y -> -x) and then moves two units along y.
void Bones(Matrix4x4f bones[2])
{
    bones[0] = Matrix4x4f::identity;
    bones[0].m_Data[12] = 1.0f;
    bones[1] = Matrix4x4f::identity;
    bones[1].m_Data[0] = 0.0f;
    bones[1].m_Data[1] = 1.0f;
    bones[1].m_Data[4] = -1.0f;
    bones[1].m_Data[5] = 0.0f;
    bones[1].m_Data[13] = 2.0f;
}

const SkinVertex kVertices[4] = {
    {{1, 0, 0}, {1, 0, 0}, {0, 1, 0, 1}},
    {{1, 0, 0}, {1, 0, 0}, {0, 1, 0, 1}},
    {{0, 1, 2}, {0, 0, 1}, {1, 0, 0, 1}},
    {{2, 2, 0}, {0, 1, 0}, {1, 0, 0, -1}},
};
const BoneWeights2 kWeights[4] = {
    {{1.0f, 0.0f}, {0, 1}},
    {{0.5f, 0.5f}, {0, 1}},
    {{1.0f, 0.0f}, {1, 0}},
    {{0.25f, 0.75f}, {0, 1}},
};

// Worked by hand: bone 0 gives p + (1, 0, 0); bone 1 gives (-y, x, z) + (0, 2, 0);
// directions turn with bone 1 only.
// v0: bone 0 alone: (2, 0, 0), normal (1, 0, 0), tangent (0, 1, 0, 1).
// v1: half each: (2, 0, 0) / 2 + (0, 3, 0) / 2 = (1, 1.5, 0); normal (0.5, 0.5, 0); tangent (-0.5, 0.5, 0, 1).
// v2: bone 1 alone: (-1, 2, 2); normal (0, 0, 1); tangent (0, 1, 0, 1).
// v3: 0.25 x (3, 2, 0) + 0.75 x (-2, 4, 0) = (-0.75, 3.5, 0); normal 0.25 x (0, 1, 0) + 0.75 x (-1, 0, 0)
//     = (-0.75, 0.25, 0); tangent 0.25 x (1, 0, 0) + 0.75 x (0, 1, 0) = (0.25, 0.75, 0), w -1.
const float kExpected[4][10] = {
    {2, 0, 0, 1, 0, 0, 0, 1, 0, 1},
    {1, 1.5f, 0, 0.5f, 0.5f, 0, -0.5f, 0.5f, 0, 1},
    {-1, 2, 2, 0, 0, 1, 0, 1, 0, 1},
    {-0.75f, 3.5f, 0, -0.75f, 0.25f, 0, 0.25f, 0.75f, 0, -1},
};

constexpr uint32_t kAllChannels = kGPUSkinPosition | kGPUSkinNormal | kGPUSkinTangent;

TEST(Skinning, TheCpuPathGivesTheHandWorkedVertices)
{
    Matrix4x4f bones[2];
    Bones(bones);
    SkinVerticesInput in;
    in.bones = bones;
    in.boneCount = 2;
    in.vertices = reinterpret_cast<const uint8_t*>(kVertices);
    in.stride = sizeof(SkinVertex);
    in.channels = kAllChannels;
    in.boneData = kWeights;
    in.bonesPerVertex = 2;
    in.vertexCount = 4;
    float out[40] = {};
    ASSERT_TRUE(SkinVertices(in, out));
    for (int v = 0; v < 4; ++v)
        for (int f = 0; f < 10; ++f)
            EXPECT_NEAR(out[v * 10 + f], kExpected[v][f], 1e-6f) << "vertex " << v << " float " << f;
    // A bone index past the bones skins nothing.
    in.boneCount = 1;
    EXPECT_FALSE(SkinVertices(in, out));
}

class TransformFeedbackSkinningTest : public GLESDeviceTest
{
protected:
    void StartUsing() override { m_Device->BeginFrame(); }
    void TearDownDevice() override { m_Device->EndFrame(); }
    GfxBuffer* Buffer(const void* data, uint32_t size)
    {
        GfxBufferDesc desc{size, kGfxBufferTargetVertex, kGfxBufferModeDynamic, 0};
        return m_Device->CreateBuffer(desc, data);
    }
    std::vector<float> Read(GfxBuffer* buffer, uint32_t floats)
    {
        GLESApi& gl = m_Device->GetApi();
        std::vector<float> out(floats, -99.0f);
        gl.glBindBuffer(GL_COPY_READ_BUFFER, GLuint(m_Device->GetNativeVertexBufferPointer(buffer)));
        if (const void* p = gl.glMapBufferRange(GL_COPY_READ_BUFFER, 0, floats * 4, GL_MAP_READ_BIT))
        {
            std::memcpy(out.data(), p, floats * 4);
            gl.glUnmapBuffer(GL_COPY_READ_BUFFER);
        }
        gl.glBindBuffer(GL_COPY_READ_BUFFER, 0);
        return out;
    }
};

TEST_F(TransformFeedbackSkinningTest, EachBoneMethodSkinsLikeTheCpu)
{
    GLESApi& gl = m_Device->GetApi();
    const int uniformLimit = (gl.GetInteger(GL_MAX_VERTEX_UNIFORM_COMPONENTS) / 4 - 10) / 3; // capacity below it
    const int bufferLimit = gl.GetInteger(GL_MAX_UNIFORM_BLOCK_SIZE) / 48;                   // capacity up to it
    struct Case
    {
        int bones;
        int method;
    };
    std::vector<Case> cases = {{2, TFMethod::kUniforms}};
    // The first capacity (a multiple of 8) that plain uniforms cannot take.
    const int beyondUniforms = (uniformLimit + 7) / 8 * 8;
    if (beyondUniforms <= bufferLimit)
        cases.push_back({beyondUniforms, TFMethod::kUniformBuffer});
    const int beyondBoth = ((uniformLimit > bufferLimit ? uniformLimit : bufferLimit) + 8) / 8 * 8;
    cases.push_back({beyondBoth, TFMethod::kTexture});

    Matrix4x4f two[2];
    Bones(two);
    GfxBuffer* vertices = Buffer(kVertices, sizeof(kVertices));
    GfxBuffer* weights = Buffer(kWeights, sizeof(kWeights));
    for (const Case& c : cases)
    {
        // The two bones first, the rest of the pose untouched identities.
        std::vector<Matrix4x4f> pose(size_t(c.bones), Matrix4x4f::identity);
        pose[0] = two[0];
        pose[1] = two[1];
        GPUSkinPoseBuffer* buffer = m_Device->CreateGPUSkinPoseBuffer();
        ASSERT_NE(buffer, nullptr);
        m_Device->UpdateSkinPoseBuffer(buffer, pose.data(), c.bones);
        auto* tf = static_cast<TransformFeedbackSkinPoseBuffer*>(buffer);
        ASSERT_EQ(tf->GetMethod()->GetKind(), c.method) << c.bones << " bones";
        const std::vector<float> zeros(40, 0.0f);
        GfxBuffer* output = Buffer(zeros.data(), 160);
        m_Device->SkinOnGPU({vertices, sizeof(SkinVertex)}, weights, buffer, output, 4, 2, kAllChannels, true);
        const std::vector<float> gpu = Read(output, 40);
        // The CPU path on the same pose.
        SkinVerticesInput in;
        in.bones = pose.data();
        in.boneCount = c.bones;
        in.vertices = reinterpret_cast<const uint8_t*>(kVertices);
        in.stride = sizeof(SkinVertex);
        in.channels = kAllChannels;
        in.boneData = kWeights;
        in.bonesPerVertex = 2;
        in.vertexCount = 4;
        float cpu[40] = {};
        ASSERT_TRUE(SkinVertices(in, cpu));
        for (int v = 0; v < 4; ++v)
            for (int f = 0; f < 10; ++f)
            {
                EXPECT_NEAR(gpu[size_t(v * 10 + f)], kExpected[v][f], 1e-5f)
                    << c.bones << " bones, vertex " << v << " float " << f;
                EXPECT_NEAR(gpu[size_t(v * 10 + f)], cpu[v * 10 + f], 1e-5f);
            }
        m_Device->DeleteBuffer(output);
        m_Device->DeleteGPUSkinPoseBuffer(buffer);
    }
    m_Device->DeleteBuffer(vertices);
    m_Device->DeleteBuffer(weights);
    EXPECT_TRUE(CheckGLError(gl, "skinning", __FILE__, __LINE__));
}

TEST_F(TransformFeedbackSkinningTest, CapacitiesMethodsAndProgramsAreKept)
{
    std::vector<Matrix4x4f> pose(30, Matrix4x4f::identity);
    GPUSkinPoseBuffer* buffer = m_Device->CreateGPUSkinPoseBuffer();
    m_Device->UpdateSkinPoseBuffer(buffer, pose.data(), 20);
    EXPECT_EQ(buffer->GetBoneCapacity(), 24);
    const TFMethod* method = static_cast<TransformFeedbackSkinPoseBuffer*>(buffer)->GetMethod();
    m_Device->UpdateSkinPoseBuffer(buffer, pose.data(), 30);
    EXPECT_EQ(buffer->GetBoneCapacity(), 32);
    EXPECT_EQ(static_cast<TransformFeedbackSkinPoseBuffer*>(buffer)->GetMethod(), method) << "32 bones still fit";

    // One bone a vertex: positions only; the program differs from the two-bone one.
    const float positions[2][3] = {{1, 2, 3}, {-1, 0, 0}};
    const uint32_t indices[2] = {0, 1};
    GfxBufferDesc desc{sizeof(positions), kGfxBufferTargetVertex, kGfxBufferModeDynamic, 0};
    GfxBuffer* vertices = m_Device->CreateBuffer(desc, positions);
    desc.size = sizeof(indices);
    GfxBuffer* bones = m_Device->CreateBuffer(desc, indices);
    const float zeros[6] = {};
    desc.size = sizeof(zeros);
    GfxBuffer* output = m_Device->CreateBuffer(desc, zeros);
    Matrix4x4f two[2];
    Bones(two);
    pose[0] = two[0];
    pose[1] = two[1];
    m_Device->UpdateSkinPoseBuffer(buffer, pose.data(), 30);
    const size_t before = m_Device->GetSkinning().GetProgramCount();
    m_Device->SkinOnGPU({vertices, 12}, bones, buffer, output, 2, 1, kGPUSkinPosition, true);
    EXPECT_EQ(m_Device->GetSkinning().GetProgramCount(), before + 1);
    // (1, 2, 3) by bone 0: (2, 2, 3); (-1, 0, 0) by bone 1: (0, -1, 0) + (0, 2, 0) = (0, 1, 0).
    const std::vector<float> got = Read(output, 6);
    const float expected[6] = {2, 2, 3, 0, 1, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(got[size_t(i)], expected[i], 1e-5f) << i;
    // The same request again reuses its program; an output too small is refused untouched.
    m_Device->SkinOnGPU({vertices, 12}, bones, buffer, output, 2, 1, kGPUSkinPosition, true);
    EXPECT_EQ(m_Device->GetSkinning().GetProgramCount(), before + 1);
    m_Device->SkinOnGPU({vertices, 12}, bones, buffer, output, 2, 1, kAllChannels, true);
    EXPECT_EQ(m_Device->GetSkinning().GetProgramCount(), before + 1);
    m_Device->DeleteBuffer(vertices);
    m_Device->DeleteBuffer(bones);
    m_Device->DeleteBuffer(output);
    m_Device->DeleteGPUSkinPoseBuffer(buffer);
}
} // namespace
