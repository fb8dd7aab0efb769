// GUI style fields of scripts: recognised by the class the GUI module names,
// described in the style's stored field order (alignments after the flag
// pairs, the content offset's meta flag), and carried through the binary
// write and read by way of the record behind the managed style.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Nova/fields/ScriptFieldValueTypes.h"
#include "engine/core/registration/IMGUIInterface.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "tests/Runtime/Nova/fields/ScriptFieldTestFixture.h"
#include "zaltro/metadata.h"

using namespace game;

namespace styletest
{
// A stand-in of the managed style: its record is the stored form itself.
class Style : public System::Object
{
    // Makes the managed runtime treat this class as a real managed one; the registration below
    // must name the same type.
    ZALTRO_DECLARE(Style)
public:
    // Set by ctor() and cast back by Native() without a check, so both must agree that it points
    // at a ScriptGUIStyleValue.
    void* m_Ptr;
    // The record starts with its own default values, and the round trip test relies on them: a
    // style nobody touched has rich text on and an opaque text colour in states[0].
    void ctor() { m_Ptr = oe::MakeNative<ScriptGUIStyleValue>(); }
    // Hands out the live record, not a copy, so tests and the access functions change the style
    // through it.
    ScriptGUIStyleValue& Native() { return *static_cast<ScriptGUIStyleValue*>(m_Ptr); }
};
// The two ways a script can hold a style: a single reference and an array of references. The tests
// give the array a null element as well.
class Holder : public oe::NovaBehaviour
{
    ZALTRO_DECLARE(Holder)
public:
    Ref<Style> style;
    Ref<zaltro::Array<Ref<Style>>> styles;
};
} // namespace styletest

ZALTRO_CLASS_NAMED(styletest::Style, "OrvexEngine", "GUIStyle", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.Field("m_Ptr", &styletest::Style::m_Ptr).Private();
    c.Ctor<&styletest::Style::ctor>();
}
ZALTRO_CLASS_NAMED(styletest::Holder, "Game", "StyleHolder", "Assembly-Game.dll", zaltro::TypeAttr::Public)
{
    c.Base<oe::NovaBehaviour>();
    c.Field("style", &styletest::Holder::style);
    c.Field("styles", &styletest::Holder::styles);
}

namespace
{
// Only GetGUIStyleClass matters to these tests: it decides which managed class counts as a style.
// The other overrides are there because the interface requires them, and they give fixed answers.
class FakeGUIModule : public IIMGUI
{
public:
    bool CallBehaviourOnGUI(int32_t, IDList*, int32_t, int32_t, const void*, int32_t) override { return false; }
    void RegisterGUIBehaviour(GUIBehaviourListNode&) override {}
    void* GetGUIStyleClass() override { return styletest::Style::StaticClass(); }
    int32_t GetGUITargetDisplayMask(void*) override { return 1; }
};

// Copies the whole record out of the managed style. The cast is unchecked, so the object must be a
// non-null styletest::Style.
bool GetStyle(ScriptingObjectPtr object, ScriptGUIStyleValue& out)
{
    out = static_cast<styletest::Style*>(object)->Native();
    return true;
}
// The counterpart of GetStyle: it overwrites the whole record, so no earlier value of the style
// survives a read.
bool SetStyle(ScriptingObjectPtr object, const ScriptGUIStyleValue& in)
{
    static_cast<styletest::Style*>(object)->Native() = in;
    return true;
}

class GUIStyleFieldTest : public ScriptFieldTest
{
protected:
    // The base goes first because it registers the classes. The caches are rebuilt last, after
    // both the module and the access functions are in place, so that what they hold is worked out
    // with styles known.
    void SetUp() override
    {
        ScriptFieldTest::SetUp();
        SetIMGUIInterface(&m_Module);
        GetScriptGUIStyleAccess() = ScriptGUIStyleAccess{&GetStyle, &SetStyle};
        RebuildScriptFieldTransferCaches();
    }
    // Hosts are destroyed by the base while the style access is still installed. The module and
    // the access functions are then withdrawn and the caches rebuilt once more, since all three
    // are global: a later test such as WithoutTheGUIModuleAStyleFieldIsNotStored must not find
    // styles still recognised.
    void TearDown() override
    {
        ScriptFieldTest::TearDown();
        SetIMGUIInterface(nullptr);
        GetScriptGUIStyleAccess() = ScriptGUIStyleAccess();
        RebuildScriptFieldTransferCaches();
    }
    // The global interface pointer refers to this member, so TearDown has to clear it before the
    // fixture goes away.
    FakeGUIModule m_Module;
};

// "name type meta" of the nodes one level below the top-level field `field`.
std::vector<std::string> Children(const std::string& description, const std::string& field)
{
    std::istringstream in(description);
    std::string line;
    std::vector<std::string> out;
    // True while the lines being read belong to the wanted top-level field.
    bool inside = false;
    while (std::getline(in, line))
    {
        std::istringstream words(line);
        int depth = 0;
        std::string name, type, size, meta;
        // Each line holds five words in this order. The size is read only to get past it to the
        // meta flags.
        words >> depth >> name >> type >> size >> meta;
        // A depth 1 line starts a new top-level field and so switches collecting on or off. With
        // field "style", the line for "style" turns it on, the following depth 2 lines are kept,
        // deeper ones are passed over, and the line for "styles" turns it off again. The name must
        // match in full.
        if (depth == 1)
            inside = name == field;
        else if (inside && depth == 2)
            out.push_back(name + " " + type + " " + meta);
    }
    return out;
}
} // namespace

TEST_F(GUIStyleFieldTest, AStyleFieldIsDescribedInTheStylesStoredOrder)
{
    // The host's style field is left null on purpose: the description has to come from the class
    // alone.
    ScriptHost* host = MakeHost<styletest::Holder>();
    const std::string tree = DescribeTree(BuildTree(*host));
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
    // Comparing whole vectors checks order and count as well as the entries, so an extra or moved
    // node fails too.
    EXPECT_EQ(Children(tree, "style"), expected) << tree;
    // These nodes lie inside the style states, one level deeper than Children() looks, so the
    // whole text is searched.
    EXPECT_NE(tree.find("m_Background PPtr<Texture2D>"), std::string::npos) << tree;
    EXPECT_NE(tree.find("m_TextColor ColorRGBA"), std::string::npos) << tree;
    // Describing makes no instance.
    EXPECT_EQ(host->As<styletest::Holder>()->style.get(), nullptr);
}

TEST_F(GUIStyleFieldTest, StylesRoundTripThroughTheRecordBehindTheManagedStyle)
{
    ScriptHost* source = MakeHost<styletest::Holder>();
    styletest::Holder& w = *source->As<styletest::Holder>();
    w.style = zaltro::New<styletest::Style>();
    ScriptGUIStyleValue& s = w.style->Native();
    s.name = "panel";
    // One state in the middle is changed and states[0] is left alone, so the read shows both a
    // changed and an untouched state.
    s.states[5].textColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    s.padding = ScriptRectOffsetValue{1, 2, 3, 4};
    s.fontSize = 18;
    s.alignment = 7;
    s.wordWrap = true;
    s.richText = false;
    s.contentOffset = Vector2f(2.5f, -1.0f);
    s.fixedHeight = 21.0f;
    s.stretchHeight = true;
    auto second = zaltro::New<styletest::Style>();
    second->Native().name = "second";
    // A null element comes first and a named one second, to show that filling in the null does not
    // disturb its neighbour.
    w.styles = MakeArray<Ref<styletest::Style>>({Ref<styletest::Style>(), second});
    const std::vector<uint8_t> bytes = Write(*source);
    EXPECT_EQ((*w.styles)[0].get(), nullptr) << "writing leaves a null element null";

    ScriptHost* target = MakeHost<styletest::Holder>();
    // The read must consume exactly what was written; a mismatch in any style member's size would
    // show here before the values are looked at.
    ASSERT_EQ(Read(*target, bytes), bytes.size());
    styletest::Holder& r = *target->As<styletest::Holder>();
    ASSERT_TRUE(r.style.get());
    const ScriptGUIStyleValue& l = r.style->Native();
    EXPECT_STREQ(l.name.c_str(), "panel");
    EXPECT_EQ(l.states[5].textColor.b, 0.75f);
    // Never set by the test: this is the new record's own value after the write and the read. The
    // same goes for stretchWidth below.
    EXPECT_EQ(l.states[0].textColor.a, 1.0f);
    EXPECT_EQ(l.padding.bottom, 4);
    EXPECT_EQ(l.fontSize, 18);
    EXPECT_EQ(l.alignment, 7);
    EXPECT_TRUE(l.wordWrap);
    EXPECT_FALSE(l.richText);
    EXPECT_EQ(l.contentOffset.x, 2.5f);
    EXPECT_EQ(l.fixedHeight, 21.0f);
    EXPECT_TRUE(l.stretchWidth);
    EXPECT_TRUE(l.stretchHeight);
    ASSERT_TRUE(r.styles.get());
    ASSERT_EQ(r.styles->get_Length(), 2);
    // The null element was stored as the values of a new style, so it comes back as an object with
    // an empty name and rich text on, not as null.
    ASSERT_TRUE((*r.styles)[0].get()) << "every element gets a style";
    EXPECT_STREQ((*r.styles)[0]->Native().name.c_str(), "");
    EXPECT_TRUE((*r.styles)[0]->Native().richText) << "a new style's value";
    EXPECT_STREQ((*r.styles)[1]->Native().name.c_str(), "second");
}

// Uses the base fixture directly, so no GUI module is set and no class counts as a style. The
// holder still builds a tree, only without the style's nodes.
TEST_F(ScriptFieldTest, WithoutTheGUIModuleAStyleFieldIsNotStored)
{
    ScriptHost* host = MakeHost<styletest::Holder>();
    const std::string tree = DescribeTree(BuildTree(*host));
    EXPECT_EQ(tree.find("m_Normal"), std::string::npos) << tree;
}
