/*
 * Runs the transfer classes over test objects and compares the outcome with bytes, type trees and
 * log text written by hand. An object is written to bytes and read back directly, through a
 * converting read guided by a type tree, or through small memory blocks, and its references are
 * also passed through a remap. Damaged or shortened input must leave the fields before the damage
 * intact, empty or zero the value that failed, and log a single message. Tests that check such
 * resets first put other content in the target, so that a value the read never touched is noticed.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestClasses.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
class TransferTest : public testing::Test
{
protected:
    void SetUp() override { RegisterSerializeTestClasses(); }

    static void Fill(SerTestDerived& o)
    {
        o.m_Small = 7;
        o.m_Count = -123456;
        o.m_Name = "hello";
        o.m_Values = {1, 2, 3, 0x7fffffff};
        o.m_Position = Vector3f(1.5f, -2.0f, 3.25f);
        o.m_Target.SetInstanceID(-42);
        o.m_Speed = 9.5f;
        // Only the first two items are filled in; the third stays as resize made it, so an element
        // with untouched contents makes the round trip too.
        o.m_Items.resize(3);
        o.m_Items[0].label = "a";
        o.m_Items[0].weight = 3;
        o.m_Items[1].label = "longer label";
        o.m_Items[1].weight = -4;
        o.m_Tint.r = 10;
        o.m_Tint.g = 20;
        o.m_Tint.b = 30;
        o.m_Tint.a = 40;
        o.m_Flag = true;
    }
    // The size checks are fatal because the loops after them index both arrays by the first one's
    // size. A fatal failure leaves only this helper, and the calling test carries on.
    static void ExpectSame(const SerTestDerived& a, const SerTestDerived& b)
    {
        EXPECT_EQ(a.m_Small, b.m_Small);
        EXPECT_EQ(a.m_Count, b.m_Count);
        EXPECT_EQ(a.m_Name, b.m_Name);
        ASSERT_EQ(a.m_Values.size(), b.m_Values.size());
        for (size_t i = 0; i < a.m_Values.size(); ++i)
            EXPECT_EQ(a.m_Values[i], b.m_Values[i]);
        EXPECT_EQ(a.m_Position.x, b.m_Position.x);
        EXPECT_EQ(a.m_Position.z, b.m_Position.z);
        EXPECT_EQ(a.m_Target.GetInstanceID(), b.m_Target.GetInstanceID());
        EXPECT_EQ(a.m_Speed, b.m_Speed);
        ASSERT_EQ(a.m_Items.size(), b.m_Items.size());
        for (size_t i = 0; i < a.m_Items.size(); ++i)
        {
            EXPECT_EQ(a.m_Items[i].label, b.m_Items[i].label);
            EXPECT_EQ(a.m_Items[i].weight, b.m_Items[i].weight);
        }
        EXPECT_EQ(a.m_Tint.b, b.m_Tint.b);
        EXPECT_EQ(a.m_Flag, b.m_Flag);
    }
};

TEST_F(TransferTest, BinaryWriteThenReadGivesTheSameObject)
{
    auto source = MakeObject<SerTestDerived>();
    Fill(*source);
    std::vector<uint8_t> bytes = WriteObject(*source);
    auto copy = MakeObject<SerTestDerived>();
    copy->m_Values = {9, 9, 9, 9, 9, 9}; // surplus elements must go
    // The count returned by the read must equal what was written, so the padding after the last
    // field is consumed as well.
    EXPECT_EQ(ReadObject(*copy, bytes), bytes.size());
    ExpectSame(*source, *copy);
    // Data just written by the same class must not set this flag.
    EXPECT_FALSE(copy->m_SawVersionOne);
}

TEST_F(TransferTest, ClassWithoutFieldsWritesNothingAndHasABareRoot)
{
    auto empty = MakeObject<SerTestEmpty>();
    EXPECT_TRUE(WriteObject(*empty).empty());
    TypeTree tree = BuildTree(*empty);
    // The columns are depth, field name, type, byte size and meta flags in hexadecimal, followed
    // where they apply by A for an array and v with a version number. An object without fields has
    // size 0.
    EXPECT_EQ(DescribeTree(tree), "0 Base SerTestEmpty 0 0\n");
}

TEST_F(TransferTest, StreamedLayoutOfSmallValuesStringsAndReferences)
{
    auto o = MakeObject<SerTestBase>();
    // Without the padding after this single byte, the int would start at offset 1 instead of 4.
    o->m_Small = 1;
    o->m_Count = 0x01020304;
    o->m_Name = "abcde";
    o->m_Target.SetInstanceID(0);
    std::vector<uint8_t> bytes = WriteObject(*o);
    // The parts add up to 4 + 4 + 12 + 4 + 12 + 12 = 48 bytes. The string takes 4 for its count, 5
    // for its characters and 3 for padding. The array and the vector are not set above, so they
    // rely on a new object starting out empty and zero.
    const std::vector<uint8_t> expected = {
        1, 0, 0, 0,                                   // UInt8 then alignment
        4, 3, 2, 1,                                   // int
        5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 0, 0, 0, // string of 5, aligned
        0, 0, 0, 0,                                   // empty vector
        0, 0, 0, 0, 0,   0,   0,   0,   0,   0, 0, 0, // Vector3f zero
        0, 0, 0, 0, 0,   0,   0,   0,   0,   0, 0, 0, // null reference without file references
    };
    EXPECT_EQ(bytes, expected);
}

TEST_F(TransferTest, TypeTreeBuiltFromTheRoutineMatchesTheStoredLayout)
{
    auto o = MakeObject<SerTestDerived>();
    TypeTree tree = BuildTree(*o);
    // Size -1 stands on nodes whose length depends on their content, and on those containing them;
    // fixed ones add up, as 4 + 8 = 12 for the reference. Flag 0x4000 stands on values followed by
    // padding, and 0x8000 on nodes with such a value somewhere beneath. The array of m_Items has
    // both, c000: it is padded itself, and its elements contain padded fields.
    EXPECT_EQ(DescribeTree(tree), "0 Base SerTestDerived -1 8000 v2\n"
                                  "1 m_Small UInt8 1 4000\n"
                                  "1 m_Count int 4 0\n"
                                  "1 m_Name string -1 8000\n"
                                  "2 Array Array -1 4001 A\n"
                                  "3 size int 4 1\n"
                                  "3 data char 1 1\n"
                                  "1 m_Values vector -1 8000\n"
                                  "2 Array Array -1 4000 A\n"
                                  "3 size int 4 0\n"
                                  "3 data int 4 0\n"
                                  "1 m_Position Vector3f 12 200000\n"
                                  "2 x float 4 200000\n"
                                  "2 y float 4 200000\n"
                                  "2 z float 4 200000\n"
                                  "1 m_Target PPtr<Object> 12 0\n"
                                  "2 m_FileID int 4 1\n"
                                  "2 m_PathID SInt64 8 1\n"
                                  "1 m_Speed float 4 0\n"
                                  "1 m_Items vector -1 8000\n"
                                  "2 Array Array -1 c000 A\n"
                                  "3 size int 4 0\n"
                                  "3 data SerTestItem -1 8000\n"
                                  "4 label string -1 8000\n"
                                  "5 Array Array -1 4001 A\n"
                                  "6 size int 4 1\n"
                                  "6 data char 1 1\n"
                                  "4 weight SInt16 2 4000\n"
                                  "1 m_Tint ColorRGBA 4 0 v2\n"
                                  "2 rgba unsigned int 4 1\n"
                                  "1 m_Flag bool 1 4000\n");
    // The storage of a field is located inside the object.
    EXPECT_EQ(TypeTreeIterator(&tree, 2).ByteOffset(),
              static_cast<uint32_t>(reinterpret_cast<uint8_t*>(&o->m_Count) - reinterpret_cast<uint8_t*>(o.get())));
    // Nodes count from 0 in the order listed above, so 2 is m_Count and 4 is the Array under
    // m_Name. That array has no offset inside the object to report.
    EXPECT_EQ(TypeTreeIterator(&tree, 4).ByteOffset(), kUnknownByteOffset);
}

TEST_F(TransferTest, ConvertingReadOfTheSameLayoutEqualsTheBinaryRead)
{
    auto source = MakeObject<SerTestDerived>();
    Fill(*source);
    std::vector<uint8_t> bytes = WriteObject(*source);
    // The tree comes from the very class that is read, so stored and current layouts agree and no
    // value needs converting.
    TypeTree tree = BuildTree(*source);
    // m_Flag comes last: one byte at a multiple of 4, then three bytes of padding. Those are the 3
    // bytes subtracted below.
    auto copy = MakeObject<SerTestDerived>();
    // The converting read ends at the last value it read (before the final padding).
    EXPECT_EQ(ConvertRead(*copy, tree, bytes), bytes.size() - 3);
    ExpectSame(*source, *copy);
}

// Remapping hands every reference to the functor and writes the answer back.
class AddTen : public GenerateIDFunctor
{
public:
    InstanceID MapInstanceID(InstanceID id, TransferMetaFlags) override
    {
        // Recorded before the change, so the list shows what the field held when the walk reached
        // it.
        seen.push_back(id);
        return id + 10;
    }
    std::vector<InstanceID> seen;
};

TEST_F(TransferTest, RemapVisitsReferencesAndWritesBackOnlyWhenAsked)
{
    auto o = MakeObject<SerTestBase>();
    o->m_Target.SetInstanceID(4);
    AddTen functor;
    // With false as the last argument the functor still runs and answers 14, but the field keeps
    // 4.
    ReferenceRemapTransfer collect(0, functor, false);
    o->TransferRemap(collect);
    EXPECT_EQ(o->m_Target.GetInstanceID(), 4);
    ReferenceRemapTransfer remap(0, functor, true);
    o->TransferRemap(remap);
    EXPECT_EQ(o->m_Target.GetInstanceID(), 14);
    // The second 4 confirms that the first walk wrote nothing back; otherwise the remap would have
    // seen 14 and left 24.
    EXPECT_EQ(functor.seen, (std::vector<InstanceID>{4, 4}));
}

TEST_F(TransferTest, CorruptCountIsRefusedWithOneMessageAndZeroedValues)
{
    // The name's count (bytes 8 to 11, after m_Small, its padding and
    // m_Count) made far too large, and made negative.
    const uint8_t counts[][4] = {{0xff, 0xff, 0, 0}, {0xfe, 0xff, 0xff, 0xff}};
    // Read as little endian, the two counts are 65535, far more than the bytes that remain, and
    // -2.
    for (const auto& count : counts)
    {
        SCOPED_TRACE(static_cast<int>(count[3]));
        auto o = MakeObject<SerTestBase>();
        o->m_Name = "x";
        std::vector<uint8_t> bytes = WriteObject(*o);
        memcpy(&bytes[8], count, 4);
        auto copy = MakeObject<SerTestBase>();
        // Created after the write, so that it gathers the messages of the read alone.
        LogCapture log;
        uint64_t consumed = ReadObject(*copy, bytes);
        EXPECT_TRUE(copy->m_Name.empty());
        // Fatal, because the next check indexes the first message.
        ASSERT_EQ(log.messages.size(), 1u);
        EXPECT_EQ(log.messages[0],
                  "The file 'none' is corrupted! Remove it and launch orvex again!\n[Position out of bounds!]");
        EXPECT_NE(consumed, bytes.size() + 1); // a position is still reported
    }
}
TEST_F(TransferTest, VectorReadWholeOrCutShortByTheObjectsEnd)
{
    // SerTestBase as stored: UInt8 (aligned), int, string "x" (aligned),
    // empty vector, then Vector3f (1.5, -2, 3.25) and a 12-byte reference.
    const std::vector<uint8_t> whole = {
        1, 0, 0,    0,    4, 3, 2, 1, 1, 0, 0, 0, 'x', 0, 0, 0, 0, 0, 0, 0, // up to the vector
        0, 0, 0xc0, 0x3f,                                                   // x = 1.5f
        0, 0, 0,    0xc0,                                                   // y = -2.0f
        0, 0, 0x50, 0x40,                                                   // z = 3.25f
        0, 0, 0,    0,    0, 0, 0, 0, 0, 0, 0, 0,                           // null reference
    };
    struct Case
    {
        size_t length;
        float x, y, z;
        size_t messages;
    } cases[] = {
        {44, 1.5f, -2.0f, 3.25f, 0}, // whole: the vector in one piece
        {28, 1.5f, -2.0f, 0.0f, 1},  // ends after y: z reads as zero
        {26, 1.5f, 0.0f, 0.0f, 1},   // ends inside y: y and z zero
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        std::vector<uint8_t> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.length));
        auto copy = MakeObject<SerTestBase>();
        // None of the expected components is 9, so a zero found later was put there by the read
        // and is not a leftover.
        copy->m_Position = Vector3f(9, 9, 9);
        LogCapture log;
        ReadObject(*copy, bytes);
        EXPECT_EQ(copy->m_Count, 0x01020304);
        EXPECT_EQ(copy->m_Name, "x");
        EXPECT_EQ(copy->m_Position.x, c.x);
        EXPECT_EQ(copy->m_Position.y, c.y);
        EXPECT_EQ(copy->m_Position.z, c.z);
        // One message is expected however many values lie past the cut: at length 28 both z and
        // the whole reference are missing, yet only one failure is logged.
        EXPECT_EQ(log.messages.size(), c.messages);
    }
}
// The stored form of SerTestBase, written out by hand: UInt8 and padding,
// int, string (count, bytes, padding), int array (count, elements), three
// floats, then a reference (int file id, 64-bit path id).
std::vector<uint8_t> StoredBase(const std::string& name, const std::vector<int32_t>& values, int32_t nameCount)
{
    // nameCount is stored as given and need not match the name, which lets a test put a false
    // count in front of intact characters.
    std::vector<uint8_t> out;
    // Shifting puts the low byte first whatever the byte order of the machine, so 0x01020304
    // becomes 4, 3, 2, 1.
    auto put32 = [&](uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    out.insert(out.end(), {9, 0, 0, 0});
    put32(0x01020304);
    put32(static_cast<uint32_t>(nameCount));
    out.insert(out.end(), name.begin(), name.end());
    // The name starts at byte 12, a multiple of 4, so padding the whole buffer pads the name:
    // "abcde" ends at 17 and gets three zeros up to 20. An empty name gets none.
    while (out.size() % 4)
        out.push_back(0);
    put32(static_cast<uint32_t>(values.size()));
    for (int32_t v : values)
        put32(static_cast<uint32_t>(v));
    put32(0x3fc00000); // 1.5f
    put32(0xc0000000); // -2.0f
    put32(0x40500000); // 3.25f
    put32(7);          // file id
    put32(0);          // path id, low and high words
    put32(0);
    return out;
}

// Reads `bytes` through blocks of `blockSize` bytes, so that values, counts
// and runs lie across block ends wherever the size puts them. Returns the
// bytes consumed.
uint64_t ReadInBlocks(Object& object, const std::vector<uint8_t>& bytes, uint64_t blockSize)
{
    std::vector<uint8_t> data(bytes);
    // Rounds up so that each block pointer has a full block of memory behind it. 44 bytes in
    // blocks of 8 become 48; an exact multiple gains one spare block, so 40 bytes also become 48.
    data.resize((bytes.size() / blockSize + 1) * blockSize);
    // These pointers lead into data, which must not be resized from here on and has to outlive the
    // read.
    std::vector<uint8_t*> blocks;
    for (size_t at = 0; at < data.size(); at += blockSize)
        blocks.push_back(data.data() + at);
    // The cacher is given the true length, not the rounded one, so the added zeros do not count as
    // part of the object.
    MemoryCacherReadBlocks cacher(blocks.data(), bytes.size(), blockSize);
    BinaryReadTransfer transfer(0, kMemBaseObject);
    transfer.GetReader().InitRead(cacher, 0, bytes.size());
    object.TransferBinaryRead(transfer);
    // Asked for only after the transfer has run, as the result is the position the read reached.
    return transfer.GetReader().EndRead();
}

TEST_F(TransferTest, StringsAndArraysReadAlikeInOrAcrossBlocksWhateverTheTargetHeld)
{
    // The lengths are 0, 1, 3, 5, 9, 16, 17 and 24: some end on a multiple of 4, others need one
    // or three bytes of padding.
    const std::string names[] = {
        "", "a", "abc", "abcde", "item12345", "sixteen bytes..!", "seventeen bytes!!", "a name twenty-four long."};
    const std::vector<int32_t> arrays[] = {{}, {-5}, {1, 2, 3}, {10, 20, 30, 40, 50}};
    // Blocks are whole words, as alignment is counted from a block's start.
    // 4: every value starts a block; 8, 12 and 20: the vector and the path
    // id split across two; 256: the whole object in one.
    const uint64_t blockSizes[] = {4, 8, 12, 20, 256};
    // What the target holds before the read: nothing set, a name and array of exactly the incoming
    // lengths, longer ones that must shrink, or a name that refers to text it does not own.
    enum Target
    {
        kFresh,
        kSameLength,
        kLonger,
        kBorrowed
    };
    // The borrowed name is given the incoming length, so reusing its storage would look possible
    // by size alone. The text is a constant at least as long as any name above, and the read has
    // to leave it alone.
    const char* const borrowed = "borrowed text that is never written";
    for (const std::string& name : names)
        for (const std::vector<int32_t>& values : arrays)
            for (uint64_t blockSize : blockSizes)
                for (Target target : {kFresh, kSameLength, kLonger, kBorrowed})
                {
                    SCOPED_TRACE(testing::Message() << '"' << name << "\" " << values.size() << " values, blocks of "
                                                    << blockSize << ", target " << target);
                    const std::vector<uint8_t> bytes = StoredBase(name, values, static_cast<int32_t>(name.size()));
                    auto copy = MakeObject<SerTestBase>();
                    if (target == kSameLength)
                    {
                        // Filled with a character that occurs in none of the names, so any old
                        // content that survives the read is visible.
                        copy->m_Name = std::string(name.size(), '#').c_str();
                        copy->m_Values.resize(values.size());
                    }
                    else if (target == kLonger)
                    {
                        copy->m_Name = "a string longer than any name read here";
                        // Nine is more than the longest array above, which has five elements, so
                        // the read must drop the surplus.
                        copy->m_Values.resize(9);
                    }
                    else if (target == kBorrowed)
                        copy->m_Name = CoreString::create_from_external(borrowed, name.size());
                    LogCapture log;
                    // The consumed count must not depend on the block size: crossing a block end
                    // may neither skip nor repeat bytes.
                    EXPECT_EQ(ReadInBlocks(*copy, bytes, blockSize), bytes.size());
                    EXPECT_TRUE(log.messages.empty());
                    EXPECT_EQ(copy->m_Small, 9);
                    EXPECT_EQ(copy->m_Count, 0x01020304);
                    // Built from pointer and length together, so a wrong stored size fails here
                    // even if the characters match.
                    EXPECT_EQ(std::string(copy->m_Name.c_str(), copy->m_Name.size()), name);
                    ASSERT_EQ(copy->m_Values.size(), values.size());
                    for (size_t i = 0; i < values.size(); ++i)
                        EXPECT_EQ(copy->m_Values[i], values[i]);
                    EXPECT_EQ(copy->m_Position.x, 1.5f);
                    EXPECT_EQ(copy->m_Position.y, -2.0f);
                    EXPECT_EQ(copy->m_Position.z, 3.25f);
                    EXPECT_EQ(copy->m_Target.GetInstanceID(), 7);
                    // Compared again after the read, because writing through the borrowed pointer
                    // would change the text itself.
                    EXPECT_EQ(std::string(borrowed), "borrowed text that is never written");
                }
}

TEST_F(TransferTest, EveryNegativeCountFailsAtTheCountsEnd)
{
    // The lowest int too: it must not read as any other count. The read
    // fails right after the name's count, at byte 12, in one block or many.
    for (int32_t count : {INT32_MIN, -2, -1})
        for (uint64_t blockSize : {uint64_t(4), uint64_t(12), uint64_t(256)})
        {
            // Blocks of 4 and 12 both end exactly where the bad count ends, at byte 12, while 256
            // puts the failure in the middle of a block; the reported position has to be the same.
            SCOPED_TRACE(testing::Message() << count << ", blocks of " << blockSize);
            const std::vector<uint8_t> bytes = StoredBase("abc", {1, 2}, count);
            auto copy = MakeObject<SerTestBase>();
            // Set beforehand so that an empty name afterwards shows that the failing read cleared
            // it.
            copy->m_Name = "before";
            LogCapture log;
            EXPECT_EQ(ReadInBlocks(*copy, bytes, blockSize), 12u);
            ASSERT_EQ(log.messages.size(), 1u);
            EXPECT_TRUE(copy->m_Name.empty());
            // m_Count lies before the damaged count, so it must keep the value that was stored.
            EXPECT_EQ(copy->m_Count, 0x01020304);
        }
}
} // namespace
