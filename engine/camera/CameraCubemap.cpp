// A camera rendered once per cube face into a temporary texture at 90
// degrees and aspect 1, each face copied into the target: a cube render
// texture's face, or a readable cube map's face pixels.
#include "engine/camera/CameraCubemap.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraCullingResults.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/CameraStack.h"
#include "engine/camera/DeviceMatrices.h"
#include "engine/camera/ImageEffects.h"
#include "engine/camera/RenderPipelineHooks.h"
#include "engine/core/log/LogReport.h"
#include "engine/meshes/renderers/IntermediateRenderer.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/Material.h"
#include "engine/textures/Cubemap.h"
#include "engine/textures/RenderTexture.h"
#include "engine/textures/TempRenderTexturePool.h"
#include "engine/textures/TextureCopy.h"
#include "engine/textures/TextureFormat.h"

// Captures a camera's surroundings into the faces of a cube, and blends or blurs cube render
// textures level by level. A capture points the camera at one temporary texture, draws each
// requested face through a view matrix built from this table, moves the result to the target, then
// puts camera and device state back. The filters share a different path: a cached material is
// given its inputs, a scope object sets up flat matrices, and one quad is drawn per face and
// level. Those matrices must be in force before a quad is drawn, and the material's inputs must be
// set before its pass is applied.
const Vector3f kCubeFaceBasis[6][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},  {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};

// Builds a view matrix from the face's three axes as rows, with the translation as each row's
// negated dot product with the position. The camera looks down negative Z, so the third row is the
// reverse of the viewing direction. For face 0 at position (5, 0, 0) the third row is (-1, 0, 0)
// with translation 5, and the point (8, 0, 0) lands at z = -8 + 5 = -3, three units in front.
Matrix4x4f CubeFaceWorldToCamera(int32_t face, const Vector3f& position)
{
    Matrix4x4f m;
    m.MakeIdentity();
    // A face outside 0 to 5 would index past the table, so it gets the identity, which ignores the
    // position as well.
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

// The caller owns the loan: whatever comes back non-null must be released to the same pool.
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

// Bit n of faceMask selects face n, so a mask of 5 captures faces 0 and 2 and leaves the others as
// they were. A target that fails the checks returns false before any camera or device state has
// changed.
bool Camera::RenderToCubemap(Texture* target, uint32_t faceMask, int32_t renderScale)
{
    // At most one of these two pointers is set, and the rest of the method branches on which. A
    // null target leaves both null and ends in the error for an invalid target.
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
    // The frame is opened here only if the caller has none running, and each return from here on
    // closes it only in that case. A new early return has to do the same.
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
    // Scales below 1 count as 1. A 256 pixel target at scale 2 is drawn at 512 and then reduced to
    // 256.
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
    // With no pool temp stays null, so the release in the failure branch, which runs only for a
    // non-null temp, never goes through a null pool.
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

    // The camera must draw into the temporary texture with a square 90 degree view, so that six
    // faces meet at their edges without gap or overlap. The implicit aspect flag is cleared along
    // with setting the aspect, and the projection is marked dirty after both so that it follows
    // the new values.
    m_TargetTexture = temp->GetInstanceID();
    m_FieldOfView = 90.0f;
    m_LastFieldOfView = 0.0f;
    m_Aspect = 1.0f;
    m_ImplicitAspect = 0;
    SetProjectionDirty();
    // Paths 1 and 3 are kept for the capture; any other is replaced by 1 until savedPath is put
    // back.
    const int32_t path = GetRenderingPath();
    if (path != 1 && path != 3)
        m_RenderingPath = 1;

    Transform* transform = GetGameObjectPtr() ? GetGameObjectPtr()->QueryComponent<Transform>() : nullptr;
    const Vector3f position = transform ? transform->GetPosition() : Vector3f(0, 0, 0);
    ShaderPassContext* globalContext = GetGlobalShaderPassContextPtr();
    static ShaderPassContext s_Empty;
    // Passes need some context to draw with, so an empty one that lives for the whole run stands
    // in when there is no global one.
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
        // The inner block ends the single-camera scope before the camera's own fields are put back
        // below.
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
            // A render pipeline asset draws the face itself, culling included.
            if (IsScriptableRenderPipelineActive())
            {
                UpdateVelocity();
                RenderWithCustomPipeline(context, kCameraRenderForce | 4u, nullptr, nullptr);
            }
            else
            {
                CameraCullingResults results;
                // Culling is repeated for each face, because each looks in a different direction
                // and sees other objects.
                CullForScriptRender(nullptr, nullptr, results);
                UpdateVelocity();
                Render(results, context, nullptr, kCameraRenderForce | 4u, &DefaultPerformRender);
                ClearCameraIntermediateRenderers(GetInstanceID());
            }
            if (cubeTexture)
            {
                // Same size: the face is a plain copy; a larger capture is
                // filtered down through the blit.
                bool copied = false;
                if (scale == 1 && cubeTexture->IsCreated())
                    copied = GraphicsCopyTextureElementMip(temp, 0, 0, cubeTexture, face, 0);
                // Reached both for a scaled capture, where no plain copy is tried, and at scale 1
                // when the plain copy reports failure.
                if (!copied)
                {
                    if (Material* blit = GetBlitMaterial(kBlitMaterialCopy))
                    {
                        const float one[2] = {1.0f, 1.0f}, zero[2] = {0.0f, 0.0f};
                        RenderTexture::SetActiveTarget(cubeTexture, 0, face, 0, 0);
                        // The hint applies to the bound target, so it has to come after the cube
                        // face is bound.
                        device.SetNoLoadHintOnCurrentTarget();
                        BlitTextureWithMaterial(context, temp, cubeTexture, 0, *blit, 0, 3, face, one, zero);
                    }
                }
            }
            else if (scale < 2)
            {
                // ReadPixels takes its pixels from the active target, so the temporary texture is
                // bound explicitly after the face is drawn.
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
    // The temporary texture is unbound before it goes back to the pool, and the viewport and
    // scissor are restored after the unbind so that changing targets cannot override them.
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
        // ReadPixels filled the faces in the cube map's readable pixels, so one upload after the
        // loop sends them all. A cube render texture needs none, as its faces were written on the
        // device.
        cubemap->UploadToGPU();
    }
    if (beganFrame)
        device.EndFrame();
    return true;
}

// ---------------------------------------------------------------- cube filtering

const Vector3f kCubeFaceCorners[6][4] = {
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}}, {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}, {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}}, {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
};

namespace
{
// The filtering materials, made on first use and kept for the run.
enum CubeFilterMaterial
{
    kCubeBlendMaterial,
    kCubeCopyMaterial,
    kCubeBlurMaterial,
    kCubeFilterMaterialCount
};
Material* s_CubeFilterMaterials[kCubeFilterMaterialCount] = {};
const char* const kCubeFilterShaders[kCubeFilterMaterialCount] = {"Hidden/CubeBlend", "Hidden/CubeCopy",
                                                                  "Hidden/CubeBlur"};

// Returns null when the shader is not found. The slot then stays empty, so the next call looks for
// the shader again.
Material* CubeFilterMaterial(CubeFilterMaterial which)
{
    if (!s_CubeFilterMaterials[which])
        if (Shader* shader = FindShaderThroughNameFinder(CoreString(kCubeFilterShaders[which])))
            s_CubeFilterMaterials[which] = Material::CreateMaterial(shader, 61);
    return s_CubeFilterMaterials[which];
}

// One step of 2^-16 between the quads of one filtering.
constexpr float kFirstQuadDepth = 0.99998474f;
// The first quad lies one step short of 1, at 1 - 2^-16, and ConvolveCubemap subtracts a step
// after each quad, so the sixth lies at 1 - 6 * 2^-16.
constexpr float kQuadDepthStep = 1.52587890625e-05f;

// The device's matrices as they were, put back when the scope ends, with the
// camera planes that follow them.
struct ScopedFilterMatrices
{
    // The invert flag and viewport are read in the initialiser list and the matrices are saved
    // first in the body, before anything is changed. The target given here decides the flag for
    // the whole scope.
    explicit ScopedFilterMatrices(GfxDevice& d, RenderTexture* target)
        : device(d), invert(d.GetInvertProjectionMatrix()), viewport(d.GetViewport())
    {
        SaveDeviceMatrices(matrices, d);
        d.SetInvertProjectionMatrix(target && target->NeedsInvertedProjection());
        LoadFullScreenOrthoMatrix(d, -1.0f, 100.0f);
        Matrix4x4f identity;
        identity.MakeIdentity();
        d.SetWorldMatrix(identity);
    }
    ~ScopedFilterMatrices()
    {
        // Unbinds the last face first and sets the viewport last, so that the unbind cannot
        // disturb what is restored.
        RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
        device.SetInvertProjectionMatrix(invert);
        RestoreDeviceMatrices(matrices);
        device.SetViewport(viewport);
    }
    GfxDevice& device;
    SavedDeviceMatrices matrices;
    bool invert;
    RectInt viewport;
};

ShaderPassContext& FilterPassContext()
{
    static ShaderPassContext s_Empty;
    ShaderPassContext* global = GetGlobalShaderPassContextPtr();
    return global ? *global : s_Empty;
}

// A texture without the mip flag counts as one level, and the result is never below 1, so level 0
// is always processed.
int32_t MipLevels(const RenderTexture& texture)
{
    return (texture.GetFlags() & kRTFlagMipMap) != 0 ? std::max(texture.GetMipmapCount(), 1) : 1;
}
} // namespace

void ForgetCubeFilterMaterials()
{
    // Iterates by reference so that the table's own slots are cleared. An emptied slot makes
    // CubeFilterMaterial create its material again on the next request.
    for (Material*& m : s_CubeFilterMaterials)
    {
        if (m)
            Object::DestroyObject(m);
        m = nullptr;
    }
}

// Draws one quad over a whole face of one mip level, with x and y running from 0 to 1, which
// relies on the matrices ScopedFilterMatrices loads. If the target cannot be bound, nothing is
// drawn and the caller is not told.
void DrawCubeFaceQuad(GfxDevice& device, Material& material, RenderTexture* target, int32_t mip, int32_t face,
                      float depth)
{
    if (!RenderTexture::SetActiveTarget(target, mip, face, 0, 0))
        return;
    if (target)
    {
        // The level's own size: a smaller mip is drawn over all of itself.
        const int32_t size = std::max(target->GetWidth() >> mip, 1);
        // Level 3 of a 128 pixel target gets a 16 pixel viewport; the lower bound of 1 keeps the
        // shift from reaching zero.
        device.SetViewport(RectInt{0, 0, size, size});
    }
    // The filtering shaders reach their source level through a bias from
    // the level the target's own size gives.
    // Tile-based devices that want a target's earlier content neither kept
    // nor loaded have the face cleared before it is drawn over.
    const GraphicsCaps& caps = GetGfxCaps();
    if (caps.gles.clearDontCareAttachments || caps.gles.invalidateDontCareAttachments)
    {
        const float red[4] = {1, 0, 0, 0};
        device.Clear(kGfxClearColor | kGfxClearDepth, red, 1.0f, 0);
    }
    static const FastPropertyName kTargetLevel("_TargetLevel");
    material.SetFloat(kTargetLevel, float(mip));
    material.ApplyPassWithContext(0, FilterPassContext());
    // The corners are directions from the cube's centre, and interpolating them across the quad
    // gives each pixel its lookup direction. Face 0's four corners average to (1, 0, 0), the
    // middle of that face.
    const Vector3f* c = kCubeFaceCorners[std::clamp(face, 0, 5)];
    // Corners (0,0), (0,1), (1,1), (1,0) read c0, c3, c2, c1.
    const Vector3f* order[4] = {&c[0], &c[3], &c[2], &c[1]};
    const float xy[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    device.ImmediateBegin(kPrimitiveQuads);
    for (int i = 0; i < 4; ++i)
    {
        device.ImmediateTexCoordAll(order[i]->x, order[i]->y, order[i]->z);
        device.ImmediateVertex(xy[i][0], xy[i][1], depth);
    }
    device.ImmediateEnd();
}

// Blends a and b into the target by t, clamped to 0 to 1, reading both at the level being written.
// Either source may be null, which sets texture ID 0. False means nothing was drawn.
bool CubeBlend(RenderTexture* a, RenderTexture* b, RenderTexture* target, float t)
{
    Material* material = CubeFilterMaterial(kCubeBlendMaterial);
    if (!material || !target || !IsGfxDeviceCreated())
        return false;
    static const FastPropertyName kTexA("_TexA"), kTexB("_TexB"), kValue("_value"), kLevel("_Level");
    material->SetTexture(kTexA, a ? a->GetInstanceID() : 0);
    material->SetTexture(kTexB, b ? b->GetInstanceID() : 0);
    material->SetFloat(kValue, std::clamp(t, 0.0f, 1.0f));
    GfxDevice& device = GetGfxDevice();
    ScopedFilterMatrices matrices(device, target);
    // A target that makes its own mips, or has none, takes level 0 alone.
    const bool ownMips = (target->GetFlags() & kRTFlagGenerateMips) != 0;
    const int32_t levels = ownMips ? 1 : MipLevels(*target);
    // Stops at the mip count or when the size reaches zero, whichever comes first: a width of 4
    // allows levels of 4, 2 and 1 pixels. The quads can share one depth because each goes to a
    // different face or level.
    for (int32_t m = 0, s = target->GetWidth(); s > 0 && m < levels; ++m, s >>= 1)
    {
        material->SetFloat(kLevel, float(m));
        for (int32_t face = 0; face < 6; ++face)
            DrawCubeFaceQuad(device, *material, target, m, face, kFirstQuadDepth);
    }
    // Runs after the six faces of level 0 are drawn, since the smaller levels are derived from
    // them.
    if (ownMips && target->GetColorSurface())
        device.GenerateMips(target->GetColorSurface());
    return true;
}

// Picks the possibly fractional level to read when filling a given mip. L grows with the mip as
// (mip / 6)^1.9 * width * 2, and the result is log2(L) - 1 with straight lines between powers of
// two. For width 128, mip 1 gives L of about 8.51, so E is 3 and the result 2 + 0.51 / 8, about
// 2.06; mip 6 gives L = 256, E = 8 and exactly 7.
float ConvolutionSourceLevel(int32_t width, int32_t mip)
{
    if (mip <= 0 || (width >> mip) < 1)
        return 0.0f;
    if ((width >> mip) == 1)
        return 7.0f;
    const double k = double(mip) / 6.0;
    const double L = std::pow(k, 1.9) * double(width) * 2.0;
    // The formula itself reaches -1 at L = 1, so smaller values continue from there without a
    // jump.
    if (L < 1.0)
        return -1.0f;
    // Finds the largest power of two not above L, starting from 2^8. Beyond 512 E stays 8 and the
    // last straight line is simply extended.
    int32_t E = 8;
    while (E > 0 && std::ldexp(1.0, E) > L)
        --E;
    const double low = std::ldexp(1.0, E);
    return float((E - 1) + (L - low) / (std::ldexp(1.0, E + 1) - low));
}

// Blurs each level from the one above it, alternating between the textures: odd levels go from a
// to b, even ones from b to a, so a blur of one level into the next never reads the texture it
// writes when a and b differ. The results are then gathered in a. Returns -1 if it cannot start, 1
// when the chain is complete and the mask includes face 5, otherwise 0.
int32_t ConvolveCubemap(RenderTexture* a, RenderTexture* b, bool copyDone, uint32_t faceMask, int32_t firstBlurMip,
                        int32_t lastMip, bool finalPass)
{
    if (!a || !b || !IsGfxDeviceCreated())
        return -1;
    Material* copy = CubeFilterMaterial(kCubeCopyMaterial);
    Material* blur = CubeFilterMaterial(kCubeBlurMaterial);
    if (!copy || !blur)
        return -1;
    static const FastPropertyName kMainTex("_MainTex"), kLevel("_Level"), kTexel("_Texel"), kScale("_Scale"),
        kRadius("_Radius");
    // Nearest filtering keeps the level-to-level copies from mixing in neighbouring texels or
    // levels.
    a->SetFilterMode(kTexFilterNearest);
    b->SetFilterMode(kTexFilterNearest);
    GfxDevice& device = GetGfxDevice();
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    int32_t result = 0;
    {
        // The block ends before EndFrame, so the matrices are restored while the frame is still
        // open.
        ScopedFilterMatrices matrices(device, b);
        float depth = kFirstQuadDepth;
        // Draws the faces of the mask into mip `mip` of `target`.
        auto faces = [&](Material& material, RenderTexture* target, int32_t mip)
        {
            for (int32_t face = 0; face < 6; ++face)
                if ((faceMask & (1u << face)) != 0)
                {
                    DrawCubeFaceQuad(device, material, target, mip, face, depth);
                    depth -= kQuadDepthStep;
                }
        };
        auto copyLevel = [&](RenderTexture* source, float level, RenderTexture* target, int32_t mip)
        {
            copy->SetTexture(kMainTex, source->GetInstanceID());
            copy->SetFloat(kLevel, level);
            faces(*copy, target, mip);
        };
        const int32_t width = a->GetWidth();
        // Compared as unsigned: a negative last mip sets no limit, a negative
        // first blur mip blurs nothing.
        const uint32_t first = uint32_t(firstBlurMip), last = uint32_t(lastMip);
        bool endsAtOne = false;
        // Holds one over the size of level m for power-of-two widths: 1/64 at level 1 of a 128
        // pixel cube, doubling per level. It advances in the loop header, so skipped levels keep
        // it in step.
        float texel = 1.0f / float(std::max(width / 2, 1));
        for (int32_t m = 1, s = width / 2; s > 0; ++m, s /= 2, texel *= 2.0f)
        {
            if (uint32_t(m) > last)
                continue;
            endsAtOne = s == 1;
            if (uint32_t(m) < first)
            {
                // An even first blur level reads from b, which does not yet hold the unblurred
                // level above it. With a first blur mip of 4, level 3 is copied from a to b here.
                // An odd first level reads from a and needs no copy.
                if (a != b && m == firstBlurMip - 1 && (m & 1) != 0 && !copyDone)
                    copyLevel(a, float(firstBlurMip - 1), b, firstBlurMip - 1);
                continue;
            }
            blur->SetFloat(kTexel, texel);
            blur->SetFloat(kScale, 1.0f);
            blur->SetFloat(kRadius, 3.0f);
            blur->SetFloat(kLevel, float(m - 1));
            const bool even = (m & 1) == 0;
            blur->SetTexture(kMainTex, (even ? b : a)->GetInstanceID());
            faces(*blur, even ? a : b, m);
        }
        if (endsAtOne && finalPass)
        {
            // After the alternation b holds only the odd blurred levels. Copying the even ones and
            // those below the first blurred level from a makes b a full chain to sample from.
            for (int32_t m = 0; (width >> m) >= 1; ++m)
                if (uint32_t(m) < first || (m & 1) == 0)
                    copyLevel(a, float(m), b, m);
            // ConvolutionSourceLevel returns fractions such as 2.06, which need trilinear
            // filtering to blend two levels. Level 0 of a is left as it is, since the loop starts
            // at 1.
            b->SetFilterMode(kTexFilterTrilinear);
            for (int32_t m = 1; (width >> m) >= 1; ++m)
                copyLevel(b, ConvolutionSourceLevel(width, m), a, m);
            // Bit 5 is the last face, so a call whose mask leaves it out returns 0 even though its
            // own faces were drawn.
            result = (faceMask & 32u) != 0 ? 1 : 0;
        }
        else if (a != b && width / 2 >= 1)
        {
            bool lastAtOne = false, any = false;
            // Only odd levels ended up in b, so the loop goes two levels at a time and divides the
            // size by 4: for width 128, levels 1, 3, 5 and 7 with sizes 64, 16, 4 and 1. Levels
            // outside the requested range are not copied.
            for (int32_t m = 1, s = width / 2; s > 0; m += 2, s /= 4)
            {
                if (uint32_t(m) < first || uint32_t(m) > last)
                    continue;
                copyLevel(b, float(m), a, m);
                any = true;
                lastAtOne = s == 1;
            }
            result = any && lastAtOne && (faceMask & 32u) != 0 ? 1 : 0;
        }
    }
    // Until the chain is reported complete, a keeps the nearest filtering that the next call's
    // copies and blurs would set anyway.
    if (result == 1)
        a->SetFilterMode(kTexFilterTrilinear);
    if (beganFrame)
        device.EndFrame();
    return result;
}
