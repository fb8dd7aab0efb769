// The UI library's frame work over an overlay canvas of 1,000 images and 200
// texts (40 rows under a vertical layout group, each row a horizontal group
// of 25 images and 5 texts; --count=N sets the rows), each beside a plain C++
// loop doing the same geometry over flat arrays:
//  - RebuildQueue_OneChange: one image's colour changes, then the rebuild
//    queue's frame update (layout stages, clippers, that image's mesh pushed
//    to its renderer); the peer writes that element's quad and indices.
//  - LayoutRebuild_Full: the canvas's whole layout is marked and the queue
//    runs it (sizes of every child, then widths and heights driven for every
//    row and element); the peer runs the same size sums and placements.
//  - GraphicRaycast_OnePointer: the graphic raycaster over every element for
//    one pointer; the peer maps the point into each of the 1,200 rectangles,
//    keeps the hits and sorts them deepest first.
// The managed code runs in the player's runtime as the player starts it:
// engine classes, canvas and text bindings, the managed runtime with the
// engine's and the UI's assemblies.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/BenchCount.h"

#include "Runtime/Nova/NovaManager.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "Runtime/Nova/objects/ScriptingObjectWrapper.h"
#include "core/objects/GameObject.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraModule.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/graphics-bindings/GraphicsBindings.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/Object.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/MaterialBindings.h"
#include "engine/text-and-canvas/Font.h"
#include "engine/text-and-canvas/FontImpl.h"
#include "engine/text-and-canvas/bindings/TextBindings.h"
#include "engine/text-and-canvas/canvas/Canvas.h"
#include "engine/text-and-canvas/canvas/CanvasBindings.h"
#include "engine/text-and-canvas/canvas/CanvasDrawing.h"
#include "engine/textures/TexturesModule.h"
#include "tests/shaders/ShaderTestSupport.h"
#include "text/Text.h"
#include "ui-library/drawables/GraphicRaycaster.h"
#include "ui-library/drawables/UIImage.h"
#include "ui-library/drawing/UIRebuildQueue.h"
#include "ui-library/events/EventRecords.h"
#include "ui-library/layout/LayoutGroups.h"
#include "ui-library/layout/LayoutRebuildTask.h"
#include "ui-library/layout/RectGeometry.h"
#include "ui-library/text/UIText.h"
#include "ui/Canvas.h"
#include "zaltro/icall.h"

namespace
{
using namespace OrvexEngine::UI;
using OrvexEngine::Vector2;

int s_Rows = 40;
constexpr int kImagesPerRow = 25;
constexpr int kTextsPerRow = 5;
constexpr int kPerRow = kImagesPerRow + kTextsPerRow;
constexpr float kScreenWidth = 1024, kScreenHeight = 768;
constexpr float kSpacing = 2;
// Where the pointer presses, in screen pixels from the lower left.
const Vector2 kPointer{300, 400};

int32_t ScreenWidth()
{
    return int32_t(kScreenWidth);
}
int32_t ScreenHeight()
{
    return int32_t(kScreenHeight);
}
// One display: no multi-display mapping.
int32_t RelativeMouseAtOneScreen(int32_t, int32_t, int32_t* rx, int32_t* ry)
{
    *rx = 0;
    *ry = 0;
    return 0;
}
bool Playing()
{
    return true;
}
bool NotEditor()
{
    return false;
}
void NoMarker(System::String*, OrvexEngine::Object*) {}

void AddCallIfMissing(const char* name, void* function)
{
    if (zaltro::ResolveInternalCall(name) == nullptr)
        zaltro::AddInternalCall(name, function);
}

void StartPlayerRuntime()
{
    InitializeJobSystem(2);
    EnsureShaderRegistries();
    RegisterTextureClasses();
    RegisterAllNativeClasses();
    RegisterNovaClasses();
    RegisterCameraModule();
    RegisterMaterialClass();
    UI::RegisterCanvasClasses();
    TextRendering::RegisterFontClass();
    TypeRegistry::BuildRuntimeTypeIndices();
    GetGlobalCallbacks().initializeModules.Invoke<>();
    TypeRegistry::InitializeAllClasses();
    MessageDispatcher::Initialize();
    MessageDispatcher::BuildHandlerTables();
    StartCameraModule();
    CameraHostServices& host = GetCameraHostServices();
    host.screenWidth = &ScreenWidth;
    host.screenHeight = &ScreenHeight;
    RegisterGraphicsInternalCalls();
    RegisterMaterialInternalCalls();
    UI::RegisterCanvasInternalCalls();
    RegisterTextInternalCalls();
    const char* argv[] = {""};
    InitializeScriptingRuntime(CoreString("Managed"), CoreString("Managed"), 1, argv);
    NovaManager* manager = CreateObjectFromCode<NovaManager>();
    manager->SetAssemblies({CoreString("OrvexEngine.dll"), CoreString("OrvexEngine.CoreModule.dll"),
                            CoreString("OrvexEngine.UIModule.dll"), CoreString("OrvexEngine.UI.dll")},
                           dynamic_array<int32_t>(4, 0, kMemDynamicArray));
    manager->AwakeAfterLoad(kAwakeLoadedFromFile);
    // Queries the player answers from modules this program does not start.
    AddCallIfMissing("OrvexEngine.Screen::get_width", reinterpret_cast<void*>(&ScreenWidth));
    AddCallIfMissing("OrvexEngine.Screen::get_height", reinterpret_cast<void*>(&ScreenHeight));
    AddCallIfMissing("OrvexEngine.Display::RelativeMouseAtImpl", reinterpret_cast<void*>(&RelativeMouseAtOneScreen));
    AddCallIfMissing("OrvexEngine.Application::get_isPlaying", reinterpret_cast<void*>(&Playing));
    AddCallIfMissing("OrvexEngine.Application::get_isEditor", reinterpret_cast<void*>(&NotEditor));
    AddCallIfMissing("OrvexEngine.UISystemProfilerApi::AddMarker", reinterpret_cast<void*>(&NoMarker));
}

template <class Managed> Ref<Managed> Wrap(Object* native)
{
    return Ref<Managed>(reinterpret_cast<Managed*>(GetOrCreateScriptingWrapper(native)));
}

// A static font of size 10 whose glyphs all advance 10: labels measure
// without a font engine.
TextRendering::Font* MakeGridFont()
{
    auto* font = CreateObjectFromCode<TextRendering::Font>();
    TextRendering::FontImpl& impl = font->GetImpl();
    impl.m_FontSize = 10;
    impl.m_Ascent = 8.f;
    impl.m_Descent = -2.f;
    impl.m_LineSpacing = 12.f;
    std::u16string glyphs = u" #";
    for (char16_t c = u'0'; c <= u'9'; ++c)
        glyphs += c;
    for (char16_t c = u'a'; c <= u'z'; ++c)
        glyphs += c;
    for (char16_t c : glyphs)
    {
        TextRendering::CharacterInfo info;
        info.index = c;
        info.uv = Rectf(0.f, 0.5f, 0.125f, -0.25f);
        info.vert = Rectf(1, 7, 8, -9);
        info.advance = 10.f;
        impl.m_CharacterRects.push_back(info);
    }
    impl.RebuildCharacterCache();
    return font;
}

Ref<OrvexEngine::GameObject> RectChild(const char* name, const Ref<OrvexEngine::GameObject>& parent)
{
    Ref<OrvexEngine::GameObject> g = Wrap<OrvexEngine::GameObject>(CreateGameObject(name, "RectTransform", nullptr));
    g->get_transform()->SetParent(parent->get_transform(), false);
    return g;
}

template <class Group> void ConfigureGroup(const Ref<Group>& group)
{
    group->set_spacing(kSpacing);
    group->set_childControlWidth(true);
    group->set_childControlHeight(true);
    group->set_childForceExpandWidth(true);
    group->set_childForceExpandHeight(true);
}

// The canvas and its 1,200 elements, built once for the whole run.
struct UiScene
{
    GameObject* rootNative = nullptr;
    UI::Canvas* canvas = nullptr;
    Ref<OrvexEngine::GameObject> root;
    Ref<GraphicRaycaster> caster;
    std::vector<Ref<UIImage>> images;
    std::vector<Ref<UIText>> texts;
    // Every drawable in hierarchy order (row by row, images and texts as laid out).
    std::vector<Ref<UIDrawable>> drawables;
    // The image the change benchmark recolours, and its place in `drawables`.
    size_t changedImage = 0;
    size_t changedDrawable = 0;

    UiScene()
    {
        StartPlayerRuntime();
        Ref<OrvexEngine::Font> font = Wrap<OrvexEngine::Font>(MakeGridFont());
        rootNative = CreateGameObject("Canvas", "RectTransform", nullptr);
        canvas = static_cast<UI::Canvas*>(AddComponent(*rootNative, &UI::Canvas::s_TypeRecord, nullptr, nullptr));
        canvas->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
        root = Wrap<OrvexEngine::GameObject>(rootNative);
        Ref<OrvexEngine::Transform> rt = root->get_transform();
        rt->set_position(OrvexEngine::Vector3{kScreenWidth / 2, kScreenHeight / 2, 0});
        RectGeometry::SetSizeDelta(rt, Vector2{kScreenWidth, kScreenHeight});
        caster = root->AddComponent<GraphicRaycaster>();
        ConfigureGroup(root->AddComponent<VerticalLayoutGroup>());
        for (int r = 0; r < s_Rows; ++r)
        {
            Ref<OrvexEngine::GameObject> row = RectChild("row", root);
            ConfigureGroup(row->AddComponent<HorizontalLayoutGroup>());
            for (int k = 0; k < kPerRow; ++k)
            {
                const bool isText = k % 6 == 5;
                Ref<OrvexEngine::GameObject> e = RectChild(isText ? "text" : "image", row);
                e->AddComponent<OrvexEngine::CanvasRenderer>();
                if (isText)
                {
                    Ref<UIText> t = e->AddComponent<UIText>();
                    t->SetFont(font);
                    t->SetFontSize(10);
                    t->SetText(System::String::FromUtf8(("r" + std::to_string(r) + " #" + std::to_string(k)).c_str()));
                    texts.push_back(t);
                    drawables.push_back(Ref<UIDrawable>(t.get()));
                }
                else
                {
                    Ref<UIImage> image = e->AddComponent<UIImage>();
                    image->SetColor(OrvexEngine::Color{float(k) / kPerRow, float(r % 8) / 8, 0.5f, 1});
                    images.push_back(image);
                    drawables.push_back(Ref<UIDrawable>(image.get()));
                }
            }
        }
        changedImage = images.size() / 2;
        changedDrawable =
            size_t(std::find(drawables.begin(), drawables.end(), Ref<UIDrawable>(images[changedImage].get())) -
                   drawables.begin());
        // The first frame lays everything out, builds every mesh and gives
        // the elements their depths.
        UI::WillRenderCanvases();
        UI::WillRenderCanvases();
    }
};

UiScene& Scene()
{
    static UiScene* scene = new UiScene; // lives to the end of the process
    return *scene;
}

// ---- the peer's flat data, read from the laid-out scene once

struct PeerVertex
{
    float position[3];
    uint8_t colour[4];
    float uv[2];
};

struct PeerElement
{
    // The canvas-space rectangle (lower left, size) and the world-to-local
    // affine map (2 x 3) the hit test applies to a screen point.
    float x, y, w, h;
    float m[6];
    int32_t depth;
    bool receivesRaycasts;
    bool culled;
    uint8_t colour[4];
    // Layout inputs: min, preferred, flexible along x and y.
    float size[2][3];
    // Layout output: the rectangle in the canvas (lower left, size).
    float placed[4];
};

struct PeerScene
{
    std::vector<PeerElement> elements;
    std::vector<PeerVertex> vertices;
    std::vector<uint16_t> indices;
    PeerScene()
    {
        UiScene& s = Scene();
        for (const Ref<UIDrawable>& d : s.drawables)
        {
            PeerElement e{};
            Ref<OrvexEngine::Transform> t = d->get_transform();
            const OrvexEngine::Rect r = RectGeometry::GetRect(t);
            const OrvexEngine::Vector3 p = t->get_position();
            e.x = p.x + r.m_XMin;
            e.y = p.y + r.m_YMin;
            e.w = r.m_Width;
            e.h = r.m_Height;
            // No rotation or scale in this canvas: the map is a translation,
            // applied as a full affine transform all the same.
            const float m[6] = {1, 0, -p.x, 0, 1, -p.y};
            std::copy(m, m + 6, e.m);
            e.depth = d->GetDepth();
            e.receivesRaycasts = d->GetReceivesRaycasts();
            e.culled = false;
            const OrvexEngine::Color c = d->GetColor();
            e.colour[0] = uint8_t(c.r * 255);
            e.colour[1] = uint8_t(c.g * 255);
            e.colour[2] = uint8_t(c.b * 255);
            e.colour[3] = uint8_t(c.a * 255);
            // What the layout query reports: images 0 / 0 / none, texts their
            // measured width and height; force-expand gives every child a
            // flexible weight of at least 1.
            Ref<ILayoutSizeSource> source = zaltro::Cast<ILayoutSizeSource>(d);
            source->ComputeWidthInputs();
            source->ComputeHeightInputs();
            e.size[0][0] = source->widthMin();
            e.size[0][1] = source->widthPreferred();
            e.size[0][2] = source->widthFlexible();
            e.size[1][0] = source->heightMin();
            e.size[1][1] = source->heightPreferred();
            e.size[1][2] = source->heightFlexible();
            elements.push_back(e);
        }
        vertices.resize(elements.size() * 4);
        indices.resize(elements.size() * 6);
    }
};

PeerScene& Peer()
{
    static PeerScene* peer = new PeerScene;
    return *peer;
}

// ---- (a) one changed element

void RebuildQueue_OneChange(benchmark::State& state)
{
    UiScene& s = Scene();
    Ref<UIImage> image = s.images[s.changedImage];
    const OrvexEngine::Color colours[2] = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    int flip = 0;
    for (auto _ : state)
    {
        image->SetColor(colours[flip ^= 1]);
        UIRebuildQueue::PerformUpdate();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RebuildQueue_OneChange)->Unit(benchmark::kMicrosecond);

// The peer: the changed element's quad (corners, colour, texture
// coordinates) and its two triangles written into the canvas's buffers.
void RebuildQueue_OneChange_PlainLoop(benchmark::State& state)
{
    PeerScene& peer = Peer();
    const size_t i = Scene().changedDrawable;
    const uint8_t colours[2][4] = {{255, 0, 0, 255}, {0, 0, 255, 255}};
    int flip = 0;
    for (auto _ : state)
    {
        PeerElement& e = peer.elements[i];
        flip ^= 1;
        std::copy(colours[flip], colours[flip] + 4, e.colour);
        const float corners[4][2] = {{e.x, e.y}, {e.x, e.y + e.h}, {e.x + e.w, e.y + e.h}, {e.x + e.w, e.y}};
        const float uvs[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        PeerVertex* v = &peer.vertices[i * 4];
        for (int k = 0; k < 4; ++k)
        {
            v[k].position[0] = corners[k][0];
            v[k].position[1] = corners[k][1];
            v[k].position[2] = 0;
            std::copy(e.colour, e.colour + 4, v[k].colour);
            v[k].uv[0] = uvs[k][0];
            v[k].uv[1] = uvs[k][1];
        }
        const uint16_t quad[6] = {0, 1, 2, 2, 3, 0};
        for (int k = 0; k < 6; ++k)
            peer.indices[i * 6 + size_t(k)] = uint16_t(i * 4 + size_t(quad[k]));
        benchmark::DoNotOptimize(peer.vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RebuildQueue_OneChange_PlainLoop)->Unit(benchmark::kMicrosecond);

// ---- (b) the full layout

void LayoutRebuild_Full(benchmark::State& state)
{
    UiScene& s = Scene();
    Ref<OrvexEngine::Transform> rootRect = s.root->get_transform();
    for (auto _ : state)
    {
        LayoutRebuildTask::MarkForRebuild(rootRect);
        UIRebuildQueue::PerformUpdate();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(s.drawables.size()));
}
BENCHMARK(LayoutRebuild_Full)->Unit(benchmark::kMicrosecond);

struct Sizes
{
    float min, preferred, flexible;
};

// One linear group's main axis: totals, then each child's position and size.
void PlaceMain(const Sizes* children, int n, float groupSize, float* position, float* size)
{
    Sizes total{0, 0, 0};
    for (int i = 0; i < n; ++i)
    {
        total.min += children[i].min + kSpacing;
        total.preferred += children[i].preferred + kSpacing;
        total.flexible += children[i].flexible;
    }
    if (n > 0)
    {
        total.min -= kSpacing;
        total.preferred -= kSpacing;
    }
    total.preferred = std::max(total.min, total.preferred);
    const float t = total.min == total.preferred
                        ? 0.0f
                        : std::clamp((groupSize - total.min) / (total.preferred - total.min), 0.0f, 1.0f);
    const float perWeight =
        groupSize > total.preferred && total.flexible > 0 ? (groupSize - total.preferred) / total.flexible : 0.0f;
    float pos = 0;
    for (int i = 0; i < n; ++i)
    {
        const Sizes& c = children[i];
        size[i] = c.min + (c.preferred - c.min) * t + c.flexible * perWeight;
        position[i] = pos;
        pos += size[i] + kSpacing;
    }
}

// The cross axis: each child takes the group's size within its own bounds.
float CrossSize(const Sizes& c, float groupSize)
{
    const float high = c.flexible > 0 ? groupSize : c.preferred;
    return groupSize < c.min ? c.min : (groupSize > high ? high : groupSize);
}

// The peer: the four passes of the layout over flat arrays: sizes of the
// children (widths, then heights, summed into each row), the rows placed in
// the root, and every element placed in its row.
void LayoutRebuild_Full_PlainLoop(benchmark::State& state)
{
    PeerScene& peer = Peer();
    const int rows = s_Rows;
    const size_t rowCount = static_cast<size_t>(rows);
    std::vector<Sizes> childSizes(kPerRow), rowSizes(rowCount);
    std::vector<float> rowY(rowCount), rowH(rowCount), pos(kPerRow), size(kPerRow);
    for (auto _ : state)
    {
        // Widths: each row's horizontal totals from its children.
        for (int r = 0; r < rows; ++r)
            for (int k = 0; k < kPerRow; ++k)
            {
                const PeerElement& e = peer.elements[size_t(r * kPerRow + k)];
                childSizes[size_t(k)] = {e.size[0][0], e.size[0][1], std::max(e.size[0][2], 1.0f)};
            }
        // Heights: each row's cross totals, then the rows along the root.
        for (int r = 0; r < rows; ++r)
        {
            Sizes h{0, 0, 0};
            for (int k = 0; k < kPerRow; ++k)
            {
                const PeerElement& e = peer.elements[size_t(r * kPerRow + k)];
                h.min = std::max(h.min, e.size[1][0]);
                h.preferred = std::max(h.preferred, e.size[1][1]);
                h.flexible = std::max(h.flexible, std::max(e.size[1][2], 1.0f));
            }
            rowSizes[size_t(r)] = h;
        }
        PlaceMain(rowSizes.data(), rows, kScreenHeight, rowY.data(), rowH.data());
        // Every element along its row, and across it.
        for (int r = 0; r < rows; ++r)
        {
            for (int k = 0; k < kPerRow; ++k)
            {
                const PeerElement& e = peer.elements[size_t(r * kPerRow + k)];
                childSizes[size_t(k)] = {e.size[0][0], e.size[0][1], std::max(e.size[0][2], 1.0f)};
            }
            PlaceMain(childSizes.data(), kPerRow, kScreenWidth, pos.data(), size.data());
            for (int k = 0; k < kPerRow; ++k)
            {
                PeerElement& e = peer.elements[size_t(r * kPerRow + k)];
                const Sizes cross{e.size[1][0], e.size[1][1], std::max(e.size[1][2], 1.0f)};
                e.placed[0] = pos[size_t(k)];
                e.placed[2] = size[size_t(k)];
                e.placed[3] = CrossSize(cross, rowH[size_t(r)]);
                e.placed[1] = kScreenHeight - rowY[size_t(r)] - e.placed[3];
            }
        }
        benchmark::DoNotOptimize(peer.elements.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(peer.elements.size()));
}
BENCHMARK(LayoutRebuild_Full_PlainLoop)->Unit(benchmark::kMicrosecond);

// ---- (c) one pointer over every element

void GraphicRaycast_OnePointer(benchmark::State& state)
{
    using namespace OrvexEngine::EventSystems;
    UiScene& s = Scene();
    Ref<PointerEventRecord> record = zaltro::New<PointerEventRecord>(Ref<EventSystem>());
    record->pointerPosition = kPointer;
    Ref<RaycastResultListOf> results = zaltro::New<RaycastResultListOf>();
    int64_t hits = 0;
    for (auto _ : state)
    {
        results->Clear();
        s.caster->Raycast(record, results);
        hits += results->get_Count();
    }
    state.counters["hits"] = benchmark::Counter(double(hits), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * int64_t(s.drawables.size()));
}
BENCHMARK(GraphicRaycast_OnePointer)->Unit(benchmark::kMicrosecond);

// The peer: every element's depth and flags checked, the point mapped into
// its rectangle's space and tested, the hits sorted deepest first.
void GraphicRaycast_OnePointer_PlainLoop(benchmark::State& state)
{
    PeerScene& peer = Peer();
    std::vector<const PeerElement*> hitList;
    hitList.reserve(peer.elements.size());
    int64_t hits = 0;
    for (auto _ : state)
    {
        hitList.clear();
        for (const PeerElement& e : peer.elements)
        {
            if (e.depth == -1 || !e.receivesRaycasts || e.culled)
                continue;
            const float lx = e.m[0] * kPointer.x + e.m[1] * kPointer.y + e.m[2];
            const float ly = e.m[3] * kPointer.x + e.m[4] * kPointer.y + e.m[5];
            const float x0 = e.x + e.m[2], y0 = e.y + e.m[5];
            if (lx >= x0 && lx <= x0 + e.w && ly >= y0 && ly <= y0 + e.h)
                hitList.push_back(&e);
        }
        std::sort(hitList.begin(), hitList.end(),
                  [](const PeerElement* a, const PeerElement* b) { return a->depth > b->depth; });
        hits += int64_t(hitList.size());
        benchmark::DoNotOptimize(hitList.data());
    }
    state.counters["hits"] = benchmark::Counter(double(hits), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * int64_t(peer.elements.size()));
}
BENCHMARK(GraphicRaycast_OnePointer_PlainLoop)->Unit(benchmark::kMicrosecond);
} // namespace

ORVEX_BENCHMARK_MAIN_WITH_COUNT(s_Rows)
