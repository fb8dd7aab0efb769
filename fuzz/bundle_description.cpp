// The JSON text of a bundle description as datagen reads it: any input is
// either refused with a reason naming a line of the text, or read into a
// tree whose every value starts on a line of the text.
// fuzz-libs: orvex_rapidjson
// fuzz-sources: tools/datagen/JsonText.cpp
// fuzz-seeds
#include "fuzz/SeedCorpus.h"
#include "tools/datagen/JsonText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    WriteSeed(dir, 1,
              "{\n  // a comment\n  \"infoPlist\": \"Info.plist\",\n  \"scenes\": [{\"path\": \"A\", \"gameObjects\": "
              "[{\"name\": \"Hero\", \"position\": [1, 2.5, -3e2]}]}]\n}\n");
    WriteSeed(dir, 2, "{\"a\": [true, false, null, 9223372036854775807, 18446744073709551615, \"\\u00e9\"]}");
    WriteSeed(dir, 3, "{\n\"a\": 1\n\"b\": 2}");
    exit(0);
}

void Check(const JsonNode& node, int lines, int depth)
{
    if (node.line < 1 || node.line > lines || depth > 200)
        abort();
    for (const JsonNode& item : node.items)
        Check(item, lines, depth + 1);
    for (const auto& member : node.members)
        Check(member.second, lines, depth + 1);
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
    const int lines = 1 + int(std::count(text.begin(), text.end(), '\n'));
    JsonNode root;
    std::string error;
    if (!ParseJsonText(text, root, error))
    {
        // A refusal names a line of the text.
        if (error.compare(0, 5, "line ") != 0)
            abort();
        const int line = atoi(error.c_str() + 5);
        if (line < 1 || line > lines)
            abort();
        return 0;
    }
    Check(root, lines, 0);
    return 0;
}
