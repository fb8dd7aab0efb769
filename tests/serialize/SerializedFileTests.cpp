#include "engine/serialize/FileCacherRead.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializedFileFixture.h"

namespace
{
class SerializedFileTest : public SerializedFileFixture
{
protected:
    void TearDown() override
    {
        Close();
        SerializedFileFixture::TearDown();
    }
    static ObjectPtr<SerTestBase> Sample()
    {
        auto o = MakeObject<SerTestBase>();
        o->m_Small = 3;
        o->m_Count = 0x1234567;
        o->m_Name = "stored name";
        o->m_Values = {5, 6, 7};
        o->m_Position = Vector3f(4, 5, 6);
        return o;
    }
};

TEST_F(SerializedFileTest, EveryAcceptedVersionReadsHeaderMetadataAndObjects)
{
    for (int32_t version : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17})
    {
        SCOPED_TRACE("version " + std::to_string(version));
        auto source = Sample();
        TypeTree tree;
        SerializedFileBuilder b = OneObjectFile(version, *source, tree);
        ASSERT_EQ(Open(WriteFile("v" + std::to_string(version), b.Build())), 0);
        EXPECT_EQ(m_File->GetVersion(), version);
        EXPECT_TRUE(m_File->HasTypeTrees());
        EXPECT_TRUE(m_File->HasObject(1));
        EXPECT_FALSE(m_File->HasObject(2));
        EXPECT_EQ(m_File->GetTypeRecord(1), &SerTestBase::s_TypeRecord);
        EXPECT_EQ(m_File->GetHighestLocalID(), 1);
        ASSERT_EQ(m_File->GetExternals().size(), 1u);
        EXPECT_EQ(m_File->GetExternals()[0].path, "library/orvex default resources");

        // Version 3 trees carry no meta flags (so no alignment points): data of
        // today's layout cannot be located by them, only the tables are checked.
        if (version == 3)
            continue;
        auto copy = MakeObject<SerTestBase>();
        bool converted = true;
        LogCapture log;
        EXPECT_NE(m_File->ReadObject(1, 1, true, *copy, &converted), nullptr);
        EXPECT_TRUE(log.messages.empty()) << log.Take();
        EXPECT_FALSE(converted);
        EXPECT_EQ(copy->m_Count, 0x1234567);
        EXPECT_EQ(copy->m_Name, "stored name");
        ASSERT_EQ(copy->m_Values.size(), 3u);
        EXPECT_EQ(copy->m_Values[2], 7);
        EXPECT_EQ(copy->m_Position.z, 6.0f);
        EXPECT_TRUE(copy->IsPersistent());

        auto absent = MakeObject<SerTestBase>();
        absent->m_Count = 99;
        EXPECT_EQ(m_File->ReadObject(5, 1, true, *absent, &converted), nullptr);
        EXPECT_FALSE(converted);
        EXPECT_EQ(absent->m_Count, 99);
    }
}

TEST_F(SerializedFileTest, BigEndianFileIsReadByName)
{
    auto source = Sample();
    TypeTree tree;
    SerializedFileBuilder b = OneObjectFile(17, *source, tree);
    b.bigEndian = true;
    SwapLeaves(tree.Root(), b.objects[0].bytes, 0);
    ASSERT_EQ(Open(WriteFile("be", b.Build())), 0);
    EXPECT_TRUE(m_File->IsBigEndian());
    auto copy = MakeObject<SerTestBase>();
    bool converted = false;
    m_File->ReadObject(1, 1, true, *copy, &converted);
    EXPECT_TRUE(converted);
    EXPECT_EQ(copy->m_Count, 0x1234567);
    EXPECT_EQ(copy->m_Values[1], 6);
    EXPECT_EQ(copy->m_Name, "stored name");
}

TEST_F(SerializedFileTest, RefusalsAndTheirMessages)
{
    struct Case
    {
        const char* name;
        void (*change)(SerializedFileBuilder&, std::vector<uint8_t>&);
        int32_t result;
        const char* message; // expected first message, or "" for none
    } cases[] = {
        {"version 1", [](SerializedFileBuilder&, std::vector<uint8_t>& f) { f[11] = 1; }, -1, ""},
        {"version 18", [](SerializedFileBuilder&, std::vector<uint8_t>& f) { f[11] = 18; }, 1, ""},
        {"build target",
         [](SerializedFileBuilder& b, std::vector<uint8_t>& f)
         {
             b.buildTarget = 5;
             f = b.Build();
         },
         -1,
         "The file can not be loaded because it was created for another build target that is not compatible with this "
         "platform.\nPlease make sure to build AssetBundles using the build target platform that it is used "
         "by.\nFile's "
         "Build target is: 5\n"},
        {"object past the file",
         [](SerializedFileBuilder& b, std::vector<uint8_t>& f)
         {
             b.objects[0].byteSizeOverride = 1 << 20;
             f = b.Build();
         },
         -1, ""},
        {"metadata byte left over",
         [](SerializedFileBuilder& b, std::vector<uint8_t>& f)
         {
             b.extraMetadataBytes = 1;
             f = b.Build();
         },
         -1, ""},
        {"file size beyond the file", [](SerializedFileBuilder&, std::vector<uint8_t>& f) { f[4] = 0x7f; }, -1, ""},
        {"metadata larger than the file", [](SerializedFileBuilder&, std::vector<uint8_t>& f) { f[0] = 0x7f; }, -1, ""},
        {"byte order 2", [](SerializedFileBuilder&, std::vector<uint8_t>& f) { f[16] = 2; }, -1, ""},
        {"short header", [](SerializedFileBuilder&, std::vector<uint8_t>& f) { f.resize(19); }, -1, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto source = Sample();
        TypeTree tree;
        SerializedFileBuilder b = OneObjectFile(17, *source, tree);
        std::vector<uint8_t> bytes = b.Build();
        c.change(b, bytes);
        LogCapture log;
        EXPECT_EQ(Open(WriteFile("bad", bytes)), c.result);
        if (c.message[0])
        {
            ASSERT_FALSE(log.messages.empty());
            EXPECT_EQ(log.messages[0], c.message);
        }
        else
            EXPECT_TRUE(log.messages.empty()) << log.Take();
    }
}

TEST_F(SerializedFileTest, EngineVersionIsCheckedOnlyWithoutTypeTrees)
{
    struct
    {
        const char* version;
        bool treesPresent;
        uint32_t options;
        int32_t result;
    } cases[] = {
        {"7.3.0f1", false, 0, 0},
        {"7.3.0f1\n2", false, 0, 0},
        {"7.3.0f1\n3", false, 0, -1},
        {"6.0.0", true, 0, 0},
        {"6.0.0", false, kSerializedFileBuiltinResources, 0},
    };
    for (auto& c : cases)
    {
        auto source = Sample();
        TypeTree tree;
        SerializedFileBuilder b = OneObjectFile(17, *source, tree);
        b.engineVersion = c.version;
        b.typeTreesPresent = c.treesPresent;
        LogCapture log;
        std::string path = WriteFile("ev", b.Build());
        EXPECT_EQ(Open(path, c.options), c.result) << c.version;
        if (c.result != 0)
        {
            ASSERT_EQ(log.messages.size(), 1u);
            EXPECT_EQ(log.messages[0], "Invalid serialized file version. File: \"" + path +
                                           "\". Expected version: 7.3.0f1. Actual version: 7.3.0f1\n3.");
        }
    }
}

TEST_F(SerializedFileTest, ObjectTableRulesOfVersionSixteen)
{
    auto source = Sample();
    TypeTree tree;
    SerializedFileBuilder b = OneObjectFile(16, *source, tree);
    // A second object of the same type with another script index gets an entry of its own.
    SerializedFileBuilder::ObjectEntry second = b.objects[0];
    second.localID = 2;
    second.scriptTypeIndex = 0;
    b.objects.push_back(second);
    b.scriptTypes.push_back({0, 40});
    ASSERT_EQ(Open(WriteFile("v16", b.Build())), 0);
    EXPECT_EQ(m_File->GetTypes().size(), 2u);
    EXPECT_NE(m_File->GetObjects()[0].typeIndex, m_File->GetObjects()[1].typeIndex);

    // A later object that says stripped while its type's first object did not.
    b.objects[1].scriptTypeIndex = -1;
    b.objects[1].stripped = 1;
    LogCapture log;
    std::string path = WriteFile("stripped", b.Build());
    EXPECT_EQ(Open(path), -1);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], "Invalid serialized file. File: \"" + path + "\"");
}

TEST_F(SerializedFileTest, MergedClassesAreRetypedIntoEntriesOfTheirOwn)
{
    TypeTree tree = BuildTree(*MakeObject<SerTestEmpty>());
    SerializedFileBuilder b;
    SerializedFileBuilder::Type t;
    t.classID = 241;
    t.tree = &tree;
    t.typeHash[0] = 5;
    b.types.push_back(t);
    for (int64_t id : {3, 4})
    {
        SerializedFileBuilder::ObjectEntry o;
        o.localID = id;
        b.objects.push_back(o);
    }
    ASSERT_EQ(Open(WriteFile("retype", b.Build())), 0);
    EXPECT_EQ(m_File->GetTypeRecord(3)->classID, 240);
    EXPECT_EQ(m_File->GetTypeRecord(4)->classID, 240);
    EXPECT_NE(m_File->GetObjects()[0].typeIndex, 0u);
    // The new entry keeps the source's hash and a copy of its tree.
    const SerializedType& retyped = m_File->GetTypes()[m_File->GetObjects()[0].typeIndex];
    EXPECT_EQ(retyped.typeHash.hashData.u32[0], 5u);
    EXPECT_NE(retyped.tree, nullptr);
}

// An object that the class reads short of its stored size, or whose stored
// name count reaches past its end, is reported, both as the first object of
// its type and after one that settled the type's read; the objects around it
// read whole and silently.
TEST_F(SerializedFileTest, BinaryReadReportsASizeMismatch)
{
    struct Case
    {
        int64_t faulty;
        bool corrupt; // else 8 bytes more stored than the class reads
    } cases[] = {{1, false}, {2, false}, {1, true}, {2, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("object " + std::to_string(c.faulty) + (c.corrupt ? " corrupt" : " oversized"));
        auto source = Sample();
        TypeTree tree;
        SerializedFileBuilder b = OneObjectFile(17, *source, tree);
        const size_t real = b.objects[0].bytes.size();
        for (int64_t id = 2; id <= 3; ++id)
        {
            SerializedFileBuilder::ObjectEntry o = b.objects[0];
            o.localID = id;
            b.objects.push_back(o);
        }
        std::vector<uint8_t>& faulty = b.objects[static_cast<size_t>(c.faulty - 1)].bytes;
        if (c.corrupt)
        {
            // m_Small, three bytes of padding and m_Count come first: the
            // name's count is bytes 8 to 11.
            faulty[8] = 0xff;
            faulty[9] = 0xff;
            faulty[10] = 0xff;
            faulty[11] = 0x7f;
        }
        else
            faulty.resize(real + 8);
        ASSERT_EQ(Open(WriteFile("mismatch", b.Build())), 0);
        for (int64_t id = 1; id <= 3; ++id)
        {
            SCOPED_TRACE("reading object " + std::to_string(id));
            auto copy = MakeObject<SerTestBase>();
            LogCapture log;
            bool converted = true;
            m_File->ReadObject(id, 1, true, *copy, &converted);
            EXPECT_FALSE(converted);
            if (id != c.faulty)
            {
                EXPECT_TRUE(log.messages.empty()) << log.Take();
                EXPECT_EQ(copy->m_Name, "stored name");
                EXPECT_EQ(copy->m_Position.z, 6.0f);
                continue;
            }
            if (c.corrupt)
            {
                // The read stops where the failing count was read from.
                ASSERT_EQ(log.messages.size(), 2u);
                EXPECT_NE(log.messages[0].find("is corrupted"), std::string::npos) << log.messages[0];
                EXPECT_EQ(log.messages[1], "Mismatched serialization in the builtin class 'SerTestBase'. (Read 12 "
                                           "bytes but expected " +
                                               std::to_string(real) + " bytes)");
                EXPECT_TRUE(copy->m_Name.empty());
            }
            else
            {
                ASSERT_EQ(log.messages.size(), 1u);
                EXPECT_EQ(log.messages[0], "Mismatched serialization in the builtin class 'SerTestBase'. (Read " +
                                               std::to_string(real) + " bytes but expected " +
                                               std::to_string(real + 8) + " bytes)");
                EXPECT_EQ(copy->m_Name, "stored name");
            }
        }
        Close();
    }
}

// Many objects over small blocks, read with the next block fetched ahead: the
// values must not depend on the order of the reads, whether they walk the
// table (each object after the last one read), go backwards, or jump.
TEST_F(SerializedFileTest, ObjectsReadInAnyOrderOverSmallPrefetchedBlocks)
{
    // The table listed out of order (the repeated entry last) and in order
    // (the repeated entry right after its twin).
    for (bool inOrder : {false, true})
    {
        SCOPED_TRACE(inOrder ? "table in order" : "table out of order");
        constexpr int kObjects = 60;
        auto source = Sample();
        TypeTree tree;
        SerializedFileBuilder b = OneObjectFile(17, *source, tree);
        b.objects.clear();
        for (int i = 0; i < kObjects; ++i)
        {
            source->m_Count = 1000 + i;
            source->m_Name = ("object " + std::to_string(i)).c_str();
            SerializedFileBuilder::ObjectEntry o;
            o.localID = i + 1;
            o.bytes = WriteObject(*source);
            b.objects.push_back(o);
        }
        // A repeated id: the first entry of the two is the object.
        source->m_Count = 7777;
        SerializedFileBuilder::ObjectEntry repeated;
        repeated.localID = 30;
        repeated.bytes = WriteObject(*source);
        b.objects.insert(inOrder ? b.objects.begin() + 30 : b.objects.end(), repeated);
        ASSERT_EQ(Open(WriteFile("many", b.Build()), 0, 256, true), 0);

        std::vector<int> order;
        for (int i = 0; i < kObjects; ++i)
            order.push_back(i);
        for (int i = kObjects - 1; i >= 0; --i)
            order.push_back(i);
        for (int i : {29, 29, 28, 29, 30, 0, 59, 1, 31, 30})
            order.push_back(i);
        LogCapture log;
        for (int i : order)
        {
            SCOPED_TRACE("object " + std::to_string(i));
            auto copy = MakeObject<SerTestBase>();
            bool converted = true;
            ASSERT_NE(m_File->ReadObject(i + 1, 1, true, *copy, &converted), nullptr);
            EXPECT_FALSE(converted);
            EXPECT_EQ(copy->m_Count, 1000 + i);
            EXPECT_EQ(copy->m_Name, ("object " + std::to_string(i)).c_str());
            EXPECT_EQ(copy->m_Values.size(), 3u);
        }
        EXPECT_TRUE(log.messages.empty()) << log.Take();
        Close();
    }
}

// SerTestBase as older builds stored it. Version 1 had one more field at the
// end: its objects go through the converting read. A build of the current
// version kept a list between the name and the values: its objects are
// rewritten into the current layout and read with the binary read.
struct OlderBaseLayout
{
    int version = 1;
    uint8_t m_Small = 0;
    int32_t m_Count = 0;
    CoreString m_Name;
    dynamic_array<int16_t> m_Between;
    dynamic_array<int32_t> m_Values;
    Vector3f m_Position;
    PPtr<Object> m_Target;
    int32_t m_Retired = 0;
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(m_Small, "m_Small");
        transfer.Align();
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Name, "m_Name");
        if (version == 2)
            transfer.Transfer(m_Between, "m_Between");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Target, "m_Target");
        if (version == 1)
            transfer.Transfer(m_Retired, "m_Retired");
    }
};

std::string LongName(int i)
{
    return "object " + std::to_string(i) + std::string(static_cast<size_t>(90 + i % 37), 'a' + i % 26);
}

// Objects of two stored layouts, in runs, over several read batches: the
// readers kept from one object to the next (one per read kind) must give
// every object whole whatever the order of the reads, with and without the
// next batch fetched ahead and with blocks small and large.
TEST_F(SerializedFileTest, ObjectsOfTwoLayoutsReadInAnyOrderAcrossBatches)
{
    for (int olderVersion : {1, 2})
    {
        SCOPED_TRACE("older layout of version " + std::to_string(olderVersion));
        // Each object takes about 130 bytes: more than three batches in all.
        constexpr int kObjects = static_cast<int>(3 * FileCacherRead::kBatchBytes / 130) + 100;
        auto current = Sample();
        TypeTree currentTree;
        SerializedFileBuilder b = OneObjectFile(17, *current, currentTree);
        TypeTree olderTree(kMemTypeTree);
        {
            TypeTreeBuildTransfer build(olderTree, 0);
            build.BeginTransfer("Base", "SerTestBase", nullptr, 0);
            OlderBaseLayout layout;
            layout.version = olderVersion;
            layout.Transfer(build);
            build.EndTransfer();
        }
        SerializedFileBuilder::Type olderType = b.types[0];
        olderType.tree = &olderTree;
        b.types.push_back(olderType);
        b.objects.clear();
        auto isOlder = [](int i) { return i % 7 >= 4; }; // runs of four, then three
        for (int i = 0; i < kObjects; ++i)
        {
            SerializedFileBuilder::ObjectEntry o;
            o.localID = i + 1;
            if (isOlder(i))
            {
                OlderBaseLayout older;
                older.version = olderVersion;
                older.m_Between = {int16_t(i), 2, 3};
                older.m_Count = 5000 + i;
                older.m_Name = LongName(i).c_str();
                older.m_Values = {i, -i};
                older.m_Position = Vector3f(float(i), 0.5f, -2);
                older.m_Retired = 1;
                BlockMemoryCacheWriter writer(kMemTempAlloc);
                BinaryWriteTransfer write(0);
                write.GetWriter().InitWrite(writer);
                older.Transfer(write);
                write.GetWriter().CompleteWriting();
                o.bytes = WriterBytes(writer);
                o.typeIndex = 1;
            }
            else
            {
                current->m_Count = 5000 + i;
                current->m_Name = LongName(i).c_str();
                current->m_Values = {i, -i};
                current->m_Position = Vector3f(float(i), 0.5f, -2);
                o.bytes = WriteObject(*current);
            }
            b.objects.push_back(std::move(o));
        }
        std::string path = WriteFile("layouts" + std::to_string(olderVersion), b.Build());

        std::vector<int> order;
        for (int i = 0; i < kObjects; ++i)
            order.push_back(i);
        for (int i = kObjects - 1; i >= 0; i -= 3)
            order.push_back(i);
        uint32_t step = 12345;
        for (int n = 0; n < 500; ++n)
        {
            step = step * 1103515245u + 12345u;
            order.push_back(static_cast<int>((step >> 8) % kObjects));
        }

        // The file is in memory, so it is mapped unless mapping is turned off:
        // both ways of serving blocks are walked.
        struct Setting
        {
            uint64_t blockSize;
            bool prefetch;
            bool mapped;
        } settings[] = {{256, true, false},   {7168, false, false}, {7168, true, false},
                        {65536, true, false}, {256, false, true},   {7168, false, true}};
        for (const Setting& setting : settings)
        {
            SCOPED_TRACE("block " + std::to_string(setting.blockSize) + (setting.prefetch ? " prefetched" : "") +
                         (setting.mapped ? " mapped" : ""));
            FileCacherRead::SetMapsResidentFiles(setting.mapped);
            int opened = Open(path, 0, setting.blockSize, setting.prefetch);
            FileCacherRead::SetMapsResidentFiles(true);
            ASSERT_EQ(opened, 0);
            LogCapture log;
            int wrong = 0;
            for (int i : order)
            {
                auto copy = MakeObject<SerTestBase>();
                bool converted = !isOlder(i);
                m_File->ReadObject(i + 1, 1, true, *copy, &converted);
                bool whole = converted == isOlder(i) && copy->m_Count == 5000 + i &&
                             copy->m_Name == LongName(i).c_str() && copy->m_Values.size() == 2 &&
                             copy->m_Values[1] == -i && copy->m_Position.x == float(i) && copy->m_Position.z == -2 &&
                             copy->m_SawVersionOne == (isOlder(i) && olderVersion == 1);
                if (!whole && wrong++ < 3)
                    ADD_FAILURE() << "object " << i << " read as count " << copy->m_Count << ", name "
                                  << copy->m_Name.c_str();
            }
            EXPECT_EQ(wrong, 0);
            EXPECT_TRUE(log.messages.empty()) << log.Take();
            Close();
        }
    }
}

// An object of a rewritable layout whose stored count reaches past its end is
// reported as the converting read reports it, and the objects after it read
// whole.
TEST_F(SerializedFileTest, CorruptObjectOfARewritableLayoutIsReported)
{
    auto current = Sample();
    TypeTree currentTree;
    SerializedFileBuilder b = OneObjectFile(17, *current, currentTree);
    OlderBaseLayout older;
    older.version = 2;
    TypeTree olderTree(kMemTypeTree);
    {
        TypeTreeBuildTransfer build(olderTree, 0);
        build.BeginTransfer("Base", "SerTestBase", nullptr, 0);
        older.Transfer(build);
        build.EndTransfer();
    }
    b.types[0].tree = &olderTree;
    b.objects.clear();
    for (int i = 0; i < 3; ++i)
    {
        older.m_Count = 40 + i;
        older.m_Name = "ab";
        older.m_Between = {7};
        older.m_Values = {i};
        BlockMemoryCacheWriter writer(kMemTempAlloc);
        BinaryWriteTransfer write(0);
        write.GetWriter().InitWrite(writer);
        older.Transfer(write);
        write.GetWriter().CompleteWriting();
        SerializedFileBuilder::ObjectEntry o;
        o.localID = i + 1;
        o.bytes = WriterBytes(writer);
        // small (1) + padding (3) + count (4) + name (count 4, "ab", padding
        // 2) + list (count 4, one element 2, padding 2): the values' count is
        // bytes 24 to 27.
        if (i == 1)
            o.bytes[27] = 0x7f;
        b.objects.push_back(std::move(o));
    }
    ASSERT_EQ(Open(WriteFile("corrupt", b.Build())), 0);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE("object " + std::to_string(i));
        LogCapture log;
        auto copy = MakeObject<SerTestBase>();
        bool converted = false;
        m_File->ReadObject(i + 1, 1, true, *copy, &converted);
        EXPECT_TRUE(converted);
        if (i == 1)
        {
            ASSERT_EQ(log.messages.size(), 1u);
            EXPECT_NE(log.messages[0].find("is corrupted"), std::string::npos) << log.messages[0];
            EXPECT_TRUE(copy->m_Values.empty());
        }
        else
        {
            EXPECT_TRUE(log.messages.empty()) << log.Take();
            EXPECT_EQ(copy->m_Count, 40 + i);
            ASSERT_EQ(copy->m_Values.size(), 1u);
            EXPECT_EQ(copy->m_Values[0], i);
        }
    }
}

// The cacher never refills a buffer under a locked block: a block held while
// blocks of three other batches come and go keeps its bytes.
TEST_F(SerializedFileTest, LockedBlockSurvivesReadsOfOtherBatches)
{
    std::vector<uint8_t> bytes(4 * FileCacherRead::kBatchBytes + 100);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>((static_cast<uint32_t>(i) * 2654435761u) >> 13); // no period a batch apart
    std::string path = WriteFile("pattern", bytes);
    for (int way = 0; way < 3; ++way)
    {
        // On demand, prefetched, and mapped (the file was just written, so it
        // is in memory).
        const bool prefetch = way == 1, mapped = way == 2;
        SCOPED_TRACE(mapped ? "mapped" : prefetch ? "prefetched" : "on demand");
        FileCacherRead::SetMapsResidentFiles(mapped);
        FileCacherRead cacher(kMemSerialization, path.c_str(), 4096, prefetch);
        FileCacherRead::SetMapsResidentFiles(true);
        EXPECT_EQ(cacher.IsMapped(), mapped);
        auto expectBlock = [&](int32_t block, uint8_t* begin, uint8_t* end)
        {
            size_t start = static_cast<size_t>(block) * 4096;
            size_t size = std::min<size_t>(4096, bytes.size() - start);
            ASSERT_EQ(static_cast<size_t>(end - begin), size) << "block " << block;
            EXPECT_EQ(memcmp(begin, &bytes[start], size), 0) << "block " << block;
        };
        uint8_t *heldBegin = nullptr, *heldEnd = nullptr;
        cacher.LockBlock(5, &heldBegin, &heldEnd);
        int32_t last = static_cast<int32_t>((bytes.size() - 1) / 4096);
        for (int32_t block : {40, 41, 70, 100, last, 33, 6})
        {
            uint8_t *begin = nullptr, *end = nullptr;
            cacher.LockBlock(block, &begin, &end);
            expectBlock(block, begin, end);
            cacher.UnlockBlock(block);
            expectBlock(5, heldBegin, heldEnd);
        }
        cacher.UnlockBlock(5);

        // A block past the end maps nothing; a direct read gives the bytes
        // and zeros for what lies past the end.
        uint8_t *begin = nullptr, *end = nullptr;
        cacher.LockBlock(last + 1, &begin, &end);
        EXPECT_EQ(begin, end);
        cacher.UnlockBlock(last + 1);
        std::vector<uint8_t> direct(5000, 0xee);
        cacher.ReadDirect(direct.data(), 4096 * 3 + 17, direct.size());
        EXPECT_EQ(memcmp(direct.data(), &bytes[4096 * 3 + 17], direct.size()), 0);
    }
}
} // namespace
