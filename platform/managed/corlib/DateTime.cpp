// DateTime and TimeSpan.

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>

#include "System/DateTime.h"
#include "System/Exception.h"
#include "zaltro/exception.h"
#include "zaltro/register.h"

namespace System
{
namespace
{
// Represents dates and durations as counts of 100-nanosecond ticks, dates being counted from
// 0001-01-01 and tagged with a kind. Calendar fields exist only at the edges: DaysFromCivil turns
// a date into a day number when a value is built or parsed, and CivilFromDays turns it back for
// the getters and ToString. Fractional amounts go through ScaleTicks, and DateTime's Add functions
// then meet in Add, which checks the resulting date. Conversions between local time and UTC take
// their offset from the system's time zone data through LocalOffset.
constexpr int64_t kUnixEpochTicks = 621355968000000000; // 1970-01-01

// Days since 0001-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // Years are counted from March, so January and February belong to the year before and the leap
    // day falls at the end of a year.
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    // Day of the March-based year. March to July, like August to December, has 153 days, and the
    // integer division spreads them as 31, 30, 31, 30, 31. For 0001-01-01 this gives (153 * 10 +
    // 2) / 5 + 0 = 306, which the final subtraction brings to day 0.
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 306; // 0000-03-01 based, shifted to 0001-01-01
}
void CivilFromDays(int64_t days, int32_t& y, int32_t& m, int32_t& d)
{
    int64_t z = days + 306;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. Without this the last days of a 400-year era
    // would run into a year too many: the last day, 146096, becomes 145999 and gives year 399, not
    // 400.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    d = int32_t(doy - (153 * mp + 2) / 5 + 1);
    m = int32_t(mp < 10 ? mp + 3 : mp - 9);
    // Undoes the shift to March-based years: January and February go back to the following
    // calendar year.
    y = int32_t(yoe + era * 400 + (m <= 2));
}
bool IsLeap(int32_t y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
// Needs m in 1..12, as it indexes the table directly; New and ParseText test the month earlier in
// the same condition.
int32_t DaysInMonth(int32_t y, int32_t m)
{
    static const int32_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}
[[noreturn]] void ThrowRange()
{
    zaltro::Throw<ArgumentOutOfRangeException>(u"Ticks must be between DateTime.MinValue.Ticks and "
                                               u"DateTime.MaxValue.Ticks.");
}
int64_t ScaleTicks(double value, int64_t scale)
{
    double t = value * double(scale);
    // Must come before the rounding, because llround has no defined result for NaN or for values
    // beyond int64. The limit lies just under 2^63, about 9.22e18, and infinities fail it too.
    if (std::isnan(t) || t >= 9.2e18 || t <= -9.2e18)
        zaltro::Throw<ArgumentOutOfRangeException>(u"Value to add was out of range.");
    return static_cast<int64_t>(std::llround(t));
}
// Offset of local time from UTC at a UTC instant, in seconds.
int64_t LocalOffset(int64_t unixSeconds)
{
    time_t t = static_cast<time_t>(unixSeconds);
    struct tm local;
    if (!localtime_r(&t, &local))
        return 0;
    return local.tm_gmtoff;
}
} // namespace

TimeSpan TimeSpan::FromSeconds(double s)
{
    return TimeSpan{ScaleTicks(s, TicksPerSecond)};
}
TimeSpan TimeSpan::FromMinutes(double m)
{
    return TimeSpan{ScaleTicks(m, TicksPerMinute)};
}
TimeSpan TimeSpan::FromMilliseconds(double ms)
{
    return TimeSpan{ScaleTicks(ms, TicksPerMillisecond)};
}
Ref<String> TimeSpan::ToString() const
{
    // The magnitude is taken in unsigned arithmetic because the smallest int64 has no positive
    // counterpart.
    uint64_t t = _ticks < 0 ? uint64_t(0) - uint64_t(_ticks) : uint64_t(_ticks);
    char buf[64];
    uint64_t days = t / TicksPerDay;
    int n = std::snprintf(buf, sizeof buf, "%s", _ticks < 0 ? "-" : "");
    // Days and fraction appear only when they are not zero: 26 hours print as "1.02:00:00" and
    // minus 1.5 seconds as "-00:00:01.5000000".
    if (days)
        n += std::snprintf(buf + n, sizeof buf - size_t(n), "%llu.", static_cast<unsigned long long>(days));
    n += std::snprintf(buf + n, sizeof buf - size_t(n), "%02u:%02u:%02u", unsigned(t / TicksPerHour % 24),
                       unsigned(t / TicksPerMinute % 60), unsigned(t / TicksPerSecond % 60));
    if (t % TicksPerSecond)
        std::snprintf(buf + n, sizeof buf - size_t(n), ".%07u", unsigned(t % TicksPerSecond));
    return String::FromUtf8(buf);
}

DateTime DateTime::FromTicks(int64_t ticks, DateTimeKind kind)
{
    if (ticks < 0 || ticks > MaxTicks)
        ThrowRange();
    return DateTime{ticks, kind};
}
DateTime DateTime::New(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                       DateTimeKind kind)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        zaltro::Throw<ArgumentOutOfRangeException>(u"Year, Month, and Day parameters describe an un-representable "
                                                   u"DateTime.");
    int64_t ticks = DaysFromCivil(year, month, day) * TimeSpan::TicksPerDay + hour * TimeSpan::TicksPerHour +
                    minute * TimeSpan::TicksPerMinute + second * TimeSpan::TicksPerSecond;
    return DateTime{ticks, kind};
}
DateTime DateTime::get_UtcNow()
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    // A tick is 100 ns, so the last two digits of the nanoseconds are cut off.
    return DateTime{kUnixEpochTicks + int64_t(ts.tv_sec) * TimeSpan::TicksPerSecond + ts.tv_nsec / 100,
                    DateTimeKind::Utc};
}
DateTime DateTime::get_Now()
{
    return get_UtcNow().ToLocalTime();
}
DateTime DateTime::FromUnixSeconds(int64_t seconds)
{
    return FromTicks(kUnixEpochTicks + seconds * TimeSpan::TicksPerSecond, DateTimeKind::Utc);
}

int32_t DateTime::get_Year() const
{
    int32_t y, m, d;
    CivilFromDays(_ticks / TimeSpan::TicksPerDay, y, m, d);
    return y;
}
int32_t DateTime::get_Month() const
{
    int32_t y, m, d;
    CivilFromDays(_ticks / TimeSpan::TicksPerDay, y, m, d);
    return m;
}
int32_t DateTime::get_Day() const
{
    int32_t y, m, d;
    CivilFromDays(_ticks / TimeSpan::TicksPerDay, y, m, d);
    return d;
}

DateTime DateTime::Add(TimeSpan span) const
{
    int64_t t = 0;
    // Overflow is tested first, since t is only meaningful for the range checks if the sum fitted.
    // The kind of the original date is kept.
    if (__builtin_add_overflow(_ticks, span._ticks, &t) || t < 0 || t > MaxTicks)
        zaltro::Throw<ArgumentOutOfRangeException>(u"The added or subtracted value results in an un-representable "
                                                   u"DateTime.");
    return DateTime{t, _kind};
}
DateTime DateTime::AddSeconds(double s) const
{
    return Add(TimeSpan{ScaleTicks(s, TimeSpan::TicksPerSecond)});
}
DateTime DateTime::AddMinutes(double m) const
{
    return Add(TimeSpan{ScaleTicks(m, TimeSpan::TicksPerMinute)});
}
DateTime DateTime::AddHours(double h) const
{
    return Add(TimeSpan{ScaleTicks(h, TimeSpan::TicksPerHour)});
}
DateTime DateTime::AddDays(double d) const
{
    return Add(TimeSpan{ScaleTicks(d, TimeSpan::TicksPerDay)});
}

DateTime DateTime::ToLocalTime() const
{
    // An Unspecified date is treated as UTC here, while ToUniversalTime treats it as local.
    if (_kind == DateTimeKind::Local)
        return *this;
    int64_t unix = (_ticks - kUnixEpochTicks) / TimeSpan::TicksPerSecond;
    int64_t t = _ticks + LocalOffset(unix) * TimeSpan::TicksPerSecond;
    // Near either end of the range the offset could push the date outside it; the result is then
    // held at the first or last tick instead of raising an exception.
    return DateTime{std::clamp<int64_t>(t, 0, MaxTicks), DateTimeKind::Local};
}
DateTime DateTime::ToUniversalTime() const
{
    if (_kind == DateTimeKind::Utc)
        return *this;
    int64_t unix = (_ticks - kUnixEpochTicks) / TimeSpan::TicksPerSecond;
    // The offset at the local instant read as UTC; exact except within the
    // hour of a daylight-saving change.
    int64_t t = _ticks - LocalOffset(unix - LocalOffset(unix)) * TimeSpan::TicksPerSecond;
    return DateTime{std::clamp<int64_t>(t, 0, MaxTicks), DateTimeKind::Utc};
}

Ref<String> DateTime::ToString() const
{
    int32_t y, m, d;
    CivilFromDays(_ticks / TimeSpan::TicksPerDay, y, m, d);
    int32_t h = get_Hour();
    char buf[48];
    // Hours 0 and 12 both print as 12, so 00:07:09 on 5 January 2020 reads "1/5/2020 12:07:09 AM".
    // Kind and fraction are not printed.
    std::snprintf(buf, sizeof buf, "%d/%d/%04d %d:%02d:%02d %s", m, d, y, h % 12 == 0 ? 12 : h % 12, get_Minute(),
                  get_Second(), h < 12 ? "AM" : "PM");
    return String::FromUtf8(buf);
}

namespace
{
struct Cursor
{
    std::string_view s;
    size_t i = 0;
    bool End() const { return i >= s.size(); }
    bool Eat(char c)
    {
        if (i < s.size() && s[i] == c)
        {
            ++i;
            return true;
        }
        return false;
    }
    // 1..maxDigits decimal digits.
    bool Number(int32_t& out, size_t minDigits, size_t maxDigits)
    {
        size_t start = i;
        out = 0;
        // Stops at maxDigits even if more digits follow, leaving them for the next step to reject.
        // On failure the digits read stay consumed, so callers give up rather than try another
        // form.
        while (i < s.size() && i - start < maxDigits && s[i] >= '0' && s[i] <= '9')
            out = out * 10 + (s[i++] - '0');
        return i - start >= minDigits;
    }
    void Spaces()
    {
        while (i < s.size() && s[i] == ' ')
            ++i;
    }
};

bool ParseText(std::string_view text, DateTime& out)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    Cursor c{text};
    int32_t a = 0, b = 0, y = 0, h = 0, mi = 0, s = 0;
    int64_t fraction = 0;
    DateTimeKind kind = DateTimeKind::Unspecified;
    int64_t offsetSeconds = 0;
    bool hasOffset = false;
    if (!c.Number(a, 1, 4))
        return false;
    // Four digits followed by a dash select the ISO form. The position is tested first, so no dash
    // is consumed when the number was shorter. In the other branch, a holds the month.
    if (c.i == 4 && c.Eat('-'))
    {
        // ISO 8601: yyyy-MM-dd[Thh:mm[:ss[.f...]]][Z|+hh:mm]
        y = a;
        if (!c.Number(a, 2, 2) || !c.Eat('-') || !c.Number(b, 2, 2))
            return false;
        if (c.Eat('T') || c.Eat(' '))
        {
            if (!c.Number(h, 2, 2) || !c.Eat(':') || !c.Number(mi, 2, 2))
                return false;
            if (c.Eat(':') && !c.Number(s, 2, 2))
                return false;
            if (c.Eat('.'))
            {
                int64_t scale = TimeSpan::TicksPerSecond;
                size_t start = c.i;
                // Each digit is worth a tenth of the one before: ".25" adds 2,000,000 and 500,000
                // ticks. From the eighth digit on, scale is 0, so finer digits are accepted but
                // add nothing.
                while (!c.End() && c.s[c.i] >= '0' && c.s[c.i] <= '9')
                {
                    scale /= 10;
                    fraction += (c.s[c.i++] - '0') * scale;
                }
                if (c.i == start)
                    return false;
            }
            if (c.Eat('Z'))
                kind = DateTimeKind::Utc;
            else if (!c.End() && (c.s[c.i] == '+' || c.s[c.i] == '-'))
            {
                bool negative = c.s[c.i++] == '-';
                int32_t oh = 0, om = 0;
                if (!c.Number(oh, 2, 2) || !c.Eat(':') || !c.Number(om, 2, 2) || oh > 14 || om > 59)
                    return false;
                offsetSeconds = (oh * 3600 + om * 60) * (negative ? -1 : 1);
                hasOffset = true;
            }
        }
    }
    else
    {
        // M/d/yyyy[ h:mm[:ss] [AM|PM]]
        if (!c.Eat('/') || !c.Number(b, 1, 2) || !c.Eat('/') || !c.Number(y, 4, 4))
            return false;
        c.Spaces();
        if (!c.End())
        {
            if (!c.Number(h, 1, 2) || !c.Eat(':') || !c.Number(mi, 2, 2))
                return false;
            if (c.Eat(':') && !c.Number(s, 2, 2))
                return false;
            c.Spaces();
            if (!c.End())
            {
                bool pm = c.Eat('P');
                if (!pm && !c.Eat('A'))
                    return false;
                if (!c.Eat('M') || h < 1 || h > 12)
                    return false;
                // Converts the 12-hour clock: 12 AM becomes 0, 12 PM stays 12 and 3 PM becomes 15.
                h = h % 12 + (pm ? 12 : 0);
            }
        }
    }
    // Both forms end here with month in a and day in b. Leftover text is an error, and the month
    // test must precede DaysInMonth.
    if (!c.End() || y < 1 || a < 1 || a > 12 || b < 1 || b > DaysInMonth(y, a) || h > 23 || mi > 59 || s > 59)
        return false;
    int64_t ticks = DaysFromCivil(y, a, b) * TimeSpan::TicksPerDay + h * TimeSpan::TicksPerHour +
                    mi * TimeSpan::TicksPerMinute + s * TimeSpan::TicksPerSecond + fraction;
    if (hasOffset)
    {
        // The written time is ahead of UTC by the offset, so it is subtracted: 10:00+02:00 becomes
        // 08:00 UTC.
        ticks -= offsetSeconds * TimeSpan::TicksPerSecond;
        kind = DateTimeKind::Utc;
    }
    // The offset can move a valid date out of range, for example 0001-01-01T00:00+01:00.
    if (ticks < 0 || ticks > DateTime::MaxTicks)
        return false;
    DateTime dt{ticks, kind};
    // Text with a zone reads as local time, as the managed parser gives it.
    out = kind == DateTimeKind::Utc ? dt.ToLocalTime() : dt;
    return true;
}
} // namespace

DateTime DateTime::Parse(Ref<String> s)
{
    if (!s.get())
        zaltro::ThrowArgumentNull("s");
    DateTime out{};
    if (!ParseText(s.get()->ToUtf8(), out))
        zaltro::Throw<FormatException>(u"String was not recognized as a valid DateTime.");
    return out;
}
bool DateTime::TryParse(Ref<String> s, DateTime& result)
{
    // Set before parsing so that a null or unreadable text leaves a default date; ParseText writes
    // its output only on success.
    result = DateTime{};
    return s.get() && ParseText(s.get()->ToUtf8(), result);
}
} // namespace System

ZALTRO_VALUE(System::TimeSpan, "System", "TimeSpan", "mscorlib.dll",
             zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    c.Field("_ticks", &System::TimeSpan::_ticks).Private();
}
namespace System
{
ZALTRO_ENUM(DateTimeKind, "System", "DateTimeKind", "mscorlib.dll")
{
    c.Value("Unspecified", 0);
    c.Value("Utc", 1);
    c.Value("Local", 2);
}
} // namespace System
ZALTRO_VALUE(System::DateTime, "System", "DateTime", "mscorlib.dll",
             zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    c.Field("_ticks", &System::DateTime::_ticks).Private();
    c.Field("_kind", &System::DateTime::_kind).Private();
    c.Method<&System::DateTime::get_Ticks>("get_Ticks");
    c.StaticMethod<&System::DateTime::get_Now>("get_Now");
    c.StaticMethod<&System::DateTime::get_UtcNow>("get_UtcNow");
}
