#pragma once
// Effector2D: what a collider marked "used by effector" hands its contacts to.
// The effector takes over the layer test with its own collider mask, keeps a
// record of each contact it accepted, and is told when those contacts begin
// and at every step they are solved. No effector type ships with the engine,
// so a marked collider normally refers to none and then collides with nothing.
#include <cstdint>

#include "engine/core/containers/dynamic_array.h"

class b2Body;
class b2Contact;
class b2Fixture;
class Collider2D;

// One contact as the effector's own collider sees it (own side first).
struct EffectorContact2D
{
    b2Body* body = nullptr;
    Collider2D* collider = nullptr;
    b2Fixture* fixture = nullptr;
    int32_t childIndex = 0;
    b2Body* otherBody = nullptr;
    Collider2D* otherCollider = nullptr;
    b2Fixture* otherFixture = nullptr;
    int32_t otherChildIndex = 0;
    b2Contact* contact = nullptr;
    bool ownIsFixtureA = false;
};

class Effector2D
{
public:
    virtual ~Effector2D() = default;
    virtual bool IsEffectorEnabled() const = 0;
    // Whether the effector leaves this other collider out of its mask test.
    virtual bool IsExcluded(const Collider2D& other) const = 0;
    // side 0: the own collider is the contact's fixture A, 1: fixture B.
    virtual bool AcceptContact(int side, Collider2D& own, Collider2D& other, b2Contact* contact) = 0;
    virtual void ContactBegin(const EffectorContact2D& record) = 0;
    virtual void ContactStep(const EffectorContact2D& record) = 0;

    bool m_UseColliderMask = false;
    int32_t m_ColliderMask = -1;
    dynamic_array<EffectorContact2D> m_Contacts;
};

// The world contact filter's effector rule, held for a against b and b against a.
bool EffectorAllowsCollision(const Collider2D* a, const Collider2D* b);
// The contact listener's hand-overs: begin, each pre-solve, and end.
void EffectorBeginContact(b2Contact* contact);
void EffectorStepContact(b2Contact* contact);
void EffectorEndContact(b2Contact* contact);
