// Index: messages; the world contact filter; the contact listener; reports
// and message delivery; collider bookkeeping.
#include "engine/physics2d/Contacts2D.h"
#include "engine/physics2d/Effector2D.h"
#include "engine/physics2d/joints/Joint2D.h"

#include <algorithm>

#include "engine/objects/ClassIDs.h"
#include "engine/objects/GameObject.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/physics2d/PhysicsManager2D.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/physics2d/colliders/Collider2D.h"
#include "engine/physics2d/solver/contacts/b2Contact.h"

// Tags the collision descriptors below and also the MessageData built in SendContactMessages, so
// the declared and the sent parameter type agree.
const TypeRecord kTypeRecordCollision2D = {nullptr, nullptr, "Collision2D", "", kClassID_Collision2D, 8};

// Registered in the system's order; no component here sends the composite
// messages (composite colliders are not built).
MessageDescriptor kCompositeColliderAdded("OnCompositeColliderAdded", 0);
MessageDescriptor kCompositeColliderRemoved("OnCompositeColliderRemoved", 0);
MessageDescriptor kCollisionEnter2D("OnCollisionEnter2D", 9, &kTypeRecordCollision2D, "Collision2D");
MessageDescriptor kCollisionExit2D("OnCollisionExit2D", 9, &kTypeRecordCollision2D, "Collision2D");
MessageDescriptor kCollisionStay2D("OnCollisionStay2D", 9, &kTypeRecordCollision2D, "Collision2D");
// Trigger messages carry the other collider itself, whereas collision messages carry a pointer to
// a contact record.
MessageDescriptor kTriggerEnter2D("OnTriggerEnter2D", 1, &Collider2D::s_TypeRecord);
MessageDescriptor kTriggerExit2D("OnTriggerExit2D", 1, &Collider2D::s_TypeRecord);
MessageDescriptor kTriggerStay2D("OnTriggerStay2D", 1, &Collider2D::s_TypeRecord);
MessageDescriptor kJointBreak2D("OnJointBreak2D", 1, &Joint2D::s_TypeRecord);

namespace
{
// The cast is unchecked, so a fixture's user data must be a Collider2D pointer or null. Callers
// here treat null as a contact to ignore.
Collider2D* ColliderOf(b2Fixture* fixture)
{
    return static_cast<Collider2D*>(fixture->GetUserData());
}

// May return null for a body without an owner; the reporting code tests for that.
Rigidbody2D* RigidbodyOf(b2Fixture* fixture)
{
    return static_cast<Rigidbody2D*>(fixture->GetBody()->GetOwner());
}

// Puts the lower id first so that a pair has one key whichever way round it is given: ids 42 and
// 17 give {17, 42} in both orders. Neither pointer may be null.
ContactPairKey KeyOf(const Collider2D* a, const Collider2D* b)
{
    InstanceID ia = a->GetInstanceID(), ib = b->GetInstanceID();
    return ia < ib ? ContactPairKey{ia, ib} : ContactPairKey{ib, ia};
}

// Includes the body's spin, not just its linear velocity. A body that turns at 2 radians per
// second without moving gives (0, 6) for a point 3 units to the right of its centre of mass.
Vector2f VelocityAt(const b2Body* body, const b2Vec2& p)
{
    b2Vec2 v = body->GetLinearVelocityFromWorldPoint(p);
    return Vector2f(v.x, v.y);
}

// A missing component or a component without a solver body counts as not awake.
bool RigidbodyAwake(const Rigidbody2D* body)
{
    return body && body->GetBody() && body->GetBody()->IsAwake();
}
} // namespace

// Runs the tests one after another and refuses the pair at the first that fails; the ignored pairs
// come last.
bool PhysicsManager2D::WorldContactFilter2D::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    Collider2D* a = ColliderOf(fixtureA);
    Collider2D* b = ColliderOf(fixtureB);
    if (!a || !b || !a->GetEnabled() || !b->GetEnabled())
        return false;
    // A collider marked for an effector that refers to none never collides.
    if (!EffectorAllowsCollision(a, b))
        return false;
    const b2Body* bodyA = fixtureA->GetBody();
    const b2Body* bodyB = fixtureB->GetBody();
    // Without a dynamic body, a pair goes on only if one side is a kinematic body with full
    // contacts or a sensor. A plain kinematic body against a static one is refused, but passes
    // this test once either fixture is a sensor.
    if (bodyA->GetType() != b2_dynamicBody && bodyB->GetType() != b2_dynamicBody)
    {
        auto fullKinematic = [](const b2Body* body)
        {
            const Rigidbody2D* rb = static_cast<const Rigidbody2D*>(body->GetOwner());
            return body->GetType() == b2_kinematicBody && rb && rb->GetUseFullKinematicContacts();
        };
        if (!fullKinematic(bodyA) && !fullKinematic(bodyB) && !fixtureA->IsSensor() && !fixtureB->IsSensor())
            return false;
    }
    // With no settings object the layer test is skipped and the pair can still collide.
    if (Physics2DSettings* settings = GetPhysics2DSettings())
    {
        if (settings->GetIgnoreLayerCollision(a->GetGameObject().GetLayer(), b->GetGameObject().GetLayer()))
            return false;
    }
    return m_Manager->m_IgnoredPairs.find(KeyOf(a, b)) == m_Manager->m_IgnoredPairs.end();
}

void PhysicsManager2D::IgnoreCollision(const Collider2D* a, const Collider2D* b, bool ignore)
{
    if (!a || !b)
        return;
    // The filter looks for the key and doesn't read the stored value, so ending an ignore has to
    // erase the entry; storing false would keep the pair ignored.
    if (ignore)
        m_IgnoredPairs[KeyOf(a, b)] = true;
    else
        m_IgnoredPairs.erase(KeyOf(a, b));
}

void PhysicsManager2D::DropIgnoredPairsOf(const Collider2D* collider)
{
    InstanceID id = collider->GetInstanceID();
    for (auto it = m_IgnoredPairs.begin(); it != m_IgnoredPairs.end();)
    {
        // The id can be in either half of the key, depending on how it compares with its
        // partner's. The iterator moves on by itself only when nothing was erased, because erase
        // already returns the next element.
        if (it->first.first == id || it->first.second == id)
            it = m_IgnoredPairs.erase(it);
        else
            ++it;
    }
}

// Finds the pair's record and, within it, the entry for this one solver contact. The flags decide
// whether a missing record or entry is added. A record can come back with a null entry, so callers
// check both. The entry pointer lasts only until record.entries changes.
ContactRecord2D* PhysicsManager2D::LookUp(b2Contact* contact, bool create, ContactEntry2D** entry, bool createEntry)
{
    *entry = nullptr;
    b2Fixture* fixtureA = contact->GetFixtureA();
    b2Fixture* fixtureB = contact->GetFixtureB();
    Collider2D* a = ColliderOf(fixtureA);
    Collider2D* b = ColliderOf(fixtureB);
    if (!a || !b)
        return nullptr;
    // Brings the contact's A and B sides into key order. If A's collider has id 42 and B's 17,
    // then first is fixture B and firstChild is child index B. This must agree with KeyOf, or
    // fixtures would be stored under the wrong collider.
    bool aFirst = a->GetInstanceID() < b->GetInstanceID();
    b2Fixture* first = aFirst ? fixtureA : fixtureB;
    b2Fixture* second = aFirst ? fixtureB : fixtureA;
    int32_t firstChild = aFirst ? contact->GetChildIndexA() : contact->GetChildIndexB();
    int32_t secondChild = aFirst ? contact->GetChildIndexB() : contact->GetChildIndexA();
    ContactPairKey key = KeyOf(a, b);
    auto it = m_Contacts.find(key);
    if (it == m_Contacts.end())
    {
        if (!create)
            return nullptr;
        ContactRecord2D record;
        record.entries.reserve(4);
        record.collider = ColliderOf(first);
        record.otherCollider = ColliderOf(second);
        record.rigidbody = RigidbodyOf(first);
        record.otherRigidbody = RigidbodyOf(second);
        it = m_Contacts.emplace(key, std::move(record)).first;
    }
    ContactRecord2D& record = it->second;
    for (ContactEntry2D& e : record.entries)
    {
        // One pair of colliders can touch through several fixtures or shape children, so all four
        // values are needed to tell the entries apart.
        if (e.fixture == first && e.otherFixture == second && e.childIndex == firstChild &&
            e.otherChildIndex == secondChild)
        {
            *entry = &e;
            return &record;
        }
    }
    // PreSolve alone asks for a new entry, so a contact that is never pre-solved leaves its record
    // without one.
    if (createEntry)
    {
        ContactEntry2D e;
        e.fixture = first;
        e.otherFixture = second;
        e.childIndex = firstChild;
        e.otherChildIndex = secondChild;
        record.entries.push_back(e);
        *entry = &record.entries.back();
    }
    return &record;
}

// The order of the arguments doesn't matter. The result is null if the pair has no record, and it
// must not be kept past the record's removal.
const ContactRecord2D* PhysicsManager2D::FindContactRecord(const Collider2D* a, const Collider2D* b) const
{
    auto it = m_Contacts.find(KeyOf(a, b));
    return it == m_Contacts.end() ? nullptr : &it->second;
}

void PhysicsManager2D::BeginContact(b2Contact* contact)
{
    if (m_ContactObserver)
        m_ContactObserver(m_ContactObserverData, kBeginContact, contact);
    // Effectors go first, so a change they make to the contact's enabled flag is included when it
    // is read below.
    EffectorBeginContact(contact);
    ContactEntry2D* entry;
    bool existed = false;
    {
        Collider2D* a = ColliderOf(contact->GetFixtureA());
        Collider2D* b = ColliderOf(contact->GetFixtureB());
        if (!a || !b)
            return;
        // Must be found out before LookUp, which creates the record and would hide whether this is
        // the pair's first contact.
        existed = m_Contacts.find(KeyOf(a, b)) != m_Contacts.end();
    }
    ContactRecord2D* record = LookUp(contact, true, &entry, false);
    if (!record)
        return;
    record->enabled = contact->IsEnabled();
    record->isTrigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
    if (!existed)
    {
        // touching counts the pair's solver contacts. The first sets it to 1, and later ones add
        // to it without causing another Enter.
        record->touching = 1;
        record->state = ContactRecord2D::kEnter;
        return;
    }
    ++record->touching;
    // The pair touches again before its end was reported, so the pending exit is withdrawn and an
    // Enter goes out instead. Records marked as removed are left for ReportContacts to settle.
    if (!record->removed &&
        (record->state == ContactRecord2D::kExit || record->state == ContactRecord2D::kEnterThenExit))
        record->state = ContactRecord2D::kEnter;
}

void PhysicsManager2D::PreSolve(b2Contact* contact, const b2Manifold*)
{
    // Box2D enables a contact again on each update, so the lasting engine mark has to be applied
    // anew before every solve.
    if (contact->IsEngineDisabled())
        contact->SetEnabled(false);
    if (m_ContactObserver)
        m_ContactObserver(m_ContactObserverData, kPreSolve, contact);
    EffectorStepContact(contact);
    ContactEntry2D* entry;
    // Adds a missing entry but not a missing record: a contact whose record has been erased is
    // skipped.
    ContactRecord2D* record = LookUp(contact, false, &entry, true);
    if (!record || !entry)
        return;
    record->enabled = contact->IsEnabled();
    entry->enabled = record->enabled;
    b2WorldManifold wm;
    contact->GetWorldManifold(&wm);
    bool aIsFirst = ColliderOf(contact->GetFixtureA()) == record->collider;
    // The solver's normal points from fixture A to fixture B. Negating it when A is first makes
    // the stored normal point from otherCollider towards collider in both cases: with A first, (0,
    // 1) is stored as (0, -1).
    entry->normal = aIsFirst ? Vector2f(-wm.normal.x, -wm.normal.y) : Vector2f(wm.normal.x, wm.normal.y);
    entry->pointCount = contact->GetManifold()->pointCount;
    const b2Body* firstBody = entry->fixture->GetBody();
    const b2Body* secondBody = entry->otherFixture->GetBody();
    // The limit of 2 guards the entry's fixed arrays.
    for (int i = 0; i < entry->pointCount && i < 2; ++i)
    {
        entry->points[i] = Vector2f(wm.points[i].x, wm.points[i].y);
        entry->separations[i] = wm.separations[i];
        Vector2f v1 = VelocityAt(firstBody, wm.points[i]);
        Vector2f v2 = VelocityAt(secondBody, wm.points[i]);
        // The second body's motion as seen from the first: velocities (1, 0) and (-2, 0) give (-3,
        // 0).
        entry->relativeVelocities[i] = Vector2f(v2.x - v1.x, v2.y - v1.y);
    }
}

void PhysicsManager2D::PostSolve(b2Contact* contact, const b2ContactImpulse* impulse)
{
    if (m_ContactObserver)
        m_ContactObserver(m_ContactObserverData, kPostSolve, contact);
    ContactEntry2D* entry;
    ContactRecord2D* record = LookUp(contact, false, &entry, false);
    if (!record || !entry)
        return;
    // Stops at the smallest of the entry's points, the solver's impulses and the array size. With
    // two points and one impulse, only slot 0 is written.
    for (int i = 0; i < entry->pointCount && i < impulse->count && i < 2; ++i)
    {
        entry->normalImpulses[i] = impulse->normalImpulses[i];
        entry->tangentImpulses[i] = impulse->tangentImpulses[i];
    }
}

void PhysicsManager2D::EndContact(b2Contact* contact)
{
    if (m_ContactObserver)
        m_ContactObserver(m_ContactObserverData, kEndContact, contact);
    // Effectors are told before the flags are reset, so they still see the contact as it was while
    // touching.
    EffectorEndContact(contact);
    // A contact the engine disabled is enabled again once it ends.
    contact->SetEngineDisabled(false);
    contact->SetEnabled(true);
    ContactEntry2D* entry;
    // The record may already be gone through EraseContactsOfCollider; then there is nothing to
    // count down.
    ContactRecord2D* record = LookUp(contact, false, &entry, false);
    if (!record)
        return;
    --record->touching;
    if (!record->isTrigger && entry)
    {
        if (record->state == ContactRecord2D::kEnter || record->state == ContactRecord2D::kEnterThenExit)
        {
            // The Enter hasn't been reported yet and needs this entry's points, so it is only
            // marked. ReportContacts drops it after taking its copy.
            entry->ended = true;
        }
        else
        {
            // Turns the pointer into an index, moves the last entry into the gap and shortens the
            // list. The order of entries is therefore not stable.
            size_t index = static_cast<size_t>(entry - record->entries.data());
            record->entries[index] = record->entries.back();
            record->entries.pop_back();
        }
    }
    // The state changes when the last contact goes: from 2 to 1 nothing happens, from 1 to 0 Stay
    // becomes Exit. An unreported Enter becomes EnterThenExit, so that neither message is lost.
    if (record->touching <= 0 && !record->removed)
    {
        if (record->state == ContactRecord2D::kStay)
            record->state = ContactRecord2D::kExit;
        else if (record->state == ContactRecord2D::kEnter)
            record->state = ContactRecord2D::kEnterThenExit;
    }
}

// Defers the decision about the collider's pairs to the next report. If contacts end and begin
// again before then, touching is above zero and the pair goes on as Stay, without an Exit and a
// second Enter.
void PhysicsManager2D::MarkContactsOfCollider(const Collider2D* collider)
{
    for (auto& [key, record] : m_Contacts)
    {
        if (record.collider == collider || record.otherCollider == collider)
        {
            record.removed = true;
            record.state = ContactRecord2D::kStay;
        }
    }
}

// Drops the records at once and sends no Exit.
void PhysicsManager2D::EraseContactsOfCollider(const Collider2D* collider)
{
    for (auto it = m_Contacts.begin(); it != m_Contacts.end();)
    {
        if (it->second.collider == collider || it->second.otherCollider == collider)
            it = m_Contacts.erase(it);
        else
            ++it;
    }
}

// A null collider means all pairs; otherwise the other records keep their pending state. With send
// false the states still advance, but no message goes out.
void PhysicsManager2D::ReportContacts(const Collider2D* collider, bool send)
{
    // Holds copies, so messages can be sent after the walk without depending on records that the
    // walk erases.
    std::vector<ContactRecord2D> report;
    // Records are walked in key order so that messages come out the same way on every run.
    std::vector<ContactPairKey> keys;
    keys.reserve(m_Contacts.size());
    for (auto& [key, record] : m_Contacts)
        keys.push_back(key);
    // Sorts by first id, then second: (3, 9), (3, 5), (1, 20) become (1, 20), (3, 5), (3, 9).
    std::sort(keys.begin(), keys.end(),
              [](const ContactPairKey& a, const ContactPairKey& b)
              { return a.first < b.first || (a.first == b.first && a.second < b.second); });
    for (const ContactPairKey& key : keys)
    {
        // The key is still present, because the loop erases no record but the one it is visiting.
        auto it = m_Contacts.find(key);
        ContactRecord2D& record = it->second;
        if (collider && record.collider != collider && record.otherCollider != collider)
            continue;
        if (record.removed)
        {
            record.removed = false;
            if (record.touching == 0)
                record.state = ContactRecord2D::kExit;
        }
        // Leaves out a Stay when neither body is awake; Enter and Exit are reported regardless. An
        // awake crate on ground without a rigidbody keeps sending Stay until it falls asleep.
        if (send && !(record.state == ContactRecord2D::kStay && !RigidbodyAwake(record.rigidbody) &&
                      !RigidbodyAwake(record.otherRigidbody)))
            report.push_back(record);
        // A difference in size hints at ended entries: two entries with one ended leave touching
        // at 1. The clean-up follows the copy above, so the Enter message still has those points.
        if (record.entries.size() != static_cast<size_t>(record.touching) && !record.entries.empty())
        {
            for (size_t i = 0; i < record.entries.size();)
            {
                if (record.entries[i].ended)
                {
                    // The index stays put because the entry moved into the gap hasn't been tested
                    // yet.
                    record.entries[i] = record.entries.back();
                    record.entries.pop_back();
                }
                else
                {
                    ++i;
                }
            }
        }
        switch (record.state)
        {
        case ContactRecord2D::kEnterThenExit:
            if (send && !report.empty())
            {
                // The last copy is this record's own, since the test above always adds an
                // EnterThenExit when sending. It becomes the Enter, and a second copy without
                // contact points follows as the Exit.
                report.back().state = ContactRecord2D::kEnter;
                ContactRecord2D exit = report.back();
                exit.state = ContactRecord2D::kExit;
                exit.entries.clear();
                exit.touching = 0;
                report.push_back(exit);
            }
            m_Contacts.erase(it);
            break;
        case ContactRecord2D::kExit:
            m_Contacts.erase(it);
            break;
        case ContactRecord2D::kEnter:
            // Changed after the copy was taken, so this report says Enter and the next says Stay.
            record.state = ContactRecord2D::kStay;
            break;
        default:
            break;
        }
    }
    if (send)
        SendContactMessages(report);
}

// Each record can reach four receivers in turn: the first collider, its rigidbody, the other
// collider and that one's rigidbody.
void PhysicsManager2D::SendContactMessages(std::vector<ContactRecord2D>& list)
{
    // Adds the callback bit to the flags already set. The old value is put back at the end rather
    // than cleared, so a ban set by an outer caller survives.
    uint32_t previous =
        SetImmediateDestroyForbidden(IsImmediateDestroyForbidden() | kImmediateDestroyForbiddenInCallback);
    Physics2DSettings* settings = GetPhysics2DSettings();
    bool changeStops = settings && settings->m_ChangeStopsCallbacks;
    for (ContactRecord2D& copy : list)
    {
        if (copy.state == ContactRecord2D::kInvalid)
            continue;
        // The rigidbody gets a message of its own only if it is on a different game object, as
        // when the collider sits on a child object.
        Rigidbody2D* own = copy.rigidbody && copy.rigidbody->GetGameObjectPtr() != copy.collider->GetGameObjectPtr()
                               ? copy.rigidbody
                               : nullptr;
        Rigidbody2D* otherOwn =
            copy.otherRigidbody && copy.otherRigidbody->GetGameObjectPtr() != copy.otherCollider->GetGameObjectPtr()
                ? copy.otherRigidbody
                : nullptr;
        // Anything but Enter or Exit counts as Stay here. EnterThenExit doesn't arrive, because
        // ReportContacts has split it.
        const MessageDescriptor* message;
        if (copy.isTrigger)
            message = copy.state == ContactRecord2D::kEnter  ? &kTriggerEnter2D
                      : copy.state == ContactRecord2D::kExit ? &kTriggerExit2D
                                                             : &kTriggerStay2D;
        else
            message = copy.state == ContactRecord2D::kEnter  ? &kCollisionEnter2D
                      : copy.state == ContactRecord2D::kExit ? &kCollisionExit2D
                                                             : &kCollisionStay2D;
        auto parameterFor = [&](Collider2D* receiver, Collider2D* other)
        {
            if (copy.isTrigger)
                return MessageData(&Collider2D::s_TypeRecord, other);
            // The receivers share one copy, so this has to be set afresh right before each
            // collision message; that is why the parameter is rebuilt every time.
            copy.receiver = receiver;
            return MessageData(&kTypeRecordCollision2D, &copy);
        };
        MessageData first = parameterFor(copy.collider, copy.otherCollider);
        copy.collider->SendNativeMessage(*message, first);
        // With the setting on, a copy that turned invalid during the callback skips its remaining
        // receivers; the next record is still handled.
        if (changeStops && copy.state == ContactRecord2D::kInvalid)
            continue;
        if (own)
        {
            MessageData again = parameterFor(copy.collider, copy.otherCollider);
            own->SendNativeMessage(*message, again);
            if (changeStops && copy.state == ContactRecord2D::kInvalid)
                continue;
        }
        MessageData second = parameterFor(copy.otherCollider, copy.collider);
        copy.otherCollider->SendNativeMessage(*message, second);
        if (changeStops && copy.state == ContactRecord2D::kInvalid)
            continue;
        if (otherOwn)
        {
            MessageData again = parameterFor(copy.otherCollider, copy.collider);
            otherOwn->SendNativeMessage(*message, again);
        }
    }
    SetImmediateDestroyForbidden(previous);
}
