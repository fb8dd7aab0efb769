#include <gtest/gtest.h>

#include <cstring>

#include "tests/tools/ToolsFixture.h"

namespace
{
// Byte-exact files of one ToolGolden (m_Value 0x11223344) at local id 1, laid
// out by hand from the file format: big-endian header, little-endian
// metadata, 4-byte alignment of the 64-bit local id, data area on a 16-byte
// boundary. "HHHH..." marks the 16 bytes of the type hash, whose value is the
// writer's choice (any stable hash of the layout).
const char* const kGoldenWithTrees =
    "00000095 000000b4 00000011 000000b0 00 000000"
    "372e332e30663100 09000000 01 01000000"                   // version text, target 9, trees, 1 type
    "cb030000 00 ffff HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH"       // class 971, not stripped, no script
    "02000000 13000000"                                       // 2 nodes, 19 string bytes
    "0100 00 00 00000000 37000080 04000000 00000000 00000000" // "Base" : "ToolGolden", 4 bytes
    "0100 01 00 de000080 0b000000 04000000 01000000 00000000" // "m_Value" : common "int"
    "546f6f6c476f6c64656e00 6d5f56616c756500"                 // "ToolGolden" "m_Value"
    "01000000 00 0100000000000000 00000000 04000000 00000000" // 1 object, padding, id 1, start 0, size 4, type 0
    "00000000 00000000 00"                                    // no scripts, no externals, empty trailing text
    "00000000000000"                                          // padding to the data area at 176
    "44332211";
const char* const kGoldenWithoutTrees = "00000049 00000064 00000011 00000060 00 000000"
                                        "372e332e30663100 09000000 00 01000000"
                                        "cb030000 00 ffff HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH"
                                        "01000000 0100000000000000 00000000 04000000 00000000"
                                        "00000000 00000000 00"
                                        "000000"
                                        "44332211";
constexpr size_t kHashOffset = 44;

std::vector<uint8_t> ExpectedWithHash(const char* text, const std::vector<uint8_t>& actual)
{
    std::string hexOnly;
    for (const char* p = text; *p; ++p)
        hexOnly += *p == 'H' ? '0' : *p;
    std::vector<uint8_t> expected = FromHex(hexOnly.c_str());
    if (actual.size() >= kHashOffset + 16)
        memcpy(&expected[kHashOffset], &actual[kHashOffset], 16);
    return expected;
}

class DataBuilderTest : public ToolsFixture
{
};

TEST_F(DataBuilderTest, WritesTheFormatByteForByte)
{
    for (bool trees : {true, false})
    {
        SCOPED_TRACE(trees ? "with type trees" : "without type trees");
        DataBuilder builder;
        DataFile& file = builder.AddFile("golden");
        file.options.typeTrees = trees;
        file.Create<ToolGolden>()->m_Value = 0x11223344;
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(builder.Write(file, bytes, error)) << error;
        std::vector<uint8_t> hash(bytes.begin() + kHashOffset, bytes.begin() + kHashOffset + 16);
        EXPECT_NE(hash, std::vector<uint8_t>(16, 0));
        EXPECT_EQ(bytes, ExpectedWithHash(trees ? kGoldenWithTrees : kGoldenWithoutTrees, bytes));
        // The engine's reader takes what the format text describes.
        ASSERT_EQ(Open(Save("golden", bytes)), kSerializedFileOK);
        Loaded<ToolGolden> back;
        Read(1, back);
        EXPECT_EQ(back.object->m_Value, 0x11223344);
    }
}

// Two files: references inside "a.assets", into "b.assets" and into a file the
// builder does not write.
void DescribeTwoFiles(DataBuilder& builder, bool trees)
{
    DataFile& a = builder.AddFile("a.assets");
    DataFile& b = builder.AddFile("b.assets");
    a.options.typeTrees = b.options.typeTrees = trees;
    ToolThing* first = a.Create<ToolThing>();
    ToolThing* second = a.Create<ToolThing>(5);
    ToolThing* third = a.Create<ToolThing>();
    ToolThing* remote = b.Create<ToolThing>();
    first->m_Name = "first \"q\"";
    first->m_Count = 3;
    first->m_Values = {1, -2};
    first->m_Other = PPtr<Object>(second);
    first->m_On = true;
    second->m_Other = PPtr<Object>(remote);
    third->m_Other = PPtr<Object>(builder.ExternalReference("library/orvex default resources", 10000));
    remote->m_Name = "remote";
}

TEST_F(DataBuilderTest, WrittenFilesReadBackThroughTheEngineReader)
{
    for (bool trees : {true, false})
    {
        SCOPED_TRACE(trees ? "with type trees" : "without type trees");
        DataBuilder builder;
        DescribeTwoFiles(builder, trees);
        std::string error;
        ASSERT_TRUE(builder.WriteAll(m_Dir, error)) << error;
        ASSERT_EQ(Open(m_Dir + "/a.assets"), kSerializedFileOK);
        EXPECT_EQ(m_File->HasTypeTrees(), trees);
        ASSERT_EQ(m_File->GetObjects().size(), 3u);
        // Dense ids after an explicit one continue from the highest.
        EXPECT_EQ(m_File->GetObjects()[0].localID, 1);
        EXPECT_EQ(m_File->GetObjects()[1].localID, 5);
        EXPECT_EQ(m_File->GetObjects()[2].localID, 6);
        EXPECT_EQ(m_File->GetTypeRecord(6), &ToolThing::s_TypeRecord);
        ASSERT_EQ(m_File->GetExternals().size(), 2u);
        EXPECT_STREQ(m_File->GetExternals()[0].path.c_str(), "b.assets");
        EXPECT_STREQ(m_File->GetExternals()[1].path.c_str(), "library/orvex default resources");
        Loaded<ToolThing> first;
        Read(1, first);
        EXPECT_STREQ(first.object->m_Name.c_str(), "first \"q\"");
        EXPECT_EQ(first.object->m_Count, 3);
        EXPECT_EQ(first.object->m_Values.size(), 2u);
        EXPECT_EQ(first.object->m_Values[1], -2);
        EXPECT_TRUE(first.object->m_On);
        Loaded<ToolThing> third;
        Read(6, third);
        EXPECT_EQ(third.object->m_Count, 7); // the default from Reset was written
        ASSERT_EQ(Open(m_Dir + "/b.assets"), kSerializedFileOK);
        EXPECT_EQ(m_File->GetExternals().size(), 0u);
    }
}

TEST_F(DataBuilderTest, SameDescriptionGivesSameBytes)
{
    for (bool trees : {true, false})
    {
        DataBuilder one, two;
        DescribeTwoFiles(one, trees);
        // Unrelated objects made in between move the instance ids of the second build.
        DataBuilder noise;
        noise.AddFile("n").Create<ToolThing>();
        DescribeTwoFiles(two, trees);
        for (const char* name : {"a.assets", "b.assets"})
        {
            std::vector<uint8_t> first, second;
            std::string error;
            ASSERT_TRUE(one.Write(*one.FindFile(name), first, error)) << error;
            ASSERT_TRUE(two.Write(*two.FindFile(name), second, error)) << error;
            EXPECT_EQ(first, second) << name << (trees ? " with trees" : " without trees");
        }
    }
}

TEST_F(DataBuilderTest, RefusesWhatItCannotWrite)
{
    struct Case
    {
        const char* what;
        void (*describe)(DataFile& file, ToolThing* loose);
        const char* error;
    };
    const Case cases[] = {
        {"class without a stored form", [](DataFile& f, ToolThing*) { f.Create<ToolNoForm>(); }, "has no stored form"},
        {"reference to an object of no file",
         [](DataFile& f, ToolThing* loose) { f.Create<ToolThing>()->m_Other = PPtr<Object>(loose); },
         "belongs to no file"},
    };
    ToolThing* loose = CreateObjectFromCode<ToolThing>();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DataBuilder builder;
        DataFile& file = builder.AddFile("bad");
        c.describe(file, loose);
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(builder.Write(file, bytes, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    Object::DeleteObject(loose);
    DataBuilder builder;
    DataFile& file = builder.AddFile("ids");
    EXPECT_NE(file.Create<ToolThing>(2), nullptr);
    EXPECT_EQ(file.Create<ToolThing>(2), nullptr); // taken
    EXPECT_EQ(file.Create("NoSuchClass"), nullptr);
}
} // namespace
