// Lens flares without a device: the records and cameras of the manager, the
// fade, the texture layouts, the element colours and quads, and the stored
// flare asset.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/camera/flares/Flare.h"
#include "engine/camera/flares/FlareManager.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
const Camera* const kCameraA = reinterpret_cast<const Camera*>(uintptr_t(64));
const Camera* const kCameraB = reinterpret_cast<const Camera*>(uintptr_t(128));

// A deleted record is reused, and every camera sees the new flare at 0
// however far its old one had faded in.
TEST(FlareManager, ADeletedHandleIsReusedAndStartsUnseenForEveryCamera)
{
    FlareManager manager;
    EXPECT_EQ(manager.AddFlare(), 0);
    manager.AddCamera(kCameraA);
    EXPECT_EQ(manager.AddFlare(), 1);
    EXPECT_EQ(manager.AddFlare(), 2);
    manager.AddCamera(kCameraB);
    EXPECT_EQ(manager.GetVisibility(kCameraA, 2), 0.0f) << "added after the camera";
    EXPECT_EQ(manager.GetVisibility(kCameraB, 0), 0.0f) << "added before the camera";
    // A fresh record's defaults.
    const FlareRecord& fresh = manager.GetRecord(1);
    EXPECT_EQ(fresh.layerMask, 0xFFFFFFFFu);
    EXPECT_EQ(fresh.ignoreLayers, 0xFFFFFFFFu);
    EXPECT_EQ(fresh.brightness, 0.0f);
    EXPECT_EQ(fresh.fadeSpeed, 3.0f);
    EXPECT_EQ(fresh.used, 1);
    manager.UpdateFlare(1, 77, nullptr, true, ColorRGBAf(1, 0.5f, 0, 1), 1u << 4, 6u, 0.8f, 2.0f);
    EXPECT_EQ(manager.GetRecord(1).flare, 77);
    EXPECT_EQ(manager.GetRecord(1).directional, 1);
    EXPECT_EQ(manager.GetRecord(1).ignoreLayers, 6u);
    manager.DeleteFlare(1);
    EXPECT_EQ(manager.GetRecord(1).used, 0);
    EXPECT_EQ(manager.AddFlare(), 1) << "the first free record";
    EXPECT_EQ(manager.GetRecord(1).used, 1);
    EXPECT_EQ(manager.AddFlare(), 3);
    EXPECT_EQ(manager.GetRecordCount(), 4u);
    // A camera that leaves is forgotten; one that never came changes nothing.
    manager.RemoveCamera(kCameraA);
    manager.RemoveCamera(kCameraA);
    EXPECT_FALSE(manager.HasCamera(kCameraA));
    EXPECT_EQ(manager.GetVisibility(kCameraA, 0), -1.0f);
    EXPECT_TRUE(manager.HasCamera(kCameraB));
    EXPECT_EQ(manager.GetVisibility(kCameraB, 3), 0.0f);
}

// Fade speed 3 at a delta time of 0.1: 0.3 a frame in (four frames to 1),
// 0.15 a frame out (seven frames to 0).
TEST(FlareManager, FlaresFadeInOverFourFramesAndOutOverSeven)
{
    const float in[4] = {0.3f, 0.6f, 0.9f, 1.0f};
    float v = 0.0f;
    for (float expected : in)
    {
        v = StepFlareVisibility(v, true, 3.0f, 0.1f);
        EXPECT_NEAR(v, expected, 1e-5f);
    }
    EXPECT_EQ(StepFlareVisibility(1.0f, true, 3.0f, 0.1f), 1.0f) << "stays at 1";
    const float out[7] = {0.85f, 0.7f, 0.55f, 0.4f, 0.25f, 0.1f, 0.0f};
    for (float expected : out)
    {
        v = StepFlareVisibility(v, false, 3.0f, 0.1f);
        EXPECT_NEAR(v, expected, 1e-5f);
    }
    EXPECT_EQ(StepFlareVisibility(0.0f, false, 3.0f, 0.1f), 0.0f) << "stays at 0";
    // Outside play the delta time is 1: at fade speed 3 in at once, out in one frame.
    EXPECT_EQ(StepFlareVisibility(0.0f, true, 3.0f, 1.0f), 1.0f);
    EXPECT_EQ(StepFlareVisibility(1.0f, false, 3.0f, 1.0f), 0.0f);
}

TEST(FlareManager, AFlareIsInViewStrictlyInsideTheViewportAndBeforeTheFarPlane)
{
    struct Case
    {
        const char* what;
        Vector3f viewport;
        bool directional;
        bool inView;
    };
    const Case cases[] = {
        {"centre", {0.5f, 0.5f, 10}, false, true},
        {"on the left border", {0.0f, 0.5f, 10}, false, false},
        {"on the right border", {1.0f, 0.5f, 10}, false, false},
        {"on the bottom border", {0.5f, 0.0f, 10}, false, false},
        {"on the top border", {0.5f, 1.0f, 10}, false, false},
        {"just inside the border", {0.001f, 0.999f, 10}, false, true},
        {"on the far plane", {0.5f, 0.5f, 100}, false, false},
        {"beyond the far plane", {0.5f, 0.5f, 150}, false, false},
        {"directional beyond the far plane", {0.5f, 0.5f, 150}, true, true},
        {"directional on the border", {1.0f, 0.5f, 1}, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsFlareInView(c.viewport, c.directional, 100.0f), c.inView) << c.what;
}

TEST(FlareManager, TextureLayoutsPlaceEachImage)
{
    struct Case
    {
        int32_t layout;
        uint32_t image;
        FlareTextureRect rect;
    };
    // Half a texel h = 0.01 across and v = 0.02 down.
    const float h = 0.01f, v = 0.02f;
    const Case cases[] = {
        // Layout 0: the large image over the top half, then 2 x 2 small ones
        // under it (k = i - 1: column k mod 2, row k div 2).
        {0, 0, {h, 1 - h, v, 0.5f - v}},
        {0, 1, {h, 0.5f - h, 0.5f + v, 0.75f - v}},
        {0, 4, {0.5f + h, 1 - h, 0.75f + v, 1 - v}},
        // Layout 1: the large, two medium in the left half below it, then
        // eight small (k = i - 3) in the right quarter columns.
        {1, 0, {0, 1 - h, 0, 0.5f - v}},
        {1, 1, {0, 0.5f - h, 0.5f, 0.75f - v}},
        {1, 2, {0, 0.5f - h, 0.75f, 1 - v}},
        {1, 3, {0.5f + h, 0.75f - h, 0.5f + v, 0.625f - v}},
        {1, 10, {0.75f + h, 1 - h, 0.875f + v, 1 - v}},
        // Layout 2: one image; 3: 2 x 2; 5: 4 x 4 (image 6: column 2, row 1).
        {2, 0, {h, 1 - h, v, 1 - v}},
        {3, 3, {0.5f + h, 1 - h, 0.5f + v, 1 - v}},
        {5, 6, {0.5f + h, 0.75f - h, 0.25f + v, 0.5f - v}},
    };
    for (const Case& c : cases)
    {
        const FlareTextureRect r = FlareImageRect(c.layout, c.image, h, v);
        EXPECT_NEAR(r.left, c.rect.left, 1e-6f) << c.layout << " " << c.image;
        EXPECT_NEAR(r.right, c.rect.right, 1e-6f) << c.layout << " " << c.image;
        EXPECT_NEAR(r.top, c.rect.top, 1e-6f) << c.layout << " " << c.image;
        EXPECT_NEAR(r.bottom, c.rect.bottom, 1e-6f) << c.layout << " " << c.image;
    }
}

TEST(FlareManager, ElementColoursFollowTheBrightnessThroughTheSRGBCurve)
{
    FlareElement tinted;
    tinted.color = ColorRGBAf(0.5f, 1, 1, 1);
    tinted.useLightColor = true;
    tinted.fade = true;
    FlareElement steady = tinted;
    steady.fade = false;
    FlareElement own = tinted;
    own.useLightColor = false;
    const ColorRGBAf light(1, 0.5f, 0.25f, 1);
    struct Case
    {
        const char* what;
        const FlareElement* element;
        float brightness;
        bool linear;
        ColorRGBA32 expected;
    };
    // Brightness 0.3 encodes to 1.055 x 0.3^(1/2.4) - 0.055 = 0.58386.
    // Tinted and fading: (0.5, 0.5, 0.25, 1) x 0.58386 = (0.2919, 0.2919,
    // 0.146, 0.5839): 74, 74, 37, 149. Tinted, not fading: 128, 128, 64,
    // 255. Its own colour: (0.5, 1, 1, 1) x 0.58386: 74, 149, 149, 149.
    // Brightness 0.002 encodes to 12.92 x 0.002 = 0.02584: 0.5 x that is
    // 3.29, 3; 1 x that 6.59, 7. Brightness 1 stays 1; 2 gives 2^(1/2.2)
    // = 1.3703: red 0.5 x 1.3703 = 0.685, 175, the rest clamped to 255.
    // Linear space decodes 149 / 255 = 0.5843: ((0.5843 + 0.055) / 1.055)^2.4
    // = 0.3008, 77; 74 / 255 = 0.2902: 0.0685, 17; alpha stays 149.
    const Case cases[] = {
        {"tinted, fading", &tinted, 0.3f, false, ColorRGBA32(74, 74, 37, 149)},
        {"tinted, steady", &steady, 0.3f, false, ColorRGBA32(128, 128, 64, 255)},
        {"own colour", &own, 0.3f, false, ColorRGBA32(74, 149, 149, 149)},
        {"own colour, dim", &own, 0.002f, false, ColorRGBA32(3, 7, 7, 7)},
        {"own colour, full", &own, 1.0f, false, ColorRGBA32(128, 255, 255, 255)},
        {"own colour, beyond full", &own, 2.0f, false, ColorRGBA32(175, 255, 255, 255)},
        {"own colour, dark", &own, 0.0f, false, ColorRGBA32(0, 0, 0, 0)},
        {"own colour, linear space", &own, 0.3f, true, ColorRGBA32(17, 77, 77, 149)},
    };
    for (const Case& c : cases)
    {
        const ColorRGBA32 got = FlareElementColor(*c.element, light, c.brightness, c.linear);
        EXPECT_TRUE(got == c.expected) << c.what << ": " << int(got.r) << " " << int(got.g) << " " << int(got.b) << " "
                                       << int(got.a);
    }
}

// A flare at camera-space (3, 4, -10): its screen direction (0.6, 0.8).
TEST(FlareManager, ElementQuadsLieAlongTheLineThroughTheScreenCentre)
{
    FlareElement plain;
    plain.position = 0.5f;
    plain.size = 20.0f;
    plain.zoom = false;
    plain.useLightColor = false;
    FlareElement turned = plain;
    turned.rotate = true;
    turned.position = 0.0f;
    FlareElement zoomed = plain;
    zoomed.zoom = true;
    zoomed.position = 1.0f;
    const FlareElement elements[3] = {plain, turned, zoomed};
    FlareRenderRecord r;
    r.worldToCamera = Matrix4x4f::identity;
    r.position = Vector3f(3, 4, -10);
    r.brightness = 0.5f;
    r.layout = 2;
    r.elements = elements;
    r.elementCount = 3;
    FlareVertex v[12];
    BuildFlareGeometry(r, v);
    // Plain: half size w = -10 x 20 x 0.01 = -2, centre (1 - 0.5) x (3, 4) =
    // (1.5, 2); corners centre - (w, w), + (w, -w), + (w, w), + (-w, w).
    const float plainCorners[4][2] = {{3.5f, 4}, {-0.5f, 4}, {-0.5f, 0}, {3.5f, 0}};
    // Turned: o = 1.4 w s = (-1.68, -2.24) at the light itself (3, 4):
    // 3 + 1.68, 4 + 2.24; 3 + o.y, 4 - o.x; 3 + o.x, 4 + o.y; 3 - o.y, 4 + o.x.
    const float turnedCorners[4][2] = {{4.68f, 6.24f}, {0.76f, 5.68f}, {1.32f, 1.76f}, {5.24f, 2.32f}};
    // Zoomed at the centre: w = -10 x 20 x 0.5 x 0.01 = -1.
    const float zoomedCorners[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    const float(*corners[3])[2] = {plainCorners, turnedCorners, zoomedCorners};
    for (int e = 0; e < 3; ++e)
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_NEAR(v[4 * e + k].x, corners[e][k][0], 1e-4f) << e << " " << k;
            EXPECT_NEAR(v[4 * e + k].y, corners[e][k][1], 1e-4f) << e << " " << k;
            EXPECT_EQ(v[4 * e + k].z, -10.0f);
        }
    // Texture coordinates of layout 2 (h = 0): (right, 1 - top), (left,
    // 1 - top), (left, 1 - bottom), (right, 1 - bottom).
    EXPECT_EQ(v[0].u, 1.0f);
    EXPECT_EQ(v[0].v, 1.0f);
    EXPECT_EQ(v[1].u, 0.0f);
    EXPECT_EQ(v[2].v, 0.0f);
    EXPECT_EQ(v[3].u, 1.0f);
    // Fog of density 0.1 at z = -10 dims by exp(-(0.01 x 100)) = 0.3679;
    // a flare without fog keeps its brightness: sRGB(0.5) = 0.7354, 188.
    EXPECT_EQ(v[0].color.r, 188);
    r.useFog = 1;
    r.fogDensity = 0.1f;
    BuildFlareGeometry(r, v);
    // sRGB(0.5 x 0.3679 = 0.1839) = 1.055 x 0.1839^(1/2.4) - 0.055 = 0.4681: 119.
    EXPECT_EQ(v[0].color.r, 119);
    // A directional flare shining along +z (towards where the identity view
    // looks from) sits straight ahead at the near distance: p = -(0, 0, 1) x
    // 0.6. On the axis the screen direction falls back to (1, 0).
    r.useFog = 0;
    r.directional = 1;
    r.position = Vector3f(0, 0, 1);
    r.nearDistance = 0.6f;
    BuildFlareGeometry(r, v);
    EXPECT_NEAR(v[4].z, -0.6f, 1e-6f);
    // Turned with s = (1, 0): o = (1.4 w, 0), w = -0.6 x 20 x 0.01 = -0.12.
    EXPECT_NEAR(v[4].x, 0.168f, 1e-5f);
    EXPECT_NEAR(v[4].y, 0.0f, 1e-5f);
}

TEST(FlareAsset, StoredFlaresRoundTripAndDamagedOnesAreMended)
{
    ObjectPtr<Flare> flare = MakeObject<Flare>();
    flare->Reset();
    flare->SetTextureLayout(1);
    flare->SetUseFog(false);
    FlareElement e;
    e.imageIndex = 3;
    e.position = 0.25f;
    e.size = 7.5f;
    e.color = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    e.rotate = true;
    e.zoom = false;
    flare->GetWritableElements().push_back(e);
    e.imageIndex = 5;
    flare->GetWritableElements().push_back(e);
    const std::vector<uint8_t> bytes = WriteObject(*flare);
    ObjectPtr<Flare> copy = MakeObject<Flare>();
    ReadObject(*copy, bytes);
    EXPECT_EQ(copy->GetTextureLayout(), 1);
    EXPECT_FALSE(copy->GetUseFog());
    ASSERT_EQ(copy->GetElements().size(), 2u);
    EXPECT_EQ(copy->GetElements()[0].imageIndex, 3u);
    EXPECT_EQ(copy->GetElements()[1].imageIndex, 5u);
    EXPECT_EQ(copy->GetElements()[0].size, 7.5f);
    EXPECT_EQ(copy->GetElements()[0].color.b, 0.3f);
    EXPECT_TRUE(copy->GetElements()[0].rotate);
    EXPECT_FALSE(copy->GetElements()[0].zoom);
    // The bytes are what the type tree describes: read through the tree,
    // they give the same flare and end where the bytes end.
    ObjectPtr<Flare> converted = MakeObject<Flare>();
    EXPECT_EQ(ConvertRead(*converted, BuildTree(*flare), bytes), bytes.size());
    ASSERT_EQ(converted->GetElements().size(), 2u);
    EXPECT_EQ(converted->GetElements()[1].imageIndex, 5u);
    EXPECT_FALSE(converted->GetUseFog());
    // The stored type tree names the fields.
    const std::string tree = DescribeTree(BuildTree(*flare));
    for (const char* field : {"m_FlareTexture", "m_TextureLayout", "m_Elements", "m_ImageIndex", "m_Position", "m_Size",
                              "m_Color", "m_UseLightColor", "m_Rotate", "m_Zoom", "m_Fade", "m_UseFog"})
        EXPECT_NE(tree.find(field), std::string::npos) << field;

    // A layout beyond the table and an element that is not a number.
    copy->SetTextureLayout(9);
    copy->GetWritableElements()[0].size = std::numeric_limits<float>::quiet_NaN();
    copy->CheckConsistency();
    EXPECT_EQ(copy->GetTextureLayout(), 0);
    ASSERT_EQ(copy->GetElements().size(), 1u);
    EXPECT_EQ(copy->GetElements()[0].imageIndex, 5u);
    // Data cut short reads what it holds and nothing past it.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + bytes.size() / 2);
    ObjectPtr<Flare> partial = MakeObject<Flare>();
    partial->Reset();
    ReadObject(*partial, cut);
    partial->CheckConsistency();
    EXPECT_LE(partial->GetElements().size(), 2u);
}
} // namespace
