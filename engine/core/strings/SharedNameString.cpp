/*
 * Holds a name as one bare character pointer, aimed either at a builtin table entry or at the
 * characters right behind a CountedHeader in the same block. The table is asked each time which
 * case applies, and that must be settled before HeaderOf is used. SetFromCString creates blocks,
 * Assign adds owners, and Release drops one and falls back to the builtin empty string.
 */
#include "engine/core/strings/SharedNameString.h"

#include <atomic>
#include <cstring>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/strings/BuiltinStringTable.h"

namespace
{
struct alignas(16) CountedHeader
{
    std::atomic<int> references;
    MemoryLabel label;
    size_t length;
};

CountedHeader* HeaderOf(const char* text)
{
    return reinterpret_cast<CountedHeader*>(const_cast<char*>(text)) - 1;
}
} // namespace

SharedNameString::SharedNameString() : m_text(BuiltinStringTable::GetEmptyString()) {}

SharedNameString::SharedNameString(const SharedNameString& other) : m_text(BuiltinStringTable::GetEmptyString())
{
    Assign(other);
}

SharedNameString& SharedNameString::operator=(const SharedNameString& other)
{
    Assign(other);
    return *this;
}

SharedNameString::~SharedNameString()
{
    Release();
}

bool SharedNameString::IsBuiltin() const
{
    return BuiltinStringTable::Contains(m_text);
}

size_t SharedNameString::length() const
{
    return IsBuiltin() ? std::strlen(m_text) : HeaderOf(m_text)->length;
}

int SharedNameString::GetRefCount() const
{
    return IsBuiltin() ? 0 : HeaderOf(m_text)->references.load(std::memory_order_relaxed);
}

void SharedNameString::Release()
{
    if (!IsBuiltin())
    {
        CountedHeader* header = HeaderOf(m_text);
        // fetch_sub returns the count before the subtraction, so 1 means this was the last owner.
        // The acquire-release order makes the other owners' earlier accesses happen before the
        // free.
        if (header->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            // Copied out first, because the header is destroyed before the label is needed.
            MemoryLabel label = header->label;
            header->~CountedHeader();
            FreeWithLabel(header, label);
        }
    }
    m_text = BuiltinStringTable::GetEmptyString();
}

void SharedNameString::Assign(const SharedNameString& other)
{
    // Covers self-assignment and names already sharing a block; the count stays as it is.
    if (m_text == other.m_text)
        return;
    if (!other.IsBuiltin())
        HeaderOf(other.m_text)->references.fetch_add(1, std::memory_order_relaxed);
    Release();
    m_text = other.m_text;
}

void SharedNameString::SetFromCString(const char* text, MemoryLabel label)
{
    if (text == nullptr)
        text = "";
    if (const char* builtin = BuiltinStringTable::Find(text))
    {
        Release();
        m_text = builtin;
        return;
    }
    size_t length = std::strlen(text);
    void* block =
        AllocateWithLabel(sizeof(CountedHeader) + length + 1, alignof(CountedHeader), label, 0, __FILE__, __LINE__);
    if (block == nullptr)
        return; // reported by the memory manager; the old name stays
    CountedHeader* header = new (block) CountedHeader{{1}, label, length};
    char* chars = reinterpret_cast<char*>(header + 1);
    std::memcpy(chars, text, length + 1);
    // The old name is released only after the copy, since text may point into this string's own
    // block.
    Release();
    m_text = chars;
}

bool operator==(const SharedNameString& a, const SharedNameString& b)
{
    // Equal texts can live in separate blocks, so differing pointers still need a comparison of
    // the characters.
    return a.m_text == b.m_text || std::strcmp(a.m_text, b.m_text) == 0;
}
