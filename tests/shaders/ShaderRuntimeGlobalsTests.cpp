#include <gtest/gtest.h>

#include <climits>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "engine/shaders/ShaderTags.h"

namespace
{
std::vector<float> Vector(const ShaderPropertySheet& sheet, const char* name)
{
    const float* v = sheet.GetValues(FastPropertyName(name), ShaderPropertySheet::kVector, nullptr);
    return v ? std::vector<float>(v, v + 4) : std::vector<float>();
}

TEST(ShaderRuntimeGlobals, TimeValuesAtTenSeconds)
{
    ShaderPropertySheet sheet;
    ShaderTimeInputs in;
    in.time = 9.5;
    in.timeOffset = 0.5;
    in.deltaTime = 0.001f;
    in.smoothDeltaTime = 0.5f;
    SetShaderTimeValues(in, sheet);
    const std::vector<float> time = Vector(sheet, "_Time");
    ASSERT_EQ(time.size(), 4u);
    EXPECT_FLOAT_EQ(time[0], 0.5f);
    EXPECT_FLOAT_EQ(time[1], 10.0f);
    EXPECT_FLOAT_EQ(time[2], 20.0f);
    EXPECT_FLOAT_EQ(time[3], 30.0f);
    // 10 - 3 x 3.1415927 = 0.5752219; sin 1.25 = 0.9489846; cos 10 = -0.8390715.
    EXPECT_NEAR(Vector(sheet, "_PiTime")[0], 0.5752219f, 1e-5f);
    EXPECT_NEAR(Vector(sheet, "_SinTime")[0], 0.9489846f, 1e-5f);
    EXPECT_NEAR(Vector(sheet, "_CosTime")[3], -0.8390715f, 1e-5f);
    // Delta times are clamped to 0.005 .. 0.2.
    const std::vector<float> delta = Vector(sheet, "orvex_DeltaTime");
    EXPECT_FLOAT_EQ(delta[0], 0.005f);
    EXPECT_FLOAT_EQ(delta[1], 200.0f);
    EXPECT_FLOAT_EQ(delta[2], 0.2f);
    EXPECT_FLOAT_EQ(delta[3], 5.0f);
    // The values sit under the builtin vector ids programs reflect.
    EXPECT_EQ(
        uint32_t(
            sheet.GetNameAt(sheet.FindPropertyIndex(FastPropertyName("_Time"), ShaderPropertySheet::kVector)).index),
        0x40000000u | 73);
}

TEST(ShaderRuntimeGlobals, MaximumLODIsSetOncePerStartupAndTheModuleStartsItsRegistries)
{
    ResetGlobalMaximumLODInit();
    InitGlobalMaximumLOD();
    EXPECT_EQ(GetGlobalMaximumShaderLOD(), INT_MAX);
    SetGlobalMaximumShaderLOD(300);
    InitGlobalMaximumLOD(); // a second shader construction
    EXPECT_EQ(GetGlobalMaximumShaderLOD(), 300);
    ResetGlobalMaximumLODInit();
    InitGlobalMaximumLOD();
    EXPECT_EQ(GetGlobalMaximumShaderLOD(), INT_MAX);

    EXPECT_TRUE(GetRenderPipelineName().empty());
    // The module's start-up brought up the tag registry.
    EXPECT_EQ(GetShaderTagID(CoreString("QUEUE")), kShaderTagQueue);
}
} // namespace
