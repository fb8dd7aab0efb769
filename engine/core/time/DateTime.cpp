/*
 * Does the Unix-time conversion in 128 bits, so the range checks see the exact tick count.
 */
#include "engine/core/time/DateTime.h"

DateTime DateTime::FromUnixTime(int64_t seconds)
{
    // In 64 bits the product would overflow beyond about 9.2e11 seconds.
    const __int128 ticks = static_cast<__int128>(seconds) * kTicksPerSecond + kUnixEpochTicks;
    if (ticks < 0)
        return DateTime(0);
    if (ticks > kMaxTicks)
        return DateTime(kMaxTicks);
    return DateTime(static_cast<int64_t>(ticks));
}
