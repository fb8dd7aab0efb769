#pragma once
// The state global to the frame with which passes are applied: the keywords
// the engine has switched on and the properties it sets for every draw. One
// global context exists while graphics run; work handed to other threads
// carries a private copy so later changes do not disturb it.
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/shaders/ShaderKeywords.h"

struct ShaderPassContext
{
    ShaderKeywordSet keywords;
    // Consulted after the material's own sheet.
    ShaderPropertySheet properties{kMemShader};
    // Pass application binds the pass's stencil state (false: only the reference).
    bool applyStencilState = true;
    // Render loops may split work over job workers.
    bool renderJobsEnabled = false;
    // 1 while command buffers run from inside a render step (a light's
    // events around its shadows); work handed to jobs clears it in its copy.
    uint8_t commandBufferActive = 0;
    // 1 where the caller's draws must not be joined into dynamic batches.
    uint8_t noBatching = 0;

    ShaderPassContext() = default;
    ShaderPassContext(const ShaderPassContext&) = delete;
    ShaderPassContext& operator=(const ShaderPassContext&) = delete;
    // Nothing is shared between the copy and its source afterwards.
    void CopyFrom(const ShaderPassContext& source);
};

void InitGlobalShaderPassContext();
void CleanupGlobalShaderPassContext();
// Null outside graphics start-up and shut-down.
ShaderPassContext* GetGlobalShaderPassContextPtr();
ShaderPassContext& GetGlobalShaderPassContext();
