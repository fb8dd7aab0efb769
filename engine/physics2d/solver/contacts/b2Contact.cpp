// Index: contact classes (one per shape pair); registration table; contact
// base (construction, create/destroy, update).
#include "engine/physics2d/solver/contacts/b2Contact.h"

#include <new>

#include "engine/physics2d/solver/common/b2BlockAllocator.h"
#include "engine/physics2d/solver/dynamics/b2Body.h"
#include "engine/physics2d/solver/dynamics/b2WorldCallbacks.h"

namespace
{

// A segment as the two-vertex polygon the rounded routine collides.
void SegmentPolygon(b2PolygonShape* polygon, const b2Vec2& p1, const b2Vec2& p2, float32 radius)
{
    polygon->SetAsSegment(p1, p2);
    // Written after SetAsSegment so that the given radius is the one that remains.
    polygon->m_radius = radius;
}

// Constructs a contact of type T in block allocator memory. Each instantiation has the signature
// of the creation function pointer, which lets the registration table hold one per contact class.
template <typename T>
b2Contact* CreateContact(b2Fixture* fixtureA, int32 indexA, b2Fixture* fixtureB, int32 indexB,
                         b2BlockAllocator* allocator)
{
    void* mem = allocator->Allocate(sizeof(T));
    return new (mem) T(fixtureA, indexA, fixtureB, indexB);
}

// Counterpart of CreateContact, and T must be the class the contact was created as. The destructor
// runs before Free, which overwrites the start of the block with its list link, and sizeof(T) has
// to match the size allocated so that the block returns to the right class.
template <typename T> void DestroyContact(b2Contact* contact, b2BlockAllocator* allocator)
{
    static_cast<T*>(contact)->~T();
    allocator->Free(contact, sizeof(T));
}

// Shared base of the contact classes below; it inherits the constructors of b2Contact so that they
// can pass on fixtures and child indices.
class b2ContactAccess : public b2Contact
{
public:
    using b2Contact::b2Contact;
};

// Declares a contact class whose constructor keeps a child index only where the matching keep
// argument is true and stores 0 otherwise. With indexA = 3, a chain contact remembers 3 and a
// circle contact 0. Evaluate is defined separately for each class.
#define ORVEX_CONTACT_CLASS(Name, keepA, keepB)                                                                        \
    class Name : public b2ContactAccess                                                                                \
    {                                                                                                                  \
    public:                                                                                                            \
        Name(b2Fixture* fixtureA, int32 indexA, b2Fixture* fixtureB, int32 indexB)                                     \
            : b2ContactAccess(fixtureA, (keepA) ? indexA : 0, fixtureB, (keepB) ? indexB : 0)                          \
        {                                                                                                              \
        }                                                                                                              \
        void Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB) override;                  \
    };

// The order of shapes in a class name is the order of its fixtures: A is the first shape and B the
// second. The chain classes keep their indices because their Evaluate needs m_indexA to pick the
// segment.
ORVEX_CONTACT_CLASS(b2CircleContact, false, false)
ORVEX_CONTACT_CLASS(b2EdgeAndCircleContact, false, false)
ORVEX_CONTACT_CLASS(b2EdgeAndPolygonContact, false, false)
ORVEX_CONTACT_CLASS(b2PolygonAndCircleContact, false, false)
ORVEX_CONTACT_CLASS(b2PolygonContact, false, false)
ORVEX_CONTACT_CLASS(b2ChainAndCircleContact, true, true)
ORVEX_CONTACT_CLASS(b2ChainAndPolygonContact, true, true)
ORVEX_CONTACT_CLASS(b2CapsuleContact, false, false)
ORVEX_CONTACT_CLASS(b2CapsuleAndCircleContact, false, false)
ORVEX_CONTACT_CLASS(b2PolygonAndCapsuleContact, false, false)
ORVEX_CONTACT_CLASS(b2EdgeAndCapsuleContact, false, false)
ORVEX_CONTACT_CLASS(b2ChainAndCapsuleContact, true, true)

#undef ORVEX_CONTACT_CLASS

void b2CircleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    // The unchecked casts here and in the other Evaluate methods rely on Create, which passes the
    // fixtures in the order their types were registered.
    b2CollideCircles(manifold, static_cast<b2CircleShape*>(m_fixtureA->GetShape()), xfA,
                     static_cast<b2CircleShape*>(m_fixtureB->GetShape()), xfB);
}

void b2EdgeAndCircleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    b2CollideEdgeAndCircle(manifold, static_cast<b2EdgeShape*>(m_fixtureA->GetShape()), xfA,
                           static_cast<b2CircleShape*>(m_fixtureB->GetShape()), xfB);
}

void b2EdgeAndPolygonContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    b2CollideEdgeAndPolygon(manifold, static_cast<b2EdgeShape*>(m_fixtureA->GetShape()), xfA,
                            static_cast<b2PolygonShape*>(m_fixtureB->GetShape()), xfB);
}

void b2PolygonAndCircleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    b2CollidePolygonAndCircle(manifold, static_cast<b2PolygonShape*>(m_fixtureA->GetShape()), xfA,
                              static_cast<b2CircleShape*>(m_fixtureB->GetShape()), xfB, false);
}

void b2PolygonContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    const b2PolygonShape* a = static_cast<b2PolygonShape*>(m_fixtureA->GetShape());
    const b2PolygonShape* b = static_cast<b2PolygonShape*>(m_fixtureB->GetShape());
    // The plain routine is used only if neither radius exceeds b2_polygonRadius. At its initial
    // value of 0.01, two polygons of radius 0.01 take the first branch, while a radius of 0.1 on
    // either one selects the rounded routine. The limit is read on each call, so a change of the
    // tuning value can switch the branch.
    if (a->m_radius <= b2_polygonRadius && b->m_radius <= b2_polygonRadius)
        b2CollidePolygons(manifold, a, xfA, b, xfB);
    else
        b2CollideRoundedPolygons(manifold, a, xfA, b, xfB);
}

void b2ChainAndCircleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    const b2ChainShape* chain = static_cast<b2ChainShape*>(m_fixtureA->GetShape());
    // Temporary edge for the one chain segment this contact covers; it lives on the stack and is
    // needed only during the call.
    b2EdgeShape edge;
    chain->GetChildEdge(&edge, m_indexA);
    b2CollideEdgeAndCircle(manifold, &edge, xfA, static_cast<b2CircleShape*>(m_fixtureB->GetShape()), xfB);
}

void b2ChainAndPolygonContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    const b2ChainShape* chain = static_cast<b2ChainShape*>(m_fixtureA->GetShape());
    const b2PolygonShape* polygon = static_cast<b2PolygonShape*>(m_fixtureB->GetShape());
    // Same radius test as for two polygons, with the chain's radius in place of the first
    // polygon's.
    if (chain->m_radius <= b2_polygonRadius && polygon->m_radius <= b2_polygonRadius)
    {
        b2EdgeShape edge;
        chain->GetChildEdge(&edge, m_indexA);
        b2CollideEdgeAndPolygon(manifold, &edge, xfA, polygon, xfB);
        return;
    }
    b2PolygonShape segment;
    // The segment of child i joins vertices i and i + 1, so child 2 uses vertices 2 and 3. Both
    // are in the chain's local coordinates, which is why xfA is still passed on.
    SegmentPolygon(&segment, chain->m_vertices[m_indexA], chain->m_vertices[m_indexA + 1], chain->m_radius);
    b2CollideRoundedPolygons(manifold, &segment, xfA, polygon, xfB);
}

// Treats each capsule as a two-vertex polygon that carries the capsule's radius. There is no
// radius test, so the rounded routine handles even thin capsules.
void b2CapsuleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    const b2CapsuleShape* a = static_cast<b2CapsuleShape*>(m_fixtureA->GetShape());
    const b2CapsuleShape* b = static_cast<b2CapsuleShape*>(m_fixtureB->GetShape());
    b2PolygonShape polyA, polyB;
    SegmentPolygon(&polyA, a->m_vertex1, a->m_vertex2, a->m_radius);
    SegmentPolygon(&polyB, b->m_vertex1, b->m_vertex2, b->m_radius);
    b2CollideRoundedPolygons(manifold, &polyA, xfA, &polyB, xfB);
}

// Only the capsule needs converting; the circle goes directly to the routine that polygons use
// against circles.
void b2CapsuleAndCircleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    const b2CapsuleShape* a = static_cast<b2CapsuleShape*>(m_fixtureA->GetShape());
    b2PolygonShape polyA;
    SegmentPolygon(&polyA, a->m_vertex1, a->m_vertex2, a->m_radius);
    b2CollidePolygonAndCircle(manifold, &polyA, xfA, static_cast<b2CircleShape*>(m_fixtureB->GetShape()), xfB, false);
}

void b2PolygonAndCapsuleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    const b2CapsuleShape* b = static_cast<b2CapsuleShape*>(m_fixtureB->GetShape());
    b2PolygonShape polyB;
    SegmentPolygon(&polyB, b->m_vertex1, b->m_vertex2, b->m_radius);
    // The polygon keeps its own shape and radius; just the capsule is rebuilt as a segment.
    b2CollideRoundedPolygons(manifold, static_cast<b2PolygonShape*>(m_fixtureA->GetShape()), xfA, &polyB, xfB);
}

// Both shapes are segments with a radius, so this works like two capsules, using just the edge's
// two end vertices and its radius.
void b2EdgeAndCapsuleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    const b2EdgeShape* a = static_cast<b2EdgeShape*>(m_fixtureA->GetShape());
    const b2CapsuleShape* b = static_cast<b2CapsuleShape*>(m_fixtureB->GetShape());
    b2PolygonShape polyA, polyB;
    SegmentPolygon(&polyA, a->m_vertex1, a->m_vertex2, a->m_radius);
    SegmentPolygon(&polyB, b->m_vertex1, b->m_vertex2, b->m_radius);
    b2CollideRoundedPolygons(manifold, &polyA, xfA, &polyB, xfB);
}

void b2ChainAndCapsuleContact::Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB)
{
    const b2ChainShape* a = static_cast<b2ChainShape*>(m_fixtureA->GetShape());
    const b2CapsuleShape* b = static_cast<b2CapsuleShape*>(m_fixtureB->GetShape());
    b2PolygonShape polyA, polyB;
    // Takes the chain segment straight from the vertex array, as in the rounded branch of the
    // chain and polygon contact.
    SegmentPolygon(&polyA, a->m_vertices[m_indexA], a->m_vertices[m_indexA + 1], a->m_radius);
    SegmentPolygon(&polyB, b->m_vertex1, b->m_vertex2, b->m_radius);
    b2CollideRoundedPolygons(manifold, &polyA, xfA, &polyB, xfB);
}

} // namespace

// Indexed by the shape types of the two fixtures. Static storage starts zeroed, so a pair that is
// never registered has a null createFcn, which Create tests for.
b2ContactRegister b2Contact::s_registers[b2Shape::e_typeCount][b2Shape::e_typeCount];
bool b2Contact::s_initialized = false;

// Registers each supported pair once, with the types in the order that the class's Evaluate casts
// them. Swapping the two types in a line would make those casts wrong. Pairs made only of edges
// and chains are not registered, so Create returns null for them.
void b2Contact::InitializeRegisters()
{
    AddType(CreateContact<b2CircleContact>, DestroyContact<b2CircleContact>, b2Shape::e_circle, b2Shape::e_circle);
    AddType(CreateContact<b2PolygonAndCircleContact>, DestroyContact<b2PolygonAndCircleContact>, b2Shape::e_polygon,
            b2Shape::e_circle);
    AddType(CreateContact<b2PolygonContact>, DestroyContact<b2PolygonContact>, b2Shape::e_polygon, b2Shape::e_polygon);
    AddType(CreateContact<b2EdgeAndCircleContact>, DestroyContact<b2EdgeAndCircleContact>, b2Shape::e_edge,
            b2Shape::e_circle);
    AddType(CreateContact<b2EdgeAndPolygonContact>, DestroyContact<b2EdgeAndPolygonContact>, b2Shape::e_edge,
            b2Shape::e_polygon);
    AddType(CreateContact<b2ChainAndCircleContact>, DestroyContact<b2ChainAndCircleContact>, b2Shape::e_chain,
            b2Shape::e_circle);
    AddType(CreateContact<b2ChainAndPolygonContact>, DestroyContact<b2ChainAndPolygonContact>, b2Shape::e_chain,
            b2Shape::e_polygon);
    AddType(CreateContact<b2CapsuleContact>, DestroyContact<b2CapsuleContact>, b2Shape::e_capsule, b2Shape::e_capsule);
    AddType(CreateContact<b2CapsuleAndCircleContact>, DestroyContact<b2CapsuleAndCircleContact>, b2Shape::e_capsule,
            b2Shape::e_circle);
    AddType(CreateContact<b2PolygonAndCapsuleContact>, DestroyContact<b2PolygonAndCapsuleContact>, b2Shape::e_polygon,
            b2Shape::e_capsule);
    AddType(CreateContact<b2EdgeAndCapsuleContact>, DestroyContact<b2EdgeAndCapsuleContact>, b2Shape::e_edge,
            b2Shape::e_capsule);
    AddType(CreateContact<b2ChainAndCapsuleContact>, DestroyContact<b2ChainAndCapsuleContact>, b2Shape::e_chain,
            b2Shape::e_capsule);
}

// Fills the entry for (type1, type2) and, for different types, the mirrored one with primary set
// to false. Registering polygon and circle thus makes circle and polygon available too, with a
// mark telling Create to swap the fixtures.
void b2Contact::AddType(b2ContactCreateFcn* createFcn, b2ContactDestroyFcn* destroyFcn, b2Shape::Type type1,
                        b2Shape::Type type2)
{
    s_registers[type1][type2].createFcn = createFcn;
    s_registers[type1][type2].destroyFcn = destroyFcn;
    s_registers[type1][type2].primary = true;
    // For equal types the mirrored entry is the same one, and writing it would clear the primary
    // mark just set.
    if (type1 != type2)
    {
        s_registers[type2][type1].createFcn = createFcn;
        s_registers[type2][type1].destroyFcn = destroyFcn;
        s_registers[type2][type1].primary = false;
    }
}

// Builds the contact for a pair of fixtures, or returns null if the pair has no contact class. The
// result may hold the fixtures in the opposite order, so callers should read A and B from the
// contact and not assume their own arguments' order. It is not linked into any list here.
b2Contact* b2Contact::Create(b2Fixture* fixtureA, int32 indexA, b2Fixture* fixtureB, int32 indexB,
                             b2BlockAllocator* allocator)
{
    // The table is filled on the first call, so no separate setup is needed.
    if (!s_initialized)
    {
        InitializeRegisters();
        s_initialized = true;
    }
    int32 type1 = fixtureA->GetType();
    int32 type2 = fixtureB->GetType();
    // Keeps the types within the table before they are used as indices.
    if (type1 < 0 || type1 >= b2Shape::e_typeCount || type2 < 0 || type2 >= b2Shape::e_typeCount)
        return nullptr;
    b2ContactCreateFcn* createFcn = s_registers[type1][type2].createFcn;
    if (!createFcn)
        return nullptr;
    if (s_registers[type1][type2].primary)
        return createFcn(fixtureA, indexA, fixtureB, indexB, allocator);
    // Mirrored pair: fixtures and child indices are swapped together, so each index stays with its
    // own fixture. A circle and a polygon arrive here and become a contact with the polygon as A.
    return createFcn(fixtureB, indexB, fixtureA, indexA, allocator);
}

// Both fixtures and their bodies must still exist, as their types select the destroy function and
// the bodies may be woken. No listener is called from here, and the caller must not use the
// contact afterwards.
void b2Contact::Destroy(b2Contact* contact, b2BlockAllocator* allocator)
{
    b2Fixture* fixtureA = contact->m_fixtureA;
    b2Fixture* fixtureB = contact->m_fixtureB;
    // Bodies that were pressing on each other must wake, since the support between them is going
    // away. Sensors never carried any load.
    if (contact->m_manifold.pointCount > 0 && !fixtureA->IsSensor() && !fixtureB->IsSensor())
    {
        fixtureA->GetBody()->SetAwake(true);
        fixtureB->GetBody()->SetAwake(true);
    }
    b2Shape::Type typeA = fixtureA->GetType();
    b2Shape::Type typeB = fixtureB->GetType();
    s_registers[typeA][typeB].destroyFcn(contact, allocator);
}

// Puts the contact in a neutral state: enabled, not touching, without points and outside all
// lists.
b2Contact::b2Contact(b2Fixture* fA, int32 indexA, b2Fixture* fB, int32 indexB)
{
    m_flags = e_enabledFlag;
    m_fixtureA = fA;
    m_fixtureB = fB;
    m_indexA = indexA;
    m_indexB = indexB;
    m_manifold.pointCount = 0;
    m_prev = nullptr;
    m_next = nullptr;
    m_nodeA.contact = nullptr;
    m_nodeA.prev = nullptr;
    m_nodeA.next = nullptr;
    m_nodeA.other = nullptr;
    m_nodeB.contact = nullptr;
    m_nodeB.prev = nullptr;
    m_nodeB.next = nullptr;
    m_nodeB.other = nullptr;
    m_toiCount = 0;
    m_toi = 1.0f;
    // Mixed once at construction; Update refreshes the radii but not friction or restitution, so
    // later changes to the fixtures' values do not arrive through it.
    m_friction = b2MixFriction(m_fixtureA->m_friction, m_fixtureB->m_friction);
    m_restitution = b2MixRestitution(m_fixtureA->m_restitution, m_fixtureB->m_restitution);
    m_tangentSpeed = 0.0f;
    m_radiusA = m_fixtureA->GetShape()->m_radius;
    m_radiusB = m_fixtureB->GetShape()->m_radius;
}

// Combines the stored manifold with the bodies' current transforms, so the result follows bodies
// that have moved since the last Update, while the manifold itself stays as it was.
void b2Contact::GetWorldManifold(b2WorldManifold* worldManifold) const
{
    const b2Body* bodyA = m_fixtureA->GetBody();
    const b2Body* bodyB = m_fixtureB->GetBody();
    worldManifold->Initialize(&m_manifold, bodyA->GetTransform(), m_radiusA, bodyB->GetTransform(), m_radiusB);
}

// Recomputes the contact for the current transforms, carries impulses over from the previous
// manifold, updates the touching flag and then informs the listener. The order matters: callbacks
// see the new manifold and flag.
void b2Contact::Update(b2ContactListener* listener)
{
    // Copied before Evaluate overwrites it; the copy supplies the old impulses and is what
    // PreSolve receives.
    b2Manifold oldManifold = m_manifold;
    // Sets the enabled flag again on each update, so clearing that flag lasts only until the next
    // one unless e_engineDisabledFlag is set.
    if ((m_flags & e_engineDisabledFlag) == 0)
        m_flags |= e_enabledFlag;
    bool touching = false;
    bool wasTouching = (m_flags & e_touchingFlag) == e_touchingFlag;
    bool sensorA = m_fixtureA->IsSensor();
    bool sensorB = m_fixtureB->IsSensor();
    bool sensor = sensorA || sensorB;
    b2Body* bodyA = m_fixtureA->GetBody();
    b2Body* bodyB = m_fixtureB->GetBody();
    const b2Transform& xfA = bodyA->GetTransform();
    const b2Transform& xfB = bodyB->GetTransform();
    if (sensor)
    {
        // Sensors only need a yes or no answer, so no manifold is computed.
        touching = b2TestOverlap(m_fixtureA->GetShape(), m_indexA, m_fixtureB->GetShape(), m_indexB, xfA, xfB);
        // With no points, a sensor contact also fails the wake-up test in Destroy.
        m_manifold.pointCount = 0;
    }
    else
    {
        // Shape radii can change after creation; refreshing them keeps GetWorldManifold in line
        // with the shapes Evaluate uses.
        m_radiusA = m_fixtureA->GetShape()->m_radius;
        m_radiusB = m_fixtureB->GetShape()->m_radius;
        Evaluate(&m_manifold, xfA, xfB);
        touching = m_manifold.pointCount > 0;
        // Gives points that persist between updates their accumulated impulses, matched by id key.
        // If the old manifold had key 7 with a normal impulse of 2 and the new one has keys 7 and
        // 8, the first gets 2 and the second starts at 0.
        for (int32 i = 0; i < m_manifold.pointCount; ++i)
        {
            b2ManifoldPoint* mp2 = m_manifold.points + i;
            mp2->normalImpulse = 0.0f;
            mp2->tangentImpulse = 0.0f;
            b2ContactID id2 = mp2->id;
            for (int32 j = 0; j < oldManifold.pointCount; ++j)
            {
                b2ManifoldPoint* mp1 = oldManifold.points + j;
                if (mp1->id.key == id2.key)
                {
                    mp2->normalImpulse = mp1->normalImpulse;
                    mp2->tangentImpulse = mp1->tangentImpulse;
                    break;
                }
            }
        }
        // Starting or ending a touch changes the forces on both bodies, so a sleeping one must
        // wake. Sensor contacts skip this and never wake a body here.
        if (touching != wasTouching)
        {
            bodyA->SetAwake(true);
            bodyB->SetAwake(true);
        }
    }
    if (touching)
        m_flags |= e_touchingFlag;
    else
        m_flags &= ~e_touchingFlag;
    // The flag and manifold are already up to date, so a null listener loses only the
    // notifications.
    if (!listener)
        return;
    // Begin and end fire only on a change of state, and also for sensors.
    if (!wasTouching && touching)
        listener->BeginContact(this);
    if (wasTouching && !touching)
        listener->EndContact(this);
    // Runs on every update while touching, directly after BeginContact on the first one, and never
    // for sensors. The contact must therefore survive the BeginContact callback.
    if (!sensor && touching)
        listener->PreSolve(this, &oldManifold);
}
