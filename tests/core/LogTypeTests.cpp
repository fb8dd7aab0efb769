/*
 * Runs a table of mode bit masks through LogTypeFromMode and compares each result with the
 * expected log type, including masks where several bits are set.
 */
#include "engine/core/log/LogReport.h"

#include <gtest/gtest.h>

TEST(LogType, ModeFlagsSelectType)
{
    struct Case
    {
        int32_t mode;
        LogType type;
    };
    // In the two rows with 0x4000 the other bit decides: 0x200000 gives an assert, 0x400 a plain
    // log.
    const Case cases[] = {
        {1, kLogTypeError},
        {4, kLogTypeLog},
        {0x11, kLogTypeError},
        {0x100, kLogTypeError},
        {0x200, kLogTypeWarning},
        {0x804, kLogTypeError},
        {0x8011, kLogTypeError},
        {0x20100, kLogTypeException},
        {0x200000 | 0x4000, kLogTypeAssert},
        {0x400 | 0x4000, kLogTypeLog},
        {0x2, kLogTypeAssert},
        {0x80, kLogTypeWarning},
        {0x1000, kLogTypeWarning},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogTypeFromMode(c.mode), c.type) << "mode " << std::hex << c.mode;
}
