/*
 * Maps interface orientations to rotations and back, and turns a view between them.
 * TransformForOrientation gives the angle of an orientation measured from portrait, and the other
 * functions build on those angles. The tables in OrientationAfterTransform follow the same angles,
 * so a change to one has to be made in the other.
 */
#include "Classes/UI/OrientationSupport.h"

#include "Classes/ShellFlags.h"
#include "platform/core/AssertionHandler.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewController.h"

#include <cmath>
#include <cstdio>

namespace cg = plat::cg;

// Zero and negative values pass through unchanged, so an orientation not yet known stays 0.
int ClampOrientation(int orientation)
{
    return orientation > 4 ? 1 : orientation;
}

cg::AffineTransform TransformForOrientation(int orientation)
{
    switch (orientation)
    {
    case 2:
        return cg::AffineTransform::Rotation(M_PI);
    case 3:
        return cg::AffineTransform::Rotation(M_PI / 2);
    case 4:
        return cg::AffineTransform::Rotation(-M_PI / 2);
    default:
        return cg::AffineTransform::Identity();
    }
}

cg::AffineTransform TransformBetweenOrientations(int from, int to)
{
    // From 3 to 4 this is -pi/2 followed by -pi/2, a half turn.
    return cg::Concat(TransformForOrientation(from).inverted(), TransformForOrientation(to));
}

int OrientationAfterTransform(int orientation, const cg::AffineTransform& t)
{
    // Computed in single precision, as the degrees are compared exactly.
    const float radians = std::atan2(float(t.b), float(t.a));
    // Rounding absorbs the float error of a quarter turn. An all-zero matrix gives atan2(0, 0) = 0
    // and so counts as no rotation.
    const int rotDeg = int(std::lround(double(radians) * 57.29577951308232));
    PLAT_ASSERT(rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180,
                "rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180");
    if (rotDeg == 0)
        return orientation;
    if (orientation < 1 || orientation > 4)
    {
        std::printf("rotation unhandled: %d\n", rotDeg);
        return orientation;
    }
    // Indexed by the old orientation, with entry 0 as filler: 1 turned by 90 gives 3, and 3 turned
    // again gives 2.
    static const int kAfter90[5] = {0, 3, 4, 2, 1};
    static const int kAfterMinus90[5] = {0, 4, 3, 1, 2};
    static const int kAfter180[5] = {0, 2, 1, 4, 3};
    if (rotDeg == 90)
        return kAfter90[orientation];
    if (rotDeg == -90)
        return kAfterMinus90[orientation];
    return kAfter180[orientation];
}

void OrientView(plat::ui::ViewController* controller, plat::ui::View* view, int orientation)
{
    if (!view)
        return;
    const cg::AffineTransform t =
        g_ShellFlags.ios80OrNewer && controller
            ? TransformBetweenOrientations(ClampOrientation(controller->interfaceOrientation()), orientation)
            : TransformForOrientation(orientation);
    // The turn from the view's present transform to the new one, so it must be taken before
    // setTransform. For a 320 by 480 view going from 1 to 3 it is a quarter turn, and the bounds
    // become 480 by 320.
    const cg::AffineTransform c = cg::Concat(view->transform().inverted(), t);
    const double w = view->bounds().size.width, h = view->bounds().size.height;
    view->setTransform(t);
    view->setBounds(cg::MakeRect(0, 0, std::fabs(w * c.a + h * c.c), std::fabs(w * c.b + h * c.d)));
}
