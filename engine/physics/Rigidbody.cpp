/*
 * Binds an engine component to a physkit rigid actor, keeping serialized settings in member fields
 * and mirroring them onto the actor whenever one exists. Loading fills the fields,
 * CheckConsistency repairs them, and AwakeAfterLoad creates the actor, pushes the settings and
 * takes the pose from the transform. Moving in or out of the scene replaces the actor, carrying
 * state across from the old one. The setters change field and actor together, and those that
 * affect mass, inertia or constraints end in UpdateMassDistribution. Transform edits arrive
 * through SyncFromTransform, which compares them with the last pose taken from the transform.
 */
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(Rigidbody, "Rigidbody", "", Rigidbody::kClassID, false, true)

const char* const kRotationUnitLengthError = "Rotation quaternions must be unit length.";

namespace
{
// The K overloads turn engine values into physkit ones and the E overloads turn them back.
// Components are copied in the same x, y, z, w order, with no change of axes or scale.
physkit::Vec3 K(const Vector3f& v)
{
    return physkit::Vec3(v.x, v.y, v.z);
}
physkit::Quat K(const Quaternionf& q)
{
    return physkit::Quat(q.x, q.y, q.z, q.w);
}
Vector3f E(const physkit::Vec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}
Quaternionf E(const physkit::Quat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

// Positions match within 1e-5 units, since the squared distance is compared with 1e-10. A
// quaternion and its negation describe the same rotation, so both the difference and the sum are
// tested: (0,0,0,1) against (0,0,0,-1) gives m = 4 but p = 0, and counts as equal.
bool SamePose(const physkit::Pose& a, const physkit::Pose& b)
{
    const float dx = a.p.x - b.p.x, dy = a.p.y - b.p.y, dz = a.p.z - b.p.z;
    if (dx * dx + dy * dy + dz * dz > 1e-10f)
        return false;
    const float m = (a.q.x - b.q.x) * (a.q.x - b.q.x) + (a.q.y - b.q.y) * (a.q.y - b.q.y) +
                    (a.q.z - b.q.z) * (a.q.z - b.q.z) + (a.q.w - b.q.w) * (a.q.w - b.q.w);
    const float p = (a.q.x + b.q.x) * (a.q.x + b.q.x) + (a.q.y + b.q.y) * (a.q.y + b.q.y) +
                    (a.q.z + b.q.z) * (a.q.z + b.q.z) + (a.q.w + b.q.w) * (a.q.w + b.q.w);
    return m <= 1e-10f || p <= 1e-10f;
}

// Filters NaN and infinity out of script and transform values before they reach the actor.
bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

// Accepts a length within 0.01 of one, so 1.005 passes and 1.02 fails. That slack absorbs
// rounding; callers in this class still normalize an accepted rotation before giving it to the
// actor.
bool IsValidRotation(const Quaternionf& q)
{
    // Tested first so that NaN or infinity is refused explicitly, before any length is computed
    // from it.
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        return false;
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return std::fabs(length - 1.0f) <= 0.01f;
}

Rigidbody::Rigidbody(MemoryLabel label, ObjectCreationMode mode) : Orvex::Component(label, mode) {}

Rigidbody::~Rigidbody() {}

// The order of these calls is the stored layout. Reordering fields or moving the Align call makes
// data written earlier read back wrongly unless the version is raised and the old layout handled,
// as is done for version 1.
template <class TransferFunction> void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kStoredVersion);
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_Drag, "m_Drag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Align();
    // Version 1 data holds a single freeze flag instead of a bit mask. A stored true becomes
    // kFreezeRotation and false becomes 0, so no position axis is frozen by old data.
    if (transfer.IsStoredVersionAtMost(1))
    {
        bool freeze = false;
        transfer.Transfer(freeze, "m_FreezeRotation");
        m_Constraints = freeze ? kFreezeRotation : 0;
    }
    else
        transfer.Transfer(m_Constraints, "m_Constraints", 0x400001);
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
}
ORVEX_IMPLEMENT_TRANSFERS(Rigidbody)

void Rigidbody::Reset()
{
    Super::Reset();
    // With an actor the defaults go through the setters so that the actor follows. Without one it
    // is enough to write the fields, and the m_Applied copies are set to match, because the
    // setters compare against them to decide whether there is work to do.
    if (m_Actor)
    {
        SetMass(1.0f);
        SetAngularDrag(0.05f);
        SetDrag(0.0f);
        SetConstraints(0);
        SetIsKinematic(false);
        SetUseGravity(true);
        SetCollisionDetectionMode(0);
    }
    else
    {
        m_Mass = 1.0f;
        m_Drag = 0.0f;
        m_AngularDrag = 0.05f;
        m_Constraints = 0;
        m_CollisionDetection = 0;
        m_UseGravity = true;
        m_IsKinematic = false;
        m_AppliedCollisionDetection = 0;
        m_DetectCollisions = true;
        m_AppliedDetectCollisions = true;
    }
    m_Interpolate = 0;
}

void Rigidbody::CheckConsistency()
{
    Super::CheckConsistency();
    // The negated comparison is also true for NaN, which therefore becomes 1e-7 just like zero or
    // a negative mass. Positive infinity passes this test and is replaced by 1 in the next one.
    if (!(m_Mass > 1e-7f))
        m_Mass = 1e-7f;
    // Stored values that are not finite would spread through the scene.
    if (!std::isfinite(m_Mass))
        m_Mass = 1.0f;
    // Negative, NaN and infinite damping all fall back to the default that Reset uses, here 0 and
    // for the angular value 0.05.
    if (!(m_Drag >= 0.0f) || !std::isfinite(m_Drag))
        m_Drag = 0.0f;
    if (!(m_AngularDrag >= 0.0f) || !std::isfinite(m_AngularDrag))
        m_AngularDrag = 0.05f;
    if (m_Interpolate > 2)
        m_Interpolate = 0;
    if (m_CollisionDetection < 0 || m_CollisionDetection > 2)
        m_CollisionDetection = 0;
}

// Runs after the fields have been loaded. The actor has to come first, since everything below
// either writes to it or depends on m_IsInScene; with no physics or scene available there is no
// actor and the rest is skipped.
void Rigidbody::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    const bool active = GetGameObjectPtr() && GetGameObject().IsActive();
    CreateOrRecreateActor(active);
    if (!m_Actor)
        return;
    // CreateOrRecreateActor returns at once when the existing actor already has the right scene
    // state, so newly loaded field values would not reach it. With bit 1 of the mode clear they
    // are pushed here.
    if ((mode & 1) == 0)
    {
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        m_Actor->setLinearDamping(m_Drag);
        m_Actor->setAngularDamping(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetDetectCollisions(m_DetectCollisions);
    }
    UpdateInterpolationRecord();
    if (active)
        SetPoseFromTransform();
    // A dynamic body has no kinematic target, so the flag saying that the target follows the
    // transform must not stay set.
    if (!m_IsKinematic)
        m_KinematicTargetFromTransform = false;
    if ((mode & 8) && GetGameObjectPtr() && GetGameObject().GetTransformPtr())
    {
        MessageData none;
        SendMessageToTransformHierarchy(*GetGameObject().GetTransformPtr(), kForceRecreateCollider, none);
    }
    PhysicsManager* manager = PhysicsManager::Get();
    if (manager)
    {
        // Removed before being added again, so the body is listed once and under its current
        // hierarchy depth. A body outside the scene stays off the list.
        manager->RemoveBodyFromDepthList(*this);
        if (m_IsInScene && GetGameObject().GetTransformPtr())
            manager->SetBodyDepth(*this, GetGameObject().GetTransformPtr()->GetHierarchyDepth());
    }
    // Colliders already on the game object or below put their shapes on the new actor.
    if (active)
    {
        dynamic_array<Orvex::Component*> colliders(kMemTempAlloc);
        GetComponentsInChildren(GetGameObject(), false, &Collider::s_TypeRecord, colliders);
        for (Orvex::Component* c : colliders)
        {
            Collider* collider = static_cast<Collider*>(c);
            // The search covers the whole hierarchy below, so it can also find colliders that
            // belong to another body further down; those are passed over. Colliders that already
            // have a shape are left as they are.
            if (collider->GetAttachedRigidbody() == this && !collider->GetShape())
                collider->RecreateIfActive(this);
        }
    }
}

// Moves the actor to the transform's pose and remembers that pose, so the next SyncFromTransform
// sees no edit. An invalid transform pose changes neither the actor nor the remembered values.
void Rigidbody::SetPoseFromTransform()
{
    Transform* t = GetGameObject().GetTransformPtr();
    if (!t || !m_Actor)
        return;
    Vector3f p;
    Quaternionf q;
    t->GetPositionAndRotation(p, q);
    if (!Finite(p) || !IsValidRotation(q))
        return;
    physkit::Pose pose(K(Normalize(q)), K(p));
    // A kinematic body gets the pose as its target as well as directly, so that no earlier target
    // is left pointing somewhere else.
    if (m_IsKinematic)
    {
        if (m_IsInScene)
            m_Actor->setKinematicTarget(pose);
        m_KinematicTargetFromTransform = true;
    }
    m_Actor->setGlobalPose(pose, true);
    m_KnownPosition = p;
    m_KnownRotation = q;
}

// Ensures there is an actor whose scene membership equals inScene. An existing actor with the
// wrong membership is replaced by a new one rather than moved, so actor pointers held elsewhere do
// not survive this call.
void Rigidbody::CreateOrRecreateActor(bool inScene)
{
    if (m_Actor && m_IsInScene == inScene)
        return;
    PhysicsGlobals& g = GetPhysicsGlobals();
    PhysicsManager* manager = PhysicsManager::Get();
    if (!g.physics || !g.scene)
        return;
    // The numbers 6, 1 and 0.005 stand in when there is no PhysicsManager to supply the defaults.
    const uint32_t positionIterations = manager ? uint32_t(manager->m_DefaultSolverIterations) : 6u;
    const uint32_t velocityIterations = manager ? uint32_t(manager->m_DefaultSolverVelocityIterations) : 1u;
    const float sleep = manager ? manager->GetSleepThreshold() : 0.005f;
    physkit::RigidDynamic* actor = g.physics->createRigidDynamic(physkit::Pose());
    actor->setSolverIterationCounts(positionIterations, velocityIterations);
    actor->setSleepThreshold(sleep);
    actor->userData = this;
    // Set directly because both branches below leave m_AppliedCollisionDetection equal to
    // m_CollisionDetection, which makes SetCollisionDetectionMode return before it touches the
    // flag.
    actor->setRigidBodyFlag(physkit::kEnableCCD, m_CollisionDetection != 0);
    if (m_Actor)
    {
        physkit::RigidDynamic* old = m_Actor;
        // Everything that lives only on the actor is read out now, because ReleaseActor frees it.
        // Mass, damping and gravity need no copy, as the fields hold them.
        const physkit::Pose cmass = old->getCMassLocalPose();
        const physkit::Vec3 tensor = old->getMassSpaceInertiaTensor();
        const physkit::Vec3 v = old->getLinearVelocity(), w = old->getAngularVelocity();
        uint32_t pi = 0, vi = 0;
        old->getSolverIterationCounts(pi, vi);
        const float oldSleep = old->getSleepThreshold();
        const float maxAngular = old->getMaxAngularVelocity(), maxDepenetration = old->getMaxDepenetrationVelocity();
        const physkit::Pose pose = old->getGlobalPose();
        ReleaseActor(true);
        m_IsInScene = inScene;
        m_Actor = actor;
        m_Actor->setGlobalPose(pose, false);
        // Only explicitly set mass properties are restored. Implicit ones are derived from the
        // shapes, and calling these setters for them would clear the implicit flags and stop later
        // recalculation.
        if (!m_ImplicitInertiaTensor)
        {
            SetInertiaTensorRotation(E(cmass.q));
            SetInertiaTensor(E(tensor));
        }
        if (!m_ImplicitCenterOfMass)
            SetCenterOfMass(E(cmass.p));
        SetVelocity(E(v));
        SetAngularVelocity(E(w));
        // Keeps the counts within 1 to 255 whatever the old actor reported.
        m_Actor->setSolverIterationCounts(std::clamp(pi, 1u, 255u), std::clamp(vi, 1u, 255u));
        m_Actor->setSleepThreshold(oldSleep);
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        m_Actor->setLinearDamping(m_Drag);
        m_Actor->setAngularDamping(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetDetectCollisions(m_DetectCollisions);
        m_Actor->setMaxAngularVelocity(maxAngular);
        m_Actor->setMaxDepenetrationVelocity(maxDepenetration);
    }
    else
    {
        m_IsInScene = inScene;
        m_Actor = actor;
        // Until shapes contribute, the body has unit inertia, the same value
        // UpdateMassDistribution uses for a body without solid shapes.
        m_Actor->setMassSpaceInertiaTensor(physkit::Vec3(1, 1, 1));
        m_Actor->setMass(m_Mass);
        m_Actor->setLinearDamping(m_Drag);
        m_Actor->setAngularDamping(m_AngularDrag);
        m_Actor->setActorFlag(physkit::kDisableGravity, !m_UseGravity);
        m_Actor->setRigidBodyFlag(physkit::kKinematic, m_IsKinematic);
        m_AppliedCollisionDetection = m_CollisionDetection;
    }
    // The actor joins the scene only after its settings are in place. The contact bits are then
    // refreshed, so its shapes carry what the game object's current message handlers ask for.
    if (inScene)
    {
        g.scene->addActor(*m_Actor);
        if (GetGameObjectPtr())
            SupportedMessagesDidChange(GetGameObject().GetSupportedMessages());
    }
    // ReleaseActor deletes the interpolation record along with the old actor, so a replaced body
    // that still interpolates needs a new one here.
    UpdateInterpolationRecord();
}

// Takes shapes off the actor, removes it from the scene and frees it, then drops the interpolation
// record and the depth entry. With reattachColliders the former colliders are told to recreate
// themselves. It also works without an actor, in which case no collider is touched.
void Rigidbody::ReleaseActor(bool reattachColliders)
{
    std::vector<Collider*> remembered;
    if (m_Actor)
    {
        // The loops run over this copy, so colliders may call AttachCollider or DetachCollider
        // meanwhile without invalidating the iteration.
        remembered = m_AttachedColliders;
        for (Collider* c : remembered)
            c->ClearShape();
        if (m_IsInScene && GetPhysicsGlobals().scene)
            GetPhysicsGlobals().scene->removeActor(*m_Actor, true);
        m_Actor->release();
        m_Actor = nullptr;
    }
    // Emptied before the colliders are recreated; doing it afterwards would discard any that had
    // registered again.
    m_AttachedColliders.clear();
    if (reattachColliders)
        for (Collider* c : remembered)
            c->RecreateIfActive(this);
    if (m_InterpolationRecord)
    {
        if (PhysicsManager* m = PhysicsManager::Get())
            m->UnlinkInterpolation(m_InterpolationRecord);
        delete m_InterpolationRecord;
        m_InterpolationRecord = nullptr;
    }
    // With the actor gone nothing is left to bring up to date, so the stored values count as
    // applied. A new actor therefore has to receive them when it is built.
    m_AppliedCollisionDetection = m_CollisionDetection;
    m_AppliedDetectCollisions = m_DetectCollisions;
    if (PhysicsManager* m = PhysicsManager::Get())
        m->RemoveBodyFromDepthList(*this);
}

// Keeps the list free of duplicates, so each setting passed on to colliders reaches a collider
// once. The body does not own the pointers.
void Rigidbody::AttachCollider(Collider* collider)
{
    if (std::find(m_AttachedColliders.begin(), m_AttachedColliders.end(), collider) == m_AttachedColliders.end())
        m_AttachedColliders.push_back(collider);
}

void Rigidbody::DetachCollider(Collider* collider)
{
    m_AttachedColliders.erase(std::remove(m_AttachedColliders.begin(), m_AttachedColliders.end(), collider),
                              m_AttachedColliders.end());
}

// Kind 2 leaves the actor in place; other kinds swap it for one outside the scene, which keeps
// velocity and explicit mass properties for a later activation. Contact pairs are dropped first,
// while the actor they refer to still exists.
void Rigidbody::Deactivate(DeactivateKind kind)
{
    if (PhysicsManager* m = PhysicsManager::Get())
        m->DropPairsOfBody(*this);
    if (kind != 2)
        CreateOrRecreateActor(false);
    if (PhysicsManager* m = PhysicsManager::Get())
        m->RemoveBodyFromDepthList(*this);
}

// Unlike Deactivate, this frees the actor for good and does not ask the colliders to recreate
// themselves on this body.
void Rigidbody::CleanupBeforeDestroy()
{
    if (PhysicsManager* m = PhysicsManager::Get())
        m->DropPairsOfBody(*this);
    ReleaseActor(false);
    m_AttachedColliders.clear();
    Super::CleanupBeforeDestroy();
}

// Turns the handled messages into the bits stored in each shape's filter word. Stay is checked
// first because 0x21C00 contains all the bits of 0x21400, so a body handling both stay and enter
// gets the larger set. The low byte is zero in both values, leaving it free for its other use.
uint32_t Rigidbody::ContactRequestBits(uint32_t mask)
{
    if (kCollisionStay.messageID >= 0 && (mask & kCollisionStay.SupportedMaskBit()))
        return 0x21C00;
    if ((kCollisionEnter.messageID >= 0 && (mask & kCollisionEnter.SupportedMaskBit())) ||
        (kCollisionExit.messageID >= 0 && (mask & kCollisionExit.SupportedMaskBit())))
        return 0x21400;
    return 0;
}

void Rigidbody::SupportedMessagesDidChange(uint32_t mask)
{
    if (!m_Actor)
        return;
    const uint32_t bits = ContactRequestBits(mask);
    if (kTriggerStay.messageID >= 0 && (mask & kTriggerStay.SupportedMaskBit()))
        if (PhysicsManager* m = PhysicsManager::Get())
            m->TrackStayPairsOfBody(*this);
    physkit::Shape* shapes[8];
    // Shapes are fetched eight at a time and a short batch ends the loop. Ten shapes take two
    // passes, 8 and 2; exactly eight take a second pass that returns none.
    for (uint32_t start = 0;; start += 8)
    {
        const uint32_t n = m_Actor->getShapes(shapes, 8, start);
        for (uint32_t i = 0; i < n; ++i)
        {
            physkit::FilterData f = shapes[i]->getSimulationFilterData();
            // The low byte is kept and all higher bits are replaced, which also clears requests of
            // handlers that have gone. For example 0x21C05 with bits 0x21400 becomes 0x21405, and
            // with bits 0 it becomes 0x05.
            f.word0 = (f.word0 & 0xFF) | bits;
            shapes[i]->setSimulationFilterData(f);
        }
        if (n < 8)
            break;
    }
}

// ---------------------------------------------------------------- settings

void Rigidbody::SetMass(float mass)
{
    // Limits the mass to 1e-7 through 1e9. The negated test sends NaN to the lower limit together
    // with zero and negative values; infinity ends at the upper one.
    if (!(mass >= 1e-7f))
        mass = 1e-7f;
    if (mass > 1e9f)
        mass = 1e9f;
    m_Mass = mass;
    if (!m_Actor)
        return;
    // An implicit tensor scales with the mass and has to be computed again. An explicit one stays
    // as set, so only the mass changes.
    if (m_ImplicitInertiaTensor)
        UpdateMassDistribution();
    else
        m_Actor->setMass(mass);
}

void Rigidbody::SetDrag(float drag)
{
    m_Drag = drag;
    if (m_Actor)
        m_Actor->setLinearDamping(drag);
}

void Rigidbody::SetAngularDrag(float drag)
{
    m_AngularDrag = drag;
    if (m_Actor)
        m_Actor->setAngularDamping(drag);
}

void Rigidbody::SetUseGravity(bool value)
{
    if (m_Actor)
    {
        // Compares with the old field value, which is why m_UseGravity is written last. A sleeping
        // body would otherwise stay hanging in place after gravity is switched on.
        if (value && !m_UseGravity)
            WakeUpIfAsleep();
        m_Actor->setActorFlag(physkit::kDisableGravity, !value);
    }
    m_UseGravity = value;
}

// Compares the request with the actor's own flag, not the field, so CreateOrRecreateActor and
// AwakeAfterLoad can pass m_IsKinematic itself and still have it applied.
void Rigidbody::SetIsKinematic(bool value)
{
    m_IsKinematic = value;
    if (!m_Actor)
        return;
    const bool current = (m_Actor->getRigidBodyFlags() & physkit::kKinematic) != 0;
    if (current == value)
        return;
    std::vector<Collider*> colliders = m_AttachedColliders;
    // Towards dynamic the colliders are recreated before the flag is cleared, towards kinematic
    // after it is set. Either way the actor is flagged kinematic while its shapes are rebuilt, so
    // these two loops must stay on their sides of the flag change.
    if (!value && m_IsInScene)
        for (Collider* c : colliders)
            c->RecreateIfActive(nullptr);
    m_Actor->setRigidBodyFlag(physkit::kKinematic, value);
    if (value && m_IsInScene)
        for (Collider* c : colliders)
            c->RecreateIfActive(nullptr);
    UpdateInterpolationRecord();
    UpdateMassDistribution();
    // Read back so that the field agrees with what the actor really holds.
    m_IsKinematic = (m_Actor->getRigidBodyFlags() & physkit::kKinematic) != 0;
    m_KinematicTargetFromTransform = false;
    if (!m_IsKinematic)
        WakeUpIfAsleep();
}

void Rigidbody::SetConstraints(int32_t constraints)
{
    if (constraints == m_Constraints)
        return;
    // Wakes the body only when a frozen axis is released: going from bits 6 to 2 leaves 6 & ~2 =
    // 4, while going from 2 to 6 leaves 0. Adding a constraint gives a resting body no reason to
    // move.
    if (m_Constraints & ~constraints)
        WakeUpIfAsleep();
    m_Constraints = constraints;
    UpdateMassDistribution();
}

void Rigidbody::SetCollisionDetectionMode(int32_t mode)
{
    // The test uses the applied value because loading can change m_CollisionDetection directly.
    // Comparing with that field would make AwakeAfterLoad's call do nothing and leave actor and
    // colliders on the old mode.
    if (mode == m_AppliedCollisionDetection)
        return;
    m_CollisionDetection = mode;
    m_AppliedCollisionDetection = mode;
    if (!m_Actor)
        return;
    m_Actor->setRigidBodyFlag(physkit::kEnableCCD, mode != 0);
    for (Collider* c : m_AttachedColliders)
        c->SetContinuousDetectionBits(mode);
}

void Rigidbody::SetDetectCollisions(bool value)
{
    if (value == m_AppliedDetectCollisions)
        return;
    m_DetectCollisions = value;
    m_AppliedDetectCollisions = value;
    if (!m_Actor)
        return;
    for (Collider* c : m_AttachedColliders)
        c->SetCollisionsDisabled(!value);
}

void Rigidbody::SetInterpolation(uint8_t mode)
{
    m_Interpolate = mode > 2 ? 0 : mode;
    UpdateInterpolationRecord();
}

void Rigidbody::SetCenterOfMass(const Vector3f& centre)
{
    if (!m_Actor || !Finite(centre))
        return;
    // Only the position part of the mass frame changes; its rotation, which orients the inertia
    // tensor, is kept.
    physkit::Pose pose = m_Actor->getCMassLocalPose();
    pose.p = K(centre);
    m_Actor->setCMassLocalPose(pose);
    // Cleared before the recalculation, which would otherwise replace the given centre with one
    // derived from the shapes. An implicit tensor is then computed about the new centre.
    m_ImplicitCenterOfMass = false;
    UpdateMassDistribution();
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    m_ImplicitInertiaTensor = false;
    if (!m_Actor || !IsValidRotation(rotation))
        return;
    // The tensor is stored as three values along the axes of this rotation, so an explicit tensor
    // is fully described only by both together.
    physkit::Pose pose = m_Actor->getCMassLocalPose();
    pose.q = K(Normalize(rotation));
    m_Actor->setCMassLocalPose(pose);
}

void Rigidbody::SetInertiaTensor(const Vector3f& tensor)
{
    m_ImplicitInertiaTensor = false;
    // Each comparison fails for NaN, and Finite rejects infinity. A refused tensor is logged and
    // the actor keeps its current one.
    if (tensor.x > 1.1920929e-7f && tensor.y > 1.1920929e-7f && tensor.z > 1.1920929e-7f && Finite(tensor))
    {
        if (m_Actor)
            m_Actor->setMassSpaceInertiaTensor(K(tensor));
    }
    else
        LogReport("Inertia tensor must be larger then zero in all coordinates.", 0, __FILE__, __LINE__, kLogModeError,
                  GetInstanceID());
}

// Recomputes whichever of centre of mass and inertia are still implicit, from the actor's shapes,
// and puts explicit values back. A kinematic body only receives its mass, so SetIsKinematic calls
// this again after a change to dynamic.
void Rigidbody::UpdateMassDistribution()
{
    if (!m_Actor)
        return;
    if (m_IsKinematic)
    {
        m_Actor->setMass(m_Mass);
        return;
    }
    if (!m_ImplicitInertiaTensor && !m_ImplicitCenterOfMass)
        return;
    physkit::Shape* shapes[256];
    const uint32_t n = m_Actor->getShapes(shapes, 256);
    // Triggers have no solid volume to weigh, so a body with nothing but triggers is treated like
    // one without shapes.
    bool solid = false;
    for (uint32_t i = 0; i < n; ++i)
        solid = solid || (shapes[i]->getFlags() & physkit::kTriggerShape) == 0;
    if (solid)
    {
        const physkit::Pose saved = m_Actor->getCMassLocalPose();
        const physkit::Vec3 tensor = m_Actor->getMassSpaceInertiaTensor();
        // This overwrites mass, tensor and mass frame in one go, which is why the previous values
        // are saved above. An explicit centre is passed in, while an explicit tensor and its
        // rotation are restored afterwards.
        physkit::UpdateMassAndInertia(*m_Actor, m_Mass, m_ImplicitCenterOfMass ? nullptr : &saved.p, false);
        if (!m_ImplicitInertiaTensor)
        {
            physkit::Pose pose = m_Actor->getCMassLocalPose();
            pose.q = saved.q;
            m_Actor->setCMassLocalPose(pose);
            m_Actor->setMassSpaceInertiaTensor(tensor);
        }
        // Frozen rotation is expressed by zeros in the tensor, and the recalculation has just
        // replaced those, so the constraints have to be applied once more.
        if (m_Constraints != 0)
            ApplyConstraints();
    }
    else
    {
        if (m_ImplicitCenterOfMass)
        {
            physkit::Pose pose = m_Actor->getCMassLocalPose();
            pose.p = physkit::Vec3(0, 0, 0);
            m_Actor->setCMassLocalPose(pose);
        }
        if (m_ImplicitInertiaTensor)
        {
            m_Actor->setMass(m_Mass);
            m_Actor->setMassSpaceInertiaTensor(physkit::Vec3(1, 1, 1));
            if (m_Constraints != 0)
                ApplyConstraints();
        }
    }
}

// Keeps a record exactly while interpolation is on and the actor is in the scene. Calling it
// repeatedly is harmless, so every change to one of those conditions can simply end with it. The
// body owns the record and unlinks it from the manager before deleting it.
void Rigidbody::UpdateInterpolationRecord()
{
    PhysicsManager* m = PhysicsManager::Get();
    if (m_Interpolate != 0 && m_IsInScene && m_Actor)
    {
        if (!m_InterpolationRecord)
        {
            m_InterpolationRecord = new RigidbodyInterpolationRecord();
            m_InterpolationRecord->body = this;
            if (m)
                m->LinkInterpolation(m_InterpolationRecord);
        }
        return;
    }
    if (m_InterpolationRecord)
    {
        if (m)
            m->UnlinkInterpolation(m_InterpolationRecord);
        delete m_InterpolationRecord;
        m_InterpolationRecord = nullptr;
    }
}

// ---------------------------------------------------------------- motion

namespace
{
// Zeroes the components whose bit is set; (1, 2, 3) with only the y bit set gives (1, 0, 3). The
// caller passes either the position or the rotation bits.
Vector3f WithoutFrozenAxes(Vector3f v, int32_t constraints, int32_t frozenX, int32_t frozenY, int32_t frozenZ)
{
    if (constraints & frozenX)
        v.x = 0.0f;
    if (constraints & frozenY)
        v.y = 0.0f;
    if (constraints & frozenZ)
        v.z = 0.0f;
    return v;
}
} // namespace

Vector3f Rigidbody::GetVelocity() const
{
    return m_Actor ? E(m_Actor->getLinearVelocity()) : Vector3f();
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor ? E(m_Actor->getAngularVelocity()) : Vector3f();
}

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (!m_Actor || !Finite(velocity))
        return;
    m_Actor->setLinearVelocity(
        K(WithoutFrozenAxes(velocity, m_Constraints, kFreezePositionX, kFreezePositionY, kFreezePositionZ)), true);
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (!m_Actor || !Finite(velocity))
        return;
    m_Actor->setAngularVelocity(
        K(WithoutFrozenAxes(velocity, m_Constraints, kFreezeRotationX, kFreezeRotationY, kFreezeRotationZ)), true);
}

Vector3f Rigidbody::GetPosition() const
{
    if (PhysicsManager* m = PhysicsManager::Get())
        m->AutoSyncTransforms();
    return m_Actor ? E(m_Actor->getGlobalPose().p) : Vector3f();
}

Quaternionf Rigidbody::GetRotation() const
{
    if (PhysicsManager* m = PhysicsManager::Get())
        m->AutoSyncTransforms();
    return m_Actor ? E(m_Actor->getGlobalPose().q) : Quaternionf();
}

// Reads the actor directly, whereas GetPosition and GetRotation call AutoSyncTransforms first.
physkit::Pose Rigidbody::GetPose() const
{
    return m_Actor ? m_Actor->getGlobalPose() : physkit::Pose();
}

bool Rigidbody::IsSleeping() const
{
    return m_Actor && m_Actor->isSleeping();
}

namespace
{
// The pending kinematic target, or the current pose.
physkit::Pose TargetBase(physkit::RigidDynamic& actor)
{
    physkit::Pose target;
    if (actor.getKinematicTarget(target))
        return target;
    return actor.getGlobalPose();
}
} // namespace

// A kinematic body in the scene takes the new position or rotation as its
// target, the pending target's other part kept; a script's pose always ends
// the target that follows the transform.
void Rigidbody::RetargetKinematic(const physkit::Vec3* position, const physkit::Quat* rotation, bool syncFirst)
{
    // Callers must have checked m_Actor. Outside the scene no target is set and only the flag
    // below changes.
    if (m_IsInScene)
    {
        if (syncFirst)
            if (PhysicsManager* m = PhysicsManager::Get())
                m->AutoSyncTransforms();
        // Starting from the pending target lets partial moves add up: MovePosition followed by
        // MoveRotation before the next step yields one target with both the new position and the
        // new rotation.
        physkit::Pose target = TargetBase(*m_Actor);
        if (position)
            target.p = *position;
        if (rotation)
            target.q = *rotation;
        m_Actor->setKinematicTarget(target);
    }
    m_KinematicTargetFromTransform = false;
}

void Rigidbody::SetPosition(const Vector3f& position)
{
    if (!m_Actor || !Finite(position))
        return;
    physkit::Pose pose = m_Actor->getGlobalPose();
    pose.p = K(position);
    if (m_IsKinematic)
        RetargetKinematic(&pose.p, nullptr, false);
    else if (m_InterpolationRecord)
        m_InterpolationRecord->skip = 1;
    // Applied at once for both kinds of body. For a kinematic one the target set above has the
    // same position, so pose and target agree.
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    if (!m_Actor)
        return;
    if (!IsValidRotation(rotation))
    {
        LogReport(kRotationUnitLengthError, 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    physkit::Pose pose = m_Actor->getGlobalPose();
    pose.q = K(Normalize(rotation));
    if (m_IsKinematic)
        RetargetKinematic(nullptr, &pose.q, true);
    else if (m_InterpolationRecord)
        m_InterpolationRecord->skip = 1;
    m_Actor->setGlobalPose(pose, true);
}

// For a kinematic body this sets only the target and leaves the current pose alone, unlike
// SetPosition. For a dynamic body the pose changes directly, but the interpolation record is not
// marked with skip.
void Rigidbody::MovePosition(const Vector3f& position)
{
    if (!m_Actor || !Finite(position))
        return;
    if (m_IsKinematic)
    {
        const physkit::Vec3 p = K(position);
        RetargetKinematic(&p, nullptr, false);
        return;
    }
    physkit::Pose pose = m_Actor->getGlobalPose();
    pose.p = K(position);
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (!m_Actor)
        return;
    if (!IsValidRotation(rotation))
    {
        LogReport(kRotationUnitLengthError, 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    const physkit::Quat q = K(Normalize(rotation));
    if (m_IsKinematic)
    {
        RetargetKinematic(nullptr, &q, true);
        return;
    }
    physkit::Pose pose = m_Actor->getGlobalPose();
    pose.q = q;
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::AddForce(const Vector3f& force, int mode)
{
    if (!m_Actor || !m_IsInScene)
        return;
    // A zero force returns before addForce, so it does not wake a sleeping body.
    if (force.x == 0.0f && force.y == 0.0f && force.z == 0.0f)
        return;
    if (!Finite(force))
        return;
    if (m_Actor->getRigidBodyFlags() & physkit::kKinematic)
        return;
    Vector3f sent = force;
    physkit::ForceMode kitMode = physkit::ForceMode::kForce;
    // Modes 2 and 5 are independent of mass, so the vector is multiplied by it first. With mass 2
    // and (0, 3, 0), mode 2 sends an impulse of 6, changing the velocity by 3, and mode 5 sends a
    // force of 6, an acceleration of 3. Unlisted modes act as a plain force.
    switch (mode)
    {
    case 1:
        kitMode = physkit::ForceMode::kImpulse;
        break;
    case 2:
        sent = force * m_Mass;
        kitMode = physkit::ForceMode::kImpulse;
        break;
    case 5:
        sent = force * m_Mass;
        break;
    default:
        break;
    }
    m_Actor->addForce(K(sent), kitMode, true);
}

void Rigidbody::WakeUpIfAsleep()
{
    if (m_Actor && !m_IsKinematic && m_IsInScene && m_Actor->isSleeping())
        m_Actor->wakeUp();
}

void Rigidbody::SyncFromTransform(bool teleport)
{
    if (!m_Actor || !GetGameObjectPtr())
        return;
    Transform* t = GetGameObject().GetTransformPtr();
    if (!t)
        return;
    Vector3f p;
    Quaternionf q;
    t->GetPositionAndRotation(p, q);
    if (!Finite(p) || !IsValidRotation(q))
        return;
    const physkit::Pose pose(K(Normalize(q)), K(p));
    // A transform still at the last known pose has not been edited. Without this test, a body
    // moved by the simulation would be pulled back to its old transform.
    if (SamePose(pose, physkit::Pose(K(m_KnownRotation), K(m_KnownPosition))))
        return;
    m_KnownPosition = p;
    m_KnownRotation = q;
    // The edit may already match the actor. The known pose has been updated by then, but neither
    // the actor nor its target needs a change.
    const physkit::Pose current = m_Actor->getGlobalPose();
    if (SamePose(pose, current))
        return;
    if (m_IsKinematic)
    {
        if (!SamePose(pose, TargetBase(*m_Actor)) && m_IsInScene)
            m_Actor->setKinematicTarget(pose);
        m_KinematicTargetFromTransform = true;
    }
    else if (m_InterpolationRecord)
        m_InterpolationRecord->skip = 1;
    // Without teleport the actor's current pose stays, and a kinematic body is left to reach the
    // pose through its target.
    if (teleport)
        m_Actor->setGlobalPose(pose, true);
}

// Puts the centre of mass back where the transform places it on each frozen position axis, and
// zeroes velocity there. Frozen rotation axes get a zero tensor component and lose their angular
// velocity.
void Rigidbody::ApplyConstraints()
{
    if (!m_Actor || !GetGameObjectPtr() || !GetGameObject().GetTransformPtr())
        return;
    const physkit::Pose cmass = m_Actor->getCMassLocalPose();
    Vector3f tp;
    Quaternionf tq;
    GetGameObject().GetTransformPtr()->GetPositionAndRotation(tp, tq);
    const physkit::Pose pose = m_Actor->getGlobalPose();
    Vector3f velocity = E(m_Actor->getLinearVelocity());
    const Vector3f currentCom = E(physkit::Multiply(pose, cmass).p);
    // Computed from the transform, while currentCom comes from the actor. If they are at (4, 2, 0)
    // and (5, 1.9, 0) and only y is frozen, the target becomes (5, 2, 0).
    const Vector3f frozenCom = tp + RotateVectorByQuat(tq, E(cmass.p));
    Vector3f target = currentCom;
    const int bits[3] = {kFreezePositionX, kFreezePositionY, kFreezePositionZ};
    for (int i = 0; i < 3; ++i)
        if (m_Constraints & bits[i])
        {
            (&target.x)[i] = (&frozenCom.x)[i];
            (&velocity.x)[i] = 0.0f;
        }
    if (!m_IsKinematic)
        m_Actor->setLinearVelocity(K(velocity), false);
    if (m_Constraints & kFreezeRotation)
    {
        // The tensor is expressed in the mass frame, so the angular velocity is turned into that
        // frame, has its components cleared and is turned back afterwards.
        const Quaternionf frame = E(pose.q) * E(cmass.q);
        Vector3f w = RotateVectorByQuat(Conjugate(frame), GetAngularVelocity());
        physkit::Vec3 tensor = m_Actor->getMassSpaceInertiaTensor();
        bool changed = false;
        const int rotationBits[3] = {kFreezeRotationX, kFreezeRotationY, kFreezeRotationZ};
        for (int i = 0; i < 3; ++i)
        {
            float& component = (&tensor.x)[i];
            // A component that is already zero was locked before, so a repeated call leaves tensor
            // and angular velocity untouched.
            if ((m_Constraints & rotationBits[i]) && component > 0.0f)
            {
                component = 0.0f;
                (&w.x)[i] = 0.0f;
                changed = true;
            }
        }
        if (changed)
        {
            m_Actor->setMassSpaceInertiaTensor(tensor);
            if (!m_IsKinematic)
                m_Actor->setAngularVelocity(K(RotateVectorByQuat(frame, w)), true);
        }
    }
    // The pose that puts the centre of mass on the target.
    const Vector3f offset = RotateVectorByQuat(E(pose.q), E(cmass.p));
    // The actor's origin is the target minus the rotated local centre. With an unrotated body,
    // centre (0, 1, 0) and target (5, 2, 0), the origin goes to (5, 1, 0).
    m_Actor->setGlobalPose(physkit::Pose(pose.q, K(target - offset)), false);
}

// Applies one animation step to the body. The handled flag is tested first and set last, so the
// same motion is not applied a second time.
void Rigidbody::ApplyRootMotion(RootMotionData& motion)
{
    if (!m_Actor || motion.handled)
        return;
    PhysicsManager* manager = PhysicsManager::Get();
    if (m_IsKinematic)
    {
        if (manager)
            manager->AutoSyncTransforms();
        SetPosition(GetPosition() + motion.deltaPosition);
        SetRotation(motion.rotation);
    }
    else
    {
        const Quaternionf r = GetRotation();
        const Vector3f v = GetVelocity();
        const float inverseFrame =
            manager && manager->GetTimeSource().inverseFrameTime ? manager->GetTimeSource().inverseFrameTime() : 0.0f;
        // Turns the step into a velocity: 0.1 units at an inverse frame time of 50 is 5 units per
        // second. Without a time source the factor is 0, and so is the animated velocity.
        const Vector3f a = motion.deltaPosition * inverseFrame;
        const Quaternionf inv = Conjugate(r);
        const Vector3f lv = RotateVectorByQuat(inv, v), la = RotateVectorByQuat(inv, a);
        const float g = motion.gravityWeight;
        // In the body's own axes, x and z come from the animation and y is a blend. With g = 0.25,
        // a body velocity of -4 and an animated one of 2, y is -1 + 1.5 = 0.5.
        const Vector3f local(la.x, lv.y * g + la.y * (1.0f - g), la.z);
        if (!(m_Actor->getActorFlags() & physkit::kDisableGravity) && manager)
            AddForce(manager->m_Gravity * (g - 1.0f), 0);
        SetVelocity(RotateVectorByQuat(r, local));
        MoveRotation(motion.rotation);
    }
    motion.handled = 1;
}

namespace
{
// The message carries a pointer, so the handled flag set by ApplyRootMotion is visible to whoever
// sent it. The cast relies on the callback being registered for the Rigidbody type alone.
void OnAnimatorMoveBuiltin(void* receiver, int32_t, MessageData& data)
{
    RootMotionData* motion = data.GetData<RootMotionData*>();
    if (motion)
        static_cast<Rigidbody*>(receiver)->ApplyRootMotion(*motion);
}

void InitializeRigidbodyClass()
{
    MessageDispatcher::RegisterMessageCallback(&Rigidbody::s_TypeRecord, kAnimatorMoveBuiltin, &OnAnimatorMoveBuiltin,
                                               nullptr, kAnimatorMoveBuiltin.parameterType);
}
} // namespace

// Only hands the type description to the registry; the message callback is registered when the
// initialize hook runs.
void Rigidbody::RegisterClass()
{
    TypeRegistrationDesc desc{&s_TypeRecord};
    desc.initialize = &InitializeRigidbodyClass;
    TypeRegistry::RegisterType(desc);
}
