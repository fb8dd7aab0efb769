#pragma once
// A point in time as 100-nanosecond ticks since 0001-01-01 00:00:00.
#include <cstdint>

struct DateTime
{
    static constexpr int64_t kTicksPerSecond = 10000000;
    static constexpr int64_t kUnixEpochTicks = 621355968000000000; // 1970-01-01
    // 9999-12-31 23:59:59.9999999, the last representable moment.
    static constexpr int64_t kMaxTicks = 3155378975999999999;

    int64_t ticks = 0;

    DateTime() = default;
    explicit DateTime(int64_t t) : ticks(t) {}

    // seconds x 10,000,000 + the epoch's ticks. Seconds that would fall before
    // year 1 or after year 9999 clamp to those ends instead of overflowing
    // (save files and network data give untrusted values).
    static DateTime FromUnixTime(int64_t seconds);

    bool operator==(const DateTime& o) const { return ticks == o.ticks; }
    bool operator<(const DateTime& o) const { return ticks < o.ticks; }
};
