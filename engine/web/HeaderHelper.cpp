/*
 * Keeps headers in one array, where a name occurs once whatever its letter case. SetRequestHeader
 * checks name and value before it stores them; ParseHeaderText feeds the lines it reads straight
 * to SetHeader, which checks nothing. A caller that goes to SetHeader directly must bring a valid,
 * non-null name and value.
 */
#include "engine/web/HeaderHelper.h"

#include <cstring>

#include "engine/core/memory/MemoryLabel.h"
#include "engine/core/text/StringCompare.h"
#include "engine/web/WebRequestErrors.h"

HeaderHelper::HeaderHelper() : m_Headers(kMemWebRequest) {}

// The pointer reaches into m_Headers, so don't keep it past a SetHeader or Clear.
const CoreString* HeaderHelper::GetHeader(const char* name) const
{
    for (const WebRequestHeader& h : m_Headers)
        if (CompareStringsNoCase(h.name.c_str(), name) == 0)
            return &h.value;
    return nullptr;
}

void HeaderHelper::SetHeader(const char* name, const char* value, bool replace)
{
    for (WebRequestHeader& h : m_Headers)
    {
        if (CompareStringsNoCase(h.name.c_str(), name) != 0)
            continue;
        if (replace)
            h.value.assign(value);
        else
        {
            // A stored "a" and a new "b" become "a,b"; the name keeps the spelling it was first
            // stored with.
            h.value.append(",");
            h.value.append(value);
        }
        return;
    }
    WebRequestHeader header{CoreString(name, kMemWebRequest), CoreString(value, kMemWebRequest)};
    m_Headers.push_back(std::move(header));
}

bool HeaderHelper::IsValidHeaderName(const char* name)
{
    if (name == nullptr || *name == '\0')
        return false;
    for (const char* p = name; *p != '\0'; ++p)
    {
        unsigned char c = static_cast<unsigned char>(*p);
        // The range is printable ASCII without the space, so "X-Id" passes and "X Id" fails.
        if (c < 0x21 || c > 0x7E)
            return false;
        if (std::strchr("()<>@,;:\\\"/[]?={}", c) != nullptr)
            return false;
    }
    return true;
}

// Walks the value once, tracking open quotes and comment depth. An empty value passes; null must
// be ruled out before the call, as SetRequestHeader does.
bool HeaderHelper::IsValidHeaderValue(const char* value, bool allowComments)
{
    bool quoted = false;
    int depth = 0;
    for (const char* p = value; *p != '\0'; ++p)
    {
        signed char c = static_cast<signed char>(*p);
        if (c == '"')
        {
            quoted = !quoted;
            continue;
        }
        if (c == '\\')
        {
            // The test of p[1] keeps the skip below from stepping over the terminator.
            if (!quoted || p[1] == '\0')
                return false;
            ++p; // the escaped byte is taken as it is
            continue;
        }
        if (!quoted && c == '(')
        {
            if (!allowComments)
                return false;
            ++depth;
            continue;
        }
        if (!quoted && c == ')')
        {
            // Catches a ")" with no "(" before it. The depth test at the end would miss it in
            // ")(", which comes back to 0.
            if (--depth < 0)
                return false;
            continue;
        }
        if (c == '\r')
        {
            // Only a folded line passes: CR, LF, then a space or tab. The skip leaves p on that
            // blank, and the loop steps past it. A bare LF fails the control test below.
            if (p[1] != '\n' || (p[2] != ' ' && p[2] != '\t'))
                return false;
            p += 2;
            continue;
        }
        // Bytes are signed here, so every byte of a multi-byte character fails.
        if (c < 0x20 || c == 0x7F)
            return false;
    }
    return depth == 0 && !quoted;
}

bool HeaderHelper::IsSystemHeader(const char* name)
{
    static const char* const kSystemHeaders[] = {
        "Accept-Charset",
        "Access-Control-Request-Headers",
        "Access-Control-Request-Method",
        "Connection",
        "Content-Length",
        "Date",
        "DNT",
        "Expect",
        "Host",
        "Keep-Alive",
        "Origin",
        "Referer",
        "TE",
        "Trailer",
        "Transfer-Encoding",
        "Upgrade",
        "Via",
        "X-Orvex-Version",
    };
    for (const char* h : kSystemHeaders)
        if (std::strcmp(h, name) == 0)
            return true;
    return false;
}

int32_t HeaderHelper::SetRequestHeader(const char* name, const char* value, bool replace)
{
    if (!IsValidHeaderName(name))
        return kWebErrorHeaderNameContainsInvalidCharacters;
    if (value == nullptr)
        value = "";
    // These three headers may not hold comments, so "a(b)" is refused for From unless it is
    // quoted.
    bool allowComments = CompareStringsNoCase(name, "Accept-Encoding") != 0 &&
                         CompareStringsNoCase(name, "Accept-Language") != 0 && CompareStringsNoCase(name, "From") != 0;
    if (!IsValidHeaderValue(value, allowComments))
        return kWebErrorHeaderValueContainsInvalidCharacters;
    if (BeginsWithNoCase(name, "sec-") || BeginsWithNoCase(name, "proxy-"))
        return kWebErrorCannotOverrideSystemHeaders;
    if (IsSystemHeader(name))
        return kWebErrorCannotOverrideSystemHeaders;
    SetHeader(name, value, replace);
    return kWebErrorOK;
}

void HeaderHelper::ParseHeaderText(const char* text, size_t length)
{
    if (text == nullptr)
        return;
    size_t pos = 0;
    while (pos < length)
    {
        while (pos < length && (text[pos] == '\r' || text[pos] == '\n'))
            ++pos;
        size_t end = pos;
        while (end < length && text[end] != '\r' && text[end] != '\n')
            ++end;
        if (end == pos)
            break;
        const char* line = text + pos;
        size_t lineLength = end - pos;
        // Moved on before the colon test, or a line without a colon, such as "HTTP/1.1 200 OK",
        // would be read again forever.
        pos = end;
        const char* colon = static_cast<const char*>(std::memchr(line, ':', lineLength));
        if (colon == nullptr)
            continue;
        // The first colon splits the line, so "Date: 10:30" gives "Date" and "10:30".
        CoreString name(line, static_cast<size_t>(colon - line), kMemWebRequest);
        const char* v = colon + 1;
        const char* lineEnd = line + lineLength;
        while (v < lineEnd && (*v == ' ' || *v == '\t'))
            ++v;
        CoreString value(v, static_cast<size_t>(lineEnd - v), kMemWebRequest);
        SetHeader(name.c_str(), value.c_str(), value.empty());
    }
}
