// Cached text layouts (found again, told apart, dropped when unused), their
// cursor queries, and the 3D text mesh placing its text by anchor, alignment,
// character size and z offset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/camera/CameraModule.h"
#include "engine/core/registration/ModuleInterfaces.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/renderers/MeshRenderer.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/text-and-canvas/Font.h"
#include "engine/text-and-canvas/TextMesh.h"
#include "engine/text-and-canvas/TextMeshGenerator.h"
#include "engine/text-and-canvas/TextRenderingModule.h"
#include "tests/text-and-canvas/FontTestSupport.h"

using namespace TextRendering;
using TextRenderingPrivate::TextMesh;

namespace
{

// A static font with round metrics: size 10, ascent 8, descent -2, line
// height 12. Letters a..f advance 10 with a quad spanning x 1..9 and 1..10
// below the line top; the space advances 5.
void FillGridFont(FontImpl& font)
{
    font.m_FontSize = 10;
    font.m_Ascent = 8.f;
    font.m_Descent = -2.f;
    font.m_LineSpacing = 12.f;
    font.m_PixelScale = 0.5f;
    font.m_CharacterRects.clear();
    for (char c = 'a'; c <= 'f'; ++c)
    {
        CharacterInfo info;
        info.index = c;
        info.uv = Rectf(float(c - 'a') / 8.f, 0.5f, 0.125f, -0.25f);
        // The rectangle is measured from the baseline with y up: top 7, bottom 7 - 9 = -2. Under
        // an ascent of 8 that puts the quad 8 - 7 = 1 to 8 + 2 = 10 below the line top, the
        // figures the expected corners rest on.
        info.vert = Rectf(1, 7, 8, -9);
        info.advance = 10.f;
        font.m_CharacterRects.push_back(info);
    }
    CharacterInfo space;
    space.index = ' ';
    space.advance = 5.f;
    font.m_CharacterRects.push_back(space);
    // The rectangles were written straight into the field, so the rebuild waits until the list is
    // complete, space included.
    font.RebuildCharacterCache();
}

// Fixture that drives the frame count by hand, so a test can age cached layouts without running
// frames. It keeps what it creates in its fields, because the requests and text meshes refer to
// the font and strings by pointer.
class TextMeshes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FontImpl::SetFrameCountSource(&fonttest::Frame);
        fonttest::g_Frame = 1;
        TextRenderingModuleStartup();
        m_Font = CreateObjectFromCode<Font>();
        ASSERT_NE(m_Font, nullptr);
        FillGridFont(m_Font->GetImpl());
    }
    void TearDown() override
    {
        // Objects go in reverse order of creation and before the module, and the font goes last
        // because text meshes and cached layouts were made with it.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectWithChecks(*it);
        TextRenderingModuleCleanup();
        DestroyObjectWithChecks(m_Font);
        fonttest::g_Frame = 1;
    }
    // The request borrows its characters from the copy in m_Texts. Use it before calling Request
    // again: when the vector grows, a short string's characters can move with it and leave an
    // earlier request's pointer stale.
    TextMeshGeneratorRequest Request(const std::u16string& text)
    {
        m_Texts.push_back(text);
        TextMeshGeneratorRequest r;
        r.text = m_Texts.back().data();
        r.length = m_Texts.back().size();
        r.font = m_Font;
        return r;
    }
    GameObject* Make(const char* name)
    {
        GameObject* go = CreateGameObject(name, "Transform", nullptr);
        m_Objects.push_back(go);
        return go;
    }
    Font* m_Font = nullptr;
    std::vector<GameObject*> m_Objects;
    std::vector<std::u16string> m_Texts{};
};
} // namespace

TEST_F(TextMeshes, TheCacheFindsAgainTellsApartAndPrunes)
{
    TextMeshGeneratorCache& cache = GetTextMeshGeneratorCache();
    fonttest::g_Frame = 10;
    TextMeshGeneratorRequest r = Request(u"ab");
    r.anchor = 4;
    // The generator's address stands for its identity: two requests share a layout exactly when
    // the returned references name the same object.
    TextMeshGenerator* first = &GetTextMeshGenerator(r);
    EXPECT_EQ(&GetTextMeshGenerator(r), first);
    EXPECT_EQ(cache.GetCount(), 1u);

    struct Change
    {
        const char* what;
        void (*apply)(TextMeshGeneratorRequest&);
        bool same;
    };
    const Change changes[] = {
        {"any anchor", [](TextMeshGeneratorRequest& q) { q.anchor = 9; }, true},
        {"colour", [](TextMeshGeneratorRequest& q) { q.color = ColorRGBA32(255, 255, 255, 254); }, false},
        {"alignment", [](TextMeshGeneratorRequest& q) { q.alignment = 2; }, false},
        // the anchor's column of anchor 4 is centre
        {"alignment by anchor", [](TextMeshGeneratorRequest& q) { q.alignment = 3; }, false},
        {"wrap width", [](TextMeshGeneratorRequest& q) { q.width = 15.f; }, false},
        {"rich text", [](TextMeshGeneratorRequest& q) { q.richText = true; }, false},
        // a static font lays out at its own size: a size asked of it is ignored
        {"size of a static font", [](TextMeshGeneratorRequest& q) { q.size = 20; }, true},
    };
    for (const Change& c : changes)
    {
        // Each row starts from a fresh copy of the base request, so a difference is down to that
        // row's change alone.
        TextMeshGeneratorRequest q = r;
        c.apply(q);
        EXPECT_EQ(&GetTextMeshGenerator(q) == first, c.same) << c.what;
    }
    TextMeshGeneratorRequest centred = r;
    centred.alignment = 1;
    // Alignment 3 takes the anchor's column, and anchor 4 is in column 4 % 3 = 1, so it must
    // resolve to the same layout as an explicit alignment of 1. The loop already made that layout,
    // so this comparison adds no entry.
    EXPECT_EQ(&GetTextMeshGenerator(centred), &GetTextMeshGenerator(
                                                  [&]
                                                  {
                                                      TextMeshGeneratorRequest q = r;
                                                      q.alignment = 3;
                                                      return q;
                                                  }()));
    const size_t made = cache.GetCount();
    // The base request plus the five rows marked false make six; the rows marked true and the
    // centred pair only find existing entries.
    EXPECT_EQ(made, 6u);

    // Asked for in frame 10 and not again: kept through frame 15, gone at 16.
    for (int32_t frame = 11; frame <= 15; ++frame)
    {
        fonttest::g_Frame = frame;
        // Pruning in each frame also shows that a prune is no use of an entry: if it renewed them,
        // they would outlive frame 16.
        PruneTextMeshGenerators();
    }
    EXPECT_EQ(cache.GetCount(), made);
    fonttest::g_Frame = 16;
    PruneTextMeshGenerators();
    EXPECT_EQ(cache.GetCount(), 0u);
}

TEST_F(TextMeshes, AGeneratorHoldsTheLayoutAndAnswersCursorQueries)
{
    TextMeshGeneratorRequest r = Request(u"ab\ncd");
    TextMeshGenerator& g = GetTextMeshGenerator(r);
    const Mesh* mesh = g.GetMesh();
    ASSERT_NE(mesh, nullptr);
    // Four vertices per character and four for the closing line feed; the
    // line feed draws nothing.
    EXPECT_EQ(mesh->GetVertexCount(), 24u);
    EXPECT_EQ(mesh->GetSubMeshCount(), 1u);
    // Only the four letters have triangles, six indices each; the two line feeds have vertices but
    // no indices.
    EXPECT_EQ(mesh->GetTotalIndexCount(), 24u);
    // Two advances of 10 give the width. The height is one line step of 12 plus the last line's
    // ascent and descent, 8 + 2.
    EXPECT_EQ(g.GetBounds(), Rectf(0, 0, 20, 22));
    EXPECT_EQ(mesh->GetBounds().m_Center, Vector3f(10, 11, 0));
    EXPECT_EQ(mesh->GetBounds().m_Extent, Vector3f(10, 11, 0));
    std::vector<Vector3f> points(mesh->GetVertexCount());
    mesh->GetVertices(points.data());
    // The line feed in the text takes a vertex slot of its own, so 'c' is character 3 and starts
    // at vertex 3 x 4 = 12.
    EXPECT_EQ(points[12], Vector3f(1, 13, 0)); // 'c' on the second line, 12 lower

    struct Cursor
    {
        int32_t index;
        Rectf rect;
        Vector2f expected;
    };
    // Indices are clamped to the text: -5 acts as 0 and 99 as 5, the end of "cd". The rectangle's
    // origin is added last: index 4 is at (10, 12) in the layout, and (3, 4) makes it (13, 16).
    const Cursor cursors[] = {
        {1, Rectf(0, 0, 0, 0), Vector2f(10, 0)},
        {-5, Rectf(100, 50, 10, 10), Vector2f(100, 50)},
        {99, Rectf(0, 0, 0, 0), Vector2f(20, 12)},
        {4, Rectf(3, 4, 0, 0), Vector2f(13, 16)},
    };
    for (const Cursor& c : cursors)
        EXPECT_EQ(GetTextRenderingInterface()->GetCursorPosition(g, c.rect, c.index), c.expected) << c.index;

    struct Point
    {
        Vector2f point;
        int32_t index;
    };
    // A point picks the nearest cursor stop on its line. Stops lie at x 0, 10 and 20, so the
    // switch comes halfway, at 5 and 15; y 15 is past the line height of 12 and so on the second
    // line.
    const Point points2[] = {
        {Vector2f(12, 5), 1},   // inside b's cell (5..15)
        {Vector2f(3, 15), 3},   // c starts the second line
        {Vector2f(100, 15), 5}, // past the end of the second line
        {Vector2f(0, 3), 0},
    };
    for (const Point& p : points2)
        EXPECT_EQ(GetTextRenderingInterface()->GetCursorIndexAtPosition(g, Rectf(0, 0, 0, 0), p.point), p.index)
            << p.point.x << "," << p.point.y;
}

TEST_F(TextMeshes, AnchorPointsInARectangle)
{
    struct Case
    {
        int32_t anchor;
        // The column picks the rectangle's left, middle or right without taking off the text's
        // width. The row does take off the height: y is 20, 20 + (50 - 10) / 2 = 40 or 20 + 50 -
        // 10 = 60.
        Vector2f expected;
    };
    // "ab" is 10 high; the rectangle is (10, 20, 100, 50).
    const Case cases[] = {
        {0, Vector2f(10, 20)}, {1, Vector2f(60, 20)}, {2, Vector2f(110, 20)},
        {4, Vector2f(60, 40)}, {6, Vector2f(10, 60)}, {8, Vector2f(110, 60)},
    };
    for (const Case& c : cases)
    {
        TextMeshGeneratorRequest r = Request(u"ab");
        r.anchor = c.anchor;
        // A different anchor alone does not make a new layout, so these cases can share one
        // generator; the point has to follow the anchor of the request just made.
        EXPECT_EQ(GetTextMeshGenerator(r).GetAnchorPoint(Rectf(10, 20, 100, 50)), c.expected) << c.anchor;
    }
}

TEST_F(TextMeshes, ATextMeshPlacesItsTextByAnchorAlignmentSizeAndOffset)
{
    struct Case
    {
        int16_t anchor, alignment;
        float characterSize, offsetZ;
        // Layout y grows downwards and mesh y upwards, so the corner (1, 1) becomes (1, -1). With
        // anchor 8 the text's lower right is at the origin: x = 1 - 20 = -19, y = 10 - 1 = 9.
        Vector3f firstCorner; // top-left corner of 'a'
        // The z offset shifts the centre but never the extent, as the text stays flat.
        Vector3f centre, extent;
    };
    // Pixel scale 0.5: character size 2 draws one unit per font pixel. "ab"
    // is 20 wide and 10 high; 'a' spans 1..9 across and 1..10 down.
    const Case cases[] = {
        {0, 0, 2.f, 0.f, Vector3f(1, -1, 0), Vector3f(10, -5, 0), Vector3f(10, 5, 0)},
        {8, 2, 2.f, 0.f, Vector3f(-19, 9, 0), Vector3f(-10, 5, 0), Vector3f(10, 5, 0)},
        {4, 1, 2.f, 0.f, Vector3f(-9, 4, 0), Vector3f(0, 0, 0), Vector3f(10, 5, 0)},
        {0, 0, 4.f, 0.f, Vector3f(2, -2, 0), Vector3f(20, -10, 0), Vector3f(20, 10, 0)},
        {0, 0, 2.f, 1.f, Vector3f(1, -1, 1), Vector3f(10, -5, 1), Vector3f(10, 5, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.anchor << " " << c.alignment << " " << c.characterSize);
        GameObject* go = Make("text");
        CoreString error(kMemString);
        // The renderer is added first here, so the text mesh must hand its mesh to one that
        // already exists; the next test covers the opposite order.
        auto* renderer = static_cast<MeshRenderer*>(AddComponent(*go, &MeshRenderer::s_TypeRecord, nullptr, &error));
        ASSERT_NE(renderer, nullptr) << error.c_str();
        auto* text = static_cast<TextMesh*>(AddComponent(*go, &TextMesh::s_TypeRecord, nullptr, &error));
        ASSERT_NE(text, nullptr) << error.c_str();
        text->SetFont(m_Font);
        text->m_Anchor = c.anchor;
        text->m_Alignment = c.alignment;
        text->m_CharacterSize = c.characterSize;
        text->m_OffsetZ = c.offsetZ;
        // The text is set last, after the plain field writes above, so that the mesh is made with
        // this case's values.
        text->SetText(CoreString("ab", kMemTextRendering));
        Mesh* mesh = text->GetMeshIfExists();
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(renderer->GetMeshInstanceID(), mesh->GetInstanceID());
        // Two letters and the closing line feed, four vertices each. This has to be fatal:
        // GetVertices fills a vector of exactly 12, and a larger mesh would write past it.
        ASSERT_EQ(mesh->GetVertexCount(), 12u);
        std::vector<Vector3f> points(12);
        mesh->GetVertices(points.data());
        EXPECT_EQ(points[0], c.firstCorner);
        EXPECT_EQ(mesh->GetBounds().m_Center, c.centre);
        EXPECT_EQ(mesh->GetBounds().m_Extent, c.extent);
    }
}

TEST_F(TextMeshes, ARendererAddedLaterGetsTheMeshAndTheFontsMaterial)
{
    // No material is created for this ID; the test only compares the number the renderer ends up
    // with.
    m_Font->m_DefaultMaterial.SetInstanceID(m_Font->GetInstanceID() + 1000);
    GameObject* go = Make("late");
    auto* text = static_cast<TextMesh*>(AddComponent(*go, &TextMesh::s_TypeRecord, nullptr, nullptr));
    text->SetFont(m_Font);
    text->SetText(CoreString("abc", kMemTextRendering));
    auto* renderer = static_cast<MeshRenderer*>(AddComponent(*go, &MeshRenderer::s_TypeRecord, nullptr, nullptr));
    ASSERT_NE(text->GetMeshIfExists(), nullptr);
    // Nothing has called SetupMeshRenderer yet, so adding the renderer must itself have connected
    // it to the mesh.
    EXPECT_EQ(renderer->GetMeshInstanceID(), text->GetMeshIfExists()->GetInstanceID());
    // A renderer whose first material does not resolve takes the font's.
    renderer->SetMaterialCount(1);
    text->SetupMeshRenderer();
    EXPECT_EQ(renderer->GetMaterial(0), m_Font->m_DefaultMaterial.GetInstanceID());
    // A new text regenerates the mesh; the same text again leaves it alone.
    text->SetText(CoreString("ab", kMemTextRendering));
    EXPECT_EQ(text->GetMeshIfExists()->GetVertexCount(), 12u);
    // "abc" and "ab" were both laid out in frame 1, so at least two entries are waiting to be
    // pruned.
    const size_t generators = GetTextMeshGeneratorCache().GetCount();
    fonttest::g_Frame = 40;
    // Setting the same text must not ask the cache for a layout. If it did, "ab" would count as
    // used in frame 40, survive the prune and leave a count of 1.
    text->SetText(CoreString("ab", kMemTextRendering));
    PruneTextMeshGenerators();
    EXPECT_EQ(GetTextMeshGeneratorCache().GetCount(), 0u);
    // Without this the zero above would prove nothing, since the cache might have been empty all
    // along.
    EXPECT_GE(generators, 2u);
}
