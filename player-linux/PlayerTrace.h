#pragma once
// The engine's side of a trace line: frames the engine ran, its pause state
// and this frame's touch snapshot, as JSON members without braces.
#include <string>

std::string PlayerTraceMembers();
