/*
 * Builds the absolute URL for a script's address or for a redirect. Both entry points parse text
 * into a Uri, resolve it against a base when it is not absolute, and write it back through
 * Canonical(), which tidies the path and port and escapes what is left. Parsing reports failure
 * through a bool and a message, and the entry points turn that into a FormatException. Addresses
 * starting with "data:" or "file:" leave CompleteUrl() early and skip the canonical form.
 */
#include "web/WebRequestUtils.h"

#include <cctype>
#include <regex>
#include <string>
#include <vector>

#include "System/Exception.h"
#include "web/WebForm.h"
#include "zaltro/exception.h"

namespace OrvexEngineInternal
{
namespace
{
// True for a letter followed by letters, digits, '+', '-' or '.' up to a colon. "localhost:8080"
// passes as well, with "localhost" as its scheme, which is why CompleteUrl() tries the domain
// pattern before it parses.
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
    // The bound includes path.size(), so a path ending in '/' yields a last empty segment and
    // keeps its slash. The loop ends through the break once no slash is left.
    while (i <= path.size())
    {
        size_t slash = path.find('/', i);
        std::string segment = path.substr(i, slash == std::string::npos ? std::string::npos : slash - i);
        trailing = false;
        if (segment == "..")
        {
            // The first entry is the empty text before the leading slash. Keeping it stops ".."
            // from climbing above the root: "/../a" gives "/a".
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
    // A path that ends in a dot segment names a directory, so "/a/b/.." becomes "/a/" and not
    // "/a".
    if (trailing)
        result += "/";
    return result;
}

// ---- URL completion

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    size_t n = std::char_traits<char>::length(prefix);
    return text.size() >= n && Lower(text.substr(0, n)) == Lower(prefix);
}

bool IsHex(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

bool HasPercentEscape(const std::string& text)
{
    for (size_t i = 0; i + 2 < text.size(); ++i)
        if (text[i] == '%' && IsHex(text[i + 1]) && IsHex(text[i + 2]))
            return true;
    return false;
}

// The parts of a URL as text. Because the query keeps its '?', an empty string means there was
// none, while "?" alone is a query that is present but blank; Resolve() depends on the difference.
struct Uri
{
    std::string scheme; // lower case
    bool hasAuthority = false;
    std::string userInfo, host, port;
    std::string path, query, fragment; // query and fragment keep their '?' and '#'
};

bool IsHierarchical(const std::string& scheme)
{
    return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "file" || scheme == "ws" ||
           scheme == "wss";
}

const char* DefaultPort(const std::string& scheme)
{
    if (scheme == "http" || scheme == "ws")
        return "80";
    if (scheme == "https" || scheme == "wss")
        return "443";
    if (scheme == "ftp")
        return "21";
    // Without a default, as for "file", Canonical() writes any port that was given.
    return nullptr;
}

// Splits path, query and fragment off `rest`.
void SplitTail(const std::string& rest, Uri& out)
{
    // The fragment is cut off first, so a '?' after the '#' belongs to the fragment and does not
    // start a query.
    size_t hash = rest.find('#');
    out.fragment = hash == std::string::npos ? std::string() : rest.substr(hash);
    std::string beforeHash = rest.substr(0, hash);
    size_t question = beforeHash.find('?');
    out.query = question == std::string::npos ? std::string() : beforeHash.substr(question);
    out.path = beforeHash.substr(0, question);
}

// An absolute URI; false with the reason when the text is not one.
bool ParseAbsolute(const std::string& text, Uri& out, std::string& error)
{
    if (!HasScheme(text))
    {
        error = "Invalid URI: The format of the URI could not be determined.";
        return false;
    }
    size_t colon = text.find(':');
    out = Uri();
    out.scheme = Lower(text.substr(0, colon));
    std::string rest = text.substr(colon + 1);
    if (rest.compare(0, 2, "//") != 0)
    {
        // These schemes need "//" and a host part. Others, such as "mailto:", may go without and
        // keep their remainder as the path.
        if (IsHierarchical(out.scheme))
        {
            error = "Invalid URI: The hostname could not be parsed.";
            return false;
        }
        SplitTail(rest, out);
        return true;
    }
    out.hasAuthority = true;
    size_t authorityEnd = rest.find_first_of("/?#", 2);
    std::string authority = rest.substr(2, authorityEnd == std::string::npos ? std::string::npos : authorityEnd - 2);
    SplitTail(authorityEnd == std::string::npos ? std::string() : rest.substr(authorityEnd), out);
    // The last '@' ends the user info, so an earlier one stays inside it: "a@b@host" has the user
    // info "a@b" and the host "host".
    size_t at = authority.rfind('@');
    if (at != std::string::npos)
    {
        out.userInfo = authority.substr(0, at);
        authority = authority.substr(at + 1);
    }
    size_t portColon = std::string::npos;
    // An IPv6 address carries colons of its own, so only a colon right after the bracket starts a
    // port. "[::1]:8080" splits into the host "[::1]" and the port "8080".
    if (!authority.empty() && authority[0] == '[')
    {
        size_t close = authority.find(']');
        if (close == std::string::npos)
        {
            error = "Invalid URI: The hostname could not be parsed.";
            return false;
        }
        if (close + 1 < authority.size())
        {
            if (authority[close + 1] != ':')
            {
                error = "Invalid URI: The hostname could not be parsed.";
                return false;
            }
            portColon = close + 1;
        }
    }
    else
        portColon = authority.find(':');
    out.host = Lower(authority.substr(0, portColon));
    if (portColon != std::string::npos)
    {
        out.port = authority.substr(portColon + 1);
        // The limit of five digits is checked before std::stoi runs, so the conversion cannot
        // throw. A colon with nothing after it is refused as well.
        bool digits = !out.port.empty() && out.port.size() <= 5;
        for (char c : out.port)
            digits = digits && std::isdigit(static_cast<unsigned char>(c));
        if (!digits || std::stoi(out.port) > 65535)
        {
            error = "Invalid URI: Invalid port specified.";
            return false;
        }
        // Leading zeros go so that "0080" equals the default "80" in Canonical(). One digit is
        // kept, so "000" becomes "0".
        while (out.port.size() > 1 && out.port[0] == '0')
            out.port.erase(0, 1);
    }
    for (char c : out.host)
        if (std::isspace(static_cast<unsigned char>(c)) || c == '%' || c == '<' || c == '>' || c == '\\')
        {
            error = "Invalid URI: The hostname could not be parsed.";
            return false;
        }
    if (out.host.empty() && out.scheme != "file")
    {
        error = "Invalid URI: The hostname could not be parsed.";
        return false;
    }
    return true;
}

// `reference` (not absolute) resolved against `base` as a browser would.
Uri Resolve(const Uri& base, const std::string& reference)
{
    Uri out = base;
    Uri ref;
    SplitTail(reference, ref);
    // The fragment comes from the reference even when it is empty; the base's own is dropped.
    out.fragment = ref.fragment;
    if (ref.path.empty())
    {
        if (!ref.query.empty())
            out.query = ref.query;
        return out;
    }
    out.query = ref.query;
    if (ref.path[0] == '/')
        out.path = RemoveDotSegments(ref.path);
    else
    {
        std::string basePath = base.path.empty() ? std::string("/") : base.path;
        // The part of the base path after its last slash is replaced: "/a/b" with "../c" becomes
        // "/a/../c" and then "/c". Without any slash, rfind() + 1 wraps to 0 and the reference's
        // path stands alone.
        out.path = RemoveDotSegments(basePath.substr(0, basePath.rfind('/') + 1) + ref.path);
    }
    return out;
}

// Characters never sent as they stand: controls, blanks, bytes past ASCII and
// the few that delimit URLs in text. '%' is escaped too unless the text's own
// escapes are kept; a '%' that starts no escape is escaped either way.
std::string Escape(const std::string& text, bool keepEscapes)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        char ch = text[i];
        unsigned char c = static_cast<unsigned char>(ch);
        // Two hex digits must follow for a '%' to be kept. With keepEscapes "a b%20%" becomes
        // "a%20b%20%25"; without it the middle escape becomes "%2520".
        bool keptEscape = keepEscapes && i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2]);
        bool escape = c <= 0x20 || c >= 0x7F || ch == '"' || ch == '<' || ch == '>' || ch == '\\' || ch == '^' ||
                      ch == '`' || ch == '{' || ch == '|' || ch == '}' || (ch == '%' && !keptEscape);
        if (escape)
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        else
            out += ch;
    }
    return out;
}

std::string Canonical(Uri uri, bool keepEscapes)
{
    std::string text = uri.scheme + ":";
    if (uri.hasAuthority)
    {
        text += "//";
        if (!uri.userInfo.empty())
            text += uri.userInfo + "@";
        text += uri.host;
        const char* defaultPort = DefaultPort(uri.scheme);
        if (!uri.port.empty() && (defaultPort == nullptr || uri.port != defaultPort))
            text += ":" + uri.port;
        if (IsHierarchical(uri.scheme))
            uri.path = uri.path.empty() ? std::string("/") : RemoveDotSegments(uri.path);
    }
    text += uri.path + uri.query + uri.fragment;
    // Escaping runs over the joined text. That works because ':', '/', '?', '#', '@' and the
    // square brackets are not escaped, so the structure survives.
    return Escape(text, keepEscapes);
}

// Host names, dotted addresses and "localhost", with an optional port and
// path: text that names a server although it carries no scheme.
const std::regex& DomainPattern()
{
    // The pattern is compiled once and must match the whole text. "example.com:81/x" fits, and so
    // does "index.html", which is then taken as a host; "dir/index.html" does not fit and is
    // resolved as a relative path.
    static const std::regex s_Pattern(
        "^(localhost|[0-9]{1,3}(\\.[0-9]{1,3}){3}|([A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?\\.)+[A-Za-z]{2,63})"
        "(:[0-9]{1,5})?([/?#].*)?$",
        std::regex::ECMAScript | std::regex::optimize);
    return s_Pattern;
}
} // namespace

Ref<System::String> WebRequestUtils::CompleteUrl(Ref<System::String> targetUrl, Ref<System::String> localBaseUrl)
{
    if (targetUrl.get() == nullptr)
        return targetUrl;
    std::string target = targetUrl->ToUtf8();
    if (target.rfind(kExemptPrefix, 0) == 0)
        return targetUrl;
    Uri base;
    std::string error;
    // The base is parsed even when the target is absolute, so a null or malformed base raises the
    // exception for any target that gets this far.
    if (!ParseAbsolute(localBaseUrl.get() ? localBaseUrl->ToUtf8() : std::string(), base, error))
        zaltro::Throw<System::FormatException>(zaltro::Utf8ToUtf16(error));
    // The order matters: "//host/x" also starts with '/', and the next branch would put it behind
    // the base's host as a path.
    if (target.rfind("//", 0) == 0)
        target = base.scheme + ":" + target;
    else if (!target.empty() && target[0] == '/')
        target = base.scheme + "://" + base.host + target;
    else if (std::regex_match(target, DomainPattern()))
        target = base.scheme + "://" + target;

    Uri uri;
    if (!ParseAbsolute(target, uri, error))
    {
        // A relative reference; text with a scheme that did not parse stays refused.
        if (HasScheme(target))
            zaltro::Throw<System::FormatException>(zaltro::Utf8ToUtf16(error));
        // An empty target ends here too and gives the base URL without its fragment.
        uri = Resolve(base, target);
    }
    // One valid escape anywhere means the text is taken as already escaped. "a%20b" keeps its
    // "%20", whereas "100%" holds none and has its sign written as "%25".
    bool escaped = HasPercentEscape(target);
    if (StartsWithNoCase(target, "file:"))
        return escaped ? OrvexEngine::WebTranscoder::UnescapeUrlText(System::String::FromUtf8(target))
                       : System::String::FromUtf8(target);
    return System::String::FromUtf8(Canonical(uri, escaped));
}

Ref<System::String> WebRequestUtils::RedirectTo(Ref<System::String> baseUri, Ref<System::String> redirectUri)
{
    const std::string target = redirectUri.get() ? redirectUri->ToUtf8() : std::string();
    std::string error;
    Uri uri;
    // A redirect that starts with '/' names a place on the base's server;
    // anything else may be absolute on its own.
    if ((target.empty() || target[0] != '/') && HasScheme(target))
    {
        if (!ParseAbsolute(target, uri, error))
            zaltro::Throw<System::FormatException>(zaltro::Utf8ToUtf16(error));
        return System::String::FromUtf8(Canonical(uri, true));
    }
    Uri base;
    if (!ParseAbsolute(baseUri.get() ? baseUri->ToUtf8() : std::string(), base, error))
        zaltro::Throw<System::FormatException>(zaltro::Utf8ToUtf16(error));
    if (target.rfind("//", 0) == 0)
    {
        // Another server reached over the base's scheme.
        if (!ParseAbsolute(base.scheme + ":" + target, uri, error))
            zaltro::Throw<System::FormatException>(zaltro::Utf8ToUtf16(error));
    }
    else
        uri = Resolve(base, target);
    return System::String::FromUtf8(Canonical(uri, true));
}
} // namespace OrvexEngineInternal

ZALTRO_CLASS_NAMED(OrvexEngineInternal::WebRequestUtils, "OrvexEngineInternal", "WebRequestUtils",
                   "OrvexEngine.OrvexWebRequestModule.dll", zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    c.StaticMethod<&OrvexEngineInternal::WebRequestUtils::RedirectTo>("RedirectTo");
    c.StaticMethod<&OrvexEngineInternal::WebRequestUtils::CompleteUrl>("CompleteUrl");
}
