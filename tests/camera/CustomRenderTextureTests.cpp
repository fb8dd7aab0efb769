// Custom render textures without a device: the zone arrays and batches,
// wrapped zones, the inputs a texture reads, the update order and the
// stored form.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/camera/customtextures/CustomRenderTexture.h"
#include "engine/objects/TypeRegistry.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
class CustomRenderTextureTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        for (TypeRecord* r : {&Texture::s_TypeRecord, &RenderTexture::s_TypeRecord, &CustomRenderTexture::s_TypeRecord})
            if (TypeRegistry::FindByClassID(r->classID) != r)
                TypeRegistry::RegisterType({r});
        // Object casts read the records' runtime indices.
        TypeRegistry::BuildRuntimeTypeIndices();
    }
    void TearDown() override
    {
        for (auto it = m_Textures.rbegin(); it != m_Textures.rend(); ++it)
            Object::DestroyObject(*it);
    }
    CustomRenderTexture* New(int32_t width = 64, int32_t height = 32)
    {
        auto* t = CreateObjectFromCode<CustomRenderTexture>(kMemTexture);
        t->SetWidth(width);
        t->SetHeight(height);
        m_Textures.push_back(t);
        return t;
    }
    static CustomRenderTextureUpdateZone Zone(float cx, float cy, float sx, float sy, int32_t pass = -1,
                                              bool swap = false)
    {
        CustomRenderTextureUpdateZone z;
        z.center = {cx, cy, 0.5f};
        z.size = {sx, sy, 1.0f};
        z.passIndex = pass;
        z.needSwap = swap;
        return z;
    }
    std::vector<CustomRenderTexture*> m_Textures;
};

std::vector<float> Floats(const dynamic_array<float>& a)
{
    return std::vector<float>(a.begin(), a.end());
}

// Without zones, one primitive covers the texture: centre 0.5 and size 1 in
// normalised space; in pixel space the 64 x 32 texture's centre (32, 16,
// 0.5) and size (64, 32, 1).
TEST_F(CustomRenderTextureTest, WithoutZonesOnePrimitiveCoversTheTexture)
{
    struct Case
    {
        int32_t space;
        std::vector<float> centre, size;
    } cases[] = {{kCustomTextureZoneSpaceNormalized, {0.5f, 0.5f, 0.5f, 0}, {1, 1, 1, 0}},
                 {kCustomTextureZoneSpacePixel, {32, 16, 0.5f, 0}, {64, 32, 1, 0}}};
    for (const Case& c : cases)
    {
        CustomRenderTexture* t = New();
        t->SetUpdateZoneSpace(c.space);
        t->RebuildZoneArrays();
        EXPECT_EQ(Floats(t->GetZoneCenters()), c.centre);
        EXPECT_EQ(Floats(t->GetZoneSizesAndRotations()), c.size);
        EXPECT_EQ(Floats(t->GetZonePrimitiveIDs()), std::vector<float>{0});
        ASSERT_EQ(t->GetZoneBatches().size(), 1u);
        EXPECT_EQ(t->GetZoneBatches()[0].pass, -1);
        EXPECT_EQ(t->GetZoneBatches()[0].count, 1);
    }
}

// Batches: at most 16 primitives; -1 and the shader pass (here 2) are both
// "default" and share a batch; another pass starts one, and so does a zone
// that needs a swap even when the batch has room.
TEST_F(CustomRenderTextureTest, ZonesGroupIntoBatchesOfOnePassAtMostSixteenLong)
{
    struct Batch
    {
        int32_t pass, count;
        bool swap;
    };
    struct Case
    {
        const char* what;
        std::vector<CustomRenderTextureUpdateZone> zones;
        std::vector<Batch> batches;
    };
    std::vector<CustomRenderTextureUpdateZone> seventeen(17, Zone(0.5f, 0.5f, 0.1f, 0.1f));
    const Case cases[] = {
        {"17 zones of one pass", seventeen, {{-1, 16, false}, {-1, 1, false}}},
        {"default passes together, pass 1 apart",
         {Zone(0.1f, 0.1f, 0.1f, 0.1f, -1), Zone(0.2f, 0.2f, 0.1f, 0.1f, 2), Zone(0.3f, 0.3f, 0.1f, 0.1f, 1),
          Zone(0.4f, 0.4f, 0.1f, 0.1f, 1)},
         {{-1, 2, false}, {1, 2, false}}},
        {"a swap starts a batch",
         {Zone(0.1f, 0.1f, 0.1f, 0.1f), Zone(0.2f, 0.2f, 0.1f, 0.1f, -1, true), Zone(0.3f, 0.3f, 0.1f, 0.1f)},
         {{-1, 1, false}, {-1, 2, true}}},
    };
    for (const Case& c : cases)
    {
        CustomRenderTexture* t = New();
        t->SetShaderPass(2);
        t->SetUpdateZones(c.zones.data(), c.zones.size());
        t->RebuildZoneArrays();
        const auto& batches = t->GetZoneBatches();
        ASSERT_EQ(batches.size(), c.batches.size()) << c.what;
        for (size_t i = 0; i < batches.size(); ++i)
        {
            EXPECT_EQ(batches[i].pass, c.batches[i].pass) << c.what << " batch " << i;
            EXPECT_EQ(batches[i].count, c.batches[i].count) << c.what << " batch " << i;
            EXPECT_EQ(batches[i].swap, c.batches[i].swap) << c.what << " batch " << i;
        }
        EXPECT_EQ(t->GetZonePrimitiveIDs().size(), c.zones.size()) << c.what;
    }
    // Each primitive keeps its zone's index; rotation rides with the size.
    CustomRenderTexture* t = New();
    CustomRenderTextureUpdateZone zones[2] = {Zone(0.1f, 0.2f, 0.3f, 0.4f), Zone(0.6f, 0.7f, 0.2f, 0.1f)};
    zones[1].rotation = 45.0f;
    t->SetUpdateZones(zones, 2);
    t->RebuildZoneArrays();
    EXPECT_EQ(Floats(t->GetZonePrimitiveIDs()), (std::vector<float>{0, 1}));
    EXPECT_EQ(Floats(t->GetZoneCenters()), (std::vector<float>{0.1f, 0.2f, 0.5f, 0, 0.6f, 0.7f, 0.5f, 0}));
    EXPECT_EQ(Floats(t->GetZoneSizesAndRotations()), (std::vector<float>{0.3f, 0.4f, 1, 0, 0.2f, 0.1f, 1, 45}));
}

// Zone at (0.9, 0.1) of size (0.4, 0.2): r = sqrt(0.2^2 + 0.1^2) = 0.2236.
// 0.9 + r > 1 (right edge) and 0.1 - r < 0 (bottom edge), neither other
// edge: copies moved by (-1, 0), (0, +1) and (-1, +1), in that order.
// In pixel space the radius is taken from the stored pixel size, so a zone
// of 40 x 10 pixels (r = 20.6) crosses every edge test: eight copies.
TEST_F(CustomRenderTextureTest, WrappedZonesAddShiftedCopiesAcrossTheEdgesTheyCross)
{
    CustomRenderTexture* t = New();
    t->SetWrapUpdateZones(true);
    CustomRenderTextureUpdateZone z = Zone(0.9f, 0.1f, 0.4f, 0.2f);
    t->SetUpdateZones(&z, 1);
    t->RebuildZoneArrays();
    const std::vector<float> centres = Floats(t->GetZoneCenters());
    ASSERT_EQ(centres.size(), 16u);
    const float expected[4][2] = {{0.9f, 0.1f}, {-0.1f, 0.1f}, {0.9f, 1.1f}, {-0.1f, 1.1f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(centres[size_t(4 * i)], expected[i][0], 1e-6f) << i;
        EXPECT_NEAR(centres[size_t(4 * i + 1)], expected[i][1], 1e-6f) << i;
    }
    EXPECT_EQ(Floats(t->GetZonePrimitiveIDs()), (std::vector<float>{0, 0, 0, 0}));

    CustomRenderTexture* p = New(100, 50);
    p->SetUpdateZoneSpace(kCustomTextureZoneSpacePixel);
    p->SetWrapUpdateZones(true);
    CustomRenderTextureUpdateZone pz = Zone(90, 5, 40, 10);
    p->SetUpdateZones(&pz, 1);
    p->RebuildZoneArrays();
    ASSERT_EQ(p->GetZonePrimitiveIDs().size(), 9u);
    // The first copy moves a whole width left: 90 - 100.
    EXPECT_EQ(p->GetZoneCenters()[4], -10.0f);
}

// A texture copied at initialisation from another custom texture reads it;
// a texture never lists itself; the closure follows inputs of inputs.
TEST_F(CustomRenderTextureTest, InputsAndDependentsFollowTheTexturesRead)
{
    CustomRenderTexture* a = New();
    CustomRenderTexture* b = New();
    CustomRenderTexture* c = New();
    a->SetInitializationTexture(b);
    b->SetInitializationTexture(c);
    c->SetInitializationTexture(c);
    for (CustomRenderTexture* t : {a, b, c})
        t->OnMaterialsChanged();
    EXPECT_EQ(a->GetInputs(), std::set<InstanceID>{b->GetInstanceID()});
    EXPECT_EQ(b->GetDependents(), std::set<InstanceID>{a->GetInstanceID()});
    EXPECT_TRUE(c->GetInputs().empty());
    EXPECT_EQ(a->GetInputClosure(), (std::set<InstanceID>{b->GetInstanceID(), c->GetInstanceID()}));
    // Reading something else drops the old link on both sides.
    a->SetInitializationTexture(nullptr);
    a->OnMaterialsChanged();
    EXPECT_TRUE(a->GetInputs().empty());
    EXPECT_TRUE(b->GetDependents().empty());
}

TEST_F(CustomRenderTextureTest, TheUpdateOrderPutsEachTextureAfterWhatItReads)
{
    CustomRenderTexture* a = New();
    CustomRenderTexture* b = New();
    CustomRenderTexture* c = New();
    CustomRenderTexture* outside = New();
    CustomRenderTexture* loose = New();
    CustomRenderTexture* readsOutside = New();
    a->SetInitializationTexture(b); // A reads B, B reads C
    b->SetInitializationTexture(c);
    readsOutside->SetInitializationTexture(outside);
    for (CustomRenderTexture* t : {a, b, c, readsOutside})
        t->OnMaterialsChanged();
    struct Case
    {
        const char* what;
        std::vector<CustomRenderTexture*> given, expected;
    } cases[] = {
        {"one texture", {a}, {a}},
        {"a chain, given backwards", {a, b, c}, {c, b, a}},
        {"a chain, given mixed", {b, a, c}, {c, b, a}},
        {"no inputs before one reading outside the list", {readsOutside, loose}, {loose, readsOutside}},
    };
    for (const Case& k : cases)
    {
        std::vector<CustomRenderTexture*> list = k.given;
        SortCustomRenderTexturesByDependencies(list);
        EXPECT_EQ(list, k.expected) << k.what;
    }
    // A cycle ends, keeping each entry once.
    c->SetInitializationTexture(a);
    c->OnMaterialsChanged();
    std::vector<CustomRenderTexture*> list{a, b, c, loose};
    SortCustomRenderTexturesByDependencies(list);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0], loose);
    std::sort(list.begin(), list.end());
    EXPECT_EQ(std::unique(list.begin(), list.end()), list.end());
}

// The stored form round-trips every setting, zones included, and keeps the
// render texture's own fields before them.
TEST_F(CustomRenderTextureTest, TheStoredFormKeepsEverySetting)
{
    CustomRenderTexture* t = New(48, 24);
    t->SetName("Stored");
    t->SetInitializationSource(kCustomTextureInitFromMaterial);
    t->SetInitializationColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    t->SetInitializationMode(kCustomTextureModeRealtime);
    t->SetUpdateMode(kCustomTextureModeRealtime);
    t->SetUpdatePeriod(0.25f);
    t->SetShaderPass(3);
    t->SetCubemapFaceMask(0x5);
    t->SetUpdateZoneSpace(kCustomTextureZoneSpacePixel);
    t->SetDoubleBuffered(true);
    t->SetWrapUpdateZones(true);
    CustomRenderTextureUpdateZone zones[2] = {Zone(4, 5, 6, 7, 1, false), Zone(8, 9, 10, 11, -1, true)};
    zones[1].rotation = 30.0f;
    t->SetUpdateZones(zones, 2);

    ObjectPtr<CustomRenderTexture> back = MakeObject<CustomRenderTexture>();
    ReadObject(*back, WriteObject(*t));
    EXPECT_EQ(back->GetWidth(), 48);
    EXPECT_EQ(back->GetHeight(), 24);
    EXPECT_EQ(back->GetInitializationSource(), kCustomTextureInitFromMaterial);
    EXPECT_EQ(back->GetInitializationColor().b, 0.75f);
    EXPECT_EQ(back->GetInitializationMode(), kCustomTextureModeRealtime);
    EXPECT_EQ(back->GetUpdateMode(), kCustomTextureModeRealtime);
    EXPECT_EQ(back->GetUpdatePeriod(), 0.25f);
    EXPECT_EQ(back->GetShaderPass(), 3);
    EXPECT_EQ(back->GetCubemapFaceMask(), 0x5u);
    EXPECT_EQ(back->GetUpdateZoneSpace(), kCustomTextureZoneSpacePixel);
    EXPECT_TRUE(back->IsDoubleBuffered());
    EXPECT_TRUE(back->GetWrapUpdateZones());
    ASSERT_EQ(back->GetUpdateZones().size(), 2u);
    EXPECT_EQ(back->GetUpdateZones()[1].center.y, 9.0f);
    EXPECT_EQ(back->GetUpdateZones()[1].rotation, 30.0f);
    EXPECT_TRUE(back->GetUpdateZones()[1].needSwap);
    EXPECT_EQ(back->GetUpdateZones()[0].passIndex, 1);
    EXPECT_EQ(std::string(back->GetTypeRecord()->className), "CustomRenderTexture");
    EXPECT_EQ(back->GetTypeRecord()->classID, 440);
}
} // namespace
