#include "engine/shaders/ShaderPassContext.h"

#include "engine/core/memory/MemoryManager.h"

namespace
{
ShaderPassContext* s_GlobalContext = nullptr;
}

void ShaderPassContext::CopyFrom(const ShaderPassContext& source)
{
    if (&source == this)
        return;
    keywords = source.keywords;
    properties.CopyFrom(source.properties);
    applyStencilState = source.applyStencilState;
    renderJobsEnabled = source.renderJobsEnabled;
}

void InitGlobalShaderPassContext()
{
    if (!s_GlobalContext)
        s_GlobalContext = NewWithLabel(ShaderPassContext, kMemShader);
}

void CleanupGlobalShaderPassContext()
{
    DeleteWithLabel(s_GlobalContext, kMemShader);
    s_GlobalContext = nullptr;
}

ShaderPassContext* GetGlobalShaderPassContextPtr()
{
    return s_GlobalContext;
}

ShaderPassContext& GetGlobalShaderPassContext()
{
    return *s_GlobalContext;
}
