#pragma once
// What the shader suites share: the registries the shader code needs, started
// once per process, and the shader class registered.
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderTags.h"

void EnsureShaderTestRuntime();

// The name registries exist for the whole process, as they do once the
// engine has started.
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
