/*
 * Creates identifiers with libuuid and prints 16-byte values as hex. GuidToString prints word
 * values, so on a little-endian machine each group of four bytes appears reversed compared with
 * Hash128ToString over the same memory.
 */
#include "engine/core/text/Guid.h"

#include <cstring>
#include <uuid/uuid.h>

#include "engine/core/text/FormatString.h"
#include "engine/core/text/StringParsing.h"

Guid CreateGuid()
{
    uuid_t bytes;
    uuid_generate(bytes);
    Guid guid;
    static_assert(sizeof(bytes) == sizeof(guid.data), "a UUID is 16 bytes");
    std::memcpy(guid.data, bytes, sizeof(guid.data));
    return guid;
}

CoreString GuidToString(const Guid& guid)
{
    return FormatString("%08x%08x%08x%08x", guid.data[0], guid.data[1], guid.data[2], guid.data[3]);
}

CoreString Hash128ToString(const uint8_t bytes[16])
{
    return BytesToHex(bytes, 16);
}
