/*
 * Finds the lights that matter to one camera and writes them as ActiveLight records.
 * ScheduleCullLights gathers the listed lights, writes the directional ones and runs the hooks on
 * the calling thread; parallel jobs then test the local lights' spheres, and a completion job
 * appends their records. The output runs directional (main light first), visible spots, visible
 * points, offscreen spots, offscreen points, with a count for each group. A record holds its own
 * reference on the shared data, so an edit to the light clones the data and leaves the record's
 * values alone.
 */
#include "Runtime/GI/lights/LightCulling.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/GI/lights/ForwardLightLists.h"
#include "Runtime/GI/lights/Light.h"
#include "engine/camera/CameraCullingResults.h"
#include "engine/core/jobs/JobRanges.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/math/FrustumGeometry.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/meshes/renderers/RenderNodeQueue.h"
#include "engine/objects/GameObject.h"

namespace
{
// Plain functions, because the service table stores function pointers.
void RetainSharedLightData(SharedLightData* data)
{
    data->Retain();
}
void ReleaseSharedLightData(SharedLightData* data)
{
    data->Release();
}
int32_t SharedLightShadowType(const SharedLightData* data)
{
    return data->shadows.type;
}
void DestroyPerObjectLists(ForwardLightListTable* table, JobTicket& ticket)
{
    // The list jobs read the records: they finish before any goes.
    WaitForJobTicket(ticket);
    delete table;
}
// The camera's light lists reach the shared data through these; they are
// in place before this unit makes its first record.
[[maybe_unused]] const bool s_VisibleLightServicesRegistered = []
{
    VisibleLightServices& services = GetVisibleLightServices();
    services.retainSharedLightData = &RetainSharedLightData;
    services.releaseSharedLightData = &ReleaseSharedLightData;
    services.shadowType = &SharedLightShadowType;
    services.destroyPerObjectLists = &DestroyPerObjectLists;
    return true;
}();
} // namespace

bool ActiveLights::FindNodeLights(const RenderNode* node, const RankedLight*& first, int32_t& count,
                                  bool& offscreen) const
{
    // A node is identified by its address inside the listed node array. In every false case the
    // three outputs are left untouched.
    if (!perObjectLists || !listNodes || node < listNodes || node >= listNodes + listNodeCount)
        return false;
    // The offsets and entries are read only once the jobs behind this ticket are done.
    WaitForJobTicketKeep(listTicket);
    const size_t i = size_t(node - listNodes);
    // There is one offset more than there are nodes, so that the last node's run has an end too.
    if (perObjectLists->offsets.size() != size_t(listNodeCount) + 1)
        return false;
    // Node i's entries run from offset i up to offset i + 1, with the flag bit masked off both.
    // Offsets 0, 3, 5 give node 1 the entries 3 and 4, a count of 2.
    const uint32_t begin = perObjectLists->offsets[i] & ~kLightListOffscreenBit;
    const uint32_t end = perObjectLists->offsets[i + 1] & ~kLightListOffscreenBit;
    if (begin > end || end > perObjectLists->entries.size())
        return false;
    first = perObjectLists->entries.data() + begin;
    count = int32_t(end - begin);
    // The flag belongs to the node's own offset; the one on the next offset speaks for the next
    // node.
    offscreen = (perObjectLists->offsets[i] & kLightListOffscreenBit) != 0;
    return true;
}

// Rejects point and spot lights whose volume has shrunk to almost nothing; a spot needs both a
// range and an angle. Other types have no such limit and pass.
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
    // Lights with bake mode 2 take no part here, whatever their mask or intensity.
    if (GetLightBakeMode(data) == 2)
        return false;
    // One common layer bit is enough: masks 6 and 4 share bit 2 and pass.
    if ((cullingMask & data.cullingMask) == 0)
        return false;
    // Negated so that a NaN intensity is rejected along with the dim ones.
    if (!(data.intensity >= 0.001f))
        return false;
    return LightHasEffect(data);
}

namespace
{
constexpr int kMaxLightCullingCleanups = 8;
void (*s_Cleanups[kMaxLightCullingCleanups])() = {};
int s_CleanupCount = 0;

// The colour's weighted brightness times the intensity: white at intensity 2 gives 2, pure green
// at 1 gives 0.59.
float Luminance(const SharedLightData& d)
{
    return d.intensity * (0.3f * d.color.r + 0.59f * d.color.g + 0.11f * d.color.b);
}

// Elements 12 to 14 are the translation of the column-major matrix.
Vector3f LightPosition(const SharedLightData& d)
{
    return {d.localToWorld[12], d.localToWorld[13], d.localToWorld[14]};
}

void InitCommon(ActiveLight& a, SharedLightData& d)
{
    // The reference taken here belongs to the new record, so the data stays valid even if the
    // light is edited or destroyed while the frame still uses it.
    d.Retain();
    a.light = &d;
    a.probeOcclusionLightIndex = d.bakingOutput.probeOcclusionLightIndex;
    a.occlusionMaskChannel = d.bakingOutput.occlusionMaskChannel;
    a.lightmappingMask = d.bakingOutput.lightmappingMask;
    a.shadowedLightIndex = -1;
    a.bakeMode = GetLightBakeMode(d);
    a.cullingMask = d.cullingMask;
    a.hasCookie = d.hasCookie ? 1 : 0;
    // Starts out empty, and is filled only for a light that has both the cookie flag and an ID.
    a.cookieBinding = TextureBindingInfo();
    if (d.hasCookie && d.cookie != 0)
        ResolveTextureBinding(d.cookie, &a.cookieBinding);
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
    // A directional light reaches everywhere, so its extents are infinite and both eyes'
    // rectangles cover the whole view.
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
    // The sphere sits at the spot's origin, and the cone's rim lies farther from there than the
    // range along the axis. With a factor of 1.25, a range of 8 gives a radius of 10.
    if (d.type == kLightSpot)
        r *= d.spotInvCosine;
    return r;
}

// A light's volume as convex faces (vertices of face i after those of face
// i - 1): a point light's cube, a spot light's pyramid base and sides.
int LightVolumeFaces(const SharedLightData& d, Vector3f vertices[24], int counts[6])
{
    int faces = 0;
    if (d.type == kLightPoint)
    {
        const Vector3f c = LightPosition(d);
        const float r = d.range;
        for (int axis = 0; axis < 3; ++axis)
            for (int side = -1; side <= 1; side += 2)
            {
                // The other two axes in cyclic order; for axis 1 they are 2 and 0. Two sides on
                // each of three axes with four corners fill all 24 vertices.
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
        int n = 0;
        // The base comes first as one quad, then four triangles that share point 0: 16 vertices in
        // 5 faces.
        for (int k = 1; k <= 4; ++k)
            vertices[n++] = pyramid[k];
        counts[faces++] = 4;
        for (int k = 1; k <= 4; ++k)
        {
            vertices[n++] = pyramid[0];
            vertices[n++] = pyramid[k];
            // Wraps around the base: after k = 4 comes point 1 again, which closes the pyramid.
            vertices[n++] = pyramid[k % 4 + 1];
            counts[faces++] = 3;
        }
    }
    // Zero for any other type, which the caller takes as having no rectangle.
    return faces;
}
} // namespace

bool IsBoundsInShadowCullingVolume(const LightCullingParameters& p, const AABB& bounds)
{
    // Without the sphere the planes decide alone, and without planes everything counts as inside.
    if (!p.shadowCullingSphereEnabled)
        return p.shadowCullingPlaneCount <= 0 || !p.shadowCullingPlanes ||
               AABBInsidePlanes(bounds, p.shadowCullingPlanes, p.shadowCullingPlaneCount);
    const float r = p.shadowCullingSphereRadius;
    const Vector3f d = bounds.m_Center - p.shadowCullingSphereCenter;
    // A box whose centre is in the sphere surely touches it, so the full test is spared: with
    // radius 10 and a centre 6 away, 36 is at most 100.
    if (Dot(d, d) <= r * r)
        return true;
    return SphereIntersectsAABB(bounds, Sphere{p.shadowCullingSphereCenter, r});
}

// Gives each eye's rectangle as x, y, width and height in fractions of the view. Bit 0 of eyeMask
// stands for the first eye and bit 1 for the second; a clear bit goes with an all-zero rectangle.
void CalculateLightScreenRects(const LightCullingParameters& p, const SharedLightData& d, float rects[2][4],
                               int32_t& eyeMask)
{
    eyeMask = 0;
    for (int eye = 0; eye < 2; ++eye)
        rects[eye][0] = rects[eye][1] = rects[eye][2] = rects[eye][3] = 0.0f;
    Vector3f vertices[24];
    int counts[6];
    const int faces = LightVolumeFaces(d, vertices, counts);
    if (faces == 0)
        return;
    const float r = d.type == kLightArea ? d.areaRange : d.range;
    const float b = Dot(p.viewDirection, p.eyePosition + p.viewDirection * p.nearDistance);
    // Cuts the faces just beyond the near plane, because points at or behind the eye have no
    // usable projection. The margin grows with the size of the numbers, as float precision
    // shrinks: b = 1000 and r = 10 push the plane out by 0.101.
    const Plane clip(p.viewDirection, -(b + 0.0001f * (std::fabs(b) + r)));
    const int eyes = p.stereo ? 2 : 1;
    for (int eye = 0; eye < eyes; ++eye)
    {
        const Matrix4x4f& viewProjection = p.stereo ? p.stereoViewProjection[eye] : p.viewProjection;
        const float inf = std::numeric_limits<float>::infinity();
        // Starts inside out, so that any projected point replaces it. If nothing survives the
        // clipping, the clamp turns it into 1, 1, -1, -1, which fails the size test below.
        float bounds[4] = {inf, inf, -inf, -inf};
        ClipAndProjectFaceBounds(vertices, counts, faces, clip, viewProjection, bounds);
        // What lies beyond the view draws nowhere: the rectangle stays within it.
        for (float& v : bounds)
            v = std::clamp(v, -1.0f, 1.0f);
        // Also drops a volume wholly to one side of the view: x from 1.2 to 1.8 clamps to 1 and 1,
        // which has no width.
        if (!(bounds[2] > bounds[0] && bounds[3] > bounds[1]))
            continue;
        // From -1..1 to 0..1: x from -0.5 to 0.5 becomes a left edge of 0.25 and a width of 0.5.
        rects[eye][0] = (bounds[0] + 1.0f) * 0.5f;
        rects[eye][1] = (bounds[1] + 1.0f) * 0.5f;
        rects[eye][2] = (bounds[2] - bounds[0]) * 0.5f;
        rects[eye][3] = (bounds[3] - bounds[1]) * 0.5f;
        eyeMask |= 1 << eye;
    }
}

bool CalculateLightScreenRect(const LightCullingParameters& p, const SharedLightData& d, float rect[4])
{
    LightCullingParameters mono = p;
    // Turned off on a copy, so that the single view projection is used and the caller's parameters
    // stay unchanged.
    mono.stereo = false;
    float rects[2][4];
    int32_t mask = 0;
    CalculateLightScreenRects(mono, d, rects, mask);
    std::copy(rects[0], rects[0] + 4, rect);
    return mask != 0;
}

namespace
{
// A local light's record (the context's eye plane and distances): a spot
// light's bounds and plane crossings come from its pyramid's five points,
// and a spot whose nearest point lies beyond the far distance is not visible.
ActiveLight MakeLocal(SharedLightData& d, const LightCullingParameters& p, const Vector4f& sphere,
                      const float (*rects)[4], bool visible, float fade)
{
    // Visible lights bring rectangles and a fade of 1; offscreen ones come with null rectangles
    // and the fade that culling worked out.
    ActiveLight a;
    InitCommon(a, d);
    a.visible = visible ? 1 : 0;
    a.offscreen = visible ? 0 : 1;
    a.fade = fade;
    a.stereo = visible && p.stereo ? 1 : 0;
    // A mono view's rectangle stands for both eyes.
    if (visible && rects)
        for (int eye = 0; eye < 2; ++eye)
            std::copy(rects[p.stereo ? eye : 0], rects[p.stereo ? eye : 0] + 4, a.screenRect[eye]);
    const Vector3f centre{sphere.x, sphere.y, sphere.z};
    const float radius = sphere.w;
    a.boundingSphere[0] = sphere.x;
    a.boundingSphere[1] = sphere.y;
    a.boundingSphere[2] = sphere.z;
    a.boundingSphere[3] = sphere.w;
    const Vector3f pos = LightPosition(d);
    a.positionAndRange[0] = pos.x;
    a.positionAndRange[1] = pos.y;
    a.positionAndRange[2] = pos.z;
    a.positionAndRange[3] = d.type == kLightArea ? d.areaRange : d.range;
    const float eyeTerm = -Dot(p.viewDirection, p.eyePosition);
    // The depth of the sphere's centre along the view direction, measured from the eye. A centre
    // 30 ahead with radius 8 has its nearest point at 22.
    const float s = Dot(p.viewDirection, centre) + eyeTerm;
    float nearest = s - radius;
    if (d.type == kLightSpot)
    {
        Vector3f pyramid[5];
        MakeSpotLightPyramid(d.localToWorld, d.range, d.spotCotangent, pyramid);
        MinMaxBounds box{pyramid[0], pyramid[0]};
        // The pyramid's nearest and farthest depths, which are tighter than the sphere's for a
        // cone pointing sideways or away.
        float lo = Dot(p.viewDirection, pyramid[0]) + eyeTerm, hi = lo;
        for (int k = 1; k < 5; ++k)
        {
            box.Encapsulate(pyramid[k]);
            const float depth = Dot(p.viewDirection, pyramid[k]) + eyeTerm;
            lo = std::min(lo, depth);
            hi = std::max(hi, depth);
        }
        // The small factors widen the test a little, so a light that just touches a plane counts
        // as crossing it.
        a.intersectsNear = lo <= 1.001f * p.nearDistance ? 1 : 0;
        a.intersectsFar = hi >= 0.999f * p.farDistance ? 1 : 0;
        // The light lies inside both pyramid and sphere, so the larger of the two lower limits
        // holds: 12 from the pyramid and 5 from the sphere give 12.
        nearest = std::max(lo, s - radius);
        if (nearest > p.farDistance)
        {
            // The record still goes into the list and is counted with its group; only its flag and
            // rectangles are cleared.
            a.visible = 0;
            for (auto& rect : a.screenRect)
                rect[0] = rect[1] = rect[2] = rect[3] = 0.0f;
        }
        a.bounds = box.ToAABB();
    }
    else
    {
        a.bounds = AABB(centre, Vector3f{radius, radius, radius});
        // The sphere is widened by 1.27 for these two tests: at depth 13 with radius 10 the light
        // reaches back to 0.3 and so crosses a near plane at 0.3.
        a.intersectsNear = s - 1.27f * radius <= 1.001f * p.nearDistance ? 1 : 0;
        a.intersectsFar = s + 1.27f * radius >= 0.999f * p.farDistance ? 1 : 0;
    }
    // A shadow distance that ends at or before the near plane takes every local light out of
    // shadow range.
    const bool shadowsPossible = p.shadowDistance > p.nearDistance;
    // Takes the visible flag instead of a plain 1, so an offscreen light or one beyond the far
    // distance is not in shadow range.
    a.isInShadowRange = (nearest < p.shadowDistance && shadowsPossible) ? a.visible : 0;
    if (a.isInShadowRange && p.shadowCullingSphereEnabled)
    {
        const Vector3f between = centre - p.shadowCullingSphereCenter;
        const float reach = radius + p.shadowCullingSphereRadius;
        // The cheap test of two spheres comes first, on squared lengths to spare the root; the box
        // is tested only if they touch.
        if (Dot(between, between) > reach * reach || !IsBoundsInShadowCullingVolume(p, a.bounds))
            a.isInShadowRange = 0;
    }
    return a;
}

// The jobs' block: the inputs, and per range its visible and offscreen
// parts (each range writes only the slots of its own lights).
struct LightCullingJobBlock
{
    const LightCullingParameters* parameters;
    LightCullingContext* context;
    JobRange ranges[kMaxJobRanges];
    int32_t rangeCount;
    int32_t visibleCount[kMaxJobRanges];
    int32_t offscreenCount[kMaxJobRanges];
    // Slots past a range's count are never filled, so readers must go by visibleCount and
    // offscreenCount.
    int32_t* visible;   // n slots
    int32_t* offscreen; // n slots
};

// Sorts one range of lights into visible, offscreen or neither. It writes only at its own lights'
// indices and inside its own part of the block, so the ranges need no lock between them.
void CullLightsJob(void* userData, unsigned rangeIndex)
{
    LightCullingJobBlock& block = *static_cast<LightCullingJobBlock*>(userData);
    const LightCullingParameters& p = *block.parameters;
    LightCullingContext& c = *block.context;
    const JobRange& range = block.ranges[rangeIndex];
    int32_t visibleCount = 0, offscreenCount = 0;
    for (int i = range.startIndex; i < range.startIndex + range.count; ++i)
    {
        // Cleared for every light, so that one outside the planes shows in no eye.
        c.eyeMasks[size_t(i)] = 0;
        const Vector4f& sphere = c.spheres[size_t(i)];
        const float radius = sphere.w;
        const float d =
            DistanceOutsidePlanes(Vector3f{sphere.x, sphere.y, sphere.z}, p.cullingPlanes, p.cullingPlaneCount);
        // The sphere reaches into the volume if its radius exceeds the centre's distance outside:
        // radius 5 at distance 3 is visible.
        if (radius > d)
        {
            // The count cannot exceed the lights already passed in this range, so the slot never
            // runs into the next range's part.
            block.visible[range.startIndex + visibleCount++] = i;
            c.fades[size_t(i)] = 1.0f;
            // Eight floats a light, two eyes of four, so light i starts at i * 8.
            float(*rects)[4] = reinterpret_cast<float(*)[4]>(&c.rects[size_t(i) * 8]);
            const SharedLightData& data = c.lights[size_t(i)]->GetSharedData();
            if (p.hasViewProjection)
                CalculateLightScreenRects(p, data, rects, c.eyeMasks[size_t(i)]);
            else
            {
                // Without a projection a visible light covers the whole view.
                for (int eye = 0; eye < 2; ++eye)
                {
                    rects[eye][0] = rects[eye][1] = 0.0f;
                    rects[eye][2] = rects[eye][3] = 1.0f;
                }
                // Bits 0 and 1 for both eyes of a stereo view, bit 0 alone for a single one.
                c.eyeMasks[size_t(i)] = p.stereo ? 3 : 1;
            }
        }
        else if (d < 2.0f * radius)
        {
            block.offscreen[range.startIndex + offscreenCount++] = i;
            // Falls from 1 where the sphere just touches the planes to 0 at twice the radius:
            // radius 4 at distance 6 gives 0.5. Farther lights land in neither list, and a radius
            // of 0 never gets as far as this division.
            c.fades[size_t(i)] = 1.0f - (d - radius) / radius;
        }
    }
    block.visibleCount[rangeIndex] = visibleCount;
    block.offscreenCount[rangeIndex] = offscreenCount;
}

// Joins the ranges' parts in range order, so the lists follow the gathered order no matter which
// job ended first.
void CombineLightCullingResults(void* userData)
{
    LightCullingJobBlock* block = static_cast<LightCullingJobBlock*>(userData);
    LightCullingContext& c = *block->context;
    c.visible.clear();
    c.offscreen.clear();
    for (int r = 0; r < block->rangeCount; ++r)
        for (int k = 0; k < block->visibleCount[r]; ++k)
            c.visible.push_back(block->visible[block->ranges[r].startIndex + k]);
    for (int r = 0; r < block->rangeCount; ++r)
        for (int k = 0; k < block->offscreenCount[r]; ++k)
            c.offscreen.push_back(block->offscreen[block->ranges[r].startIndex + k]);
    // Nothing else frees the block, so it ends here, after its two arrays.
    FreeWithLabel(block->visible, kMemTempJobAlloc);
    FreeWithLabel(block->offscreen, kMemTempJobAlloc);
    DeleteWithLabel(block, kMemTempJobAlloc);
}
} // namespace

LightCullingContext::LightCullingContext(MemoryLabel label)
    : directional(label), lights(label), spheres(label), shadowFlags(label), rects(label), eyeMasks(label),
      fades(label), visible(label), offscreen(label)
{
}

void GatherLightsForCulling(const LightCullingParameters& p, LightCullingContext& c)
{
    // The vectors lights, spheres and shadowFlags are cleared and filled together, so one index
    // means the same light in all three.
    c.directional.clear();
    c.lights.clear();
    c.spheres.clear();
    c.shadowFlags.clear();
    for (Light* light : GetLightManager().GetLights())
    {
        const GameObject* go = light->GetGameObjectPtr();
        // A light without a game object belongs to every scene, so just an empty culling mask
        // leaves it out.
        const uint64_t sceneMask = go ? go->GetSceneHandle() : ~uint64_t(0);
        if ((sceneMask & p.sceneCullingMask) == 0)
            continue;
        // Runs before the record is read, since it may swap the record, and the sphere needs the
        // present position.
        light->FlushTransformChanges();
        const SharedLightData& d = light->GetSharedData();
        if (!IsLightActiveForCamera(d, p.cullingMask))
            continue;
        if (d.type == kLightDirectional)
            c.directional.push_back(light);
        else if (d.type == kLightSpot || d.type == kLightPoint)
        {
            const Vector3f centre = LightPosition(d);
            c.spheres.push_back(Vector4f(centre.x, centre.y, centre.z, LocalRadius(d)));
            c.lights.push_back(light);
            // Flags the lights whose shadows are on and at full strength; a strength of 0.9 leaves
            // the flag at 0.
            c.shadowFlags.push_back(d.shadows.type != 0 && d.shadows.strength >= 1.0f ? 1 : 0);
        }
        else
            LogReport("Unsupported light type", 0, __FILE__, __LINE__, kLogModeError, d.lightInstanceID);
    }
}

void AddDirectionalActiveLights(Light* const* directional, int32_t count, ActiveLights& out)
{
    out.hasDirectionalShadowLights = 0;
    out.directionalBit3 = 0;
    const int32_t main = FindMainLightIndex(directional, count);
    // The main light goes in first, where readers look for it. With no candidate the index is -1
    // and hasMainLight is not set here.
    if (main >= 0)
    {
        directional[main]->FlushTransformChanges();
        SharedLightData* d = directional[main]->GetSharedDataPtr();
        out.lights.push_back(MakeDirectional(*d));
        out.directionalBit3 = (d->bakingOutput.lightmappingMask & 8) ? 1 : 0;
        out.hasMainLight = 1;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        SharedLightData* d = directional[i]->GetSharedDataPtr();
        // Looks at every light, the main one included, which is why it stands before the skip
        // below.
        if (d->shadows.type != 0)
            out.hasDirectionalShadowLights = 1;
        if (i == main)
            continue;
        directional[i]->FlushTransformChanges();
        // Fetched again because the flush may have replaced the record; the earlier pointer could
        // be stale.
        d = directional[i]->GetSharedDataPtr();
        out.lights.push_back(MakeDirectional(*d));
        if (d->bakingOutput.lightmappingMask & 8)
            out.directionalBit3 = 1;
    }
    // Counts everything in the list, so the list must be empty on entry; ScheduleCullLights clears
    // it beforehand.
    out.numDirLights = int32_t(out.lights.size());
}

void SetupLightCullingParameters(const LightCullingParameters& p, LightCullingContext& c)
{
    c.eyePlaneNormal = p.viewDirection;
    // Negated so that the dot product of normal and point plus this distance is the point's depth
    // from the eye.
    c.eyePlaneDistance = -Dot(p.viewDirection, p.eyePosition);
    c.farDistance = p.farDistance;
    c.shadowsPossible = p.shadowDistance > p.nearDistance ? 1 : 0;
    c.cullingMask = p.cullingMask;
}

void InvokeLightCullingHooks(LightCullingContext& c, const LightCullingParameters& p)
{
    c.extraLights.Clear();
    const CallbackArray& hooks = GetGlobalCallbacks().lightCulling;
    // Spots before points, because AddLocalActiveLights finds the extra points by skipping
    // numSpotLights records.
    for (int32_t type : {int32_t(kLightSpot), int32_t(kLightPoint)})
    {
        // Each type starts from zero. A hook must raise the count once for each record it appends,
        // as AddVisibleLocalLight does, or the two groups would be split in the wrong place.
        int32_t count = 0;
        hooks.Invoke<const LightCullingContext&, const LightCullingParameters&, ActiveLights&, int32_t&, int32_t>(
            c, p, c.extraLights, count, type);
        (type == kLightSpot ? c.extraLights.numSpotLights : c.extraLights.numPointLights) = count;
    }
}

void ScheduleLightCullingJobs(JobTicket& ticket, const LightCullingParameters& p, LightCullingContext& c)
{
    const int n = int(c.lights.size());
    c.visible.clear();
    c.offscreen.clear();
    // With no local lights no block is made and no job submitted; the lists were emptied above, so
    // the later steps find nothing left over.
    if (n == 0)
        return;
    c.rects.clear();
    c.rects.resize_initialized(size_t(n) * 8, 0.0f);
    c.eyeMasks.clear();
    c.eyeMasks.resize_initialized(size_t(n), 0);
    c.fades.clear();
    c.fades.resize_initialized(size_t(n), 1.0f);
    LightCullingJobBlock* block = NewWithLabel(LightCullingJobBlock, kMemTempJobAlloc);
    // The jobs keep these two pointers, so both objects must outlive them. ScheduleCullLights
    // passes the ones inside its own heap-allocated job.
    block->parameters = &p;
    block->context = &c;
    block->rangeCount = SplitJobRanges(block->ranges, n, 1);
    block->visible = static_cast<int32_t*>(ORVEX_MALLOC(kMemTempJobAlloc, sizeof(int32_t) * size_t(n)));
    block->offscreen = static_cast<int32_t*>(ORVEX_MALLOC(kMemTempJobAlloc, sizeof(int32_t) * size_t(n)));
    // From here the block belongs to the combine function, which frees it.
    SubmitParallelJob(ticket, &CullLightsJob, block, block->rangeCount, &CombineLightCullingResults);
}

void AddLocalActiveLights(const LightCullingParameters& p, LightCullingContext& c, ActiveLights& out)
{
    const int32_t kinds[2] = {kLightSpot, kLightPoint};
    dynamic_array<int32_t> offscreen[2] = {dynamic_array<int32_t>(kMemTempAlloc),
                                           dynamic_array<int32_t>(kMemTempAlloc)};
    int32_t extraFirst = 0;
    // One pass for spots and one for points, so that each kind ends up in one unbroken group.
    for (int k = 0; k < 2; ++k)
    {
        int32_t count = 0;
        for (int32_t i : c.visible)
        {
            SharedLightData* d = c.lights[size_t(i)]->GetSharedDataPtr();
            if (d->type != kinds[k])
                continue;
            if (c.eyeMasks[size_t(i)] == 0)
            {
                // Inside the planes but showing nowhere: offscreen at full strength.
                c.fades[size_t(i)] = 1.0f;
                offscreen[k].push_back(i);
                continue;
            }
            const float(*rects)[4] = reinterpret_cast<const float(*)[4]>(&c.rects[size_t(i) * 8]);
            out.lights.push_back(MakeLocal(*d, p, c.spheres[size_t(i)], rects, true, 1.0f));
            if (d->bakingOutput.lightmappingMask & 8)
                out.localBit3 = 1;
            ++count;
        }
        // The hooks' records of this type, each with its own reference.
        const int32_t extraCount = k == 0 ? c.extraLights.numSpotLights : c.extraLights.numPointLights;
        // The second condition stops at the end of the list if the hooks counted more records than
        // they appended.
        for (int32_t e = extraFirst; e < extraFirst + extraCount && size_t(e) < c.extraLights.lights.size(); ++e)
        {
            ActiveLight copy = c.extraLights.lights[size_t(e)];
            if (copy.light)
                copy.light->Retain();
            out.lights.push_back(copy);
            ++count;
        }
        // Moves past this type's records: after 2 extra spots the points start at index 2.
        extraFirst += extraCount;
        (k == 0 ? out.numSpotLights : out.numPointLights) = count;
    }
    // These follow the lights moved over from the visible list, and must be sorted by kind here
    // because the jobs kept a single offscreen list.
    for (int32_t i : c.offscreen)
    {
        const int k = c.lights[size_t(i)]->GetSharedData().type == kLightSpot ? 0 : 1;
        offscreen[k].push_back(i);
    }
    for (int k = 0; k < 2; ++k)
    {
        // Written after both visible groups. With null rectangles, the record keeps the ones it
        // was created with.
        for (int32_t i : offscreen[k])
            out.lights.push_back(MakeLocal(*c.lights[size_t(i)]->GetSharedDataPtr(), p, c.spheres[size_t(i)], nullptr,
                                           false, c.fades[size_t(i)]));
        (k == 0 ? out.numOffScreenSpotLights : out.numOffScreenPointLights) = int32_t(offscreen[k].size());
    }
}

namespace
{
// One camera's light culling between its scheduling and its completion job.
struct LightCullingJob
{
    explicit LightCullingJob(const LightCullingParameters& p) : parameters(p), context(kMemTempJobAlloc) {}
    // Kept by value, since the caller's parameters may be gone before the jobs end. The three
    // pointers below are borrowed and must stay valid until the completion job has run.
    LightCullingParameters parameters;
    LightCullingContext context;
    ActiveLights* out = nullptr;
    dynamic_array<Vector4f>* tested = nullptr;
    CameraCullingResults* results = nullptr;
    bool shadowsAllowed = false;
};

void CompleteLightCulling(void* userData)
{
    LightCullingJob* job = static_cast<LightCullingJob*>(userData);
    // A copy, because the context that owns the spheres goes away with the job.
    if (job->tested)
        job->tested->assign(job->context.spheres.begin(), job->context.spheres.end());
    AddLocalActiveLights(job->parameters, job->context, *job->out);
    // The records copied out hold references of their own by now, so the hooks' list can go.
    job->context.extraLights.Clear();
    // Comes after the local lights are in, as it needs the finished list.
    if (job->results)
        FinishLightCulling(*job->results, job->shadowsAllowed);
    DeleteWithLabel(job, kMemTempJobAlloc);
}
} // namespace

void ScheduleCullLights(const LightCullingParameters& p, ActiveLights& out, dynamic_array<Vector4f>* tested,
                        JobTicket& cullingTicket, JobTicket& completionTicket, CameraCullingResults* results,
                        bool shadowsAllowed)
{
    out.Clear();
    LightCullingJob* job = NewWithLabel(LightCullingJob, kMemTempJobAlloc, p);
    job->out = &out;
    job->tested = tested;
    job->results = results;
    job->shadowsAllowed = shadowsAllowed;
    LightCullingContext& context = job->context;
    // Uses the job's own copy from here on and not the argument, because the culling jobs hold on
    // to its address.
    GatherLightsForCulling(job->parameters, context);
    AddDirectionalActiveLights(context.directional.data(), int32_t(context.directional.size()), out);
    SetupLightCullingParameters(job->parameters, context);
    InvokeLightCullingHooks(context, job->parameters);
    ScheduleLightCullingJobs(cullingTicket, job->parameters, context);
    // Submitted even when there was nothing to cull: it still adds the hooks' lights, and it is
    // what frees the job.
    SubmitJobAfter(completionTicket, &CompleteLightCulling, job, cullingTicket);
}

void CullLights(const LightCullingParameters& p, ActiveLights& out, dynamic_array<Vector4f>* tested)
{
    JobTicket culling, completion;
    ScheduleCullLights(p, out, tested, culling, completion);
    // The completion job runs after the culling jobs, so once it is done the output is ready; the
    // second wait settles the other ticket before both go out of scope.
    WaitForJobTicket(completion);
    WaitForJobTicket(culling);
}

void RegisterLightCullingHook(LightCullingHook hook, void (*cleanup)())
{
    CallbackArray& hooks = GetGlobalCallbacks().lightCulling;
    // Registering the same hook twice keeps a single entry, so its lights are not added twice.
    if (!hooks.Contains(hook))
        hooks.Register(hook);
    if (cleanup && s_CleanupCount < kMaxLightCullingCleanups)
        s_Cleanups[s_CleanupCount++] = cleanup;
}

void RegisterLightCullingHook(LightCullingHookWithData hook, void* userData, void (*cleanup)())
{
    CallbackArray& hooks = GetGlobalCallbacks().lightCulling;
    // The function and its data together make the identity: one function with two data pointers
    // gives two entries.
    if (!hooks.Contains(hook, userData))
        hooks.Register(hook, userData);
    if (cleanup && s_CleanupCount < kMaxLightCullingCleanups)
        s_Cleanups[s_CleanupCount++] = cleanup;
}

void UnregisterLightCullingHook(LightCullingHook hook)
{
    GetGlobalCallbacks().lightCulling.Unregister(hook);
}

void UnregisterLightCullingHook(LightCullingHookWithData hook, void* userData)
{
    GetGlobalCallbacks().lightCulling.Unregister(hook, userData);
}

void CleanupExtraLightCulling()
{
    for (int i = 0; i < s_CleanupCount; ++i)
        s_Cleanups[i]();
    // With the count at zero a second call does nothing until new cleanups are registered.
    s_CleanupCount = 0;
}

// For use by hooks: appends a spot or point light as visible, without a plane test and with the
// whole view as its rectangle. Other types are ignored and leave the count alone.
void AddVisibleLocalLight(const LightCullingParameters& p, SharedLightData& d, ActiveLights& extra, int32_t& count)
{
    if (d.type != kLightSpot && d.type != kLightPoint)
        return;
    const Vector3f centre = LightPosition(d);
    const Vector4f sphere(centre.x, centre.y, centre.z, LocalRadius(d));
    const float full[2][4] = {{0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}};
    extra.lights.push_back(MakeLocal(d, p, sphere, full, true, 1.0f));
    if (d.bakingOutput.lightmappingMask & 8)
        extra.localBit3 = 1;
    ++count;
}

int32_t FindMainLightIndex(const Light* const* lights, int32_t count)

{
    int32_t best = -1;
    // Below any usual importance, so that even a black light, with importance 0, can be chosen
    // when there is no better one.
    float bestImportance = -1.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const SharedLightData& d = lights[i]->GetSharedData();
        float importance = Luminance(d);
        // A shadow caster weighs 16 times as much: white at 0.1 with shadows scores 1.6 and beats
        // an unshadowed white light at 1.5.
        if (d.shadows.type != 0)
            importance *= 16.0f;
        // The strict comparison lets the earlier of two equal lights win. Lights marked not
        // important are never chosen, so the result can be -1 even for a filled list.
        if (d.renderMode != kLightRenderNotImportant && importance > bestImportance)
        {
            best = i;
            bestImportance = importance;
        }
    }
    return best;
}

// Brightest as FindMainLightIndex weighs it, so shadows and the render mode count too.
Light* FindBrightestDirectionalLight(bool onlyActive)
{
    dynamic_array<Light*> directional(kMemTempAlloc);
    for (Light* light : GetLightManager().GetLights())
    {
        // Skips a light only when all the bits of 61 are set in its hide flags; some of them are
        // not enough.
        if ((light->GetHideFlags() & 61u) == 61u)
            continue;
        if (onlyActive)
        {
            light->FlushTransformChanges();
            // Applies the camera's rules with every layer allowed. The flush before it brings the
            // record up to date, and without onlyActive neither step runs.
            if (!IsLightActiveForCamera(light->GetSharedData(), 0xFFFFFFFFu))
                continue;
        }
        if (light->GetType() == kLightDirectional)
            directional.push_back(light);
    }
    const int32_t index = FindMainLightIndex(directional.data(), int32_t(directional.size()));
    return index < 0 ? nullptr : directional[size_t(index)];
}
