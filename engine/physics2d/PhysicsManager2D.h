#pragma once
// PhysicsManager2D: the single owner of the 2D simulation. It owns the solver
// world with its static ground body, is the world's contact listener, steps the
// world in every fixed update with the project's iteration counts, and answers
// the module interface.
#include <unordered_map>
#include <vector>

#include "engine/core/math/Vector2f.h"
#include "engine/core/memory/MemoryLabel.h"
#include "engine/objects/Object.h"
#include "engine/objects/transform/TransformHierarchy.h"
#include "engine/physics2d/Contacts2D.h"
#include "engine/physics2d/IPhysics2D.h"
#include "engine/physics2d/solver/dynamics/b2World.h"

class Collider2D;
class Joint2D;
class Rigidbody2D;

class PhysicsManager2D : public IPhysics2D, public b2ContactListener, public b2DestructionListener
{
public:
    explicit PhysicsManager2D(MemoryLabel label);
    ~PhysicsManager2D() override;
    PhysicsManager2D(const PhysicsManager2D&) = delete;
    PhysicsManager2D& operator=(const PhysicsManager2D&) = delete;

    // The published manager, or null while the module is absent.
    static PhysicsManager2D* Get();

    // --- module interface
    void FixedUpdate() override;
    void Interpolate() override;
    bool GetRayIntersection(const Ray3D& ray, float distance, int layerBits, RaycastHit2D& result) override;
    GameObject* GetHitGameObject(const RaycastHit2D& hit) override;
    void ApplyParticleForces(const ParticleForce* forces, int count) override;
    Vector2f GetRigidbodyVelocity(const Rigidbody2D& body) override;
    bool IsKinematic(const Rigidbody2D& body) override;
    void SyncTransformsIfAuto() override;
    void SetAutoSyncTransforms(bool value) override;
    bool GetAutoSyncTransforms() override;
    System::Object* CreateCollision2D(const ContactRecord2D& record) override;

    // --- world
    void CreateWorld(const Vector2f& gravity);
    void DestroyWorld();
    // Rebuilds an absent or empty world with the settings' gravity.
    void RecreateWorldIfEmpty();
    // True when the world holds only the ground body, without fixtures or joints.
    bool IsWorldEmpty() const;
    b2World* GetWorld() const { return m_World; }
    b2Body* GetGroundBody() const { return m_GroundBody; }
    // Sets the world's gravity; a non-zero gravity wakes every dynamic body it pulls.
    void SetGravity(const Vector2f& gravity);
    // Creates the world with no gravity and installs the two frame steps.
    void InstallWorldAndSteps();

    // Runs one simulation step; false when refused (negative time, re-entry).
    bool Simulate(float stepTime);
    bool IsSimulating() const { return m_Simulating; }
    // The fixed timestep the time source gives (0.02 s without one).
    float GetFixedDeltaTime() const { return FixedDeltaTime(); }
    double GetLastSimulationTime() const { return m_LastSimulationTime; }
    bool IsInPlayMode() const { return m_TimeSource.isInPlayMode ? m_TimeSource.isInPlayMode() : true; }
    float GetLastStepTime() const { return m_LastStepTime; }

    // Where the fixed timestep and the fixed clock come from (the player's
    // time manager registers them; until then a 0.02 s step and no clock).
    struct TimeSource
    {
        float (*fixedDeltaTime)() = nullptr;
        double (*fixedTime)() = nullptr;
        // Whether this frame runs the game; without one it always does.
        bool (*isInPlayMode)() = nullptr;
        // One over the frame's delta time (root motion turns moves into velocities).
        float (*inverseFrameTime)() = nullptr;
    };
    void SetTimeSource(const TimeSource& source) { m_TimeSource = source; }
    const TimeSource& GetTimeSource() const { return m_TimeSource; }

    // Called for each contact callback, so that callbacks can be observed
    // (script messages are sent from here once colliders report them).
    void SetContactObserver(void (*observer)(void* userData, int event, b2Contact* contact), void* userData)
    {
        m_ContactObserver = observer;
        m_ContactObserverData = userData;
    }

    // --- registries and transform synchronisation
    // A body joins the head of the depth list of its transform's depth (63
    // and deeper share the last), leaving any list it was in.
    void AddRigidbody(Rigidbody2D* body);
    void RemoveRigidbody(Rigidbody2D* body);
    static constexpr int kDepthLists = 64;
    const std::vector<Rigidbody2D*>& GetDepthList(int depth) const { return m_DepthLists[depth]; }
    // The transform-change and hierarchy-change systems' interest in a rigid
    // body's transform, and in a collider's (counted per game object, since
    // several colliders share one transform).
    void RegisterRigidbodyTransform(Rigidbody2D* body);
    void UnregisterRigidbodyTransform(Rigidbody2D* body);
    void RegisterColliderTransform(Collider2D* collider);
    void UnregisterColliderTransform(Collider2D* collider);
    int32_t GetColliderInterestCount(InstanceID gameObject) const;
    void MarkBodyListsDirty() { m_BodyListsDirty = true; }
    // The bodies in the order they were added (for observers such as the player's trace).
    const std::vector<Rigidbody2D*>& GetRigidbodies() const { return m_Rigidbodies; }
    void RegisterCollider(Collider2D* collider);
    void UnregisterCollider(Collider2D* collider);
    // Joint components while they are enabled and active.
    void RegisterJoint(Joint2D* joint);
    void UnregisterJoint(Joint2D* joint);
    const std::vector<Joint2D*>& GetJoints() const { return m_Joints; }
    // Makes the solver joints that are missing where their bodies now exist.
    void RefreshJoints();
    // Tells every joint component on the body to re-evaluate itself; with
    // `leaving` the body is about to leave the world and no joint is made on it.
    void ReevaluateJointsOnBody(b2Body* body, bool flag, bool leaving);
    const b2Body* GetLeavingBody() const { return m_LeavingBody; }
    // A body is about to leave the world: gear joints built on joints of that
    // body go first, since the world only removes the joints attached to it.
    void DestroyGearJointsOnBody(b2Body* body);
    // After a step: joints past their break force or torque get "OnJointBreak2D"
    // and are destroyed afterwards.
    void BreakJoints(float stepTime);
    // The world removed a joint with one of its bodies.
    void SayGoodbye(b2Joint* joint) override;
    void SayGoodbye(b2Fixture*) override {}
    // Writes the current friction and bounciness into every collider's fixtures
    // (a material changed).
    void ApplyMaterialsToColliders();
    // Pushes transform edits into the solver.
    void SyncTransforms();
    void StorePreviousPoses();
    // Writes simulated poses back, parents before children.
    void WriteBackPoses();
    // The fixed clock's time now (for interpolation).
    struct FrameClock
    {
        double (*time)() = nullptr;
    };
    void SetFrameClock(const FrameClock& clock) { m_FrameClock = clock; }

    // --- contact records and script messages
    void ReportContacts(const Collider2D* collider, bool send);
    void MarkContactsOfCollider(const Collider2D* collider);
    void EraseContactsOfCollider(const Collider2D* collider);
    size_t GetContactRecordCount() const { return m_Contacts.size(); }
    const ContactRecord2D* FindContactRecord(const Collider2D* a, const Collider2D* b) const;
    // Pairs of colliders that never collide (consulted by the contact filter).
    void IgnoreCollision(const Collider2D* a, const Collider2D* b, bool ignore);
    // Forgets every ignored pair the collider is part of (it is going away).
    void DropIgnoredPairsOf(const Collider2D* collider);

    class WorldContactFilter2D : public b2ContactFilter
    {
    public:
        explicit WorldContactFilter2D(PhysicsManager2D* manager) : m_Manager(manager) {}
        bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;

    private:
        PhysicsManager2D* m_Manager;
    };

    // --- contact listener
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

    enum ContactEvent
    {
        kBeginContact = 0,
        kEndContact = 1,
        kPreSolve = 2,
        kPostSolve = 3
    };

    // Registers the manager's creation and publication at engine start and
    // its destruction at shut-down with the engine's callback lists.
    static void RegisterStartupAndShutdown();

private:
    float FixedDeltaTime() const;
    double FixedTime() const;
    ContactRecord2D* LookUp(b2Contact* contact, bool create, ContactEntry2D** entry, bool createEntry);
    void SendContactMessages(std::vector<ContactRecord2D>& list);
    void RegisterTransformSystems();
    void UnregisterTransformSystems();
    void UnlinkFromDepthList(Rigidbody2D* body);
    // The hierarchy systems' handlers (one manager at a time).
    static void OnRigidbodyHierarchyChanged(const TransformAccess* transforms, size_t count);
    static void OnColliderHierarchyChanged(const TransformAccess* transforms, size_t count);

    std::unordered_map<ContactPairKey, ContactRecord2D, ContactPairKeyHash> m_Contacts;
    std::unordered_map<ContactPairKey, bool, ContactPairKeyHash> m_IgnoredPairs;
    std::vector<Rigidbody2D*> m_Rigidbodies;
    // Write-back order without sorting: bodies by hierarchy depth, each list
    // kept newest first.
    std::vector<Rigidbody2D*> m_DepthLists[kDepthLists];
    std::unordered_map<Rigidbody2D*, int> m_DepthOf;
    std::vector<Rigidbody2D*> m_Interpolated;
    // The game objects whose transform the collider systems watch, with how
    // many of their colliders are in the manager's list.
    std::unordered_map<InstanceID, int32_t> m_ColliderGameObjects;
    int32_t m_RigidbodyTransformSystem = -1;
    int32_t m_ColliderTransformSystem = -1;
    int32_t m_RigidbodyHierarchySystem = -1;
    int32_t m_ColliderHierarchySystem = -1;
    std::vector<Collider2D*> m_Colliders;
    std::vector<Joint2D*> m_Joints;
    b2Body* m_LeavingBody = nullptr;
    WorldContactFilter2D* m_ContactFilter = nullptr;
    FrameClock m_FrameClock;

    MemoryLabel m_MemoryLabel;
    b2World* m_World = nullptr;
    b2Body* m_GroundBody = nullptr;
    double m_LastSimulationTime = 0.0;
    float m_LastStepTime = 0.0f;
    bool m_Simulating = false;
    bool m_BodyListsDirty = true;
    TimeSource m_TimeSource;
    void (*m_ContactObserver)(void*, int, b2Contact*) = nullptr;
    void* m_ContactObserverData = nullptr;
};
