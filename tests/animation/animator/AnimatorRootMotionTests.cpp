// Root motion of a generic animator: a looping clip that moves its root one
// unit per cycle moves the object by the clip's motion, frame by frame,
// through the wraps without a jump, turned by where the object faces; without
// root motion applied the root's own curves are written instead.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Nova/objects/ScriptingDestroy.h"
#include "engine/animation/animator/Animator.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "tests/animation/animator/AnimatorTestControllers.h"

using namespace animatortest;

namespace
{
float s_Step = 0.25f;

class RootMotionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializePlayableSystem();
        GetDirectorHostServices() = DirectorHostServices();
        GetDirectorHostServices().frameDeltaTime = [] { return s_Step; };
        // The walker's own transform goes from x = 0 to x = 1 in a second, looping.
        walk = CreateObjectFromCode<AnimationClip>();
        Vector3Curve move;
        move.path = "";
        move.curve.GetKeysForEditing().push_back(Key(0, Vector3f(0, 0, 0), Vector3f(1, 0, 0)));
        move.curve.GetKeysForEditing().push_back(Key(1, Vector3f(1, 0, 0), Vector3f(1, 0, 0)));
        walk->m_PositionCurves.push_back(move);
        walk->BuildMuscleClipFromCurves(true);
        controller = OneStateController(walk);
        walker = CreateGameObject("Walker", "Transform", nullptr);
        CoreString error;
        animator = static_cast<Animator*>(AddComponent(*walker, &Animator::s_TypeRecord, nullptr, &error));
        ASSERT_NE(animator, nullptr) << error.c_str();
    }
    void TearDown() override
    {
        DestroyImmediateChecked(walker);
        GetPlayableGraphRegistry().ProcessCommands();
        Object::DestroyObject(controller);
        Object::DestroyObject(walk);
        CleanupPlayableSystem();
        GetDirectorHostServices() = DirectorHostServices();
    }
    static void Frame()
    {
        gFrameSteps.directorPreFrame();
        gFrameSteps.directorStage2();
        gFrameSteps.directorStage3();
        gFrameSteps.directorStage4();
        gFrameSteps.directorUpdate();
        gFrameSteps.directorLateStages();
    }

    AnimationClip* walk = nullptr;
    AnimatorController* controller = nullptr;
    GameObject* walker = nullptr;
    Animator* animator = nullptr;
};
} // namespace

TEST_F(RootMotionTest, ALoopingClipMovesTheObjectByItsMotionThroughTheWraps)
{
    // Facing along +x, and turned 90 degrees about y: the clip's x becomes -z.
    const float h = std::sqrt(0.5f);
    struct Row
    {
        const char* what;
        Quaternionf facing;
        Vector3f step;
    };
    const Row rows[] = {
        {"facing x", Quaternionf(0, 0, 0, 1), Vector3f(0.25f, 0, 0)},
        {"turned", Quaternionf(0, h, 0, h), Vector3f(0, 0, -0.25f)},
    };
    for (const Row& r : rows)
    {
        Transform& t = *walker->QueryComponent<Transform>();
        t.SetPosition(Vector3f(0, 0, 0));
        t.SetRotation(r.facing);
        animator->m_ApplyRootMotion = true;
        animator->SetController(controller);
        Frame(); // the graph starts
        // Ten frames of a quarter second: 2.5 cycles, a quarter unit each,
        // across the wraps at 1 and 2 seconds.
        for (int i = 1; i <= 10; ++i)
        {
            Frame();
            const Vector3f p = t.GetPosition();
            EXPECT_NEAR(p.x, r.step.x * float(i), 1e-4f) << r.what << " frame " << i;
            EXPECT_NEAR(p.z, r.step.z * float(i), 1e-4f) << r.what << " frame " << i;
            EXPECT_NEAR(animator->GetDeltaPosition().x, r.step.x, 1e-4f) << r.what << " frame " << i;
            EXPECT_NEAR(animator->GetDeltaPosition().z, r.step.z, 1e-4f) << r.what << " frame " << i;
        }
        animator->SetController(nullptr);
    }
}

TEST_F(RootMotionTest, WithoutRootMotionTheRootsOwnCurveIsWritten)
{
    animator->m_ApplyRootMotion = false;
    animator->SetController(controller);
    Transform& t = *walker->QueryComponent<Transform>();
    Frame();
    // The clip's own x at 0.25, 0.5, 0.75 and back at 0 where it wraps.
    const float expected[] = {0.25f, 0.5f, 0.75f, 0.0f};
    for (float x : expected)
    {
        Frame();
        EXPECT_NEAR(t.GetLocalPosition().x, x, 1e-4f);
        EXPECT_EQ(animator->GetDeltaPosition().x, 0.0f);
    }
}
