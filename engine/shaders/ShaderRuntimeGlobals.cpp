/*
 * Holds the shader runtime's process-wide values and computes the builtin time vectors. Two static
 * registrations hook the keyword and tag registries and the pipeline name into engine start-up and
 * shut-down. The time path asks the installed source for inputs, derives five vectors from them
 * and writes these to the device by name.
 */
#include "engine/shaders/ShaderRuntimeGlobals.h"

#include <cstdlib>

#include <climits>
#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderTags.h"

namespace
{
int32_t s_GlobalMaximumLOD = INT_MAX;
bool s_GlobalMaximumLODDone = false;
CoreString* s_RenderPipelineName = nullptr;

void CreateRenderPipelineName(void*)
{
    if (!s_RenderPipelineName)
        s_RenderPipelineName = NewWithLabel(CoreString, kMemShader, kMemString);
}
void DestroyRenderPipelineName(void*)
{
    DeleteWithLabel(s_RenderPipelineName, kMemShader);
    s_RenderPipelineName = nullptr;
}

RegisterRuntimeInitializeAndCleanup s_RegisterShaderModule(ShaderModuleInitialize, ShaderModuleCleanup, -1);
RegisterRuntimeInitializeAndCleanup s_RegisterPipelineName(CreateRenderPipelineName, DestroyRenderPipelineName, 0);

ShaderTimeSource s_TimeSource = nullptr;

float ClampDelta(float d)
{
    // Bounds the step to 0.005 to 0.2, so the reciprocals sent to programs stay between 5 and 200
    // and a delta of 0 causes no division by zero.
    return d < 0.005f ? 0.005f : (d > 0.2f ? 0.2f : d);
}
} // namespace

void ShaderModuleInitialize(void*)
{
    InitShaderKeywords();
    InitShaderTagRegistry();
    // Processes that never run the player's shut-down (tools, test suites)
    // still free the registries; after a shut-down this finds them empty.
    static const bool s_CleanupAtExit = (std::atexit([] { ShaderModuleCleanup(); }), true);
    (void)s_CleanupAtExit;
}

void ShaderModuleCleanup(void*)
{
    CleanupShaderKeywords();
    CleanupShaderTagRegistry();
}

void InitGlobalMaximumLOD()
{
    // Later calls keep a value set through SetGlobalMaximumShaderLOD; only after
    // ResetGlobalMaximumLODInit does this restore the maximum.
    if (s_GlobalMaximumLODDone)
        return;
    s_GlobalMaximumLODDone = true;
    s_GlobalMaximumLOD = INT_MAX;
}

void ResetGlobalMaximumLODInit()
{
    s_GlobalMaximumLODDone = false;
}

int32_t GetGlobalMaximumShaderLOD()
{
    return s_GlobalMaximumLOD;
}

void SetGlobalMaximumShaderLOD(int32_t lod)
{
    s_GlobalMaximumLOD = lod;
}

const CoreString& GetRenderPipelineName()
{
    // Gives the returned reference something to name while the pipeline string does not exist.
    static const CoreString s_Empty;
    return s_RenderPipelineName ? *s_RenderPipelineName : s_Empty;
}

void SetShaderTimeValues(const ShaderTimeInputs& inputs, GfxDevice& device)
{
    // Added as doubles and narrowed afterwards, so a large time and an offset that nearly cancels
    // it keep their small difference. For t = 2, _Time is (0.1, 2, 4, 6) and the sine and cosine
    // arguments are (0.25, 0.5, 1, 2).
    const float t = float(inputs.time + inputs.timeOffset);
    const float time[4] = {t * 0.05f, t, 2.0f * t, 3.0f * t};
    const float args[4] = {t * 0.125f, t * 0.25f, t * 0.5f, t};
    float sines[4], cosines[4];
    for (int i = 0; i < 4; ++i)
    {
        sines[i] = std::sin(args[i]);
        cosines[i] = std::cos(args[i]);
    }
    const float pi = 3.1415927f;
    // Each multiple is wrapped on its own: t = 4 gives about 0.858 first, and the second component
    // is 8 modulo pi, about 1.717.
    const float piTime[4] = {std::fmod(t, pi), std::fmod(2.0f * t, pi), std::fmod(3.0f * t, pi),
                             std::fmod(4.0f * t, pi)};
    const float d = ClampDelta(inputs.deltaTime);
    const float s = ClampDelta(inputs.smoothDeltaTime);
    const float delta[4] = {d, 1.0f / d, s, 1.0f / s};
    auto set = [&](const char* name, const float v[4])
    { device.SetBuiltinVectorParam(FindBuiltinVectorParam(name), Vector4f(v[0], v[1], v[2], v[3])); };
    set("_Time", time);
    set("_SinTime", sines);
    set("_CosTime", cosines);
    set("_PiTime", piTime);
    set("orvex_DeltaTime", delta);
}

void SetShaderTimeSource(ShaderTimeSource source)
{
    s_TimeSource = source;
}

void SetShaderTimeValuesFromSource(GfxDevice& device)
{
    // Without a source the default inputs have zero deltas, which the clamp raises to 0.005.
    SetShaderTimeValues(s_TimeSource ? s_TimeSource() : ShaderTimeInputs(), device);
}
