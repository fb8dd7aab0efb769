// The per-render depth texture a camera makes for its
// shaders: borrowed from the temporary pool, drawn from the camera's opaque
// nodes, published as global shader textures and handed back when the
// render ends.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraCullingResults.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/renderloops/DepthPass.h"
#include "engine/camera/renderloops/ForwardShadows.h"
#include "engine/camera/renderloops/RenderLoop.h"
#include "engine/camera/renderloops/RenderPassHelpers.h"
#include "engine/camera/renderloops/ReplacementPass.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/objects/persistence/PPtr.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/TextureBinding.h"
#include "engine/textures/RenderTargets.h"
#include "engine/textures/RenderTexture.h"
#include "engine/textures/TempRenderTexturePool.h"

namespace
{
// The builtin keyword of soft particles ("SOFTPARTICLES_ON").
constexpr int32_t kKeywordSoftParticles = 21;

bool IsDeferredPath(int32_t path)
{
    return path == 2 || path == 3;
}

RenderTexture* BorrowCameraSizedTexture(int32_t colorFormat)
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    if (!pool)
        return nullptr;
    return pool->GetTempBuffer(-1, -1, kDepthFormatMin24bits_Stencil, colorFormat, 0, 0, 1, 1, 0);
}

void GiveBack(RenderTexture*& texture)
{
    if (texture)
        if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
            pool->ReleaseTempBuffer(texture);
    texture = nullptr;
}

void PublishGlobalTexture(ShaderPassContext& context, const char* name, const char* lastName, RenderTexture* texture)
{
    for (const char* n : {name, lastName})
    {
        ShaderTexturePropertyName property{FastPropertyName(n)};
        SetTextureFromObject(context.properties, property, texture ? texture->GetInstanceID() : 0);
    }
}

} // namespace

void Camera::UpdateDepthTextures(const RenderNodeQueue& queue, ShaderPassContext& context, uint32_t renderFlags)
{
    (void)renderFlags;
    // Soft particles fade where they meet the scene's depth: they may read it
    // only when this camera makes it (an orthographic camera never does).
    context.keywords.Disable(kKeywordSoftParticles);
    const CameraHostServices& host = GetCameraHostServices();
    const bool softParticles = !m_Orthographic && host.softParticles && host.softParticles();
    const bool deferred = IsDeferredPath(GetRenderingPath());
    if (softParticles && deferred)
        context.keywords.Enable(kKeywordSoftParticles);
    int32_t mode = m_DepthTextureMode;
    // The deferred paths' light passes rebuild each pixel's position from
    // the depth texture: such cameras make it unless the device reads depth
    // in those paths by itself (the depth-normals one is never made for them
    // here: the deferred shading path makes it from its G-buffer).
    const bool deferredDepth = GetGfxCaps().hasDeferredPathDepth;
    if (deferred && !deferredDepth)
        mode |= 1;
    // A directional light's shadows collected in screen space read the
    // scene's depth. A render with a replacement shader keeps that depth only
    // when the replacement can cast shadows (has a shadow-caster pass): any
    // other replacement draws nothing the shadows could be collected for.
    const Shader* replacement =
        m_CurrentCullingResults ? static_cast<const Shader*>(m_CurrentCullingResults->replacementShader) : nullptr;
    const bool replacementKeepsShadows = !replacement || replacement->GetShadowCasterPass() != nullptr;
    if (!deferred && m_CurrentCullingResults && replacementKeepsShadows &&
        GetShadowSystemServices().wantsScreenSpaceShadows(m_CurrentCullingResults))
        mode |= 1;
    if (deferred)
        mode &= deferredDepth ? ~3 : ~2;
    if (mode == 0 || !IsGfxDeviceCreated() || !IsValidToRender())
        return;
    if ((mode & 1) && softParticles)
        context.keywords.Enable(kKeywordSoftParticles);
    if (mode & 1)
        RenderDepthTexture(queue, context);
    if (mode & 2)
        RenderDepthNormalsTexture(queue, context);
}

void Camera::RenderDepthNormalsTexture(const RenderNodeQueue& queue, ShaderPassContext& context)
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (!settings)
        return;
    const BuiltinShaderSettings& builtin = settings->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals);
    Shader* shader = builtin.m_Mode == 0 ? nullptr : dynamic_object_cast<Shader>(PPtrToObject(builtin.m_Shader.id));
    if (!shader)
        return;
    GiveBack(m_DepthNormalsTexture);
    m_DepthNormalsTexture = BorrowCameraSizedTexture(kRTFormatARGB32);
    if (!m_DepthNormalsTexture)
        return;
    m_DepthNormalsTexture->SetName("Camera DepthNormalsTexture");
    m_DepthNormalsTexture->SetFilterMode(0);
    RenderTexture::SetActiveTarget(m_DepthNormalsTexture, 0, -1, 0, 0);
    // Facing the camera at the far plane where nothing is drawn.
    const float flat[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    ClearCurrentTarget(kGfxClearAll, flat, 1.0f, 0, context);
    SetupRender(context, GetWorldToCameraMatrix());
    ExecuteCameraRenderEvent(*this, kPreDepthNormalsTexture, context, nullptr);
    RenderReplacementPassForNodes(*this, queue, *shader, "RenderType", context);
    GetGfxDevice().SetMirroredFrontFace(false);
    PublishGlobalTexture(context, "_CameraDepthNormalsTexture", "_LastCameraDepthNormalsTexture",
                         m_DepthNormalsTexture);
    ExecuteCameraRenderEvent(*this, kPostDepthNormalsTexture, context, nullptr);
}

void Camera::RenderDepthTexture(const RenderNodeQueue& queue, ShaderPassContext& context)
{
    GiveBack(m_DepthTexture);
    m_DepthTexture = BorrowCameraSizedTexture(kRTFormatDepth);
    if (!m_DepthTexture)
        return;
    m_DepthTexture->SetName("Camera DepthTexture");
    m_DepthTexture->SetFilterMode(0);
    RenderTexture::SetActiveTarget(m_DepthTexture, 0, -1, 0, 0);
    const float white[4] = {1, 1, 1, 1};
    ClearCurrentTarget(kGfxClearAll, white, 1.0f, 0, context);
    SetupRender(context, GetWorldToCameraMatrix());
    ExecuteCameraRenderEvent(*this, kPreDepthTexture, context, nullptr);
    // The opaque nodes drawn with their own passes: what they write into
    // the depth buffer is the scene's depth.
    RenderDepthPassForNodes(*this, queue, context);
    GetGfxDevice().SetMirroredFrontFace(false);
    PublishGlobalTexture(context, "_CameraDepthTexture", "_LastCameraDepthTexture", m_DepthTexture);
    ExecuteCameraRenderEvent(*this, kPostDepthTexture, context, nullptr);
}

void Camera::ReleaseDepthTextures()
{
    GiveBack(m_DepthTexture);
    GiveBack(m_DepthNormalsTexture);
}

void Camera::ReleaseTemporaries()
{
    ReleaseDepthTextures();
    // Maps and masks serve every later pass of the render; in multi-pass
    // stereo the right eye's render (the last) reuses the left eye's.
    const bool multiPassStereo = IsStereoEnabled() && !(IsGfxDeviceCreated() && GetGfxDevice().GetSinglePassStereo());
    if (m_ShadowMapCache && !(multiPassStereo && m_StereoEye == 0))
        GetShadowSystemServices().clearShadowMapCache(m_ShadowMapCache);
    GiveBack(m_MotionVectorTexture);
}
