/*
 * Holds a body's pose, motion, mass and state flags together with the heads of its fixture, joint
 * and contact lists. m_sweep follows the centre of mass and m_xf the body origin; they are linked
 * by localCenter, so code that moves one has to bring the other along. Construction and the
 * helpers that do this during a step are private and reached through the friend classes. Force and
 * torque accumulate in their own fields, while impulses go straight into the velocities.
 */
#pragma once
// A rigid body of the solver world. A static body is never awake. Mass and
// inertia follow the owning component's settings when the body has an owner
// (b2BodyOwner); sensor fixtures carry no mass.

#include "engine/physics2d/solver/common/b2TimeStep.h"
#include "engine/physics2d/solver/dynamics/b2Fixture.h"

class b2World;
class b2Body;
class b2Contact;
class b2Joint;
struct b2JointEdge;
struct b2ContactEdge;

enum b2BodyType
{
    b2_staticBody = 0,
    b2_kinematicBody = 1,
    b2_dynamicBody = 2
};

// What the mass computation asks of the component that owns a body.
class b2BodyOwner
{
public:
    // True makes ResetMassData send its clamped result to SetOwnerMass. GetOwnerMass is read in
    // either case, so it should return the value just set.
    virtual bool UsesAutoMass() const = 0;
    virtual float32 GetOwnerMass() const = 0;
    virtual void SetOwnerMass(float32 mass) = 0;
    // An implementation that returns true must have written the output, because the caller then
    // uses it directly; on false the output is ignored.
    virtual bool HasExplicitCenterOfMass(b2Vec2* center) const = 0;
    virtual bool HasExplicitInertia(float32* inertia) const = 0;
    // Re-applies the owner's motion constraints after the mass changed.
    virtual void ApplyMotionConstraints() = 0;

protected:
    // Protected and non-virtual: a body refers to its owner without owning it, and cannot delete
    // it through this interface.
    ~b2BodyOwner() = default;
};

// The defaults describe an active static body at the origin. The type has to be set for a body
// that should move, and the awake setting has no effect on a static one.
struct b2BodyDef
{
    b2BodyType type = b2_staticBody;
    b2Vec2 position = b2Vec2(0.0f, 0.0f);
    float32 angle = 0.0f;
    b2Vec2 linearVelocity = b2Vec2(0.0f, 0.0f);
    float32 angularVelocity = 0.0f;
    float32 linearDamping = 0.0f;
    float32 angularDamping = 0.0f;
    bool allowSleep = true;
    bool awake = true;
    bool fixedRotation = false;
    bool bullet = false;
    bool active = true;
    b2BodyOwner* owner = nullptr;
    float32 gravityScale = 1.0f;
};

class b2Body
{
public:
    // Passing false for resetMass lets several fixtures be added with a single ResetMassData at
    // the end; until then the mass data does not reflect them.
    b2Fixture* CreateFixture(const b2FixtureDef* def, bool resetMass = true);
    b2Fixture* CreateFixture(const b2Shape* shape, float32 density);
    void DestroyFixture(b2Fixture* fixture, bool resetMass = true);

    void SetTransform(const b2Vec2& position, float32 angle);
    const b2Transform& GetTransform() const { return m_xf; }
    const b2Vec2& GetPosition() const { return m_xf.p; }
    // Comes from the sweep instead of the rotation, so full turns set through SetTransform are
    // kept and not wrapped.
    float32 GetAngle() const { return m_sweep.a; }
    const b2Vec2& GetWorldCenter() const { return m_sweep.c; }
    const b2Vec2& GetLocalCenter() const { return m_sweep.localCenter; }
    const b2Sweep& GetSweep() const { return m_sweep; }

    void SetLinearVelocity(const b2Vec2& v);
    const b2Vec2& GetLinearVelocity() const { return m_linearVelocity; }
    void SetAngularVelocity(float32 omega);
    float32 GetAngularVelocity() const { return m_angularVelocity; }

    void ApplyForce(const b2Vec2& force, const b2Vec2& point, bool wake);
    void ApplyForceToCenter(const b2Vec2& force, bool wake);
    void ApplyTorque(float32 torque, bool wake);
    void ApplyLinearImpulse(const b2Vec2& impulse, const b2Vec2& point, bool wake);
    void ApplyAngularImpulse(float32 impulse, bool wake);
    const b2Vec2& GetForce() const { return m_force; }
    float32 GetTorque() const { return m_torque; }

    float32 GetMass() const { return m_mass; }
    // Inertia about the body origin, whereas m_I is about the centre of mass. With m_I 14, mass 4
    // and local centre (3,0) it returns 14 + 4 * 9 = 50.
    float32 GetInertia() const { return m_I + m_mass * b2Dot(m_sweep.localCenter, m_sweep.localCenter); }
    float32 GetInvMass() const { return m_invMass; }
    float32 GetInvInertia() const { return m_invI; }
    void ResetMassData();

    b2Vec2 GetWorldPoint(const b2Vec2& localPoint) const { return b2Mul(m_xf, localPoint); }
    b2Vec2 GetWorldVector(const b2Vec2& localVector) const { return b2Mul(m_xf.q, localVector); }
    b2Vec2 GetLocalPoint(const b2Vec2& worldPoint) const { return b2MulT(m_xf, worldPoint); }
    b2Vec2 GetLocalVector(const b2Vec2& worldVector) const { return b2MulT(m_xf.q, worldVector); }
    // Adds the spin's share at the point. With linear velocity (1,0), angular velocity 2 and a
    // point (0,1) away from the centre, the result is (1,0) + (-2,0) = (-1,0).
    b2Vec2 GetLinearVelocityFromWorldPoint(const b2Vec2& worldPoint) const
    {
        return m_linearVelocity + b2Cross(m_angularVelocity, worldPoint - m_sweep.c);
    }

    float32 GetLinearDamping() const { return m_linearDamping; }
    void SetLinearDamping(float32 d) { m_linearDamping = d; }
    float32 GetAngularDamping() const { return m_angularDamping; }
    void SetAngularDamping(float32 d) { m_angularDamping = d; }
    float32 GetGravityScale() const { return m_gravityScale; }
    void SetGravityScale(float32 scale) { m_gravityScale = scale; }

    void SetType(b2BodyType type);
    b2BodyType GetType() const { return m_type; }
    void SetBullet(bool flag);
    bool IsBullet() const { return (m_flags & e_bulletFlag) != 0; }
    void SetSleepingAllowed(bool flag);
    bool IsSleepingAllowed() const { return (m_flags & e_autoSleepFlag) != 0; }
    // True wakes a non-static body; false, or any call on a static body, puts it to sleep.
    void SetAwake(bool flag);
    bool IsAwake() const { return (m_flags & e_awakeFlag) != 0; }
    void SetActive(bool flag);
    bool IsActive() const { return (m_flags & e_activeFlag) != 0; }
    void SetFixedRotation(bool flag);
    bool IsFixedRotation() const { return (m_flags & e_fixedRotationFlag) != 0; }
    float32 GetSleepTime() const { return m_sleepTime; }
    void SetSleepTime(float32 time) { m_sleepTime = time; }

    b2Fixture* GetFixtureList() { return m_fixtureList; }
    const b2Fixture* GetFixtureList() const { return m_fixtureList; }
    int32 GetFixtureCount() const { return m_fixtureCount; }
    b2JointEdge* GetJointList() { return m_jointList; }
    b2ContactEdge* GetContactList() { return m_contactList; }
    b2Body* GetNext() { return m_next; }
    const b2Body* GetNext() const { return m_next; }
    b2BodyOwner* GetOwner() const { return m_owner; }
    // Stores the pointer only; the new owner's mass settings take effect at the next
    // ResetMassData. The owner must outlive the body or be cleared here first.
    void SetOwner(b2BodyOwner* owner) { m_owner = owner; }
    b2World* GetWorld() { return m_world; }
    int32 GetIslandIndex() const { return m_islandIndex; }

private:
    friend class b2World;
    friend class b2Island;
    friend class b2ContactManager;
    friend class b2ContactSolver;
    friend class b2Contact;
    friend class b2Fixture;
    friend class b2Joint;
    friend class b2WheelJoint;
    friend class b2RevoluteJoint;
    friend class b2PrismaticJoint;
    friend class b2DistanceJoint;
    friend class b2PulleyJoint;
    friend class b2MouseJoint;
    friend class b2GearJoint;
    friend class b2WeldJoint;
    friend class b2FrictionJoint;
    friend class b2RopeJoint;
    friend class b2MotorJoint;

    // Each value is a separate bit of m_flags, so states combine freely. A new flag needs an
    // unused bit that fits into 16 bits.
    enum
    {
        e_islandFlag = 0x0001,
        e_awakeFlag = 0x0002,
        e_autoSleepFlag = 0x0004,
        e_bulletFlag = 0x0008,
        e_fixedRotationFlag = 0x0010,
        e_activeFlag = 0x0020,
    };

    b2Body(const b2BodyDef* bd, b2World* world);
    ~b2Body() = default;
    void SynchronizeFixtures();
    // Derives the origin pose from the centre of mass after the sweep has moved. The rotation must
    // be set first because it turns the local centre that is subtracted.
    void SynchronizeTransform()
    {
        m_xf.q.Set(m_sweep.a);
        m_xf.p = m_sweep.c - b2Mul(m_xf.q, m_sweep.localCenter);
    }
    bool ShouldCollide(const b2Body* other) const;
    // Moves the start of the sweep to the time alpha and then makes the end equal to it, which
    // discards the rest of the motion. The transform is rebuilt to match.
    void Advance(float32 alpha)
    {
        m_sweep.Advance(alpha);
        m_sweep.c = m_sweep.c0;
        m_sweep.a = m_sweep.a0;
        m_xf.q.Set(m_sweep.a);
        m_xf.p = m_sweep.c - b2Mul(m_xf.q, m_sweep.localCenter);
    }
    // Sleep drops motion and pending forces, so a body that wakes again starts from rest.
    void PutToSleep()
    {
        m_flags &= ~e_awakeFlag;
        m_sleepTime = 0.0f;
        m_linearVelocity.SetZero();
        m_angularVelocity = 0.0f;
        m_force.SetZero();
        m_torque = 0.0f;
    }

    b2BodyType m_type;
    uint16 m_flags;
    int32 m_islandIndex;
    b2Transform m_xf;
    // Runs from c0 and a0 at the start of a step to c and a at its end, measured at the centre of
    // mass.
    b2Sweep m_sweep;
    b2Vec2 m_linearVelocity;
    float32 m_angularVelocity;
    b2Vec2 m_force;
    float32 m_torque;
    b2World* m_world;
    // Links of a list of bodies; fixtures, joints and contacts hang on their own lists below.
    b2Body* m_prev;
    b2Body* m_next;
    b2Fixture* m_fixtureList;
    int32 m_fixtureCount;
    // Heads of edge lists. An edge names the body at the other end, so neighbours can be walked
    // without a search through the world.
    b2JointEdge* m_jointList;
    b2ContactEdge* m_contactList;
    // The inverses are stored because the solver multiplies by them; zero stands for infinite mass
    // or inertia. Change them together with their counterparts.
    float32 m_mass, m_invMass;
    float32 m_I, m_invI;
    float32 m_linearDamping;
    float32 m_angularDamping;
    float32 m_gravityScale;
    float32 m_sleepTime;
    b2BodyOwner* m_owner;
};
