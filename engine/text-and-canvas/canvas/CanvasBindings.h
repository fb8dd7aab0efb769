#pragma once
// The scripts' canvas, canvas-group, canvas-renderer and rectangle-utility
// internal calls, registered once before the managed runtime starts.
namespace UI
{
void RegisterCanvasInternalCalls();
}
