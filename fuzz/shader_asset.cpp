// Reads arbitrary bytes as a stored shader (parsed form, program blobs and
// dependencies) and wakes it into its runtime form without a device, then
// reads the same bytes as a decompressed program blob, entry by entry, and
// the code of its Metal sub-programs (and the bytes themselves) as Metal
// program code. Hostile counts, lengths and offsets are refused, never read
// past.
// fuzz-libs: shader_source
// fuzz-sources: tests/shaders/ShaderTestSupport.cpp
// fuzz-seeds
// fuzz-covers: engine/shaders/*.cpp Runtime/GfxDevice/metal engine/files/archive/Compression.cpp
// fuzz-covers: engine/transfer engine/objects/persistence
#include "fuzz/SeedCorpus.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "engine/core/log/Console.h"
#include "engine/core/log/LogReport.h"
#include "engine/files/archive/Compression.h"
#include "engine/shaders/SerializedShader.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderProgramBlob.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"
#include "tests/shaders/ShaderTestSupport.h"
#include "tests/support/BuildTreePath.h"
#include "tests/support/SerializeTestUtil.h"
#include "tools/datagen/DataBuilder.h"
#include "tools/datagen/ShaderSource.h"

namespace
{
void Quiet(void*, const char*, size_t) {}

// The name registries live for the process; they are emptied before the leak
// check at exit looks for what is still held.
void CleanupRegistries()
{
    ShaderModuleCleanup();
    CleanupFastPropertyNames();
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Seeds: the sample's shaders as the data tools write them, and the program
// blob of the first one as the player decompresses it.
void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    int n = 0;
    for (const char* file : {"ErrorShader", "SpriteDefault", "UIDefault", "UnlitColor"})
    {
        DataBuilder builder;
        std::string error;
        const std::string path = std::string(ORVEX_FUZZ_SOURCE_DIR) + "/data/shaders/" + file + ".shader";
        Shader* shader = MakeShaderAssetFromText(builder.AddFile("seed.assets"), ReadText(path), path, 0, error);
        if (!shader)
            continue;
        const std::vector<uint8_t> bytes = WriteObject(*shader);
        WriteSeed(dir, ++n, std::string(bytes.begin(), bytes.end()));
        ObjectPtr<Shader> read = MakeObject<Shader>();
        ReadObject(*read, bytes);
        const dynamic_array<uint8_t>& blob = read->GetProgramBlob();
        WriteSeed(dir, ++n, std::string(blob.begin(), blob.end()));
    }
    // The Metal slice of each shader as the player decompresses it, and two
    // hostile forms of its first sub-program's code: the source offset at
    // the code's size, and the entry point's terminator overwritten.
    for (const char* file : {"ErrorShader", "UnlitTexture", "UIText"})
    {
        const std::string path = std::string(ORVEX_FUZZ_SOURCE_DIR) + "/data/shaders/" + file + ".shader";
        SerializedShader parsed;
        Shader::PlatformBlobs blobs;
        std::string error;
        if (!CompileShaderSource(ReadText(path), path, parsed, blobs, error))
            continue;
        for (size_t slice = 0; slice < blobs.platforms.size(); ++slice)
        {
            if (blobs.platforms[slice] != kShaderPlatformMetal)
                continue;
            dynamic_array<uint8_t> compressed(kMemTempAlloc);
            compressed.assign(blobs.compressedBlob.begin(), blobs.compressedBlob.end());
            dynamic_array<uint8_t> blob(kMemTempAlloc);
            Lz4Decompressor lz4;
            DecompressPlatformBlob(&lz4, compressed, blob, blobs.decompressedLengths[slice],
                                   blobs.compressedLengths[slice], blobs.offsets[slice]);
            WriteSeed(dir, ++n, std::string(blob.begin(), blob.end()));
            const uint8_t *start = nullptr, *end = nullptr;
            if (GetShaderProgramBlobEntryCount(blob) == 0 || !GetShaderProgramBlobEntry(blob, 0, &start, &end))
                continue;
            SerializedSubProgram* sp = ParseShaderProgramBlobEntry(start, end);
            if (!sp)
                continue;
            const std::vector<uint8_t> code(sp->m_Code.begin(), sp->m_Code.end());
            DeleteWithLabel(sp, kMemShader);
            std::string bytes(blob.begin(), blob.end());
            const size_t at = bytes.find(std::string(code.begin(), code.end()));
            if (code.size() < 5 || at == std::string::npos)
                continue;
            std::string atSize = bytes;
            const uint32_t size = uint32_t(code.size());
            std::memcpy(&atSize[at], &size, 4);
            WriteSeed(dir, ++n, atSize);
            uint32_t offset = 0;
            std::memcpy(&offset, code.data(), 4);
            std::string noTerminator = bytes;
            if (offset >= 5 && offset <= code.size())
                noTerminator[at + offset - 1] = 'x';
            WriteSeed(dir, ++n, noTerminator);
            // The code alone, as the device's program reads it.
            WriteSeed(dir, ++n, std::string(code.begin(), code.end()));
        }
    }
    // The build runs the target once to write its seeds; that run fuzzes nothing.
    std::exit(0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EnsureShaderTestRuntime();
    std::atexit(&CleanupRegistries);
    WriteSeedsIfAsked();
    SetConsolePrintHook(&Quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::vector<uint8_t> bytes(data, data + size);
    {
        ObjectPtr<Shader> shader = MakeObject<Shader>();
        ReadObject(*shader, bytes);
        shader->ParseIfNeeded();
    }
    dynamic_array<uint8_t> blob(kMemShader);
    blob.assign(data, data + size);
    const uint32_t count = GetShaderProgramBlobEntryCount(blob);
    for (uint32_t i = 0; i < count && i < 64; ++i)
    {
        const uint8_t *start, *end;
        if (!GetShaderProgramBlobEntry(blob, i, &start, &end))
            continue;
        const int32_t type = ReadShaderProgramBlobEntryType(start, end);
        if (SerializedSubProgram* sp = ParseShaderProgramBlobEntry(start, end))
        {
            if (type == kShaderGpuProgramMetalVS || type == kShaderGpuProgramMetalFS)
            {
                // An exactly sized copy, so a read past the code is caught.
                std::vector<uint8_t> code(sp->m_Code.begin(), sp->m_Code.end());
                std::string entry, source;
                ParseMetalProgramBlob(code.data(), code.size(), &entry, &source);
            }
            DeleteWithLabel(sp, kMemShader);
        }
    }
    std::string entry, source;
    ParseMetalProgramBlob(bytes.data(), bytes.size(), &entry, &source);
    return 0;
}
