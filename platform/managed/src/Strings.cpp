// System.String storage and the UTF-8 / UTF-16 converters.

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Gc.h"
#include "zaltro/array.h"
#include "zaltro/exception.h"
#include "zaltro/string.h"

namespace System
{
// The object and its text share one block: the units start at kCharsOffset, and one extra unit
// holds the terminator. A negative n throws before any memory is taken.
Ref<String> String::Allocate(int32_t n)
{
    if (n < 0)
        zaltro::ThrowOverflow();
    // n is widened to size_t before the + 1, so n == INT32_MAX does not overflow an int.
    size_t bytes = kCharsOffset + (static_cast<size_t>(n) + 1) * sizeof(char16_t);
    if (bytes < sizeof(String))
        bytes = sizeof(String);
    void* mem = zaltro::AllocAtomic(bytes);
    auto* s = ::new (mem) String();
    zaltro::FinishObject(s, StaticClass());
    s->length = n;
    return Ref<String>(s);
}

// Only the units are written here, so the zero after the last one has to come from the memory
// Allocate returns.
Ref<String> String::FromUtf16(std::u16string_view units)
{
    Ref<String> s = Allocate(static_cast<int32_t>(units.size()));
    if (!units.empty())
        std::memcpy(s.get()->Chars(), units.data(), units.size() * sizeof(char16_t));
    return s;
}

// Latin-1 values equal the first 256 code points, so widening each byte is the whole conversion:
// 0xE9 becomes U+00E9.
Ref<String> String::FromLatin1(std::string_view bytes)
{
    if (bytes.size() > size_t(INT32_MAX))
        zaltro::ThrowOverflow();
    const size_t n = bytes.size();
    // Every byte of the units and the terminator is written below, so the
    // memory is not cleared first.
    size_t size = kCharsOffset + (n + 1) * sizeof(char16_t);
    if (size < sizeof(String))
        size = sizeof(String);
    void* mem = zaltro::AllocAtomicUncleared(size);
    auto* s = ::new (mem) String();
    zaltro::FinishObject(s, StaticClass());
    s->length = static_cast<int32_t>(n);
    const auto* from = reinterpret_cast<const uint8_t*>(bytes.data());
    char16_t* to = s->Chars();
    size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes a step, interleaved with zero bytes into sixteen units.
    // The bytes left over are widened as one more step of sixteen (or, in a
    // text of 8 to 15 bytes, two of eight) that ends at the text's end and
    // overlaps units already written with the same values: most texts are
    // short, and a loop over their last bytes cost more than the widening.
    const __m128i zero = _mm_setzero_si128();
    auto sixteen = [&](size_t at)
    {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at + 8), _mm_unpackhi_epi8(v, zero));
    };
    auto eight = [&](size_t at)
    {
        __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), _mm_unpacklo_epi8(v, zero));
    };
    if (n >= 16)
    {
        // With n = 20 the loop writes units 0 to 15 and the step at n - 16 = 4 writes 4 to 19.
        // With n = 32 the loop ends at n and no extra step runs.
        for (; i + 16 <= n; i += 16)
            sixteen(i);
        if (i < n)
            sixteen(n - 16);
        i = n;
    }
    else if (n >= 8)
    {
        // With n = 10 the two steps write units 0 to 7 and 2 to 9.
        eight(0);
        eight(n - 8);
        i = n;
    }
#endif
    for (; i < n; ++i)
        to[i] = from[i];
    to[n] = 0;
    return Ref<String>(s);
}

Ref<String> String::FromUtf8(std::string_view utf8)
{
    return FromUtf16(zaltro::Utf8ToUtf16(utf8));
}
Ref<String> String::FromUtf8(const char* s)
{
    return s ? FromUtf8(std::string_view(s)) : Ref<String>();
}

// The static is initialised once, even with several threads calling, and a plain pointer can hold
// it because InternLiteral's memory is never collected.
Ref<String> String::Empty()
{
    static String* empty = zaltro::InternLiteral(u"");
    return Ref<String>(empty);
}

char16_t String::operator[](int32_t index) const
{
    // The unsigned casts fold both bounds into one test: -1 becomes 4294967295, which is not below
    // any length.
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(length))
        zaltro::ThrowIndexOutOfRange();
    return Chars()[index];
}

std::string String::ToUtf8() const
{
    return zaltro::Utf16ToUtf8(View());
}
Ref<String> String::ToString()
{
    return Ref<String>(this);
}

bool String::Equals(Object* other)
{
    // The cast below is unchecked, so the class has to match first.
    if (!other || other->klass != klass)
        return false;
    return View() == static_cast<String*>(other)->View();
}

int32_t String::GetHashCode()
{
    // FNV-1a over the units: equal strings hash equally within a run.
    uint32_t h = 2166136261u;
    // Both bytes of a unit are mixed in, low byte first; the uint32_t products wrap by definition.
    for (char16_t c : View())
    {
        h = (h ^ (c & 0xff)) * 16777619u;
        h = (h ^ (c >> 8)) * 16777619u;
    }
    return static_cast<int32_t>(h);
}
} // namespace System

namespace zaltro
{
// Malformed input does not throw: the offending byte gives one U+FFFD and decoding resumes at the
// very next byte. A truncated E2 82 at the end thus yields two, one for the lead and one for the
// stray continuation byte.
std::u16string Utf8ToUtf16(std::string_view in)
{
    std::u16string out;
    out.reserve(in.size());
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    size_t n = in.size(), i = 0;
    while (i < n)
    {
        unsigned c = p[i];
        uint32_t cp;
        size_t len;
        if (c < 0x80)
        {
            cp = c;
            len = 1;
        }
        else if ((c & 0xe0) == 0xc0)
        {
            cp = c & 0x1f;
            len = 2;
        }
        else if ((c & 0xf0) == 0xe0)
        {
            cp = c & 0x0f;
            len = 3;
        }
        else if ((c & 0xf8) == 0xf0)
        {
            cp = c & 0x07;
            len = 4;
        }
        else
        {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        // Tested before the continuation loop so that p[i + k] stays inside the input.
        if (i + len > n)
        {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        bool ok = true;
        for (size_t k = 1; k < len; ++k)
        {
            if ((p[i + k] & 0xc0) != 0x80)
            {
                ok = false;
                break;
            }
            cp = (cp << 6) | (p[i + k] & 0x3f);
        }
        // Overlong forms, surrogate code points and values past U+10FFFF are malformed.
        static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        // kMin is indexed by len: C0 80 decodes to 0, below kMin[2] = 0x80, so it is rejected
        // although its bit pattern fits a two-byte form.
        if (!ok || cp < kMin[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
        {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        // U+1F600 less 0x10000 is 0xF600; its top ten bits give D83D and its low ten DE00.
        if (cp >= 0x10000)
        {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xd800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xdc00 + (cp & 0x3ff)));
        }
        else
            out.push_back(static_cast<char16_t>(cp));
        i += len;
    }
    return out;
}

// Writes no terminator and returns the number of bytes written. The caller must provide room for
// three bytes per unit.
size_t Utf16ToUtf8(const char16_t* units, size_t count, char* out)
{
    size_t o = 0;
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t cp = units[i];
        // The i + 1 < count test comes before the reads of units[i + 1], so a high surrogate at
        // the end falls to the replacement below.
        if (cp >= 0xd800 && cp <= 0xdbff && i + 1 < count && units[i + 1] >= 0xdc00 && units[i + 1] <= 0xdfff)
        {
            cp = 0x10000 + ((cp - 0xd800) << 10) + (units[i + 1] - 0xdc00);
            ++i;
        }
        else if (cp >= 0xd800 && cp <= 0xdfff)
            cp = 0xfffd; // an unpaired surrogate has no UTF-8 form
        if (cp < 0x80)
            out[o++] = static_cast<char>(cp);
        else if (cp < 0x800)
        {
            out[o++] = static_cast<char>(0xc0 | (cp >> 6));
            out[o++] = static_cast<char>(0x80 | (cp & 0x3f));
        }
        else if (cp < 0x10000)
        {
            out[o++] = static_cast<char>(0xe0 | (cp >> 12));
            out[o++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            out[o++] = static_cast<char>(0x80 | (cp & 0x3f));
        }
        else
        {
            out[o++] = static_cast<char>(0xf0 | (cp >> 18));
            out[o++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
            out[o++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            out[o++] = static_cast<char>(0x80 | (cp & 0x3f));
        }
    }
    return o;
}

std::string Utf16ToUtf8(std::u16string_view units)
{
    // Three bytes a unit is the worst case: a single unit needs at most three, and a surrogate
    // pair four for its two. resize then cuts off the unused tail.
    std::string out(units.size() * 3, '\0');
    out.resize(Utf16ToUtf8(units.data(), units.size(), out.data()));
    return out;
}

std::string ToUtf8(const Ref<System::String>& s)
{
    return s.get() ? s.get()->ToUtf8() : std::string();
}

// Each call makes a new object without looking for an equal one, so callers keep the pointer, as
// String::Empty does. The memory is uncollectable and needs no reference to stay alive.
System::String* InternLiteral(std::u16string_view units)
{
    detail::EnsureCollector();
    size_t bytes = System::String::kCharsOffset + (units.size() + 1) * sizeof(char16_t);
    if (bytes < sizeof(System::String))
        bytes = sizeof(System::String);
    void* mem = GC_MALLOC_ATOMIC_UNCOLLECTABLE(bytes);
    if (!mem)
        throw std::bad_alloc();
    // The collector does not clear atomic memory. The zeros also supply the terminator, which the
    // memcpy below does not write.
    std::memset(mem, 0, bytes);
    auto* s = ::new (mem) System::String();
    FinishObject(s, System::String::StaticClass());
    s->length = static_cast<int32_t>(units.size());
    if (!units.empty())
        std::memcpy(s->Chars(), units.data(), units.size() * sizeof(char16_t));
    return s;
}
} // namespace zaltro
