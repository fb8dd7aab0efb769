/*
 * Checks stored type trees and block-based caches with data small enough to work out by hand. The
 * tree tests hand TypeTree::ReadStored either bytes built node by node or a blob written from a
 * real object, then damage them and expect a refusal. The cache read tests fill memory with a
 * known pattern, so a value shows which position it came from. The writer test goes the other way
 * and compares the stored bytes with the payload.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/strings/BuiltinStringTable.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestClasses.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
// Recursive-form writer for hand-made shapes: a node with `children` leaf
// children, or a chain `depth` levels deep.
struct LegacyWriter
{
    std::vector<uint8_t> bytes;
    // The terminating zero is copied too, since nothing else in the stream marks where a string
    // ends.
    void Str(const char* s) { bytes.insert(bytes.end(), s, s + strlen(s) + 1); }
    void I32(int32_t v)
    {
        uint8_t b[4];
        memcpy(b, &v, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
    // Strings come first, then six integers, in the order the reader takes them. The children are
    // not written here: the caller must follow with childCount nodes, each directly followed by
    // its own children.
    void Node(const char* type, const char* name, int32_t childCount)
    {
        Str(type);
        Str(name);
        I32(4);          // byte size
        I32(0);          // index
        I32(0);          // array flag
        I32(1);          // version
        I32(0);          // meta flags
        I32(childCount); // children follow
    }
};

// ReadStored serves both forms: 9 makes it parse the recursive bytes here, while the blob test
// passes 17. The cursor is local, so callers learn only success or failure.
bool ReadLegacy(const std::vector<uint8_t>& bytes, TypeTree& tree)
{
    const uint8_t* cursor = bytes.data();
    return TypeTree::ReadStored(tree, cursor, bytes.data() + bytes.size(), 9, false);
}

TEST(TypeTreeReaderTest, RecursiveFormLimitsChildrenAndDepth)
{
    const std::string kMessage = "Fatal error while reading file. Header is invalid!";
    for (int32_t children : {5000, 5001})
    {
        LegacyWriter w;
        w.Node("Base", "Base", children);
        // At most 5000 children are written, so the 5001 case holds one node fewer than its root
        // declares and must fail with a single logged message.
        for (int32_t i = 0; i < std::min(children, 5000); ++i)
            w.Node("int", "x", 0);
        TypeTree tree;
        LogCapture log;
        EXPECT_EQ(ReadLegacy(w.bytes, tree), children == 5000) << children;
        EXPECT_EQ(log.messages, children == 5000 ? std::vector<std::string>{} : std::vector<std::string>{kMessage});
    }
    for (int32_t levels : {50, 51})
    {
        LegacyWriter w;
        // Each node but the last declares one child, so the chain for 50 has 49 parents and a
        // leaf, the root counting as level one.
        for (int32_t i = 0; i < levels; ++i)
            w.Node("SInt32", "level", i + 1 < levels ? 1 : 0);
        TypeTree tree;
        LogCapture log;
        EXPECT_EQ(ReadLegacy(w.bytes, tree), levels == 50) << levels;
        if (levels == 50)
        {
            EXPECT_EQ(tree.GetNodeCount(), 50u);
            EXPECT_EQ(tree.Root().Type(), BuiltinStringTable::Find("int")); // "SInt32" is read as the common "int"
        }
        else
            EXPECT_EQ(log.messages, std::vector<std::string>{kMessage});
    }
    // The root promises a child, but that child's type string is one letter with no zero after it,
    // so the reader has to stop at the end of the buffer.
    LegacyWriter cut;
    cut.Node("Base", "Base", 1);
    cut.bytes.push_back('i'); // a name that never ends
    TypeTree tree;
    EXPECT_FALSE(ReadLegacy(cut.bytes, tree));
}

TEST(TypeTreeReaderTest, BlobMustFitAndStayInPreOrder)
{
    RegisterSerializeTestClasses();
    auto o = MakeObject<SerTestDerived>();
    TypeTree built = BuildTree(*o);
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    built.WriteBlob(blob);
    for (size_t cut : {size_t(0), size_t(1)})
    {
        TypeTree tree;
        const uint8_t* cursor = blob.data();
        bool ok = TypeTree::ReadStored(tree, cursor, blob.data() + blob.size() - cut, 17, false);
        EXPECT_EQ(ok, cut == 0);
        if (ok)
        {
            // Reading moves the cursor past exactly the bytes the tree used, here the entire blob.
            EXPECT_EQ(cursor, blob.data() + blob.size());
            EXPECT_TRUE(TypeTree::Equals(tree, built));
            EXPECT_EQ(DescribeTree(tree), DescribeTree(built));
        }
    }
    // Nodes start 8 bytes in and take 24 bytes each, so these offsets are 34, 10 and 43.
    struct
    {
        size_t offset;
        uint8_t value;
    } corruptions[] = {
        {8 + 24 * 1 + 2, 5},     // second node jumps from depth 0 to 5
        {8 + 24 * 0 + 2, 1},     // the root is not at depth 0
        {8 + 24 * 1 + 11, 0x7f}, // a name offset outside the string buffer
    };
    for (auto& c : corruptions)
    {
        // A fresh copy per case keeps each refusal tied to a single damaged byte.
        dynamic_array<uint8_t> bad(blob, kMemTempAlloc);
        bad[c.offset] = c.value;
        TypeTree tree;
        const uint8_t* cursor = bad.data();
        EXPECT_FALSE(TypeTree::ReadStored(tree, cursor, bad.data() + bad.size(), 17, false)) << c.offset;
    }
}

TEST(TypeTreeReaderTest, CommonNamesAreStoredAsTableOffsets)
{
    TypeTree tree;
    EXPECT_EQ(tree.InternString("vector"), 981u | kCommonStringBit);
    EXPECT_EQ(tree.InternString("m_Name"), 427u | kCommonStringBit);
    EXPECT_EQ(tree.InternString("BoundsInt"), 1083u | kCommonStringBit);
    uint32_t own = tree.InternString("m_Custom");
    EXPECT_EQ(own, 0u);
    // "m_Custom" and its zero took offsets 0 to 8, so the next new string starts at 9.
    EXPECT_EQ(tree.InternString("m_Other"), 9u);
    EXPECT_EQ(tree.InternString("m_Custom"), own);
    EXPECT_STREQ(tree.GetString(981u | kCommonStringBit), "vector");
}

TEST(BlockCacheTest, ReadsAcrossBlocksAndRefusesOutsideTheRange)
{
    // Four 8-byte blocks over 30 bytes.
    std::vector<uint8_t> data(32);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i);
    uint8_t* blocks[4] = {&data[0], &data[8], &data[16], &data[24]};
    MemoryCacherReadBlocks cacher(blocks, 30, 8);
    uint8_t* begin;
    uint8_t* end;
    cacher.LockBlock(3, &begin, &end);
    EXPECT_EQ(end - begin, 6); // the last block ends at the length

    BlockCacheReader reader;
    // The range is a start and a length, bytes 4 to 29, while positions stay absolute: position 6
    // is byte 6 of the data.
    reader.InitRead(cacher, 4, 26);
    uint32_t straddling = 0;
    reader.SetPosition(6);
    reader.ReadValue(straddling); // bytes 6..9 from two blocks
    EXPECT_EQ(straddling, 0x09080706u);
    uint8_t big[20];
    reader.ReadAt(big, 9, 20);
    EXPECT_EQ(big[0], 9);
    EXPECT_EQ(big[19], 28);
    reader.SetPosition(8);
    reader.Align();
    EXPECT_EQ(reader.GetPosition(), 8u);

    LogCapture log;
    uint32_t outside = 0xffffffff;
    reader.SetPosition(3); // before the range
    reader.ReadValue(outside);
    reader.ReadAt(&outside, 28, 4); // past the file
    EXPECT_EQ(outside, 0u);
    // Two refused reads leave one message, and the value is zeroed instead of keeping its
    // 0xffffffff.
    EXPECT_EQ(log.messages.size(), 1u);
    EXPECT_TRUE(reader.HasFailed());
}

// Short bulk reads inside one block (names, small arrays) copy exactly their
// bytes, whatever the length, and write nothing past them.
TEST(BlockCacheTest, ShortReadsCopyExactlyTheirBytes)
{
    std::vector<uint8_t> data(64);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i + 1);
    uint8_t* blocks[1] = {&data[0]};
    MemoryCacherReadBlocks cacher(blocks, 64, 64);
    for (uint64_t size : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 12u, 15u, 16u, 17u, 20u})
    {
        SCOPED_TRACE(size);
        BlockCacheReader reader;
        reader.InitRead(cacher, 0, 64);
        reader.SetPosition(3);
        // One guard byte in front and at least three behind: the longest read, 20 bytes, fills
        // indexes 1 to 20 of 24.
        uint8_t out[24];
        memset(out, 0xEE, sizeof(out));
        reader.Read(out + 1, size);
        EXPECT_EQ(out[0], 0xEE);
        for (uint64_t i = 0; i < size; ++i)
            EXPECT_EQ(out[1 + i], 4 + i) << "byte " << i; // byte 3 of the block holds 4
        for (uint64_t i = 1 + size; i < sizeof(out); ++i)
            EXPECT_EQ(out[i], 0xEE) << "past the read at " << i;
        EXPECT_EQ(reader.GetPosition(), 3 + size);
        reader.EndRead();
    }
}

TEST(BlockCacheTest, MemoryWriterKeepsBlocksForTheLength)
{
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    // The expected counts fit length / 256 + 1: 255 gives 1, 256 gives 2 and 1000 gives 3 + 1 = 4.
    struct
    {
        uint64_t length;
        size_t blocks;
    } cases[] = {{0, 1}, {255, 1}, {256, 2}, {1000, 4}};
    for (auto& c : cases)
    {
        writer.SetLength(c.length);
        EXPECT_EQ(writer.GetBlockCount(), c.blocks) << c.length;
    }
    BlockCacheWriter w;
    w.InitWrite(writer);
    std::vector<uint8_t> payload(700);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(i * 7);
    w.WriteByte(1);
    // Align pads position 1 up to 4 with zeroes, so the payload ends at 4 + 700 = 704.
    w.Align();
    w.Write(payload.data(), payload.size());
    EXPECT_EQ(w.GetPosition(), 704u);
    // The loop above left the writer at length 1000, yet after completion only the 704 written
    // bytes come back.
    w.CompleteWriting();
    std::vector<uint8_t> back = WriterBytes(writer);
    ASSERT_EQ(back.size(), 704u);
    EXPECT_EQ(std::vector<uint8_t>(back.begin() + 4, back.end()), payload);
    EXPECT_EQ(back[1], 0);
}
} // namespace
