// Reads arbitrary bytes as the stored fields of a font of the third version
// (a grid font's form) through the font's converting read, then wakes it:
// whatever the counts and advances say, the font ends with a character table
// it can look characters up in, or none.
// fuzz-libs: textcanvas serialize
// fuzz-seeds
// fuzz-covers: engine/text-and-canvas/Font.cpp engine/text-and-canvas/FontImpl.cpp
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/objects/TypeRegistry.h"
#include "engine/text-and-canvas/Font.h"
#include "engine/text-and-canvas/FontImpl.h"
#include "fuzz/SeedCorpus.h"
#include "tests/support/LegacyGridFont.h"

namespace
{
TypeTree* s_Tree = nullptr;

void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    LegacyGridFont grid;
    grid.advances.push_back(LegacyGridAdvance{33, 0.5f});
    LegacyGridFont wide;
    wide.columns = 16;
    wide.rows = 16;
    wide.asciiStartOffset = 0;
    LegacyGridFont plain;
    plain.gridFont = false;
    int n = 0;
    for (LegacyGridFont* font : {&grid, &wide, &plain})
    {
        const std::vector<uint8_t> bytes = font->Bytes();
        WriteSeed(dir, n++, std::string(bytes.begin(), bytes.end()));
    }
    // Found by fuzzing: a character offset near the most negative number.
    WriteSeed(
        dir, n++,
        std::string(
            "\x04\x00\x00\x00\x47\x72\x69\x64\x00\xfd\x09\x00\xef\xef\xef\x40\x41\x00\x00\x80\x41\x20\x00\x00\x00\x00"
            "\x00\x00\x00\x00\x00\x00\x00\x04\x00\x00\x00\xe9\x02\x04\x00\x00\x00\x00\x00\x00\x00\x00\x10\x41",
            50));
    // Found by fuzzing: a size no 32-bit number holds.
    WriteSeed(
        dir, n++,
        std::string("\x04\x00\x00\x00\x47\x72\x69\xfd\xfe\xff\xff\xff\x09\x00\xef\xef\xef\x40\x41\x00\x00\x80\x41\x20"
                    "\x00\x00\x2c\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x10\x41",
                    46));
    // The build runs the target once to write its seeds; that run fuzzes nothing.
    std::exit(0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterAllNativeClasses();
    TextRendering::RegisterFontClass();
    TypeRegistry::BuildRuntimeTypeIndices();
    TypeRegistry::InitializeAllClasses();
    WriteSeedsIfAsked();
    LegacyGridFont form;
    s_Tree = new TypeTree(form.Tree());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ObjectPtr<TextRendering::Font> font = MakeObject<TextRendering::Font>();
    font->Reset();
    ConvertRead(*font, *s_Tree, std::vector<uint8_t>(data, data + size));
    font->AwakeAfterLoad(kAwakeLoadedFromFile);
    TextRendering::FontImpl& impl = font->GetImpl();
    for (int32_t code : {0, 32, 33, 65, 255})
        (void)impl.HasCharacter(code);
    return 0;
}
