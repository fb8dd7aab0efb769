#pragma once
// Events of a clip: named script callbacks at times of the clip. While clips
// play, the stretch of clip time each one covered in a frame is recorded as a
// window; the clip then fires the events that lie in the window.
#include <cstdint>

#include "engine/core/strings/CoreString.h"
#include "engine/objects/Object.h"
#include "engine/transfer/SerializeTraits.h"

class AnimationClip;
namespace Orvex
{
class Component;
}

struct AnimatorClipInfo
{
    int32_t clipInstanceID;
    float weight;
};

struct AnimationEvent
{
    float time = 0;
    CoreString functionName;
    CoreString data;
    InstanceID objectReferenceParameter = 0;
    float floatParameter = 0;
    int32_t intParameter = 0;
    int32_t messageOptions = 0;
    // Set only while one delivery runs.
    Object* stateSender = nullptr;
    const void* animatorStateInfo = nullptr;
    const AnimatorClipInfo* animatorClipInfo = nullptr;

    static const char* GetTypeString() { return "AnimationEvent"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct AnimationEventWindow
{
    AnimationClip* clip = nullptr;
    float currentTime = 0;  // T1
    float previousTime = 0; // T0
    uint8_t stateInfo[36] = {};
    AnimatorClipInfo clipInfo{0, 0};
    float speed = 1;
    bool zeroTimeFiresInLastPass = true;
};

// Walks the events of one window in firing order and calls fire for each
// (events sorted by time; length and looping are the clip's).
template <typename Fire>
void ForEachEventInWindow(const AnimationEvent* events, int count, float length, bool looping,
                          const AnimationEventWindow& window, Fire&& fire);

// Delivers one event to the script behaviours of the component's game object
// that have a method of its name; false when the game object is inactive.
bool FireAnimationEvent(AnimationEvent& event, Orvex::Component& component, Object* stateSender,
                        const void* animatorStateInfo, const AnimatorClipInfo* animatorClipInfo);

#include "engine/animation/clips/AnimationEventWindow.inl"
