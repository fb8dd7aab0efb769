/*
 * Implements a counted char string whose text sits in an inline buffer, in a heap block it owns,
 * or in borrowed outside memory. Editing relies on make_owned, which turns any of the three into a
 * writable buffer of the needed size; the caller then changes the bytes and sets the size and the
 * closing NUL. Appending and inserting text are both forms of replace, while the searches and
 * compare read the text in place. A heap block is freed under the label it was allocated with, so
 * block and label have to travel together. make_owned answers null on failure, and its callers
 * check that before writing.
 */
#include "engine/core/strings/CoreString.h"

#include <cstring>
#include <utility>
#include <xxhash.h>

#include "engine/core/memory/MemoryManager.h"

namespace core
{

using Storage = StringStorageDefault<char>;

namespace
{
constexpr uint32_t kStringHashSeed = 0x8f37154b;

// Ranges are half-open: [10, 14) and [14, 20) give false, as 14 < 14 fails. The addresses are
// compared as integers because ordering pointers into unrelated objects with < is unspecified in
// C++.
bool Overlaps(const char* a, size_t aLength, const char* b, size_t bLength)
{
    uintptr_t pa = reinterpret_cast<uintptr_t>(a), pb = reinterpret_cast<uintptr_t>(b);
    return pa < pb + bLength && pb < pa + aLength;
}

// Requires pos <= size, or the subtraction wraps; callers clamp pos first. With size 10 and pos 4,
// a count of npos becomes 6.
size_t ClampCount(size_t size, size_t pos, size_t count)
{
    size_t remaining = size - pos;
    return count < remaining ? count : remaining;
}
} // namespace

// ---- construction -----------------------------------------------------------

string::basic_string(MemoryLabel label) noexcept
{
    m_storage.m_inline[0] = '\0';
    m_storage.m_size = 0;
    m_storage.m_label = label;
    m_storage.m_repr = Storage::kInline;
}

string::basic_string(const char* text, MemoryLabel label) : basic_string(label)
{
    assign(text);
}

string::basic_string(const char* text, size_t length, MemoryLabel label) : basic_string(label)
{
    assign(text, length);
}

string::basic_string(std::string_view text, MemoryLabel label) : basic_string(label)
{
    assign(text.data(), text.size());
}

string::basic_string(size_t count, char c, MemoryLabel label) : basic_string(label)
{
    assign(count, c);
}

// Copies the bytes, so a copy of borrowed text owns its own; a move keeps pointing at the outside
// memory.
string::basic_string(const basic_string& other) : basic_string(other.m_storage.m_label)
{
    assign(other.const_data(), other.size());
}

string::basic_string(const basic_string& other, MemoryLabel label) : basic_string(label)
{
    assign(other.const_data(), other.size());
}

string::basic_string(basic_string&& other) noexcept
{
    // Takes the label along with the block. The source is then reset to inline, so its destructor
    // does not free the block handed over.
    m_storage = other.m_storage;
    other.m_storage.m_inline[0] = '\0';
    other.m_storage.m_size = 0;
    other.m_storage.m_repr = Storage::kInline;
}

string::basic_string(const basic_string& other, size_t pos, size_t count) : basic_string(other.m_storage.m_label)
{
    assign(other, pos, count);
}

string::~basic_string()
{
    free_heap();
}

string& string::operator=(const basic_string& other)
{
    if (this != &other)
        assign(other.const_data(), other.size());
    return *this;
}

string& string::operator=(basic_string&& other) noexcept
{
    if (this == &other)
        return *this;
    // A heap block stays under the label it was allocated with, so a block of
    // another label is copied rather than adopted: the destination keeps its label.
    if (other.m_storage.m_repr == Storage::kHeap && other.m_storage.m_label != m_storage.m_label)
    {
        assign(other.const_data(), other.size());
        return *this;
    }
    free_heap();
    // The whole-struct copy also brings in the source's label, so this string's own one is saved
    // and put back.
    MemoryLabel label = m_storage.m_label;
    m_storage = other.m_storage;
    m_storage.m_label = label;
    other.m_storage.m_inline[0] = '\0';
    other.m_storage.m_size = 0;
    other.m_storage.m_repr = Storage::kInline;
    return *this;
}

// The caller must keep the text alive and unchanged while the string borrows it. No NUL is assumed
// after length bytes, so c_str makes an owned copy first.
string string::create_from_external(const char* text, size_t length, MemoryLabel label)
{
    basic_string s(label);
    s.assign_external(text, length);
    return s;
}

string string::create_from_external(const char* text, MemoryLabel label)
{
    basic_string s(label);
    if (text != nullptr)
    {
        s.assign_external(text, std::strlen(text));
        // strlen found a NUL right behind the text, so c_str may return the borrowed pointer
        // itself.
        s.m_storage.m_external.terminated = true;
    }
    return s;
}

void string::assign_external(const char* text, size_t length)
{
    free_heap();
    // Empty text is stored inline, so a borrowed string has at least one byte.
    if (text == nullptr || length == 0)
    {
        m_storage.m_repr = Storage::kInline;
        m_storage.m_inline[0] = '\0';
        m_storage.m_size = 0;
        return;
    }
    m_storage.m_repr = Storage::kExternal;
    m_storage.m_external.data = text;
    m_storage.m_external.terminated = false;
    m_storage.m_size = length;
}

// ---- storage ----------------------------------------------------------------

size_t string::capacity() const
{
    switch (m_storage.m_repr)
    {
    case Storage::kHeap:
        return m_storage.m_heap.capacity;
    case Storage::kExternal:
        return m_storage.m_size;
    default:
        return Storage::kInlineCapacity;
    }
}

void string::free_heap()
{
    if (m_storage.m_repr == Storage::kHeap)
        FreeWithLabel(m_storage.m_heap.data, m_storage.m_label);
    // Only the state changes here: the size and the inline bytes are left for the caller to set.
    m_storage.m_repr = Storage::kInline;
}

// Returns a writable buffer with room for wanted bytes plus a NUL, or null with the string
// unchanged when wanted is over the limit or allocation fails. m_size is not touched, so callers
// set it. With wanted below the size, a borrowed text is copied just up to wanted. Earlier
// pointers into the text may go stale.
char* string::make_owned(size_t wanted, bool grow)
{
    Storage& st = m_storage;
    if (st.m_repr == Storage::kInline && wanted <= Storage::kInlineCapacity)
        return st.m_inline;
    if (st.m_repr == Storage::kHeap && wanted <= st.m_heap.capacity)
        return st.m_heap.data;
    if (wanted > max_size())
        return nullptr;

    const char* old = const_data();
    size_t keep = st.m_size < wanted ? st.m_size : wanted;
    if (st.m_repr == Storage::kExternal && wanted <= Storage::kInlineCapacity)
    {
        // Small borrowed text moves into the inline buffer (old points elsewhere).
        std::memcpy(st.m_inline, old, keep);
        st.m_inline[keep] = '\0';
        st.m_repr = Storage::kInline;
        return st.m_inline;
    }

    // Growth doubles the capacity so that repeated appends seldom reallocate: a heap capacity of
    // 40 asked for 41 becomes 80, asked for 100 becomes 100. Borrowed text gets an exact fit,
    // since its capacity is just its length.
    size_t fresh = wanted;
    if (grow && st.m_repr != Storage::kExternal)
    {
        size_t doubled = capacity() * 2;
        if (doubled > fresh && doubled <= max_size())
            fresh = doubled;
    }
    char* block = static_cast<char*>(
        AllocateWithLabel(fresh + 1, kDefaultMemoryAlignment, st.m_label, kAllocateOptionNone, __FILE__, __LINE__));
    if (block == nullptr)
        return nullptr;
    std::memcpy(block, old, keep);
    block[keep] = '\0';
    // Freed after the copy, because old may point into this block. The call also resets m_repr, so
    // the heap fields are set afterwards.
    free_heap();
    st.m_repr = Storage::kHeap;
    st.m_heap.data = block;
    st.m_heap.capacity = fresh;
    return block;
}

// Callable on a const string, yet borrowed text without a known NUL is copied into owned storage
// here, so the call counts as a write when threads share the string. If that copy fails, the
// caller gets an empty literal and the borrowed text stays.
const char* string::c_str() const
{
    if (m_storage.m_repr == Storage::kExternal && !m_storage.m_external.terminated)
    {
        // Only mutable storage changes here, so the const_cast is sound.
        const char* owned = const_cast<basic_string*>(this)->make_owned(m_storage.m_size, false);
        if (owned == nullptr)
            return "";
        return owned;
    }
    return const_data();
}

void string::reserve(size_t wanted)
{
    if (wanted < m_storage.m_size)
        wanted = m_storage.m_size;
    make_owned(wanted, false);
}

void string::resize(size_t length, char fill)
{
    size_t old = m_storage.m_size;
    if (length <= old)
    {
        if (length == old)
            return;
        char* p = make_owned(length, false);
        if (p == nullptr)
            return;
        m_storage.m_size = length;
        p[length] = '\0';
        return;
    }
    char* p = make_owned(length, true);
    if (p == nullptr)
        return;
    std::memset(p + old, fill, length - old);
    p[length] = '\0';
    m_storage.m_size = length;
}

// Bytes past the old size are indeterminate until the caller fills them; if allocation fails the
// size stays as it was.
void string::resize_uninitialized(size_t length)
{
    char* p = make_owned(length, true);
    if (p == nullptr)
        return;
    m_storage.m_size = length;
    p[length] = '\0';
}

// Keeps a heap block for reuse, but drops borrowed text instead of writing a NUL into memory the
// string does not own.
void string::clear()
{
    if (m_storage.m_repr == Storage::kExternal)
    {
        m_storage.m_repr = Storage::kInline;
        m_storage.m_inline[0] = '\0';
    }
    else
    {
        const_cast<char*>(const_data())[0] = '\0';
    }
    m_storage.m_size = 0;
}

void string::release_storage()
{
    free_heap();
    m_storage.m_repr = Storage::kInline;
    m_storage.m_inline[0] = '\0';
    m_storage.m_size = 0;
}

void string::shrink_to_fit()
{
    if (m_storage.m_repr != Storage::kHeap || m_storage.m_heap.capacity == m_storage.m_size)
        return;
    // The copy is sized to the text, so it may also land in the inline buffer; the swap then hands
    // the old block to exact, whose destructor frees it.
    basic_string exact(m_storage.m_label);
    exact.assign(const_data(), m_storage.m_size);
    if (exact.m_storage.m_repr == Storage::kHeap && exact.m_storage.m_heap.capacity != exact.m_storage.m_size)
        return; // allocation failed; keep what we have
    swap(exact);
}

void string::swap(basic_string& other) noexcept
{
    // Labels change sides too, so each heap block is still freed under the label it was allocated
    // with.
    Storage tmp = m_storage;
    m_storage = other.m_storage;
    other.m_storage = tmp;
}

void string::set_memory_label(MemoryLabel label)
{
    if (label == m_storage.m_label)
        return;
    if (m_storage.m_repr != Storage::kHeap)
    {
        m_storage.m_label = label;
        return;
    }
    // A heap block cannot be relabelled in place, so the text is copied under the new label. A
    // size mismatch afterwards means the copy failed, and the string keeps both its block and its
    // old label.
    basic_string moved(label);
    moved.assign(const_data(), m_storage.m_size);
    if (moved.size() != m_storage.m_size)
        return;
    free_heap();
    m_storage = moved.m_storage;
    moved.m_storage.m_repr = Storage::kInline;
    moved.m_storage.m_size = 0;
}

// ---- assign / append / insert / erase ----------------------------------------

string& string::assign(const char* text, size_t length)
{
    if (text == nullptr)
        length = 0;
    const char* cur = const_data();
    if (length != 0 && Overlaps(text, length, cur, m_storage.m_size) && m_storage.m_repr != Storage::kExternal)
    {
        // Assigning a piece of ourselves: it only ever shrinks, so move in place.
        char* p = const_cast<char*>(cur);
        std::memmove(p, text, length);
        p[length] = '\0';
        m_storage.m_size = length;
        return *this;
    }
    if (m_storage.m_repr == Storage::kExternal)
    {
        m_storage.m_repr = Storage::kInline;
        m_storage.m_inline[0] = '\0';
    }
    // Zero before make_owned, so growing does not copy the text about to be replaced. If the
    // allocation fails, the string ends up empty.
    m_storage.m_size = 0;
    char* p = make_owned(length, false);
    if (p == nullptr)
    {
        const_cast<char*>(const_data())[0] = '\0';
        return *this;
    }
    if (length)
        std::memcpy(p, text, length);
    p[length] = '\0';
    m_storage.m_size = length;
    return *this;
}

string& string::assign(const char* text)
{
    return assign(text, text ? std::strlen(text) : 0);
}

string& string::assign(const basic_string& other, size_t pos, size_t count)
{
    if (pos > other.size())
        pos = other.size();
    count = ClampCount(other.size(), pos, count);
    if (&other == this)
    {
        // Tail first, so pos stays valid: "abcdef" with pos 2 and count 3 becomes "abcde", then
        // "cde".
        erase(pos + count, npos);
        erase(0, pos);
        return *this;
    }
    return assign(other.const_data() + pos, count);
}

string& string::assign(size_t count, char c)
{
    clear();
    return append(count, c);
}

string& string::append(const char* text, size_t length)
{
    return replace(m_storage.m_size, 0, text, length);
}

string& string::append(const char* text)
{
    return append(text, text ? std::strlen(text) : 0);
}

string& string::append(const basic_string& other, size_t pos, size_t count)
{
    if (pos > other.size())
        pos = other.size();
    return append(other.const_data() + pos, ClampCount(other.size(), pos, count));
}

string& string::append(size_t count, char c)
{
    size_t old = m_storage.m_size;
    if (count == 0)
        return *this;
    if (count > max_size() - old)
        return *this;
    char* p = make_owned(old + count, true);
    if (p == nullptr)
        return *this;
    std::memset(p + old, c, count);
    m_storage.m_size = old + count;
    p[old + count] = '\0';
    return *this;
}

void string::pop_back()
{
    if (m_storage.m_size != 0)
        erase(m_storage.m_size - 1, 1);
}

string& string::insert(size_t pos, const char* text, size_t length)
{
    return replace(pos, 0, text, length);
}

string& string::insert(size_t pos, const char* text)
{
    return insert(pos, text, text ? std::strlen(text) : 0);
}

string& string::insert(size_t pos, size_t count, char c)
{
    if (count == 0)
        return *this;
    basic_string fill(count, c, m_storage.m_label);
    return replace(pos, 0, fill.const_data(), fill.size());
}

string& string::erase(size_t pos, size_t count)
{
    size_t size = m_storage.m_size;
    if (pos > size)
        pos = size;
    count = ClampCount(size, pos, count);
    if (count == 0)
        return *this;
    char* p = make_owned(size, false);
    if (p == nullptr)
        return *this;
    std::memmove(p + pos, p + pos + count, size - pos - count);
    m_storage.m_size = size - count;
    p[m_storage.m_size] = '\0';
    return *this;
}

string::iterator string::erase(const_iterator first, const_iterator last)
{
    const char* base = const_data();
    // Saved as an offset, because the erase can move borrowed text into owned storage and leave
    // first and base pointing at the old place.
    size_t pos = static_cast<size_t>(first - base);
    erase(pos, static_cast<size_t>(last - first));
    return data() + pos;
}

string& string::replace(size_t pos, size_t count, const char* text, size_t length)
{
    if (text == nullptr)
        length = 0;
    size_t size = m_storage.m_size;
    if (pos > size)
        pos = size;
    count = ClampCount(size, pos, count);
    if (length > max_size() - (size - count))
        return *this;

    const char* cur = const_data();
    if (length != 0 && Overlaps(text, length, cur, size))
    {
        // The new text is part of ourselves and may move: work on a copy.
        basic_string copy(text, length, m_storage.m_label);
        return replace(pos, count, copy.const_data(), copy.size());
    }

    size_t fresh = size - count + length;
    if (length == count && length == 0)
        return *this;
    // Shrinking still asks for the old size, because the tail must be there to move. "abcdef" with
    // pos 1, count 3 and "X" has fresh 4: "ef" moves from 4 to 2, then X goes to 1, giving "aXef".
    char* p = make_owned(fresh > size ? fresh : size, fresh > size);
    if (p == nullptr)
        return *this;
    std::memmove(p + pos + length, p + pos + count, size - pos - count);
    if (length)
        std::memcpy(p + pos, text, length);
    m_storage.m_size = fresh;
    p[fresh] = '\0';
    return *this;
}

string& string::replace(size_t pos, size_t count, const char* text)
{
    return replace(pos, count, text, text ? std::strlen(text) : 0);
}

// ---- search / compare -----------------------------------------------------------

size_t string::find(const char* text, size_t pos, size_t length) const
{
    size_t size = m_storage.m_size;
    // pos is tested first so that size - pos cannot wrap. Empty text is found at pos itself, even
    // when pos equals the size.
    if (pos > size || length > size - pos)
        return npos;
    if (length == 0)
        return pos;
    const char* d = const_data();
    // last is the final start at which text still fits. Searching "abcaba" for "aba", last is at
    // 3: memchr stops at 0, the compare fails, and the next stop at 3 matches.
    const char* last = d + (size - length);
    for (const char* p = d + pos; p <= last; ++p)
    {
        p = static_cast<const char*>(std::memchr(p, text[0], static_cast<size_t>(last - p) + 1));
        if (p == nullptr)
            return npos;
        if (std::memcmp(p, text, length) == 0)
            return static_cast<size_t>(p - d);
    }
    return npos;
}

size_t string::find(const char* text, size_t pos) const
{
    return find(text, pos, text ? std::strlen(text) : 0);
}

size_t string::find(char c, size_t pos) const
{
    size_t size = m_storage.m_size;
    if (pos >= size)
        return npos;
    const char* d = const_data();
    const void* hit = std::memchr(d + pos, c, size - pos);
    return hit ? static_cast<size_t>(static_cast<const char*>(hit) - d) : npos;
}

size_t string::rfind(const char* text, size_t pos, size_t length) const
{
    size_t size = m_storage.m_size;
    if (length > size)
        return npos;
    size_t start = size - length;
    if (pos < start)
        start = pos;
    const char* d = const_data();
    // The test-then-decrement form visits start down to 0 without the body seeing a wrapped
    // unsigned index. In "abcabc", "bc" gives 4, and with pos 3 it gives 1.
    for (size_t i = start + 1; i-- > 0;)
    {
        if (length == 0 || std::memcmp(d + i, text, length) == 0)
            return i;
    }
    return npos;
}

size_t string::rfind(const char* text, size_t pos) const
{
    return rfind(text, pos, text ? std::strlen(text) : 0);
}

size_t string::rfind(char c, size_t pos) const
{
    size_t size = m_storage.m_size;
    if (size == 0)
        return npos;
    size_t i = pos < size ? pos : size - 1;
    const char* d = const_data();
    for (++i; i-- > 0;)
    {
        if (d[i] == c)
            return i;
    }
    return npos;
}

size_t string::find_first_of(const char* set, size_t pos) const
{
    const char* d = const_data();
    // strchr also matches the set's closing NUL, so a NUL in the text is ruled out separately. set
    // must be a non-null C string.
    for (size_t i = pos; i < m_storage.m_size; ++i)
        if (std::strchr(set, d[i]) != nullptr && d[i] != '\0')
            return i;
    return npos;
}

size_t string::find_last_of(const char* set, size_t pos) const
{
    size_t size = m_storage.m_size;
    if (size == 0)
        return npos;
    size_t i = pos < size ? pos : size - 1;
    const char* d = const_data();
    for (++i; i-- > 0;)
        if (d[i] != '\0' && std::strchr(set, d[i]) != nullptr)
            return i;
    return npos;
}

size_t string::find_first_not_of(const char* set, size_t pos) const
{
    const char* d = const_data();
    // A NUL cannot be listed in set, so one in the text counts as not belonging to it.
    for (size_t i = pos; i < m_storage.m_size; ++i)
        if (d[i] == '\0' || std::strchr(set, d[i]) == nullptr)
            return i;
    return npos;
}

size_t string::find_last_not_of(const char* set, size_t pos) const
{
    size_t size = m_storage.m_size;
    if (size == 0)
        return npos;
    size_t i = pos < size ? pos : size - 1;
    const char* d = const_data();
    for (++i; i-- > 0;)
        if (d[i] == '\0' || std::strchr(set, d[i]) == nullptr)
            return i;
    return npos;
}

int string::compare(const char* text, size_t length) const
{
    // Bytes decide first; if the common part is equal the shorter string is smaller, so "ab"
    // against "abc" gives -1.
    size_t size = m_storage.m_size;
    size_t common = size < length ? size : length;
    int c = common ? std::memcmp(const_data(), text, common) : 0; // memcmp compares unsigned bytes
    if (c != 0)
        return c < 0 ? -1 : 1;
    if (size == length)
        return 0;
    return size < length ? -1 : 1;
}

int string::compare(const char* text) const
{
    return compare(text, text ? std::strlen(text) : 0);
}

int string::compare(size_t pos, size_t count, const char* text) const
{
    size_t size = m_storage.m_size;
    if (pos > size)
        pos = size;
    count = ClampCount(size, pos, count);
    basic_string piece = basic_string::create_from_external(const_data() + pos, count);
    return piece.compare(text);
}

// ---- free operators ---------------------------------------------------------------

string operator+(const string& a, const string& b)
{
    // The result takes the left operand's label, and reserve makes room up front so that neither
    // append has to grow the buffer.
    string r(a.get_memory_label());
    r.reserve(a.size() + b.size());
    r.append(a);
    r.append(b);
    return r;
}

string operator+(const string& a, const char* b)
{
    size_t n = b ? std::strlen(b) : 0;
    string r(a.get_memory_label());
    r.reserve(a.size() + n);
    r.append(a);
    r.append(b, n);
    return r;
}

string operator+(const char* a, const string& b)
{
    size_t n = a ? std::strlen(a) : 0;
    string r(b.get_memory_label());
    r.reserve(n + b.size());
    r.append(a, n);
    r.append(b);
    return r;
}

string operator+(const string& a, char b)
{
    string r(a.get_memory_label());
    r.reserve(a.size() + 1);
    r.append(a);
    r.append(1, b);
    return r;
}

bool operator==(const string& a, const string& b)
{
    return a.size() == b.size() && (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

bool operator==(const string& a, const char* b)
{
    return a.compare(b) == 0;
}

} // namespace core

// Hashes the counted bytes, embedded NULs included; storage kind and label have no effect, so
// strings equal under == share a hash. The seed is part of the result, so hashes can only be
// compared when made with the same one.
uint32_t HashCoreString(const CoreString& s)
{
    return XXH32(s.data(), s.size(), core::kStringHashSeed);
}
