// The geometry of UIImage: how a sprite becomes quads for each image kind.
// Every builder empties the vertex helper first and adds quads of four
// vertices and two triangles; vertices are never shared between quads.
//
// Sections: scratch arrays and helpers; drawing dimensions and borders;
// simple and sliced; tiled; filled and the radial cut.

#include <algorithm>
#include <cmath>
#include <string>

#include "core/app/Debug.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/layout/RectGeometry.h"

namespace OrvexEngine::UI
{
namespace
{
using Corners2 = zaltro::Array<Vector2>;
using Corners3 = zaltro::Array<Vector3>;

// Class-wide scratch shared by every image (main thread only; builds never nest).
struct MeshScratch
{
    // Four grid lines per axis for the nine-slice: outer low, inner low, inner high, outer high.
    // The x and y of an entry are used separately, as a column line and a row line.
    Ref<Corners2> sliceVertScratch;
    Ref<Corners2> sliceUVScratch;
    // Corners in the order lower left, upper left, upper right, lower right. The corner numbers of
    // the radial cut are indices into this order.
    Ref<Corners3> fillQuadPositions;
    Ref<Corners3> fillQuadUVs;
};
MeshScratch& Scratch()
{
    // The arrays are allocated once, on first use, and overwritten by later builds, so their
    // contents must not be kept after a builder returns.
    static MeshScratch s = []
    {
        MeshScratch m;
        m.sliceVertScratch = Corners2::New(4);
        m.sliceUVScratch = Corners2::New(4);
        m.fillQuadPositions = Corners3::New(4);
        m.fillQuadUVs = Corners3::New(4);
        return m;
    }();
    return s;
}

float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}
// The share is clamped, so a quad built or cut with it cannot reach outside its two ends.
float Lerp(float a, float b, float t)
{
    return a + (b - a) * Clamp01(t);
}
Vector2 Add(Vector2 a, Vector2 b)
{
    return Vector2{a.x + b.x, a.y + b.y};
}
// Nearest integer, halves to even (the default rounding mode).
float RoundHalfEven(float v)
{
    return std::nearbyint(v);
}

// What the builders need from a sprite. Outer and inner are texture coordinates as (x min, y min,
// x max, y max); padding, border and size are in sprite pixels, with sides in the order left,
// bottom, right, top.
struct SpriteData
{
    Vector4 outer{0, 0, 0, 0};
    Vector4 inner{0, 0, 0, 0};
    Vector4 padding{0, 0, 0, 0};
    Vector4 border{0, 0, 0, 0};
    Vector2 size{0, 0};
};
SpriteData ReadSprite(const Ref<Sprite>& sprite)
{
    SpriteData d;
    // No sprite leaves zeros in the fields; BuildTiled then puts in a size of its own.
    if (sprite == nullptr)
        return d;
    d.outer = Sprites::DataUtility::GetOuterUV(sprite);
    d.inner = Sprites::DataUtility::GetInnerUV(sprite);
    d.padding = Sprites::DataUtility::GetPadding(sprite);
    d.border = sprite->get_border();
    const Rect r = sprite->get_rect();
    d.size = Vector2{r.m_Width, r.m_Height};
    return d;
}
// Turns sprite pixels into UI units when given GetPixelsPerUnit; the divisor must not be zero.
Vector4 Divide(Vector4 v, float by)
{
    return Vector4{v.x / by, v.y / by, v.z / by, v.w / by};
}
} // namespace

void UIImage::OnPopulateMesh(Ref<VertexHelper> vh)
{
    if (GetActiveSprite() == nullptr)
    {
        UIDrawable::OnPopulateMesh(vh);
        return;
    }
    switch (imageKind)
    {
    case ImageKind::Simple:
        BuildSimple(vh, keepAspect);
        break;
    case ImageKind::Sliced:
        BuildSliced(vh);
        break;
    case ImageKind::Tiled:
        BuildTiled(vh);
        break;
    case ImageKind::Filled:
        BuildFilled(vh, keepAspect);
        break;
    default:
        // An unknown kind still empties the helper, so geometry from an earlier build is not drawn
        // again.
        vh->Reset();
        break;
    }
}

void UIImage::AddQuad(Ref<VertexHelper> vh, Vector2 posMin, Vector2 posMax, Color32 colour, Vector2 uvMin,
                      Vector2 uvMax)
{
    // Read before the vertices are added, this is the index of the quad's first vertex. With 8
    // vertices present the triangles are 8, 9, 10 and 10, 11, 8, which share the diagonal from
    // lower left to upper right.
    const int32_t s = vh->VertexCount();
    vh->AppendVertex(Vector3{posMin.x, posMin.y, 0}, colour, Vector2{uvMin.x, uvMin.y});
    vh->AppendVertex(Vector3{posMin.x, posMax.y, 0}, colour, Vector2{uvMin.x, uvMax.y});
    vh->AppendVertex(Vector3{posMax.x, posMax.y, 0}, colour, Vector2{uvMax.x, uvMax.y});
    vh->AppendVertex(Vector3{posMax.x, posMin.y, 0}, colour, Vector2{uvMax.x, uvMin.y});
    vh->AppendTriangle(s, s + 1, s + 2);
    vh->AppendTriangle(s + 2, s + 3, s);
}

// Takes the corners as they stand, so a quad that the radial cut has reduced to a triangle can be
// added too; two of its vertices then coincide.
void UIImage::AddQuad(Ref<VertexHelper> vh, Ref<zaltro::Array<Vector3>> positions, Color32 colour,
                      Ref<zaltro::Array<Vector3>> uvs)
{
    const int32_t s = vh->VertexCount();
    for (int32_t i = 0; i < 4; ++i)
        vh->AppendVertex((*positions)[i], colour, Vector2{(*uvs)[i].x, (*uvs)[i].y});
    vh->AppendTriangle(s, s + 1, s + 2);
    vh->AppendTriangle(s + 2, s + 3, s);
}

// ---- drawing dimensions and borders

Vector4 UIImage::GetDrawingDimensions(bool preserveAspect)
{
    Ref<Sprite> sprite = GetActiveSprite();
    const Vector4 p = sprite == nullptr ? Vector4{0, 0, 0, 0} : Sprites::DataUtility::GetPadding(sprite);
    Vector2 size{0, 0};
    if (sprite != nullptr)
    {
        const Rect sr = sprite->get_rect();
        size = Vector2{sr.m_Width, sr.m_Height};
    }
    const float w = RoundHalfEven(size.x), h = RoundHalfEven(size.y);
    // Padding as shares of the sprite, which are then applied to the rect. For a 100 by 50 sprite
    // with padding (10, 0, 20, 5) this is (0.1, 0, 0.8, 0.9), so a 200 by 100 rect at the origin
    // is drawn from (20, 0) to (160, 90).
    const Vector4 f{p.x / w, p.y / h, (w - p.z) / w, (h - p.w) / h};
    Rect r = GetPixelSnappedRect();
    // The size test keeps an empty sprite out of the ratio below.
    if (preserveAspect && size.x * size.x + size.y * size.y > 0)
    {
        const float spriteRatio = size.x / size.y;
        const float rectRatio = r.m_Width / r.m_Height;
        const Vector2 pivot = RectGeometry::Pivot(GetRectTransform());
        // The axis with room to spare shrinks, and the pivot decides where the freed space goes. A
        // 100 by 50 sprite in a 100 by 100 rect gets height 50; with pivot y at 0.5 its lower edge
        // moves up by 25.
        if (spriteRatio > rectRatio)
        {
            const float oldHeight = r.m_Height;
            r.m_Height = r.m_Width * (1.0f / spriteRatio);
            r.m_YMin += (oldHeight - r.m_Height) * pivot.y;
        }
        else
        {
            const float oldWidth = r.m_Width;
            r.m_Width = r.m_Height * spriteRatio;
            r.m_XMin += (oldWidth - r.m_Width) * pivot.x;
        }
    }
    return Vector4{r.m_XMin + r.m_Width * f.x, r.m_YMin + r.m_Height * f.y, r.m_XMin + r.m_Width * f.z,
                   r.m_YMin + r.m_Height * f.w};
}

// Works on one axis at a time: b[axis] and b[axis + 2] are its low and high border.
// MapToSpriteSpace uses the same result, so hit tests follow the drawn borders.
Vector4 UIImage::AdjustBorders(Vector4 border, Rect rect)
{
    const Rect original = RectGeometry::GetRect(GetRectTransform());
    float b[4] = {border.x, border.y, border.z, border.w};
    for (int axis = 0; axis < 2; ++axis)
    {
        const float originalSize = axis == 0 ? original.m_Width : original.m_Height;
        const float size = axis == 0 ? rect.m_Width : rect.m_Height;
        // Pixel snapping can make the given rect differ from the element's own, so the borders
        // first scale by the same factor. A zero size is left out because it cannot be divided by.
        if (originalSize != 0)
        {
            const float k = size / originalSize;
            b[axis] *= k;
            b[axis + 2] *= k;
        }
        const float sum = b[axis] + b[axis + 2];
        // Borders that do not fit shrink in proportion until they meet. Two borders of 30 in a
        // width of 40 scale by 40 / 60 and become 20 each, which leaves no middle.
        if (sum != 0 && size < sum)
        {
            const float k = size / sum;
            b[axis] *= k;
            b[axis + 2] *= k;
        }
    }
    return Vector4{b[0], b[1], b[2], b[3]};
}

// ---- simple and sliced

void UIImage::BuildSimple(Ref<VertexHelper> vh, bool preserveAspect)
{
    const Vector4 v = GetDrawingDimensions(preserveAspect);
    Ref<Sprite> sprite = GetActiveSprite();
    const Vector4 uv = sprite != nullptr ? Sprites::DataUtility::GetOuterUV(sprite) : Vector4{0, 0, 0, 0};
    const Color32 c = Color32::FromColor(GetColor());
    // The helper is empty from here on, so the fixed indices 0 to 3 below are right.
    vh->Reset();
    vh->AppendVertex(Vector3{v.x, v.y, 0}, c, Vector2{uv.x, uv.y});
    vh->AppendVertex(Vector3{v.x, v.w, 0}, c, Vector2{uv.x, uv.w});
    vh->AppendVertex(Vector3{v.z, v.w, 0}, c, Vector2{uv.z, uv.w});
    vh->AppendVertex(Vector3{v.z, v.y, 0}, c, Vector2{uv.z, uv.y});
    vh->AppendTriangle(0, 1, 2);
    vh->AppendTriangle(2, 3, 0);
}

void UIImage::BuildSliced(Ref<VertexHelper> vh)
{
    // Without a border there is nothing to keep unstretched, so the sprite is drawn as one quad
    // over the rect, whatever keepAspect says.
    if (!HasBorder())
    {
        BuildSimple(vh, false);
        return;
    }
    const SpriteData d = ReadSprite(GetActiveSprite());
    const Rect r = GetPixelSnappedRect();
    const float ppu = GetPixelsPerUnit();
    const Vector4 a = AdjustBorders(Divide(d.border, ppu), r);
    const Vector4 p = Divide(d.padding, ppu);
    // The lines below are measured from the rect's lower left corner; adding pos moves them into
    // the element's local space.
    const Vector2 pos{r.m_XMin, r.m_YMin};
    Corners2& vert = *Scratch().sliceVertScratch;
    Corners2& uv = *Scratch().sliceUVScratch;
    // The outer lines come from the padding and the inner ones from the fitted border. A rect 200
    // wide starting at 0, with borders of 16 and no padding, has its columns at 0, 16, 184 and
    // 200.
    vert[0] = Add(Vector2{p.x, p.y}, pos);
    vert[3] = Add(Vector2{r.m_Width - p.z, r.m_Height - p.w}, pos);
    vert[1] = Add(Vector2{a.x, a.y}, pos);
    vert[2] = Add(Vector2{r.m_Width - a.z, r.m_Height - a.w}, pos);
    uv[0] = Vector2{d.outer.x, d.outer.y};
    uv[1] = Vector2{d.inner.x, d.inner.y};
    uv[2] = Vector2{d.inner.z, d.inner.w};
    uv[3] = Vector2{d.outer.z, d.outer.w};
    const Color32 c = Color32::FromColor(GetColor());
    vh->Reset();
    // Cell (x, y) spans lines x to x + 1 across and y to y + 1 up, in positions and texture
    // coordinates alike. A border of zero still adds its cells, with no area.
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
        {
            // The middle cell is the centre, so switching it off leaves eight quads.
            if (!drawCentre && x == 1 && y == 1)
                continue;
            AddQuad(vh, Vector2{vert[x].x, vert[y].y}, Vector2{vert[x + 1].x, vert[y + 1].y}, c,
                    Vector2{uv[x].x, uv[y].y}, Vector2{uv[x + 1].x, uv[y + 1].y});
        }
}

// ---- tiled

void UIImage::BuildTiled(Ref<VertexHelper> vh)
{
    Ref<Sprite> sprite = GetActiveSprite();
    SpriteData d = ReadSprite(sprite);
    if (sprite == nullptr)
        d.size = Vector2{100, 100};
    const Vector4 outer = d.outer, inner = d.inner, border = d.border;
    const Rect r = GetPixelSnappedRect();
    const float ppu = GetPixelsPerUnit();
    // A tile is the part of the sprite between its borders, in UI units: 64 pixels with borders of
    // 16 at one pixel per unit give a tile 32 wide.
    float tileW = (d.size.x - border.x - border.z) / ppu;
    float tileH = (d.size.y - border.y - border.w) / ppu;
    const Vector4 b = AdjustBorders(Divide(border, ppu), r);
    const Vector2 uvMin{inner.x, inner.y};
    const Vector2 uvMax{inner.z, inner.w};
    const Vector2 pos{r.m_XMin, r.m_YMin};
    // The edges of the area between the borders, measured from the rect's lower left corner.
    const float xMin = b.x, xMax = r.m_Width - b.z, yMin = b.y, yMax = r.m_Height - b.w;
    const Color32 c = Color32::FromColor(GetColor());
    const bool hasBorder = HasBorder();

    vh->Reset();
    // The upper texture coordinate of the tile being drawn; it is lowered where a tile sticks out
    // past the middle.
    Vector2 clipped = uvMax;
    // A sprite made up wholly of borders has no tile size of its own, so one tile stretches over
    // the middle instead.
    if (tileW <= 0)
        tileW = xMax - xMin;
    if (tileH <= 0)
        tileH = yMax - yMin;

    // Sampler repetition works on the whole texture, so it does not suit a packed sprite, which
    // shares its texture, or one with borders, which would be repeated as well. Those are built
    // tile by tile below.
    if (sprite == nullptr || (!hasBorder && !sprite->get_packed() && sprite->get_texture()->get_wrapMode() == 0))
    {
        // The sampler repeats the texture: one quad whose coordinates run past 1.
        const Vector2 scale{(xMax - xMin) / tileW, (yMax - yMin) / tileH};
        // A middle 100 wide with tiles of 32 gives a scale of 3.125, so coordinates from 0 to 1
        // become 0 to 3.125. With the centre off, nothing is drawn here.
        if (drawCentre)
            AddQuad(vh, Add(Vector2{xMin, yMin}, pos), Add(Vector2{xMax, yMax}, pos), c,
                    Vector2{uvMin.x * scale.x, uvMin.y * scale.y}, Vector2{uvMax.x * scale.x, uvMax.y * scale.y});
        return;
    }

    // Both counts stay 0 when there is neither centre nor border, and the loops below then add
    // nothing.
    int64_t nW = 0, nH = 0;
    auto tooMany = [&]
    {
        Debug::LogError(
            Ref<System::Object>(
                System::String::FromUtf8(("Too many tiles for one mesh in the tiled image " + get_name()->ToUtf8() +
                                          "; the tiles are drawn larger to stay under the vertex limit.")
                                             .c_str())
                    .get()),
            Ref<OrvexEngine::Object>(this));
    };
    if (drawCentre)
    {
        // Rounded up so that a partial tile covers the rest: a middle 168 wide with tiles of 32 is
        // 5.25 tiles and takes 6 columns.
        nW = static_cast<int64_t>(std::ceil((xMax - xMin) / tileW));
        nH = static_cast<int64_t>(std::ceil((yMax - yMin) / tileH));
        // Four vertices per quad; a border adds a column or row on both sides. Six by three tiles
        // with a border make 8 * 5 * 4 = 160 vertices. Doubles keep the product from overflowing
        // when the tiles are tiny.
        const double count = hasBorder ? (double(nW) + 2.0) * (double(nH) + 2.0) * 4.0 : double(nW) * double(nH) * 4.0;
        if (count > kVertexLimit)
        {
            tooMany();
            const double maxQuads = kVertexLimit / 4.0;
            const double ratio = hasBorder ? (double(nW) + 2.0) / (double(nH) + 2.0) : double(nW) / double(nH);
            double tW = std::sqrt(maxQuads / ratio);
            double tH = tW * ratio;
            if (hasBorder)
            {
                tW -= 2;
                tH -= 2;
            }
            nW = static_cast<int64_t>(std::floor(tW));
            nH = static_cast<int64_t>(std::floor(tH));
            tileW = (xMax - xMin) / float(nW);
            tileH = (yMax - yMin) / float(nH);
        }
    }
    else if (hasBorder)
    {
        nW = static_cast<int64_t>(std::ceil((xMax - xMin) / tileW));
        nH = static_cast<int64_t>(std::ceil((yMax - yMin) / tileH));
        // With the centre off there are two quads per row, two per column and four corners. Six
        // columns and three rows give (6 + 3 + 2) * 2 * 4 = 88 vertices.
        const double count = (double(nW) + double(nH) + 2.0) * 2.0 * 4.0;
        if (count > kVertexLimit)
        {
            tooMany();
            const double maxEdgeQuads = kVertexLimit / 4.0 - 4.0;
            const double ratio = double(nW) / double(nH);
            const double tW = maxEdgeQuads / (2.0 * (ratio + 1.0));
            const double tH = tW * ratio;
            nW = static_cast<int64_t>(std::floor(tW));
            nH = static_cast<int64_t>(std::floor(tH));
            tileW = (xMax - xMin) / float(nW);
            tileH = (yMax - yMin) / float(nH);
        }
    }

    if (drawCentre)
    {
        for (int64_t j = 0; j < nH; ++j)
        {
            const float y1 = yMin + float(j) * tileH;
            float y2 = yMin + float(j + 1) * tileH;
            // The top row is cut to the middle, and its texture share is cut equally, so the
            // pattern keeps its scale instead of being squeezed.
            if (y2 > yMax)
            {
                clipped.y = uvMin.y + (uvMax.y - uvMin.y) * (yMax - y1) / (y2 - y1);
                y2 = yMax;
            }
            // The last column of the row before may have lowered this, so each row starts again
            // from the full tile.
            clipped.x = uvMax.x;
            for (int64_t i = 0; i < nW; ++i)
            {
                const float x1 = xMin + float(i) * tileW;
                float x2 = xMin + float(i + 1) * tileW;
                if (x2 > xMax)
                {
                    // With the middle from 16 to 184 and tiles of 32, the sixth column starts at
                    // 176 and has room for 8 of its 32 units. Texture coordinates from 0.25 to
                    // 0.75 then end at 0.25 + 0.5 * 0.25 = 0.375.
                    clipped.x = uvMin.x + (uvMax.x - uvMin.x) * (xMax - x1) / (x2 - x1);
                    x2 = xMax;
                }
                AddQuad(vh, Add(Vector2{x1, y1}, pos), Add(Vector2{x2, y2}, pos), c, uvMin, clipped);
            }
        }
    }
    if (!hasBorder)
        return;

    // The centre loops may leave a cut value behind, and the edge strips need the full tile again.
    clipped = uvMax;
    // The left and right borders repeat upwards in step with the centre rows and are cut at the
    // same place; across, they take the fitted border width.
    for (int64_t j = 0; j < nH; ++j)
    {
        const float y1 = yMin + float(j) * tileH;
        float y2 = yMin + float(j + 1) * tileH;
        if (y2 > yMax)
        {
            clipped.y = uvMin.y + (uvMax.y - uvMin.y) * (yMax - y1) / (y2 - y1);
            y2 = yMax;
        }
        AddQuad(vh, Add(Vector2{0, y1}, pos), Add(Vector2{xMin, y2}, pos), c, Vector2{outer.x, uvMin.y},
                Vector2{uvMin.x, clipped.y});
        AddQuad(vh, Add(Vector2{xMax, y1}, pos), Add(Vector2{r.m_Width, y2}, pos), c, Vector2{uvMax.x, uvMin.y},
                Vector2{outer.z, clipped.y});
    }
    clipped = uvMax;
    // The bottom and top borders repeat the same way along x.
    for (int64_t i = 0; i < nW; ++i)
    {
        const float x1 = xMin + float(i) * tileW;
        float x2 = xMin + float(i + 1) * tileW;
        if (x2 > xMax)
        {
            clipped.x = uvMin.x + (uvMax.x - uvMin.x) * (xMax - x1) / (x2 - x1);
            x2 = xMax;
        }
        AddQuad(vh, Add(Vector2{x1, 0}, pos), Add(Vector2{x2, yMin}, pos), c, Vector2{uvMin.x, outer.y},
                Vector2{clipped.x, uvMin.y});
        AddQuad(vh, Add(Vector2{x1, yMax}, pos), Add(Vector2{x2, r.m_Height}, pos), c, Vector2{uvMin.x, uvMax.y},
                Vector2{clipped.x, outer.w});
    }
    // The four corners are drawn once and do not repeat. The lower ones reach from the rect's edge
    // to yMin, the upper ones from yMax to the top.
    AddQuad(vh, Add(Vector2{0, 0}, pos), Add(Vector2{xMin, yMin}, pos), c, Vector2{outer.x, outer.y},
            Vector2{uvMin.x, uvMin.y});
    AddQuad(vh, Add(Vector2{xMax, 0}, pos), Add(Vector2{r.m_Width, yMin}, pos), c, Vector2{uvMax.x, outer.y},
            Vector2{outer.z, uvMin.y});
    AddQuad(vh, Add(Vector2{0, yMax}, pos), Add(Vector2{xMin, r.m_Height}, pos), c, Vector2{outer.x, uvMax.y},
            Vector2{uvMin.x, outer.w});
    AddQuad(vh, Add(Vector2{xMax, yMax}, pos), Add(Vector2{r.m_Width, r.m_Height}, pos), c, Vector2{uvMax.x, uvMax.y},
            Vector2{outer.z, outer.w});
}

// ---- filled and the radial cut

void UIImage::BuildFilled(Ref<VertexHelper> vh, bool preserveAspect)
{
    // Emptied before the test, so a fill that is almost zero leaves an empty mesh rather than the
    // earlier one.
    vh->Reset();
    if (fillFraction < 0.001f)
        return;
    Vector4 v = GetDrawingDimensions(preserveAspect);
    Ref<Sprite> sprite = GetActiveSprite();
    const Vector4 outer = sprite != nullptr ? Sprites::DataUtility::GetOuterUV(sprite) : Vector4{0, 0, 0, 0};
    float tx0 = outer.x, ty0 = outer.y, tx1 = outer.z, ty1 = outer.w;
    const float a = fillFraction;
    const Color32 c = Color32::FromColor(GetColor());

    // Position and texture coordinates are cut by the same share, which uncovers the sprite
    // instead of squeezing it. From 0 to 200 with a fill of 0.25, origin 0 keeps 0 to 50 and
    // origin 1 keeps 150 to 200.
    if (fillKind == ImageFillKind::Horizontal)
    {
        const float d = (tx1 - tx0) * a;
        if (fillStart == 1)
        {
            v.x = v.z - (v.z - v.x) * a;
            tx0 = tx1 - d;
        }
        else
        {
            v.z = v.x + (v.z - v.x) * a;
            tx1 = tx0 + d;
        }
    }
    else if (fillKind == ImageFillKind::Vertical)
    {
        const float d = (ty1 - ty0) * a;
        if (fillStart == 1)
        {
            // Origin 1 keeps the upper edge and fills downwards; otherwise the fill rises from the
            // lower edge.
            v.y = v.w - (v.w - v.y) * a;
            ty0 = ty1 - d;
        }
        else
        {
            v.w = v.y + (v.w - v.y) * a;
            ty1 = ty0 + d;
        }
    }

    Ref<Corners3> positions = Scratch().fillQuadPositions;
    Ref<Corners3> uvs = Scratch().fillQuadUVs;
    // Writes the part of the drawing area between the given shares into the scratch quad, with the
    // matching texture coordinates. It has to run before each further cut, because RadialCut
    // changes the arrays in place.
    auto setQuad = [&](float fx0, float fx1, float fy0, float fy1)
    {
        (*positions)[0] = Vector3{Lerp(v.x, v.z, fx0), Lerp(v.y, v.w, fy0), 0};
        (*positions)[1] = Vector3{Lerp(v.x, v.z, fx0), Lerp(v.y, v.w, fy1), 0};
        (*positions)[2] = Vector3{Lerp(v.x, v.z, fx1), Lerp(v.y, v.w, fy1), 0};
        (*positions)[3] = Vector3{Lerp(v.x, v.z, fx1), Lerp(v.y, v.w, fy0), 0};
        (*uvs)[0] = Vector3{Lerp(tx0, tx1, fx0), Lerp(ty0, ty1, fy0), 0};
        (*uvs)[1] = Vector3{Lerp(tx0, tx1, fx0), Lerp(ty0, ty1, fy1), 0};
        (*uvs)[2] = Vector3{Lerp(tx0, tx1, fx1), Lerp(ty0, ty1, fy1), 0};
        (*uvs)[3] = Vector3{Lerp(tx0, tx1, fx1), Lerp(ty0, ty1, fy0), 0};
    };
    // The whole area, already shortened for a linear fill. Linear kinds and a full radial fill add
    // it unchanged at the end.
    setQuad(0, 1, 0, 1);

    const bool radial = fillKind == ImageFillKind::Radial90 || fillKind == ImageFillKind::Radial180 ||
                        fillKind == ImageFillKind::Radial360 || static_cast<int32_t>(fillKind) > 4;
    if (a < 1 && radial)
    {
        if (fillKind == ImageFillKind::Radial90)
        {
            // One cut over the whole quad, turning about the corner that fillStart names: 0 lower
            // left, 1 upper left, 2 upper right, 3 lower right.
            if (RadialCut(positions, uvs, a, sweepClockwise, fillStart))
                AddQuad(vh, positions, c, uvs);
        }
        else if (fillKind == ImageFillKind::Radial180)
        {
            for (int side = 0; side < 2; ++side)
            {
                // The quad is split in two, left and right for origins 0 and 2, lower and upper
                // for 1 and 3. This picks which half side 0 stands for, so that clockwise sweeps
                // reach side 0 first.
                const int even = fillStart > 1 ? 1 : 0;
                float fx0 = 0, fx1 = 1, fy0 = 0, fy1 = 1;
                if (fillStart == 0 || fillStart == 2)
                {
                    fx0 = side == even ? 0.0f : 0.5f;
                    fx1 = side == even ? 0.5f : 1.0f;
                }
                else
                {
                    fy0 = side == even ? 0.5f : 0.0f;
                    fy1 = side == even ? 1.0f : 0.5f;
                }
                setQuad(fx0, fx1, fy0, fy1);
                // Each half stands for half of the fill. At 0.75 clockwise the shares are 1.5,
                // clamped to 1, and 0.5. With origin 0 the corners are 3 for the left half and 0
                // for the right, both at the middle of the bottom edge.
                const float t = sweepClockwise ? a * 2 - float(side) : a * 2 - float(1 - side);
                if (RadialCut(positions, uvs, Clamp01(t), sweepClockwise, (side + fillStart + 3) % 4))
                    AddQuad(vh, positions, c, uvs);
            }
        }
        else if (fillKind == ImageFillKind::Radial360)
        {
            for (int q = 0; q < 4; ++q)
            {
                // Quadrants are numbered like the corners: lower left, upper left, upper right,
                // lower right.
                const float fx0 = q < 2 ? 0.0f : 0.5f, fx1 = q < 2 ? 0.5f : 1.0f;
                const float fy0 = (q == 0 || q == 3) ? 0.0f : 0.5f, fy1 = (q == 0 || q == 3) ? 0.5f : 1.0f;
                setQuad(fx0, fx1, fy0, fy1);
                // The origin shifts the order in which the quadrants fill. At 0.6 clockwise from
                // origin 0 the shares are 1, 1, 0.4 and 0, so the last one adds no quad. The
                // corner (q + 2) % 4 is the one at the centre of the area.
                const int k = (q + fillStart) % 4;
                const float t = sweepClockwise ? a * 4 - float(k) : a * 4 - float(3 - k);
                if (RadialCut(positions, uvs, Clamp01(t), sweepClockwise, (q + 2) % 4))
                    AddQuad(vh, positions, c, uvs);
            }
        }
        // The partial quads are complete; going on would add a quad from the scratch arrays once
        // more.
        return;
    }
    AddQuad(vh, positions, c, uvs);
}

bool UIImage::RadialCut(Ref<zaltro::Array<Vector3>> positions, Ref<zaltro::Array<Vector3>> uvs, float fill, bool invert,
                        int32_t corner)
{
    if (fill < 0.001f)
        return false;
    // From here on, not inverted means that the sweep starts at the horizontal edge of the corner,
    // and inverted at the vertical one. Neighbouring corners are mirror images, so the same
    // turning direction flips this at odd corners.
    if ((corner & 1) == 1)
        invert = !invert;
    // Nothing to cut. An inverted full fill goes on with an angle of 0, which leaves the quad as
    // it is.
    if (!invert && fill > 0.999f)
        return true;
    float angle = Clamp01(fill);
    if (invert)
        angle = 1.0f - angle;
    // The share becomes an angle of up to a quarter turn, measured from the horizontal edge. An
    // inverted sweep fills the far side of the cut line, hence the 1 - angle above.
    angle *= 1.5707964f;
    const float cs = std::cos(angle);
    const float sn = std::sin(angle);
    // Both arrays take the same cut, so the sprite stays in place under the moving edge.
    CutQuadCorner(positions, cs, sn, invert, corner);
    CutQuadCorner(uvs, cs, sn, invert, corner);
    return true;
}

void UIImage::CutQuadCorner(Ref<zaltro::Array<Vector3>> xyRef, float cos, float sin, bool invert, int32_t corner)
{
    Corners3& xy = *xyRef;
    const int i0 = corner, i1 = (corner + 1) % 4, i2 = (corner + 2) % 4, i3 = (corner + 3) % 4;
    if ((corner & 1) == 1)
    {
        if (sin > cos)
        {
            // Dividing by the larger value stretches the direction until it meets the quad's edge;
            // the smaller one becomes the share along that edge.
            cos /= sin;
            sin = 1;
            if (invert)
            {
                xy[i1].x = Lerp(xy[i0].x, xy[i2].x, cos);
                xy[i2].x = xy[i1].x;
            }
        }
        else if (cos > sin)
        {
            sin /= cos;
            cos = 1;
            if (!invert)
            {
                xy[i2].y = Lerp(xy[i0].y, xy[i2].y, sin);
                xy[i3].y = xy[i2].y;
            }
        }
        else
        {
            cos = 1;
            sin = 1;
        }
        // The branch above changed i2 on one axis at most, and this step reads the other, so it
        // still sees the uncut value.
        if (!invert)
            xy[i3].x = Lerp(xy[i0].x, xy[i2].x, cos);
        else
            xy[i1].y = Lerp(xy[i0].y, xy[i2].y, sin);
    }
    else
    {
        // The even corners mirror the case above, with i1 and i3 in exchanged roles.
        if (cos > sin)
        {
            sin /= cos;
            cos = 1;
            if (!invert)
            {
                xy[i1].y = Lerp(xy[i0].y, xy[i2].y, sin);
                xy[i2].y = xy[i1].y;
            }
        }
        else if (sin > cos)
        {
            cos /= sin;
            sin = 1;
            if (invert)
            {
                xy[i2].x = Lerp(xy[i0].x, xy[i2].x, cos);
                xy[i3].x = xy[i2].x;
            }
        }
        else
        {
            // At exactly half the line runs through the opposite corner, so both shares are 1.
            cos = 1;
            sin = 1;
        }
        // At a fill of 0.75 from corner 0, not inverted, i1 moves to about 0.414 along the top
        // edge and i2 and i3 stay, so the quad keeps four distinct corners.
        if (invert)
            xy[i3].y = Lerp(xy[i0].y, xy[i2].y, sin);
        else
            xy[i1].x = Lerp(xy[i0].x, xy[i2].x, cos);
    }
}
} // namespace OrvexEngine::UI
