#pragma once
// A component that takes an animator's built-in move ("OnAnimatorMoveBuiltin")
// and keeps the last root motion it was handed, leaving the move to the
// animator.
#include "engine/objects/Component.h"
#include "engine/objects/MessageDispatcher.h"

class RootMotionReceiver : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(RootMotionReceiver, Orvex::Component)
public:
    using Orvex::Component::Component;
    RootMotionData last;
    int received = 0;
};

// Registers the class and its message handler (before the type indices and
// the handler tables are built).
void RegisterRootMotionReceiver();
