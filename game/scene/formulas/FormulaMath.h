#pragma once
// The arithmetic of the game's formulas: single-precision products, cut
// toward zero as the managed conversion does, or rounded half up.

#include <cstdint>

#include "zaltro/exception.h"

namespace FormulaMath
{
inline int32_t Trunc(float v)
{
    return zaltro::ToInt32(v);
}
inline int32_t Round(float v)
{
    return zaltro::ToInt32(v + 0.5f);
}
// x times f, cut toward zero.
inline int32_t Times(int32_t x, float f)
{
    return Trunc(float(x) * f);
}
inline int32_t RoundedTimes(int32_t x, float f)
{
    return Round(float(x) * f);
}
} // namespace FormulaMath
