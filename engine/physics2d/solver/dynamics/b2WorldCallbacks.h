#pragma once
// Interfaces through which the world talks back: contact filtering, contact
// events, queries, and the destruction listener.

#include "engine/physics2d/solver/collision/b2Collision.h"

class b2Fixture;
class b2Joint;
class b2Contact;
struct b2FixtureProxy;

class b2DestructionListener
{
public:
    virtual ~b2DestructionListener() = default;
    virtual void SayGoodbye(b2Joint* joint) = 0;
    virtual void SayGoodbye(b2Fixture* fixture) = 0;
};

class b2ContactFilter
{
public:
    virtual ~b2ContactFilter() = default;
    virtual bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB);
};

struct b2ContactImpulse
{
    float32 normalImpulses[b2_maxManifoldPoints];
    float32 tangentImpulses[b2_maxManifoldPoints];
    int32 count;
};

class b2ContactListener
{
public:
    virtual ~b2ContactListener() = default;
    virtual void BeginContact(b2Contact*) {}
    virtual void EndContact(b2Contact*) {}
    virtual void PreSolve(b2Contact*, const b2Manifold*) {}
    virtual void PostSolve(b2Contact*, const b2ContactImpulse*) {}
};

class b2QueryCallback
{
public:
    virtual ~b2QueryCallback() = default;
    virtual bool ReportFixture(b2Fixture* fixture) = 0;
};

class b2QueryProxyCallback
{
public:
    virtual ~b2QueryProxyCallback() = default;
    virtual bool ReportProxy(b2FixtureProxy* proxy) = 0;
};

class b2RayCastCallback
{
public:
    virtual ~b2RayCastCallback() = default;
    // 0 stops, a positive value clips the ray, a negative one ignores the fixture.
    virtual float32 ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float32 fraction) = 0;
};
