#pragma once
// Shared set-up of the shader suites: the name registries exist for the
// whole process, as they do once the engine has started.
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderTags.h"

inline void EnsureShaderRegistries()
{
    if (!AreFastPropertyNamesInitialized())
        InitFastPropertyNames();
    InitShaderKeywords();    // both are idempotent; suites may clean the
    InitShaderTagRegistry(); // tag registry to leave only the builtin tags
}

inline FastPropertyName PropertyName(const char* name)
{
    EnsureShaderRegistries();
    return FastPropertyName(name);
}
