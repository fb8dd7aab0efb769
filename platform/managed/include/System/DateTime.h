#pragma once
// System.DateTime and System.TimeSpan: 100-nanosecond ticks from 0001-01-01.
//
// Text uses the fixed culture: "M/d/yyyy h:mm:ss tt" ("3/7/2024 1:05:09 PM");
// Parse reads that form (with or without the time) and ISO 8601
// ("2024-03-07T13:05:09", optional fraction and "Z" or an offset).

#include <cstdint>

#include "zaltro/string.h"

namespace System
{
struct TimeSpan
{
    ZALTRO_DECLARE(TimeSpan)
    int64_t _ticks;

    static constexpr int64_t TicksPerMillisecond = 10000;
    static constexpr int64_t TicksPerSecond = 10000000;
    static constexpr int64_t TicksPerMinute = 600000000;
    static constexpr int64_t TicksPerHour = 36000000000;
    static constexpr int64_t TicksPerDay = 864000000000;

    static TimeSpan FromTicks(int64_t t) { return TimeSpan{t}; }
    static TimeSpan FromSeconds(double s);
    static TimeSpan FromMinutes(double m);
    static TimeSpan FromMilliseconds(double ms);
    int64_t get_Ticks() const { return _ticks; }
    double get_TotalSeconds() const { return double(_ticks) / TicksPerSecond; }
    double get_TotalMinutes() const { return double(_ticks) / TicksPerMinute; }
    double get_TotalMilliseconds() const { return double(_ticks) / TicksPerMillisecond; }
    double get_TotalDays() const { return double(_ticks) / TicksPerDay; }
    int32_t get_Seconds() const { return int32_t((_ticks / TicksPerSecond) % 60); }
    int32_t get_Minutes() const { return int32_t((_ticks / TicksPerMinute) % 60); }
    int32_t get_Hours() const { return int32_t((_ticks / TicksPerHour) % 24); }
    int32_t get_Days() const { return int32_t(_ticks / TicksPerDay); }
    // "[-][d.]hh:mm:ss[.fffffff]"
    Ref<String> ToString() const;

    friend TimeSpan operator+(TimeSpan a, TimeSpan b) { return TimeSpan{a._ticks + b._ticks}; }
    friend TimeSpan operator-(TimeSpan a, TimeSpan b) { return TimeSpan{a._ticks - b._ticks}; }
    friend auto operator<=>(TimeSpan a, TimeSpan b) = default;
};

enum class DateTimeKind : int32_t
{
    Unspecified = 0,
    Utc = 1,
    Local = 2,
};
ZALTRO_DECLARE_ENUM(DateTimeKind)

struct DateTime
{
    ZALTRO_DECLARE(DateTime)
    int64_t _ticks;
    DateTimeKind _kind;

    static constexpr int64_t MaxTicks = 3155378975999999999; // 9999-12-31 23:59:59.9999999

    // Raises ArgumentOutOfRangeException outside 0001-01-01 .. 9999-12-31.
    static DateTime FromTicks(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
    static DateTime New(int32_t year, int32_t month, int32_t day, int32_t hour = 0, int32_t minute = 0,
                        int32_t second = 0, DateTimeKind kind = DateTimeKind::Unspecified);
    static DateTime get_Now();
    static DateTime get_UtcNow();
    // Seconds since 1970-01-01 UTC.
    static DateTime FromUnixSeconds(int64_t seconds);

    int64_t get_Ticks() const { return _ticks; }
    DateTimeKind get_Kind() const { return _kind; }
    int32_t get_Year() const;
    int32_t get_Month() const;
    int32_t get_Day() const;
    int32_t get_Hour() const { return int32_t((_ticks / TimeSpan::TicksPerHour) % 24); }
    int32_t get_Minute() const { return int32_t((_ticks / TimeSpan::TicksPerMinute) % 60); }
    int32_t get_Second() const { return int32_t((_ticks / TimeSpan::TicksPerSecond) % 60); }
    int32_t get_Millisecond() const { return int32_t((_ticks / TimeSpan::TicksPerMillisecond) % 1000); }

    DateTime Add(TimeSpan span) const;
    DateTime AddSeconds(double s) const;
    DateTime AddMinutes(double m) const;
    DateTime AddHours(double h) const;
    DateTime AddDays(double d) const;
    DateTime ToLocalTime() const;
    DateTime ToUniversalTime() const;

    Ref<String> ToString() const;
    // Raises FormatException for text in neither form.
    static DateTime Parse(Ref<String> s);
    static bool TryParse(Ref<String> s, DateTime& result);

    friend TimeSpan operator-(DateTime a, DateTime b) { return TimeSpan{a._ticks - b._ticks}; }
    // Comparison looks at the ticks only, as the managed operators do.
    friend bool operator==(DateTime a, DateTime b) { return a._ticks == b._ticks; }
    friend auto operator<=>(DateTime a, DateTime b) { return a._ticks <=> b._ticks; }
};
} // namespace System
