// Members of System.String.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ClassLibraryCheck.h"
#include "System/Exception.h"
#include "zaltro/array.h"
#include "zaltro/box.h"

using corlibtest::RaisedClass;
using corlibtest::S;
using corlibtest::U;
using Str = Ref<System::String>;

namespace
{
// Builds the separator array that Split takes. An empty view gives an array of length zero, which
// is not the same argument as the null array passed in the white space row.
Ref<zaltro::Array<char16_t>> Chars(std::u16string_view units)
{
    auto a = zaltro::Array<char16_t>::New(static_cast<int64_t>(units.size()));
    std::copy(units.begin(), units.end(), a->Data());
    return a;
}
// Each item goes through S one by one, null pointers included, so a row can place a null element
// between real ones. The Concat and Join rows rely on such an element counting as empty text.
Ref<zaltro::Array<Ref<System::String>>> Strings(std::vector<const char*> items)
{
    auto a = zaltro::Array<Ref<System::String>>::New(static_cast<int64_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i)
        (*a)[static_cast<int64_t>(i)] = S(items[i]);
    return a;
}
// Brackets each element so that empty ones stay visible and neighbours cannot run together: the
// elements "", "a", "" come out as [][a][]. The array is dereferenced without a check, so it must
// not be null.
std::string Pieces(const Ref<zaltro::Array<Ref<System::String>>>& a)
{
    std::string out;
    for (auto& s : *a.get())
        out += "[" + U(s) + "]";
    return out;
}
} // namespace

// Each case computes a text (or raises); "!Class" names the exception expected.
TEST(StringMembers, Table)
{
    using System::String;
    // A row holds its expression as a callable, so nothing is evaluated while the table is built.
    // An expression that raises does so inside the loop below, where the exception can be turned
    // into text.
    struct Case
    {
        const char* name;
        std::function<std::string()> run;
        std::string expected;
    };
    // Spells results in lower case, unlike the managed text of a boxed bool, which the brace row
    // expects as "True".
    auto b = [](bool v) { return std::string(v ? "true" : "false"); };
    // Results are joined without a separator, so expected texts must be read number by number:
    // "2-10" in the first search row is 2, then -1 for not found, then 0 for the empty needle.
    auto i = [](int32_t v) { return std::to_string(v); };
    // Rows that use the helpers b and i capture them by copy with [=]; the others need no capture.
    // In the replace row "aaa" becomes "ba", because matching goes on after the replaced pair, and
    // the null replacement deletes the dash, giving "ab".
    const Case cases[] = {
        {"concat nulls", [] { return U(String::Concat(S("ab"), Str(), S("c"))); }, "abc"},
        {"concat objects", [] { return U(String::Concat(zaltro::Box<int32_t>(-4), Ref<System::Object>(S("x")))); },
         "-4x"},
        {"concat array",
         [] {
             // The null in the middle adds nothing, so "a" and "bc" meet directly as "abc".
             return U(String::Concat(Strings({"a", nullptr, "bc"})));
         },
         "abc"},
        {"format items",
         [] { return U(String::Format(S("{1}-{0}-{1}"), zaltro::Box<int32_t>(7), Ref<System::Object>(S("q")))); },
         "q-7-q"},
        {"format braces", [] { return U(String::Format(S("{{{0}}}"), zaltro::Box<bool>(true))); }, "{True}"},
        {"format alignment", [] { return U(String::Format(S("[{0,5}|{0,-4}]"), zaltro::Box<int32_t>(42))); },
         "[   42|42  ]"},
        {"format spec",
         [] { return U(String::Format(S("{0:D4} {0:X} {1:R}"), zaltro::Box<int32_t>(-26), zaltro::Box<double>(0.1))); },
         "-0026 FFFFFFE6 0.1"},
        {"format null arg", [] { return U(String::Format(S("<{0}>"), Ref<System::Object>())); }, "<>"},
        {"format index past args", [] { return U(String::Format(S("{1}"), zaltro::Box<int32_t>(1))); },
         "!System.FormatException"},
        {"format open brace", [] { return U(String::Format(S("a{0"), zaltro::Box<int32_t>(1))); },
         "!System.FormatException"},
        {"format lone close", [] { return U(String::Format(S("a}b"), zaltro::Box<int32_t>(1))); },
         "!System.FormatException"},
        {"format null", [] { return U(String::Format(Str(), zaltro::Box<int32_t>(1))); },
         "!System.ArgumentNullException"},
        {"split keeps empty", [] { return Pieces(S(",a,,b;c,")->Split(Chars(u",;"))); }, "[][a][][b][c][]"},
        {"split white space", [] { return Pieces(S("a b\tc")->Split(Ref<zaltro::Array<char16_t>>())); }, "[a][b][c]"},
        {"split nothing", [] { return Pieces(S("")->Split(Chars(u","))); }, "[]"},
        {"substring", [] { return U(S("hello")->Substring(1, 3)) + U(S("hello")->Substring(5)); }, "ell"},
        {"substring past end", [] { return U(S("hello")->Substring(3, 3)); }, "!System.ArgumentOutOfRangeException"},
        {"substring negative", [] { return U(S("hello")->Substring(-1)); }, "!System.ArgumentOutOfRangeException"},
        {"index of",
         [=] { return i(S("banana")->IndexOf(S("na"))) + i(S("banana")->IndexOf(u'x')) + i(S("ab")->IndexOf(S(""))); },
         "2-10"},
        {"index of from", [=] { return i(S("banana")->IndexOf(u'a', 2)) + i(S("banana")->LastIndexOf(u'a')); }, "35"},
        {"index of start past end", [=] { return i(S("ab")->IndexOf(u'a', 3)); },
         "!System.ArgumentOutOfRangeException"},
        {"replace", [] { return U(S("aaa")->Replace(S("aa"), S("b"))) + U(S("a-b")->Replace(S("-"), Str())); }, "baab"},
        {"replace chars", [] { return U(S("a.b.c")->Replace(u'.', u'/')); }, "a/b/c"},
        {"replace empty", [] { return U(S("abc")->Replace(S(""), S("x"))); }, "!System.ArgumentException"},
        {"trim", [] { return "[" + U(S(" \t x y \n\xC2\xA0")->Trim()) + "][" + U(S("  ")->Trim()) + "]"; }, "[x y][]"},
        {"trim ends", [] { return U(S(" a ")->TrimStart()) + "|" + U(S(" a ")->TrimEnd()); }, "a | a"},
        {"starts/ends/contains",
         [=]
         {
             // The second check differs from the first only in the case of one letter, which shows
             // that the prefix match is case-sensitive.
             return b(S("Orvex")->StartsWith(S("Or"))) + b(S("Orvex")->StartsWith(S("or"))) +
                    b(S("Orvex")->EndsWith(S("ex"))) + b(S("Orvex")->Contains(S("rve")));
         },
         "truefalsetruetrue"},
        {"contains null", [=] { return b(S("a")->Contains(Str())); }, "!System.ArgumentNullException"},
        {"case", [] { return U(S("Straße Ärger ÿ")->ToUpper()) + "|" + U(S("ÀÉ ДОМ Z")->ToLower()); },
         "STRAßE ÄRGER Ÿ|àé дом z"},
        {"null or empty",
         [=] {
             // The last text is a single space: white space counts as content here, so the result
             // is false.
             return b(String::IsNullOrEmpty(Str())) + b(String::IsNullOrEmpty(S(""))) +
                    b(String::IsNullOrEmpty(S(" ")));
         },
         "truetruefalse"},
        {"equals ordinal",
         [=]
         {
             // Two nulls are equal, but an empty string and a null are not, although IsNullOrEmpty
             // treats them alike.
             return b(String::Equals(S("a"), S("a"))) + b(String::Equals(S("a"), S("A"))) +
                    b(String::Equals(Str(), Str())) + b(String::Equals(S(""), Str()));
         },
         "truefalsetruefalse"},
        {"compare culture",
         [=]
         {
             return i(String::Compare(S("apple"), S("Banana"))) + i(String::Compare(S("b"), S("B"))) +
                    i(String::Compare(Str(), S(""))) + i(String::Compare(S("x"), S("x")));
         },
         "-11-10"},
        {"compare ordinal", [=] { return i(String::CompareOrdinal(S("apple"), S("Banana"))); }, "1"},
        {"join",
         [] {
             // A null element still takes its place between separators, hence the two commas in
             // "a, , c". After the bar comes the join of no elements with a null separator, which
             // is empty and raises nothing.
             return U(String::Join(S(", "), Strings({"a", nullptr, "c"}))) + "|" + U(String::Join(Str(), Strings({})));
         },
         "a, , c|"},
        {"join null", [] { return U(String::Join(S(","), Ref<zaltro::Array<Ref<System::String>>>())); },
         "!System.ArgumentNullException"},
    };
    // Rows are independent of each other, and a failed expectation does not stop the loop, so one
    // run reports every row that differs.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string got;
        // RaisedClass gives the class name of what the callable raised, or an empty string when it
        // returned normally. The result is assigned inside the callable, so got stays empty if the
        // expression raises.
        std::string raised = RaisedClass([&] { got = c.run(); });
        if (!raised.empty())
            got = "!" + raised;
        // One comparison serves both outcomes. A row that raises unexpectedly shows the class
        // after the "!", and a row that should have raised shows the text it produced instead.
        EXPECT_EQ(got, c.expected);
    }
}
