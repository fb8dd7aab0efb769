#pragma once
// PhysicsManager (class 55, manager-table entry 9): the project's 3D physics
// settings and the owner of the one kit scene. It steps the scene in the fixed
// update, writes simulated poses back, interpolates bodies between steps, turns
// the kit's pair reports into script messages and answers the scene queries.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3f.h"
#include "engine/objects/ClassIDs.h"
#include "engine/objects/Component.h"
#include "engine/objects/GameManager.h"
#include "engine/physics/RaycastHit.h"
#include "engine/transfer/TransferMacros.h"
#include "platform/physkit/PhysKit.h"

class Collider;
class Transform;
class GameObject;
class MessageDescriptor;
class Rigidbody;
struct RigidbodyInterpolationRecord;

// A stored reference to a physic material (no such class in this system: the
// reference is kept and remapped, and resolves to nothing).
struct PhysicMaterialReference
{
    InstanceID instanceID = 0;
    static const char* GetTypeString() { return "PPtr<PhysicMaterial>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(instanceID); }
};

// One touching pair's report, kept until the step's messages are delivered.
struct ContactPoint3D
{
    Vector3f point;
    Vector3f normal;
    float separation = 0.0f;
    Collider* collider0 = nullptr;
    Collider* collider1 = nullptr;
};

struct ContactReport
{
    int32_t events = 0;
    uint8_t receivingSide = 0;
    Rigidbody* body0 = nullptr;
    Rigidbody* body1 = nullptr;
    Collider* collider0 = nullptr;
    Collider* collider1 = nullptr;
    Vector3f impulse;
    Vector3f relativeVelocity;
    std::vector<ContactPoint3D> points;
};

struct TriggerEvent
{
    uint32_t status = 0;
    Collider* trigger = nullptr;
    Collider* other = nullptr;
};

struct TriggerPairKey
{
    const void* triggerShape;
    const void* otherShape;
    bool operator<(const TriggerPairKey& o) const
    {
        return triggerShape != o.triggerShape ? triggerShape < o.triggerShape : otherShape < o.otherShape;
    }
};

struct TriggerPairEntry
{
    bool removed = false;
    Collider* trigger = nullptr;
    Collider* other = nullptr;
    InstanceID triggerID = 0;
    InstanceID otherID = 0;
};

// Queries (also used by the module interface and the script bindings).
enum QueryTriggerInteraction : int32_t
{
    kQueryTriggerUseGlobal = 0,
    kQueryTriggerIgnore = 1,
    kQueryTriggerCollide = 2
};

typedef RaycastRay PhysicsRay;

class ColliderCollector
{
public:
    virtual ~ColliderCollector() = default;
    virtual void Collect(Collider* collider) = 0;
};

// Where the fixed clock, the frame clock and play mode come from (the player installs them).
struct PhysicsTimeSource
{
    float (*fixedDeltaTime)() = nullptr;
    double (*fixedTime)() = nullptr;
    double (*currentTime)() = nullptr;
    float (*inverseFrameTime)() = nullptr;
    bool (*isInPlayMode)() = nullptr;
    bool (*willRunFixedStep)() = nullptr;
};

// The clocks a manager made after this call starts with (the player installs them at start-up).
void SetDefaultPhysicsTimeSource(const PhysicsTimeSource& source);
const PhysicsTimeSource& GetDefaultPhysicsTimeSource();

class PhysicsManager : public GlobalGameManager, public physkit::SimulationEventCallback
{
    ORVEX_DECLARE_OBJECT_CLASS(PhysicsManager, GlobalGameManager)
    ORVEX_DECLARE_TRANSFERS()
public:
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    PhysicsManager(MemoryLabel label, ObjectCreationMode mode);
    ~PhysicsManager() override;

    static constexpr int kClassID = kClassID_PhysicsManager;
    static constexpr int kStoredVersion = 3;

    void Reset() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CleanupBeforeDestroy() override;

    // ---- settings
    void SetDefaultContactOffset(float value);
    float GetSleepThreshold() const { return m_SleepThreshold; }
    void ApplyDefaultMaterial();
    // True when layers a and b do not collide; outside 0..31 an error and false.
    bool IgnoresLayerCollision(int layerA, int layerB) const;
    void SetLayerCollision(int layerA, int layerB, bool collide);

    // ---- the step
    // One step; false when refused (not positive, nested) or skipped.
    bool Simulate(float step);
    bool IsSimulating() const { return m_InSimulation; }
    void SyncTransforms();
    // Drops the pending changes of the collider-scale, collider-pose and
    // body-pose systems (after the physics wrote the poses itself).
    void ClearTransformChangeFlags();
    void AutoSyncTransforms();
    void RecreateSceneIfEmpty();
    void SetTimeSource(const PhysicsTimeSource& source) { m_Time = source; }
    const PhysicsTimeSource& GetTimeSource() const { return m_Time; }
    double GetLastStepTime() const { return m_LastStepTime; }
    float GetLastStepLength() const { return m_LastStepLength; }
    void SetReportKitErrors(bool value) { m_ReportKitErrors = value; }
    bool GetReportKitErrors() const { return m_ReportKitErrors; }
    physkit::Cooking* GetFastCooker() const { return m_FastCooker; }

    // ---- bodies, ordering and interpolation
    // Entering a depth bucket makes the physics watch the body's transform;
    // leaving it stops that.
    void SetBodyDepth(Rigidbody& body, int depth);
    void RemoveBodyFromDepthList(Rigidbody& body);
    void SetBodyTransformInterest(Rigidbody& body, bool interested);
    int GetBodyBucket(const Rigidbody& body) const;
    void LinkInterpolation(RigidbodyInterpolationRecord* record);
    void UnlinkInterpolation(RigidbodyInterpolationRecord* record);
    size_t GetInterpolatedCount() const { return m_Interpolated.size(); }
    void RestoreSimulatedPoses();
    void InterpolateBodies();
    // Deferred collider warnings, reported at the next step.
    void QueueColliderWarning(Collider& collider, const char* text, bool isWarning);

    // ---- reports
    void TrackStayPairsOfBody(Rigidbody& body);
    void DropPairsOfBody(Rigidbody& body);
    // A collider's shape is going away: its touching trigger pairs end with an exit at the next step.
    void ForgetCollider(Collider& collider);
    size_t GetStayPairCount() const { return m_StayPairs.size(); }
    size_t GetPlainPairCount() const { return m_PlainPairs.size(); }
    const std::vector<ContactReport>& GetContactQueue() const { return m_Contacts; }

    // The scene's simulation events; the kit's callbacks forward to them.
    void ReportTriggers(physkit::TriggerPair* pairs, uint32_t count);
    void ReportContacts(const physkit::ContactPairHeader& header, const physkit::ContactPair* pairs, uint32_t count);
    void ReportBrokenConstraints(physkit::Constraint** constraints, uint32_t count);
    void ReportWake(physkit::Actor**, uint32_t) {}
    void ReportSleep(physkit::Actor**, uint32_t) {}
    void onConstraintBreak(physkit::Constraint** constraints, uint32_t count) override
    {
        ReportBrokenConstraints(constraints, count);
    }
    void onWake(physkit::Actor** actors, uint32_t count) override { ReportWake(actors, count); }
    void onSleep(physkit::Actor** actors, uint32_t count) override { ReportSleep(actors, count); }
    void onContact(const physkit::ContactPairHeader& header, const physkit::ContactPair* pairs, uint32_t count) override
    {
        ReportContacts(header, pairs, count);
    }
    void onTrigger(physkit::TriggerPair* pairs, uint32_t count) override { ReportTriggers(pairs, count); }
    void DeliverReports();
    void SendTriggerMessage(Collider* a, Collider* b, const MessageDescriptor& message);
    // The magnitude of the linear force a joint's kit constraint applied (the
    // joint classes install it; none exists in this system).
    float (*m_JointForce)(Orvex::Component* joint) = nullptr;

    // ---- queries
    bool Raycast(const PhysicsRay& ray, int32_t layerMask, int32_t triggerInteraction, RaycastHit& out,
                 float maxDistance);
    bool RaycastTest(const PhysicsRay& ray, int32_t layerMask, int32_t triggerInteraction, float maxDistance);
    const std::vector<RaycastHit>& RaycastAll(const PhysicsRay& ray, int32_t layerMask, int32_t triggerInteraction,
                                              float maxDistance);
    bool OverlapBox(const Vector3f& centre, const Vector3f& halfExtents, const Quaternionf& rotation, int32_t layerMask,
                    int32_t triggerInteraction, ColliderCollector& collector);
    bool ResolveHitTriggers(int32_t interaction) const;

    // The installed manager (entry 9), or null.
    static PhysicsManager* Get();
    // Registers the classes and the module start-up with the engine.
    static void RegisterModule();

    // Settings, in stored order.
    Vector3f m_Gravity;
    PhysicMaterialReference m_DefaultMaterial;
    float m_BounceThreshold = 2.0f;
    float m_SleepThreshold = 0.005f;
    float m_DefaultContactOffset = 0.01f;
    int32_t m_DefaultSolverIterations = 6;
    int32_t m_DefaultSolverVelocityIterations = 1;
    bool m_QueriesHitBackfaces = false;
    bool m_QueriesHitTriggers = true;
    bool m_EnableAdaptiveForce = false;
    bool m_EnablePCM = true;
    dynamic_array<uint32_t> m_LayerCollisionMatrix;
    bool m_AutoSimulation = true;
    bool m_AutoSyncTransforms = true;

private:
    friend class Rigidbody;
    void SetDefaults();
    void WriteBackPoses();
    void DeliverTriggerEvents();
    void DeliverTriggerStays();
    void DeliverCollisions();
    void DeliverJointBreaks();
    void ApplyRemovedPairs();
    void FlagPair(std::map<TriggerPairKey, TriggerPairEntry>& map, std::vector<TriggerPairKey>& removals,
                  const TriggerPairKey& key);
    void ReportDeferredWarnings();
    void SavePreviousPoses();

    std::vector<TriggerEvent> m_TriggerEvents;
    std::vector<ContactReport> m_Contacts;
    std::vector<InstanceID> m_BrokenJoints;
    std::map<TriggerPairKey, TriggerPairEntry> m_StayPairs;
    std::map<TriggerPairKey, TriggerPairEntry> m_PlainPairs;
    std::vector<TriggerPairKey> m_StayRemovals;
    std::vector<TriggerPairKey> m_PlainRemovals;
    std::vector<RigidbodyInterpolationRecord*> m_Interpolated;
    std::vector<Rigidbody*> m_DepthBuckets[64];
    struct DeferredWarning
    {
        std::string text;
        InstanceID object;
        bool isWarning;
    };
    std::vector<DeferredWarning> m_DeferredWarnings;
    std::vector<physkit::RaycastHit> m_TouchScratch;
    std::vector<RaycastHit> m_HitScratch;
    PhysicsTimeSource m_Time;
    double m_LastStepTime = 0.0;
    float m_LastStepLength = 0.0f;
    // The manager's own cooking object, made with it and released with it.
    physkit::Cooking* m_FastCooker = nullptr;
    bool m_ReportKitErrors = true;
    bool m_InterpolationAvailable = true;
    // Transforms this manager asked the change dispatch to watch; with none,
    // the dispatch holds nothing for the physics and is not walked.
    int32_t m_WatchedTransforms = 0;
    bool m_InSimulation = false;
};

// The module globals (valid between the module's start-up and clean-up).
struct PhysicsGlobals
{
    physkit::Foundation* foundation = nullptr;
    physkit::Physics* physics = nullptr;
    physkit::Cooking* cooking = nullptr;
    physkit::Scene* scene = nullptr;
    physkit::ControllerManager* controllers = nullptr;
    physkit::Material* defaultMaterial = nullptr;
    bool initialized = false;
};
PhysicsGlobals& GetPhysicsGlobals();

// The kit's filter shader (the engine's pair rules).
uint32_t PhysicsFilterShader(uint32_t attributes0, physkit::FilterData filterData0, uint32_t attributes1,
                             physkit::FilterData filterData1, uint16_t& pairFlags, const void* constantBlock,
                             uint32_t constantBlockSize);
bool CollidersIgnoreEachOther(const physkit::FilterData& a, const physkit::FilterData& b);

// Module start-up and clean-up (the manager type record's init and cleanup callbacks).
void InitializePhysicsModule();
void CleanupPhysicsModule();
void CreateScene(bool adaptiveForce, bool enablePCM);
void DestroyScene();

// The transform-change systems the physics watches, registered with every
// scene and unregistered with it; -1 while not registered.
struct PhysicsTransformSystems
{
    int32_t colliderScale = -1; // interest 4: a collider's scale changed
    int32_t colliderPose = -1;  // interest 3: a collider moved
    int32_t bodyPose = -1;      // interest 7: a body's transform moved (teleports it)
    int32_t bodyTeleport = -1;  // interest 64: marked by hand, pushed without teleport
    int32_t hierarchy = -1;     // hierarchy dispatch, any change: colliders rebuild
};
const PhysicsTransformSystems& GetPhysicsTransformSystems();
void RegisterTransformSystems();
void UnregisterTransformSystems();

// Native messages of 3D physics.
class MessageDescriptor;
extern MessageDescriptor kCollisionEnter;
extern MessageDescriptor kCollisionExit;
extern MessageDescriptor kCollisionStay;
extern MessageDescriptor kTriggerEnter;
extern MessageDescriptor kTriggerExit;
extern MessageDescriptor kTriggerStay;
extern MessageDescriptor kJointBreak;
extern MessageDescriptor kDidVelocityChange;
extern MessageDescriptor kForceRecreateCollider;
struct TypeRecord;
extern const TypeRecord kTypeRecordCollision;
