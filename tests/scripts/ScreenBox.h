#pragma once
// Where a rectangle on a canvas lands on the screen, for the probes that look
// for the game's controls and tap them: its corners in screen pixels (from the
// bottom left), through the camera that draws its root canvas, and the box
// around them.

#include <algorithm>

#include "core/math/Vector.h"
#include "zaltro/ref.h"

namespace OrvexEngine
{
class Canvas;
class Transform;
} // namespace OrvexEngine

namespace screenbox
{
struct Box
{
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Holds(float x, float y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
    float Area() const { return std::max(0.f, x1 - x0) * std::max(0.f, y1 - y0); }
};

// The four corners of the rectangle `rect` on `canvas`, on the screen. False
// without a canvas, and where the root canvas is drawn by a camera but no
// camera that draws is there (the world camera, else the main one); a screen
// overlay's corners are its screen points already.
bool ScreenCorners(const Ref<OrvexEngine::Canvas>& canvas, const Ref<OrvexEngine::Transform>& rect,
                   OrvexEngine::Vector3 (&corners)[4]);
// The box around those corners; false where ScreenCorners is.
bool ScreenBox(const Ref<OrvexEngine::Canvas>& canvas, const Ref<OrvexEngine::Transform>& rect, Box& out);
} // namespace screenbox
