#include "engine/core/math/Half.h"

#include <array>
#include <bit>

namespace
{
constexpr FloatToHalfEntry MakeEntry(int biasedExponent)
{
    const int e = biasedExponent - 127;
    if (biasedExponent == 0 || e < -24)
        return {0u, 1u << 30, 31u}; // zero (float denormals and tiny values)
    if (e > 15)
        return {0x7C00u, 1u << 30, 31u}; // infinity (also the float's own infinity)
    if (e >= -14)
    {
        // Normal half. The float's implicit bit is kept in the mantissa operand
        // and lands on bit 10, adding one to the exponent field, so the base is
        // one exponent lower; a rounding carry runs on into the exponent and from
        // 65504 into infinity by itself.
        return {static_cast<uint32_t>(e + 15 - 1) << 10, 1u << 12, 13u};
    }
    // Denormal half: units of 2^-24; the mantissa with its implicit bit shifted by -(e + 1).
    const uint32_t shift = static_cast<uint32_t>(-(e + 1));
    return {0u, 1u << (shift - 1), shift};
}

constexpr std::array<FloatToHalfEntry, 256> MakeTable()
{
    std::array<FloatToHalfEntry, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = MakeEntry(i);
    return t;
}

constinit std::array<FloatToHalfEntry, 256> s_Table = MakeTable();
} // namespace

void BuildFloatToHalfTable()
{
    s_Table = MakeTable();
}

const FloatToHalfEntry* FloatToHalfTable()
{
    return s_Table.data();
}

uint16_t FloatToHalf(float value)
{
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    const uint32_t exponent = (bits >> 23) & 0xFFu;
    const uint32_t mantissa = bits & 0x7FFFFFu;
    if (exponent == 0xFFu && mantissa != 0u)
        return static_cast<uint16_t>(sign | 0x7C00u | 0x100u | (mantissa >> 13));
    const FloatToHalfEntry& entry = s_Table[exponent];
    const uint32_t operand = mantissa | 0x800000u;
    return static_cast<uint16_t>(sign | (entry.base + ((operand + entry.round) >> entry.shift)));
}

float HalfToFloat(uint16_t half)
{
    const uint32_t sign = static_cast<uint32_t>(half & 0x8000u) << 16;
    const uint32_t exponent = (half >> 10) & 0x1Fu;
    uint32_t mantissa = half & 0x3FFu;
    uint32_t bits;
    if (exponent == 0x1Fu)
        bits = sign | 0x7F800000u | (mantissa << 13);
    else if (exponent != 0u)
        bits = sign | ((exponent + 112u) << 23) | (mantissa << 13);
    else if (mantissa == 0u)
        bits = sign;
    else
    {
        // Denormal: normalise the mantissa.
        int e = -1;
        do
        {
            ++e;
            mantissa <<= 1;
        } while ((mantissa & 0x400u) == 0u);
        bits = sign | (static_cast<uint32_t>(112 - e) << 23) | ((mantissa & 0x3FFu) << 13);
    }
    return std::bit_cast<float>(bits);
}
