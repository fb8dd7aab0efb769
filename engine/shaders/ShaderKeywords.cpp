/*
 * Interns keyword names into small indices and converts keyword sets to and from text. One
 * registry, guarded by a read-write lock, keeps its entries sorted by name for binary search,
 * while each entry carries the index it got on registration. Parsing text registers names it has
 * not seen; turning a set into text looks each index up again. InitShaderKeywords has to run on an
 * empty registry, before other registrations, for the builtin names to get their fixed indices.
 */
#include "engine/shaders/ShaderKeywords.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/ReadWriteSpinLock.h"

namespace
{
// The position in this table becomes the index: SPOT gets 0 and EDITOR_VISUALIZATION 31.
// Reordering entries would change the meaning of bits that other code sets directly.
const char* const kBuiltinKeywords[kBuiltinShaderKeywordCount] = {
    "SPOT",
    "DIRECTIONAL",
    "DIRECTIONAL_COOKIE",
    "POINT",
    "POINT_COOKIE",
    "SHADOWS_DEPTH",
    "SHADOWS_SCREEN",
    "SHADOWS_CUBE",
    "SHADOWS_SOFT",
    "SHADOWS_SPLIT_SPHERES",
    "SHADOWS_SINGLE_CASCADE",
    "LIGHTMAP_ON",
    "DIRLIGHTMAP_COMBINED",
    "DYNAMICLIGHTMAP_ON",
    "LIGHTMAP_SHADOW_MIXING",
    "SHADOWS_SHADOWMASK",
    "FOG_LINEAR",
    "FOG_EXP",
    "FOG_EXP2",
    "_EMISSION",
    "VERTEXLIGHT_ON",
    "SOFTPARTICLES_ON",
    "ORVEX_HDR_ON",
    "LOD_FADE_PERCENTAGE",
    "LOD_FADE_CROSSFADE",
    "INSTANCING_ON",
    "PROCEDURAL_INSTANCING_ON",
    "ORVEX_SINGLE_PASS_STEREO",
    "ETC1_EXTERNAL_ALPHA",
    "STEREO_INSTANCING_ON",
    "STEREO_MULTIVIEW_ON",
    "EDITOR_VISUALIZATION",
};

struct KeywordEntry
{
    char* name; // owned copy, label Shader
    int32_t index;
};

// Ordered by strcmp; indices are handed out in registration order.
struct ShaderKeywordRegistry
{
    dynamic_array<KeywordEntry> map = dynamic_array<KeywordEntry>(kMemShader);
    ReadWriteSpinLock lock;
};
ShaderKeywordRegistry s_Keywords;

// First position whose name is not less than the given one, or the size when there is none; the
// caller holds the lock. With FOG_EXP, POINT, SPOT a search for POINT narrows 0..3 to 0..1, then
// to 1.
size_t LowerBound(const char* name)
{
    size_t lo = 0, hi = s_Keywords.map.size();
    while (lo < hi)
    {
        const size_t mid = (lo + hi) / 2;
        if (std::strcmp(s_Keywords.map[mid].name, name) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

bool FindLocked(const char* name, int32_t* index)
{
    const size_t at = LowerBound(name);
    if (at < s_Keywords.map.size() && std::strcmp(s_Keywords.map[at].name, name) == 0)
    {
        *index = s_Keywords.map[at].index;
        return true;
    }
    return false;
}

// Reads the map without locking, so the caller must already hold the lock.
void ReportKeywordLimit(const char* name)
{
    CoreString message(kMemTempAlloc);
    char head[512];
    std::snprintf(head, sizeof head,
                  "Maximum number (%i) of shader keywords exceeded, keyword %s will be ignored.\nYou will have to "
                  "delete some shaders or make them use less keywords.\nKeywords used in project now:",
                  kMaxShaderKeywords, name);
    message += head;
    for (const KeywordEntry& e : s_Keywords.map)
    {
        message += ' ';
        message += e.name;
    }
    LogMessageOnce(message.c_str(), 256, 0);
}

} // namespace

int32_t GetOrCreateShaderKeyword(const char* name)
{
    if (!name)
        name = "";
    int32_t index = -1;
    {
        ReadWriteSpinLock::ReadGuard guard(s_Keywords.lock);
        if (FindLocked(name, &index))
            return index;
        if (int32_t(s_Keywords.map.size()) >= kMaxShaderKeywords)
        {
            // Callers use the answer as a bit number unchecked: give the last valid one.
            ReportKeywordLimit(name);
            return kMaxShaderKeywords - 1;
        }
    }
    // The copy is made between the two locks, which keeps the allocation out of the exclusive
    // section.
    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(ORVEX_MALLOC(kMemShader, length + 1));
    std::memcpy(copy, name, length + 1);
    ReadWriteSpinLock::WriteGuard guard(s_Keywords.lock);
    // Another thread may have registered the same name after the read lock was released; without
    // this second search it would get two indices.
    if (FindLocked(name, &index))
    {
        ORVEX_FREE(kMemShader, copy);
        return index;
    }
    if (int32_t(s_Keywords.map.size()) >= kMaxShaderKeywords)
    {
        // Another thread took the last index meanwhile.
        ORVEX_FREE(kMemShader, copy);
        return kMaxShaderKeywords - 1;
    }
    // Entries are never removed singly, so the current size is an unused index: with 32 names
    // registered, the next gets 32. The sorted insert moves entries but leaves their indices
    // alone.
    index = int32_t(s_Keywords.map.size());
    s_Keywords.map.insert(s_Keywords.map.begin() + LowerBound(name), KeywordEntry{copy, index});
    return index;
}

// Scans linearly because the map is ordered by name, not index. The returned pointer outlives the
// guard and stays valid until CleanupShaderKeywords frees the names.
const char* GetShaderKeywordName(int32_t index)
{
    ReadWriteSpinLock::ReadGuard guard(s_Keywords.lock);
    for (const KeywordEntry& e : s_Keywords.map)
        if (e.index == index)
            return e.name;
    return "";
}

int32_t GetShaderKeywordCount()
{
    ReadWriteSpinLock::ReadGuard guard(s_Keywords.lock);
    return int32_t(s_Keywords.map.size());
}

void InitShaderKeywords(void*)
{
    for (const char* name : kBuiltinKeywords)
        GetOrCreateShaderKeyword(name);
}

// Numbering starts again from 0 afterwards, so sets filled earlier no longer match the names
// registered later.
void CleanupShaderKeywords(void*)
{
    ReadWriteSpinLock::WriteGuard guard(s_Keywords.lock);
    for (KeywordEntry& e : s_Keywords.map)
        ORVEX_FREE(kMemShader, e.name);
    s_Keywords.map.clear_dealloc();
}

int32_t ShaderKeywordSet::Count() const
{
    int32_t n = 0;
    for (uint64_t w : m_Bits)
        n += __builtin_popcountll(w);
    return n;
}

void ShaderKeywordSet::FromString(const char* text, ShaderKeywordSet& set)
{
    set.Clear();
    if (!text)
        return;
    CoreString piece(kMemTempAlloc);
    const char* p = text;
    while (true)
    {
        // Repeated spaces give empty pieces, which are skipped: "FOG_EXP  SPOT" yields lengths 7,
        // 0 and 4, and enables two keywords.
        const char* space = std::strchr(p, ' ');
        const size_t length = space ? size_t(space - p) : std::strlen(p);
        if (length > 0)
        {
            piece.assign(p, length);
            set.Enable(GetOrCreateShaderKeyword(piece.c_str()));
        }
        if (!space)
            break;
        p = space + 1;
    }
}

dynamic_array<CoreString> ShaderKeywordSet::GetNames(const ShaderKeywordSet& set)
{
    dynamic_array<CoreString> names(kMemTempAlloc);
    names.reserve(size_t(set.Count()));
    for (int32_t i = 0; i < kMaxShaderKeywords; ++i)
        if (set.IsEnabled(i))
            names.push_back(CoreString(GetShaderKeywordName(i), kMemTempAlloc));
    // Bit order follows registration, which can differ between runs; sorting by name makes the
    // result independent of it.
    std::sort(names.begin(), names.end(),
              [](const CoreString& a, const CoreString& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
    return names;
}

CoreString ShaderKeywordSet::ToString(const ShaderKeywordSet& set)
{
    CoreString result(kMemTempAlloc);
    const dynamic_array<CoreString> names = GetNames(set);
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (i)
            result += ' ';
        result += names[i];
    }
    return result;
}
