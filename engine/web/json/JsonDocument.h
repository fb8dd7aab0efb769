#pragma once
// The JSON document tree the JSON transfers build and walk: RapidJSON's
// document over the calling thread's scratch memory ("TempAlloc"), plus the
// parse and output settings every JSON text of the engine shares.
#include <cstddef>

#include "engine/core/memory/MemoryLabel.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/strings/CoreString.h"

#include <rapidjson/document.h>

class JsonTempAllocator
{
public:
    static const bool kNeedFree = true;
    void* Malloc(size_t size)
    {
        return size ? AllocateWithLabel(size, 16, kMemTempAlloc, 0, __FILE__, __LINE__) : nullptr;
    }
    void* Realloc(void* block, size_t, size_t newSize)
    {
        if (newSize == 0)
        {
            FreeWithLabel(block, kMemTempAlloc);
            return nullptr;
        }
        return ReallocateWithLabel(block, newSize, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
    }
    static void Free(void* block) { FreeWithLabel(block, kMemTempAlloc); }
};

typedef rapidjson::MemoryPoolAllocator<JsonTempAllocator> JsonPoolAllocator;
typedef rapidjson::GenericDocument<rapidjson::UTF8<>, JsonPoolAllocator, JsonTempAllocator> JsonDocument;
typedef rapidjson::GenericValue<rapidjson::UTF8<>, JsonPoolAllocator> JsonValue;

// A stack of small records for the transfers' per-member state: pushes and
// pops run once per member, so they stay inline; the storage is scratch
// memory, 64 entries at first, doubling beyond.
template <typename T> class JsonStack
{
public:
    JsonStack()
    {
        m_Data = static_cast<T*>(
            AllocateWithLabel(sizeof(T) * m_Capacity, alignof(T), kMemTempAlloc, 0, __FILE__, __LINE__));
    }
    ~JsonStack() { FreeWithLabel(m_Data, kMemTempAlloc); }
    JsonStack(const JsonStack&) = delete;
    JsonStack& operator=(const JsonStack&) = delete;
    void push_back(const T& value)
    {
        if (m_Size == m_Capacity)
            Grow();
        m_Data[m_Size++] = value;
    }
    void pop_back() { --m_Size; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& back() const { return m_Data[m_Size - 1]; }
    size_t size() const { return m_Size; }

private:
    void Grow()
    {
        m_Capacity *= 2;
        m_Data = static_cast<T*>(
            ReallocateWithLabel(m_Data, sizeof(T) * m_Capacity, alignof(T), kMemTempAlloc, 0, __FILE__, __LINE__));
    }
    T* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 64;
};

// NaN, Inf and Infinity (signed) are numbers here. The recursive parser is
// the faster one; texts nested deeper than kJsonRecursiveDepthLimit take the
// iterative one, so nesting depth is bounded by memory alone.
constexpr unsigned kJsonParseFlags = rapidjson::kParseNanAndInfFlag;
constexpr unsigned kJsonParseDeepFlags = rapidjson::kParseNanAndInfFlag | rapidjson::kParseIterativeFlag;
constexpr int kJsonRecursiveDepthLimit = 256;
// Whether arrays and objects nest deeper than the limit (strings skipped).
// The text must end with a NUL byte at `length` or earlier.
bool JsonNestsDeeperThan(const char* text, size_t length, int limit);

// The message of a parse error code; "Unknown error." past the known codes.
const char* GetJsonParseErrorMessage(int code);

// Writes a value as text: compact, or indented by 4 spaces per level.
void WriteJsonValue(const JsonValue& value, bool pretty, CoreString& out);
