// The terrain and tilemap pieces: the six cell swizzles column by column,
// the messages with their options and parameter, and the node-renderer pool
// and record table living from start-up to shut-down.
#include "engine/meshes/terrain/TerrainPieces.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/memory/FixedSizePool.h"
#include "engine/core/registration/RuntimeInitializeAndCleanup.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"

namespace
{
// The table is indexed column first, while Get takes the row first. A column is where an axis
// lands: in swizzle 1, column 1 is (0, 0, 1) and column 2 is (0, -1, 0), so y goes to z and z goes
// to -y.
TEST(TerrainPieces, CellSwizzlesMapTheAxesAsListed)
{
    // The first three columns of each; the fourth is always (0, 0, 0, 1).
    const float columns[6][3][3] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
    };
    for (int i = 0; i < 6; ++i)
    {
        const Matrix4x4f& m = GetTilemapCellSwizzle(i);
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                EXPECT_EQ(m.Get(r, c), columns[i][c][r]) << "swizzle " << i << " column " << c << " row " << r;
        // No translation in the last column and nothing in the last row, so a swizzle turns or
        // mirrors a cell without moving it.
        for (int r = 0; r < 3; ++r)
        {
            EXPECT_EQ(m.Get(r, 3), 0.0f);
            EXPECT_EQ(m.Get(3, r), 0.0f);
        }
        EXPECT_EQ(m.Get(3, 3), 1.0f);
    }
}

TEST(TerrainPieces, MessagesCarryTheirNamesOptionsAndParameter)
{
    struct Case
    {
        const MessageDescriptor* message;
        const char* name;
        int32_t options;
        const TypeRecord* parameter;
    } cases[] = {
        {&kTerrainChanged, "OnTerrainChanged", kMessageSendToScripts, &kTypeRecordInt},
        {&kTilemapChanged, "OnTilemapChanged", 0, nullptr},
        {&kTilemapTilePreChange, "kOnTilemapTilePreChange", 0, nullptr},
        {&kTilemapTileChanged, "kOnTilemapTileChanged", 0, nullptr},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(c.message->name, c.name);
        EXPECT_EQ(c.message->options, c.options) << c.name;
        // Types are compared by the address of their record; null stands for a message without a
        // parameter.
        EXPECT_EQ(c.message->parameterType, c.parameter) << c.name;
    }
    EXPECT_STREQ(kTerrainChanged.scriptParameterClassName, "TerrainChangedFlags");
    EXPECT_STREQ(GetTerrainPropertyNames().splat[3].GetName(), "_Splat3");
    EXPECT_STREQ(GetTerrainPropertyNames().windAnimation.GetName(), "_ST_WindAnimation");
}

// Both accessors give null outside the span between the initialisations and the clean-ups, so
// callers may use the pool and the table only in between.
TEST(TerrainPieces, ThePoolAndTheTableLiveFromStartUpToShutDown)
{
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    ASSERT_NE(GetQuadTreeNodeRendererPool(), nullptr);
    void* block = GetQuadTreeNodeRendererPool()->Allocate(48);
    EXPECT_NE(block, nullptr);
    // The block goes back before the clean-ups run, while the pool it came from still exists.
    GetQuadTreeNodeRendererPool()->Deallocate(block);
    ASSERT_NE(GetTerrainTable(), nullptr);
    // The sixteen entries checked must start out zeroed, with no data attached.
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(GetTerrainTable()[i].value, 0);
        EXPECT_EQ(GetTerrainTable()[i].data, nullptr);
    }
    RegisterRuntimeInitializeAndCleanup::ExecuteCleanups();
    EXPECT_EQ(GetQuadTreeNodeRendererPool(), nullptr);
    EXPECT_EQ(GetTerrainTable(), nullptr);
}
} // namespace
