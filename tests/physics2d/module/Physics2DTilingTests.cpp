// A box collider that follows the tiling of its sprite: the property arrives by
// message, a change rebuilds the outline once, and the pieces the sprite side
// generates become one fixture each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/geometry/Polygon2D.h"
#include "engine/core/math/AABB.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshFilter.h"
#include "engine/meshes/renderers/MeshRenderer.h"
#include "engine/objects/GameObject.h"
#include "engine/physics2d/PhysicsManager2D.h"
#include "engine/physics2d/colliders/Collider2D.h"
#include "engine/physics2d/colliders/ColliderTilingExtension.h"
#include "engine/physics2d/solver/dynamics/b2Fixture.h"
#include "engine/physics2d/solver/shapes/b2Shape.h"
#include "tests/physics2d/module/Physics2DTestSupport.h"

namespace
{
// Counts runs of SplitIntoColumns, which lets a test tell a rebuild that asked for an outline from
// one that did not.
int s_Generated = 0;
std::vector<std::vector<Vector2f>> s_ExtraPaths;

// Stands in for the sprite side: splits the box into as many columns as the
// sprite is repeated across (newSize.x / oldSize.x, rounded up), then adds any
// extra paths a test asks for.
void SplitIntoColumns(const SpriteTilingProperty& property, const Vector2f& boxMin, const Vector2f& boxMax,
                      Polygon2D& out, float)
{
    ++s_Generated;
    // Rounding up gives a partial repeat a column of its own: 2.5 / 1 makes 3 columns, each a
    // third of the box wide. oldSize.x must not be zero.
    const int columns = static_cast<int>(std::ceil(property.newSize.x / property.oldSize.x));
    const float width = (boxMax.x - boxMin.x) / static_cast<float>(columns);
    // Runs on past the columns, so the extra paths are appended after them instead of replacing
    // them.
    size_t path = 0;
    for (int j = 0; j < columns; ++j, ++path)
    {
        const float x0 = boxMin.x + width * static_cast<float>(j), x1 = x0 + width;
        const Vector2f quad[4] = {{x0, boxMin.y}, {x0, boxMax.y}, {x1, boxMax.y}, {x1, boxMin.y}};
        // The count is raised first so that the index being written exists.
        out.SetPathCount(path + 1);
        out.SetPath(path, quad, 4);
    }
    for (const std::vector<Vector2f>& extra : s_ExtraPaths)
    {
        out.SetPathCount(path + 1);
        out.SetPath(path++, extra.data(), extra.size());
    }
}

// Answers a query with the same values as Tiled(3.0f), for tests where the collider asks for the
// property instead of being sent it.
bool SpriteProperty(GameObject&, SpriteTilingProperty& out)
{
    out = SpriteTilingProperty();
    out.drawMode = 2;
    out.oldSize = Vector2f(1.0f, 1.0f);
    out.newSize = Vector2f(3.0f, 1.0f);
    return true;
}

class Physics2DTiling : public physics2dtest::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // Only the generator is filled in. The sprite property and bounds queries keep their
        // defaults unless a test installs its own services.
        SpriteTilingServices services;
        services.generateOutline = &SplitIntoColumns;
        SetSpriteTilingServices(services);
        s_Generated = 0;
        s_ExtraPaths.clear();
    }
    void TearDown() override
    {
        SceneFixture::TearDown();
        // The services are shared by the whole process, so they go back to their defaults once the
        // fixture's objects are gone; otherwise this generator would stay in place for later
        // suites.
        SetSpriteTilingServices(SpriteTilingServices());
    }
    static SpriteTilingProperty Tiled(float repeats)
    {
        SpriteTilingProperty p;
        p.drawMode = 2;
        p.oldSize = Vector2f(1.0f, 1.0f);
        p.newSize = Vector2f(repeats, 1.0f);
        return p;
    }
    // Delivers the property as a native message to the game object. A null property is allowed and
    // means there is no tiling.
    static void Send(GameObject& go, const SpriteTilingProperty* property)
    {
        MessageData data(&kTypeRecordSpriteTilingProperty, property);
        go.SendNativeMessage(kSpriteTilingPropertyChange, data);
    }
    // The x extents of the fixtures' quads, lowest first.
    static std::vector<float> LeftEdges(const BoxCollider2D& box)
    {
        std::vector<float> edges;
        for (b2Fixture* f : box.GetFixtures())
        {
            // The cast holds because a box collider's fixtures are polygons here; b2Fixture only
            // hands out the base shape.
            const b2PolygonShape* shape = static_cast<const b2PolygonShape*>(f->GetShape());
            // Takes the minimum over all vertices, since the solver may store them in another
            // order than the outline gave.
            float left = shape->m_vertices[0].x;
            for (int i = 1; i < shape->m_count; ++i)
                left = std::min(left, shape->m_vertices[i].x);
            edges.push_back(left);
        }
        // Sorted so that the comparison does not depend on the order of the fixtures.
        std::sort(edges.begin(), edges.end());
        return edges;
    }
};

// Compares fixture counts, the generator count and a fixture's address to show which messages
// cause a rebuild.
TEST_F(Physics2DTiling, ATiledSpriteSplitsTheColliderAndAnEqualPropertyChangesNothing)
{
    GameObject* go = MakeObject("Fence", {0, 0, 0}, false, true);
    BoxCollider2D* box = go->QueryComponent<BoxCollider2D>();
    box->SetSize(Vector2f(3.0f, 1.0f));
    box->SetAutoTiling(true);
    ASSERT_EQ(box->GetFixtures().size(), 1u); // simple drawing: the plain box
    EXPECT_EQ(s_Generated, 0);

    const SpriteTilingProperty tiled = Tiled(3.0f);
    Send(*go, &tiled);
    EXPECT_EQ(s_Generated, 1);
    ASSERT_EQ(box->GetFixtures().size(), 3u);
    // The box spans -1.5 to 1.5, so three columns of width 3 / 3 = 1 begin at -1.5, -0.5 and 0.5.
    EXPECT_EQ(LeftEdges(*box), (std::vector<float>{-1.5f, -0.5f, 0.5f}));

    // Kept to compare addresses: the same fixture after the second message means that the outline
    // was not rebuilt.
    const b2Fixture* first = box->GetFixtures()[0];
    SpriteTilingProperty same = tiled;
    same.adaptiveTilingThreshold += 5e-7f; // within the threshold tolerance
    Send(*go, &same);
    EXPECT_EQ(s_Generated, 1);
    EXPECT_EQ(box->GetFixtures()[0], first);

    // None turns tiling off and rebuilds as a plain box.
    Send(*go, nullptr);
    // The null message also clears the stored property. The generator count stays at 1 because a
    // plain box never asks for an outline.
    EXPECT_EQ(box->m_SpriteTilingProperty.drawMode, 0);
    EXPECT_EQ(box->GetFixtures().size(), 1u);
    EXPECT_EQ(s_Generated, 1);
}

// Each row sends one property to a new box of 2 by 1 and checks how many fixtures result. Two
// repeats give two columns, so 2 means the pieces were used and 1 means the plain box was kept. In
// the last row a triangle and a quad only 0.001 across add nothing to the two columns, and
// skipping them does not mark shapes as missing.
TEST_F(Physics2DTiling, OutlineChoiceFollowsTheSwitchAndTheDrawMode)
{
    struct Case
    {
        const char* what;
        bool autoTiling;
        int drawMode;
        std::vector<std::vector<Vector2f>> extra;
        size_t fixtures;
        bool shapesMissing;
    } cases[] = {
        {"automatic tiling off keeps the box", false, 2, {}, 1, false},
        {"simple drawing keeps the box", true, 0, {}, 1, false},
        {"sliced drawing uses the pieces", true, 1, {}, 2, false},
        {"paths that are not quads or not convex are passed over",
         true,
         2,
         {{{5, 5}, {6, 5}, {6, 6}}, {{7, 0}, {7.001f, 0}, {7.001f, 0.001f}, {7, 0.001f}}},
         2,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Run by hand so that each row gets a new world. The pair stays balanced: the framework's
        // SetUp is closed by the first TearDown here, and its own TearDown closes the last SetUp.
        TearDown();
        SetUp();
        // Must follow SetUp, which clears the extra paths.
        s_ExtraPaths = c.extra;
        GameObject* go = MakeObject("Sign", {0, 0, 0}, false, true);
        BoxCollider2D* box = go->QueryComponent<BoxCollider2D>();
        box->SetSize(Vector2f(2.0f, 1.0f));
        box->SetAutoTiling(c.autoTiling);
        SpriteTilingProperty p = Tiled(2.0f);
        p.drawMode = c.drawMode;
        Send(*go, &p);
        // The property follows the renderer whatever the switch says.
        EXPECT_EQ(box->m_SpriteTilingProperty.drawMode, c.drawMode);
        EXPECT_EQ(box->GetFixtures().size(), c.fixtures);
        EXPECT_EQ(box->GetShapesMissing(), c.shapesMissing);
    }
}

// An outline without paths does not fall back to the plain box: the collider ends up with no
// fixtures and reports its shapes as missing.
TEST_F(Physics2DTiling, AGeneratorThatMakesNothingLeavesNoFixtures)
{
    SpriteTilingServices services;
    services.generateOutline = [](const SpriteTilingProperty&, const Vector2f&, const Vector2f&, Polygon2D&, float) {};
    // Replaces the whole set of services, so the generator from SetUp no longer runs.
    SetSpriteTilingServices(services);
    GameObject* go = MakeObject("Empty", {0, 0, 0}, false, true);
    BoxCollider2D* box = go->QueryComponent<BoxCollider2D>();
    box->SetAutoTiling(true);
    const SpriteTilingProperty tiled = Tiled(3.0f);
    Send(*go, &tiled);
    EXPECT_TRUE(box->GetFixtures().empty());
    EXPECT_TRUE(box->GetShapesMissing());
}

TEST_F(Physics2DTiling, TheRenderersPropertyIsTakenWhenTheColliderAwakes)
{
    SpriteTilingServices services;
    services.generateOutline = &SplitIntoColumns;
    services.getTilingProperty = &SpriteProperty;
    // Has to be installed before MakeObject, because the property is read while the box is being
    // added.
    SetSpriteTilingServices(services);
    GameObject* go = MakeObject("Wall", {0, 0, 0}, false, true);
    BoxCollider2D* box = go->QueryComponent<BoxCollider2D>();
    // Taken without a rebuild of its own, and without effect while tiling is off.
    EXPECT_EQ(box->m_SpriteTilingProperty.drawMode, 2);
    EXPECT_EQ(s_Generated, 0);
    // No message is sent in this test. Turning the switch on rebuilds from the property already
    // stored, whose 3 / 1 repeats give three pieces.
    box->SetAutoTiling(true);
    EXPECT_EQ(box->GetFixtures().size(), 3u);
}

// A box added to a game object that draws a sprite fits the sprite: twice
// the bounds' extent as its size, their centre as its offset; the sprite's
// tiling description is taken at the same time.
TEST_F(Physics2DTiling, ANewBoxFitsTheSpriteOnItsGameObject)
{
    SpriteTilingServices services;
    services.getSpriteBounds = [](GameObject&, AABB& out)
    {
        // The arguments are centre and extent, so the expected size is (4, 2) and the offset (0.5,
        // -0.25).
        out = AABB(Vector3f(0.5f, -0.25f, 0.0f), Vector3f(2.0f, 1.0f, 0.0f));
        return true;
    };
    services.getTilingProperty = &SpriteProperty;
    SetSpriteTilingServices(services);
    GameObject* go = MakeObject("Sign", {0, 0, 0}, false, true);
    BoxCollider2D* box = go->QueryComponent<BoxCollider2D>();
    EXPECT_EQ(box->GetSize().x, 4.0f);
    EXPECT_EQ(box->GetSize().y, 2.0f);
    EXPECT_EQ(box->GetOffset().x, 0.5f);
    EXPECT_EQ(box->GetOffset().y, -0.25f);
    EXPECT_EQ(box->m_SpriteTilingProperty.drawMode, 2);
    // One fixture despite draw mode 2, because automatic tiling has not been switched on.
    ASSERT_EQ(box->GetFixtures().size(), 1u);
    const b2PolygonShape* shape = static_cast<const b2PolygonShape*>(box->GetFixtures()[0]->GetShape());
    // Starts below any real vertex. The right edge should be offset 0.5 plus half the width of 4,
    // which is 2.5.
    float maxX = -1e9f;
    for (int i = 0; i < shape->m_count; ++i)
        maxX = std::max(maxX, shape->m_vertices[i].x);
    EXPECT_FLOAT_EQ(maxX, 2.5f) << "the fixtures are made from the fitted box";
}

// The two sources report different x extents, 2 for the sprite and 3 for the renderer, so the
// extent shows which one answered.
TEST_F(Physics2DTiling, SpriteBoundsComeFirstThenTheRenderers)
{
    struct Case
    {
        bool sprite, renderer, found;
        float extentX;
    } cases[] = {{true, true, true, 2.0f}, {false, true, true, 3.0f}, {false, false, false, 0.0f}};
    // Static so that the lambdas below can read them without a capture, which keeps them
    // convertible to plain function pointers.
    static bool s_Sprite, s_Renderer;
    GameObject* go = MakeObject("Picture", {0, 0, 0}, false, false);
    for (const Case& c : cases)
    {
        s_Sprite = c.sprite;
        s_Renderer = c.renderer;
        SpriteTilingServices services;
        services.getSpriteBounds = [](GameObject&, AABB& out)
        {
            // Written even when the function returns false. In the second row the sprite's extent
            // of 2 must therefore give way to the renderer's 3.
            out = AABB(Vector3f(0, 0, 0), Vector3f(2, 1, 0));
            return s_Sprite;
        };
        services.getRendererBounds = [](GameObject&, AABB& out)
        {
            out = AABB(Vector3f(0, 0, 0), Vector3f(3, 1, 0));
            return s_Renderer;
        };
        SetSpriteTilingServices(services);
        AABB bounds;
        EXPECT_EQ(ColliderTilingExtension::GetSpriteBounds(*go, bounds), c.found);
        // When neither source answers, only the return value counts; the contents of bounds are
        // not checked.
        if (c.found)
        {
            EXPECT_EQ(bounds.m_Extent.x, c.extentX);
        }
    }
}
} // namespace

// Declared at global scope, between the two unnamed namespaces, because a declaration inside one
// would name a different function local to this file.
void RegisterSpriteTilingServices();

namespace
{
// Without a sprite renderer the box fits the stored local bounds of the game
// object's renderer; a renderer whose bounds are the empty box gives none.
TEST_F(Physics2DTiling, WithoutASpriteTheRenderersLocalBoundsFitTheBox)
{
    RegisterSpriteTilingServices(); // the engine's own services, not a stand-in's
    // Created outside MakeObject, so the fixture does not track it and the test destroys it itself
    // at the end.
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    // Two opposite corners are enough to fix the bounds; no triangles are needed.
    const Vector3f corners[2] = {Vector3f(-1.0f, 0.0f, 0.0f), Vector3f(3.0f, 2.0f, 0.5f)};
    mesh->SetVertices(corners, 2);
    GameObject* go = MakeObject("Meshed", {0, 0, 0}, false, false);
    auto* renderer = static_cast<MeshRenderer*>(AddComponent(*go, &MeshRenderer::s_TypeRecord, nullptr, nullptr));
    AABB bounds;
    EXPECT_FALSE(ColliderTilingExtension::GetSpriteBounds(*go, bounds)) << "no mesh yet: the empty box";
    auto* filter = static_cast<MeshFilter*>(AddComponent(*go, &MeshFilter::s_TypeRecord, nullptr, nullptr));
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    // The filter hands its mesh to the renderer on the same game object. This is checked first,
    // since the bounds below depend on it.
    ASSERT_EQ(renderer->GetCachedMesh(), mesh);
    ASSERT_TRUE(ColliderTilingExtension::GetSpriteBounds(*go, bounds));
    // The box (-1, 0, 0)..(3, 2, 0.5): centre (1, 1, 0.25), extents (2, 1, 0.25).
    EXPECT_FLOAT_EQ(bounds.m_Center.x, 1.0f);
    EXPECT_FLOAT_EQ(bounds.m_Center.y, 1.0f);
    EXPECT_FLOAT_EQ(bounds.m_Extent.x, 2.0f);
    EXPECT_FLOAT_EQ(bounds.m_Extent.y, 1.0f);
    Object::DestroyObject(mesh);
}
} // namespace
