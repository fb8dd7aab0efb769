/*
 * Checks the dumper's text output and the bundle maker by building serialized files in memory or
 * on disk and reading them back. Dump tests describe objects through a DataBuilder, save the bytes
 * and compare the printed tables and values, or feed hand-made bytes to the object dumper. Bundle
 * tests write a whole bundle from a description and open its files with the engine's reader. A
 * fault set in the description yields a bundle whose main file is absent or must be refused with a
 * given reason.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/transfer/TypeTreeBuildTransfer.h"

#include "engine/objects/persistence/GenerateTypeTree.h"
#include "tests/tools/ToolsFixture.h"
#include "tools/datadump/SerializedFileDump.h"
#include "tools/datagen/Bundle.h"

namespace
{
class DumpTest : public ToolsFixture
{
};

// The expected sizes follow from the stored form. Object 1 has 4+12 bytes of name, 4 of count, 4+8
// of values, 4+8 of reference and a bool padded to 4, which makes 48. Object 2 has an empty name
// and no values, which makes 28. A change to ToolThing's fields or to the alignment rules moves
// nearly every number here.
TEST_F(DumpTest, PrintsTablesAndObjectsFromStoredTreesAlone)
{
    DataBuilder builder;
    DataFile& file = builder.AddFile("small.assets");
    // Neither call gives an id, so the builder numbers the objects 1 and 2 in this order. That is
    // why the dump shows m_PathID 2 for the reference to b.
    ToolThing* a = file.Create<ToolThing>();
    ToolThing* b = file.Create<ToolThing>();
    a->m_Name = "tab\there \"q\"";
    a->m_Values = {1, -2};
    a->m_Other = PPtr<Object>(b);
    a->m_On = true;
    // The builder writes no such file; the reference only adds an entry to the externals table.
    // File index 0 means the file itself, so this first external prints as m_FileID 1.
    b->m_Other = PPtr<Object>(builder.ExternalReference("other.assets", 9));
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(builder.Write(file, bytes, error)) << error;
    std::string out;
    ASSERT_TRUE(DumpSerializedFile(Save("small.assets", bytes).c_str(), out)) << out;
    // The type hash is the writer's choice; everything else is fixed.
    size_t hash = out.find("hash ");
    ASSERT_NE(hash, std::string::npos);
    // "hash " is 5 characters long, so the digits start at hash + 5. The first character that is
    // no hex digit must stand at hash + 37, which proves exactly 32 digits before they are
    // replaced.
    ASSERT_EQ(out.find_first_not_of("0123456789abcdef", hash + 5), hash + 37);
    out.replace(hash + 5, 32, "*");
    // The 20-byte header and 531 bytes of metadata end at 551, and the data area starts at the
    // next multiple of 16, 560. Object 2 follows at 560 + 48 = 608, and 608 + 28 gives the file
    // size of 636.
    EXPECT_EQ(out, "header: metadata size 531, file size 636, format version 17, data offset 560, byte order 0\n"
                   "engine version \"7.3.0f1\", build target 9, type trees 1\n"
                   "types: 1\n"
                   "  [0] class 972 \"ToolThing\" stripped 0 script -1 hash *\n"
                   "objects: 2\n"
                   "  local id 1: type 0, start 560, size 48\n"
                   "  local id 2: type 0, start 608, size 28\n"
                   "script types: 0\n"
                   "externals: 1\n"
                   "  [1] \"other.assets\" type 0 guid 00000000000000000000000000000000\n"
                   "object 1: {\"m_Name\": \"tab\\u0009here \\\"q\\\"\", \"m_Count\": 7, \"m_Values\": [1, -2], "
                   "\"m_Other\": {\"m_FileID\": 0, \"m_PathID\": 2}, \"m_On\": true}\n"
                   "object 2: {\"m_Name\": \"\", \"m_Count\": 7, \"m_Values\": [], "
                   "\"m_Other\": {\"m_FileID\": 1, \"m_PathID\": 9}, \"m_On\": false}\n");
}

// Behaviours with and without a script, and with two scripts, in every
// order: each gets the type entry of its script, the script types name the
// scripts, and the dumper reads every object by its own entry.
TEST_F(DumpTest, ScriptBehavioursGetOneTypeEntryPerScript)
{
    struct Case
    {
        const char* what;
        // The numbers index the script array below, where slot 0 is null and stands for no script.
        std::vector<int> scripts; // per behaviour: 0 none, else script 1 or 2
        size_t typeCount;
    };
    const Case cases[] = {
        {"none then script", {0, 1}, 2},
        {"script then none", {1, 0}, 2},
        {"two scripts and a repeat", {2, 1, 2}, 2},
        {"all three kinds", {1, 0, 2, 0}, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DataBuilder builder;
        DataFile& scripts = builder.AddFile("scripts.assets");
        // A braced list is evaluated from left to right, so script[1] gets local id 1 and
        // script[2] local id 2. The last check of this test relies on the script number being
        // equal to the local id.
        ToolThing* script[3] = {nullptr, scripts.Create<ToolThing>(), scripts.Create<ToolThing>()};
        DataFile& file = builder.AddFile("level");
        for (size_t i = 0; i < c.scripts.size(); ++i)
        {
            NovaBehaviour* b = file.Create<NovaBehaviour>();
            if (c.scripts[i] != 0)
            {
                b->m_Script = PPtr<Object>(script[c.scripts[i]]);
                // The label carries the behaviour's position, so finding "L2" in the dump shows
                // that this very object was read with its script's layout.
                b->m_Label = ("L" + std::to_string(i)).c_str();
            }
        }
        std::vector<uint8_t> bytes;
        std::string error;
        // Only the level file is written. The scripts file stays in the builder, which is enough
        // for it to be named as an external.
        ASSERT_TRUE(builder.Write(file, bytes, error)) << error;
        // A fresh name per case: the reader keeps files it has seen open.
        const std::string path = Save(std::string("level-") + std::to_string(&c - cases), bytes);
        std::string out;
        EXPECT_TRUE(DumpSerializedFile(path.c_str(), out)) << out;
        // The dumper puts this marker in its output for an object it could not read, so its
        // absence covers the behaviours without a script too.
        EXPECT_EQ(out.find("<unreadable"), std::string::npos) << out;
        for (size_t i = 0; i < c.scripts.size(); ++i)
        {
            if (c.scripts[i] != 0)
            {
                EXPECT_NE(out.find("\"label\": \"L" + std::to_string(i) + "\""), std::string::npos) << out;
            }
        }

        ASSERT_EQ(Open(path), kSerializedFileOK);
        // Behaviours with the same script share an entry, and those without one share another: {1,
        // 0, 2, 0} gives three entries for four objects.
        EXPECT_EQ(m_File->GetTypes().size(), c.typeCount);
        ASSERT_EQ(m_File->GetObjects().size(), c.scripts.size());
        for (size_t i = 0; i < c.scripts.size(); ++i)
        {
            // Objects are stored in the order they were created, so object i belongs to
            // c.scripts[i].
            const SerializedType& type = m_File->GetTypes()[m_File->GetObjects()[i].typeIndex];
            if (c.scripts[i] == 0)
            {
                EXPECT_EQ(type.scriptTypeIndex, -1) << i;
                continue;
            }
            // The sign is checked first because the cast to size_t on the next line would turn -1
            // into a huge index.
            ASSERT_GE(type.scriptTypeIndex, 0) << i;
            ASSERT_LT(size_t(type.scriptTypeIndex), m_File->GetScriptTypes().size());
            const LocalSerializedObjectIdentifier& s = m_File->GetScriptTypes()[type.scriptTypeIndex];
            EXPECT_EQ(s.fileIndex, 1) << i; // scripts.assets, the only external
            EXPECT_EQ(s.localID, c.scripts[i]) << i;
        }
    }
}

// Feeds bytes straight to the object dumper with a tree generated from a live ToolThing, so no
// file has to be written. Each case must fail with its own reason and not read beyond the given
// size.
TEST_F(DumpTest, MalformedObjectBytesAreReportedNotRead)
{
    DataBuilder builder;
    ToolThing* thing = builder.AddFile("t").Create<ToolThing>();
    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(*thing, tree, 0);
    struct Case
    {
        const char* what;
        const char* hex;
        const char* reason;
    };
    // Counts are little-endian and signed: ff000000 announces 255 characters where one follows,
    // and feffffff is -2. 0700 gives two of the four bytes of m_Count. The last case has 34 bytes,
    // while an object with an empty name and no values uses 28.
    const Case cases[] = {
        {"name length past the end", "ff000000 41", "impossible element count 255"},
        {"negative count", "00000000 07000000 feffffff", "impossible element count -2"},
        {"bytes end inside a leaf", "00000000 0700", "bytes end inside \"m_Count\""},
        {"bytes left over", "00000000 07000000 00000000 0000000000000000 0000000000000000 01000000 ffff",
         "bytes left over"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = FromHex(c.hex);
        std::string out, error;
        EXPECT_FALSE(DumpStoredObject(tree, bytes.data(), bytes.size(), out, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST_F(DumpTest, RefusedFilesSayWhy)
{
    struct Case
    {
        BundleFault fault;
        const char* line;
    };
    const Case cases[] = {
        {kBundleFaultHeaderVersion18, "refused: format version too new\n"},
        {kBundleFaultBuildTarget8, "refused: invalid file\n"},
    };
    for (const Case& c : cases)
    {
        BundleDescription description;
        description.fault = c.fault;
        std::string error;
        auto bundle = MakeBundle(description, &error);
        ASSERT_NE(bundle, nullptr) << error;
        std::string out;
        // Returning false is not enough: the output text must also hold the refusal line, since
        // that is what the user of the dumper sees.
        EXPECT_FALSE(DumpSerializedFile((bundle->DataPath() + "/globalgamemanagers").c_str(), out));
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
    }
}

class BundleTest : public ToolsFixture
{
};

TEST_F(BundleTest, ManagersAtIndexPlusOneWithOverridesAndTheDescribedContent)
{
    BundleDescription description;
    description.infoPlist = "<plist/>";
    description.bootConfig = "key=value\n";
    // The override receives the manager as a plain Object. The cast holds because the key chosen
    // here is the time manager's own slot.
    description.managerOverrides[kManagerTimeManager] = [](Object& m)
    { static_cast<TimeManager&>(m).m_FixedTimestep = 0.5f; };
    // The callback adds content to files the bundle maker has already put into the builder, which
    // is why the result of FindFile is used without a test. Returning true reports success.
    description.describe = [](DataBuilder& builder, std::vector<std::string>&, std::string&)
    {
        ToolThing* root = builder.FindFile("level0")->Create<ToolThing>();
        root->m_Other = PPtr<Object>(builder.FindFile("sharedassets0.assets")->Create<ToolThing>());
        return true;
    };
    std::string error;
    std::vector<std::string> waiting;
    auto bundle = MakeBundle(description, &error);
    ASSERT_NE(bundle, nullptr) << error;
    // Writes the same description again over the finished bundle, so the checks below read what
    // this second write left behind.
    ASSERT_TRUE(WriteBundle(bundle->Path(), description, error, &waiting)) << error;
    // Every registered manager with a stored form sits at its table index + 1.
    ASSERT_EQ(Open(bundle->DataPath() + "/globalgamemanagers"), kSerializedFileOK);
    std::vector<int64_t> localIDs;
    for (const auto& object : m_File->GetObjects())
        localIDs.push_back(object.localID);
    // Only a superset is asked for, so adding another manager does not break the test. Changing
    // the index + 1 rule does.
    EXPECT_THAT(localIDs, ::testing::IsSupersetOf({int64_t(kManagerTagManager + 1), int64_t(kManagerTimeManager + 1),
                                                   int64_t(kManagerDelayedCallManager + 1)}));
    Loaded<TimeManager> time;
    Read(kManagerTimeManager + 1, time);
    // 0.5 has an exact binary form, so plain equality is right here.
    EXPECT_EQ(time.object->m_FixedTimestep, 0.5f);

    ASSERT_EQ(Open(bundle->DataPath() + "/level0"), kSerializedFileOK);
    // The root's reference to an object in sharedassets0.assets is the only one that leaves
    // level0, hence a single external.
    ASSERT_EQ(m_File->GetExternals().size(), 1u);
    EXPECT_STREQ(m_File->GetExternals()[0].path.c_str(), "sharedassets0.assets");
    EXPECT_TRUE(std::filesystem::exists(bundle->Path() + "/Info.plist"));
    EXPECT_TRUE(std::filesystem::exists(bundle->DataPath() + "/boot.config"));
}

TEST_F(BundleTest, FaultsMakeTheBrokenBundlesStartUpMustRefuse)
{
    struct Case
    {
        BundleFault fault;
        bool present;
        // Looked at only when present is true; the 0 in the row for the missing file is a filler.
        int32_t openResult;
    };
    const Case cases[] = {
        {kBundleFaultNone, true, kSerializedFileOK},
        {kBundleFaultMissingGlobalGameManagers, false, 0},
        {kBundleFaultHeaderVersion18, true, kSerializedFileTooNew},
        {kBundleFaultBuildTarget8, true, kSerializedFileInvalid},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fault);
        BundleDescription description;
        description.fault = c.fault;
        auto bundle = MakeBundle(description);
        ASSERT_NE(bundle, nullptr);
        std::string path = bundle->DataPath() + "/globalgamemanagers";
        ASSERT_EQ(std::filesystem::exists(path), c.present);
        if (c.present)
        {
            // Checks the exact refusal code, so a file refused for another cause fails the case.
            EXPECT_EQ(Open(path), c.openResult);
        }
        // The other files stay sound whatever the fault.
        EXPECT_EQ(Open(bundle->DataPath() + "/level0"), kSerializedFileOK);
    }
}
} // namespace
