// The script manager: the class tables it rebuilds, the common core-library
// classes, the maps between engine classes and managed classes, and the
// script assets that resolve their classes through it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/NovaManager.h"
#include "Runtime/Nova/NovaScript.h"
#include "Runtime/Nova/NovaScriptCache.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/classes/CommonScriptingClasses.h"
#include "Runtime/Nova/classes/ModuleClassHandleTables.h"
#include "Runtime/Nova/classes/ScriptingClassLookup.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "core/objects/Component.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/objects/GameObject.h"
#include "engine/transfer/ReferenceRemapTransfer.h"
#include "tests/Runtime/Nova/NovaTestBehaviour.h"
#include "tests/Runtime/Nova/NovaTestClasses.h"
#include "tests/Runtime/Nova/ScriptClasses.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"

using namespace novatests;

namespace
{
// Creates a script asset and resolves its class at once, so the returned script already has a
// cache kind. Init takes the name, the namespace and then the assembly, the reverse of this
// helper's own parameters. The caller must destroy the script: each one holds a reference on its
// class's cache, and tests in this file compare those counts exactly.
NovaScript* MakeScript(const char* assembly, const char* ns, const char* name)
{
    NovaScript* script = CreateObjectFromCode<NovaScript>();
    script->Init(CoreString(), CoreString(name), CoreString(ns), CoreString(assembly), false);
    script->ResolveClass();
    return script;
}

TEST(ScriptManager, FillsTheCommonClassesAndTheCoreTable)
{
    const CommonScriptingClasses& c = GetCommonScriptingClasses();
    const struct
    {
        ScriptingClassPtr klass;
        const char* ns;
        const char* name;
    } classes[] = {
        {c.systemObject, "System", "Object"},
        {c.int32, "System", "Int32"},
        {c.single, "System", "Single"},
        {c.string, "System", "String"},
        {c.iEnumerator, "System.Collections", "IEnumerator"},
        {c.fixedBufferAttribute, "System.Runtime.CompilerServices", "FixedBufferAttribute"},
        {c.attributeUsageAttribute, "System", "AttributeUsageAttribute"},
        {c.iList, "System.Collections", "IList"},
        {c.iDictionary, "System.Collections", "IDictionary"},
        {c.enumClass, "System", "Enum"},
    };
    // Each entry is checked by name and namespace, not only against null, so a field filled from
    // the wrong lookup fails as well.
    for (const auto& e : classes)
    {
        // The fatal form stops the test here, since the next two lines read the class's name and
        // namespace.
        ASSERT_NE(e.klass, nullptr) << e.name;
        EXPECT_STREQ(ScriptingClassGetName(e.klass), e.name);
        EXPECT_STREQ(ScriptingClassGetNamespace(e.klass), e.ns);
    }
    // Compared by pointer: asking the runtime for the one-dimensional array class of Single must
    // give the same class object that the table holds.
    EXPECT_EQ(c.singleArray, ScriptingArrayClassGet(c.single, 1));
    EXPECT_STREQ(ScriptingMethodGetName(c.iEnumeratorMoveNext), "MoveNext");
    EXPECT_STREQ(ScriptingMethodGetName(c.iDisposableDispose), "Dispose");
    EXPECT_EQ(c.engineCoreImage, ScriptingClassGetImage(OrvexEngine::Object::StaticClass()));

    const CoreModuleClassHandles& core = GetCoreModuleClassHandles();
    EXPECT_EQ(core.object, OrvexEngine::Object::StaticClass());
    EXPECT_EQ(core.novaBehaviour, OrvexEngine::NovaBehaviour::StaticClass());
    EXPECT_EQ(core.scriptableObject, OrvexEngine::ScriptableObject::StaticClass());
    EXPECT_EQ(core.tile, nullptr) << "its module is not among the opened assemblies";
    EXPECT_EQ(&GetCoreModuleClassHandles(), &core) << "built once";
}

// A start-up builds the core table once for its assemblies and finds every
// entry it must: it reports no lookup, not even the tile class, whose module
// is not among the opened assemblies (that entry stays null).
TEST(ScriptManager, AStartUpBuildsTheCoreTableOnceAndReportsNoLookup)
{
    NovaManager& manager = GetNovaManager();
    // The capture has to exist before AwakeAfterLoad, because the lookups in question are reported
    // during that call.
    LogCapture log;
    manager.AwakeAfterLoad(kAwakeLoadedFromFile);
    std::vector<std::string> lookups;
    // Only lookup reports are collected, so other start-up messages do not fail the test.
    // Comparing the list with an empty one, instead of testing a flag, prints the offending
    // messages on failure.
    for (const std::string& m : log.messages)
        if (m.find("Unable to find") != std::string::npos)
            lookups.push_back(m);
    EXPECT_EQ(lookups, std::vector<std::string>{});

    const CoreModuleClassHandles& core = GetCoreModuleClassHandles();
    EXPECT_EQ(core.tile, nullptr);
    const struct
    {
        ScriptingClassPtr klass;
        const char* name;
    } found[] = {
        {core.serializePrivateVariables, "SerializePrivateVariables"},
        {core.assetBundleCreateRequest, "AssetBundleCreateRequest"},
        {core.assetBundleRequest, "AssetBundleRequest"},
    };
    for (const auto& e : found)
    {
        ASSERT_NE(e.klass, nullptr) << e.name;
        EXPECT_STREQ(ScriptingClassGetName(e.klass), e.name);
    }
    // The name alone would not show that the class was linked to its base, so the parent chain is
    // checked too.
    EXPECT_TRUE(ScriptingClassIsSubclassOf(core.assetBundleRequest, core.asyncOperation));
    // Asked again with the same assemblies, the table is the one built and
    // nothing is looked up (or reported) again.
    const size_t reported = log.messages.size();
    // Two things prove that nothing was rebuilt: the table keeps its address, and the number of
    // captured messages stays at the value taken just before this call.
    RebuildScriptingClassTables();
    EXPECT_EQ(&GetCoreModuleClassHandles(), &core);
    EXPECT_EQ(log.messages.size(), reported) << log.Take();
    // The start-up rebuilt the class maps: the suite's game objects take
    // their test wrapper class again, as the environment set it.
    SetScriptClassForNativeType(&GameObject::s_TypeRecord, GameObjectWrapper::StaticClass());
}

// The callbacks are registered as plain function addresses and cannot carry state, so they share
// this list. The test clears it before registering them, and each callback appends one entry,
// which makes the list the order of the calls.
std::vector<std::string> s_StartUpOrder;
// Writes one of two strings depending on whether the core table is filled when it runs. A single
// expected entry therefore checks both its place in the order and that the classes were ready by
// then.
void RecordSetupFirst()
{
    // The classes are set up by now: the core table and the class maps.
    s_StartUpOrder.push_back(GetCoreModuleClassHandles().asyncOperation != nullptr ? "setup with classes"
                                                                                   : "setup without classes");
}
void RecordSetupSecond()
{
    s_StartUpOrder.push_back("setup second");
}
void RecordDomainReloaded()
{
    s_StartUpOrder.push_back("domain reloaded");
}

// The script manager's own set-up list runs, in registration order, once the
// script classes are set up and before the engine hears of the reloaded domain.
TEST(ScriptManager, ItsSetupCallbacksRunOnceTheClassesAreSetUpBeforeTheDomainIsAnnounced)
{
    s_StartUpOrder.clear();
    // The order of these two registrations is part of the test: the expected list has the first
    // callback's entry ahead of the second's.
    ASSERT_TRUE(ScriptManagerSetupCallbacks().Register(&RecordSetupFirst));
    ASSERT_TRUE(ScriptManagerSetupCallbacks().Register(&RecordSetupSecond));
    ASSERT_TRUE(GetEngineEventCallbacks().scriptDomainReloaded().Register(&RecordDomainReloaded));
    GetNovaManager().AwakeAfterLoad(kAwakeLoadedFromFile);
    // The lists are global, so the callbacks are taken out again before the results are compared.
    // Left in, they would run and append to the list at the next AwakeAfterLoad of another test.
    ScriptManagerSetupCallbacks().Unregister(&RecordSetupFirst);
    ScriptManagerSetupCallbacks().Unregister(&RecordSetupSecond);
    GetEngineEventCallbacks().scriptDomainReloaded().Unregister(&RecordDomainReloaded);
    // AwakeAfterLoad has rebuilt the class maps, which drops the test wrapper class of GameObject.
    // Any test that calls it must set the wrapper again before it ends.
    SetScriptClassForNativeType(&GameObject::s_TypeRecord, GameObjectWrapper::StaticClass());
    EXPECT_EQ(s_StartUpOrder, (std::vector<std::string>{"setup with classes", "setup second", "domain reloaded"}));
    EXPECT_FALSE(ScriptManagerSetupCallbacks().Contains(&RecordSetupFirst));
}

TEST(ScriptManager, MapsEngineClassesToManagedClassesAndBack)
{
    NovaManager& manager = GetNovaManager();
    manager.AwakeAfterLoad(kAwakeLoadedFromFile);
    // An engine class without a managed class of its own takes its nearest base's.
    EXPECT_EQ(manager.GetScriptClassForEngineType(&NovaTestBehaviour::s_TypeRecord),
              OrvexEngine::Behaviour::StaticClass());
    EXPECT_EQ(manager.GetScriptClassForEngineType(&NovaBehaviour::s_TypeRecord),
              OrvexEngine::NovaBehaviour::StaticClass());
    // NovaManager has no closer managed class on its way up, so the search for the nearest base
    // ends at the managed Object.
    EXPECT_EQ(manager.GetScriptClassForEngineType(&NovaManager::s_TypeRecord), OrvexEngine::Object::StaticClass());
    EXPECT_EQ(manager.FindNativeTypeForClass(OrvexEngine::Component::StaticClass()), &Orvex::Component::s_TypeRecord);
    // The primitives map to the engine-wide records that messages carry.
    EXPECT_EQ(manager.FindNativeTypeForClass(GetCommonScriptingClasses().int32), &kTypeRecordInt);
    EXPECT_EQ(manager.FindNativeTypeForClass(GetCommonScriptingClasses().single), &kTypeRecordFloat);
    // The way back does not climb to a base as the forward lookup does: Recorder is a behaviour
    // script, yet the answer is null and not the record of NovaBehaviour. A null class also gives
    // null.
    EXPECT_EQ(manager.FindNativeTypeForClass(Recorder::StaticClass()), nullptr);
    EXPECT_EQ(manager.FindNativeTypeForClass(nullptr), nullptr);
    SetScriptClassForNativeType(&GameObject::s_TypeRecord, GameObjectWrapper::StaticClass());
}

TEST(ScriptManager, ScriptAssetsResolveTheirClassesAndShareCaches)
{
    struct Case
    {
        const char* assembly;
        const char* ns;
        const char* name;
        int32_t kind;
    };
    // The second row leaves out the .dll ending and still resolves, so both spellings of an
    // assembly name work. An unknown class and an unknown assembly give the same kind, while a
    // class that is found but cannot be used gets a kind that says why.
    const Case cases[] = {
        {"NovaTests.dll", "NovaTests", "Recorder", kScriptClassBehaviour},
        {"NovaTests", "NovaTests", "Settings", kScriptClassScriptableObject},
        {"NovaTests.dll", "NovaTests", "Missing", kScriptClassMissing},
        {"Elsewhere.dll", "NovaTests", "Recorder", kScriptClassMissing},
        {"NovaTests.dll", "NovaTests", "PlainClass", kScriptClassNotDerived},
        {"NovaTests.dll", "NovaTests", "AbstractScript", kScriptClassAbstract},
    };
    for (const Case& c : cases)
    {
        NovaScript* script = MakeScript(c.assembly, c.ns, c.name);
        EXPECT_EQ(script->GetCacheKind(), c.kind) << c.assembly << " " << c.name;
        // Each script goes before the next is made. A Recorder script left over from this loop
        // would add to the reference count checked below.
        Object::DestroyObject(script);
    }

    NovaScript* a = MakeScript("NovaTests.dll", "NovaTests", "Recorder");
    // The second script of the same class must pick up the cache that the first one made, which
    // the pointer comparison below confirms.
    NovaScript* b = MakeScript("NovaTests.dll", "NovaTests", "Recorder");
    NovaScriptCache* shared = a->GetScriptCache();
    EXPECT_EQ(b->GetScriptCache(), shared);
    EXPECT_EQ(shared->refCount.load(), 3) << "the registry and both scripts";
    // Resolving again must not take a second reference for the same script. The count stays at 3;
    // a missing release of the old reference would make it 4.
    b->ResolveClass();
    EXPECT_EQ(a->GetScriptCache(), shared);
    EXPECT_EQ(shared->refCount.load(), 3);
    // One holder leaves, so the count goes from 3 to 2: the registry and the remaining script.
    Object::DestroyObject(b);
    EXPECT_EQ(shared->refCount.load(), 2);
    EXPECT_EQ(GetNovaManager().FindScriptForClass(Recorder::StaticClass()), a) << "destroyed scripts are skipped";
    // A script is found by its bare class name or by its namespace and class name. A longer name
    // that merely ends in the full name does not match, as the third lookup shows.
    EXPECT_EQ(GetNovaManager().FindScriptByClassName("Recorder"), a);
    EXPECT_EQ(GetNovaManager().FindScriptByClassName("NovaTests.Recorder"), a);
    EXPECT_EQ(GetNovaManager().FindScriptByClassName("Other.NovaTests.Recorder"), nullptr);
    EXPECT_EQ(a->GetScriptFullClassName(), "NovaTests.Recorder");
    Object::DestroyObject(a);
    // Destroying the last script leaves the registry as the only holder. It does not keep the
    // cache alive on its own, so the lookup by key finds nothing.
    EXPECT_EQ(GetNovaManager().FindScriptCache(NovaScriptCache::KeyFor(Recorder::StaticClass())), nullptr)
        << "the registry lets go with the last holder";

    NovaScript* bare = MakeScript("NovaTests.dll", "", "Recorder");
    // With an empty namespace the full name is the class name alone, without a leading dot.
    EXPECT_EQ(bare->GetScriptFullClassName(), "Recorder");
    Object::DestroyObject(bare);
}

// A script freed without the clean-up pass, as a reader frees what it read,
// still lets go of its cache: the registry drops it and its memory is back.
TEST(ScriptManager, AScriptFreedWithoutCleanUpReleasesItsCache)
{
    const uint64_t key = NovaScriptCache::KeyFor(Settings::StaticClass());
    // Precondition: no other script may hold this class's cache. Otherwise freeing the one script
    // below would leave the entry in the registry and the final checks would mean nothing.
    ASSERT_EQ(GetNovaManager().FindScriptCache(key), nullptr);
    // Taken before the script exists, so that anything the cache allocates under this label must
    // be given back by the end for the figures to match.
    const MemoryLabelStatistics before = MemoryManagerInstance().GetLabelStatistics(kMemScriptManager);
    // Goes through the type's own factory in loading mode, the way a reader creates an object, and
    // not through CreateObjectFromCode as the other tests do.
    Object* object = NovaScript::s_TypeRecord.factory(kMemBaseObject, kCreateObjectForLoading);
    NovaScript* script = static_cast<NovaScript*>(object);
    script->Init(CoreString(), CoreString("Settings"), CoreString("NovaTests"), CoreString("NovaTests.dll"), false);
    script->ResolveClass();
    ASSERT_EQ(script->GetCacheKind(), kScriptClassScriptableObject);
    ASSERT_NE(GetNovaManager().FindScriptCache(key), nullptr);
    // No DestroyObject here, so nothing but the destruction of the script itself can release the
    // cache reference.
    Object::DestructAndFree(object);
    EXPECT_EQ(GetNovaManager().FindScriptCache(key), nullptr);
    const MemoryLabelStatistics after = MemoryManagerInstance().GetLabelStatistics(kMemScriptManager);
    // Count and bytes are both compared: an equal count could hide a block of another size, and
    // equal bytes a different number of blocks.
    EXPECT_EQ(after.count, before.count);
    EXPECT_EQ(after.bytes, before.bytes);
}

TEST(ScriptManager, ScriptAndTextAssetsKeepTheirStoredFields)
{
    // The length is passed because the text has a zero byte inside: a, zero, 0xFF, a space and the
    // four letters of text make 8 bytes. The round trip shows that the text is neither cut at the
    // zero nor altered for not being valid UTF-8.
    const CoreString bytes("a\0\xff text", 8);
    NovaScript* stored = CreateObjectFromCode<NovaScript>();
    stored->Init(bytes, CoreString("Outer/Inner"), CoreString("Game.Ui"), CoreString("Game.dll"), true);
    stored->SetExecutionOrder(-5);
    const std::vector<uint8_t> data = WriteObject(*stored);
    // Reads into a second, fresh object, so a field that was not stored or not read shows up as a
    // default value.
    NovaScript* loaded = CreateObjectFromCode<NovaScript>();
    ReadObject(*loaded, data);
    EXPECT_EQ(loaded->GetText(), bytes);
    EXPECT_EQ(loaded->GetScriptClassName(), "Outer/Inner");
    EXPECT_EQ(loaded->GetNameSpace(), "Game.Ui");
    EXPECT_EQ(loaded->GetAssemblyName(), "Game.dll");
    EXPECT_EQ(loaded->GetExecutionOrder(), -5);
    EXPECT_TRUE(loaded->IsEditorScript());
    // The full name puts a dot after the namespace and keeps the slash of the nested class name.
    // It is built from the stored fields: ResolveClass is not called in this test.
    EXPECT_EQ(loaded->GetScriptFullClassName(), "Game.Ui.Outer/Inner");
    Object::DestroyObject(stored);
    Object::DestroyObject(loaded);
}

TEST(ScriptCache, KeepsTheCallbacksTheEngineCanCallAndReportsTheOthersOnce)
{
    LogCapture log;
    // Build only makes the cache; it enters the registry further down, through
    // RegisterScriptCache. The messages are reported during this call, so the capture comes first.
    NovaScriptCache* cache = NovaScriptCache::Build(WrongSignatures::StaticClass(), nullptr, 0);
    ASSERT_EQ(cache->kind, kScriptClassBehaviour);
    EXPECT_EQ(cache->methods[kSlotUpdate], nullptr);
    EXPECT_EQ(cache->methods[kSlotLateUpdate], nullptr);
    // A static method is dropped silently: there is no text for FixedUpdate in the expected list,
    // and the message count below would reveal one.
    EXPECT_EQ(cache->methods[kSlotFixedUpdate], nullptr) << "static methods are not callbacks";
    EXPECT_EQ(cache->methods[kSlotOnRenderImage], nullptr);
    // Take hands out the joined text but leaves the messages in place, which the count of messages
    // below relies on.
    const std::string all = log.Take();
    const char* expected[] = {
        "Script error (WrongSignatures): Update() can not be a coroutine.",
        "Script error (WrongSignatures): LateUpdate() can not take parameters.",
        "Script error (WrongSignatures): OnRenderImage.\nThe function must have exactly 2 parameters.\nThe function "
        "will be ignored.",
        "Script error: OnTransformParentChanged\nThe message must have 0 or 1 parameters.\nThe message will be "
        "ignored.",
        "Script error: OnTransformChildrenChanged\nThe message may not have any parameters.\nThe message will be "
        "ignored.",
    };
    for (const char* text : expected)
        EXPECT_NE(all.find(text), std::string::npos) << text << "\nin:\n" << all;
    // The search above accepts the texts in any order and would miss extra ones. The count closes
    // that gap: five texts are expected, so a sixth message fails here.
    EXPECT_EQ(log.messages.size(), std::size(expected));
    // The slots from this base on belong to the messages. Refused ones keep their slot and hold
    // null, so code that uses a slot must test it first.
    for (size_t i = kScriptMethodMessageBase; i < cache->methods.size(); ++i)
        EXPECT_EQ(cache->methods[i], nullptr);

    // Registered, the cache is found again without a second report.
    GetNovaManager().RegisterScriptCache(cache);
    // A new capture starts empty, so whatever it holds can only come from the GetOrCreate call
    // that follows.
    LogCapture again;
    EXPECT_EQ(NovaScriptCache::GetOrCreate(WrongSignatures::StaticClass(), nullptr, 0), cache);
    EXPECT_TRUE(again.messages.empty()) << again.Take();
    GetNovaManager().ReleaseScriptCache(cache->key);
}

TEST(ScriptCache, KindsAndSlotsOfUsableClasses)
{
    LogCapture log;
    NovaScriptCache* coroutine = NovaScriptCache::Build(CoroutineStart::StaticClass(), nullptr, 0);
    // For this class Start fills kSlotStart and leaves kSlotStartPlain null, so callers can tell
    // from the slots which kind of Start a script has.
    EXPECT_EQ(coroutine->methods[kSlotStartPlain], nullptr);
    ASSERT_NE(coroutine->methods[kSlotStart], nullptr);
    EXPECT_EQ(ScriptingMethodGetClass(coroutine->methods[kSlotStart]), CoroutineStart::StaticClass());
    EXPECT_EQ(ScriptingMethodGetClass(coroutine->methods[kSlotUpdate]), CoroutineStart::StaticClass())
        << "a derived Update hides the base's";
    // CoroutineStart gets its Awake from Recorder: the slot holds the base's method, so the search
    // climbs to base classes where the class has no method of its own.
    EXPECT_EQ(ScriptingMethodGetClass(coroutine->methods[kSlotAwake]), Recorder::StaticClass());
    EXPECT_TRUE(log.messages.empty()) << log.Take();
    // Build's reference belongs to the caller. This cache was never registered, so it is released
    // directly and not through the manager.
    coroutine->Release();

    const struct
    {
        ScriptingClassPtr klass;
        int32_t kind;
        const char* message;
    } kinds[] = {
        {nullptr, kScriptClassMissing, "The referenced script on this Behaviour is missing!"},
        {AbstractScript::StaticClass(), kScriptClassAbstract,
         "The class named 'NovaTests.AbstractScript' is abstract. The script class can't be abstract!"},
        {PlainClass::StaticClass(), kScriptClassNotDerived,
         "The class named 'NovaTests.PlainClass' is not derived from NovaBehaviour or ScriptableObject!"},
        {Settings::StaticClass(), kScriptClassScriptableObject, ""},
    };
    for (const auto& k : kinds)
    {
        NovaScriptCache* cache = NovaScriptCache::Build(k.klass, nullptr, 7);
        EXPECT_EQ(cache->kind, k.kind);
        // Build gets 7 as its last argument and must keep it for every kind, even for those that
        // cannot run.
        EXPECT_EQ(cache->executionOrder, 7);
        // The first row passes a null class, so KeyFor must accept null too and give the same key
        // each time.
        EXPECT_EQ(cache->key, NovaScriptCache::KeyFor(k.klass));
        // The slot table is empty exactly when the kind is not usable. Check the kind before
        // indexing a slot, as there may be none at all.
        EXPECT_EQ(cache->methods.empty(), !IsUsableScriptClassKind(k.kind));
        EXPECT_EQ(GetScriptKindErrorMessage(k.kind, GetScriptClassFullName(k.klass).c_str()), k.message);
        cache->Release();
    }
    // An empty class name is shown as Unknown in the message, so the quotes are never left empty.
    EXPECT_EQ(GetScriptKindErrorMessage(kScriptClassNotFound, ""), "The class named 'Unknown' does not exist!");
}
} // namespace

// A script asset as the first stored version wrote it: an assembly
// identifier in place of the assembly's file name.
TEST(ScriptManager, AnOldScriptAssetsAssemblyIdentifierBecomesItsAssemblyName)
{
    struct Case
    {
        const char* identifier;
        const char* assembly;
        const char* nameSpace;
    };
    // The two special identifiers map to a fixed assembly and also supply the namespace, which the
    // old layout does not store. Any other identifier is wrapped instead: Game Scripts becomes
    // Assembly - Game Scripts.dll, with an empty namespace.
    const Case cases[] = {
        {"Orvex Engine Special", "OrvexEngine.dll", "OrvexEngine"},
        {"Orvex Editor Special", "OrvexEditor.dll", "OrvexEditor"},
        {"Game Scripts", "Assembly - Game Scripts.dll", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.identifier);
        CoreString name("Old"), text("body"), className("Mover"), identifier(c.identifier);
        // One field list serves both the type tree and the written bytes. The converting read
        // walks the bytes by the tree, so names, order and alignment have to agree; change the
        // layout here and nowhere else.
        auto fields = [&](auto& transfer)
        {
            transfer.SetVersion(1);
            transfer.Transfer(name, "m_Name", kAlignAfter);
            transfer.Transfer(text, "m_Script", kAlignAfter);
            transfer.Transfer(className, "m_ClassName", kAlignAfter);
            transfer.Transfer(identifier, "m_AssemblyIdentifier", kAlignAfter);
        };
        // The tree describes the layout the data was stored with, not the one NovaScript has now.
        // That difference is what makes ConvertRead convert.
        TypeTree tree(kMemTypeTree);
        {
            TypeTreeBuildTransfer build(tree, 0);
            build.BeginTransfer("Base", "NovaScript", nullptr, 0);
            fields(build);
            build.EndTransfer();
        }
        BlockMemoryCacheWriter writer(kMemTempAlloc);
        {
            BinaryWriteTransfer write(0);
            write.GetWriter().InitWrite(writer);
            fields(write);
            // Completes the output before WriterBytes reads it from the cache writer below.
            write.GetWriter().CompleteWriting();
        }
        NovaScript* loaded = CreateObjectFromCode<NovaScript>();
        ConvertRead(*loaded, tree, WriterBytes(writer));
        EXPECT_EQ(loaded->GetScriptClassName(), "Mover");
        EXPECT_EQ(loaded->GetAssemblyName(), c.assembly);
        EXPECT_EQ(loaded->GetNameSpace(), c.nameSpace);
        Object::DestroyObject(loaded);
    }
}

TEST(ScriptManager, RemappingRewritesTheScriptListOnlyWhenItWritesBack)
{
    NovaManager& manager = GetNovaManager();
    // The manager is shared by the whole suite, so its state is saved before the test ids go in
    // and read back at the end.
    const std::vector<uint8_t> saved = WriteObject(manager);
    // Odd negative ids: no object ever has one, so nothing is looked up.
    constexpr InstanceID kFirst = -900001, kSecond = -900003, kMovedFirst = -800001, kMovedSecond = -800003;
    manager.AddScript(kFirst);
    manager.AddScript(kSecond);
    struct Move : GenerateIDFunctor
    {
        InstanceID MapInstanceID(InstanceID id, TransferMetaFlags) override
        {
            // Ids other than the two test ids come back unchanged, so the scripts already in the
            // list keep their entries when the list is rewritten.
            return id == kFirst ? kMovedFirst : id == kSecond ? kMovedSecond : id;
        }
    } move;
    // Fetches the list anew on each call, so it sees the state after the latest remap or read.
    auto has = [&](InstanceID id)
    {
        const dynamic_array<InstanceID>& scripts = manager.GetScripts();
        return std::find(scripts.begin(), scripts.end(), id) != scripts.end();
    };

    // The last argument says whether mapped ids are written back. With false the ids are visited,
    // but the list must stay as it was.
    ReferenceRemapTransfer look(0, move, false);
    manager.TransferRemap(look);
    EXPECT_TRUE(has(kFirst) && has(kSecond));
    EXPECT_FALSE(has(kMovedFirst) || has(kMovedSecond));

    ReferenceRemapTransfer rewrite(0, move, true);
    manager.TransferRemap(rewrite);
    EXPECT_FALSE(has(kFirst) || has(kSecond));
    EXPECT_TRUE(has(kMovedFirst) && has(kMovedSecond));
    // The list stays in ascending order, as AddScript keeps it.
    const dynamic_array<InstanceID>& scripts = manager.GetScripts();
    // The ids were added with the larger first, -900001 before -900003, so appending alone would
    // not give ascending order. After the remap the pair must stand as -800003, -800001.
    EXPECT_TRUE(std::is_sorted(scripts.begin(), scripts.end()));

    // Reading the saved state replaces the list and so removes the test ids. It has to stay the
    // last change to the manager in this test.
    ReadObject(manager, saved);
    EXPECT_FALSE(has(kMovedFirst) || has(kMovedSecond));
}
