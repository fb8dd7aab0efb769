// Script fields described as type-tree nodes: names, type names, sizes,
// versions, meta flags and alignment marks of every field kind.
#include <sstream>

#include "tests/Runtime/Nova/fields/ScriptFieldTestFixture.h"
#include "tests/support/LogCapture.h"

using namespace game;

namespace
{
// The description of the top-level field `name` and its children, depths
// counted from the field.
std::string Subtree(const std::string& description, const std::string& name)
{
    // Each line starts with a one-digit depth and a space, so the name begins at index 2. The
    // result is empty when no top-level field has the name, which the checks for absent fields
    // rely on.
    std::istringstream in(description);
    std::string line, out;
    bool inside = false;
    while (std::getline(in, line))
    {
        // A depth-1 line switches the selection on or off and deeper lines inherit it. The name is
        // matched with its trailing space, so "item" does not also pick up "items" or "itemList".
        int depth = line[0] - '0';
        if (depth == 1)
            inside = line.compare(2, name.size() + 1, name + " ") == 0;
        // Moves the field itself to depth 0: under v3i, "2 x int 4 200000" becomes "1 x int 4
        // 200000".
        if (inside)
            out += std::to_string(depth - 1) + line.substr(1) + "\n";
    }
    return out;
}
} // namespace

TEST_F(ScriptFieldTest, EveryFieldKindHasTheNodesOfItsStoredForm)
{
    LogCapture log;
    ScriptHost* host = MakeHost<AllFields>();
    const std::string tree = DescribeTree(BuildTree(*host));
    struct Case
    {
        const char* field;
        const char* nodes;
    };
    // A node line holds depth, name, type, byte size and hex flags, then A on array nodes or a
    // version such as v2. Size is -1 wherever an array lies inside, while fixed sizes add up
    // without padding: a Slot element is 4 + 12 + 1 = 17, for count, owner and flag.
    const Case cases[] = {
        {"flag", "0 flag UInt8 1 4100\n"},
        {"i16", "0 i16 SInt16 2 4000\n"},
        {"ch", "0 ch UInt16 2 2004000\n"},
        {"mood", "0 mood int 4 0\n"},
        {"v3i", "0 v3i int3_storage 12 200000\n1 x int 4 200000\n1 y int 4 200000\n1 z int 4 200000\n"},
        {"q", "0 q Quaternionf 16 200000\n1 x float 4 200000\n1 y float 4 200000\n1 z float 4 200000\n"
              "1 w float 4 200000\n"},
        {"color", "0 color ColorRGBA 16 200000\n1 r float 4 200001\n1 g float 4 200001\n1 b float 4 200001\n"
                  "1 a float 4 200001\n"},
        {"color32", "0 color32 ColorRGBA 4 0 v2\n1 rgba unsigned int 4 1\n"},
        {"layers", "0 layers BitField 4 0 v2\n1 m_Bits unsigned int 4 400001\n"},
        {"property", "0 property string 4 8000\n1 id int 4 4000\n"},
        {"rect", "0 rect Rectf 16 0 v2\n1 x float 4 0\n1 y float 4 0\n1 width float 4 0\n1 height float 4 0\n"},
        {"target", "0 target PPtr<$GameObject> 12 0\n1 m_FileID int 4 1\n1 m_PathID SInt64 8 1\n"},
        {"self", "0 self PPtr<$AllFields> 12 0\n1 m_FileID int 4 1\n1 m_PathID SInt64 8 1\n"},
        // Arrays: the element is described once; only 1- and 2-byte elements align the vector too.
        {"ints", "0 ints vector -1 8000\n1 Array Array -1 4000 A\n2 size int 4 0\n2 data int 4 0\n"},
        {"bytes", "0 bytes vector -1 c000\n1 Array Array -1 4000 A\n2 size int 4 0\n2 data UInt8 1 0\n"},
        {"targets", "0 targets vector -1 0\n1 Array Array -1 0 A\n2 size int 4 0\n2 data PPtr<$GameObject> 12 0\n"
                    "3 m_FileID int 4 1\n3 m_PathID SInt64 8 1\n"},
        {"item", "0 item Item -1 8000\n1 label string -1 8000\n2 Array Array -1 4001 A\n3 size int 4 1\n"
                 "3 data char 1 1\n1 weight int 4 0\n1 holder PPtr<$GameObject> 12 0\n2 m_FileID int 4 1\n"
                 "2 m_PathID SInt64 8 1\n"},
        {"slots", "0 slots Slot -1 8000\n1 Array Array -1 8000 A\n2 size int 4 0\n2 data Slot 17 8000\n"
                  "3 count int 4 0\n3 owner PPtr<$GameObject> 12 0\n4 m_FileID int 4 1\n4 m_PathID SInt64 8 1\n"
                  "3 flag UInt8 1 4000\n"},
        {"packed", "0 packed Packed -1 8000\n1 tag SInt16 2 4000\n1 values vector -1 8008000\n"
                   "2 Array Array -1 8004000 A\n3 size int 4 8000000\n3 data int 4 8000000\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Subtree(tree, c.field), c.nodes) << c.field;
    // Fields that are not serialized have no node.
    for (const char* absent : {"secret", "frozen", "jagged", "huge"})
        EXPECT_EQ(Subtree(tree, absent), "") << absent;
    // Describing the class filled its null class field with a new instance.
    ASSERT_TRUE(host->As<AllFields>()->item.get());
    // Item's constructor sets weight to -1, so this value shows that the constructor ran on the
    // new instance. The assertion before it ends the test on null, ahead of this dereference.
    EXPECT_EQ(host->As<AllFields>()->item->weight, -1);
}

// Reshaped declares "list" as a List of int32_t and Stored as an array of int32_t; the shared
// field name lets the two subtrees be compared as whole strings.
TEST_F(ScriptFieldTest, ListsAndArraysOfOneElementTypeHaveTheSameNodes)
{
    ScriptHost* withList = MakeHost<Reshaped>();
    ScriptHost* withArray = MakeHost<Stored>();
    std::string list = Subtree(DescribeTree(BuildTree(*withList)), "list");
    // Pinning the text here keeps the test from passing when both subtrees come back empty.
    EXPECT_EQ(list, "0 list vector -1 8000\n1 Array Array -1 4000 A\n2 size int 4 0\n2 data int 4 0\n");
    EXPECT_EQ(list, Subtree(DescribeTree(BuildTree(*withArray)), "list"));
    // An empty or null list of a class still describes its element once.
    ScriptHost* items = MakeHost<AllFields>();
    // Only the element's opening nodes are searched for: data at depth 2, below the Array node,
    // then Item's first field at depth 3.
    EXPECT_NE(Subtree(DescribeTree(BuildTree(*items)), "itemList").find("2 data Item -1 8000\n3 label string"),
              std::string::npos);
}

TEST_F(ScriptFieldTest, WrappedNativeValuesAreDescribedByTheirEngineForms)
{
    ScriptHost* host = MakeHost<Wrapped>();
    const std::string tree = DescribeTree(BuildTree(*host));
    EXPECT_EQ(Subtree(tree, "offset"),
              "0 offset RectOffset 16 0\n1 m_Left int 4 0\n1 m_Right int 4 0\n1 m_Top int 4 0\n1 m_Bottom int 4 0\n");
    // The 32 compared characters end at the "v", so the curve's version number and child nodes are
    // not checked here.
    EXPECT_EQ(Subtree(tree, "curve").substr(0, 32), "0 curve AnimationCurve -1 8000 v");
    EXPECT_EQ(Subtree(tree, "gradient").substr(0, 20), "0 gradient Gradient ");
    // Requiring position 0 makes this a prefix match: the element's own line is compared, its
    // children are not.
    EXPECT_EQ(Subtree(tree, "offsets")
                  .find("0 offsets vector -1 8000\n1 Array Array -1 4000 A\n2 size int 4 0\n"
                        "2 data RectOffset 16 0\n"),
              0u);
    // Describing does not create instances for null wrapped fields.
    EXPECT_EQ(host->As<Wrapped>()->curve.get(), nullptr);
}
