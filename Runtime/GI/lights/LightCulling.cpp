#include "Runtime/GI/lights/LightCulling.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/GI/lights/Light.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/math/FrustumGeometry.h"

void ActiveLights::Clear()
{
    for (ActiveLight& a : lights)
        if (a.light)
            a.light->Release();
    lights.clear();
    hasMainLight = 0;
    numDirLights = numSpotLights = numPointLights = 0;
    numOffScreenSpotLights = numOffScreenPointLights = 0;
    hasDirectionalShadowLights = directionalBit3 = localBit3 = 0;
}

bool LightHasEffect(const SharedLightData& data)
{
    if (data.type == kLightPoint)
        return data.range >= 1e-8f;
    if (data.type == kLightSpot)
        return data.range >= 0.001f && data.spotAngle >= 0.001f;
    return true;
}

bool IsLightActiveForCamera(const SharedLightData& data, uint32_t cullingMask)
{
    if (GetLightBakeMode(data) == 2)
        return false;
    if ((cullingMask & data.cullingMask) == 0)
        return false;
    if (!(data.intensity >= 0.001f))
        return false;
    return LightHasEffect(data);
}

namespace
{
ExtraLightCullingHook s_ExtraHook = nullptr;
void (*s_ExtraCleanup)() = nullptr;

float Luminance(const SharedLightData& d)
{
    return d.intensity * (0.3f * d.color.r + 0.59f * d.color.g + 0.11f * d.color.b);
}

Vector3f LightPosition(const SharedLightData& d)
{
    return {d.localToWorld[12], d.localToWorld[13], d.localToWorld[14]};
}

void InitCommon(ActiveLight& a, SharedLightData& d)
{
    d.Retain();
    a.light = &d;
    a.probeOcclusionLightIndex = d.bakingOutput.probeOcclusionLightIndex;
    a.occlusionMaskChannel = d.bakingOutput.occlusionMaskChannel;
    a.lightmappingMask = d.bakingOutput.lightmappingMask;
    a.shadowedLightIndex = -1;
    a.bakeMode = GetLightBakeMode(d);
    a.cullingMask = d.cullingMask;
    a.hasCookie = d.hasCookie ? 1 : 0;
    a.renderMode = d.renderMode;
    a.type = d.type;
    a.luminance = Luminance(d);
}

ActiveLight MakeDirectional(SharedLightData& d)
{
    ActiveLight a;
    InitCommon(a, d);
    a.isInShadowRange = 1;
    a.visible = 1;
    const float inf = std::numeric_limits<float>::infinity();
    a.bounds = AABB(Vector3f{0.0f, 0.0f, 0.0f}, Vector3f{inf, inf, inf});
    for (auto& rect : a.screenRect)
    {
        rect[0] = rect[1] = 0.0f;
        rect[2] = rect[3] = 1.0f;
    }
    a.offscreen = 0;
    a.fade = 1.0f;
    return a;
}

float LocalRadius(const SharedLightData& d)
{
    float r = d.type == kLightArea ? d.areaRange : d.range;
    if (d.type == kLightSpot)
        r *= d.spotInvCosine;
    return r;
}

} // namespace

bool CalculateLightScreenRect(const LightCullingParameters& p, const SharedLightData& d, float rect[4])
{
    rect[0] = rect[1] = rect[2] = rect[3] = 0.0f;
    Vector3f vertices[24];
    int counts[6];
    int faces = 0;
    if (d.type == kLightPoint)
    {
        // The cube's six faces, each as four corners of its square.
        const Vector3f c = LightPosition(d);
        const float r = d.range;
        for (int axis = 0; axis < 3; ++axis)
            for (int side = -1; side <= 1; side += 2)
            {
                const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
                for (int k = 0; k < 4; ++k)
                {
                    float q[3];
                    q[axis] = float(side) * r;
                    q[u] = corners[k][0] * r;
                    q[v] = corners[k][1] * r;
                    vertices[faces * 4 + k] = Vector3f{c.x + q[0], c.y + q[1], c.z + q[2]};
                }
                counts[faces++] = 4;
            }
    }
    else if (d.type == kLightSpot)
    {
        Vector3f pyramid[5];
        MakeSpotLightPyramid(d.localToWorld, d.range, d.spotCotangent, pyramid);
        // The base, then the four sides from the apex.
        int n = 0;
        for (int k = 1; k <= 4; ++k)
            vertices[n++] = pyramid[k];
        counts[faces++] = 4;
        for (int k = 1; k <= 4; ++k)
        {
            vertices[n++] = pyramid[0];
            vertices[n++] = pyramid[k];
            vertices[n++] = pyramid[k % 4 + 1];
            counts[faces++] = 3;
        }
    }
    else
        return false;
    const float r = d.type == kLightArea ? d.areaRange : d.range;
    const float b = Dot(p.viewDirection, p.eyePosition + p.viewDirection * p.nearDistance);
    const Plane clip(p.viewDirection, -(b + 0.0001f * (std::fabs(b) + r)));
    const float inf = std::numeric_limits<float>::infinity();
    float bounds[4] = {inf, inf, -inf, -inf};
    ClipAndProjectFaceBounds(vertices, counts, faces, clip, p.viewProjection, bounds);
    // What lies beyond the view draws nowhere: the rectangle stays within it.
    for (float& v : bounds)
        v = std::clamp(v, -1.0f, 1.0f);
    if (!(bounds[2] > bounds[0] && bounds[3] > bounds[1]))
        return false;
    rect[0] = (bounds[0] + 1.0f) * 0.5f;
    rect[1] = (bounds[1] + 1.0f) * 0.5f;
    rect[2] = (bounds[2] - bounds[0]) * 0.5f;
    rect[3] = (bounds[3] - bounds[1]) * 0.5f;
    return true;
}

namespace
{
ActiveLight MakeLocal(SharedLightData& d, const LightCullingParameters& p, const Vector3f& centre, float radius,
                      bool visible, float fade)
{
    ActiveLight a;
    InitCommon(a, d);
    a.visible = visible ? 1 : 0;
    a.offscreen = visible ? 0 : 1;
    a.fade = fade;
    if (visible)
        for (auto& rect : a.screenRect)
        {
            rect[0] = rect[1] = 0.0f;
            rect[2] = rect[3] = 1.0f;
        }
    a.boundingSphere[0] = centre.x;
    a.boundingSphere[1] = centre.y;
    a.boundingSphere[2] = centre.z;
    a.boundingSphere[3] = radius;
    const Vector3f pos = LightPosition(d);
    a.positionAndRange[0] = pos.x;
    a.positionAndRange[1] = pos.y;
    a.positionAndRange[2] = pos.z;
    a.positionAndRange[3] = d.type == kLightArea ? d.areaRange : d.range;
    const float eyeTerm = -Dot(p.viewDirection, p.eyePosition);
    const float s = Dot(p.viewDirection, centre) + eyeTerm;
    const float nearest = s - radius;
    a.bounds = AABB(centre, Vector3f{radius, radius, radius});
    a.intersectsNear = s - 1.27f * radius <= 1.001f * p.nearDistance ? 1 : 0;
    a.intersectsFar = s + 1.27f * radius >= 0.999f * p.farDistance ? 1 : 0;
    const bool shadowsPossible = p.shadowDistance > p.nearDistance;
    a.isInShadowRange = (nearest < p.shadowDistance && shadowsPossible) ? a.visible : 0;
    return a;
}
} // namespace

void SetExtraLightCulling(ExtraLightCullingHook hook, void (*cleanup)())
{
    s_ExtraHook = hook;
    s_ExtraCleanup = cleanup;
}

void CleanupExtraLightCulling()
{
    if (s_ExtraCleanup)
        s_ExtraCleanup();
}

void AddVisibleLocalLight(const LightCullingParameters& p, SharedLightData& d, ActiveLights& out)
{
    if (d.type != kLightSpot && d.type != kLightPoint)
        return;
    out.lights.push_back(MakeLocal(d, p, LightPosition(d), LocalRadius(d), true, 1.0f));
    if (d.bakingOutput.lightmappingMask & 8)
        out.localBit3 = 1;
    ++(d.type == kLightSpot ? out.numSpotLights : out.numPointLights);
}

int32_t FindMainLightIndex(const Light* const* lights, int32_t count)
{
    int32_t best = -1;
    float bestImportance = -1.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const SharedLightData& d = lights[i]->GetSharedData();
        float importance = Luminance(d);
        if (d.shadows.type != 0)
            importance *= 16.0f;
        if (d.renderMode != kLightRenderNotImportant && importance > bestImportance)
        {
            best = i;
            bestImportance = importance;
        }
    }
    return best;
}

Light* FindBrightestDirectionalLight(bool onlyActive)
{
    dynamic_array<Light*> directional(kMemTempAlloc);
    for (Light* light : GetLightManager().GetLights())
    {
        if ((light->GetHideFlags() & 61u) == 61u)
            continue;
        if (onlyActive)
        {
            light->FlushTransformChanges();
            if (!IsLightActiveForCamera(light->GetSharedData(), 0xFFFFFFFFu))
                continue;
        }
        if (light->GetType() == kLightDirectional)
            directional.push_back(light);
    }
    const int32_t index = FindMainLightIndex(directional.data(), int32_t(directional.size()));
    return index < 0 ? nullptr : directional[size_t(index)];
}

void CullLights(const LightCullingParameters& p, ActiveLights& out)
{
    out.Clear();
    dynamic_array<Light*> directional(kMemTempAlloc);
    dynamic_array<Light*> local(kMemTempAlloc);
    for (Light* light : GetLightManager().GetLights())
    {
        light->FlushTransformChanges();
        const SharedLightData& d = light->GetSharedData();
        if (!IsLightActiveForCamera(d, p.cullingMask))
            continue;
        if (d.type == kLightDirectional)
            directional.push_back(light);
        else if (d.type == kLightSpot || d.type == kLightPoint)
            local.push_back(light);
        else
            LogReport("Unsupported light type", 0, __FILE__, __LINE__, kLogModeError, d.lightInstanceID);
    }

    // Directional lights: the main one first, then the others in list order.
    const int32_t main = FindMainLightIndex(directional.data(), int32_t(directional.size()));
    if (main >= 0)
    {
        SharedLightData* d = directional[size_t(main)]->GetSharedDataPtr();
        out.lights.push_back(MakeDirectional(*d));
        out.directionalBit3 = (d->bakingOutput.lightmappingMask & 8) ? 1 : 0;
        out.hasMainLight = 1;
    }
    for (size_t i = 0; i < directional.size(); ++i)
    {
        SharedLightData* d = directional[i]->GetSharedDataPtr();
        if (d->shadows.type != 0)
            out.hasDirectionalShadowLights = 1;
        if (int32_t(i) == main)
            continue;
        out.lights.push_back(MakeDirectional(*d));
        if (d->bakingOutput.lightmappingMask & 8)
            out.directionalBit3 = 1;
    }
    out.numDirLights = int32_t(out.lights.size());

    // Local lights against the view: inside, near (offscreen with a fade), or dropped.
    struct Offscreen
    {
        SharedLightData* d;
        Vector3f centre;
        float radius;
        float fade;
    };
    dynamic_array<Offscreen> offscreen[2] = {dynamic_array<Offscreen>(kMemTempAlloc),
                                             dynamic_array<Offscreen>(kMemTempAlloc)};
    const int32_t kinds[2] = {kLightSpot, kLightPoint};
    for (int k = 0; k < 2; ++k)
    {
        int32_t visibleCount = 0;
        size_t emptyCount = 0;
        for (Light* light : local)
        {
            SharedLightData* d = light->GetSharedDataPtr();
            if (d->type != kinds[k])
                continue;
            const Vector3f centre = LightPosition(*d);
            const float radius = LocalRadius(*d);
            const float dist = DistanceOutsidePlanes(centre, p.cullingPlanes, p.cullingPlaneCount);
            if (radius > dist)
            {
                // Inside the planes but showing nowhere on screen: offscreen
                // at full strength, ahead of those outside the planes.
                float rect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
                if (p.hasViewProjection && !CalculateLightScreenRect(p, *d, rect))
                {
                    offscreen[k].insert(offscreen[k].begin() + std::ptrdiff_t(emptyCount++), {d, centre, radius, 1.0f});
                    continue;
                }
                out.lights.push_back(MakeLocal(*d, p, centre, radius, true, 1.0f));
                for (auto& eye : out.lights.back().screenRect)
                    std::copy(rect, rect + 4, eye);
                if (d->bakingOutput.lightmappingMask & 8)
                    out.localBit3 = 1;
                ++visibleCount;
            }
            else if (dist < 2.0f * radius)
                offscreen[k].push_back({d, centre, radius, 1.0f - (dist - radius) / radius});
        }
        (k == 0 ? out.numSpotLights : out.numPointLights) = visibleCount;
        if (s_ExtraHook)
            s_ExtraHook(p, kinds[k], out);
    }
    for (int k = 0; k < 2; ++k)
    {
        for (const Offscreen& o : offscreen[k])
            out.lights.push_back(MakeLocal(*o.d, p, o.centre, o.radius, false, o.fade));
        (k == 0 ? out.numOffScreenSpotLights : out.numOffScreenPointLights) = int32_t(offscreen[k].size());
    }
}
