#pragma once
// Stack of tree node ids for the tree walks: 256 entries inside the object,
// doubled onto the heap when a deeper tree needs more.

#include <cstring>

#include "engine/physics2d/solver/common/b2Settings.h"

template <typename T, int32 N> class b2GrowableStack
{
public:
    b2GrowableStack() : m_stack(m_array), m_count(0), m_capacity(N) {}
    ~b2GrowableStack()
    {
        if (m_stack != m_array)
            b2Free(m_stack);
    }
    b2GrowableStack(const b2GrowableStack&) = delete;
    b2GrowableStack& operator=(const b2GrowableStack&) = delete;

    void Push(const T& element)
    {
        if (m_count == m_capacity)
        {
            T* old = m_stack;
            m_capacity *= 2;
            m_stack = static_cast<T*>(b2Alloc(m_capacity * static_cast<int32>(sizeof(T))));
            std::memcpy(m_stack, old, m_count * sizeof(T));
            if (old != m_array)
                b2Free(old);
        }
        m_stack[m_count++] = element;
    }
    T Pop() { return m_stack[--m_count]; }
    int32 GetCount() const { return m_count; }

private:
    T* m_stack;
    T m_array[N];
    int32 m_count;
    int32 m_capacity;
};
