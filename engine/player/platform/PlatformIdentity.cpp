/*
 * Answers with a fixed platform name and turns a system-language number into its two-letter code
 * through a table.
 */
#include "engine/player/platform/PlatformIdentity.h"

CoreString GetPlatformName()
{
    return CoreString("iPhonePlayer");
}

CoreString SystemLanguageToCode(int32_t value)
{
    // The index is the language value, so the order matters: 10 gives "en".
    static const char* const kCodes[40] = {
        "af", "ar", "eu", "be", "bg", "ca", "zh", "cs", "da", "nl", "en", "et", "fo", "fi",
        "fr", "de", "el", "he", "hu", "is", "id", "it", "ja", "ko", "lv", "lt", "no", "pl",
        "pt", "ro", "ru", "hr", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi",
    };
    if (value < 0 || value >= 40)
        return CoreString();
    return CoreString(kCodes[value]);
}
