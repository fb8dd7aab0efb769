#pragma once
// A node pointer and a modification counter packed into one 64-bit word, so a
// compare-and-swap notices a node that left and came back (the ABA case).
// Nodes are at least 8-byte aligned and live below 2^48, which leaves the low 3
// and the high 16 bits for a 19-bit counter.
#include <cstdint>

namespace tagged_pointer
{
constexpr uint64_t kPointerMask = 0x0000FFFFFFFFFFF8ull;

inline void* Pointer(uint64_t word)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(word & kPointerMask));
}

inline uint64_t Counter(uint64_t word)
{
    return (word & 7u) | ((word >> 48) << 3);
}

inline uint64_t Make(const void* pointer, uint64_t counter)
{
    counter &= (1u << 19) - 1;
    return (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer)) & kPointerMask) | (counter & 7u) |
           ((counter >> 3) << 48);
}

inline bool IsRepresentable(const void* pointer)
{
    return (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer)) & ~kPointerMask) == 0;
}

// A node's link words are read by threads that may lose the race for the node,
// so they are accessed atomically.
inline void* LoadLink(void* const* slot)
{
    return __atomic_load_n(slot, __ATOMIC_RELAXED);
}

inline void StoreLink(void** slot, void* value)
{
    __atomic_store_n(slot, value, __ATOMIC_RELAXED);
}
} // namespace tagged_pointer
