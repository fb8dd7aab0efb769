// Default materials asked of a render pipeline asset: without one, nothing
// answers and callers keep their builtin materials.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/camera/RenderPipelineHooks.h"

TEST(RenderPipelineHooks, WithoutAPipelineAssetNoKindAnswers)
{
    // States the precondition for the loop below: its null answers count as the no-asset case only
    // while no pipeline is active.
    EXPECT_FALSE(IsScriptableRenderPipelineActive());
    // Kinds 0 to 7 each name a method; -1 and 8 sit just past either end, so out-of-range kinds
    // must give null too.
    for (int32_t kind = -1; kind <= 8; ++kind)
        EXPECT_EQ(GetDefaultMaterialFromPipeline(kind), nullptr) << kind;
}

TEST(RenderPipelineHooks, EachKindAsksItsOwnMethod)
{
    const struct
    {
        int32_t kind;
        // Null marks a kind for which the lookup must return null.
        const char* name;
    } cases[] = {{0, "GetDefaultMaterial"},
                 {1, "GetDefaultParticleMaterial"},
                 {2, "GetDefaultLineMaterial"},
                 {3, "GetDefaultTerrainMaterial"},
                 {4, "GetDefaultUIMaterial"},
                 {5, "GetDefaultUIOverdrawMaterial"},
                 {6, "GetDefaultUIETC1SupportedMaterial"},
                 {7, "GetDefault2DMaterial"},
                 {8, nullptr},
                 {-1, nullptr}};
    for (const auto& c : cases)
    {
        const char* name = GetDefaultMaterialMethodName(c.kind);
        // EXPECT_STREQ compares the text, where EXPECT_EQ on two char pointers would compare
        // addresses.
        if (!c.name)
            EXPECT_EQ(name, nullptr) << c.kind;
        else
            EXPECT_STREQ(name, c.name) << c.kind;
    }
}
