// Custom render textures on the real OpenGL ES device (llvmpipe): zone
// updates in order with their passes, double buffering and swap zones, the
// dependency order, initialisation from a colour and from a texture, the
// realtime period and the second buffer's life; pixels read back.
#include "engine/camera/GUITextureDrawing.h"
#include "engine/camera/ImageEffects.h"
#include "engine/camera/customtextures/CustomRenderTexture.h"
#include "engine/shaders/materials/TextureBinding.h"
#include "engine/textures/Texture2D.h"
#include "tests/support/BuildTreePath.h"
#include "tests/support/FrameTestFixture.h"

namespace
{
using namespace frametest;

// Each zone primitive is two triangles made from the zone arrays: centre
// and size in the texture's 0..1 space (pixel-space zones are divided by
// the texture's size). Pass 0 paints red, pass 1 green.
#define CRT_ZONE_VERTEX                                                                                                \
    "#ifdef VERTEX\n"                                                                                                  \
    "uniform vec4 CustomRenderTextureCenters[16];\n"                                                                   \
    "uniform vec4 CustomRenderTextureSizesAndRotations[16];\n"                                                         \
    "uniform vec4 CustomRenderTextureParameters;\n"                                                                    \
    "uniform vec4 _CustomRenderTextureInfo;\n"                                                                         \
    "const vec2 corners[6] = vec2[6](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(1.0, 1.0), vec2(0.0, 0.0), vec2(1.0, "       \
    "1.0),\n"                                                                                                          \
    "                                vec2(0.0, 1.0));\n"                                                               \
    "out vec2 v_uv;\n"                                                                                                 \
    "void main()\n"                                                                                                    \
    "{\n"                                                                                                              \
    "    int p = gl_VertexID / 6;\n"                                                                                   \
    "    vec2 c = CustomRenderTextureCenters[p].xy;\n"                                                                 \
    "    vec2 s = CustomRenderTextureSizesAndRotations[p].xy;\n"                                                       \
    "    if (CustomRenderTextureParameters.x > 0.5) { c /= _CustomRenderTextureInfo.xy; s /= "                         \
    "_CustomRenderTextureInfo.xy; }\n"                                                                                 \
    "    v_uv = c + (corners[gl_VertexID % 6] - 0.5) * s;\n"                                                           \
    "    gl_Position = vec4(v_uv * 2.0 - 1.0, 0.0, 1.0);\n"                                                            \
    "}\n"                                                                                                              \
    "#endif\n"

#define CRT_PASS_HEADER(name)                                                                                          \
    "#! pass \"" name "\"\n"                                                                                           \
    "#! ztest always\n"                                                                                                \
    "#! zwrite off\n"                                                                                                  \
    "#! cull off\n"                                                                                                    \
    "#version 300 es\n"

const char* kZones = "#! shader \"CRTTest/Zones\"\n" CRT_PASS_HEADER("RED") CRT_ZONE_VERTEX
    "#ifdef FRAGMENT\nprecision mediump float;\nout vec4 o;\nvoid main() { o = vec4(1.0, 0.0, 0.0, "
    "1.0); }\n#endif\n" CRT_PASS_HEADER("GREEN") CRT_ZONE_VERTEX
    "#ifdef FRAGMENT\nprecision mediump float;\nout vec4 o;\nvoid main() { o = vec4(0.0, 1.0, 0.0, "
    "1.0); }\n#endif\n";

// The texture's previous content plus a quarter of red.
const char* kAddSelf = "#! shader \"CRTTest/AddSelf\"\n"
                       "#! property _SelfTexture2D texture black\n" CRT_PASS_HEADER("ADD") CRT_ZONE_VERTEX
    "#ifdef FRAGMENT\nprecision mediump float;\nuniform sampler2D _SelfTexture2D;\nin vec2 v_uv;\n"
    "out vec4 o;\nvoid main() { o = texture(_SelfTexture2D, v_uv) + vec4(0.25, 0.0, 0.0, 0.0); "
    "o.a = 1.0; }\n#endif\n";

// Another texture's content.
const char* kReadOther = "#! shader \"CRTTest/ReadOther\"\n"
                         "#! property _Other texture black\n" CRT_PASS_HEADER("READ") CRT_ZONE_VERTEX
    "#ifdef FRAGMENT\nprecision mediump float;\nuniform sampler2D _Other;\nin vec2 v_uv;\n"
    "out vec4 o;\nvoid main() { o = texture(_Other, v_uv); }\n#endif\n";

int32_t s_Frame = 0;
float s_DeltaTime = 0.0f;
int32_t Frame()
{
    return s_Frame;
}
float DeltaTime()
{
    return s_DeltaTime;
}
Shader* s_Blit = nullptr;
Shader* s_GUITexture = nullptr;

class CustomRenderTextureGLTest : public FrameTest
{
protected:
    static void SetUpTestSuite()
    {
        StartEngine({.jobWorkers = std::nullopt, .types = {&Texture2D::s_TypeRecord}});
        if (s_Device)
            SetCustomRenderTextureClock(&Frame, &DeltaTime);
    }
    static void TearDownTestSuite()
    {
        SetCustomRenderTextureClock(nullptr, nullptr);
        StopEngine();
    }
    void SetUp() override
    {
        FrameTest::SetUp();
        if (!s_Device)
            return;
        m_SavedResolver = GetTextureBindingResolver();
        SetTextureBindingResolver(&ResolveTextureBindingForMaterials);
        s_Blit = LoadShader(kBlitCopy);
        ASSERT_TRUE(s_Blit && s_Blit->IsSupported());
        // The GUI texture shader as the data ship it.
        std::string text;
        ReadTextFile(std::string(ORVEX_SOURCE_DIR) + "/data/shaders/GUITexture.shader", text);
        s_GUITexture = LoadShader(text.c_str());
        ASSERT_TRUE(s_GUITexture && s_GUITexture->IsSupported());
        SetShaderByNameFinder(
            [](const CoreString& name) {
                return name == "Hidden/BlitCopy"              ? s_Blit
                       : name == "Hidden/Internal-GUITexture" ? s_GUITexture
                                                              : nullptr;
            });
        // A fresh manager for each test: its lists start empty.
        DestroyCustomRenderTextureManager();
        CreateCustomRenderTextureManager();
        s_Frame = 0;
        s_DeltaTime = 0.0f;
    }
    void TearDown() override
    {
        if (!s_Device)
            return;
        FrameTest::TearDown();
        DestroyCustomRenderTextureManager();
        CreateCustomRenderTextureManager();
        SetShaderByNameFinder(nullptr);
        ForgetBlitMaterials();
        ForgetGUITextureMaterials();
        SetTextureBindingResolver(m_SavedResolver);
        RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
    }

    Material* NewMaterial(const char* shaderText)
    {
        Shader* shader = LoadShader(shaderText);
        EXPECT_TRUE(shader && shader->IsSupported());
        return MakeMaterial(shader);
    }
    CustomRenderTexture* NewCustom(const char* name, int32_t size, Material* material, const ColorRGBAf& initColor)
    {
        auto* t = CreateObjectStorage<CustomRenderTexture>(kMemTexture, kCreateObjectDefault);
        Object::AssignNewInstanceID(t);
        t->Reset();
        t->SetName(name);
        t->SetWidth(size);
        t->SetHeight(size);
        t->SetDepthFormat(0);
        t->SetMaterial(material);
        t->SetInitializationColor(initColor);
        t->AwakeAfterLoad(kAwakeCreatedFromCode);
        m_Assets.push_back(t);
        return t;
    }
    RenderTexture* NewPlain(int32_t size, const float clear[4])
    {
        RenderTexture* t = CreateObjectFromCode<RenderTexture>(kMemTexture);
        t->SetWidth(size);
        t->SetHeight(size);
        t->SetDepthFormat(0);
        EXPECT_TRUE(t->Create());
        RenderTexture::SetActiveTarget(t, 0, -1, 0, 0);
        GetGfxDevice().Clear(kGfxClearColor, clear, 1.0f, 0);
        RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
        m_Assets.push_back(t);
        return t;
    }
    // A frame of the player's texture step.
    void RunFrame()
    {
        ++s_Frame;
        GetCustomRenderTextureManager()->Update(false);
    }

    TextureBindingResolver m_SavedResolver = nullptr;
};

struct PointCase
{
    const char* what;
    int x, y;
    std::array<int, 4> rgba;
};

// Zone A (pass 0, red) covers x 0 to 0.5, zone B (pass 1, green) x 0.25 to
// 0.75, both the full height; B is drawn after A, so the overlap is green;
// the last quarter keeps the blue the texture was cleared to. In a 32-pixel
// texture: x 4 is in A only, 12 in both, 20 in B only, 28 in neither.
TEST_F(CustomRenderTextureGLTest, ZonesDrawInTheirOrderWithTheirPasses)
{
    CustomRenderTexture* t = NewCustom("Zones", 32, NewMaterial(kZones), ColorRGBAf(0, 0, 1, 1));
    CustomRenderTextureUpdateZone zones[2];
    zones[0].center = {0.25f, 0.5f, 0.5f};
    zones[0].size = {0.5f, 1.0f, 1.0f};
    zones[0].passIndex = 0;
    zones[1].center = {0.5f, 0.5f, 0.5f};
    zones[1].size = {0.5f, 1.0f, 1.0f};
    zones[1].passIndex = 1;
    t->SetUpdateZones(zones, 2);
    RunFrame();
    ASSERT_EQ(t->GetZoneBatches().size(), 2u) << "two passes, two draws";
    const PointCase cases[] = {{"zone A alone", 4, 16, {255, 0, 0, 255}},
                               {"both: B drawn last", 12, 16, {0, 255, 0, 255}},
                               {"zone B alone", 20, 16, {0, 255, 0, 255}},
                               {"no zone: the initial clear", 28, 16, {0, 0, 255, 255}}};
    for (const PointCase& c : cases)
        EXPECT_TRUE(Near(TexelOf(t, c.x, c.y), c.rgba)) << c.what << ": " << ToString(TexelOf(t, c.x, c.y));

    // The same zones in pixel space: 8 and 16 of 32 pixels are 0.25 and 0.5.
    CustomRenderTexture* p = NewCustom("PixelZones", 32, NewMaterial(kZones), ColorRGBAf(0, 0, 1, 1));
    p->SetUpdateZoneSpace(kCustomTextureZoneSpacePixel);
    zones[0].center = {8, 16, 0.5f};
    zones[0].size = {16, 32, 1};
    zones[1].center = {16, 16, 0.5f};
    zones[1].size = {16, 32, 1};
    p->SetUpdateZones(zones, 2);
    RunFrame();
    for (const PointCase& c : cases)
        EXPECT_TRUE(Near(TexelOf(p, c.x, c.y), c.rgba)) << "pixel space, " << c.what;
}

// The add-self material reads the texture's previous content. Update 1
// copies the second buffer (0) into the texture and draws 0 + 0.25 into the
// second buffer; update 2 copies that 0.25 over and draws 0.5. Red 0.25 is
// 64 of 255, 0.5 is 128. A zone that needs a swap copies the second buffer
// over first, so two whole-texture zones add twice within one update;
// without the swap both read the same previous content.
TEST_F(CustomRenderTextureGLTest, DoubleBufferingReadsThePreviousContentAndSwapZonesReadTheZonesBefore)
{
    CustomRenderTexture* t = NewCustom("Ripple", 16, NewMaterial(kAddSelf), ColorRGBAf(0, 0, 0, 1));
    t->SetDoubleBuffered(true);
    RunFrame();
    ASSERT_NE(t->GetDoubleBufferRenderTexture(), nullptr);
    EXPECT_EQ(std::string(t->GetDoubleBufferRenderTexture()->GetName()), "Ripple_2");
    EXPECT_TRUE(Near(TexelOf(t->GetDoubleBufferRenderTexture(), 8, 8), {64, 0, 0, 255}));
    EXPECT_TRUE(Near(TexelOf(t, 8, 8), {0, 0, 0, 255}));
    t->Update();
    RunFrame();
    EXPECT_TRUE(Near(TexelOf(t->GetDoubleBufferRenderTexture(), 8, 8), {128, 0, 0, 255}))
        << ToString(TexelOf(t->GetDoubleBufferRenderTexture(), 8, 8));
    EXPECT_TRUE(Near(TexelOf(t, 8, 8), {64, 0, 0, 255})) << ToString(TexelOf(t, 8, 8));

    struct Case
    {
        bool swap;
        int red;
    } cases[] = {{false, 64}, {true, 128}};
    for (const Case& c : cases)
    {
        CustomRenderTexture* s =
            NewCustom(c.swap ? "Swap" : "NoSwap", 16, NewMaterial(kAddSelf), ColorRGBAf(0, 0, 0, 1));
        s->SetDoubleBuffered(true);
        CustomRenderTextureUpdateZone zones[2];
        zones[1].needSwap = c.swap;
        s->SetUpdateZones(zones, 2);
        RunFrame();
        EXPECT_EQ(s->GetZoneBatches().size(), c.swap ? 2u : 1u);
        EXPECT_TRUE(Near(TexelOf(s->GetDoubleBufferRenderTexture(), 8, 8), {c.red, 0, 0, 255}))
            << "swap " << c.swap << ": " << ToString(TexelOf(s->GetDoubleBufferRenderTexture(), 8, 8));
    }
}

// A reads B; B turns green when updated. Given in the order A, B: updated
// as given, A copies B's initial black; put in dependency order, B first,
// A shows this update's green.
TEST_F(CustomRenderTextureGLTest, ATextureReadingAnotherIsUpdatedAfterIt)
{
    Material* readB = NewMaterial(kReadOther);
    CustomRenderTexture* a = NewCustom("A", 16, readB, ColorRGBAf(0, 0, 1, 1));
    Material* green = NewMaterial(kZones);
    CustomRenderTexture* b = NewCustom("B", 16, green, ColorRGBAf(0, 0, 0, 1));
    b->SetShaderPass(1);
    ASSERT_TRUE(b->Create());
    readB->SetTexture(FastPropertyName("_Other"), b->GetInstanceID());
    CustomRenderTextureManager& manager = *GetCustomRenderTextureManager();
    RunFrame();
    EXPECT_EQ(a->GetInputs(), std::set<InstanceID>{b->GetInstanceID()});
    EXPECT_EQ(b->GetDependents(), std::set<InstanceID>{a->GetInstanceID()});
    EXPECT_TRUE(Near(TexelOf(a, 8, 8), {0, 255, 0, 255})) << "ordered: " << ToString(TexelOf(a, 8, 8));

    std::vector<CustomRenderTexture*> list{a, b};
    manager.InitializeList(list);
    EXPECT_TRUE(Near(TexelOf(b, 8, 8), {0, 0, 0, 255}));
    manager.UpdateList(list, false);
    EXPECT_TRUE(Near(TexelOf(a, 8, 8), {0, 0, 0, 255})) << "as given: " << ToString(TexelOf(a, 8, 8));
    EXPECT_TRUE(Near(TexelOf(b, 8, 8), {0, 255, 0, 255}));
}

// Without an initialisation material the texture copies its initialisation
// texture, or without one is cleared to its colour.
TEST_F(CustomRenderTextureGLTest, InitialisationCopiesTheTextureOrClearsToTheColour)
{
    const float blue[4] = {0, 0, 1, 1};
    RenderTexture* source = NewPlain(16, blue);
    CustomRenderTexture* fromTexture = NewCustom("FromTexture", 16, nullptr, ColorRGBAf(1, 1, 1, 1));
    fromTexture->SetInitializationTexture(source);
    CustomRenderTexture* fromColour = NewCustom("FromColour", 16, nullptr, ColorRGBAf(1, 0, 0, 1));
    RunFrame();
    EXPECT_TRUE(Near(TexelOf(fromTexture, 3, 12), {0, 0, 255, 255})) << ToString(TexelOf(fromTexture, 3, 12));
    EXPECT_TRUE(Near(TexelOf(fromColour, 3, 12), {255, 0, 0, 255})) << ToString(TexelOf(fromColour, 3, 12));
    // Once initialised and not asked again, a new colour changes nothing.
    fromColour->SetInitializationColor(ColorRGBAf(0, 1, 0, 1));
    RunFrame();
    EXPECT_TRUE(Near(TexelOf(fromColour, 3, 12), {255, 0, 0, 255}));
    fromColour->Initialize();
    RunFrame();
    EXPECT_TRUE(Near(TexelOf(fromColour, 3, 12), {0, 255, 0, 255}));
}

// Period 0.5 s at 60 frames a second: the timer reaches the period after 30
// frames of 1/60 s (31 where the float sum falls a hair short), is reset to
// 0 by the update, and the manager runs once per frame however often asked.
TEST_F(CustomRenderTextureGLTest, ARealtimeTextureUpdatesOncePerPeriodAndTheManagerOncePerFrame)
{
    CustomRenderTexture* t = NewCustom("Clock", 8, NewMaterial(kZones), ColorRGBAf(0, 0, 0, 1));
    t->SetUpdateMode(kCustomTextureModeRealtime);
    t->SetUpdatePeriod(0.5f);
    s_DeltaTime = 1.0f / 60.0f;
    RunFrame(); // the first frame's on-request update
    std::vector<int> updateFrames;
    for (int i = 0; i < 100; ++i)
    {
        RunFrame();
        GetCustomRenderTextureManager()->Update(false); // the same frame: nothing more
        if (t->GetUpdateTimer() == 0.0f)
            updateFrames.push_back(s_Frame);
    }
    ASSERT_EQ(updateFrames.size(), 3u);
    for (size_t i = 1; i < updateFrames.size(); ++i)
    {
        const int gap = updateFrames[i] - updateFrames[i - 1];
        EXPECT_TRUE(gap == 30 || gap == 31) << gap;
    }
}

// A cube is initialised face by face and updates only the faces of its
// mask: 0b000101 paints faces 0 and 2 red, the others keep the blue clear.
TEST_F(CustomRenderTextureGLTest, ACubeUpdatesTheFacesOfItsMask)
{
    CustomRenderTexture* t = NewCustom("Sky", 16, NewMaterial(kZones), ColorRGBAf(0, 0, 1, 1));
    t->Release();
    t->SetDimension(kTexDimCUBE);
    t->SetCubemapFaceMask(0x5);
    RunFrame();
    ASSERT_TRUE(t->IsCreated());
    for (int face = 0; face < 6; ++face)
    {
        const std::array<int, 4> expected =
            face == 0 || face == 2 ? std::array<int, 4>{255, 0, 0, 255} : std::array<int, 4>{0, 0, 255, 255};
        EXPECT_TRUE(Near(TexelOf(t, 8, 8, 0, face), expected))
            << "face " << face << ": " << ToString(TexelOf(t, 8, 8, 0, face));
    }
}

// A double-buffered texture whose size changes gets a new second buffer of
// the new size; one that stops double buffering loses it.
TEST_F(CustomRenderTextureGLTest, TheSecondBufferFollowsTheTexturesDescription)
{
    CustomRenderTexture* t = NewCustom("Water", 16, nullptr, ColorRGBAf(0, 0, 0, 1));
    t->SetDoubleBuffered(true);
    RunFrame();
    ASSERT_NE(t->GetDoubleBufferRenderTexture(), nullptr);
    EXPECT_EQ(t->GetDoubleBufferRenderTexture()->GetWidth(), 16);
    t->Release();
    t->SetWidth(32);
    t->UpdateDoubleBuffer();
    ASSERT_NE(t->GetDoubleBufferRenderTexture(), nullptr);
    EXPECT_EQ(t->GetDoubleBufferRenderTexture()->GetWidth(), 32);
    EXPECT_EQ(std::string(t->GetDoubleBufferRenderTexture()->GetName()), "Water_2");
    EXPECT_EQ(t->GetDoubleBufferRenderTexture()->GetHideFlags(), 61u);
    t->SetDoubleBuffered(false);
    t->UpdateDoubleBuffer();
    EXPECT_EQ(t->GetDoubleBufferRenderTexture(), nullptr);
}
// ---------------------------------------------------------------- GUI textures

// A 4 x 4 texture: column 0 red, columns 1 and 2 green, column 3 blue. GUI
// coordinates run y down over the 64 x 64 back buffer, so GUI rows 4 to 24
// are the buffer's rows 40 to 60. Colour 0x80808080 doubled by the shader
// shows the texture as it is. A plain draw over (8, 4, 48, 20) shows green
// in the middle and the clear colour outside. With one-texel borders left
// and right at scale 1 the outer columns are one pixel wide and sample
// texels 0 and 3 at their centres: red at x 8, blue at x 55.
TEST_F(CustomRenderTextureGLTest, GUITexturesDrawTheirQuadAndBorderCells)
{
    Texture2D* texture = CreateObjectFromCode<Texture2D>(kMemTexture);
    m_Assets.push_back(texture);
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 1));
    std::vector<ColorRGBAf> pixels(16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            pixels[size_t(4 * y + x)] = x == 0   ? ColorRGBAf(1, 0, 0, 1)
                                        : x == 3 ? ColorRGBAf(0, 0, 1, 1)
                                                 : ColorRGBAf(0, 1, 0, 1);
    texture->SetPixels(0, 0, 4, 4, 16, pixels.data(), 0, 0);
    texture->Apply(false, false);
    // Nearest texels: each cell shows its own column.
    GetGfxDevice().SetTextureParams(texture->GetTextureID(), kTexDim2D,
                                    TextureSamplerDesc{.filterMode = kTexFilterNearest});

    GfxDevice& device = GetGfxDevice();
    const std::array<int, 4> clear = {0, 0, 128, 255};
    struct Case
    {
        const char* what;
        int32_t left, right;
        std::vector<PointCase> pixels;
    } cases[] = {
        {"plain", 0, 0, {{"middle", 30, 50, {0, 255, 0, 255}}, {"below", 30, 20, clear}, {"left", 4, 50, clear}}},
        {"borders",
         1,
         1,
         {{"left cell", 8, 50, {255, 0, 0, 255}},
          {"middle cell", 30, 50, {0, 255, 0, 255}},
          {"right cell", 55, 50, {0, 0, 255, 255}},
          {"past the rectangle", 57, 50, clear}}},
    };
    auto begin = [&device]
    {
        RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
        device.SetViewport(RectInt{0, 0, kBackBufferSize, kBackBufferSize});
        const float blue[4] = {0, 0, 128 / 255.0f, 1};
        device.Clear(kGfxClearColor, blue, 1.0f, 0);
        Matrix4x4f gui, identity;
        gui.MakeOrthographic(0, float(kBackBufferSize), float(kBackBufferSize), 0, -1, 100);
        identity.MakeIdentity();
        device.SetProjectionMatrix(gui);
        device.SetViewMatrix(identity);
        device.SetWorldMatrix(identity);
    };
    for (const Case& c : cases)
    {
        begin();
        DrawGUITextureWithBorders(Rectf(8, 4, 48, 20), texture, c.left, c.right, 0, 0, 0x80808080u, nullptr, 1.0f, -1);
        for (const PointCase& p : c.pixels)
            EXPECT_TRUE(Near(ReadPixel(device, p.x, p.y), p.rgba))
                << c.what << ", " << p.what << ": " << ToString(ReadPixel(device, p.x, p.y));
    }
    // No texture, or a pass the material lacks: nothing drawn.
    begin();
    DrawGUITextureSimple(Rectf(0, 0, 64, 64), nullptr, 0x80808080u, nullptr, -1);
    DrawGUITextureSimple(Rectf(0, 0, 64, 64), texture, 0x80808080u, nullptr, 1);
    EXPECT_TRUE(Near(ReadPixel(device, 30, 50), clear)) << ToString(ReadPixel(device, 30, 50));
}

// The first draw makes both builtin GUI materials (hide flags 61), even a
// draw without a texture, and the later draws keep them. A caller's
// material already built keeps a value set on it since (one no saved
// property holds: a rebuild would drop it); one whose built state was
// dropped is built again, with the texture bound.
TEST_F(CustomRenderTextureGLTest, TheFirstGUIDrawMakesBothMaterialsAndBuildsOnlyWhatIsNotBuilt)
{
    SetShaderByNameFinder(
        [](const CoreString& name)
        {
            return name == "Hidden/Internal-GUITexture"       ? s_GUITexture
                   : name == "Hidden/Internal-GUIRoundedRect" ? s_Blit
                                                              : nullptr;
        });
    ForgetGUITextureMaterials();
    EXPECT_EQ(GetGUITextureMaterial(), nullptr);
    EXPECT_EQ(GetGUIRoundedRectMaterial(), nullptr);
    DrawGUITextureSimple(Rectf(0, 0, 8, 8), nullptr, 0x80808080u, nullptr, -1);
    Material* plain = GetGUITextureMaterial();
    Material* rounded = GetGUIRoundedRectMaterial();
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(rounded, nullptr);
    EXPECT_EQ(plain->GetShader(), s_GUITexture);
    EXPECT_EQ(rounded->GetShader(), s_Blit);
    EXPECT_EQ(plain->GetHideFlags(), 61u);
    EXPECT_EQ(rounded->GetHideFlags(), 61u);

    Texture2D* texture = CreateObjectFromCode<Texture2D>(kMemTexture);
    m_Assets.push_back(texture);
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 1));
    texture->Apply(false, false);
    DrawGUITextureSimple(Rectf(0, 0, 8, 8), texture, 0x80808080u, nullptr, -1);
    EXPECT_EQ(GetGUITextureMaterial(), plain);
    EXPECT_EQ(GetGUIRoundedRectMaterial(), rounded);

    Material* own = MakeMaterial(s_GUITexture);
    const FastPropertyName tint("_GUITestTint"), mainTex("_MainTex");
    const float value[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    own->SetVector(tint, value);
    DrawGUITextureSimple(Rectf(0, 0, 8, 8), texture, 0x80808080u, own, -1);
    const ShaderPropertySheet& sheet = own->GetProperties();
    const int32_t at = sheet.FindPropertyIndex(tint, ShaderPropertySheet::kVector);
    ASSERT_GE(at, 0) << "the value set after building was dropped";
    float got[4];
    sheet.GetVectorAt(at, got);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(got[i], value[i]) << i;

    own->InvalidateProperties();
    ASSERT_FALSE(own->GetSharedMaterialData()->IsBuilt());
    DrawGUITextureSimple(Rectf(0, 0, 8, 8), texture, 0x80808080u, own, -1);
    ASSERT_TRUE(own->GetSharedMaterialData()->IsBuilt());
    EXPECT_EQ(own->GetSharedMaterialData()->shader, s_GUITexture);
    TextureID bound;
    int32_t dimension = 0;
    ASSERT_TRUE(own->GetProperties().GetTexture(mainTex, &bound, &dimension));
    EXPECT_EQ(bound, texture->GetTextureID());
}
} // namespace

namespace
{
// The texel at (x, y) of one slice of a volume texture.
std::array<int, 4> SliceTexelOf(RenderTexture* texture, int x, int y, int slice)
{
    RenderTexture::SetActiveTarget(texture, 0, -1, slice, 0);
    const std::array<int, 4> p = ReadPixel(GetGfxDevice(), x, y);
    RenderTexture::SetActiveTarget(nullptr, 0, -1, 0, 0);
    return p;
}
} // namespace

// A volume of depth 4 whose one zone spans z 0.25 to 0.75: start trunc(0.25
// x 4) = 1 and length trunc(0.5 x 4) = 2, so slices 1 and 2 are drawn red
// and slices 0 and 3 keep the blue they were cleared to.
TEST_F(CustomRenderTextureGLTest, AVolumeUpdatesTheSlicesItsZonesTouch)
{
    CustomRenderTexture* t = NewCustom("Fog", 8, NewMaterial(kZones), ColorRGBAf(0, 0, 1, 1));
    t->Release();
    t->SetDimension(kTexDim3D);
    t->SetVolumeDepth(4);
    CustomRenderTextureUpdateZone zone;
    zone.center = {0.5f, 0.5f, 0.5f};
    zone.size = {1.0f, 1.0f, 0.5f};
    zone.passIndex = 0;
    t->SetUpdateZones(&zone, 1);
    RunFrame();
    ASSERT_TRUE(t->IsCreated());
    for (int slice = 0; slice < 4; ++slice)
    {
        const std::array<int, 4> expected =
            slice == 1 || slice == 2 ? std::array<int, 4>{255, 0, 0, 255} : std::array<int, 4>{0, 0, 255, 255};
        for (const auto& [x, y] : {std::pair{1, 1}, std::pair{4, 4}, std::pair{6, 2}})
            EXPECT_TRUE(Near(SliceTexelOf(t, x, y, slice), expected))
                << "slice " << slice << " at (" << x << ", " << y << "): " << ToString(SliceTexelOf(t, x, y, slice));
    }
}
