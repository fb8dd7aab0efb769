/*
 * Keeps one process-wide list of extensions and answers whether a keyword set, stage or program
 * type matches at least one entry. Changes and queries take the same mutex, and an empty list
 * answers false.
 */
#include "engine/shaders/ShaderCompilerExtensions.h"

#include <mutex>
#include <vector>

namespace
{
std::mutex s_Lock;
// Call with s_Lock held, since the reference gives direct access to the shared vector.
std::vector<ShaderCompilerExtension>& Extensions()
{
    static std::vector<ShaderCompilerExtension> s_Extensions;
    return s_Extensions;
}
} // namespace

namespace ShaderCompilerExtensions
{
void Register(const ShaderCompilerExtension& extension)
{
    std::lock_guard<std::mutex> guard(s_Lock);
    Extensions().push_back(extension);
}

void Clear()
{
    std::lock_guard<std::mutex> guard(s_Lock);
    Extensions().clear();
}

bool HasExtensionKeyword(const ShaderKeywordSet& keywords)
{
    std::lock_guard<std::mutex> guard(s_Lock);
    // One common bit in one of the four words is enough; an extension with an empty set never
    // matches.
    for (const ShaderCompilerExtension& e : Extensions())
        for (int w = 0; w < 4; ++w)
            if (e.keywords.GetWord(w) & keywords.GetWord(w))
                return true;
    return false;
}

bool CoversStage(int32_t stage)
{
    std::lock_guard<std::mutex> guard(s_Lock);
    // The range test must precede the shift, as shifting a 32-bit mask by a negative count or by
    // 32 or more is undefined.
    for (const ShaderCompilerExtension& e : Extensions())
        if (stage >= 0 && stage < 32 && (e.stageMask >> stage) & 1u)
            return true;
    return false;
}

bool CoversProgramType(int32_t programType)
{
    std::lock_guard<std::mutex> guard(s_Lock);
    for (const ShaderCompilerExtension& e : Extensions())
        if (programType >= 0 && programType < 64 && (e.programTypeMask >> programType) & 1u)
            return true;
    return false;
}
} // namespace ShaderCompilerExtensions
