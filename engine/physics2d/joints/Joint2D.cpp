// Index: value clamps; Joint2D (fields, life cycle, bodies, reactions); the
// eleven kinds (fields, checks, solver definitions); registration.
#include "engine/physics2d/joints/Joint2D.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/core/log/LogReport.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/physics2d/Contacts2D.h"
#include "engine/physics2d/PhysicsManager2D.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/physics2d/solver/dynamics/b2Body.h"
#include "engine/physics2d/solver/dynamics/b2World.h"
#include "engine/physics2d/solver/joints/b2Joints.h"
#include "engine/physics2d/solver/joints/b2WheelJoint.h"
#include "engine/transfer/AllTransfers.h"

ORVEX_DEFINE_OBJECT_CLASS(Joint2D, "Joint2D", "", Joint2D::kClassID, true, false)
ORVEX_DEFINE_OBJECT_CLASS(RevoluteJoint2D, "RevoluteJoint2D", "", RevoluteJoint2D::kClassID, false, true)
ORVEX_DEFINE_OBJECT_CLASS(PrismaticJoint2D, "PrismaticJoint2D", "", PrismaticJoint2D::kClassID, false, true)
ORVEX_DEFINE_OBJECT_CLASS(DistanceJoint2D, "DistanceJoint2D", "", DistanceJoint2D::kClassID, false, true)
ORVEX_DEFINE_OBJECT_CLASS(PulleyJoint2D, "PulleyJoint2D", "", PulleyJoint2D::kClassID, false, true)
ORVEX_DEFINE_OBJECT_CLASS(MouseJoint2D, "MouseJoint2D", "", MouseJoint2D::kClassID, false, true)
ORVEX_DEFINE_OBJECT_CLASS(GearJoint2D, "GearJoint2D", "", GearJoint2D::kClassID, false, true)
ORVEX_DEFINE_OBJECT_CLASS(WheelJoint2D, "WheelJoint2D", "", WheelJoint2D::kClassID, false, true)
ORVEX_DEFINE_OBJECT_CLASS(WeldJoint2D, "WeldJoint2D", "", WeldJoint2D::kClassID, false, true)
ORVEX_DEFINE_OBJECT_CLASS(FrictionJoint2D, "FrictionJoint2D", "", FrictionJoint2D::kClassID, false, true)
ORVEX_DEFINE_OBJECT_CLASS(RopeJoint2D, "RopeJoint2D", "", RopeJoint2D::kClassID, false, true)
ORVEX_DEFINE_OBJECT_CLASS(MotorJoint2D, "MotorJoint2D", "", MotorJoint2D::kClassID, false, true)

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kLimit = 1000000.0f;
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// The shortest distance or rope length a joint keeps: the solver's linear slop.
constexpr float kMinLength = 0.005f;

// Into lo..hi; not a number gives the fallback.
float Clamp(float value, float lo, float hi, float fallback)
{
    // NaN fails both comparisons below and would pass through unchanged, so it is caught first.
    // Infinity needs no such care: with bounds 0 and 1000000, positive infinity gives 1000000 and
    // negative infinity gives 0.
    if (std::isnan(value))
        return fallback;
    return value < lo ? lo : (value > hi ? hi : value);
}

// A finite value in -1000000..1000000; anything else (infinite, not a number) 0.
float Finite(float value)
{
    return std::isfinite(value) ? Clamp(value, -kLimit, kLimit, 0.0f) : 0.0f;
}

// One bad component discards the pair: (infinity, 3) becomes (0, 0), not (0, 3). Finite components
// are limited separately, so (2000000, 3) becomes (1000000, 3).
Vector2f Finite(const Vector2f& v)
{
    if (!std::isfinite(v.x) || !std::isfinite(v.y))
        return Vector2f(0.0f, 0.0f);
    return Vector2f(Finite(v.x), Finite(v.y));
}

// A break threshold: negative becomes 0 (breaks at any load), not a number
// becomes infinity (never breaks).
float BreakThreshold(float value)
{
    if (std::isnan(value))
        return kInfinity;
    return value < 0.0f ? 0.0f : value;
}

void OrderRange(float& lo, float& hi)
{
    // Both ends are made finite before the comparison, which a NaN would always fail. The pair 30,
    // -10 comes out as -10, 30; the pair 5, NaN becomes 5, 0 and then 0, 5.
    lo = Finite(lo);
    hi = Finite(hi);
    if (lo > hi)
    {
        float t = lo;
        lo = hi;
        hi = t;
    }
}

b2Vec2 ToB2(const Vector2f& v)
{
    return b2Vec2(v.x, v.y);
}

// Unit vector for an angle in degrees, counter-clockwise from the x axis: 0 gives (1, 0) and 90
// gives about (0, 1). The builders store it as localAxisA, so it is fixed in the connected body's
// frame.
b2Vec2 Axis(float degrees)
{
    float a = degrees * kDegreesToRadians;
    return b2Vec2(std::cos(a), std::sin(a));
}

// The definition fields every kind shares.
template <class Def> Def Start(const Joint2D& joint, const JointBodies2D& bodies)
{
    Def def;
    // The connected body is solver body A and the joint's own body is B. The anchors,
    // ReferenceAngle, the pulley lengths and the gear's choice of bodies rely on this; swapping
    // the two would reverse measured angles.
    def.bodyA = bodies.connected;
    def.bodyB = bodies.own;
    def.collideConnected = joint.m_EnableCollision;
    return def;
}

// Definitions whose kind has two local anchors.
template <class Def> Def StartAnchored(const Joint2D& joint, const JointBodies2D& bodies)
{
    Def def = Start<Def>(joint, bodies);
    def.localAnchorA = ToB2(joint.m_ConnectedAnchor);
    def.localAnchorB = ToB2(joint.m_Anchor);
    return def;
}

// Relative angle at the moment of building, in radians. The solver subtracts it from later
// readings, so the pose at creation counts as zero: with the own body at 50 degrees and the
// connected one at 20 it is 30, and turning the own body to 60 then reads as 10. Rebuilding moves
// the zero to the current pose.
float ReferenceAngle(const JointBodies2D& bodies)
{
    return bodies.own->GetAngle() - bodies.connected->GetAngle();
}
} // namespace

// ---- Joint2D

Joint2D::Joint2D(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Anchor(0.0f, 0.0f), m_ConnectedAnchor(0.0f, 0.0f)
{
}

Joint2D::~Joint2D() = default;

// The order of the calls and the name strings describe the stored layout, so moving or renaming
// one changes how existing data is read. Align follows the bool so that the wider fields after it
// start on a boundary.
template <class TransferFunction> void Joint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_EnableCollision, "m_EnableCollision");
    transfer.Align();
    transfer.Transfer(m_ConnectedRigidBody, "m_ConnectedRigidBody");
    transfer.Transfer(m_BreakForce, "m_BreakForce");
    transfer.Transfer(m_BreakTorque, "m_BreakTorque");
    transfer.Transfer(m_Anchor, "m_Anchor", 0x200000);
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor", 0x200000);
}
ORVEX_IMPLEMENT_TRANSFERS(Joint2D)

void Joint2D::Reset()
{
    Super::Reset();
    m_EnableCollision = false;
    m_ConnectedRigidBody = Rigidbody2DReference();
    m_BreakForce = kInfinity;
    m_BreakTorque = kInfinity;
    m_Anchor = Vector2f(0.0f, 0.0f);
    m_ConnectedAnchor = Vector2f(0.0f, 0.0f);
}

void Joint2D::CheckConsistency()
{
    Super::CheckConsistency();
    // Thresholds do not go through Finite, which would turn the default infinity into 0 and make
    // the joint break under the first load.
    m_BreakForce = BreakThreshold(m_BreakForce);
    m_BreakTorque = BreakThreshold(m_BreakTorque);
    m_Anchor = Finite(m_Anchor);
    m_ConnectedAnchor = Finite(m_ConnectedAnchor);
}

// A solver joint takes its settings from a definition when it is made, so newly loaded values
// reach it only through a rebuild.
void Joint2D::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    if (GetGameObjectPtr() && IsActive() && GetEnabled())
        Recreate();
}

// Needs no check of the enabled state, because DestroySolverJoint does nothing without a joint.
// Gears built on this joint lose their solver joints too.
void Joint2D::Deactivate(DeactivateKind kind)
{
    DestroySolverJoint();
    Super::Deactivate(kind);
}

void Joint2D::SetEnabled(bool enabled)
{
    if (enabled == GetEnabled())
        return;
    // The base class goes first, because CreateSolverJointIfPossible asks GetEnabled and would
    // refuse while the old value stood.
    Super::SetEnabled(enabled);
    if (enabled && GetGameObjectPtr() && IsActive())
        CreateSolverJointIfPossible();
    else if (!enabled)
        DestroySolverJoint();
}

void Joint2D::AddToManager()
{
    if (PhysicsManager2D* manager = PhysicsManager2D::Get())
        manager->RegisterJoint(this);
}

void Joint2D::RemoveFromManager()
{
    if (PhysicsManager2D* manager = PhysicsManager2D::Get())
        manager->UnregisterJoint(this);
}

Rigidbody2D* Joint2D::GetOwnRigidbody() const
{
    return GetGameObjectPtr() ? GetGameObject().QueryComponent<Rigidbody2D>() : nullptr;
}

// Null has two meanings: no body is named (ID 0), or the named object is not found or is no
// Rigidbody2D. ResolveBodies looks at the ID itself to tell them apart, since the first means the
// ground body and the second is an error.
Rigidbody2D* Joint2D::GetConnectedRigidbody() const
{
    if (m_ConnectedRigidBody.instanceID == 0)
        return nullptr;
    return dynamic_object_cast<Rigidbody2D>(PPtrToObject(m_ConnectedRigidBody.instanceID));
}

// Null ties the joint to the world's ground body. A solver joint keeps the bodies it was made
// with, so the change needs a rebuild, which also measures reference angles and pulley lengths
// afresh.
void Joint2D::SetConnectedBody(Rigidbody2D* body)
{
    m_ConnectedRigidBody.instanceID = body ? body->GetInstanceID() : 0;
    Recreate();
}

// Creation can be retried many times, so a problem is logged once and then held back until a
// different one occurs or a joint is made. The comparison is by address and the pointer is kept
// after the call, so pass string literals, as the callers here do.
void Joint2D::ReportProblem(const char* what)
{
    if (m_LastProblem == what)
        return;
    m_LastProblem = what;
    char message[256];
    std::snprintf(message, sizeof message, "%s on '%s': %s", GetTypeRecord()->className,
                  GetGameObjectPtr() ? GetGameObject().GetName() : "", what);
    LogReport(message, 0, __FILE__, __LINE__, kLogModeScriptingWarning, GetInstanceID());
}

// False comes in two forms. Setup errors are reported: no own body, a named body that is missing,
// or a body joined to itself. A body that has no solver body, or is the leaving one, gives a
// silent false, so a later attempt can succeed. The manager must exist;
// CreateSolverJointIfPossible checks that first.
bool Joint2D::ResolveBodies(JointBodies2D& bodies)
{
    PhysicsManager2D* manager = PhysicsManager2D::Get();
    Rigidbody2D* own = GetOwnRigidbody();
    if (!own)
    {
        ReportProblem("a 2D joint needs a Rigidbody2D on its game object; no joint was made.");
        return false;
    }
    Rigidbody2D* connected = nullptr;
    if (m_ConnectedRigidBody.instanceID != 0)
    {
        connected = GetConnectedRigidbody();
        if (!connected)
        {
            ReportProblem("the connected rigid body is missing; no joint was made.");
            return false;
        }
        if (connected == own)
        {
            ReportProblem("a rigid body cannot be connected to itself; no joint was made.");
            return false;
        }
    }
    // Bodies that are not in the world yet (inactive objects), or are leaving
    // it, are waited for.
    bodies.own = own->GetBody();
    bodies.connected = connected ? connected->GetBody() : manager->GetGroundBody();
    const b2Body* leaving = manager->GetLeavingBody();
    return bodies.own && bodies.connected && bodies.own != leaving && bodies.connected != leaving;
}

Vector2f Joint2D::OwnAnchorInWorld(const JointBodies2D& bodies) const
{
    b2Vec2 p = bodies.own->GetWorldPoint(ToB2(m_Anchor));
    return Vector2f(p.x, p.y);
}

Vector2f Joint2D::ConnectedAnchorInWorld(const JointBodies2D& bodies) const
{
    b2Vec2 p = bodies.connected->GetWorldPoint(ToB2(m_ConnectedAnchor));
    return Vector2f(p.x, p.y);
}

// Can be called repeatedly: an existing joint counts as success, and an unmet condition returns
// false with no joint made, leaving RefreshJoints to try again. The world must be unlocked,
// because Box2D does not allow joints to be made during a step.
bool Joint2D::CreateSolverJointIfPossible()
{
    if (m_Joint)
        return true;
    PhysicsManager2D* manager = PhysicsManager2D::Get();
    if (!manager || !manager->GetWorld() || manager->GetWorld()->IsLocked())
        return false;
    if (!GetGameObjectPtr() || !IsActive() || !GetEnabled())
        return false;
    JointBodies2D bodies;
    // A gear takes its bodies from the two joints it names, so its builder receives an unfilled
    // JointBodies2D and must not read it.
    const bool isGear = Is<GearJoint2D>();
    if (!isGear && !ResolveBodies(bodies))
        return false;
    m_Joint = BuildSolverJoint(*manager->GetWorld(), bodies);
    if (!m_Joint)
        return false;
    // The user data leads from the solver joint back to its component; ReevaluateJointsOnBody and
    // SayGoodbye depend on it. Clearing the last problem lets the same message appear again if a
    // later rebuild fails.
    m_Joint->SetUserData(this);
    m_LastProblem = nullptr;
    // Gears wait for the joints they are built on.
    if (!isGear)
        for (Joint2D* joint : manager->GetJoints())
            if (joint->Is<GearJoint2D>() && static_cast<GearJoint2D*>(joint)->Uses(this))
                joint->CreateSolverJointIfPossible();
    return true;
}

void Joint2D::DestroySolverJoint()
{
    if (!m_Joint)
        return;
    PhysicsManager2D* manager = PhysicsManager2D::Get();
    if (!manager || !manager->GetWorld())
    {
        // Solver joints belong to the world that made them, so without a world only the pointer is
        // dropped.
        m_Joint = nullptr;
        return;
    }
    // A gear joint reads the joints it is built on; it goes first.
    for (Joint2D* joint : manager->GetJoints())
        if (joint != this && joint->Is<GearJoint2D>() && static_cast<GearJoint2D*>(joint)->Uses(this))
            joint->DestroySolverJoint();
    b2Joint* joint = m_Joint;
    // The member is cleared here because Box2D does not call SayGoodbye for an explicit
    // DestroyJoint; otherwise the component would keep a pointer to a freed joint.
    m_Joint = nullptr;
    manager->GetWorld()->DestroyJoint(joint);
}

void Joint2D::Reevaluate(bool flag)
{
    if (flag)
        DestroySolverJoint();
    else
        Recreate();
}

// Reevaluate(true) only destroys, so the call below is then the one attempt to build. After
// Reevaluate(false) it repeats the attempt made by Recreate and returns at once if that succeeded.
void ReevaluateJointComponent(Joint2D& joint, bool flag)
{
    joint.Reevaluate(flag);
    if (joint.GetGameObjectPtr() && joint.IsActive() && joint.GetEnabled())
        joint.CreateSolverJointIfPossible();
}

// The order matters: creation returns at once while a joint exists, so without the destroy the old
// settings would stay. Gears built on this joint go with it and are tried again when it is made.
// If creation is refused, the component is left without a solver joint.
void Joint2D::Recreate()
{
    DestroySolverJoint();
    CreateSolverJointIfPossible();
}

// The solver keeps impulses, and the inverse step turns them into forces: an impulse of 0.2 over a
// step of 0.02 is a force of 10. A step under 0.0001 gives zero, which avoids a huge or infinite
// inverse.
Vector2f Joint2D::GetReactionForce(float stepTime) const
{
    if (!m_Joint || stepTime < 0.0001f)
        return Vector2f(0.0f, 0.0f);
    b2Vec2 f = m_Joint->GetReactionForce(1.0f / stepTime);
    return Vector2f(f.x, f.y);
}

float Joint2D::GetReactionTorque(float stepTime) const
{
    if (!m_Joint || stepTime < 0.0001f)
        return 0.0f;
    return m_Joint->GetReactionTorque(1.0f / stepTime);
}

Vector2f JointReactionForce(const Joint2D& joint, float stepTime)
{
    return joint.GetReactionForce(stepTime);
}

float JointReactionTorque(const Joint2D& joint, float stepTime)
{
    return joint.GetReactionTorque(stepTime);
}

// Either load alone is enough. The comparison is strict: a force of (3, 4) has length 5, which
// breaks a threshold of 4.9 but not one of 5. An infinite threshold skips its test, so a joint
// with default settings makes no reaction query.
bool Joint2D::ShouldBreak(float stepTime) const
{
    if (!m_Joint)
        return false;
    if (std::isfinite(m_BreakForce))
    {
        Vector2f f = GetReactionForce(stepTime);
        if (std::sqrt(f.x * f.x + f.y * f.y) > m_BreakForce)
            return true;
    }
    return std::isfinite(m_BreakTorque) && std::fabs(GetReactionTorque(stepTime)) > m_BreakTorque;
}

// ---- RevoluteJoint2D

template <class TransferFunction> void RevoluteJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_MotorSpeed, "m_MotorSpeed");
    transfer.Transfer(m_MaxMotorTorque, "m_MaxMotorTorque");
    transfer.Transfer(m_LowerAngle, "m_LowerAngle");
    transfer.Transfer(m_UpperAngle, "m_UpperAngle");
}
ORVEX_IMPLEMENT_TRANSFERS(RevoluteJoint2D)

void RevoluteJoint2D::Reset()
{
    Super::Reset();
    m_UseMotor = false;
    m_MotorSpeed = 0.0f;
    m_MaxMotorTorque = 10000.0f;
    m_UseLimits = false;
    m_LowerAngle = 0.0f;
    m_UpperAngle = 359.0f;
}

void RevoluteJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    // An infinite speed becomes 0 through Finite, while an infinite torque cap becomes 1000000
    // through Clamp. A negative cap becomes 0, which leaves the motor without strength.
    m_MotorSpeed = Finite(m_MotorSpeed);
    m_MaxMotorTorque = Clamp(m_MaxMotorTorque, 0.0f, kLimit, 0.0f);
    OrderRange(m_LowerAngle, m_UpperAngle);
}

float RevoluteJoint2D::GetJointAngleDegrees() const
{
    const b2Joint* joint = GetSolverJoint();
    // The cast holds because this class's own BuildSolverJoint made the joint. Without one the
    // answer is 0, the same as for a joint at its reference pose.
    return joint ? static_cast<const b2RevoluteJoint*>(joint)->GetJointAngle() / kDegreesToRadians : 0.0f;
}

// Angles and speed are stored in degrees and the solver works in radians: the default upper angle
// of 359 becomes about 6.266. The limits count from the pose at build time, through
// referenceAngle.
b2Joint* RevoluteJoint2D::BuildSolverJoint(b2World& world, const JointBodies2D& bodies)
{
    b2RevoluteJointDef def = StartAnchored<b2RevoluteJointDef>(*this, bodies);
    def.referenceAngle = ReferenceAngle(bodies);
    def.enableLimit = m_UseLimits;
    def.lowerAngle = m_LowerAngle * kDegreesToRadians;
    def.upperAngle = m_UpperAngle * kDegreesToRadians;
    def.enableMotor = m_UseMotor;
    def.motorSpeed = m_MotorSpeed * kDegreesToRadians;
    def.maxMotorTorque = m_MaxMotorTorque;
    return world.CreateJoint(&def);
}

// ---- PrismaticJoint2D

template <class TransferFunction> void PrismaticJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Angle, "m_Angle");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_MotorSpeed, "m_MotorSpeed");
    transfer.Transfer(m_MaxMotorForce, "m_MaxMotorForce");
    transfer.Transfer(m_LowerTranslation, "m_LowerTranslation");
    transfer.Transfer(m_UpperTranslation, "m_UpperTranslation");
}
ORVEX_IMPLEMENT_TRANSFERS(PrismaticJoint2D)

void PrismaticJoint2D::Reset()
{
    Super::Reset();
    m_Angle = 0.0f;
    m_UseMotor = false;
    m_MotorSpeed = 0.0f;
    m_MaxMotorForce = 10000.0f;
    m_UseLimits = false;
    // Both limits default to 0, so switching limits on without setting a range holds the body at
    // translation 0.
    m_LowerTranslation = 0.0f;
    m_UpperTranslation = 0.0f;
}

void PrismaticJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Angle = Finite(m_Angle);
    m_MotorSpeed = Finite(m_MotorSpeed);
    m_MaxMotorForce = Clamp(m_MaxMotorForce, 0.0f, kLimit, 0.0f);
    OrderRange(m_LowerTranslation, m_UpperTranslation);
}

float PrismaticJoint2D::GetJointTranslation() const
{
    const b2Joint* joint = GetSolverJoint();
    return joint ? static_cast<const b2PrismaticJoint*>(joint)->GetJointTranslation() : 0.0f;
}

// With m_Angle 90 the own body slides along the connected body's y axis. Translations and motor
// speed are linear, so unlike in the revolute joint they are passed on unconverted.
b2Joint* PrismaticJoint2D::BuildSolverJoint(b2World& world, const JointBodies2D& bodies)
{
    b2PrismaticJointDef def = StartAnchored<b2PrismaticJointDef>(*this, bodies);
    def.localAxisA = Axis(m_Angle);
    def.referenceAngle = ReferenceAngle(bodies);
    def.enableLimit = m_UseLimits;
    def.lowerTranslation = m_LowerTranslation;
    def.upperTranslation = m_UpperTranslation;
    def.enableMotor = m_UseMotor;
    def.motorSpeed = m_MotorSpeed;
    def.maxMotorForce = m_MaxMotorForce;
    return world.CreateJoint(&def);
}

// ---- DistanceJoint2D

template <class TransferFunction> void DistanceJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Distance, "m_Distance");
    transfer.Transfer(m_Frequency, "m_Frequency");
    transfer.Transfer(m_DampingRatio, "m_DampingRatio");
}
ORVEX_IMPLEMENT_TRANSFERS(DistanceJoint2D)

void DistanceJoint2D::Reset()
{
    Super::Reset();
    m_Distance = 1.0f;
    m_Frequency = 0.0f;
    m_DampingRatio = 0.0f;
}

void DistanceJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    // A distance of 0 is raised to 0.005 and NaN gives the default of 1. A frequency of 0 is kept:
    // in Box2D it means a rigid joint instead of a spring.
    m_Distance = Clamp(m_Distance, kMinLength, kLimit, 1.0f);
    m_Frequency = Clamp(m_Frequency, 0.0f, kLimit, 0.0f);
    m_DampingRatio = Clamp(m_DampingRatio, 0.0f, kLimit, 0.0f);
}

b2Joint* DistanceJoint2D::BuildSolverJoint(b2World& world, const JointBodies2D& bodies)
{
    b2DistanceJointDef def = StartAnchored<b2DistanceJointDef>(*this, bodies);
    // The length is the stored one, not the present gap: anchors 3 apart with a distance of 1 are
    // pulled together once the joint exists.
    def.length = m_Distance;
    def.frequencyHz = m_Frequency;
    def.dampingRatio = m_DampingRatio;
    return world.CreateJoint(&def);
}

// ---- PulleyJoint2D

template <class TransferFunction> void PulleyJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_ConnectedGroundAnchor, "m_ConnectedGroundAnchor", 0x200000);
    transfer.Transfer(m_GroundAnchor, "m_GroundAnchor", 0x200000);
    transfer.Transfer(m_Ratio, "m_Ratio");
}
ORVEX_IMPLEMENT_TRANSFERS(PulleyJoint2D)

void PulleyJoint2D::Reset()
{
    Super::Reset();
    m_ConnectedGroundAnchor = Vector2f(-1.0f, 1.0f);
    m_GroundAnchor = Vector2f(1.0f, 1.0f);
    m_Ratio = 1.0f;
}

void PulleyJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_ConnectedGroundAnchor = Finite(m_ConnectedGroundAnchor);
    m_GroundAnchor = Finite(m_GroundAnchor);
    // The solver divides by the ratio's share of the mass: it stays positive.
    m_Ratio = Clamp(m_Ratio, 0.0001f, kLimit, 1.0f);
}

// Ground anchors are world points, while the other two are local to their bodies. The rope lengths
// are measured at build time, and the solver then keeps lengthA + ratio * lengthB constant:
// lengths 1 and 3 with ratio 2 hold the sum at 7, so shortening B's side by 1 lengthens A's by 2.
b2Joint* PulleyJoint2D::BuildSolverJoint(b2World& world, const JointBodies2D& bodies)
{
    b2PulleyJointDef def = StartAnchored<b2PulleyJointDef>(*this, bodies);
    def.groundAnchorA = ToB2(m_ConnectedGroundAnchor);
    def.groundAnchorB = ToB2(m_GroundAnchor);
    def.lengthA = (bodies.connected->GetWorldPoint(def.localAnchorA) - def.groundAnchorA).Length();
    def.lengthB = (bodies.own->GetWorldPoint(def.localAnchorB) - def.groundAnchorB).Length();
    def.ratio = m_Ratio;
    return world.CreateJoint(&def);
}

// ---- MouseJoint2D

template <class TransferFunction> void MouseJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Target, "m_Target", 0x200000);
    transfer.Transfer(m_MaxForce, "m_MaxForce");
    transfer.Transfer(m_Frequency, "m_Frequency");
    transfer.Transfer(m_DampingRatio, "m_DampingRatio");
}
ORVEX_IMPLEMENT_TRANSFERS(MouseJoint2D)

void MouseJoint2D::Reset()
{
    Super::Reset();
    m_Target = Vector2f(0.0f, 0.0f);
    m_MaxForce = 1000.0f;
    m_Frequency = 5.0f;
    m_DampingRatio = 0.7f;
}

void MouseJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Target = Finite(m_Target);
    m_MaxForce = Clamp(m_MaxForce, 0.0f, kLimit, 0.0f);
    m_Frequency = Clamp(m_Frequency, 0.0f, kLimit, 0.0f);
    m_DampingRatio = Clamp(m_DampingRatio, 0.0f, kLimit, 0.0f);
}

// The live joint gets the new target directly, so a target that moves often costs no rebuild.
// m_Target keeps the same limited value for the next build.
void MouseJoint2D::SetTarget(const Vector2f& target)
{
    m_Target = Finite(target);
    if (b2Joint* joint = GetSolverJoint())
        static_cast<b2MouseJoint*>(joint)->SetTarget(ToB2(m_Target));
}

b2Joint* MouseJoint2D::BuildSolverJoint(b2World& world, const JointBodies2D& bodies)
{
    // The target is a point of the world: the connected body plays no part.
    b2MouseJointDef def = Start<b2MouseJointDef>(*this, bodies);
    def.bodyA = PhysicsManager2D::Get()->GetGroundBody();
    // The point pulled to the target is m_Anchor on the own body. m_ConnectedAnchor is not used,
    // hence Start and not StartAnchored above.
    def.localAnchorB = ToB2(m_Anchor);
    def.target = ToB2(m_Target);
    def.maxForce = m_MaxForce;
    def.frequencyHz = m_Frequency;
    def.dampingRatio = m_DampingRatio;
    return world.CreateJoint(&def);
}

// ---- GearJoint2D

template <class TransferFunction> void GearJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Joint1, "m_Joint1");
    transfer.Transfer(m_Joint2, "m_Joint2");
    transfer.Transfer(m_Ratio, "m_Ratio");
}
ORVEX_IMPLEMENT_TRANSFERS(GearJoint2D)

void GearJoint2D::Reset()
{
    Super::Reset();
    m_Joint1 = Joint2DReference();
    m_Joint2 = Joint2DReference();
    m_Ratio = 1.0f;
}

void GearJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Ratio = Finite(m_Ratio);
    // A ratio of 0 would drop the second joint out of the gear's equation, so it becomes 1. NaN
    // and infinity arrive here as 0 and end as 1 too. Negative ratios are kept and reverse the
    // direction.
    if (m_Ratio == 0.0f)
        m_Ratio = 1.0f;
}

// The ID test keeps a joint with ID 0 from matching a gear's empty references, which also hold 0.
// Creation and destruction use this to find the gears that depend on a joint.
bool GearJoint2D::Uses(const Joint2D* joint) const
{
    InstanceID id = joint->GetInstanceID();
    return id != 0 && (m_Joint1.instanceID == id || m_Joint2.instanceID == id);
}

b2Joint* GearJoint2D::BuildSolverJoint(b2World& world, const JointBodies2D&)
{
    // A gear just added has no joints named yet: nothing to make, nothing to report.
    if (m_Joint1.instanceID == 0 && m_Joint2.instanceID == 0)
        return nullptr;
    Joint2D* joints[2] = {dynamic_object_cast<Joint2D>(PPtrToObject(m_Joint1.instanceID)),
                          dynamic_object_cast<Joint2D>(PPtrToObject(m_Joint2.instanceID))};
    // A missing or unsuitable joint is reported, but one that only lacks its solver joint is not,
    // because CreateSolverJointIfPossible tries the gear again when that joint is made.
    for (Joint2D* joint : joints)
    {
        if (!joint || !(joint->Is<RevoluteJoint2D>() || joint->Is<PrismaticJoint2D>()))
        {
            ReportProblem("a gear joint needs two revolute or prismatic joints; no joint was made.");
            return nullptr;
        }
        if (!joint->GetSolverJoint())
            return nullptr; // waits until both joints exist
    }
    if (joints[0] == joints[1])
    {
        ReportProblem("a gear joint needs two different joints; no joint was made.");
        return nullptr;
    }
    b2GearJointDef def;
    def.joint1 = joints[0]->GetSolverJoint();
    def.joint2 = joints[1]->GetSolverJoint();
    // The gear acts on side B of each joint, which Start made that joint's own body. The solver
    // keeps coordinate1 + ratio * coordinate2 constant: at ratio 2, joint 1 advancing by 2 moves
    // joint 2 back by 1.
    def.bodyA = def.joint1->GetBodyB();
    def.bodyB = def.joint2->GetBodyB();
    def.collideConnected = m_EnableCollision;
    def.ratio = m_Ratio;
    return world.CreateJoint(&def);
}

// ---- WheelJoint2D

template <class TransferFunction> void WheelJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Angle, "m_Angle");
    transfer.Transfer(m_Frequency, "m_Frequency");
    transfer.Transfer(m_DampingRatio, "m_DampingRatio");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_MotorSpeed, "m_MotorSpeed");
    transfer.Transfer(m_MaxMotorTorque, "m_MaxMotorTorque");
}
ORVEX_IMPLEMENT_TRANSFERS(WheelJoint2D)

void WheelJoint2D::Reset()
{
    Super::Reset();
    m_Angle = 90.0f;
    m_Frequency = 2.0f;
    m_DampingRatio = 0.7f;
    m_UseMotor = false;
    m_MotorSpeed = 0.0f;
    m_MaxMotorTorque = 10000.0f;
}

void WheelJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Angle = Finite(m_Angle);
    m_Frequency = Clamp(m_Frequency, 0.0f, kLimit, 0.0f);
    m_DampingRatio = Clamp(m_DampingRatio, 0.0f, kLimit, 0.0f);
    m_MotorSpeed = Finite(m_MotorSpeed);
    m_MaxMotorTorque = Clamp(m_MaxMotorTorque, 0.0f, kLimit, 0.0f);
}

// The suspension axis lies in the connected body's frame, and the default angle of 90 points it
// along that body's y axis. This motor turns the wheel, so its speed is converted to radians,
// unlike the prismatic one.
b2Joint* WheelJoint2D::BuildSolverJoint(b2World& world, const JointBodies2D& bodies)
{
    b2WheelJointDef def = StartAnchored<b2WheelJointDef>(*this, bodies);
    def.localAxisA = Axis(m_Angle);
    def.frequencyHz = m_Frequency;
    def.dampingRatio = m_DampingRatio;
    def.enableMotor = m_UseMotor;
    def.motorSpeed = m_MotorSpeed * kDegreesToRadians;
    def.maxMotorTorque = m_MaxMotorTorque;
    return world.CreateJoint(&def);
}

// ---- WeldJoint2D

template <class TransferFunction> void WeldJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Frequency, "m_Frequency");
    transfer.Transfer(m_DampingRatio, "m_DampingRatio");
}
ORVEX_IMPLEMENT_TRANSFERS(WeldJoint2D)

void WeldJoint2D::Reset()
{
    Super::Reset();
    m_Frequency = 0.0f;
    m_DampingRatio = 0.0f;
}

void WeldJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Frequency = Clamp(m_Frequency, 0.0f, kLimit, 0.0f);
    m_DampingRatio = Clamp(m_DampingRatio, 0.0f, kLimit, 0.0f);
}

// The weld holds the relative rotation found at build time. Positions are not measured, so anchors
// that are apart are drawn together. In Box2D a frequency of 0 makes the weld rigid, and a higher
// one makes its rotation springy.
b2Joint* WeldJoint2D::BuildSolverJoint(b2World& world, const JointBodies2D& bodies)
{
    b2WeldJointDef def = StartAnchored<b2WeldJointDef>(*this, bodies);
    def.referenceAngle = ReferenceAngle(bodies);
    def.frequencyHz = m_Frequency;
    def.dampingRatio = m_DampingRatio;
    return world.CreateJoint(&def);
}

// ---- FrictionJoint2D

template <class TransferFunction> void FrictionJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_MaxForce, "m_MaxForce");
    transfer.Transfer(m_MaxTorque, "m_MaxTorque");
}
ORVEX_IMPLEMENT_TRANSFERS(FrictionJoint2D)

void FrictionJoint2D::Reset()
{
    Super::Reset();
    m_MaxForce = 1.0f;
    m_MaxTorque = 1.0f;
}

void FrictionJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_MaxForce = Clamp(m_MaxForce, 0.0f, kLimit, 0.0f);
    m_MaxTorque = Clamp(m_MaxTorque, 0.0f, kLimit, 0.0f);
}

// The two caps are the joint's whole strength: one resists sliding, the other turning, and a cap
// of 0 leaves that motion free.
b2Joint* FrictionJoint2D::BuildSolverJoint(b2World& world, const JointBodies2D& bodies)
{
    b2FrictionJointDef def = StartAnchored<b2FrictionJointDef>(*this, bodies);
    def.maxForce = m_MaxForce;
    def.maxTorque = m_MaxTorque;
    return world.CreateJoint(&def);
}

// ---- RopeJoint2D

template <class TransferFunction> void RopeJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_MaxLength, "m_MaxLength");
}
ORVEX_IMPLEMENT_TRANSFERS(RopeJoint2D)

void RopeJoint2D::Reset()
{
    Super::Reset();
    m_MaxLength = 1.0f;
}

void RopeJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_MaxLength = Clamp(m_MaxLength, kMinLength, kLimit, 1.0f);
}

// Sets only an upper bound: with m_MaxLength 1, anchors 0.4 apart move freely until they would
// pass 1.
b2Joint* RopeJoint2D::BuildSolverJoint(b2World& world, const JointBodies2D& bodies)
{
    b2RopeJointDef def = StartAnchored<b2RopeJointDef>(*this, bodies);
    def.maxLength = m_MaxLength;
    return world.CreateJoint(&def);
}

// ---- MotorJoint2D

template <class TransferFunction> void MotorJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LinearOffset, "m_LinearOffset", 0x200000);
    transfer.Transfer(m_AngularOffset, "m_AngularOffset");
    transfer.Transfer(m_MaxForce, "m_MaxForce");
    transfer.Transfer(m_MaxTorque, "m_MaxTorque");
    transfer.Transfer(m_CorrectionFactor, "m_CorrectionFactor");
}
ORVEX_IMPLEMENT_TRANSFERS(MotorJoint2D)

void MotorJoint2D::Reset()
{
    Super::Reset();
    m_LinearOffset = Vector2f(0.0f, 0.0f);
    m_AngularOffset = 0.0f;
    m_MaxForce = 1.0f;
    m_MaxTorque = 1.0f;
    m_CorrectionFactor = 0.3f;
}

void MotorJoint2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_LinearOffset = Finite(m_LinearOffset);
    m_AngularOffset = Finite(m_AngularOffset);
    m_MaxForce = Clamp(m_MaxForce, 0.0f, kLimit, 0.0f);
    m_MaxTorque = Clamp(m_MaxTorque, 0.0f, kLimit, 0.0f);
    // The factor is the share of the position error to correct, hence 0 to 1: a value of 1.5
    // becomes 1, and NaN gives the default 0.3.
    m_CorrectionFactor = Clamp(m_CorrectionFactor, 0.0f, 1.0f, 0.3f);
}

// There are no anchors here. The solver drives the own body to an offset in the connected body's
// frame: with that body unrotated at (5, 0), an offset of (0, 2) aims for (5, 2). The two caps
// limit how hard it pushes.
b2Joint* MotorJoint2D::BuildSolverJoint(b2World& world, const JointBodies2D& bodies)
{
    b2MotorJointDef def = Start<b2MotorJointDef>(*this, bodies);
    def.linearOffset = ToB2(m_LinearOffset);
    def.angularOffset = m_AngularOffset * kDegreesToRadians;
    def.maxForce = m_MaxForce;
    def.maxTorque = m_MaxTorque;
    def.correctionFactor = m_CorrectionFactor;
    return world.CreateJoint(&def);
}

// A new kind of joint needs an entry here as well as its ORVEX_DEFINE_OBJECT_CLASS line. The base
// record stands before the kinds derived from it.
void RegisterJoint2DClasses()
{
    for (const TypeRecord* record :
         {&Joint2D::s_TypeRecord, &RevoluteJoint2D::s_TypeRecord, &PrismaticJoint2D::s_TypeRecord,
          &DistanceJoint2D::s_TypeRecord, &PulleyJoint2D::s_TypeRecord, &MouseJoint2D::s_TypeRecord,
          &GearJoint2D::s_TypeRecord, &WheelJoint2D::s_TypeRecord, &WeldJoint2D::s_TypeRecord,
          &FrictionJoint2D::s_TypeRecord, &RopeJoint2D::s_TypeRecord, &MotorJoint2D::s_TypeRecord})
        TypeRegistry::RegisterType({const_cast<TypeRecord*>(record)});
}

// ---- the manager's joint list

void PhysicsManager2D::RegisterJoint(Joint2D* joint)
{
    if (std::find(m_Joints.begin(), m_Joints.end(), joint) == m_Joints.end())
        m_Joints.push_back(joint);
}

// A joint that is not listed has no effect. Erasing shifts the entries, so a loop over m_Joints
// must not run code that can reach this; BreakJoints gathers IDs for that reason.
void PhysicsManager2D::UnregisterJoint(Joint2D* joint)
{
    m_Joints.erase(std::remove(m_Joints.begin(), m_Joints.end(), joint), m_Joints.end());
}

void PhysicsManager2D::RefreshJoints()
{
    // Gears are made by the joints they are built on, so a copy of the list is
    // walked: creation never changes membership, but stays safe if it did.
    std::vector<Joint2D*> joints = m_Joints;
    // List order does not matter. If a gear stands before its two joints, its own attempt fails,
    // making the first joint tries it again in vain, and making the second one builds it.
    for (Joint2D* joint : joints)
        if (!joint->GetSolverJoint())
            joint->CreateSolverJointIfPossible();
}

// A gear depends on both bodies of each of its joints but is attached only to their B sides, so
// the body's own joint list would miss a gear whose joint has this body on side A. The walk
// therefore goes through the components and tests both sides.
void PhysicsManager2D::DestroyGearJointsOnBody(b2Body* body)
{
    for (Joint2D* joint : m_Joints)
    {
        if (!joint->Is<GearJoint2D>() || !joint->GetSolverJoint())
            continue;
        const GearJoint2D* gear = static_cast<const GearJoint2D*>(joint);
        for (InstanceID id : {gear->m_Joint1.instanceID, gear->m_Joint2.instanceID})
        {
            Joint2D* used = dynamic_object_cast<Joint2D>(InstanceIDToLoadedObject(id));
            b2Joint* solver = used ? used->GetSolverJoint() : nullptr;
            if (solver && (solver->GetBodyA() == body || solver->GetBodyB() == body))
            {
                joint->DestroySolverJoint();
                break;
            }
        }
    }
}

// IDs are gathered first because destroying and rebuilding joints relinks the edge list being
// walked. With leaving set, ResolveBodies refuses this body, so joints resolved on it are
// destroyed and not made again.
void PhysicsManager2D::ReevaluateJointsOnBody(b2Body* body, bool flag, bool leaving)
{
    std::vector<InstanceID> joints;
    for (b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next)
        if (Joint2D* component = static_cast<Joint2D*>(edge->joint->GetUserData()))
            joints.push_back(component->GetInstanceID());
    b2Body* previous = m_LeavingBody;
    if (leaving)
        m_LeavingBody = body;
    // By id: re-evaluating one joint may destroy a gear that is also listed.
    for (InstanceID id : joints)
        if (Joint2D* component = dynamic_object_cast<Joint2D>(InstanceIDToLoadedObject(id)))
            ReevaluateJointComponent(*component, flag);
    // The earlier value is put back instead of null, so a nested call does not end the leaving
    // state of an outer one.
    m_LeavingBody = previous;
}

// Box2D calls this when destroying a body takes an attached joint with it. The solver frees the
// joint itself, so the component only drops its pointer; destroying it from here would free it
// twice.
void PhysicsManager2D::SayGoodbye(b2Joint* joint)
{
    // Joints of the engine's own (frozen axes) carry no component.
    if (Joint2D* component = static_cast<Joint2D*>(joint->GetUserData()))
        component->ForgetSolverJoint();
}

void PhysicsManager2D::BreakJoints(float stepTime)
{
    // IDs are gathered before any message goes out, because a handler may destroy joints and
    // change m_Joints, which would upset the walk and leave raw pointers dangling.
    std::vector<InstanceID> broken;
    for (Joint2D* joint : m_Joints)
        if (joint->ShouldBreak(stepTime))
            broken.push_back(joint->GetInstanceID());
    if (broken.empty())
        return;
    // The in-callback bit is added to the mask for the messages only. Putting the former mask
    // back, not clearing it, keeps a restriction the caller had set.
    const uint32_t previous = IsImmediateDestroyForbidden();
    SetImmediateDestroyForbidden(previous | kImmediateDestroyForbiddenInCallback);
    for (InstanceID id : broken)
        if (Joint2D* joint = dynamic_object_cast<Joint2D>(InstanceIDToLoadedObject(id)))
        {
            MessageData data(&Joint2D::s_TypeRecord, joint);
            joint->SendNativeMessage(kJointBreak2D, data);
        }
    SetImmediateDestroyForbidden(previous);
    // A script may have destroyed the joint already; only what is left goes.
    for (InstanceID id : broken)
        if (Joint2D* joint = dynamic_object_cast<Joint2D>(InstanceIDToLoadedObject(id)))
            DestroyObjectWithChecks(joint);
}
