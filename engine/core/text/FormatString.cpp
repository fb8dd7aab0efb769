/*
 * Builds strings from printf formats or from messages with numbered placeholders. The printf side
 * runs through FormatStringV, which the variadic wrapper and the number formatters share. The
 * indexed side collects its arguments into an array and scans the message once, so braces inside
 * an inserted argument are not expanded again.
 */
#include "engine/core/text/FormatString.h"

#include <cstdio>
#include <cstring>

CoreString FormatStringV(const char* format, va_list args)
{
    char buffer[kFormatStringStackBufferSize];
    va_list copy;
    // Formatting uses up the list it is given, so the first pass works on a copy and args stays
    // unread for a possible second pass.
    va_copy(copy, args);
    const int needed = std::vsnprintf(buffer, sizeof(buffer), format, copy);
    va_end(copy);
    if (needed < 0)
        return CoreString(kMemString);
    // The returned length leaves out the terminator, so 10239 characters still fit the buffer and
    // 10240 take the second pass.
    if (static_cast<size_t>(needed) < sizeof(buffer))
        return CoreString(buffer, static_cast<size_t>(needed), kMemString);

    // The stack buffer was too small: format again straight into the result.
    CoreString result(kMemString);
    result.resize_uninitialized(static_cast<size_t>(needed));
    // The size counts the terminator too; without the + 1 the last character would be cut off.
    std::vsnprintf(result.data(), static_cast<size_t>(needed) + 1, format, args);
    return result;
}

CoreString FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    CoreString result = FormatStringV(format, args);
    va_end(args);
    return result;
}

CoreString FormatIndexedArray(const char* message, const char* const* args, size_t count)
{
    CoreString result(kMemString);
    if (message == nullptr)
        return result;
    const char* p = message;
    while (*p != '\0')
    {
        // Doubled braces are tested before placeholders, so "{{0}}" gives the literal text "{0}"
        // and not argument 0.
        if ((p[0] == '{' && p[1] == '{') || (p[0] == '}' && p[1] == '}'))
        {
            result.push_back(p[0]);
            p += 2;
            continue;
        }
        if (p[0] == '{' && p[1] >= '0' && p[1] <= '9' && p[2] == '}')
        {
            const size_t index = static_cast<size_t>(p[1] - '0');
            // Without a usable argument, control falls to the plain copy below, which emits just
            // the '{' and lets the scan go on from the digit.
            if (index < count && args[index] != nullptr)
            {
                result.append(args[index]);
                p += 3;
                continue;
            }
        }
        result.push_back(*p++);
    }
    return result;
}

CoreString FormatIndexed(const char* message, ...)
{
    // The caller must end the list with a null pointer unless it passes ten arguments, because
    // nothing else stops the loop.
    const char* args[10];
    size_t count = 0;
    va_list list;
    va_start(list, message);
    // Only "{0}".."{9}" can be referenced; further arguments are never read.
    while (count < 10)
    {
        const char* arg = va_arg(list, const char*);
        if (arg == nullptr)
            break;
        args[count++] = arg;
    }
    va_end(list);
    return FormatIndexedArray(message, args, count);
}

CoreString FormatBytes(int64_t bytes)
{
    const double kKB = 1024.0, kMB = 1024.0 * 1024.0, kGB = 1024.0 * 1024.0 * 1024.0;
    // Negative values also end here and print as plain bytes. Above this, 1536 gives "1.5 KB".
    if (bytes < 1024)
        return FormatString("%lld B", static_cast<long long>(bytes));
    const double value = static_cast<double>(bytes);
    if (value < kMB)
        return FormatString("%01.1f KB", value / kKB);
    if (value < kGB)
        return FormatString("%01.1f MB", value / kMB);
    return FormatString("%01.2f GB", value / kGB);
}

CoreString IntToString(int32_t value)
{
    return FormatString("%i", value);
}

CoreString UInt64ToString(uint64_t value)
{
    return FormatString("%llu", static_cast<unsigned long long>(value));
}
