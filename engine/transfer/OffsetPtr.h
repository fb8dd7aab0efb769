#pragma once
// A self-relative pointer: 8 bytes holding the distance from the pointer's own
// address to its pointee (0 for null). A block of structures that refer to one
// another only through these stays valid when copied as a whole to another
// address, which is what position-independent blobs rely on.
#include <cstddef>
#include <cstdint>

template <typename T> class OffsetPtr
{
public:
    typedef T value_type;

    OffsetPtr() = default;
    // Copying would keep the distance but not the pointee: structures that
    // hold offset pointers are built in place and never copied member-wise.
    OffsetPtr(const OffsetPtr&) = delete;
    OffsetPtr& operator=(const OffsetPtr&) = delete;

    bool IsNull() const { return m_Offset == 0; }
    T* Get() { return m_Offset == 0 ? nullptr : reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(this) + m_Offset); }
    const T* Get() const
    {
        return m_Offset == 0 ? nullptr : reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(this) + m_Offset);
    }
    void Set(const T* pointee)
    {
        m_Offset =
            pointee == nullptr ? 0 : reinterpret_cast<const uint8_t*>(pointee) - reinterpret_cast<const uint8_t*>(this);
    }
    int64_t GetOffset() const { return m_Offset; }

    T* operator->() { return Get(); }
    const T* operator->() const { return Get(); }
    T& operator*() { return *Get(); }
    const T& operator*() const { return *Get(); }
    T& operator[](size_t i) { return Get()[i]; }
    const T& operator[](size_t i) const { return Get()[i]; }

private:
    int64_t m_Offset = 0;
};

template <typename T> inline constexpr bool kIsOffsetPtr = false;
template <typename T> inline constexpr bool kIsOffsetPtr<OffsetPtr<T>> = true;
