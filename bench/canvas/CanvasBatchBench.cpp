// Rebuilding and batching a canvas of 1,000 elements (its element list, the
// instructions, depths, sort, batches and the one vertex and index buffer,
// through the job system), and batching alone, beside a plain loop that writes the same vertices
// and indices from the same quads with their matrices (no list, no sort, no
// batches).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/jobs/JobSystem.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/meshes/Mesh.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/text-and-canvas/canvas/Canvas.h"
#include "engine/text-and-canvas/canvas/CanvasRenderer.h"

namespace
{
constexpr int kColumns = 40;
constexpr int kRows = 25;
constexpr int kElements = kColumns * kRows;
constexpr float kCell = 24.0f;

struct CanvasScene
{
    UI::Canvas* canvas = nullptr;
    std::vector<Mesh*> meshes;
    std::vector<Transform*> transforms;
    std::vector<GameObject*> materials;

    CanvasScene()
    {
        InitializeJobSystem(std::getenv("CANVAS_BENCH_WORKERS") ? std::atoi(std::getenv("CANVAS_BENCH_WORKERS")) : -1);
        RegisterAllNativeClasses();
        UI::RegisterCanvasClasses();
        TypeRegistry::BuildRuntimeTypeIndices();
        GetGlobalCallbacks().initializeModules.Invoke<>();
        TypeRegistry::InitializeAllClasses();
        MessageDispatcher::Initialize();
        MessageDispatcher::BuildHandlerTables();
        GameObject* root = CreateGameObject("Canvas", "Transform", nullptr);
        canvas = static_cast<UI::Canvas*>(AddComponent(*root, &UI::Canvas::s_TypeRecord, nullptr, nullptr));
        canvas->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
        // Three materials, as a menu's panels, icons and text would use.
        for (int m = 0; m < 3; ++m)
            materials.push_back(CreateGameObject("material", "Transform", nullptr));
        // Every element a quad of its own in a grid, moved by its transform.
        for (int i = 0; i < kElements; ++i)
        {
            GameObject* go = CreateGameObject("element", "Transform", nullptr);
            Transform* t = go->GetTransformPtr();
            t->SetParent(root->GetTransformPtr());
            t->SetLocalPosition(Vector3f(float(i % kColumns) * kCell, float(i / kColumns) * kCell, 0));
            transforms.push_back(t);
            Mesh* mesh = CreateObjectStorage<Mesh>(kMemBaseObject, kCreateObjectForLoading);
            const Vector3f v[4] = {{0, 0, 0}, {0, 20, 0}, {20, 20, 0}, {20, 0, 0}};
            mesh->SetVertices(v, 4);
            mesh->SetSubMeshCount(1);
            const uint32_t indices[6] = {0, 1, 2, 2, 3, 0};
            mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles);
            meshes.push_back(mesh);
            auto* r = static_cast<UI::CanvasRenderer*>(
                AddComponent(*go, &UI::CanvasRenderer::s_TypeRecord, nullptr, nullptr));
            r->SetMesh(mesh);
            r->SetMaterialCount(1);
            r->SetMaterial(materials[size_t(i % 3)]->GetInstanceID(), 0);
            r->SetColor(ColorRGBA(1, 1, 1, 1));
        }
        Rebuild();
    }

    // Both dirty bits: the element list is walked and written again, then batched.
    void Rebuild(uint16_t bits = UI::kCanvasBatchesDirty | UI::kCanvasElementListDirty)
    {
        canvas->SetDirty(bits);
        canvas->UpdateCanvas();
        canvas->GetBatchData().Wait();
    }
};

CanvasScene& Scene()
{
    static CanvasScene s_Scene;
    return s_Scene;
}

void BM_CanvasRebuildAndBatch(benchmark::State& state)
{
    CanvasScene& scene = Scene();
    for (auto _ : state)
    {
        scene.Rebuild();
        benchmark::DoNotOptimize(scene.canvas->GetBatchData().GetBatches().data());
    }
    state.counters["batches"] = double(scene.canvas->GetBatchData().GetBatches().size());
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_CanvasRebuildAndBatch)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The records unchanged (a colour change): instructions, sort, batches and geometry only.
void BM_CanvasBatchOnly(benchmark::State& state)
{
    CanvasScene& scene = Scene();
    for (auto _ : state)
    {
        scene.Rebuild(UI::kCanvasBatchesDirty);
        benchmark::DoNotOptimize(scene.canvas->GetBatchData().GetBatches().data());
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_CanvasBatchOnly)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The peer: every element's four vertices transformed by its matrix and
// written with colour and texture coordinate, then its six indices.
void BM_CanvasPlainVertexLoop(benchmark::State& state)
{
    CanvasScene& scene = Scene();
    struct Vertex
    {
        Vector3f position;
        uint8_t color[4];
        float uv[2];
    };
    std::vector<Vertex> vertices(size_t(kElements) * 4);
    std::vector<uint16_t> indices(size_t(kElements) * 6);
    std::vector<Matrix4x4f> matrices(kElements);
    for (int i = 0; i < kElements; ++i)
        matrices[size_t(i)] = scene.transforms[size_t(i)]->ComputeLocalToWorldMatrix();
    for (auto _ : state)
    {
        for (int i = 0; i < kElements; ++i)
        {
            const SharedMeshData& mesh = *scene.meshes[size_t(i)]->AcquireSharedMeshData();
            const Vector3f* source = reinterpret_cast<const Vector3f*>(mesh.vertexData.GetDataPtr());
            const uint32_t stride = mesh.vertexData.GetStream(0).stride;
            for (int v = 0; v < 4; ++v)
            {
                Vertex& out = vertices[size_t(i) * 4 + size_t(v)];
                const Vector3f& p =
                    *reinterpret_cast<const Vector3f*>(reinterpret_cast<const uint8_t*>(source) + size_t(v) * stride);
                out.position = matrices[size_t(i)].MultiplyPoint3(p);
                std::memset(out.color, 255, 4);
                out.uv[0] = out.uv[1] = 0.0f;
            }
            const uint16_t* in = mesh.GetIndices();
            for (int k = 0; k < 6; ++k)
                indices[size_t(i) * 6 + size_t(k)] = uint16_t(in[k] + i * 4);
            SharedMeshData::Release(const_cast<SharedMeshData*>(&mesh));
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_CanvasPlainVertexLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
