#include "engine/animation/director/AffineJobRanges.h"

#include "engine/core/jobs/JobSystem.h"
#include "engine/core/jobs/WorkerJobQueue.h"

namespace
{
// Each thread's seat at the table: numbered 0, 1, 2... in the order threads
// first take a range, counted anew whenever the job system or its number of
// workers changes (a restarted job system has other threads).
std::atomic<uint32_t> s_SeatGeneration{1};
std::atomic<int> s_NextSeat{0};
int s_SeatWorkers = -1;
uint64_t s_SeatQueue = 0;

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

uint64_t PackSpan(uint32_t front, uint32_t back)
{
    return uint64_t(front) | (uint64_t(back) << 32);
}

uint32_t SpanFront(uint64_t span)
{
    return static_cast<uint32_t>(span);
}

uint32_t SpanBack(uint64_t span)
{
    return static_cast<uint32_t>(span >> 32);
}

// Half of what is left, but never below the smallest piece nor above the
// largest.
uint32_t PieceOf(uint32_t left, uint32_t minPiece, uint32_t maxPiece)
{
    uint32_t piece = left / 2;
    if (piece > maxPiece)
        piece = maxPiece;
    if (piece < minPiece)
        piece = minPiece;
    return piece < left ? piece : left;
}
} // namespace

int AffineJobRanges::Split(int itemCount, int minimumPerJob)
{
    // Called by the submitting thread while no hand-out runs.
    const int workers = JobQueueWorkerCount();
    const WorkerJobQueue* queue = GetJobQueue();
    const uint64_t serial = queue != nullptr ? queue->GetSerial() : 0;
    if (workers != s_SeatWorkers || serial != s_SeatQueue)
    {
        s_SeatWorkers = workers;
        s_SeatQueue = serial;
        s_NextSeat.store(0, std::memory_order_relaxed);
        s_SeatGeneration.fetch_add(1, std::memory_order_release);
    }
    if (minimumPerJob < 1)
        minimumPerJob = 1;
    m_Threads = workers + 1;
    m_ItemCount = itemCount > 0 ? itemCount : 0;
    // A thread's share is walked in pieces of up to half the smallest block,
    // halving down to an eighth of it at the end: a piece costs its taker one
    // compare-and-swap, far less than a job hand-out, and when nothing is
    // left to take, the pieces still running end within a few items (with
    // pieces of a whole minimum block, the last thread ended twice as long
    // after the first).
    m_MinPiece = minimumPerJob / 8 > 1 ? minimumPerJob / 8 : 1;
    m_MaxPiece = minimumPerJob / 2 > 1 ? minimumPerJob / 2 : 1;
    if (m_ItemCount == 0)
        m_Count = 0;
    else if (workers <= 0)
        m_Count = 1;
    else
    {
        int count = m_ItemCount / minimumPerJob;
        if (count > m_Threads)
            count = m_Threads;
        if (count > kMaxBlocks)
            count = kMaxBlocks;
        m_Count = count > 1 ? count : 1;
    }
    return m_Count;
}

bool AffineJobRanges::Take(int b, bool fromFront, JobRange& piece)
{
    std::atomic<uint64_t>& span = m_Blocks[b].span;
    uint64_t s = span.load(std::memory_order_relaxed);
    for (;;)
    {
        const uint32_t front = SpanFront(s);
        const uint32_t back = SpanBack(s);
        if (front >= back)
            return false;
        const uint32_t take =
            PieceOf(back - front, static_cast<uint32_t>(m_MinPiece), static_cast<uint32_t>(m_MaxPiece));
        const uint32_t first = fromFront ? front : back - take;
        const uint64_t left = fromFront ? PackSpan(front + take, back) : PackSpan(front, back - take);
        if (span.compare_exchange_weak(s, left, std::memory_order_relaxed))
        {
            piece = JobRange{static_cast<int>(first), static_cast<int>(take), m_Count};
            return true;
        }
    }
}

int AffineJobRanges::FullestBlock() const
{
    int fullest = -1;
    uint32_t most = 0;
    for (int b = 0; b < m_Count; ++b)
    {
        const uint64_t s = m_Blocks[b].span.load(std::memory_order_relaxed);
        const uint32_t front = SpanFront(s);
        const uint32_t back = SpanBack(s);
        if (front < back && back - front > most)
        {
            most = back - front;
            fullest = b;
        }
    }
    return fullest;
}

void AffineJobRanges::RunTaker(void* self, unsigned)
{
    AffineJobRanges& ranges = *static_cast<AffineJobRanges*>(self);
    JobRange piece;
    // Our own block from the front, then whatever is left elsewhere from the
    // back, the fullest block first. Every item is taken once, by whoever
    // takes it; a taker that finds nothing left is done.
    const int seat = CurrentSeat() % ranges.m_Threads;
    int items = 0;
    if (seat < ranges.m_Count)
        while (ranges.Take(seat, true, piece))
        {
            ranges.m_Job(ranges.m_UserData, piece);
            items += piece.count;
        }
    for (int b; (b = ranges.FullestBlock()) >= 0;)
        if (ranges.Take(b, false, piece))
        {
            ranges.m_Job(ranges.m_UserData, piece);
            items += piece.count;
        }
    if (ranges.m_Done != nullptr && items > 0)
        ranges.m_Done(ranges.m_UserData, items);
}

void AffineJobRanges::Run(RangeFunc job, void* userData, DoneFunc done)
{
    if (m_Count <= 0)
        return;
    if (m_Count == 1)
    {
        job(userData, JobRange{0, m_ItemCount, 1});
        if (done != nullptr)
            done(userData, m_ItemCount);
        return;
    }
    m_Job = job;
    m_Done = done;
    m_UserData = userData;
    for (int b = 0; b < m_Count; ++b)
    {
        const uint32_t first = static_cast<uint32_t>(int64_t(m_ItemCount) * b / m_Count);
        const uint32_t last = static_cast<uint32_t>(int64_t(m_ItemCount) * (b + 1) / m_Count);
        m_Blocks[b].span.store(PackSpan(first, last), std::memory_order_relaxed);
    }
    // One taker per block; a thread that takes part without a block of its
    // own (more threads than blocks) only helps with the others'.
    JobTicket ticket;
    SubmitParallelJob(ticket, &RunTaker, this, m_Count);
    WaitForJobTicket(ticket);
}
