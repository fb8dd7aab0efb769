/*
 * Maps a device's capability mask to a shader level: whole feature groups pick a table index,
 * single features can raise it, and the index selects the reported level.
 */
#include "Runtime/GfxDevice/ShaderLevel.h"

namespace
{
const int32_t kShaderLevels[8] = {20, 25, 30, 35, 40, 45, 46, 50};
}

int32_t GetShaderLevelForCaps(uint32_t a)
{
    auto has = [a](uint32_t mask) { return (a & mask) == mask; };
    // The largest feature group the mask covers whole.
    int c;
    if (has(0x3DFF7))
        c = 7;
    else if (has(0x1FF7))
        c = 4;
    else if (has(0xFF7))
        c = 3;
    else if (has(0xE3))
        c = 2;
    else if ((a & 0x1) == 0)
        c = -1;
    else if ((a & 0x20) == 0)
        c = 0;
    else
        c = 1;
    int d = (c <= 3 && has(0xCFF7)) ? 5 : c;
    if (d < 6)
    {
        if (has(0x31FF7))
            d = 6;
        // Single features lift the level on their own.
        int e = d;
        // Example: 0x11 starts at index 0 and bit 0x10 lifts it to 2, level 30.
        if (e < 2 && (a & 0x10))
            e = 2;
        if (e < 3 && (a & 0xC00))
            e = 3;
        if (e < 4 && (a & 0x1000))
            e = 4;
        if (e < 5 && (a & 0x4000))
            e = 5;
        if (e < 6 && (a & 0x20000))
            e = 6;
        d = (has(0x24000) || ((a & 0x40000) && e <= 6)) ? 7 : e;
    }
    // A mask of 0 stays at -1 and reports level 30.
    if (d < 0)
        d = 2;
    return kShaderLevels[d];
}
