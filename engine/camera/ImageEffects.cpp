/*
 * Copies textures over whole render targets and runs a camera's image effects as a chain of such
 * passes. BlitTexture picks one of the cached builtin materials and hands over to
 * BlitTextureWithMaterial, which saves device state, binds the target, draws one quad per pass and
 * puts the state back. ImageEffectChain::Render leads the picture from effect to effect through
 * pooled temporaries, each released once the next effect has read it. The opaque and final entry
 * points at the end feed that chain with the textures of the camera stack. The material cache is
 * shared by all blits and is emptied at runtime cleanup.
 */
#include "engine/camera/ImageEffects.h"

#include <cmath>
#include <cstdio>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/CameraStack.h"
#include "engine/camera/DeviceMatrices.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/objects/GameObject.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/TextureBinding.h"
#include "engine/textures/RenderTargets.h"
#include "engine/textures/RenderTexture.h"
#include "engine/textures/TempRenderTexturePool.h"
#include "engine/textures/TextureFormat.h"

namespace
{
// The order must match BlitMaterialIndex, as GetBlitMaterial uses the index directly for both this
// table and the cache.
const char* const kBlitShaderNames[4] = {"Hidden/BlitCopy", "Hidden/VR/BlitTexArraySlice", "Hidden/BlitCopyDepth",
                                         "Hidden/ConvertTexture"};
Material* s_BlitMaterials[4] = {};

// The destination (or the back buffer) becomes the target; a destination
// that cannot be created stands for the back buffer.
void SetBlitTarget(RenderTexture* destination, int32_t depthSlice, uint32_t flags, int32_t cubeFace)
{
    // Read before anything is bound, because the binding below changes what is active. A
    // multisampled active target forces a bind even when bit 0 of the flags is clear.
    RenderTexture* active = RenderTexture::GetActiveTexture(0);
    const bool activeMultisampled = active && active->GetAntiAliasing() > 1;
    GfxDevice& device = GetGfxDevice();
    // Random-write targets are bound with the render targets: the blit binds
    // its own so that they stay beside the destination.
    if (!(flags & 1) && !activeMultisampled && !device.HasRandomWriteTargets())
        return;
    // The surfaces exist only once the texture is created, so this comes before they are fetched.
    if (destination && !destination->IsCreated() && !destination->Create())
        destination = nullptr;
    RenderSurfaceBase* color = destination ? destination->GetColorSurface() : device.GetBackBufferColorSurface();
    RenderSurfaceBase* depth = destination ? destination->GetDepthSurface() : device.GetBackBufferDepthSurface();
    const int32_t dimension = destination ? destination->GetDimension() : kTexDim2D;
    // Only layered textures have a slice to choose. A slice of 3 for a plain 2D target becomes 0,
    // while the -1 that DepthSliceFor gives for a 2D array passes through.
    if (dimension != kTexDim2DArray && dimension != kTexDim3D && dimension != kTexDimCubeArray)
        depthSlice = 0;
    RenderTexture* textures[1] = {destination};
    // The blit's bit 2 (keep the viewport) becomes bit 0 here, and bit 1 tells that the target
    // before was multisampled. Blit flags of 5 thus give 1, or 3 when leaving a multisampled
    // target.
    SetRenderTargetsFromSurfaces(1, &color, depth, textures, 0, cubeFace, depthSlice,
                                 ((flags & 4) ? 1u : 0u) | (activeMultisampled ? 2u : 0u));
}
} // namespace

void ForgetBlitMaterials()
{
    // The loop variable is a reference to the slot, so the cache itself is cleared and the next
    // GetBlitMaterial makes a new material.
    for (Material*& m : s_BlitMaterials)
        m = nullptr;
}

// A failure is not remembered: the slot stays null, so the next call looks for the shader again,
// and succeeds once it is loaded.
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
                             const float scale[2], const float offset[2], const char* label)
{
    Shader* shader = material.GetShader();
    ShaderLabShader* runtime = shader ? shader->GetShaderLabShader() : nullptr;
    // Every early return of this method comes before the device state is saved, so none of them
    // has anything to restore.
    if (!runtime || runtime->GetSubShaderCount() == 0 || !IsGfxDeviceCreated())
        return;
    const FastPropertyName mainTex("_MainTex");
    // A material that declares "_MainTex" gets the source even when the caller did not ask.
    // BlitTexture relies on this, as the flags it passes (1 or 5) leave bit 1 clear.
    if (!(flags & 2) && material.HasProperty(mainTex))
        flags |= 2;
    const int32_t passCount = int32_t(runtime->GetActiveSubShader().passes.size());
    // The passes form a half-open range. With 4 passes, -1 draws 0 to 3 (first 0, last 4), and
    // pass 2 draws only itself (first 2, last 3).
    int32_t first = 0, last = passCount;
    if (pass != -1)
    {
        if (pass < 0 || pass >= passCount)
        {
            char message[256];
            std::snprintf(message, sizeof message,
                          "Invalid pass number (%d) for Graphics.Blit (Material \"%s\" with %d passes)", pass,
                          label ? label : material.GetName(), passCount);
            ErrorString(message);
            return;
        }
        first = pass;
        last = pass + 1;
    }
    GfxDevice& device = GetGfxDevice();
    SavedDeviceMatrices savedMatrices;
    // From here to the end there is no return, so matrices, wireframe and keywords are put back
    // even when the quad cannot be filled. The render target is not put back: the destination
    // stays bound for the caller.
    SaveDeviceMatrices(savedMatrices, device);
    const bool wireframe = device.GetWireframe();
    // In wireframe the quad would cover only its edges instead of the whole target.
    device.SetWireframe(false);
    LoadFullScreenOrthoMatrix(device, -1.0f, 100.0f);
    Matrix4x4f identity;
    identity.MakeIdentity();
    device.SetWorldMatrix(identity);

    SetBlitTarget(destination, depthSlice, flags, cubeFace);
    // A texture rendered upside down carries a negative texel height.
    const bool flip = source && source->GetTexelSize().y < 0.0f;
    // The source reaches the passes through a sheet of the blit's own, applied
    // after each pass: the material keeps its texture for its other users.
    ShaderPropertySheet blitSheet(kMemTempAlloc);
    if (flags & 2)
    {
        // Without a source the property is still set, with instance ID 0, so the material's own
        // texture does not show through.
        ShaderTexturePropertyName record(mainTex);
        SetTextureWithScaleOffset(blitSheet, record, source ? source->GetInstanceID() : 0, scale, offset);
    }
    // The camera's depth textures are read over the eye being drawn: all of
    // them, as no head-mounted display gives an eye rectangle here.
    static const FastPropertyName kDepthScaleOffsets[] = {
        FastPropertyName("_CameraDepthTexture_ST"), FastPropertyName("_CameraDepthNormalsTexture_ST"),
        FastPropertyName("_LastCameraDepthTexture_ST"), FastPropertyName("_LastCameraDepthNormalsTexture_ST")};
    // Scale 1 and offset 0 leave the depth coordinates as they are.
    const float eyeScaleOffset[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    for (const FastPropertyName& name : kDepthScaleOffsets)
        blitSheet.SetVector(name, eyeScaleOffset);
    // Applying passes works on the caller's context, so its keywords are copied here and put back
    // after the last pass.
    const ShaderKeywordSet savedKeywords = context.keywords;
    DynamicVBOChunkHandle chunk;
    // A texture kept unresampled sits at the corner of a larger device
    // texture: the quad samples only its own texels.
    RectFloat sourceRect{0.0f, 0.0f, 1.0f, 1.0f};
    if (source && source->GetUsageMode() == kTexUsageNoResample && source->GetGLWidth() > 0 &&
        source->GetGLHeight() > 0)
    {
        // An image 300 texels wide in a device texture 512 wide gives 300 / 512, about 0.586, so
        // the quad stops at the image's edge. The size checks above keep the division from meeting
        // zero.
        sourceRect.width = float(source->GetDataWidth()) / float(source->GetGLWidth());
        sourceRect.height = float(source->GetDataHeight()) / float(source->GetGLHeight());
    }
    if (FillBlitQuad(device, flip, sourceRect, chunk))
    {
        // The quad is filled once and drawn again for each pass. The sheet follows every
        // ApplyPassWithContext, since applying the next pass may bring back the material's own
        // values, and the mask that call returns belongs to the draw of the same pass.
        for (int32_t p = first; p < last; ++p)
        {
            const uint32_t mask = material.ApplyPassWithContext(p, context);
            device.ApplyShaderProperties(blitSheet);
            DrawBlitQuad(device, mask, chunk);
        }
    }
    context.keywords = savedKeywords;
    device.SetWireframe(wireframe);
    RestoreDeviceMatrices(savedMatrices);
}

void BlitTexture(ShaderPassContext& context, Texture* source, RenderTexture* destination, int32_t depthSlice,
                 const float scale[2], const float offset[2], bool keepViewport)
{
    if (!source && destination)
    {
        int32_t x = 0, y = 0, w = destination->GetWidth(), h = destination->GetHeight();
        // With no current camera the grab covers the whole destination.
        if (Camera* camera = GetCameraManager().GetCurrentCamera())
        {
            const Rectf r = camera->GetCameraTargetRect();
            // The edges are rounded, not the size, so rectangles that share an edge still meet.
            // For x 10.4 and width 20.3 the left edge is 10, the right edge is 31 (from 30.7), and
            // w is 21, where rounding the width alone would give 20.
            x = int32_t(std::floor(r.x + 0.5f));
            y = int32_t(std::floor(r.y + 0.5f));
            w = int32_t(std::trunc(r.x + r.width + 0.5f)) - x;
            h = int32_t(std::trunc(r.y + r.height + 0.5f)) - y;
        }
        destination->GrabPixels(x, y, w, h);
        return;
    }
    // This also catches a null source with a null destination, which the branch above lets
    // through, before the source is dereferenced below.
    if (source == static_cast<Texture*>(destination))
        return;
    Material* material = GetBlitMaterial(source->HasDepthFormat() ? kBlitMaterialCopyDepth : kBlitMaterialCopy);
    if (!material)
        return;
    // Flags of 5 set the target and keep the viewport, 1 only sets the target. Every pass of the
    // material is drawn.
    BlitTextureWithMaterial(context, source, destination, depthSlice, *material, -1, keepViewport ? 5 : 1, -1, scale,
                            offset);
}

namespace
{
// A texture that can be made gives up its contents: the effect that renders
// into it draws every pixel.
void DiscardTargetContents(RenderTexture* texture)
{
    // Null stands for the back buffer or for a temporary that could not be had, and there is
    // nothing to discard.
    if (!texture || !IsGfxDeviceCreated())
        return;
    if (!texture->IsCreated() && !texture->Create())
        return;
    GfxDevice& device = GetGfxDevice();
    // The colour is discarded outright, while a depth surface, if there is one, is only marked as
    // not needing a load.
    device.DiscardContents(texture->GetColorSurface());
    if (texture->GetDepthSurface())
        device.SetNoLoadHintOnSurface(texture->GetDepthSurface());
}

void ReleaseImageEffectTemporary(RenderTexture* texture)
{
    if (TempRenderTexturePool* pool = GetTempRenderTexturePool(); pool && texture)
        pool->ReleaseTempBuffer(texture);
}

RenderTexture* NameImageEffectTemporary(RenderTexture* texture)
{
    // Both temporary getters pass the pool's answer through here unchecked, so a null must come
    // out as null.
    if (!texture)
        return nullptr;
    FlipProjectionYForRenderTarget(texture, true);
    texture->SetName("ImageEffects Temp");
    return texture;
}

int32_t DepthSliceFor(const RenderTexture* destination)
{
    return destination && destination->GetDimension() == kTexDim2DArray ? -1 : 0;
}

// The picture as it stands, copied into the destination; inside the last
// camera's own part of its target.
void CopyWithoutEffects(ShaderPassContext& context, RenderTexture* source, RenderTexture* destination)
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    // The viewport is the caller's and is put back after the copy, whichever way the copy went.
    const RectInt saved = device.GetViewport();
    const float scale[2] = {1.0f, 1.0f}, offset[2] = {0.0f, 0.0f};
    CameraManager* manager = GetCameraManagerPtr();
    CameraStackRenderingState* stack = manager ? manager->GetCurrentStackState() : nullptr;
    Camera* camera = stack ? stack->GetCurrentCamera() : nullptr;
    // The screen counts as a destination: the last camera copies into its own part of it.
    const bool keepViewport = camera && stack->IsLastCamera();
    // The destination keeps what it holds: a copy into the last camera's
    // part of it leaves the rest as the cameras before drew it.
    if (keepViewport)
    {
        int32_t v[4];
        camera->GetIntScreenViewportRect(v);
        // The target is bound first and its viewport set after. BlitTexture binds the same target
        // again, with the flag that keeps the viewport, so the camera's rectangle holds for the
        // draw.
        RenderTexture::SetActiveTarget(destination, 0, -1, 0, 0);
        device.SetViewport(RectInt{v[0], v[1], v[2], v[3]});
    }
    BlitTexture(context, source, destination, DepthSliceFor(destination), scale, offset, keepViewport);
    device.SetViewport(saved);
}

RenderTexture* TemporaryFor(RenderTexture* like, bool hdr)
{
    // A null model is the back buffer, which has no description to copy. The temporary then takes
    // the full viewport size, without depth and with one sample.
    if (!like)
        return GetImageEffectTemporary(false, hdr, 1, false, false, false);
    RenderTextureDesc desc = like->GetRenderTextureDesc();
    // The temporary is marked sRGB in the linear colour space, whatever the model's flags say.
    if (QueryShaderColorSpace() == 1)
        desc.flags |= kRTFlagSRGB;
    return GetImageEffectTemporaryLike(desc, hdr);
}
} // namespace

int32_t GetComponentIndexInGameObject(const Orvex::Component* component)
{
    GameObject* go = component ? component->GetGameObjectPtr() : nullptr;
    if (!go)
        return -1;
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
        if (go->GetComponentAtIndex(i) == component)
            return int32_t(i);
    return -1;
}

// Removing first clears both lists, so adding an effect again with another opaque value moves it
// to the other list instead of running it twice. The position is worked out now and is not revised
// if the components are reordered later.
void ImageEffectChain::Add(const ImageEffectEntry& entry)
{
    Remove(entry.component, entry.callback);
    dynamic_array<ImageEffectEntry>& list = entry.opaque ? m_Opaque : m_Final;
    const int32_t k = GetComponentIndexInGameObject(entry.component);
    size_t at = 0;
    // Searching from the back finds the last entry that may stay ahead. With component indices 1,
    // 3, 5 and a new 3, the search stops at the old 3 and the entry goes in at position 2, after
    // its equal. With no such entry it goes to the front.
    for (size_t i = list.size(); i-- > 0;)
        if (GetComponentIndexInGameObject(list[i].component) <= k)
        {
            at = i + 1;
            break;
        }
    list.insert(list.begin() + at, entry);
}

void ImageEffectChain::Remove(Orvex::Component* component, ImageEffectCallback callback)
{
    // Both component and callback must match, so one component can hold several callbacks. The
    // walk runs backwards because an erase shifts the entries behind it.
    for (dynamic_array<ImageEffectEntry>* list : {&m_Opaque, &m_Final})
        for (size_t i = list->size(); i-- > 0;)
            if ((*list)[i].component == component && (*list)[i].callback == callback)
                list->erase(list->begin() + i);
}

void ImageEffectChain::Render(ShaderPassContext& context, RenderTexture* source, RenderTexture* destination,
                              bool opaque)
{
    if (!GetGfxCaps().SupportsRenderTextureFormat(0))
        return;
    // The callbacks may change the chain (an effect that disables itself):
    // the run goes over the list as it was.
    const dynamic_array<ImageEffectEntry> list(opaque ? m_Opaque : m_Final, kMemTempAlloc);
    if (list.empty())
    {
        // With the same texture on both sides the picture is already in place.
        if (source != destination)
            CopyWithoutEffects(context, source, destination);
        return;
    }
    // A source without a texture counts as not HDR.
    bool hdr = source && IsHDRRenderTextureFormat(source->GetColorFormat());
    RenderTexture* cur = source;
    // All effects but the last write into temporaries. Three effects run source to T1, T1 to T2,
    // T2 to destination.
    for (size_t i = 0; i + 1 < list.size(); ++i)
    {
        const ImageEffectEntry& entry = list[i];
        // Once an effect turns the picture to LDR, all later temporaries are LDR too. An HDR
        // source with flags 0, 1, 0, 0 gives temporaries that are HDR, LDR, LDR.
        hdr = hdr && !entry.transformsToLDR;
        RenderTexture* dst = TemporaryFor(cur, hdr);
        DiscardTargetContents(dst);
        entry.callback(entry.component, cur, dst);
        // The source belongs to the caller and is never given to the pool. A temporary goes back
        // only after the effect that read it has run, as the pool may then hand it out again.
        if (cur != source)
            ReleaseImageEffectTemporary(cur);
        cur = dst;
    }
    // The last effect writes into the destination, through one more
    // temporary when the destination is what it reads.
    const ImageEffectEntry& last = list.back();
    // A single effect on a texture in place reads and writes the same texture, so it needs the
    // detour. With two or more, cur is a temporary by now and the destination can be written
    // directly.
    const bool extra = destination == cur;
    RenderTexture* target = extra ? TemporaryFor(destination, hdr) : destination;
    // Only a temporary gives up its contents: the destination may be drawn
    // in part (a camera's viewport) over what it holds.
    if (extra)
        DiscardTargetContents(target);
    last.callback(last.component, cur, target);
    if (cur != source)
        ReleaseImageEffectTemporary(cur);
    if (extra)
    {
        const float scale[2] = {1.0f, 1.0f}, offset[2] = {0.0f, 0.0f};
        // The last result goes back over the whole destination, without keeping a viewport.
        BlitTexture(context, target, destination, DepthSliceFor(destination), scale, offset, false);
        ReleaseImageEffectTemporary(target);
    }
}

RenderTexture* GetImageEffectTemporary(bool depth, bool hdr, int32_t antiAliasing, bool halfWidth, bool halfHeight,
                                       bool stereo)
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    if (!pool)
        return nullptr;
    // The pool takes -1 for the full viewport size and -2 for half of it, chosen for width and
    // height separately.
    return NameImageEffectTemporary(pool->GetTempBuffer(halfWidth ? -2 : -1, halfHeight ? -2 : -1, depth ? 2 : 0,
                                                        ChooseStackColorFormat(hdr, false, 1), stereo ? 0x20u : 0u,
                                                        stereo ? 2 : 0, 0, antiAliasing, 0));
}

RenderTexture* GetImageEffectTemporaryLike(const RenderTextureDesc& like, bool hdr)
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    if (!pool)
        return nullptr;
    RenderTextureDesc desc;
    desc.width = like.width;
    desc.height = like.height;
    desc.volumeDepth = like.volumeDepth;
    desc.dimension = like.dimension;
    desc.shadowSamplingMode = like.shadowSamplingMode;
    desc.vrUsage = like.vrUsage;
    desc.flags = like.flags;
    desc.memorylessMode = like.memorylessMode;
    // Samples, depth and colour format are not taken from the model: a temporary has one sample
    // and no depth, and its colour follows hdr, so an LDR temporary can follow an HDR texture.
    desc.antiAliasing = 1;
    desc.depthFormat = 0;
    desc.colorFormat = ChooseStackColorFormat(hdr, false, 1);
    return NameImageEffectTemporary(pool->GetTempBufferByDesc(desc));
}

RenderTexture* RenderOpaqueImageEffects(ShaderPassContext& context, ImageEffectChain& chain,
                                        CameraStackRenderingState& state)
{
    RenderTexture* intermediate = state.GetStackTargetTexture(false);
    // Source and destination are the same texture, so an empty chain does nothing and a single
    // effect goes through one extra temporary.
    chain.Render(context, intermediate, intermediate, true);
    return state.GetTargetTexture();
}

RenderTexture* RenderFinalImageEffects(ShaderPassContext& context, CameraStackRenderingState& state,
                                       ImageEffectChain* chain)
{
    RenderTexture* source = state.GetIntermediateTexture();
    RenderTexture* destination = state.GetStackTargetTexture(true);
    // A missing chain and one without final effects are treated alike. The plain copy is then
    // needed only when an intermediate texture exists and is not itself the target.
    if (chain && !chain->GetFinalEffects().empty())
        chain->Render(context, source, destination, false);
    else if (source && source != destination)
        CopyWithoutEffects(context, source, destination);
    // The last camera leaves the stack's final target current, while earlier ones go on in the
    // texture the stack still draws into.
    return state.IsLastCamera() ? state.GetFinalTarget() : state.GetTargetTexture();
}

namespace
{
void ForgetBlitMaterialsCallback(void*)
{
    ForgetBlitMaterials();
}
// There is no start-up callback, as the materials are made on first use. Only the cleanup is
// registered.
RegisterRuntimeInitializeAndCleanup s_BlitMaterialCleanup(nullptr, &ForgetBlitMaterialsCallback, 0);
} // namespace
