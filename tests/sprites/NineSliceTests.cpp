// Sliced and tiled geometry: the cut into cells, counting, partial tiles, the
// limits with their fallback, and the job on the renderer's ticket.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "engine/core/jobs/JobSystem.h"
#include "engine/sprites/NineSlice.h"
#include "tests/sprites/SpriteTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
// A 30x30 texel sprite, border 10 on every side, 10 texels per unit: in
// units a 3x3 sprite with borders of 1, drawn from a 30x30 texture.
struct SlicedSprite
{
    LivePtr<Texture2D> texture = MakeTexture(32, 32);
    ObjectPtr<Sprite> sprite = MakeObject<Sprite>();
    explicit SlicedSprite(Vector4f border = Vector4f(10, 10, 10, 10), Vector2f pivot = Vector2f(0.5f, 0.5f))
    {
        sprite->Initialize(texture.get(), Rectf(0, 0, 30, 30), pivot, 0, 0, border, false, 10, -1, nullptr, nullptr);
        sprite->PrepareRenderData(false);
    }
};

struct Generated
{
    bool scheduled;
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
};

Generated Generate(const Sprite& sprite, Vector2f size, int mode, bool adaptive = false, float threshold = 0.5f)
{
    SpriteRenderData rd;
    JobTicket fence;
    SharedMeshData* mesh = rd.AcquireWritableMeshData();
    Generated g;
    g.scheduled = ScheduleNineSliceGeneration(fence, mesh, size, mode, adaptive, sprite, threshold);
    WaitForJobTicket(fence);
    g.vertices = Vertices(*rd.GetMeshData());
    g.indices = Indices(*rd.GetMeshData());
    const SharedMeshData& m = *rd.GetMeshData();
    EXPECT_EQ(m.subMeshes.size(), 1u);
    if (!m.subMeshes.empty())
    {
        EXPECT_EQ(m.subMeshes[0].indexCount, g.indices.size());
        EXPECT_EQ(m.subMeshes[0].vertexCount, g.vertices.size());
    }
    return g;
}

struct Box
{
    float x0, y0, x1, y1;
};
Box QuadBox(const Generated& g, size_t quad)
{
    const Vertex& bl = g.vertices[quad * 4];
    const Vertex& tr = g.vertices[quad * 4 + 2];
    return Box{bl.x, bl.y, tr.x, tr.y};
}
} // namespace

TEST(NineSliceCells, CutTable)
{
    struct Case
    {
        const char* what;
        float border[4];
        Vector2f size;
        int count;
        int firstIndex, lastIndex;
        Box first, last; // target rectangles of the first and last cell
    } cases[] = {
        {"no border: one centre cell", {0, 0, 0, 0}, {5, 4}, 1, 4, 4, {-2.5f, -2, 2.5f, 2}, {-2.5f, -2, 2.5f, 2}},
        {"all borders at 5x4", {1, 1, 1, 1}, {5, 4}, 9, 0, 8, {-2.5f, -2, -1.5f, -1}, {1.5f, 1, 2.5f, 2}},
        {"all borders at 8x3", {1, 1, 1, 1}, {8, 3}, 9, 0, 8, {-4, -1.5f, -3, -0.5f}, {3, 0.5f, 4, 1.5f}},
        // Width 1 is less than the border sum 2: both shrink by 1/2, no middle column.
        {"borders wider than the target", {1, 1, 1, 1}, {1, 4}, 6, 0, 8, {-0.5f, -2, 0, -1}, {0, 1, 0.5f, 2}},
        // Negative width: the same layout on the other side of the pivot.
        {"negative width", {1, 1, 1, 1}, {-5, 4}, 9, 0, 8, {-2.5f, -2, -1.5f, -1}, {1.5f, 1, 2.5f, 2}},
        {"zero height", {1, 1, 1, 1}, {5, 0}, 0, 0, 0, {}, {}},
    };
    for (const Case& c : cases)
    {
        NineSliceCell cells[9];
        int32_t count = -1;
        const Vector2f origin(-0.5f * c.size.x, -0.5f * c.size.y);
        ComputeNineSliceCells(c.border, origin, c.size, Vector2f(3, 3), cells, count);
        ASSERT_EQ(count, c.count) << c.what;
        if (count == 0)
            continue;
        const NineSliceCell& f = cells[0];
        const NineSliceCell& l = cells[count - 1];
        EXPECT_EQ(f.gridIndex, c.firstIndex) << c.what;
        EXPECT_EQ(l.gridIndex, c.lastIndex) << c.what;
        EXPECT_FLOAT_EQ(f.targetPosition.x, c.first.x0) << c.what;
        EXPECT_FLOAT_EQ(f.targetPosition.y, c.first.y0) << c.what;
        EXPECT_FLOAT_EQ(f.targetPosition.x + f.targetSize.x, c.first.x1) << c.what;
        EXPECT_FLOAT_EQ(f.targetPosition.y + f.targetSize.y, c.first.y1) << c.what;
        EXPECT_FLOAT_EQ(l.targetPosition.x, c.last.x0) << c.what;
        EXPECT_FLOAT_EQ(l.targetPosition.y, c.last.y0) << c.what;
        EXPECT_FLOAT_EQ(l.targetPosition.x + l.targetSize.x, c.last.x1) << c.what;
        EXPECT_FLOAT_EQ(l.targetPosition.y + l.targetSize.y, c.last.y1) << c.what;
        EXPECT_GT(f.targetSize.x, 0) << c.what;
    }
}

TEST(NineSliceCells, ShrunkBordersKeepTheirWholeSource)
{
    NineSliceCell cells[9];
    int32_t count = 0;
    const float border[4] = {1, 0, 1, 0};
    ComputeNineSliceCells(border, Vector2f(0, 0), Vector2f(1, 3), Vector2f(3, 3), cells, count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(cells[0].gridIndex, 3);
    EXPECT_EQ(cells[1].gridIndex, 5);
    EXPECT_FLOAT_EQ(cells[0].sourceSize.x, 1.0f);
    EXPECT_FLOAT_EQ(cells[0].targetSize.x, 0.5f);
    EXPECT_FLOAT_EQ(cells[1].sourceOffset.x, 2.0f) << "the source skips the middle column";
}

TEST(NineSliceCounting, TiledAndAdaptiveColumns)
{
    struct Case
    {
        float sourceWidth, targetWidth;
        bool adaptive;
        int columns;
    } cases[] = {
        {1, 2.6f, true, 3},                      // 0.6 > 0.5 x 1
        {1, 2.4f, true, 2},  {2, 4.9f, true, 2}, // r = 2.45: 0.45 is not > 0.5 x 2
        {1, 0.3f, true, 1},                      // never below one tile
        {1, 2.5f, false, 3}, {1, 2.0f, false, 2},
    };
    for (const Case& c : cases)
    {
        NineSliceCell cell;
        cell.sourceSize = Vector2f(c.sourceWidth, 1);
        cell.targetSize = Vector2f(c.targetWidth, 1);
        int32_t indices = 0, vertices = 0;
        CountNineSliceGeometry(0.5f, kSpriteDrawModeTiled, c.adaptive, &cell, 1, indices, vertices);
        EXPECT_EQ(vertices, c.columns * 4) << c.sourceWidth << " -> " << c.targetWidth;
        EXPECT_EQ(indices, c.columns * 6) << c.sourceWidth << " -> " << c.targetWidth;
        CountNineSliceGeometry(0.5f, kSpriteDrawModeSliced, c.adaptive, &cell, 1, indices, vertices);
        EXPECT_EQ(vertices, 4);
    }
}

TEST(NineSliceGeneration, SlicedAtTwoSizesKeepsItsBorders)
{
    SlicedSprite s;
    for (Vector2f size : {Vector2f(5, 4), Vector2f(8, 3)})
    {
        Generated g = Generate(*s.sprite, size, kSpriteDrawModeSliced);
        EXPECT_TRUE(g.scheduled);
        ASSERT_EQ(g.vertices.size(), 36u);
        ASSERT_EQ(g.indices.size(), 54u);
        // Corners stay 1x1 units; the centre takes the rest.
        const float hx = size.x / 2, hy = size.y / 2;
        Box bl = QuadBox(g, 0), centre = QuadBox(g, 4), tr = QuadBox(g, 8);
        EXPECT_FLOAT_EQ(bl.x0, -hx);
        EXPECT_FLOAT_EQ(bl.x1, -hx + 1);
        EXPECT_FLOAT_EQ(bl.y1, -hy + 1);
        EXPECT_FLOAT_EQ(tr.x0, hx - 1);
        EXPECT_FLOAT_EQ(tr.y1, hy);
        EXPECT_FLOAT_EQ(centre.x1 - centre.x0, size.x - 2);
        EXPECT_FLOAT_EQ(centre.y1 - centre.y0, size.y - 2);
        // Texture coordinates: the sprite covers texels 0..30 of a 32-texel texture;
        // each corner shows a third of it whatever the size.
        const float third = 10.0f / 32.0f;
        EXPECT_NEAR(g.vertices[0].u, 0, 1e-6f);
        EXPECT_NEAR(g.vertices[2].u, third, 1e-6f);
        EXPECT_NEAR(g.vertices[2].v, third, 1e-6f);
        EXPECT_NEAR(g.vertices[8 * 4 + 2].u, 30.0f / 32.0f, 1e-6f);
        EXPECT_EQ(std::vector<uint16_t>(g.indices.begin(), g.indices.begin() + 6),
                  (std::vector<uint16_t>{0, 2, 1, 0, 3, 2}));
    }
}

TEST(NineSliceGeneration, ContinuousTilingCropsThePartialTile)
{
    // No border: one cell of source 3x3 units tiled into 7.5 x 3: 2.5 columns.
    SlicedSprite s(Vector4f(0, 0, 0, 0), Vector2f(0, 0));
    Generated g = Generate(*s.sprite, Vector2f(7.5f, 3), kSpriteDrawModeTiled);
    ASSERT_EQ(g.vertices.size(), 12u);
    Box last = QuadBox(g, 2);
    EXPECT_FLOAT_EQ(last.x0, 6.0f);
    EXPECT_FLOAT_EQ(last.x1, 7.5f) << "half a tile, not squeezed";
    // u runs from the cell's start (0) to the midpoint of 0 and 30/32.
    EXPECT_NEAR(g.vertices[8].u, 0, 1e-6f);
    EXPECT_NEAR(g.vertices[9].u, 15.0f / 32.0f, 1e-6f);
    EXPECT_NEAR(g.vertices[10].v, 30.0f / 32.0f, 1e-6f);

    // Adaptive: 2.5 rounds to 3 whole tiles stretched over 7.5, each 2.5 wide.
    Generated a = Generate(*s.sprite, Vector2f(7.5f, 3), kSpriteDrawModeTiled, true, 0.1f);
    ASSERT_EQ(a.vertices.size(), 12u);
    EXPECT_FLOAT_EQ(QuadBox(a, 1).x0, 2.5f);
    EXPECT_FLOAT_EQ(QuadBox(a, 1).x1, 5.0f);
    EXPECT_NEAR(a.vertices[9].u, 30.0f / 32.0f, 1e-6f);
}

TEST(NineSliceGeneration, LimitsFallBackToTheRectangle)
{
    // 1 texel per unit so that a 1x1 source tiles into many quads.
    auto texture = MakeTexture(4, 4);
    auto sprite = MakeObject<Sprite>();
    sprite->Initialize(texture.get(), Rectf(0, 0, 1, 1), Vector2f(0, 0), 0, 0, Vector4f(), false, 1, -1, nullptr,
                       nullptr);
    LogCapture log;
    // 16383 quads = 65532 vertices: generated.
    Generated ok = Generate(*sprite, Vector2f(16383, 1), kSpriteDrawModeTiled);
    EXPECT_TRUE(ok.scheduled);
    EXPECT_EQ(ok.vertices.size(), 65532u);
    EXPECT_EQ(log.Take(), "");
    // 16384 quads = 65536 vertices: refused, reported, rectangle written at once.
    Generated big = Generate(*sprite, Vector2f(16384, 1), kSpriteDrawModeTiled);
    EXPECT_FALSE(big.scheduled);
    EXPECT_NE(log.Take().find("Cannot generate 9 slice most likely because the size is too big. Requires 65536 "
                              "vertices and 98304 indices"),
              std::string::npos);
    ASSERT_EQ(big.vertices.size(), 4u);
    EXPECT_EQ(big.indices, (std::vector<uint16_t>{0, 1, 3, 1, 2, 3}));
    EXPECT_FLOAT_EQ(big.vertices[2].x, 16384.0f);
    EXPECT_FLOAT_EQ(big.vertices[1].y, 1.0f);
    log.messages.clear();
    // A zero size: no cells, no message, an empty rectangle.
    Generated none = Generate(*sprite, Vector2f(0, 1), kSpriteDrawModeSliced);
    EXPECT_FALSE(none.scheduled);
    EXPECT_EQ(log.Take(), "");
    EXPECT_EQ(none.vertices.size(), 4u);
}

TEST(NineSliceGeneration, ReadersWaitOnTheTicketWhileOthersHoldTheOldMesh)
{
    // Run under ThreadSanitizer: the job writes the mesh on a worker; readers
    // wait on the ticket, and a render node's copy made before is never touched.
    SlicedSprite s;
    SpriteRenderData rd;
    JobTicket fence;
    for (int round = 0; round < 20; ++round)
    {
        SharedMeshData* node = rd.AcquireMeshData(); // a queued node's reference
        const std::vector<Vertex> before = Vertices(*node);
        SharedMeshData* mesh = rd.AcquireWritableMeshData();
        ASSERT_NE(mesh, node) << "the generator writes a private copy";
        const Vector2f size(3.0f + round, 4.0f);
        ASSERT_TRUE(ScheduleNineSliceGeneration(fence, mesh, size, kSpriteDrawModeTiled, false, *s.sprite, 0.5f));
        std::thread reader(
            [&]
            {
                // Another reader also waits before it looks.
                WaitForJobTicketKeep(fence);
                float right = -1e9f;
                for (const Vertex& v : Vertices(*rd.GetMeshData()))
                    right = std::max(right, v.x);
                EXPECT_FLOAT_EQ(right, size.x / 2);
            });
        WaitForJobTicketKeep(fence);
        const std::vector<Vertex> v = Vertices(*rd.GetMeshData());
        EXPECT_FLOAT_EQ(v.front().x, -size.x / 2);
        const std::vector<Vertex> after = Vertices(*node);
        ASSERT_EQ(after.size(), before.size()) << "the node's copy is the previous mesh";
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_EQ(after[i].x, before[i].x);
        reader.join();
        fence.Reset();
        SharedMeshData::Release(node);
    }
}
