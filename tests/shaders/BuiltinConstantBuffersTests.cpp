/*
 * Checks that the built-in constant buffer names, held as static property names, already have
 * their ids when the test runs, and that those ids follow the order of the requests.
 */
#include <gtest/gtest.h>

#include "engine/shaders/BuiltinConstantBuffers.h"

namespace
{
TEST(BuiltinConstantBuffers, StaticNamesResolveAtStartupInOrder)
{
    ASSERT_TRUE(AreFastPropertyNamesInitialized());
    struct Case
    {
        const FastPropertyName* id;
        const char* name;
    };
    // Row order matters: each id is compared with the row above, so rows must stay in request
    // order.
    const Case cases[] = {
        {&kSLPropStereoGlobals, "OrvexStereoGlobals"},
        {&kSLPropStereoGlobalsLeftRight, "OrvexStereoGlobals_LeftRight"},
        {&kSLPropStereoEyeIndex, "OrvexStereoEyeIndex"},
        {&kSLPropEyeIndexLeft, "OrvexEyeIndex_Left"},
        {&kSLPropEyeIndexRight, "OrvexEyeIndex_Right"},
        {&kSLPropStereoEyeIndices, "OrvexStereoEyeIndices"},
        {&kSLPropStereoEyeIndicesLeftRight, "OrvexStereoEyeIndices_LeftRight"},
        {&kSLPropDrawCallInfo, "OrvexDrawCallInfo"},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_STREQ(cases[i].id->GetName(), cases[i].name);
        EXPECT_FALSE(IsBuiltinPropertyNameId(cases[i].id->index));
        // Deferred requests take consecutive ids in the order they were made.
        if (i > 0)
        {
            EXPECT_EQ(cases[i].id->index, cases[i - 1].id->index + 1);
        }
        // Looking the same string up again must find the existing id, not make a second one.
        EXPECT_EQ(FastPropertyName(cases[i].name).index, cases[i].id->index);
    }
}
} // namespace
