// The scripting bridge against plain C++ doing the same work: one Update call
// into 10,000 script instances through the bridge's managed call, against a
// virtual call per object; and one coroutine step (a resumption through the
// delayed-call queue and the managed stepper), against resuming a C++20
// coroutine directly.

#include <benchmark/benchmark.h>

#include "bench/BenchCount.h"

#include <coroutine>
#include <memory>
#include <vector>

#include "Runtime/Nova/ManagedCall.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/classes/ScriptingClassLookup.h"
#include "Runtime/Nova/coroutines/Coroutine.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "core/objects/Object.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"
#include "zaltro/iterator.h"
#include "zaltro/register.h"

namespace bench
{
class Mover : public OrvexEngine::Object
{
    ZALTRO_DECLARE(Mover)
public:
    int32_t steps;
    void Update() { ++steps; }
    // The loop has no end, so one started coroutine lasts for as many iterations as the benchmark
    // asks for. Each resumption adds one step and stops at the next yield.
    zaltro::Iterator Forever()
    {
        for (;;)
        {
            ++steps;
            co_yield nullptr;
        }
    }
};
} // namespace bench

// The strings are what lookups go by: the bridge run finds the method as "Update", and "Bench.dll"
// is also the name in the list of loaded assemblies. Renaming either here means changing it there
// too.
ZALTRO_CLASS_NAMED(bench::Mover, "Bench", "Mover", "Bench.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::Object>();
    c.Field("steps", &bench::Mover::steps);
    c.Method<&bench::Mover::Update>("Update");
    c.Method<&bench::Mover::Forever>("Forever");
}

class BenchBehaviour : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(BenchBehaviour, Behaviour)
public:
    // The list is given its owning behaviour at construction, and the coroutine run starts and
    // stops its coroutine through it.
    BenchBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode), coroutines(this) {}
    CoroutineList coroutines;

protected:
    // Both hooks are empty, so the behaviour enters no manager and Update runs only when the
    // benchmark calls it.
    void AddToManager() override {}
    void RemoveFromManager() override {}
};
ORVEX_DEFINE_OBJECT_CLASS(BenchBehaviour, "BenchBehaviour", "", 952, false, false)

namespace
{
// --count=N on the command line.
int s_Behaviours = 10000;

void StartRuntimeOnce()
{
    // The initialiser of the local static runs once per process, whichever bridged benchmark comes
    // first. The value true merely gives the static something to hold.
    static bool started = []
    {
        RegisterAllNativeClasses();
        // Has to stand before BuildRuntimeTypeIndices, so that BenchBehaviour is among the types
        // being indexed.
        TypeRegistry::RegisterType({&BenchBehaviour::s_TypeRecord});
        TypeRegistry::BuildRuntimeTypeIndices();
        TypeRegistry::InitializeAllClasses();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
        const char* argv[] = {""};
        InitializeScriptingRuntime(CoreString("Managed"), CoreString("Managed"), 1, argv);
        SetLoadedScriptingAssemblies({"Bench.dll", "OrvexEngine.CoreModule.dll"});
        return true;
    }();
    (void)started;
}

// Makes a native behaviour and binds a new Mover instance to it. The caller ends it with
// Object::DestroyObject, as both benchmarks do after their loops.
BenchBehaviour* NewScriptedBehaviour()
{
    auto* b = CreateObjectFromCode<BenchBehaviour>(kMemBaseObject);
    BindScriptingObject(ScriptingObjectNew(bench::Mover::StaticClass()), b);
    return b;
}

// What the bridge does per behaviour and frame: take the script instance,
// call its cached Update method with the behaviour as exception context.
void Update_ThroughBridge(benchmark::State& state)
{
    StartRuntimeOnce();
    std::vector<BenchBehaviour*> behaviours;
    for (int i = 0; i < s_Behaviours; ++i)
        behaviours.push_back(NewScriptedBehaviour());
    // Looked up once outside the loop, so the search by name is not part of the measured call.
    ScriptingMethodPtr update = FindMethodByName(bench::Mover::StaticClass(), "Update");
    for (auto _ : state)
        for (BenchBehaviour* b : behaviours)
        {
            ManagedCall call(GetLiveScriptingWrapper(b), update);
            call.SetContextInstanceID(b->GetInstanceID());
            ScriptingExceptionPtr exception = nullptr;
            call.Invoke(&exception);
        }
    // Counts one item per instance and iteration, as the virtual-call run does, so items per
    // second compare directly.
    state.SetItemsProcessed(state.iterations() * s_Behaviours);
    for (BenchBehaviour* b : behaviours)
        Object::DestroyObject(b);
}
BENCHMARK(Update_ThroughBridge)->Unit(benchmark::kMicrosecond);

// The native counterpart does the same increment, reached through the vtable.
struct NativeMover
{
    virtual ~NativeMover() = default;
    virtual void Update() { ++steps; }
    int32_t steps = 0;
};

void Update_VirtualCall(benchmark::State& state)
{
    // Each object has its own heap allocation and is reached through a pointer, as the behaviours
    // are in the bridge run.
    std::vector<std::unique_ptr<NativeMover>> movers;
    for (int i = 0; i < s_Behaviours; ++i)
        movers.push_back(std::make_unique<NativeMover>());
    for (auto _ : state)
        for (auto& m : movers)
        {
            m->Update();
            // Makes the compiler treat the counter as used after each call, so that it can't merge
            // or drop the increments.
            benchmark::DoNotOptimize(m->steps);
        }
    state.SetItemsProcessed(state.iterations() * s_Behaviours);
}
BENCHMARK(Update_VirtualCall)->Unit(benchmark::kMicrosecond);

// One frame: the queue finds the due resumption, steps the enumerator
// through the managed stepper, and schedules the next frame's resumption.
void CoroutineStep_ThroughBridge(benchmark::State& state)
{
    StartRuntimeOnce();
    BenchBehaviour* b = NewScriptedBehaviour();
    // The cast holds because NewScriptedBehaviour bound a Mover to this behaviour.
    auto* mover = static_cast<bench::Mover*>(GetLiveScriptingWrapper(b));
    DelayedCallManager& calls = GetDelayedCallManager();
    // Empties the queue and sets the clock to frame 0 before the start, so that calls left from
    // earlier work are not timed and the first resumption is scheduled from a known frame.
    calls.ClearAll();
    int64_t frame = 0;
    calls.SetClocks(0, 0, 0, frame);
    zaltro::Iterator forever = mover->Forever();
    StartCoroutineFromEnumerator(b->coroutines, forever.ZaltroToObject(), nullptr, nullptr);
    for (auto _ : state)
    {
        // The frame moves on before Update, because a resumption scheduled for the next frame
        // isn't due until the clock gets there: iteration 1 runs frame 1, iteration 2 frame 2.
        ++frame;
        calls.SetClocks(0, 0, 0, frame);
        calls.Update(kDelayedCallFrameClock);
    }
    state.SetItemsProcessed(state.iterations());
    // The enumerator never finishes by itself, so the coroutine is stopped while its behaviour
    // still exists.
    StopAllCoroutines(b->coroutines);
    Object::DestroyObject(b);
}
BENCHMARK(CoroutineStep_ThroughBridge);

// A bare holder of the coroutine handle without a destructor; whoever holds it must destroy the
// frame once.
struct Generator
{
    struct promise_type
    {
        Generator get_return_object() { return Generator{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        // Suspends before the body starts, so creating the generator counts no step and the first
        // resume does.
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        std::suspend_always yield_value(std::nullptr_t) noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {}
    };
    std::coroutine_handle<promise_type> handle;
};

// The frame keeps the pointer, not the counter, so the counter must outlive the coroutine.
Generator NativeForever(int32_t* steps)
{
    for (;;)
    {
        ++*steps;
        co_yield nullptr;
    }
}

void CoroutineStep_CppResume(benchmark::State& state)
{
    int32_t steps = 0;
    Generator g = NativeForever(&steps);
    for (auto _ : state)
    {
        // Runs to the next co_yield, which is one increment. The body never returns, so the handle
        // is never at its end and may be resumed every time.
        g.handle.resume();
        benchmark::DoNotOptimize(steps);
    }
    state.SetItemsProcessed(state.iterations());
    // Destroying is allowed because the coroutine is suspended at this point, and it frees the
    // frame.
    g.handle.destroy();
}
BENCHMARK(CoroutineStep_CppResume);
} // namespace

ORVEX_BENCHMARK_MAIN_WITH_COUNT(s_Behaviours)
