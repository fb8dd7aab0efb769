/*
 * Collects start-up options in one process-wide map of strings. ReadBootConfig takes the file's
 * text first and the command line second, so an argument overwrites a file line with the same key.
 * The text is checked as a whole before any line is stored, which keeps a refused file from
 * leaving half its options behind.
 */
#include "engine/platform-ios/BootConfig.h"

#include <cstdio>
#include <map>

namespace
{
std::map<std::string, std::string>& Options()
{
    // Built on first use, so the map is ready even for a caller that runs during static
    // initialisation.
    static std::map<std::string, std::string> s_Options;
    return s_Options;
}

std::string Trim(const std::string& s)
{
    // The carriage return is in the set so that files with CRLF line ends leave no stray character
    // on the values.
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Reads at most one byte past the limit, so an oversized file is seen as
// such without reading all of it.
bool ReadFile(const char* path, std::string* out, std::string* error)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
    {
        if (error)
            *error = std::string("boot.config cannot be opened: ") + path;
        return false;
    }
    char buffer[4096];
    size_t n;
    while (out->size() <= kMaxBootConfigBytes && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out->append(buffer, n);
    // The error flag must be read before fclose, after which the stream is no longer valid.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok && error)
        *error = std::string("boot.config cannot be read: ") + path;
    return ok;
}
} // namespace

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
        // Splits at the first "=", so "a=b=c" stores "b=c" under "a". A line without one is
        // skipped.
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = Trim(line.substr(0, eq));
        if (!key.empty())
            Options()[key] = Trim(line.substr(eq + 1));
    }
}

bool LoadBootConfigText(const std::string& text, std::string* error)
{
    if (text.size() > kMaxBootConfigBytes)
    {
        if (error)
            *error = "boot.config is larger than 64 KiB";
        return false;
    }
    const size_t nul = text.find('\0');
    if (nul != std::string::npos)
    {
        if (error)
            *error = "boot.config is not a text file (NUL byte at offset " + std::to_string(nul) + ")";
        return false;
    }
    ParseBootConfigText(text);
    return true;
}

bool ReadBootConfig(const char* path, const std::vector<std::string>& arguments, std::string* error)
{
    bool ok = true;
    if (path)
    {
        std::string text;
        ok = ReadFile(path, &text, error) && LoadBootConfigText(text, error);
    }
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& a = arguments[i];
        if (a.size() < 2 || a[0] != '-')
            continue;
        // The next argument is the value unless it looks like an option itself: "-a -b 1" stores
        // an empty "a" and "b" as "1". A lone "-" counts as a value.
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
    // The pointer goes into the stored string: it is good only until that key is set again or the
    // options are cleared.
    return it == Options().end() ? nullptr : it->second.c_str();
}

void ClearBootConfig()
{
    Options().clear();
}
