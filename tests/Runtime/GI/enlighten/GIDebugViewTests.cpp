// The GI debug views: the overlay's rectangles and values, the debug record
// at rest, and the textures built from a system's data.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIDebugVisualisation.h"
#include "Runtime/GI/Enlighten/GISystemDebugView.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/textures/SharedTextureData.h"
#include "engine/textures/Texture2D.h"
#include "tests/Runtime/GI/GITestSupport.h"

namespace
{
using gitest::LightFixture;

TEST(GIDebugVisualisation, TheTextureIsFittedToTheScreenInsideItsFrame)
{
    struct Case
    {
        int32_t w, h, W, H;
        float scale;
        RectInt image, frame;
    };
    const Case cases[] = {
        // h' = trunc(630.5) = 630, at most 0.5 x trunc(1126.5) = 563: the width decides.
        {256, 128, 1136, 640, 1.0f, {5, 5, 1126, 563}, {4, 4, 1128, 565}},
        // A tall one: 630 stands (below 2 x 1126), w' = 630 / 2 = 315.
        {128, 256, 1136, 640, 1.0f, {5, 5, 315, 630}, {4, 4, 317, 632}},
        // Half the scale: trunc(315.25) = 315 at most 0.5 x trunc(563.25) = 281.5: 281 high and
        // 281.5 / 0.5 = 563 wide.
        {256, 128, 1136, 640, 0.5f, {5, 5, 563, 281}, {4, 4, 565, 283}},
        // No scale: the texture's own size.
        {256, 128, 1136, 640, 0.0f, {5, 5, 256, 128}, {4, 4, 258, 130}},
    };
    for (const Case& c : cases)
    {
        const GIDebugRects r = ComputeGIDebugRects(c.w, c.h, c.W, c.H, c.scale);
        EXPECT_EQ(r.image, c.image) << c.w << "x" << c.h << " at " << c.scale;
        EXPECT_EQ(r.frame, c.frame) << c.w << "x" << c.h << " at " << c.scale;
    }
    EXPECT_EQ(GetGIDebugFrameColor(1.0f), ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(GetGIDebugFrameColor(0.0f), ColorRGBAf(242.0f / 255.0f, 184.0f / 255.0f, 68.0f / 255.0f, 1.0f));
    EXPECT_FLOAT_EQ(GetGIDebugWireColor().g, 0.6901961f);
    EXPECT_FLOAT_EQ(GetGIDebugWireColor().a, 0.372549f);
}

TEST(GIDebugVisualisation, EachKindDecodesAsItIsStored)
{
    SetShaderColorSpaceQuery([] { return 0; }); // gamma
    bool convert = true;
    // Irradiance: as stored in RGB9e5, RGBM of range 5 otherwise; linear in gamma space.
    EXPECT_EQ(GetGIDebugDecodeValues(3, true, convert), Vector4f(-1, 1, 0, 0));
    EXPECT_TRUE(convert);
    EXPECT_EQ(GetGIDebugDecodeValues(3, false, convert), Vector4f(5, 1, 0, 0));
    EXPECT_EQ(GetGIDebugDecodeValues(2, false, convert), Vector4f(-1, 1, 0, 0));
    EXPECT_TRUE(convert);
    EXPECT_EQ(GetGIDebugDecodeValues(7, false, convert), Vector4f(-1, 1, 0, 0));
    EXPECT_FALSE(convert);
    SetShaderColorSpaceQuery([] { return 1; }); // linear: nothing to convert
    GetGIDebugDecodeValues(3, true, convert);
    EXPECT_FALSE(convert);
    SetShaderColorSpaceQuery(nullptr);
}

TEST(GISystemDebugView, TheRecordAtRestShowsNothing)
{
    GIDebugViewRecord record;
    EXPECT_EQ(record.target, 0);
    EXPECT_EQ(record.textureKind, 3);
    EXPECT_EQ(record.cycle, 0);
    EXPECT_EQ(record.period, 2.0f);
    EnlightenRuntimeManager manager(1, 100);
    EnlightenRuntimeManager* installed = GetEnlightenRuntimeManager();
    SetEnlightenRuntimeManager(&manager);
    DrawGIDebugView(record);
    EXPECT_EQ(record.texture, 0);
    // Stepping without lightmap settings changes nothing.
    StepGIDebugView(record);
    EXPECT_EQ(record.index, 0);
    SetEnlightenRuntimeManager(installed);
}

// The wall of two input points (the dark panel and the wall of albedo 0.5
// under a white light): its lit colours are (0, 0, 0) and 0.5 each, bytes
// 0 and 128; two points give w = max(1, trunc(sqrt 2)) = 1, h = trunc(2 / 1
// + 1) = 3, the last texel black.
TEST_F(LightFixture, TheInputPointsTextureHoldsEachPointsLitColour)
{
    Enlighten::InputWorkspace input;
    input.guid = Geo::GeoGuid{7, 7};
    Enlighten::InputPoint panel, wall;
    wall.albedoTexel = 1;
    wall.normal[2] = -1;
    input.points = {panel, wall};
    Enlighten::RadSystemCore core;
    core.guid = input.guid;
    core.outputWidth = 2;
    core.outputHeight = 1;
    core.albedoWidth = 2;
    core.albedoHeight = 1;
    core.texelStart = {0, 1, 1};
    core.entries = {{1, 0.5f}};
    GISystemData data;
    data.radiosityHash = Hash128(0x1234, 0x5678);
    data.input = &input;
    data.core = &core;
    EnlightenRuntimeManager manager(1, 100);
    ASSERT_TRUE(manager.AddSystem(data));
    Enlighten::SystemAlbedoData albedo;
    albedo.albedo = {0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 0};
    albedo.emission.assign(8, 0.0f);
    manager.SetSystemAlbedo(data.radiosityHash, albedo);
    MakeLight(1, Vector3f{0, 0, -5});
    manager.FrameStep();
    const Hash128 guid(7, 7);
    Texture2D* points = manager.BuildSystemDebugTexture(guid, 7);
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->GetDataWidth(), 1);
    EXPECT_EQ(points->GetDataHeight(), 3);
    EXPECT_STREQ(points->GetName(), "Orvex GI (1x3) Input Workspace");
    const uint8_t* texels = points->GetSharedData()->GetData();
    EXPECT_EQ(std::vector<uint8_t>(texels, texels + 12),
              (std::vector<uint8_t>{0, 0, 0, 255, 128, 128, 128, 255, 0, 0, 0, 0}));
    DestroyObjectWithChecks(points);
    // Nothing drawn yet for albedo, and kinds without a texture give none.
    EXPECT_EQ(manager.BuildSystemDebugTexture(guid, 1), nullptr);
    EXPECT_EQ(manager.BuildSystemDebugTexture(guid, 5), nullptr);
    EXPECT_EQ(manager.BuildSystemDebugTexture(Hash128(1, 1), 7), nullptr);

    // The record builds once per key: again only after its kind or version moved.
    EnlightenRuntimeManager* installed = GetEnlightenRuntimeManager();
    SetEnlightenRuntimeManager(&manager);
    GIDebugViewRecord record;
    record.system = guid;
    record.textureKind = 7;
    EXPECT_TRUE(RefreshGIDebugView(record));
    EXPECT_NE(record.texture, 0);
    EXPECT_FALSE(RefreshGIDebugView(record));
    record.textureKind = 1;
    EXPECT_TRUE(RefreshGIDebugView(record));
    EXPECT_EQ(record.texture, 0); // no albedo drawn
    SetEnlightenRuntimeManager(installed);
}
} // namespace
