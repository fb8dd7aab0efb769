// Script behaviours read from a serialized file carry their script fields:
// the persistent manager produces the behaviour, the scripting side attaches
// the script instance, and the file reader compares the stored tree with the
// script's and reads with the binary or the converting read.
#include <unistd.h>

#include <cstdio>

#include "engine/loading/AsyncReadManager.h"
#include "engine/loading/FileHelpers.h"
#include "engine/loading/VirtualFileSystem.h"
#include "engine/serialize/PersistentManager.h"
#include "tests/objects/LogCapture.h"
#include "tests/serialize_script/ScriptFieldTestFixture.h"
#include "tools/serialize/SerializedFileBuilder.h"

using namespace game;

namespace
{
// The hook is a plain function pointer with no argument for test data, so the class and cache to
// attach travel in these two variables. Load sets them just before the read that fires the hook.
ScriptingClassPtr s_AttachClass = nullptr;
NovaScriptCache* s_AttachCache = nullptr;

// The cast is unchecked, so whatever behaviour is produced while this hook is installed has to be
// a ScriptHost.
void AttachScriptOnProduce(Object* behaviour, InstanceID, Object*)
{
    static_cast<ScriptHost*>(behaviour)->AttachScript(s_AttachClass, s_AttachCache);
}

// Adds to the script field fixture what a read from disk needs: a temporary directory, the file
// system, the async read manager and a persistent manager with the attach hook.
class LoadedBehaviourTest : public ScriptFieldTest
{
protected:
    void SetUp() override
    {
        ScriptFieldTest::SetUp();
        CreateVirtualFileSystem();
        CreateAsyncReadManager();
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/orvex-script-XXXXXX";
        m_Dir = mkdtemp(pattern);
        CreatePersistentManager();
        PersistentManagerScriptHooks hooks;
        hooks.setupBehaviour = &AttachScriptOnProduce;
        SetPersistentManagerScriptHooks(hooks);
    }
    void TearDown() override
    {
        ScriptFieldTest::TearDown();
        // Loaded objects are destroyed while the persistent manager that produced them still
        // exists.
        for (Object* o : m_Loaded)
            Object::DestroyObject(o);
        // An empty hook table replaces the one from SetUp, so AttachScriptOnProduce is not called
        // for behaviours of later tests.
        SetPersistentManagerScriptHooks(PersistentManagerScriptHooks());
        // The managers go down in the reverse of their creation order, with the file system last.
        DestroyPersistentManager();
        DestroyAsyncReadManager();
        DeletePathRecursive(m_Dir.c_str());
        DestroyVirtualFileSystem();
    }
    // A file whose local id 1 is `stored`'s behaviour with its script fields
    // and its stored type tree; the script reference points at local id 2.
    std::string WriteBehaviourFile(const char* name, ScriptHost& stored, const TypeTree& tree)
    {
        SerializedFileBuilder b;
        SerializedFileBuilder::Type t;
        t.classID = kClassID_NovaBehaviour;
        // Index into b.scriptTypes, whose single entry is pushed further down.
        t.scriptTypeIndex = 0;
        // Only the address is stored, so the tree has to stay alive until Build has run.
        t.tree = &tree;
        t.typeHash[0] = 1;
        b.types.push_back(t);
        SerializedFileBuilder::ObjectEntry o;
        // Load asks for local id 1, so the two have to change together.
        o.localID = 1;
        o.bytes = Write(stored);
        b.objects.push_back(o);
        b.scriptTypes.push_back({0, 2});
        std::vector<uint8_t> bytes = b.Build();
        std::string path = m_Dir + "/" + name;
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        return path;
    }
    // Resolving the instance id reads the object from the file, and the hook attaches the script
    // on the way. The result is null when nothing was loaded or when the object is not a
    // ScriptHost.
    ScriptHost* Load(const std::string& path, ScriptingClassPtr script, NovaScriptCache* cache)
    {
        s_AttachClass = script;
        s_AttachCache = cache;
        Object* loaded = PPtrToObject(GetPersistentManager().InstanceIDForPathAndLocalID(path.c_str(), 1));
        // Recorded before the cast, so TearDown destroys the object even if it turns out to have
        // another type.
        if (loaded)
            m_Loaded.push_back(loaded);
        return dynamic_object_cast<ScriptHost>(loaded);
    }

    std::string m_Dir;
    std::vector<Object*> m_Loaded;
};
} // namespace

TEST_F(LoadedBehaviourTest, ScriptFieldsAreReadWithTheLayoutTheFileStores)
{
    // Created ahead of both loads, so the check at the end covers the binary and the converting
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
    ScriptHost* converted = Load(WriteBehaviourFile("converted", *stored, storedTree), Reshaped::StaticClass(),
                                 &reshapedCache);
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->As<Reshaped>()->count, 3.0f);
    EXPECT_EQ(converted->As<Reshaped>()->renamed, 8);
    EXPECT_EQ(converted->As<Reshaped>()->tail, 6);
    // Renames are registered globally and would otherwise carry over into later tests.
    ClearFieldRenames();
    EXPECT_EQ(log.Take().find("different serialization layout"), std::string::npos) << log.Take();
}
