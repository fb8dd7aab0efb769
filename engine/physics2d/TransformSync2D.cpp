// The manager's transform synchronisation: registries of rigid bodies and
// colliders, transform edits pushed into the solver, simulated poses written
// back parents first, and per-frame interpolation.
//
// Edits are change-driven: the manager's systems of the transform change
// dispatch report the transforms of rigid bodies and colliders that moved,
// handlers look at those alone in parallel parts, and only what moved past
// the thresholds touches the solver (on the calling thread). The engine's own
// writes (write-back, interpolation) clear the systems' change bits, so they
// never return as edits. Hierarchy changes reach two systems of the
// hierarchy change dispatch.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/objects/transform/TransformChangeDispatch.h"
#include "engine/physics2d/PhysicsManager2D.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/physics2d/colliders/Collider2D.h"
#include "engine/physics2d/solver/dynamics/b2Fixture.h"

namespace
{
// The rotation with its twist about z replaced by `angle`.
Quaternionf ReplaceZTwist(const Quaternionf& q, float angle)
{
    // twist = normalised (0, 0, z, w); swing = q * conj(twist).
    float len = std::sqrt(q.z * q.z + q.w * q.w);
    // When z and w are both near zero the rotation is a half turn about an axis in the xy plane.
    // It has no defined twist about z, so identity is used and the whole of q counts as swing.
    Quaternionf twist = len > 1e-9f ? Quaternionf(0.0f, 0.0f, q.z / len, q.w / len) : Quaternionf();
    Quaternionf conj(-twist.x, -twist.y, -twist.z, twist.w);
    // Quaternion product: mul(a, b) turns by b first and then by a, so the order of the arguments
    // matters in both uses below.
    auto mul = [](const Quaternionf& a, const Quaternionf& b)
    {
        return Quaternionf(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                           a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                           a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
    };
    // Since q = swing * twist, taking the twist off on the right leaves only the tilt out of the
    // plane. Putting the new z turn back on the same side keeps that tilt unchanged.
    Quaternionf swing = mul(q, conj);
    // Quaternions hold half angles: an angle of pi/2 gives z = w = 0.7071. Angles past a full turn
    // need no wrapping here, as 2 pi gives w = -1, the same rotation as identity.
    Quaternionf turn(0.0f, 0.0f, std::sin(0.5f * angle), std::cos(0.5f * angle));
    return mul(swing, turn);
}

// Blends from a (t = 0) to b (t = 1) along the shorter arc and returns a unit quaternion. It does
// not clamp t; the caller passes a value already held to 0..1.
Quaternionf Slerp(Quaternionf a, const Quaternionf& b, float t)
{
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation. With a dot of -0.8 the blend would take the long way round,
    // so a is negated and the dot becomes 0.8.
    if (dot < 0.0f)
    {
        a = Quaternionf(-a.x, -a.y, -a.z, -a.w);
        dot = -dot;
    }
    float wa, wb;
    // Close to parallel, sin(theta) nears zero and the division below would lose its precision
    // (0.9995 is about 0.032 rad). This branch also catches a dot rounded slightly above 1, for
    // which acos would return NaN.
    if (dot > 0.9995f)
    {
        wa = 1.0f - t;
        wb = t;
    }
    else
    {
        float theta = std::acos(dot);
        float s = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    Quaternionf r(wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w);
    float n = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
    // The linear weights give a result slightly shorter than one, so it is scaled back to unit
    // length. A zero quaternion falls back to identity instead of dividing by zero.
    return n > 0.0f ? Quaternionf(r.x / n, r.y / n, r.z / n, r.w / n) : Quaternionf();
}
} // namespace

namespace
{
// What a changed rigid-body transform asks of the solver.
struct BodyMove
{
    // Filled in by FindMovedBodies on a dispatch part and applied later by SyncTransforms, so the
    // parallel part never writes to the solver.
    Rigidbody2D* rigidbody;
    b2Body* body;
    Vector2f position;
    // In radians and continuous: it keeps the whole turns the body has already made.
    float angle;
    // The two flags are kept apart because each one ends only the pending move of its own kind.
    bool positionChanged;
    bool angleChanged;
};

// One list per dispatch part: a part appends only to its own list, so the parallel handlers need
// no lock. SyncTransforms reads the lists after the dispatch.
struct BodyMoveParts
{
    std::vector<BodyMove> parts[TransformChangeDispatch::kMaxDispatchParts];
};

struct ColliderParts
{
    std::vector<Collider2D*> parts[TransformChangeDispatch::kMaxDispatchParts];
};

// Resolves a dispatch entry to its transform, or null when the hierarchy is missing or the index
// is outside its array. Callers skip such entries.
Transform* TransformAt(const TransformAccess& access)
{
    if (access.hierarchy == nullptr || access.index < 0 || size_t(access.index) >= access.hierarchy->transforms.size())
        return nullptr;
    return access.hierarchy->transforms[size_t(access.index)];
}

// Reads only: the transforms, their rigid bodies' records (each transform is
// in one part) and the solver bodies' angles.
void FindMovedBodies(const TransformAccess* transforms, size_t count, int part, void* userData)
{
    std::vector<BodyMove>& out = static_cast<BodyMoveParts*>(userData)->parts[part];
    for (size_t i = 0; i < count; ++i)
    {
        Transform* transform = TransformAt(transforms[i]);
        GameObject* go = transform ? transform->GetGameObjectPtr() : nullptr;
        Rigidbody2D* rb = go ? go->QueryComponent<Rigidbody2D>() : nullptr;
        // Only an object whose type record is exactly that of Rigidbody2D passes, and only once it
        // has a solver body; the rest are skipped with their pose record untouched.
        b2Body* body = rb && rb->GetTypeRecord() == &Rigidbody2D::s_TypeRecord ? rb->GetBody() : nullptr;
        if (body == nullptr)
            continue;
        Vector3f p;
        Quaternionf q;
        transform->GetPositionAndRotation(p, q);
        PoseRecord2D& pose = rb->GetPoseRecord();
        // Measured against the pose last read from or written to the transform, not against the
        // body's position. An interpolated transform stands apart from its body on purpose, and
        // that gap must not look like an edit.
        const float dx = p.x - pose.transformPosition.x, dy = p.y - pose.transformPosition.y;
        // A rotation holds the angle only up to whole turns, while the body's
        // angle runs on: compare them modulo a turn, and keep the body's turns
        // when it is set, so a spinning body is not thrown back at half a turn.
        const float turnedBy = std::remainder(ZAngleOf(q) - body->GetAngle(), 6.2831855f);
        // The distance is squared, so 1e-8 means a move of 0.0001 units. A change in z alone does
        // not count as a move.
        const bool moved = dx * dx + dy * dy > 1e-8f;
        // Example: with the body at 7.0 rad and the transform at 1.0 rad, the remainder of -6.0 is
        // about 0.283. The body is then sent to 7.283, a small turn, and not back to 1.0.
        const bool turned = std::fabs(turnedBy) > 1e-4f;
        // Stored even when nothing is queued, so the next position check starts from the pose seen
        // here.
        pose.transformPosition = p;
        pose.transformRotation = q;
        if (moved || turned)
            out.push_back(
                BodyMove{rb, body, Vector2f(p.x, p.y), body->GetAngle() + (turned ? turnedBy : 0.0f), moved, turned});
    }
}

// Reads only: the colliders' transforms up to their bodies.
void FindChangedColliders(const TransformAccess* transforms, size_t count, int part, void* userData)
{
    std::vector<Collider2D*>& out = static_cast<ColliderParts*>(userData)->parts[part];
    for (size_t i = 0; i < count; ++i)
    {
        Transform* transform = TransformAt(transforms[i]);
        GameObject* go = transform ? transform->GetGameObjectPtr() : nullptr;
        if (go == nullptr)
            continue;
        // A game object can carry several colliders, so its whole component list is walked instead
        // of asking for a single one.
        for (size_t c = 0; c < go->GetComponentCount(); ++c)
        {
            Collider2D* collider = dynamic_object_cast<Collider2D>(go->GetComponentAtIndex(c));
            if (collider == nullptr || !collider->GetEnabled() || !collider->IsActive())
                continue;
            ShapeMatrix2D matrix;
            Vector3f scale;
            // Without a body there is nothing to compare against, and the collider is left as it
            // is.
            if (collider->FindBodyAndShapeMatrix(nullptr, &matrix, &scale) == nullptr)
                continue;
            const Vector3f& stored = collider->GetBodyScale();
            // The scale and matrix worked out now are compared with those the collider has stored.
            // A reported transform that leaves both the same within tolerance causes no rebuild.
            // The squared 1e-10 is a scale difference of 1e-5.
            const float ds = (scale.x - stored.x) * (scale.x - stored.x) + (scale.y - stored.y) * (scale.y - stored.y) +
                             (scale.z - stored.z) * (scale.z - stored.z);
            if (ds > 1e-10f || !matrix.NearlyEqual(collider->GetShapeMatrix(), 1e-5f))
                out.push_back(collider);
        }
    }
}

// Turns a system index into its mask bit: 3 gives 8. An unregistered system (-1) gives an empty
// mask, since shifting by a negative count is undefined.
uint64_t SystemBit(int32_t system)
{
    return system >= 0 ? uint64_t(1) << system : 0;
}

GameObject* GameObjectAt(const TransformAccess& access)
{
    Transform* transform = TransformAt(access);
    return transform ? transform->GetGameObjectPtr() : nullptr;
}
} // namespace

// ---- registries

void PhysicsManager2D::UnlinkFromDepthList(Rigidbody2D* body)
{
    // The depth under which the body was filed is looked up here, not computed anew: after a
    // reparent its current depth may name a different list. A body that was never filed is
    // ignored.
    auto it = m_DepthOf.find(body);
    if (it == m_DepthOf.end())
        return;
    std::vector<Rigidbody2D*>& list = m_DepthLists[it->second];
    list.erase(std::remove(list.begin(), list.end(), body), list.end());
    m_DepthOf.erase(it);
}

// Also used to file a body again after a hierarchy change: m_Rigidbodies keeps a single entry,
// while the depth entry is always removed and made afresh from the current hierarchy.
void PhysicsManager2D::AddRigidbody(Rigidbody2D* body)
{
    if (std::find(m_Rigidbodies.begin(), m_Rigidbodies.end(), body) == m_Rigidbodies.end())
        m_Rigidbodies.push_back(body);
    UnlinkFromDepthList(body);
    // Held to the range of the array, so bodies deeper than the last list share that list.
    const int depth = std::min(std::max(body->GetHierarchyDepth(), 0), kDepthLists - 1);
    // Each list is walked from its back: the newest body comes first.
    m_DepthLists[depth].push_back(body);
    m_DepthOf[body] = depth;
    // Makes the next WriteBackPoses rebuild m_Interpolated in the new order.
    m_BodyListsDirty = true;
}

void PhysicsManager2D::RemoveRigidbody(Rigidbody2D* body)
{
    m_Rigidbodies.erase(std::remove(m_Rigidbodies.begin(), m_Rigidbodies.end(), body), m_Rigidbodies.end());
    UnlinkFromDepthList(body);
    // Taken out at once instead of waiting for the rebuild: StorePreviousPoses and Interpolate may
    // run before it, and they dereference each entry.
    m_Interpolated.erase(std::remove(m_Interpolated.begin(), m_Interpolated.end(), body), m_Interpolated.end());
    m_BodyListsDirty = true;
}

// Sets interest in both dispatches, for pose changes and for hierarchy changes. A null body, or
// one without a game object or transform, is ignored.
void PhysicsManager2D::RegisterRigidbodyTransform(Rigidbody2D* body)
{
    Transform* transform = body && body->GetGameObjectPtr() ? body->GetGameObject().GetTransformPtr() : nullptr;
    if (transform == nullptr)
        return;
    GetTransformChangeDispatch().SetSystemInterested(transform->GetTransformAccess(), m_RigidbodyTransformSystem, true);
    GetTransformHierarchyChangeDispatch().SetSystemInterested(transform->GetTransformAccess(),
                                                              m_RigidbodyHierarchySystem, true);
}

void PhysicsManager2D::UnregisterRigidbodyTransform(Rigidbody2D* body)
{
    Transform* transform = body && body->GetGameObjectPtr() ? body->GetGameObject().GetTransformPtr() : nullptr;
    if (transform == nullptr)
        return;
    GetTransformChangeDispatch().SetSystemInterested(transform->GetTransformAccess(), m_RigidbodyTransformSystem,
                                                     false);
    GetTransformHierarchyChangeDispatch().SetSystemInterested(transform->GetTransformAccess(),
                                                              m_RigidbodyHierarchySystem, false);
}

void PhysicsManager2D::RegisterColliderTransform(Collider2D* collider)
{
    GameObject* go = collider ? collider->GetGameObjectPtr() : nullptr;
    Transform* transform = go ? go->GetTransformPtr() : nullptr;
    if (transform == nullptr)
        return;
    // Interest belongs to the transform, which colliders on one game object share, so it is
    // counted per game object. The first collider switches it on; a second one only raises the
    // count to 2.
    auto [entry, inserted] = m_ColliderGameObjects.emplace(go->GetInstanceID(), 1);
    if (!inserted)
    {
        ++entry->second;
        return;
    }
    GetTransformChangeDispatch().SetSystemInterested(transform->GetTransformAccess(), m_ColliderTransformSystem, true);
    GetTransformHierarchyChangeDispatch().SetSystemInterested(transform->GetTransformAccess(),
                                                              m_ColliderHierarchySystem, true);
}

void PhysicsManager2D::UnregisterColliderTransform(Collider2D* collider)
{
    GameObject* go = collider ? collider->GetGameObjectPtr() : nullptr;
    if (go == nullptr)
        return;
    auto entry = m_ColliderGameObjects.find(go->GetInstanceID());
    // The count is lowered inside the condition. With two colliders the first removal goes from 2
    // to 1 and returns; the second reaches 0 and goes on to switch the interest off.
    if (entry == m_ColliderGameObjects.end() || --entry->second > 0)
        return;
    m_ColliderGameObjects.erase(entry);
    if (Transform* transform = go->GetTransformPtr())
    {
        GetTransformChangeDispatch().SetSystemInterested(transform->GetTransformAccess(), m_ColliderTransformSystem,
                                                         false);
        GetTransformHierarchyChangeDispatch().SetSystemInterested(transform->GetTransformAccess(),
                                                                  m_ColliderHierarchySystem, false);
    }
}

int32_t PhysicsManager2D::GetColliderInterestCount(InstanceID gameObject) const
{
    auto entry = m_ColliderGameObjects.find(gameObject);
    return entry == m_ColliderGameObjects.end() ? 0 : entry->second;
}

void PhysicsManager2D::RegisterCollider(Collider2D* collider)
{
    // A repeated call must stop here: registering the transform again would raise the count with
    // no matching removal, and the interest would never be switched off.
    if (std::find(m_Colliders.begin(), m_Colliders.end(), collider) != m_Colliders.end())
        return;
    m_Colliders.push_back(collider);
    RegisterColliderTransform(collider);
}

void PhysicsManager2D::UnregisterCollider(Collider2D* collider)
{
    auto it = std::find(m_Colliders.begin(), m_Colliders.end(), collider);
    // An unknown collider must not lower the count that other colliders on its game object hold.
    if (it == m_Colliders.end())
        return;
    m_Colliders.erase(it);
    UnregisterColliderTransform(collider);
}

void PhysicsManager2D::ApplyMaterialsToColliders()
{
    for (Collider2D* collider : m_Colliders)
        collider->ApplyMaterial();
}

// ---- the change systems

void PhysicsManager2D::RegisterTransformSystems()
{
    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    TransformHierarchyChangeDispatch& hierarchy = GetTransformHierarchyChangeDispatch();
    // A negative index means not registered, so calling this again does not register a system
    // twice.
    if (m_RigidbodyTransformSystem < 0)
        m_RigidbodyTransformSystem = changes.RegisterSystem(kInterestPosition | kInterestRotation);
    if (m_ColliderTransformSystem < 0)
        m_ColliderTransformSystem = changes.RegisterSystem(kInterestAllPose);
    if (m_RigidbodyHierarchySystem < 0)
        m_RigidbodyHierarchySystem = hierarchy.RegisterSystem(kHierarchyAnyChange, &OnRigidbodyHierarchyChanged);
    if (m_ColliderHierarchySystem < 0)
        m_ColliderHierarchySystem = hierarchy.RegisterSystem(kHierarchyAnyChange, &OnColliderHierarchyChanged);
    // Colliders outlive the world that held their fixtures: their interest
    // comes back with the systems.
    m_ColliderGameObjects.clear();
    // The counts have to be empty at this point. A leftover entry would send
    // RegisterColliderTransform down its counting path, and the new system would never be told of
    // the transform.
    for (Collider2D* collider : m_Colliders)
        RegisterColliderTransform(collider);
}

// Interest is dropped while the system indices are still valid; only then are the systems
// unregistered and the indices reset. The lists of bodies and colliders stay as they are.
void PhysicsManager2D::UnregisterTransformSystems()
{
    for (Rigidbody2D* body : m_Rigidbodies)
        UnregisterRigidbodyTransform(body);
    for (Collider2D* collider : m_Colliders)
        UnregisterColliderTransform(collider);
    // Drops counts that the loop could not lower, such as those of a collider that no longer has a
    // game object.
    m_ColliderGameObjects.clear();
    GetTransformChangeDispatch().UnregisterSystem(m_RigidbodyTransformSystem);
    GetTransformChangeDispatch().UnregisterSystem(m_ColliderTransformSystem);
    GetTransformHierarchyChangeDispatch().UnregisterSystem(m_RigidbodyHierarchySystem);
    GetTransformHierarchyChangeDispatch().UnregisterSystem(m_ColliderHierarchySystem);
    // With -1, SystemBit returns an empty mask, SyncTransforms skips its passes and
    // RegisterTransformSystems will register again.
    m_RigidbodyTransformSystem = m_ColliderTransformSystem = -1;
    m_RigidbodyHierarchySystem = m_ColliderHierarchySystem = -1;
}

// Called by the dispatch through a plain function pointer, so it fetches the manager itself and
// does nothing when there is none.
void PhysicsManager2D::OnRigidbodyHierarchyChanged(const TransformAccess* transforms, size_t count)
{
    PhysicsManager2D* manager = PhysicsManager2D::Get();
    if (manager == nullptr)
        return;
    for (size_t i = 0; i < count; ++i)
    {
        GameObject* go = GameObjectAt(transforms[i]);
        if (go == nullptr)
            continue;
        for (size_t c = 0; c < go->GetComponentCount(); ++c)
        {
            Rigidbody2D* rb = dynamic_object_cast<Rigidbody2D>(go->GetComponentAtIndex(c));
            if (rb == nullptr || rb->GetBody() == nullptr)
                continue;
            // Its parent body and its place in the write-back order follow the
            // new hierarchy.
            rb->FindParentBody(nullptr);
            manager->AddRigidbody(rb);
        }
    }
}

void PhysicsManager2D::OnColliderHierarchyChanged(const TransformAccess* transforms, size_t count)
{
    PhysicsManager2D* manager = PhysicsManager2D::Get();
    if (manager == nullptr)
        return;
    // Pairs are gathered first and rebuilt after the walk, so each comparison sees the fixtures as
    // they were before this call rebuilt any collider.
    std::vector<std::pair<Collider2D*, Rigidbody2D*>> moved;
    for (size_t i = 0; i < count; ++i)
    {
        GameObject* go = GameObjectAt(transforms[i]);
        if (go == nullptr)
            continue;
        for (size_t c = 0; c < go->GetComponentCount(); ++c)
        {
            Collider2D* collider = dynamic_object_cast<Collider2D>(go->GetComponentAtIndex(c));
            if (collider == nullptr || !collider->GetEnabled() ||
                std::find(manager->m_Colliders.begin(), manager->m_Colliders.end(), collider) ==
                    manager->m_Colliders.end())
                continue;
            // The rigid body that now governs it, against the one its fixtures are on.
            Rigidbody2D* now = nullptr;
            // Starts at the collider's own game object and stops at the first rigid body on the
            // way up, so the nearest one wins. It stays null when there is none up to the root.
            for (Transform* t = go->GetTransformPtr(); t != nullptr && now == nullptr; t = t->GetParent())
                now = t->GetGameObject().QueryComponent<Rigidbody2D>();
            Rigidbody2D* old = collider->GetAttachedRigidbody(false);
            // A collider moved to another place below the same rigid body compares equal and is
            // not rebuilt here; a change of its matrix is found by FindChangedColliders.
            if (now != old)
                moved.emplace_back(collider, old);
        }
    }
    for (const auto& [collider, old] : moved)
        collider->Recreate(old);
}

// ---- the steps

void PhysicsManager2D::SyncTransforms()
{
    if (!m_World)
        return;
    // Hierarchy changes first: parents and bodies are what the poses are read against.
    uint32_t hierarchySystems = 0;
    // The mask is built only from registered systems, as a shift by -1 would be undefined.
    if (m_RigidbodyHierarchySystem >= 0)
        hierarchySystems |= 1u << m_RigidbodyHierarchySystem;
    if (m_ColliderHierarchySystem >= 0)
        hierarchySystems |= 1u << m_ColliderHierarchySystem;
    if (hierarchySystems != 0)
        GetTransformHierarchyChangeDispatch().DispatchSystems(hierarchySystems);

    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    if (m_RigidbodyTransformSystem >= 0)
    {
        // Lives on the stack and is read straight after the dispatch, so the jobs must have
        // finished by the time that call returns.
        BodyMoveParts moves;
        changes.DispatchChangesAsJobs(SystemBit(m_RigidbodyTransformSystem), &FindMovedBodies, &moves);
        for (const std::vector<BodyMove>& part : moves.parts)
            for (const BodyMove& m : part)
            {
                m.body->SetTransform(b2Vec2(m.position.x, m.position.y), m.angle);
                // Must follow SetTransform, because it works from the body's new place.
                m.rigidbody->OnTeleported();
                // The edit wins over a move still pending of the same kind.
                if (m.positionChanged)
                    m.rigidbody->EndPositionMove();
                // Only the matching kind ends: an edit of the position alone leaves a pending
                // MoveRotation running.
                if (m.angleChanged)
                    m.rigidbody->EndRotationMove();
            }
    }
    // Runs after the bodies have been moved, so colliders are rebuilt on bodies that already stand
    // at their edited poses.
    if (m_ColliderTransformSystem >= 0)
    {
        ColliderParts colliders;
        changes.DispatchChangesAsJobs(SystemBit(m_ColliderTransformSystem), &FindChangedColliders, &colliders);
        for (const std::vector<Collider2D*>& part : colliders.parts)
            for (Collider2D* collider : part)
                collider->Recreate(nullptr);
    }
}

// Shifts the last simulated pose into the "previous" slot. It has to run before WriteBackPoses
// stores the new one, or both ends of the blend would be the same pose.
void PhysicsManager2D::StorePreviousPoses()
{
    for (Rigidbody2D* rb : m_Interpolated)
    {
        if (!rb->GetSimulated())
            continue;
        PoseRecord2D& pose = rb->GetPoseRecord();
        // The list is rebuilt only when the body lists are dirty, so it can still hold a body
        // whose mode is now 0. Clearing the flag keeps Interpolate from blending with an old
        // record.
        if (rb->GetInterpolate() != 0)
        {
            pose.previousPosition = pose.currentPosition;
            pose.previousRotation = pose.currentRotation;
            pose.recorded = true;
        }
        else
        {
            pose.recorded = false;
        }
    }
}

void PhysicsManager2D::WriteBackPoses()
{
    // Read once up front so that clearing the list and refilling it below follow the same
    // decision.
    const bool rebuild = m_BodyListsDirty;
    if (rebuild)
        m_Interpolated.clear();
    // Shallow lists go first because poses are written in world space: writing a parent after its
    // child would drag the child away from the pose it had just been given.
    for (int depth = 0; depth < kDepthLists; ++depth)
    {
        // A copy: a pending move may reach the manager's lists.
        const std::vector<Rigidbody2D*> list(m_DepthLists[depth].rbegin(), m_DepthLists[depth].rend());
        for (Rigidbody2D* rb : list)
        {
            b2Body* body = rb->GetBody();
            if (!body || !rb->GetSimulated())
                continue;
            Rigidbody2D* parent = rb->GetParentBody();
            // A body with a parent body is written even while asleep, since the parent's write may
            // have moved its transform. The same goes for a static body filed below depth 0. Other
            // bodies are written only while awake.
            const bool write = parent || (depth > 0 && rb->GetBodyType() == Rigidbody2D::kStatic) || body->IsAwake();
            if (write)
            {
                Transform* transform = rb->GetGameObject().GetTransformPtr();
                PoseRecord2D& pose = rb->GetPoseRecord();
                // Only a kinematic body whose parent body is awake is carried. For it the flow
                // turns round: the transform is the source and the solver body is set from it.
                const bool carried = rb->GetBodyType() == Rigidbody2D::kKinematic && parent && parent->GetBody() &&
                                     parent->GetBody()->IsAwake();
                Vector3f p;
                Quaternionf q;
                // Read after the shallower lists were written, so a carried body already sees its
                // parent's move.
                transform->GetPositionAndRotation(p, q);
                if (!carried)
                {
                    b2Vec2 position = body->GetPosition();
                    float angle = body->GetAngle();
                    // A NaN or infinity would spread into the transform and its children. The body
                    // is reset first and then read again, so the values used below are the reset
                    // ones.
                    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(angle))
                    {
                        rb->ResetInvalidBody();
                        position = body->GetPosition();
                        angle = body->GetAngle();
                    }
                    // The solver knows only x, y and one angle. The transform's own z and its tilt
                    // out of the plane are kept.
                    p = Vector3f(position.x, position.y, p.z);
                    q = ReplaceZTwist(q, angle);
                    transform->SetPositionAndRotation(p, q);
                }
                else
                {
                    // The parent carries it: the solver follows the transform.
                    body->SetTransform(b2Vec2(p.x, p.y), ZAngleOf(q));
                    body->SetAwake(body->GetType() != b2_staticBody);
                    // While carried it never counts down to sleep.
                    if (body->GetType() != b2_staticBody)
                        body->SetSleepTime(0.0f);
                }
                // The current pair feeds interpolation, the transform pair feeds edit detection.
                // Setting both to the written pose makes FindMovedBodies measure no move until
                // someone else changes the transform.
                pose.currentPosition = p;
                pose.currentRotation = q;
                pose.transformPosition = p;
                pose.transformRotation = q;
            }
            // Outside the write test on purpose: a move lasts for one step, so it also ends for a
            // body that was not written.
            rb->EndPositionMove();
            rb->EndRotationMove();
            // Filled while walking the depths upwards, so Interpolate also places parents before
            // their children.
            if (rebuild && rb->GetInterpolate() != 0)
                m_Interpolated.push_back(rb);
        }
    }
    m_BodyListsDirty = false;
    // The writes above are the engine's own, not edits.
    GetTransformChangeDispatch().GetAndClearChangedFlag(
        SystemBit(m_RigidbodyTransformSystem) | SystemBit(m_ColliderTransformSystem), nullptr);
}

void PhysicsManager2D::Interpolate()
{
    // Written as a negated comparison so that a NaN step time is refused along with zero and
    // negative ones; the value is a divisor below.
    if (!m_World || IsWorldEmpty() || m_Interpolated.empty() || !(m_LastStepTime > 0.0f))
        return;
    // Edits are taken in first. Otherwise the writes below would overwrite them, and clearing the
    // change flags at the end would drop them unseen.
    SyncTransforms();
    // Without a clock function the elapsed time is 0, so mode 1 shows the previous pose and the
    // other mode the current one.
    double now = m_FrameClock.time ? m_FrameClock.time() : m_LastSimulationTime;
    float elapsed = static_cast<float>(now - m_LastSimulationTime);
    float t = elapsed / m_LastStepTime;
    // With a step of 0.02 and 0.005 elapsed, t is 0.25: a body that went from x = 1 to x = 2 is
    // shown at 1.25. A late frame with 0.03 elapsed would give 1.5 and is held at 1, the current
    // pose.
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    for (Rigidbody2D* rb : m_Interpolated)
    {
        PoseRecord2D& pose = rb->GetPoseRecord();
        b2Body* body = rb->GetBody();
        // A body needs a previous pose from StorePreviousPoses before it can be blended. A
        // sleeping one keeps the pose it was last given.
        if (!body || !rb->GetSimulated() || rb->GetInterpolate() == 0 || !pose.recorded || !body->IsAwake())
            continue;
        Transform* transform = rb->GetGameObject().GetTransformPtr();
        float z = transform->GetPosition().z;
        Vector3f p;
        Quaternionf q;
        if (rb->GetInterpolate() == 1)
        {
            p = pose.currentPosition * t + pose.previousPosition * (1.0f - t);
            q = Slerp(pose.previousRotation, pose.currentRotation, t);
        }
        else
        {
            // Runs ahead of the last step using the unclamped time: 3 units per second over 0.01 s
            // puts it 0.03 units further on. The rotation is not carried forward.
            Vector2f v = rb->GetVelocityForScripts();
            p = Vector3f(pose.currentPosition.x + v.x * elapsed, pose.currentPosition.y + v.y * elapsed, z);
            q = pose.currentRotation;
        }
        // Overrides the z blended from the records, so depth stays as the transform has it.
        p.z = z;
        transform->SetPositionAndRotation(p, q);
        // Only the transform pair takes the shown pose. The current pair and the solver body keep
        // the simulated one, so the smoothing never feeds back into the simulation.
        pose.transformPosition = p;
        pose.transformRotation = q;
    }
    GetTransformChangeDispatch().GetAndClearChangedFlag(
        SystemBit(m_RigidbodyTransformSystem) | SystemBit(m_ColliderTransformSystem), nullptr);
}
