// The managed runtime's costs beside the plain C++ they stand in for:
// allocation against malloc, invocation through the runtime boundary against
// a direct virtual call, an internal-call thunk against a function pointer,
// and a full collection with 200,000 live objects.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "System/Collections/Generic/List.h"
#include "zaltro/gc.h"
#include "zaltro/icall.h"
#include "zaltro/invoke.h"
#include "zaltro/metadata.h"
#include "zaltro/register.h"

namespace benchm
{
class Node : public System::Object
{
    ZALTRO_DECLARE(Node)
    Ref<Node> next;
    int32_t value;
    virtual int32_t Add(int32_t x) { return value + x; }
};
} // namespace benchm

ZALTRO_CLASS(benchm::Node, "Bench", "Bench.dll", zaltro::TypeAttr::Public)
{
    c.Field("next", &benchm::Node::next);
    c.Field("value", &benchm::Node::value);
    c.Method<&benchm::Node::Add>("Add").Virtual();
}

namespace
{
struct Plain
{
    Plain* next;
    int32_t value;
};

void BM_AllocManaged(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(zaltro::AllocRaw<benchm::Node>());
}
BENCHMARK(BM_AllocManaged);

void BM_AllocMalloc(benchmark::State& state)
{
    for (auto _ : state)
    {
        void* p = std::calloc(1, sizeof(benchm::Node));
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}
BENCHMARK(BM_AllocMalloc);

void BM_InvokeRuntime(benchmark::State& state)
{
    Ref<benchm::Node> node = zaltro::New<benchm::Node>();
    const zaltro::Method* m = zaltro::ClassFindMethod(benchm::Node::StaticClass(), "Add", 1, 0);
    int32_t arg = 3;
    void* args[] = {&arg};
    System::Object* exc = nullptr;
    for (auto _ : state)
        benchmark::DoNotOptimize(zaltro::RuntimeInvoke(m, node.get(), args, &exc));
}
BENCHMARK(BM_InvokeRuntime);

void BM_InvokeDirectVirtual(benchmark::State& state)
{
    Ref<benchm::Node> node = zaltro::New<benchm::Node>();
    benchm::Node* volatile p = node.get();
    for (auto _ : state)
        benchmark::DoNotOptimize(p->Add(3));
}
BENCHMARK(BM_InvokeDirectVirtual);

int32_t NativeAdd(int32_t a, int32_t b) { return a + b; }

void BM_InternalCallThunk(benchmark::State& state)
{
    zaltro::AddInternalCall("Bench.Native::Add", reinterpret_cast<void*>(&NativeAdd));
    int32_t x = 1;
    for (auto _ : state)
    {
        x = ZALTRO_ICALL("Bench.Native::Add(System.Int32,System.Int32)", int32_t(*)(int32_t, int32_t))(x, 1);
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_InternalCallThunk);

void BM_FunctionPointer(benchmark::State& state)
{
    int32_t (*volatile f)(int32_t, int32_t) = &NativeAdd;
    int32_t x = 1;
    for (auto _ : state)
    {
        x = f(x, 1);
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_FunctionPointer);

// Full collection with 200,000 live objects held by a managed list.
void BM_FullCollection200k(benchmark::State& state)
{
    auto live = zaltro::New<System::Collections::Generic::List<Ref<benchm::Node>>>(200000);
    for (int i = 0; i < 200000; ++i)
        live->Add(zaltro::New<benchm::Node>());
    for (auto _ : state)
        zaltro::Collect();
    state.counters["heap_MB"] = static_cast<double>(zaltro::HeapSize()) / 1e6;
    benchmark::DoNotOptimize(live.get());
}
BENCHMARK(BM_FullCollection200k)->Unit(benchmark::kMillisecond);

// The peer of a collection: walking the same number of malloc'd nodes, as a
// tracing pass over native memory would.
void BM_WalkMalloc200k(benchmark::State& state)
{
    std::vector<Plain*> nodes(200000);
    for (auto& n : nodes)
        n = static_cast<Plain*>(std::calloc(1, sizeof(Plain)));
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (Plain* n : nodes)
            sum += n->value + (n->next != nullptr);
        benchmark::DoNotOptimize(sum);
    }
    for (auto n : nodes)
        std::free(n);
}
BENCHMARK(BM_WalkMalloc200k)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
