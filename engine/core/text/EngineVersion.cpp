/*
 * Reads, prints and orders version values. Parsing moves one cursor through the text, with
 * ReadNumber and IsReleaseLetter judging the pieces. The fields are collected in a local that
 * replaces the object only once the whole text is accepted, so a failed parse leaves the default
 * value.
 */
#include "engine/core/text/EngineVersion.h"

#include "engine/core/text/FormatString.h"

namespace
{
bool ReadNumber(const char*& p, int32_t& out)
{
    int32_t value = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9')
    {
        // Nine digits reach at most 999999999, which fits int32_t, so the arithmetic below cannot
        // overflow; a tenth digit fails the parse.
        if (++digits > 9)
            return false;
        value = value * 10 + (*p++ - '0');
    }
    out = value;
    return digits > 0;
}

bool IsReleaseLetter(char c)
{
    return c == 'a' || c == 'b' || c == 'f' || c == 'p' || c == 'x';
}
} // namespace

bool EngineVersion::Parse(const char* text)
{
    *this = EngineVersion();
    if (text == nullptr)
        return false;
    EngineVersion v;
    const char* p = text;
    // The chain stops at the first mismatch, so a text that ends early, such as "7.3", is not read
    // past its terminator.
    if (!ReadNumber(p, v.major) || *p++ != '.' || !ReadNumber(p, v.minor) || *p++ != '.' || !ReadNumber(p, v.fix))
        return false;
    if (!IsReleaseLetter(*p))
        return false;
    v.type = *p++;
    if (!ReadNumber(p, v.number))
        return false;
    // A build suffix must be separated; "7.3.0f1x" is not a version.
    if (*p != '\0' && *p != ' ' && *p != '\n' && *p != '\t' && *p != '(')
        return false;
    *this = v;
    return true;
}

CoreString EngineVersion::ToString() const
{
    return FormatString("%d.%d.%d%c%d", major, minor, fix, type != 0 ? type : 'f', number);
}

bool EngineVersion::operator<(const EngineVersion& o) const
{
    if (major != o.major)
        return major < o.major;
    if (minor != o.minor)
        return minor < o.minor;
    if (fix != o.fix)
        return fix < o.fix;
    // Letters order by character code, so 7.3.0b9 comes before 7.3.0f1.
    if (type != o.type)
        return type < o.type;
    return number < o.number;
}

bool EngineVersion::operator==(const EngineVersion& o) const
{
    return major == o.major && minor == o.minor && fix == o.fix && type == o.type && number == o.number;
}
