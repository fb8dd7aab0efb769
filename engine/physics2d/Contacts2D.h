#pragma once
// Contact records: one per touching pair of colliders, keyed by the two
// colliders' instance ids (lower first), moving through Enter, Stay and Exit
// and reported to scripts after every step.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/math/Vector2f.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/Object.h"

class b2Fixture;
class Collider2D;
class Rigidbody2D;

struct ContactPairKey
{
    InstanceID first = 0;
    InstanceID second = 0;
    bool operator==(const ContactPairKey& o) const { return first == o.first && second == o.second; }
};

struct ContactPairKeyHash
{
    size_t operator()(const ContactPairKey& k) const
    {
        return static_cast<size_t>(static_cast<uint32_t>(k.first)) * 0x9E3779B97F4A7C15ull ^
               static_cast<size_t>(static_cast<uint32_t>(k.second));
    }
};

struct ContactEntry2D
{
    bool ended = false;
    bool enabled = true;
    b2Fixture* fixture = nullptr;
    b2Fixture* otherFixture = nullptr;
    int32_t childIndex = 0;
    int32_t otherChildIndex = 0;
    int32_t pointCount = 0;
    Vector2f normal;
    Vector2f points[2];
    Vector2f relativeVelocities[2];
    float separations[2] = {0.0f, 0.0f};
    float normalImpulses[2] = {0.0f, 0.0f};
    float tangentImpulses[2] = {0.0f, 0.0f};
};

struct ContactRecord2D
{
    enum State
    {
        kInvalid = 0,
        kEnter = 1,
        kExit = 2,
        kEnterThenExit = 3,
        kStay = 4
    };
    std::vector<ContactEntry2D> entries;
    int32_t state = kInvalid;
    int32_t touching = 0;
    Rigidbody2D* rigidbody = nullptr;
    Rigidbody2D* otherRigidbody = nullptr;
    Collider2D* collider = nullptr;
    Collider2D* otherCollider = nullptr;
    bool enabled = true;
    bool isTrigger = false;
    bool removed = false;
    Collider2D* receiver = nullptr;
};

// The script messages of 2D contacts.
extern MessageDescriptor kCollisionEnter2D; // "OnCollisionEnter2D" (Collision2D)
extern MessageDescriptor kCollisionExit2D;  // "OnCollisionExit2D"
extern MessageDescriptor kCollisionStay2D;  // "OnCollisionStay2D"
extern MessageDescriptor kTriggerEnter2D;   // "OnTriggerEnter2D" (Collider2D)
extern MessageDescriptor kTriggerExit2D;    // "OnTriggerExit2D"
extern MessageDescriptor kTriggerStay2D;    // "OnTriggerStay2D"
extern MessageDescriptor kJointBreak2D;     // "OnJointBreak2D" (the joint component)
// The non-object type of a collision message's parameter (a ContactRecord2D pointer).
extern const TypeRecord kTypeRecordCollision2D;
