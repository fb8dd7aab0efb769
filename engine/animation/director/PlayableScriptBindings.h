#pragma once
// What scripts reach of playables: the handle checks of script-facing calls
// and the handle internal calls.
#include "engine/animation/director/PlayableHandle.h"

// True, or raises toward the calling script: a version of 0 was never issued,
// another version names a destroyed playable, a null node is a null handle
// (refused unless allowNull).
bool CheckPlayableHandleArgument(const PlayableHandle& handle, bool allowNull);

void RegisterPlayableInternalCalls();
