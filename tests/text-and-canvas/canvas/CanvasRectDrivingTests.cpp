// A root screen-space canvas drives its own rectangle: an overlay canvas
// covers its display whatever the scene stored (anchors at the origin, pivot
// in the middle, its centre at the display's middle, its size the display's
// in canvas units, scaled by the scale factor), follows a new display size at
// the next rectangle step and a new scale factor at once; world-space and
// nested canvases are left alone.
#include <gtest/gtest.h>

#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/registration/FrameStepTable.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/text-and-canvas/canvas/Canvas.h"
#include "engine/text-and-canvas/canvas/CanvasDrawing.h"

namespace
{
int32_t s_ScreenWidth = 800;
int32_t s_ScreenHeight = 600;

class CanvasRectDriving : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedHost = GetCameraHostServices();
        GetCameraHostServices().screenWidth = +[]() { return s_ScreenWidth; };
        GetCameraHostServices().screenHeight = +[]() { return s_ScreenHeight; };
        s_ScreenWidth = 800;
        s_ScreenHeight = 600;
    }
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectWithChecks(*it);
        GetCameraHostServices() = m_SavedHost;
    }
    // A rect-transform object placed as a scene might have stored it.
    UI::RectTransform* NewRect(const char* name, UI::RectTransform* parent)
    {
        GameObject* go = CreateGameObject(name, "RectTransform", nullptr);
        m_Objects.push_back(go);
        auto* rect = static_cast<UI::RectTransform*>(go->GetTransformPtr());
        if (parent)
            rect->SetParent(parent);
        rect->SetPivot({0, 0});
        rect->SetSizeDelta({10, 10});
        rect->SetLocalPosition({3, 4, 5});
        return rect;
    }
    UI::Canvas* NewCanvas(const char* name, int32_t mode, UI::RectTransform* parent = nullptr)
    {
        UI::RectTransform* rect = NewRect(name, parent);
        auto* canvas = static_cast<UI::Canvas*>(
            AddComponent(*rect->GetGameObjectPtr(), &UI::Canvas::s_TypeRecord, nullptr, nullptr));
        EXPECT_NE(canvas, nullptr);
        canvas->SetRenderMode(mode);
        return canvas;
    }
    static UI::RectTransform& RectOf(UI::Canvas& canvas)
    {
        return *static_cast<UI::RectTransform*>(canvas.GetTransform());
    }
    // The two rectangle steps of a frame.
    static void RectangleSteps()
    {
        ASSERT_NE(gFrameSteps.canvasUpdateEarly, nullptr);
        ASSERT_NE(gFrameSteps.canvasUpdateLate, nullptr);
        gFrameSteps.canvasUpdateEarly();
        gFrameSteps.canvasUpdateLate();
    }
    static void ExpectCovers(UI::RectTransform& rect, float w, float h, float scale, const char* what)
    {
        SCOPED_TRACE(what);
        EXPECT_EQ(rect.GetAnchorMin(), Vector2f(0, 0));
        EXPECT_EQ(rect.GetAnchorMax(), Vector2f(0, 0));
        EXPECT_EQ(rect.GetPivot(), Vector2f(0.5f, 0.5f));
        EXPECT_EQ(rect.GetSizeDelta(), Vector2f(w / scale, h / scale));
        EXPECT_EQ(rect.GetAnchoredPosition(), Vector2f(w / 2, h / 2));
        EXPECT_EQ(rect.GetRect(), Rectf(-w / scale / 2, -h / scale / 2, w / scale, h / scale));
        EXPECT_EQ(rect.GetLocalPosition(), Vector3f(w / 2, h / 2, 0));
        EXPECT_EQ(rect.GetLocalScale(), Vector3f(scale, scale, scale));
        // The rectangle's corners land on the display's.
        const Vector3f low = rect.TransformPoint({rect.GetRect().x, rect.GetRect().y, 0});
        const Vector3f high =
            rect.TransformPoint({rect.GetRect().x + rect.GetRect().width, rect.GetRect().y + rect.GetRect().height, 0});
        EXPECT_NEAR(low.x, 0, 1e-3f);
        EXPECT_NEAR(low.y, 0, 1e-3f);
        EXPECT_NEAR(high.x, w, 1e-3f);
        EXPECT_NEAR(high.y, h, 1e-3f);
    }

    CameraHostServices m_SavedHost;
    std::vector<GameObject*> m_Objects;
};

TEST_F(CanvasRectDriving, AnOverlayCanvasFollowsTheDisplaySizeAndTheScaleFactor)
{
    UI::Canvas* canvas = NewCanvas("overlay", UI::kRenderModeScreenSpaceOverlay);
    UI::RectTransform& rect = RectOf(*canvas);
    // An element pinned to the canvas's top-right corner.
    UI::RectTransform* corner = NewRect("corner", &rect);
    corner->SetAnchorMin({1, 1});
    corner->SetAnchorMax({1, 1});
    corner->SetAnchoredPosition({0, 0});

    RectangleSteps();
    ExpectCovers(rect, 800, 600, 1, "800 x 600");
    EXPECT_EQ(rect.GetDrivenByObject(), canvas->GetInstanceID());
    EXPECT_EQ(rect.GetDrivenProperties(), uint32_t(UI::kDrivenAll));
    EXPECT_NEAR(corner->GetPosition().x, 800, 1e-3f);
    EXPECT_NEAR(corner->GetPosition().y, 600, 1e-3f);

    // A new display size shows at the next frame's rectangle steps.
    s_ScreenWidth = 1024;
    s_ScreenHeight = 768;
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(800, 600));
    RectangleSteps();
    ExpectCovers(rect, 1024, 768, 1, "1024 x 768");
    EXPECT_NEAR(corner->GetPosition().x, 1024, 1e-3f);

    // A new scale factor at once: half as many canvas units, each two pixels.
    canvas->SetScaleFactor(2);
    ExpectCovers(rect, 1024, 768, 2, "scale 2");
    EXPECT_NEAR(corner->GetLocalPosition().x, 256, 1e-3f);
    EXPECT_NEAR(corner->GetPosition().x, 1024, 1e-3f);
    EXPECT_NEAR(corner->GetPosition().y, 768, 1e-3f);

    // Moved off the screen's plane, it comes back at the next step.
    rect.SetPosition({512, 384, 40});
    RectangleSteps();
    EXPECT_EQ(rect.GetPosition(), Vector3f(512, 384, 0));
}

TEST_F(CanvasRectDriving, WorldAndNestedCanvasesKeepTheirRectangles)
{
    UI::Canvas* world = NewCanvas("world", UI::kRenderModeWorldSpace);
    UI::Canvas* overlay = NewCanvas("overlay", UI::kRenderModeScreenSpaceOverlay);
    UI::Canvas* nested = NewCanvas("nested", UI::kRenderModeScreenSpaceOverlay, &RectOf(*overlay));
    ASSERT_EQ(nested->GetParentCanvas(), overlay);
    RectangleSteps();
    for (UI::Canvas* kept : {world, nested})
    {
        UI::RectTransform& rect = RectOf(*kept);
        EXPECT_EQ(rect.GetSizeDelta(), Vector2f(10, 10));
        EXPECT_EQ(rect.GetPivot(), Vector2f(0, 0));
        EXPECT_EQ(rect.GetDrivenByObject(), 0);
    }
    EXPECT_EQ(RectOf(*world).GetLocalPosition(), Vector3f(3, 4, 5));
    ExpectCovers(RectOf(*overlay), 800, 600, 1, "the root overlay");
}
} // namespace
