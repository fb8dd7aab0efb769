// PhysicsModule: the one implementation of IPhysics, created at engine
// initialisation and published until shut-down.
#include <algorithm>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/core/registration/IPhysics.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/meshes/Mesh.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCooking.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/physics/Rigidbody.h"

namespace
{
// Adapts a plain function pointer and its user data to the collector interface that
// PhysicsManager::OverlapBox reports through. It holds both without owning them and lives on the
// stack for a single query.
class CallbackCollector : public ColliderCollector
{
public:
    CallbackCollector(IPhysics::OverlapCallback callback, void* userData) : m_Callback(callback), m_UserData(userData)
    {
    }
    void Collect(Collider* collider) override
    {
        // A null callback is accepted: the colliders are dropped, but the caller still gets the
        // query's bool result.
        if (m_Callback)
            m_Callback(collider, m_UserData);
    }

private:
    IPhysics::OverlapCallback m_Callback;
    void* m_UserData;
};

// Keeps no state of its own: calls go to the installed manager, to the body passed in or to the
// global cooking functions. The manager is fetched again on each call that needs it, so those
// methods also have an answer while none is installed.
class PhysicsModule final : public IPhysics
{
public:
    bool OverlapBox(const Vector3f& center, const Vector3f& halfExtents, const Quaternionf& rotation, int32_t layerMask,
                    int32_t triggerInteraction, OverlapCallback callback, void* userData) override
    {
        PhysicsManager* m = PhysicsManager::Get();
        CallbackCollector collector(callback, userData);
        // With no manager the result is false and the callback is not called.
        return m && m->OverlapBox(center, halfExtents, rotation, layerMask, triggerInteraction, collector);
    }
    bool GetColliderShape(Orvex::Component* component, ColliderShapeDescription& out) override
    {
        // A null component or one that is not a Collider ends here with false, leaving out
        // untouched.
        Collider* collider = dynamic_cast<Collider*>(component);
        if (!collider)
            return false;
        // Set before the shape is described, so out names the collider even when DescribeShape
        // returns false.
        out.collider = collider;
        return collider->DescribeShape(out);
    }
    void GetCollidersInChildren(GameObject& go, bool includeInactive, bool includeDisabled,
                                std::vector<Collider*>& out) override
    {
        dynamic_array<Orvex::Component*> found(kMemTempAlloc);
        GetComponentsInChildren(go, includeInactive, &Collider::s_TypeRecord, found);
        out.clear();
        // The static_cast relies on the search above having been given Collider's type record.
        for (Orvex::Component* c : found)
            out.push_back(static_cast<Collider*>(c));
        if (includeDisabled)
            return;
        // A removed slot takes the last element: the order of the rest is not kept.
        for (size_t i = 0; i < out.size();)
        {
            // The index stays put after a removal because the element moved in has not been tested
            // yet. With A, B, C and only B disabled, slot 1 takes C, the size drops to 2 and slot
            // 1 is tested again. If the last element is the disabled one, it is assigned to itself
            // and popped.
            if (!out[i]->GetEnabled())
            {
                out[i] = out.back();
                out.pop_back();
            }
            else
                ++i;
        }
    }
    void SetBodyState(Rigidbody& body, const RigidbodyState& state) override
    {
        body.SetPosition(state.position);
        body.SetRotation(state.rotation);
        body.SetVelocity(state.velocity);
        body.SetAngularVelocity(state.angularVelocity);
    }
    RigidbodyState GetBodyState(Rigidbody& body) override
    {
        RigidbodyState s;
        s.position = body.GetPosition();
        s.rotation = body.GetRotation();
        s.velocity = body.GetVelocity();
        s.angularVelocity = body.GetAngularVelocity();
        return s;
    }
    Vector3f GetBodyVelocity(Rigidbody& body) override { return body.GetVelocity(); }
    Vector3f GetGravity() override
    {
        PhysicsManager* m = PhysicsManager::Get();
        // Without a manager, callers get this fixed downward vector instead of an error.
        return m ? m->m_Gravity : Vector3f(0.0f, -9.81f, 0.0f);
    }
    bool IsBodyKinematic(Rigidbody& body) override { return body.GetIsKinematic(); }
    void* CreateKitMesh(const Mesh& mesh, bool convex, bool inflate, float skinWidth) override
    {
        Matrix4x4f identity;
        identity.MakeIdentity();
        physkit::ConvexMesh* hull = nullptr;
        physkit::TriangleMesh* triangles = nullptr;
        // The leading :: selects the global function; without it the name would find this member.
        if (!::CreateKitMesh(mesh, convex, inflate, identity, 0, skinWidth, &hull, &triangles))
            return nullptr;
        // The void pointer no longer tells which kind of mesh it is, so the caller must remember
        // convex and pass the result to the matching release method.
        return convex ? static_cast<void*>(hull) : static_cast<void*>(triangles);
    }
    void CookMeshToBytes(const Mesh& mesh, bool convex, bool inflate, bool bigEndianTarget,
                         std::vector<uint8_t>& bytes) override
    {
        ::CookMeshToBytes(mesh, convex, inflate, bigEndianTarget, bytes);
    }
    void* CreateKitMeshFromBytes(bool convex, const void* bytes, uint32_t length) override
    {
        physkit::ConvexMesh* hull = nullptr;
        physkit::TriangleMesh* triangles = nullptr;
        if (!::CreateKitMeshFromBytes(convex, bytes, length, &hull, &triangles))
            return nullptr;
        return convex ? static_cast<void*>(hull) : static_cast<void*>(triangles);
    }
    void ReleaseTriangleMesh(void* mesh) override
    {
        if (mesh)
            static_cast<physkit::TriangleMesh*>(mesh)->release();
    }
    void ReleaseConvexMesh(void* mesh) override
    {
        // The cast is unchecked: the pointer must come from a create call made with convex true.
        // Null is ignored.
        if (mesh)
            static_cast<physkit::ConvexMesh*>(mesh)->release();
    }
    void AutoSyncTransforms() override
    {
        if (PhysicsManager* m = PhysicsManager::Get())
            m->AutoSyncTransforms();
    }
    bool GetAutoSyncTransforms() override
    {
        PhysicsManager* m = PhysicsManager::Get();
        // True without a manager, the same value the manager's field starts with. A value set
        // while there is no manager is not remembered.
        return m ? m->m_AutoSyncTransforms : true;
    }
    void SetAutoSyncTransforms(bool value) override
    {
        if (PhysicsManager* m = PhysicsManager::Get())
            m->m_AutoSyncTransforms = value;
    }
};

// Set from CreateModule until DestroyModule. The mesh functions below test it, so outside that
// span they return 0 or do nothing.
PhysicsModule* g_Module = nullptr;

// A mesh's kit collision meshes: cooked when its usage asks for them, made
// from the cooked bytes stored with it, and released through the module.
uintptr_t CookCollisionMeshForMesh(Mesh& mesh, int kind)
{
    // Kind 1 asks for a convex hull and any other value for a triangle mesh. A failed cook gives a
    // null pointer, which comes back as 0.
    return g_Module ? reinterpret_cast<uintptr_t>(g_Module->CreateKitMesh(mesh, kind == 1, false, 0.0f)) : 0;
}

uintptr_t CreateCollisionMeshFromBaked(int kind, const uint8_t* bytes, uint32_t count)
{
    return g_Module ? reinterpret_cast<uintptr_t>(g_Module->CreateKitMeshFromBytes(kind == 1, bytes, count)) : 0;
}

void ReleaseMeshTriangleMesh(uintptr_t handle)
{
    if (g_Module)
        g_Module->ReleaseTriangleMesh(reinterpret_cast<void*>(handle));
}

void ReleaseMeshConvexMesh(uintptr_t handle)
{
    if (g_Module)
        g_Module->ReleaseConvexMesh(reinterpret_cast<void*>(handle));
}

// Filled by position, so the order must follow the members of MeshCollisionInterface. It has
// static storage because its address is what gets published.
const MeshCollisionInterface s_MeshCollision = {&CookCollisionMeshForMesh, &CreateCollisionMeshFromBaked,
                                                &ReleaseMeshTriangleMesh, &ReleaseMeshConvexMesh};

void CreateModule()
{
    // A repeated call keeps the existing module and only publishes it again.
    if (!g_Module)
        g_Module = new PhysicsModule();
    SetPhysicsInterface(g_Module);
    SetMeshCollisionInterface(&s_MeshCollision);
}

void LateModuleStep() {}

void DestroyModule()
{
    // Both interfaces are withdrawn before the delete so that neither is left published while the
    // module goes away. Clearing g_Module afterwards lets a later CreateModule build a new one.
    SetMeshCollisionInterface(nullptr);
    SetPhysicsInterface(nullptr);
    delete g_Module;
    g_Module = nullptr;
}
} // namespace

void RegisterPhysicsModuleInterface()
{
    // Makes repeated calls harmless: the callbacks are registered once per process, and the flag
    // is never cleared.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.initializeModules.Register(&CreateModule);
    callbacks.initializeModulesLate.Register(&LateModuleStep);
    callbacks.shutdownModules.Register(&DestroyModule);
}
