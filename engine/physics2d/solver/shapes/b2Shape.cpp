// Index: capsule helpers; circle; edge; polygon; capsule; chain.
#include "engine/physics2d/solver/shapes/b2Shape.h"

#include <cstring>
#include <new>

#include "engine/physics2d/solver/common/b2BlockAllocator.h"

namespace
{
constexpr float32 kSegmentSlop = 100.0f * b2_epsilon;

// Copy-constructs into allocator memory, so the block must later go back to the same allocator
// with the same size. Suits shapes that hold only plain values; the chain owns an array and has
// its own Clone.
template <typename T> b2Shape* CloneInto(const T& shape, b2BlockAllocator* allocator)
{
    void* mem = allocator->Allocate(sizeof(T));
    return new (mem) T(shape);
}

// Ray against a segment q1-q2 from its front (the right-hand normal side).
bool RaySegmentFront(b2RayCastOutput* output, const b2Vec2& p1, const b2Vec2& p2, float32 maxFraction, const b2Vec2& q1,
                     const b2Vec2& q2)
{
    b2Vec2 d = p2 - p1;
    // Edge direction turned clockwise and left unnormalized, so a and denom below share the same
    // scale and the square root is postponed until a hit is certain.
    b2Vec2 n(q2.y - q1.y, -(q2.x - q1.x));
    float32 denom = -b2Dot(d, n);
    // Rejects rays that run parallel to the segment or come from behind it.
    if (denom <= kSegmentSlop)
        return false;
    b2Vec2 b = p1 - q1;
    float32 a = b2Dot(b, n);
    if (a < 0.0f || a > maxFraction * denom)
        return false;
    // Position along the segment, scaled by denom. For q1 (0,0), q2 (4,0) and a ray from (1,-2) to
    // (1,2): denom is 16, a is 8 and mu2 is 4, so the hit is at fraction 0.5, a quarter of the way
    // along. The slop lets a ray through an exact end point still count.
    float32 mu2 = d.y * b.x - d.x * b.y;
    if (mu2 < -kSegmentSlop * denom || mu2 > denom * (1.0f + kSegmentSlop))
        return false;
    output->fraction = a / denom;
    n.Normalize();
    output->normal = n;
    return true;
}
} // namespace

// Inside means no farther than radius from the segment, boundary included. Works in any frame as
// long as all points share it.
bool b2CapsuleTestPoint(const b2Vec2& v1, const b2Vec2& v2, float32 radius, const b2Vec2& localPoint)
{
    b2Vec2 q = b2ClosestPointOnSegment(v1, v2, localPoint);
    return b2DistanceSquared(localPoint, q) <= radius * radius;
}

// Tests the flat side that faces the ray's start, then the two round ends. The points must be in
// the same frame as the input, and the normal comes back in that frame. output is written only on
// a hit.
bool b2CapsuleRayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Vec2& w1, const b2Vec2& w2,
                      float32 r)
{
    const b2Vec2& p1 = input.p1;
    // A ray that starts inside reports no hit.
    if (b2CapsuleTestPoint(w1, w2, r, p1))
        return false;
    b2Vec2 e = w2 - w1;
    // The sign tells which side of the line through w1 and w2 the start lies on, and C * C / D is
    // its squared distance from that line.
    float32 C = e.x * (w1.y - p1.y) - e.y * (w1.x - p1.x);
    float32 D = b2Dot(e, e);
    // Within r of the line no flat side can face the start, so only the ends remain. Coinciding
    // end points give C = D = 0 and also skip this block, which avoids dividing by a zero length.
    if (C * C > D * r * r)
    {
        float32 k = r / b2Sqrt(D);
        b2Vec2 o(e.y * k, -e.x * k);
        // The second call swaps the end points because RaySegmentFront accepts hits only from the
        // right-hand side of q1 to q2.
        bool hit = C >= 0.0f ? RaySegmentFront(output, p1, input.p2, input.maxFraction, w1 + o, w2 + o)
                             : RaySegmentFront(output, p1, input.p2, input.maxFraction, w2 - o, w1 - o);
        if (hit)
            return true;
    }
    b2Vec2 d = input.p2 - p1;
    float32 rr = b2Dot(d, d);
    // A ray of almost no length has no direction, and rr is a divisor below.
    if (rr < b2_epsilon)
        return false;
    b2Vec2 ends[2];
    if (b2DistanceSquared(p1, w2) < b2DistanceSquared(p1, w1))
    {
        ends[0] = w2;
        ends[1] = w1;
    }
    else
    {
        ends[0] = w1;
        ends[1] = w2;
    }
    for (const b2Vec2& m : ends)
    {
        b2Vec2 s = p1 - m;
        float32 c = b2Dot(d, s);
        float32 sigma = c * c - rr * (b2Dot(s, s) - r * r);
        if (sigma < 0.0f)
            continue;
        // root is minus the entry distance scaled by rr, so a hit ahead of the start has root at
        // or below 0. The limit is compared in scaled form, leaving the division for a real hit.
        float32 root = c + b2Sqrt(sigma);
        if (root <= 0.0f && -root <= input.maxFraction * rr)
        {
            float32 a = -root;
            output->fraction = a / rr;
            // Vector from the end's centre to the hit point, which is the outward direction there.
            b2Vec2 n = s + output->fraction * d;
            n.Normalize();
            output->normal = n;
            return true;
        }
    }
    return false;
}

// ---- circle

b2CircleShape::b2CircleShape()
{
    m_type = e_circle;
    m_radius = 0.0f;
    m_p.SetZero();
}

b2Shape* b2CircleShape::Clone(b2BlockAllocator* allocator) const
{
    return CloneInto(*this, allocator);
}

bool b2CircleShape::TestPoint(const b2Transform& transform, const b2Vec2& p) const
{
    b2Vec2 center = b2Mul(transform, m_p);
    b2Vec2 d = p - center;
    return b2Dot(d, d) <= m_radius * m_radius;
}

bool b2CircleShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& transform,
                            int32) const
{
    b2Vec2 position = b2Mul(transform, m_p);
    b2Vec2 s = input.p1 - position;
    float32 b = b2Dot(s, s) - m_radius * m_radius;
    b2Vec2 r = input.p2 - input.p1;
    float32 c = b2Dot(s, r);
    float32 rr = b2Dot(r, r);
    float32 sigma = c * c - rr * b;
    if (sigma < 0.0f || rr < b2_epsilon)
        return false;
    // Takes the smaller root, the entry point. For radius 1 at the origin and a ray from (-3,0) to
    // (1,0): c = -12, rr = 16, sigma = 16, so a = 8 and the fraction is 0.5, hitting (-1,0). From
    // inside the circle a is negative and no hit is reported.
    float32 a = -(c + b2Sqrt(sigma));
    if (0.0f <= a && a <= input.maxFraction * rr)
    {
        a /= rr;
        output->fraction = a;
        output->normal = s + a * r;
        output->normal.Normalize();
        return true;
    }
    return false;
}

// The unnamed flag is ignored: the radius is the circle's real size, so the box has to include it.
void b2CircleShape::ComputeAABB(b2AABB* aabb, const b2Transform& transform, int32, bool) const
{
    b2Vec2 p = b2Mul(transform, m_p);
    aabb->lowerBound.Set(p.x - m_radius, p.y - m_radius);
    aabb->upperBound.Set(p.x + m_radius, p.y + m_radius);
}

void b2CircleShape::ComputeMass(b2MassData* massData, float32 density) const
{
    float32 area = b2_pi * m_radius * m_radius;
    massData->mass = density * area;
    massData->center = m_p;
    // Inertia is about the body origin, not the circle's centre: the disc term plus mass times the
    // squared offset.
    massData->I = massData->mass * (0.5f * m_radius * m_radius + b2Dot(m_p, m_p));
    massData->area = area;
}

// ---- edge

b2EdgeShape::b2EdgeShape()
{
    m_type = e_edge;
    m_radius = b2_polygonRadius;
    m_vertex0.SetZero();
    m_vertex1.SetZero();
    m_vertex2.SetZero();
    m_vertex3.SetZero();
    m_hasVertex0 = false;
    m_hasVertex3 = false;
}

// Forgets both neighbour vertices, so set those after this call. The radius is left as it was.
void b2EdgeShape::Set(const b2Vec2& v1, const b2Vec2& v2)
{
    m_vertex1 = v1;
    m_vertex2 = v2;
    m_hasVertex0 = false;
    m_hasVertex3 = false;
}

b2Shape* b2EdgeShape::Clone(b2BlockAllocator* allocator) const
{
    return CloneInto(*this, allocator);
}

// Returns the whole radius while it is no larger than b2_polygonRadius, and beyond that only the
// excess, the same rounding RayCast uses.
float32 b2EdgeShape::GetQueryRadius() const
{
    return m_radius <= b2_polygonRadius ? m_radius : m_radius - b2_polygonRadius;
}

bool b2EdgeShape::TestPoint(const b2Transform& xf, const b2Vec2& p) const
{
    // Measures against the full m_radius, so even an unrounded edge accepts points that lie within
    // b2_polygonRadius of it.
    return b2CapsuleTestPoint(m_vertex1, m_vertex2, m_radius, b2MulT(xf, p));
}

bool b2EdgeShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf, int32) const
{
    // A rounded edge is cast as a capsule, in world space, so its normal needs no rotation
    // afterwards.
    if (m_radius > b2_polygonRadius)
    {
        return b2CapsuleRayCast(output, input, b2Mul(xf, m_vertex1), b2Mul(xf, m_vertex2), m_radius - b2_polygonRadius);
    }
    // Signed triangle areas decide where the two segments cross.
    b2Vec2 p1 = b2MulT(xf, input.p1);
    b2Vec2 p2 = b2MulT(xf, input.p2);
    auto area = [](const b2Vec2& a, const b2Vec2& b, const b2Vec2& c) { return b2Cross(b - a, c - a); };
    float32 a1 = area(p1, p2, m_vertex2);
    float32 a2 = area(p1, p2, m_vertex1);
    // Same sign means both edge ends lie on one side of the ray. A product of 0 passes, so a ray
    // through an end vertex can hit.
    if (a1 * a2 > 0.0f)
        return false;
    float32 a3 = area(m_vertex1, m_vertex2, p1);
    // Equals the area for p2 without another cross product. For an edge (0,0)-(4,0) and a ray
    // (1,2)-(1,-2): a1 = 12, a2 = -4, a3 = 8, so a4 = -8 and t = 8 / 16 = 0.5.
    float32 a4 = a3 + a2 - a1;
    // Demands that p1 and p2 lie strictly on opposite sides of the edge; a ray that starts on the
    // edge or runs along it misses.
    if (a3 * a4 >= 0.0f)
        return false;
    float32 t = a3 / (a3 - a4);
    if (t > input.maxFraction)
        return false;
    b2Vec2 e = m_vertex2 - m_vertex1;
    b2Vec2 normal(e.y, -e.x);
    normal.Normalize();
    // Edges are hit from both sides, so the normal is turned towards the ray's start.
    if (b2Dot(normal, p1 - m_vertex1) < 0.0f)
        normal = -normal;
    output->fraction = t;
    output->normal = b2Mul(xf.q, normal);
    return true;
}

void b2EdgeShape::ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32, bool includeRadius) const
{
    b2Vec2 v1 = b2Mul(xf, m_vertex1);
    b2Vec2 v2 = b2Mul(xf, m_vertex2);
    float32 r = includeRadius ? GetQueryRadius() : 0.0f;
    b2Vec2 rr(r, r);
    aabb->lowerBound = b2Min(v1, v2) - rr;
    aabb->upperBound = b2Max(v1, v2) + rr;
}

// A line has no area and adds no mass or inertia whatever the density; only the midpoint is
// reported as centre.
void b2EdgeShape::ComputeMass(b2MassData* massData, float32) const
{
    massData->mass = 0.0f;
    massData->center = 0.5f * (m_vertex1 + m_vertex2);
    massData->I = 0.0f;
    massData->area = 0.0f;
}

// ---- polygon

b2PolygonShape::b2PolygonShape()
{
    m_type = e_polygon;
    m_radius = b2_polygonRadius;
    m_count = 0;
    m_centroid.SetZero();
}

b2Shape* b2PolygonShape::Clone(b2BlockAllocator* allocator) const
{
    return CloneInto(*this, allocator);
}

float32 b2PolygonShape::GetQueryRadius() const
{
    return m_radius <= b2_polygonRadius ? m_radius : m_radius - b2_polygonRadius;
}

// Fallback of 2 by 2 units for input that Set cannot turn into a polygon, so the shape stays
// usable.
void b2PolygonShape::SetDefaultBox()
{
    m_count = 4;
    m_vertices[0].Set(-1.0f, -1.0f);
    m_vertices[1].Set(1.0f, -1.0f);
    m_vertices[2].Set(1.0f, 1.0f);
    m_vertices[3].Set(-1.0f, 1.0f);
    m_normals[0].Set(0.0f, -1.0f);
    m_normals[1].Set(1.0f, 0.0f);
    m_normals[2].Set(0.0f, 1.0f);
    m_normals[3].Set(-1.0f, 0.0f);
    m_centroid.SetZero();
}

// hx and hy are half sizes. Vertices run counter-clockwise and normal i belongs to the edge from
// vertex i to the next; the queries here depend on this pairing.
void b2PolygonShape::SetAsBox(float32 hx, float32 hy)
{
    m_count = 4;
    m_vertices[0].Set(-hx, -hy);
    m_vertices[1].Set(hx, -hy);
    m_vertices[2].Set(hx, hy);
    m_vertices[3].Set(-hx, hy);
    m_normals[0].Set(0.0f, -1.0f);
    m_normals[1].Set(1.0f, 0.0f);
    m_normals[2].Set(0.0f, 1.0f);
    m_normals[3].Set(-1.0f, 0.0f);
    m_centroid.SetZero();
}

// Rotates the box about its own middle and then moves it to center. Normals are directions, so
// they get the rotation without the shift.
void b2PolygonShape::SetAsBox(float32 hx, float32 hy, const b2Vec2& center, float32 angle)
{
    SetAsBox(hx, hy);
    m_centroid = center;
    b2Transform xf;
    xf.p = center;
    xf.q.Set(angle);
    for (int32 i = 0; i < m_count; ++i)
    {
        m_vertices[i] = b2Mul(xf, m_vertices[i]);
        m_normals[i] = b2Mul(xf.q, m_normals[i]);
    }
}

// A two-vertex polygon whose edges run there and back, hence the opposite normals. It encloses no
// area, so ComputeMass gives it zero mass. The end points must differ for the normal to have a
// direction.
void b2PolygonShape::SetAsSegment(const b2Vec2& a, const b2Vec2& b)
{
    m_count = 2;
    m_vertices[0] = a;
    m_vertices[1] = b;
    m_centroid = 0.5f * (a + b);
    b2Vec2 n(b.y - a.y, -(b.x - a.x));
    n.Normalize();
    m_normals[0] = n;
    m_normals[1] = -n;
}

// Builds the convex hull of the points, so input order does not matter and inner points vanish.
// Fewer than three usable points give the default box.
void b2PolygonShape::Set(const b2Vec2* vertices, int32 count)
{
    if (count < 3)
    {
        SetDefaultBox();
        return;
    }
    // Points beyond b2_maxPolygonVertices are ignored, which keeps the fixed arrays within bounds.
    int32 n = b2Min(count, b2_maxPolygonVertices);
    b2Vec2 ps[b2_maxPolygonVertices];
    int32 tempCount = 0;
    for (int32 i = 0; i < n; ++i)
    {
        b2Vec2 v = vertices[i];
        bool unique = true;
        for (int32 j = 0; j < tempCount; ++j)
        {
            // Merges points closer than half of b2_linearSlop, since very short edges would give
            // unreliable normals.
            if (b2DistanceSquared(v, ps[j]) < 0.5f * b2_linearSlop * (0.5f * b2_linearSlop))
            {
                unique = false;
                break;
            }
        }
        if (unique)
            ps[tempCount++] = v;
    }
    n = tempCount;
    if (n < 3)
    {
        SetDefaultBox();
        return;
    }
    int32 i0 = 0;
    float32 x0 = ps[0].x;
    for (int32 i = 1; i < n; ++i)
    {
        float32 x = ps[i].x;
        // The rightmost point, the lowest of them on a tie, is certain to be a hull corner, so
        // wrapping can begin there.
        if (x > x0 || (x == x0 && ps[i].y < ps[i0].y))
        {
            i0 = i;
            x0 = x;
        }
    }
    int32 hull[b2_maxPolygonVertices];
    int32 m = 0;
    int32 ih = i0;
    for (;;)
    {
        if (m >= b2_maxPolygonVertices)
            break;
        hull[m] = ih;
        int32 ie = 0;
        for (int32 j = 1; j < n; ++j)
        {
            if (ie == ih)
            {
                ie = j;
                continue;
            }
            b2Vec2 r = ps[ie] - ps[hull[m]];
            b2Vec2 v = ps[j] - ps[hull[m]];
            float32 c = b2Cross(r, v);
            // A negative cross product puts j to the right of the current candidate edge, so j
            // replaces it. Once all points are tried, none lies to the right, which yields
            // counter-clockwise order.
            if (c < 0.0f)
                ie = j;
            // Among points on one line the farthest wins, which drops points in the middle of an
            // edge.
            if (c == 0.0f && v.LengthSquared() > r.LengthSquared())
                ie = j;
        }
        ++m;
        ih = ie;
        // Back at the starting corner, the hull is closed. The size check at the top of the loop
        // stops the walk if rounding errors keep it from closing.
        if (ie == i0)
            break;
    }
    // Collinear points leave no area to wrap: treated like too few points.
    if (m < 3)
    {
        SetDefaultBox();
        return;
    }
    m_count = m;
    for (int32 i = 0; i < m; ++i)
        m_vertices[i] = ps[hull[i]];
    for (int32 i = 0; i < m; ++i)
    {
        int32 i2 = i + 1 < m ? i + 1 : 0;
        b2Vec2 edge = m_vertices[i2] - m_vertices[i];
        // Gives (edge.y, -edge.x), outward for counter-clockwise order: the bottom edge (2,0)
        // becomes (0,-2) and then (0,-1).
        m_normals[i] = b2Cross(edge, 1.0f);
        m_normals[i].Normalize();
    }
    // Centroid about the mean vertex, for accuracy.
    b2Vec2 s(0.0f, 0.0f);
    for (int32 i = 0; i < m; ++i)
        s += m_vertices[i];
    s *= 1.0f / m;
    b2Vec2 c(0.0f, 0.0f);
    float32 area = 0.0f;
    const float32 inv3 = 1.0f / 3.0f;
    for (int32 i = 0; i < m; ++i)
    {
        b2Vec2 p2 = m_vertices[i];
        b2Vec2 p3 = i + 1 < m ? m_vertices[i + 1] : m_vertices[0];
        float32 triangleArea = 0.5f * b2Cross(p2 - s, p3 - s);
        area += triangleArea;
        // Each triangle's centroid is weighted by its area; the sum is divided by the total area
        // below. With zero area the mean vertex stands in.
        c += triangleArea * inv3 * (s + p2 + p3);
    }
    float32 absArea = b2Abs(area);
    m_centroid = absArea > 0.0f ? (1.0f / absArea) * c : s;
}

bool b2PolygonShape::TestPoint(const b2Transform& xf, const b2Vec2& p) const
{
    b2Vec2 pLocal = b2MulT(xf.q, p - xf.p);
    bool rounded = m_radius > b2_polygonRadius;
    for (int32 i = 0; i < m_count; ++i)
    {
        float32 dot = b2Dot(m_normals[i], pLocal - m_vertices[i]);
        if (dot > 0.0f)
        {
            if (!rounded)
                return false;
            int32 i2 = i + 1 < m_count ? i + 1 : 0;
            return b2CapsuleTestPoint(m_vertices[i], m_vertices[i2], m_radius - b2_polygonRadius, pLocal);
        }
    }
    return true;
}

bool b2PolygonShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf, int32) const
{
    // A rounded polygon is cast as one capsule per edge. Neighbouring capsules overlap at the
    // corners, so several may report a hit and the smallest fraction is kept.
    if (m_radius > b2_polygonRadius)
    {
        float32 rounding = m_radius - b2_polygonRadius;
        bool hit = false;
        float32 best = b2_maxFloat;
        for (int32 i = 0; i < m_count; ++i)
        {
            int32 i2 = i + 1 < m_count ? i + 1 : 0;
            b2RayCastOutput edgeOut;
            if (b2CapsuleRayCast(&edgeOut, input, b2Mul(xf, m_vertices[i]), b2Mul(xf, m_vertices[i2]), rounding) &&
                edgeOut.fraction < best)
            {
                best = edgeOut.fraction;
                *output = edgeOut;
                hit = true;
            }
        }
        return hit;
    }
    b2Vec2 p1 = b2MulT(xf.q, input.p1 - xf.p);
    b2Vec2 p2 = b2MulT(xf.q, input.p2 - xf.p);
    b2Vec2 d = p2 - p1;
    // Clips the ray against each edge's half-plane: lower is the latest entry so far, upper the
    // earliest exit, and index the edge that set lower.
    float32 lower = 0.0f, upper = input.maxFraction;
    int32 index = -1;
    for (int32 i = 0; i < m_count; ++i)
    {
        float32 numerator = b2Dot(m_normals[i], m_vertices[i] - p1);
        float32 denominator = b2Dot(m_normals[i], d);
        if (denominator == 0.0f)
        {
            // Parallel to this edge: if the start is outside it, the ray can never get in.
            if (numerator < 0.0f)
                return false;
        }
        else
        {
            // Tests numerator / denominator > lower without dividing; the inequality turns round
            // because denominator is negative. For the box with half size 1 and a ray (-3,0) to
            // (1,0), the left edge gives -2 / -4 = 0.5, the hit fraction.
            if (denominator < 0.0f && numerator < lower * denominator)
            {
                lower = numerator / denominator;
                index = i;
            }
            else if (denominator > 0.0f && numerator < upper * denominator)
            {
                upper = numerator / denominator;
            }
        }
        if (upper < lower)
            return false;
    }
    // index stays -1 when no edge was entered, as for a ray that starts inside, and then there is
    // no hit.
    if (index >= 0)
    {
        output->fraction = lower;
        output->normal = b2Mul(xf.q, m_normals[index]);
        return true;
    }
    return false;
}

void b2PolygonShape::ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32, bool includeRadius) const
{
    // Begins with vertex 0, so the polygon must have been filled in by a setter beforehand.
    b2Vec2 lower = b2Mul(xf, m_vertices[0]);
    b2Vec2 upper = lower;
    for (int32 i = 1; i < m_count; ++i)
    {
        b2Vec2 v = b2Mul(xf, m_vertices[i]);
        lower = b2Min(lower, v);
        upper = b2Max(upper, v);
    }
    float32 radius = includeRadius ? GetQueryRadius() : 0.0f;
    b2Vec2 r(radius, radius);
    aabb->lowerBound = lower - r;
    aabb->upperBound = upper + r;
}

void b2PolygonShape::ComputeMass(b2MassData* massData, float32 density) const
{
    b2Vec2 center(0.0f, 0.0f);
    float32 area = 0.0f;
    float32 I = 0.0f;
    // Sums triangles around the mean vertex instead of the origin, which keeps precision for
    // polygons far from it.
    b2Vec2 s(0.0f, 0.0f);
    for (int32 i = 0; i < m_count; ++i)
        s += m_vertices[i];
    if (m_count > 0)
        s *= 1.0f / m_count;
    const float32 k_inv3 = 1.0f / 3.0f;
    for (int32 i = 0; i < m_count; ++i)
    {
        b2Vec2 e1 = m_vertices[i] - s;
        b2Vec2 e2 = i + 1 < m_count ? m_vertices[i + 1] - s : m_vertices[0] - s;
        float32 D = b2Cross(e1, e2);
        float32 triangleArea = 0.5f * D;
        area += triangleArea;
        center += triangleArea * k_inv3 * (e1 + e2);
        float32 ex1 = e1.x, ey1 = e1.y;
        float32 ex2 = e2.x, ey2 = e2.y;
        float32 intx2 = ex1 * ex1 + ex2 * ex1 + ex2 * ex2;
        float32 inty2 = ey1 * ey1 + ey2 * ey1 + ey2 * ey2;
        I += (0.25f * k_inv3 * D) * (intx2 + inty2);
    }
    area = b2Abs(area);
    massData->mass = density * area;
    if (area > 0.0f)
        center *= 1.0f / area;
    massData->center = center + s;
    massData->I = density * I;
    // Moves the inertia from s to the body origin by the parallel axis theorem: subtract the
    // centroid's offset from s, then add its offset from the origin.
    massData->I += massData->mass * (b2Dot(massData->center, massData->center) - b2Dot(center, center));
    massData->area = area;
}

// ---- capsule

b2CapsuleShape::b2CapsuleShape()
{
    m_type = e_capsule;
    m_radius = b2_polygonRadius;
    m_vertex1.SetZero();
    m_vertex2.SetZero();
}

b2Shape* b2CapsuleShape::Clone(b2BlockAllocator* allocator) const
{
    return CloneInto(*this, allocator);
}

bool b2CapsuleShape::TestPoint(const b2Transform& xf, const b2Vec2& p) const
{
    return b2CapsuleTestPoint(m_vertex1, m_vertex2, m_radius, b2MulT(xf, p));
}

bool b2CapsuleShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf, int32) const
{
    // The whole radius counts here, with no b2_polygonRadius taken off, because it is the
    // capsule's true size.
    return b2CapsuleRayCast(output, input, b2Mul(xf, m_vertex1), b2Mul(xf, m_vertex2), m_radius);
}

void b2CapsuleShape::ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32, bool) const
{
    b2Vec2 w1 = b2Mul(xf, m_vertex1);
    b2Vec2 w2 = b2Mul(xf, m_vertex2);
    b2Vec2 r(m_radius, m_radius);
    aabb->lowerBound = b2Min(w1, w2) - r;
    aabb->upperBound = b2Max(w1, w2) + r;
}

void b2CapsuleShape::ComputeMass(b2MassData* massData, float32 density) const
{
    float32 L = b2Distance(m_vertex1, m_vertex2);
    float32 r = m_radius;
    // The area is a rectangle L by 2r plus two half discs that make one full disc. L = 2 and r = 1
    // give 4 + 3.14 = 7.14; coinciding vertices leave just the disc.
    float32 rectArea = 2.0f * r * L;
    float32 discArea = b2_pi * r * r;
    float32 rectMass = density * rectArea;
    float32 discMass = density * discArea;
    massData->mass = density * (rectArea + discArea);
    massData->center = 0.5f * (m_vertex1 + m_vertex2);
    massData->I = rectMass * (L * L + r * r) / 12.0f + discMass * (L * L / 4.0f + r * r / 2.0f) +
                  massData->mass * b2Dot(massData->center, massData->center);
    massData->area = rectArea + discArea;
}

// ---- chain

b2ChainShape::b2ChainShape()
{
    m_type = e_chain;
    m_radius = b2_polygonRadius;
    m_vertices = nullptr;
    m_count = 0;
    m_prevVertex.SetZero();
    m_nextVertex.SetZero();
    m_hasPrevVertex = false;
    m_hasNextVertex = false;
}

// The chain owns its vertex array, which comes from b2Alloc and not from the block allocator that
// holds the shape.
b2ChainShape::~b2ChainShape()
{
    b2Free(m_vertices);
    m_vertices = nullptr;
    m_count = 0;
}

// Copies the points, so the caller keeps its own array. The old array is released first, so
// vertices must not point into this chain. Null or fewer than two points leave the chain empty.
void b2ChainShape::CreateChain(const b2Vec2* vertices, int32 count)
{
    b2Free(m_vertices);
    m_vertices = nullptr;
    m_count = 0;
    if (!vertices || count < 2)
        return;
    m_count = count;
    m_vertices = static_cast<b2Vec2*>(b2Alloc(count * static_cast<int32>(sizeof(b2Vec2))));
    std::memcpy(m_vertices, vertices, count * sizeof(b2Vec2));
    // New points make the old neighbours meaningless; call SetPrevVertex and SetNextVertex after
    // this, not before.
    m_hasPrevVertex = false;
    m_hasNextVertex = false;
}

void b2ChainShape::SetPrevVertex(const b2Vec2& v)
{
    m_prevVertex = v;
    m_hasPrevVertex = true;
}

void b2ChainShape::SetNextVertex(const b2Vec2& v)
{
    m_nextVertex = v;
    m_hasNextVertex = true;
}

// Gives the clone its own vertex array; sharing the pointer would make both destructors free it.
b2Shape* b2ChainShape::Clone(b2BlockAllocator* allocator) const
{
    void* mem = allocator->Allocate(sizeof(b2ChainShape));
    b2ChainShape* clone = new (mem) b2ChainShape;
    clone->m_radius = m_radius;
    clone->CreateChain(m_vertices, m_count);
    // Has to follow CreateChain, which clears both neighbour flags.
    clone->m_prevVertex = m_prevVertex;
    clone->m_nextVertex = m_nextVertex;
    clone->m_hasPrevVertex = m_hasPrevVertex;
    clone->m_hasNextVertex = m_hasNextVertex;
    return clone;
}

// Builds edge index from vertices index and index + 1, so index must be from 0 to m_count - 2; it
// is not checked here. All neighbour fields are overwritten, so an edge object can be reused.
void b2ChainShape::GetChildEdge(b2EdgeShape* edge, int32 index) const
{
    edge->m_type = e_edge;
    edge->m_radius = m_radius;
    edge->m_vertex1 = m_vertices[index + 0];
    edge->m_vertex2 = m_vertices[index + 1];
    if (index > 0)
    {
        edge->m_vertex0 = m_vertices[index - 1];
        edge->m_hasVertex0 = true;
    }
    else
    {
        edge->m_vertex0 = m_prevVertex;
        edge->m_hasVertex0 = m_hasPrevVertex;
    }
    // With 5 vertices the edges are 0 to 3. Edge 2 takes vertex 4 as its next neighbour; edge 3
    // has none left and uses m_nextVertex, if one was set.
    if (index < m_count - 2)
    {
        edge->m_vertex3 = m_vertices[index + 2];
        edge->m_hasVertex3 = true;
    }
    else
    {
        edge->m_vertex3 = m_nextVertex;
        edge->m_hasVertex3 = m_hasNextVertex;
    }
}

float32 b2ChainShape::GetQueryRadius() const
{
    return m_radius <= b2_polygonRadius ? m_radius : m_radius - b2_polygonRadius;
}

bool b2ChainShape::TestPoint(const b2Transform&, const b2Vec2&) const
{
    // A chain is a line without an interior, so no point is ever inside.
    return false;
}

bool b2ChainShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf,
                           int32 childIndex) const
{
    if (childIndex < 0 || childIndex >= GetChildCount())
        return false;
    b2EdgeShape edge;
    GetChildEdge(&edge, childIndex);
    return edge.RayCast(output, input, xf, 0);
}

// Boxes a single edge, not the whole chain. childIndex goes straight to GetChildEdge and must be
// valid.
void b2ChainShape::ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32 childIndex, bool includeRadius) const
{
    b2EdgeShape edge;
    GetChildEdge(&edge, childIndex);
    edge.ComputeAABB(aabb, xf, 0, includeRadius);
}

void b2ChainShape::ComputeMass(b2MassData* massData, float32) const
{
    massData->mass = 0.0f;
    massData->center.SetZero();
    massData->I = 0.0f;
    massData->area = 0.0f;
}
