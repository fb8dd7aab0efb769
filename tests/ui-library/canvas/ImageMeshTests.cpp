// The geometry of UI images, vertex by vertex: simple (with the kept aspect
// ratio), sliced (borders kept at two sizes, shrunk when they do not fit,
// without the centre), tiled (by texture repetition, by quads with edges and
// corners, capped under the vertex limit) and filled (horizontal, vertical and
// radial with their origins, directions and amounts). Every expected value is
// worked out by hand from the element's rectangle and the sprite's pixels.

#include <cmath>
#include <string>
#include <vector>

#include "tests/ui-library/canvas/OverlayCanvasFixture.h"
#include "ui-library/drawables/UIImage.h"

namespace
{
using namespace OrvexEngine::UI;
using OrvexEngine::Rect;
using OrvexEngine::Vector2;
using OrvexEngine::Vector4;

// One vertex as the tables write it: position and first texture coordinate.
struct V
{
    float x, y, u, v;
};
constexpr float kTolerance = 1e-3f;

std::string Describe(const V& v)
{
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + " | " + std::to_string(v.u) + ", " +
           std::to_string(v.v) + ")";
}

class UiImageMesh : public uicanvastest::OverlayCanvasFixture
{
protected:
    void SetUp() override
    {
        OverlayCanvasFixture::SetUp();
        // 64 x 32 pixels at 100 per unit under a canvas of 100 per unit: one
        // sprite pixel per UI unit, outer UV (0, 0, 1, 1).
        texture = MakeTexture(64, 32);
        plain = MakeSprite(texture, Rect{0, 0, 64, 32});
        // Borders 8 (left, right) and 4 (bottom, top): inner UV (0.125, 0.125, 0.875, 0.875).
        bordered = MakeSprite(texture, Rect{0, 0, 64, 32}, Vector4{8, 4, 8, 4});
    }

    Ref<UIImage> Image(float w, float h, Vector2 pivot = {0, 0})
    {
        return Element("image", root, 0, 0, w, h, pivot)->AddComponent<UIImage>();
    }
    std::vector<V> Mesh(const Ref<UIImage>& image)
    {
        Ref<VertexHelper> vh = zaltro::New<VertexHelper>();
        image->OnPopulateMesh(vh);
        std::vector<V> out;
        for (int32_t i = 0; i < vh->VertexCount(); ++i)
        {
            const OrvexEngine::Vector3 p = vh->positionStream->get_Item(i);
            const Vector2 uv = vh->uv0Stream->get_Item(i);
            out.push_back(V{p.x, p.y, uv.x, uv.y});
        }
        indices.clear();
        for (int32_t i = 0; i < vh->IndexCount(); ++i)
            indices.push_back(vh->indexStream->get_Item(i));
        vh->Release();
        return out;
    }
    // The quad from (x0, y0) to (x1, y1) in the vertex order every builder uses.
    static std::vector<V> Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1)
    {
        return {{x0, y0, u0, v0}, {x0, y1, u0, v1}, {x1, y1, u1, v1}, {x1, y0, u1, v0}};
    }
    static void ExpectVertices(const std::vector<V>& actual, const std::vector<V>& expected, size_t first = 0,
                               const std::string& what = "")
    {
        ASSERT_GE(actual.size(), first + expected.size()) << what;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            const V& a = actual[first + i];
            const V& e = expected[i];
            EXPECT_TRUE(std::fabs(a.x - e.x) < kTolerance && std::fabs(a.y - e.y) < kTolerance &&
                        std::fabs(a.u - e.u) < kTolerance && std::fabs(a.v - e.v) < kTolerance)
                << what << " vertex " << first + i << ": " << Describe(a) << " expected " << Describe(e);
        }
    }

    Texture2D* texture = nullptr;
    Ref<OrvexEngine::Sprite> plain;
    Ref<OrvexEngine::Sprite> bordered;
    std::vector<int32_t> indices;
};

TEST_F(UiImageMesh, SimpleCoversTheRectAndKeepsTheSpriteAspectAboutThePivot)
{
    Ref<UIImage> image = Image(200, 100);
    image->SetSprite(plain);
    ExpectVertices(Mesh(image), Quad(0, 0, 200, 100, 0, 0, 1, 1), 0, "simple");
    EXPECT_EQ(indices, (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));

    // A 100 x 100 element centred on its pivot: the 2:1 sprite keeps its
    // aspect in a 100 x 50 band, centred vertically (y from -25 to 25).
    Ref<UIImage> square = Image(100, 100, Vector2{0.5f, 0.5f});
    square->SetSprite(plain);
    square->SetKeepAspect(true);
    ExpectVertices(Mesh(square), Quad(-50, -25, 50, 25, 0, 0, 1, 1), 0, "kept aspect");
    // A tall element keeps the width-limited band at its pivot too; with the
    // pivot at the bottom the band sits at the bottom.
    Ref<UIImage> tall = Image(40, 200);
    tall->SetSprite(plain);
    tall->SetKeepAspect(true);
    ExpectVertices(Mesh(tall), Quad(0, 0, 40, 20, 0, 0, 1, 1), 0, "bottom pivot");
    // No sprite: the drawable's plain quad.
    ExpectVertices(Mesh(Image(30, 10)), Quad(0, 0, 30, 10, 0, 0, 1, 1), 0, "no sprite");
}

TEST_F(UiImageMesh, SlicedKeepsItsBordersAtEverySizeAndDropsTheCentreOnRequest)
{
    struct Case
    {
        float w, h;
    };
    for (const Case size : {Case{200, 100}, Case{400, 50}})
    {
        Ref<UIImage> image = Image(size.w, size.h);
        image->SetSprite(bordered);
        image->SetImageKind(ImageKind::Sliced);
        const std::vector<V> mesh = Mesh(image);
        ASSERT_EQ(mesh.size(), 36u);
        const float xs[4] = {0, 8, size.w - 8, size.w};
        const float ys[4] = {0, 4, size.h - 4, size.h};
        const float us[4] = {0, 0.125f, 0.875f, 1};
        // Column by column, left first, each bottom to top.
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 3; ++y)
                ExpectVertices(mesh, Quad(xs[x], ys[y], xs[x + 1], ys[y + 1], us[x], us[y], us[x + 1], us[y + 1]),
                               size_t(x * 3 + y) * 4, "slice " + std::to_string(x) + "," + std::to_string(y));
        EXPECT_EQ(indices[6 * 8], 32) << "the last quad's vertices are its own";
    }

    Ref<UIImage> frame = Image(200, 100);
    frame->SetSprite(bordered);
    frame->SetImageKind(ImageKind::Sliced);
    frame->SetDrawCentre(false);
    const std::vector<V> hollow = Mesh(frame);
    ASSERT_EQ(hollow.size(), 32u);
    // The centre (x = 1, y = 1) is skipped: the fifth quad is the middle column's top.
    ExpectVertices(hollow, Quad(8, 96, 192, 100, 0.125f, 0.875f, 0.875f, 1), 16, "after the skipped centre");

    // Borders of 30 + 30 pixels do not fit 40 units: both shrink to 20.
    Ref<OrvexEngine::Sprite> wide = MakeSprite(texture, Rect{0, 0, 64, 32}, Vector4{30, 0, 30, 0});
    Ref<UIImage> narrow = Image(40, 100);
    narrow->SetSprite(wide);
    narrow->SetImageKind(ImageKind::Sliced);
    const std::vector<V> squeezed = Mesh(narrow);
    ASSERT_EQ(squeezed.size(), 36u);
    EXPECT_NEAR(squeezed[12 + 0].x, 20, kTolerance) << "the middle column starts where the left border ends";
    EXPECT_NEAR(squeezed[12 + 2].x, 20, kTolerance) << "and ends where the right border starts";

    // Without a border a sliced image is one simple quad, aspect ignored.
    Ref<UIImage> flat = Image(100, 100);
    flat->SetSprite(plain);
    flat->SetImageKind(ImageKind::Sliced);
    flat->SetKeepAspect(true);
    ExpectVertices(Mesh(flat), Quad(0, 0, 100, 100, 0, 0, 1, 1), 0, "borderless slice");
    EXPECT_EQ(Mesh(flat).size(), 4u);
}

TEST_F(UiImageMesh, TiledRepeatsTheTextureOrLaysQuadsWithEdgesAndCorners)
{
    // A borderless, unpacked sprite on a repeating texture: one quad whose
    // coordinates count the repetitions, 200 / 64 = 3.125 and 100 / 32 = 3.125.
    Ref<UIImage> repeat = Image(200, 100);
    repeat->SetSprite(plain);
    repeat->SetImageKind(ImageKind::Tiled);
    ExpectVertices(Mesh(repeat), Quad(0, 0, 200, 100, 0, 0, 3.125f, 3.125f), 0, "repeat");
    EXPECT_EQ(Mesh(repeat).size(), 4u);
    repeat->SetDrawCentre(false);
    EXPECT_TRUE(Mesh(repeat).empty()) << "no centre, nothing to repeat";

    // With borders 8/4 the centre tile is 48 x 24 over the region x 8..192,
    // y 4..96: four columns and four rows, the last of each cut at 40 of 48
    // and 20 of 24 units, so their coordinates stop at 0.125 + 0.75 * 5/6 = 0.75.
    Ref<UIImage> tiled = Image(200, 100);
    tiled->SetSprite(bordered);
    tiled->SetImageKind(ImageKind::Tiled);
    const std::vector<V> mesh = Mesh(tiled);
    ASSERT_EQ(mesh.size(), (16u + 8u + 8u + 4u) * 4u);
    ExpectVertices(mesh, Quad(8, 4, 56, 28, 0.125f, 0.125f, 0.875f, 0.875f), 0, "first centre tile");
    ExpectVertices(mesh, Quad(152, 76, 192, 96, 0.125f, 0.125f, 0.75f, 0.75f), 15 * 4, "last centre tile");
    // Then the left and right edges of each row, bottom up.
    ExpectVertices(mesh, Quad(0, 4, 8, 28, 0, 0.125f, 0.125f, 0.875f), 16 * 4, "left edge, row 0");
    ExpectVertices(mesh, Quad(192, 76, 200, 96, 0.875f, 0.125f, 1, 0.75f), 23 * 4, "right edge, row 3");
    // The bottom and top edges of each column.
    ExpectVertices(mesh, Quad(8, 0, 56, 4, 0.125f, 0, 0.875f, 0.125f), 24 * 4, "bottom edge, column 0");
    ExpectVertices(mesh, Quad(152, 96, 192, 100, 0.125f, 0.875f, 0.75f, 1), 31 * 4, "top edge, column 3");
    // Corners: lower left, lower right, upper left, upper right.
    ExpectVertices(mesh, Quad(0, 0, 8, 4, 0, 0, 0.125f, 0.125f), 32 * 4, "lower left corner");
    ExpectVertices(mesh, Quad(192, 96, 200, 100, 0.875f, 0.875f, 1, 1), 35 * 4, "upper right corner");

    tiled->SetDrawCentre(false);
    EXPECT_EQ(Mesh(tiled).size(), (8u + 8u + 4u) * 4u) << "edges and corners only";
}

TEST_F(UiImageMesh, TilesBeyondTheVertexLimitGrowAndReportOncePerBuild)
{
    // A 2 x 2 pixel sprite on a clamped texture cannot repeat by sampling:
    // 400 x 400 units would take 200 x 200 quads (160000 vertices). The count
    // is cut to floor(sqrt(16250)) = 127 per axis: 127 * 127 * 4 = 64516 vertices.
    texture->GetSettingsForWrite().m_WrapU = texture->GetSettingsForWrite().m_WrapV = 1;
    Ref<UIImage> image = Image(400, 400);
    image->SetSprite(MakeSprite(texture, Rect{0, 0, 2, 2}));
    image->SetImageKind(ImageKind::Tiled);
    graphicsapitest::LogCapture log;
    const std::vector<V> mesh = Mesh(image);
    EXPECT_EQ(mesh.size(), 64516u);
    size_t reports = 0;
    for (const std::string& m : log.messages)
        reports += m.find("Too many tiles") != std::string::npos;
    EXPECT_EQ(reports, 1u);
    const float tile = 400.0f / 127.0f;
    ExpectVertices(mesh, Quad(0, 0, tile, tile, 0, 0, 2.0f / 64, 2.0f / 32), 0, "first enlarged tile");
    ExpectVertices(mesh, Quad(400 - tile, 400 - tile, 400, 400, 0, 0, 2.0f / 64, 2.0f / 32), mesh.size() - 4,
                   "last enlarged tile");
}

TEST_F(UiImageMesh, FilledDrawsTheChosenShareFromItsOrigin)
{
    // A 200 x 100 element; radial cuts at a quarter turn's fraction f reach
    // tan(f * 90 degrees) of the way across: tan(22.5 degrees) = 0.41421356.
    const float t = 0.41421356f;
    struct Case
    {
        const char* name;
        ImageFillKind method;
        int32_t origin;
        bool clockwise;
        float amount;
        std::vector<V> expected;
    };
    const std::vector<Case> cases = {
        {"horizontal from the left", ImageFillKind::Horizontal, 0, true, 0.5f, Quad(0, 0, 100, 100, 0, 0, 0.5f, 1)},
        {"horizontal from the right", ImageFillKind::Horizontal, 1, true, 0.5f, Quad(100, 0, 200, 100, 0.5f, 0, 1, 1)},
        {"vertical from the bottom", ImageFillKind::Vertical, 0, true, 0.25f, Quad(0, 0, 200, 25, 0, 0, 1, 0.25f)},
        {"vertical from the top", ImageFillKind::Vertical, 1, true, 0.25f, Quad(0, 75, 200, 100, 0, 0.75f, 1, 1)},
        {"a thousandth still draws", ImageFillKind::Horizontal, 0, true, 0.001f,
         Quad(0, 0, 0.2f, 100, 0, 0, 0.001f, 1)},
        {"below a thousandth draws nothing", ImageFillKind::Horizontal, 0, true, 0.0005f, {}},
        // Pivot at the lower left corner, sweeping clockwise from the left
        // edge: a quarter of 90 degrees ends at tan(22.5) of the width.
        {"radial 90 clockwise",
         ImageFillKind::Radial90,
         0,
         true,
         0.25f,
         {{0, 0, 0, 0}, {0, 100, 0, 1}, {200 * t, 100, t, 1}, {200 * t, 100, t, 1}}},
        {"radial 90 full", ImageFillKind::Radial90, 0, true, 1.0f, Quad(0, 0, 200, 100, 0, 0, 1, 1)},
        {"radial 90 nothing", ImageFillKind::Radial90, 0, true, 0.0005f, {}},
        // Pivot at the middle of the bottom edge: half of 180 degrees is the
        // left half clockwise, the right half counter-clockwise.
        {"radial 180 clockwise", ImageFillKind::Radial180, 0, true, 0.5f, Quad(0, 0, 100, 100, 0, 0, 0.5f, 1)},
        {"radial 180 counter-clockwise", ImageFillKind::Radial180, 0, false, 0.5f,
         Quad(100, 0, 200, 100, 0.5f, 0, 1, 1)},
        // From straight down toward the left: a quarter is the lower left quarter.
        {"radial 360 quarter", ImageFillKind::Radial360, 0, true, 0.25f, Quad(0, 0, 100, 50, 0, 0, 0.5f, 0.5f)},
        // 112.5 degrees: the lower left quarter and, in the upper left one, the
        // wedge from the left direction 22.5 degrees up about the centre.
        {"radial 360 past a quarter", ImageFillKind::Radial360, 0, true, 0.3125f,
         [&]
         {
             std::vector<V> v = Quad(0, 0, 100, 50, 0, 0, 0.5f, 0.5f);
             const float y = 50 + 50 * t, vv = 0.5f + 0.5f * t;
             for (const V& w : std::vector<V>{{0, 50, 0, 0.5f}, {0, y, 0, vv}, {0, y, 0, vv}, {100, 50, 0.5f, 0.5f}})
                 v.push_back(w);
             return v;
         }()},
        {"radial 360 full", ImageFillKind::Radial360, 0, true, 1.0f, Quad(0, 0, 200, 100, 0, 0, 1, 1)},
    };
    for (const Case& c : cases)
    {
        Ref<UIImage> image = Image(200, 100);
        image->SetSprite(plain);
        image->SetImageKind(ImageKind::Filled);
        image->SetFillKind(c.method);
        image->SetFillStart(c.origin);
        image->SetSweepClockwise(c.clockwise);
        image->SetFillFraction(c.amount);
        const std::vector<V> mesh = Mesh(image);
        EXPECT_EQ(mesh.size(), c.expected.size()) << c.name;
        ExpectVertices(mesh, c.expected, 0, c.name);
    }
}
} // namespace
