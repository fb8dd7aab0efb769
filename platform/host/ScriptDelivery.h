#pragma once
// Delivers one input-script event to the application as the platform would:
// touches through the application's touch handling, life-cycle changes,
// rotation, screens and the keyboard. Both hosts use it.
#include "platform/host/InputScript.h"

namespace plat::host
{
void DeliverScriptEvent(const ScriptEvent& e);
// The point `pick` (counted round) of a board list of "X Y" points parted by
// ';'; false for an empty list or one with a malformed or unbounded point.
bool BoardListPoint(const std::string& list, int64_t pick, double* x, double* y);
} // namespace plat::host
