// Outside input read by the engine's phone-side start-up: the bundle's
// boot.config text and the command line's option pairs (NUL-separated here).
// fuzz-sources: engine/platform-ios/BootConfig.cpp
#include "engine/platform-ios/BootConfig.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    ClearBootConfig();
    ParseBootConfigText(text);
    std::vector<std::string> arguments;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find('\0', start);
        if (end == std::string::npos)
            end = text.size();
        arguments.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    ReadBootConfig(nullptr, arguments);
    // Every key the text could name answers without harm.
    for (const std::string& a : arguments)
        (void)GetBootConfigValue(a.c_str());
    return 0;
}
