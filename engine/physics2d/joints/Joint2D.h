#pragma once
// Joint components: each links the rigid body on its own game object to a
// connected rigid body (or to the world when none is set) through one solver
// joint of its kind. The component owns its solver joint: it is made while the
// component is enabled, its game object active and both bodies exist, and it is
// remade whenever its settings change. The manager keeps the list of joint
// components, refreshes their joints before each step, and breaks those whose
// reaction exceeds their break force or torque.
//
// Index: references; Joint2D (shared fields, life cycle); the eleven kinds.
#include <cstdint>

#include "engine/core/math/Vector2f.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/ClassIDs.h"
#include "engine/transfer/TransferMacros.h"

class b2Body;
class b2Joint;
class b2World;
class Rigidbody2D;

struct Rigidbody2DReference
{
    InstanceID instanceID = 0;
    static const char* GetTypeString() { return "PPtr<Rigidbody2D>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(instanceID); }
};

struct Joint2DReference
{
    InstanceID instanceID = 0;
    static const char* GetTypeString() { return "PPtr<Joint2D>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(instanceID); }
};

// The two bodies a joint links: A is the connected body (the world's ground body
// when none is set), B the body of the joint's own game object.
struct JointBodies2D
{
    b2Body* connected = nullptr;
    b2Body* own = nullptr;
};

class Joint2D : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Joint2D, Behaviour)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    Joint2D(MemoryLabel label, ObjectCreationMode mode);
    ~Joint2D() override;

    static constexpr int kClassID = kClassID_Joint2D;

    void Reset() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateKind kind) override;
    void SetEnabled(bool enabled) override;

    b2Joint* GetSolverJoint() const { return m_Joint; }
    // Makes the solver joint when it is missing and everything it needs exists.
    bool CreateSolverJointIfPossible();
    // Destroys the solver joint (and first every gear joint built on it).
    void DestroySolverJoint();
    // Destroy, then create again with the current settings.
    void Recreate();
    // The solver destroyed the joint with one of its bodies.
    void ForgetSolverJoint() { m_Joint = nullptr; }
    // A body of the joint changed under it: with the flag the joint is dropped
    // (its body is leaving), without it made again from the bodies' poses.
    void Reevaluate(bool flag);

    Rigidbody2D* GetOwnRigidbody() const;
    Rigidbody2D* GetConnectedRigidbody() const;
    void SetConnectedBody(Rigidbody2D* body);

    // The reaction on the own body at the step time; (0, 0) and 0 without a
    // joint or for steps below 0.0001 s.
    Vector2f GetReactionForce(float stepTime) const;
    float GetReactionTorque(float stepTime) const;
    // Whether the joint's reaction in the last step went past its break force or torque.
    bool ShouldBreak(float stepTime) const;

    bool m_EnableCollision = false;
    Rigidbody2DReference m_ConnectedRigidBody;
    float m_BreakForce = 0.0f;  // infinity: never breaks
    float m_BreakTorque = 0.0f; // infinity: never breaks
    Vector2f m_Anchor;          // in the own body's space
    Vector2f m_ConnectedAnchor; // in the connected body's space (world space without one)

protected:
    void AddToManager() override;
    void RemoveFromManager() override;
    // Builds the solver joint between the two bodies; null when the settings
    // cannot make one (a message says why).
    virtual b2Joint* BuildSolverJoint(b2World& world, const JointBodies2D& bodies) = 0;
    // Reports once per cause, so a joint that cannot be made does not flood the log.
    void ReportProblem(const char* what);
    // World position of the own and connected anchors.
    Vector2f OwnAnchorInWorld(const JointBodies2D& bodies) const;
    Vector2f ConnectedAnchorInWorld(const JointBodies2D& bodies) const;

private:
    bool ResolveBodies(JointBodies2D& bodies);
    b2Joint* m_Joint = nullptr;
    const char* m_LastProblem = nullptr;
};

// The manager's reading of a joint component after a step (against its break force and torque).
Vector2f JointReactionForce(const Joint2D& joint, float stepTime);
float JointReactionTorque(const Joint2D& joint, float stepTime);

// Revolute: the two anchors stay together; the relative angle may be limited
// and driven by a motor (degrees).
class RevoluteJoint2D : public Joint2D
{
    ORVEX_DECLARE_OBJECT_CLASS(RevoluteJoint2D, Joint2D)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    RevoluteJoint2D(MemoryLabel label, ObjectCreationMode mode) : Joint2D(label, mode) {}
    static constexpr int kClassID = kClassID_RevoluteJoint2D;
    void Reset() override;
    void CheckConsistency() override;
    float GetJointAngleDegrees() const;

    bool m_UseMotor = false;
    float m_MotorSpeed = 0.0f; // degrees per second
    float m_MaxMotorTorque = 0.0f;
    bool m_UseLimits = false;
    float m_LowerAngle = 0.0f; // degrees
    float m_UpperAngle = 0.0f;

protected:
    b2Joint* BuildSolverJoint(b2World& world, const JointBodies2D& bodies) override;
};

// Prismatic: the own anchor slides along an axis fixed in the connected body
// (angle in degrees); rotation is locked; translation may be limited and driven.
class PrismaticJoint2D : public Joint2D
{
    ORVEX_DECLARE_OBJECT_CLASS(PrismaticJoint2D, Joint2D)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    PrismaticJoint2D(MemoryLabel label, ObjectCreationMode mode) : Joint2D(label, mode) {}
    static constexpr int kClassID = kClassID_PrismaticJoint2D;
    void Reset() override;
    void CheckConsistency() override;
    float GetJointTranslation() const;

    float m_Angle = 0.0f; // axis direction, degrees
    bool m_UseMotor = false;
    float m_MotorSpeed = 0.0f;
    float m_MaxMotorForce = 0.0f;
    bool m_UseLimits = false;
    float m_LowerTranslation = 0.0f;
    float m_UpperTranslation = 0.0f;

protected:
    b2Joint* BuildSolverJoint(b2World& world, const JointBodies2D& bodies) override;
};

// Distance: the anchors keep a distance, rigidly or as a spring (frequency > 0).
class DistanceJoint2D : public Joint2D
{
    ORVEX_DECLARE_OBJECT_CLASS(DistanceJoint2D, Joint2D)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    DistanceJoint2D(MemoryLabel label, ObjectCreationMode mode) : Joint2D(label, mode) {}
    static constexpr int kClassID = kClassID_DistanceJoint2D;
    void Reset() override;
    void CheckConsistency() override;

    float m_Distance = 1.0f;
    float m_Frequency = 0.0f;
    float m_DampingRatio = 0.0f;

protected:
    b2Joint* BuildSolverJoint(b2World& world, const JointBodies2D& bodies) override;
};

// Pulley: each anchor hangs from a fixed world point; length A + ratio x
// length B stays what it was when the joint was made.
class PulleyJoint2D : public Joint2D
{
    ORVEX_DECLARE_OBJECT_CLASS(PulleyJoint2D, Joint2D)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    PulleyJoint2D(MemoryLabel label, ObjectCreationMode mode) : Joint2D(label, mode) {}
    static constexpr int kClassID = kClassID_PulleyJoint2D;
    void Reset() override;
    void CheckConsistency() override;

    Vector2f m_ConnectedGroundAnchor; // world point the connected anchor hangs from
    Vector2f m_GroundAnchor;          // world point the own anchor hangs from
    float m_Ratio = 1.0f;

protected:
    b2Joint* BuildSolverJoint(b2World& world, const JointBodies2D& bodies) override;
};

// Mouse: a soft spring pulls the own anchor towards a world target.
class MouseJoint2D : public Joint2D
{
    ORVEX_DECLARE_OBJECT_CLASS(MouseJoint2D, Joint2D)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    MouseJoint2D(MemoryLabel label, ObjectCreationMode mode) : Joint2D(label, mode) {}
    static constexpr int kClassID = kClassID_MouseJoint2D;
    void Reset() override;
    void CheckConsistency() override;
    void SetTarget(const Vector2f& target);

    Vector2f m_Target;
    float m_MaxForce = 1000.0f;
    float m_Frequency = 5.0f;
    float m_DampingRatio = 0.7f;

protected:
    b2Joint* BuildSolverJoint(b2World& world, const JointBodies2D& bodies) override;
};

// Gear: couples two revolute or prismatic joint components: coordinate 1 +
// ratio x coordinate 2 stays constant. Its own bodies are those of the two joints.
class GearJoint2D : public Joint2D
{
    ORVEX_DECLARE_OBJECT_CLASS(GearJoint2D, Joint2D)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    GearJoint2D(MemoryLabel label, ObjectCreationMode mode) : Joint2D(label, mode) {}
    static constexpr int kClassID = kClassID_GearJoint2D;
    void Reset() override;
    void CheckConsistency() override;
    // Whether the gear is built on that joint component.
    bool Uses(const Joint2D* joint) const;

    Joint2DReference m_Joint1;
    Joint2DReference m_Joint2;
    float m_Ratio = 1.0f;

protected:
    b2Joint* BuildSolverJoint(b2World& world, const JointBodies2D& bodies) override;
};

// Wheel: the own anchor slides along an axis of the connected body (degrees)
// on a spring, and the own body turns freely or under a motor.
class WheelJoint2D : public Joint2D
{
    ORVEX_DECLARE_OBJECT_CLASS(WheelJoint2D, Joint2D)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    WheelJoint2D(MemoryLabel label, ObjectCreationMode mode) : Joint2D(label, mode) {}
    static constexpr int kClassID = kClassID_WheelJoint2D;
    void Reset() override;
    void CheckConsistency() override;

    float m_Angle = 90.0f; // suspension axis, degrees
    float m_Frequency = 2.0f;
    float m_DampingRatio = 0.7f;
    bool m_UseMotor = false;
    float m_MotorSpeed = 0.0f; // degrees per second
    float m_MaxMotorTorque = 0.0f;

protected:
    b2Joint* BuildSolverJoint(b2World& world, const JointBodies2D& bodies) override;
};

// Weld: the anchors stay together and the relative angle stays as made; the
// angle may be soft (frequency > 0).
class WeldJoint2D : public Joint2D
{
    ORVEX_DECLARE_OBJECT_CLASS(WeldJoint2D, Joint2D)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    WeldJoint2D(MemoryLabel label, ObjectCreationMode mode) : Joint2D(label, mode) {}
    static constexpr int kClassID = kClassID_WeldJoint2D;
    void Reset() override;
    void CheckConsistency() override;

    float m_Frequency = 0.0f;
    float m_DampingRatio = 0.0f;

protected:
    b2Joint* BuildSolverJoint(b2World& world, const JointBodies2D& bodies) override;
};

// Friction: resists relative motion up to a force and a torque (top-down drag).
class FrictionJoint2D : public Joint2D
{
    ORVEX_DECLARE_OBJECT_CLASS(FrictionJoint2D, Joint2D)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    FrictionJoint2D(MemoryLabel label, ObjectCreationMode mode) : Joint2D(label, mode) {}
    static constexpr int kClassID = kClassID_FrictionJoint2D;
    void Reset() override;
    void CheckConsistency() override;

    float m_MaxForce = 1.0f;
    float m_MaxTorque = 1.0f;

protected:
    b2Joint* BuildSolverJoint(b2World& world, const JointBodies2D& bodies) override;
};

// Rope: the anchors are never farther apart than a length; slack costs nothing.
class RopeJoint2D : public Joint2D
{
    ORVEX_DECLARE_OBJECT_CLASS(RopeJoint2D, Joint2D)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    RopeJoint2D(MemoryLabel label, ObjectCreationMode mode) : Joint2D(label, mode) {}
    static constexpr int kClassID = kClassID_RopeJoint2D;
    void Reset() override;
    void CheckConsistency() override;

    float m_MaxLength = 1.0f;

protected:
    b2Joint* BuildSolverJoint(b2World& world, const JointBodies2D& bodies) override;
};

// Motor: drives the own body towards an offset and angle (degrees) relative to
// the connected body, with bounded force and torque.
class MotorJoint2D : public Joint2D
{
    ORVEX_DECLARE_OBJECT_CLASS(MotorJoint2D, Joint2D)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    MotorJoint2D(MemoryLabel label, ObjectCreationMode mode) : Joint2D(label, mode) {}
    static constexpr int kClassID = kClassID_MotorJoint2D;
    void Reset() override;
    void CheckConsistency() override;

    Vector2f m_LinearOffset;
    float m_AngularOffset = 0.0f; // degrees
    float m_MaxForce = 1.0f;
    float m_MaxTorque = 1.0f;
    float m_CorrectionFactor = 0.3f;

protected:
    b2Joint* BuildSolverJoint(b2World& world, const JointBodies2D& bodies) override;
};

// Runs the joint's re-evaluation with the flag, then, when its game object is
// active and it is enabled, makes its solver joint where it can.
void ReevaluateJointComponent(Joint2D& joint, bool flag);

// Registers the joint classes (the module registration calls it).
void RegisterJoint2DClasses();
