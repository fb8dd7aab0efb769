#pragma once
// Pages of one owner, freed all at once: a named, labelled allocator of at most
// 8192 pages, 64-byte aligned. PageAllocatorArray bumps through one page at a time.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/core/memory/MemoryLabel.h"

class PageAllocator
{
public:
    static constexpr uint32_t kMaxPages = 8192;
    static constexpr size_t kPageAlignment = 64;
    // The limit the out-of-memory message quotes (the pages are 32 KB each).
    static constexpr uint64_t kMaxAllowedBytes = uint64_t(256) << 20;

    PageAllocator(const char* name, MemoryLabel label);
    ~PageAllocator();
    PageAllocator(const PageAllocator&) = delete;
    PageAllocator& operator=(const PageAllocator&) = delete;

    // Safe from several threads at once (the slot is taken atomically); null with
    // an error once the 8192 pages are used.
    void* AllocatePage(size_t size);
    // Frees every page; not concurrent with AllocatePage.
    void Clear();

    uint32_t GetPageCount() const;
    const char* GetName() const { return m_Name; }
    MemoryLabel GetLabel() const { return m_Label; }

private:
    const char* m_Name;
    MemoryLabel m_Label;
    std::atomic<uint32_t> m_PageCount{0};
    std::atomic<void*>* m_Pages = nullptr;
};

class PageAllocatorArray
{
public:
    explicit PageAllocatorArray(PageAllocator& allocator) : m_Allocator(&allocator) {}

    // Takes a fresh page of `pageSize` bytes and starts at its beginning.
    bool Reset(size_t pageSize);
    // Bumps within the page; a request that does not fit takes a fresh page of
    // max(page size, request). Null when the page allocator refuses.
    void* Allocate(size_t size, size_t alignment);

    void* GetPage() const { return m_Page; }
    size_t GetUsed() const { return m_Used; }
    size_t GetPageSize() const { return m_PageSize; }

private:
    void* m_Page = nullptr;
    size_t m_Used = 0;
    size_t m_PageSize = 0;
    PageAllocator* m_Allocator;
};
