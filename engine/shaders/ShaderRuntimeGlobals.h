#pragma once
// State that belongs to the shader runtime as a whole: the module's start-up
// and shut-down of its registries, the global maximum level of detail, the
// current render-pipeline name and the builtin time values.
#include <cstdint>

#include "engine/core/strings/CoreString.h"

class GfxDevice;

// Registered with the engine's start-up list (order -1): keywords, then tags.
void ShaderModuleInitialize(void* userData = nullptr);
void ShaderModuleCleanup(void* userData = nullptr);

// Sets the maximum to the largest int32 once per start-up.
void InitGlobalMaximumLOD();
void ResetGlobalMaximumLODInit();
int32_t GetGlobalMaximumShaderLOD();
void SetGlobalMaximumShaderLOD(int32_t lod);

// Empty: no part of this player changes it.
const CoreString& GetRenderPipelineName();

// What the time manager supplies for the builtin time values.
struct ShaderTimeInputs
{
    double time = 0.0;
    double timeOffset = 0.0;
    float deltaTime = 0.0f;
    float smoothDeltaTime = 0.0f;
};
// Writes "_Time", "_SinTime", "_CosTime", "_PiTime" and "orvex_DeltaTime"
// into the builtin vectors of `device`, where programs read them.
void SetShaderTimeValues(const ShaderTimeInputs& inputs, GfxDevice& device);

// Where the time values come from: the player's time manager, installed at
// its graphics start. Without a source the values are those of time 0.
typedef ShaderTimeInputs (*ShaderTimeSource)();
void SetShaderTimeSource(ShaderTimeSource source);
// SetShaderTimeValues with the source's current inputs: at graphics start
// and whenever a camera sets up its builtin values.
void SetShaderTimeValuesFromSource(GfxDevice& device);
