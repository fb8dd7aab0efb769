#pragma once
// What the layer-mask fuzz target does with one input, shared with the unit
// test that feeds it damaged copies of valid data: the bytes are read as a
// stored controller whose layers carry skeleton masks and blending modes, and
// a controller the reader accepts is played over fixed clips that animate
// transforms inside and outside the masks, so that the masks are matched
// against bound paths and the layers blended. A mask of a count its elements
// do not fill, or a blending mode out of range, is refused with a message.
#include <cstdint>
#include <vector>

#include "engine/animation/animator/AnimatorControllerPlayable.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/controller/AnimatorController.h"
#include "engine/objects/Object.h"
#include "tests/animation/animator/HostedControllerPlayable.h"
#include "tests/support/SerializeTestUtil.h"

// The clips every input plays: "Arm" moved and scaled, "Arm/Hand" turned and
// moved, the root moved, and a script float, shared out among the stored
// controller's clip slots in turn.
struct LayerMaskFuzzClips
{
    AnimationClip* clips[3] = {};

    LayerMaskFuzzClips()
    {
        auto key = [](float t, Vector3f v)
        {
            KeyframeTpl<Vector3f> k;
            k.time = t;
            k.value = v;
            return k;
        };
        auto curve = [&](const char* path, Vector3f a, Vector3f b)
        {
            Vector3Curve c;
            c.path = path;
            c.curve.GetKeysForEditing().push_back(key(0, a));
            c.curve.GetKeysForEditing().push_back(key(1, b));
            return c;
        };
        for (int i = 0; i < 3; ++i)
        {
            clips[i] = CreateObjectFromCode<AnimationClip>();
            const float f = float(i + 1);
            if (i != 1)
                clips[i]->m_PositionCurves.push_back(curve("Arm", Vector3f(0, 0, 0), Vector3f(f, 0, 0)));
            if (i != 2)
                clips[i]->m_EulerCurves.push_back(curve("Arm/Hand", Vector3f(0, 0, 0), Vector3f(0, 90 * f, 0)));
            if (i == 1)
                clips[i]->m_ScaleCurves.push_back(curve("Arm", Vector3f(1, 1, 1), Vector3f(2, 2, 2)));
            clips[i]->m_PositionCurves.push_back(curve("", Vector3f(0, 0, 0), Vector3f(0, 0, f)));
            FloatCurve value;
            value.attribute = "weight";
            value.classID = kClassID_NovaBehaviour;
            for (float t : {0.0f, 1.0f})
            {
                Keyframe k;
                k.time = t;
                k.value = t * f;
                value.curve.GetKeysForEditing().push_back(k);
            }
            clips[i]->m_FloatCurves.push_back(value);
            clips[i]->BuildMuscleClipFromCurves(true);
        }
    }
    ~LayerMaskFuzzClips()
    {
        for (AnimationClip* clip : clips)
            Object::DestroyObject(clip);
    }
};

// Returns whether the controller was accepted and played.
inline bool FuzzLayerMaskBytes(const LayerMaskFuzzClips& fixed, const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    auto controller = MakeObject<AnimatorController>();
    ReadObject(*controller, bytes);
    // The stored clip references name no file here: each slot takes one of
    // the fixed clips. A list longer than any stored controller holds is not
    // played (its count was read, and checked, as it stood).
    const size_t clipCount = controller->m_AnimationClips.size();
    if (controller->GetControllerConstant(true) == nullptr || clipCount > 64)
        return false;
    for (size_t i = 0; i < clipCount; ++i)
        controller->m_AnimationClips[i] = PPtr<AnimationClip>(fixed.clips[i % 3]);
    StateMachineBehaviourPlayer sender;
    bool played = false;
    {
        animatortest::HostedControllerPlayable playableHost;
        AnimatorControllerPlayable& playable = *playableHost;
        playable.SetController(controller.get());
        if (playable.IsReady())
        {
            played = true;
            for (int i = 0; i < 4; ++i)
            {
                playable.UpdateStateMachines(0.25f, 1.0f, &sender);
                AnimatorPose pose;
                playable.EvaluatePose(pose, nullptr);
                MotionRecord motion;
                playable.ComputeRootMotion(motion);
            }
        }
    }
    return played;
}
