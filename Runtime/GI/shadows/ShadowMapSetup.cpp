/*
 * Works out what a shadow pass needs before drawing: map size and format, cascade splits, light
 * matrices, the culling sphere and depth bias. Split distances bound the view slices, whose eight
 * corners can be enclosed in a sphere or serve as the points that FitShadowCascade fits a
 * light-space box around; PlaceCascadeInGrid then squeezes the resulting matrix into its cell of
 * the shared map. The stable-fit functions all rest on one sphere placed ahead of the eye. Nothing
 * is remembered between calls.
 */
#include "Runtime/GI/shadows/ShadowMapSetup.h"

#include "Runtime/GI/lights/LightCulling.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/core/math/FrustumGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

int32_t ShadowNextPowerOfTwo(int32_t x)
{
    if (x <= 1)
        return 1;
    uint32_t p = 1;
    // Stops at 2^30, the largest power of two an int32_t holds, so a larger x gets a result below
    // itself; 5 gives 8 and 1024 stays 1024.
    while (p < static_cast<uint32_t>(x) && p < 0x40000000u)
        p <<= 1;
    return static_cast<int32_t>(p);
}

int32_t MaxShadowMapSize(int32_t kind, int32_t customResolution, int32_t resolutionShift,
                         const ShadowMapDeviceLimits& limits)
{
    if (kind < 0 || kind > 2)
        return 8192;
    const int32_t deviceMax = kind == 2 ? limits.maxCubemapSize : limits.maxRenderTextureSize;
    const int32_t limit = std::min(deviceMax, 8192);
    // An explicit resolution is bound by the device limit and 8192 alone; the memory-based caps
    // below apply to automatic sizes.
    if (customResolution > 0)
        return limit;
    const bool small = limits.graphicsMemoryMB < 480;
    int32_t size = 0;
    if (kind == 0)
        size = small ? 1024 : 2048;
    else if (kind == 1)
        size = small ? (resolutionShift != 0 ? 1024 : 2048) : (resolutionShift != 0 ? 2048 : 4096);
    else
        size = small ? 512 : 1024;
    return std::min(size, limit);
}

namespace
{
// A shift outside 0..31 would be undefined; the resolution index keeps it in 0..3.
int32_t ShiftDown(int32_t value, int32_t shift)
{
    if (shift <= 0)
        return value;
    if (shift >= 31)
        return 0;
    return value >> shift;
}

int32_t ScaledPixels(float screen, float fraction)
{
    const float v = screen * fraction;
    // The negated test also catches NaN, and the cap below keeps the cast in range, since
    // converting a float too large for int32_t is undefined.
    if (!(v > 0.0f))
        return 0;
    return v >= 1.0e9f ? 1000000000 : static_cast<int32_t>(v);
}
} // namespace

int32_t CalculateShadowMapSize(int32_t lightType, int32_t screenWidth, int32_t screenHeight, float rectWidth,
                               float rectHeight, int32_t resolutionShift, int32_t customResolution,
                               const ShadowMapDeviceLimits& limits)
{
    if (lightType < 0 || lightType > 2)
        return 128;
    int32_t size = 0;
    if (customResolution > 0)
        size = ShadowNextPowerOfTwo(customResolution);
    else if (lightType == 1)
    {
        const int32_t longest = std::max(screenWidth, screenHeight);
        // A 1920x1080 screen gives 7296, rounded up to 8192. A shift of 1 halves that to 4096, and
        // the final cap brings it to 2048 at most.
        const double scaled = static_cast<double>(longest) * 3.8;
        const int32_t s = scaled >= 1.0e9 ? 1000000000 : static_cast<int32_t>(scaled);
        size = ShiftDown(ShadowNextPowerOfTwo(s), resolutionShift);
    }
    else
    {
        const int32_t s = std::max(ScaledPixels(static_cast<float>(screenWidth), rectWidth),
                                   ScaledPixels(static_cast<float>(screenHeight), rectHeight));
        const int32_t wanted = lightType == 0 ? (s > 500000000 ? 1000000000 : 2 * s) : s;
        size = ShiftDown(ShadowNextPowerOfTwo(wanted), resolutionShift);
    }
    const int32_t floorSize = lightType == 1 ? 32 : 16;
    if (size < floorSize)
        return floorSize;
    return std::min(size, MaxShadowMapSize(lightType, customResolution, resolutionShift, limits));
}

ShadowSplits ComputeShadowSplits(const ShadowSplitSettings& settings)
{
    ShadowSplits s;
    s.cascadeCount = 1;
    if (settings.directional && !settings.orthographicCamera)
        s.cascadeCount = settings.tierUsesCascades ? std::max(settings.qualityCascadeCount, 1) : 1;
    const int32_t last = std::min(s.cascadeCount, 4);
    const float first = settings.nearClip;
    const float end = settings.shadowDistance;
    s.distances[0] = first;
    s.fractions[0] = 0.0f;
    for (int32_t i = 1; i < last; ++i)
    {
        float f = 0.0f;
        if (s.cascadeCount == 2)
            f = settings.cascade2Split;
        else if (s.cascadeCount == 4)
            f = settings.cascade4Split[i - 1];
        else
            f = static_cast<float>(i) / static_cast<float>(last);
        s.fractions[i] = f;
        // Splits are fractions of the range from near clip to shadow distance: near 0.3, end 100.3
        // and a split of 0.25 put the boundary at 25.3.
        s.distances[i] = first + (end - first) * f;
    }
    s.distances[last] = end;
    s.fractions[last] = 1.0f;
    // Unused entries keep growing by 1 percent, so with a positive end the list goes on rising and
    // no unused range is empty.
    for (int32_t i = last + 1; i < 5; ++i)
    {
        s.distances[i] = s.distances[i - 1] * 1.01f;
        s.fractions[i] = s.fractions[i - 1] * 1.01f;
    }
    return s;
}

ShadowCascadeGrid ComputeShadowCascadeGrid(int32_t cascadeCount)
{
    ShadowCascadeGrid g;
    if (cascadeCount == 2)
        g = {2, 1, 2};
    else if (cascadeCount == 4)
        g = {2, 2, 4};
    return g;
}

void ComputeFrustumSliceCorners(const Matrix4x4f& cameraToWorld, float fovYDegrees, float aspect, float nearDistance,
                                float farDistance, Vector3f out[8])
{
    // The field of view is vertical and the aspect widens x: at 90 degrees, aspect 2 and distance
    // 10, hy is 10 and hx is 20. The near corners fill out[0] to out[3], the far ones out[4] to
    // out[7].
    const float tanHalf = std::tan(fovYDegrees * 0.5f * 3.14159265358979f / 180.0f);
    const float distances[2] = {nearDistance, farDistance};
    static const float kSigns[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int face = 0; face < 2; ++face)
    {
        const float d = distances[face];
        const float hy = d * tanHalf;
        const float hx = hy * aspect;
        for (int c = 0; c < 4; ++c)
        {
            // The camera looks down its -z axis.
            const Vector3f local(kSigns[c][0] * hx, kSigns[c][1] * hy, -d);
            out[face * 4 + c] = cameraToWorld.MultiplyPoint3(local);
        }
    }
}

namespace
{
bool Finite(float v)
{
    return std::isfinite(v);
}

void DisabledFit(ShadowCascadeFit& fit)
{
    fit.enabled = false;
    fit.view.MakeIdentity();
    fit.projection.MakeOrthographic(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
    fit.viewProjection = fit.projection;
    fit.worldToShadow.MakeIdentity();
}
} // namespace

ShadowCascadeFit FitShadowCascade(const ShadowCascadeFitInput& input)
{
    ShadowCascadeFit fit;
    DisabledFit(fit);
    if (input.points == nullptr || input.pointCount <= 0 || !input.casterBounds.IsValid() || input.cascadeWidth <= 0 ||
        input.cascadeHeight <= 0)
        return fit;

    const Vector3f right = input.lightToWorld.GetAxisX();
    const Vector3f up = input.lightToWorld.GetAxisY();
    const Vector3f forward = input.lightToWorld.GetAxisZ();
    const Vector3f center = (input.casterBounds.m_Min + input.casterBounds.m_Max) * 0.5f;
    const float radius = Magnitude(input.casterBounds.m_Max - input.casterBounds.m_Min) * 0.5f;
    fit.framePosition = center - forward * (radius * 1.2f);

    float mn[3] = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                   std::numeric_limits<float>::infinity()};
    float mx[3] = {-mn[0], -mn[1], -mn[2]};
    for (int32_t i = 0; i < input.pointCount; ++i)
    {
        const Vector3f d = input.points[i] - fit.framePosition;
        const float l[3] = {Dot(d, right), Dot(d, up), Dot(d, forward)};
        for (int a = 0; a < 3; ++a)
        {
            mn[a] = std::min(mn[a], l[a]);
            mx[a] = std::max(mx[a], l[a]);
        }
    }
    float x = mx[0] - mn[0];
    float y = mx[1] - mn[1];
    const float z = mx[2] - mn[2];
    if (input.cascadeCount > 1)
    {
        // Adds ten texels in all, five on each side, which also leaves room for the shift of up to
        // one texel made by the snapping below. A box 102.4 wide over 1024 texels grows to 103.4.
        x += x / static_cast<float>(input.cascadeWidth) * 10.0f;
        y += y / static_cast<float>(input.cascadeHeight) * 10.0f;
    }
    // Turns away NaN, infinite and flat extents, which would spoil the texel size and the
    // projection; the fit stays disabled.
    if (!Finite(x) || !Finite(y) || !Finite(z) || !(x > 0.0f) || !(y > 0.0f) || !(z > 0.0f))
        return fit;
    fit.sizeX = x;
    fit.sizeY = y;
    fit.sizeZ = z;
    fit.texelWidth = x / static_cast<float>(input.cascadeWidth);
    fit.texelHeight = y / static_cast<float>(input.cascadeHeight);

    const Vector3f boxCenter = fit.framePosition + right * ((mn[0] + mx[0]) * 0.5f) + up * ((mn[1] + mx[1]) * 0.5f) +
                               forward * ((mn[2] + mx[2]) * 0.5f);
    // Snaps the box centre to whole texels across the light, so that while the box keeps its size
    // the map moves in texel steps and shadow edges do not crawl with the camera. With texels 0.25
    // wide, 10.37 has remainder 0.12 and becomes 10.25.
    const double fx = std::fmod(static_cast<double>(Dot(boxCenter, right)), static_cast<double>(fit.texelWidth));
    const double fy = std::fmod(static_cast<double>(Dot(boxCenter, up)), static_cast<double>(fit.texelHeight));
    const float h = z * 0.5f;
    fit.viewPosition = boxCenter - right * static_cast<float>(fx) - up * static_cast<float>(fy) - forward * (h * 1.2f);

    // Seen from viewPosition the points lie between 0.2h and 2.2h along the light, so 0.1h and
    // 2.3h leave 0.1h to spare at both ends. A positive nearPlaneOffset pulls the near plane back
    // towards the light to take in casters before the box; it may go below zero, which an
    // orthographic projection allows.
    fit.projectionNear = 0.1f * h - 10.0f * std::max(input.nearPlaneOffset, 0.0f);
    fit.projectionFar = 2.3f * h;
    fit.projection.MakeOrthographic(-x * 0.5f, x * 0.5f, -y * 0.5f, y * 0.5f, fit.projectionNear, fit.projectionFar);

    // The view looks along the light: its frame with the forward axis negated, inverted.
    Matrix4x4f frame;
    frame.MakeBasisRows(right, up, forward * -1.0f);
    // The rows above are the inverse rotation; add the translation by -position.
    const Vector3f p = fit.viewPosition;
    frame.Get(0, 3) = -Dot(right, p);
    frame.Get(1, 3) = -Dot(up, p);
    // The sign differs from the two rows above because this row holds the negated forward axis.
    frame.Get(2, 3) = Dot(forward, p);
    fit.view = frame;

    Matrix4x4f deviceProjection;
    FlipMatrixDepth(input.reversedDepth, fit.projection, deviceProjection);
    MultiplyMatrices4x4(deviceProjection, fit.view, fit.viewProjection);
    Matrix4x4f bias;
    bias.MakeIdentity();
    // Maps -1..1 to 0..1 on x, y and z. The depth flip has to come before this, since negating
    // afterwards would give 0..-1.
    for (int r = 0; r < 3; ++r)
    {
        bias.Get(r, r) = 0.5f;
        bias.Get(r, 3) = 0.5f;
    }
    MultiplyMatrices4x4(bias, fit.viewProjection, fit.worldToShadow);
    fit.enabled = true;
    return fit;
}

StableCascadeSphere FitStableCascadeSphere(const Vector3f corners[8], const Matrix4x4f& worldToCamera,
                                           float shadowDistance)
{
    const Sphere sphere = BoundingSphereOfPoints(corners);
    StableCascadeSphere out;
    out.center = sphere.center;
    out.radius = sphere.radius;
    const Vector3f inView = worldToCamera.MultiplyPoint3(sphere.center);
    // The cascade reaches to the far side of its sphere, but not past the shadow distance: a
    // centre 30 deep with radius 25 reaches 55, or 50 when shadowDistance is 50.
    out.farDistance = std::min(shadowDistance, sphere.radius + std::fabs(inView.z));
    return out;
}

Matrix4x4f PlaceCascadeInGrid(const Matrix4x4f& worldToShadow, const ShadowCascadeGrid& grid, int32_t column,
                              int32_t row)
{
    Matrix4x4f cell;
    cell.MakeIdentity();
    const float cols = static_cast<float>(std::max(grid.columns, 1));
    const float rows = static_cast<float>(std::max(grid.rows, 1));
    // The cell matrix multiplies from the left, so it acts on finished 0..1 shadow coordinates:
    // column 1 of 2 turns x into 0.5..1.
    cell.Get(0, 0) = 1.0f / cols;
    cell.Get(1, 1) = 1.0f / rows;
    cell.Get(0, 3) = static_cast<float>(column) / cols;
    cell.Get(1, 3) = static_cast<float>(row) / rows;
    Matrix4x4f out;
    MultiplyMatrices4x4(cell, worldToShadow, out);
    return out;
}

namespace
{
// How far ahead of the eye the stable-fit sphere's centre lies, as a fraction of the shadow
// distance: 0.25 at 67.5 degrees. ComputeCascadeEndFraction and ComputeShadowCullSphere both take
// it from here, which keeps them on the same sphere.
float StableFitK(bool orthographic, float fovYDegrees)
{
    if (orthographic)
        return 0.4f;
    return 0.4f * std::clamp(1.0f - fovYDegrees / 180.0f, 0.0f, 1.0f);
}
} // namespace

float ComputeCascadeEndFraction(int32_t shadowProjection, const Matrix4x4f& cameraProjection, bool orthographic,
                                float fovYDegrees, float nearDistance, float farDistance, float shadowDistance)
{
    float a = 1.0f;
    if (shadowProjection == 1)
    {
        Matrix4x4f inverse;
        if (Matrix4x4f::InvertGeneral(cameraProjection, inverse) && farDistance > 0.0f)
        {
            Vector4f c = inverse.MultiplyVector4({1, 1, 1, 1});
            if (std::fabs(c.w) > 0.0000001f)
                c = {c.x / c.w, c.y / c.w, c.z / c.w, 1.0f};
            const float ratio = Magnitude(Vector3f(c.x, c.y, c.z)) / farDistance;
            const float r = ratio * ratio;
            const float k = StableFitK(orthographic, fovYDegrees);
            // For a perspective view, solves r*a*a - 2*k*a + k*k = (1 - k)*(1 - k) for the depth
            // a, in shadow distances, at which the ray to the far corner leaves the sphere centred
            // k ahead with radius 1 - k. With r = 1 it gives 1; with k = 0.25 and r = 2 it gives
            // about 0.64.
            if (r > 0.0f && std::isfinite(r))
                a = (k + std::sqrt(k * k + r * ((1.0f - k) * (1.0f - k) - k * k))) / r;
        }
    }
    const float range = farDistance - nearDistance;
    if (!(range > 0.0f))
        return 0.0f;
    // A fraction of the near-to-far range: near 1, far 101, shadow distance 51 and a = 1 give 0.5.
    // Tiny, negative and non-finite values become 0, while finite values above 1 pass through.
    const float e = (shadowDistance * a - nearDistance) / range;
    return e <= 0.00001f || !std::isfinite(e) ? 0.0f : e;
}

int32_t ChoosePointLightShadowFormat(const GraphicsCaps& caps)
{
    if (caps.pointShadowsInARGB32)
        return caps.SupportsRenderTextureFormat(kRTFormatARGB32) ? kRTFormatARGB32 : -1;
    for (int32_t format : {kRTFormatRFloat, kRTFormatRGFloat, kRTFormatRHalf})
        if (caps.SupportsRenderTextureFormat(format))
            return format;
    return -1;
}

int32_t ChooseShadowMapFormat(const GraphicsCaps& caps)
{
    return caps.hasNativeShadowMaps && caps.SupportsRenderTextureFormat(kRTFormatShadowMap)
               ? int32_t(kRTFormatShadowMap)
               : int32_t(kRTFormatDepth);
}

Matrix4x4f SpotWorldToShadow(const Matrix4x4f& view, const Matrix4x4f& projection, bool reversedDepth)
{
    Matrix4x4f deviceProjection, viewProjection, worldToShadow, bias;
    FlipMatrixDepth(reversedDepth, projection, deviceProjection);
    MultiplyMatrices4x4(deviceProjection, view, viewProjection);
    bias.MakeIdentity();
    for (int r = 0; r < 3; ++r)
    {
        bias.Get(r, r) = 0.5f;
        bias.Get(r, 3) = 0.5f;
    }
    // The 0.5 offsets are multiplied by w, so a perspective projection's coordinates still land in
    // 0..1 once divided by w.
    MultiplyMatrices4x4(bias, viewProjection, worldToShadow);
    return worldToShadow;
}

float ShadowNormalBiasScale(int32_t lightShadowType, bool deviceSoftCapable, bool deviceDisablesSoft,
                            bool tierUsesCascades, int32_t qualityShadows, float shadowDistance)
{
    const bool soft = lightShadowType == 2 && deviceSoftCapable && tierUsesCascades && qualityShadows > 1 &&
                      !deviceDisablesSoft && shadowDistance > 0.0f;
    return soft ? 3.65f : 1.0f;
}

bool DeviceHasSoftShadowCapability(const GraphicsCaps& caps)
{
    return (caps.shaderCaps & 0x80u) != 0;
}

int32_t ShadowMapFilterMode(int32_t format, bool deviceShadowFiltering, bool tierUsesCascades, int32_t lightShadowType)
{
    constexpr int32_t kNativeShadowMapFormat = 3;
    return format == kNativeShadowMapFormat && (deviceShadowFiltering || tierUsesCascades || lightShadowType > 1) ? 1
                                                                                                                  : 0;
}

void FlipMatrixDepth(bool flip, const Matrix4x4f& in, Matrix4x4f& out)
{
    // Copying first and then negating entry by entry lets in and out be the same matrix.
    out = in;
    if (flip)
        for (int c = 0; c < 4; ++c)
            out.Get(2, c) = -in.Get(2, c);
}

float SpotShadowDepthBias(float bias, bool openGLDepthRange, bool reversedDepth)
{
    // A depth range of -1..1 is twice as long as 0..1, so the same bias has to double, and
    // reversed depth turns its direction round: 0.05 becomes -0.1 when both hold.
    return bias * (openGLDepthRange ? 2.0f : 1.0f) * (reversedDepth ? -1.0f : 1.0f);
}

Matrix4x4f UnusedWorldToShadow(bool reversedDepth)
{
    Matrix4x4f m;
    m.MakeZero();
    if (reversedDepth)
        m.m_Data[14] = 1.0f;
    return m;
}

void SetupShadowCullSphere(LightCullingParameters& parameters, int32_t shadowProjection, bool orthographic,
                           float fovYDegrees)
{
    // eyePosition, viewDirection and shadowDistance must be set before this runs. Centre and
    // radius are written even when the sphere goes unused, so the enabled flag decides whether
    // they count.
    const ShadowCullSphere sphere =
        ComputeShadowCullSphere(shadowProjection, parameters.eyePosition, parameters.viewDirection, orthographic,
                                fovYDegrees, parameters.shadowDistance);
    parameters.shadowCullingSphereCenter = sphere.center;
    parameters.shadowCullingSphereRadius = sphere.radius;
    parameters.shadowCullingSphereEnabled = sphere.used;
}

ShadowCullSphere ComputeShadowCullSphere(int32_t shadowProjection, const Vector3f& cameraPosition,
                                         const Vector3f& cameraForward, bool orthographic, float fovYDegrees,
                                         float shadowDistance)
{
    ShadowCullSphere sphere;
    sphere.center = cameraPosition;
    if (shadowProjection != 1)
        return sphere;
    const float k = StableFitK(orthographic, fovYDegrees);
    // Centre offset and radius add up to shadowDistance, so with a unit cameraForward the sphere
    // touches the shadow limit straight ahead: k = 0.25 and distance 100 put the centre 25 ahead
    // with radius 75.
    sphere.center = cameraPosition + cameraForward * (k * shadowDistance);
    sphere.radius = (1.0f - k) * shadowDistance;
    sphere.used = true;
    return sphere;
}

// Follows a caster's sphere along the light until its shadow leaves the view, and answers a mask
// with bit i set for each enabled cascade that sweep may touch, stopping early once one cascade
// holds all of it.
uint32_t StableFitCasterCascades(const Vector3f& centre, float radius, const Matrix4x4f& lightToWorld,
                                 const Plane cameraPlanes[6], const Vector4f* splitSpheres, const bool* enabled,
                                 int32_t cascadeCount)
{
    const Vector3f right = lightToWorld.GetAxisX(), up = lightToWorld.GetAxisY(), forward = lightToWorld.GetAxisZ();
    // Where the ray from the centre along the light leaves the camera volume.
    float t = std::numeric_limits<float>::infinity();
    float planeDistance = 0.0f;
    for (int i = 0; i < 6; ++i)
    {
        const float facing = Dot(cameraPlanes[i].normal, forward);
        if (!(facing < -0.000001f))
            continue;
        const float d = cameraPlanes[i].GetDistanceToPoint(centre);
        const float along = d / -facing;
        // A negative value means the centre is already past that plane, which then does not end
        // the ray; if no plane does, the sweep has zero length.
        if (along >= 0.0f && along < t)
        {
            t = along;
            planeDistance = d;
        }
    }
    float length = 0.0f;
    if (t != std::numeric_limits<float>::infinity())
    {
        // This is the sine of the angle between ray and plane. The sphere's side clears a slanted
        // plane later than its centre does, by radius / tangent: about one radius at 45 degrees,
        // almost nothing head-on.
        const float sine = std::min(1.0f, std::fabs(planeDistance) / (t + 0.0001f));
        const float cosine = std::sqrt(std::max(0.0f, 1.0f - sine * sine));
        const float tangent = cosine > 0.0f ? sine / cosine : std::numeric_limits<float>::infinity();
        length = t + radius / (tangent + 0.0001f);
    }
    const Vector3f start(Dot(centre, right), Dot(centre, up), Dot(centre, forward));
    const Vector3f end(start.x, start.y, start.z + length);
    uint32_t mask = 0;
    for (int32_t i = 0; i < cascadeCount; ++i)
    {
        if (!enabled[i])
            continue;
        const Vector3f world(splitSpheres[i].x, splitSpheres[i].y, splitSpheres[i].z);
        const Vector3f s(Dot(world, right), Dot(world, up), Dot(world, forward));
        const float rho = splitSpheres[i].w;
        const float dx = start.x - s.x, dy = start.y - s.y;
        // In the light's frame the sweep runs along z. A caster lying before the cascade sphere is
        // kept, because its shadow travels towards it; one that starts past the far side cannot
        // reach it.
        if (std::sqrt(dx * dx + dy * dy) > radius + rho || start.z - radius > s.z + rho)
            continue;
        mask |= 1u << i;
        // If both end spheres of the sweep fit inside this convex cascade sphere, everything
        // between them does too, so later cascades are skipped. This relies on the cascades coming
        // in order of preference.
        if (Magnitude(start - s) + radius <= rho && Magnitude(end - s) + radius <= rho)
            break;
    }
    return mask;
}

int32_t ChooseShadowMapDepthBits(bool tierPrefers32Bit, int32_t renderer)
{
    // The result is 2 or 1, not a number of bits; outside these four renderers the tier's
    // preference has no effect.
    const bool keepsPreference = renderer == 2 || renderer == 13 || renderer == 18 || renderer == 22;
    return tierPrefers32Bit && keepsPreference ? 2 : 1;
}
