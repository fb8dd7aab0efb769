/*
 * Turns ranked lights into the shader constants, keywords and textures of the forward, vertex-lit
 * and deferred loops. An object's light block is appended first; the base pass then reads its main
 * light and vertex lights, and one call per pixel light sets up an additional pass. The block
 * keeps pixel lights ahead of vertex lights in one pointer array with a parallel fade array, so
 * readers of the vertex part start at the pixel count. The deferred path skips the blocks and
 * copies the camera's active lights into plain descriptions. The render loops reach this code
 * through function pointers, which the registration at the end has to install first.
 */
#include "Runtime/GI/lights/ForwardLights.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "Runtime/GI/lights/ForwardLightSelection.h"
#include "Runtime/GI/lights/LightCulling.h"
#include "Runtime/GI/lights/SharedLightData.h"
#include "Runtime/GI/probes/LightProbes.h"
#include "Runtime/GI/scene/LightmapSettings.h"
#include "Runtime/GI/scene/RenderSettings.h"
#include "Runtime/GI/shadows/ShadowRendering.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/PerDrawState.h"
#include "engine/camera/renderloops/DeferredLights.h"
#include "engine/camera/renderloops/DeferredShading.h"
#include "engine/camera/renderloops/ForwardLighting.h"
#include "engine/camera/renderloops/ObjectLightBlock.h"
#include "engine/camera/renderloops/RenderPassHelpers.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/textures/BuiltinTextures.h"
#include "engine/textures/Texture.h"
#include "engine/textures/Texture2D.h"

// The main light can only be entry 0 of the active lights. It is refused for an object whose layer
// its culling mask leaves out, and when it has a cookie; null then means that the object has no
// main light.
const ActiveLight* FindForwardMainLight(const ActiveLights* lights, uint32_t layer)
{
    // Layers from 32 up are turned away here because shifting a 32-bit one by 32 or more is
    // undefined.
    if (!lights || !lights->hasMainLight || lights->lights.empty() || layer >= 32)
        return nullptr;
    const ActiveLight& main = lights->lights[0];
    if ((main.cullingMask & (1u << layer)) == 0 || main.hasCookie)
        return nullptr;
    return &main;
}

namespace
{
// First slots of runs of vector constants: the colours take one slot per light, and the four
// vectors from slot 78 each hold one component of four lights. The matrix slot is passed to
// SetBuiltinMatrixParam and is not counted among the vector slots.
constexpr int32_t kVertexLightColor0 = 0;
constexpr int32_t k4LightPosX0 = 78;
constexpr int32_t kWorldToLightMatrix = 15;

// While this is null, GetPixelLightCount answers 4.
PixelLightCountQuery s_PixelLightCountQuery = nullptr;

struct LightKeywords
{
    int32_t spot, directional, directionalCookie, point, pointCookie, vertexLights;
};

// The keywords are looked up on the first call and the indices kept for the rest of the run, so
// later calls do no search by name.
const LightKeywords& GetLightKeywords()
{
    static const LightKeywords keywords = {GetOrCreateShaderKeyword("SPOT"),
                                           GetOrCreateShaderKeyword("DIRECTIONAL"),
                                           GetOrCreateShaderKeyword("DIRECTIONAL_COOKIE"),
                                           GetOrCreateShaderKeyword("POINT"),
                                           GetOrCreateShaderKeyword("POINT_COOKIE"),
                                           GetOrCreateShaderKeyword("VERTEXLIGHT_ON")};
    return keywords;
}

// Leaves at most one of the five light-kind keywords on. The vertex-light keyword is not touched,
// since SetupForwardBaseLights switches it separately.
void SetLightKindKeywords(const SharedLightData& data, ShaderKeywordSet& keywords)
{
    const LightKeywords& k = GetLightKeywords();
    // All five go off first; otherwise the keyword of the light set up before would stay on beside
    // the new one and select the wrong variant. An area light matches no case below and leaves
    // them all off.
    for (int32_t index : {k.spot, k.directional, k.directionalCookie, k.point, k.pointCookie})
        keywords.Disable(index);
    switch (data.type)
    {
    case kLightSpot:
        keywords.Enable(k.spot);
        break;
    case kLightDirectional:
        keywords.Enable(data.hasCookie ? k.directionalCookie : k.directional);
        break;
    case kLightPoint:
        keywords.Enable(data.hasCookie ? k.pointCookie : k.point);
        break;
    default:
        break;
    }
}

// Gives the empty texture ID both for no cookie and for an instance ID that does not lead to a
// Texture, so callers need to test just m_ID.
TextureID CookieTextureID(InstanceID cookie)
{
    if (cookie == 0)
        return TextureID();
    Texture* texture = dynamic_object_cast<Texture>(InstanceIDToObject(cookie));
    return texture ? texture->GetTextureID() : TextureID();
}

// The texture a light's pass samples as "_LightTexture0", if any.
void SetLightTexture(const SharedLightData& data, ShaderPassContext& passContext)
{
    static const FastPropertyName kLightTexture("_LightTexture0");
    TextureID id;
    // The light's own cookie comes first. A spot light without one takes the scene's spot cookie
    // and, if that gives no texture, the built-in one; a point light without one takes the
    // attenuation texture. A directional light without a cookie ends with the empty ID, and the
    // property is not written.
    if (data.hasCookie)
        id = CookieTextureID(data.cookie);
    else if (data.type == kLightSpot)
    {
        const RenderSettings* settings = GetRenderSettings();
        id = settings ? CookieTextureID(settings->m_SpotCookie) : TextureID();
        if (id.m_ID == 0)
            if (Texture2D* soft = GetDefaultSpotCookie())
                id = soft->GetTextureID();
    }
    else if (data.type == kLightPoint)
    {
        Texture2D* attenuation = GetAttenuationTexture();
        id = attenuation ? attenuation->GetTextureID() : TextureID();
    }
    if (id.m_ID != 0)
        passContext.properties.SetTexture(kLightTexture, id, kTexDim2D);
}

// The weight scales alpha along with the colour, so whatever a shader takes from alpha fades at
// the same rate.
void SetLightColor(const SharedLightData& data, float weight, GfxDevice& device)
{
    const ColorRGBAf& c = data.renderData.color;
    device.SetBuiltinVectorParam(BuiltinIndex::kLightColor0,
                                 Vector4f(c.r * weight, c.g * weight, c.b * weight, c.a * weight));
}

// The w component tells the two kinds apart: 0 marks a direction towards the light, negated
// because the render data holds the light's forward axis, and 1 marks a position.
void SetLightPosition(const SharedLightData& data, GfxDevice& device)
{
    const Vector4f& p = data.renderData.positionOrDirection;
    if (data.type == kLightDirectional)
        device.SetBuiltinVectorParam(BuiltinIndex::kWorldSpaceLightPos0, Vector4f(-p.x, -p.y, -p.z, 0.0f));
    else
        device.SetBuiltinVectorParam(BuiltinIndex::kWorldSpaceLightPos0, Vector4f(p.x, p.y, p.z, 1.0f));
}

// Builds the matrix from world space to the space in which the light's texture is looked up. The
// world-to-local matrix is multiplied in last for every kind, so the cases below only describe
// what happens after a point is in the light's own space.
void SetLightMatrix(const SharedLightData& data, GfxDevice& device)
{
    Matrix4x4f m;
    switch (data.type)
    {
    case kLightPoint:
    {
        // Dividing by the range puts the edge of the light at distance 1: with range 10, a point 5
        // units away lands at 0.5. A range of zero gives scale 0 instead of a division by zero.
        const float s = data.range > 0.0f ? 1.0f / data.range : 0.0f;
        m.MakeScale(Vector3f{s, s, s});
        break;
    }
    case kLightSpot:
    {
        const float s = data.range > 0.0f ? 1.0f / data.range : 0.0f;
        Matrix4x4f projection;
        projection.MakeIdentity();
        projection.Get(3, 0) = 0.0f;
        projection.Get(3, 1) = 0.0f;
        // The last row puts depth times 2 / cotangent into w, so dividing by w makes the cone's
        // cross-section a fixed size at every depth. With cotangent 1, a point at x = z gets x / w
        // = 0.5, the edge of a -0.5..0.5 square. The uniform scale by 1 / range cancels in that
        // quotient.
        projection.Get(3, 2) = data.spotCotangent != 0.0f ? 2.0f / data.spotCotangent : 0.0f;
        projection.Get(3, 3) = 0.0f;
        Matrix4x4f scale;
        scale.MakeScale(Vector3f{s, s, s});
        m = projection;
        m.MultiplyInto(scale);
        break;
    }
    case kLightDirectional:
    {
        // Without a cookie there is nothing to look up, so the matrix slot is left as it was.
        if (!data.hasCookie)
            return;
        // One cookie tile spans cookieSize units centred on the light: with size 10, x = -5 maps
        // to 0 and x = 5 to 1. The zero z scale flattens depth, as the cookie is the same all
        // along the light's direction.
        const float s = data.cookieSize > 0.0f ? 1.0f / data.cookieSize : 0.0f;
        m.MakeTranslation(Vector3f{0.5f, 0.5f, 0.0f});
        Matrix4x4f scale;
        scale.MakeScale(Vector3f{s, s, 0.0f});
        m.MultiplyInto(scale);
        break;
    }
    default:
        return;
    }
    m.MultiplyInto(data.worldToLocal);
    device.SetBuiltinMatrixParam(kWorldToLightMatrix, m);
}
} // namespace

// Sets the base pass's constants for one object: up to four vertex lights, then the main light.
// Without a pass context only device vectors are written; keywords, the light texture and the
// light matrix are left alone.
void SetupForwardBaseLights(const ObjectLightBlock& block, GfxDevice& device, ShaderPassContext* passContext)
{
    // Vertex lights: one lane each of four vectors, unused lanes at the
    // origin with attenuation 1 and colour zero.
    const int32_t vertexCount = std::min(block.vertexLightCount, 4);
    if (vertexCount > 0)
    {
        // Skips the pixel lights at the front of both arrays; the two offsets must stay equal, or
        // lights would be paired with other lights' factors.
        const ActiveLight* const* lights = GetBlockLights(block) + block.pixelLightCount;
        const float* factors = GetBlockLightFades(block) + block.pixelLightCount;
        float lanes[4][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}};
        for (int32_t i = 0; i < 4; ++i)
        {
            Vector4f color(0.0f, 0.0f, 0.0f, 0.0f);
            // A null entry keeps its lane at the defaults with a black colour, so later lights
            // stay in their own lanes.
            if (i < vertexCount && lights[i] && lights[i]->light)
            {
                const SharedLightData& data = *lights[i]->light;
                const Vector4f& p = data.renderData.positionOrDirection;
                const float range = data.type == kLightArea ? data.areaRange : data.range;
                lanes[0][i] = p.x;
                lanes[1][i] = p.y;
                lanes[2][i] = p.z;
                // A range of 10 gives 0.25, so the attenuation term 1 + 0.25 d² reaches 26 at the
                // range. Without a positive range the lane keeps 1.
                lanes[3][i] = range > 0.0f ? 25.0f / (range * range) : 1.0f;
                float weight = factors[i];
                // The first vertex light takes the share the last pixel light gives up: if
                // AddLightService draws that one at 0.75, this one gets 0.25. The last vertex
                // light fades towards the harmonics. A lone vertex light is both first and last,
                // and the pixel cross-fade then takes precedence.
                if (i == 0 && block.lastPixelLightFade != 1.0f)
                    weight *= 1.0f - block.lastPixelLightFade;
                else if (i == vertexCount - 1)
                    weight *= block.lastVertexLightFade;
                const ColorRGBAf& c = data.renderData.color;
                color = Vector4f(c.r * weight, c.g * weight, c.b * weight, c.a * weight);
            }
            // Written for unused lanes too, since the colours of the object drawn before would
            // otherwise still light this one.
            device.SetBuiltinVectorParam(kVertexLightColor0 + i, color);
        }
        // Transposes the lanes: the first vector holds the x of all four lights, the next two y
        // and z, and the last the attenuations, so a shader can work on four lights at once.
        for (int32_t k = 0; k < 4; ++k)
            device.SetBuiltinVectorParam(k4LightPosX0 + k,
                                         Vector4f(lanes[k][0], lanes[k][1], lanes[k][2], lanes[k][3]));
        if (passContext)
            passContext->keywords.Enable(GetLightKeywords().vertexLights);
    }
    else if (passContext)
        passContext->keywords.Disable(GetLightKeywords().vertexLights);

    // With no main light the base pass still runs for ambient and vertex lights, so the direction
    // and colour are zeroed rather than left over from another object.
    const ActiveLight* main = block.mainLight;
    if (!main || !main->light)
    {
        if (passContext)
        {
            const LightKeywords& k = GetLightKeywords();
            for (int32_t index : {k.spot, k.directional, k.directionalCookie, k.point, k.pointCookie})
                passContext->keywords.Disable(index);
        }
        device.SetBuiltinVectorParam(BuiltinIndex::kWorldSpaceLightPos0, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        device.SetBuiltinVectorParam(BuiltinIndex::kLightColor0, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        return;
    }
    const SharedLightData& data = *main->light;
    // The main light is directional: its render data holds its forward axis,
    // and the shaders take the direction towards the light.
    const Vector4f& forward = data.renderData.positionOrDirection;
    device.SetBuiltinVectorParam(BuiltinIndex::kWorldSpaceLightPos0,
                                 Vector4f(-forward.x, -forward.y, -forward.z, 0.0f));
    SetLightColor(data, block.mainLightFade, device);
    if (passContext)
    {
        SetLightMatrix(data, device);
        SetLightKindKeywords(data, passContext->keywords);
        SetLightTexture(data, *passContext);
    }
}

// Turns a rectangle in viewport fractions into whole pixels. The edges are rounded and the size is
// their difference, which keeps the far edge where it belongs: fractions 0.25 to 0.5 of a 10-pixel
// viewport are 2.5 to 5, giving x = 3 and width 2, while rounding the width alone would give 3.
RectInt ComputeLightScissorRect(const float rect[4], const RectInt& viewport, bool addViewportOffset)
{
    float x = rect[0] * float(viewport.width), y = rect[1] * float(viewport.height);
    const float w = rect[2] * float(viewport.width), h = rect[3] * float(viewport.height);
    if (addViewportOffset)
    {
        x += float(viewport.x);
        y += float(viewport.y);
    }
    RectInt out;
    out.x = int32_t(std::floor(x + 0.5f));
    out.y = int32_t(std::floor(y + 0.5f));
    out.width = int32_t(std::trunc(x + w + 0.5f)) - out.x;
    out.height = int32_t(std::trunc(y + h + 0.5f)) - out.y;
    return out;
}

// Limits drawing to the light's screen rectangle. Pair it with EndLightScissor, or the scissor
// stays in force for later draws.
void SetLightScissorRect(const ActiveLight& light, bool useCurrentEye, int32_t currentEye, const RectInt& viewport,
                         bool addViewportOffset, int32_t renderTargetWidth, GfxDevice& device)
{
    if (device.GetSinglePassStereo() == 1)
    {
        // The double-wide target: both eyes at once, the viewport's origin
        // counted once across them, the right eye half the target along.
        RectInt shared = viewport;
        shared.x = viewport.x / 2;
        RectInt left = ComputeLightScissorRect(light.screenRect[0], shared, addViewportOffset);
        RectInt right = ComputeLightScissorRect(light.screenRect[1], shared, addViewportOffset);
        // For a target 2000 pixels wide the right eye's rectangle moves 1000 along. The lower
        // bound keeps the offset at 1 or more for a target of width 0 or 1.
        right.x += std::max(renderTargetWidth / 2, 1);
        device.SetStereoScissorRects(left, right);
        return;
    }
    // Any eye other than 1 reads the first rectangle, which also keeps the index inside the two
    // that are stored.
    const int32_t eye = useCurrentEye && currentEye == 1 ? 1 : 0;
    device.SetScissorRect(ComputeLightScissorRect(light.screenRect[eye], viewport, addViewportOffset));
}

// Puts back the scissor rectangle that was in force before the light, or switches scissoring off
// if there was none to keep.
void EndLightScissor(bool restore, const RectInt& saved, GfxDevice& device)
{
    if (restore)
        device.SetScissorRect(saved);
    else
        device.DisableScissor();
}

// Sets everything an additional pass needs for one light. The weight has to include the block's
// fades already, as only the colour is scaled here. An entry without light data changes no state.
void SetupForwardAddLight(const ActiveLight& light, float weight, GfxDevice& device, ShaderPassContext& passContext)
{
    if (!light.light)
        return;
    const SharedLightData& data = *light.light;
    SetLightPosition(data, device);
    SetLightMatrix(data, device);
    SetLightKindKeywords(data, passContext.keywords);
    SetLightColor(data, weight, device);
    SetLightTexture(data, passContext);
}

// Writes up to eight lights in view space for the vertex-lit path. The device's view matrix must
// already be the camera's, because positions and directions are transformed with it here.
void SetVertexLitLightConstants(int32_t count, const LightRenderData* lights, GfxDevice& device,
                                ShaderKeywordSet* keywords)
{
    // The runs of eight lie directly behind one another: colours 0 to 7, positions 8 to 15, spot
    // directions 16 to 23, attenuations 24 to 31.
    constexpr int32_t kLightPosition0 = 8, kSpotDirection0 = 16, kLightAtten0 = 24, kVertexLightParams = 32;
    // A ninth light would write its colour into the first position slot, so the count is cut to 8.
    count = std::clamp(count, 0, 8);
    const Matrix4x4f& view = device.GetViewMatrix();
    bool anySpot = false, anyLocal = false;
    for (int32_t i = 0; i < count; ++i)
    {
        const LightRenderData& light = lights[i];
        device.SetBuiltinVectorParam(kVertexLightColor0 + i,
                                     Vector4f(light.color.r, light.color.g, light.color.b, light.color.a));
        const Vector4f& p = light.positionOrDirection;
        if (light.type == kLightDirectional)
        {
            // A direction is only rotated; moving it by the view's translation as well would bend
            // it with the camera's position.
            const Vector3f d = view.MultiplyVector3(Vector3f{p.x, p.y, p.z});
            device.SetBuiltinVectorParam(kLightPosition0 + i, Vector4f(-d.x, -d.y, -d.z, 0.0f));
        }
        else
        {
            const Vector3f v = view.MultiplyPoint3(Vector3f{p.x, p.y, p.z});
            device.SetBuiltinVectorParam(kLightPosition0 + i, Vector4f(v.x, v.y, v.z, 1.0f));
            anyLocal = true;
        }
        const float rangeSquared = light.range * light.range;
        // The angle decides this, not the type, so a light that is no spot must carry a spotAngle
        // of zero.
        if (light.spotAngle > 0.0f)
        {
            // Full inside a quarter of the cone's angle, nothing past half of
            // it; the direction points back towards the light.
            const Vector4f& f = light.secondVector;
            const Vector3f d = view.MultiplyVector3(Vector3f{f.x, f.y, f.z});
            device.SetBuiltinVectorParam(kSpotDirection0 + i, Vector4f(-d.x, -d.y, -d.z, 0.0f));
            const float a = light.spotAngle * 3.14159265f / 180.0f;
            // The pair holds the outer cosine and 1 / (inner - outer), so (cosine - c2) times the
            // scale runs from 0 to 1 across the soft edge. A 60-degree spot gives c2 = 0.866, c1 =
            // 0.966 and a scale of about 10. Equal cosines, as for a vanishing angle, take scale 1
            // to avoid dividing by zero.
            const float c1 = std::cos(a * 0.25f), c2 = std::cos(a * 0.5f);
            device.SetBuiltinVectorParam(
                kLightAtten0 + i, Vector4f(c2, c1 != c2 ? 1.0f / (c1 - c2) : 1.0f, light.attenuation, rangeSquared));
            anySpot = true;
        }
        else
        {
            // No cosine is below -1, so with this limit the cone never cuts the light off and the
            // same formula serves lights without a cone.
            device.SetBuiltinVectorParam(kSpotDirection0 + i, Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
            device.SetBuiltinVectorParam(kLightAtten0 + i, Vector4f(-1.0f, 1.0f, light.attenuation, rangeSquared));
        }
    }
    // Unused slots turn black so that lights of an object drawn before do not carry over.
    for (int32_t i = count; i < 8; ++i)
    {
        device.SetBuiltinVectorParam(kVertexLightColor0 + i, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        device.SetBuiltinVectorParam(kLightPosition0 + i, Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
    }
    // The count, then the fixed (0, 1, 0).
    device.SetBuiltinVectorParam(kVertexLightParams, Vector4f(float(count), 0.0f, 1.0f, 0.0f));
    if (keywords)
    {
        // One keyword covers the whole set: a single spot selects the spot variant even when point
        // lights are present, and directional lights alone need neither keyword.
        const LightKeywords& k = GetLightKeywords();
        for (int32_t index : {k.spot, k.directional, k.directionalCookie, k.point, k.pointCookie})
            keywords->Disable(index);
        if (anySpot)
            keywords->Enable(k.spot);
        else if (anyLocal)
            keywords->Enable(k.point);
    }
}

// Feeds the block's vertex lights to SetVertexLitLightConstants. Here up to eight of them count,
// against four in the forward base pass.
void SetupVertexLitLights(const ObjectLightBlock& block, GfxDevice& device, ShaderKeywordSet* keywords)
{
    const int32_t count = std::clamp(block.vertexLightCount, 0, 8);
    const ActiveLight* const* lights = GetBlockLights(block) + block.pixelLightCount;
    const float* factors = GetBlockLightFades(block) + block.pixelLightCount;
    LightRenderData data[8];
    int32_t used = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        if (!lights[i] || !lights[i]->light)
            continue;
        // Entries without a light are skipped and the rest move up, so the count passed on has no
        // gaps; it cannot exceed the array, as the loop runs at most eight times.
        LightRenderData& d = data[used++];
        d = lights[i]->light->renderData;
        // The light's own fade is multiplied in with the block's per-object factor, and the copy
        // is scaled so that the shared light data stays as it is for other objects.
        const float weight = lights[i]->fade * factors[i];
        d.color = ColorRGBAf(d.color.r * weight, d.color.g * weight, d.color.b * weight, 1.0f);
    }
    SetVertexLitLightConstants(used, data, device, keywords);
}

// Fills a deferred description from an active light, whose light data must not be null;
// DeferredLightsService checks that before calling.
void DescribeDeferredLight(const ActiveLight& active, DeferredLight& out)
{
    const SharedLightData& data = *active.light;
    // Starts from the defaults, so nothing of an earlier description in the same storage remains.
    out = DeferredLight();
    out.type = data.type == kLightSpot          ? kDeferredLightSpot
               : data.type == kLightDirectional ? kDeferredLightDirectional
               : data.type == kLightPoint       ? kDeferredLightPoint
                                                : kDeferredLightArea;
    out.position = data.localToWorld.GetPosition();
    Vector3f axis = data.localToWorld.GetAxisZ();
    // The axis takes on the transform's scale, so it is normalised; a zero-length axis falls back
    // to +z instead of dividing by zero.
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    out.direction = length > 0.0f ? axis * (1.0f / length) : Vector3f(0.0f, 0.0f, 1.0f);
    out.range = data.type == kLightArea ? data.areaRange : data.range;
    const ColorRGBAf& c = data.renderData.color;
    out.color = Vector4f(c.r, c.g, c.b, c.a);
    out.localToWorld = data.localToWorld;
    out.worldToLocal = data.worldToLocal;
    out.spotCotangent = data.spotCotangent;
    out.cookieSize = data.cookieSize;
    out.hasCookie = data.hasCookie ? 1 : 0;
    // The same order of choice as in SetLightTexture, but kept as an instance ID, to be resolved
    // when the light is drawn.
    if (data.hasCookie)
        out.cookieTexture = data.cookie;
    else if (data.type == kLightSpot)
    {
        const RenderSettings* settings = GetRenderSettings();
        out.cookieTexture = settings ? settings->m_SpotCookie : 0;
        if (out.cookieTexture == 0)
            if (Texture2D* soft = GetDefaultSpotCookie())
                out.cookieTexture = soft->GetInstanceID();
    }
    out.cullingMask = active.cullingMask;
    out.intersectsNear = active.intersectsNear;
    out.intersectsFar = active.intersectsFar;
    // Both eyes' rectangles are copied whether or not stereo is in use, so the choice of eye is
    // left to the drawing code.
    for (int i = 0; i < 4; ++i)
    {
        out.screenRect[i] = active.screenRect[0][i];
        out.rightEyeScreenRect[i] = active.screenRect[1][i];
    }
    // A mixed light's light is baked into what has baked lighting: it lights
    // only the rest. A baked one (only a light another module adds reaches
    // a camera so) takes two passes.
    out.mixedMode = active.bakeMode;
    // Without a shadow mask channel the lightmaps hold the mixed light's
    // shadows too.
    out.mixedBakedShadows = active.bakeMode == 1 && active.occlusionMaskChannel < 0 ? 1 : 0;
    out.shadowmaskChannel = active.occlusionMaskChannel;
    out.bakingFlags = active.lightmappingMask;
    out.plainShadowmask = GetShadowQuality().shadowmaskMode == 0 ? 1 : 0;
    // A pointer, not a copy: the active lights must outlive the description and must not be moved
    // in memory meanwhile.
    out.activeLight = &active;
}

void SetPixelLightCountQuery(PixelLightCountQuery query)
{
    s_PixelLightCountQuery = query;
}

// The fallback of 4 equals the default of ForwardLightsSettings::pixelLightLimit, so both agree
// while no query is installed.
int32_t GetPixelLightCount()
{
    return s_PixelLightCountQuery ? s_PixelLightCountQuery() : 4;
}

// With render settings, ambient and fog come from them. Without them the same kinds of constants
// are written out as zeros or defaults, because the device would otherwise keep the values of the
// scene rendered before.
void SetupSceneLighting(const RenderSettings* settings, GfxDevice& device, ShaderPassContext& passContext)
{
    if (settings)
    {
        settings->SetupAmbient(device);
        settings->SetupFog(device, passContext.keywords);
        return;
    }
    // Default settings with fog and ambient off.
    static const FogState kNoFog;
    const Vector4f zero(0.0f, 0.0f, 0.0f, 0.0f);
    for (int32_t index : {BuiltinIndex::kLightModelAmbient, BuiltinIndex::kAmbientSky, BuiltinIndex::kAmbientEquator,
                          BuiltinIndex::kAmbientGround, BuiltinIndex::kIndirectSpecColor, BuiltinIndex::kShadowColor,
                          BuiltinIndex::kFogDensity, BuiltinIndex::kFogParams, BuiltinIndex::kFogColor})
        device.SetBuiltinVectorParam(index, zero);
    device.SetBuiltinVectorParam(BuiltinIndex::kFogStart,
                                 Vector4f(kNoFog.start, kNoFog.start, kNoFog.start, kNoFog.start));
    device.SetBuiltinVectorParam(BuiltinIndex::kFogEnd, Vector4f(kNoFog.end, kNoFog.end, kNoFog.end, kNoFog.end));
    // Zero density alone does not deselect a fog variant, so the three keywords are switched off
    // too.
    for (const char* name : {"FOG_LINEAR", "FOG_EXP", "FOG_EXP2"})
        passContext.keywords.Disable(GetOrCreateShaderKeyword(name));
}

// The output is reset first, so without render settings the ambient harmonics keep their default
// values.
void CaptureSceneLighting(const RenderSettings* settings, SceneLightingEnvironment& out)
{
    out = SceneLightingEnvironment();
    if (settings)
        std::memcpy(out.ambientSH, settings->GetRenderingAmbientProbe().sh, sizeof out.ambientSH);
}

namespace
{
void SceneLightingService(ShaderPassContext& passContext)
{
    SetupSceneLighting(GetRenderSettings(), GetGfxDevice(), passContext);
}

// Gathers the scene-wide ambient and probe data that the render loops read for one rendering.
void CaptureService(SceneLightingEnvironment& out)
{
    CaptureSceneLighting(GetRenderSettings(), out);
    // The nodes carry the probes' samples; the probe data is there for the
    // loops that mix a node's probes themselves.
    const LightProbes* probes = GetSceneLightProbes();
    if (probes && probes->HoldsData())
    {
        // This pointer leads into the scene's own probe data, so the captured environment must not
        // be used after the probes are replaced or freed.
        out.tetrahedra = probes;
        out.coefficients = probes->GetCoefficients();
        // A reference, so the view is filled in place inside the output. The flags derived from it
        // can be 0, 1 or 3, as bit 1 requires the cells of bit 0.
        LightProbeDataView& view = out.probeData;
        FillLightProbeDataView(*probes, view);
        out.occlusion = view.occlusion;
        out.secondCoefficients = view.secondCoefficients;
        // Bit 0: the probes have cells; bit 1: cells and coefficients.
        out.flags = uint8_t((view.HasData() ? 1 : 0) | (view.HasData() && view.coefficients ? 2 : 0));
    }
    if (const LightmapSettings* lightmaps = GetLightmapSettings())
        out.indirectOutputScale = lightmaps->GetGISettings().m_IndirectOutputScale;
    // Done outside the probe branch, so the view carries the same scale as the environment even in
    // a scene without probes or lightmap settings.
    out.probeData.indirectOutputScale = out.indirectOutputScale;
}

void BaseLightsService(const ObjectLightBlock& block, ShaderPassContext& passContext)
{
    SetupForwardBaseLights(block, GetGfxDevice(), &passContext);
}

// The index counts the block's pixel lights, from 0 to pixelLightCount - 1; one outside that range
// is ignored, which also keeps vertex lights out of the additional passes.
void AddLightService(const ObjectLightBlock& block, int32_t index, ShaderPassContext& passContext)
{
    if (index < 0 || index >= block.pixelLightCount)
        return;
    const ActiveLight* light = GetBlockLights(block)[index];
    float weight = GetBlockLightFades(block)[index];
    // Only the last pixel light cross-fades with the vertex path. Of four pixel lights with a last
    // fade of 0.75, index 3 is drawn at 0.75 of its own factor and the others at their full
    // factor.
    if (index == block.pixelLightCount - 1)
        weight *= block.lastPixelLightFade;
    if (light)
        SetupForwardAddLight(*light, weight, GetGfxDevice(), passContext);
}

// Builds one object's block from its ranked lights. The result is an offset, which stays valid
// when later appends make the array move its storage.
uint32_t ObjectLightBlockService(dynamic_array<uint8_t>& blocks, const ActiveLights& lights,
                                 const ObjectLightingInput& object)
{
    // The node's list from the camera's list jobs; an object of another
    // queue ranks its lights here.
    dynamic_array<RankedLight> ranked(kMemTempAlloc);
    const RankedLight* listed = nullptr;
    int32_t listedCount = 0;
    bool listedOffscreen = false;
    if (!lights.FindNodeLights(object.node, listed, listedCount, listedOffscreen))
    {
        RankLightsForObject(lights, object.layer, object.bounds, ranked);
        // The list now points into `ranked`, which is therefore declared outside this branch and
        // has to live until the block is built.
        listed = ranked.data();
        listedCount = int32_t(ranked.size());
        // A prepared list brings its offscreen mark with it; for one ranked here the mark is
        // worked out by looking for at least one offscreen light.
        for (const RankedLight& r : ranked)
            listedOffscreen = listedOffscreen || lights.lights[r.index].offscreen != 0;
    }
    ForwardLightsSettings settings;
    settings.flags = object.vertexLit ? kForwardLightsVertexLit : 0;
    settings.pixelLightLimit = GetPixelLightCount();
    settings.sh = object.ambientSH;
    // The probe fields are passed only together with the flag. For other objects they keep their
    // defaults, and no probe occlusion factors are asked for.
    if (object.probeLit)
    {
        settings.flags |= kForwardLightsProbeOcclusion;
        settings.probeUsage = object.probeUsage;
        settings.probeSH = object.probeSH;
        settings.probeOcclusion = object.probeOcclusion;
    }
    // The object's list is marked when one of its lights is only near the
    // view; the forward path then leaves those out.
    return BuildForwardLightsBlock(blocks, listed, listedCount, lights, object.layer, object.bounds, settings,
                                   object.leaveOutOffscreen && listedOffscreen, object.occlusionBias);
}
} // namespace

namespace
{
void VertexLightsService(const ObjectLightBlock& block, ShaderPassContext& passContext)
{
    SetupVertexLitLights(block, GetGfxDevice(), &passContext.keywords);
}

// Appends the visible lights in their order and the main light last, marked as such: with a main
// light and three lights the order is 1, 2, 0. Entries already in `out` are kept.
void DeferredLightsService(const ActiveLights* lights, dynamic_array<DeferredLight>& out)
{
    if (!lights)
        return;
    const size_t first = lights->hasMainLight ? 1 : 0;
    for (size_t i = first; i < lights->lights.size(); ++i)
    {
        const ActiveLight& a = lights->lights[i];
        if (!a.visible || !a.light)
            continue;
        DescribeDeferredLight(a, out.emplace_back());
    }
    // The main light is taken on its light data alone, without the visibility test the others go
    // through.
    if (first == 1 && !lights->lights.empty() && lights->lights[0].light)
    {
        DescribeDeferredLight(lights->lights[0], out.emplace_back());
        out.back().isMainLight = 1;
    }
}

// Hands out the same three baking values that DescribeDeferredLight copies, for forward passes
// that deal with a single light.
void LightMixingService(const ActiveLight& light, LightMixing& out)
{
    out.bakeMode = light.bakeMode;
    out.shadowmaskChannel = light.occlusionMaskChannel;
    out.bakingFlags = light.lightmappingMask;
}

// A scene without render settings counts as having no fog, which matches the fallback in
// SetupSceneLighting.
bool FogService()
{
    const RenderSettings* settings = GetRenderSettings();
    return settings && settings->m_Fog;
}

void SetFogService(bool on)
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->SetUseFog(on);
}

Vector4f AmbientColorService()
{
    const RenderSettings* settings = GetRenderSettings();
    if (!settings)
        return Vector4f(0, 0, 0, 0);
    const ColorRGBAf c = settings->GetAmbientSkyColor();
    return Vector4f(c.r, c.g, c.b, c.a);
}

bool LinearColorSpaceService()
{
    return GetLightingColorSpace() == 1;
}

// A mixed light baked with a shadowmask channel, while the lightmaps keep
// shadowmasks.
bool UsesShadowmaskService(const ActiveLights* lights)
{
    const LightmapSettings* settings = GetLightmapSettings();
    if (!lights || !settings || !settings->GetUseShadowmask())
        return false;
    // One such light is enough. Among lights of bake mode 1 this is the opposite of the
    // mixedBakedShadows case, where the channel is negative and the lightmaps hold the shadows.
    for (const ActiveLight& a : lights->lights)
        if (a.bakeMode == 1 && a.occlusionMaskChannel >= 0)
            return true;
    return false;
}
// Returns false for a directional light and leaves `out` unwritten, so callers must check the
// result before reading the rectangles.
bool LightScreenRectsService(const ActiveLight& light, float out[2][4])
{
    if (light.type == kLightDirectional)
        return false;
    for (int eye = 0; eye < 2; ++eye)
        for (int i = 0; i < 4; ++i)
            out[eye][i] = light.screenRect[eye][i];
    return true;
}
} // namespace

// Installs the functions above in the service tables of the deferred and forward loops. It has to
// run before a loop calls through them; running it again just stores the same pointers. The
// pixel-light query is not part of it and is set through SetPixelLightCountQuery.
void RegisterForwardLightingServices()
{
    DeferredLightingServices& deferred = GetDeferredLightingServices();
    deferred.listLights = &DeferredLightsService;
    deferred.getFog = &FogService;
    deferred.setFog = &SetFogService;
    DeferredAmbientSource& ambient = GetDeferredAmbientSource();
    ambient.ambientColor = &AmbientColorService;
    ambient.linearColorSpace = &LinearColorSpaceService;
    ambient.usesShadowmask = &UsesShadowmaskService;
    ForwardLightingServices& services = GetForwardLightingServices();
    services.setupSceneLighting = &SceneLightingService;
    services.captureLightingEnvironment = &CaptureService;
    services.findMainLight = &FindForwardMainLight;
    services.setupForwardBaseLights = &BaseLightsService;
    services.setupForwardAddLight = &AddLightService;
    services.appendObjectLightBlock = &ObjectLightBlockService;
    services.acquireLightmaps = &AcquireForwardLightmaps;
    services.setupVertexLights = &VertexLightsService;
    services.describeLightMixing = &LightMixingService;
    services.lightScreenRects = &LightScreenRectsService;
}
