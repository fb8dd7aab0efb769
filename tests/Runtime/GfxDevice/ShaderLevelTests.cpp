// Capability bits to the script-visible shader level.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/ShaderLevel.h"

TEST(ShaderLevel, CapabilityMasksGiveTheirLevel)
{
    struct Case
    {
        uint32_t caps;
        int32_t level;
    };
    // Worked by hand through the level rules.
    const Case cases[] = {
        {0x0, 30},    // nothing at all counts as the lowest full group
        {0x1, 20},    // bit 0 only
        {0x21, 25},   // bits 0 and 5
        {0x31, 30},   // four render targets lift 25 to 30
        {0x421, 35},  // 3D textures lift to 35
        {0xE3, 30},   // the first group whole
        {0xFF7, 35},  // the second group
        {0x1FF7, 40}, // geometry shaders with the second group
        {0xCFF7, 45}, // the mobile group
        {0xCFF7 | 0x10 | 0x400 | 0x800 | 0x200000, 45},
        {0x31FF7, 46}, // tessellation with geometry shaders
        {0x3DFF7, 50}, // everything
        {0x40001, 50}, // bit 18 on a low level
        {0x24001, 50}, // compute and tessellation together
        {0x4001, 45},  // compute alone reaches 45
        {0x20001, 46}, // the second tessellation bit alone reaches 46
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetShaderLevelForCaps(c.caps), c.level) << std::hex << c.caps;
}
