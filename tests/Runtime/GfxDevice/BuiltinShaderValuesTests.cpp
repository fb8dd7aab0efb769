// The device's builtin value block: what value preparation takes from it
// (front-end, no API) and what a program on llvmpipe sees between draws.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "tests/Runtime/GfxDevice/GLESTestDevice.h"

namespace
{
constexpr int32_t kLODFadeIndex = 0x3F;
constexpr int32_t kWorldToShadow0Index = 6;
constexpr int32_t kSpecCube0Index = 0x14;

// The loose list of a value stream whose values are all vectors but the
// last, a matrix: (position, elements) records.
struct StreamRecord
{
    uint32_t position;
    std::vector<float> values;
};

TEST(BuiltinShaderValues, TheStreamTakesWrittenBuiltinsAndTheSheetsForBuiltinsNeverWritten)
{
    InitFastPropertyNames();
    GpuProgramParameters params;
    params.AddVectorParam("orvex_LODFade", 0, 0, 0, 4, -1);         // written and in the sheet: the block's
    params.AddVectorParam("orvex_ProbesOcclusion", 1, 0, 0, 4, -1); // never written, the sheet holds it
    params.AddVectorParam("orvex_SHAr", 2, 0, 0, 4, -1);            // neither: the block's (zero) value
    params.AddMatrixParam("orvex_WorldToShadow0", 3, 0, 0, 4, 4, -1);
    params.AddTextureParam("orvex_SpecCube0", 3, -1, kTexDimCUBE);
    params.CalculateBufferSize();

    BuiltinShaderValues block;
    EXPECT_FALSE(block.changed);
    block.SetVector(kLODFadeIndex, Vector4f(0.3f, 0.25f, 0, 0));
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 3) = 7.0f;
    block.SetMatrix(kWorldToShadow0Index, m);
    block.SetTexture(kSpecCube0Index, TextureID{42}, kTexDimCUBE);
    block.SetVector(kBuiltinVectorParamCount, Vector4f(9, 9, 9, 9)); // out of range: ignored
    EXPECT_TRUE(block.changed);

    ShaderPropertySheet sheet;
    const float sheetFade[4] = {5, 5, 5, 5};
    const float occlusion[4] = {0.5f, 0.5f, 0.5f, 1};
    sheet.SetVector(FastPropertyName("orvex_LODFade"), sheetFade);
    sheet.SetVector(FastPropertyName("orvex_ProbesOcclusion"), occlusion);

    dynamic_array<uint8_t> stream(kMemTempAlloc);
    params.PrepareValues(&sheet, nullptr, stream, 0, nullptr, nullptr, &block);
    std::vector<uint32_t> words(stream.size() / 4);
    std::memcpy(words.data(), stream.data(), words.size() * 4);
    std::vector<StreamRecord> records;
    size_t at = 0;
    while (at < words.size() && words[at] != 0xFFFFu)
    {
        const uint32_t position = words[at] & 0xFFFFu;
        const size_t floats = (words[at] >> 16) * (position == 3 ? 16u : 4u);
        StreamRecord r{position, std::vector<float>(floats)};
        std::memcpy(r.values.data(), &words[at + 1], floats * 4);
        records.push_back(r);
        at += 1 + floats;
    }
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].values, (std::vector<float>{0.3f, 0.25f, 0, 0}));
    EXPECT_EQ(records[1].values, (std::vector<float>{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(records[2].values, (std::vector<float>{0, 0, 0, 0}));
    ASSERT_EQ(records[3].values.size(), 16u);
    EXPECT_EQ(records[3].values[12], 7.0f);
    EXPECT_EQ(records[3].values[15], 1.0f);
    // The list's end, one texture binding {unit, sampler, texture} from the
    // builtin slot, no buffers, no samplers.
    const std::vector<uint32_t> rest(words.begin() + std::ptrdiff_t(at), words.end());
    EXPECT_EQ(rest, (std::vector<uint32_t>{0xFFFFu, 1u, 3u, 0xFFFFFFFFu, 42u, 0xFFFFFFFFu, 0u}));

    // A stream of what the sheet overrides takes the builtin names it holds:
    // the fade (position 0) and the occlusion (position 1), nothing else.
    stream.clear();
    params.PrepareOverridingValues(sheet, stream);
    words.assign(stream.size() / 4, 0);
    std::memcpy(words.data(), stream.data(), words.size() * 4);
    ASSERT_GE(words.size(), 11u);
    EXPECT_EQ(words[0], 0u | (1u << 16));
    EXPECT_EQ(words[5], 1u | (1u << 16));
    float fromSheet[4];
    std::memcpy(fromSheet, &words[6], sizeof fromSheet);
    EXPECT_EQ(std::vector<float>(fromSheet, fromSheet + 4), (std::vector<float>{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(words[10], 0xFFFFu);
}

class BuiltinValuesGLESTest : public GLESFrameTest
{
protected:
    GpuProgram* m_Program = nullptr;
};

// A new value written between two draws of one bound program reaches the
// second draw: the changed flag makes the draw take the block again.
TEST_F(BuiltinValuesGLESTest, AProgramReadsABuiltinVectorWrittenBetweenDraws)
{
    const char* source = GLESTEST_POSITION_VERTEX R"(#ifdef FRAGMENT
uniform vec4 orvex_LODFade;
out vec4 fragColor;
void main() { fragColor = vec4(orvex_LODFade.xyz, 1.0); }
#endif
)";
    GfxDevice& device = *m_Device;
    const float black[4] = {0, 0, 0, 1};
    device.Clear(kGfxClearAll, black, 1.0f, 0);
    m_Program = Program(source);
    ASSERT_TRUE(m_Program && m_Program->IsSupported());
    const GpuProgramParameters* params = &static_cast<GlslGpuProgramGLES*>(m_Program)->GetParameters();

    // Never written: the sheet's value stands (blue, bottom-left quarter).
    ShaderPropertySheet sheet;
    const float blue[4] = {0, 0, 1, 1};
    sheet.SetVector(FastPropertyName("orvex_LODFade"), blue);
    device.SetShaders(m_Program, params, &sheet);
    DrawQuad(device, Quad(-1, -1, 0, 0, 0, black));

    // Written before the pass is bound (top-left quarter).
    device.SetBuiltinVectorParam(kLODFadeIndex, Vector4f(1.0f, 0.5f, 0.0f, 0.0f));
    device.SetShaders(m_Program, params, &sheet);
    DrawQuad(device, Quad(-1, 0, 0, 1, 0, black));
    EXPECT_FALSE(device.IsBuiltinParamsChanged());

    // Written between draws with the pass left bound (right half).
    device.SetBuiltinVectorParam(kLODFadeIndex, Vector4f(0.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(device.IsBuiltinParamsChanged());
    DrawQuad(device, Quad(0, -1, 1, 1, 0, black));
    EXPECT_FALSE(device.IsBuiltinParamsChanged());

    EXPECT_TRUE(Near(ReadPixel(device, 16, 16), {0, 0, 255, 255})) << ToString(ReadPixel(device, 16, 16));
    EXPECT_TRUE(Near(ReadPixel(device, 16, 48), {255, 128, 0, 255})) << ToString(ReadPixel(device, 16, 48));
    EXPECT_TRUE(Near(ReadPixel(device, 48, 32), {0, 255, 0, 255})) << ToString(ReadPixel(device, 48, 32));
}
} // namespace
