/*
 * Converts a 128-bit hash to and from 32 hexadecimal digits, in byte order.
 */
#include "engine/core/hash/Hash128.h"

CoreString Hash128ToString(const Hash128& hash)
{
    static const char kDigits[] = "0123456789abcdef";
    CoreString out;
    out.resize_uninitialized(32);
    char* p = out.data();
    for (int i = 0; i < 16; ++i)
    {
        // The high half of each byte comes first, so 0xA3 is written as "a3".
        p[2 * i] = kDigits[hash.hashData.bytes[i] >> 4];
        p[2 * i + 1] = kDigits[hash.hashData.bytes[i] & 15];
    }
    return out;
}

namespace
{
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

bool StringToHash128(const char* text, size_t length, Hash128& out)
{
    // Reset first, and filled only after all digits were read, so a failed parse leaves a default
    // hash and no partial one.
    out = Hash128();
    if (text == nullptr || length != 32)
        return false;
    Hash128 parsed;
    for (int i = 0; i < 16; ++i)
    {
        int hi = HexValue(text[2 * i]), lo = HexValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        parsed.hashData.bytes[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    out = parsed;
    return true;
}
