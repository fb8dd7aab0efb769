/*
 * Picks how many consecutive ranges to cut a number of items into, from the worker count and a
 * minimum size, then fills the caller's array with them. Either step also works alone. The array
 * needs room for the count asked for; kMaxJobRanges entries are enough for any.
 */
#include "engine/core/jobs/JobRanges.h"

#include "engine/core/jobs/JobSystem.h"

int JobRangeCountForWorkers(int workerCount, int itemCount, int minimumPerJob)
{
    if (itemCount <= 0)
        return 0;
    if (workerCount <= 0)
        return 1;
    if (minimumPerJob < 1)
        minimumPerJob = 1;
    // Rounds up, so the last range may fall below the minimum: 10 items at 4 give 3, less than the
    // 2 x 2 + 2 = 6 of two workers.
    int64_t byMinimum = (int64_t(itemCount) + minimumPerJob - 1) / minimumPerJob;
    int64_t count = 2 * int64_t(workerCount) + 2;
    if (byMinimum < count)
        count = byMinimum;
    return count < kMaxJobRanges ? static_cast<int>(count) : kMaxJobRanges;
}

int JobRangeCount(int itemCount, int minimumPerJob)
{
    return JobRangeCountForWorkers(JobQueueWorkerCount(), itemCount, minimumPerJob);
}

int SplitJobRangesInto(JobRange* ranges, int itemCount, int jobCount)
{
    if (itemCount <= 0 || jobCount <= 0)
        return 0;
    if (jobCount > kMaxJobRanges)
        jobCount = kMaxJobRanges;
    int perJob = static_cast<int>((int64_t(itemCount) + jobCount - 1) / jobCount);
    // ceil(n / count) items per range may cover n in fewer ranges than asked.
    int used = (itemCount + perJob - 1) / perJob;
    for (int i = 0; i < used; ++i)
    {
        ranges[i].startIndex = i * perJob;
        // 10 items over 4 jobs give 3, 3, 3 and 1.
        ranges[i].count = i + 1 < used ? perJob : itemCount - i * perJob;
        ranges[i].jobCount = used;
    }
    return used;
}

int SplitJobRanges(JobRange* ranges, int itemCount, int minimumPerJob)
{
    return SplitJobRangesInto(ranges, itemCount, JobRangeCount(itemCount, minimumPerJob));
}
