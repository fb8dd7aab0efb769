#pragma once
// The script class Animator's internal calls: parameters by name and the
// bound-playables query.
void RegisterAnimatorInternalCalls();
