/*
 * Sets up and tears down the state that one frame of pipeline rendering draws through. The
 * constructor readies the page array and the command storage and looks for the blit material;
 * culling results and borrowed textures then gather in lists, and the destructor hands them back.
 * The blit material is shared by all contexts through a file-level pointer, which the destructor
 * leaves alone.
 */
#include "engine/camera/ScriptableRenderContext.h"

#include "engine/camera/CameraCullingResults.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/strings/CoreString.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/materials/Material.h"
#include "engine/textures/TempRenderTexturePool.h"

namespace
{
Material* s_BlitMaterial = nullptr;
constexpr size_t kReservedCommands = 128;
constexpr size_t kFirstPageBytes = 32 * 1024;
} // namespace

ScriptableRenderContext::ScriptableRenderContext(ScriptableCameraRenderCallback callback, void* userData)
    : m_Callback(callback), m_UserData(userData)
{
    m_PageArray.Reset(kFirstPageBytes);
    m_Commands.reserve(kReservedCommands);
    if (!s_BlitMaterial)
    {
        Shader* shader = FindShaderThroughNameFinder(CoreString("Hidden/BlitCopyWithDepth"));
        if (!shader)
            // The next context tries again.
            ErrorString("Unable to use Blit. Shader is not yet initialized!");
        else
            // Hidden and never saved; kept for the rest of the run.
            s_BlitMaterial = Material::CreateMaterial(shader, 61);
    }
}

ScriptableRenderContext::~ScriptableRenderContext()
{
    for (CameraCullingResults* results : m_CullingResults)
        DeleteWithLabel(results, kMemTempJobAlloc);
    m_CullingResults.clear();
    // Without a pool the hand-back is skipped; the list is emptied either way.
    if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
        for (const Temporary& t : m_Temporaries)
            if (t.texture)
                pool->ReleaseTempBuffer(t.texture);
    m_Temporaries.clear();
    for (dynamic_array<uint8_t>& scratch : m_Scratch)
        scratch.clear_dealloc();
    m_Pages.Clear();
}

CameraCullingResults* ScriptableRenderContext::CreateCullingResults()
{
    CameraCullingResults* results = NewWithLabel(CameraCullingResults, kMemTempJobAlloc);
    // The context keeps ownership: a caller must not delete the result, since the destructor does.
    m_CullingResults.push_back(results);
    return results;
}

CameraCullingResults* ScriptableRenderContext::GetLastCullingResults() const
{
    return m_CullingResults.empty() ? nullptr : m_CullingResults.back();
}

void ScriptableRenderContext::AddTemporaryRT(int32_t nameId, RenderTexture* texture)
{
    m_Temporaries.push_back({nameId, texture});
}

Material* ScriptableRenderContext::GetBlitMaterial()
{
    return s_BlitMaterial;
}

void ScriptableRenderContext::ForgetBlitMaterial()
{
    // Only the pointer is dropped, so the next context built looks the shader up and creates a
    // material again.
    s_BlitMaterial = nullptr;
}
