// The harmonics record's stored form: its type tree, its 108 binary bytes,
// and the converting read of a record that holds only some coefficients.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GI/scene/StoredHarmonics.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
// A stored record that kept only its first and last coefficients.
struct FirstAndLast
{
    // Both values are exact in binary and differ from the 1 and 27 that Numbered puts in these
    // places, so exact comparison shows that the read replaced them.
    float first = 0.5f, last = -2.0f;
    // The full record's type name, so the tree built from this struct describes the same type with
    // only two children.
    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The space pads the index to two characters, as in the full record's names.
        transfer.Transfer(first, "sh[ 0]");
        transfer.Transfer(last, "sh[26]");
    }
};

// Coefficient i holds i + 1, so none is zero and no two are equal: a skipped, cleared or swapped
// one shows up.
SphericalHarmonicsL2 Numbered()
{
    SphericalHarmonicsL2 sh;
    for (int i = 0; i < 27; ++i)
        sh.sh[i] = float(i + 1);
    return sh;
}

TEST(StoredHarmonics, TypeTreeNamesEveryCoefficientWithATwoCharacterIndex)
{
    SphericalHarmonicsL2 sh = Numbered();
    TypeTree tree(kMemTypeTree);
    {
        TypeTreeBuildTransfer build(tree, 0);
        build.BeginTransfer("Base", "Holder", nullptr, 0);
        build.Transfer(sh, "value");
        build.EndTransfer();
    }
    // Base, the record, its 27 floats.
    ASSERT_EQ(tree.GetNodeCount(), 29u);
    // Node 0 is Base and node 1 the record, so coefficient i is node 2 + i.
    TypeTreeIterator record(&tree, 1);
    EXPECT_STREQ(record.Type(), "SphericalHarmonicsL2");
    int i = 0;
    for (TypeTreeIterator c = record.FirstChild(); c; c = c.NextSibling(), ++i)
    {
        char want[8];
        std::snprintf(want, sizeof want, "sh[%2d]", i);
        EXPECT_STREQ(c.Name(), want) << i;
        EXPECT_STREQ(c.Type(), "float") << i;
        EXPECT_EQ(c.GetNode().byteSize, 4) << i;
    }
    // Without this count, a record with no children would pass the loop unchecked.
    EXPECT_EQ(i, 27);
    EXPECT_STREQ(TypeTreeIterator(&tree, 2 + 5).Name(), "sh[ 5]");
    EXPECT_STREQ(TypeTreeIterator(&tree, 2 + 15).Name(), "sh[15]");
}

TEST(StoredHarmonics, BinaryFormIs27FloatsInIndexOrder)
{
    SphericalHarmonicsL2 sh = Numbered();
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    {
        BinaryWriteTransfer write(0);
        write.GetWriter().InitWrite(writer);
        write.Transfer(sh, "value");
        write.GetWriter().CompleteWriting();
    }
    const std::vector<uint8_t> bytes = WriterBytes(writer);
    // 27 x 4, no tag and no padding.
    ASSERT_EQ(bytes.size(), 108u);
    for (int i = 0; i < 27; ++i)
    {
        float v = 0;
        // Coefficient 26 takes bytes 104 to 107, the last of the 108.
        std::memcpy(&v, &bytes[size_t(i) * 4], 4);
        EXPECT_EQ(v, float(i + 1)) << i;
    }
}

TEST(StoredHarmonics, ARecordWithSomeCoefficientsKeepsTheOthers)
{
    for (bool bigEndian : {false, true})
    {
        FirstAndLast stored;
        // Filled beforehand, so a read that cleared the absent coefficients would leave 0 where 2
        // to 26 are expected.
        SphericalHarmonicsL2 read = Numbered();
        ConvertValueThroughTree(stored, read, bigEndian);
        EXPECT_EQ(read.sh[0], 0.5f) << bigEndian;
        EXPECT_EQ(read.sh[26], -2.0f) << bigEndian;
        // The 25 between keep 2 to 26.
        for (int i = 1; i < 26; ++i)
            EXPECT_EQ(read.sh[i], float(i + 1)) << i << " " << bigEndian;
    }
}
} // namespace
