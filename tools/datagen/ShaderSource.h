#pragma once
// Shader sources of the project (data/shaders/*.shader) into shader assets.
//
// A source is GLSL ES text whose lines starting with "#!" form a header of
// our own; every other line belongs to the pass declared last. A source
// makes one sub-shader, or several, each started by a "subshader" line; the
// runtime tries them in source order (the first whose passes serve a render
// path draws that path). Header lines:
//
//   #! shader "Name"                 the shader's name (required, first)
//   #! fallback "Name"               shader tried after this one
//   #! subshader                     starts the next sub-shader (before the first pass: the first one)
//   #! lod N                         level of detail of the sub-shader (before its first pass)
//   #! property NAME color R G B A ["description"]
//   #! property NAME vector X Y Z W ["description"]
//   #! property NAME float V ["description"]
//   #! property NAME range V ["description"]
//   #! property NAME texture DEFAULT ["description"]   (white, black, grey, bump)
//   #! property NAME cube DEFAULT ["description"]      a cube map
//   #! tag KEY VALUE                 sub-shader tag before the first pass, pass tag after it
//   #! pass "Name"                   starts a pass; its GLSL follows
//   #! blend off | SRC DST           blend factors by name (One, Zero, SrcAlpha, OneMinusSrcAlpha, ...)
//   #! zwrite on|off   #! ztest never|less|equal|lequal|greater|notequal|gequal|always
//   #! cull off|front|back   #! colormask RGBA|0
//   #! stencil REF COMP PASS [READMASK WRITEMASK]
//   #! keywords A B ...              one variant with these keywords (none: one plain variant)
//
// A state value written as [_Name] is read from that property when the pass
// is applied. Each variant's program gets "#define KEYWORD 1" lines in front
// of its text; the text holds VERTEX and FRAGMENT blocks.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/shaders/SerializedShader.h"
#include "engine/shaders/Shader.h"

class DataFile;

// The bundle file that holds the engine's builtin resources (the player maps
// its resource path onto Data/ with this name).
constexpr const char* kBuiltinResourcesFileName = "orvex default resources";

// Shader compiler platforms the data carries: OpenGL ES 2, OpenGL ES 3 and Metal.
constexpr uint32_t kShaderPlatformGLES2 = 5;
constexpr uint32_t kShaderPlatformGLES3 = 9;
// Metal (the stand-in's language, see MetalShaderSlice.h).
constexpr uint32_t kShaderPlatformMetal = 14;

// One program blob entry as the tools write it.
struct ShaderBlobEntryDesc
{
    int32_t gpuProgramType = 0;
    std::vector<std::string> keywords;
    std::string code;
    uint32_t sourceChannels = 0;
    std::vector<std::pair<uint32_t, uint32_t>> channels;
    struct Param
    {
        std::string name;
        uint32_t type = 0, rows = 1, cols = 4, matrix = 0, arraySize = 1, index = 0;
    };
    struct Buffer
    {
        std::string name;
        uint32_t size = 0;
        std::vector<Param> params;
    };
    // Buffer 0 holds the parameters outside every constant buffer.
    std::vector<Buffer> buffers = {Buffer{}};
    struct Binding
    {
        std::string name;
        uint32_t kind = 0, index = 0, extra = 0;
    };
    std::vector<Binding> bindings;
};

std::vector<uint8_t> WriteShaderBlobEntry(const ShaderBlobEntryDesc& entry);
// The table of entries followed by the entries.
std::vector<uint8_t> AssembleShaderProgramBlob(const std::vector<std::vector<uint8_t>>& entries);
// Appends a platform's slice, LZ4-compressed, to the stored blob arrays.
bool AddShaderPlatformSlice(Shader::PlatformBlobs& blobs, uint32_t platform, const std::vector<uint8_t>& blob,
                            std::string& error);

// Makes the parsed form and the program blobs from a source text. Starts the
// name registries the shader code needs when they are not running.
bool CompileShaderSource(const std::string& text, const std::string& fileName, SerializedShader& parsed,
                         Shader::PlatformBlobs& blobs, std::string& error);

// A shader asset in `file` (at `localID`, 0 for the next free id) from the
// source file at `path`; null with `error` set on failure.
Shader* MakeShaderAsset(DataFile& file, const std::string& path, int64_t localID, std::string& error);
// The same from source text (tests and fuzz seeds).
Shader* MakeShaderAssetFromText(DataFile& file, const std::string& text, const std::string& fileName, int64_t localID,
                                std::string& error);

// Stored shaders are baked: the player resolves the names a shader uses
// (its fallback, passes taken from other shaders, dependencies) among its
// "m_Dependencies" only. Fills each shader's list with the shaders of
// `shaders` that its parsed form names.
void LinkShaderDependencies(const std::vector<Shader*>& shaders);
