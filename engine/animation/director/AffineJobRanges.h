#pragma once
// Items handed to the job workers so that a thread gets the same items in
// every hand-out. The director's graph evaluation and the animators' two
// passes walk the same objects in the same order every frame; when an item
// lands on the thread that worked on it last time, that thread finds the
// object in its own cache instead of pulling every line from the core that
// wrote it.
//
// The items are split into one block of consecutive items per thread taking
// part, and each thread walks its own block from the front, in pieces of at
// most half the minimum block size (halving at the end). A thread whose block
// is done takes pieces from the back of the fullest block left, so a thread
// that is late (or descheduled) leaves its share to the others, and the frame
// ends when the work does, not when the slowest thread's fixed share does;
// small pieces keep short what is still running when nothing is left to take.
// One block per thread, walked in order, also matters for its own sake: the
// first objects a thread reaches after a jump cost it two to three times what
// the following ones do, while the processor learns the walk, and ranges
// dealt out round-robin made every thread pay that at each of its ranges.
#include <atomic>
#include <cstdint>

#include "engine/core/jobs/JobRanges.h"
#include "engine/core/jobs/JobTypes.h"

// The smallest block: below it handing a job out costs about as much as the
// job's work. The director's graphs and the animators they drive are split
// with this one minimum, so that equal counts give equal blocks and a graph's
// animator lands in the block of the same index, on the same thread.
constexpr int kMinItemsPerAffineJob = 16;

class AffineJobRanges
{
public:
    // Blocks beyond this many threads: the threads past it only help the
    // others with what is left of their blocks.
    static constexpr int kMaxBlocks = 16;

    // Splits `itemCount` items into one block per thread taking part (the
    // job workers and the waiting thread), fewer where a block would hold
    // fewer than `minimumPerJob` items; returns the block count (0 for no
    // items, 1 without job workers).
    int Split(int itemCount, int minimumPerJob);
    int Count() const { return m_Count; }

    // Runs `job(userData, range)` over pieces that cover every item once:
    // a single block as one range on this thread, more as one parallel
    // hand-out waited for here. A range never spans two blocks, and its
    // jobCount is the block count. `done(userData, items)`, when given, is
    // called once by every thread that took part, after its last piece, with
    // the number of items it ran: what every piece would add to a shared
    // counter is added once per thread instead of passing the counter's line
    // between the threads at every piece.
    using RangeFunc = void (*)(void* userData, const JobRange& range);
    using DoneFunc = void (*)(void* userData, int items);
    void Run(RangeFunc job, void* userData, DoneFunc done = nullptr);

private:
    // A block's items not yet taken: [front, back), packed front | back << 32
    // so that its owner (front) and the others (back) take them with one
    // compare-and-swap each. Alone in its line: the owner's claims move no
    // line the other owners use.
    struct alignas(64) Block
    {
        std::atomic<uint64_t> span{0};
    };
    static void RunTaker(void* self, unsigned index);
    // Takes the next piece of block b, from its front (its owner) or its
    // back (the others); false when the block is empty.
    bool Take(int b, bool fromFront, JobRange& piece);
    // The block with the most items left (-1 when all are empty).
    int FullestBlock() const;

    Block m_Blocks[kMaxBlocks];
    int m_Count = 0;
    int m_ItemCount = 0;
    // Pieces hold at most m_MaxPiece items and shrink to m_MinPiece as a
    // block empties, for the others to balance the end.
    int m_MinPiece = 1;
    int m_MaxPiece = 1;
    // Threads taking part (workers and the waiting thread).
    int m_Threads = 1;
    RangeFunc m_Job = nullptr;
    DoneFunc m_Done = nullptr;
    void* m_UserData = nullptr;
};
