#pragma once
// Constant answers that identify the player's platform to scripts and to
// the analytics client, and the two-letter code of a system-language value.
#include <cstdint>

#include "engine/core/strings/CoreString.h"

constexpr int32_t kRuntimePlatformIPhonePlayer = 8;

inline int32_t GetRuntimePlatform()
{
    return kRuntimePlatformIPhonePlayer;
}
inline int32_t GetOperatingSystemFamily()
{
    return 0;
}
inline bool SupportsAccelerometer()
{
    return true;
}
inline bool SupportsLocationService()
{
    return true;
}
CoreString GetPlatformName();

// Values 0..39 give their ISO 639-1 code; every other value the empty text.
CoreString SystemLanguageToCode(int32_t value);
