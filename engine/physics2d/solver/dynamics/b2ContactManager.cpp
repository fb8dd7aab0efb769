/*
 * Keeps the set of contacts in step with the broad phase. FindNewContacts has the broad phase
 * report pairs to AddPair, which rejects duplicates and filtered pairs and links the rest; Collide
 * later rechecks, updates or removes them. A contact sits in three lists at once, the manager's
 * own and one per body, and AddPair and Destroy must keep all three and the count consistent. Both
 * filtering stages ask the bodies first and the contact filter second.
 */
#include "engine/physics2d/solver/dynamics/b2ContactManager.h"

#include "engine/physics2d/solver/contacts/b2Contact.h"
#include "engine/physics2d/solver/dynamics/b2Body.h"
#include "engine/physics2d/solver/dynamics/b2Fixture.h"
#include "engine/physics2d/solver/dynamics/b2WorldCallbacks.h"

// Shared defaults that a new manager points to until others are assigned.
b2ContactFilter b2_defaultFilter;
b2ContactListener b2_defaultListener;

bool b2ContactFilter::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    const b2Filter& filterA = fixtureA->GetFilterData();
    const b2Filter& filterB = fixtureB->GetFilterData();
    // A shared nonzero group overrides the masks: positive collides, negative does not. Otherwise
    // both sides must accept each other. If A has category 2 and mask 4, and B has category 4 and
    // mask 1, A accepts B but 2 & 1 is 0, so they do not collide.
    if (filterA.groupIndex == filterB.groupIndex && filterA.groupIndex != 0)
        return filterA.groupIndex > 0;
    return (filterA.maskBits & filterB.categoryBits) != 0 && (filterA.categoryBits & filterB.maskBits) != 0;
}

b2ContactManager::b2ContactManager()
{
    m_contactList = nullptr;
    m_contactCount = 0;
    m_contactFilter = &b2_defaultFilter;
    m_contactListener = &b2_defaultListener;
    m_allocator = nullptr;
}

void b2ContactManager::Destroy(b2Contact* c)
{
    b2Fixture* fixtureA = c->GetFixtureA();
    b2Fixture* fixtureB = c->GetFixtureB();
    b2Body* bodyA = fixtureA->GetBody();
    b2Body* bodyB = fixtureB->GetBody();
    // The listener is told before any unlinking, while the contact is still complete. A contact
    // that was not touching ends silently.
    if (m_contactListener && c->IsTouching())
        m_contactListener->EndContact(c);
    if (c->m_prev)
        c->m_prev->m_next = c->m_next;
    if (c->m_next)
        c->m_next->m_prev = c->m_prev;
    if (c == m_contactList)
        m_contactList = c->m_next;
    // The edges are embedded in the contact, so both must leave their body's list before its
    // memory is released below.
    if (c->m_nodeA.prev)
        c->m_nodeA.prev->next = c->m_nodeA.next;
    if (c->m_nodeA.next)
        c->m_nodeA.next->prev = c->m_nodeA.prev;
    if (&c->m_nodeA == bodyA->m_contactList)
        bodyA->m_contactList = c->m_nodeA.next;
    if (c->m_nodeB.prev)
        c->m_nodeB.prev->next = c->m_nodeB.next;
    if (c->m_nodeB.next)
        c->m_nodeB.next->prev = c->m_nodeB.prev;
    if (&c->m_nodeB == bodyB->m_contactList)
        bodyB->m_contactList = c->m_nodeB.next;
    b2Contact::Destroy(c, m_allocator);
    --m_contactCount;
}

void b2ContactManager::Collide()
{
    b2Contact* c = m_contactList;
    while (c)
    {
        b2Fixture* fixtureA = c->GetFixtureA();
        b2Fixture* fixtureB = c->GetFixtureB();
        int32 indexA = c->GetChildIndexA();
        int32 indexB = c->GetChildIndexB();
        b2Body* bodyA = fixtureA->GetBody();
        b2Body* bodyB = fixtureB->GetBody();
        // Set when filtering has to be repeated. The check comes before the sleep test, so a
        // contact between sleeping bodies can be removed too.
        if (c->m_flags & b2Contact::e_filterFlag)
        {
            if (!bodyB->ShouldCollide(bodyA))
            {
                b2Contact* cNuke = c;
                // The successor has to be fetched before Destroy, which frees the contact.
                c = cNuke->GetNext();
                Destroy(cNuke);
                continue;
            }
            if (m_contactFilter && !m_contactFilter->ShouldCollide(fixtureA, fixtureB))
            {
                b2Contact* cNuke = c;
                c = cNuke->GetNext();
                Destroy(cNuke);
                continue;
            }
            c->m_flags &= ~b2Contact::e_filterFlag;
        }
        // At least one body must be awake and non-static. Otherwise the contact is kept as it is,
        // without an overlap test or update.
        bool activeA = bodyA->IsAwake() && bodyA->m_type != b2_staticBody;
        bool activeB = bodyB->IsAwake() && bodyB->m_type != b2_staticBody;
        if (!activeA && !activeB)
        {
            c = c->GetNext();
            continue;
        }
        int32 proxyIdA = fixtureA->m_proxies[indexA].proxyId;
        int32 proxyIdB = fixtureB->m_proxies[indexB].proxyId;
        // Tests the broad-phase boxes, not the exact shapes, so a contact can persist while the
        // shapes are apart.
        if (!m_broadPhase.TestOverlap(proxyIdA, proxyIdB))
        {
            b2Contact* cNuke = c;
            c = cNuke->GetNext();
            Destroy(cNuke);
            continue;
        }
        c->Update(m_contactListener);
        c = c->GetNext();
    }
}

void b2ContactManager::FindNewContacts()
{
    m_broadPhase.UpdatePairs(this);
}

void b2ContactManager::AddPair(void* proxyUserDataA, void* proxyUserDataB)
{
    b2FixtureProxy* proxyA = static_cast<b2FixtureProxy*>(proxyUserDataA);
    b2FixtureProxy* proxyB = static_cast<b2FixtureProxy*>(proxyUserDataB);
    b2Fixture* fixtureA = proxyA->fixture;
    b2Fixture* fixtureB = proxyB->fixture;
    int32 indexA = proxyA->childIndex;
    int32 indexB = proxyB->childIndex;
    b2Body* bodyA = fixtureA->GetBody();
    b2Body* bodyB = fixtureB->GetBody();
    // Fixtures of one body do not collide with each other.
    if (bodyA == bodyB)
        return;
    // A pair may be reported again while its contact exists. Both orders are compared because the
    // stored contact can hold the fixtures swapped; the child indices matter since one fixture can
    // have several proxies.
    for (b2ContactEdge* edge = bodyB->GetContactList(); edge; edge = edge->next)
    {
        if (edge->other != bodyA)
            continue;
        b2Fixture* fA = edge->contact->GetFixtureA();
        b2Fixture* fB = edge->contact->GetFixtureB();
        int32 iA = edge->contact->GetChildIndexA();
        int32 iB = edge->contact->GetChildIndexB();
        if (fA == fixtureA && fB == fixtureB && iA == indexA && iB == indexB)
            return;
        if (fA == fixtureB && fB == fixtureA && iA == indexB && iB == indexA)
            return;
    }
    if (!bodyB->ShouldCollide(bodyA))
        return;
    if (m_contactFilter && !m_contactFilter->ShouldCollide(fixtureA, fixtureB))
        return;
    b2Contact* c = b2Contact::Create(fixtureA, indexA, fixtureB, indexB, m_allocator);
    if (!c)
        return;
    // Creation may swap the fixtures, so they and their bodies are read again before the edges are
    // linked to the right bodies.
    fixtureA = c->GetFixtureA();
    fixtureB = c->GetFixtureB();
    bodyA = fixtureA->GetBody();
    bodyB = fixtureB->GetBody();
    c->m_prev = nullptr;
    c->m_next = m_contactList;
    if (m_contactList)
        m_contactList->m_prev = c;
    m_contactList = c;
    // Each node goes to the front of its own body's list and names the opposite body, which is
    // what the duplicate search above compares.
    c->m_nodeA.contact = c;
    c->m_nodeA.other = bodyB;
    c->m_nodeA.prev = nullptr;
    c->m_nodeA.next = bodyA->m_contactList;
    if (bodyA->m_contactList)
        bodyA->m_contactList->prev = &c->m_nodeA;
    bodyA->m_contactList = &c->m_nodeA;
    c->m_nodeB.contact = c;
    c->m_nodeB.other = bodyA;
    c->m_nodeB.prev = nullptr;
    c->m_nodeB.next = bodyB->m_contactList;
    if (bodyB->m_contactList)
        bodyB->m_contactList->prev = &c->m_nodeB;
    bodyB->m_contactList = &c->m_nodeB;
    bool sensorA = fixtureA->IsSensor();
    bool sensorB = fixtureB->IsSensor();
    // Solid pairs wake both bodies, and so does a sensor on a static body. A sensor on a moving
    // body meeting a solid fixture wakes neither.
    if ((!sensorA && !sensorB) || (sensorA && bodyA->GetType() == b2_staticBody) ||
        (sensorB && bodyB->GetType() == b2_staticBody))
    {
        bodyA->SetAwake(true);
        bodyB->SetAwake(true);
    }
    ++m_contactCount;
}

void b2ContactManager::DestroyAllContacts()
{
    // Drops buffered moves first, so proxies queued earlier do not produce pairs at the next
    // update.
    m_broadPhase.ClearMoveBuffer();
    // Destroy advances m_contactList when it removes the head, which is what ends this loop.
    while (m_contactList)
        Destroy(m_contactList);
}
