#include "engine/meshes/TriangleStrips.h"

uint32_t CountTrianglesInStrip(const uint16_t* indices, uint32_t count)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i + 2 < count; ++i)
    {
        const uint16_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        n += a != b && b != c && a != c;
    }
    return n;
}

void ConvertStripToTriangleList(const uint16_t* indices, uint32_t count, uint16_t* destination)
{
    for (uint32_t i = 0; i + 2 < count; ++i)
    {
        const uint16_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a == b || b == c || a == c)
            continue;
        if (i % 2 == 0)
        {
            *destination++ = a;
            *destination++ = b;
        }
        else
        {
            *destination++ = b;
            *destination++ = a;
        }
        *destination++ = c;
    }
}
