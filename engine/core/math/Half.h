#pragma once
// IEEE 754 half precision. FloatToHalf rounds to nearest with ties away from
// zero; it is one table lookup by the float's biased exponent, one addition of the
// rounding bit, one shift and one addition.
//   - magnitudes that round above 65504 give infinity; infinity stays infinity;
//   - exponents below -24 give zero (so [2^-25, 2^-24) flushes to zero rather
//     than rounding up to the smallest denormal);
//   - NaN keeps its sign, gets exponent 31 with the float's top ten mantissa
//     bits, and bit 0x100 forced on so it stays a NaN.
// HalfToFloat is exact for every half.
#include <cstdint>

struct FloatToHalfEntry
{
    uint32_t base;  // sign-less half bits of the exponent (minus the implicit bit)
    uint32_t round; // half of the last kept mantissa unit, in float mantissa units
    uint32_t shift; // mantissa bits dropped (31 drops everything)
};

// Fills the 256-entry exponent table. Called once at start-up; FloatToHalf also
// works before that (the table is constant-initialised).
void BuildFloatToHalfTable();
const FloatToHalfEntry* FloatToHalfTable();

uint16_t FloatToHalf(float value);
float HalfToFloat(uint16_t half);
