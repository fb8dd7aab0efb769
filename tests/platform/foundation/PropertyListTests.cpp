/*
 * Checks that property list values survive the trip to XML and back, that the reader accepts
 * varied hand-written XML, and that it refuses malformed input without touching the caller's
 * value. The writer feeds the reader in the first test, while the others give the reader text
 * directly so that a mistake common to both cannot hide. Base64, which the data elements use, and
 * conversions between value kinds are tested on their own.
 */
#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>

using namespace plat::ns;

namespace
{
// Builds a dictionary that covers the value kinds along with their awkward cases: the two INT64
// limits, a real with no exact binary form, characters that XML must escape, UTF-8 sequences of
// two and four bytes, and empty strings and containers.
PlistValue Sample()
{
    // Puts an array with an empty dictionary in it inside a dictionary, which itself ends up in a
    // list, so containers are nested several levels deep.
    PlistValue::Dictionary inner{
        {"deep", PlistValue::MakeArray({PlistValue::Integer(-1), PlistValue::MakeDictionary()})}};
    return PlistValue::MakeDictionary({
        {"CFBundleIdentifier", PlistValue::String("com.example.orvex")},
        {"escaped", PlistValue::String("a<b & c>d \"q\"")},
        {"unicode", PlistValue::String("caf\xC3\xA9 \xF0\x9F\x8E\xAE")},
        {"big", PlistValue::Integer(INT64_MIN)},
        {"max", PlistValue::Integer(INT64_MAX)},
        {"ratio", PlistValue::Real(0.1)},
        {"yes", PlistValue::Bool(true)},
        {"no", PlistValue::Bool(false)},
        {"when", PlistValue::Date("2017-06-01T12:00:00Z")},
        {"bytes", PlistValue::Data({0, 1, 2, 254, 255})},
        {"empty", PlistValue::String("")},
        {"list", PlistValue::MakeArray({PlistValue::String("x"), PlistValue::MakeDictionary(inner)})},
        {"none", PlistValue::MakeArray()},
    });
}
} // namespace

TEST(PropertyList, WriteThenReadGivesTheSameValueAndTheSameBytes)
{
    PlistValue v = Sample();
    std::string xml = WritePropertyList(v);
    PlistValue back;
    std::string error;
    ASSERT_TRUE(ReadPropertyList(xml, &back, &error)) << error;
    // Equality needs 0.1 written with enough digits to read back as the same double.
    EXPECT_EQ(back, v);
    // Writing the value again must give identical text, so the order of keys and the form of
    // numbers cannot depend on how the value was built.
    EXPECT_EQ(WritePropertyList(back), xml);
}

TEST(PropertyList, ReadsHandWrittenForms)
{
    // A raw string, so quotes and line breaks reach the reader as written. The declaration, the
    // DOCTYPE and the comment carry no value and must be skipped.
    const char* xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//X//DTD PLIST 1.0//EN" "x.dtd">
<!-- a comment -->
<plist version="1.0"><dict>
  <key>UISupportedInterfaceOrientations</key>
  <array><string>UIInterfaceOrientationPortrait</string><string/></array>
  <key>amp&amp;&#65;&#x42;</key><string><![CDATA[<raw>]]> &lt;ok&gt;</string>
  <key>n</key><integer> +42 </integer>
  <key>r</key><real>1e3</real>
  <key>t</key><true/>
  <key>d</key><data>
     AAEC
     /w==
  </data>
  <key>dup</key><integer>1</integer><key>dup</key><integer>2</integer>
</dict></plist>)";
    PlistValue v;
    std::string error;
    ASSERT_TRUE(ReadPropertyList(xml, &v, &error)) << error;
    const PlistValue* orient = v.find("UISupportedInterfaceOrientations");
    // The assertion stops the test here, since the lines below follow the pointer.
    ASSERT_TRUE(orient);
    ASSERT_EQ(orient->asArray().size(), 2u);
    EXPECT_EQ(orient->asArray()[0].asString(), "UIInterfaceOrientationPortrait");
    // A self-closed string is an empty value and still takes its place in the array.
    EXPECT_EQ(orient->asArray()[1].asString(), "");
    // Entities are decoded in keys too: &amp; gives &, decimal 65 gives A and hexadecimal 42 gives
    // B.
    ASSERT_TRUE(v.find("amp&AB"));
    // The CDATA part is taken literally and joined with the decoded text after it into one string.
    EXPECT_EQ(v.find("amp&AB")->asString(), "<raw> <ok>");
    // Spaces around the number and a leading plus sign are accepted.
    EXPECT_EQ(v.find("n")->asInteger(), 42);
    EXPECT_EQ(v.find("r")->asReal(), 1000.0);
    EXPECT_TRUE(v.find("t")->asBool());
    // Line breaks and indentation inside the data are ignored. AAEC decodes to 0, 1, 2 and /w== to
    // 255.
    EXPECT_EQ(v.find("d")->asData(), (std::vector<uint8_t>{0, 1, 2, 255}));
    // When a key is repeated, the last value wins.
    EXPECT_EQ(v.find("dup")->asInteger(), 2);
}

TEST(PropertyList, MalformedInputFailsCleanly)
{
    // Goes ten levels beyond the depth limit; with such a limit, nested input cannot use up the
    // stack.
    std::string deep;
    for (int i = 0; i < kPlistMaxDepth + 10; ++i)
        deep += "<array>";
    // Each input is paired with the label printed if the reader accepts it. The two integers next
    // to the 64-bit limits lie exactly one outside the range, so they catch a check that is off by
    // one.
    const std::pair<std::string, const char*> cases[] = {
        {"", "empty"},
        {"<plist>", "unterminated plist"},
        {"<plist><dict><key>a</key></dict></plist>", "key without value"},
        {"<plist><dict><string>a</string></dict></plist>", "value without key"},
        {"<plist><integer>12a</integer></plist>", "bad digit"},
        {"<plist><integer>9223372036854775808</integer></plist>", "above INT64_MAX"},
        {"<plist><integer>-9223372036854775809</integer></plist>", "below INT64_MIN"},
        {"<plist><integer>99999999999999999999999</integer></plist>", "wider than 64 bits"},
        {"<plist><integer></integer></plist>", "empty integer"},
        {"<plist><real>1.5x</real></plist>", "bad real"},
        {"<plist><data>A===</data></plist>", "bad padding"},
        {"<plist><data>AA*A</data></plist>", "bad base64 char"},
        {"<plist><string>&bogus;</string></plist>", "unknown entity"},
        {"<plist><string>&#0;</string></plist>", "nul reference"},
        {"<plist><string>&#xD800;</string></plist>", "surrogate"},
        {"<plist><string>&#x110000;</string></plist>", "beyond unicode"},
        {"<plist><string>&amp</string></plist>", "unterminated entity"},
        {"<plist><string>abc</plist>", "mismatched close"},
        {"<plist><widget/></plist>", "unknown element"},
        {"<plist><string>a</string><string>b</string></plist>", "two roots"},
        {"<plist><string>a</string></plist>junk", "trailing junk"},
        {"<plist><string><![CDATA[x</string></plist>", "unterminated cdata"},
        {"<plist>" + deep, "nesting too deep"},
        {"<plist><dict><key>a</key><string attr=\"x>", "unterminated attribute"},
    };
    for (const auto& [xml, why] : cases)
    {
        // Filled beforehand to show that a failed read leaves the output alone. A failure must
        // also return false and set an error text.
        PlistValue v = PlistValue::String("untouched");
        std::string error;
        EXPECT_FALSE(ReadPropertyList(xml, &v, &error)) << why;
        EXPECT_FALSE(error.empty()) << why;
        EXPECT_EQ(v.asString(), "untouched") << why;
    }
    PlistValue v;
    // INT64_MIN itself is valid, though its magnitude is one more than INT64_MAX, so the digits
    // cannot be read as a positive 64-bit number and then negated. The error argument may be left
    // out.
    EXPECT_TRUE(ReadPropertyList("<plist><integer>-9223372036854775808</integer></plist>", &v));
    EXPECT_EQ(v.asInteger(), INT64_MIN);
}

TEST(PropertyList, Base64)
{
    // Lengths 0 to 4 cover the possible remainders of three-byte groups: one byte left over takes
    // two padding signs, two bytes take one. For 'f', the bits 01100110 split into 25 and 32,
    // which are Z and g.
    const std::pair<std::vector<uint8_t>, const char*> cases[] = {
        {{}, ""}, {{'f'}, "Zg=="}, {{'f', 'o'}, "Zm8="}, {{'f', 'o', 'o'}, "Zm9v"}, {{'f', 'o', 'o', 'b'}, "Zm9vYg=="}};
    for (const auto& [bytes, text] : cases)
    {
        EXPECT_EQ(EncodeBase64(bytes), text);
        std::vector<uint8_t> back;
        EXPECT_TRUE(DecodeBase64(text, &back));
        EXPECT_EQ(back, bytes) << text;
    }
    std::vector<uint8_t> out;
    // In turn: a lone character, data after padding, too much padding, and a character outside the
    // alphabet.
    for (const char* bad : {"Z", "Zg=a", "Zg===", "Z!=="})
        EXPECT_FALSE(DecodeBase64(bad, &out)) << bad;
}

TEST(PlistValue, NumbersConvertAndCopiesAreIndependent)
{
    // A real beyond the integer range is held at the nearest limit, and one within it loses its
    // fraction, so 2.9 becomes 2.
    EXPECT_EQ(PlistValue::Real(1e300).asInteger(), INT64_MAX);
    EXPECT_EQ(PlistValue::Real(-1e300).asInteger(), INT64_MIN);
    EXPECT_EQ(PlistValue::Real(2.9).asInteger(), 2);
    EXPECT_TRUE(PlistValue::Integer(5).asBool());
    // Text is not parsed as a number, even "7"; the fallback passed in comes back instead.
    EXPECT_EQ(PlistValue::String("7").asInteger(9), 9);
    PlistValue a = PlistValue::MakeArray({PlistValue::Integer(1)});
    PlistValue b = a;
    // Growing the copy must leave the original array at one element.
    b.mutableArray().push_back(PlistValue::Integer(2));
    EXPECT_EQ(a.asArray().size(), 1u);
    EXPECT_EQ(b.asArray().size(), 2u);
}
