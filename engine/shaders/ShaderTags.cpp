/*
 * Interns tag names as integer ids and stores tag pairs by those ids. The registry is an array
 * sorted by case-folded name for binary search, while an id is the number of names registered
 * before it, so positions shift but ids do not. A read-write spin lock guards the registry.
 * Start-up registers the builtin names first and then caches the ids of the light-mode names, on
 * which the pass-type lookups rely.
 */
#include "engine/shaders/ShaderTags.h"

#include <cstring>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/ReadWriteSpinLock.h"

namespace
{
// Position is the id, so the order must match BuiltinShaderTag: "QUEUE" at index 8 is
// kShaderTagQueue. The names must also differ by more than letter case, because start-up inserts
// them without looking for duplicates.
const char* const kBuiltinTagNames[] = {
    "<invalid>",     "LIGHTMODE",      "SHADOWCASTER",         "SHADOWCOLLECTOR",
    "Vertex",        "VertexLM",       "VertexLMRGBM",         "true",
    "QUEUE",         "REQUIREOPTIONS", "FORCENOSHADOWCASTING", "IGNOREPROJECTOR",
    "SHADOWSUPPORT", "PASSFLAGS",      "RenderType",           "DisableBatching",
    "LodFading",     "RenderPipeline",
};

const char* const kLightModeNames[kShaderPassTypeCount] = {
    "ALWAYS",       "VERTEX",       "VERTEXLM",        "VERTEXLMRGBM", "FORWARDBASE", "FORWARDADD",    "PREPASSBASE",
    "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR", "DEFERRED",     "META",        "MOTIONVECTORS", "NEVEREXECUTED",
};

// Indexed by pass type. The entries other than 6 are types 1 to 7, 10 and 12, exactly the bits set
// in kPassTypesWithRenderPath, so the two must change together.
const int32_t kRenderPathOfPassType[kShaderPassTypeCount] = {6, 0, 1, 1, 2, 2, 3, 3, 6, 6, 4, 6, 5, 6};

// Read without the lock, so start-up has to finish before other threads look up pass types.
ShaderTagID s_LightModeIDs[kShaderPassTypeCount] = {};

// Case folds only ASCII capitals, so the order stays a plain byte order otherwise.
int CompareNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        unsigned ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z')
            ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z')
            cb += 'a' - 'A';
        // The terminator takes part in the comparison, so a name sorts before any longer name that
        // begins with it.
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

struct TagEntry
{
    char* name; // owned copy, label Shader
    ShaderTagID id;
};

struct TagRegistry
{
    dynamic_array<TagEntry> map = dynamic_array<TagEntry>(kMemShader);
};
TagRegistry* s_Tags = nullptr;
ReadWriteSpinLock s_TagLock;

// Index of the first entry not below the name, or the map's size if there is none; it serves both
// as search result and as insertion point. The caller holds the lock and has checked that the
// registry exists.
size_t LowerBound(const char* name)
{
    size_t lo = 0, hi = s_Tags->map.size();
    while (lo < hi)
    {
        const size_t mid = (lo + hi) / 2;
        if (CompareNoCase(s_Tags->map[mid].name, name) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

bool FindLocked(const char* name, ShaderTagID* id)
{
    const size_t at = LowerBound(name);
    if (at < s_Tags->map.size() && CompareNoCase(s_Tags->map[at].name, name) == 0)
    {
        *id = s_Tags->map[at].id;
        return true;
    }
    return false;
}

} // namespace

ShaderTagID GetShaderTagID(const CoreString& name)
{
    if (name.empty())
        return 0;
    ShaderTagID id = 0;
    {
        ReadWriteSpinLock::ReadGuard guard(s_TagLock);
        if (!s_Tags)
            return 0;
        if (FindLocked(name.c_str(), &id))
            return id;
    }
    // Allocated before the write lock is taken, which keeps the exclusive section short.
    char* copy = static_cast<char*>(ORVEX_MALLOC_ALIGNED(kMemShader, name.size() + 1, 16));
    std::memcpy(copy, name.c_str(), name.size() + 1);
    ReadWriteSpinLock::WriteGuard guard(s_TagLock);
    // Another thread may have added the name between the two locks, so the search is repeated. The
    // loser frees its copy and returns the id already given; if the registry has gone, id is still
    // 0.
    if (!s_Tags || FindLocked(name.c_str(), &id))
    {
        ORVEX_FREE(kMemShader, copy);
        return id;
    }
    // Entries are not removed singly, so the size is an unused id. After the 18 builtin names,
    // "ALWAYS" is the first new light mode and gets 18, whereas "VERTEX" finds "Vertex" and keeps
    // 4.
    id = ShaderTagID(s_Tags->map.size());
    s_Tags->map.insert(s_Tags->map.begin() + LowerBound(copy), TagEntry{copy, id});
    return id;
}

CoreString GetShaderTagName(ShaderTagID id)
{
    if (id == 0)
        return CoreString();
    // The map is ordered by name, so finding an id takes a linear scan. The text is returned as a
    // string built under the lock, not as a pointer into the registry.
    ReadWriteSpinLock::ReadGuard guard(s_TagLock);
    if (s_Tags)
        for (const TagEntry& e : s_Tags->map)
            if (e.id == id)
                return CoreString(e.name);
    return CoreString("<unknown tag>");
}

void InitShaderTagRegistry(void*)
{
    {
        ReadWriteSpinLock::WriteGuard guard(s_TagLock);
        if (s_Tags)
            return;
        s_Tags = NewWithLabel(TagRegistry, kMemShader);
    }
    // "<invalid>" takes id 0 through the registry like every other name.
    for (const char* name : kBuiltinTagNames)
    {
        char* copy = static_cast<char*>(ORVEX_MALLOC_ALIGNED(kMemShader, std::strlen(name) + 1, 16));
        std::memcpy(copy, name, std::strlen(name) + 1);
        ReadWriteSpinLock::WriteGuard guard(s_TagLock);
        const ShaderTagID id = ShaderTagID(s_Tags->map.size());
        s_Tags->map.insert(s_Tags->map.begin() + LowerBound(copy), TagEntry{copy, id});
    }
    // Runs after the write guards are released, because GetShaderTagID takes the lock itself.
    for (int32_t i = 0; i < kShaderPassTypeCount; ++i)
        s_LightModeIDs[i] = GetShaderTagID(CoreString(kLightModeNames[i]));
}

void CleanupShaderTagRegistry(void*)
{
    ReadWriteSpinLock::WriteGuard guard(s_TagLock);
    if (!s_Tags)
        return;
    // The names are separate allocations that the entries merely point to, so they are freed
    // before the array holding the pointers.
    for (TagEntry& e : s_Tags->map)
        ORVEX_FREE(kMemShader, e.name);
    DeleteWithLabel(s_Tags, kMemShader);
    s_Tags = nullptr;
}

ShaderTagID GetLightModeTagID(ShaderPassType type)
{
    return type >= 0 && type < kShaderPassTypeCount ? s_LightModeIDs[type] : 0;
}

ShaderPassType FindPassTypeForLightMode(ShaderTagID value)
{
    // Before start-up the cached ids are all 0; without the test for a nonzero value, 0 would then
    // match kPassAlways.
    for (int32_t i = 0; i < kShaderPassTypeCount; ++i)
        if (s_LightModeIDs[i] == value && value != 0)
            return ShaderPassType(i);
    return kPassNeverExecuted;
}

int32_t GetRenderPathIndex(ShaderPassType type)
{
    return type >= 0 && type < kShaderPassTypeCount ? kRenderPathOfPassType[type] : kRenderPathNone;
}

void ShaderTagMap::Set(ShaderTagID name, ShaderTagID value)
{
    // Stops at the first name not below the new one, which keeps the order and the names unique.
    // With names 1 and 8 stored, setting 3 inserts at index 1, and setting 8 replaces its value.
    size_t at = 0;
    while (at < m_Entries.size() && m_Entries[at].name < name)
        ++at;
    if (at < m_Entries.size() && m_Entries[at].name == name)
        m_Entries[at].value = value;
    else
        m_Entries.insert(m_Entries.begin() + at, Entry{name, value});
}

ShaderTagID ShaderTagMap::Find(ShaderTagID name) const
{
    for (const Entry& e : m_Entries)
        if (e.name == name)
            return e.value;
    return 0;
}

// Tells a missing tag from one stored with value 0, for which Find gives the same answer.
bool ShaderTagMap::Has(ShaderTagID name) const
{
    for (const Entry& e : m_Entries)
        if (e.name == name)
            return true;
    return false;
}

ShaderPassType ShaderTagMap::GetPassType() const
{
    // No light mode means the pass always applies, while an unrecognised one gives
    // kPassNeverExecuted; Find alone could not separate the two cases.
    if (!Has(kShaderTagLightMode))
        return kPassAlways;
    return FindPassTypeForLightMode(Find(kShaderTagLightMode));
}
