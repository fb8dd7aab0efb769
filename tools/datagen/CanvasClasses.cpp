// The canvas classes register themselves with the engine's class registration
// when their unit is linked; this reference links it into the tool.
#include "engine/text-and-canvas/canvas/Canvas.h"

namespace
{
// Kept by the compiler, so the reference reaches the linker.
[[maybe_unused, gnu::used]] void (*const s_LinkCanvasClasses)() = &UI::RegisterCanvasClasses;
} // namespace
