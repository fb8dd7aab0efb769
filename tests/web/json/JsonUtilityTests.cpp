// Script objects to JSON text and back through the scripts' JsonUtility
// calls: the compact and indented texts of a small class, how each member
// kind converts into each field, nested classes and their callbacks, and the
// errors the scripts receive. Expected texts are written out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "System/Exception.h"
#include "engine/transfer/ConvertingReadTransfer.h"
#include "engine/web/json/JsonScriptObjects.h"
#include "tests/Runtime/Nova/fields/ScriptFieldTestFixture.h"
#include "zaltro/exception.h"

namespace jsontest
{
using System::String;
template <class T> using Arr = zaltro::Array<T>;

// Carries one field of each kind the conversion cases need: integer, float, bool, string and
// integer array.
class Small : public System::Object
{
    ZALTRO_DECLARE(Small)
    int32_t i;
    float f;
    bool b;
    Ref<String> s;
    Ref<Arr<int32_t>> list;
    // Sets a value other than zero, so a test can tell a member that was absent from the text (i
    // stays 7) from one that was present but did not convert (i becomes 0).
    void ctor() { i = 7; }
};

// The empty constructor leaves all three references null, which lets the nested test see which of
// them writing and reading fill in.
class Holder : public System::Object
{
    ZALTRO_DECLARE(Holder)
    Ref<game::Item> item;
    Ref<Arr<int32_t>> ints;
    Ref<Arr<Ref<game::Item>>> items;
    void ctor() {}
};

// Has no fields and no constructor, because it is only used as a type that FromJson must refuse to
// create.
class Abstract : public System::Object
{
    ZALTRO_DECLARE(Abstract)
};
} // namespace jsontest

namespace
{
constexpr const char* kGame = "Assembly-Game.dll";
constexpr uint32_t kSerializable = zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable;
} // namespace

// The order of the Field calls matters: the expected JSON texts and the command list names both
// follow it, so moving a line here changes what the tests must expect.
ZALTRO_CLASS_NAMED(jsontest::Small, "Game", "JsonSmall", kGame, kSerializable)
{
    using T = jsontest::Small;
    c.Field("i", &T::i);
    c.Field("f", &T::f);
    c.Field("b", &T::b);
    c.Field("s", &T::s);
    c.Field("list", &T::list);
    c.Ctor<&T::ctor>();
}
ZALTRO_CLASS_NAMED(jsontest::Holder, "Game", "JsonHolder", kGame, kSerializable)
{
    using T = jsontest::Holder;
    c.Field("item", &T::item);
    c.Field("ints", &T::ints);
    c.Field("items", &T::items);
    c.Ctor<&T::ctor>();
}
// The Abstract flag is what sets this type apart from the other two, and the error text expected
// further down quotes the name given here.
ZALTRO_CLASS_NAMED(jsontest::Abstract, "Game", "JsonAbstract", kGame, kSerializable | zaltro::TypeAttr::Abstract) {}

namespace
{
using jsontest::Holder;
using jsontest::Small;

// A null string becomes "<null>", so an expectation of "" passes only for a real, empty string.
// The converted temporary lives until the return value has been built, so the pointer from c_str()
// is still valid when it is copied.
std::string Utf8(ScriptingStringPtr s)
{
    return s ? ScriptingStringToUTF8(s).c_str() : "<null>";
}

// Turns a script exception into "Class: message" text for comparison. Only ManagedException is
// caught; anything else passes through to the test framework. A call that raises nothing gives a
// text that matches none of the expected errors.
template <class F> std::string Raised(F fn)
{
    try
    {
        fn();
    }
    catch (const zaltro::ManagedException& e)
    {
        auto* ex = e.As<System::Exception>().get();
        return ex->klass->name + ": " + ex->get_Message()->ToUtf8();
    }
    return "nothing raised";
}

ScriptingObjectPtr TypeObject(zaltro::Class* k)
{
    return ScriptingClassGetTypeObject(reinterpret_cast<ScriptingClassPtr>(k));
}

// The cast is unchecked and relies on the type object passed in being that of T. A script
// exception from the call is not caught here.
template <class T> Ref<T> FromJson(const char* text)
{
    ScriptingObjectPtr o = JsonUtility_FromJson(ScriptingStringNew(text), TypeObject(T::StaticClass()));
    return Ref<T>(static_cast<T*>(o));
}

// A null array and an empty one both give an empty vector, so comparing with {} accepts either.
// Where the difference matters, test the reference itself.
std::vector<int32_t> Ints(zaltro::Array<int32_t>* a)
{
    return a ? std::vector<int32_t>(a->begin(), a->end()) : std::vector<int32_t>{};
}

class JsonUtilityTest : public ScriptFieldTest
{
protected:
    void SetUp() override
    {
        ScriptFieldTest::SetUp();
        InstallJsonCommandTables();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order: the JSON tables go first, while the base fixture is still
        // up.
        RemoveJsonCommandTables();
        ScriptFieldTest::TearDown();
    }

    // Gives every field a value that differs from zero or null. 0.5 is exact in binary, so its
    // text is simply 0.5 and the rounding of floats stays out of the tests that use this object.
    static Ref<Small> MakeSmall()
    {
        Ref<Small> o(
            static_cast<Small*>(ScriptingObjectNew(reinterpret_cast<ScriptingClassPtr>(Small::StaticClass()))));
        o->i = 5;
        o->f = 0.5f;
        o->b = true;
        o->s = Ref<System::String>(ScriptingStringNew("a"));
        o->list = MakeArray<int32_t>({1, 2});
        return o;
    }
};
} // namespace

TEST_F(JsonUtilityTest, SmallObjectWritesCompactAndIndentedAndReadsBack)
{
    Ref<Small> o = MakeSmall();
    EXPECT_EQ(Utf8(JsonUtility_ToJson(o.get(), false)), R"({"i":5,"f":0.5,"b":true,"s":"a","list":[1,2]})");
    // The indented form uses four spaces per level, a space after each colon and one line per
    // array element, with no newline after the last brace.
    EXPECT_EQ(Utf8(JsonUtility_ToJson(o.get(), true)), "{\n"
                                                       "    \"i\": 5,\n"
                                                       "    \"f\": 0.5,\n"
                                                       "    \"b\": true,\n"
                                                       "    \"s\": \"a\",\n"
                                                       "    \"list\": [\n"
                                                       "        1,\n"
                                                       "        2\n"
                                                       "    ]\n"
                                                       "}");
    Ref<Small> back = FromJson<Small>(R"({"i":5,"f":0.5,"b":true,"s":"a","list":[1,2]})");
    ASSERT_TRUE(back.get());
    EXPECT_EQ(back->i, 5);
    EXPECT_EQ(back->f, 0.5f);
    EXPECT_TRUE(back->b);
    EXPECT_EQ(Utf8(back->s.get()), "a");
    EXPECT_EQ(Ints(back->list.get()), (std::vector<int32_t>{1, 2}));
}

TEST_F(JsonUtilityTest, FloatsUseTheShortestRoundTripDigits)
{
    Ref<Small> o = MakeSmall();
    o->list = nullptr;
    o->s = nullptr;
    // 0.1f has no exact binary form. Widened to double it is about 0.10000000149011612, and those
    // are the shortest digits that give that double back, so the text is longer than "0.1". The
    // null string and null list set above are written as "" and [].
    o->f = 0.1f;
    EXPECT_EQ(Utf8(JsonUtility_ToJson(o.get(), false)), R"({"i":5,"f":0.10000000149011612,"b":true,"s":"","list":[]})");
    // Narrowing the long text to float must give exactly the same value, hence EXPECT_EQ and not a
    // tolerance.
    EXPECT_EQ(FromJson<Small>(R"({"f":0.10000000149011612})")->f, 0.1f);
    // A whole number keeps its ".0" in the text.
    o->f = 1.0f;
    EXPECT_EQ(Utf8(JsonUtility_ToJson(o.get(), false)), R"({"i":5,"f":1.0,"b":true,"s":"","list":[]})");
    // NaN and -Infinity are not part of standard JSON, yet the reader has to accept them as bare
    // words.
    EXPECT_TRUE(std::isnan(FromJson<Small>(R"({"f":NaN})")->f));
    EXPECT_EQ(FromJson<Small>(R"({"f":-Infinity})")->f, -INFINITY);
}

TEST_F(JsonUtilityTest, MembersConvertIntoTheirFields)
{
    struct Case
    {
        const char* text;
        std::function<void(Small&)> check;
    };
    // A member that is present always overwrites the field, even when it cannot convert: true and
    // null leave i at 0, not at the constructor's 7. Fractions are cut (3.9 gives 3) but -3.9
    // gives 0, a string is read up to its first non-digit ("42ab" gives 42), and the first of two
    // equal names wins. Array elements follow the same rules, so [1,"2",true] gives 1, 2, 0.
    const std::vector<Case> cases = {
        {R"({"i":3.9})", [](Small& o) { EXPECT_EQ(o.i, 3); }},
        {R"({"i":-3.9})", [](Small& o) { EXPECT_EQ(o.i, 0); }},
        {R"({"i":"42ab"})", [](Small& o) { EXPECT_EQ(o.i, 42); }},
        {R"({"i":true})", [](Small& o) { EXPECT_EQ(o.i, 0); }},
        {R"({"i":null})", [](Small& o) { EXPECT_EQ(o.i, 0); }},
        {R"({"i":1,"i":2})", [](Small& o) { EXPECT_EQ(o.i, 1); }},
        {R"({})", [](Small& o) { EXPECT_EQ(o.i, 7); }}, // the constructor's value stays
        {R"({"s":12})", [](Small& o) { EXPECT_EQ(Utf8(o.s.get()), "12"); }},
        {R"({"s":1.5})", [](Small& o) { EXPECT_EQ(Utf8(o.s.get()), "1.500000"); }},
        {R"({"s":false})", [](Small& o) { EXPECT_EQ(Utf8(o.s.get()), "false"); }},
        {R"({"s":{}})", [](Small& o) { EXPECT_EQ(Utf8(o.s.get()), ""); }},
        {R"({"b":1})", [](Small& o) { EXPECT_TRUE(o.b); }},
        {R"({"b":"true"})", [](Small& o) { EXPECT_FALSE(o.b); }},
        {R"({"list":null})", [](Small& o) { EXPECT_EQ(Ints(o.list.get()), std::vector<int32_t>{}); }},
        {R"({"list":7})", [](Small& o) { EXPECT_EQ(Ints(o.list.get()), std::vector<int32_t>{}); }},
        {R"({"list":[1,"2",true]})",
         [](Small& o) {
             EXPECT_EQ(Ints(o.list.get()), (std::vector<int32_t>{1, 2, 0}));
         }},
    };
    for (const Case& c : cases)
    {
        // Names the JSON text in any failure, since all cases share the same lines. A failed check
        // lets the loop go on, but a null object ends the whole test.
        SCOPED_TRACE(c.text);
        Ref<Small> o = FromJson<Small>(c.text);
        ASSERT_TRUE(o.get());
        c.check(*o);
    }
}

TEST_F(JsonUtilityTest, NestedClassesAreMadeAndTheirCallbacksRun)
{
    Ref<Holder> h(static_cast<Holder*>(ScriptingObjectNew(reinterpret_cast<ScriptingClassPtr>(Holder::StaticClass()))));
    // Writing changes the object: the null item is created, stored in h and written with its
    // defaults. The null ints array is written as [] but stays null in h, as the checks below
    // show.
    EXPECT_EQ(Utf8(JsonUtility_ToJson(h.get(), false)),
              R"({"item":{"label":"","weight":-1,"holder":{"m_FileID":0,"m_PathID":0}},"ints":[],"items":[]})");
    ASSERT_TRUE(h->item.get());
    EXPECT_EQ(h->item->beforeCalls, 1);
    EXPECT_FALSE(h->ints.get());

    Ref<Holder> back = FromJson<Holder>(R"({"items":[{"weight":3},{"weight":4,"label":"x"}]})");
    ASSERT_TRUE(back.get());
    ASSERT_TRUE(back->item.get()); // absent, yet made
    EXPECT_EQ(back->item->weight, -1);
    ASSERT_TRUE(back->items.get());
    ASSERT_EQ(back->items->get_Length(), 2);
    EXPECT_EQ((*back->items)[0]->weight, 3);
    EXPECT_EQ((*back->items)[0]->afterCalls, 1);
    EXPECT_EQ((*back->items)[0]->fieldsSeenAtAfter, 3);
    EXPECT_EQ((*back->items)[1]->weight, 4);
    EXPECT_EQ(Utf8((*back->items)[1]->label.get()), "x");
}

// A nested class's members are read under the class's own name, so text
// written before one of its fields was renamed ("mass" for "weight" in the
// class "Item") still fills the field, in a single nested field and in each
// element of an array of them.
TEST_F(JsonUtilityTest, ANestedClassesOldFieldNamesAreReadUnderItsClassName)
{
    RegisterFieldRename("Item", "mass", "weight");
    Ref<Holder> back = FromJson<Holder>(R"({"item":{"mass":5},"items":[{"mass":6},{"weight":7,"mass":1}]})");
    // Cleared before the first ASSERT, because a failing ASSERT leaves the test at once and the
    // rename would then stay registered for later tests.
    ClearFieldRenames();
    ASSERT_TRUE(back.get());
    ASSERT_TRUE(back->item.get());
    EXPECT_EQ(back->item->weight, 5);
    ASSERT_TRUE(back->items.get());
    ASSERT_EQ(back->items->get_Length(), 2);
    EXPECT_EQ((*back->items)[0]->weight, 6);
    EXPECT_EQ((*back->items)[1]->weight, 7); // the current name wins
}

TEST_F(JsonUtilityTest, ScriptsReceiveTheErrors)
{
    ScriptingObjectPtr small = TypeObject(Small::StaticClass());
    // The lambdas hold small by reference and run only in the loop below, while it is still alive.
    // Text of blanks alone is a parse error, and "[1]" parses but is refused because the top level
    // must be an object.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { JsonUtility_FromJson(ScriptingStringNew("   "), small); },
         "ArgumentException: JSON parse error: The document is empty."},
        {[&] { JsonUtility_FromJson(ScriptingStringNew("[1]"), small); },
         "ArgumentException: JSON must represent an object type."},
        {[&] { JsonUtility_FromJson(ScriptingStringNew("{}"), nullptr); }, "ArgumentNullException"},
        {[&] { JsonUtility_FromJson(ScriptingStringNew("{}"), TypeObject(jsontest::Abstract::StaticClass())); },
         "ArgumentException: Cannot deserialize JSON to new instances of type 'JsonAbstract.'"},
        {[&] { JsonUtility_FromJson(ScriptingStringNew("{}"), TypeObject(oe::GameObject::StaticClass())); },
         "ArgumentException: Cannot deserialize JSON to new instances of type 'GameObject.'"},
        {[&] { JsonUtility_ToJson(WrapperOf(MakeGameObject()), false); },
         "ArgumentException: JsonUtility.ToJson does not support engine types."},
    };
    for (const auto& [call, expected] : cases)
    {
        SCOPED_TRACE(expected);
        std::string got = Raised(call);
        // Compares only the start of the text, so an entry may give just the class name, as
        // "ArgumentNullException" does. substr stops at the end of a shorter text, which then
        // simply fails to match.
        EXPECT_EQ(got.substr(0, expected.size()), expected);
    }
    // A null object gives an empty string, not a null one, which Utf8 would show as "<null>".
    EXPECT_EQ(Utf8(JsonUtility_ToJson(nullptr, false)), "");
    // Null and empty text both return null without raising, unlike the blanks in the table above.
    EXPECT_EQ(JsonUtility_FromJson(nullptr, small), nullptr);
    EXPECT_EQ(JsonUtility_FromJson(ScriptingStringNew(""), small), nullptr);
}

namespace
{
// Lists the top-level commands only, each name followed by a space.
std::string CommandNames(const ScriptFieldCommandList& list)
{
    std::string out;
    for (size_t i = 0; i < list.commands.size(); ++i)
    {
        out += std::string(list.commands[i].name) + " ";
        // Nested commands directly follow their parent: with nestedCount 2 at index 1, i moves to
        // 3 and the loop goes on at 4.
        i += list.commands[i].nestedCount;
    }
    return out;
}

// While the module runs, every script class's cached command lists include
// its JSON reading list (kind 9) and then its writing list (kind 8); once the
// module stops, new caches have none.
TEST_F(JsonUtilityTest, ScriptClassCachesCarryTheJsonListsWhileTheModuleRuns)
{
    StartJsonScriptModule();
    {
        // The inner block ends this cache's life before the module is stopped.
        NovaScriptCache cache(reinterpret_cast<ScriptingClassPtr>(Small::StaticClass()));
        const ScriptFieldCommandList* read = GetScriptFieldCommandList(cache, kTransferKindJsonRead);
        const ScriptFieldCommandList* write = GetScriptFieldCommandList(cache, kTransferKindJsonWrite);
        ASSERT_NE(read, nullptr);
        ASSERT_NE(write, nullptr);
        EXPECT_EQ(CommandNames(*read), "i f b s list ");
        EXPECT_EQ(CommandNames(*write), "i f b s list ");
        // Read after the two lookups above, which have already shown that both lists exist.
        const ScriptFieldCommandSet& set = *cache.fieldCommands.load();
        int readSlot = -1, writeSlot = -1;
        for (int i = 0; i < set.count; ++i)
        {
            if (set.slots[i].key == kTransferKindJsonRead)
                readSlot = i;
            if (set.slots[i].key == kTransferKindJsonWrite)
                writeSlot = i;
        }
        EXPECT_LT(readSlot, writeSlot) << "kind 9, then kind 8";
    }
    StopJsonScriptModule();
    // Puts the tables in place again for the new cache and for TearDown, which removes them. The
    // checks below also show that installed tables alone do not give a cache the JSON lists; the
    // module has to be running.
    InstallJsonCommandTables();
    NovaScriptCache after(reinterpret_cast<ScriptingClassPtr>(Small::StaticClass()));
    EXPECT_EQ(GetScriptFieldCommandList(after, kTransferKindJsonRead), nullptr);
    EXPECT_EQ(GetScriptFieldCommandList(after, kTransferKindJsonWrite), nullptr);
    EXPECT_NE(GetScriptFieldCommandList(after, kTransferKindBinaryRead), nullptr) << "the engine's own lists stay";
}
} // namespace
