// One player-loop frame, headless (the device without a rendering back-end,
// presenting to a shell that does nothing), with an empty scene and with
// 10,000 game objects whose behaviour moves its transform every Update. The
// peer is a plain loop doing the same work directly: the time update, then the
// same transform write for every object. The difference is what the frame
// step table, the fixed-step loop, the default steps and the behaviour
// manager's dispatch cost.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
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

extern "C" void ShellPresent(const void*) {}
extern "C" void ShellNotifyGfxInited(void) {}
extern "C" int OrvexSelectedRenderingAPI(void)
{
    return 3;
}

namespace
{
class Mover : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Mover, Behaviour)
public:
    using Behaviour::Behaviour;
    void Update() override { Step(*GetGameObject().GetTransformPtr()); }
    static void Step(Transform& t)
    {
        Vector3f p = t.GetLocalPosition();
        p.x += GetTimeManager().GetDeltaTime();
        t.SetLocalPosition(p);
    }

protected:
    void AddToManager() override { GetBehaviourManager().AddBehaviour(m_UpdateNode, 0); }
    void RemoveFromManager() override { GetBehaviourManager().RemoveBehaviour(m_UpdateNode); }
};
ORVEX_DEFINE_OBJECT_CLASS(Mover, "BenchMover", "", 950, false, false)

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
        CreateGfxDevice();
        InstallDefaultFrameSteps();
        for (int i = 0; i < 10000; ++i)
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
BENCHMARK(BM_PlayerLoopFrame)->Arg(0)->Arg(10000);

void BM_DirectFrame(benchmark::State& state)
{
    World& world = GetWorld();
    world.SetActive(false);
    const size_t count = static_cast<size_t>(state.range(0));
    for (auto _ : state)
    {
        AdvanceOneFrame();
        GetTimeManager().Update();
        for (size_t i = 0; i < count; ++i)
            Mover::Step(*world.transforms[i]);
    }
}
BENCHMARK(BM_DirectFrame)->Arg(0)->Arg(10000);
} // namespace

BENCHMARK_MAIN();
