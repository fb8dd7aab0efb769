/*
 * Implements the affine operations that take more than one expression. Points act as row vectors,
 * which fixes the order of the products in Concat and the signs in Rotation and inverted.
 */
#include "platform/coregraphics/Geometry.h"

#include <algorithm>
#include <cmath>

namespace plat::cg
{
AffineTransform AffineTransform::Rotation(double radians)
{
    double s = std::sin(radians), c = std::cos(radians);
    // Snap the quarter turns so rotated bounds stay exact.
    auto snap = [](double v)
    { return std::fabs(v) < 1e-12 ? 0.0 : (std::fabs(std::fabs(v) - 1) < 1e-12 ? std::copysign(1.0, v) : v); };
    // The cosine of a quarter turn comes out near 6e-17 and becomes 0; values within 1e-12 of 1 or
    // -1 become exactly that.
    s = snap(s);
    c = snap(c);
    return {c, s, -s, c, 0, 0};
}

bool AffineTransform::nearlyEquals(const AffineTransform& o, double e) const
{
    return std::fabs(a - o.a) <= e && std::fabs(b - o.b) <= e && std::fabs(c - o.c) <= e && std::fabs(d - o.d) <= e &&
           std::fabs(tx - o.tx) <= e && std::fabs(ty - o.ty) <= e;
}

Rect AffineTransform::apply(const Rect& r) const
{
    // A turn can make any corner the extreme one, so all four are mapped: a 2 by 1 rectangle at
    // the origin, turned a quarter, spans x -1 to 0 and y 0 to 2.
    Point p[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}), apply(Point{r.minX(), r.maxY()}),
                  apply(Point{r.maxX(), r.maxY()})};
    double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Point& q : p)
    {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return MakeRect(x0, y0, x1 - x0, y1 - y0);
}

AffineTransform AffineTransform::inverted() const
{
    double det = a * d - b * c;
    if (det == 0 || !std::isfinite(det))
        return *this;
    AffineTransform r;
    r.a = d / det;
    r.b = -b / det;
    r.c = -c / det;
    r.d = a / det;
    // The old translation goes through the inverted linear part and is negated: scale 2 with tx 10
    // gives a = 0.5 and tx = -5, so 10 maps back to 0.
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    return r;
}

double AffineTransform::angle() const
{
    return std::atan2(b, a);
}

AffineTransform Concat(const AffineTransform& t1, const AffineTransform& t2)
{
    // The translation of t1 passes through t2: moving by 3 and then scaling by 2 gives tx 6, while
    // the other order gives 3.
    return {t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d,           t1.c * t2.a + t1.d * t2.c,
            t1.c * t2.b + t1.d * t2.d, t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}
} // namespace plat::cg
