/*
 * Tests the core of the object system: instance id allocation, creation through the factory, the
 * type registry, destruction order, lookup by id, flags and the id map under concurrent reads.
 * Most tests run a table of cases over the TestBase family and compare the result with the
 * registry or the id map. Run-time ids are negative and decrease with each creation, which fixes
 * the expected order of the sorted searches. The registry, the live objects and the persistence
 * hooks are shared by all tests, so each test destroys its objects and puts back the hooks it set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "engine/objects/InstanceIDMap.h"
#include "engine/objects/Object.h"
#include "tests/objects/ObjectTestEnvironment.h"
#include "tests/support/LogCapture.h"

// Lets four threads allocate 5000 ids each and checks the combined set for duplicates, sign,
// parity and gaps.
TEST(InstanceIDs, ConcurrentAllocationGivesDistinctNegativeEvenIDs)
{
    constexpr int kThreads = 4, kPerThread = 5000;
    // Sized before the threads start, and each thread appends only to its own inner vector, so no
    // lock is needed here.
    std::vector<std::vector<InstanceID>> got(kThreads);
    std::vector<std::thread> threads;
    // The lambda takes t by value because the loop changes it while earlier threads are running;
    // the rest is captured by reference and outlives the threads.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kPerThread; ++i)
                    got[t].push_back(AllocateNextInstanceID());
            });
    for (auto& th : threads)
        th.join();
    std::vector<InstanceID> all;
    for (auto& g : got)
    {
        // Each thread sees its own ids strictly decreasing.
        EXPECT_TRUE(std::is_sorted(g.rbegin(), g.rend()));
        all.insert(all.end(), g.begin(), g.end());
    }
    // Puts equal ids side by side for adjacent_find and the extremes at the ends. The 20000 ids
    // then span 2 * 19999 = 39998, provided nothing else allocates ids meanwhile.
    std::sort(all.begin(), all.end());
    ASSERT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    for (InstanceID id : all)
    {
        ASSERT_LT(id, 0);
        ASSERT_EQ(id % 2, 0);
    }
    // No gaps: the counter moves by exactly 2 per id.
    EXPECT_EQ(all.back() - all.front(), 2 * (kThreads * kPerThread - 1));
}

// Runs the factory through its creation modes, with and without a given id, and through requests
// it must refuse.
TEST(ProduceFromFactory, ModesAndBaseCheck)
{
    struct Case
    {
        // The class the result must derive from; null skips that check.
        const TypeRecord* base;
        const TypeRecord* record;
        // 0 asks for a newly allocated id, which is negative; another value is used as it stands.
        InstanceID id;
        ObjectCreationMode mode;
        bool produced;
        // Whether the id map finds the object straight after creation. An object made for loading
        // has an id but is not in the map yet.
        bool inMap;
    } cases[] = {
        {&TestBase::s_TypeRecord, &TestDerived::s_TypeRecord, 0, kCreateObjectDefault, true, true},
        {&TestBase::s_TypeRecord, &TestDerived::s_TypeRecord, 0, kCreateObjectForLoading, true, false},
        {nullptr, &TestLeaf::s_TypeRecord, 0, kCreateObjectDefaultNoLock, true, true},
        {&TestBase::s_TypeRecord, &TestDerived::s_TypeRecord, 4242, kCreateObjectDefault, true, true},
        {&TestDerived::s_TypeRecord, &TestSibling::s_TypeRecord, 0, kCreateObjectDefault, false, false},
        {&TestBase::s_TypeRecord, &TestOther::s_TypeRecord, 0, kCreateObjectDefault, false, false},
        {nullptr, &Object::s_TypeRecord, 0, kCreateObjectDefault, false, false}, // abstract: no factory
        {nullptr, nullptr, 0, kCreateObjectDefault, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.record ? c.record->className : "null") << " mode " << c.mode);
        // Taken before the call, so the cleanup of an object that is built and then rejected shows
        // up as exactly one more.
        int cleanupsBefore = TestBase::s_Cleanups;
        Object* o;
        if (c.mode == kCreateObjectDefaultNoLock)
        {
            // The NoLock mode leaves locking to the caller. The lock ends with this block, before
            // the lookup and the destroy below.
            ObjectCreationLock lock;
            o = Object::ProduceFromFactory(c.base, c.record, c.id, kMemBaseObject, c.mode);
        }
        else
            o = Object::ProduceFromFactory(c.base, c.record, c.id, kMemBaseObject, c.mode);
        ASSERT_EQ(o != nullptr, c.produced);
        if (!o)
        {
            // A wrongly based object was built, then reset and torn down again.
            if (c.record && c.record->factory && c.record->IsDerivedFrom(&TestBase::s_TypeRecord))
            {
                // Only the TestSibling row gets here. TestOther does not derive from TestBase and
                // so is not counted, Object has no factory, and the last row has no record.
                EXPECT_EQ(TestBase::s_Cleanups, cleanupsBefore + 1);
            }
            continue;
        }
        // The object reports its actual class, not the base it was requested under.
        EXPECT_EQ(o->GetTypeRecord(), c.record);
        EXPECT_EQ(o->GetRuntimeTypeIndex(), c.record->runtimeTypeIndex);
        if (c.id != 0)
            EXPECT_EQ(o->GetInstanceID(), c.id);
        else
            EXPECT_LT(o->GetInstanceID(), 0);
        // Looks the object up by the id it reports, so the loading row expects null although the
        // object exists.
        EXPECT_EQ(InstanceIDToLoadedObject(o->GetInstanceID()), c.inMap ? o : nullptr);
        Object::DestroyObject(o);
    }
}

// TestLeaf derives from TestDerived, which derives from TestBase; TestSibling is also below
// TestBase, and TestOther stands apart below Object. A class counts as derived from itself, and
// the relation does not hold upwards or between siblings.
TEST(TypeRegistry, DerivationIsARangeTest)
{
    struct Case
    {
        const TypeRecord* cls;
        const TypeRecord* base;
        bool derived;
    } cases[] = {
        {&TestLeaf::s_TypeRecord, &TestBase::s_TypeRecord, true},
        {&TestLeaf::s_TypeRecord, &TestDerived::s_TypeRecord, true},
        {&TestLeaf::s_TypeRecord, &TestLeaf::s_TypeRecord, true},
        {&TestDerived::s_TypeRecord, &TestLeaf::s_TypeRecord, false},
        {&TestSibling::s_TypeRecord, &TestDerived::s_TypeRecord, false},
        {&TestSibling::s_TypeRecord, &TestBase::s_TypeRecord, true},
        {&TestOther::s_TypeRecord, &TestBase::s_TypeRecord, false},
        {&TestOther::s_TypeRecord, &Object::s_TypeRecord, true},
        {&TestBase::s_TypeRecord, &Object::s_TypeRecord, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.cls->IsDerivedFrom(c.base), c.derived) << c.cls->className << " : " << c.base->className;
    // Includes the class itself: TestBase, TestDerived, TestLeaf and TestSibling.
    EXPECT_EQ(TestBase::s_TypeRecord.descendantCount, 4u);
    // A null object is of no class.
    EXPECT_EQ(dynamic_object_cast<TestBase>(nullptr), nullptr);

    dynamic_array<const TypeRecord*> derived;
    // The result starts with the class that was asked for, followed by the classes below it.
    TypeRegistry::FindAllDerivedClasses(&TestDerived::s_TypeRecord, derived);
    EXPECT_EQ(derived, (dynamic_array<const TypeRecord*>{&TestDerived::s_TypeRecord, &TestLeaf::s_TypeRecord}));
    // The second argument makes the comparison ignore case; with false the lower-case name finds
    // nothing.
    EXPECT_EQ(TypeRegistry::FindByName("testleaf", true), &TestLeaf::s_TypeRecord);
    EXPECT_EQ(TypeRegistry::FindByName("testleaf", false), nullptr);
    EXPECT_EQ(TypeRegistry::FindByClassID(902), &TestLeaf::s_TypeRecord);
}

TEST(TypeRegistry, PlaceholderIsCreatedOncePerIDAndMatchesNothing)
{
    // 777 and 778 must belong to no registered class, or the lookup would return the real record
    // instead of a placeholder.
    const TypeRecord* a = TypeRegistry::FindOrPlaceholderByClassID(777);
    const TypeRecord* b = TypeRegistry::FindOrPlaceholderByClassID(777);
    const TypeRecord* c = TypeRegistry::FindOrPlaceholderByClassID(778);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_STREQ(a->className, "[UNREGISTERED]");
    EXPECT_EQ(a->classID, 777);
    EXPECT_EQ(a->size, -1);
    EXPECT_EQ(a->factory, nullptr);
    // The plain lookup still finds nothing after a placeholder has been made for the id, so
    // callers of FindByClassID never see placeholders.
    EXPECT_EQ(TypeRegistry::FindByClassID(777), nullptr);
    // Keeps at least one object alive, so that the empty search result means no match and not
    // simply no objects.
    Object* live = CreateObjectFromCode<TestBase>();
    dynamic_array<Object*> found;
    Object::FindAllObjectsOfType(a, found, true);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(Object::ProduceFromFactory(nullptr, a, 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    Object::DestroyObject(live);
    // For a registered id the real record comes back.
    EXPECT_EQ(TypeRegistry::FindOrPlaceholderByClassID(902), &TestLeaf::s_TypeRecord);
}

namespace
{
// Two classes made from code only, below TestOther:
//   TestOther (904) -> CodeOnlyTexture (no id) -> CodeOnlyLeaf (no id)
class CodeOnlyTexture : public TestOther
{
    ORVEX_DECLARE_OBJECT_CLASS(CodeOnlyTexture, TestOther)
public:
    using TestOther::TestOther;
};
class CodeOnlyLeaf : public CodeOnlyTexture
{
    ORVEX_DECLARE_OBJECT_CLASS(CodeOnlyLeaf, CodeOnlyTexture)
public:
    using CodeOnlyTexture::CodeOnlyTexture;
};
} // namespace
// Both classes pass kNoClassID. This shared value does not count as an id conflict.
ORVEX_DEFINE_OBJECT_CLASS(CodeOnlyTexture, "CodeOnlyTexture", "", kNoClassID, false, false)
ORVEX_DEFINE_OBJECT_CLASS(CodeOnlyLeaf, "CodeOnlyLeaf", "", kNoClassID, false, true)
namespace
{
TestClassRegistrar s_CodeOnlyTexture({&CodeOnlyTexture::s_TypeRecord});
TestClassRegistrar s_CodeOnlyLeaf({&CodeOnlyLeaf::s_TypeRecord});
} // namespace

// Classes without a class id are registered beside the others: each has its
// own runtime index inside its bases' ranges, none conflicts with another,
// and no id lookup finds them.
TEST(TypeRegistry, ClassesWithoutIDGetRuntimeIndicesAndNoID)
{
    struct Case
    {
        const TypeRecord* cls;
        const TypeRecord* base;
        bool derived;
    } cases[] = {
        {&CodeOnlyTexture::s_TypeRecord, &TestOther::s_TypeRecord, true},
        {&CodeOnlyTexture::s_TypeRecord, &Object::s_TypeRecord, true},
        {&CodeOnlyLeaf::s_TypeRecord, &CodeOnlyTexture::s_TypeRecord, true},
        {&CodeOnlyLeaf::s_TypeRecord, &TestOther::s_TypeRecord, true},
        {&CodeOnlyTexture::s_TypeRecord, &CodeOnlyLeaf::s_TypeRecord, false},
        {&CodeOnlyLeaf::s_TypeRecord, &TestBase::s_TypeRecord, false},
        {&TestOther::s_TypeRecord, &CodeOnlyTexture::s_TypeRecord, false},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(c.cls->runtimeTypeIndex, kInvalidRuntimeTypeIndex) << c.cls->className;
        // The index leads back to the very same record, so no two of these classes can share one.
        EXPECT_EQ(TypeRegistry::FindByRuntimeTypeIndex(c.cls->runtimeTypeIndex), c.cls) << c.cls->className;
        EXPECT_EQ(c.cls->IsDerivedFrom(c.base), c.derived) << c.cls->className << " : " << c.base->className;
    }
    // TestOther, CodeOnlyTexture and CodeOnlyLeaf.
    EXPECT_EQ(TestOther::s_TypeRecord.descendantCount, 3u);
    // CodeOnlyTexture itself and CodeOnlyLeaf.
    EXPECT_EQ(CodeOnlyTexture::s_TypeRecord.descendantCount, 2u);
    // Two classes carry this value, yet it must not work as a key; the lookup by name below does
    // find them.
    EXPECT_EQ(TypeRegistry::FindByClassID(kNoClassID), nullptr);
    EXPECT_EQ(TypeRegistry::FindByName("CodeOnlyLeaf", false), &CodeOnlyLeaf::s_TypeRecord);
    dynamic_array<const TypeRecord*> derived;
    TypeRegistry::FindAllDerivedClasses(&CodeOnlyTexture::s_TypeRecord, derived);
    EXPECT_EQ(derived, (dynamic_array<const TypeRecord*>{&CodeOnlyTexture::s_TypeRecord, &CodeOnlyLeaf::s_TypeRecord}));
    // Registering again is harmless and reports nothing.
    LogCapture log;
    // The same record is accepted again with true; only a different record with a taken id is
    // refused.
    EXPECT_TRUE(TypeRegistry::RegisterType({&CodeOnlyLeaf::s_TypeRecord}));
    EXPECT_EQ(log.Take(), "");

    // Their objects answer type queries like any other.
    CodeOnlyLeaf* leaf = CreateObjectFromCode<CodeOnlyLeaf>();
    // Created after leaf and so has the lower id, which is why the sorted search below lists other
    // first.
    TestOther* other = CreateObjectFromCode<TestOther>();
    EXPECT_TRUE(leaf->Is<CodeOnlyTexture>());
    EXPECT_TRUE(leaf->Is<TestOther>());
    EXPECT_FALSE(other->Is<CodeOnlyTexture>());
    dynamic_array<Object*> found;
    Object::FindAllObjectsOfType(&TestOther::s_TypeRecord, found, true);
    EXPECT_EQ(std::vector<Object*>(found.begin(), found.end()), (std::vector<Object*>{other, leaf}));
    found.clear();
    // other is a plain TestOther, a base of the class searched for, so it is not in the result.
    Object::FindAllObjectsOfType(&CodeOnlyTexture::s_TypeRecord, found, true);
    EXPECT_EQ(std::vector<Object*>(found.begin(), found.end()), std::vector<Object*>{leaf});
    Object::DestroyObject(leaf);
    Object::DestroyObject(other);
}

// A second record claiming TestDerived's id 901 must be refused, and the id must go on leading to
// TestDerived.
TEST(TypeRegistry, ClassIDConflictIsRefusedWithMessage)
{
    static TypeRecord impostor = {&Object::s_TypeRecord, nullptr, "Impostor", "", 901, 8};
    LogCapture log;
    EXPECT_FALSE(TypeRegistry::RegisterType({&impostor}));
    EXPECT_NE(
        log.Take().find(
            "ClassID 901 (Impostor) conflicts with that of another class (TestDerived). Please resolve the conflict."),
        std::string::npos);
    EXPECT_EQ(TypeRegistry::FindByClassID(901), &TestDerived::s_TypeRecord);
}

namespace
{
// Several listeners share one order vector, so their entries and the object's own cleanup entry
// end up in a single sequence.
struct Listener
{
    std::vector<int32_t>* order;
    bool sawInMap = false;
};
// The lookup succeeds only while the object is still in the id map, so sawInMap proves that the
// listener ran before the id was removed.
void RecordEvent(void* user, Object* o, int32_t code)
{
    auto* l = static_cast<Listener*>(user);
    l->order->push_back(code);
    l->sawInMap = InstanceIDToLoadedObject(o->GetInstanceID()) == o;
}
} // namespace

TEST(ObjectDestruction, ListenersBeforeIDRemovalThenCleanup)
{
    std::vector<int32_t> order;
    Listener first{&order}, second{&order}, removed{&order};
    // Lets TestBase add its own entry to the same vector, so cleanup can be placed relative to the
    // listeners.
    TestBase::s_Order = &order;
    TestBase* o = CreateObjectFromCode<TestBase>();
    // Creation from code has already reset the object, once.
    EXPECT_EQ(o->resets, 1);
    InstanceID id = o->GetInstanceID();
    o->AddEvent(RecordEvent, &first);
    o->AddEvent(RecordEvent, &removed);
    o->AddEvent(RecordEvent, &second);
    o->RemoveEvent(RecordEvent, &removed);
    o->RemoveEvent(RecordEvent, &removed); // absent: ignored
    EXPECT_TRUE(o->HasEvent(RecordEvent, &first));
    EXPECT_FALSE(o->HasEvent(RecordEvent, &removed));
    Object::DestroyObject(o);
    // order is a local vector. Leaving the pointer set would make a later TestBase cleanup write
    // into a dead object.
    TestBase::s_Order = nullptr;
    // One 2 for each of the two remaining listeners, then -100 from the object's cleanup. The
    // removed listener adds nothing.
    EXPECT_EQ(order, (std::vector<int32_t>{2, 2, -100}));
    EXPECT_TRUE(first.sawInMap);
    EXPECT_TRUE(second.sawInMap);
    EXPECT_EQ(PPtrToObject(id), nullptr);
    // Destroying null does nothing.
    Object::DestroyObject(nullptr);
}

namespace
{
int s_Loads = 0;
Object* s_Loaded = nullptr;
// Stands in for loading from disk: counts each attempt and knows the id 12 only. It returns asset,
// which keeps its own negative id and is not entered in the map under 12.
Object* FakeLoad(InstanceID id)
{
    ++s_Loads;
    return id == 12 ? s_Loaded : nullptr;
}
// Records the id and mode of each call, so the test can check both that the hook ran and that it
// ran once.
std::vector<std::pair<InstanceID, int>> s_Unpersisted;
void FakeUnpersist(InstanceID id, int mode)
{
    s_Unpersisted.push_back({id, mode});
}
} // namespace

// Zero, ids found in the map and negative ids must not call the load hook. A positive id that is
// not loaded calls it once, even if nothing is found.
TEST(ObjectLookup, DereferenceLoadsOnlyPositiveIDs)
{
    ObjectPersistenceHooks hooks;
    hooks.loadObjectByID = FakeLoad;
    hooks.makeObjectUnpersistent = FakeUnpersist;
    SetObjectPersistenceHooks(hooks);
    TestBase* live = CreateObjectFromCode<TestBase>();
    TestBase* asset = CreateObjectFromCode<TestBase>();
    s_Loaded = asset;
    InstanceID liveID = live->GetInstanceID();
    // Leaves liveID as a negative id that was valid once and now has no object.
    Object::DestroyObject(live);
    struct Case
    {
        InstanceID id;
        Object* expected;
        int loads;
    } cases[] = {
        {0, nullptr, 0},      {asset->GetInstanceID(), asset, 0},
        {liveID, nullptr, 0}, // destroyed run-time object: never touches the disk
        {12, asset, 1},       {13, nullptr, 1},
    };
    for (const Case& c : cases)
    {
        // Reset for each row, because the expected count is for a single dereference.
        s_Loads = 0;
        EXPECT_EQ(PPtrToObject(c.id), c.expected) << c.id;
        EXPECT_EQ(s_Loads, c.loads) << c.id;
        // Looks only at objects in the map, so it gives null for 12 although PPtrToObject has just
        // obtained asset through the hook.
        EXPECT_EQ(InstanceIDToObjectLocked(c.id), c.id == asset->GetInstanceID() ? asset : nullptr);
    }
    // Destroying a persistent object must call makeObjectUnpersistent once, with mode 1.
    asset->SetIsPersistent(true);
    // Copied now because the object cannot be asked after it has been destroyed.
    InstanceID assetID = asset->GetInstanceID();
    s_Unpersisted.clear();
    Object::DestroyObject(asset);
    EXPECT_EQ(s_Unpersisted, (std::vector<std::pair<InstanceID, int>>{{assetID, 1}}));
    // Removes the fakes, so that later tests do not load or unpersist through them.
    SetObjectPersistenceHooks({});
}

TEST(ObjectFlags, HideFlagsKeepSevenBitsBesideLabelAndType)
{
    TestLeaf* o = CreateObjectFromCode<TestLeaf>(kMemTexture);
    // Sets every bit of the argument; only the low seven are kept, 0xFFFFFFFF & 0x7F = 0x7F. The
    // memory label, type index and persistent flag checked below must not be touched by the rest.
    o->SetHideFlags(0xFFFFFFFF);
    EXPECT_EQ(o->GetHideFlags(), 0x7Fu);
    o->SetHideFlags(kHideAndDontSave);
    EXPECT_EQ(o->GetHideFlags(), 0x3Du);
    EXPECT_EQ(o->GetMemoryLabel(), kMemTexture);
    EXPECT_EQ(o->GetRuntimeTypeIndex(), TestLeaf::s_TypeRecord.runtimeTypeIndex);
    EXPECT_FALSE(o->IsPersistent());
    o->SetIsPersistent(true);
    EXPECT_TRUE(o->IsPersistent());
    EXPECT_EQ(o->GetHideFlags(), 0x3Du);
    // Cleared before the destroy, since destroying a persistent object goes through the
    // persistence hook.
    o->SetIsPersistent(false);
    Object::DestroyObject(o);
}

TEST(ObjectLookup, FindAllObjectsOfTypeSortedByID)
{
    std::vector<Object*> made;
    // Even steps make a TestSibling and odd steps a TestLeaf, so made[1] and made[3] are the
    // leaves.
    for (int i = 0; i < 5; ++i)
        made.push_back(i % 2 ? static_cast<Object*>(CreateObjectFromCode<TestLeaf>())
                             : CreateObjectFromCode<TestSibling>());
    Object* other = CreateObjectFromCode<TestOther>();
    dynamic_array<Object*> found;
    // Finds live objects from the whole process. A TestBase object left over from another test
    // would break the comparison; other is not a TestBase and stays out.
    Object::FindAllObjectsOfType(&TestBase::s_TypeRecord, found, true);
    std::vector<Object*> expected(made.rbegin(), made.rend()); // ids decrease with creation
    EXPECT_EQ(std::vector<Object*>(found.begin(), found.end()), expected);
    dynamic_array<InstanceID> ids;
    Object::FindAllIDsOfType(&TestLeaf::s_TypeRecord, ids, true);
    // made[3] was created later, has the lower id and so comes first.
    EXPECT_EQ(ids, (dynamic_array<InstanceID>{made[3]->GetInstanceID(), made[1]->GetInstanceID()}));
    for (Object* o : made)
        Object::DestroyObject(o);
    Object::DestroyObject(other);
}

// One thread inserts and removes under a mutex while this one calls FindObject without a lock. A
// reader may miss an entry that is in flux but must never get another entry's object.
TEST(InstanceIDMap, FindWhileAnotherThreadInsertsAndRemoves)
{
    InstanceIDMap map;
    std::vector<TestBase*> objects;
    // Made-up addresses, 16 apart and never null. They are only compared, never dereferenced, so
    // nothing here may call into them.
    for (int i = 0; i < 20000; ++i)
        objects.push_back(reinterpret_cast<TestBase*>(uintptr_t(0x1000 + 16 * i)));
    std::atomic<bool> done{false};
    std::mutex mutex;
    // Inserted before the writer starts. Its odd key is never used by the writer, so it must be
    // found at every moment, even while the map changes around it.
    map.Insert(-1, objects[0]);
    std::thread writer(
        [&]
        {
            for (int i = 1; i < 20000; ++i)
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Each third step also removes the entry of the step before: i = 3 inserts -6 and
                // removes -4.
                map.Insert(-2 * i, objects[i]);
                if (i % 3 == 0)
                    map.Remove(-2 * (i - 1));
            }
            done = true;
        });
    bool wrong = false;
    while (!done)
    {
        // Samples about two hundred keys per pass, so that passes stay short and keep overlapping
        // with the writer.
        for (int i = 1; i < 20000; i += 97)
        {
            Object* o = map.FindObject(-2 * i);
            // Null is fine, as the key may not be inserted yet or may be gone already.
            if (o != nullptr && o != objects[i])
                wrong = true;
        }
        if (map.FindObject(-1) != objects[0])
            wrong = true;
    }
    writer.join();
    EXPECT_FALSE(wrong);
    for (int i = 1; i < 20000; ++i)
    {
        // Mirrors the writer: key -2 * i is gone when step i + 1 was a multiple of 3 and really
        // ran. For i = 2, step 3 removed it; i = 3 stays.
        bool removed = (i + 1) % 3 == 0 && i + 1 < 20000;
        ASSERT_EQ(map.FindObject(-2 * i), removed ? nullptr : objects[i]) << i;
    }
    size_t iterated = 0;
    for (auto it = map.begin(); it != map.end(); ++it)
        iterated += it.object() != nullptr;
    // Iteration must visit the live entries and nothing else: 20000 inserted less 6666 removed
    // leaves 13334.
    EXPECT_EQ(iterated, map.LiveCount());
}
