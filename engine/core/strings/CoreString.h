#pragma once
// CoreString: the engine's byte string.
//
// Owned and NUL-terminated; texts of up to 15 bytes live in an inline buffer,
// longer ones on the heap under the string's MemoryLabel (kMemString unless the
// constructor names another). A string may also borrow external text (a view
// built with create_from_external); the borrowed bytes are never written or
// freed: the first operation that changes the string copies them into storage of
// its own.
//
// Positions are byte offsets. Searches answer npos (size_t(-1), "-1") when the
// text is absent; positions and counts past the end are clamped, never trusted.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/memory/MemoryLabel.h"

namespace core
{

// Storage of a byte string: inline buffer, heap block or borrowed view.
template <typename T> struct StringStorageDefault;

template <> struct StringStorageDefault<char>
{
    static constexpr size_t kInlineCapacity = 15;

    enum Representation : uint8_t
    {
        kInline = 0,
        kHeap = 1,
        kExternal = 2,
    };

    struct HeapRep
    {
        char* data;
        size_t capacity; // bytes of text the block holds, not counting the NUL
    };
    struct ExternalRep
    {
        const char* data;
        bool terminated; // data[size] is known to be a NUL
    };

    union
    {
        char m_inline[kInlineCapacity + 1];
        HeapRep m_heap;
        ExternalRep m_external;
    };
    size_t m_size;
    MemoryLabel m_label;
    Representation m_repr;
};

template <typename TChar, typename TStorage> class basic_string;

template <> class basic_string<char, StringStorageDefault<char>>
{
public:
    using value_type = char;
    using size_type = size_t;
    using iterator = char*;
    using const_iterator = const char*;
    static constexpr size_t npos = static_cast<size_t>(-1);

    basic_string() noexcept : basic_string(kMemString) {}
    explicit basic_string(MemoryLabel label) noexcept;
    basic_string(const char* text, MemoryLabel label = kMemString);
    basic_string(const char* text, size_t length, MemoryLabel label = kMemString);
    explicit basic_string(std::string_view text, MemoryLabel label = kMemString);
    basic_string(size_t count, char c, MemoryLabel label = kMemString);
    // Copies keep the source's label; a copy of a borrowed string owns its bytes.
    basic_string(const basic_string& other);
    basic_string(const basic_string& other, MemoryLabel label);
    basic_string(basic_string&& other) noexcept;
    // Substring: position clamped to the size, count clamped to what remains
    // (npos = to the end). The label is the source's.
    basic_string(const basic_string& other, size_t pos, size_t count = npos);
    ~basic_string();

    basic_string& operator=(const basic_string& other);
    basic_string& operator=(basic_string&& other) noexcept;
    basic_string& operator=(const char* text) { return assign(text); }
    basic_string& operator=(char c) { return assign(&c, 1); }

    // A string viewing external bytes without copying them; the caller keeps the
    // bytes alive and unchanged while the view exists. Nothing is ever written
    // through the view.
    static basic_string create_from_external(const char* text, size_t length, MemoryLabel label = kMemString);
    static basic_string create_from_external(const char* text, MemoryLabel label = kMemString);
    void assign_external(const char* text, size_t length);
    bool is_external() const { return m_storage.m_repr == StringStorageDefault<char>::kExternal; }
    bool owns_data() const { return !is_external(); }

    basic_string& assign(const char* text, size_t length);
    basic_string& assign(const char* text);
    basic_string& assign(const basic_string& other) { return *this = other; }
    basic_string& assign(const basic_string& other, size_t pos, size_t count = npos);
    basic_string& assign(size_t count, char c);

    basic_string& append(const char* text, size_t length);
    basic_string& append(const char* text);
    basic_string& append(const basic_string& other) { return append(other.data(), other.size()); }
    basic_string& append(const basic_string& other, size_t pos, size_t count = npos);
    basic_string& append(size_t count, char c);
    basic_string& append(std::string_view text) { return append(text.data(), text.size()); }
    void push_back(char c) { append(1, c); }
    void pop_back();
    basic_string& operator+=(const basic_string& other) { return append(other); }
    basic_string& operator+=(const char* text) { return append(text); }
    basic_string& operator+=(char c) { return append(1, c); }

    // Inserts at pos (clamped to the size).
    basic_string& insert(size_t pos, const char* text, size_t length);
    basic_string& insert(size_t pos, const char* text);
    basic_string& insert(size_t pos, const basic_string& other) { return insert(pos, other.data(), other.size()); }
    basic_string& insert(size_t pos, size_t count, char c);
    // Removes count bytes from pos (both clamped).
    basic_string& erase(size_t pos = 0, size_t count = npos);
    iterator erase(const_iterator first, const_iterator last);
    basic_string& replace(size_t pos, size_t count, const char* text, size_t length);
    basic_string& replace(size_t pos, size_t count, const char* text);
    basic_string& replace(size_t pos, size_t count, const basic_string& other)
    {
        return replace(pos, count, other.data(), other.size());
    }

    basic_string substr(size_t pos = 0, size_t count = npos) const { return basic_string(*this, pos, count); }

    // Forward search of a byte sequence starting at pos; npos when absent.
    size_t find(const char* text, size_t pos, size_t length) const;
    size_t find(const char* text, size_t pos = 0) const;
    size_t find(const basic_string& other, size_t pos = 0) const { return find(other.data(), pos, other.size()); }
    size_t find(char c, size_t pos = 0) const;
    // Reverse search: last occurrence starting at or before pos; npos when absent.
    size_t rfind(const char* text, size_t pos, size_t length) const;
    size_t rfind(const char* text, size_t pos = npos) const;
    size_t rfind(const basic_string& other, size_t pos = npos) const { return rfind(other.data(), pos, other.size()); }
    size_t rfind(char c, size_t pos = npos) const;
    size_t find_first_of(const char* set, size_t pos = 0) const;
    size_t find_first_of(char c, size_t pos = 0) const { return find(c, pos); }
    size_t find_last_of(const char* set, size_t pos = npos) const;
    size_t find_last_of(char c, size_t pos = npos) const { return rfind(c, pos); }
    size_t find_first_not_of(const char* set, size_t pos = 0) const;
    size_t find_last_not_of(const char* set, size_t pos = npos) const;

    // Byte-wise (unsigned) comparison; a proper prefix orders first.
    int compare(const basic_string& other) const { return compare(other.data(), other.size()); }
    int compare(const char* text) const;
    int compare(const char* text, size_t length) const;
    int compare(size_t pos, size_t count, const char* text) const;

    const char* data() const { return const_data(); }
    // Writable bytes: a borrowed string copies its text first. Inline, as
    // readers filling a string call it once per string read.
    char* data()
    {
        if (m_storage.m_repr == StringStorageDefault<char>::kExternal)
            return make_owned(m_storage.m_size, false);
        return const_cast<char*>(const_data());
    }
    // NUL-terminated text; a borrowed string whose view is not followed by a NUL
    // is copied into owned storage first.
    const char* c_str() const;
    size_t size() const { return m_storage.m_size; }
    size_t length() const { return m_storage.m_size; }
    bool empty() const { return m_storage.m_size == 0; }
    size_t capacity() const;
    static constexpr size_t max_size() { return npos / 4; }

    char operator[](size_t i) const { return const_data()[i]; }
    char& operator[](size_t i) { return data()[i]; }
    char front() const { return const_data()[0]; }
    char back() const { return const_data()[m_storage.m_size - 1]; }
    char& front() { return data()[0]; }
    char& back() { return data()[m_storage.m_size - 1]; }

    const_iterator begin() const { return const_data(); }
    const_iterator end() const { return const_data() + m_storage.m_size; }
    iterator begin() { return data(); }
    iterator end() { return data() + m_storage.m_size; }

    void reserve(size_t capacity);
    void resize(size_t length, char fill = '\0');
    // Sets the length without initialising added bytes; writes the terminating NUL.
    void resize_uninitialized(size_t length);
    void clear();
    void shrink_to_fit();
    // Frees heap storage and leaves an empty string (inline).
    void release_storage();
    void swap(basic_string& other) noexcept;

    MemoryLabel get_memory_label() const { return m_storage.m_label; }
    // Moves the bytes to storage under the new label when they live on the heap.
    void set_memory_label(MemoryLabel label);

    std::string_view view() const { return std::string_view(const_data(), m_storage.m_size); }

private:
    const char* const_data() const
    {
        if (m_storage.m_repr == StringStorageDefault<char>::kHeap)
            return m_storage.m_heap.data;
        if (m_storage.m_repr == StringStorageDefault<char>::kExternal)
            return m_storage.m_external.data;
        return m_storage.m_inline;
    }
    // Makes the string own writable room for at least `capacity` bytes (plus NUL),
    // keeping the current bytes; `grow` doubles instead of fitting exactly.
    char* make_owned(size_t capacity, bool grow);
    void free_heap();

    mutable StringStorageDefault<char> m_storage;
};

using string = basic_string<char, StringStorageDefault<char>>;

// Concatenation keeps the left operand's label (a C string on the left gives the
// right operand's label).
string operator+(const string& a, const string& b);
string operator+(const string& a, const char* b);
string operator+(const char* a, const string& b);
string operator+(const string& a, char b);

bool operator==(const string& a, const string& b);
bool operator==(const string& a, const char* b);
inline bool operator!=(const string& a, const string& b)
{
    return !(a == b);
}
inline bool operator!=(const string& a, const char* b)
{
    return !(a == b);
}
inline bool operator<(const string& a, const string& b)
{
    return a.compare(b) < 0;
}
inline bool operator>(const string& a, const string& b)
{
    return b.compare(a) < 0;
}
inline bool operator<=(const string& a, const string& b)
{
    return a.compare(b) <= 0;
}
inline bool operator>=(const string& a, const string& b)
{
    return a.compare(b) >= 0;
}

inline void swap(string& a, string& b) noexcept
{
    a.swap(b);
}

} // namespace core

typedef core::basic_string<char, core::StringStorageDefault<char>> CoreString;

// Hash for unordered containers and the engine's maps: the same XXH32 (seed
// 0x8f37154b) the engine uses for every string key.
uint32_t HashCoreString(const CoreString& s);

template <> struct std::hash<CoreString>
{
    size_t operator()(const CoreString& s) const noexcept { return HashCoreString(s); }
};
