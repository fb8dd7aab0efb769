/*
 * Checks that equal texts share one positive id, and that null, empty or out-of-range input gives
 * id 0 or an empty text.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/strings/PropertyNameTable.h"

TEST(PropertyNameTable, SameTextSameIdAcrossCalls)
{
    const int32_t color = GetPropertyNameId("_Color");
    const int32_t tex = GetPropertyNameId("_MainTex");
    EXPECT_GT(color, 0);
    EXPECT_NE(color, tex);
    EXPECT_EQ(GetPropertyNameId("_Color"), color);
    // Assembled at run time, so the match must come from the characters, not the literal's
    // address.
    EXPECT_EQ(GetPropertyNameId(std::string("_Col").append("or").c_str()), color);
    EXPECT_STREQ(GetPropertyNameText(tex), "_MainTex");
    EXPECT_EQ(GetPropertyNameId(""), 0);
    EXPECT_EQ(GetPropertyNameId(nullptr), 0);
    EXPECT_STREQ(GetPropertyNameText(0), "");
    EXPECT_STREQ(GetPropertyNameText(1 << 30), "");
}
