#pragma once
// Dispatch queues: the main queue (blocks run by the main run loop, in the
// order queued), global concurrent queues (a small pool of worker threads),
// once-only initialisation and counting semaphores.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace plat::darwin
{
using Block = std::function<void()>;

// ---- main queue
// Queues a block for the main thread; safe from any thread.
void MainQueueAsync(Block block);
// Queues a block that becomes due `seconds` from now on the process clock.
void MainQueueAsyncAfter(double seconds, Block block);
// Runs the blocks queued before the call and the timed blocks now due, in
// order (timed blocks by deadline, then queue order). Blocks queued while
// draining wait for the next drain, so a block that re-queues itself cannot
// starve the caller. Returns the number run. Main thread only.
size_t DrainMainQueue();
// True when a block is waiting or a timed block is due.
bool MainQueueHasWork();
// Seconds until the earliest timed block is due; negative when none is queued.
double MainQueueNextDeadline();
// Blocks the caller until a block is queued or `maxSeconds` of real time
// passed (for the windowed host's idle wait).
void WaitForMainQueueWork(double maxSeconds);
// Drops every queued block (between tests and at shutdown).
void ResetMainQueue();

// The main thread is the one that first called MarkMainThread (the host does
// it at launch).
void MarkMainThread();
bool IsMainThread();

// ---- global queues
enum class QueuePriority
{
    High,
    Default,
    Low,
    Background,
};
// Runs the block on a worker thread. All priorities share one pool; order
// between blocks is not promised.
void GlobalQueueAsync(QueuePriority priority, Block block);
// Waits until every block queued on the global queues so far has finished.
void GlobalQueueWaitIdle();

// ---- once
using OnceFlag = std::once_flag;
void DispatchOnce(OnceFlag& flag, const Block& block);

// ---- semaphore
class Semaphore
{
public:
    explicit Semaphore(int64_t value = 0) : m_Value(value) {}
    // Returns true when a waiter was woken.
    bool Signal();
    // Waits for the count; a negative timeout waits forever. Returns true on
    // success, false on time-out (waits are in real time: nothing advances a
    // virtual clock while a thread is blocked).
    bool Wait(double timeoutSeconds = -1);

private:
    std::mutex m_Mutex;
    std::condition_variable m_Cv;
    int64_t m_Value;
    int64_t m_Waiters = 0;
};
} // namespace plat::darwin
