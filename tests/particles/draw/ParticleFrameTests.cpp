// Whole frames of particle systems through an orthographic camera on
// llvmpipe with the sample's alpha-blended particle shader: the quads land
// where the particles are, in their colour, over the clear colour.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraManager.h"
#include "engine/camera/CameraModule.h"
#include "engine/camera/renderloops/ForwardRenderLoop.h"
#include "engine/core/jobs/JobSystem.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/meshes/renderers/MeshRenderer.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleModuleSet.h"
#include "engine/particles/ParticleStorage.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/particles/ParticlesModule.h"
#include "engine/particles/geometry/ParticleGeometry.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/MaterialShaderLink.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TexturesModule.h"
#include "tests/Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "tests/shaders/ShaderTestSupport.h"
#include "tests/shaders/materials/MaterialTestSupport.h"
#include "tests/support/BuildTreePath.h"
#include "tests/support/FrameTestFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SerializeTestUtil.h"
#include "tools/datagen/DataBuilder.h"
#include "tools/datagen/ShaderSource.h"

namespace
{
using namespace frametest;

std::string ShaderText()
{
    std::string t = ReadSourceFile("data/shaders/ParticlesAlphaBlended.shader");
    // The frames check where the quads land and in which colour: the texture
    // lookup is taken out, leaving the vertex colour.
    const std::string lookup = "texture2D(_MainTex, v_uv) * v_color";
    if (size_t at = t.find(lookup); at != std::string::npos)
        t.replace(at, lookup.size(), "v_color");
    return t;
}

void RegisterParticleModules()
{
    RegisterParticlesModule();
    RegisterTextureClasses();
    // Material textures bind through the textures module.
    RegisterTexturesModule();
}

class ParticleFrameTest : public FrameTest
{
protected:
    static void SetUpTestSuite()
    {
        StartEngine({.jobWorkers = 2,
                     .registerModules = &RegisterParticleModules,
                     .startModules = &ParticleSystemRenderer::StartModule,
                     .builtinTextures = true,
                     .sourceDir = ORVEX_SOURCE_DIR});
    }
    static void TearDownTestSuite() { StopEngine(); }
    void SetUp() override
    {
        FrameTest::SetUp();
        if (!s_Device)
            return;
        Shader* shader = LoadShader(ShaderText());
        ASSERT_TRUE(shader && shader->IsSupported());
        m_Material = MakeMaterial(shader);
        MakeOrthographicCamera("Eye", {0, 0, -10});
    }
    // A system that bursts `count` red particles of size 2 at its origin, standing still.
    ParticleSystem& MakeSystem(const Vector3f& position, uint16_t renderMode, float speed = 0.0f, float count = 1.0f,
                               const ColorRGBAf& color = ColorRGBAf(1, 0, 0, 1))
    {
        GameObject* go = MakeGameObject("Effect", position);
        auto* ps = static_cast<ParticleSystem*>(AddComponent(*go, &ParticleSystem::s_TypeRecord, nullptr, nullptr));
        auto* r = go->QueryComponent<ParticleSystemRenderer>(); // brought along by the system
        r->SetMaterialCount(1);
        r->SetMaterialInstanceID(m_Material->GetInstanceID(), 0);
        r->GetSettings().renderMode = renderMode;
        r->GetSettings().maxParticleSize = 10.0f;
        ps->GetSettings().autoRandomSeed = false;
        ParticleModuleSet& m = ps->GetModules();
        m.shape.enabled = false;
        m.initial.startSpeed.SetMode(kMinMaxCurveConstant, speed);
        m.initial.startSize.SetMode(kMinMaxCurveConstant, 2.0f);
        m.initial.startColor.maxColor = color;
        m.emission.rateOverTime.SetMode(kMinMaxCurveConstant, 0.0f);
        m.emission.burstCount = 1;
        m.emission.bursts[0].countCurve.SetMode(kMinMaxCurveConstant, count);
        ps->Play();
        ps->Update(0, 0, 0.02f);
        ps->Update(0, 0, 0.02f);
        ps->CompleteUpdate();
        return *ps;
    }
    std::vector<uint8_t> RenderFrame()
    {
        FrameTest::RenderFrame();
        std::vector<uint8_t> frame;
        EXPECT_TRUE(CaptureFrame(frame));
        return frame;
    }
    static const uint8_t* Pixel(const std::vector<uint8_t>& f, int x, int y)
    {
        return &f[size_t((y * kBackBufferSize + x) * 4)];
    }

    Material* m_Material = nullptr;
};
} // namespace

TEST_F(ParticleFrameTest, ABillboardCoversItsSizeAroundTheParticle)
{
    // 64 pixels over 10 units: 6.4 a unit. A quad of 2 units at x = 2 spans
    // pixels 38.4 to 51.2 across and 25.6 to 38.4 up.
    MakeSystem({2, 0, 0}, kParticleRenderBillboard);
    const std::vector<uint8_t> f = RenderFrame();
    const struct
    {
        int x, y;
        bool red;
    } probes[] = {{44, 32, true},  {40, 27, true},  {50, 37, true},  {36, 32, false}, {53, 32, false},
                  {44, 24, false}, {44, 40, false}, {10, 10, false}, {32, 32, false}};
    for (const auto& p : probes)
    {
        const uint8_t* c = Pixel(f, p.x, p.y);
        if (p.red)
        {
            EXPECT_GE(c[0], 250) << p.x << "," << p.y;
            EXPECT_LE(c[1], 5) << p.x << "," << p.y;
        }
        else
            EXPECT_LE(c[0] + c[1] + c[2], 3) << p.x << "," << p.y;
    }
}

// An emitter in its own space moved after the particle update (by a script's
// LateUpdate, say) draws where it stands when the camera renders: the quad
// around x = -2 spans pixels 12.8 to 25.6 across, and nothing is left at x = 2.
TEST_F(ParticleFrameTest, AnEmitterMovedAfterTheUpdateDrawsWhereItIsNow)
{
    ParticleSystem& ps = MakeSystem({2, 0, 0}, kParticleRenderBillboard);
    // A first frame makes the renderer visible (which starts the system again).
    EXPECT_GE(Pixel(RenderFrame(), 44, 32)[0], 250);
    ps.GetGameObject().GetTransformPtr()->SetPosition({-2, 0, 0});
    const std::vector<uint8_t> f = RenderFrame();
    for (const auto& [x, y] : {std::pair{19, 32}, std::pair{14, 27}, std::pair{24, 37}})
    {
        EXPECT_GE(Pixel(f, x, y)[0], 250) << x << "," << y;
        EXPECT_LE(Pixel(f, x, y)[1], 5) << x << "," << y;
    }
    for (const auto& [x, y] : {std::pair{44, 32}, std::pair{28, 32}})
        EXPECT_LE(Pixel(f, x, y)[0] + Pixel(f, x, y)[1] + Pixel(f, x, y)[2], 3) << x << "," << y;
}

TEST_F(ParticleFrameTest, AMaterialWithoutATextureDrawsWithTheShadersDefault)
{
    // The shader as the sample ships it, texture lookup included; the
    // material sets no "_MainTex", so the lookup reads the declared default
    // "white" and the quad shows its vertex colour.
    Shader* textured = LoadShader(ReadSourceFile("data/shaders/ParticlesAlphaBlended.shader"));
    ASSERT_TRUE(textured && textured->IsSupported());
    m_Material = MakeMaterial(textured);
    MakeSystem({2, 0, 0}, kParticleRenderBillboard);
    const std::vector<uint8_t> f = RenderFrame();
    for (const auto& [x, y] : {std::pair{44, 32}, std::pair{40, 27}, std::pair{50, 37}})
    {
        EXPECT_GE(Pixel(f, x, y)[0], 250) << x << "," << y;
        EXPECT_LE(Pixel(f, x, y)[1], 5) << x << "," << y;
    }
    EXPECT_LE(Pixel(f, 36, 32)[0], 3);
}

// Render mode "none" with trails: the ribbon is drawn, the particle is not.
// One red particle of size 2 from x = -3 at 5 units a second along x for 0.6 s
// leaves points from -3 to 0 (ribbon 2 wide, pixels 12.8 to 32 across and
// 25.6 to 38.4 up); its quad would have covered x from -1 to 1 (25.6 to 38.4).
TEST_F(ParticleFrameTest, ATrailDrawsInRenderModeNone)
{
    ParticleSystem& ps = MakeSystem({-3, 0, 0}, kParticleRenderNone);
    TrailModule& trail = ps.GetModules().trail;
    trail.enabled = true;
    trail.minVertexDistance = 0.0f;
    ps.GetSettings().moveWithTransform = kParticleSpaceWorld;
    // Emitted again, now with its trail.
    ps.Stop(0);
    ps.Play();
    ps.Update(0, 0, 0.02f);
    ParticleStorage& p = ps.GetStorage();
    ASSERT_EQ(p.Count(), 1u);
    ASSERT_NEAR(p.Get(kParticlePositionX)[0], -3.0f, 1e-3f);
    p.Get(kParticleVelocityX)[0] = 5.0f;
    p.Get(kParticleVelocityZ)[0] = 0.0f;
    for (int i = 0; i < 6; ++i)
        ps.Update(0, 0, 0.1f);
    ps.CompleteUpdate();
    ASSERT_NEAR(p.Get(kParticlePositionX)[0], 0.0f, 1e-3f);
    const std::vector<uint8_t> f = RenderFrame();
    for (int x : {16, 22, 28})
    {
        EXPECT_GE(Pixel(f, x, 32)[0], 120) << x;
        EXPECT_LE(Pixel(f, x, 32)[1], 5) << x;
    }
    // Past the head, where only the quad would reach, and beside the ribbon.
    for (const auto& [x, y] : {std::pair{35, 32}, std::pair{37, 36}, std::pair{22, 42}, std::pair{8, 32}})
        EXPECT_LE(Pixel(f, x, y)[0], 3) << x << "," << y;
}

TEST_F(ParticleFrameTest, CustomStreamsDrawTheSameQuad)
{
    // Position, Color, UV0 and the centre packed after it: the quad lands as
    // with the built-in layout.
    ParticleSystem& ps = MakeSystem({2, 0, 0}, kParticleRenderBillboard);
    auto* r = ps.GetGameObject().QueryComponent<ParticleSystemRenderer>();
    const uint8_t streams[] = {kParticleStreamPosition, kParticleStreamColor, kParticleStreamUV0, 10};
    r->SetStreams(streams, 4);
    r->SetUseCustomVertexStreams(true);
    const std::vector<uint8_t> f = RenderFrame();
    EXPECT_GE(Pixel(f, 44, 32)[0], 250);
    EXPECT_GE(Pixel(f, 40, 27)[0], 250);
    EXPECT_LE(Pixel(f, 36, 32)[0], 3);
    EXPECT_LE(Pixel(f, 53, 32)[0], 3);
}

// Three billboard systems of 5, 17 and no particles: the first two share
// one chunk, the first from byte 0 (8 quads of four 36-byte vertices: 1152
// bytes), the second from byte 1152 (20 quads), with the quad indices of the
// larger one (20 x 6 = 120) after no mesh indices; 32 + 80 = 112 vertices in
// all. The third draws nothing. Red stands at x = -2 (pixels 12.8 to 25.6
// across), green at x = 2 (38.4 to 51.2), both from that one chunk.
TEST_F(ParticleFrameTest, TheCamerasSystemsShareOneChunkEachFromItsOwnFirstVertex)
{
    ParticleSystem& a = MakeSystem({-2, 0, 0}, kParticleRenderBillboard, 0.0f, 5.0f);
    ParticleSystem& b = MakeSystem({2, 0, 0}, kParticleRenderBillboard, 0.0f, 17.0f, ColorRGBAf(0, 1, 0, 1));
    ParticleSystem& c = MakeSystem({0, 3, 0}, kParticleRenderBillboard, 0.0f, 0.0f);
    ASSERT_EQ(a.GetParticleCount(), 5u);
    ASSERT_EQ(b.GetParticleCount(), 17u);
    ASSERT_EQ(c.GetParticleCount(), 0u);
    // Drawn straight, and by a render job per system (three asked for two
    // items give one item each) whose recordings draw the real device's chunk.
    ForwardRenderLoopSettings& settings = GetForwardRenderLoopSettings();
    const ForwardRenderLoopSettings saved = settings;
    for (int32_t jobs : {1, 3})
    {
        settings.renderJobCount = jobs;
        settings.minItemsPerRenderJob = 1;
        const std::vector<uint8_t> f = RenderFrame();
        EXPECT_GE(Pixel(f, 19, 32)[0], 250) << jobs;
        EXPECT_LE(Pixel(f, 19, 32)[1], 5) << jobs;
        EXPECT_GE(Pixel(f, 44, 32)[1], 250) << jobs;
        EXPECT_LE(Pixel(f, 44, 32)[0], 5) << jobs;
        EXPECT_LE(Pixel(f, 32, 32)[0] + Pixel(f, 32, 32)[1], 3) << jobs;
    }
    settings = saved;

    auto geometryOf = [](ParticleSystem& ps)
    { return ps.GetGameObject().QueryComponent<ParticleSystemRenderer>()->GetFrameGeometry(); };
    const ParticleGeometryJobData* ga = geometryOf(a);
    const ParticleGeometryJobData* gb = geometryOf(b);
    ASSERT_TRUE(ga && gb);
    EXPECT_EQ(geometryOf(c), nullptr);
    EXPECT_EQ(ga->chunk.chunkIndex, gb->chunk.chunkIndex);
    EXPECT_EQ(ga->chunk.frameId, gb->chunk.frameId);
    EXPECT_EQ(ga->firstVertexByte, 0u);
    EXPECT_EQ(gb->firstVertexByte, 1152u);
    EXPECT_EQ(ga->firstIndexByte, 0u);
    EXPECT_EQ(gb->firstIndexByte, 0u);
    const DynamicVBOChunkInfo* info = GetGfxDevice().GetDynamicVBO().GetChunkInfo(ga->chunk, false);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->stride, 36u);
    EXPECT_EQ(info->vertexCount, 112u);
    EXPECT_EQ(info->indexCount, 120u);
}

// The geometry a camera scheduled for a renderer is job memory of that frame.
// A renderer that no camera culls again (its system stopped and emptied, its
// emitter carried out of view, its object switched off) gives it back with
// the next frame's particle update all the same: after five frames of the
// player's order (particle update, cameras, allocator maintenance) the job
// memory is what it was before the system was drawn, and the allocator has
// not reported blocks more than four frames old.
TEST_F(ParticleFrameTest, GeometryOfARendererNoCameraCullsAgainGoesWithTheNextUpdate)
{
    const struct
    {
        const char* name;
        void (*change)(ParticleSystem&);
    } cases[] = {
        {"stopped and emptied", [](ParticleSystem& ps) { ps.Stop(0); }},
        // 64 pixels over 10 units: x = 100 is far right of the view.
        {"carried out of view",
         [](ParticleSystem& ps) {
             ps.GetGameObject().GetTransformPtr()->SetPosition({100, 0, 0});
         }},
        {"switched off", [](ParticleSystem& ps) { ps.GetGameObject().Deactivate(); }},
    };
    auto liveJobBlocks = [] { return MemoryManagerInstance().GetLabelStatistics(kMemTempJobAlloc).count; };
    // Frames of 0.02 s: the update moves the renderer's bounds with the emitter.
    ParticleHostServices& host = GetParticleHostServices();
    const ParticleHostServices saved = host;
    host.deltaTime = host.unscaledDeltaTime = [] { return 0.02f; };
    // Blocks older tests left behind (none are expected) are reported here,
    // before the capture below, not taken for this test's.
    for (int frame = 0; frame <= 4; ++frame)
        MemoryManagerInstance().FrameMaintenance(false);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystem& ps = MakeSystem({2, 0, 0}, kParticleRenderBillboard);
        auto* renderer = ps.GetGameObject().QueryComponent<ParticleSystemRenderer>();
        const int64_t before = liveJobBlocks();
        EXPECT_GE(Pixel(RenderFrame(), 44, 32)[0], 250);
        ASSERT_NE(renderer->GetFrameGeometry(), nullptr);
        EXPECT_GT(liveJobBlocks(), before);
        MemoryManagerInstance().FrameMaintenance(false);
        c.change(ps);
        LogCapture log;
        for (int frame = 0; frame < 5; ++frame)
        {
            ParticleSystemsBeginUpdate();
            ParticleSystemsEndUpdate();
            EXPECT_LE(Pixel(RenderFrame(), 44, 32)[0], 5) << "frame " << frame;
            MemoryManagerInstance().FrameMaintenance(false);
        }
        EXPECT_EQ(renderer->GetFrameGeometry(), nullptr);
        EXPECT_EQ(liveJobBlocks(), before);
        EXPECT_EQ(log.Take().find("more than 4 frames old"), std::string::npos) << log.Take();
    }
    host = saved;
}

// A mesh system and a billboard system in one chunk: the mesh's indices come
// first (3 particles x 6 indices of the square, 36 bytes), the billboards'
// shared quad indices after them (4 quads of the 2 particles: 24), 42 in all.
TEST_F(ParticleFrameTest, QuadIndicesFollowTheMeshSystemsIndicesInTheChunk)
{
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    const Vector3f corners[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(mesh->SetVertices(corners, 4));
    ASSERT_TRUE(mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles));
    ParticleSystem& meshes = MakeSystem({-2, 0, 0}, kParticleRenderMesh, 0.0f, 3.0f);
    auto* r = meshes.GetGameObject().QueryComponent<ParticleSystemRenderer>();
    r->SetMeshID(0, mesh->GetInstanceID());
    r->GetSettings().renderAlignment = kParticleAlignWorld;
    ParticleSystem& quads = MakeSystem({2, 0, 0}, kParticleRenderBillboard, 0.0f, 2.0f, ColorRGBAf(0, 1, 0, 1));
    const std::vector<uint8_t> f = RenderFrame();
    EXPECT_GE(Pixel(f, 19, 32)[0], 250);
    EXPECT_GE(Pixel(f, 44, 32)[1], 250);
    const ParticleGeometryJobData* gm = r->GetFrameGeometry();
    const ParticleGeometryJobData* gq =
        quads.GetGameObject().QueryComponent<ParticleSystemRenderer>()->GetFrameGeometry();
    ASSERT_TRUE(gm && gq);
    EXPECT_EQ(gm->chunk.chunkIndex, gq->chunk.chunkIndex);
    EXPECT_EQ(gm->firstVertexByte, 0u);
    EXPECT_EQ(gm->firstIndexByte, 0u);
    EXPECT_EQ(gq->firstIndexByte, 36u);
    EXPECT_EQ(gq->firstVertexByte % 36u, 0u);
    const DynamicVBOChunkInfo* info = GetGfxDevice().GetDynamicVBO().GetChunkInfo(gm->chunk, false);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->indexCount, 42u);
    Object::DestroyObject(mesh);
}

TEST_F(ParticleFrameTest, MeshParticlesDrawTheirMeshMovedAndSized)
{
    // A unit square in the xy plane: drawn at a particle of size 2 at x = -2
    // it covers pixels 12.8 to 25.6 across and 25.6 to 38.4 up.
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    const Vector3f corners[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(mesh->SetVertices(corners, 4));
    ASSERT_TRUE(mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles));
    ParticleSystem& ps = MakeSystem({-2, 0, 0}, kParticleRenderMesh);
    auto* r = ps.GetGameObject().QueryComponent<ParticleSystemRenderer>();
    r->SetMeshID(0, mesh->GetInstanceID());
    r->GetSettings().renderAlignment = kParticleAlignWorld;
    const std::vector<uint8_t> f = RenderFrame();
    EXPECT_GE(Pixel(f, 19, 32)[0], 250);
    EXPECT_GE(Pixel(f, 14, 27)[0], 250);
    EXPECT_GE(Pixel(f, 24, 37)[0], 250);
    EXPECT_LE(Pixel(f, 10, 32)[0], 3);
    EXPECT_LE(Pixel(f, 28, 32)[0], 3);
    EXPECT_LE(Pixel(f, 19, 41)[0], 3);
    Object::DestroyObject(mesh);
}

TEST_F(ParticleFrameTest, StretchedQuadsAreLongerAlongTheirVelocity)
{
    // Moving along +x at 10 per second: the quad runs 2 x 2 = 4 units back
    // along x from the particle and 2 units across.
    ParticleSystem& ps = MakeSystem({0, 0, 0}, kParticleRenderStretch, 10.0f);
    ASSERT_EQ(ps.GetParticleCount(), 1u);
    ps.GetModules().initial.startSpeed.SetMode(kMinMaxCurveConstant, 10.0f);
    ParticleStorage& s = ps.GetStorage();
    s.Get(kParticlePositionX)[0] = 2.0f;
    s.Get(kParticlePositionY)[0] = 0.0f;
    s.Get(kParticleVelocityX)[0] = 10.0f;
    s.Get(kParticleVelocityY)[0] = s.Get(kParticleVelocityZ)[0] = 0.0f;
    ps.UpdateBounds();
    ps.CompleteUpdate();
    const std::vector<uint8_t> f = RenderFrame();
    int across = 0, along = 0;
    for (int x = 0; x < kBackBufferSize; ++x)
        along += Pixel(f, x, 32)[0] > 128;
    for (int y = 0; y < kBackBufferSize; ++y)
        across += Pixel(f, 38, y)[0] > 128;
    EXPECT_NEAR(along, 26, 2);  // 4 units
    EXPECT_NEAR(across, 13, 2); // 2 units
}

namespace
{
Texture2D* MakeTexture(int width, int height)
{
    Texture2D* t = CreateObjectFromCode<Texture2D>();
    t->InitTexture(width, height, kTexFormatRGBA32, 0, 1, 1);
    return t;
}

Sprite* MakeSprite(Texture2D* texture, const Rectf& rect, const Vector2f& pivot)
{
    Sprite* s = CreateObjectFromCode<Sprite>();
    s->Initialize(texture, rect, pivot, 0, 0, Vector4f(), false, 100, -1, nullptr, nullptr);
    return s;
}
} // namespace

TEST_F(ParticleFrameTest, SpriteFramesBuildTheirRecordsAndLendTheirTexture)
{
    // A 64 x 32 texture: frame A (0, 0, 16, 16) pivot centred, frame B
    // (16, 0, 32, 16) pivot at its corner: [x/W, y/H, (x+w)/W, (y+h)/H,
    // 0.5 - pivot, w / w0, h / w0].
    Texture2D* sheet = MakeTexture(64, 32);
    Texture2D* other = MakeTexture(8, 8);
    Sprite* a = MakeSprite(sheet, Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f));
    Sprite* b = MakeSprite(sheet, Rectf(16, 0, 32, 16), Vector2f(0.0f, 0.0f));
    Sprite* elsewhere = MakeSprite(other, Rectf(0, 0, 8, 8), Vector2f(0.5f, 0.5f));
    ParticleSystem& ps = MakeSystem({0, 0, 0}, kParticleRenderBillboard);
    auto* r = ps.GetGameObject().QueryComponent<ParticleSystemRenderer>();
    UVModule& uv = ps.GetModules().uv;
    uv.enabled = true;
    uv.mode = 1;
    uv.sprites.clear();
    for (Sprite* s : {a, b})
        uv.sprites.push_back({s->GetInstanceID()});
    uv.UpdateSpriteTable(*r);
    ASSERT_EQ(uv.GetSpriteTable().size(), 2u);
    const float want[2][8] = {{0, 0, 0.25f, 0.5f, 0, 0, 1, 1}, {0.25f, 0, 0.75f, 0.5f, 0.5f, 0.5f, 2, 1}};
    for (int i = 0; i < 2; ++i)
    {
        const ParticleSpriteRecord& rec = uv.GetSpriteTable()[size_t(i)];
        const float got[8] = {rec.u0, rec.v0, rec.u1, rec.v1, rec.pivotX, rec.pivotY, rec.scaleX, rec.scaleY};
        for (int k = 0; k < 8; ++k)
            EXPECT_FLOAT_EQ(got[k], want[i][k]) << i << " " << k;
    }
    EXPECT_FLOAT_EQ(uv.FrameCount(), 2.0f);
    FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    TextureID id;
    int32_t dimension = 0;
    ASSERT_TRUE(r->GetWritablePropertySheet()->GetTexture(mainTex, &id, &dimension));
    EXPECT_EQ(id, sheet->GetTextureID());

    // A frame of another texture: every frame shows the first sprite.
    uv.sprites.push_back({elsewhere->GetInstanceID()});
    uv.UpdateSpriteTable(*r);
    ASSERT_EQ(uv.GetSpriteTable().size(), 3u);
    for (const ParticleSpriteRecord& rec : uv.GetSpriteTable())
        EXPECT_FLOAT_EQ(rec.u1, 0.25f);

    // No sprite that resolves: one empty record, and the texture is taken off.
    uv.sprites.clear();
    uv.sprites.push_back({0});
    uv.UpdateSpriteTable(*r);
    ASSERT_EQ(uv.GetSpriteTable().size(), 1u);
    EXPECT_EQ(uv.GetSpriteTable()[0].u1, 0.0f);
    EXPECT_EQ(uv.GetSpriteTable()[0].scaleX, 1.0f);
    EXPECT_FALSE(r->GetWritablePropertySheet()->GetTexture(mainTex, &id, &dimension));

    for (Object* o : std::initializer_list<Object*>{a, b, elsewhere, sheet, other})
        Object::DestroyObject(o);
}

// A mesh renderer's shape colours its particles by the renderer's material of
// each sub-mesh: a material with no "_Color" whose "_TintColor" reads
// (0.5, 0.5, 0.5, 1) gives (128, 128, 128, 255) (0.5 x 255 = 127.5, rounded),
// and a white particle starting on the mesh (which has no vertex colours)
// takes that colour; a material with neither gives white; with the mesh
// colours off every sub-mesh is white.
TEST_F(ParticleFrameTest, AMeshRenderersShapeColoursParticlesByItsMaterials)
{
    std::string text = ShaderText();
    const std::string mainTex = "#! property _MainTex texture white \"Particle Texture\"\n";
    const size_t at = text.find(mainTex);
    ASSERT_NE(at, std::string::npos);
    text.insert(at + mainTex.size(), "#! property _TintColor color 0.5 0.5 0.5 1 \"Tint\"\n");
    Shader* tinted = LoadShader(text);
    ASSERT_NE(tinted, nullptr);
    Material* tint = Material::CreateMaterial(tinted, 0);

    Mesh* mesh = CreateObjectFromCode<Mesh>();
    const Vector3f corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    ASSERT_TRUE(mesh->SetVertices(corners, 3));
    const uint32_t tri[3] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(tri, 3, 0, kPrimitiveTriangles));
    GameObject* holder = MakeGameObject("Surface", {0, 0, 0});
    auto* surface = static_cast<MeshRenderer*>(AddComponent(*holder, &MeshRenderer::s_TypeRecord, nullptr, nullptr));
    surface->SetMeshInstanceID(mesh->GetInstanceID());
    surface->SetMaterialCount(1);

    ParticleSystem& ps = MakeSystem({0, 0, 0}, kParticleRenderBillboard);
    ps.SyncJobs();
    ps.GetModules().initial.startColor.maxColor = ColorRGBAf(1, 1, 1, 1);
    ShapeModule& shape = ps.GetModules().shape;
    shape.enabled = true;
    shape.type = kShapeMeshRenderer;
    shape.m_MeshRenderer = surface->GetInstanceID();
    struct Case
    {
        Material* material;
        bool useMeshColors;
        uint32_t want;
    } cases[] = {
        {tint, true, ColorRGBA32(128, 128, 128, 255).AsUInt32()},
        {m_Material, true, 0xFFFFFFFFu},
        {tint, false, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.useMeshColors);
        surface->SetMaterialInstanceID(c.material->GetInstanceID(), 0);
        shape.m_UseMeshColors = c.useMeshColors;
        shape.PrepareMesh();
        ASSERT_EQ(shape.mesh.table.SubMeshColors().size(), 1u);
        EXPECT_EQ(shape.mesh.table.SubMeshColors()[0], c.want);
    }
    // The tinted material: a burst of one white particle on the triangle starts grey.
    surface->SetMaterialInstanceID(tint->GetInstanceID(), 0);
    shape.m_UseMeshColors = true;
    ps.Stop(0);
    ps.Play();
    shape.PrepareMesh(ps.GetEmitterWorldToLocal());
    ps.Update(0, 0, 0.02f);
    ps.CompleteUpdate();
    ASSERT_GE(ps.GetParticleCount(), 1u);
    EXPECT_EQ(ps.GetStorage().Colors()[0], ColorRGBA32(128, 128, 128, 255).AsUInt32());
    Object::DestroyObject(tint);
    DestroyObjectWithChecks(mesh);
}

// Mesh particles aligned to their velocity with a texture sheet of two tiles
// (red on the left, green on the right) at frame 0.75 (tile 1): a bar that
// runs along the mesh's z, 2 units long and 1 wide, scaled by the size 2,
// hangs below the particle at (2, 0) as it falls (x 1 to 3, y -4 to 0:
// pixels 38.4 to 51.2 across, 6.4 to 32 up), all of it green. Aligned to the
// world it would lie edge-on to the camera.
TEST_F(ParticleFrameTest, MeshParticlesAlignedToTheirVelocityShowTheirSheetTile)
{
    Shader* textured = LoadShader(ReadSourceFile("data/shaders/ParticlesAlphaBlended.shader"));
    ASSERT_TRUE(textured && textured->IsSupported());
    m_Material = MakeMaterial(textured);
    Texture2D* sheet = MakeTexture(8, 2);
    sheet->SetFilterMode(kTexFilterNearest);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            sheet->SetPixel(0, x, y, x < 4 ? ColorRGBAf(1, 0, 0, 1) : ColorRGBAf(0, 1, 0, 1));
    sheet->Apply(false, false);
    FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    m_Material->SetTexture(mainTex, sheet->GetInstanceID());

    Mesh* bar = CreateObjectFromCode<Mesh>();
    const Vector3f corners[4] = {{-0.5f, 0, 0}, {0.5f, 0, 0}, {0.5f, 0, 2}, {-0.5f, 0, 2}};
    const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(bar->SetVertices(corners, 4));
    ASSERT_TRUE(bar->SetUv(0, uv, 2, 4));
    ASSERT_TRUE(bar->SetIndices(indices, 6, 0, kPrimitiveTriangles));

    ParticleSystem& ps = MakeSystem({2, 0, 0}, kParticleRenderMesh);
    auto* r = ps.GetGameObject().QueryComponent<ParticleSystemRenderer>();
    r->SetMeshID(0, bar->GetInstanceID());
    r->GetSettings().renderAlignment = kParticleAlignVelocity;
    UVModule& sheetModule = ps.GetModules().uv;
    sheetModule.enabled = true;
    sheetModule.tilesX = 2;
    sheetModule.tilesY = 1;
    sheetModule.frameOverTime.SetMode(kMinMaxCurveConstant, 0.75f);
    ParticleStorage& p = ps.GetStorage();
    ASSERT_EQ(p.Count(), 1u);
    p.Colors()[0] = 0xFFFFFFFFu;
    p.Get(kParticleVelocityX)[0] = 0.0f;
    p.Get(kParticleVelocityY)[0] = -1.0f;
    p.Get(kParticleVelocityZ)[0] = 0.0f;
    const std::vector<uint8_t> f = RenderFrame();
    for (const auto& [x, y] : {std::pair{44, 20}, std::pair{40, 9}, std::pair{50, 29}, std::pair{44, 30}})
    {
        EXPECT_GE(Pixel(f, x, y)[1], 250) << x << "," << y;
        EXPECT_LE(Pixel(f, x, y)[0], 5) << x << "," << y;
    }
    for (const auto& [x, y] : {std::pair{44, 36}, std::pair{36, 20}, std::pair{53, 20}, std::pair{44, 4}})
        EXPECT_LE(Pixel(f, x, y)[0] + Pixel(f, x, y)[1] + Pixel(f, x, y)[2], 3) << x << "," << y;
    Object::DestroyObject(bar);
    Object::DestroyObject(sheet);
}

// Registered at start-up and made with the device: vertex, colour and UV0
// (mask 13), and vertex, normal, colour, UV0 and tangent (mask 143), packed in
// one stream.
TEST_F(ParticleFrameTest, TheFixedParticleVertexFormatsExistOnceGraphicsStart)
{
    // What the meshes module runs when the device is made (this suite starts
    // the device without that module).
    CreateRegisteredVertexFormats();
    VertexChannelsLayout plain, lit;
    plain.channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat, 3};
    plain.channels[kShaderChannelColor] = {0, 12, kVertexFormatColor, 4};
    plain.channels[kShaderChannelTexCoord0] = {0, 16, kVertexFormatFloat, 2};
    lit.channels[kShaderChannelVertex] = {0, 0, kVertexFormatFloat, 3};
    lit.channels[kShaderChannelNormal] = {0, 12, kVertexFormatFloat, 3};
    lit.channels[kShaderChannelColor] = {0, 24, kVertexFormatColor, 4};
    lit.channels[kShaderChannelTexCoord0] = {0, 28, kVertexFormatFloat, 2};
    lit.channels[kShaderChannelTangent] = {0, 36, kVertexFormatFloat, 4};
    EXPECT_EQ(g_ParticleVertexFormats[0].channelMask, 13u);
    EXPECT_EQ(g_ParticleVertexFormats[1].channelMask, 143u);
    ASSERT_NE(g_ParticleVertexFormats[0].format, nullptr);
    EXPECT_EQ(g_ParticleVertexFormats[0].format, GetMeshVertexFormatManager().GetVertexFormat(plain));
    EXPECT_EQ(g_ParticleVertexFormats[1].format, GetMeshVertexFormatManager().GetVertexFormat(lit));
}
