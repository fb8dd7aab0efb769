/*
 * Turns the solid part of a texture rectangle into a triangle mesh for a sprite.
 * GenerateSpriteOutlineMesh rounds the rectangle to texels, then either converts the caller's
 * paths or reads the pixels and traces them into a convex hull; both routes end in one list of
 * paths in image pixels. From that list it builds triangle fans, scales them to units around the
 * pivot and measures the covered rectangle. Texture coordinates are not written here: they have to
 * be computed afterwards from the positions and uvTransform.
 */
#include "engine/sprites/SpriteOutline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/log/LogReport.h"
#include "engine/core/text/FormatString.h"
#include "engine/sprites/SpriteRenderData.h"

bool ComputePixelRect(int32_t textureWidth, int32_t textureHeight, const Rectf& rect, int32_t& x0, int32_t& y0,
                      int32_t& x1, int32_t& y1)
{
    // The sum is taken in double so that adding a width to a large x is not spoiled by float
    // rounding. A rect at x 10.4 with width 5.2 covers texels 10 up to, but not including, 16.
    const double fx0 = std::floor(double(rect.x)), fy0 = std::floor(double(rect.y));
    const double fx1 = std::ceil(double(rect.x) + rect.width), fy1 = std::ceil(double(rect.y) + rect.height);
    // One texel of rounding past the edge is tolerated; anything further (or
    // not a number) names pixels the texture does not have.
    if (!(fx0 >= 0) || !(fy0 >= 0) || !(fx1 <= double(textureWidth) + 1) || !(fy1 <= double(textureHeight) + 1))
        return true;
    x0 = int32_t(fx0);
    y0 = int32_t(fy0);
    // On a texture 64 wide, a right edge of 64.5 rounds up to 65, passes the test above and is cut
    // back to 64 here.
    x1 = std::min(int32_t(fx1), textureWidth);
    y1 = std::min(int32_t(fy1), textureHeight);
    // A rectangle of zero size is accepted; only one whose end lies before its start is refused,
    // as a negative size can cause.
    return x1 < x0 || y1 < y0;
}

bool GetPixels32(Texture2D& texture, int32_t mip, ColorRGBA32* dest, int64_t capacity)
{
    if (!texture.IsReadable() || texture.GetSharedData() == nullptr)
        return false;
    const int32_t width = texture.GetDataWidth(), height = texture.GetDataHeight();
    if (width <= 0 || height <= 0)
    {
        ErrorString(FormatString("GetPixels32 called on a degenerate image (dimensions %dx%d)", width, height).c_str());
        return false;
    }
    // A side never shrinks below one texel: 64 x 16 at mip 5 gives 2 x 1.
    const int32_t w = std::max(width >> mip, 1), h = std::max(height >> mip, 1);
    // The capacity counts pixels, not bytes, and the product is 64-bit so that it cannot wrap
    // before the comparison.
    if (int64_t(w) * h > capacity)
    {
        ErrorString(FormatString("GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d",
                                 int32_t(capacity), w, h)
                        .c_str());
        return false;
    }
    return texture.GetPixels32(0, 0, w, h, mip, 0, dest);
}

int32_t ClampOutlineExtrude(uint32_t extrude)
{
    // An extrusion of 0 becomes 1 and 100 becomes 32. Clamping while still unsigned keeps huge
    // values from turning negative in the cast.
    return int32_t(std::clamp<uint32_t>(extrude, 1, 32));
}

float OutlineTracerDetail(float detail)
{
    // Inverts the scale: 0.25 becomes 0.75, and 1 or more becomes 0. Negative values pass through
    // unchanged.
    return detail >= 0 ? 1.0f - std::min(detail, 1.0f) : detail;
}

namespace
{
float Cross(const Vector2f& o, const Vector2f& a, const Vector2f& b)
{
    // Positive when o, a, b turn left, zero when they lie on one line: (0,0), (1,0), (1,1) gives
    // 1.
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Counter-clockwise hull without collinear points.
void ConvexHull(dynamic_array<Vector2f>& points, dynamic_array<Vector2f>& hull)
{
    // The hull passes need the points ordered by x, then y; the sort also puts duplicates side by
    // side, which std::unique relies on.
    std::sort(points.begin(), points.end(),
              [](const Vector2f& a, const Vector2f& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    points.erase(std::unique(points.begin(), points.end(),
                             [](const Vector2f& a, const Vector2f& b) { return a.x == b.x && a.y == b.y; }),
                 points.end());
    hull.clear();
    if (points.size() < 3)
        return;
    // Scratch room for both passes, which together store fewer than twice the number of points;
    // the real size is set at the end.
    hull.resize_uninitialized(points.size() * 2);
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i)
    {
        // Drops the last point while it does not make a strict left turn. Comparing with <= rather
        // than < is what removes collinear points.
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    // The way back builds the upper chain, starting at the last point but one. The bound `lower`
    // stops it from popping the finished lower chain.
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;)
    {
        while (k >= lower && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    // The return pass ends on the point the hull began with, so that repeated last entry is cut
    // off.
    hull.resize_uninitialized(k - 1);
}
} // namespace

// The outline is the convex hull of the solid pixels, each grown by the
// extrusion: it never cuts a solid pixel, and it needs only the first and last
// solid pixel of each row.
void TraceAlphaOutlines(const ColorRGBA32* pixels, int32_t width, int32_t height, uint8_t alphaTolerance,
                        bool /*holeDetection*/, int32_t extrude, bool /*simplify*/, float /*detail*/,
                        SpriteOutlinePaths& out)
{
    out.clear();
    dynamic_array<Vector2f> corners(kMemTempAlloc);
    for (int32_t y = 0; y < height; ++y)
    {
        const ColorRGBA32* row = pixels + size_t(y) * width;
        // Stays -1 until the row shows a solid pixel; rows without one add no corners.
        int32_t first = -1, last = -1;
        for (int32_t x = 0; x < width; ++x)
            if (row[x].a > alphaTolerance)
            {
                if (first < 0)
                    first = x;
                last = x;
            }
        if (first < 0)
            continue;
        // Pixel y spans y to y + 1, hence the extra 1 at the top. Row 5 with extrusion 1 in an
        // image 6 high covers 4 to 6, since 7 is cut to the height.
        const float bottom = float(std::max(y - extrude, 0)), top = float(std::min(y + 1 + extrude, height));
        const float left = float(std::max(first - extrude, 0)), right = float(std::min(last + 1 + extrude, width));
        corners.push_back(Vector2f(left, bottom));
        corners.push_back(Vector2f(left, top));
        corners.push_back(Vector2f(right, bottom));
        corners.push_back(Vector2f(right, top));
    }
    dynamic_array<Vector2f> hull(kMemTempAlloc);
    ConvexHull(corners, hull);
    // An image without a solid pixel has no corners and so adds no path; callers must cope with an
    // empty result.
    if (hull.size() >= 3)
        out.push_back(dynamic_array<Vector2f>(hull, out.get_memory_label()));
}

void GenerateSpriteOutlineMesh(Texture2D* texture, const Rectf& rect, const Vector2f& offset, uint8_t alphaTolerance,
                               bool holeDetection, uint32_t extrude, bool simplify, bool isPolygon, float pixelsPerUnit,
                               float detail, SpriteOutlinePaths* outlinePaths, SharedMeshData* mesh, Rectf* coveredRect,
                               Vector4f* uvTransform)
{
    if (!texture)
        return;
    const int32_t texW = texture->GetDataWidth(), texH = texture->GetDataHeight();
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (ComputePixelRect(texW, texH, rect, x0, y0, x1, y1))
        return;
    const int32_t W = x1 - x0, H = y1 - y0;
    // The pivot in image pixels. Rounding moved the image origin from rect.x to x0, so that shift
    // is taken off: x 10.4, x0 10, W 6 and no offset give 2.6.
    const float px = W / 2.0f + offset.x - (rect.x - x0), py = H / 2.0f + offset.y - (rect.y - y0);
    if (uvTransform)
        *uvTransform = Vector4f(pixelsPerUnit, px + rect.x, pixelsPerUnit, py + rect.y);

    SpriteOutlinePaths set(kMemTempAlloc);
    if (outlinePaths && !outlinePaths->empty())
    {
        // Given points are measured from the centre of the pixel rectangle: (0,0) in a 20 x 10
        // image becomes (10,5).
        for (const dynamic_array<Vector2f>& path : *outlinePaths)
        {
            dynamic_array<Vector2f> converted(kMemTempAlloc);
            for (const Vector2f& p : path)
                converted.push_back(Vector2f(W / 2.0f + p.x, H / 2.0f + p.y));
            set.push_back(std::move(converted));
        }
    }
    else
    {
        // The full top mip is read first, because GetPixels32 fetches whole mips; the wanted
        // window is then copied out row by row.
        dynamic_array<ColorRGBA32> whole(kMemDefault);
        whole.resize_uninitialized(size_t(texW) * size_t(texH));
        if (!GetPixels32(*texture, 0, whole.data(), int64_t(whole.size())))
        {
            // By now uvTransform has been written, while the mesh, the paths and the covered
            // rectangle are still untouched.
            ErrorString("Sprite outline generation failed - could not read texture pixel data. Did you forget to make "
                        "the texture readable?");
            return;
        }
        dynamic_array<ColorRGBA32> pixels(kMemDefault);
        pixels.resize_uninitialized(size_t(W) * size_t(H));
        for (int32_t y = 0; y < H; ++y)
            memcpy(pixels.data() + size_t(y) * W, whole.data() + size_t(y0 + y) * texW + x0,
                   size_t(W) * sizeof(ColorRGBA32));
        // Frees the full-size copy before tracing, which needs only the window.
        whole.clear_dealloc();
        TraceAlphaOutlines(pixels.data(), W, H, alphaTolerance, holeDetection, ClampOutlineExtrude(extrude), simplify,
                           OutlineTracerDetail(detail), set);
        if (outlinePaths)
            for (const dynamic_array<Vector2f>& path : set)
            {
                dynamic_array<Vector2f> relative(outlinePaths->get_memory_label());
                for (const Vector2f& p : path)
                    relative.push_back(Vector2f(p.x - px, p.y - py));
                outlinePaths->push_back(std::move(relative));
            }
    }

    if (mesh)
    {
        // Each path is a convex ring: a fan per path.
        dynamic_array<Vector2f> vertices(kMemTempAlloc);
        dynamic_array<uint16_t> indices(kMemTempAlloc);
        for (const dynamic_array<Vector2f>& path : set)
        {
            // Indices are 16-bit, so a path that would pass the vertex limit is skipped whole; a
            // later, shorter one may still fit.
            if (path.size() < 3 || vertices.size() + path.size() > Mesh::kMaxVertices)
                continue;
            const uint16_t base = uint16_t(vertices.size());
            for (const Vector2f& p : path)
                vertices.push_back(isPolygon ? p : Vector2f(std::round(p.x), std::round(p.y)));
            // Five points with base 4 give the triangles 4 5 6, 4 6 7 and 4 7 8.
            for (size_t i = 1; i + 1 < path.size(); ++i)
            {
                indices.push_back(base);
                indices.push_back(uint16_t(base + i));
                indices.push_back(uint16_t(base + i + 1));
            }
        }
        if (!indices.empty())
        {
            // The counts must be set before the channel pointer is fetched, since resizing can
            // move the vertex data.
            SetSpriteVertexCount(*mesh, uint32_t(vertices.size()));
            SetSpriteIndexCount(*mesh, uint32_t(indices.size()));
            uint32_t stride = 0;
            uint8_t* pos = mesh->vertexData.GetChannelPointer(kShaderChannelVertex, 0, &stride);
            for (size_t i = 0; i < vertices.size(); ++i)
            {
                const Vector3f p((vertices[i].x - px) / pixelsPerUnit, (vertices[i].y - py) / pixelsPerUnit, 0);
                memcpy(pos + i * stride, &p, sizeof(p));
            }
            // Reversed, which turns the rings' winding toward the sprite's front (-z).
            uint16_t* out = reinterpret_cast<uint16_t*>(mesh->indexBuffer.data());
            // Reversing the whole list flips each triangle: 0 1 2 0 2 3 becomes 3 2 0 2 1 0.
            for (size_t i = 0; i < indices.size(); ++i)
                out[i] = indices[indices.size() - 1 - i];
        }
        SubMesh sub;
        sub.indexCount = uint32_t(indices.size());
        sub.vertexCount = indices.empty() ? 0 : uint32_t(vertices.size());
        mesh->subMeshes.push_back(sub);
    }

    if (coveredRect)
    {
        // With no path the whole pixel rectangle counts as covered; otherwise the bounds come from
        // the paths before vertex rounding.
        if (set.empty())
            *coveredRect = Rectf(0, 0, float(W), float(H));
        else
        {
            float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
            for (const dynamic_array<Vector2f>& path : set)
                for (const Vector2f& p : path)
                {
                    minX = std::min(minX, p.x), minY = std::min(minY, p.y);
                    maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
                }
            *coveredRect = Rectf(minX, minY, maxX - minX, maxY - minY);
        }
    }
}
