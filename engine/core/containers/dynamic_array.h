#pragma once
// dynamic_array: the engine's growable array, carrying the MemoryLabel its block
// is allocated under.
//
// The top bit of m_capacity marks borrowed storage (assign_external): the array
// views memory it does not own, so that block is never freed or reallocated, and
// the lender keeps the elements' lifetimes (the array neither destroys nor moves
// from them). Growing a borrowed array copies its elements into a fresh owned
// block.
//
// Growth: push_back doubles the capacity (1 when empty); resize to n makes the
// capacity exactly n when asked to or when n is at least twice the capacity,
// otherwise twice the capacity; reserve and assignment allocate exactly.
// Trivially copyable elements are moved by ReallocateWithLabel; others are
// move-constructed into the new block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

#include "engine/core/memory/MemoryManager.h"

template <typename T, size_t Alignment = (alignof(T) > kDefaultMemoryAlignment ? alignof(T) : kDefaultMemoryAlignment)>
class dynamic_array
{
public:
    using value_type = T;
    using size_type = size_t;
    using iterator = T*;
    using const_iterator = const T*;
    using reference = T&;
    using const_reference = const T&;

    static constexpr size_t kBorrowedBit = size_t(1) << (sizeof(size_t) * 8 - 1);

    dynamic_array() noexcept : dynamic_array(kMemDynamicArray) {}
    explicit dynamic_array(MemoryLabel label) noexcept : m_data(nullptr), m_label(label), m_size(0), m_capacity(0) {}
    dynamic_array(size_t count, MemoryLabel label) : dynamic_array(label) { resize_initialized(count, T(), true); }
    dynamic_array(size_t count, const T& value, MemoryLabel label = kMemDynamicArray) : dynamic_array(label)
    {
        resize_initialized(count, value, true);
    }
    dynamic_array(std::initializer_list<T> items, MemoryLabel label = kMemDynamicArray) : dynamic_array(label)
    {
        assign(items.begin(), items.end());
    }
    // `dynamic_array<uint8_t> a{kMemFile}` would otherwise pick the list
    // constructor and start with one element, the label's number: an array of
    // numbers is given its label in parentheses.
    dynamic_array(std::initializer_list<MemoryLabel>) requires(std::is_arithmetic_v<T>) = delete;
    // Copies keep the source's label and allocate exactly the source's size.
    dynamic_array(const dynamic_array& other) : dynamic_array(other.m_label) { assign(other.begin(), other.end()); }
    dynamic_array(const dynamic_array& other, MemoryLabel label) : dynamic_array(label)
    {
        assign(other.begin(), other.end());
    }
    dynamic_array(dynamic_array&& other) noexcept
        : m_data(other.m_data), m_label(other.m_label), m_size(other.m_size), m_capacity(other.m_capacity)
    {
        other.m_data = nullptr;
        other.m_size = 0;
        other.m_capacity = 0;
    }
    ~dynamic_array() { clear_dealloc(); }

    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    // The destination keeps its label: an owned block of another label is copied
    // rather than adopted, so every block is freed under the label it came from.
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this == &other)
            return *this;
        if (other.owns_data() && other.m_data != nullptr && other.m_label != m_label)
        {
            clear();
            reserve(other.m_size);
            for (size_t i = 0; i < other.m_size; ++i)
                new (m_data + i) T(std::move(other.m_data[i]));
            m_size = other.m_size;
            other.clear_dealloc();
            return *this;
        }
        clear_dealloc();
        m_data = other.m_data;
        m_size = other.m_size;
        m_capacity = other.m_capacity;
        other.m_data = nullptr;
        other.m_size = 0;
        other.m_capacity = 0;
        return *this;
    }

    // ---- access
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    size_t capacity() const { return m_capacity & ~kBorrowedBit; }
    bool owns_data() const { return (m_capacity & kBorrowedBit) == 0; }
    MemoryLabel get_memory_label() const { return m_label; }
    // Only while nothing is allocated: a live block stays under its own label.
    void set_memory_label(MemoryLabel label)
    {
        if (m_data == nullptr || !owns_data())
            m_label = label;
    }

    T& operator[](size_t i) { return m_data[i]; }
    const T& operator[](size_t i) const { return m_data[i]; }
    T& front() { return m_data[0]; }
    const T& front() const { return m_data[0]; }
    T& back() { return m_data[m_size - 1]; }
    const T& back() const { return m_data[m_size - 1]; }
    iterator begin() { return m_data; }
    iterator end() { return m_data + m_size; }
    const_iterator begin() const { return m_data; }
    const_iterator end() const { return m_data + m_size; }

    // ---- capacity
    void reserve(size_t count)
    {
        if (count > capacity())
            reallocate(count);
    }
    // Sets the size; added elements are left uninitialised when T allows it
    // (trivial types), value-initialised otherwise.
    void resize_uninitialized(size_t count, bool exact = false)
    {
        grow_for_resize(count, exact);
        if (count > m_size)
        {
            if constexpr (!std::is_trivially_default_constructible_v<T>)
                for (size_t i = m_size; i < count; ++i)
                    new (m_data + i) T();
        }
        else
        {
            destroy_range(count, m_size);
        }
        m_size = count;
    }
    // Sets the size and leaves added elements as the memory holds them, even
    // when T has default member values: for storage whose every element the
    // caller writes in full before it is read (per-frame queues that are
    // rebuilt each frame). T must be trivially copyable and destructible.
    void resize_for_overwrite(size_t count, bool exact = false)
    {
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                      "elements left unconstructed must be plain data");
        grow_for_resize(count, exact);
        m_size = count;
    }
    void resize_initialized(size_t count, const T& value = T(), bool exact = false)
    {
        if (count > capacity() && contains(&value))
        {
            T copy(value);
            resize_initialized(count, copy, exact);
            return;
        }
        grow_for_resize(count, exact);
        for (size_t i = m_size; i < count; ++i)
            new (m_data + i) T(value);
        if (count < m_size)
            destroy_range(count, m_size);
        m_size = count;
    }
    void resize(size_t count) { resize_initialized(count, T()); }
    void shrink_to_fit()
    {
        if (owns_data() && capacity() > m_size)
        {
            if (m_size == 0)
                clear_dealloc();
            else
                reallocate(m_size);
        }
    }

    // ---- modification
    void push_back(const T& value)
    {
        if (m_size == capacity())
        {
            T copy(value); // value may live in our own block
            grow_for_push();
            new (m_data + m_size) T(std::move(copy));
        }
        else
        {
            new (m_data + m_size) T(value);
        }
        ++m_size;
    }
    void push_back(T&& value)
    {
        if (m_size == capacity())
        {
            T moved(std::move(value));
            grow_for_push();
            new (m_data + m_size) T(std::move(moved));
        }
        else
        {
            new (m_data + m_size) T(std::move(value));
        }
        ++m_size;
    }
    template <typename... Args> T& emplace_back(Args&&... args)
    {
        if (m_size == capacity())
        {
            T made(std::forward<Args>(args)...);
            grow_for_push();
            new (m_data + m_size) T(std::move(made));
        }
        else
        {
            new (m_data + m_size) T(std::forward<Args>(args)...);
        }
        return m_data[m_size++];
    }
    void pop_back()
    {
        if (m_size == 0)
            return;
        --m_size;
        if (owns_data())
            m_data[m_size].~T();
    }

    iterator insert(const_iterator where, const T& value) { return insert(where, size_t(1), value); }
    iterator insert(const_iterator where, size_t count, const T& value)
    {
        size_t pos = static_cast<size_t>(where - m_data);
        if (count == 0)
            return m_data + pos;
        T copy(value);
        open_gap(pos, count);
        for (size_t i = 0; i < count; ++i)
            new (m_data + pos + i) T(copy);
        return m_data + pos;
    }
    template <typename It, typename = decltype(*std::declval<It&>()), typename = decltype(++std::declval<It&>())>
    iterator insert(const_iterator where, It first, It last)
    {
        size_t pos = static_cast<size_t>(where - m_data);
        size_t count = 0;
        for (It it = first; it != last; ++it)
            ++count;
        if (count == 0)
            return m_data + pos;
        if (!owns_data() || contains(&*first))
        {
            dynamic_array copy(m_label);
            copy.assign(first, last);
            return insert(where, copy.begin(), copy.end());
        }
        open_gap(pos, count);
        size_t i = pos;
        for (It it = first; it != last; ++it, ++i)
            new (m_data + i) T(*it);
        return m_data + pos;
    }
    iterator erase(const_iterator where) { return erase(where, where + 1); }
    iterator erase(const_iterator first, const_iterator last)
    {
        size_t pos = static_cast<size_t>(first - m_data);
        size_t count = static_cast<size_t>(last - first);
        if (count == 0)
            return m_data + pos;
        for (size_t i = pos; i + count < m_size; ++i)
            m_data[i] = std::move(m_data[i + count]);
        destroy_range(m_size - count, m_size);
        m_size -= count;
        return m_data + pos;
    }
    // Removes one element by moving the last one into its place.
    iterator erase_swap_back(const_iterator where)
    {
        size_t pos = static_cast<size_t>(where - m_data);
        if (pos + 1 != m_size)
            m_data[pos] = std::move(m_data[m_size - 1]);
        pop_back();
        return m_data + pos;
    }

    template <typename It> void assign(It first, It last)
    {
        size_t count = 0;
        for (It it = first; it != last; ++it)
            ++count;
        clear();
        reserve(count);
        size_t i = 0;
        for (It it = first; it != last; ++it, ++i)
            new (m_data + i) T(*it);
        m_size = count;
    }

    // Views `count` elements of external memory (capacity `capacity`) without
    // owning them.
    void assign_external(T* first, size_t count, size_t capacity)
    {
        clear_dealloc();
        m_data = first;
        m_size = count;
        m_capacity = (capacity < count ? count : capacity) | kBorrowedBit;
    }
    void assign_external(T* first, T* last)
    {
        size_t count = static_cast<size_t>(last - first);
        assign_external(first, count, count);
    }

    // Keeps the storage.
    void clear()
    {
        destroy_range(0, m_size);
        m_size = 0;
    }
    // Frees owned storage (a borrowed block is only forgotten); size and capacity 0.
    void clear_dealloc()
    {
        destroy_range(0, m_size);
        if (owns_data() && m_data != nullptr)
            FreeWithLabel(m_data, m_label);
        m_data = nullptr;
        m_size = 0;
        m_capacity = 0;
    }

    void swap(dynamic_array& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_label, other.m_label);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

private:
    bool contains(const T* p) const
    {
        uintptr_t at = reinterpret_cast<uintptr_t>(p), first = reinterpret_cast<uintptr_t>(m_data);
        return m_data != nullptr && at >= first && at < first + m_size * sizeof(T);
    }
    void destroy_range(size_t from, size_t to)
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
        {
            if (owns_data())
                for (size_t i = from; i < to; ++i)
                    m_data[i].~T();
        }
    }
    void grow_for_push()
    {
        size_t cap = capacity();
        reallocate(cap == 0 ? 1 : cap * 2);
    }
    void grow_for_resize(size_t count, bool exact)
    {
        size_t cap = capacity();
        if (count <= cap)
            return;
        reallocate((exact || count >= cap * 2) ? count : cap * 2);
    }
    // Makes room for `count` elements at pos (elements after pos move up; the gap
    // is left unconstructed).
    void open_gap(size_t pos, size_t count)
    {
        size_t need = m_size + count;
        if (need > capacity())
        {
            size_t cap = capacity();
            reallocate(need >= cap * 2 ? need : cap * 2);
        }
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            std::memmove(static_cast<void*>(m_data + pos + count), m_data + pos, (m_size - pos) * sizeof(T));
        }
        else
        {
            for (size_t i = m_size; i-- > pos;)
            {
                new (m_data + i + count) T(std::move(m_data[i]));
                m_data[i].~T();
            }
        }
        m_size += count;
    }
    // Moves the elements into an owned block of exactly `count` elements.
    void reallocate(size_t count)
    {
        if (count < m_size)
            count = m_size;
        if (count > (~size_t(0) >> 1) / sizeof(T))
            count = (~size_t(0) >> 1) / sizeof(T); // allocation fails and is reported
        T* fresh;
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            if (owns_data())
            {
                fresh = static_cast<T*>(
                    ReallocateWithLabel(m_data, count * sizeof(T), Alignment, m_label, 0, __FILE__, __LINE__));
            }
            else
            {
                fresh =
                    static_cast<T*>(AllocateWithLabel(count * sizeof(T), Alignment, m_label, 0, __FILE__, __LINE__));
                if (fresh != nullptr && m_size != 0)
                    std::memcpy(static_cast<void*>(fresh), m_data, m_size * sizeof(T));
            }
        }
        else
        {
            fresh = static_cast<T*>(AllocateWithLabel(count * sizeof(T), Alignment, m_label, 0, __FILE__, __LINE__));
            if (fresh != nullptr)
            {
                for (size_t i = 0; i < m_size; ++i)
                {
                    if (owns_data())
                        new (fresh + i) T(std::move(m_data[i]));
                    else
                        new (fresh + i) T(m_data[i]);
                }
                destroy_range(0, m_size);
                if (owns_data() && m_data != nullptr)
                    FreeWithLabel(m_data, m_label);
            }
        }
        if (fresh == nullptr)
            OutOfMemory();
        m_data = fresh;
        m_capacity = count;
    }
    // The memory manager has already reported the failure; an array cannot carry
    // on without its block.
    [[noreturn]] static void OutOfMemory() { std::abort(); }

    T* m_data;
    MemoryLabel m_label;
    size_t m_size;
    size_t m_capacity;
};

template <typename T, size_t A> bool operator==(const dynamic_array<T, A>& a, const dynamic_array<T, A>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}
