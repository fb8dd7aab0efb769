#include "platform/foundation/URL.h"

#include <cctype>
#include <cstring>

namespace plat::ns
{
namespace
{
bool IsHex(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    return (std::tolower(static_cast<unsigned char>(c)) - 'a') + 10;
}
// Characters a URL reference may carry as they stand (reserved, unreserved
// and the escape introducer); anything else must be escaped.
bool IsAllowed(unsigned char c)
{
    if (std::isalnum(c))
        return true;
    return std::strchr("-_.!~*'();/?:@&=+$,%#[]", c) != nullptr && c != 0;
}
} // namespace

std::optional<URL> URL::URLWithString(const std::string& text)
{
    size_t hashes = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!IsAllowed(c))
            return std::nullopt;
        if (c == '%' && (i + 2 >= text.size() + 0 || !IsHex(text[i + 1]) || !IsHex(text[i + 2])))
            return std::nullopt;
        if (c == '#' && ++hashes > 1)
            return std::nullopt;
    }
    URL url;
    url.m_Text = text;
    // A scheme: a letter, then letters, digits, "+", "-", ".", up to the first ':'.
    size_t rest = 0;
    const size_t colon = text.find(':');
    const size_t slash = text.find_first_of("/?#");
    if (colon != std::string::npos && colon > 0 && (slash == std::string::npos || colon < slash))
    {
        bool ok = std::isalpha(static_cast<unsigned char>(text[0])) != 0;
        for (size_t i = 1; ok && i < colon; ++i)
        {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            ok = std::isalnum(c) || c == '+' || c == '-' || c == '.';
        }
        if (!ok)
            return std::nullopt;
        url.m_Scheme = text.substr(0, colon);
        rest = colon + 1;
    }
    std::string tail = text.substr(rest);
    if (tail.compare(0, 2, "//") == 0)
    {
        const size_t end = tail.find_first_of("/?#", 2);
        url.m_Host = tail.substr(2, end == std::string::npos ? std::string::npos : end - 2);
        const size_t at = url.m_Host.rfind('@');
        if (at != std::string::npos)
            url.m_Host = url.m_Host.substr(at + 1);
        const size_t port = url.m_Host.rfind(':');
        if (port != std::string::npos && url.m_Host.find(']') == std::string::npos)
            url.m_Host = url.m_Host.substr(0, port);
        tail = end == std::string::npos ? std::string() : tail.substr(end);
    }
    url.m_Path = tail.substr(0, tail.find_first_of("?#"));
    return url;
}

URL URL::FileURLWithPath(const std::string& path)
{
    URL url;
    url.m_Scheme = "file";
    url.m_Path = AddPercentEscapes(path);
    url.m_Text = "file://" + url.m_Path;
    return url;
}

std::string URL::AddPercentEscapes(const std::string& text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text)
    {
        if (std::isalnum(c) || std::strchr("-_.~/", c) != nullptr)
            out += static_cast<char>(c);
        else
        {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string URL::RemovePercentEscapes(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%' && i + 2 < text.size() + 0 && IsHex(text[i + 1]) && IsHex(text[i + 2]))
        {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        }
        else
            out += text[i];
    }
    return out;
}

bool URL::isFileURL() const
{
    if (m_Scheme.size() != 4)
        return false;
    for (size_t i = 0; i < 4; ++i)
        if (std::tolower(static_cast<unsigned char>(m_Scheme[i])) != "file"[i])
            return false;
    return true;
}
} // namespace plat::ns
