// The sprite asset: quad geometry from rect, pivot and pixels per unit,
// bounds, texture coordinates, users, copy on write and the stored form.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteVertex.h"
#include "tests/sprites/SpriteTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
// One row of the table below. Rows are brace-initialised by position, so a field added or moved
// here shifts the values of every row.
struct QuadCase
{
    Rectf rect;
    Vector2f pivot;
    float ppu;
    // Expected, worked out by hand: positions of top-left and bottom-right
    // (the other two share their coordinates), uvTransform, bounds.
    float left, top, right, bottom;
    // x and z are the pixels per unit; y and w are the pivot's place in the texture in texels,
    // rect origin + half size + offset. In the first case that is 0 + 50 + 0 = 50 and 0 + 25 + 0 =
    // 25.
    Vector4f uvTransform;
    Vector3f center, extent;
};

const QuadCase kQuadCases[] = {
    // Centre pivot: half the size either side, 100 texels per unit.
    {{0, 0, 100, 50},
     {0.5f, 0.5f},
     100,
     -0.5f,
     0.25f,
     0.5f,
     -0.25f,
     {100, 50, 100, 25},
     {0, 0, 0},
     {0.5f, 0.25f, 0.1f}},
    // Bottom-left pivot: offset (-50, -25), everything from (0, 0) to (1, 0.5).
    {{0, 0, 100, 50}, {0, 0}, 100, 0, 0.5f, 1, 0, {100, 0, 100, 0}, {0.5f, 0.25f, 0}, {0.5f, 0.25f, 0.1f}},
    // Offset (32, -8) on a 64x32 rect at (10, 20), 32 per unit:
    // x from (-32-32)/32 = -2 to 0, y from (-16+8)/32 = -0.25 to (16+8)/32 = 0.75;
    // uvTransform offsets 10+32+32 = 74 and 20+16-8 = 28.
    {{10, 20, 64, 32}, {1, 0.25f}, 32, -2, 0.75f, 0, -0.25f, {32, 74, 32, 28}, {-1, 0.25f, 0}, {1, 0.5f, 0.1f}},
};
} // namespace

TEST(SpriteGeometry, QuadMeshBoundsAndUvTransformFromRectPivotAndScale)
{
    for (const QuadCase& c : kQuadCases)
    {
        auto sprite = MakeObject<Sprite>();
        // The texture is null on purpose: positions, bounds and uvTransform depend on the
        // rectangle, pivot and scale alone.
        sprite->Initialize(nullptr, c.rect, c.pivot, 0, 0, Vector4f(), false, c.ppu, -1, nullptr, nullptr);
        const SharedMeshData& mesh = *sprite->GetRenderData().GetMeshData();
        std::vector<Vertex> v = Vertices(mesh);
        ASSERT_EQ(v.size(), 4u);
        // Vertex order is top-left, top-right, bottom-left, bottom-right, with y pointing up. The
        // index list checked below relies on it.
        const float expected[4][2] = {{c.left, c.top}, {c.right, c.top}, {c.left, c.bottom}, {c.right, c.bottom}};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << "vertex " << i;
            EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << "vertex " << i;
            EXPECT_EQ(v[i].z, 0.0f);
        }
        // Both triangles share the diagonal from top-right (1) to bottom-left (2) and wind the
        // same way, clockwise with y up. Swapping two indices in one of them would turn it to face
        // the other way.
        EXPECT_EQ(Indices(mesh), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
        ASSERT_EQ(mesh.subMeshes.size(), 1u);
        EXPECT_EQ(mesh.subMeshes[0].indexCount, 6u);
        EXPECT_EQ(mesh.subMeshes[0].vertexCount, 4u);
        const Vector4f& t = sprite->GetRenderData().uvTransform;
        EXPECT_FLOAT_EQ(t.x, c.uvTransform.x);
        EXPECT_FLOAT_EQ(t.y, c.uvTransform.y);
        EXPECT_FLOAT_EQ(t.z, c.uvTransform.z);
        EXPECT_FLOAT_EQ(t.w, c.uvTransform.w);
        const AABB b = sprite->GetBounds();
        // An absolute tolerance suits centres that should be 0, where a comparison by units in the
        // last place allows almost no rounding error.
        EXPECT_NEAR(b.m_Center.x, c.center.x, 1e-6f);
        EXPECT_NEAR(b.m_Center.y, c.center.y, 1e-6f);
        EXPECT_EQ(b.m_Center.z, 0.0f);
        EXPECT_NEAR(b.m_Extent.x, c.extent.x, 1e-6f);
        EXPECT_NEAR(b.m_Extent.y, c.extent.y, 1e-6f);
        EXPECT_FLOAT_EQ(b.m_Extent.z, 0.1f) << "sprites keep a depth extent";
        EXPECT_EQ(sprite->GetRenderData().textureRect, c.rect);
        EXPECT_FALSE(sprite->GetRenderData().settingsRaw & kSpriteSettingMeshTypeTight);
    }
}

TEST(SpriteGeometry, FlipsMirrorBoundsAboutZero)
{
    // x from -2 to 0 and y from -0.25 to 0.75 (third case above).
    auto sprite = MakeObject<Sprite>();
    sprite->Initialize(nullptr, Rectf(10, 20, 64, 32), Vector2f(1, 0.25f), 0, 0, Vector4f(), false, 32, -1, nullptr,
                       nullptr);
    struct
    {
        // Mirroring negates the range on an axis: x from -2 to 0 becomes 0 to 2, so the centre
        // goes from -1 to 1; y from -0.25 to 0.75 becomes -0.75 to 0.25, so the centre goes from
        // 0.25 to -0.25. The extents stay the same.
        bool fx, fy;
        float cx, cy;
    } cases[] = {
        {false, false, -1, 0.25f}, {true, false, 1, 0.25f}, {false, true, -1, -0.25f}, {true, true, 1, -0.25f}};
    for (const auto& c : cases)
    {
        // With a size of (0, 0) the result keeps the sprite's own extent, 1 by 0.5, rather than
        // collapsing to nothing.
        const AABB b = sprite->GetBounds(Vector2f(0, 0), c.fx, c.fy);
        EXPECT_NEAR(b.m_Center.x, c.cx, 1e-6f) << c.fx << c.fy;
        EXPECT_NEAR(b.m_Center.y, c.cy, 1e-6f) << c.fx << c.fy;
        EXPECT_NEAR(b.m_Extent.x, 1.0f, 1e-6f);
        EXPECT_NEAR(b.m_Extent.y, 0.5f, 1e-6f);
    }
}

TEST(SpriteAsset, NewSpriteDefaultsAndRefusedScale)
{
    auto sprite = MakeObject<Sprite>();
    EXPECT_EQ(sprite->GetPixelsToUnits(), 100.0f);
    EXPECT_EQ(sprite->GetExtrude(), 0u);
    EXPECT_EQ(sprite->GetAtlasID(), 0);
    EXPECT_EQ(sprite->GetUserCount(), 0);
    // The ID stays 0 until AwakeAfterLoad has run; the users test below checks that it is set
    // then.
    EXPECT_EQ(sprite->GetSpriteID(), 0u);
    const SpriteRenderData& rd = sprite->GetRenderData();
    EXPECT_FALSE(rd.IsReadyForDrawing());
    EXPECT_EQ(rd.atlasRectOffset.x, -1.0f);
    EXPECT_EQ(rd.atlasRectOffset.y, -1.0f);
    EXPECT_EQ(rd.downscaleMultiplier, 1.0f);
    EXPECT_EQ(rd.settingsRaw, 0u);

    // A scale of 0 keeps the old one; mesh type 1 under 32 texels still records the request.
    sprite->Initialize(nullptr, Rectf(0, 0, 31, 40), Vector2f(0.5f, 0.5f), 0, 1, Vector4f(), false, 0, -1, nullptr,
                       nullptr);
    EXPECT_EQ(sprite->GetPixelsToUnits(), 100.0f);
    // The flag tells which mesh type was asked for, not which was built. Code that needs to know
    // the actual geometry has to look at the mesh, as the index count does here.
    EXPECT_TRUE(sprite->GetRenderData().settingsRaw & kSpriteSettingMeshTypeTight);
    EXPECT_EQ(sprite->GetRenderData().GetMeshData()->GetIndexCount(), 6u) << "the rectangle mesh";
}

TEST(SpriteAsset, TextureCoordinatesPaddingAndRotation)
{
    auto texture = MakeTexture(256, 128);
    // The rectangle covers the same fraction of the texture on both axes, so one constant serves
    // for u and v. It has an exact binary form, which keeps rounding out of the expected values.
    const float q = 0.390625f; // 100 / 256 = 50 / 128
    auto sprite = MakeObject<Sprite>();
    sprite->Initialize(texture.get(), Rectf(0, 0, 100, 50), Vector2f(0.5f, 0.5f), 0, 0, Vector4f(10, 5, 20, 15), false,
                       100, -1, nullptr, nullptr);
    ASSERT_TRUE(sprite->PrepareRenderData(false));
    EXPECT_FALSE(sprite->GetRenderData().AreUVsDirty());
    // Writing new coordinates settles the first flag but changes the vertex data, so the upload is
    // still outstanding.
    EXPECT_TRUE(sprite->GetRenderData().IsUploadDirty());
    // Positions x -0.5..0.5, y -0.25..0.25 map to texels 0..100 and 0..50 of a 256x128 texture.
    std::vector<Vertex> v = Vertices(*sprite->GetRenderData().GetMeshData());
    // A coordinate is (position * scale + pivot texel) / texture size. For the top-left vertex u =
    // (-0.5 * 100 + 50) / 256 = 0 and v = (0.25 * 100 + 25) / 128 = q, so the top edge has the
    // larger v.
    const float uv[4][2] = {{0, q}, {q, q}, {0, 0}, {q, 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(v[i].u, uv[i][0], 1e-6f) << i;
        EXPECT_NEAR(v[i].v, uv[i][1], 1e-6f) << i;
    }
    // Outer and inner hold the minimum corner in x, y and the maximum in z, w. The border is
    // ordered left, bottom, right, top, so the inner maximum is (100 - 20) / 256 = 0.3125 and (50
    // - 15) / 128 = 0.2734375.
    Vector4f outer = sprite->GetOuterUV(), inner = sprite->GetInnerUV(), pad = sprite->GetPadding();
    EXPECT_NEAR(outer.z, q, 1e-6f);
    EXPECT_NEAR(outer.w, q, 1e-6f);
    // Border (10, 5, 20, 15) texels: inner u from 10/256 to 80/256, v from 5/128 to 35/128.
    EXPECT_NEAR(inner.x, 0.0390625f, 1e-6f);
    EXPECT_NEAR(inner.y, 0.0390625f, 1e-6f);
    EXPECT_NEAR(inner.z, 0.3125f, 1e-6f);
    EXPECT_NEAR(inner.w, 0.2734375f, 1e-6f);
    EXPECT_EQ(pad.x + pad.y + pad.z + pad.w, 0.0f);

    // Rotation 1 mirrors u inside the texture rectangle (0 .. q); 4 writes nothing.
    const float positions[2][3] = {{-0.5f, 0.25f, 0}, {0.5f, -0.25f, 0}};
    struct
    {
        uint32_t rotation;
        // Multiplies the finished coordinates: with 0.5 the corner at q comes out at q / 2.
        float k;
        float u0, v0, u1, v1;
    } cases[] = {
        {0, 1, 0, q, q, 0}, {1, 1, q, q, 0, 0}, {2, 1, 0, 0, q, q}, {3, 1, q, 0, 0, q}, {0, 0.5f, 0, q / 2, q / 2, 0},
        {4, 1, 9, 9, 9, 9}};
    const SpriteRenderData& rd = sprite->GetRenderData();
    for (const auto& c : cases)
    {
        // 9 lies outside any coordinate expected from a rotation that writes, so an entry left
        // untouched can be told from one that was set to 0.
        float out[2][2] = {{9, 9}, {9, 9}};
        // The strides of 8 and 12 bytes describe tightly packed pairs and triples of floats,
        // matching the two local arrays.
        ComputeSpriteUVs(reinterpret_cast<uint8_t*>(out), 8, 2, reinterpret_cast<const uint8_t*>(positions), 12,
                         *texture, Vector2f(0.5f, 0.5f), Rectf(0, 0, 100, 50), rd.uvTransform, rd.textureRect, c.k,
                         rd.textureRectOffset, c.rotation);
        EXPECT_NEAR(out[0][0], c.u0, 1e-6f) << c.rotation;
        EXPECT_NEAR(out[0][1], c.v0, 1e-6f) << c.rotation;
        EXPECT_NEAR(out[1][0], c.u1, 1e-6f) << c.rotation;
        EXPECT_NEAR(out[1][1], c.v1, 1e-6f) << c.rotation;
    }
}

// Reloading the textures (all of them, or for a new texture quality) marks
// every sprite's coordinates for rebuild: the textures' device sizes may
// have changed under them.
TEST(SpriteAsset, ReloadedTexturesMarkEverySpritesCoordinatesForRebuild)
{
    auto texture = MakeTexture(64, 64);
    // The reload calls are handed no sprite and have to reach these two by themselves. Having two
    // shows that the marking does not stop after the first.
    LivePtr<Sprite> first = MakeLive<Sprite>(), second = MakeLive<Sprite>();
    // Quality is a setting shared by the whole process, so it is read before any case changes it
    // and put back after each one.
    const int32_t quality = Texture::GetTextureQuality();
    struct Case
    {
        const char* what;
        void (*reload)(int32_t quality);
    } cases[] = {
        {"every texture reloaded", [](int32_t) { Texture::ReloadAllTextures(false, false, false); }},
        {"a new texture quality", [](int32_t q) { Texture::SetTextureQuality(q + 1, true); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (Sprite* s : {first.get(), second.get()})
        {
            // Set up again for each case, because the case before left the coordinates marked. The
            // check that they are clean proves that the mark seen later comes from the reload.
            s->Initialize(texture.get(), Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 0, 0, Vector4f(), false, 100, -1,
                          nullptr, nullptr);
            ASSERT_TRUE(s->PrepareRenderData(false));
            ASSERT_FALSE(s->GetRenderData().AreUVsDirty());
        }
        c.reload(quality);
        // These checks do not end the test when they fail, so the quality is restored either way.
        EXPECT_TRUE(first->GetRenderData().AreUVsDirty());
        EXPECT_TRUE(second->GetRenderData().AreUVsDirty());
        Texture::SetTextureQuality(quality, false);
    }
}

TEST(SpriteAsset, NoTextureMeansNotDrawnAndFullUVs)
{
    auto sprite = MakeObject<Sprite>();
    sprite->Initialize(nullptr, Rectf(0, 0, 10, 10), Vector2f(0.5f, 0.5f), 0, 0, Vector4f(), false, 100, -1, nullptr,
                       nullptr);
    EXPECT_FALSE(sprite->PrepareRenderData(true));
    // A failed preparation leaves the mark in place, so the coordinates still count as unbuilt.
    EXPECT_TRUE(sprite->GetRenderData().AreUVsDirty());
    const Vector4f uv = sprite->GetOuterUV();
    // The sums stand for the whole texture: minimum (0, 0) and maximum (1, 1).
    EXPECT_EQ(uv.x + uv.y, 0.0f);
    EXPECT_EQ(uv.z + uv.w, 2.0f);
}

TEST(SpriteRenderData, GeneratingWhileANodeHoldsTheMeshLeavesTheNodesCopy)
{
    auto sprite = MakeObject<Sprite>();
    sprite->Initialize(nullptr, Rectf(0, 0, 100, 50), Vector2f(0.5f, 0.5f), 0, 0, Vector4f(), false, 100, -1, nullptr,
                       nullptr);
    SpriteRenderData& rd = sprite->GetRenderData();
    // Adds a reference that this test must release itself. The count of 2 is the render data's own
    // reference plus this one.
    SharedMeshData* held = rd.AcquireMeshData(); // what a queued render node keeps
    EXPECT_EQ(held->refCount.load(), 2);
    // The second argument is an offset from the centre in texels, not a pivot fraction: with (0,
    // 0) a width of 200 at 100 per unit runs from -1 to 1, which is the 1.0 expected for vertex 1,
    // the top-right corner.
    rd.GenerateQuadMesh(Rectf(0, 0, 200, 200), Vector2f(0, 0), 100);
    EXPECT_NE(rd.GetMeshData(), held) << "the writer took a private copy";
    EXPECT_EQ(held->refCount.load(), 1) << "only the node holds the old record";
    EXPECT_FLOAT_EQ(Vertices(*held)[1].x, 0.5f) << "the node's geometry is unchanged";
    EXPECT_FLOAT_EQ(Vertices(*rd.GetMeshData())[1].x, 1.0f);
    // Unshared data is written in place.
    const SharedMeshData* own = rd.GetMeshData();
    // The record made by the previous call has a single owner, so it is reused and its address
    // stays the same. The old one still held here plays no part.
    rd.GenerateQuadMesh(Rectf(0, 0, 10, 10), Vector2f(0, 0), 100);
    EXPECT_EQ(rd.GetMeshData(), own);
    // Drops the last reference to the old record, so it has to come after the final read through
    // held.
    SharedMeshData::Release(held);
}

namespace
{
// Writes each notification to a log shared between users, so one list shows both what was sent and
// in which order. The log is only pointed to and must outlive the user.
struct RecordingUser : SpriteUser
{
    std::vector<std::string>* log;
    std::string name;
    Sprite* unlinkFrom = nullptr; // unlinks itself when told of the destruction
    RecordingUser(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    void OnSpriteDestroyed() override
    {
        // Logged before unlinking, so the entry is there even when the user removes itself inside
        // the call.
        log->push_back(name + " destroyed");
        if (unlinkFrom)
            unlinkFrom->RemoveUser(*this);
    }
    void OnSpriteChanged() override { log->push_back(name + " changed"); }
    void ReattachToSprite() override {}
};
} // namespace

TEST(SpriteAsset, UsersAreToldInOrderAndUnlinkedOnDestroy)
{
    std::vector<std::string> log;
    // Declared after the log and before the sprite: locals are destroyed in reverse, so the sprite
    // would go first and could still reach its users, and they the log.
    RecordingUser a(&log, "a"), b(&log, "b");
    auto sprite = MakeLive<Sprite>();
    sprite->AwakeAfterLoad(kAwakeCreatedFromCode);
    EXPECT_NE(sprite->GetSpriteID(), 0u);
    sprite->AddUser(a);
    sprite->AddUser(b);
    // The list goes from a, b to b, a, which is why b comes first in the expected log.
    sprite->AddUser(a); // moves to the end, never twice
    EXPECT_EQ(sprite->GetUserCount(), 2);
    // Users are told of the change even though a new sprite's atlas ID is already 0.
    sprite->SetAtlas(0);
    // b is told first and leaves the list while the sprite is still walking it. The "a destroyed"
    // entry shows that the walk carries on to the next user.
    b.unlinkFrom = sprite.get();
    sprite.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"b changed", "a changed", "b destroyed", "a destroyed"}));
    // a never unlinks itself, so here the sprite's destruction did it; a link left behind would
    // point into a deleted sprite.
    EXPECT_FALSE(a.m_SpriteUserNode.IsLinked());
    EXPECT_FALSE(b.m_SpriteUserNode.IsLinked());
}

TEST(SpriteStoredForm, RoundTripAndRebuildFlag)
{
    auto stored = MakeObject<Sprite>();
    stored->Initialize(nullptr, Rectf(4, 8, 60, 30), Vector2f(0.25f, 0.75f), 2, 0, Vector4f(1, 2, 3, 4), false, 50, -1,
                       nullptr, nullptr);
    stored->AddAtlasTag("ui");
    stored->AddAtlasTag("items");
    GuidAndLocalID key;
    key.first.data[0] = 0xABCD;
    key.second = 77;
    stored->SetRenderDataKey(key);
    // Paths are given in texels from the centre of the rectangle; the sprite turns them into units
    // from the pivot.
    Sprite::Paths physics(kMemTempAlloc);
    dynamic_array<Vector2f> path(kMemTempAlloc);
    path.push_back(Vector2f(0, 0));
    path.push_back(Vector2f(10, 0));
    path.push_back(Vector2f(0, 10));
    physics.push_back(path);
    // Repeats the first set-up with the physics path added. The tags and the key set in between
    // must survive it, since they are expected in the loaded sprite.
    stored->Initialize(nullptr, Rectf(4, 8, 60, 30), Vector2f(0.25f, 0.75f), 2, 0, Vector4f(1, 2, 3, 4), false, 50, -1,
                       nullptr, &physics);
    const std::vector<uint8_t> bytes = WriteObject(*stored);

    // Both passes share one set of expectations: rebuilding from the stored rectangle, pivot and
    // scale has to give the same quad as reading the stored mesh.
    for (TransferFlags flags : {TransferFlags(0), Sprite::kRebuildRenderDataAfterRead})
    {
        auto loaded = MakeObject<Sprite>();
        loaded->GetRenderData().GenerateUVs(true, Vector2f(), Rectf()); // no texture: flags unchanged
        // Reading must use up exactly the bytes that were written. If it does not, the fields are
        // out of step and the checks that follow would mean nothing, so the test stops here.
        ASSERT_EQ(ReadObject(*loaded, bytes, flags), bytes.size());
        EXPECT_EQ(loaded->GetRect(), Rectf(4, 8, 60, 30));
        EXPECT_EQ(loaded->GetPixelsToUnits(), 50.0f);
        EXPECT_EQ(loaded->GetExtrude(), 2u);
        EXPECT_EQ(loaded->GetBorder().w, 4.0f);
        // Offset = (60 * -0.25, 30 * 0.25).
        EXPECT_EQ(loaded->GetOffset().x, -15.0f);
        EXPECT_EQ(loaded->GetOffset().y, 7.5f);
        ASSERT_EQ(loaded->GetAtlasTags().size(), 2u);
        EXPECT_STREQ(loaded->GetAtlasTags()[1].c_str(), "items");
        EXPECT_EQ(loaded->GetRenderDataKey().first.data[0], 0xABCDu);
        EXPECT_EQ(loaded->GetRenderDataKey().second, 77);
        // Physics point (10, 0) in texels from the centre: ((10 + 15) / 50, (0 - 7.5) / 50).
        ASSERT_EQ(loaded->GetPhysicsShape().size(), 1u);
        EXPECT_FLOAT_EQ(loaded->GetPhysicsShape()[0][1].x, 0.5f);
        EXPECT_FLOAT_EQ(loaded->GetPhysicsShape()[0][1].y, -0.15f);
        EXPECT_EQ(Vertices(*loaded->GetRenderData().GetMeshData()).size(), 4u);
        EXPECT_EQ(Indices(*loaded->GetRenderData().GetMeshData()), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
        // Both should be 4 + 30 - 15 = 19: the rectangle's left edge, half its width and the x
        // offset.
        EXPECT_EQ(loaded->GetRenderData().uvTransform.y, stored->GetRenderData().uvTransform.y);
        EXPECT_TRUE(loaded->GetRenderData().AreUVsDirty()) << "never cleared: no texture";
    }
}

TEST(SpriteStoredForm, TypeTreeNamesTheStoredFields)
{
    auto sprite = MakeObject<Sprite>();
    // In the description a line's leading number is its depth: 1 for the sprite's own fields, 2
    // for those inside m_RD. Lines are looked up as substrings, so their order is not checked.
    const std::string tree = DescribeTree(BuildTree(*sprite));
    for (const char* line :
         {"1 m_Rect Rectf", "1 m_RenderDataKey pair", "1 m_AtlasTags vector", "1 m_SpriteAtlas PPtr<SpriteAtlas>",
          "1 m_RD SpriteRenderData", "2 texture PPtr<Texture2D>", "2 m_SubMeshes vector", "2 m_IndexBuffer vector",
          "2 m_VertexData VertexData", "2 uvTransform Vector4f", "2 downscaleMultiplier float",
          "1 m_PhysicsShape vector"})
        EXPECT_NE(tree.find(line), std::string::npos) << line << "\n" << tree;
}

TEST(SpriteStoredForm, IndicesPastTheVerticesDropTheMesh)
{
    auto stored = MakeObject<Sprite>();
    stored->Initialize(nullptr, Rectf(0, 0, 10, 10), Vector2f(0.5f, 0.5f), 0, 0, Vector4f(), false, 100, -1, nullptr,
                       nullptr);
    std::vector<uint8_t> bytes = WriteObject(*stored);
    // The six indices 0 1 2 2 1 3 are stored as 12 bytes after their count; point one at vertex 9.
    const uint8_t pattern[12] = {0, 0, 1, 0, 2, 0, 2, 0, 1, 0, 3, 0};
    // Each index takes two bytes, low byte first. The search finds the list by content, so the
    // test does not depend on its position in the stored form.
    auto at = std::search(bytes.begin(), bytes.end(), pattern, pattern + 12);
    // Without a match, the write below would go past the end of the buffer.
    ASSERT_NE(at, bytes.end());
    // Byte 10 is the low byte of the sixth index, so 3 becomes 9 while the quad has only vertices
    // 0 to 3.
    at[10] = 9;
    auto loaded = MakeObject<Sprite>();
    // Has to exist before the read, which is when the message is logged.
    LogCapture log;
    ReadObject(*loaded, bytes);
    EXPECT_NE(log.Take().find("its mesh is dropped"), std::string::npos);
    EXPECT_EQ(loaded->GetRenderData().GetMeshData()->GetIndexCount(), 0u);
    // The submeshes go together with the indices; one left behind would still claim six indices
    // that no longer exist.
    EXPECT_TRUE(loaded->GetRenderData().GetMeshData()->subMeshes.empty());
}

namespace
{
// Plays the part of stored vertex data: it carries the type name "SpriteVertex" and always writes
// a uv, whichever version it claims. The version is a field so that the test can choose it.
struct SpriteVertexStored
{
    int32_t version = 1;
    Vector3f pos{1, 2, 3};
    Vector2f uv{0.25f, 0.75f};
    static const char* GetTypeString() { return "SpriteVertex"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(pos, "pos");
        transfer.Transfer(uv, "uv");
    }
};
} // namespace

// The first version stored a vertex's texture coordinate; later ones do not,
// so a stored "uv" of another version is not read.
TEST(SpriteStoredForm, FirstVersionVerticesKeepTheirTextureCoordinate)
{
    for (int32_t version : {1, 2})
    {
        SpriteVertexStored old;
        old.version = version;
        SpriteVertex now;
        // A value the stored data does not contain, so a coordinate that was not read stays
        // recognisable.
        now.uv = Vector2f(-1, -1);
        ConvertValueThroughTree(old, now);
        EXPECT_EQ(now.pos, Vector3f(1, 2, 3)) << version;
        // Version 1 replaces the marker with the stored (0.25, 0.75); version 2 leaves it at (-1,
        // -1) although the data holds a uv. The position is read in both.
        EXPECT_EQ(now.uv, version == 1 ? Vector2f(0.25f, 0.75f) : Vector2f(-1, -1)) << version;
    }
}
