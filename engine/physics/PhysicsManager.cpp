/*
 * Runs the 3D physics: it sets up the kit and its scene, steps the simulation and keeps transforms
 * and kit actors in agreement. The kit objects live in one shared set of globals, created by the
 * module's initialisation and freed by its cleanup, while the manager holds settings, body lists
 * and contact pairs. Three frame steps drive it: one restores simulated poses, one simulates, and
 * one shows interpolated poses. Transform changes flow into the kit before a step and poses flow
 * back after it, with the change flags then cleared so that the manager's own writes are not taken
 * for new moves. If the kit fails to load, the globals stay null and most work is skipped.
 */
#include "engine/physics/PhysicsManager.h"
#include "engine/physics/MeshCooking.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/core/jobs/JobSystem.h"
#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/InstanceIDMap.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/objects/transform/TransformChangeDispatch.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ControllerCallbacks.h"
#include "engine/physics/KitGlue.h"
#include "engine/physics/PhysicsBindings.h"
#include "engine/physics/Rigidbody.h"
#include "engine/transfer/AllTransfers.h"
#include "engine/transfer/ConvertingReadTransfer.h"

ORVEX_DEFINE_OBJECT_CLASS(PhysicsManager, "PhysicsManager", "", PhysicsManager::kClassID, false, true)

// The Collision argument of collision messages (a value type, not an object).
const TypeRecord kTypeRecordCollision = {nullptr, nullptr, "Collision", "", 100006, 8};

// The collision messages carry a ContactReport pointer natively; the factory registered for this
// type record turns it into the managed Collision when a script receives it.
MessageDescriptor kCollisionEnter("OnCollisionEnter", 9, &kTypeRecordCollision, "Collision");
MessageDescriptor kCollisionExit("OnCollisionExit", 9, &kTypeRecordCollision, "Collision");
MessageDescriptor kCollisionStay("OnCollisionStay", 9, &kTypeRecordCollision, "Collision");
// The trigger messages declare a Collider as their argument, so they need no factory of the kind
// the collision messages have.
MessageDescriptor kTriggerEnter("OnTriggerEnter", 1, &Collider::s_TypeRecord);
MessageDescriptor kTriggerExit("OnTriggerExit", 1, &Collider::s_TypeRecord);
MessageDescriptor kTriggerStay("OnTriggerStay", 9, &Collider::s_TypeRecord);
MessageDescriptor kJointBreak("OnJointBreak", 1, &kTypeRecordFloat);
// Not delivered to disabled components; the game object keeps whether any receives it.
MessageDescriptor kDidVelocityChange("OnDidVelocityChange", 12);
MessageDescriptor kForceRecreateCollider("ForceRecreateCollider", 0);

namespace
{
// Shared by the module functions and the manager. A null physics or scene pointer is the sign that
// the kit isn't available, and callers test for it.
PhysicsGlobals g_Globals;
PhysicsTimeSource g_DefaultTime;
} // namespace

// Stores the source for managers created later and also hands it to the present one, so it makes
// no difference whether the host calls this before or after the manager exists.
void SetDefaultPhysicsTimeSource(const PhysicsTimeSource& source)
{
    g_DefaultTime = source;
    if (PhysicsManager* manager = PhysicsManager::Get())
        manager->SetTimeSource(source);
}

const PhysicsTimeSource& GetDefaultPhysicsTimeSource()
{
    return g_DefaultTime;
}

PhysicsGlobals& GetPhysicsGlobals()
{
    return g_Globals;
}

// Can be null when no manager is registered, for instance before one is loaded, which is why
// callers check the result.
PhysicsManager* PhysicsManager::Get()
{
    return static_cast<PhysicsManager*>(GetGameManagerByIndex(kManagerPhysicsManager));
}

PhysicsManager::PhysicsManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Gravity(0.0f, -9.81f, 0.0f), m_LayerCollisionMatrix(label)
{
    m_Time = g_DefaultTime;
    m_TouchScratch.resize(128);
    m_HitScratch.reserve(128);
    // The resize leaves the 32 words unset, so the loop must fill them all. A set bit means that
    // the two layers collide, and all ones means every pair does.
    m_LayerCollisionMatrix.resize_uninitialized(32);
    for (size_t i = 0; i < 32; ++i)
        m_LayerCollisionMatrix[i] = 0xFFFFFFFFu;
    m_FastCooker = CreateFastCooker(g_Globals.foundation);
    if (g_Globals.physics)
    {
        ApplyDefaultMaterial();
        if (g_Globals.scene)
        {
            // This manager takes over the scene's events from whichever held them before.
            g_Globals.scene->setSimulationEventCallback(nullptr);
            g_Globals.scene->setSimulationEventCallback(this);
        }
    }
}

PhysicsManager::~PhysicsManager()
{
    ReleaseFastCooker(m_FastCooker);
    // Lets go only if the scene still reports to this manager. A newer manager may have taken the
    // callback already, and clearing it then would silence that one.
    if (g_Globals.scene && g_Globals.scene->getSimulationEventCallback() == this)
        g_Globals.scene->setSimulationEventCallback(nullptr);
}

void PhysicsManager::SetDefaults()
{
    m_Gravity = Vector3f(0.0f, -9.81f, 0.0f);
    m_DefaultMaterial = PhysicMaterialReference();
    m_BounceThreshold = 2.0f;
    m_SleepThreshold = 0.005f;
    m_DefaultContactOffset = 0.01f;
    m_DefaultSolverIterations = 6;
    m_DefaultSolverVelocityIterations = 1;
    m_QueriesHitBackfaces = false;
    m_QueriesHitTriggers = true;
    m_EnableAdaptiveForce = false;
    m_EnablePCM = true;
    m_LayerCollisionMatrix.resize_uninitialized(32);
    for (size_t i = 0; i < 32; ++i)
        m_LayerCollisionMatrix[i] = 0xFFFFFFFFu;
    m_AutoSimulation = true;
    m_AutoSyncTransforms = true;
}

namespace
{
// Brings iteration counts into 1 to 255: 0 becomes 1 and 300 becomes 255.
int32_t ClampIterations(int32_t value)
{
    return value < 1 ? 1 : (value > 255 ? 255 : value);
}
} // namespace

// Reads and writes the settings. The order of the calls is the layout of stored binary data, so
// both branches below must pass the same fields in the same order.
template <class TransferFunction> void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kStoredVersion);
    transfer.Transfer(m_Gravity, "m_Gravity");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_BounceThreshold, "m_BounceThreshold");
    if constexpr (TransferFunction::kIsReading)
    {
        // Values that only mean something with the kit are kept only while it is loaded.
        float sleep = m_SleepThreshold, offset = m_DefaultContactOffset;
        // The locals start from the current values, so a field absent from the data keeps what the
        // manager had. They are transferred even without the kit, since skipping them would leave
        // the stream at the wrong place for the fields that follow.
        int32_t iterations = m_DefaultSolverIterations, velocityIterations = m_DefaultSolverVelocityIterations;
        transfer.Transfer(sleep, "m_SleepThreshold");
        transfer.Transfer(offset, "m_DefaultContactOffset");
        transfer.Transfer(iterations, "m_DefaultSolverIterations");
        transfer.Transfer(velocityIterations, "m_DefaultSolverVelocityIterations");
        if (g_Globals.physics)
        {
            m_SleepThreshold = sleep;
            m_DefaultSolverIterations = ClampIterations(iterations);
            m_DefaultSolverVelocityIterations = ClampIterations(velocityIterations);
        }
        // Goes through the setter, which drops the value without the kit and refuses one that is
        // not above zero, keeping the old offset in both cases.
        SetDefaultContactOffset(offset);
    }
    else
    {
        transfer.Transfer(m_SleepThreshold, "m_SleepThreshold");
        transfer.Transfer(m_DefaultContactOffset, "m_DefaultContactOffset");
        transfer.Transfer(m_DefaultSolverIterations, "m_DefaultSolverIterations");
        transfer.Transfer(m_DefaultSolverVelocityIterations, "m_DefaultSolverVelocityIterations");
    }
    transfer.Transfer(m_QueriesHitBackfaces, "m_QueriesHitBackfaces");
    // Data of stored version 1 or below holds this setting under its former name; the value itself
    // has the same meaning.
    if (transfer.IsStoredVersionAtMost(1))
        transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
    else
        transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
    transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
    transfer.Transfer(m_EnablePCM, "m_EnablePCM");
    // The bool fields may end at an uneven byte, so the stream is aligned before the matrix.
    // Taking this out would shift everything after it in binary data.
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
    transfer.Align();
    transfer.Transfer(m_AutoSimulation, "m_AutoSimulation");
    transfer.Transfer(m_AutoSyncTransforms, "m_AutoSyncTransforms");
    transfer.Align();
}
ORVEX_IMPLEMENT_TRANSFERS(PhysicsManager)

void PhysicsManager::Reset()
{
    Super::Reset();
    if (!g_Globals.physics)
        return;
    // Reached only with the kit loaded; otherwise the settings stay as they are. The step clock
    // and the contact pairs are cleared along with the settings, so nothing from earlier steps
    // carries over.
    SetDefaults();
    m_LastStepTime = 0.0;
    m_LastStepLength = 0.0f;
    ApplyDefaultMaterial();
    m_StayPairs.clear();
    m_PlainPairs.clear();
    m_StayRemovals.clear();
    m_PlainRemovals.clear();
}

void PhysicsManager::SetDefaultContactOffset(float value)
{
    if (!g_Globals.physics)
        return;
    // The negated test also refuses NaN.
    if (!(value > 0.0f))
    {
        ErrorString("The default contact offset must be greater than zero");
        return;
    }
    m_DefaultContactOffset = value;
}

// Gives the shared kit material friction 0.6 and no bounce. CreateScene sets other values on the
// same material, so this has to run after the scene is made.
void PhysicsManager::ApplyDefaultMaterial()
{
    physkit::Material* kit = g_Globals.defaultMaterial;
    if (!kit)
        return;
    // No physic material class exists in this system: the reference resolves to none.
    kit->setDynamicFriction(0.6f);
    kit->setStaticFriction(0.6f);
    kit->setRestitution(0.0f);
}

// Repairs loaded settings and then pushes them to the scene. It also serves RecreateSceneIfEmpty,
// since a new scene starts with built-in values.
void PhysicsManager::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // A gravity that is not finite would spread through every body.
    if (!std::isfinite(m_Gravity.x) || !std::isfinite(m_Gravity.y) || !std::isfinite(m_Gravity.z))
    {
        ErrorString("PhysicsManager: gravity must be finite; it has been set to (0, -9.81, 0).");
        m_Gravity = Vector3f(0.0f, -9.81f, 0.0f);
    }
    // Stored data may hold fewer than 32 rows. The rows it has are kept and the rest collide with
    // everything: with 8 rows loaded, rows 8 to 31 are filled with ones.
    if (m_LayerCollisionMatrix.size() < 32)
    {
        size_t had = m_LayerCollisionMatrix.size();
        m_LayerCollisionMatrix.resize_uninitialized(32);
        for (size_t i = had; i < 32; ++i)
            m_LayerCollisionMatrix[i] = 0xFFFFFFFFu;
    }
    if (g_Globals.scene)
    {
        g_Globals.scene->setGravity(physkit::Vec3(m_Gravity.x, m_Gravity.y, m_Gravity.z));
        g_Globals.scene->setBounceThresholdVelocity(m_BounceThreshold);
    }
    // The material is shared by the whole module, so only the registered manager may set it.
    if (Get() == this)
        ApplyDefaultMaterial();
}

// Drops the manager's references to bodies and its hold on the scene before the object goes away.
void PhysicsManager::CleanupBeforeDestroy()
{
    m_Interpolated.clear();
    for (auto& bucket : m_DepthBuckets)
    {
        // Bodies can outlive the manager's lists. With -1 a later RemoveBodyFromDepthList returns
        // at once instead of looking in a bucket the body has left.
        for (Rigidbody* body : bucket)
            body->m_DepthBucket = -1;
        bucket.clear();
    }
    m_DeferredWarnings.clear();
    if (g_Globals.scene && g_Globals.scene->getSimulationEventCallback() == this)
        g_Globals.scene->setSimulationEventCallback(nullptr);
    Super::CleanupBeforeDestroy();
}

// Reads only row a, so it relies on SetLayerCollision keeping the matrix symmetric. A layer out of
// range is reported and counts as colliding, as does a row missing from a short matrix.
bool PhysicsManager::IgnoresLayerCollision(int a, int b) const
{
    if (a < 0 || a > 31 || b < 0 || b > 31)
    {
        char text[96];
        std::snprintf(text, sizeof text, "layer numbers must be between 0 and %d", 31);
        ErrorString(text);
        return false;
    }
    if (static_cast<size_t>(a) >= m_LayerCollisionMatrix.size())
        return false;
    // A clear bit means ignored. If row 3 has bit 5 clear, layers 3 and 5 ignore each other.
    return (m_LayerCollisionMatrix[static_cast<size_t>(a)] & (1u << b)) == 0;
}

// Layers outside 0 to 31 are silently left alone.
void PhysicsManager::SetLayerCollision(int a, int b, bool collide)
{
    if (a < 0 || a > 31 || b < 0 || b > 31)
        return;
    // Sets the pair in both rows so that either order of layers gives the same answer: for 3 and
    // 5, bit 5 of row 3 and then bit 3 of row 5. With a equal to b, the same bit is simply written
    // twice.
    for (int k = 0; k < 2; ++k)
    {
        uint32_t& word = m_LayerCollisionMatrix[static_cast<size_t>(k ? b : a)];
        uint32_t bit = 1u << (k ? a : b);
        word = collide ? (word | bit) : (word & ~bit);
    }
}

// ---------------------------------------------------------------- filtering

bool CollidersIgnoreEachOther(const physkit::FilterData& a, const physkit::FilterData& b)
{
    // The filter data carries a 64-bit Collider address in two halves, word3 high and word1 low.
    // Both words must be set together, and a side with neither set takes part in no ignore pair.
    uint64_t ia = (uint64_t(a.word3) << 32) | a.word1;
    uint64_t ib = (uint64_t(b.word3) << 32) | b.word1;
    if (ia == 0 || ib == 0)
        return false;
    // Only the first collider is asked, with the second one's address as the key, so an ignore
    // pair has to be known to both colliders to work in either order.
    return reinterpret_cast<const Collider*>(static_cast<uintptr_t>(ia))->Ignores(ib);
}

// Called by the kit to decide whether two shapes interact and what is reported about them. The low
// byte of word0 is the layer, and its higher bits are the pair flags that the shape asks for.
uint32_t PhysicsFilterShader(uint32_t attributes0, physkit::FilterData f0, uint32_t attributes1, physkit::FilterData f1,
                             uint16_t& pairFlags, const void*, uint32_t)
{
    PhysicsManager* manager = PhysicsManager::Get();
    const bool ignoredLayers = manager && manager->IgnoresLayerCollision(int(f0.word0 & 0xFF), int(f1.word0 & 0xFF));
    const bool ignoredPair = CollidersIgnoreEachOther(f0, f1);
    // Bit 0x10 of word2 on either side, an ignored layer pair or an ignored collider pair
    // suppresses the pair, and pairFlags is then left unwritten.
    if ((f0.word2 & 0x10) || ignoredLayers || ignoredPair || (f1.word2 & 0x10))
        return physkit::kFilterSuppress;
    // Either side's request is enough. Only 16 bits fit in pairFlags, so bits 8 to 23 of word0 get
    // through and higher ones are cut off by the cast.
    uint32_t flags = (f0.word0 | f1.word0) >> 8;
    // One trigger in the pair is enough to select the trigger flags.
    if ((attributes0 | attributes1) & physkit::kFilterObjectTrigger)
        flags |= 0x414;
    else
        flags |= 0x401;
    // Matches a bit on one side with the bit two places higher on the other, in both directions.
    // With word2 of 1 on one side and 4 on the other, 4 >> 2 is 1, the two meet, and the extra
    // flags are added. The mask leaves out bits 2 and 3 of the result.
    if (((f0.word2 & (f1.word2 >> 2)) | (f1.word2 & (f0.word2 >> 2))) & 0x3FF3)
        flags |= 0x801;
    pairFlags = static_cast<uint16_t>(flags);
    return physkit::kFilterDefault;
}

// ---------------------------------------------------------------- the step

void PhysicsManager::QueueColliderWarning(Collider& collider, const char* text, bool isWarning)
{
    for (const DeferredWarning& w : m_DeferredWarnings)
        if (w.object == collider.GetInstanceID() && w.text == text)
            return;
    m_DeferredWarnings.push_back({text, collider.GetInstanceID(), isWarning});
}

void PhysicsManager::ReportDeferredWarnings()
{
    for (const DeferredWarning& w : m_DeferredWarnings)
    {
        // The text joined with its context: "Scene hierarchy path" and the object's path in quotes.
        Object* object = InstanceIDToObject(w.object);
        CoreString path = GetSceneHierarchyPathText(object);
        std::string context = object ? std::string(path.c_str()) : std::string();
        std::string text = w.text;
        if (!text.empty() && !context.empty())
            text += " ";
        text += context;
        LogMessageOnce(text.c_str(), w.isWarning ? kLogModeScriptingWarning : kLogModeScriptingError, w.object);
    }
    m_DeferredWarnings.clear();
}

// Runs one step and returns whether it ran. Every refusal comes before m_InSimulation is set, so
// an early return can't leave the flag on. The order below is fixed: push transforms in, save the
// old poses, step, write poses back, then tell scripts.
bool PhysicsManager::Simulate(float step)
{
    // The negated test also catches NaN, while an infinite step is stopped by the finiteness check
    // further down.
    if (!(step > 0.0f))
    {
        WarningString("Physics.Simulate(...) was called with a negative time. This is not supported therefore the "
                      "simulation was not run.");
        return false;
    }
    if (m_InSimulation)
    {
        WarningString("Physics.Simulate(...) was called from a physics callback. This is not supported as it can "
                      "cause many side effects therefore the simulation was not run.");
        return false;
    }
    // Comes before the checks for a scene and for bodies, so queued warnings still appear when
    // nothing is simulated.
    ReportDeferredWarnings();
    physkit::Scene* scene = g_Globals.scene;
    if (!g_Globals.physics || !scene)
        return false;
    if (!std::isfinite(step))
        return false;
    physkit::SimulationStatistics stats = scene->getSimulationStatistics();
    // With no dynamic bodies the step is skipped whole: transforms aren't synced here and the step
    // clock stays where it was.
    if (stats.nbDynamicBodies == 0)
        return false;
    SyncTransforms();
    // Has to follow the sync and precede the step, because it records where interpolation starts
    // from.
    SavePreviousPoses();
    // Stays set until the reports are delivered, so a script that calls Simulate from one of those
    // messages is refused.
    m_InSimulation = true;
    // Without a clock the time is built up from earlier steps. This must come before
    // m_LastStepLength is replaced: after a first step of 0.02 at time 0, the second is stamped
    // 0.02.
    m_LastStepTime = m_Time.fixedTime ? m_Time.fixedTime() : m_LastStepTime + m_LastStepLength;
    m_LastStepLength = step;
    CompletionTask& completion = GetCompletionTask();
    completion.Prepare(*scene);
    if (scene->simulate(step, &completion, nullptr, 0, true))
    {
        // This side gives up its own reference before waiting for the task; results are fetched
        // only once the wait is over.
        completion.removeReference();
        completion.WaitForCompletion();
        scene->fetchResults(true);
    }
    WriteBackPoses();
    // The write-back's own transform changes are not pushed back to the kit.
    ClearTransformChangeFlags();
    DeliverReports();
    // Follows delivery, so pairs that end are dropped from the lists only after the reports that
    // may concern them.
    ApplyRemovedPairs();
    m_InSimulation = false;
    return true;
}

// Goes from the shallowest bucket to the deepest. A parent is written before its children, so a
// child's own world pose is set last and isn't carried off by the parent's move.
void PhysicsManager::WriteBackPoses()
{
    for (auto& bucket : m_DepthBuckets)
    {
        // Indexed, with the size read again on each pass, since the messages sent below can run
        // code that changes the bucket and would invalidate an iterator.
        for (size_t i = 0; i < bucket.size(); ++i)
        {
            Rigidbody* body = bucket[i];
            physkit::RigidDynamic* actor = body->GetActor();
            if (!actor)
                continue;
            // Here the transform leads: the kinematic body is synced from it, and its transform
            // isn't overwritten with the actor's pose.
            if (body->GetIsKinematic() && body->KinematicTargetFromTransform())
            {
                body->SyncFromTransform(true);
                continue;
            }
            // A sleeping actor hasn't moved, so its transform is left untouched and raises no
            // change.
            if (actor->isSleeping())
                continue;
            // Applied before the pose is read, so that what is written back already respects the
            // constraints.
            if (body->GetConstraints() != 0)
                body->ApplyConstraints();
            physkit::Pose pose = actor->getGlobalPose();
            GameObject* go = body->GetGameObjectPtr();
            if (!go)
                continue;
            const Vector3f position(pose.p.x, pose.p.y, pose.p.z);
            const Quaternionf rotation(pose.q.x, pose.q.y, pose.q.z, pose.q.w);
            if (Transform* t = go->GetTransformPtr())
                t->SetPositionAndRotation(position, rotation);
            // The body is told of the pose it was given, so that it has a record of what came from
            // the simulation.
            body->NoteTransformWritten(position, rotation);
            // The velocity is fetched from the kit only when some component listens. Sending comes
            // last for a body, so nothing uses the body after a script may have changed it.
            if (go->HasMessageReceiver(kDidVelocityChange))
            {
                physkit::Vec3 v = actor->getLinearVelocity();
                Vector3f velocity(v.x, v.y, v.z);
                MessageData data(nullptr, &velocity);
                go->SendNativeMessage(kDidVelocityChange, data);
            }
        }
    }
}

// Records the pre-step pose for mode 1, which blends from it. Clearing skip puts every linked
// record back into interpolation from this step on.
void PhysicsManager::SavePreviousPoses()
{
    for (RigidbodyInterpolationRecord* record : m_Interpolated)
    {
        record->skip = 0;
        if (record->body->GetInterpolation() == 1 && record->body->GetActor())
        {
            physkit::Pose pose = record->body->GetActor()->getGlobalPose();
            record->previousPosition = Vector3f(pose.p.x, pose.p.y, pose.p.z);
            record->previousRotation = Quaternionf(pose.q.x, pose.q.y, pose.q.z, pose.q.w);
        }
    }
}

namespace
{
PhysicsTransformSystems s_TransformSystems;

// Gives a system's bit in the change masks: 3 gives 8. An unregistered system is -1 and gives 0,
// so it can be combined into a mask without effect.
uint64_t SystemBit(int32_t system)
{
    return system >= 0 ? (uint64_t(1) << system) : 0;
}

// Null for an access without a hierarchy or with an index outside it, so callers can pass on
// whatever the dispatch gives them.
Transform* TransformAt(const TransformAccess& access)
{
    if (!access.hierarchy || access.index < 0 || size_t(access.index) >= access.hierarchy->transforms.size())
        return nullptr;
    return access.hierarchy->transforms[size_t(access.index)];
}

template <typename Visit> void ForEachCollider(GameObject& go, Visit visit)
{
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
    {
        Orvex::Component* c = go.GetComponentAtIndex(i);
        if (c && c->Is<Collider>())
            visit(static_cast<Collider&>(*c));
    }
}

// Called by the hierarchy dispatch with the changed transforms. Each one's own colliders are told,
// and children aren't walked here.
void OnPhysicsHierarchyChanged(const TransformAccess* transforms, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        Transform* t = TransformAt(transforms[i]);
        if (GameObject* go = t ? t->GetGameObjectPtr() : nullptr)
            ForEachCollider(*go, [](Collider& collider) { collider.HierarchyChanged(); });
    }
}

// bodyTeleport is left out on purpose of the mask, so a change waiting for that system outlives
// the write-back and is still seen by the next SyncTransforms.
uint64_t ClearedAfterWriteBackMask()
{
    const PhysicsTransformSystems& s = s_TransformSystems;
    return SystemBit(s.colliderScale) | SystemBit(s.colliderPose) | SystemBit(s.bodyPose);
}
} // namespace

const PhysicsTransformSystems& GetPhysicsTransformSystems()
{
    return s_TransformSystems;
}

// Called at the end of CreateScene and undone in DestroyScene. The two must stay paired, because a
// second registration would overwrite the handles and the first systems could no longer be
// unregistered.
void RegisterTransformSystems()
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    PhysicsTransformSystems& s = s_TransformSystems;
    s.colliderScale = dispatch.RegisterSystem(kInterestScale);
    s.colliderPose = dispatch.RegisterSystem(kInterestPosition | kInterestRotation);
    s.bodyPose = dispatch.RegisterSystem(kInterestAllPose);
    s.bodyTeleport = dispatch.RegisterSystem(kInterestPhysics);
    s.hierarchy = GetTransformHierarchyChangeDispatch().RegisterSystem(kHierarchyAnyChange, &OnPhysicsHierarchyChanged);
}

void UnregisterTransformSystems()
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    PhysicsTransformSystems& s = s_TransformSystems;
    // Each handle goes back to -1, which makes its SystemBit 0 and a second call harmless.
    for (int32_t* system : {&s.colliderScale, &s.colliderPose, &s.bodyPose, &s.bodyTeleport})
    {
        if (*system >= 0)
            dispatch.UnregisterSystem(*system);
        *system = -1;
    }
    if (s.hierarchy >= 0)
        GetTransformHierarchyChangeDispatch().UnregisterSystem(s.hierarchy);
    s.hierarchy = -1;
}

void PhysicsManager::SyncTransforms()
{
    // Only transforms flagged for the physics systems are visited; collecting
    // clears their bits.
    if (m_WatchedTransforms == 0)
        return;
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    const PhysicsTransformSystems& s = s_TransformSystems;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dynamic_array<uint64_t> bits(kMemTempAlloc);
    const uint64_t bodyMask = SystemBit(s.bodyPose) | SystemBit(s.bodyTeleport);
    // Bodies go first, so that an actor stands at its new pose before colliders update theirs.
    // Finding no changed body doesn't end the method, since colliders may still have changed.
    if (bodyMask != 0 && dispatch.GetChangedTransformsForSystems(bodyMask, changed, bits) != 0)
    {
        for (size_t i = 0; i < changed.size(); ++i)
        {
            Transform* t = TransformAt(changed[i]);
            GameObject* go = t ? t->GetGameObjectPtr() : nullptr;
            Rigidbody* body = go ? go->QueryComponent<Rigidbody>() : nullptr;
            // The argument is true for an ordinary pose change and false when the teleport
            // system's bit is set for this transform.
            if (body)
                body->SyncFromTransform((bits[i] & SystemBit(s.bodyTeleport)) == 0);
        }
    }
    // The same arrays serve the second query and are emptied so that no body entries are taken for
    // colliders.
    changed.clear();
    bits.clear();
    const uint64_t colliderMask = SystemBit(s.colliderScale) | SystemBit(s.colliderPose);
    if (colliderMask == 0 || dispatch.GetChangedTransformsForSystems(colliderMask, changed, bits) == 0)
        return;
    for (size_t i = 0; i < changed.size(); ++i)
    {
        Transform* t = TransformAt(changed[i]);
        GameObject* go = t ? t->GetGameObjectPtr() : nullptr;
        if (!go)
            continue;
        const uint64_t mask = bits[i];
        ForEachCollider(*go,
                        [&](Collider& collider)
                        {
                            // Scale is handled before pose, and a transform that changed in both
                            // ways triggers both calls.
                            if (mask & SystemBit(s.colliderScale))
                                collider.ScaleChanged();
                            if (mask & SystemBit(s.colliderPose))
                                collider.PoseChanged(false);
                        });
    }
}

// Throws away changes caused by the manager's own writes. Without it the next SyncTransforms would
// treat simulated or interpolated poses as moves made by the user and push them back into the kit.
void PhysicsManager::ClearTransformChangeFlags()
{
    if (m_WatchedTransforms == 0)
        return;
    bool any = false;
    const uint64_t mask = ClearedAfterWriteBackMask();
    if (mask != 0)
        GetTransformChangeDispatch().GetAndClearChangedFlag(mask, &any);
}

// Switches a body's transform on or off for the two body systems and keeps m_WatchedTransforms in
// step. At a count of zero, SyncTransforms and the clearing of flags do nothing.
void PhysicsManager::SetBodyTransformInterest(Rigidbody& body, bool interested)
{
    GameObject* go = body.GetGameObjectPtr();
    Transform* t = go ? go->GetTransformPtr() : nullptr;
    if (!t)
        return;
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    const TransformAccess access = t->GetTransformAccess();
    const int32_t pose = s_TransformSystems.bodyPose;
    // Counts only a real change of state, so repeated calls with the same value don't skew the
    // total. It must come before the loop, which changes the state this test reads.
    if (pose >= 0 && dispatch.IsSystemInterested(access, pose) != interested)
        m_WatchedTransforms += interested ? 1 : -1;
    for (int32_t system : {pose, s_TransformSystems.bodyTeleport})
        if (system >= 0 && dispatch.IsSystemInterested(access, system) != interested)
            dispatch.SetSystemInterested(access, system, interested);
}

void PhysicsManager::AutoSyncTransforms()
{
    if (m_AutoSyncTransforms)
        SyncTransforms();
}

// ---------------------------------------------------------------- depth order and interpolation

void PhysicsManager::SetBodyDepth(Rigidbody& body, int depth)
{
    if (depth >= 63)
    {
        ErrorString("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
        depth = 63;
    }
    if (depth < 0)
        depth = 0;
    // A body already in the right bucket keeps its place and its interest settings.
    if (body.m_DepthBucket == depth)
        return;
    // Removal also turns the transform interest off, which is why it is turned on again after the
    // insertion.
    RemoveBodyFromDepthList(body);
    m_DepthBuckets[depth].push_back(&body);
    body.m_DepthBucket = depth;
    SetBodyTransformInterest(body, true);
}

void PhysicsManager::RemoveBodyFromDepthList(Rigidbody& body)
{
    // -1 marks a body that is in no bucket, so removing twice is harmless.
    if (body.m_DepthBucket < 0)
        return;
    auto& bucket = m_DepthBuckets[body.m_DepthBucket];
    bucket.erase(std::remove(bucket.begin(), bucket.end(), &body), bucket.end());
    body.m_DepthBucket = -1;
    SetBodyTransformInterest(body, false);
}

int PhysicsManager::GetBodyBucket(const Rigidbody& body) const
{
    return body.m_DepthBucket;
}

// Newest first. The record is not owned, so it must be unlinked before it is freed.
void PhysicsManager::LinkInterpolation(RigidbodyInterpolationRecord* record)
{
    m_Interpolated.insert(m_Interpolated.begin(), record);
}

void PhysicsManager::UnlinkInterpolation(RigidbodyInterpolationRecord* record)
{
    m_Interpolated.erase(std::remove(m_Interpolated.begin(), m_Interpolated.end(), record), m_Interpolated.end());
}

// Puts the simulated poses back in place of the displayed ones before a fixed step, so that
// scripts in the step and the next sync start from where the kit has the bodies.
void PhysicsManager::RestoreSimulatedPoses()
{
    if (m_Interpolated.empty())
        return;
    // Moves made since the last frame are sent to the kit first; otherwise the writes below would
    // overwrite them with the old actor pose.
    SyncTransforms();
    for (RigidbodyInterpolationRecord* record : m_Interpolated)
    {
        physkit::RigidDynamic* actor = record->body->GetActor();
        if (!actor || actor->isSleeping())
            continue;
        physkit::Pose pose = actor->getGlobalPose();
        const Vector3f position(pose.p.x, pose.p.y, pose.p.z);
        const Quaternionf rotation(pose.q.x, pose.q.y, pose.q.z, pose.q.w);
        if (Transform* t = record->body->GetGameObject().GetTransformPtr())
            t->SetPositionAndRotation(position, rotation);
        record->body->NoteTransformWritten(position, rotation);
    }
    ClearTransformChangeFlags();
}

// Places transforms between or beyond simulated poses for display. The kit actors aren't changed
// here, and the flags are cleared at the end so that these poses don't flow back.
void PhysicsManager::InterpolateBodies()
{
    if (!m_InterpolationAvailable)
        return;
    SyncTransforms();
    const double now = m_Time.currentTime ? m_Time.currentTime() : m_LastStepTime;
    const double elapsed = now - m_LastStepTime;
    // The share of the step that has passed: 0.005 s into a step of 0.02 gives 0.25. Before any
    // step the length is 0 and t is 1, the current pose.
    float t = m_LastStepLength > 0.0f ? static_cast<float>(elapsed / m_LastStepLength) : 1.0f;
    // Negated so that NaN also becomes 0.
    if (!(t >= 0.0f))
        t = 0.0f;
    if (t > 1.0f)
        t = 1.0f;
    std::vector<std::pair<RigidbodyInterpolationRecord*, int>> order;
    order.reserve(m_Interpolated.size());
    // The depth bucket is the transform's hierarchy depth (capped at 63), kept as bodies enter the scene.
    for (RigidbodyInterpolationRecord* record : m_Interpolated)
        order.push_back({record, record->body->m_DepthBucket});
    // Parents first, for the same reason as in WriteBackPoses; the stable sort keeps list order
    // within a depth.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& entry : order)
    {
        RigidbodyInterpolationRecord* record = entry.first;
        Rigidbody* body = record->body;
        physkit::RigidDynamic* actor = body->GetActor();
        // A record marked skip sits out until SavePreviousPoses clears the mark at the next step.
        if (record->skip || !actor || actor->isSleeping())
            continue;
        physkit::Pose pose = actor->getGlobalPose();
        Vector3f current(pose.p.x, pose.p.y, pose.p.z);
        Quaternionf rotation(pose.q.x, pose.q.y, pose.q.z, pose.q.w);
        Vector3f position;
        // Mode 1 blends the pose saved before the step with the present one. At t = 0.25 the
        // position is three quarters previous and one quarter current, so the display runs behind
        // the simulation.
        if (body->GetInterpolation() == 1)
        {
            position = record->previousPosition * (1.0f - t) + current * t;
            rotation = QuaternionSlerp(record->previousRotation, rotation, t);
        }
        else if (body->GetInterpolation() == 2)
        {
            // Mode 2 carries the present pose on by its velocities, using the elapsed seconds
            // rather than the clamped t.
            physkit::Vec3 v = actor->getLinearVelocity(), w = actor->getAngularVelocity();
            const float dt = static_cast<float>(elapsed);
            position = current + Vector3f(v.x, v.y, v.z) * dt;
            Vector3f omega(w.x, w.y, w.z);
            float speed = Magnitude(omega);
            // Dividing by a speed near zero would give no usable axis, so a body that barely turns
            // keeps its rotation.
            if (speed > 1e-5f)
            {
                // A quaternion holds the sine and cosine of half the angle. At 2 rad/s over 0.01 s
                // the turn is 0.02 rad and half is 0.01.
                float half = 0.5f * speed * dt;
                Vector3f axis = omega / speed * std::sin(half);
                Quaternionf q(axis.x, axis.y, axis.z, std::cos(half));
                float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
                if (len >= 1e-5f)
                    rotation = Normalize(q) * rotation;
            }
        }
        else
            continue;
        if (Transform* tr = body->GetGameObject().GetTransformPtr())
            tr->SetPositionAndRotation(position, rotation);
        body->NoteTransformWritten(position, rotation);
    }
    ClearTransformChangeFlags();
}

// ---------------------------------------------------------------- scene life

void PhysicsManager::RecreateSceneIfEmpty()
{
    if (!g_Globals.physics || !g_Globals.scene)
        return;
    m_StayPairs.clear();
    m_PlainPairs.clear();
    m_StayRemovals.clear();
    m_PlainRemovals.clear();
    // Results are fetched before the actors are counted, with the blocking form of the call.
    g_Globals.scene->fetchResults(true);
    if (g_Globals.scene->getNbActors(physkit::ActorType::kRigidDynamic) != 0 ||
        g_Globals.scene->getNbActors(physkit::ActorType::kRigidStatic) != 0)
        return;
    // Detached first so that tearing the old scene down can't call back into the manager.
    g_Globals.scene->setSimulationEventCallback(nullptr);
    DestroyScene();
    // This is also where the adaptive force and PCM settings reach the kit, since they are passed
    // as scene flags on creation.
    CreateScene(m_EnableAdaptiveForce, m_EnablePCM);
    g_Globals.scene->setSimulationEventCallback(this);
    // CreateScene works with fixed gravity and material values, so the manager's own settings have
    // to be applied again.
    AwakeAfterLoad(kAwakeDefault);
}

// Needs g_Globals.physics. It fills the scene global and registers the transform systems, but
// leaves the event callback unset for the manager to claim.
void CreateScene(bool adaptiveForce, bool enablePCM)
{
    physkit::SceneDesc desc(g_Globals.physics->getTolerancesScale());
    desc.gravity = physkit::Vec3(0.0f, -9.81f, 0.0f);
    desc.filterShader = &PhysicsFilterShader;
    desc.simulationEventCallback = nullptr;
    desc.cpuDispatcher = &GetJobDispatcher();
    desc.flags = physkit::kSceneEnableCCD | (adaptiveForce ? physkit::kSceneAdaptiveForce : 0u) |
                 (enablePCM ? physkit::kSceneEnablePCM : 0u);
    g_Globals.scene = g_Globals.physics->createScene(desc);
    RecreateControllerManager();
    g_Globals.scene->setGravity(physkit::Vec3(0.0f, -9.81f, 0.0f));
    // The default material outlives a scene, so it is reset here when it exists and created only
    // the first time.
    if (g_Globals.defaultMaterial)
    {
        g_Globals.defaultMaterial->setStaticFriction(1.0f);
        g_Globals.defaultMaterial->setDynamicFriction(1.0f);
        g_Globals.defaultMaterial->setRestitution(0.01f);
    }
    else
        g_Globals.defaultMaterial = g_Globals.physics->createMaterial(1.0f, 1.0f, 0.01f);
    RegisterTransformSystems();
}

void DestroyScene()
{
    // The systems go first, so no transform change is collected for a scene that is gone. The null
    // check lets this run without a scene.
    UnregisterTransformSystems();
    if (g_Globals.scene)
        g_Globals.scene->release();
    g_Globals.scene = nullptr;
}

namespace
{
// A host that gives no such function counts as being in play mode.
bool InPlayMode(const PhysicsManager& m)
{
    return m.GetTimeSource().isInPlayMode ? m.GetTimeSource().isInPlayMode() : true;
}

// Outside play mode nothing is simulated, but transforms are still synced so that queries see
// moved objects. With automatic simulation off in play mode this does nothing and leaves stepping
// to explicit Simulate calls.
void PhysicsFixedUpdateStep()
{
    PhysicsManager* m = PhysicsManager::Get();
    if (!m)
        return;
    if (InPlayMode(*m))
    {
        // The step falls back to 0.02 s when the time source has no fixed delta.
        if (m->m_AutoSimulation)
            m->Simulate(m->GetTimeSource().fixedDeltaTime ? m->GetTimeSource().fixedDeltaTime() : 0.02f);
    }
    else
        m->SyncTransforms();
}

void PhysicsRestorePosesStep()
{
    PhysicsManager* m = PhysicsManager::Get();
    if (!m || !InPlayMode(*m))
        return;
    // With no fixed step due this frame the displayed poses can stay. A source that can't tell is
    // treated as if a step were coming.
    if (m->GetTimeSource().willRunFixedStep && !m->GetTimeSource().willRunFixedStep())
        return;
    m->RestoreSimulatedPoses();
}

void PhysicsInterpolationStep()
{
    PhysicsManager* m = PhysicsManager::Get();
    if (m && InPlayMode(*m))
        m->InterpolateBodies();
}

void RecreateSceneIfEmptyCallback()
{
    if (PhysicsManager* m = PhysicsManager::Get())
        m->RecreateSceneIfEmpty();
}
} // namespace

// Builds the kit from the bottom up: foundation, physics, extensions, cooking, scene, controllers.
// On failure it logs and returns with the initialized flag off and no frame steps installed, and
// the engine goes on without physics.
void InitializePhysicsModule()
{
    if (g_Globals.initialized)
        return;
    // Data saved under the older field names is led to the names Transfer uses now. The old
    // spellings must stay exactly as they are, or such data would no longer be matched.
    RegisterFieldRename("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    RegisterFieldRename("PhysicsManager", "m_SolverIterationCount", "m_DefaultSolverIterations");
    RegisterFieldRename("PhysicsManager", "m_SolverVelocityIterationCount", "m_DefaultSolverVelocityIterations");
    RegisterFieldRename("PhysicsManager", "m_SolverVelocityIterations", "m_DefaultSolverVelocityIterations");
    InstallRaycastInterface();
    g_Globals.foundation = physkit::CreateFoundation(physkit::kVersion, GetKitAllocator(), GetErrorStream());
    if (!g_Globals.foundation)
    {
        LogReport("Couldn't load physics", 0, __FILE__, __LINE__, 0x8011);
        return;
    }
    g_Globals.foundation->setErrorLevel(-131);
    g_Globals.physics =
        physkit::CreatePhysics(physkit::kVersion, *g_Globals.foundation, physkit::ToleranceScale(), false, nullptr);
    if (!g_Globals.physics)
    {
        LogReport("Couldn't load physics", 0, __FILE__, __LINE__, 0x8011);
        return;
    }
    g_Globals.physics->registerHeightFields();
    if (!physkit::InitExtensions(*g_Globals.physics))
        LogReport("PxInitExtensions failed!", 0, __FILE__, __LINE__, 0x8011);
    g_Globals.cooking = physkit::CreateCooking(physkit::kVersion, *g_Globals.foundation,
                                               physkit::CookingParams(g_Globals.physics->getTolerancesScale()));
    CreateScene(false, true);
    CreateControllerManager();
    // Installed only once the scene exists, because these steps run every frame.
    gFrameSteps.physicsPreSimulation = &PhysicsRestorePosesStep;
    gFrameSteps.physicsSimulate = &PhysicsFixedUpdateStep;
    gFrameSteps.physicsPostSimulation = &PhysicsInterpolationStep;
    GetEngineEventCallbacks().afterSceneObjectsUnloaded().Register(&RecreateSceneIfEmptyCallback);
    g_Globals.initialized = true;
}

// Takes things down in the reverse of their dependence: controllers, scene, cooking, extensions,
// physics and last the foundation. Each global is nulled, so code that tests them sees the kit as
// gone.
void CleanupPhysicsModule()
{
    g_Globals.initialized = false;
    RemoveRaycastInterface();
    if (g_Globals.physics)
    {
        ReleaseControllerManager();
        if (g_Globals.scene)
            g_Globals.scene->setSimulationEventCallback(nullptr);
        DestroyScene();
        if (g_Globals.cooking)
            g_Globals.cooking->release();
        g_Globals.cooking = nullptr;
        physkit::CloseExtensions();
        g_Globals.defaultMaterial = nullptr;
        g_Globals.physics->release();
        g_Globals.physics = nullptr;
    }
    // Outside the physics block because initialisation can fail after the foundation was made, and
    // it must still be released then.
    if (g_Globals.foundation)
        g_Globals.foundation->release();
    g_Globals.foundation = nullptr;
    gFrameSteps.physicsPreSimulation = nullptr;
    gFrameSteps.physicsSimulate = nullptr;
    gFrameSteps.physicsPostSimulation = nullptr;
    GetEngineEventCallbacks().afterSceneObjectsUnloaded().Unregister(&RecreateSceneIfEmptyCallback);
}

void RegisterPhysicsModuleInterface();

void PhysicsManager::RegisterModule()
{
    // Reached both from the engine's class registration and from hosts that call it themselves.
    if (TypeRegistry::FindByClassID(kClassID) == &s_TypeRecord)
        return;
    // Initialisation and cleanup are handed to the registry as function pointers, so registering
    // doesn't itself start the kit.
    TypeRegistrationDesc desc{&s_TypeRecord};
    desc.initialize = &InitializePhysicsModule;
    desc.cleanup = &CleanupPhysicsModule;
    TypeRegistry::RegisterType(desc);
    Collider::RegisterClass();
    Rigidbody::RegisterClass();
    RegisterPhysicsInternalCalls();
    RegisterPhysicsModuleInterface();
}

void RegisterPhysicsModuleInterface();

// When the module is linked whole, the engine's class registration picks it up.
namespace
{
struct PhysicsClassRegistration
{
    // Runs during static initialisation and only hands over a function pointer; the registration
    // proper happens when the engine calls it.
    PhysicsClassRegistration() { AddNativeClassRegistration(&PhysicsManager::RegisterModule); }
} s_PhysicsClassRegistration;
} // namespace
