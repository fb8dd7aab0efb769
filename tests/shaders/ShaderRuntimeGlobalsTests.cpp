/*
 * Feeds fixed inputs to SetShaderTimeValues and reads the results back from the device's builtin
 * vectors by name. A second test covers the one-time setup of the global maximum LOD, the empty
 * pipeline name and the tag registry.
 */
#include <gtest/gtest.h>

#include <climits>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "engine/shaders/ShaderTags.h"

namespace
{
// The time values are builtin vectors of the device.
std::vector<float> Vector(const GfxDevice& device, const char* name)
{
    const int32_t index = FindBuiltinVectorParam(name);
    EXPECT_GE(index, 0) << name;
    const Vector4f& v = device.GetBuiltinVectorParam(index);
    return {v.x, v.y, v.z, v.w};
}

TEST(ShaderRuntimeGlobals, TimeValuesAtTenSeconds)
{
    GfxDevice device;
    ShaderTimeInputs in;
    in.time = 9.5;
    in.timeOffset = 0.5;
    in.deltaTime = 0.001f;
    in.smoothDeltaTime = 0.5f;
    // Cleared first, so a raised flag can only come from the call below.
    device.ClearBuiltinParamsChanged();
    SetShaderTimeValues(in, device);
    EXPECT_TRUE(device.IsBuiltinParamsChanged()) << "the next draw takes them";
    const std::vector<float> time = Vector(device, "_Time");
    // The time is 9.5 + 0.5 = 10, and the four components are 10 / 20, 10, 2 * 10 and 3 * 10.
    EXPECT_FLOAT_EQ(time[0], 0.5f);
    EXPECT_FLOAT_EQ(time[1], 10.0f);
    EXPECT_FLOAT_EQ(time[2], 20.0f);
    EXPECT_FLOAT_EQ(time[3], 30.0f);
    // 10 - 3 x 3.1415927 = 0.5752219; sin 1.25 = 0.9489846; cos 10 = -0.8390715.
    EXPECT_NEAR(Vector(device, "_PiTime")[0], 0.5752219f, 1e-5f);
    EXPECT_NEAR(Vector(device, "_SinTime")[0], 0.9489846f, 1e-5f);
    EXPECT_NEAR(Vector(device, "_CosTime")[3], -0.8390715f, 1e-5f);
    // Delta times are clamped to 0.005 .. 0.2.
    const std::vector<float> delta = Vector(device, "orvex_DeltaTime");
    // The delta 0.001 is raised to 0.005, with reciprocal 200; the smoothed 0.5 is lowered to 0.2,
    // with reciprocal 5.
    EXPECT_FLOAT_EQ(delta[0], 0.005f);
    EXPECT_FLOAT_EQ(delta[1], 200.0f);
    EXPECT_FLOAT_EQ(delta[2], 0.2f);
    EXPECT_FLOAT_EQ(delta[3], 5.0f);
    // Builtin vector 73 is "_Time": the id programs reflect for it.
    EXPECT_EQ(device.GetBuiltinVectorParam(73).y, 10.0f);
}

TEST(ShaderRuntimeGlobals, MaximumLODIsSetOncePerStartupAndTheModuleStartsItsRegistries)
{
    // Re-arms the one-time setup, so the result does not depend on an earlier initialization in
    // this process. Without a reset, a further InitGlobalMaximumLOD leaves the 300 set below
    // alone.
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
