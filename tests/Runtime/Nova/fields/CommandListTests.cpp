// Which fields of a script class become commands, in which order, with which
// handlers and flags; the depth limit; the per-class cache.
#include <string>
#include <thread>

#include "Runtime/Nova/fields/ScriptFieldValueTypes.h"
#include "engine/core/threads/ThreadId.h"
#include "tests/Runtime/Nova/fields/ScriptFieldTestFixture.h"
#include "tests/support/LogCapture.h"
#include "zaltro/api.h"

using namespace game;

namespace
{
class CommandListTest : public ScriptFieldTest
{
protected:
    // The list belongs to the cache passed in, so the cache has to outlive each use of the
    // returned pointer.
    static const ScriptFieldCommandList* ListOf(NovaScriptCache& cache, ScriptFieldCommandKey key)
    {
        return GetScriptFieldCommandList(cache, key);
    }
    // Top-level command names (nested groups skipped), callbacks as "<before>"/"<after>".
    static std::string Names(const ScriptFieldCommandList& list)
    {
        // A group's nested commands directly follow it in the flat vector, so adding nestedCount
        // jumps to its last one and the loop's increment moves past it. For itemList with 5 nested
        // commands at index i, the next one visited is i + 6. Each name is followed by a space,
        // hence the trailing space in the expected strings.
        std::string out;
        for (size_t i = 0; i < list.commands.size(); ++i)
        {
            const ScriptFieldCommand& c = list.commands[i];
            out += c.callback ? (c.beforeWrite ? "<before>" : "<after>") : c.name;
            out += ' ';
            i += c.nestedCount;
        }
        return out;
    }
    // Searches the flat vector including nested groups and returns the first match, so a name that
    // occurs in several groups gives the earliest one. Callbacks are passed over before their name
    // is looked at.
    static const ScriptFieldCommand* Find(const ScriptFieldCommandList& list, const char* name)
    {
        for (const ScriptFieldCommand& c : list.commands)
            if (!c.callback && std::string(c.name) == name)
                return &c;
        return nullptr;
    }
};
} // namespace

TEST_F(CommandListTest, FieldsBecomeCommandsInDeclarationOrderWithBaseFieldsFirst)
{
    struct Case
    {
        ScriptingClassPtr klass;
        ScriptFieldCommandKey key;
        const char* names;
    };
    const Case cases[] = {
        {AllFields::StaticClass(), kTransferKindBinaryRead,
         "i32 flag f32 text v3 v3i v2 v2i q color bounds boundsInt u8 i16 i64 ch v4 rect rectInt matrix color32 "
         "layers property i8 u16 u32 u64 f64 mood target ints floats names points bytes targets targetList item items "
         "itemList slot slots packed kept self "},
        // Only what can hold references, with the nested class's callbacks inside its group.
        {AllFields::StaticClass(), kScriptFieldKeyRemap,
         "target targets targetList item items itemList slot slots self "},
        {DerivedScript::StaticClass(), kTransferKindBinaryWrite, "baseValue derivedValue "},
        {PrivateScript::StaticClass(), kTransferKindBinaryRead, "hidden "},
        {Numbers::StaticClass(), kScriptFieldKeyRemap, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(ScriptingClassGetName(c.klass));
        LogCapture log; // the 64-bit enum field reports itself
        // A new cache for each row makes sure the list is built here and not taken from an earlier
        // row.
        NovaScriptCache cache(c.klass);
        const ScriptFieldCommandList* list = ListOf(cache, c.key);
        // A class without matching fields, such as Numbers for remapping, still gets a list, just
        // one without commands. A null pointer is therefore a failure even where the expected
        // string is empty.
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(Names(*list), c.names);
    }
}

TEST_F(CommandListTest, HandlersAndFlagsComeFromTheTableRows)
{
    LogCapture log;
    NovaScriptCache cache(AllFields::StaticClass());
    const ScriptFieldCommandList& list = *ListOf(cache, kTransferKindTypeTreeBuild);
    // The expected handlers are taken from the table for the same transfer kind as the list, so
    // the test checks which row and column was chosen, not what the handlers do.
    const ScriptFieldCommandTable& table = *GetScriptFieldCommandTable(kTransferKindTypeTreeBuild);
    const ScriptFieldTypeEntry& int32Row = table.rows[kScriptRowInt32];

    const ScriptFieldCommand* ints = Find(list, "ints");
    ASSERT_TRUE(ints);
    // An array uses two handlers: the table's general one for the array itself, and the one from
    // the element type's row for its contents.
    EXPECT_EQ(ints->handler, table.array);
    EXPECT_EQ(ints->elementHandler, int32Row.array);

    const ScriptFieldCommand* buffer = Find(list, "values");
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->handler, int32Row.fixedBuffer);
    EXPECT_EQ(buffer->metaFlags, 0x8000000u);

    struct FlagCase
    {
        const char* field;
        TransferMetaFlags meta;
    };
    // A bool and a byte, like a char and a ushort, are stored alike in the binary form. The flags
    // are where their commands differ, so each pair is listed with different values.
    for (FlagCase c : {FlagCase{"flag", 0x100}, FlagCase{"u8", 0}, FlagCase{"ch", 0x2000000}, FlagCase{"u16", 0},
                       FlagCase{"mood", 0}})
    {
        const ScriptFieldCommand* command = Find(list, c.field);
        ASSERT_TRUE(command) << c.field;
        EXPECT_EQ(command->metaFlags, c.meta) << c.field;
    }
    // The enum uses its underlying integer's row; the list of items is a nested group.
    EXPECT_EQ(Find(list, "mood")->handler, int32Row.single);
    const ScriptFieldCommand* items = Find(list, "itemList");
    ASSERT_TRUE(items);
    EXPECT_EQ(items->elementHandler, table.nestedArray);
    EXPECT_STREQ(items->elementClassName, "Item");
    EXPECT_EQ(items->nestedCount, 5u); // before, label, weight, holder, after
    // An unsupported field gets no command at all, and Find returns null for it.
    EXPECT_EQ(Find(list, "jagged"), nullptr);
    EXPECT_NE(log.Take().find("Unsupported enum type 'Huge' used for field 'huge' in class 'AllFields'"),
              std::string::npos);
}

TEST_F(CommandListTest, DepthLimitDropsDeepClassFieldsWithOneWarning)
{
    LogCapture log;
    NovaScriptCache cache(ChainRoot::StaticClass());
    const ScriptFieldCommandList& list = *ListOf(cache, kTransferKindBinaryRead);
    // head (depth 0) opens A; the chain A.next, B.next ... is cut at depth 8,
    // while the struct fields at that depth are kept.
    int classGroups = 0, structFields = 0;
    // The loop visits the nested commands too. The next fields at depths 1 to 7 give 7 groups
    // while the one at depth 8 is dropped, and the pad fields at depths 1 to 8 give 8.
    for (const ScriptFieldCommand& c : list.commands)
    {
        if (std::string(c.name) == "next")
            ++classGroups;
        if (std::string(c.name) == "pad")
            ++structFields;
    }
    EXPECT_EQ(classGroups, 7);
    EXPECT_EQ(structFields, 8);
    // One warning for the whole set, although five lists were built.
    std::string all = log.Take();
    size_t first = all.find("Serialization depth limit 7 exceeded at 'Game::ChainB.next'");
    ASSERT_NE(first, std::string::npos) << all;
    EXPECT_EQ(all.find("Serialization depth limit", first + 1), std::string::npos);
    EXPECT_NE(all.find("Serialization hierarchy:\n8: Game::ChainB.next\n7: Game::ChainA.next\n6: Game::ChainB.next\n"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("1: Game::ChainA.next\n0: ChainRoot.head\n"), std::string::npos) << all;
}

namespace
{
// Knows a script for ChainB only, the class that declares the field at which the limit is
// exceeded. If the warning asked about the root class instead, the result would be 0.
InstanceID ScriptOfChainB(ScriptingClassPtr klass)
{
    return klass == ChainB::StaticClass() ? 90 : 0;
}
void KeepDepthWarningObject(void* seen, const LogEntry& entry, LogType, bool)
{
    // Other log messages may arrive while the callback is registered, and without this filter they
    // would overwrite the recorded id.
    if (strstr(entry.message, "Serialization depth limit") != nullptr)
        *static_cast<InstanceID*>(seen) = entry.instanceID;
}
} // namespace

TEST_F(CommandListTest, TheDepthWarningIsReportedAgainstTheDeclaringClassesScriptOnTheMainThreadOnly)
{
    SetScriptFieldWarningObjectFinder(&ScriptOfChainB);
    const ThreadId mainThread = GetMainThreadID();
    // Makes the test's thread count as the main thread for the first row. The previous id is put
    // back at the end, because this setting and the finder are shared by the whole process.
    SetMainThreadID(CurrentThreadID());
    struct Case
    {
        bool onMainThread;
        InstanceID reported;
    };
    for (const Case& c : {Case{true, 90}, Case{false, 0}})
    {
        // The start value is neither 90 nor 0, so a warning that never arrives fails both rows.
        InstanceID seen = -1;
        RegisterLogEntryCallback(&KeepDepthWarningObject, &seen);
        NovaScriptCache cache(ChainRoot::StaticClass());
        if (c.onMainThread)
            ListOf(cache, kTransferKindBinaryRead);
        else
            std::thread(
                [&]
                {
                    // The new thread is attached to the runtime before it touches script classes
                    // and detached before it ends. The join that follows keeps cache and seen,
                    // which are locals of the loop, alive for the thread.
                    System::Threading::Thread* attached = ZaltroThreadAttach(ZaltroGetRootDomain());
                    ListOf(cache, kTransferKindBinaryRead);
                    ZaltroThreadDetach(attached);
                })
                .join();
        // The callback holds a pointer to seen, so it has to be removed before this iteration ends
        // and the variable is gone.
        UnregisterLogEntryCallback(&KeepDepthWarningObject, &seen);
        EXPECT_EQ(seen, c.reported) << (c.onMainThread ? "main thread" : "other thread");
    }
    SetMainThreadID(mainThread);
    SetScriptFieldWarningObjectFinder(nullptr);
}

TEST_F(CommandListTest, ConcurrentFirstUsesInstallOneSet)
{
    NovaScriptCache cache(DerivedScript::StaticClass());
    const ScriptFieldCommandList* seen[2] = {};
    std::thread threads[2];
    for (int t = 0; t < 2; ++t)
        threads[t] = std::thread(
            [&, t]
            {
                System::Threading::Thread* attached = ZaltroThreadAttach(ZaltroGetRootDomain());
                seen[t] = GetScriptFieldCommandList(cache, kTransferKindBinaryRead);
                ZaltroThreadDetach(attached);
            });
    for (std::thread& t : threads)
        t.join();
    ASSERT_NE(seen[0], nullptr);
    // Whichever thread comes first, both must get the same pointer. A thread that built its own
    // set and lost the race has to return the installed one.
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(Names(*seen[0]), "baseValue derivedValue ");
}
