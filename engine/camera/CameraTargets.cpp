// Where a camera draws: its target texture, explicit colour and depth
// surfaces, or the back buffer; and how cameras let go of a texture or a
// surface that is going away.
#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/CameraStack.h"
#include "engine/core/log/LogReport.h"
#include "engine/textures/RenderTargets.h"
#include "engine/textures/RenderTexture.h"

// While a camera draws into a texture that is neither its own target nor its first buffer texture,
// the rectangle is that whole texture: 640 by 360 gives (0, 0, 640, 360). Otherwise, also with no
// current texture, the screen viewport rectangle applies.
Rectf Camera::GetCameraTargetRect() const
{
    RenderTexture* current = m_CurrentTargetTexture;
    if (current && current->GetInstanceID() != m_TargetTexture && current != m_TargetBufferTextures[0])
        return {0, 0, float(current->GetWidth()), float(current->GetHeight())};
    return GetScreenViewportRect();
}

// Goes through SetTargetBuffers with a single colour surface. A null texture stands for the back
// buffer; with no graphics device yet both surfaces stay null, and ApplyTargetBuffers fills them
// in from the device when it binds.
void Camera::SetTargetBuffersFromTexture(RenderTexture* texture)
{
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    if (texture)
    {
        texture->Create();
        color = texture->GetColorSurface();
        depth = texture->GetDepthSurface();
    }
    else if (IsGfxDeviceCreated())
    {
        color = GetGfxDevice().GetBackBufferColorSurface();
        depth = GetGfxDevice().GetBackBufferDepthSurface();
    }
    RenderTexture* textures[1] = {texture};
    SetTargetBuffers(texture, 1, &color, depth, textures);
    // Cleared after the call because SetTargetBuffers leaves the flag alone, also when it returns
    // early; left set, ApplyTargetBuffers would go on preferring the stored depth surface.
    m_UseExplicitDepthSurface = 0;
}

void Camera::SetTargetBuffers(RenderTexture* texture, int32_t count, RenderSurfaceBase* const* colors,
                              RenderSurfaceBase* depth, RenderTexture* const* textures)
{
    count = count < 0 ? 0 : (count > 8 ? 8 : count);
    const InstanceID id = texture ? texture->GetInstanceID() : 0;
    // The same texture again counts as no change, whatever surfaces come with it. Without a
    // texture, ID 0 on both sides proves nothing, so count, depth and each colour surface are
    // compared as well.
    if (id == m_TargetTexture)
    {
        bool same = count == m_TargetColorSurfaceCount && depth == m_TargetDepthSurface;
        for (int32_t i = 0; same && i < count; ++i)
            same = colors[i] == m_TargetColorSurfaces[i];
        if (texture || same)
            return;
    }
    const bool added = IsAddedToManager();
    CameraManager* manager = GetCameraManagerPtr();
    const bool wasCurrent = added && manager && manager->GetCurrentCameraID() == GetInstanceID();
    // Read before the fields are overwritten: it describes the target the camera is leaving.
    const bool hadTarget = m_TargetTexture != 0 || m_TargetBufferTextures[0] != nullptr;

    m_TargetTexture = id;
    m_CurrentTargetTexture = texture;
    // All eight slots are written, so a shorter list leaves no pointers from a longer one: going
    // from three surfaces to one nulls slots 1 to 7.
    for (int32_t i = 0; i < 8; ++i)
    {
        m_TargetColorSurfaces[i] = i < count ? colors[i] : nullptr;
        m_TargetBufferTextures[i] = i < count && textures ? textures[i] : nullptr;
    }
    m_TargetColorSurfaceCount = count;
    m_TargetDepthSurface = depth;
    if (m_ImplicitAspect)
        ResetAspect();

    if (!added || !manager)
        return;
    // A camera switching targets in the middle of its own render keeps its
    // place; the stack it renders in now draws into the new texture.
    if (wasCurrent && m_IsRendering && hadTarget && (texture || m_TargetBufferTextures[0]))
    {
        if (CameraStackRenderingState* state = manager->GetCurrentStackState())
            state->SetTargetTexture(texture ? texture : m_TargetBufferTextures[0]);
        return;
    }
    // The target decides between the off-screen and on-screen lists.
    manager->RemoveCamera(this);
    manager->AddCamera(this);
}

// Binds the camera's surfaces and returns whether the first colour surface is the back buffer's. A
// current texture wins over the stored surface list, an explicit depth surface wins over the depth
// of either, and the back buffer comes last.
bool Camera::ApplyTargetBuffers()
{
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceBase* colors[8] = {};
    RenderSurfaceBase* depth = nullptr;
    RenderTexture* textures[8] = {};
    int32_t count = 1;
    if (m_CurrentTargetTexture)
    {
        if (!m_CurrentTargetTexture->IsCreated())
            m_CurrentTargetTexture->Create();
        colors[0] = m_CurrentTargetTexture->GetColorSurface();
        depth = m_CurrentTargetTexture->GetDepthSurface();
        textures[0] = m_CurrentTargetTexture;
    }
    else
    {
        // A count of 0 still binds one slot, whose null colour becomes the back buffer below.
        count = m_TargetColorSurfaceCount < 1 ? 1 : m_TargetColorSurfaceCount;
        for (int32_t i = 0; i < count; ++i)
        {
            colors[i] = m_TargetColorSurfaces[i];
            textures[i] = m_TargetBufferTextures[i];
        }
        depth = m_TargetDepthSurface;
        if (!m_UseExplicitDepthSurface)
            m_CurrentTargetTexture = m_TargetBufferTextures[0];
    }
    if (m_UseExplicitDepthSurface)
        depth = m_TargetDepthSurface;
    if (!colors[0])
        colors[0] = device.GetBackBufferColorSurface();
    if (!depth)
        depth = device.GetBackBufferDepthSurface();
    SetRenderTargetsFromSurfaces(count, colors, depth, textures, 0, -1, 0, 0);
    return colors[0] && colors[0]->backBuffer;
}

// Detaches cameras from a surface or texture about to go. Either argument may be null and then
// matches nothing, so null slots in a camera are not taken for hits.
void CameraTargetReleaseCheck(RenderSurfaceBase* surface, RenderTexture* texture)
{
    for (size_t i = 0; i < GetAllCamerasCount(); ++i)
    {
        Camera* camera = GetAllCamerasAt(i);
        if (!camera)
            continue;
        const bool matchesTarget = texture && texture->GetInstanceID() == camera->m_TargetTexture;
        const bool matchesCurrent = texture && texture == camera->m_CurrentTargetTexture;
        bool inColor = false;
        for (int32_t c = 0; c < camera->m_TargetColorSurfaceCount && c < 8; ++c)
            inColor = inColor || (surface && camera->m_TargetColorSurfaces[c] == surface);
        const bool depthMatch = surface && camera->m_TargetDepthSurface == surface;
        if (depthMatch || matchesTarget || inColor)
        {
            // Null here makes ApplyTargetBuffers pick the back buffer. The count of one keeps the
            // loops off slots 1 to 7, which are not cleared here.
            camera->m_TargetColorSurfaces[0] = nullptr;
            camera->m_TargetDepthSurface = nullptr;
            camera->m_TargetColorSurfaceCount = 1;
        }
        if (matchesCurrent)
            camera->m_CurrentTargetTexture = nullptr;
        // The camera must not keep a pointer to a texture that is going away.
        for (RenderTexture*& buffer : camera->m_TargetBufferTextures)
            if (texture && buffer == texture && (inColor || depthMatch || matchesTarget))
                buffer = nullptr;
        // Cameras with a target texture are left out: CameraTargetTextureReleaseCheck reports them
        // with its own message.
        if ((inColor || depthMatch) && camera->m_TargetTexture == 0 && camera->GetEnabled())
            LogReport("Releasing render texture whose render buffer is set as Camera's target buffer with "
                      "Camera.SetTargetBuffers!",
                      0, __FILE__, __LINE__, kLogModeError, camera->GetInstanceID());
    }
}

void CameraTargetTextureReleaseCheck(RenderTexture* texture)
{
    if (!texture)
        return;
    const InstanceID id = texture->GetInstanceID();
    for (size_t i = 0; i < GetAllCamerasCount(); ++i)
    {
        Camera* camera = GetAllCamerasAt(i);
        if (!camera || camera->m_TargetTexture != id)
            continue;
        // This is a full change of target, so a camera known to the manager is also filed again in
        // its lists. SetTargetBuffers does not touch the current stack's state when the new target
        // is null; that follows after the loop.
        camera->SetTargetBuffersFromTexture(nullptr);
        if (camera->GetEnabled())
            LogReport("Releasing render texture that is set as Camera.targetTexture!", 0, __FILE__, __LINE__,
                      kLogModeError, camera->GetInstanceID());
    }
    // A stack drawing into the texture (a handler may destroy it mid-render)
    // draws into nothing rather than into the freed texture.
    if (CameraManager* manager = GetCameraManagerPtr())
        if (CameraStackRenderingState* state = manager->GetCurrentStackState();
            state && state->GetKey().targetTexture == texture)
            state->SetTargetTexture(nullptr);
}
