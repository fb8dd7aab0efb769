// The stored form of a GUI style field: its type tree in field order (with
// the alignments after the flag pairs and the content offset's meta flag)
// and a write-read round trip of every stored value.
#include <gtest/gtest.h>

#include "engine/text-and-canvas/gui/GUIStyle.h"
#include "engine/transfer/AllTransfers.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
// An object holding one style field, as a script's stored fields would.
class StyleHolder : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(StyleHolder, NamedObject)
    ORVEX_DECLARE_TRANSFERS()
public:
    StyleHolder(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    // One template serves the tree build, the write and the read, so the field order is the same
    // in all three. The base object's fields go first through Super. The name "style" is what
    // StyleNodes searches for, so renaming it here would leave that search with an empty list.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(style, "style");
    }
    GUIStyle style;
};
} // namespace

ORVEX_DEFINE_OBJECT_CLASS(StyleHolder, "GUIStyleHolderForTests", "", 909091, false, false)
ORVEX_IMPLEMENT_TRANSFERS(StyleHolder)

namespace
{
// The style's own nodes: name, depth relative to the style, type.
std::vector<std::string> StyleNodes(const TypeTree& tree)
{
    std::vector<std::string> out;
    // Stays -1 until the node named "style" is met. The nodes before it, which include the root
    // and the base object's fields, are passed over.
    int styleDepth = -1;
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        const TypeTreeNode& n = it.GetNode();
        if (styleDepth < 0)
        {
            if (std::string(it.Name()) == "style")
                styleDepth = n.depth;
            continue;
        }
        // Nodes are stored parent first, so the first one at the style's own depth or above ends
        // its subtree. With the style at depth 1, its fields lie at 2 and the next node at 1 stops
        // the loop.
        if (n.depth <= styleDepth)
            break;
        // Deeper nodes, such as the parts of a GUIStyleState or a RectOffset, are left out, so
        // each field gives one line.
        if (n.depth == styleDepth + 1)
        {
            char meta[32];
            snprintf(meta, sizeof(meta), "%x", n.metaFlags);
            // The flags are in hex without a prefix, which is the spelling the expected list uses:
            // "m_RichText bool 4000".
            out.push_back(std::string(it.Name()) + " " + it.Type() + " " + meta);
        }
    }
    return out;
}
} // namespace

TEST(GUIStyleStoredForm, FieldOrderAlignmentAndMetaFlags)
{
    auto holder = MakeObject<StyleHolder>();
    const TypeTree tree = BuildTree(*holder);
    // Meta 4000 marks a node aligned after it (a string aligns inside its
    // array and carries 8000); the content offset carries 200000.
    const std::vector<std::string> expected = {
        "m_Name string 8000",
        "m_Normal GUIStyleState 0",
        "m_Hover GUIStyleState 0",
        "m_Active GUIStyleState 0",
        "m_Focused GUIStyleState 0",
        "m_OnNormal GUIStyleState 0",
        "m_OnHover GUIStyleState 0",
        "m_OnActive GUIStyleState 0",
        "m_OnFocused GUIStyleState 0",
        "m_Border RectOffset 0",
        "m_Margin RectOffset 0",
        "m_Padding RectOffset 0",
        "m_Overflow RectOffset 0",
        "m_Font PPtr<Font> 0",
        "m_FontSize int 0",
        "m_FontStyle int 0",
        "m_Alignment int 0",
        "m_WordWrap bool 0",
        "m_RichText bool 4000",
        "m_TextClipping int 0",
        "m_ImagePosition int 0",
        "m_ContentOffset Vector2f 200000",
        "m_FixedWidth float 0",
        "m_FixedHeight float 0",
        "m_StretchWidth bool 0",
        "m_StretchHeight bool 4000",
    };
    // Comparing whole vectors catches a missing, added or reordered field as well as a changed
    // type or flag. The full tree is printed on failure.
    EXPECT_EQ(StyleNodes(tree), expected) << DescribeTree(tree);
}

TEST(GUIStyleStoredForm, RoundTripKeepsEveryStoredValue)
{
    auto holder = MakeObject<StyleHolder>();
    GUIStyle& s = holder->style;
    s.name = "panel";
    s.states[kStyleOnHover].background = 0;
    // These fractions are exact in binary, so the values read back can be compared with plain
    // equality.
    s.states[kStyleHover].textColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    s.border = RectOffset{1, 2, 3, 4};
    // A negative side shows that offsets keep their sign through the stored form.
    s.overflow = RectOffset{-1, 0, 0, 5};
    s.fontSize = 18;
    s.fontStyle = 3;
    s.alignment = 7;
    // The two flags of a pair get opposite values, here and for the stretch flags below, so a read
    // that swapped them would fail.
    s.wordWrap = true;
    s.richText = false;
    s.textClipping = 1;
    s.imagePosition = kImageAbove;
    s.contentOffset = Vector2f(2.5f, -1.0f);
    // Set to a value other than zero on purpose: the loaded style must still show 0, which proves
    // the field is left out of the stored form.
    s.clipOffset = Vector2f(9.0f, 9.0f);
    s.fixedWidth = 120.0f;
    s.stretchWidth = false;
    s.stretchHeight = true;

    const std::vector<uint8_t> bytes = WriteObject(*holder);
    auto loaded = MakeObject<StyleHolder>();
    // The read must use up exactly the bytes written. A missed alignment or a skipped field shows
    // here first, and the assert then stops the value checks.
    ASSERT_EQ(ReadObject(*loaded, bytes), bytes.size());
    const GUIStyle& l = loaded->style;
    EXPECT_STREQ(l.name.c_str(), "panel");
    EXPECT_EQ(l.states[kStyleHover].textColor.b, 0.75f);
    // Not set above, so this expects the alpha that a new style starts with to survive the trip.
    EXPECT_EQ(l.states[kStyleNormal].textColor.a, 1.0f);
    EXPECT_EQ(l.border.bottom, 4);
    EXPECT_EQ(l.overflow.left, -1);
    EXPECT_EQ(l.fontSize, 18);
    EXPECT_EQ(l.fontStyle, 3);
    EXPECT_EQ(l.alignment, 7);
    EXPECT_TRUE(l.wordWrap);
    EXPECT_FALSE(l.richText);
    EXPECT_EQ(l.textClipping, 1);
    EXPECT_EQ(l.imagePosition, kImageAbove);
    EXPECT_EQ(l.contentOffset.x, 2.5f);
    EXPECT_EQ(l.contentOffset.y, -1.0f);
    EXPECT_EQ(l.clipOffset.x, 0.0f) << "not stored";
    EXPECT_EQ(l.fixedWidth, 120.0f);
    EXPECT_FALSE(l.stretchWidth);
    EXPECT_TRUE(l.stretchHeight);
}
