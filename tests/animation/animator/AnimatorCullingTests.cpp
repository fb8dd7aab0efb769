// Culling modes: an animator whose renderers are all unseen skips the passes
// its mode says (1: the evaluate pass, 2: both) and, seen again, catches up
// at once within the same frame.
#include <gtest/gtest.h>

#include "Runtime/Nova/objects/ScriptingDestroy.h"
#include "engine/animation/animator/Animator.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/meshes/renderers/MeshRenderer.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "tests/animation/animator/AnimatorTestControllers.h"

using namespace animatortest;

namespace
{
float s_Step = 0.25f;

void Frame()
{
    gFrameSteps.directorPreFrame();
    gFrameSteps.directorStage2();
    gFrameSteps.directorStage3();
    gFrameSteps.directorStage4();
    gFrameSteps.directorUpdate();
    gFrameSteps.directorLateStages();
}
} // namespace

TEST(AnimatorCulling, UnseenAnimatorsSkipTheirPassesAndCatchUpWhenSeen)
{
    InitializePlayableSystem();
    GetDirectorHostServices() = DirectorHostServices();
    GetDirectorHostServices().frameDeltaTime = [] { return s_Step; };
    // "Body" moves along x at 1 unit a second for four seconds.
    AnimationClip* clip = CreateObjectFromCode<AnimationClip>();
    Vector3Curve move;
    move.path = "Body";
    move.curve.GetKeysForEditing().push_back(Key(0, Vector3f(0, 0, 0), Vector3f(1, 0, 0)));
    move.curve.GetKeysForEditing().push_back(Key(4, Vector3f(4, 0, 0), Vector3f(1, 0, 0)));
    clip->m_PositionCurves.push_back(move);
    clip->BuildMuscleClipFromCurves(true);
    AnimatorController* controller = OneStateController(clip);

    struct Row
    {
        int32_t mode;
        // Body's x after each frame: unseen for frames 1 and 2, seen from the
        // middle of frame 3 (the catch-up), and on.
        float whileUnseen, caughtUp;
    };
    // Frames advance 0.25 s from the state's entry at time 0 when the
    // controller is set. Mode 0 always writes (0.75 after three frames);
    // mode 1 keeps time but writes nothing while unseen (0), then writes the
    // state's time of 0.75 at once; mode 2 never ran its state machine while
    // unseen, so the catch-up's update is the first to move the state: one
    // frame's 0.25 from 0.
    const Row rows[] = {{0, 0.75f, 0.75f}, {1, 0.0f, 0.75f}, {2, 0.0f, 0.25f}};
    for (const Row& r : rows)
    {
        GameObject* hero = CreateGameObject("Hero", "Transform", nullptr);
        GameObject* bodyObject = CreateGameObject("Body", "Transform", nullptr);
        Transform* body = bodyObject->QueryComponent<Transform>();
        body->SetParent(hero->QueryComponent<Transform>());
        CoreString error;
        MeshRenderer* renderer =
            static_cast<MeshRenderer*>(AddComponent(*bodyObject, &MeshRenderer::s_TypeRecord, nullptr, &error));
        ASSERT_NE(renderer, nullptr) << error.c_str();
        Animator* animator = static_cast<Animator*>(AddComponent(*hero, &Animator::s_TypeRecord, nullptr, &error));
        ASSERT_NE(animator, nullptr) << error.c_str();
        animator->SetCullingMode(r.mode);
        animator->SetController(controller);
        Frame(); // the graph starts
        EXPECT_EQ(animator->IsVisible(), r.mode == 0) << r.mode;
        Frame();
        Frame();
        EXPECT_NEAR(body->GetLocalPosition().x, r.whileUnseen, 1e-4f) << r.mode;
        // Seen: the pose comes at once, before any further frame.
        renderer->SetVisible();
        EXPECT_TRUE(animator->IsVisible()) << r.mode;
        EXPECT_NEAR(body->GetLocalPosition().x, r.caughtUp, 1e-4f) << r.mode;
        Frame();
        EXPECT_NEAR(body->GetLocalPosition().x, r.caughtUp + 0.25f, 1e-4f) << r.mode;
        // Unseen again: mode 1 and 2 hold the transform where it was.
        renderer->SetInvisible();
        Frame();
        EXPECT_NEAR(body->GetLocalPosition().x, r.caughtUp + (r.mode == 0 ? 0.5f : 0.25f), 1e-4f) << r.mode;
        // A renderer added to the animator's own object joins the ones it watches.
        if (r.mode != 0)
        {
            MeshRenderer* own =
                static_cast<MeshRenderer*>(AddComponent(*hero, &MeshRenderer::s_TypeRecord, nullptr, &error));
            ASSERT_NE(own, nullptr);
            EXPECT_FALSE(animator->IsVisible()) << r.mode;
            own->SetVisible();
            EXPECT_TRUE(animator->IsVisible()) << r.mode;
        }
        DestroyImmediateChecked(hero);
        GetPlayableGraphRegistry().ProcessCommands();
    }
    Object::DestroyObject(controller);
    Object::DestroyObject(clip);
    CleanupPlayableSystem();
    GetDirectorHostServices() = DirectorHostServices();
}
