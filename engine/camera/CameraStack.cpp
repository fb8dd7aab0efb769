/*
 * Splits an ordered camera list into runs that draw to the same place, then decides where each run
 * renders and lends it the textures it needs. BuildCameraStacks makes the runs, and a
 * CameraStackRenderingState takes one through Begin, or a lone camera through BeginSingleCamera.
 * Both copy flags and key into the state and fix a target kind, which the target getters then
 * follow. The intermediate and the temporaries are created on first request and held until
 * ReleaseTemporaries or Reset. ScopedSingleCameraStack installs such a state in the camera manager
 * for one camera and puts the previous one back.
 */
#include "engine/camera/CameraStack.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/core/log/LogReport.h"
#include "engine/textures/RenderTexture.h"
#include "engine/textures/TextureFormat.h"

#include <cstdio>

namespace
{
// Gives null for a zero id, for an id that finds no object and for an object of another type, so
// callers need only one null check.
Camera* ResolveCamera(InstanceID id)
{
    Object* o = id ? InstanceIDToObject(id) : nullptr;
    return o && o->Is<Camera>() ? static_cast<Camera*>(o) : nullptr;
}

// The first tier's settings stand for the device's tier.
TierGraphicsSettings CurrentTierSettings()
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    return settings ? settings->GetTierSettings(0) : TierGraphicsSettings{};
}

bool IsDeferredPath(int32_t path)
{
    return path == 2 || path == 3;
}

RenderTexture* ResolvedTargetTexture(const Camera& camera)
{
    Object* o = camera.GetTargetTexture();
    return o && o->Is<RenderTexture>() ? static_cast<RenderTexture*>(o) : nullptr;
}
} // namespace

CameraStackKey ComputeCameraStackKey(const Camera& camera)
{
    CameraStackKey key{};
    key.viewport = camera.GetNormalizedViewportRect();
    key.targetTexture = ResolvedTargetTexture(camera);
    // Without a device this stays null, and the loop below then counts each non-null surface
    // within the camera's count.
    RenderSurfaceBase* backBuffer = IsGfxDeviceCreated() ? GetGfxDevice().GetBackBufferColorSurface() : nullptr;
    for (int32_t i = 0; i < 8; ++i)
    {
        key.colorSurfaces[i] = camera.GetTargetColorSurface(i);
        // All eight slots go into the key, but only real off-screen surfaces are counted. With a
        // surface count of 2 and slots {back buffer, S}, explicitColorCount becomes 1.
        if (i < camera.GetTargetColorSurfaceCount() && key.colorSurfaces[i] && key.colorSurfaces[i] != backBuffer)
            ++key.explicitColorCount;
    }
    key.depthSurface = camera.GetTargetDepthSurface();
    key.targetDisplay = camera.GetTargetDisplay();
    key.stereo = camera.GetStereoEnabled() ? 1 : 0;
    key.singlePassStereoMode = 0;
    return key;
}

bool operator==(const CameraStackKey& a, const CameraStackKey& b)
{
    // The viewport is compared exactly, with no tolerance, so the slightest difference starts a
    // new stack.
    if (a.viewport.x != b.viewport.x || a.viewport.y != b.viewport.y || a.viewport.width != b.viewport.width ||
        a.viewport.height != b.viewport.height)
        return false;
    for (int32_t i = 0; i < 8; ++i)
        if (a.colorSurfaces[i] != b.colorSurfaces[i])
            return false;
    return a.targetTexture == b.targetTexture && a.explicitColorCount == b.explicitColorCount &&
           a.depthSurface == b.depthSurface && a.targetDisplay == b.targetDisplay && a.stereo == b.stereo &&
           a.singlePassStereoMode == b.singlePassStereoMode;
}

// Only neighbours are merged, which keeps the drawing order: cameras with keys A, A, B, A give
// three stacks, not two.
void BuildCameraStacks(const dynamic_array<InstanceID>& cameras, dynamic_array<CameraStack>& stacks)
{
    stacks.clear();
    for (InstanceID id : cameras)
    {
        Camera* camera = ResolveCamera(id);
        // Skipped cameras don't end a run: A, a disabled B, then A still make one stack.
        if (!camera || !camera->GetEnabled())
            continue;
        const CameraStackKey key = ComputeCameraStackKey(*camera);
        if (stacks.empty() || !(stacks.back().key == key))
            stacks.emplace_back();
        CameraStack& stack = stacks.back();
        stack.cameras.push_back(id);
        // One camera is enough to set this for the whole stack, and later cameras can't clear it.
        // The flags below accumulate the same way.
        if (!stack.needsIntermediate)
            stack.needsIntermediate = camera->HasImageEffects() ? 1 : uint8_t(camera->GetForceIntoRT());
        stack.hdr |= uint8_t(camera->GetHDR());
        stack.msaa |= uint8_t(camera->GetAllowMSAA());
        stack.hasCommandBuffers |= uint8_t(camera->HasCommandBuffers());
        stack.deferred |= uint8_t(IsDeferredPath(camera->GetRenderingPath()));
        stack.key = key;
    }
    // These limits wait until all cameras are in, because a later one can change the stack. A
    // forward camera with MSAA followed by a deferred one leaves deferred 1 and msaa 0.
    const bool tierHDR = CurrentTierSettings().useHDR;
    for (CameraStack& stack : stacks)
    {
        if (stack.deferred || GetMSAASampleCount() <= 1)
            stack.msaa = 0;
        if (!tierHDR)
            stack.hdr = 0;
    }
}

int32_t GetMSAASampleCount()
{
    if (GetGfxCaps().gles.maxSamples <= 1)
        return 1;
    const CameraHostServices& host = GetCameraHostServices();
    // The host callback is optional and counts as 1 when unset. The result is held to 1..8, so 0
    // becomes 1 and 16 becomes 8.
    const int32_t samples = host.qualityAntiAliasing ? host.qualityAntiAliasing() : 1;
    return samples < 1 ? 1 : (samples > 8 ? 8 : samples);
}

int32_t ChooseStackColorFormat(bool hdr, bool deferred, uint32_t flags)
{
    const GraphicsCaps& caps = GetGfxCaps();
    const TierGraphicsSettings tier = CurrentTierSettings();
    const bool deferredOnRenderer8 = deferred && IsGfxDeviceCreated() && GetGfxDevice().GetRenderer() == 8;
    // HDR needs the tier, the caller and the renderer to agree; otherwise the choice goes straight
    // to the formats below.
    if (tier.useHDR && hdr && !deferredOnRenderer8)
    {
        if (tier.hdrMode == 1 && caps.SupportsRenderTextureFormat(kRTFormatARGBHalf))
            return kRTFormatARGBHalf;
        if (tier.hdrMode == 2 && caps.SupportsRenderTextureFormat(22))
            return 22;
        // Reached when the tier's preferred format is unsupported or its mode is neither 1 nor 2.
        // With hdrMode 2 and no support for 22, this still yields ARGBHalf if the device has it.
        if (caps.SupportsRenderTextureFormat(kRTFormatARGBHalf))
            return kRTFormatARGBHalf;
    }
    // Bit 0 of flags rules out format 8, leaving 7, which is returned without a capability query.
    if ((flags & 1) == 0 && caps.SupportsRenderTextureFormat(8))
        return 8;
    return 7;
}

// ---------------------------------------------------------------- state

void CameraStackRenderingState::Reset()
{
    // Textures must go back while the slots still point to them.
    ReleaseTemporaries();
    for (RenderTexture*& t : m_Temporaries)
        t = nullptr;
    m_TargetKind = kStackTargetIntermediate;
    m_CurrentCamera = m_FirstCamera = m_LastCamera = nullptr;
    m_Key = CameraStackKey{};
    m_CurrentEye = 0;
    m_NeedsIntermediate = m_HDR = m_Deferred = m_MSAA = m_FirstStack = m_HasCommandBuffers = false;
}

// Neither sets m_CurrentCamera nor releases anything; textures already held stay until
// ReleaseTemporaries or Reset.
void CameraStackRenderingState::Begin(const CameraStack& stack, bool firstStack)
{
    m_NeedsIntermediate = stack.needsIntermediate != 0;
    m_HDR = stack.hdr != 0;
    m_Deferred = stack.deferred != 0;
    m_MSAA = stack.msaa != 0;
    m_HasCommandBuffers = stack.hasCommandBuffers != 0;
    m_Key = stack.key;
    m_FirstStack = firstStack;
    // Must follow the assignments above, since the choice reads the flags and key from this state.
    m_TargetKind = ChooseStackTargetKind(*this);
    m_FirstCamera = stack.cameras.empty() ? nullptr : ResolveCamera(stack.cameras.front());
    m_LastCamera = stack.cameras.empty() ? nullptr : ResolveCamera(stack.cameras.back());
}

// Applies to one camera the same tier HDR and deferred MSAA limits that BuildCameraStacks applies
// to a stack.
void CameraStackRenderingState::BeginSingleCamera(Camera& camera)
{
    m_FirstStack = true;
    m_NeedsIntermediate = camera.HasImageEffects() ? true : camera.GetForceIntoRT();
    m_HDR = camera.GetHDR() && CurrentTierSettings().useHDR;
    m_Deferred = IsDeferredPath(camera.GetRenderingPath());
    m_MSAA = !m_Deferred && camera.GetAllowMSAA() && GetMSAASampleCount() > 1;
    m_HasCommandBuffers = camera.HasCommandBuffers();
    m_Key = ComputeCameraStackKey(camera);
    m_CurrentCamera = m_FirstCamera = m_LastCamera = &camera;
    m_TargetKind = ChooseStackTargetKind(*this);
    // Comes last because it depends on the target kind and may allocate the intermediate from the
    // flags set above.
    camera.SetCurrentTargetTexture(GetTargetTexture());
}

StackTargetKind ChooseStackTargetKind(const CameraStackRenderingState& state)
{
    const CameraStackKey& key = state.m_Key;
    if (RenderTexture* target = key.targetTexture)
    {
        const int32_t format = target->GetColorFormat();
        // An HDR stack can't keep its range in a non-HDR texture, so it goes through an
        // intermediate; format 9 and depth formats are exempt.
        if (!IsHDRRenderTextureFormat(format) && state.m_HDR && format != 9 && !IsDepthRenderTextureFormat(format))
            return kStackTargetIntermediate;
        // Deferred rendering doesn't draw straight into a multisampled texture: antialiasing 4
        // gives an intermediate, 1 gives the texture itself.
        return state.m_Deferred && target->GetAntiAliasing() > 1 ? kStackTargetIntermediate : kStackTargetTexture;
    }
    // Explicit surfaces win over image effects and HDR, but not over deferred.
    if (!state.m_Deferred && key.explicitColorCount > 0)
        return kStackTargetTexture;
    if (state.m_NeedsIntermediate || state.m_HDR)
        return kStackTargetIntermediate;
    return state.m_Deferred ? kStackTargetIntermediate : kStackTargetBackBuffer;
}

RenderTexture* CameraStackRenderingState::GetTargetTexture()
{
    switch (m_TargetKind)
    {
    case kStackTargetTexture:
        // Null when the kind came from explicit surfaces instead of a texture.
        return m_Key.targetTexture;
    case kStackTargetBackBuffer:
        return nullptr;
    default:
        break;
    }
    if (!m_Intermediate.IsAllocated())
    {
        // The current camera's pixel size, its multisampling, the stack's format.
        RenderTextureDesc desc;
        desc.width = -1;
        desc.height = -1;
        desc.antiAliasing = m_MSAA ? GetMSAASampleCount() : 1;
        desc.volumeDepth = 1;
        // The flag 1 excludes format 8, so a non-HDR intermediate gets format 7.
        desc.colorFormat = ChooseStackColorFormat(m_HDR, m_Deferred, 1);
        desc.depthFormat = kDepthFormatMin24bits_Stencil;
        desc.dimension = kTexDim2D;
        desc.shadowSamplingMode = 2;
        desc.flags = 0x86;
        m_Intermediate.Allocate(desc);
    }
    return m_Intermediate.IsEmpty() ? nullptr : m_Intermediate.GetEye(m_CurrentEye);
}

RenderTexture* CameraStackRenderingState::GetStackTargetTexture(bool final)
{
    switch (m_TargetKind)
    {
    case kStackTargetBackBuffer:
        return nullptr;
    case kStackTargetTexture:
        if (m_Key.targetTexture)
            return m_Key.targetTexture;
        // Explicit surfaces: cameras before the last get their own buffer 0, the last gets null.
        return m_CurrentCamera && !IsLastCamera() ? m_CurrentCamera->GetTargetBufferTexture(0) : nullptr;
    default:
        break;
    }
    // Only the last camera's final pass leaves the intermediate. Of three cameras, the first two
    // stay in it even when final is true.
    if (final && IsLastCamera())
        return ResolvedTargetTexture(*m_CurrentCamera);
    return GetIntermediateTexture();
}

// Unlike GetStackTargetTexture, this answers with the camera's own texture even while the stack
// draws to an intermediate.
RenderTexture* CameraStackRenderingState::GetFinalTarget() const
{
    if (m_TargetKind == kStackTargetBackBuffer || !m_CurrentCamera)
        return nullptr;
    return ResolvedTargetTexture(*m_CurrentCamera);
}

RenderTexture* CameraStackRenderingState::GetTemporary(int32_t index, int32_t width, int32_t height,
                                                       int32_t depthFormat, int32_t colorFormat, uint32_t creationFlags,
                                                       int32_t readWrite, int32_t antiAliasing)
{
    // Index 1 stands for whatever is active now. It is never stored in a slot, so
    // ReleaseTemporaries won't hand back a texture the pool didn't lend here.
    if (index == 1)
        return RenderTexture::GetActiveTexture(0);
    if (index < 0 || index >= kTemporaryCount)
        return nullptr;
    // The first request decides size and format: after 256x256, asking for 512x512 at the same
    // index returns the 256x256 texture until release.
    if (m_Temporaries[index])
        return m_Temporaries[index];
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    RenderTexture* texture = pool ? pool->GetTempBuffer(width, height, depthFormat, colorFormat, creationFlags, 1,
                                                        readWrite, antiAliasing, 0)
                                  : nullptr;
    if (!texture)
    {
        char message[192];
        std::snprintf(message, sizeof message,
                      "Failed to create temporary builtin render texture (type %i size %ix%i color format %i depth "
                      "format %i)",
                      index, width, height, colorFormat, depthFormat);
        LogReport(message, 0, __FILE__, __LINE__, kLogModeScriptingWarning);
    }
    // A failure stores null, so the next request tries again and warns again.
    m_Temporaries[index] = texture;
    return texture;
}

void CameraStackRenderingState::ReleaseTemporaries()
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    for (RenderTexture*& t : m_Temporaries)
    {
        if (t && pool)
            pool->ReleaseTempBuffer(t);
        // Clearing the slot makes a second call harmless, as when Reset follows a release.
        t = nullptr;
    }
    if (m_Intermediate.IsAllocated())
        m_Intermediate.Release();
}

// ---------------------------------------------------------------- one camera on demand

ScopedSingleCameraStack::ScopedSingleCameraStack(Camera& camera)
{
    CameraManager& manager = GetCameraManager();
    // Saved before being replaced, so nested scopes unwind in reverse order.
    m_PreviousCamera = manager.GetCurrentCameraID();
    m_PreviousState = manager.GetCurrentStackState();
    manager.SetCurrentCamera(&camera);
    manager.SetCurrentStackState(&m_State);
    m_State.BeginSingleCamera(camera);
}

ScopedSingleCameraStack::~ScopedSingleCameraStack()
{
    m_State.ReleaseTemporaries();
    // The pointer form allows for the manager being gone by now; the textures are released either
    // way.
    if (CameraManager* manager = GetCameraManagerPtr())
    {
        manager->SetCurrentCameraID(m_PreviousCamera);
        manager->SetCurrentStackState(m_PreviousState);
    }
}
