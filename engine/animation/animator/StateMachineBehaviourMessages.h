#pragma once
// State machine behaviours: script classes derived from
// "StateMachineBehaviour" that sit on the states of a controller and hear
// their states enter, update, exit, move and IK. Their seven methods are
// entered in the script cache's method table with checkers of their
// parameter lists; the animator sends the pending messages of its state
// machines to them.
#include <cstdint>

#include "engine/animation/controller/StateMachine.h"

class Animator;
class AnimatorControllerPlayable;

// The state information scripts receive ("AnimatorStateInfo": nine 32-bit
// values).
struct AnimatorStateInfoData
{
    int32_t nameHash = 0;
    int32_t pathHash = 0;
    int32_t fullPathHash = 0;
    float normalizedTime = 0;
    float length = 0;
    float speed = 0;
    float speedMultiplier = 0;
    int32_t tagHash = 0;
    int32_t loop = 0;
};
static_assert(sizeof(AnimatorStateInfoData) == 36, "scripts read the state information as nine 32-bit values");

// Which state of a layer the information is about.
enum AnimatorStateInfoKind : int32_t
{
    kStateInfoCurrent = 0,
    kStateInfoNext = 1,
    kStateInfoExited = 2, // the state a transition finished leaving this update
    kStateInfoInterrupted = 3,
};

// Enters the seven message methods (table entries 22 to 28) with their checkers.
void RegisterStateMachineBehaviourMethods();

// The behaviour player of a controller playable's state machines run on the
// main thread: the animator that plays the playable and the playable, whose
// sender interface it asks. It tells the behaviours of the nested machines
// that are entered and left when the machines make script calls (the
// controller's machines are not multithreaded and the animator has
// behaviours), and answers, besides the playable's validity, whether the
// animator still plays the playable it started with (a behaviour may change
// that).
class StateMachineMessageSender final : public StateMachineBehaviourPlayer
{
public:
    // For the animator's own controller playable.
    explicit StateMachineMessageSender(Animator& animator);
    // For another controller playable that a bound output hands the
    // animator: it stays valid while the animator is bound and the playable
    // lives.
    StateMachineMessageSender(Animator& animator, AnimatorControllerPlayable& playable);

protected:
    bool IsOwnerPlaying() const override;
    void DeliverStateMachineMessage(uint32_t message, uint32_t fullPathID, int32_t layerIndex) override;

private:
    Animator& m_Animator;
    AnimatorControllerPlayable* m_Playable;
    bool m_Own = true;
};
