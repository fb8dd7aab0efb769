// Global operator new and delete: every C++ allocation of the program goes to
// the memory manager under "NewDelete", 16-byte aligned (or more when the type
// asks), with a size of 0 served as 4.
#include <new>

#include "engine/core/memory/MemoryManager.h"

namespace
{
inline void* NewBlock(size_t size, size_t alignment)
{
    return AllocateWithLabel(size ? size : 4, alignment, kMemNewDelete, 0, "operator new", 0);
}

inline void* NewOrThrow(size_t size, size_t alignment)
{
    void* p = NewBlock(size, alignment);
    if (!p)
        throw std::bad_alloc();
    return p;
}
} // namespace

// Referenced from the memory manager so that this file is always linked in, even
// when a sanitizer runtime that also defines these operators comes first.
void LinkGlobalNewDelete() {}

void* operator new(size_t size)
{
    return NewOrThrow(size, kDefaultMemoryAlignment);
}
void* operator new[](size_t size)
{
    return NewOrThrow(size, kDefaultMemoryAlignment);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return NewBlock(size, kDefaultMemoryAlignment);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return NewBlock(size, kDefaultMemoryAlignment);
}
void* operator new(size_t size, std::align_val_t a)
{
    return NewOrThrow(size, static_cast<size_t>(a));
}
void* operator new[](size_t size, std::align_val_t a)
{
    return NewOrThrow(size, static_cast<size_t>(a));
}
void* operator new(size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return NewBlock(size, static_cast<size_t>(a));
}
void* operator new[](size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return NewBlock(size, static_cast<size_t>(a));
}

void operator delete(void* p) noexcept
{
    FreeWithLabel(p, kMemNewDelete);
}
void operator delete[](void* p) noexcept
{
    FreeWithLabel(p, kMemNewDelete);
}
void operator delete(void* p, size_t) noexcept
{
    FreeWithLabel(p, kMemNewDelete);
}
void operator delete[](void* p, size_t) noexcept
{
    FreeWithLabel(p, kMemNewDelete);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    FreeWithLabel(p, kMemNewDelete);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    FreeWithLabel(p, kMemNewDelete);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    FreeWithLabel(p, kMemNewDelete);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    FreeWithLabel(p, kMemNewDelete);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept
{
    FreeWithLabel(p, kMemNewDelete);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept
{
    FreeWithLabel(p, kMemNewDelete);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    FreeWithLabel(p, kMemNewDelete);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    FreeWithLabel(p, kMemNewDelete);
}
