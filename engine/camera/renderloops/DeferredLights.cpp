/*
 * Turns the lights that lighting describes into draws over the stencil the objects' pass left.
 * ListDeferredLights fills the list, the light-layer helpers turn culling masks into stencil bits,
 * and SetDeferredLightValues puts one light's keywords, matrix and vectors in place.
 * DrawDeferredLight applies the material pass itself, so those values must be set before it runs;
 * it takes each pass's stencil test from ComputeDeferredLightStencil and its geometry from
 * DrawDeferredLightShape. The registered services, the mesh and shader getters and the list of
 * targets lent by the pool are file-wide state shared by all cameras.
 */
#include "engine/camera/renderloops/DeferredLights.h"

#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/CameraStack.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/PerDrawState.h"
#include "engine/camera/renderloops/RenderPassHelpers.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshDrawing.h"
#include "engine/objects/Object.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderLab.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/SharedMaterialData.h"
#include "engine/shaders/materials/TextureBinding.h"
#include "engine/textures/RenderTexture.h"
#include "engine/textures/TempRenderTexturePool.h"

namespace
{
// The slot SetBuiltinMatrixParam takes for "orvex_WorldToLight". The two constants after it are
// slots of SetBuiltinVectorParam, and all three have to agree with the device's own numbering.
constexpr int32_t kBuiltinWorldToLight = 15;
constexpr int32_t kBuiltinLightmapFade = 44;
constexpr int32_t kBuiltinLightShadowData = 51;

// Empty braces make the three function pointers null, which ListDeferredLights reads as "no lights
// to describe".
DeferredLightingServices s_Services = {};
// The targets the pool lent (no camera stack was rendering).
dynamic_array<RenderTexture*> s_PoolTargets(kMemRenderer);
// Null until a getter is installed. Without a mesh getter LoadLightVolumeMeshes returns null
// meshes and lights draw as quads; without a shader getter the lookup goes through SettingsShader.
Mesh* (*s_MeshGetter)(const char* name) = nullptr;
Shader* (*s_DeferredGetter)() = nullptr;
Shader* (*s_LegacyGetter)() = nullptr;

Shader* SettingsShader(int32_t type, const char* fallbackName)
{
    if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
    {
        // Mode 0 returns null at once, before the lookup by name, so the fallback cannot bring
        // back a shader the settings leave out. In other modes an ID that does not resolve to a
        // Shader falls through to the name.
        const BuiltinShaderSettings& s = settings->GetBuiltinShaderSettings(type);
        if (s.m_Mode == 0)
            return nullptr;
        if (Shader* shader = dynamic_object_cast<Shader>(PPtrToObject(s.m_Shader.id)))
            return shader;
    }
    // Bundles that name no shader in their settings take ours by name.
    return FindShaderThroughNameFinder(CoreString(fallbackName));
}

struct LightKeywordIndices
{
    int32_t spot, directional, directionalCookie, point, pointCookie;
};

const LightKeywordIndices& LightKeywords()
{
    // Looked up once, on the first call, and kept for the run. The initialisers are positional and
    // must stay in the order the fields are declared in.
    static const LightKeywordIndices k = {GetOrCreateShaderKeyword("SPOT"), GetOrCreateShaderKeyword("DIRECTIONAL"),
                                          GetOrCreateShaderKeyword("DIRECTIONAL_COOKIE"),
                                          GetOrCreateShaderKeyword("POINT"), GetOrCreateShaderKeyword("POINT_COOKIE")};
    return k;
}

} // namespace

// The reference value is not part of the state: callers pass it to SetStencilState beside the
// result. The masks serve both faces, so front and back differ in nothing.
const DeviceStencilState* CreateDeferredStencilState(uint8_t readMask, uint8_t writeMask, uint8_t func, uint8_t pass,
                                                     uint8_t fail, uint8_t zfail)
{
    StencilStateDesc d;
    d.stencilEnable = true;
    d.readMask = readMask;
    d.writeMask = writeMask;
    d.stencilFuncFront = d.stencilFuncBack = func;
    d.stencilPassOpFront = d.stencilPassOpBack = pass;
    d.stencilFailOpFront = d.stencilFailOpBack = fail;
    d.stencilZFailOpFront = d.stencilZFailOpBack = zfail;
    return GetGfxDevice().CreateStencilState(d);
}

Material* CachedDeferredMaterial(Material*& slot, Shader* shader, size_t minPasses)
{
    // The pass count is checked here because DrawDeferredLight later picks a pass by index. A
    // shader that fails any of these checks leaves the slot's old material alive, and it is used
    // again if its shader comes back.
    ShaderLabShader* lab = shader && shader->IsSupported() ? shader->GetShaderLabShader() : nullptr;
    if (!lab || lab->GetSubShaderCount() == 0 || lab->GetSubShader(0).passes.size() < minPasses)
        return nullptr;
    if (slot && slot->GetShader() == shader)
        return slot;
    // The slot owns its material, so the old one is destroyed before the slot is overwritten.
    // Pointers kept from an earlier call are dead after a shader change; callers should ask again
    // instead of storing the result.
    if (slot)
        Object::DestroyObject(slot);
    slot = Material::CreateMaterial(shader, 61);
    return slot;
}

DeferredLightingServices& GetDeferredLightingServices()
{
    return s_Services;
}

void ResetDeferredLightingServices()
{
    s_Services = DeferredLightingServices{};
}

void ListDeferredLights(const ActiveLights* lights, dynamic_array<DeferredLight>& out)
{
    // Cleared even when there is nothing to list, so no light of an earlier camera remains.
    // Clearing does not drop the reference behind a light's casterData pointer; a list that has
    // been through the shadow preparation goes through ReleaseDeferredLightList first.
    out.clear();
    if (lights && s_Services.listLights)
        s_Services.listLights(lights, out);
}

// ---------------------------------------------------------------- light layers

LightLayerStencilBits BuildLightLayerStencilBits(uint32_t usedLayers, uint32_t excludedLayers)
{
    LightLayerStencilBits bits;
    bits.excludedLayers = excludedLayers;
    // Only layers that were drawn and that some light leaves out need a bit. With layers 0, 2, 5,
    // 8 and 9 in both masks, they get bits 3, 2, 1, 0 and -1, and count ends at 5.
    const uint32_t layers = usedLayers & excludedLayers;
    for (int32_t layer = 0; layer < 32; ++layer)
    {
        // The array has no default values, so each slot is written before the layer is tested; the
        // lookups below rely on -1 meaning no bit.
        bits.bit[layer] = -1;
        if ((layers & (1u << layer)) == 0)
            continue;
        if (bits.count < 4)
            bits.bit[layer] = 3 - bits.count;
        // Counted past four on purpose of the comparison above: a count over 4 means that some
        // layers were left without a bit.
        ++bits.count;
    }
    return bits;
}

uint32_t ComputeExcludedLightLayers(const dynamic_array<DeferredLight>& lights)
{
    // Starts with all bits set, so an empty list gives 0. Masks 0xFFFFFFFE and 0xFFFFFFFB leave
    // 0xFFFFFFFA, whose complement 0x5 names layers 0 and 2. A zero mask is skipped, as it would
    // put all 32 layers in the result and use up the four bits.
    uint32_t all = 0xFFFFFFFFu;
    for (const DeferredLight& light : lights)
        if (light.cullingMask != 0)
            all &= light.cullingMask;
    return ~all;
}

uint32_t LightExcludedStencilBits(const LightLayerStencilBits& bits, uint32_t cullingMask)
{
    if (cullingMask == 0xFFFFFFFFu)
        return 0;
    // With layer 0 on bit 3 and layer 2 on bit 2, a mask of 0xFFFFFFFE leaves out layer 0 alone
    // and gives 0x08. The light passes then demand that this bit be clear in the pixel's stencil.
    uint32_t out = 0;
    for (int32_t layer = 0; layer < 32; ++layer)
        if ((cullingMask & (1u << layer)) == 0 && bits.bit[layer] >= 0)
            out |= 1u << bits.bit[layer];
    return out;
}

uint32_t LayerStencilBit(const LightLayerStencilBits& bits, uint32_t layer)
{
    // The range test comes first because the layer indexes a 32-entry array. The result must come
    // from the same bits as the lights' excluded bits, or objects and lights disagree on what a
    // bit means.
    return layer < 32 && bits.bit[layer] >= 0 ? 1u << bits.bit[layer] : 0u;
}

// ---------------------------------------------------------------- meshes and shaders

void SetLightVolumeMeshGetter(Mesh* (*getter)(const char* name))
{
    s_MeshGetter = getter;
}

LightVolumeMeshes LoadLightVolumeMeshes()
{
    LightVolumeMeshes meshes;
    if (!s_MeshGetter)
        return meshes;
    meshes.icosahedron = s_MeshGetter("icosahedron.fbx");
    meshes.icosphere = s_MeshGetter("icosphere.fbx");
    meshes.pyramid = s_MeshGetter("pyramid.fbx");
    meshes.cube = s_MeshGetter("Cube.fbx");
    return meshes;
}

void SetDeferredShadingShaderGetter(Shader* (*getter)())
{
    s_DeferredGetter = getter;
}

void SetLegacyDeferredShaderGetter(Shader* (*getter)())
{
    s_LegacyGetter = getter;
}

Shader* GetDeferredShadingShader()
{
    return s_DeferredGetter ? s_DeferredGetter() : SettingsShader(kBuiltinShaderDeferred, "Hidden/DeferredShading");
}

Shader* GetLegacyDeferredShader()
{
    return s_LegacyGetter ? s_LegacyGetter()
                          : SettingsShader(kBuiltinShaderLegacyDeferred, "Hidden/LegacyDeferredLighting");
}

// ---------------------------------------------------------------- light values

Matrix4x4f ComputeDeferredWorldToLight(const DeferredLight& light)
{
    Matrix4x4f m;
    switch (light.type)
    {
    case kDeferredLightDirectional:
    {
        // For a cookie size of 10 the scale is 0.1, so light-space x from -5 to 5 maps to 0 to 1
        // once 0.5 is added. A size of zero or less gives scale 0, which avoids the division and
        // puts every point at 0.5.
        const float s = light.cookieSize > 0.0f ? 1.0f / light.cookieSize : 0.0f;
        m.MakeTranslation(Vector3f{0.5f, 0.5f, 0.0f});
        Matrix4x4f scale;
        scale.MakeScale(Vector3f{s, s, 0.0f});
        m.MultiplyInto(scale);
        break;
    }
    case kDeferredLightSpot:
    {
        // The cone's projection: x and y times the cotangent, w = -z; the
        // translation then adds w / 2, so xy / w lands at 0.5 + cot x / 2z.
        m.MakeTranslation(Vector3f{0.5f, 0.5f, 0.0f});
        Matrix4x4f projection;
        projection.MakeIdentity();
        projection.Get(0, 0) = light.spotCotangent;
        projection.Get(1, 1) = light.spotCotangent;
        projection.Get(3, 2) = -1.0f;
        // The identity's 1 has to go, or w would be 1 - z instead of -z and the division would no
        // longer follow the cone.
        projection.Get(3, 3) = 0.0f;
        m.MultiplyInto(projection);
        Matrix4x4f scale;
        // The minus cancels the negative w, and the half fits the cone's -1 to 1 into a width of
        // 1. With cotangent 1, a point at x = 2, z = 4 reads 0.5 + 2 / 8 = 0.75, and the cone's
        // edge at x = 4 reads 1.
        scale.MakeScale(Vector3f{-0.5f, -0.5f, 1.0f});
        m.MultiplyInto(scale);
        break;
    }
    default:
        m.MakeIdentity();
        break;
    }
    // Applied last in the product, so it acts first on a point: the cookie mapping above works in
    // the light's own space.
    m.MultiplyInto(light.worldToLocal);
    return m;
}

bool DeferredLightDrawnAsQuad(const DeferredLight& light)
{
    return light.type == kDeferredLightDirectional || light.type == kDeferredLightArea ||
           (light.intersectsNear && light.intersectsFar);
}

void SetDeferredLightValues(const DeferredLight& light, Material& material, ShaderPassContext& passContext)
{
    const LightKeywordIndices& k = LightKeywords();
    // The keywords outlive a light in the pass context, so all five are cleared before at most one
    // is enabled; otherwise a spot light after a point light would select both. Area lights end up
    // with none of them.
    for (int32_t index : {k.spot, k.directional, k.directionalCookie, k.point, k.pointCookie})
        passContext.keywords.Disable(index);
    switch (light.type)
    {
    case kDeferredLightSpot:
        passContext.keywords.Enable(k.spot);
        break;
    case kDeferredLightDirectional:
        passContext.keywords.Enable(light.hasCookie ? k.directionalCookie : k.directional);
        break;
    case kDeferredLightPoint:
        passContext.keywords.Enable(light.hasCookie ? k.pointCookie : k.point);
        break;
    default:
        break;
    }
    LightMixing mixing;
    mixing.bakeMode = light.mixedMode;
    mixing.shadowmaskChannel = light.shadowmaskChannel;
    mixing.bakingFlags = light.bakingFlags;
    SetLightOcclusionMaskSelector(light.plainShadowmask != 0, mixing, passContext);
    if (light.type != kDeferredLightArea)
        GetGfxDevice().SetBuiltinMatrixParam(kBuiltinWorldToLight, ComputeDeferredWorldToLight(light));
    if (light.cookieTexture != 0)
        material.SetTexture(FastPropertyName("_LightTexture0"), light.cookieTexture);
    ShaderPropertySheet& sheet = passContext.properties;
    sheet.SetFloat(FastPropertyName("_LightAsQuad"), DeferredLightDrawnAsQuad(light) ? 1.0f : 0.0f);
    // The w of "_LightPos" is the inverse squared range, 0.01 for a range of 10. A range of zero
    // or less counts as 1 to keep the division finite.
    const float range = light.range > 0.0f ? light.range : 1.0f;
    const float pos[4] = {light.position.x, light.position.y, light.position.z, 1.0f / (range * range)};
    sheet.SetVector(FastPropertyName("_LightPos"), pos);
    const float dir[4] = {light.direction.x, light.direction.y, light.direction.z, 0.0f};
    sheet.SetVector(FastPropertyName("_LightDir"), dir);
    const float color[4] = {light.color.x, light.color.y, light.color.z, light.color.w};
    sheet.SetVector(FastPropertyName("_LightColor"), color);
}

void SetDeferredInverseViewProjection(Material& material)
{
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f viewProjection, inverse;
    // Reads whatever matrices the device holds now, so it must be called while the camera's own
    // view and projection are set, not those of a shadow map. A matrix that cannot be inverted
    // gives the identity.
    MultiplyMatrices4x4(device.GetDeviceProjectionMatrix(), device.GetViewMatrix(), viewProjection);
    if (!Matrix4x4f::InvertGeneral(viewProjection, inverse))
        inverse.MakeIdentity();
    material.SetMatrix(FastPropertyName("_CameraInverseVP"), inverse.m_Data);
}

// ---------------------------------------------------------------- shapes

namespace
{
// The world point at viewport (x, y) `distance` in front of an eye with
// projection `p` and view `v`: along the ray of the pixel through the
// near and far clip planes, where the view depth reaches the distance.
Vector3f EyeViewportToWorld(const Matrix4x4f& p, const Matrix4x4f& v, float x, float y, float distance)
{
    Matrix4x4f viewProjection, inverse;
    MultiplyMatrices4x4(p, v, viewProjection);
    if (!Matrix4x4f::InvertGeneral(viewProjection, inverse))
        return Vector3f(0, 0, 0);
    auto unproject = [&](float z)
    {
        // Viewport 0 to 1 becomes clip -1 to 1 in x and y. The division by w undoes the
        // perspective, and a w near zero is replaced by 1 so the result stays finite.
        const Vector4f q = inverse.MultiplyVector4(Vector4f(2.0f * x - 1.0f, 2.0f * y - 1.0f, z, 1.0f));
        const float w = std::fabs(q.w) > 1e-12f ? q.w : 1.0f;
        return Vector3f(q.x / w, q.y / w, q.z / w);
    };
    const Vector3f a = unproject(-1.0f), b = unproject(1.0f);
    // The view depth is minus the view's z (row 2 of the view matrix).
    auto depth = [&](const Vector3f& w)
    { return -(v.Get(2, 0) * w.x + v.Get(2, 1) * w.y + v.Get(2, 2) * w.z + v.Get(2, 3)); };
    const float da = depth(a), db = depth(b);
    // View depth changes linearly along the world-space ray, so one interpolation finds the point.
    // With depths 1 and 101 at the ends and a distance of 11, t is 10 / 100 = 0.1. A ray of
    // constant depth keeps its first point.
    const float t = std::fabs(db - da) > 1e-12f ? (distance - da) / (db - da) : 0.0f;
    return Vector3f(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}
} // namespace

void DrawDeferredScreenQuad(Camera& camera, float distance, int32_t eye)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    Matrix4x4f identity;
    identity.MakeIdentity();
    // The corners are computed in world space, so a world matrix left by an earlier draw would
    // move the quad off the view.
    device.SetWorldMatrix(identity);
    // Any other value, such as the default -1, draws with the matrices the device already has and
    // skips both the save and the restore below.
    const bool stereoEye = eye == 0 || eye == 1;
    Matrix4x4f savedView, savedProjection, eyeView, eyeProjection;
    RectInt savedViewport{};
    int32_t savedEyes = 3;
    if (stereoEye)
    {
        // The eye's own matrices (and, side by side, its half of the
        // target) for the quad; the device's come back after it.
        savedView = device.GetViewMatrix();
        savedProjection = device.GetProjectionMatrix();
        savedViewport = device.GetViewport();
        savedEyes = device.GetStereoActiveEye();
        eyeView = camera.GetStereoViewMatrix(eye);
        eyeProjection = camera.GetStereoProjectionMatrix(eye);
        // The active eye is a bit mask: 1 for eye 0, 2 for eye 1, and 3 for both.
        device.SetStereoActiveEye(1 << eye);
        if (device.GetSinglePassStereo() == 1)
            device.SetViewport(device.GetStereoViewport(eye));
        device.SetProjectionMatrix(eyeProjection);
        device.SetViewMatrix(eyeView);
    }
    // The corners run around the rectangle, as a quad primitive needs, and the same pair serves as
    // viewport position and texture coordinate.
    const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    device.ImmediateBegin(kPrimitiveQuads);
    for (const auto& c : corners)
    {
        const Vector3f p = stereoEye ? EyeViewportToWorld(eyeProjection, eyeView, c[0], c[1], distance)
                                     : camera.ViewportToWorldPoint(Vector3f(c[0], c[1], distance));
        device.ImmediateTexCoord(0, c[0], c[1], 0.0f);
        device.ImmediateVertex(p.x, p.y, p.z);
    }
    device.ImmediateEnd();
    if (stereoEye)
    {
        device.SetProjectionMatrix(savedProjection);
        device.SetViewMatrix(savedView);
        device.SetViewport(savedViewport);
        device.SetStereoActiveEye(savedEyes);
    }
    device.SetWorldMatrix(savedWorld);
}

void DrawDeferredScreenQuadPerEye(Camera& camera, float distance)
{
    // Single-pass stereo draws the quad once for each eye, each over its
    // own view; otherwise once over the camera's.
    if (GetGfxDevice().GetSinglePassStereo() != 0 && camera.IsStereoEnabled())
        for (int32_t eye = 0; eye < 2; ++eye)
            DrawDeferredScreenQuad(camera, distance, eye);
    else
        DrawDeferredScreenQuad(camera, distance, -1);
}

// Expects the pass to be applied already; channelMask is what SetPassOfSubShader returned for it.
// DrawDeferredLight calls this for the stencil marks and again for the lighting, and both must
// cover the same volume.
void DrawDeferredLightShape(Camera& camera, const DeferredLight& light, uint32_t channelMask)
{
    const LightVolumeMeshes meshes = LoadLightVolumeMeshes();
    if (!DeferredLightDrawnAsQuad(light))
    {
        if (light.type == kDeferredLightPoint)
        {
            // screenRect[3] is the light's height as a fraction of the view, so a light up to a
            // quarter of the view high gets the icosahedron. For a stereo camera this is the left
            // eye's rectangle.
            Mesh* mesh = light.screenRect[3] > 0.25f ? meshes.icosphere : meshes.icosahedron;
            if (mesh)
            {
                Matrix4x4f m;
                m.MakeTranslation(light.position);
                Matrix4x4f scale;
                scale.MakeScale(Vector3f{light.range, light.range, light.range});
                m.MultiplyInto(scale);
                DrawMeshWithMatrix(channelMask, *mesh, m, 0);
                return;
            }
        }
        else if (light.type == kDeferredLightSpot && meshes.pyramid)
        {
            // The pyramid's half width at full range is range / cotangent: a range of 10 with
            // cotangent 2 gives 5. A cotangent of zero or less falls back to the range itself,
            // avoiding the division.
            const float side = light.spotCotangent > 0.0f ? light.range / light.spotCotangent : light.range;
            Matrix4x4f m = light.localToWorld;
            Matrix4x4f scale;
            scale.MakeScale(Vector3f{side, side, light.range});
            m.MultiplyInto(scale);
            DrawMeshWithMatrix(channelMask, *meshes.pyramid, m, 0);
            return;
        }
    }
    // Slightly beyond the near plane, so that rounding does not clip the quad: a near distance of
    // 0.3 gives 0.3003.
    DrawDeferredScreenQuadPerEye(camera, camera.GetNear() * 1.001f);
}

// ---------------------------------------------------------------- one light

void DrawDeferredLight(Camera& camera, const DeferredLight& light, Material& material,
                       const DeferredLightDrawSettings& settings, ShaderPassContext& passContext)
{
    GfxDevice& device = GetGfxDevice();
    const int32_t mode = light.mixedMode;
    const int32_t passes = mode == 2 ? 2 : 1;
    const uint32_t excluded = settings.excludedStencilBits & 0x0Fu;
    const bool local = light.type == kDeferredLightSpot || light.type == kDeferredLightPoint;
    const bool quad = DeferredLightDrawnAsQuad(light);
    // Only a closed volume in front of the camera can mark its pixels: the
    // marks invert where its faces fail the depth test, so a pixel marked
    // once lies inside it.
    const bool marking = local && mode == 0 && !light.intersectsNear && !light.intersectsFar && !quad;
    Material* marker = marking ? GetStencilWriteMaterial() : nullptr;
    // Without its own shader (the builtin material fell back to another)
    // the light goes unmarked rather than drawing colour.
    if (marker && (!marker->GetShader() || std::strcmp(marker->GetShader()->GetName(), "Hidden/Internal-StencilWrite")))
        marker = nullptr;
    if (marker)
    {
        const uint32_t mask = marker->SetPassOfSubShader(0, passContext, 0);
        // The shape's faces flip bit 4 where they lie behind the scene's surface. A surface in
        // front of the volume is flipped twice and ends clear, one inside is flipped once by the
        // far side, and one behind is not flipped. This needs bit 4 clear beforehand, which the
        // light's own pass restores.
        device.SetStencilState(CreateDeferredStencilState(0xFF, 0x10, excluded ? kFuncNotEqual : kFuncAlways,
                                                          kStencilOpKeep, kStencilOpKeep, kStencilOpInvert),
                               int(excluded | 192));
        DrawDeferredLightShape(camera, light, mask);
    }
    // With the near plane inside the volume, its front faces may be clipped away. The back faces
    // are drawn instead, and the greater test keeps pixels whose surface lies nearer than the
    // volume's far side. Both floats go on the material before SetPassOfSubShader applies it.
    const bool insideVolume = local && !quad && light.intersectsNear && !light.intersectsFar;
    material.SetFloat(FastPropertyName("_ZTest"), insideVolume ? float(kFuncGreater) : float(kFuncLEqual));
    material.SetFloat(FastPropertyName("_CullMode"), insideVolume ? float(kCullFront) : float(kCullBack));
    const Vector4f& S = settings.shadowFade;
    // The share of light left in full shadow: a strength of 1 gives 0, a strength of 0.25 gives
    // 0.75.
    const float shadowLeft = 1.0f - settings.shadowStrength;
    for (int32_t i = 0; i < passes; ++i)
    {
        const bool first = mode == 0 || i == 0;
        // The first pass fades real-time shadows out towards the shadow
        // distance; the second pass of mode 2 keeps them whole.
        device.SetBuiltinVectorParam(kBuiltinLightmapFade, first ? Vector4f(S.x, S.y, 0.0f, 0.0f) : S);
        device.SetBuiltinVectorParam(kBuiltinLightShadowData, first ? Vector4f(shadowLeft, S.y, S.z, S.w)
                                                                    : Vector4f(shadowLeft, S.y, 0.0f, 0.0f));
        // Called after the two builtin vectors are set and before the pass is applied, so what the
        // callback puts in the material or the sheet still reaches this draw.
        if (settings.beforePass)
            settings.beforePass(settings.user, i, first);
        // Marks are only made in mode 0, which has a single pass. That matters because a marked
        // pass clears the marks as it draws, and a second pass would find none.
        const DeferredLightStencil st = ComputeDeferredLightStencil(mode, i, excluded, marker != nullptr);
        const uint32_t mask = material.SetPassOfSubShader(settings.materialPass, passContext, 0);
        // Set after the material's pass and right before the draw, so this is the stencil state
        // the shape is drawn with.
        device.SetStencilState(CreateDeferredStencilState(st.readMask, st.writeMask, kFuncEqual, st.op, st.op, st.op),
                               int(st.reference));
        DrawDeferredLightShape(camera, light, mask);
    }
}

bool BeginDeferredLightScissor(Camera& camera, const DeferredLight& light, const RectInt& viewport)
{
    // A directional light covers the whole view, so there is no rectangle to cut to. For other
    // lights the scissor is still set on return, and the result tells the caller so.
    if (light.type == kDeferredLightDirectional)
        return false;
    float rects[2][4];
    for (int32_t i = 0; i < 4; ++i)
    {
        rects[0][i] = light.screenRect[i];
        rects[1][i] = light.rightEyeScreenRect[i];
    }
    SetCameraLightScissor(&camera, rects, viewport, GetGfxDevice());
    return true;
}

DeferredLightStencil ComputeDeferredLightStencil(int32_t mode, int32_t pass, uint32_t excluded, bool marked)
{
    DeferredLightStencil st;
    // Layer bits take part in the read mask but never in the reference, so a pixel passes only
    // with all of them clear. Mode 0 with excluded bits 0x08 and marks gives read mask 0x98 and
    // reference 0x90.
    excluded &= 0x0Fu;
    // Bit 6 tells the objects without baked lighting from the others: mode
    // 1 and the first pass of mode 2 light only those, the second pass of
    // mode 2 only the others.
    st.readMask = uint8_t(excluded | (mode == 0 ? 0x80u : 0xC0u));
    st.reference = uint8_t((mode == 1 || (mode == 2 && pass == 0)) ? 0xC0u : 0x80u);
    st.writeMask = 0xFF;
    st.op = kStencilOpKeep;
    if (marked)
    {
        st.readMask = uint8_t(st.readMask | 0x10u);
        st.reference = uint8_t(st.reference | 0x10u);
        // Writes are limited to bit 4 so that clearing the marks leaves the objects' layer bits
        // and bits 6 and 7 for the next light. The callers use this operation for pass, fail and
        // depth fail alike, so pixels rejected for their layer lose their mark too.
        st.writeMask = 0x10;
        st.op = kStencilOpZero;
    }
    return st;
}

// ---------------------------------------------------------------- targets and passes

RenderTexture* BorrowDeferredTarget(int32_t builtinType, int32_t width, int32_t height, int32_t colorFormat,
                                    int32_t readWrite, const char* name)
{
    // The camera stack's temporaries live until the stack is done, so later
    // passes of the render find them; without a stack the pool lends them.
    CameraStackRenderingState* stack = GetCameraManager().GetCurrentStackState();
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    RenderTexture* t = nullptr;
    if (stack)
    {
        t = stack->GetTemporary(builtinType, width, height, 0, colorFormat, 0, readWrite, 1);
        // A temporary of that type from an earlier camera of another size.
        if (t && (t->GetWidth() != width || t->GetHeight() != height || t->GetColorFormat() != colorFormat))
            t = nullptr;
    }
    // True whenever the stack gave nothing usable, including a temporary of another size or
    // format, so the pool can lend a target even while a stack renders.
    const bool owned = !t;
    if (owned)
        t = pool ? pool->GetTempBuffer(width, height, 0, colorFormat, 0, 0, readWrite, 1, 0) : nullptr;
    if (!t)
        return nullptr;
    t->SetName(name);
    t->SetFilterMode(0);
    if (!t->Create())
    {
        // The target came from the pool, so the pool is not null here. It is noted in
        // s_PoolTargets only after Create succeeds, which is why a failed one is handed back at
        // once.
        if (owned)
            pool->ReleaseTempBuffer(t);
        return nullptr;
    }
    if (owned)
        s_PoolTargets.push_back(t);
    return t;
}

void ReturnDeferredTarget(RenderTexture* texture)
{
    // Only what the pool lent goes back here; the stack's own go with it.
    for (size_t i = 0; i < s_PoolTargets.size(); ++i)
        if (s_PoolTargets[i] == texture)
        {
            // Forgotten before it is released, so a second return of the same texture does
            // nothing. Null and the stack's temporaries are not in the list and fall through the
            // loop.
            s_PoolTargets.erase(s_PoolTargets.begin() + i);
            if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
                pool->ReleaseTempBuffer(texture);
            return;
        }
}

void PublishDeferredTexture(ShaderPassContext& passContext, const char* name, RenderTexture* texture)
{
    ShaderTexturePropertyName property{FastPropertyName(name)};
    SetTextureFromObject(passContext.properties, property, texture ? texture->GetInstanceID() : 0);
}

bool DeferredMaterialDisablesPass(const SharedMaterialData& material, const ShaderLabPass& pass)
{
    // An explicit light mode tag wins; a pass without one is judged by the tag of its pass type.
    // This lets a material switch off a pass that never names its light mode.
    ShaderTagID value = pass.tags.Find(kShaderTagLightMode);
    if (value == 0)
        value = GetLightModeTagID(pass.passType);
    for (ShaderTagID disabled : material.disabledPasses)
        if (disabled == value)
            return true;
    return false;
}
