// The bundle's boot.config as the player reads it at start-up: any input is
// either refused with a message and contributes nothing (the defaults stay),
// or taken, and then every "key=value" line is answered with the value of
// the last line of its key.
// fuzz-sources: engine/platform-ios/BootConfig.cpp
// fuzz-seeds
#include "engine/platform-ios/BootConfig.h"
#include "fuzz/SeedCorpus.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace
{
void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    WriteSeed(dir, 1,
              "gfx-enable-gfx-jobs=1\ngfx-enable-native-gfx-jobs=0\nwait-for-native-debugger=0\n"
              "scripting-runtime-version=latest\nvr-enabled=0\n");
    WriteSeed(dir, 2, "  spaced key = spaced value  \r\nno equals\n=no key\nk=1\nk=2");
    WriteSeed(dir, 3, std::string("binary\0junk=1\n", 14));
    exit(0);
}

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteSeedsIfAsked();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    ClearBootConfig();
    std::string error;
    if (!LoadBootConfigText(text, &error))
    {
        if (error.empty())
            abort(); // a refusal always says why
        // Nothing of a refused file counts: the defaults stay.
        for (size_t start = 0; start < text.size();)
        {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(start, end - start);
            const size_t eq = line.find('=');
            const std::string key = eq == std::string::npos ? std::string() : Trim(line.substr(0, eq));
            if (!key.empty() && key.find('\0') == std::string::npos && GetBootConfigValue(key.c_str()) != nullptr)
                abort();
            start = end + 1;
        }
        return 0;
    }
    // Taken: each key answers the value of its last line.
    std::map<std::string, std::string> expected;
    for (size_t start = 0; start < text.size();)
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = Trim(line.substr(0, eq));
        if (!key.empty())
            expected[key] = Trim(line.substr(eq + 1));
    }
    for (const auto& [key, value] : expected)
    {
        const char* got = GetBootConfigValue(key.c_str());
        if (got == nullptr || value != got)
            abort();
    }
    return 0;
}
