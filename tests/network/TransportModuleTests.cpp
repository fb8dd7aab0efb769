// The transport module's shell: without a transport its clean-up and pause
// notice touch nothing; with one, the clean-up removes every hook it holds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <string>
#include <vector>

#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/core/time/EngineClock.h"
#include "engine/network/TransportModule.h"
#include "tests/network/NetworkTestSupport.h"

namespace
{
void OtherPauseListener(bool) {}
void SomeStep() {}

TEST(TransportModuleTest, WithoutATransportNothingIsTouched)
{
    ASSERT_EQ(GetTransportManager(), nullptr);
    ITransport* sentinel = reinterpret_cast<ITransport*>(static_cast<uintptr_t>(0x10));
    SetTransportInterface(sentinel);
    gFrameSteps.sparePostFixedStep72 = &SomeStep;
    CallbackArray& pause = GetEngineEventCallbacks().playerPauseChanged();
    pause.Register(&TransportPauseNotice);
    const int listeners = pause.GetCount();
    networktest::KeptLog kept;
    CleanupTransportModule(nullptr);
    TransportPauseNotice(true);
    TransportPauseNotice(false);
    EXPECT_EQ(GetTransportInterface(), sentinel);
    EXPECT_EQ(gFrameSteps.sparePostFixedStep72, &SomeStep);
    EXPECT_EQ(pause.GetCount(), listeners);
    EXPECT_EQ(kept.Size(), 0u);
    pause.Unregister(&TransportPauseNotice);
    gFrameSteps.sparePostFixedStep72 = nullptr;
    SetTransportInterface(nullptr);
}

TEST(TransportModuleTest, ARunningTransportLogsOnPauseAndIsRemovedByTheCleanUp)
{
    TransportManager* transport = TransportManager::Create(TransportManager::kModeNoWorker, 1, 4);
    ASSERT_TRUE(transport->running);
    SetTransportManager(transport);
    gFrameSteps.sparePostFixedStep72 = &SomeStep;
    CallbackArray& pause = GetEngineEventCallbacks().playerPauseChanged();
    pause.Register(&OtherPauseListener);
    pause.Register(&TransportPauseNotice);
    const int listeners = pause.GetCount();
    networktest::KeptLog kept;
    TransportPauseNotice(false);
    EXPECT_EQ(kept.Size(), 0u);
    TransportPauseNotice(true);
    EXPECT_EQ(kept.entries, (std::vector<std::string>{"Network layer will still work after application suspends"}));

    CleanupTransportModule(nullptr);
    EXPECT_EQ(GetTransportManager(), nullptr);
    EXPECT_EQ(gFrameSteps.sparePostFixedStep72, nullptr);
    EXPECT_EQ(GetTransportInterface(), nullptr);
    EXPECT_EQ(pause.GetCount(), listeners - 1); // only the notice left the list
    pause.Unregister(&OtherPauseListener);
}
} // namespace

namespace
{
TEST(TransportModuleTest, TheCleanUpJoinsTheWorkerAndReturnsEveryQueuedMessageToItsPool)
{
    const int32_t workersBefore = TransportManager::s_LiveWorkers.load();
    TransportManager* transport = TransportManager::Create(0, 2, 8);
    ASSERT_NE(transport, nullptr);
    // The worker starts on its own thread.
    for (int i = 0; i < 1000 && TransportManager::s_LiveWorkers.load() == workersBefore; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(TransportManager::s_LiveWorkers.load(), workersBefore + 1);

    const int32_t host = transport->OpenHost();
    ASSERT_EQ(host, 0);
    const char bytes[4] = {1, 2, 3, 4};
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(transport->Deliver(host, i % 3, bytes, sizeof(bytes)));
    EXPECT_FALSE(transport->Deliver(1, 0, bytes, sizeof(bytes))) << "a host slot not opened";
    EXPECT_FALSE(transport->Deliver(host, 0, bytes, kTransportMessageBytes + 1)) << "more than a node holds";
    // One message read and handed back; one read and kept shared by two holders.
    transport->ReleaseMessage(transport->Receive(host));
    TransportMessage* shared = transport->Receive(host);
    ASSERT_NE(shared, nullptr);
    ++shared->references;
    transport->ReleaseMessage(shared);
    transport->ReleaseMessage(shared);
    EXPECT_EQ(transport->GetQueuedCount(host), 3u);
    EXPECT_EQ(transport->GetPool(0).GetFreeCount() + transport->GetPool(1).GetFreeCount() +
                  transport->GetPool(2).GetFreeCount(),
              24u - 3u);

    // The tear-down's steps before the pools go: the worker has left and
    // every queued node is back.
    transport->Shutdown();
    EXPECT_EQ(TransportManager::s_LiveWorkers.load(), workersBefore);
    EXPECT_FALSE(transport->running);
    for (int p = 0; p < TransportManager::kPoolCount; ++p)
        EXPECT_EQ(transport->GetPool(p).GetFreeCount(), 8u) << "pool " << p;

    SetTransportManager(transport);
    CleanupTransportModule(nullptr);
    EXPECT_EQ(GetTransportManager(), nullptr);
}
} // namespace

namespace
{
// Connections keep messages waiting to go, in flight and on each channel, and
// the configuration records keep their own: the tear-down hands every one of
// them back to its pool.
TEST(TransportModuleTest, TheTearDownEmptiesEveryConnectionAndConfigurationQueue)
{
    TransportManager* transport = TransportManager::Create(TransportManager::kModeNoWorker, 1, 8, 2, 2);
    ASSERT_NE(transport, nullptr);
    EXPECT_EQ(transport->OpenConnection(0), -1) << "a host not opened has no connections";
    ASSERT_EQ(transport->OpenHost(), 0);
    ASSERT_EQ(transport->OpenConnection(0), 0);
    ASSERT_EQ(transport->OpenConnection(0), 1);
    EXPECT_EQ(transport->OpenConnection(0), -1) << "both slots taken";
    EXPECT_EQ(transport->GetConnectionCount(0), 2u);

    const char bytes[3] = {7, 8, 9};
    // Each connection: one message on each of its four queues, from pools 0, 1, 2, 0.
    const int queues[] = {TransportManager::kQueued, TransportManager::kInFlight, TransportManager::kChannel0,
                          TransportManager::kChannel0 + 1};
    int taken[TransportManager::kPoolCount] = {};
    for (int connection = 0; connection < 2; ++connection)
        for (int q = 0; q < 4; ++q)
        {
            ASSERT_TRUE(transport->QueueOnConnection(0, connection, queues[q], q % 3, bytes, sizeof(bytes)));
            ++taken[q % 3];
        }
    EXPECT_FALSE(transport->QueueOnConnection(0, 0, TransportManager::kChannel0 + 2, 0, bytes, 1))
        << "no third channel";
    ASSERT_TRUE(transport->QueueOnConfiguration(0, 1, bytes, sizeof(bytes)));
    ASSERT_TRUE(transport->QueueOnConfiguration(1, 2, bytes, sizeof(bytes)));
    EXPECT_FALSE(transport->QueueOnConfiguration(2, 0, bytes, 1)) << "two records only";
    ++taken[1];
    ++taken[2];
    ASSERT_TRUE(transport->Deliver(0, 0, bytes, sizeof(bytes)));
    ++taken[0];
    // 4 + 2 + 1 taken from pool 0, 2 + 1 from pool 1, 2 + 1 from pool 2.
    EXPECT_EQ(taken[0], 5);
    for (int p = 0; p < TransportManager::kPoolCount; ++p)
        EXPECT_EQ(transport->GetPool(p).GetFreeCount(), 8u - uint32_t(taken[p])) << "pool " << p;

    transport->Shutdown();
    for (int p = 0; p < TransportManager::kPoolCount; ++p)
        EXPECT_EQ(transport->GetPool(p).GetFreeCount(), 8u) << "pool " << p;
    EXPECT_EQ(transport->GetConnectionCount(0), 0u);

    SetTransportManager(transport);
    CleanupTransportModule(nullptr);
    EXPECT_EQ(GetTransportManager(), nullptr);
}
} // namespace

namespace
{
// A host's received messages travel through a queue without a lock: four
// threads deliver at once, one receives; each sender's messages come out in
// the order sent, and the queue's 16-byte nodes are made only when no spare
// one is left, so a second round reuses them.
TEST(TransportModuleTest, ManyDeliverersOneReceiverKeepEachSendersOrderAndReuseTheNodes)
{
    constexpr int kSenders = 4;
    constexpr int kEach = 500;
    TransportManager* transport = TransportManager::Create(TransportManager::kModeNoWorker, 1, kSenders * kEach);
    ASSERT_NE(transport, nullptr);
    ASSERT_EQ(transport->OpenHost(), 0);
    const uint32_t startBlocks = transport->GetQueueNodeBlockCount();
    EXPECT_EQ(startBlocks, 2u) << "the spent nodes of the host's queue and of the configuration record's";

    for (int round = 0; round < 2; ++round)
    {
        std::vector<std::thread> senders;
        for (int s = 0; s < kSenders; ++s)
            senders.emplace_back(
                [transport, s]
                {
                    for (int i = 0; i < kEach; ++i)
                    {
                        const int32_t record[2] = {s, i};
                        while (!transport->Deliver(0, 0, record, sizeof(record)))
                            std::this_thread::yield();
                    }
                });
        int next[kSenders] = {};
        int received = 0;
        while (received < kSenders * kEach)
        {
            TransportMessage* message = transport->Receive(0);
            if (!message)
            {
                std::this_thread::yield();
                continue;
            }
            int32_t record[2];
            std::memcpy(record, message->data, sizeof(record));
            ASSERT_GE(record[0], 0);
            ASSERT_LT(record[0], kSenders);
            EXPECT_EQ(record[1], next[record[0]]) << "sender " << record[0];
            next[record[0]] = record[1] + 1;
            transport->ReleaseMessage(message);
            ++received;
        }
        for (std::thread& t : senders)
            t.join();
        EXPECT_EQ(transport->Receive(0), nullptr);
        EXPECT_EQ(transport->GetQueuedCount(0), 0u);
        EXPECT_EQ(transport->GetPool(0).GetFreeCount(), uint32_t(kSenders * kEach));
        if (round == 0)
        {
            EXPECT_GT(transport->GetQueueNodeBlockCount(), startBlocks);
            EXPECT_LE(transport->GetQueueNodeBlockCount(), startBlocks + uint32_t(kSenders * kEach));
        }
    }
    const uint32_t afterTwoRounds = transport->GetQueueNodeBlockCount();
    // One more message while every node is spare: no new block.
    const char one = 1;
    ASSERT_TRUE(transport->Deliver(0, 0, &one, 1));
    EXPECT_EQ(transport->GetQueueNodeBlockCount(), afterTwoRounds);
    EXPECT_EQ(transport->GetQueuedCount(0), 1u);
    // The tear-down gives the queued one back.
    transport->Shutdown();
    EXPECT_EQ(transport->GetPool(0).GetFreeCount(), uint32_t(kSenders * kEach));
    TransportManager::Destroy(transport);
}
} // namespace

namespace
{
// A connection's queued, in-flight and channel messages travel through the
// same kind of queue: each opened connection makes its four queues from the
// spare nodes, three threads queue on every one of them at once while one
// thread per queue takes, each sender's order holds on each queue, and the
// nodes the takers give back serve the next messages.
TEST(TransportModuleTest, AConnectionsQueuesTakeManySendersWithoutALockAndKeepTheirOrder)
{
    constexpr int kSenders = 3;
    constexpr int kEach = 300;
    constexpr int kQueues = 2 + TransportManager::kChannelCount;
    TransportManager* transport =
        TransportManager::Create(TransportManager::kModeNoWorker, 1, kSenders * kEach * kQueues, 2, 1);
    ASSERT_NE(transport, nullptr);
    ASSERT_EQ(transport->OpenHost(), 0);
    EXPECT_EQ(transport->GetQueueNodeBlockCount(), 2u) << "the host's and the record's spent nodes";
    const char none = 0;
    EXPECT_FALSE(transport->QueueOnConnection(0, 0, TransportManager::kQueued, 0, &none, 1))
        << "a connection not opened takes nothing";
    EXPECT_EQ(transport->TakeFromConnection(0, 0, TransportManager::kQueued), nullptr);
    ASSERT_EQ(transport->OpenConnection(0), 0);
    // One spent node for each of the connection's four queues: 2 + 4.
    const uint32_t afterOpen = transport->GetQueueNodeBlockCount();
    EXPECT_EQ(afterOpen, 6u);
    EXPECT_EQ(transport->TakeFromConnection(0, 0, kQueues), nullptr) << "no fifth queue";

    // One thread alone: two messages on each queue need eight new nodes; once
    // taken, those eight are spare and the next eight messages make none.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int q = 0; q < kQueues; ++q)
            for (int8_t k = 0; k < 2; ++k)
            {
                const int8_t record[2] = {int8_t(q), k};
                ASSERT_TRUE(transport->QueueOnConnection(0, 0, q, 2, record, sizeof(record)));
            }
        EXPECT_EQ(transport->GetQueueNodeBlockCount(), afterOpen + 8u) << "pass " << pass;
        for (int q = 0; q < kQueues; ++q)
            for (int8_t k = 0; k < 2; ++k)
            {
                TransportMessage* message = transport->TakeFromConnection(0, 0, q);
                ASSERT_NE(message, nullptr);
                EXPECT_EQ(message->data[0], q);
                EXPECT_EQ(message->data[1], k) << "oldest first";
                transport->ReleaseMessage(message);
            }
    }

    for (int round = 0; round < 2; ++round)
    {
        std::vector<std::thread> threads;
        for (int s = 0; s < kSenders; ++s)
            threads.emplace_back(
                [transport, s]
                {
                    for (int i = 0; i < kEach; ++i)
                        for (int q = 0; q < kQueues; ++q)
                        {
                            const int32_t record[3] = {s, i, q};
                            while (!transport->QueueOnConnection(0, 0, q, 0, record, sizeof(record)))
                                std::this_thread::yield();
                        }
                });
        std::atomic<int> mismatches{0};
        for (int q = 0; q < kQueues; ++q)
            threads.emplace_back(
                [transport, q, &mismatches]
                {
                    int next[kSenders] = {};
                    for (int received = 0; received < kSenders * kEach;)
                    {
                        TransportMessage* message = transport->TakeFromConnection(0, 0, q);
                        if (!message)
                        {
                            std::this_thread::yield();
                            continue;
                        }
                        int32_t record[3];
                        std::memcpy(record, message->data, sizeof(record));
                        if (record[2] != q || record[0] < 0 || record[0] >= kSenders || record[1] != next[record[0]])
                            ++mismatches;
                        else
                            ++next[record[0]];
                        transport->ReleaseMessage(message);
                        ++received;
                    }
                });
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(mismatches.load(), 0) << "round " << round;
        for (int q = 0; q < kQueues; ++q)
            EXPECT_EQ(transport->TakeFromConnection(0, 0, q), nullptr);
        EXPECT_EQ(transport->GetPool(0).GetFreeCount(), uint32_t(kSenders * kEach * kQueues));
    }
    // At most one new block per message queued: the eight alone, then two rounds.
    EXPECT_LE(transport->GetQueueNodeBlockCount(), afterOpen + 8u + 2u * uint32_t(kSenders * kEach * kQueues));
    for (int q = 0; q < kQueues; ++q)
        ASSERT_TRUE(transport->QueueOnConnection(0, 0, q, 1, &none, 1));
    EXPECT_EQ(transport->GetPool(1).GetFreeCount(), uint32_t(kSenders * kEach * kQueues - kQueues));
    // The tear-down gives those four back.
    transport->Shutdown();
    EXPECT_EQ(transport->GetPool(1).GetFreeCount(), uint32_t(kSenders * kEach * kQueues));
    TransportManager::Destroy(transport);
}
} // namespace

namespace
{
uint64_t s_ClockNanoseconds = 0;
uint64_t VirtualClock()
{
    return s_ClockNanoseconds;
}

// Stopping the worker stamps its timing record with the engine time, in
// milliseconds, at which it was woken; a transport without a worker keeps 0.
TEST(TransportModuleTest, WakingTheWorkerToStopStampsItWithTheEngineTime)
{
    s_ClockNanoseconds = 7000000000ull;
    SetEngineClockSource(&VirtualClock); // the engine time starts at 0 here
    s_ClockNanoseconds += 2345000000ull; // 2.345 s later
    TransportManager* withWorker = TransportManager::Create(0, 1, 4);
    TransportManager* withoutWorker = TransportManager::Create(TransportManager::kModeNoWorker, 1, 4);
    ASSERT_NE(withWorker, nullptr);
    ASSERT_NE(withoutWorker, nullptr);
    EXPECT_EQ(withWorker->GetWorkerWakeTimeMs(), 0u);
    withWorker->Shutdown();
    withoutWorker->Shutdown();
    SetEngineClockSource(nullptr);
    EXPECT_EQ(withWorker->GetWorkerWakeTimeMs(), 2345u);
    EXPECT_EQ(withoutWorker->GetWorkerWakeTimeMs(), 0u);
    TransportManager::Destroy(withWorker);
    TransportManager::Destroy(withoutWorker);
}
} // namespace
