// The meta pass's control values, its material tests, and its refusal
// without a device (what it draws is checked on the device in
// tests/Runtime/GI/gl/).
#include <gtest/gtest.h>

#include "Runtime/GI/meta/GIMetaPass.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/shaders/materials/Material.h"
#include "tests/support/LogCapture.h"

TEST(GIMetaPass, ControlsFollowTheKindAndFlags)
{
    struct Case
    {
        GIMetaKind kind;
        uint32_t flags;
        Vector4f vertex, fragment;
    };
    // In the vertex vector the primary-UV flag picks x, its absence y. For the fragment, the
    // albedo kind gives x = 1 even with flags 0, while the emission kind takes x from the albedo
    // flag and y from either emissive flag.
    const Case cases[] = {
        {kGIMetaKindAlbedo, 0, {0, 1, 0, 0}, {1, 0, 0, 0}},
        {kGIMetaKindAlbedo, kGIMetaPrimaryLightmapUVs, {1, 0, 0, 0}, {1, 0, 0, 0}},
        {kGIMetaKindEmission, kGIMetaRealtimeEmissive, {0, 1, 0, 0}, {0, 1, 0, 0}},
        {kGIMetaKindEmission, kGIMetaBakedEmissive | kGIMetaAlbedo, {0, 1, 0, 0}, {1, 1, 0, 0}},
        {kGIMetaKindEmission, 0, {0, 1, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        Vector4f vertex, fragment;
        GetGIMetaControls(c.kind, c.flags, vertex, fragment);
        // Whole vectors are compared, so z and w must come out as 0 too.
        EXPECT_EQ(vertex, c.vertex) << c.flags;
        EXPECT_EQ(fragment, c.fragment) << c.flags;
    }
}

TEST(GIMetaPass, EmissiveFlagsOfMaterials)
{
    // Bit 0 real-time, bit 1 baked, bit 2 black: (flags & 5) == 1 and (flags & 6) == 2.
    struct Case
    {
        uint32_t flags;
        bool realtime, baked;
    };
    // Flags 3 pass both tests, as 3 & 5 = 1 and 3 & 6 = 2. Once bit 2 is set neither can: 5 & 5 =
    // 5 and 6 & 6 = 6.
    const Case cases[] = {{0, false, false}, {1, true, false},  {2, false, true}, {3, true, true},
                          {4, false, false}, {5, false, false}, {6, false, false}};
    Material* material = Material::CreateMaterial(nullptr, 61);
    ASSERT_NE(material, nullptr);
    for (const Case& c : cases)
    {
        // One material serves every row, so the setter has to replace the old flags: 2 merged into
        // the earlier 1 would still read as real-time.
        material->SetLightmapFlags(c.flags);
        EXPECT_EQ(IsRealtimeEmissive(*material), c.realtime) << c.flags;
        EXPECT_EQ(IsBakedEmissive(*material), c.baked) << c.flags;
    }
    // Without a shader there is no Meta pass.
    EXPECT_EQ(GetMetaPassIndex(material), -1);
    EXPECT_EQ(GetMetaPassIndex(nullptr), -1);
    Object::DestroyObject(material);
}

TEST(GIMetaPass, AlbedoNeedsAGraphicsDevice)
{
    GIMetaRendererEntry entry;
    // Room for 2 x 2 texels of four bytes. The 7 in the first byte is a marker that shows whether
    // the refused call wrote to the start of the buffer.
    uint8_t out[16] = {7};
    LogCapture log;
    EXPECT_FALSE(RenderGIAlbedo(2, 2, &entry, 1, out, 0, 0, kGIMetaAlbedo, false, nullptr));
    // The full captured text is compared, so a second message would fail the test as well.
    EXPECT_EQ(log.Take(), "Error: Global Illumination requires a graphics device to render albedo.\n");
    EXPECT_EQ(out[0], 7);
}
