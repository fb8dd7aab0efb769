// The yard is on screen all game long: a frame of a busy yard against a
// plain loop that makes the same sprite, transform and text changes through
// the same internal calls, with no behaviours and no coroutines.
//
// The busy yard (the game's behaviours over the engine, on the field suites'
// virtual clock): 20 work slots, categories 0 to 4 in four columns, with a
// worker each; the 16 of categories 0 to 3 run jobs (the slot's frame update
// fills its bar and tints it), the 4 dispatch workers play their walk; 24
// characters in idle life walking about through their effect animators (a
// frame every 0.15 s); 6 visitors walking their queue through their movers
// and animators (the spawner's queue needs the stage's places, so they walk
// back and forth between two queue points at the visitors' speed); and 4
// speech balloons typing (a character every 0.05 s, started again when
// done). The frame is one engine frame of 1/60 s: the update calls, then the
// coroutine passes.
//
// BM_BusyYardFrame against BM_PlainYardLoop; the report ends with the ratio
// of their medians.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/app/Application.h"
#include "game/core/GameKeys.h"
#include "game/core/data/SaveTables.h"
#include "game/core/platform/PlatformServices.h"
#include "game/core/texts/BalloonTexts.h"
#include "game/scene/AchievementManager.h"
#include "game/scene/effects/EffectAnimator.h"
#include "game/scene/effects/EffectNames.h"
#include "game/scene/effects/Movers.h"
#include "game/scene/effects/OrbitMover.h"
#include "game/story/SpeechBubble.h"
#include "game/story/TypedBalloon.h"
#include "tests/support/game/GameEngineSetup.h"
#include "tests/support/game/SlotFixture.h"

namespace
{
using OrvexEngine::Vector3;
using Sprites = System::Collections::Generic::List<Ref<OrvexEngine::Sprite>>;

constexpr int kWalkers = 24, kVisitors = 6, kBalloons = 4;
constexpr float kVisitorSpeed = 0.5f; // a queue step of 40 design pixels in 2 s
const Vector3 kQueueA{40, -52, 0}, kQueueB{80, -52, 0};
constexpr float kFrame = 1.0f / 60.0f, kStep = 0.15f, kTypeStep = 0.05f;

class BusyYard : public fieldtest::SlotFixture
{
public:
    void TestBody() override {}
    void Start()
    {
        SetUp();
        fieldtest::DeltaTime() = kFrame;
        ui->balloonList = zaltro::New<UIManager::Objects>();
        Ref<GameObject> balloon = Make("Balloon");
        Ref<GameObject> text = Make("Text", balloon);
        label = text->AddComponent<OrvexEngine::UI::UIText>();
        text->AddComponent<OrvexEngine::AudioSource>();
        balloon->AddComponent<BalloonContent>()->textObject = text;
        Make(BalloonTexts::kChildBalloonNext, balloon)->AddComponent<HopEffect>()->set_enabled(false);
        ui->balloonPrefab = balloon;
        frames = SpriteList(3);
        // A yard of a long-played game: every achievement is already
        // unlocked, so the counters its jobs raise show no pop-up (the
        // fixture has no pop-up window).
        for (int32_t id = 0; id < PrefKeys::kAchievementCount; ++id)
            OrvexEngine::PlayerPrefs::SetInt(PlatformServices::AchievementKey(id), 0);
        // The refining column's jobs each take a piece from a grid place of
        // their own (places 40 to 43, past the twelve where finished pieces wait), as a refining queue names them.
        for (int column = 0; column < 4; ++column)
        {
            auto place = zaltro::New<SaveTables::TextList>();
            for (const char* v : {"300", "1", "0", "5", "6", "0", "0", "0", "4", "90", "1001"})
                place->Add(System::String::FromUtf8(v));
            (*SaveTables::GridRows())[40 + column] = place;
        }
        for (int category = 0; category < 4; ++category)
            for (int column = 0; column < 4; ++column)
            {
                Ref<SlotGridController> slot = MakeSlot(category, column, 1, 2 + category * 4 + column);
                SaveTables::QueueRow(0)->set_Item(slot->Cell(),
                                                  System::Int32::ToString(category == 3 ? 40 + column : 10));
                slot->UpdateJobState();
                updates.push_back([slot] { slot->FrameUpdate(); });
                slots.push_back(slot);
                Animate(slot->workerObject, EffectNames::kEffect[5]);
            }
        for (int column = 0; column < 4; ++column)
        {
            Ref<SlotGridController> slot = MakeSlot(4, column, 1, 18 + column);
            updates.push_back([slot] { slot->FrameUpdate(); });
            slots.push_back(slot); // its frame update sets its bar too
            Animate(slot->workerObject, EffectNames::kEffect[2]);
        }
        for (int i = 0; i < kWalkers; ++i)
            Animate(Make("Idler"), EffectNames::kEffect[i % 4]);
        for (int i = 0; i < kVisitors; ++i)
        {
            Ref<GameObject> visitor = Make("Visitor");
            Animate(visitor, EffectNames::kEffect[0]);
            Ref<OrbitMover> mover = visitor->AddComponent<OrbitMover>();
            visitor->get_transform()->set_position(kQueueB);
            mover->speed = kVisitorSpeed;
            mover->MoveTo(kQueueA);
            updates.push_back(
                [mover]
                {
                    mover->FrameUpdate();
                    if (mover->moveProgress >= 1.0f)
                        mover->MoveTo(mover->moveTarget.x == kQueueA.x ? kQueueB : kQueueA);
                });
            visitors.push_back(visitor->get_transform());
        }
        for (int i = 0; i < kBalloons; ++i)
        {
            Ref<GameObject> speaker = Make("Speaker");
            Ref<SpeechBubble> bubble = speaker->AddComponent<SpeechBubble>();
            updates.push_back([bubble] { bubble->FrameUpdate(); });
            bubbles.push_back(bubble);
        }
        for (const Ref<SpeechBubble>& bubble : bubbles)
            Talk(bubble);
    }
    void Stop() { TearDown(); }
    void Step()
    {
        Frame();
        for (const Ref<SpeechBubble>& bubble : bubbles)
            if (bubble->done)
                Talk(bubble);
    }

    std::vector<Ref<SlotGridController>> slots;
    std::vector<Ref<OrvexEngine::Transform>> visitors;
    std::vector<Ref<SpeechBubble>> bubbles;
    std::vector<Ref<OrvexEngine::SpriteRenderer>> renderers;
    Ref<Sprites> frames;
    Ref<OrvexEngine::UI::UIText> label;

private:
    void Animate(Ref<GameObject> go, const char* effect)
    {
        Ref<OrvexEngine::SpriteRenderer> renderer = go->GetComponent<OrvexEngine::SpriteRenderer>();
        if (renderer == nullptr)
            renderer = go->AddComponent<OrvexEngine::SpriteRenderer>();
        Ref<EffectAnimator> animator = go->AddComponent<EffectAnimator>();
        animator->spriteRenderer = renderer;
        animator->timeScale = 1.0f;
        for (Ref<Sprites>* list :
             {&animator->framesDown, &animator->framesUp, &animator->framesLeft, &animator->framesRight,
              &animator->framesPose, &animator->framesGestureA, &animator->framesGestureB, &animator->framesGestureC})
            *list = frames;
        for (Ref<GameObject>* prop :
             {&animator->propRightA, &animator->propRightB, &animator->propLeftA, &animator->propLeftB})
        {
            *prop = Make("Prop", go);
            (*prop)->AddComponent<OrvexEngine::SpriteRenderer>();
        }
        animator->sortedRenderers = zaltro::New<System::Collections::Generic::List<Ref<OrvexEngine::Renderer>>>();
        animator->Play(System::String::FromUtf8(effect), kStep);
        renderers.push_back(renderer);
    }
    static void Talk(const Ref<SpeechBubble>& bubble)
    {
        bubble->Show(System::String::FromUtf8("Fine weather for the forge today"), false, kTypeStep);
    }
};

BusyYard* g_yard = nullptr;

void BM_BusyYardFrame(benchmark::State& state)
{
    for (auto _ : state)
        g_yard->Step();
}
BENCHMARK(BM_BusyYardFrame)->Unit(benchmark::kMicrosecond);

// The same changes by hand: each running slot's bar scaled and tinted every
// frame, each figure's sprite changed every 0.15 s (0, 1, 2, 1), each
// visitor moved a frame's step along its queue leg, each balloon's text one
// character longer every 0.05 s, through the engine's own calls.
void BM_PlainYardLoop(benchmark::State& state)
{
    struct Walker
    {
        Ref<OrvexEngine::SpriteRenderer> renderer;
        float next;
        int step;
    };
    std::vector<Walker> walkers;
    for (const Ref<OrvexEngine::SpriteRenderer>& r : g_yard->renderers)
        walkers.push_back({r, kStep, 0});
    std::vector<Ref<OrvexEngine::Transform>> bars;
    std::vector<Ref<OrvexEngine::SpriteRenderer>> barRenderers;
    for (const Ref<SlotGridController>& slot : g_yard->slots)
    {
        bars.push_back(slot->progressBar->get_transform());
        barRenderers.push_back(slot->progressBar->GetComponent<OrvexEngine::SpriteRenderer>());
    }
    Ref<System::String> text = System::String::FromUtf8("Fine weather for the forge today");
    float now = 0, nextChar = kTypeStep, progress = 0, leg = 0;
    bool toA = true;
    int32_t typed = 0;
    static constexpr int kCycle[4] = {0, 1, 2, 1};
    for (auto _ : state)
    {
        now += kFrame;
        progress += kFrame / 100.0f;
        for (size_t i = 0; i < bars.size(); ++i)
        {
            bars[i]->set_localScale(Vector3{progress, 1, 1});
            barRenderers[i]->set_color(OrvexEngine::Color{0, 1, 0, 1});
        }
        leg += kFrame * kVisitorSpeed;
        if (leg >= 1.0f)
            leg = 0, toA = !toA;
        for (const Ref<OrvexEngine::Transform>& v : g_yard->visitors)
            v->set_position(toA ? Vector3::Lerp(kQueueB, kQueueA, leg) : Vector3::Lerp(kQueueA, kQueueB, leg));
        for (Walker& w : walkers)
            if (now >= w.next)
            {
                w.next += kStep;
                w.step = (w.step + 1) % 4;
                w.renderer->set_sprite((*g_yard->frames)[kCycle[w.step]]);
            }
        if (now >= nextChar)
        {
            nextChar += kTypeStep;
            typed = typed % text->get_Length() + 1;
            for (int b = 0; b < kBalloons; ++b)
                g_yard->label->SetText(text->Substring(0, typed));
        }
    }
}
BENCHMARK(BM_PlainYardLoop)->Unit(benchmark::kMicrosecond);
// The console's report, then the ratio the benchmark is read by: the busy
// frame against the plain loop, each case's median where it was repeated,
// else its one measurement.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            if (run.error_occurred)
                continue;
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate)
            {
                if (run.aggregate_name == "median")
                    m_Median[name] = seconds;
            }
            else if (!m_Median.count(name + "#one"))
                m_Median[name + "#one"] = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double busy = Time("BM_BusyYardFrame"), plain = Time("BM_PlainYardLoop");
        if (busy > 0 && plain > 0)
            GetOutputStream() << "\nBusy yard frame " << busy * 1e6 << " us, plain loop " << plain * 1e6
                              << " us: ratio " << busy / plain << " (goal: at most 1.5)\n";
    }

private:
    double Time(const std::string& name)
    {
        if (auto it = m_Median.find(name); it != m_Median.end())
            return it->second;
        auto one = m_Median.find(name + "#one");
        return one == m_Median.end() ? 0 : one->second;
    }
    std::map<std::string, double> m_Median;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!gametest::StartGameEngine({"GameFieldTests.dll"}))
    {
        std::fprintf(stderr, "bench_field: the managed runtime did not start\n");
        return 1;
    }
    fieldtest::RegisterStandIns();
    BusyYard yard;
    yard.Start();
    g_yard = &yard;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    yard.Stop();
    gametest::StopGameEngine();
    benchmark::Shutdown();
    return 0;
}
