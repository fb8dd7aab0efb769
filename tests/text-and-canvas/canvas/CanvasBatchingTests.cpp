// Canvas element lists and batching: what a canvas lists in hierarchy order,
// how its renderers are numbered in drawing order, how instructions get their
// batch depths and sort, and what a build hands to the device (batches,
// sub-batches, vertices, indices and colours). Expected values are worked out
// by hand from the element rectangles in each case.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/jobs/JobSystem.h"
#include "engine/core/memory/MemoryManager.h"

#include "engine/meshes/Mesh.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"
#include "engine/serialize/CloneObject.h"
#include "engine/text-and-canvas/canvas/Canvas.h"
#include "engine/text-and-canvas/canvas/CanvasBatching.h"
#include "engine/text-and-canvas/canvas/CanvasGroup.h"
#include "engine/text-and-canvas/canvas/CanvasRenderer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"
#include "tests/text-and-canvas/canvas/CanvasGeometryDevice.h"

namespace
{
// ---- instructions built by hand

UI::CanvasRenderInstruction Ins(float x0, float y0, float x1, float y1, int32_t material, int32_t texture)
{
    UI::CanvasRenderInstruction ins;
    ins.material = material;
    ins.mainTexture.m_ID = texture;
    ins.canvasBounds = MinMaxBounds(Vector3f(x0, y0, 0), Vector3f(x1, y1, 0));
    const float a[4] = {x0, y0, -x1, -y1};
    const float b[4] = {x1, y1, -x0, -y0};
    std::memcpy(ins.overlapA, a, sizeof(a));
    std::memcpy(ins.overlapB, b, sizeof(b));
    ins.valid = 1;
    return ins;
}

UI::CanvasRenderInstruction NotFlat(UI::CanvasRenderInstruction ins)
{
    ins.flat = 0;
    return ins;
}

UI::CanvasRenderInstruction Marker(UI::CanvasRenderInstruction ins)
{
    ins.nestedCanvas = 1;
    ins.material = 0;
    return ins;
}

TEST(CanvasBatchSort, DepthsAndOrderFollowOverlapAndCompatibility)
{
    struct Case
    {
        const char* name;
        std::vector<UI::CanvasRenderInstruction> input;
        int32_t cell;
        std::vector<int32_t> depths;
        std::vector<int32_t> order; // input positions in sorted order
    };
    const Case cases[] = {
        {"overlapping, different textures: the later draws after",
         {Ins(0, 0, 10, 10, 1, 1), Ins(5, 5, 15, 15, 1, 2)},
         1000,
         {0, 1},
         {0, 1}},
        {"overlapping, same material and texture: one depth",
         {Ins(0, 0, 10, 10, 1, 1), Ins(5, 5, 15, 15, 1, 1)},
         1000,
         {0, 0},
         {0, 1}},
        {"same look split by a separate element: they sort together",
         {Ins(0, 0, 10, 10, 1, 1), Ins(20, 0, 30, 10, 1, 2), Ins(40, 0, 50, 10, 1, 1)},
         1000,
         {0, 0, 0},
         {0, 2, 1}},
        {"touching edges do not overlap", {Ins(0, 0, 10, 10, 1, 1), Ins(10, 0, 20, 10, 1, 2)}, 1000, {0, 0}, {0, 1}},
        {"material before texture at one depth",
         {Ins(0, 0, 10, 10, 7, 1), Ins(20, 0, 30, 10, 3, 9), Ins(40, 0, 50, 10, 3, 2)},
         1000,
         {0, 0, 0},
         {2, 1, 0}},
        {"a chain of overlaps climbs one depth per incompatible step",
         {Ins(0, 0, 10, 10, 1, 1), Ins(5, 0, 15, 10, 1, 2), Ins(12, 0, 20, 10, 1, 1)},
         1000,
         {0, 1, 2},
         {0, 1, 2}},
        {"a non-flat element keeps its place and nothing batches across it",
         {Ins(0, 0, 10, 10, 1, 1), NotFlat(Ins(50, 0, 60, 10, 1, 1)), Ins(100, 0, 110, 10, 1, 1)},
         1000,
         {0, 1, 2},
         {0, 1, 2}},
        {"a nested canvas and the run after it",
         {Ins(0, 0, 10, 10, 2, 1), Marker(Ins(0, 0, 10, 10, 0, 0)), Marker(Ins(0, 0, 10, 10, 0, 0)),
          Ins(100, 0, 110, 10, 1, 1), Ins(200, 0, 210, 10, 1, 1)},
         1000,
         {0, 1, 2, 3, 3},
         {0, 1, 2, 3, 4}},
        // The cells just left of and below the middle have the keys (-1, -1)
        // and (-1, -2): an element wholly inside one still meets the back.
        {"cell (-1, -1): the later, of a lower texture, draws after",
         {Ins(-30, -30, 30, 30, 1, 2), Ins(-8, -8, -2, -2, 1, 1)},
         10,
         {0, 1},
         {0, 1}},
        {"cell (-1, -2): the later, of a lower texture, draws after",
         {Ins(-30, -30, 30, 30, 1, 2), Ins(-8, -18, -2, -12, 1, 1)},
         10,
         {0, 1},
         {0, 1}},
        {"elements in different cells never meet",
         {Ins(0, 0, 10, 10, 1, 1), Ins(10.5f, 0, 19, 10, 1, 2)},
         10,
         {0, 0},
         {0, 1}},
    };
    for (const Case& c : cases)
    {
        std::vector<UI::CanvasRenderInstruction> input = c.input;
        for (size_t i = 0; i < input.size(); ++i)
            input[i].sequenceIndex = int32_t(i);
        std::vector<UI::CanvasRenderInstruction> output(input.size());
        std::vector<int32_t> depths(input.size());
        UI::SortCanvasInstructionsIntoBatches(input.data(), int32_t(input.size()), output.data(), c.cell,
                                              depths.data());
        EXPECT_EQ(depths, c.depths) << c.name;
        std::vector<int32_t> order;
        for (const UI::CanvasRenderInstruction& ins : output)
            order.push_back(ins.sequenceIndex);
        EXPECT_EQ(order, c.order) << c.name;
    }
}

TEST(CanvasBatchSort, CompatibilityGivesTheFirstReason)
{
    const UI::CanvasRenderInstruction base = Ins(0, 0, 10, 10, 1, 1);
    auto with = [&](auto change)
    {
        UI::CanvasRenderInstruction later = base;
        change(later);
        return later;
    };
    UI::CanvasRenderInstruction clipped = base;
    clipped.rectClipping = 1;
    clipped.clipRect = Rectf(0, 0, 100, 100);
    struct Case
    {
        const char* name;
        UI::CanvasRenderInstruction earlier, later;
        uint32_t reason;
    };
    const Case cases[] = {
        {"same look", base, with([](auto&) {}), 0},
        {"not flat wins over material", base, with([](auto& i) { i.flat = 0, i.material = 2; }), 1},
        {"nested canvas", base, with([](auto& i) { i.nestedCanvas = 1; }), 2},
        {"material", base, with([](auto& i) { i.material = 2; }), 4},
        {"clipping on one only", base, with([](auto& i) { i.rectClipping = 1; }), 8},
        {"texture", base, with([](auto& i) { i.mainTexture.m_ID = 5; }), 16},
        {"alpha-only flag", base, with([](auto& i) { i.alphaOnlyTexture = 1; }), 32},
        {"alpha texture is not compared", base, with([](auto& i) { i.alphaTexture.m_ID = 9; }), 0},
        {"clip rectangles within 1e-6", clipped,
         [&]
         {
             auto i = clipped;
             i.clipRect.x += 5e-7f;
             return i;
         }(),
         0},
        {"clip rectangles apart", clipped,
         [&]
         {
             auto i = clipped;
             i.clipRect.width = 99;
             return i;
         }(),
         64},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UI::CheckCanvasBatchCompatibility(c.earlier, c.later), c.reason) << c.name;
    EXPECT_EQ(UI::CheckCanvasBatchCompatibility(base, base), 0u);
}

TEST(CanvasBatchSort, CellSizesAndStrides)
{
    // A 1920 by 1080 canvas with the default bucket: cells of 192 units.
    EXPECT_EQ(UI::ComputeCanvasRectCellSize(1920, 1080, 0.1f), 192);
    EXPECT_EQ(UI::ComputeCanvasRectCellSize(10, 5, 0.1f), 1);
    EXPECT_EQ(UI::ComputeCanvasCellSize(1, 0.1f, MinMaxBounds(Vector3f(0, 0, 0), Vector3f(3000, 50, 0)), 4), 300);
    EXPECT_EQ(UI::ComputeCanvasCellSize(192, 0.1f, MinMaxBounds(), 0), 192);
    EXPECT_EQ(UI::ComputeCanvasCellSize(1, 0.1f, MinMaxBounds(), 0), 120);
    // 24 bytes, plus 8, 8, 8, 12 and 16 for the extra channels.
    const int32_t strides[][2] = {{0, 24}, {1, 32}, {25, 60}, {31, 76}};
    for (const auto& s : strides)
        EXPECT_EQ(UI::CanvasVertexStride(s[0]), s[1]) << s[0];
}

// ---- canvases built from game objects

class CanvasBuild : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(m_Device.Get(), nullptr) << "another device was made before this suite";
        m_Root = NewObject("canvas", nullptr);
        m_Canvas = static_cast<UI::Canvas*>(AddComponent(*m_Root, &UI::Canvas::s_TypeRecord, nullptr, nullptr));
        m_Canvas->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
        m_MaterialA = NewObject("material A", nullptr);
        m_MaterialB = NewObject("material B", nullptr);
    }
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectWithChecks(*it);
        m_Meshes.clear();
    }
    GameObject* NewObject(const char* name, GameObject* parent)
    {
        GameObject* go = CreateGameObject(name, "Transform", nullptr);
        m_Objects.push_back(go);
        if (parent)
            go->GetTransformPtr()->SetParent(parent->GetTransformPtr());
        return go;
    }
    // A quad over (x0, y0)-(x1, y1); `extraVertexIndex` widens its vertex
    // range without adding triangles (sub-mesh vertex counts follow indices).
    Mesh* Quad(float x0, float y0, float x1, float y1, uint32_t vertexCount = 4)
    {
        ObjectPtr<Mesh> mesh = MakeObject<Mesh>();
        std::vector<Vector3f> p(vertexCount, Vector3f(x0, y0, 0));
        p[0] = {x0, y0, 0};
        p[1] = {x1, y0, 0};
        p[2] = {x1, y1, 0};
        p[3] = {x0, y1, 0};
        mesh->SetVertices(p.data(), vertexCount);
        mesh->SetSubMeshCount(1);
        const uint32_t last = vertexCount - 1;
        const uint32_t indices[6] = {0, 1, 2, 2, last, 0};
        mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles);
        m_Meshes.push_back(std::move(mesh));
        return m_Meshes.back().get();
    }
    UI::CanvasRenderer* Element(const char* name, GameObject* parent, Mesh* mesh, GameObject* material)
    {
        GameObject* go = NewObject(name, parent);
        auto* r =
            static_cast<UI::CanvasRenderer*>(AddComponent(*go, &UI::CanvasRenderer::s_TypeRecord, nullptr, nullptr));
        r->SetMesh(mesh);
        r->SetMaterialCount(1);
        r->SetMaterial(material ? material->GetInstanceID() : 0, 0);
        return r;
    }
    void Frame(UI::Canvas& canvas)
    {
        canvas.UpdateCanvas();
        canvas.GetBatchData().Wait();
    }
    // The geometry as it reached the device's buffers.
    const uint8_t* Vertex(const UI::CanvasBatchData& data, int32_t v)
    {
        const std::vector<uint8_t>& bytes = m_Device.Get()->Bytes(data.GetVertexBuffer());
        const size_t at = size_t(v) * size_t(data.GetStride());
        EXPECT_LE(at + size_t(data.GetStride()), bytes.size()) << "vertex " << v << " was not written";
        static const uint8_t kNone[64] = {};
        return at + size_t(data.GetStride()) <= bytes.size() ? bytes.data() + at : kNone;
    }
    const float* VertexPosition(const UI::CanvasBatchData& data, int32_t v)
    {
        return reinterpret_cast<const float*>(Vertex(data, v));
    }
    const uint8_t* VertexColour(const UI::CanvasBatchData& data, int32_t v) { return Vertex(data, v) + 12; }
    uint16_t Index(const UI::CanvasBatchData& data, int32_t i)
    {
        const std::vector<uint8_t>& bytes = m_Device.Get()->Bytes(data.GetIndexBuffer());
        uint16_t value = 0xFFFF;
        EXPECT_LE(2 * size_t(i) + 2, bytes.size()) << "index " << i << " was not written";
        if (2 * size_t(i) + 2 <= bytes.size())
            std::memcpy(&value, bytes.data() + 2 * size_t(i), 2);
        return value;
    }

    canvastest::GeometryDeviceHolder m_Device;

    GameObject* m_Root = nullptr;
    UI::Canvas* m_Canvas = nullptr;
    GameObject* m_MaterialA = nullptr;
    GameObject* m_MaterialB = nullptr;
    std::vector<GameObject*> m_Objects;
    std::vector<ObjectPtr<Mesh>> m_Meshes;
};

TEST_F(CanvasBuild, ElementListFollowsTheHierarchyAndNumbersDrawingOrder)
{
    // canvas
    //   A (pop)        records: A, B, A's pop, marker of D, F
    //     B
    //   C (inactive)
    //   D (nested canvas)
    //     E
    //   F
    UI::CanvasRenderer* a = Element("A", m_Root, Quad(0, 0, 10, 10), m_MaterialA);
    a->SetHasPopInstruction(true);
    a->SetPopMaterialCount(1);
    a->SetPopMaterial(m_MaterialA->GetInstanceID(), 0);
    UI::CanvasRenderer* b = Element("B", a->GetGameObjectPtr(), Quad(0, 0, 5, 5), m_MaterialA);
    UI::CanvasRenderer* c = Element("C", m_Root, Quad(0, 0, 5, 5), m_MaterialA);
    c->GetGameObjectPtr()->SetActive(false);
    GameObject* d = NewObject("D", m_Root);
    auto* nested = static_cast<UI::Canvas*>(AddComponent(*d, &UI::Canvas::s_TypeRecord, nullptr, nullptr));
    UI::CanvasRenderer* e = Element("E", d, Quad(0, 0, 5, 5), m_MaterialA);
    UI::CanvasRenderer* f = Element("F", m_Root, Quad(20, 0, 30, 10), m_MaterialB);
    nested->UpdateParent();
    ASSERT_EQ(nested->GetParentCanvas(), m_Canvas);

    Frame(*m_Canvas);
    const UI::CanvasSourceData& source = m_Canvas->GetSourceData();
    ASSERT_EQ(source.records.size(), 5u);
    const uint8_t markers[5] = {0, 0, 0, 1, 0};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(source.records[size_t(i)].nestedCanvas, markers[i]) << i;
        EXPECT_EQ(source.records[size_t(i)].elementIndex, i) << i;
    }
    EXPECT_EQ(a->GetMainLink().recordIndex, 0);
    EXPECT_EQ(b->GetMainLink().recordIndex, 1);
    EXPECT_EQ(a->GetPopLink().recordIndex, 2);
    EXPECT_EQ(f->GetMainLink().recordIndex, 4);
    EXPECT_EQ(c->GetAbsoluteDepth(), -1);
    // The nested canvas lists its own element.
    ASSERT_EQ(nested->GetSourceData().records.size(), 1u);
    EXPECT_EQ(e->GetMainLink().recordIndex, 0);
    // Drawing order over the whole sorting canvas: A 0, B 1, A's pop 2, then
    // the nested canvas at the marker's place (E 3), then F 4.
    EXPECT_EQ(a->GetAbsoluteDepth(), 0);
    EXPECT_EQ(b->GetAbsoluteDepth(), 1);
    EXPECT_EQ(a->GetPopLink().absoluteDepth, 2);
    EXPECT_EQ(e->GetAbsoluteDepth(), 3);
    EXPECT_EQ(f->GetAbsoluteDepth(), 4);
    // Totals: A twice (pop) 8 + 12, B 4 + 6, F 4 + 6; the nested canvas E alone.
    EXPECT_EQ(source.totalVertices, 16);
    EXPECT_EQ(source.totalIndices, 24);
    EXPECT_EQ(nested->GetSourceData().totalVertices, 4);
    // A's pop record follows its child B: A, B, A's pop draw in that order
    // (same material and texture, so one batch of one sub-batch), then the
    // marker, then F with material B.
    const UI::CanvasBatchData& data = m_Canvas->GetBatchData();
    ASSERT_EQ(data.GetBatches().size(), 3u);
    EXPECT_EQ(data.GetBatches()[0].material, m_MaterialA->GetInstanceID());
    EXPECT_EQ(data.GetBatches()[0].subBatchCount, 1);
    EXPECT_EQ(data.GetBatches()[1].nestedCanvas, 1);
    EXPECT_EQ(data.GetBatches()[2].material, m_MaterialB->GetInstanceID());
}

TEST_F(CanvasBuild, BatchesSubBatchesAndGeometry)
{
    // A and C share material A; C clips, so it takes its own sub-batch; B has
    // material B. Nothing overlaps: one depth, sorted by material.
    UI::CanvasRenderer* a = Element("A", m_Root, Quad(0, 0, 10, 10), m_MaterialA);
    Element("B", m_Root, Quad(20, 0, 30, 10), m_MaterialB);
    UI::CanvasRenderer* c = Element("C", m_Root, Quad(40, 0, 50, 10), m_MaterialA);
    c->EnableRectClipping(Rectf(40, 0, 5, 10));
    a->SetColor(ColorRGBA(1, 0.5f, 0, 1));
    Frame(*m_Canvas);

    const UI::CanvasBatchData& data = m_Canvas->GetBatchData();
    const bool materialAFirst = m_MaterialA->GetInstanceID() < m_MaterialB->GetInstanceID();
    ASSERT_EQ(data.GetBatches().size(), 2u);
    const UI::CanvasBatch& batchA = data.GetBatches()[materialAFirst ? 0 : 1];
    const UI::CanvasBatch& batchB = data.GetBatches()[materialAFirst ? 1 : 0];
    EXPECT_EQ(batchA.material, m_MaterialA->GetInstanceID());
    EXPECT_EQ(batchA.subBatchCount, 2);
    EXPECT_EQ(batchB.subBatchCount, 1);
    const UI::CanvasSubBatch& first = data.GetSubBatch(batchA.firstSubBatch);
    const UI::CanvasSubBatch& second = data.GetSubBatch(batchA.firstSubBatch + 1);
    EXPECT_EQ(first.useClipRect, 0);
    EXPECT_EQ(second.useClipRect, 1);
    // _ClipRect is (x, y, x + width, y + height).
    EXPECT_EQ(second.clipRect[0], 40.0f);
    EXPECT_EQ(second.clipRect[2], 45.0f);
    EXPECT_EQ(second.clipRect[3], 10.0f);
    EXPECT_EQ(second.baseVertex - first.baseVertex, 4);
    EXPECT_EQ(second.firstIndexByte - first.firstIndexByte, 12);
    EXPECT_EQ(second.vertexCount, 4);
    EXPECT_EQ(second.indexCount, 6);
    // C's indices are relative to its sub-batch's base vertex: 0 1 2 2 3 0.
    const int32_t firstIndex = second.firstIndexByte / 2;
    const uint16_t expected[6] = {0, 1, 2, 2, 3, 0};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(Index(data, firstIndex + k), expected[k]) << k;
    // C's third vertex sits at (50, 10); A's colour reaches A's vertices as bytes.
    EXPECT_EQ(VertexPosition(data, second.baseVertex + 2)[0], 50.0f);
    EXPECT_EQ(VertexPosition(data, second.baseVertex + 2)[1], 10.0f);
    const uint8_t* colour = VertexColour(data, first.baseVertex);
    EXPECT_EQ(colour[0], 255);
    EXPECT_EQ(colour[1], 128); // 0.5 x 255 rounded
    EXPECT_EQ(colour[2], 0);
    EXPECT_EQ(colour[3], 255);
    // Bounds of everything drawn.
    EXPECT_EQ(data.GetBounds().m_Min, Vector3f(0, 0, 0));
    EXPECT_EQ(data.GetBounds().m_Max, Vector3f(50, 10, 0));
}

TEST_F(CanvasBuild, CanvasGroupsMultiplyIntoAlpha)
{
    // canvas (group 0.5)
    //   P (group 0.25)
    //     A              alpha: job 128/255 x 0.25 -> 32
    //   Q (group 0, ignore parents)
    //   R (group 0.5, ignores parents)
    //     B              alpha: job 128/255 x 0.5 -> 64
    GameObject* p = NewObject("P", m_Root);
    GameObject* r = NewObject("R", m_Root);
    auto group = [&](GameObject* go, float alpha, bool ignore)
    {
        auto* g = static_cast<UI::CanvasGroup*>(AddComponent(*go, &UI::CanvasGroup::s_TypeRecord, nullptr, nullptr));
        g->SetAlpha(alpha);
        g->SetIgnoreParentGroups(ignore);
        return g;
    };
    group(m_Root, 0.5f, false);
    group(p, 0.25f, false);
    group(r, 0.5f, true);
    Element("A", p, Quad(0, 0, 10, 10), m_MaterialA);
    Element("B", r, Quad(20, 0, 30, 10), m_MaterialA);
    Frame(*m_Canvas);
    EXPECT_EQ(m_Canvas->GetCanvasAlpha(), 0.5f);
    const UI::CanvasBatchData& data = m_Canvas->GetBatchData();
    // The inherited alpha stops below the canvas: the canvas's own group comes
    // in once, through the job colour.
    EXPECT_EQ(VertexColour(data, 0)[3], 32);
    EXPECT_EQ(VertexColour(data, 4)[3], 64);

    // Clamping, and a group whose alpha is 0 on the canvas hides everything.
    UI::CanvasGroup* rootGroup = m_Root->QueryComponent<UI::CanvasGroup>();
    rootGroup->SetAlpha(1.5f);
    EXPECT_EQ(rootGroup->GetAlpha(), 1.0f);
    rootGroup->SetAlpha(-1.0f);
    EXPECT_EQ(rootGroup->GetAlpha(), 0.0f);
    Frame(*m_Canvas);
    EXPECT_TRUE(data.GetBatches().empty());
    // Disabled, it counts for nothing.
    rootGroup->SetEnabled(false);
    Frame(*m_Canvas);
    EXPECT_EQ(m_Canvas->GetCanvasAlpha(), 1.0f);
    EXPECT_EQ(VertexColour(data, 0)[3], 64); // 0.25 of 255, rounded
}

TEST_F(CanvasBuild, SubBatchesHoldAtMost65535Vertices)
{
    struct Case
    {
        uint32_t first, second;
        int32_t subBatches;
        int32_t secondBase;
    };
    const Case cases[] = {{65000, 535, 1, 0}, {65000, 536, 2, 65000}};
    for (const Case& c : cases)
    {
        GameObject* holder = NewObject("holder", m_Root);
        Element("big", holder, Quad(0, 0, 10, 10, c.first), m_MaterialA);
        Element("small", holder, Quad(20, 0, 30, 10, c.second), m_MaterialA);
        Frame(*m_Canvas);
        const UI::CanvasBatchData& data = m_Canvas->GetBatchData();
        ASSERT_EQ(data.GetBatches().size(), 1u) << c.second;
        EXPECT_EQ(data.GetBatches()[0].subBatchCount, c.subBatches) << c.second;
        const UI::CanvasSubBatch& last = data.GetSubBatch(c.subBatches - 1);
        EXPECT_EQ(last.baseVertex, c.secondBase) << c.second;
        // The small quad's last index names its last vertex, relative to its sub-batch.
        const int32_t smallFirstIndex = 6;
        EXPECT_EQ(Index(data, smallFirstIndex + 4), uint16_t(c.first - c.secondBase + c.second - 1)) << c.second;
        holder->SetActive(false);
    }
}

// An element whose object (or a parent of it) goes inactive after it was
// drawn leaves the list and its vertices the totals; active again, it is
// back in its place.
TEST_F(CanvasBuild, ElementsComeAndGoWithTheirObjectsActivity)
{
    GameObject* holder = NewObject("Holder", m_Root);
    UI::CanvasRenderer* a = Element("A", holder, Quad(0, 0, 10, 10), m_MaterialA);
    UI::CanvasRenderer* b = Element("B", m_Root, Quad(20, 0, 30, 10), m_MaterialA);
    Frame(*m_Canvas);
    ASSERT_EQ(m_Canvas->GetSourceData().records.size(), 2u);
    for (GameObject* off : {a->GetGameObjectPtr(), holder})
    {
        off->SetActive(false);
        Frame(*m_Canvas);
        EXPECT_EQ(m_Canvas->GetSourceData().records.size(), 1u) << off->GetName();
        EXPECT_EQ(m_Canvas->GetSourceData().totalVertices, 4) << off->GetName();
        EXPECT_EQ(b->GetAbsoluteDepth(), 0) << off->GetName();
        off->SetActive(true);
        Frame(*m_Canvas);
        EXPECT_EQ(m_Canvas->GetSourceData().records.size(), 2u) << off->GetName();
        EXPECT_EQ(m_Canvas->GetSourceData().totalVertices, 8) << off->GetName();
        EXPECT_EQ(a->GetAbsoluteDepth(), 0) << off->GetName();
        EXPECT_EQ(b->GetAbsoluteDepth(), 1) << off->GetName();
    }
}

TEST_F(CanvasBuild, ElementsLeftOutForTheFrame)
{
    struct Case
    {
        const char* name;
        int renderMode;
        float width;
        float alpha;
        bool cull;
        bool liveMaterial;
        bool drawn;
    };
    const Case cases[] = {
        {"plain", UI::kRenderModeScreenSpaceOverlay, 10, 1, false, true, true},
        {"zero width on screen", UI::kRenderModeScreenSpaceOverlay, 0, 1, false, true, false},
        {"zero width in the world", UI::kRenderModeWorldSpace, 0, 1, false, true, true},
        {"transparent", UI::kRenderModeScreenSpaceOverlay, 10, 0, false, true, false},
        {"culled", UI::kRenderModeScreenSpaceOverlay, 10, 1, true, true, false},
        {"no material", UI::kRenderModeScreenSpaceOverlay, 10, 1, false, false, false},
    };
    for (const Case& c : cases)
    {
        m_Canvas->SetRenderMode(c.renderMode);
        GameObject* holder = NewObject("holder", m_Root);
        UI::CanvasRenderer* r = Element("e", holder, Quad(0, 0, c.width, 10), c.liveMaterial ? m_MaterialA : nullptr);
        r->SetColor(ColorRGBA(1, 1, 1, c.alpha));
        r->SetCull(c.cull);
        Frame(*m_Canvas);
        EXPECT_EQ(m_Canvas->GetBatchData().GetBatches().size(), c.drawn ? 1u : 0u) << c.name;
        holder->SetActive(false);
    }
}

TEST_F(CanvasBuild, AMovedElementIsWrittenAgainAtTheNextBuild)
{
    UI::CanvasRenderer* a = Element("A", m_Root, Quad(0, 0, 10, 10), m_MaterialA);
    Frame(*m_Canvas);
    const UI::CanvasBatchData& data = m_Canvas->GetBatchData();
    EXPECT_EQ(VertexPosition(data, 2)[0], 10.0f);
    // Moved 100 right and scaled twice: the quad's far corner is at (120, 20).
    a->GetGameObjectPtr()->GetTransformPtr()->SetLocalPosition(Vector3f(100, 0, 0));
    a->GetGameObjectPtr()->GetTransformPtr()->SetLocalScale(Vector3f(2, 2, 1));
    Frame(*m_Canvas);
    EXPECT_EQ(VertexPosition(data, 2)[0], 120.0f);
    EXPECT_EQ(VertexPosition(data, 2)[1], 20.0f);
    EXPECT_EQ(data.GetBounds().m_Min, Vector3f(100, 0, 0));
}

TEST_F(CanvasBuild, ACanvasClonedAtTheTopAndPutUnderTheCanvasIsNumberedAtTheNextBuild)
{
    // A list that pops up over the canvas: its template under the canvas has
    // a canvas of its own that sorts on its own; the template is cloned (the
    // clone starts at the top of the scene) and the clone put under the canvas.
    GameObject* list = NewObject("list template", m_Root);
    auto* listCanvas = static_cast<UI::Canvas*>(AddComponent(*list, &UI::Canvas::s_TypeRecord, nullptr, nullptr));
    listCanvas->SetOverrideSorting(true);
    listCanvas->SetSortingOrder(30000);
    Element("row 0", list, Quad(0, 20, 10, 30), m_MaterialA);
    Element("row 1", list, Quad(0, 10, 10, 20), m_MaterialA);
    Element("beside", m_Root, Quad(20, 0, 30, 10), m_MaterialB);
    auto frame = []
    {
        const dynamic_array<UI::Canvas*> canvases = UI::GetCanvasManager().GetCanvases();
        for (UI::Canvas* c : canvases)
        {
            c->UpdateCanvas();
            c->GetBatchData().Wait();
        }
    };
    frame();

    auto* clone = dynamic_object_cast<GameObject>(InstantiateObject(list));
    ASSERT_NE(clone, nullptr);
    m_Objects.push_back(clone);
    auto* cloneCanvas = clone->QueryComponent<UI::Canvas>();
    ASSERT_NE(cloneCanvas, nullptr);
    EXPECT_EQ(cloneCanvas->GetParentCanvas(), nullptr);
    clone->GetTransformPtr()->SetParent(m_Root->GetTransformPtr());
    list->SetActive(false);
    // Under the canvas it is a nested canvas that sorts on its own: in the
    // canvas list, drawn in the root's render mode.
    EXPECT_EQ(cloneCanvas->GetParentCanvas(), m_Canvas);
    EXPECT_EQ(cloneCanvas->GetRenderMode(), UI::kRenderModeScreenSpaceOverlay);
    EXPECT_TRUE(UI::GetCanvasManager().Contains(cloneCanvas));
    frame();

    // Its rows are numbered from 0 in its own drawing order; the root lists
    // only its own element.
    std::vector<UI::CanvasRenderer*> rows;
    for (Transform* child : clone->GetTransformPtr()->GetChildren())
        rows.push_back(child->GetGameObjectPtr()->QueryComponent<UI::CanvasRenderer>());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->GetCanvas(), cloneCanvas);
    EXPECT_EQ(rows[0]->GetAbsoluteDepth(), 0);
    EXPECT_EQ(rows[1]->GetAbsoluteDepth(), 1);
    EXPECT_EQ(cloneCanvas->GetSourceData().records.size(), 2u);
    EXPECT_EQ(m_Canvas->GetSourceData().records.size(), 1u);
}

TEST_F(CanvasBuild, AnElementMovedUnderTheCanvasJoinsItsListAtTheNextBuild)
{
    // An element made at the top of the scene belongs to no canvas until it
    // is put under one; its new canvas then lists it after the element
    // already there.
    Element("first", m_Root, Quad(0, 0, 10, 10), m_MaterialA);
    UI::CanvasRenderer* moved = Element("moved", nullptr, Quad(0, 10, 10, 20), m_MaterialA);
    Frame(*m_Canvas);
    EXPECT_EQ(moved->GetCanvas(), nullptr);
    EXPECT_EQ(moved->GetAbsoluteDepth(), -1);

    moved->GetGameObjectPtr()->GetTransformPtr()->SetParent(m_Root->GetTransformPtr());
    EXPECT_EQ(moved->GetCanvas(), m_Canvas);
    Frame(*m_Canvas);
    EXPECT_EQ(m_Canvas->GetSourceData().records.size(), 2u);
    EXPECT_EQ(moved->GetAbsoluteDepth(), 1);
    // Both quads draw: 8 vertices in the build.
    EXPECT_EQ(m_Canvas->GetSourceData().totalVertices, 8);
}
} // namespace

// A nested canvas with nothing to draw has no marker in its parent's list.
// The first element made under it lists the nested canvas and the canvases
// above it again, up to the first one that draws something: the parent then
// carries the nested canvas's marker and its batch.
TEST_F(CanvasBuild, TheFirstElementOfAnEmptyNestedCanvasBringsItsMarkerIntoTheParent)
{
    Element("A", m_Root, Quad(0, 0, 10, 10), m_MaterialA);
    GameObject* d = NewObject("D", m_Root);
    auto* nested = static_cast<UI::Canvas*>(AddComponent(*d, &UI::Canvas::s_TypeRecord, nullptr, nullptr));
    nested->UpdateParent();
    ASSERT_EQ(nested->GetParentCanvas(), m_Canvas);
    Frame(*m_Canvas);
    ASSERT_EQ(m_Canvas->GetSourceData().records.size(), 1u) << "no marker for the empty nested canvas";

    UI::CanvasRenderer* e = Element("E", d, Quad(0, 0, 5, 5), m_MaterialB);
    Frame(*m_Canvas);
    const UI::CanvasSourceData& source = m_Canvas->GetSourceData();
    ASSERT_EQ(source.records.size(), 2u);
    EXPECT_EQ(source.records[1].nestedCanvas, 1);
    EXPECT_EQ(e->GetMainLink().recordIndex, 0);
    EXPECT_EQ(e->GetAbsoluteDepth(), 1);
}

// The nested canvas of an element goes away (its component destroyed, its
// game object kept): the element belongs to the canvas above from then on
// and is listed there in its place, without a marker.
TEST_F(CanvasBuild, AnElementWhoseNestedCanvasIsDestroyedJoinsTheCanvasAbove)
{
    Element("A", m_Root, Quad(0, 0, 10, 10), m_MaterialA);
    GameObject* d = NewObject("D", m_Root);
    auto* nested = static_cast<UI::Canvas*>(AddComponent(*d, &UI::Canvas::s_TypeRecord, nullptr, nullptr));
    UI::CanvasRenderer* e = Element("E", d, Quad(0, 10, 10, 20), m_MaterialB);
    nested->UpdateParent();
    Frame(*m_Canvas);
    ASSERT_EQ(e->GetCanvas(), nested);
    ASSERT_EQ(m_Canvas->GetSourceData().records.size(), 2u);
    ASSERT_EQ(m_Canvas->GetSourceData().records[1].nestedCanvas, 1);

    DestroyObjectWithChecks(nested);
    Frame(*m_Canvas);
    EXPECT_EQ(e->GetCanvas(), m_Canvas);
    const UI::CanvasSourceData& source = m_Canvas->GetSourceData();
    ASSERT_EQ(source.records.size(), 2u);
    EXPECT_EQ(source.records[1].nestedCanvas, 0);
    EXPECT_EQ(e->GetMainLink().recordIndex, 1);
    EXPECT_EQ(e->GetAbsoluteDepth(), 1);
    EXPECT_EQ(source.totalVertices, 8);
}

// Each build hands its fill to the device as one geometry job into the
// canvas's two buffers; readers end the job before they read, and the next
// build or the release ends it too. The buffers are kept while only the
// canvas holds them and they are large enough; a buffer someone else still
// holds (geometry handed out for drawing) is left to them and a new one made.
TEST_F(CanvasBuild, BuildsFillTheirBuffersThroughOneGeometryJobEach)
{
    canvastest::GeometryDevice& device = *m_Device.Get();
    UI::CanvasBatchData& data = m_Canvas->GetBatchData();
    UI::CanvasRenderer* a = Element("A", m_Root, Quad(0, 0, 10, 10), m_MaterialA);

    // One quad: 4 vertices of 24 bytes, 6 indices of 2.
    m_Canvas->UpdateCanvas();
    EXPECT_EQ(device.scheduledJobs, 1);
    EXPECT_NE(data.GetGeometryJob(), 0u);
    data.Wait();
    EXPECT_EQ(device.endedJobs, 1);
    EXPECT_EQ(data.GetGeometryJob(), 0u);
    SharedGfxBuffer* first = data.GetSharedVertexBuffer();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(data.GetSharedIndexBuffer(), nullptr);
    EXPECT_EQ(first->buffer->GetSize(), 96u);
    EXPECT_EQ(data.GetSharedIndexBuffer()->buffer->GetSize(), 12u);
    EXPECT_EQ(device.Bytes(data.GetVertexBuffer()).size(), 96u) << "the job wrote the whole range";
    EXPECT_EQ(device.Bytes(data.GetIndexBuffer()).size(), 12u);

    struct Step
    {
        const char* what;
        int32_t quads;       // quads under the canvas for this build
        bool holdPrevious;   // someone else holds the previous vertex buffer
        bool sameHolder;     // the build keeps the previous vertex holder
        uint32_t vertexSize; // the vertex buffer's size after the build
    };
    const Step steps[] = {
        {"same size, held by the canvas alone", 1, false, true, 96},
        {"same size, held elsewhere too", 1, true, false, 96},
        {"larger", 2, false, false, 192},
        {"smaller: the larger buffer is kept", 1, false, true, 192},
    };
    UI::CanvasRenderer* b = nullptr;
    for (const Step& step : steps)
    {
        if (step.quads == 2 && !b)
            b = Element("B", m_Root, Quad(20, 0, 30, 10), m_MaterialA);
        if (step.quads == 1 && b)
            b->GetGameObjectPtr()->SetActive(false);
        a->SetColor(ColorRGBA(1, 1, 1, step.holdPrevious ? 0.5f : 1.0f));
        SharedGfxBuffer* before = data.GetSharedVertexBuffer();
        if (step.holdPrevious)
            before->AddRef();
        const int32_t scheduled = device.scheduledJobs;
        const int32_t created = device.createdVertexBuffers;
        Frame(*m_Canvas);
        EXPECT_EQ(device.scheduledJobs, scheduled + 1) << step.what;
        // (A freed holder's address may come back: the device's count tells.)
        EXPECT_EQ(device.createdVertexBuffers == created, step.sameHolder) << step.what;
        if (step.sameHolder)
        {
            EXPECT_EQ(data.GetSharedVertexBuffer(), before) << step.what;
        }
        EXPECT_EQ(data.GetVertexBuffer()->GetSize(), step.vertexSize) << step.what;
        if (step.holdPrevious)
        {
            EXPECT_EQ(before->refCount.load(), 1) << "the canvas let go of it, the other holder keeps it";
            EXPECT_NE(before->buffer, nullptr);
            SharedGfxBuffer::Release(before);
        }
    }

    // A build scheduled again before anyone waited ends the earlier job first.
    a->SetColor(ColorRGBA(1, 0, 0, 1));
    m_Canvas->UpdateCanvas();
    const int32_t ended = device.endedJobs;
    a->SetColor(ColorRGBA(0, 1, 0, 1));
    m_Canvas->UpdateCanvas();
    EXPECT_EQ(device.endedJobs, ended + 1);
    // Releasing ends the pending job and lets go of both buffers.
    data.Release();
    EXPECT_EQ(device.endedJobs, ended + 2);
    EXPECT_EQ(data.GetGeometryJob(), 0u);
    EXPECT_EQ(data.GetSharedVertexBuffer(), nullptr);
    EXPECT_EQ(data.GetSharedIndexBuffer(), nullptr);

    // A canvas whose alpha is 0 schedules nothing.
    auto* group =
        static_cast<UI::CanvasGroup*>(AddComponent(*m_Root, &UI::CanvasGroup::s_TypeRecord, nullptr, nullptr));
    group->SetAlpha(0.0f);
    const int32_t scheduled = device.scheduledJobs;
    Frame(*m_Canvas);
    EXPECT_EQ(device.scheduledJobs, scheduled);
    EXPECT_TRUE(data.GetBatches().empty());
}

namespace
{
// Keeps a worker busy until the gate opens.
struct Gate
{
    std::atomic<int> held{0};
    std::atomic<bool> open{false};
};

void HoldUntilOpen(void* data)
{
    Gate* gate = static_cast<Gate*>(data);
    gate->held.fetch_add(1);
    while (!gate->open.load())
        std::this_thread::yield();
}
} // namespace

// A build no frame draws: the host skips the drawing of the frames after it
// and the canvas does not change, so neither a draw nor a new build ends its
// fill, and the device gets to the fill late (as its own thread may, on a
// busy machine). The canvas's next update ends it all the same: its job
// memory (the build's records and the fill's parameters) is back to what it
// was before the build once that update returns, the allocator reports no
// block more than four frames old over the five frames that follow, and the
// buffers hold the quad for the next drawn frame.
TEST_F(CanvasBuild, ABuildNoFrameDrawsEndsItsFillAtTheCanvasesNextUpdate)
{
    canvastest::GeometryDevice& device = *m_Device.Get();
    UI::CanvasBatchData& data = m_Canvas->GetBatchData();
    Element("A", m_Root, Quad(2, 3, 12, 13), m_MaterialA);
    auto liveJobBlocks = [] { return MemoryManagerInstance().GetLabelStatistics(kMemTempJobAlloc).count; };
    // Blocks older tests left behind are reported here, not taken for this
    // test's.
    for (int frame = 0; frame <= 4; ++frame)
        MemoryManagerInstance().FrameMaintenance(false);
    device.startLate = true;
    const int64_t before = liveJobBlocks();
    const int32_t scheduled = device.scheduledJobs, ended = device.endedJobs;
    LogCapture log;
    m_Canvas->UpdateCanvas(); // the build, in a frame whose drawing is skipped
    EXPECT_NE(data.GetGeometryJob(), 0u);
    EXPECT_GT(liveJobBlocks(), before);
    MemoryManagerInstance().FrameMaintenance(false);
    for (int frame = 1; frame <= 5; ++frame)
    {
        m_Canvas->UpdateCanvas(); // nothing changed: no new build
        EXPECT_EQ(data.GetGeometryJob(), 0u) << "frame " << frame;
        EXPECT_EQ(liveJobBlocks(), before) << "frame " << frame;
        MemoryManagerInstance().FrameMaintenance(false);
    }
    device.startLate = false;
    EXPECT_EQ(device.scheduledJobs, scheduled + 1);
    EXPECT_EQ(device.endedJobs, ended + 1);
    EXPECT_EQ(log.Take().find("more than 4 frames old"), std::string::npos) << log.Take();
    // The quad's corner (2, 3) and its indices 0 1 2 2 3 0.
    EXPECT_EQ(VertexPosition(data, 0)[0], 2.0f);
    EXPECT_EQ(VertexPosition(data, 0)[1], 3.0f);
    EXPECT_EQ(Index(data, 4), 3u);
}

// Many canvases built in one frame: each build's fill job is queued ready and
// waits inside for its draw records, whose first job is queued just before
// it. The frame's wait for the first canvas runs the newest fills, nested
// several deep on this thread, while the workers are busy elsewhere; every
// fill must still find its build's jobs, and the frame end, with every
// canvas's geometry written.
TEST_F(CanvasBuild, ManyCanvasesBuiltInOneFrameAllEndWhileTheWaiterRunsTheirFills)
{
    constexpr int kCanvases = 48; // two queued entries each, well over a few batches
    std::vector<UI::Canvas*> canvases;
    std::vector<UI::CanvasRenderer*> quads;
    for (int i = 0; i < kCanvases; ++i)
    {
        GameObject* root = NewObject("canvas", nullptr);
        auto* canvas = static_cast<UI::Canvas*>(AddComponent(*root, &UI::Canvas::s_TypeRecord, nullptr, nullptr));
        canvas->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
        quads.push_back(Element("quad", root, Quad(float(i), 0, float(i) + 1, 1), m_MaterialA));
        canvases.push_back(canvas);
    }
    // A hang here is for good: stop with a failure after 20 s.
    std::mutex lock;
    std::condition_variable ended;
    bool finished = false;
    std::thread watchdog(
        [&]
        {
            std::unique_lock<std::mutex> guard(lock);
            if (!ended.wait_for(guard, std::chrono::seconds(20), [&] { return finished; }))
            {
                std::fprintf(stderr, "FAILED: the canvases' builds have not ended after 20 s\n");
                std::fflush(stderr);
                std::_Exit(1);
            }
        });
    for (int round = 0; round < 5; ++round)
    {
        // The test's two workers hold until this thread waits, so the builds
        // stay in this thread's deque.
        Gate gate;
        JobTicket holds[2];
        for (JobTicket& h : holds)
            SubmitJob(h, &HoldUntilOpen, &gate);
        while (gate.held.load() < 2)
            std::this_thread::yield();
        for (UI::CanvasRenderer* quad : quads) // a new colour: every canvas builds again
            quad->SetColor(ColorRGBA(1, 1, 1, round % 2 ? 0.5f : 1.0f));
        for (UI::Canvas* canvas : canvases)
            canvas->UpdateCanvas();
        std::thread opener(
            [&gate]
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                gate.open.store(true);
            });
        for (UI::Canvas* canvas : canvases)
            canvas->GetBatchData().Wait();
        opener.join();
        for (JobTicket& h : holds)
            WaitForJobTicket(h);
        // Each canvas's one quad: corner (i, 0) as its first vertex, indices 0 1 2 2 3 0.
        for (int i = 0; i < kCanvases; ++i)
        {
            const UI::CanvasBatchData& data = canvases[size_t(i)]->GetBatchData();
            EXPECT_EQ(data.GetBatches().size(), 1u) << "canvas " << i << " round " << round;
            EXPECT_EQ(VertexColour(data, 0)[3], round % 2 ? 128 : 255) << "canvas " << i << " round " << round;
            EXPECT_EQ(VertexPosition(data, 0)[0], float(i)) << "canvas " << i << " round " << round;
            EXPECT_EQ(Index(data, 4), 3u) << "canvas " << i << " round " << round;
        }
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        finished = true;
    }
    ended.notify_all();
    watchdog.join();
}
