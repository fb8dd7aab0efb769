#include <gtest/gtest.h>

#include "engine/transfer/CurveSerialization.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestClasses.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
// An older layout of SerTestBase: fields reordered, one renamed, some retyped,
// one dropped and one that no longer exists.
struct OldBaseLayout
{
    PPtr<Object> m_Target;
    int16_t m_Count = -5;            // now "int"
    double m_Small = 3.0;            // now "UInt8": no converter, stays untouched
    CoreString m_Title;              // renamed to m_Name
    dynamic_array<uint8_t> m_Values; // now a vector of int
    int32_t m_Gone = 77;             // no longer read
    static const char* GetTypeString() { return "SerTestBase"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Target, "m_Target");
        transfer.Transfer(m_Count, "m_Count");
        transfer.Align();
        transfer.Transfer(m_Small, "m_Small");
        transfer.Transfer(m_Title, "m_Title");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Gone, "m_Gone");
    }
};

class ConvertingReadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterSerializeTestClasses();
        static bool renamed = false;
        if (!renamed)
            RegisterFieldRename("SerTestBase", "m_Title", "m_Name");
        renamed = true;
    }
};

// Reads the old layout into the current class at the root.
void ReadOldIntoCurrent(OldBaseLayout& old, SerTestBase& current, bool bigEndian)
{
    TypeTree tree(kMemTypeTree);
    {
        TypeTreeBuildTransfer build(tree, 0);
        build.BeginTransfer("Base", "SerTestBase", nullptr, 0);
        old.Transfer(build);
        build.EndTransfer();
    }
    BlockMemoryCacheWriter writer(kMemTempAlloc);
    BinaryWriteTransfer write(0);
    write.GetWriter().InitWrite(writer);
    old.Transfer(write);
    write.GetWriter().CompleteWriting();
    std::vector<uint8_t> bytes = WriterBytes(writer);
    if (bigEndian)
        SwapLeaves(tree.Root(), bytes, 0);
    ConvertRead(current, tree, bytes, bigEndian ? kTransferSwapEndianness : 0);
}

TEST_F(ConvertingReadTest, OldLayoutReadsByNameWithConversionsRenamesAndMissingFields)
{
    for (bool bigEndian : {false, true})
    {
        OldBaseLayout old;
        old.m_Target.SetInstanceID(-8);
        old.m_Title = "renamed";
        old.m_Values = {200, 1, 0};
        auto current = MakeObject<SerTestBase>();
        current->m_Small = 9;
        current->m_Position = Vector3f(1, 2, 3);
        ReadOldIntoCurrent(old, *current, bigEndian);
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        EXPECT_EQ(current->m_Count, -5); // SInt16 widened with its sign
        EXPECT_EQ(current->m_Small, 9);  // double has no converter to UInt8
        EXPECT_EQ(current->m_Name, "renamed");
        ASSERT_EQ(current->m_Values.size(), 3u);
        EXPECT_EQ(current->m_Values[0], 200);   // UInt8 zero-extended
        EXPECT_EQ(current->m_Position.y, 2.0f); // not stored: untouched
        EXPECT_EQ(current->m_Target.GetInstanceID(), -8);
        EXPECT_TRUE(current->m_SawVersionOne); // the stored root says version 1
    }
}

struct Pair
{
    int32_t first = 0;
    float second = 0;
    static const char* GetTypeString() { return "Pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};
struct ReversedPair
{
    int32_t first = 0;
    float second = 0;
    static const char* GetTypeString() { return "Pair"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(second, "second");
        transfer.Transfer(first, "first");
    }
};

TEST_F(ConvertingReadTest, FieldsAreFoundInAnyOrder)
{
    Pair stored{12, 2.5f};
    ReversedPair current;
    ConvertValueThroughTree(stored, current);
    EXPECT_EQ(current.first, 12);
    EXPECT_EQ(current.second, 2.5f);
}

// Stored basic types against requested ones.
template <typename S, typename R> R Convert(S value, R initial)
{
    R out = initial;
    ConvertValueThroughTree(value, out);
    return out;
}

TEST_F(ConvertingReadTest, BasicValuesAreConvertedWhereAConverterExists)
{
    EXPECT_EQ((Convert<int32_t, float>(-7, 0.0f)), -7.0f);
    EXPECT_EQ((Convert<double, int32_t>(2.5, 99)), 99); // no converter: untouched
    EXPECT_EQ((Convert<int8_t, int32_t>(-3, 0)), -3);
    EXPECT_EQ((Convert<uint16_t, int32_t>(0xFFFF, 0)), 0xFFFF);
    EXPECT_EQ((Convert<int32_t, uint8_t>(0x1234, 0)), 0x34); // low byte kept
    EXPECT_EQ((Convert<uint32_t, bool>(256, false)), true);
    EXPECT_EQ((Convert<float, double>(1.5f, 0.0)), 1.5);
    EXPECT_EQ((Convert<uint64_t, int16_t>(0x10002ull, 0)), 2);
    for (const char* stored : {"SInt16", "UInt16", "int", "unsigned int"})
        EXPECT_NE(ConverterRegistry::Find(stored, "Type*"), nullptr) << stored;
    EXPECT_EQ(ConverterRegistry::Find("SInt64", "int"), nullptr); // never a stored type in the registry
}

TEST_F(ConvertingReadTest, BigEndianValuesAreSwapped)
{
    uint32_t stored = 0x01020304;
    uint32_t current = 0;
    std::vector<uint8_t> bytes;
    ConvertValueThroughTree(stored, current, true, &bytes);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(current, 0x01020304u);
}

struct OldRect
{
    float x = 5, width = 6;
    static const char* GetTypeString() { return "Rectf"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(x, "x");
        transfer.Transfer(width, "width");
    }
};
struct OldBitField
{
    uint16_t m_Bits = 0;
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Bits, "m_Bits");
        transfer.Align();
    }
};
struct StoredRGBA
{
    uint32_t rgba = 0;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(rgba, "rgba");
    }
};
struct StreamedResourceWithoutOffset
{
    CoreString m_Source{"clip.resource"};
    uint32_t m_Size = 7; // stored with another type
    static const char* GetTypeString() { return "StreamedResource"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Source, "m_Source");
        transfer.Transfer(m_Size, "m_Size");
    }
};

TEST_F(ConvertingReadTest, ValueTypesUpgradeOldVersionsAndPartialData)
{
    OldRect oldRect;
    Rectf rect;
    rect.y = 11;
    rect.height = 12;
    ConvertValueThroughTree(oldRect, rect);
    EXPECT_EQ(rect.x, 5);
    EXPECT_EQ(rect.width, 6);
    EXPECT_EQ(rect.y, 11);
    EXPECT_EQ(rect.height, 12);

    struct
    {
        uint16_t stored;
        uint32_t expected;
    } masks[] = {{0x21, 0xFFFF0021u}, {0x1, 0x1u}};
    for (auto& m : masks)
    {
        OldBitField old;
        old.m_Bits = m.stored;
        BitField mask;
        ConvertValueThroughTree(old, mask);
        EXPECT_EQ(mask.m_Bits, m.expected);
    }

    StoredRGBA color;
    color.rgba = 0x10203040; // stored big-endian: the bytes 10 20 30 40
    ColorRGBA32 tint;
    ConvertValueThroughTree(color, tint, true);
    EXPECT_EQ((std::vector<int>{tint.r, tint.g, tint.b, tint.a}), (std::vector<int>{0x10, 0x20, 0x30, 0x40}));

    for (bool bigEndian : {false, true})
    {
        StreamedResourceWithoutOffset stored;
        StreamedResource resource;
        resource.m_Offset = 99;
        ConvertValueThroughTree(stored, resource, bigEndian);
        EXPECT_EQ(resource.m_Source, "clip.resource");
        EXPECT_EQ(resource.m_Offset, 99u);
        EXPECT_EQ(resource.m_Size, 7u);
    }
}

TEST_F(ConvertingReadTest, VariableElementsAreWalkedOnceInOrderAndAgainFromTheStart)
{
    std::vector<SerTestItem> stored(3);
    stored[0].label = "first";
    stored[1].label = "second one";
    stored[2].label = "3";
    stored[2].weight = 9;
    std::vector<SerTestItem> current;
    ConvertValueThroughTree(stored, current);
    ASSERT_EQ(current.size(), 3u);
    EXPECT_EQ(current[1].label, "second one");
    EXPECT_EQ(current[2].weight, 9);
}

TEST_F(ConvertingReadTest, StoredCountBeyondTheObjectIsRefused)
{
    dynamic_array<int32_t> stored = {1, 2};
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer build(tree, 0);
    build.BeginTransfer("Base", "Holder", nullptr, 0);
    build.Transfer(stored, "value");
    build.EndTransfer();
    std::vector<uint8_t> bytes = {0xff, 0xff, 0xff, 0x0f, 1, 0, 0, 0, 2, 0, 0, 0};
    FlatCacher cacher(bytes);
    ConvertingReadTransfer read(0, kMemTempAlloc, tree);
    read.SetupRead(cacher.Get(), 0, bytes.size());
    dynamic_array<int32_t> current = {5};
    LogCapture log;
    read.BeginTransfer("Base", "Holder", nullptr, true);
    read.Transfer(current, "value");
    read.EndTransfer();
    EXPECT_TRUE(current.empty());
    EXPECT_EQ(log.messages.size(), 1u);
}

// The prepared form of a stored tree: each node's first child and next
// sibling, and the offset from its parent's start wherever every earlier
// sibling has a fixed size (-1 where the data decides). Expected links and
// offsets are counted by hand from the layouts.
struct PlanLayoutA // int a; string s; float b; Vector3f v
{
    int32_t a = 0;
    CoreString s;
    float b = 0;
    Vector3f v;
    template <class T> void Transfer(T& t)
    {
        t.Transfer(a, "a");
        t.Transfer(s, "s");
        t.Transfer(b, "b");
        t.Transfer(v, "v");
    }
};
struct PlanLayoutB // UInt8 c, aligned; int d; UInt16 e
{
    uint8_t c = 0;
    int32_t d = 0;
    uint16_t e = 0;
    template <class T> void Transfer(T& t)
    {
        t.Transfer(c, "c");
        t.Align();
        t.Transfer(d, "d");
        t.Transfer(e, "e");
    }
};

template <typename Layout> TypeTree PlanTree()
{
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer build(tree, 0);
    build.BeginTransfer("Base", "Holder", nullptr, 0);
    Layout layout;
    layout.Transfer(build);
    build.EndTransfer();
    return tree;
}

TEST(TypeTreeReadPlanTest, LinksAndFixedOffsets)
{
    constexpr uint32_t N = TypeTreeReadPlan::kNone;
    struct Case
    {
        const char* name;
        TypeTree tree;
        std::vector<const char*> names;
        std::vector<uint32_t> firstChild, nextSibling;
        std::vector<int64_t> offset;
    };
    // A: 0 Base, 1 a, 2 s, 3 Array, 4 size, 5 data, 6 b, 7 v, 8 x, 9 y, 10 z
    // B: 0 Base, 1 c (aligned after), 2 d, 3 e
    Case cases[] = {
        {"variable string in the middle",
         PlanTree<PlanLayoutA>(),
         {"Base", "a", "s", "Array", "size", "data", "b", "v", "x", "y", "z"},
         {1, N, 3, 4, N, N, N, 8, N, N, N},
         {N, 2, 6, N, 5, N, 7, N, 9, 10, N},
         {0, 0, 4, 0, 0, 4, -1, -1, 0, 4, 8}},
        {"alignment after the first field",
         PlanTree<PlanLayoutB>(),
         {"Base", "c", "d", "e"},
         {1, N, N, N},
         {N, 2, 3, N},
         {0, 0, -1, -1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.tree.GetNodeCount(), c.names.size()) << DescribeTree(c.tree);
        TypeTreeReadPlan plan(c.tree);
        for (uint32_t i = 0; i < c.names.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_STREQ(plan[i].name, c.names[i]);
            EXPECT_EQ(plan[i].firstChild, c.firstChild[i]);
            EXPECT_EQ(plan[i].nextSibling, c.nextSibling[i]);
            if (i > 0)
            {
                EXPECT_EQ(plan[i].offset, c.offset[i]);
            }
        }
    }
}

// One transfer kept across objects and rebound to another stored tree reads
// each object as a fresh transfer would, its fields in any order.
TEST_F(ConvertingReadTest, KeptTransferReboundAcrossTreesReadsEachObjectWhole)
{
    PlanLayoutA first;
    first.a = 41;
    first.s = "kept";
    first.b = 2.5f;
    first.v = Vector3f(1, 2, 3);
    PlanLayoutB second;
    second.c = 7;
    second.d = -9;
    second.e = 300;
    TypeTree treeA = PlanTree<PlanLayoutA>(), treeB = PlanTree<PlanLayoutB>();
    TypeTreeReadPlan planA(treeA), planB(treeB);
    auto bytesOf = [](auto& layout)
    {
        BlockMemoryCacheWriter writer(kMemTempAlloc);
        BinaryWriteTransfer write(0);
        write.GetWriter().InitWrite(writer);
        layout.Transfer(write);
        write.GetWriter().CompleteWriting();
        return WriterBytes(writer);
    };
    std::vector<uint8_t> bytesA = bytesOf(first), bytesB = bytesOf(second);
    FlatCacher cacherA(bytesA), cacherB(bytesB);
    ConvertingReadTransfer read(0, kMemTempAlloc, treeA, kMemTempAlloc, &planA);
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        read.Rebind(0, kMemTempAlloc, planA);
        read.SetupRead(cacherA.Get(), 0, bytesA.size());
        PlanLayoutA a;
        read.BeginTransfer("Base", "Holder", nullptr, true);
        // Out of stored order: the last field, then the first, then the rest.
        read.Transfer(a.v, "v");
        read.Transfer(a.a, "a");
        read.Transfer(a.s, "s");
        read.Transfer(a.b, "b");
        read.EndTransfer();
        read.EndRead();
        EXPECT_EQ(a.a, 41);
        EXPECT_EQ(a.s, "kept");
        EXPECT_EQ(a.b, 2.5f);
        EXPECT_EQ(a.v.z, 3.0f);

        read.Rebind(0, kMemTempAlloc, planB);
        read.SetupRead(cacherB.Get(), 0, bytesB.size());
        PlanLayoutB b;
        read.BeginTransfer("Base", "Holder", nullptr, true);
        b.Transfer(read);
        read.EndTransfer();
        EXPECT_EQ(read.EndRead(), 10u); // 1 byte, 3 of alignment, 4, 2
        EXPECT_EQ(b.c, 7);
        EXPECT_EQ(b.d, -9);
        EXPECT_EQ(b.e, 300);
    }
}

// Objects of one stored tree read one after another through one kept plan:
// later objects find their fields from what the first taught the plan, and a
// field after a string or an aligned byte is placed by where the field before
// it ended. Each object's values are set here and compared as set.
TEST_F(ConvertingReadTest, KeptPlanReadsObjectsOfDifferentLengthsInTurn)
{
    struct Row
    {
        int32_t a;
        const char* s;
        float b;
        Vector3f v;
    };
    const Row rows[] = {
        {1, "", 0.5f, Vector3f(1, 2, 3)},
        {-2, "abc", 1.5f, Vector3f(4, 5, 6)},
        {3, "a longer text than the others", -2.0f, Vector3f(7, 8, 9)},
        {4, "xy", 8.0f, Vector3f(-1, -2, -3)},
    };
    TypeTree treeA = PlanTree<PlanLayoutA>(), treeB = PlanTree<PlanLayoutB>();
    TypeTreeReadPlan planA(treeA), planB(treeB);
    ConvertingReadTransfer read(0, kMemTempAlloc, treeA, kMemTempAlloc, &planA);
    for (int round = 0; round < 2; ++round)
    {
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.a);
            PlanLayoutA stored;
            stored.a = row.a;
            stored.s = row.s;
            stored.b = row.b;
            stored.v = row.v;
            BlockMemoryCacheWriter writer(kMemTempAlloc);
            BinaryWriteTransfer write(0);
            write.GetWriter().InitWrite(writer);
            stored.Transfer(write);
            write.GetWriter().CompleteWriting();
            std::vector<uint8_t> bytes = WriterBytes(writer);
            // int, count, text padded to 4, float, three floats
            ASSERT_EQ(bytes.size(), 4 + 4 + ((strlen(row.s) + 3) / 4) * 4 + 4 + 12);
            FlatCacher cacher(bytes);
            read.Rebind(0, kMemTempAlloc, planA);
            read.SetupRead(cacher.Get(), 0, bytes.size());
            PlanLayoutA current;
            read.BeginTransfer("Base", "Holder", nullptr, true);
            current.Transfer(read);
            read.EndTransfer();
            EXPECT_EQ(read.EndRead(), bytes.size());
            EXPECT_EQ(current.a, row.a);
            EXPECT_EQ(current.s, row.s);
            EXPECT_EQ(current.b, row.b);
            EXPECT_EQ(current.v.x, row.v.x);
            EXPECT_EQ(current.v.z, row.v.z);
        }
        // The aligned layout: 1 byte, 3 of alignment, an int, a short.
        for (int d : {5, -70000})
        {
            SCOPED_TRACE(d);
            std::vector<uint8_t> bytes = {9, 0, 0, 0};
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(d) >> (8 * i)));
            bytes.push_back(0x2c);
            bytes.push_back(0x01);
            FlatCacher cacher(bytes);
            read.Rebind(0, kMemTempAlloc, planB);
            read.SetupRead(cacher.Get(), 0, bytes.size());
            PlanLayoutB current;
            read.BeginTransfer("Base", "Holder", nullptr, true);
            current.Transfer(read);
            read.EndTransfer();
            EXPECT_EQ(read.EndRead(), 10u);
            EXPECT_EQ(current.c, 9);
            EXPECT_EQ(current.d, d);
            EXPECT_EQ(current.e, 300);
        }
    }
}

// A field name built at run time may sit at the address an earlier, different
// name sat at: the plan must not take the same address for the same field.
TEST_F(ConvertingReadTest, NamesBuiltAtRunTimeAreMatchedByTheirText)
{
    PlanLayoutB stored;
    stored.c = 1;
    stored.d = 22;
    stored.e = 333;
    TypeTree tree = PlanTree<PlanLayoutB>();
    TypeTreeReadPlan plan(tree);
    std::vector<uint8_t> bytes = {1, 0, 0, 0, 22, 0, 0, 0, 0x4d, 0x01};
    FlatCacher cacher(bytes);
    ConvertingReadTransfer read(0, kMemTempAlloc, tree, kMemTempAlloc, &plan);
    char name[2] = {0, 0};
    struct Case
    {
        char field;
        int32_t expected;
    };
    // The same buffer names "d", then "e", then "d" again.
    for (Case c : {Case{'d', 22}, Case{'e', 333}, Case{'d', 22}, Case{'c', 1}})
    {
        SCOPED_TRACE(c.field);
        name[0] = c.field;
        read.Rebind(0, kMemTempAlloc, plan);
        read.SetupRead(cacher.Get(), 0, bytes.size());
        int32_t value = -1;
        read.BeginTransfer("Base", "Holder", nullptr, true);
        read.Transfer(value, name);
        read.EndTransfer();
        read.EndRead();
        EXPECT_EQ(value, c.expected);
    }
}
} // namespace

namespace
{
// Curves and gradients: the stored layout, a round trip, and the repairs a
// read makes to untrusted counts and modes.
TEST(CurveTransferTest, CurveAndGradientLayoutsAndRoundTrips)
{
    AnimationCurveTpl<float> curve;
    curve.GetKeysForEditing().push_back(Keyframe(0.0f, 1.0f));
    curve.GetKeysForEditing().push_back(Keyframe(2.0f, 3.0f));
    curve.SetPreInfinity(kInternalWrapLoop);
    TypeTree tree(kMemTypeTree);
    {
        TypeTreeBuildTransfer build(tree, 0);
        build.Transfer(curve, "curve");
    }
    EXPECT_EQ(DescribeTree(tree), "0 curve AnimationCurve -1 8000 v2\n"
                                  "1 m_Curve vector -1 8001\n"
                                  "2 Array Array -1 4001 A\n"
                                  "3 size int 4 1\n"
                                  "3 data Keyframe 16 1 v2\n"
                                  "4 time float 4 1\n"
                                  "4 value float 4 1\n"
                                  "4 inSlope float 4 1\n"
                                  "4 outSlope float 4 1\n"
                                  "1 m_PreInfinity int 4 1\n"
                                  "1 m_PostInfinity int 4 1\n"
                                  "1 m_RotationOrder int 4 1\n");
    AnimationCurveTpl<float> copy;
    ConvertValueThroughTree(curve, copy);
    ASSERT_EQ(copy.GetKeyCount(), 2);
    EXPECT_EQ(copy.GetKey(1).value, 3.0f);
    EXPECT_EQ(copy.GetPreInfinity(), int(kInternalWrapLoop));

    Gradient gradient;
    gradient.m_NumColorKeys = 1; // one key is repaired into two
    gradient.m_Mode = 1;
    Gradient read;
    ConvertValueThroughTree(gradient, read);
    EXPECT_EQ(read.m_Mode, 1);
    EXPECT_EQ(read.m_NumColorKeys, 2);
    gradient.m_NumAlphaKeys = 200; // more keys than the arrays hold
    ConvertValueThroughTree(gradient, read);
    EXPECT_EQ(read.m_NumAlphaKeys, Gradient::kMaxKeys);
}
} // namespace
