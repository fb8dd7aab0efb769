/*
 * Checks the mutex, the reader-writer spin lock, both semaphores and the thread wrapper through
 * what other threads can observe. Helper threads write their findings to locals that the test
 * reads after joining, except where it polls an atomic or the semaphore count to catch a thread
 * while it is still blocked. Contention is judged by totals and by pairs of plain variables that
 * stay consistent only if the lock excludes.
 */
#include "engine/core/threads/CappedSemaphore.h"
#include "engine/core/threads/Mutex.h"
#include "engine/core/threads/ReadWriteSpinLock.h"
#include "engine/core/threads/Semaphore.h"
#include "engine/core/threads/Thread.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

TEST(Mutex, RecursiveOwnerReentersOthersAreExcluded)
{
    Mutex mutex;
    mutex.Lock();
    ASSERT_TRUE(mutex.TryLock()); // same thread: recursive
    // Starts true, so the later false can only come from the other thread's failed TryLock.
    bool otherGotIt = true;
    std::thread other([&] { otherGotIt = mutex.TryLock(); });
    other.join();
    EXPECT_FALSE(otherGotIt);
    // One Unlock for each successful acquisition, Lock and TryLock. After only one the mutex would
    // still be held and the second probe would fail.
    mutex.Unlock();
    mutex.Unlock();
    std::thread again(
        [&]
        {
            otherGotIt = mutex.TryLock();
            if (otherGotIt)
                mutex.Unlock();
        });
    again.join();
    EXPECT_TRUE(otherGotIt);
}

TEST(Mutex, GuardsACounterAcrossThreads)
{
    Mutex mutex;
    int counter = 0; // plain int: only the lock keeps it consistent
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 5000; ++i)
                {
                    MutexLockGuard outer(mutex);
                    // Nested on purpose: the inner guard's release must leave the outer hold in
                    // place. Four threads of 5000 rounds give 20000.
                    MutexLockGuard inner(mutex);
                    ++counter;
                }
            });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 20000);
}

TEST(ReadWriteSpinLock, WriterExcludesReadersAndReadersShare)
{
    ReadWriteSpinLock lock;
    lock.ReadLock();
    EXPECT_TRUE(lock.TryReadLock());
    // The word counts readers: ReadLock and TryReadLock make 2, and both must be released before a
    // writer gets in.
    EXPECT_EQ(lock.GetWord(), 2u);
    EXPECT_FALSE(lock.TryWriteLock());
    lock.ReadUnlock();
    lock.ReadUnlock();
    EXPECT_TRUE(lock.TryWriteLock());
    EXPECT_EQ(lock.GetWord(), ReadWriteSpinLock::kWriterPattern);
    EXPECT_FALSE(lock.TryReadLock());
    lock.WriteUnlock();
    EXPECT_EQ(lock.GetWord(), 0u);

    // Writers keep two plain values equal; a reader that ever sees them differ
    // overlapped a writer.
    int a = 0, b = 0;
    std::atomic<bool> torn{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 2000; ++i)
                {
                    ReadWriteSpinLock::WriteGuard guard(lock);
                    // Between the two increments a is one ahead of b, which is the state a reader
                    // must not see.
                    ++a;
                    ++b;
                }
            });
    for (int t = 0; t < 2; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 2000; ++i)
                {
                    ReadWriteSpinLock::ReadGuard guard(lock);
                    if (a != b)
                        torn = true;
                }
            });
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(torn.load());
    // Two writers of 2000 rounds each; a smaller total would mean that writers overlapped.
    EXPECT_EQ(a, 4000);
}

TEST(Semaphore, ResetDropsPendingSignals)
{
    Semaphore sem;
    sem.Signal();
    sem.Signal();
    sem.Reset();
    std::atomic<bool> passed{false};
    std::thread waiter(
        [&]
        {
            sem.WaitForSignal();
            passed = true;
        });
    // Gives the waiter time to slip through if a signal survived Reset. A slow start cannot cause
    // a false failure, since the waiter has nothing to pass on until the next Signal.
    ThreadSleep(0.02);
    EXPECT_FALSE(passed.load());
    sem.Signal();
    waiter.join();
    EXPECT_TRUE(passed.load());
}

TEST(CappedSemaphore, CountNeverPassesTheMaximum)
{
    CappedSemaphore sem(0, 4);
    // Only 4 of the 10 are kept, so exactly four waits go through without blocking.
    sem.Signal(10);
    EXPECT_EQ(sem.GetCount(), 4);
    for (int i = 0; i < 4; ++i)
        sem.WaitForSignal();
    EXPECT_EQ(sem.GetCount(), 0);
    // Two blocked waiters are released by one signal of 2.
    std::atomic<int> through{0};
    std::thread w1(
        [&]
        {
            sem.WaitForSignal();
            ++through;
        });
    std::thread w2(
        [&]
        {
            sem.WaitForSignal();
            ++through;
        });
    // Each blocked waiter takes the count one below zero, so -2 means both have registered.
    // Signal(2) then brings it back to 0.
    while (sem.GetCount() != -2)
        ThreadYield();
    sem.Signal(2);
    w1.join();
    w2.join();
    EXPECT_EQ(through.load(), 2);
    EXPECT_EQ(sem.GetCount(), 0);
}

namespace
{
void* RecordName(void* data)
{
    char* out = static_cast<char*>(data);
    // Runs on the new thread and so reads that thread's own system name. The caller's buffer must
    // hold 32 bytes and outlive the thread.
    pthread_getname_np(pthread_self(), out, 32);
    return nullptr;
}

void* WaitForQuit(void* data)
{
    Thread* self = static_cast<Thread*>(data);
    // Ends only on the quit signal, so WaitForExit(true) has to raise it before joining or the
    // join would not return.
    while (!self->IsQuitSignaled())
        ThreadYield();
    return nullptr;
}
} // namespace

TEST(Thread, KeepsFullNameAndGivesTheSystemFifteenCharacters)
{
    Thread thread;
    thread.SetName("OrvexGfxDeviceWorker");
    char osName[32] = {};
    thread.Run(&RecordName, osName);
    thread.WaitForExit(false);
    EXPECT_STREQ(thread.GetName(), "OrvexGfxDeviceWorker");
    EXPECT_STREQ(osName, "OrvexGfxDeviceW");
    EXPECT_FALSE(thread.IsRunning());
}

TEST(Thread, WaitForExitSignalsQuitAndJoins)
{
    Thread thread;
    thread.SetName("quitter");
    thread.Run(&WaitForQuit, &thread, 0, 1); // processor 0 only
    EXPECT_TRUE(thread.IsRunning());
    thread.SetPriority(Thread::kPriorityLow); // applied while running; never fails
    thread.WaitForExit(true);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.GetPriority(), Thread::kPriorityLow);
}

TEST(Thread, PriorityTables)
{
    struct Case
    {
        int priority;
        int qos;
        int nice;
    };
    // The columns do not move together: 3 shares class 21 with 2 but has nice 19, while 4 and 5
    // share nice -20 with different classes. 7 lies outside the 0 to 5 rows and expects the same
    // pair as 0.
    const Case cases[] = {{0, 9, 19}, {1, 17, 10}, {2, 21, 0}, {3, 21, 19}, {4, 25, -20}, {5, 33, -20}, {7, 9, 19}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(Thread::QualityOfServiceClass(c.priority), c.qos) << c.priority;
        EXPECT_EQ(Thread::NiceValueForPriority(c.priority), c.nice) << c.priority;
    }
}
