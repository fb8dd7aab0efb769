#pragma once
// System.Math: the functions the program uses, with the managed semantics
// where C++ differs (rounding half to even, Abs of the minimum raising).

#include <cstdint>

namespace System
{
struct Math
{
    static int32_t Abs(int32_t v);
    static int64_t Abs(int64_t v);
    static double Abs(double v);
    static float Abs(float v);
    static int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
    static int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
    // NaN wins, as in the managed library.
    static double Min(double a, double b);
    static double Max(double a, double b);
    static double Floor(double v);
    static double Ceiling(double v);
    // Half to even (banker's rounding).
    static double Round(double v);
    static double Round(double v, int32_t digits);
    static double Pow(double x, double y);
    static double Sqrt(double v);
    static int32_t Clamp(int32_t v, int32_t lo, int32_t hi);
};
} // namespace System
