#pragma once
// Shader-compiler extensions that native plug-ins may register: each names
// the keywords it adds to variants, the shader stages and the GPU program
// types it compiles for. The registry stays empty unless a plug-in
// registers one; variant choice then treats keywords of the extensions
// specially (a cached choice without such a keyword does not answer a
// request that has one).
#include <cstdint>

#include "engine/shaders/ShaderKeywords.h"

struct ShaderCompilerExtension
{
    ShaderKeywordSet keywords;
    uint32_t stageMask = 0;       // bit n: shader stage n (1 vertex .. 5 domain)
    uint64_t programTypeMask = 0; // bit n: GPU program type n
};

namespace ShaderCompilerExtensions
{
void Register(const ShaderCompilerExtension& extension);
void Clear();
// The set holds a keyword of some registered extension.
bool HasExtensionKeyword(const ShaderKeywordSet& keywords);
// Some registered extension compiles for the stage / the program type.
bool CoversStage(int32_t stage);
bool CoversProgramType(int32_t programType);
} // namespace ShaderCompilerExtensions
