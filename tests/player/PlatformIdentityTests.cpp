// The platform's constant answers and the system-language code table.
#include "engine/player/platform/PlatformIdentity.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(PlatformIdentity, LanguageValuesMapToTheirCodesAndEverythingElseToEmpty)
{
    const std::pair<int32_t, const char*> cases[] = {
        {0, "af"},  {6, "zh"},  {10, "en"}, {17, "he"}, {26, "no"}, {31, "hr"},
        {34, "es"}, {39, "vi"}, {-1, ""},   {40, ""},   {41, ""},   {42, ""},
    };
    for (auto [value, code] : cases)
        EXPECT_EQ(std::string(SystemLanguageToCode(value).c_str()), code) << value;
    // Every value of the table has a distinct two-letter code.
    std::string seen;
    for (int32_t v = 0; v < 40; ++v)
    {
        const std::string code = SystemLanguageToCode(v).c_str();
        ASSERT_EQ(code.size(), 2u) << v;
        EXPECT_EQ(seen.find(code + ","), std::string::npos) << code;
        seen += code + ",";
    }
}
} // namespace
