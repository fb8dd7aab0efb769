#include "engine/platform-ios/BootConfig.h"

#include <cstdio>
#include <map>

namespace
{
// A boot.config is a few short lines; anything bigger is not one.
constexpr long kMaxBootConfigBytes = 64 * 1024;

std::map<std::string, std::string>& Options()
{
    static std::map<std::string, std::string> s_Options;
    return s_Options;
}

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool ReadFile(const char* path, std::string* out)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    char buffer[4096];
    size_t n;
    bool ok = true;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    {
        if (long(out->size() + n) > kMaxBootConfigBytes)
        {
            ok = false;
            break;
        }
        out->append(buffer, n);
    }
    ok = ok && !std::ferror(f);
    std::fclose(f);
    return ok;
}
}

void ParseBootConfigText(const std::string& text)
{
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = Trim(line.substr(0, eq));
        if (!key.empty())
            Options()[key] = Trim(line.substr(eq + 1));
    }
}

bool ReadBootConfig(const char* path, const std::vector<std::string>& arguments)
{
    bool ok = true;
    if (path)
    {
        std::string text;
        ok = ReadFile(path, &text);
        if (ok)
            ParseBootConfigText(text);
    }
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& a = arguments[i];
        if (a.size() < 2 || a[0] != '-')
            continue;
        bool hasValue = i + 1 < arguments.size() && !(arguments[i + 1].size() > 1 && arguments[i + 1][0] == '-');
        Options()[a.substr(1)] = hasValue ? arguments[i + 1] : std::string();
        if (hasValue)
            ++i;
    }
    return ok;
}

const char* GetBootConfigValue(const char* key)
{
    auto it = Options().find(key ? key : "");
    return it == Options().end() ? nullptr : it->second.c_str();
}

void ClearBootConfig()
{
    Options().clear();
}
