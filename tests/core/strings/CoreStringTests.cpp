/*
 * Tests a string that keeps up to 15 bytes inside the object, moves longer text to the heap and
 * can also borrow a caller's bytes. Three rules run through the tests: borrowed bytes are copied
 * before the first edit, positions and counts are clamped to the text, and a string keeps the
 * memory label it was created with, whatever is assigned to it later.
 */
#include "engine/core/strings/CoreString.h"

#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace
{
// Inline text lies within the object's own bytes, so its address falls between &s and &s +
// sizeof(CoreString); heap text does not. Integers are compared because ordering pointers into
// unrelated objects is unspecified.
bool StoredInline(const CoreString& s)
{
    auto at = reinterpret_cast<uintptr_t>(s.data());
    auto self = reinterpret_cast<uintptr_t>(&s);
    return at >= self && at < self + sizeof(CoreString);
}

constexpr size_t npos = CoreString::npos;
} // namespace

TEST(CoreString, InlineUpToFifteenBytesThenHeap)
{
    struct Case
    {
        size_t length;
        bool inlineStorage;
    };
    const Case cases[] = {{0, true}, {1, true}, {15, true}, {16, false}, {200, false}};
    for (const Case& c : cases)
    {
        std::string text(c.length, 'x');
        for (size_t i = 0; i < c.length; ++i)
            text[i] = static_cast<char>('a' + i % 26);
        CoreString s(text.c_str());
        EXPECT_EQ(s.size(), c.length);
        EXPECT_EQ(StoredInline(s), c.inlineStorage) << c.length;
        EXPECT_EQ(std::string(s.c_str()), text);
        EXPECT_EQ(s.c_str()[c.length], '\0');
        EXPECT_EQ(s.get_memory_label(), kMemString);

        // Growing by one byte across the boundary keeps the text intact.
        s.push_back('!');
        EXPECT_EQ(std::string(s.c_str()), text + "!");
        // 15 + 1 = 16 is the case that moves from inline to heap; 1 + 1 stays inline, and 16 + 1
        // was on the heap already.
        EXPECT_EQ(StoredInline(s), c.length + 1 <= 15) << c.length;
    }
}

TEST(CoreString, BorrowedTextIsCopiedOnFirstWrite)
{
    struct Case
    {
        const char* text;
        size_t viewLength;
    };
    // Short and long views, one of them not followed by a NUL in the lender's buffer.
    const Case cases[] = {{"short text here", 5}, {"a rather longer text that lives on the heap", 30}};
    for (const Case& c : cases)
    {
        char lender[64];
        std::strcpy(lender, c.text);
        const std::string before(lender);

        CoreString view = CoreString::create_from_external(lender, c.viewLength, kMemFile);
        EXPECT_TRUE(view.is_external());
        EXPECT_EQ(static_cast<const CoreString&>(view).data(), lender); // no copy while only read
        // The lender's text goes on past the view: "short" has no e, but the lender has one at
        // index 7, so the search has to stop at the view's length.
        EXPECT_EQ(view.find('e'), std::string(lender, c.viewLength).find('e') == std::string::npos
                                      ? npos
                                      : std::string(lender, c.viewLength).find('e'));

        // c_str must be terminated at the view's end even though the lender's is not.
        EXPECT_EQ(std::strlen(view.c_str()), c.viewLength);
        // Both views end in mid-text, with a space or an s next in the buffer, so a terminator can
        // be had only in a copy.
        EXPECT_NE(view.c_str(), lender);
        EXPECT_EQ(std::string(lender), before);

        CoreString edited = CoreString::create_from_external(lender, c.viewLength, kMemFile);
        edited.append("+");
        edited[0] = 'Z';
        EXPECT_FALSE(edited.is_external());
        EXPECT_EQ(edited.get_memory_label(), kMemFile);
        EXPECT_EQ(std::string(edited.c_str()), "Z" + std::string(lender + 1, c.viewLength - 1) + "+");
        EXPECT_EQ(std::string(lender), before) << "the lender's bytes must never be written";

        CoreString erased = CoreString::create_from_external(lender, c.viewLength);
        // Erasing at the front shifts the remaining bytes down, which would damage the lender's
        // text if it were done in place.
        erased.erase(0, 1);
        EXPECT_EQ(std::string(erased.c_str()), std::string(lender + 1, c.viewLength - 1));
        EXPECT_EQ(std::string(lender), before);
    }
    // A view of a C string is already terminated: c_str keeps pointing at the lender.
    const char* literal = "terminated";
    CoreString c = CoreString::create_from_external(literal);
    EXPECT_EQ(c.c_str(), literal);
}

TEST(CoreString, SubstringClampsPositionAndCount)
{
    const CoreString s("0123456789");
    struct Case
    {
        size_t pos, count;
        const char* expected;
    };
    const Case cases[] = {
        {0, npos, "0123456789"}, {3, 4, "3456"}, {8, 100, "89"}, {10, 1, ""}, {25, 3, ""}, {0, 0, ""},
    };
    for (const Case& c : cases)
    {
        // A start past the end gives an empty string, and a count that is too large is cut: (8,
        // 100) on 10 bytes leaves 2.
        EXPECT_STREQ(s.substr(c.pos, c.count).c_str(), c.expected) << c.pos << "," << c.count;
        EXPECT_STREQ(CoreString(s, c.pos, c.count).c_str(), c.expected);
    }
    CoreString labelled("abcdefghijklmnopqrstuvwxyz", kMemShader);
    EXPECT_EQ(labelled.substr(2, 20).get_memory_label(), kMemShader);
}

TEST(CoreString, ForwardAndReverseSearch)
{
    const CoreString s("abc#extension abc #ext");
    struct Case
    {
        const char* needle;
        size_t pos;
        size_t find, rfind;
    };
    // The two abc start at 0 and 14, the two #ext at 3 and 18, and the length is 22. pos is the
    // lowest start allowed for find and the highest for rfind, so "#ext" with 17 gives 18 forwards
    // and 3 backwards. An empty needle matches at pos itself.
    const Case cases[] = {
        {"abc", 0, 0, 0},      {"abc", 1, 14, 0},         {"abc", 22, npos, 14},  {"#ext", 0, 3, npos},
        {"#ext", 17, 18, 3},   {"#ext", 30, npos, 18},    {"zzz", 0, npos, npos}, {"", 5, 5, 5},
        {"ext", 30, npos, 19}, {"abc #ext", 0, 14, npos}, {"#ext", 2, 3, npos},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(s.find(c.needle, c.pos), c.find) << c.needle << " @" << c.pos;
        EXPECT_EQ(s.rfind(c.needle, c.pos), c.rfind) << c.needle << " @" << c.pos;
    }
    EXPECT_EQ(s.find('#'), 3u);
    EXPECT_EQ(s.find('#', 4), 18u);
    EXPECT_EQ(s.rfind('#'), 18u);
    EXPECT_EQ(s.rfind('#', 17), 3u);
    EXPECT_EQ(s.rfind('a', 0), 0u);
    EXPECT_EQ(s.find('q'), npos);
    EXPECT_EQ(CoreString().rfind('a'), npos);
    EXPECT_EQ(static_cast<int>(s.find("nope")), -1);
}

TEST(CoreString, OrderIsUnsignedBytewiseWithPrefixFirst)
{
    struct Case
    {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"", "", 0},     {"", "a", -1},    {"abc", "abd", -1}, {"abc", "abc", 0},     {"ab", "abc", -1},
        {"b", "abc", 1}, {"\x80", "z", 1}, {"Z", "a", -1},     {"a\xff", "a\x01", 1},
    };
    for (const Case& c : cases)
    {
        CoreString a(c.a), b(c.b);
        int cmp = a.compare(b);
        // Just the sign of compare counts. "\x80" sorts after "z" because 128 > 122; read as a
        // signed char it would be -128 and sort first.
        EXPECT_EQ((cmp > 0) - (cmp < 0), c.sign) << c.a << " vs " << c.b;
        EXPECT_EQ(a < b, c.sign < 0);
        EXPECT_EQ(b<a, c.sign> 0);
        EXPECT_EQ(a == b, c.sign == 0);
        EXPECT_EQ(a == c.b, c.sign == 0);
    }
    // Embedded NULs take part in equality and order.
    EXPECT_FALSE(CoreString("a\0b", 3) == CoreString("a\0c", 3));
    // The first byte is equal, so the length decides: 1 byte sorts before 2, even though the extra
    // byte is 0.
    EXPECT_TRUE(CoreString("a", 1) < CoreString("a\0", 2));
}

TEST(CoreString, EditingOperations)
{
    struct Case
    {
        const char* start;
        void (*op)(CoreString&);
        const char* expected;
    };
    // Captureless lambdas convert to the plain function pointer in op. The rows cover clamping
    // (erase at 9 in 5 bytes does nothing, insert at 99 appends) and edits that cross the inline
    // limit, such as 5 + 14 = 19 bytes.
    const Case cases[] = {
        {"hello world", [](CoreString& s) { s.erase(5, 100); }, "hello"},
        {"hello world", [](CoreString& s) { s.erase(0, 6); }, "world"},
        {"hello", [](CoreString& s) { s.erase(9, 1); }, "hello"},
        {"hello", [](CoreString& s) { s.erase(); }, ""},
        {"hello", [](CoreString& s) { s.insert(0, ">>"); }, ">>hello"},
        {"hello", [](CoreString& s) { s.insert(99, "!"); }, "hello!"},
        {"hello", [](CoreString& s) { s.insert(2, 14, '.'); }, "he..............llo"},
        {"0123456789abcdef", [](CoreString& s) { s.replace(2, 3, "XY"); }, "01XY56789abcdef"},
        {"0123456789abcdef", [](CoreString& s) { s.replace(14, 50, "long tail beyond"); },
         "0123456789abcdlong tail beyond"},
        {"short", [](CoreString& s) { s.append(" and now long enough for the heap"); },
         "short and now long enough for the heap"},
        {"a text long enough for the heap", [](CoreString& s) { s.assign("tiny"); }, "tiny"},
        {"abc",
         [](CoreString& s)
         {
             s.pop_back();
             s += 'Z';
         },
         "abZ"},
    };
    for (const Case& c : cases)
    {
        CoreString s(c.start);
        c.op(s);
        EXPECT_STREQ(s.c_str(), c.expected) << c.start;
        EXPECT_EQ(s.size(), std::strlen(c.expected));
    }
}

TEST(CoreString, AppendingItselfAndPiecesOfItself)
{
    CoreString s("abcdefghij");
    // The text grows from 10 to 20 bytes and leaves the inline buffer while that same buffer is
    // the source, so the old bytes must stay readable until they are copied.
    s.append(s);
    EXPECT_STREQ(s.c_str(), "abcdefghijabcdefghij");
    s.append(s.c_str() + 15);
    EXPECT_STREQ(s.c_str(), "abcdefghijabcdefghijfghij");
    // The source is the string's own text at 20 to 24, which the insertion itself shifts to 25 to
    // 29.
    s.insert(0, s.c_str() + 20, 5);
    EXPECT_STREQ(s.c_str(), "fghijabcdefghijabcdefghijfghij");
    s.assign(s.c_str() + 5, 3);
    EXPECT_STREQ(s.c_str(), "abc");
    // With a CoreString source the second argument is a start position; with the char pointer
    // above it is a length.
    s.assign(s, 1);
    EXPECT_STREQ(s.c_str(), "bc");
}

TEST(CoreString, LabelsFollowCopiesAndLeftOperand)
{
    const CoreString fileText("a text long enough to live on the heap", kMemFile);
    const CoreString shaderText("shader", kMemShader);

    CoreString copy(fileText);
    EXPECT_EQ(copy.get_memory_label(), kMemFile);
    EXPECT_EQ((fileText + shaderText).get_memory_label(), kMemFile);
    EXPECT_EQ((shaderText + fileText).get_memory_label(), kMemShader);
    EXPECT_EQ((shaderText + "x").get_memory_label(), kMemShader);
    EXPECT_STREQ((shaderText + "/" + fileText).c_str(), "shader/a text long enough to live on the heap");

    // Assignment keeps the destination's label, moving included.
    CoreString target(kMemTexture);
    target = fileText;
    EXPECT_EQ(target.get_memory_label(), kMemTexture);
    CoreString moved(kMemAudio);
    moved = CoreString("another text long enough for the heap", kMemFont);
    EXPECT_EQ(moved.get_memory_label(), kMemAudio);
    EXPECT_STREQ(moved.c_str(), "another text long enough for the heap");
}

TEST(CoreString, ResizeUninitializedAndReleaseStorage)
{
    CoreString s("abc");
    // Bytes 3 to 39 have no defined content after this; the size, the old text and the terminator
    // do, so the buffer is filled before it is read as a whole.
    s.resize_uninitialized(40);
    EXPECT_EQ(s.size(), 40u);
    EXPECT_EQ(s.c_str()[40], '\0');
    EXPECT_EQ(std::memcmp(s.data(), "abc", 3), 0);
    std::memset(s.data(), 'q', 40);
    s.resize_uninitialized(2);
    EXPECT_STREQ(s.c_str(), "qq");
    // Shrinking the text keeps the larger capacity; release_storage is what brings the string back
    // to its inline buffer.
    EXPECT_GE(s.capacity(), 40u);

    s.release_storage();
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(StoredInline(s));
    EXPECT_STREQ(s.c_str(), "");

    s.resize(5, '-');
    EXPECT_STREQ(s.c_str(), "-----");
}
