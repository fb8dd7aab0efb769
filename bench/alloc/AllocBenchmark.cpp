// The labelled heap against glibc malloc and mimalloc: random sizes from 8 to 512
// bytes, a few thousand live blocks per thread, each iteration replacing one
// random live block. Run with one thread and with every core.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <mimalloc.h>
#include <thread>
#include <vector>

#include "engine/core/memory/MemoryManager.h"

namespace
{
constexpr uint32_t kLiveBlocks = 4096;

struct Rng
{
    uint32_t s;
    uint32_t Next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
};

inline size_t RandomSize(Rng& r)
{
    return 8 + r.Next() % 505;
}

struct Labelled
{
    static void* Allocate(size_t n) { return AllocateWithLabel(n, 16, kMemDefault, 0, __FILE__, __LINE__); }
    static void Free(void* p) { FreeWithLabel(p, kMemDefault); }
};
struct Glibc
{
    static void* Allocate(size_t n) { return std::malloc(n); }
    static void Free(void* p) { std::free(p); }
};
struct Mimalloc
{
    static void* Allocate(size_t n) { return mi_malloc(n); }
    static void Free(void* p) { mi_free(p); }
};

template <typename A> void ReplaceRandomBlock(benchmark::State& state)
{
    Rng rng{0x9E3779B9u ^ static_cast<uint32_t>(state.thread_index() * 7919 + 1)};
    std::vector<void*> live(kLiveBlocks);
    for (void*& p : live)
    {
        size_t n = RandomSize(rng);
        p = A::Allocate(n);
        static_cast<char*>(p)[0] = 1;
    }
    for (auto _ : state)
    {
        uint32_t i = rng.Next() & (kLiveBlocks - 1);
        A::Free(live[i]);
        size_t n = RandomSize(rng);
        void* p = A::Allocate(n);
        // Touch the block as a caller would.
        static_cast<char*>(p)[0] = static_cast<char>(n);
        live[i] = p;
        benchmark::DoNotOptimize(p);
    }
    for (void* p : live)
        A::Free(p);
    state.SetItemsProcessed(state.iterations());
}

const int kCores = static_cast<int>(std::thread::hardware_concurrency() ? std::thread::hardware_concurrency() : 1);
} // namespace

BENCHMARK_TEMPLATE(ReplaceRandomBlock, Labelled)->Threads(1)->Threads(kCores)->UseRealTime();
BENCHMARK_TEMPLATE(ReplaceRandomBlock, Glibc)->Threads(1)->Threads(kCores)->UseRealTime();
BENCHMARK_TEMPLATE(ReplaceRandomBlock, Mimalloc)->Threads(1)->Threads(kCores)->UseRealTime();

BENCHMARK_MAIN();
