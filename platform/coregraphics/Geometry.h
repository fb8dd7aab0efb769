#pragma once
// Points, sizes, rectangles and affine transforms in the platform's
// conventions: a transform maps (x, y) to (a*x + c*y + tx, b*x + d*y + ty);
// concatenation Concat(t1, t2) applies t1 first.
namespace plat::cg
{
struct Point
{
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Size
{
    double width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect
{
    Point origin;
    Size size;
    bool operator==(const Rect&) const = default;
    double minX() const { return size.width < 0 ? origin.x + size.width : origin.x; }
    double minY() const { return size.height < 0 ? origin.y + size.height : origin.y; }
    double maxX() const { return size.width < 0 ? origin.x : origin.x + size.width; }
    double maxY() const { return size.height < 0 ? origin.y : origin.y + size.height; }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    // Edges are half-open: the max edges are outside.
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
};

inline Rect MakeRect(double x, double y, double w, double h)
{
    return Rect{{x, y}, {w, h}};
}

struct AffineTransform
{
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    bool operator==(const AffineTransform&) const = default;

    static AffineTransform Identity() { return {}; }
    static AffineTransform Translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static AffineTransform Scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Counter-clockwise in a y-up system; on screen (y down) it turns clockwise.
    static AffineTransform Rotation(double radians);

    bool isIdentity() const { return *this == AffineTransform{}; }
    // Within `epsilon` of another transform, component by component.
    bool nearlyEquals(const AffineTransform& o, double epsilon = 1e-9) const;
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Size apply(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
    // The bounding box of the transformed rectangle.
    Rect apply(const Rect& r) const;
    // The inverse; the transform itself when it cannot be inverted.
    AffineTransform inverted() const;
    // Rotation angle in radians, atan2(b, a).
    double angle() const;
};

// t1 then t2.
AffineTransform Concat(const AffineTransform& t1, const AffineTransform& t2);

// Colour spaces a layer can be given.
enum class ColorSpace
{
    SRGB,
    ExtendedSRGB,
    ExtendedLinearSRGB,
    DisplayP3,
};

// A colour in a colour space, components 0..1 (beyond in the extended spaces).
struct Color
{
    double r = 0, g = 0, b = 0, a = 0;
    ColorSpace space = ColorSpace::SRGB;
};
} // namespace plat::cg
