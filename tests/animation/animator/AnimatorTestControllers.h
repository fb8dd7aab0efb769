#pragma once
// What the animator suites build their animators from: parameter ids, vector
// keys and the controllers of one layer they play.
#include <cstring>
#include <initializer_list>

#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/controller/AnimatorController.h"
#include "engine/animation/controller/ControllerBuilder.h"
#include "engine/animation/controller/StateMachine.h"
#include "engine/core/hash/Crc32.h"
#include "engine/objects/Object.h"

namespace animatortest
{
using namespace controllerdesc;

// A behaviour sender with no behaviours: state machines run without messages.
using NoMessages = StateMachineBehaviourPlayer;

inline uint32_t Id(const char* name)
{
    return ComputeCrc32(name, std::strlen(name));
}

inline KeyframeTpl<Vector3f> Key(float t, Vector3f v, Vector3f slope)
{
    KeyframeTpl<Vector3f> k;
    k.time = t;
    k.value = v;
    k.inSlope = k.outSlope = slope;
    return k;
}

// The controller that `d` describes, playing `clips` in their order.
inline AnimatorController* ControllerOf(const Controller& d, std::initializer_list<AnimationClip*> clips)
{
    AnimatorController* controller = CreateObjectFromCode<AnimatorController>();
    controller->SetControllerConstant(BuildControllerConstant(d, controller->GetAllocator()), 1024);
    for (AnimationClip* clip : clips)
        controller->m_AnimationClips.push_back(PPtr<AnimationClip>(clip));
    return controller;
}

// A controller of one layer with two states, playing clip 0 and clip 1: the
// second while the bool `param` is true, the first while it is false, each
// change a transition of `duration` seconds.
inline AnimatorController* BoolSwitchedController(const char* param, const char* first, const char* second,
                                                  float duration, AnimationClip* clip0, AnimationClip* clip1)
{
    Controller d;
    d.parameters = {{param, kValueBool}};
    StateMachine sm;
    State a, b;
    a.name = first;
    a.tree.resize(1);
    a.tree[0].clip = 0;
    b.name = second;
    b.tree.resize(1);
    b.tree[0].clip = 1;
    Transition toSecond, toFirst;
    toSecond.destination = 1;
    toSecond.duration = duration;
    toSecond.conditions = {{kConditionIf, param}};
    toFirst.destination = 0;
    toFirst.duration = duration;
    toFirst.conditions = {{kConditionIfNot, param}};
    a.transitions = {toSecond};
    b.transitions = {toFirst};
    sm.states = {a, b};
    d.stateMachines.push_back(sm);
    d.layers.push_back(Layer{"Base", 0, 1, 0});
    return ControllerOf(d, {clip0, clip1});
}

// A controller of one layer whose one state plays `clip`.
inline AnimatorController* OneStateController(AnimationClip* clip)
{
    Controller d;
    State a;
    a.name = "A";
    a.tree.resize(1);
    a.tree[0].clip = 0;
    StateMachine sm;
    sm.states = {a};
    d.stateMachines.push_back(sm);
    d.layers.push_back(Layer{"Base", 0, 1, 0});
    return ControllerOf(d, {clip});
}
} // namespace animatortest
