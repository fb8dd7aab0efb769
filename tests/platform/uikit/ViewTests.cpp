/*
 * Checks affine transforms and what views derive from them: frames, converted points, hit tests,
 * layers and autoresizing. Expected values are worked out by hand from small view trees, in
 * points. One test goes through the run-time class registry, where a method set under a view's
 * class name decides which layer class the view creates.
 */
#include "platform/core/ClassRegistry.h"
#include "platform/coregraphics/Geometry.h"
#include "platform/quartzcore/Layer.h"
#include "platform/uikit/View.h"
#include "platform/uikit/Window.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace plat;
using namespace plat::ui;

namespace
{
// Compares with a tolerance, since the sine and cosine of M_PI are not exact and rotated points
// carry rounding errors.
void ExpectPoint(cg::Point got, cg::Point want)
{
    EXPECT_NEAR(got.x, want.x, 1e-9);
    EXPECT_NEAR(got.y, want.y, 1e-9);
}
} // namespace

TEST(Geometry, TransformsComposeAndInvert)
{
    auto r = cg::AffineTransform::Rotation(M_PI / 2);
    EXPECT_EQ(r.apply(cg::Point{1, 0}), (cg::Point{0, 1}));
    // Concat applies its first argument first: (1, 1) scales to (2, 3) and then moves to (12, 23).
    // The other order would give (22, 63).
    auto t = cg::Concat(cg::AffineTransform::Scale(2, 3), cg::AffineTransform::Translation(10, 20));
    EXPECT_EQ(t.apply(cg::Point{1, 1}), (cg::Point{12, 23}));
    EXPECT_TRUE(cg::Concat(t, t.inverted()).nearlyEquals(cg::AffineTransform::Identity()));
    // The determinant is 0, so there is no inverse and the transform comes back unchanged.
    cg::AffineTransform singular{0, 0, 0, 0, 1, 1};
    EXPECT_EQ(singular.inverted(), singular);
    // A rectangle maps to the box around its turned corners. A quarter turn takes (x, y) to (-y,
    // x), so x spans -2 to 0 and y spans 0 to 4.
    EXPECT_EQ(r.apply(cg::MakeRect(0, 0, 4, 2)), cg::MakeRect(-2, 0, 2, 4));
    EXPECT_NEAR(cg::AffineTransform::Rotation(-M_PI / 2).angle(), -M_PI / 2, 1e-12);
}

TEST(View, FrameFollowsCentreBoundsAndTransform)
{
    View v(cg::MakeRect(10, 20, 100, 50));
    EXPECT_EQ(v.center(), (cg::Point{60, 45}));
    EXPECT_EQ(v.bounds(), cg::MakeRect(0, 0, 100, 50));
    v.setTransform(cg::AffineTransform::Rotation(M_PI / 2));
    // The centre (60, 45) stays put while the 100x50 box turns to 50x100, so the origin is (60 -
    // 25, 45 - 50).
    EXPECT_EQ(v.frame(), cg::MakeRect(35, -5, 50, 100));
    v.setContentScaleFactor(2);
    // Pixels come from the bounds times the scale, so the rotation does not swap width and height.
    EXPECT_EQ(v.layer().pixelSize(), (cg::Size{200, 100}));
}

TEST(View, PointsConvertThroughATransformedTree)
{
    auto window = std::make_shared<Window>(cg::MakeRect(0, 0, 320, 480));
    auto parent = std::make_shared<View>(cg::MakeRect(100, 100, 100, 200));
    auto child = std::make_shared<View>(cg::MakeRect(10, 10, 20, 20));
    window->addSubview(parent);
    parent->addSubview(child);
    ExpectPoint(ConvertPointToWindow(child.get(), {0, 0}), {110, 110});
    parent->setTransform(cg::AffineTransform::Rotation(M_PI)); // about its centre (150, 200)
    // Unturned, the child's origin is at (110, 110), which is (-40, -90) from the centre. Half a
    // turn makes that (40, 90), giving (190, 290).
    ExpectPoint(ConvertPointToWindow(child.get(), {0, 0}), {190, 290});
    ExpectPoint(ConvertPointFromWindow(child.get(), {190, 290}), {0, 0});
    parent->setBounds(cg::MakeRect(5, 5, 100, 200)); // scrolled contents
    ExpectPoint(ConvertPointFromWindow(child.get(), ConvertPointToWindow(child.get(), {3, 4})), {3, 4});
    EXPECT_EQ(child->window(), window.get());
    parent->addSubview(window); // an ancestor cannot become a child
    EXPECT_EQ(window->superview(), nullptr);
}

TEST(View, HitTestPicksTheFrontMostVisibleInteractiveView)
{
    auto window = std::make_shared<Window>(cg::MakeRect(0, 0, 320, 480));
    auto back = std::make_shared<View>(cg::MakeRect(0, 0, 200, 200));
    auto front = std::make_shared<View>(cg::MakeRect(50, 50, 100, 100));
    auto inner = std::make_shared<View>(cg::MakeRect(10, 10, 10, 10));
    window->addSubview(back);
    window->addSubview(front);
    front->addSubview(inner);
    window->setHidden(false);
    struct Case
    {
        cg::Point p;
        // Runs before the hit, and its changes stay for later cases, so the order of the table
        // matters: once hidden, inner stays hidden.
        std::function<void()> setup;
        View* expected;
    };
    // Views added later lie in front. The point (65, 65) is (15, 15) in front and falls inside
    // inner, which spans 10 to 20. Switching off interaction on front takes its subviews out too,
    // so the hit drops to back. A point outside the window hits nothing.
    const Case cases[] = {
        {{5, 5}, [] {}, back.get()},
        {{55, 55}, [] {}, front.get()},
        {{65, 65}, [] {}, inner.get()},
        {{300, 400}, [] {}, window.get()},
        {{65, 65}, [&] { inner->setHidden(true); }, front.get()},
        {{65, 65}, [&] { front->setUserInteractionEnabled(false); }, back.get()},
        {{60, 60},
         [&]
         {
             front->setUserInteractionEnabled(true);
             window->bringSubviewToFront(back.get());
         },
         back.get()},
        {{-1, 10}, [] {}, nullptr},
    };
    for (const Case& c : cases)
    {
        c.setup();
        EXPECT_EQ(window->hitTest(c.p), c.expected) << c.p.x << "," << c.p.y;
    }
}

namespace
{
class GameView : public View
{
public:
    // The name under which the registry entry made below is found.
    std::string className() const override { return "TestGameView"; }
};
} // namespace

TEST(View, LayerClassCanBeReplacedByNameAtRunTime)
{
    // The entry names layerClass, but no implementation is set yet, so the view gets the default
    // CALayer.
    ASSERT_TRUE(objc::RegisterClass({"TestGameView", "UIView", nullptr, {"layerClass"}}));
    GameView v;
    EXPECT_STREQ(v.layer().className(), "CALayer");
    objc::SetMethod("TestGameView", "layerClass", std::function<std::string()>([] { return "CAEAGLLayer"; }));
    EXPECT_STREQ(v.layer().className(), "CALayer") << "an existing layer stays until reset";
    v.resetLayer();
    EXPECT_STREQ(v.layer().className(), "CAEAGLLayer");
    objc::SetMethod("TestGameView", "layerClass", std::function<std::string()>([] { return "CAMetalLayer"; }));
    v.resetLayer();
    EXPECT_STREQ(v.layer().className(), "CAMetalLayer");
    // The registry outlives the test, so the entry is taken out again.
    objc::UnregisterClass("TestGameView");
}

TEST(View, AutoresizingFillsOnLayout)
{
    View parent(cg::MakeRect(0, 0, 100, 100));
    auto child = std::make_shared<View>(cg::MakeRect(0, 0, 100, 100));
    child->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
    auto holder = std::make_shared<View>(cg::MakeRect(0, 0, 100, 100));
    holder->addSubview(child);
    // Changing the bounds just marks the view for layout. The child keeps its old frame until
    // layoutIfNeeded, which stretches both flexible sides: width 100 to 200, height 100 to 50.
    holder->setBounds(cg::MakeRect(0, 0, 200, 50));
    EXPECT_TRUE(holder->needsLayout());
    holder->layoutIfNeeded();
    EXPECT_EQ(child->frame(), cg::MakeRect(0, 0, 200, 50));
    EXPECT_FALSE(holder->needsLayout());
}
