// Masks as the player draws them: an overlay canvas of 64 x 64 pixels drawn
// through the real OpenGL ES device (llvmpipe) with the shipped UI shader,
// pixels read back inside and outside each mask. Two stencil masks nested
// in each other show their children only where both are; two nested rect
// masks clip to their intersection and cull what lies outside.

#include <array>
#include <fstream>
#include <iterator>
#include <string>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/camera/Camera.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/Material.h"
#include "engine/shaders/materials/MaterialShaderLink.h"
#include "engine/text-and-canvas/canvas/CanvasRenderer.h"
#include "tests/Runtime/GfxDevice/GfxDeviceTestSupport.h"
#include "tests/support/BuildTreePath.h"
#include "tests/support/SerializeTestUtil.h"
#include "tests/ui-library/canvas/OverlayCanvasFixture.h"
#include "tools/datagen/DataBuilder.h"
#include "tools/datagen/ShaderSource.h"
#include "ui-library/drawables/UIRawImage.h"
#include "ui-library/masking/StencilMaterialCache.h"
#include "ui-library/masking/UIMask.h"
#include "ui-library/masking/UIRectMask2D.h"
#include "zaltro/icall.h"

namespace
{
using namespace OrvexEngine::UI;
using graphicsapitest::Wrap;
using Pixel = std::array<int, 4>;

GfxDevice* s_Device = nullptr;
GfxDevice* TestFactory()
{
    return s_Device;
}
int32_t BackBufferSize()
{
    return kBackBufferSize;
}
bool NotEditor()
{
    return false;
}

class UiMaskDraw : public uicanvastest::OverlayCanvasFixture
{
protected:
    static void SetUpTestSuite()
    {
        s_Device = CreateTestDeviceGLES(11);
        if (!s_Device)
            return;
        SetGfxDeviceFactory(TestFactory);
        ASSERT_TRUE(CreateGfxDevice());
        InitGlobalShaderPassContext();
        InstallShaderAssetMaterialLink();
        CameraHostServices& host = GetCameraHostServices();
        s_ScreenWidth = host.screenWidth;
        s_ScreenHeight = host.screenHeight;
        host.screenWidth = &BackBufferSize;
        host.screenHeight = &BackBufferSize;
    }
    static void TearDownTestSuite()
    {
        if (!s_Device)
            return;
        CameraHostServices& host = GetCameraHostServices();
        host.screenWidth = s_ScreenWidth;
        host.screenHeight = s_ScreenHeight;
        SetMaterialShaderLink(nullptr);
        CleanupGlobalShaderPassContext();
        GetMeshVertexFormatManager().ForgetDeclarations();
        DestroyGfxDevice();
        SetGfxDeviceFactory(nullptr);
        s_Device = nullptr;
    }

    void SetUp() override
    {
        if (!s_Device)
            GTEST_SKIP() << "no OpenGL ES context on this machine";
        OverlayCanvasFixture::SetUp();
        if (zaltro::ResolveInternalCall("OrvexEngine.Application::get_isEditor") == nullptr)
            zaltro::AddInternalCall("OrvexEngine.Application::get_isEditor", reinterpret_cast<void*>(&NotEditor));
        // The canvas is the 64 x 64 back buffer: canvas x maps to pixel x + 32.
        Ref<OrvexEngine::Transform> rt = root->get_transform();
        rt->set_position(OrvexEngine::Vector3{32, 32, 0});
        RectGeometry::SetSizeDelta(rt, OrvexEngine::Vector2{64, 64});

        std::ifstream in(std::string(ORVEX_SOURCE_DIR) + "/data/shaders/UIDefault.shader");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(text.empty());
        DataBuilder builder;
        std::string error;
        Shader* written = MakeShaderAssetFromText(builder.AddFile("ui.assets"), text, "UIDefault.shader", 0, error);
        ASSERT_NE(written, nullptr) << error;
        m_Shader = MakeObject<Shader>();
        Object::AssignNewInstanceID(m_Shader.get());
        ReadObject(*m_Shader, WriteObject(*written));
        m_Shader->AwakeAfterLoad(kAwakeLoadedFromFile);
        ASSERT_TRUE(m_Shader->IsSupported());
        m_Material = Material::CreateMaterial(m_Shader.get(), 0);

        // A white texture the elements tint with their colours.
        m_White = MakeTexture(4, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                m_White->SetPixel(0, x, y, ColorRGBAf(1, 1, 1, 1));
        m_White->Apply(false, false);
    }
    void TearDown() override
    {
        if (!s_Device)
            return;
        OverlayCanvasFixture::TearDown();
        StencilMaterialCache::ClearAll();
        Object::DestroyObject(m_Material);
        m_Shader.reset();
    }

    // A flat-coloured element covering pixels x0..x1, y0..y1.
    Ref<UIRawImage> Panel(const char* name, Ref<OrvexEngine::GameObject> parent, float x0, float y0, float x1, float y1,
                          OrvexEngine::Color colour)
    {
        // Positions are relative to the parent's centre, which the caller passes.
        Ref<OrvexEngine::GameObject> g =
            Element(name, parent, x0 - 32 - m_Offset.x, y0 - 32 - m_Offset.y, x1 - x0, y1 - y0);
        Ref<UIRawImage> image = g->AddComponent<UIRawImage>();
        image->SetTexture(Wrap<OrvexEngine::Texture>(m_White));
        image->SetMaterial(Wrap<OrvexEngine::Material>(m_Material));
        image->SetColor(colour);
        return image;
    }
    // Children are placed relative to their parent's centre: tell Panel where it is.
    struct Centre
    {
        UiMaskDraw* self;
        OrvexEngine::Vector2 saved;
        Centre(UiMaskDraw* s, float x0, float y0, float x1, float y1) : self(s), saved(s->m_Offset)
        {
            self->m_Offset = OrvexEngine::Vector2{(x0 + x1) / 2 - 32, (y0 + y1) / 2 - 32};
        }
        ~Centre() { self->m_Offset = saved; }
    };

    // One frame: the rebuild queue and clippers, the canvases' batches, the overlay drawn.
    void Draw()
    {
        UI::WillRenderCanvases();
        const float black[4] = {0, 0, 0, 1};
        s_Device->Clear(kGfxClearAll, black, 1.0f, 0);
        UI::RenderCanvasOverlays(0);
    }
    static Pixel At(int x, int y) { return ReadPixel(*s_Device, x, y); }

    static int32_t (*s_ScreenWidth)();
    static int32_t (*s_ScreenHeight)();
    ObjectPtr<Shader> m_Shader;
    Material* m_Material = nullptr;
    Texture2D* m_White = nullptr;
    OrvexEngine::Vector2 m_Offset{0, 0};
};
int32_t (*UiMaskDraw::s_ScreenWidth)() = nullptr;
int32_t (*UiMaskDraw::s_ScreenHeight)() = nullptr;

const OrvexEngine::Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kYellow{1, 1, 0, 1},
    kMagenta{1, 0, 1, 1}, kCyan{0, 1, 1, 1};
const Pixel kBlackPx{0, 0, 0, 255}, kRedPx{255, 0, 0, 255}, kGreenPx{0, 255, 0, 255}, kBluePx{0, 0, 255, 255},
    kYellowPx{255, 255, 0, 255}, kMagentaPx{255, 0, 255, 255}, kCyanPx{0, 255, 255, 255};

TEST_F(UiMaskDraw, NestedStencilMasksShowTheirChildrenOnlyWhereEveryMaskAboveIs)
{
    // A (red) over x 4..40, y 4..60; in it B (green) over x 24..60, y 20..60;
    // in B, C (blue) over the width, y 30..64; in A after B, D (yellow) over
    // the width, y 0..12.
    Ref<UIRawImage> a = Panel("A", root, 4, 4, 40, 60, kRed);
    a->get_gameObject()->AddComponent<UIMask>();
    Ref<UIRawImage> b, c, d;
    {
        Centre inA(this, 4, 4, 40, 60);
        b = Panel("B", a->get_gameObject(), 24, 20, 60, 60, kGreen);
        b->get_gameObject()->AddComponent<UIMask>();
        {
            Centre inB(this, 24, 20, 60, 60);
            c = Panel("C", b->get_gameObject(), 0, 30, 64, 64, kBlue);
        }
        d = Panel("D", a->get_gameObject(), 0, 0, 64, 12, kYellow);
    }
    Draw();

    struct Case
    {
        int x, y;
        Pixel expected;
        const char* why;
    };
    const Case cases[] = {
        {2, 32, kBlackPx, "outside every mask"},
        {10, 32, kRedPx, "inside A only"},
        {30, 25, kGreenPx, "inside A and B, below C"},
        {30, 45, kBluePx, "inside A and B: C shows"},
        {50, 45, kBlackPx, "B and C outside A are hidden"},
        {10, 45, kRedPx, "C outside B is hidden"},
        {30, 8, kYellowPx, "D inside A"},
        {50, 8, kBlackPx, "D outside A is hidden"},
        {2, 8, kBlackPx, "D left of A is hidden"},
    };
    for (const Case& k : cases)
    {
        const Pixel p = At(k.x, k.y);
        EXPECT_TRUE(Near(p, k.expected)) << k.why << " at " << k.x << "," << k.y << ": " << ToString(p);
    }

    // Hiding the outer mask's own graphic keeps the stencil: the red goes,
    // the masked children stay where they were.
    a->get_gameObject()->GetComponent<UIMask>()->SetShowMaskDrawable(false);
    Draw();
    EXPECT_TRUE(Near(At(10, 32), kBlackPx)) << ToString(At(10, 32));
    EXPECT_TRUE(Near(At(30, 45), kBluePx)) << ToString(At(30, 45));
    EXPECT_TRUE(Near(At(50, 45), kBlackPx)) << ToString(At(50, 45));
}

TEST_F(UiMaskDraw, NestedRectMasksClipToTheirIntersectionAndCullWhatLiesOutside)
{
    // R over x 8..32, y 8..32 with a magenta child over the whole canvas;
    // in R, R2 over x 16..48, y 16..48 with a cyan child over the whole
    // canvas and a white one at x 50..60, wholly outside R.
    Ref<OrvexEngine::GameObject> r = Element("R", root, 8 - 32, 8 - 32, 24, 24);
    r->AddComponent<UIRectMask2D>();
    Ref<UIRawImage> magenta, cyan, outside;
    {
        Centre inR(this, 8, 8, 32, 32);
        magenta = Panel("magenta", r, 0, 0, 64, 64, kMagenta);
        Ref<OrvexEngine::GameObject> r2 = Element("R2", r, 16 - 32 - m_Offset.x, 16 - 32 - m_Offset.y, 32, 32);
        r2->AddComponent<UIRectMask2D>();
        Centre inR2(this, 16, 16, 48, 48);
        cyan = Panel("cyan", r2, 0, 0, 64, 64, kCyan);
        outside = Panel("outside", r2, 50, 50, 60, 60, OrvexEngine::Color{1, 1, 1, 1});
    }
    Draw();

    struct Case
    {
        int x, y;
        Pixel expected;
        const char* why;
    };
    const Case cases[] = {
        {4, 4, kBlackPx, "outside R"},         {10, 10, kMagentaPx, "inside R only"},
        {12, 28, kMagentaPx, "inside R only"}, {20, 20, kCyanPx, "inside R and R2"},
        {30, 30, kCyanPx, "inside R and R2"},  {40, 40, kBlackPx, "inside R2 outside R"},
        {40, 20, kBlackPx, "right of R"},      {55, 55, kBlackPx, "the culled element"},
    };
    for (const Case& k : cases)
    {
        const Pixel p = At(k.x, k.y);
        EXPECT_TRUE(Near(p, k.expected)) << k.why << " at " << k.x << "," << k.y << ": " << ToString(p);
    }
    auto& nativeOutside = *static_cast<UI::CanvasRenderer*>(
        GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(outside->GetCanvasRenderer().get())));
    EXPECT_TRUE(nativeOutside.GetCull());
}
} // namespace
