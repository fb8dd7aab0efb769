#include "engine/core/jobs/BackgroundWorker.h"
#include "engine/core/jobs/JobBatchSubmitter.h"
#include "engine/core/jobs/JobRanges.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/jobs/JobTicketList.h"
#include "engine/core/jobs/WorkerJobQueue.h"
#include <cstdio>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace
{
class JobSystemTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override { InitializeJobSystem(GetParam()); }
    void TearDown() override { ShutdownJobSystem(); }
};

struct Chain
{
    std::atomic<int> next{0};
    int order[64];
};

struct ChainLink
{
    Chain* chain;
    int index;
};

void RecordOrder(void* data)
{
    ChainLink* link = static_cast<ChainLink*>(data);
    link->chain->order[link->index] = link->chain->next.fetch_add(1);
}

void Increment(void* data)
{
    static_cast<std::atomic<int>*>(data)->fetch_add(1);
}

struct Coverage
{
    std::vector<std::atomic<int>> hits;
    std::atomic<int> completions{0};
    std::atomic<bool> completionSawAll{false};
    explicit Coverage(int n) : hits(n) {}
};

void Hit(void* data, unsigned index)
{
    static_cast<Coverage*>(data)->hits[index].fetch_add(1);
}

void CheckAllHit(void* data)
{
    Coverage* c = static_cast<Coverage*>(data);
    bool all = true;
    for (auto& h : c->hits)
        all = all && h.load() == 1;
    c->completionSawAll = all;
    c->completions.fetch_add(1);
}
} // namespace

TEST_P(JobSystemTest, DependenciesRunInOrder)
{
    // A chain where every job waits for the one before (the out ticket is also
    // the dependency), then a wait-all over two branches.
    Chain chain;
    ChainLink links[64];
    JobTicket ticket;
    for (int i = 0; i < 64; ++i)
    {
        links[i] = {&chain, i};
        SubmitJobAfter(ticket, &RecordOrder, &links[i], ticket);
    }
    JobTicket branchA, branchB;
    std::atomic<int> branches{0};
    SubmitJobAfter(branchA, &Increment, &branches, ticket);
    SubmitJobAfter(branchB, &Increment, &branches, ticket);
    JobTicketList* list = JobTicketList::Create(2);
    list->Add(branchA);
    list->Add(branchB);
    JobTicket all = list->SubmitWaitAll();
    struct Final
    {
        std::atomic<int>* branches;
        int seen = -1;
    } final{&branches};
    JobTicket last;
    SubmitJobAfter(
        last, [](void* d) { static_cast<Final*>(d)->seen = static_cast<Final*>(d)->branches->load(); }, &final, all);
    WaitForJobTicket(last);
    EXPECT_TRUE(last.IsEmpty());
    EXPECT_EQ(final.seen, 2);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(chain.order[i], i);
    EXPECT_TRUE(IsJobTicketComplete(ticket));
}

TEST_P(JobSystemTest, ParallelJobCoversEveryIndexOnce)
{
    const int counts[] = {0, 1, 17, 1000, 5000};
    for (int count : counts)
    {
        Coverage coverage(count);
        JobTicket ticket;
        SubmitParallelJob(ticket, &Hit, &coverage, count, &CheckAllHit);
        WaitForJobTicket(ticket);
        int wrong = 0;
        for (auto& h : coverage.hits)
            wrong += h.load() != 1;
        EXPECT_EQ(wrong, 0) << count;
        EXPECT_EQ(coverage.completions.load(), 1) << count;
        EXPECT_TRUE(coverage.completionSawAll.load()) << count;
    }
    // Job lists: one job per entry.
    std::atomic<int> counter{0};
    JobListEntry entries[20];
    for (auto& e : entries)
        e = {&Increment, &counter};
    JobTicket listTicket;
    SubmitJobListNoDependency(listTicket, entries, 20);
    WaitForJobTicket(listTicket);
    EXPECT_EQ(counter.load(), 20);
}

TEST_P(JobSystemTest, ManyThreadsSubmitAndWaitConcurrently)
{
    std::atomic<int> counter{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&]
            {
                for (int round = 0; round < 50; ++round)
                {
                    JobTicket tickets[20];
                    for (auto& ticket : tickets)
                        SubmitJob(ticket, &Increment, &counter);
                    JobTicket after;
                    Coverage coverage(10);
                    SubmitParallelJobAfter(after, &Hit, &coverage, 10, tickets[19], &CheckAllHit);
                    for (auto& ticket : tickets)
                        WaitForJobTicket(ticket);
                    WaitForJobTicket(after);
                    if (!coverage.completionSawAll.load())
                        counter.fetch_add(1000000);
                }
            });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter.load(), 4 * 50 * 20);
}

TEST_P(JobSystemTest, BatchSubmitterHoldsReadyJobsUntilKicked)
{
    std::atomic<int> counter{0};
    Chain chain;
    ChainLink links[2] = {{&chain, 0}, {&chain, 1}};
    JobTicket tickets[250];
    JobTicket first, second;
    {
        JobBatchSubmitter batch(0, 100);
        for (auto& t : tickets)
            batch.AddJob(t, &Increment, &counter);
        EXPECT_EQ(batch.GetPendingCount(), 50);
        batch.AddJob(first, &RecordOrder, &links[0]);
        batch.AddJob(second, &RecordOrder, &links[1], first); // after a job still in the batch
        Coverage coverage(33);
        JobTicket parallel;
        batch.AddParallelJob(parallel, &Hit, &coverage, 33, &CheckAllHit);
        batch.Kick();
        WaitForJobTicket(parallel);
        EXPECT_TRUE(coverage.completionSawAll.load());
        // Re-using a ticket waits for its old work first.
        batch.AddJob(tickets[0], &Increment, &counter);
    }
    for (auto& t : tickets)
        WaitForJobTicket(t);
    WaitForJobTicket(second);
    EXPECT_EQ(counter.load(), 251);
    EXPECT_EQ(chain.order[0], 0);
    EXPECT_EQ(chain.order[1], 1);
}

TEST_P(JobSystemTest, JobsOfThreadsThatEndedStillRun)
{
    // Each thread queues more than its own queue holds and ends without
    // waiting; a later round of threads takes over the queues they left.
    constexpr int kPerThread = 3000;
    std::atomic<int> counter{0};
    std::vector<JobTicket> tickets(4 * kPerThread);
    for (int round = 0; round < 2; ++round)
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back(
                [&, t]
                {
                    for (int i = 0; i < kPerThread; ++i)
                        SubmitJob(tickets[t * kPerThread + i], &Increment, &counter, kJobFlagCallerMayDropTicket);
                });
        for (auto& t : threads)
            t.join();
        for (auto& t : tickets)
            WaitForJobTicket(t);
        EXPECT_EQ(counter.load(), (round + 1) * 4 * kPerThread);
    }
}

TEST_P(JobSystemTest, WaiterThatStopsEarlyLeavesNoJobBehind)
{
    // A waiter runs its own newest jobs first, several at a time; when its
    // ticket completes after the first one or two of them, the rest must stay
    // runnable, and every job must run exactly once.
    constexpr int kJobs = 600;
    std::vector<std::atomic<int>> runs(kJobs);
    std::vector<JobTicket> tickets(kJobs);
    for (int round = 0; round < 3; ++round)
    {
        for (int i = 0; i < kJobs; ++i)
            SubmitJob(tickets[i], &Increment, &runs[i]);
        WaitForJobTicket(tickets[kJobs - 1 - round]);
        for (auto& t : tickets)
            WaitForJobTicket(t);
    }
    int wrong = 0;
    for (auto& r : runs)
        wrong += r.load() != 3;
    EXPECT_EQ(wrong, 0);
}

// 20 workers: more takers than a parallel job has shares, so shares are shared.
INSTANTIATE_TEST_SUITE_P(Workers, JobSystemTest, ::testing::Values(0, 1, 3, 20));

namespace
{
// Every job (or index) that runs waits inside until `expected` of them are
// running at once, so the work ends only when that many threads took part.
// The wait gives up after a long while, so a lost wake-up fails instead of
// hanging.
struct Rendezvous
{
    int expected = 0;
    std::atomic<int> arrived{0};
    std::atomic<int> gaveUp{0};
    std::mutex lock;
    std::set<std::thread::id> threads;
};

void Meet(void* data)
{
    Rendezvous* r = static_cast<Rendezvous*>(data);
    {
        std::lock_guard<std::mutex> guard(r->lock);
        r->threads.insert(std::this_thread::get_id());
    }
    r->arrived.fetch_add(1);
    const auto start = std::chrono::steady_clock::now();
    while (r->arrived.load() < r->expected)
    {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30))
        {
            r->gaveUp.fetch_add(1);
            return;
        }
        std::this_thread::yield();
    }
}

void MeetAt(void* data, unsigned)
{
    Meet(data);
}
} // namespace

TEST(JobSystem, WorkWakesEverySleepingWorkerItNeeds)
{
    // The submitter wakes one sleeping worker at most and leaves the others
    // to the first thread that takes the work, which must wake every worker
    // the work needs, whatever hint was given before. The workers are left
    // idle long enough to be asleep before each submission.
    enum Hint
    {
        kNoHint,
        kNoJobsForAWhile,
    };
    struct Case
    {
        int workers;
        bool parallel;
        Hint hint;
    };
    // With 14 workers the wake-ups go out a few per taker, over several
    // rounds of woken workers waking the next ones.
    const Case cases[] = {{1, true, kNoHint},           {3, true, kNoHint},  {7, true, kNoHint},
                          {7, true, kNoJobsForAWhile},  {3, false, kNoHint}, {7, false, kNoJobsForAWhile},
                          {14, true, kNoJobsForAWhile}, {14, false, kNoHint}};
    for (const Case& c : cases)
    {
        InitializeJobSystem(c.workers);
        for (int round = 0; round < 3; ++round)
        {
            if (c.hint == kNoJobsForAWhile)
                ExpectNoJobsForAWhile();
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            Rendezvous r;
            r.expected = c.workers + 1; // the workers and this thread
            if (c.parallel)
            {
                JobTicket ticket;
                SubmitParallelJob(ticket, &MeetAt, &r, r.expected);
                WaitForJobTicket(ticket);
            }
            else
            {
                std::vector<JobTicket> tickets(static_cast<size_t>(r.expected));
                for (JobTicket& t : tickets)
                    SubmitJob(t, &Meet, &r);
                for (JobTicket& t : tickets)
                    WaitForJobTicket(t);
            }
            EXPECT_EQ(r.gaveUp.load(), 0) << c.workers << " " << c.parallel << " " << c.hint << " " << round;
            EXPECT_EQ(r.arrived.load(), r.expected);
            EXPECT_EQ(static_cast<int>(r.threads.size()), r.expected);
        }
        ShutdownJobSystem();
    }
}

TEST(JobSystem, ZeroWorkersRunJobsOnlyWhenAsked)
{
    InitializeJobSystem(0);
    EXPECT_EQ(JobQueueWorkerCount(), 0);
    JobRange ranges[kMaxJobRanges];
    EXPECT_EQ(SplitJobRanges(ranges, 1000, 1), 1);
    std::atomic<int> counter{0};
    JobTicket a, b;
    SubmitJob(a, &Increment, &counter);
    SubmitJobAfter(b, &Increment, &counter, a);
    EXPECT_FALSE(IsJobTicketComplete(a));
    EXPECT_TRUE(ExecuteOneJobIfAny());
    EXPECT_TRUE(IsJobTicketComplete(a));
    EXPECT_FALSE(IsJobTicketComplete(b));
    WaitForJobTicketKeep(b); // the waiting thread runs it
    EXPECT_TRUE(IsJobTicketComplete(b));
    EXPECT_FALSE(b.IsEmpty());
    WaitForJobTicket(b);
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_FALSE(ExecuteOneJobIfAny());
    EXPECT_EQ(counter.load(), 2);
    ShutdownJobSystem();

    // Without a job system, work runs at once on the caller.
    JobTicket c;
    SubmitJob(c, &Increment, &counter);
    EXPECT_EQ(counter.load(), 3);
    EXPECT_TRUE(c.IsEmpty());
}

TEST(JobSystem, GlobalDependencyOrdersSubmitJobUnlessOptedOut)
{
    InitializeJobSystem(2);
    struct Gate
    {
        std::atomic<bool> open{false};
        std::atomic<bool> gateDone{false};
        std::atomic<bool> afterSawGateDone{false};
    } gate;
    JobTicket gateTicket;
    SubmitJob(
        gateTicket,
        [](void* d)
        {
            Gate* g = static_cast<Gate*>(d);
            while (!g->open.load())
                std::this_thread::yield();
            g->gateDone = true;
        },
        &gate, kJobFlagNoGlobalDependency);
    SetGlobalJobDependency(gateTicket);
    JobTicket after, opener;
    SubmitJob(
        after,
        [](void* d)
        {
            Gate* g = static_cast<Gate*>(d);
            g->afterSawGateDone = g->gateDone.load();
        },
        &gate);
    // Only a job that skips the global dependency can open the gate.
    SubmitJob(
        opener, [](void* d) { static_cast<Gate*>(d)->open = true; }, &gate, kJobFlagNoGlobalDependency);
    WaitForJobTicket(after);
    WaitForJobTicket(opener);
    EXPECT_TRUE(gate.afterSawGateDone.load());
    ShutdownJobSystem();
    EXPECT_TRUE(GetGlobalJobDependency().IsEmpty());
}

TEST(JobRanges, SplitTable)
{
    struct Case
    {
        int workers, items, minimum;
        std::vector<int> counts;
    };
    const Case cases[] = {
        {0, 100, 1, {100}},                                         // no workers: one range
        {3, 100, 1, {13, 13, 13, 13, 13, 13, 13, 9}},               // 2 x 3 + 2 = 8 ranges
        {3, 100, 40, {34, 34, 32}},                                 // ceil(100 / 40) = 3
        {7, 100, 1, {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 2}}, // 16 asked, 15 needed
        {127, 1000, 1, {63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 55}},
        {3, 10, 1, {2, 2, 2, 2, 2}}, // 8 asked: never an empty or negative range
        {3, 5, 0, {1, 1, 1, 1, 1}},  // minimum 0 counts as 1
        {3, 0, 1, {}},               // nothing to split
    };
    for (const Case& c : cases)
    {
        JobRange ranges[kMaxJobRanges];
        int asked = JobRangeCountForWorkers(c.workers, c.items, c.minimum);
        int n = SplitJobRangesInto(ranges, c.items, asked);
        ASSERT_EQ(n, static_cast<int>(c.counts.size())) << c.workers << " " << c.items << " " << c.minimum;
        int start = 0;
        for (int i = 0; i < n; ++i)
        {
            EXPECT_EQ(ranges[i].startIndex, start);
            EXPECT_EQ(ranges[i].count, c.counts[i]);
            EXPECT_EQ(ranges[i].jobCount, n);
            start += ranges[i].count;
        }
        EXPECT_EQ(start, c.items);
    }
}

TEST(BackgroundWorker, MainThreadTasksRunOncePerFrameInPostingOrder)
{
    BackgroundWorker worker(4);
    struct Log
    {
        BackgroundWorker* worker;
        std::vector<int> ran; // main thread only
    } log{&worker, {}};
    struct Post
    {
        Log* log;
        int value;
    };
    std::vector<Post> posts(300);
    // Each background task posts three main-thread tasks in sequence.
    struct Producer
    {
        Log* log;
        Post* posts;
    };
    std::vector<Producer> producers(100);
    JobTicket handles[100];
    for (int p = 0; p < 100; ++p)
    {
        producers[p] = {&log, &posts[p * 3]};
        for (int k = 0; k < 3; ++k)
            posts[p * 3 + k] = {&log, p * 3 + k};
        handles[p] = worker.Submit(
            [](void* d)
            {
                Producer* pr = static_cast<Producer*>(d);
                for (int k = 0; k < 3; ++k)
                    pr->log->worker->PostToMainThread(
                        [](void* pd)
                        {
                            Post* post = static_cast<Post*>(pd);
                            post->log->ran.push_back(post->value);
                        },
                        &pr->posts[k]);
            },
            &producers[p]);
    }
    for (auto& h : handles)
        WaitForJobTicket(h);
    worker.RunMainThreadTasks();
    ASSERT_EQ(log.ran.size(), 300u);
    // Per producer, its three tasks ran in posting order.
    std::vector<int> lastOf(100, -1);
    int disorder = 0;
    for (int v : log.ran)
    {
        disorder += v % 3 != lastOf[v / 3] + 1;
        lastOf[v / 3] = v % 3;
    }
    EXPECT_EQ(disorder, 0);

    // A task posted while tasks run waits for the next frame.
    log.ran.clear();
    static Post later{&log, 7};
    worker.PostToMainThread(
        [](void* d)
        {
            Log* l = static_cast<Log*>(d);
            l->ran.push_back(1);
            l->worker->PostToMainThread(
                [](void* pd)
                {
                    Post* post = static_cast<Post*>(pd);
                    post->log->ran.push_back(post->value);
                },
                &later);
        },
        &log);
    worker.RunMainThreadTasks();
    EXPECT_EQ(log.ran, std::vector<int>({1}));
    worker.RunMainThreadTasks();
    EXPECT_EQ(log.ran, std::vector<int>({1, 7}));
    worker.RunMainThreadTasks();
    EXPECT_EQ(log.ran, std::vector<int>({1, 7}));
}

// The pool's threads start with its first task; a pool stopped before any
// task never starts one, and runs later tasks on the submitting thread.
TEST(BackgroundWorker, ThreadsStartWithTheFirstTaskAndNeverAfterStop)
{
    struct Case
    {
        bool submitBeforeStop;
        int startedBeforeAnyTask;
        int startedAfterFirstTask; // -1: no task before the stop
        int startedAfterStop;
    };
    const Case cases[] = {
        {true, 0, 4, 0},
        {false, 0, -1, 0},
    };
    struct Record
    {
        std::atomic<int> runs{0};
        std::thread::id ranOn;
    };
    auto record = [](void* d)
    {
        Record* r = static_cast<Record*>(d);
        r->ranOn = std::this_thread::get_id();
        r->runs.fetch_add(1);
    };
    for (const Case& c : cases)
    {
        BackgroundWorker worker(4);
        EXPECT_EQ(worker.GetThreadCount(), 4);
        EXPECT_EQ(worker.GetStartedThreadCount(), c.startedBeforeAnyTask);
        if (c.submitBeforeStop)
        {
            Record before;
            JobTicket t = worker.Submit(record, &before);
            WaitForJobTicket(t);
            EXPECT_EQ(before.runs.load(), 1);
            EXPECT_NE(before.ranOn, std::this_thread::get_id());
            EXPECT_EQ(worker.GetStartedThreadCount(), c.startedAfterFirstTask);
        }
        worker.Stop();
        EXPECT_EQ(worker.GetStartedThreadCount(), c.startedAfterStop);
        Record after;
        worker.Submit(record, &after);
        EXPECT_EQ(after.runs.load(), 1);
        EXPECT_EQ(after.ranOn, std::this_thread::get_id());
        EXPECT_EQ(worker.GetStartedThreadCount(), c.startedAfterStop);
    }
}

TEST(JobSystem, InitializeCreatesTheSharedWorkers)
{
    InitializeJobSystem();
    EXPECT_GE(JobQueueWorkerCount(), 1);
    EXPECT_LE(JobQueueWorkerCount(), 128);
    ASSERT_NE(GetBackgroundWorker(), nullptr);
    EXPECT_EQ(GetBackgroundWorker()->GetThreadCount(), 16);
    std::atomic<int> counter{0};
    JobTicket t = GetBackgroundWorker()->Submit(&Increment, &counter);
    WaitForJobTicket(t);
    EXPECT_EQ(counter.load(), 1);
    StopJobWorkers();
    EXPECT_EQ(JobQueueWorkerCount(), 0);
    ShutdownJobSystem();
    EXPECT_EQ(GetBackgroundWorker(), nullptr);
}

namespace
{
// A producer and a consumer that waits for it inside its own job: the
// consumer is queued ready, so a thread helping a wait may run it while the
// producer is still queued, and the consumer's wait then has to find it.
struct WaitingPair
{
    JobTicket produced;
    std::atomic<int> producerRuns{0};
    std::atomic<int> sawProducer{0};
};

void Produce(void* data, unsigned)
{
    static_cast<WaitingPair*>(data)->producerRuns.fetch_add(1);
}

void ConsumeAfterWaiting(void* data)
{
    WaitingPair* pair = static_cast<WaitingPair*>(data);
    WaitForJobTicket(pair->produced);
    pair->sawProducer.store(pair->producerRuns.load());
}

struct PairSubmission
{
    WaitingPair* pairs;
    JobTicket* consumed;
    int count;
};

void SubmitPairs(void* data)
{
    const PairSubmission* s = static_cast<PairSubmission*>(data);
    for (int i = 0; i < s->count; ++i)
    {
        SubmitParallelJob(s->pairs[i].produced, &Produce, &s->pairs[i], 1);
        SubmitJob(s->consumed[i], &ConsumeAfterWaiting, &s->pairs[i]);
    }
}

// Waits without helping, so that only the workers run the jobs.
void PollUntilComplete(const JobTicket& ticket)
{
    while (!IsJobTicketComplete(ticket))
        std::this_thread::sleep_for(std::chrono::microseconds(50));
}

// Runs body on its own thread; a body still running after the time given
// has hung for good, and the test binary stops with a failure rather than
// leave the suite waiting.
template <class Body> void RunOrFailAfter(std::chrono::seconds limit, const char* what, Body body)
{
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    std::thread runner(
        [&]
        {
            body();
            std::lock_guard<std::mutex> guard(lock);
            finished = true;
            done.notify_all();
        });
    std::unique_lock<std::mutex> guard(lock);
    if (!done.wait_for(guard, limit, [&] { return finished; }))
    {
        std::fprintf(stderr, "FAILED: %s has not ended after %lld s: the waits are stuck\n", what,
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::_Exit(1);
    }
    guard.unlock();
    runner.join();
}
} // namespace

TEST(JobSystem, JobsThatWaitInsideAJobHelpedByTheirWaiterStillEnd)
{
    // Each pair queues a one-share parallel producer (its only entry lands in
    // the submitter's deque) and then a ready consumer that waits for it. The
    // submitter's wait takes its newest entries several at a time and runs a
    // consumer first; that consumer's wait, nested on the same thread, runs
    // others, each waiting for its own producer, down several levels. Every
    // producer must stay where the nested waits (and the workers) find it,
    // or the innermost wait sleeps for good. 0 workers: the waiting thread
    // is the only one that can run anything.
    // On a worker: a job queues the pairs into that worker's deque and ends,
    // and the test thread only looks at the tickets, so the worker's own loop
    // takes the batch and its consumer waits on it.
    struct Case
    {
        int workers;
        int pairs;
        int rounds;
        bool onWorker;
    };
    const Case cases[] = {{0, 200, 20, false}, {1, 200, 40, false}, {2, 300, 40, false},
                          {3, 120, 80, false}, {1, 200, 20, true},  {2, 300, 20, true}};
    for (const Case& c : cases)
    {
        InitializeJobSystem(c.workers);
        char what[96];
        std::snprintf(what, sizeof(what), "%d workers, %d pairs%s", c.workers, c.pairs,
                      c.onWorker ? ", queued by a worker" : "");
        int wrong = 0;
        RunOrFailAfter(std::chrono::seconds(20), what,
                       [&]
                       {
                           for (int round = 0; round < c.rounds; ++round)
                           {
                               std::vector<WaitingPair> pairs(static_cast<size_t>(c.pairs));
                               std::vector<JobTicket> consumed(static_cast<size_t>(c.pairs));
                               PairSubmission submission{pairs.data(), consumed.data(), c.pairs};
                               if (c.onWorker)
                               {
                                   JobTicket submitted;
                                   SubmitJob(submitted, &SubmitPairs, &submission);
                                   PollUntilComplete(submitted);
                                   for (JobTicket& t : consumed)
                                       PollUntilComplete(t);
                               }
                               else
                               {
                                   SubmitPairs(&submission);
                                   for (JobTicket& t : consumed)
                                       WaitForJobTicket(t);
                               }
                               // Each producer ran once, before its consumer read it.
                               for (const WaitingPair& p : pairs)
                                   wrong += p.producerRuns.load() != 1 || p.sawProducer.load() != 1;
                           }
                       });
        EXPECT_EQ(wrong, 0) << c.workers << " workers, on a worker: " << c.onWorker;
        ShutdownJobSystem();
    }
}
