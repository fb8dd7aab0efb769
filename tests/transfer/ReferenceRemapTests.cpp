/*
 * Exercises two walks over object references: the remap transfer, which hands a functor the
 * references it meets together with their meta flags, and CollectReferencedObjects, which gathers
 * the ids reachable from a start object. Objects are wired together by hand, a walk runs, and the
 * functor's record or the id set is compared with a written-out expectation. The fixture registers
 * the test classes before a test and destroys the leftover objects after it, so one test's objects
 * do not reach the next.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/objects/GameObject.h"
#include "engine/objects/persistence/IDCollectorFunctor.h"
#include "engine/objects/transform/Transform.h"
#include "tests/support/SerializeTestClasses.h"

namespace
{
class ReferenceRemapTest : public testing::Test
{
protected:
    void SetUp() override { RegisterSerializeTestClasses(); }
    void TearDown() override
    {
        dynamic_array<Object*> rest;
        Object::FindAllObjectsOfType(&Object::s_TypeRecord, rest, false);
        for (Object* o : rest)
            Object::DestroyObject(o);
    }
    static RemapProbe* Probe() { return CreateObjectFromCode<RemapProbe>(); }
};

class RecordingFunctor : public GenerateIDFunctor
{
public:
    // Returning the id unchanged matters because the test below asks for write-back: the fields
    // keep their values, so the second round of its loop meets the same references.
    InstanceID MapInstanceID(InstanceID id, TransferMetaFlags meta) override
    {
        seen.push_back({id, meta});
        return id;
    }
    std::vector<std::pair<InstanceID, TransferMetaFlags>> seen;
};

TEST_F(ReferenceRemapTest, EachReferenceIsSeenWithTheMetaFlagsOfEveryEnclosingField)
{
    RemapProbe* p = Probe();
    // The ids are plain numbers with no objects made for them, since this walk only has to report
    // what the fields hold.
    p->m_Followed = PPtr<Object>(InstanceID(-100));
    p->m_Plain = PPtr<Object>(InstanceID(-102));
    p->m_Holder.inner = PPtr<Object>(InstanceID(-104));
    p->m_Array = {PPtr<Object>(InstanceID(-106)), PPtr<Object>(InstanceID(0))};
    for (TransferFlags flags : {TransferFlags(0), kTransferSkipHierarchyReferences | kTransferClone})
    {
        RecordingFunctor functor;
        ReferenceRemapTransfer remap(flags, functor, true);
        p->TransferRemap(remap);
        // A structure with 0x1 around a field with 0x40 gives 0x41; the array's
        // 0x40 covers each element; the reference 0 is handed over like any other.
        EXPECT_EQ(functor.seen, (std::vector<std::pair<InstanceID, TransferMetaFlags>>{
                                    {-100, 0x40}, {-102, 0}, {-104, 0x41}, {-106, 0x40}, {0, 0x40}}));
        // Depth 1 with flags 0 means the entries pushed for enclosing fields were popped again;
        // one left behind would add its flags to the fields that follow.
        EXPECT_EQ(remap.GetMetaFlagDepth(), 1u);
        EXPECT_EQ(remap.GetCurrentMetaFlags(), 0u);
    }
}

TEST_F(ReferenceRemapTest, CollectorEntersWhatFollowedReferencesReachEachOnce)
{
    struct Case
    {
        const char* name;
        void (*wire)(RemapProbe** p, InstanceID dangling);
        std::vector<int> expected; // indices into the four probes
    };
    const Case cases[] = {
        {"followed field, array element and inner field form a chain",
         [](RemapProbe** p, InstanceID)
         {
             p[0]->m_Followed = p[1];
             // The null first element must be stepped over without ending the array, or probes 2
             // and 3 would be missed.
             p[1]->m_Array = {PPtr<Object>(), PPtr<Object>(p[2])};
             p[2]->m_Holder.inner = p[3];
         },
         {0, 1, 2, 3}},
        {"two objects referring to each other end the walk",
         [](RemapProbe** p, InstanceID)
         {
             p[0]->m_Followed = p[1];
             p[1]->m_Followed = p[0];
         },
         {0, 1}},
        {"a plain reference is not followed",
         [](RemapProbe** p, InstanceID)
         {
             p[0]->m_Plain = p[1];
             // This link shows whether probe 1 was wrongly entered, because probe 2 would then
             // appear in the result as well.
             p[1]->m_Followed = p[2];
         },
         {0}},
        {"a reference to an object that is gone is passed over",
         [](RemapProbe** p, InstanceID dangling)
         {
             p[0]->m_Followed = PPtr<Object>(dangling);
             // Probe 3 must still be found after the dangling id, which itself must not enter the
             // set.
             p[0]->m_Array = {PPtr<Object>(p[3])};
         },
         {0, 3}},
    };
    for (const Case& c : cases)
    {
        RemapProbe* p[4] = {Probe(), Probe(), Probe(), Probe()};
        RemapProbe* gone = Probe();
        // Read before the destroy, since the pointer may not be used afterwards.
        InstanceID dangling = gone->GetInstanceID();
        Object::DestroyObject(gone);
        c.wire(p, dangling);
        std::set<InstanceID> ids;
        CollectReferencedObjects(*p[0], ids);
        std::set<InstanceID> expected;
        for (int i : c.expected)
            expected.insert(p[i]->GetInstanceID());
        EXPECT_EQ(ids, expected) << c.name;
        // Called by hand so that a case's probes, reachable or not, are gone before the next case
        // makes its own.
        TearDown();
    }
}

TEST_F(ReferenceRemapTest, CollectorFollowsHierarchyDownButNotUp)
{
    GameObject* root = CreateGameObject("Root", "Transform", nullptr);
    GameObject* child = CreateGameObject("Child", "Transform", "CloneProbe", nullptr);
    GameObject* grand = CreateGameObject("Grand", "Transform", nullptr);
    child->GetTransformPtr()->SetParent(root->GetTransformPtr(), kLocalPositionStays);
    grand->GetTransformPtr()->SetParent(child->GetTransformPtr(), kLocalPositionStays);
    std::set<InstanceID> ids;
    CollectReferencedObjects(*child, ids);
    // Five ids are expected: the child, its two components, the grandchild and its transform. The
    // root and its transform stay out although the child is attached to them.
    std::set<InstanceID> expected{child->GetInstanceID(), child->GetComponentAtIndex(0)->GetInstanceID(),
                                  child->GetComponentAtIndex(1)->GetInstanceID(), grand->GetInstanceID(),
                                  grand->GetTransformPtr()->GetInstanceID()};
    EXPECT_EQ(ids, expected);
}

TEST_F(ReferenceRemapTest, LongChainIsCollectedWithoutDeepRecursion)
{
    // Deeper than any call stack would take one frame per object.
    const int kCount = 200000;
    std::vector<RemapProbe*> chain;
    chain.reserve(kCount);
    for (int i = 0; i < kCount; ++i)
        chain.push_back(Probe());
    for (int i = 0; i + 1 < kCount; ++i)
        chain[i]->m_Followed = chain[i + 1];
    std::set<InstanceID> ids;
    CollectReferencedObjects(*chain[0], ids);
    EXPECT_EQ(ids.size(), size_t(kCount));
    // The last probe is reachable only through all 199999 links before it.
    EXPECT_EQ(ids.count(chain.back()->GetInstanceID()), 1u);
}
} // namespace
