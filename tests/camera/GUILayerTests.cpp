// The GUI layer: elements join the set as they are enabled (applied at the
// next render), draw lowest depth first within the culling mask with sRGB
// writes off, and the hit test picks the deepest element under a point
// within the viewport, leaving layer 2 out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/camera/gui/GUILayer.h"
#include "engine/shaders/ShaderPassContext.h"
#include "tests/camera/CameraTestSupport.h"

namespace cameratest
{
namespace
{
class GUILayerTest : public SceneFixture
{
protected:
    void TearDown() override
    {
        TestGUIElement::drawn = nullptr;
        SceneFixture::TearDown();
        // The destroyed elements leave the set.
        GetGUIElementSet()->ApplyPendingChanges();
    }
    TestGUIElement* AddElement(const char* name, float z, int layer, const Rectf& rect = Rectf())
    {
        GameObject* go = MakeObject(name, Vector3f(0, 0, z), layer);
        auto* e = static_cast<TestGUIElement*>(AddComponent(*go, &TestGUIElement::s_TypeRecord, nullptr, nullptr));
        e->rect = rect;
        return e;
    }
    GUILayer* AddLayer(GameObject& go)
    {
        return static_cast<GUILayer*>(AddComponent(go, &GUILayer::s_TypeRecord, nullptr, nullptr));
    }
};

TEST_F(GUILayerTest, ElementsDrawByDepthWithinTheMaskWithSRGBWritesOff)
{
    Camera* camera = MakeOrthographicCamera("Camera");
    GUILayer* layer = AddLayer(*camera->GetGameObjectPtr());
    ASSERT_NE(layer, nullptr);
    TestGUIElement* far = AddElement("Far", 5, 0);
    TestGUIElement* near = AddElement("Near", -1, 0);
    TestGUIElement* other = AddElement("Other layer", 2, 3);
    TestGUIElement* off = AddElement("Disabled", 0, 0);
    off->SetEnabled(false);
    GUIElementSet& set = *GetGUIElementSet();
    // Joining waits for the next render.
    EXPECT_EQ(set.GetElements().size(), 0u);

    std::vector<TestGUIElement*> drawn;
    TestGUIElement::drawn = &drawn;
    GfxDevice& device = GetGfxDevice();
    device.SetSRGBWrite(true);
    ShaderPassContext context;
    const size_t nodesBefore = GetGUIElementNodePool().GetAllocatedBlockCount();
    layer->Render(~(1u << 3), context, 10, 20, 300, 200);
    EXPECT_EQ(set.GetElements().size(), 3u);
    // The set's three nodes come from the "mempoolalloc" pool.
    EXPECT_EQ(GetGUIElementNodePool().GetAllocatedBlockCount(), nodesBefore + 3);
    EXPECT_EQ(drawn, (std::vector<TestGUIElement*>{near, far}));
    EXPECT_FALSE(near->srgbWhileDrawn);
    EXPECT_TRUE(device.GetSRGBWrite());
    EXPECT_EQ(near->lastCameraRect.x, 10.0f);
    EXPECT_EQ(near->lastCameraRect.height, 200.0f);

    // The camera draws its layer's elements over its pixel viewport, with its mask.
    drawn.clear();
    far->SetEnabled(false);
    camera->SetCullingMask(0xFFFFFFFFu);
    camera->RenderGUILayer(context);
    EXPECT_EQ(drawn, (std::vector<TestGUIElement*>{near, other}));
    EXPECT_EQ(near->lastCameraRect.width, float(kScreenWidth));
    // A disabled layer draws nothing.
    drawn.clear();
    layer->SetEnabled(false);
    camera->RenderGUILayer(context);
    EXPECT_TRUE(drawn.empty());
}

// Elements, screen rectangles (x, y, width, height) and depth z:
//   Back   (100, 100, 200, 200) z 1;  Front and Twin (150, 150, 100, 100)
//   z 3;  Hidden, on layer 2, the whole screen at z 9.
// The camera covers the 1024 x 768 screen, so a screen point is its own
// viewport point times the screen size.
TEST_F(GUILayerTest, TheHitTestFindsTheDeepestElementUnderThePoint)
{
    Camera* camera = MakeOrthographicCamera("Camera");
    GUILayer* layer = AddLayer(*camera->GetGameObjectPtr());
    TestGUIElement* back = AddElement("Back", 1, 0, Rectf(100, 100, 200, 200));
    TestGUIElement* front = AddElement("Front", 3, 0, Rectf(150, 150, 100, 100));
    TestGUIElement* twin = AddElement("Twin", 3, 0, Rectf(150, 150, 100, 100));
    AddElement("Hidden", 9, 2, Rectf(0, 0, 1024, 768));
    GetGUIElementSet()->ApplyPendingChanges();
    // Of two at the same depth the one met first, by ascending id, stays.
    GUIElement* top = front->GetInstanceID() < twin->GetInstanceID() ? front : twin;
    struct Case
    {
        float x, y;
        GUIElement* found;
    } cases[] = {
        {120, 120, back},    {160, 160, top},   {249.5f, 249.5f, top}, {250, 250, back},
        {300, 300, nullptr}, {10, 10, nullptr}, {1024, 10, nullptr},   {-1, 10, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(layer->HitTest(Vector2f(c.x, c.y)), c.found) << c.x << ", " << c.y;
}

// The two rules the layer sorts and hit-tests with. The rectangle (10, 20,
// 30, 40) holds x in [10, 40) and y in [20, 60); an empty one holds
// nothing. Depth orders by local z alone, equal depths in neither order.
TEST_F(GUILayerTest, ContainmentIsHalfOpenAndDepthOrdersByLocalZ)
{
    const Rectf rect(10, 20, 30, 40);
    const struct
    {
        Vector2f point;
        bool inside;
    } points[] = {
        {{10, 20}, true},  {{39.99f, 59.99f}, true}, {{40, 30}, false},
        {{25, 60}, false}, {{9.99f, 30}, false},     {{25, 19.99f}, false},
    };
    for (const auto& c : points)
        EXPECT_EQ(GUIElementContainsPoint(rect, c.point), c.inside) << c.point.x << ", " << c.point.y;
    EXPECT_FALSE(GUIElementContainsPoint(Rectf(5, 5, 0, 0), Vector2f(5, 5)));

    TestGUIElement* low = AddElement("Low", -2, 0);
    TestGUIElement* high = AddElement("High", 4, 0);
    TestGUIElement* level = AddElement("Level", 4, 0);
    EXPECT_TRUE(GUIElementLocalZLess(low, high));
    EXPECT_FALSE(GUIElementLocalZLess(high, low));
    EXPECT_FALSE(GUIElementLocalZLess(high, level));
    EXPECT_FALSE(GUIElementLocalZLess(level, high));
}
} // namespace
} // namespace cameratest
