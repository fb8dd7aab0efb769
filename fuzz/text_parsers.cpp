// Feeds arbitrary bytes to the text parsers: colours, numbers, hex, indexed
// formats, splitting, engine versions and the command line.
// fuzz-covers: engine/core/text engine/core/time
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/text/EngineVersion.h"
#include "engine/core/text/FormatString.h"
#include "engine/core/text/HtmlColor.h"
#include "engine/core/text/StringParsing.h"
#include "engine/core/time/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    const std::string text(bytes, size); // NUL-terminated copy; may hold inner NULs

    ColorRGBA32 color;
    ParseHtmlColor(bytes, size, color);
    ParseHtmlColor(text.c_str(), color);

    StringToFloatSimple(bytes, size);
    StringToFloatSimple(text.c_str());
    StringToUInt64(text.c_str());
    StringToLong(text.c_str());

    uint8_t out[64];
    HexToBytes(bytes, size, out, size / 2 < sizeof(out) ? size / 2 : sizeof(out));

    const dynamic_array<CoreString> pieces = SplitText(bytes, size, size > 0 ? bytes[0] : ' ', size % 5);

    // The pieces (at most ten) serve as indexed arguments of the whole text.
    std::vector<const char*> args;
    for (size_t i = 0; i < pieces.size() && i < 10; ++i)
        args.push_back(pieces[i].c_str());
    FormatIndexedArray(text.c_str(), args.data(), args.size());

    EngineVersion version;
    version.Parse(text.c_str());

    // Arguments split at NULs and newlines.
    std::vector<std::string> arguments(1, "player");
    std::string current;
    for (size_t i = 0; i < size; ++i)
    {
        if (bytes[i] == '\0' || bytes[i] == '\n')
        {
            arguments.push_back(current);
            current.clear();
        }
        else
            current.push_back(bytes[i]);
    }
    arguments.push_back(current);
    std::vector<const char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(a.c_str());
    ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    HasCommandLineArgument("batchmode");
    GetCommandLineArgumentValue("stackTraceLogType");
    IsInteractiveSession();
    ParseCommandLine(0, nullptr);
    SetBatchMode(false);
    return 0;
}
