// One player-loop frame, headless (the null device, presenting to no shell),
// with an empty scene and with game objects (10,000 unless --count=N) whose
// behaviour moves its transform every Update. The peer is a plain loop doing
// the same work directly: a delta from its own clock, then the same transform
// write for every object. The peer never touches the engine's clock or time
// manager: advancing them outside the player loop would leave the fixed-step
// clock behind, and a later player-loop frame would pay for the catch-up. The difference is what the frame
// step table, the fixed-step loop, the default steps and the behaviour
// manager's dispatch cost.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/BenchCount.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/time/EngineClock.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/transform/Transform.h"
#include "engine/player/PlayerClasses.h"
#include "engine/player/input/InputManager.h"
#include "engine/player/loop/PlayerLoop.h"
#include "engine/player/screen/ScreenManager.h"
#include "engine/player/time/TimeManager.h"

namespace
{
// A shell that selected a rendering API and presents nothing; the device is
// the null device, so the frame measures the loop and not the driver.
int SelectedAPI()
{
    return 3;
}

GfxDevice* MakeNullDevice()
{
    return NewWithLabel(GfxDevice, kMemGfxDevice);
}

class Mover : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Mover, Behaviour)
public:
    using Behaviour::Behaviour;
    void Update() override { Step(*GetGameObject().GetTransformPtr(), GetTimeManager().GetDeltaTime()); }
    static void Step(Transform& t, float deltaTime)
    {
        Vector3f p = t.GetLocalPosition();
        p.x += deltaTime;
        t.SetLocalPosition(p);
    }

protected:
    void AddToManager() override { GetBehaviourManager().AddBehaviour(m_UpdateNode, 0); }
    void RemoveFromManager() override { GetBehaviourManager().RemoveBehaviour(m_UpdateNode); }
};
ORVEX_DEFINE_OBJECT_CLASS(Mover, "BenchMover", "", 950, false, false)

// --count=N on the command line.
int s_ObjectCount = 10000;

uint64_t s_ClockNs = 1000000000ull;
uint64_t ReadVirtualClock()
{
    return s_ClockNs;
}
// 60 frames a second of virtual time: the same fixed passes every run.
void AdvanceOneFrame()
{
    s_ClockNs += 16666667ull;
}

struct World
{
    std::vector<GameObject*> objects;
    std::vector<Transform*> transforms;

    World()
    {
        RegisterAllNativeClasses();
        RegisterPlayerClasses();
        TypeRegistry::RegisterType({&Mover::s_TypeRecord});
        TypeRegistry::BuildRuntimeTypeIndices();
        RegisterGameManagerClasses();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
        SetEngineClockSource(ReadVirtualClock);
        SetGameManager(kManagerTimeManager, CreateObjectFromCode<TimeManager>());
        SetGameManager(kManagerInputManager, CreateObjectFromCode<InputManager>());
        GetTimeManager().RestartClocks(true);
        InitScreenManager();
        GetScreenManager().SetScreenSize(750, 1334);
        GfxDeviceShellHooks hooks;
        hooks.selectedRenderingAPI = SelectedAPI;
        SetGfxDeviceShellHooks(hooks);
        SetGfxDeviceFactory(MakeNullDevice);
        CreateGfxDevice();
        InstallDefaultFrameSteps();
        for (int i = 0; i < s_ObjectCount; ++i)
        {
            GameObject* go = CreateGameObject("mover", "Transform", "BenchMover", nullptr);
            objects.push_back(go);
            transforms.push_back(go->GetTransformPtr());
        }
    }
    void SetActive(bool active)
    {
        for (GameObject* go : objects)
            go->SetActive(active);
    }
};

World& GetWorld()
{
    static World w;
    return w;
}

void BM_PlayerLoopFrame(benchmark::State& state)
{
    World& world = GetWorld();
    world.SetActive(state.range(0) > 0);
    for (auto _ : state)
    {
        AdvanceOneFrame();
        PlayerLoop();
    }
    state.counters["behaviours"] = static_cast<double>(GetBehaviourManager().GetMemberCount());
}
// Argument 0: the empty scene; 1: every object active.
BENCHMARK(BM_PlayerLoopFrame)->Arg(0)->Arg(1);

void BM_DirectFrame(benchmark::State& state)
{
    World& world = GetWorld();
    world.SetActive(false);
    const size_t count = state.range(0) > 0 ? world.transforms.size() : 0;
    uint64_t clockNs = 0;
    uint64_t lastNs = 0;
    for (auto _ : state)
    {
        clockNs += 16666667ull;
        float deltaTime = static_cast<float>(clockNs - lastNs) * 1e-9f;
        lastNs = clockNs;
        benchmark::DoNotOptimize(deltaTime);
        for (size_t i = 0; i < count; ++i)
            Mover::Step(*world.transforms[i], deltaTime);
    }
}
BENCHMARK(BM_DirectFrame)->Arg(0)->Arg(1);
} // namespace

ORVEX_BENCHMARK_MAIN_WITH_COUNT(s_ObjectCount)
