// Index: settings and checks; the cache key; planes; the per-step pass; world
// queries and the cache; the response; property bindings.
#include "engine/particles/modules/CollisionModule.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/hash/CityHash.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/objects/Object.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSubEmitters.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemTypes.h"
#include "engine/particles/modules/ModuleSupport.h"

// ---------------------------------------------------------------- settings

CollisionModule::CollisionModule()
{
    // Reset touches neither the random state nor the plane list nor the cache, so the generator is
    // set up here, once.
    ResetRandom(0);
    Reset();
}

CollisionModule::~CollisionModule()
{
    // The module owns the cache. It is null unless PreparePlanes made one, and the label must stay
    // the one used there.
    if (m_Cache)
    {
        m_Cache->Clear();
        DeleteWithLabel(m_Cache, kMemParticles);
    }
}

// A copy takes the settings only: the cache belongs to the module that built it.
CollisionModule::CollisionModule(const CollisionModule& o) : ParticleSystemModule(o)
{
    *this = o;
}

// Copies member by member, so a new setting has to be added here or copies will lose it. The
// target keeps its own cache. The random state comes along, which makes both modules draw the same
// numbers from here on.
CollisionModule& CollisionModule::operator=(const CollisionModule& o)
{
    if (this == &o)
        return *this;
    ParticleSystemModule::operator=(o);
    type = o.type;
    collisionMode = o.collisionMode;
    colliderForce = o.colliderForce;
    multiplyColliderForceByParticleSize = o.multiplyColliderForceByParticleSize;
    multiplyColliderForceByParticleSpeed = o.multiplyColliderForceByParticleSpeed;
    multiplyColliderForceByCollisionAngle = o.multiplyColliderForceByCollisionAngle;
    std::copy(o.planes, o.planes + kPlaneCount, planes);
    m_Dampen = o.m_Dampen;
    m_Bounce = o.m_Bounce;
    m_EnergyLossOnCollision = o.m_EnergyLossOnCollision;
    minKillSpeed = o.minKillSpeed;
    maxKillSpeed = o.maxKillSpeed;
    radiusScale = o.radiusScale;
    collidesWith = o.collidesWith;
    maxCollisionShapes = o.maxCollisionShapes;
    quality = o.quality;
    voxelSize = o.voxelSize;
    collisionMessages = o.collisionMessages;
    collidesWithDynamic = o.collidesWithDynamic;
    interiorCollisions = o.interiorCollisions;
    m_Random = o.m_Random;
    return *this;
}

void CollisionModule::Reset()
{
    enabled = false;
    type = kPlanes;
    collisionMode = kMode3D;
    colliderForce = 0.0f;
    multiplyColliderForceByParticleSize = false;
    multiplyColliderForceByParticleSpeed = false;
    multiplyColliderForceByCollisionAngle = true;
    // These three defaults make a perfect mirror: nothing is damped, the whole normal speed comes
    // back and no lifetime is lost.
    m_Dampen.SetMode(kMinMaxCurveConstant, 0.0f);
    m_Bounce.SetMode(kMinMaxCurveConstant, 1.0f);
    m_EnergyLossOnCollision.SetMode(kMinMaxCurveConstant, 0.0f);
    minKillSpeed = 0.0f;
    maxKillSpeed = 10000.0f;
    radiusScale = 1.0f;
    collidesWith = 0xFFFFFFFFu;
    maxCollisionShapes = 256;
    quality = 0;
    voxelSize = 0.5f;
    collisionMessages = false;
    collidesWithDynamic = true;
    interiorCollisions = false;
}

void CollisionModule::CheckConsistency()
{
    m_Dampen.ClampScalar(0.0f, 1.0f, 0.0f);
    m_EnergyLossOnCollision.ClampScalar(0.0f, 1.0f, 0.0f);
    // Bounce may exceed 1, in which case an undamped particle leaves the surface faster along the
    // normal than it arrived.
    m_Bounce.ClampScalar(0.0f, 2.0f, 0.0f);
    // A NaN fails every comparison: each lands on the lower bound.
    maxKillSpeed = maxKillSpeed > 0.0f ? maxKillSpeed : 0.0f;
    // Needs maxKillSpeed settled first: a minimum of 5 with a maximum of 3 becomes 3, and a NaN
    // minimum takes the maximum as well.
    if (!(minKillSpeed <= maxKillSpeed))
        minKillSpeed = maxKillSpeed;
    radiusScale = radiusScale > 0.01f ? radiusScale : 0.01f;
    maxCollisionShapes = std::max(maxCollisionShapes, 0);
    colliderForce = colliderForce > 0.0f ? colliderForce : 0.0f;
    // The cache cells divide by the voxel size.
    if (!(voxelSize > 0.0001f) || !std::isfinite(voxelSize))
        voxelSize = 0.5f;
}

// The largest axis stands for the whole particle, since collisions treat it as a sphere. Callers
// turn the size into a radius with radiusScale * 0.5: sizes 1, 3 and 2 at scale 1 give 1.5.
float ParticleCollisionSize(const ParticleStorage& p, size_t i)
{
    const bool current = p.Uses(kParticleGroupCurrentSize);
    float s = current ? p.Get(kParticleCurrentSizeX)[i] : p.Get(kParticleSizeX)[i];
    if (p.Uses(kParticleGroupSize3D))
    {
        const float y = current ? p.Get(kParticleCurrentSizeY)[i] : p.Get(kParticleSizeY)[i];
        const float z = current ? p.Get(kParticleCurrentSizeZ)[i] : p.Get(kParticleSizeZ)[i];
        s = std::max({s, y, z});
    }
    return s;
}

// ---------------------------------------------------------------- cache key

uint64_t ParticleCollisionCache::Key(const Vector3f& start, const Vector3f& d, float v)
{
    // Cells far outside the int range (or NaN) share the edge cells.
    auto cellOf = [](float c)
    {
        // 2147483520 is the largest float below 2^31. Converting anything beyond the int range
        // would be undefined, so the bounds are tested before the cast; a NaN fails both tests and
        // ends in INT32_MIN.
        const float f = std::floor(c);
        return f >= 2147483520.0f ? INT32_MAX : f > -2147483520.0f ? int32_t(f) : INT32_MIN;
    };
    // Cells are four times as tall as they are wide. With v = 0.5 the start (1.2, 3, -0.1) falls
    // into cell (2, 1, -1); floor, unlike a plain cast, keeps -0.1 out of cell 0.
    const int32_t cell[3] = {cellOf(start.x / v), cellOf(start.y / (4.0f * v)), cellOf(start.z / v)};
    const uint64_t h = CityHash64(cell, sizeof(cell));
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    // The main axis of the movement and its sign give one of six classes, so that a floor and a
    // ceiling met from the same cell get separate entries. The direction (1, -3, 2) is class 3.
    // Ties go to x, then y, and a zero direction is class 1. The length of d has no influence.
    uint64_t cls;
    if (ax >= ay && ax >= az)
        cls = d.x > 0.0f ? 0 : 1;
    else if (ay >= az)
        cls = d.y > 0.0f ? 2 : 3;
    else
        cls = d.z > 0.0f ? 4 : 5;
    return h ^ cls;
}

// ---------------------------------------------------------------- planes

namespace
{
void NormalizePlane(Vector3f& n, float& d)
{
    float length = 0.0f;
    n = NormalizeRobust(n, length, 1e-5f);
    d *= length;
}
} // namespace

void CollisionModule::PreparePlanes(std::vector<ParticleCollisionPlane>& out)
{
    out.clear();
    // Besides the planes this call sets up the cache, and it is the place that creates it: the
    // update pass merely tests m_Cache and queries every particle while it is null.
    if (!m_Cache && type == kWorld && quality > 0)
        m_Cache = NewWithLabel(ParticleCollisionCache, kMemParticles);
    if (type != kPlanes)
        return;
    for (InstanceID id : planes)
    {
        // An id that no longer resolves to a transform, or an unset slot, adds no plane, so the
        // result can be shorter than the settings list.
        Transform* t = dynamic_object_cast<Transform>(InstanceIDToObject(id));
        if (!t)
            continue;
        ParticleCollisionPlane p;
        // The plane faces along the transform's up axis, and Dot(normal, P) + distance is the
        // signed height above it. An unrotated transform at height 2 gives the distance -2, so a
        // point at height 5 yields 3.
        p.normal = RotateVectorByQuat(t->GetRotation(), Vector3f(0, 1, 0));
        p.distance = -Dot(p.normal, t->GetPosition());
        NormalizePlane(p.normal, p.distance);
        p.transform = t->GetInstanceID();
        out.push_back(p);
    }
}

void CollisionModule::TransformPlanesToLocal(std::vector<ParticleCollisionPlane>& list, const Matrix4x4f& w2l) const
{
    for (ParticleCollisionPlane& p : list)
    {
        // The matrix may scale, so the normal needs its length restored; one that collapses to
        // nothing falls back to the z axis.
        Vector3f n = w2l.MultiplyVector3(p.normal);
        const float len = Magnitude(n);
        n = len > 1e-5f ? n / len : Vector3f(0, 0, 1);
        // Takes the plane's point nearest the origin through the matrix and measures the distance
        // anew from it, because translation and scale both change it. This must come before
        // p.normal is overwritten. With a matrix that halves everything, the plane at height 2
        // gets the distance -1.
        const Vector3f point = w2l.MultiplyPoint3(p.normal * -p.distance);
        p.normal = n;
        p.distance = -Dot(point, n);
        NormalizePlane(p.normal, p.distance);
    }
}

void CollisionModule::FindPlaneCollisions(std::vector<ParticleCollisionHit>& hits,
                                          const std::vector<ParticleCollisionPlane>& list, const ParticleStorage& p,
                                          size_t first) const
{
    const size_t n = p.Count();
    for (size_t i = first; i < n; ++i)
    {
        // Half the size, scaled: the particle touches a plane when its centre is no more than r
        // above it.
        const float r = ParticleCollisionSize(p, i) * radiusScale * 0.5f;
        const Vector3f P(p.Get(kParticlePositionX)[i], p.Get(kParticlePositionY)[i], p.Get(kParticlePositionZ)[i]);
        const Vector3f V(p.Get(kParticleVelocityX)[i] + p.Get(kParticleAnimatedVelocityX)[i],
                         p.Get(kParticleVelocityY)[i] + p.Get(kParticleAnimatedVelocityY)[i],
                         p.Get(kParticleVelocityZ)[i] + p.Get(kParticleAnimatedVelocityZ)[i]);
        for (const ParticleCollisionPlane& plane : list)
        {
            // Any depth behind the plane counts as touching too, so a particle that passed through
            // in one step is still caught.
            const float w = Dot(plane.normal, P) + plane.distance;
            if (w > r)
                continue;
            // The speed along the normal. At exactly 0 the path never meets the plane and the
            // division below would fail, so the next plane is tried instead.
            const float t = Dot(V, plane.normal);
            if (t == 0.0f)
                continue;
            ParticleCollisionHit h;
            h.particleIndex = int32_t(i);
            h.start = P;
            h.direction = V;
            h.normal = plane.normal;
            // Slides the centre along its velocity to where it is exactly r above the plane. With
            // w = 0.2, r = 0.5 and t = -3 the factor is -0.1: a tenth of a second back, at height
            // 0.5.
            h.point = P + V * (-(w - r) / t);
            h.colliderInstanceID = h.bodyInstanceID = plane.transform;
            hits.push_back(h);
            // One hit per particle: when several planes are touched, the first in list order wins.
            break;
        }
    }
}

// ---------------------------------------------------------------- the per-step pass

void CollisionModule::Update(ParticleSystem& system, size_t first, const float dt[4])
{
    ParticleStorage& p = system.GetStorage();
    ParticleUpdateContext& context = system.GetState().context;
    if (first >= p.Count())
        return;
    context.SetCollisionEventRecording(collisionMessages);
    std::vector<ParticleCollisionHit> hits;
    hits.reserve(std::min<size_t>(p.Count(), 32));
    const bool cached = type == kWorld && quality > 0 && m_Cache;
    // Planes need no physics module. World collisions are skipped altogether, cached surfaces
    // included, when the interface for the chosen mode is absent.
    if (type == kPlanes)
        FindPlaneCollisions(hits, context.collisionPlanes, p, first);
    else if (collisionMode == kMode3D ? GetRaycastInterface() != nullptr : GetParticlePhysics2DInterface() != nullptr)
        FindWorldCollisions(system, first, dt[0], hits);
    if (!hits.empty())
        ApplyCollisions(system, hits, dt[0], cached);
    // Brings the events of one body together in a run; the stable sort keeps their recorded order
    // within it.
    if (context.recordCollisionEvents)
        std::stable_sort(context.collisionEvents.begin(), context.collisionEvents.end(),
                         [](const ParticleCollisionEvent& a, const ParticleCollisionEvent& b)
                         { return a.bodyInstanceID < b.bodyInstanceID; });
}

// ---------------------------------------------------------------- world queries

namespace
{
Vector3f PositionOf(const ParticleStorage& p, size_t i)
{
    return Vector3f(p.Get(kParticlePositionX)[i], p.Get(kParticlePositionY)[i], p.Get(kParticlePositionZ)[i]);
}
// The velocity a particle really moves with. Whoever writes a result back has to take the animated
// part off again, as ApplyCollisions does.
Vector3f VelocityOf(const ParticleStorage& p, size_t i)
{
    return Vector3f(p.Get(kParticleVelocityX)[i] + p.Get(kParticleAnimatedVelocityX)[i],
                    p.Get(kParticleVelocityY)[i] + p.Get(kParticleAnimatedVelocityY)[i],
                    p.Get(kParticleVelocityZ)[i] + p.Get(kParticleAnimatedVelocityZ)[i]);
}
// Every space other than world counts as local, and its particles go through the emitter matrix
// for physics queries.
bool IsLocal(const ParticleSystem& s)
{
    return s.GetSettings().moveWithTransform != kParticleSpaceWorld;
}

// The pure rotation of a matrix's 3x3 part (identity when degenerate).
ModuleAxes RotationOf(const Matrix4x4f& m)
{
    ModuleAxes r;
    const Vector3f c0(m.Get(0, 0), m.Get(1, 0), m.Get(2, 0));
    const Vector3f c1(m.Get(0, 1), m.Get(1, 1), m.Get(2, 1));
    const float l0 = Magnitude(c0);
    if (l0 <= 1e-15f)
        return r;
    const Vector3f a = c0 / l0;
    // Takes out of the second column what runs along the first. The division is by l0 squared
    // because c0 is not yet unit length: c0 = (2, 0, 0) and c1 = (1, 3, 0) leave (0, 3, 0).
    const Vector3f bRaw = c1 - c0 * (Dot(c0, c1) / (l0 * l0));
    const float l1 = Magnitude(bRaw);
    if (l1 <= 1e-15f)
        return r;
    const Vector3f b = bRaw / l1;
    r.c0 = a;
    r.c1 = b;
    // Built from the other two, so the result is a right-handed rotation even for a mirroring
    // matrix.
    r.c2 = Cross(a, b);
    r.identity = false;
    return r;
}
} // namespace

// Without the cache every particle from first on is queried. With it, physics is asked about a
// window of at most budget particles that moves on from step to step, and the cache answers for
// the others. New hits are appended to the list.
void CollisionModule::FindWorldCollisions(ParticleSystem& system, size_t first, float dt,
                                          std::vector<ParticleCollisionHit>& hits)
{
    const ParticleStorage& p = system.GetStorage();
    ParticleUpdateContext& context = system.GetState().context;
    const size_t count = p.Count();
    const int32_t budget = std::max(context.collisionQueryBudget, 0);
    const bool cached = quality > 0 && m_Cache;
    size_t q = first;
    // A cursor outside the current particles starts the round again at first.
    if (cached && context.collisionQueryCursor >= 0 && size_t(context.collisionQueryCursor) < count)
        q = std::max(size_t(context.collisionQueryCursor), first);
    const size_t windowStart = cached ? q : first;
    // With 100 particles, first = 0, a cursor of 40 and a budget of 32 the window is 40 to 72, and
    // the next one runs from 72 to 100.
    const size_t windowEnd = cached ? std::min(count, q + size_t(budget)) : count;
    const size_t n = windowEnd > windowStart ? windowEnd - windowStart : 0;
    // Advances by the full budget even when the window was cut short. In the example the cursor
    // reaches 104, past the end, and that is what sends the following step back to first.
    context.collisionQueryCursor = int32_t(q + size_t(budget));
    // What is left is rounded up to whole groups of four: a budget of 32 with 28 particles used
    // leaves 4, and with 30 used it also leaves 4.
    context.collisionQueryBudget = budget > int32_t(n) ? ((budget - int32_t(n) + 3) & ~3) : 0;

    const bool local = IsLocal(system);
    const Matrix4x4f& l2w = system.GetState().emitterMatrix;
    const size_t hitsBefore = hits.size();
    if (n > 0)
    {
        const size_t groups = (n + 3) / 4;
        std::vector<ParticleQueryGroup> batch(groups);
        // Comes to four voxel sizes, the height of a cache cell.
        const float lookAhead = std::max(voxelSize, 4.0f * voxelSize);
        for (size_t g = 0; g < groups; ++g)
        {
            ParticleQueryGroup& b = batch[g];
            for (int l = 0; l < 4; ++l)
            {
                size_t i = windowStart + g * 4 + size_t(l);
                int32_t index = int32_t(i);
                if (i >= windowEnd)
                {
                    // Spare lanes of the last group repeat its first particle, so they hold valid
                    // coordinates, but carry windowEnd as their index, the same number that is
                    // handed to the query. Five particles from 0 make two groups, with lanes 5 to
                    // 7 copying particle 4 under index 5.
                    i = windowStart + g * 4;
                    index = int32_t(windowEnd);
                }
                const Vector3f P = PositionOf(p, i);
                // The position is the one after the move, so the segment starts where this
                // velocity had the particle one step earlier.
                Vector3f start = P - VelocityOf(p, i) * dt;
                Vector3f end = P;
                if (cached)
                {
                    // A cached query looks ahead by a fixed length instead of this step's
                    // movement, to find surfaces before the particle arrives. Such a hit may lie
                    // beyond the step, and ApplyCollisions sorts that out. A particle at rest gets
                    // a segment of no length.
                    const Vector3f d = P - start;
                    const float d2 = SqrMagnitude(d);
                    end = start + (d2 > 1e-30f ? d / std::sqrt(d2) : Vector3f(0, 0, 0)) * lookAhead;
                }
                if (local)
                {
                    // Physics works in world space; this comes last because position and velocity
                    // are in the emitter's space until here.
                    start = l2w.MultiplyPoint3(start);
                    end = l2w.MultiplyPoint3(end);
                }
                b.index[l] = index;
                b.startX[l] = start.x;
                b.startY[l] = start.y;
                b.startZ[l] = start.z;
                b.endX[l] = end.x;
                b.endY[l] = end.y;
                b.endZ[l] = end.z;
                b.radius[l] = ParticleCollisionSize(p, i) * radiusScale * 0.5f;
                b.result[l] = 0;
            }
        }
        ParticleCollisionSettings settings;
        settings.layerMask = int32_t(collidesWith);
        settings.maxCollisionShapes = maxCollisionShapes;
        settings.colliderForce = colliderForce;
        // Dynamic colliders are left out at any quality above 0: a remembered surface would stay
        // behind when its body moves.
        settings.collidesWithDynamic = (quality == 0 && collidesWithDynamic) ? 1 : 0;
        settings.multiplyBySize = multiplyColliderForceByParticleSize ? 1 : 0;
        settings.multiplyBySpeed = multiplyColliderForceByParticleSpeed ? 1 : 0;
        settings.multiplyByAngle = multiplyColliderForceByCollisionAngle ? 1 : 0;
        if (collisionMode == kMode3D)
        {
            if (IRaycast* raycast = GetRaycastInterface())
                raycast->BatchParticleCollisions(dt, batch.data(), groups, uint32_t(windowEnd), settings, hits,
                                                 context.colliderForces);
        }
        else if (IParticlePhysics2D* physics = GetParticlePhysics2DInterface())
            physics->QueryParticleCollisions(dt, batch.data(), groups, uint32_t(windowEnd), settings, hits,
                                             context.colliderForces2D);
        // Has to run before the conversion below, since the cache holds world-space surfaces, and
        // before the lookups at the end, which can then use what this step has just found.
        if (cached)
            for (size_t h = hitsBefore; h < hits.size(); ++h)
                m_Cache->Insert(ParticleCollisionCache::Key(hits[h].start, hits[h].direction, voxelSize),
                                {hits[h].normal, hits[h].point, hits[h].colliderInstanceID, hits[h].bodyInstanceID});
        if (local)
        {
            const Matrix4x4f& w2l = system.GetState().emitterInverseMatrix;
            // The point takes the full inverse matrix, but the normal is only rotated, so that an
            // emitter's scale cannot change its length.
            const ModuleAxes rotation = RotationOf(w2l);
            for (size_t h = hitsBefore; h < hits.size(); ++h)
            {
                hits[h].point = w2l.MultiplyPoint3(hits[h].point);
                hits[h].normal = rotation.Apply(hits[h].normal);
            }
        }
    }
    // Covers the particles on both sides of the window. With a budget of 0 the window is empty and
    // every particle from first on is answered by the cache.
    if (cached)
    {
        LookupCachedCollisions(system, first, windowStart, dt, hits);
        LookupCachedCollisions(system, windowEnd, count, dt, hits);
    }
}

void CollisionModule::LookupCachedCollisions(const ParticleSystem& system, size_t from, size_t to, float dt,
                                             std::vector<ParticleCollisionHit>& hits) const
{
    if (!m_Cache)
        return;
    const ParticleStorage& p = system.GetStorage();
    const bool local = IsLocal(system);
    const Matrix4x4f& l2w = system.GetState().emitterMatrix;
    const Matrix4x4f& w2l = system.GetState().emitterInverseMatrix;
    const ModuleAxes rotation = RotationOf(w2l);
    for (size_t i = from; i < to && i < p.Count(); ++i)
    {
        const Vector3f P = PositionOf(p, i);
        Vector3f start = P - VelocityOf(p, i) * dt;
        Vector3f end = P;
        if (local)
        {
            // Keys are built from world positions on insertion, so the lookup has to convert as
            // well or it would search other cells.
            start = l2w.MultiplyPoint3(start);
            end = l2w.MultiplyPoint3(end);
        }
        const Vector3f direction = end - start;
        // A particle finds whatever another one met from the same cell in the same main direction.
        // The unscaled step will do as direction, because the key ignores its length. The entry is
        // just a candidate: the crossing test in ApplyCollisions decides whether it counts.
        const ParticleCollisionCacheEntry* e = m_Cache->Find(ParticleCollisionCache::Key(start, direction, voxelSize));
        if (!e)
            continue;
        ParticleCollisionHit h;
        h.particleIndex = int32_t(i);
        h.start = start;
        h.direction = direction;
        h.normal = local ? rotation.Apply(e->normal) : e->normal;
        h.point = local ? w2l.MultiplyPoint3(e->point) : e->point;
        h.colliderInstanceID = e->colliderInstanceID;
        h.bodyInstanceID = e->bodyInstanceID;
        hits.push_back(h);
    }
}

// ---------------------------------------------------------------- the response

void CollisionModule::ApplyCollisions(ParticleSystem& system, const std::vector<ParticleCollisionHit>& hits, float dt,
                                      bool cached)
{
    ParticleStorage& p = system.GetStorage();
    ParticleUpdateContext& context = system.GetState().context;
    // Evaluate4 fills four floats at a time, so the arrays are rounded up: 5 hits need 8 entries.
    const size_t h4 = RoundUpTo4(hits.size());
    std::vector<float> bounce(h4), loss(h4), keep(h4);
    const float zero[4] = {0, 0, 0, 0};
    for (size_t g = 0; g < h4; g += 4)
    {
        // Each hit gets its own random number for each of the three curves, which are read at time
        // 0 and not at the particle's age. Changing the order of the draws changes the outcome of
        // every collision after it.
        float r[4];
        m_Random.NextFloat(r);
        m_Bounce.Evaluate4(zero, r, &bounce[g]);
        m_Random.NextFloat(r);
        m_EnergyLossOnCollision.Evaluate4(zero, r, &loss[g]);
        m_Random.NextFloat(r);
        m_Dampen.Evaluate4(zero, r, &keep[g]);
        for (int k = 0; k < 4; ++k)
            keep[g + size_t(k)] = 1.0f - keep[g + size_t(k)];
    }
    // Compared with the squared speed, which saves a square root per hit.
    const float minKill2 = minKillSpeed * minKillSpeed;
    const float maxKill2 = maxKillSpeed * maxKillSpeed;
    const bool local = IsLocal(system);
    const Matrix4x4f& l2w = system.GetState().emitterMatrix;
    const int32_t collisionSubs = context.collisionCount;
    for (size_t k = hits.size(); k-- > 0;)
    {
        const ParticleCollisionHit& hit = hits[k];
        if (hit.particleIndex < 0 || size_t(hit.particleIndex) >= p.Count())
            continue;
        // From here k numbers the hit and its bounce, loss and keep values, while m is the
        // particle in storage.
        const size_t m = size_t(hit.particleIndex);
        const Vector3f n = hit.normal;
        Vector3f H = hit.point;
        const Vector3f P = PositionOf(p, m);
        const Vector3f V = VelocityOf(p, m);
        // A world surface the particle touches while already leaving it is no
        // hit: answering it would turn the particle back into the surface.
        if (type == kWorld && !cached && Dot(V, n) > 0.0f)
            continue;
        if (cached)
        {
            // A cached surface counts only when this step's movement crosses it.
            const Vector3f d = V * dt;
            // The step's movement along the normal; negative means towards the surface. Values
            // near 0 are refused too, because the next step divides by qd.
            const float qd = Dot(n, d);
            if (qd >= 0.0f || std::fabs(qd) < 1.1920929e-07f)
                continue;
            // The fraction of the step at which the centre reaches the surface. For a floor at
            // height 1 and a fall from 1.4 to 0.9 it is (1 - 1.4) / -0.5 = 0.8, a hit. A fall from
            // 2.4 to 1.9 gives 2.8, so the floor is not reached in this step.
            const float E = (Dot(n, H) - Dot(n, P - d)) / qd;
            if (E < 0.0f || E > 1.0f)
                continue;
            H = (P - d) + d * E;
        }
        float& age = p.Get(kParticleAgePercent)[m];
        // Age is a percentage of the lifetime, so a loss of 0.25 adds 25 points.
        age += loss[k] * 100.0f;
        // The speed before the bounce is what the kill limits are held against. A particle outside
        // them gets an age just over 100, which marks it as expired, yet it still bounces, emits
        // and records its event below.
        const float speed2 = SqrMagnitude(V);
        if (age > 100.0f || speed2 < minKill2 || speed2 > maxKill2)
            age = 100.00001f;
        const float K = keep[k], b = bounce[k];
        // The overshoot past the contact point is reflected like the velocity: the normal part is
        // turned round and scaled by b, then everything is scaled by K. A particle 0.1 under a
        // floor, with b = 0.5 and K = 0.9, ends up 0.045 above it.
        const Vector3f O = P - H;
        const Vector3f On = n * Dot(O, n);
        const Vector3f newP = H + ((O - On) - On * b) * K;
        const Vector3f Vn = n * Dot(V, n);
        // With an upward normal and the same b and K, the velocity (2, -3, 0) becomes (1.8, 1.35,
        // 0).
        const Vector3f newV = ((V - Vn) - Vn * b) * K;
        p.Get(kParticlePositionX)[m] = newP.x;
        p.Get(kParticlePositionY)[m] = newP.y;
        p.Get(kParticlePositionZ)[m] = newP.z;
        // Storage keeps the own velocity without the animated part, so that part is subtracted to
        // make the total come out as newV.
        p.Get(kParticleVelocityX)[m] = newV.x - p.Get(kParticleAnimatedVelocityX)[m];
        p.Get(kParticleVelocityY)[m] = newV.y - p.Get(kParticleAnimatedVelocityY)[m];
        p.Get(kParticleVelocityZ)[m] = newV.z - p.Get(kParticleAnimatedVelocityZ)[m];
        // Runs after the write-back, so the particle already has its new position, velocity and
        // age when the sub-emitters fire. The clamp keeps the age of an expired particle at 1.
        for (int32_t j = 0; j < collisionSubs; ++j)
        {
            EmissionState emission;
            SeedSubEmitterEmission(system, m, emission);
            EmitSubEmitterFromParticle(system, emission, context.Links(kSubEmitterCollision)[j], kSubEmitterCollision,
                                       j, m, 0.0f, std::clamp(age * 0.01f, 0.0f, 1.0f), 0.0001f);
        }
        // Events are given in world space and carry the velocity from before the bounce. A hit
        // without a collider id is answered but not reported.
        if (context.recordCollisionEvents && hit.colliderInstanceID != 0)
        {
            ParticleCollisionEvent e;
            e.point = local ? l2w.MultiplyPoint3(H) : H;
            e.normal = local ? l2w.MultiplyVector3(n) : n;
            e.velocity = local ? l2w.MultiplyVector3(V) : V;
            e.colliderInstanceID = hit.colliderInstanceID;
            e.bodyInstanceID = hit.bodyInstanceID;
            context.collisionEvents.push_back(e);
        }
    }
}

// ---------------------------------------------------------------- bindings

void CollisionModulePropertyBindings::RegisterProperties(PropertyBindingTable& t)
{
    using namespace particle_bindings;
    // The running index must agree with the accessors below: 0 enabled, 1 to 6 the three curves
    // with two each, 7 and 8 the kill speeds, 9 collidesWithDynamic, 10 radiusScale, 11
    // colliderForce.
    int32_t i = 0;
    AddNamed(t, this, "CollisionModule.enabled", kParticlePropertyBool, i);
    AddCurve(t, this, "CollisionModule.m_Dampen", i);
    AddCurve(t, this, "CollisionModule.m_Bounce", i);
    AddCurve(t, this, "CollisionModule.m_EnergyLossOnCollision", i);
    AddNamed(t, this, "CollisionModule.minKillSpeed", kParticlePropertyFloat, i);
    AddNamed(t, this, "CollisionModule.maxKillSpeed", kParticlePropertyFloat, i);
    AddNamed(t, this, "CollisionModule.collidesWithDynamic", kParticlePropertyBool, i);
    AddNamed(t, this, "CollisionModule.radiusScale", kParticlePropertyFloat, i);
    AddNamed(t, this, "CollisionModule.colliderForce", kParticlePropertyFloat, i);
}

namespace
{
// Index 4 gives (4 - 1) / 2 = 1, the bounce curve. Within a pair the even index is the curve's
// minimum, which the callers work out themselves.
MinMaxCurve* CollisionCurve(CollisionModule& m, int32_t index)
{
    MinMaxCurve* curves[3] = {&m.m_Dampen, &m.m_Bounce, &m.m_EnergyLossOnCollision};
    return index >= 1 && index <= 6 ? curves[(index - 1) / 2] : nullptr;
}
// Returns a pointer so that getter and setter share one mapping; null tells them that the index is
// no plain float.
float* CollisionFloat(CollisionModule& m, int32_t index)
{
    switch (index)
    {
    case 7:
        return &m.minKillSpeed;
    case 8:
        return &m.maxKillSpeed;
    case 10:
        return &m.radiusScale;
    case 11:
        return &m.colliderForce;
    default:
        return nullptr;
    }
}
} // namespace

float CollisionModulePropertyBindings::GetPropertyValue(ParticleSystem& ps, int32_t index)
{
    CollisionModule& m = ps.GetModules().collision;
    if (index == 0)
        return m.enabled ? 1.0f : 0.0f;
    if (index == 9)
        return m.collidesWithDynamic ? 1.0f : 0.0f;
    if (MinMaxCurve* c = CollisionCurve(m, index))
        return particle_bindings::GetCurve(*c, (index - 1) % 2 == 1);
    if (float* f = CollisionFloat(m, index))
        return *f;
    return 0.0f;
}

void CollisionModulePropertyBindings::SetPropertyValue(ParticleSystem& ps, int32_t index, float value)
{
    if (index < 0 || index > 11)
        return;
    // The update pass reads these settings, so the sync precedes the write. Out-of-range indices
    // have returned by now and cost no sync.
    ps.SyncJobs(true);
    CollisionModule& m = ps.GetModules().collision;
    if (index == 0)
        m.enabled = particle_bindings::AsBool(value);
    else if (index == 9)
        m.collidesWithDynamic = particle_bindings::AsBool(value);
    else if (MinMaxCurve* c = CollisionCurve(m, index))
        particle_bindings::SetCurve(*c, (index - 1) % 2 == 1, value);
    else if (float* f = CollisionFloat(m, index))
        *f = value;
}
