/*
 * Declares the record kept for one pair of fixture children: the fixtures and child indices, the
 * manifold, the surface values for the pair and a word of state flags. Creation and destruction go
 * through static functions and a function table indexed by both shape types, while derived classes
 * supply Evaluate. The contact solver is a friend: it copies friction, restitution, tangent speed
 * and radii out of a contact, then writes the solved impulses back into its manifold.
 */
#pragma once
// A contact: one pair of fixture children whose fat boxes overlap. The
// concrete class, chosen from a 5 x 5 table by the two shape types, computes
// the manifold; Update carries impulses over, keeps the touching state and
// reports to the listener.

#include "engine/physics2d/solver/collision/b2Collision.h"
#include "engine/physics2d/solver/dynamics/b2Fixture.h"

class b2Body;
class b2Contact;
class b2BlockAllocator;
class b2ContactListener;

typedef b2Contact* b2ContactCreateFcn(b2Fixture* fixtureA, int32 indexA, b2Fixture* fixtureB, int32 indexB,
                                      b2BlockAllocator* allocator);
typedef void b2ContactDestroyFcn(b2Contact* contact, b2BlockAllocator* allocator);

struct b2ContactRegister
{
    b2ContactCreateFcn* createFcn;
    b2ContactDestroyFcn* destroyFcn;
    bool primary;
};

// A contact embeds two of these, m_nodeA and m_nodeB, so the links live exactly as long as the
// contact and must be unhooked before it is destroyed.
struct b2ContactEdge
{
    b2Body* other;
    b2Contact* contact;
    b2ContactEdge* prev;
    b2ContactEdge* next;
};

class b2Contact
{
public:
    // Each value is a separate bit of m_flags, so setting or clearing one leaves the rest alone.
    // Touching and enabled together give 0x0006; SetEnabled(false) then leaves 0x0002.
    enum
    {
        e_islandFlag = 0x0001,
        e_touchingFlag = 0x0002,
        e_enabledFlag = 0x0004,
        e_filterFlag = 0x0008,
        e_toiFlag = 0x0020,
        e_engineDisabledFlag = 0x0040,
    };

    b2Manifold* GetManifold() { return &m_manifold; }
    const b2Manifold* GetManifold() const { return &m_manifold; }
    void GetWorldManifold(b2WorldManifold* worldManifold) const;
    bool IsTouching() const { return (m_flags & e_touchingFlag) != 0; }
    void SetEnabled(bool flag)
    {
        if (flag)
            m_flags |= e_enabledFlag;
        else
            m_flags &= ~e_enabledFlag;
    }
    bool IsEnabled() const { return (m_flags & e_enabledFlag) != 0; }
    uint32 GetFlags() const { return m_flags; }
    // Uses its own bit rather than e_enabledFlag, so neither switch overwrites the other.
    void SetEngineDisabled(bool flag)
    {
        if (flag)
            m_flags |= e_engineDisabledFlag;
        else
            m_flags &= ~e_engineDisabledFlag;
    }
    bool IsEngineDisabled() const { return (m_flags & e_engineDisabledFlag) != 0; }
    b2Contact* GetNext() { return m_next; }
    const b2Contact* GetNext() const { return m_next; }
    b2Fixture* GetFixtureA() { return m_fixtureA; }
    const b2Fixture* GetFixtureA() const { return m_fixtureA; }
    int32 GetChildIndexA() const { return m_indexA; }
    b2Fixture* GetFixtureB() { return m_fixtureB; }
    const b2Fixture* GetFixtureB() const { return m_fixtureB; }
    int32 GetChildIndexB() const { return m_indexB; }
    // The solver copies friction, restitution and tangent speed in its constructor, so a value set
    // later has no effect on a solver that already exists.
    void SetFriction(float32 friction) { m_friction = friction; }
    float32 GetFriction() const { return m_friction; }
    void SetRestitution(float32 restitution) { m_restitution = restitution; }
    float32 GetRestitution() const { return m_restitution; }
    void SetTangentSpeed(float32 speed) { m_tangentSpeed = speed; }
    float32 GetTangentSpeed() const { return m_tangentSpeed; }
    float32 GetRadiusA() const { return m_radiusA; }
    float32 GetRadiusB() const { return m_radiusB; }
    void FlagForFiltering() { m_flags |= e_filterFlag; }

    // The result goes to the manifold passed in, so a caller may evaluate into storage other than
    // m_manifold.
    virtual void Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB) = 0;
    virtual ~b2Contact() = default;

    // Creates the contact class the two shape types select; null for pairs without one.
    static b2Contact* Create(b2Fixture* fixtureA, int32 indexA, b2Fixture* fixtureB, int32 indexB,
                             b2BlockAllocator* allocator);
    static void Destroy(b2Contact* contact, b2BlockAllocator* allocator);
    void Update(b2ContactListener* listener);

protected:
    friend class b2ContactManager;
    friend class b2World;
    friend class b2ContactSolver;
    friend class b2Body;
    friend class b2Fixture;

    b2Contact(b2Fixture* fixtureA, int32 indexA, b2Fixture* fixtureB, int32 indexB);

    static void AddType(b2ContactCreateFcn* createFcn, b2ContactDestroyFcn* destroyFcn, b2Shape::Type typeA,
                        b2Shape::Type typeB);
    static void InitializeRegisters();

    static b2ContactRegister s_registers[b2Shape::e_typeCount][b2Shape::e_typeCount];
    static bool s_initialized;

    uint32 m_flags;
    b2Contact* m_prev;
    b2Contact* m_next;
    b2ContactEdge m_nodeA;
    b2ContactEdge m_nodeB;
    b2Fixture* m_fixtureA;
    b2Fixture* m_fixtureB;
    int32 m_indexA;
    int32 m_indexB;
    // Carries impulses from one solver to the next: the solver's constructor reads them and
    // StoreImpulses overwrites them.
    b2Manifold m_manifold;
    float32 m_radiusA;
    float32 m_radiusB;
    int32 m_toiCount;
    float32 m_toi;
    float32 m_friction;
    float32 m_restitution;
    float32 m_tangentSpeed;
};

// The contact's mixing rules.
inline float32 b2MixFriction(float32 friction1, float32 friction2)
{
    // Geometric mean: 0.25 and 1.0 give 0.5, and a zero on either side makes the pair
    // frictionless. The product must not be negative.
    return b2Sqrt(friction1 * friction2);
}
inline float32 b2MixRestitution(float32 restitution1, float32 restitution2)
{
    // The larger value wins, so 0.0 against 0.8 gives 0.8 and one bouncy surface is enough.
    return restitution1 > restitution2 ? restitution1 : restitution2;
}
