/*
 * Builds, scales and compares rational times. Bad input yields a time without the valid flag, and
 * the functions that take a time test for it, so invalidity passes through a chain of calls.
 * Scaling changes only the value and carries the other fields over.
 */
#include "platform/coremedia/CMTime.h"

#include <cmath>
#include <limits>

namespace plat::cm
{
CMTime TimeMake(int64_t value, int32_t timescale)
{
    CMTime t;
    t.value = value;
    t.timescale = timescale;
    t.flags = timescale > 0 ? static_cast<uint32_t>(kTimeFlagsValid) : 0u;
    return t;
}

CMTime TimeMakeWithSeconds(double seconds, int32_t preferredTimescale)
{
    if (!std::isfinite(seconds) || preferredTimescale <= 0)
        return TimeInvalid();
    const double ticks = std::llround(seconds * preferredTimescale);
    CMTime t = TimeMake(static_cast<int64_t>(ticks), preferredTimescale);
    // Marks times that fall between ticks: 0.5 seconds at scale 25 is 12.5 ticks, stored as 13
    // with the flag, while at scale 600 it is exactly 300.
    if (ticks != seconds * preferredTimescale)
        t.flags |= kTimeFlagsHasBeenRounded;
    return t;
}

CMTime TimeZero()
{
    return TimeMake(0, 1);
}

CMTime TimeInvalid()
{
    return CMTime{};
}

double TimeGetSeconds(const CMTime& t)
{
    if (!TimeIsValid(t))
        return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(t.value) / t.timescale;
}

CMTime TimeMultiplyByRatio(const CMTime& t, int32_t multiplier, int32_t divisor)
{
    if (!TimeIsValid(t) || divisor == 0)
        return TimeInvalid();
    CMTime r = t;
    // Multiplying before dividing keeps the fraction until the single rounding below: 10 times 2/3
    // is 6.67 and becomes 7.
    const long double v = static_cast<long double>(t.value) * multiplier / divisor;
    r.value = static_cast<int64_t>(std::llround(static_cast<double>(v)));
    return r;
}

CMTime TimeMultiplyByFloat64(const CMTime& t, double factor)
{
    if (!TimeIsValid(t) || !std::isfinite(factor))
        return TimeInvalid();
    CMTime r = t;
    r.value = static_cast<int64_t>(std::llround(static_cast<double>(t.value) * factor));
    return r;
}

int32_t TimeCompare(const CMTime& a, const CMTime& b)
{
    const bool va = TimeIsValid(a), vb = TimeIsValid(b);
    if (!va || !vb)
        return va == vb ? 0 : (va ? 1 : -1);
    // Cross-multiplied in wide integers: exact for every 64-bit value.
    const __int128 l = static_cast<__int128>(a.value) * b.timescale;
    // Both scales are positive here, so the products order as the fractions do: 1/2 against 2/4
    // compares 4 with 4 and is equal.
    const __int128 r = static_cast<__int128>(b.value) * a.timescale;
    return l < r ? -1 : (l > r ? 1 : 0);
}
} // namespace plat::cm
