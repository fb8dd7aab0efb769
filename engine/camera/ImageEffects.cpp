#include "engine/camera/ImageEffects.h"

#include <cmath>
#include <cstdio>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/CameraStack.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/Material.h"
#include "engine/textures/RenderTargets.h"
#include "engine/textures/RenderTexture.h"

namespace
{
const char* const kBlitShaderNames[4] = {"Hidden/BlitCopy", "Hidden/VR/BlitTexArraySlice", "Hidden/BlitCopyDepth",
                                         "Hidden/ConvertTexture"};
Material* s_BlitMaterials[4] = {};

// The destination (or the back buffer) becomes the target; a destination
// that cannot be created stands for the back buffer.
void SetBlitTarget(RenderTexture* destination, int32_t depthSlice, uint32_t flags, int32_t cubeFace)
{
    RenderTexture* active = RenderTexture::GetActiveTexture(0);
    const bool activeMultisampled = active && active->GetAntiAliasing() > 1;
    if (!(flags & 1) && !activeMultisampled)
        return;
    GfxDevice& device = GetGfxDevice();
    if (destination && !destination->IsCreated() && !destination->Create())
        destination = nullptr;
    RenderSurfaceBase* color = destination ? destination->GetColorSurface() : device.GetBackBufferColorSurface();
    RenderSurfaceBase* depth = destination ? destination->GetDepthSurface() : device.GetBackBufferDepthSurface();
    const int32_t dimension = destination ? destination->GetDimension() : kTexDim2D;
    if (dimension != kTexDim2DArray && dimension != kTexDim3D && dimension != kTexDimCubeArray)
        depthSlice = 0;
    RenderTexture* textures[1] = {destination};
    SetRenderTargetsFromSurfaces(1, &color, depth, textures, 0, cubeFace, depthSlice,
                                 ((flags & 4) ? 1u : 0u) | (activeMultisampled ? 2u : 0u));
}
} // namespace

void ForgetBlitMaterials()
{
    for (Material*& m : s_BlitMaterials)
        m = nullptr;
}

Material* GetBlitMaterial(int32_t index)
{
    if (index < 0 || index > 3)
        return nullptr;
    if (s_BlitMaterials[index])
        return s_BlitMaterials[index];
    Shader* shader = FindShaderThroughNameFinder(CoreString(kBlitShaderNames[index]));
    if (!shader)
    {
        ErrorString("Unable to blit. Shader is not yet initialized!");
        return nullptr;
    }
    // Lives for the rest of the run, hidden and never saved.
    s_BlitMaterials[index] = Material::CreateMaterial(shader, 61);
    return s_BlitMaterials[index];
}

void BlitTextureWithMaterial(ShaderPassContext& context, Texture* source, RenderTexture* destination,
                             int32_t depthSlice, Material& material, int32_t pass, uint32_t flags, int32_t cubeFace,
                             const float scale[2], const float offset[2])
{
    Shader* shader = material.GetShader();
    ShaderLabShader* runtime = shader ? shader->GetShaderLabShader() : nullptr;
    if (!runtime || runtime->GetSubShaderCount() == 0 || !IsGfxDeviceCreated())
        return;
    const FastPropertyName mainTex("_MainTex");
    if (!(flags & 2) && material.HasProperty(mainTex))
        flags |= 2;
    const int32_t passCount = int32_t(runtime->GetActiveSubShader().passes.size());
    int32_t first = 0, last = passCount;
    if (pass != -1)
    {
        if (pass < 0 || pass >= passCount)
        {
            char message[256];
            std::snprintf(message, sizeof message,
                          "Invalid pass number (%d) for Graphics.Blit (Material \"%s\" with %d passes)", pass,
                          material.GetName(), passCount);
            ErrorString(message);
            return;
        }
        first = pass;
        last = pass + 1;
    }
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    Matrix4x4f ortho;
    ortho.MakeOrthographic(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    device.SetProjectionMatrix(ortho);
    Matrix4x4f identity;
    identity.MakeIdentity();
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);

    SetBlitTarget(destination, depthSlice, flags, cubeFace);
    // A texture rendered upside down carries a negative texel height.
    const bool flip = source && source->GetTexelSize().y < 0.0f;
    if (flags & 2)
    {
        material.SetTexture(mainTex, source ? source->GetInstanceID() : 0);
        material.SetTextureScaleAndOffset(mainTex, Vector2f{scale[0], scale[1]}, Vector2f{offset[0], offset[1]});
    }
    const ShaderKeywordSet savedKeywords = context.keywords;
    DynamicVBOChunkHandle chunk;
    if (FillBlitQuad(device, flip, RectFloat{0.0f, 0.0f, 1.0f, 1.0f}, chunk))
    {
        for (int32_t p = first; p < last; ++p)
        {
            const uint32_t mask = material.ApplyPassWithContext(p, context);
            DrawBlitQuad(device, mask, chunk);
        }
    }
    context.keywords = savedKeywords;
    device.SetWireframe(wireframe);
    device.SetWorldMatrix(savedWorld);
    device.SetViewMatrix(savedView);
    device.SetProjectionMatrix(savedProjection);
}

void BlitTexture(ShaderPassContext& context, Texture* source, RenderTexture* destination, int32_t depthSlice,
                 const float scale[2], const float offset[2], bool keepViewport)
{
    if (!source && destination)
    {
        int32_t x = 0, y = 0, w = destination->GetWidth(), h = destination->GetHeight();
        if (Camera* camera = GetCameraManager().GetCurrentCamera())
        {
            const Rectf r = camera->GetCameraTargetRect();
            x = int32_t(std::floor(r.x + 0.5f));
            y = int32_t(std::floor(r.y + 0.5f));
            w = int32_t(std::trunc(r.x + r.width + 0.5f)) - x;
            h = int32_t(std::trunc(r.y + r.height + 0.5f)) - y;
        }
        destination->GrabPixels(x, y, w, h);
        return;
    }
    if (source == static_cast<Texture*>(destination))
        return;
    Material* material = GetBlitMaterial(source->HasDepthFormat() ? kBlitMaterialCopyDepth : kBlitMaterialCopy);
    if (!material)
        return;
    BlitTextureWithMaterial(context, source, destination, depthSlice, *material, -1, keepViewport ? 5 : 1, -1, scale,
                            offset);
}

RenderTexture* RenderFinalImageEffects(ShaderPassContext& context, CameraStackRenderingState& state)
{
    RenderTexture* source = state.GetIntermediateTexture();
    RenderTexture* destination = state.GetStackTargetTexture(true);
    Camera* camera = state.GetCurrentCamera();
    if (source && source != destination && IsGfxDeviceCreated())
    {
        GfxDevice& device = GetGfxDevice();
        const RectInt saved = device.GetViewport();
        const float scale[2] = {1.0f, 1.0f}, offset[2] = {0.0f, 0.0f};
        // Into the last camera's own part of its target.
        const bool keepViewport = camera && state.IsLastCamera();
        if (keepViewport)
        {
            int32_t v[4];
            camera->GetIntScreenViewportRect(v);
            RenderTexture::SetActiveTarget(destination, 0, -1, 0, 0);
            device.SetViewport(RectInt{v[0], v[1], v[2], v[3]});
        }
        BlitTexture(context, source, destination, 0, scale, offset, keepViewport);
        device.SetViewport(saved);
    }
    return state.IsLastCamera() ? state.GetFinalTarget() : state.GetTargetTexture();
}

namespace
{
void ForgetBlitMaterialsCallback(void*)
{
    ForgetBlitMaterials();
}
RegisterRuntimeInitializeAndCleanup s_BlitMaterialCleanup(nullptr, &ForgetBlitMaterialsCallback, 0);
} // namespace
