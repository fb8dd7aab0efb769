// Index: candidate gathering; the swept-circle hit of one lane; the collision
// query; the trigger test; the published interface.
#include "engine/physics2d/ParticleQueries2D.h"

#include <algorithm>
#include <cmath>

#include "engine/objects/GameObject.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/physics2d/PhysicsManager2D.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/physics2d/colliders/Collider2D.h"
#include "engine/physics2d/solver/collision/b2Collision.h"
#include "engine/physics2d/solver/collision/b2TimeOfImpact.h"
#include "engine/physics2d/solver/dynamics/b2Body.h"
#include "engine/physics2d/solver/dynamics/b2Fixture.h"
#include "engine/physics2d/solver/dynamics/b2World.h"
#include "engine/physics2d/solver/shapes/b2Shape.h"

namespace
{
// Sweeps batches of particles, packed four lanes to a group, against 2D colliders, and marks the
// particles that touch a given set of colliders. A collision query boxes the whole batch, gathers
// fixtures from the broad phase once, narrows them to a list per lane, sweeps the particle's
// circle along that list and turns the earliest touch into a hit. Pushes on dynamic bodies are
// only collected during the query; a separate call applies them, so body poses stay put while
// lanes are tested. The interface object at the end is stateless and forwards to the free
// functions.
constexpr float kBoxSlack = 0.00001f;
constexpr float kMinRadius = 0.0001f;
constexpr float kMinMove = 0.00001f;
constexpr float kPushOutBelow = 0.0000011920929f;

PhysicsManager2D* ManagerWithBodies()
{
    PhysicsManager2D* manager = PhysicsManager2D::Get();
    if (!manager || !manager->GetWorld() || manager->IsWorldEmpty())
        return nullptr;
    return manager;
}

struct Candidate
{
    b2AABB box;
    b2Fixture* fixture;
    // One fixture can appear several times, once per child: a chain has a proxy for each edge, and
    // the sweep and the manifold must know which edge is meant.
    int32 child;
    int32 proxyId;
};

bool Overlaps(const b2AABB& a, const b2AABB& b)
{
    return !(b.lowerBound.x > a.upperBound.x || b.lowerBound.y > a.upperBound.y || a.lowerBound.x > b.upperBound.x ||
             a.lowerBound.y > b.upperBound.y);
}

// Gathers the fixtures a batch may meet, up to maxCollisionShapes of them.
class FindParticleCollisions final : public b2QueryProxyCallback
{
public:
    FindParticleCollisions(const ParticleCollisionSettings& settings, std::vector<Candidate>& list)
        : m_Settings(settings), m_List(list)
    {
        const Physics2DSettings* s = GetPhysics2DSettings();
        m_HitTriggers = s && s->m_QueriesHitTriggers;
    }

    bool ReportProxy(b2FixtureProxy* proxy) override
    {
        b2Fixture* fixture = proxy->fixture;
        if (fixture->GetBody()->GetType() == b2_dynamicBody && !m_Settings.collidesWithDynamic)
            return true;
        if (fixture->IsSensor() && !m_HitTriggers)
            return true;
        // Later code takes the collider from the fixture's user data and dereferences it
        // unchecked, so a fixture without one must be dropped here.
        const Collider2D* collider = static_cast<const Collider2D*>(fixture->GetUserData());
        if (!collider || !collider->GetGameObjectPtr())
            return true;
        // The remainder keeps the shift below 32, where it is defined. Layer 8 tests bit 1 << 8,
        // so a mask of 256 admits it and a mask of 255 does not.
        const uint32_t layer = uint32_t(collider->GetGameObject().GetLayer()) % 32u;
        if ((uint32_t(m_Settings.layerMask) & (1u << layer)) == 0)
            return true;
        m_List.push_back(Candidate{proxy->aabb, fixture, proxy->childIndex, proxy->proxyId});
        // Returning false ends the broad-phase walk once the list is full. With a limit of 3 the
        // third push gives 3 < 3, so no fourth fixture is added, and the order of the walk decides
        // which ones made it.
        return m_List.size() < size_t(m_Settings.maxCollisionShapes);
    }

private:
    const ParticleCollisionSettings& m_Settings;
    std::vector<Candidate>& m_List;
    bool m_HitTriggers = false;
};

// The candidates one lane's box meets, found through the broad phase instead
// of a walk over every candidate: the same set, in candidate order.
class LaneCandidates final : public b2QueryProxyCallback
{
public:
    LaneCandidates(const std::vector<int32_t>& indexOfProxy, std::vector<int32_t>& out)
        : m_IndexOfProxy(indexOfProxy), m_Out(out)
    {
    }
    bool ReportProxy(b2FixtureProxy* proxy) override
    {
        const int32 id = proxy->proxyId;
        // A proxy that gathering turned down has -1 in the table or an id past its end, so the
        // layer, sensor and body type filters need not run again.
        if (id >= 0 && size_t(id) < m_IndexOfProxy.size() && m_IndexOfProxy[size_t(id)] >= 0)
            m_Out.push_back(m_IndexOfProxy[size_t(id)]);
        return true;
    }

private:
    const std::vector<int32_t>& m_IndexOfProxy;
    std::vector<int32_t>& m_Out;
};

// The manifold of the particle's circle against one shape child: the normal
// from the collider to the particle and the first separation.
bool CircleManifold(const b2Fixture& fixture, int32 child, const b2Transform& xf, const b2CircleShape& circle,
                    const b2Transform& circleXf, b2Vec2& normal, float& separation)
{
    b2Manifold m;
    m.pointCount = 0;
    const b2Shape* shape = fixture.GetShape();
    float32 radiusA = shape->m_radius;
    switch (shape->GetType())
    {
    case b2Shape::e_circle:
        b2CollideCircles(&m, static_cast<const b2CircleShape*>(shape), xf, &circle, circleXf);
        break;
    case b2Shape::e_polygon:
        b2CollidePolygonAndCircle(&m, static_cast<const b2PolygonShape*>(shape), xf, &circle, circleXf, false);
        break;
    case b2Shape::e_edge:
        b2CollideEdgeAndCircle(&m, static_cast<const b2EdgeShape*>(shape), xf, &circle, circleXf);
        break;
    case b2Shape::e_chain:
    {
        b2EdgeShape edge;
        static_cast<const b2ChainShape*>(shape)->GetChildEdge(&edge, child);
        b2CollideEdgeAndCircle(&m, &edge, xf, &circle, circleXf);
        break;
    }
    case b2Shape::e_capsule:
    {
        const b2CapsuleShape* capsule = static_cast<const b2CapsuleShape*>(shape);
        // A capsule is collided as a two-vertex polygon rounded by the capsule's radius. The same
        // radius must reach the world manifold through radiusA, or the separation would not be
        // measured from the rounded surface.
        b2PolygonShape segment;
        segment.SetAsSegment(capsule->m_vertex1, capsule->m_vertex2);
        segment.m_radius = capsule->m_radius;
        radiusA = capsule->m_radius;
        b2CollidePolygonAndCircle(&m, &segment, xf, &circle, circleXf, false);
        break;
    }
    default:
        return false;
    }
    // Initialize writes nothing for an empty manifold, so the values read below need at least one
    // point.
    if (m.pointCount < 1)
        return false;
    b2WorldManifold wm;
    // The collider goes in as the first shape and the circle as the second, which fixes the
    // direction of the normal. The push-out and the angle factor of the collision query both rely
    // on it.
    wm.Initialize(&m, xf, radiusA, circleXf, circle.m_radius);
    normal = wm.normal;
    separation = wm.separations[0];
    return true;
}

float Lane(const float* v, int l)
{
    return v[l];
}
} // namespace

// ---------------------------------------------------------------- collision query

void FindParticleCollisions2D(float timeStep, const ParticleQueryGroup* groups, size_t groupCount,
                              uint32_t particleCount, const ParticleCollisionSettings& settings,
                              std::vector<ParticleCollisionHit>& hits, std::vector<ParticleColliderForce2D>& forces)
{
    PhysicsManager2D* manager = ManagerWithBodies();
    // A limit of zero has to stop here: the gathering callback compares only after adding, so it
    // would still let one fixture in, and a negative limit would become a huge size_t.
    if (!manager || settings.maxCollisionShapes <= 0 || groupCount == 0 || !groups)
        return;
    std::vector<Candidate> candidates;
    candidates.reserve(size_t(std::min(settings.maxCollisionShapes, 4096)));
    // The query box holds every path of the batch, grown by the largest radius.
    b2AABB all;
    // The box starts inside out, so the first lane replaces both corners. Lanes with a negative
    // index are included as well, so whatever coordinates they hold widen the query.
    all.lowerBound.Set(b2_maxFloat, b2_maxFloat);
    all.upperBound.Set(-b2_maxFloat, -b2_maxFloat);
    float largest = 0.0f;
    for (size_t g = 0; g < groupCount; ++g)
        for (int l = 0; l < 4; ++l)
        {
            const ParticleQueryGroup& q = groups[g];
            all.lowerBound.x = std::min({all.lowerBound.x, q.startX[l], q.endX[l]});
            all.lowerBound.y = std::min({all.lowerBound.y, q.startY[l], q.endY[l]});
            all.upperBound.x = std::max({all.upperBound.x, q.startX[l], q.endX[l]});
            all.upperBound.y = std::max({all.upperBound.y, q.startY[l], q.endY[l]});
            largest = std::max(largest, q.radius[l]);
        }
    // A batch with a non-finite coordinate gives no box to query.
    if (!(std::isfinite(all.lowerBound.x) && std::isfinite(all.lowerBound.y) && std::isfinite(all.upperBound.x) &&
          std::isfinite(all.upperBound.y) && std::isfinite(largest)))
        return;
    const float grow = largest + kBoxSlack;
    all.lowerBound -= b2Vec2(grow, grow);
    all.upperBound += b2Vec2(grow, grow);
    FindParticleCollisions callback(settings, candidates);
    manager->GetWorld()->QueryAABBProxies(&callback, all);
    if (candidates.empty())
        return;

    const b2World& world = *manager->GetWorld();
    // With a limit of 256, 17 candidates use the tree, while 16, or a full 256, use the plain
    // walk. Both routes have to produce the same lane lists.
    const bool useTree = candidates.size() > 16 && candidates.size() < size_t(settings.maxCollisionShapes);
    std::vector<int32_t> indexOfProxy;
    if (useTree)
        for (size_t k = 0; k < candidates.size(); ++k)
        {
            const int32 id = candidates[k].proxyId;
            if (id < 0)
                continue;
            // The table is indexed by proxy id and padded with -1. Proxy ids 7 and 3 as candidates
            // 0 and 1 give eight slots: slot 7 holds 0, slot 3 holds 1, the other six hold -1.
            if (size_t(id) >= indexOfProxy.size())
                indexOfProxy.resize(size_t(id) + 1, -1);
            indexOfProxy[size_t(id)] = int32_t(k);
        }
    std::vector<int32_t> laneLists[4];
    b2CircleShape circle;
    for (size_t g = 0; g < groupCount; ++g)
    {
        const ParticleQueryGroup& q = groups[g];
        // The four boxes share the group's widest radius. Radii 0.1, 0.5, 0.2 and 0 all grow by
        // 0.5, which may add candidates for the small lanes but loses none; the sweep uses each
        // lane's own radius.
        float packetRadius = 0.0f;
        for (int l = 0; l < 4; ++l)
            packetRadius = std::max(packetRadius, q.radius[l]);
        b2AABB swept[4];
        for (int l = 0; l < 4; ++l)
        {
            swept[l].lowerBound.Set(std::min(q.startX[l], q.endX[l]) - packetRadius,
                                    std::min(q.startY[l], q.endY[l]) - packetRadius);
            swept[l].upperBound.Set(std::max(q.startX[l], q.endX[l]) + packetRadius,
                                    std::max(q.startY[l], q.endY[l]) + packetRadius);
        }
        // Which candidates each lane's box meets. With many candidates (and
        // none cut off by the limit) the broad phase answers per lane.
        for (int l = 0; l < 4; ++l)
            laneLists[l].clear();
        bool any = false;
        if (useTree)
        {
            for (int l = 0; l < 4; ++l)
            {
                LaneCandidates lane(indexOfProxy, laneLists[l]);
                world.QueryAABBProxies(&lane, swept[l]);
                std::vector<int32_t>& list = laneLists[l];
                // Box2D's tree stores enlarged boxes, so it can report fixtures whose own box
                // misses the lane. Testing the gathered box again leaves the set the plain walk
                // would find.
                list.erase(std::remove_if(list.begin(), list.end(),
                                          [&](int32_t k) { return !Overlaps(candidates[size_t(k)].box, swept[l]); }),
                           list.end());
                // Order matters because a tie in the sweep goes to the later candidate. Sorting
                // gives the same winner as the plain walk, whatever order the tree reports in.
                std::sort(list.begin(), list.end());
                any = any || !laneLists[l].empty();
            }
        }
        else
            for (size_t k = 0; k < candidates.size(); ++k)
                for (int l = 0; l < 4; ++l)
                    if (Overlaps(candidates[k].box, swept[l]))
                    {
                        laneLists[l].push_back(int32_t(k));
                        any = true;
                    }
        if (!any)
            continue;
        for (int l = 0; l < 4; ++l)
        {
            const float r = q.radius[l];
            // The negated comparison refuses a NaN radius too. Skipped lanes produce no record, so
            // hits do not run parallel to the particles and must be matched through particleIndex.
            if (q.index[l] < 0 || uint32_t(q.index[l]) >= particleCount || !(r > kMinRadius) || laneLists[l].empty())
                continue;
            const b2Vec2 from(Lane(q.startX, l), Lane(q.startY, l));
            const b2Vec2 to(Lane(q.endX, l), Lane(q.endY, l));
            // The circle sits at its local origin and the sweep carries the position, so time 0 is
            // the particle's start and time 1 its end.
            circle.m_p.SetZero();
            circle.m_radius = r;
            b2TOIInput input;
            input.proxyA.Set(&circle, 0);
            input.sweepA.localCenter.SetZero();
            input.sweepA.c0 = from;
            input.sweepA.c = to;
            input.sweepA.a0 = input.sweepA.a = 0.0f;
            input.sweepA.alpha0 = 0.0f;
            input.tMax = 1.0f;
            float best = 1.0f;
            const Candidate* kept = nullptr;
            for (int32_t k : laneLists[l])
            {
                const Candidate& c = candidates[size_t(k)];
                const b2Body* body = c.fixture->GetBody();
                input.proxyB.Set(c.fixture->GetShape(), c.child);
                input.sweepB.localCenter.SetZero();
                // The collider is held still at its present pose by making both ends of its sweep
                // equal. With localCenter at zero, c stands for the body's origin instead of its
                // centre of mass, hence the transform's p.
                input.sweepB.c0 = input.sweepB.c = body->GetTransform().p;
                input.sweepB.a0 = input.sweepB.a = body->GetAngle();
                input.sweepB.alpha0 = 0.0f;
                b2TOIOutput out;
                b2TimeOfImpact(&out, &input);
                // Equality is accepted, so a touch exactly at the end of the step counts, and
                // touches at 0.6, 0.3 and 0.3 keep the third candidate. Box2D reports an initial
                // overlap with t = 0, which only another hit at 0 can replace.
                if ((out.state == b2TOIOutput::e_overlapped || out.state == b2TOIOutput::e_touching) && out.t <= best)
                {
                    best = out.t;
                    kept = &c;
                }
            }
            if (!kept)
                continue;
            const b2Vec2 at = from + best * (to - from);
            b2Transform circleXf;
            circleXf.Set(at, 0.0f);
            b2Vec2 normal;
            float separation = 0.0f;
            // A hit without a contact point has no normal to answer with.
            if (!CircleManifold(*kept->fixture, kept->child, kept->fixture->GetBody()->GetTransform(), circle, circleXf,
                                normal, separation))
                continue;
            b2Vec2 point = at;
            // The reported point is the circle's centre, moved out along the normal when the
            // overlap exceeds the slop. Taking a slop of 0.005 and a baumgarte of 0.2, a
            // separation of -0.03 gives -0.025 * 0.2 = -0.005, so the centre moves by 0.005; at
            // -0.002 the product is positive, the clamp yields 0 and nothing moves.
            if (separation < kPushOutBelow)
                point += -b2Clamp((separation + b2_linearSlop) * b2_baumgarte, -b2_maxLinearCorrection, 0.0f) * normal;
            const Collider2D* collider = static_cast<const Collider2D*>(kept->fixture->GetUserData());
            Rigidbody2D* rigidbody = collider->GetAttachedRigidbody(false);
            ParticleCollisionHit hit;
            hit.particleIndex = q.index[l];
            hit.start = Vector3f(from.x, from.y, q.startZ[l]);
            const b2Vec2 move = to - from;
            const float length = move.Length();
            // A nearly motionless particle has no usable direction, so the zero vector goes out
            // instead of a division by almost nothing.
            hit.direction = length > kMinMove ? Vector3f(move.x / length, move.y / length, 0.0f) : Vector3f(0, 0, 0);
            hit.normal = Vector3f(normal.x, normal.y, 0.0f);
            hit.point = Vector3f(point.x, point.y, q.startZ[l]);
            hit.colliderInstanceID = collider->GetInstanceID();
            hit.bodyInstanceID = rigidbody ? rigidbody->GetInstanceID() : collider->GetInstanceID();
            hits.push_back(hit);
            if (rigidbody && rigidbody->GetBodyType() == Rigidbody2D::kDynamic && settings.colliderForce > 0.0f)
            {
                float f = settings.colliderForce;
                // Without a positive time step, velocity and direction become zero, and the record
                // carries a zero force.
                const b2Vec2 v = timeStep > 0.0f ? (1.0f / timeStep) * move : b2Vec2(0.0f, 0.0f);
                const float speed = v.Length();
                const b2Vec2 d = speed > 0.0f ? (1.0f / speed) * v : b2Vec2(0.0f, 0.0f);
                // This factor is the cosine between the path and the inward normal: 1 head-on, 0
                // when grazing or moving away. With all three options on, a force of 2, a move of
                // (0, -0.1) in 0.02 s and a normal of (0, 1) give speed 5 and factor 1; radius 0.5
                // adds an area of about 0.785, so f is about 7.85, directed down.
                if (settings.multiplyByAngle)
                    f *= std::max(0.0f, -b2Dot(d, normal));
                if (settings.multiplyBySpeed)
                    f *= speed;
                if (settings.multiplyBySize)
                    f *= b2_pi * r * r;
                ParticleColliderForce2D push;
                push.force = Vector3f(d.x * f, d.y * f, 0.0f);
                const b2Vec2 p = at - r * normal;
                push.point = Vector3f(p.x, p.y, 0.0f);
                push.body = rigidbody;
                forces.push_back(push);
            }
        }
    }
}

// ---------------------------------------------------------------- trigger test

void TestParticlesInColliders2D(ParticleQueryGroup* groups, size_t groupCount, Collider2D* const* colliders,
                                size_t colliderCount)
{
    if (!ManagerWithBodies() || !groups || groupCount == 0)
        return;
    for (size_t g = 0; g < groupCount; ++g)
    {
        ParticleQueryGroup& q = groups[g];
        for (int l = 0; l < 4; ++l)
        {
            // A marked lane is left alone and nothing here sets a result back to 0, so results add
            // up over several calls until the caller resets them.
            if (q.result[l] == 1)
                continue;
            const b2Vec2 from(q.startX[l], q.startY[l]);
            const b2Vec2 to(q.endX[l], q.endY[l]);
            for (size_t c = 0; c < colliderCount && q.result[l] != 1; ++c)
            {
                if (!colliders[c])
                    continue;
                for (b2Fixture* fixture : colliders[c]->GetFixtures())
                {
                    const b2Transform& xf = fixture->GetBody()->GetTransform();
                    const b2Shape* shape = fixture->GetShape();
                    // The start is tested first because a ray that begins inside a Box2D polygon
                    // reports no hit. The ray then finds shapes entered during the step; the
                    // particle's radius plays no part in either test.
                    bool inside = shape->TestPoint(xf, from);
                    if (!inside)
                    {
                        b2RayCastInput ray;
                        ray.p1 = from;
                        ray.p2 = to;
                        ray.maxFraction = 1.0f;
                        b2RayCastOutput out;
                        inside = (to - from).LengthSquared() > 0.0f && shape->RayCast(&out, ray, xf, 0);
                    }
                    if (inside)
                    {
                        q.result[l] = 1;
                        break;
                    }
                }
            }
        }
    }
}

// ---------------------------------------------------------------- interface

namespace
{
class ParticlePhysics2D final : public IParticlePhysics2D
{
public:
    void QueryParticleCollisions(float timeStep, const ParticleQueryGroup* groups, size_t groupCount,
                                 uint32_t particleCount, const ParticleCollisionSettings& settings,
                                 std::vector<ParticleCollisionHit>& hits,
                                 std::vector<ParticleColliderForce2D>& forces) override
    {
        FindParticleCollisions2D(timeStep, groups, groupCount, particleCount, settings, hits, forces);
    }
    void TestParticlesInColliders(ParticleQueryGroup* groups, size_t groupCount, Collider2D* const* colliders,
                                  size_t colliderCount) override
    {
        TestParticlesInColliders2D(groups, groupCount, colliders, colliderCount);
    }
    // Takes the records a query collected and passes them on singly, dropping z. The bodies they
    // point to must still exist at this moment.
    void ApplyParticleCollisionForces(const std::vector<ParticleColliderForce2D>& forces) override
    {
        PhysicsManager2D* manager = PhysicsManager2D::Get();
        if (!manager)
            return;
        for (const ParticleColliderForce2D& f : forces)
        {
            IPhysics2D::ParticleForce push{Vector2f(f.force.x, f.force.y), Vector2f(f.point.x, f.point.y), f.body};
            manager->ApplyParticleForces(&push, 1);
        }
    }
    // The component has to be a Rigidbody2D, as the cast does not check. When the answer is false,
    // velocity keeps its previous value.
    bool GetBodyVelocity(const Orvex::Component& component, Vector2f& velocity) override
    {
        const Rigidbody2D& body = static_cast<const Rigidbody2D&>(component);
        if (!body.GetBody())
            return false;
        velocity = body.GetVelocityForScripts();
        return true;
    }
};
} // namespace

IParticlePhysics2D& GetParticlePhysics2D()
{
    static ParticlePhysics2D s_Physics;
    return s_Physics;
}
