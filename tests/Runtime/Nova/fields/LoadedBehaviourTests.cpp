// Script behaviours read from a serialized file carry their script fields:
// the persistent manager produces the behaviour, the scripting side attaches
// the script instance, and the file reader compares the stored tree with the
// script's and reads with the binary or the converting read.
#include <unistd.h>

#include <cstdio>

#include "engine/files/AsyncReadManager.h"
#include "engine/files/FileHelpers.h"
#include "engine/files/VirtualFileSystem.h"
#include "engine/serialize/PersistentManager.h"
#include "engine/serialize/SerializedFile.h"
#include "tests/Runtime/Nova/fields/ScriptFieldTestFixture.h"
#include "tests/support/LogCapture.h"
#include "tools/serialize/SerializedFileBuilder.h"

using namespace game;

namespace
{
// The class and cache the next produced behaviour gets. They are globals because the hook is a
// plain function with no argument to carry them; Load() sets both before each load.
ScriptingClassPtr s_AttachClass = nullptr;
NovaScriptCache* s_AttachCache = nullptr;

// Runs when the persistent manager produces a behaviour, so the script instance exists by the time
// the script fields are read. The cast is unchecked: the behaviours in these files must be created
// as ScriptHost.
void AttachScriptOnProduce(Object* behaviour, InstanceID, Object*)
{
    static_cast<ScriptHost*>(behaviour)->AttachScript(s_AttachClass, s_AttachCache);
}

// Writes small serialized files into a temporary directory and loads them through the real
// persistent manager. It owns the directory and the objects loaded from it.
class LoadedBehaviourTest : public ScriptFieldTest
{
protected:
    void SetUp() override
    {
        ScriptFieldTest::SetUp();
        CreateVirtualFileSystem();
        CreateAsyncReadManager();
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/orvex-script-XXXXXX";
        m_Dir = mkdtemp(pattern);
        // Created after the file system and the read manager, and destroyed before them in
        // TearDown.
        CreatePersistentManager();
        PersistentManagerScriptHooks hooks;
        hooks.setupBehaviour = &AttachScriptOnProduce;
        SetPersistentManagerScriptHooks(hooks);
    }
    void TearDown() override
    {
        // Takes things down from the top: the hosts made by the test, the loaded objects while
        // their manager still exists, the hook, then the manager and the read manager. The
        // directory is deleted before the virtual file system goes.
        ScriptFieldTest::TearDown();
        for (Object* o : m_Loaded)
            Object::DestroyObject(o);
        SetPersistentManagerScriptHooks(PersistentManagerScriptHooks());
        DestroyPersistentManager();
        DestroyAsyncReadManager();
        DeletePathRecursive(m_Dir.c_str());
        DestroyVirtualFileSystem();
    }
    // A file whose local id 1 is `stored`'s behaviour with its script fields
    // and its stored type tree; the script reference points at local id 2.
    std::string WriteBehaviourFile(const char* name, ScriptHost& stored, const TypeTree& tree,
                                   const std::vector<uint8_t>* bytesOverride = nullptr, Object* extra = nullptr)
    {
        SerializedFileBuilder b;
        // Declared outside the if below because the builder's type entry keeps a pointer to it,
        // which must stay valid until Build().
        TypeTree extraTree(kMemTypeTree);
        SerializedFileBuilder::Type t;
        t.classID = kClassID_NovaBehaviour;
        // Index 0 is the first entry of b.scriptTypes, added near the end as {0, 2}: file 0,
        // meaning this file, and local id 2. No object with that id is written.
        t.scriptTypeIndex = 0;
        t.tree = &tree;
        // The behaviour's type and the extra object's type get different hashes, 1 and 2.
        t.typeHash[0] = 1;
        b.types.push_back(t);
        SerializedFileBuilder::ObjectEntry o;
        o.localID = 1;
        // An override lets a test store bytes that differ from what the host would write, such as
        // extra ones at the end or a patched reference, while the tree stays the same.
        o.bytes = bytesOverride ? *bytesOverride : Write(stored);
        b.objects.push_back(o);
        if (extra)
        {
            // Local id 3: another object the script field refers to.
            extraTree = BuildTree(*extra);
            SerializedFileBuilder::Type et;
            et.classID = extra->GetTypeRecord()->classID;
            et.tree = &extraTree;
            et.typeHash[0] = 2;
            b.types.push_back(et);
            SerializedFileBuilder::ObjectEntry eo;
            eo.localID = 3;
            // The behaviour's type was pushed first and has index 0, so the extra object's type is
            // index 1.
            eo.typeIndex = 1;
            eo.bytes = WriteObject(*extra);
            b.objects.push_back(eo);
        }
        b.scriptTypes.push_back({0, 2});
        std::vector<uint8_t> bytes = b.Build();
        std::string path = m_Dir + "/" + name;
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        return path;
    }
    // Loads local id 1 of the file with the given script. The globals must be set first, because
    // asking for the object is what makes the manager produce it and call the hook. Returns null
    // if nothing was loaded or the object is not a ScriptHost.
    ScriptHost* Load(const std::string& path, ScriptingClassPtr script, NovaScriptCache* cache)
    {
        s_AttachClass = script;
        s_AttachCache = cache;
        Object* loaded = PPtrToObject(GetPersistentManager().InstanceIDForPathAndLocalID(path.c_str(), 1));
        if (loaded)
            m_Loaded.push_back(loaded);
        return dynamic_object_cast<ScriptHost>(loaded);
    }

    std::string m_Dir;
    // Objects the persistent manager made. They are kept apart from m_Objects, which holds those
    // the tests created themselves.
    std::vector<Object*> m_Loaded;
};
} // namespace

TEST_F(LoadedBehaviourTest, ScriptFieldsAreReadWithTheLayoutTheFileStores)
{
    // One capture spans both loads, so the check at the end covers the binary and the converting
    // read.
    LogCapture log;
    // Same layout: the binary read.
    ScriptHost* golden = MakeHost<Golden>();
    golden->As<Golden>()->count = 41;
    golden->As<Golden>()->word = Ref<System::String>(ScriptingStringNew("file"));
    golden->As<Golden>()->raw = MakeArray<uint8_t>({1, 2, 3, 4, 5});
    TypeTree goldenTree = BuildTree(*golden);
    NovaScriptCache goldenCache(Golden::StaticClass());
    ScriptHost* same = Load(WriteBehaviourFile("same", *golden, goldenTree), Golden::StaticClass(), &goldenCache);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->As<Golden>()->count, 41);
    EXPECT_EQ(ScriptingStringToUTF8(same->As<Golden>()->word.get()), "file");
    ASSERT_TRUE(same->As<Golden>()->raw.get());
    EXPECT_EQ(same->As<Golden>()->raw->get_Length(), 5);

    // Another layout: the converting read, under the script class's renames.
    RegisterFieldRename("Reshaped", "oldName", "renamed");
    ScriptHost* stored = MakeHost<Stored>();
    stored->As<Stored>()->count = 3;
    stored->As<Stored>()->oldName = 8;
    stored->As<Stored>()->tail = 6;
    TypeTree storedTree = BuildTree(*stored);
    NovaScriptCache reshapedCache(Reshaped::StaticClass());
    // The file describes Stored while the attached script is Reshaped, so the trees differ. count
    // changes from int to float on the way, and oldName is found through the rename registered
    // above.
    ScriptHost* converted =
        Load(WriteBehaviourFile("converted", *stored, storedTree), Reshaped::StaticClass(), &reshapedCache);
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->As<Reshaped>()->count, 3.0f);
    EXPECT_EQ(converted->As<Reshaped>()->renamed, 8);
    EXPECT_EQ(converted->As<Reshaped>()->tail, 6);
    ClearFieldRenames();
    EXPECT_EQ(log.Take().find("different serialization layout"), std::string::npos) << log.Take();
}

namespace
{
// Stands in for the function that names a behaviour's script; it gives the same name for any
// object.
CoreString NameTheGoldenScript(Object&)
{
    return CoreString("Tests.Golden");
}
} // namespace

TEST_F(LoadedBehaviourTest, ABehaviourReadShortOfItsBytesIsReportedWithItsScriptWhenKnown)
{
    ScriptHost* golden = MakeHost<Golden>();
    TypeTree tree = BuildTree(*golden);
    NovaScriptCache cache(Golden::StaticClass());
    std::vector<uint8_t> bytes = Write(*golden);
    bytes.insert(bytes.end(), 4, 0); // four bytes the layout does not read
    struct Case
    {
        // Null means that no naming function is installed, and the message then has to say that
        // the script is unknown.
        BehaviourScriptNameFunction name;
        const char* said;
    };
    const Case cases[] = {
        {nullptr, "A script behaviour (script unknown or not yet loaded) has a different serialization layout"},
        {&NameTheGoldenScript, "A script behaviour (probably Tests.Golden?) has a different serialization layout"},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SetBehaviourScriptNameFunction(c.name);
        LogCapture log;
        // Each case gets its own file, short0 and short1, and so its own path and instance ID. The
        // second case therefore loads a new object instead of meeting the first one again.
        std::string file = "short" + std::to_string(n++);
        ASSERT_TRUE(Load(WriteBehaviourFile(file.c_str(), *golden, tree, &bytes), Golden::StaticClass(), &cache));
        std::string text = log.Take();
        EXPECT_NE(text.find(c.said), std::string::npos) << text;
        // The file holds bytes.size() bytes, of which the last four were added above, so the
        // layout reads bytes.size() - 4. Both numbers have to appear in the message.
        EXPECT_NE(text.find("(Read " + std::to_string(bytes.size() - 4) + " bytes but expected " +
                            std::to_string(bytes.size()) + " bytes)"),
                  std::string::npos)
            << text;
    }
    // The naming function is global and would otherwise stay installed for later tests.
    SetBehaviourScriptNameFunction(nullptr);
}

TEST_F(LoadedBehaviourTest, ReferencesInScriptFieldsResolveToObjectsOfTheFile)
{
    ScriptHost* linked = MakeHost<Linked>();
    TypeTree tree = BuildTree(*linked);
    std::vector<uint8_t> bytes = Write(*linked);
    // The reference is stored as (file 0 = this file, local id 3).
    int32_t fileID = 0;
    int64_t pathID = 3;
    // other is Linked's only field, so its reference takes the last 12 bytes: 4 for the file ID,
    // starting 12 from the end, then 8 for the path ID, starting 8 from the end. A field added
    // after it in Linked would break these offsets.
    memcpy(&bytes[bytes.size() - 12], &fileID, 4);
    memcpy(&bytes[bytes.size() - 8], &pathID, 8);
    ::GameObject* prototype = MakeGameObject();
    NovaScriptCache cache(Linked::StaticClass());
    // The prototype is written as local id 3, the object the patched reference names.
    std::string path = WriteBehaviourFile("linked", *linked, tree, &bytes, prototype);
    ScriptHost* loaded = Load(path, Linked::StaticClass(), &cache);
    ASSERT_TRUE(loaded);
    oe::GameObject* other = loaded->As<Linked>()->other.get();
    ASSERT_NE(other, nullptr);
    // The field holds a managed wrapper; the engine object behind it is what carries the instance
    // ID to compare.
    Object* target = static_cast<Object*>(GetCachedPtrFromScriptingWrapper(other));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetInstanceID(), GetPersistentManager().InstanceIDForPathAndLocalID(path.c_str(), 3));
    // Resolving the reference loaded this object too, but Load() recorded only the behaviour, so
    // it is added here for TearDown to destroy.
    m_Loaded.push_back(PPtrToObject(target->GetInstanceID()));
}
