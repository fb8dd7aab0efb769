#pragma once
// The 3D physics module interface, through which modules that do not depend
// on 3D physics (meshes, particles, audio, animation, the scripting bridge)
// reach it. Published with SetPhysicsInterface; null while the module is
// absent, so callers fall back.
#include <cstdint>
#include <vector>

#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3f.h"

class Collider;
class GameObject;
class Mesh;
class Rigidbody;
namespace Orvex
{
class Component;
}

struct ColliderShapeDescription
{
    Collider* collider = nullptr;
    int32_t kind = 0; // 0 mesh, 1 box, 2 sphere, 3 capsule
    Vector3f center;
    Quaternionf rotation;
    Vector3f size;
    Mesh* mesh = nullptr;
};

struct RigidbodyState
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f velocity;
    Vector3f angularVelocity;
};

class IPhysics
{
public:
    virtual ~IPhysics() = default;
    typedef void (*OverlapCallback)(Collider* collider, void* userData);
    virtual bool OverlapBox(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation,
                            int32_t layerMask, int32_t triggerInteraction, OverlapCallback callback,
                            void* userData) = 0;
    virtual bool GetColliderShape(Orvex::Component* component, ColliderShapeDescription& out) = 0;
    virtual void GetCollidersInChildren(GameObject& go, bool includeInactive, bool includeDisabled,
                                        std::vector<Collider*>& out) = 0;
    virtual void SetBodyState(Rigidbody& body, const RigidbodyState& state) = 0;
    virtual RigidbodyState GetBodyState(Rigidbody& body) = 0;
    virtual Vector3f GetBodyVelocity(Rigidbody& body) = 0;
    virtual Vector3f GetGravity() = 0;
    virtual bool IsBodyKinematic(Rigidbody& body) = 0;
    // The kit meshes of a mesh (kit objects as opaque pointers).
    virtual void* CreateKitMesh(const Mesh& mesh, bool convex, bool inflate, float skinWidth) = 0;
    virtual void CookMeshToBytes(const Mesh& mesh, bool convex, bool inflate, bool bigEndianTarget,
                                 std::vector<uint8_t>& bytes) = 0;
    virtual void* CreateKitMeshFromBytes(bool convex, const void* bytes, uint32_t length) = 0;
    virtual void ReleaseTriangleMesh(void* mesh) = 0;
    virtual void ReleaseConvexMesh(void* mesh) = 0;
    virtual void AutoSyncTransforms() = 0;
    virtual bool GetAutoSyncTransforms() = 0;
    virtual void SetAutoSyncTransforms(bool value) = 0;
};
