// Reads arbitrary bytes as a GLSL ES program and translates it for Metal:
// stage blocks, declarations and line rewrites. A translation that succeeds
// must hold its members in the block in order, inside the block's size.
// fuzz-libs: shader_source
// fuzz-seeds
// fuzz-covers: tools/datagen/MetalShaderSlice.cpp
#include "fuzz/SeedCorpus.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/datagen/MetalShaderSlice.h"

namespace
{
// Seeds: programs that use every rewrite and declaration form.
void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    const char* seeds[] = {
        "#ifdef VERTEX\nattribute highp vec4 _glesVertex;\nin vec3 _glesNormal;\nuniform mat4 _M[2];\n"
        "uniform lowp vec3 _Dir ;\nvarying vec2 v;\nvoid main ( ) { gl_Position = _M[0] * _glesVertex; }\n#endif\n"
        "#ifdef FRAGMENT\nprecision mediump float;\nuniform sampler2D _Tex;\nuniform samplerCube _Cube;\n"
        "uniform vec4 _C;\nvarying vec2 v;\nvoid main() { gl_FragColor = texture2D(_Tex, v) * _C + "
        "textureCube (_Cube, vec3(v, 1.0)); }\n#endif\n",
        "#version 300 es\n#ifdef VERTEX\nin vec4 in_POSITION0;\nuniform float _F;\nvoid main() { gl_Position = "
        "in_POSITION0 * _F; }\n#endif\n#ifdef FRAGMENT\n#if defined(X)\nout lowp vec4 col;\n#endif\n"
        "uniform vec4 _Colors[4];\nvoid main() { col = _Colors[1]; }\n#endif\n",
    };
    int n = 0;
    for (const char* s : seeds)
        WriteSeed(dir, ++n, s);
    exit(0);
}

void CheckBlock(const std::vector<MetalStageTranslation::Member>& members, uint32_t blockSize)
{
    uint32_t end = 0;
    for (const MetalStageTranslation::Member& m : members)
    {
        if (m.offset < end || m.arraySize == 0)
            abort();
        end = m.offset + 1;
    }
    if (!members.empty() && (blockSize % 16 != 0 || blockSize < end))
        abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteSeedsIfAsked();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    MetalStageTranslation t;
    std::string error;
    if (TranslateToMetal(std::string(reinterpret_cast<const char*>(data), size), "fuzz.shader", &t, &error))
    {
        CheckBlock(t.vertexMembers, t.vertexBlockSize);
        CheckBlock(t.fragmentMembers, t.fragmentBlockSize);
    }
    else if (error.rfind("fuzz.shader:", 0) != 0)
        abort();
    return 0;
}
