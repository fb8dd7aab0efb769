// Shapes, actors, constraints and the scene: Bullet steps the bodies; the kit
// keeps its own pair table above it, so that filtering, touch events, trigger
// pairs and removed-shape reports follow the kit's contract.
//
// Sections: actors, constraints, the scene, actor internals, shapes, concrete
// actors, materials, single-geometry queries, scene queries, mass, and the
// physics object.
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>

#include "platform/physkit/PhysKitInternal.h"

// Each actor wraps a core holding a Bullet collision object, and attached shapes are folded into
// one Bullet shape when the shape list, a local pose or the mass frame changes. simulate prepares
// the bodies and starts a task; the task steps Bullet and filters contact points between narrow
// phase and solver; fetchResults then turns the pair table into callbacks. The step writes that
// table and the fetch reads it, so a new step is refused until the last is fetched. Scene queries
// take candidates from the broad phase and test them shape by shape, with the caller's filters
// around the test. Bullet sees centre-of-mass frames, callers see actor frames.
extern btScalar gDeactivationTime;

namespace physkit
{
namespace detail
{
ConvexMesh* ReadConvexMesh(InputStream& stream);
TriangleMesh* ReadTriangleMesh(InputStream& stream);

namespace
{
// Ids count up and are not handed out again, so a pair key built from them cannot match a later
// shape that happens to reuse a freed address.
uint64_t g_NextShapeId = 1;

// The triangles of a height field, in the kit's face order: two per cell,
// cell (r, c) giving faces 2 (r (columns - 1) + c) and that plus one.
KitTriangleMesh* BuildHeightMesh(const KitHeightField& field, float heightScale, float rowScale, float columnScale)
{
    KitTriangleMesh* mesh = New<KitTriangleMesh>();
    // Vertices are stored row by row, rows along x and columns along z, so sample (r, c) is vertex
    // r * columns + c. The triangle loop below depends on that order.
    for (uint32_t r = 0; r < field.m_Rows; ++r)
        for (uint32_t c = 0; c < field.m_Columns; ++c)
            mesh->m_Vertices.push_back(Vec3(r * rowScale, field.getHeight(r, c) * heightScale, c * columnScale));
    const uint32_t cols = field.m_Columns;
    // Writing r + 1 < rows instead of r < rows - 1 keeps the unsigned arithmetic from wrapping
    // when there are no rows.
    for (uint32_t r = 0; r + 1 < field.m_Rows; ++r)
        for (uint32_t c = 0; c + 1 < cols; ++c)
        {
            // With 3 columns, cell (1, 1) gives a = 4, b = 5, d = 7, e = 8, and its two triangles
            // are faces 6 and 7.
            uint32_t a = r * cols + c, b = a + 1, d = a + cols, e = d + 1;
            // Upward faces: (a, b, d) and (b, e, d) wind counter-clockwise seen from +y.
            uint32_t t0[3] = {a, b, d}, t1[3] = {b, e, d};
            mesh->m_Triangles.insert(mesh->m_Triangles.end(), t0, t0 + 3);
            mesh->m_Triangles.insert(mesh->m_Triangles.end(), t1, t1 + 3);
            // Triangles are not reordered here, so the remap entry of a triangle is its own index;
            // one is pushed per triangle.
            mesh->m_Remap.push_back(static_cast<uint32_t>(mesh->m_Remap.size()));
            mesh->m_Remap.push_back(static_cast<uint32_t>(mesh->m_Remap.size()));
        }
    mesh->BuildDerived();
    return mesh;
}
} // namespace

// Replaces whatever was built before. A type outside the switch leaves shape null, so callers
// check the geometry for validity first.
void BtGeometry::Build(const Geometry& g)
{
    Release();
    switch (g.type)
    {
    case GeometryType::kSphere:
        shape = New<btSphereShape>(g.radius);
        break;
    case GeometryType::kCapsule:
        // Bullet's height is the distance between the two cap centres, caps not included: radius
        // 0.5 and halfHeight 1 give height 2 and a total length of 3.
        shape = New<btCapsuleShapeX>(g.radius, 2.0f * g.halfHeight);
        break;
    case GeometryType::kBox:
        shape = New<btBoxShape>(ToBt(g.halfExtents));
        break;
    case GeometryType::kConvexMesh:
    {
        KitConvexMesh* mesh = static_cast<KitConvexMesh*>(g.convexMesh);
        // The point cloud shape keeps a pointer to the mesh's points instead of a copy, so the
        // convex mesh must outlive this shape.
        btConvexPointCloudShape* cloud =
            New<btConvexPointCloudShape>(&mesh->m_Points[0], mesh->m_Points.size(), ToBt(g.scale), true);
        cloud->setMargin(0.005f);
        shape = cloud;
        break;
    }
    case GeometryType::kTriangleMesh:
    {
        KitTriangleMesh* mesh = static_cast<KitTriangleMesh*>(g.triangleMesh);
        // The wrapper refers to the mesh's own triangle shape and adds a scale, so many shapes can
        // share one mesh, which has to outlive them.
        shape = New<btScaledBvhTriangleMeshShape>(mesh->m_Shape, ToBt(g.scale));
        break;
    }
    case GeometryType::kHeightField:
        heightMesh =
            BuildHeightMesh(*static_cast<KitHeightField*>(g.heightField), g.heightScale, g.rowScale, g.columnScale);
        // The vertices of the height mesh already carry the row, column and height scales, so the
        // wrapper scales by one.
        shape = New<btScaledBvhTriangleMeshShape>(heightMesh->m_Shape, btVector3(1, 1, 1));
        break;
    default:
        break;
    }
}

// The shape goes first because for a height field it refers to the triangle shape inside
// heightMesh. Both pointers are cleared so that Build can start afresh.
void BtGeometry::Release()
{
    Delete(shape);
    shape = nullptr;
    if (heightMesh)
        heightMesh->release();
    heightMesh = nullptr;
}

// ---------------------------------------------------------------- actors

class KitActor
{
public:
    KitActor(Actor* owner, ActorType kind) : self(owner), type(kind) {}
    // The public object this core sits in; callbacks and query hits hand out this pointer, while
    // Bullet's user pointer holds the core.
    Actor* self;
    ActorType type;
    KitScene* scene = nullptr;
    // In attach order. The position in this list is also the child index in the compound, which is
    // how a contact point is traced back to its shape.
    std::vector<KitShape*> shapes;
    // The Bullet object of the actor. For a dynamic actor, body is the same object under its own
    // type, so it must be deleted once.
    btCollisionObject* object = nullptr;
    btRigidBody* body = nullptr; // dynamic actors
    // Owned here and rebuilt by RebuildCollision. Null when the actor has no shape, or one shape
    // that sits exactly on the body frame.
    btCompoundShape* compound = nullptr;
    // Stands in as the collision shape while no shape is attached, since the Bullet object needs
    // one.
    btEmptyShape empty;
    Pose cmass; // dynamic: centre-of-mass frame in actor space
    // Dynamic state the kit keeps itself.
    float mass = 1.0f;
    // Mass and inertia stay here while a kinematic body has zero mass in Bullet, so leaving
    // kinematic mode can restore them.
    Vec3 inertia{1.0f, 1.0f, 1.0f};
    // Applied by KitScene::simulate before the step; Bullet's own damping is set to zero so that
    // it does not act twice.
    float linearDamping = 0.0f, angularDamping = 0.05f;
    float maxAngularVelocity = 7.0f, maxDepenetration = 1e32f;
    uint32_t bodyFlags = 0, actorFlags = 0;
    // True from setKinematicTarget until the next simulate, which moves the body and clears it.
    bool hasTarget = false;
    Pose target;
    float sleepThreshold = 0.005f;
    uint32_t positionIterations = 4, velocityIterations = 1;

    // Bullet places a body by its centre of mass, so world = actor * cmass and the actor pose is
    // world * inverse(cmass). With cmass at (0, 1, 0) and the body at (0, 5, 0), the actor is at
    // (0, 4, 0).
    Pose GlobalPose() const
    {
        Pose world = FromBt(object->getWorldTransform());
        return type == ActorType::kRigidDynamic ? Multiply(world, Inverse(cmass)) : world;
    }
    // Maps the index Bullet stores in a contact point to a kit shape; null when the actor has no
    // shapes.
    KitShape* ShapeForChild(int index) const
    {
        if (shapes.empty())
            return nullptr;
        // The index names a child only when there is a compound. A lone mesh puts a triangle
        // number there, so without a compound the first shape is the answer.
        if (compound && index >= 0 && static_cast<size_t>(index) < shapes.size())
            return shapes[static_cast<size_t>(index)];
        return shapes[0];
    }
    // Call after a change to the shape list, a shape's geometry or local pose, the mass frame or
    // the kinematic flag. It takes the object out of the world, chooses the plain shape or a new
    // compound, and puts it back.
    void RebuildCollision();
    void ApplyMassProps();
    void ApplyCcd();
    void SetGlobalPose(const Pose& pose, bool wake);
    void Attach(KitShape& shape);
    void Detach(KitShape& shape, bool removed);
    void Destroy();
};

class KitScene;

// Implements what static and dynamic actors share by forwarding to the core. The core is a member,
// so it lives exactly as long as the public object.
template <class Base> class ActorImpl : public Base
{
public:
    explicit ActorImpl(ActorType type) : m_Core(this, type) {}
    ActorType getType() const override { return m_Core.type; }
    Scene* getScene() const override;
    Pose getGlobalPose() const override { return m_Core.GlobalPose(); }
    void setGlobalPose(const Pose& pose, bool wake) override { m_Core.SetGlobalPose(pose, wake); }
    void attachShape(Shape& shape) override { m_Core.Attach(static_cast<KitShape&>(shape)); }
    void detachShape(Shape& shape) override { m_Core.Detach(static_cast<KitShape&>(shape), true); }
    uint32_t getNbShapes() const override { return static_cast<uint32_t>(m_Core.shapes.size()); }
    // Copies a window of the list and returns how many were written: with 5 shapes, start 4 and
    // capacity 2, one pointer is written and 1 returned.
    uint32_t getShapes(Shape** out, uint32_t capacity, uint32_t start) const override
    {
        uint32_t n = 0;
        for (size_t i = start; i < m_Core.shapes.size() && n < capacity; ++i)
            out[n++] = m_Core.shapes[i];
        return n;
    }
    Bounds getWorldBounds(float inflation) const override
    {
        btVector3 lo, hi;
        m_Core.object->getCollisionShape()->getAabb(m_Core.object->getWorldTransform(), lo, hi);
        Bounds b;
        b.minimum = FromBt(lo);
        b.maximum = FromBt(hi);
        return b;
    }
    // Destroy must run while the object is still whole, because leaving the scene goes back
    // through the virtual getType to find the core.
    void release() override
    {
        m_Core.Destroy();
        Delete(this);
    }
    KitActor m_Core;
};

// The casts rest on getType: an actor reporting kRigidDynamic must be an ActorImpl<RigidDynamic>,
// and otherwise an ActorImpl<RigidStatic>.
KitActor& CoreOf(Actor& actor)
{
    if (actor.getType() == ActorType::kRigidDynamic)
        return static_cast<ActorImpl<RigidDynamic>&>(actor).m_Core;
    return static_cast<ActorImpl<RigidStatic>&>(actor).m_Core;
}

const KitActor& CoreOf(const Actor& actor)
{
    return CoreOf(const_cast<Actor&>(actor));
}

// ---------------------------------------------------------------- constraints

class KitConstraint final : public Constraint
{
public:
    void release() override;
    void setBreakForce(float force, float torque) override
    {
        m_BreakForce = force;
        m_BreakTorque = torque;
    }
    void getBreakForce(float& force, float& torque) const override
    {
        force = m_BreakForce;
        torque = m_BreakTorque;
    }
    bool isBroken() const override { return m_Broken; }
    void getForce(Vec3& linear, Vec3& angular) const override
    {
        linear = FromBt(m_Feedback.m_appliedForceBodyA);
        angular = FromBt(m_Feedback.m_appliedTorqueBodyA);
    }
    void getActors(RigidDynamic*& a0, Actor*& a1) const override
    {
        a0 = m_Actor0;
        a1 = m_Actor1;
    }

    // Set to null when the scene is destroyed first, so that a later release does not reach into
    // it.
    KitScene* m_Scene = nullptr;
    btTypedConstraint* m_Bt = nullptr;
    // Bullet writes the applied force and torque here during the solve; getForce reads what the
    // last step left.
    btJointFeedback m_Feedback;
    RigidDynamic* m_Actor0 = nullptr;
    Actor* m_Actor1 = nullptr;
    // The largest float stands for no limit; simulate turns that value into an infinite impulse
    // threshold.
    float m_BreakForce = 3.4028235e38f, m_BreakTorque = 3.4028235e38f;
    // Set by fetchResults once Bullet has disabled the constraint. simulate passes over broken
    // constraints, so they are not put back into the world.
    bool m_Broken = false;
    // Whether Bullet's world holds m_Bt at the moment. It changes with the actors' membership of
    // the scene, apart from the constraint's place in m_Constraints.
    bool m_InWorld = false;
};

// ---------------------------------------------------------------- the scene

struct PairKey
{
    // The smaller shape id comes first, so both orders of a pair give the same key.
    uint64_t a, b;
    bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
};

// What the kit knows of one pair of shapes. The order of shape0 and shape1 is fixed when the entry
// is made, and Bullet's body order may differ from it.
struct PairState
{
    KitShape* shape0 = nullptr;
    KitShape* shape1 = nullptr;
    // Filter stamps of the two shapes when the shader last ran; a difference from the shapes'
    // present stamps means the pair must be filtered again.
    uint32_t stamp0 = 0, stamp1 = 0;
    uint16_t flags = 0;
    bool suppressed = false;
    bool trigger = false;
    // The state as of the last fetch. Comparing it with touchingNow, which the step fills in,
    // tells found, persisting and lost touches apart.
    bool touching = false;
    bool touchingNow = false;
    // Valid from the step to its fetch; simulate clears it because Bullet may free or reuse
    // manifolds in the next step.
    btPersistentManifold* manifold = nullptr;
    // Tells whether Bullet's body 0 carries shape0, and so whether the normals and impulses must
    // be flipped in the report.
    bool shape0IsBody0 = true;
};

// A touching pair whose shape left: reported lost at the next fetch. The
// shapes may be gone by then, so what the report needs of them is kept here.
struct PendingLost
{
    PairState pair;
    uint16_t shapeFlags = 0;
    uint16_t headerFlags = 0;
    // Whether shape0 was the trigger, read while the shape still existed.
    bool trigger0 = false;
    Actor* actor0 = nullptr;
    Actor* actor1 = nullptr;
};

// Without a dispatcher a submitted task runs at once on the calling thread, so the step is over
// before simulate returns.
class KitTaskManager final : public TaskManager
{
public:
    void submit(BaseTask& task) override
    {
        if (m_Dispatcher)
            m_Dispatcher->submitTask(task);
        else
        {
            task.run();
            task.release();
        }
    }
    CpuDispatcher* getCpuDispatcher() const override { return m_Dispatcher; }
    CpuDispatcher* m_Dispatcher = nullptr;
};

// A member of the scene rather than an allocation per step, which works because one step at a time
// is allowed.
class StepTask final : public LightCpuTask
{
public:
    void run() override;
    const char* getName() const override { return "physkit.Step"; }
    KitScene* m_Scene = nullptr;
};

class KitWorld;

// Owns the Bullet world and its helpers, but not the actors: these are released by their owners
// and merely leave when the scene goes.
class KitScene final : public Scene
{
public:
    explicit KitScene(const SceneDesc& desc);
    ~KitScene() override;
    void release() override { Delete(this); }
    void addActor(Actor& actor) override;
    void removeActor(Actor& actor, bool wakeTouching) override;
    uint32_t getNbActors(ActorType type) const override
    {
        // The dynamic count includes kinematic actors, unlike nbDynamicBodies in the statistics.
        return type == ActorType::kRigidDynamic ? m_DynamicCount : m_StaticCount;
    }
    void setGravity(const Vec3& gravity) override;
    Vec3 getGravity() const override { return m_Gravity; }
    void setBounceThresholdVelocity(float value) override { m_BounceThreshold = value; }
    float getBounceThresholdVelocity() const override { return m_BounceThreshold; }
    void setSimulationEventCallback(SimulationEventCallback* callback) override { m_Callback = callback; }
    SimulationEventCallback* getSimulationEventCallback() const override { return m_Callback; }
    uint32_t getFlags() const override { return m_Flags; }
    TaskManager* getTaskManager() const override { return const_cast<KitTaskManager*>(&m_TaskManager); }
    SimulationStatistics getSimulationStatistics() const override;
    bool simulate(float elapsedTime, LightCpuTask* completionTask, void* scratch, uint32_t scratchSize,
                  bool controlSimulation) override;
    bool checkResults(bool block) override;
    bool fetchResults(bool block) override;
    // Bumping the stamp is enough: the next step sees that it differs from the one in the pair and
    // runs the shader again.
    void resetFiltering(Shape& shape) override { static_cast<KitShape&>(shape).m_FilterStamp++; }
    Constraint* createConstraint(ConstraintKind kind, RigidDynamic& actor0, const Pose& localFrame0, Actor* actor1,
                                 const Pose& localFrame1) override;
    bool raycast(const Vec3& origin, const Vec3& unitDir, float distance, RaycastCallback& hits, uint32_t hitFlags,
                 const QueryFilterData& filterData, QueryFilterCallback* filter) const override;
    bool sweep(const Geometry& geometry, const Pose& pose, const Vec3& unitDir, float distance, SweepCallback& hits,
               uint32_t hitFlags, const QueryFilterData& filterData, QueryFilterCallback* filter) const override;
    bool overlap(const Geometry& geometry, const Pose& pose, OverlapCallback& hits, const QueryFilterData& filterData,
                 QueryFilterCallback* filter) const override;

    // Called by the world after narrow phase, before the solver.
    void AfterCollisionDetection();
    void RunStep();
    void ShapeLeaving(KitShape& shape, uint16_t headerFlags);
    void ConstraintReleased(KitConstraint* constraint);
    void ActorLeaving(KitActor& actor);
    PairState& Pair(KitShape* s0, KitShape* s1, bool& fresh);
    void Filter(PairState& pair);

    btDefaultCollisionConfiguration* m_Config = nullptr;
    btCollisionDispatcher* m_Dispatcher = nullptr;
    btDbvtBroadphase* m_Broadphase = nullptr;
    btSequentialImpulseConstraintSolver* m_Solver = nullptr;
    KitWorld* m_World = nullptr;
    // The anchor of constraints to the world or to static actors (never in the world itself).
    btRigidBody* m_FixedBody = nullptr;
    btEmptyShape m_FixedShape;
    FilterShader m_Shader;
    // A copy of the caller's shader data, so that block need not outlive the scene's construction.
    std::vector<unsigned char> m_ShaderData;
    SimulationEventCallback* m_Callback;
    KitTaskManager m_TaskManager;
    StepTask m_StepTask;
    uint32_t m_Flags;
    Vec3 m_Gravity;
    float m_BounceThreshold;
    float m_ContactOffset;
    uint32_t m_StaticCount = 0, m_DynamicCount = 0;
    std::vector<KitActor*> m_Dynamics;
    std::vector<KitConstraint*> m_Constraints;
    // Ordered by shape ids, so events come out in an order that does not depend on addresses.
    // After a fetch it holds just the pairs that are touching.
    std::map<PairKey, PairState> m_Pairs;
    std::vector<PendingLost> m_PendingLost;
    float m_StepTime = 0.0f;
    // True from an accepted simulate to the fetch that completes it; used by the calling side, not
    // by the step task.
    bool m_Simulating = false;
    std::mutex m_DoneMutex;
    std::condition_variable m_DoneCondition;
    // Tells the fetching thread that the step has ended; read and set under m_DoneMutex by
    // checkResults and RunStep.
    bool m_Done = false;
};

class KitWorld final : public btDiscreteDynamicsWorld
{
public:
    KitWorld(KitScene* scene, btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
             btCollisionConfiguration* config)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config), m_Scene(scene)
    {
    }
    // Bullet calls this inside its step, before islands are built and constraints solved, so
    // contact points removed in the hook have no effect on the solver.
    void performDiscreteCollisionDetection() override
    {
        btDiscreteDynamicsWorld::performDiscreteCollisionDetection();
        m_Scene->AfterCollisionDetection();
    }
    KitScene* m_Scene;
};

template <class Base> Scene* ActorImpl<Base>::getScene() const
{
    return m_Core.scene;
}

void StepTask::run()
{
    m_Scene->RunStep();
}

// Builds the Bullet objects in order of dependence: the dispatcher needs the configuration, and
// the world needs all the others.
KitScene::KitScene(const SceneDesc& desc)
    : m_Shader(desc.filterShader ? desc.filterShader : &DefaultFilterShader), m_Callback(desc.simulationEventCallback),
      m_Flags(desc.flags), m_Gravity(desc.gravity), m_BounceThreshold(desc.bounceThresholdVelocity),
      m_ContactOffset(desc.contactOffset)
{
    if (desc.filterShaderData && desc.filterShaderDataSize)
    {
        const unsigned char* data = static_cast<const unsigned char*>(desc.filterShaderData);
        m_ShaderData.assign(data, data + desc.filterShaderDataSize);
    }
    m_TaskManager.m_Dispatcher = desc.cpuDispatcher;
    m_StepTask.m_Scene = this;
    m_Config = New<btDefaultCollisionConfiguration>();
    m_Dispatcher = New<btCollisionDispatcher>(m_Config);
    m_Broadphase = New<btDbvtBroadphase>();
    m_Solver = New<btSequentialImpulseConstraintSolver>();
    m_World = New<KitWorld>(this, m_Dispatcher, m_Broadphase, m_Solver, m_Config);
    m_World->setGravity(ToBt(m_Gravity));
    // Zero mass makes the anchor immovable, and it stays at the identity pose, so frames relative
    // to it are world frames.
    m_FixedBody = New<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, &m_FixedShape));
    // Bodies sleep after this long below their threshold.
    gDeactivationTime = 0.4f;
}

// Constraints come out before the bodies they point to, and the world is deleted before the
// solver, broad phase, dispatcher and configuration it uses.
KitScene::~KitScene()
{
    for (KitConstraint* c : m_Constraints)
    {
        if (c->m_InWorld)
            m_World->removeConstraint(c->m_Bt);
        c->m_InWorld = false;
        // The constraint object belongs to the caller and may be released later; with a null scene
        // that release skips the scene.
        c->m_Scene = nullptr;
    }
    m_Constraints.clear();
    // Actors still in the scene leave it (they stay alive, as their owners release them).
    for (int i = m_World->getNumCollisionObjects() - 1; i >= 0; --i)
    {
        // Bullet fills a removed object's slot with the last one, so walking down from the end
        // visits each object once.
        btCollisionObject* object = m_World->getCollisionObjectArray()[i];
        KitActor* actor = static_cast<KitActor*>(object->getUserPointer());
        m_World->removeCollisionObject(object);
        if (actor)
            actor->scene = nullptr;
    }
    Delete(m_World);
    Delete(m_FixedBody);
    Delete(m_Solver);
    Delete(m_Broadphase);
    Delete(m_Dispatcher);
    Delete(m_Config);
}

SimulationStatistics KitScene::getSimulationStatistics() const
{
    SimulationStatistics s;
    s.nbStaticBodies = m_StaticCount;
    // Counts non-kinematic bodies apart from kinematic ones: of 5 dynamic actors with 2 kinematic,
    // 3 are counted here and 2 as kinematic.
    s.nbDynamicBodies = 0;
    for (const KitActor* a : m_Dynamics)
    {
        if (a->bodyFlags & kKinematic)
            s.nbKinematicBodies++;
        else
        {
            s.nbDynamicBodies++;
            if (a->body->isActive())
                s.nbActiveDynamicBodies++;
        }
        s.nbShapes += static_cast<uint32_t>(a->shapes.size());
    }
    return s;
}

void KitScene::setGravity(const Vec3& gravity)
{
    m_Gravity = gravity;
    m_World->setGravity(ToBt(gravity));
}

// An actor can be in one scene at a time; if it is in one already, an error is reported and
// nothing changes.
void KitScene::addActor(Actor& actor)
{
    KitActor& core = CoreOf(actor);
    if (core.scene)
    {
        ReportError(kErrorInvalidOperation, __FILE__, __LINE__, "Scene::addActor: the actor is in a scene already.");
        return;
    }
    core.scene = this;
    if (core.body)
    {
        // Bullet gives the body the world's gravity here, unless the body carries the flag that
        // disables it.
        m_World->addRigidBody(core.body);
        m_Dynamics.push_back(&core);
        m_DynamicCount++;
    }
    else
    {
        // Statics collide with everything but other statics, so the broad phase makes no pairs
        // between them. RebuildCollision must use the same groups when it puts the object back.
        m_World->addCollisionObject(core.object, btBroadphaseProxy::StaticFilter,
                                    btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        m_StaticCount++;
    }
}

// Clears what the scene holds about an actor while the actor still has its shapes. Must run before
// the object leaves the Bullet world.
void KitScene::ActorLeaving(KitActor& core)
{
    // The flag passed here just has to be non-zero: ShapeLeaving works out for itself which side
    // of the pair the actor was on.
    for (KitShape* shape : core.shapes)
        ShapeLeaving(*shape, core.type == ActorType::kRigidDynamic ? kRemovedActor0 : kRemovedActor0);
    for (KitConstraint* c : m_Constraints)
    {
        bool uses = &CoreOf(*c->m_Actor0) == &core || (c->m_Actor1 && &CoreOf(*c->m_Actor1) == &core);
        if (uses && c->m_InWorld)
        {
            // The constraint stays in m_Constraints, so if the actor comes back, the next simulate
            // adds it again.
            m_World->removeConstraint(c->m_Bt);
            c->m_InWorld = false;
        }
    }
}

// The steps depend on their order: wake neighbours while the pairs exist, drop pairs and
// constraints, take the object out of the world, and clear the scene pointer last.
void KitScene::removeActor(Actor& actor, bool wakeTouching)
{
    KitActor& core = CoreOf(actor);
    if (core.scene != this)
        return;
    if (wakeTouching)
    {
        // Touching neighbours are woken so that a body resting on the removed actor does not stay
        // asleep in mid-air. Statics have no body and are passed over.
        for (auto& entry : m_Pairs)
        {
            PairState& p = entry.second;
            if (!p.touching || (p.shape0->m_Actor != &core && p.shape1->m_Actor != &core))
                continue;
            KitActor* other = p.shape0->m_Actor == &core ? p.shape1->m_Actor : p.shape0->m_Actor;
            if (other->body)
                other->body->activate(true);
        }
    }
    ActorLeaving(core);
    if (core.body)
    {
        m_World->removeRigidBody(core.body);
        m_Dynamics.erase(std::find(m_Dynamics.begin(), m_Dynamics.end(), &core));
        m_DynamicCount--;
    }
    else
    {
        m_World->removeCollisionObject(core.object);
        m_StaticCount--;
    }
    core.scene = nullptr;
}

// Drops the pairs of a shape and queues a lost report for those that were touching. It reads
// m_Actor of both shapes, so it must be called before the shape is detached. Non-zero headerFlags
// means that the whole actor leaves.
void KitScene::ShapeLeaving(KitShape& shape, uint16_t headerFlags)
{
    for (auto it = m_Pairs.begin(); it != m_Pairs.end();)
    {
        PairState& p = it->second;
        if (p.shape0 != &shape && p.shape1 != &shape)
        {
            ++it;
            continue;
        }
        if (p.touching && !p.suppressed)
        {
            PendingLost lost;
            lost.pair = p;
            // Bullet can free the manifold once the object is out of the world, and a lost report
            // carries no contact points.
            lost.pair.manifold = nullptr;
            lost.trigger0 = (p.shape0->m_Flags & kTriggerShape) != 0;
            lost.actor0 = p.shape0->m_Actor ? p.shape0->m_Actor->self : nullptr;
            lost.actor1 = p.shape1->m_Actor ? p.shape1->m_Actor->self : nullptr;
            // The flags name the side that left as the pair stores it: if the leaving shape is
            // shape1, the report carries kRemovedShape1, with kRemovedActor1 when its actor leaves
            // too.
            lost.shapeFlags = p.shape0 == &shape ? kRemovedShape0 : kRemovedShape1;
            const uint16_t removedActor = p.shape0 == &shape ? uint16_t(kRemovedActor0) : uint16_t(kRemovedActor1);
            lost.headerFlags = headerFlags ? removedActor : uint16_t(0);
            m_PendingLost.push_back(lost);
        }
        it = m_Pairs.erase(it);
    }
}

// Finds or makes the entry for two shapes. fresh tells the caller that the entry has not been
// filtered. Map entries do not move, so the reference stays good while others are added.
PairState& KitScene::Pair(KitShape* s0, KitShape* s1, bool& fresh)
{
    const uint64_t a = s0->m_Id, b = s1->m_Id;
    // Ids 7 and 3 give the key {3, 7} in whichever order Bullet names the bodies.
    const PairKey key = a < b ? PairKey{a, b} : PairKey{b, a};
    auto it = m_Pairs.find(key);
    fresh = it == m_Pairs.end();
    if (fresh)
    {
        PairState state;
        state.shape0 = s0;
        state.shape1 = s1;
        it = m_Pairs.emplace(key, state).first;
    }
    return it->second;
}

// Runs the user's shader and stores its verdict. Both shapes must be attached, as the kinematic
// attribute is read from their actors.
void KitScene::Filter(PairState& p)
{
    // Stamps are taken before the shader runs, so a change made afterwards is noticed at the next
    // step.
    p.stamp0 = p.shape0->m_FilterStamp;
    p.stamp1 = p.shape1->m_FilterStamp;
    uint32_t attr0 = (p.shape0->m_Flags & kTriggerShape) ? uint32_t(kFilterObjectTrigger) : 0u;
    uint32_t attr1 = (p.shape1->m_Flags & kTriggerShape) ? uint32_t(kFilterObjectTrigger) : 0u;
    if (p.shape0->m_Actor->bodyFlags & kKinematic)
        attr0 |= kFilterObjectKinematic;
    if (p.shape1->m_Actor->bodyFlags & kKinematic)
        attr1 |= kFilterObjectKinematic;
    uint16_t flags = 0;
    uint32_t result =
        m_Shader(attr0, p.shape0->m_SimFilter, attr1, p.shape1->m_SimFilter, flags,
                 m_ShaderData.empty() ? nullptr : m_ShaderData.data(), static_cast<uint32_t>(m_ShaderData.size()));
    // Suppress and kill have the same effect here: no touch is recorded, no event is sent and the
    // contact points are removed.
    p.suppressed = (result & (kFilterSuppress | kFilterKill)) != 0;
    p.flags = p.suppressed ? 0 : flags;
    // One trigger shape is enough to make the pair a trigger pair, which keeps its contacts away
    // from the solver.
    p.trigger = (attr0 | attr1) & kFilterObjectTrigger;
}

// Goes through Bullet's contact points, matches each to its two shapes, records touches in the
// pair table and deletes the points the solver must not see.
void KitScene::AfterCollisionDetection()
{
    const int count = m_Dispatcher->getNumManifolds();
    for (int m = 0; m < count; ++m)
    {
        btPersistentManifold* manifold = m_Dispatcher->getManifoldByIndexInternal(m);
        KitActor* a0 = static_cast<KitActor*>(manifold->getBody0()->getUserPointer());
        KitActor* a1 = static_cast<KitActor*>(manifold->getBody1()->getUserPointer());
        if (!a0 || !a1)
            continue;
        // Removing a point moves the last one into its slot; counting down means that the moved
        // point has been handled already.
        for (int i = manifold->getNumContacts() - 1; i >= 0; --i)
        {
            const btManifoldPoint& point = manifold->getContactPoint(i);
            KitShape* s0 = a0->ShapeForChild(point.m_index0);
            KitShape* s1 = a1->ShapeForChild(point.m_index1);
            bool keep = false;
            if (s0 && s1 && (s0->m_Flags & (kSimulationShape | kTriggerShape)) &&
                (s1->m_Flags & (kSimulationShape | kTriggerShape)))
            {
                bool fresh = false;
                PairState& p = Pair(s0, s1, fresh);
                // The shader runs for new pairs and after a filter change, not for each contact
                // point.
                if (fresh || p.stamp0 != p.shape0->m_FilterStamp || p.stamp1 != p.shape1->m_FilterStamp)
                    Filter(p);
                if (!p.suppressed)
                {
                    float distance = point.getDistance();
                    // A trigger needs real contact, at distance zero or less. The contact offsets
                    // are not applied to it.
                    if (p.trigger)
                        p.touchingNow = p.touchingNow || distance <= 0.0f;
                    else
                    {
                        // The larger offset counts: with 0.02 and 0.05, a point at distance 0.03
                        // is a touch and one at 0.06 is not.
                        float offset = std::max(s0->m_ContactOffset, s1->m_ContactOffset);
                        if (distance <= offset)
                        {
                            p.touchingNow = true;
                            p.manifold = manifold;
                            p.shape0IsBody0 = p.shape0 == s0;
                        }
                        // Independent of the offset test, so the solver also gets points a little
                        // further away, which it can use to slow an approaching body.
                        keep = (p.flags & kPairSolveContact) != 0;
                    }
                }
            }
            // Points of suppressed pairs, trigger pairs and pairs without kPairSolveContact go
            // here, as do those whose shapes take no part in simulation.
            if (!keep)
                manifold->removeContactPoint(i);
        }
    }
}

void KitScene::RunStep()
{
    // Zero substeps makes Bullet take a single step of exactly the given time, with no accumulator
    // or interpolation. That matters because the damping and break limits were computed for this
    // length.
    m_World->stepSimulation(m_StepTime, 0, m_StepTime);
    {
        std::lock_guard<std::mutex> lock(m_DoneMutex);
        m_Done = true;
    }
    // The flag is set under the lock before the notify, so a thread about to wait cannot miss the
    // end of the step.
    m_DoneCondition.notify_all();
}

// Prepares the bodies, brings the constraints into line with the scene, resets the per-step pair
// state and starts the step task. Returns false, with an error reported, while a step is unfetched
// or when the time is unusable.
bool KitScene::simulate(float elapsedTime, LightCpuTask* completionTask, void*, uint32_t, bool)
{
    if (m_Simulating)
    {
        ReportError(kErrorInvalidOperation, __FILE__, __LINE__,
                    "Scene::simulate: the previous step has not been fetched.");
        return false;
    }
    // Written as a negated comparison so that NaN is refused as well as zero and negative times;
    // infinity is caught by the second test.
    if (!(elapsedTime > 0.0f) || !std::isfinite(elapsedTime))
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "Scene::simulate: the elapsed time must be positive.");
        return false;
    }
    m_Simulating = true;
    m_Done = false;
    m_StepTime = elapsedTime;
    // What Bullet does not do per body is done here, before the step: the kit's
    // damping rule, angular speed limits, kinematic targets and iteration counts.
    uint32_t positionIterations = 1, velocityIterations = 0;
    for (KitActor* a : m_Dynamics)
    {
        btRigidBody* body = a->body;
        if (a->bodyFlags & kKinematic)
        {
            if (a->hasTarget)
            {
                // Bullet derives a kinematic body's velocity from the gap between this transform
                // and the interpolation transform. Leaving the latter alone is what makes the body
                // push others; SetGlobalPose sets both and so teleports.
                body->setWorldTransform(ToBt(Multiply(a->target, a->cmass)));
                body->activate(true);
                a->hasTarget = false;
            }
            continue;
        }
        // Sleeping bodies need no damping, and their iteration counts do not raise the cost of the
        // step.
        if (!body->isActive())
            continue;
        positionIterations = std::max(positionIterations, a->positionIterations);
        velocityIterations = std::max(velocityIterations, a->velocityIterations);
        // The velocity is divided by 1 + time * damping, which cannot change its sign however
        // large the damping: damping 2 over 0.5 s halves it.
        if (a->linearDamping > 0.0f)
            body->setLinearVelocity(body->getLinearVelocity() * (1.0f / (1.0f + elapsedTime * a->linearDamping)));
        btVector3 w = body->getAngularVelocity();
        if (a->angularDamping > 0.0f)
            w *= 1.0f / (1.0f + elapsedTime * a->angularDamping);
        float speed2 = w.length2();
        // Scales the vector back to the limit and keeps its axis: a spin of 14 with a limit of 7
        // is halved. Squares are compared so the root is taken just when needed.
        if (speed2 > a->maxAngularVelocity * a->maxAngularVelocity)
            w *= a->maxAngularVelocity / std::sqrt(speed2);
        body->setAngularVelocity(w);
    }
    // Bullet has one iteration count for the whole world, so the largest wishes of the active
    // bodies apply to everyone: bodies asking for 4 + 1 and 8 + 1 give 9.
    m_World->getSolverInfo().m_numIterations = static_cast<int>(positionIterations + velocityIterations);
    for (KitConstraint* c : m_Constraints)
    {
        if (c->m_Broken)
            continue;
        const KitActor& a0 = CoreOf(*c->m_Actor0);
        // A constraint acts while its actors are in this scene; a null second actor means the
        // world and is always present. The true passed to addConstraint turns off collision
        // between the two linked bodies.
        bool want = a0.scene == this && (!c->m_Actor1 || CoreOf(*c->m_Actor1).scene == this);
        if (want && !c->m_InWorld)
            m_World->addConstraint(c->m_Bt, true);
        else if (!want && c->m_InWorld)
            m_World->removeConstraint(c->m_Bt);
        c->m_InWorld = want;
        // Bullet compares impulses, so the force limit is multiplied by the step time: 600 over
        // 1/60 s becomes 10. The unlimited value is mapped to infinity, since the product would be
        // a finite limit.
        c->m_Bt->setBreakingImpulseThreshold(c->m_BreakForce >= 3.4028235e38f ? SIMD_INFINITY
                                                                              : c->m_BreakForce * elapsedTime);
    }
    // The step only ever sets touchingNow, so without this reset a touch that has ended would
    // never be reported lost.
    for (auto& entry : m_Pairs)
    {
        entry.second.touchingNow = false;
        entry.second.manifold = nullptr;
    }
    // The step runs as one task; the completion task runs after it.
    if (completionTask)
        m_StepTask.setContinuation(m_TaskManager, completionTask);
    else
        m_StepTask.setContinuation(m_TaskManager, nullptr);
    // Lets the step start, perhaps on another thread. What the step reads must be written above
    // this line.
    m_StepTask.removeReference();
    return true;
}

// Looks at the end of the step without consuming it, so it can be called repeatedly; fetchResults
// does the rest.
bool KitScene::checkResults(bool block)
{
    std::unique_lock<std::mutex> lock(m_DoneMutex);
    // The predicate covers both a step that ended before the wait began and a spurious wake-up.
    if (block)
        m_DoneCondition.wait(lock, [this] { return m_Done; });
    return m_Done;
}

// Finishes a step on the caller's thread: settles sleeping bodies, collects broken constraints,
// turns changes of touch into reports, updates the pair table, and calls the user last.
bool KitScene::fetchResults(bool block)
{
    // Tested before waiting, because with no step started there may be nothing that would end a
    // blocking wait.
    if (!m_Simulating)
        return false;
    if (!checkResults(block))
        return false;
    m_Simulating = false;
    // A body that Bullet put to sleep may keep a small leftover velocity; clearing it makes a
    // sleeping body read as still and wake from rest.
    for (KitActor* a : m_Dynamics)
        if ((a->bodyFlags & kKinematic) == 0 && a->body->getActivationState() == ISLAND_SLEEPING)
        {
            a->body->setLinearVelocity(btVector3(0, 0, 0));
            a->body->setAngularVelocity(btVector3(0, 0, 0));
        }

    // Broken constraints.
    std::vector<Constraint*> broken;
    for (KitConstraint* c : m_Constraints)
    {
        // Bullet's solver disables a constraint that passes its impulse threshold, so a disabled
        // one still in the world has just broken.
        if (c->m_InWorld && !c->m_Bt->isEnabled() && !c->m_Broken)
        {
            c->m_Broken = true;
            m_World->removeConstraint(c->m_Bt);
            c->m_InWorld = false;
            broken.push_back(c);
        }
    }

    // Pair events: pending removals first, then the table in key order.
    std::vector<TriggerPair> triggers;
    std::vector<ContactPairPoint> points;
    struct Report
    {
        ContactPairHeader header;
        ContactPair pair;
        // An index, not a pointer, since the points vector may reallocate while later pairs add to
        // it; it becomes a pointer just before the callback.
        size_t firstPoint = 0;
    };
    std::vector<Report> reports;
    for (const PendingLost& lost : m_PendingLost)
    {
        const PairState& p = lost.pair;
        if (p.trigger)
        {
            const bool t0 = lost.trigger0;
            TriggerPair tp;
            tp.triggerShape = t0 ? p.shape0 : p.shape1;
            tp.otherShape = t0 ? p.shape1 : p.shape0;
            tp.status = kPairNotifyTouchLost;
            uint16_t removed0 = lost.shapeFlags & kRemovedShape0 ? 1 : 0;
            // Here the flags refer to roles and not to the pair's order: kRemovedShape0 means that
            // the trigger left, kRemovedShape1 that the other shape did. If shape1 is the trigger
            // and shape0 left, the result is kRemovedShape1.
            tp.flags = static_cast<uint8_t>(t0 ? (removed0 ? kRemovedShape0 : kRemovedShape1)
                                               : (removed0 ? kRemovedShape1 : kRemovedShape0));
            triggers.push_back(tp);
        }
        else if (p.flags & kPairNotifyTouchLost)
        {
            Report r;
            // The actors come from the copies in the entry, as the shapes can no longer be asked.
            r.header.actors[0] = lost.actor0;
            r.header.actors[1] = lost.actor1;
            r.header.flags = lost.headerFlags;
            r.pair.shapes[0] = p.shape0;
            r.pair.shapes[1] = p.shape1;
            r.pair.flags = lost.shapeFlags;
            r.pair.events = kPairNotifyTouchLost;
            r.firstPoint = points.size();
            reports.push_back(r);
        }
    }
    m_PendingLost.clear();
    for (auto it = m_Pairs.begin(); it != m_Pairs.end();)
    {
        PairState& p = it->second;
        // Found, persists and lost exclude one another; a pair that touched neither before nor now
        // is none of them and falls through to the erase below.
        const bool found = p.touchingNow && !p.touching;
        const bool persists = p.touchingNow && p.touching;
        const bool lost = !p.touchingNow && p.touching;
        if (!p.suppressed && p.trigger && (found || lost))
        {
            bool t0 = (p.shape0->m_Flags & kTriggerShape) != 0;
            bool t1 = (p.shape1->m_Flags & kTriggerShape) != 0;
            // With two triggers there is no plain shape to name as otherShape, so the pair is
            // passed over.
            if (!(t0 && t1))
            {
                TriggerPair tp;
                tp.triggerShape = t0 ? p.shape0 : p.shape1;
                tp.otherShape = t0 ? p.shape1 : p.shape0;
                tp.status = found ? kPairNotifyTouchFound : kPairNotifyTouchLost;
                triggers.push_back(tp);
            }
        }
        else if (!p.suppressed && !p.trigger)
        {
            uint16_t events = 0;
            if (found && (p.flags & kPairNotifyTouchFound))
                events |= kPairNotifyTouchFound;
            if (persists && (p.flags & kPairNotifyTouchPersists))
                events |= kPairNotifyTouchPersists;
            if (lost && (p.flags & kPairNotifyTouchLost))
                events |= kPairNotifyTouchLost;
            if (events)
            {
                Report r;
                r.header.actors[0] = p.shape0->m_Actor->self;
                r.header.actors[1] = p.shape1->m_Actor->self;
                r.pair.shapes[0] = p.shape0;
                r.pair.shapes[1] = p.shape1;
                r.pair.events = events;
                r.firstPoint = points.size();
                if (p.manifold && p.touchingNow && (p.flags & kPairNotifyContactPoints))
                {
                    bool anyImpulse = false;
                    KitActor* b0 = static_cast<KitActor*>(p.manifold->getBody0()->getUserPointer());
                    KitActor* b1 = static_cast<KitActor*>(p.manifold->getBody1()->getUserPointer());
                    for (int i = 0; i < p.manifold->getNumContacts(); ++i)
                    {
                        const btManifoldPoint& mp = p.manifold->getContactPoint(i);
                        KitShape* m0 = b0->ShapeForChild(mp.m_index0);
                        KitShape* m1 = b1->ShapeForChild(mp.m_index1);
                        // A manifold belongs to two bodies and can hold points of several shape
                        // pairs, so points of other shapes are left out.
                        if (!((m0 == p.shape0 && m1 == p.shape1) || (m0 == p.shape1 && m1 == p.shape0)))
                            continue;
                        ContactPairPoint cp;
                        // Bullet's normal points from body 1 to body 0.
                        float sign = p.shape0IsBody0 ? 1.0f : -1.0f;
                        // After the sign is applied the normal points from shape1 to shape0, in
                        // whichever order Bullet has the bodies.
                        cp.normal = FromBt(mp.m_normalWorldOnB * sign);
                        // Picks the contact point on shape1's surface in both cases.
                        cp.position = FromBt(p.shape0IsBody0 ? mp.getPositionWorldOnB() : mp.getPositionWorldOnA());
                        cp.separation = mp.getDistance();
                        // Bullet stores the impulse as a magnitude along its normal, so it takes
                        // the same sign as the normal above.
                        cp.impulse = FromBt(mp.m_normalWorldOnB * (sign * mp.getAppliedImpulse()));
                        anyImpulse = anyImpulse || mp.getAppliedImpulse() != 0.0f;
                        points.push_back(cp);
                    }
                    if (anyImpulse)
                        r.pair.flags |= kHasImpulses;
                }
                r.pair.contactCount = static_cast<uint32_t>(points.size() - r.firstPoint);
                reports.push_back(r);
            }
        }
        // This step's state becomes the baseline for the next. Entries not touching are erased,
        // suppressed ones among them, so such a pair is filtered afresh when it next produces
        // contact points.
        p.touching = p.touchingNow;
        if (!p.touching)
            it = m_Pairs.erase(it);
        else
            ++it;
    }

    // Callbacks run after the table is up to date and the lists are complete, so no iterator over
    // the scene's containers is open while user code runs.
    if (m_Callback)
    {
        if (!broken.empty())
            m_Callback->onConstraintBreak(broken.data(), static_cast<uint32_t>(broken.size()));
        if (!triggers.empty())
            m_Callback->onTrigger(triggers.data(), static_cast<uint32_t>(triggers.size()));
        for (Report& r : reports)
        {
            // The points vector has stopped growing, so pointers into it hold for the length of
            // the call.
            r.pair.points = r.pair.contactCount ? points.data() + r.firstPoint : nullptr;
            m_Callback->onContact(r.header, &r.pair, 1);
        }
    }
    return true;
}

// The frames are given in actor space and converted to Bullet's body space. The constraint is not
// added to the world here; the next simulate does that if the actors are in the scene.
Constraint* KitScene::createConstraint(ConstraintKind kind, RigidDynamic& actor0, const Pose& frame0, Actor* actor1,
                                       const Pose& frame1)
{
    KitActor& a0 = CoreOf(actor0);
    btRigidBody* body1 = nullptr;
    Pose bodyFrame1 = frame1;
    if (actor1 && actor1->getType() == ActorType::kRigidDynamic)
    {
        KitActor& a1 = CoreOf(*actor1);
        body1 = a1.body;
        // Bullet measures frames from the centre of mass: with cmass at (0, 1, 0), a joint at the
        // actor's origin becomes (0, -1, 0).
        bodyFrame1 = Multiply(Inverse(a1.cmass), frame1);
    }
    else if (actor1)
        bodyFrame1 = Multiply(actor1->getGlobalPose(), frame1);
    Pose bodyFrame0 = Multiply(Inverse(a0.cmass), frame0);
    btRigidBody& b1 = body1 ? *body1 : *m_FixedBody;
    KitConstraint* c = New<KitConstraint>();
    c->m_Scene = this;
    c->m_Actor0 = &actor0;
    c->m_Actor1 = actor1;
    if (kind == ConstraintKind::kSpherical)
        c->m_Bt = New<btPoint2PointConstraint>(*a0.body, b1, ToBt(bodyFrame0.p), ToBt(bodyFrame1.p));
    else
        c->m_Bt = New<btFixedConstraint>(*a0.body, b1, ToBt(bodyFrame0), ToBt(bodyFrame1));
    // Bullet fills in the feedback when it has been given the struct and feedback is also enabled.
    c->m_Bt->setJointFeedback(&c->m_Feedback);
    c->m_Bt->enableFeedback(true);
    m_Constraints.push_back(c);
    return c;
}

// Takes the constraint out of the world and the list; the caller deletes it. It must be in
// m_Constraints, as the search result is erased unchecked.
void KitScene::ConstraintReleased(KitConstraint* c)
{
    if (c->m_InWorld)
        m_World->removeConstraint(c->m_Bt);
    c->m_InWorld = false;
    m_Constraints.erase(std::find(m_Constraints.begin(), m_Constraints.end(), c));
}

// The scene has to let go before m_Bt is deleted, because the Bullet world holds a raw pointer to
// it.
void KitConstraint::release()
{
    if (m_Scene)
        m_Scene->ConstraintReleased(this);
    Delete(m_Bt);
    Delete(this);
}

// ---------------------------------------------------------------- actor internals

void KitActor::RebuildCollision()
{
    // Remembered so that the object returns to the same world at the end; an actor outside a scene
    // just has its shape replaced.
    KitScene* inScene = scene;
    // Re-adding drops the pairs Bullet cached for the old collision shape.
    if (inScene)
    {
        if (body)
            inScene->m_World->removeRigidBody(body);
        else
            inScene->m_World->removeCollisionObject(object);
    }
    if (compound)
    {
        Delete(compound);
        compound = nullptr;
    }
    // Children are placed relative to the body frame, which for a dynamic actor is the centre of
    // mass, so moving that centre means rebuilding.
    const Pose toBody = type == ActorType::kRigidDynamic ? Inverse(cmass) : Pose();
    if (shapes.empty())
        object->setCollisionShape(&empty);
    else
    {
        Pose local = Multiply(toBody, shapes[0]->m_LocalPose);
        // With x, y and z of the quaternion at zero there is no rotation, whatever the sign of w.
        bool identity =
            local.p.x == 0 && local.p.y == 0 && local.p.z == 0 && local.q.x == 0 && local.q.y == 0 && local.q.z == 0;
        // A single shape on the body frame avoids the cost of a compound. A shifted mass frame
        // alone is enough to need one.
        if (shapes.size() == 1 && identity)
            object->setCollisionShape(shapes[0]->m_Bt.shape);
        else
        {
            // Children are added in list order, which ShapeForChild relies on. The compound does
            // not own them; they belong to the shapes.
            compound = New<btCompoundShape>(false, static_cast<int>(shapes.size()));
            for (KitShape* s : shapes)
                compound->addChildShape(ToBt(Multiply(toBody, s->m_LocalPose)), s->m_Bt.shape);
            object->setCollisionShape(compound);
        }
    }
    // The sweep sizes are derived from the collision shape, so they are recomputed after it has
    // changed.
    if (body)
        ApplyCcd();
    if (inScene)
    {
        if (body)
            inScene->m_World->addRigidBody(body);
        else
            inScene->m_World->addCollisionObject(object, btBroadphaseProxy::StaticFilter,
                                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    }
}

// Copies mass, inertia and gravity from the core into Bullet. For a kinematic body the mass is
// zero there, so forces and contacts cannot move it.
void KitActor::ApplyMassProps()
{
    if (!body)
        return;
    if (bodyFlags & kKinematic)
        body->setMassProps(0.0f, btVector3(0, 0, 0));
    else
        body->setMassProps(mass, ToBt(inertia));
    body->updateInertiaTensor();
    // Gravity is set after the mass because Bullet keeps it as a force scaled by the mass. Outside
    // a scene it is left alone; addActor supplies it.
    if (actorFlags & kDisableGravity)
        body->setGravity(btVector3(0, 0, 0));
    else if (scene)
        body->setGravity(ToBt(scene->m_Gravity));
}

// Derives the continuous collision sizes from the smallest half extent, since a thin side is the
// first to tunnel. Half extents 0.5, 0.1 and 1 give a threshold of 0.05 and a swept radius of
// 0.09.
void KitActor::ApplyCcd()
{
    if (!(bodyFlags & kEnableCCD))
    {
        // A threshold of zero is Bullet's way of turning the swept test off.
        body->setCcdMotionThreshold(0.0f);
        body->setCcdSweptSphereRadius(0.0f);
        return;
    }
    btVector3 lo, hi;
    object->getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
    btVector3 half = (hi - lo) * 0.5f;
    // The lower bound keeps the threshold above zero, which would otherwise switch the test off
    // for a flat or empty shape.
    float smallest = std::max(1e-4f, std::min(half.x(), std::min(half.y(), half.z())));
    body->setCcdMotionThreshold(smallest * 0.5f);
    body->setCcdSweptSphereRadius(smallest * 0.9f);
}

// Moves the actor at once. Velocities stay as they are, and a kinematic body is not woken, as it
// does not sleep.
void KitActor::SetGlobalPose(const Pose& pose, bool wake)
{
    btTransform t = ToBt(type == ActorType::kRigidDynamic ? Multiply(pose, cmass) : pose);
    object->setWorldTransform(t);
    // Setting both transforms makes the move a jump: Bullet finds no distance between them from
    // which to derive a kinematic velocity.
    object->setInterpolationWorldTransform(t);
    if (body && wake && !(bodyFlags & kKinematic))
        body->activate(true);
    // Brings the broad phase up to date, so scene queries find the actor at its new place before
    // the next step.
    if (scene)
        scene->m_World->updateSingleAabb(object);
}

// A shape belongs to one actor at most; a second attach is refused with an error. From here on the
// actor releases the shape when it is released itself.
void KitActor::Attach(KitShape& shape)
{
    if (shape.m_Actor)
    {
        ReportError(kErrorInvalidOperation, __FILE__, __LINE__, "Actor::attachShape: the shape is attached already.");
        return;
    }
    shape.m_Actor = this;
    shapes.push_back(&shape);
    RebuildCollision();
}

void KitActor::Detach(KitShape& shape, bool removed)
{
    auto it = std::find(shapes.begin(), shapes.end(), &shape);
    if (it == shapes.end())
        return;
    // Must come before m_Actor is cleared, since the lost report reads the actor from the shape.
    // Zero flags say that the actor itself stays.
    if (scene)
        scene->ShapeLeaving(shape, 0);
    shapes.erase(it);
    shape.m_Actor = nullptr;
    RebuildCollision();
}

// Leaves the scene, then releases the shapes, and deletes the Bullet objects last. The shapes are
// owned by the actor while attached.
void KitActor::Destroy()
{
    if (scene)
        scene->removeActor(*self, true);
    for (KitShape* s : shapes)
    {
        // Cleared first so that the shape's release does not call Detach, which would erase from
        // the list being walked.
        s->m_Actor = nullptr;
        s->release();
    }
    shapes.clear();
    if (compound)
        Delete(compound);
    compound = nullptr;
    // body and object are the same pointer for a dynamic actor, so one delete is made, through the
    // exact type.
    if (body)
        Delete(body);
    else
        Delete(object);
    object = nullptr;
    body = nullptr;
}

// ---------------------------------------------------------------- shapes

void KitShape::release()
{
    // Detaching rebuilds the actor's collision without this shape, so the actor no longer refers
    // to the Bullet shape freed next.
    if (m_Actor)
        m_Actor->Detach(*this, true);
    m_Bt.Release();
    Delete(this);
}

// The geometry can change its sizes but not its type. On refusal the old geometry stays in place.
bool KitShape::setGeometry(const Geometry& geometry)
{
    if (!geometry.isValid() || geometry.type != m_Geometry.type)
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__,
                    "Shape::setGeometry: the geometry is not valid or of another type.");
        return false;
    }
    m_Geometry = geometry;
    // Build frees the Bullet shape that the actor's object or compound still points to, so the
    // rebuild below has to follow before the actor is used again.
    m_Bt.Build(geometry);
    m_Bt.shape->setUserPointer(this);
    if (m_Actor)
        m_Actor->RebuildCollision();
    return true;
}

void KitShape::setLocalPose(const Pose& pose)
{
    m_LocalPose = pose;
    if (m_Actor)
        m_Actor->RebuildCollision();
}

// The new stamp makes the next step run the filter again for pairs this shape is already in.
void KitShape::setSimulationFilterData(const FilterData& data)
{
    m_SimFilter = data;
    m_FilterStamp++;
}

// A shape is either solid or a trigger; asking for both changes nothing and reports an error.
void KitShape::setFlags(uint32_t flags)
{
    if ((flags & kTriggerShape) && (flags & kSimulationShape))
    {
        ReportError(kErrorInvalidParameter, __FILE__, __LINE__,
                    "Shape::setFlag: a trigger shape cannot also be a simulation shape.");
        return;
    }
    m_Flags = flags;
    m_FilterStamp++;
}

void KitShape::setMaterial(Material* material)
{
    m_Material = material;
    // Bullet keeps one friction and one restitution per object, so the first shape's material
    // speaks for the whole actor. An attached shape implies a non-empty list.
    if (m_Actor && m_Actor->shapes[0] == this && material)
    {
        m_Actor->object->setFriction(material->getDynamicFriction());
        m_Actor->object->setRestitution(material->getRestitution());
    }
}

Actor* KitShape::getActor() const
{
    return m_Actor ? m_Actor->self : nullptr;
}

// A shape without an actor is placed by its local pose alone.
Pose KitShape::WorldPose() const
{
    if (!m_Actor)
        return m_LocalPose;
    return Multiply(m_Actor->GlobalPose(), m_LocalPose);
}

// ---------------------------------------------------------------- concrete actors

class KitRigidStatic final : public ActorImpl<RigidStatic>
{
public:
    explicit KitRigidStatic(const Pose& pose) : ActorImpl<RigidStatic>(ActorType::kRigidStatic)
    {
        m_Core.object = New<btCollisionObject>();
        m_Core.object->setCollisionShape(&m_Core.empty);
        // Contacts and queries get from a Bullet object to the kit through this pointer, and
        // objects without it are skipped.
        m_Core.object->setUserPointer(&m_Core);
        m_Core.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        m_Core.SetGlobalPose(pose, false);
    }
};

class KitRigidDynamic final : public ActorImpl<RigidDynamic>
{
public:
    explicit KitRigidDynamic(const Pose& pose) : ActorImpl<RigidDynamic>(ActorType::kRigidDynamic)
    {
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &m_Core.empty, btVector3(1, 1, 1));
        // Bullet's own damping is off because simulate applies the kit's rule; the mass and
        // inertia of one match the defaults in the core.
        info.m_linearDamping = 0.0f;
        info.m_angularDamping = 0.0f;
        m_Core.body = New<btRigidBody>(info);
        m_Core.object = m_Core.body;
        m_Core.body->setUserPointer(&m_Core);
        setSleepThreshold(m_Core.sleepThreshold);
        m_Core.SetGlobalPose(pose, false);
    }
    void setMass(float mass) override
    {
        m_Core.mass = mass;
        m_Core.ApplyMassProps();
    }
    float getMass() const override { return m_Core.mass; }
    void setMassSpaceInertiaTensor(const Vec3& tensor) override
    {
        m_Core.inertia = tensor;
        m_Core.ApplyMassProps();
    }
    Vec3 getMassSpaceInertiaTensor() const override { return m_Core.inertia; }
    // Moves the centre of mass without moving the actor: the pose is read under the old frame and
    // written back under the new one, and the shapes are then placed again relative to the new
    // centre.
    void setCMassLocalPose(const Pose& pose) override
    {
        Pose global = m_Core.GlobalPose();
        // The velocities are put back as the same numbers; they are not adjusted for the shift of
        // the centre.
        btVector3 v = m_Core.body->getLinearVelocity(), w = m_Core.body->getAngularVelocity();
        m_Core.cmass = pose;
        m_Core.SetGlobalPose(global, false);
        m_Core.RebuildCollision();
        m_Core.body->setLinearVelocity(v);
        m_Core.body->setAngularVelocity(w);
    }
    Pose getCMassLocalPose() const override { return m_Core.cmass; }
    void setLinearVelocity(const Vec3& v, bool wake) override
    {
        m_Core.body->setLinearVelocity(ToBt(v));
        if (wake)
            Wake();
    }
    Vec3 getLinearVelocity() const override { return FromBt(m_Core.body->getLinearVelocity()); }
    void setAngularVelocity(const Vec3& v, bool wake) override
    {
        m_Core.body->setAngularVelocity(ToBt(v));
        if (wake)
            Wake();
    }
    Vec3 getAngularVelocity() const override { return FromBt(m_Core.body->getAngularVelocity()); }
    void setLinearDamping(float value) override { m_Core.linearDamping = value; }
    float getLinearDamping() const override { return m_Core.linearDamping; }
    void setAngularDamping(float value) override { m_Core.angularDamping = value; }
    float getAngularDamping() const override { return m_Core.angularDamping; }
    void setMaxAngularVelocity(float value) override { m_Core.maxAngularVelocity = value; }
    float getMaxAngularVelocity() const override { return m_Core.maxAngularVelocity; }
    void setMaxDepenetrationVelocity(float value) override { m_Core.maxDepenetration = value; }
    float getMaxDepenetrationVelocity() const override { return m_Core.maxDepenetration; }
    // Acts at the centre of mass, so it gives no spin. Forces and accelerations gather until the
    // step, while impulses and velocity changes show in the velocity at once.
    void addForce(const Vec3& force, ForceMode mode, bool wake) override
    {
        if (m_Core.bodyFlags & kKinematic)
            return;
        btVector3 f = ToBt(force);
        switch (mode)
        {
        case ForceMode::kForce:
            m_Core.body->applyCentralForce(f);
            break;
        case ForceMode::kImpulse:
            m_Core.body->applyCentralImpulse(f);
            break;
        case ForceMode::kVelocityChange:
            m_Core.body->setLinearVelocity(m_Core.body->getLinearVelocity() + f);
            break;
        case ForceMode::kAcceleration:
            // Multiplying by the mass makes the result independent of it: mass 4 and acceleration
            // 3 give a force of 12.
            m_Core.body->applyCentralForce(f * m_Core.mass);
            break;
        }
        if (wake)
            Wake();
    }
    void addForceAtPosition(const Vec3& force, const Vec3& position, ForceMode mode, bool wake) override
    {
        if (m_Core.bodyFlags & kKinematic)
            return;
        btVector3 f = ToBt(force);
        // Bullet wants the offset from the centre of mass in world axes, not the world point; the
        // offset is what produces the spin.
        btVector3 rel = ToBt(position) - m_Core.body->getCenterOfMassPosition();
        // Velocity change and acceleration are turned into an impulse and a force by multiplying
        // by the mass; plain force is the last case.
        if (mode == ForceMode::kImpulse)
            m_Core.body->applyImpulse(f, rel);
        else if (mode == ForceMode::kVelocityChange)
            m_Core.body->applyImpulse(f * m_Core.mass, rel);
        else if (mode == ForceMode::kAcceleration)
            m_Core.body->applyForce(f * m_Core.mass, rel);
        else
            m_Core.body->applyForce(f, rel);
        if (wake)
            Wake();
    }
    void setRigidBodyFlag(RigidBodyFlag flag, bool value) override
    {
        uint32_t before = m_Core.bodyFlags;
        m_Core.bodyFlags = value ? (before | flag) : (before & ~uint32_t(flag));
        // Setting a flag to the value it has already must not reset the activation state or drop a
        // pending target.
        if (before == m_Core.bodyFlags)
            return;
        if (flag == kKinematic)
        {
            int flags = m_Core.body->getCollisionFlags();
            m_Core.body->setCollisionFlags(value ? (flags | btCollisionObject::CF_KINEMATIC_OBJECT)
                                                 : (flags & ~btCollisionObject::CF_KINEMATIC_OBJECT));
            // The plain setter in Bullet does not override DISABLE_DEACTIVATION, so leaving
            // kinematic mode needs the forced form.
            m_Core.body->forceActivationState(value ? DISABLE_DEACTIVATION : ACTIVE_TAG);
            m_Core.body->setDeactivationTime(0.0f);
            m_Core.hasTarget = false;
            if (value)
            {
                m_Core.body->setLinearVelocity(btVector3(0, 0, 0));
                m_Core.body->setAngularVelocity(btVector3(0, 0, 0));
            }
            m_Core.ApplyMassProps();
            // The broad phase groups static and kinematic objects apart from dynamic ones.
            m_Core.RebuildCollision();
        }
        else if (flag == kEnableCCD)
            m_Core.ApplyCcd();
    }
    uint32_t getRigidBodyFlags() const override { return m_Core.bodyFlags; }
    void setActorFlag(ActorFlag flag, bool value) override
    {
        m_Core.actorFlags = value ? (m_Core.actorFlags | flag) : (m_Core.actorFlags & ~uint32_t(flag));
        if (flag == kDisableGravity)
        {
            // The flag keeps Bullet from giving gravity back when the body is added to a world or
            // the world's gravity changes.
            m_Core.body->setFlags(value ? BT_DISABLE_WORLD_GRAVITY : 0);
            m_Core.ApplyMassProps();
        }
    }
    uint32_t getActorFlags() const override { return m_Core.actorFlags; }
    // Stores the target for the next simulate; if called more than once before it, the last target
    // counts.
    void setKinematicTarget(const Pose& target) override
    {
        if (!(m_Core.bodyFlags & kKinematic))
        {
            ReportError(kErrorInvalidOperation, __FILE__, __LINE__,
                        "RigidDynamic::setKinematicTarget: the body must be kinematic.");
            return;
        }
        m_Core.target = target;
        m_Core.hasTarget = true;
    }
    // Returns false once a step has used up the target, and then leaves the output untouched.
    bool getKinematicTarget(Pose& target) const override
    {
        if (!m_Core.hasTarget)
            return false;
        target = m_Core.target;
        return true;
    }
    bool isSleeping() const override
    {
        if (m_Core.bodyFlags & kKinematic)
            return false;
        return m_Core.body->getActivationState() == ISLAND_SLEEPING;
    }
    void wakeUp() override { Wake(); }
    // Gathered forces are cleared along with the velocities, so they do not act when the body
    // wakes later.
    void putToSleep() override
    {
        if (m_Core.bodyFlags & kKinematic)
            return;
        m_Core.body->setLinearVelocity(btVector3(0, 0, 0));
        m_Core.body->setAngularVelocity(btVector3(0, 0, 0));
        m_Core.body->clearForces();
        m_Core.body->setActivationState(ISLAND_SLEEPING);
    }
    // Energy v^2 / 2 becomes a speed of sqrt(2 * value): 0.005 gives 0.1, used for both linear and
    // angular speed. Negative values count as zero.
    void setSleepThreshold(float value) override
    {
        m_Core.sleepThreshold = value;
        // The threshold is a kinetic energy per unit mass: 1/2 v^2.
        float speed = std::sqrt(std::max(0.0f, 2.0f * value));
        m_Core.body->setSleepingThresholds(speed, speed);
    }
    float getSleepThreshold() const override { return m_Core.sleepThreshold; }
    // Both counts are held within 1 to 255; 0 becomes 1.
    void setSolverIterationCounts(uint32_t positionIterations, uint32_t velocityIterations) override
    {
        m_Core.positionIterations = std::min(255u, std::max(1u, positionIterations));
        m_Core.velocityIterations = std::min(255u, std::max(1u, velocityIterations));
    }
    void getSolverIterationCounts(uint32_t& positionIterations, uint32_t& velocityIterations) const override
    {
        positionIterations = m_Core.positionIterations;
        velocityIterations = m_Core.velocityIterations;
    }

private:
    void Wake()
    {
        if (!(m_Core.bodyFlags & kKinematic))
            m_Core.body->activate(true);
    }
};

// ---------------------------------------------------------------- materials

class KitMaterial final : public Material
{
public:
    // The material merely stores its values; KitShape::setMaterial copies dynamic friction and
    // restitution to the Bullet object.
    KitMaterial(float s, float d, float r) : m_Static(s), m_Dynamic(d), m_Restitution(r) {}
    void release() override;
    void setStaticFriction(float value) override { m_Static = value; }
    void setDynamicFriction(float value) override { m_Dynamic = value; }
    void setRestitution(float value) override { m_Restitution = value; }
    float getStaticFriction() const override { return m_Static; }
    float getDynamicFriction() const override { return m_Dynamic; }
    float getRestitution() const override { return m_Restitution; }
    void setFrictionCombineMode(CombineMode mode) override { m_FrictionCombine = mode; }
    void setRestitutionCombineMode(CombineMode mode) override { m_RestitutionCombine = mode; }
    CombineMode getFrictionCombineMode() const override { return m_FrictionCombine; }
    CombineMode getRestitutionCombineMode() const override { return m_RestitutionCombine; }

    float m_Static, m_Dynamic, m_Restitution;
    CombineMode m_FrictionCombine = CombineMode::kAverage;
    CombineMode m_RestitutionCombine = CombineMode::kAverage;
};

// ---------------------------------------------------------------- single-geometry queries

namespace
{
constexpr float kMaxFloat = 3.4028235e38f;

struct TriangleRay : public btTriangleRaycastCallback
{
    TriangleRay(const btVector3& from, const btVector3& to, unsigned int flags)
        : btTriangleRaycastCallback(from, to, flags)
    {
    }
    btScalar reportHit(const btVector3& normal, btScalar fraction, int, int triangleIndex) override
    {
        if (fraction < best)
        {
            best = fraction;
            hitNormal = normal;
            triangle = triangleIndex;
        }
        // Bullet takes the returned fraction as the new limit, so triangles further away are
        // skipped from then on.
        return fraction;
    }
    // Fractions along the ray lie between 0 and 1, so 2 means no hit yet; triangle stays -1 in
    // that case.
    btScalar best = 2.0f;
    btVector3 hitNormal;
    int triangle = -1;
};

// Casts a ray in the mesh's frame against its triangles. Gives the distance, the normal, the face
// and the barycentric u and v of the hit.
bool RayTriangles(const KitTriangleMesh& mesh, const Vec3& scale, bool bothSides, const btVector3& o,
                  const btVector3& d, float maxDist, float& t, btVector3& n, uint32_t& face, float& u, float& v)
{
    btVector3 s = ToBt(scale);
    btVector3 lo, hi;
    mesh.m_Shape->getAabb(btTransform::getIdentity(), lo, hi);
    lo *= s;
    hi *= s;
    // A far end past the mesh's bounds changes nothing and keeps the numbers finite.
    btVector3 centre = (lo + hi) * 0.5f;
    float reach = (o - centre).length() + (hi - lo).length() + 1.0f;
    float length = std::min(maxDist, reach);
    // Instead of scaling the mesh, the ray is divided by the scale. A point's fraction along the
    // ray is the same in both spaces, so a hit at 0.25 of length 8 is at distance 2.
    btVector3 from = o / s, to = (o + d * length) / s;
    TriangleRay cb(from, to, bothSides ? 0u : unsigned(btTriangleRaycastCallback::kF_FilterBackfaces));
    mesh.m_Shape->performRaycast(&cb, from, to);
    if (cb.triangle < 0)
        return false;
    t = cb.best * length;
    if (t > maxDist)
        return false;
    // Normals transform by the inverse of the scale, hence the division; the scaling changes the
    // length, so it is normalised again.
    n = (cb.hitNormal / s).normalized();
    face = static_cast<uint32_t>(cb.triangle);
    const uint32_t* tri = &mesh.m_Triangles[static_cast<size_t>(face) * 3];
    btVector3 a = ToBt(mesh.m_Vertices[tri[0]]), b = ToBt(mesh.m_Vertices[tri[1]]), c = ToBt(mesh.m_Vertices[tri[2]]);
    btVector3 p = from + (to - from) * cb.best;
    btVector3 e0 = b - a, e1 = c - a, e2 = p - a;
    float d00 = e0.dot(e0), d01 = e0.dot(e1), d11 = e1.dot(e1), d20 = e2.dot(e0), d21 = e2.dot(e1);
    float den = d00 * d11 - d01 * d01;
    // u and v are the weights of the triangle's second and third vertex, so the hit is a + u * e0
    // + v * e1. They do not depend on the scale. A triangle without area gives zeros, not a
    // division by zero.
    u = den != 0.0f ? (d11 * d20 - d01 * d21) / den : 0.0f;
    v = den != 0.0f ? (d00 * d21 - d01 * d20) / den : 0.0f;
    return true;
}

// Solves the quadratic for a sphere at the origin; d must have unit length. From (-3, 0, 0) along
// +x with radius 1, b = -3, c = 8 and disc = 1, so t = 2 and the normal is (-1, 0, 0).
bool RaySphere(float r, const btVector3& o, const btVector3& d, float maxDist, float& t, btVector3& n)
{
    float b = o.dot(d), c = o.dot(o) - r * r;
    // A start inside or on the surface is a hit at distance 0 with the normal against the ray; the
    // other solid tests here follow the same rule.
    if (c <= 0.0f)
    {
        t = 0.0f;
        n = -d;
        return true;
    }
    float disc = b * b - c;
    // A positive b means that the centre lies behind the start, so a ray from outside cannot hit.
    if (disc < 0.0f || b > 0.0f)
        return false;
    t = -b - std::sqrt(disc);
    if (t < 0.0f || t > maxDist)
        return false;
    n = (o + d * t) / r;
    return true;
}

// Clips the ray against three pairs of planes: the last entry must come before the first exit.
// With half extents 1, from (-3, 0, 0) along +x, the entry is at 2 and the exit at 4, through the
// -x face.
bool RayBox(const btVector3& h, const btVector3& o, const btVector3& d, float maxDist, float& t, btVector3& n)
{
    float tmin = -kMaxFloat, tmax = kMaxFloat;
    int axis = -1;
    float sign = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        // A ray parallel to a pair of planes gives no crossing and would divide by nearly zero; it
        // is either between them all the way or misses.
        if (std::fabs(d[i]) < 1e-12f)
        {
            if (o[i] < -h[i] || o[i] > h[i])
                return false;
            continue;
        }
        float t1 = (-h[i] - o[i]) / d[i], t2 = (h[i] - o[i]) / d[i];
        // The near plane is the negative face unless the ray runs the other way, when the swap
        // also flips the normal's sign.
        float s = -1.0f;
        if (t1 > t2)
        {
            std::swap(t1, t2);
            s = 1.0f;
        }
        if (t1 > tmin)
        {
            tmin = t1;
            axis = i;
            sign = s;
        }
        tmax = std::min(tmax, t2);
    }
    if (tmin > tmax || tmax < 0.0f)
        return false;
    // An entry at or behind the start means the ray begins inside the box.
    if (tmin <= 0.0f || axis < 0)
    {
        t = 0.0f;
        n = -d;
        return true;
    }
    if (tmin > maxDist)
        return false;
    t = tmin;
    n = btVector3(0, 0, 0);
    n[axis] = sign;
    return true;
}

// The capsule lies along x with cap centres at -hh and hh. The side is tried first, then the caps,
// and best shrinks with each accepted hit.
bool RayCapsule(float r, float hh, const btVector3& o, const btVector3& d, float maxDist, float& t, btVector3& n)
{
    // Inside: the closest point of the axis segment is within the radius.
    float cx = std::max(-hh, std::min(hh, o.x()));
    if ((o - btVector3(cx, 0, 0)).length2() <= r * r)
    {
        t = 0.0f;
        n = -d;
        return true;
    }
    bool hit = false;
    float best = maxDist;
    float a = d.y() * d.y() + d.z() * d.z();
    // A ray along the axis cannot cross the side, so it is left to the caps, and the division by a
    // is avoided.
    if (a > 1e-12f)
    {
        float b = o.y() * d.y() + o.z() * d.z(), c = o.y() * o.y() + o.z() * o.z() - r * r;
        float disc = b * b - a * c;
        if (disc >= 0.0f)
        {
            float tc = (-b - std::sqrt(disc)) / a;
            float x = o.x() + tc * d.x();
            // The quadratic describes an endless cylinder, so hits beyond the cap centres are
            // dropped. With r = 0.5 and hh = 1, a ray straight down at x = 1.2 is refused here and
            // meets the cap instead.
            if (tc >= 0.0f && tc <= best && x >= -hh && x <= hh)
            {
                best = tc;
                btVector3 p = o + d * tc;
                n = btVector3(0, p.y(), p.z()) / r;
                hit = true;
            }
        }
    }
    for (float end : {-hh, hh})
    {
        float ts;
        btVector3 ns;
        btVector3 centre(end, 0, 0);
        if (RaySphere(r, o - centre, d, best, ts, ns) && ts <= best)
        {
            btVector3 p = o + d * ts;
            // Just the outer half of each cap sphere is surface; the inner half lies inside the
            // capsule. With hh at zero both spheres coincide and the whole sphere counts.
            if ((end < 0 && p.x() <= end) || (end > 0 && p.x() >= end) || hh == 0.0f)
            {
                best = ts;
                n = ns;
                hit = true;
            }
        }
    }
    if (hit)
        t = best;
    return hit;
}

// Clips the ray against the hull's planes, whose normals point outwards: planes crossed inwards
// raise the entry, planes crossed outwards lower the exit.
bool RayConvex(const KitConvexMesh& mesh, const Vec3& scale, const btVector3& o, const btVector3& d, float maxDist,
               float& t, btVector3& n)
{
    btVector3 s = ToBt(scale);
    // The scaled direction is not normalised, so that plane distances along it remain world
    // distances. With scale 2 and direction +x, ld is 0.5 and a plane 3 mesh units ahead is
    // reached at 6.
    btVector3 lo = o / s, ld = d / s;
    float enter = -kMaxFloat, exit = kMaxFloat;
    btVector3 enterNormal(0, 0, 0);
    bool inside = true;
    for (int i = 0; i < mesh.m_Planes.size(); ++i)
    {
        const btVector3& plane = mesh.m_Planes[i];
        btVector3 pn(plane.x(), plane.y(), plane.z());
        float dist = pn.dot(lo) + plane[3];
        float denom = pn.dot(ld);
        if (dist > 0.0f)
            inside = false;
        // A parallel ray outside one plane is outside the hull for its whole length; inside that
        // plane, it puts no limit on the ray.
        if (std::fabs(denom) < 1e-12f)
        {
            if (dist > 0.0f)
                return false;
            continue;
        }
        float tp = -dist / denom;
        if (denom < 0.0f)
        {
            if (tp > enter)
            {
                enter = tp;
                enterNormal = pn;
            }
        }
        else
            exit = std::min(exit, tp);
    }
    if (inside)
    {
        t = 0.0f;
        n = -d;
        return true;
    }
    // Missed if it leaves through one plane before entering through another, if the hull is behind
    // the start, or if the entry is too far away.
    if (enter > exit || exit < 0.0f || enter < 0.0f || enter > maxDist)
        return false;
    t = enter;
    n = (enterNormal / s).normalized();
    return true;
}

// Builds what a geometry query needs of a geometry that has no shape.
struct TempGeometry
{
    explicit TempGeometry(const Geometry& g) { bt.Build(g); }
    ~TempGeometry() { bt.Release(); }
    BtGeometry bt;
};

// A triangle mesh comes from the geometry itself and a height field from the built data, so a ray
// against a mesh works with an empty BtGeometry.
const KitTriangleMesh* MeshOf(const Geometry& g, const BtGeometry& bt)
{
    if (g.type == GeometryType::kTriangleMesh)
        return static_cast<const KitTriangleMesh*>(g.triangleMesh);
    return bt.heightMesh;
}

// Moves the ray into the geometry's frame, runs the test for its type and turns the result back
// into world space. unitDir must have unit length, as distances are measured along it.
bool RayGeometry(const Geometry& g, const BtGeometry& bt, const Pose& pose, const Vec3& origin, const Vec3& unitDir,
                 float maxDist, uint32_t hitFlags, RaycastHit& hit)
{
    Pose inv = Inverse(pose);
    Vec3 lo = Multiply(inv, Pose(origin)).p;
    // The pose has no scale, so the local direction keeps its length and the distance found needs
    // no conversion.
    Vec3 ld = Rotate(inv.q, unitDir);
    btVector3 o = ToBt(lo), d = ToBt(ld);
    float t = 0.0f, u = 0.0f, v = 0.0f;
    btVector3 n;
    uint32_t face = 0xFFFFFFFFu;
    bool ok = false;
    switch (g.type)
    {
    case GeometryType::kSphere:
        ok = RaySphere(g.radius, o, d, maxDist, t, n);
        break;
    case GeometryType::kBox:
        ok = RayBox(ToBt(g.halfExtents), o, d, maxDist, t, n);
        break;
    case GeometryType::kCapsule:
        ok = RayCapsule(g.radius, g.halfHeight, o, d, maxDist, t, n);
        break;
    case GeometryType::kConvexMesh:
        ok = RayConvex(*static_cast<const KitConvexMesh*>(g.convexMesh), g.scale, o, d, maxDist, t, n);
        break;
    case GeometryType::kTriangleMesh:
    case GeometryType::kHeightField:
    {
        const KitTriangleMesh* mesh = MeshOf(g, bt);
        bool both = (hitFlags & kHitMeshBothSides) || (g.meshFlags & kDoubleSided);
        // A height field's scales are already in its vertices, so g.scale is not used for it.
        Vec3 scale = g.type == GeometryType::kTriangleMesh ? g.scale : Vec3(1, 1, 1);
        ok = mesh && RayTriangles(*mesh, scale, both, o, d, maxDist, t, n, face, u, v);
        break;
    }
    default:
        break;
    }
    if (!ok)
        return false;
    hit.distance = t;
    hit.position = Vec3(origin.x + unitDir.x * t, origin.y + unitDir.y * t, origin.z + unitDir.z * t);
    hit.normal = Rotate(pose.q, FromBt(n));
    hit.faceIndex = face;
    hit.u = u;
    hit.v = v;
    // u and v are marked valid when a face was hit; solids leave the face index at 0xFFFFFFFF.
    hit.flags = kHitPosition | kHitNormal | kHitDistance | (face != 0xFFFFFFFFu ? kHitUV : 0u);
    return true;
}

bool IsConvex(GeometryType type)
{
    return type == GeometryType::kSphere || type == GeometryType::kBox || type == GeometryType::kCapsule ||
           type == GeometryType::kConvexMesh;
}

// The best result so far. The starting distance is the largest float, so a first result replaces
// it.
struct Closest
{
    bool has = false;
    float distance = kMaxFloat;
    btVector3 normal, point;
};

// GJK finds the gap between two convex shapes; when they overlap, EPA supplies the depth as a
// negative distance. out changes just when the new result is closer, so one Closest can collect
// over many triangles.
void ConvexPair(const btConvexShape* a, const btTransform& ta, const btConvexShape* b, const btTransform& tb,
                Closest& out)
{
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver epa;
    btGjkPairDetector gjk(a, b, &simplex, &epa);
    btDiscreteCollisionDetectorInterface::ClosestPointInput input;
    input.m_transformA = ta;
    input.m_transformB = tb;
    input.m_maximumDistanceSquared = BT_LARGE_FLOAT;
    btPointCollector collector;
    gjk.getClosestPoints(input, collector, nullptr);
    if (collector.m_hasResult && collector.m_distance < out.distance)
    {
        out.has = true;
        out.distance = collector.m_distance;
        out.normal = collector.m_normalOnBInWorld;
        out.point = collector.m_pointInWorld;
    }
}

// Treats each triangle as a small convex shape and keeps the closest, or the deepest, result.
struct TriangleClosest : public btTriangleCallback
{
    const btConvexShape* convex;
    btTransform convexTransform, meshTransform;
    Closest result;
    void processTriangle(btVector3* triangle, int, int) override
    {
        btTriangleShape shape(triangle[0], triangle[1], triangle[2]);
        // Without a margin the triangle keeps its true thickness of zero, so the distance is not
        // shortened.
        shape.setMargin(0.0f);
        ConvexPair(convex, convexTransform, &shape, meshTransform, result);
    }
};

// The closest distance of a convex geometry to another (negative: depth of overlap).
Closest Distance(const btCollisionShape* a, const btTransform& ta, const btCollisionShape* b, const btTransform& tb)
{
    Closest out;
    if (a->isConvex() && b->isConvex())
    {
        ConvexPair(static_cast<const btConvexShape*>(a), ta, static_cast<const btConvexShape*>(b), tb, out);
        return out;
    }
    // A mesh can just be the second shape, so callers put the convex one first; otherwise the
    // result is empty.
    if (!a->isConvex())
        return out;
    TriangleClosest cb;
    cb.convex = static_cast<const btConvexShape*>(a);
    cb.convexTransform = ta;
    cb.meshTransform = tb;
    btVector3 lo, hi;
    // The convex shape's box is taken in the mesh's frame, slightly widened. Triangles outside it
    // are not visited, so for a mesh an empty result means nothing is near.
    a->getAabb(tb.inverse() * ta, lo, hi);
    lo -= btVector3(0.01f, 0.01f, 0.01f);
    hi += btVector3(0.01f, 0.01f, 0.01f);
    static_cast<const btConcaveShape*>(b)->processAllTriangles(&cb, lo, hi);
    return cb.result;
}

// Exact touching, at distance 0, counts as overlap; no result counts as apart.
bool OverlapBt(const btCollisionShape* a, const btTransform& ta, const btCollisionShape* b, const btTransform& tb)
{
    Closest c = Distance(a, ta, b, tb);
    return c.has && c.distance <= 0.0f;
}

// Tests for overlap at the start, then casts the shape without rotation. hit is written when true
// is returned.
bool SweepBt(const btConvexShape* cast, const Pose& pose0, const Vec3& unitDir, float distance,
             const btCollisionShape* target, const Pose& pose1, uint32_t hitFlags, SweepHit& hit)
{
    btTransform t0 = ToBt(pose0), t1 = ToBt(pose1);
    Closest start = Distance(cast, t0, target, t1);
    if (start.has && start.distance <= 0.0f)
    {
        // With kHitMTD an initial overlap returns the depth as a negative distance, with the
        // normal to push out along. Without it, the hit is at distance 0 against the direction of
        // travel.
        if ((hitFlags & kHitMTD) && start.distance < 0.0f)
        {
            hit.distance = start.distance;
            hit.normal = FromBt(start.normal);
            hit.position = FromBt(start.point);
        }
        else
        {
            hit.distance = 0.0f;
            hit.normal = Vec3(-unitDir.x, -unitDir.y, -unitDir.z);
            hit.position = pose0.p;
        }
        hit.flags = kHitPosition | kHitNormal | kHitDistance;
        return true;
    }
    btVector3 lo0, hi0, lo1, hi1;
    cast->getAabb(t0, lo0, hi0);
    target->getAabb(t1, lo1, hi1);
    // Beyond the gap between the two boxes plus both their sizes nothing more can be met, so a
    // huge distance is cut down to keep Bullet's fractions precise.
    float reach =
        ((lo0 + hi0) * 0.5f - (lo1 + hi1) * 0.5f).length() + (hi0 - lo0).length() + (hi1 - lo1).length() + 1.0f;
    float length = std::min(distance, reach);
    btTransform to = t0;
    to.setOrigin(t0.getOrigin() + ToBt(unitDir) * length);
    btCollisionObject object;
    object.setCollisionShape(const_cast<btCollisionShape*>(target));
    object.setWorldTransform(t1);
    btCollisionWorld::ClosestConvexResultCallback cb(t0.getOrigin(), to.getOrigin());
    btCollisionWorld::objectQuerySingle(cast, t0, to, &object, target, t1, cb, 0.0f);
    if (!cb.hasHit())
        return false;
    // The fraction refers to the shortened path, so it is multiplied by length and not by the
    // distance asked for.
    hit.distance = cb.m_closestHitFraction * length;
    if (hit.distance > distance)
        return false;
    hit.normal = FromBt(cb.m_hitNormalWorld.normalized());
    hit.position = FromBt(cb.m_hitPointWorld);
    hit.flags = kHitPosition | kHitNormal | kHitDistance;
    return true;
}
} // namespace

} // namespace detail

namespace GeometryQuery
{
using namespace detail;

// The moving geometry must be convex; the target may be a mesh or a height field. Both Bullet
// shapes are built for this call and freed at its end.
bool sweep(const Vec3& unitDir, float distance, const Geometry& geometry0, const Pose& pose0, const Geometry& geometry1,
           const Pose& pose1, SweepHit& hit, uint32_t hitFlags)
{
    if (!IsConvex(geometry0.type) || !geometry0.isValid() || !geometry1.isValid())
        return false;
    TempGeometry a(geometry0), b(geometry1);
    return SweepBt(static_cast<btConvexShape*>(a.bt.shape), pose0, unitDir, distance, b.bt.shape, pose1, hitFlags, hit);
}

bool overlap(const Geometry& geometry0, const Pose& pose0, const Geometry& geometry1, const Pose& pose1)
{
    if (!geometry0.isValid() || !geometry1.isValid())
        return false;
    TempGeometry a(geometry0), b(geometry1);
    // Overlap is symmetric, so a mesh given first is swapped with the convex second one. Two
    // non-convex geometries give false.
    if (!IsConvex(geometry0.type))
        return IsConvex(geometry1.type) && OverlapBt(b.bt.shape, ToBt(pose1), a.bt.shape, ToBt(pose0));
    return OverlapBt(a.bt.shape, ToBt(pose0), b.bt.shape, ToBt(pose1));
}

bool raycast(const Vec3& origin, const Vec3& unitDir, const Geometry& geometry, const Pose& pose, float maxDistance,
             uint32_t hitFlags, RaycastHit& hit)
{
    if (!geometry.isValid())
        return false;
    // A height field's triangles exist only once built, so this call builds the whole mesh for one
    // ray. Scene raycasts use the mesh kept by the shape.
    if (geometry.type == GeometryType::kHeightField)
    {
        TempGeometry g(geometry);
        return RayGeometry(geometry, g.bt, pose, origin, unitDir, maxDistance, hitFlags, hit);
    }
    BtGeometry none;
    return RayGeometry(geometry, none, pose, origin, unitDir, maxDistance, hitFlags, hit);
}

Bounds worldBounds(const Geometry& geometry, const Pose& pose, float inflation)
{
    Bounds b;
    if (!geometry.isValid())
        return b;
    TempGeometry g(geometry);
    btVector3 lo, hi;
    g.bt.shape->getAabb(ToBt(pose), lo, hi);
    // Inflation is a factor about the centre: a half extent of 2 with 1.01 becomes 2.02, and 1
    // leaves the box alone.
    btVector3 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f * inflation;
    b.minimum = FromBt(centre - half);
    b.maximum = FromBt(centre + half);
    return b;
}
} // namespace GeometryQuery

namespace detail
{
// ---------------------------------------------------------------- scene queries

namespace
{
// Collects the objects whose boxes the ray or query box meets. They come in no order of distance,
// so RunQuery has to find the nearest itself.
struct Candidates : public btBroadphaseRayCallback
{
    bool process(const btBroadphaseProxy* proxy) override
    {
        list.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
    std::vector<btCollisionObject*> list;
};

bool Accepts(uint32_t queryFlags, const KitActor& actor)
{
    bool dynamic = actor.type == ActorType::kRigidDynamic;
    return (queryFlags & (dynamic ? kQueryDynamic : kQueryStatic)) != 0;
}

// Walks the candidate shapes, runs the filters and fills the callback; the
// per-shape test gives the hit or false.
template <class Hit, class Test>
bool RunQuery(const std::vector<btCollisionObject*>& candidates, HitCallback<Hit>& hits, uint32_t hitFlags,
              const QueryFilterData& fd, QueryFilterCallback* filter, float maxDistance, Test test)
{
    hits.hasBlock = false;
    hits.nbTouches = 0;
    // Shrinks to the distance of the nearest blocking hit, so later shapes are tested over a
    // shorter range. After a block at 5, a shape at 8 no longer gives a hit.
    float limit = maxDistance;
    bool anyTouch = false;
    bool stop = false;
    for (btCollisionObject* object : candidates)
    {
        KitActor* actor = static_cast<KitActor*>(object->getUserPointer());
        if (!actor || !Accepts(fd.flags, *actor))
            continue;
        for (KitShape* shape : actor->shapes)
        {
            if (!(shape->m_Flags & kSceneQueryShape))
                continue;
            HitType type = HitType::kBlock;
            uint32_t flags = hitFlags;
            if ((fd.flags & kQueryPrefilter) && filter)
            {
                // The pre-filter runs before the costly geometry test and may change the hit flags
                // for this shape; it gets a fresh copy each time.
                type = filter->preFilter(fd.data, shape, actor->self, flags);
                if (type == HitType::kNone)
                    continue;
            }
            Hit hit;
            hit.actor = actor->self;
            hit.shape = shape;
            if (!test(*shape, limit, flags, hit))
                continue;
            if ((fd.flags & kQueryPostfilter) && filter)
            {
                type = filter->postFilter(fd.data, hit);
                if (type == HitType::kNone)
                    continue;
            }
            // Any-hit takes the first accepted hit as the block, near or far and even if the
            // filter called it a touch, and ends the query. Otherwise a touch with no buffer to
            // hold it is dropped.
            if ((fd.flags & kQueryAnyHit) ||
                (type == HitType::kTouch && (fd.flags & kQueryNoBlock) == 0 && hits.maxTouches == 0))
            {
                if (fd.flags & kQueryAnyHit)
                {
                    hits.block = hit;
                    hits.hasBlock = true;
                    stop = true;
                    break;
                }
                continue;
            }
            if (type == HitType::kTouch)
            {
                if (hits.hasBlock && hit.distance > hits.block.distance)
                    continue;
                hits.touches[hits.nbTouches++] = hit;
                anyTouch = true;
                // A full buffer is handed over and emptied, so more touches can be reported than
                // it holds; a false return ends the query.
                if (hits.nbTouches == hits.maxTouches)
                {
                    bool more = hits.processTouches(hits.touches, hits.nbTouches);
                    hits.nbTouches = 0;
                    if (!more)
                    {
                        stop = true;
                        break;
                    }
                }
            }
            else if (hit.distance <= limit)
            {
                hits.block = hit;
                hits.hasBlock = true;
                limit = hit.distance;
            }
        }
        if (stop)
            break;
    }
    if (hits.hasBlock)
    {
        // Touches beyond the blocking hit are not seen.
        uint32_t kept = 0;
        // A block may be found after touches that lie behind it, so those still in the buffer are
        // trimmed, keeping their order.
        for (uint32_t i = 0; i < hits.nbTouches; ++i)
            if (hits.touches[i].distance <= hits.block.distance)
                hits.touches[kept++] = hits.touches[i];
        hits.nbTouches = kept;
    }
    // The last, partly filled batch. After a stop nothing more is handed over.
    if (hits.nbTouches > 0 && !stop)
        hits.processTouches(hits.touches, hits.nbTouches);
    hits.finalizeQuery();
    // nbTouches may be back at zero after a batch was handed over, so anyTouch remembers that
    // there were some.
    return hits.hasBlock || anyTouch;
}
} // namespace

bool KitScene::raycast(const Vec3& origin, const Vec3& unitDir, float distance, RaycastCallback& hits,
                       uint32_t hitFlags, const QueryFilterData& fd, QueryFilterCallback* filter) const
{
    // The negated comparison also refuses NaN.
    if (!(distance >= 0.0f))
        return false;
    if (distance > kMaxFloat)
        distance = kMaxFloat;
    btVector3 lo, hi;
    m_Broadphase->getBroadphaseAabb(lo, hi);
    btVector3 o = ToBt(origin), d = ToBt(unitDir);
    // From the start, nothing in the scene lies further away than this, so the broad phase ray
    // stays short and finite even for an unlimited distance.
    float reach = ((lo + hi) * 0.5f - o).length() + (hi - lo).length() + 1.0f;
    float length = std::min(distance, reach);
    Candidates candidates;
    btVector3 to = o + d * length;
    // Zero components get a huge inverse where a division would give infinity; the tree's box test
    // needs the inverse, the signs and the length below.
    btVector3 inv(d.x() == 0 ? BT_LARGE_FLOAT : 1.0f / d.x(), d.y() == 0 ? BT_LARGE_FLOAT : 1.0f / d.y(),
                  d.z() == 0 ? BT_LARGE_FLOAT : 1.0f / d.z());
    candidates.m_rayDirectionInverse = inv;
    candidates.m_signs[0] = inv[0] < 0.0;
    candidates.m_signs[1] = inv[1] < 0.0;
    candidates.m_signs[2] = inv[2] < 0.0;
    candidates.m_lambda_max = d.dot(to - o);
    m_Broadphase->rayTest(o, to, candidates);
    // The exact test uses the shape's geometry and its ready-built height mesh, with the limit
    // narrowed by RunQuery.
    return RunQuery(
        candidates.list, hits, hitFlags, fd, filter, distance,
        [&](const KitShape& shape, float limit, uint32_t flags, RaycastHit& hit)
        { return RayGeometry(shape.m_Geometry, shape.m_Bt, shape.WorldPose(), origin, unitDir, limit, flags, hit); });
}

// The broad phase is asked for the box that covers the whole path, and each candidate is then
// swept exactly. A diagonal path gives a large box, so candidates well off the path are normal.
bool KitScene::sweep(const Geometry& geometry, const Pose& pose, const Vec3& unitDir, float distance,
                     SweepCallback& hits, uint32_t hitFlags, const QueryFilterData& fd,
                     QueryFilterCallback* filter) const
{
    if (!IsConvex(geometry.type) || !geometry.isValid() || !(distance >= 0.0f))
        return false;
    btVector3 wlo, whi;
    m_Broadphase->getBroadphaseAabb(wlo, whi);
    float reach = ((wlo + whi) * 0.5f - ToBt(pose.p)).length() + (whi - wlo).length() + 1.0f;
    float length = std::min(std::min(distance, kMaxFloat), reach);
    TempGeometry cast(geometry);
    btVector3 lo, hi;
    cast.bt.shape->getAabb(ToBt(pose), lo, hi);
    btVector3 travel = ToBt(unitDir) * length;
    // Joins the boxes at start and end: from -1 to 1 with a travel of 5 gives -1 to 6.
    lo.setMin(lo + travel);
    hi.setMax(hi + travel);
    Candidates candidates;
    m_Broadphase->aabbTest(lo, hi, candidates);
    const btConvexShape* convex = static_cast<const btConvexShape*>(cast.bt.shape);
    return RunQuery(candidates.list, hits, hitFlags, fd, filter, length,
                    [&](const KitShape& shape, float limit, uint32_t flags, SweepHit& hit)
                    { return SweepBt(convex, pose, unitDir, limit, shape.m_Bt.shape, shape.WorldPose(), flags, hit); });
}

// The boxes select the candidates and the closest-distance test decides, with touching included.
// Distance plays no part, so the limit is the largest float.
bool KitScene::overlap(const Geometry& geometry, const Pose& pose, OverlapCallback& hits, const QueryFilterData& fd,
                       QueryFilterCallback* filter) const
{
    if (!IsConvex(geometry.type) || !geometry.isValid())
        return false;
    TempGeometry query(geometry);
    btVector3 lo, hi;
    query.bt.shape->getAabb(ToBt(pose), lo, hi);
    Candidates candidates;
    m_Broadphase->aabbTest(lo, hi, candidates);
    btTransform t = ToBt(pose);
    return RunQuery(candidates.list, hits, 0, fd, filter, kMaxFloat,
                    [&](const KitShape& shape, float, uint32_t, OverlapHit& hit)
                    {
                        hit.faceIndex = 0xFFFFFFFFu;
                        return OverlapBt(query.bt.shape, t, shape.m_Bt.shape, ToBt(shape.WorldPose()));
                    });
}

// ---------------------------------------------------------------- mass

bool ShapeVolume(const KitShape& s, float& volume)
{
    // Gives a volume used to share out the mass. Triangle meshes and height fields have none and
    // return false, so the caller skips them.
    const Geometry& g = s.m_Geometry;
    switch (g.type)
    {
    case GeometryType::kSphere:
        volume = 4.18879020f * g.radius * g.radius * g.radius;
        return true;
    case GeometryType::kBox:
        volume = 8.0f * g.halfExtents.x * g.halfExtents.y * g.halfExtents.z;
        return true;
    case GeometryType::kCapsule:
        // A cylinder between the cap centres plus one full sphere for the two caps.
        volume = 3.14159265f * g.radius * g.radius * 2.0f * g.halfHeight + 4.18879020f * g.radius * g.radius * g.radius;
        return true;
    case GeometryType::kConvexMesh:
    {
        // The hull's volume is approximated by its scaled bounding box, so hulls that fill their
        // boxes poorly weigh more than their true share.
        Bounds b = g.convexMesh->getLocalBounds();
        volume = (b.maximum.x - b.minimum.x) * g.scale.x * (b.maximum.y - b.minimum.y) * g.scale.y *
                 (b.maximum.z - b.minimum.z) * g.scale.z;
        return volume > 0.0f;
    }
    default:
        return false;
    }
}
} // namespace detail

// Spreads the mass over the shapes by volume at even density, finds the centre and the combined
// inertia, and stores them as principal moments in a rotated mass frame. Existing velocities are
// carried over by setCMassLocalPose.
bool UpdateMassAndInertia(RigidDynamic& body, float mass, const Vec3* massLocalPose, bool includeNonSimShapes)
{
    using namespace detail;
    KitActor& core = CoreOf(body);
    struct Part
    {
        float volume;
        btVector3 centre;
        btMatrix3x3 rotation;
        const KitShape* shape;
    };
    std::vector<Part> parts;
    float total = 0.0f;
    for (const KitShape* s : core.shapes)
    {
        if (!(s->m_Flags & kSimulationShape) && !includeNonSimShapes)
            continue;
        float volume = 0.0f;
        if (!ShapeVolume(*s, volume) || !(volume > 0.0f))
            continue;
        Part part{volume, ToBt(s->m_LocalPose.p), btMatrix3x3(ToBt(s->m_LocalPose.q)), s};
        if (s->m_Geometry.type == GeometryType::kConvexMesh)
        {
            Bounds b = s->m_Geometry.convexMesh->getLocalBounds();
            // A hull need not be centred on its own origin, so the middle of its scaled box,
            // turned into actor space, serves as its centre.
            btVector3 mid = (ToBt(b.minimum) + ToBt(b.maximum)) * 0.5f * ToBt(s->m_Geometry.scale);
            part.centre += part.rotation * mid;
        }
        parts.push_back(part);
        total += volume;
    }
    // With nothing to weigh, or no positive mass, just the mass is passed on; inertia and mass
    // frame keep their old values and false is returned.
    if (parts.empty() || !(mass > 0.0f))
    {
        body.setMass(mass);
        return false;
    }
    btVector3 com(0, 0, 0);
    // A centre given by the caller replaces the computed one, and the inertia below is then taken
    // about that point.
    if (massLocalPose)
        com = ToBt(*massLocalPose);
    else
    {
        // Average of the part centres weighted by volume: volumes 1 and 3 at x = 0 and x = 4 give
        // x = 3.
        for (const Part& p : parts)
            com += p.centre * (p.volume / total);
    }
    btMatrix3x3 sum(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (const Part& p : parts)
    {
        float m = mass * p.volume / total;
        btVector3 local;
        p.shape->m_Bt.shape->calculateLocalInertia(m, local);
        btMatrix3x3 diag(local.x(), 0, 0, 0, local.y(), 0, 0, 0, local.z());
        // Turns the part's own moments from shape axes to actor axes, as tensors can be added just
        // in a common frame.
        btMatrix3x3 rotated = p.rotation * diag * p.rotation.transpose();
        btVector3 r = p.centre - com;
        float r2 = r.length2();
        // The parallel axis theorem: a part of mass m at offset r from the centre adds m * (r^2 *
        // identity - r * r transposed). A mass of 2 at (3, 0, 0) adds 18 about y and z and nothing
        // about x.
        btMatrix3x3 shift(r2 - r.x() * r.x(), -r.x() * r.y(), -r.x() * r.z(), -r.y() * r.x(), r2 - r.y() * r.y(),
                          -r.y() * r.z(), -r.z() * r.x(), -r.z() * r.y(), r2 - r.z() * r.z());
        for (int i = 0; i < 3; ++i)
            sum[i] += rotated[i] + shift[i] * m;
    }
    btMatrix3x3 axes;
    btMatrix3x3 diagonal = sum;
    axes.setIdentity();
    // Bullet keeps inertia as three moments, so the tensor is made diagonal and the rotation that
    // does it goes into the mass frame.
    diagonal.diagonalize(axes, 1e-7f, 32);
    btQuaternion q;
    axes.getRotation(q);
    body.setMass(mass);
    body.setMassSpaceInertiaTensor(Vec3(diagonal[0][0], diagonal[1][1], diagonal[2][2]));
    body.setCMassLocalPose(Pose(FromBt(q.normalized()), FromBt(com)));
    return true;
}

namespace detail
{
// ---------------------------------------------------------------- the physics object

namespace
{
// Refuses poses that are not finite or whose quaternion is not close to unit length. The squared
// length is compared, with a tolerance of 0.001.
bool ValidPose(const Pose& p)
{
    float len = p.q.x * p.q.x + p.q.y * p.q.y + p.q.z * p.q.z + p.q.w * p.q.w;
    return std::isfinite(p.p.x) && std::isfinite(p.p.y) && std::isfinite(p.p.z) && std::isfinite(len) &&
           std::fabs(len - 1.0f) < 1e-3f;
}

class KitPhysics;
// The one physics object, set by CreatePhysics and cleared by release. Materials use it to take
// themselves off the list.
KitPhysics* g_Physics = nullptr;

class KitPhysics final : public Physics
{
public:
    explicit KitPhysics(const ToleranceScale& scale) : m_Scale(scale) {}
    void release() override
    {
        // Materials are deleted directly, not through their release, which would erase from the
        // list being walked. Pointers to them are dead after this.
        for (Material* m : m_Materials)
            Delete(static_cast<KitMaterial*>(m));
        m_Materials.clear();
        g_Physics = nullptr;
        Delete(this);
    }
    const ToleranceScale& getTolerancesScale() const override { return m_Scale; }
    Scene* createScene(const SceneDesc& desc) override { return New<KitScene>(desc); }
    RigidStatic* createRigidStatic(const Pose& pose) override
    {
        if (!ValidPose(pose))
        {
            ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "Physics::createRigidStatic: invalid pose.");
            return nullptr;
        }
        return New<KitRigidStatic>(pose);
    }
    RigidDynamic* createRigidDynamic(const Pose& pose) override
    {
        if (!ValidPose(pose))
        {
            ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "Physics::createRigidDynamic: invalid pose.");
            return nullptr;
        }
        return New<KitRigidDynamic>(pose);
    }
    Shape* createShape(const Geometry& geometry, Material& material, uint32_t flags) override
    {
        if (!geometry.isValid())
        {
            ReportError(kErrorInvalidParameter, __FILE__, __LINE__, "Physics::createShape: the geometry is not valid.");
            return nullptr;
        }
        if ((flags & kTriggerShape) && (flags & kSimulationShape))
        {
            ReportError(kErrorInvalidParameter, __FILE__, __LINE__,
                        "Physics::createShape: a trigger shape cannot also be a simulation shape.");
            return nullptr;
        }
        KitShape* shape = New<KitShape>();
        shape->m_Id = g_NextShapeId++;
        shape->m_Geometry = geometry;
        shape->m_Bt.Build(geometry);
        shape->m_Bt.shape->setUserPointer(shape);
        shape->m_Flags = flags;
        // A plain pointer with no count, so the material has to outlive the shape's use of it.
        shape->m_Material = &material;
        return shape;
    }
    Material* createMaterial(float staticFriction, float dynamicFriction, float restitution) override
    {
        KitMaterial* m = New<KitMaterial>(staticFriction, dynamicFriction, restitution);
        m_Materials.push_back(m);
        return m;
    }
    uint32_t getNbMaterials() const override { return static_cast<uint32_t>(m_Materials.size()); }
    // Writes up to capacity materials in order of creation and returns how many were written.
    uint32_t getMaterials(Material** out, uint32_t capacity) const override
    {
        uint32_t n = 0;
        for (Material* m : m_Materials)
        {
            if (n == capacity)
                break;
            out[n++] = m;
        }
        return n;
    }
    ConvexMesh* createConvexMesh(InputStream& stream) override { return ReadConvexMesh(stream); }
    TriangleMesh* createTriangleMesh(InputStream& stream) override { return ReadTriangleMesh(stream); }
    HeightField* createHeightField(const HeightFieldDesc& desc) override
    {
        // Two rows and two columns are the least that make a cell; the upper limit bounds the size
        // of the triangle mesh built from the field.
        if (desc.nbRows < 2 || desc.nbColumns < 2 || !desc.samples || desc.nbRows > 4096 || desc.nbColumns > 4096)
        {
            ReportError(kErrorInvalidParameter, __FILE__, __LINE__,
                        "Physics::createHeightField: invalid height field description.");
            return nullptr;
        }
        KitHeightField* field = New<KitHeightField>();
        field->m_Rows = desc.nbRows;
        field->m_Columns = desc.nbColumns;
        // Samples are copied row by row, so the caller's array can go afterwards. The cast makes
        // the product size_t before multiplying.
        field->m_Samples.assign(desc.samples, desc.samples + static_cast<size_t>(desc.nbRows) * desc.nbColumns);
        return field;
    }
    void registerHeightFields() override { m_HeightFields = true; }
    void MaterialReleased(Material* m) { m_Materials.erase(std::find(m_Materials.begin(), m_Materials.end(), m)); }

    ToleranceScale m_Scale;
    std::vector<Material*> m_Materials;
    bool m_HeightFields = false;
};
} // namespace

// Leaves the physics object's list before being deleted, so that KitPhysics::release does not
// delete it a second time.
void KitMaterial::release()
{
    if (g_Physics)
        g_Physics->MaterialReleased(this);
    Delete(this);
}
} // namespace detail

// The version is checked first, then that no physics object exists. Failures go to the given
// foundation and return null; a new object can be made after the old one is released.
Physics* CreatePhysics(uint32_t version, Foundation& foundation, const ToleranceScale& scale, bool, void*)
{
    using namespace detail;
    if (version != kVersion)
    {
        foundation.error(kErrorInvalidParameter, __FILE__, __LINE__,
                         "Wrong version: the kit is 0x%x, the caller asked for 0x%x.", kVersion, version);
        return nullptr;
    }
    if (g_Physics)
    {
        foundation.error(kErrorInvalidOperation, __FILE__, __LINE__, "Physics object exists already.");
        return nullptr;
    }
    g_Physics = New<KitPhysics>(scale);
    return g_Physics;
}

// Null before CreatePhysics and again after the object's release.
Physics* GetPhysics()
{
    return detail::g_Physics;
}

// The extensions need no setting up here, so this succeeds and CloseExtensions has nothing to
// undo.
bool InitExtensions(Physics&)
{
    return true;
}

void CloseExtensions() {}

} // namespace physkit
