// Whole frames of sprite renderers through a camera on llvmpipe with the
// sample's sprite shader: where the forward loop chooses instanced draws,
// that render jobs on any number of workers draw the frame a single job
// draws, and that a frame released in jobs gives every reference back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/CameraModule.h"
#include "engine/camera/renderloops/ForwardRenderLoop.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/MaterialShaderLink.h"
#include "engine/shaders/materials/SharedMaterialData.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteRenderNode.h"
#include "engine/sprites/SpriteRenderer.h"
#include "tests/Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "tests/shaders/ShaderTestSupport.h"
#include "tests/shaders/materials/MaterialTestSupport.h"
#include "tests/sprites/SpriteTestSupport.h"
#include "tests/support/BuildTreePath.h"
#include "tests/support/FrameTestFixture.h"
#include "tests/support/SerializeTestUtil.h"
#include "tools/datagen/DataBuilder.h"
#include "tools/datagen/ShaderSource.h"

namespace
{
using namespace frametest;

std::string SpriteShaderSource()
{
    return ReadSourceFile("data/shaders/SpriteDefault.shader");
}

// The sample's sprite shader with its instanced variants taken out.
std::string WithoutInstancedVariants(std::string text)
{
    for (const char* line : {"#! keywords INSTANCING_ON PIXELSNAP_ON\n", "#! keywords INSTANCING_ON\n"})
        if (size_t at = text.find(line); at != std::string::npos)
            text.erase(at, std::strlen(line));
    return text;
}

class SpriteFrameTest : public FrameTest
{
protected:
    static void SetUpTestSuite()
    {
        StartEngine(
            {.jobWorkers = std::nullopt, .startModules = &SpriteRenderer::StartModule, .sourceDir = ORVEX_SOURCE_DIR});
    }
    static void TearDownTestSuite() { StopEngine(); }
    void SetUp() override
    {
        FrameTest::SetUp();
        if (!s_Device)
            return;
        m_Instanced = LoadShader(SpriteShaderSource());
        m_Plain = LoadShader(WithoutInstancedVariants(SpriteShaderSource()));
        ASSERT_TRUE(m_Instanced && m_Instanced->IsSupported() && m_Plain && m_Plain->IsSupported());
        // 4 x 4 white texels at 4 per unit, centred: one unit square. The
        // texels go to the device, so that the sprites show in the frames
        // the tests compare.
        m_Texture->Apply(false, false);
        m_Sprite->Initialize(m_Texture.get(), Rectf(0, 0, 4, 4), Vector2f(0.5f, 0.5f), 0, 0, Vector4f(), false, 4, -1,
                             nullptr, nullptr);
        m_Material = MakeMaterial(m_Instanced);
        MakeOrthographicCamera("Eye", {0, 0, -10});
        // 300 half-transparent sprites overlapping in rows, every third
        // mirrored and every fifth scaled, so that order, colour, mirroring
        // and transforms all show in the frame.
        for (int i = 0; i < 300; ++i)
        {
            const float x = -4.5f + float(i % 30) * 0.31f, y = -4.5f + float(i / 30) * 0.9f;
            GameObject* go = MakeGameObject({x, y, 0});
            if (i % 5 == 0)
                go->GetTransformPtr()->SetLocalScale({1.5f, 0.75f, 1.0f});
            auto* r = static_cast<SpriteRenderer*>(AddComponent(*go, &SpriteRenderer::s_TypeRecord, nullptr, nullptr));
            r->SetMaterialCount(1);
            r->SetMaterialInstanceID(m_Material->GetInstanceID(), 0);
            r->SetSprite(m_Sprite->GetInstanceID());
            r->SetColor(ColorRGBAf(float(i % 3) * 0.5f, float(i % 7) / 6.0f, float(i % 2), 0.5f + float(i % 4) * 0.1f));
            r->SetFlipX(i % 3 == 0);
        }
    }
    void TearDown() override
    {
        FrameTest::TearDown();
        GetForwardRenderLoopSettings() = ForwardRenderLoopSettings();
        GetGlobalShaderPassContext().renderJobsEnabled = false;
        SetDeviceInstancing(m_HadInstancing);
    }

    GameObject* MakeGameObject(const Vector3f& position) { return FrameTest::MakeGameObject("Sprite", position); }
    // One frame; the back buffer read whole.
    std::vector<uint8_t> RenderFrame()
    {
        GetSpriteDrawStats().Reset();
        FrameTest::RenderFrame();
        std::vector<uint8_t> frame;
        EXPECT_TRUE(CaptureFrame(frame));
        return frame;
    }

    Shader* m_Instanced = nullptr;
    Shader* m_Plain = nullptr;
    LivePtr<Texture2D> m_Texture = MakeTexture(4, 4, 0, 0, 4, 4);
    LivePtr<Sprite> m_Sprite = MakeLive<Sprite>();
    Material* m_Material = nullptr;
    bool m_HadInstancing = GetGfxCaps().hasInstancing;
    // Whether the device draws instances: its capability and the shader
    // flag word's bit the render loops follow, refreshed through the list.
    static void SetDeviceInstancing(bool on)
    {
        GraphicsCaps& caps = GetGfxCaps();
        caps.hasInstancing = on;
        caps.shaderCaps = on ? (caps.shaderCaps | 0x800u) : (caps.shaderCaps & ~0x800u);
        GetGlobalCallbacks().instancingSupportChanged.Invoke();
    }
};

// Largest difference of one channel between two frames.
int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int largest = a.size() == b.size() ? 0 : 255;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
    return largest;
}

// The share of pixels whose colour (not only alpha) differs from the black
// background: the tinted sprites cover a good part of the frame.
double ColouredShare(const std::vector<uint8_t>& frame)
{
    size_t coloured = 0;
    for (size_t i = 0; i + 3 < frame.size(); i += 4)
        coloured += (frame[i] | frame[i + 1] | frame[i + 2]) != 0 ? 1 : 0;
    return frame.empty() ? 0.0 : double(coloured) / double(frame.size() / 4);
}

TEST_F(SpriteFrameTest, TheForwardLoopDrawsInstancedOnlyWhereDeviceShaderMaterialAndSettingsAllAllow)
{
    if (!m_HadInstancing)
        GTEST_SKIP() << "the device draws no instances";
    struct Case
    {
        const char* what;
        bool deviceInstancing;
        bool materialVariants;
        bool shaderVariant;
        bool dynamicBatching;
        bool instanced;
    };
    const Case cases[] = {
        {"everything allows it", true, true, true, true, true},
        {"without dynamic batching", true, true, true, false, true},
        {"a device without instancing", false, true, true, true, false},
        {"a material without instancing variants", true, false, true, true, false},
        {"a shader without an instanced variant", true, true, false, true, false},
    };
    std::vector<uint8_t> reference;
    for (const Case& c : cases)
    {
        SetDeviceInstancing(c.deviceInstancing);
        m_Material->SetShader(c.shaderVariant ? m_Instanced : m_Plain);
        m_Material->SetEnableInstancingVariants(c.materialVariants);
        GetForwardRenderLoopSettings().enableDynamicBatching = c.dynamicBatching;
        const std::vector<uint8_t> frame = RenderFrame();
        const SpriteDrawStats& stats = GetSpriteDrawStats();
        if (c.instanced)
        {
            // 300 sprites of one mesh and material: one draw, all instances.
            EXPECT_EQ(stats.instancedNodes.load(), 300u) << c.what;
            EXPECT_EQ(stats.instancedDraws.load(), 1u) << c.what;
            EXPECT_EQ(stats.batchedDraws.load() + stats.singleDraws.load(), 0u) << c.what;
        }
        else
        {
            EXPECT_EQ(stats.instancedNodes.load(), 0u) << c.what;
            EXPECT_EQ(stats.batchedNodes.load(), 300u) << c.what;
        }
        // Every way draws the same picture (within rounding: batches move
        // the vertices on the processor, instances in the shader).
        if (reference.empty())
            reference = frame;
        else
            EXPECT_LE(LargestDifference(frame, reference), 2) << c.what;
    }
    // The picture shows the sprites: their 30 x 10 grid of overlapping unit
    // squares over the 10 x 10 units seen covers most of the frame.
    EXPECT_GT(ColouredShare(reference), 0.5);
}

TEST_F(SpriteFrameTest, RenderJobsOnAnyNumberOfWorkersDrawTheFrameOneJobDraws)
{
    GetGlobalShaderPassContext().renderJobsEnabled = true;
    // Enough jobs for 300 entries to spread over seven workers.
    GetForwardRenderLoopSettings().minItemsPerRenderJob = 16;
    for (bool instancing : {false, true})
    {
        m_Material->SetEnableInstancingVariants(instancing);
        std::vector<uint8_t> reference;
        uint32_t referenceDraws = 0;
        for (int workers : {0, 1, 7})
        {
            ShutdownJobSystem();
            InitializeJobSystem(workers);
            const uint32_t recordedBefore = GetGfxDevice().GetCounters().recordedRenderJobs;
            GetGfxDevice().ResetFrameStats();
            const std::vector<uint8_t> frame = RenderFrame();
            const uint32_t draws = GetGfxDevice().GetFrameStats().drawCalls;
            const uint32_t recorded = GetGfxDevice().GetCounters().recordedRenderJobs - recordedBefore;
            // One job per worker: with one worker or none the job draws
            // here; with seven, seven jobs record and are played in order.
            EXPECT_EQ(recorded, workers > 1 ? uint32_t(workers) : 0u) << workers << " workers";
            if (reference.empty())
            {
                reference = frame;
                referenceDraws = draws;
                continue;
            }
            // The order of the half-transparent sprites shows in every
            // overlap: the same bytes mean the same draws in the same order.
            EXPECT_TRUE(frame == reference) << workers << " workers, instancing " << instancing
                                            << ", largest difference " << LargestDifference(frame, reference);
            if (!instancing)
            {
                EXPECT_GE(draws, referenceDraws) << "each job draws its own batches";
            }
        }
    }
    ShutdownJobSystem();
    InitializeJobSystem(2);
}

TEST_F(SpriteFrameTest, ALongListOutOfOrderAnywhereIsSortedBackToFront)
{
    // A list this long is checked for order in ranges on the workers. Over
    // the fixture's 300 sprites, 4,400 opaque blue ones stand on the centre
    // at the same depth, and one red one nearer the camera, which back to
    // front draws last whatever its place in the scene. With three workers
    // the 4,700 entries are checked in three ranges from entries 0, 1567 and
    // 3134: a red sprite at entry 1566 is out of order only against the
    // first entry of the second range.
    ShutdownJobSystem();
    InitializeJobSystem(3);
    struct Case
    {
        const char* what;
        int redEntry;
    };
    const Case cases[] = {
        {"first of the centre's sprites", 300},
        {"last before a range starts", 1566},
        {"already last", 4699},
    };
    std::vector<GameObject*> added;
    for (const Case& c : cases)
    {
        for (GameObject* go : added)
        {
            m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), go));
            DestroyObjectWithChecks(go);
        }
        added.clear();
        for (int entry = 300; entry < 4700; ++entry)
        {
            const bool red = entry == c.redEntry;
            GameObject* go = MakeGameObject({0, 0, red ? -1.0f : 0.0f});
            added.push_back(go);
            auto* r = static_cast<SpriteRenderer*>(AddComponent(*go, &SpriteRenderer::s_TypeRecord, nullptr, nullptr));
            r->SetMaterialCount(1);
            r->SetMaterialInstanceID(m_Material->GetInstanceID(), 0);
            r->SetSprite(m_Sprite->GetInstanceID());
            r->SetColor(red ? ColorRGBAf(1, 0, 0, 1) : ColorRGBAf(0, 0, 1, 1));
        }
        const std::vector<uint8_t> frame = RenderFrame();
        const size_t centre = (size_t(kBackBufferSize / 2) * kBackBufferSize + kBackBufferSize / 2) * 4;
        EXPECT_GE(frame[centre], 250) << c.what;
        EXPECT_LE(frame[centre + 2], 5) << c.what;
    }
    ShutdownJobSystem();
    InitializeJobSystem(2);
}

TEST_F(SpriteFrameTest, AFrameOfThousandsOfSpritesOnWorkersGivesEveryReferenceBack)
{
    // 2700 sprites in all: enough nodes that the queue is released in jobs.
    ShutdownJobSystem();
    InitializeJobSystem(3);
    std::vector<SpriteRenderer*> renderers;
    for (int i = 0; i < 2400; ++i)
    {
        GameObject* go = MakeGameObject({-4.8f + float(i % 60) * 0.16f, -4.8f + float(i / 60) * 0.24f, 0});
        auto* r = static_cast<SpriteRenderer*>(AddComponent(*go, &SpriteRenderer::s_TypeRecord, nullptr, nullptr));
        r->SetMaterialCount(1);
        r->SetMaterialInstanceID(m_Material->GetInstanceID(), 0);
        r->SetSprite(m_Sprite->GetInstanceID());
        r->SetColor(ColorRGBAf(float(i % 2), 0.5f, 1.0f, 0.5f));
        renderers.push_back(r);
    }
    // The first frame builds the sprite's render data and the renderers' sheets.
    RenderFrame();
    const SpriteRenderData& rd = m_Sprite->GetRenderData();
    ASSERT_NE(rd.PeekMeshData(), nullptr);
    ASSERT_NE(rd.PeekMeshBuffers(), nullptr);
    ASSERT_NE(m_Material->GetSharedMaterialData(), nullptr);
    const int32_t meshRefs = rd.PeekMeshData()->refCount.load();
    const int32_t bufferRefs = rd.PeekMeshBuffers()->refCount.load();
    const int materialRefs = m_Material->GetSharedMaterialData()->GetRefCount();
    std::vector<int> sheetRefs;
    for (SpriteRenderer* r : renderers)
        sheetRefs.push_back(r->GetPropertySheet() ? r->GetPropertySheet()->GetRefCount() : 0);
    // Every node of the second frame took one reference on each record it
    // used; all of them are back once the frame is done.
    RenderFrame();
    const SpriteDrawStats& stats = GetSpriteDrawStats();
    EXPECT_EQ(stats.batchedNodes.load() + stats.instancedNodes.load() + stats.singleDraws.load(), 2700u);
    EXPECT_EQ(rd.PeekMeshData()->refCount.load(), meshRefs);
    EXPECT_EQ(rd.PeekMeshBuffers()->refCount.load(), bufferRefs);
    EXPECT_EQ(m_Material->GetSharedMaterialData()->GetRefCount(), materialRefs);
    for (size_t i = 0; i < renderers.size(); ++i)
        EXPECT_EQ(renderers[i]->GetPropertySheet() ? renderers[i]->GetPropertySheet()->GetRefCount() : 0, sheetRefs[i])
            << "renderer " << i;
    ShutdownJobSystem();
    InitializeJobSystem(2);
}
TEST_F(SpriteFrameTest, LongBatchesWrittenAheadInJobsDrawWhatTheyDrawWrittenInPlace)
{
    // 14,000 small sprites over the fixture's 300: a batch holds 32,000
    // indices (5,333 quads), so the frame is three batches of 5,333, 5,333
    // and 3,634 nodes. On workers each is written in jobs, the second while
    // the first is drawn and the third while the second is; without workers
    // every batch is written in place when its turn comes.
    m_Material->SetEnableInstancingVariants(false);
    for (int i = 0; i < 14000; ++i)
    {
        GameObject* go = MakeGameObject({-4.9f + float(i % 140) * 0.07f, -4.9f + float(i / 140) * 0.098f, 0});
        go->GetTransformPtr()->SetLocalScale({0.12f, 0.12f, 1.0f});
        auto* r = static_cast<SpriteRenderer*>(AddComponent(*go, &SpriteRenderer::s_TypeRecord, nullptr, nullptr));
        r->SetMaterialCount(1);
        r->SetMaterialInstanceID(m_Material->GetInstanceID(), 0);
        r->SetSprite(m_Sprite->GetInstanceID());
        r->SetColor(ColorRGBAf(float(i % 5) * 0.25f, float(i % 3) * 0.5f, float(i % 7) / 6.0f, 0.75f));
        r->SetFlipY(i % 4 == 0);
    }
    struct Case
    {
        const char* what;
        int workers;
        bool batching;
    };
    const Case cases[] = {
        {"written in place", 0, true},
        {"written in jobs and ahead", 3, true},
        {"one draw per sprite", 3, false},
    };
    std::vector<uint8_t> reference;
    for (const Case& c : cases)
    {
        ShutdownJobSystem();
        InitializeJobSystem(c.workers);
        GetForwardRenderLoopSettings().enableDynamicBatching = c.batching;
        const std::vector<uint8_t> frame = RenderFrame();
        const SpriteDrawStats& stats = GetSpriteDrawStats();
        if (c.batching)
        {
            EXPECT_EQ(stats.batchedDraws.load(), 3u) << c.what;
            EXPECT_EQ(stats.batchedNodes.load(), 14300u) << c.what;
        }
        else
            EXPECT_EQ(stats.singleDraws.load(), 14300u) << c.what;
        if (reference.empty())
        {
            reference = frame;
            continue;
        }
        // The half-transparent sprites overlap: the same bytes mean the same
        // geometry drawn in the same order. Single draws move the vertices in
        // the shader, batches on the processor: within rounding.
        EXPECT_LE(LargestDifference(frame, reference), c.batching ? 0 : 2) << c.what;
    }
    EXPECT_GT(ColouredShare(reference), 0.5);
    ShutdownJobSystem();
    InitializeJobSystem(2);
}

TEST_F(SpriteFrameTest, HidingOneOfThreeOverlappingSpritesKeepsTheOthersInTheirOrder)
{
    // Three opaque unit squares of one sorting layer, order and depth, red,
    // green and blue, made in that order, so that each draws over the ones
    // made before it. They stand at x -0.3, 0 and 0.3, in front of the
    // fixture's sprites (z -1, nearer the camera), and overlap on the
    // screen's middle row: at x -0.35 red and green (blue starts at -0.2),
    // at 0 all three, at 0.35 green and blue (red ends at 0.2). One hidden
    // leaves the other two drawing in their order: the later one on top.
    struct Case
    {
        const char* what;
        int hidden;
        bool gameObject;               // its game object deactivated, else its renderer disabled
        int atLeft, atMiddle, atRight; // the colour on top: 0 red, 1 green, 2 blue
    };
    const Case cases[] = {
        {"nothing hidden", -1, false, 1, 2, 2},
        {"the middle one's renderer disabled", 1, false, 0, 2, 2},
        {"the middle one's object deactivated", 1, true, 0, 2, 2},
        {"the first one's renderer disabled", 0, false, 1, 2, 2},
        {"the first one's object deactivated", 0, true, 1, 2, 2},
        {"the last one's renderer disabled", 2, false, 1, 1, 1},
    };
    const ColorRGBAf colours[3] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 1, 1)};
    const Vector3f places[3] = {{-0.3f, 0, -1}, {0, 0, -1}, {0.3f, 0, -1}};
    // The colour on top at x units right of the middle, on the middle row
    // (the back buffer spans the camera's 10 units): 0 red, 1 green, 2 blue.
    auto topAt = [](const std::vector<uint8_t>& frame, float x)
    {
        const int px = int((x + 5.0f) / 10.0f * float(kBackBufferSize));
        const uint8_t* p = &frame[(size_t(kBackBufferSize / 2) * kBackBufferSize + size_t(px)) * 4];
        for (int k = 0; k < 3; ++k)
            if (p[k] > 200 && p[(k + 1) % 3] < 50 && p[(k + 2) % 3] < 50)
                return k;
        return -1;
    };
    for (const Case& c : cases)
    {
        GameObject* objects[3] = {};
        for (int i = 0; i < 3; ++i)
        {
            objects[i] = MakeGameObject(places[i]);
            auto* r = static_cast<SpriteRenderer*>(
                AddComponent(*objects[i], &SpriteRenderer::s_TypeRecord, nullptr, nullptr));
            r->SetMaterialCount(1);
            r->SetMaterialInstanceID(m_Material->GetInstanceID(), 0);
            r->SetSprite(m_Sprite->GetInstanceID());
            r->SetColor(colours[i]);
        }
        const std::vector<uint8_t> before = RenderFrame();
        EXPECT_EQ(topAt(before, 0.0f), 2) << c.what << ": blue on top before";
        if (c.hidden >= 0 && c.gameObject)
            objects[c.hidden]->SetActive(false);
        else if (c.hidden >= 0)
            objects[c.hidden]->QueryComponent<SpriteRenderer>()->SetEnabled(false);
        const std::vector<uint8_t> frame = RenderFrame();
        EXPECT_EQ(topAt(frame, -0.35f), c.atLeft) << c.what;
        EXPECT_EQ(topAt(frame, 0.0f), c.atMiddle) << c.what;
        EXPECT_EQ(topAt(frame, 0.35f), c.atRight) << c.what;
        for (GameObject* go : objects)
        {
            m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), go));
            DestroyObjectWithChecks(go);
        }
    }
}
} // namespace
