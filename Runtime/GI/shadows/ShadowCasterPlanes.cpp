/*
 * Turns a camera volume and a light into planes beyond which a caster cannot shadow the view. Each
 * camera plane is first tested for whether the light faces it, and the facing ones go out
 * directly. Where two neighbouring planes differ in that test, AddEdgePlane puts a plane through
 * their shared edge, along or through the light. The cascade variant moves the near and far planes
 * to each cascade's range and runs the same routine once per cascade.
 */
#include "Runtime/GI/shadows/ShadowCasterPlanes.h"

#include <cmath>

#include "engine/core/math/Vector4f.h"

namespace
{
const Vector3f kPlaneAxes[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
// The side planes in the order they meet around the view.
const int kSideCycle[4] = {0, 2, 1, 3};

void AddPlane(ShadowCasterPlanes& out, const Plane& plane)
{
    if (out.count < kMaxShadowCasterPlanes)
        out.planes[out.count++] = plane;
}

Vector3f ClipToWorld(const ShadowCasterPlaneInput& input, const Vector3f& clip)
{
    const Vector4f r = input.clipToWorld.MultiplyVector4({clip.x, clip.y, clip.z, 1.0f});
    if (r.w == 0.0f)
        return {0, 0, 0};
    Vector3f p(r.x / r.w, r.y / r.w, r.z / r.w);
    if (!input.orthographic)
    {
        // Near and far corners slide along the ray from the camera, so cascade corners come from
        // the view's own matrix: with nearFraction 20, a corner 0.5 deep lands 10 deep.
        const float f = clip.z < 0.0f ? input.nearFraction : input.farFraction;
        p = input.cameraPosition + (p - input.cameraPosition) * f;
    }
    return p;
}

// The plane through the edge where camera planes a and b meet, c choosing its two ends.
void AddEdgePlane(const ShadowCasterPlaneInput& input, int a, int b, int c, const Vector3f* cameraNormals,
                  ShadowCasterPlanes& out)
{
    // The sum of two axes is the middle of their shared clip-cube edge: a=0, b=2 gives (-1, -1,
    // 0), and c=5 then gives the ends (-1, -1, -1) and (-1, -1, 1).
    const Vector3f mid = kPlaneAxes[a] + kPlaneAxes[b];
    const Vector3f p0 = ClipToWorld(input, mid - kPlaneAxes[c]);
    const Vector3f p1 = ClipToWorld(input, mid + kPlaneAxes[c]);
    Vector3f edge = p1 - p0;
    Vector3f normal;
    if (input.directional)
    {
        // With a unit edge and a unit light direction, the cross product's length is the sine of
        // the angle between them, so an edge nearly parallel to the light, which spans no plane
        // with it, is dropped.
        const float length = Magnitude(edge);
        edge = length < 0.00001f ? Vector3f(0, 0, 0) : edge / length;
        normal = Cross(edge, input.lightVector);
        if (Magnitude(normal) < 0.001f)
            return;
    }
    else
    {
        normal = Cross(edge, input.lightVector - p0);
        if (Magnitude(normal) < 0.00001f)
            return;
    }
    normal = normal / Magnitude(normal);
    // The cross product's sign depends on which way the edge runs; the two inward camera normals
    // settle which side is kept.
    if (Dot(normal, cameraNormals[a] + cameraNormals[b]) < 0.0f)
        normal = normal * -1.0f;
    AddPlane(out, Plane(normal, -Dot(normal, p0)));
}
} // namespace

void CalculateShadowCasterCullingPlanes(const ShadowCasterPlaneInput& input, ShadowCasterPlanes& out)
{
    out.count = 0;
    if (input.cameraPlanes == nullptr)
        return;
    bool facing[6];
    bool valid[6];
    Vector3f normals[6];
    for (int i = 0; i < 6; ++i)
    {
        Plane plane = input.cameraPlanes[i];
        normals[i] = plane.normal;
        if (input.directional)
        {
            // Light that leaves the volume through a plane cannot carry shadows back in from
            // beyond it, so that plane can bound the casters.
            facing[i] = Dot(plane.normal, input.lightVector) < 0.0f;
            valid[i] = true;
        }
        else
        {
            const float s = plane.GetDistanceToPoint(input.lightVector);
            // Behind the plane the light sees its back: no caster plane, but
            // a clean silhouette edge with its neighbours.
            facing[i] = s > -0.01f;
            // Closer than 0.01 the facing test is too near its limit, so edges of this plane get
            // no planes of their own.
            valid[i] = s >= 0.01f || s <= -0.01f;
            if (facing[i] && s < 0.0f)
                plane.d -= s;
        }
        if (facing[i] && !input.excluded[i])
            AddPlane(out, plane);
    }
    for (int k = 0; k < 4; ++k)
    {
        const int p = kSideCycle[k];
        const int q = kSideCycle[(k + 1) % 4];
        if (!input.excluded[p] && facing[p] != facing[q] && valid[p] && valid[q])
            AddEdgePlane(input, p, q, 5, normals, out);
    }
    for (int p = 4; p <= 5; ++p)
    {
        if (input.excluded[p])
            continue;
        for (int k = 0; k < 4; ++k)
        {
            const int q = kSideCycle[k];
            // The side plane q is not checked for exclusion: a cascade leaves out its side planes
            // but still needs the edges they share with its near and far planes.
            if (facing[p] != facing[q] && valid[p] && valid[q])
                AddEdgePlane(input, p, q, kSideCycle[(k + 1) % 4], normals, out);
        }
    }
}

void CalculateCascadeCasterPlanes(const ShadowCasterPlaneInput& base, float nearDistance, float farDistance,
                                  const float* distances, int32_t cascadeCount, ShadowCasterPlanes* out,
                                  const float* farDistances)
{
    if (base.cameraPlanes == nullptr)
        return;
    const Vector3f nearCenter = ClipToWorld(base, Vector3f(0, 0, -1));
    const Vector3f farCenter = ClipToWorld(base, Vector3f(0, 0, 1));
    const float nearScale = nearDistance > 0.0f ? 1.0f / (nearDistance * base.nearFraction) : 0.0f;
    const float farScale = farDistance > 0.0f ? 1.0f / (farDistance * base.farFraction) : 0.0f;
    for (int32_t c = 0; c < cascadeCount; ++c)
    {
        ShadowCasterPlaneInput input = base;
        Plane moved[6];
        for (int i = 0; i < 6; ++i)
            moved[i] = base.cameraPlanes[i];
        input.nearFraction = distances[c] / nearDistance;
        const float cascadeFar = farDistances != nullptr ? farDistances[c] : distances[c + 1];
        input.farFraction = cascadeFar / farDistance;
        // nearCenter lies nearDistance * nearFraction deep; nearScale cancels that, leaving a
        // point distances[c] deep for the moved plane to pass through.
        const Vector3f nearPoint =
            base.cameraPosition + (nearCenter - base.cameraPosition) * (distances[c] * nearScale);
        const Vector3f farPoint = base.cameraPosition + (farCenter - base.cameraPosition) * (cascadeFar * farScale);
        moved[4].d = -Dot(moved[4].normal, nearPoint);
        moved[5].d = -Dot(moved[5].normal, farPoint);
        input.cameraPlanes = moved;
        for (int k = 0; k < 4; ++k)
            input.excluded[k] = 1;
        input.excluded[4] = c == 0 ? 1 : 0;
        input.excluded[5] = c == cascadeCount - 1 ? 1 : 0;
        CalculateShadowCasterCullingPlanes(input, out[c]);
    }
}
