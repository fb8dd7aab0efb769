// The network manager's stored settings: the type tree, the binary form worked
// by hand, the asset table's unsigned order and its first-entry-kept rule.
#include <string>
#include <vector>

#include "tests/network/NetworkTestSupport.h"
#include "tests/support/SerializeTestUtil.h"

// A map of two-byte pairs followed by one byte: nothing pads the map.
struct SmallPair
{
    uint8_t first = 0;
    uint8_t second = 0;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};
struct SmallMap : std::vector<SmallPair>
{
};
template <> struct SerializeTraits<SmallMap>
{
    static constexpr SerializeCategory kCategory = SerializeCategory::kArray;
    static const char* GetTypeString() { return "map"; }
    typedef SmallPair value_type;
};
template <> inline constexpr bool kSerializeUnalignedContainer<SmallMap> = true;
struct MapThenByte
{
    SmallMap map;
    uint8_t after = 0;
    static const char* GetTypeString() { return "MapThenByte"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(map, "map");
        transfer.Transfer(after, "after");
    }
};

namespace networktest
{
namespace
{
using Bytes = std::vector<uint8_t>;

class NetworkSettingsTest : public NetworkFixture
{
};

void Append(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// One table entry: four GUID words, file id 0, path id 0 (no prefab).
void AppendEntry(Bytes& b, uint32_t word0)
{
    Append(b, word0);
    for (int i = 0; i < 3 + 1 + 2; ++i)
        Append(b, 0);
}

TEST_F(NetworkSettingsTest, TypeTreeOfTheSettings)
{
    NetworkManager* m = MakeManager();
    // The table is hidden in the editor (meta 1), which its nodes inherit; no
    // padding follows a map, so no node carries an alignment flag.
    EXPECT_EQ(DescribeTree(BuildTree(*m)), "0 Base NetworkManager -1 0\n"
                                           "1 m_DebugLevel int 4 0\n"
                                           "1 m_Sendrate float 4 0\n"
                                           "1 m_AssetToPrefab map -1 1\n"
                                           "2 Array Array -1 1 A\n"
                                           "3 size int 4 1\n"
                                           "3 data pair 28 1\n"
                                           "4 first GUID 16 1\n"
                                           "5 data[0] unsigned int 4 1\n"
                                           "5 data[1] unsigned int 4 1\n"
                                           "5 data[2] unsigned int 4 1\n"
                                           "5 data[3] unsigned int 4 1\n"
                                           "4 second PPtr<GameObject> 12 1\n"
                                           "5 m_FileID int 4 1\n"
                                           "5 m_PathID SInt64 8 1\n");
}

TEST_F(NetworkSettingsTest, BinaryFormReadsInAnyOrderAndWritesInUnsignedOrder)
{
    NetworkManager* m = MakeManager();
    // Debug level 2, send rate 30 (41 F0 00 00), three entries: FFFFFFFF, 1, and 1 again.
    Bytes stored;
    Append(stored, 2);
    Append(stored, 0x41F00000u);
    Append(stored, 3);
    AppendEntry(stored, 0xFFFFFFFFu);
    AppendEntry(stored, 1);
    AppendEntry(stored, 1);
    EXPECT_EQ(ReadObject(*m, stored), stored.size());
    EXPECT_EQ(m->m_DebugLevel, 2);
    EXPECT_EQ(m->m_Sendrate, 30.0f);
    ASSERT_EQ(m->m_AssetToPrefab.size(), 2u);
    EXPECT_EQ(m->m_AssetToPrefab.begin()->first.data[0], 1u);

    Bytes expected;
    Append(expected, 2);
    Append(expected, 0x41F00000u);
    Append(expected, 2);
    AppendEntry(expected, 1);
    AppendEntry(expected, 0xFFFFFFFFu);
    EXPECT_EQ(WriteObject(*m), expected);
}
TEST(StoredMapForm, AFieldAfterAMapFollowsItsLastPairWithoutPadding)
{
    const Bytes stored = {1, 0, 0, 0, 7, 8, 9};
    MapThenByte read;
    {
        FlatCacher cacher(stored);
        BinaryReadTransfer transfer(0, kMemBaseObject);
        transfer.GetReader().InitRead(cacher.Get(), 0, stored.size());
        transfer.Transfer(read, "Base");
        EXPECT_EQ(transfer.GetReader().EndRead(), stored.size());
    }
    ASSERT_EQ(read.map.size(), 1u);
    EXPECT_EQ(read.map[0].first, 7);
    EXPECT_EQ(read.map[0].second, 8);
    EXPECT_EQ(read.after, 9);

    BlockMemoryCacheWriter writer(kMemTempAlloc);
    BinaryWriteTransfer write(0);
    write.GetWriter().InitWrite(writer);
    write.Transfer(read, "Base");
    write.GetWriter().CompleteWriting();
    EXPECT_EQ(WriterBytes(writer), stored);
}
} // namespace
} // namespace networktest
