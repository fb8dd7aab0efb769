/*
 * Runs the persistent manager and the awake queue against small serialized files that the tests
 * build and write themselves. A path and a local ID become an instance ID, and that ID either
 * loads its object on demand through PPtrToObject or names one read ahead in a batch. Objects read
 * in a batch wait as pending copies until integration registers them and the awake queue wakes
 * them in bucket order. The recorder classes append to the static list PMRecorder::s_Awakened,
 * which the tests compare to check what woke and when. The manager, the queue hooks and that list
 * are global state, so the fixture sets them up and clears them around its tests.
 */
#include "engine/core/memory/MemoryManager.h"
#include "engine/objects/InstanceIDMap.h"
#include "engine/serialize/AwakeAfterLoadQueue.h"
#include "engine/serialize/PersistentManager.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializedFileFixture.h"

namespace
{
class PersistentManagerTest : public SerializedFileFixture
{
protected:
    void SetUp() override
    {
        SerializedFileFixture::SetUp();
        CreatePersistentManager();
        // The list is static and outlives a test, so entries from an earlier one would otherwise
        // show up in the exact comparisons below.
        PMRecorder::s_Awakened.clear();
        AwakeQueueScriptHooks hooks;
        // Pins two of the recorder classes to fixed buckets, game object 1 and transform 2; every
        // other type gets 18 from this hook.
        hooks.explicitBucket = [](const TypeRecord* type) {
            return type == &PMGameObject::s_TypeRecord ? 1 : type == &PMTransform::s_TypeRecord ? 2 : 18;
        };
        SetAwakeQueueScriptHooks(hooks);
    }
    void TearDown() override
    {
        // Live objects are collected into an array first, then destroyed one by one, so the search
        // is finished before the set of objects changes.
        dynamic_array<Object*> live;
        Object::FindAllObjectsOfType(&Object::s_TypeRecord, live, false);
        for (Object* o : live)
            Object::DestroyObject(o);
        // Comes after the live objects are gone, because destroying a persistent object changes
        // what the manager answers for its ID. Copies still pending are in no map, so the loop
        // above misses them and they are freed here.
        DestroyPersistentManager();
        // The hooks are global. AwakeQueueTest does not use this fixture and expects the default
        // buckets, so the test hooks must not stay installed.
        SetAwakeQueueScriptHooks(AwakeQueueScriptHooks());
        SerializedFileFixture::TearDown();
    }

    // Serializes a temporary T whose m_Value is set, so a test can later tell by the value which
    // stored object it got back.
    template <typename T> static std::vector<uint8_t> Bytes(int32_t value)
    {
        auto o = MakeObject<T>();
        o->m_Value = value;
        return WriteObject(*o);
    }
    // SerTestBase bytes whose reference points at (fileID, pathID).
    static std::vector<uint8_t> ReferenceBytes(int32_t fileID, int64_t pathID)
    {
        auto o = MakeObject<SerTestBase>();
        std::vector<uint8_t> bytes = WriteObject(*o);
        // The reference takes up the last 12 bytes of the object: a 4-byte file ID, then an 8-byte
        // path ID. This holds only while the reference is the last thing SerTestBase writes.
        // memcpy is used because the offsets need not be aligned.
        memcpy(&bytes[bytes.size() - 12], &fileID, 4);
        memcpy(&bytes[bytes.size() - 8], &pathID, 8);
        return bytes;
    }

    // "level": 1 game object, 2 transform, 3 texture, 4 material, 5 behaviour,
    // 6 a reference to local 4, 7 a reference into "shared" (1, 1), 8 a
    // reference to an external the file does not list (2, 1).
    // "shared": 1 texture.
    void WriteLevel()
    {
        m_Trees.clear();
        // The types keep raw pointers into m_Trees, so the vector must not reallocate while the
        // files are being built. Seven trees are added, six for "level" and one for "shared";
        // raise the 8 before adding more than one further type.
        m_Trees.reserve(8);
        SerializedFileBuilder level;
        auto addType = [&](SerializedFileBuilder& b, Object& prototype)
        {
            m_Trees.push_back(BuildTree(prototype));
            SerializedFileBuilder::Type t;
            t.classID = prototype.GetTypeRecord()->classID;
            t.tree = &m_Trees.back();
            b.types.push_back(t);
            // The index of the type just added, which addObject stores as typeIndex. The first
            // type of a builder gets 0.
            return static_cast<uint32_t>(b.types.size() - 1);
        };
        auto addObject = [&](SerializedFileBuilder& b, int64_t id, uint32_t type, std::vector<uint8_t> bytes)
        {
            SerializedFileBuilder::ObjectEntry o;
            o.localID = id;
            o.typeIndex = type;
            o.bytes = std::move(bytes);
            b.objects.push_back(o);
        };
        // The prototype is a temporary that lives until the end of this statement, long enough for
        // addType to build the tree from it.
        addObject(level, 1, addType(level, *MakeObject<PMGameObject>()), Bytes<PMGameObject>(1));
        addObject(level, 2, addType(level, *MakeObject<PMTransform>()), Bytes<PMTransform>(2));
        uint32_t texture = addType(level, *MakeObject<PMTexture>());
        addObject(level, 3, texture, Bytes<PMTexture>(3));
        addObject(level, 4, addType(level, *MakeObject<PMMaterial>()), Bytes<PMMaterial>(4));
        addObject(level, 5, addType(level, *MakeObject<PMBehaviour>()), Bytes<PMBehaviour>(5));
        // One type entry serves the three reference objects below, so its index is kept instead of
        // calling addType again.
        uint32_t reference = addType(level, *MakeObject<SerTestBase>());
        // File ID 0 means the file that holds the reference, 1 is the first entry of its
        // externals, and 2 is already past the end of this one-entry list.
        addObject(level, 6, reference, ReferenceBytes(0, 4));
        addObject(level, 7, reference, ReferenceBytes(1, 1));
        addObject(level, 8, reference, ReferenceBytes(2, 1));
        SerializedFileBuilder::External shared;
        // Has to name the same file as m_Shared: the test on writing references expects the
        // manager to match the two and answer file ID 1.
        shared.path = m_Dir + "/shared";
        level.externals.push_back(shared);
        m_Level = WriteFile("level", level.Build());

        SerializedFileBuilder sharedFile;
        addObject(sharedFile, 1, addType(sharedFile, *MakeObject<PMTexture>()), Bytes<PMTexture>(11));
        m_Shared = WriteFile("shared", sharedFile.Build());
    }

    // A member, so that the trees outlive the addType calls that hand out pointers to them.
    std::vector<TypeTree> m_Trees;
    // Paths returned by WriteFile; empty until WriteLevel has run.
    std::string m_Level, m_Shared;
};

TEST_F(PersistentManagerTest, PathsAndInstanceIDs)
{
    PersistentManager& pm = GetPersistentManager();
    int32_t a = pm.InsertPathName("Assets/Level", true);
    // Lookup ignores case, and the spelling inserted first is the one that is kept and returned.
    EXPECT_EQ(pm.InsertPathName("assets/LEVEL", true), a);
    EXPECT_EQ(pm.PathIndexToPathName(a), "Assets/Level");
    // With false the path is only looked up. Asking twice shows that a failed lookup does not add
    // it.
    EXPECT_EQ(pm.InsertPathName("unknown", false), -1);
    EXPECT_EQ(pm.InsertPathName("unknown", false), -1);

    InstanceID first = pm.InstanceIDForPathAndLocalID("Assets/Level", 10);
    // New IDs go up in steps of 2: the first is 2 and the next, for another path, is 4. Asking
    // again for a known pair returns its old ID, even when the path differs in case.
    EXPECT_EQ(first, 2);
    EXPECT_EQ(pm.InstanceIDForPathAndLocalID("other", 1), 4);
    EXPECT_EQ(pm.InstanceIDForPathAndLocalID("ASSETS/level", 10), 2);
    PersistentObjectID pid;
    EXPECT_TRUE(pm.InstanceIDToObjectID(4, pid));
    EXPECT_EQ(pid.localID, 1);
    // 6 has not been handed out yet. The failed lookup also resets the output, so pid no longer
    // holds the result for 4.
    EXPECT_FALSE(pm.InstanceIDToObjectID(6, pid));
    EXPECT_EQ(pid.fileIndex, -1);

    pm.GetRemapper().SetPreallocatedRange(100, 200, 3);
    // Inside the preallocated range the ID is computed from the local ID: 100 + 2 * 7 = 114. The
    // reverse lookup gets back (114 - 100) / 2 = 7 in file 3.
    EXPECT_EQ(pm.ObjectIDToInstanceID({3, 7}), 114);
    ASSERT_TRUE(pm.InstanceIDToObjectID(114, pid));
    EXPECT_EQ(pid.fileIndex, 3);
    EXPECT_EQ(pid.localID, 7);
    pm.GetRemapper().SetPreallocatedRange(0, 0, -1);
}

TEST_F(PersistentManagerTest, PathRemapKeepsTheFirstReplacement)
{
    WriteLevel();
    PersistentManager& pm = GetPersistentManager();
    pm.SetPathRemap("Virtual/Level", m_Level.c_str());
    pm.SetPathRemap("virtual/level", m_Shared.c_str()); // kept out: the path is already remapped
    SerializedFile* file = pm.FindSerializedFile("Virtual/Level");
    ASSERT_NE(file, nullptr);
    // Eight objects identify "level"; "shared" has one, so a second remap that won would show
    // here.
    EXPECT_EQ(file->GetObjects().size(), 8u);
    EXPECT_EQ(pm.FindSerializedFile("Virtual/None"), nullptr);
}

TEST_F(PersistentManagerTest, ObjectsLoadOnFirstUseAndResolveTheirReferences)
{
    WriteLevel();
    PersistentManager& pm = GetPersistentManager();
    // Asking for the ID does not load anything; the object is read by the PPtrToObject call that
    // follows.
    InstanceID refID = pm.InstanceIDForPathAndLocalID(m_Level.c_str(), 6);
    Object* loaded = PPtrToObject(refID);
    ASSERT_NE(loaded, nullptr);
    auto* ref = static_cast<SerTestBase*>(loaded);
    EXPECT_TRUE(ref->IsPersistent());
    // The stored pair (0, 4) was turned into the same instance ID that a lookup by path and local
    // ID gives.
    EXPECT_EQ(ref->m_Target.GetInstanceID(), pm.InstanceIDForPathAndLocalID(m_Level.c_str(), 4));
    EXPECT_EQ(PPtrToObject(refID), loaded); // the second call finds it live

    // Dereferencing the reference loads the material and wakes it after loading.
    Object* material = PPtrToObject(ref->m_Target.GetInstanceID());
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(static_cast<PMRecorder*>(material)->m_Value, 4);
    // The reference object loaded earlier leaves no entry in the list. The number after the colon
    // is not m_Value, which is 4 for this material.
    EXPECT_EQ(PMRecorder::s_Awakened, (std::vector<std::string>{"PMMaterial:3"}));

    // A reference into the external file, and one to a file the list lacks.
    auto* external = static_cast<SerTestBase*>(PPtrToObject(pm.InstanceIDForPathAndLocalID(m_Level.c_str(), 7)));
    ASSERT_NE(external, nullptr);
    auto* sharedTexture = static_cast<PMRecorder*>(PPtrToObject(external->m_Target.GetInstanceID()));
    ASSERT_NE(sharedTexture, nullptr);
    // 11 proves that the external file was used: local ID 1 in "level" is the game object with
    // value 1.
    EXPECT_EQ(sharedTexture->m_Value, 11);
    auto* dangling = static_cast<SerTestBase*>(PPtrToObject(pm.InstanceIDForPathAndLocalID(m_Level.c_str(), 8)));
    ASSERT_NE(dangling, nullptr);
    // A file ID past the externals list becomes instance ID 0, while the object holding the
    // reference still loads.
    EXPECT_EQ(dangling->m_Target.GetInstanceID(), 0);

    // Local ID 99 gets an instance ID although the file has no such object; the failure shows only
    // when it is loaded.
    EXPECT_EQ(PPtrToObject(pm.InstanceIDForPathAndLocalID(m_Level.c_str(), 99)), nullptr);
    EXPECT_EQ(PPtrToObject(-8), nullptr);
    EXPECT_EQ(PPtrToObject(0), nullptr);
}

TEST_F(PersistentManagerTest, WholeFileWakesInBucketOrder)
{
    WriteLevel();
    PersistentManager& pm = GetPersistentManager();
    // The result is true on failure: false here for a file that loads, true below for one that
    // does not exist.
    EXPECT_FALSE(pm.LoadAndAwakeFile(m_Level.c_str()));
    EXPECT_EQ(PMRecorder::s_Awakened, (std::vector<std::string>{"PMGameObject:3", "PMTransform:3", "PMTexture:3",
                                                                "PMMaterial:3", "PMBehaviour:3"}));
    // This call integrates what it reads, so nothing is left waiting as it is after
    // LoadFileObjectsWithProgress.
    EXPECT_EQ(pm.GetPendingCount(), 0u);
    EXPECT_NE(InstanceIDToLoadedObject(pm.InstanceIDForPathAndLocalID(m_Level.c_str(), 2)), nullptr);
    EXPECT_TRUE(pm.LoadAndAwakeFile((m_Dir + "/absent").c_str()));
}

TEST(AwakeQueueTest, ClassesFallIntoTheirBuckets)
{
    // The test classes must be registered before the table is built, since its rows take their
    // type records from the registry.
    RegisterSerializeTestClasses();
    struct
    {
        const TypeRecord* type;
        int bucket;
    } cases[] = {
        {TypeRegistry::FindByClassID(kClassID_GameObject), 1},
        {TypeRegistry::FindByClassID(kClassID_Transform), 2},
        {&PMTexture::s_TypeRecord, 3},
        {&PMMaterial::s_TypeRecord, 5},
        {&SerTestBase::s_TypeRecord, 7},
        {&PMBehaviour::s_TypeRecord, 17},
        {TypeRegistry::FindByClassID(kClassID_Behaviour), 14},         // any other component
        {TypeRegistry::FindByClassID(kClassID_DelayedCallManager), 0}, // a game manager
    };
    for (auto& c : cases)
    {
        // Stops before className is read through a null record; the expected bucket tells which
        // row failed.
        ASSERT_NE(c.type, nullptr) << c.bucket;
        EXPECT_EQ(AwakeAfterLoadQueue::DetermineBucket(c.type), c.bucket) << c.type->className;
    }
}

TEST_F(PersistentManagerTest, ObjectsReadOnTheLoadingSideWaitUntilIntegrated)
{
    WriteLevel();
    PersistentManager& pm = GetPersistentManager();
    LoadProgress progress;
    // Starts outside the range of progress values, so the check below proves that the load wrote
    // to it.
    float reported = -1;
    progress.output = &reported;
    int64_t locals[] = {1, 2, 5};
    InstanceID ids[3] = {};
    // With false the objects get ordinary instance IDs. The call fills ids in the order of locals,
    // so ids[1] is the transform.
    EXPECT_FALSE(pm.LoadFileObjectsWithProgress(m_Level.c_str(), locals, ids, 3, false, progress));
    EXPECT_EQ(reported, 1.0f);                            // a total of 0 reports 1
    EXPECT_EQ(InstanceIDToLoadedObject(ids[1]), nullptr); // read, not yet in the map
    ASSERT_NE(pm.FindReadyObject(ids[1]), nullptr);

    // The main thread asks for one of them before the batch is integrated.
    Object* transform = PPtrToObject(ids[1]);
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(PMRecorder::s_Awakened, (std::vector<std::string>{"PMTransform:3"}));
    // Using the object took it out of the pending set, so the batch integration below cannot
    // handle it a second time.
    EXPECT_EQ(pm.FindPendingObject(ids[1]), nullptr);

    dynamic_array<InstanceID> queue(kMemTempAlloc);
    pm.QueueLoadedObjectsForIntegration(queue);
    // Two of the three are left, the game object and the behaviour. The check must stop the test
    // on failure, because queue[0] is read next.
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0], ids[0]); // game objects before behaviours
    AwakeAfterLoadQueue awake(kMemTempAlloc);
    pm.MoveLoadedObjectsToAwakeQueue(queue.data(), queue.size(), awake);
    // The objects are handed to the queue, then registered, then woken, in that order.
    awake.RegisterObjects();
    awake.AwakeAll(kAwakeAfterFileLoad);
    // The transform stays first and appears once: it woke when it was asked for, ahead of its
    // bucket order.
    EXPECT_EQ(PMRecorder::s_Awakened, (std::vector<std::string>{"PMTransform:3", "PMGameObject:3", "PMBehaviour:3"}));
}

// The loading side decides what a batch reads before it reads it; the main
// thread may register one of those objects in between. Neither the second read
// nor the integration of a copy may put a new object in the registered one's
// place (the registered one would be left to no one).
TEST_F(PersistentManagerTest, AnObjectRegisteredMeanwhileIsNeitherReadAgainNorReplaced)
{
    WriteLevel();
    PersistentManager& pm = GetPersistentManager();
    const InstanceID texture = pm.InstanceIDForPathAndLocalID(m_Level.c_str(), 3);
    Object* live = PPtrToObject(texture);
    ASSERT_NE(live, nullptr);
    // The loading-side lookup returns the registered object itself instead of reading the file
    // again.
    EXPECT_EQ(pm.FindOrLoadObjectOnThread(texture), live);
    EXPECT_EQ(pm.GetPendingCount(), 0u) << "no second copy waits for integration";

    // A copy already read when the id gets taken: integrating it, one by one
    // or all at once, keeps the object that is registered.
    for (bool one : {true, false})
    {
        SCOPED_TRACE(one ? "one" : "all");
        const InstanceID material = pm.InstanceIDForPathAndLocalID(m_Level.c_str(), 4);
        int64_t local = 4;
        InstanceID id = 0;
        LoadProgress progress;
        EXPECT_FALSE(pm.LoadFileObjectsWithProgress(m_Level.c_str(), &local, &id, 1, false, progress));
        ASSERT_EQ(id, material);
        ASSERT_NE(pm.FindReadyObject(material), nullptr);
        // Producing an object with an explicit ID registers it at once, so a live object and a
        // pending copy now share the same ID.
        Object* registered = Object::ProduceFromFactory(&Object::s_TypeRecord, &PMMaterial::s_TypeRecord, material,
                                                        kMemBaseObject, kCreateObjectDefault);
        ASSERT_EQ(InstanceIDToLoadedObject(material), registered);
        if (one)
        {
            // The single-object call is entered with the integration lock taken; IntegratePending
            // is called without it.
            pm.LockIntegration();
            EXPECT_EQ(pm.IntegrateLoadedObject(material), registered);
        }
        else
            pm.IntegratePending();
        EXPECT_EQ(InstanceIDToLoadedObject(material), registered);
        EXPECT_EQ(pm.GetPendingCount(), 0u);
        // Gives up the ID so that the second pass can read a pending copy and register a new
        // object under it again.
        Object::DestroyObject(registered);
    }
}

// A load whose objects were read but never integrated (the player quit in
// between) leaves them in no map: shut-down frees them, and a later use reads
// them again.
TEST_F(PersistentManagerTest, ObjectsOfALoadThatWasNeverIntegratedAreFreedAtShutDown)
{
    WriteLevel();
    PersistentManager& pm = GetPersistentManager();
    int64_t locals[] = {1, 3, 4};
    InstanceID ids[3] = {};
    LoadProgress progress;
    EXPECT_FALSE(pm.LoadFileObjectsWithProgress(m_Level.c_str(), locals, ids, 3, false, progress));
    ASSERT_EQ(pm.GetPendingCount(), 3u);
    Object* pending = pm.FindPendingObject(ids[0]);
    ASSERT_NE(pending, nullptr);
    // Copied now, because the pending object is gone after DestroyPendingObjects and must not be
    // touched then.
    const MemoryLabel label = pending->GetMemoryLabel();
    // Counted while the three copies still exist, so the drop measured later is exactly theirs.
    const int64_t before = MemoryManagerInstance().GetLabelStatistics(label).count;

    EXPECT_EQ(pm.DestroyPendingObjects(), 3u);
    EXPECT_EQ(pm.GetPendingCount(), 0u);
    // One block per stand-in object: three fewer under their label.
    EXPECT_EQ(MemoryManagerInstance().GetLabelStatistics(label).count, before - 3);
    for (InstanceID id : ids)
        EXPECT_EQ(InstanceIDToLoadedObject(id), nullptr) << id;
    EXPECT_TRUE(PMRecorder::s_Awakened.empty()) << "nothing of the discarded load wakes";
    // Discarding a pending copy does not mark its ID as destroyed, unlike DestroyObject on a live
    // object, so local 3 loads afresh with its value.
    Object* again = PPtrToObject(ids[1]);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(static_cast<PMRecorder*>(again)->m_Value, 3);

    // What is still pending when the manager itself goes is freed with it
    // (the fixture's tear-down destroys the manager with this copy waiting).
    EXPECT_FALSE(pm.LoadFileObjectsWithProgress(m_Level.c_str(), locals + 2, ids + 2, 1, false, progress));
    // Keep this at the end: integrating or discarding the copy here would leave nothing for the
    // manager's destruction to free.
    EXPECT_EQ(pm.GetPendingCount(), 1u);
}

TEST_F(PersistentManagerTest, PreallocatedIDsFollowTheLocalIDs)
{
    WriteLevel();
    PersistentManager& pm = GetPersistentManager();
    pm.GetRemapper().SetHighestID(10);
    int64_t locals[] = {1, 2, 5};
    InstanceID ids[3] = {};
    LoadProgress progress;
    progress.total = 3;
    EXPECT_FALSE(pm.LoadFileObjectsWithProgress(m_Level.c_str(), locals, ids, 3, true, progress));
    // IDs are spaced by local ID, not by position in the batch: 12 + 2 * local gives 14, 16 and 22
    // for 1, 2 and 5. Locals 3 and 4 leave the gap at 18 and 20.
    EXPECT_EQ(std::vector<InstanceID>(ids, ids + 3), (std::vector<InstanceID>{14, 16, 22}));
    // The highest ID moves up to the last one used, so IDs handed out later do not collide with
    // this batch.
    EXPECT_EQ(pm.GetRemapper().GetHighestID(), 22);
    pm.IntegratePending();
    EXPECT_NE(InstanceIDToLoadedObject(16), nullptr);
}

TEST_F(PersistentManagerTest, NestedLoadIsRefusedWithItsMessage)
{
    auto prototype = MakeObject<PMNested>();
    TypeTree tree = BuildTree(*prototype);
    SerializedFileBuilder b;
    SerializedFileBuilder::Type t;
    t.classID = 961;
    t.tree = &tree;
    b.types.push_back(t);
    SerializedFileBuilder::ObjectEntry first, second;
    first.localID = 1;
    first.bytes = std::vector<uint8_t>(12, 0);
    int64_t pathID = 2;
    // Bytes 0 to 3 stay zero, the file ID of the same file, and bytes 4 to 11 get path ID 2, so
    // the first object refers to the second.
    memcpy(&first.bytes[4], &pathID, 8);
    second.localID = 2;
    second.bytes = std::vector<uint8_t>(12, 0);
    b.objects = {first, second};
    std::string path = WriteFile("nested", b.Build());
    // Has to exist before the load, since the message is logged while the first object is being
    // read.
    LogCapture log;
    auto* nested =
        static_cast<PMNested*>(PPtrToObject(GetPersistentManager().InstanceIDForPathAndLocalID(path.c_str(), 1)));
    ASSERT_NE(nested, nullptr);
    // Only the nested request is refused: it yields null, and the outer object still loads.
    EXPECT_EQ(nested->m_Seen, nullptr);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], "Recursive Serialization is not supported. You can't dereference a PPtr while loading. "
                               "(Constructors of C# classes may not load objects either. See stacktrace.)");
}

TEST_F(PersistentManagerTest, UnusedFilesCloseUnlessAnObjectWasDestroyed)
{
    WriteLevel();
    PersistentManager& pm = GetPersistentManager();
    Object* texture = PPtrToObject(pm.InstanceIDForPathAndLocalID(m_Level.c_str(), 3));
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(pm.FindSerializedFile(m_Shared.c_str()), nullptr);
    // Saved before the destroy call, after which the texture pointer is dangling.
    InstanceID textureID = texture->GetInstanceID();
    Object::DestroyObject(texture);
    EXPECT_FALSE(pm.CanLoadObject(textureID));
    pm.UnloadUnusedSerializedFiles();
    int32_t level = pm.InsertPathName(m_Level.c_str(), false);
    int32_t shared = pm.InsertPathName(m_Shared.c_str(), false);
    // The file entry is looked at under the manager's lock, and only the result of the test leaves
    // the locked section.
    pm.Lock();
    bool levelOpen = pm.OpenFileByIndex(level).unpersistent != nullptr;
    pm.Unlock();
    EXPECT_TRUE(levelOpen);
    (void)shared;
    // The destroyed object is not loaded again.
    EXPECT_EQ(PPtrToObject(textureID), nullptr);
}

TEST_F(PersistentManagerTest, LoadErrorsAreExplained)
{
    auto source = MakeObject<SerTestBase>();
    TypeTree tree;
    std::vector<uint8_t> bytes = OneObjectFile(17, *source, tree).Build();
    // Changes the version in a file built as 17: 18 gives the message about a higher version,
    // while 1 below ends in the general one.
    bytes[11] = 18;
    std::string tooNew = WriteFile("new", bytes);
    bytes[11] = 1;
    std::string broken = WriteFile("broken", bytes);
    PersistentManager& pm = GetPersistentManager();
    EXPECT_EQ(pm.GetFileLoadError(tooNew.c_str()),
              ("Failed to load '" + tooNew +
               "' because its serialized file version is higher than what this version of Orvex supports.")
                  .c_str());
    EXPECT_EQ(pm.GetFileLoadError(broken.c_str()), ("Unknown error occurred while loading '" + broken + "'.").c_str());
    // A file that does not exist gives an empty text, so an empty result does not mean that the
    // file can be loaded.
    EXPECT_TRUE(pm.GetFileLoadError((m_Dir + "/absent").c_str()).empty());
}

TEST_F(PersistentManagerTest, WritingReferencesNeedsACurrentWriteFile)
{
    WriteLevel();
    PersistentManager& pm = GetPersistentManager();
    InstanceID sharedTexture = pm.InstanceIDForPathAndLocalID(m_Shared.c_str(), 1);
    int32_t fileID = -1;
    int64_t localID = -1;
    // Without a current write file both outputs become 0, the null reference; the -1 start values
    // show that they are really written.
    pm.InstanceIDToLocalReference(sharedTexture, &fileID, &localID);
    EXPECT_EQ(fileID, 0);
    EXPECT_EQ(localID, 0);
    int32_t level = pm.InsertPathName(m_Level.c_str(), true);
    ASSERT_NE(pm.FindSerializedFile(m_Level.c_str()), nullptr);
    pm.SetCurrentWriteFile(level);
    pm.InstanceIDToLocalReference(sharedTexture, &fileID, &localID);
    EXPECT_EQ(fileID, 1); // the level already lists the shared file first
    EXPECT_EQ(localID, 1);
    // The path needs no file behind it: an ID can be handed out and written as a reference without
    // opening anything.
    InstanceID elsewhere = pm.InstanceIDForPathAndLocalID("elsewhere", 9);
    pm.InstanceIDToLocalReference(elsewhere, &fileID, &localID);
    EXPECT_EQ(fileID, 2); // appended to the write file's externals
    EXPECT_EQ(localID, 9);
    // Back to no write file, the state in which the first call of this test returned a null
    // reference.
    pm.SetCurrentWriteFile(-1);
}
} // namespace
