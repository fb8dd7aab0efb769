// The physics manager: settings with their defaults and clamps, the step's
// guards, the scene rebuild, the kit's messages and the filter shader.
#include <cmath>
#include <string>

#include "engine/core/jobs/JobSystem.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/KitGlue.h"
#include "engine/transfer/AllTransfers.h"
#include "engine/transfer/TypeTreeBuildTransfer.h"
#include "tests/physics/PhysicsTestSupport.h"
#include "tests/support/SerializeTestUtil.h"

namespace physicstest
{
namespace
{
class ManagerTest : public SceneFixture
{
};

// The native messages of 3D physics with their options (1 to scripts, 4 not
// to disabled components, 8 kept in the object's receiver mask) and argument
// classes.
TEST(PhysicsMessages, NamesOptionsAndArguments)
{
    // The options are sums of those bits: 9 is 1 + 8, a script message also kept in the receiver
    // mask. OnDidVelocityChange has 12, which is 4 + 8, so it lacks the script bit, and it is the
    // one row without an argument class.
    const struct
    {
        const MessageDescriptor& message;
        const char* name;
        int32_t options;
        const char* argument; // null: none
    } cases[] = {
        {kTriggerEnter, "OnTriggerEnter", 1, "Collider"},    {kTriggerExit, "OnTriggerExit", 1, "Collider"},
        {kTriggerStay, "OnTriggerStay", 9, "Collider"},      {kCollisionEnter, "OnCollisionEnter", 9, "Collision"},
        {kCollisionExit, "OnCollisionExit", 9, "Collision"}, {kCollisionStay, "OnCollisionStay", 9, "Collision"},
        {kJointBreak, "OnJointBreak", 1, "float"},           {kDidVelocityChange, "OnDidVelocityChange", 12, nullptr},
    };
    for (const auto& c : cases)
    {
        EXPECT_STREQ(c.message.name, c.name);
        EXPECT_EQ(c.message.options, c.options) << c.name;
        if (c.argument)
        {
            ASSERT_NE(c.message.parameterType, nullptr) << c.name;
            EXPECT_STREQ(c.message.parameterType->className, c.argument) << c.name;
        }
    }
}

TEST_F(ManagerTest, DefaultsAfterReset)
{
    EXPECT_EQ(manager->m_Gravity.y, -9.81f);
    EXPECT_EQ(manager->m_BounceThreshold, 2.0f);
    EXPECT_EQ(manager->m_SleepThreshold, 0.005f);
    EXPECT_EQ(manager->m_DefaultContactOffset, 0.01f);
    EXPECT_EQ(manager->m_DefaultSolverIterations, 6);
    EXPECT_EQ(manager->m_DefaultSolverVelocityIterations, 1);
    EXPECT_FALSE(manager->m_QueriesHitBackfaces);
    EXPECT_TRUE(manager->m_QueriesHitTriggers);
    EXPECT_FALSE(manager->m_EnableAdaptiveForce);
    EXPECT_TRUE(manager->m_EnablePCM);
    // The size is asserted first because the next line indexes the last of the 32 rows, one per
    // layer. A row with every bit set means that layer collides with all the others.
    ASSERT_EQ(manager->m_LayerCollisionMatrix.size(), 32u);
    EXPECT_EQ(manager->m_LayerCollisionMatrix[31], 0xFFFFFFFFu);
    EXPECT_TRUE(manager->m_AutoSimulation);
    EXPECT_TRUE(manager->m_AutoSyncTransforms);
}

// Old settings data, written with the names and versions of older files.
struct OldSettings
{
    // The version decides which fields Transfer writes. Apart from the bounce value, the numbers
    // below are out of range on purpose: 0 and 300 lie outside 1 to 255, and the contact offset is
    // not above zero.
    int version = 2;
    float bounce = 3.0f;
    int32_t iterations = 0;
    int32_t velocityIterations = 300;
    float contactOffset = 0.0f;
    bool raycastsHitTriggers = false;
    // One template serves both passes in ReadOld, the type tree and the bytes. Field order and
    // types therefore agree between the two, which the converting reader depends on to find each
    // value.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        // This key is the stored name under test, spelled without the h after the T. Changing the
        // spelling would stop the test from covering the old name.
        transfer.Transfer(bounce, "m_BounceTreshold");
        transfer.Transfer(iterations, "m_SolverIterationCount");
        transfer.Transfer(velocityIterations, "m_SolverVelocityIterationCount");
        transfer.Transfer(contactOffset, "m_DefaultContactOffset");
        if (version == 1)
            transfer.Transfer(raycastsHitTriggers, "m_RaycastsHitTriggers");
        transfer.Align();
    }
};

// Loads `old` the way a stored file would be: it describes the layout in a type tree, writes the
// values as bytes, then lets ConvertRead match the tree's names to the current fields of `into`.
// The root node is opened by hand because OldSettings::Transfer names only the fields inside it.
void ReadOld(OldSettings& old, Object& into)
{
    TypeTree tree(kMemTypeTree);
    {
        TypeTreeBuildTransfer build(tree, 0);
        build.BeginTransfer("Base", "PhysicsManager", nullptr, 0);
        old.Transfer(build);
        build.EndTransfer();
    }
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    {
        BinaryWriteTransfer write(0);
        write.GetWriter().InitWrite(writer);
        old.Transfer(write);
        // Writing must be completed before the bytes are collected below, or data still held by
        // the writer could be missing.
        write.GetWriter().CompleteWriting();
    }
    ConvertRead(into, tree, WriterBytes(writer));
}

TEST_F(ManagerTest, OldNamesLoadIntoCurrentFieldsWithClamps)
{
    KeptLog log;
    OldSettings old;
    ReadOld(old, *manager);
    EXPECT_EQ(manager->m_BounceThreshold, 3.0f);
    EXPECT_EQ(manager->m_DefaultSolverIterations, 1);           // 0 -> 1
    EXPECT_EQ(manager->m_DefaultSolverVelocityIterations, 255); // 300 -> 255
    // A contact offset of 0 is refused and the old value kept.
    EXPECT_EQ(manager->m_DefaultContactOffset, 0.01f);
    EXPECT_EQ(log.Count("The default contact offset must be greater than zero"), 1u);
    // Version 1 read queries-hit-triggers under its old name.
    OldSettings v1;
    // The old name is written for version 1 only. Its value is false while the default is true, so
    // the check below passes only if the value was really loaded. The offset of 0.02 is valid and
    // differs from the 0.01 kept so far, so this time it must be taken.
    v1.version = 1;
    v1.contactOffset = 0.02f;
    ReadOld(v1, *manager);
    EXPECT_FALSE(manager->m_QueriesHitTriggers);
    EXPECT_EQ(manager->m_DefaultContactOffset, 0.02f);
}

TEST_F(ManagerTest, SettingsRoundTripThroughStoredBytes)
{
    // Each value differs from its default. After the Reset below, only the stored bytes can bring
    // them back.
    manager->m_Gravity = Vector3f(0.0f, -3.0f, 1.0f);
    manager->m_DefaultSolverIterations = 12;
    manager->m_LayerCollisionMatrix[4] = 0x0F0F0F0Fu;
    manager->m_AutoSyncTransforms = false;
    std::vector<uint8_t> bytes = WriteObject(*manager);
    manager->Reset();
    // The count read must equal the count written: reader and writer then agree on the layout to
    // the last byte, not just on the fields compared below.
    EXPECT_EQ(ReadObject(*manager, bytes), bytes.size());
    EXPECT_EQ(manager->m_Gravity.z, 1.0f);
    EXPECT_EQ(manager->m_DefaultSolverIterations, 12);
    EXPECT_EQ(manager->m_LayerCollisionMatrix[4], 0x0F0F0F0Fu);
    EXPECT_FALSE(manager->m_AutoSyncTransforms);
}

TEST_F(ManagerTest, StepGuards)
{
    KeptLog log;
    // A step of 0 is refused with the negative-time warning.
    EXPECT_FALSE(manager->Simulate(0.0f));
    EXPECT_EQ(log.Count("Physics.Simulate(...) was called with a negative time. This is not supported therefore the "
                        "simulation was not run."),
              1u);
    // No dynamic body: no step, no reports.
    MakeGround();
    // The step length is valid this time, and the ground alone gives nothing to move. The stored
    // length stays 0, so a step that did not run leaves no 0.02 behind.
    EXPECT_FALSE(manager->Simulate(0.02f));
    EXPECT_EQ(manager->GetLastStepLength(), 0.0f);
}

TEST_F(ManagerTest, NestedStepFromACollisionMessageIsRefusedAndTheRestIsDelivered)
{
    KeptLog log;
    MakeGround();
    // A box of side 1 centred at y = 0.49 reaches down to -0.01, just into the ground, so contact
    // starts in the very first step. The two boxes stand 4 apart and touch only the ground, which
    // gives each log exactly one enter message.
    GameObject* a = MakeObject("A", Vector3f(-2.0f, 0.49f, 0.0f));
    AddBody(*a);
    AddBox(*a, Vector3f(1, 1, 1));
    MessageLog* logA = AddLog(*a);
    logA->simulateOnEnter = true;
    GameObject* b = MakeObject("B", Vector3f(2.0f, 0.49f, 0.0f));
    AddBody(*b);
    AddBox(*b, Vector3f(1, 1, 1));
    MessageLog* logB = AddLog(*b);
    logB->simulateOnEnter = true;
    ASSERT_TRUE(Step());
    // Both logs try a step from inside their message. The refusal given to one must not stop
    // delivery to the other, and the warning appears once for each attempt, hence 2. Afterwards
    // the manager must no longer count as simulating.
    EXPECT_TRUE(logA->nestedStepRefused);
    EXPECT_TRUE(logB->nestedStepRefused);
    EXPECT_EQ(logA->Names(), std::vector<std::string>{"OnCollisionEnter"});
    EXPECT_EQ(logB->Names(), std::vector<std::string>{"OnCollisionEnter"});
    EXPECT_EQ(log.Count("Physics.Simulate(...) was called from a physics callback."), 2u);
    EXPECT_FALSE(manager->IsSimulating());
}

TEST_F(ManagerTest, SceneIsRebuiltOnlyWhenEmpty)
{
    physkit::Scene* before = GetPhysicsGlobals().scene;
    GameObject* ground = MakeGround();
    manager->RecreateSceneIfEmpty();
    EXPECT_EQ(GetPhysicsGlobals().scene, before);
    Destroy(ground);
    // With its last actor gone the scene may now be replaced. The new one is recognised by its
    // contents, since an allocator may hand out the old address again. The event callback has to
    // be set on it anew, or collision events would no longer reach the manager.
    manager->RecreateSceneIfEmpty();
    EXPECT_NE(GetPhysicsGlobals().scene, nullptr);
    EXPECT_EQ(GetPhysicsGlobals().scene->getNbActors(physkit::ActorType::kRigidStatic), 0u);
    EXPECT_EQ(GetPhysicsGlobals().scene->getSimulationEventCallback(), manager);
}

TEST_F(ManagerTest, KitMessagesReachTheLog)
{
    struct Case
    {
        int32_t code;
        size_t logged;
        int mode;
    } cases[] = {{physkit::kErrorInvalidParameter, 1, kLogModeError},
                 {physkit::kErrorDebugWarning, 0, 0},
                 {physkit::kErrorPerfWarning, 0, 0},
                 {physkit::kErrorDebugInfo, 1, kLogModeLog}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        // A fresh log for each code makes entries[0] the message of this case. The count is
        // asserted before the indexing, since two of the codes log nothing.
        KeptLog log;
        GetPhysicsGlobals().foundation->error(c.code, "KitFile.cpp", 77, "kit says %d", c.code);
        ASSERT_EQ(log.Count("[Physics.PhysX] kit says"), c.logged);
        if (c.logged)
        {
            // rfind with a start of 0 can match only at the beginning, so this is a starts-with
            // test.
            EXPECT_EQ(log.entries[0].message.rfind("[Physics.PhysX] ", 0), 0u);
            EXPECT_EQ(log.entries[0].mode & (kLogModeError | kLogModeLog), c.mode);
            if (c.mode == kLogModeError)
            {
                EXPECT_EQ(log.entries[0].file, "KitFile.cpp");
                EXPECT_EQ(log.entries[0].line, 77);
            }
        }
    }
    // Cut at 10239 bytes, prefix included.
    KeptLog log;
    // The prefix takes 16 characters of the 10239, so at most 10223 of these 20000 can remain.
    std::string longText(20000, 'x');
    // (the cut text is long: only its length is looked at)
    GetErrorStream().reportError(physkit::kErrorInvalidParameter, longText.c_str(), "f", 1);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].message.size(), 10239u);
    // With reporting switched off nothing is logged.
    manager->SetReportKitErrors(false);
    GetErrorStream().reportError(physkit::kErrorInvalidParameter, "hidden", "f", 1);
    // Switched back on so that kit messages are reported again after this test.
    manager->SetReportKitErrors(true);
    EXPECT_EQ(log.Count("hidden"), 0u);
}

TEST_F(ManagerTest, StepCompletesWithEveryWorkerBusy)
{
    MakeGround();
    GameObject* a = MakeObject("A", Vector3f(0.0f, 2.0f, 0.0f));
    AddBody(*a);
    AddBox(*a, Vector3f(1, 1, 1));
    // Occupy both workers until the step is over.
    std::atomic<bool> release{false};
    // Each job gets a single pointer, so Hold carries the addresses of both atomics. All of them
    // live on this stack frame, which is why the jobs must have finished before the test returns.
    std::atomic<int> busy{0};
    struct Hold
    {
        std::atomic<bool>* release;
        std::atomic<int>* busy;
    } hold{&release, &busy};
    JobTicket t1, t2;
    auto wait = [](void* p)
    {
        Hold* h = static_cast<Hold*>(p);
        h->busy->fetch_add(1);
        while (!h->release->load())
        {
        }
    };
    SubmitJob(t1, wait, &hold);
    SubmitJob(t2, wait, &hold);
    // Waits until both jobs are actually running; submitting them does not yet mean the workers
    // are taken. It needs at least two workers, because with one the second job would never start
    // and the count would stay at 1.
    while (busy.load() < 2)
    {
    }
    // The step has to finish on the calling thread's own effort. A fatal ASSERT here would return
    // before `release` is set and leave the jobs spinning on variables that are gone.
    EXPECT_TRUE(Step());
    release.store(true);
    WaitForJobTicket(t1);
    WaitForJobTicket(t2);
    EXPECT_LT(a->GetTransformPtr()->GetPosition().y, 2.0f);
}

// Runs the filter shader on one pair and returns the pair flags it wrote, starting from 0. Only
// side a can be the trigger. The shader's own return value, which says whether the pair is
// suppressed, goes to `result` when one is given.
uint16_t Flags(uint32_t w0a, uint32_t w0b, bool trigger, uint32_t w2a = 0, uint32_t w2b = 0, uint32_t* result = nullptr)
{
    physkit::FilterData a, b;
    a.word0 = w0a;
    b.word0 = w0b;
    a.word2 = w2a;
    b.word2 = w2b;
    uint16_t flags = 0;
    uint32_t r = PhysicsFilterShader(trigger ? physkit::kFilterObjectTrigger : 0u, a, 0, b, flags, nullptr, 0);
    if (result)
        *result = r;
    return flags;
}

TEST_F(ManagerTest, FilterShaderPairFlags)
{
    // Request bits 0x21400 and 0x21C00: (0x214 | 0x21C) = 0x21C, plus 0x401 solid or 0x414 trigger.
    EXPECT_EQ(Flags(0x21400, 0x21C00, false), 0x61D);
    // 0x21C already contains 0x14, so the trigger base 0x414 adds only 0x400 and gives 0x61C. Bit
    // 0, which the solid base 0x401 would add, stays clear.
    EXPECT_EQ(Flags(0x21400, 0x21C00, true), 0x61C);
    EXPECT_EQ(Flags(0, 0, false), 0x401);
    // The continuous-detection test: word 2 of one side against the other's shifted by 2, under 0x3FF3.
    EXPECT_EQ(Flags(0, 0, false, 0x1, 0x4), 0xC01);
    EXPECT_EQ(Flags(0, 0, false, 0xC, 0xC), 0x401); // bits 2 and 3 alone fall outside the mask

    // Three separate reasons to suppress a pair: bit 0x10 in word 2 of either side, tried on each
    // in turn, or a cleared matrix bit for the two layers. The layer numbers travel in the low
    // bits of word 0.
    struct Suppress
    {
        uint32_t w2a, w2b;
        int layerA, layerB;
        bool clearMatrixBit;
    } cases[] = {{0x10, 0, 0, 0, false}, {0, 0x10, 0, 0, false}, {0, 0, 3, 4, true}};
    for (const Suppress& c : cases)
    {
        if (c.clearMatrixBit)
            manager->SetLayerCollision(c.layerA, c.layerB, false);
        uint32_t result = 0;
        Flags(uint32_t(c.layerA), uint32_t(c.layerB), false, c.w2a, c.w2b, &result);
        EXPECT_EQ(result, physkit::kFilterSuppress);
        manager->SetLayerCollision(c.layerA, c.layerB, true);
    }
    // Layer 32 is an error and counts as colliding.
    KeptLog log;
    // The matrix has rows 0 to 31, so 32 has no row to look up. The call logs the error and
    // answers false, meaning not ignored.
    EXPECT_FALSE(manager->IgnoresLayerCollision(32, 0));
    EXPECT_EQ(log.Count("layer numbers must be between 0 and 31"), 1u);
}
} // namespace
} // namespace physicstest
