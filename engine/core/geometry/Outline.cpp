/*
 * Turns the alpha channel of an image into closed point paths and maintains the data derived from
 * those paths. TraceAlphaOutlines drives the work in a fixed order: it thresholds alpha into a
 * Mask, widens it with Dilate, walks its edges in TraceLoops, sorts outer loops from holes by the
 * sign of SignedArea, thins them with Simplify and writes them to the builder. The automatic
 * detail depends on the loops that survive the hole filter, so that filter has to come first. Each
 * finished path gets its uvs and bounds through SetImageSize and Recalculate.
 */
#include "engine/core/geometry/Outline.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/log/LogReport.h"

// ---- paths and bounds ------------------------------------------------------

void OutlinePath::SetImageSize(int width, int height)
{
    // The size has to be stored before Recalculate runs, because the uvs are computed from it.
    imageWidth = width;
    imageHeight = height;
    Recalculate();
}

// Call this again after editing points or the image size directly; uvs and bounds keep their old
// values until then.
void OutlinePath::Recalculate()
{
    uvs.resize_uninitialized(points.size());
    // A side of zero or less gives a factor of 0, so that uv component becomes 0 and no division
    // by zero takes place. With a width of 200, a point at x = 50 gets 0.25.
    const float invW = imageWidth > 0 ? 1.0f / static_cast<float>(imageWidth) : 0.0f;
    const float invH = imageHeight > 0 ? 1.0f / static_cast<float>(imageHeight) : 0.0f;
    if (points.empty())
    {
        // uvs has already shrunk to zero entries, so an emptied path keeps no stale data.
        // Returning here also protects the read of points[0] below.
        bounds = Rectf();
        return;
    }
    // Starting from the first point keeps the origin out of the box: (2, 3) and (6, 4) give
    // position (2, 3) and size (4, 1).
    Vector2f lo = points[0], hi = points[0];
    for (size_t i = 0; i < points.size(); ++i)
    {
        const Vector2f& p = points[i];
        uvs[i] = {p.x * invW, p.y * invH};
        lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y)};
        hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y)};
    }
    bounds = Rectf(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
}

// Scans the points themselves and not each path's stored bounds, so it does not depend on
// Recalculate having run since an edit. When it returns false, out keeps its previous value.
bool GetOutlineBounds(const OutlineSet& outlines, Rectf& out)
{
    bool any = false;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const OutlinePath& path : outlines)
    {
        for (const Vector2f& p : path.points)
        {
            if (!any)
            {
                // The first point found seeds both extremes; empty paths before it are passed
                // over.
                minX = maxX = p.x;
                minY = maxY = p.y;
                any = true;
                continue;
            }
            minX = std::fmin(minX, p.x);
            minY = std::fmin(minY, p.y);
            maxX = std::fmax(maxX, p.x);
            maxY = std::fmax(maxY, p.y);
        }
    }
    if (!any)
        return false;
    out = Rectf(minX, minY, maxX - minX, maxY - minY);
    return true;
}

// ---- tracing ---------------------------------------------------------------

namespace
{
// Largest side we trace: keeps every index of the corner grid in 32 bits.
constexpr int kMaxTraceSide = 16384;

// Directions of pixel edges on the corner grid (y up).
enum
{
    kRight = 0,
    kUp = 1,
    kLeft = 2,
    kDown = 3
};
// Indexed by the directions above, which run counter-clockwise: adding 1 modulo 4 turns left,
// adding 3 turns right. TraceLoops relies on that order.
constexpr int kDx[4] = {1, 0, -1, 0};
constexpr int kDy[4] = {0, 1, 0, -1};

// One byte per pixel, row by row. At treats everything outside the grid as empty, so solid pixels
// on the image border get boundary edges without a special case.
struct Mask
{
    int w, h;
    dynamic_array<uint8_t> bits = dynamic_array<uint8_t>(kMemTempAlloc);
    bool At(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && bits[size_t(y) * w + x] != 0; }
};

// Square dilation by r pixels, one axis at a time with a running count.
void Dilate(Mask& m, int r)
{
    if (r <= 0)
        return;
    // A larger radius would already cover the whole mask, and the clamp keeps x + r + 1 from
    // overflowing for huge values.
    r = std::min(r, std::max(m.w, m.h));
    // Results go to a second buffer because the running count still has to subtract original cells
    // after their column has been written.
    dynamic_array<uint8_t> tmp(m.bits.size(), uint8_t(0), kMemTempAlloc);
    for (int y = 0; y < m.h; ++y)
    {
        const uint8_t* row = &m.bits[size_t(y) * m.w];
        int count = 0;
        for (int x = 0; x <= std::min(r, m.w - 1); ++x)
            count += row[x];
        // count covers columns x - r to x + r, clipped to the row. With r = 1 the row 0 0 1 0 0
        // becomes 0 1 1 1 0.
        for (int x = 0; x < m.w; ++x)
        {
            tmp[size_t(y) * m.w + x] = count > 0;
            if (x + r + 1 < m.w)
                count += row[x + r + 1];
            if (x - r >= 0)
                count -= row[x - r];
        }
    }
    // The column pass reads the widened rows from tmp, which makes the grown shape a square, and
    // can therefore overwrite bits. The grid keeps its size, so growth stops at the image border.
    for (int x = 0; x < m.w; ++x)
    {
        int count = 0;
        for (int y = 0; y <= std::min(r, m.h - 1); ++y)
            count += tmp[size_t(y) * m.w + x];
        for (int y = 0; y < m.h; ++y)
        {
            m.bits[size_t(y) * m.w + x] = count > 0;
            if (y + r + 1 < m.h)
                count += tmp[size_t(y + r + 1) * m.w + x];
            if (y - r >= 0)
                count -= tmp[size_t(y - r) * m.w + x];
        }
    }
}

// Shoelace sum over the closed loop, with j trailing i by one point. The square (0, 0), (1, 0),
// (1, 1), (0, 1) gives 1, and the reverse order gives -1.
double SignedArea(const dynamic_array<Vector2f>& p)
{
    double a = 0.0;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
        a += double(p[j].x) * p[i].y - double(p[i].x) * p[j].y;
    return a * 0.5;
}

// Every boundary edge of the mask, directed with the solid side on its left, is
// linked into closed loops. At a corner where two solid pixels touch only
// diagonally the walk turns left, so such pixels end up in separate loops and
// every loop is a simple polygon. Only the corners of a loop are kept.
void TraceLoops(const Mask& m, dynamic_array<dynamic_array<Vector2f>>& loops)
{
    // There is one more corner than pixels on each axis. Corner (x, y) has index y * gw + x.
    const int gw = m.w + 1;
    const size_t vertexCount = size_t(gw) * (m.h + 1);
    dynamic_array<uint8_t> out(vertexCount, uint8_t(0), kMemTempAlloc);
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x)
        {
            if (!m.At(x, y))
                continue;
            // An edge exists only where solid meets empty. A lone pixel at (0, 0) sets right at
            // corner (0, 0), up at (1, 0), left at (1, 1) and down at (0, 1), a counter-clockwise
            // ring.
            if (!m.At(x, y - 1))
                out[size_t(y) * gw + x] |= 1 << kRight;
            if (!m.At(x + 1, y))
                out[size_t(y) * gw + x + 1] |= 1 << kUp;
            if (!m.At(x, y + 1))
                out[size_t(y + 1) * gw + x + 1] |= 1 << kLeft;
            if (!m.At(x - 1, y))
                out[size_t(y + 1) * gw + x] |= 1 << kDown;
        }

    // Tracked per edge, not per corner, because a corner between two diagonal pixels is passed
    // twice.
    dynamic_array<uint8_t> visited(vertexCount, uint8_t(0), kMemTempAlloc);
    for (size_t start = 0; start < vertexCount; ++start)
    {
        for (int startDir = 0; startDir < 4; ++startDir)
        {
            if (!(out[start] & (1 << startDir)) || (visited[start] & (1 << startDir)))
                continue;
            dynamic_array<Vector2f> loop(kMemGeometry);
            size_t v = start;
            int dir = startDir;
            int previousDir = -1;
            // Every corner has as many edges arriving as leaving, so the walk ends on the edge it
            // started from.
            while (!(visited[v] & (1 << dir)))
            {
                visited[v] |= uint8_t(1 << dir);
                if (dir != previousDir)
                    loop.push_back({float(v % gw), float(v / gw)});
                previousDir = dir;
                const int nx = int(v % gw) + kDx[dir], ny = int(v / gw) + kDy[dir];
                v = size_t(ny) * gw + nx;
                const uint8_t options = out[v];
                const int left = (dir + 1) & 3, right = (dir + 3) & 3;
                if (options & (1 << left))
                    dir = left;
                else if (!(options & (1 << dir)))
                    dir = right; // otherwise straight on
            }
            // The start corner is only a corner when the closing edge turns into it.
            if (loop.size() > 1 && previousDir == startDir)
                loop.erase(loop.begin());
            if (loop.size() >= 3)
                loops.push_back(std::move(loop));
        }
    }
}

// Removes the points that span the least triangle area with their neighbours
// until `target` remain.
void Simplify(dynamic_array<Vector2f>& points, size_t target)
{
    const size_t n = points.size();
    if (target >= n)
        return;
    // prev and next form a circular list, so a removal shifts nothing. version counts how often a
    // point's neighbours changed, which dates its heap entries.
    dynamic_array<int> prev(n, 0, kMemTempAlloc), next(n, 0, kMemTempAlloc), version(n, 0, kMemTempAlloc);
    dynamic_array<uint8_t> removed(n, uint8_t(0), kMemTempAlloc);
    for (size_t i = 0; i < n; ++i)
    {
        prev[i] = int((i + n - 1) % n);
        next[i] = int((i + 1) % n);
    }
    struct Entry
    {
        double area;
        int index;
        int version;
        // Reversed on purpose: the standard heap keeps its largest element on top, and here the
        // smallest area must come out first. Equal areas go by lower index, which keeps the result
        // repeatable.
        bool operator<(const Entry& o) const { return area > o.area || (area == o.area && index > o.index); }
    };
    const auto area = [&](int i)
    {
        const Vector2f& a = points[prev[i]];
        const Vector2f& b = points[i];
        const Vector2f& c = points[next[i]];
        return std::fabs(double(b.x - a.x) * (c.y - a.y) - double(c.x - a.x) * (b.y - a.y)) * 0.5;
    };
    dynamic_array<Entry> heap(kMemTempAlloc);
    heap.reserve(n * 2);
    for (size_t i = 0; i < n; ++i)
        heap.push_back({area(int(i)), int(i), 0});
    std::make_heap(heap.begin(), heap.end());
    size_t remaining = n;
    while (remaining > target && !heap.empty())
    {
        std::pop_heap(heap.begin(), heap.end());
        const Entry e = heap.back();
        heap.pop_back();
        // An entry is stale if its point is gone or its area was measured against former
        // neighbours.
        if (removed[e.index] || e.version != version[e.index])
            continue;
        removed[e.index] = 1;
        --remaining;
        const int p = prev[e.index], q = next[e.index];
        next[p] = q;
        prev[q] = p;
        // Only these two triangles changed. Their old entries stay in the heap and are skipped by
        // the version test, which is cheaper than searching for them.
        for (int k : {p, q})
        {
            ++version[k];
            heap.push_back({area(k), k, version[k]});
            std::push_heap(heap.begin(), heap.end());
        }
    }
    dynamic_array<Vector2f> kept(points.get_memory_label());
    kept.reserve(remaining);
    for (size_t i = 0; i < n; ++i)
        if (!removed[i])
            kept.push_back(points[i]);
    points.swap(kept);
}
} // namespace

bool TraceAlphaOutlines(OutlineBuilder& builder, const ColorRGBA32* pixels, int width, int height,
                        uint8_t alphaTolerance, bool holeDetection, int extrude, int simplifyMode, float detail,
                        float scale)
{
    // Cleared before the arguments are checked, so a failed call leaves no earlier outlines
    // behind.
    builder.outlines.clear();
    if (pixels == nullptr || width <= 0 || height <= 0 || width > kMaxTraceSide || height > kMaxTraceSide)
    {
        ErrorString("Cannot trace outlines: the image is empty or too large.");
        return false;
    }

    Mask mask;
    mask.w = width;
    mask.h = height;
    mask.bits.resize_uninitialized(size_t(width) * height);
    for (size_t i = 0; i < mask.bits.size(); ++i)
        mask.bits[i] = pixels[i].a > alphaTolerance;
    Dilate(mask, extrude);

    dynamic_array<dynamic_array<Vector2f>> loops(kMemTempAlloc);
    TraceLoops(mask, loops);

    // Outer loops run counter-clockwise (positive area), holes clockwise.
    const double imageArea = double(width) * height;
    dynamic_array<dynamic_array<Vector2f>> kept(kMemTempAlloc);
    double solidArea = 0.0;
    size_t pointCount = 0;
    for (dynamic_array<Vector2f>& loop : loops)
    {
        // A negative area marks a hole. With holeDetection and a negative detail, a 100 x 100
        // image still loses holes smaller than 2500 square pixels.
        const double a = SignedArea(loop);
        if (a < 0.0 && (!holeDetection || (detail < 0.0f && -a < imageArea * 0.25)))
            continue;
        if (a > 0.0)
            solidArea += a;
        // Counted before the move below, which may leave loop empty.
        pointCount += loop.size();
        kept.push_back(std::move(loop));
    }

    // This replaces detail with a value in 0..1, so the hole filter above, which tests its sign,
    // has to run earlier.
    if (detail < 0.0f || !std::isfinite(detail))
    {
        // Aim at about one point per 8 pixels of the perimeter of a disc of the
        // traced area, never below 8 points.
        const double wanted = std::max(8.0, 2.0 * std::sqrt(3.14159265358979 * solidArea) / 8.0);
        // A solid area of 4096 wants about 28.4 points; if the loops hold 200, detail becomes
        // about 0.86 and a 200-point loop is cut to 28.
        detail = pointCount > 0 ? float(std::clamp(1.0 - wanted / double(pointCount), 0.0, 1.0)) : 0.0f;
    }
    const float keep = 1.0f - std::min(std::max(detail, 0.0f), 1.0f);
    const size_t minimum = simplifyMode == kOutlineSimplifyKeepFive ? 5 : 3;

    for (dynamic_array<Vector2f>& loop : kept)
    {
        // Loops of up to four points, such as a plain rectangle, are left as they are.
        if (loop.size() > 4)
        {
            size_t target = size_t(std::lround(double(loop.size()) * keep));
            // At detail 1 the computed target is 0, so the minimum is what keeps the loop a
            // polygon.
            Simplify(loop, std::max(target, minimum));
        }
        OutlinePath& path = builder.outlines.emplace_back();
        path.points.reserve(loop.size());
        for (const Vector2f& p : loop)
        {
            const Vector2f r(std::floor(p.x + 0.5f) * scale, std::floor(p.y + 0.5f) * scale);
            // Neighbouring points that became equal after scaling are stored once; a scale of 0
            // reduces the loop to a single point.
            if (path.points.empty() || !(path.points.back() == r))
                path.points.push_back(r);
        }
        // Has to follow the loop above, since uvs and bounds are computed from the points present
        // at this call.
        path.SetImageSize(width, height);
    }
    return true;
}
