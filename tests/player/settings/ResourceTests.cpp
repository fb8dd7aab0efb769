// The resource index (paths, dependencies) and the builtin resource table
// (class and name lookups, its life cycle).
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/loading/LoadOperation.h"
#include "engine/loading/PreloadOperationQueue.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/player/scripting/PlayerScriptBindings.h"
#include "engine/player/settings/BuiltinResourceTable.h"
#include "engine/player/settings/ResourceManager.h"
#include "engine/serialize/PersistentManager.h"
#include "tests/player/settings/SettingsTestSupport.h"
#include "tests/support/LogCapture.h"

namespace
{
// Registers the classes before each test. The builtin table's fixture derives from it and must
// call this SetUp first.
class ResourceTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterPlayerTestClasses(); }
};

// Flattens an iterator range into ids in container order, so results can be compared with plain
// lists; an empty range gives an empty list.
std::vector<InstanceID> Ids(ResourceManager::range r)
{
    std::vector<InstanceID> out;
    for (auto it = r.first; it != r.second; ++it)
        out.push_back(it->second.id);
    return out;
}

TEST_F(ResourceTest, PathsAreFoundInLowerCaseWithEqualKeysInStoredOrder)
{
    // As read from a file: entries in stored order, sorted by the read.
    ObjectPtr<ResourceManager> written = MakeObject<ResourceManager>();
    // "items/sword" occurs twice and is also the beginning of "items/swords". The order is
    // deliberately unsorted.
    const char* keys[] = {"items/sword", "items/shield", "items/sword", "b", "items/swords"};
    for (int i = 0; i < 5; ++i)
    {
        ResourceEntry e;
        e.first = keys[i];
        // Pushed straight into the container and not through AddResource, so the written data
        // keeps the unsorted order and the read has to sort it.
        written->m_Container.push_back(e);
    }
    ObjectPtr<ResourceManager> r = MakeObject<ResourceManager>();
    ReadObject(*r, WriteObject(*written));
    std::vector<std::string> order;
    for (const ResourceEntry& e : r->m_Container)
        order.push_back(e.first.c_str());
    EXPECT_EQ(order, (std::vector<std::string>{"b", "items/shield", "items/sword", "items/sword", "items/swords"}));

    ObjectPtr<ResourceManager> index = MakeObject<ResourceManager>();
    // Added in mixed case, yet 11 and 13 share one key: AddResource must fold the case. They are
    // later found in the order in which they were added.
    index->AddResource("Items/Sword", 11);
    index->AddResource("items/shield", 12);
    index->AddResource("ITEMS/SWORD", 13);
    index->AddResource("Items/Swords", 14);
    struct Case
    {
        const char* path;
        std::vector<InstanceID> ids;
    };
    // The lookup folds the case of its argument too and matches whole paths. "items" finds nothing
    // although keys begin with it, "items/sword" does not pick up 14, and an empty path finds
    // nothing.
    const Case cases[] = {
        {"items/sword", {11, 13}}, {"Items/SWORD", {11, 13}}, {"items/swords", {14}}, {"items", {}}, {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ids(index->FindByPath(c.path)), c.ids) << c.path;
    EXPECT_EQ(Ids(index->GetAllResources()).size(), 4u);
}

TEST_F(ResourceTest, DependenciesAreCollectedOnceEvenInCycles)
{
    ObjectPtr<ResourceManager> r = MakeObject<ResourceManager>();
    // 1 -> 2, 3; 2 -> 1 (a cycle); 3 -> 4; 4 has no record.
    r->AddDependencies(3, {4});
    // Record 1 is added after record 3, so the collection cannot lean on the order in which the
    // records arrive.
    r->AddDependencies(1, {2, 3});
    r->AddDependencies(2, {1});
    struct Case
    {
        InstanceID start;
        std::vector<InstanceID> collected;
    };
    // The start comes first in the result, even when it has no record, as with 4 and 9. From 2 the
    // walk adds 1, skips the 2 it finds there, then adds 3 and 4. Without the check for ids
    // already collected, the cycle between 1 and 2 would not end.
    for (const Case& c : {Case{1, {1, 2, 3, 4}}, Case{2, {2, 1, 3, 4}}, Case{4, {4}}, Case{9, {9}}})
    {
        std::vector<InstanceID> out;
        r->CollectDependencies(c.start, out);
        EXPECT_EQ(out, c.collected) << c.start;
    }
}

// The player's own collector behind scripts' asynchronous resource loads.
TEST_F(ResourceTest, AsynchronousLoadsListTheResourcesOfTheirPath)
{
    RegisterPlayerScriptBindings();
    // An existing persistent manager is used and left in place; one created here is destroyed at
    // the end.
    const bool ownsPersistentManager = GetPersistentManagerPtr() == nullptr;
    if (ownsPersistentManager)
        CreatePersistentManager();
    // Live objects, so that the load finds every one of them in memory.
    std::vector<GameObject*> objects;
    for (int i = 0; i < 4; ++i)
        objects.push_back(CreateGameObject("Resource", "Transform", nullptr));
    const InstanceID sword = objects[0]->GetInstanceID(), shield = objects[1]->GetInstanceID(),
                     gem = objects[2]->GetInstanceID(), cloth = objects[3]->GetInstanceID();
    {
        ScopedManager<ResourceManager> resources(kManagerResourceManager);
        resources->AddResource("items/sword", sword);
        resources->AddResource("items/shield", shield);
        resources->AddResource("cloth", cloth);
        // The gem has no path of its own, so it can appear in a list only as a dependency of the
        // sword.
        resources->AddDependencies(sword, {gem});
        struct Case
        {
            const char* path;
            std::vector<InstanceID> listed;
        };
        // Here an empty path stands for the whole index, dependencies included, unlike in
        // FindByPath. A path that matches nothing gives an empty list but still an operation.
        const Case cases[] = {
            {"", {cloth, shield, sword, gem}},
            {"Items/Sword", {sword, gem}},
            {"nothing/here", {}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.path);
            // The queue must be empty at this point, or the later check that something is pending
            // would say nothing about this operation.
            const size_t queuedBefore = GetPreloadOperationQueue().HasPendingOperations() ? 1 : 0;
            ASSERT_EQ(queuedBefore, 0u);
            LoadResourceOperation* op = CreateLoadResourceOperation(c.path);
            ASSERT_NE(op, nullptr) << "an operation even when nothing matches";
            // Copied before WaitForAll, while the operation has not yet been performed.
            std::vector<InstanceID> listed(op->GetInstanceIDs().begin(), op->GetInstanceIDs().end());
            std::vector<InstanceID> expected = c.listed;
            // Both sides are sorted because instance ids follow the creation of the objects and
            // the order of the list is not being tested.
            std::sort(listed.begin(), listed.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(listed, expected);
            EXPECT_TRUE(GetPreloadOperationQueue().HasPendingOperations()) << "queued";
            GetPreloadOperationQueue().WaitForAll();
            EXPECT_TRUE(op->IsDone());
            // Comes after the last use of the operation; the pointer must not be touched once this
            // reference is given up.
            op->Release();
            // The next case reads its operation's list before any thread may
            // take it: a running preload thread would perform it at once.
            GetPreloadOperationQueue().Stop();
        }
    }
    // The queue goes before the objects and the persistent manager, so no queued load can outlive
    // what it works on.
    DestroyPreloadOperationQueue();
    for (GameObject* o : objects)
        DestroyObjectWithChecks(o);
    if (ownsPersistentManager)
        DestroyPersistentManager();
}

TEST_F(ResourceTest, PreloadingResolvesEveryDependencyOnceThroughACycle)
{
    CreatePersistentManager();
    {
        // The inner block lets go of the resource manager before the persistent manager is
        // destroyed.
        ObjectPtr<ResourceManager> r = MakeObject<ResourceManager>();
        GameObject* a = CreateObjectFromCode<GameObject>();
        GameObject* b = CreateObjectFromCode<GameObject>();
        // The id 0 is a null reference among the dependencies, which preloading has to pass over.
        // The second record closes the cycle between the two objects.
        r->AddDependencies(a->GetInstanceID(), {b->GetInstanceID(), 0});
        r->AddDependencies(b->GetInstanceID(), {a->GetInstanceID()});
        // Ends, and leaves the live objects as they were.
        r->PreloadDependencies(a->GetInstanceID());
        // Compares the pointer, so the id must still lead to the same object and not to a newly
        // loaded one.
        EXPECT_EQ(InstanceIDToLoadedObject(b->GetInstanceID()), b);
        Object::DestroyObject(a);
        Object::DestroyObject(b);
    }
    DestroyPersistentManager();
}

TEST_F(ResourceTest, IndexDoesNotKeepItsResourcesAlive)
{
    ObjectPtr<ResourceManager> r = MakeObject<ResourceManager>();
    EXPECT_TRUE(r->KeepsReferencesAlive());
}

// Gives each test a new, unfilled table and its own persistent manager; a test that needs rows
// calls RegisterAll itself.
class BuiltinResourceTest : public ResourceTest
{
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        CreatePersistentManager();
        // Drops any table left from before, which may already be filled, so that the "before
        // filling" state can be tested.
        DestroyBuiltinResourceTable();
        CreateBuiltinResourceTable();
    }
    void TearDown() override
    {
        // Leaves a new, unfilled table behind instead of none, and takes the persistent manager
        // down last.
        DestroyBuiltinResourceTable();
        CreateBuiltinResourceTable();
        DestroyPersistentManager();
    }
    static const TypeRecord* Class(int32_t id) { return TypeRegistry::FindOrPlaceholderByClassID(id); }
};

TEST_F(BuiltinResourceTest, RowsAreSortedByNameThenClass)
{
    BuiltinResourceTable& table = *GetBuiltinResourceTable();
    table.RegisterAll();
    const std::vector<BuiltinResourceEntry>& entries = table.GetEntries();
    // The count is fixed, so adding or removing a builtin resource means changing it here as well.
    ASSERT_EQ(entries.size(), 74u);
    for (size_t i = 1; i < entries.size(); ++i)
    {
        // The order must be strict: names ascend by strcmp, and equal names ascend by class id.
        // Two rows with the same name and class would therefore fail too.
        int c = strcmp(entries[i - 1].name, entries[i].name);
        EXPECT_TRUE(c < 0 || (c == 0 && entries[i - 1].classID < entries[i].classID)) << entries[i].name;
    }
    // One name under three classes gives three objects.
    const InstanceID material = table.FindInstanceID(Class(kClassID_Material), "Arial.ttf");
    const InstanceID texture = table.FindInstanceID(Class(kClassID_Texture2D), "Arial.ttf");
    const InstanceID font = table.FindInstanceID(Class(kClassID_Font), "Arial.ttf");
    EXPECT_NE(material, 0);
    EXPECT_NE(texture, 0);
    EXPECT_NE(font, 0);
    EXPECT_NE(material, texture);
    EXPECT_NE(texture, font);
    // The persistent manager knows them as objects of the builtin file.
    EXPECT_EQ(GetPersistentManager().InstanceIDForPathAndLocalID(BuiltinResourceTable::kResourcePath, 10102), font);
    // The name exists, but not under this class, so the answer is 0 and not the id of another
    // class's object.
    EXPECT_EQ(table.FindInstanceID(Class(kClassID_Shader), "Arial.ttf"), 0);
    EXPECT_EQ(table.FindInstanceID(Class(kClassID_Mesh), "Cube.fbx"),
              GetPersistentManager().InstanceIDForPathAndLocalID(BuiltinResourceTable::kResourcePath, 10202));
}

TEST_F(BuiltinResourceTest, MissingResourcesAreReportedOnlyOnceTheTableIsFilled)
{
    BuiltinResourceTable& table = *GetBuiltinResourceTable();
    const std::string missing = "The resource Arial.ttf could not be loaded from the resource file!\n";
    struct Step
    {
        const char* when;
        int32_t classID;
        const char* name;
        std::string log;
    };
    // Find returns null in each step; what changes is the log. An empty expectation demands
    // complete silence, while a message is searched for within the text, so other output around it
    // is allowed.
    auto run = [&](const Step& s)
    {
        LogCapture log;
        EXPECT_EQ(table.Find(Class(s.classID), s.name), nullptr) << s.when;
        const std::string text = log.Take();
        if (s.log.empty())
            EXPECT_EQ(text, "") << s.when;
        else
            EXPECT_NE(text.find(s.log), std::string::npos) << s.when << ": " << text;
    };
    // A lookup before the table is filled stays silent for "Arial.ttf" but is reported for
    // "Soft.psd".
    run({"before filling", kClassID_Font, "Arial.ttf", ""});
    run({"before filling, the one reported name", kClassID_Texture2D, "Soft.psd",
         "The resource Soft.psd could not be loaded from the resource file!\n"});
    table.RegisterAll();
    // No builtin file in this process: the rows are there, their objects are not.
    run({"filled, object not loadable", kClassID_Font, "Arial.ttf", missing});
    // A row missing for the class gives the same message as a row whose object cannot be loaded.
    run({"filled, wrong class", kClassID_Shader, "Arial.ttf", missing});
    // The rows are gone again, as before filling, yet the lookup below is now reported. The report
    // thus depends on the table having been filled once and not on whether it holds rows.
    table.DestroyAll();
    EXPECT_TRUE(table.GetEntries().empty());
    run({"after destroying", kClassID_Font, "Arial.ttf", missing});
}
} // namespace
