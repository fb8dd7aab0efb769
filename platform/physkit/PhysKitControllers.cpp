// Character controllers: an upright capsule or box on a kinematic actor,
// moved by sweeping its shape through the scene. Each pass of a move sweeps
// the rest of the displacement (plus the contact offset, so that surfaces
// within the skin count as met), stops the skin short of the first blocking
// shape, reports the contact and slides the rest of the displacement along
// the surface. The controller's own actor is never met; another controller's
// actor is met unless the move's controller filter lets the two pass.
#include <cmath>
#include <vector>

#include "platform/physkit/PhysKitInternal.h"

namespace physkit
{
namespace detail
{
namespace
{
// Enough for a corner and a floor met in one move; a move that keeps
// sliding past this many contacts stops where it got to.
constexpr int kMaxMovePasses = 10;

bool Finite(double v)
{
    return std::isfinite(v);
}

float Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 Scaled(const Vec3& v, float s)
{
    return Vec3(v.x * s, v.y * s, v.z * s);
}

Vec3 Minus(const Vec3& a, const Vec3& b)
{
    return Vec3(a.x - b.x, a.y - b.y, a.z - b.z);
}

void AddTo(ExtendedVec3& p, const Vec3& v)
{
    p.x += v.x;
    p.y += v.y;
    p.z += v.z;
}

class KitControllerManager;

// m_Position is the master copy of where the controller stands; the actor's pose is only written
// from it, by PlaceActor. Code that changes m_Position must end with that call, or scene queries
// and the body keep the old place.
class KitController final : public Controller
{
public:
    KitController(KitControllerManager& manager, const ControllerDesc& desc, RigidDynamic& actor,
                  const Geometry& geometry, const Quat& shapeRotation)
        : m_Manager(manager), m_Type(desc.type), m_Position(desc.position), m_ContactOffset(desc.contactOffset),
          m_SlopeLimit(desc.slopeLimit), m_Report(desc.reportCallback), m_UserData(desc.userData), m_Actor(actor),
          m_Geometry(geometry), m_ShapeRotation(shapeRotation)
    {
    }
    void release() override;
    ControllerShapeType getType() const override { return m_Type; }
    uint32_t move(const Vec3& displacement, float minDistance, float elapsedTime,
                  const ControllerFilters& filters) override;
    // A teleport: nothing is swept and no contact is reported. All three coordinates are checked
    // before the assignment, so a refused position leaves both the controller and its actor where
    // they were.
    bool setPosition(const ExtendedVec3& position) override
    {
        if (!Finite(position.x) || !Finite(position.y) || !Finite(position.z))
            return false;
        m_Position = position;
        PlaceActor();
        return true;
    }
    ExtendedVec3 getPosition() const override { return m_Position; }
    float getContactOffset() const override { return m_ContactOffset; }
    RigidDynamic* getActor() const override { return &m_Actor; }
    void* getUserData() const override { return m_UserData; }
    void setUserData(void* userData) override { m_UserData = userData; }

    // The actor gets a position but no rotation, because the turn that stands a capsule up sits in
    // the shape's local pose.
    void PlaceActor()
    {
        m_Actor.setGlobalPose(Pose(Vec3(float(m_Position.x), float(m_Position.y), float(m_Position.z))), false);
    }
    // Built from m_Position and not from the actor, whose pose is out of date while move() is
    // still running its passes. It equals actor pose times local pose only as long as the shape's
    // local pose is this rotation with no offset, as createController sets it.
    Pose ShapePose() const
    {
        return Pose(m_ShapeRotation, Vec3(float(m_Position.x), float(m_Position.y), float(m_Position.z)));
    }
    // The slope limit is compared with the normal's y, so it is a cosine and not an angle. With a
    // limit of 0.707, ground tilted 30 degrees (y = 0.866) counts as down, while a 60 degree slope
    // (y = 0.5) counts as sides.
    uint32_t Classify(const Vec3& normal) const
    {
        if (normal.y >= m_SlopeLimit)
            return kControllerCollisionDown;
        if (-normal.y >= m_SlopeLimit)
            return kControllerCollisionUp;
        return kControllerCollisionSides;
    }
    void Report(const SweepHit& hit, const Vec3& normal, const Vec3& dir, float length);

    KitControllerManager& m_Manager;
    ControllerShapeType m_Type;
    ExtendedVec3 m_Position;
    float m_ContactOffset;
    float m_SlopeLimit;
    // Held as a plain pointer that release() does not free, so the callback object has to outlive
    // the controller. Null turns reporting off.
    UserControllerHitReport* m_Report;
    void* m_UserData;
    RigidDynamic& m_Actor;
    Geometry m_Geometry;
    Quat m_ShapeRotation;
};

class KitControllerManager final : public ControllerManager
{
public:
    explicit KitControllerManager(Scene& scene) : m_Scene(scene) {}
    void release() override
    {
        // Each release() takes its controller out of m_Controllers through Forget, which is what
        // ends this loop. An iterator over the list would be invalidated by that erase.
        while (!m_Controllers.empty())
            m_Controllers.back()->release();
        Delete(this);
    }
    Scene& getScene() const override { return m_Scene; }
    uint32_t getNbControllers() const override { return static_cast<uint32_t>(m_Controllers.size()); }
    Controller* getController(uint32_t index) const override
    {
        return index < m_Controllers.size() ? m_Controllers[index] : nullptr;
    }
    Controller* createController(const ControllerDesc& desc) override;
    // Matches on the actor's address. Null means the actor belongs to no controller of this
    // manager, and both the move filter and Report use that to tell controllers from ordinary
    // shapes.
    Controller* findController(const Actor* actor) const override
    {
        for (KitController* c : m_Controllers)
            if (&c->m_Actor == actor)
                return c;
        return nullptr;
    }
    // The order of the rest is kept, so later indices drop by one: after the first of three is
    // released, getController(0) gives the former second.
    void Forget(KitController* controller)
    {
        for (size_t i = 0; i < m_Controllers.size(); ++i)
            if (m_Controllers[i] == controller)
            {
                m_Controllers.erase(m_Controllers.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
    }

    Scene& m_Scene;
    std::vector<KitController*> m_Controllers;
};

void KitController::release()
{
    // Forget needs only the pointer, but m_Actor is reached through a member, so the actor has to
    // go before Delete(this) ends the object. Nothing may touch a member after that.
    m_Manager.Forget(this);
    m_Actor.release();
    Delete(this);
}

// The move's view of the scene: never the controller itself, other
// controllers through the controller filter, shapes through the caller's.
class MoveFilter final : public QueryFilterCallback
{
public:
    MoveFilter(const KitController& self, const ControllerFilters& filters) : m_Self(self), m_Filters(filters) {}
    HitType preFilter(const FilterData& data, const Shape* shape, const Actor* actor, uint32_t& hitFlags) override
    {
        // Has to come before the controller lookup, which would find this controller too and hand
        // it to the callback as its own obstacle.
        if (actor == &m_Self.m_Actor)
            return HitType::kNone;
        // Controllers are decided here alone and never reach the caller's shape callback. Without
        // a controller filter they block.
        if (Controller* other = m_Self.m_Manager.findController(actor))
        {
            if (m_Filters.cctFilterCallback && !m_Filters.cctFilterCallback->filter(m_Self, *other))
                return HitType::kNone;
            return HitType::kBlock;
        }
        // The caller's callback is asked only if its flag is set as well, and only kNone counts as
        // a refusal; any other answer becomes a block, since a move needs just the first blocking
        // hit.
        if ((m_Filters.filterFlags & kQueryPrefilter) && m_Filters.filterCallback &&
            m_Filters.filterCallback->preFilter(data, shape, actor, hitFlags) == HitType::kNone)
            return HitType::kNone;
        return HitType::kBlock;
    }
    HitType postFilter(const FilterData& data, const QueryHit& hit) override
    {
        if (m_Self.m_Manager.findController(hit.actor))
            return HitType::kBlock;
        if ((m_Filters.filterFlags & kQueryPostfilter) && m_Filters.filterCallback &&
            m_Filters.filterCallback->postFilter(data, hit) == HitType::kNone)
            return HitType::kNone;
        return HitType::kBlock;
    }

private:
    const KitController& m_Self;
    const ControllerFilters& m_Filters;
};

// Runs in the middle of a move: getPosition() already gives the place reached in this pass, while
// the actor still has its old pose. The length passed on is what was left when the pass began, not
// the distance covered. The callback must not release this controller, as move() goes on using it.
void KitController::Report(const SweepHit& hit, const Vec3& normal, const Vec3& dir, float length)
{
    if (!m_Report)
        return;
    auto fill = [&](ControllerHit& h)
    {
        h.controller = this;
        h.worldPos = ExtendedVec3(hit.position.x, hit.position.y, hit.position.z);
        h.worldNormal = normal;
        h.dir = dir;
        h.length = length;
    };
    if (Controller* other = m_Manager.findController(hit.actor))
    {
        ControllersHit h;
        fill(h);
        h.other = other;
        m_Report->onControllerHit(h);
        return;
    }
    ControllerShapeHit h;
    fill(h);
    h.shape = hit.shape;
    h.actor = hit.actor;
    h.triangleIndex = hit.faceIndex;
    m_Report->onShapeHit(h);
}

uint32_t KitController::move(const Vec3& displacement, float minDistance, float, const ControllerFilters& filters)
{
    const float total = std::sqrt(Dot(displacement, displacement));
    // Catches NaN and infinite components, and also finite ones whose squares overflow a float,
    // such as 1e20.
    if (!std::isfinite(total))
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "Controller::move: the displacement is not finite.");
        return 0;
    }
    // A displacement exactly as long as minDistance is ignored too. The separate zero test matters
    // when minDistance is negative.
    if (total == 0.0f || !(total > minDistance))
        return 0;
    MoveFilter filter(*this, filters);
    QueryFilterData query;
    if (filters.filterData)
        query.data = *filters.filterData;
    // Both filter flags are forced on so that MoveFilter is consulted even if the caller filters
    // nothing; otherwise the sweep would meet the controller's own actor. The caller's own flags
    // are tested inside MoveFilter.
    query.flags = (filters.filterFlags & (kQueryStatic | kQueryDynamic)) | kQueryPrefilter | kQueryPostfilter;
    // kHitMTD asks for the penetration depth when the sweep starts in overlap, which arrives as
    // the negative distance handled below.
    const uint32_t hitFlags = kHitPosition | kHitNormal | kHitDistance | kHitMTD;
    uint32_t collisions = 0;
    Vec3 remaining = displacement;
    for (int pass = 0; pass < kMaxMovePasses; ++pass)
    {
        const float length = std::sqrt(Dot(remaining, remaining));
        // The first bound keeps the division below away from zero. minDistance was already tested
        // for the whole move, so here it only drops short leftovers after a slide.
        if (length <= 1e-6f || (pass > 0 && length <= minDistance))
            break;
        const Vec3 dir = Scaled(remaining, 1.0f / length);
        HitBuffer<SweepHit> hits;
        if (!m_Manager.m_Scene.sweep(m_Geometry, ShapePose(), dir, length + m_ContactOffset, hits, hitFlags, query,
                                     &filter) ||
            !hits.hasBlock)
        {
            AddTo(m_Position, remaining);
            break;
        }
        const SweepHit& hit = hits.block;
        Vec3 normal = hit.normal;
        const float n = std::sqrt(Dot(normal, normal));
        // A zero normal cannot be normalized; facing it against the motion makes the contact a
        // head-on stop.
        normal = n > 0.0f ? Scaled(normal, 1.0f / n) : Scaled(dir, -1.0f);
        if (hit.distance < 0.0f)
        {
            // Started inside: step out along the separating direction first.
            AddTo(m_Position, Scaled(normal, -hit.distance));
        }
        else
        {
            // With an offset of 0.1, a hit at 0.5 allows 0.4 of travel. A hit at 0.06 is already
            // within the skin and gives 0, where the bare difference would push the controller
            // backwards.
            const float advance = std::fmax(hit.distance - m_ContactOffset, 0.0f);
            AddTo(m_Position, Scaled(dir, advance));
            remaining = Scaled(dir, length - advance);
        }
        Report(hit, normal, dir, length);
        collisions |= Classify(normal);
        // Slide: what is left loses its part into the surface.
        const float into = Dot(remaining, normal);
        // Only motion into the surface is removed: (1, -1, 0) on a floor with normal (0, 1, 0) has
        // into = -1 and becomes (1, 0, 0). Motion leading away is left alone, or the controller
        // would stick to the surface.
        if (into < 0.0f)
            remaining = Minus(remaining, Scaled(normal, into));
    }
    // Reached from every exit of the loop, so the actor jumps once to the final position, however
    // many passes were made.
    PlaceActor();
    return collisions;
}

Controller* KitControllerManager::createController(const ControllerDesc& desc)
{
    Physics* physics = GetPhysics();
    if (!desc.isValid() || !physics)
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__,
                    "ControllerManager::createController: invalid controller description.");
        return nullptr;
    }
    Geometry geometry;
    Quat rotation;
    if (desc.type == ControllerShapeType::kCapsule)
    {
        // The kit's capsules lie along X; a controller's stands along Y.
        geometry = Geometry::Capsule(desc.radius, desc.height * 0.5f);
        // A quarter turn about Z, with sine and cosine of 45 degrees, which takes the X axis onto
        // Y.
        rotation = Quat(0.0f, 0.0f, 0.70710678f, 0.70710678f);
    }
    else
        geometry = Geometry::Box(Vec3(desc.halfSideExtent, desc.halfHeight, desc.halfForwardExtent));
    const Vec3 start(float(desc.position.x), float(desc.position.y), float(desc.position.z));
    RigidDynamic* actor = physics->createRigidDynamic(Pose(start));
    if (!actor)
        return nullptr;
    Shape* shape = physics->createShape(geometry, *desc.material, kSimulationShape | kSceneQueryShape);
    if (!shape)
    {
        // No controller owns the actor yet, so it has to be released here.
        actor->release();
        return nullptr;
    }
    // The same rotation goes to the controller below; if the two differed, moves would sweep a
    // shape turned differently from the one in the scene.
    shape->setLocalPose(Pose(rotation, Vec3()));
    shape->setContactOffset(desc.contactOffset);
    actor->attachShape(*shape);
    actor->setRigidBodyFlag(kKinematic, true);
    m_Scene.addActor(*actor);
    KitController* controller = New<KitController>(*this, desc, *actor, geometry, rotation);
    m_Controllers.push_back(controller);
    return controller;
}
} // namespace
} // namespace detail

bool ControllerDesc::isValid() const
{
    auto positive = [](float v) { return std::isfinite(v) && v > 0.0f; };
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z) || !material)
        return false;
    // Written as a negated comparison so that a NaN offset is refused as well.
    if (!(contactOffset > 0.0f) || !std::isfinite(contactOffset) || !std::isfinite(slopeLimit))
        return false;
    // Only the sizes of the chosen type are checked, so a box passes with any radius or height.
    if (type == ControllerShapeType::kCapsule)
        return positive(radius) && positive(height);
    if (type == ControllerShapeType::kBox)
        return positive(halfHeight) && positive(halfSideExtent) && positive(halfForwardExtent);
    return false;
}

// The manager keeps a reference to the scene, which must outlive it, and lives until its
// release(), which also releases the controllers still in it.
ControllerManager* CreateControllerManager(Scene& scene)
{
    return detail::New<detail::KitControllerManager>(scene);
}

} // namespace physkit
