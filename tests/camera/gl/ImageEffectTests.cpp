// Image effects on pixels: an opaque effect changes what the opaque geometry
// drew and nothing drawn after it; a chain of two effects feeds the first
// one's output to the second through one temporary; an effect that reads
// and writes the same texture renders into a temporary that is copied back;
// an effect that turns the picture to low range makes the later temporaries
// low range; the destination keeps what the last effect does not draw over.
#include "tests/camera/gl/CameraDrawFixture.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "engine/camera/CameraStack.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/shaders/compute/ComputeShader.h"
#include "engine/textures/TempRenderTexturePool.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"
#include "tests/support/LogCapture.h"

namespace cameradraw
{
namespace
{
const char* kInvert = R"(#! shader "CameraTest/Invert"
#! property _MainTex texture white "Texture"
#! pass "BLIT"
#! zwrite off
#! ztest always
#! cull off
)" FRAMETEST_UV_VERTEX R"(#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
varying vec2 v_uv;
void main() { vec4 c = texture2D(_MainTex, v_uv); gl_FragColor = vec4(1.0 - c.rgb, 1.0); }
#endif
)";

struct EffectCall
{
    RenderTexture* source;
    RenderTexture* destination;
    bool destinationHDR;
};
std::vector<EffectCall> s_Calls;
Material* s_InvertMaterial = nullptr;
Shader* s_Blit = nullptr;

void Record(RenderTexture* source, RenderTexture* destination)
{
    s_Calls.push_back({source, destination, destination && IsHDRRenderTextureFormat(destination->GetColorFormat())});
}
void InvertEffect(Orvex::Component*, RenderTexture* source, RenderTexture* destination)
{
    Record(source, destination);
    const float scale[2] = {1, 1}, offset[2] = {0, 0};
    BlitTextureWithMaterial(*GetGlobalShaderPassContextPtr(), source, destination, 0, *s_InvertMaterial, -1, 1, -1,
                            scale, offset);
}
void CopyEffect(Orvex::Component*, RenderTexture* source, RenderTexture* destination)
{
    Record(source, destination);
    const float scale[2] = {1, 1}, offset[2] = {0, 0};
    BlitTexture(*GetGlobalShaderPassContextPtr(), source, destination, 0, scale, offset, false);
}

// Draws the inverted source into the left half of the destination only, as
// an effect drawing a camera's part of a shared target does.
void InvertLeftHalfEffect(Orvex::Component*, RenderTexture* source, RenderTexture* destination)
{
    Record(source, destination);
    RenderTexture::SetActiveTarget(destination, 0, -1, 0, 0);
    GetGfxDevice().SetViewport(RectInt{0, 0, destination->GetWidth() / 2, destination->GetHeight()});
    const float scale[2] = {1, 1}, offset[2] = {0, 0};
    BlitTextureWithMaterial(*GetGlobalShaderPassContextPtr(), source, destination, 0, *s_InvertMaterial, -1, 4, -1,
                            scale, offset);
}

void FillTexture(RenderTexture* texture, float r, float g, float b)
{
    ASSERT_TRUE(texture->Create());
    RenderTexture::SetActiveTarget(texture, 0, -1, 0, 0);
    const float colour[4] = {r, g, b, 1};
    GetGfxDevice().Clear(kGfxClearColor, colour, 1.0f, 0);
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
}

class ImageEffectTest : public CameraTargetTest
{
protected:
    // Plain textures are blit sources too: their class joins the engine's.
    // The newer API level holds random-write targets.
    static void SetUpTestSuite() { StartEngine({.selectedApi = 4, .types = {&Texture2D::s_TypeRecord}}); }
    void SetUp() override
    {
        CameraTargetTest::SetUp();
        if (!s_Device)
            return;
        s_Blit = LoadShader(kBlitCopy);
        Shader* invert = LoadShader(kInvert);
        ASSERT_TRUE(s_Blit && s_Blit->IsSupported() && invert && invert->IsSupported());
        SetShaderByNameFinder([](const CoreString& name) { return name == "Hidden/BlitCopy" ? s_Blit : nullptr; });
        s_InvertMaterial = NewMaterial(1, 1, 1, -1, 1, invert);
        s_Calls.clear();
    }
    void TearDown() override
    {
        s_Calls.clear();
        CameraTargetTest::TearDown();
    }
    void AddEffect(ImageEffectCallback callback, bool opaque, bool toLDR = false)
    {
        m_Camera->AddImageEffect({m_Camera, callback, uint8_t(toLDR ? 1 : 0), uint8_t(opaque ? 1 : 0)});
    }
};

// A blit hands the source to the material's passes for that draw alone: the
// material keeps its own texture and scale for whoever else draws with it.
TEST_F(ImageEffectTest, ABlitReadsItsSourceAndLeavesTheMaterialsOwnTextureAlone)
{
    RenderTexture* own = NewRenderTexture(8);
    RenderTexture* source = NewRenderTexture(32);
    RenderTexture* destination = NewRenderTexture(32);
    FillTexture(own, 0, 0, 1);
    FillTexture(source, 1, 0, 0);
    ASSERT_TRUE(destination->Create());
    const FastPropertyName mainTex("_MainTex");
    s_InvertMaterial->SetTexture(mainTex, own->GetInstanceID());
    s_InvertMaterial->SetTextureScaleAndOffset(mainTex, Vector2f{1, 1}, Vector2f{0, 0});
    const float scale[2] = {2, 2}, offset[2] = {0.25f, 0.25f};
    BlitTextureWithMaterial(*GetGlobalShaderPassContextPtr(), source, destination, 0, *s_InvertMaterial, -1, 1, -1,
                            scale, offset);
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
    EXPECT_EQ(s_InvertMaterial->GetTexture(mainTex), own->GetInstanceID()) << "the material's own texture stays";
    // The source's red, inverted, wherever the scaled coordinates land.
    ExpectTexels({{"the inverted source", destination, 16, 16, {0, 255, 255, 255}},
                  {"and at a corner", destination, 2, 2, {0, 255, 255, 255}}});
}

// A blit's passes read the four camera-depth scale-offsets as the eye's,
// (1, 1, 0, 0) without a head-mounted display, whatever the global sheet
// holds: a pass showing x, y, z and 1 - w of one each draws (1, 1, 0, 1)
// over globals of 0.5.
TEST_F(ImageEffectTest, ABlitsPassesReadTheCameraDepthScaleOffsetsOfTheEye)
{
    const char* kShowScaleOffsets = R"(#! shader "CameraTest/ShowDepthScaleOffsets"
#! pass "BLIT"
#! ztest always
#! zwrite off
#! cull off
)" FRAMETEST_UV_VERTEX R"(#ifdef FRAGMENT
precision mediump float;
uniform vec4 _CameraDepthTexture_ST;
uniform vec4 _CameraDepthNormalsTexture_ST;
uniform vec4 _LastCameraDepthTexture_ST;
uniform vec4 _LastCameraDepthNormalsTexture_ST;
varying vec2 v_uv;
void main()
{
    gl_FragColor = vec4(_CameraDepthTexture_ST.x, _CameraDepthNormalsTexture_ST.y, _LastCameraDepthTexture_ST.z,
                        1.0 - _LastCameraDepthNormalsTexture_ST.w);
}
#endif
)";
    Shader* show = LoadShader(kShowScaleOffsets);
    ASSERT_TRUE(show && show->IsSupported());
    Material* material = NewMaterial(1, 1, 1, -1, 1, show);
    ShaderPassContext& context = *GetGlobalShaderPassContextPtr();
    const float half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    const char* const names[] = {"_CameraDepthTexture_ST", "_CameraDepthNormalsTexture_ST",
                                 "_LastCameraDepthTexture_ST", "_LastCameraDepthNormalsTexture_ST"};
    for (const char* name : names)
        context.properties.SetVector(FastPropertyName(name), half);
    RenderTexture* destination = NewRenderTexture(32);
    ASSERT_TRUE(destination->Create());
    const float scale[2] = {1, 1}, offset[2] = {0, 0};
    BlitTextureWithMaterial(context, nullptr, destination, 0, *material, -1, 1, -1, scale, offset);
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
    const float unit[4] = {1, 1, 0, 0};
    for (const char* name : names)
        context.properties.SetVector(FastPropertyName(name), unit);
    ExpectTexels({{"the eye's scale-offsets", destination, 16, 16, {255, 255, 0, 255}}});
}

// A plain texture is a blit source like a render texture: its texels reach
// the material's passes.
TEST_F(ImageEffectTest, ABlitOfAPlainTextureReadsItsTexels)
{
    Texture2D* texture = CreateObjectFromCode<Texture2D>(kMemTexture);
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 1));
    std::vector<ColorRGBAf> pixels(16, ColorRGBAf(1, 0, 0, 1));
    texture->SetPixels(0, 0, 4, 4, 16, pixels.data(), 0, 0);
    texture->Apply(false, false);
    RenderTexture* destination = NewRenderTexture(32);
    ASSERT_TRUE(destination->Create());
    const float scale[2] = {1, 1}, offset[2] = {0, 0};
    BlitTextureWithMaterial(*GetGlobalShaderPassContextPtr(), texture, destination, 0, *s_InvertMaterial, -1, 1, -1,
                            scale, offset);
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
    ExpectTexels({{"the texture's red, inverted", destination, 16, 16, {0, 255, 255, 255}}});
    Object::DestroyObject(texture);
}

// A blit that is not asked to set its destination still binds it while the
// device holds random-write targets, which go with the render targets;
// otherwise it draws into whatever target is current.
TEST_F(ImageEffectTest, ABlitBindsItsDestinationWhileRandomWriteTargetsAreBound)
{
    struct Case
    {
        const char* what;
        bool randomWrites;
        std::array<int, 4> destination, current;
    };
    const std::array<int, 4> blue{0, 0, 255, 255}, invertedRed{0, 255, 255, 255};
    const Case cases[] = {{"no random-write targets: the current target", false, blue, invertedRed},
                          {"a random-write buffer bound: the destination", true, invertedRed, blue}};
    ComputeBuffer buffer(16, 4, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RenderTexture* source = NewRenderTexture(32);
        RenderTexture* destination = NewRenderTexture(32);
        RenderTexture* current = NewRenderTexture(32);
        FillTexture(source, 1, 0, 0);
        FillTexture(destination, 0, 0, 1);
        FillTexture(current, 0, 0, 1);
        RenderTexture::SetActiveTarget(current, 0, -1, 0, 0);
        if (c.randomWrites)
        {
            ASSERT_NE(buffer.GetHandle(), 0u);
            GetGfxDevice().SetRandomWriteTargetBuffer(1, buffer.GetHandle());
            ASSERT_TRUE(GetGfxDevice().HasRandomWriteTargets());
        }
        const float scale[2] = {1, 1}, offset[2] = {0, 0};
        BlitTextureWithMaterial(*GetGlobalShaderPassContextPtr(), source, destination, 0, *s_InvertMaterial, -1, 2, -1,
                                scale, offset);
        GetGfxDevice().ClearRandomWriteTargets();
        RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
        ExpectTexels({{"the destination", destination, 16, 16, c.destination},
                      {"the target current before the blit", current, 16, 16, c.current}});
    }
}

// A texture kept unresampled on a device without odd sides sits at the corner
// of a padded device texture, its last column repeated into the padding: a
// blit samples its own three columns only. Over 32 pixels each column is
// 32 / 3 wide, so pixel 20 shows column 1 (green); sampling the whole padded
// width would show column 2 (blue) there (20 / 8 = 2.5).
TEST_F(ImageEffectTest, ABlitOfAnUnresampledTextureSamplesOnlyItsOwnTexels)
{
    GraphicsCaps& caps = GetGfxCaps();
    const int32_t savedNpot = caps.npotTextureSupport;
    caps.npotTextureSupport = 0;
    Texture2D* texture = CreateObjectFromCode<Texture2D>(kMemTexture);
    texture->SetUsageMode(kTexUsageNoResample);
    ASSERT_TRUE(texture->InitTexture(3, 4, kTexFormatRGBA32, 0, 1, 1));
    ASSERT_EQ(texture->GetGLWidth(), 4);
    const ColorRGBAf columns[3] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 1, 1)};
    std::vector<ColorRGBAf> pixels(12);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x)
            pixels[size_t(3 * y + x)] = columns[x];
    texture->SetPixels(0, 0, 3, 4, 12, pixels.data(), 0, 0);
    texture->Apply(false, false);
    caps.npotTextureSupport = savedNpot;
    GetGfxDevice().SetTextureParams(texture->GetTextureID(), kTexDim2D,
                                    TextureSamplerDesc{.filterMode = kTexFilterNearest});
    RenderTexture* destination = NewRenderTexture(32);
    ASSERT_TRUE(destination->Create());
    const float scale[2] = {1, 1}, offset[2] = {0, 0};
    BlitTexture(*GetGlobalShaderPassContextPtr(), texture, destination, 0, scale, offset, false);
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
    ExpectTexels({{"column 0", destination, 4, 16, {255, 0, 0, 255}},
                  {"column 1, past a quarter of the padded width", destination, 20, 16, {0, 255, 0, 255}},
                  {"column 2", destination, 28, 16, {0, 0, 255, 255}}});
    Object::DestroyObject(texture);
}

TEST_F(ImageEffectTest, AnOpaqueEffectChangesOnlyWhatWasDrawnBeforeIt)
{
    MakeMeshObject("Opaque red", {-2.5f, 2.5f, 0}, m_Quad, NewMaterial(1, 0, 0));
    MakeMeshObject("Transparent green", {2.5f, 2.5f, 0}, m_Quad, NewMaterial(0, 1, 0, 3000));
    AddEffect(&InvertEffect, true);
    ASSERT_TRUE(m_Camera->HasImageEffects());
    RenderFrameWithTargets();
    ASSERT_EQ(s_Calls.size(), 1u);
    // It reads the camera's intermediate texture and, since that is also
    // where its picture goes, writes a temporary that is copied back.
    EXPECT_NE(s_Calls[0].source, nullptr);
    ASSERT_NE(s_Calls[0].destination, nullptr);
    EXPECT_NE(s_Calls[0].destination, s_Calls[0].source);
    EXPECT_STREQ(s_Calls[0].destination->GetName(), "ImageEffects Temp");
    EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), 0u);
    ExpectTexels({{"the opaque red, inverted", nullptr, 16, 48, {0, 255, 255, 255}},
                  {"the black clear, inverted", nullptr, 16, 16, {255, 255, 255, 255}},
                  {"the transparent green drawn after the effect", nullptr, 48, 48, {0, 255, 0, 255}}});
}

TEST_F(ImageEffectTest, TwoFinalEffectsMeetInOneTemporary)
{
    MakeMeshObject("Red", {-2.5f, 2.5f, 0}, m_Quad, NewMaterial(1, 0, 0));
    AddEffect(&InvertEffect, false);
    AddEffect(&CopyEffect, false);
    const int32_t createdBefore = GetTempRenderTexturePool()->GetCreatedCount();
    RenderFrameWithTargets();
    ASSERT_EQ(s_Calls.size(), 2u);
    ASSERT_NE(s_Calls[0].destination, nullptr);
    EXPECT_STREQ(s_Calls[0].destination->GetName(), "ImageEffects Temp");
    EXPECT_EQ(s_Calls[1].source, s_Calls[0].destination) << "the first effect's picture feeds the second";
    EXPECT_EQ(s_Calls[1].destination, nullptr) << "the last effect writes the camera's target, the screen";
    EXPECT_EQ(GetTempRenderTexturePool()->GetCreatedCount(), createdBefore + 2) << "the intermediate and one temporary";
    EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), 0u);
    ExpectTexels({{"the red quad, inverted", nullptr, 16, 48, {0, 255, 255, 255}},
                  {"the black clear, inverted", nullptr, 48, 16, {255, 255, 255, 255}}});
}

TEST_F(ImageEffectTest, AnEffectThatMakesThePictureLowRangeMakesTheLaterTemporariesLowRange)
{
    // Project settings that let temporaries be high range.
    GraphicsSettings* settings = CreateObjectFromCode<GraphicsSettings>(kMemDefault);
    settings->m_TierSettings[0].useHDR = true;
    settings->m_TierSettings[0].hdrMode = 1;
    Object* savedSettings = GetGameManagerByIndex(kManagerGraphicsSettings);
    SetGameManager(kManagerGraphicsSettings, settings);
    RenderTexture* source = NewRenderTexture(32);
    source->SetColorFormat(kRTFormatARGBHalf);
    ASSERT_TRUE(source->Create());
    RenderTexture* destination = NewRenderTexture(32);
    struct Case
    {
        bool firstToLDR;
        bool secondHDR, thirdHDR;
    };
    for (const Case c : {Case{false, true, true}, Case{true, false, false}})
    {
        ImageEffectChain chain;
        chain.Add({m_Camera, &InvertEffect, uint8_t(c.firstToLDR ? 1 : 0), 0});
        chain.Add({m_Camera, &CopyEffect, 0, 0});
        chain.Add(
            {m_Camera, [](Orvex::Component* o, RenderTexture* s, RenderTexture* d) { CopyEffect(o, s, d); }, 0, 0});
        s_Calls.clear();
        chain.Render(*GetGlobalShaderPassContextPtr(), source, destination, false);
        ASSERT_EQ(s_Calls.size(), 3u);
        EXPECT_EQ(s_Calls[0].source, source);
        EXPECT_EQ(s_Calls[0].destinationHDR, c.secondHDR) << "low range from the first: " << c.firstToLDR;
        EXPECT_EQ(s_Calls[1].destinationHDR, c.thirdHDR) << "low range from the first: " << c.firstToLDR;
        EXPECT_EQ(s_Calls[2].destination, destination) << "the last effect writes the destination";
        EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), 0u) << "both temporaries handed back";
    }
    SetGameManager(kManagerGraphicsSettings, savedSettings);
    Object::DestroyObject(settings);
}

TEST_F(ImageEffectTest, TheDestinationKeepsWhatTheLastEffectLeavesUndrawn)
{
    // A device that clears what it is told it may forget shows a lost
    // destination as black.
    GetGfxCaps().gles.clearDontCareAttachments = true;
    RenderTexture* source = NewRenderTexture(32);
    RenderTexture* destination = NewRenderTexture(32);
    FillTexture(source, 1, 0, 0);
    FillTexture(destination, 0, 1, 0);
    struct Case
    {
        const char* what;
        size_t effects;
    };
    for (const Case c : {Case{"one effect", 1}, Case{"two effects", 2}})
    {
        FillTexture(destination, 0, 1, 0);
        ImageEffectChain chain;
        if (c.effects == 2)
            chain.Add({m_Camera, &CopyEffect, 0, 0});
        chain.Add({m_Camera, &InvertLeftHalfEffect, 0, 0});
        s_Calls.clear();
        chain.Render(*GetGlobalShaderPassContextPtr(), source, destination, false);
        ASSERT_EQ(s_Calls.size(), c.effects) << c.what;
        EXPECT_EQ(s_Calls.back().destination, destination) << c.what;
        EXPECT_TRUE(Near(TexelOf(destination, 8, 16), {0, 255, 255, 255}))
            << c.what << ", the inverted red: " << ToString(TexelOf(destination, 8, 16));
        EXPECT_TRUE(Near(TexelOf(destination, 24, 16), {0, 255, 0, 255}))
            << c.what << ", the green it held: " << ToString(TexelOf(destination, 24, 16));
        EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), 0u) << c.what;
    }
    GetGfxCaps().gles.clearDontCareAttachments = false;
}
// A builtin feature's material: made once over its shader with hide flags
// 61, kept while the shader stays, re-pointed (the same material) when the
// record names another shader; a shader with fewer passes than the feature
// needs is reported with the count and leaves the cache alone; no shader,
// nothing.
TEST_F(ImageEffectTest, ABuiltinFeaturesMaterialFollowsItsShaderAndNeedsItsPasses)
{
    const char* kTwoPasses = R"(#! shader "CameraTest/TwoPasses"
#! pass "FIRST"
)" FRAMETEST_UV_VERTEX R"(#ifdef FRAGMENT
precision mediump float;
void main() { gl_FragColor = vec4(1.0); }
#endif
#! pass "SECOND"
)" FRAMETEST_UV_VERTEX R"(#ifdef FRAGMENT
precision mediump float;
void main() { gl_FragColor = vec4(0.0); }
#endif
)";
    Shader* first = LoadShader(kTwoPasses);
    Shader* second = LoadShader(kTwoPasses);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->GetShaderLabShader()->GetActiveSubShader().passes.size(), 2u);
    BuiltinShaderSettings record;
    record.m_Shader.id = first->GetInstanceID();
    Material* cache = nullptr;
    EXPECT_EQ(LoadBuiltinShaderMaterial(record, cache, 2), first);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->GetShader(), first);
    EXPECT_EQ(cache->GetHideFlags(), 61u);
    Material* made = cache;
    EXPECT_EQ(LoadBuiltinShaderMaterial(record, cache, 1), first);
    EXPECT_EQ(cache, made) << "kept while the shader stays";
    record.m_Shader.id = second->GetInstanceID();
    EXPECT_EQ(LoadBuiltinShaderMaterial(record, cache, 2), second);
    EXPECT_EQ(cache, made) << "the same material, re-pointed";
    EXPECT_EQ(cache->GetShader(), second);
    {
        LogCapture log;
        EXPECT_EQ(LoadBuiltinShaderMaterial(record, cache, 3), nullptr);
        EXPECT_EQ(log.messages, std::vector<std::string>({"This custom render path shader needs to have at least 3 "
                                                          "passes."}));
        EXPECT_EQ(cache, made);
        EXPECT_EQ(cache->GetShader(), second);
    }
    record.m_Shader.id = 0;
    LogCapture quiet;
    EXPECT_EQ(LoadBuiltinShaderMaterial(record, cache, 1), nullptr);
    EXPECT_TRUE(quiet.messages.empty());
    EXPECT_EQ(cache, made);
    Object::DestroyObject(made);
}

} // namespace
} // namespace cameradraw
