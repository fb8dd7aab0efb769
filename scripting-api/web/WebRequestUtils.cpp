#include "web/WebRequestUtils.h"

#include <cctype>
#include <string>
#include <vector>

#include "System/Exception.h"
#include "zaltro/exception.h"

namespace OrvexEngineInternal
{
namespace
{
bool HasScheme(const std::string& u)
{
    if (u.empty() || !std::isalpha(static_cast<unsigned char>(u[0])))
        return false;
    for (size_t i = 1; i < u.size(); ++i)
    {
        char c = u[i];
        if (c == ':')
            return true;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return false;
}

// Removes "." and ".." segments of a path.
std::string RemoveDotSegments(const std::string& path)
{
    std::vector<std::string> out;
    size_t i = 0;
    bool trailing = false;
    while (i <= path.size())
    {
        size_t slash = path.find('/', i);
        std::string segment = path.substr(i, slash == std::string::npos ? std::string::npos : slash - i);
        trailing = false;
        if (segment == "..")
        {
            if (out.size() > 1)
                out.pop_back();
            trailing = true;
        }
        else if (segment == ".")
            trailing = true;
        else
            out.push_back(segment);
        if (slash == std::string::npos)
            break;
        i = slash + 1;
    }
    std::string result;
    for (size_t k = 0; k < out.size(); ++k)
        result += (k ? "/" : "") + out[k];
    if (trailing)
        result += "/";
    return result;
}

[[noreturn]] void Refuse(const std::string& text)
{
    zaltro::Throw<System::ArgumentException>(zaltro::Utf8ToUtf16("Invalid URI: " + text));
}
} // namespace

Ref<System::String> WebRequestUtils::RedirectTo(Ref<System::String> baseUri, Ref<System::String> redirectUri)
{
    const std::string target = redirectUri.get() ? redirectUri->ToUtf8() : std::string();
    if (!target.empty() && target[0] != '/' && HasScheme(target))
        return redirectUri;
    const std::string base = baseUri.get() ? baseUri->ToUtf8() : std::string();
    size_t schemeEnd = base.find("://");
    if (!HasScheme(base) || schemeEnd == std::string::npos)
        Refuse(base);
    const std::string scheme = base.substr(0, schemeEnd);
    size_t pathStart = base.find_first_of("/?#", schemeEnd + 3);
    const std::string authority = base.substr(0, pathStart);
    std::string rest = pathStart == std::string::npos ? "/" : base.substr(pathStart);
    std::string path = rest.substr(0, rest.find_first_of("?#"));
    if (path.empty())
        path = "/";
    std::string result;
    if (target.rfind("//", 0) == 0)
        result = scheme + ":" + target;
    else if (!target.empty() && target[0] == '/')
        result = authority + RemoveDotSegments(target.substr(0, target.find_first_of("?#"))) +
                 (target.find_first_of("?#") == std::string::npos ? "" : target.substr(target.find_first_of("?#")));
    else if (target.empty())
        result = authority + rest.substr(0, rest.find('#'));
    else if (target[0] == '?' || target[0] == '#')
        result = authority + path + target;
    else
    {
        std::string directory = path.substr(0, path.rfind('/') + 1);
        size_t query = target.find_first_of("?#");
        result = authority + RemoveDotSegments(directory + target.substr(0, query)) +
                 (query == std::string::npos ? "" : target.substr(query));
    }
    return System::String::FromUtf8(result);
}
} // namespace OrvexEngineInternal

ZALTRO_CLASS_NAMED(OrvexEngineInternal::WebRequestUtils, "OrvexEngineInternal", "WebRequestUtils",
                   "OrvexEngine.OrvexWebRequestModule.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.StaticMethod<&OrvexEngineInternal::WebRequestUtils::RedirectTo>("RedirectTo");
}
