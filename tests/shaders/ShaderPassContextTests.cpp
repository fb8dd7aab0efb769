/*
 * Copies the global shader pass context, changes the original and checks that the copy keeps its
 * keywords, stencil flag and properties. The global is initialized before use and cleaned up last,
 * after which its pointer is null.
 */
#include <gtest/gtest.h>

#include "engine/shaders/ShaderPassContext.h"

namespace
{
TEST(ShaderPassContext, GlobalStartsEmptyAndCopiesAreIndependent)
{
    InitGlobalShaderPassContext();
    ShaderPassContext& global = GetGlobalShaderPassContext();
    EXPECT_TRUE(global.keywords.IsEmpty());
    EXPECT_EQ(global.properties.GetEntryCount(), 0);
    EXPECT_TRUE(global.applyStencilState);
    EXPECT_FALSE(global.renderJobsEnabled);

    const float fog[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    global.properties.SetVector(FastPropertyName("orvex_FogColor"), fog);
    TextureID grab;
    grab.m_ID = 77;
    global.properties.SetTexture(FastPropertyName("_GrabTexture"), grab);

    ShaderPassContext copy;
    copy.CopyFrom(global);
    global.keywords.Enable(GetOrCreateShaderKeyword("FOG_LINEAR"));
    global.applyStencilState = false;
    global.properties.SetVector(FastPropertyName("orvex_FogColor"), fog);
    const float other[4] = {1, 0, 0, 1};
    // A third name in the global sheet: storage shared with the copy would raise the copy's count
    // from 2 to 3.
    global.properties.SetVector(FastPropertyName("orvex_AmbientSky"), other);
    // A texture destroyed while bound in the global sheet leaves id 0 there only.
    global.properties.ClearTextureReferences(grab);

    EXPECT_TRUE(copy.keywords.IsEmpty());
    EXPECT_TRUE(copy.applyStencilState);
    EXPECT_EQ(copy.properties.GetEntryCount(), 2);
    TextureID bound;
    ASSERT_TRUE(copy.properties.GetTexture(FastPropertyName("_GrabTexture"), &bound, nullptr));
    EXPECT_EQ(bound.m_ID, 77);
    // The cleared texture keeps its entry, so the lookup still succeeds and yields id 0.
    ASSERT_TRUE(global.properties.GetTexture(FastPropertyName("_GrabTexture"), &bound, nullptr));
    EXPECT_EQ(bound.m_ID, 0);

    CleanupGlobalShaderPassContext();
    EXPECT_EQ(GetGlobalShaderPassContextPtr(), nullptr);
}
} // namespace
