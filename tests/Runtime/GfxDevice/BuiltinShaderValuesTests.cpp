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
constexpr int32_t kShadowOffsetsIndex = 47;
constexpr int32_t kWorldToShadow0Index = 6;
constexpr int32_t kSpecCube0Index = 0x14;

// The value stream as (parameter index, floats) records.
struct StreamRecord
{
    int32_t parameter;
    std::vector<float> values;
};
std::vector<StreamRecord> Decode(const dynamic_array<uint8_t>& stream)
{
    std::vector<StreamRecord> out;
    size_t at = 0;
    while (at + 8 <= stream.size())
    {
        int32_t header[2];
        std::memcpy(header, stream.data() + at, 8);
        at += 8;
        StreamRecord r{header[0], std::vector<float>(size_t(header[1]))};
        std::memcpy(r.values.data(), stream.data() + at, size_t(header[1]) * 4);
        at += size_t(header[1]) * 4;
        out.push_back(r);
    }
    return out;
}

TEST(BuiltinShaderValues, PreparationTakesWrittenEntriesOverTheSheetAndLeavesTheRestToIt)
{
    InitFastPropertyNames();
    GpuProgramParameters params;
    auto add = [&](const char* name, int32_t arraySize, int32_t rows)
    {
        GpuProgramParameters::ValueParameter p;
        p.nameId = FastPropertyName(name).index;
        p.index = int32_t(params.GetValueParams().size());
        p.arraySize = arraySize;
        p.rows = rows;
        p.cols = 4;
        params.AddValueParameter(p);
    };
    add("orvex_LODFade", 1, 1);         // written in the block and in the sheet: block wins
    add("_ShadowOffsets", 4, 1);        // array of four, two written: two elements
    add("orvex_WorldToShadow0", 1, 4);  // builtin matrix
    add("orvex_ProbesOcclusion", 1, 1); // builtin never written, sheet holds it
    add("orvex_SHAr", 1, 1);            // builtin neither written nor in the sheet: skipped
    GpuProgramParameters::TextureParameter t;
    t.nameId = FastPropertyName("orvex_SpecCube0").index;
    t.unit = 3;
    params.AddTextureParameter(t);

    BuiltinShaderValues block;
    EXPECT_FALSE(block.changed);
    block.SetVector(kLODFadeIndex, Vector4f(0.3f, 0.25f, 0, 0));
    block.SetVector(kShadowOffsetsIndex, Vector4f(-1, -2, 0, 0));
    block.SetVector(kShadowOffsetsIndex + 1, Vector4f(1, -2, 0, 0));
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
    dynamic_array<GfxTextureParam> textures(kMemTempAlloc);
    params.PrepareValues(&sheet, nullptr, stream, &textures, &block);
    const std::vector<StreamRecord> records = Decode(stream);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].parameter, 0);
    EXPECT_EQ(records[0].values, (std::vector<float>{0.3f, 0.25f, 0, 0}));
    EXPECT_EQ(records[1].parameter, 1);
    EXPECT_EQ(records[1].values, (std::vector<float>{-1, -2, 0, 0, 1, -2, 0, 0}));
    EXPECT_EQ(records[2].parameter, 2);
    ASSERT_EQ(records[2].values.size(), 16u);
    EXPECT_EQ(records[2].values[12], 7.0f);
    EXPECT_EQ(records[2].values[15], 1.0f);
    EXPECT_EQ(records[3].parameter, 3);
    EXPECT_EQ(records[3].values, (std::vector<float>{0.5f, 0.5f, 0.5f, 1}));
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0].samplerUnit, 3);
    EXPECT_EQ(textures[0].textureID.m_ID, 42);
    EXPECT_EQ(textures[0].dimension, int32_t(kTexDimCUBE));

    // Without the block the sheet answers as before.
    stream.clear();
    params.PrepareValues(&sheet, nullptr, stream, nullptr);
    const std::vector<StreamRecord> plain = Decode(stream);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0].values, (std::vector<float>{5, 5, 5, 5}));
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
