/*
 * Binds colour and depth surfaces as the device's current target, picks the viewport that goes
 * with them, and clears or blits into what is bound. SetActiveTarget turns a render texture, or
 * null for the back buffer, into surfaces and hands them to SetRenderTargetsFromSurfaces, which
 * resolves the multisampled targets being left, switches the device, then sets viewport and
 * projection orientation. The mip level recorded there is what a clear later compares the viewport
 * against, so clears rely on the preceding switch. Camera, VR and clear shader behaviour come in
 * through installed function pointers, each of which may be null.
 */
#include "engine/textures/RenderTargets.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/textures/RenderTexture.h"
#include "engine/textures/images/ImageMipChain.h"

namespace
{
// The mip level the current target was set up with.
int32_t s_CurrentMipLevel = 0;
bool (*s_CameraQuery)(RenderTargetCameraState*) = nullptr;

// The viewport a switch starts with: the whole target, unless it is the back
// buffer or a stereo texture, which follow the camera drawing now (or, with
// none, the screen or the whole texture).
RectInt InitialViewport(const RenderSurfaceBase& first, int32_t mipLevel)
{
    // A side that shifts down to nothing still counts one pixel: width 5 at level 3 gives 0,
    // raised to 1.
    const int32_t w = std::max(1, first.width >> mipLevel);
    const int32_t h = std::max(1, first.height >> mipLevel);
    RenderTargetCameraState camera;
    if (!s_CameraQuery || !s_CameraQuery(&camera))
        return RectInt{0, 0, w, h};
    // An ordinary texture ignores the camera's rectangle; past this point the target is the back
    // buffer or the camera renders stereo.
    if (!first.backBuffer && camera.stereoMode == 0)
        return RectInt{0, 0, w, h};
    if (camera.rendering)
    {
        if (first.backBuffer)
            return camera.screenRect;
        // The normalized rectangle is scaled by the size of the mip level, not of the whole
        // texture, so the viewport stays inside the level being drawn.
        const RectFloat& n = camera.normalizedRect;
        return RoundRectToViewport({n.x * float(w), n.y * float(h), n.width * float(w), n.height * float(h)});
    }
    if (camera.stereoMode != 0)
        return RectInt{0, 0, first.width, first.height};
    if (camera.screenWidth > 0 && camera.screenHeight > 0)
        return RectInt{0, 0, camera.screenWidth, camera.screenHeight};
    return RectInt{0, 0, w, h};
}

// Pending load and store actions are consumed by the switch, except on
// memoryless surfaces, which keep theirs.
void ConsumePendingActions(RenderSurfaceBase* surface)
{
    // The flag bit tested here is the one RenderTexture::CreateSurfaces sets for memoryless modes;
    // such a surface has to present the same actions again at its next switch.
    if (surface && (surface->flags & 0x2000) == 0)
    {
        SetPendingLoadAction(*surface, 0);
        surface->storeAction = 0;
    }
}

bool Contains(RenderSurfaceBase* const* list, int32_t count, const RenderSurfaceBase* surface)
{
    for (int32_t i = 0; i < count; ++i)
        if (list[i] == surface)
            return true;
    return false;
}
} // namespace

void SetRenderTargetCameraQuery(bool (*query)(RenderTargetCameraState* state))
{
    s_CameraQuery = query;
}

RectInt RoundRectToViewport(const RectFloat& rect)
{
    RectInt r;
    r.x = int32_t(std::floor(rect.x + 0.5f));
    r.y = int32_t(std::floor(rect.y + 0.5f));
    // The size is the difference of two rounded edges, not a rounded size. With x = 0.5 and width
    // = 10.2 the edges become 1 and 11, so the width is 10, and a neighbour starting at 10.7
    // begins exactly at 11.
    r.width = int32_t(std::floor(rect.x + rect.width + 0.5f)) - r.x;
    r.height = int32_t(std::floor(rect.y + rect.height + 0.5f)) - r.y;
    return r;
}

bool RenderTexture::NeedsInvertedProjection() const
{
    return (m_Flags & kRTFlagAllowVerticalFlip) && !GetGfxCaps().renderTexturesHaveScreenOrientation;
}

// Looks the bound surface up in the owner map. With no colour surface at the index, the owner of
// the bound depth surface is the answer; a surface that no render texture registered gives null.
RenderTexture* RenderTexture::GetActiveTexture(int32_t index)
{
    if (!IsGfxDeviceCreated())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    if (RenderSurfaceBase* color = device.GetActiveRenderColorSurface(index))
        return RenderSurfaceOwnerMap::Find(color);
    return RenderSurfaceOwnerMap::Find(device.GetActiveRenderDepthSurface());
}

bool RenderTexture::SetActiveTarget(RenderTexture* texture, int32_t mipLevel, int32_t cubeFace, int32_t depthSlice,
                                    uint32_t flags)
{
    if (!IsGfxDeviceCreated())
        return false;
    GfxDevice& device = GetGfxDevice();
    if (texture)
    {
        // Surfaces are made on first use. If that fails, the texture is treated as null and the
        // back buffer is bound instead, so a true result does not prove that the requested texture
        // is the target.
        if (!texture->IsCreated())
            texture->Create();
        if (!texture->IsCreated())
            texture = nullptr;
    }
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    if (texture)
    {
        color = texture->m_ColorSurface;
        depth = texture->m_DepthSurface;
        // A texture without a mip chain has just level 0, whatever the caller asked for.
        if (texture->GetMipmapCount() <= 1)
            mipLevel = 0;
    }
    else
    {
        color = device.GetBackBufferColorSurface();
        depth = device.GetBackBufferDepthSurface();
        mipLevel = 0;
    }
    RenderTexture* textures[1] = {texture};
    return SetRenderTargetsFromSurfaces(1, &color, depth, textures, mipLevel, cubeFace, depthSlice, flags);
}

namespace
{
bool (*s_EyeRectangleQuery)(int32_t eye, RectFloat& rect) = nullptr;
} // namespace

void SetVREyeRectangleQuery(bool (*query)(int32_t eye, RectFloat& rect))
{
    s_EyeRectangleQuery = query;
}

bool SetRenderTargetsFromSurfaces(int32_t colorCount, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                                  RenderTexture* const* textures, int32_t mipLevel, int32_t cubeFace,
                                  int32_t depthSlice, uint32_t flags)
{
    GfxDevice& device = GetGfxDevice();
    colorCount = std::clamp(colorCount, 0, 8);
    RenderTargetSetup setup;
    setup.colorCount = colorCount;
    // The surfaces' pending actions travel in the setup (a threaded device
    // binds its own copies of the surfaces); "contents need not be loaded"
    // overrides the pending load action.
    for (int32_t i = 0; i < colorCount; ++i)
    {
        // A null entry stands for the back buffer; if the device has none either, the slot stays
        // empty and takes no actions.
        setup.color[i] = colors[i] ? colors[i] : device.GetBackBufferColorSurface();
        if (!setup.color[i])
            continue;
        setup.colorLoadAction[i] = (flags & 0x4) ? 2 : uint8_t(PendingLoadAction(*setup.color[i]));
        setup.colorStoreAction[i] = uint8_t(setup.color[i]->storeAction);
    }
    setup.depth = depth ? depth : device.GetBackBufferDepthSurface();
    if (setup.depth)
    {
        setup.depthLoadAction = (flags & 0x8) ? 2 : uint8_t(PendingLoadAction(*setup.depth));
        setup.depthStoreAction = uint8_t(setup.depth->storeAction);
    }

    // The level exists on the first colour surface, or it becomes the nearest one that does.
    RenderSurfaceBase* first = colorCount > 0 ? setup.color[0] : nullptr;
    int32_t levels = 1;
    if (first && !first->backBuffer)
        levels = std::max(1, ComputeMipCount(first->width, first->height, 1));
    // With 9 levels a request for 12 becomes 8, and a negative one becomes 0. The back buffer
    // counts as a single level.
    setup.mipLevel = std::clamp(mipLevel, 0, levels - 1);
    setup.cubemapFace = cubeFace;
    setup.depthSlice = depthSlice;

    // Resolve on leave: multisampled textures that stop being targets (or
    // stay, when asked to) get their resolved surface brought up to date.
    const uint32_t setupFlags =
        (flags & 0x30) | ((flags & 0x4) ? 0x1u : 0u) | ((flags & 0x8) ? 0x2u : 0u) | ((flags & 0x2) ? 0x8u : 0u);
    // This has to run before the device switches, since the loop asks the device which surfaces
    // are bound right now.
    if ((setupFlags & 0x20) == 0)
    {
        const int32_t active = device.GetActiveRenderTargetCount();
        for (int32_t i = 0; i < active; ++i)
        {
            RenderSurfaceBase* bound = device.GetActiveRenderColorSurface(i);
            if (!bound)
                continue;
            // A surface that is also part of the new setup is not being left, so its resolve waits
            // unless the caller asked for one with flag 0x2.
            if (Contains(setup.color, colorCount, bound) && (setupFlags & 0x8) == 0)
                continue;
            RenderTexture* owner = RenderTexture::GetActiveTexture(i);
            // Single-sampled owners have nothing to resolve, and textures flagged against
            // automatic resolving are left to their users.
            if (owner && owner->GetAntiAliasing() >= 2 && (owner->GetFlags() & kRTFlagNoAutoResolve) == 0)
                owner->ResolveAntiAliasedSurface();
        }
    }

    // Devices size the viewport to a new target; a caller keeping its
    // viewport gets it back.
    setup.flags = int32_t(setupFlags);
    // Read before the switch, because the switch itself replaces the viewport.
    const RectInt keptViewport = device.GetViewport();
    device.SetRenderTargets(setup);
    if (flags & 0x1)
        device.SetViewport(keptViewport);
    // Kept for ViewportCoversCurrentTarget, which needs the size of the bound level rather than
    // that of the whole surface.
    s_CurrentMipLevel = setup.mipLevel;
    // The setup already carries copies of the actions, so clearing them now does not affect this
    // switch. Left in place, they would be applied again the next time the surface is bound.
    for (int32_t i = 0; i < colorCount; ++i)
        ConsumePendingActions(setup.color[i]);
    ConsumePendingActions(setup.depth);

    if ((flags & 0x1) == 0 && first)
        device.SetViewport(InitialViewport(*first, setup.mipLevel));
    // Side-by-side single-pass stereo: each eye's viewport from the VR
    // device's eye rectangle over the target, edges rounded half up.
    if (first && device.GetSinglePassStereo() == 1 && s_EyeRectangleQuery)
    {
        const int32_t width =
            std::max(1, (first->width > 0 ? first->width : device.GetCurrentTargetWidth()) >> setup.mipLevel);
        const int32_t height =
            std::max(1, (first->height > 0 ? first->height : device.GetCurrentTargetHeight()) >> setup.mipLevel);
        for (int eye = 0; eye < 2; ++eye)
        {
            RectFloat r;
            if (!s_EyeRectangleQuery(eye, r))
                continue;
            // Example for a target 1001 wide: a left eye over 0 to 0.5 ends at floor(500.5 + 0.5)
            // = 501, and a right eye over 0.5 to 1 starts at 501 and is 500 wide. The eyes meet
            // without a gap or an overlap.
            const int32_t x0 = int32_t(std::floor(r.x * float(width) + 0.5f));
            const int32_t y0 = int32_t(std::floor(r.y * float(height) + 0.5f));
            const int32_t x1 = int32_t(std::floor((r.x + r.width) * float(width) + 0.5f));
            const int32_t y1 = int32_t(std::floor((r.y + r.height) * float(height) + 0.5f));
            device.SetStereoViewport(eye, RectInt{x0, y0, x1 - x0, y1 - y0});
        }
    }
    // The first texture decides for the whole set. The back buffer, or a call without a texture
    // array, switches inversion off, which also undoes the setting of an earlier target.
    const bool invert =
        first && !first->backBuffer && textures && textures[0] && textures[0]->NeedsInvertedProjection();
    device.SetInvertProjectionMatrix(invert);
    return true;
}

// Copies the pending actions into the setup before resetting them on the surfaces; in the other
// order the device would receive zeros. Null colour entries are passed on as null.
void SetRenderTargetsOnDevice(GfxDevice& device, int32_t colorCount, RenderSurfaceBase* const* colors,
                              RenderSurfaceBase* depth, int32_t mipLevel, int32_t cubeFace, int32_t depthSlice,
                              uint32_t flags)
{
    RenderTargetSetup setup;
    setup.colorCount = std::clamp(colorCount, 0, 8);
    for (int32_t i = 0; i < setup.colorCount; ++i)
    {
        setup.color[i] = colors[i];
        if (!colors[i])
            continue;
        setup.colorLoadAction[i] = uint8_t(PendingLoadAction(*colors[i]));
        setup.colorStoreAction[i] = uint8_t(colors[i]->storeAction);
    }
    setup.depth = depth;
    if (depth)
    {
        setup.depthLoadAction = uint8_t(depth->loadAction);
        setup.depthStoreAction = uint8_t(depth->storeAction);
    }
    // Reset on every surface, memoryless ones too.
    for (int32_t i = 0; i < setup.colorCount; ++i)
        if (colors[i])
            colors[i]->loadAction = colors[i]->storeAction = 0;
    if (depth)
        depth->loadAction = depth->storeAction = 0;
    setup.mipLevel = mipLevel;
    setup.cubemapFace = cubeFace;
    setup.depthSlice = depthSlice;
    setup.flags = int32_t(flags);
    device.SetRenderTargets(setup);
}

void FlipProjectionYForRenderTarget(RenderTexture* texture, bool upright)
{
    if (!texture || GetGfxCaps().renderTexturesHaveScreenOrientation)
        return;
    // The sign alone changes; the magnitude stays one over the height.
    texture->SetTexelHeightSign(upright);
}

namespace
{
Shader* (*s_ClearShaderGetter)() = nullptr;
} // namespace

void SetClearShaderGetter(Shader* (*getter)())
{
    s_ClearShaderGetter = getter;
}

// Decides whether a device clear would touch the same pixels as a clear limited to the viewport. A
// device whose clears respect the viewport makes the question moot, so the answer is then true.
bool ViewportCoversCurrentTarget()
{
    if (GetGfxCaps().clearsOnlyViewport)
        return true;
    GfxDevice& device = GetGfxDevice();
    const RectInt viewport = device.GetViewport();
    // A 256x256 target bound at level 2 is covered by a 64x64 viewport at the origin. With no
    // colour surface bound the size counts as 1x1.
    const int32_t mip = s_CurrentMipLevel;
    RenderSurfaceBase* target = device.GetActiveRenderColorSurface(0);
    const int32_t width = std::max(1, (target ? target->width : 0) >> mip);
    const int32_t height = std::max(1, (target ? target->height : 0) >> mip);
    return viewport.x == 0 && viewport.y == 0 && viewport.width == width && viewport.height == height;
}

void ClearCurrentTarget(uint32_t clearFlags, const float color[4], float depth, uint32_t stencil,
                        ShaderPassContext& context)
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    // One eye of single-pass stereo is cleared by drawing: the device clear would wipe both.
    const bool oneEye = device.GetSinglePassStereo() != 0 && device.GetStereoActiveEye() != 3;
    // The device clear is used when nothing restricts the area; a partial viewport, a single
    // active eye or a device that needs drawn clears leads to the quad.
    if (ViewportCoversCurrentTarget() && !oneEye && !GetGfxCaps().needsDrawnClears)
        device.Clear(clearFlags, color, depth, stencil);
    else
        ClearWithQuad(clearFlags, color, depth, context);
}

void ClearCurrentTarget(uint32_t clearFlags, const float color[4], float depth, uint32_t stencil)
{
    // Drawing a quad takes a shader context. Without one the device clear is the sole means, and
    // when that does not fit, the target is left as it was.
    if (ShaderPassContext* context = GetGlobalShaderPassContextPtr())
        ClearCurrentTarget(clearFlags, color, depth, stencil, *context);
    else if (IsGfxDeviceCreated() && ViewportCoversCurrentTarget() && !GetGfxCaps().needsDrawnClears)
        GetGfxDevice().Clear(clearFlags, color, depth, stencil);
}

void ClearWithQuad(uint32_t clearFlags, const float color[4], float depth, ShaderPassContext& context)
{
    (void)depth; // a drawn clear leaves depth at the far value the pass writes
    // The builtin clear shader unless a caller installed another.
    Shader* shader = s_ClearShaderGetter ? s_ClearShaderGetter() : GetClearShader();
    ShaderLabShader* runtime = shader ? shader->GetShaderLabShader() : nullptr;
    // The pass index is clearFlags & 7, which runs from 0 to 7, so eight passes are required
    // before indexing. The check also comes before any device state is changed, so returning here
    // leaves nothing to restore.
    if (!runtime || runtime->GetActiveSubShader().passes.size() != 8 || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    // The quad needs its own transforms; the caller's three matrices are put back at the end so
    // that drawing can continue as if no clear had come between.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    Matrix4x4f ortho;
    ortho.MakeOrthographic(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    device.SetProjectionMatrix(ortho);
    Matrix4x4f identity;
    identity.MakeIdentity();
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
    // Both eyes of single-pass stereo draw the same quad; their own matrices
    // come back afterwards.
    const bool stereo = device.GetSinglePassStereo() != 0;
    Matrix4x4f savedEyes[2][2];
    if (stereo)
        for (int eye = 0; eye < 2; ++eye)
        {
            device.GetStereoMatrix(eye, kStereoMatrixProjection, savedEyes[eye][0]);
            device.GetStereoMatrix(eye, kStereoMatrixView, savedEyes[eye][1]);
            device.SetStereoMatrix(eye, kStereoMatrixProjection, ortho);
            device.SetStereoMatrix(eye, kStereoMatrixView, identity);
        }
    // Applied as under jobified rendering: a variant found unusable here is
    // kept (with a warning), as other work may still hold it.
    const bool savedJobs = context.renderJobsEnabled;
    context.renderJobsEnabled = true;
    runtime->GetActiveSubShader().passes[clearFlags & 7]->ApplyPass(0, nullptr, context, shader, nullptr, nullptr);
    const bool wireframe = device.GetWireframe();
    // In wireframe mode the quad would colour its outline and leave the inside uncleared.
    device.SetWireframe(false);
    device.ImmediateBegin(kPrimitiveQuads);
    device.ImmediateColor(color[0], color[1], color[2], color[3]);
    // The corners span the same 0 to 1 range as the orthographic projection, so the quad fills the
    // viewport whatever its size in pixels.
    device.ImmediateVertex(0.0f, 0.0f, -100.0f);
    device.ImmediateVertex(0.0f, 1.0f, -100.0f);
    device.ImmediateVertex(1.0f, 1.0f, -100.0f);
    device.ImmediateVertex(1.0f, 0.0f, -100.0f);
    device.ImmediateEnd();
    device.SetWireframe(wireframe);
    // The context belongs to the caller, so the borrowed job setting goes back as soon as the quad
    // is drawn.
    context.renderJobsEnabled = savedJobs;
    if (stereo)
        for (int eye = 0; eye < 2; ++eye)
        {
            device.SetStereoMatrix(eye, kStereoMatrixProjection, savedEyes[eye][0]);
            device.SetStereoMatrix(eye, kStereoMatrixView, savedEyes[eye][1]);
        }
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

void SetTargetStoreAction(RenderTexture* texture, bool store)
{
    if (!IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceBase* color = texture ? texture->GetColorSurface() : device.GetBackBufferColorSurface();
    RenderSurfaceBase* depth = texture ? texture->GetDepthSurface() : device.GetBackBufferDepthSurface();
    // The colour surface decides for both: if it is missing or single-sampled, the depth surface
    // is not touched either.
    if (!color || color->samples <= 1)
        return;
    const int32_t action = store ? 4 : 0;
    device.SetSurfaceStoreAction(color, action);
    if (depth)
        device.SetSurfaceStoreAction(depth, action);
}

// Writes the vertices and releases the chunk so that DrawBlitQuad can draw it. On false no
// vertices were written and the chunk must not be drawn.
bool FillBlitQuad(GfxDevice& device, bool flip, const RectFloat& source, DynamicVBOChunkHandle& chunk)
{
    DynamicVBO& vbo = device.GetDynamicVBO();
    if (!vbo.GetChunk(20, 4, 0, kPrimitiveQuads, chunk) || !chunk.vertices)
        return false;
    float y0 = source.y, y1 = source.y + source.height;
    // Swapping the two v values mirrors the image without changing the vertex order. With y = 0.25
    // and height = 0.5 the corners at y = 0 sample 0.75 instead of 0.25.
    if (flip)
        std::swap(y0, y1);
    const float x0 = source.x, x1 = source.x + source.width;
    const float vertices[4][5] = {
        {0.0f, 0.0f, 0.1f, x0, y0}, {0.0f, 1.0f, 0.1f, x0, y1}, {1.0f, 1.0f, 0.1f, x1, y1}, {1.0f, 0.0f, 0.1f, x1, y0}};
    std::memcpy(chunk.vertices, vertices, sizeof vertices);
    // Tells the buffer how much was written, four vertices and no indices, before the chunk is
    // drawn.
    vbo.ReleaseChunk(chunk, 4, 0);
    return true;
}

void DrawBlitQuad(GfxDevice& device, uint32_t channelMask, const DynamicVBOChunkHandle& chunk)
{
    // This layout must match what FillBlitQuad writes: three position floats from byte 0 and two
    // texture coordinate floats from byte 12, together the 20 byte stride.
    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 12, kVertexFormatFloat, 2};
    const uint32_t chunkChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);
    device.GetDynamicVBO().DrawChunk(chunk, channelMask, chunkChannels, device.GetVertexDeclaration(layout), nullptr,
                                     0);
}
