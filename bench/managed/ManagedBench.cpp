// The managed runtime against what native code would do instead: allocation
// against malloc, invocation through the runtime boundary against a direct
// virtual call, an internal-call thunk against a plain function pointer, and
// a full collection with 200,000 live objects.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "System/Type.h"
#include "zaltro/array.h"
#include "zaltro/gc.h"
#include "zaltro/icall.h"
#include "zaltro/invoke.h"
#include "zaltro/metadata.h"
#include "zaltro/register.h"

namespace
{
class Node final : public System::Object
{
    ZALTRO_DECLARE(Node)
    Ref<Node> next;
    int32_t value;
    virtual int32_t Add(int32_t v) { return value += v; }
    virtual void Touch() { ++value; }
};
} // namespace

ZALTRO_CLASS(Node, "Bench", "Bench.dll", zaltro::TypeAttr::Public)
{
    c.Field("next", &Node::next);
    c.Field("value", &Node::value);
    c.Method<&Node::Add>("Add").Virtual();
    c.Method<&Node::Touch>("Touch").Virtual();
}

namespace
{
struct NativeNode
{
    NativeNode* next;
    int32_t value;
};

void Alloc_Managed(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(zaltro::AllocRaw<Node>());
}
BENCHMARK(Alloc_Managed);

void Alloc_Malloc(benchmark::State& state)
{
    // The peer also frees, as native code must.
    for (auto _ : state)
    {
        void* p = std::calloc(1, sizeof(Node));
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}
BENCHMARK(Alloc_Malloc);

void Invoke_Runtime(benchmark::State& state)
{
    Node* node = zaltro::AllocRaw<Node>();
    const zaltro::Method* add = zaltro::ClassFindMethod(Node::StaticClass(), "Add", 1, 0);
    int32_t one = 1;
    void* args[] = {&one};
    System::Object* exc = nullptr;
    for (auto _ : state)
        benchmark::DoNotOptimize(zaltro::RuntimeInvoke(add, node, args, &exc));
}
BENCHMARK(Invoke_Runtime);

// Without a value result there is nothing to box: the boundary alone.
void Invoke_RuntimeVoid(benchmark::State& state)
{
    Node* node = zaltro::AllocRaw<Node>();
    const zaltro::Method* touch = zaltro::ClassFindMethod(Node::StaticClass(), "Touch", 0, 0);
    System::Object* exc = nullptr;
    for (auto _ : state)
        benchmark::DoNotOptimize(zaltro::RuntimeInvoke(touch, node, nullptr, &exc));
}
BENCHMARK(Invoke_RuntimeVoid);

void Invoke_DirectVirtual(benchmark::State& state)
{
    Node* node = zaltro::AllocRaw<Node>();
    Node* volatile target = node;
    for (auto _ : state)
        benchmark::DoNotOptimize(target->Add(1));
}
BENCHMARK(Invoke_DirectVirtual);

[[gnu::noinline]] int32_t NativeAdd(int32_t a, int32_t b)
{
    return a + b;
}

void ICall_Thunk(benchmark::State& state)
{
    zaltro::AddInternalCall("Bench.Math::Add", reinterpret_cast<void*>(&NativeAdd));
    int32_t x = 0;
    for (auto _ : state)
        x = ZALTRO_ICALL("Bench.Math::Add(System.Int32,System.Int32)", int32_t(*)(int32_t, int32_t))(x, 1);
    benchmark::DoNotOptimize(x);
}
BENCHMARK(ICall_Thunk);

void ICall_FunctionPointer(benchmark::State& state)
{
    int32_t (*volatile fn)(int32_t, int32_t) = &NativeAdd;
    int32_t x = 0;
    for (auto _ : state)
        x = fn(x, 1);
    benchmark::DoNotOptimize(x);
}
BENCHMARK(ICall_FunctionPointer);

constexpr int kLive = 200000;

void FullCollection_200kLive(benchmark::State& state)
{
    auto live = zaltro::Array<Ref<Node>>::New(kLive);
    for (int i = 0; i < kLive; ++i)
        live[i] = zaltro::AllocRaw<Node>();
    for (auto _ : state)
        zaltro::Collect();
    benchmark::DoNotOptimize(live.get());
    state.counters["heap_MB"] = double(zaltro::HeapSize()) / (1024.0 * 1024.0);
}
BENCHMARK(FullCollection_200kLive)->Unit(benchmark::kMillisecond);

// The peer: walking the same number of native nodes, which is what a
// reference-counting or manual scheme never needs but a tracing one does.
void NativeWalk_200kLive(benchmark::State& state)
{
    std::vector<NativeNode> nodes(kLive);
    for (int i = 0; i + 1 < kLive; ++i)
        nodes[size_t(i)].next = &nodes[size_t(i) + 1];
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (NativeNode* n = &nodes[0]; n; n = n->next)
            sum += n->value;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(NativeWalk_200kLive)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
