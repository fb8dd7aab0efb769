// A camera rendered once per cube face into a temporary texture at 90
// degrees and aspect 1, each face copied into the target: a cube render
// texture's face, or a readable cube map's face pixels.
#include "engine/camera/CameraCubemap.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraCullingResults.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/CameraStack.h"
#include "engine/camera/ImageEffects.h"
#include "engine/core/log/LogReport.h"
#include "engine/meshes/renderers/IntermediateRenderer.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/textures/Cubemap.h"
#include "engine/textures/RenderTexture.h"
#include "engine/textures/TempRenderTexturePool.h"
#include "engine/textures/TextureCopy.h"
#include "engine/textures/TextureFormat.h"

const Vector3f kCubeFaceBasis[6][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},  {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};

Matrix4x4f CubeFaceWorldToCamera(int32_t face, const Vector3f& position)
{
    Matrix4x4f m;
    m.MakeIdentity();
    if (face < 0 || face > 5)
        return m;
    for (int r = 0; r < 3; ++r)
    {
        const Vector3f& row = kCubeFaceBasis[face][r];
        m.Get(r, 0) = row.x;
        m.Get(r, 1) = row.y;
        m.Get(r, 2) = row.z;
        m.Get(r, 3) = -(row.x * position.x + row.y * position.y + row.z * position.z);
    }
    return m;
}

namespace
{
// Formats a cube map's faces can be read back into.
bool IsCubeReadbackFormat(int32_t format)
{
    return format == kTexFormatRGBA32 || format == kTexFormatARGB32 || format == kTexFormatRGB24 ||
           format == kTexFormatRGBAFloat || format == kTexFormatRGBAHalf;
}

RenderTexture* SmallTemp(TempRenderTexturePool& pool, int32_t size, int32_t format)
{
    RenderTextureDesc desc;
    desc.width = desc.height = size;
    desc.depthFormat = 0;
    desc.colorFormat = format;
    desc.flags = 0;
    return pool.GetTempBufferByDesc(desc);
}

void ReportCameraError(const char* message, const Camera& camera)
{
    LogReport(message, 0, __FILE__, __LINE__, kLogModeError, camera.GetInstanceID());
}
} // namespace

bool Camera::RenderToCubemap(Texture* target, uint32_t faceMask, int32_t renderScale)
{
    Cubemap* cubemap = target && target->Is<Cubemap>() ? static_cast<Cubemap*>(target) : nullptr;
    RenderTexture* cubeTexture =
        !cubemap && target && target->Is<RenderTexture>() ? static_cast<RenderTexture*>(target) : nullptr;
    if (!IsGfxDeviceCreated())
        return false;
    GfxDevice& device = GetGfxDevice();
    int32_t workingFormat = kRTFormatARGB32;
    if (cubemap)
    {
        if (!cubemap->IsReadable())
        {
            ErrorString("Unable to render to cubemap, make sure it's marked as'Readable'");
            return false;
        }
        if (!IsCubeReadbackFormat(cubemap->GetTextureFormat()))
        {
            ReportCameraError("Unsupported texture format to render to cubemap - needs to be RGBA32, ARGB32, RGB24, "
                              "RGBAFloat or RGBAHalf",
                              *this);
            return false;
        }
        workingFormat = device.GetDefaultRenderTextureFormat();
    }
    else if (cubeTexture)
    {
        if (cubeTexture->GetDimension() != kTexDimCUBE)
        {
            ReportCameraError("Render texture must be a cubemap", *this);
            return false;
        }
        workingFormat = cubeTexture->GetColorFormat();
    }
    else
    {
        ReportCameraError("A valid Cubemap texture or render texture must be provided", *this);
        return false;
    }
    if (cubeTexture && !GetGfxCaps().hasRenderToCubemap)
        return false;
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    if (!device.IsValidState())
    {
        if (beganFrame)
            device.EndFrame();
        return false;
    }

    PrepareSceneForRender();
    const int32_t scale = renderScale < 1 ? 1 : renderScale;
    const int32_t size = target->GetDataWidth();
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    // Drawn the device's way up, as the cube's faces are read: no flip, and
    // no mips of its own.
    RenderTextureDesc desc;
    desc.width = desc.height = size * scale;
    desc.depthFormat = 2;
    desc.colorFormat = workingFormat;
    desc.antiAliasing = cubeTexture ? cubeTexture->GetAntiAliasing() : 1;
    desc.flags = cubeTexture ? (cubeTexture->GetFlags() & kRTFlagSRGB) : 0u;
    RenderTexture* temp = pool ? pool->GetTempBufferByDesc(desc) : nullptr;
    if (!temp || (!temp->IsCreated() && !temp->Create()))
    {
        ReportCameraError("Error while rendering to cubemap - failed to get temporary render texture", *this);
        if (temp)
            pool->ReleaseTempBuffer(temp);
        if (beganFrame)
            device.EndFrame();
        return false;
    }

    // What the capture changes, put back afterwards.
    const RectInt viewport = device.GetViewport();
    const RectInt scissor = device.GetScissorRect();
    const bool scissorOn = device.IsScissorEnabled();
    const Matrix4x4f view = device.GetViewMatrix(), projection = device.GetProjectionMatrix(),
                     world = device.GetWorldMatrix();
    const InstanceID savedTarget = m_TargetTexture;
    const int32_t savedPath = m_RenderingPath;
    const float savedFov = m_FieldOfView, savedAspect = m_Aspect;
    const uint8_t savedImplicitAspect = m_ImplicitAspect;
    const uint8_t savedImplicitView = m_ImplicitWorldToCameraMatrix;
    RenderTexture* const savedCurrent = m_CurrentTargetTexture;

    m_TargetTexture = temp->GetInstanceID();
    m_FieldOfView = 90.0f;
    m_LastFieldOfView = 0.0f;
    m_Aspect = 1.0f;
    m_ImplicitAspect = 0;
    SetProjectionDirty();
    const int32_t path = GetRenderingPath();
    if (path != 1 && path != 3)
        m_RenderingPath = 1;

    Transform* transform = GetGameObjectPtr() ? GetGameObjectPtr()->QueryComponent<Transform>() : nullptr;
    const Vector3f position = transform ? transform->GetPosition() : Vector3f(0, 0, 0);
    ShaderPassContext* globalContext = GetGlobalShaderPassContextPtr();
    static ShaderPassContext s_Empty;
    ShaderPassContext& context = globalContext ? *globalContext : s_Empty;
    if (cubeTexture)
    {
        // Its faces are not discarded first: a discard waits for the next
        // bind, which the face copies never make, and would then drop a face
        // they wrote.
        if (!cubeTexture->IsCreated())
            cubeTexture->Create();
    }
    {
        ScopedSingleCameraStack single(*this);
        // The face rotations keep their handedness where a camera's own view
        // flips Z: front faces wind the other way.
        device.SetInvertCulling(true);
        for (int32_t face = 0; face < 6; ++face)
        {
            if ((faceMask & (1u << face)) == 0)
                continue;
            m_CurrentTargetTexture = temp;
            SetWorldToCameraMatrix(CubeFaceWorldToCamera(face, position));
            CameraCullingResults results;
            CullForScriptRender(nullptr, results);
            UpdateVelocity();
            Render(results, context, nullptr, kCameraRenderForce | 4u, &DefaultPerformRender);
            ClearCameraIntermediateRenderers(GetInstanceID());
            if (cubeTexture)
            {
                // Same size: the face is a plain copy; a larger capture is
                // filtered down through the blit.
                bool copied = false;
                if (scale == 1 && cubeTexture->IsCreated())
                    copied = GraphicsCopyTextureElementMip(temp, 0, 0, cubeTexture, face, 0);
                if (!copied)
                {
                    if (Material* blit = GetBlitMaterial(kBlitMaterialCopy))
                    {
                        const float one[2] = {1.0f, 1.0f}, zero[2] = {0.0f, 0.0f};
                        RenderTexture::SetActiveTarget(cubeTexture, 0, face, 0, 0);
                        device.SetNoLoadHintOnCurrentTarget();
                        BlitTextureWithMaterial(context, temp, cubeTexture, 0, *blit, 0, 3, face, one, zero);
                    }
                }
            }
            else if (scale < 2)
            {
                RenderTexture::SetActiveTarget(temp, 0, -1, 0, 0);
                cubemap->ReadPixels(face, 0, 0, size, size, 0, 0, 0);
            }
            else if (RenderTexture* small = SmallTemp(*pool, size, workingFormat))
            {
                if (Material* blit = GetBlitMaterial(kBlitMaterialCopy))
                {
                    const float one[2] = {1.0f, 1.0f}, zero[2] = {0.0f, 0.0f};
                    BlitTextureWithMaterial(context, temp, small, 0, *blit, 0, 3, -1, one, zero);
                    RenderTexture::SetActiveTarget(small, 0, -1, 0, 0);
                    cubemap->ReadPixels(face, 0, 0, size, size, 0, 0, 0);
                }
                pool->ReleaseTempBuffer(small);
            }
            else
                ReportCameraError("Error while rendering to cubemap - failed to get temporary render texture", *this);
        }
        device.SetInvertCulling(false);
    }

    m_ImplicitWorldToCameraMatrix = savedImplicitView;
    m_RenderingPath = savedPath;
    m_FieldOfView = savedFov;
    m_Aspect = savedAspect;
    m_ImplicitAspect = savedImplicitAspect;
    SetProjectionDirty();
    m_TargetTexture = savedTarget;
    m_CurrentTargetTexture = savedCurrent;
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
    device.SetViewport(viewport);
    if (scissorOn)
        device.SetScissorRect(scissor);
    else
        device.DisableScissor();
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    pool->ReleaseTempBuffer(temp);
    if (cubemap)
    {
        cubemap->SetStoredColorSpace(1);
        cubemap->UploadToGPU();
    }
    if (beganFrame)
        device.EndFrame();
    return true;
}
