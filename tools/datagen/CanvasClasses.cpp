// The canvas classes register themselves with the engine's class registration
// when their unit is linked; this reference links it into the tool.
#include "engine/text-and-canvas/canvas/Canvas.h"

namespace
{
[[maybe_unused]] void (*const s_LinkCanvasClasses)() = &UI::RegisterCanvasClasses;
} // namespace
