// The kit's pair reports, recorded while the step's results are fetched and
// delivered as script messages after it: triggers, trigger stays, collisions,
// joint breaks.
#include <algorithm>
#include <cmath>

#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/physics/Rigidbody.h"

namespace
{
// A shape's userData holds its Collider, so the shape must still exist when this is called.
Collider* ColliderOf(const physkit::Shape* shape)
{
    return shape ? static_cast<Collider*>(shape->userData) : nullptr;
}

// Null for an actor that carries no body; DeliverCollisions then addresses the collider instead.
Rigidbody* BodyOf(const physkit::Actor* actor)
{
    return actor ? static_cast<Rigidbody*>(actor->userData) : nullptr;
}

Vector3f V(const physkit::Vec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// The collider's attached body, or the collider itself, as the receiver of trigger messages.
Orvex::Component* BodyOrSelf(Collider* c)
{
    if (Rigidbody* body = c->GetAttachedRigidbody())
        return body;
    return c;
}

void Send(GameObject* go, const MessageDescriptor& message, Collider* argument)
{
    if (!go)
        return;
    MessageData data(&Collider::s_TypeRecord, argument);
    go->SendNativeMessage(message, data);
}
} // namespace

// Only queues events, and DeliverTriggerEvents sends them later. Each event holds collider
// pointers rather than shapes, since a shape may be gone by then.
void PhysicsManager::ReportTriggers(physkit::TriggerPair* pairs, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const physkit::TriggerPair& pair = pairs[i];
        Collider* trigger = nullptr;
        Collider* other = nullptr;
        if (pair.flags & (physkit::kRemovedShape0 | physkit::kRemovedShape1))
        {
            // The shape pointers serve purely as a map key here. One of the shapes has been
            // removed, so its userData must not be read, and the colliders come from the entry
            // stored when the pair began.
            const TriggerPairKey key{pair.triggerShape, pair.otherShape};
            bool found = false;
            for (int m = 0; m < 2 && !found; ++m)
            {
                auto& map = m == 0 ? m_StayPairs : m_PlainPairs;
                auto it = map.find(key);
                if (it != map.end() && !it->second.removed)
                {
                    // A collider destroyed since the pair began cannot be handed to scripts.
                    const bool alive = InstanceIDToObject(it->second.triggerID) == it->second.trigger &&
                                       InstanceIDToObject(it->second.otherID) == it->second.other;
                    trigger = alive ? it->second.trigger : nullptr;
                    other = alive ? it->second.other : nullptr;
                    // The pair is flagged even if a collider is dead, so the stale entry gets
                    // erased although no event is queued for it.
                    FlagPair(map, m == 0 ? m_StayRemovals : m_PlainRemovals, key);
                    found = alive;
                }
            }
            if (!found)
                continue;
        }
        else
        {
            trigger = ColliderOf(pair.triggerShape);
            other = ColliderOf(pair.otherShape);
        }
        m_TriggerEvents.push_back({pair.status, trigger, other});
    }
}

void PhysicsManager::ReportContacts(const physkit::ContactPairHeader& header, const physkit::ContactPair* pairs,
                                    uint32_t count)
{
    // Contacts of a removed actor are dropped altogether, as the lines below read both the actors
    // and their userData.
    if ((header.flags & (physkit::kRemovedActor0 | physkit::kRemovedActor1)) || count == 0)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        const physkit::ContactPair& pair = pairs[i];
        if (pair.flags & (physkit::kRemovedShape0 | physkit::kRemovedShape1))
            continue;
        ContactReport report;
        report.events = pair.events;
        report.body0 = BodyOf(header.actors[0]);
        report.body1 = BodyOf(header.actors[1]);
        report.collider0 = ColliderOf(pair.shapes[0]);
        report.collider1 = ColliderOf(pair.shapes[1]);
        if (pair.contactCount)
        {
            std::vector<physkit::ContactPairPoint> points(pair.contactCount);
            // The kit may return fewer points than were announced, so only the first n are read.
            uint32_t n = pair.extractContacts(points.data(), pair.contactCount);
            for (uint32_t k = 0; k < n; ++k)
            {
                ContactPoint3D p;
                p.point = V(points[k].position);
                p.normal = V(points[k].normal);
                p.separation = points[k].separation;
                p.collider0 = report.collider0;
                p.collider1 = report.collider1;
                report.points.push_back(p);
                // The report's impulse is the sum over all points, added up only when the kit says
                // that impulses are present.
                if (pair.flags & physkit::kHasImpulses)
                    report.impulse = report.impulse + V(points[k].impulse);
            }
        }
        Vector3f v0, v1;
        if (header.actors[0] && header.actors[0]->getType() == physkit::ActorType::kRigidDynamic)
            v0 = V(static_cast<physkit::RigidDynamic*>(header.actors[0])->getLinearVelocity());
        if (header.actors[1] && header.actors[1]->getType() == physkit::ActorType::kRigidDynamic)
            v1 = V(static_cast<physkit::RigidDynamic*>(header.actors[1])->getLinearVelocity());
        // Velocity of the first actor as seen from the second: 3 and -1 along x give 4. Only
        // dynamic actors have their velocity read.
        report.relativeVelocity = v0 - v1;
        m_Contacts.push_back(std::move(report));
    }
}

void PhysicsManager::ReportBrokenConstraints(physkit::Constraint** constraints, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        Object* joint = static_cast<Object*>(constraints[i]->externalReference);
        // The ID is stored instead of the pointer, because the joint may be destroyed before
        // DeliverJointBreaks gets to it.
        if (joint && InstanceIDToObject(joint->GetInstanceID()))
            m_BrokenJoints.push_back(joint->GetInstanceID());
    }
}

// Marks a pair as ended without erasing it, so it can be called while the maps are being walked.
// ApplyRemovedPairs does the erasing. A pair that is already flagged is ignored and its key is not
// queued twice.
void PhysicsManager::FlagPair(std::map<TriggerPairKey, TriggerPairEntry>& map, std::vector<TriggerPairKey>& removals,
                              const TriggerPairKey& key)
{
    auto it = map.find(key);
    if (it == map.end() || it->second.removed)
        return;
    it->second.removed = true;
    removals.push_back(key);
}

// Sends everything recorded during the step. While trigger and collision messages go out,
// immediate destruction is forbidden, because the loops still hold pointers to the objects
// involved.
void PhysicsManager::DeliverReports()
{
    const uint32_t previous =
        SetImmediateDestroyForbidden(IsImmediateDestroyForbidden() | kImmediateDestroyForbiddenInCallback);
    DeliverTriggerEvents();
    DeliverTriggerStays();
    DeliverCollisions();
    // Restored before the joint breaks, since DeliverJointBreaks destroys joints itself and sets
    // the restriction only around each message.
    SetImmediateDestroyForbidden(previous);
    DeliverJointBreaks();
}

void PhysicsManager::DeliverTriggerEvents()
{
    std::vector<TriggerEvent> events;
    // The swap empties the member first, so events queued by a script during delivery wait for the
    // next round and do not alter the vector being walked.
    events.swap(m_TriggerEvents);
    for (const TriggerEvent& e : events)
    {
        // ForgetCollider clears the pointers of events that name a destroyed collider.
        if (!e.trigger || !e.other)
            continue;
        const bool shapes = e.trigger->GetShape() && e.other->GetShape();
        if (e.status == physkit::kPairNotifyTouchLost)
        {
            // A pair whose shape went away still ends with an exit, carrying the stored colliders.
            if (shapes)
            {
                const TriggerPairKey key{e.trigger->GetShape(), e.other->GetShape()};
                // Both maps are flagged because a pair can be in either one, or in both once
                // TrackStayPairsOfBody has copied it.
                FlagPair(m_StayPairs, m_StayRemovals, key);
                FlagPair(m_PlainPairs, m_PlainRemovals, key);
            }
            SendTriggerMessage(e.trigger, e.other, kTriggerExit);
            continue;
        }
        if (!shapes)
            continue;
        else if (e.status == physkit::kPairNotifyTouchFound)
        {
            const TriggerPairKey key{e.trigger->GetShape(), e.other->GetShape()};
            const GameObject* objects[4] = {e.trigger->GetGameObjectPtr(), e.other->GetGameObjectPtr(),
                                            BodyOrSelf(e.other)->GetGameObjectPtr(),
                                            BodyOrSelf(e.trigger)->GetGameObjectPtr()};
            bool stay = false;
            // The pair goes into the stay map if any of the four possible receivers handles stay
            // messages. This keeps DeliverTriggerStays from visiting pairs that nobody listens to.
            for (const GameObject* go : objects)
                stay = stay || (go && go->HasMessageReceiver(kTriggerStay));
            // A fresh entry also clears an old removal flag under the same key, so
            // ApplyRemovedPairs will keep a pair that ended and began again. It is stored before
            // the enter message, and a stay pair gets its first stay message in this same
            // delivery.
            TriggerPairEntry entry{false, e.trigger, e.other, e.trigger->GetInstanceID(), e.other->GetInstanceID()};
            (stay ? m_StayPairs : m_PlainPairs)[key] = entry;
            SendTriggerMessage(e.trigger, e.other, kTriggerEnter);
        }
    }
}

// Sends at most four messages, each naming the collider on the other side. If b is a plain
// collider on a child of a body, then a's object and the body's object are told, but the child is
// not. The child hears of it only if b is itself a trigger.
void PhysicsManager::SendTriggerMessage(Collider* a, Collider* b, const MessageDescriptor& message)
{
    Orvex::Component* rbA = BodyOrSelf(a);
    Orvex::Component* rbB = BodyOrSelf(b);
    Send(a->GetGameObjectPtr(), message, b);
    Send(rbB->GetGameObjectPtr(), message, a);
    // Comparing the objects keeps one that holds both body and collider from getting the message
    // twice.
    if (rbB->GetGameObjectPtr() != b->GetGameObjectPtr() && b->IsTrigger())
        Send(b->GetGameObjectPtr(), message, a);
    if (rbA->GetGameObjectPtr() != a->GetGameObjectPtr())
        Send(rbA->GetGameObjectPtr(), message, b);
}

void PhysicsManager::DeliverTriggerStays()
{
    // Scripts run inside this loop, so pairs that end meanwhile are only flagged, never erased,
    // which keeps the iterator valid.
    for (auto& entry : m_StayPairs)
    {
        TriggerPairEntry& e = entry.second;
        if (e.removed)
            continue;
        // A collider may have lost or replaced its shape since the pair began. The key then no
        // longer matches, and the entry is retired without a message.
        if (e.trigger->GetShape() == entry.first.triggerShape && e.other->GetShape() == entry.first.otherShape &&
            e.trigger->GetShape() && e.other->GetShape())
            SendTriggerMessage(e.trigger, e.other, kTriggerStay);
        else
        {
            e.removed = true;
            m_StayRemovals.push_back(entry.first);
        }
    }
}

void PhysicsManager::DeliverCollisions()
{
    std::vector<ContactReport> reports;
    reports.swap(m_Contacts);
    for (ContactReport& report : reports)
    {
        auto deliver = [&](const MessageDescriptor& message)
        {
            for (uint8_t side = 0; side < 2; ++side)
            {
                // Both sides get the same report object, so this must be set before each message
                // to tell the receiver which side it is on.
                report.receivingSide = side;
                Orvex::Component* receiver = side == 0 ? static_cast<Orvex::Component*>(report.body0)
                                                       : static_cast<Orvex::Component*>(report.body1);
                if (!receiver)
                    receiver = side == 0 ? report.collider0 : report.collider1;
                if (!receiver || !receiver->GetGameObjectPtr())
                    continue;
                // Passes a pointer into the local vector, so the report is valid only while the
                // message is being handled.
                MessageData data(&kTypeRecordCollision, &report);
                receiver->GetGameObjectPtr()->SendNativeMessage(message, data);
            }
        };
        // The events are separate bits, so one report can cause several messages, in the order
        // enter, exit, stay.
        if (report.events & physkit::kPairNotifyTouchFound)
            deliver(kCollisionEnter);
        if (report.events & physkit::kPairNotifyTouchLost)
            deliver(kCollisionExit);
        if (report.events & physkit::kPairNotifyTouchPersists)
            deliver(kCollisionStay);
    }
}

void PhysicsManager::DeliverJointBreaks()
{
    std::vector<InstanceID> ids;
    ids.swap(m_BrokenJoints);
    std::vector<float> forces(ids.size(), 0.0f);
    // All forces are read before the first message goes out, since a handler could destroy another
    // joint in the list. Without a force callback, or on an inactive object, the force stays 0.
    for (size_t i = 0; i < ids.size(); ++i)
    {
        Orvex::Component* joint = dynamic_cast<Orvex::Component*>(InstanceIDToObject(ids[i]));
        if (joint && joint->GetGameObjectPtr() && joint->GetGameObjectPtr()->IsActive() && m_JointForce)
            forces[i] = m_JointForce(joint);
    }
    for (size_t i = 0; i < ids.size(); ++i)
    {
        // Looked up again by ID because handlers of earlier joints may have destroyed this one.
        Orvex::Component* joint = dynamic_cast<Orvex::Component*>(InstanceIDToObject(ids[i]));
        if (joint && joint->GetGameObjectPtr() && joint->GetGameObjectPtr()->IsActive())
        {
            const uint32_t previous =
                SetImmediateDestroyForbidden(IsImmediateDestroyForbidden() | kImmediateDestroyForbiddenInCallback);
            MessageData data(&kTypeRecordFloat, forces[i]);
            joint->GetGameObjectPtr()->SendNativeMessage(kJointBreak, data);
            SetImmediateDestroyForbidden(previous);
        }
        // The handler may have destroyed the joint as well, hence a third lookup. A broken joint
        // on an inactive object gets no message but is destroyed all the same.
        joint = dynamic_cast<Orvex::Component*>(InstanceIDToObject(ids[i]));
        if (joint && joint->GetGameObjectPtr())
            DestroyObjectWithChecks(joint);
    }
}

// Erases what was flagged during delivery. It must not run while one of the maps is being walked.
void PhysicsManager::ApplyRemovedPairs()
{
    for (const TriggerPairKey& key : m_StayRemovals)
    {
        auto it = m_StayPairs.find(key);
        // The flag is checked again because a new contact may have revived the pair after its key
        // was queued.
        if (it != m_StayPairs.end() && it->second.removed)
            m_StayPairs.erase(it);
    }
    for (const TriggerPairKey& key : m_PlainRemovals)
    {
        auto it = m_PlainPairs.find(key);
        if (it != m_PlainPairs.end() && it->second.removed)
            m_PlainPairs.erase(it);
    }
    m_StayRemovals.clear();
    m_PlainRemovals.clear();
}

// Copies the body's live pairs into the stay map, so that DeliverTriggerStays covers them from
// then on. This is needed because the choice between the maps is otherwise made only once, when
// the pair begins.
void PhysicsManager::TrackStayPairsOfBody(Rigidbody& body)
{
    for (auto& entry : m_PlainPairs)
    {
        const TriggerPairEntry& e = entry.second;
        if (e.removed || !e.trigger || !e.other)
            continue;
        if (e.trigger->GetAttachedRigidbody() != &body && e.other->GetAttachedRigidbody() != &body)
            continue;
        if (!e.trigger->GetShape() || !e.other->GetShape())
            continue;
        // The key is built from the current shapes, which is what DeliverTriggerStays compares
        // against. The plain entry stays where it is.
        m_StayPairs[TriggerPairKey{e.trigger->GetShape(), e.other->GetShape()}] =
            TriggerPairEntry{false, e.trigger, e.other, e.triggerID, e.otherID};
    }
}

// Ends every pair in which one of the body's colliders takes part. No exit message is sent, and
// the entries stay in the maps until ApplyRemovedPairs runs.
void PhysicsManager::DropPairsOfBody(Rigidbody& body)
{
    for (int m = 0; m < 2; ++m)
    {
        auto& map = m == 0 ? m_PlainPairs : m_StayPairs;
        auto& removals = m == 0 ? m_PlainRemovals : m_StayRemovals;
        for (auto& entry : map)
        {
            TriggerPairEntry& e = entry.second;
            if (e.removed)
                continue;
            if ((e.trigger && e.trigger->GetAttachedRigidbody() == &body) ||
                (e.other && e.other->GetAttachedRigidbody() == &body))
            {
                e.removed = true;
                removals.push_back(entry.first);
            }
        }
    }
}

// The pointers are cleared instead of the events being erased, and DeliverTriggerEvents passes
// over such events.
void PhysicsManager::ForgetCollider(Collider& collider)
{
    // Queued reports naming the collider are dropped: it is about to be destroyed.
    for (TriggerEvent& e : m_TriggerEvents)
        if (e.trigger == &collider || e.other == &collider)
            e.trigger = e.other = nullptr;
}
