/*
 * Fits a picture into an area at its own proportions, centred, and maps window points back through
 * that placement into view coordinates.
 */
#include "platform/host/WindowFit.h"

#include <cmath>
#include <cstdint>

namespace plat::host
{
DrawnArea FitPicture(int areaWidth, int areaHeight, int pictureWidth, int pictureHeight)
{
    if (areaWidth <= 0 || areaHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0)
        return {};
    DrawnArea d;
    // Compared in whole numbers: the wider of the two shapes decides which
    // side the picture fills.
    if (int64_t(areaWidth) * pictureHeight <= int64_t(areaHeight) * pictureWidth)
    {
        d.width = areaWidth;
        d.height = int(std::lround(double(areaWidth) * pictureHeight / pictureWidth));
    }
    else
    {
        d.height = areaHeight;
        d.width = int(std::lround(double(areaHeight) * pictureWidth / pictureHeight));
    }
    // A very thin picture can round to 0, so each side is kept at 1 or more.
    d.width = d.width < 1 ? 1 : d.width;
    d.height = d.height < 1 ? 1 : d.height;
    d.x = (areaWidth - d.width) / 2;
    d.y = (areaHeight - d.height) / 2;
    return d;
}

cg::Point WindowPointToView(double x, double y, const DrawnArea& drawn, cg::Size viewSize)
{
    if (drawn.width <= 0 || drawn.height <= 0)
        return {x, y};
    // Points beside the picture are not clamped: left of it, x comes out negative.
    return {(x - drawn.x) * viewSize.width / drawn.width, (y - drawn.y) * viewSize.height / drawn.height};
}
} // namespace plat::host
