// The one JSON form of serialized data: written by the write transfer, read
// back by the read transfer, with the conversions of the reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "engine/core/curves/Gradient.h"
#include "engine/core/log/LogReport.h"
#include "engine/objects/persistence/PPtr.h"
#include "engine/transfer/ConvertingReadTransfer.h"
#include "engine/transfer/CurveSerialization.h"
#include "engine/transfer/SerializeValueTypes.h"
#include "engine/web/json/JsonReadTransfer.h"
#include "engine/web/json/JsonWriteTransfer.h"

namespace
{
// Fixes the exact JSON text the writer gives and what the reader makes of well-formed, odd and
// broken input. The small structures here have one Transfer template that both directions run, so
// its order is the order of the written members and its names are the ones looked up. Write and
// Read wrap a single named value, and most cases go through them; the others drive a reader or
// writer directly to see its flags, document or errors. The last tests also set up a table for
// object references and a renamed field.
struct Inner
{
    int32_t n = 0;
    CoreString label;
    static const char* GetTypeString() { return "Inner"; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(n, "n");
        transfer.Transfer(label, "label");
    }
};

// One field of each basic kind, for a whole object written and read as the root.
struct Sample
{
    int32_t i = 0;
    float f = 0.0f;
    uint8_t b = 0;
    CoreString s;
    dynamic_array<int32_t> list;
    static const char* GetTypeString() { return "Sample"; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(i, "i");
        transfer.Transfer(f, "f");
        // The flag makes this byte appear as true or false instead of a number.
        transfer.Transfer(b, "b", kJsonBooleanMeta);
        transfer.Transfer(s, "s");
        transfer.Transfer(list, "list");
    }
};

// The value becomes the only member of the root object, so 1.0 under "d" gives {"d":1.0}.
template <typename T> std::string Write(T& value, const char* name, bool pretty = false, TransferMetaFlags meta = 0)
{
    JsonWriteTransfer writer(0);
    writer.Transfer(value, name, meta);
    CoreString out;
    writer.OutputToString(out, pretty);
    return std::string(out.c_str(), out.size());
}

// Reads member `name` of `text` into `value`; answers whether it was found.
template <typename T> bool Read(const std::string& text, T& value, const char* name, TransferMetaFlags meta = 0)
{
    // The reader takes a mutable buffer, so it gets a copy and the caller's text stays as it was.
    // The copy is declared first and so outlives the reader.
    std::string copy = text;
    JsonReadTransfer reader(copy.data(), copy.size(), 0, false);
    EXPECT_FALSE(reader.HasParseError()) << text;
    reader.Transfer(value, name, meta);
    return reader.DidReadLastField();
}

TEST(JsonWrite, ScriptLikeObjectCompactAndBack)
{
    Sample sample;
    sample.i = 5;
    sample.f = 0.5f;
    sample.b = 1;
    sample.s = "a";
    sample.list = {1, 2};
    JsonWriteTransfer writer(0);
    // Called on the object itself, not through the writer, so the fields land in the root and not
    // under a name.
    sample.Transfer(writer);
    CoreString out;
    writer.OutputToString(out, false);
    EXPECT_STREQ(out.c_str(), "{\"i\":5,\"f\":0.5,\"b\":true,\"s\":\"a\",\"list\":[1,2]}");

    Sample back;
    std::string text(out.c_str());
    JsonReadTransfer reader(text.data(), text.size(), 0, false);
    back.Transfer(reader);
    EXPECT_EQ(back.i, 5);
    EXPECT_EQ(back.f, 0.5f);
    EXPECT_EQ(back.b, 1);
    EXPECT_STREQ(back.s.c_str(), "a");
    ASSERT_EQ(back.list.size(), 2u);
    EXPECT_EQ(back.list[1], 2);
}

TEST(JsonWrite, PrettyAndEmpty)
{
    JsonWriteTransfer empty(0);
    CoreString out;
    empty.OutputToString(out, false);
    EXPECT_STREQ(out.c_str(), "{}");
    // The same string is passed again and still holds just one document: output replaces the text
    // and does not append to it.
    empty.OutputToString(out, true);
    EXPECT_STREQ(out.c_str(), "{}");

    JsonWriteTransfer writer(0);
    int32_t a = 1;
    dynamic_array<int32_t> b = {1, 2};
    dynamic_array<int32_t> none;
    writer.Transfer(a, "a");
    writer.Transfer(b, "b");
    writer.OutputToString(out, true);
    EXPECT_STREQ(out.c_str(), "{\n    \"a\": 1,\n    \"b\": [\n        1,\n        2\n    ]\n}");
    // Writing out does not close the document; members can still be added and a later output holds
    // them all.
    writer.Transfer(none, "c");
    writer.OutputToString(out, false);
    EXPECT_STREQ(out.c_str(), "{\"a\":1,\"b\":[1,2],\"c\":[]}");
}

TEST(JsonWrite, NumberForms)
{
    // Whole numbers keep a ".0" and negative zero loses its sign. Plain digits go down to
    // 0.000001, while 1.5e-7 and 1e21 get an exponent. The last three are bare words that standard
    // JSON does not have, but the reader here accepts them.
    struct Case
    {
        double value;
        const char* text;
    } doubles[] = {
        {0.0, "0.0"},
        {-0.0, "0.0"},
        {1.0, "1.0"},
        {250.0, "250.0"},
        {1e-6, "0.000001"},
        {1e21, "1e21"},
        {1.5e-7, "1.5e-7"},
        {0.1, "0.1"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const Case& c : doubles)
    {
        double v = c.value;
        EXPECT_EQ(Write(v, "d"), std::string("{\"d\":") + c.text + "}") << c.text;
    }
    float tenth = 0.1f;
    // A float is widened to double before its digits are chosen, so 0.1f shows the float's
    // rounding while the double 0.1 above stays "0.1".
    EXPECT_EQ(Write(tenth, "f"), "{\"f\":0.10000000149011612}");
    int64_t big = INT64_MIN;
    // Both ends of the 64-bit range must come out digit for digit; passing them through a double
    // would turn 18446744073709551615 into a number one higher.
    EXPECT_EQ(Write(big, "v"), "{\"v\":-9223372036854775808}");
    uint64_t ubig = UINT64_MAX;
    EXPECT_EQ(Write(ubig, "v"), "{\"v\":18446744073709551615}");
    // The text holds the bytes from lowest to highest: the low byte 08 comes first and the high
    // byte 01 last.
    uint64_t hex = 0x0102030405060708ull;
    EXPECT_EQ(Write(hex, "h", false, kJsonHex64Meta), "{\"h\":\"0807060504030201\"}");
    uint64_t back = 0;
    EXPECT_TRUE(Read(std::string("{\"h\":\"0807060504030201\"}"), back, "h", kJsonHex64Meta));
    EXPECT_EQ(back, hex);
    // Changing the last pair of digits to FF changes the top byte of the value, which shows the
    // order on the reading side too.
    EXPECT_TRUE(Read(std::string("{\"h\":\"08070605040302FF\"}"), back, "h", kJsonHex64Meta));
    EXPECT_EQ(back, 0xFF02030405060708ull);
}

TEST(JsonWrite, StringEscapes)
{
    CoreString s("q\"b\\/\b\t\n\f\r\x01\x1f caf\xc3\xa9 \xff");
    EXPECT_EQ(Write(s, "s"), "{\"s\":\"q\\\"b\\\\/\\b\\t\\n\\f\\r\\u0001\\u001F caf\xc3\xa9 \xff\"}");
    CoreString back;
    EXPECT_TRUE(Read(Write(s, "s"), back, "s"));
    EXPECT_STREQ(back.c_str(), s.c_str());
}

TEST(JsonWrite, ValueTypesAndVersions)
{
    Rectf r(0, 0, 1, 1);
    // A type with a version above 1 writes it as text ahead of its fields; Vector3f below writes
    // none.
    EXPECT_EQ(Write(r, "r"), "{\"r\":{\"serializedVersion\":\"2\",\"x\":0.0,\"y\":0.0,\"width\":1.0,\"height\":1.0}}");
    Vector3f v(1, 2, 3);
    EXPECT_EQ(Write(v, "v"), "{\"v\":{\"x\":1.0,\"y\":2.0,\"z\":3.0}}");
    Gradient g;
    JsonWriteTransfer writer(0);
    writer.Transfer(g, "g");
    const JsonValue& obj = writer.GetDocument()["g"];
    // The count includes the version, which is the first member.
    EXPECT_EQ(obj.MemberCount(), 28u);
    EXPECT_STREQ(obj.MemberBegin()->name.GetString(), "serializedVersion");
    Gradient back;
    // A value different from the default, so the comparison below fails if the mode is not read.
    back.m_Mode = 7;
    CoreString text;
    writer.OutputToString(text, false);
    EXPECT_TRUE(Read(std::string(text.c_str()), back, "g"));
    EXPECT_EQ(back.m_Mode, g.m_Mode);
    EXPECT_EQ(back.m_ColorTimes[1], g.m_ColorTimes[1]);

    InstanceID id = 1234;
    PPtr<Object> p;
    p.SetInstanceID(id);
    EXPECT_EQ(Write(p, "p"), "{\"p\":{\"m_FileID\":1234,\"m_PathID\":0}}");
}

TEST(JsonRead, VersionedTypes)
{
    // Without a stored version the data counts as version 1, whose upper 16 bits are filled with
    // ones: 32 is 0x20 and becomes 0xFFFF0020. Version 2 is taken as it stands.
    BitField mask;
    mask.m_Bits = 0;
    EXPECT_TRUE(Read(std::string("{\"m\":{\"m_Bits\":32}}"), mask, "m"));
    EXPECT_EQ(mask.m_Bits, 0xFFFF0020u);
    EXPECT_TRUE(Read(std::string("{\"m\":{\"serializedVersion\":\"2\",\"m_Bits\":32}}"), mask, "m"));
    EXPECT_EQ(mask.m_Bits, 0x20u);

    // With no version given, the colours are read as bytes, 255 becoming 1.0. One key is not
    // enough for the result: a count of 1 is raised to 2, with the second colour key at time
    // 65535.
    Gradient g;
    EXPECT_TRUE(Read(std::string("{\"g\":{\"key0\":{\"r\":255,\"g\":0,\"b\":0,\"a\":255},\"m_NumColorKeys\":1,"
                                 "\"m_NumAlphaKeys\":1}}"),
                     g, "g"));
    EXPECT_FLOAT_EQ(g.m_Keys[0].r, 1.0f);
    EXPECT_FLOAT_EQ(g.m_Keys[0].g, 0.0f);
    EXPECT_FLOAT_EQ(g.m_Keys[1].r, 1.0f);
    EXPECT_FLOAT_EQ(g.m_Keys[1].a, 1.0f);
    EXPECT_EQ(g.m_ColorTimes[1], 65535);
    EXPECT_EQ(g.m_NumColorKeys, 2);
    EXPECT_EQ(g.m_NumAlphaKeys, 2);
}

TEST(JsonRead, VersionLookup)
{
    // The version may be text or a number. A member of another kind gives 0, which is not the same
    // as no member at all, which gives 1.
    struct Case
    {
        const char* text;
        int version;
    } cases[] = {{"{\"serializedVersion\":\"3\"}", 3},
                 {"{\"serializedVersion\":3}", 3},
                 {"{\"serializedVersion\":true}", 0},
                 {"{}", 1}};
    for (const Case& c : cases)
    {
        std::string text = c.text;
        JsonReadTransfer reader(text.data(), text.size(), 0, false);
        EXPECT_EQ(reader.GetDataVersion(), c.version) << c.text;
    }
}

TEST(JsonRead, Conversions)
{
    // A whole number such as -7 is kept, but a negative fraction goes through the unsigned
    // conversion and is clamped, so -3.9 gives 0 while 3.9 gives 3. Text is read up to the first
    // character that does not fit. Booleans, null and arrays give 0.
    struct IntCase
    {
        const char* json;
        int32_t expected;
    } ints[] = {{"3.9", 3}, {"-3.9", 0}, {"\"42abc\"", 42}, {"true", 0}, {"null", 0}, {"-7", -7}, {"[1]", 0}};
    for (const IntCase& c : ints)
    {
        // None of the cases expects 99, so a field left untouched would fail.
        int32_t v = 99;
        EXPECT_TRUE(Read(std::string("{\"v\":") + c.json + "}", v, "v")) << c.json;
        EXPECT_EQ(v, c.expected) << c.json;
    }
    // Integers keep all their digits, fractions are printed with six decimals, and an object
    // empties the field instead of leaving "old" in it.
    struct StringCase
    {
        const char* json;
        const char* expected;
    } strings[] = {{"12", "12"}, {"1.5", "1.500000"}, {"false", "false"},
                   {"{}", ""},   {"-5", "-5"},        {"18446744073709551615", "18446744073709551615"}};
    for (const StringCase& c : strings)
    {
        CoreString v("old");
        EXPECT_TRUE(Read(std::string("{\"v\":") + c.json + "}", v, "v"));
        EXPECT_STREQ(v.c_str(), c.expected) << c.json;
    }
    // A byte read with the boolean flag does not take text: "true" in quotes gives 0. A real bool
    // field, tested after this, accepts it in any case.
    struct BoolCase
    {
        const char* json;
        uint8_t expected;
    } flags[] = {{"true", 1}, {"1", 1}, {"false", 0}, {"0", 0}, {"\"true\"", 0}};
    for (const BoolCase& c : flags)
    {
        uint8_t v = 9;
        EXPECT_TRUE(Read(std::string("{\"v\":") + c.json + "}", v, "v", kJsonBooleanMeta));
        EXPECT_EQ(v, c.expected) << c.json;
    }
    bool plain = false;
    EXPECT_TRUE(Read(std::string("{\"v\":\"TRUE\"}"), plain, "v"));
    EXPECT_TRUE(plain);
    EXPECT_TRUE(Read(std::string("{\"v\":0.0}"), plain, "v"));
    EXPECT_FALSE(plain);

    // A kind that cannot become a number still overwrites the field, here with 0.
    float f = 1.0f;
    EXPECT_TRUE(Read(std::string("{\"v\":[1,2]}"), f, "v"));
    EXPECT_EQ(f, 0.0f);
    EXPECT_TRUE(Read(std::string("{\"v\":\"-2.25x\"}"), f, "v"));
    EXPECT_EQ(f, -2.25f);
    // The words stand without quotes in the document. The check only asks that the result is not
    // finite.
    for (const char* word : {"NaN", "-Infinity", "Infinity", "Inf"})
    {
        double d = 0;
        EXPECT_TRUE(Read(std::string("{\"v\":") + word + "}", d, "v")) << word;
        EXPECT_TRUE(std::isnan(d) || std::isinf(d)) << word;
    }
    // The long digits written for 0.1f must lead back to exactly the same float.
    float tenth = 0.1f;
    float back = 0;
    EXPECT_TRUE(Read(Write(tenth, "v"), back, "v"));
    EXPECT_EQ(back, 0.1f);

    // The value is 2^64 - 1; its 64 bits are kept and read as signed, which gives -1.
    int64_t big = 0;
    EXPECT_TRUE(Read(std::string("{\"v\":18446744073709551615}"), big, "v"));
    EXPECT_EQ(big, -1);
    // When a name is repeated, the first member is the one found.
    int32_t first = 0;
    EXPECT_TRUE(Read(std::string("{\"a\":1,\"a\":2}"), first, "a"));
    EXPECT_EQ(first, 1);
}

// Numbers beyond a field's checked 32-bit form go through an unsigned 32-bit
// conversion clamped to 0..4294967295 and are then cut to the field's width;
// text reads as a plain decimal (no exponent), a double field's text in float
// precision.
TEST(JsonRead, NumbersOutsideTheCheckedFormAndDecimalText)
{
    int32_t wide = 0;
    EXPECT_TRUE(Read(std::string("{\"v\":5000000000}"), wide, "v"));
    EXPECT_EQ(wide, -1) << "clamped to 0xFFFFFFFF, cut to 32 bits";
    // Only the low bits remain: 300 - 256 is 44, and for the 16-bit field 70000 - 65536 is 4464.
    int8_t small = 0;
    EXPECT_TRUE(Read(std::string("{\"v\":300}"), small, "v"));
    EXPECT_EQ(small, 44) << "300 cut to 8 bits";
    uint16_t half = 0;
    EXPECT_TRUE(Read(std::string("{\"v\":70000}"), half, "v"));
    EXPECT_EQ(half, 4464) << "70000 cut to 16 bits";
    uint8_t byte = 9;
    EXPECT_TRUE(Read(std::string("{\"v\":-1}"), byte, "v"));
    EXPECT_EQ(byte, 0) << "negative: no unsigned form, the clamp gives 0";

    float f = 0;
    EXPECT_TRUE(Read(std::string("{\"v\":\"1e5\"}"), f, "v"));
    EXPECT_EQ(f, 1.0f) << "the parse stops at the exponent";
    double d = 0;
    EXPECT_TRUE(Read(std::string("{\"v\":\"0.1\"}"), d, "v"));
    EXPECT_EQ(d, static_cast<double>(0.1f)) << "computed in float precision";
    // An exponent makes the number a floating-point one, so it gets six decimals although 2500 is
    // whole.
    CoreString text;
    EXPECT_TRUE(Read(std::string("{\"v\":2.5e3}"), text, "v"));
    EXPECT_STREQ(text.c_str(), "2500.000000");
    EXPECT_TRUE(Read(std::string("{\"v\":4294967296}"), text, "v"));
    EXPECT_STREQ(text.c_str(), "4294967296") << "held first as a signed 64-bit number";
}

TEST(JsonRead, ArraysMissingAndExtraFields)
{
    dynamic_array<float> floats;
    EXPECT_TRUE(Read(std::string("{\"v\":[1,2]}"), floats, "v"));
    ASSERT_EQ(floats.size(), 2u);
    EXPECT_EQ(floats[1], 2.0f);
    // Filled before the read to show that null, and after it a plain number, empties the array and
    // still counts as found.
    dynamic_array<int32_t> ints = {5, 6};
    EXPECT_TRUE(Read(std::string("{\"v\":null}"), ints, "v"));
    EXPECT_EQ(ints.size(), 0u);
    ints = {5, 6};
    EXPECT_TRUE(Read(std::string("{\"v\":7}"), ints, "v"));
    EXPECT_EQ(ints.size(), 0u);
    // Elements convert by the same rules as single fields, so "2" gives 2 and true gives 0.
    EXPECT_TRUE(Read(std::string("{\"v\":[1,\"2\",true]}"), ints, "v"));
    ASSERT_EQ(ints.size(), 3u);
    EXPECT_EQ(ints[0], 1);
    EXPECT_EQ(ints[1], 2);
    EXPECT_EQ(ints[2], 0);

    dynamic_array<Inner> nested;
    // The second element has an unknown member and lacks the label; neither disturbs the fields
    // that are there.
    EXPECT_TRUE(Read(std::string("{\"v\":[{\"n\":1,\"label\":\"x\"},{\"n\":2,\"extra\":[1,{}]}]}"), nested, "v"));
    ASSERT_EQ(nested.size(), 2u);
    EXPECT_EQ(nested[1].n, 2);
    EXPECT_STREQ(nested[0].label.c_str(), "x");

    // Absent members leave fields alone; the found flag follows each member.
    Sample sample;
    sample.i = 11;
    sample.s = "keep";
    std::string text = "{\"f\":2.5,\"unknown\":{\"deep\":[1,2,3]},\"list\":[4]}";
    JsonReadTransfer reader(text.data(), text.size(), 0, false);
    reader.Transfer(sample.i, "i");
    EXPECT_FALSE(reader.DidReadLastField());
    reader.Transfer(sample.f, "f");
    EXPECT_TRUE(reader.DidReadLastField());
    // The same reader serves all the fields again after "f" was already read: a lookup goes by
    // name and uses nothing up.
    sample.Transfer(reader);
    EXPECT_EQ(sample.i, 11);
    EXPECT_EQ(sample.f, 2.5f);
    EXPECT_STREQ(sample.s.c_str(), "keep");
    ASSERT_EQ(sample.list.size(), 1u);

    // A structure member that is not an object leaves its fields untouched.
    Inner inner;
    inner.n = 3;
    // The found flag says only that the member exists, not that it could be used, so this is true
    // while n keeps its 3.
    EXPECT_TRUE(Read(std::string("{\"v\":5}"), inner, "v"));
    EXPECT_EQ(inner.n, 3);

    PPtr<Object> p;
    // No file flag is given, so m_FileID is taken as the instance id, and the missing m_PathID
    // does no harm.
    EXPECT_TRUE(Read(std::string("{\"p\":{\"m_FileID\":77}}"), p, "p"));
    EXPECT_EQ(p.GetInstanceID(), 77);
}

TEST(JsonRead, DocumentErrors)
{
    // A root that is valid JSON but not an object is refused with a message of its own, without
    // the parse error prefix of the others.
    struct Case
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"   ", "JSON parse error: The document is empty."},
        {"[1,2]", "JSON must represent an object type."},
        {"{} {}", "JSON parse error: The document root must not follow by other values."},
        {"{\"a\":1,}", "JSON parse error: Missing a name for object member."},
        {"{\"a\":\"\x01\"}", "JSON parse error: Invalid escape character in string."},
        {"{\"a\":tru}", "JSON parse error: Invalid value."},
    };
    for (const Case& c : cases)
    {
        CoreString error;
        JsonReadTransfer* reader = LoadJsonDocument(c.text, std::strlen(c.text), error, 0);
        // A failed load returns null and leaves its reason in the string, so there is no reader to
        // destroy.
        EXPECT_EQ(reader, nullptr) << c.text;
        EXPECT_STREQ(error.c_str(), c.error) << c.text;
    }
    CoreString error;
    // The length is passed separately and counts the nine characters of the text without its
    // terminator.
    JsonReadTransfer* reader = LoadJsonDocument("{\"a\":[1]}", 9, error, 0);
    ASSERT_NE(reader, nullptr);
    // The loader sets this flag itself; nothing in the call asks for it.
    EXPECT_EQ(reader->GetFlags(), kTransferSkipHierarchyReferences);
    dynamic_array<int32_t> a;
    reader->Transfer(a, "a");
    EXPECT_EQ(a.size(), 1u);
    DestroyJsonDocument(reader);
    // A code without a message of its own gives this fallback text.
    EXPECT_STREQ(GetJsonParseErrorMessage(18), "Unknown error.");

    // Deep nesting is parsed without recursion.
    std::string deep = "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    reader = LoadJsonDocument(deep.data(), deep.size(), error, 0);
    EXPECT_NE(reader, nullptr);
    // Freeing has to get through the 100000 levels as well, so it must not use up the stack
    // either.
    DestroyJsonDocument(reader);
}
} // namespace

namespace
{
// A file table of one object: instance 1234 is local id 77 of file 3.
InstanceID TestLocalToInstance(int32_t fileID, int64_t localID)
{
    // Any pair but the known one gives 0, the id of no object.
    return fileID == 3 && localID == 77 ? 1234 : 0;
}
// Both outputs are written even for an unknown id, so the caller gets 0 and 0 and not leftovers.
bool TestInstanceToLocal(InstanceID id, int32_t* fileID, int64_t* localID)
{
    const bool known = id == 1234;
    *fileID = known ? 3 : 0;
    *localID = known ? 77 : 0;
    return known;
}
// Installs the table for one scope. The hooks are shared by the whole program, so the destructor
// puts the empty ones back even when a fatal assertion leaves the test early.
struct ScopedFileTable
{
    ScopedFileTable()
    {
        FileReferenceHooks hooks;
        hooks.localReferenceToInstanceID = &TestLocalToInstance;
        hooks.instanceIDToLocalReference = &TestInstanceToLocal;
        SetFileReferenceHooks(hooks);
    }
    ~ScopedFileTable() { SetFileReferenceHooks(FileReferenceHooks()); }
};
} // namespace

// With the file-references flag a reference is its file index and local id
// both ways; without it, the instance id in "m_FileID".
TEST(JsonWrite, FileReferencesFlagWritesAndReadsTheFileForm)
{
    ScopedFileTable table;
    // Id 555 is not in the table, so with the flag it is written as 0 and 0 and the reference is
    // lost. Without the flag the table is not used, although it is installed.
    struct Case
    {
        TransferFlags flags;
        InstanceID id;
        const char* text;
    } cases[] = {
        {kTransferFileReferences, 1234, "{\"p\":{\"m_FileID\":3,\"m_PathID\":77}}"},
        {kTransferFileReferences, 555, "{\"p\":{\"m_FileID\":0,\"m_PathID\":0}}"},
        {0, 1234, "{\"p\":{\"m_FileID\":1234,\"m_PathID\":0}}"},
    };
    for (const Case& c : cases)
    {
        PPtr<Object> p;
        p.SetInstanceID(c.id);
        JsonWriteTransfer writer(c.flags);
        writer.Transfer(p, "p");
        CoreString out;
        writer.OutputToString(out, false);
        EXPECT_STREQ(out.c_str(), c.text) << c.flags << " " << c.id;
    }

    // Local id 78 is unknown, so the reference ends as 0. Without the flag the 3 is itself the
    // instance id and 77 is ignored.
    struct ReadCase
    {
        TransferFlags flags;
        const char* text;
        InstanceID id;
    } reads[] = {
        {kTransferFileReferences, "{\"p\":{\"m_FileID\":3,\"m_PathID\":77}}", 1234},
        {kTransferFileReferences, "{\"p\":{\"m_FileID\":3,\"m_PathID\":78}}", 0},
        {0, "{\"p\":{\"m_FileID\":3,\"m_PathID\":77}}", 3},
    };
    for (const ReadCase& c : reads)
    {
        std::string copy = c.text;
        JsonReadTransfer reader(copy.data(), copy.size(), c.flags, false);
        PPtr<Object> p;
        // Set beforehand to show that a reference that cannot be resolved is cleared and does not
        // keep its old id.
        p.SetInstanceID(99);
        reader.Transfer(p, "p");
        EXPECT_TRUE(reader.DidReadLastField()) << c.text;
        EXPECT_EQ(p.GetInstanceID(), c.id) << c.flags << " " << c.text;
    }
}

namespace
{
// The rename is registered under the text GetTypeString returns, so the two must match.
struct RenamedInner
{
    int32_t n = 0;
    static const char* GetTypeString() { return "JsonRenamedInner"; }
    template <class T> void Transfer(T& transfer) { transfer.Transfer(n, "n"); }
};
} // namespace

// Inside a typed object a member stored under a field's registered old name
// is read when the current name is absent; the current name wins when both
// are there, and the root's members are found by their current names only.
TEST(JsonRead, OldFieldNamesAreReadInsideTypedObjects)
{
    // The test does not take the rename back, so it uses a type name that no other structure here
    // has.
    RegisterFieldRename("JsonRenamedInner", "count", "n");
    // The old name is used alone, then next to the current name, which wins with 3; with neither
    // present n keeps its -1.
    struct Case
    {
        const char* text;
        int32_t n;
    } cases[] = {
        {"{\"x\":{\"count\":7}}", 7},
        {"{\"x\":{\"count\":7,\"n\":3}}", 3},
        {"{\"x\":{\"other\":7}}", -1},
    };
    for (const Case& c : cases)
    {
        RenamedInner inner;
        inner.n = -1;
        // True in all three cases, since it tells whether "x" was found and not whether n was.
        EXPECT_TRUE(Read(std::string(c.text), inner, "x"));
        EXPECT_EQ(inner.n, c.n) << c.text;
    }
    int32_t n = -1;
    // Here "n" is looked up at the root, which has no type name to find a rename under, so "count"
    // is not accepted.
    EXPECT_FALSE(Read(std::string("{\"count\":7}"), n, "n"));
    EXPECT_EQ(n, -1);
}
