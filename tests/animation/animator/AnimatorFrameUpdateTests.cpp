// The animators' frame passes over a batch, with the work of the animators
// spread over the job workers in ranges: the frames must not depend on how
// many workers share them, two animators on one hierarchy are written back by
// one job, and the changes of the written transforms still reach the systems
// that watch them. The passes keep their batches from frame to frame; a
// change of what a batch was built from between two frames must still take
// effect at the next one.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "Runtime/Nova/objects/ScriptingDestroy.h"
#include "engine/animation/animator/Animator.h"
#include "engine/animation/animator/AnimatorFrameUpdate.h"
#include "engine/animation/controller/ControllerBuilder.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "engine/core/hash/Crc32.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/objects/transform/TransformChangeDispatch.h"
#include "tests/animation/animator/AnimatorTestControllers.h"

using namespace controllerdesc;
using namespace animatortest;

namespace
{
constexpr float kDelta = 0.1f;

// A clip that moves the transform at `path` from `from` at `speed` units a
// second along `axis` for one second (linear: both slopes are the speed).
AnimationClip* MovingClip(const char* path, Vector3f from, Vector3f velocity)
{
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    Vector3Curve move;
    move.path = path;
    move.curve.GetKeysForEditing().push_back(Key(0, from, velocity));
    move.curve.GetKeysForEditing().push_back(Key(1, from + velocity, velocity));
    clip->m_PositionCurves.push_back(move);
    clip->BuildMuscleClipFromCurves(true);
    return clip;
}

// Idle (clip 0) and Walk (clip 1), switched by the bool "walk" at once.
AnimatorController* TwoStateController(AnimationClip* idle, AnimationClip* walk)
{
    return BoolSwitchedController("walk", "Idle", "Walk", 0, idle, walk);
}

void Frame()
{
    gFrameSteps.directorPreFrame();
    gFrameSteps.directorStage2();
    gFrameSteps.directorStage3();
    gFrameSteps.directorStage4();
    gFrameSteps.directorUpdate();
    gFrameSteps.directorLateStages();
}

// Heroes with a Body and, below it, an Arm. The hero's animator holds the
// body at x 5 (Idle) or walks it along x at 2 units a second (Walk); every
// fourth hero's body has an animator of its own that lifts the arm along y at
// 1 unit a second (or holds it at y 3): two animators on one hierarchy.
class AnimatorFrameUpdateTest : public ::testing::Test
{
protected:
    static constexpr int kHeroes = 40;

    void SetUp() override
    {
        InitializePlayableSystem();
        GetDirectorHostServices() = DirectorHostServices();
        GetDirectorHostServices().frameDeltaTime = [] { return kDelta; };
        idle = MovingClip("Body", Vector3f(5, 0, 0), Vector3f(0, 0, 0));
        walk = MovingClip("Body", Vector3f(0, 0, 0), Vector3f(2, 0, 0));
        hold = MovingClip("Arm", Vector3f(0, 3, 0), Vector3f(0, 0, 0));
        lift = MovingClip("Arm", Vector3f(0, 0, 0), Vector3f(0, 1, 0));
        heroController = TwoStateController(idle, walk);
        armController = TwoStateController(hold, lift);
    }
    void TearDown() override
    {
        for (AnimatorController* c : {heroController, armController})
            Object::DestroyObject(c);
        for (AnimationClip* c : {idle, walk, hold, lift})
            Object::DestroyObject(c);
        CleanupPlayableSystem();
        GetDirectorHostServices() = DirectorHostServices();
    }

    struct Hero
    {
        GameObject* root = nullptr;
        Transform* body = nullptr;
        Transform* arm = nullptr;
        Animator* animator = nullptr;
        Animator* armAnimator = nullptr;
    };

    std::vector<Hero> MakeHeroes()
    {
        std::vector<Hero> heroes(kHeroes);
        for (int i = 0; i < kHeroes; ++i)
        {
            Hero& h = heroes[size_t(i)];
            h.root = CreateGameObject("Hero", "Transform", nullptr);
            GameObject* body = CreateGameObject("Body", "Transform", nullptr);
            GameObject* arm = CreateGameObject("Arm", "Transform", nullptr);
            h.body = body->QueryComponent<Transform>();
            h.arm = arm->QueryComponent<Transform>();
            h.body->SetParent(h.root->QueryComponent<Transform>());
            h.arm->SetParent(h.body);
            h.animator = static_cast<Animator*>(AddComponent(*h.root, &Animator::s_TypeRecord, nullptr, nullptr));
            h.animator->SetController(heroController);
            if (i % 4 == 0)
            {
                h.armAnimator = static_cast<Animator*>(AddComponent(*body, &Animator::s_TypeRecord, nullptr, nullptr));
                h.armAnimator->SetController(armController);
            }
        }
        return heroes;
    }

    void DestroyHeroes(std::vector<Hero>& heroes)
    {
        for (Hero& h : heroes)
            DestroyImmediateChecked(h.root);
        GetPlayableGraphRegistry().ProcessCommands();
    }

    // Ten frames; odd heroes start walking at the third, arms lift on every
    // eighth hero. The positions of every body and arm after each frame.
    // `scriptedGraph` adds an animator whose controller may call scripts, so
    // that its graph is evaluated on the main thread: the heroes' graphs are
    // then evaluated in a hand-out of their own before the animators' update,
    // instead of each in the update's job right before its animator.
    std::vector<float> RunFrames(int workers, bool scriptedGraph = false)
    {
        InitializeJobSystem(workers);
        std::vector<Hero> heroes = MakeHeroes();
        GameObject* scripted = nullptr;
        AnimatorController* scriptedController = nullptr;
        if (scriptedGraph)
        {
            scriptedController = TwoStateController(idle, walk);
            scriptedController->m_MultiThreadedStateMachine = false;
            scripted = CreateGameObject("Scripted", "Transform", nullptr);
            static_cast<Animator*>(AddComponent(*scripted, &Animator::s_TypeRecord, nullptr, nullptr))
                ->SetController(scriptedController);
        }
        std::vector<float> trace;
        for (int f = 0; f < 10; ++f)
        {
            if (f == 2)
                for (int i = 0; i < kHeroes; ++i)
                {
                    if (i % 2 == 1)
                        heroes[size_t(i)].animator->SetBoolById(Id("walk"), true);
                    if (i % 8 == 0)
                        heroes[size_t(i)].armAnimator->SetBoolById(Id("walk"), true);
                }
            Frame();
            EXPECT_EQ(GetPlayableGraphRegistry().IsPhaseFused(3), !scriptedGraph) << "frame " << f;
            for (const Hero& h : heroes)
                for (const Transform* t : {h.body, h.arm})
                {
                    const Vector3f p = t->GetLocalPosition();
                    trace.insert(trace.end(), {p.x, p.y, p.z});
                }
        }
        if (scripted != nullptr)
            DestroyImmediateChecked(scripted);
        DestroyHeroes(heroes);
        if (scriptedController != nullptr)
            Object::DestroyObject(scriptedController);
        StopJobWorkers();
        ShutdownJobSystem();
        return trace;
    }

    AnimationClip* idle = nullptr;
    AnimationClip* walk = nullptr;
    AnimationClip* hold = nullptr;
    AnimationClip* lift = nullptr;
    AnimatorController* heroController = nullptr;
    AnimatorController* armController = nullptr;
};

TEST_F(AnimatorFrameUpdateTest, TheFramesDoNotDependOnTheNumberOfWorkers)
{
    const std::vector<float> alone = RunFrames(0);
    // 40 heroes, two transforms each, three floats, ten frames.
    ASSERT_EQ(alone.size(), size_t(kHeroes) * 2 * 3 * 10);
    auto at = [&](int frame, int hero, int transform, int axis)
    { return alone[size_t(((frame * kHeroes + hero) * 2 + transform) * 3 + axis)]; };
    // The scene moved as the controllers say: idle bodies at x 5, walking
    // ones 0.2 further each frame (2 units a second, 0.1 s frames), held arms
    // at y 3 and lifted ones 0.1 higher each frame; arms without an animator
    // of their own stay where they were made.
    EXPECT_FLOAT_EQ(at(9, 0, 0, 0), 5.0f);
    EXPECT_NEAR(at(9, 1, 0, 0) - at(8, 1, 0, 0), 0.2f, 1e-4f);
    EXPECT_NEAR(at(9, 1, 0, 0) - at(5, 1, 0, 0), 0.8f, 1e-4f);
    EXPECT_FLOAT_EQ(at(9, 4, 1, 1), 3.0f);
    EXPECT_NEAR(at(9, 8, 1, 1) - at(7, 8, 1, 1), 0.2f, 1e-4f);
    EXPECT_FLOAT_EQ(at(9, 1, 1, 1), 0.0f);

    for (int workers : {1, 7})
        for (bool scriptedGraph : {false, true})
        {
            const std::vector<float> shared = RunFrames(workers, scriptedGraph);
            ASSERT_EQ(shared.size(), alone.size());
            for (size_t i = 0; i < alone.size(); ++i)
                ASSERT_EQ(shared[i], alone[i])
                    << "value " << i << " with " << workers << " workers" << (scriptedGraph ? ", unfused" : "");
        }
}

// An animator's graph only advances its playables' times, so it is evaluated
// on the job workers unless its controller's state machines may call scripts.
TEST_F(AnimatorFrameUpdateTest, GraphsGoToTheWorkersUnlessTheirControllerCallsScripts)
{
    struct Case
    {
        bool heroesMultiThreaded;
        size_t threaded, main; // 40 hero graphs, 10 arm graphs (every fourth hero)
    };
    const Case cases[] = {{true, 50, 0}, {false, 10, 40}};
    for (const Case& c : cases)
    {
        heroController->m_MultiThreadedStateMachine = c.heroesMultiThreaded;
        InitializeJobSystem(3);
        std::vector<Hero> heroes = MakeHeroes();
        Frame();
        Frame();
        size_t threaded = 0, main = 0;
        for (int p = 0; p < kDirectorPhaseCount; ++p)
        {
            threaded += GetPlayableGraphRegistry().ThreadedEntries(p).size();
            main += GetPlayableGraphRegistry().MainEntries(p).size();
        }
        EXPECT_EQ(threaded, c.threaded) << c.heroesMultiThreaded;
        EXPECT_EQ(main, c.main) << c.heroesMultiThreaded;
        // Either way the bodies are where the idle state holds them.
        EXPECT_FLOAT_EQ(heroes[1].body->GetLocalPosition().x, 5.0f);
        DestroyHeroes(heroes);
        StopJobWorkers();
        ShutdownJobSystem();
    }
}

TEST_F(AnimatorFrameUpdateTest, WrittenTransformsReachTheSystemsThatWatchThem)
{
    InitializeJobSystem(3);
    std::vector<Hero> heroes = MakeHeroes();
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    const TransformChangeSystemID moved = dispatch.RegisterSystem(kInterestPosition);
    for (const Hero& h : heroes)
        dispatch.SetSystemInterested(h.body->GetTransformAccess(), moved, true);
    Frame(); // the graphs start; every body goes to x 5
    Frame();
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dispatch.GetChangedTransforms(moved, changed);
    changed.clear();
    // Only the heroes told to walk move their bodies in the next frame.
    heroes[3].animator->SetBoolById(Id("walk"), true);
    heroes[17].animator->SetBoolById(Id("walk"), true);
    Frame();
    Frame();
    dispatch.GetChangedTransforms(moved, changed);
    std::set<const Transform*> bodies;
    for (const TransformAccess& a : changed)
        for (const Hero& h : heroes)
            if (h.body->GetTransformAccess().hierarchy == a.hierarchy && h.body->GetTransformAccess().index == a.index)
                bodies.insert(h.body);
    EXPECT_EQ(changed.size(), 2u);
    EXPECT_EQ(bodies, (std::set<const Transform*>{heroes[3].body, heroes[17].body}));
    dispatch.UnregisterSystem(moved);
    DestroyHeroes(heroes);
    StopJobWorkers();
    ShutdownJobSystem();
}
// Between two frames an animator is disabled or enabled, given another
// controller, or loses the transform its clips drive: the next frame's passes
// see it. Bodies and arms are put off their poses first (x -1, y -1), so a
// written one shows its animator's value (an idle body x 5, a held arm y 3,
// a body of the other controller x 7) and one left alone keeps -1.
TEST_F(AnimatorFrameUpdateTest, ChangesBetweenFramesReachTheNextFrame)
{
    InitializeJobSystem(3);
    std::vector<Hero> heroes = MakeHeroes();
    Transform* heroFive = heroes[5].root->QueryComponent<Transform>();
    AnimationClip* seven = MovingClip("Body", Vector3f(7, 0, 0), Vector3f(0, 0, 0));
    AnimatorController* other = TwoStateController(seven, seven);
    struct Step
    {
        const char* what;
        std::function<void()> change;
        int hero;
        float bodyX, armY; // of that hero after the next frame
    };
    const Step steps[] = {
        {"disabled", [&] { heroes[1].animator->SetEnabled(false); }, 1, -1, -1},
        {"enabled again", [&] { heroes[1].animator->SetEnabled(true); }, 1, 5, -1},
        {"another controller", [&] { heroes[2].animator->SetController(other); }, 2, 7, -1},
        {"its body taken away", [&] { heroes[5].body->SetParent(nullptr); }, 5, -1, -1},
        {"its body given back", [&] { heroes[5].body->SetParent(heroFive); }, 5, 5, -1},
        {"its controller back", [&] { heroes[2].animator->SetController(heroController); }, 2, 5, -1},
        {"a held arm", [&] {}, 8, 5, 3},
    };
    Frame(); // the graphs start
    Frame();
    for (const Step& step : steps)
    {
        step.change();
        for (const Hero& h : heroes)
        {
            h.body->SetLocalPosition(Vector3f(-1, 0, 0));
            h.arm->SetLocalPosition(Vector3f(0, -1, 0));
        }
        Frame();
        const Hero& h = heroes[size_t(step.hero)];
        EXPECT_EQ(h.body->GetLocalPosition().x, step.bodyX) << step.what;
        EXPECT_EQ(h.arm->GetLocalPosition().y, step.armY) << step.what;
        // A hero nothing happened to is written as before (hero 3 has no
        // arm animator: its arm stays off).
        EXPECT_EQ(heroes[3].body->GetLocalPosition().x, 5.0f) << step.what;
        EXPECT_EQ(heroes[3].arm->GetLocalPosition().y, -1.0f) << step.what;
    }
    DestroyHeroes(heroes);
    Object::DestroyObject(other);
    Object::DestroyObject(seven);
    StopJobWorkers();
    ShutdownJobSystem();
}
// The update job keeps what the controller playable's handle and the output's
// handle resolve to while no handle can have stopped resolving; one that stops
// between two frames is seen at the next. A walking body moves 0.2 a frame
// (2 units a second, 0.1 s frames) from x 0 at the frame that switches; once
// no handle names the playable its pose is no longer evaluated, and the body
// is written where the last evaluation left it.
TEST_F(AnimatorFrameUpdateTest, APlayableWhoseHandleStopsResolvingIsNoLongerEvaluated)
{
    InitializeJobSystem(3);
    std::vector<Hero> heroes = MakeHeroes();
    Frame(); // the graphs start
    Frame();
    ASSERT_TRUE(GetPlayableGraphRegistry().IsPhaseFused(3));
    heroes[7].animator->SetBoolById(Id("walk"), true);
    const float walked[] = {0.0f, 0.2f, 0.4f};
    for (float x : walked)
    {
        Frame();
        EXPECT_NEAR(heroes[7].body->GetLocalPosition().x, x, 1e-5f);
    }
    AnimatorControllerPlayable* playable = heroes[7].animator->GetControllerPlayable();
    PlayableHandleNode* node = playable->GetHandle().node;
    InvalidatePlayableHandleNode(node);
    for (int f = 0; f < 2; ++f)
    {
        Frame();
        EXPECT_NEAR(heroes[7].body->GetLocalPosition().x, 0.4f, 1e-5f) << f;
        // The others walk on or stand as before.
        EXPECT_NEAR(heroes[9].body->GetLocalPosition().x, 5.0f, 1e-5f) << f;
    }
    // Named again (under a new version, so the output has lost it as a
    // source), so that the graph's clean-up finds it.
    node->target = playable;
    DestroyHeroes(heroes);
    StopJobWorkers();
    ShutdownJobSystem();
}
// A fused phase evaluates each graph with the delta of its update mode, found
// once per mode for a range of graphs, and hands the same delta to its
// animator. Game time gives 0.1 s a frame (as a float: 0.10000000149011612),
// unscaled time 0.25 s, the audio clock without audio nothing. The graphs
// start before the phase in their first frame, and a start's evaluation does
// not count as the frame's visit of a playable, so the first frame moves them
// on as well. A paused playable keeps its time, and so does one its output no
// longer has as its source; both move on again in the frame of their return.
TEST_F(AnimatorFrameUpdateTest, AFusedPhaseGivesEachGraphTheDeltaOfItsUpdateMode)
{
    GetDirectorHostServices().frameUnscaledDeltaTime = [] { return 0.25f; };
    InitializeJobSystem(3);
    std::vector<Hero> heroes = MakeHeroes();
    enum Kind
    {
        kGameTime,
        kUnscaled,
        kAudioClock,
        kPausedAfterTwo,
        kSourceGoneAfterTwo,
    };
    const double d = double(kDelta);
    struct Case
    {
        int hero;
        Kind kind;
        double graphDelta;
        double time[5]; // of the controller playable after frames 1 to 5
    };
    const Case cases[] = {
        {1, kGameTime, d, {d, 2 * d, 3 * d, 4 * d, 5 * d}},
        {2, kUnscaled, 0.25, {0.25, 0.5, 0.75, 1.0, 1.25}},
        {3, kAudioClock, 0.0, {0, 0, 0, 0, 0}},
        {5, kPausedAfterTwo, d, {d, 2 * d, 2 * d, 2 * d, 3 * d}},
        {6, kSourceGoneAfterTwo, d, {d, 2 * d, 2 * d, 2 * d, 3 * d}},
        {7, kUnscaled, 0.25, {0.25, 0.5, 0.75, 1.0, 1.25}},
        {9, kGameTime, d, {d, 2 * d, 3 * d, 4 * d, 5 * d}},
    };
    for (const Case& c : cases)
    {
        Animator& a = *heroes[size_t(c.hero)].animator;
        if (c.kind == kUnscaled)
            a.SetUpdateMode(kAnimatorUpdateUnscaled);
        if (c.kind == kAudioClock)
            a.GetGraphHandle().Resolve()->SetTimeUpdateMode(kDirectorUpdateDSPClock);
    }
    for (int f = 0; f < 5; ++f)
    {
        if (f == 2 || f == 4)
            for (const Case& c : cases)
            {
                Animator& a = *heroes[size_t(c.hero)].animator;
                AnimatorControllerPlayable* playable = a.GetControllerPlayable();
                if (c.kind == kPausedAfterTwo)
                    playable->SetPlayState(f == 2 ? kPlayStatePaused : kPlayStatePlaying);
                if (c.kind == kSourceGoneAfterTwo)
                    a.GetGraphHandle().Resolve()->GetOutput(0)->SetSourcePlayable(f == 2 ? nullptr : playable);
            }
        Frame();
        ASSERT_TRUE(GetPlayableGraphRegistry().IsPhaseFused(3)) << f;
        for (const Case& c : cases)
        {
            const Animator& a = *heroes[size_t(c.hero)].animator;
            EXPECT_DOUBLE_EQ(a.GetControllerPlayable()->GetTime(), c.time[f]) << c.hero << " frame " << f + 1;
            EXPECT_EQ(a.GetGraphHandle().Resolve()->GetLastDeltaTime(), c.graphDelta) << c.hero << " frame " << f + 1;
        }
    }
    DestroyHeroes(heroes);
    StopJobWorkers();
    ShutdownJobSystem();
}
} // namespace
