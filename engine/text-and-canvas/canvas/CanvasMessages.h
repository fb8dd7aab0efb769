#pragma once
// The messages the canvas classes send through the hierarchy below them:
// scripts receive them by name, and the canvas renderers handle them.
#include "engine/objects/MessageDispatcher.h"

namespace UI
{
// A canvas group's alpha, flags or place changed: the renderers below it
// take their inherited alpha again.
extern MessageDescriptor kCanvasGroupChanged; // "OnCanvasGroupChanged"
// A canvas joined, left or changed its place among the canvases: what lies
// below it finds its canvas again.
extern MessageDescriptor kCanvasHierarchyChanged; // "OnCanvasHierarchyChanged"
} // namespace UI
