/*
 * Lets effectors decide which colliders theirs may touch, and passes on the contacts that follow.
 * For filtering, each collider of a pair is asked about the other and both must agree. For contact
 * events, the sides are visited in turn, and each effector gets a record seen from its own
 * collider. Accepted records stay in the effector's m_Contacts from begin to end, so an end must
 * follow, or the list keeps a stale contact pointer.
 */
#include "engine/physics2d/Effector2D.h"

#include "engine/objects/GameObject.h"
#include "engine/physics2d/colliders/Collider2D.h"
#include "engine/physics2d/solver/contacts/b2Contact.h"
#include "engine/physics2d/solver/dynamics/b2Fixture.h"

namespace
{
// Tests one direction only. An unmarked collider passes, and so does an effector that doesn't use
// its mask. With the mask in use, an excluded collider is refused before its layer is looked at.
bool OneSideAllows(const Collider2D& self, const Collider2D& other)
{
    if (!self.m_UsedByEffector)
        return true;
    const Effector2D* effector = self.GetEffector();
    if (!effector)
        return false;
    if (!effector->m_UseColliderMask)
        return true;
    if (effector->IsExcluded(other))
        return false;
    int layer = int(other.GetGameObject().GetLayer());
    // The range check comes first because shifting by 32 or more is undefined. Mask 5 has bits 0
    // and 2, so layer 2 passes (5 & 4 = 4) and layer 1 fails. The default mask of -1 has all 32
    // bits set.
    return layer >= 0 && layer < 32 && (uint32_t(effector->m_ColliderMask) & (1u << layer)) != 0;
}

Collider2D* ColliderOf(b2Fixture* fixture)
{
    return fixture ? static_cast<Collider2D*>(fixture->GetUserData()) : nullptr;
}

// Takes the body from the first fixture and gives null for a collider without fixtures.
b2Body* FirstFixtureBody(const Collider2D& collider)
{
    const dynamic_array<b2Fixture*>& fixtures = collider.GetFixtures();
    return fixtures.empty() ? nullptr : fixtures[0]->GetBody();
}

// Both fixtures must have a collider, as they are dereferenced unchecked; ForEachEffectorSide
// makes sure of that.
EffectorContact2D MakeRecord(b2Contact* contact, bool ownIsA)
{
    b2Fixture* own = ownIsA ? contact->GetFixtureA() : contact->GetFixtureB();
    b2Fixture* other = ownIsA ? contact->GetFixtureB() : contact->GetFixtureA();
    EffectorContact2D r;
    r.collider = ColliderOf(own);
    r.body = FirstFixtureBody(*r.collider);
    r.fixture = own;
    r.childIndex = ownIsA ? contact->GetChildIndexA() : contact->GetChildIndexB();
    r.otherCollider = ColliderOf(other);
    r.otherBody = FirstFixtureBody(*r.otherCollider);
    r.otherFixture = other;
    r.otherChildIndex = ownIsA ? contact->GetChildIndexB() : contact->GetChildIndexA();
    r.contact = contact;
    r.ownIsFixtureA = ownIsA;
    return r;
}

// The colliders of the contact that hand it to an effector: A's, then B's.
template <class Visit> void ForEachEffectorSide(b2Contact* contact, Visit visit)
{
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    if (!a || !b)
        return;
    for (int side = 0; side < 2; ++side)
    {
        Collider2D* own = side == 0 ? a : b;
        // Both sides can qualify, so one contact may be visited twice with the roles swapped.
        if (own->m_UsedByEffector && own->GetEffector())
            visit(side, *own, side == 0 ? *b : *a, *own->GetEffector());
    }
}
} // namespace

bool EffectorAllowsCollision(const Collider2D* a, const Collider2D* b)
{
    if (!a || !b || !a->IsActive() || !a->GetEnabled() || !b->IsActive() || !b->GetEnabled())
        return false;
    return OneSideAllows(*a, *b) && OneSideAllows(*b, *a);
}

void EffectorBeginContact(b2Contact* contact)
{
    ForEachEffectorSide(contact,
                        [&](int side, Collider2D& own, Collider2D& other, Effector2D& effector)
                        {
                            EffectorContact2D record = MakeRecord(contact, side == 0);
                            // Accepting and notifying are separate: a disabled effector can still
                            // collect the contact. The record is stored first, so ContactBegin
                            // already finds it in the list.
                            if (effector.AcceptContact(side, own, other, contact))
                                effector.m_Contacts.push_back(record);
                            if (effector.IsEffectorEnabled())
                                effector.ContactBegin(record);
                        });
}

void EffectorStepContact(b2Contact* contact)
{
    ForEachEffectorSide(contact,
                        [&](int side, Collider2D&, Collider2D&, Effector2D& effector)
                        {
                            // Builds a new record instead of searching m_Contacts, so contacts the
                            // effector didn't accept are passed on too.
                            if (effector.IsEffectorEnabled())
                                effector.ContactStep(MakeRecord(contact, side == 0));
                        });
}

void EffectorEndContact(b2Contact* contact)
{
    ForEachEffectorSide(contact,
                        [&](int, Collider2D&, Collider2D&, Effector2D& effector)
                        {
                            // Doesn't ask whether the effector is enabled, so a record is also
                            // removed if the effector was switched off meanwhile.
                            dynamic_array<EffectorContact2D>& records = effector.m_Contacts;
                            for (size_t i = 0; i < records.size(); ++i)
                            {
                                if (records[i].contact != contact)
                                    continue;
                                // The last record moves into the gap.
                                records[i] = records.back();
                                records.pop_back();
                                break;
                            }
                        });
}
