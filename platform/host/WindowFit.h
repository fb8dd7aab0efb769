#pragma once
// Where a window shows the presented picture, and where a pointer over the
// window lands in the view: the picture keeps its proportions inside any
// window shape, centred with bars on the spare sides, and a pointer maps to
// the view's points through the area the picture covers, so a click lands
// where a touch at that place of the picture would.
#include "platform/coregraphics/Geometry.h"

namespace plat::host
{
struct DrawnArea
{
    int x = 0, y = 0; // from the area's top left
    int width = 0, height = 0;
    bool operator==(const DrawnArea&) const = default;
};

// The largest area of the picture's proportions centred in an area of the
// given size; whole pixels. Empty when either size is empty.
DrawnArea FitPicture(int areaWidth, int areaHeight, int pictureWidth, int pictureHeight);

// A point of the window (top-left origin, in the units of `drawn`) in the
// points of a view of `viewSize` shown over `drawn`. Points outside the
// drawn area map outside the view's bounds.
cg::Point WindowPointToView(double x, double y, const DrawnArea& drawn, cg::Size viewSize);
} // namespace plat::host
