#pragma once
// Triangle strips: the triangles whose three indices differ, every other one
// with its first two indices swapped.
#include <cstdint>

uint32_t CountTrianglesInStrip(const uint16_t* indices, uint32_t count);
void ConvertStripToTriangleList(const uint16_t* indices, uint32_t count, uint16_t* destination);
