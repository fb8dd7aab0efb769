#pragma once
// Ranges of items handed to the job workers so that a thread gets the same
// ranges in every hand-out. The director's graph evaluation and the
// animators' two passes walk the same objects in the same order every frame;
// when a range lands on the thread that worked on it last time, that thread
// finds the objects in its own cache instead of pulling every line from the
// core that wrote it. Any thread may still take any range: a job claims one
// of its own thread's ranges first and otherwise the first one left, so a
// thread that is late (or descheduled) leaves its share to the others.
#include <atomic>
#include <cstdint>

#include "engine/core/jobs/JobRanges.h"
#include "engine/core/jobs/JobTypes.h"

// The smallest range: below it handing a job out costs about as much as the
// job's work. The director's graphs and the animators they drive are split
// with this one minimum, so that equal counts give equal ranges and a graph's
// animator lands in the range of the same index, on the same thread.
constexpr int kMinItemsPerAffineJob = 16;

class AffineJobRanges
{
public:
    // Splits `itemCount` items as SplitJobRanges does; returns the range count.
    int Split(int itemCount, int minimumPerJob);
    int Count() const { return m_Count; }
    const JobRange& operator[](int i) const { return m_Ranges[i]; }

    // Runs `job(userData, range)` once for every range: a single range on
    // this thread, more as one parallel hand-out waited for here.
    using RangeFunc = void (*)(void* userData, const JobRange& range);
    void Run(RangeFunc job, void* userData);

private:
    static void RunOne(void* self, unsigned index);
    // The index of a range nobody has taken yet, the caller's own first.
    int Claim();

    JobRange m_Ranges[kMaxJobRanges] = {};
    std::atomic<uint8_t> m_Taken[kMaxJobRanges] = {};
    int m_Count = 0;
    // Threads taking part (workers and the waiting thread).
    int m_Threads = 1;
    RangeFunc m_Job = nullptr;
    void* m_UserData = nullptr;
};
