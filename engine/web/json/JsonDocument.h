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

// NaN, Inf and Infinity (signed) are numbers here; parsing does not recurse,
// so nesting depth is bounded by memory alone.
constexpr unsigned kJsonParseFlags = rapidjson::kParseNanAndInfFlag | rapidjson::kParseIterativeFlag;

// The message of a parse error code; "Unknown error." past the known codes.
const char* GetJsonParseErrorMessage(int code);

// Writes a value as text: compact, or indented by 4 spaces per level.
void WriteJsonValue(const JsonValue& value, bool pretty, CoreString& out);
