// The canvas scaler over a real root canvas: the scale factor and reference
// pixels per unit for each mode, worked out from the screen size or dots per
// inch the test sets, and the defaults put back on disable.

#include <gtest/gtest.h>

#include <cmath>

#include "core/objects/GameObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/text-and-canvas/canvas/Canvas.h"
#include "tests/scripting-api-graphics/GraphicsApiSupport.h"
#include "ui-library/layout/CanvasScaler.h"
#include "zaltro/icall.h"

namespace
{
using namespace OrvexEngine::UI;
using graphicsapitest::Wrap;
using OrvexEngine::Vector2;

int32_t s_Width = 0, s_Height = 0;
float s_Dpi = 0;
int32_t ScreenWidth()
{
    return s_Width;
}
int32_t ScreenHeight()
{
    return s_Height;
}
float ScreenDpi()
{
    return s_Dpi;
}
using WidthCall = zaltro::ICall<zaltro::FixedName("OrvexEngine.Screen::get_width()"), int32_t (*)()>;
using HeightCall = zaltro::ICall<zaltro::FixedName("OrvexEngine.Screen::get_height()"), int32_t (*)()>;
using DpiCall = zaltro::ICall<zaltro::FixedName("OrvexEngine.Screen::get_dpi()"), float (*)()>;

class UiCanvasScaler : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This suite's screen answers what each test sets; the call sites
        // look the answers up again before and after. The calls it replaces
        // are put back afterwards: later suites of this process (the drag
        // threshold follows the screen's dots per inch) must see the real ones.
        for (int i = 0; i < 3; ++i)
            m_Replaced[i] = zaltro::ResolveInternalCall(kScreenCalls[i]);
        zaltro::AddInternalCall("OrvexEngine.Screen::get_width", reinterpret_cast<void*>(&ScreenWidth));
        zaltro::AddInternalCall("OrvexEngine.Screen::get_height", reinterpret_cast<void*>(&ScreenHeight));
        zaltro::AddInternalCall("OrvexEngine.Screen::get_dpi", reinterpret_cast<void*>(&ScreenDpi));
        ResetSlots();
        m_Root = CreateGameObject("Canvas", "RectTransform", nullptr);
        m_Canvas = static_cast<UI::Canvas*>(AddComponent(*m_Root, &UI::Canvas::s_TypeRecord, nullptr, nullptr));
        m_Canvas->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
        scaler = Wrap<OrvexEngine::GameObject>(m_Root)->AddComponent<CanvasScaler>();
        canvas = Wrap<OrvexEngine::Canvas>(m_Canvas);
    }
    void TearDown() override
    {
        DestroyObjectWithChecks(m_Root);
        for (int i = 0; i < 3; ++i)
            zaltro::AddInternalCall(kScreenCalls[i], m_Replaced[i]);
        ResetSlots();
    }
    static constexpr const char* kScreenCalls[3] = {"OrvexEngine.Screen::get_width", "OrvexEngine.Screen::get_height",
                                                    "OrvexEngine.Screen::get_dpi"};
    void* m_Replaced[3] = {};
    static void ResetSlots()
    {
        WidthCall::slot.store(nullptr);
        HeightCall::slot.store(nullptr);
        DpiCall::slot.store(nullptr);
    }
    GameObject* m_Root = nullptr;
    UI::Canvas* m_Canvas = nullptr;
    Ref<CanvasScaler> scaler;
    Ref<OrvexEngine::Canvas> canvas;
};

TEST_F(UiCanvasScaler, ScaleWithScreenMatchesWidthHeightOrABlendInTheLogarithm)
{
    scaler->SetScaleMode(CanvasScaleMode::ScaleWithScreen);
    struct Case
    {
        int32_t w, h;
        ScreenFitRule rule;
        float blend, expected;
    };
    // Design 800 x 600. On 1600 x 600 the width ratio is 2, the height ratio
    // 1; half way in the logarithm is 2^0.5.
    const Case cases[] = {
        {1600, 1200, ScreenFitRule::BlendWidthHeight, 0.3f, 2},
        {1600, 1200, ScreenFitRule::UseSmallerRatio, 0, 2},
        {1600, 1200, ScreenFitRule::UseLargerRatio, 0, 2},
        {1600, 600, ScreenFitRule::BlendWidthHeight, 0, 2},
        {1600, 600, ScreenFitRule::BlendWidthHeight, 1, 1},
        {1600, 600, ScreenFitRule::BlendWidthHeight, 0.5f, 1.41421356f},
        {1600, 600, ScreenFitRule::BlendWidthHeight, 3, 1}, // the blend is clamped
        {1600, 600, ScreenFitRule::UseSmallerRatio, 0, 1},
        {1600, 600, ScreenFitRule::UseLargerRatio, 0, 2},
    };
    for (const Case& c : cases)
    {
        s_Width = c.w;
        s_Height = c.h;
        scaler->SetScreenMatch(c.rule);
        scaler->SetWidthHeightBlend(c.blend);
        scaler->Update();
        EXPECT_NEAR(canvas->get_scaleFactor(), c.expected, 1e-5f) << c.w << "x" << c.h << " rule " << int(c.rule);
        EXPECT_EQ(canvas->get_referencePixelsPerUnit(), 100.0f);
    }
}

TEST_F(UiCanvasScaler, ConstantPhysicalSizesFollowTheScreensDotsPerInch)
{
    scaler->SetScaleMode(CanvasScaleMode::ConstantPhysical);
    s_Dpi = 326;
    scaler->Update();
    // 326 dots per inch over 72 points per inch; sprites 100 x 72 / 96.
    EXPECT_NEAR(canvas->get_scaleFactor(), 326.0f / 72.0f, 1e-5f);
    EXPECT_NEAR(canvas->get_referencePixelsPerUnit(), 75.0f, 1e-4f);
    s_Dpi = 0; // unknown: the fallback of 96
    scaler->SetUnitOfMeasure(PhysicalUnit::Centimetre);
    scaler->Update();
    EXPECT_NEAR(canvas->get_scaleFactor(), 96.0f / 2.54f, 1e-4f);
}

TEST_F(UiCanvasScaler, SettersKeepValuesUsableAndDisablingRestoresTheDefaults)
{
    scaler->SetConstantScale(0);
    EXPECT_EQ(scaler->GetConstantScale(), 0.01f);
    scaler->SetSpriteDpi(0.5f);
    EXPECT_EQ(scaler->GetSpriteDpi(), 1.0f);
    scaler->SetDesignResolution(Vector2{0, -0.000001f});
    EXPECT_EQ(scaler->GetDesignResolution().x, 0.00001f);
    EXPECT_EQ(scaler->GetDesignResolution().y, -0.00001f);

    scaler->SetConstantScale(3);
    scaler->SetSpritePixelsPerUnit(50);
    scaler->Update();
    EXPECT_EQ(canvas->get_scaleFactor(), 3.0f);
    EXPECT_EQ(canvas->get_referencePixelsPerUnit(), 50.0f);
    scaler->set_enabled(false);
    EXPECT_EQ(canvas->get_scaleFactor(), 1.0f);
    EXPECT_EQ(canvas->get_referencePixelsPerUnit(), 100.0f);
}

TEST_F(UiCanvasScaler, AWorldSpaceCanvasTakesTheBitmapPixelsPerUnit)
{
    m_Canvas->SetRenderMode(UI::kRenderModeWorldSpace);
    scaler->SetScaleMode(CanvasScaleMode::ScaleWithScreen);
    scaler->SetBitmapPixelsPerUnit(4);
    scaler->Update();
    EXPECT_EQ(canvas->get_scaleFactor(), 4.0f);
}
} // namespace
