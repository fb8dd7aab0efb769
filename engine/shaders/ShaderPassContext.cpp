/*
 * Owns the frame-wide pass context and copies contexts field by field. Init allocates the context
 * and then registers GlobalSheet as the graphics layer's property-sheet query; cleanup withdraws
 * the query first and frees the memory after it.
 */
#include "engine/shaders/ShaderPassContext.h"

#include "Runtime/GfxDevice/RenderPass.h"
#include "engine/core/memory/MemoryManager.h"

namespace
{
ShaderPassContext* s_GlobalContext = nullptr;

ShaderPropertySheet* GlobalSheet()
{
    return s_GlobalContext ? &s_GlobalContext->properties : nullptr;
}
} // namespace

void ShaderPassContext::CopyFrom(const ShaderPassContext& source)
{
    // The sheet's own CopyFrom is thus not handed itself as source.
    if (&source == this)
        return;
    keywords = source.keywords;
    properties.CopyFrom(source.properties);
    applyStencilState = source.applyStencilState;
    renderJobsEnabled = source.renderJobsEnabled;
    commandBufferActive = source.commandBufferActive;
    noBatching = source.noBatching;
}

void InitGlobalShaderPassContext()
{
    if (!s_GlobalContext)
        s_GlobalContext = NewWithLabel(ShaderPassContext, kMemShader);
    // Render sub-passes publish their input attachments here.
    SetGfxGlobalPropertySheetQuery(GlobalSheet);
}

void CleanupGlobalShaderPassContext()
{
    SetGfxGlobalPropertySheetQuery(nullptr);
    DeleteWithLabel(s_GlobalContext, kMemShader);
    s_GlobalContext = nullptr;
}

ShaderPassContext* GetGlobalShaderPassContextPtr()
{
    return s_GlobalContext;
}

ShaderPassContext& GetGlobalShaderPassContext()
{
    // Dereferences without a check, so it needs a completed init; callers that may run earlier or
    // later use the pointer variant.
    return *s_GlobalContext;
}
