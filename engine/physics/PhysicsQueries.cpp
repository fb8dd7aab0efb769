// Scene queries with the engine's filter rules, the published IRaycast and
// the particle collision queries.
#include <algorithm>
#include <cmath>
#include <new>

#include "engine/core/registration/IRaycast.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/objects/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/KitGlue.h"
#include "engine/physics/ParticleQueries.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/physics/Rigidbody.h"

namespace
{
// Stands in for infinity: Clamp cuts distances to it, GroupBounds starts its inverted box from it,
// and SweepParticle uses it as the "nothing found yet" distance.
constexpr float kMaxFloat = 3.4028235e38f;

physkit::Vec3 K(const Vector3f& v)
{
    return physkit::Vec3(v.x, v.y, v.z);
}
Vector3f E(const physkit::Vec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// The engine's query filter: trigger rule, detect-collisions switch, ignore lists, layer mask.
class CastFilter : public physkit::QueryFilterCallback
{
public:
    // The hit type passed in sets how far a query looks. kBlock makes the kit keep the nearest
    // accepted hit, as Raycast needs, while kTouch lets every accepted shape through, as
    // RaycastAll and the collectors need.
    CastFilter(physkit::HitType hitType, int32_t layerMask, bool hitTriggers)
        : m_HitType(hitType), m_LayerMask(layerMask), m_HitTriggers(hitTriggers)
    {
    }
    // Runs per candidate shape before the exact geometry test, and only if the query's flags
    // contain kQueryPrefilter. Returning kNone removes the shape from the query altogether, so a
    // rejected shape cannot block a ray either.
    physkit::HitType preFilter(const physkit::FilterData& data, const physkit::Shape* shape,
                               const physkit::Actor* actor, uint32_t&) override
    {
        if (actor == m_IgnoredActor)
            return physkit::HitType::kNone;
        if ((shape->getFlags() & physkit::kTriggerShape) && !m_HitTriggers)
            return physkit::HitType::kNone;
        // The actor type is tested first because userData is read as a Rigidbody only for dynamic
        // actors. Static actors skip this rule and go on to the ignore and layer checks.
        if (actor->getType() == physkit::ActorType::kRigidDynamic && actor->userData &&
            !static_cast<const Rigidbody*>(actor->userData)->GetDetectCollisions())
            return physkit::HitType::kNone;
        const physkit::FilterData q = shape->getQueryFilterData();
        if (CollidersIgnoreEachOther(data, q))
            return physkit::HitType::kNone;
        // The low five bits of word0 are the shape's layer, 0 to 31. Layer 8, for instance, needs
        // bit 256 in the mask. The mask is made unsigned so that layer 31, the sign bit of the
        // int32_t, is tested like the others.
        if ((uint32_t(m_LayerMask) & (1u << (q.word0 & 31))) == 0)
            return physkit::HitType::kNone;
        return m_HitType;
    }
    physkit::HitType postFilter(const physkit::FilterData&, const physkit::QueryHit& hit) override
    {
        // A ray starting inside a shape does not report that shape.
        const float distance = static_cast<const physkit::RaycastHit&>(hit).distance;
        return distance <= 0.0f ? physkit::HitType::kNone : m_HitType;
    }

protected:
    physkit::HitType m_HitType;
    const physkit::Actor* m_IgnoredActor = nullptr;
    int32_t m_LayerMask;
    bool m_HitTriggers;
};

// Hands overlapping colliders to the caller's collector while the query is still running. It holds
// the collector by reference, so the collector must outlive the query.
class PostFilteredUserCollector : public CastFilter
{
public:
    PostFilteredUserCollector(int32_t layerMask, bool hitTriggers, ColliderCollector& collector)
        : CastFilter(physkit::HitType::kTouch, layerMask, hitTriggers), m_Collector(collector)
    {
    }
    // Replaces the distance test of the base class, since an overlap has no distance to judge.
    // Each hit is passed on and then turned down, so the kit's own hit buffer never fills up and
    // cannot end the query early.
    physkit::HitType postFilter(const physkit::FilterData&, const physkit::QueryHit& hit) override
    {
        m_Collector.Collect(static_cast<Collider*>(hit.shape->userData));
        return physkit::HitType::kNone;
    }

private:
    ColliderCollector& m_Collector;
};

// Fills every field of the engine's hit, so callers may pass an uninitialised one. The collider
// comes from the shape's userData and is null if the shape carries none.
void ConvertRaycastHit(const physkit::RaycastHit& kit, RaycastHit& out)
{
    out.collider = static_cast<Collider*>(kit.shape->userData);
    out.point = E(kit.position);
    out.normal = E(kit.normal);
    out.distance = kit.distance;
    out.u = kit.u;
    out.v = kit.v;
    // Stays -1 unless the hit is on a triangle mesh and the kit named a valid triangle.
    out.faceIndex = -1;
    if (kit.shape->getGeometryType() == physkit::GeometryType::kTriangleMesh && kit.faceIndex != 0xFFFFFFFFu)
    {
        const physkit::TriangleMesh* mesh = kit.shape->getGeometry().triangleMesh;
        // The kit numbers triangles in its own cooked order, and the remap table leads back to the
        // order of the source mesh. If the kit reports face 5 and entry 5 of the table holds 12,
        // the caller gets 12. The bounds test keeps a bad index from reading past the table.
        if (mesh && kit.faceIndex < mesh->getNbTriangles())
            out.faceIndex = static_cast<int32_t>(mesh->getTrianglesRemap()[kit.faceIndex]);
    }
}

// Lets RaycastAll return any number of hits through a fixed buffer: the kit fills the buffer,
// calls processTouches, and starts filling it again.
class RaycastCallback : public physkit::RaycastCallback
{
public:
    RaycastCallback(physkit::RaycastHit* buffer, uint32_t count, std::vector<RaycastHit>& out)
        : physkit::RaycastCallback(buffer, count), m_Out(out)
    {
    }
    // May run several times for one ray, so it appends to the output and never clears it. The
    // kit's hits must be converted here, because the buffer they sit in is reused for the next
    // batch.
    bool processTouches(const physkit::RaycastHit* hits, uint32_t count) override
    {
        m_Out.reserve(m_Out.size() + count);
        for (uint32_t i = 0; i < count; ++i)
        {
            RaycastHit hit;
            ConvertRaycastHit(hits[i], hit);
            m_Out.push_back(hit);
        }
        // True tells the kit to carry on; false would end the query after this batch and lose the
        // remaining hits.
        return true;
    }

private:
    std::vector<RaycastHit>& m_Out;
};

// Callers may pass infinity for an unlimited ray; the kit then gets the largest finite float
// instead. A length such as 100 passes through unchanged.
float Clamp(float distance)
{
    return distance > kMaxFloat ? kMaxFloat : distance;
}
} // namespace

// The two explicit settings win over the manager's own; every other value, including one that
// matches no setting, falls back to m_QueriesHitTriggers.
bool PhysicsManager::ResolveHitTriggers(int32_t interaction) const
{
    if (interaction == kQueryTriggerIgnore)
        return false;
    if (interaction == kQueryTriggerCollide)
        return true;
    return m_QueriesHitTriggers;
}

// Finds the nearest accepted hit. `out` is written only when the result is true, so a caller must
// not read it after a miss.
bool PhysicsManager::Raycast(const PhysicsRay& ray, int32_t layerMask, int32_t triggerInteraction, RaycastHit& out,
                             float maxDistance)
{
    physkit::Scene* scene = GetPhysicsGlobals().scene;
    if (!scene)
        return false;
    AutoSyncTransforms();
    CastFilter filter(physkit::HitType::kBlock, layerMask, ResolveHitTriggers(triggerInteraction));
    physkit::QueryFilterData fd;
    // Both filter flags are needed: the prefilter applies the trigger, ignore and layer rules, and
    // the postfilter drops shapes that the ray starts in. Without a flag the kit does not call the
    // matching method.
    fd.flags = physkit::kQueryStatic | physkit::kQueryDynamic | physkit::kQueryPrefilter | physkit::kQueryPostfilter;
    uint32_t hitFlags = physkit::kHitPosition | physkit::kHitNormal | physkit::kHitDistance | physkit::kHitUV;
    // Without this flag, triangles facing away from the ray are passed through, so a ray leaving a
    // mesh from within would miss it.
    if (m_QueriesHitBackfaces)
        hitFlags |= physkit::kHitMeshBothSides;
    physkit::HitBuffer<physkit::RaycastHit> hits;
    scene->raycast(K(ray.origin), K(ray.direction), Clamp(maxDistance), hits, hitFlags, fd, &filter);
    if (!hits.hasBlock)
        return false;
    ConvertRaycastHit(hits.block, out);
    return true;
}

// Answers only whether something is in the way, so it asks for no positions or normals and hands
// none back.
bool PhysicsManager::RaycastTest(const PhysicsRay& ray, int32_t layerMask, int32_t triggerInteraction,
                                 float maxDistance)
{
    physkit::Scene* scene = GetPhysicsGlobals().scene;
    if (!scene)
        return false;
    AutoSyncTransforms();
    CastFilter filter(physkit::HitType::kBlock, layerMask, ResolveHitTriggers(triggerInteraction));
    physkit::QueryFilterData fd;
    // With kQueryAnyHit the kit may stop at the first hit the filter accepts rather than search
    // for the nearest one, which is all a yes or no needs.
    fd.flags = physkit::kQueryStatic | physkit::kQueryDynamic | physkit::kQueryPrefilter | physkit::kQueryPostfilter |
               physkit::kQueryAnyHit;
    physkit::HitBuffer<physkit::RaycastHit> hits;
    scene->raycast(K(ray.origin), K(ray.direction), Clamp(maxDistance), hits, 0, fd, &filter);
    return hits.hasBlock;
}

// The returned reference is to the manager's own scratch vector. The next call clears and refills
// it, so copy the hits before casting again. The hits are in the order the kit delivers them;
// nothing here sorts them by distance.
const std::vector<RaycastHit>& PhysicsManager::RaycastAll(const PhysicsRay& ray, int32_t layerMask,
                                                          int32_t triggerInteraction, float maxDistance)
{
    m_HitScratch.clear();
    physkit::Scene* scene = GetPhysicsGlobals().scene;
    if (!scene)
        return m_HitScratch;
    AutoSyncTransforms();
    // Reporting hits as kTouch keeps the ray going through each shape. With kBlock the nearest
    // shape would end it and hide what lies behind.
    CastFilter filter(physkit::HitType::kTouch, layerMask, ResolveHitTriggers(triggerInteraction));
    physkit::QueryFilterData fd;
    fd.flags = physkit::kQueryStatic | physkit::kQueryDynamic | physkit::kQueryPrefilter | physkit::kQueryPostfilter;
    uint32_t hitFlags = physkit::kHitPosition | physkit::kHitNormal | physkit::kHitDistance | physkit::kHitUV;
    if (m_QueriesHitBackfaces)
        hitFlags |= physkit::kHitMeshBothSides;
    // The size of m_TouchScratch sets only how many hits come per batch, not how many can be
    // returned.
    RaycastCallback callback(m_TouchScratch.data(), static_cast<uint32_t>(m_TouchScratch.size()), m_HitScratch);
    scene->raycast(K(ray.origin), K(ray.direction), Clamp(maxDistance), callback, hitFlags, fd, &filter);
    return m_HitScratch;
}

bool PhysicsManager::OverlapBox(const Vector3f& centre, const Vector3f& halfExtents, const Quaternionf& rotation,
                                int32_t layerMask, int32_t triggerInteraction, ColliderCollector& collector)
{
    physkit::Scene* scene = GetPhysicsGlobals().scene;
    if (!scene)
        return false;
    AutoSyncTransforms();
    PostFilteredUserCollector filter(layerMask, ResolveHitTriggers(triggerInteraction), collector);
    physkit::QueryFilterData fd;
    fd.flags = physkit::kQueryStatic | physkit::kQueryDynamic | physkit::kQueryPostfilter;
    // One slot is enough however many shapes overlap, because the collector's postFilter turns
    // each hit down after passing it on.
    physkit::OverlapHit one[1];
    physkit::HitBuffer<physkit::OverlapHit> hits(one, 1);
    const physkit::Geometry box = physkit::Geometry::Box(K(halfExtents));
    // Checked before the query so that a box the kit cannot use, such as one with a negative half
    // extent, ends here with nothing collected.
    if (!box.isValid())
        return false;
    return scene->overlap(box, physkit::Pose(physkit::Quat(rotation.x, rotation.y, rotation.z, rotation.w), K(centre)),
                          hits, fd, &filter);
}

// ---------------------------------------------------------------- particle queries

struct ShapeBox
{
    // The extents are half sizes measured from the centre, so a box from 1 to 5 on an axis has
    // centre 3 and extent 2.
    Vector3f centre, extents;
};

namespace
{
// Collects shapes near particles: height fields apart, so they can take precedence.
class CollectBroadphaseTerrain : public CastFilter
{
public:
    // `out` must have room for `limit` entries, as non-terrain shapes are written straight into it
    // during the query. Terrain goes to a separate vector and is merged afterwards.
    CollectBroadphaseTerrain(int32_t layerMask, bool hitTriggers, BroadphaseShapeEntry* out, size_t limit)
        : CastFilter(physkit::HitType::kTouch, layerMask, hitTriggers), m_Others(out), m_Limit(limit)
    {
        m_Terrain.reserve(limit);
    }
    physkit::HitType preFilter(const physkit::FilterData& data, const physkit::Shape* shape,
                               const physkit::Actor* actor, uint32_t& flags) override
    {
        // The engine's ordinary rules come first, so a shape on a masked-out layer takes no slot.
        if (CastFilter::preFilter(data, shape, actor, flags) == physkit::HitType::kNone)
            return physkit::HitType::kNone;
        BroadphaseShapeEntry entry{const_cast<physkit::Actor*>(actor), const_cast<physkit::Shape*>(shape), -1};
        if (shape->getGeometryType() == physkit::GeometryType::kHeightField)
        {
            if (m_Terrain.size() < m_Limit)
                m_Terrain.push_back(entry);
        }
        else if (m_OtherCount < m_Limit)
            m_Others[m_OtherCount++] = entry;
        // The shape has already been recorded, so it is refused to spare the kit the exact overlap
        // test. The result is therefore a set of candidates near the box, and callers must test
        // the shapes themselves.
        return physkit::HitType::kNone;
    }
    std::vector<BroadphaseShapeEntry> m_Terrain;
    BroadphaseShapeEntry* m_Others;
    size_t m_OtherCount = 0;
    size_t m_Limit;
};
} // namespace

// Returns how many entries of `out` were filled, at most `limit`. With no scene or a zero limit it
// returns 0 and leaves `out` untouched.
size_t CollectBroadphaseShapes(const Vector3f& centre, const Vector3f& extents, size_t limit, BroadphaseShapeEntry* out,
                               int32_t layerMask, bool collidesWithDynamic, int32_t triggerInteraction)
{
    physkit::Scene* scene = GetPhysicsGlobals().scene;
    PhysicsManager* manager = PhysicsManager::Get();
    if (!scene || limit == 0)
        return 0;
    const bool hitTriggers = manager ? manager->ResolveHitTriggers(triggerInteraction) : false;
    CollectBroadphaseTerrain filter(layerMask, hitTriggers, out, limit);
    physkit::QueryFilterData fd;
    // Static shapes are always included, while dynamic ones depend on the caller. The prefilter
    // flag is essential, since all the collecting happens in preFilter.
    fd.flags = physkit::kQueryStatic | physkit::kQueryPrefilter | (collidesWithDynamic ? physkit::kQueryDynamic : 0u);
    physkit::HitBuffer<physkit::OverlapHit> hits;
    // A tiny lower bound keeps each half extent above zero, because a flat box is not valid
    // geometry for the kit.
    const physkit::Geometry box = physkit::Geometry::Box(K(Max(extents, Vector3f(1e-6f, 1e-6f, 1e-6f))));
    scene->overlap(box, physkit::Pose(K(centre)), hits, fd, &filter);
    const size_t count = std::min(filter.m_OtherCount + filter.m_Terrain.size(), limit);
    // Terrain is written backwards from the end and overwrites other shapes if space is short.
    // With a limit of 4, three other shapes and two height fields, count is 4: the height fields
    // take slots 3 and 2, and the third other shape is lost.
    for (size_t k = 0; k < filter.m_Terrain.size() && k < count; ++k)
        out[count - 1 - k] = filter.m_Terrain[k];
    return count;
}

namespace
{
physkit::Pose ShapeWorldPose(const physkit::Shape& shape)
{
    // The order matters: the shape's local pose is relative to its actor, so the actor's pose must
    // be the left operand.
    return physkit::Multiply(shape.getActor()->getGlobalPose(), shape.getLocalPose());
}

ShapeBox ShapeBoxOf(const physkit::Shape& shape)
{
    physkit::Bounds b = physkit::GeometryQuery::worldBounds(shape.getGeometry(), ShapeWorldPose(shape), 1.0f);
    ShapeBox box;
    box.centre = (E(b.minimum) + E(b.maximum)) * 0.5f;
    // The small padding gives flat shapes some thickness and keeps rounding from rejecting a shape
    // that only just touches.
    box.extents = (E(b.maximum) - E(b.minimum)) * 0.5f + Vector3f(1e-5f, 1e-5f, 1e-5f);
    return box;
}

// Two boxes overlap only if they do so on all three axes. `strict` decides about boxes that merely
// touch: with centres 0 and 2 and extents of 1 each, d and s are both 2, which counts as overlap
// only when `strict` is false.
bool BoxesOverlap(const ShapeBox& a, const ShapeBox& b, bool strict)
{
    for (int i = 0; i < 3; ++i)
    {
        // Reads x, y and z as three consecutive floats, so Vector3f has to keep them adjacent and
        // in that order.
        const float d = std::fabs((&a.centre.x)[i] - (&b.centre.x)[i]);
        const float s = (&a.extents.x)[i] + (&b.extents.x)[i];
        if (strict ? !(d < s) : !(d <= s))
            return false;
    }
    return true;
}

// Encloses the whole path of one particle, radius included. Moving from x = 0 to x = 4 with radius
// 0.5 gives centre 2 and extent 2.5, which is -0.5 to 4.5. Abs is needed because the particle may
// move towards negative values.
ShapeBox LaneBox(const ParticleQueryGroup& g, int lane)
{
    const Vector3f s(g.startX[lane], g.startY[lane], g.startZ[lane]), e(g.endX[lane], g.endY[lane], g.endZ[lane]);
    ShapeBox box;
    box.centre = (s + e) * 0.5f;
    box.extents = Abs(e - s) * 0.5f + Vector3f(g.radius[lane], g.radius[lane], g.radius[lane]);
    return box;
}

// Builds one box around all lanes of all groups. It needs at least one group, or the inverted
// starting box would remain; both callers return early when the count is zero.
void GroupBounds(const ParticleQueryGroup* groups, size_t count, ShapeBox& out)
{
    Vector3f lo(kMaxFloat, kMaxFloat, kMaxFloat), hi(-kMaxFloat, -kMaxFloat, -kMaxFloat);
    float radius = 0.0f;
    for (size_t i = 0; i < count; ++i)
        for (int l = 0; l < 4; ++l)
        {
            const ParticleQueryGroup& g = groups[i];
            const Vector3f s(g.startX[l], g.startY[l], g.startZ[l]), e(g.endX[l], g.endY[l], g.endZ[l]);
            lo = Min(lo, Min(s, e));
            hi = Max(hi, Max(s, e));
            radius = std::max(radius, g.radius[l]);
        }
    // The largest radius is added on every side for all particles. The box may be larger than
    // necessary but never cuts one off.
    const float grow = radius + 1e-5f;
    out.centre = (lo + hi) * 0.5f;
    out.extents = (hi - lo) * 0.5f + Vector3f(grow, grow, grow);
}

// Names the body if there is one, so all colliders of a compound body report the same ID.
int32_t BodyOrColliderID(Collider* c)
{
    Rigidbody* body = c->GetAttachedRigidbody();
    return body ? body->GetInstanceID() : c->GetInstanceID();
}
} // namespace

// One particle's closest hit among the collected shapes; false without one.
bool SweepParticle(const Vector3f& start, const Vector3f& direction, float length, float radius,
                   const ShapeBox& laneBox, const BroadphaseShapeEntry* entries, const ShapeBox* boxes, size_t count,
                   ParticleCollisionHit& out, Collider*& hitCollider)
{
    // The sphere is swept a little thinner and the sweep made longer by the same amount, so a
    // particle resting on a surface does not begin in contact. With radius 1 the skin is 0.151 and
    // the swept radius 0.849; a hit at h = 2 becomes e = 1.849, about where the full sphere would
    // touch head on.
    const float skin = 0.151f * radius;
    const physkit::Geometry sphere = physkit::Geometry::Sphere(std::max(radius - skin, 1e-6f));
    float best = kMaxFloat;
    bool found = false;
    hitCollider = nullptr;
    for (size_t i = 0; i < count; ++i)
    {
        // The box test is cheap and spares most exact sweeps. Touching boxes still count, so
        // borderline shapes go on to the sweep.
        if (!entries[i].shape || !BoxesOverlap(boxes[i], laneBox, false))
            continue;
        physkit::SweepHit hit;
        if (!physkit::GeometryQuery::sweep(K(direction), length + skin, sphere, physkit::Pose(K(start)),
                                           entries[i].shape->getGeometry(), ShapeWorldPose(*entries[i].shape), hit,
                                           physkit::kHitNormal | physkit::kHitDistance | physkit::kHitMTD))
            continue;
        const float h = hit.distance;
        const float e = h - skin;
        Collider* collider = static_cast<Collider*>(entries[i].shape->userData);
        // On equal distances the earlier entry is kept. Shapes without a collider are passed over,
        // as there would be no ID to report.
        if (!(e < best) || !collider)
            continue;
        // These fields are overwritten by each closer candidate, so `out` has meaning only if the
        // function returns true. The particle index is left for the caller to set.
        out.colliderInstanceID = collider->GetInstanceID();
        out.bodyInstanceID = BodyOrColliderID(collider);
        out.start = start;
        out.direction = direction;
        out.normal = E(hit.normal);
        if (h > 0.0f)
        {
            out.point = start + direction * e;
            best = e;
            found = true;
            hitCollider = collider;
            continue;
        }
        // A negative distance means the sphere already overlaps the shape at the start, so the
        // search ends here and no later shape is tried. With radius 1 and h = -0.3, e is -0.451,
        // and the point lies 0.451 from the start along the kit's normal.
        if (h < 0.0f)
        {
            out.normal = -E(hit.normal);
            out.point = start - E(hit.normal) * e;
            hitCollider = collider;
            return true;
        }
        // A distance of exactly zero gives no usable hit, so the search ends with a null collider,
        // which the caller also checks.
        hitCollider = nullptr;
        return false;
    }
    return found;
}

namespace
{
class PhysXRaycast final : public IRaycast
{
public:
    void BatchParticleCollisions(float timeStep, const ParticleQueryGroup* groups, size_t groupCount,
                                 uint32_t particleCount, const ParticleCollisionSettings& settings,
                                 std::vector<ParticleCollisionHit>& hits,
                                 std::vector<ParticleColliderForce>& forces) override;
    void ApplyParticleCollisionForces(const std::vector<ParticleColliderForce>& forces) override;
    void BatchParticleTriggerTest(ParticleQueryGroup* groups, size_t groupCount, Collider* const* colliders,
                                  size_t colliderCount) override;
    bool Raycast(const RaycastRay& ray, int32_t layerMask, int32_t triggerInteraction, RaycastHit& out,
                 float maxDistance) override
    {
        // Without a manager there is nothing to cast against, so the result is a miss.
        PhysicsManager* m = PhysicsManager::Get();
        return m && m->Raycast(ray, layerMask, triggerInteraction, out, maxDistance);
    }
    void RaycastAll(const RaycastRay& ray, int32_t layerMask, int32_t triggerInteraction, std::vector<RaycastHit>& out,
                    float maxDistance) override
    {
        PhysicsManager* m = PhysicsManager::Get();
        if (!m)
            return;
        // The hits are copied because the reference leads to the manager's scratch vector. They
        // are appended, so whatever `out` already held stays in front.
        const std::vector<RaycastHit>& hits = m->RaycastAll(ray, layerMask, triggerInteraction, maxDistance);
        out.insert(out.end(), hits.begin(), hits.end());
    }
    // The GameObject of the attached body is preferred to that of the collider, so a hit on a
    // child collider is credited to the object that moves. A hit without a collider has no owner.
    GameObject* GetHitOwner(const RaycastHit& hit) override
    {
        if (!hit.collider)
            return nullptr;
        if (Rigidbody* body = hit.collider->GetAttachedRigidbody())
            return body->GetGameObjectPtr();
        return hit.collider->GetGameObjectPtr();
    }
};

// Shapes are gathered once for the whole batch, then each lane is swept against that list. Hits
// and forces are appended to the vectors given. The forces are only queued here;
// ApplyParticleCollisionForces hands them to the bodies.
void PhysXRaycast::BatchParticleCollisions(float timeStep, const ParticleQueryGroup* groups, size_t groupCount,
                                           uint32_t particleCount, const ParticleCollisionSettings& settings,
                                           std::vector<ParticleCollisionHit>& hits,
                                           std::vector<ParticleColliderForce>& forces)
{
    if (settings.maxCollisionShapes < 1 || groupCount == 0)
        return;
    ShapeBox bounds;
    GroupBounds(groups, groupCount, bounds);
    std::vector<BroadphaseShapeEntry> entries(static_cast<size_t>(settings.maxCollisionShapes));
    const size_t count = CollectBroadphaseShapes(bounds.centre, bounds.extents, entries.size(), entries.data(),
                                                 settings.layerMask, settings.collidesWithDynamic != 0, 0);
    if (count == 0)
        return;
    std::vector<ShapeBox> boxes(count);
    // The boxes are computed once and kept at the same index as their entries, which SweepParticle
    // relies on.
    for (size_t i = 0; i < count; ++i)
        boxes[i] = ShapeBoxOf(*entries[i].shape);
    PhysicsManager* manager = PhysicsManager::Get();
    // With no isInPlayMode callback set, the manager counts as playing. Outside play mode, hits
    // are still reported but no forces are queued.
    const bool playing = manager && (!manager->GetTimeSource().isInPlayMode || manager->GetTimeSource().isInPlayMode());
    for (size_t gi = 0; gi < groupCount; ++gi)
    {
        const ParticleQueryGroup& g = groups[gi];
        bool any = false;
        // Drops a whole group of four when none of its lanes comes near a shape.
        for (int l = 0; l < 4 && !any; ++l)
            for (size_t i = 0; i < count && !any; ++i)
                any = BoxesOverlap(LaneBox(g, l), boxes[i], false);
        if (!any)
            continue;
        for (int l = 0; l < 4; ++l)
        {
            // Lanes that stand for no particle are passed over. The unsigned cast lets one
            // comparison reject negative indices too, since -1 becomes 4294967295.
            if (static_cast<uint32_t>(g.index[l]) >= particleCount)
                continue;
            const Vector3f s(g.startX[l], g.startY[l], g.startZ[l]), e(g.endX[l], g.endY[l], g.endZ[l]);
            const float length = Magnitude(e - s);
            const Vector3f dir = length > 1e-6f ? (e - s) / length : Vector3f();
            ParticleCollisionHit hit;
            Collider* collider = nullptr;
            if (!SweepParticle(s, dir, length, g.radius[l], LaneBox(g, l), entries.data(), boxes.data(), count, hit,
                               collider) ||
                !collider)
                continue;
            hit.particleIndex = g.index[l];
            hits.push_back(hit);
            Rigidbody* body = collider->GetAttachedRigidbody();
            float f = settings.colliderForce;
            if (!playing || !body || body->GetIsKinematic() || !(f > 0.0f) || !(timeStep > 0.0f))
                continue;
            const Vector3f velocity = (e - s) / timeStep;
            const float speed = Magnitude(velocity);
            const Vector3f d = speed > 0.0f ? velocity / speed : Vector3f();
            // Scales by how squarely the particle hits: 1 for a head-on hit, 0 for one that slides
            // along the surface. The clamp keeps a particle moving away from pulling the body.
            if (settings.multiplyByAngle)
                f *= std::max(0.0f, -Dot(d, hit.normal));
            // Moving 0.1 in a step of 0.02 is a speed of 5, so a collider force of 2 becomes 10
            // here, and stays 2 without the option.
            float magnitude = settings.multiplyBySpeed ? f * speed : f;
            // The force grows with the cube of the radius: 0.5 scales it by about 0.52, and
            // doubling the radius multiplies it by eight.
            if (settings.multiplyBySize)
                magnitude *= 4.1887903f * g.radius[l] * g.radius[l] * g.radius[l];
            forces.push_back({d * magnitude, hit.point, body});
        }
    }
}

void PhysXRaycast::ApplyParticleCollisionForces(const std::vector<ParticleColliderForce>& forces)
{
    for (const ParticleColliderForce& f : forces)
    {
        // The body's state is looked at again because it may have changed since the force was
        // queued, for example by leaving the scene or turning kinematic.
        if (!f.body || !f.body->IsInScene() || !f.body->GetActor())
            continue;
        if (f.force.x == 0.0f && f.force.y == 0.0f && f.force.z == 0.0f)
            continue;
        if (f.body->GetActor()->getRigidBodyFlags() & physkit::kKinematic)
            continue;
        f.body->GetActor()->addForceAtPosition(K(f.force), K(f.point), physkit::ForceMode::kForce, true);
    }
}

// Writes 1 to a lane's result if its path meets one of the colliders, otherwise 0. Groups that are
// nowhere near a collider are skipped and keep the result they came with, so the caller has to set
// a starting value.
void PhysXRaycast::BatchParticleTriggerTest(ParticleQueryGroup* groups, size_t groupCount, Collider* const* colliders,
                                            size_t colliderCount)
{
    if (groupCount == 0 || colliderCount == 0)
        return;
    ShapeBox bounds;
    GroupBounds(groups, groupCount, bounds);
    std::vector<const physkit::Shape*> kept;
    std::vector<ShapeBox> boxes;
    for (size_t i = 0; i < colliderCount; ++i)
    {
        Collider* c = colliders[i];
        // Null, inactive and shapeless colliders are left out, and so can never set a result.
        if (!c || !c->GetGameObjectPtr() || !c->GetGameObject().IsActive() || !c->GetShape())
            continue;
        ShapeBox box = ShapeBoxOf(*c->GetShape());
        if (BoxesOverlap(box, bounds, true))
        {
            kept.push_back(c->GetShape());
            boxes.push_back(box);
        }
    }
    for (size_t gi = 0; gi < groupCount; ++gi)
    {
        ParticleQueryGroup& g = groups[gi];
        bool any = false;
        for (int l = 0; l < 4 && !any; ++l)
            for (const ShapeBox& b : boxes)
                any = any || BoxesOverlap(LaneBox(g, l), b, false);
        if (!any)
            continue;
        for (int l = 0; l < 4; ++l)
        {
            const Vector3f s(g.startX[l], g.startY[l], g.startZ[l]), e(g.endX[l], g.endY[l], g.endZ[l]);
            const float length = Magnitude(e - s);
            // A particle that hardly moves has no usable direction, so a fixed unit vector takes
            // its place. The sweep length is then almost zero, so the choice has practically no
            // effect.
            const Vector3f dir = length > 1e-6f ? (e - s) / length : Vector3f(0, 1, 0);
            const ShapeBox lane = LaneBox(g, l);
            int32_t result = 0;
            // One hit settles the answer, so the loop stops as soon as the result is set.
            for (size_t k = 0; k < kept.size() && !result; ++k)
            {
                if (!BoxesOverlap(lane, boxes[k], false))
                    continue;
                physkit::SweepHit hit;
                // Unlike SweepParticle this uses the full radius without a skin and asks for no
                // hit details, because only the fact of contact counts.
                if (physkit::GeometryQuery::sweep(
                        K(dir), length, physkit::Geometry::Sphere(std::max(g.radius[l], 1e-6f)), physkit::Pose(K(s)),
                        kept[k]->getGeometry(), ShapeWorldPose(*kept[k]), hit, 0))
                    result = 1;
            }
            g.result[l] = result;
        }
    }
}

// Owned by the install and remove functions below; null while nothing is installed.
PhysXRaycast* g_Raycast = nullptr;
} // namespace

// Can be called repeatedly: the object is created once and simply registered again.
void InstallRaycastInterface()
{
    if (!g_Raycast)
        g_Raycast = new PhysXRaycast();
    SetRaycastInterface(g_Raycast);
}

void RemoveRaycastInterface()
{
    // Unregistered before it is deleted, so that the registration never points at a freed object.
    SetRaycastInterface(nullptr);
    delete g_Raycast;
    g_Raycast = nullptr;
}
