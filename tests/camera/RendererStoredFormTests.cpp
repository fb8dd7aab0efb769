// The renderer's stored form: flag bytes written back into their bit fields,
// lightmap data, materials, static batch info, references and sorting values,
// in the stored order and byte layout.
#include <gtest/gtest.h>

#include "tests/camera/CameraTestSupport.h"
#include "tests/support/SerializeTestUtil.h"

namespace
{
using namespace cameratest;

std::vector<std::string> TopFields(const TypeTree& tree)
{
    std::vector<std::string> names;
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        if (it.GetNode().depth == 1)
            names.push_back(it.Name());
    }
    return names;
}

TEST(RendererStoredForm, RoundTripInStoredOrderAndSize)
{
    ObjectPtr<TestRenderer> stored = MakeObject<TestRenderer>();
    // Cast shadows 2, receive shadows off, motion vectors 2, reflection probes 3,
    // light probes 2, dynamic occludee off; the visible bit is not stored.
    const uint32_t flags = kTestRendererType | (2u << 6) | (2u << 10) | (1u << 12) | (3u << 14) | (2u << 16);
    stored->SetFlags(flags);
    stored->SetMaterialCount(2);
    stored->SetMaterialInstanceID(0, 0);
    stored->SetStaticBatchInfo(1, 2);
    stored->SetSortingOrder(-5);
    const std::vector<uint8_t> bytes = WriteObject(*stored);
    // Component 12; seven flag bytes and padding 8; lightmap indices 4; two
    // scale-offsets 32; materials 4 + 2 x 12; batch info 4; three references
    // 36; layer id, layer value and order 8.
    EXPECT_EQ(bytes.size(), 12u + 8 + 4 + 32 + 28 + 4 + 36 + 8);
    ObjectPtr<TestRenderer> loaded = MakeObject<TestRenderer>();
    EXPECT_EQ(ReadObject(*loaded, bytes), bytes.size());
    EXPECT_EQ(loaded->GetFlags(), flags & ~(1u << 12));
    EXPECT_EQ(loaded->GetMaterialCount(), 2);
    EXPECT_EQ(loaded->GetFirstSubMesh(), 1);
    EXPECT_EQ(loaded->GetSubMeshCount(), 2);
    EXPECT_EQ(loaded->GetSortingOrder(), -5);

    const std::vector<std::string> expected = {"m_GameObject",
                                               "m_Enabled",
                                               "m_CastShadows",
                                               "m_ReceiveShadows",
                                               "m_DynamicOccludee",
                                               "m_MotionVectors",
                                               "m_LightProbeUsage",
                                               "m_ReflectionProbeUsage",
                                               "m_LightmapIndex",
                                               "m_LightmapIndexDynamic",
                                               "m_LightmapTilingOffset",
                                               "m_LightmapTilingOffsetDynamic",
                                               "m_Materials",
                                               "m_StaticBatchInfo",
                                               "m_StaticBatchRoot",
                                               "m_ProbeAnchor",
                                               "m_LightProbeVolumeOverride",
                                               "m_SortingLayerID",
                                               "m_SortingLayer",
                                               "m_SortingOrder"};
    EXPECT_EQ(TopFields(BuildTree(*stored)), expected);
}
} // namespace
