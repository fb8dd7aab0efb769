// 1,000 animated objects, each playing a two-state controller (A and B, a
// transition each way on a bool parameter flipped every 60 frames) whose
// clips hold 10 float curves: the state machine update, clip sampling and
// the weighted blend of our runtime, against a plain loop that evaluates the
// same 10 curves of the playing clip per object with the keyframed curve's
// own segment search. Both once on one thread and once spread over the job
// workers in batches of objects (1, 2, 4 and 8 threads).
//
// The core case drives the state machine and the sampler directly. The
// component case runs the same controller and clips through what a game runs:
// 1,000 game objects with an Animator component each, advanced by the
// director's frame phases (graph, controller playable, evaluation pass, pose
// and write-back), against the same plain loop: once before any job system
// and once at 1, 2, 4 and 8 threads, where the animators' passes hand their
// work to the job workers in ranges of animators.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/animation/animator/Animator.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/clips/ClipCompiler.h"
#include "engine/animation/clips/ClipSampling.h"
#include "engine/animation/controller/AnimatorController.h"
#include "engine/animation/controller/ControllerBuilder.h"
#include "engine/animation/controller/ControllerInstance.h"
#include "engine/animation/controller/StateMachine.h"
#include "engine/animation/director/AffineJobRanges.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "engine/core/hash/Crc32.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/player/PlayerClasses.h"

using namespace controllerdesc;
using anivex::memory::AnivexAllocator;
using anivex::memory::ChainedAllocator;

namespace
{
constexpr int kObjects = 1000;
constexpr int kCurves = 10;
// Objects per job: about 3 microseconds of work each, so a frame is 32 jobs,
// four or more per thread, and a thread that is descheduled on a shared
// machine leaves its share to the others instead of holding up the frame.
constexpr int kBatch = 32;

AnimationCurve MakeCurve(int seed)
{
    AnimationCurve c;
    for (int k = 0; k < 5; ++k)
    {
        Keyframe key;
        key.time = float(k) * 0.5f;
        key.value = std::sin(float(seed * 7 + k));
        key.inSlope = key.outSlope = std::cos(float(seed + k));
        c.GetKeysForEditing().push_back(key);
    }
    return c;
}

// States A and B playing clips 0 and 1, a transition each way on "b".
Controller TwoStateController()
{
    Controller d;
    d.parameters = {{"b", kValueBool}};
    StateMachine sm;
    State a, b;
    a.name = "A";
    b.name = "B";
    a.tree.resize(1);
    a.tree[0].clip = 0;
    b.tree.resize(1);
    b.tree[0].clip = 1;
    Transition toB, toA;
    toB.destination = 1;
    toB.conditions = {{kConditionIf, "b"}};
    toA.destination = 0;
    toA.conditions = {{kConditionIfNot, "b"}};
    a.transitions = {toB};
    b.transitions = {toA};
    sm.states = {a, b};
    d.stateMachines.push_back(sm);
    d.layers.push_back(Layer{"Base", 0, 1, 0});
    return d;
}

using NoMessages = StateMachineBehaviourPlayer;

struct Scene
{
    ChainedAllocator blob{1 << 16, kMemAnimation};
    AnivexAllocator heap{kMemAnimation};
    std::vector<AnimationCurve> curves[2];
    ClipMuscleConstant* clips[2] = {};
    float lengths[2] = {};
    ControllerConstant* controller = nullptr;
    NoMessages sender;
    float timing[1] = {1};

    // Whole lines each: the pose is written every frame, and objects of two
    // jobs must not share a line.
    struct alignas(64) Object
    {
        // The runtime's state: values, triggers, request, state machine and
        // the clips' sampling state, in one block.
        ControllerInstance* instance = nullptr;
        float pose[kCurves] = {};
        // The plain loop's state: which clip plays and its clock.
        int playing = 0;
        float time = 0;
        AnimationCurve::Cache caches[kCurves];
    };
    std::vector<Object> objects;
    // Each side's frame count lives with the scene, so every run and
    // repetition carries on the same 120-frame cycle of parameter flips
    // instead of starting it again against objects already in another state.
    int frame = 0;
    int plainFrame = 0;

    Scene()
    {
        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < kCurves; ++i)
                curves[c].push_back(MakeCurve(c * kCurves + i));
            std::vector<ClipCurveGroup> groups(kCurves);
            for (int i = 0; i < kCurves; ++i)
            {
                groups[i].binding.attribute = uint32_t(i + 1);
                groups[i].curves[0] = &curves[c][i];
            }
            dynamic_array<GenericBinding> bindings;
            clips[c] = CompileClipMuscleConstant(groups.data(), kCurves, blob, bindings);
            lengths[c] = clips[c]->m_StopTime - clips[c]->m_StartTime;
        }
        controller = BuildControllerConstant(TwoStateController(), blob);
        objects.resize(kObjects);
        const Clip* clipData[2] = {clips[0]->m_Clip.Get(), clips[1]->m_Clip.Get()};
        // One block per animator, as the Animator component makes its
        // controller's records.
        for (Object& o : objects)
        {
            o.instance = CreateControllerInstance(*controller, clipData, 2, heap);
            if (!o.instance)
                std::abort();
            StateMachineInput in = Input(o, 0, 1);
            InitializeStateMachine(*controller->m_StateMachineArray[0], in, *o.instance->machines[0]);
        }
    }

    StateMachineInput Input(Object& o, float dt, int first)
    {
        StateMachineInput in;
        in.deltaTime = dt;
        in.clips = BlendTreeClipLengths{lengths, 2};
        in.values = o.instance->values;
        in.timingWeights = timing;
        in.request = &o.instance->requests[0];
        in.firstEvaluation = first;
        in.sender = &sender;
        return in;
    }

    // Our runtime: update, then sample every weighted clip and blend.
    void UpdateObject(Object& o, int frame, float dt)
    {
        ControllerInstance& instance = *o.instance;
        instance.values->m_BoolValues[0] = (frame / 60) % 2 == 1;
        EvaluateStateMachine(*controller->m_StateMachineArray[0], Input(o, dt, 2), *instance.machines[0]);
        ResetConsumedTriggers(*instance.values, instance.triggersConsumed);
        for (float& v : o.pose)
            v = 0;
        MotionSetMixer& mixer = instance.machines[0]->workspace.mixers[0];
        for (int side = 0; side < 2; ++side)
        {
            const float sideWeight = mixer.weights[side];
            if (sideWeight <= 0)
                continue;
            const StateMixer& sm = *mixer.sides[side];
            for (uint32_t i = 0; i < sm.capacity; ++i)
            {
                const StateClipInput& input = sm.inputs[i];
                if (input.weight <= 0 || input.clipIndex > 1)
                    continue;
                const Clip& clip = *clips[input.clipIndex]->m_Clip;
                const float length = lengths[input.clipIndex];
                const float t = length > 0 ? std::fmod(input.localTime, length) : 0.0f;
                SampleClipCurves(clip, t, *instance.clipMemories[input.clipIndex],
                                 *instance.clipOutputs[input.clipIndex]);
                const float w = sideWeight * input.weight;
                const float* values = instance.clipOutputs[input.clipIndex]->values;
                for (int c = 0; c < kCurves; ++c)
                    o.pose[c] += w * values[c];
            }
        }
    }

    // The plain loop: the same curves of the playing clip, keyframe search each.
    void PlainObject(Object& o, int frame, float dt)
    {
        const int playing = (frame / 60) % 2;
        if (playing != o.playing)
        {
            o.playing = playing;
            o.time = 0;
        }
        o.time = std::fmod(o.time + dt, lengths[playing]);
        for (int c = 0; c < kCurves; ++c)
            o.pose[c] = curves[playing][c].Evaluate(o.time, &o.caches[c]);
    }
};

Scene& GetScene()
{
    static Scene s_Scene;
    return s_Scene;
}

struct FrameJob
{
    Scene* scene;
    int frame;
    bool plain;
};

void RunBatch(void* userData, unsigned index)
{
    FrameJob* job = static_cast<FrameJob*>(userData);
    const int first = int(index) * kBatch;
    for (int i = first; i < first + kBatch && i < kObjects; ++i)
    {
        if (job->plain)
            job->scene->PlainObject(job->scene->objects[i], job->frame, 1.0f / 60.0f);
        else
            job->scene->UpdateObject(job->scene->objects[i], job->frame, 1.0f / 60.0f);
    }
}

// Threads taking part, the waiting main thread included: the job system is
// restarted with one worker fewer whenever the count changes, so one run
// gives the speed-up at 1, 2, 4 and 8 threads against the same scene. 0 stops
// it: the one-thread cases run with no job system at all, as they do when
// they come first, also when the repetitions are interleaved and a job
// system case ran before them.
void UseThreads(int threads)
{
    static int s_Threads = 0;
    if (threads == s_Threads)
        return;
    if (s_Threads != 0)
    {
        StopJobWorkers();
        ShutdownJobSystem();
    }
    if (threads > 0)
        InitializeJobSystem(threads - 1);
    s_Threads = threads;
}

void BM_Animators_OneThread(benchmark::State& state)
{
    UseThreads(0);
    Scene& s = GetScene();
    for (auto _ : state)
    {
        for (Scene::Object& o : s.objects)
            s.UpdateObject(o, s.frame, 1.0f / 60.0f);
        ++s.frame;
        benchmark::DoNotOptimize(s.objects[0].pose[0]);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_PlainCurveLoop_OneThread(benchmark::State& state)
{
    UseThreads(0);
    Scene& s = GetScene();
    for (auto _ : state)
    {
        for (Scene::Object& o : s.objects)
            s.PlainObject(o, s.plainFrame, 1.0f / 60.0f);
        ++s.plainFrame;
        benchmark::DoNotOptimize(s.objects[0].pose[0]);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void RunJobs(benchmark::State& state, bool plain)
{
    UseThreads(int(state.range(0)));
    Scene& s = GetScene();
    int& frame = plain ? s.plainFrame : s.frame;
    FrameJob job{&s, frame, plain};
    const double cpuStart = ProcessCpuSeconds();
    for (auto _ : state)
    {
        JobTicket ticket;
        SubmitParallelJob(ticket, &RunBatch, &job, (kObjects + kBatch - 1) / kBatch);
        WaitForJobTicket(ticket);
        ++job.frame;
    }
    frame = job.frame;
    benchmark::DoNotOptimize(s.objects[size_t(job.frame) % kObjects].pose[0]);
    // CPU of every thread of the process per frame: against the one-thread
    // figure it gives the work the split adds, which a loaded machine's wall
    // clock cannot show.
    state.counters["process_cpu_us"] =
        benchmark::Counter((ProcessCpuSeconds() - cpuStart) * 1e6 / double(state.iterations()));
    state.SetItemsProcessed(state.iterations() * kObjects);
}

// ---- the component case

float FrameDelta()
{
    return 1.0f / 60.0f;
}

struct ComponentScene
{
    AnimationClip* clips[2] = {};
    AnimatorController* controller = nullptr;
    std::vector<Animator*> animators;
    uint32_t parameter = ComputeCrc32("b", 1);
    int frame = 0;

    ComponentScene()
    {
        RegisterAllNativeClasses();
        RegisterPlayerClasses();
        RegisterAnimationClasses();
        TypeRegistry::BuildRuntimeTypeIndices();
        RegisterGameManagerClasses();
        TypeRegistry::InitializeAllClasses();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
        InitializePlayableSystem();
        GetDirectorHostServices().frameDeltaTime = &FrameDelta;
        // The clips hold the core case's curves, as float curves of a
        // script's fields: evaluated and blended into the pose every frame.
        // No script is attached, so nothing outside the animator receives them.
        for (int c = 0; c < 2; ++c)
        {
            clips[c] = CreateObjectFromCode<AnimationClip>();
            for (int i = 0; i < kCurves; ++i)
            {
                FloatCurve f;
                f.curve = MakeCurve(c * kCurves + i);
                f.attribute = CoreString(("value" + std::to_string(i)).c_str());
                f.classID = kClassID_NovaBehaviour;
                clips[c]->m_FloatCurves.push_back(f);
            }
            clips[c]->BuildMuscleClipFromCurves(true);
        }
        controller = CreateObjectFromCode<AnimatorController>();
        controller->SetControllerConstant(BuildControllerConstant(TwoStateController(), controller->GetAllocator()),
                                          1024);
        controller->m_AnimationClips.push_back(PPtr<AnimationClip>(clips[0]));
        controller->m_AnimationClips.push_back(PPtr<AnimationClip>(clips[1]));
        for (int i = 0; i < kObjects; ++i)
        {
            GameObject* go = CreateGameObject("Animated", "Transform", nullptr);
            Animator* a = static_cast<Animator*>(AddComponent(*go, &Animator::s_TypeRecord, nullptr, nullptr));
            a->SetController(controller);
            animators.push_back(a);
        }
        Frame(); // the graphs start
    }

    void Frame()
    {
        const bool b = (frame / 60) % 2 == 1;
        if (frame % 60 == 0)
            for (Animator* a : animators)
                a->SetBoolById(parameter, b);
        gFrameSteps.directorPreFrame();
        gFrameSteps.directorStage2();
        gFrameSteps.directorStage3();
        gFrameSteps.directorStage4();
        gFrameSteps.directorUpdate();
        gFrameSteps.directorLateStages();
        ++frame;
    }
};

ComponentScene& GetComponentScene()
{
    static ComponentScene s_Scene;
    return s_Scene;
}

void RunComponentFrames(benchmark::State& state)
{
    ComponentScene& scene = GetComponentScene();
    const double cpuStart = ProcessCpuSeconds();
    for (auto _ : state)
        scene.Frame();
    state.counters["process_cpu_us"] =
        benchmark::Counter((ProcessCpuSeconds() - cpuStart) * 1e6 / double(state.iterations()));
    // The share of animators in state B at the end: it follows the parameter,
    // which shows the machines ran.
    const uint32_t b = ComputeCrc32("B", 1);
    int inB = 0;
    for (Animator* a : scene.animators)
        inB += a->GetControllerPlayable()->GetCurrentStateNameID(0) == b ? 1 : 0;
    state.counters["in_state_B"] = double(inB) / kObjects;
    state.counters["parameter_b"] = double((scene.frame - 1) / 60 % 2);
    state.SetItemsProcessed(state.iterations() * kObjects);
}

// Before any job system: every pass runs on this thread.
void BM_AnimatorComponents_OneThread(benchmark::State& state)
{
    UseThreads(0);
    RunComponentFrames(state);
}

// The director's passes hand the animators to the job workers in ranges.
void BM_AnimatorComponents_JobSystem(benchmark::State& state)
{
    UseThreads(int(state.range(0)));
    RunComponentFrames(state);
}

void BM_Animators_JobSystem(benchmark::State& state)
{
    RunJobs(state, false);
}

// ---- the hand-out's ceiling

// 1,000 items of arithmetic alone, each on a line of its own that no other
// item touches, about as long as an animator's update, handed out as the
// animators are (blocks kept by their threads, pieces taken from others at
// the end). Nothing is shared and nothing waits on memory, so its speed-up at
// 8 threads is the most the machine and the hand-out give a frame of this
// length; on a virtual machine whose host takes processors from it, that can
// be far below 8, and the animators' speed-up is read against it.
struct alignas(64) ArithmeticItem
{
    double a = 1, b = 2;
};

void ArithmeticRange(void* userData, const JobRange& r)
{
    ArithmeticItem* items = static_cast<ArithmeticItem*>(userData);
    for (int i = r.startIndex; i < r.startIndex + r.count; ++i)
    {
        double a = items[i].a, b = items[i].b;
        for (int k = 0; k < 60; ++k)
        {
            a = a * 0.999999 + 0.5;
            b = b * 1.000001 - 0.25;
        }
        items[i].a = a;
        items[i].b = b;
    }
}

void BM_HandOutArithmetic(benchmark::State& state)
{
    UseThreads(int(state.range(0)));
    static std::vector<ArithmeticItem> s_Items(kObjects);
    AffineJobRanges ranges;
    for (auto _ : state)
    {
        ranges.Split(kObjects, kMinItemsPerAffineJob);
        ranges.Run(&ArithmeticRange, s_Items.data());
    }
    benchmark::DoNotOptimize(s_Items[0].a);
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_PlainCurveLoop_JobSystem(benchmark::State& state)
{
    RunJobs(state, true);
}

// ---- the ratios

// The processor time the host took back from this machine (steal) and the
// total so far, in ticks, from the first line of /proc/stat; false where it
// cannot be read.
bool ReadProcessorTicks(double& steal, double& total)
{
    std::FILE* f = std::fopen("/proc/stat", "r");
    if (f == nullptr)
        return false;
    char name[8] = {};
    unsigned long long v[8] = {};
    const int n = std::fscanf(f, "%7s %llu %llu %llu %llu %llu %llu %llu %llu", name, &v[0], &v[1], &v[2], &v[3], &v[4],
                              &v[5], &v[6], &v[7]);
    std::fclose(f);
    if (n != 9 || std::strcmp(name, "cpu") != 0)
        return false;
    steal = double(v[7]);
    total = 0;
    for (unsigned long long t : v)
        total += double(t);
    return true;
}

// The console's report, followed by the ratios the benchmark is read by, each
// worked out from two cases of this run: a case's median where it ran
// repeatedly, else its one measurement. A ratio whose cases were filtered out
// is left out.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Coloured on a terminal only, counters beside each line, as the
    // library's own console report.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None)
    {
        m_HaveTicks = ReadProcessorTicks(m_StealAtStart, m_TotalAtStart);
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            if (run.error_occurred)
                continue;
            const std::string key =
                run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.run_type == Run::RT_Aggregate)
            {
                if (run.aggregate_name == "median")
                    m_Medians[key] = seconds;
            }
            else
                m_Times[key].push_back(seconds);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::ostream& out = GetOutputStream();
        out << "\nRatios of this run's times (a case's median where it was repeated):\n";
        Ratio(out, "components against the plain loop, 1 thread (goal: at most 2x)", "BM_AnimatorComponents_OneThread",
              "BM_PlainCurveLoop_OneThread");
        Ratio(out, "core path against the plain loop, 1 thread", "BM_Animators_OneThread",
              "BM_PlainCurveLoop_OneThread");
        Ratio(out, "components, 8 threads against 1 (goal: at least 4x)", "BM_AnimatorComponents_OneThread",
              "BM_AnimatorComponents_JobSystem/8");
        Ratio(out, "core path in jobs, 8 threads against 1", "BM_Animators_OneThread", "BM_Animators_JobSystem/8");
        Ratio(out, "plain loop in jobs, 8 threads against 1", "BM_PlainCurveLoop_OneThread",
              "BM_PlainCurveLoop_JobSystem/8");
        Ratio(out, "hand-out ceiling, 8 threads against 1", "BM_HandOutArithmetic/1", "BM_HandOutArithmetic/8");
        Ratio(out, "components against the plain loop, both at 8 threads", "BM_AnimatorComponents_JobSystem/8",
              "BM_PlainCurveLoop_JobSystem/8");
        double steal = 0, total = 0;
        if (m_HaveTicks && ReadProcessorTicks(steal, total) && total > m_TotalAtStart)
        {
            char line[96];
            std::snprintf(line, sizeof(line), "%.1f%%", 100.0 * (steal - m_StealAtStart) / (total - m_TotalAtStart));
            out << "  processor time the host took back during the run: " << line << "\n";
        }
    }

private:
    // The case's time in seconds, or 0 when it did not run.
    double TimeOf(const std::string& key) const
    {
        if (auto m = m_Medians.find(key); m != m_Medians.end())
            return m->second;
        auto t = m_Times.find(key);
        if (t == m_Times.end() || t->second.empty())
            return 0;
        std::vector<double> times = t->second;
        std::sort(times.begin(), times.end());
        const size_t n = times.size();
        return n % 2 == 1 ? times[n / 2] : 0.5 * (times[n / 2 - 1] + times[n / 2]);
    }

    void Ratio(std::ostream& out, const char* what, const char* slower, const char* faster) const
    {
        const double a = TimeOf(slower);
        const double b = TimeOf(faster);
        if (a <= 0 || b <= 0)
            return;
        char line[64];
        std::snprintf(line, sizeof(line), "%.2fx (%.1f / %.1f us)", a / b, a * 1e6, b * 1e6);
        out << "  " << what << ": " << line << "\n";
    }

    std::map<std::string, double> m_Medians;
    std::map<std::string, std::vector<double>> m_Times;
    double m_StealAtStart = 0;
    double m_TotalAtStart = 0;
    bool m_HaveTicks = false;
};

// Whether the command line asks for another format than the console's, which
// then reports alone.
bool OtherFormatAsked(int argc, char** argv)
{
    const char* flag = "--benchmark_format=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0 &&
            std::strcmp(argv[i] + std::strlen(flag), "console") != 0)
            return true;
    return false;
}
} // namespace

BENCHMARK(BM_Animators_OneThread);
BENCHMARK(BM_PlainCurveLoop_OneThread);
BENCHMARK(BM_AnimatorComponents_OneThread);
BENCHMARK(BM_Animators_JobSystem)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime();
BENCHMARK(BM_PlainCurveLoop_JobSystem)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime();
BENCHMARK(BM_AnimatorComponents_JobSystem)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime();
BENCHMARK(BM_HandOutArithmetic)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime();

// Every case warms up first (caches, the workers of a job system just started,
// the first frames' bindings) and then runs for a second, which covers many
// 120-frame cycles, so the cycle's transition frames weigh the same in every
// run. Given as defaults ahead of the command line, which may override them,
// so that the cases keep their names. The console's report ends with the
// ratios against the plain loop and the speed-ups; another format (JSON, CSV)
// reports the times alone.
int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    char minTime[] = "--benchmark_min_time=1";
    char warmUp[] = "--benchmark_min_warmup_time=0.25";
    args.insert(args.begin() + (argc > 0 ? 1 : 0), {minTime, warmUp});
    int count = int(args.size());
    const bool otherFormat = OtherFormatAsked(count, args.data());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    if (otherFormat)
        benchmark::RunSpecifiedBenchmarks();
    else
    {
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
    }
    benchmark::Shutdown();
    return 0;
}
