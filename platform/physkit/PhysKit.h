#pragma once
// The physics kit: rigid-body simulation and scene queries behind a small
// interface of our own. The engine talks to this header only; collision
// detection and the constraint solver underneath are Bullet's, reached from the
// kit's sources alone. What Bullet does not give in the form the engine needs
// (per shape-pair touch found / persists / lost, trigger pairs, removed-shape
// flags, filter data and the filter shader, per-body solver iteration counts,
// contact points with impulses, the cooked mesh byte format and face remap
// tables, touch batches of the scene queries) is done here, above Bullet.
//
// Conventions: right-handed, float at the edge; a capsule's axis is its local
// X axis; poses are (rotation, position); every object is released through its
// own release().
#include <cstddef>
#include <cstdint>

namespace physkit
{
// The version a caller must name when it creates the foundation, the physics
// object and the cooking object.
constexpr uint32_t kVersion = 0x3030300;

struct Vec3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    Vec3() = default;
    Vec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
};

struct Quat
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
    Quat() = default;
    Quat(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
};

struct Pose
{
    Quat q;
    Vec3 p;
    Pose() = default;
    Pose(const Quat& aq, const Vec3& ap) : q(aq), p(ap) {}
    explicit Pose(const Vec3& ap) : p(ap) {}
};

Vec3 Rotate(const Quat& q, const Vec3& v);
Pose Multiply(const Pose& a, const Pose& b);
Pose Inverse(const Pose& a);

struct Bounds
{
    Vec3 minimum, maximum;
};

struct FilterData
{
    uint32_t word0 = 0, word1 = 0, word2 = 0, word3 = 0;
};

struct ToleranceScale
{
    float length = 1.0f;
    float mass = 1000.0f;
    float speed = 10.0f;
};

// ---------------------------------------------------------------- foundation

enum ErrorCode : int32_t
{
    kErrorNone = 0,
    kErrorDebugInfo = 1,
    kErrorDebugWarning = 2,
    kErrorInvalidParameter = 4,
    kErrorInvalidOperation = 8,
    kErrorOutOfMemory = 16,
    kErrorInternal = 32,
    kErrorAbort = 64,
    kErrorPerfWarning = 128,
    kErrorMaskAll = -1
};

class AllocatorCallback
{
public:
    virtual ~AllocatorCallback() = default;
    // 16-byte aligned memory.
    virtual void* allocate(size_t size, const char* typeName, const char* file, int line) = 0;
    virtual void deallocate(void* pointer) = 0;
};

class ErrorCallback
{
public:
    virtual ~ErrorCallback() = default;
    virtual void reportError(int32_t code, const char* message, const char* file, int line) = 0;
};

class Foundation
{
public:
    virtual void release() = 0;
    // Codes whose bit is clear in the mask are not passed to the callback.
    virtual void setErrorLevel(int32_t mask) = 0;
    virtual int32_t getErrorLevel() const = 0;
    // Reports through the error callback (printf-style message).
    virtual void error(int32_t code, const char* file, int line, const char* format, ...) = 0;
    virtual AllocatorCallback& getAllocator() = 0;

protected:
    virtual ~Foundation() = default;
};

// One foundation per process; a second one, or a wrong version, gives null.
Foundation* CreateFoundation(uint32_t version, AllocatorCallback& allocator, ErrorCallback& errors);
Foundation* GetFoundation();

// ---------------------------------------------------------------- tasks

class TaskManager;

class BaseTask
{
public:
    virtual ~BaseTask() = default;
    virtual void run() = 0;
    virtual const char* getName() const = 0;
    virtual void release() = 0;
};

class CpuDispatcher
{
public:
    virtual ~CpuDispatcher() = default;
    // Runs the task (its run(), then its release()) on some thread, now or later.
    virtual void submitTask(BaseTask& task) = 0;
    virtual uint32_t getWorkerCount() const = 0;
};

// Hands tasks whose reference count reached zero to the scene's dispatcher
// (or runs them inline without one).
class TaskManager
{
public:
    virtual ~TaskManager() = default;
    virtual void submit(BaseTask& task) = 0;
    virtual CpuDispatcher* getCpuDispatcher() const = 0;
};

// A task that runs once its reference count drops to zero; its release drops
// one reference of its continuation.
class LightCpuTask : public BaseTask
{
public:
    void setContinuation(TaskManager& manager, BaseTask* continuation);
    void addReference();
    void removeReference();
    int32_t getReference() const;
    void release() override;

protected:
    void* m_Continuation = nullptr; // LightCpuTask* (only light tasks continue each other)
    TaskManager* m_TaskManager = nullptr;
    int32_t m_RefCount = 0; // changed atomically
    uint16_t m_EventId = 0xFFFF;
};

// ---------------------------------------------------------------- meshes

class ConvexMesh
{
public:
    virtual void release() = 0;
    virtual uint32_t getNbVertices() const = 0;
    virtual const Vec3* getVertices() const = 0;
    virtual Bounds getLocalBounds() const = 0;

protected:
    virtual ~ConvexMesh() = default;
};

class TriangleMesh
{
public:
    virtual void release() = 0;
    virtual uint32_t getNbVertices() const = 0;
    virtual uint32_t getNbTriangles() const = 0;
    virtual const Vec3* getVertices() const = 0;
    virtual const uint32_t* getTriangles() const = 0;
    // For each kit triangle, the index of the source triangle it was cooked from.
    virtual const uint32_t* getTrianglesRemap() const = 0;

protected:
    virtual ~TriangleMesh() = default;
};

struct HeightFieldDesc
{
    uint32_t nbRows = 0;              // samples along X
    uint32_t nbColumns = 0;           // samples along Z
    const int16_t* samples = nullptr; // row-major, nbRows * nbColumns heights
    float thickness = -1.0f;
};

class HeightField
{
public:
    virtual void release() = 0;
    virtual uint32_t getNbRows() const = 0;
    virtual uint32_t getNbColumns() const = 0;
    virtual float getHeight(uint32_t row, uint32_t column) const = 0;

protected:
    virtual ~HeightField() = default;
};

// ---------------------------------------------------------------- geometry

enum class GeometryType : int32_t
{
    kSphere = 0,
    kCapsule = 2,
    kBox = 3,
    kConvexMesh = 4,
    kTriangleMesh = 5,
    kHeightField = 6,
    kInvalid = -1
};

enum MeshGeometryFlag : uint32_t
{
    kDoubleSided = 1u << 1
};

// One geometry of any kind; only the members of its kind are read.
struct Geometry
{
    GeometryType type = GeometryType::kInvalid;
    float radius = 0.0f;          // sphere, capsule
    float halfHeight = 0.0f;      // capsule: half the length of the cylinder part along X
    Vec3 halfExtents;             // box
    Vec3 scale{1.0f, 1.0f, 1.0f}; // convex and triangle meshes
    ConvexMesh* convexMesh = nullptr;
    TriangleMesh* triangleMesh = nullptr;
    uint32_t meshFlags = 0;
    HeightField* heightField = nullptr;
    float heightScale = 1.0f, rowScale = 1.0f, columnScale = 1.0f;

    static Geometry Sphere(float r);
    static Geometry Capsule(float r, float halfHeight);
    static Geometry Box(const Vec3& halfExtents);
    static Geometry Convex(ConvexMesh* mesh, const Vec3& scale = Vec3(1.0f, 1.0f, 1.0f));
    static Geometry Triangles(TriangleMesh* mesh, const Vec3& scale = Vec3(1.0f, 1.0f, 1.0f));
    static Geometry Heights(HeightField* field, float heightScale, float rowScale, float columnScale);
    // Finite sizes above zero (and a mesh where one is needed).
    bool isValid() const;
};

// ---------------------------------------------------------------- materials

enum class CombineMode : int32_t
{
    kAverage = 0,
    kMin = 1,
    kMultiply = 2,
    kMax = 3
};

class Material
{
public:
    virtual void release() = 0;
    virtual void setStaticFriction(float value) = 0;
    virtual void setDynamicFriction(float value) = 0;
    virtual void setRestitution(float value) = 0;
    virtual float getStaticFriction() const = 0;
    virtual float getDynamicFriction() const = 0;
    virtual float getRestitution() const = 0;
    virtual void setFrictionCombineMode(CombineMode mode) = 0;
    virtual void setRestitutionCombineMode(CombineMode mode) = 0;
    virtual CombineMode getFrictionCombineMode() const = 0;
    virtual CombineMode getRestitutionCombineMode() const = 0;

protected:
    virtual ~Material() = default;
};

// ---------------------------------------------------------------- actors and shapes

class Actor;
class RigidDynamic;
class Scene;

enum ShapeFlag : uint32_t
{
    kSimulationShape = 1u << 0,
    kSceneQueryShape = 1u << 1,
    kTriggerShape = 1u << 2
};

class Shape
{
public:
    virtual void release() = 0;
    virtual GeometryType getGeometryType() const = 0;
    virtual Geometry getGeometry() const = 0;
    // False (and an invalid-parameter error) when the geometry is not valid or of another kind.
    virtual bool setGeometry(const Geometry& geometry) = 0;
    virtual void setLocalPose(const Pose& pose) = 0;
    virtual Pose getLocalPose() const = 0;
    virtual void setSimulationFilterData(const FilterData& data) = 0;
    virtual FilterData getSimulationFilterData() const = 0;
    virtual void setQueryFilterData(const FilterData& data) = 0;
    virtual FilterData getQueryFilterData() const = 0;
    // A trigger shape cannot also be a simulation shape; such a request is refused.
    virtual void setFlags(uint32_t flags) = 0;
    virtual uint32_t getFlags() const = 0;
    virtual void setMaterial(Material* material) = 0;
    virtual Material* getMaterial() const = 0;
    virtual Actor* getActor() const = 0;
    virtual void setContactOffset(float value) = 0;
    virtual float getContactOffset() const = 0;

    void* userData = nullptr;

protected:
    virtual ~Shape() = default;
};

enum class ActorType : int32_t
{
    kRigidStatic = 0,
    kRigidDynamic = 1
};

class Actor
{
public:
    virtual void release() = 0;
    virtual ActorType getType() const = 0;
    virtual Scene* getScene() const = 0;
    virtual Pose getGlobalPose() const = 0;
    virtual void setGlobalPose(const Pose& pose, bool wake = true) = 0;
    virtual void attachShape(Shape& shape) = 0;
    virtual void detachShape(Shape& shape) = 0;
    virtual uint32_t getNbShapes() const = 0;
    // Copies up to `capacity` shapes from `start`; returns how many were written.
    virtual uint32_t getShapes(Shape** out, uint32_t capacity, uint32_t start = 0) const = 0;
    // World bounds of all shapes.
    virtual Bounds getWorldBounds(float inflation = 1.0f) const = 0;

    void* userData = nullptr;

protected:
    virtual ~Actor() = default;
};

class RigidStatic : public Actor
{
};

enum RigidBodyFlag : uint32_t
{
    kKinematic = 1u << 0,
    kEnableCCD = 1u << 2
};

enum ActorFlag : uint32_t
{
    kDisableGravity = 1u << 1
};

enum class ForceMode : int32_t
{
    kForce = 0,
    kImpulse = 1,
    kVelocityChange = 2,
    kAcceleration = 3
};

class RigidDynamic : public Actor
{
public:
    virtual void setMass(float mass) = 0;
    virtual float getMass() const = 0;
    virtual void setMassSpaceInertiaTensor(const Vec3& tensor) = 0;
    virtual Vec3 getMassSpaceInertiaTensor() const = 0;
    virtual void setCMassLocalPose(const Pose& pose) = 0;
    virtual Pose getCMassLocalPose() const = 0;
    virtual void setLinearVelocity(const Vec3& v, bool wake = true) = 0;
    virtual Vec3 getLinearVelocity() const = 0;
    virtual void setAngularVelocity(const Vec3& v, bool wake = true) = 0;
    virtual Vec3 getAngularVelocity() const = 0;
    virtual void setLinearDamping(float value) = 0;
    virtual float getLinearDamping() const = 0;
    virtual void setAngularDamping(float value) = 0;
    virtual float getAngularDamping() const = 0;
    virtual void setMaxAngularVelocity(float value) = 0;
    virtual float getMaxAngularVelocity() const = 0;
    virtual void setMaxDepenetrationVelocity(float value) = 0;
    virtual float getMaxDepenetrationVelocity() const = 0;
    virtual void addForce(const Vec3& force, ForceMode mode, bool wake = true) = 0;
    virtual void addForceAtPosition(const Vec3& force, const Vec3& position, ForceMode mode, bool wake = true) = 0;
    virtual void setRigidBodyFlag(RigidBodyFlag flag, bool value) = 0;
    virtual uint32_t getRigidBodyFlags() const = 0;
    virtual void setActorFlag(ActorFlag flag, bool value) = 0;
    virtual uint32_t getActorFlags() const = 0;
    virtual void setKinematicTarget(const Pose& target) = 0;
    virtual bool getKinematicTarget(Pose& target) const = 0;
    virtual bool isSleeping() const = 0;
    virtual void wakeUp() = 0;
    virtual void putToSleep() = 0;
    virtual void setSleepThreshold(float value) = 0;
    virtual float getSleepThreshold() const = 0;
    // Clamped to 1..255.
    virtual void setSolverIterationCounts(uint32_t positionIterations, uint32_t velocityIterations = 1) = 0;
    virtual void getSolverIterationCounts(uint32_t& positionIterations, uint32_t& velocityIterations) const = 0;
};

// Mass from the shapes' volumes at uniform density; the centre of mass at
// `massLocalPose` when given.
bool UpdateMassAndInertia(RigidDynamic& body, float mass, const Vec3* massLocalPose = nullptr,
                          bool includeNonSimShapes = false);

// ---------------------------------------------------------------- constraints

class Constraint
{
public:
    virtual void release() = 0;
    // A constraint breaks when the force (or torque) it needs exceeds these.
    virtual void setBreakForce(float force, float torque) = 0;
    virtual void getBreakForce(float& force, float& torque) const = 0;
    virtual bool isBroken() const = 0;
    // The linear and angular force the constraint applied in the last step.
    virtual void getForce(Vec3& linear, Vec3& angular) const = 0;
    virtual void getActors(RigidDynamic*& actor0, Actor*& actor1) const = 0;

    // The engine joint behind this constraint.
    void* externalReference = nullptr;

protected:
    virtual ~Constraint() = default;
};

enum class ConstraintKind : int32_t
{
    kFixed = 0,
    kSpherical = 1
};

// ---------------------------------------------------------------- simulation events and filtering

enum PairFlag : uint32_t
{
    kPairSolveContact = 1u << 0,
    kPairModifyContacts = 1u << 1,
    kPairNotifyTouchFound = 1u << 2,
    kPairNotifyTouchPersists = 1u << 3,
    kPairNotifyTouchLost = 1u << 4,
    kPairNotifyContactPoints = 1u << 9,
    kPairDetectDiscreteContact = 1u << 10,
    kPairDetectCCDContact = 1u << 11
};

enum FilterFlag : uint32_t
{
    kFilterDefault = 0,
    kFilterKill = 1u << 0,
    kFilterSuppress = 1u << 1
};

// Shape attributes passed to the filter shader.
enum FilterObjectFlag : uint32_t
{
    kFilterObjectKinematic = 1u << 4,
    kFilterObjectTrigger = 1u << 5
};

typedef uint32_t (*FilterShader)(uint32_t attributes0, FilterData filterData0, uint32_t attributes1,
                                 FilterData filterData1, uint16_t& pairFlags, const void* constantBlock,
                                 uint32_t constantBlockSize);

// The kit's default rule: everything touches and is solved.
uint32_t DefaultFilterShader(uint32_t attributes0, FilterData filterData0, uint32_t attributes1, FilterData filterData1,
                             uint16_t& pairFlags, const void* constantBlock, uint32_t constantBlockSize);

enum ContactPairFlag : uint16_t
{
    kRemovedShape0 = 1u << 0,
    kRemovedShape1 = 1u << 1,
    kHasImpulses = 1u << 3
};

enum ContactPairHeaderFlag : uint16_t
{
    kRemovedActor0 = 1u << 0,
    kRemovedActor1 = 1u << 1
};

struct ContactPairPoint
{
    Vec3 position;
    float separation = 0.0f;
    Vec3 normal; // from shape 1 towards shape 0
    Vec3 impulse;
};

struct ContactPair
{
    Shape* shapes[2] = {nullptr, nullptr};
    uint16_t flags = 0;  // ContactPairFlag
    uint16_t events = 0; // kPairNotifyTouchFound, ...Persists, ...Lost
    uint32_t contactCount = 0;
    const ContactPairPoint* points = nullptr; // contactCount of them (only when points were requested)
    uint32_t extractContacts(ContactPairPoint* out, uint32_t capacity) const;
};

struct ContactPairHeader
{
    Actor* actors[2] = {nullptr, nullptr};
    uint16_t flags = 0; // ContactPairHeaderFlag
};

struct TriggerPair
{
    Shape* triggerShape = nullptr;
    Shape* otherShape = nullptr;
    uint32_t status = 0; // kPairNotifyTouchFound or kPairNotifyTouchLost
    uint8_t flags = 0;   // kRemovedShape0 (trigger) / kRemovedShape1 (other)
};

class SimulationEventCallback
{
public:
    virtual ~SimulationEventCallback() = default;
    virtual void onConstraintBreak(Constraint** constraints, uint32_t count) = 0;
    virtual void onWake(Actor** actors, uint32_t count) = 0;
    virtual void onSleep(Actor** actors, uint32_t count) = 0;
    virtual void onContact(const ContactPairHeader& header, const ContactPair* pairs, uint32_t count) = 0;
    virtual void onTrigger(TriggerPair* pairs, uint32_t count) = 0;
};

// ---------------------------------------------------------------- scene queries

enum QueryFlag : uint32_t
{
    kQueryStatic = 1u << 0,
    kQueryDynamic = 1u << 1,
    kQueryPrefilter = 1u << 2,
    kQueryPostfilter = 1u << 3,
    kQueryAnyHit = 1u << 4,
    kQueryNoBlock = 1u << 5
};

enum class HitType : int32_t
{
    kNone = 0,
    kTouch = 1,
    kBlock = 2
};

enum HitFlag : uint32_t
{
    kHitPosition = 1u << 0,
    kHitNormal = 1u << 1,
    kHitDistance = 1u << 2,
    kHitUV = 1u << 3,
    kHitMeshBothSides = 1u << 7,
    kHitMTD = 1u << 9
};

struct QueryHit
{
    Actor* actor = nullptr;
    Shape* shape = nullptr;
    uint32_t faceIndex = 0xFFFFFFFFu;
};

struct RaycastHit : QueryHit
{
    Vec3 position;
    Vec3 normal;
    float distance = 3.4028235e38f;
    float u = 0.0f, v = 0.0f;
    uint32_t flags = 0;
};

struct SweepHit : QueryHit
{
    Vec3 position;
    Vec3 normal;
    float distance = 3.4028235e38f;
    uint32_t flags = 0;
};

struct OverlapHit : QueryHit
{
    float distance = 0.0f; // always 0: an overlap has no distance
};

struct QueryFilterData
{
    FilterData data;
    uint32_t flags = kQueryStatic | kQueryDynamic;
};

class QueryFilterCallback
{
public:
    virtual ~QueryFilterCallback() = default;
    virtual HitType preFilter(const FilterData& filterData, const Shape* shape, const Actor* actor,
                              uint32_t& hitFlags) = 0;
    virtual HitType postFilter(const FilterData& filterData, const QueryHit& hit) = 0;
};

// Collects a query's hits: the closest blocking hit in `block` and the touches
// in batches of `maxTouches`, handed to processTouches whenever the buffer is
// full and once more at the end.
template <class Hit> class HitCallback
{
public:
    HitCallback(Hit* touchBuffer, uint32_t maxTouchCount) : touches(touchBuffer), maxTouches(maxTouchCount) {}
    virtual ~HitCallback() = default;
    // True to go on with the query.
    virtual bool processTouches(const Hit* buffer, uint32_t count) = 0;
    virtual void finalizeQuery() {}

    Hit block;
    bool hasBlock = false;
    Hit* touches;
    uint32_t maxTouches;
    uint32_t nbTouches = 0;
};

// A callback without touch storage: keeps the closest blocking hit only.
template <class Hit> class HitBuffer : public HitCallback<Hit>
{
public:
    HitBuffer(Hit* touchBuffer = nullptr, uint32_t maxTouchCount = 0) : HitCallback<Hit>(touchBuffer, maxTouchCount) {}
    bool processTouches(const Hit*, uint32_t) override { return false; }
};

typedef HitCallback<RaycastHit> RaycastCallback;
typedef HitCallback<SweepHit> SweepCallback;
typedef HitCallback<OverlapHit> OverlapCallback;

// Queries of single geometries at given poses (no scene).
namespace GeometryQuery
{
// Casts `geometry0` from `pose0` along `unitDir` over `distance` against
// `geometry1` at `pose1`. An initial overlap gives distance 0, or with kHitMTD
// the negative depth and the direction that separates the two.
bool sweep(const Vec3& unitDir, float distance, const Geometry& geometry0, const Pose& pose0, const Geometry& geometry1,
           const Pose& pose1, SweepHit& hit, uint32_t hitFlags = 0);
bool overlap(const Geometry& geometry0, const Pose& pose0, const Geometry& geometry1, const Pose& pose1);
bool raycast(const Vec3& origin, const Vec3& unitDir, const Geometry& geometry, const Pose& pose, float maxDistance,
             uint32_t hitFlags, RaycastHit& hit);
Bounds worldBounds(const Geometry& geometry, const Pose& pose, float inflation = 1.0f);
} // namespace GeometryQuery

// ---------------------------------------------------------------- scene

enum SceneFlag : uint32_t
{
    kSceneEnableCCD = 1u << 2,
    kSceneAdaptiveForce = 1u << 4,
    kSceneEnablePCM = 1u << 9
};

struct SceneDesc
{
    Vec3 gravity;
    FilterShader filterShader = &DefaultFilterShader;
    const void* filterShaderData = nullptr;
    uint32_t filterShaderDataSize = 0;
    SimulationEventCallback* simulationEventCallback = nullptr;
    CpuDispatcher* cpuDispatcher = nullptr;
    uint32_t flags = 0;
    float bounceThresholdVelocity = 2.0f;
    float contactOffset = 0.02f;
    explicit SceneDesc(const ToleranceScale& scale);
};

struct SimulationStatistics
{
    uint32_t nbStaticBodies = 0;
    uint32_t nbDynamicBodies = 0;
    uint32_t nbActiveDynamicBodies = 0;
    uint32_t nbKinematicBodies = 0;
    uint32_t nbShapes = 0;
};

class Scene
{
public:
    virtual void release() = 0;
    virtual void addActor(Actor& actor) = 0;
    // Touching pairs of the actor's shapes are reported lost with removed flags
    // at the next fetch; bodies it touched are woken when `wakeTouching`.
    virtual void removeActor(Actor& actor, bool wakeTouching = true) = 0;
    virtual uint32_t getNbActors(ActorType type) const = 0;
    virtual void setGravity(const Vec3& gravity) = 0;
    virtual Vec3 getGravity() const = 0;
    virtual void setBounceThresholdVelocity(float value) = 0;
    virtual float getBounceThresholdVelocity() const = 0;
    virtual void setSimulationEventCallback(SimulationEventCallback* callback) = 0;
    virtual SimulationEventCallback* getSimulationEventCallback() const = 0;
    virtual uint32_t getFlags() const = 0;
    virtual TaskManager* getTaskManager() const = 0;
    virtual SimulationStatistics getSimulationStatistics() const = 0;
    // Starts a step; the work runs as tasks through the dispatcher. The
    // completion task gets one reference until the step's work is done.
    virtual bool simulate(float elapsedTime, LightCpuTask* completionTask = nullptr, void* scratch = nullptr,
                          uint32_t scratchSize = 0, bool controlSimulation = true) = 0;
    virtual bool checkResults(bool block = false) = 0;
    // Waits for the step (when `block`) and calls the event callback.
    virtual bool fetchResults(bool block = true) = 0;
    // Recomputes the filter of every pair the shape takes part in at the next step.
    virtual void resetFiltering(Shape& shape) = 0;
    virtual Constraint* createConstraint(ConstraintKind kind, RigidDynamic& actor0, const Pose& localFrame0,
                                         Actor* actor1, const Pose& localFrame1) = 0;

    virtual bool raycast(const Vec3& origin, const Vec3& unitDir, float distance, RaycastCallback& hits,
                         uint32_t hitFlags, const QueryFilterData& filterData, QueryFilterCallback* filter) const = 0;
    virtual bool sweep(const Geometry& geometry, const Pose& pose, const Vec3& unitDir, float distance,
                       SweepCallback& hits, uint32_t hitFlags, const QueryFilterData& filterData,
                       QueryFilterCallback* filter) const = 0;
    virtual bool overlap(const Geometry& geometry, const Pose& pose, OverlapCallback& hits,
                         const QueryFilterData& filterData, QueryFilterCallback* filter) const = 0;

    void* userData = nullptr;

protected:
    virtual ~Scene() = default;
};

// ---------------------------------------------------------------- streams and cooking

class OutputStream
{
public:
    virtual ~OutputStream() = default;
    virtual uint32_t write(const void* source, uint32_t count) = 0;
};

class InputStream
{
public:
    virtual ~InputStream() = default;
    virtual uint32_t read(void* destination, uint32_t count) = 0;
};

struct BoundedData
{
    uint32_t count = 0;
    uint32_t stride = 0;
    const void* data = nullptr;
};

enum ConvexFlag : uint32_t
{
    kConvexFlip = 1u << 1,
    kConvexComputeConvex = 1u << 2,
    kConvexInflateConvex = 1u << 3
};

struct ConvexMeshDesc
{
    BoundedData points;
    BoundedData polygons;
    BoundedData indices;
    uint32_t flags = 0;
    uint16_t vertexLimit = 256;
};

enum MeshFlag : uint32_t
{
    kMeshFlipNormals = 1u << 0,
    kMesh16BitIndices = 1u << 1
};

struct TriangleMeshDesc
{
    BoundedData points;
    BoundedData triangles; // count = number of triangles, stride = bytes per triangle
    uint32_t flags = 0;
    const uint16_t* materialIndices = nullptr;
    float convexEdgeThreshold = 0.001f;
};

// Where cooked bytes are meant to be read: 0 and 3 little-endian, 2 big-endian.
enum class CookingPlatform : int32_t
{
    kPC = 0,
    kXenon = 1,
    kPlayStation3 = 2,
    kARM = 3
};

struct CookingParams
{
    int32_t targetPlatform = 3;
    float skinWidth = 0.025f;
    float areaTestEpsilon = 0.06f;
    bool flag0 = false;
    bool flag1 = false;
    ToleranceScale scale;
    uint32_t further0 = 0;
    uint32_t further1 = 0;
    uint32_t further2 = 0;
    float sizePerformanceTradeOff = 0.55f;
    explicit CookingParams(const ToleranceScale& s);
};

class Cooking
{
public:
    virtual void release() = 0;
    virtual void setParams(const CookingParams& params) = 0;
    virtual const CookingParams& getParams() const = 0;
    virtual bool cookConvexMesh(const ConvexMeshDesc& desc, OutputStream& stream) = 0;
    virtual bool cookTriangleMesh(const TriangleMeshDesc& desc, OutputStream& stream) = 0;

protected:
    virtual ~Cooking() = default;
};

Cooking* CreateCooking(uint32_t version, Foundation& foundation, const CookingParams& params);

// ---------------------------------------------------------------- physics object and controllers

class Physics
{
public:
    virtual void release() = 0;
    virtual const ToleranceScale& getTolerancesScale() const = 0;
    virtual Scene* createScene(const SceneDesc& desc) = 0;
    virtual RigidStatic* createRigidStatic(const Pose& pose) = 0;
    virtual RigidDynamic* createRigidDynamic(const Pose& pose) = 0;
    // Null (and an invalid-parameter error) for an invalid geometry.
    virtual Shape* createShape(const Geometry& geometry, Material& material, uint32_t flags) = 0;
    virtual Material* createMaterial(float staticFriction, float dynamicFriction, float restitution) = 0;
    virtual uint32_t getNbMaterials() const = 0;
    virtual uint32_t getMaterials(Material** out, uint32_t capacity) const = 0;
    // Read cooked bytes; null (and an error) for bytes that are not a valid cooked mesh.
    virtual ConvexMesh* createConvexMesh(InputStream& stream) = 0;
    virtual TriangleMesh* createTriangleMesh(InputStream& stream) = 0;
    virtual HeightField* createHeightField(const HeightFieldDesc& desc) = 0;
    virtual void registerHeightFields() = 0;

protected:
    virtual ~Physics() = default;
};

Physics* CreatePhysics(uint32_t version, Foundation& foundation, const ToleranceScale& scale, bool trackAllocations,
                       void* profileZoneManager);
Physics* GetPhysics();
bool InitExtensions(Physics& physics);
void CloseExtensions();

// ---------------------------------------------------------------- character controllers
//
// A controller is an upright capsule or box on a kinematic actor of its own,
// moved by sweeping its shape through the scene and sliding along what it
// meets. Positions are double precision so that a controller far from the
// origin still moves by small steps; the up direction is +Y.

struct ExtendedVec3
{
    double x = 0.0, y = 0.0, z = 0.0;
    ExtendedVec3() = default;
    ExtendedVec3(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
};

enum class ControllerShapeType : int32_t
{
    kBox = 0,
    kCapsule = 1
};

// What a move ran into, on the controller's sides, above or below it.
enum ControllerCollisionFlag : uint32_t
{
    kControllerCollisionSides = 1u << 0,
    kControllerCollisionUp = 1u << 1,
    kControllerCollisionDown = 1u << 2
};

class Controller;

struct ControllerHit
{
    Controller* controller = nullptr; // the controller that moved
    ExtendedVec3 worldPos;            // the contact point
    Vec3 worldNormal;                 // of the surface that was met, towards the controller
    Vec3 dir;                         // the direction of the sweep that met it
    float length = 0.0f;              // the length of that sweep
};

struct ControllerShapeHit : ControllerHit
{
    Shape* shape = nullptr;
    Actor* actor = nullptr;
    uint32_t triangleIndex = 0xFFFFFFFFu;
};

struct ControllersHit : ControllerHit
{
    Controller* other = nullptr;
};

struct ControllerObstacleHit : ControllerHit
{
    const void* userData = nullptr;
};

// Receives every contact made during a move, as it is made.
class UserControllerHitReport
{
public:
    virtual void onShapeHit(const ControllerShapeHit& hit) = 0;
    virtual void onControllerHit(const ControllersHit& hit) = 0;
    virtual void onObstacleHit(const ControllerObstacleHit& hit) = 0;

protected:
    virtual ~UserControllerHitReport() = default;
};

// Decides whether two controllers block each other (true) or pass through.
class ControllerFilterCallback
{
public:
    virtual ~ControllerFilterCallback() = default;
    virtual bool filter(const Controller& a, const Controller& b) = 0;
};

// The filters of one move. Shapes go through `filterCallback`'s pre-filter
// (with `filterData`, when given); any answer but kNone blocks the move.
// Other controllers go through `cctFilterCallback` alone; without one they block.
struct ControllerFilters
{
    const FilterData* filterData = nullptr;
    QueryFilterCallback* filterCallback = nullptr;
    ControllerFilterCallback* cctFilterCallback = nullptr;
    uint32_t filterFlags = kQueryStatic | kQueryDynamic | kQueryPrefilter;
};

struct ControllerDesc
{
    ControllerShapeType type = ControllerShapeType::kCapsule;
    ExtendedVec3 position;      // the centre of the shape
    float contactOffset = 0.1f; // the skin kept between the shape and what it meets
    float slopeLimit = 0.707f;  // cosine: surfaces at least this flat count as below the controller
    // Capsule: the radius and the height of the cylinder part.
    float radius = 0.5f;
    float height = 1.0f;
    // Box: half extents along up (Y), side (X) and forward (Z).
    float halfHeight = 1.0f;
    float halfSideExtent = 0.5f;
    float halfForwardExtent = 0.5f;
    Material* material = nullptr;
    UserControllerHitReport* reportCallback = nullptr;
    void* userData = nullptr;
    // Finite sizes above zero, a finite position and a material.
    bool isValid() const;
};

class Controller
{
public:
    virtual void release() = 0;
    virtual ControllerShapeType getType() const = 0;
    // Moves by `displacement`, sliding along what blocks it; a displacement
    // not longer than `minDistance` does nothing. The report callback hears
    // every contact. Returns the ControllerCollisionFlag bits of the move.
    virtual uint32_t move(const Vec3& displacement, float minDistance, float elapsedTime,
                          const ControllerFilters& filters) = 0;
    // Places the controller without any test; false for a position that is not finite.
    virtual bool setPosition(const ExtendedVec3& position) = 0;
    virtual ExtendedVec3 getPosition() const = 0;
    virtual float getContactOffset() const = 0;
    // The kinematic actor carrying the controller's one shape.
    virtual RigidDynamic* getActor() const = 0;
    virtual void* getUserData() const = 0;
    virtual void setUserData(void* userData) = 0;

protected:
    virtual ~Controller() = default;
};

// The controllers of one scene. Releasing the manager releases its controllers.
class ControllerManager
{
public:
    virtual void release() = 0;
    virtual Scene& getScene() const = 0;
    virtual uint32_t getNbControllers() const = 0;
    virtual Controller* getController(uint32_t index) const = 0;
    // Null (and an invalid-parameter error) for an invalid description.
    virtual Controller* createController(const ControllerDesc& desc) = 0;
    // The controller whose actor this is, or null.
    virtual Controller* findController(const Actor* actor) const = 0;

protected:
    virtual ~ControllerManager() = default;
};

ControllerManager* CreateControllerManager(Scene& scene);

} // namespace physkit
