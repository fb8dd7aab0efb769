// Per-job cost of the job system against oneTBB, same work, same thread count,
// in one run:
//   SubmitWait   - N single jobs (SubmitJob each, then a wait for each ticket)
//                  vs tbb::task_group::run N times + wait;
//   ParallelChunk- one SubmitParallelJob of N indices + wait
//                  vs tbb::parallel_for over N with grain 1 and simple_partitioner.
// Results are reported per job (items_per_second = jobs per second).
//
// The jobs of those four add their result to one shared counter, so every job
// that runs on another thread than the last one also moves that counter's
// cache line. The *Private variants store each result in a line of its own
// instead: they show the scheduling cost without that traffic.
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/threads/Thread.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <memory>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>
#include <vector>

namespace
{
constexpr int kJobsPerIteration = 1024;

// A small fixed amount of work per job so the figures are dominated by
// scheduling cost, yet the work cannot be optimised away.
inline uint64_t Work(uint64_t seed, int rounds)
{
    uint64_t x = seed | 1;
    for (int i = 0; i < rounds; ++i)
    {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
    }
    return x;
}

struct Sink
{
    alignas(64) std::atomic<uint64_t> value{0};
};
Sink g_Sink;
int g_Rounds = 0;

void SingleJob(void* data)
{
    g_Sink.value.fetch_add(Work(reinterpret_cast<uintptr_t>(data), g_Rounds), std::memory_order_relaxed);
}

void ParallelIndex(void*, unsigned index)
{
    g_Sink.value.fetch_add(Work(index, g_Rounds), std::memory_order_relaxed);
}

struct alignas(64) PrivateSlot
{
    uint64_t value;
};
PrivateSlot g_Private[kJobsPerIteration];

void PrivateJob(void* data)
{
    uintptr_t i = reinterpret_cast<uintptr_t>(data);
    g_Private[i].value = Work(i, g_Rounds);
}

void PrivateIndex(void*, unsigned index)
{
    g_Private[index].value = Work(index, g_Rounds);
}

int Threads()
{
    // Workers plus the submitting thread, which helps while it waits.
    return JobQueueWorkerCount() + 1;
}

// Each benchmark runs over either the shared counter or private slots; the
// job functions are template arguments so the calls stay direct.
template <void (*Job)(void*)> void OrvexSubmitWait(benchmark::State& state)
{
    g_Rounds = static_cast<int>(state.range(0));
    std::vector<JobTicket> tickets(kJobsPerIteration);
    for (auto _ : state)
    {
        for (int i = 0; i < kJobsPerIteration; ++i)
            SubmitJob(tickets[i], Job, reinterpret_cast<void*>(static_cast<uintptr_t>(i)), kJobFlagNoGlobalDependency);
        for (int i = 0; i < kJobsPerIteration; ++i)
            WaitForJobTicket(tickets[i]);
    }
    benchmark::DoNotOptimize(g_Private[0].value);
    state.SetItemsProcessed(state.iterations() * kJobsPerIteration);
}

template <void (*Job)(void*)> void TbbTaskGroup(benchmark::State& state)
{
    g_Rounds = static_cast<int>(state.range(0));
    oneapi::tbb::task_arena arena(Threads());
    arena.execute(
        [&]
        {
            oneapi::tbb::task_group group;
            for (auto _ : state)
            {
                for (int i = 0; i < kJobsPerIteration; ++i)
                    group.run([i] { Job(reinterpret_cast<void*>(static_cast<uintptr_t>(i))); });
                group.wait();
            }
        });
    benchmark::DoNotOptimize(g_Private[0].value);
    state.SetItemsProcessed(state.iterations() * kJobsPerIteration);
}

template <void (*Index)(void*, unsigned)> void OrvexParallelJob(benchmark::State& state)
{
    g_Rounds = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        JobTicket ticket;
        SubmitParallelJob(ticket, Index, nullptr, kJobsPerIteration);
        WaitForJobTicket(ticket);
    }
    benchmark::DoNotOptimize(g_Private[0].value);
    state.SetItemsProcessed(state.iterations() * kJobsPerIteration);
}

template <void (*Index)(void*, unsigned)> void TbbParallelFor(benchmark::State& state)
{
    g_Rounds = static_cast<int>(state.range(0));
    oneapi::tbb::task_arena arena(Threads());
    arena.execute(
        [&]
        {
            for (auto _ : state)
            {
                oneapi::tbb::parallel_for(
                    oneapi::tbb::blocked_range<int>(0, kJobsPerIteration, 1),
                    [](const oneapi::tbb::blocked_range<int>& r)
                    {
                        for (int i = r.begin(); i != r.end(); ++i)
                            Index(nullptr, static_cast<unsigned>(i));
                    },
                    oneapi::tbb::simple_partitioner());
            }
        });
    benchmark::DoNotOptimize(g_Private[0].value);
    state.SetItemsProcessed(state.iterations() * kJobsPerIteration);
}

// Work rounds per job: 0 (pure scheduling cost) and 64 (roughly 100 ns of work).
void Register(const char* name, void (*fn)(benchmark::State&))
{
    benchmark::RegisterBenchmark(name, fn)->Arg(0)->Arg(64)->UseRealTime();
}
} // namespace

int main(int argc, char** argv)
{
    Register("OrvexSubmitWait", &OrvexSubmitWait<&SingleJob>);
    Register("TbbTaskGroup", &TbbTaskGroup<&SingleJob>);
    Register("OrvexParallelJob", &OrvexParallelJob<&ParallelIndex>);
    Register("TbbParallelFor", &TbbParallelFor<&ParallelIndex>);
    Register("OrvexSubmitWaitPrivate", &OrvexSubmitWait<&PrivateJob>);
    Register("TbbTaskGroupPrivate", &TbbTaskGroup<&PrivateJob>);
    Register("OrvexParallelJobPrivate", &OrvexParallelJob<&PrivateIndex>);
    Register("TbbParallelForPrivate", &TbbParallelFor<&PrivateIndex>);
    InitializeJobSystem();
    // The same number of threads for both: our workers plus the caller.
    oneapi::tbb::global_control limit(oneapi::tbb::global_control::max_allowed_parallelism, Threads());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ShutdownJobSystem();
    return 0;
}
