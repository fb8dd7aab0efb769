#pragma once
// A block and the label it was allocated under, freed when the record goes out
// of scope: scratch that only sometimes lives on the heap instead of the stack.
#include <utility>

#include "engine/core/memory/MemoryManager.h"

struct LabeledAllocation
{
    void* pointer = nullptr;
    MemoryLabel label = kMemDefault;

    LabeledAllocation() = default;
    LabeledAllocation(void* p, MemoryLabel l) : pointer(p), label(l) {}
    LabeledAllocation(const LabeledAllocation&) = delete;
    LabeledAllocation& operator=(const LabeledAllocation&) = delete;
    LabeledAllocation(LabeledAllocation&& other) noexcept
        : pointer(std::exchange(other.pointer, nullptr)), label(other.label)
    {
    }
    LabeledAllocation& operator=(LabeledAllocation&& other) noexcept
    {
        if (this != &other)
        {
            FreeWithLabel(pointer, label);
            pointer = std::exchange(other.pointer, nullptr);
            label = other.label;
        }
        return *this;
    }
    ~LabeledAllocation() { FreeWithLabel(pointer, label); }
};
