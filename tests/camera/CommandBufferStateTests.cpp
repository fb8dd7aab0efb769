// Command buffers' global-state commands without a real device: matrices
// (a builtin one onto the device), textures, buffers, arrays and keywords
// land in the replay's global state; the view and projection a buffer sets
// are put back when its replay ends; the two commands without a name pass.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/commandbuffers/RenderingCommandBuffer.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/TextureBinding.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TexturesModule.h"
#include "tests/camera/CameraTestSupport.h"
#include "tests/support/LogCapture.h"

namespace cameratest
{
namespace
{
Matrix4x4f Translation(float x)
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.m_Data[12] = x;
    return m;
}

std::vector<float> Values(const ShaderPassContext& context, const char* name, ShaderPropertySheet::Kind kind,
                          int32_t* count)
{
    const float* v = context.properties.GetValues(FastPropertyName(name), kind, count);
    const int32_t each = kind == ShaderPropertySheet::kFloat ? 1 : kind == ShaderPropertySheet::kVector ? 4 : 16;
    return v ? std::vector<float>(v, v + *count * each) : std::vector<float>();
}

TEST(CommandBufferState, GlobalStateCommandsSetWhatTheyName)
{
    GfxDevice& device = GetGfxDevice();
    // Textures bind through the texture module's resolver, as in the player.
    const TextureBindingResolver previous = GetTextureBindingResolver();
    SetTextureBindingResolver(&ResolveTextureBindingForMaterials);
    device.SetViewMatrix(Translation(1));
    device.SetProjectionMatrix(Translation(2));
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 1));
    const int32_t on = GetOrCreateShaderKeyword("COMMAND_BUFFER_ON");
    const int32_t off = GetOrCreateShaderKeyword("COMMAND_BUFFER_OFF");
    // A builtin matrix the view and projection setters below do not keep.
    const FastPropertyName builtin("orvex_WorldToCamera");
    ASSERT_EQ(uint32_t(builtin.index) & kPropertyNameKindMask, kPropertyNameMatrixBit);

    RenderingCommandBuffer b("state");
    b.SetGlobalMatrix(FastPropertyName("_CommandMatrix").index, Translation(5));
    b.SetGlobalMatrix(builtin.index, Translation(7));
    const float floats[3] = {1, 2, 3};
    b.SetGlobalFloatArray(FastPropertyName("_CommandFloats").index, floats, 3);
    const float vectors[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    b.SetGlobalVectorArray(FastPropertyName("_CommandVectors").index, vectors, 2);
    float matrices[32];
    std::memcpy(matrices, Translation(3).m_Data, 64);
    std::memcpy(matrices + 16, Translation(4).m_Data, 64);
    b.SetGlobalMatrixArray(FastPropertyName("_CommandMatrices").index, matrices, 2);
    b.SetGlobalTexture(FastPropertyName("_CommandTexture").index, texture);
    b.EnableShaderKeyword(on);
    b.DisableShaderKeyword(off);
    b.SetViewProjectionMatrices(Translation(8), Translation(9));
    const uint64_t anything = 0x1122334455667788ull;
    b.AppendRawCommand(kRenderCommandNoOp35, &anything);
    b.AppendRawCommand(kRenderCommandNoOp36, &anything);
    b.SetGlobalFloat(FastPropertyName("_CommandAfter").index, 6);

    ShaderPassContext context;
    context.keywords.Enable(off);
    LogCapture log;
    b.Execute(context, nullptr);
    EXPECT_EQ(log.Take().find("Unknown RenderingCommandBuffer command"), std::string::npos);

    int32_t count = 0;
    EXPECT_EQ(Values(context, "_CommandMatrix", ShaderPropertySheet::kMatrix, &count)[12], 5.0f);
    EXPECT_EQ(device.GetBuiltinMatrixParam(int32_t(uint32_t(builtin.index) & 0x3FFFFFFFu)).m_Data[12], 7.0f);
    EXPECT_EQ(Values(context, "_CommandFloats", ShaderPropertySheet::kFloat, &count), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(Values(context, "_CommandVectors", ShaderPropertySheet::kVector, &count),
              (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
    const std::vector<float> m = Values(context, "_CommandMatrices", ShaderPropertySheet::kMatrix, &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(m[12], 3.0f);
    EXPECT_EQ(m[16 + 12], 4.0f);
    TextureID bound;
    int32_t dimension = 0;
    ASSERT_TRUE(context.properties.GetTexture(FastPropertyName("_CommandTexture"), &bound, &dimension));
    EXPECT_EQ(bound, texture->GetTextureID());
    EXPECT_TRUE(context.keywords.IsEnabled(on));
    EXPECT_FALSE(context.keywords.IsEnabled(off));
    // The nameless commands were stepped over: the command after them ran.
    EXPECT_EQ(Values(context, "_CommandAfter", ShaderPropertySheet::kFloat, &count), (std::vector<float>{6}));
    // The view and projection the buffer set are the device's again.
    EXPECT_EQ(device.GetViewMatrix().m_Data[12], 1.0f);
    EXPECT_EQ(device.GetProjectionMatrix().m_Data[12], 2.0f);
    DestroyObjectWithChecks(texture);
    SetTextureBindingResolver(previous);
}
// A temporary is looked up in the active list, which a replay sets and the
// end of the frame clears: outside that the lookup reports, every time, and
// finds none; inside it an unknown name is simply not found.
TEST(CommandBufferState, FindingATemporaryOutsideAReplayIsReportedEachTime)
{
    RenderingCommandBuffer b("pairs");
    const int32_t name = FastPropertyName("_PairName").index;
    const std::string expected = "CommandBuffer pairs FindTempRTPair _PairName called while command buffer is not "
                                 "setup for execution (m_ActiveTempRTs is NULL)";
    LogCapture log;
    EXPECT_EQ(b.FindTempRTPair(name), nullptr);
    EXPECT_EQ(b.FindTempRTPair(name), nullptr);
    const std::string twice = log.Take();
    const size_t first = twice.find(expected);
    ASSERT_NE(first, std::string::npos) << twice;
    EXPECT_NE(twice.find(expected, first + expected.size()), std::string::npos) << "reported each time";

    b.SetGlobalFloat(FastPropertyName("_PairFloat").index, 1);
    ShaderPassContext context;
    b.Execute(context, nullptr);
    LogCapture during;
    EXPECT_EQ(b.FindTempRTPair(name), nullptr);
    EXPECT_EQ(during.Take().find("FindTempRTPair"), std::string::npos);

    b.ReleaseFrameResources();
    LogCapture after;
    EXPECT_EQ(b.FindTempRTPair(name), nullptr);
    EXPECT_NE(after.Take().find(expected), std::string::npos);
}
} // namespace
} // namespace cameratest
