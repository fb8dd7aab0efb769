#pragma once
// Orientation arithmetic in interface orientations: 1 portrait, 2 portrait
// upside down, 3 landscape right, 4 landscape left, 0 not yet known.
#include "platform/coregraphics/Geometry.h"

#include <memory>

namespace plat::ui
{
class View;
class ViewController;
} // namespace plat::ui

// Values above 4 become 1.
int ClampOrientation(int orientation);
// Rotation by pi for 2, pi/2 for 3, -pi/2 for 4, identity otherwise.
plat::cg::AffineTransform TransformForOrientation(int orientation);
// The inverse of `from`'s transform followed by `to`'s.
plat::cg::AffineTransform TransformBetweenOrientations(int from, int to);
// The orientation reached from `orientation` after the transform's rotation,
// which must be a multiple of 90 degrees (an assertion failure otherwise).
int OrientationAfterTransform(int orientation, const plat::cg::AffineTransform& transform);
// Turns `view` to `orientation`: its transform and its bounds in the new shape.
void OrientView(plat::ui::ViewController* controller, plat::ui::View* view, int orientation);
// The bit UIKit's orientation masks use for an orientation (1 << o).
constexpr uint32_t OrientationMaskBit(int orientation)
{
    return orientation >= 0 && orientation < 32 ? 1u << unsigned(orientation) : 0u;
}
