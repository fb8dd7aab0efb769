// GUI style fields of scripts read from JSON: each style read, alone or as an
// element of an array, is told to rebuild what it derives from its record.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Nova/fields/ScriptFieldValueTypes.h"
#include "engine/core/registration/IMGUIInterface.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/web/json/JsonScriptObjects.h"
#include "tests/Runtime/Nova/fields/ScriptFieldTestFixture.h"

namespace jsonstyletest
{
template <class T> using Arr = zaltro::Array<T>;

int s_AfterDeserializeCalls = 0;

// A stand-in of the managed style whose record is the stored form itself.
class Style : public System::Object
{
    ZALTRO_DECLARE(Style)
public:
    // Set by ctor to a native record; Native() casts it back without a check, so it may be called
    // only after ctor has run.
    void* m_Ptr;
    int32_t rebuilt;
    void ctor()
    {
        m_Ptr = oe::MakeNative<ScriptGUIStyleValue>();
        rebuilt = 0;
    }
    ScriptGUIStyleValue& Native() { return *static_cast<ScriptGUIStyleValue*>(m_Ptr); }
    void InternalOnAfterDeserialize()
    {
        // Counted twice on purpose: per object, to catch a style told twice or not at all, and in
        // total, to catch calls on objects the test does not hold.
        ++rebuilt;
        ++s_AfterDeserializeCalls;
    }
};

// Offers a style in both places it can stand, alone and in an array, plus a plain number for a
// document without styles.
class Holder : public System::Object
{
    ZALTRO_DECLARE(Holder)
public:
    Ref<Style> style;
    Ref<Arr<Ref<Style>>> styles;
    int32_t plain;
    void ctor() {}
};
} // namespace jsonstyletest

ZALTRO_CLASS_NAMED(jsonstyletest::Style, "OrvexEngine", "GUIStyle", "OrvexEngine.CoreModule.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    // The counter rebuilt is not registered, so the runtime knows only of m_Ptr.
    c.Field("m_Ptr", &jsonstyletest::Style::m_Ptr).Private();
    c.Ctor<&jsonstyletest::Style::ctor>();
    c.Method<&jsonstyletest::Style::InternalOnAfterDeserialize>("InternalOnAfterDeserialize").Private();
}
ZALTRO_CLASS_NAMED(jsonstyletest::Holder, "Game", "JsonStyleHolder", "Assembly-Game.dll",
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    c.Field("style", &jsonstyletest::Holder::style);
    c.Field("styles", &jsonstyletest::Holder::styles);
    c.Field("plain", &jsonstyletest::Holder::plain);
    c.Ctor<&jsonstyletest::Holder::ctor>();
}

namespace
{
using jsonstyletest::Holder;
using jsonstyletest::Style;

// Its purpose is to name Style as the GUI style class; the other overrides give fixed answers to
// complete the interface.
class FakeGUIModule : public IIMGUI
{
public:
    bool CallBehaviourOnGUI(int32_t, IDList*, int32_t, int32_t, const void*, int32_t) override { return false; }
    void RegisterGUIBehaviour(GUIBehaviourListNode&) override {}
    void* GetGUIStyleClass() override { return Style::StaticClass(); }
    int32_t GetGUITargetDisplayMask(void*) override { return 1; }
};

// Copies the whole record out, as SetStyle copies it in. The cast is unchecked, so both must be
// given a Style.
bool GetStyle(ScriptingObjectPtr object, ScriptGUIStyleValue& out)
{
    out = static_cast<Style*>(object)->Native();
    return true;
}
bool SetStyle(ScriptingObjectPtr object, const ScriptGUIStyleValue& in)
{
    static_cast<Style*>(object)->Native() = in;
    return true;
}

class JsonGUIStyleTest : public ScriptFieldTest
{
protected:
    void SetUp() override
    {
        ScriptFieldTest::SetUp();
        SetIMGUIInterface(&m_Module);
        GetScriptGUIStyleAccess() = ScriptGUIStyleAccess{&GetStyle, &SetStyle};
        RebuildScriptFieldTransferCaches();
        InstallJsonCommandTables();
        // Last, so that calls made during the setup do not count.
        jsonstyletest::s_AfterDeserializeCalls = 0;
    }
    void TearDown() override
    {
        RemoveJsonCommandTables();
        ScriptFieldTest::TearDown();
        // The module is a member of the fixture and dies with it, so the global pointer must be
        // cleared here.
        SetIMGUIInterface(nullptr);
        GetScriptGUIStyleAccess() = ScriptGUIStyleAccess();
        RebuildScriptFieldTransferCaches();
    }
    FakeGUIModule m_Module;
};

Ref<Holder> FromJson(const char* text)
{
    ScriptingObjectPtr o =
        JsonUtility_FromJson(ScriptingStringNew(text),
                             ScriptingClassGetTypeObject(reinterpret_cast<ScriptingClassPtr>(Holder::StaticClass())));
    // The cast holds because the type passed in is Holder's own; a null result stays null, which
    // is why the tests check it first.
    return Ref<Holder>(static_cast<Holder*>(o));
}

TEST_F(JsonGUIStyleTest, EachStyleReadIsToldOnce)
{
    Ref<Holder> h = FromJson(R"({"style":{"m_FontSize":12},"styles":[{"m_FontSize":1},{"m_FontSize":2}],"plain":3})");
    ASSERT_TRUE(h.get());
    ASSERT_TRUE(h->style.get());
    EXPECT_EQ(h->style->Native().fontSize, 12);
    EXPECT_EQ(h->style->rebuilt, 1);
    ASSERT_TRUE(h->styles.get());
    ASSERT_EQ(static_cast<int>(h->styles->length), 2);
    EXPECT_EQ((*h->styles)[0]->rebuilt, 1);
    EXPECT_EQ((*h->styles)[1]->rebuilt, 1);
    EXPECT_EQ((*h->styles)[1]->Native().fontSize, 2);
    // One call for the single style and two for the array elements.
    EXPECT_EQ(jsonstyletest::s_AfterDeserializeCalls, 3);
}

TEST_F(JsonGUIStyleTest, NoStyleMemberCallsNothing)
{
    Ref<Holder> h = FromJson(R"({"plain":3})");
    ASSERT_TRUE(h.get());
    // Shows that the document really was read, so the zero below is not the result of a failed
    // parse.
    EXPECT_EQ(h->plain, 3);
    EXPECT_EQ(jsonstyletest::s_AfterDeserializeCalls, 0);
}
} // namespace
