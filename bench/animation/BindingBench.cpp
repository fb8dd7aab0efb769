// 1,000 animators whose one-state controller plays a clip of two float
// curves, driving two native fields of their rect transform (its anchored x
// and y, found through the binding cache's field table of the class) against
// the same animators driving two float fields of a script on their object
// (found through the table of the script class). Both run the director's
// frame phases on one thread; the values change every frame, so every frame
// writes both fields and tells the target once.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Runtime/Nova/NovaManager.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/objects/ScriptingDestroy.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "engine/animation/animator/Animator.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/controller/AnimatorController.h"
#include "engine/animation/controller/ControllerBuilder.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/RectTransform.h"
#include "zaltro/register.h"

namespace BindingBench
{
// Target of the script variant. The two fields are reached by the names registered for them below,
// and the Scene constructor passes those same names to PairClip as curve attributes, so renaming
// one side alone leaves a curve without its field.
class AnimatedPair : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(AnimatedPair)
public:
    float a;
    float b;
};
} // namespace BindingBench

// The assembly name here is the one StartOnce hands to the NovaManager; the two strings have to
// stay equal.
ZALTRO_CLASS_NAMED(BindingBench::AnimatedPair, "BindingBench", "AnimatedPair", "AnimationBindingBench.dll",
                   zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("a", &BindingBench::AnimatedPair::a);
    c.Field("b", &BindingBench::AnimatedPair::b);
}

namespace
{
constexpr int kObjects = 1000;

// A fixed step instead of a measured one, so every run samples the clip at the same times: 120
// frames of 1/60 s go once through the two-second clip.
float FrameDelta()
{
    return 1.0f / 60.0f;
}

// The work sits in the initializer of a function-local static, so it runs on the first call and
// later Scenes pass straight through. The library may call a benchmark function several times
// while it looks for an iteration count, and each call builds a Scene.
void StartOnce()
{
    static bool started = []
    {
        RegisterAllNativeClasses();
        RegisterNovaClasses();
        RegisterAnimationClasses();
        // Follows the three registration calls, so that the types they add are present when the
        // indices are built.
        TypeRegistry::BuildRuntimeTypeIndices();
        TypeRegistry::InitializeAllClasses();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
        const char* argv[] = {""};
        InitializeScriptingRuntime(CoreString("Managed"), CoreString("Managed"), 1, argv);
        NovaManager* manager = CreateObjectFromCode<NovaManager>();
        // The second array holds one entry per assembly name; adding a name means raising its
        // count of 3 as well.
        manager->SetAssemblies({CoreString("OrvexEngine.dll"), CoreString("OrvexEngine.CoreModule.dll"),
                                CoreString("AnimationBindingBench.dll")},
                               dynamic_array<int32_t>(3, 0, kMemDynamicArray));
        manager->AwakeAfterLoad(kAwakeLoadedFromFile);
        InitializePlayableSystem();
        GetDirectorHostServices().frameDeltaTime = &FrameDelta;
        return true;
    }();
    (void)started;
}

// Two curves rising over a looping two-second clip, on the class's fields.
AnimationClip* PairClip(int32_t classID, const char* first, const char* second)
{
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    // Tells the two curves apart: the first climbs from 0 to 2 with slope 1, the second from 0 to
    // 4 with slope 2.
    int n = 0;
    for (const char* name : {first, second})
    {
        FloatCurve f;
        for (float t : {0.0f, 2.0f})
        {
            Keyframe k;
            k.time = t;
            k.value = t * float(1 + n);
            // Slopes equal to the rise between the keys make the segment a straight line, so the
            // value moves by the same amount each frame and never rests.
            k.inSlope = k.outSlope = float(1 + n);
            f.curve.GetKeysForEditing().push_back(k);
        }
        f.attribute = CoreString(name);
        f.classID = classID;
        clip->m_FloatCurves.push_back(f);
        ++n;
    }
    // Has to come after the loop, since it builds from the curves collected in m_FloatCurves.
    clip->BuildMuscleClipFromCurves(true);
    return clip;
}

AnimatorController* OneState(AnimationClip* clip)
{
    using namespace controllerdesc;
    Controller d;
    State s;
    s.name = "Play";
    s.tree.resize(1);
    // An index into the controller's m_AnimationClips; the push_back further down puts the clip in
    // slot 0.
    s.tree[0].clip = 0;
    StateMachine sm;
    sm.states = {s};
    d.stateMachines.push_back(sm);
    d.layers.push_back(Layer{"Base", 0, 1, 0});
    AnimatorController* controller = CreateObjectFromCode<AnimatorController>();
    controller->SetControllerConstant(BuildControllerConstant(d, controller->GetAllocator()), 1024);
    controller->m_AnimationClips.push_back(PPtr<AnimationClip>(clip));
    return controller;
}

// One whole director frame. The phases are called through the gFrameSteps table in this fixed
// order, and StartOnce must have run before.
void Frame()
{
    gFrameSteps.directorPreFrame();
    gFrameSteps.directorStage2();
    gFrameSteps.directorStage3();
    gFrameSteps.directorStage4();
    gFrameSteps.directorUpdate();
    gFrameSteps.directorLateStages();
}

// Owns everything one run animates: all the animators share one controller and one clip, which are
// created first and destroyed last.
struct Scene
{
    AnimationClip* clip = nullptr;
    AnimatorController* controller = nullptr;
    std::vector<GameObject*> objects;
    std::vector<Animator*> animators;

    explicit Scene(bool script)
    {
        StartOnce();
        clip = script ? PairClip(kClassID_NovaBehaviour, "a", "b")
                      : PairClip(kClassID_RectTransform, "m_AnchoredPosition.x", "m_AnchoredPosition.y");
        controller = OneState(clip);
        for (int i = 0; i < kObjects; ++i)
        {
            GameObject* go = nullptr;
            if (script)
            {
                Ref<OrvexEngine::GameObject> managed =
                    zaltro::New<OrvexEngine::GameObject>(System::String::FromUtf8("Animated"));
                // The script is added before the first Frame, so its fields exist when the
                // animator looks for them.
                managed->AddComponent<BindingBench::AnimatedPair>();
                go = static_cast<GameObject*>(GetCachedPtrFromScriptingWrapper(managed.get()));
            }
            else
                go = CreateGameObject("Animated", "RectTransform", nullptr);
            Animator* a = static_cast<Animator*>(AddComponent(*go, &Animator::s_TypeRecord, nullptr, nullptr));
            a->SetController(controller);
            objects.push_back(go);
            animators.push_back(a);
        }
        // Done here to keep the start-up cost out of the timed loop, and because Run counts the
        // bound animators right after construction.
        Frame(); // the graphs start and the animators bind
    }
    ~Scene()
    {
        for (GameObject* go : objects)
            DestroyImmediateChecked(go);
        // Lets the registry work through its commands after the animators are gone, but while the
        // controller and clip still exist.
        GetPlayableGraphRegistry().ProcessCommands();
        Object::DestroyObject(controller);
        Object::DestroyObject(clip);
    }
};

void Run(benchmark::State& state, bool script)
{
    Scene scene(script);
    // Counted before timing starts. With all 1,000 bound the share reads 1.0; a single animator
    // without targets makes it 0.999, which shows that the run measured less work.
    int bound = 0;
    for (Animator* a : scene.animators)
        bound += a->HasPoseTargets() ? 1 : 0;
    for (auto _ : state)
        Frame();
    // Every animator found both of its fields.
    state.counters["bound_share"] = double(bound) / kObjects;
    // One item is one animator in one frame, so the item rate of the two variants can be compared
    // directly.
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_TwoNativeFields(benchmark::State& state)
{
    Run(state, false);
}

void BM_TwoScriptFields(benchmark::State& state)
{
    Run(state, true);
}
} // namespace

BENCHMARK(BM_TwoNativeFields)->MinTime(0.5);
BENCHMARK(BM_TwoScriptFields)->MinTime(0.5);
BENCHMARK_MAIN();
