// Listeners of OnRenderObject draw over each camera's finished scene: what
// one writes inside its call shows over the meshes, once per camera render,
// and a listener that left the list draws nothing in the next frame.
#include "tests/camera/gl/CameraDrawFixture.h"

#include "engine/core/registration/RenderObjectListeners.h"

namespace cameradraw
{
namespace
{
// Fills a square of the current target with one colour: the scissor keeps
// the clear inside it.
class SquarePainter : public IRenderObjectListener
{
public:
    SquarePainter(RectInt square, float r, float g, float b) : m_Square(square), m_Colour{r, g, b, 1}
    {
        node.owner = this;
    }
    void CallOnRenderObject() override
    {
        ++calls;
        GetGfxDevice().SetScissorRect(m_Square);
        ClearCurrentTarget(kGfxClearColor, m_Colour, 1.0f, 0);
        GetGfxDevice().DisableScissor();
    }
    RenderObjectListenerNode node;
    int calls = 0;

private:
    RectInt m_Square;
    float m_Colour[4];
};
} // namespace

TEST_F(CameraDrawTest, OnRenderObjectListenersDrawOverTheSceneOfEachCamera)
{
    // 64 pixels span the 10 units: world (-2.5, 2.5) is pixel (16, 48).
    MakeMeshObject("Red", {-2.5f, 2.5f, 0}, m_Quad, NewMaterial(1, 0, 0));
    SquarePainter blue({12, 44, 8, 8}, 0, 0, 1);
    SquarePainter green({44, 12, 8, 8}, 0, 1, 0);
    RenderObjectListenerList& listeners = GetRenderObjectListeners();
    listeners.Clear();
    listeners.PushBack(blue.node);
    listeners.PushBack(green.node);
    RenderFrame();
    EXPECT_EQ(blue.calls, 1);
    EXPECT_EQ(green.calls, 1);
    ExpectPixels({{"the blue square over the red quad", -2.5f, 2.5f, {0, 0, 255, 255}},
                  {"the red quad beside the square", -1.6f, 1.6f, {255, 0, 0, 255}},
                  {"the green square on the clear", 2.5f, -2.5f, {0, 255, 0, 255}},
                  {"centre", 0, 0, {0, 0, 0, 255}}},
                 &PixelAt);

    green.node.RemoveFromList();
    RenderFrame();
    EXPECT_EQ(blue.calls, 2);
    EXPECT_EQ(green.calls, 1) << "no longer listed";
    ExpectPixels(
        {{"the blue square again", -2.5f, 2.5f, {0, 0, 255, 255}}, {"no green square", 2.5f, -2.5f, {0, 0, 0, 255}}},
        &PixelAt);
    listeners.Clear();
}
} // namespace cameradraw
