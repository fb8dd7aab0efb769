#include "engine/animation/director/AffineJobRanges.h"

#include "engine/core/jobs/JobSystem.h"

namespace
{
// Each thread's seat at the table: numbered 0, 1, 2... in the order threads
// first take a range, counted anew whenever the number of workers changes
// (a restarted job system has other threads).
std::atomic<uint32_t> s_SeatGeneration{1};
std::atomic<int> s_NextSeat{0};
int s_SeatWorkers = -1;

struct Seat
{
    uint32_t generation = 0;
    int index = 0;
};
thread_local Seat t_Seat;

int CurrentSeat()
{
    const uint32_t generation = s_SeatGeneration.load(std::memory_order_acquire);
    if (t_Seat.generation != generation)
    {
        t_Seat.generation = generation;
        t_Seat.index = s_NextSeat.fetch_add(1, std::memory_order_relaxed);
    }
    return t_Seat.index;
}
} // namespace

int AffineJobRanges::Split(int itemCount, int minimumPerJob)
{
    // Called by the submitting thread while no hand-out runs.
    const int workers = JobQueueWorkerCount();
    if (workers != s_SeatWorkers)
    {
        s_SeatWorkers = workers;
        s_NextSeat.store(0, std::memory_order_relaxed);
        s_SeatGeneration.fetch_add(1, std::memory_order_release);
    }
    m_Threads = workers + 1;
    m_Count = SplitJobRanges(m_Ranges, itemCount, minimumPerJob);
    return m_Count;
}

int AffineJobRanges::Claim()
{
    // A thread's own ranges are every m_Threads-th one from its seat, so the
    // same ranges come back to it while the range count and the threads stay.
    const int seat = CurrentSeat() % m_Threads;
    for (int r = seat; r < m_Count; r += m_Threads)
        if (m_Taken[r].load(std::memory_order_relaxed) == 0 && m_Taken[r].exchange(1, std::memory_order_relaxed) == 0)
            return r;
    for (int r = 0; r < m_Count; ++r)
        if (m_Taken[r].load(std::memory_order_relaxed) == 0 && m_Taken[r].exchange(1, std::memory_order_relaxed) == 0)
            return r;
    return -1;
}

void AffineJobRanges::RunOne(void* self, unsigned)
{
    AffineJobRanges& ranges = *static_cast<AffineJobRanges*>(self);
    // As many jobs as ranges, each taking one: every range is run once.
    const int r = ranges.Claim();
    if (r >= 0)
        ranges.m_Job(ranges.m_UserData, ranges.m_Ranges[r]);
}

void AffineJobRanges::Run(RangeFunc job, void* userData)
{
    if (m_Count <= 0)
        return;
    if (m_Count == 1)
    {
        job(userData, m_Ranges[0]);
        return;
    }
    m_Job = job;
    m_UserData = userData;
    for (int r = 0; r < m_Count; ++r)
        m_Taken[r].store(0, std::memory_order_relaxed);
    JobTicket ticket;
    SubmitParallelJob(ticket, &RunOne, this, m_Count);
    WaitForJobTicket(ticket);
}
