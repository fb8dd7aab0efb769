// The engine-wide map from texture ids to native records.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/TextureIdMap.h"

namespace
{
// One test registers, queries and removes ids in a map that is set up by Initialize and torn down
// by Uninitialize, checking replacement, refused marker ids and what removal reports.
TextureID Id(int32_t value)
{
    TextureID id;
    id.m_ID = value;
    return id;
}

TEST(TextureIdMap, RemovalSaysWhetherTheIdWasThereAndMarkerKeysNameNothing)
{
    TextureIdMap::Initialize();
    TextureIdMap::UpdateTexture(Id(7), 0x1000);
    TextureIdMap::UpdateTexture(Id(7), 0x2000);
    EXPECT_EQ(TextureIdMap::QueryNativeTexture(Id(7)), 0x2000u) << "a second registration replaces the first";

    // The marker values (0xFFFFFFFF and 0xFFFFFFFE as signed ids) are refused.
    TextureIdMap::UpdateTexture(Id(-1), 0x3000);
    TextureIdMap::UpdateTexture(Id(-2), 0x4000);
    EXPECT_EQ(TextureIdMap::QueryNativeTexture(Id(-1)), 0u);
    EXPECT_EQ(TextureIdMap::QueryNativeTexture(Id(-2)), 0u);

    const struct
    {
        int32_t id;
        bool present;
    } removals[] = {{8, false}, {-1, false}, {-2, false}, {0, false}, {7, true}, {7, false}};
    // The rows run in order on the same map: id 7 is present for its first removal and gone for
    // the second.
    for (const auto& r : removals)
        EXPECT_EQ(TextureIdMap::Remove(Id(r.id)), r.present) << r.id;
    EXPECT_EQ(TextureIdMap::QueryNativeTexture(Id(7)), 0u);
    TextureIdMap::Uninitialize();
}
} // namespace
