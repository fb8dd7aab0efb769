/*
 * Ties a component to a body in the 2D physics world. The serialized fields hold the wanted state
 * and m_Body, null while no solver body exists, receives it: setters store a value and forward it
 * when there is a body to take it. AwakeAfterLoad creates the body, pushes the fields and pulls
 * over the colliders found below; Deactivate hands colliders on or drops their fixtures, then
 * removes joints and body. A rotation move works by a temporary velocity, with the body's own
 * velocity kept in m_Pose until the move ends.
 */
#include "engine/physics2d/Rigidbody2D.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <type_traits>

#include "engine/core/log/LogReport.h"
#include "engine/core/math/Quaternion.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics2d/PhysicsManager2D.h"
#include "engine/physics2d/colliders/Collider2D.h"
#include "engine/physics2d/solver/dynamics/b2Fixture.h"
#include "engine/physics2d/solver/joints/b2WheelJoint.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(Rigidbody2D, "Rigidbody2D", "", Rigidbody2D::kClassID, false, true)

namespace
{
constexpr float kMinMass = 0.0001f;
constexpr float kMaxValue = 1000000.0f;

b2BodyType SolverType(int32_t type)
{
    switch (type)
    {
    case Rigidbody2D::kKinematic:
        return b2_kinematicBody;
    case Rigidbody2D::kStatic:
        return b2_staticBody;
    default:
        return b2_dynamicBody;
    }
}

// Written as a negated comparison so that NaN also becomes kMinMass. A mass of 0 becomes 0.0001,
// which keeps a dynamic body from having no mass to divide by.
float ClampMass(float mass)
{
    if (!(mass >= kMinMass))
        return kMinMass;
    return mass > kMaxValue ? kMaxValue : mass;
}

float ClampDrag(float drag)
{
    if (!(drag >= 0.0f))
        return 0.0f;
    return drag > kMaxValue ? kMaxValue : drag;
}
} // namespace

// Angle about z in radians. q and -q are the same rotation, so the sign is flipped to make w
// non-negative and keep the result within half a turn: z and w of -0.7071 become 0.7071 and give
// pi/2, where the unflipped pair would give -3pi/2.
float ZAngleOf(const Quaternionf& q)
{
    float z = q.z, w = q.w;
    if (w < 0.0f)
    {
        z = -z;
        w = -w;
    }
    return 2.0f * std::atan2(z, w);
}

Rigidbody2D::Rigidbody2D(MemoryLabel label, ObjectCreationMode mode) : Orvex::Component(label, mode) {}

Rigidbody2D::~Rigidbody2D() = default;

template <class TransferFunction> void Rigidbody2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kStoredVersion);
    transfer.Transfer(m_BodyType, "m_BodyType", 0x800000);
    transfer.Transfer(m_Simulated, "m_Simulated");
    transfer.Transfer(m_UseFullKinematicContacts, "m_UseFullKinematicContacts");
    transfer.Transfer(m_UseAutoMass, "m_UseAutoMass");
    transfer.Align();
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_LinearDrag, "m_LinearDrag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_GravityScale, "m_GravityScale");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Transfer(m_SleepingMode, "m_SleepingMode");
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    transfer.Transfer(m_Constraints, "m_Constraints", 0x400000);
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
    {
        // Older data kept a fixed-angle switch and a kinematic switch.
        if (transfer.IsStoredVersionAtMost(1))
        {
            bool fixedAngle = (m_Constraints & kFreezeRotation) != 0;
            transfer.Transfer(fixedAngle, "m_FixedAngle");
            m_Constraints = fixedAngle ? (m_Constraints | kFreezeRotation) : (m_Constraints & ~kFreezeRotation);
        }
        // Data of version 1 or lower passes through both conversions, versions 2 and 3 through
        // this one. The old switch has two states, so a body converted from it is kinematic or
        // dynamic, not static.
        if (transfer.IsStoredVersionAtMost(3))
        {
            bool kinematic = m_BodyType == kKinematic;
            transfer.Transfer(kinematic, "m_IsKinematic");
            // Without the old switch the body type stays as read.
            if (transfer.DidReadLastField())
                m_BodyType = kinematic ? kKinematic : kDynamic;
        }
    }
}
ORVEX_IMPLEMENT_TRANSFERS(Rigidbody2D)

void Rigidbody2D::Reset()
{
    Super::Reset();
    m_Mass = 1.0f;
    m_LinearDrag = 0.0f;
    m_AngularDrag = 0.05f;
    m_GravityScale = 1.0f;
    m_Simulated = true;
    m_UseAutoMass = false;
    m_UseFullKinematicContacts = false;
    m_Constraints = 0;
    m_Interpolate = 0;
    // 1 starts awake and may fall asleep; 0 does not sleep; 2 starts asleep.
    m_SleepingMode = 1;
    m_CollisionDetection = 0;
    m_BodyType = kDynamic;
    m_Material = PhysicsMaterial2DReference();
}

void Rigidbody2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Mass = ClampMass(m_Mass);
    m_LinearDrag = ClampDrag(m_LinearDrag);
    m_AngularDrag = ClampDrag(m_AngularDrag);
    if (!(m_GravityScale >= -kMaxValue))
        m_GravityScale = -kMaxValue;
    else if (m_GravityScale > kMaxValue)
        m_GravityScale = kMaxValue;
    if (m_Interpolate < 0 || m_Interpolate >= 3)
        m_Interpolate = 0;
    if (m_SleepingMode < 0 || m_SleepingMode >= 3)
        m_SleepingMode = 1;
    if (m_CollisionDetection < 0 || m_CollisionDetection >= 2)
        m_CollisionDetection = 0;
    if (m_BodyType < 0 || m_BodyType >= 3)
        m_BodyType = kDynamic;
}

bool Rigidbody2D::HasExplicitCenterOfMass(b2Vec2* center) const
{
    if (m_ExplicitCenterOfMassSet)
        center->Set(m_ExplicitCenterOfMass.x, m_ExplicitCenterOfMass.y);
    return m_ExplicitCenterOfMassSet;
}

bool Rigidbody2D::HasExplicitInertia(float32* inertia) const
{
    if (m_ExplicitInertiaSet)
        *inertia = m_ExplicitInertia;
    return m_ExplicitInertiaSet;
}

// Outputs are zeroed first and stay zero without an active object and transform; in that case
// m_Pose keeps its earlier record as well. The angle is in radians.
void Rigidbody2D::ReadTransformPose(b2Vec2* position, float* angle)
{
    position->SetZero();
    *angle = 0.0f;
    Transform* transform = GetGameObjectPtr() ? GetGameObject().GetTransformPtr() : nullptr;
    if (!transform || !IsActive())
        return;
    Vector3f p;
    Quaternionf q;
    transform->GetPositionAndRotation(p, q);
    position->Set(p.x, p.y);
    *angle = ZAngleOf(q);
    m_Pose.transformPosition = p;
    m_Pose.transformRotation = q;
}

void Rigidbody2D::ResetPoseRecord()
{
    m_Pose.previousPosition = m_Pose.transformPosition;
    m_Pose.previousRotation = m_Pose.transformRotation;
    m_Pose.currentPosition = m_Pose.transformPosition;
    m_Pose.currentRotation = m_Pose.transformRotation;
    m_Pose.recorded = false;
}

// Does nothing when a body exists already, so a repeated call makes no second one. If the world
// gives no body, the component stays unregistered and m_Body stays null.
void Rigidbody2D::CreateSolverBody()
{
    PhysicsManager2D* manager = PhysicsManager2D::Get();
    if (m_Body || !manager || !manager->GetWorld())
        return;
    b2BodyDef def;
    def.type = SolverType(m_BodyType);
    ReadTransformPose(&def.position, &def.angle);
    def.linearDamping = m_LinearDrag;
    def.angularDamping = m_AngularDrag;
    if (m_BodyType == kStatic)
    {
        def.allowSleep = true;
        def.awake = false;
    }
    else
    {
        def.allowSleep = m_SleepingMode != 0;
        def.awake = m_SleepingMode != 2;
    }
    def.fixedRotation = (m_Constraints & kFreezeRotation) != 0;
    def.bullet = m_CollisionDetection == 1;
    def.active = m_Simulated;
    def.owner = this;
    def.gravityScale = m_GravityScale;
    m_Body = manager->GetWorld()->CreateBody(&def);
    if (!m_Body)
        return;
    // m_Body has to be set by now: ResetMassData calls back into UpdateConstraints, which returns
    // at once while m_Body is null.
    m_Body->ResetMassData();
    ResetPoseRecord();
    manager->AddRigidbody(this);
    manager->RegisterRigidbodyTransform(this);
    FindParentBody(nullptr);
}

// Takes the nearest ancestor with a rigid body, passing over excluded and going on upward from it.
// Unlike FindRigidbodyForCollider it does not ask whether that object is active. Static bodies get
// no parent.
void Rigidbody2D::FindParentBody(const Rigidbody2D* excluded)
{
    m_ParentBody = nullptr;
    if (m_BodyType == kStatic || !GetGameObjectPtr())
        return;
    Transform* transform = GetGameObject().GetTransformPtr();
    for (Transform* t = transform ? transform->GetParent() : nullptr; t; t = t->GetParent())
    {
        Rigidbody2D* body = t->GetGameObject().QueryComponent<Rigidbody2D>();
        if (body && body != excluded)
        {
            m_ParentBody = body;
            return;
        }
    }
}

namespace
{
// For each child branch, the first rigid body found depth-first looks for its parent body again.
void FindParentBodiesUnder(Transform& transform, const Rigidbody2D* excluded)
{
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform& child = transform.GetChild(i);
        // The descent stops at a body, since anything deeper has that body as its nearest ancestor
        // and is not affected by a change above.
        if (Rigidbody2D* body = child.GetGameObject().QueryComponent<Rigidbody2D>())
            body->FindParentBody(excluded);
        else
            FindParentBodiesUnder(child, excluded);
    }
}
} // namespace

void Rigidbody2D::FindParentBodiesBelow(const Rigidbody2D* excluded)
{
    if (Transform* transform = GetGameObjectPtr() ? GetGameObject().GetTransformPtr() : nullptr)
        FindParentBodiesUnder(*transform, excluded);
}

// Finds the body a collider on go belongs to, starting with go itself and climbing. Passing a body
// as excluded answers which one would take over once it is gone.
Rigidbody2D* Rigidbody2D::FindRigidbodyForCollider(GameObject& go, const Rigidbody2D* excluded)
{
    for (Transform* t = go.GetTransformPtr(); t; t = t->GetParent())
    {
        Rigidbody2D* body = t->GetGameObject().QueryComponent<Rigidbody2D>();
        if (body && body != excluded && body->GetGameObject().IsActive())
            return body;
    }
    return nullptr;
}

// Finds colliders through the solver body's fixtures, so one without fixtures is not listed and
// one with three fixtures appears once. Callers that rebuild colliders need this copy, as
// rebuilding alters the fixture list being walked.
int Rigidbody2D::GetAttachedColliders(dynamic_array<Collider2D*>& out) const
{
    out.clear();
    if (!m_Body)
        return 0;
    for (const b2Fixture* f = m_Body->GetFixtureList(); f; f = f->GetNext())
    {
        Collider2D* collider = static_cast<Collider2D*>(f->GetUserData());
        if (collider && std::find(out.begin(), out.end(), collider) == out.end())
            out.push_back(collider);
    }
    return static_cast<int>(out.size());
}

void Rigidbody2D::RefreshColliders()
{
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    GetAttachedColliders(colliders);
    for (Collider2D* collider : colliders)
    {
        if (collider->IsActive() && collider->GetEnabled() && !collider->m_UsedByEffector &&
            !collider->GetFixtures().empty())
        {
            collider->RefilterFixtures();
            if (m_BodyType == kStatic)
                collider->WakeTouchingBodies();
        }
    }
    if (m_Body)
        m_Body->SetAwake(true);
}

// force is for AwakeAfterLoad: loading writes m_BodyType directly, so the comparison sees no
// change although the solver body may still have the old type.
void Rigidbody2D::SetBodyType(int32_t type, bool force)
{
    if (type < 0 || type >= 3)
        type = kDynamic;
    bool changed = type != m_BodyType;
    m_BodyType = type;
    if ((!changed && !force) || !m_Body)
        return;
    PhysicsManager2D* manager = PhysicsManager2D::Get();
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    GetAttachedColliders(colliders);
    for (Collider2D* collider : colliders)
        if (manager)
            manager->MarkContactsOfCollider(collider);
    for (Collider2D* collider : colliders)
        collider->Recreate(nullptr);
    m_Body->SetType(SolverType(type));
    ResetPoseRecord();
    // A move started for the old type does not carry over.
    EndPositionMove();
    EndRotationMove();
    UpdateConstraints(false);
    RefreshColliders();
    FindParentBody(nullptr);
}

void Rigidbody2D::SetMass(float mass)
{
    if (m_UseAutoMass)
    {
        LogReport("Mass cannot be set on the rigid-body when it is using auto-mass.", 0, __FILE__, __LINE__,
                  kLogModeScriptingWarning, GetInstanceID());
        return;
    }
    m_Mass = ClampMass(mass);
    if (m_Body)
        m_Body->ResetMassData();
}

// The fixtures are rebuilt before the mass is reset, so that ResetMassData works from the new
// ones.
void Rigidbody2D::SetUseAutoMass(bool value)
{
    m_UseAutoMass = value;
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    GetAttachedColliders(colliders);
    for (Collider2D* collider : colliders)
        collider->Recreate(nullptr);
    if (m_Body)
        m_Body->ResetMassData();
}

void Rigidbody2D::SetGravityScale(float scale)
{
    if (!(scale >= -kMaxValue))
        scale = -kMaxValue;
    else if (scale > kMaxValue)
        scale = kMaxValue;
    m_GravityScale = scale;
    // An unchanged scale must not wake a sleeping body, and AwakeAfterLoad may send the scale the
    // body already has. A change to 0 does not wake it either, since no new pull acts on it.
    if (m_Body && std::fabs(m_Body->GetGravityScale() - scale) > 0.000001f)
    {
        m_Body->SetGravityScale(scale);
        if (scale != 0.0f)
            m_Body->SetAwake(true);
    }
}

void Rigidbody2D::SetSleepingMode(int32_t mode)
{
    m_SleepingMode = mode;
    if (!m_Body)
        return;
    m_Body->SetSleepingAllowed(mode != 0);
    if (mode == 0)
        m_Body->SetAwake(true);
}

// The argument is the sleep state: true puts the body to sleep, which in Box2D also clears its
// velocities and forces.
void Rigidbody2D::SetAwakeState(bool sleep)
{
    if (m_Body)
        m_Body->SetAwake(!sleep);
}

void Rigidbody2D::SetInterpolate(int32_t mode)
{
    m_Interpolate = (mode >= 0 && mode < 3) ? mode : 0;
    if (PhysicsManager2D* manager = PhysicsManager2D::Get())
        manager->MarkBodyListsDirty();
}

void Rigidbody2D::SetConstraints(int32_t constraints)
{
    m_Constraints = constraints;
    UpdateConstraints(false);
}

// Freezes rotation through the solver's flag and position through joints to the manager's ground
// body. Existing joints are destroyed and built anew on each call, because they are anchored at
// the body's centre at that moment; a teleport or a new mass centre makes them out of date.
void Rigidbody2D::UpdateConstraints(bool destroyOnly)
{
    // ResetMassData calls back here; the joints' creation must not recurse.
    if (!m_Body || m_UpdatingConstraints)
        return;
    m_UpdatingConstraints = true;
    PhysicsManager2D* manager = PhysicsManager2D::Get();
    b2World* world = manager ? manager->GetWorld() : nullptr;
    m_Body->SetFixedRotation((m_Constraints & kFreezeRotation) != 0);
    if (world)
    {
        if (m_XConstraint)
            world->DestroyJoint(m_XConstraint);
        if (m_YConstraint)
            world->DestroyJoint(m_YConstraint);
        m_XConstraint = nullptr;
        m_YConstraint = nullptr;
        if (!destroyOnly && m_BodyType != kStatic && manager->GetGroundBody())
        {
            // A wheel joint lets the body slide along its axis and turn, and blocks movement
            // across the axis. A frequency of 0 turns its spring off, so sliding along the axis is
            // free.
            auto make = [&](const b2Vec2& axis)
            {
                b2WheelJointDef def;
                def.collideConnected = true;
                def.Initialize(manager->GetGroundBody(), m_Body, m_Body->GetWorldCenter(), axis);
                def.enableMotor = false;
                def.maxMotorTorque = 0.0f;
                def.motorSpeed = 0.0f;
                def.frequencyHz = 0.0f;
                def.dampingRatio = 0.7f;
                return world->CreateJoint(&def);
            };
            // The axis is the free direction: freezing x means sliding along (0, 1), and with both
            // bits set the two joints hold the centre in place.
            if (m_Constraints & kFreezePositionX)
                m_XConstraint = make(b2Vec2(0.0f, 1.0f));
            if (m_Constraints & kFreezePositionY)
                m_YConstraint = make(b2Vec2(1.0f, 0.0f));
        }
    }
    m_UpdatingConstraints = false;
}

Vector2f Rigidbody2D::GetVelocityForScripts() const
{
    if (!m_Body || m_BodyType == kStatic)
        return Vector2f(0.0f, 0.0f);
    if (m_Pose.positionMovePending)
        return m_Pose.savedLinearVelocity;
    const b2Vec2& v = m_Body->GetLinearVelocity();
    return Vector2f(v.x, v.y);
}

// Mode 1 is an impulse, which changes velocity at once; other values add a force that acts during
// the next step. Kinematic and static bodies ignore both.
void Rigidbody2D::AddForceToBody(const Vector2f& force, int mode)
{
    if (!m_Body || m_Body->GetType() != b2_dynamicBody)
        return;
    if (mode == 1)
        m_Body->ApplyLinearImpulse(b2Vec2(force.x, force.y), m_Body->GetWorldCenter(), true);
    else
        m_Body->ApplyForceToCenter(b2Vec2(force.x, force.y), true);
}

void Rigidbody2D::ResetInvalidBody()
{
    if (!m_Body)
        return;
    m_Body->SetTransform(b2Vec2(0.0f, 0.0f), 0.0f);
    m_Body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    if (!m_Body->IsFixedRotation())
        m_Body->SetAngularVelocity(0.0f);
    if (PhysicsManager2D* manager = PhysicsManager2D::Get())
        manager->ReevaluateJointsOnBody(m_Body, false, false);
}

int32_t Rigidbody2D::GetHierarchyDepth() const
{
    int32_t depth = 0;
    Transform* transform = GetGameObjectPtr() ? GetGameObject().GetTransformPtr() : nullptr;
    for (Transform* t = transform ? transform->GetParent() : nullptr; t; t = t->GetParent())
        ++depth;
    return depth;
}

void Rigidbody2D::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    bool created = false;
    if (GetGameObjectPtr() && IsActive() && !m_Body)
    {
        CreateSolverBody();
        created = m_Body != nullptr;
    }
    // The fields are pushed to the body when none of the three lowest mode bits is set; a body
    // created above took most of them from its definition already.
    if ((mode & (1 | 2 | 4)) == 0 && m_Body)
    {
        m_Body->SetActive(m_Simulated);
        SetBodyType(m_BodyType, true);
        // SetMass refuses with a warning under auto mass, so that case resets the mass directly.
        if (m_UseAutoMass)
            m_Body->ResetMassData();
        else
            SetMass(m_Mass);
        m_LinearDrag = ClampDrag(m_LinearDrag);
        m_AngularDrag = ClampDrag(m_AngularDrag);
        // A pending move runs with its own damping, which must not be overwritten; the End methods
        // put the stored drag back.
        if (!m_Pose.positionMovePending)
            m_Body->SetLinearDamping(m_LinearDrag);
        if (!m_Pose.rotationMovePending)
            m_Body->SetAngularDamping(m_AngularDrag);
        SetGravityScale(m_GravityScale);
        ResetPoseRecord();
        m_Body->SetBullet(m_CollisionDetection == 1);
        SetSleepingMode(m_SleepingMode);
        if (m_SleepingMode == 0)
            m_Body->SetAwake(true);
        else if (mode & kAwakeActivation)
            m_Body->SetAwake(m_SleepingMode != 2);
    }
    if ((created || (mode & kAwakeCreatedFromCode)) && GetGameObjectPtr() && IsActive())
    {
        // Colliders already on the object and below, awakened before this body
        // (a scene's load order) or added earlier, move onto the new body.
        dynamic_array<Orvex::Component*> colliders(kMemTempAlloc);
        GetComponentsInChildren(GetGameObject(), false, &Collider2D::s_TypeRecord, colliders);
        for (Orvex::Component* c : colliders)
        {
            Collider2D* collider = static_cast<Collider2D*>(c);
            // A collider below a nearer active body belongs to that one and is left alone.
            if (collider->GetGameObjectPtr() && FindRigidbodyForCollider(collider->GetGameObject(), nullptr) == this)
                collider->RecreateIfEnabled();
        }
        FindParentBodiesBelow(nullptr);
    }
    if (mode == 0 || (mode & (kAwakeCreatedFromCode | kAwakeAnimatedFields)))
    {
        dynamic_array<Collider2D*> colliders(kMemTempAlloc);
        GetAttachedColliders(colliders);
        for (Collider2D* collider : colliders)
            collider->ApplyMaterial();
        RefreshColliders();
        FindParentBody(nullptr);
    }
}

// Takes the solver body apart in dependency order: fixtures, axis joints, other joints, then the
// body, with m_Body still set because each step needs it. The component leaves the manager's lists
// last.
void Rigidbody2D::Deactivate(DeactivateKind kind)
{
    Super::Deactivate(kind);
    if (!m_Body)
        return;
    PhysicsManager2D* manager = PhysicsManager2D::Get();
    // The bodies below pass over this one, unless all of them are being unloaded.
    if (kind != kDeactivateForLoad)
        FindParentBodiesBelow(this);
    if (m_Body->GetFixtureCount() > 0)
    {
        dynamic_array<Collider2D*> colliders(kMemTempAlloc);
        GetAttachedColliders(colliders);
        // If just this component goes away, its colliders live on and are rebuilt with this body
        // excluded; if the whole object is inactive, their fixtures are destroyed.
        bool stillActive = GetGameObjectPtr() && GetGameObject().IsActive();
        for (Collider2D* collider : colliders)
        {
            if (stillActive)
                collider->Recreate(this);
            else
                collider->DestroyFixtures(Collider2D::kDeactivate, kind != kDeactivateForLoad);
        }
    }
    // DestroyBody would destroy these joints too and leave m_XConstraint and m_YConstraint
    // pointing at freed memory.
    UpdateConstraints(true);
    if (manager && manager->GetWorld())
    {
        manager->ReevaluateJointsOnBody(m_Body, kind == kDeactivateWillDestroyGameObject || kind == kDeactivateForLoad,
                                        true);
        // Box2D gear joints refer to two other joints and must go before those do, and DestroyBody
        // takes the body's joints with it.
        manager->DestroyGearJointsOnBody(m_Body);
        manager->GetWorld()->DestroyBody(m_Body);
    }
    m_Body = nullptr;
    if (manager)
    {
        manager->UnregisterRigidbodyTransform(this);
        manager->RemoveRigidbody(this);
    }
}

// Turns the body by giving it the angular velocity that reaches the target in one fixed step.
// EndRotationMove later restores the saved velocity and the stored drag.
void Rigidbody2D::MoveRotation(float degrees)
{
    if (m_BodyType == kStatic)
    {
        LogReport("Cannot use 'MoveRotation' on a static body.", 0, __FILE__, __LINE__, kLogModeScriptingWarning,
                  GetInstanceID());
        return;
    }
    PhysicsManager2D* manager = PhysicsManager2D::Get();
    if (!m_Body || !manager)
        return;
    manager->SyncTransformsIfAuto();
    float target = degrees * 0.017453292f;
    float a = m_Body->GetAngle();
    // Sine and cosine of the difference give the shorter way round: from 350 to 10 degrees is +20,
    // not -340. With a step of 0.02 seconds that makes 1000 degrees per second, about 17.45 in
    // radians.
    float d = std::atan2(std::sin(target - a), std::cos(target - a));
    // A second call before the move ends must not save the first move's velocity as the body's
    // own.
    if (!m_Pose.rotationMovePending)
        m_Pose.savedAngularVelocity = m_Body->GetAngularVelocity();
    if (!m_Body->IsFixedRotation())
    {
        float w = d / manager->GetFixedDeltaTime();
        m_Body->SetAngularVelocity(w);
    }
    // Damping would slow the turn and leave it short of the target.
    m_Body->SetAngularDamping(0.0f);
    m_Pose.rotationMovePending = true;
}

// Applies one frame of root motion and marks it handled, so a second call with the same data does
// nothing. A kinematic body is placed directly; a dynamic one gets a velocity and a rotation move,
// so the solver still resolves collisions.
void Rigidbody2D::ApplyRootMotion(RootMotionData& motion)
{
    if (!m_Body || m_BodyType == kStatic || motion.handled)
        return;
    const float angle = ZAngleOf(motion.rotation);
    if (m_BodyType == kKinematic)
    {
        const b2Vec2& p = m_Body->GetPosition();
        m_Body->SetTransform(b2Vec2(p.x + motion.deltaPosition.x, p.y + motion.deltaPosition.y), angle);
    }
    else
    {
        PhysicsManager2D* manager = PhysicsManager2D::Get();
        const PhysicsManager2D::TimeSource* time = manager ? &manager->GetTimeSource() : nullptr;
        const float inverseFrame = time && time->inverseFrameTime ? time->inverseFrameTime() : 0.0f;
        const Vector3f v = motion.deltaPosition * inverseFrame;
        const float g = motion.gravityWeight;
        // A weight below 1 takes that share of gravity away.
        if (m_GravityScale > 0.0f)
        {
            const Physics2DSettings* settings = GetPhysics2DSettings();
            const Vector2f gravity = settings ? settings->m_Gravity : Vector2f(0.0f, 0.0f);
            // The force cancels the share 1 - g: with g 0.25, mass 2, gravity scale 1 and gravity
            // -9.81, scale is -1.5 and the upward force 14.715, three quarters of the weight.
            const float scale = -(1.0f - g) * m_GravityScale * m_Body->GetMass();
            AddForceToBody(Vector2f(gravity.x * scale, gravity.y * scale), 0);
        }
        // In the transform's frame: the move's sideways and depth parts, and a
        // blend of the body's own and the move's upward part by the weight.
        Quaternionf r;
        Vector3f unused;
        GetGameObject().GetTransformPtr()->GetPositionAndRotation(unused, r);
        const Quaternionf inverse = Conjugate(r);
        const b2Vec2& current = m_Body->GetLinearVelocity();
        const Vector3f localMove = RotateVectorByQuat(inverse, v);
        const Vector3f localNow = RotateVectorByQuat(inverse, Vector3f(current.x, current.y, 0.0f));
        // With g 0.25, an own upward speed of -4 and a move of 2, the result is 0.25 * -4 + 0.75 *
        // 2 = 0.5.
        const Vector3f local(localMove.x, g * localNow.y + (1.0f - g) * localMove.y, localMove.z);
        const Vector3f world = RotateVectorByQuat(r, local);
        m_Body->SetLinearVelocity(b2Vec2(world.x, world.y));
        MoveRotation(angle * 57.29578f);
    }
    m_Body->SetAwake(true);
    motion.handled = 1;
}

void Rigidbody2D::EndRotationMove()
{
    if (!m_Pose.rotationMovePending || !m_Body)
        return;
    m_Pose.rotationMovePending = false;
    if (m_BodyType != kStatic && !m_Body->IsFixedRotation())
        m_Body->SetAngularVelocity(m_Pose.savedAngularVelocity);
    m_Body->SetAngularDamping(m_AngularDrag);
}

// SetBodyType calls this after storing the new type, so a body that has become static gets its
// damping back but no velocity.
void Rigidbody2D::EndPositionMove()
{
    if (!m_Pose.positionMovePending || !m_Body)
        return;
    m_Pose.positionMovePending = false;
    if (m_BodyType != kStatic)
        m_Body->SetLinearVelocity(b2Vec2(m_Pose.savedLinearVelocity.x, m_Pose.savedLinearVelocity.y));
    m_Body->SetLinearDamping(m_LinearDrag);
}

float Rigidbody2D::GetAngularVelocityDegrees() const
{
    if (!m_Body || m_BodyType == kStatic)
        return 0.0f;
    // During a rotation move this is the body's own velocity, not the one driving the move.
    float w = m_Pose.rotationMovePending ? m_Pose.savedAngularVelocity : m_Body->GetAngularVelocity();
    return w * 57.29578f;
}

void Rigidbody2D::OnTeleported()
{
    RefreshColliders();
    // The axis joints are anchored where the body was and would pull it back.
    UpdateConstraints(false);
    m_Pose.previousPosition = m_Pose.currentPosition = m_Pose.transformPosition;
    m_Pose.previousRotation = m_Pose.currentRotation = m_Pose.transformRotation;
    m_Pose.recorded = false;
}
