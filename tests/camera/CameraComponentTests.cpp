// The camera component: defaults, the repairs of its consistency check, the
// pixel viewport and validity rules, its projection matrices and the
// world-to-screen conversions, and its stored form.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/objects/transform/Transform.h"
#include "tests/camera/CameraTestSupport.h"

namespace
{
using namespace cameratest;

// Each test builds its camera through helpers inherited from the base fixture, sets a few
// properties, and compares what the getters or conversions return with numbers worked out by hand.
// Table-driven tests reuse one camera for all their rows, so a row has to set every property its
// expectations depend on, or it inherits the value of the row before. The last test needs no
// camera and feeds a clip matrix straight to the plane extraction. The class adds nothing of its
// own and serves to group the tests under one name.
class CameraComponent : public SceneFixture
{
};

// The getters are read before any setter runs, so the values are those of a freshly added camera.
// Later tests lean on some of them, such as the orthographic size of 5.
TEST_F(CameraComponent, NewCameraDefaults)
{
    Camera* c = AddCamera(*MakeObject("Eye", {0, 0, 0}));
    EXPECT_EQ(c->GetClearFlags(), uint32_t(kCameraClearSkybox));
    EXPECT_FLOAT_EQ(c->GetBackgroundColor().r, 49.0f / 255.0f);
    EXPECT_FLOAT_EQ(c->GetBackgroundColor().b, 121.0f / 255.0f);
    EXPECT_EQ(c->GetNormalizedViewportRect(), Rectf(0, 0, 1, 1));
    EXPECT_FLOAT_EQ(c->GetNear(), 0.3f);
    EXPECT_FLOAT_EQ(c->GetFar(), 1000.0f);
    EXPECT_FLOAT_EQ(c->GetFov(), 60.0f);
    EXPECT_FLOAT_EQ(c->GetOrthographicSize(), 5.0f);
    EXPECT_EQ(c->GetCullingMask(), 0xFFFFFFFFu);
    EXPECT_EQ(c->GetRenderingPathSetting(), -1);
    EXPECT_EQ(c->GetTargetEye(), 3);
    // The aspect follows the 1024 x 768 screen.
    EXPECT_FLOAT_EQ(c->GetAspect(), 1024.0f / 768.0f);
}

// The setters take the raw values and the repair is checked after CheckConsistency. A perspective
// near distance is raised to at least 0.01, while an orthographic one keeps 0.001. Far must then
// exceed near by 0.01: in the first row near becomes 0.01 and far 0.02, and in the third near 2
// lifts far from 1 to 2.01. Paths are clamped to -1 through 3, so 7 gives 3 and -5 gives -1. The
// last row is already consistent and must come back unchanged.
TEST_F(CameraComponent, ConsistencyCheckRepairsClipPlanesAndPath)
{
    struct Case
    {
        bool orthographic;
        float nearIn, farIn;
        int32_t pathIn;
        float nearOut, farOut;
        int32_t pathOut;
    };
    const Case cases[] = {
        {false, 0.001f, 0.005f, 1, 0.01f, 0.02f, 1},
        {true, 0.001f, 0.005f, 7, 0.001f, 0.011f, 3},
        {false, 2.0f, 1.0f, -5, 2.0f, 2.01f, -1},
        {false, 0.5f, 50.0f, 2, 0.5f, 50.0f, 2},
    };
    Camera* c = AddCamera(*MakeObject("Eye", {0, 0, 0}));
    for (const Case& k : cases)
    {
        c->SetOrthographic(k.orthographic);
        c->SetNear(k.nearIn);
        c->SetFar(k.farIn);
        c->SetRenderingPath(k.pathIn);
        c->CheckConsistency();
        EXPECT_FLOAT_EQ(c->GetNear(), k.nearOut) << k.nearIn;
        EXPECT_FLOAT_EQ(c->GetFar(), k.farOut) << k.farIn;
        EXPECT_EQ(c->GetRenderingPathSetting(), k.pathOut);
    }
}

// The normalized rectangle is clipped to the screen before it counts as pixels. An x of -0.25 with
// width 0.5 ends at 0.25, leaving 256 pixels from 0; an x of 0.5 with width 1 is cut at the right
// edge, leaving 512.
TEST_F(CameraComponent, PixelViewportValidityAndAspect)
{
    struct Case
    {
        Rectf normalized;
        Rectf pixels;
        bool valid;
        float aspect;
    };
    // A positive width is not enough to be valid: 1e-6 of the screen is about 0.001 pixels and is
    // refused. With zero height there is no ratio to form, and the aspect is expected to be 1.
    const Case cases[] = {
        {{0.5f, 0.5f, 1, 1}, {512, 384, 512, 384}, true, 512.0f / 384.0f},
        {{0, 0, 0.5f, 1}, {0, 0, 512, 768}, true, 512.0f / 768.0f},
        {{1, 0, 0.5f, 1}, {1024, 0, 0, 768}, false, 0.0f},
        {{0, 0, 1e-6f, 1}, {0, 0, 1024e-6f, 768}, false, 1024e-6f / 768.0f},
        {{0, 0, 1, 0}, {0, 0, 1024, 0}, false, 1.0f},
        {{-0.25f, 0, 0.5f, 1}, {0, 0, 256, 768}, true, 256.0f / 768.0f},
    };
    Camera* c = AddCamera(*MakeObject("Eye", {0, 0, 0}));
    for (const Case& k : cases)
    {
        c->SetNormalizedViewportRect(k.normalized);
        const Rectf r = c->GetScreenViewportRect();
        EXPECT_FLOAT_EQ(r.x, k.pixels.x);
        EXPECT_FLOAT_EQ(r.y, k.pixels.y);
        EXPECT_FLOAT_EQ(r.width, k.pixels.width);
        EXPECT_FLOAT_EQ(r.height, k.pixels.height);
        EXPECT_EQ(c->IsValidToRender(), k.valid) << k.normalized.x << " " << k.normalized.width;
        // The row with zero pixel width has no aspect expectation; its table entry of 0 is a
        // filler.
        if (k.pixels.width > 0.0f)
        {
            EXPECT_FLOAT_EQ(c->GetAspect(), k.aspect);
        }
    }
}

TEST_F(CameraComponent, ProjectionMatricesImplicitAndExplicit)
{
    Camera* c = AddCamera(*MakeObject("Eye", {0, 0, 0}));
    // The aspect is set by hand so that it no longer follows the screen. Size 4 is half the
    // height, so the view is 8 high and 8 x 2 = 16 wide, with a depth of 9 - 1 = 8.
    c->SetAspect(2.0f);
    c->SetOrthographic(true);
    c->SetOrthographicSize(4.0f);
    c->SetNear(1.0f);
    c->SetFar(9.0f);
    // Orthographic: 2 / width, 2 / height, -2 / depth, -(far + near) / depth.
    const Matrix4x4f& o = c->GetProjectionMatrix();
    EXPECT_FLOAT_EQ(o.Get(0, 0), 2.0f / 16.0f);
    EXPECT_FLOAT_EQ(o.Get(1, 1), 2.0f / 8.0f);
    EXPECT_FLOAT_EQ(o.Get(2, 2), -2.0f / 8.0f);
    EXPECT_FLOAT_EQ(o.Get(2, 3), -10.0f / 8.0f);
    // Perspective, 90 degrees: cot(45) = 1 over the aspect.
    c->SetOrthographic(false);
    c->SetFov(90.0f);
    const Matrix4x4f& p = c->GetProjectionMatrix();
    EXPECT_NEAR(p.Get(0, 0), 0.5f, 1e-6f);
    EXPECT_NEAR(p.Get(1, 1), 1.0f, 1e-6f);
    EXPECT_NEAR(p.Get(2, 2), -10.0f / 8.0f, 1e-6f);
    EXPECT_NEAR(p.Get(2, 3), -18.0f / 8.0f, 1e-6f);
    EXPECT_FLOAT_EQ(p.Get(3, 2), -1.0f);

    // An explicit matrix stays; the near and far distances come from it.
    Matrix4x4f m = p;
    // These two entries encode near 2 and far 50 over a depth of 48. Solving back, near = m23 /
    // (m22 - 1) = -4.1667 / -2.0833 = 2 and far = m23 / (m22 + 1) = -4.1667 / -0.0833 = 50. The
    // small divisor for far magnifies rounding, so its tolerance is wider.
    m.Get(2, 2) = -(50.0f + 2.0f) / 48.0f;
    m.Get(2, 3) = -2.0f * 50.0f * 2.0f / 48.0f;
    c->SetProjectionMatrix(m);
    // Neither setter may rebuild the matrix now: a 30 degree view at aspect 2 would turn the first
    // entry from 0.5 into about 1.87.
    c->SetNear(0.3f);
    c->SetFov(30.0f);
    EXPECT_FLOAT_EQ(c->GetProjectionMatrix().Get(0, 0), 0.5f);
    EXPECT_NEAR(c->GetProjectionNear(), 2.0f, 1e-4f);
    EXPECT_NEAR(c->GetProjectionFar(), 50.0f, 1e-2f);
}

// Screen z is the distance in front of the camera, which stands at z = -10, so world z 0 gives 10
// and world z 4 gives 14. Pixel y counts up from the bottom: world y -5 is the lower edge, pixel
// 0. In the second row 2.5 / 6.667 x 512 = 192, so x is 704.
TEST_F(CameraComponent, WorldAndScreenConversions)
{
    Camera* c = MakeOrthographicCamera("Eye");
    // Half sizes 5 x 4/3 = 6.667 wide and 5 high over 1024 x 768 pixels.
    struct Case
    {
        Vector3f world, screen;
    };
    const Case cases[] = {
        {{0, 0, 0}, {512, 384, 10}},
        {{2.5f, 0, 0}, {512 + 2.5f / (20.0f / 3.0f) * 512, 384, 10}},
        {{0, -5, 4}, {512, 0, 14}},
    };
    for (const Case& k : cases)
    {
        const Vector3f s = c->WorldToScreenPoint(k.world);
        EXPECT_NEAR(s.x, k.screen.x, 1e-3f);
        EXPECT_NEAR(s.y, k.screen.y, 1e-3f);
        EXPECT_NEAR(s.z, k.screen.z, 1e-4f);
        // The way back starts from the table's screen point, not from the computed one, so that
        // matching errors in the two conversions can't cancel out.
        const Vector3f back = c->ScreenToWorldPoint(k.screen);
        EXPECT_NEAR(back.x, k.world.x, 1e-3f);
        EXPECT_NEAR(back.y, k.world.y, 1e-3f);
        EXPECT_NEAR(back.z, k.world.z, 1e-3f);
    }
    // Rays of an orthographic camera run along its view from the near plane.
    const Ray ray = c->ScreenPointToRay(0, 0);
    EXPECT_NEAR(ray.direction.z, 1.0f, 1e-5f);
    EXPECT_NEAR(ray.origin.z, -10.0f + 0.3f, 1e-4f);
    EXPECT_NEAR(ray.origin.x, -20.0f / 3.0f, 1e-3f);

    // A point in the plane of a perspective camera has no screen position.
    c->SetOrthographic(false);
    // Starts as true so that the check below proves the call itself reported the failure. The
    // point shares the camera's z of -10, so its depth is zero and the perspective divide has no
    // result.
    bool ok = true;
    const Vector3f none = c->WorldToScreenPoint({3, 0, -10}, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(none.x, 0.0f);
}

// Corners come in the order lower left, upper left, upper right, lower right. The rectangle is a
// normalized part of the view: the upper right quarter starts at the view's centre, so at distance
// 4 its corners run from 0 to 4 on both axes.
TEST_F(CameraComponent, FrustumCornersLieAtTheDistanceInFrontOfTheCamera)
{
    Camera* c = AddCamera(*MakeObject("Eye", {0, 0, 0}));
    // 90 degrees at aspect 1: the half extents equal the distance.
    c->SetFov(90.0f);
    c->SetAspect(1.0f);
    struct Case
    {
        const char* what;
        Rectf rect;
        float distance;
        Vector3f corners[4];
    };
    const Case cases[] = {
        {"whole view", {0, 0, 1, 1}, 10.0f, {{-10, -10, 10}, {-10, 10, 10}, {10, 10, 10}, {10, -10, 10}}},
        {"upper right quarter", {0.5f, 0.5f, 0.5f, 0.5f}, 4.0f, {{0, 0, 4}, {0, 4, 4}, {4, 4, 4}, {4, 0, 4}}},
    };
    for (const Case& k : cases)
    {
        Vector3f out[4];
        c->CalculateFrustumCorners(k.rect, 2, k.distance, out);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(out[i].x, k.corners[i].x, 1e-3f) << k.what << " corner " << i;
            EXPECT_NEAR(out[i].y, k.corners[i].y, 1e-3f) << k.what << " corner " << i;
            EXPECT_NEAR(out[i].z, k.corners[i].z, 1e-3f) << k.what << " corner " << i;
        }
    }
    // Orthographic size 5 at aspect 2: the corners keep x = +-10, y = +-5 at any distance.
    c->SetOrthographic(true);
    // The half height of 5 is the default size, which this test never sets; the aspect of 2 makes
    // the half width 10.
    c->SetAspect(2.0f);
    Vector3f out[4];
    c->CalculateFrustumCorners({0, 0, 1, 1}, 2, 3.0f, out);
    const Vector3f expected[4] = {{-10, -5, 3}, {-10, 5, 3}, {10, 5, 3}, {10, -5, 3}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(out[i].x, expected[i].x, 1e-3f) << "orthographic corner " << i;
        EXPECT_NEAR(out[i].y, expected[i].y, 1e-3f) << "orthographic corner " << i;
        EXPECT_NEAR(out[i].z, expected[i].z, 1e-3f) << "orthographic corner " << i;
    }
}

// The planes come in the order left, right, bottom, top, near, far, and callers that index them
// rely on it. The view looks along -z, so near 1 keeps z <= -1. The origin lies 1 unit outside
// that plane, which gives its distance of -1, and 11 units inside the far plane at z = -11.
TEST_F(CameraComponent, FrustumPlanesOfAnOrthographicView)
{
    Matrix4x4f clip;
    clip.MakeOrthographic(-4, 4, -2, 2, 1, 11);
    Plane planes[6];
    ExtractFrustumPlanesFromMatrix(clip, planes);
    // Inward normals; distances are how far the origin lies inside each plane.
    const Plane expected[6] = {{{1, 0, 0}, 4},  {{-1, 0, 0}, 4},  {{0, 1, 0}, 2},
                               {{0, -1, 0}, 2}, {{0, 0, -1}, -1}, {{0, 0, 1}, 11}};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_NEAR(planes[i].normal.x, expected[i].normal.x, 1e-6f) << i;
        EXPECT_NEAR(planes[i].normal.y, expected[i].normal.y, 1e-6f) << i;
        EXPECT_NEAR(planes[i].normal.z, expected[i].normal.z, 1e-6f) << i;
        EXPECT_NEAR(planes[i].d, expected[i].d, 1e-5f) << i;
    }
}
} // namespace
