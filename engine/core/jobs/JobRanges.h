#pragma once
// Splitting n items into consecutive ranges, one per job.
#include <cstdint>

constexpr int kMaxJobRanges = 16;

struct JobRange
{
    int startIndex;
    int count;
    int jobCount; // number of ranges of the split this range belongs to
};

// 1 without worker threads, else min(2 x workers + 2, ceil(items / minimum), 16);
// 0 for no items. A minimum below 1 counts as 1.
int JobRangeCount(int itemCount, int minimumPerJob);
int JobRangeCountForWorkers(int workerCount, int itemCount, int minimumPerJob);
// Fills up to kMaxJobRanges ranges of ceil(n / count) items, the last taking
// the remainder, and returns the number of ranges. The count never includes a
// range that would be empty or negative (10 items over 8 jobs give 5 ranges of 2).
int SplitJobRanges(JobRange* ranges, int itemCount, int minimumPerJob);
int SplitJobRangesInto(JobRange* ranges, int itemCount, int jobCount);
