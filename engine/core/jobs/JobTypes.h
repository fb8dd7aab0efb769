#pragma once
// Shared job-system types. Kept free of the queue so headers that only pass
// tickets around stay light.
#include <atomic>
#include <cstdint>

struct JobGroup;

namespace jobs
{
// A job group begins with its state word, whose high 32 bits are the tag:
// enough for a ticket check without the group's full definition.
inline uint32_t CurrentTag(const JobGroup* group)
{
    return static_cast<uint32_t>(
        reinterpret_cast<const std::atomic<uint64_t>*>(group)->load(std::memory_order_acquire) >> 32);
}
} // namespace jobs

typedef void (*JobFunc)(void* userData);
typedef void (*ParallelJobFunc)(void* userData, unsigned index);
typedef void (*JobCompletionFunc)(void* userData);

// Handle of scheduled work: the job group and the tag the group had when the
// work was scheduled. Groups are pooled; a group's tag moves on when its work
// completes, so a ticket whose tag no longer matches is complete.
struct JobTicket
{
    JobGroup* group = nullptr;
    uint32_t tag = 0;

    bool IsEmpty() const { return group == nullptr; }
    // Empties the ticket without waiting.
    void Reset()
    {
        group = nullptr;
        tag = 0;
    }
};

struct JobListEntry
{
    JobFunc func;
    void* userData;
};

enum JobSubmitFlags : int
{
    kJobFlagNone = 0,
    // The caller may drop the ticket without waiting for it.
    kJobFlagCallerMayDropTicket = 1,
    // Do not run after the global job dependency.
    kJobFlagNoGlobalDependency = 2,
};
