#pragma once
// The 2D physics module interface, through which the player loop and other
// modules reach 2D physics (published with SetPhysics2DInterface; null while
// the module is absent).
#include "engine/core/math/Vector2f.h"

class GameObject;
class Rigidbody2D;
struct ContactRecord2D;
struct Ray3D;
struct RaycastHit2D;
namespace System
{
class Object;
}

class IPhysics2D
{
public:
    virtual ~IPhysics2D() = default;
    // One fixed step of the simulation when automatic simulation is on.
    virtual void FixedUpdate() = 0;
    // Per-frame pose interpolation of the bodies that ask for it.
    virtual void Interpolate() = 0;
    // Whether a 3D ray meets a 2D collider within the distance and layers; the first hit goes to `result`.
    virtual bool GetRayIntersection(const Ray3D& ray, float distance, int layerBits, RaycastHit2D& result) = 0;
    // The game object of the hit's rigid body, else of its collider; null without a collider.
    virtual GameObject* GetHitGameObject(const RaycastHit2D& hit) = 0;
    struct ParticleForce
    {
        Vector2f force;
        Vector2f point;
        Rigidbody2D* rigidbody;
    };
    // Adds each force at its point to a dynamic body, waking it.
    virtual void ApplyParticleForces(const ParticleForce* forces, int count) = 0;
    virtual Vector2f GetRigidbodyVelocity(const Rigidbody2D& body) = 0;
    virtual bool IsKinematic(const Rigidbody2D& body) = 0;
    // Brings changed transforms into the solver when automatic sync is on.
    virtual void SyncTransformsIfAuto() = 0;
    virtual void SetAutoSyncTransforms(bool value) = 0;
    virtual bool GetAutoSyncTransforms() = 0;
    // The managed "Collision2D" a collision message hands to scripts, seen from
    // the record's receiver; null when the scripting classes are not loaded.
    virtual System::Object* CreateCollision2D(const ContactRecord2D& record) = 0;
};
