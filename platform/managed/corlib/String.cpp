// Members of System.String: concatenation, composite formatting, searching,
// splitting, trimming and case mapping in the class library's fixed culture.

#include <algorithm>
#include <string>

#include "System/Collections/Generic/Comparers.h"
#include "System/Exception.h"
#include "System/Number.h"
#include "zaltro/array.h"
#include "zaltro/box.h"
#include "zaltro/register.h"
#include "zaltro/string.h"

namespace System
{
namespace
{
// Lets callers treat a null string as empty. The view borrows the characters, so the string must
// outlive it.
std::u16string_view ViewOf(const Ref<String>& s)
{
    return s.get() ? s.get()->View() : std::u16string_view();
}

// Decides what the Trim methods strip and what Split cuts at when it gets no separators. The range
// from tab to carriage return covers codes 9 to 13.
bool IsWhiteSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Case pairs of the fixed culture: Latin letters of the first two blocks, the
// basic Greek and Cyrillic alphabets.
char16_t Upper(char16_t c)
{
    // In these ranges the capital sits 32 below the small letter, as in 0x61 to 0x41. 0xF7 is a
    // division sign, not a letter, and 0x3C2 has no capital at 0x3A2, so both are left alone.
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
        (c >= 0x430 && c <= 0x44F))
        return static_cast<char16_t>(c - 32);
    // Needs its own case because subtracting 32 would give 0xDF, which is a different small
    // letter.
    if (c == 0xFF)
        return 0x178;
    // This block lies 80 from its capitals, so 0x450 becomes 0x400.
    if (c >= 0x450 && c <= 0x45F)
        return static_cast<char16_t>(c - 80);
    return c;
}
char16_t Lower(char16_t c)
{
    // Mirrors the ranges of Upper, with the holes moved down by 32 to 0xD7 and 0x3A2. A change to
    // one function's pairs needs the same change in the other.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F))
        return static_cast<char16_t>(c + 32);
    if (c == 0x178)
        return 0xFF;
    if (c >= 0x400 && c <= 0x40F)
        return static_cast<char16_t>(c + 80);
    return c;
}

[[noreturn]] void ThrowRange(std::u16string_view message)
{
    zaltro::Throw<ArgumentOutOfRangeException>(message);
}
[[noreturn]] void ThrowBadFormat()
{
    zaltro::Throw<FormatException>(u"Input string was not in a correct format.");
}

// An argument's text under a format item's format string. Numbers honour the
// forms the class library knows ("D<n>" and "X<n>" for integers, the number
// formats of Double and Single for floating point); other objects ignore it.
std::u16string ArgumentText(Object* arg, std::u16string_view spec)
{
    // A null argument or an empty format string skips to the plain text conversion at the end.
    if (arg && !spec.empty())
    {
        zaltro::Class* k = arg->klass;
        // Folding the letter lets "d" and "D" select the same form; the original spec[0] is still
        // consulted later for the case of hex digits.
        char16_t kind = Upper(spec[0]);
        // Compares exact classes, so just boxed 32-bit and 64-bit signed integers take the branch
        // below.
        bool integral = k == zaltro::ClassOf<int32_t>() || k == zaltro::ClassOf<int64_t>();
        if (integral && (kind == u'D' || kind == u'X'))
        {
            // Stays 0 when no digits follow the letter, which means no zero padding.
            int digits = 0;
            for (char16_t c : spec.substr(1))
            {
                // The limit is tested before the multiplication, so the largest accepted count is
                // 99 * 10 + 9 = 999 and digits cannot overflow. "D1000" throws at its last
                // character.
                if (c < u'0' || c > u'9' || digits > 99)
                    ThrowBadFormat();
                digits = digits * 10 + (c - u'0');
            }
            // The unboxed type has to match the box, hence the choice by class. A 32-bit value
            // widens with its sign kept.
            int64_t v = k == zaltro::ClassOf<int32_t>() ? zaltro::Unbox<int32_t>(Ref<Object>(arg))
                                                        : zaltro::Unbox<int64_t>(Ref<Object>(arg));
            std::string body;
            bool negative = false;
            if (kind == u'D')
            {
                negative = v < 0;
                // Negating in unsigned arithmetic keeps the smallest 64-bit value defined, since
                // its magnitude does not fit in int64_t. For -5 this gives 5.
                uint64_t m = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
                body = std::to_string(m);
            }
            else
            {
                // Hexadecimal shows the two's complement of the value's own width.
                uint64_t bits = k == zaltro::ClassOf<int32_t>() ? static_cast<uint32_t>(v) : static_cast<uint64_t>(v);
                const char* d = spec[0] == u'x' ? "0123456789abcdef" : "0123456789ABCDEF";
                // Takes the lowest four bits first and inserts each digit in front: 26 gives "a",
                // then "1a". Testing at the end makes zero print as "0" instead of nothing.
                do
                {
                    body.insert(body.begin(), d[bits & 15]);
                    bits >>= 4;
                } while (bits);
            }
            // Zeros go in before the sign, so digits counts digits alone: -5 under "D3" becomes
            // "005" and then "-005".
            if (static_cast<int>(body.size()) < digits)
                body.insert(0, static_cast<size_t>(digits) - body.size(), '0');
            if (negative)
                body.insert(body.begin(), '-');
            // The body holds nothing but ASCII, so widening it character by character is a correct
            // conversion.
            return std::u16string(body.begin(), body.end());
        }
        if (k == zaltro::ClassOf<double>())
            return std::u16string(
                ViewOf(Double::ToString(zaltro::Unbox<double>(Ref<Object>(arg)), String::FromUtf16(spec))));
        if (k == zaltro::ClassOf<float>())
            return std::u16string(
                ViewOf(Single::ToString(zaltro::Unbox<float>(Ref<Object>(arg)), String::FromUtf16(spec))));
    }
    return zaltro::Utf8ToUtf16(zaltro::ObjectToText(arg));
}

// Copies literal text to out and replaces each item in a single left-to-right pass. With the
// integer 255 as argument 0, "{0,5:X2}" yields three spaces and "FF". The args pointers are
// borrowed and count must equal their number.
Ref<String> FormatCore(std::u16string_view f, Object* const* args, int32_t count)
{
    std::u16string out;
    size_t i = 0;
    while (i < f.size())
    {
        // From here on i points just past c, so the checks below look at the character that
        // follows it.
        char16_t c = f[i++];
        if (c == u'}')
        {
            // A doubled closing brace stands for one literal brace; a single one outside an item
            // is an error.
            if (i < f.size() && f[i] == u'}')
            {
                out.push_back(u'}');
                ++i;
                continue;
            }
            ThrowBadFormat();
        }
        if (c != u'{')
        {
            out.push_back(c);
            continue;
        }
        if (i < f.size() && f[i] == u'{')
        {
            out.push_back(u'{');
            ++i;
            continue;
        }
        // {index[,alignment][:format]}
        auto skipSpaces = [&]
        {
            while (i < f.size() && f[i] == u' ')
                ++i;
        };
        // The bound in the loop stops it before index can overflow, however many digits follow.
        int64_t index = 0;
        size_t digitsStart = i;
        while (i < f.size() && f[i] >= u'0' && f[i] <= u'9' && index < 1000000)
            index = index * 10 + (f[i++] - u'0');
        // No spaces are skipped before the index, so "{ 0}" fails here just as "{}" does.
        if (i == digitsStart || index >= 1000000)
            ThrowBadFormat();
        skipSpaces();
        // A width of 0 means no padding, which is the result when the item has no alignment part.
        int64_t width = 0;
        bool left = false;
        if (i < f.size() && f[i] == u',')
        {
            ++i;
            skipSpaces();
            if (i < f.size() && f[i] == u'-')
            {
                // The minus sign is kept as a flag and width stays non-negative, so "{0,-5}" has
                // width 5 with the padding on the right.
                left = true;
                ++i;
            }
            size_t w0 = i;
            while (i < f.size() && f[i] >= u'0' && f[i] <= u'9' && width < 1000000)
                width = width * 10 + (f[i++] - u'0');
            // Rejects a comma without digits, a lone minus sign, and a width of a million or more.
            if (i == w0 || width >= 1000000)
                ThrowBadFormat();
            skipSpaces();
        }
        std::u16string_view spec;
        if (i < f.size() && f[i] == u':')
        {
            // Steps over the colon so that spec begins at the first character of the format
            // string. "{0:}" leaves spec empty, which ArgumentText treats as having none.
            size_t s0 = ++i;
            while (i < f.size() && f[i] != u'}')
            {
                // The format string ends at the first closing brace and cannot contain an opening
                // one.
                if (f[i] == u'{')
                    ThrowBadFormat();
                ++i;
            }
            spec = f.substr(s0, i - s0);
        }
        // Catches an item cut off by the end of the text as well as stray characters, as in "{0
        // x}".
        if (i >= f.size() || f[i] != u'}')
            ThrowBadFormat();
        ++i;
        // Checked after the item has been parsed, so a malformed item reports bad syntax first.
        // The index has no sign and needs no lower bound test.
        if (index >= count)
            zaltro::Throw<FormatException>(u"Index (zero based) must be greater than or equal to zero and less than "
                                           u"the size of the argument list.");
        std::u16string text = ArgumentText(args[index], spec);
        // Comparing before subtracting keeps the unsigned difference from wrapping. Text of 3 in a
        // width of 5 gets 2 spaces; text longer than the width is kept whole.
        size_t pad = static_cast<size_t>(width) > text.size() ? static_cast<size_t>(width) - text.size() : 0;
        if (!left)
            out.append(pad, u' ');
        out += text;
        if (left)
            out.append(pad, u' ');
    }
    return String::FromUtf16(out);
}

// Shared entry of the Format overloads: it rejects a null format before FormatCore takes a view of
// it.
Ref<String> FormatChecked(const Ref<String>& format, Object* const* args, int32_t count)
{
    if (!format.get())
        zaltro::ThrowArgumentNull("format");
    return FormatCore(format.get()->View(), args, count);
}

Ref<String> Joined(std::initializer_list<std::u16string_view> parts)
{
    // The total is known before anything is copied, so an oversized result throws without building
    // the buffer, and reserve avoids regrowth.
    size_t n = 0;
    for (auto p : parts)
        n += p.size();
    if (n > 0x3FFFFFDF)
        zaltro::Throw<OutOfMemoryException>(u"Insufficient memory to continue the execution of the program.");
    std::u16string s;
    s.reserve(n);
    for (auto p : parts)
        s += p;
    return String::FromUtf16(s);
}
} // namespace

// Null operands count as empty here and in the overloads for three and four strings, so two nulls
// give an empty string, not null.
Ref<String> String::Concat(Ref<String> a, Ref<String> b)
{
    return Joined({ViewOf(a), ViewOf(b)});
}
Ref<String> String::Concat(Ref<String> a, Ref<String> b, Ref<String> c)
{
    return Joined({ViewOf(a), ViewOf(b), ViewOf(c)});
}
Ref<String> String::Concat(Ref<String> a, Ref<String> b, Ref<String> c, Ref<String> d)
{
    return Joined({ViewOf(a), ViewOf(b), ViewOf(c), ViewOf(d)});
}
Ref<String> String::Concat(Ref<zaltro::Array<Ref<String>>> values)
{
    // Checked here although Join checks too, because Join would report the argument under the name
    // "value".
    if (!values.get())
        zaltro::ThrowArgumentNull("values");
    return Join(Empty(), values);
}
Ref<String> String::Concat(Ref<Object> a, Ref<Object> b)
{
    // Both texts are joined as UTF-8 and converted to UTF-16 once.
    return FromUtf16(zaltro::Utf8ToUtf16(zaltro::ObjectToText(a.get()) + zaltro::ObjectToText(b.get())));
}

Ref<String> String::Format(Ref<String> format, Ref<Object> arg0)
{
    // The count passed on must match this array, since FormatCore relies on it to reject indexes
    // past the end.
    Object* args[] = {arg0.get()};
    return FormatChecked(format, args, 1);
}
Ref<String> String::Format(Ref<String> format, Ref<Object> arg0, Ref<Object> arg1)
{
    Object* args[] = {arg0.get(), arg1.get()};
    return FormatChecked(format, args, 2);
}
Ref<String> String::Format(Ref<String> format, Ref<Object> arg0, Ref<Object> arg1, Ref<Object> arg2)
{
    Object* args[] = {arg0.get(), arg1.get(), arg2.get()};
    return FormatChecked(format, args, 3);
}
Ref<String> String::Format(Ref<String> format, Ref<zaltro::Array<Ref<Object>>> args)
{
    if (!args.get())
        zaltro::ThrowArgumentNull("args");
    // Ref<Object> is one plain pointer, so the elements read as Object*.
    static_assert(sizeof(Ref<Object>) == sizeof(Object*));
    // Hands over the array's own storage without copying, which is valid only while the size
    // assertion above holds.
    return FormatChecked(format, reinterpret_cast<Object* const*>(args.get()->Data()),
                         static_cast<int32_t>(args.get()->length));
}

// A null separator or element counts as empty, but its place is kept: "a", null, "b" joined with
// "," gives "a,,b".
Ref<String> String::Join(Ref<String> separator, Ref<zaltro::Array<Ref<String>>> values)
{
    if (!values.get())
        zaltro::ThrowArgumentNull("value");
    std::u16string_view sep = ViewOf(separator);
    std::u16string out;
    int64_t n = values.get()->length;
    for (int64_t i = 0; i < n; ++i)
    {
        if (i > 0)
            out += sep;
        out += ViewOf((*values.get())[i]);
        // Tested after each element so that building stops as soon as the limit is passed.
        if (out.size() > 0x3FFFFFDF)
            zaltro::Throw<OutOfMemoryException>(u"Insufficient memory to continue the execution of the program.");
    }
    return out.empty() ? Empty() : FromUtf16(out);
}

bool String::IsNullOrEmpty(Ref<String> value)
{
    // The null test must come first, as the length is read through the pointer.
    return !value.get() || value.get()->length == 0;
}
bool String::Equals(Ref<String> a, Ref<String> b)
{
    return StringEquals(a.get(), b.get());
}
int32_t String::Compare(Ref<String> a, Ref<String> b)
{
    return CompareCulture(a.get(), b.get());
}
int32_t String::CompareOrdinal(Ref<String> a, Ref<String> b)
{
    // The qualified name is needed: unqualified, it would find this member, which hides the
    // namespace function.
    return System::CompareOrdinal(a.get(), b.get());
}

// Makes two passes with the same test: one counts separators to size the array, the other fills
// it. Adjacent separators produce empty pieces, so "a,,b" split on a comma gives "a", "", "b".
Ref<zaltro::Array<Ref<String>>> String::Split(Ref<zaltro::Array<char16_t>> separators)
{
    std::u16string_view seps;
    // A null or empty separator array leaves seps empty, which makes isSeparator fall back to
    // white space.
    if (separators.get())
        seps = std::u16string_view(separators.get()->Data(), static_cast<size_t>(separators.get()->length));
    auto isSeparator = [&](char16_t c)
    { return seps.empty() ? IsWhiteSpace(c) : seps.find(c) != std::u16string_view::npos; };
    std::u16string_view text = View();
    // There is one more piece than there are separators, so an empty text still yields one empty
    // piece.
    int64_t pieces = 1;
    for (char16_t c : text)
        pieces += isSeparator(c) ? 1 : 0;
    auto out = zaltro::Array<Ref<String>>::New(pieces);
    size_t start = 0;
    int64_t k = 0;
    // Runs one step past the last character to store the final piece. The end test comes first in
    // the condition below, so text[i] is not read there.
    for (size_t i = 0; i <= text.size(); ++i)
    {
        if (i == text.size() || isSeparator(text[i]))
        {
            (*out.get())[k++] = FromUtf16(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

Ref<String> String::Substring(int32_t startIndex)
{
    // A startIndex equal to length is accepted and gives an empty string.
    if (startIndex < 0 || startIndex > length)
        ThrowRange(u"startIndex cannot be larger than length of string.");
    return startIndex == 0 ? Ref<String>(this) : FromUtf16(View().substr(static_cast<size_t>(startIndex)));
}
Ref<String> String::Substring(int32_t startIndex, int32_t count)
{
    if (startIndex < 0 || startIndex > length)
        ThrowRange(u"startIndex cannot be larger than length of string.");
    // Written as a subtraction because startIndex + count could overflow. With length 5, start 3
    // and count 3, 3 > 2 throws.
    if (count < 0 || startIndex > length - count)
        ThrowRange(u"Index and length must refer to a location within the string.");
    // Asking for the whole string returns this object instead of a copy.
    if (startIndex == 0 && count == length)
        return Ref<String>(this);
    return FromUtf16(View().substr(static_cast<size_t>(startIndex), static_cast<size_t>(count)));
}

int32_t String::IndexOf(char16_t value)
{
    return IndexOf(value, 0);
}
int32_t String::IndexOf(char16_t value, int32_t startIndex)
{
    // Starting exactly at the end is allowed and finds nothing, giving -1.
    if (startIndex < 0 || startIndex > length)
        ThrowRange(u"Index was out of range. Must be non-negative and less than the size of the collection.");
    size_t at = View().find(value, static_cast<size_t>(startIndex));
    return at == std::u16string_view::npos ? -1 : static_cast<int32_t>(at);
}
int32_t String::IndexOf(Ref<String> value)
{
    if (!value.get())
        zaltro::ThrowArgumentNull("value");
    // An empty value is found at index 0, even in an empty string.
    size_t at = View().find(value.get()->View());
    return at == std::u16string_view::npos ? -1 : static_cast<int32_t>(at);
}
int32_t String::LastIndexOf(char16_t value)
{
    size_t at = View().rfind(value);
    return at == std::u16string_view::npos ? -1 : static_cast<int32_t>(at);
}

Ref<String> String::Replace(char16_t oldChar, char16_t newChar)
{
    // Without a match the same object comes back, so a copy is made only when some character
    // changes.
    if (View().find(oldChar) == std::u16string_view::npos)
        return Ref<String>(this);
    std::u16string s(View());
    std::replace(s.begin(), s.end(), oldChar, newChar);
    return FromUtf16(s);
}
Ref<String> String::Replace(Ref<String> oldValue, Ref<String> newValue)
{
    if (!oldValue.get())
        zaltro::ThrowArgumentNull("oldValue");
    // An empty search text would match at start without moving it forward, so the loop below could
    // not advance.
    if (oldValue.get()->length == 0)
        zaltro::Throw<ArgumentException>(u"String cannot be of zero length.");
    // A null newValue becomes an empty view, which deletes the matches.
    std::u16string_view text = View(), from = oldValue.get()->View(), to = ViewOf(newValue);
    size_t at = text.find(from);
    if (at == std::u16string_view::npos)
        return Ref<String>(this);
    std::u16string out;
    size_t start = 0;
    // The search resumes after each match in the source text, so matches do not overlap and
    // inserted text is not searched again. Replacing "aa" by "b" in "aaa" gives "ba".
    for (; at != std::u16string_view::npos; at = text.find(from, start))
    {
        out += text.substr(start, at - start);
        out += to;
        if (out.size() > 0x3FFFFFDF)
            zaltro::Throw<OutOfMemoryException>(u"Insufficient memory to continue the execution of the program.");
        start = at + from.size();
    }
    // Adds what follows the last match.
    out += text.substr(start);
    return FromUtf16(out);
}

Ref<String> String::Trim()
{
    std::u16string_view t = View();
    size_t b = 0, e = t.size();
    // Stopping at e keeps an all-white string in range: b reaches e, the second loop does not run
    // and the result is empty.
    while (b < e && IsWhiteSpace(t[b]))
        ++b;
    while (e > b && IsWhiteSpace(t[e - 1]))
        --e;
    // For " ab ", b is 1 and e is 3, so two characters are kept. With nothing to trim, this object
    // is returned.
    return (b == 0 && e == t.size()) ? Ref<String>(this) : FromUtf16(t.substr(b, e - b));
}
Ref<String> String::TrimStart()
{
    std::u16string_view t = View();
    size_t b = 0;
    while (b < t.size() && IsWhiteSpace(t[b]))
        ++b;
    return b == 0 ? Ref<String>(this) : FromUtf16(t.substr(b));
}
Ref<String> String::TrimEnd()
{
    std::u16string_view t = View();
    size_t e = t.size();
    // Testing e > 0 first prevents reading before the start when every character is white space.
    while (e > 0 && IsWhiteSpace(t[e - 1]))
        --e;
    return e == t.size() ? Ref<String>(this) : FromUtf16(t.substr(0, e));
}

// Compares code units exactly, without case folding or culture rules. An empty value matches, as
// it does in EndsWith and Contains.
bool String::StartsWith(Ref<String> value)
{
    if (!value.get())
        zaltro::ThrowArgumentNull("value");
    return View().starts_with(value.get()->View());
}
bool String::EndsWith(Ref<String> value)
{
    if (!value.get())
        zaltro::ThrowArgumentNull("value");
    return View().ends_with(value.get()->View());
}
bool String::Contains(Ref<String> value)
{
    if (!value.get())
        zaltro::ThrowArgumentNull("value");
    return View().find(value.get()->View()) != std::u16string_view::npos;
}

Ref<String> String::ToUpper()
{
    std::u16string s(View());
    // Maps each code unit on its own, so the length cannot change and characters outside the pairs
    // in Upper pass through.
    std::transform(s.begin(), s.end(), s.begin(), Upper);
    return s == View() ? Ref<String>(this) : FromUtf16(s);
}
Ref<String> String::ToLower()
{
    std::u16string s(View());
    std::transform(s.begin(), s.end(), s.begin(), Lower);
    // If mapping changed nothing, the copy is dropped and this object is returned.
    return s == View() ? Ref<String>(this) : FromUtf16(s);
}
} // namespace System
