/*
 * Checks the registry that maps tag names to small ids and the map that holds a shader's tags.
 * Names go in through Tag, which returns the known id or registers a new one, and GetShaderTagName
 * leads back to the stored spelling. Registered names last beyond a single test, so the exact ids
 * expected for new names depend on what was registered before them.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/shaders/ShaderTags.h"

namespace
{
ShaderTagID Tag(const char* name)
{
    return GetShaderTagID(CoreString(name));
}

TEST(ShaderTags, BuiltinIdsLightModesAndCaseInsensitiveNames)
{
    struct Case
    {
        const char* name;
        ShaderTagID id;
        // The spelling that the registry keeps, which may differ from the one used for the lookup.
        const char* stored;
    };
    const Case cases[] = {
        {"LIGHTMODE", 1, "LIGHTMODE"},
        {"lightmode", 1, "LIGHTMODE"},
        {"Vertex", 4, "Vertex"},
        {"VERTEX", 4, "Vertex"},
        {"vErTeX", 4, "Vertex"},
        {"True", 7, "true"},
        {"RenderPipeline", 17, "RenderPipeline"},
        {"ALWAYS", 18, "ALWAYS"},
        {"ForwardBase", 19, "FORWARDBASE"},
        {"NEVEREXECUTED", 26, "NEVEREXECUTED"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Tag(c.name), c.id) << c.name;
        EXPECT_STREQ(GetShaderTagName(c.id).c_str(), c.stored) << c.name;
    }
    // Id 0 means "no tag": it belongs to the empty name and is also what Find returns for a tag
    // that isn't set.
    EXPECT_EQ(Tag(""), 0);
    EXPECT_STREQ(GetShaderTagName(0).c_str(), "");
    EXPECT_STREQ(GetShaderTagName(100000).c_str(), "<unknown tag>");
    // The light-mode table reuses four builtin ids.
    EXPECT_EQ(GetLightModeTagID(kPassVertex), 4);
    EXPECT_EQ(GetLightModeTagID(kPassShadowCaster), 2);
    EXPECT_EQ(GetLightModeTagID(kPassMotionVectors), 25);
}

TEST(ShaderTags, FirstNewNameFollowsTheBuiltinOnes)
{
    // Each test runs in its own process under CTest; in one process the
    // earlier test registered nothing new either.
    EXPECT_EQ(Tag("Opaque"), 27);
    EXPECT_EQ(Tag("OPAQUE"), 27);
    EXPECT_EQ(Tag("Transparent"), 28);
}

TEST(ShaderTags, PassTypeFromTheLightModeTag)
{
    struct Case
    {
        const char* lightMode; // null: no LIGHTMODE tag
        ShaderPassType type;
        // 6 is the index of pass types that have no render path of their own.
        int32_t renderPath;
    };
    const Case cases[] = {
        {nullptr, kPassAlways, 6},
        {"forwardbase", kPassForwardBase, 2},
        {"FORWARDADD", kPassForwardAdd, 2},
        {"Vertex", kPassVertex, 0},
        {"SHADOWCASTER", kPassShadowCaster, 6},
        {"Deferred", kPassDeferred, 4},
        {"MotionVectors", kPassMotionVectors, 5},
        {"SomethingElse", kPassNeverExecuted, 6},
    };
    for (const Case& c : cases)
    {
        ShaderTagMap tags;
        // An unrelated tag is set in every row, so the row without a light mode tests a missing
        // tag and not an empty map.
        tags.Set(Tag("RenderType"), Tag("Opaque"));
        if (c.lightMode)
            tags.Set(kShaderTagLightMode, Tag(c.lightMode));
        EXPECT_EQ(tags.GetPassType(), c.type) << (c.lightMode ? c.lightMode : "none");
        EXPECT_EQ(GetRenderPathIndex(tags.GetPassType()), c.renderPath);
        // The bit mask and the index function must agree: a type's bit is set exactly when its
        // index isn't 6.
        EXPECT_EQ(((kPassTypesWithRenderPath >> c.type) & 1) != 0, c.renderPath != 6);
    }
    ShaderTagMap tags;
    tags.Set(kShaderTagRenderType, 30);
    tags.Set(kShaderTagQueue, 29);
    // Setting a tag again replaces its value, so the size stays 2. The queue tag comes first
    // although it was set second, so positions don't follow the order of insertion.
    tags.Set(kShaderTagQueue, 31);
    ASSERT_EQ(tags.Size(), 2u);
    EXPECT_EQ(tags.NameAt(0), kShaderTagQueue);
    EXPECT_EQ(tags.ValueAt(0), 31);
    EXPECT_EQ(tags.Find(kShaderTagPassFlags), 0);
}

TEST(ShaderTags, ConcurrentRegistrationGivesOneIdPerName)
{
    constexpr int kThreads = 6, kNames = 30;
    // All slots exist before the threads start and each thread writes only its own row, so the
    // results need no lock.
    std::vector<std::vector<ShaderTagID>> seen(kThreads, std::vector<ShaderTagID>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kNames; ++i)
                {
                    // Half the threads use another letter case of the same names.
                    std::string name = (t % 2 ? "racetag_" : "RACETAG_") + std::to_string(i);
                    seen[size_t(t)][size_t(i)] = GetShaderTagID(CoreString(name.c_str()));
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    // Collects one id per name, to check that no two names share one.
    std::vector<ShaderTagID> ids;
    for (int i = 0; i < kNames; ++i)
    {
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(seen[size_t(t)][size_t(i)], seen[0][size_t(i)]);
        for (ShaderTagID other : ids)
            EXPECT_NE(other, seen[0][size_t(i)]);
        ids.push_back(seen[0][size_t(i)]);
    }
}
} // namespace
