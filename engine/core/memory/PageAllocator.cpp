/*
 * Hands out pages through a fixed table of slots, each claimed by bumping an atomic counter.
 * PageAllocatorArray carves aligned pieces from its current page and requests another when a piece
 * does not fit. It frees nothing itself: earlier pages stay allocated until the PageAllocator is
 * cleared or destroyed.
 */
#include "engine/core/memory/PageAllocator.h"

#include <cstdio>
#include <new>

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/strings/CoreString.h"
#include "engine/core/text/FormatString.h"

PageAllocator::PageAllocator(const char* name, MemoryLabel label) : m_Name(name ? name : ""), m_Label(label)
{
    void* table = AllocateWithLabel(sizeof(std::atomic<void*>) * kMaxPages, kDefaultMemoryAlignment, m_Label, 0,
                                    __FILE__, __LINE__);
    // Without the table m_Pages stays null, and AllocatePage then returns null.
    if (!table)
        return;
    m_Pages = static_cast<std::atomic<void*>*>(table);
    for (uint32_t i = 0; i < kMaxPages; ++i)
        new (&m_Pages[i]) std::atomic<void*>(nullptr);
}

PageAllocator::~PageAllocator()
{
    Clear();
    FreeWithLabel(m_Pages, m_Label);
}

void* PageAllocator::AllocatePage(size_t size)
{
    uint32_t index = m_PageCount.fetch_add(1, std::memory_order_relaxed);
    if (index >= kMaxPages)
    {
        // Pulls the counter back to the limit so that repeated refused calls do not push it
        // towards wrapping to slots in use.
        m_PageCount.store(kMaxPages, std::memory_order_relaxed);
        CoreString limit = FormatBytes(static_cast<int64_t>(kMaxAllowedBytes));
        ErrorString(
            FormatString("%s Page Allocator out of memory. Maximum allowed memory: %s", m_Name, limit.c_str()).c_str());
        return nullptr;
    }
    if (!m_Pages)
        return nullptr;
    void* page = AllocateWithLabel(size, kPageAlignment, m_Label, 0, __FILE__, __LINE__);
    // A failed allocation stores its null too, so it uses up a slot until Clear.
    m_Pages[index].store(page, std::memory_order_relaxed);
    return page;
}

void PageAllocator::Clear()
{
    uint32_t count = m_PageCount.load(std::memory_order_relaxed);
    if (m_Pages)
        for (uint32_t i = 0; i < count && i < kMaxPages; ++i)
        {
            FreeWithLabel(m_Pages[i].load(std::memory_order_relaxed), m_Label);
            m_Pages[i].store(nullptr, std::memory_order_relaxed);
        }
    m_PageCount.store(0, std::memory_order_relaxed);
}

uint32_t PageAllocator::GetPageCount() const
{
    uint32_t n = m_PageCount.load(std::memory_order_relaxed);
    // The counter can briefly pass the limit, before a refused AllocatePage resets it.
    return n < kMaxPages ? n : kMaxPages;
}

bool PageAllocatorArray::Reset(size_t pageSize)
{
    m_Page = m_Allocator->AllocatePage(pageSize);
    m_Used = 0;
    m_PageSize = m_Page ? pageSize : 0;
    return m_Page != nullptr;
}

void* PageAllocatorArray::Allocate(size_t size, size_t alignment)
{
    if (alignment < 16)
        alignment = 16;
    size_t offset = (m_Used + alignment - 1) & ~(alignment - 1);
    // The offset is tested first because the unsigned subtraction would wrap: with 100 of 100
    // bytes used, alignment 16 gives offset 112.
    if (!m_Page || offset > m_PageSize || size > m_PageSize - offset)
    {
        size_t pageSize = m_PageSize;
        if (pageSize < size)
            pageSize = size;
        if (!Reset(pageSize))
            return nullptr;
        offset = 0;
    }
    m_Used = offset + size;
    return static_cast<char*>(m_Page) + offset;
}
