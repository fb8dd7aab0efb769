#pragma once
// Media times: a rational value/time-scale pair with validity flags, as the
// media frameworks pass them. Arithmetic keeps the time scale of the left
// operand; conversions round to the nearest tick.
#include <cstdint>

namespace plat::cm
{
enum TimeFlags : uint32_t
{
    kTimeFlagsValid = 1,
    kTimeFlagsHasBeenRounded = 2,
    kTimeFlagsPositiveInfinity = 4,
    kTimeFlagsNegativeInfinity = 8,
    kTimeFlagsIndefinite = 16,
};

struct CMTime
{
    int64_t value = 0;
    int32_t timescale = 0;
    uint32_t flags = 0;
    int64_t epoch = 0;
};

inline bool TimeIsValid(const CMTime& t)
{
    return (t.flags & kTimeFlagsValid) != 0 && t.timescale > 0;
}
CMTime TimeMake(int64_t value, int32_t timescale);
CMTime TimeMakeWithSeconds(double seconds, int32_t preferredTimescale);
CMTime TimeZero();
CMTime TimeInvalid();
// NaN for an invalid time.
double TimeGetSeconds(const CMTime& t);
CMTime TimeMultiplyByRatio(const CMTime& t, int32_t multiplier, int32_t divisor);
CMTime TimeMultiplyByFloat64(const CMTime& t, double factor);
// -1, 0 or 1; invalid times sort before valid ones.
int32_t TimeCompare(const CMTime& a, const CMTime& b);

struct CMTimeRange
{
    CMTime start;
    CMTime duration;
};
} // namespace plat::cm
