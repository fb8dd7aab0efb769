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
    static bool s_Started = false;
    if (!s_Started)
    {
        InitShaderKeywords();
        InitShaderTagRegistry();
        s_Started = true;
    }
}

inline FastPropertyName PropertyName(const char* name)
{
    EnsureShaderRegistries();
    return FastPropertyName(name);
}
