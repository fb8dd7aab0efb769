#pragma once
// The device's system version against the releases whose behaviour the
// engine's phone-side code follows.

// True unless the device's system version compares smaller than `version`
// (numeric comparison, "10.0" > "9.3").
bool IsSystemVersionAtLeast(const char* version);
inline bool IsSystemVersionAtLeast8()
{
    return IsSystemVersionAtLeast("8.0");
}
inline bool IsSystemVersionAtLeast9()
{
    return IsSystemVersionAtLeast("9.0");
}
