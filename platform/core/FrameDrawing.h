#pragma once
// Whether the host wants the engine frame now being run drawn. A host that
// only needs what the frame does (a long scripted run read through its log,
// not its pixels) may have the drawing skipped on most frames: the frame's
// update, layout, input and events still run, only the cameras' rendering
// and the present are left out. Without a query every frame is drawn.
#include <functional>

namespace plat
{
bool HostWantsFrameDrawn();
// nullptr: every frame is drawn again.
void SetFrameDrawQuery(std::function<bool()> query);
} // namespace plat
