// A script that receives "OnAnimatorMove" takes the frame's root motion: the
// animator no longer moves the object, and the script finds the frame's
// delta on the animator.
#include <gtest/gtest.h>

#include "Runtime/Nova/objects/ScriptingDestroy.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "animation/Animator.h"
#include "core/objects/Component.h"
#include "core/objects/GameObject.h"
#include "engine/animation/animator/Animator.h"
#include "engine/animation/animator/AnimatorInternalCalls.h"
#include "engine/animation/director/PlayableGraphRegistry.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "tests/animation/animator/AnimatorTestControllers.h"
#include "zaltro/register.h"

namespace ApiTests
{
// Plays a clip that moves along x by 1 over one second, and checks that a script receiving
// OnAnimatorMove leaves the motion as a per-frame delta on the animator while the transform stays
// at zero. Frames are made by hand: the test calls the director entries of the frame-step table in
// order, with a fixed step handed in through the host services. The script only counts its calls,
// and the test compares that count after each frame and again once the script is disabled. The
// playable system and the host services are global, so they are set up first and put back last.
class MoveTaker : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(MoveTaker)
public:
    int32_t moves;
    void OnAnimatorMove() { ++moves; }
};
} // namespace ApiTests

ZALTRO_CLASS_NAMED(ApiTests::MoveTaker, "ApiTests", "MoveTaker", "ScriptingApiTests.dll", zaltro::TypeAttr::Public)
{
    using T = ApiTests::MoveTaker;
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Field("moves", &T::moves);
    c.Method<&T::OnAnimatorMove>("OnAnimatorMove");
}

namespace
{
// Kept at namespace scope because the frameDeltaTime lambda captures nothing. At 0.25 s a frame, a
// clip moving 1 per second gives a delta of 0.25.
float s_Step = 0.25f;
} // namespace

TEST(AnimatorMoveScript, AReceiverTakesTheMotionAndTheObjectStays)
{
    InitializePlayableSystem();
    RegisterAnimatorInternalCalls();
    GetDirectorHostServices() = DirectorHostServices();
    GetDirectorHostServices().frameDeltaTime = [] { return s_Step; };
    AnimationClip* walk = CreateObjectFromCode<AnimationClip>();
    Vector3Curve move;
    move.path = "";
    move.curve.GetKeysForEditing().push_back(animatortest::Key(0, Vector3f(0, 0, 0), Vector3f(1, 0, 0)));
    move.curve.GetKeysForEditing().push_back(animatortest::Key(1, Vector3f(1, 0, 0), Vector3f(1, 0, 0)));
    walk->m_PositionCurves.push_back(move);
    walk->BuildMuscleClipFromCurves(true);
    AnimatorController* controller = animatortest::OneStateController(walk);

    Ref<OrvexEngine::GameObject> go = zaltro::New<OrvexEngine::GameObject>(System::String::FromUtf8("Walker"));
    Ref<ApiTests::MoveTaker> taker = go->AddComponent<ApiTests::MoveTaker>();
    GameObject* native = static_cast<GameObject*>(GetCachedPtrFromScriptingWrapper(go.get()));
    CoreString error;
    ::Animator* animator = static_cast<::Animator*>(AddComponent(*native, &::Animator::s_TypeRecord, nullptr, &error));
    ASSERT_NE(animator, nullptr) << error.c_str();
    // With root motion on, an object that stays put is the receiver's doing and not that of a
    // switched-off flag.
    animator->m_ApplyRootMotion = true;
    animator->SetController(controller);
    Transform& t = *native->QueryComponent<Transform>();
    auto frame = []
    {
        gFrameSteps.directorPreFrame();
        gFrameSteps.directorStage2();
        gFrameSteps.directorStage3();
        gFrameSteps.directorStage4();
        gFrameSteps.directorUpdate();
        gFrameSteps.directorLateStages();
    };
    // One frame runs before the count is read, so the loop measures only the increase per frame,
    // whatever the first frame sent.
    frame();
    const int32_t before = taker->moves;
    // Six frames cover 1.5 s, longer than the one-second clip, so the delta has to stay 0.25 past
    // the clip's end too.
    for (int i = 1; i <= 6; ++i)
    {
        frame();
        EXPECT_EQ(taker->moves, before + i);
        EXPECT_NEAR(animator->GetDeltaPosition().x, 0.25f, 1e-4f) << i;
        // Scripts read the same delta.
        auto* managed = static_cast<OrvexEngine::Animator*>(GetOrCreateScriptingWrapper(animator));
        EXPECT_NEAR(managed->get_deltaPosition().x, 0.25f, 1e-4f) << i;
        EXPECT_NEAR(managed->get_deltaRotation().w, 1.0f, 1e-6f) << i;
        EXPECT_EQ(t.GetPosition().x, 0.0f) << i; // neither moved nor given the root's curve
    }
    // A disabled receiver is not sent the message.
    const int32_t enabledMoves = taker->moves;
    taker->set_enabled(false);
    frame();
    frame();
    EXPECT_EQ(taker->moves, enabledMoves);
    // The object goes first because its animator still uses the controller, and the controller the
    // clip; the registry's pending commands run before either is destroyed.
    OrvexEngine::Object::DestroyImmediate(Ref<OrvexEngine::Object>(go.get()));
    GetPlayableGraphRegistry().ProcessCommands();
    Object::DestroyObject(controller);
    Object::DestroyObject(walk);
    CleanupPlayableSystem();
    GetDirectorHostServices() = DirectorHostServices();
}
